// The list widget built from layout records: its format language, items
// and cells, moves, scrolling and paging, the pointer, cell editing,
// placing objects on rows, and its draw on the null driver with an 8-pixel
// font.
#include "textfixture.h"

#include "frontend/framework/fenav.h"
#include "frontend/widgets/felist.h"

#include <algorithm>

using namespace textfix;

namespace {

// Keeps the low byte of each unit, so the result is exact for the plain ASCII texts of these
// tests. A null pointer gives an empty string.
std::string narrow(const char16_t *s)
{
    std::string out;
    while (s && *s)
        out += (char)*s++;
    return out;
}

// Each char becomes one 16-bit unit with no decoding, which is right for ASCII only.
std::u16string wide(const std::string &s) { return std::u16string(s.begin(), s.end()); }

// The defaults give one column of 128 rows with three of them visible. Tests override fields with
// designated initialisers, which C++ wants in the order of declaration.
struct Shape {
    int across = 1, rows = 128, visRows = 3, visColumns = 1, cellW = 320, cellH = 16, itemLength = 0, maxEdit = 0;
    bool wrap = false, option = true;
    const char *format = "{%o}";
};

class List : public Fixture {
protected:
    // Packs the shape into the bit fields of a layout record and lets the fixture build the object
    // from it, so the tests also cover how the list unpacks its record. The list stands at (100,
    // 50), and the expected positions below start from there.
    FEListObject *make(const Shape &s, const char *id = "LIST")
    {
        LayoutObject r{};
        r.x = 100;
        r.y = 50;
        r.width = (uint16_t)(s.cellW * s.visColumns);
        r.height = (uint16_t)(s.cellH * s.visRows);
        r.clipW = 640;
        r.clipH = 480;
        // Across takes the low 12 bits and rows start at bit 12: 4 across and 2 rows give 0x2004.
        r.packedA = (uint32_t)s.across | (uint32_t)s.rows << 12;
        // The visible rows start at bit 14 and the edit length at bit 22, so a visRows of 256 or
        // more would run into the edit length. The default shape gives 0xC000 | 0x2 = 0xC002.
        r.flags = (uint32_t)s.visRows << 14 | (s.wrap ? 0x100u : 0u) | (s.option ? 0x2u : 0u) |
                  (uint32_t)s.maxEdit << 22;
        r.packedE = (uint32_t)s.visColumns << 10;
        r.value1336 = (uint32_t)s.cellW;
        r.word1024 = (int16_t)s.cellH;
        r.packedD = (uint32_t)s.itemLength << 9;
        r.listFormat = s.format;
        // The cast needs the general object to stand at the start of the list object; send() goes
        // the other way through common.
        return reinterpret_cast<FEListObject *>(build(FEOBJ_list, r, id));
    }
    static intptr_t send(FEListObject *l, int m, intptr_t p1 = 0, intptr_t p2 = 0)
    {
        return FEOBJ_send(&l->common, m, p1, p2);
    }
    // The wide string is a temporary that lives until the end of the full expression, so the
    // pointer is good during the call and not after it.
    static void add(FEListObject *l, const std::string &source) { send(l, FELIST_MSG_ADD, (intptr_t)wide(source).c_str()); }
    static void fill(FEListObject *l, int n)
    {
        for (int i = 0; i < n; i++)
            add(l, "item " + std::to_string(i));
    }
    // Cells lie in one array with FELIST_COLUMNS entries per item, and offset counts 16-bit units
    // from the start of the item's text. The item must exist: for an index outside, ITEMTEXT
    // answers 0 and the offset would be added to null.
    static std::string cell(FEListObject *l, int item, int column)
    {
        return narrow(reinterpret_cast<const char16_t *>(send(l, FELIST_MSG_ITEMTEXT, 0, item)) +
                      l->cells[item * FELIST_COLUMNS + column].offset);
    }
    // Counts log entries equal to the whole string, so "22" does not also count an entry that
    // merely contains it.
    static int count(const char *what)
    {
        return (int)std::count(harness::log.begin(), harness::log.end(), std::string("menu:") + what);
    }
    // Sets the flag directly instead of sending a select message, so nothing is logged or played
    // on the way.
    static void focus(FEListObject *l) { l->common.flags |= FEOBJ_FOCUSED; }

