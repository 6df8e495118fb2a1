// Team and player lists: gathering entries from the football database and
// the running competition, sorting them, and formatting each into rows for
// a list object through the page's row-format program.
#include "frontend/widgets/ltplist.h"

#include "cmn/mem.h"
#include "cmn/wstr.h"
#include "data/db.h"
#include "data/dbplayer.h"
#include "data/dbteam.h"
#include "data/text.h"
#include "frontend/fer.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feobj.h"
#include "frontend/widgets/felist.h"
#include "frontend/fenet.h"
#include "shell/options.h"
#include "tournament/fetm.h"
#include "tournament/tm.h"

#include <cstdio>
#include <cstring>

namespace {

// Text ids indexed by role, read through LTPLIST_roleText, which checks the range. Some
// neighbouring roles share a text here: roles 9 and 10 both give 7602, while POSITION_TEXTS has
// 7602 and 7603 for them.
constexpr int ROLE_TEXTS[LTPLIST_ROLES] = {5845, 5548, 6047, 5855, 5856, 5864, 5847, 5846, 6048, 7602, 7602, 7604,
                                           7606, 7606, 7607, 5863, 5858, 5869, 5849, 5854, 7608, 7609, 7609, 7611,
                                           7613, 7613, 5859, 5868, 5853, 7614, 6054, 7615, 6054, 7614, 7614, 7614};

// The sheet's position names by slot (the editor's names, which differ from
// the roles above in four places).
constexpr int POSITION_TEXTS[LTPLIST_ROLES] = {5845, 5548, 6047, 5855, 5856, 5864, 5847, 5846, 6048, 7602, 7603, 7604,
                                               7605, 7606, 7607, 5863, 5858, 5869, 5849, 5854, 7608, 7609, 7610, 7611,
                                               7612, 7613, 5859, 5868, 5853, 7614, 6054, 7615, 6054, 7614, 7614, 7614};

constexpr int NET_OP_EXCHANGE = 18;
// teamFitName prints nothing for this team id in game modes 20, 22 and 23.
constexpr int BYE_TEAM = 1998;

// A slot is free while pageCount is 0. Page 0 also holds the number of the list's current page, so
// that field means nothing on the other pages.
struct List {
    LtpPage *pages[LTPLIST_PAGES];
    int pageCount;
};

// One shared instance holds the lists and the working state of the row being formatted. Rows are
// built in place here, so a build started from inside another would overwrite the records and the
// half-made row of the first.
struct State {
    int active;
    List lists[LTPLIST_LISTS];
    // The records of the entry being formatted.
    GroupInfo group;
    TeamInfo team;
    PlayerInfo player;
    TeamInfo pageTeam; // the team of a page whose first descriptor is a team
    int pageTeamLoaded;
    char16_t row[LTPLIST_ROW_CHARS];
    int rowLength;
    // The column the next text lands in, counted by LTPCODE_COLUMN so that teamFitName can measure
    // a name against the right column.
    int column;
    // Limits already reported (each once).
    uint32_t warned;
    LTPLIST_NetService net;
} S;

enum : uint32_t { WARN_DESCS = 1, WARN_ENTRIES = 2, WARN_CODES = 4, WARN_CUSTOM = 8, WARN_ROWS = 16, WARN_TEXT = 32 };

// Each bit is printed once and then stays silent until LTPLIST_init clears the mask, so a page
// rebuilt often does not flood stderr.
void warnOnce(uint32_t bit, const char *what)
{
    if (S.warned & bit)
        return;
    S.warned |= bit;
    std::fprintf(stderr, "LTPLIST: %s\n", what);
}

// The gate for list numbers: null when the module is not active, the number is out of range or the
// slot is unallocated. LTPLIST_LAST is translated in LTPLIST_alloc alone, so callers go on with
// the number that function returned.
List *listOf(int list)
{
    if (!S.active || list < 0 || list >= LTPLIST_LISTS || S.lists[list].pageCount == 0)
        return nullptr;
    return &S.lists[list];
}

LtpPage *pageOf(int list, int page)
{
    List *l = listOf(list);
    if (!l || page < 0 || page >= l->pageCount)
        return nullptr;
    return l->pages[page];
}

// Returns -1 for a list that does not exist, which pageOf turns into null, so the two can be
// nested without a check between them. A stored number outside the list's pages falls back to page
// 0.
int currentPage(int list)
{
    List *l = listOf(list);
    if (!l)
        return -1;
    const int c = l->pages[0]->current;
    return c >= 0 && c < l->pageCount ? c : 0;
}

// A page owns its custom blocks, descriptors and entries. The script pointer is the caller's and
// is left alone.
void freePage(LtpPage *p)
{
    if (!p)
        return;
    for (LtpCustom &c : p->custom)
        if (c.items)
            MEM_free(c.items);
    if (p->descs)
        MEM_free(p->descs);
    if (p->entries)
        MEM_free(p->entries);
    MEM_free(p);
}

// Looks the list object up by id on the top screen at every call instead of keeping a pointer, so
// the answer is null while another screen is on top that has no such list. The type is checked
// before the cast.
FEListObject *targetList(const LtpPage *p)
{
    if (p->targetKind != LTPTARGET_LIST || !p->targetId)
        return nullptr;
    FEObject *o = FEOBJ_find(FE_findTopScreen(), p->targetId);
    return o && o->type == FEOBJ_TYPE_LIST ? reinterpret_cast<FEListObject *>(o) : nullptr;
}

// A page without a target may still be built, so a null list is accepted and answers 0. As 0 is
// also a valid row number, callers asking for the selection test the target first.
intptr_t sendList(FEListObject *l, int message, intptr_t p1, intptr_t p2)
{
    return l ? FEOBJ_send(&l->common, message, p1, p2) : 0;
}

void addEntry(LtpPage *p, int kind, intptr_t value)
{
    if (p->entryCount >= LTPLIST_MAX_ENTRIES) {
        warnOnce(WARN_ENTRIES, "a page holds 512 entries; the rest are left out");
        return;
    }
    p->entries[p->entryCount].kind = kind;
    p->entries[p->entryCount].value = value;
    p->entryCount++;
}

// ---- Gathering ----

void addTeam(LtpPage *p, intptr_t team);
void addPlayer(LtpPage *p, intptr_t player);

// The page's kind decides how far a source is broken down: a groups page keeps the group itself,
// other kinds pass its teams to addTeam, which in turn keeps the team or goes on to its players.
void addGroup(LtpPage *p, intptr_t group)
{
    if (p->kind == LTPPAGE_GROUPS) {
        addEntry(p, LTPENTRY_GROUP, group);
        return;
    }
    const int n = DB_listGroupTeams((uint32_t)group);
    // The ids are copied out of the shared sort table first, so the second loop does not depend on
    // that table staying unchanged while addTeam reads team records.
    uint16_t teams[LTPLIST_MAX_ENTRIES];
    int count = 0;
    for (int i = 0; i < n && count < LTPLIST_MAX_ENTRIES; i++)
        teams[count++] = (uint16_t)DB_listAt(DB_table(DBT_SORT_TEAM), i);
    for (int i = 0; i < count; i++)
        addTeam(p, teams[i]);
}

void addTeam(LtpPage *p, intptr_t team)
{
    if (p->kind == LTPPAGE_TEAMS) {
        addEntry(p, LTPENTRY_TEAM, team);
        return;
    }
    TeamInfo info;
    if (!DB_getTeam(&info, (uint32_t)team, 0))
        return;
    // A squad page takes the sheet's own lineup in its stored order, skipping empty places and
    // negative slots. Other kinds go through TEAMSHEET_listPlayers below.
    if (p->kind == LTPPAGE_SQUAD) {
        for (const LineupEntry &e : info.sheet.own)
            if (e.player && e.slot >= 0)
                addEntry(p, LTPENTRY_PLAYER, e.player);
        return;
    }
    LineupEntry listed[SHEET_MAX_CANDIDATES];
    const int n = TEAMSHEET_listPlayers(&info.sheet, listed, 0);
    for (int i = 0; i < n && i < SHEET_MAX_CANDIDATES; i++)
        if (listed[i].player)
            addPlayer(p, listed[i].player);
}

// The end of the breakdown: for a page that shows neither players nor a squad the player is
// dropped, so a descriptor that does not suit the page adds nothing.
void addPlayer(LtpPage *p, intptr_t player)
{
    if (p->kind == LTPPAGE_PLAYERS || p->kind == LTPPAGE_SQUAD)
        addEntry(p, LTPENTRY_PLAYER, player);
}

// Fixture and schedule entries hold pointers into the competition itself, so they are good only as
// long as that cup stays in memory. A schedule page follows fixtureOrder, a fixtures page the
// stored order, and other kinds go through the teams of the first stage's groups.
void addComp(LtpPage *p, int n)
{
    ZDTM_CUP *cup = FETM_getContext();
    ZDTM_COMP *comp = cup ? TM_getComp(cup, n) : nullptr;
    if (!comp)
        return;
    if (p->kind == LTPPAGE_FIXTURES) {
        for (int i = 0; i < comp->fixtureTotal && i < TM_FIXTURES; i++)
            addEntry(p, LTPENTRY_FIXTURE, (intptr_t)&comp->fixtures[i]);
    } else if (p->kind == LTPPAGE_SCHEDULE) {
        for (int i = 0; i < comp->fixtureOrderCount && i < TM_FIXTURES; i++) {
            const int f = comp->fixtureOrder[i];
            if (f < TM_FIXTURES)
                addEntry(p, LTPENTRY_SCHEDULE, (intptr_t)&comp->fixtures[f]);
        }
    } else {
        for (int g = 0; g < comp->stage.groupCount && g < TM_GROUPS; g++) {
            const ZDTM_GROUP &group = comp->stage.groups[g];
            for (int i = 0; i < group.teamCount && i < TM_GROUP_TEAMS; i++)
                addTeam(p, group.teams[i]);
        }
    }
}

void addCup(LtpPage *p)
{
    ZDTM_CUP *cup = FETM_getContext();
    if (!cup)
        return;
    if (p->kind == LTPPAGE_COMPS) {
        addEntry(p, LTPENTRY_COMP, (intptr_t)cup);
        return;
    }
    for (int n = 0; n < TM_COMPS && n < cup->compCount; n++)
        addComp(p, n);
}

// The ids a kind 9-11 descriptor points to, up to the terminator.
template <class F> void eachId(const LtpPage *p, intptr_t value, F add)
{
    // The value is a pointer to 32-bit ids that must outlive the page's builds. Without a
    // terminator pair in the script the terminator is 0, so the ids 5, 9, 0 add 5 and 9.
    const int32_t *ids = reinterpret_cast<const int32_t *>(value);
    if (!ids)
        return;
    for (int i = 0; i < LTPLIST_MAX_ENTRIES && ids[i] != (int32_t)p->terminator; i++)
        add(ids[i]);
}

// Feeds the page from the row selected in another list, which must therefore have been built
// before this one. The kind of the source's page, not that of the entry, decides how the value is
// read.
void addFromSource(LtpPage *p, int source)
{
    if (source < 0 || source >= LTPLIST_LISTS || !listOf(source))
        return;
    const LtpPage *other = pageOf(source, currentPage(source));
    int kind = -1;
    const intptr_t selection = LTPLIST_getSelection(source, &kind);
    // Stored even when nothing is selected or the source's kind adds no entries, because
    // entrantComp and loadPageTeam read these fields later in the build.
    p->sourceList = source;
    p->sourceSelection = selection;
    p->sourceKind = kind;
    if (kind < 0)
        return;
    switch (other->kind) {
    case LTPPAGE_GROUP_TEAMS:
    case LTPPAGE_GROUPS: addGroup(p, selection); break;
    case LTPPAGE_TEAMS: addTeam(p, selection); break;
    case LTPPAGE_PLAYERS:
    case LTPPAGE_SQUAD: addPlayer(p, selection); break;
    default: break;
    }
}

// Entries keep the order of the descriptors, and nothing removes duplicates: a team named by two
// descriptors appears twice.
void gather(LtpPage *p)
{
    for (int d = 0; d < p->descCount; d++) {
        const LtpPair &desc = p->descs[d];
        switch (desc.kind) {
        case LTPDESC_LIST: addFromSource(p, (int)desc.value); break;
        case LTPDESC_COMP: addComp(p, (int)desc.value); break;
        case LTPDESC_CUP: addCup(p); break;
        case LTPDESC_GROUP: addGroup(p, desc.value); break;
        case LTPDESC_GROUPS: eachId(p, desc.value, [&](int32_t id) { addGroup(p, id); }); break;
        case LTPDESC_TEAM: addTeam(p, desc.value); break;
        case LTPDESC_TEAMS: eachId(p, desc.value, [&](int32_t id) { addTeam(p, id); }); break;
        case LTPDESC_PLAYER: addPlayer(p, desc.value); break;
        case LTPDESC_PLAYERS: eachId(p, desc.value, [&](int32_t id) { addPlayer(p, id); }); break;
        case LTPDESC_PLAIN: addEntry(p, LTPENTRY_PLAIN, desc.value); break;
        default: break;
        }
    }
}

// ---- Rows ----

void append(const char16_t *text, int n = -1)
{
    if (!text)
        return;
    for (int i = 0; text[i] && (n < 0 || i < n); i++) {
        // One place is kept for the closing 0. A cut row returns before the line that writes it,
        // yet stays terminated: text never reaches the last element, which is 0 from the start.
        if (S.rowLength >= LTPLIST_ROW_CHARS - 1) {
            warnOnce(WARN_TEXT, "a row passes 255 characters; it is cut");
            return;
        }
        S.row[S.rowLength++] = text[i];
    }
    S.row[S.rowLength] = 0;
}

void appendf(const char16_t *format, int value)
{
    char16_t text[32];
    WSTR_sprintf(text, 32, format, value);
    append(text);
}

void resetRow()
{
    S.rowLength = 0;
    S.row[0] = 0;
    S.column = 0;
}

// Fills the shared record that the format codes read. A failed read clears the record, otherwise
// the row would show the data of the entry before. Entries of other kinds leave the three records
// as they were.
void loadEntry(const LtpPage *p, int e)
{
    const LtpPair &entry = p->entries[e];
    switch (entry.kind) {
    case LTPENTRY_GROUP:
    case LTPENTRY_GROUP1:
        if (!DB_getGroup(&S.group, (uint32_t)entry.value))
            std::memset(&S.group, 0, sizeof S.group);
        break;
    case LTPENTRY_TEAM:
        if (!DB_getTeam(&S.team, (uint32_t)entry.value, 0))
            std::memset(&S.team, 0, sizeof S.team);
        break;
    case LTPENTRY_PLAYER:
        if (!DB_getPlayer(&S.player, (uint32_t)entry.value))
            std::memset(&S.player, 0, sizeof S.player);
        break;
    default: break;
    }
}

// The competition whose entrants a page colours, null for none.
ZDTM_COMP *entrantComp(const LtpPage *p)
{
    // Applies only when the page is fed by a list whose current page shows competitions. A COMP
    // entry holds a cup pointer and means its competition 0; a PLAIN entry holds a competition
    // number in the current cup.
    if (!(p->flags & LTPFLAG_ENTRANTS) || p->descCount == 0 || p->descs[0].kind != LTPDESC_LIST)
        return nullptr;
    const LtpPage *src = pageOf(p->sourceList, currentPage(p->sourceList));
    if (!src || src->kind != LTPPAGE_COMPS)
        return nullptr;
    if (p->sourceKind == LTPENTRY_COMP && p->sourceSelection)
        return TM_getComp(reinterpret_cast<ZDTM_CUP *>(p->sourceSelection), 0);
    if (p->sourceKind == LTPENTRY_PLAIN) {
        ZDTM_CUP *cup = FETM_getContext();
        return cup ? TM_getComp(cup, (int)p->sourceSelection) : nullptr;
    }
    return nullptr;
}

void teamPrefix(const LtpPage *p, FEListObject *target)
{
    ZDTM_COMP *comp = entrantComp(p);
    if (!comp)
        return;
    // The target list supplies the colour numbers, index 1 for a user's team and 0 for others.
    // Without a target the numbers are 1 and 0 themselves, so a user's team is preceded by {c1}.
    const int colour = TM_isUserTeam(comp, S.team.id) ? (target ? target->colours[1] : 1)
                                                        : (target ? target->colours[0] : 0);
    appendf(u"{c%i}", colour);
}

int gameMode()
{
    const GameOptions *options = OPTIONS_getCurrent();
    return options ? OPTIONS_getGameMode(options) : 0;
}

void teamFitName(FEListObject *target)
{
    const int mode = gameMode();
    // The cell stays empty, but the column codes around it still run, so later columns keep their
    // places.
    if (S.team.id == BYE_TEAM && (mode == 20 || mode == 22 || mode == 23))
        return;
    // A column without a width (a chooser's one cell) has the cell's room.
    const bool fits = !target || !S.team.shortName[0] || FELIST_fitsColumn(target, S.column, S.team.name);
    append(fits ? S.team.name : S.team.shortName);
}

// Clamps the stored first-name length to the name's real length, so nameAfter cannot start beyond
// the terminator.
int splitPoint()
{
    const int len = WSTR_strlen(S.player.fullName);
    return S.player.firstNameLength < len ? S.player.firstNameLength : len;
}

// With the name "Ab Cde" and a first-name length of 2 this appends "Ab" and nameAfter appends
// "Cde". With length 0 there is no split: nameAfter gives the whole name, and the flag says
// whether this half gives it too or stays empty.
void nameBefore(bool wholeWhenNoSplit)
{
    const int split = splitPoint();
    if (split == 0) {
        if (wholeWhenNoSplit)
            append(S.player.fullName);
        return;
    }
    append(S.player.fullName, split);
}

void nameAfter()
{
    const int split = splitPoint();
    const char16_t *after = S.player.fullName + split;
    if (split > 0 && *after == u' ')
        after++;
    append(after);
}

// Answers only when the page's first descriptor names a team directly. A page fed by another list
// gets -1, and LTPCODE_SHIRT then prints nothing.
int pageTeamShirt(const LtpPage *p)
{
    if (p->descCount == 0 || (p->descs[0].kind != LTPDESC_TEAM && p->descs[0].kind != LTPDESC_TEAMS))
        return -1;
    if (!S.pageTeamLoaded)
        return -1;
    return TEAMSHEET_getShirtNumber(&S.pageTeam.sheet, S.player.id);
}

// Gives the player's slot in the page team's own lineup. The -1 for no team or no match becomes
// text id 0 in LTPLIST_roleText, which LTPCODE_ROLE leaves out.
int playerRole()
{
    if (!S.pageTeamLoaded)
        return -1;
    for (const LineupEntry &e : S.pageTeam.sheet.own)
        if (e.player && e.player == S.player.id)
            return e.slot;
    return -1;
}

// Prints the column's current item without moving on; the matching LTPCODE_CUSTOMNEXT0 code
// advances it and LTPLIST_build rewinds it. A position past the last item prints nothing, so a
// short column simply leaves its later cells empty.
void customItem(LtpPage *p, int column)
{
    if (column >= LTPLIST_MAX_CUSTOM)
        return;
    const LtpCustom &c = p->custom[column];
    const int at = p->customPos[column];
    if (!c.items || at < 0 || at >= c.count)
        return;
    const LtpPair &item = c.items[at];
    switch (item.kind) {
    case LTPCUSTOM_NUMBER: appendf(u"%i", (int)item.value); break;
    case LTPCUSTOM_STRING: append(reinterpret_cast<const char16_t *>(item.value)); break;
    case LTPCUSTOM_TEXTID: append(TEXT_get((int)item.value)); break;
    case LTPCUSTOM_COLOUR:
        // The value -1 means no colour change for this row.
        if (item.value != -1)
            appendf(u"{c%i}", (int)item.value);
        break;
    default: break;
    }
}

// Sends the finished row and clears it, even when there is no target to take it, so text never
// runs over into the next row.
void sendRow(LtpPage *p, int list, int page, int entry, FEListObject *defaultTarget)
{
    uint32_t id = p->targetId;
    int kind = p->targetKind;
    if (p->rowHook)
        p->rowHook(list, page, entry, &id, &kind);
    FEListObject *target = defaultTarget;
    // The row hook changed the target for this row. If the new id is not a list on the top screen
    // the row is dropped; it does not fall back to the page's own list.
    if (id != p->targetId || kind != p->targetKind) {
        target = nullptr;
        if (kind == LTPTARGET_LIST && id) {
            FEObject *o = FEOBJ_find(FE_findTopScreen(), id);
            if (o && o->type == FEOBJ_TYPE_LIST)
                target = reinterpret_cast<FEListObject *>(o);
        }
    }
    if (target) {
        sendList(target, FELIST_MSG_ADD, (intptr_t)S.row, 0);
        // Only rows in the page's own list are remembered, because rowEntry is indexed by that
        // list's row number. Counting a diverted row would shift each later selection by one.
        if (target == defaultTarget) {
            if (p->rowCount < LTPLIST_MAX_ROWS)
                p->rowEntry[p->rowCount++] = (int16_t)entry;
            else
                warnOnce(WARN_ROWS, "a page remembers 512 rows");
        }
    }
    resetRow();
}

// Runs the row-format program from code index start for entry *e; returns
// the code index the next entry's format starts at.
int runFormat(LtpPage *p, int list, int page, int *e, int start, FEListObject *target)
{
    // Set once LTPCODE_SENDROW has sent a row for this entry. The closing send is then made only
    // for leftover text; without it a row goes out even when empty, so that the entry still has
    // its line.
    bool sentMidEntry = false;
    int pc = start;
    for (; pc < p->codeCount; pc++) {
        const int code = p->codes[pc];
        switch (code) {
        case 0:
        case 1: append(S.group.name); break;
        case LTPCODE_TEAM:
        case LTPCODE_TEAMSHORT:
        case LTPCODE_TEAMABBR:
        case LTPCODE_TEAMFIT:
            teamPrefix(p, target);
            if (code == LTPCODE_TEAM)
                append(S.team.name);
            else if (code == LTPCODE_TEAMSHORT)
                append(S.team.shortName);
            else if (code == LTPCODE_TEAMABBR)
                append(S.team.abbreviation);
            else
                teamFitName(target);
            break;
        case LTPCODE_INITIAL:
            if (S.player.fullName[0])
                append(S.player.fullName, 1);
            break;
        case LTPCODE_NAME1:
            // The player's known name is the second half by default, so NAME1 gives the first. For
            // a player known by the first name the halves change places.
            if (S.player.knownByFirstName)
                nameAfter();
            else
                nameBefore(false);
            break;
        case LTPCODE_NAME2:
        case LTPCODE_NAME3:
            if (S.player.knownByFirstName)
                nameBefore(true);
            else
                nameAfter();
            break;
        case LTPCODE_FULLNAME: append(S.player.fullName); break;
        case LTPCODE_SHIRT: {
            const int shirt = pageTeamShirt(p);
            if (shirt >= 0)
                appendf(u"%i", shirt);
            break;
        }
        case LTPCODE_POSITION: {
            int index = -1;
            const LineupEntry *at =
                S.pageTeamLoaded ? TEAMSHEET_findPlayer(&S.pageTeam.sheet, S.player.id, &index) : nullptr;
            if (at && at->slot >= 0 && at->slot < LTPLIST_ROLES)
                append(TEXT_get(POSITION_TEXTS[at->slot]));
            break;
        }
        case LTPCODE_ROLE:
            if (const int id = LTPLIST_roleText(playerRole()))
                append(TEXT_get(id));
            break;
        case LTPCODE_ATTRSUM: {
            int sum = 0;
            // Skills are stored from 0 and shown from 1, so stored values 4 and 6 add 5 + 7 = 12
            // to the sum.
            for (uint8_t v : S.player.skills)
                sum += v + 1;
            appendf(u"%i", sum);
            break;
        }
        case LTPCODE_COLUMN:
            append(u";");
            S.column++;
            break;
        case LTPCODE_SPACE: append(u" "); break;
        case LTPCODE_NEXTENTRY:
            // Puts several entries into one row. The index is advanced through the pointer so that
            // LTPLIST_build does not format the entry again, and the row is remembered under the
            // last entry loaded. At the last entry the program stops and the row so far is sent:
            // three teams at two to a row give a second row with one team.
            if (*e + 1 >= p->entryCount) {
                pc = p->codeCount;
                break;
            }
            ++*e;
            loadEntry(p, *e);
            break;
        case LTPCODE_SENDROW:
            sendRow(p, list, page, *e, target);
            sentMidEntry = true;
            break;
        case LTPCODE_END: pc = p->codeCount; break;
        // Ends this entry and lets the next one start after this code. With codes A, ENDNEXT, B
        // the first entry uses A and gets 2 back; the second runs B, falls off the end and returns
        // 2 again, so the rest use B too. If ENDNEXT is the last code, LTPLIST_build wraps to 0
        // and the formats alternate.
        case LTPCODE_ENDNEXT: {
            if (!sentMidEntry || S.rowLength)
                sendRow(p, list, page, *e, target);
            return pc + 1;
        }
        default:
            // Codes are ranges here: the distance from the base is the skill or column number. A
            // code outside the ranges is ignored.
            if (code >= LTPCODE_ATTR0 && code < (int)LTPCODE_ATTR0 + (int)PLAYER_SKILLS)
                appendf(u"%i", S.player.skills[code - LTPCODE_ATTR0] + 1);
            else if (code >= LTPCODE_CUSTOM0 && code < (int)LTPCODE_CUSTOM0 + (int)LTPLIST_MAX_CUSTOM)
                customItem(p, code - LTPCODE_CUSTOM0);
            else if (code >= LTPCODE_CUSTOMNEXT0 && code < (int)LTPCODE_CUSTOMNEXT0 + (int)LTPLIST_MAX_CUSTOM)
                p->customPos[code - LTPCODE_CUSTOMNEXT0]++;
            break;
        }
    }
    if (!sentMidEntry || S.rowLength)
        sendRow(p, list, page, *e, target);
    return start;
}

// Must run after gather, since for a page fed by a list the team comes from the selection that
// addFromSource stored. A TEAMS descriptor uses the first id of its array.
void loadPageTeam(const LtpPage *p)
{
    S.pageTeamLoaded = 0;
    if (p->descCount == 0)
        return;
    intptr_t team = -1;
    const LtpPair &first = p->descs[0];
    if (first.kind == LTPDESC_TEAM)
        team = first.value;
    else if (first.kind == LTPDESC_TEAMS && first.value)
        team = *reinterpret_cast<const int32_t *>(first.value);
    else if (first.kind == LTPDESC_LIST && p->sourceKind == LTPENTRY_TEAM)
        team = p->sourceSelection;
    if (team >= 0)
        S.pageTeamLoaded = DB_getTeam(&S.pageTeam, (uint32_t)team, 0);
}

// Splits the script into format codes, settings and the descriptors that gather reads. Title,
// target and target kind are not reset, so a script that leaves them out keeps the earlier ones.
void readScript(LtpPage *p)
{
    p->descCount = 0;
    p->entryCount = 0;
    p->codeCount = 0;
    p->rowCount = 0;
    p->terminator = 0;
    p->flags = 0;
    const LtpPair *script = p->script;
    if (!script)
        return;
    for (int i = 0; script[i].kind != LTPDESC_END; i++) {
        const LtpPair &d = script[i];
        switch (d.kind) {
        case LTPDESC_CODE:
            if (p->codeCount < LTPLIST_MAX_CODES)
                p->codes[p->codeCount++] = (int32_t)d.value;
            else
                warnOnce(WARN_CODES, "a page holds 512 format codes; the rest are left out");
            continue;
        case LTPDESC_TITLE:
            WSTR_strcpy(p->title, LTPLIST_TITLE_CHARS,
                        d.value ? reinterpret_cast<const char16_t *>(d.value) : u"");
            continue;
        case LTPDESC_TARGET:
            // A target id is taken only once the kind is 1 to 4, so on a new page the TARGETKIND
            // pair has to come before the TARGET pair.
            if (p->targetKind >= 1 && p->targetKind <= 4)
                p->targetId = (uint32_t)d.value;
            continue;
        case LTPDESC_TARGETKIND: p->targetKind = (int32_t)d.value; continue;
        case LTPDESC_FLAGS: p->flags |= (uint32_t)d.value; continue;
        // This pair is also stored as a descriptor. Placed first in the script it becomes
        // descs[0], and the page then has no page team.
        case LTPDESC_TERMINATOR: p->terminator = d.value; break;
        default: break;
        }
        if (p->descCount < LTPLIST_MAX_DESCS)
            p->descs[p->descCount++] = d;
        else
            warnOnce(WARN_DESCS, "a page holds 128 descriptors; the rest are left out");
    }
}

LTPLIST_NetService netService() { return S.net ? S.net : FENET_service; }

// Sorts a page's entries through a database sort list; the values equal to
// one of the held values are left out of the sort and returned in held order.
void sortThrough(LtpPage *p, int table, const intptr_t *held, int heldCount, bool exchange)
{
    // The sort list holds bare values, not kinds, so the entries are matched up again after
    // sorting. Its old contents are cleared first because the table is shared with other users
    // such as addGroup.
    DbTable *sortList = DB_table(table);
    if (!sortList || !p->entryCount)
        return;
    LtpPair sorted[LTPLIST_MAX_ENTRIES];
    bool taken[LTPLIST_MAX_ENTRIES] = {};
    int n = 0;
    DB_clearTable(sortList);
    sortList->count = 0;
    for (int i = 0; i < p->entryCount; i++) {
        bool isHeld = false;
        for (int h = 0; h < heldCount; h++)
            isHeld |= p->entries[i].value == held[h];
        if (!isHeld)
            DB_listAppend(sortList, (uint32_t)p->entries[i].value);
    }
    DB_listSort(sortList, 0);
    for (int k = 0; k < sortList->count; k++) {
        intptr_t value = (intptr_t)DB_listAt(sortList, k);
        if (exchange) {
            uint16_t wire = (uint16_t)value;
            // Each value goes through the network service as two bytes and the value that comes
            // back is the one used, so the final order is the service's and not necessarily the
            // local sort's.
            netService()(NET_OP_EXCHANGE, &wire, 2);
            value = wire;
        }
        int kind = p->entries[0].kind;
        // Finds the entry for the sorted value to recover its kind. The taken marks pair
        // duplicates one to one, so two equal values use two entries.
        for (int i = 0; i < p->entryCount; i++)
            if (!taken[i] && p->entries[i].value == value) {
                taken[i] = true;
                kind = p->entries[i].kind;
                break;
            }
        sorted[n].kind = kind;
        sorted[n].value = value;
        n++;
    }
    for (int h = 0; h < heldCount; h++)
        for (int i = 0; i < p->entryCount; i++)
            if (!taken[i] && p->entries[i].value == held[h]) {
                taken[i] = true;
                sorted[n++] = p->entries[i];
            }
    // Entries the sort list had no room for keep their order at the end.
    for (int i = 0; i < p->entryCount && n < LTPLIST_MAX_ENTRIES; i++)
        if (!taken[i])
            sorted[n++] = p->entries[i];
    std::memcpy(p->entries, sorted, sizeof(LtpPair) * (size_t)n);
    p->entryCount = n;
}

} // namespace

