// Team and player lists on the demo database: a team list fed by a league
// list, the group and team sorts, row-format programs and their limits.
#include "textfixture.h"

#include "../data/builtdata.h"
#include "data/db.h"
#include "data/dbplayer.h"
#include "data/dbteam.h"
#include "data/text.h"
#include "frontend/framework/fescreen.h"
#include "frontend/widgets/ltplist.h"
#include "tournament/fetm.h"
#include "tournament/tm.h"

#include <string>
#include <vector>

using textfix::Fixture;

namespace {

// Feeds scripts of descriptor and value pairs to the LTPLIST calls and compares the outcome with
// names and ids read straight from the demo database. The fixture rebuilds the database heap, the
// texts and the lists around each test. A test typically places list objects on the current
// screen, claims a list number, sets a page from a script, then reads back the displayed text
// through rows() or the entry values through values(). List objects come before the scripts that
// name them, and source lists before the lists they feed, because setting page 0 builds it at
// once. The network test also shares g_host and g_exchanges with its fake host.
std::string narrow(const char16_t *s)
{
    std::string out;
    // A null string gives an empty result. Each character is cut to its low byte, so a comparison
    // holds only when both sides have gone through this function.
    while (s && *s)
        out += (char)*s++;
    return out;
}

// Packs four characters with the first in the highest byte: "LGS1" becomes 0x4C475331. The array
// of five admits just four-character literals, and the uint8_t casts keep a negative char from
// spreading its sign over the other bytes. The result has to equal what FEUTIL_strToId gives
// addList for the same text, or the script's target is not found.
constexpr intptr_t id4(const char (&s)[5])
{
    return (intptr_t)((uint32_t)(uint8_t)s[0] << 24 | (uint32_t)(uint8_t)s[1] << 16 | (uint32_t)(uint8_t)s[2] << 8 |
                      (uint32_t)(uint8_t)s[3]);
}

// The ids the fake host hands out, in order. g_exchanges is both the index of the next one and the
// number handed out so far, so a test resets it to 0 when it fills this.
std::vector<intptr_t> g_host;
int g_exchanges;
int hostOrder(int op, void *buffer, int argument)
{
    // Just this operation writes to the buffer, one 16-bit id per call. Once g_host is used up the
    // buffer stays as the caller left it.
    if (op == 18 && argument == 2 && g_exchanges < (int)g_host.size())
        *static_cast<uint16_t *>(buffer) = (uint16_t)g_host[(size_t)g_exchanges++];
    return 0;
}

class Lists : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        TEXT_setFileHooks(builtFile, std::free);
        // Dropping the old heap first gives each test a fresh database, whatever the previous test
        // changed.
        DB_destroyHeap();
        DB_createHeap();
        TEXT_init(0);
        // A fatal failure in SetUp skips the test body, so no test goes on to compare empty lists
        // with empty lists.
        ASSERT_GT(DB_table(DBT_TEAM)->count, 0) << "the built database";
        LTPLIST_init();
    }
    void TearDown() override
    {
        // The service is a plain function pointer held outside the fixture; left set, the next
        // test's sorts would go on asking hostOrder.
        LTPLIST_setNetService(nullptr);
        // Lists, texts and database go in the reverse order of SetUp, and the file hooks are
        // withdrawn after everything loaded through them is gone.
        LTPLIST_purge();
        TEXT_purge();
        DB_destroyHeap();
        TEXT_setFileHooks(nullptr, nullptr);
        Fixture::TearDown();
    }
    // A list object on the current screen, found by its id as the lists do.
    FEListObject *addList(const char *id)
    {
        FEScreen *s = FE_getCurrentScreen();
        // Starts zeroed, so fields not named below are 0 or null. The record lives on the stack
        // and is gone when addList returns, while the format string is a literal and stays valid.
        LayoutObject r{};
        r.id = FEUTIL_strToId(id);
        r.width = 320;
        r.height = 160;
        r.clipW = 640;
        r.clipH = 480;
        r.packedA = 1u | 256u << 12;
        r.flags = 10u << 14 | 0x2u;
        r.packedE = 1u << 10;
        r.value1336 = 320;
        r.word1024 = 16;
        // Three columns, enough for the widest row these tests send. A test that needs other
        // columns replaces the format with FELIST_MSG_FORMAT.
        r.listFormat = "{%o}{%o}{%o}";
        FEObject *o = FEOBJ_list(s, &r);
        // A non-fatal check, because the ASSERT macros return without a value and cannot be used
        // in a function that returns one.
        EXPECT_TRUE(o);
        FEOBJ_setCommon(o, &r);
        o->screen = s;
        // The screen is told of the object and the index rebuilt before FEMSG_INIT, so that a
        // lookup by id finds the object by the time a script names it.
        FE_callScreenProc(s, FEMSG_ADDOBJECT, (intptr_t)o, 0);
        FEOBJ_buildIndex(s);
        FEOBJ_send(o, FEMSG_INIT, 0, 0);
        // The object is handled as an FEObject until here; the cast relies on common being the
        // first member of FEListObject.
        return reinterpret_cast<FEListObject *>(o);
    }
    static std::vector<std::string> rows(FEListObject *l)
    {
        std::vector<std::string> out;
        const int n = (int)FEOBJ_send(&l->common, FELIST_MSG_COUNT, 0, 0);
        for (int i = 0; i < n; i++) {
            // The row's columns joined by ";" as the lists sent them.
            const char16_t *slot = (const char16_t *)FEOBJ_send(&l->common, FELIST_MSG_ITEMTEXT, 0, i);
            std::string row;
            int last = 0;
            // Finds the last column with text, so that unused columns at the end leave no
            // separators. Cells "a", "", "" give "a", while "a", "", "c" give "a;;c". Column 0 is
            // kept even when empty. Rows lie FELIST_COLUMNS cells apart, however few columns the
            // format has, and each offset counts from the start of the row's text.
            for (int c = 0; c < l->columnCount; c++)
                if (!narrow(slot + l->cells[(size_t)i * FELIST_COLUMNS + (size_t)c].offset).empty())
                    last = c;
            for (int c = 0; c <= last; c++)
                row += (c ? ";" : "") + narrow(slot + l->cells[(size_t)i * FELIST_COLUMNS + (size_t)c].offset);
            out.push_back(row);
        }
        return out;
    }
    static std::vector<std::string> teamNames(int group, bool shortName = false)
    {
        // The ids are copied out of the sort table before any team is fetched, so the result does
        // not depend on the table staying as DB_listGroupTeams left it. The order is the
        // database's own, with no further sorting.
        std::vector<uint32_t> ids;
        const int n = DB_listGroupTeams((uint32_t)group);
        for (int i = 0; i < n; i++)
            ids.push_back(DB_listAt(DB_table(DBT_SORT_TEAM), i));
        std::vector<std::string> out;
        for (uint32_t id : ids) {
            TeamInfo t;
            EXPECT_EQ(DB_getTeam(&t, id, 0), 1);
            out.push_back(narrow(shortName ? t.shortName : t.name));
        }
        return out;
    }
    static std::string groupName(int id)
    {
        GroupInfo g;
        EXPECT_EQ(DB_getGroup(&g, (uint32_t)id), 1) << id;
        return narrow(g.name);
    }
    static std::vector<intptr_t> values(int list, int page = 0)
    {
        std::vector<intptr_t> out;
        // A list without pages, such as a freed one, gives a null page and so an empty vector.
        const LtpPage *p = LTPLIST_page(list, page);
        for (int i = 0; p && i < p->entryCount; i++)
            out.push_back(p->entries[i].value);
        return out;
    }
};

