// The behaviour bench's run script: the first runner's curved run to the
// near post point by point, the signal he raises there, the second runner
// leaving the step after, and the script released once both are done.
#include "../benchtrace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

using benchtrace::bench;
using benchtrace::lines;

// One "part" line of the script trace, cut into the tick it is stamped with, the part's slot, the
// player running it and the text left over. scriptLines fills these in trace order, and the tests
// tell the events apart by how the leftover text begins.
struct Line {
    unsigned tick;
    int slot, player;
    std::string rest;
};

std::vector<Line> scriptLines(const std::string &out)
{
    std::vector<Line> v;
    for (const std::string &l : lines(out)) {
        Line s{};
        char kind[8] = {};
        int used = 0;
        // The result is 4 because %n is not counted. The blank before %n skips the padding, so
        // used points at the first word after the player number. The width 7 leaves room in kind
        // for the closing null.
        if (std::sscanf(l.c_str(), "%u  script  %7s %d player %d %n", &s.tick, kind, &s.slot, &s.player, &used) == 4 &&
            std::string(kind) == "part") {
            s.rest = l.substr(used);
            v.push_back(s);
        }
    }
    return v;
}

TEST(AiBenchScript, TheNearPostRunBendsThenSignalsTheSecondRunner)
{
    ToolRun r = bench("--scenario script-near-post --ticks 600 --trace scripts");
    const std::vector<Line> v = scriptLines(r.out);
    // The start values mean "not seen yet": -1 for an index, 0 for a tick.
    int curvePoints = 0, finalAt = -1;
    unsigned raisedAt = 0, leftAt = 0;
    int first = -1, second = -1;
    for (size_t i = 0; i < v.size(); i++) {
        const Line &l = v[i];
        if (l.slot == 0) {
            first = l.player;
            if (l.rest.rfind("curve point", 0) == 0) {
                // A curve point is good only while finalAt is still -1, so one that follows the
                // final point fails here.
                EXPECT_LT(finalAt, 0) << "curve points come before the final one\n" << r.out;
                curvePoints++;
            }
            if (l.rest.rfind("final point", 0) == 0)
                finalAt = (int)i;
            if (l.rest.rfind("raises signals 0x1", 0) == 0)
                raisedAt = l.tick;
        } else if (l.slot == 1) {
            second = l.player;
            // Only the first final point of slot 1 counts as his leaving; later ones leave the
            // tick alone. With the signal raised at tick 40, he has to leave at 41.
            if (!leftAt && l.rest.rfind("final point", 0) == 0)
                leftAt = l.tick;
        }
    }
    EXPECT_GE(curvePoints, 5) << r.out;
    EXPECT_GE(finalAt, 0) << r.out;
    ASSERT_GT(raisedAt, 0u) << r.out;
    EXPECT_EQ(leftAt, raisedAt + 1) << "the second runner leaves one step after the signal\n" << r.out;
    EXPECT_NE(first, second);
    // Both parts finish, then the instance is released in that step.
    const std::vector<std::string> all = lines(r.out);
    // The release must be the very next line after part 1 finishes, so part 1 has to be the last
    // one done.
    const int done = benchtrace::find(all, {"part  1", "finished"});
    ASSERT_GE(done, 0) << r.out;
    ASSERT_LT(done + 1, (int)all.size());
    EXPECT_NE(all[done + 1].find("instance 0 of script 0 released"), std::string::npos) << r.out;
}

TEST(AiBenchScript, AnUnknownScriptIsRefused)
{
    // mkstemp writes the name it picks over the six X's, so this must be a writable array and not
    // a pointer to a literal.
    char path[] = "/tmp/aibench-script-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const char text[] = "play IN_PLAY\nscript far-post 0\n";
    // The size less one keeps the string's closing null out of the file.
    ASSERT_EQ(write(fd, text, sizeof text - 1), (ssize_t)(sizeof text - 1));
    close(fd);
    ToolRun bad = runTool("aibench", std::string("--scenario ") + path);
    unlink(path);
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.out.find("\"script\" takes near-post or near-post-follow"), std::string::npos) << bad.out;
}

} // namespace
