// femanifest: a layout with each fault the check is for is caught, by
// screen and object; the project's own layouts pass (ctest
// fe_layout_manifest runs that check on the built data).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../../tempdir.h"
#include "../toolrun.h"

namespace fs = std::filesystem;

namespace {

// Each test builds a small data folder in a temporary directory, runs the real tools on it and
// judges femanifest by its exit status and printed lines. The texts that write() puts down go
// through laymake, mkfsh or bigpack first, and a failed build step ends the test before femanifest
// runs. The total in the summary line catches reports that no expected string names. Three of the
// tests then overwrite the manifest with a malformed one and read it with --list.
void write(const fs::path &p, const std::string &text) { std::ofstream(p) << text; }

// The source of one 100x30 button with navigation flags. Its action rows differ in the third
// field, 0x40000 and 0x40000000; with both false the second row is left out, which femanifest has
// to report as a missing release row.
const std::string command(const std::string &id, int x, int y, bool both = true)
{
    std::string s = "object button\nid '" + id + "'\nx " + std::to_string(x) + "\ny " + std::to_string(y) +
                    "\nwidth 100\nheight 30\nnav 0x3C000000\naction 265 0 0x40000 0 31 0 0\n";
    if (both)
        s += "action 265 0 0x40000000 0 31 0 0\n";
    return s;
}

TEST(FeManifest, CatchesEachFault)
{
    TempDir dir;
    const fs::path d(dir.path);
    fs::create_directories(d / "feart" / "matchsel");
    // GOOD covers x 10 to 110 and y 10 to 40, OVER x 60 to 160 and y 20 to 50, so they overlap.
    // OVER ends at y 50, just where HALF begins, and that shared edge must not count. WIDE ends at
    // x 580 + 100 = 680 and TEXT at y 470 + 20 = 490, both past the screen. Moving an object can
    // change the total expected below.
    write(d / "bad.bly.txt", command("GOOD", 10, 10) + command("HALF", 10, 50, false) + command("OVER", 60, 20) +
                                 command("WIDE", 580, 100) +
                                 "object button\nid 'NONV'\nx 10\ny 200\nwidth 50\nheight 20\n"
                                 "object button\nid 'HELP'\nx 200\ny 200\nwidth 50\nheight 20\nnav 0x3C000000\n"
                                 "object button\nid 'ARRW'\nx 300\ny 300\nwidth 20\nheight 20\n"
                                 "action 265 0 0x40000 'GOOD' 1015 0 0\n"
                                 "object text\nid 'TEXT'\nx 0\ny 470\nwidth 10\nheight 20\n");
    const ToolRun made = runTool("laymake", (d / "bad.bly.txt").string() + " -o " + (d / "feart/matchsel/bad.bly").string());
    ASSERT_EQ(made.status, 0) << made.out;
    // OVER, WIDE and NONV are not listed here, so their faults have to be found from the layout
    // alone.
    write(d / "manifest.txt", "screen bad 12\n"
                              "object GOOD command\nobject HALF command\nobject GONE text\n"
                              "object TEXT picture\nobject HELP button help\nobject ARRW arrow\n"
                              "screen absent 12\n");
    const ToolRun r =
        runTool("femanifest", "--layouts " + (d / "manifest.txt").string() + " " + (d / "feart").string());
    EXPECT_EQ(r.status, 1) << r.out;
    // Ten problems belong to bad and one to absent, which makes the 11 of the last string; one
    // false report more would fail there.
    for (const char *expected : {
             "bad: object GONE (text) is missing",
             "bad: object TEXT is of type 1, not a picture",
             "bad: command HALF lacks a release row",
             "bad: command HALF has one release row",
             "bad: HELP has help but does not send 19",
             "bad: arrow ARRW does not tell the screen (message 18)",
             "bad: NONV can take the focus but has no navigation flags",
             "bad: GOOD and OVER overlap",
             "bad: WIDE (580, 100, 100x30) is not inside 640 x 480",
             "bad: TEXT (0, 470, 10x20) is not inside 640 x 480",
             "absent: no layout",
             "2 screens, 11 problems",
         })
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
    EXPECT_EQ(r.out.find("GOOD lacks"), std::string::npos) << r.out;

    // The manifest's own faults are told by line.
    write(d / "manifest.txt", "object GOOD command\nscreen bad 99\nscreen bad 12\nobject GOOD widget\ntext 12 sx\n");
    const ToolRun m = runTool("femanifest", "--list " + (d / "manifest.txt").string());
    EXPECT_EQ(m.status, 1);
    for (const char *expected : {":1: a line before the first screen", ":2: screen NAME GROUP", ":4: object ID KIND",
                                 ":5: text: the argument kinds are s and d"})
        EXPECT_NE(m.out.find(expected), std::string::npos) << expected << "\n" << m.out;
    EXPECT_EQ(runTool("femanifest", "--help").status, 0);
}

// The texts: missing in a language, placeholders other than the screen
// gives, too wide for the object that shows them in the demo font.
TEST(FeManifest, CatchesTextFaults)
{
    TempDir dir;
    const fs::path d(dir.path), data = fs::path(KAVO_BUILD_DIR) / "data";
    fs::create_directories(d / "cmn" / "fe");
    fs::create_directories(d / "feart" / "matchsel");
    // copy_file creates no folders, so both directories must exist by now. The texts and fonts are
    // the built ones, which ties the text numbers and wording below to that data.
    for (const char *f : {"cmn/fe/english.loc", "cmn/fe/german.loc", "feart/engfont0.ffn", "feart/engfont2.ffn",
                          "feart/engfont3.ffn"})
        fs::copy_file(data / f, d / f);
    // LABL carries textid 3107 itself, so the manifest's plain "text 3107" is measured against its
    // width of 40; NARR and WIDE are named by the manifest with "in".
    write(d / "texts.bly.txt", "object text\nid 'NARR'\nx 10\ny 10\nwidth 30\nheight 20\n"
                               "object text\nid 'WIDE'\nx 10\ny 40\nwidth 600\nheight 20\n"
                               "object button\nid 'LABL'\ntextid 3107\nx 10\ny 70\nwidth 40\nheight 20\nnav 1\n");
    const ToolRun made =
        runTool("laymake", (d / "texts.bly.txt").string() + " -o " + (d / "feart/matchsel/texts.bly").string());
    ASSERT_EQ(made.status, 0) << made.out;
    write(d / "manifest.txt", "screen texts 12\n"
                              "text 1120 in WIDE\ntext 3107\ntext 3111 in NARR\ntext 7198\ntext 7198 ss in NARR\n"
                              "text 7198 sd\ntext 31999\n");
    // --texts takes the folder above both cmn and feart, while --layouts takes feart itself.
    const ToolRun r = runTool("femanifest", "--texts " + (d / "manifest.txt").string() + " " + d.string());
    EXPECT_EQ(r.status, 1) << r.out;
    // The strings stop short of the measured widths, so those are not pinned. Five faulty manifest
    // lines (3107, 3111, 7198 without kinds, 7198 with sd, 31999), each counted in two languages,
    // give the total of 10.
    for (const char *expected : {
             "texts: text 3107 in English is ",
             "; LABL holds 40: Do you really want to quit?",
             "texts: text 3111 in German is ",
             "; NARR holds 30: Zur",
             "texts: text 7198 in English takes \"ss\", the screen gives \"\"",
             "texts: text 7198 in German takes \"ss\", the screen gives \"sd\"",
             "texts: text 31999 is not in English",
             "texts: text 31999 is not in German",
             "1 screens, 10 problems",
         })
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
    EXPECT_EQ(r.out.find("text 1120"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("7198 ss"), std::string::npos) << "a text with arguments is not measured\n" << r.out;
}

// The places the screens' code counts on: an object's own place and size,
// and a panel that covers the rectangle the code fills.
TEST(FeManifest, ChecksThePlacesTheCodeCountsOn)
{
    TempDir dir;
    const fs::path d(dir.path);
    fs::create_directories(d / "feart" / "matchsel");
    write(d / "places.bly.txt", "object rect\nid 'PANL'\nx 10\ny 10\nwidth 100\nheight 100\n" +
                                    command("ENTR", 20, 20));
    const ToolRun made =
        runTool("laymake", (d / "places.bly.txt").string() + " -o " + (d / "feart/matchsel/places.bly").string());
    ASSERT_EQ(made.status, 0) << made.out;
    // The bar: the buttons its list keeps line up from x 556 leftwards; an
    // icon takes the next button kept and must sit on it (ICN2 is left
    // where the dropped EXIT would have been).
    std::string barLayout = "navbar 'IBAC' 'LOAD'\n";
    // The buttons are given no x because the navbar list decides it: IBAC comes first at 556 and
    // LOAD next at 506, since EXIT is not in the list.
    for (const char *id : {"IBAC", "EXIT", "LOAD"})
        barLayout += "object animbutton\nid '" + std::string(id) + "'\ny 420\nwidth 44\nheight 44\nnav 0x3C000000\n";
    // ICN1 at x 566 lies within IBAC's 556 to 600. ICN2 at 466 is 40 left of LOAD, which spans 506
    // to 550, so it alone is reported.
    barLayout += "object picture\nid 'ICN1'\ngroup 'ICSH'\nx 566\ny 430\n"
                 "object picture\nid 'ICN2'\ngroup 'ICSH'\nx 466\ny 430\n";
    write(d / "bar.bly.txt", barLayout);
    const ToolRun barMade =
        runTool("laymake", (d / "bar.bly.txt").string() + " -o " + (d / "feart/matchsel/bar.bly").string());
    ASSERT_EQ(barMade.status, 0) << barMade.out;
    // PANL covers 10 to 110 both ways: the rectangle from 20 to 70 lies inside, the one starting
    // at 0 does not. A dash leaves a value unchecked, so "at ENTR 21 - - 24" gives two problems,
    // for x and height.
    write(d / "manifest.txt", "screen places 12\n"
                              "holds PANL 20 20 50 50\nholds PANL 0 0 50 50\n"
                              "at ENTR 20 20 100 30\nat ENTR 21 - - 24\nat GONE 1 1\n"
                              "screen bar 12\n");
    const ToolRun r =
        runTool("femanifest", "--layouts " + (d / "manifest.txt").string() + " " + (d / "feart").string());
    EXPECT_EQ(r.status, 1) << r.out;
    for (const char *expected : {
             "places: PANL (10, 10, 100x100) does not hold (0, 0, 50x50)",
             "places: ENTR has x 20; the screen's code counts on 21",
             "places: ENTR has height 30; the screen's code counts on 24",
             "places: object GONE (placed by the screen's code) is missing",
             "bar: the icon ICN2 of the bar's button LOAD lies at (466, 430), off the button (506, 420, 44x44)",
             "2 screens, 5 problems",
         })
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
    write(d / "manifest.txt", "screen places 12\nat ENTR 1\nholds PANL 1 2 - 4\nat ENTR 1 2 3 4 5\n");
    const ToolRun m = runTool("femanifest", "--list " + (d / "manifest.txt").string());
    EXPECT_EQ(m.status, 1);
    for (const char *expected : {":2: at ID X Y [W H]", ":3: holds ID X Y W H", ":4: at ID X Y [W H]"})
        EXPECT_NE(m.out.find(expected), std::string::npos) << expected << "\n" << m.out;
}

// The art the screens bind by id: a shape missing from its file, a file
// missing from its archive or from the data, and two shapes of an archive
// on the same place of its texture pages.
TEST(FeManifest, CatchesMissingArt)
{
    TempDir dir;
    const fs::path d(dir.path);
    fs::create_directories(d / "feart" / "wid");
    fs::create_directories(d / "feart" / "loose");
    write(d / "a.fsh.txt", "shape AAAA type=8888 size=16x16 pixels=solid:FF00FF00 pos=0,0\n"
                           "shape BBBB type=8888 size=16x16 pixels=solid:FF00FF00 pos=16,0\n");
    // CCCC covers 8 to 24 both ways and cuts into both shapes of a.fsh. The reported point is
    // where each overlap begins: (8, 8) with AAAA, (16, 8) with BBBB. AAAA and BBBB only touch at
    // x 16, which is no clash.
    write(d / "b.fsh.txt", "shape CCCC type=8888 size=16x16 pixels=solid:FF00FF00 pos=8,8\n"
                           "shape DDDD type=8888 size=16x16 pixels=solid:FF00FF00 pos=256,0\n");
    for (const char *n : {"a", "b"}) {
        const ToolRun r = runTool("mkfsh", (d / (std::string(n) + ".fsh.txt")).string() + " " +
                                               (d / (std::string(n) + ".fsh")).string());
        ASSERT_EQ(r.status, 0) << r.out;
    }
    // This copy has its shapes on the same places as a.fsh in the archive, yet the total of 6
    // leaves no room for a clash between them.
    fs::copy_file(d / "a.fsh", d / "feart" / "loose" / "x.fsh");
    const ToolRun packed = runTool("bigpack", "--align 16 " + (d / "feart/wid/wid.abg").string() + " " +
                                                  (d / "a.fsh").string() + " " + (d / "b.fsh").string());
    ASSERT_EQ(packed.status, 0) << packed.out;
    // "wid|a.fsh" names a file inside feart/wid/wid.abg, "loose/x.fsh" a file on disk below feart.
    write(d / "manifest.txt", "art wid|a.fsh AAAA BBBB ZZZZ\n"
                              "art wid|b.fsh CCCC DDDD\n"
                              "art wid|c.fsh AAAA\n"
                              "art loose/x.fsh AAAA YYYY\n"
                              "art loose/gone.fsh AAAA\n");
    const ToolRun r =
        runTool("femanifest", "--layouts " + (d / "manifest.txt").string() + " " + (d / "feart").string());
    EXPECT_EQ(r.status, 1) << r.out;
    for (const char *expected : {
             "art wid|a.fsh: shape ZZZZ is missing",
             "art wid|c.fsh: the art of wid holds no shape file c.fsh",
             "art loose/x.fsh: shape YYYY is missing",
             "art loose/gone.fsh: no such shape file",
             "art wid: AAAA of a.fsh and CCCC of b.fsh share their place on the texture pages (8, 8)",
             "art wid: BBBB of a.fsh and CCCC of b.fsh share their place on the texture pages (16, 8)",
             "0 screens, 6 problems",
         })
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
    write(d / "manifest.txt", "art\nart wid|a.fsh LONGER\n");
    const ToolRun m = runTool("femanifest", "--list " + (d / "manifest.txt").string());
    EXPECT_EQ(m.status, 1);
    for (const char *expected : {":1: art FILE ID", ":2: art: shape ids have 1-4 characters"})
        EXPECT_NE(m.out.find(expected), std::string::npos) << expected << "\n" << m.out;
}

} // namespace
