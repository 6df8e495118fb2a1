// The fixtures screens.
#include "frontend/screens/fix.h"

#include "cmn/bytes.h"
#include "cmn/wstr.h"
#include "data/dbteam.h"
#include "data/feio.h"
#include "data/text.h"
#include "frontend/fer.h"
#include "frontend/feres.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/texmgr.h"
#include "frontend/framework/feutil.h"
#include "frontend/msgbox.h"
#include "frontend/storage.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/rewards.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/fehelp.h"
#include "frontend/widgets/felist.h"
#include "frontend/widgets/fesimple.h"
#include "frontend/widgets/feslider.h"
#include "frontend/widgets/fewidgets.h"
#include "shell/options.h"
#include "tournament/fetm.h"
#include "tournament/fetmannounce.h"
#include "tournament/fetmroute.h"
#include "tournament/tm.h"
#include "tournament/tmquery.h"
#include "tournament/tmrandom.h"
#include "tournament/tmrank.h"
#include "tournament/tmstate.h"
#include "tournament/tmtree.h"

#include <cstdint>

namespace {

// Lists a competition's fixtures by day and lets the user simulate the next one. On entry the
// fixtures are packed into one row block, the view is centred on the next fixture and the visible
// rows are filled; the list calls back for the others. The block, the top row, the visible count
// and the next row are shared by the drawing, scrolling and icon code, and rows are read through
// rowAt. A simulated fixture opens a result box, and its answer rebuilds the rows and moves on to
// a stage screen or an announcement.
enum {
    BOX_SIMULATE = 1,
    BOX_RESULT = 3,
    TXT_SIMULATE = 3131,
    TXT_SURE = 1014,
    TXT_VERSUS = 5012,
    TXT_KEY_LEAGUE = 7500,
    TXT_KEY_RANKING = 7634,
    TXT_KEY_TITLE = 7048,
    ROW_CHARS = 256,
    NAME_WIDTH = 125,
    NAME_FONT = 1,
    USER_BARS = 7,
};
constexpr uint32_t BUILD_END = 0xFFFFFFFF; // the key of a comp past its last fixture

// Text ids indexed by a month from 0 to 11. They do not run in sequence, so they cannot be
// computed from the month.
const int monthTexts[12] = {5352, 5351, 5355, 5348, 5356, 5354, 5353, 5349, 5359, 5358, 5357, 5350};

// Owned here: allocated by FESCR_fix_build, released by freeRows. It is null whenever rowCount is
// 0.
uint8_t *rowBlock;
int rowCount;
// The row at the top of the view. Scrolling keeps it between 0 and rowCount - visible, or at 0
// when all rows fit.
int listTop;
int visible = FIX_VISIBLE;
// The row of the next fixture to play, -1 when there is none.
int nextRow = -1;

uint32_t id(const char *text) { return FEUTIL_strToId(text); }
FEObject *find(FEScreen *s, const char *name) { return FEOBJ_findNamed(s, name); }
int mode() { return OPTIONS_getGameMode(OPTIONS_getCurrent()); }
bool between(int v, int lo, int hi) { return v >= lo && v <= hi; }
ZDTM_CUP *cup() { return FETM_getContext(); }

// With null rows nothing is written, so a builder can run once just to count. A row holds the comp
// in byte 0, then number and index as signed little-endian 16-bit values, then a zero byte; an
// index of 300 is stored as 2C 01.
void putRow(uint8_t *rows, int n, int comp, int number, int index)
{
    if (!rows)
        return;
    uint8_t *p = rows + FIX_ROW_BYTES * n;
    p[0] = (uint8_t)comp;
    bytes::putLE16(p + 1, (uint16_t)(int16_t)number);
    bytes::putLE16(p + 3, (uint16_t)(int16_t)index);
    p[5] = 0;
}

FixtureRow rowAt(int n)
{
    // A row outside the block reads as a separator without a fixture, so callers may ask for rows
    // past the end. The casts to int16_t below bring a stored -1 back as -1.
    if (!rowBlock || n < 0 || n >= rowCount)
        return FixtureRow{FIX_NO_COMP, FIX_SEPARATOR, -1};
    const uint8_t *p = rowBlock + FIX_ROW_BYTES * n;
    return FixtureRow{p[0], (int16_t)bytes::getLE16(p + 1), (int16_t)bytes::getLE16(p + 3)};
}

// Appends a fixture, after a separator when its day differs from the one
// before.
struct Builder {
    uint8_t *rows;
    int n = 0;
    bool first = true;
    int lastMonth = 0, lastDay = 0;

