// Match and period set-up: the period table, the period starts, the
// displayed clock, play-state changes and controller links.
#include "match/aimatch.h"

#include "cmn/config.h"
#include "commentary/breakaway.h"
#include "data/matchsetup.h"
#include "match/actor.h"
#include "match/player/control.h"
#include "match/pitch.h"
#include "match/ai.h"
#include "match/player/kickreq.h"
#include "match/player/playeract.h"
#include "match/records.h"
#include "match/rules/formation.h"
#include "match/rules/tactics.h"
#include "match/rng.h"
#include "match/stats.h"
#include "shell/event.h"
#include "shell/options.h"

#include <gtest/gtest.h>

#include "../inisources.h"
#include "tests/match/banks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <cstring>
#include <vector>

namespace {

// The block that CONFIG_init works in. Every test reuses it, so TearDown has to shut the
// configuration down before the next SetUp.
alignas(16) uint8_t configBlock[0x12000];

// Lives outside the fixture because the event callback is a plain function; SetUp empties it so
// that no test sees another's starts.
std::vector<PeriodDef> startedPeriods;

// Copies the payload out as a PeriodDef. The subscription in SetUp names the same size, so the two
// have to change together.
void onPeriodStart(int, const void *payload)
{
    PeriodDef d;
    std::memcpy(&d, payload, sizeof d);
    startedPeriods.push_back(d);
}

// Builds a fresh match environment for each test. The order matters: configuration and options
// come first, then the sides, then the event subscription, and AI_init last. TearDown undoes this
// in reverse, so a test that calls AI_purge itself ends with another AI_init.
class MatchSetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT leaves SetUp at once; the test body is then skipped, but TearDown still
        // runs.
        ASSERT_TRUE(CONFIG_init(400, configBlock, sizeof configBlock));
        ASSERT_GT(loadIniSources(), 0);
        OPTIONS_init();
        options = OPTIONS_getCurrent();
        OPTIONS_setDefaults(options, 0);
        // Four minutes a half give the 240 clock seconds (4 x 60) on which the expected values
        // below are built.
        OPTIONS_setHalfMinutes(options, 4);
        std::memset(MATCHSETUP_sides, 0, sizeof MATCHSETUP_sides);
        // 11 and 16 lie inside the limits that StartUpClampsTheSides checks, so the start-up
        // leaves them as they are.
        for (MatchTeam &side : MATCHSETUP_sides) {
            side.onPitch = 11;
            side.squadCount = 16;
        }
        EVENT_reset();
        startedPeriods.clear();
        EVENT_subscribe(EVENT_PERIOD_START, (int)sizeof(PeriodDef), onPeriodStart);
        // A fixed seed makes the random parts of the set-up, such as altFlag, repeat from run to
        // run.
        RNG_seed(7);
        AI_init(nullptr, testbanks::formationData().data(), 0, 0, testbanks::formationData().size());
    }
    void TearDown() override
    {
        AI_purge();
        EVENT_reset();
        CONFIG_shutdown();
    }
    GameOptions *options = nullptr;
};

