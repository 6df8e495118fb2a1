// The tournament manager's records, its heap and trophy record, and the
// user teams of its competitions.
#include "tournament/tm.h"

#include "cmn/bytes.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "data/db.h"
#include "data/dbteam.h"
#include "tournament/tmquery.h"
#include "tournament/tmscript.h"
#include "tournament/tmseason.h"
#include "tournament/tmtables.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

// Owns the tournament heap, the trophy record allocated in it and a static save area that is not
// part of the heap. TM_initHeap has to run before a record can exist, and TM_purgeHeap takes the
// record away again, so users of the record test for null. The other functions work on a cup
// passed in: they pack fixture fields into shared bytes, flag the fixtures of user teams, and
// answer which teams are listed, still in or out.
static_assert(sizeof(TMRecord) == TM_RECORD_BYTES, "the trophy record is 2050 bytes");

namespace {

int g_heap = -1;
uint8_t *g_heapBlock = nullptr;
TMRecord *g_record = nullptr;

// The persistent area: it outlives every context.
uint8_t g_save[TMSAVE_BYTES];

// The database groups whose teams the trophy record lists, in order.

void setBits(uint8_t &b, int shift, int width, int value)
{
    // Bits outside the field are kept and a value too wide is cut. For shift 2 and width 5 the
    // mask is 124: 17 is stored as 68, while 33 becomes 132, is masked to 4 and reads back as 1.
    const int mask = ((1 << width) - 1) << shift;
    b = (uint8_t)((b & ~mask) | ((value << shift) & mask));
}

// Sets the user flag on the fixtures of comp that one of the teams plays.
void markFixtures(ZDTM_COMP *comp, const uint16_t *teams, int count)
{
    for (int g = 0; g < TM_GROUPS; g++) {
        const ZDTM_GROUP &grp = comp->stage.groups[g];
        for (int k = 0; k < grp.fixtureCount; k++) {
            const int i = grp.firstFixture + k;
            if (i >= TM_FIXTURES)
                break;
            ZDTM_SCHEDULE *f = &comp->fixtures[i];
            for (int t = 0; t < count; t++) {
                if (f->home != teams[t] && f->away != teams[t])
                    continue;
                TM_setFixtureUser(f, 1);
                // The partner fixture is flagged along with this one, without looking at its
                // teams; a negative index means there is none. Flags are set here, not cleared.
                if (f->partner >= 0 && f->partner < TM_FIXTURES)
                    TM_setFixtureUser(&comp->fixtures[f->partner], 1);
                break;
            }
        }
    }
}

} // namespace

void TM_setFixtureSequence(ZDTM_SCHEDULE *f, int sequence)
{
    // The sequence has the low 12 bits and the month the top 4, so each setter keeps the other's
    // part. Month 5 with sequence 300 gives 0x512C.
    f->dateWord = (uint16_t)((f->dateWord & 0xF000) | (sequence & 0xFFF));
}
void TM_setFixtureMonth(ZDTM_SCHEDULE *f, int month)
{
    f->dateWord = (uint16_t)((f->dateWord & 0x0FFF) | ((month & 15) << 12));
}
// The year has two bits, so only 0 to 3 fit. The day sits above it in bits 2 to 6 of the same
// byte.
void TM_setFixtureYear(ZDTM_SCHEDULE *f, int year) { setBits(f->dayByte, 0, 2, year); }
void TM_setFixtureDay(ZDTM_SCHEDULE *f, int day) { setBits(f->dayByte, 2, 5, day); }
void TM_setFixtureHour(ZDTM_SCHEDULE *f, int hour) { setBits(f->hourByte, 0, 5, hour); }
void TM_setFixtureWeekday(ZDTM_SCHEDULE *f, int weekday) { setBits(f->hourByte, 5, 3, weekday); }
// The minute shares its byte with the user flag in bit 0 and the played flag in bit 1.
void TM_setFixtureMinute(ZDTM_SCHEDULE *f, int minute) { setBits(f->flags, 2, 6, minute); }
void TM_setFixtureGroup(ZDTM_SCHEDULE *f, int group) { setBits(f->groupByte, 0, 6, group); }
void TM_setFixtureTimeCode(ZDTM_SCHEDULE *f, int code) { setBits(f->timeByte, 0, 6, code); }
void TM_setFixtureUser(ZDTM_SCHEDULE *f, int on) { setBits(f->flags, 0, 1, on ? 1 : 0); }
void TM_setFixturePlayed(ZDTM_SCHEDULE *f, int on) { setBits(f->flags, 1, 1, on ? 1 : 0); }

