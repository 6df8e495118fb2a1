// What the team select screens share beyond the pickers: the fallback pair
// of the user teams' group and the exchange of the chosen teams between the
// machines of a network game, which takes from the other machine only the
// agreed team and the players of its squad.
#pragma once

#include <cstdint>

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
