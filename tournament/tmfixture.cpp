// Fixture generation, scheduled fixtures, date order and the calendar's
// steps.
#include "tournament/tmfixture.h"

#include "cmn/print.h"
#include "tournament/tm.h"
#include "tournament/tmcalendar.h"
#include "tournament/tmrandom.h"
#include "tournament/tmscript.h"

#include <cstring>

namespace {

// This is 32 * 31 / 2, the number of pairs that the two loops in the PairTable constructor
// produce, so the two must change together.
constexpr int kPairs = 496;

// Gap sequences, picked by an index of 1 to 5, each repeating.
const int kGapLength[5] = {1, 2, 3, 4, 5};
// The used entries of each row add up to 7, so a full cycle ends on the weekday it began on. The
// shorter rows are padded with zeros; kGapLength keeps the position off them, since a gap of 0
// would put two rounds on one day.
const int kGaps[5][5] = {{7}, {3, 4}, {3, 2, 2}, {3, 1, 2, 1}, {2, 2, 1, 1, 1}};

// The pairs (i, j), i < j, in table order.
struct PairTable {
    uint8_t a[2][kPairs], b[2][kPairs];
    PairTable()
    {
        int k = 0;
        for (int i = 0; i < 32; i++) {
            for (int j = i + 1; j < 32; j++, k++) {
                // Table 0 swaps a pair whose slots differ by an even number: (0, 1) stays as it
                // is, while (0, 2) is stored as 2, 0. Table 1 goes by the parity of i instead, so
                // (1, 2) is stored as 2, 1. Both tables hold the same pair at the same index; just
                // the order within it differs.
                const bool single = ((j - i) & 1) != 0;
                a[0][k] = (uint8_t)(single ? i : j);
                b[0][k] = (uint8_t)(single ? j : i);
                const bool dbl = (i & 1) == 0;
                a[1][k] = (uint8_t)(dbl ? i : j);
                b[1][k] = (uint8_t)(dbl ? j : i);
            }
        }
    }
};
const PairTable kTable;

void setKickOff(ZDTM_SCHEDULE *f, int hour, int minute, int code)
{
    TM_setFixtureHour(f, hour);
    TM_setFixtureMinute(f, minute);
    TM_setFixtureTimeCode(f, code);
}

void dateFromCalendar(ZDTM_SCHEDULE *f, const TMCalendar &c)
{
    TM_setFixtureWeekday(f, c.weekday);
    TM_setFixtureDay(f, c.day);
    TM_setFixtureMonth(f, c.month);
    // A fixture gets the year modulo 4, while the calendar's own year goes on counting: year 5 is
    // passed as 1.
    TM_setFixtureYear(f, c.year & 3);
}

// A strict order: two fixtures equal in both key and sequence are not before each other, so the
// sorts below leave them unswapped.
bool before(const ZDTM_SCHEDULE *k, const ZDTM_SCHEDULE *i)
{
    const uint32_t a = TM_fixtureDateKey(k), b = TM_fixtureDateKey(i);
    return a < b || (a == b && TM_fixtureSequence(k) < TM_fixtureSequence(i));
}

// New fixtures are appended after those the group already has, so the existing count is part of
// the sum. A negative base means the group has no place in the array and is refused.
bool fits(const ZDTM_GROUP *group, int count)
{
    return group->fixtureBase >= 0 && group->fixtureBase + group->fixtureCount + count <= TM_FIXTURES;
}

} // namespace

// The index wraps, so 496 gives pair 0 again. It must not be negative, because the remainder would
// then be negative too.
void TM_pairingPair(int table, int i, int *a, int *b)
{
    *a = kTable.a[table & 1][i % kPairs];
    *b = kTable.b[table & 1][i % kPairs];
}

