// The season's end and the next season.
#include "tournament/tmseasonend.h"

#include "cmn/print.h"
#include "data/db.h"
#include "data/dbteam.h"
#include "tournament/tm.h"
#include "tournament/tmcreate.h"
#include "tournament/tmplace.h"
#include "tournament/tmquery.h"
#include "tournament/tmrandom.h"
#include "tournament/tmseason.h"
#include "tournament/tmstats.h"
#include "tournament/tmtable.h"
#include "tournament/tmtables.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Turns a finished season into the starting data of the next. TM_nextSeason first has
// TM_processSeason read the league table and the cup winners, settle promotion, honours and the
// user's club's status, and gather forced entries; the field draws start from those entries and
// fill up from the other leagues. Results go into the shared season record, and its carried fields
// into the context's request, from which the next season is created. Picks share one generator, so
// adding, dropping or moving a draw changes the ones after it. Participant marks can also be set
// and read while a season runs.
constexpr int kFirstField = 32;
constexpr int kDirectField = 16;
constexpr int kSecondField = 32;
constexpr int kSecondRounds = 3;

bool listed(const uint16_t *list, int n, uint16_t team)
{
    // Zero stands for an empty slot, so it never counts as listed, even where the array holds
    // zeros.
    return team && std::find(list, list + n, team) != list + n;
}

// Appends to one of the record's forced-entry lists (at most six).
void force(uint16_t *list, uint16_t &count, uint16_t team)
{
    // No club and a seventh entry are both dropped without a log line. Duplicates are not checked
    // here; step 10 tests the lists before it calls.
    if (!team || count >= TMSEASON_FORCED)
        return;
    list[count++] = team;
}

// The bit is ORed in, so one club can gather several honours: champion and cup winner together
// give 16 + 64 = 80. A winner missing from the participant list gets no mark.
void setHonour(TMSeason &s, uint16_t team, int bit)
{
    if (!team)
        return;
    const int n = std::min<int>(s.participantCount, TMSEASON_LIST);
    for (int i = 0; i < n; i++)
        if (s.participants[i] == team)
            s.participantStatus[i] = (uint16_t)(s.participantStatus[i] | bit);
}


// A field being drawn: its teams so far and its size.
struct Field {
    // Points into one of the record's 80-slot lists, so adding a team writes the season record
    // directly.
    uint16_t *teams;
    int size;
    int count = 0;
    bool has(uint16_t t) const { return listed(teams, count, t); }
    void add(uint16_t t)
    {
        // A team past the size is dropped silently and duplicates are accepted; callers that need
        // distinct teams ask has() or draw a free team first.
        if (count < size)
            teams[count++] = t;
    }
    bool full() const { return count >= size; }
};

Field startField(uint16_t *teams, int size, const uint16_t *forced, int forcedCount)
{
    // Clears all 80 slots, not just the field's size, so nothing of the previous field remains.
    // Forced clubs go in before any draw and so keep their places when the field fills up.
    std::memset(teams, 0, sizeof(uint16_t) * TMSEASON_LIST);
    Field f{teams, size};
    for (int i = 0; i < forcedCount && i < TMSEASON_FORCED; i++)
        f.add(forced[i]);
    return f;
}

// The leagues a field draws from, in index order: not the user's own and
// not one without a league group (or without teams).
template <class F> void eachOtherLeague(const TMSeason &s, F f)
{
    for (int k = 0; k < TM_LEAGUE_COUNT; k++) {
        const TMLeagueInfo &lg = TM_LEAGUES[k];
        if (k == s.leagueIndex || !lg.league)
            continue;
        const std::vector<uint16_t> teams = TM_listDbGroup(lg.league);
        if (teams.empty()) {
            PRINT_print(PRINT_ALERT, "TM: league group %d holds no teams; it sends none\n", lg.league);
            continue;
        }
        f(lg, teams);
    }
}

void fillFrom(Field &f, const uint16_t *filler, int count, const Field *other)
{
    // Fillers are taken in list order without a draw, so the generator does not advance here.
    for (int i = 0; i < count && !f.full(); i++)
        if (!f.has(filler[i]) && !(other && other->has(filler[i])))
            f.add(filler[i]);
}

