// Placeholder: ball tables. Not built yet; does nothing.
#include "match/balltab.h"

void BALL_loadOrBuildTables() {}