// Ends with 0, which therefore cannot be a group id in such a list. Scripts carry its address as
// an intptr_t, so it has to outlive the pages that use it.
const int32_t kLeagues[] = {13, 19, 0};

// The editor's position names by slot.
int dbPositionText(int slot)
{
    static const int ids[36] = {5845, 5548, 6047, 5855, 5856, 5864, 5847, 5846, 6048, 7602, 7603, 7604,
                                7605, 7606, 7607, 5863, 5858, 5869, 5849, 5854, 7608, 7609, 7610, 7611,
                                7612, 7613, 5859, 5868, 5853, 7614, 6054, 7615, 6054, 7614, 7614, 7614};
    // A slot outside 0 to 35 falls back to slot 0 here, unlike LTPLIST_roleText, which gives 0 for
    // such a slot. Several slots share a text: 6054 stands at 30 and 32, 7614 at 29 and 33 to 35.
    return ids[slot >= 0 && slot < 36 ? slot : 0];
}

TEST_F(Lists, TeamListFollowsTheLeagueSelection)
{
    FEListObject *leagues = addList("LGS1");
    FEListObject *teams = addList("TMS1");
    const LtpPair leagueScript[] = {{LTPDESC_GROUPS, (intptr_t)kLeagues}, {LTPDESC_CODE, LTPCODE_GROUP},
                                    {LTPDESC_TARGETKIND, LTPTARGET_LIST}, {LTPDESC_TARGET, id4("LGS1")},
                                    {LTPDESC_END, 0}};
    // LTPDESC_LIST 0 makes list 0 the source: this page holds the teams of whichever group is
    // selected there, and the script itself names no team or group.
    const LtpPair teamScript[] = {{LTPDESC_LIST, 0}, {LTPDESC_CODE, LTPCODE_TEAM},
                                  {LTPDESC_TARGETKIND, LTPTARGET_LIST}, {LTPDESC_TARGET, id4("TMS1")},
                                  {LTPDESC_END, 0}};
    // A successful alloc returns the list number it was given; a number already claimed gives -1
    // and leaves the first claim in place.
    ASSERT_EQ(LTPLIST_alloc(0, LTPPAGE_GROUPS, 1), 0);
    ASSERT_EQ(LTPLIST_alloc(1, LTPPAGE_TEAMS, 1), 1);
    EXPECT_EQ(LTPLIST_alloc(1, LTPPAGE_TEAMS, 1), -1) << "in use";
    EXPECT_EQ(LTPLIST_alloc(LTPLIST_LAST, LTPPAGE_TEAMS, 1), 63);
    // The league list is filled first, so that a selection, its first row 13, exists when the team
    // page is built from it.
    LTPLIST_setPage(0, 0, leagueScript);
    LTPLIST_setPage(1, 0, teamScript);
    EXPECT_EQ(rows(leagues), (std::vector<std::string>{groupName(13), groupName(19)}));
    ASSERT_FALSE(teamNames(13).empty());
    EXPECT_EQ(rows(teams), teamNames(13));
    // A value no entry kind is expected to have, so that a call which fails to write the kind is
    // noticed.
    int kind = -9;
    EXPECT_EQ(LTPLIST_getSelection(0, &kind), 13);
    EXPECT_EQ(kind, LTPENTRY_GROUP);

    // Moves the league object to row 1, which is group 19. The team list learns of it when it is
    // refreshed, not through the message.
    FEOBJ_send(&leagues->common, FELIST_MSG_SHOW, 0, 1);
    EXPECT_EQ(rows(teams), teamNames(13)) << "nothing moves before the refresh";
    LTPLIST_refresh(1);
    EXPECT_EQ(rows(teams), teamNames(19));
    // The page remembers the source selection it was built from.
    EXPECT_EQ(LTPLIST_page(1, 0)->sourceSelection, 19);

    // Selecting a team by its id selects its row.
    const std::vector<intptr_t> ids = values(1);
    ASSERT_GE(ids.size(), 3u);
    // Selection goes by entry value, not by row, so the third id has to come back as index 2.
    LTPLIST_select(1, ids[2]);
    EXPECT_EQ(LTPLIST_getSelIndex(1), 2);
    EXPECT_EQ(LTPLIST_getSelection(1, &kind), ids[2]);
    EXPECT_EQ(kind, LTPENTRY_TEAM);
}

