/*
 * Keeps the two teams' run-time records for a match: who occupies each slot, which figure he
 * drives, and which players hold the special roles stored in the same slots array. TEAM_init must
 * come first, since it creates the figures and fills the slots; TEAM_startMatch then loads the
 * squad and applies the sheet, and TEAM_startPeriod sets the ends and places the players. During
 * play the other methods read and change AI_teams and AI_players: searches pick a player by
 * distance, control methods pass controllers between team-mates, and marking methods keep paired
 * links. Players are passed around as indices, with AI_NONE for nobody.
 */
#include "match/rules/team.h"

#include "cmn/bytes.h"
#include "cmn/math.h"
#include "cmn/print.h"
#include "data/matchsetup.h"
#include "data/teamsheet.h"
#include "match/actor.h"
#include "match/ai.h"
#include "match/aiattrib.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/player/control.h"
#include "match/player/kick.h"
#include "match/player/player.h"
#include "match/player/playeract.h"
#include "match/player/playergeom.h"
#include "match/player/stamina.h"
#include "match/player/wallpass.h"
#include "match/records.h"
#include "match/rules/formation.h"
#include "match/rules/tactics.h"
#include "match/rules/teamframe.h"
#include "match/stats.h"
#include "shell/options.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int MODE_CLASS_PRACTICE = 1;
constexpr int MODE_CLASS_PENALTIES = 3;
// Set once a side's sheet has been taken at the first application, after the busy flags have been
// cleared.
constexpr uint32_t SHEET_BUSY_TAKEN = 0x80000008u;
// teamFlags kept at a period start: bits 0, 4, 5 and 8-31.
constexpr uint32_t PERIOD_KEPT_FLAGS = ~((1u << 1) | (1u << 2) | (1u << 3) | (1u << 6) | (1u << 7));
// Cleared on the player who gives up a controller, so the held state does not outlast his control.
constexpr uint32_t PLAYERFLAG_CONTROL_HELD = 1u << 15;
// The late-in-the-game test of the style: clock units left in the period.
constexpr uint32_t STYLE_LATE_UNITS = 1200;
// The weighted approach to the ball: distance within this counts at
// 19660/65536 (three tenths), beyond it in full.
constexpr int32_t BEST_PLACED_NEAR = 160;
// Applied as a 16.16 fraction with rounding: 160 units become (160 * 19660 + 32768) >> 16 = 48.
constexpr int32_t BEST_PLACED_NEAR_WEIGHT = 19660;
// Cost multiplier by angle, one entry per 16 heading units from 0 to 512, half a turn, which is
// why there are 33 entries. The last weight is about 3.7 times the first, so a player approaching
// from the wrong side must be much nearer to win.
const int32_t kSwitchAngleWeight[33] = {
    7500,  7521,  7583,  7688,  7838,  8034,  8280,  8580,  8937,  9356,  9843,  10401, 11036, 11749, 12542, 13415, 14361,
    15375, 16444, 17555, 18689, 19829, 20954, 22044, 23079, 24040, 24909, 25672, 26315, 26827, 27199, 27424, 27500,
};

// Marks the records whose figure was created by TEAM_init; freeActors destroys just these, so a
// record without a figure of its own is not passed to ACTOR_destroy.
bool ownsActor[AI_PLAYERS];
// A level fixed for a computer side by a tool (-1: the controllers and the
// difficulty decide).
int fixedLevel[2] = {-1, -1};

bool validTeam(int team) { return team == 0 || team == 1; }
bool validPlayer(int player) { return player >= 0 && player < AI_PLAYERS; }

// Clamps the stored count to 0..AI_TEAM_PLAYERS, so loops over the slots neither run past the
// player entries nor reach the roles through a bad count.
int countOf(const AITeam &t) { return t.playerCount < 0 ? 0 : t.playerCount > AI_TEAM_PLAYERS ? AI_TEAM_PLAYERS : t.playerCount; }

int modeClass() { return OPTIONS_getModeClass(OPTIONS_getCurrent()); }

void freeActors()
{
    // The ownership mark and the index are dropped together, which makes a second call harmless:
    // it finds nothing left to destroy.
    for (int i = 0; i < AI_PLAYERS; i++) {
        if (ownsActor[i])
            ACTOR_destroy(AI_players[i].actor);
        ownsActor[i] = false;
        AI_players[i].actor = -1;
    }
}

// A player record with nobody in it: the words that mean "none" are -1.
void clearPlayer(AIPlayer &p, int team, int slot)
{
    // Zero is a real player index and a real squad row, so after the wipe the link and index
    // fields have to be set to "none" explicitly. The old figure index is lost here too, so
    // figures must be freed before a record is cleared.
    std::memset(&p, 0, sizeof p);
    p.index = slot;
    p.team = team;
    p.controller = AI_NONE;
    p.setPieceSlot = AI_NONE;
    p.penaltyDir = AI_NONE;
    p.markTarget = AI_NONE;
    p.markedBy = AI_NONE;
    p.tackle.target = AI_NONE;
    p.squadRow = AI_NONE;
    p.formationSlot = slot;
    p.actor = AI_NONE;
    p.dekeSide = 6;
    p.dekeAnim = -1;
    // The kick state refers to its player by the index across both teams, not by the slot: slot 3
    // of team 1 is AI_TEAM_PLAYERS + 3.
    p.kickState.player = team * AI_TEAM_PLAYERS + slot;
    p.kickState.receiver = AI_NONE;
}

const WorldPos *positionOf(int player)
{
    // Stands in when the figure has no position, so callers can dereference the result without a
    // test; such a player is measured as if he stood on the centre spot.
    static const WorldPos origin{};
    const WorldPos *at = ACTOR_getPosition(AI_players[player].actor);
    return at ? at : &origin;
}

int32_t distanceTo(int player, const WorldPos *point)
{
    const WorldPos *at = positionOf(player);
    // Measured on the ground plane: height is left out, and the length is an approximation.
    return GEOM_approxLength(point->x - at->x, point->z - at->z);
}