    // Texts drawn: the left edge and the colour of each.
    struct Drawn {
        float x, y;
        uint32_t colour;
    };
    // Records are taken once before the message, with the result dropped, and once after it, so
    // what is read belongs to this draw. One entry comes back per recorded draw, in drawing order.
    std::vector<Drawn> draw(FEListObject *l)
    {
        nullRecord();
        send(l, FEMSG_OBJDRAW);
        std::vector<Drawn> out;
        for (const NullDraw &d : nullDraws(nullRecord())) {
            // Starts beyond any screen position so that the first vertex replaces it. The colour
            // ends as that of the last vertex, which is enough for text drawn in one colour.
            Drawn t{1e9f, 1e9f, 0};
            for (const ClipVertex &v : d.vertices) {
                t.x = std::min(t.x, v.x);
                t.y = std::min(t.y, v.y);
                t.colour = v.colour;
            }
            out.push_back(t);
        }
        return out;
    }
};

TEST_F(List, FormatColumnsAndTheirPlaces)
{
    FEListObject *l = make({.format = "w100 {%o} x120 w40 ac {%o}"});
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->columnCount, 2);
    EXPECT_EQ(l->columns[0].kind, 2);
    EXPECT_FLOAT_EQ(l->columns[1].x, 120);
    EXPECT_EQ(l->columns[1].align, 1);
    add(l, "Team A;12");
    EXPECT_EQ(cell(l, 0, 0), "Team A");
    EXPECT_EQ(cell(l, 0, 1), "12");
    // Two glyphs of 8 pixels.
    EXPECT_FLOAT_EQ(l->cells[1].width, 16);
    std::vector<Drawn> d = draw(l);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_FLOAT_EQ(d[0].x, 100);
    // The free space of 24 is halved: 100 + 120 + 12 = 232.
    EXPECT_FLOAT_EQ(d[1].x, 100 + 120 + (40 - 16) / 2);

    // Right alignment keeps 5 units from the edge; a text wider than its
    // column is not moved.
    send(l, FELIST_MSG_FORMAT, (intptr_t)u"w100 {%o} x120 w40 ar {%o}");
    send(l, FELIST_MSG_SET, (intptr_t)u"Team A;12", 0);
    // 100 + 120 + 40 is the column's right edge, 260; less the text's 16 and the gap of 5 it is
    // 239.
    EXPECT_FLOAT_EQ(draw(l)[1].x, 100 + 120 + 40 - 16 - 5);
    // Six digits take 48 pixels in a column of 40. Aligned right, the text would start left of its
    // column, so it stays at the column's edge, 220.
    send(l, FELIST_MSG_SET, (intptr_t)u"Team A;123456", 0);
    EXPECT_FLOAT_EQ(draw(l)[1].x, 100 + 120);
}

TEST_F(List, FormatLanguageEdges)
{
    FEListColumn c[FELIST_COLUMNS];
    // "a" with another letter keeps the alignment but sets its flag; an
    // unknown command is reported and parsing goes on.
    ASSERT_EQ(FELIST_parseFormat(u"ar aq {%o} q w-5 c-2 f3 {x%%%o}", c), 2);
    // The 2 comes from "ar"; the "aq" after it leaves the value alone.
    EXPECT_EQ(c[0].align, 2);
    EXPECT_EQ(c[0].hasAlign, 1u);
    EXPECT_FLOAT_EQ(c[1].width, -5);
    // The colour is kept in one byte, so -2 reads back as 254.
    EXPECT_EQ(c[1].colour, (uint8_t)-2);
    EXPECT_EQ(c[1].font, 3);
    // In "x%%%o" the first two signs make a literal percent and the rest is a placeholder, so the
    // column still gets the kind of a "%o" template.
    EXPECT_EQ(c[1].kind, 2);
    EXPECT_EQ(FELIST_parseFormat(u"as {%s}", c), 1);
    EXPECT_EQ(c[0].align, 100);
    EXPECT_EQ(c[0].kind, 1);
    // A section without a template ends the columns; so does the twelfth.
    EXPECT_EQ(FELIST_parseFormat(u"{a} w5 } {b}", c), 1);
    // Fourteen templates are two more than the columns an array can hold; parsing has to stop at
    // the twelfth and write nothing behind it.
    std::u16string many;
    for (int i = 0; i < 14; i++)
        many += u"{%o}";
    EXPECT_EQ(FELIST_parseFormat(many.c_str(), c), 12);
    std::u16string longTemplate = u"{" + std::u16string(100, u'x') + u"}";
    EXPECT_EQ(FELIST_parseFormat(longTemplate.c_str(), c), 1);
    // The template is cut to 63 characters, which leaves room for the terminator in 64.
    EXPECT_EQ(std::char_traits<char16_t>::length(c[0].text), 63u);

    // Placeholders take the fields in order across the columns; past the
    // last field they are empty; "%" before another character keeps it.
    FEListObject *l = make({.format = "{<%o>} {%o%%} {%s.%o}"});
    // The first column takes "a" and the second "b". Both placeholders of the third are past the
    // last field, so only the dot between them remains.
    add(l, "a;b");
    EXPECT_EQ(cell(l, 0, 0), "<a>");
    EXPECT_EQ(cell(l, 0, 1), "b%");
    EXPECT_EQ(cell(l, 0, 2), ".");
}