    // Fixtures must be added in date order, as only the date of the one before is remembered. Two
    // on 5 August and one on 7 August give four rows: two fixtures, a separator and a fixture.
    void add(int comp, int number, int index, bool hidden)
    {
        const ZDTM_SCHEDULE *f = TM_getFixture(cup(), comp, index);
        int month = 0, day = 0, year = 0;
        if (f)
            TM_getFixtureDate(cup(), f, &month, &day, &year);
        // The first flag keeps a separator from opening the list, where there is no earlier day to
        // part from.
        if (!first && (month != lastMonth || day != lastDay))
            putRow(rows, n++, FIX_NO_COMP, FIX_SEPARATOR, -1);
        first = false;
        lastMonth = month;
        lastDay = day;
        // A hidden fixture still takes a row, so the count and the day grouping stay as they would
        // be if it were shown.
        if (hidden)
            putRow(rows, n++, FIX_NO_COMP, FIX_HIDDEN, -1);
        else
            putRow(rows, n++, comp, number, index);
    }
};

int compCount(ZDTM_CUP *c, int k)
{
    // No competition, or a comp past the last one, counts as empty, so the season merge treats it
    // as used up.
    return c && k < c->compCount && k < TM_COMPS ? c->comps[k].fixtureOrderCount : 0;
}

// The date key of the fixture at a comp's cursor. A used-up comp gets the largest 32-bit value, so
// it loses to a comp whose next fixture has a smaller key.
uint32_t keyAt(ZDTM_CUP *c, int k, int cursor)
{
    if (cursor >= compCount(c, k))
        return BUILD_END;
    const ZDTM_SCHEDULE *f = TM_getFixture(c, k, cursor);
    return f ? TM_fixtureDateKey(f) : BUILD_END;
}

bool playedFixture(const ZDTM_SCHEDULE *f) { return TM_fixturePlayed(f) != 0; }

// A team's name, its short name when the long one is too wide for font 1.
void teamName(char16_t *out, int team)
{
    TeamInfo info{};
    DB_getTeam(&info, (uint32_t)team, 0);
    // Measuring needs the name font, so the current font is kept and put back; otherwise later
    // text would come out in the wrong one.
    const int font = FER_getFont();
    FER_setFont(NAME_FONT);
    float width = 0;
    FER_measureText(info.name, nullptr, nullptr, &width, nullptr);
    FER_setFont(font);
    // A width of exactly 125 keeps the long name. A wider one also stays when the team has no
    // short name. The caller's buffer must hold 64 characters.
    WSTR_strcpy(out, 64, width > (float)NAME_WIDTH && info.shortName[0] ? info.shortName : info.name);
}

const ZDTM_SCHEDULE *fixtureOf(const FixtureRow &r)
{
    return r.comp == FIX_NO_COMP ? nullptr : TM_getFixture(cup(), r.comp, r.index);
}

void refreshList(FEScreen *s)
{
    auto *list = reinterpret_cast<FEListObject *>(find(s, "LST1"));
    // The type is checked before the list's own fields, cellH and capacity, are used.
    if (!list || list->common.type != FEOBJ_TYPE_LIST)
        return;
    // The list scrolls by distance, not by row: top row 4 with a cell height of 20 sends 80.
    FEOBJ_send(&list->common, FELIST_MSG_SETSCROLLY, 0, (intptr_t)listTop * list->cellH);
    // The rows in view now; the list asks for the others as they come.
    for (int i = listTop; i < listTop + visible && i < list->capacity && i < rowCount; i++)
        FESCR_fix_drawRow(list, i);
}

// The comp icons' three shapes bound to each icon.
void bindIcons(FEScreen *s)
{
    static const char *const shapes[3] = {"CUP0", "CUP1", "CUP2"};
    for (int n = 1; n <= FIX_VISIBLE; n++)
        if (FEObject *icon = FEOBJ_find(s, FEHELP_makeNumberedId("CP", n))) {
            // Each icon gets all the shapes once, on entry; placeIcons later only picks one by its
            // id.
            for (int k = 0; k < 3; k++)
                FEOBJ_send(icon, FEPIC_MSG_SETROW, (intptr_t)TEXMGR_find("trophies.fsh", id(shapes[k])), k);
            FEOBJ_send(icon, FEPIC_MSG_ROWCOUNT, 0, 3);
        }
}

// The comp icons of the visible rows.
void placeIcons(FEScreen *s)
{
    ZDTM_CUP *c = cup();
    const int m = mode();
    const int type = c ? TM_getCupType(c) : 0;
    const int stage0 = c ? c->comps[0].stageIndex : 0;
    for (int n = 1; n <= FIX_VISIBLE; n++) {
        FEObject *icon = FEOBJ_find(s, FEHELP_makeNumberedId("CP", n));
        if (!icon)
            continue;
        // Icon n belongs to the nth visible row: with listTop at 10, CP1 stands for row 10.
        const int row = listTop + n - 1;
        const FixtureRow r = rowAt(row);
        const char *shape = nullptr;
        // Only mode 11 and modes 25 to 27 show icons. Separators, hidden fixtures and lines past
        // the last row get none.
        if (c && row < rowCount && r.comp != FIX_NO_COMP && (m == 11 || between(m, 25, 27))) {
            // A type 20 competition shows CUP1 on its fixtures during stages 0 and 1, and in stage
            // 2 while stageStop is set. FESCR_fix_showKeys tests the same condition, so the two
            // must change together or the key would not match the icons.
            if (type == 20 && (stage0 < 2 || (stage0 == 2 && c->stageStop))) {
                shape = "CUP1";
            } else if (m == 11) {
                if (r.comp == 1)
                    shape = "CUP1";
                else if (r.comp == 2)
                    shape = "CUP2";
                else
                    shape = (type == 12 || type == 20) && TM_getStageKind(c, 0) != 0 ? "CUP1" : "CUP0";
            } else {
                // Kind 1 gives CUP2 and kind 2 gives CUP1; other kinds leave the icon hidden.
                const int kind = TM_getMatchKind(c, r.index);
                shape = kind == 1 ? "CUP2" : kind == 2 ? "CUP1" : nullptr;
            }
        }
        if (shape) {
            FEOBJ_send(icon, FEPIC_MSG_BYID, 0, (intptr_t)id(shape));
            FEOBJ_show(icon);
        } else {
            FEOBJ_hide(icon);
        }
    }
}

void setKey(FEScreen *s, const char *caption, const char *textObject, int textId, const char16_t *text)
{
    FEObject *cap = find(s, caption), *obj = find(s, textObject);
    // Neither an id nor a text means the key is not in use, and caption and text object both
    // disappear. When both are given, the text wins over the id.
    if (!textId && !text) {
        if (cap)
            FEOBJ_hide(cap);
        if (obj)
            FEOBJ_hide(obj);
        return;
    }
    if (cap)
        FEOBJ_show(cap);
    if (obj) {
        if (text)
            FEOBJ_send(obj, FETEXT_MSG_SETTEXT, (intptr_t)text, 0);
        else
            FEOBJ_send(obj, FETEXT_MSG_SETID, 0, textId);
        FEOBJ_show(obj);
    }
}

void simulate(FEScreen *s)
{
    ZDTM_CUP *c = cup();
    if (!c)
        return;
    // Remembered before the fixture is finished, since that can move the competition on.
    // FESCR_fix_gotoStage later reads this selection to judge the comp the user was in.
    FETM_setSelectedComp(TM_getCurrentComp(c));
    // The user's next fixture is reached by the competition's own steps
    // (so that a restore replays them) and settled; the box shows it.
    TM_finishUserFixture(c);
    const ZDTM_SCHEDULE *f = TM_getCurrentFixture(c);
    if (!f)
        return;
    const uint16_t home = f->home, away = f->away;
    // Only the low seven bits are goals here: a stored 0x83 shows as 3.
    const int hg = f->homeGoals & 0x7F, ag = f->awayGoals & 0x7F;
    char16_t homeName[64], awayName[64], text[ROW_CHARS];
    // Both names are copied out before the text is put together, so it does not matter whether the
    // second call reuses the first one's buffer.
    WSTR_strcpy(homeName, 64, FEHELP_teamName(home));
    WSTR_strcpy(awayName, 64, FEHELP_teamName(away));
    WSTR_sprintf(text, ROW_CHARS, u"%s %s %s\n%d - %d", homeName, TEXT_get(TXT_VERSUS), awayName, hg, ag);
    MSGBOX_openText(s, text, 0, 0, BOX_RESULT, SCR_MESSAGE, 0);
    // Advanced only after the score has gone into the text, as f points into the competition's own
    // schedule.
    FETM_advance();
    TM_updateAllUserTeamStatus(c);
    // In mode 11 a stage stop that still holds after the first advance gets a second one.
    if (mode() == 11 && c->stageStop)
        FETM_advance();
    if (FEIO_getGameAutosave())
        FEIO_setAutosavePending(1);
    // The result makes the saved game out of date whether or not autosave is on.
    FEIO_setGameSaved(0);
}

// The order matters: the build sets rowCount, which the list count and the slider range need, and
// FESCR_fix_scrollToNext then chooses the top row. The closing scroll by 0 draws the rows and
// icons for it without a sound.
void rebuild(FEScreen *s)
{
    FESCR_fix_showKeys(s);
    FESCR_fix_build(s);
    if (FEObject *list = find(s, "LST1")) {
        FEOBJ_send(list, FELIST_MSG_EMPTY, 0, 0);
        FEOBJ_send(list, FELIST_MSG_SETCOUNT, 0, rowCount);
        FEOBJ_send(list, FELIST_MSG_ALWAYSON, 0, 0);
    }
    // The slider's range is the number of rows beyond one page. When everything fits, a negative
    // count is sent instead.
    FEHELP_setListCount(s, id("SBR1"), rowCount > FIX_VISIBLE ? rowCount - FIX_VISIBLE : -FIX_VISIBLE, id("SUA1"),
                        id("SDA1"), id("SBB1"), 0);
    FESCR_fix_scrollToNext(s);
    FEHELP_showNextFixture(s, id("NOTE"));
    FESCR_fix_scroll(s, 0);
}

void enter(FEScreen *s)
{
    // The competition is brought up to date before the rows are built from it.
    FETM_advance();
    bindIcons(s);
    if (FEObject *list = find(s, "LST1")) {
        const int rows = (int)FEOBJ_send(list, FELIST_MSG_VISROWS, 0, 0);
        // Must be known before the rebuild, which centres the next fixture by it. A list that
        // reports no rows leaves the default.
        visible = rows > 0 ? rows : FIX_VISIBLE;
    }
    rebuild(s);
    if (FEObject *b = find(s, "TBT1"))
        FEOBJ_send(b, FEMSG_SELECT, 0, 0);
}

void freeRows()
{
    FERES_free(rowBlock);
    rowBlock = nullptr;
    rowCount = 0;
}

} // namespace

