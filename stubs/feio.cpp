// Placeholder: the user-file layer. Not built yet; does nothing.
#include "data/feio.h"

void FEIO_init() {}
void FEIO_purge() {}
void FEIO_importLink() {}
int FEIO_isCompetitionActive() { return 0; }
void FEIO_endCompetition() {}