TEST_F(List, ColourEscapeUnlessEmphasised)
{
    // Five different colours, so that a drawn colour tells which table entry it came from.
    FER_setColourEntry(0, 255, 10, 10, 10);
    FER_setColourEntry(1, 255, 200, 0, 0);
    FER_setColourEntry(2, 255, 0, 200, 0);
    FER_setColourEntry(3, 255, 0, 0, 200);
    FER_setColourEntry(4, 255, 90, 90, 90);
    FEListObject *l = make({.format = "{%s} x100 {%o}"});
    add(l, "Kav{c3}o;7");
    add(l, "{c3}Riverton;8");
    EXPECT_EQ(cell(l, 0, 0), "Kavo") << "the escape is not copied";
    EXPECT_EQ(cell(l, 0, 1), "7");
    // Two items of two columns give four texts, item by item: 0 and 1 belong to the first item, 2
    // and 3 to the second.
    std::vector<Drawn> d = draw(l);
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[0].colour, *FER_getColourEntry(3));
    EXPECT_EQ(d[1].colour, *FER_getColourEntry(0));
    focus(l);
    d = draw(l);
    EXPECT_EQ(d[0].colour, *FER_getColourEntry(1)) << "the selected colour wins";
    // The second item is not the selected one, so its escape still decides.
    EXPECT_EQ(d[2].colour, *FER_getColourEntry(3));
    send(l, FELIST_MSG_STATUSOR, 1, FELIST_ITEM_DISABLED);
    // The disabled colour, too, goes before the escape.
    EXPECT_EQ(draw(l)[2].colour, *FER_getColourEntry(4));
}

TEST_F(List, MovesDownScrollAndTell)
{
    FEListObject *l = make({.visRows = 3, .cellH = 16});
    fill(l, 10);
    // Filling the list may log entries of its own; the counts below are for the three moves only.
    harness::log.clear();
    for (int i = 0; i < 3; i++) {
        send(l, FELIST_MSG_MOVEDOWN);
        EXPECT_EQ(takeSound(), 4);
    }
    EXPECT_EQ(l->selection, 3);
    // Rows 0 to 2 fill the window. The first two moves stay inside it and the third, to row 3,
    // scrolls by one row of 16.
    EXPECT_FLOAT_EQ(l->scrollY, 16);
    EXPECT_EQ(count("1047"), 3);
    // Three in all, although only the last move scrolled.
    EXPECT_EQ(count("22"), 3);
    EXPECT_EQ(send(l, FELIST_MSG_FIRSTROW), 1);

    send(l, FELIST_MSG_SHOW, 0, 9);
    // Row 9 becomes the last of three visible rows, so the window starts at row 7.
    EXPECT_FLOAT_EQ(l->scrollY, 16 * 7);
    quiet();
    send(l, FELIST_MSG_MOVEDOWN);
    EXPECT_EQ(l->selection, 9);
    // Sound 6 goes with a refused move and sound 4 with one that was made.
    EXPECT_EQ(takeSound(), 6);
    l->listFlags |= FELIST_WRAP;
    send(l, FELIST_MSG_MOVEDOWN);
    EXPECT_EQ(l->selection, 0);
    // Wrapping to the first item also brings the window back to the top.
    EXPECT_FLOAT_EQ(l->scrollY, 0);
    EXPECT_EQ(takeSound(), 4);
    send(l, FELIST_MSG_MOVEUP);
    EXPECT_EQ(l->selection, 9);

    // The repeat delay follows the list's when it has one.
    l->repeatDelay = 2;
    send(l, FELIST_MSG_MOVEUP);
    EXPECT_EQ(FE_getKeyRepeatDelay(), 2);
}