TEST_F(Lists, GroupSortKeepsTheSpecialEntriesLastInOrder)
{
    const LtpPair script[] = {{LTPDESC_PLAIN, 'N'},  {LTPDESC_GROUP, 53}, {LTPDESC_PLAIN, '>'},
                              {LTPDESC_GROUP, 13},   {LTPDESC_PLAIN, 'L'}, {LTPDESC_GROUP, 19},
                              {LTPDESC_GROUP, 31},   {LTPDESC_END, 0}};
    ASSERT_EQ(LTPLIST_alloc(2, LTPPAGE_GROUPS, 1), 2);
    // Set before the page, because setting page 0 also builds and sorts it.
    LTPLIST_setSortCallback(2, 0, LTPLIST_sortGroups);
    LTPLIST_setPage(2, 0, script);
    const std::vector<intptr_t> v = values(2);
    ASSERT_EQ(v.size(), 7u);
    // The plain entries come in the order L, >, N although the script lists them N, >, L and mixed
    // among the groups, so their place comes from the sort and not from the script.
    EXPECT_EQ(std::vector<intptr_t>(v.end() - 3, v.end()), (std::vector<intptr_t>{'L', '>', 'N'}));
    // Compares the three neighbouring pairs among the four groups; index 4 is already the first
    // plain entry.
    for (int i = 0; i + 1 < 4; i++)
        EXPECT_LE(groupName((int)v[(size_t)i]), groupName((int)v[(size_t)i + 1])) << i;
}