void TM_initHeap()
{
    if (g_heap >= 0)
        return;
    TM_setScriptsLoaded(0);
    const int slot = MEM_freeheapslot();
    if (slot >= MEM_HEAPS) {
        PRINT_print(PRINT_ALERT, "TM: no free heap slot for the tournament heap\n");
        return;
    }
    g_heapBlock = (uint8_t *)MEM_alloc("TM PERM", TM_HEAP_BYTES, 0);
    if (!g_heapBlock) {
        PRINT_print(PRINT_ALERT, "TM: no memory for the tournament heap\n");
        return;
    }
    std::memset(g_heapBlock, 0, TM_HEAP_BYTES);
    if (!MEM_initheap(slot, "TM PERM", g_heapBlock, TM_HEAP_BYTES, 16, 16, 64, 0, 1, 0)) {
        PRINT_print(PRINT_ALERT, "TM: the tournament heap cannot be made\n");
        MEM_free(g_heapBlock);
        g_heapBlock = nullptr;
        return;
    }
    // The slot must be stored before the record is allocated, because TM_allocRecord does nothing
    // while g_heap is negative.
    g_heap = slot;
    TM_allocRecord();
}

void TM_purgeHeap()
{
    if (g_heap < 0)
        return;
    // Script parts and blocks live in the heap and go with it.
    TM_freeScripts();
    // Teardown runs from the inside out: the record goes before its heap, and the heap before the
    // block it was built on.
    if (g_record)
        MEM_free(g_record);
    g_record = nullptr;
    MEM_killheap(g_heap);
    MEM_free(g_heapBlock);
    g_heapBlock = nullptr;
    g_heap = -1;
}

int TM_getHeap() { return g_heap; }

TMRecord *TM_allocRecord()
{
    if (g_record || g_heap < 0)
        return g_record;
    g_record = (TMRecord *)MEM_alloc("TM RECORD", (int)sizeof(TMRecord), g_heap);
    if (g_record)
        std::memset(g_record, 0, sizeof(TMRecord));
    else
        PRINT_print(PRINT_ALERT, "TM: no room for the trophy record\n");
    return g_record;
}

TMRecord *TM_getRecord() { return g_record; }

// Each result is a single bit, so trophies can be joined with OR; 0 marks a type that earns none.
int TM_trophyBit(int type)
{
    if (type >= 5 && type <= 20)
        return 32;
    if (type >= 38 && type <= 43)
        return 1;
    if (type >= 49 && type <= 54)
        return 2;
    switch (type) {
    case 36: return 16;
    case 37: return 8;
    case 55: return 4;
    default: return 0;
    }
}

int TM_recordTrophy(ZDTM_CUP *cup)
{
    TMRecord *rec = TM_getRecord();
    const int bit = TM_trophyBit(cup->compType);
    const ZDTM_COMP &comp = cup->comps[0];
    if (!rec || !bit || !cup->finished || !comp.userTeamCount)
        return 0;
    const uint16_t user = comp.userTeams[0];
    // For types 38 to 43 a place among the qualified teams is enough; the other types need the
    // winner of competition 0. In both cases only the first user team of that competition is
    // considered.
    if (cup->compType >= 38 && cup->compType <= 43) {
        const int n = std::min<int>(comp.qualifiedCount, TM_QUALIFIED);
        if (std::find(comp.qualified, comp.qualified + n, user) == comp.qualified + n)
            return 0;
    } else if (TM_getWinner(cup, 0) != user) {
        return 0;
    }
    const int n = std::min<int>(rec->count, TM_RECORD_ENTRIES);
    for (int i = 0; i < n; i++)
        if (rec->entries[i].team == user) {
            // A team holding 32 that wins a type 36 cup ends with 48. Winning the same trophy
            // again changes nothing but still answers 1.
            rec->entries[i].trophies = (uint16_t)(rec->entries[i].trophies | bit);
            return 1;
        }
    return 0;
}

