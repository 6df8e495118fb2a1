// Team flags and league badges: four shared flag sheets, four display slots
// that bind a sheet's shapes into a picture object, and the table of the
// leagues' sheets. Also the video hooks of the front-end video player.
#include "frontend/flag.h"

#include "cmn/mem.h"
#include "cmn/print.h"
#include "cmn/shape.h"
#include "cmn/texpage.h"
#include "frontend/feres.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/feutil.h"
#include "frontend/framework/texmgr.h"
#include "frontend/render/fevid.h"
#include "frontend/widgets/fevideo.h"
#include "frontend/widgets/fewidgets.h"

#include <cstdio>
#include <cstring>

// Installs the video callbacks; the rest of the file shows league badges and team flags in picture
// objects. A show call gives up the display's old sheet, gets the new one from FLAG_loadSheet,
// binds its shapes as picture rows and then selects one row by a four-digit id. Sheets are counted
// by reference, so displays asking for the same path share one, and the last release frees it.
// FLAG_init must come before the sheet and display calls, and badges should be shown before flags,
// whose rows are placed after them.
void FLAG_setHooks()
{
    FEOBJ_setVideoHook(FEOBJ_VIDEO_HOOK_START, FEVID_start);
    FEOBJ_setVideoHook(FEOBJ_VIDEO_HOOK_STOP, FEVID_stop);
    FEOBJ_setVideoHook(FEOBJ_VIDEO_HOOK_DRAW, FEVID_update);
}

namespace {

struct LeagueSheet {
    int league;
    const char *sheet;
};

// Searched from the top: the first row of a league wins.
constexpr LeagueSheet LEAGUES[FLAG_LEAGUES] = {
    {80, "austria1"}, {4, "belgium1"},  {7, "brazil"},    {10, "denmark1"}, {13, "england1"},  {16, "france1"},
    {19, "germany1"}, {22, "greece1"},  {25, "holland1"}, {28, "israel"},   {31, "italy"},     {83, "korea1"},
    {41, "norway"},   {50, "scotland"}, {53, "spain"},    {56, "sweden"},   {189, "swiss"},    {75, "wcup"},
    {69, "efa"},      {65, "ecc"},      {39, "mls"},      {76, "restwrld"}, {84, "uefa"},      {86, "afc"},
    {83, "caf"},      {89, "ofc"},      {90, "conmebol"}, {200, "concacaf"}, {175, "uefa"},    {171, "afc"},
    {163, "caf"},     {168, "ofc"},     {159, "conmebol"}, {180, "concacaf"}, {185, "confed"}, {193, "custom"},
    {204, "othernat"}};

constexpr int CUSTOM_LEAGUE = 193;
// Leagues 3000 to 3009 all share the sheet of row 193.
constexpr int CUSTOM_FIRST = 3000, CUSTOM_LAST = 3009;
constexpr const char *BADGE_SHEET = "flags\\leagues.fsh";

// The state shared by all calls below. badgeRows is the number of rows the last badge load gave,
// and the flags of a league start at that row. full limits the refusal message to one until the
// next FLAG_init.
struct State {
    FlagSheet *sheets;     // "filedesc"
    FlagDisplay *displays; // "texdesc"
    int badgeRows;
    int full; // a refused fifth sheet was reported
} S;

// Sheet numbers start at 1, so 0 can mean "no sheet" and gives null here. Display numbers start at
// 0.
FlagSheet *sheetOf(int sheet)
{
    return S.sheets && sheet >= 1 && sheet <= FLAG_SHEETS ? &S.sheets[sheet - 1] : nullptr;
}

FlagDisplay *displayOf(int display)
{
    return S.displays && display >= 0 && display < FLAG_DISPLAYS ? &S.displays[display] : nullptr;
}

// Tells whether another live sheet uses the same texture page. Pages are named by file name alone,
// so sheets from different directories can share one, and it must stay loaded until the last of
// them goes.
bool pageInUse(const char *page, const FlagSheet *except)
{
    for (int i = 0; i < FLAG_SHEETS; i++) {
        const FlagSheet &s = S.sheets[i];
        if (&s != except && s.refs > 0 && s.page[0] && !std::strcmp(s.page, page))
            return true;
    }
    return false;
}

void releaseRows(FlagSheet &s)
{
    for (int i = 0; i < s.count && i < FLAG_MAX_SHAPES; i++) {
        TEXMGR_release(s.rows[i]);
        s.rows[i] = nullptr;
    }
    s.count = 0;
}

// Called once the count has reached 0. The rows were bound from the block, so they are released
// before it is freed. The final memset leaves refs at 0, which marks the slot as free.
void clearSheet(FlagSheet &s)
{
    if (s.page[0] && !pageInUse(s.page, &s))
        TEXPAGE_releaseSet(s.page);
    releaseRows(s);
    if (s.block)
        FERES_free(s.block);
    std::memset(&s, 0, sizeof s);
}

// Binds a sheet's shapes into a picture's rows from offset on.
void bind(FEScreen *screen, uint32_t objectId, const FlagSheet *s, int offset)
{
    FEObject *o = FEOBJ_find(screen, objectId);
    if (!o)
        return;
    const int count = s ? (s->count < FLAG_MAX_SHAPES ? s->count : FLAG_MAX_SHAPES) : 0;
    // The count includes the rows below offset: with 30 badge rows and 20 flags it is 50, and the
    // flags go into rows 30 to 49. Without a sheet it is 0.
    FEOBJ_send(o, FEPIC_MSG_ROWCOUNT, 0, s ? count + offset : 0);
    for (int k = 0; k < count; k++)
        FEOBJ_send(o, FEPIC_MSG_SETROW, (intptr_t)s->rows[k], k + offset);
    TEXMGR_loadAll();
}

void select(FEScreen *screen, uint32_t objectId, int value)
{
    if (FEObject *o = FEOBJ_find(screen, objectId))
        FEOBJ_send(o, FEPIC_MSG_BYID, 0, (intptr_t)FLAG_fourDigitId(value));
}

} // namespace

