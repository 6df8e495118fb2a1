// mkrav and ravview as a person runs them: the game's model files listed
// with their verdict, a damaged file refused, a bad source named by line.
#include "../toolrun.h"

#include "../../tempdir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// Runs ravview, mkrav, rendershot and mktxb through runTool and looks for fragments of their
// printed text next to the exit status. Good input comes from the built model directory and the
// source tree; damaged or wrong input is made in a TempDir local to the test. In the refusal cases
// the status must be 1 and the text must name the refusal, so a tool that fails in some other way
// does not pass.
std::string data(const char *name) { return std::string(KAVO_BUILD_DIR) + "/data/models/" + name; }

TEST(RavTools, ListsTheGameModels)
{
    EXPECT_EQ(runTool("mkrav", "--help").status, 0);
    EXPECT_EQ(runTool("ravview", "--help").status, 0);
    ToolRun ball = runTool("ravview", "--list " + data("ball.rav"));
    ASSERT_EQ(ball.status, 0) << ball.out;
    // Each fragment may stand anywhere in the listing, but the verdict carries its line breaks, so
    // ok must fill a line of its own.
    for (const char *want : {"textures 1: 0 ball", "object ball: 1 nodes", "part ball: 1 frames",
                             "group 0: ", "(ball)", "library: model ball takes 1 parts: ball", "\nok\n"})
        EXPECT_NE(ball.out.find(want), std::string::npos) << want << "\n" << ball.out;
    ToolRun test = runTool("ravview", "--list " + data("test.rav"));
    ASSERT_EQ(test.status, 0) << test.out;
    for (const char *want : {"materials 2", "node 2: parent node 1", "part flag: 7 frames", "frame table: 1 4",
                             "sub-blocks by command 1:0 2:0 3:0 4:1", "library: model figure takes 4 parts"})
        EXPECT_NE(test.out.find(want), std::string::npos) << want << "\n" << test.out;
}

TEST(RavTools, RefusesDamageAndBadSources)
{
    TempDir dir;
    std::ifstream in(data("cube.rav"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A model that could not be opened reads as an empty string and stops here, before half of
    // nothing is taken for damage.
    ASSERT_GT(bytes.size(), 100u);
    dir.write("cut.rav", bytes.substr(0, bytes.size() / 2));
    ToolRun r = runTool("ravview", "--list " + (dir / "cut.rav"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("refused: "), std::string::npos) << r.out;
    // Four lines the tool accepts come first, so the message has to count to the fifth, where the
    // mesh is unknown.
    dir.write("bad.txt", "texture a\nobject o\nnode slot 0\npart p\nmesh cone 1 2 3\n");
    r = runTool("mkrav", (dir / "bad.txt") + " " + (dir / "bad.rav"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("line 5: unknown mesh cone"), std::string::npos) << r.out;
}

TEST(RavTools, RendershotDrawsAModelAndMktxbWritesTheDemo)
{
    TempDir dir;
    ToolRun r = runTool("rendershot", "--driver soft --model " + data("ball.rav") + " --object ball --eye 0,20,-60 " +
                                          (dir / "ball.png"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_GT(dir.read("ball.png").size(), 1000u);
    // The model file is the one that just drew; only the object name is wrong.
    r = runTool("rendershot", "--driver soft --model " + data("ball.rav") + " --object goal " + (dir / "x.png"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("no object \"goal\""), std::string::npos) << r.out;
    EXPECT_EQ(runTool("mktxb", "--help").status, 0);
    r = runTool("mktxb", std::string(KAVO_SOURCE_DIR) + "/datasrc/anims/demo.txt " + (dir / "demo.txb"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("1 animations, 2 targets, 3 slot names"), std::string::npos) << r.out;
}

} // namespace