// Works in three steps: the pairs are split into rounds, the room is checked, and then each leg
// replays the same rounds while the calendar moves on. The calendar's saved date must be set
// beforehand, as it becomes the date of the first round.
int TM_buildRoundRobin(ZDTM_CUP *cup, int g)
{
    ZDTM_COMP *comp = TM_getComp(cup, 0);
    ZDTM_GROUP *group = &comp->stage.groups[g % TM_GROUPS];
    const int n = group->teamCount < TM_GROUP_TEAMS ? group->teamCount : TM_GROUP_TEAMS;
    const int table = group->matchNum >= 2 ? 1 : 0;

    // The rounds: each scan takes every pair whose slots are both free.
    const int wanted = n * (n - 1) / 2;
    uint16_t order[kPairs];
    uint8_t roundMatches[kPairs];
    bool used[kPairs] = {};
    int scheduled = 0, rounds = 0;
    // Every scan starts with all slots free and so takes at least the first unused pair, which
    // guarantees an end. With at most 32 teams there are at most 496 pairs, so order and
    // roundMatches cannot overflow.
    while (scheduled < wanted) {
        bool playing[32] = {};
        int inRound = 0;
        // The scan begins at index 1 and tries index 0, the pair (0, 1), last. With four teams the
        // rounds come out as (0,2) (1,3), then (0,3) (1,2), then (2,3) (0,1).
        for (int s = 1; s <= kPairs; s++) {
            const int e = s % kPairs;
            const int a = kTable.a[table][e], b = kTable.b[table][e];
            // The table covers 32 slots; a smaller group uses just the pairs whose slots both lie
            // below its team count.
            if (a >= n || b >= n || playing[a] || playing[b] || used[e])
                continue;
            playing[a] = playing[b] = true;
            used[e] = true;
            order[scheduled++] = (uint16_t)e;
            inRound += 2;
        }
        roundMatches[rounds++] = (uint8_t)(inRound / 2);
    }
    const int legs = group->matchNum;
    // Checked before the calendar or a fixture is touched, so a refusal leaves both as they were.
    if (!fits(group, legs * wanted)) {
        TM_setScriptError("TM: group %d's %d fixtures pass the competition's %d", g, legs * wanted, TM_FIXTURES);
        PRINT_print(PRINT_ALERT, "%s\n", TM_scriptError());
        return -1;
    }

    TMCalendar &c = cup->calendar;
    c.month = c.savedMonth;
    c.day = c.savedDay;
    c.weekday = c.savedWeekday;
    c.year = c.savedYear;
    c.gapPosition = 0;
    c.daysAdvanced = 0;
    // Must be set before the first TM_advanceDate, which chooses its gap sequence from this
    // number. Four teams over two legs give 2 * 3 = 6 match days.
    c.matchDays = (uint16_t)(legs * rounds);

    // A split draw modulo the first round's matches (none: the split is 0).
    auto split = [&]() {
        // The number is drawn before the test for matches, so a group without matches still uses
        // one draw per leg.
        const uint16_t r = TM_random(cup, "round robin split");
        return rounds > 0 && roundMatches[0] > 0 ? r % roundMatches[0] : 0;
    };
    const bool final = group->playoffRound == 59;
    int sequence = 0;
    ZDTM_SCHEDULE *out = &comp->fixtures[group->fixtureBase + group->fixtureCount];
    for (int leg = 0; leg < legs; leg++) {
        int s = split();
        int round = 0, count = 0;
        for (int k = 0; k < wanted; k++) {
            ZDTM_SCHEDULE *f = out++;
            f->homeGoals = 0;
            f->awayGoals = 0;
            TM_setFixturePlayed(f, 0);
            const int e = order[k];
            const int first = kTable.a[table][e], second = kTable.b[table][e];
            // In even legs the pair's second slot is at home, in odd legs the first: the pair
            // stored as 2, 0 is played at slot 0 first and at slot 2 in the next leg.
            f->home = group->teams[(leg & 1) ? first : second];
            f->away = group->teams[(leg & 1) ? second : first];
            // The round is full, so this match opens the next one: the date moves on and a new
            // split is drawn before the match is dated.
            if (count >= roundMatches[round]) {
                round++;
                count = 0;
                TM_advanceDate(cup, 0, 0);
                s = split();
            }
            const int p = ++count;
            dateFromCalendar(f, c);
            if (c.weekday == 0 && !final) {
                // With a split of 9 in a round of ten, matches 1 to 8 start at 12:30 and the last
                // two at 19:00. With a split of 3, matches 1 and 2 start at 12:30 and the rest at
                // 13:30. A split of 0 puts them all at 13:30.
                if (s >= 8 && p >= s)
                    setKickOff(f, 19, 0, 2);
                else
                    setKickOff(f, p < s ? 12 : 13, 30, 1);
            } else {
                setKickOff(f, 19, p < s ? 0 : 30, 2);
            }
            TM_setFixtureGroup(f, g);
            TM_setFixtureSequence(f, sequence++);
        }
        // The loop moves the date between rounds but not after the last one, so the next leg needs
        // this step to start on a new day.
        TM_advanceDate(cup, 0, 0);
    }
    group->fixtureCount = (uint16_t)(group->fixtureCount + legs * wanted);
    TM_relinkGroupFixtures(comp, group);
    return legs * wanted;
}

