// Competition scripts: the file checks, loading the parts of a type, the
// built-in scripts and the scripts generated for the custom types.
#include "tmtest.h"

#include "cmn/bytes.h"
#include "cmn/mem.h"

using tmtest::Files;
using tmtest::TmFixture;

namespace {

// Hands script files to the loader and runs them, checking what is refused, what each part fills
// in the competitions and what goes back to the heap. A type's words come from its files, the
// caller's custom buffer, a built-in script or the request's generated settings. File types need
// TM_loadScripts to succeed before TM_runCompScripts, while the built-in and generated types run
// here without a load. A run fills the competition's stage and returns the word it stopped at, or
// TM_SCRIPT_ERROR; a further stage is run from the competition's script cursor.
class Scripts : public TmFixture {};

const std::vector<uint8_t> kRecord = {0, 1, 0, 8, 10, 12, 0};

// A small sound file: two groups, each with a block.
std::vector<uint8_t> soundFile(uint8_t stageType = 1)
{
    // The words come to 21, so the end word after them lies at TMSCRIPT_HEADER + 21. The refusal
    // test changes bytes relative to that place, so adding a word here means changing it there.
    // The first block is 8 bytes, one record of seven and its closing 0xFF; the second, with two
    // records, is 15.
    return tmtest::image({TMOP_STAGE_AMNT, 1, TMOP_CREATE, 69, TMOP_STAGE_TYPE, stageType, TMOP_GROUP_AMNT, 2,
                          TMOP_CREATE, 90, TMOP_GROUP_TEAM_AMNT, 2, TMSCRIPT_WORD_MARKER, 1, TMOP_CREATE, 91,
                          TMOP_GROUP_TEAM_AMNT, 2, TMSCRIPT_WORD_MARKER, 2, TMOP_STAGE_END},
                         {tmtest::block({kRecord}), tmtest::block({kRecord, kRecord})});
}

} // namespace