// Merges the three comps' fixture lists into one by date key, taking the smallest of the three
// cursors' keys each time. The result is in date order only if each comp's own list already is.
int FESCR_fix_buildSeasonRows(uint8_t *rows)
{
    ZDTM_CUP *c = cup();
    Builder b{rows};
    int cursor[TM_COMPS] = {0, 0, 0};
    int number = 0;
    while (c && (cursor[0] < compCount(c, 0) || cursor[1] < compCount(c, 1) || cursor[2] < compCount(c, 2))) {
        const uint32_t k0 = keyAt(c, 0, cursor[0]), k1 = keyAt(c, 1, cursor[1]), k2 = keyAt(c, 2, cursor[2]);
        // Comp 0 wins its ties, but between comps 1 and 2 a tie goes to 2. Keys 50, 50, 60 pick
        // comp 0; 70, 60, 60 pick comp 2.
        const int k = k0 <= k1 && k0 <= k2 ? 0 : k1 < k2 ? 1 : 2;
        // The number runs on across the comps, while the index counts within the chosen comp and
        // is what finds the fixture again.
        b.add(k, number++, cursor[k]++, false);
    }
    return b.n;
}

int FESCR_fix_buildRows(uint8_t *rows)
{
    ZDTM_CUP *c = cup();
    Builder b{rows};
    const int m = mode();
    const bool bracket = c && TM_isBracketStage(c);
    for (int i = 0; i < compCount(c, 0); i++) {
        // In a bracket stage, mode 23 hides fixtures 0 and 2, and mode 20 hides fixtures 0 and 3.
        const bool hidden = bracket && ((m == 23 && (i == 0 || i == 2)) || (m == 20 && (i == 0 || i == 3)));
        b.add(0, i, i, hidden);
    }
    return b.n;
}

