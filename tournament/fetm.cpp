// The tournament front end: the competition context, starting a
// competition, the match hand-over and the state of the competition screens.
#include "tournament/fetm.h"

#include "match/stats.h"

#include "cmn/bytes.h"
#include "cmn/fileops.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "data/db.h"
#include "data/dbteam.h"
#include "data/text.h"
#include "data/feio.h"
#include "data/matchsetup.h"
#include "match/rng.h"
#include "match/stats.h"
#include "shell/options.h"
#include "tournament/tm.h"
#include "tournament/tmcreate.h"
#include "tournament/tmcustom.h"
#include "tournament/tmmatch.h"
#include "tournament/tmplace.h"
#include "tournament/tmquery.h"
#include "tournament/tmrandom.h"
#include "tournament/tmsave.h"
#include "tournament/tmseason.h"
#include "tournament/tmseasonend.h"
#include "tournament/tmstate.h"
#include "tournament/tmstats.h"
#include "tournament/tmscript.h"
#include "tournament/tmtables.h"

#include <cstring>

namespace {

// Keeps the front end's single competition context and carries it from creation through each match
// to the end. FETM_init makes an empty context, and FETM_initCup, FETM_initPreFabSeason or
// FETM_initCustomCup fills it from a TMRequest. FETM_setupMatch saves the state before a match,
// finishMatch restores it afterwards, and FETM_checkAfterMatch and FETM_advance decide and perform
// what follows. The context may be replaced around a match, so the noted competitions and
// announcements live in statics here, which TM_storeFrontEndState copies into the request and
// TM_loadCarriedFields reads back.
ZDTM_CUP *g_cup;
// Stays below TM_COMPS: the setter and TM_loadCarriedFields both turn a larger value into 0.
uint16_t g_selectedComp;
// A copy of curComp taken when the match is set up, so it can still be read after the context has
// moved on.
int16_t g_matchComp;
int16_t g_secondComp;
int16_t g_matchCupType;
// Set by FETM_checkAfterMatch: 1 when the competition is finished, 2 when it waits at a stage
// stop, 0 otherwise.
int32_t g_continueMode;
int16_t g_cupFormat; // the running competition's format word
int32_t g_announcements[FETM_ANNOUNCEMENTS];
// Six positions for each of the two sides, one byte each; the second side starts at index 6.
uint8_t g_keptPositions[12];
char16_t g_title[34];
// The custom cup's settings as little-endian fields at fixed byte offsets, not as a structure, so
// readers and writers have to agree on the offsets.
uint8_t g_customSlot[FETM_CUSTOM_SLOT_BYTES];

GameOptions *options() { return OPTIONS_getCurrent(); }

// The six seeds of "tmseeds.dat" (little-endian words); false when the
// file is absent, cannot be loaded or holds fewer than six words.
bool seedsFromFile(uint32_t *seeds)
{
    static const char kName[] = "tmseeds.dat";
    if (!FILE_exists(kName)) {
        PRINT_print(PRINT_GENERAL, "tmseeds not found\n");
        return false;
    }
    PRINT_print(PRINT_GENERAL, "tmseeds exists!\n");
    int size = 0;
    auto *data = static_cast<uint8_t *>(FILE_tryloadallocsize(kName, &size, 0));
    if (!data) {
        PRINT_print(PRINT_GENERAL, "tmseeds load failed!\n");
        return false;
    }
    PRINT_print(PRINT_GENERAL, "tmseeds loaded\n");
    // Six words of four bytes make 24. A longer file is accepted and its tail ignored; a shorter
    // one leaves the caller's seeds untouched.
    const bool whole = size >= 24;
    if (whole)
        for (int i = 0; i < 6; i++) {
            seeds[i] = bytes::getLE32(data + 4 * i);
            PRINT_print(PRINT_GENERAL, "seed %d = %d\n", i, (int)seeds[i]);
        }
    else
        PRINT_print(PRINT_ALERT, "tmseeds.dat holds %d bytes, not six seeds: ignored\n", size);
    FILE_free(data);
    return whole;
}

// The field is 512 bytes, or 256 characters. It is cleared first and takes at most 255 characters,
// so a zero ends it even for a long name, and a null name leaves it empty.
void putName(uint8_t *at, const char16_t *name)
{
    std::memset(at, 0, 512);
    for (int i = 0; name && name[i] && i < 255; i++)
        bytes::putLE16(at + 2 * i, (uint16_t)name[i]);
}

// The request's wide name from a slot's name (256 characters, zero-ended):
// as much as fits, always ended.
void nameFromSlot(char16_t *out, const uint8_t *name)
{
    int i = 0;
    for (; i < TMREQUEST_NAME_CHARS - 1; i++) {
        const uint16_t ch = bytes::getLE16(name + 2 * i);
        if (!ch)
            break;
        out[i] = (char16_t)ch;
    }
    for (; i < TMREQUEST_NAME_CHARS; i++)
        out[i] = 0;
}

// The seeds come all from the file or all from RNG_next, without mixing, because seedsFromFile
// writes nothing when it fails.
void drawSeeds(uint32_t *seeds)
{
    if (!seedsFromFile(seeds))
        for (int i = 0; i < 6; i++)
            seeds[i] = RNG_next();
}

void printSizes()
{
    PRINT_print(PRINT_GENERAL, "ZDTM_CUP = %d\n", (int)sizeof(ZDTM_CUP));
    PRINT_print(PRINT_GENERAL, "ZDTM_COMP = %d\n", (int)sizeof(ZDTM_COMP));
    PRINT_print(PRINT_GENERAL, "ZDTM_SCHEDULE = %d\n", (int)sizeof(ZDTM_SCHEDULE));
    PRINT_print(PRINT_GENERAL, "ZDTM_STAGE = %d\n", (int)sizeof(ZDTM_STAGE));
    PRINT_print(PRINT_GENERAL, "ZDTM_GROUP = %d\n", (int)sizeof(ZDTM_GROUP));
    PRINT_print(PRINT_GENERAL, "ZDTM_RULES = %d\n", (int)sizeof(ZDTM_RULES));
    PRINT_print(PRINT_GENERAL, "ZDTM_TEAMSTAT = %d\n", (int)sizeof(ZDTM_TEAMSTAT));
    PRINT_print(PRINT_GENERAL, "ZDTM_SAVESIZE_PLAYERSTATS = %d\n", TMSAVE_STATS_BYTES);
    PRINT_print(PRINT_GENERAL, "ZDTM_SAVE = %d\n", TMSAVE_BYTES);
}

} // namespace

