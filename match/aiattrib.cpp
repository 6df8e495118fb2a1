/*
 * Turns player grades and team difficulty levels into the numbers the match plays with, and keeps
 * the table of timed pitch indicators. AI_copyAttributeGrades brings grades from the match setup
 * into AI_players, and the ATTRIB functions read them there and place them on straight curves from
 * grade 0 to 6, so the copy has to come first. Level curves work the same way over a team's
 * aiLevel. Indicators are posted, aged, handed out through cursors and marked as shown, all on one
 * shared array. The difficulty rows hold zeros until AI_readDifficultyTable has run.
 */
#include "match/aiattrib.h"

#include "cmn/config.h"
#include "data/matchsetup.h"
#include "match/actor.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/rules/tactics.h"
#include "render/ber.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

// An entry is free when its frames count is 0; there is no separate used flag.
PitchIndicator AI_indicators[AI_INDICATORS];
uint8_t AI_grades[2][STATS_SQUAD][AI_GRADES];

namespace {

constexpr int32_t ONE = 1 << 16;
// In the int8_t player field 255 turns into -1, so comparisons cast the field back to uint8_t;
// without that cast, entries for no player would never match.
constexpr uint8_t NO_PLAYER_SLOT = 255;
constexpr int NO_PLAYER_CURSOR = 22;

uint8_t cursors[AI_INDICATOR_CURSORS];
AIDifficulty difficulty[AI_DIFFICULTY_LEVELS];

// The indicator slot of a player: team x 11 + the scene record that draws
// him; -1 (none) for a player without one. Sets *ok.
int slotOf(int player, bool *ok)
{
    *ok = true;
    // Asking for no player is valid and leaves *ok true; a player the scene does not draw gives
    // the same slot but sets *ok to false, so callers must test *ok and not the slot.
    if (player == AI_INDICATOR_NO_PLAYER)
        return AI_INDICATOR_NO_PLAYER;
    if (player >= 0 && player < AI_PLAYERS) {
        int team = AI_players[player].team;
        if (team == 0 || team == 1)
            for (int k = 0; k < AI_TEAM_PLAYERS; k++)
                if (BER_getScenePlayer(team, k) == player)
                    return team * AI_TEAM_PLAYERS + k;
    }
    *ok = false;
    return AI_INDICATOR_NO_PLAYER;
}

uint8_t storedSlot(int slot)
{
    return slot < 0 ? NO_PLAYER_SLOT : (uint8_t)slot;
}

bool validPlayer(int player)
{
    return player >= 0 && player < AI_PLAYERS;
}

// An invalid player counts as grade 0, so the curves built on this give their grade 0 value
// instead of failing.
int grade(int player, int n)
{
    if (!validPlayer(player))
        return 0;
    int g = AI_players[player].attribs[n];
    return g > AI_MAX_GRADE ? AI_MAX_GRADE : g;
}

// The curve of a grade: y0 at grade 0 to y1 at grade 6 (16.16 values).
Fixed gradeCurve(int g, Fixed y0, Fixed y1)
{
    // A curve from 1440 to 3840, for instance, gives 2640 at grade 3.
    return GEOM_lerp(0, AI_MAX_GRADE * ONE, y0, y1, g * ONE);
}

int wholePart(Fixed v)
{
    return v >> 16;
}

int levelOf(int team)
{
    return team == 0 || team == 1 ? AI_teams[team].aiLevel : 0;
}

// The curve of a team's difficulty level over 0..2.
Fixed levelCurve(int team, Fixed y0, Fixed y1)
{
    return GEOM_lerp(0, 2 * ONE, y0, y1, levelOf(team) * ONE);
}

bool seriouslyInjured(int player)
{
    return validPlayer(player) && (AI_players[player].flags & PLAYERFLAG_INJURED);
}

// Byte offsets of the grades in the database player record, by grade.
const uint8_t gradeSource[AI_GRADES] = {35, 36, 34, 32, 31, 29, 30, 37, 33, 40, 39, 38};
constexpr int PLAYERINFO_SKILLS = 29;
constexpr int PLAYERINFO_SIZE_CLASS = 14;
// The grades are read from the record as raw bytes, so a change in its layout would go unnoticed
// there; these checks stop the build instead.
static_assert(offsetof(PlayerInfo, skills) == PLAYERINFO_SKILLS, "the skill bytes start at byte 29");
static_assert(offsetof(PlayerInfo, heightCm) == PLAYERINFO_SIZE_CLASS, "the size class is byte 14");

// Held to 0..STATS_SQUAD because the result bounds loops over arrays of that size.
int squadCountOf(int team)
{
    int n = MATCHSETUP_sides[team].squadCount;
    return n < 0 ? 0 : n > STATS_SQUAD ? STATS_SQUAD : n;
}

// Approximate distance from the point to the centre of the team's own goal line.
int32_t ownGoalDistance(int team, int32_t x, int32_t z)
{
    int side = (team == 0 || team == 1) ? (AI_teams[team].side & 1) : 0;
    return GEOM_approxLength(x - PITCH_geometry.goalCentre[side].x, z - PITCH_geometry.goalLineZ[side]);
}

} // namespace

