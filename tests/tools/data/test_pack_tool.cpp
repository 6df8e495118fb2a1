// The pack tool, run as the data build runs it.
#include "../toolrun.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs the pack tool through runTool and judges it by exit status, printed text and the files it
// leaves. Each test gets an empty directory from the fixture, writes its inputs there or takes a
// built data file, and passes the paths in one argument string. The statuses kept apart are 0 for
// success, 1 for a file that cannot be used and 2 for wrong arguments.
ToolRun run(const std::string &args)
{
    return runTool("pack", args);
}


// A file that cannot be opened gives an empty string, just as an empty file does.
std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream closes at the end of the statement, so the bytes are written out before the
// tool runs.
void spit(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

class PackTool : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override
    {
        // Test name and process id keep test processes running side by side out of each other's
        // directories.
        dir = ::testing::TempDir() + "packtool_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + std::to_string(getpid());
        ASSERT_EQ(system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
    }
    void TearDown() override { (void)!system(("rm -rf '" + dir + "'").c_str()); }
};

} // namespace

TEST_F(PackTool, PacksAndUnpacksAGameDataFile)
{
    std::string src = std::string(KAVO_BUILD_DIR) + "/data/cmn/ini.big";
    std::string original = slurp(src);
    ASSERT_FALSE(original.empty());
    ToolRun r = run("'" + src + "' '" + dir + "/ini.pak'");
    ASSERT_EQ(r.status, 0) << r.out;
    std::string packed = slurp(dir + "/ini.pak");
    EXPECT_EQ((unsigned char)packed[0], 0x10);
    EXPECT_EQ((unsigned char)packed[1], 0xFB);

    // One call takes a packed and an unpacked file; being unpacked is reported but does not fail
    // it.
    r = run("--info '" + dir + "/ini.pak' '" + src + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("type 0x10 (LZ)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(": ok"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("not packed"), std::string::npos) << r.out;

    r = run("--unpack '" + dir + "/ini.pak' '" + dir + "/ini.big'");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(slurp(dir + "/ini.big") == original);
}

TEST_F(PackTool, ReportsDamagedAndUnpackedFiles)
{
    std::string text(5000, 'a');
    // Every seventh byte is set anew, the rest stay 'a': index 7 gives 'h', and 28 gives 'c'
    // because 28 % 26 is 2.
    for (size_t i = 0; i < text.size(); i += 7)
        text[i] = (char)('a' + i % 26);
    spit(dir + "/plain.txt", text);
    ASSERT_EQ(run("'" + dir + "/plain.txt' '" + dir + "/plain.pak'").status, 0);
    std::string packed = slurp(dir + "/plain.pak");
    // Only the tail is lost, so the file still starts like a packed one.
    spit(dir + "/cut.pak", packed.substr(0, packed.size() - 3));

    ToolRun r = run("--info '" + dir + "/cut.pak'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("DAMAGED"), std::string::npos) << r.out;
    r = run("--unpack '" + dir + "/cut.pak' '" + dir + "/out.txt'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("damaged packed data"), std::string::npos) << r.out;
    // A refused unpack must leave no output file behind.
    EXPECT_NE(access((dir + "/out.txt").c_str(), F_OK), 0);
    r = run("--unpack '" + dir + "/plain.txt' '" + dir + "/out.txt'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("is not packed"), std::string::npos) << r.out;
    r = run("'" + dir + "/missing' '" + dir + "/out.pak'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("cannot read"), std::string::npos) << r.out;
}

TEST_F(PackTool, EmptyFileStaysEmptyAndHelpIsShown)
{
    spit(dir + "/empty", "");
    ASSERT_EQ(run("'" + dir + "/empty' '" + dir + "/empty.pak'").status, 0);
    EXPECT_EQ(slurp(dir + "/empty.pak"), "");
    ToolRun r = run("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("usage: pack IN OUT"), std::string::npos);
    EXPECT_EQ(run("").status, 2);
    EXPECT_EQ(run("--bogus a b").status, 2);
}
