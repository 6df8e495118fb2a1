// The director's information captions: the sequencer's pacing (show and
// hide lengths, wake-ups), the flush, the final caption, what a goal
// caption becomes, the restart captions by the period share, and the
// figures the captions show.
#include "presentation/chore.h"

#include "cmn/mem.h"
#include "data/matchsetup.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/stats.h"
#include "presentation/popup.h"
#include "shell/event.h"
#include "shell/options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// One event as the handler saw it. runUntil returns a record with -1 in every field when its event
// did not come within the limit.
struct Posted {
    int id;
    int32_t frames;
    // The number of the update that posted the event, so the difference of two steps is a length
    // in updates.
    int step;
};
std::vector<Posted> g_posted;
int g_step = 0;

// Handles every event the fixture subscribes to, so g_posted keeps them in the order they were
// posted. The first four payload bytes are taken as the length in frames; an event without a
// payload gets 0.
void record(int id, const void *payload)
{
    int32_t frames = 0;
    if (payload)
        std::memcpy(&frames, payload, 4);
    g_posted.push_back({id, frames, g_step});
}

class Captions : public ::testing::Test {
protected:
    int savedMode = 0;

    void SetUp() override
    {
        MEM_init(8 << 20);
        EVENT_reset();
        PITCH_init(3570, 5512);
        // The match records are globals that outlive a test. They are zeroed here so that goals,
        // saves or flags set by one test do not count in the next.
        std::memset(&AI_state, 0, sizeof AI_state);
        std::memset(&AI_clock, 0, sizeof AI_clock);
        std::memset(&STATS_match, 0, sizeof STATS_match);
        std::memset(MATCHSETUP_sides, 0, sizeof MATCHSETUP_sides);
        // Players lie team by team: index 13 is team 1, row 2. The ids are distinct, starting at
        // 100, so a replacement can be told by a changed dbId.
        for (int i = 0; i < AI_PLAYERS; i++) {
            AIPlayer &p = AI_players[i];
            p.actor = -1;
            p.team = i / AI_TEAM_PLAYERS;
            p.squadRow = i % AI_TEAM_PLAYERS;
            p.dbId = 100 + i;
        }
        for (int t = 0; t < 2; t++)
            for (int s = 0; s < AI_TEAM_PLAYERS; s++)
                AI_teams[t].slots[s] = t * AI_TEAM_PLAYERS + s;
        AI_state.winner = 2;
        AI_state.playState = PLAYSTATE_IN_PLAY;
        AI_clock.ticksThisFrame = 1;
        // With a length of 1000, one percent of the period is 10 seconds, which the score caption
        // test relies on.
        AI_clock.periodLength = 1000;
        // The game mode belongs to the options, not to the records cleared above, so TearDown has
        // to put it back.
        savedMode = OPTIONS_getGameMode(OPTIONS_getCurrent());
        g_posted.clear();
        g_step = 0;
        // The 4 matches the four bytes that record copies as the length in frames.
        for (int id : {EVENT_POPUP_SHOW, EVENT_POPUP_HIDE})
            EVENT_subscribe(id, 4, record);
        for (int id : {EVENT_FINAL_CAPTION, EVENT_BREAK_MENU})
            EVENT_subscribe(id, 0, record);
        // No replay file is needed for captions. Success is 1 from this call but 0 from
        // CHORE_start. The caption chore is the first one started, which is why the tests find it
        // at list[0].
        ASSERT_EQ(CHORE_initSized(nullptr, 0, 0), 1);
        ASSERT_EQ(CHORE_start(CHORE_CAPTIONS), 0);
    }
    void TearDown() override
    {
        OPTIONS_setGameMode(OPTIONS_getCurrent(), savedMode);
        CHORE_purge();
        EVENT_reset();
    }
    static ChoreState &S() { return *CHORE_getState(); }
    // g_step goes up only after the update returns, so events posted within one update share its
    // number.
    static void run(int steps)
    {
        for (int i = 0; i < steps; i++, g_step++)
            CHORE_update();
    }
    // Steps until an event of the id is posted (at most limit); its record.
    static Posted runUntil(int id, int limit = 4000)
    {
        // Only events posted after this call count; a show that came earlier is not found again.
        const size_t seen = g_posted.size();
        for (int i = 0; i < limit; i++) {
            run(1);
            for (size_t k = seen; k < g_posted.size(); k++)
                if (g_posted[k].id == id)
                    return g_posted[k];
        }
        return Posted{-1, -1, -1};
    }
    // The request built last. The tests call this anew after each caption because the next one
    // changes what it holds.
    static const PopupRequest &request() { return *(const PopupRequest *)CHORE_getPopupRequest(); }
};

} // namespace