void FLAG_init()
{
    // A second call drops the old sheets and displays first, so sheet numbers from before it are
    // no longer valid.
    if (S.sheets || S.displays)
        FLAG_purge();
    S.sheets = static_cast<FlagSheet *>(MEM_alloc("filedesc", (int)(sizeof(FlagSheet) * FLAG_SHEETS), 0));
    S.displays = static_cast<FlagDisplay *>(MEM_alloc("texdesc", (int)(sizeof(FlagDisplay) * FLAG_DISPLAYS), 0));
    if (!S.sheets || !S.displays) {
        FLAG_purge();
        return;
    }
    std::memset(S.sheets, 0, sizeof(FlagSheet) * FLAG_SHEETS);
    std::memset(S.displays, 0, sizeof(FlagDisplay) * FLAG_DISPLAYS);
    S.badgeRows = 0;
    S.full = 0;
}

// Frees the sheets whatever their reference counts. With both pointers null, later loads return 0
// and the lookups return null.
void FLAG_purge()
{
    if (S.sheets)
        for (int i = 0; i < FLAG_SHEETS; i++) {
            FlagSheet &s = S.sheets[i];
            if (s.page[0])
                TEXPAGE_releaseSet(s.page);
            s.page[0] = 0;
            releaseRows(s);
            if (s.block)
                FERES_free(s.block);
            s.block = nullptr;
        }
    if (S.sheets)
        MEM_free(S.sheets);
    if (S.displays)
        MEM_free(S.displays);
    S.sheets = nullptr;
    S.displays = nullptr;
    S.badgeRows = 0;
}

// Returns a sheet number from 1, or 0 on failure. Each successful call adds one reference, which
// needs its own FLAG_releaseSheet.
int FLAG_loadSheet(const char *path)
{
    if (!S.sheets || !path || !*path)
        return 0;
    // The path is compared without regard to case; a match costs no second load.
    for (int i = 0; i < FLAG_SHEETS; i++)
        if (S.sheets[i].refs > 0 && !strcasecmp(S.sheets[i].path, path)) {
            S.sheets[i].refs++;
            return i + 1;
        }
    int free = -1;
    for (int i = 0; i < FLAG_SHEETS && free < 0; i++)
        if (S.sheets[i].refs == 0)
            free = i;
    if (free < 0) {
        if (!S.full)
            PRINT_print(PRINT_GENERAL, "FLAG - four sheets in use, \"%s\" is not shown\n", path);
        S.full = 1;
        return 0;
    }
    FlagSheet &s = S.sheets[free];
    void *block = FERES_loadFile(0, path, 0, 0, 0);
    if (!block)
        return 0;
    // The checks run before the slot is touched, so a failed load leaves it free.
    const int size = MEM_size(block);
    if (!SHAPE_check(block, (size_t)size)) {
        PRINT_print(PRINT_GENERAL, "FLAG - \"%s\" is not a shape file\n", path);
        FERES_free(block);
        return 0;
    }
    std::memset(&s, 0, sizeof s);
    std::snprintf(s.path, sizeof s.path, "%s", path);
    s.block = block;
    s.refs = 1;
    s.count = TEXMGR_bindFile(path, block, s.rows, FLAG_MAX_SHAPES);
    // Keeps the count within the rows array for the loops that walk it.
    if (s.count > FLAG_MAX_SHAPES)
        s.count = FLAG_MAX_SHAPES;
    // The page is named after the bare file: "flags\italy.fsh" becomes "italy", and
    // FLAG_setTexture adds ".fsh" again.
    char file[FLAG_PATH];
    FEUTIL_stripPath(path, file);
    char *dot = std::strrchr(file, '.');
    if (dot)
        *dot = 0;
    FLAG_setTexture(free + 1, file, block);
    return free + 1;
}

