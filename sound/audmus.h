// Music cues and the front end's music service.
#pragma once

void AUDMUS_update();
