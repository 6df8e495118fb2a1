// Front-end screens called by the shell.
#pragma once

// At the front-end entry after an attract match: the user's team pair back.
void FESCR_restorePair();
// Plays a front-end video (0 logo, 1 intro, 2-9 the extras' videos).
void FESCR_fevideo_start(int reason);
// Clears the team-management changes word.
void FESCR_clearTeamChanges();

#include <cstdint>

// The reward table kept in the user file: its 176-byte block written
// (field by field) and read back, checked, with the defaults where empty
// (frontend/screens/rewards.h).
void FESCR_rewards_pack(uint8_t *out);
int FESCR_rewards_unpack(const uint8_t *in);
// The 10,600-byte custom cup data kept in the user file.
uint8_t *FESCR_cccreat_getData();
// After the data was read from the user file: damaged slots freed (with a
// message); the number freed.
int FESCR_cccreat_checkSlots();
// The save screen's slot-info area: 20 info parts of 276 bytes, into which
// erasing the profile copies those of the present slots.
uint8_t *FESCR_load_getSlotInfoArea();
// 1 when a saved game was loaded straight into its match (the front end
// then goes back to the match select after it).
int FESCR_load_isDirectMatch();
// The saved-game screen "load": the mode it opens in (1 load, 0 save);
// saving the current competition into its remembered slot without the
// screen; marking the current game saved with the profile's autosave flag.
void FESCR_load_setMode(int mode);
void FESCR_load_saveCurrent();
void FESCR_load_markAutosave();

// 1 while the attract video screen is up.
int FESCR_fevideo_isPlaying();
// 1 while a match-loading screen is up.
int FESCR_fload_isActive();
// 1 while the multiplayer entry screen is busy (joining or starting a game).
int FESCR_multmain_isBusy();