// Injured players and those temporarily hidden from searches do not qualify.
bool available(const AIPlayer &p) { return !(p.flags & (PLAYERFLAG_INJURED | PLAYERFLAG_SKIP_SEARCH)); }
// The key excludes rather than selects: key 0 leaves out the goalkeeper, whose position code is 0,
// and a key that nobody has leaves out no one.
bool keyed(const AIPlayer &p, int key) { return p.positionKey != key; }

// The team's first player in slot order with the strictly least measure
// among those that qualify; -1 when none.
template <class Qualifies, class Measure>
int search(int team, int32_t *best, Qualifies qualifies, Measure measure)
{
    // The starting bound doubles as a limit: a player measured at TEAM_FAR or more is not found.
    // Equal distances keep the earlier slot, because the comparison is strict.
    int found = AI_NONE;
    int32_t least = TEAM_FAR;
    if (validTeam(team)) {
        const AITeam &t = AI_teams[team];
        for (int k = 0; k < countOf(t); k++) {
            const int player = t.slots[k];
            if (!validPlayer(player) || !qualifies(AI_players[player], player))
                continue;
            const int32_t d = measure(player);
            if (d < least) {
                least = d;
                found = player;
            }
        }
    }
    // Written even when nobody qualifies or the team is invalid; the caller then reads TEAM_FAR.
    if (best)
        *best = least;
    return found;
}

int roleOf(int team, int role) { return validTeam(team) ? AI_teams[team].slots[role] : AI_NONE; }

// Side 0 defends the goal at negative z and side 1 the one at positive z; the mask keeps the index
// within the two entries.
int32_t ownGoalZ(int side) { return PITCH_geometry.goalLineZ[side & 1]; }

int lineOfListPosition(int e) { return e == 0 ? 0 : e <= 5 ? 1 : e <= 10 ? 2 : 3; }

bool isBenchCode(int code) { return code >= SLOT_BENCH && code <= SLOT_BENCH + 3; }

} // namespace

// ---- life of the records -------------------------------------------------

int TEAM_init()
{
    // Has to precede clearPlayer, which overwrites the figure indices; otherwise a second
    // initialisation would lose the figures of the first.
    freeActors();
    // Empties the role entries along with the player entries; the player entries are filled again
    // below, while the roles stay empty until a sheet or a period start sets them.
    for (int t = 0; t < 2; t++)
        for (int r = 0; r < ROLE_SLOTS; r++)
            AI_teams[t].slots[r] = AI_NONE;
    for (int t = 0; t < 2; t++) {
        AI_teams[t].index = t;
        AI_teams[t].opponent = t ^ 1;
        for (int k = 0; k < AI_TEAM_PLAYERS; k++)
            clearPlayer(AI_players[t * AI_TEAM_PLAYERS + k], t, k);
    }
    for (int k = 0; k < AI_TEAM_PLAYERS; k++) {
        // Team 0 owns indices 0 to AI_TEAM_PLAYERS - 1 and team 1 the block after it, so the team
        // and slot can be worked out from the index.
        AI_teams[1].slots[k] = AI_TEAM_PLAYERS + k;
        AI_teams[0].slots[k] = k;
        for (int t = 0; t < 2; t++) {
            const int player = t * AI_TEAM_PLAYERS + k;
            const int actor = ACTOR_create();
            // The figures made so far stay marked as owned, so TEAM_purge or the next TEAM_init
            // still releases them after this early return.
            if (actor < 0) {
                PRINT_print(PRINT_ALERT, "TEAM_init: no figure for player %d\n", player);
                return 0;
            }
            AI_players[player].actor = actor;
            ownsActor[player] = true;
        }
    }
    return 1;
}

void TEAM_purge()
{
    freeActors();
    TACTICS_commitTeamChanges();
}

WorldPos TEAM_entryPoint(int side)
{
    // Falls back to half the standard width while the pitch geometry is not yet set. The point
    // lies 720 units outside the touchline and 80 units into the side's own half: z is -80 for
    // side 0 and 80 for side 1.
    const int32_t halfWidth = PITCH_geometry.halfWidth > 0 ? PITCH_geometry.halfWidth : PITCH_STANDARD_WIDTH / 2;
    return WorldPos{halfWidth + 720, 0, (side & 1) ? 80 : -80};
}

void TEAM_setPosition(int player, int code)
{
    if (!validPlayer(player))
        return;
    AIPlayer &p = AI_players[player];
    // The copies have to change together: searches compare positionKey while TEAM_findKeeper reads
    // position, so a change to one alone would make them disagree about the same player.
    p.position = p.positionKey = p.positionCode2 = p.positionCode3 = code;
    p.playerKey = code;
    p.isOutfield = code != 0;
    // Class 0 is the goalkeeper, 1 defence, 2 midfield and 3 attack; the two POS_LAST constants
    // are the inclusive upper ends of their ranges.
    p.positionClass = code <= 0 ? 0 : code <= POS_LAST_DEFENCE ? 1 : code <= POS_LAST_MIDFIELD ? 2 : 3;
}