// ---- indicators ---------------------------------------------------------------

int AI_postIndicator(int player, int kind, int frames, int32_t p1, int32_t p2, int32_t p3, int32_t p4)
{
    bool ok;
    int slot = slotOf(player, &ok);
    if (!ok)
        return 0;
    int e = 0;
    if (AI_indicators[0].frames != 0) {
        for (e = 1; e < AI_INDICATORS && AI_indicators[e].frames != 0; e++) {
        }
        if (e == AI_INDICATORS)
            return 0;
    }
    PitchIndicator &d = AI_indicators[e];
    d.player = (int8_t)storedSlot(slot);
    d.frames = (int16_t)frames;
    d.kind = kind;
    d.params[0] = p1;
    d.params[1] = p2;
    d.params[2] = p3;
    d.params[3] = p4;
    return 1;
}

// Ends only the first live match, so duplicates of the same kind need one call each.
int AI_cancelIndicator(int player, int kind)
{
    bool ok;
    int slot = slotOf(player, &ok);
    if (!ok)
        return 0;
    uint8_t stored = storedSlot(slot);
    for (PitchIndicator &d : AI_indicators)
        if (d.frames > 0 && (uint8_t)d.player == stored && d.kind == kind) {
            d.frames = 0;
            return 1;
        }
    return 0;
}

// Clearing shown lets an entry that was drawn during the last step be handed out again in this
// one.
void AI_ageIndicators()
{
    for (PitchIndicator &d : AI_indicators)
        if (d.frames > 0) {
            d.shown = 0;
            d.frames--;
        }
}

void AI_clearIndicators()
{
    std::memset(AI_indicators, 0, sizeof AI_indicators);
    AI_resetIndicatorCursors();
}

void AI_resetIndicatorCursors()
{
    std::memset(cursors, 0, sizeof cursors);
}

// Each slot has its own cursor that stays just past the last entry returned, so repeated calls
// list a slot's indicators one by one and end with null. AI_resetIndicatorCursors must run before
// a new pass, or the finished cursors keep giving null. Marking an entry as shown is left to the
// caller.
PitchIndicator *AI_nextIndicator(int slot)
{
    if (slot < AI_INDICATOR_NO_PLAYER || slot >= NO_PLAYER_CURSOR)
        return nullptr;
    uint8_t &cursor = cursors[slot < 0 ? NO_PLAYER_CURSOR : slot];
    uint8_t wanted = storedSlot(slot);
    while (cursor < AI_INDICATORS) {
        PitchIndicator &d = AI_indicators[cursor++];
        if (d.frames > 0 && !d.shown && (uint8_t)d.player == wanted)
            return &d;
    }
    return nullptr;
}

void AI_markIndicatorShown(PitchIndicator *entry)
{
    if (entry)
        entry->shown = 1;
}

// Searches the whole table without moving a cursor, so it can be called in the middle of a pass.
int AI_hasIndicator(int slot, int kind)
{
    if (slot < AI_INDICATOR_NO_PLAYER || slot >= NO_PLAYER_CURSOR)
        return 0;
    uint8_t wanted = storedSlot(slot);
    for (const PitchIndicator &d : AI_indicators)
        if (d.frames > 0 && !d.shown && (uint8_t)d.player == wanted && d.kind == kind)
            return 1;
    return 0;
}

// ---- grades and squad records ------------------------------------------------