TEST_F(Captions, ACaptionComesInOver60AndGoesOutOver30)
{
    CHORE_queueCaption(18, -1);
    // Fills in the popup request at once, before any update has run; the show event comes later,
    // from the updates.
    CHORE_processCaptions();
    EXPECT_EQ(request().slot, 18);
    const Posted show = runUntil(EVENT_POPUP_SHOW);
    EXPECT_EQ(show.frames, 60);
    EXPECT_TRUE(S().captions.flags & CAPFLAG_SHOWING);
    const Posted hide = runUntil(EVENT_POPUP_HIDE);
    EXPECT_EQ(hide.frames, 30);
    // Shown for its display time plus the 60 of its coming in.
    EXPECT_GE(hide.step - show.step, 180 + 60);
    // Three updates are left for moving between phases: a caption shown at step 10 must be hidden
    // from step 250 to 253.
    EXPECT_LE(hide.step - show.step, 180 + 60 + 3);
    EXPECT_FALSE(S().captions.flags & CAPFLAG_PRESENTING);
    EXPECT_EQ(S().captions.queueCount, 0);
}

TEST_F(Captions, ANextCaptionTakesThePlaceOfTheLast)
{
    CHORE_queueCaption(19, -1);
    CHORE_queueCaption(20, -1);
    CHORE_processCaptions();
    const Posted first = runUntil(EVENT_POPUP_SHOW);
    // Taken after the first show, so the loop below looks only at events between the two shows and
    // the second show itself.
    const size_t before = g_posted.size();
    const Posted second = runUntil(EVENT_POPUP_SHOW);
    EXPECT_EQ(second.frames, 60);
    for (size_t k = before; k < g_posted.size(); k++)
        EXPECT_NE(g_posted[k].id, EVENT_POPUP_HIDE) << "no hide between the two";
    // At least 300 updates: the 240 a lone caption stays, and another 60 before the next one
    // shows.
    EXPECT_GE(second.step - first.step, 180 + 60 + 60);
    EXPECT_EQ(request().slot, 20);
}

// A substitution arrives as two events. The first names the player going off while squadRow is
// still his, the second comes once the row is that of the player coming on. Numbers are the row
// plus one: player 3 gives 4 off, and row 14 gives 15 on. Swapping the order would lose the number
// going off.
TEST_F(Captions, StoredSubstitutionsComeInOver24OneAfterTheOther)
{
    for (int off : {3, 5}) {
        const int32_t word[6] = {off};
        CHORE_onEvent(EVENT_SUBSTITUTION_PLAYER, word);
        AI_players[off].squadRow = 11 + off; // the player who comes on in his place
        AI_state.substitutionPlayer = off;
        CHORE_onEvent(EVENT_SUBSTITUTION, nullptr);
    }
    EXPECT_EQ(S().captions.storedCount, 2);
    EXPECT_EQ(S().captions.stored[0].numberOff, 4);
    EXPECT_EQ(S().captions.stored[0].numberOn, 15);
    CHORE_processCaptions();
    EXPECT_EQ(request().slot, 12);
    // side[0] holds the player coming on, side[1] the one going off.
    EXPECT_EQ(request().side[0].number, 15);
    EXPECT_EQ(request().side[1].number, 4);
    const Posted first = runUntil(EVENT_POPUP_SHOW);
    EXPECT_EQ(first.frames, 24);
    const Posted second = runUntil(EVENT_POPUP_SHOW);
    EXPECT_EQ(second.frames, 24);
    EXPECT_EQ(request().slot, 13);
    EXPECT_EQ(request().side[1].number, 6);
    const Posted hide = runUntil(EVENT_POPUP_HIDE);
    EXPECT_EQ(hide.frames, 24);
    EXPECT_EQ(S().captions.storedCount, 0);
    EXPECT_FALSE(S().captions.flags & CAPFLAG_STORED_MODE);
}