void TEAM_startMatch(int team, int onPitch)
{
    if (!validTeam(team))
        return;
    AITeam &t = AI_teams[team];
    MatchTeam &side = MATCHSETUP_sides[team];
    // 1.
    t.index = team;
    t.dbId = side.teamId;
    t.opponent = team ^ 1;
    // Bounds the count to the available slots, since it decides below who gets a database id.
    t.playerCount = onPitch < 0 ? 0 : onPitch > AI_TEAM_PLAYERS ? AI_TEAM_PLAYERS : onPitch;
    t.markCount = 0;
    t.restartWord = 0;
    t.trapState = 0;
    t.injuryCount = 0;
    t.injuredCount = 0;
    // 2.
    t.sheet = side.sheet;
    // 3: the starters come out at the entry point of the side left from the
    // last period start.
    const WorldPos entry = TEAM_entryPoint(t.side);
    for (int k = 0; k < AI_TEAM_PLAYERS; k++) {
        const int player = t.slots[k];
        if (!validPlayer(player))
            continue;
        AIPlayer &p = AI_players[player];
        p.index = k;
        p.team = team;
        p.formationSlot = k;
        p.replaceRequested = 0;
        p.markTarget = p.markedBy = AI_NONE;
        // Slots beyond the number on the pitch or beyond the squad get id 0. Their links are still
        // reset, but they are skipped before any figure is placed.
        p.dbId = k < t.playerCount && k < MATCHTEAM_MAX_SQUAD ? (int32_t)side.squad[k].id : 0;
        if (p.dbId == 0)
            continue;
        ACTOR_place(p.actor, 1, &entry);
        PLAYER_placeAndReset(player, &entry, 8, 0);
        PLAYER_setAction(player, ACTION_FORMATION, 0, 0, 0, 0);
    }
    // 4: the style word of tactic set 0.
    t.sheet.activeSet = 0;
    // Read byte by byte as a little-endian word, because it begins at offset 1 and need not be
    // aligned. A new value outside 0 to 4 becomes style 2.
    const int32_t style = (int32_t)bytes::getLE32(t.sheet.sets[0].further + 1);
    if (style != t.styleIndex)
        t.styleIndex = style >= 0 && style <= 4 ? style : 2;
    // 5.
    AI_copyAttributeGrades(team);
    // Comes after the grades have been copied, because binding the line-up reads each player's row
    // of AI_grades.
    TEAM_applyTeamSheet(team);
}

void TEAM_applyTeamSheet(int team)
{
    if (!validTeam(team))
        return;
    AITeam &t = AI_teams[team];
    MatchTeam &side = MATCHSETUP_sides[team];
    const uint32_t teamId = (uint32_t)side.teamId;
    // 1.
    TACTICS_setSubsLeft(team, OPTIONS_getMaxSubstitutions(OPTIONS_getCurrent()));
    // 2: the first application of the match takes the sheet; later ones
    // store it and write the statistics. A team the database does not hold
    // keeps the sheet it came with.
    TEAMSHEET_clearBusyFlags(0xFFFFFFFFu);
    // The sheet can be taken once per match. On that first pass a failed fetch leaves the side's
    // own sheet in place, which is then stored like a fetched one.
    if (TACTICS_takeSheet(team)) {
        TeamSheet fetched;
        if (TEAMSHEET_get(&fetched, teamId, 4))
            side.sheet = fetched;
        TEAMSHEET_setBusyFlags(SHEET_BUSY_TAKEN);
        TEAMSHEET_store(&side.sheet, teamId, 4);
    } else {
        TEAMSHEET_store(&side.sheet, teamId, 4);
        // The flush writes nothing while the busy word is set, hence the clearing of the flags
        // before this branch.
        TACTICS_flushPlayerStats();
    }
    // 3.
    if (side.squadCount <= 0)
        return;
    // 4: the line-up in list order, bench and reserves skipped.
    LineupEntry entries[SHEET_MAX_CANDIDATES];
    // Lists the team's in-match copy of the sheet, not the side's copy that was just stored.
    const int n = TEAMSHEET_listPlayers(&t.sheet, entries, 0);
    int k = 0;
    // Two counters run here: e walks the list and k the pitch slots. If entry 3 is a bench code,
    // entry 4 goes to slot 3, yet its line is still worked out from 4.
    for (int e = 0; e < n && k < countOf(t); e++) {
        if (isBenchCode(entries[e].slot))
            continue;
        const int player = t.slots[k];
        if (validPlayer(player)) {
            TEAM_setPosition(player, entries[e].slot);
            AI_players[player].line = AI_players[player].lineKey = lineOfListPosition(e);
            // Position code 0 is the goalkeeper, so the role entry follows whoever the sheet puts
            // in goal.
            if (entries[e].slot == 0)
                t.slots[ROLE_KEEPER] = player;
            TEAM_bindSquadMember(team, entries[e].player, k);
        }
        // Advances even when the slot holds no valid player, so later entries keep their places.
        k++;
    }
    // 5, 6.
    const int active = t.sheet.activeSet < SHEET_SETS ? t.sheet.activeSet : 0;
    // Resolves the inactive sets as well, then assigns, loads and turns the formation for the
    // active one: the same sequence as after a tactic change.
    for (TacticSet &set : t.sheet.sets)
        TACTICS_resolveBlocks(&set);
    FORMATION_assignSlots(team, active);
    FORMATION_loadSlots(team, active);
    FORMATION_update();
}

int TEAM_bindSquadMember(int team, int playerId, int slot)
{
    if (!validTeam(team))
        return 0;
    const MatchTeam &side = MATCHSETUP_sides[team];
    const int squad = side.squadCount < 0 ? 0 : side.squadCount > MATCHTEAM_MAX_SQUAD ? MATCHTEAM_MAX_SQUAD : side.squadCount;
    // The slot must lie inside both the squad and the team's player entries; otherwise nothing is
    // changed and 0 is returned.
    if (slot < 0 || slot >= squad || slot >= AI_TEAM_PLAYERS)
        return 0;
    int row = AI_NONE;
    // Id 0 stands for nobody and matches no row, so an empty squad entry cannot be bound by
    // accident.
    for (int i = 0; i < squad; i++)
        if (playerId != 0 && side.squad[i].id == (uint32_t)playerId) {
            row = i;
            break;
        }
    if (row < 0) {
        // Taking the row after the last entry would give him another team's
        // or nobody's records: the slot stays as it was.
        PRINT_print(PRINT_ALERT, "TEAM_bindSquadMember: player %d is not in team %d's squad\n", playerId, team);
        return 0;
    }
    const int player = AI_teams[team].slots[slot];
    if (!validPlayer(player))
        return 0;
    AIPlayer &p = AI_players[player];
    p.dbId = playerId;
    // Two numberings meet here: squadIndex is the place in the line-up, squadRow the row in the
    // squad. A man from squad row 14 put into slot 6 gets 6 and 14.
    p.squadIndex = p.squadIndex2 = slot;
    p.squadRow = row;
    // Grades are indexed by squad row; using the slot would give him another man's attributes
    // after a change of line-up.
    std::memcpy(p.attribs, AI_grades[team][row], sizeof p.attribs);
    // Run after the attributes are replaced, so the figure's motion is set again for the new man.
    PLAYER_setActorMotion(player);
    return 1;
}