void FESCR_fix_build(FEScreen *s)
{
    // From here on the list can ask FESCR_fix_drawRow for a row by itself, such as one that
    // scrolls into view.
    if (FEObject *list = find(s, "LST1"))
        FEOBJ_send(list, FELIST_MSG_CALLBACK, (intptr_t)&FESCR_fix_drawRow, 0);
    const bool season = mode() == 11;
    // The first pass only counts, the second fills the block allocated for that count. Both must
    // see the same game mode and competition, or the second could write more rows than there is
    // room for.
    const int count = season ? FESCR_fix_buildSeasonRows(nullptr) : FESCR_fix_buildRows(nullptr);
    // The old block goes before the new one is requested. With no fixtures or a failed allocation
    // the list is left empty, with rowCount at 0.
    freeRows();
    if (count <= 0)
        return;
    rowBlock = static_cast<uint8_t *>(FERES_alloc(FIX_ROW_BYTES * count, "FEFIXTUR"));
    if (!rowBlock)
        return;
    rowCount = season ? FESCR_fix_buildSeasonRows(rowBlock) : FESCR_fix_buildRows(rowBlock);
}

int FESCR_fix_getRowCount() { return rowCount; }
FixtureRow FESCR_fix_getRow(int n) { return rowAt(n); }
int FESCR_fix_getTop() { return listTop; }
int FESCR_fix_getNextRow() { return nextRow; }

