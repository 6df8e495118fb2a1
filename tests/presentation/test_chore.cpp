// The presentation director: the chore list, transitions, the replay file's
// checks, the choice of replay scripts and camera tracks, seeks limited to
// the last restart and the substitution block.
#include "presentation/chore.h"

#include "cmn/bytes.h"
#include "cmn/mem.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/rng.h"
#include "presentation/replay.h"
#include "shell/event.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A "camrep.dat" image: scripts (the general ones first), then items each
// with its zone mask and its own track.
struct ReplayFile {
    std::vector<std::vector<uint8_t>> general, second;
    std::vector<uint32_t> masks;

    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> out;
        auto put = [&](uint32_t v) {
            uint8_t b[4];
            bytes::putLE32(b, v);
            out.insert(out.end(), b, b + 4);
        };
        put((uint32_t)general.size());
        put((uint32_t)second.size());
        put(0);
        for (const auto *group : {&general, &second})
            for (const auto &s : *group) {
                put((uint32_t)s.size());
                put(0);
            }
        for (const auto *group : {&general, &second})
            for (const auto &s : *group)
                out.insert(out.end(), s.begin(), s.end());
        while (out.size() % 4)
            out.push_back(0);
        out.insert(out.end(), 148, 0);
        for (size_t i = 0; i < 20; i++)
            put(i < masks.size() ? masks[i] : 0);
        for (size_t i = 0; i < 20; i++) {
            put((uint32_t)(i < masks.size() ? i : 0));
            put(0);
        }
        out.insert(out.end(), 80, 0);
        put((uint32_t)masks.size());
        out.insert(out.end(), 4 * masks.size(), 0);
        for (size_t i = 0; i < masks.size(); i++) {
            out.push_back(4);
            out.push_back(0);
            out.push_back((uint8_t)i);
            out.push_back(0);
        }
        return out;
    }
};

const std::vector<uint8_t> kStop = {11};

int32_t g_ballX = 0, g_ballZ = 0;

void snapshot(uint8_t *s)
{
    std::memset(s, 0, REPLAY_SNAPSHOT_BYTES);
    bytes::putLE32(s + REPSNAP_BALL, (uint32_t)(g_ballX << 16));
    bytes::putLE32(s + REPSNAP_BALL + 8, (uint32_t)(g_ballZ << 16));
}

std::vector<int32_t> g_transitions;

void onTransition(int, const void *payload)
{
    int32_t w[2];
    std::memcpy(w, payload, 8);
    g_transitions.push_back(w[0]);
    g_transitions.push_back(w[1]);
}

class Chore : public ::testing::Test {
protected:
    std::vector<uint8_t> image;

    void SetUp() override
    {
        MEM_init(8 << 20);
        EVENT_reset();
        PITCH_init(3570, 5512);
        std::memset(&AI_state, 0, sizeof AI_state);
        std::memset(&AI_clock, 0, sizeof AI_clock);
        std::memset(&BALL_state, 0, sizeof BALL_state);
        for (AIPlayer &p : AI_players)
            p.actor = -1;
        AI_state.winner = 2;
        AI_state.playState = PLAYSTATE_IN_PLAY;
        g_ballX = 0;
        g_ballZ = 1000; // zone 4: the middle third across, the middle along
        g_transitions.clear();
        RNG_seed(5);
        REPLAY_setCaptureSource(snapshot);
        ASSERT_EQ(REPLAY_alloc(REPLAY_MATCH_BYTES, 0), 1);
    }
    void TearDown() override
    {
        CHORE_purge();
        REPLAY_release();
        REPLAY_setCaptureSource(nullptr);
        EVENT_reset();
    }
    void start(const ReplayFile &f)
    {
        image = f.bytes();
        ASSERT_EQ(CHORE_initSized(image.data(), image.size(), 0), 1);
    }
    static void record(int n)
    {
        for (int i = 0; i < n; i++)
            REPLAY_record();
    }
    static int position()
    {
        int p = 0, m = 0;
        int32_t f = 0;
        REPLAY_getPlayback(&p, &f, &m);
        return p;
    }
};