TEST_F(Scripts, MalformedFilesAreRefusedWithTheirReason)
{
    const std::vector<uint8_t> good = soundFile();
    const int scriptEnd = TMSCRIPT_HEADER + 21; // the end word's offset
    struct Case {
        const char *what;
        std::vector<uint8_t> file;
        const char *why;
    };
    std::vector<Case> cases;
    // Each case starts from a fresh copy of the sound file, so its own change accounts for the
    // refusal.
    auto edit = [&](const char *what, const char *why, auto change) {
        std::vector<uint8_t> f = good;
        change(f);
        cases.push_back({what, f, why});
    };
    edit("short", "shorter than its header", [](auto &f) { f.resize(200); });
    edit("magic", "no TMDATA magic", [](auto &f) { f[0] = 'X'; });
    edit("no end", "no end word before the end of the file", [&](auto &f) {
        f[scriptEnd] = TMOP_TMSL_END;
        f.resize(scriptEnd + 1);
    });
    // The end word exists but is the 4097th byte after the header, one beyond the limit. A block
    // count of 0 keeps a missing block from being the reason.
    edit("end past 4096", "no end word in its first 4096 bytes", [&](auto &f) {
        f.resize(TMSCRIPT_HEADER);
        f.insert(f.end(), 4096, TMOP_TMSL_END);
        f.push_back(TMSCRIPT_WORD_END);
        f[TMSCRIPT_OFF_BLOCK_COUNT] = 0;
    });
    edit("49 blocks", "more than 48 schedule blocks", [](auto &f) { f[TMSCRIPT_OFF_BLOCK_COUNT] = 49; });
    // The dropped byte is the last block's closing 0xFF, so its stated length reaches one byte
    // past the file.
    edit("block past end", "runs past the end of the file", [](auto &f) { f.pop_back(); });
    edit("block length 0", "length 0", [](auto &f) { bytes::putBE16(f.data() + TMSCRIPT_OFF_LENGTHS, 0); });
    // Block 1 starts at scriptEnd + 1 and has 8 bytes: + 3 falls inside its record, and + 8 in the
    // next case is its closing byte.
    edit("0xFF early", "does not end with 0xFF at its stated length", [&](auto &f) { f[scriptEnd + 3] = 0xFF; });
    edit("0xFF missing", "does not end with 0xFF at its stated length", [&](auto &f) { f[scriptEnd + 8] = 0; });
    // Five bytes are four of data and the 0xFF, while a record takes seven. Length and bytes
    // change together, so block 2 still lies where the lengths put it.
    edit("part record", "a part of a record", [&](auto &f) {
        // Block 1 shortened to 5 bytes ending 0xFF; block 2 follows it.
        bytes::putBE16(f.data() + TMSCRIPT_OFF_LENGTHS, 5);
        f.erase(f.begin() + scriptEnd + 1 + 4, f.begin() + scriptEnd + 1 + 7);
    });
    edit("markers", "more schedule markers than blocks", [](auto &f) { f[TMSCRIPT_OFF_BLOCK_COUNT] = 1; });
    // Two markers remain for two blocks, so their count is in order; what is wrong is the last
    // marker, with the end word where its number belongs.
    edit("marker at the end", "without its number byte", [&](auto &f) {
        f[scriptEnd - 1] = TMSCRIPT_WORD_MARKER; // in place of the stage end, before the end word
        f[scriptEnd - 3] = TMOP_TMSL_END;        // the block's marker before it gone
        f[scriptEnd - 2] = TMOP_TMSL_END;
    });
    for (const Case &k : cases) {
        Files::put("world.trm", k.file);
        EXPECT_EQ(TM_loadScripts(cup(), 35), 0) << k.what;
        const std::string why = TM_scriptError();
        EXPECT_NE(why.find("world.trm"), std::string::npos) << k.what << ": " << why;
        EXPECT_NE(why.find(k.why), std::string::npos) << k.what << ": " << why;
        EXPECT_EQ(TM_scriptsLoaded(), 0) << k.what;
        int count = 0;
        EXPECT_EQ(TM_scriptWords(TM_SOURCE_PART0, &count), nullptr) << k.what;
        // Creation then fails: no script to run.
        EXPECT_EQ(TM_runCompScripts(comp(), 35), TM_SCRIPT_ERROR) << k.what;
    }
    // This covers the refused files too: each file loaded above was given back although its load
    // failed.
    EXPECT_EQ(Files::loads(), Files::frees());
    Files::put("world.trm", good);
    EXPECT_EQ(TM_loadScripts(cup(), 35), 1) << TM_scriptError();
    Files::all().clear();
    EXPECT_EQ(TM_loadScripts(cup(), 35), 0);
    EXPECT_NE(std::string(TM_scriptError()).find("cannot be read"), std::string::npos);
}