// Dates and times come from the block's records, not from the calendar. The group's fixture count
// is raised after the last record has passed its checks, so a bad record leaves the earlier ones
// written but not counted.
int TM_buildScheduledFixtures(ZDTM_COMP *comp, int g)
{
    ZDTM_CUP *cup = TM_compCup(comp);
    ZDTM_GROUP *group = &comp->stage.groups[g % TM_GROUPS];
    int length = 0;
    const uint8_t *b = TM_scheduleBlock(comp->scriptSource, group->schedule, &length);
    if (!b) {
        TM_setScriptError("TM: group %d names schedule block %u, which is not loaded", g, group->schedule);
        PRINT_print(PRINT_ALERT, "%s\n", TM_scriptError());
        return -1;
    }
    const int records = (length - 1) / TMSCRIPT_RECORD;
    if (!fits(group, records)) {
        TM_setScriptError("TM: group %d's %d fixtures pass the competition's %d", g, records, TM_FIXTURES);
        PRINT_print(PRINT_ALERT, "%s\n", TM_scriptError());
        return -1;
    }
    const bool crossGroups = (cup->compType == 12 || cup->compType == 57) && comp->stage.stageType == TM_STAGE_GROUPS;
    ZDTM_SCHEDULE *out = &comp->fixtures[group->fixtureBase + group->fixtureCount];
    int lateSlots = 0;
    for (int i = 0; i < records; i++) {
        const uint8_t *r = b + i * TMSCRIPT_RECORD;
        // The drawn number is not used; one is taken for each record, before the record is
        // checked.
        TM_random(cup, "scheduled fixture");
        int awaySlot = r[TMREC_AWAY];
        const ZDTM_GROUP *awayGroup = group;
        // The away byte may name another group: bit 5 marks this, the top two bits give group 0 to
        // 3 and the low five the place. 0xA3 means place 3 of group 2.
        if (crossGroups && (awaySlot & 0x20)) {
            awayGroup = &comp->stage.groups[awaySlot >> 6];
            awaySlot &= 0x1F;
        }
        if (r[TMREC_HOME] >= group->teamCount || awaySlot >= awayGroup->teamCount) {
            TM_setScriptError("TM: group %d's schedule names a place past its %d teams (record %d)", g,
                              group->teamCount, i + 1);
            PRINT_print(PRINT_ALERT, "%s\n", TM_scriptError());
            return -1;
        }
        ZDTM_SCHEDULE *f = out + i;
        f->homeGoals = 0;
        f->awayGoals = 0;
        f->home = group->teams[r[TMREC_HOME]];
        f->away = awayGroup->teams[awaySlot];
        TM_setFixtureWeekday(f, r[TMREC_WEEKDAY]);
        TM_setFixtureMonth(f, r[TMREC_MONTH]);
        TM_setFixtureDay(f, r[TMREC_DAY]);
        TM_setFixtureYear(f, r[TMREC_YEAR]);
        TM_setFixtureGroup(f, g);
        TM_setFixtureSequence(f, i);
        // Slots 56-63 would pass midnight (no writer makes them): 23:45.
        int minutes = TM_kickOffMinutes(r[TMREC_SLOT]);
        if (minutes > 23 * 60 + 45) {
            lateSlots++;
            minutes = 23 * 60 + 45;
        }
        const int hour = minutes / 60;
        // Leaves just the lowest flag bit standing, and does so before the kick-off is set.
        f->flags = (uint8_t)(f->flags & 1);
        // Goes by the whole hour: 18:45 still gets code 1, 19:00 gets code 2.
        setKickOff(f, hour, minutes % 60, hour > 18 ? 2 : 1);
    }
    if (lateSlots)
        PRINT_print(PRINT_ALERT, "TM: group %d: %d kick-off slots past midnight; 23:45 taken\n", g, lateSlots);
    group->fixtureCount = (uint16_t)(group->fixtureCount + records);
    // Sorting comes first because the relinking stores each fixture's array index as its partner;
    // a later swap would carry those links to the wrong places.
    TM_sortGroupFixtures(comp, group);
    TM_relinkGroupFixtures(comp, group);
    return records;
}