TEST_F(Chore, TransitionsKeepKinds2To5AndLastLongerForKind5)
{
    start(ReplayFile{{kStop}, {kStop, kStop}, {}});
    EVENT_subscribe(EVENT_TRANSITION, 8, onTransition);
    const struct {
        int asked, kind, length;
    } cases[] = {{7, 1, 30}, {0, 1, 30}, {1, 1, 30}, {2, 2, 30}, {3, 3, 30}, {4, 4, 30}, {5, 5, 45}, {-1, 1, 30}};
    for (const auto &c : cases) {
        g_transitions.clear();
        EXPECT_EQ(CHORE_requestTransition(c.asked), c.length) << c.asked;
        EXPECT_EQ(g_transitions, (std::vector<int32_t>{c.kind, c.length})) << c.asked;
    }
    EXPECT_EQ(CHORE_getState()->transition & 1, 1u);
}

TEST_F(Chore, StartRefusesARunningTypeAndAFullList)
{
    start(ReplayFile{{kStop}, {kStop, kStop}, {}});
    ChoreState *s = CHORE_getState();
    EXPECT_EQ(CHORE_start(CHORE_PENALTY_HOLD), 0);
    ASSERT_EQ(s->count, 1);
    EXPECT_EQ(s->list[0].phase, 13); // its first phase ran at once
    EXPECT_EQ(s->list[0].flags & CHOREENTRY_FRESH, CHOREENTRY_FRESH);
    EXPECT_EQ(CHORE_start(CHORE_PENALTY_HOLD), 1);
    EXPECT_EQ(s->count, 1);
    // Types that stay in the list until they are removed fill it.
    for (int type : {1, 2, 3, 4, 5, 6, 8, 11, 14, (int)CHORE_CAPTIONS, (int)CHORE_PERIOD_END, (int)CHORE_DEMO_CAMERAS,
                     (int)CHORE_STOPPAGE, (int)CHORE_CUTSCENE})
        EXPECT_EQ(CHORE_start(type), 0) << type;
    ASSERT_EQ(s->count, CHORE_LIST);
    EXPECT_EQ(CHORE_start(CHORE_AUTO_SKIP), 1);
    EXPECT_EQ(s->count, CHORE_LIST);
    // A removal moves the later entries down and clears the last.
    CHORE_remove(0);
    EXPECT_EQ(s->count, CHORE_LIST - 1);
    EXPECT_EQ(s->list[0].type, 1);
    EXPECT_EQ(s->list[CHORE_LIST - 1].type, 0);
    EXPECT_EQ(s->list[CHORE_LIST - 1].phase, 0);
}

// A damaged file is refused whole: replays then run without scripts.
TEST_F(Chore, DamagedReplayFilesAreRefused)
{
    const ReplayFile good{{kStop}, {kStop, kStop}, {1u << 4}};
    std::vector<uint8_t> ok = good.bytes();
    ASSERT_EQ(CHORE_initSized(ok.data(), ok.size(), 0), 1);
    int a = 0, b = 0;
    CHORE_getScriptGroups(&a, &b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    CHORE_purge();

    auto with = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> d = ok;
        bytes::putLE32(d.data() + at, v);
        return d;
    };
    const size_t block = 12 + 3 * 8 + 4; // the scripts, padded
    std::vector<uint8_t> items21 = with(block + 468, 21);
    std::vector<uint8_t> badTrack = with(block + 228, 7);
    std::vector<uint8_t> longTrack = ok;
    bytes::putLE16(longTrack.data() + longTrack.size() - 4, 200);
    const struct {
        const char *what;
        std::vector<uint8_t> data;
    } cases[] = {{"no general script", with(0, 0)},
                 {"one second-group script", with(4, 1)},
                 {"a script past the end", with(12, 5000)},
                 {"21 items", items21},
                 {"a track number beyond the tracks", badTrack},
                 {"a track past the end", longTrack},
                 {"cut short", std::vector<uint8_t>(ok.begin(), ok.begin() + 100)},
                 {"empty", {}}};
    for (const auto &c : cases) {
        ASSERT_EQ(CHORE_initSized(c.data.data(), c.data.size(), 0), 1) << c.what;
        CHORE_getScriptGroups(&a, &b);
        EXPECT_EQ(a, 0) << c.what;
        EXPECT_EQ(b, 0) << c.what;
        CHORE_purge();
    }
}