TEST_F(MatchSetup, PeriodTableFollowsHalfLengthAndContextFlags)
{
    // A half of 240 seconds stands for 45 minutes, so 15 minutes come to 240 x 15 / 45 = 80, 5
    // minutes to 26 and 10 minutes to 53, fractions dropped. The winner option changes only the
    // lengths, the leg flag only the kinds at indices 4 and 5.
    struct Case {
        int winner, leg;
        int kinds[AI_PERIODS];
        int lengths[AI_PERIODS];
    } cases[] = {
        {0, 0, {0, 1, 2, 2, 3, 3, 3}, {240, 240, 80, 80, 0, 0, 0}},
        {1, 0, {0, 1, 2, 2, 3, 3, 3}, {240, 240, 26, 26, 53, 53, 0}},
        {1, 1, {0, 1, 2, 2, 2, 2, 3}, {240, 240, 26, 26, 53, 53, 0}},
        {0, 1, {0, 1, 2, 2, 2, 2, 3}, {240, 240, 80, 80, 0, 0, 0}},
    };
    // All rows go through the same table without a reset, so each call has to rewrite every entry:
    // the last row expects 0 where the one before left 53.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "winner " << c.winner << " leg " << c.leg);
        OPTIONS_setNeedsWinner(options, c.winner);
        OPTIONS_setLegFlag(options, c.leg);
        AI_setupPeriods(PERIODS_MATCH);
        const PeriodDef *p = AI_clock.periods;
        for (int i = 0; i < AI_PERIODS; i++) {
            EXPECT_EQ(p[i].kind, c.kinds[i]) << "period " << i;
            EXPECT_EQ(p[i].length, c.lengths[i]) << "period " << i;
        }
        // Kick-off sides alternate; the drawn flag is inverted in each pair.
        int r = p[0].altFlag;
        // The first flag is random, so it is only checked for range here and then serves as the
        // base for the others.
        EXPECT_TRUE(r == 0 || r == 1);
        const int sides[AI_PERIODS] = {1, 0, 1, 0, 1, 0, 0};
        // With r = 1 the row reads 1, 0, 1, 0, 1, 0 and with r = 0 the reverse; the last entry is
        // 1 either way.
        const int alt[AI_PERIODS] = {r, !r, r, !r, r, !r, 1};
        for (int i = 0; i < AI_PERIODS; i++) {
            EXPECT_EQ(p[i].team0Side, sides[i]) << "period " << i;
            EXPECT_EQ(p[i].altFlag, alt[i]) << "period " << i;
        }
    }
    // The random bit is drawn from the game generator, one draw a call.
    RNG_seed(11);
    // Takes the number that the set-up is going to draw, then seeds again so that the set-up draws
    // the same one.
    uint32_t draw = RNG_next();
    RNG_seed(11);
    AI_setupPeriods(PERIODS_MATCH);
    // The flag is the inverted lowest bit: an even draw gives 1, an odd one 0.
    EXPECT_EQ(AI_clock.periods[0].altFlag, (int)((draw & 1) ^ 1));

    // The key shortens the two halves only. Extra time stays at 80, which shows that it is worked
    // out from the option and not from the shortened half, where it would be 10 x 15 / 45 = 3.
    CONFIG_setint("SUPER_SOAK_QUICK_GAME", 1);
    AI_setupPeriods(PERIODS_MATCH);
    EXPECT_EQ(AI_clock.periods[0].length, 10);
    EXPECT_EQ(AI_clock.periods[1].length, 10);
    EXPECT_EQ(AI_clock.periods[2].length, 80);
}

TEST_F(MatchSetup, PracticeFillsOneLongPeriodAtTheNextIndex)
{
    // With the first period started the current index is 0, so the practice period belongs in
    // entry 1.
    AI_startMatch();
    AI_startPeriod();
    // Kept to show that the entry after the practice period is not touched.
    PeriodDef before = AI_clock.periods[2];
    AI_setupPeriods(PERIODS_PRACTICE);
    EXPECT_EQ(AI_clock.periods[1].kind, PERIOD_FIRST_HALF);
    EXPECT_EQ(AI_clock.periods[1].length, 3000);
    EXPECT_EQ(AI_clock.periods[1].team0Side, 0);
    EXPECT_EQ(std::memcmp(&AI_clock.periods[2], &before, sizeof before), 0);
}

TEST_F(MatchSetup, MatchStartForgetsTheLastBreakaway)
{
    *AIAUD_getBreakawayState() = BreakawayState{1, 1, 1, 1, 7, 12};
    // The state was filled with nonzero values above, so a field the start forgot would show. Team
    // and player rest at -1, since 0 is a valid index for both.
    AI_startMatch();
    const BreakawayState *b = AIAUD_getBreakawayState();
    EXPECT_EQ(AIAUD_isBreakaway(), 0);
    EXPECT_EQ(b->ahead, 0);
    EXPECT_EQ(b->button, 0);
    EXPECT_EQ(b->team, -1);
    EXPECT_EQ(b->player, -1);
    EXPECT_EQ(b->hold, 0);
}