void TEAM_startPeriod(int team, int side, int)
{
    if (!validTeam(team))
        return;
    AITeam &t = AI_teams[team];
    // 1, 2.
    t.flags &= PERIOD_KEPT_FLAGS;
    // Set before everything that depends on the end being defended: the goal line here, and the
    // style, the formation and the entry point further down.
    t.side = side & 1;
    t.periodLineZ = ownGoalZ(t.side);
    // 3.
    const int first = t.slots[0];
    static const int firstRoles[] = {ROLE_BALL_PLAYER, ROLE_NEAREST_FREE_TO_BALL, ROLE_CHASER, ROLE_ENGAGER};
    static const int clearedRoles[] = {ROLE_BREAKAWAY,         ROLE_RUN_PLAYER,         ROLE_LAST_DEFENDER,
                                       ROLE_FRONT_RUNNER,      ROLE_FIRST_TIME_PLAYER,  ROLE_EXPECTED_RECEIVER,
                                       ROLE_SET_PIECE_MATE,    ROLE_SET_PIECE_MATE + 1, ROLE_SET_PIECE_MATE + 2};
    for (int role : firstRoles)
        t.slots[role] = first;
    for (int role : clearedRoles)
        t.slots[role] = AI_NONE;
    t.roleStamp = -1;
    t.controlledPossession = 0;
    t.markCount = 0;
    t.trapState = 0;
    t.countdown = 0;
    t.lineDepth = t.supportDepth = PITCH_geometry.halfLength;
    // 4.
    TEAM_updateStyle(team);
    // 5: practice keeps its own set-up.
    const int mode = modeClass();
    if (mode == MODE_CLASS_PRACTICE)
        return;
    // 6: out at the entry point for the first half and after the interval,
    // else from their kick-off places (the records turned to the new side).
    FORMATION_update();
    // With period index 0 the players come from the entry point; with index 1 only if the period
    // kind is at most 1. From index 2 on they start at their kick-off places.
    const bool fromEntry = AI_clock.periodIndex == 0 || (AI_clock.periodIndex == 1 && AI_clock.periodKind <= 1);
    const WorldPos entry = TEAM_entryPoint(t.side), origin{};
    for (int k = 0; k < countOf(t); k++) {
        const int player = t.slots[k];
        if (!validPlayer(player))
            continue;
        // In a penalty contest the players are gathered at the centre spot, whatever the period.
        if (mode == MODE_CLASS_PENALTIES)
            PLAYER_placeAndReset(player, &origin, 6, 0);
        else if (fromEntry)
            PLAYER_placeAndReset(player, &entry, 8, 0);
        else
            PLAYER_placeAndReset(player, nullptr, 0, 0);
    }
}

void TEAM_setAiLevels(int team)
{
    if (!validTeam(team))
        return;
    // Counts the human controllers on each side; the level depends on whether just one of the two
    // teams has any.
    const int h = AI_teams[team].humanControllers, o = AI_teams[team ^ 1].humanControllers;
    int difficulty = OPTIONS_getDifficulty(OPTIONS_getCurrent());
    difficulty = difficulty < 0 ? 0 : difficulty > 2 ? 2 : difficulty;
    // A fixed level applies only while the team has no human controller; a human joining makes the
    // ordinary rule count again.
    if (fixedLevel[team] >= 0 && h == 0)
        AI_teams[team].aiLevel = fixedLevel[team];
    else if ((h > 0) == (o > 0))
        AI_teams[team].aiLevel = 1;
    else
        AI_teams[team].aiLevel = h > 0 ? 2 - difficulty : difficulty;
    // The figures' motion is set again after the level changes, as it is after a change of
    // attributes.
    for (int k = 0; k < AI_TEAM_PLAYERS; k++)
        PLAYER_setActorMotion(AI_teams[team].slots[k]);
}

void TEAM_fixComputerLevel(int team, int level)
{
    // Stores the level without applying it; it takes effect at the next TEAM_setAiLevels. A
    // negative level removes the fix and anything above 2 counts as 2.
    if (validTeam(team))
        fixedLevel[team] = level < 0 ? -1 : level > 2 ? 2 : level;
}

void TEAM_updateStyle(int team)
{
    if (!validTeam(team))
        return;
    AITeam &t = AI_teams[team];
    // A team with human controllers keeps its chosen style, unless its side is marked as computer
    // only.
    if (t.humanControllers > 0 && MATCHSETUP_sides[team].cpuOnly == 0)
        return;
    const int d = STATS_match.score[team] - STATS_match.score[team ^ 1];
    const bool kind1 = AI_clock.periodKind == 1;
    // The values are unsigned, so once the clock has passed the period length the difference would
    // wrap to a huge number; it is held at 0 instead, which counts as late.
    const uint32_t left = AI_clock.periodLength > AI_clock.periodSeconds ? AI_clock.periodLength - AI_clock.periodSeconds : 0;
    const bool late = kind1 && left < STYLE_LATE_UNITS;
    // Where the play is: the ball's reference point, which follows the
    // ball while it is held or dead and stays put while it flies.
    const int32_t z = TEAM_frameState.ballRefPoint.z;
    const int s = t.side & 1;
    const bool ownHalf = s == 0 ? z < 0 : z > 0;
    const bool ownThird = s == 0 ? z < PITCH_geometry.thirdLineZ[0] : z > PITCH_geometry.thirdLineZ[1];
    const bool attackThird = s == 0 ? z > PITCH_geometry.thirdLineZ[1] : z < PITCH_geometry.thirdLineZ[0];
    const int holder = BALL_getHolder();
    // False when nobody holds the ball, so a loose ball is treated like one in the team's own
    // possession.
    const bool theyHold = validPlayer(holder) && AI_players[holder].team != team;
    int v;
    if (d < 0 && late)
        v = 0;
    else if (d <= -3)
        v = ownHalf ? 4 : kind1 ? 1 : 2;
    else if (d < 0) {
        // One or two goals down and not late: 3 in the own half, otherwise 2, or 1 when the ball
        // is in the attacking third during period kind 1.
        v = ownHalf ? 3 : 2;
        if (kind1 && attackThird)
            v = 1;
    } else if (d == 0 && theyHold)
        v = ownThird ? 3 : 2;
    else if (d == 0)
        v = !ownThird || (t.flags & TEAMBIT_WING_ATTACK) || validPlayer(t.slots[ROLE_BREAKAWAY]) ? 1 : 2;
    else if (d >= 2)
        v = late ? 3 : (kind1 || ownHalf) ? 2 : 1;
    else
        v = late ? 4 : 2;
    // Runs last and overrides the score: a team one goal down late on gets 0 above, but 3 if the
    // opponents hold the ball in its attacking third.
    if (theyHold && v <= 2 && attackThird)
        v = 3;
    if (v < 0 || v > 4)
        v = 2;
    if (t.styleIndex != v)
        t.styleIndex = v;
}