// The field made up to its size with byes, then shuffled: k, then (k AND 63)
// swaps of two places drawn with the mask.
void finishField(ZDTM_CUP *cup, Field &f, int mask, const char *what)
{
    if (!f.full())
        PRINT_print(PRINT_ALERT, "TM: next season's %s has %d of its %d teams; the rest are byes\n", what, f.count,
                    f.size);
    // Byes go in before the shuffle, so they can land anywhere in the field instead of standing at
    // its end.
    while (!f.full())
        f.add(TM_BYE);
    // A draw of 200 gives 200 & 63 = 8 swaps; the range is 0 to 63, and a swap may pick the same
    // place twice. The masks fit only because the sizes are powers of two: 31 covers 32 places, 15
    // covers 16.
    const int swaps = TM_random(cup, "field shuffle") & 63;
    for (int k = 0; k < swaps; k++) {
        const int a = TM_random(cup, "field shuffle a") & mask;
        const int b = TM_random(cup, "field shuffle b") & mask;
        std::swap(f.teams[a], f.teams[b]);
    }
}

// The league's final order from competition 0's first group, ranked.
int finalOrder(ZDTM_CUP *cup, TMSeason &s)
{
    std::memset(s.finalOrder, 0, sizeof s.finalOrder);
    ZDTM_COMP *league = TM_getComp(cup, 0);
    ZDTM_GROUP *g = &league->stage.groups[0];
    // Sorting must come before the copy below, which takes the rows in table order.
    TM_sortGroup(league, g);
    const int n = std::min<int>({g->teamCount, TM_GROUP_TEAMS, TMSEASON_LIST});
    for (int i = 0; i < n; i++)
        s.finalOrder[i] = g->table[i].team;
    return n;
}

} // namespace