TEST_F(List, GridMovesStayInTheRow)
{
    // Seven items at four across leave a second row of three: 4, 5 and 6.
    FEListObject *l = make({.across = 4, .rows = 2, .visRows = 2, .visColumns = 4, .cellW = 50});
    fill(l, 7);
    send(l, FELIST_MSG_SELECT, 0, 6);
    quiet();
    send(l, FELIST_MSG_MOVERIGHT);
    EXPECT_EQ(l->selection, 6) << "refused without wrap";
    EXPECT_EQ(takeSound(), 6);
    // Asked before the wrap flag is set: from item 6 there is nothing to the right, while the left
    // is open.
    EXPECT_EQ(send(l, FELIST_MSG_CANMOVE, 0, 0x10000000), 0);
    EXPECT_EQ(send(l, FELIST_MSG_CANMOVE, 0, 0x20000000), 1);
    l->listFlags |= FELIST_WRAP;
    send(l, FELIST_MSG_MOVERIGHT);
    EXPECT_EQ(l->selection, 4) << "the row of three wraps to its start";
    EXPECT_EQ(takeSound(), 4);
    send(l, FELIST_MSG_MOVELEFT);
    EXPECT_EQ(l->selection, 6);
    send(l, FELIST_MSG_MOVEUP);
    // Up goes back by one whole row: 6 - 4 = 2.
    EXPECT_EQ(l->selection, 2);
    EXPECT_EQ(send(l, FELIST_MSG_CONTENTW), 200);
    EXPECT_EQ(send(l, FELIST_MSG_CONTENTH), 32);
}

TEST_F(List, SingleRowListsScrollInsteadOfMoving)
{
    FEListObject *l = make({.rows = 1, .visRows = 1});
    fill(l, 1);
    EXPECT_FALSE(l->listFlags & FELIST_VSCROLL);
    EXPECT_EQ(send(l, FELIST_MSG_CANMOVE, 0, 0x4000000), 1);
    EXPECT_EQ(send(l, FELIST_MSG_CANSCROLL, 0, 0x4000000), 1);
    // A word with neither direction in it allows no move.
    EXPECT_EQ(send(l, FELIST_MSG_CANMOVE, 0, 0x1234), 0);
    quiet();
    send(l, FELIST_MSG_MOVEUP);
    EXPECT_EQ(takeSound(), 6) << "a small step at the top is refused";
    l->common.flags |= FEOBJ_HIDDEN;
    // The same question was answered with 1 before the object was hidden.
    EXPECT_EQ(send(l, FELIST_MSG_CANMOVE, 0, 0x4000000), 0);
}