TEST_F(Captions, CardCaptionsWaitForTheCutsceneCue)
{
    S().flags |= CHOREFLAG_CUT_CHOSEN;
    S().captions.flags |= CAPFLAG_YELLOW_PENDING;
    CHORE_queueCaption(9, 4);
    CHORE_processCaptions();
    run(300);
    EXPECT_EQ(runUntil(EVENT_POPUP_SHOW, 1).id, -1) << "no show before the cue";
    // The chore sleeps on this wake value however many updates pass; only the cue below moves it
    // on.
    EXPECT_EQ(S().list[0].wake, 20);
    // The cue posts the show within this call, so the last record is checked without running an
    // update.
    CHORE_onEvent(EVENT_CUTSCENE_CUE, nullptr);
    ASSERT_FALSE(g_posted.empty());
    EXPECT_EQ(g_posted.back().id, EVENT_POPUP_SHOW);
    EXPECT_FALSE(S().captions.flags & CAPFLAG_YELLOW_PENDING) << "showing clears the pending card";

    // Without a cut-scene a card caption does not wait.
    CHORE_flushCaptions();
    S().flags &= ~CHOREFLAG_CUT_CHOSEN;
    CHORE_queueCaption(10, 4);
    CHORE_processCaptions();
    EXPECT_NE(runUntil(EVENT_POPUP_SHOW, 100).id, -1);
}

TEST_F(Captions, FlushHidesAShowingCaptionAtOnce)
{
    CHORE_queueCaption(17, -1);
    CHORE_queueCaption(19, -1);
    CHORE_processCaptions();
    runUntil(EVENT_POPUP_SHOW);
    // Ten updates into the show, far from its normal end, with the second caption still waiting.
    run(10);
    // Cleared so that the count below covers only what the flush posts.
    g_posted.clear();
    CHORE_flushCaptions();
    ASSERT_EQ(g_posted.size(), 1u);
    EXPECT_EQ(g_posted[0].id, EVENT_POPUP_HIDE);
    EXPECT_EQ(g_posted[0].frames, 0);
    EXPECT_EQ(S().captions.queueCount, 0);
    EXPECT_EQ(S().list[0].phase, 1);
    EXPECT_FALSE(S().captions.flags & (CAPFLAG_PRESENTING | CAPFLAG_SHOWING | CAPFLAG_QUEUED));
    // Longer than the 300 updates after which the second caption would have followed, had it
    // stayed queued.
    run(500);
    EXPECT_EQ(g_posted.size(), 1u) << "nothing more shows";
}

TEST_F(Captions, TheFinalCaptionOpensTheBreakMenu)
{
    CHORE_queueCaption(25, -1);
    CHORE_processCaptions();
    const Posted final = runUntil(EVENT_FINAL_CAPTION);
    ASSERT_NE(final.id, -1);
    ASSERT_GE(g_posted.size(), 2u);
    // runUntil stops at the end of the update that posted the final caption, so the show being
    // last means both came in that update.
    EXPECT_EQ(g_posted[g_posted.size() - 1].id, EVENT_POPUP_SHOW) << "posted right after the final caption";
    const Posted menu = runUntil(EVENT_BREAK_MENU);
    ASSERT_NE(menu.id, -1);
    // This caption stays for 1800 updates, not the 180 of the others, plus the 60 of its coming
    // in.
    EXPECT_GE(menu.step - final.step, 1800 + 60);
    EXPECT_TRUE(S().flags & CHOREFLAG_SUSPENDED);
    // The caption went at once, before the menu.
    EXPECT_EQ(g_posted[g_posted.size() - 2].id, EVENT_POPUP_HIDE);
    EXPECT_EQ(g_posted[g_posted.size() - 2].frames, 0);
}