void TM_processSeason(ZDTM_CUP *cup)
{
    TMSeason &s = *TM_season();
    // Cleared ahead of the early return, so old honours and cup marks also go in seasons that have
    // no league to settle.
    std::memset(s.participantStatus, 0, sizeof s.participantStatus);
    const int type = cup->compType;
    // These seasons skip the league steps and only advance the count. seasonNumber starts at 0, so
    // the value 2 is the third season, after which the mode ends.
    if (type == 12 || type == 20 || !TM_leagueInfo(type)) {
        s.seasonMode = s.seasonNumber >= 2 ? TM_SEASON_COMPLETE : TM_SEASON_GOES_ON;
        cup->seasonOver = s.seasonMode != TM_SEASON_GOES_ON;
        s.seasonNumber++;
        TM_storeSeasonFields(cup);
        return;
    }
    const TMLeagueInfo &lg = *TM_leagueInfo(type);
    // 1. Forced entries and the statistics block.
    s.forcedFirstCount = s.forcedSecondCount = s.forcedDirectCount = 0;
    std::memset(s.forcedFirst, 0, sizeof s.forcedFirst);
    std::memset(s.forcedDirect, 0, sizeof s.forcedDirect);
    std::memset(s.forcedSecond, 0, sizeof s.forcedSecond);
    TM_clearStatsBlock();
    // 2. The final order and the user club's place.
    const int n = finalOrder(cup, s);
    const uint16_t club = s.userClub;
    const uint16_t *at = std::find(s.finalOrder, s.finalOrder + n, club);
    if (at == s.finalOrder + n) {
        PRINT_print(PRINT_ALERT, "ERROR: TM Season team not ranked!!!\n");
        // Not fatal: processing goes on, and a cup win in step 8 can still give the club a
        // continental entry.
        s.userPlace = -1;
    } else {
        s.userPlace = (int16_t)(at - s.finalOrder);
    }
    // 3. Promotion from the lower division (one draw always) and relegation.
    std::memset(s.lowerPromoted, 0, sizeof s.lowerPromoted);
    std::memset(s.promoted, 0, sizeof s.promoted);
    std::memset(s.relegated, 0, sizeof s.relegated);
    // Drawn even when there is no lower division, so the generator advances equally in both cases.
    const uint16_t start = TM_random(cup, "promotion");
    const int lower = std::min<int>(s.lowerCount, TMSEASON_LOWER);
    // A window never takes a club twice: at most the division's clubs go up.
    const int up = lower ? std::min<int>({s.promotionCount, 5, lower}) : 0;
    for (int k = 0; k < up; k++) {
        // Takes neighbouring slots from a random start, wrapping at the end: with start 14, eight
        // clubs and three going up, 14 % 8 = 6 gives slots 6, 7 and 0.
        const int i = (start % lower + k) % lower;
        s.promoted[k] = s.lower[i];
        s.lowerPromoted[i] = 1;
    }
    // Four is the room of the relegated list. The last club is stored first: with 18 teams and
    // three going down, places 17, 16 and 15 counted from 0.
    const int down = std::min<int>({s.relegationCount, 4, n});
    for (int k = 0; k < down; k++)
        s.relegated[k] = s.finalOrder[n - 1 - k];
    // 4. The cups.
    const int was = s.continentalStatus;
    s.cupWinner = TM_getWinner(cup, 1);
    s.cupRunnerUp = TM_getRunnerUp(cup, 1);
    // Competition 2 counts only if the user's club had a continental status this season; otherwise
    // the winner is 0, meaning no club.
    s.continentalWinner = was && cup->compCount > 2 ? TM_getWinner(cup, 2) : 0;
    const uint16_t W = s.continentalWinner, D = s.cupWinner;
    // 5. Honours.
    for (int i = 0; i < 6; i++)
        s.topSix[i] = i < n ? s.finalOrder[i] : 0;
    const uint16_t champion = n ? s.finalOrder[0] : 0;
    // The honours add up instead of excluding each other: a treble winner also passes the tests
    // below and ends with 1 + 2 + 4 + 8 + 16 + 64 = 95.
    if (champion && champion == D && champion == W)
        setHonour(s, champion, TM_HONOUR_TREBLE);
    if (champion && champion == D)
        setHonour(s, champion, TM_HONOUR_DOUBLE);
    if (D && D == W)
        setHonour(s, D, TM_HONOUR_CUPS);
    setHonour(s, W, TM_HONOUR_CONTINENTAL);
    setHonour(s, champion, TM_HONOUR_CHAMPION);
    setHonour(s, n > 1 ? s.finalOrder[1] : 0, TM_HONOUR_RUNNER_UP);
    setHonour(s, D, TM_HONOUR_CUP);
    // 6. Next season's league order; the relegated take the promoted clubs'
    // places in the lower division.
    std::memset(s.nextOrder, 0, sizeof s.nextOrder);
    // The promoted take the last places: with 18 teams and three going up, places 0 to 14 keep
    // their order and 15 to 17 get the newcomers.
    const int stay = std::max(0, n - up);
    std::copy(s.finalOrder, s.finalOrder + stay, s.nextOrder);
    for (int k = 0; k < up && stay + k < TMSEASON_LIST; k++)
        s.nextOrder[stay + k] = s.promoted[k];
    // Relegated clubs fill the flagged slots in slot order, not in order of promotion: with slots
    // 6, 7 and 0 flagged, the last-placed club goes into slot 0.
    for (int i = 0, k = 0; i < lower && k < down; i++)
        if (s.lowerPromoted[i])
            s.lower[i] = s.relegated[k++];
    // 7. The end test.
    const ZDTM_COMP &league = cup->comps[0];
    // Comes from the league competition's own user list, not from the record's userClub; only the
    // first user there can end the season mode by relegation.
    const uint16_t firstUser = league.userTeamCount ? league.userTeams[0] : 0;
    // Tested before the season count, so relegation in the third season is reported as relegation
    // and not as completion.
    if (firstUser && listed(s.relegated, down, firstUser))
        s.seasonMode = TM_SEASON_RELEGATED;
    else
        s.seasonMode = s.seasonNumber >= 2 ? TM_SEASON_COMPLETE : TM_SEASON_GOES_ON;
    cup->seasonOver = s.seasonMode != TM_SEASON_GOES_ON;
    // 8. Where the user's club plays next season.
    s.forcedFirstCount = s.forcedSecondCount = s.forcedDirectCount = 0;
    s.continentalStatus = 0;
    s.directEntry = 0;
    // The first matching place decides, and 255 marks an entry not in use.
    for (int k = 0; k < 6; k++)
        if (lg.places[k].place != 255 && lg.places[k].place == s.userPlace) {
            s.directEntry = lg.places[k].direct;
            s.continentalStatus = lg.places[k].status;
            break;
        }
    // Tested first, so winning the champions' cup gives direct entry whatever the league place
    // brought.
    if (was == 2 && W == club) {
        s.continentalStatus = 2;
        s.directEntry = 1;
        force(s.forcedDirect, s.forcedDirectCount, club);
    } else if (s.continentalStatus == 2) {
        if (s.directEntry)
            force(s.forcedDirect, s.forcedDirectCount, club);
        else
            force(s.forcedFirst, s.forcedFirstCount, club);
    } else if (s.continentalStatus == 1) {
        force(s.forcedSecond, s.forcedSecondCount, club);
    } else if ((W == club && was == 1) || (W != club && D == club)) {
        // Reached only when the league place gave no entry: winning the second cup or the domestic
        // cup then earns a place in the second cup.
        s.continentalStatus = 1;
        s.directEntry = 0;
        force(s.forcedSecond, s.forcedSecondCount, club);
    }
    // 9. The clubs sent with it.
    s.sentCount = 0;
    std::memset(s.sent, 0, sizeof s.sent);
    std::memset(s.sentDirect, 0, sizeof s.sentDirect);
    for (int k = 0; k < 6; k++) {
        const TMLeaguePlace &p = lg.places[k];
        if (p.place == 255 || p.place >= n)
            continue;
        const uint16_t team = s.finalOrder[p.place];
        // Only clubs with the same status as the user's club go along, since step 11 draws just
        // the competition that club will play in.
        if (team == club || p.status != s.continentalStatus)
            continue;
        if (p.status == 2 && p.direct)
            force(s.forcedDirect, s.forcedDirectCount, team);
        else if (p.status == 2)
            force(s.forcedFirst, s.forcedFirstCount, team);
        else
            force(s.forcedSecond, s.forcedSecondCount, team);
        s.sent[s.sentCount] = team;
        s.sentDirect[s.sentCount] = p.direct;
        s.sentCount++;
    }
    // 10. The title holders.
    if (was == 2 && s.continentalStatus == 2 && W && W != club &&
        !listed(s.forcedFirst, s.forcedFirstCount, W) && !listed(s.forcedDirect, s.forcedDirectCount, W))
        force(s.forcedDirect, s.forcedDirectCount, W);
    // The domestic cup winner is added only when the second cup is to be drawn. It may already be
    // listed through its league place, hence the check.
    if (s.continentalStatus == 1 && D && D != club && !listed(s.forcedSecond, s.forcedSecondCount, D))
        force(s.forcedSecond, s.forcedSecondCount, D);
    // 11. Next season's fields.
    if (s.continentalStatus == 2) {
        // The first stage must be drawn before the direct entrants, whose draw reads this list to
        // keep its teams out.
        TM_drawChampionsCupField(cup);
        TM_drawDirectEntrants(cup);
    } else if (s.continentalStatus == 1) {
        TM_drawSecondCupField(cup);
    }
    // 12. The season counted, its carried fields into the request.
    s.seasonNumber++;
    TM_storeSeasonFields(cup);
}