// Writes a row as five cells parted by semicolons: date, time, home team, score and away team.
// Returns false only for a row outside the list, which still gets blank cells; a hidden fixture
// gives an empty string and true. The capacity must be at least one character, as the terminator
// is written first.
bool FESCR_fix_formatRow(char16_t *out, int capacity, int n, int language)
{
    out[0] = 0;
    const FixtureRow r = rowAt(n);
    if (n < 0 || n >= rowCount || r.number == FIX_SEPARATOR) {
        WSTR_strcpy(out, (size_t)capacity, u" ; ; ; ; ");
        return n >= 0 && n < rowCount;
    }
    if (r.number == FIX_HIDDEN)
        return true;
    const ZDTM_SCHEDULE *f = fixtureOf(r);
    if (!f) {
        WSTR_strcpy(out, (size_t)capacity, u" ; ; ; ; ");
        return true;
    }
    int month = 0, day = 0, year = 0;
    TM_getFixtureDate(cup(), f, &month, &day, &year);
    // Keeps the index inside monthTexts.
    if (month < 0 || month > 11)
        month = 0;
    const int hour = TM_fixtureHour(f), minute = TM_fixtureMinute(f);
    char16_t hs[8] = u"", as[8] = u"";
    bool dashes = false;
    if (playedFixture(f)) {
        // A goal count of 255 on either side means there is no score to show, and both sides get a
        // dash.
        if (f->homeGoals == 255 || f->awayGoals == 255) {
            WSTR_strcpy(hs, 8, u"-");
            WSTR_strcpy(as, 8, u"-");
            dashes = true;
        } else {
            const int type = TM_getCupType(cup());
            // Types 12 and 20 drop the top bit of the goal bytes, so 0x83 shows as 3; for other
            // types the whole byte is the count.
            const int mask = type == 12 || type == 20 ? 0x7F : 0xFF;
            WSTR_sprintf(hs, 8, u"%d", f->homeGoals & mask);
            WSTR_sprintf(as, 8, u"%d", f->awayGoals & mask);
        }
    }
    // Dashes take precedence over the user's own colour. An unplayed fixture has empty score
    // strings, so its score cell is a lone hyphen.
    const int colour = dashes ? 2 : TM_fixtureIsUser(f) ? 3 : 0;
    char16_t home[64], away[64];
    teamName(home, f->home);
    teamName(away, f->away);
    const char16_t *mn = TEXT_get(monthTexts[month]);
    const int mo = month + 1, c = colour;
    // The languages differ in the order of the date and in the separators; the cells stay the same
    // five. For day 5, month index 7, year 3 at 15:30, language 12 gives 8/5  '03 and language 11
    // gives '03  8/5, both with 15:30 as the time. The colour code is repeated in the team and
    // score cells, while the time cell has none.
    switch (language) {
    case 3:
        WSTR_sprintf(out, (size_t)capacity, u"{c%d}%2d. %s  '%02d;%2d.%02d;{c%d}%s;{c%d}%s-%s;{c%d}%s", c, day, mn,
                     year, hour, minute, c, home, c, hs, as, c, away);
        break;
    case 0:
    case 9:
    case 10:
        WSTR_sprintf(out, (size_t)capacity, u"{c%d}%s %2d  '%02d;%2d:%02d;{c%d}%s;{c%d}%s-%s;{c%d}%s", c, mn, day,
                     year, hour, minute, c, home, c, hs, as, c, away);
        break;
    case 4:
    case 7:
        WSTR_sprintf(out, (size_t)capacity, u"{c%d}%2d %s  '%02d;%2d.%02d;{c%d}%s;{c%d}%s-%s;{c%d}%s", c, day, mn,
                     year, hour, minute, c, home, c, hs, as, c, away);
        break;
    case 12:
        WSTR_sprintf(out, (size_t)capacity, u"{c%d}%d/%d  '%02d;%2d:%02d;{c%d}%s;{c%d}%s-%s;{c%d}%s", c, mo, day,
                     year, hour, minute, c, home, c, hs, as, c, away);
        break;
    case 2:
        WSTR_sprintf(out, (size_t)capacity, u"{c%d}%2d %s  %02d;%2d:%02d;{c%d}%s;{c%d}%s-%s;{c%d}%s", c, day, mn,
                     year, hour, minute, c, home, c, hs, as, c, away);
        break;
    case 11:
        WSTR_sprintf(out, (size_t)capacity, u"{c%d}'%02d  %d/%d;%2d:%02d;{c%d}%s;{c%d}%s-%s;{c%d}%s", c, year, mo,
                     day, hour, minute, c, home, c, hs, as, c, away);
        break;
    default:
        WSTR_sprintf(out, (size_t)capacity, u"{c%d}%2d %s  '%02d;%2d:%02d;{c%d}%s;{c%d}%s-%s;{c%d}%s", c, day, mn,
                     year, hour, minute, c, home, c, hs, as, c, away);
        break;
    }
    return true;
}

void FESCR_fix_drawRow(FEListObject *list, int row)
{
    // The bound is the list's capacity, not rowCount: a cell past the last fixture gets blank
    // text, which clears what stood there.
    if (!list || row < 0 || row >= list->capacity)
        return;
    char16_t text[ROW_CHARS];
    FESCR_fix_formatRow(text, ROW_CHARS, row, OPTIONS_getLanguage(OPTIONS_getCurrent()));
    FEOBJ_send(&list->common, FELIST_MSG_SET, (intptr_t)text, row);
}