// Clears the table without freeing anything, so lists still allocated must be released with
// LTPLIST_purge first. A network service already set is kept.
void LTPLIST_init()
{
    std::memset(S.lists, 0, sizeof S.lists);
    S.warned = 0;
    S.active = 1;
}

int LTPLIST_purge()
{
    if (!S.active)
        return -1;
    // The lists go before active is cleared: listOf refuses an inactive module, and LTPLIST_free
    // would then release nothing.
    for (int i = 0; i < LTPLIST_LISTS; i++)
        LTPLIST_free(i);
    S.active = 0;
    return 0;
}

// Returns the list number, or -1 when the slot is in use, an argument is out of range or memory
// runs out. It takes all pages or none: on a failure the pages already made are freed too.
int LTPLIST_alloc(int list, int kind, int pages)
{
    if (list == LTPLIST_LAST)
        list = LTPLIST_LISTS - 1;
    if (!S.active || list < 0 || list >= LTPLIST_LISTS || S.lists[list].pageCount || pages < 1 ||
        pages > LTPLIST_PAGES)
        return -1;
    List &l = S.lists[list];
    for (int i = 0; i < pages; i++) {
        LtpPage *p = (LtpPage *)MEM_alloc("LTPLIST", (int)sizeof(LtpPage), 0);
        LtpPair *descs = (LtpPair *)MEM_alloc("LTPLIST R", (int)(sizeof(LtpPair) * LTPLIST_MAX_DESCS), 0);
        LtpPair *entries = (LtpPair *)MEM_alloc("LTPLIST E", (int)(sizeof(LtpPair) * LTPLIST_MAX_ENTRIES), 0);
        if (!p || !descs || !entries) {
            if (descs)
                MEM_free(descs);
            if (entries)
                MEM_free(entries);
            if (p)
                MEM_free(p);
            for (int k = 0; k < i; k++)
                freePage(l.pages[k]);
            std::memset(&l, 0, sizeof l);
            return -1;
        }
        std::memset(p, 0, sizeof *p);
        p->kind = kind;
        p->descs = descs;
        p->entries = entries;
        p->sourceList = -1;
        p->sourceKind = -1;
        l.pages[i] = p;
    }
    // Set last, since a non-zero count is what makes the list visible to listOf.
    l.pageCount = pages;
    return list;
}

