// The hot sheet: the popup of the competition's facts that the competition
// hubs open (box id -666), and the data it keeps while a hub is up.
#pragma once

struct FEScreen;

void FESCR_hotsheet_open(FEScreen *screen);
void FESCR_hotsheet_free();