// Replaces any earlier context, so pointers obtained from FETM_getContext before this call are no
// longer valid. If the allocation fails, g_cup is null and the functions that test it treat that
// as no competition.
void FETM_init()
{
    printSizes();
    if (g_cup)
        MEM_free(g_cup);
    g_cup = static_cast<ZDTM_CUP *>(MEM_alloc("TMCUP", (int)sizeof(ZDTM_CUP), 0));
    if (!g_cup)
        return;
    std::memset(static_cast<void *>(g_cup), 0, sizeof *g_cup);
    // Clearing alone would leave both at 0, which reads as a real competition and fixture; -1 says
    // there is none.
    g_cup->curFixtureComp = g_cup->curFixtureIndex = -1;
    TM_getComp(g_cup, 0);
    g_cup->request.compType = 0;
    g_cupFormat = 0;
}

// Mode 1 resumes a saved competition into the new context; with other modes it stays empty.
void FETM_reinitCup(int mode, int resumeArgument)
{
    FETM_init();
    if (mode == 1)
        FETM_resume(resumeArgument);
}

void FETM_purgeCup()
{
    if (!g_cup) {
        PRINT_print(PRINT_GENERAL, "POSSIBLE ERROR: FETM_purgeCup ERROR: cannot purge NULL!\n");
        return;
    }
    MEM_free(g_cup);
    // Without this, the next FETM_init would free the same block a second time.
    g_cup = nullptr;
    g_cupFormat = 0;
}

ZDTM_CUP *FETM_getContext() { return g_cup; }

// Hands out the live buffer, not a copy: what the caller writes there is what FETM_initCustomCup
// reads.
uint8_t *FETM_getCustomCupSlot() { return g_customSlot; }

int FETM_getCupFormat() { return g_cup ? g_cupFormat : 0; }

void FETM_setCupFormat(int format) { g_cupFormat = (int16_t)format; }

void FETM_setProgressCallback(void (*callback)(ZDTM_CUP *cup)) { TM_registerProgressCallback(callback); }

// Starts a competition from a request the caller has completed, seeds included, whereas the two
// functions below build their own. With no context or no request it does nothing.
void FETM_initCup(TMRequest *request)
{
    if (!g_cup || !request)
        return;
    DB_clearPlayerStats();
    FEIO_captureSettings();
    TM_create(g_cup, request);
    g_selectedComp = 0;
}