TEST_F(Chore, TwoReplaysInOneZoneShowDifferentTracksUntilAllWereUsed)
{
    // Three items serve zone 4; a fourth serves zone 0 only.
    start(ReplayFile{{kStop}, {kStop, kStop}, {1u << 4, 1u << 4, 1u << 0, 1u << 4}});
    record(10);
    ASSERT_GT(REPLAY_start(nullptr, 0), 0); // the ball's zone comes from the playback
    int items[20];
    ASSERT_EQ(CHORE_getZoneItems(4, items, 20), 3);
    EXPECT_EQ(CHORE_getZoneItems(1, items, 20), 0);
    for (int round = 0; round < 3; round++) {
        std::vector<int> seen;
        for (int k = 0; k < 3; k++) {
            CHORE_chooseReplayCamera();
            const int t = CHORE_getLastTrack();
            EXPECT_TRUE(t == 0 || t == 1 || t == 3) << t;
            for (int s : seen)
                EXPECT_NE(s, t) << "round " << round;
            seen.push_back(t);
        }
        // All three were used: their flags are clear again.
        for (int item : {0, 1, 3}) {
            int used = 1;
            CHORE_getItemTrack(item, &used);
            EXPECT_EQ(used, 0);
        }
    }
    // A zone that no item serves starts no track.
    g_ballX = 1700;
    g_ballZ = 100; // zone 6
    REPLAY_stop(0);
    record(1);
    ASSERT_GT(REPLAY_start(nullptr, 0), 0);
    const int before = CHORE_getLastTrack();
    CHORE_chooseReplayCamera();
    EXPECT_EQ(CHORE_getLastTrack(), before);
}

TEST_F(Chore, ScriptChoiceByKickAimAndPenalty)
{
    // The scripts are told apart by their first byte (an unknown opcode).
    const std::vector<uint8_t> g0 = {20, 11}, s0 = {30, 11}, s1 = {31, 11}, pen = {32, 11};
    start(ReplayFile{{g0}, {s0, s1, pen}, {}});
    ChoreState *s = CHORE_getState();
    record(100);
    REPLAY_setMark(4, REPLAY_getFrameCounter() - 80); // the restart
    REPLAY_setMark(1, REPLAY_getFrameCounter() - 20); // a kick aim since
    for (int k = 0; k < 5; k++) {
        CHORE_chooseReplayScript();
        EXPECT_EQ(s->scriptIndex, 0); // A = 1: always the one general script
    }
    REPLAY_setMark(1, REPLAY_getFrameCounter() - 90); // the aim before the restart
    for (int k = 0; k < 8; k++) {
        CHORE_chooseReplayScript();
        EXPECT_TRUE(s->scriptIndex == 1 || s->scriptIndex == 2) << s->scriptIndex;
    }
    // A penalty restart: the last script of the second group.
    AI_state.playState = PLAYSTATE_PENALTY_KICK;
    CHORE_subscribe();
    EVENT_post(EVENT_RESTART_SET);
    EXPECT_TRUE(s->flags & CHOREFLAG_PENALTY);
    REPLAY_setMark(1, REPLAY_getFrameCounter());
    CHORE_chooseReplayScript();
    EXPECT_EQ(s->scriptIndex, 3);
}

TEST_F(Chore, SeeksStopAtTheLastRestart)
{
    // Seek to the newest frame minus 100, then end: the chore is left waiting
    // for its stoppage sequence with the buffer where the seek put it.
    start(ReplayFile{{{2, (uint8_t)-100, 11}}, {kStop, kStop}, {}});
    record(200);
    REPLAY_setMark(4, REPLAY_getFrameCounter() - 30);
    REPLAY_setMark(1, REPLAY_getFrameCounter() - 10);
    ChoreState *s = CHORE_getState();
    s->replayKind = CHORE_REPLAY_GOAL;
    ASSERT_EQ(CHORE_start(CHORE_REPLAY), 0);
    ASSERT_TRUE(REPLAY_isPlaying());
    EXPECT_EQ(position(), REPLAY_getLength() - 1 - 30);
    EXPECT_TRUE(s->flags & CHOREFLAG_REPLAY_SHOWING);
    // The script ended: the stoppage sequence runs and the replay waits.
    bool replayWaits = false, stoppage = false;
    for (int i = 0; i < s->count; i++) {
        replayWaits |= s->list[i].type == CHORE_REPLAY && s->list[i].phase == 13 && s->list[i].wake == 23;
        stoppage |= s->list[i].type == CHORE_STOPPAGE;
    }
    EXPECT_TRUE(replayWaits);
    EXPECT_TRUE(stoppage);
}

