// The commentary's words fit the situations that ask for them: every line
// a score table reads says that score, the kick-off lines say which half
// starts, and the cues that can come before any period name none of the
// pre-match rituals. Read from the demo script the build voices
// (datasrc/audio/speech/lines.txt).
#include "script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace {

std::map<int, std::vector<std::string>> readScript(std::map<int, int> *kinds = nullptr)
{
    return script::read(kinds);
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
    // The occasion lines of a one-off match are followed by the two teams'
    // names ("... between" home "and" away), so that a friendly calls them.
    std::map<int, int> kinds;
    readScript(&kinds);
    for (int line : {1294, 1295, 1297, 1298}) {
        EXPECT_EQ(kinds[line], 5) << line;
        for (const std::string &take : script.at(line)) {
            const char last = take[take.find_last_not_of(' ')];
            EXPECT_TRUE(last != '.' && last != '!') << "line " << line << " ends before the names: \"" << take << "\"";
        }
    }
}

// The situations that ask for a line by its number, and what a line said
// there must name (any one of the words, in every take). Taken from the
// commentary's analysis steps: a line said in one situation must not speak
// of another (a frame strike that does not know bar from post, a penalty
// that is not a shot from play).
struct Situation {
    int line;
    const char *situation;
    std::vector<const char *> words;
};

