// Stamina and fatigue.
#pragma once

void STAMINA_countDown(int ticks);