TEST_F(MatchSetup, PeriodsStartInTurnAndAShootOutStaysCurrent)
{
    AI_startMatch();
    // No period runs yet; AI_getMatchClock takes a zero length as the sign of that.
    EXPECT_EQ(AI_clock.periodLength, 0u);
    AI_startPeriod();
    EXPECT_EQ(AI_clock.periodIndex, 0u);
    EXPECT_EQ(AI_clock.periodKind, PERIOD_FIRST_HALF);
    EXPECT_EQ(AI_clock.periodLength, 240u);
    EXPECT_EQ(AI_clock.matchSeconds, 0u);
    // The clock stands until the kick-off.
    EXPECT_EQ(AI_clock.clockFlags & (CLOCKFLAG_STOPPED | CLOCKFLAG_HELD), CLOCKFLAG_STOPPED | CLOCKFLAG_HELD);
    EXPECT_EQ(AI_state.playState, PLAYSTATE_KICK_OFF);
    EXPECT_EQ(AI_state.periodTeam0Side, 1);
    EXPECT_EQ(AI_teams[0].side, 1);
    EXPECT_EQ(AI_teams[1].side, 0);
    EXPECT_EQ(AI_getNextPeriod(), 1);

    // The first half ran 250 clock seconds with 10 of added time; the
    // match clock counts the half at its nominal length.
    AI_clock.periodSeconds = 250;
    AI_clock.matchSeconds = 250;
    AI_clock.addedSeconds = 10;
    AI_clock.tickInSecond = 30;
    // The marks of a finished period, set by hand because no tick runs in this test. The next
    // start has to clear them along with the counters.
    AI_clock.clockFlags |= CLOCKFLAG_PLAY_ENDED | CLOCKFLAG_PERIOD_OVER | CLOCKFLAG_ADDED_ANNOUNCED;
    AI_startPeriod();
    EXPECT_EQ(AI_clock.periodIndex, 1u);
    EXPECT_EQ(AI_clock.periodKind, PERIOD_SECOND_HALF);
    EXPECT_EQ(AI_clock.matchSeconds, 240u);
    EXPECT_EQ(AI_clock.periodSeconds, 0u);
    EXPECT_EQ(AI_clock.addedSeconds, 0u);
    EXPECT_EQ(AI_clock.tickInSecond, 0u);
    EXPECT_EQ(AI_clock.clockFlags & (CLOCKFLAG_PLAY_ENDED | CLOCKFLAG_PERIOD_OVER | CLOCKFLAG_ADDED_ANNOUNCED), 0u);
    EXPECT_EQ(AI_teams[0].side, 0);
    // The value when the special flag is off; with the flag on it is drawn from a small range, as
    // the next test checks.
    EXPECT_EQ(AI_clock.specialCountdown, 9999);

    // The rules jump to the shoot-out: it repeats at every further start,
    // both teams at the same end.
    AI_setNextPeriod(6);
    // The first round follows the explicit jump. The second shows that the start itself leaves the
    // shoot-out as the next period.
    for (int i = 0; i < 2; i++) {
        AI_startPeriod();
        EXPECT_EQ(AI_clock.periodIndex, 6u);
        EXPECT_EQ(AI_clock.periodKind, PERIOD_SHOOTOUT);
        EXPECT_EQ(AI_state.playState, PLAYSTATE_SHOOTOUT_KICK);
        EXPECT_EQ(AI_state.pendingRestart, PLAYSTATE_SHOOTOUT_KICK);
        EXPECT_EQ(AI_teams[0].side, AI_teams[1].side);
        // Anywhere else the next index is one higher; here it stays, because 6 is the last entry
        // of the table.
        EXPECT_EQ(AI_getNextPeriod(), 6);
    }
    // Two halves and two shoot-out starts. It is an ASSERT because the lines below index up to
    // entry 3.
    ASSERT_EQ(startedPeriods.size(), 4u);
    EXPECT_EQ(startedPeriods[0].length, 240);
    EXPECT_EQ(startedPeriods[1].kind, PERIOD_SECOND_HALF);
    EXPECT_EQ(startedPeriods[3].kind, PERIOD_SHOOTOUT);
}

TEST_F(MatchSetup, SpecialFlagDrawsTheSpecialCountdown)
{
    // Set before the match start; both halves then have to draw a countdown from 10 to 25 instead
    // of the 9999 used without the flag.
    OPTIONS_setSpecialFlag4(options, 1);
    AI_startMatch();
    for (int i = 0; i < 2; i++) {
        AI_startPeriod();
        EXPECT_GE(AI_clock.specialCountdown, 10);
        EXPECT_LE(AI_clock.specialCountdown, 25);
    }
}