TEST_F(List, PagingAndScrolling)
{
    // Ten rows make 160 units and the window shows 48, so the largest scroll is 112.
    FEListObject *l = make({.visRows = 3, .cellH = 16});
    fill(l, 10);
    quiet();
    send(l, FELIST_MSG_PAGEDOWN);
    EXPECT_FLOAT_EQ(l->scrollY, 48);
    // The window now shows rows 3 to 5, and the selection moves from row 0 to the nearest of them.
    EXPECT_EQ(l->selection, 3) << "the selection follows into the window";
    send(l, FELIST_MSG_PAGEDOWN);
    send(l, FELIST_MSG_PAGEDOWN);
    EXPECT_FLOAT_EQ(l->scrollY, 112) << "the last page stops at the last window";
    EXPECT_EQ(takeSound(), 4);
    send(l, FELIST_MSG_PAGEDOWN);
    EXPECT_FLOAT_EQ(l->scrollY, 112);
    EXPECT_EQ(takeSound(), 6) << "the refusal outranks the page's own sound";
    send(l, FELIST_MSG_PAGEUP);
    EXPECT_FLOAT_EQ(l->scrollY, 64);
    // The window shows rows 4 to 6 again and the selection stood at row 7.
    EXPECT_EQ(l->selection, 6) << "brought up to the window's last row";
    send(l, FELIST_MSG_SETSCROLLY, 0, 5000);
    EXPECT_FLOAT_EQ(l->scrollY, 112) << "clamped";
    send(l, FELIST_MSG_SETSCROLLY, 0, 40);
    harness::log.clear();
    send(l, FELIST_MSG_SNAP);
    // 40 is two and a half rows; the snap goes back to the edge of row 2.
    EXPECT_FLOAT_EQ(l->scrollY, 32);
    EXPECT_EQ(count("22"), 2);
    quiet();
    send(l, FELIST_MSG_UP);
    EXPECT_FLOAT_EQ(l->scrollY, 16);
    EXPECT_EQ(takeSound(), 4);
    send(l, FELIST_MSG_UP);
    send(l, FELIST_MSG_UP);
    EXPECT_FLOAT_EQ(l->scrollY, 0);
    // The first of the two steps reaches the top from 16, and the second is refused there.
    EXPECT_EQ(takeSound(), 6);
    send(l, FELIST_MSG_SETSCROLLY, 0, 112);
    quiet();
    send(l, FELIST_MSG_DOWN);
    EXPECT_EQ(takeSound(), 6);
    EXPECT_FLOAT_EQ(l->scrollY, 112);

    // Selecting into view is not clamped.
    FEListObject *short3 = make({.visRows = 3, .cellH = 16}, "SHRT");
    fill(short3, 2);
    send(short3, FELIST_MSG_SHOW, 0, 1);
    EXPECT_FLOAT_EQ(short3->scrollY, 0);
}

TEST_F(List, PointerSelection)
{
    // A grid of 4 by 4 seen through a window of 2 by 2. The scroll below hides two columns on the
    // left and one row at the top.
    FEListObject *l = make({.across = 4, .rows = 4, .visRows = 2, .visColumns = 2, .cellW = 50, .cellH = 20});
    fill(l, 16);
    send(l, FELIST_MSG_SETSCROLLX, 0, 100);
    send(l, FELIST_MSG_SETSCROLLY, 0, 20);
    // The pointer's position travels as one word, x in the low 11 bits and y in the next 11. The
    // message carries the word's address, so it is valid during the send only.
    auto hover = [&](int x, int y) {
        const uint32_t word = (uint32_t)(x & 0x7FF) | (uint32_t)(y & 0x7FF) << 11;
        send(l, FEMSG_HOVER, (intptr_t)&word);
    };
    hover(100 + 60, 50 + 25);
    EXPECT_EQ(l->selection, 0) << "not focused";
    focus(l);
    harness::log.clear();
    hover(100 + 60, 50 + 25);
    // 60 / 50 is window column 1, plus 2 scrolled is 3. 25 / 20 is window row 1, plus 1 scrolled
    // is 2. That makes item 2 * 4 + 3 = 11.
    EXPECT_EQ(l->selection, (1 + 1) * 4 + 2 + 1);
    EXPECT_EQ(count("1047"), 1);
    hover(100 + 120, 50 + 5);
    EXPECT_EQ(l->selection, 11) << "outside the window's columns";
    send(l, FELIST_MSG_ROWLOCK);
    hover(100 + 60, 50 + 5);
    // Window row 0 is row 1 of the grid and the left column is 2, so 1 * 4 + 2 = 6. Without the
    // lock x would pick column 3, item 7.
    EXPECT_EQ(l->selection, 6) << "row-locked: the window's left column";
    send(l, FELIST_MSG_ALWAYSON);
    hover(100 + 10, 50 + 25);
    EXPECT_EQ(l->selection, 6) << "not while the highlight always shows";
}