int TM_buildRecordTeams()
{
    TMRecord *rec = TM_getRecord();
    if (!rec)
        return 0;
    // Rebuilding clears the trophies already won. A team found in several groups keeps its first
    // place, and duplicates are skipped before the full test, so they cannot end the build early.
    std::memset(rec, 0, sizeof *rec);
    DbTable *list = DB_table(DBT_SORT_TEAM);
    for (uint16_t group : TM_RECORD_GROUPS) {
        const int n = DB_listGroupTeams(group);
        for (int i = 0; i < n; i++) {
            const uint16_t team = (uint16_t)DB_listAt(list, i);
            bool seen = false;
            for (int k = 0; k < rec->count && !seen; k++)
                seen = rec->entries[k].team == team;
            if (seen)
                continue;
            if (rec->count >= TM_RECORD_ENTRIES) {
                PRINT_print(PRINT_ALERT, "TM: the trophy record is full at %d teams\n", TM_RECORD_ENTRIES);
                return rec->count;
            }
            rec->entries[rec->count].team = team;
            rec->entries[rec->count].trophies = 0;
            rec->count++;
        }
    }
    return rec->count;
}

void TM_packRecord(const TMRecord *rec, uint8_t *out)
{
    // Unused entries are written too, so the image has a fixed size. Entry i starts at 2 + 4 * i:
    // entry 3 has its team at byte 14 and its trophies at 16.
    bytes::putLE16(out, rec->count);
    for (int i = 0; i < TM_RECORD_ENTRIES; i++) {
        bytes::putLE16(out + 2 + 4 * i, rec->entries[i].team);
        bytes::putLE16(out + 4 + 4 * i, rec->entries[i].trophies);
    }
}

int TM_unpackRecord(const uint8_t *in, TMRecord *rec)
{
    rec->count = bytes::getLE16(in);
    for (int i = 0; i < TM_RECORD_ENTRIES; i++) {
        rec->entries[i].team = bytes::getLE16(in + 2 + 4 * i);
        rec->entries[i].trophies = bytes::getLE16(in + 4 + 4 * i);
    }
    // A count that is too large is cut to the array's size and reported with 0; the entries have
    // been read by then.
    if (rec->count > TM_RECORD_ENTRIES) {
        rec->count = TM_RECORD_ENTRIES;
        return 0;
    }
    return 1;
}

ZDTM_COMP *TM_getComp(ZDTM_CUP *cup, int n)
{
    if (n < 0 || n >= TM_COMPS)
        return nullptr;
    ZDTM_COMP *comp = &cup->comps[n];
    // Writing the index on each access keeps it right for TM_compCup, which depends on it.
    comp->index = (uint8_t)n;
    return comp;
}

ZDTM_CUP *TM_compCup(ZDTM_COMP *comp)
{
    // The record lives at its index in its context's array.
    ZDTM_COMP *first = comp - comp->index;
    // For index 2 the step back of two records gives comps[0], and its offset leads to the cup.
    // This holds only for a record inside a cup's array with its index set.
    return (ZDTM_CUP *)((char *)first - offsetof(ZDTM_CUP, comps));
}

int TM_addEntrant(ZDTM_COMP *comp, uint16_t team)
{
    // Every user team needs its status byte as well as its place in the list.
    if (comp->userTeamCount >= TM_USER_STATUS) {
        PRINT_print(PRINT_ALERT, "TM: no room for user team %u\n", team);
        return 0;
    }
    // The new team starts with status 0, which TM_allUserTeamsOut reads as still in. The answer is
    // the new count, so 0 can only mean that the list was full.
    comp->userTeams[comp->userTeamCount] = team;
    comp->userTeamStatus[comp->userTeamCount] = 0;
    return ++comp->userTeamCount;
}

void TM_markUserFixtures(ZDTM_CUP *cup)
{
    for (int c = 0; c < cup->compCount && c < TM_COMPS; c++) {
        ZDTM_COMP *comp = TM_getComp(cup, c);
        markFixtures(comp, comp->userTeams, comp->userTeamCount);
    }
}

void TM_markUserFixturesOf(ZDTM_CUP *cup, ZDTM_COMP *comp)
{
    // The user teams of every competition are looked for in this one, whereas TM_markUserFixtures
    // checks each competition against its own list.
    for (int c = 0; c < cup->compCount && c < TM_COMPS; c++) {
        const ZDTM_COMP *other = &cup->comps[c];
        markFixtures(comp, other->userTeams, other->userTeamCount);
    }
}

int TM_isUserTeam(const ZDTM_COMP *comp, uint16_t team)
{
    for (int i = 0; i < comp->userTeamCount && i < TM_COMP_USER_TEAMS; i++)
        if (comp->userTeams[i] == team)
            return 1;
    return 0;
}

int TM_userTeamStatus(const ZDTM_COMP *comp, uint16_t team)
{
    for (int i = 0; i < comp->userTeamCount && i < TM_USER_STATUS; i++)
        if (comp->userTeams[i] == team)
            return comp->userTeamStatus[i];
    // A team that is not listed gets the same 0 as a listed team that is still in, so
    // TM_isUserTeam has to tell them apart.
    return 0;
}

