// The custom tournament builder: settings → script words and schedule blocks
// → a script file in memory, the script of competition type 47.
#include "tournament/tmcustom.h"

#include "cmn/bytes.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "tournament/tm.h"
#include "tournament/tminterp.h"
#include "tournament/tmrandom.h"
#include "tournament/tmscript.h"

#include <cstring>

namespace {

// The bytes of all of a script's blocks laid end to end must fit here; pack() checks this before
// each copy.
constexpr int kScheduleBytes = 16000;
constexpr int kWordBytes = 4 * TMCUSTOM_WORDS;
constexpr int kGroupDataBytes = 4 * TMCUSTOM_PAIRS;
constexpr int kMarker = TMSCRIPT_WORD_MARKER;

// Blocks 0 and 1 can hold a league or a large group, 2 to 7 take the other groups, and the small
// ones hold ties of one or two records. Block k keeps this size whatever the format puts in it, so
// record() and copyRecords() test against it.
int blockCapacity(int k) { return k < 2 ? 8192 : k < 8 ? 1024 : 64; }

// Work buffers (each from the main heap, under its tag).
uint8_t *g_image;
uint8_t *g_schedule;
// The script while it is being built, one 32-bit word an entry; pack() narrows each to a byte.
uint32_t *g_words;
uint8_t *g_blocks[TMCUSTOM_BLOCKS];
uint32_t *g_matchDays; // "groupData"
// Bytes in use in each block. Once endBlock() has run this includes the end byte, which
// copyRecords() has to take off again.
int g_blockLength[TMCUSTOM_BLOCKS];
int g_imageSize;
int g_wordCount;
bool g_overflow; // a buffer or the calendar ran out: the build is refused
const char *g_overflowWhat;

// A copy of the settings last handed to TM_buildCustomScript, so TM_fillCustomRequest can give
// them back later. Neither a failed build nor TM_freeCustomScript clears it.
uint8_t g_settings[TMCUSTOM_SETTINGS_BYTES];
bool g_haveSettings;

// The round robin's pairs (home slot, away slot).
uint8_t g_pairs[TMCUSTOM_PAIRS][2];
// Entries of g_pairs that are valid. It is zeroed before each new list, so a refused list leaves
// nothing for TM_customPair to read.
int g_pairCount;

// The fixture count the gaps follow, and the first tie of the round being
// written.
int g_fixtures;
int g_roundFirstTie;

// The calendar: 48 months, January of year 0 first.
struct Month {
    uint8_t length;
    uint8_t weekday; // of its first day
};
struct Calendar {
    Month rows[48];
};
// Builds the month table at compile time by carrying the weekday forward from month to month. Year
// 0 has 366 days, two more than 52 weeks, so a start on weekday 6 puts year 1 on (6 + 2) % 7 = 1;
// the 365-day years after it move on by one.
constexpr Calendar makeCalendar()
{
    Calendar c{};
    const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int weekday = 6;
    for (int m = 0; m < 48; m++) {
        // Month index 1 is February of year 0, the one leap February in the table; indexes 13, 25
        // and 37 take 28 days from lengths.
        const int length = m == 1 ? 29 : lengths[m % 12];
        c.rows[m] = {(uint8_t)length, (uint8_t)weekday};
        weekday = (weekday + length) % 7;
    }
    return c;
}
constexpr Calendar kCalendar = makeCalendar();
static_assert(kCalendar.rows[12].weekday == 1 && kCalendar.rows[24].weekday == 2 && kCalendar.rows[36].weekday == 3,
              "years 1-3 start on weekdays 1, 2 and 3");

struct CalendarState {
    int row;     // 0-47
    int day;     // index in the month
    int weekday;
} g_cal;

// Keeps the first reason, since later failures often follow from it. It stops nothing by itself:
// callers carry on or return, and TM_buildCustomPart refuses the build at the end.
void fail(const char *what)
{
    if (!g_overflow)
        g_overflowWhat = what;
    g_overflow = true;
}

// Moves to the next match date by one draw. The draw comes before the calendar is touched, so each
// gap costs exactly one number from the generator; adding or dropping a call shifts every later
// draw and changes what a seed compiles to.
void gap(ZDTM_CUP *cup)
{
    const uint16_t r = TM_random(cup, "custom gap");
    if (!TM_customCalendarAdvance(TM_customGapDays(g_fixtures, r)))
        fail("the competition runs past the builder's calendar");
}

void moveOn(int days)
{
    if (!TM_customCalendarAdvance(days))
        fail("the competition runs past the builder's calendar");
}

uint8_t kickOff(ZDTM_CUP *cup)
{
    // The two draws are separate statements because C++ does not fix the order of evaluation
    // inside one expression, and the same seeds must give the same bytes.
    const uint16_t r1 = TM_random(cup, "custom kick-off hour");
    const uint16_t r2 = TM_random(cup, "custom kick-off slot");
    // The upper two bits hold 0-2 and the lower six 0-47. Draws of 5 and 100 give 2 * 64 + 4 =
    // 132.
    return (uint8_t)((r1 % 3) * 64 + r2 % 48);
}

bool blockOk(int k) { return k >= 0 && k < TMCUSTOM_BLOCKS && g_blocks[k]; }

// Appends a record (room left for the end byte).
void record(int k, int home, int away, uint8_t slot)
{
    if (!blockOk(k)) {
        fail("more schedule blocks than the builder has");
        return;
    }
    // The extra byte is kept for TMSCRIPT_BLOCK_END, which lets endBlock() write without a
    // capacity check of its own.
    if (g_blockLength[k] + TMSCRIPT_RECORD + 1 > blockCapacity(k)) {
        fail("a schedule block is full");
        return;
    }
    const TMCustomDate d = TM_customCalendarNow();
    uint8_t *r = g_blocks[k] + g_blockLength[k];
    r[TMREC_HOME] = (uint8_t)home;
    r[TMREC_AWAY] = (uint8_t)away;
    r[TMREC_WEEKDAY] = (uint8_t)d.weekday;
    r[TMREC_MONTH] = (uint8_t)d.month;
    // The calendar counts days from 0 and the record from 1; month and year stay counted from 0.
    r[TMREC_DAY] = (uint8_t)(d.day + 1);
    r[TMREC_SLOT] = slot;
    r[TMREC_YEAR] = (uint8_t)d.year;
    g_blockLength[k] += TMSCRIPT_RECORD;
}

// Closes a block after its last record. Call it once a block: the length grows by the end byte,
// and copyRecords() takes off just one.
void endBlock(int k)
{
    if (!blockOk(k))
        return;
    g_blocks[k][g_blockLength[k]++] = TMSCRIPT_BLOCK_END;
}

// Copies block `from`'s records into block k with new kick-off bytes.
int copyRecords(ZDTM_CUP *cup, int from, int k)
{
    if (!blockOk(from) || !blockOk(k)) {
        fail("more schedule blocks than the builder has");
        return 0;
    }
    // The source block must already be closed, as the - 1 removes its end byte before the records
    // are counted.
    const int records = (g_blockLength[from] - 1) / TMSCRIPT_RECORD;
    if (records * TMSCRIPT_RECORD + 1 > blockCapacity(k)) {
        fail("a schedule block is full");
        return 0;
    }
    for (int i = 0; i < records; i++) {
        uint8_t *r = g_blocks[k] + i * TMSCRIPT_RECORD;
        std::memcpy(r, g_blocks[from] + i * TMSCRIPT_RECORD, TMSCRIPT_RECORD);
        // Teams and dates stay those of the source, so the copied matches fall on the same days;
        // only the slot byte is drawn anew, one kickOff() a record.
        r[TMREC_SLOT] = kickOff(cup);
    }
    // The length is set to the records alone, then endBlock() adds the end byte and counts it.
    g_blockLength[k] = records * TMSCRIPT_RECORD;
    endBlock(k);
    return records;
}

// Appends to g_words; the struct holds no state. When the array is full the word is dropped and
// the build marked as failed, so a half-written operation does not reach pack().
struct Words {
    void put(uint32_t w)
    {
        if (g_wordCount >= TMCUSTOM_WORDS) {
            fail("the script words are full");
            return;
        }
        g_words[g_wordCount++] = w;
    }
    void put(uint32_t op, uint32_t a) { put(op), put(a); }
    void put(uint32_t op, uint32_t a, uint32_t b) { put(op), put(a), put(b); }
};

// Names a round by its ties, not its teams: 8 ties are 16 teams, hence TMARG_ROUND_16. One tie, or
// a count not listed, gives the final.
int tieCode(int tiesInRound)
{
    switch (tiesInRound) {
    case 16:
        return TMARG_ROUND_32;
    case 8:
        return TMARG_ROUND_16;
    case 4:
        return TMARG_QUARTER;
    case 2:
        return TMARG_SEMI;
    default:
        return TMARG_FINAL;
    }
}

// A tie's entry (29 words; the final's 26, without the advance rule).
void tieEntry(Words &w, int tie, int legs, int code, int feeds, int block)
{
    w.put(TMOP_CREATE, TMARG_GROUP0 + (uint32_t)tie);
    w.put(TMOP_TEAM_MATCHNUM, (uint32_t)legs);
    w.put(TMOP_GROUP_TEAM_AMNT, 2);
    w.put(TMOP_MATCH_PLAY_TYPE, legs == 2 ? 42 : 41);
    w.put(TMOP_POINTS_WIN, 3);
    w.put(TMOP_POINTS_DRAW, 1);
    w.put(TMOP_POINTS_LOSE, 0);
    // The winner goes to group `feeds` of the same stage. The final passes -1 and so gets no
    // advance rule.
    if (feeds >= 0)
        w.put(TMOP_ADVANCE_RULE1, TMARG_PLACE1, TMARG_GROUP0 + (uint32_t)feeds);
    w.put(TMOP_TIEBREAKER_RULE1, 22);
    w.put(TMOP_TIEBREAKER_RULE1 + 1, 25);
    w.put(TMOP_TIEBREAKER_RULE1 + 2, 32);
    w.put(TMOP_INGAME_TIEBREAKER_RULE1, legs == 2 ? 36 : 35);
    w.put(TMOP_PLAYOFF_ROUND, (uint32_t)code);
    // The marker must be followed by the index of a block in g_blocks; pack() reads the two as a
    // pair and swaps the index for the block's place in the file.
    w.put(kMarker, (uint32_t)block);
}

// The rounds of a tree of `teams` and its final, tie k in block base + k.
void knockoutRounds(ZDTM_CUP *cup, Words &w, int teams, int tieLegs, int finalLegs, int base)
{
    // Ties are numbered straight through the rounds. With 8 teams, ties 0-3 feed 4, 4, 5, 5, ties
    // 4 and 5 feed 6, and tie 6 is the final. With 2 teams the loop does not run and tie 0 is the
    // final.
    int tie = 0;
    for (int m = teams / 2; m >= 2; m /= 2) {
        const int next = tie + m;
        for (int j = 0; j < m; j++) {
            tieEntry(w, tie + j, tieLegs, tieCode(m), next + j / 2, base + tie + j);
            // j is 0 for a round's first tie, which draws the dates; the others copy its block, so
            // j must run upwards from 0.
            TM_buildTieSchedule(cup, base + tie + j, tieLegs, j);
        }
        tie = next;
        // Twelve days between rounds, on top of the gap TM_buildTieSchedule draws before each leg.
        moveOn(12);
    }
    tieEntry(w, tie, finalLegs, TMARG_FINAL, -1, base + tie);
    TM_buildTieSchedule(cup, base + tie, finalLegs, 0);
}

// The exponent of the tree size less one: 2, 4, 8, 16 and 32 give 0 to 4, other counts -1.
int treeIndex(int teams)
{
    for (int k = 0; k < 5; k++)
        if (teams == 2 << k)
            return k;
    return -1;
}

uint32_t get16(const uint8_t *s, int at) { return bytes::getLE16(s + at); }
uint32_t get32(const uint8_t *s, int at) { return bytes::getLE32(s + at); }

void league(const uint8_t *s, ZDTM_CUP *cup, Words &w)
{
    // The total in TMCUSTOM_TEAMS sets the pace of the gaps, while TMCUSTOM_LEAGUE_TEAMS sizes the
    // group and its schedule. TM_checkCustomSettings requires the two to be equal.
    const uint32_t n = get32(s, TMCUSTOM_TEAMS);
    const uint32_t meetings = get16(s, TMCUSTOM_LEAGUE_MEETINGS);
    const uint32_t teams = get32(s, TMCUSTOM_LEAGUE_TEAMS);
    // Twenty teams meeting twice give 2 * 19 * 20 / 2 = 380 fixtures. Values beyond the limits
    // take a fixed large count, which keeps the product from overflowing and selects the shortest
    // gaps.
    g_fixtures = n > 64 || meetings > 4 ? 1 << 20 : (int)(meetings * (n - (n > 0)) * n / 2);
    // Two gaps before the first match, so the competition starts some days into the month and not
    // on its first day.
    gap(cup);
    gap(cup);
    w.put(TMOP_STAGE_AMNT, 1);
    w.put(TMOP_CREATE, TMARG_STAGE0);
    w.put(TMOP_STAGE_TYPE, TM_STAGE_LEAGUE);
    w.put(TMOP_MATCH_PLAY_TYPE, 45);
    w.put(TMOP_SCHEDULE_TYPE, TMARG_SCHEDULE_BLOCKS);
    w.put(TMOP_GROUP_AMNT, 1);
    w.put(TMOP_CREATE, TMARG_GROUP0);
    w.put(TMOP_TEAM_MATCHNUM, meetings);
    w.put(TMOP_MATCH_PLAY_TYPE, 45);
    w.put(TMOP_POINTS_WIN, 3);
    w.put(TMOP_POINTS_DRAW, 1);
    w.put(TMOP_POINTS_LOSE, 0);
    w.put(TMOP_GROUP_TEAM_AMNT, teams);
    w.put(TMOP_ADVANCE_RULE1, TMARG_PLACE1, TMARG_POOL);
    w.put(TMOP_TIEBREAKER_RULE1, 27);
    w.put(TMOP_TIEBREAKER_RULE1 + 1, 22);
    w.put(TMOP_TIEBREAKER_RULE1 + 2, 30);
    w.put(TMOP_TIEBREAKER_RULE1 + 3, 32);
    w.put(kMarker, 0);
    w.put(TMOP_END);
    TM_buildLeagueSchedule(cup, 0, (int)teams, (int)meetings, 0);
}

void knockout(const uint8_t *s, ZDTM_CUP *cup, Words &w)
{
    const uint32_t teams = get32(s, TMCUSTOM_TEAMS);
    // No fixtures puts TM_customGapDays in its longest band, 3 to 6 days.
    g_fixtures = 0;
    gap(cup);
    gap(cup);
    const int k = treeIndex(teams > 32 ? 0 : (int)teams);
    w.put(TMOP_STAGE_AMNT, 1);
    w.put(TMOP_CREATE, TMARG_STAGE0);
    w.put(TMOP_STAGE_TYPE, TM_STAGE_TREE);
    // A tree of N teams has N - 1 ties, the final included.
    w.put(TMOP_GROUP_AMNT, teams - 1);
    w.put(TMOP_PLAYOFF_TREE_SIZE, TMARG_TREE_TIE + (uint32_t)(k < 0 ? 0 : k));
    w.put(TMOP_SCHEDULE_TYPE, TMARG_SCHEDULE_BLOCKS);
    w.put(TMOP_MATCH_PLAY_TYPE, 41);
    if (k >= 0)
        knockoutRounds(cup, w, (int)teams, (int)get16(s, TMCUSTOM_TIE_LEGS), (int)get16(s, TMCUSTOM_FINAL_LEGS), 0);
    w.put(TMOP_STAGE_END);
    w.put(TMOP_END);
}

void groupsThenKnockout(const uint8_t *s, ZDTM_CUP *cup, Words &w)
{
    const uint32_t groups = get16(s, TMCUSTOM_GROUPS);
    const uint32_t teams = get32(s, TMCUSTOM_TEAMS);
    // At most eight places go through: the advance rules end there.
    const uint32_t through = get16(s, TMCUSTOM_THROUGH) > TM_ADVANCE_RULES ? TM_ADVANCE_RULES
                                                                          : get16(s, TMCUSTOM_THROUGH);
    const uint32_t meetings = get16(s, TMCUSTOM_GROUP_MEETINGS);
    const uint32_t perGroup = groups ? teams / groups : 0;
    // Counts a round robin of all the teams together, not the matches inside the groups: 32 teams
    // and 2 meetings give 992, so the gaps are 1 or 2 days.
    g_fixtures = teams > 64 || meetings > 4 ? 1 << 20 : (int)(meetings * (teams - (teams > 0)) * teams / 2);
    gap(cup);
    gap(cup);
    w.put(TMOP_STAGE_AMNT, 2);
    w.put(TMOP_CREATE, TMARG_STAGE0);
    w.put(TMOP_STAGE_TYPE, TM_STAGE_GROUPS);
    w.put(TMOP_GROUP_AMNT, groups);
    w.put(TMOP_SCHEDULE_TYPE, TMARG_SCHEDULE_BLOCKS);
    w.put(TMOP_MATCH_PLAY_TYPE, 42);
    const bool crossed = (get16(s, TMCUSTOM_DRAW) & TMCUSTOM_DRAW_CROSSED) != 0;
    // Used when the groups are not crossed: d is the tie being filled and rises after every second
    // rule. With two through, group 0 fills tie 0 and group 1 tie 1; with one through, groups 0
    // and 1 share tie 0.
    int d = 0, rules = 0;
    // Stopping on overflow bounds the loop when an unchecked group count is large.
    for (uint32_t g = 0; g < groups && !g_overflow; g++) {
        w.put(TMOP_CREATE, TMARG_GROUP0 + g);
        w.put(TMOP_TEAM_MATCHNUM, meetings);
        w.put(TMOP_GROUP_TEAM_AMNT, perGroup);
        w.put(TMOP_POINTS_WIN, 3);
        w.put(TMOP_POINTS_DRAW, 1);
        w.put(TMOP_POINTS_LOSE, 0);
        w.put(TMOP_MATCH_PLAY_TYPE, 42);
        for (uint32_t k = 0; k < through; k++) {
            const int tie = crossed ? TM_customFirstTie((int)groups, (int)through, (int)g, (int)k) : -1;
            w.put(TMOP_ADVANCE_RULE1 + k, TMARG_PLACE1 + k, TMARG_GROUP0 + (uint32_t)(tie >= 0 ? tie : d));
            if (++rules % 2 == 0)
                d++;
        }
        w.put(TMOP_TIEBREAKER_RULE1, 27);
        w.put(TMOP_TIEBREAKER_RULE1 + 1, 22);
        w.put(TMOP_TIEBREAKER_RULE1 + 2, 30);
        w.put(TMOP_TIEBREAKER_RULE1 + 3, 32);
        w.put(kMarker, g);
        // Group 0 draws the pairs and dates and the others copy them, so all groups play on the
        // same days and the calendar moves for group 0 alone.
        TM_buildLeagueSchedule(cup, (int)g, (int)perGroup, (int)meetings, g != 0);
    }
    w.put(TMOP_STAGE_END);
    // The calendar stands on the last group match day here; the knock-out starts two weeks and one
    // gap later.
    moveOn(14);
    // A small count gives the knock-out gaps of 3 to 6 days, however crowded the group stage was.
    g_fixtures = 2;
    const uint32_t k = groups * through;
    // The same index treeIndex() gives: 16 teams are 3, 2 teams 0.
    const int size = k == 16 ? 3 : k == 8 ? 2 : k == 4 ? 1 : 0;
    w.put(TMOP_CREATE, TMARG_STAGE0 + 1);
    w.put(TMOP_STAGE_TYPE, TM_STAGE_TREE);
    w.put(TMOP_GROUP_AMNT, k - 1);
    w.put(TMOP_PLAYOFF_TREE_SIZE, TMARG_TREE_TIE + (uint32_t)size);
    w.put(TMOP_SCHEDULE_TYPE, TMARG_SCHEDULE_BLOCKS);
    w.put(TMOP_MATCH_PLAY_TYPE, 41);
    // The group blocks take 0 to groups - 1, so the ties' blocks start at `groups`; tie numbers
    // still start at 0 within the new stage, as the groups' advance rules expect.
    if (k == 2 || k == 4 || k == 8 || k == 16)
        knockoutRounds(cup, w, (int)k, (int)get16(s, TMCUSTOM_TIE_LEGS), (int)get16(s, TMCUSTOM_FINAL_LEGS),
                       (int)groups);
    w.put(TMOP_STAGE_END);
    w.put(TMOP_END);
}

// A random order of 0 .. n-1 from the cup's generator.
void drawOrder(ZDTM_CUP *cup, uint8_t *order, int n, const char *what)
{
    for (int i = 0; i < n; i++)
        order[i] = (uint8_t)i;
    // Walks down from the top and swaps each entry with one at or below it, j = i included. It
    // takes n - 1 draws whatever their values, which keeps later draws in step.
    for (int i = n - 1; i > 0; i--) {
        const int j = TM_random(cup, what) % (i + 1);
        const uint8_t t = order[i];
        order[i] = order[j];
        order[j] = t;
    }
}

// Fetches what is absent, so buffers from an earlier build are used again. A true result means
// every buffer exists; after a failure TM_buildCustomScript frees those that were obtained.
bool allocate()
{
    if (!g_image && !g_schedule) {
        g_image = (uint8_t *)MEM_alloc("tmScriptData", TMCUSTOM_IMAGE_BYTES, 0);
        g_schedule = (uint8_t *)MEM_alloc("tmScheduleData", kScheduleBytes, 0);
    }
    if (!g_words)
        g_words = (uint32_t *)MEM_alloc("customScript", kWordBytes, 0);
    for (int k = 0; k < TMCUSTOM_BLOCKS; k++)
        if (!g_blocks[k])
            g_blocks[k] = (uint8_t *)MEM_alloc("customSchedule 0", blockCapacity(k), 0);
    if (!g_matchDays)
        g_matchDays = (uint32_t *)MEM_alloc("groupData", kGroupDataBytes, 0);
    bool ok = g_image && g_schedule && g_words && g_matchDays;
    for (uint8_t *b : g_blocks)
        ok = ok && b;
    return ok;
}

// Packs the words and blocks into the file: one byte a word, a marker
// followed by its block's number, the blocks after the script in order.
int pack(const uint8_t *settings)
{
    uint8_t script[TMSCRIPT_MAX_WORDS];
    const uint8_t *blocks[TMSCRIPT_BLOCKS];
    int lengths[TMSCRIPT_BLOCKS];
    int n = 0, count = 0, at = 0;
    bool ended = false;
    for (int i = 0; i < g_wordCount && !ended; i++) {
        // Room for two bytes is asked for each time because a marker writes its block number as
        // well.
        if (n + 2 > TMSCRIPT_MAX_WORDS) {
            TM_setScriptError("TM: the custom tournament's script passes 4096 bytes");
            return 0;
        }
        const uint32_t w = g_words[i];
        if (w == (uint32_t)kMarker && i + 1 < g_wordCount) {
            // Steps over the operand so it is not packed again as a word. Blocks are numbered by
            // order of appearance, the same order in which their bytes are laid into g_schedule.
            const int b = (int)g_words[++i];
            if (count >= TMSCRIPT_BLOCKS || !blockOk(b) || at + g_blockLength[b] > kScheduleBytes) {
                TM_setScriptError("TM: the custom tournament's schedule blocks pass the file's room");
                return 0;
            }
            script[n++] = (uint8_t)kMarker;
            script[n++] = (uint8_t)count;
            std::memcpy(g_schedule + at, g_blocks[b], (size_t)g_blockLength[b]);
            blocks[count] = g_schedule + at;
            lengths[count++] = g_blockLength[b];
            at += g_blockLength[b];
            continue;
        }
        // Just the low byte is kept, so a word put into the script has to fit in 0-255.
        script[n++] = (uint8_t)w;
        ended = w == TMOP_END;
    }
    if (!ended)
        return 0;
    static const uint8_t kVersion[4] = {1, 1, 23, 1};
    const char *why = nullptr;
    const int size = TM_writeImage(g_image, TMCUSTOM_IMAGE_BYTES, "CUSTOM", kVersion,
                                   (uint16_t)get16(settings, TMCUSTOM_KEY), script, n, blocks, lengths, count, &why);
    if (!size)
        TM_setScriptError("TM: the custom tournament's file cannot be written: %s", why);
    return size;
}

} // namespace

