// Team flags and league badges: the league table, shared sheets and pages,
// binding a sheet into a picture and the refusal of a fifth sheet.
#include "textfixture.h"

#include "cmn/texpage.h"
#include "frontend/flag.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/texmgr.h"
#include "frontend/widgets/fewidgets.h"
#include "tools/common/shapesrc.h"

#include <string>
#include <vector>

using textfix::Fixture;

namespace {

// Checks the flag module end to end, from small sheets built in memory to the row a picture ends
// up showing. The fixture writes the sheets into the test install, puts five pictures on the
// current screen and starts the module. Each fixture test then gives a display a league and team,
// and reads the result from the display's sheet number, the sheet's reference count, the loaded
// texture pages and the picture's rows. A display's sheet number counts from 1, with 0 for no
// sheet, while FLAG_sheet takes an index from 0, so the tests subtract 1 between them.
std::string sheet(const std::vector<std::string> &names)
{
    ShapeSourceFile f;
    for (size_t i = 0; i < names.size(); i++) {
        ShapeSource s;
        s.name = names[i];
        s.type = 0x7D;
        s.width = 8;
        s.height = 8;
        s.pixels = "solid:FF20A040";
        s.posX = (int)i * 8;
        s.posY = 0;
        f.shapes.push_back(s);
    }
    std::vector<uint8_t> image;
    std::string err;
    EXPECT_TRUE(SHAPESRC_build(f, ".", image, err)) << err;
    return std::string(image.begin(), image.end());
}

// Turns an id back into its four characters plus a terminator, so a failed comparison prints
// "0019" and not a number.
std::string idText(uint32_t id)
{
    char t[5];
    FEUTIL_idToStr(id, t);
    return t;
}

// Holds the order the modules need: pages and sheet files exist before FLAG_init, and the flag
// module is purged while the screen and the texture pages still exist.
class Flags : public Fixture {
protected:
    void SetUp() override
    {
        // Must come before Fixture::SetUp, which is where the registrars take effect; the pictures
        // added further down depend on this one.
        registrars.push_back(FEOBJ_pictureRegister);
        Fixture::SetUp();
        TEXPAGE_init(16, 64); // the sheets' pages
        // The order of the names matters: the tests expect rows in sheet order, so "0013" is badge
        // row 0 and "0019" is row 1.
        install.write("flags/leagues.fsh", sheet({"0013", "0019", "0083", "0031", "0053"}));
        install.write("flags/england1.fsh", sheet({"0001", "0002", "0003"}));
        install.write("flags/germany1.fsh", sheet({"0021", "0022"}));
        install.write("flags/korea1.fsh", sheet({"0401"}));
        install.write("flags/italy.fsh", sheet({"0061"}));
        install.write("flags/spain.fsh", sheet({"0081"}));
        install.write("flags/custom.fsh", sheet({"5000"}));
        // The order fixes the indices used in the tests: pictures[0] is BDG1, and FLG1 to FLG4 are
        // pictures[1] to pictures[4].
        for (const char *id : {"BDG1", "FLG1", "FLG2", "FLG3", "FLG4"})
            pictures.push_back(addPicture(id));
        FLAG_init();
    }
    void TearDown() override
    {
        FLAG_purge();
        Fixture::TearDown();
        TEXPAGE_purge();
    }
    std::vector<FEPictureObject *> pictures;
    // Builds a picture by hand from a zeroed layout record. The object joins the screen and the
    // index is rebuilt before FEMSG_INIT is sent, so the picture can be found by its id when the
    // module looks for it.
    FEPictureObject *addPicture(const char *id)
    {
        FEScreen *s = FE_getCurrentScreen();
        LayoutObject r{};
        r.id = FEUTIL_strToId(id);
        r.width = 32;
        r.height = 24;
        r.clipW = 640;
        r.clipH = 480;
        FEObject *o = FEOBJ_picture(s, &r);
        EXPECT_TRUE(o);
        FEOBJ_setCommon(o, &r);
        o->screen = s;
        FE_callScreenProc(s, FEMSG_ADDOBJECT, (intptr_t)o, 0);
        FEOBJ_buildIndex(s);
        FEOBJ_send(o, FEMSG_INIT, 0, 0);
        return reinterpret_cast<FEPictureObject *>(o);
    }
    static std::string shown(const FEPictureObject *p)
    {
        // A selection outside the rows, such as -1, reads as "none". The range check comes first,
        // so rows is not indexed when nothing is selected.
        return p->current >= 0 && p->current < p->rowCount ? idText(p->rows[p->current].id) : "none";
    }
    static FEScreen *screen() { return FE_getCurrentScreen(); }
    static uint32_t id(const char *t) { return FEUTIL_strToId(t); }
};

TEST(FlagTable, LeaguesAndFourDigitIds)
{
    // Several leagues can share one sheet: 193 and the tested ids from 3000 to 3009 all give
    // "custom". 3010 lies just past that range and 42 is not in the table, so both expect a null
    // name.
    const struct {
        int league;
        const char *sheet;
    } rows[] = {{83, "korea1"}, {3000, "custom"}, {3005, "custom"}, {3009, "custom"}, {193, "custom"},
                {175, "uefa"},  {13, "england1"}, {204, "othernat"}, {3010, nullptr}, {42, nullptr}};
    // A null name is turned into "-" on both sides, because a std::string must not be built from a
    // null pointer.
    for (const auto &r : rows) {
        const char *s = FLAG_sheetName(r.league);
        EXPECT_EQ(std::string(s ? s : "-"), std::string(r.sheet ? r.sheet : "-")) << r.league;
    }
    // Short numbers are padded with zeros to four digits and long ones keep their last four: 42
    // gives "0042" and 123456 gives "3456".
    EXPECT_EQ(FLAG_fourDigitId(42), FEUTIL_strToId("0042"));
    EXPECT_EQ(FLAG_fourDigitId(123456), FEUTIL_strToId("3456"));
    EXPECT_EQ(FLAG_fourDigitId(0), FEUTIL_strToId("0000"));
    EXPECT_EQ(FLAG_tableLeague(0), 80);
    // FLAG_LEAGUES is one past the last valid index, so -1 marks the end of the table.
    EXPECT_EQ(FLAG_tableLeague(FLAG_LEAGUES), -1);
}

TEST_F(Flags, BadgesLoadOnceAndSelectByLeague)
{
    FLAG_showLeagueBadges(0, screen(), id("BDG1"), 19);
    const FlagDisplay *d = FLAG_display(0);
    ASSERT_EQ(d->sheet, 1);
    EXPECT_EQ(d->league, FLAG_BADGES);
    EXPECT_EQ(FLAG_badgeRows(), 5);
    EXPECT_EQ(pictures[0]->rowCount, 5);
    EXPECT_EQ(shown(pictures[0]), "0019");
    EXPECT_TRUE(TEXPAGE_findSlot("leagues.fsh", "0019")) << "the sheet's page is loaded";
    // 20083 keeps its last four digits, 0083, which is badge row 2. The reference count stays at
    // 1, so the second call must not load the sheet again.
    FLAG_showLeagueBadges(0, screen(), id("BDG1"), 20083);
    EXPECT_EQ(shown(pictures[0]), "0083") << "the last four digits";
    EXPECT_EQ(FLAG_sheet(0)->refs, 1) << "shown again: only selected";
    // League 7 becomes "0007", which the badge sheet lacks; the earlier selection has to be
    // cleared and not left on "0083".
    FLAG_showLeagueBadges(0, screen(), id("BDG1"), 7);
    EXPECT_EQ(shown(pictures[0]), "none");
}

TEST_F(Flags, TwoDisplaysOfOneLeagueShareASheetAndItsPage)
{
    // The badges are loaded first on purpose: their five rows push the first flag to row 5 in the
    // pictures bound afterwards.
    FLAG_showLeagueBadges(0, screen(), id("BDG1"), 13);
    FLAG_showLeagueFlags(1, screen(), id("FLG1"), 13, 1);
    FLAG_showLeagueFlags(2, screen(), id("FLG2"), 13, 2);
    EXPECT_EQ(FLAG_display(1)->sheet, FLAG_display(2)->sheet);
    const FlagSheet *s = FLAG_sheet(FLAG_display(1)->sheet - 1);
    EXPECT_EQ(s->refs, 2);
    EXPECT_EQ(std::string(s->page), "england1.fsh");
    // The flag rows lie after the badge rows.
    EXPECT_EQ(pictures[1]->rowCount, 5 + 3);
    EXPECT_EQ(pictures[1]->current, 5);
    EXPECT_EQ(shown(pictures[1]), "0001");
    EXPECT_EQ(shown(pictures[2]), "0002");

    // The same league again only selects the team's row.
    FEShapeEntry *row = pictures[1]->rows[6].shape;
    // Row 6 is "0002", a flag not being selected here. Its shape pointer must survive the call,
    // which shows that the rows were not bound anew, and the count of 2 shows that no extra
    // reference was taken.
    FLAG_showLeagueFlags(1, screen(), id("FLG1"), 13, 3);
    EXPECT_EQ(shown(pictures[1]), "0003");
    EXPECT_EQ(pictures[1]->rows[6].shape, row);
    EXPECT_EQ(s->refs, 2);
    // A team the sheet has no flag for selects no row.
    FLAG_showLeagueFlags(1, screen(), id("FLG1"), 13, 77);
    EXPECT_EQ(shown(pictures[1]), "none");

    // The count goes from 2 to 1 to 0 as the displays are freed, and the page may go only at 0.
    // The badge sheet belongs to display 0 and must stay loaded throughout.
    FLAG_freeDisplay(1);
    EXPECT_EQ(s->refs, 1);
    EXPECT_TRUE(TEXPAGE_findSlot("england1.fsh", "0002")) << "the other display keeps the page";
    FLAG_freeDisplay(2);
    EXPECT_EQ(s->refs, 0);
    EXPECT_FALSE(TEXPAGE_findSlot("england1.fsh", "0002")) << "the last user releases it";
    EXPECT_TRUE(TEXPAGE_findSlot("leagues.fsh", "0013"));
}

TEST_F(Flags, LeagueChangesCustomLeaguesAndAFifthSheet)
{
    FLAG_showLeagueFlags(0, screen(), id("FLG1"), 3005, 5000);
    EXPECT_EQ(std::string(FLAG_sheet(FLAG_display(0)->sheet - 1)->path), "flags\\custom.fsh");
    EXPECT_EQ(shown(pictures[1]), "5000");
    // Another league lets the old sheet go.
    FLAG_showLeagueFlags(0, screen(), id("FLG1"), 19, 22);
    // Display 0 was the only user of custom.fsh, so moving it to league 19 must drop that sheet's
    // page as well as bind the new one.
    EXPECT_EQ(shown(pictures[1]), "0022");
    EXPECT_FALSE(TEXPAGE_findSlot("custom.fsh", "5000"));
    // A league outside the table shows nothing.
    FLAG_showLeagueFlags(1, screen(), id("FLG2"), 42, 1);
    EXPECT_EQ(FLAG_display(1)->sheet, 0);
    EXPECT_EQ(shown(pictures[2]), "none");

    // Displays 0, 1 and 2 now hold three different sheets. The direct load of italy.fsh takes the
    // fourth place without any display, so spain.fsh is refused with 0.
    FLAG_showLeagueFlags(1, screen(), id("FLG2"), 13, 1);
    FLAG_showLeagueFlags(2, screen(), id("FLG3"), 83, 401);
    const int held = FLAG_loadSheet("flags\\italy.fsh");
    ASSERT_GT(held, 0);
    EXPECT_EQ(FLAG_loadSheet("flags\\spain.fsh"), 0) << "four sheets in use";
    FLAG_showLeagueFlags(3, screen(), id("FLG4"), 53, 81);
    EXPECT_EQ(FLAG_display(3)->sheet, 0);
    EXPECT_EQ(shown(pictures[4]), "none") << "the picture shows no flag";
    // The reference from FLAG_loadSheet has to be given back by hand. Once it is, display 3 can
    // load a sheet and show "0061".
    FLAG_releaseSheet(held);
    FLAG_showLeagueFlags(3, screen(), id("FLG4"), 31, 61);
    EXPECT_EQ(shown(pictures[4]), "0061");
    EXPECT_EQ(FLAG_loadSheet("flags\\missing.fsh"), 0);
}

} // namespace
