// The referee's judgement: the foul and card angles, tackles judged fair,
// fouled or sent off, advantage played or given, the booking with a second
// yellow, the sending-off and the forfeit, and the offside snapshot.
#include "match/rules/fouls.h"

#include "cmn/config.h"
#include "match/actor.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/player/keeper.h"
#include "match/player/playeract.h"
#include "match/records.h"
#include "match/rules/referee.h"
#include "match/rules/refstate.h"
#include "match/rules/rules.h"
#include "match/stats.h"
#include "shell/event.h"
#include "shell/options.h"

#include <gtest/gtest.h>

#include "tests/match/twoteams.h"

#include <cstring>
#include <vector>

namespace {

// Drives the referee's rules with set-up tackles, cards and kicks, then checks the events they
// post and the state they leave behind. The fixture builds two teams, opens the configuration and
// options, and subscribes one recorder that appends events to a shared list. A test places
// players, calls a rules function and compares that list with RULES_foul, RULES_block, AI_state
// and STATS_match. These are globals, so SetUp resets the rules' state and the list, and tests
// that run several cases clear what an earlier case left.
struct Posted {
    int id;
    int32_t words[TACKLEREPORT_WORDS];
};
std::vector<Posted> posted;
// Copies the payload because the list is read after the call has returned. The copy takes
// TACKLEREPORT_WORDS words, the size SetUp subscribes with, so the two must change together. An
// event without a payload keeps zeros in its words.
void record(int id, const void *payload)
{
    Posted p{id, {}};
    if (payload)
        std::memcpy(p.words, payload, sizeof p.words);
    posted.push_back(p);
}
// Keeps posting order and repeats, so comparing the result with a list fails on a missing, extra
// or reordered event.
std::vector<int> ids()
{
    std::vector<int> v;
    for (const Posted &p : posted)
        v.push_back(p.id);
    return v;
}
// Gives the first match, or null if the event was not posted. The pointer goes into the vector, so
// it must not be used after another event is recorded or the list is cleared.
const Posted *find(int id)
{
    for (const Posted &p : posted)
        if (p.id == id)
            return &p;
    return nullptr;
}

class Fouls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp and skips the test body.
        ASSERT_TRUE(twoteams::setUp(actors));
        ASSERT_TRUE(CONFIG_init(400, configBlock, sizeof configBlock));
        OPTIONS_init();
        OPTIONS_setBookings(OPTIONS_getCurrent(), 1);
        OPTIONS_setOffsides(OPTIONS_getCurrent(), 1);
        STATS_reset();
        for (int t = 0; t < 2; t++)
            AI_teams[t].playerCount = AI_TEAM_PLAYERS;
        // Each team stands in a row 140 apart, team 0 at z -1000 and team 1 at z 1000. Player 13,
        // third in his team, gets x = -1500 + 140 * 2 = -1220.
        for (int i = 0; i < AI_PLAYERS; i++)
            put(i, -1500 + 140 * (i % AI_TEAM_PLAYERS), i < AI_TEAM_PLAYERS ? -1000 : 1000, 0);
        BALL_state.prevHolder = BALL_state.prevHolder2 = BALL_state.lastKicker = AI_NONE;
        AI_state.setPieceKicker = AI_NONE;
        AI_state.playState = PLAYSTATE_IN_PLAY;
        // Resetting the whole block below would wipe the referee's actor too, so it is carried
        // across.
        const int32_t referee = RULES_block.refereeActor;
        RULES_block = RulesBlock{};
        RULES_block.refereeActor = referee;
        RULES_clearFoulRecord();
        RULES_clearOffsideSnapshot();
        // Has to follow the configuration and option calls above, since the angles come from both.
        REFEREE_setStrictness();
        EVENT_reset();
        posted.clear();
        // Only events in this list reach the recorder. The exact comparisons of ids() cannot
        // notice an event left out of it.
        for (int id : {EVENT_TACKLE_FROM_BEHIND, EVENT_TACKLE_CLEAN, EVENT_FOUL_ADVANTAGE, EVENT_FOUL_GIVEN,
                       EVENT_BOOKING, EVENT_CARD, EVENT_BOOKING_CARD, EVENT_BOOKING_WARNING, EVENT_BOOKING_DONE,
                       EVENT_REFEREE_SEQ_CUE, EVENT_REFEREE_SEQ_END, EVENT_SENT_OFF, EVENT_FORFEIT,
                       EVENT_PERIOD_END, EVENT_OFFSIDE_POSITION, EVENT_OFFSIDE, EVENT_OFFSIDE_FLAG,
                       EVENT_REFEREE_WHISTLE})
            EVENT_subscribe(id, TACKLEREPORT_WORDS * 4, record);
    }
    void TearDown() override
    {
        // A test may end while a referee state is still running, and its handler would otherwise
        // stay in the global block.
        RULES_block.stateHandler = nullptr;
        EVENT_reset();
        CONFIG_shutdown();
        twoteams::tearDown(actors);
    }
    // Headings count 1024 to a full turn: 0 looks along +z and 512 back along -z.
    void put(int player, int32_t x, int32_t z, int heading)
    {
        WorldPos p{x, 0, z};
        ACTOR_place(AI_players[player].actor, 1, &p);
        ACTOR_setHeading(AI_players[player].actor, heading);
    }
    // Plays the match loop's part: the timer goes up before each handler call, so the first call
    // sees it already advanced. Stops early once a state has cleared its handler.
    void steps(int n)
    {
        for (int i = 0; i < n && RULES_block.stateHandler; i++) {
            RULES_block.stateTimer++;
            RULES_block.stateHandler(1);
        }
    }
    // A sliding tackle by 13 on 5 (team 0 attacking +z at z 0); the
    // approach along +z, the victim facing it or away from it.
    void tackle(int intent, int32_t approach, int32_t contact, int firstContact = 0, int secondContact = 0)
    {
        // Words 6 to 9 hold what the report is filled from; the rest stay zero. The name hides the
        // recorder function within this method.
        int32_t record[12] = {};
        record[6] = contact;
        record[7] = approach;
        record[8] = firstContact;
        record[9] = secondContact;
        int32_t report[TACKLEREPORT_WORDS] = {};
        // The victim comes first and the tackler second. The report must be filled before it is
        // judged.
        RULES_fillTackleReport(5, 13, record, intent, report);
        RULES_judgeTackle(report);
    }
    int actors[AI_PLAYERS];
    alignas(8) unsigned char configBlock[32768];
};