TEST_F(Captions, WhatAGoalCaptionBecomes)
{
    // The record counts goals before this match, and the caption's total adds inMatch to it: 1 + 4
    // makes 5 and gives slot 8. With 3 + 2 both the third goal in the match and the fifth in total
    // apply, and the total wins.
    const struct {
        int gameMode; // 2: class 0, 0: class 7
        int inMatch, record;
        int slot;
    } cases[] = {
        {0, 1, 4, 8},  // a fifth goal
        {2, 1, 4, 3},  // not counted in class 0
        {0, 3, 0, 6},  // a third goal in the match
        {0, 3, 2, 8},  // the total first
        {0, 1, 0, 3},
        {0, 2, 13, 8}, // fifteen
    };
    const int scorer = 13; // team 1, row 2
    for (const auto &c : cases) {
        OPTIONS_setGameMode(OPTIONS_getCurrent(), c.gameMode);
        STATS_match.teams[1].squad[2].goals = (uint16_t)c.inMatch;
        MATCHSETUP_sides[1].matchStats[2].goals = (uint16_t)c.record;
        STATS_match.score[0] = 0;
        STATS_match.score[1] = c.inMatch;
        // Builds the caption directly, without the queue: kind 3 is asked for each time and the
        // slot tells what it became.
        CHORE_buildCaption(3, scorer);
        EXPECT_EQ(request().slot, c.slot) << c.gameMode << " " << c.inMatch << " " << c.record;
        EXPECT_EQ(request().side[0].goalNumber, c.inMatch);
        EXPECT_EQ(request().side[0].goalCount, c.inMatch + c.record);
        EXPECT_EQ(request().side[0].team, 1);
    }
    // An own goal.
    OPTIONS_setGameMode(OPTIONS_getCurrent(), 0);
    // The 2 and 13 goals of the last case still stand and would give slot 8; the own-goal flag on
    // the logged goal takes precedence.
    STATS_match.goalLogCount = 1;
    STATS_match.goalLog[0].flags = GOALFLAG_OWN_GOAL;
    CHORE_buildCaption(3, scorer);
    EXPECT_EQ(request().slot, 5);
}

TEST_F(Captions, ScoreCaptionsTwiceAPeriodFromThrowIns)
{
    ChoreCaptions &c = S().captions;
    c.flags = CAPFLAG_SCORES_DUE;
    c.kickoffState = 1;
    AI_state.playState = PLAYSTATE_THROW_IN;
    std::vector<int> shownAt;
    // Values just before, at and after each mark: 39 is too early, 40 queues, 41 and 60 do not
    // queue again, and the same holds around 80.
    for (int percent : {10, 39, 40, 41, 60, 79, 80, 81, 95, 99}) {
        AI_clock.periodSeconds = (uint32_t)percent * 10;
        const int before = c.queueCount;
        CHORE_restartCaptions();
        if (c.queueCount > before)
            shownAt.push_back(percent);
    }
    EXPECT_EQ(shownAt, (std::vector<int>{40, 80}));
    // The second caption uses up the flag, so 95 and 99 queue nothing.
    EXPECT_FALSE(c.flags & CAPFLAG_SCORES_DUE);
    int kinds[9];
    const int n = CHORE_getCaptionQueue(kinds, 9);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(kinds[0], 18);
    EXPECT_EQ(kinds[1], 18);
}