// The tests form one chain and the first that fails names the field, so later tests can rely on
// earlier ones.
int TM_checkCustomSettings(const uint8_t *s, const char **field)
{
    const char *bad = nullptr;
    const uint32_t format = get16(s, TMCUSTOM_FORMAT);
    const uint32_t teams = get32(s, TMCUSTOM_TEAMS);
    auto meetingsOk = [](uint32_t m) { return m == 1 || m == 2 || m == 4; };
    auto legsOk = [](uint32_t l) { return l == 1 || l == 2; };
    auto powerTo8 = [](uint32_t v) { return v == 1 || v == 2 || v == 4 || v == 8; };
    if (format > 2)
        bad = "format";
    else if (get16(s, TMCUSTOM_START_MONTH) > 11)
        bad = "start month";
    else if (!legsOk(get16(s, TMCUSTOM_TIE_LEGS)))
        bad = "knock-out legs";
    else if (!legsOk(get16(s, TMCUSTOM_FINAL_LEGS)))
        bad = "final legs";
    else if (format == 2) {
        if (teams < 2 || teams > 24)
            bad = "team count";
        else if (get32(s, TMCUSTOM_LEAGUE_TEAMS) != teams)
            bad = "league team count";
        else if (!meetingsOk(get16(s, TMCUSTOM_LEAGUE_MEETINGS)))
            bad = "league meetings";
    } else if (format == 1) {
        if (teams != 4 && teams != 8 && teams != 16 && teams != 32)
            bad = "team count";
    } else {
        const uint32_t groups = get16(s, TMCUSTOM_GROUPS);
        const uint32_t through = get16(s, TMCUSTOM_THROUGH);
        if (teams != 4 && teams != 8 && teams != 16 && teams != 24 && teams != 32)
            bad = "team count";
        else if (!powerTo8(groups) || groups >= teams || teams % groups != 0 || (teams > 16 && groups < 2))
            bad = "group count";
        else if (!powerTo8(through) || 2 * through > teams / groups || groups * through < 2)
            bad = "teams through";
        else if (!meetingsOk(get16(s, TMCUSTOM_GROUP_MEETINGS)))
            bad = "group meetings";
    }
    if (!bad && get16(s, TMCUSTOM_KEY) < TMCUSTOM_FIRST_GROUP)
        bad = "key";
    if (field)
        *field = bad ? bad : "";
    return bad ? 0 : 1;
}

