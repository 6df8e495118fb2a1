// Checks on the project tree itself.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

// Code, tests, docs and data sources speak as this system's own: they never
// refer to the written description the game was built from, its numbered
// parts or its pieces.
TEST(ProjectTree, NoTrackedFileMentionsTheWrittenDescription)
{
    std::string cmd = std::string("cd '") + KAVO_SOURCE_DIR +
                      "' && git ls-files -z 2>/dev/null | xargs -0 grep -nIE "
                      "'Part [0-9]+\\.[0-9]+|piece-0[0-9]|shared/" "spec|specifi" "cation' 2>/dev/null";
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string hits;
    std::array<char, 512> buf{};
    while (fgets(buf.data(), (int)buf.size(), p))
        hits += buf.data();
    pclose(p);
    EXPECT_EQ(hits, "") << "lines that mention the written description:\n" << hits;
}
