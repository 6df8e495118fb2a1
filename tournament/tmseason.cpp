// The season record.
#include "tournament/tmseason.h"

#include "cmn/bytes.h"
#include "cmn/print.h"
#include "data/db.h"
#include "data/dbteam.h"
#include "tournament/tm.h"
#include "tournament/tmcreate.h"
#include "tournament/tmsave.h"
#include "tournament/tmtables.h"

#include <algorithm>
#include <cstring>

namespace {

// Keeps one season record and one statistics block for the module and moves the record between its
// forms. Two field walkers drive the moves: one visits the whole record in stored order, for the
// copy kept in the context; the other visits the subset that travels in the request at fixed
// offsets. Packing and unpacking share a walker, so both directions follow one layout. A first
// season clears the record, fills it from the tables and the database, creates the competition and
// then stores the carried fields in the context's request.
TMSeason g_season;
uint8_t g_stats[TMSEASON_STATS_BYTES];

constexpr int kDirectGroup = 66;

// Every field of the record in its order: the address of its first word and
// the number of words.
template <class F> void eachField(TMSeason &s, F f)
{
    // The signed userPlace passes as an unsigned word: -1 is stored as 0xFFFF and reads back as
    // -1. The order here is the stored format, so moving or inserting an entry shifts the words
    // after it in copies already packed.
    uint16_t *singles[] = {&s.seasonNumber, &s.userClub, &s.leagueIndex, reinterpret_cast<uint16_t *>(&s.userPlace),
                           &s.continentalStatus, &s.directEntry, &s.seasonMode, &s.sentCount, &s.cupWinner,
                           &s.cupRunnerUp, &s.continentalWinner, &s.relegationCount, &s.promotionCount,
                           &s.lowerCount, &s.participantCount, &s.forcedFirstCount, &s.forcedSecondCount,
                           &s.forcedDirectCount};
    for (uint16_t *p : singles)
        f(p, 1);
    f(s.forcedFirst, TMSEASON_FORCED);
    f(s.forcedDirect, TMSEASON_FORCED);
    f(s.forcedSecond, TMSEASON_FORCED);
    f(s.topSix, 6);
    f(s.sent, 6);
    f(s.sentDirect, 6);
    f(s.relegated, 4);
    f(s.promoted, 5);
    f(s.lower, TMSEASON_LOWER);
    f(s.lowerPromoted, TMSEASON_LOWER);
    f(s.champsFirst, TMSEASON_LIST);
    f(s.champsDirect, TMSEASON_LIST);
    f(s.secondField, TMSEASON_LIST);
    f(s.finalOrder, TMSEASON_LIST);
    f(s.nextOrder, TMSEASON_LIST);
    f(s.participants, TMSEASON_LIST);
    f(s.participantStatus, TMSEASON_LIST);
    f(s.conferenceSeeds, 12);
}

// The carried fields and their byte offsets in the request.
template <class F> void eachCarried(TMSeason &s, F f)
{
    // Offsets are bytes and counts are words: the eight lower-division teams at 108 take 16 bytes
    // and end at 124, where participants begins. Bytes 94 and 95 are skipped. userClub and
    // seasonMode are not carried, so a load leaves them as they were.
    f(92, &s.seasonNumber, 1);
    f(96, &s.leagueIndex, 1);
    f(98, &s.continentalStatus, 1);
    f(100, &s.directEntry, 1);
    f(102, &s.relegationCount, 1);
    f(104, &s.promotionCount, 1);
    f(106, &s.lowerCount, 1);
    f(108, s.lower, TMSEASON_LOWER);
    f(124, s.participants, TMSEASON_LIST);
    f(284, s.participantStatus, TMSEASON_LIST);
    f(444, s.champsFirst, TMSEASON_LIST);
    f(604, s.champsDirect, TMSEASON_LIST);
    f(764, s.secondField, TMSEASON_LIST);
    f(924, s.nextOrder, TMSEASON_LIST);
    f(1084, s.conferenceSeeds, 12);
}

// A database group's teams, at most room of them (a longer list is logged).
int listGroup(int group, uint16_t *out, int room, const char *what)
{
    // The listing call comes first because its count bounds the reads from the sort table. Slots
    // past the returned count are left untouched, so callers clear the array beforehand.
    const int n = DB_listGroupTeams((uint32_t)group);
    DbTable *list = DB_table(DBT_SORT_TEAM);
    if (n > room)
        PRINT_print(PRINT_ALERT, "TM: database group %d holds %d teams; the %s keeps %d\n", group, n, what, room);
    const int take = n < room ? n : room;
    for (int i = 0; i < take; i++)
        out[i] = (uint16_t)DB_listAt(list, i);
    return take;
}

} // namespace

// The walker covers 651 words, 1302 bytes. This checks size alone: a field added to the struct but
// not to eachField would still compile and be lost in packing.
static_assert(sizeof(TMSeason) <= TM_SEASON_BYTES, "the season record fits its stored form");

TMSeason *TM_season() { return &g_season; }

void TM_clearSeasonRecord() { std::memset(&g_season, 0, sizeof g_season); }

uint8_t *TM_statsBlock() { return g_stats; }

void TM_clearStatsBlock() { std::memset(g_stats, 0, sizeof g_stats); }