int TM_customFirstTie(int groups, int through, int group, int place)
{
    auto powerTo8 = [](int v) { return v == 1 || v == 2 || v == 4 || v == 8; };
    if (!powerTo8(groups) || !powerTo8(through) || groups * through < 2 || groups * through > 16 || group < 0 ||
        group >= groups || place < 0 || place >= through)
        return -1;
    if (groups == 1) {
        // One group: the seeded bracket, 1st against last, and the two best
        // in different halves.
        int order[16] = {0};
        int n = 1;
        // Doubles the bracket by giving each seed its mirror: 0 becomes 0, 1 and then 0, 3, 1, 2,
        // so of four teams first meets fourth in tie 0 and second meets third in tie 1. Running i
        // downwards reads each entry before it is overwritten.
        for (; n < through; n *= 2)
            for (int i = n - 1; i >= 0; i--) {
                order[2 * i] = order[i];
                order[2 * i + 1] = 2 * n - 1 - order[i];
            }
        for (int i = 0; i < through; i++)
            if (order[i] == place)
                return i / 2;
        return -1;
    }
    // The first round's slots fall in `through` blocks of `groups` slots
    // each, every block holding one team of every group, so that group-mates
    // meet no sooner than where two blocks join. In a block, groups 2i and
    // 2i+1 meet in tie i: the even group's place q against the odd group's
    // place through - 1 - q. The place an even group sends to block b is b
    // bit-reversed (b turned by the pair's number first), which spreads the
    // winners and runners-up over the tree.
    int bits = 0;
    // The base-2 logarithm of `through`; one team through gives 0 bits and a single block.
    while ((1 << bits) < through)
        bits++;
    auto reverse = [bits](int v) {
        int r = 0;
        for (int b = 0; b < bits; b++)
            if (v & (1 << b))
                r |= 1 << (bits - 1 - b);
        return r;
    };
    const int pair = group / 2;
    const int q = group % 2 ? through - 1 - place : place;
    // Four groups with two through: A1 and B2 both have q = 0 and land in tie 0, A2 and B1 in tie
    // 2. Pair 1 turns the block, so C1 and D2 go to tie 3 and C2 and D1 to tie 1. A1 and A2 are
    // thus in different halves. As `through` is a power of two, the exclusive or stays below it.
    const int block = reverse(q) ^ (pair % through);
    return block * (groups / 2) + pair;
}