void LTPLIST_free(int list)
{
    List *l = listOf(list);
    if (!l)
        return;
    for (int i = 0; i < l->pageCount; i++)
        freePage(l->pages[i]);
    std::memset(l, 0, sizeof *l);
}

void LTPLIST_setPage(int list, int page, const LtpPair *script)
{
    LtpPage *p = pageOf(list, page);
    if (!p)
        return;
    // The pointer is kept, not a copy, because LTPLIST_refresh reads the script again; it must
    // stay valid as long as the page uses it.
    p->script = script;
    readScript(p);
    // Setting page 0 builds the list at once, showing whichever page is current. Other pages are
    // only read here.
    if (page == 0)
        LTPLIST_build(list);
}

void LTPLIST_build(int list)
{
    const int page = currentPage(list);
    LtpPage *p = pageOf(list, page);
    if (!p)
        return;
    std::memset(p->customPos, 0, sizeof p->customPos);
    p->entryCount = 0;
    p->rowCount = 0;
    gather(p);
    // Sorting has to come before formatting: rowEntry stores positions in the entry array, and a
    // later reorder would make each row point at the wrong entry.
    if (p->sort)
        p->sort(list, page);
    FEListObject *target = targetList(p);
    sendList(target, FELIST_MSG_EMPTY, 0, 0);
    sendList(target, FELIST_MSG_SHOW, 0, 0);
    loadPageTeam(p);
    resetRow();
    int start = 0;
    // runFormat may move e forward when a row uses several entries. The code index it returns
    // carries a change of format over to the next entry and wraps to 0 at the end of the program.
    for (int e = 0; e < p->entryCount; e++) {
        loadEntry(p, e);
        start = runFormat(p, list, page, &e, start, target);
        if (start >= p->codeCount)
            start = 0;
    }
}

