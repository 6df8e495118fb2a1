// Placeholder: the match's end by forfeit, shoot-out or golden goal. Not built yet; does nothing.
#include "commentary/matchend.h"

void AIAUD_onShootoutDecided() {}
void AIAUD_onCardState() {}
void AIAUD_forfeitAnnouncement() {}