void TM_sortGroupFixtures(ZDTM_COMP *comp, ZDTM_GROUP *group)
{
    if (group->fixtureBase < 0 || group->fixtureBase + group->fixtureCount > TM_FIXTURES)
        return;
    ZDTM_SCHEDULE *f = &comp->fixtures[group->fixtureBase];
    for (int i = 0; i < group->fixtureCount; i++)
        for (int k = i + 1; k < group->fixtureCount; k++)
            if (before(&f[k], &f[i])) {
                const ZDTM_SCHEDULE t = f[i];
                f[i] = f[k];
                f[k] = t;
            }
}

// The fixtures stay where they are; an array of their indexes is sorted instead, so indexes held
// elsewhere remain valid.
int TM_buildFixtureOrder(ZDTM_COMP *comp, int mode)
{
    ZDTM_CUP *cup = TM_compCup(comp);
    int n = 0;
    for (int g = 0; g < TM_GROUPS; g++) {
        const ZDTM_GROUP &grp = comp->stage.groups[g];
        if (mode == 2 && !grp.active)
            continue;
        for (int k = 0; k < grp.fixtureCount && n < TM_FIXTURES; k++) {
            const int i = grp.fixtureBase + k;
            if (i >= 0 && i < TM_FIXTURES)
                comp->fixtureOrder[n++] = (uint16_t)i;
        }
    }
    uint16_t *o = comp->fixtureOrder;
    int comparisons = 0;
    for (int i = 0; i < n; i++) {
        for (int k = i + 1; k < n; k++) {
            if (before(&comp->fixtures[o[k]], &comp->fixtures[o[i]])) {
                const uint16_t t = o[i];
                o[i] = o[k];
                o[k] = t;
            }
            // The callback runs in the middle of the sort, when the order is incomplete and
            // fixtureOrderCount still has its old value. For 100 fixtures there are 4950
            // comparisons and so 9 calls.
            if (++comparisons == 500) {
                comparisons = 0;
                if (cup->feCallback)
                    cup->feCallback(cup);
            }
        }
    }
    comp->fixtureOrderCount = (uint16_t)n;
    return n;
}

void TM_setProgressCallback(ZDTM_CUP *cup, void (*callback)(ZDTM_CUP *cup)) { cup->feCallback = callback; }