void TEAM_substituteInjured() { TACTICS_autoReplaceInjured(); }

// ---- team-wide helpers ---------------------------------------------------

int TEAM_findKeeper(int team)
{
    if (!validTeam(team))
        return AI_NONE;
    // Goes by the current position codes rather than the ROLE_KEEPER entry, and returns nobody
    // when no counted slot has code 0.
    const AITeam &t = AI_teams[team];
    for (int k = 0; k < countOf(t); k++)
        if (validPlayer(t.slots[k]) && AI_players[t.slots[k]].position == 0)
            return t.slots[k];
    return AI_NONE;
}

int TEAM_findBySquadIndex(int team, int squadRow)
{
    if (!validTeam(team))
        return AI_NONE;
    // Compares the row in the squad, not the line-up slot kept in squadIndex.
    const AITeam &t = AI_teams[team];
    for (int k = 0; k < countOf(t); k++)
        if (validPlayer(t.slots[k]) && AI_players[t.slots[k]].squadRow == squadRow)
            return t.slots[k];
    return AI_NONE;
}

// The argument is a depth along z: zero or less means the end of side 0. With team 0 on side 1, a
// positive depth gives true, since that is the goal it defends.
bool TEAM_isTeam0Goal(int32_t t) { return (t <= 0 ? 0 : 1) == (AI_teams[0].side & 1); }

void TEAM_holdAll(int team, int outfieldOnly, int except)
{
    if (!validTeam(team))
        return;
    // The player spared is not the one passed in but the one marking him; with no valid player
    // passed, or nobody marking him, no one is spared on this account.
    const int marker = validPlayer(except) ? AI_players[except].markedBy : AI_NONE;
    const AITeam &t = AI_teams[team];
    for (int k = 0; k < countOf(t); k++) {
        const int p = t.slots[k];
        if (!validPlayer(p) || p == marker || (outfieldOnly && !AI_players[p].isOutfield))
            continue;
        PLAYER_setAction(p, ACTION_HOLD, 0, 0, ATTRIB_getHoldTicks(p), 0);
    }
}

bool TEAM_anyRestartFlag(int team)
{
    if (!validTeam(team))
        return false;
    const AITeam &t = AI_teams[team];
    for (int k = 0; k < countOf(t); k++)
        if (validPlayer(t.slots[k]) && (AI_players[t.slots[k]].flags & PLAYERFLAG_RESTART_MARK))
            return true;
    return false;
}

void TEAM_setRestartFlagAll(int team, int on)
{
    if (!validTeam(team))
        return;
    const AITeam &t = AI_teams[team];
    for (int k = 0; k < countOf(t); k++) {
        const int p = t.slots[k];
        if (!validPlayer(p))
            continue;
        if (on)
            AI_players[p].flags |= PLAYERFLAG_RESTART_MARK;
        else
            AI_players[p].flags &= ~PLAYERFLAG_RESTART_MARK;
    }
}

void TEAM_setActionAll(int team, int action, int exceptAction, int exceptKey)
{
    if (!validTeam(team))
        return;
    const AITeam &t = AI_teams[team];
    for (int k = 0; k < countOf(t); k++) {
        const int p = t.slots[k];
        if (!validPlayer(p) || AI_players[p].action == exceptAction || AI_players[p].positionKey == exceptKey)
            continue;
        // A kick begun or prepared is dropped before the action changes, so its state is not
        // carried into the new action.
        if (AI_players[p].kickState.flags & (KICKFLAG_STARTED | KICKFLAG_PREPARED))
            KICK_resetState(&AI_players[p].kickState);
        PLAYER_setAction(p, action, 0, 0, 0, 0);
    }
}

void TEAM_playAnimAll(int team, int keeperAnim, int outfieldAnim)
{
    if (!validTeam(team))
        return;
    const AITeam &t = AI_teams[team];
    for (int k = 0; k < countOf(t); k++) {
        const int p = t.slots[k];
        if (validPlayer(p))
            ACTOR_playAnimFacing(AI_players[p].actor, AI_players[p].isOutfield ? outfieldAnim : keeperAnim, nullptr, 0, 0);
    }
}

void TEAM_warpToTargets(int team)
{
    if (!validTeam(team))
        return;
    const AITeam &t = AI_teams[team];
    for (int k = 0; k < countOf(t); k++) {
        const int p = t.slots[k];
        if (!validPlayer(p))
            continue;
        const WorldPos *target = ACTOR_getTarget(AI_players[p].actor);
        if (!target)
            continue;
        // Copied before the call, because the pointer came from the same figure that is about to
        // be moved.
        const WorldPos to = *target;
        // The kick-off taker is warped without a point to face; the others are given the ball's
        // position.
        ACTOR_warp(AI_players[p].actor, &to, AI_players[p].action == ACTION_KICKOFF_TAKER ? nullptr : &BALL_state.pos);
    }
}

