// Front-end video playback.
#pragma once

void FEVID_close();
