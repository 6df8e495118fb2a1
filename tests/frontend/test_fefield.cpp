// Pitch field: the formation's markers, arrows and indicator from a team
// sheet, and text 1246 while the sheet has too few players.
#include "textfixture.h"

#include "cmn/bytes.h"
#include "data/teamsheet.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/layman.h"
#include "frontend/framework/texmgr.h"
#include "frontend/widgets/fefield.h"

#include <utility>
#include <vector>

using textfix::Fixture;

namespace {

// Packs the words as little-endian 32-bit operands and decodes them as one layout attribute. The
// LayoutObject is dropped on return, so a call matters only for what the decoder keeps elsewhere,
// and SetUp relies on that when it binds shapes before the field exists.
void setting(int op, std::vector<int32_t> words)
{
    LayoutObject r{};
    // Room for two operands, so a caller may pass one or two words; a third would be written past
    // the end.
    uint8_t operands[8];
    for (size_t i = 0; i < words.size(); i++)
        bytes::putLE32(operands + 4 * i, (uint32_t)words[i]);
    LAYMAN_decodeAttribute(&r, op, (int)words.size(), operands, nullptr, 0);
}

uint32_t sid(const char *t) { return FEUTIL_strToId(t); }

class Field : public Fixture {
protected:
    FEObject *field = nullptr;
    void SetUp() override
    {
        // The registrar joins the list before the base SetUp runs, so that the base already finds
        // it there.
        registrars.push_back(FEOBJ_fieldRegister);
        Fixture::SetUp();
        // The field's shapes, with sizes, in the shape table.
        for (const char *id : {"PTCH", "MARK", "ARWA", "ARWB", "IA0 ", "IA1 ", "IA2 ", "IA3 ", "IA4 ", "IB0 ", "IB1 "}) {
            FEShapeEntry *e = TEXMGR_add("field.fsh", sid(id), TEXMGR_KIND_SCREEN);
            ASSERT_TRUE(e);
            e->width = 10;
            e->height = 10;
        }
        setting(155, {(int32_t)sid("PTCH")});
        setting(156, {(int32_t)sid("MARK")});
        setting(157, {(int32_t)sid("ARWA")});
        setting(158, {(int32_t)sid("ARWB")});
        // Shape and position attributes alternate, so one index serves both lists: i = 4 binds
        // "IA4 " through 174 and puts it at (40, 5) through 175.
        const int aShapes[] = {166, 168, 170, 172, 174}, aPos[] = {167, 169, 171, 173, 175};
        for (int i = 0; i < 5; i++) {
            // Ids have four characters; the trailing blank is needed to match the "IA0 " to "IA4 "
            // entries in the shape table.
            const char name[5] = {'I', 'A', (char)('0' + i), ' ', 0};
            setting(aShapes[i], {(int32_t)sid(name)});
            setting(aPos[i], {10 * i, 5});
        }
        // B gets two shapes, for the values 0 and 1. The indicator test counts on there being none
        // for 2.
        setting(176, {(int32_t)sid("IB0 ")});
        setting(177, {3, 4});
        setting(178, {(int32_t)sid("IB1 ")});
        setting(179, {6, 7});
        // Offsets of the two arrows from their players. The x parts, 2 and -4, come back as the
        // last term in the arrow test's expected positions.
        setting(193, {2, -3});
        setting(194, {-4, 5});

        // With a width of 200 a pitch unit is 2 wide, and with a height of 250 it is 250 * 0.012 =
        // 3 high. The expected coordinates below depend on these sizes.
        FEScreen *s = FE_getCurrentScreen();
        LayoutObject r{};
        r.id = sid("FELD");
        r.x = 100;
        r.y = 100;
        r.width = 200;
        r.height = 250;
        r.clipW = 640;
        r.clipH = 480;
        r.rowText[0] = "field.fsh";
        field = FEOBJ_field(s, &r);
        ASSERT_TRUE(field);
        FEOBJ_setCommon(field, &r);
        field->screen = s;
        FE_callScreenProc(s, FEMSG_ADDOBJECT, (intptr_t)field, 0);
        FEOBJ_buildIndex(s);
        // INIT goes last, once the field has its common data, its screen and a place in the index.
        FEOBJ_send(field, FEMSG_INIT, 0, 0);
    }
    // Sends a sheet whose rows are filled in set 1 alone, the active one, so a field that read set
    // 0 would see zeros. The sheet is a local and ends with this call: whatever drawn() needs
    // later must be taken while the message is handled.
    void sheet(int count, int defence, int midfield, int attack, int a = 0, int b = 0)
    {
        TeamSheet t{};
        t.formationSize = (uint8_t)count;
        t.activeSet = 1;
        t.sets[1].rows[0] = (uint8_t)defence;
        t.sets[1].rows[1] = (uint8_t)midfield;
        t.sets[1].rows[2] = (uint8_t)attack;
        t.sets[1].value0 = (uint8_t)a;
        t.sets[1].flag3 = (uint8_t)b;
        FEOBJ_send(field, FEFIELD_MSG_SHEET, (intptr_t)&t, 0);
    }
    struct Drawn {
        std::vector<std::pair<float, float>> markers, arrows;
        std::vector<uint32_t> indicators;
        bool pitch = false;
        int text = 0;
    };
    // Asks the field for its items afresh on each call and sorts them by kind, keeping the order
    // within a kind, which the tests use to tell players apart. Any kind not named here counts as
    // the pitch.
    Drawn drawn()
    {
        FEFieldItem items[FEFIELD_MAX_ITEMS];
        Drawn d;
        const int n = FEOBJ_fieldItems(field, items, FEFIELD_MAX_ITEMS, &d.text);
        for (int i = 0; i < n; i++) {
            const FEFieldItem &it = items[i];
            if (it.kind == FEFIELD_ITEM_MARKER)
                d.markers.push_back({it.x, it.y});
            else if (it.kind == FEFIELD_ITEM_ARROW)
                d.arrows.push_back({it.x, it.y});
            else if (it.kind == FEFIELD_ITEM_INDICATOR)
                d.indicators.push_back(it.shape->id);
            else
                d.pitch = true;
        }
        return d;
    }
};

TEST_F(Field, PlacesThePatternPlayers)
{
    float x, y;
    // x is 21 * 2 + 99 = 141 and y is 75 * 3 + 50 = 275, the same spot the first defender takes
    // below.
    FEOBJ_fieldPlace(field, 21, 75, &x, &y);
    EXPECT_FLOAT_EQ(x, 141.0f);
    EXPECT_NEAR(y, 275.0f, 1e-3);
    // The row values choose patterns and are not numbers of players: 0, 1, 0 gives rows of 3, 3
    // and 1.
    sheet(11, 0, 1, 0);
    const Drawn d = drawn();
    EXPECT_TRUE(d.pitch);
    EXPECT_EQ(d.text, 0);
    ASSERT_EQ(d.markers.size(), 3u + 3u + 1u) << "3-3-1";
    EXPECT_FLOAT_EQ(d.markers[0].first, 141.0f) << "the first defender (21, 75)";
    EXPECT_NEAR(d.markers[0].second, 275.0f, 1e-3);
    // Markers come row by row from the defence, so index 6 follows three defenders and three
    // midfielders. Its place is x = 84 + 99 = 183 and y = 90 + 50 = 140.
    EXPECT_FLOAT_EQ(d.markers[6].first, 42 * 2.0f + 99.0f) << "the striker (42, 30)";
    EXPECT_NEAR(d.markers[6].second, 30 * 250 * 0.012f + 50.0f, 1e-3);
}

TEST_F(Field, FewPlayersShowTheTextAndNoMarkers)
{
    EXPECT_EQ(drawn().text, 1) << "before any sheet";
    EXPECT_TRUE(drawn().markers.empty());
    // Six players are one too few and seven are enough. The rows stay the same in both sheets, so
    // the count alone makes the difference.
    sheet(6, 5, 5, 2);
    EXPECT_EQ(drawn().text, 1);
    EXPECT_TRUE(drawn().markers.empty());
    sheet(7, 5, 5, 2);
    EXPECT_EQ(drawn().text, 0);
    // Eleven markers from a sheet of seven: their number follows from the rows, not from the
    // formation size.
    EXPECT_EQ(drawn().markers.size(), 5u + 4u + 2u);
    // A new field starts from no sheet again.
    FEOBJ_send(field, FEMSG_INIT, 0, 0);
    EXPECT_EQ(FEOBJ_fieldSheetCount(), 0);
}

TEST_F(Field, ArrowsOnlyForAttackingFullBacksAndWideMidfielders)
{
    // Expected x of the arrows, in drawing order. Pitch x 1 and 80 are the two flanks: with the
    // first offset they give 103 and 261, with the second 97 and 255.
    const struct {
        int defence, midfield;
        std::vector<float> xs;
    } cases[] = {
        {2, 0, {}},
        {4, 0, {1 * 2 + 99 + 2, 80 * 2 + 99 + 2}},
        {6, 1, {1 * 2 + 99 + 2, 80 * 2 + 99 + 2}},
        {0, 8, {1 * 2 + 99 + 2, 80 * 2 + 99 + 2, 1 * 2 + 99 - 4, 80 * 2 + 99 - 4}},
        {0, 10, {1 * 2 + 99 + 2, 80 * 2 + 99 + 2, 1 * 2 + 99 - 4, 80 * 2 + 99 - 4}},
        {0, 12, {}},
    };
    for (const auto &c : cases) {
        sheet(11, c.defence, c.midfield, 0);
        std::vector<float> xs;
        // The loop binds to a member of the temporary that drawn() returns, which keeps the whole
        // temporary alive until the loop ends.
        for (const auto &a : drawn().arrows)
            xs.push_back(a.first);
        EXPECT_EQ(xs, c.xs) << c.defence << "/" << c.midfield;
    }
}

TEST_F(Field, IndicatorByViewModeAndEmptyRows)
{
    // Value 0 goes to A and value 1 to B, so the shape found tells both which indicator the view
    // mode chose and which value picked the shape.
    sheet(11, 9, 14, 0, 0, 1);
    FEOBJ_send(field, FEFIELD_MSG_VIEW, 0, 4);
    EXPECT_EQ(drawn().indicators, std::vector<uint32_t>{sid("IA4 ")}) << "A's fifth shape for value 0";
    FEOBJ_send(field, FEFIELD_MSG_VIEW, 0, 0);
    EXPECT_EQ(drawn().indicators, std::vector<uint32_t>{sid("IB1 ")});
    FEOBJ_send(field, FEFIELD_MSG_VIEW, 0, 1);
    EXPECT_TRUE(drawn().indicators.empty()) << "C has no shapes bound";
    // The one marker left is the striker of attack row 0; an empty row does not disturb the
    // others.
    EXPECT_EQ(drawn().markers.size(), 1u) << "defence 9 and midfield 14 are empty rows";
    sheet(11, 10, 14, 0);
    EXPECT_EQ(drawn().markers.size(), 1u);

    // Saved sheets may carry values past the tables: nothing is drawn for them.
    sheet(11, 40, 99, 7, 9, 2);
    // View mode 4 asks for A again, this time with value 9.
    FEOBJ_send(field, FEFIELD_MSG_VIEW, 0, 4);
    const Drawn d = drawn();
    EXPECT_TRUE(d.markers.empty());
    EXPECT_TRUE(d.indicators.empty());
    FEOBJ_send(field, FEFIELD_MSG_VIEW, 0, 0);
    EXPECT_TRUE(drawn().indicators.empty()) << "B's value 2 has no shape";
    // Drawing goes through the renderer without trouble.
    FEOBJ_send(field, FEMSG_OBJDRAW, 0, 0);
}

TEST_F(Field, LeaveReleasesEveryShapeButTheArrows)
{
    FEFieldObject *f = reinterpret_cast<FEFieldObject *>(field);
    // Checked before leaving, since a pointer that was null from the start would prove nothing
    // about its release.
    ASSERT_TRUE(f->pitch && f->marker && f->arrows[0] && f->arrows[1]);
    FEOBJ_send(field, FEMSG_OBJLEAVE, 0, 0);
    EXPECT_FALSE(f->pitch);
    EXPECT_FALSE(f->marker);
    EXPECT_FALSE(f->indicators[0].shapes[0]);
    EXPECT_TRUE(f->arrows[0] && f->arrows[1]) << "the arrows stay";
}

} // namespace