int TEAM_nextOutfield(int player)
{
    if (!validPlayer(player))
        return AI_NONE;
    const AITeam &t = AI_teams[AI_players[player].team & 1];
    const int n = countOf(t);
    const int slot = AI_players[player].index;
    // Starts after the player's own slot and wraps round: with 11 players and slot 9 it tries 10,
    // 0, 1 and so on up to 8. When no outfield player turns up, the first slot's player is
    // returned.
    for (int i = 1; i < n; i++) {
        const int p = t.slots[(slot + i) % n];
        if (validPlayer(p) && AI_players[p].isOutfield)
            return p;
    }
    return t.slots[0];
}

// ---- searches ------------------------------------------------------------

int TEAM_findNearestToPoint(const WorldPos *point, int team, int key, int32_t *distance)
{
    return search(
        team, distance, [&](const AIPlayer &p, int) { return available(p) && keyed(p, key); },
        [&](int player) { return distanceTo(player, point); });
}

namespace {

int32_t targetDistance(int player, const WorldPos *point)
{
    // Measures from where the player is heading, or from where he stands when his figure has no
    // target.
    const WorldPos *target = ACTOR_getTarget(AI_players[player].actor);
    const WorldPos at = target ? *target : *positionOf(player);
    return GEOM_approxLength(point->x - at.x, point->z - at.z);
}

bool isRunPlayer(const AIPlayer &p, int player) { return AI_teams[p.team & 1].slots[ROLE_RUN_PLAYER] == player; }

} // namespace

int TEAM_findNearestByTarget(const WorldPos *point, int team, int key, int32_t *distance)
{
    return search(
        team, distance, [&](const AIPlayer &p, int) { return available(p) && keyed(p, key); },
        [&](int player) { return targetDistance(player, point); });
}

int TEAM_findNearestByTargetKeyed(const WorldPos *point, int team, int key)
{
    // Unlike TEAM_findNearestByTarget, injured players still count here; only those hidden from
    // searches are left out.
    return search(
        team, nullptr, [&](const AIPlayer &p, int) { return !(p.flags & PLAYERFLAG_SKIP_SEARCH) && keyed(p, key); },
        [&](int player) { return targetDistance(player, point); });
}

int TEAM_findNearestToBall(int team, int key)
{
    return search(
        team, nullptr, [&](const AIPlayer &p, int) { return available(p) && keyed(p, key); },
        [&](int player) { return PLAYER_distanceToBall(player); });
}

int TEAM_findNearestUncontrolled(const WorldPos *point, int team, int key)
{
    // A controller below 0 means that no human is steering the player.
    return search(
        team, nullptr, [&](const AIPlayer &p, int) { return available(p) && keyed(p, key) && p.controller < 0; },
        [&](int player) { return distanceTo(player, point); });
}

int TEAM_findNearestFreeOutfield(const WorldPos *point, int team, int key)
{
    if (!validTeam(team))
        return AI_NONE;
    // The run player is left out, as are human-controlled players and the goalkeeper.
    const int runner = AI_teams[team].slots[ROLE_RUN_PLAYER];
    int found = AI_NONE;
    int32_t least = TEAM_FAR;
    const AITeam &t = AI_teams[team];
    for (int k = 0; k < countOf(t); k++) {
        const int player = t.slots[k];
        if (!validPlayer(player) || player == runner)
            continue;
        const AIPlayer &p = AI_players[player];
        if (!available(p) || !keyed(p, key) || p.controller >= 0 || !p.isOutfield)
            continue;
        const int32_t d = distanceTo(player, point);
        if (d < least) {
            least = d;
            found = player;
        }
    }
    return found;
}

int TEAM_findNearestFree(const WorldPos *point, int team, int key, int)
{
    if (!point)
        return AI_NONE;
    // Tries the stricter search first; the fallback also admits the goalkeeper and the run player,
    // so it can still find someone when no free outfield player is left.
    const int p = TEAM_findNearestFreeOutfield(point, team, key);
    return p != AI_NONE ? p : TEAM_findNearestUncontrolled(point, team, key);
}

int TEAM_findNearestForSwitch(const WorldPos *point, int team, int ownKey, int skipKeeper)
{
    return search(
        team, nullptr,
        [&](const AIPlayer &p, int player) {
            // Human-controlled players are out, except one whose key is ownKey: he can come out
            // nearest himself, and so be compared with the free players.
            return available(p) && (p.controller < 0 || p.positionKey == ownKey) && (!skipKeeper || p.isOutfield) &&
                   !isRunPlayer(p, player);
        },
        [&](int player) { return distanceTo(player, point); });
}

int TEAM_findBestPlacedForBall(int team, int key)
{
    if (!validTeam(team))
        return AI_NONE;
    const AITeam &t = AI_teams[team];
    const WorldPos goal{0, 0, ownGoalZ(t.side)};
    // Heading from the team's own goal to the ball. A player whose own heading to the ball is
    // close to it stands on the goal side of the ball.
    const Heading a = MATH_atan2(BALL_state.pos.x - goal.x, BALL_state.pos.z - goal.z);
    int found = AI_NONE;
    uint32_t least = 0x80000000u;
    for (int k = 0; k < countOf(t); k++) {
        const int player = t.slots[k];
        if (!validPlayer(player))
            continue;
        const AIPlayer &p = AI_players[player];
        if (!available(p) || !keyed(p, key) || p.controller >= 0 || !p.isOutfield)
            continue;
        // Splits the distance so that the first 160 units count for three tenths and the rest in
        // full: 400 units give 240 + 48 = 288.
        int32_t e = PLAYER_distanceToBall(player), extra = 0;
        if (e > BEST_PLACED_NEAR) {
            extra = e - BEST_PLACED_NEAR;
            e = BEST_PLACED_NEAR;
        }
        // Headings run from 0 to 1023, so the difference is wrapped and then folded to the shorter
        // way round: 900 becomes 124, which selects weight 7.
        int h = (PLAYER_headingToBall(player) - a) & 1023;
        if (h > 512)
            h = 1024 - h;
        const int64_t near = ((int64_t)e * BEST_PLACED_NEAR_WEIGHT + 0x8000) >> 16;
        // The lowest cost wins. A goal-side player at 400 units costs 288 * 7500 = 2160000; one on
        // the far side at 200 costs 88 * 27500 = 2420000 and loses although he is nearer.
        const uint32_t cost = (uint32_t)((extra + near) * kSwitchAngleWeight[h / 16]);
        if (cost < least) {
            least = cost;
            found = player;
        }
    }
    return found;
}