TEST_F(Chore, TheSubstitutionUndoRestoresEverySwapWord)
{
    start(ReplayFile{{kStop}, {kStop, kStop}, {}});
    ChoreState *s = CHORE_getState();
    for (int i = 0; i < AI_TEAM_PLAYERS; i++) {
        AI_teams[1].slots[i] = AI_TEAM_PLAYERS + i;
        AIPlayer &p = AI_players[AI_TEAM_PLAYERS + i];
        p.dbId = 100 + i;
        p.squadRow = i;
        p.squadIndex = 20 + i;
    }
    s->sub.teamAndTwo = 1 << 4 | 1;
    s->sub.count = 2;
    s->sub.onPitch[0] = ChoreSubEntry{3, {103, 3, 23}};
    s->sub.onPitch[1] = ChoreSubEntry{7, {107, 7, 27}};
    s->sub.incoming[0] = ChoreSubEntry{30, {500, 12, 40}};
    s->sub.incoming[1] = ChoreSubEntry{31, {501, 13, 41}};
    uint8_t block[CHORE_SUB_BLOCK_BYTES];
    CHORE_getSubstitutionInfo(block);
    EXPECT_EQ(bytes::getLE32(block + 8 + 16 * 2 + 4), 500u); // the first incoming entry's first swap word

    CHORE_applySubstitution();
    EXPECT_EQ(CHORE_isSubstitutionApplied(), 1);
    EXPECT_EQ(AI_players[14].dbId, 500);
    EXPECT_EQ(AI_players[14].squadRow, 12);
    EXPECT_EQ(AI_players[18].squadIndex, 41);
    CHORE_undoSubstitution();
    EXPECT_EQ(CHORE_isSubstitutionApplied(), 0);
    EXPECT_EQ(s->sub.count, 0);
    for (int i = 0; i < AI_TEAM_PLAYERS; i++) {
        const AIPlayer &p = AI_players[AI_TEAM_PLAYERS + i];
        EXPECT_EQ(p.dbId, 100 + i);
        EXPECT_EQ(p.squadRow, i);
        EXPECT_EQ(p.squadIndex, 20 + i);
    }
    // Undone once, a second undo changes nothing.
    AI_players[14].dbId = 9;
    CHORE_undoSubstitution();
    EXPECT_EQ(AI_players[14].dbId, 9);
}

} // namespace

namespace {
// The referee answers the flow's go-on by setting the free kick up at once.
void setsTheRestartUp(int, const void *)
{
    AI_state.playState = PLAYSTATE_FREE_KICK;
    EVENT_post(EVENT_RESTART_SET);
}
} // namespace

// A substitution's scene that cannot play: the sequence ends and the flow
// goes on, and the referee sets the restart up within that go-on. The
// restart's sequence is the last word: nothing is left waiting, so the next
// stoppage's sequence hands the flow on again (a match with an injury
// substitution used to stand still at its next throw-in).
TEST_F(Chore, ASkippedSubstitutionSceneLeavesNoWaitBehindTheRestart)
{
    start(ReplayFile{{kStop}, {kStop, kStop}, {}});
    CHORE_subscribe();
    EVENT_subscribe(EVENT_FLOW_CONTINUE, 0, setsTheRestartUp);
    ChoreState *s = CHORE_getState();
    AI_state.playState = PLAYSTATE_BOOKING;
    s->flags |= CHOREFLAG_SUB_SCENE;
    s->flags &= ~(uint32_t)CHOREFLAG_CUT_CHOSEN;
    EVENT_post(EVENT_CUTSCENE_START);
    EXPECT_EQ(AI_state.playState, PLAYSTATE_FREE_KICK);
    EXPECT_EQ(s->flags & (CHOREFLAG_WAIT | CHOREFLAG_FOLLOW_UP | CHOREFLAG_SUB_SCENE), 0u);
}