void FESCR_fix_placeBars(FEScreen *s)
{
    if (FEObject *bar = find(s, "HBAR")) {
        // The next fixture's bar shows only while its row is in view. A nextRow of -1 fails the
        // first test, since listTop is never below 0.
        if (nextRow >= listTop && nextRow < listTop + visible && nextRow < rowCount) {
            bar->y = bar->homeY = (float)(FIX_TOP_Y + FIX_ROW_HEIGHT * (nextRow - listTop));
            FEOBJ_show(bar);
        } else {
            FEOBJ_hide(bar);
        }
    }
    int used = 0;
    for (int v = 0; v < visible && used < USER_BARS; v++) {
        const int row = listTop + v;
        // The next fixture has HBAR already, so it does not use up one of the user bars.
        if (row >= rowCount || row == nextRow)
            continue;
        const ZDTM_SCHEDULE *f = fixtureOf(rowAt(row));
        if (!f || rowAt(row).number < 0 || !TM_fixtureIsUser(f))
            continue;
        if (FEObject *bar = FEOBJ_find(s, FEHELP_makeNumberedId("HBA", ++used))) {
            bar->y = bar->homeY = (float)(FIX_TOP_Y + FIX_ROW_HEIGHT * v);
            FEOBJ_show(bar);
        }
    }
    // Bars left over from the last placing are hidden; with two in use, bars 3 to 7 go.
    for (int n = used + 1; n <= USER_BARS; n++)
        if (FEObject *bar = FEOBJ_find(s, FEHELP_makeNumberedId("HBA", n)))
            FEOBJ_hide(bar);
}

void FESCR_fix_showKeys(FEScreen *s)
{
    ZDTM_CUP *c = cup();
    const int m = mode();
    const int type = c ? TM_getCupType(c) : 0;
    const int stage0 = c ? c->comps[0].stageIndex : 0;
    int text1 = 0, text2 = 0;
    const char16_t *title = nullptr;
    char16_t line[ROW_CHARS];
    if (c && type == 20 && (stage0 < 2 || (stage0 == 2 && c->stageStop))) {
        text1 = TXT_KEY_LEAGUE;
    } else if (between(m, 25, 27)) {
        text1 = TXT_KEY_RANKING;
        text2 = TXT_KEY_LEAGUE;
        // These modes show two keys side by side. Each text stands 21 to the right of its caption,
        // at 136 and 366.
        static const struct {
            const char *caption, *text;
            float x;
        } places[2] = {{"KEC1", "KEY2", 115}, {"KEC2", "KEY3", 345}};
        for (const auto &p : places) {
            if (FEObject *o = find(s, p.caption))
                o->x = o->homeX = p.x;
            if (FEObject *o = find(s, p.text))
                o->x = o->homeX = p.x + 21;
        }
    } else if (m == 11) {
        text1 = TXT_KEY_LEAGUE;
        char16_t t[FETM_TITLE_CHARS];
        FETM_getTitles(nullptr, nullptr, t, 0);
        // The title becomes the argument of a translated text, so each language can place it where
        // it needs.
        WSTR_Arg arg = WSTR_txt(t);
        WSTR_format(line, ROW_CHARS, TEXT_get(TXT_KEY_TITLE), &arg, 1);
        title = line;
    } else {
        setKey(s, "KEC0", "KEY1", 0, nullptr);
    }
    // Runs for all modes: a text id left at 0 without a title hides that key, so nothing remains
    // from an earlier state.
    setKey(s, "KEC1", "KEY2", text1, nullptr);
    setKey(s, "KEC2", "KEY3", text2, title);
}

void FESCR_fix_scrollToNext(FEScreen *s)
{
    nextRow = -1;
    ZDTM_CUP *c = cup();
    // A finished or absent competition has no next fixture; nextRow then stays -1 and the list
    // opens at the top.
    const ZDTM_SCHEDULE *next = c && !TM_isFinished(c) ? TM_peekNextFixture(c) : nullptr;
    for (int n = 0; next && n < rowCount; n++)
        if (fixtureOf(rowAt(n)) == next && rowAt(n).number >= 0) {
            nextRow = n;
            break;
        }
    // Puts the next fixture in the middle, then keeps the page within the list. With 10 visible
    // rows and nextRow at 20 the top is 15; if there are only 22 rows it is drawn back to 12.
    listTop = nextRow - visible / 2;
    if (listTop < 0)
        listTop = 0;
    if (rowCount <= visible)
        listTop = 0;
    else if (listTop + visible > rowCount)
        listTop = rowCount - visible;
    FESCR_fix_placeBars(s);
    // The slider is told the new top, or it would still show the old position.
    if (FEObject *bar = find(s, "SBR1"))
        FEOBJ_send(bar, FESLIDER_MSG_SET, 0, listTop);
}