void AI_copyAttributeGrades(int team)
{
    if (team != 0 && team != 1)
        return;
    bool equal = CONFIG_getint("CHEAT_EQUAL_TEAM_STATS") != 0;
    int count = squadCountOf(team);
    for (int i = 0; i < count; i++) {
        const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&MATCHSETUP_sides[team].squad[i]);
        for (int g = 0; g < AI_GRADES; g++) {
            // The equal-stats setting replaces each grade of both teams with 5, not with the
            // maximum.
            uint8_t v = equal ? 5 : bytes[gradeSource[g]];
            AI_grades[team][i][g] = v > AI_MAX_GRADE ? AI_MAX_GRADE : v;
        }
    }
    for (int k = 0; k < AI_TEAM_PLAYERS; k++) {
        int player = team * AI_TEAM_PLAYERS + k;
        int squad = TACTICS_getSquadIndex(team, player);
        if (squad >= 0 && squad < count)
            std::memcpy(AI_players[player].attribs, AI_grades[team][squad], AI_GRADES);
    }
}

// The size class is refreshed on each call; stamina and player flags change only when reset is
// set.
void AI_initSquadRecords(int team, int reset)
{
    if (team != 0 && team != 1)
        return;
    int count = squadCountOf(team);
    for (int i = 0; i < count; i++) {
        SquadMatchRec &r = STATS_match.teams[team].squad[i];
        r.sizeClass = MATCHSETUP_sides[team].squad[i].heightCm;
        if (reset) {
            r.stamina = 100.0f;
            r.playerFlags[0] = 0;
            r.playerFlags[1] = 0;
        }
    }
}

int AI_getStamina(const SquadMatchRec *record)
{
    // Written as a negated comparison so that a NaN stamina also gives 0.
    if (!record || !(record->stamina > 0.0f))
        return 0;
    if (record->stamina >= 100.0f)
        return 100;
    return (int)record->stamina;
}

// ---- curves ---------------------------------------------------------------

Fixed ATTRIB_getRunSpeed(int player)
{
    // The same flat 4.0 is used for running and sprinting, below even the grade 0 run speed of
    // 5.0, so an injured player gains nothing by sprinting.
    if (seriouslyInjured(player))
        return 4 * ONE;
    return 5 * ONE + 6553 * grade(player, 6); // 5.0 + 0.1 a grade
}

Fixed ATTRIB_getSprintSpeed(int player)
{
    if (seriouslyInjured(player))
        return 4 * ONE;
    return 471859 + 13107 * grade(player, 6); // 7.2 + 0.2 a grade
}

Fixed ATTRIB_getAcceleration(int player)
{
    // Both ends are equal, so the grade has no effect and the result is 0.5.
    return gradeCurve(grade(player, 6), ONE / 2, ONE / 2);
}

int ATTRIB_getHoldTicks(int player)
{
    return wholePart(gradeCurve(grade(player, 6), 5 * ONE, 15 * ONE));
}

int ATTRIB_getBalance(int player)
{
    return wholePart(gradeCurve(grade(player, 7), 70 * ONE, 110 * ONE));
}

void ATTRIB_getTackleKnockRange(int player, int *slide, int *standing)
{
    int g = grade(player, 8);
    if (slide)
        *slide = wholePart(gradeCurve(g, 384 * ONE, 288 * ONE));
    if (standing)
        *standing = wholePart(gradeCurve(g, 432 * ONE, 336 * ONE));
}

// Maps the grade difference -6..6 to 5..95, so neither side is ever certain to win: equal grades
// give 50 and a lead of 3 gives 72.
int ATTRIB_getDuelChance(int a, int b)
{
    int diff = grade(a, 3) - grade(b, 3);
    return wholePart(GEOM_lerp(-6 * ONE, 6 * ONE, 5 * ONE, 95 * ONE, diff * ONE));
}

void ATTRIB_getShotSpread(int player, int *low, int *high)
{
    int g = grade(player, 5);
    if (low)
        *low = wholePart(gradeCurve(g, 0, 0));
    if (high)
        *high = wholePart(gradeCurve(g, 36 * ONE, 16 * ONE));
}

int ATTRIB_getShotRange(int player)
{
    return wholePart(gradeCurve(grade(player, 5), 1440 * ONE, 3840 * ONE));
}