TEST_F(Lists, EmptyScriptsAndSeveralRowsPerEntry)
{
    FEListObject *l = addList("ROWS");
    const LtpPair empty[] = {{LTPDESC_END, 0}};
    // Two pages, so that setting a page can be told apart from building it.
    ASSERT_EQ(LTPLIST_alloc(3, LTPPAGE_TEAMS, 2), 3);
    LTPLIST_setPage(3, 0, empty);
    EXPECT_EQ(LTPLIST_count(3, 0), 0);

    // Code 47 sends the name, then the short name starts a row of its own.
    const LtpPair twoRows[] = {{LTPDESC_TARGETKIND, LTPTARGET_LIST}, {LTPDESC_TARGET, id4("ROWS")},
                               {LTPDESC_TEAM, 1}, {LTPDESC_TEAM, 2},
                               {LTPDESC_CODE, LTPCODE_TEAM}, {LTPDESC_CODE, LTPCODE_SENDROW},
                               {LTPDESC_CODE, LTPCODE_TEAMSHORT}, {LTPDESC_CODE, LTPCODE_COLUMN},
                               {LTPDESC_CODE, LTPCODE_TEAMABBR}, {LTPDESC_END, 0}};
    LTPLIST_setPage(3, 1, twoRows);
    EXPECT_EQ(LTPLIST_count(3, 1), 0) << "a page other than 0 is read, not built";
    // Makes page 1 the list's current page and builds it, which is when its rows reach the object.
    LTPLIST_setPageAndBuild(3, 1);
    TeamInfo a, b;
    ASSERT_EQ(DB_getTeam(&a, 1, 0), 1);
    ASSERT_EQ(DB_getTeam(&b, 2, 0), 1);
    // Two entries with two rows each make four rows. The codes before LTPCODE_SENDROW fill an
    // entry's first row, and those after it the second, with LTPCODE_COLUMN moving to the next
    // cell.
    EXPECT_EQ(rows(l), (std::vector<std::string>{narrow(a.name), narrow(a.shortName) + ";" + narrow(a.abbreviation),
                                                 narrow(b.name), narrow(b.shortName) + ";" + narrow(b.abbreviation)}));
    // Rows count from 0, so row 3 at two rows per entry is entry 3 / 2 = 1, whose value is team 2.
    // Taking the row as the entry index would run past the two entries.
    FEOBJ_send(&l->common, FELIST_MSG_SHOW, 0, 3);
    EXPECT_EQ(LTPLIST_getSelection(3), 2) << "the fourth row belongs to the second team";

    // Code 49: the first entry's format ends there, the next ones start after it.
    const LtpPair split[] = {{LTPDESC_TARGETKIND, LTPTARGET_LIST}, {LTPDESC_TARGET, id4("ROWS")},
                             {LTPDESC_TEAM, 1}, {LTPDESC_TEAM, 2},
                             {LTPDESC_CODE, LTPCODE_TEAMABBR}, {LTPDESC_CODE, LTPCODE_ENDNEXT},
                             {LTPDESC_CODE, LTPCODE_TEAMSHORT}, {LTPDESC_END, 0}};
    LTPLIST_setPage(3, 0, split);
    // Page 1 was the one built last, so page 0 has to be made current again before its rows show.
    LTPLIST_setPageAndBuild(3, 0);
    EXPECT_EQ(rows(l), (std::vector<std::string>{narrow(a.abbreviation), narrow(b.shortName)}));

    // An empty script over a filled page empties the list object too.
    const LtpPair onlyTarget[] = {{LTPDESC_TARGETKIND, LTPTARGET_LIST}, {LTPDESC_TARGET, id4("ROWS")},
                                  {LTPDESC_END, 0}};
    // The script still names its target; without it the list would have no object to empty.
    LTPLIST_setPage(3, 0, onlyTarget);
    EXPECT_TRUE(rows(l).empty());
    EXPECT_EQ(LTPLIST_getSelection(3), 0);
}