int TEAM_findBestPlacedOrNearestFree(const WorldPos *point, int team, int key)
{
    const int p = TEAM_findBestPlacedForBall(team, key);
    // Without a point there is no fallback, and the first search's result is returned even if it
    // is nobody.
    return p != AI_NONE || !point ? p : TEAM_findNearestFreeOutfield(point, team, key);
}

int TEAM_findNearestByDepth(int32_t depth, int team, int key)
{
    // Only the z distance counts, so players far apart across the pitch can tie. The subtraction
    // is done in 64 bits to keep it from overflowing.
    return search(
        team, nullptr, [&](const AIPlayer &p, int) { return available(p) && keyed(p, key); },
        [&](int player) { return (int32_t)std::llabs((int64_t)depth - positionOf(player)->z); });
}

int TEAM_findSecondLastByDepth(int32_t depth, int team, int key)
{
    // Injured players count in this search, unlike in TEAM_findNearestByDepth.
    auto nearest = [&]() {
        return search(
            team, nullptr, [&](const AIPlayer &p, int) { return !(p.flags & PLAYERFLAG_SKIP_SEARCH) && keyed(p, key); },
            [&](int player) { return (int32_t)std::llabs((int64_t)depth - positionOf(player)->z); });
    };
    const int first = nearest();
    if (first == AI_NONE)
        return AI_NONE;
    const uint32_t before = AI_players[first].flags & PLAYERFLAG_SKIP_SEARCH;
    // Hides the first player so that the same search yields the next one. The bit must be put back
    // before returning, or he would stay invisible to later searches.
    AI_players[first].flags |= PLAYERFLAG_SKIP_SEARCH;
    const int second = nearest();
    AI_players[first].flags = (AI_players[first].flags & ~PLAYERFLAG_SKIP_SEARCH) | before;
    return second;
}

int TEAM_findDesignatedTaker(int team, int kind)
{
    if (!validTeam(team) || kind < 0 || kind > 3)
        return AI_NONE;
    const AITeam &t = AI_teams[team];
    // An id of 0 means that no taker is named, and the first loop then matches nobody.
    const int id = t.sheet.kickers[kind];
    const int n = countOf(t);
    for (int k = 0; k < n; k++) {
        const int p = t.slots[k];
        if (validPlayer(p) && id != 0 && AI_players[p].dbId == id && !(AI_players[p].flags & PLAYERFLAG_INJURED))
            return p;
    }
    // When the named taker is absent or injured, the slots are searched from the end, so the last
    // uninjured player in line-up order takes the kick.
    for (int k = n - 1; k >= 0; k--) {
        const int p = t.slots[k];
        if (validPlayer(p) && !(AI_players[p].flags & PLAYERFLAG_INJURED))
            return p;
    }
    return AI_NONE;
}

// ---- human control -------------------------------------------------------

int TEAM_takeHumanControl(int player)
{
    if (!validPlayer(player))
        return AI_NONE;
    AIPlayer &p = AI_players[player];
    if (p.controller >= 0)
        return p.controller;
    // The wall-pass player is not given a controller through this path.
    if (WALLPASS_getWallPlayer() == player)
        return AI_NONE;
    const int slot = AI_state.kickerSlot;
    const int last = slot >= 0 && slot < CONTROL_SLOTS ? CONTROL_getSlotPlayer(slot) : AI_NONE;
    // Prefers the controller in the kicker's slot, but only if slot and player still agree: the
    // slot's player must be a team-mate whose own controller is that slot. Otherwise the farthest
    // controlled team-mate gives his up.
    if (validPlayer(last) && last != player && AI_players[last].team == p.team && AI_players[last].controller == slot)
        TEAM_moveHumanControl(last, player);
    else
        TEAM_stealHumanControl(player, AI_NONE, 0);
    // Still negative if neither way supplied a controller, so the caller can tell failure from
    // success.
    return p.controller;
}

void TEAM_moveHumanControl(int from, int to)
{
    if (!validPlayer(from) || !validPlayer(to) || from == to)
        return;
    AIPlayer &f = AI_players[from];
    AIPlayer &t = AI_players[to];
    // A controller moves only within a team, from a player who has one to a player who has none,
    // so none is overwritten.
    if (f.team != t.team || f.controller < 0 || t.controller >= 0)
        return;
    f.flags &= ~PLAYERFLAG_CONTROL_HELD;
    t.controller = f.controller;
    // The slot table and the player's controller field describe the same link and must change
    // together.
    CONTROL_setSlotPlayer(t.controller, to);
    f.controller = AI_NONE;
    // The aim goes along with the controller, so the new player continues with the direction
    // already held.
    t.aimX = f.aimX;
    t.aimZ = f.aimZ;
}

