// Commentary and match audio.
#pragma once

void AIAUD_update();