TEST_F(Scripts, ATwoPartTypeLoadsFourPartsAndTheNextLoadFreesThem)
{
    const int freeBefore = MEM_totalfree(TM_getHeap());
    // The stage types 4, 2 and 1 show later which file filled which competition. The fourth file
    // differs by stating three stages and having no stage end. world.trm is present but not part
    // of type 5, so the load count stays 4.
    Files::put("league05.trm", soundFile(4));
    Files::put("cup05.trm", soundFile(2));
    Files::put(TM_CONTINENTAL_FILES[0], soundFile(1));
    Files::put(TM_CONTINENTAL_FILES[1], tmtest::image({TMOP_STAGE_AMNT, 3}));
    Files::put("world.trm", soundFile(1));
    ASSERT_EQ(TM_loadScripts(cup(), 5), 1) << TM_scriptError();
    EXPECT_EQ(TM_scriptsLoaded(), 1);
    int count = 0;
    for (int p = 0; p < TMSCRIPT_PARTS; p++)
        EXPECT_NE(TM_scriptWords(TM_SOURCE_PART0 + p, &count), nullptr) << "part " << p;
    EXPECT_EQ(TM_partBlockCount(0), 2);
    EXPECT_EQ(TM_partBlockCount(3), 0);
    EXPECT_EQ(Files::loads(), 4);
    EXPECT_EQ(Files::frees(), 4) << "the loaded files are given back";

    // The season's competitions: league, cup, then the champions' cup (part 2) for status 2.
    TM_setContinentalStatus(2);
    // The result is that of the last part run: part 2 closes with a stage end, while part 3, run
    // below for status 1, has none and gives TMOP_END.
    EXPECT_EQ(TM_runCompScripts(comp(0), 5), TMOP_STAGE_END);
    EXPECT_EQ(cup()->compCount, 3);
    EXPECT_EQ(comp(0)->dbGroup, 13);
    EXPECT_EQ(comp(0)->stage.stageType, 4);
    EXPECT_EQ(comp(1)->stage.stageType, 2);
    EXPECT_EQ(comp(2)->stage.stageType, 1);
    EXPECT_EQ(comp(2)->scriptSource, TM_SOURCE_PART0 + 2);
    // Status 1 runs the second cup's part 3 on competition 2.
    std::memset(cup()->comps, 0, sizeof cup()->comps);
    for (int c = 0; c < TM_COMPS; c++)
        TM_getComp(cup(), c);
    cup()->compCount = 1;
    TM_setContinentalStatus(1);
    EXPECT_EQ(TM_runCompScripts(comp(0), 5), TMOP_END);
    EXPECT_EQ(comp(2)->stageCount, 3);

    ASSERT_EQ(TM_loadScripts(cup(), 35), 1) << TM_scriptError();
    EXPECT_NE(TM_scriptWords(TM_SOURCE_PART0, &count), nullptr);
    for (int p = 1; p < TMSCRIPT_PARTS; p++)
        EXPECT_EQ(TM_scriptWords(TM_SOURCE_PART0 + p, &count), nullptr) << "part " << p;
    TM_freeScripts();
    EXPECT_EQ(MEM_totalfree(TM_getHeap()), freeBefore) << "every part and block went back to the heap";
    EXPECT_EQ(MEM_checkheap(TM_getHeap()), 1);
}

TEST_F(Scripts, ATypeWithoutARowKeepsWhatIsLoadedAndTheCustomScriptStaysTheCallers)
{
    std::vector<uint8_t> custom = soundFile();
    const std::vector<uint8_t> copy = custom;
    TM_setCustomScript(custom.data(), (int)custom.size());
    ASSERT_EQ(TM_loadScripts(cup(), 47), 1) << TM_scriptError();
    EXPECT_EQ(Files::loads(), 0);
    EXPECT_EQ(Files::frees(), 0);
    EXPECT_EQ(custom, copy) << "the loader worked on its own copy";
    // Neither type has a row, so the call succeeds without loading and the two blocks of the
    // custom script stay.
    EXPECT_EQ(TM_loadScripts(cup(), 99), 1);
    EXPECT_EQ(TM_loadScripts(cup(), 33), 1);
    EXPECT_EQ(TM_scriptsLoaded(), 1);
    EXPECT_EQ(TM_partBlockCount(0), 2);
    EXPECT_EQ(TM_loadScripts(cup(), 48), 1) << "the custom buffer loads again";
    EXPECT_EQ(custom, copy);
}

TEST_F(Scripts, TheTableHasItsThirtySevenRowsTheClassicCupAndNoDuplicateType)
{
    int rows = 0, twoPart = 0;
    bool seen[256] = {};
    // Rows are read until the first null. Looking up a type must lead back to the same row, which
    // would fail for one of two rows sharing a type.
    for (; TM_scriptRowAt(rows); rows++) {
        const TMScriptFile *r = TM_scriptRowAt(rows);
        EXPECT_FALSE(seen[r->type]) << (int)r->type;
        seen[r->type] = true;
        EXPECT_EQ(TM_scriptRow(r->type), r);
        twoPart += r->parts == 2;
        EXPECT_EQ(r->second != nullptr, r->parts == 2);
    }
    EXPECT_EQ(rows, 38); // the 37 types and the classic cup (56)
    EXPECT_NE(TM_scriptRow(56), nullptr);
    EXPECT_EQ(twoPart, 14);
    // Types 1 to 4 and 34 run built-in scripts, and 32 and 33 generated ones, so they need no file
    // row.
    for (int type : {1, 2, 3, 4, 25, 32, 33, 34})
        EXPECT_EQ(TM_scriptRow(type), nullptr) << type;
}