int TM_buildCustomScript(const uint8_t *settings, ZDTM_CUP *cup)
{
    std::memcpy(g_settings, settings, TMCUSTOM_SETTINGS_BYTES);
    g_haveSettings = true;
    g_imageSize = 0;
    // The previous file is withdrawn before its buffer is written over; the new one is set once
    // pack() has finished it.
    TM_setCustomScript(nullptr, 0);
    if (!TM_buildCustomPart(settings, cup)) {
        TM_freeCustomScript();
        return 0;
    }
    g_imageSize = pack(settings);
    if (g_imageSize)
        TM_setCustomScript(g_image, g_imageSize);
    return g_imageSize;
}

int TM_buildCustomPart(const uint8_t *settings, ZDTM_CUP *cup)
{
    // Everything a build leaves behind is reset, so the result depends on the settings and the
    // generator and not on an earlier build.
    g_overflow = false;
    g_overflowWhat = "";
    g_wordCount = 0;
    g_pairCount = 0;
    g_roundFirstTie = 0;
    for (int &len : g_blockLength)
        len = 0;
    if (!allocate()) {
        TM_setScriptError("TM: no memory for the custom tournament builder");
        return 0;
    }
    const int month = (int)get16(settings, TMCUSTOM_START_MONTH);
    TM_customCalendarStart(month <= 11 ? month : 0);
    Words w;
    switch (get16(settings, TMCUSTOM_FORMAT)) {
    case 2:
        league(settings, cup, w);
        break;
    case 0:
        groupsThenKnockout(settings, cup, w);
        break;
    default:
        knockout(settings, cup, w);
        break;
    }
    // Failures anywhere in the build are gathered by fail() and reported once here.
    if (g_overflow) {
        TM_setScriptError("TM: the custom tournament cannot be built: %s", g_overflowWhat);
        PRINT_print(PRINT_ALERT, "%s\n", TM_scriptError());
        return 0;
    }
    return g_wordCount;
}

