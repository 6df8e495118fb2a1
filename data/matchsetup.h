// Match setup: the teams the front end's screens choose, their ratings and
// names, the default settings of a quick match, the reset after a
// competition, and the two sides of a match (MatchTeam), built from the
// database before every match.
//
// MatchTeam is the one in-match record of a side for the whole program. It is
// never written to a file or sent whole, so it holds its area by value: the
// team's work record, a copy of its sheet, and each squad member's player and
// match-statistics records. Who reads what, by field:
//   team, sheet            names and ids, squad ratings (the engine, the
//                          presentation, the commentary); the sheet's tactic
//                          byte (the tournament manager)
//   squad[i], matchStats[i] the squad members in line-up order; an unused
//                          slot has player id 0 (see MATCHSETUP_player)
//   squadCount, onPitch,   the match engine's start-up clamps them
//   engineWord, cpuOnly    (on the pitch <= 11 <= ... squad <= 22, engine <= 2)
//   the competition words  written by the tournament manager before a
//                          competition match, read by the commentary, the
//                          presentation and the rules; cleared here:
//     tablePosition, gamesPlayed, gamesInSeason (the commentary word),
//     squadInjured / squadKinds (two squad-statistics counts), the six
//     predicted table positions posIfWinA .. posIfDrawB, carriedGoals (the
//     tie's goals so far), formPoints[5], squadFourBit (a squad count),
//     teamsInTable (the commentary word), then points, goalsAgainst,
//     goalsFor, won, lost, drawn; teamClass, teamGroup, playoffFlag (the
//     fixture word), flags, tieFlagLevel / tieFlagDecides, topScorer /
//     topScorerTally / topWeighted / topWeightedCount (squad statistics)
//   firstLegGoals          added to the side's score in a second leg
//   trail/level/leadTarget score targets of the rules (negative: none)
#pragma once

#include "data/dbplayer.h"
#include "data/dbstats.h"
#include "data/dbteam.h"

#include <cstdint>

constexpr int MATCHTEAM_MAX_SQUAD = 22;
constexpr int MATCHTEAM_MAX_ON_PITCH = 11;

struct MatchTeam {
    TeamInfo team;
    TeamSheet sheet;
    PlayerInfo squad[MATCHTEAM_MAX_SQUAD];            // squad order: the starters first
    PlayerStatsInfo matchStats[MATCHTEAM_MAX_SQUAD];  // this match's record of each member
    int32_t teamId;                                   // database id of the team

    // Competition facts (the tournament manager).
    int32_t tablePosition;
    int32_t gamesPlayed;
    int32_t gamesInSeason;
    int32_t squadKinds;
    int32_t squadInjured;
    int32_t posIfWinA, posIfLossA, posIfDrawA;
    int32_t posIfWinB, posIfLossB, posIfDrawB;
    int32_t carriedGoals;
    int32_t formPoints[5]; // 3 a win, 1 a draw, -1 unknown
    int32_t squadFourBit;
    int32_t teamsInTable;
    int32_t points, goalsAgainst, goalsFor, won, lost, drawn;

    int32_t squadCount; // squad members listed; clamped to onPitch..22 at the match start
    int32_t onPitch;    // players on the pitch, at most 11
    int32_t firstLegGoals;
    int32_t teamClass;  // 1..5
    int32_t teamGroup;  // a database group id
    int32_t playoffFlag;
    uint32_t flags;
    int32_t standingNote; // 0..15: the season remark the tournament manager chose for the side
    int32_t trailTarget, levelTarget, leadTarget;
    int32_t tieFlagLevel, tieFlagDecides;
    int32_t topScorer, topScorerTally, topWeighted, topWeightedCount;
    int32_t engineWord; // 0..2
    int32_t cpuOnly;    // 1 when no human controller plays for the side
};

// The two sides, by side index 0 and 1.
extern MatchTeam MATCHSETUP_sides[2];

// The selection block, as sent whole from the host of a network game.
enum { MATCHSELECTION_SIZE = 296, MATCHSELECTION_NAME = 22, MATCHSELECTION_DEFAULT_SLOTS = 7 };

struct MatchSelection {
    uint16_t resetNeeded;
    uint16_t team[2];
    uint16_t group[2];
    uint16_t altTeam[2];
    uint16_t altGroup[2];
    uint16_t defaultHomeGroup;
    uint16_t defaultHomeTeam;
    uint16_t defaultTeams[MATCHSELECTION_DEFAULT_SLOTS];
    int32_t side0Attr19;
    char16_t names[2][MATCHSELECTION_NAME];
};

void MATCHSETUP_init();
MatchSelection *MATCHSETUP_getSelection();
// Packs the selection into 296 bytes (little-endian) and back; unpacking
// refuses a short block (returns 0) and terminates the names.
void MATCHSETUP_packSelection(const MatchSelection *sel, uint8_t *out);
int MATCHSETUP_unpackSelection(const uint8_t *in, int size, MatchSelection *sel);

// Selection (side 0 or 1; other sides are ignored and read 0).
void MATCHSETUP_setTeam(int side, uint32_t team);
uint32_t MATCHSETUP_getTeam(int side);
void MATCHSETUP_setGroup(int side, uint32_t group);
uint32_t MATCHSETUP_getGroup(int side);
void MATCHSETUP_setAltTeam(int side, uint32_t team);
uint32_t MATCHSETUP_getAltTeam(int side);
void MATCHSETUP_setAltGroup(int side, uint32_t group);
uint32_t MATCHSETUP_getAltGroup(int side);
void MATCHSETUP_setDefaultHome(uint32_t group, uint32_t team);
uint32_t MATCHSETUP_getDefaultHomeGroup();
uint32_t MATCHSETUP_getDefaultHomeTeam();
void MATCHSETUP_setDefaultTeam(int slot, uint32_t team);
uint32_t MATCHSETUP_getDefaultTeam(int slot);
// The chosen name of a side (22 characters, terminated), empty when none.
const char16_t *MATCHSETUP_getTeamName(int side);

// A rating attribute (0..16 and above) as shown: 1..100.
int MATCHSETUP_stretchRating(int value);
// The five ratings of a team: overall, then attributes 3, 0, 2 and 1. In the
// pause menus team is a side. Returns 0 (all 1) when the team is absent.
int MATCHSETUP_getTeamRatings(uint32_t team, int *overall, int *r3, int *r0, int *r2, int *r1);
// The longest of the team's full, short and abbreviated names that fits width.
const char16_t *MATCHSETUP_fitTeamName(const TeamInfo *info, int width);

void MATCHSETUP_requestReset(int value);
int MATCHSETUP_getResetRequest();
void MATCHSETUP_setResetNeeded(int value);
void MATCHSETUP_resetAfterCompetition();

// Quick-match defaults into the current settings record.
void MATCHSETUP_setDefaultOptions();
// Builds the side's MatchTeam from the database; returns 1, or 0 when the
// side is not 0 or 1 or the team is absent (the side is then left cleared).
int MATCHSETUP_buildSide(int side, int teamId);
// Squad member i of a side, null for an unused slot or a bad index.
const PlayerInfo *MATCHSETUP_player(int side, int i);