TEST_F(Fouls, AnglesFollowTheStrictness)
{
    struct Case {
        int percent, key;
        float card, foul;
    } cases[] = {{0, 0, 20.0f, 128.0f}, {100, 0, 57.0f, 242.0f}, {50, 0, 38.5f, 185.0f}, {30, 2, 512.0f, 512.0f}};
    // The percentage moves linearly between the ends: at 50 the card angle is 20 + 0.5 * 37 = 38.5
    // and the foul angle 128 + 0.5 * 114 = 185. Key 2 overrides it with 512, half a turn, which no
    // angle between two headings exceeds.
    for (const Case &c : cases) {
        OPTIONS_getCurrent()->bytes[OPT_STRICTNESS_PERCENT] = (uint8_t)c.percent;
        CONFIG_setint("REFEREE_STRICTNESS", c.key);
        REFEREE_setStrictness();
        float card = 0, foul = 0;
        RULES_thresholds(&card, &foul);
        EXPECT_FLOAT_EQ(card, c.card) << c.percent;
        EXPECT_FLOAT_EQ(foul, c.foul) << c.percent;
    }
    // The ini keys move both ends of the scale; the option picks between.
    CONFIG_setint("REFEREE_STRICTNESS", 0);
    CONFIG_setint("REFEREE_CARD_ANGLE_LOW", 28);
    CONFIG_setint("REFEREE_CARD_ANGLE_HIGH", 66);
    CONFIG_setint("REFEREE_FOUL_ANGLE_LOW", 100);
    CONFIG_setint("REFEREE_FOUL_ANGLE_HIGH", 200);
    REFEREE_setStrictness();
    // Halfway is now 28 + 0.5 * 38 = 47 for a card and 100 + 0.5 * 100 = 150 for a foul.
    for (const Case &c : {Case{0, 0, 28.0f, 100.0f}, Case{50, 0, 47.0f, 150.0f}, Case{100, 0, 66.0f, 200.0f}}) {
        OPTIONS_getCurrent()->bytes[OPT_STRICTNESS_PERCENT] = (uint8_t)c.percent;
        float card = 0, foul = 0;
        RULES_thresholds(&card, &foul);
        EXPECT_FLOAT_EQ(card, c.card) << c.percent;
        EXPECT_FLOAT_EQ(foul, c.foul) << c.percent;
    }
    // ... and the key 2 still makes every angle a card and a foul.
    CONFIG_setint("REFEREE_STRICTNESS", 2);
    // The option still stands at 100 from the loop, which alone would give 66 and 200.
    REFEREE_setStrictness();
    float card = 0, foul = 0;
    RULES_thresholds(&card, &foul);
    EXPECT_FLOAT_EQ(card, 512.0f);
    EXPECT_FLOAT_EQ(foul, 512.0f);
}