uint16_t TM_drawFreeTeam(ZDTM_CUP *cup, const uint16_t *teams, int n, const uint16_t *taken, int takenCount,
                         const uint16_t *takenToo, int takenTooCount)
{
    // An empty list is answered without advancing the generator.
    if (n <= 0)
        return 0;
    auto isTaken = [&](uint16_t t) {
        return listed(taken, takenCount, t) || (takenToo && listed(takenToo, takenTooCount, t));
    };
    uint16_t v = TM_random(cup, "field team");
    // Up to 17 draws in all, the first and 16 repeats. Each repeat uses up a generator value, so
    // changing the limit can change later draws too.
    for (int tries = 1; isTaken(teams[v % n]) && tries <= TM_FIELD_REDRAWS; tries++)
        v = TM_random(cup, "field team");
    // Starts at the last draw itself, so a free team is returned at once. With 18 teams and v = 40
    // the walk begins at 40 % 18 = 4, runs to 17 and wraps to 0 through 3, testing each team once.
    for (int k = 0; k < n; k++) {
        const uint16_t t = teams[(v % n + k) % n];
        if (!isTaken(t))
            return t;
    }
    return 0;
}

int TM_drawLeaguePair(ZDTM_CUP *cup, const uint16_t *teams, int n, int sent, uint16_t out[2])
{
    if (n <= 0 || sent <= 0)
        return 0;
    // Both values are drawn even when the league sends one team; b then uses up a generator value
    // without affecting the answer.
    const uint16_t a = TM_random(cup, "first field a");
    uint16_t b = TM_random(cup, "first field b");
    // A league of one team has no second team to draw.
    for (int tries = 1; n > 1 && b % n == a % n && tries <= TM_FIELD_REDRAWS; tries++)
        b = TM_random(cup, "first field b");
    out[0] = teams[a % n];
    if (sent < 2 || n < 2)
        return 1;
    // If the redraws never left a's place, the next one is taken: with 18 teams and a on 17, (17 +
    // 1) % 18 gives 0.
    out[1] = b % n != a % n ? teams[b % n] : teams[(a % n + 1) % n];
    return 2;
}