// Moves the top row and redraws the keys, icons and rows. It does not move the highlight bars:
// callers that change the top must call FESCR_fix_placeBars as well.
void FESCR_fix_scroll(FEScreen *s, int step)
{
    const int before = listTop;
    listTop += step;
    const int last = rowCount > visible ? rowCount - visible : 0;
    if (listTop > last)
        listTop = last;
    if (listTop < 0)
        listTop = 0;
    // A step of 0 is a silent redraw. A step that moves plays sound 4; one stopped at an end plays
    // sound 6, but only while the list has the focus.
    if (step) {
        if (listTop != before)
            FEOBJ_soundPlay(nullptr, 4, 1);
        else if (FE_getFocus() == find(s, "LST1"))
            FEOBJ_soundPlay(nullptr, 6, 1);
    }
    FESCR_fix_showKeys(s);
    placeIcons(s);
    refreshList(s);
}

// Leaves the fixtures for the screen that fits the competition's state and returns 1 when it did
// something, 0 when the user stays here. With back set it answers the back button; otherwise it is
// tried after a result or an announcement.
int FESCR_fix_gotoStage(int back)
{
    ZDTM_CUP *c = cup();
    if (!c)
        return 0;
    const int m = mode();
    const int sel = FETM_getSelectedComp();
    const bool F = TM_isFinished(c) != 0, S = c->stageStop != 0;
    const int K = TM_getStageKind(c, sel);
    // Goes to a screen and reports success. With forget set, the screen's remembered focus is
    // cleared first; the calls below do this for running stages and not for final screens.
    auto open = [](const char *name, bool forget) {
        if (forget)
            FE_clearFocusMemory(name);
        FE_gotoScreen(name, 0);
        return 1;
    };
    if (m == 11) {
        FETM_advance();
        const int type = TM_getCupType(c);
        if (back) {
            // The current comp is selected only while neither comp 0 nor comp 1 has finished;
            // otherwise the earlier selection stands.
            if (!c->comps[0].finished && !c->comps[1].finished)
                FETM_setSelectedComp(TM_getCurrentComp(c));
            FETM_selectComp(-1);
            return 1;
        }
        // Tested before the stage stops, so a finished comp shows its final screen even while the
        // season is paused.
        if (c->comps[sel].finished)
            return open(K == 1 || K == 2 ? SCR_CMPFKNOC : SCR_CMPFSTAN, false);
        if (type == 12 && c->stageStop)
            return open(SCR_CMPSTAND, true);
        if (type == 20 && c->stageStop)
            return open(K ? SCR_CMPFKNOC : SCR_CMPFSTAN, false);
        return 0;
    }
    // In the middle of a stage there is no result screen to show: back returns to the previous
    // screen and the forward call stays here.
    if (!F && !S) {
        if (back) {
            FE_gotoPrevScreen();
            return 1;
        }
        return 0;
    }
    // Modes 19 to 24 have a crossover screen of their own, used only during a bracket stage.
    const bool crossover = between(m, 19, 24) && TM_isBracketStage(c);
    // Stage kind 0 leads to the tables, other kinds to the knockout screens. Each comes in a
    // running and a final form, chosen by whether the competition has finished.
    if (K == 0) {
        if (!F)
            return open(m == 8 ? SCR_CLSTAND : m == 7 ? SCR_CCSTAND : between(m, 25, 27) ? SCR_TOURANK : SCR_TOUSTAND,
                        true);
        return open(m == 8 ? SCR_CLFSTAN : m == 7 ? SCR_CCFSTAN : between(m, 25, 27) ? SCR_TOUFRANK : SCR_TOUFSTAN,
                    false);
    }
    if (F)
        return open(m == 7    ? SCR_CCFKNOC
                    : m == 12 ? SCR_U22FKNOC
                    : between(m, 13, 15) ? SCR_TOUFKNOC
                    : crossover          ? SCR_TOUFCROS
                                         : SCR_TOUFKNOC,
                    false);
    return open(m == 7    ? SCR_CCKNOCK
                : m == 12 ? SCR_U22KNOCK
                : between(m, 13, 15) ? SCR_TOUKNOCK
                : crossover          ? SCR_TOUCROSS
                                     : SCR_TOUKNOCK,
                true);
}