int FETM_mapGroupToCupType(int group)
{
    return TM_tableLookup(TM_GROUP_TYPES, TM_GROUP_TYPE_COUNT, group, -1);
}

// Searches the pairs backwards, by value. If a type is listed under several groups, the first in
// table order is returned; -1 means it is not listed.
int FETM_mapCupTypeToGroup(int type)
{
    for (const TMTypeGroup &p : TM_GROUP_TYPES)
        if (p.value == type)
            return p.key;
    return -1;
}

// A group other than -1 gives the competition type through the table. With -1 the team decides,
// and the three teams known here also set the game mode. The result is the creating call's answer,
// or -1 when nothing was started.
int FETM_initPreFabSeason(int group, int team)
{
    if (!g_cup)
        return -1;
    TMRequest request{};
    request.keepState = 0;
    request.loadScripts = 1;
    int type = 0;
    if (group != -1) {
        type = FETM_mapGroupToCupType(group);
    } else {
        // The qualifier series start from the team chosen.
        if (team == 974) {
            OPTIONS_setGameMode(options(), 27);
            type = 46;
        } else if (team == 1335) {
            OPTIONS_setGameMode(options(), 25);
            type = 44;
        } else if (team == 1411) {
            OPTIONS_setGameMode(options(), 26);
            type = 45;
        }
    }
    // A team not known above leaves type at 0 and is caught here. The test precedes the clearing
    // calls, so a refusal leaves the running competition and its statistics as they were.
    if (type <= 0 || type > 58) {
        // No competition of that group or team: nothing is started.
        PRINT_print(PRINT_ALERT, "FETM: group %d with team %d starts no competition\n", group, team);
        return -1;
    }
    request.compType = (uint8_t)type;
    request.userTeamCount = 1;
    request.userTeams[0] = (uint16_t)team;
    drawSeeds(request.seeds);
    TM_clearSeasonRecord();
    TM_clearStatsBlock();
    DB_clearPlayerStats();
    FEIO_captureSettings();
    // The mode is read only now because the qualifier branches above may have changed it.
    const int answer = OPTIONS_getGameMode(options()) == 11 ? TM_startPrefabSeason(g_cup, &request)
                                                            : TM_create(g_cup, &request);
    g_selectedComp = 0;
    if (answer >= 0) {
        if (g_cup->compType == 36) {
            TM_redrawGroups(g_cup);
        } else if (g_cup->compType == 37 && TM_groupListsTeam(66, (uint16_t)team)) {
            // A direct entrant starts in the second stage.
            TM_advance(g_cup);
            // The first advance can halt at a stage stop; clearing it and advancing again takes
            // the direct entrant past that halt.
            if (g_cup->stageStop) {
                g_cup->stageStop = 0;
                TM_advance(g_cup);
            }
        }
    }
    FETM_resetAnnouncements();
    return answer;
}

// Checks the settings themselves first, then that the key's group has enough teams: a cup for 20
// with a group of 18 is refused. Each refusal is both logged and left for TM_scriptError.
int FETM_checkCustomCup(const uint8_t *slot)
{
    const char *field = "";
    if (!TM_checkCustomSettings(slot, &field)) {
        PRINT_print(PRINT_ALERT, "custom cup refused: its %s is not one the custom cup screen offers\n", field);
        TM_setScriptError("custom cup refused: %s", field);
        return 0;
    }
    const int key = bytes::getLE16(slot + TMCUSTOM_KEY);
    const uint32_t teams = bytes::getLE32(slot + TMCUSTOM_TEAMS);
    const int listed = DB_listGroupTeams((uint32_t)key);
    if (listed < (int)teams) {
        PRINT_print(PRINT_ALERT, "custom cup refused: its key, group %d, holds %d teams, not %u\n", key, listed,
                    teams);
        TM_setScriptError("custom cup refused: key");
        return 0;
    }
    return 1;
}

