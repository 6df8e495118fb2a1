// mkscene: the game's scene archive shown back as text compiles to the same
// bytes, bad sources fail the build, and a goal scene plays to its end.
#include "../../tempdir.h"
#include "../toolrun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Takes the built scene archive through mkscene's three commands, show, build and play, and checks
// what comes out. The round trip cuts the shown text into one source file a member and builds a
// new archive from that directory. The error cases build one faulty source each, and the last test
// reads the play log line by line to check the order of its events. The archive and the motion
// bank come from the build tree and have to be there first.
const std::string kArchive = std::string(KAVO_BUILD_DIR) + "/data/cmn/be/aiscript.viv";

// Gives an empty string for a file that cannot be opened, so the comparison of two archives comes
// after both were used with success.
std::string readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(MkScene, EverySceneRoundTripsThroughItsText)
{
    EXPECT_EQ(runTool("mkscene", "--help").status, 0);
    ToolRun shown = runTool("mkscene", "show " + kArchive);
    ASSERT_EQ(shown.status, 0) << shown.out;
    // One source file a member, built again into a second archive.
    TempDir dir;
    std::istringstream in(shown.out);
    std::string line, member;
    std::ofstream out;
    int members = 0;
    while (std::getline(in, line)) {
        if (line.rfind("# ", 0) == 0) {
            // Drops "# " in front and ".scn" behind: "# goal.scn" has 10 characters, and 10 - 2 -
            // 4 leaves the 4 of "goal".
            member = line.substr(2, line.size() - 2 - 4); // NAME.scn
            // open() fails on a stream that is still open, so the last member is closed first. On
            // the first header nothing is open and close() sets the fail bit, which a successful
            // open() clears again.
            out.close();
            out.open(dir / (member + ".txt"));
            members++;
            continue;
        }
        out << line << "\n";
    }
    // Flushes the last member; without this the build could read a file cut short.
    out.close();
    EXPECT_EQ(members, 5);
    ToolRun built = runTool("mkscene", "build " + dir.path + " " + (dir / "again.viv"));
    ASSERT_EQ(built.status, 0) << built.out;
    EXPECT_EQ(readAll(dir / "again.viv"), readAll(kArchive));
}

TEST(MkScene, BadSourcesFailTheBuild)
{
    // Each source is sound up to its one fault: the falling keys go from 3 to 1, place gets two
    // operands, and use-path names path 0 where no path is defined.
    const struct {
        const char *what, *text, *message;
    } cases[] = {
        {"unknown motion", "type 8\nlast-key 4\nanim NOSUCHCLIP\ncamera\n", "not in the match's motion bank"},
        {"unknown event", "type 8\nlast-key 4\nfigures\nkey 0\n  jump 0 1\ncamera\n", "unknown figure event"},
        {"falling keys", "type 8\nlast-key 4\ncamera\nkey 3\n  roll 0\nkey 1\n  roll 0\n", "keys must rise"},
        {"too few operands", "type 8\nlast-key 4\ncamera\nkey 0\n  place 1 2\n", "too few operands"},
        {"a path index beyond", "type 8\nlast-key 4\ncamera\nkey 0\n  use-path 0 0\n", "refuse"},
    };
    const std::string bank = std::string(KAVO_BUILD_DIR) + "/data/cmn/be/moai.viv";
    for (const auto &c : cases) {
        // build takes a whole directory, so each case gets its own, with a.txt as the one source
        // in it.
        TempDir dir;
        std::ofstream(dir / "a.txt") << c.text;
        ToolRun r = runTool("mkscene", "build " + dir.path + " " + (dir / "out.viv") + " --bank " + bank);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.what << ": " << r.out;
    }
}

TEST(MkScene, PlaysTheGoalSceneToItsEnd)
{
    ToolRun r = runTool("mkscene", "play " + kArchive + " --kind 13 --seed 3");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("scenes filed: 5"), std::string::npos) << r.out;
    // Events in key order, the first key at tick 4, the end after the last.
    std::istringstream in(r.out);
    std::string line;
    // Starting at -1 lets key 0 count as in order.
    int lastKey = -1, lastTick = 0, events = 0, cameraLines = 0;
    bool firstKey = false, ended = false, ordered = true;
    while (std::getline(in, line)) {
        int tick = 0, key = 0;
        char stream[16] = {};
        // A result of 3 means an event line; others, such as the "first key" line, stop matching
        // sooner and are skipped. %15s leaves room for the ending zero in the 16 characters.
        if (std::sscanf(line.c_str(), "  tick %d key %d %15s", &tick, &key, stream) == 3) {
            // Key k may not come before tick 4 * (k + 1): key 0 at 4, key 1 at 8, key 2 at 12.
            // Equal keys and ticks are allowed, and one failure keeps ordered false to the end.
            ordered &= key >= lastKey && tick >= lastTick && tick >= 4 * (key + 1);
            lastKey = key;
            lastTick = tick;
            events++;
        }
        cameraLines += line.find("camera command 0x") != std::string::npos;
        firstKey |= line.find("tick    4 first key") != std::string::npos;
        ended |= line.find(" end") != std::string::npos && line.find("tick") != std::string::npos;
    }
    // ordered starts as true and would stay so with no event lines at all, so their number is
    // checked as well.
    EXPECT_GT(events, 5);
    EXPECT_TRUE(ordered) << r.out;
    EXPECT_GT(cameraLines, 0);
    EXPECT_TRUE(firstKey) << r.out;
    EXPECT_TRUE(ended) << r.out;
    EXPECT_NE(r.out.find("state 1 after"), std::string::npos) << r.out;
}

} // namespace