TEST_F(MatchSetup, DisplayedClock)
{
    // The time is the period's starting time plus seconds x 60 x minutes / length. What goes past
    // the nominal end is cut off the time and reported as added. For index 3 with a winner needed,
    // 30 x 60 x 5 / 26 = 346: the time stops at 5700 + 300 = 6000 and 46 is added.
    struct Case {
        uint32_t index;
        int kind, winner;
        // Ticks are sixtieths of a second: 30 of them are half a second, worth 0.5 x 60 x 45 / 240
        // = 5.6, shown as 5.
        uint32_t length, seconds, ticks;
        uint32_t time, added;
    } cases[] = {
        {0, 0, 0, 240, 300, 0, 2700, 675},  // 300 x 60 x 45 / 240 = 3375
        {0, 0, 0, 240, 120, 0, 1350, 0},
        {0, 0, 0, 240, 0, 30, 5, 0},        // ticks into the second count
        {1, 1, 0, 240, 0, 0, 2700, 0},      // a second half starts at 45:00
        {1, 1, 0, 240, 250, 0, 5400, 112},
        {2, 2, 0, 80, 40, 0, 5850, 0},      // 40 x 60 x 15 / 80 = 450
        {2, 2, 0, 80, 100, 0, 6300, 225},
        {3, 2, 0, 80, 40, 0, 6750, 0},
        {3, 2, 0, 80, 80, 0, 7200, 0},
        {2, 2, 1, 26, 13, 0, 5550, 0},      // golden-goal extra time: x 5
        {3, 2, 1, 26, 30, 0, 6000, 46},
        {4, 2, 1, 53, 53, 0, 6600, 0},      // x 10 from index 4
        {5, 2, 1, 53, 60, 0, 7200, 79},
        {4, 3, 0, 53, 53, 0, 2700, 0},      // no nominal end: as it is
        {6, 3, 0, 10, 5, 0, 1350, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index << " seconds " << c.seconds);
        // The option is read when the clock is asked for, so it must match the row: it decides
        // between 15 minutes and the 5 or 10 of golden-goal extra time.
        OPTIONS_setNeedsWinner(options, c.winner);
        AI_clock.periodIndex = c.index;
        AI_clock.periodKind = c.kind;
        AI_clock.periodLength = c.length;
        AI_clock.periodSeconds = c.seconds;
        AI_clock.tickInSecond = c.ticks;
        // Both start at 1 so that an expected 0 has to be written by the call.
        uint32_t time = 1, added = 1;
        AI_getMatchClock(&time, &added);
        EXPECT_EQ(time, c.time);
        EXPECT_EQ(added, c.added);
        // Either result may be left out by passing null.
        AI_getMatchClock(nullptr, nullptr);
    }
    // Before the first period: time 0, added left alone.
    AI_clock.periodLength = 0;
    uint32_t time = 9, added = 9;
    AI_getMatchClock(&time, &added);
    EXPECT_EQ(time, 0u);
    EXPECT_EQ(added, 9u);
}

TEST_F(MatchSetup, PlayStateChanges)
{
    AI_startMatch();
    AI_startPeriod();
    AI_clock.frameCount = 345;
    // The flag and the receiver are set so that their clearing can be seen.
    AI_state.flags |= MATCHFLAG_PLAY_RESUMED;
    AI_state.passReceiver = 4;
    AI_setPlayState(PLAYSTATE_THROW_IN, 1);
    EXPECT_EQ(AI_state.prevPlayState, PLAYSTATE_KICK_OFF);
    EXPECT_EQ(AI_state.playState, PLAYSTATE_THROW_IN);
    EXPECT_EQ(AI_state.restartTeam, 1);
    EXPECT_EQ(AI_state.restartSide, AI_teams[1].side);
    EXPECT_EQ(AI_state.playStateTick, 345u);
    EXPECT_EQ(AI_state.passReceiver, AI_NONE); // cleared at a throw-in
    AI_setPlayState(PLAYSTATE_IN_PLAY, 2);     // no team: team 0
    EXPECT_EQ(AI_state.restartTeam, 0);
    EXPECT_EQ(AI_state.prevPlayState, PLAYSTATE_THROW_IN);
    // Looked at only after both changes, so the test does not say which of them cleared the flag.
    EXPECT_FALSE(AI_state.flags & MATCHFLAG_PLAY_RESUMED);
}

