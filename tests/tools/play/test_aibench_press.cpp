// The behaviour bench's press: the free engager starts inside the ring of
// his keep-off distance, gives ground until he is out of it (to a point a
// step beyond its edge, which a holder carrying at him does not move),
// keeps the distance as it shrinks with the holder's advance, and then
// tackles. The holder dekes once he has had the ball for a while, which
// puts the tackle off by some way: the bench runs long enough for both.
#include "../benchtrace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using benchtrace::bench;
using benchtrace::expectInOrder;
using benchtrace::find;
using benchtrace::lines;

struct PressLine {
    int tick, distance, keepOff, ring;
};

// The presser's lines of the press trace, up to his tackle.
std::vector<PressLine> pressLines(const std::vector<std::string> &v, int player, int until)
{
    std::vector<PressLine> out;
    for (int i = 0; i < until && i < (int)v.size(); i++) {
        PressLine p{};
        int who = -1, holder = -1;
        if (std::sscanf(v[i].c_str(), "%d press player %d holder %d distance %d keep-off %d first-approach %d", &p.tick,
                        &who, &holder, &p.distance, &p.keepOff, &p.ring) == 6 &&
            who == player)
            out.push_back(p);
    }
    return out;
}

TEST(AiBenchPress, ThePresserDropsOutOfTheRingKeepsHisDistanceAndTackles)
{
    ToolRun r = bench("--scenario press --ticks 200 --trace actions,press");
    auto v = lines(r.out);
    expectInOrder(v, r.out,
                  {{"player 13", "ACTION_FORMATION -> ACTION_PRESS"},
                   {"press   player 13  holder  9  distance  150  keep-off  240  first-approach 1"},
                   {"press   player 13", "first-approach 0"},
                   {"player 13", "ACTION_PRESS -> ACTION_TACKLE"}});
    const int tackle = find(v, {"player 13", "ACTION_PRESS -> ACTION_TACKLE"});
    const std::vector<PressLine> seen = pressLines(v, 13, tackle);
    ASSERT_GT(seen.size(), 3u) << r.out;
    bool cleared = false;
    for (size_t i = 1; i < seen.size(); i++) {
        const PressLine &p = seen[i];
        // The distance follows the holder's advance within its bounds (he
        // carries the ball on his own way, not always straight at the goal).
        EXPECT_LE(p.keepOff, 240) << p.tick << "\n" << r.out;
        EXPECT_GE(p.keepOff, 144) << p.tick << "\n" << r.out;
        if (seen[i - 1].ring && !p.ring) {
            EXPECT_GT(p.distance, p.keepOff - 48) << p.tick << "\n" << r.out;
            cleared = true;
        }
        EXPECT_TRUE(p.ring == 0 || !cleared) << "the flag is set once, at the start: " << p.tick;
    }
    EXPECT_TRUE(cleared) << r.out;
    EXPECT_LT(seen.back().keepOff, 240) << r.out;
}

} // namespace