int TM_buildPairList(ZDTM_CUP *cup, int n, int meetings)
{
    g_pairCount = 0;
    if (!allocate()) {
        fail("no memory for the builder's work buffers");
        return 0;
    }
    if (n < 2 || n > TM_GROUP_TEAMS) {
        fail("a round robin of fewer than 2 or more than 32 teams");
        return 0;
    }
    if (n == 2) {
        // Two teams swap sides each time, 0-1 then 1-0, and every match is its own match day. No
        // draw is made on this path.
        const int count = meetings == 4 ? 4 : meetings == 2 ? 2 : 1;
        for (int i = 0; i < count; i++) {
            g_pairs[i][0] = (uint8_t)(i & 1);
            g_pairs[i][1] = (uint8_t)!(i & 1);
            if (g_matchDays)
                g_matchDays[i] = (uint32_t)i;
        }
        g_pairCount = count;
        return count;
    }
    const int legs = meetings == 4 ? 4 : meetings == 2 ? 2 : 1;
    // The largest league the check allows, 24 teams meeting 4 times, makes 276 * 4 = 1104 pairs.
    const int count = n * (n - 1) / 2 * legs;
    if (count > TMCUSTOM_PAIRS) {
        fail("more round-robin pairs than the builder has room for");
        return 0;
    }
    // Rounds by the circle: with m places (an odd count gets one more, the
    // rest), place m-1 stays and the others turn a step a round;
    // every team plays once a round, meets every other once in m-1 rounds,
    // and the sides are taken so that home matches differ by one at most.
    // Every meeting after the first plays the rounds again with the sides
    // changed over, so two meetings give each team as many home matches as
    // away. Which team takes which place, and the order of the rounds, are
    // drawn.
    const int m = n + (n & 1), turn = m - 1;
    uint8_t place[TM_GROUP_TEAMS], round[TM_GROUP_TEAMS];
    drawOrder(cup, place, n, "custom league place");
    if (m != n)
        place[turn] = (uint8_t)n; // an odd count: the place that stays is the rest
    drawOrder(cup, round, turn, "custom league round");
    int c = 0;
    for (int leg = 0; leg < legs; leg++)
        for (int k = 0; k < turn; k++) {
            const int r = round[k];
            for (int i = 0; i < m / 2; i++) {
                int home, away;
                // The fixed place meets place r and changes sides with the parity of r. With four
                // places, round 0 is 3-0 and 1-2, round 1 is 1-3 and 2-0, round 2 is 3-2 and 0-1.
                if (i == 0) {
                    home = r % 2 == 0 ? turn : r;
                    away = r % 2 == 0 ? r : turn;
                } else {
                    // Adding turn before taking i away keeps the remainder from going negative.
                    const int a = (r + i) % turn, b = (r + turn - i) % turn;
                    home = i % 2 == 1 ? a : b;
                    away = i % 2 == 1 ? b : a;
                }
                home = place[home];
                away = place[away];
                if (home >= n || away >= n)
                    continue; // the team at the rest place has no match this round
                const bool back = (leg & 1) != 0;
                g_pairs[c][0] = (uint8_t)(back ? away : home);
                g_pairs[c][1] = (uint8_t)(back ? home : away);
                // Match days are numbered 0-4 and round again: a round is one.
                if (g_matchDays)
                    g_matchDays[c] = (uint32_t)((leg * turn + k) % 5);
                c++;
            }
        }
    g_pairCount = c;
    return c;
}