void TM_packSeason(const TMSeason *s, uint8_t *out)
{
    // Zeroed first because the fields end at byte 1302, short of the stored form's 1472; equal
    // records then give equal bytes up to the end.
    std::memset(out, 0, TM_SEASON_BYTES);
    int at = 0;
    // The walker takes a mutable record to serve both directions. This callback only reads, so the
    // source record stays unchanged.
    eachField(const_cast<TMSeason &>(*s), [&](uint16_t *p, int n) {
        for (int i = 0; i < n; i++, at += 2)
            bytes::putLE16(out + at, p[i]);
    });
}

void TM_unpackSeason(const uint8_t *in, TMSeason *s)
{
    int at = 0;
    eachField(*s, [&](uint16_t *p, int n) {
        for (int i = 0; i < n; i++, at += 2)
            p[i] = bytes::getLE16(in + at);
    });
}

void TM_copySeasonToContext(ZDTM_CUP *cup) { TM_packSeason(&g_season, cup->seasonCopy); }

const uint8_t *TM_getSeasonCopy(const ZDTM_CUP *cup) { return cup->seasonCopy; }

int TM_seasonCopyStatus(const ZDTM_CUP *cup)
{
    // Unpacks into a local record, so the live one keeps its own status, which may have moved on
    // since the copy was made.
    TMSeason s;
    TM_unpackSeason(cup->seasonCopy, &s);
    return s.continentalStatus;
}

void TM_storeSeasonRequest(const TMSeason *s, TMRequest *request)
{
    // Byte offsets become indexes of the request's season words: participants at 124, counted from
    // 92, starts at index 16.
    eachCarried(const_cast<TMSeason &>(*s), [&](int offset, uint16_t *p, int n) {
        for (int i = 0; i < n; i++)
            request->season[(offset - TMREQ_SEASON) / 2 + i] = p[i];
    });
}

void TM_loadSeasonRequest(const TMRequest *request, TMSeason *s)
{
    eachCarried(*s, [&](int offset, uint16_t *p, int n) {
        for (int i = 0; i < n; i++)
            p[i] = request->season[(offset - TMREQ_SEASON) / 2 + i];
    });
    // The request carries the list, not its count: the count is the teams it
    // lists (a count kept from before would leave gaps the list then fills
    // with the same teams again).
    s->participantCount = (uint16_t)(TMSEASON_LIST - std::count(s->participants, s->participants + TMSEASON_LIST, 0));
}

void TM_storeSeasonFields(ZDTM_CUP *cup) { TM_storeSeasonRequest(&g_season, &cup->request); }

void TM_loadSeasonFields(ZDTM_CUP *cup) { TM_loadSeasonRequest(&cup->request, &g_season); }

void TM_listDefaultChampionsCup()
{
    std::memset(g_season.champsDirect, 0, sizeof g_season.champsDirect);
    listGroup(kDirectGroup, g_season.champsDirect, TMSEASON_DIRECT, "champions' cup's direct entrants");
}

int TM_isSeasonLeagueGroup(int group)
{
    // leagueIndex is the competition type less 5, so 5 is added back for the lookup. The test for
    // a nonzero league keeps group 0 from matching a league that has no group.
    const TMLeagueInfo *lg = TM_leagueInfo(5 + g_season.leagueIndex);
    return lg && lg->league && lg->league == group ? 1 : 0;
}

void TM_noteParticipant(uint16_t team)
{
    if (g_season.seasonNumber != 0 || team == 0 || team == TM_BYE)
        return;
    // Capped before it serves as a bound, since an unpacked record may hold a count larger than
    // the array.
    const int n = g_season.participantCount < TMSEASON_LIST ? g_season.participantCount : TMSEASON_LIST;
    for (int i = 0; i < n; i++)
        if (g_season.participants[i] == team)
            return;
    if (n >= TMSEASON_LIST) {
        PRINT_print(PRINT_ALERT, "TM: the participant list is full at %d teams; team %u left out\n", TMSEASON_LIST,
                    team);
        return;
    }
    g_season.participants[n] = team;
    g_season.participantCount = (uint16_t)(n + 1);
}

int TM_startPrefabSeason(ZDTM_CUP *cup, TMRequest *request)
{
    // Must precede the fills below, which write only the slots they use and rely on the rest being
    // zero.
    TM_clearSeasonRecord();
    TM_clearStatsBlock();
    const int type = request->compType;
    TMSeason &s = g_season;
    s.seasonNumber = 0;
    s.leagueIndex = (uint16_t)(type - 5);
    s.userClub = request->userTeamCount ? request->userTeams[0] : 0;
    s.seasonMode = 1;
    const TMLeagueInfo *lg = TM_leagueInfo(type);
    if (lg) {
        s.relegationCount = lg->relegated;
        s.promotionCount = lg->relegated;
        if (lg->lower)
            s.lowerCount = (uint16_t)listGroup(lg->lower, s.lower, TMSEASON_LOWER, "lower division list");
        if (lg->league)
            listGroup(lg->league, s.nextOrder, TMSEASON_LIST, "league order");
    }
    if (const TMStartStatus *st = TM_startStatus(s.leagueIndex)) {
        for (int i = 0; i < st->champsCount; i++)
            if (st->champs[i] == s.userClub) {
                s.continentalStatus = 2;
                s.directEntry = st->champsDirect[i];
            }
        // Checked after the champions' cup list, so a club named in both ends with status 1.
        for (int i = 0; i < st->secondCount; i++)
            if (st->second[i] == s.userClub)
                s.continentalStatus = 1;
    }
    const int answer = TM_create(cup, request);
    // Stored after creation, so the request also receives anything creation wrote to the record. A
    // negative answer skips the store, but by then the previous record has already been replaced.
    if (answer >= 0)
        TM_storeSeasonFields(cup);
    return answer;
}