void LTPLIST_setPageAndBuild(int list, int page)
{
    List *l = listOf(list);
    if (!l || page < 0 || page >= l->pageCount)
        return;
    l->pages[0]->current = page;
    LTPLIST_build(list);
}

// Chooses the smallest update. A page with no descriptors or with kinds 4 to 12 has its script
// read again; one with kinds 1 to 3, or whose callback answers 1, is rebuilt from the descriptors
// it has. Otherwise nothing changes.
void LTPLIST_refresh(int list)
{
    const int page = currentPage(list);
    LtpPage *p = pageOf(list, page);
    if (!p)
        return;
    const int answer = p->refresh ? p->refresh(list, page) : 0;
    bool direct = false, fed = false;
    for (int d = 0; d < p->descCount; d++) {
        direct |= p->descs[d].kind >= 4 && p->descs[d].kind <= 12;
        fed |= p->descs[d].kind >= 1 && p->descs[d].kind <= 3;
    }
    if (p->descCount == 0 || direct)
        LTPLIST_setPage(list, page, p->script);
    else if (answer == 1 || fed)
        LTPLIST_build(list);
}

// Goes from the list's selected row through rowEntry to the entry. A returned 0 can be a real
// value, so callers tell "nothing selected" by the kind being -1.
intptr_t LTPLIST_getSelection(int list, int *kind)
{
    if (kind)
        *kind = -1;
    LtpPage *p = pageOf(list, currentPage(list));
    FEListObject *target = p ? targetList(p) : nullptr;
    if (!target)
        return 0;
    const int row = (int)sendList(target, FELIST_MSG_GETSEL, 0, 0);
    if (row < 0 || row >= p->rowCount)
        return 0;
    const int e = p->rowEntry[row];
    if (e < 0 || e >= p->entryCount)
        return 0;
    if (kind)
        *kind = p->entries[e].kind;
    return p->entries[e].value;
}