TEST_F(Captions, RestartCaptionsByPlayState)
{
    ChoreCaptions &c = S().captions;
    // Every second corner of a team shows the corners; the third goal kick
    // the shots; a free kick after an offside the offender.
    AI_state.restartTeam = 1;
    AI_state.playState = PLAYSTATE_CORNER_KICK;
    std::vector<int> queued;
    // Copies the kinds now waiting. The flushes between the parts keep one part's captions out of
    // the next.
    auto take = [&] {
        int kinds[9];
        const int n = CHORE_getCaptionQueue(kinds, 9);
        queued.assign(kinds, kinds + n);
    };
    for (int i = 0; i < 3; i++)
        CHORE_restartCaptions();
    take();
    // Three corners give two captions: the first and the third corner show them, the second does
    // not.
    EXPECT_EQ(queued, (std::vector<int>{19, 19}));
    CHORE_flushCaptions();
    AI_state.playState = PLAYSTATE_GOAL_KICK;
    for (int i = 0; i < 3; i++)
        CHORE_restartCaptions();
    take();
    EXPECT_EQ(queued, (std::vector<int>{17}));
    CHORE_flushCaptions();
    c.flags |= CAPFLAG_OFFSIDE_PENDING;
    AI_state.playState = PLAYSTATE_FREE_KICK;
    CHORE_restartCaptions();
    take();
    EXPECT_EQ(queued, (std::vector<int>{14}));
    EXPECT_FALSE(c.flags & CAPFLAG_OFFSIDE_PENDING);
    // Injured players at the next restart but a penalty.
    CHORE_flushCaptions();
    // One injured player from each team: 2 is in team 0, 15 in team 1.
    for (int p : {2, 15}) {
        const int32_t words[6] = {p}; // the director reads a whole payload
        CHORE_onEvent(EVENT_INJURY, words);
    }
    AI_state.playState = PLAYSTATE_PENALTY_KICK;
    CHORE_restartCaptions();
    take();
    // The penalty does not use the injuries up; they stay pending and both appear at the throw-in
    // below.
    EXPECT_TRUE(queued.empty());
    AI_state.playState = PLAYSTATE_THROW_IN;
    CHORE_restartCaptions();
    take();
    EXPECT_EQ(queued, (std::vector<int>{11, 11}));
}

TEST_F(Captions, TheQueueDropsBeyondNine)
{
    for (int i = 0; i < 12; i++)
        CHORE_queueCaption(19, -1);
    EXPECT_EQ(S().captions.queueCount, 9);
    CHORE_queueCaption(99, -1);
    EXPECT_EQ(S().captions.queueCount, 9) << "a kind without a descriptor is refused";
}

TEST_F(Captions, PossessionMinuteAndKeeperCount)
{
    // Starting at -1 shows that the zeros are really written when no possession ticks have been
    // counted.
    int a = -1, b = -1;
    CHORE_possessionPercent(&a, &b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    STATS_match.teams[0].attackThirdTicks = 1;
    STATS_match.teams[1].middleThirdTicks = 1;
    STATS_match.teams[1].defenceThirdTicks = 1;
    CHORE_possessionPercent(&a, &b);
    // One tick of three is 33.3 percent, cut to 33; the other side gets 100 - 33 = 67, so the two
    // add up to 100.
    EXPECT_EQ(a, 33);
    EXPECT_EQ(b, 67) << "the larger share makes up 100";

    OPTIONS_setHalfMinutes(OPTIONS_getCurrent(), 4);
    AI_clock.periodIndex = 0;
    AI_clock.periods[0].length = 240;
    // The result is in match seconds: 120 of the 240 played seconds is half of a 45-minute half,
    // 22.5 minutes or 1350. At 300 the time is held at the period's 240, which gives 2700.
    EXPECT_EQ(CHORE_matchMinute(120), 1350u);
    EXPECT_EQ(CHORE_matchMinute(300), 2700u) << "no further than the periods so far";

    // The starting goalkeeper's share stays his when he is replaced.
    std::memset(S().captions.keepers, 0, sizeof S().captions.keepers);
    // The starter has the id 100 that SetUp gave player 0, and -1 stands for no replacement yet.
    S().captions.keepers[0] = CaptionKeeper{100, -1, 0, 0};
    STATS_match.teams[0].saves = 4;
    EXPECT_EQ(CHORE_keeperCount(0), 4);
    AI_players[0].dbId = 150;
    // The director notices the new id in goal and sets the 4 saves made so far aside for the
    // starter. Of the team's 6 later on, the replacement is credited with 6 - 4 = 2.
    CHORE_onEvent(EVENT_SUBS_DONE, nullptr);
    EXPECT_EQ(S().captions.keepers[0].replacement, 150);
    STATS_match.teams[0].saves = 6;
    EXPECT_EQ(CHORE_keeperCount(0), 2);
}
