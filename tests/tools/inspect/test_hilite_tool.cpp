// hilite: a highlight saved from a headless match is shown whole and loads;
// the same file with one byte changed is shown bad and loads with -2.
#include "../toolrun.h"
#include "../../tempdir.h"

#include "frontend/hilite.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The tool is run as a command and judged by its exit status and output: 2 for bad arguments, 1
// for a file it finds bad, 0 for success. The second test saves one highlight and keeps working on
// that file, first as saved and then with two kinds of damage written over it. Both damaged images
// start from the bytes read after the save, so neither fault carries over into the other.
TEST(HiliteTool, AnswersHelpAndRefusesBadArguments)
{
    ToolRun help = runTool("hilite", "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: hilite save DIR N --ticks T"), std::string::npos);
    for (const char *bad : {"", "play x 1", "save /tmp 1", "save /tmp 99 --ticks 5", "load /tmp x", "show",
                            "save /tmp 1 --ticks 0", "--frobnicate"})
        EXPECT_EQ(runTool("hilite", bad).status, 2) << bad;
}

TEST(HiliteTool, SavedFromAMatchShownAndLoaded)
{
    TempDir dir;
    ToolRun saved = runTool("hilite", "save " + dir.path + " 3 --ticks 300");
    ASSERT_EQ(saved.status, 0) << saved.out;
    EXPECT_NE(saved.out.find("slot 3 (user\\hilite03.sav) saved: 1"), std::string::npos) << saved.out;
    const std::string file = dir.path + "/user/hilite03.sav";

    ToolRun shown = runTool("hilite", "show " + file);
    EXPECT_EQ(shown.status, 0) << shown.out;
    EXPECT_NE(shown.out.find("magic: 0x4B41564F (ok)"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("checksum: 0x"), std::string::npos) << shown.out;
    EXPECT_EQ(shown.out.find("(bad)"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("teams: home "), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("match: "), std::string::npos) << shown.out;
    // A save that recorded nothing could still have a good checksum, so an empty replay is ruled
    // out separately.
    EXPECT_EQ(shown.out.find("replay: 0 frames"), std::string::npos) << shown.out;

    ToolRun loaded = runTool("hilite", "load " + dir.path + " 3");
    EXPECT_EQ(loaded.status, 0) << loaded.out;
    EXPECT_NE(loaded.out.find("slot 3: 1 (loaded)"), std::string::npos) << loaded.out;

    // One byte of the replay changed.
    std::vector<uint8_t> bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The fixed offsets used below rely on this size, as indexing a vector is not checked.
    ASSERT_EQ(bytes.size(), (size_t)HILITE_FILE_BYTES);
    auto write = [&](const std::vector<uint8_t> &image) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(image.data()), (std::streamsize)image.size());
    };
    // A control character in the slot's name: shown bad, not loaded, the
    // file named.
    std::vector<uint8_t> badText = bytes;
    // The zero after the control character ends the name there, so the bad text is one character
    // long.
    badText[68] = 0x07;
    badText[69] = 0;
    write(badText);
    shown = runTool("hilite", "show " + file);
    EXPECT_EQ(shown.status, 1);
    EXPECT_NE(shown.out.find("header text: bad (the file is damaged (the name"), std::string::npos) << shown.out;
    loaded = runTool("hilite", "load " + dir.path + " 3");
    EXPECT_EQ(loaded.status, 1);
    // A slot without a file gives -1 too, as slot 4 shows below; the message naming the file tells
    // the two apart.
    EXPECT_NE(loaded.out.find("slot 3: -1"), std::string::npos) << loaded.out;
    EXPECT_NE(loaded.out.find("hilite03.sav is damaged (the name"), std::string::npos) << loaded.out;

    // The flip is made in bytes, not badText, so the name is intact again and a single bit differs
    // from the saved file.
    bytes[5000] ^= 0x10;
    write(bytes);
    shown = runTool("hilite", "show " + file);
    EXPECT_EQ(shown.status, 1);
    EXPECT_NE(shown.out.find("(bad)"), std::string::npos) << shown.out;
    loaded = runTool("hilite", "load " + dir.path + " 3");
    EXPECT_EQ(loaded.status, 1);
    EXPECT_NE(loaded.out.find("slot 3: -2"), std::string::npos) << loaded.out;
    loaded = runTool("hilite", "load " + dir.path + " 4");
    EXPECT_NE(loaded.out.find("slot 4: -1"), std::string::npos) << loaded.out;
}

} // namespace