int LTPLIST_getSelIndex(int list)
{
    LtpPage *p = pageOf(list, currentPage(list));
    FEListObject *target = p ? targetList(p) : nullptr;
    return target ? (int)sendList(target, FELIST_MSG_GETSEL, 0, 0) : 0;
}

void LTPLIST_select(int list, intptr_t value)
{
    // Refreshed first so that the rows searched match the current data. The loop does not stop at
    // a match, so a value shown on several rows is selected on each in turn.
    LTPLIST_refresh(list);
    LtpPage *p = pageOf(list, currentPage(list));
    FEListObject *target = p ? targetList(p) : nullptr;
    if (!target)
        return;
    for (int row = 0; row < p->rowCount; row++) {
        const int e = p->rowEntry[row];
        if (e >= 0 && e < p->entryCount && p->entries[e].value == value) {
            sendList(target, FELIST_MSG_SELECT, 0, row);
            sendList(target, FELIST_MSG_SHOW, 0, row);
        }
    }
}

int LTPLIST_getEntryRecord(int list, int entry, void *destination)
{
    LtpPage *p = pageOf(list, currentPage(list));
    if (!p || entry < 0 || entry >= p->entryCount)
        return 0;
    // Overwrites the shared record of the entry's kind. What is copied out is always the player
    // record, so destination needs room for a PlayerInfo.
    loadEntry(p, entry);
    if (destination)
        std::memcpy(destination, &S.player, sizeof S.player);
    return 1;
}