void ATTRIB_getSetPieceShotRange(int player, int *low, int *high)
{
    int g = grade(player, 5);
    if (low)
        *low = wholePart(gradeCurve(g, 1000 * ONE, 6000 * ONE));
    if (high)
        *high = wholePart(gradeCurve(g, 3000 * ONE, 8000 * ONE));
}

// Stays in 16.16, unlike the neighbours that return whole numbers.
Fixed ATTRIB_getSyncRate(int player)
{
    return gradeCurve(grade(player, 1), 20 * ONE, 10 * ONE);
}

int ATTRIB_getTakerScore(int player)
{
    // 20 to 60 in raw units: the slope truncates to 6 a grade.
    return gradeCurve(grade(player, 1), 20, 60);
}

int ATTRIB_getKeeperRange(int player)
{
    return wholePart(gradeCurve(grade(player, 9), 480 * ONE, 800 * ONE));
}

int ATTRIB_getKeeperLimit(int player)
{
    return wholePart(gradeCurve(grade(player, 9), 80 * ONE, 240 * ONE));
}

// Adds half the distance to the point to a base that shrinks with the grade: at grade 0 and 100
// units away this is 768 + 50 = 818. Without a point or a position only the base is returned.
int ATTRIB_getKeeperReachTime(int player, const WorldPos *point)
{
    int base = wholePart(gradeCurve(grade(player, 9), 768 * ONE, 256 * ONE));
    if (!point || !validPlayer(player))
        return base;
    const WorldPos *at = ACTOR_getPosition(AI_players[player].actor);
    if (!at)
        return base;
    return base + GEOM_approxLength(point->x - at->x, point->z - at->z) / 2;
}

int ATTRIB_scaleKeeperDistance(int player, int distance, int flag)
{
    int g = grade(player, 9);
    Fixed curve = flag ? gradeCurve(g, 20 * ONE, 40 * ONE) : gradeCurve(g, 10 * ONE, 20 * ONE);
    return wholePart(MATH_fixmul(curve, MATH_fixdiv(distance, 100)));
}

int ATTRIB_scaleKeeperGoalDistance(int player, const WorldPos *point)
{
    Fixed curve = gradeCurve(grade(player, 10), 40 * ONE, 15 * ONE);
    if (!point || !validPlayer(player))
        return 0;
    int32_t d = ownGoalDistance(AI_players[player].team, point->x, point->z);
    return wholePart(MATH_fixmul(curve, MATH_fixdiv(d, 100)));
}

// The grade sets a basic range, which is halved for a level 2 team without human controllers and
// then shrinks as the ball nears the keeper's own goal. At grade 0 and level 1 with the ball 600
// away, the factor is 600 / 48 / 25 = 0.5, so 3..7 becomes 1..3 after truncation.
void ATTRIB_getKeeperDelayRange(int player, int *low, int *high)
{
    int g = grade(player, 11);
    Fixed lo = gradeCurve(g, 3 * ONE, 1 * ONE);
    Fixed hi = gradeCurve(g, 7 * ONE, 6 * ONE);
    int team = validPlayer(player) ? AI_players[player].team : 0;
    bool human = (team == 0 || team == 1) && AI_teams[team].humanControllers > 0;
    int level = levelOf(team);
    if (level == 2 && !human) {
        lo /= 2;
        hi /= 2;
    }
    int32_t bx = 0, by = 0, bz = 0;
    BALL_getPosition(&bx, &by, &bz);
    Fixed d = MATH_fixdiv(ownGoalDistance(team, bx, bz), 48);
    static const int withHumans[3] = {20, 25, 30};
    static const int withoutHumans[3] = {10, 25, 35};
    // The divisor sets how far out the shortening begins: 25 means 25 * 48 = 1200 units, and from
    // there on the factor is capped at 1. A larger divisor gives shorter delays at the same
    // distance.
    int divisor = level >= 0 && level <= 2 ? (human ? withHumans : withoutHumans)[level] : 25;
    Fixed f = d / divisor;
    if (f > ONE)
        f = ONE;
    if (low)
        *low = wholePart(MATH_fixmul(lo, f));
    if (high)
        *high = wholePart(MATH_fixmul(hi, f));
}