const std::vector<Situation> &situations()
{
    static const std::vector<Situation> table = {
        {780, "an offside", {"offside"}},
        {1449, "a one-two: the first player's name again within 360 ticks", {"one-two", "give and go"}},
        {1538, "the same dribbler beating another man", {"again"}},
        {1536, "a carrier with only the keeper ahead", {"keeper", "goalkeeper"}},
        {1546, "a carrier with nobody ahead", {"nobody", "clean through"}},
        {1547, "a carrier past the keeper", {"keeper", "goalkeeper"}},
        {1244, "a goalkeeper running with the ball", {"keeper", "goalkeeper"}},
        {1253, "a goalkeeper carrying it out of his area", {"out of his area"}},
        {1243, "a goalkeeper's long kick", {"keeper", "goalkeeper"}},
        {1254, "a goalkeeper finding a team-mate", {"keeper", "goalkeeper"}},
        {729, "a clearance off the goal line", {"line"}},
        {1401, "a throw-in given", {"throw-in"}},
        {730, "a throw-in deep in the opponents' half", {"throw-in"}},
        {1417, "a throw-in near a side's own goal", {"throw-in"}},
        {1378, "an early corner", {"corner"}},
        {1361, "a low cross", {"low"}},
        {1360, "a cross that follows an earlier one", {"again", "another"}},
        {1365, "a cross that follows an earlier one", {"again", "once more"}},
        {1362, "a cross played back toward the crosser's own goal", {"back"}},
        {1399, "a goal kick that lands short", {"short"}},
        {1402, "a goal kick that lands deep in the other half", {"goal kick"}},
        {1404, "a goal kick that lands in midfield", {"goal kick"}},
        {728, "a clearance from inside a side's own area", {"area", "danger"}},
        {1410, "a throw-in intercepted", {"throw"}},
        {1418, "a throw-in that reaches a team-mate in the area", {"throw"}},
        {1419, "a long throw-in that reaches a team-mate", {"throw"}},
        {1391, "the ball played back into the area after a save", {"back"}},
        {1371, "the loose ball after a save cut out outside the area", {"loose", "rebound"}},
        {1434, "a cross met in the goal mouth", {"goal mouth", "six-yard"}},
        {1435, "a cross met in the goal mouth", {"goal mouth", "six-yard"}},
        {1450, "a square pass from one side of the pitch to the other", {"across", "crossfield"}},
        {1445, "a long forward ball into the other half", {"long ball", "over the top"}},
        {1460, "a shot over the bar", {"over"}},
        {1464, "a shot wide", {"wide", "missed"}},
        {1461, "a frame strike that goes in (bar or post)", {"woodwork", "frame"}},
        {461, "the remark after a frame strike that goes in", {"woodwork", "frame"}},
        {1462, "a frame strike that stays out", {"woodwork", "frame"}},
        {460, "the remark after a frame strike that stays out", {"woodwork", "frame"}},
        {1322, "a shot off the frame and in", {"woodwork", "frame"}},
        {1323, "a shot off the frame and out", {"woodwork", "frame"}},
        {1348, "the frame struck again, and in", {"again"}},
        {739, "a shot blocked by the wall", {"wall"}},
        {1130, "a goal", {"goal", "it's in"}},
        {1131, "an own goal", {"own goal", "off a defender"}},
        {192, "a second own goal", {"own goal"}},
        {1025, "an own goal in extra time", {"extra time"}},
        {1479, "a penalty scored", {"spot", "penalty"}},
        {1480, "a penalty scored that may decide the match", {"penalty"}},
        {1482, "a penalty placed past the keeper", {"spot", "penalty"}},
        {1483, "a penalty low and hard", {"low"}},
        {1484, "a penalty scored", {"penalty"}},
        {1485, "a penalty in off the keeper", {"keeper"}},
        {1486, "a penalty scored", {"spot", "penalty"}},
        {1487, "a penalty with the keeper on the wrong side", {"wrong way"}},
        {1488, "a penalty into the top corner", {"top corner"}},
        {455, "the remark after a penalty", {"keeper"}},
        {456, "the remark after a penalty into the top corner", {"keeper"}},
        {1195, "a goalkeeper scoring up front", {"goalkeeper"}},
        {1196, "a goalkeeper scoring from distance in a match it may decide", {"goalkeeper"}},
        {1198, "a goalkeeper scoring from distance", {"goalkeeper"}},
        {756, "a player sent off", {"sent off"}},
        {751, "a red card for a tackle from behind", {"red"}},
        {29, "a yellow card for a bad tackle", {"yellow"}},
        {785, "a penalty and a card", {"penalty"}},
        {786, "the penalty taker steps up", {"penalty"}},
        {48, "a penalty when both sides have conceded one", {"penalty"}},
        {1062, "the end of the first period of extra time", {"extra time"}},
        {1063, "the end of extra time", {"extra time"}},
        {1023, "a draw after extra time", {"penalties"}},
        {133, "a golden goal that decides the tie", {"golden goal"}},
        {1209, "the half-time look back", {"first half"}},
        {161, "a title won", {"title"}},
        {1021, "a win that keeps a side top of the table with games to play", {"top"}},
        // The end of a match in a competition.
        {876, "a cup final won", {"cup"}},
        {867, "a cup final lost", {"lost the final"}},
        {894, "a semi-final won", {"final"}},
        {131, "the stage remark of a semi-final won", {"final"}},
        {132, "the stage remark of a quarter-final won", {"semi-final"}},
        {122, "the stage remark of a semi-final lost", {"semi-final"}},
        {121, "the stage remark of a quarter-final lost", {"quarter-final"}},
        {905, "a match lost but the tie won on aggregate", {"aggregate"}},
        {915, "a match won but the tie lost on aggregate", {"aggregate"}},
        {819, "a group match won, in a qualifying place", {"in a qualifying place"}},
        {812, "a group match lost, out of the qualifying places", {"outside the qualifying places"}},
        {1017, "a league win that takes a side top", {"top of the table"}},
        {1019, "a league win in the season's first game", {"start"}},
        {1008, "a league win on the last day, finishing second", {"second", "runners-up"}},
        {990, "a league defeat on the last day, finishing bottom", {"bottom"}},
        {1006, "a league win on the last day, finishing in the bottom third", {"bottom third"}},
        {1007, "a league win on the last day, finishing mid-table", {"mid-table"}},
        {155, "the last day's table remark (at the top or in mid-table)", {"season"}},
        {962, "the full-time remark of a draw", {"even", "draw", "level"}},
        {954, "the full-time remark of a one-goal defeat", {"beaten", "defeat"}},
        {964, "the full-time remark of a one-goal win", {"edged", "win"}},
        {958, "a shoot-out lost to a penalty scored", {"lost the shoot-out"}},
        {960, "a shoot-out lost to a penalty saved", {"saved"}},
        {971, "a shoot-out won with a penalty saved", {"saved"}},
        {851, "a cup shoot-out lost to a penalty saved", {"saved"}},
        {883, "a final's shoot-out won with a penalty missed", {"missed"}},
        {965, "a golden goal won", {"golden goal"}},
        {956, "a golden own goal lost", {"own goal"}},
        {878, "a final won with an own goal in extra time", {"own goal"}},
        {957, "a forfeit: the side down to six players", {"six players"}},
        {967, "a forfeit: the other side down to six players", {"six players"}},
        {1016, "a league leader winning by forfeit", {"top of the table"}},
    };
    return table;
}