// Builds a request from the custom slot and creates the competition. Game modes 35 and 36 compile
// a script and run as type 47; other modes use the generated types 32 and 33. Returns 1 on success
// and 0 on refusal.
int FETM_initCustomCup(int team)
{
    if (!g_cup)
        return 0;
    uint8_t *w = g_customSlot;
    if (!FETM_checkCustomCup(w))
        return 0;
    TMRequest request{};
    request.keepState = 0;
    GameOptions *o = options();
    const int mode = OPTIONS_getGameMode(o);
    const int format = bytes::getLE16(w + TMCUSTOM_FORMAT);
    const uint16_t key = bytes::getLE16(w + TMCUSTOM_KEY);
    bool seeded = false;
    if (mode == 35 || mode == 36) {
        request.loadScripts = 1;
        request.customGroup = key;
        for (uint32_t &seed : request.seeds)
            seed = RNG_next();
        // The seeds file, when there is one, is read before the script is
        // compiled: the compiled script and the competition then draw from
        // the same seeds, as a saved game's restore does.
        seeded = seedsFromFile(request.seeds);
        TM_seedRandom(g_cup, request.seeds);
        // A new competition crosses the groups into the knock-out; the
        // request keeps the copy compiled, so that its saved games replay it.
        uint8_t settings[TMCUSTOM_SETTINGS_BYTES];
        // The crossed flag is added to a local copy, so the slot itself keeps the settings as they
        // were chosen.
        std::memcpy(settings, w, sizeof settings);
        bytes::putLE16(settings + TMCUSTOM_DRAW,
                       (uint16_t)(bytes::getLE16(settings + TMCUSTOM_DRAW) | TMCUSTOM_DRAW_CROSSED));
        if (!TM_buildCustomScript(settings, g_cup)) {
            PRINT_print(PRINT_ALERT, "custom cup refused: %s\n", TM_scriptError());
            return 0;
        }
        TM_fillCustomRequest(&request);
        // The format decides the mode from here on, while the local mode keeps the one on entry,
        // which the seed test further down relies on.
        OPTIONS_setGameMode(o, format == 1 ? 36 : 35);
        request.compType = 47;
    } else {
        request.compType = format == 2 ? 33 : 32;
    }
    uint8_t *gen = request.generated;
    gen[TMGEN_TEAMS] = (uint8_t)bytes::getLE32(w + TMCUSTOM_TEAMS);
    request.userTeamCount = 1;
    request.userTeams[0] = (uint16_t)team;
    // Lists the group again because the loop below reads the teams from the DBT_SORT_TEAM table,
    // and so it does not depend on what an earlier listing left there.
    const int listed = DB_listGroupTeams(key);
    DbTable *list = DB_table(DBT_SORT_TEAM);
    if (listed > TMREQUEST_GENERATED_TEAMS)
        PRINT_print(PRINT_ALERT, "custom cup: group %u lists %d teams; the first %d taken\n", key, listed,
                    TMREQUEST_GENERATED_TEAMS);
    for (int i = 0; i < listed && i < TMREQUEST_GENERATED_TEAMS; i++)
        request.generatedTeams[i] = (uint16_t)DB_listAt(list, i);
    request.customGroup = key;
    gen[TMGEN_GROUPS] = (uint8_t)bytes::getLE16(w + TMCUSTOM_GROUPS);
    gen[TMGEN_QUALIFIERS] = (uint8_t)bytes::getLE16(w + TMCUSTOM_THROUGH);
    gen[TMGEN_KNOCKOUT_LEGS] = (uint8_t)bytes::getLE16(w + TMCUSTOM_TIE_LEGS);
    gen[TMGEN_FINAL_LEGS] = (uint8_t)bytes::getLE16(w + TMCUSTOM_FINAL_LEGS);
    // The slot holds two sets of league legs, start month and name. Mode 8 uses those at 8, 10 and
    // 12, other modes those at 532, 534 and 536.
    if (OPTIONS_getGameMode(o) == 8) {
        nameFromSlot(request.name, w + 12);
        gen[TMGEN_LEAGUE_LEGS] = (uint8_t)bytes::getLE16(w + 8);
        gen[TMGEN_START_MONTH] = (uint8_t)bytes::getLE16(w + 10);
    } else {
        nameFromSlot(request.name, w + 536);
        gen[TMGEN_LEAGUE_LEGS] = (uint8_t)bytes::getLE16(w + 532);
        gen[TMGEN_START_MONTH] = (uint8_t)bytes::getLE16(w + 534);
    }
    // The request's format byte: 0 league, 1 groups then knock-out, 2
    // knock-out (the slot's own numbers are 2, 0 and 1).
    gen[TMGEN_FORMAT] = (uint8_t)(format == 2 ? 0 : format == 0 ? 1 : 2);
    // For modes 35 and 36 the script was already compiled with the request's seeds; drawing again
    // would give the competition different ones.
    if (mode != 35 && mode != 36 && !seeded)
        drawSeeds(request.seeds);
    DB_clearPlayerStats();
    FEIO_captureSettings();
    const int answer = TM_create(g_cup, &request);
    g_selectedComp = 0;
    // Done before the answer is tested, so the compiled script is released when creation fails as
    // well.
    if (request.compType == 47)
        TM_freeCustomScript();
    FETM_resetAnnouncements();
    if (answer < 0) {
        PRINT_print(PRINT_ALERT, "custom cup: not created: %s\n", TM_scriptError());
        return 0;
    }
    TM_redrawGroups(g_cup);
    return 1;
}