// Depends on the grade alone; ball position and difficulty level play no part here.
void ATTRIB_getKeeperQuickDelayRange(int player, int *low, int *high)
{
    int g = grade(player, 11);
    if (low)
        *low = wholePart(gradeCurve(g, 6 * ONE, 2 * ONE));
    if (high)
        *high = wholePart(gradeCurve(g, 12 * ONE, 6 * ONE));
}

// Levels 0, 1 and 2 give 0, 80 and 160; a team other than 0 or 1 is treated as level 0.
int ATTRIB_getLevelChaseDelay(int team)
{
    return wholePart(levelCurve(team, 0, 160 * ONE));
}

int ATTRIB_getLevelChaseTime(int team)
{
    return wholePart(levelCurve(team, 320 * ONE, 160 * ONE));
}

int ATTRIB_getLevelPassTimeA(int team)
{
    return wholePart(levelCurve(team, 480 * ONE, 60 * ONE));
}

int ATTRIB_getLevelPassTimeB(int team)
{
    return wholePart(levelCurve(team, 420 * ONE, 60 * ONE));
}

int ATTRIB_getLevelPassTimeC(int team)
{
    return wholePart(levelCurve(team, 480 * ONE, 160 * ONE));
}

int ATTRIB_getLevelZero(int)
{
    return 0;
}

// About 0.5, 0.6 and 0.7 for levels 0, 1 and 2; an unexpected level gets the middle value.
Fixed ATTRIB_getLevelKeeperFactor(int team)
{
    int level = levelOf(team);
    return level == 0 ? ONE / 2 : level == 2 ? 45875 : 39321;
}

// Returns the stored value without the cap that grade() applies.
int ATTRIB_getGrade1(int player)
{
    return validPlayer(player) ? AI_players[player].attribs[1] : 0;
}

// ---- difficulty ------------------------------------------------------------

void AI_readDifficultyTable()
{
    static const char *const prefixes[AI_DIFFICULTY_LEVELS] = {"AM_", "PR_", "WC_"};
    for (int level = 0; level < AI_DIFFICULTY_LEVELS; level++) {
        AIDifficulty &r = difficulty[level];
        auto f = [&](const char *name) {
            char key[64];
            std::snprintf(key, sizeof key, "%s%s", prefixes[level], name);
            return CONFIG_getfloat(key);
        };
        auto i = [&](const char *name) {
            char key[64];
            std::snprintf(key, sizeof key, "%s%s", prefixes[level], name);
            return (int32_t)CONFIG_getint(key);
        };
        r.shotAssist = f("SHOT_ASSIST");
        r.cpuLooseBallAggr = f("CPU_LOOSEBALL_AGGR");
        r.cpuMarkingAggr = f("CPU_MARKING_AGGR");
        r.cpuTacklingAggr = f("CPU_TACKLING_AGGR");
        r.aggressiveTackleBallSize = i("AGGRESSIVE_TACKLE_BALL_SIZE");
        r.aggressiveTackleeFootSize = i("AGGRESSIVE_TACKLEE_FOOT_SIZE");
        r.aggressiveTacklerFootSize = i("AGGRESSIVE_TACKLER_FOOT_SIZE");
        r.cpuShotMaxVariance = f("CPUSHOT_MAXVARIANCE");
        r.cpuMinDribbleTime = i("CPUMINDRIBBLETIME");
        r.markDistHurryThreshold = i("MARKDIST_HURRY_THRESHOLD");
        r.cpuMinPossessTime = i("CPU_MIN_POSSESS_TIME");
        r.cpuIgnoreBallTime = i("CPU_IGNORE_BALL_TIME");
        r.cpuSeekBallMinAdvantageTime = i("CPU_SEEKBALL_MIN_ADVANTAGE_TIME");
        r.coverDist = i("COVER_DIST");
        r.tackleRushTime = i("TACKLE_RUSH_TIME");
    }
}

// Clamps the level, so the result is never null and points into the static table, which a later
// read overwrites in place.
const AIDifficulty *AI_getDifficultyRow(int level)
{
    if (level < 0)
        level = 0;
    if (level >= AI_DIFFICULTY_LEVELS)
        level = AI_DIFFICULTY_LEVELS - 1;
    return &difficulty[level];
}