int TEAM_stealHumanControl(int player, int except, int setPieceFreeOnly)
{
    if (!validPlayer(player) || AI_players[player].controller >= 0)
        return 0;
    const int team = AI_players[player].team & 1;
    const AITeam &t = AI_teams[team];
    if (t.humanControllers <= 0 || countOf(t) == 0)
        return 0;
    const WorldPos *at = positionOf(player);
    int from = AI_NONE;
    // Starts below zero so that even a team-mate at distance 0 can be chosen.
    int32_t farthest = -1;
    for (int k = 0; k < countOf(t); k++) {
        const int mate = t.slots[k];
        if (!validPlayer(mate) || mate == player || mate == except)
            continue;
        const AIPlayer &m = AI_players[mate];
        // With setPieceFreeOnly set, a player who already has a set-piece slot keeps his
        // controller.
        if (m.controller < 0 || (setPieceFreeOnly && m.setPieceSlot >= 0))
            continue;
        const int32_t d = distanceTo(mate, at);
        if (d > farthest) {
            farthest = d;
            from = mate;
        }
    }
    if (from == AI_NONE)
        return 0;
    TEAM_moveHumanControl(from, player);
    return 1;
}

void TEAM_assignSetPieceControllers(int team)
{
    if (!validTeam(team))
        return;
    const AITeam &t = AI_teams[team];
    // A single human has no second controller to spare for the set-piece mates.
    if (t.humanControllers < 2)
        return;
    const int state = AI_state.playState;
    if (state != PLAYSTATE_THROW_IN && state != PLAYSTATE_CORNER_KICK && state != PLAYSTATE_FREE_KICK)
        return;
    for (int i = 0; i < 3; i++) {
        const int mate = t.slots[ROLE_SET_PIECE_MATE + i];
        if (!validPlayer(mate) || AI_players[mate].controller >= 0)
            continue;
        // Spares the ball player and those with a set-piece slot. A failure ends the loop, since
        // the next mate would draw on the same exhausted group.
        if (!TEAM_stealHumanControl(mate, t.slots[ROLE_BALL_PLAYER], 1))
            break;
    }
}

// ---- marking links -------------------------------------------------------

void TEAM_linkMarker(int marker, int target)
{
    if (!validPlayer(marker) || !validPlayer(target))
        return;
    // Both ends of the link are written, and the count belongs to the marker's team. Earlier links
    // of either player are not undone here, so they must be removed beforehand to keep the count
    // right.
    AI_players[marker].markTarget = target;
    AI_players[target].markedBy = marker;
    AI_teams[AI_players[marker].team & 1].markCount++;
}

void TEAM_unlinkMarked(int target)
{
    if (!validPlayer(target))
        return;
    // Read before the target's end is cleared, since it is the only way from here back to the
    // marker.
    const int marker = AI_players[target].markedBy;
    AI_players[target].markedBy = AI_NONE;
    if (!validPlayer(marker))
        return;
    int &count = AI_teams[AI_players[marker].team & 1].markCount;
    if (count > 0)
        count--;
    AI_players[marker].markTarget = AI_NONE;
}

void TEAM_clearMarkLinks(int team)
{
    if (!validTeam(team))
        return;
    AITeam &t = AI_teams[team];
    // Walks the full set of slots rather than the players counted, and clears the links in which
    // this team does the marking; links from opponents marking its players remain.
    for (int k = 0; k < AI_TEAM_PLAYERS; k++) {
        const int p = t.slots[k];
        if (!validPlayer(p))
            continue;
        const int target = AI_players[p].markTarget;
        if (validPlayer(target))
            AI_players[target].markedBy = AI_NONE;
        AI_players[p].markTarget = AI_NONE;
    }
    t.markCount = 0;
}

int TEAM_getMarkTarget(int player)
{
    if (!validPlayer(player))
        return AI_NONE;
    const int target = AI_players[player].markTarget;
    // A link to a player of the same team is reported as nobody.
    return validPlayer(target) && AI_players[target].team != AI_players[player].team ? target : AI_NONE;
}

// ---- the offside line ----------------------------------------------------

int TEAM_getOffsideLine(int team, int32_t *line)
{
    if (!line)
        return 0;
    if (!validTeam(team)) {
        *line = 0;
        return 0;
    }
    const AITeam &t = AI_teams[team];
    // The line for the attacking team is set by whoever holds the opponents' last-defender role.
    // Without one, the team's own goal line is stored and 0 returned.
    const int defender = roleOf(t.opponent & 1, ROLE_LAST_DEFENDER);
    if (!validPlayer(defender)) {
        *line = ownGoalZ(t.side);
        return 0;
    }
    const int32_t z = positionOf(defender)->z;
    // The line is not drawn inside the attackers' own half: for side 0 a defender at z 900 gives
    // 900, while one at -300 gives 0, the halfway line.
    const bool inOwnHalf = (t.side & 1) == 0 ? z < 0 : z > 0;
    *line = inOwnHalf ? 0 : z;
    return 1;
}

int TEAM_getOffsideLineWithBall(int team, int32_t *line)
{
    const int found = TEAM_getOffsideLine(team, line);
    // The ball is taken into account only while the team has a run player.
    if (!found || !validPlayer(AI_teams[team].slots[ROLE_RUN_PLAYER]))
        return found;
    const int32_t ballZ = BALL_state.pos.z;
    const int32_t attacked = ownGoalZ((AI_teams[team].side & 1) ^ 1);
    // The ball moves the line only in the attacked half and when it is deeper: attacking positive
    // z with the line at 900, a ball at 1200 gives 1200 and one at 700 leaves 900.
    if (ballZ != 0 && (ballZ > 0) == (attacked > 0) && std::abs(ballZ) > std::abs(*line))
        *line = ballZ;
    return found;
}

void TEAM_clearOffsideMarks(int team)
{
    if (!validTeam(team))
        return;
    AITeam &t = AI_teams[team];
    // Without a snapshot the margins are left as they are; with one, both flags and the margins go
    // together.
    if (!(t.flags & TEAMBIT_OFFSIDE_SNAPSHOT))
        return;
    t.flags &= ~(TEAMBIT_OFFSIDE_SNAPSHOT | TEAMBIT_FRONT_RUNNER_OFFSIDE);
    for (int k = 0; k < AI_TEAM_PLAYERS; k++)
        if (validPlayer(t.slots[k]))
            AI_players[t.slots[k]].offsideMargin = 0;
}