TEST_F(Lists, ColourPrefixMarksTheCompetitionsEntrantsOnly)
{
    // The tournament heap comes up before the front-end layer that takes a competition from it,
    // and the end of the test purges them in reverse.
    TM_initHeap();
    FETM_init();
    ZDTM_COMP *comp = TM_getComp(FETM_getContext(), 0);
    ASSERT_TRUE(comp);
    const std::vector<std::string> names = teamNames(13);
    std::vector<uint32_t> ids;
    // The count is asked for again on every pass, which also refills the sort table with group 13
    // just before the entry is read.
    for (int i = 0; i < DB_listGroupTeams(13); i++)
        ids.push_back(DB_listAt(DB_table(DBT_SORT_TEAM), i));
    ASSERT_GE(ids.size(), 3u);
    // One team alone is entered, the second of the group, so that exactly row 1 should differ in
    // colour.
    ASSERT_GT(TM_addEntrant(comp, (uint16_t)ids[1]), 0);

    addList("CUPS");
    FEListObject *teams = addList("ENTR");
    // With LTPFLAG_ENTRANTS, colours[0] marks teams outside the competition and colours[1] those
    // in it. Two different values show which one was used.
    teams->colours[0] = 2;
    teams->colours[1] = 5;
    const LtpPair cups[] = {{LTPDESC_TARGETKIND, LTPTARGET_LIST}, {LTPDESC_TARGET, id4("CUPS")},
                            {LTPDESC_CUP, 0}, {LTPDESC_CODE, LTPCODE_SPACE}, {LTPDESC_END, 0}};
    const LtpPair entrants[] = {{LTPDESC_LIST, 4}, {LTPDESC_GROUP, 13}, {LTPDESC_FLAGS, LTPFLAG_ENTRANTS},
                                {LTPDESC_TARGETKIND, LTPTARGET_LIST}, {LTPDESC_TARGET, id4("ENTR")},
                                {LTPDESC_CODE, LTPCODE_TEAM}, {LTPDESC_END, 0}};
    ASSERT_EQ(LTPLIST_alloc(4, LTPPAGE_COMPS, 1), 4);
    ASSERT_EQ(LTPLIST_alloc(5, LTPPAGE_TEAMS, 1), 5);
    // List 4 is filled first: its selected cup is the competition whose entrants list 5 looks up.
    LTPLIST_setPage(4, 0, cups);
    LTPLIST_setPage(5, 0, entrants);
    const std::vector<std::string> r = rows(teams);
    ASSERT_EQ(r.size(), names.size());
    for (size_t i = 0; i < r.size(); i++)
        EXPECT_EQ(r[i], (i == 1 ? "{c5}" : "{c2}") + names[i]) << i;

    // Without the flag, or fed by a list that is not a competition list, no prefix.
    const LtpPair plain[] = {{LTPDESC_LIST, 4}, {LTPDESC_GROUP, 13},
                             {LTPDESC_TARGETKIND, LTPTARGET_LIST}, {LTPDESC_TARGET, id4("ENTR")},
                             {LTPDESC_CODE, LTPCODE_TEAM}, {LTPDESC_END, 0}};
    // The source and the group are unchanged and the flag alone is missing, so the names come back
    // bare.
    LTPLIST_setPage(5, 0, plain);
    EXPECT_EQ(rows(teams), names);
    FETM_purgeCup();
    TM_purgeHeap();
}