void TM_customPair(int i, int *home, int *away, int *matchDay)
{
    const bool in = i >= 0 && i < g_pairCount;
    *home = in ? g_pairs[i][0] : -1;
    *away = in ? g_pairs[i][1] : -1;
    *matchDay = in && g_matchDays ? (int)g_matchDays[i] : -1;
}

int TM_buildLeagueSchedule(ZDTM_CUP *cup, int g, int n, int meetings, int copy)
{
    if (!blockOk(g)) {
        fail("more schedule blocks than the builder has");
        return 0;
    }
    // Block 0 must have been built and closed first. The pair list and the calendar are left as
    // group 0 left them.
    if (copy && g != 0)
        return copyRecords(cup, 0, g);
    g_blockLength[g] = 0;
    const int count = TM_buildPairList(cup, n, meetings);
    for (int p = 0; p < count && !g_overflow; p++) {
        // The first pair takes the date the walk reached; every new match
        // day moves the calendar on by a gap.
        if (p > 0 && g_matchDays[p] != g_matchDays[p - 1])
            gap(cup);
        record(g, g_pairs[p][0], g_pairs[p][1], kickOff(cup));
    }
    endBlock(g);
    return count;
}

int TM_buildTieSchedule(ZDTM_CUP *cup, int k, int legs, int indexInRound)
{
    if (!blockOk(k)) {
        fail("more schedule blocks than the builder has");
        return 0;
    }
    g_blockLength[k] = 0;
    // Later ties of a round take the first tie's dates, which needs that tie built before them;
    // the second test keeps a block from being copied onto itself.
    if (indexInRound != 0 && g_roundFirstTie != k)
        return copyRecords(cup, g_roundFirstTie, k);
    g_roundFirstTie = k;
    const int count = legs == 2 ? 2 : 1;
    for (int leg = 0; leg < count; leg++) {
        gap(cup);
        // Home and away are the tie's two sides, 0 and 1, changed over for the second leg.
        record(k, leg, 1 - leg, kickOff(cup));
    }
    endBlock(k);
    return count;
}