// Counts entries, not rows; the two differ when the format joins entries or sends several rows for
// one.
int LTPLIST_count(int list, int page)
{
    LtpPage *p = pageOf(list, page);
    return p ? p->entryCount : 0;
}

// Takes effect at the next build. The callback belongs to the page and survives a new script,
// until the list is freed.
void LTPLIST_setSortCallback(int list, int page, LTPLIST_SortFn sort)
{
    if (LtpPage *p = pageOf(list, page))
        p->sort = sort;
}

void LTPLIST_setRefreshCallback(int list, int page, LTPLIST_RefreshFn refresh)
{
    if (LtpPage *p = pageOf(list, page))
        p->refresh = refresh;
}

void LTPLIST_setRowHook(int list, int page, LTPLIST_RowHook hook)
{
    if (LtpPage *p = pageOf(list, page))
        p->rowHook = hook;
}

void LTPLIST_sortGroups(int list, int page)
{
    LtpPage *p = pageOf(list, page);
    if (!p)
        return;
    // These values are kept out of the sort and follow it in this order, so the entries 'N', 7,
    // 'L' become 7, 'L', 'N'.
    const intptr_t held[3] = {'L', '>', 'N'};
    sortThrough(p, DBT_SORT_GROUP, held, 3, false);
}

void LTPLIST_sortTeams(int list, int page)
{
    LtpPage *p = pageOf(list, page);
    if (p)
        sortThrough(p, DBT_SORT_TEAM, nullptr, 0, true);
}