TEST_F(Lists, NetworkSortTakesTheHostsOrder)
{
    const LtpPair script[] = {{LTPDESC_GROUP, 13}, {LTPDESC_END, 0}};
    ASSERT_EQ(LTPLIST_alloc(6, LTPPAGE_TEAMS, 1), 6);
    LTPLIST_setSortCallback(6, 0, LTPLIST_sortTeams);
    LTPLIST_setPage(6, 0, script);
    // Built before any service is set, so this is the machine's own order by name.
    std::vector<intptr_t> local = values(6);
    ASSERT_GE(local.size(), 2u);
    for (size_t i = 0; i + 1 < local.size(); i++) {
        TeamInfo a, b;
        DB_getTeam(&a, (uint32_t)local[i], 0);
        DB_getTeam(&b, (uint32_t)local[i + 1], 0);
        EXPECT_LE(narrow(a.name), narrow(b.name)) << "sorted by name";
    }
    // A machine that is not the host shows the order the host sends.
    g_host.assign(local.rbegin(), local.rend());
    // The host's order is the local one reversed, which cannot pass for a local sort.
    g_exchanges = 0;
    LTPLIST_setNetService(hostOrder);
    // Building again runs the sort callback once more, this time with the service set.
    LTPLIST_build(6);
    EXPECT_EQ(g_exchanges, (int)local.size()) << "every sorted value passes once";
    EXPECT_EQ(values(6), g_host);
}

TEST_F(Lists, LimitsAndBadValues)
{
    // 600 team ids stop at the page's 512 entries.
    std::vector<int32_t> many;
    // Repeats ids 1 to 30 twenty times. Duplicates are kept, since merging them would leave 30
    // entries and the limit would not be reached.
    for (int i = 0; i < 600; i++)
        many.push_back(1 + i % 30);
    many.push_back(0);
    std::vector<LtpPair> script = {{LTPDESC_TEAMS, (intptr_t)many.data()}};
    // 140 descriptors stop at 128, 600 format codes at 512.
    for (int i = 0; i < 140; i++)
        script.push_back({LTPDESC_PLAIN, i});
    for (int i = 0; i < 600; i++)
        script.push_back({LTPDESC_CODE, LTPCODE_SPACE});
    // Both numbers lie outside the valid 0 to 63, so the page's source stays at -1.
    script.push_back({LTPDESC_LIST, 64});
    script.push_back({LTPDESC_LIST, -3});
    script.push_back({LTPDESC_END, 0});
    ASSERT_EQ(LTPLIST_alloc(7, LTPPAGE_TEAMS, 1), 7);
    // The script and the id list are locals passed by address, so both have to stay alive while
    // the page is used.
    LTPLIST_setPage(7, 0, script.data());
    const LtpPage *p = LTPLIST_page(7, 0);
    EXPECT_EQ(p->descCount, LTPLIST_MAX_DESCS);
    EXPECT_EQ(p->codeCount, LTPLIST_MAX_CODES);
    EXPECT_EQ(p->entryCount, LTPLIST_MAX_ENTRIES);
    EXPECT_EQ(p->sourceList, -1) << "a source outside the lists adds nothing";

    // Custom blocks stop at eight.
    const intptr_t items[] = {4, 5, -1};
    // The items end with -1. Each of the first eight blocks returns 1; the ninth, below, returns
    // 0.
    for (int i = 0; i < LTPLIST_MAX_CUSTOM; i++)
        EXPECT_EQ(LTPLIST_addCustom(7, 0, LTPCUSTOM_NUMBER, items, -1), 1);
    EXPECT_EQ(LTPLIST_addCustom(7, 0, LTPCUSTOM_NUMBER, items, -1), 0);

    // The two ends of the 36 slots, then one step beyond each. The values agree with the first and
    // last entries of dbPositionText.
    EXPECT_EQ(LTPLIST_roleText(0), 5845);
    EXPECT_EQ(LTPLIST_roleText(35), 7614);
    EXPECT_EQ(LTPLIST_roleText(36), 0);
    EXPECT_EQ(LTPLIST_roleText(-1), 0);
    // Refused for the list number, one past 63, and in the next line for asking for nine pages on
    // an unused number.
    EXPECT_EQ(LTPLIST_alloc(64, LTPPAGE_TEAMS, 1), -1);
    EXPECT_EQ(LTPLIST_alloc(8, LTPPAGE_TEAMS, 9), -1);
    LTPLIST_free(7);
    // A freed list can still be asked about: it has no page and counts 0 entries.
    EXPECT_EQ(LTPLIST_page(7, 0), nullptr);
    EXPECT_EQ(LTPLIST_count(7, 0), 0);
}

