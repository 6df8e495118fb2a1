// The commentary's words fit the situations that ask for them: every line
// a score table reads says that score, the kick-off lines say which half
// starts, and the cues that can come before any period name none of the
// pre-match rituals. Read from the demo script the build voices
// (datasrc/audio/speech/lines.txt).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Every line's takes, lower case.
std::map<int, std::vector<std::string>> readScript()
{
    std::map<int, std::vector<std::string>> lines;
    std::ifstream in(std::string(KAVO_SOURCE_DIR) + "/datasrc/audio/speech/lines.txt");
    for (std::string text; std::getline(in, text);) {
        std::istringstream words(text);
        int line = -1, kind = -1;
        if (text.empty() || text[0] == '#' || !(words >> line >> kind))
            continue;
        std::string rest;
        std::getline(words, rest);
        std::transform(rest.begin(), rest.end(), rest.begin(), [](unsigned char c) { return (char)std::tolower(c); });
        std::istringstream takes(rest);
        for (std::string take; std::getline(takes, take, '|');)
            lines[line].push_back(take);
    }
    return lines;
}

const char *const numbers[] = {"nil", "one", "two", "three", "four", "five"};

// What a score sounds like: "four three", "two nil", "three all".
std::string scoreWords(int hi, int lo)
{
    return std::string(numbers[hi]) + " " + (hi == lo ? "all" : numbers[lo]);
}

struct Reader {
    const char *situation;
    int line;
    int hi, lo;
};

// The score tables of the commentary: the recap after a goal, the recap of
// a side that has pulled one back, and the shoot-out's score.
std::vector<Reader> scoreReaders()
{
    std::vector<Reader> r;
    int line = 1646; // 1-0, 1-1, 2-0 .. 5-5
    for (int hi = 1; hi <= 5; hi++)
        for (int lo = 0; lo <= hi; lo++)
            r.push_back({"score recap", line++, hi, lo});
    line = 1759;
    for (int hi = 2; hi <= 5; hi++)
        for (int lo = 1; lo < hi; lo++)
            r.push_back({"pulled-back recap", line++, hi, lo});
    const int shootout[][3] = {{1898, 1, 0}, {1899, 1, 1}, {1900, 2, 0}, {1901, 2, 1}, {1902, 2, 2}, {1903, 3, 1},
                               {1904, 3, 2}, {1905, 3, 3}, {1906, 4, 3}, {1907, 4, 4}, {1908, 5, 5}};
    for (const auto &s : shootout)
        r.push_back({"shoot-out score", s[0], s[1], s[2]});
    return r;
}

TEST(LineTexts, EveryScoreLineSaysItsScore)
{
    const auto script = readScript();
    ASSERT_GT(script.size(), 900u);
    const std::vector<Reader> readers = scoreReaders();
    ASSERT_EQ(readers.size(), 20u + 10u + 11u);
    for (const Reader &r : readers) {
        ASSERT_TRUE(script.count(r.line)) << "line " << r.line << " (" << r.situation << ") is not in the script";
        for (const std::string &take : script.at(r.line))
            EXPECT_NE(take.find(scoreWords(r.hi, r.lo)), std::string::npos)
                << "line " << r.line << ", read by the " << r.situation << " at " << r.hi << "-" << r.lo << ", says \""
                << take << "\"";
    }
}

TEST(LineTexts, PeriodLinesFitTheirPeriod)
{
    const auto script = readScript();
    auto every = [&](int line, auto test) {
        ASSERT_TRUE(script.count(line)) << line;
        for (const std::string &take : script.at(line))
            EXPECT_TRUE(test(take)) << "line " << line << ": \"" << take << "\"";
    };
    auto says = [](const char *w) { return [w](const std::string &t) { return t.find(w) != std::string::npos; }; };
    auto never = [](const char *w) { return [w](const std::string &t) { return t.find(w) == std::string::npos; }; };
    every(1079, never("second")); // the first kick-off
    every(1080, says("second half"));
    // Cut-scene cues that open any period, the second half's too.
    for (int line : {975, 801})
        every(line, never("anthem"));
    // A friendly between two clubs, and the same club's two sides.
    for (int line : {1294, 1295})
        every(line, never("club"));
    every(175, says("same club"));
}

} // namespace