// Writes the defaults for both sets of fields. The offsets have to match those FETM_initCustomCup
// reads.
void FETM_resetCustomCupSetup()
{
    uint8_t *w = g_customSlot;
    const char16_t *name = TEXT_get(6580);
    bytes::putLE16(w + 0, 0xFFFF);
    bytes::putLE16(w + 2, 0);
    bytes::putLE32(w + 4, 20);
    bytes::putLE16(w + 8, 1);
    bytes::putLE16(w + 10, 5);
    // The name fills 512 bytes, 12 to 523, so the next field starts at 524. The second name
    // likewise runs from 536 to 1047.
    putName(w + 12, name);
    bytes::putLE16(w + 524, 0);
    bytes::putLE32(w + 528, 32);
    bytes::putLE16(w + 532, 1);
    bytes::putLE16(w + 534, 5);
    putName(w + 536, name);
    bytes::putLE16(w + 1048, 0);
    bytes::putLE16(w + 1050, 8);
    bytes::putLE16(w + 1052, 2);
    bytes::putLE16(w + 1054, 1);
    bytes::putLE16(w + 1056, 1);
}

void FETM_keepMatchPositions()
{
    if (!g_cup)
        return;
    const int t = g_cup->compType;
    if (t == 1 || t == 2 || t == 3 || t == 34 || t == 59 || TM_getStageKind(g_cup, g_cup->curComp) != 0)
        return;
    for (int s = 0; s < 2; s++) {
        // posIfWinA is used as the first of six consecutive int32_t fields. Reordering them or
        // inserting one between them would break this function and FETM_restoreMatchPositions.
        int32_t *words = &MATCHSETUP_sides[s].posIfWinA;
        TM_predictTablePositions(g_cup, words, s);
        for (int i = 0; i < 6; i++)
            g_keptPositions[s * 6 + i] = (uint8_t)words[i];
    }
}

void FETM_restoreMatchPositions()
{
    // Widens the kept bytes back into the same six words of each side, in the order
    // FETM_keepMatchPositions stored them.
    for (int s = 0; s < 2; s++) {
        int32_t *words = &MATCHSETUP_sides[s].posIfWinA;
        for (int i = 0; i < 6; i++)
            words[i] = g_keptPositions[s * 6 + i];
    }
}

void FETM_setupMatch()
{
    if (!g_cup)
        return;
    g_matchCupType = (int16_t)TM_getCupType(g_cup);
    FETM_noteMatchComp();
    // The noted competition has to be set before this copy, and the copy made before TM_saveState,
    // or the saved request would carry the values of an earlier match.
    TM_storeFrontEndState(g_cup);
    TM_saveState(g_cup, nullptr, options(), OPTIONS_RECORD_SIZE, 0);
    TM_setupFixtureMatch(g_cup);
    // Game mode 1 fixes its own conditions, with a random 0 or 1 for the time of day. The save
    // above was given the options before these changes.
    if (OPTIONS_getGameMode(options()) == 1) {
        OPTIONS_setTimeOfDay(options(), (int)(RNG_next() & 1));
        OPTIONS_setWeather(options(), 0);
        OPTIONS_setHalfLength(options(), 0);
        OPTIONS_setHalfMinutes(options(), 1);
    }
}

namespace {

int finishMatch(int abandoned, int homeGoals, int awayGoals, GameOptions *optionsOut)
{
    if (!g_cup)
        return TM_SAVE_REFUSED;
    // Receives the restored options when the caller has no use for them, so the restore still has
    // a full record to write to.
    GameOptions kept;
    const int r = TM_restoreAfterMatch(g_cup, optionsOut ? optionsOut : &kept, OPTIONS_RECORD_SIZE, abandoned,
                                       homeGoals, awayGoals);
    // A failed restore returns its negative code before the player statistics are touched.
    if (r < 0)
        return r;
    TM_updatePlayerStatsAfterMatch(g_cup);
    return r;
}

} // namespace

