// What the team select screens share beyond the pickers: the fallback pair
// of the user teams' group and the exchange of the chosen teams between the
// machines of a network game, which takes from the other machine only the
// agreed team and the players of its squad.
#pragma once

#include <cstdint>

struct LtpPair;
struct PlayerInfo;
struct TeamInfo;
struct TeamSheet;

enum { FESCR_FALLBACK_GROUP = 13, FESCR_FALLBACK_HOME = 11, FESCR_FALLBACK_AWAY = 1 };

// A team record from the other machine for the agreed team: refused (0)
// unless it is that team; its names are ended within their fields and, for
// a machine of another language, its local-language texts come from the
// local copy. 1 when it may be stored.
int FESCR_acceptPeerTeam(TeamInfo *peer, const TeamInfo *local, uint32_t agreedTeam, int sameLanguage);
// A player record from the other machine in place of the local one: refused
// unless it is the same player; the local name fields are kept.
int FESCR_acceptPeerPlayer(PlayerInfo *peer, const PlayerInfo *local);
// A team sheet from the other machine: refused unless it is the team's and
// lists only players of the local sheet.
int FESCR_acceptPeerSheet(const TeamSheet *peer, const TeamSheet *local, uint32_t agreedTeam);

// Leaving the friendly select in a network game: both sides' teams, their
// listed players and sheets, shared from the host and stored; a refused
// record ends the network game. Returns 1 when every record was taken.
int FESCR_exchangeTeams();

struct FEScreen;
// The box rows' length: as many as asked for, but no more than the layout
// holds in a row after the first box of each row (BX10, BX20 ...), so that
// a row never reaches into the objects after it.
int FESCR_boxRowLength(FEScreen *screen, int wanted, int rows);

// A competition the team selects could not create (its rules are missing
// from the game's data): the box that says so, and the screen stays.
enum { FESCR_BOX_NOT_CREATED = 4, FESCR_TEXT_NOT_CREATED = 8340 };
void FESCR_cannotCreate(FEScreen *screen);

// The single-team selects' lists: list `list` of page kind `kind` filled by
// the script (kept by the caller) into the chooser `target`.
void FESCR_setList(int list, int kind, LtpPair *script, int descKind, intptr_t value, const char *target);
// The chooser's selection, 0 for none.
uint32_t FESCR_selected(int list);
// Shows one of the two captions TIT3 (league) and TIT4 (team), hides the other.
void FESCR_showCaption(FEScreen *screen, int team);

// The steps the single-team selects lead on with: the campaign select and
// the cup selects start their competition (or ask the start question
// first, or say it could not be created); the training select takes its
// team for both sides and goes to its controllers, or back to its hub.
void FESCR_cmpteam_start(FEScreen *screen);
void FESCR_cupteam_start(FEScreen *screen);
void FESCR_tteam_forward();
void FESCR_tteam_back();
// The cup selects' start variant: 0 none chosen, 1 the qualifiers, 2 the
// finals (the answers 7 and 8 of the start question).
int FESCR_cupteam_variant();