int TM_getContinentalStatus() { return TM_season()->continentalStatus; }
void TM_setContinentalStatus(int status) { TM_season()->continentalStatus = (uint16_t)status; }

uint8_t *TM_getSaveBlock() { return g_save; }

void TM_putStepCodeNext(ZDTM_CUP *cup, int code)
{
    TM_putStepCode(g_save, cup->stepCursor, code);
    if (cup->stepCursor < TMSAVE_STEP_CODES)
        cup->stepCursor++;
}

int TM_storeUserResult(ZDTM_CUP *, int homeGoals, int awayGoals)
{
    const int count = TM_saveGet16(g_save, TMSAVE_RESULT_COUNT);
    if (count >= TMSAVE_RESULTS) {
        PRINT_print(PRINT_ALERT, "TM: the stored results are full; a score is not kept\n");
        return -1;
    }
    // Each result takes two bytes: with two stored already, the goals go to offsets 4 and 5 of the
    // list and the answer is index 2.
    g_save[TMSAVE_RESULT_LIST + 2 * count] = (uint8_t)homeGoals;
    g_save[TMSAVE_RESULT_LIST + 2 * count + 1] = (uint8_t)awayGoals;
    TM_savePut16(g_save, TMSAVE_RESULT_COUNT, (uint16_t)(count + 1));
    return count;
}

namespace {

bool nationalSeason(int t) { return (t >= 5 && t <= 11) || (t >= 13 && t <= 20) || t == 25; }

bool inGroups(const ZDTM_COMP *comp, uint16_t team)
{
    const ZDTM_STAGE &s = comp->stage;
    const int groups = s.stageType == TM_STAGE_TREE ? s.treeGroups : s.groupCount;
    for (int g = 0; g < groups && g < TM_GROUPS; g++) {
        const ZDTM_GROUP &grp = s.groups[g];
        for (int i = 0; i < grp.teamCount && i < TM_GROUP_TEAMS; i++)
            if (grp.teams[i] == team)
                return true;
    }
    return false;
}

} // namespace

int TM_teamTakesPart(ZDTM_CUP *cup, uint16_t team)
{
    for (int c = 0; c < cup->compCount && c < TM_COMPS; c++)
        if (inGroups(&cup->comps[c], team))
            return 1;
    // With continental status 2, the direct entrants of the champions' cup take part although no
    // group holds them yet.
    if (nationalSeason(cup->compType) && TM_getContinentalStatus() == 2) {
        const TMSeason *s = TM_season();
        for (int i = 0; i < TMSEASON_DIRECT; i++)
            if (s->champsDirect[i] == team)
                return 1;
    }
    return 0;
}

int TM_countUserTeamsLeft(ZDTM_CUP *cup)
{
    int n = 0;
    const int listed = std::min<int>(cup->qualifierCount, TM_QUALIFIERS);
    const int comps = std::min<int>(cup->compCount, TM_COMPS);
    for (int c = 0; c < comps; c++) {
        const ZDTM_COMP &comp = cup->comps[c];
        for (int u = 0; u < comp.userTeamCount && u < TM_COMP_USER_TEAMS; u++)
            for (int q = 0; q < listed; q++)
                if ((cup->qualifierList[q][0] | (cup->qualifierList[q][1] << 8)) == comp.userTeams[u]) {
                    // The break counts a team once per competition however often it is listed, but
                    // a user team of two competitions is counted twice.
                    n++;
                    break;
                }
    }
    // Extra steps in the last competition add one, so the result can exceed the number of teams
    // found.
    if (comps > 0 && cup->comps[comps - 1].extraSteps)
        n++;
    return n;
}

int TM_allUserTeamsOut(ZDTM_CUP *cup)
{
    // One user team with status 0 is enough to answer 0. A cup without user teams answers 1.
    for (int c = 0; c < cup->compCount && c < TM_COMPS; c++) {
        const ZDTM_COMP &comp = cup->comps[c];
        for (int u = 0; u < comp.userTeamCount && u < TM_USER_STATUS; u++)
            if (comp.userTeamStatus[u] == 0)
                return 0;
    }
    return 1;
}

int TM_everyCompFinished(const ZDTM_CUP *cup)
{
    for (int c = 0; c < cup->compCount && c < TM_COMPS; c++)
        if (!cup->comps[c].finished)
            return 0;
    return 1;
}