TEST_F(Scripts, BuiltInScriptsOfTheMatchOnlyTypes)
{
    struct Case {
        int type, stageType, inGame;
    } cases[] = {{1, 5, 38}, {4, 5, 38}, {34, 6, 38}, {3, 8, 35}, {2, 9, 35}};
    for (const Case &k : cases) {
        std::memset(comp(), 0, sizeof(ZDTM_COMP));
        TM_getComp(cup(), 0);
        ASSERT_EQ(TM_runCompScripts(comp(), k.type), TMOP_END) << k.type;
        const ZDTM_STAGE &s = comp()->stage;
        EXPECT_EQ(comp()->stageCount, 1);
        EXPECT_EQ(s.stageType, k.stageType) << k.type;
        EXPECT_EQ(s.matchPlayType, 42);
        EXPECT_EQ(s.groupCount, 1);
        // Points before the group's CREATE land on group 0; it then gets 3 and 1 again.
        EXPECT_EQ(s.groups[0].rules.inGameTieBreaker, k.inGame) << k.type;
        EXPECT_EQ(s.groups[0].pointsWin, 3);
        EXPECT_EQ(s.groups[0].pointsDraw, 1);
        EXPECT_EQ(s.groups[0].teamCount, 2);
    }
    const uint32_t *words = nullptr;
    EXPECT_EQ(TM_builtinScript(5, &words), 0);
    ASSERT_EQ(TM_builtinScript(3, &words), 27);
    EXPECT_EQ(words[10], (uint32_t)TMOP_POINTS_WIN);
    // The script states 1 point for a win, yet the run above ended with 3, because the group's
    // CREATE comes later and sets the points again.
    EXPECT_EQ(words[11], 1u) << "type 3's first win points";
    EXPECT_EQ(words[13], 0u);
}

namespace {

// The formats used here are 0 for a league, 1 for groups followed by a knock-out and 2 for a
// knock-out alone. legs applies to the knock-out rounds before the final.
struct Generated {
    int format, teams, groups, qualifiers, legs;
};

void setGenerated(ZDTM_CUP *cup, const Generated &g)
{
    uint8_t *gen = cup->request.generated;
    gen[TMGEN_FORMAT] = (uint8_t)g.format;
    gen[TMGEN_TEAMS] = (uint8_t)g.teams;
    gen[TMGEN_GROUPS] = (uint8_t)g.groups;
    gen[TMGEN_QUALIFIERS] = (uint8_t)g.qualifiers;
    gen[TMGEN_KNOCKOUT_LEGS] = (uint8_t)g.legs;
    // The final is one match whatever legs says, and league and group stages play two rounds.
    gen[TMGEN_FINAL_LEGS] = 1;
    gen[TMGEN_LEAGUE_LEGS] = 2;
    gen[TMGEN_START_MONTH] = 8;
}

} // namespace