// Victim 5 at (0, 0) faces +z: a tackle approaching along +z comes from
// behind him (the facing within 85 of the approach), its angle the one
// between contact and approach headings.
TEST_F(Fouls, TacklesJudged)
{
    struct Case {
        const char *what;
        int intent;
        int32_t approach, contact;
        int first, second;
        // Must not be empty, as the loop looks at the last event to tell whether advantage was
        // started.
        std::vector<int> events;
        int card;
    } cases[] = {
        {"no intent: fair whatever the angle", 0, 0, 10, 0, 0, {EVENT_TACKLE_FROM_BEHIND, EVENT_TACKLE_CLEAN}, 0},
        {"from behind with intent: a booking after advantage", 1, 0, 10, 0, 0,
         {EVENT_TACKLE_FROM_BEHIND, EVENT_FOUL_ADVANTAGE}, 1},
        {"from behind, above the card angle: a foul without a card", 1, 0, 60, 0, 0,
         {EVENT_TACKLE_FROM_BEHIND, EVENT_FOUL_ADVANTAGE}, 0},
        {"ball first above the card angle: fair", 1, 0, 60, 1, 0, {EVENT_TACKLE_FROM_BEHIND, EVENT_TACKLE_CLEAN}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        posted.clear();
        // A case that starts advantage leaves its state behind. With advantagePending still set,
        // the next tackle would give the earlier foul instead of being judged afresh.
        RULES_block.stateHandler = nullptr;
        RULES_block.refereeState = 0;
        RULES_block.advantagePending = 0;
        put(5, 0, 0, 0);
        put(13, 0, -60, 0);
        // With the default ends the outcomes hold at any percentage: 10 is below the lowest card
        // angle, 20, while 60 is above the highest, 57, and still below the lowest foul angle,
        // 128.
        tackle(c.intent, c.approach, c.contact, c.first, c.second);
        EXPECT_EQ(ids(), c.events);
        EXPECT_EQ(RULES_foul.card, c.card);
        EXPECT_EQ(RULES_foul.fouler, 13);
        EXPECT_EQ(RULES_foul.fouled, 5);
        if (c.events.back() == EVENT_FOUL_ADVANTAGE) {
            EXPECT_EQ(RULES_block.refereeState, REFSTATE_ADVANTAGE);
        }
    }
    // Face on, travelling apart: both travel headings decide; 512 apart is
    // beyond every foul angle.
    posted.clear();
    // Nothing is reset here because the last case was fair and left no advantage running. A case
    // ending in a foul, if added last, would need the reset.
    put(5, 0, 0, 512);
    put(13, 0, -60, 0);
    tackle(1, 0, 0);
    // Contact and approach are both 0, which from behind would be a booking. The victim's facing
    // is 512 from the approach, far outside 85, so the from-behind event is absent too.
    EXPECT_EQ(ids(), std::vector<int>{EVENT_TACKLE_CLEAN});
}

TEST_F(Fouls, AnOutfieldPlayersFoulOnTheKeeperHoldingTheBallIsARed)
{
    // Keeper 11 of team 1 holds the ball; 3 of team 0 tackles him.
    AI_teams[1].slots[ROLE_KEEPER] = 11;
    KEEPER_setHolding(11, 1);
    put(11, 0, 2500, 512);
    put(3, 0, 2400, 0);
    int32_t record[12] = {};
    // An angle of 200 is far above any card angle on the default scale, so the red comes from the
    // keeper holding the ball.
    record[6] = 200;
    record[7] = 0;
    int32_t report[TACKLEREPORT_WORDS] = {};
    RULES_fillTackleReport(11, 3, record, 1, report);
    RULES_judgeTackle(report);
    // The recorder only stores this event, so the test calls RULES_giveFoul itself below.
    ASSERT_NE(find(EVENT_FOUL_GIVEN), nullptr);
    EXPECT_EQ(RULES_foul.card, 2);
    EXPECT_EQ(RULES_block.advantagePending, 0);
    // Given through the play listener's answer: a free kick for team 1 and
    // the booking.
    RULES_giveFoul(report);
    EXPECT_EQ(AI_state.pendingRestart, PLAYSTATE_FREE_KICK);
    EXPECT_EQ(AI_state.restartTeam, 1);
    EXPECT_EQ(RULES_block.refereeState, REFSTATE_BOOKING);
    EXPECT_EQ(STATS_match.teams[0].fouls, 1);
    KEEPER_setHolding(11, 0);
}

TEST_F(Fouls, ASecondYellowSendsOffAndSixPlayersForfeit)
{
    // The foul is written in directly, without a tackle, since only the booking is under test.
    RULES_foul.fouler = 13;
    RULES_foul.fouled = 5;
    STATS_addCard(1, 2, CARD_YELLOW); // 13 is squad row 2, booked before
    RULES_foul.card = 1;
    // One above the six at which a team forfeits, so a single sending-off is enough.
    AI_teams[1].playerCount = 7;
    RULES_setRefereeState(REFSTATE_BOOKING);
    const Posted *card = find(EVENT_CARD);
    ASSERT_NE(card, nullptr);
    // The payload marks a second yellow with 3, while RULES_foul.card is raised from 1 to 2, a
    // red.
    EXPECT_EQ(card->words[14], 3);
    EXPECT_EQ(RULES_foul.card, 2);
    EXPECT_EQ(RULES_foul.secondYellow, 1);
    EXPECT_NE(find(EVENT_BOOKING_CARD), nullptr);
    EXPECT_EQ(AI_state.featuredPlayer, 5);
    // The list is not cleared between the checks, so each shows that its event has come by then,
    // not in which step.
    steps(31);
    EXPECT_NE(find(EVENT_REFEREE_SEQ_CUE), nullptr);
    steps(31);
    EXPECT_NE(find(EVENT_BOOKING_DONE), nullptr);
    // The booking only marks the sending-off; the player count drops when that state is entered
    // below.
    EXPECT_EQ(RULES_block.sendingOffPending, 1);
    // Play continues: he goes, and his team, down to six, forfeits 2-0.
    posted.clear();
    RULES_setRefereeState(REFSTATE_SENDING_OFF);
    EXPECT_EQ(AI_teams[1].playerCount, 6);
    // The exact list also shows that EVENT_SENT_OFF is not posted when the sending-off ends in a
    // forfeit.
    EXPECT_EQ(ids(), (std::vector<int>{EVENT_FORFEIT, EVENT_PERIOD_END}));
    EXPECT_EQ(STATS_match.score[0], 2);
    EXPECT_EQ(STATS_match.score[1], 0);
}

TEST_F(Fouls, AdvantagePlayedOrGiven)
{
    struct Case {
        const char *what;
        int holder;
        int32_t holderZ;
        bool played;
    } cases[] = {
        {"the fouled side runs clear on goal", 7, 1800, true},
        {"the fouling side has the ball", 15, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        posted.clear();
        for (int i = 11; i < AI_PLAYERS; i++)
            put(i, -1500 + 140 * (i % 11), -2000, 0); // team 1 behind play
        // The keeper and the holder are placed after the loop, which would otherwise leave them at
        // z -2000. With 7 at z 1800, only the keeper is then between him and the goal.
        put(11, 0, 2700, 512);
        AI_teams[1].slots[ROLE_KEEPER] = 11;
        put(5, 0, -500, 0);
        put(c.holder, 0, c.holderZ, 0);
        RULES_foul.fouler = 13;
        RULES_foul.fouled = 5;
        // Possession has to be settled first, because entering the advantage state decides at
        // once: the handler is already gone without a single step.
        BALL_givePossession(c.holder, 0);
        RULES_setRefereeState(REFSTATE_ADVANTAGE);
        EXPECT_EQ(RULES_block.stateHandler, nullptr);
        EXPECT_EQ(RULES_block.advantagePending, 0);
        // Advantage played ends with the same event as a fair tackle.
        EXPECT_NE(find(c.played ? EVENT_TACKLE_CLEAN : EVENT_FOUL_GIVEN), nullptr);
        // Frees the ball so that the next case can hand it to another player.
        BALL_losePossession(c.holder);
    }
}

TEST_F(Fouls, ASecondTackleDuringAdvantageGivesTheFirstFoul)
{
    // Set by hand in place of a first tackle. Without it this same tackle would start advantage,
    // as the booking case in TacklesJudged does.
    RULES_block.advantagePending = 1;
    put(5, 0, 0, 0);
    put(13, 0, -60, 0);
    tackle(1, 0, 10);
    EXPECT_EQ(ids(), (std::vector<int>{EVENT_TACKLE_FROM_BEHIND, EVENT_FOUL_GIVEN}));
    EXPECT_EQ(RULES_block.advantagePending, 0);
}

TEST_F(Fouls, OffsideSnapshotAndCall)
{
    // Team 0 attacks +z. The keeper 11 and 13, the last defender, deep, the
    // other defenders up the pitch; 9 stands 200 beyond the line and is the
    // front runner.
    for (int i = 11; i < AI_PLAYERS; i++)
        put(i, -1500 + 140 * (i % 11), -200, 512);
    put(11, 0, 2700, 512);
    put(13, 0, 1000, 512);
    put(9, 0, 1200, 0);
    put(6, 0, 0, 0);
    AI_teams[0].slots[ROLE_FRONT_RUNNER] = 9;
    AI_teams[1].slots[ROLE_LAST_DEFENDER] = 13;
    for (int i = 0; i < 9; i++)
        put(i, -1500 + 140 * i, -1000, 0);
    // The loop above has moved 6 back to z -1000 with the others, so the kicker is put at z 0
    // again.
    put(6, 0, 0, 0);
    KickState kick{};
    kick.dz = -300; // backward: no snapshot
    RULES_takeOffsideSnapshot(6, &kick);
    EXPECT_EQ(find(EVENT_OFFSIDE_POSITION), nullptr);
    kick.dz = 300;
    RULES_takeOffsideSnapshot(6, &kick);
    ASSERT_NE(find(EVENT_OFFSIDE_POSITION), nullptr);
    EXPECT_EQ(RULES_offside.entries[0].player, 9);
    EXPECT_TRUE(AI_teams[0].flags & TEAMBIT_OFFSIDE_SNAPSHOT);
    // No last defender: no offside.
    AI_teams[1].slots[ROLE_LAST_DEFENDER] = AI_NONE;
    RULES_checkOffside(9);
    EXPECT_EQ(RULES_block.refereeState, 0);
    EXPECT_EQ(STATS_match.teams[0].offsides, 0);
    // With one: the call, a free kick for the defenders at his place.
    AI_teams[1].slots[ROLE_LAST_DEFENDER] = 13;
    RULES_takeOffsideSnapshot(6, &kick);
    RULES_checkOffside(9);
    EXPECT_EQ(RULES_block.refereeState, REFSTATE_OFFSIDE);
    EXPECT_EQ(RULES_foul.kind, FOULKIND_OFFSIDE);
    EXPECT_EQ(RULES_foul.position.z, 1200);
    EXPECT_EQ(AI_state.restartTeam, 1);
    EXPECT_EQ(AI_state.pendingRestart, PLAYSTATE_FREE_KICK);
    EXPECT_EQ(STATS_match.teams[0].offsides, 1);
    EXPECT_NE(find(EVENT_OFFSIDE), nullptr);
    EXPECT_NE(find(EVENT_OFFSIDE_FLAG), nullptr);
    // The call and the flag are posted at once; the whistle and the end of the sequence are looked
    // for after the state has run.
    steps(61);
    EXPECT_NE(find(EVENT_REFEREE_WHISTLE), nullptr);
    EXPECT_NE(find(EVENT_REFEREE_SEQ_END), nullptr);
}

} // namespace
