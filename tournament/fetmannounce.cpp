// The announcements after a competition match: one pending message built by
// checks in a fixed order (a later check may replace it), or a message shown
// at once; the announcement words remember what was said.
#include "tournament/fetmannounce.h"

#include "cmn/wstr.h"
#include "data/text.h"
#include "frontend/msgbox.h"
#include "frontend/screens/rewards.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/fehelp.h"
#include "shell/options.h"
#include "tournament/fetm.h"
#include "tournament/tm.h"
#include "tournament/tmquery.h"
#include "tournament/tmrank.h"
#include "tournament/tmseason.h"
#include "tournament/tmstate.h"

#include <cstdint>
#include <cstring>

namespace {

// TROPHY is negative so that it cannot be mistaken for the 0 that marks an empty pending message.
// showPending must catch it before any TEXT_get, because it is not a text id.
enum {
    TEXT_CHARS = 512,
    NAME_CHARS = 128,
    TROPHY = -1, // the trophy message: no text of its own
    TXT_TROPHY_SAVE = 7213,
    LANGUAGE_HEBREW = 10,
    TEAM_RANKING_HOST = 1335,
    TXT_LEAGUE_WON = 8768, // the league won (1232 is the match popups' clean sheet)
    TXT_FINISH = 7053,       // "%s finish %s."
    TXT_FINISH_PLACE = 8772, // "%s finish %s in place %d."
};

// Announcement words.
enum {
    // Most words are latches: 0 until the message is dealt with, then 1, so a repeated call moves
    // on to the next check. The two cursors count clubs instead.
    A_COMP1 = 1,
    A_COMP2 = 2,
    A_NEW_SEASON = 4,
    A_SEASON_END = 5,
    A_LEAGUE = 6,
    A_STAGE1 = 7,
    A_STAGE2 = 8,
    A_STAGE3 = 9, // also: the relegated clubs told
    A_RELEGATED_CURSOR = 10,
    A_PROMOTED_DONE = 11,
    A_PROMOTED_CURSOR = 12,
    A_RELEGATION = 13,
    A_MAIN = 14,
    A_FINAL = 15,
    A_USER_CHANGE = 16,
    // The kinds run from 0 to 8, so this entry takes words 18 to 26. The next word in use is 27,
    // and a tenth kind would collide with it.
    A_STAGE_KIND = 18, // + the kind
    A_RANKING_OPENING = 27,
    A_TROPHY = 28,
};

// Holds one message at a time, cleared at the start of each FETM_buildAnnouncement and read only
// by showPending in that same call.
struct Pending {
    int text; // 0 none, TROPHY the trophy message
    uint16_t subject;
    int place; // TXT_FINISH_PLACE: the place reached (from 1)
    bool hasSecond;
    char16_t second[NAME_CHARS];
};

// Working state that FETM_buildAnnouncement refills before it runs any check; the helpers below
// rely on it and must not be called outside that run. A points to the announcement words kept by
// the front end, so what is written through it outlives the call, unlike the pending message.
FEScreen *owner;
Pending pending;
int32_t *A;
ZDTM_CUP *cup;
int mode, type, R;
uint16_t U;

bool between(int v, int lo, int hi) { return v >= lo && v <= hi; }
bool hebrew() { return OPTIONS_getLanguage(OPTIONS_getCurrent()) == LANGUAGE_HEBREW; }
// Team 0 is rejected first, so a missing winner or an unfilled slot does not count as the user's.
bool userTeam(uint16_t team) { return team && TM_isUserTeam(&cup->comps[0], team); }
bool compFinished(int n) { return cup->comps[n].finished != 0; }
bool stageEnded() { return cup->stageStop != 0; }
// Either sign is enough: U among the qualified of comp 0, or U its winner. Only the first user
// team is considered here.
bool userWon() { return TM_isQualified(cup, 0, U) || TM_getWinner(cup, 0) == U; }

void teamName(char16_t *out, uint16_t team) { WSTR_strcpy(out, NAME_CHARS, FEHELP_teamName(team)); }

bool inGroups(int n, uint16_t team)
{
    const int groups = TM_getGroupCount(cup, n);
    for (int g = 0; g < groups; g++)
        for (int i = 0; i < TM_getGroupTeamCount(cup, n, g); i++)
            if (TM_getGroupTeam(cup, n, g, i) == team)
                return true;
    return false;
}

// Replaces the waiting message. The second string is copied because callers pass local buffers
// that are gone by the time showPending formats the text. The place is not touched, so a caller
// that needs it writes it afterwards.
void set(int text, uint16_t subject, const char16_t *second = nullptr)
{
    pending.text = text;
    pending.subject = subject;
    pending.hasSecond = second != nullptr;
    pending.second[0] = 0;
    if (second)
        WSTR_strcpy(pending.second, NAME_CHARS, second);
}

// A message shown at once (box -888 unless another is given).
int showText(const char16_t *text, int boxId = FETM_BOX_NEXT, int kind = 0)
{
    // The constant 1 returned below lets a check end with "return showText(...)" and so tell its
    // caller that a box is already open and the pending message must be left alone.
    MSGBOX_openText(owner, text, kind, 0, boxId, SCR_MESSAGE, 0);
    return 1;
}

// Text id with the team's name (and the second string).
void formatted(char16_t *out, int text, uint16_t team, const char16_t *second = nullptr)
{
    // The output buffer must hold TEXT_CHARS characters, since that capacity is passed on without
    // being asked from the caller.
    char16_t name[NAME_CHARS];
    teamName(name, team);
    FEHELP_formatSentence(out, TEXT_CHARS, TEXT_get(text), name, second);
}

int showFormatted(int text, uint16_t team, const char16_t *second = nullptr)
{
    char16_t out[TEXT_CHARS];
    formatted(out, text, team, second);
    return showText(out);
}

// A title line over a text with U's name.
int showUnderTitle(const char16_t *title, int text)
{
    // The joined buffer is twice the body's size, so a title of at most 64 characters, the line
    // break and a full 512-character body fit together.
    char16_t body[TEXT_CHARS], out[2 * TEXT_CHARS];
    formatted(body, text, U);
    WSTR_sprintf(out, 2 * TEXT_CHARS, u"%s\n%s", title, body);
    return showText(out);
}

// A team of a season-change list: its name and the text.
int showListTeam(uint16_t team, int text)
{
    char16_t name[NAME_CHARS], out[TEXT_CHARS];
    teamName(name, team);
    // In Hebrew the text goes before the club's name, in other languages after it.
    if (hebrew())
        WSTR_sprintf(out, TEXT_CHARS, u"%s %s", TEXT_get(text), name);
    else
        WSTR_sprintf(out, TEXT_CHARS, u"%s %s", name, TEXT_get(text));
    return showText(out);
}

// ---- 1: the ranking competitions
void rankingCompetitions()
{
    // The opening message needs a competition with no fixture played yet. Once a fixture has been
    // played, this branch stays shut even if its word is still 0, and only the finish can speak.
    if (!A[A_RANKING_OPENING] && cup->comps[0].fixturesPlayed == 0) {
        if (U == TEAM_RANKING_HOST)
            set(7202, U, FEHELP_groupName(75));
        else
            set(7201, U);
        A[A_RANKING_OPENING] = 1;
    } else if (!A[A_MAIN] && TM_isFinished(cup)) {
        const int count = TM_getRankingCount(cup);
        // The index starts at the count, one past the last entry, and keeps that value when U is
        // not in the ranking.
        int j = count;
        for (int r = 0; r < count; r++) {
            uint8_t entry[8];
            // The team id is the first two bytes of the entry, low byte first.
            if (TM_getRankingEntry(cup, entry, r) && (uint16_t)(entry[0] | entry[1] << 8) == U) {
                j = r;
                break;
            }
        }
        // The index counts from 0. The host gets 7204 only at index 0, the top. For other teams
        // indexes 0 to 19 give 7203, so the twentieth entry still gets it and the twenty-first
        // gets 7206.
        if (U == TEAM_RANKING_HOST)
            set(j > 0 ? 7207 : 7204, U);
        else
            set(j < 20 ? 7203 : 7206, U);
        A[A_MAIN] = 1;
    }
}

// U's place at the end of comp 0: 2 as the runner-up, else U's row in the
// table of the last stage's group that holds U; 0 when neither tells it.
int finalPlace()
{
    if (TM_getRunnerUp(cup, 0) == U)
        return 2;
    // Groups are searched from the highest number down, so a team listed in several gets its row
    // in the highest-numbered one. Row 0 is place 1.
    for (int g = TM_getGroupCount(cup, 0) - 1; g >= 0; g--)
        for (int i = 0; i < TM_getGroupTeamCount(cup, 0, g); i++) {
            const ZDTM_TEAMSTAT *row = TM_getTeamStat(cup, 0, g, i);
            if (row && row->team == U)
                return i + 1;
        }
    return 0;
}

// The result kind of a world-cup stage by type, round and U's place.
int worldCupKind(int j)
{
    // The answer is an index into the texts table in tournaments(), and j is a row counted from 0.
    // For example, type 39 in round 2 with U in row 1 gives kind 4, text 7509; any other row gives
    // 3, text 7210. Combinations not listed fall to kind 0, text 7209.
    switch (type) {
    case 38: return R == 1 || R == 2 ? 1 : 0;
    case 39: return R == 2 ? (j == 1 ? 4 : 3) : R == 3 ? 1 : 0;
    case 40: return R == 1 ? 3 : 0;
    case 41: return R == 1 ? (j == 0 ? 4 : 3) : R == 2 ? 1 : 0;
    case 42: return R == 1 ? (j == 4 ? 4 : 3) : 0;
    case 43: return R == 1 || R == 2 ? 3 : 0;
    default: return 0;
    }
}

// ---- 2: tournaments and custom competitions. False: nothing to say.
bool tournaments()
{
    char16_t name[NAME_CHARS];
    FETM_getTitles(name, nullptr, nullptr, 0);
    if (TM_isFinished(cup)) {
        // A win in modes 19 to 24 is told in two calls. The first sets A_TROPHY and leaves A_MAIN
        // at 0; the next passes this test and reaches the branch below, which unlocks the reward
        // and sets TXT_TROPHY_SAVE. Setting A_MAIN here would lose the second step.
        if (between(mode, 19, 24) && !A[A_TROPHY] && userWon()) {
            A[A_TROPHY] = 1;
            set(TROPHY, U);
            return true;
        }
        if (A[A_MAIN])
            return false;
        if (userWon()) {
            // These four modes give no reward, but the winner's message is still set.
            if (mode != 7 && mode != 8 && mode != 35 && mode != 36) {
                FESCR_rewards_setWon(FEHELP_modeRewardIndex(mode));
                FESCR_rewards_unlock();
            }
            set(between(mode, 19, 24) ? TXT_TROPHY_SAVE : mode == 14 || mode == 15 ? 7429 : 1229, U, name);
        } else if (between(mode, 19, 24)) {
            set(7208, U, name);
        } else if ((mode == 7 || mode == 8 || mode == 35 || mode == 36) && cup->comps[0].roundStartMode == 2) {
            set(1240, U, name);
        } else {
            // The place reached, when the competition's end tells it.
            const int place = finalPlace();
            set(place > 0 ? TXT_FINISH_PLACE : TXT_FINISH, U, name);
            // Written after set(), which does not clear it. When the place is 0 the text chosen is
            // TXT_FINISH, which has no place in it.
            pending.place = place;
        }
        A[A_MAIN] = 1;
        return true;
    }
    // While the competition is still running, there is something to say only at a stage stop.
    if (!stageEnded())
        return false;
    int v;
    if (between(mode, 19, 24)) {
        int found = -1, j = 0;
        for (int g = TM_getGroupCount(cup, 0) - 1; g >= 0 && found < 0; g--)
            for (int i = 0; i < TM_getGroupTeamCount(cup, 0, g); i++) {
                const ZDTM_TEAMSTAT *row = TM_getTeamStat(cup, 0, g, i);
                if (row && row->team == U) {
                    found = g;
                    j = i;
                    break;
                }
            }
        // U is in none of the groups, so nothing is said and no word is marked.
        if (found < 0)
            return false;
        v = worldCupKind(j);
    } else if (mode == 14) {
        if (R < 1 || R > 3)
            return false;
        v = R == 1 ? 5 : R == 2 ? 6 : 8;
    } else {
        if (R != 1)
            return false;
        v = 7;
    }
    // Indexed by the kind worked out above. Entry 2 is a filler: no branch produces kind 2, and
    // text 0 would mean no message.
    static const int texts[9] = {7209, 7211, 0, 7210, 7509, 6620, 1223, 1226, 1224};
    // The latch is per kind, not per round. Type 43 gives kind 3 in both rounds 1 and 2, so the
    // second is silent unless the words have been reset in between.
    if (A[A_STAGE_KIND + v])
        return false;
    A[A_STAGE_KIND + v] = 1;
    set(texts[v], U, name);
    return true;
}

// The stage message of the cups (modes 9 and 13).
void cupStageMessage()
{
    if (stageEnded() && R == 1 && !A[A_STAGE1]) {
        set(1226, U);
        A[A_STAGE1] = 1;
    }
}

// ---- 3-5: the under-22 competition and the cups
int cups()
{
    // The modes tested here exclude one another. The message is left pending, except for the win
    // in type 36, which is shown at once and is the only way this returns 1. The subject is the
    // winner w when that is a user team, which need not be U.
    if (mode == 12 && !A[A_MAIN] && compFinished(0)) {
        const uint16_t w = TM_getWinner(cup, 0);
        if (userTeam(w))
            set(6076, w);
        else
            set(1241, U);
        A[A_MAIN] = 1;
    }
    if (mode == 13 && !A[A_MAIN]) {
        if (compFinished(0)) {
            set(userTeam(TM_getWinner(cup, 0)) ? 1227 : 1241, U);
            A[A_MAIN] = 1;
        } else if (inGroups(0, U)) {
            cupStageMessage();
        }
    }
    if (mode == 9 && !A[A_MAIN]) {
        const bool done = compFinished(0);
        // The winner is asked for only once the competition is finished; until then 0 stands in,
        // which userTeam rejects.
        const uint16_t w = done ? TM_getWinner(cup, 0) : 0;
        if (type == 35) {
            if (done) {
                set(userTeam(w) ? 1227 : 1241, U);
                A[A_MAIN] = 1;
            } else if (inGroups(0, U)) {
                cupStageMessage();
            }
        } else if (type == 36) {
            // This sentence takes text 3231 as its second string and bypasses the pending message.
            // A_MAIN is set before showing it, so the next call does not repeat it.
            if (done && userTeam(w)) {
                A[A_MAIN] = 1;
                char16_t winner[NAME_CHARS], out[TEXT_CHARS];
                teamName(winner, w);
                FEHELP_formatSentence(out, TEXT_CHARS, TEXT_get(1138), winner, TEXT_get(3231));
                return showText(out);
            }
            if (done) {
                set(1241, U);
                A[A_MAIN] = 1;
            } else if (inGroups(0, U)) {
                cupStageMessage();
            }
        } else if (type == 37) {
            if (done) {
                set(userTeam(w) ? 1225 : 1241, U);
                A[A_MAIN] = 1;
            } else if (inGroups(0, U) && stageEnded()) {
                // Each of the three rounds has its own word, so all three messages can appear in
                // the course of one competition.
                if (R == 1 && !A[A_STAGE1]) {
                    set(6620, U);
                    A[A_STAGE1] = 1;
                } else if (R == 2 && !A[A_STAGE2]) {
                    set(1223, U);
                    A[A_STAGE2] = 1;
                } else if (R == 3 && !A[A_STAGE3]) {
                    set(1224, U);
                    A[A_STAGE3] = 1;
                }
            }
        }
    }
    return 0;
}

bool inList(const uint16_t *list, int n, uint16_t team)
{
    for (int i = 0; i < n; i++)
        if (list[i] == team)
            return true;
    return false;
}

// How many clubs a league sends down, by its database group.
int relegatedBy(int group)
{
    // The season's last step uses this count to decide how many rows to read from the bottom of
    // the final table.
    switch (group) {
    case 4: case 10: case 28: case 41: case 56: case 189: return 2;
    case 31: return 4;
    case 50: case 80: return 1;
    case 39: case 83: return 0;
    default: return 3;
    }
}

// ---- 6: the season. 1 when a message was shown at once.
int season()
{
    // The steps run in a fixed order, and the first that shows a box returns, so at most one
    // appears per call. Steps further down get their turn on a later call, when the words of the
    // earlier ones are set. Step a only fills the pending message and lets the rest run.
    const TMSeason *record = TM_season();
    const bool worldCupLeague = type == 12 || type == 20;
    char16_t lines[3][FETM_TITLE_CHARS];
    FETM_getTitles(lines[0], lines[1], lines[2], 0);
    // a
    if (worldCupLeague) {
        if (compFinished(0)) {
            if (!A[A_MAIN] && (R == 1 || R == 2) && cup->comps[0].userTeamCount && cup->comps[0].userTeamStatus[0]) {
                set(1241, U);
                A[A_MAIN] = 1;
                if (stageEnded()) {
                    // The stop is cleared before advancing, and stageEnded() reads that same stop,
                    // so later tests in this call see the new state.
                    TM_clearStageStop(cup);
                    TM_advance(cup);
                }
            }
        } else {
            if (inGroups(0, U) && stageEnded() && R == 1 && !A[A_STAGE1]) {
                set(1226, U);
                A[A_STAGE1] = 1;
            }
            if (type == 20 && R == 2 && stageEnded()) {
                if (TM_userWonType20(cup) && !A[A_FINAL]) {
                    set(1239, U);
                    A[A_FINAL] = 1;
                } else if (!A[A_MAIN]) {
                    set(1241, U);
                    A[A_MAIN] = 1;
                }
            }
        }
    }
    // b, c
    for (int n = 1; n <= 2; n++) {
        // Each word is shared with step f or g below. Once a cup is marked here as ended for the
        // user, its winner check is skipped, so a cup produces one message or the other. n also
        // picks the title line that belongs to the competition.
        const int word = n == 1 ? A_COMP1 : A_COMP2;
        const ZDTM_COMP &c = cup->comps[n];
        if (!A[word] && n < cup->compCount && c.userTeamCount && c.userTeamStatus[0]) {
            A[word] = 1;
            return showUnderTitle(lines[n], 1241);
        }
    }
    // d
    if (A[A_NEW_SEASON] == 1) {
        if (!A[A_USER_CHANGE] && record->seasonNumber) {
            // Marked before the lists are searched, so they are looked at once even when U is in
            // none of them.
            A[A_USER_CHANGE] = 1;
            if (inList(record->forcedFirst, TMSEASON_FORCED, U) || inList(record->forcedDirect, TMSEASON_FORCED, U))
                return showFormatted(1238, U);
            if (inList(record->forcedSecond, TMSEASON_FORCED, U))
                return showFormatted(1234, U);
        }
        // The counts are capped so that the cursors cannot index past entry 3 of the relegated
        // list or entry 4 of the promoted one.
        const int relegated = record->relegationCount < 4 ? record->relegationCount : 4;
        const int promoted = record->promotionCount < 5 ? record->promotionCount : 5;
        if (!A[A_STAGE3] && !worldCupLeague) {
            // One club is shown per call and the cursor moves on. With 3 relegated clubs, three
            // calls show entries 0, 1 and 2; the fourth sets A_STAGE3 and goes on to step e. The
            // promoted list is in the else branch, so it starts only on the call after that.
            if (A[A_RELEGATED_CURSOR] < relegated)
                return showListTeam(record->relegated[A[A_RELEGATED_CURSOR]++], 1236);
            A[A_STAGE3] = 1;
        } else if (!A[A_PROMOTED_DONE] && !worldCupLeague) {
            if (A[A_PROMOTED_CURSOR] < promoted)
                return showListTeam(record->promoted[A[A_PROMOTED_CURSOR]++], 1237);
            A[A_PROMOTED_DONE] = 1;
        }
    }
    // e
    if (compFinished(0) && !A[A_LEAGUE]) {
        // Marked before the winner is known to be a user team, so a league won by someone else
        // also closes this check. Steps f and g do the same.
        A[A_LEAGUE] = 1;
        // For types 12 and 20 in stage 2 the top row is read from group 6 instead of group 0.
        const int g = worldCupLeague && cup->comps[0].stageIndex == 2 ? 6 : 0;
        const ZDTM_TEAMSTAT *top = TM_getTeamStat(cup, 0, g, 0);
        if (top && userTeam(top->team))
            return showFormatted(TXT_LEAGUE_WON, U);
    }
    // f
    if (cup->compCount > 1 && compFinished(1) && !A[A_COMP1]) {
        A[A_COMP1] = 1;
        if (userTeam(TM_getWinner(cup, 1)))
            return showUnderTitle(lines[1], 1239);
    }
    // g
    const int continental = TM_getContinentalStatus();
    if (cup->compCount > 2 && compFinished(2) && !A[A_COMP2]) {
        A[A_COMP2] = 1;
        if (userTeam(TM_getWinner(cup, 2))) {
            // The continental status picks the form: 2 gives text 1225 alone, 1 gives the
            // competition's title over a sentence naming it, and any other value gives the title
            // over text 1225.
            if (continental == 2)
                return showFormatted(1225, U);
            if (continental == 1) {
                char16_t name[NAME_CHARS], body[TEXT_CHARS], out[2 * TEXT_CHARS];
                teamName(name, U);
                FEHELP_formatSentence(body, TEXT_CHARS, TEXT_get(1138), name, lines[2]);
                WSTR_sprintf(out, 2 * TEXT_CHARS, u"%s\n%s", lines[2], body);
                return showText(out);
            }
            return showUnderTitle(lines[2], 1225);
        }
    }
    // h
    if (continental == 2 && cup->compCount > 2 && inGroups(2, U)) {
        const int stage = cup->comps[2].stageIndex;
        if (stage == 2 && !A[A_STAGE1]) {
            A[A_STAGE1] = 1;
            return showFormatted(1223, U);
        }
        if (stage == 3 && !A[A_FINAL]) {
            A[A_FINAL] = 1;
            return showFormatted(1224, U);
        }
    }
    // i: the bottom clubs of the league as it ended, and the user's fate.
    if (A[A_SEASON_END] == 1 && !A[A_RELEGATION]) {
        // The loop fills at most the first three slots from the bottom of the table, so the fourth
        // is taken from the season record. With 20 clubs and 3 going down, rows 19, 18 and 17 are
        // read. Slots left at 0 are harmless because userTeam rejects 0.
        uint16_t down[4] = {0, 0, 0, record->relegated[3]};
        const int count = TM_getGroupTeamCount(cup, 0, 0);
        const int n = relegatedBy(TM_getCompDbGroup(cup));
        for (int k = 0; k < n && k < 3 && k < count; k++)
            if (const ZDTM_TEAMSTAT *row = TM_getTeamStat(cup, 0, 0, count - 1 - k))
                down[k] = row->team;
        A[A_RELEGATION] = 1;
        const bool userDown = userTeam(down[0]) || userTeam(down[1]) || userTeam(down[2]) || userTeam(down[3]);
        char16_t out[TEXT_CHARS];
        // Whether the user went down matters only while the season number is below 2. From 2 on,
        // text 1240 is shown with the FETM_BOX_RELEGATED box either way.
        if (record->seasonNumber < 2 && userDown) {
            formatted(out, 1233, U);
            return showText(out, FETM_BOX_RELEGATED, 0);
        }
        if (record->seasonNumber < 2) {
            formatted(out, 1235, U);
            return showText(out, FETM_BOX_SEASON_END, 5);
        }
        formatted(out, 1240, U);
        return showText(out, FETM_BOX_RELEGATED, 0);
    }
    return 0;
}

// ---- 7
int showPending()
{
    if (!pending.text)
        return 0;
    const bool trophy = pending.text == TROPHY || pending.text == TXT_TROPHY_SAVE;
    char16_t out[TEXT_CHARS];
    out[0] = 0;
    if (pending.text == TROPHY) {
        // TROPHY borrows the text of the save message for the plain box; the other display below
        // receives a null text for it instead.
        WSTR_strcpy(out, TEXT_CHARS, TEXT_get(TXT_TROPHY_SAVE));
    } else if (pending.text == TXT_FINISH_PLACE) {
        char16_t name[NAME_CHARS];
        teamName(name, pending.subject);
        // Formatted here rather than through formatted(), because this text takes a third
        // argument, the place as a number.
        WSTR_sprintf(out, TEXT_CHARS, TEXT_get(TXT_FINISH_PLACE), name, pending.second, pending.place);
    } else
        formatted(out, pending.text, pending.subject, pending.hasSecond ? pending.second : nullptr);
    // In modes 19 to 24 a message goes to the separate message screen when comp 0 has qualified
    // teams. TXT_TROPHY_SAVE is kept out, so the second step of a win uses the ordinary box with
    // the trophy kind and box id.
    if (between(mode, 19, 24) && pending.text != TXT_TROPHY_SAVE && TM_getQualifiedCount(cup, 0) > 0) {
        FESCR_message3_setText(pending.text == TROPHY ? nullptr : out);
        return FESCR_message3_open(owner);
    }
    MSGBOX_openText(owner, out, trophy ? 25 : 0, 0, trophy ? FETM_BOX_TROPHY : FETM_BOX_NEXT, SCR_MESSAGE, 0);
    return 1;
}

} // namespace