TEST_F(Scripts, AGeneratedKnockOutOfEightIsATreeOfSevenTies)
{
    setGenerated(cup(), {2, 8, 0, 0, 2});
    ASSERT_EQ(TM_runCompScripts(comp(), 33), TMOP_STAGE_END) << TM_scriptError();
    const ZDTM_STAGE &s = comp()->stage;
    EXPECT_EQ(s.stageType, 2);
    EXPECT_EQ(s.treeSize, 62);
    EXPECT_EQ(s.groupCount, 7);
    // Eight teams give 4 + 2 + 1 = 7 ties, first round first; the final comes last, with code 59
    // and its own number of legs.
    const int rounds[7] = {56, 56, 56, 56, 57, 57, 59};
    for (int j = 0; j < 7; j++) {
        const ZDTM_GROUP &g = s.groups[j];
        EXPECT_EQ(g.playoffRound, rounds[j]) << j;
        EXPECT_EQ(g.teamCount, 2);
        const bool final = j == 6;
        EXPECT_EQ(g.matchNum, final ? 1 : 2) << j;
        // One leg: 3/1 and rule 28, in-game 35; two legs: 0/0 and 22, 25, 32, in-game 36.
        EXPECT_EQ(g.pointsWin, final ? 3 : 0) << j;
        EXPECT_EQ(g.rules.inGameTieBreaker, final ? 35 : 36) << j;
        EXPECT_EQ(g.rules.tieBreakerCount, final ? 1 : 3) << j;
        EXPECT_EQ(g.rules.tieBreakers[0], final ? 28 : 22) << j;
        EXPECT_EQ(g.rules.advanceCount, 1);
        EXPECT_EQ(g.rules.advanceDest[0], 49);
    }
    EXPECT_EQ(s.groups[7].teamCount, 0);
    EXPECT_EQ(s.scheduleType, 51);
    // The calendar started at the request's month: September of year index 0.
    EXPECT_EQ(cup()->calendar.month, 8);
    EXPECT_EQ(cup()->calendar.year, 0);
    EXPECT_EQ(cup()->calendar.day, 2);

    // Twelve teams make no tree. The run still ends with the stage end and no error, so a caller
    // has to look at the stage; the zeros also show that the seven ties of the first run are gone.
    setGenerated(cup(), {2, 12, 0, 0, 1});
    ASSERT_EQ(TM_runCompScripts(comp(), 33), TMOP_STAGE_END);
    EXPECT_EQ(comp()->stage.treeSize, 0);
    EXPECT_EQ(comp()->stage.groupCount, 0);
}

TEST_F(Scripts, GeneratedGroupsThenKnockOutResumeFromTheGeneratedWords)
{
    // Eight teams in two groups are four each. Two qualifiers from each make four, hence a second
    // stage of 2 + 1 = 3 ties that starts at round code 57.
    setGenerated(cup(), {1, 8, 2, 2, 1});
    ASSERT_EQ(TM_runCompScripts(comp(), 32), TMOP_STAGE_END) << TM_scriptError();
    ZDTM_COMP *c = comp();
    EXPECT_EQ(c->stageCount, 2);
    EXPECT_EQ(c->stage.stageType, 1);
    EXPECT_EQ(c->stage.groupCount, 2);
    for (int j = 0; j < 2; j++) {
        const ZDTM_GROUP &g = c->stage.groups[j];
        EXPECT_EQ(g.teamCount, 4);
        EXPECT_EQ(g.matchNum, 2) << "the league legs";
        EXPECT_EQ(g.pointsWin, 3);
        EXPECT_EQ(g.rules.tieBreakerCount, 4);
        EXPECT_EQ(g.rules.tieBreakers[3], 32);
        ASSERT_EQ(g.rules.advanceCount, 2);
        EXPECT_EQ(g.rules.advancePos[1], 15);
    }
    // Every generated stage ends with its stage end; the end word follows the last.
    ASSERT_EQ(TM_runStageScript(c, c->scriptCursor), TMOP_STAGE_END);
    EXPECT_EQ(c->stage.stageType, 2);
    EXPECT_EQ(c->stage.treeSize, 61);
    EXPECT_EQ(c->stage.groupCount, 3);
    EXPECT_EQ(c->stage.groups[0].playoffRound, 57);
    EXPECT_EQ(c->stage.groups[2].playoffRound, 59);

    // A league: one group of N, and the request's group count becomes 1.
    setGenerated(cup(), {0, 20, 5, 0, 1});
    ASSERT_EQ(TM_runCompScripts(comp(), 33), TMOP_STAGE_END);
    EXPECT_EQ(cup()->request.generated[TMGEN_GROUPS], 1);
    EXPECT_EQ(c->stage.stageType, 4);
    EXPECT_EQ(c->stage.groups[0].teamCount, 20);
    // Groups without a group count, and a league past a group's room, are refused.
    setGenerated(cup(), {1, 8, 0, 2, 1});
    EXPECT_EQ(TM_runCompScripts(comp(), 32), TM_SCRIPT_ERROR);
    // The group count of 0 is not the cause here, since a league sets it to 1 itself.
    setGenerated(cup(), {0, 40, 0, 0, 1});
    EXPECT_EQ(TM_runCompScripts(comp(), 32), TM_SCRIPT_ERROR);
}