TEST_F(List, PlacingObjectsOnRows)
{
    FEListObject *l = make({.format = "w60 {%s} w30 {%o}"});
    add(l, "Kavo;PIC1");
    add(l, "Riverton;PIC2");
    LayoutObject r{};
    FEObject *pic = build(FEOBJ_edit, r, "PIC2");
    pic->x = 5;
    // The object is matched by its id against the cell texts: "PIC2" stands in the second column
    // of item 1, which gives the place checked below.
    EXPECT_EQ(send(l, FELIST_MSG_PLACE, (intptr_t)pic), 1);
    EXPECT_FLOAT_EQ(pic->x, 100 + 60);
    EXPECT_FLOAT_EQ(pic->y, 50 + 16);
    EXPECT_FLOAT_EQ(pic->clipW, 640);
    EXPECT_EQ(send(l, FELIST_MSG_PLACE, (intptr_t)pic), 0) << "no change";
    FEObject *other = build(FEOBJ_edit, r, "NONE");
    EXPECT_EQ(send(l, FELIST_MSG_PLACE, (intptr_t)other), 0);
    // An object that no row names is parked at the corner of the list's clip area, even though the
    // answer is 0.
    EXPECT_FLOAT_EQ(other->x, 640);
    EXPECT_FLOAT_EQ(other->y, 480);
}

TEST_F(List, ItemsMoveUpWithTheirCells)
{
    FEListObject *l = make({.format = "{%o} {%o}"});
    add(l, "a;1");
    add(l, "bbbbbb;22");
    add(l, "cc;333");
    send(l, FELIST_MSG_STATUSOR, 2, FELIST_ITEM_MARKED);
    send(l, FELIST_MSG_DELETE, 0, 0);
    ASSERT_EQ(send(l, FELIST_MSG_COUNT), 2);
    EXPECT_EQ(cell(l, 0, 0), "bbbbbb");
    EXPECT_EQ(cell(l, 0, 1), "22");
    EXPECT_EQ(cell(l, 1, 1), "333");
    // This is item 1, column 1: the width of "333" has to move up with the text, since alignment
    // reads it.
    EXPECT_FLOAT_EQ(l->cells[FELIST_COLUMNS + 1].width, 24);
    EXPECT_EQ(send(l, FELIST_MSG_STATUS, 1), FELIST_ITEM_MARKED);
    // Indexes past the end and below zero change nothing.
    send(l, FELIST_MSG_DELETE, 0, 5);
    send(l, FELIST_MSG_DELETE, 0, -1);
    EXPECT_EQ(send(l, FELIST_MSG_COUNT), 2);
    send(l, FELIST_MSG_REMEMBER, 1, 1);
    char16_t out[64];
    send(l, FELIST_MSG_CELLTEXT, (intptr_t)out);
    // The remembered item and column, here 1 and 1, decide which cell is copied into the caller's
    // buffer.
    EXPECT_EQ(narrow(out), "333");
    send(l, FELIST_MSG_EMPTY);
    EXPECT_EQ(send(l, FELIST_MSG_COUNT), 0);
    send(l, FELIST_MSG_DELETE, 0, 0);
    EXPECT_EQ(send(l, FELIST_MSG_COUNT), 0);
}