TEST(LineTexts, EveryLineSaysWhatItsSituationIs)
{
    const auto script = readScript();
    for (const Situation &s : situations()) {
        ASSERT_TRUE(script.count(s.line)) << "line " << s.line << " (" << s.situation << ") has no words";
        for (const std::string &take : script.at(s.line)) {
            const bool fits = std::any_of(s.words.begin(), s.words.end(),
                                          [&](const char *w) { return take.find(w) != std::string::npos; });
            EXPECT_TRUE(fits) << "line " << s.line << ", said for " << s.situation << ", says \"" << take << "\"";
        }
    }
    // A frame strike is said by the side of the frame nowhere: it may have
    // been either.
    for (int line : {460, 461, 1322, 1323, 1461, 1462, 1463})
        for (const std::string &take : script.at(line))
            EXPECT_TRUE(take.find("post") == std::string::npos && take.find("bar") == std::string::npos)
                << "line " << line << ": \"" << take << "\"";
}

// Whether a take says a word as a word ("out", not "outside" or
// "shoot-out").
bool saysWord(const std::string &take, const std::string &word)
{
    auto inWord = [](char c) { return std::isalpha((unsigned char)c) || c == '-'; };
    for (size_t at = take.find(word); at != std::string::npos; at = take.find(word, at + 1)) {
        const size_t end = at + word.size();
        const bool before = at == 0 || !inWord(take[at - 1]);
        const bool after = end == take.size() || !inWord(take[end]);
        if (before && after)
            return true;
    }
    return false;
}

// The lines that close a match in a competition (the verdicts at full time,
// the forfeit, the shoot-out and the golden goal), by what the result means
// for the side the commentary follows: through (or the cup won), out (or
// the final lost), the tie still open.
const std::vector<int> through = {
    919, 905, 908, 894, 886, 887, 866, 852, 855, 876, 913, 899, 890, 885, 879, 860, 846, 916, 917,
    918, 891, 892, 893, 882, 883, 884, 863, 864, 865, 969, 970, 971, 972, 909, 910, 888, 889, 877,
    878, 856, 857, 965, 966, 967, 127, 128, 129, 130, 131, 132, 133, 134};
const std::vector<int> out = {915, 901, 907, 848, 854, 867, 912, 898, 870, 859, 845, 902, 903, 904, 872, 873,
                              874, 849, 850, 851, 958, 959, 960, 961, 895, 896, 868, 869, 842, 843, 955,
                              956, 957, 119, 120, 121, 122, 123, 124, 125, 126};
const std::vector<int> open = {914, 900, 906, 861, 847, 853, 911, 897, 858, 844};

TEST(LineTexts, ClosingLinesSayWhetherTheSideGoesThrough)
{
    const auto script = readScript();
    auto check = [&](const std::vector<int> &lines, const char *what, std::vector<const char *> never) {
        for (int line : lines) {
            ASSERT_TRUE(script.count(line)) << "line " << line << " (" << what << ") has no words";
            for (const std::string &take : script.at(line))
                for (const char *w : never)
                    EXPECT_FALSE(saysWord(take, w)) << "line " << line << ", said when " << what << ", says \"" << take
                                                    << "\"";
        }
    };
    check(through, "the side goes through", {"out", "lost", "beaten in"});
    check(out, "the side is out", {"through", "won", "theirs"});
    check(open, "the tie goes on", {"through", "out", "won", "lost"});
    for (int line : open)
        for (const std::string &take : script.at(line))
            EXPECT_TRUE(saysWord(take, "tie")) << "line " << line << ": \"" << take << "\"";
}

} // namespace
