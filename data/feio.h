// The user-file layer.
#pragma once

void FEIO_init();
void FEIO_purge();
void FEIO_importLink();
// 1 while a competition is being played.
int FEIO_isCompetitionActive();
// Ends the competition and brings the user's stored changes back.
void FEIO_endCompetition();
