// fescript on the typing and tables page: the edit box started and ended by
// the select key with typed text between, the team list moved to its end,
// paged and followed by the pointer, as the trace and the dumps show them.
#include "../toolrun.h"
#include "../../tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

namespace {

std::string after(const std::string &text, const std::string &mark)
{
    const size_t at = text.find(mark);
    return at == std::string::npos ? "" : text.substr(at + mark.size());
}

TEST(FeScriptEdit, TypingAndTables)
{
    TempDir home;
    setenv("XDG_RUNTIME_DIR", home.path.c_str(), 1);
    setenv("XDG_DATA_HOME", home.path.c_str(), 1);
    const std::string script = std::string(KAVO_SOURCE_DIR) + "/tests/fixtures/frontend/edit.fes";
    ToolRun r = runTool("fescript", script + " --driver null --trace");
    ASSERT_EQ(r.status, 0) << r.out;
    // The trace numbers its sounds by frame; the checks read them without.
    const std::string out = std::regex_replace(r.out, std::regex(R"(\[frame \d+\] sound)"), "sound");

    // Editing starts and ends with sound 2; the arrows type nothing and the
    // semicolon is a colon; the trailing blanks go when editing ends.
    EXPECT_NE(out.find("NAME type 14 flags 0x02881 at 40,60 size 160x32 value 0 text \"Kavo:2002\""),
              std::string::npos)
        << out;
    EXPECT_NE(after(out, "focus NAME").find("sound 2"), std::string::npos);

    // Downs from the box: the first takes the focus to the list, the next
    // select its items, scrolled by one cell from item 3; each move sounds
    // 4 and tells the screen.
    EXPECT_NE(out.find("list LST1 message 1047: selection 3, scroll 0,16\n"
                       "  list LST1 message 22 1016: selection 3, scroll 0,16\n"
                       "  sound 4"),
              std::string::npos)
        << out;
    // The last item refuses the next down.
    EXPECT_NE(out.find("list LST1 message 22 1016: selection 9, scroll 0,112\n  sound 6"), std::string::npos) << out;
    EXPECT_NE(out.find("list LST1 message 22 1212: selection 6, scroll 0,64"), std::string::npos) << out;
    EXPECT_NE(out.find("list LST1 message 22 1213: selection 7, scroll 0,112"), std::string::npos) << out;
    EXPECT_NE(out.find("list LST1 message 1047: selection 8, scroll 0,112\n  sound 4"), std::string::npos) << out;
    EXPECT_NE(out.find("LST1 type  4 flags 0x028a3 at 40,120 size 280x48 value 0 items 10 selection 8"),
              std::string::npos)
        << out;
}

} // namespace
