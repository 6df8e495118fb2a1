// The user-file tool on a game folder of the built data: the settings file
// written, every region listed ok, loaded back; a damaged section named and
// the file left as it was; a saved game written and listed.
#include "../../tempdir.h"
#include "../toolrun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// A game folder: the built data, a user directory of its own.
struct GameFolder : TempDir {
    GameFolder() { std::filesystem::create_directory_symlink(std::string(KAVO_BUILD_DIR) + "/data", path + "/data"); }
};

} // namespace

TEST(UserFileTool, SaveShowAndLoad)
{
    EXPECT_EQ(runTool("userfile", "--help").status, 0);
    EXPECT_EQ(runTool("userfile", "").status, 2);
    EXPECT_EQ(runTool("userfile", "save-game /nowhere 20").status, 2);

    GameFolder dir;
    ToolRun save = runTool("userfile", "save " + dir.path);
    ASSERT_EQ(save.status, 0) << save.out;
    const std::string file = dir.read("user/KAVO02");
    ASSERT_EQ(file.size(), 109516u);

    ToolRun show = runTool("userfile", "show " + dir / "user/KAVO02");
    ASSERT_EQ(show.status, 0) << show.out;
    EXPECT_EQ(show.out.find("damaged"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("header   at   6000,    16 bytes: ok"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("options  at   6016,  2160 bytes: ok"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("section 0x004 team                 at  27072, 11232 bytes: ok, delta 192 bytes, 1 entries"),
              std::string::npos)
        << show.out;
    EXPECT_NE(show.out.find("12/31/99 11:59"), std::string::npos) << show.out;

    ToolRun load = runTool("userfile", "load " + dir.path);
    ASSERT_EQ(load.status, 0) << load.out;
    EXPECT_NE(load.out.find("Harbour Town"), std::string::npos) << load.out;

    // One byte in the zero tail of the player section.
    std::string damaged = file;
    damaged[38304 + 13352 - 1] ^= 1;
    dir.write("user/KAVO02", damaged);
    show = runTool("userfile", "show " + dir / "user/KAVO02");
    EXPECT_NE(show.out.find("section 0x008 player               at  38304, 13352 bytes: damaged"), std::string::npos) << show.out;
    load = runTool("userfile", "load " + dir.path);
    EXPECT_EQ(load.status, 1) << load.out;
    EXPECT_NE(load.out.find("result -11"), std::string::npos) << load.out;
    EXPECT_NE(load.out.find("section of player is damaged"), std::string::npos) << load.out;
    EXPECT_NE(load.out.find("Harbour Town"), std::string::npos) << "the other regions apply: " << load.out;
    EXPECT_EQ(dir.read("user/KAVO02"), damaged) << "loading writes nothing";
}

// A season saved and loaded back; saves that could not be loaded back are
// refused and write nothing: no competition running, a league that does not
// exist.
TEST(UserFileTool, SavedGames)
{
    GameFolder dir;
    ASSERT_EQ(runTool("userfile", "save " + dir.path).status, 0);
    ToolRun save = runTool("userfile", "save-season " + dir.path + " 13 11 3");
    ASSERT_EQ(save.status, 0) << save.out;
    EXPECT_EQ(dir.read("user/game0003.01").size(), 149036u);
    ToolRun games = runTool("userfile", "games " + dir.path);
    EXPECT_NE(games.out.find("slot  3: "), std::string::npos) << games.out;
    EXPECT_NE(games.out.find("slot  4: empty"), std::string::npos) << games.out;
    ToolRun load = runTool("userfile", "load-game " + dir.path + " 3");
    EXPECT_EQ(load.status, 0) << load.out;
    EXPECT_EQ(runTool("userfile", "load-game " + dir.path + " 4").status, 1);

    const std::string profile = dir.read("user/KAVO02");
    for (const std::string &args : {"save-game " + dir.path + " 4", "save-season " + dir.path + " 99999 11 4",
                                   "save-season " + dir.path + " 99999 11 3"}) {
        ToolRun refused = runTool("userfile", args);
        EXPECT_EQ(refused.status, 1) << args << "\n" << refused.out;
        EXPECT_EQ(refused.out.find(": ok"), std::string::npos) << args << "\n" << refused.out;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/user/game0004.01"));
    EXPECT_EQ(dir.read("user/KAVO02"), profile) << "no slot changed";
    load = runTool("userfile", "load-game " + dir.path + " 3");
    EXPECT_EQ(load.status, 0) << "slot 3 keeps its season\n" << load.out;
}
