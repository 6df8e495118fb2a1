// Ball tables: flight times, curl and launch tables, loaded from or built
// into "data/cmn/be/balltab.bin".
#pragma once

void BALL_loadOrBuildTables();