TEST_F(MatchSetup, ControllerSlotsLinkAndUnlink)
{
    AI_startMatch();
    // A slot that drives player 5 of team 0.
    CONTROL_setSlotPlayer(3, 5);
    // A link is kept in several places: the slot names the player, the player names the slot, and
    // the team counts its human controllers. Unlinking has to undo them all.
    AI_players[5].controller = 3;
    AI_teams[0].humanControllers = 1;
    MATCHSETUP_sides[0].cpuOnly = 0;
    AI_state.kickerSlot = 3;

    // Emptied so that any bit found later comes from AI_assignController.
    AI_state.flags = 0;
    AI_assignController(20, 2, 0, 0); // out of range: nothing at all
    EXPECT_EQ(AI_state.flags, 0u);
    EXPECT_EQ(CONTROL_getSlotPlayer(3), 5);

    AI_assignController(3, 2, 0, 0); // team 2: unlinked, left unassigned
    EXPECT_EQ(CONTROL_getSlotPlayer(3), AI_NONE);
    EXPECT_EQ(AI_players[5].controller, AI_NONE);
    // The count drops from 1 to 0, which is what turns the side into a computer-only one.
    EXPECT_EQ(AI_teams[0].humanControllers, 0);
    EXPECT_EQ(MATCHSETUP_sides[0].cpuOnly, 1);
    EXPECT_EQ(AI_state.kickerSlot, AI_NONE);
    EXPECT_TRUE(AI_state.flags & MATCHFLAG_CONTROLLERS_CHANGED);
}

TEST_F(MatchSetup, StartUpClampsTheSides)
{
    // The fixture has already started the match code up; the limits are applied in AI_init, so it
    // has to run again with the new values.
    AI_purge();
    MATCHSETUP_sides[0].onPitch = 14;
    MATCHSETUP_sides[0].squadCount = 30;
    MATCHSETUP_sides[1].onPitch = 9;
    // A squad cannot be smaller than the number on the pitch, so 5 is raised to 9.
    MATCHSETUP_sides[1].squadCount = 5;
    CONFIG_settext("STAMINA_DROP", "0.0");
    AI_init(nullptr, testbanks::formationData().data(), 0, 0, testbanks::formationData().size());
    EXPECT_EQ(MATCHSETUP_sides[0].onPitch, 11);
    EXPECT_EQ(MATCHSETUP_sides[0].squadCount, 22);
    EXPECT_EQ(MATCHSETUP_sides[1].onPitch, 9);
    EXPECT_EQ(MATCHSETUP_sides[1].squadCount, 9);
    EXPECT_EQ(AI_clock.staminaDrop, 3.0f); // 0 reads as 3
}

TEST_F(MatchSetup, FatigueKeyChangeRereadsTheDrop)
{
    EXPECT_EQ(AI_clock.staminaDrop, 3.0f);
    // Called directly, in the way a change of the key reports it, with the new value as text.
    AI_onFatigueKeyChange("STAMINA_DROP", "4.5");
    EXPECT_EQ(AI_clock.staminaDrop, 4.5f);
    AI_onFatigueKeyChange("STAMINA_DROP", "0.0");
    EXPECT_EQ(AI_clock.staminaDrop, 3.0f);
}

} // namespace

namespace {
// Only its address matters: it marks the deferred request as occupied.
int parkedCallback(int32_t) { return 1; }
} // namespace

// The start-up gives every player a figure of his own, which the shut-down
// frees; a match start forgets what the last match left parked or running.
TEST_F(MatchSetup, PlayersHaveFiguresAndNothingOfTheLastMatchActs)
{
    std::vector<int> actors;
    for (const AIPlayer &p : AI_players) {
        ASSERT_NE(ACTOR_get(p.actor), nullptr);
        actors.push_back(p.actor);
    }
    // std::unique finds only neighbouring duplicates, hence the sort. If it returns the end, no
    // two players share a figure.
    std::sort(actors.begin(), actors.end());
    EXPECT_EQ(std::unique(actors.begin(), actors.end()), actors.end());

    // Length and angle are worked out from the same pair, 0 and 300, so the parts of the vector
    // agree.
    KickVector v{MATH_fixlength(0, 300), 0, 300, MATH_atan2(0, 300)};
    KickRequest *r = KICK_beginRequest(3, KICK_LAUNCH_SHOT);
    KICK_requestSetVector(r, &v);
    ASSERT_EQ(KICK_deferRequest(r, parkedCallback, 1), 1);
    ASSERT_NE(KICK_getDeferred(0)->callback, nullptr);
    // Gives player 5 a running action, the second thing, after the parked kick, that the match
    // start has to forget.
    PLAYER_setAction(5, ACTION_FORMATION, 0, 1, 0, 0);
    ASSERT_NE(PLAYER_getHandler(5), nullptr);
    AI_startMatch();
    EXPECT_EQ(KICK_getDeferred(0)->callback, nullptr);
    for (int i = 0; i < AI_PLAYERS; i++)
        EXPECT_EQ(PLAYER_getHandler(i), nullptr) << i;

    // Read before the shut-down, so the check does not depend on what the player record holds
    // afterwards.
    const int first = AI_players[0].actor;
    AI_purge();
    EXPECT_EQ(ACTOR_get(first), nullptr);
    AI_init(nullptr, testbanks::formationData().data(), 0, 0, testbanks::formationData().size()); // for the fixture's shut-down
}


