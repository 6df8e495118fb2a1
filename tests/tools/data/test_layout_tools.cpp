// laymake: every layout source of the project compiles, prints back through
// --dump and compiles again to the same bytes; the errors a source can
// hold; the records the game's loader makes of a compiled layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../tempdir.h"
#include "../toolrun.h"

namespace fs = std::filesystem;

namespace {

// Runs laymake by its command line over small files and judges it by exit status, printed text and
// the bytes of the .bly it writes. Sources are put down with write(), results are taken up with
// readAll(), and two results are compared as raw bytes. readAll() gives an empty vector for a file
// it cannot open, and two of those are equal, so the tests assert the exit status of the runs
// before they compare. The two error tests share one pattern: a table of sources, each with a
// piece of the message it must cause.
std::vector<uint8_t> readAll(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds the sources that step just past a limit, such as 9 text rows where 8 are allowed; n of 0
// or less gives an empty string.
std::string repeat(const std::string &s, int n)
{
    std::string out;
    for (int i = 0; i < n; i++)
        out += s;
    return out;
}

// The temporary stream closes at the end of the statement, so the text is all on disk before the
// next tool run reads it. An older file of that name is replaced, which lets the loops below use
// one path again and again.
void write(const fs::path &p, const std::string &text) { std::ofstream(p) << text; }

TEST(LayMake, EverySourceRoundTripsThroughDump)
{
    TempDir dir;
    int sources = 0;
    for (const char *root : {"datasrc", "tests/fixtures/frontend"}) {
        for (const auto &e : fs::recursive_directory_iterator(fs::path(KAVO_SOURCE_DIR) / root)) {
            const std::string name = e.path().filename().string();
            // The walk also yields directories and other data files; the double endings pick out
            // the layout sources.
            if (!name.ends_with(".bly.txt") && !name.ends_with(".lbp.txt"))
                continue;
            sources++;
            // Each source writes over the same three files, so an assertion that fails leaves the
            // files of the source it names.
            const fs::path first = fs::path(dir.path) / "first.bly", text = fs::path(dir.path) / "dump.txt",
                           second = fs::path(dir.path) / "second.bly";
            ToolRun r = runTool("laymake", e.path().string() + " -o " + first.string());
            ASSERT_EQ(r.status, 0) << e.path() << r.out;
            r = runTool("laymake", "--dump " + first.string());
            ASSERT_EQ(r.status, 0) << e.path() << r.out;
            // Whatever the dump run prints becomes the next source, so a stray line in its output
            // would break the second compile or change its bytes.
            write(text, r.out);
            r = runTool("laymake", text.string() + " -o " + second.string());
            ASSERT_EQ(r.status, 0) << e.path() << r.out;
            // Bytes are compared, not texts: a source may hold comments, templates and loops,
            // which the dump does not give back as they were written.
            EXPECT_EQ(readAll(first), readAll(second)) << e.path();
        }
    }
    // Without this the test would pass on a walk that matched no file, for instance after a change
    // of the file endings.
    EXPECT_GE(sources, 10);
}

TEST(LayMake, SourceErrors)
{
    TempDir dir;
    const fs::path src = fs::path(dir.path) / "bad.bly.txt", out = fs::path(dir.path) / "bad.bly";
    // A valid start to which most cases add one faulty line, so that line is what the message must
    // be about.
    const std::string obj = "object button\nid 'ABCD'\n";
    // Limits are tried one step beyond: 0x100000000 is 2^32, one more than 32 bits hold; the
    // navbar has 25 ids against 24; the long text has 4096 characters against 4095; the list in
    // anim() has 65 entries against 64. The action has 8 operands, which lies between the two
    // allowed counts of 7 and 9.
    const struct {
        std::string source, message;
    } cases[] = {
        {obj + "frobnicate 1\n", "unknown command \"frobnicate\""},
        {obj + "250 1\n", "unknown opcode 250"},
        {obj + "x\n", "x takes more operands"},
        {obj + "x 1 2\n", "x takes fewer operands"},
        {obj + "x \"text\"\n", "a number is expected"},
        {obj + "text 12\n", "a \"text\" is expected"},
        {obj + "x 0x100000000\n", "does not fit in 32 bits"},
        {"x 1\n", "x before the first object"},
        {obj + "screencount 3\n", "screencount belongs before the first object"},
        {"object include\ny 4\nid 'MENU'\n", "y of an include before its id"},
        {obj + repeat("text \"row\"\n", 9), "more than 8 text rows"},
        {obj + "action 1 2 3 'A' 5 6 7 8\n", "action takes 7 or 9 operands"},
        {obj + "anim1 anim(0, 3, 100)\n", "anim() takes four fields"},
        {obj + "anim1 anim(0, [" + repeat("1 ", 65) + "], 100, 0)\n", "the limit is 64"},
        {"navbar 'A' 'B' 'C' 'D' 'E' 'F' 'G' 'H' 'I' 'J' 'K' 'L' 'M' 'N' 'O' 'P' 'Q' 'R' 'S' 'T' 'U' 'V' 'W' 'X' "
         "'Y'\n",
         "more than 24 navbar ids"},
        {obj + "text \"" + std::string(4096, 'a') + "\"\n", "longer than 4095"},
        {obj + "raw 1 253\n", "not 253"},
        {obj + "id 'ABCDE'\n", "one to four characters"},
    };
    for (const auto &c : cases) {
        write(src, c.source);
        const ToolRun r = runTool("laymake", src.string() + " -o " + out.string());
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
    // The same start with a good last line compiles, which shows that the cases above fail by
    // their added lines.
    write(src, obj + "x 4\n");
    EXPECT_EQ(runTool("laymake", src.string() + " -o " + out.string()).status, 0);
    EXPECT_EQ(runTool("laymake", "--help").status, 0);
    // A command line without a file ends with 2, apart from the 1 of a source that does not
    // compile.
    EXPECT_EQ(runTool("laymake", "").status, 2);
}

// Templates, uses, loops and includes make the same bytes as the commands
// written out by hand; --dump of the source prints those commands.
TEST(LayMake, MacrosExpandToThePlainCommands)
{
    TempDir dir;
    const fs::path d(dir.path);
    // The directory has to be there first, since an ofstream does not create one.
    fs::create_directories(d / "kit");
    // Ranges include both ends, so column(3, 130) runs i over 0, 1 and 2. {i:02} pads to two
    // digits, giving BN00 to BN02, and {top + i*19} gives y 130, 149 and 168. Width is not passed
    // on and takes the default of 100.
    write(d / "kit" / "col.kit", "# a column of buttons\n"
                                 "template button(id, label, x, y, w=100)\n"
                                 "object button\nid '{id}'\ntext {label}\nx {x}\ny {y}\nwidth {w}\nheight 19\n"
                                 "end\n"
                                 "template column(n, top)\n"
                                 "for i in 0..{n}-1\n"
                                 "use button(BN{i:02}, \"row {i}\", 252, {top + i*19})\n"
                                 "end\n"
                                 "end\n");
    // The second include must do nothing, as defining a template twice is an error. In the loop, %
    // follows * from left to right and keeps the sign: k 1 gives -4 % 5 = -4, k 2 gives -6 % 5 =
    // -1. {{ stands for one brace, a comma inside quotes does not part arguments, 10 + 2*3 arrives
    // as 16, and 2..1 runs no pass at all.
    write(d / "macro.bly.txt", "include \"kit/col.kit\"\ninclude \"kit/col.kit\"   # once only\n"
                               "use column(3, 130)\n"
                               "for k in 1..2\nobject picture\nid 'P{k}{{'\nx {(k + 1) * -2 % 5}\nend\n"
                               "use button(LAST, \"x, y\", 10 + 2*3, 0, 50)\n"
                               "for k in 2..1\nobject picture\nend\n");
    std::string plain;
    for (int i = 0; i < 3; i++)
        plain += "object button\nid 'BN0" + std::to_string(i) + "'\ntext \"row " + std::to_string(i) +
                 "\"\nx 252\ny " + std::to_string(130 + 19 * i) + "\nwidth 100\nheight 19\n";
    plain += "object picture\nid 'P1{'\nx -4\nobject picture\nid 'P2{'\nx -1\n"
             "object button\nid 'LAST'\ntext \"x, y\"\nx 16\ny 0\nwidth 50\nheight 19\n";
    write(d / "plain.bly.txt", plain);
    for (const char *name : {"macro", "plain"}) {
        const ToolRun r = runTool("laymake", (d / (std::string(name) + ".bly.txt")).string() + " -o " +
                                                 (d / (std::string(name) + ".bly")).string());
        ASSERT_EQ(r.status, 0) << name << r.out;
    }
    EXPECT_EQ(readAll(d / "macro.bly"), readAll(d / "plain.bly"));
    // --dump takes a source as well as a compiled file; here it gets the source with the macros
    // still in it.
    const ToolRun dump = runTool("laymake", "--dump " + (d / "macro.bly.txt").string());
    ASSERT_EQ(dump.status, 0) << dump.out;
    EXPECT_NE(dump.out.find("id 'BN02'\ntext \"row 2\"\nx 252\ny 168\n"), std::string::npos) << dump.out;
    // One dump starts from macro text, the other from compiled bytes, so equal output ties both
    // ways into --dump together.
    EXPECT_EQ(dump.out, runTool("laymake", "--dump " + (d / "plain.bly").string()).out);
}

TEST(LayMake, MacroErrorsSayWhere)
{
    TempDir dir;
    const fs::path src = fs::path(dir.path) / "bad.bly.txt", out = fs::path(dir.path) / "bad.bly";
    // Defining the two templates is no error in itself; the case that includes this file has to
    // use a() to start the circle.
    write(fs::path(dir.path) / "loop.kit", "template a()\nuse b()\nend\ntemplate b()\nuse a()\nend\n");
    fs::create_directory(fs::path(dir.path) / "sub");
    const std::string t = "template t(a, b=2)\nobject button\nx {a}\nend\n";
    // A few cases fail late: 6 / (i - 2) divides by zero on the second pass, when i is 2. 0..4000
    // is 4001 passes, under the limit of 4096, but three such loops nested make about 64 thousand
    // million, so the tool has to stop by a count over the whole.
    const struct {
        std::string source, message;
    } cases[] = {
        {"use t(1)\n", "line 1: no template t"},
        {t + "use t(1, 2, 3)\n", "t takes at most 2 arguments"},
        {t + "use t()\n", "t: no value for a"},
        {t + "use t(q)\n", "line 3, in t used at line 5: \"q\" is not a number"},
        {t + t, "the template t is defined twice"},
        {"template u(a, b=1, c)\nend\n", "c, without a default, follows one with a default"},
        {"end\n", "an \"end\" without its block"},
        {"for i in 1..3\nobject button\n", "line 1: a block without its \"end\""},
        {"for i in 1..3\nobject button\nx {j}\nend\n", "\"j\" is not bound here"},
        {"for i in 1..3\nobject button\nx {6 / (i - 2)}\nend\n", "a division by zero"},
        {"for i in 1..3\nobject button\nx {i:abc}\nend\n", "a format is a width"},
        {"for i in 1..3\nobject button\nx {i\nend\n", "a \"{\" without its \"}\""},
        {"for i from 1 to 3\nend\n", "a loop is written for NAME in A..B"},
        {"for i in 0..99999\nend\n", "the limit is 4096"},
        // Every loop within its limit, the whole far past any layout.
        {"for i in 0..4000\nfor j in 0..4000\nfor k in 0..4000\nend\nend\nend\n", "loops inside loops?"},
        {"template w()\nfor i in 0..4000\nobject button\nend\nend\nfor j in 0..4000\nuse w()\nend\n",
         "loops inside loops?"},
        {"include \"sub\"\n", "cannot read the include \"sub\": is a directory"},
        {"for i in 1..2\ntemplate v()\nend\nend\n", "a template is defined at the top of a file"},
        {"include \"nowhere.kit\"\n", "cannot read the include \"nowhere.kit\""},
        {"include \"loop.kit\"\nuse a()\n", "one uses itself?"},
        {t + "use t(1)\nfrobnicate\n", "line 6: unknown command"},
    };
    for (const auto &c : cases) {
        write(src, c.source);
        const ToolRun r = runTool("laymake", src.string() + " -o " + out.string());
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.message << "\n" << r.out;
    }
}

TEST(LayMake, RecordsThroughTheGamesLoader)
{
    const std::string lay1 = std::string(KAVO_BUILD_DIR) + "/fixtures/frontend/feart/common/lay1.bly";
    const ToolRun r = runTool("laymake", "--records " + lay1);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("layout lay1: 8 records"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("include     id 'NAVB'   at (0, 100)"), std::string::npos) << r.out;
    // A navbar button refers to its include by record number, with the id shown beside it. The
    // column padding is part of the expected text, so a change in the print format fails here too.
    EXPECT_NE(r.out.find("id 'NB1'    at (0, 0) size 0x0 rows 0 actions 0 parent 4 ('NAVB')"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("id 'FRWD'   at (0, 0) size 0x0 rows 0 actions 0 (navbar: dropped)"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("row 1 \"second\""), std::string::npos) << r.out;

    // A damaged file gives no records and says so.
    TempDir dir;
    const fs::path bad = fs::path(dir.path) / "bad.bly";
    std::vector<uint8_t> bytes = readAll(lay1);
    // Half the file is kept, so its beginning is still that of a real layout and the loss shows
    // further in.
    bytes.resize(bytes.size() / 2);
    std::ofstream(bad, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), (long)bytes.size());
    const ToolRun damaged = runTool("laymake", "--records " + bad.string());
    // For --records the text is what counts and the exit status is not checked; --dump of the same
    // file must end with 1.
    EXPECT_NE(damaged.out.find("0 records"), std::string::npos) << damaged.out;
    EXPECT_EQ(runTool("laymake", "--dump " + bad.string()).status, 1);
}

} // namespace