TEST_F(Lists, PlayerRowsFromATeamsSheet)
{
    FEListObject *l = addList("PLYR");
    const LtpPair script[] = {{LTPDESC_TEAM, 1}, {LTPDESC_TARGETKIND, LTPTARGET_LIST}, {LTPDESC_TARGET, id4("PLYR")},
                              {LTPDESC_CODE, LTPCODE_SHIRT}, {LTPDESC_CODE, LTPCODE_COLUMN},
                              {LTPDESC_CODE, LTPCODE_FULLNAME}, {LTPDESC_CODE, LTPCODE_COLUMN},
                              {LTPDESC_CODE, LTPCODE_ATTRSUM}, {LTPDESC_END, 0}};
    ASSERT_EQ(LTPLIST_alloc(9, LTPPAGE_PLAYERS, 1), 9);
    // For a player list, LTPDESC_TEAM adds the players of that team, not the team itself.
    LTPLIST_setPage(9, 0, script);
    TeamInfo team;
    ASSERT_EQ(DB_getTeam(&team, 1, 0), 1);
    const std::vector<intptr_t> v = values(9);
    ASSERT_FALSE(v.empty());
    const std::vector<std::string> r = rows(l);
    ASSERT_EQ(r.size(), v.size());
    PlayerInfo first;
    // The record type follows the list's kind; a LTPPAGE_PLAYERS list fills a PlayerInfo.
    ASSERT_EQ(LTPLIST_getEntryRecord(9, 0, &first), 1);
    EXPECT_EQ(first.id, v[0]);
    int sum = 0;
    // Skills are stored one below the value shown, so stored 0 counts as 1 in the sum.
    for (uint8_t s : first.skills)
        sum += s + 1;
    // The shirt number comes from the team's sheet, not from the player's record, so it depends on
    // the team the list was built from.
    EXPECT_EQ(r[0], std::to_string(TEAMSHEET_getShirtNumber(&team.sheet, first.id)) + ";" + narrow(first.fullName) +
                        ";" + std::to_string(sum));
}

} // namespace