// Without the formation data (missing or short) the match cannot start: the
// start says so and names the file.
TEST_F(MatchSetup, NoMatchWithoutTheFormationData)
{
    // Checked first, because the short and the full case below mean something only if the data has
    // its full size.
    ASSERT_EQ(testbanks::formationData().size(), (size_t)FORMATION_DATA_BYTES);
    AI_purge();
    AI_init(nullptr, nullptr, 0);
    EXPECT_EQ(AI_startMatch(), 0);
    AI_purge();
    // The pointer is good and only one byte is missing, so it is the size that makes the start
    // fail.
    AI_init(nullptr, testbanks::formationData().data(), 0, 0, FORMATION_DATA_BYTES - 1);
    EXPECT_EQ(AI_startMatch(), 0);
    AI_purge();
    AI_init(nullptr, testbanks::formationData().data(), 0, 0, testbanks::formationData().size());
    // Two refused starts do not stick: a start-up with the full data works again.
    EXPECT_EQ(AI_startMatch(), 1);
}

// A match start with two squads: the starters become the players, come out
// at their side's entry point and, once the period runs, walk to their
// places on the pitch at their own pace.
TEST_F(MatchSetup, StartersComeOutAndWalkToTheirPlaces)
{
    std::vector<uint8_t> bank = testbanks::gameBank();
    ASSERT_GT(bank.size(), 16u) << "the motion bank is built with the game's data";
    AI_purge();
    for (int t = 0; t < 2; t++) {
        // Ids run from 101 for team 0 and from 201 for team 1, so each one tells both team and
        // squad place.
        uint32_t ids[MATCHTEAM_MAX_SQUAD];
        for (int i = 0; i < MATCHTEAM_MAX_SQUAD; i++)
            MATCHSETUP_sides[t].squad[i].id = ids[i] = (uint16_t)(100 * (t + 1) + i + 1);
        // 16 matches the squadCount from SetUp.
        TACTICS_makeDefaultSheet(&MATCHSETUP_sides[t].sheet, 0, ids, 16);
    }
    // The fixture starts up without a motion bank; walking needs one, hence this second start-up.
    AI_init(bank.data(), testbanks::formationData().data(), 0, bank.size(), testbanks::formationData().size());
    AI_startMatch();
    AI_startPeriod();
    for (int i = 0; i < AI_PLAYERS; i++) {
        // Player 13 is number 2 of team 1, so he has to carry 200 + 2 + 1 = 203.
        EXPECT_EQ(AI_players[i].dbId, 100 * (i / AI_TEAM_PLAYERS + 1) + i % AI_TEAM_PLAYERS + 1) << i;
        EXPECT_GT(ACTOR_getRunSpeed(AI_players[i].actor), 0) << i;
        EXPECT_LE(std::abs(ACTOR_getPosition(AI_players[i].actor)->x), PITCH_geometry.halfWidth + 720) << i;
    }
    const WorldPos entry = *ACTOR_getPosition(AI_players[5].actor);
    EXPECT_GT(std::abs(entry.x), PITCH_geometry.halfWidth); // off the pitch, beside it
    for (int tick = 0; tick < 900; tick++)
        AI_tick(1 << 16, 1 << 16);
    int arrived = 0;
    for (int i = 0; i < AI_PLAYERS; i++) {
        if (!AI_players[i].isOutfield)
            continue;
        const WorldPos *at = ACTOR_getPosition(AI_players[i].actor);
        WorldPos target{};
        ASSERT_TRUE(FORMATION_getTarget(i, &target));
        // 64 bits keep the squares below from overflowing.
        int64_t dx = at->x - target.x, dz = at->z - target.z;
        // Compares squares to avoid a root and adds 1 for a hit. Being 120 and 150 off counts, as
        // 14400 + 22500 is under 40000.
        arrived += dx * dx + dz * dz < 200 * 200;
    }
    // Leaves room for five who are still on their way.
    EXPECT_GE(arrived, 15) << "of 20 outfield players";
}