// Builds and shows at most one announcement for the current state; 0 means there was nothing to
// show. Progress lies in the announcement words, so calling again continues with what has not been
// said.
int FETM_buildAnnouncement(FEScreen *screen)
{
    cup = FETM_getContext();
    if (!cup)
        return 0;
    owner = screen;
    // Cleared on each call, so a message that was set but not shown does not carry over to the
    // next one.
    pending = Pending{};
    A = FETM_getAnnouncements();
    mode = OPTIONS_getGameMode(OPTIONS_getCurrent());
    type = TM_getCupType(cup);
    R = TM_getCompRound(cup, 0);
    U = cup->request.userTeams[0];

    if (between(mode, 25, 27)) {
        rankingCompetitions();
        return showPending();
    }
    // These modes are handled entirely by tournaments(), and a false answer ends the call without
    // looking at the pending message.
    if (mode == 7 || mode == 8 || mode == 14 || mode == 15 || between(mode, 19, 24) || between(mode, 28, 36))
        return tournaments() ? showPending() : 0;
    if (cups())
        return 1;
    // Runs only when cups() showed nothing. In mode 11 cups() has no branch, so the message shown
    // below, if any, is the one season() left pending.
    if (mode == 11 && season())
        return 1;
    return showPending();
}

int FETM_announce(FEScreen *screen) { return FETM_buildAnnouncement(screen); }