int FETM_finishMatch(int abandoned, int homeGoals, int awayGoals)
{
    return finishMatch(abandoned, homeGoals, awayGoals, nullptr);
}

// Unlike FETM_finishMatch, takes the score from STATS_match itself. An abandoned match is passed
// on as 0-0 together with its flag.
int FETM_handOverMatch(int abandoned, GameOptions *optionsOut)
{
    // The type of the competition kept before the match (the front end's
    // context is a new one after a match).
    int home = 0, away = 0;
    if (g_cup && !abandoned)
        TM_keptMatchScore(&STATS_match, TM_getCupType(nullptr), &home, &away);
    return finishMatch(abandoned, home, away, optionsOut);
}

int FETM_getMatchCupType() { return g_matchCupType; }
int FETM_getCurrentComp() { return g_cup ? g_cup->curComp : 0; }

int FETM_noteMatchComp()
{
    g_matchComp = (int16_t)FETM_getCurrentComp();
    return g_matchComp;
}

int FETM_noteSecondComp()
{
    g_secondComp = (int16_t)FETM_getCurrentComp();
    return g_secondComp;
}

int FETM_getMatchComp() { return g_matchComp; }
int FETM_getSecondComp() { return g_secondComp; }
int FETM_getSelectedComp() { return g_selectedComp; }
// An index outside 0 to TM_COMPS - 1 selects competition 0.
void FETM_setSelectedComp(int comp) { g_selectedComp = (uint16_t)(comp >= 0 && comp < TM_COMPS ? comp : 0); }
int FETM_getCurrentStageKind() { return g_cup ? TM_getStageKind(g_cup, g_cup->curComp) : 0; }

void FETM_advance()
{
    if (!g_cup)
        return;
    const int type = g_cup->compType;
    // Outside game mode 11, and for types 12 and 20 in it, a single step is taken and a stage stop
    // is left standing for the caller to see.
    if (OPTIONS_getGameMode(options()) != 11 || type == 12 || type == 20) {
        TM_advance(g_cup);
        return;
    }
    // Mode 11 runs on through stage stops. One left from the last visit is cleared before the
    // first step, and the loop ends when a step raises no new stop or the competition is finished.
    do {
        if (g_cup->stageStop)
            TM_clearStageStop(g_cup);
        TM_advance(g_cup);
    } while (g_cup->stageStop && !g_cup->finished);
    TM_markCupWinners(g_cup);
}

void FETM_checkAfterMatch()
{
    MATCHSETUP_requestReset(1);
    g_continueMode = 0;
    // Being finished is tested first, so a finished competition that also has a stage stop gives
    // 1, not 2.
    if (g_cup && TM_isFinished(g_cup))
        g_continueMode = 1;
    else if (g_cup && g_cup->stageStop)
        g_continueMode = 2;
}

int FETM_getContinueMode() { return g_continueMode; }

void FETM_resetAnnouncements() { std::memset(g_announcements, 0, sizeof g_announcements); }
int32_t *FETM_getAnnouncements() { return g_announcements; }

void TM_storeFrontEndState(ZDTM_CUP *cup)
{
    if (!cup)
        return;
    TMRequest &r = cup->request;
    r.feMatchComp = (uint16_t)g_matchComp;
    r.feSecondComp = (uint16_t)g_secondComp;
    r.feSelectedComp = g_selectedComp;
    // Each value is cut to 16 bits and read back as signed, so -1 is stored as 65535 and returns
    // as -1. The loop stops at the shorter of the two arrays.
    for (int i = 0; i < FETM_ANNOUNCEMENTS && i < TMREQUEST_ANNOUNCE; i++)
        r.announce[i] = (uint16_t)g_announcements[i];
}

void TM_loadCarriedFields(ZDTM_CUP *, const TMRequest *request)
{
    if (!request)
        return;
    TM_loadSeasonRequest(request, TM_season());
    g_matchComp = (int16_t)request->feMatchComp;
    g_secondComp = (int16_t)request->feSecondComp;
    // The index comes from a stored request, so it gets the same range check as in
    // FETM_setSelectedComp.
    g_selectedComp = request->feSelectedComp < TM_COMPS ? request->feSelectedComp : 0;
    for (int i = 0; i < FETM_ANNOUNCEMENTS && i < TMREQUEST_ANNOUNCE; i++)
        g_announcements[i] = (int16_t)request->announce[i];
}

char16_t *FETM_getTitleText() { return g_title; }