intptr_t FESCR_fix_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    ZDTM_CUP *c = cup();
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        enter(s);
        return FE_defaultScreenProc(s, message, p1, p2);
    case FEMSG_LEAVE:
        // Pairs with the build on entry. With rowCount at 0, a late row request from the list only
        // gets blank text.
        freeRows();
        FEHELP_stopTicker();
        return FE_defaultScreenProc(s, message, p1, p2);
    case FEMSG_TICK:
        FEHELP_updateTicker();
        return FE_defaultScreenProc(s, message, p1, p2);
    case FEMSG_ACTIVATE:
    case FEMSG_COMMAND: {
        const FEObject *o = reinterpret_cast<FEObject *>(p1);
        if (o && o->id == id("TBT1")) {
            // Simulating is offered only while a stage is running; a finished or stopped
            // competition answers with a sound.
            if (c && !TM_isFinished(c) && !c->stageStop)
                MSGBOX_open3(s, TXT_SIMULATE, TXT_SURE, 0, 5, 0, BOX_SIMULATE, nullptr, 0);
            else
                FEOBJ_soundPlay(nullptr, 6, 1);
            return 1;
        }
        // Other activations go to the default procedure, while a command ends here whether or not
        // its button is known.
        if ((message & 0xFFFF) == FEMSG_ACTIVATE)
            break;
        // EXIT opens box 0 and QUIT box 2; the answer case below tells the questions apart by
        // these numbers.
        if (o && o->id == id("EXIT"))
            MSGBOX_open3(s, 3107, TXT_SURE, 0, 7, 0, 0, nullptr, 0);
        else if (o && o->id == id("QUIT"))
            MSGBOX_open3(s, 3111, TXT_SURE, 0, 8, 0, 2, nullptr, 0);
        else if (o && o->id == id("IBAC"))
            return FESCR_fix_proc(s, FEMSG_BACK, 0, 0);
        return 1;
    }
    case FEMSG_ANSWER: {
        const int box = (int)p1, code = (int)p2;
        if (code == 1) {
            switch (box) {
            case 0: FE_setExitCode(1); break;
            case BOX_SIMULATE: simulate(s); break;
            case 2: FE_gotoScreen(SCR_MATCHSEL, 0); break;
            case BOX_RESULT:
                // Closing the result box brings in the new scores first. A stage screen takes
                // precedence, and an announcement is tried only when there is none to go to.
                rebuild(s);
                if (!FESCR_fix_gotoStage(0))
                    FETM_announce(s);
                break;
            case FETM_BOX_NEXT:
            case MESSAGE3_BOX:
                // Announcements chain: each closed box asks for the next one, and when none is
                // left the stage screen follows.
                if (!FETM_announce(s))
                    FESCR_fix_gotoStage(0);
                break;
            case FETM_BOX_TROPHY:
                // The two storage jobs are queued only when the trophy was recorded.
                if (TM_recordTrophy(c)) {
                    STORAGE_addJob(s, STORAGE_TM_RECORD, nullptr, 0);
                    STORAGE_addJob(s, STORAGE_STAMP, nullptr, 0);
                }
                break;
            default: break;
            }
        } else if (code == 0 && box == FETM_BOX_TROPHY) {
            // Turning the trophy box down records nothing and goes straight on with the chain.
            if (!FETM_announce(s))
                FESCR_fix_gotoStage(0);
        }
        return 1;
    }
    case FEMSG_CHANGED: {
        const FEObject *o = reinterpret_cast<FEObject *>(p1);
        int target = listTop;
        if (o && o->id == id("SBR1"))
            target = (int)FEOBJ_send(const_cast<FEObject *>(o), FESLIDER_MSG_GET, 0, 0);
        else if (p2 == FELIST_MSG_UP2)
            target = listTop - 1;
        else if (p2 == FELIST_MSG_DOWN2)
            target = listTop + 1;
        else
            return 1;
        // Moves one row at a time, so each step redraws and sounds: from 3 to 6 takes three calls.
        while (target != listTop) {
            const int before = listTop;
            FESCR_fix_scroll(s, target > listTop ? 1 : -1);
            // The scroll was stopped at an end of the list, so the target cannot be reached;
            // without this the loop would not finish.
            if (listTop == before)
                break;
        }
        FESCR_fix_placeBars(s);
        return 1;
    }
    case FEMSG_BACK:
        // The competition is brought up to date first, as its finished and stopped states decide
        // where back leads.
        FETM_advance();
        FESCR_fix_gotoStage(1);
        return 1;
    case FEMSG_KEYCODE:
        return FE_handleNetKey(s, (int)p2);
    case FESLIDER_MSG_STEPUP:
    case FESLIDER_MSG_STEPDOWN:
        // The slider passes a place for its step size; 1 makes an arrow move a single row.
        if (auto *step = reinterpret_cast<int32_t *>(p1))
            *step = 1;
        return 1;
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

void FESCR_fix_register()
{
    // A new front-end entry: the pool the rows lived in has gone with the
    // last one.
    rowBlock = nullptr;
    rowCount = 0;
    // The screen names share one procedure, which tells the cases apart by game mode and
    // competition type, not by name.
    FE_registerScreen(SCR_TNCFIX, FESCR_fix_proc, 2);
    FE_registerScreen(SCR_CLFIX, FESCR_fix_proc, 10);
    FE_registerScreen(SCR_CCFIX, FESCR_fix_proc, 9);
    FE_registerScreen(SCR_CMPFIX, FESCR_fix_proc, 2);
    FE_registerScreen(SCR_U22FIX, FESCR_fix_proc, 5);
    FE_registerScreen(SCR_TOUFIX, FESCR_fix_proc, 27);
}