// Columns are numbered in the order of these calls, the first being printed by LTPCODE_CUSTOM0.
// The values are copied, but strings they point to are not and must outlive the page.
int LTPLIST_addCustom(int list, int page, int kind, const intptr_t *items, intptr_t endMarker)
{
    LtpPage *p = pageOf(list, page);
    if (!p || !items)
        return 0;
    if (p->customCount >= LTPLIST_MAX_CUSTOM) {
        warnOnce(WARN_CUSTOM, "a page holds 8 custom columns; the rest are left out");
        return 0;
    }
    int n = 0;
    while (n < LTPLIST_MAX_ENTRIES && items[n] != endMarker)
        n++;
    // An empty column still gets room for one item, so the block is never of size zero and
    // customItem sees a column with count 0.
    LtpPair *block = (LtpPair *)MEM_alloc("LTPLIST CUSTOM", (int)(sizeof(LtpPair) * (size_t)(n ? n : 1)), 0);
    if (!block)
        return 0;
    for (int i = 0; i < n; i++) {
        block[i].kind = kind;
        block[i].value = items[i];
    }
    LtpCustom &c = p->custom[p->customCount++];
    c.count = n;
    c.items = block;
    return 1;
}

// The page still belongs to this module; the pointer is dead once the list is freed.
LtpPage *LTPLIST_page(int list, int page) { return pageOf(list, page); }

int LTPLIST_roleText(int role) { return role >= 0 && role < LTPLIST_ROLES ? ROLE_TEXTS[role] : 0; }

// Null brings back FENET_service, through netService.
void LTPLIST_setNetService(LTPLIST_NetService service) { S.net = service; }
