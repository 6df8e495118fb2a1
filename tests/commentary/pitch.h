// Two teams on a standard pitch for the commentary's situation tests, the
// director's hooks recorded, and every line it asks for, queues or speaks.
#pragma once

#include "../match/twoteams.h"
#include "harness.h"

#include "commentary/ambience.h"
#include "commentary/effects.h"
#include "match/actor.h"
#include "match/ai.h"
#include "match/ball.h"
#include "match/rules/narr.h"

#include <string>
#include <vector>

namespace pitch {

// Catches what the commentary sends out in three global lists: hook calls in hookCalls, traced
// lines in lineTrace and spoken names in names. The Match fixture puts two teams on the pitch,
// resets the ball and rule state, installs the recorders, starts the commentary and then empties
// the lists, so that a test reads what its own steps caused. The lists outlive a test, which makes
// that clearing in SetUp the border between one test and the next. asked and callsOf return
// filtered copies in the recorded order.
struct HookCall {
    std::string hook;
    int a, b, c, d, e;
};
inline std::vector<HookCall> hookCalls;

// Arguments fill a to e in the order the hook receives them and the rest are zero: positional(0,
// 50, p, v) is stored as "sfx" with a 0 and b 50.
inline void crowdEvent(int i, int v) { hookCalls.push_back({"event", i, v, 0, 0, 0}); }
inline void positional(int k, int s, int p, int v) { hookCalls.push_back({"sfx", k, s, p, v, 0}); }
inline void reaction(int i, int v) { hookCalls.push_back({"reaction", i, v, 0, 0, 0}); }
inline void model(int l) { hookCalls.push_back({"model", l, 0, 0, 0, 0}); }
inline void level(int l) { hookCalls.push_back({"level", l, 0, 0, 0, 0}); }
inline void chant(int s, int d, int p, int l, int v) { hookCalls.push_back({"chant", s, d, p, l, v}); }
inline void fade(int t) { hookCalls.push_back({"fade", t, 0, 0, 0, 0}); }
inline void duck(int a, int d, int b, int r) { hookCalls.push_back({"duck", a, d, b, r, 0}); }
// The initialiser goes by position. Some hooks share a signature, such as model and level, so a
// swapped pair would still compile and record under the wrong name.
inline const AiaudHooks recordingHooks = {crowdEvent, positional, reaction, model, level, chant, fade, duck};

inline std::vector<AiaudLineTrace> lineTrace;
inline void onLine(const AiaudLineTrace *e) { lineTrace.push_back(*e); }

// The lines asked for (requested or queued), in order.
inline std::vector<int> asked()
{
    std::vector<int> out;
    for (const AiaudLineTrace &e : lineTrace)
        if (e.kind != AIAUD_TRACE_FLUSH)
            out.push_back(e.line);
    return out;
}
inline bool wasAsked(int line)
{
    for (int l : asked())
        if (l == line)
            return true;
    return false;
}
inline std::vector<HookCall> callsOf(const std::string &hook)
{
    std::vector<HookCall> out;
    for (const HookCall &c : hookCalls)
        if (c.hook == hook)
            out.push_back(c);
    return out;
}

// Names said through the speech player: (database id, row).
inline std::vector<std::pair<int, int>> names;
inline int nameAccept = 1;
inline int playName(int id, int row)
{
    // Logged before the answer is given, so a name refused with nameAccept 0 is in the list too.
    names.push_back({id, row});
    return nameAccept;
}
inline const AiaudSpeechPlayer speaker = {harness::takeCount, harness::playLine, harness::isBusy, harness::playTime,
                                          playName};

class Match : public harness::Commentary {
protected:
    int actors[AI_PLAYERS];
    void SetUp() override
    {
        harness::Commentary::SetUp();
        ASSERT_TRUE(twoteams::setUp(actors));
        harness::apply(harness::Match{});
        AI_clock.periodSeconds = 600;
        AI_clock.matchSeconds = 600;
        for (int t = 0; t < 2; t++)
            AI_teams[t].playerCount = AI_TEAM_PLAYERS;
        for (int i = 0; i < AI_PLAYERS; i++) {
            AI_players[i].action = 0;
            MATCHSETUP_sides[i / AI_TEAM_PLAYERS].squad[i % AI_TEAM_PLAYERS].imageFlag = 1;
            // Row r of a team stands at x = 200r - 1000, so row 0 is at -1000 and row 5 at 0.
            place(i, (i % AI_TEAM_PLAYERS) * 200 - 1000, i < AI_TEAM_PLAYERS ? -2000 : 2000);
        }
        BALL_state.prevHolder = BALL_state.prevHolder2 = AI_NONE;
        BALL_state.lastKicker = AI_NONE;
        BALL_state.peakHeight = 0;
        BALL_state.path.goalTick = BALL_state.path.frameHitTick = -1;
        AI_state.playState = PLAYSTATE_IN_PLAY;
        AI_state.ownGoalPlayer = AI_NONE;
        NARR_reset();
        AIAUD_adjustTuning(AIAUD_tuning(), 0);
        AIAUD_setSpeechPlayer(&speaker);
        AIAUD_setCallbacks(&recordingHooks);
        AIAUD_init(nullptr);
        AIAUD_adjustTuning(AIAUD_tuning(), 0);
        AIAUD_setMaxTakes(1);
        AIAUD_startMatch();
        // startMatch sets this to 600, so the longer silence has to be written after it.
        AIAUD_state.silenceTicks = 1000;
        hookCalls.clear();
        lineTrace.clear();
        names.clear();
        nameAccept = 1;
        harness::speech.defaultTakes = 1;
        AIAUD_setLineTrace(onLine);
    }
    void TearDown() override
    {
        AIAUD_setCallbacks(nullptr);
        twoteams::tearDown(actors);
        harness::Commentary::TearDown();
    }
    void place(int p, int32_t x, int32_t z)
    {
        const WorldPos at{x, 0, z};
        ACTOR_place(AI_players[p].actor, 1, &at);
    }
    static void ballAt(int32_t x, int32_t z, int32_t y = 0)
    {
        // Height is the last argument and defaults to the ground, while WorldPos takes it in the
        // middle.
        BALL_state.pos = WorldPos{x, y, z};
    }
    // A player's velocity (16.16 per tick) as the carrier commentary reads it.
    void moving(int p, Fixed vx, Fixed vz)
    {
        AIActor *a = ACTOR_get(AI_players[p].actor);
        a->velocity.dx = vx;
        a->velocity.dz = vz;
        // The sum of the two parts, not the root of their squares: 3 and -4 give 7.
        a->velocity.dist = (vx < 0 ? -vx : vx) + (vz < 0 ? -vz : vz);
    }
};

} // namespace pitch
