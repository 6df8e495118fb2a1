// Period whistles, the half-time summary and the full-time score.
#pragma once

void AIAUD_onPeriodWhistle(int event, const void *payload);