TEST_F(List, OutsideValuesStayInside)
{
    // Two across and two rows make room for four items, and each item's text has 8 units for all
    // its cells together.
    FEListObject *l = make({.across = 2, .rows = 2, .visRows = 2, .itemLength = 8, .format = "{%o} {%o}"});
    EXPECT_EQ(send(l, FELIST_MSG_CAPACITY), 4);
    fill(l, 6);
    EXPECT_EQ(send(l, FELIST_MSG_COUNT), 4) << "1003 at capacity is refused";
    send(l, FELIST_MSG_SET, (intptr_t)u"abcdefghijkl;xyz", 1);
    // Seven letters and a terminator use up the 8 units, so nothing is left for the second cell.
    EXPECT_EQ(cell(l, 1, 0), "abcdefg") << "cut to the item's room";
    EXPECT_EQ(cell(l, 1, 1), "");
    send(l, FELIST_MSG_SET, (intptr_t)u"abc;defghijkl", 2);
    EXPECT_EQ(cell(l, 2, 0), "abc");
    // "abc" and its terminator take 4 units, which leaves 3 letters and a terminator here.
    EXPECT_EQ(cell(l, 2, 1), "def");
    send(l, FELIST_MSG_SET, (intptr_t)u"x", 9);
    send(l, FELIST_MSG_SETCOUNT, 0, 100);
    EXPECT_EQ(send(l, FELIST_MSG_COUNT), 4);
    send(l, FELIST_MSG_SETCOUNT, 0, -3);
    EXPECT_EQ(send(l, FELIST_MSG_COUNT), 0);
    send(l, FELIST_MSG_SETROWS, 0, 50);
    // Fifty rows are held to the capacity of four items, and the count follows the rows.
    EXPECT_EQ(send(l, FELIST_MSG_COUNT), 4);
    send(l, FELIST_MSG_SETACROSS, 0, 0);
    EXPECT_EQ(send(l, FELIST_MSG_ACROSS), 1);
    EXPECT_EQ(send(l, FELIST_MSG_ITEMTEXT, 0, 4), 0);
    for (int i : {-1, 4, 1000}) {
        send(l, FELIST_MSG_STATUSOR, i, 0xFF);
        EXPECT_EQ(send(l, FELIST_MSG_STATUS, i), 0);
        send(l, FELIST_MSG_EDIT, i, 0);
        EXPECT_EQ(send(l, FELIST_MSG_EDITING), 0);
    }
    // Sizes below 1 become 1.
    LayoutObject r{};
    r.packedA = 0;
    // As a signed 16-bit number 0x8000 is -32768, so this width is below 1 like the height after
    // it.
    r.value1336 = 0x8000;
    r.word1024 = -4;
    auto *odd = reinterpret_cast<FEListObject *>(build(FEOBJ_list, r, "ODD "));
    EXPECT_EQ(odd->cellW, 1);
    EXPECT_EQ(odd->cellH, 1);
    // Adding and drawing have to get through with the corrected sizes as well.
    add(odd, "a");
    draw(odd);
}

TEST_F(List, EditingACell)
{
    FEListObject *l = make({.maxEdit = 5, .format = "w100 {%o} w50 {%o}"});
    add(l, "Kavo;12");
    add(l, "Riverton;8");
    send(l, FELIST_MSG_SELECT, 0, 1);
    send(l, FELIST_MSG_EDIT, 1, 0);
    ASSERT_EQ(send(l, FELIST_MSG_EDITING), 1);
    EXPECT_EQ(FE_isFocusLocked(), 1);
    EXPECT_EQ(narrow(l->entry.text), "River") << "cut to the edit length";
    EXPECT_EQ(l->entry.cursor, 5);
    EXPECT_FLOAT_EQ(l->entry.width, 100);
    // Key 8 removes the last letter and leaves "Rive". A semicolon separates fields when the cells
    // are joined again, so it is entered as a colon; as itself it would push the text after it
    // into the next column.
    send(l, FEMSG_RELEASE, 0, 8);
    send(l, FEMSG_RELEASE, 0, ';');
    EXPECT_EQ(cell(l, 1, 0), "Rive:") << "rebuilt through the joined cells";
    EXPECT_EQ(cell(l, 1, 1), "8");
    EXPECT_FLOAT_EQ(l->cells[FELIST_COLUMNS].width, 40);
    send(l, FELIST_MSG_ENDEDIT);
    EXPECT_EQ(send(l, FELIST_MSG_EDITING), 0);
    EXPECT_EQ(FE_isFocusLocked(), 0);
    // The entry no longer points at any text once editing ends.
    EXPECT_EQ(l->entry.text, nullptr);
}

TEST_F(List, SelectWhileLockedAndDisabledItems)
{
    FEListObject *l = make({});
    fill(l, 3);
    harness::log.clear();
    send(l, FEMSG_SELECT);
    EXPECT_EQ(count("1047"), 1);
    FE_lockFocus();
    // While the focus is locked the deselection adds no "1047" to the log.
    send(l, FEMSG_DESELECT);
    EXPECT_EQ(count("1047"), 1);
    FE_unlockFocus();
    send(l, FELIST_MSG_STATUSOR, 0, FELIST_ITEM_DISABLED);
    quiet();
    send(l, FEMSG_PRESS, 0, 0x40000000);
    // 0 means that no sound was played: the press falls on item 0, which has just been disabled.
    EXPECT_EQ(takeSound(), 0);
}

} // namespace
