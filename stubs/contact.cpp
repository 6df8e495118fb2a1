// Placeholder: player-ball contact. Not built yet; does nothing.
#include "match/contact.h"

void CONTACT_checkBallTouches() {}