// The clearing covers the whole competition, so after two groups are built in turn just the second
// one's fixtures carry a link.
void TM_relinkGroupFixtures(ZDTM_COMP *comp, ZDTM_GROUP *group)
{
    for (ZDTM_SCHEDULE &f : comp->fixtures)
        f.partner = -1;
    for (int k = 0; k < group->fixtureCount; k++) {
        const int i = group->fixtureBase + k;
        if (i < 0 || i >= TM_FIXTURES)
            break;
        comp->fixtures[i].partner = i;
        TM_setFixtureUser(&comp->fixtures[i], 0);
    }
}

void TM_setUserFixture(ZDTM_COMP *comp, int fixture, int flag)
{
    if (fixture < 0 || fixture >= TM_FIXTURES)
        return;
    ZDTM_SCHEDULE *f = &comp->fixtures[fixture];
    TM_setFixtureUser(f, flag);
    if (f->partner >= 0 && f->partner < TM_FIXTURES)
        TM_setFixtureUser(&comp->fixtures[f->partner], flag);
}

// With fromSaved 0 the gap passed in is ignored and replaced by the next one of the sequence; with
// fromSaved 1 the sequence position and the day count stay untouched.
void TM_advanceDate(ZDTM_CUP *cup, int gap, int fromSaved)
{
    TMCalendar &c = cup->calendar;
    int month = fromSaved ? c.savedMonth : c.month;
    int day = fromSaved ? c.savedDay : c.day;
    int weekday = fromSaved ? c.savedWeekday : c.weekday;
    int year = fromSaved ? c.savedYear : c.year;
    if (!fromSaved) {
        const int divisor = cup->compType == 32 ? 40 : 46;
        // Rounds up: 46 match days take sequence 1, 47 take sequence 2 and 100 take sequence 3, so
        // a longer season is played at shorter gaps.
        int index = (c.matchDays + divisor - 1) / divisor;
        if (cup->comps[0].stage.stageType == TM_STAGE_TREE)
            index = 1;
        // A season of more match days than the sequences cover takes the
        // densest one; none takes the weekly one.
        if (index < 1 || index > 5) {
            PRINT_print(PRINT_ALERT, "TM: %d match days take gap sequence %d; clamped\n", c.matchDays, index);
            index = index < 1 ? 1 : 5;
        }
        if (c.gapPosition >= kGapLength[index - 1])
            c.gapPosition = 0;
        gap = kGaps[index - 1][c.gapPosition++];
        c.daysAdvanced = (uint16_t)(c.daysAdvanced + gap);
    }
    day += gap;
    const int length = TM_monthLength(month);
    if (day > length) {
        // Carries the rest into the next month: day 29 plus 7 in a month of 31 days becomes day 5.
        // Months run from 0 to 11.
        day %= length;
        if (++month > 11) {
            month = 0;
            year++;
        }
    }
    weekday = (weekday + gap) % 7;
    c.month = (uint8_t)month;
    c.weekday = (uint8_t)weekday;
    c.day = (uint8_t)day;
    c.year = (uint16_t)year;
    if (fromSaved) {
        c.savedMonth = c.month;
        c.savedDay = c.day;
        c.savedWeekday = c.weekday;
        c.savedYear = c.year;
    }
}

// The weekday number doubles as the gap: from weekday 3 the date moves three days on to weekday 6,
// and from weekday 0 it stays put.
void TM_nextRoundDate(ZDTM_CUP *cup)
{
    TMCalendar &c = cup->calendar;
    c.savedMonth = c.month;
    c.savedDay = c.day;
    c.savedWeekday = c.weekday;
    c.savedYear = c.year;
    TM_advanceDate(cup, c.weekday, 1);
}

// Fourteen days keep the weekday. The step starts from the saved date, so it overwrites whatever
// current date the rounds had reached.
void TM_advanceFortnight(ZDTM_CUP *cup) { TM_advanceDate(cup, 14, 1); }