void FLAG_releaseSheet(int sheet)
{
    FlagSheet *s = sheetOf(sheet);
    if (!s || s->refs <= 0)
        return;
    if (--s->refs == 0)
        clearSheet(*s);
}

void FLAG_setTexture(int sheet, const char *name, void *block)
{
    FlagSheet *s = sheetOf(sheet);
    if (!s || !name)
        return;
    char page[FLAG_PAGE_NAME];
    std::snprintf(page, sizeof page, "%s.fsh", name);
    // The old page goes only when the name changes and no other sheet still needs it.
    if (s->page[0] && strcasecmp(s->page, page) && !pageInUse(s->page, s))
        TEXPAGE_releaseSet(s->page);
    if (!pageInUse(page, s) && block)
        TEXPAGE_loadPack(page, block, (size_t)MEM_size(block), FLAG_PAGE_FORMAT, FLAG_PAGE_SIZE, FLAG_PAGE_SIZE, 0);
    // Recorded even when the page was already loaded for another sheet, since pageInUse counts
    // users by this name.
    std::memcpy(s->page, page, sizeof page);
}

void FLAG_freeDisplay(int display)
{
    FlagDisplay *d = displayOf(display);
    if (!d)
        return;
    // Does nothing for a display without a sheet. The zero stored next makes the following show
    // call load and bind again.
    FLAG_releaseSheet(d->sheet);
    d->sheet = 0;
    d->league = 0;
}

void FLAG_showLeagueBadges(int display, FEScreen *screen, uint32_t objectId, int league)
{
    FlagDisplay *d = displayOf(display);
    if (!d)
        return;
    // Rows are bound only when the sheet changes. To show the same content in another picture,
    // call FLAG_freeDisplay first.
    if (!d->sheet || d->league != FLAG_BADGES) {
        // Released before the load, so a slot that only this display used is free for the new
        // sheet.
        FLAG_releaseSheet(d->sheet);
        d->sheet = FLAG_loadSheet(BADGE_SHEET);
        d->league = FLAG_BADGES;
        const FlagSheet *s = sheetOf(d->sheet);
        S.badgeRows = s ? s->count : 0;
        bind(screen, objectId, s, 0);
    }
    select(screen, objectId, league);
}

void FLAG_showLeagueFlags(int display, FEScreen *screen, uint32_t objectId, int league, int team)
{
    FlagDisplay *d = displayOf(display);
    if (!d)
        return;
    // A league without a sheet keeps d->sheet at 0, so each call comes through here again and sets
    // the row count to 0.
    if (!d->sheet || league != d->league) {
        FLAG_releaseSheet(d->sheet);
        d->sheet = 0;
        d->league = league;
        const char *name = FLAG_sheetName(league);
        if (name) {
            char path[FLAG_PATH];
            std::snprintf(path, sizeof path, "flags\\%s.fsh", name);
            d->sheet = FLAG_loadSheet(path);
        }
        bind(screen, objectId, sheetOf(d->sheet), S.badgeRows);
    }
    select(screen, objectId, team);
}

const char *FLAG_sheetName(int league)
{
    if (league >= CUSTOM_FIRST && league <= CUSTOM_LAST)
        league = CUSTOM_LEAGUE;
    // The order of the rows matters: league 83 has two and gets "korea1".
    for (const LeagueSheet &l : LEAGUES)
        if (l.league == league)
            return l.sheet;
    return nullptr;
}

int FLAG_tableLeague(int i) { return i >= 0 && i < FLAG_LEAGUES ? LEAGUES[i].league : -1; }

// Builds the shape id from the last four decimal digits, padded with zeros: 7 gives "0007", 12345
// gives "2345" and -45 gives "0045". The sign is removed in long long, so the lowest int does not
// overflow.
uint32_t FLAG_fourDigitId(int value)
{
    unsigned v = (unsigned)(value < 0 ? -(long long)value : value) % 10000u;
    char text[5];
    for (int i = 3; i >= 0; i--) {
        text[i] = (char)('0' + v % 10);
        v /= 10;
    }
    text[4] = 0;
    return FEUTIL_strToId(text);
}

// Takes a slot from 0, one less than the number FLAG_loadSheet returns.
const FlagSheet *FLAG_sheet(int slot)
{
    return S.sheets && slot >= 0 && slot < FLAG_SHEETS ? &S.sheets[slot] : nullptr;
}

const FlagDisplay *FLAG_display(int slot) { return displayOf(slot); }

// Keeps its value after the badge display is freed, until the next badge load, FLAG_init or
// FLAG_purge.
int FLAG_badgeRows() { return S.badgeRows; }