void TM_drawChampionsCupField(ZDTM_CUP *cup)
{
    TMSeason &s = *TM_season();
    Field f = startField(s.champsFirst, kFirstField, s.forcedFirst, s.forcedFirstCount);
    eachOtherLeague(s, [&](const TMLeagueInfo &lg, const std::vector<uint16_t> &teams) {
        uint16_t pair[2];
        // A league gives at most two teams here, even if firstSent is larger.
        const int k = TM_drawLeaguePair(cup, teams.data(), (int)teams.size(), lg.firstSent, pair);
        for (int i = 0; i < k; i++)
            f.add(pair[i]);
    });
    fillFrom(f, TM_FILLER_FIRST, TM_FILLER_FIRST_COUNT, nullptr);
    finishField(cup, f, 31, "champions' cup first stage");
}

void TM_drawDirectEntrants(ZDTM_CUP *cup)
{
    TMSeason &s = *TM_season();
    // Views the first-stage list as a full field of 32, so that list must already be drawn. Its
    // teams are barred from the direct places, both in the draws and among the fillers.
    const Field first{s.champsFirst, kFirstField, kFirstField};
    Field f = startField(s.champsDirect, kDirectField, s.forcedDirect, s.forcedDirectCount);
    eachOtherLeague(s, [&](const TMLeagueInfo &lg, const std::vector<uint16_t> &teams) {
        for (int k = 0; k < lg.directSent; k++) {
            const uint16_t t =
                TM_drawFreeTeam(cup, teams.data(), (int)teams.size(), f.teams, f.count, first.teams, first.count);
            // Zero means the whole league is taken; the place stays open for later leagues or the
            // fillers.
            if (t)
                f.add(t);
        }
    });
    fillFrom(f, TM_FILLER_DIRECT, TM_FILLER_DIRECT_COUNT, &first);
    finishField(cup, f, 15, "champions' cup direct entrants");
}

void TM_drawSecondCupField(ZDTM_CUP *cup)
{
    TMSeason &s = *TM_season();
    Field f = startField(s.secondField, kSecondField, s.forcedSecond, s.forcedSecondCount);
    // A round takes at most one team from each league, so a field that runs full is shared out
    // instead of being used up by the first leagues. Draws continue after the 32nd team, but add
    // drops their teams.
    for (int round = 0; round < kSecondRounds; round++)
        eachOtherLeague(s, [&](const TMLeagueInfo &, const std::vector<uint16_t> &teams) {
            const uint16_t t = TM_drawFreeTeam(cup, teams.data(), (int)teams.size(), f.teams, f.count);
            if (t)
                f.add(t);
        });
    // There is no filler list for this cup, so places the three rounds leave open become byes
    // directly.
    finishField(cup, f, 31, "second cup");
}

int TM_nextSeason(ZDTM_CUP *cup)
{
    TM_processSeason(cup);
    if (TM_season()->seasonMode != TM_SEASON_GOES_ON)
        return 0;
    cup->request.keepState = 0;
    // Copied after processing, which stored the carried fields in it. The new seeds and
    // loadScripts are set on the copy, leaving the context's request as it is until creation.
    TMRequest next = cup->request;
    // A fixed step gives the next season other draws while keeping them repeatable from the first
    // seeds; the unsigned sum wraps on overflow.
    for (uint32_t &seed : next.seeds)
        seed += 111;
    DB_clearPlayerStats();
    next.loadScripts = 1;
    return TM_create(cup, &next) >= 0 ? 1 : 0;
}

// Setting a bit again changes nothing, so this can be called repeatedly during a season. The
// counts are tested first because a cup may have fewer than three competitions. TM_processSeason
// clears the marks at the season's end.
void TM_markCupWinners(ZDTM_CUP *cup)
{
    TMSeason &s = *TM_season();
    if (cup->compCount > 1 && cup->comps[1].finished)
        setHonour(s, TM_getWinner(cup, 1), TM_WON_DOMESTIC_CUP);
    if (cup->compCount > 2 && cup->comps[2].finished)
        setHonour(s, TM_getWinner(cup, 2), TM_WON_CONTINENTAL_CUP);
}

int TM_participantStatus(uint16_t team)
{
    const TMSeason &s = *TM_season();
    const int n = std::min<int>(s.participantCount, TMSEASON_LIST);
    for (int i = 0; i < n; i++)
        if (s.participants[i] == team)
            return s.participantStatus[i];
    // Tells an outsider from a participant without honours, whose status is 0.
    return -1;
}