void TM_freeCustomScript()
{
    // Type 47 gives up the file before the memory behind it is freed.
    TM_setCustomScript(nullptr, 0);
    MEM_free(g_image);
    MEM_free(g_schedule);
    MEM_free(g_words);
    MEM_free(g_matchDays);
    // allocate() goes by null pointers, so each must be cleared for the next build to get new
    // buffers.
    g_image = g_schedule = nullptr;
    g_words = nullptr;
    g_matchDays = nullptr;
    for (uint8_t *&b : g_blocks) {
        MEM_free(b);
        b = nullptr;
    }
    g_imageSize = 0;
}

void TM_fillCustomRequest(TMRequest *request)
{
    // The request is left untouched when no settings have been compiled yet.
    if (request && g_haveSettings)
        std::memcpy(request->custom, g_settings, TMCUSTOM_SETTINGS_BYTES);
}

const uint8_t *TM_customImage(int *size)
{
    *size = g_image ? g_imageSize : 0;
    return *size ? g_image : nullptr;
}

void TM_customCalendarStart(int month)
{
    g_cal.row = month >= 0 && month < 12 ? month : 0;
    g_cal.day = 0;
    g_cal.weekday = kCalendar.rows[g_cal.row].weekday;
}

int TM_customCalendarAdvance(int days)
{
    for (int i = 0; i < days; i++) {
        const bool lastDay = g_cal.day + 1 >= kCalendar.rows[g_cal.row].length;
        // Tested before anything changes, so a refused step leaves the date on the table's last
        // day. A count of 0 days succeeds without moving.
        if (lastDay && g_cal.row + 1 >= 48)
            return 0;
        g_cal.weekday = (g_cal.weekday + 1) % 7;
        if (lastDay) {
            g_cal.day = 0;
            g_cal.row++;
        } else {
            g_cal.day++;
        }
    }
    return 1;
}

TMCustomDate TM_customCalendarNow()
{
    return {g_cal.row / 12, g_cal.row % 12, g_cal.day, kCalendar.rows[g_cal.row].length, g_cal.weekday};
}

// More fixtures mean shorter gaps: above 768 they are 1 or 2 days, above 512 1 or 3, above 256 1
// to 4, otherwise 3 to 6. For 380 fixtures and r = 6 the gap is 1 + 2 = 3 days.
int TM_customGapDays(int fixtures, uint16_t r)
{
    if (fixtures > 768)
        return 1 + (r & 1);
    if (fixtures > 512)
        return 1 + (r & 2);
    if (fixtures > 256)
        return 1 + (r & 3);
    return 3 + (r & 3);
}