namespace {

TEST_F(Lists, NamesPositionsAndFittedTeamNames)
{
    FEListObject *l = addList("NAME");
    const LtpPair script[] = {{LTPDESC_TEAM, 1}, {LTPDESC_TARGETKIND, LTPTARGET_LIST}, {LTPDESC_TARGET, id4("NAME")},
                              {LTPDESC_CODE, LTPCODE_NAME1}, {LTPDESC_CODE, LTPCODE_COLUMN},
                              {LTPDESC_CODE, LTPCODE_NAME2}, {LTPDESC_CODE, LTPCODE_COLUMN},
                              {LTPDESC_CODE, LTPCODE_POSITION}, {LTPDESC_END, 0}};
    ASSERT_EQ(LTPLIST_alloc(10, LTPPAGE_PLAYERS, 1), 10);
    LTPLIST_setPage(10, 0, script);
    TeamInfo team;
    ASSERT_EQ(DB_getTeam(&team, 1, 0), 1);
    const std::vector<std::string> r = rows(l);
    ASSERT_FALSE(r.empty());
    for (int e = 0; e < (int)r.size(); e++) {
        PlayerInfo p;
        ASSERT_EQ(LTPLIST_getEntryRecord(10, e, &p), 1);
        const std::string full = narrow(p.fullName);
        // The length of the first name inside fullName, or 0 when there is none.
        const int split = p.firstNameLength;
        const std::string before = full.substr(0, (size_t)split);
        // Skips the separator too: "Ab Cde" with split 2 gives "Ab" and "Cde". With split 0 the
        // whole name counts as the second part.
        const std::string after = split ? full.substr((size_t)split + 1) : full;
        const std::string first = p.knownByFirstName ? after : before;
        // For a player known by the first name the two columns change places. If there is also no
        // split, the first part would be empty, so both columns hold the full name.
        const std::string second = p.knownByFirstName ? (split ? before : full) : after;
        int index = -1;
        // The position shown is the one for the player's slot in this team's line-up.
        const LineupEntry *at = TEAMSHEET_findPlayer(&team.sheet, p.id, &index);
        ASSERT_TRUE(at);
        EXPECT_EQ(r[(size_t)e], first + ";" + second + ";" + narrow(TEXT_get(dbPositionText(at->slot)))) << e;
    }

    // The full name when it fits the column's width, else the short name.
    FEListObject *narrowList = addList("FITS");
    const LtpPair fit[] = {{LTPDESC_TEAM, 1}, {LTPDESC_TARGETKIND, LTPTARGET_LIST}, {LTPDESC_TARGET, id4("FITS")},
                           {LTPDESC_CODE, LTPCODE_TEAMFIT}, {LTPDESC_CODE, LTPCODE_COLUMN},
                           {LTPDESC_CODE, LTPCODE_TEAMFIT}, {LTPDESC_END, 0}};
    // The format is sent before the page is built, because the fit is decided against the column
    // widths. The same code then gives the full name at 400 and the short one at 40.
    FEOBJ_send(&narrowList->common, FELIST_MSG_FORMAT, (intptr_t)u"w400{%o}w40{%o}", 0);
    ASSERT_EQ(LTPLIST_alloc(11, LTPPAGE_TEAMS, 1), 11);
    LTPLIST_setPage(11, 0, fit);
    EXPECT_EQ(rows(narrowList), (std::vector<std::string>{narrow(team.name) + ";" + narrow(team.shortName)}));

    // A chooser's one cell has no column width: the cell's own room
    // decides (320 holds the name, 40 does not).
    const LtpPair one[] = {{LTPDESC_TEAM, 1}, {LTPDESC_TARGETKIND, LTPTARGET_LIST}, {LTPDESC_TARGET, id4("FITS")},
                           {LTPDESC_CODE, LTPCODE_TEAMFIT}, {LTPDESC_END, 0}};
    FEOBJ_send(&narrowList->common, FELIST_MSG_FORMAT, (intptr_t)u"ac {%o}", 0);
    LTPLIST_setPage(11, 0, one);
    EXPECT_EQ(rows(narrowList), (std::vector<std::string>{narrow(team.name)}));
    narrowList->cellW = 40;
    // The page has to be set again: the choice is made while building, so changing cellW alone
    // leaves the old text.
    LTPLIST_setPage(11, 0, one);
    EXPECT_EQ(rows(narrowList), (std::vector<std::string>{narrow(team.shortName)}));
}

} // namespace
