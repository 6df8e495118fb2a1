// Video hooks of the front-end video player.
#pragma once

void FLAG_setHooks();
