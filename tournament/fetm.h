// The tournament front end: the one competition context of the program, the
// start of a competition for the game mode the user picked, the hand-over of
// the current fixture to the match and the competition taken back
// afterwards, and the small state the competition screens keep (the
// competition shown, the one the last match belonged to, the announcements
// already made).
#pragma once

#include <cstdint>

struct ZDTM_CUP;
struct TMRequest;
struct GameOptions;

// At front-end entry: a fresh, empty context (the one before it freed),
// its record sizes printed.
void FETM_init();
// The same; mode 1 then resumes with the argument.
void FETM_reinitCup(int mode, int resumeArgument);
// Frees the context.
void FETM_purgeCup();
// After a competition match (and from the debugger): the competition taken
// back (999: as it stands in memory) and its next screen (fetmroute.h).
void FETM_resume(int playedToEnd);

enum { FETM_TITLE_CHARS = 64 }; // characters of a title line, its end included
// Up to three title lines of the running competition (each pointer may be
// null; each given line is emptied first).
void FETM_getTitles(char16_t *line1, char16_t *line2, char16_t *line3, int alternate);
// The title of competition n of a season becomes the screen title.
void FETM_setCompTitle(int n);

// The running competition's context, null when none runs.
ZDTM_CUP *FETM_getContext();
// The format word of the running competition (a custom cup's format as the
// competition screens set it); 0 when none runs.
int FETM_getCupFormat();
void FETM_setCupFormat(int format);

// Starts a competition from a request the caller built.
void FETM_initCup(TMRequest *request);
// Starts the prefabricated competition of a database group (-1: of the
// qualifier series the team stands for): a league's first season in game
// mode 11, else the competition of the group. The seeds come from
// "tmseeds.dat" when it holds six words, else from the game's generator.
// Answers the creation's answer (below 0: not created).
int FETM_initPreFabSeason(int group, int team);
// The custom cup being set up or started: one 1060-byte slot of the
// custom cup block (the menus copy a saved cup into it before starting it).
enum { FETM_CUSTOM_SLOT_BYTES = 1060, FETM_CUSTOM_FORMAT = 1048, FETM_CUSTOM_KEY = 1058 };
uint8_t *FETM_getCustomCupSlot();
// Starts the custom competition of that slot for the team; 0 when nothing
// was created (a slot the custom cup screen could not have written is
// refused with a message naming the field, and nothing is created).
int FETM_initCustomCup(int team);
// 1 when a slot's settings are ones the custom cup screen offers and its
// key group holds its teams; else 0, with a message naming the field.
int FETM_checkCustomCup(const uint8_t *slot);
// The competition type a database group starts, -1 for none; and the
// first group of a type, -1 for none.
int FETM_mapGroupToCupType(int group);
int FETM_mapCupTypeToGroup(int type);
// The front end's progress callback, installed in every competition started.
void FETM_setProgressCallback(void (*callback)(ZDTM_CUP *cup));

// Before a competition match: the current fixture's match set up into the
// current settings record and the two sides, the state kept for after the
// match.
void FETM_setupMatch();
// Before a league match: the predicted table places of both sides kept
// (FETM_restoreMatchPositions writes them back).
void FETM_keepMatchPositions();
void FETM_restoreMatchPositions();
// After the match: the competition rebuilt from the state kept by
// FETM_setupMatch with the match's score (or, abandoned, the fixture left to
// be played again), then the players' statistics recorded. 1, or below 0
// when the kept state was refused.
int FETM_finishMatch(int abandoned, int homeGoals, int awayGoals);
// The one hand-over of a competition match played through the match engine
// (the game, its network matches and the tools): the score the competition
// keeps taken from the match's statistics (goals of play and extra time, the
// shoot-out winner's extra goal and decision bit, TM_keptMatchScore), then
// FETM_finishMatch. The settings kept before the match go to optionsOut when
// one is given.
int FETM_handOverMatch(int abandoned, GameOptions *optionsOut);

// The competition type noted when the current match was set up (written
// into a highlight's header).
int FETM_getMatchCupType();
int FETM_getCurrentComp();
int FETM_noteMatchComp();
int FETM_noteSecondComp();
int FETM_getMatchComp();
int FETM_getSecondComp();
int FETM_getSelectedComp();
void FETM_setSelectedComp(int comp);
int FETM_getCurrentStageKind();

// The tournament manager's next step; in the season mode (game mode 11)
// the stage stops are passed and the cup winners marked.
void FETM_advance();
// After a match: continuation 1 when the competition finished, 2 when a
// stage just ended, else 0.
void FETM_checkAfterMatch();
int FETM_getContinueMode();

// The announcements already made (55 words).
constexpr int FETM_ANNOUNCEMENTS = 55;
void FETM_resetAnnouncements();
int32_t *FETM_getAnnouncements();

// The front-end state carried in the context's request copy (each word as
// 16 bits), and loaded back from a request.
void TM_storeFrontEndState(ZDTM_CUP *cup);
void TM_loadCarriedFields(ZDTM_CUP *cup, const TMRequest *request);

// The tournament front end's title text (34 wide characters), into which a
// loaded game's competition name goes.
char16_t *FETM_getTitleText();

// The custom cup being set up: the working copy of a 1060-byte custom-cup
// slot (the layout of frontend/screens/cccreat.h), and its defaults written
// when the customisation screens start a new cup (the key is left as it is).
void FETM_resetCustomCupSetup();
