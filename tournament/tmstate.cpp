// The save block: written from the running competition, and the
// competition rebuilt from it by creating it again and replaying its steps.
#include "tournament/tmstate.h"

#include "cmn/bytes.h"
#include "cmn/print.h"
#include "data/db.h"
#include "data/dbstats.h"
#include "shell/options.h"
#include "tournament/fetm.h"
#include "tournament/tm.h"
#include "tournament/tmadvance.h"
#include "tournament/tmcreate.h"
#include "tournament/tmcustom.h"
#include "tournament/tmfixture.h"
#include "tournament/tmplace.h"
#include "tournament/tmquery.h"
#include "tournament/tmrandom.h"
#include "tournament/tmsave.h"
#include "tournament/tmscript.h"
#include "tournament/tmseason.h"
#include "tournament/tmseasonend.h"
#include "tournament/tmtables.h"
#include "tournament/tmstats.h"
#include "tournament/tmtree.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Room for every seen team's section: the count, then a header and 32
// players of 24 bytes a team.
constexpr int kStatsScratch = 2 + TM_INDEX_TEAMS * (6 + 32 * 24) + 4;
constexpr int kStatsRoom = TMSAVE_STATS_BYTES + TMSAVE_STATS_MORE_BYTES;

// The seen teams' player statistics into the block: the statistics area,
// then the space after the settings copy. Teams whose players all have
// records hold 32 entries: 63 such teams fit, and more ordinary ones. A team
// that still does not fit is left out with a message (and every team after
// it).
void writeStats(ZDTM_CUP *cup, uint8_t *save)
{
    TM_savePut32(save, TMSAVE_STATS_OFFSET, 0);
    std::memset(save + TMSAVE_STATS, 0, TMSAVE_STATS_BYTES);
    std::memset(save + TMSAVE_STATS_MORE, 0, TMSAVE_STATS_MORE_BYTES);
    DbTable *list = DB_table(DBT_SORT_TEAM);
    void *kept = DB_copyList(list);
    TM_listSeenTeams(cup);
    std::vector<uint8_t> scratch(kStatsScratch);
    int size = 0;
    while (list->count > 0) {
        size = DB_saveStatsBlock(scratch.data(), (int)scratch.size());
        if (size > 0 && size <= kStatsRoom)
            break;
        PRINT_print(PRINT_ALERT, "TM: the player statistics of team %u do not fit the save block; left out\n",
                    DB_listAt(list, list->count - 1));
        list->count--;
        size = 0;
    }
    const int first = std::min(size, TMSAVE_STATS_BYTES);
    if (first > 0)
        std::memcpy(save + TMSAVE_STATS, scratch.data(), (size_t)first);
    if (size > first)
        std::memcpy(save + TMSAVE_STATS_MORE, scratch.data() + first, (size_t)(size - first));
    DB_restoreList(kept, list);
}

// The seen teams' player statistics back from the block.
void readStats(ZDTM_CUP *cup, const uint8_t *save)
{
    std::vector<uint8_t> whole(kStatsRoom);
    std::memcpy(whole.data(), save + TMSAVE_STATS, TMSAVE_STATS_BYTES);
    std::memcpy(whole.data() + TMSAVE_STATS_BYTES, save + TMSAVE_STATS_MORE, TMSAVE_STATS_MORE_BYTES);
    TM_listSeenTeams(cup);
    DB_loadStatsBlock(whole.data(), (int)whole.size());
}

// A type the tournament manager can create from a stored request.
bool creatable(int type, const TMRequest &request)
{
    if ((type >= 1 && type <= 4) || type == 34 || type == 32 || type == 33)
        return true;
    // A custom tournament is compiled again from the settings it carries.
    if (type == 47) {
        const char *field = "";
        if (TM_checkCustomSettings(request.custom, &field))
            return true;
        PRINT_print(PRINT_ALERT, "TM: the custom tournament's settings are refused: %s\n", field);
        return false;
    }
    return type >= 5 && type <= 58 && TM_scriptRow(type) != nullptr;
}

void copyOptions(const uint8_t *save, GameOptions *out, int bytes)
{
    if (out && bytes == TMSAVE_OPTIONS_BYTES)
        std::memcpy(out->bytes, save + TMSAVE_OPTIONS, TMSAVE_OPTIONS_BYTES);
}

// Rebuilds the competition from a block (mode 1: a saved game, the block
// given; mode 0: after a match, the persistent block).
int restore(ZDTM_CUP *cup, const uint8_t *given, GameOptions *optionsOut, int optionsBytes, int mode, int abandon,
            int homeGoals, int awayGoals)
{
    uint8_t *save = TM_getSaveBlock();
    const uint8_t *block = mode == 1 ? given : save;
    if (!block || TM_checkSaveBlock(block) < 0)
        return TM_SAVE_REFUSED;
    if (!cup) {
        // No competition to rebuild: the block waits in the persistent area.
        if (mode == 1)
            std::memcpy(save, block, TMSAVE_BYTES);
        copyOptions(block, optionsOut, optionsBytes);
        return 1;
    }
    TMRequest request;
    TM_unpackRequest(block + TMSAVE_REQUEST, &request);
    request.keepState = mode == 0 ? 1 : 0;
    request.loadScripts = mode == 0 ? 0 : 1;
    const uint16_t round = TM_saveGet16(block, TMSAVE_ROUND_CODE);
    const uint16_t stages = TM_saveGet16(block, TMSAVE_STAGES_DONE);
    TM_loadSeasonRequest(&request, TM_season());
    if (TM_leagueInfo(request.compType)) {
        // What the request does not carry of the season record.
        TMSeason &s = *TM_season();
        s.userClub = request.userTeamCount ? request.userTeams[0] : 0;
        s.seasonMode = TM_SEASON_GOES_ON;
    }
    // A saved custom tournament: its script compiled again from its
    // settings, drawing from its own seeds.
    const bool custom = mode == 1 && request.compType == 47;
    if (custom) {
        TM_seedRandom(cup, request.seeds);
        request.customGroup = bytes::getLE16(request.custom + TMCUSTOM_KEY);
        if (!TM_buildCustomScript(request.custom, cup))
            return TM_SAVE_REFUSED;
    }
    // The block survives creation: a saved game's is copied after it.
    std::vector<uint8_t> copy(block, block + TMSAVE_BYTES);
    const int created = TM_create(cup, &request);
    if (custom)
        TM_freeCustomScript();
    if (created < 0)
        return TM_SAVE_REFUSED;
    TM_loadSeasonFields(cup);
    if (mode == 1) {
        std::memcpy(save, copy.data(), TMSAVE_BYTES);
        TM_loadCarriedFields(cup, &request);
    }
    TM_savePut16(save, TMSAVE_ROUND_CODE, round);
    TM_savePut16(save, TMSAVE_STAGES_DONE, stages);
    if (mode == 0) {
        if (abandon || cup->compType == 34) {
            cup->interruptedMatch = 1;
            TM_putStepCode(save, TM_saveGet16(save, TMSAVE_STEP_CURSOR), TM_STEP_REACHED);
        } else {
            TM_storeUserResult(cup, homeGoals, awayGoals);
        }
    }
    TM_replaySaveBlock(cup, mode == 1);
    copyOptions(save, optionsOut, optionsBytes);
    if (TM_runsBySteps(cup->compType))
        TM_updateAllUserTeamStatus(cup);
    return 1;
}

} // namespace

int TM_checkSaveBlock(const uint8_t *block)
{
    if (!block)
        return TM_SAVE_REFUSED;
    TMRequest request;
    const int type = block[TMSAVE_TYPE];
    const char *why = nullptr;
    if (!TM_unpackRequest(block + TMSAVE_REQUEST, &request))
        why = "more user teams than a request holds";
    else if (TM_saveGet16(block, TMSAVE_RESULT_COUNT) > TMSAVE_RESULTS)
        why = "more stored results than the block holds";
    else if (TM_saveGet16(block, TMSAVE_STEP_CURSOR) > TMSAVE_STEP_CODES)
        why = "a step cursor past the step codes";
    else if (TM_saveGet32(block, TMSAVE_STATS_OFFSET) != 0)
        why = "a statistics offset other than 0";
    else if (request.compType != type || !creatable(type, request))
        why = "a competition type that cannot be created";
    if (!why)
        return 1;
    PRINT_print(PRINT_ALERT, "TM: save block refused: %s\n", why);
    return TM_SAVE_REFUSED;
}

int TM_fillSaveBlock(ZDTM_CUP *cup, int withStatistics)
{
    uint8_t *save = TM_getSaveBlock();
    TM_savePut16(save, TMSAVE_REDRAWS, cup->redrawCount);
    TM_savePut16(save, TMSAVE_REDRAW_SECOND, cup->redrawSecond);
    TM_savePut16(save, TMSAVE_STEPS, cup->stepsDone);
    save[TMSAVE_TYPE] = cup->compType;
    TM_savePut16(save, TMSAVE_STEP_CURSOR, cup->stepCursor);
    TM_savePut16(save, TMSAVE_FIXTURES_REACHED, cup->fixturesReached);
    TM_savePut16(save, TMSAVE_STAGES_DONE, cup->comps[0].stageIndex);
    TM_packRequest(&cup->request, save + TMSAVE_REQUEST);
    const int steps = TM_runsBySteps(cup->compType);
    if (steps || cup->forcedTeam)
        for (int i = 0; i < TM_teamIndexCount(); i++)
            TM_markTeamSeen(cup, TM_teamIndexAt(i));
    if (withStatistics)
        writeStats(cup, save);
    return steps;
}

void TM_replaySaveBlock(ZDTM_CUP *cup, int withStatistics)
{
    const uint8_t *save = TM_getSaveBlock();
    cup->restoring = 1;
    cup->stepsDone = TM_saveGet16(save, TMSAVE_STEPS);
    cup->redrawCount = TM_saveGet16(save, TMSAVE_REDRAWS);
    cup->redrawSecond = TM_saveGet16(save, TMSAVE_REDRAW_SECOND);
    if (cup->redrawCount)
        TM_restoreGroupDraw(cup);
    if (TM_runsBySteps(cup->compType)) {
        const int steps = cup->stepsDone;
        for (int k = 0; k < steps && cup->restoring; k++)
            TM_advanceStep(cup);
        cup->stepsDone = (uint16_t)steps;
        if (withStatistics)
            readStats(cup, save);
    }
    cup->restoring = 0;
    TM_buildFixtureOrder(&cup->comps[0], 3);
}

int TM_saveState(ZDTM_CUP *context, uint8_t *buffer, const GameOptions *options, int optionsBytes, int room)
{
    uint8_t *save = TM_getSaveBlock();
    if (options && optionsBytes == TMSAVE_OPTIONS_BYTES)
        std::memcpy(save + TMSAVE_OPTIONS, options->bytes, TMSAVE_OPTIONS_BYTES);
    if (context)
        TM_fillSaveBlock(context, buffer != nullptr);
    if (!buffer)
        return TMSAVE_BYTES;
    if (room < TMSAVE_BYTES)
        return 0;
    std::memcpy(buffer, save, TMSAVE_BYTES);
    return TMSAVE_BYTES;
}

int TM_restoreState(ZDTM_CUP *context, const uint8_t *block, GameOptions *optionsOut, int optionsBytes)
{
    if (TM_checkSaveBlock(block) < 0)
        return TM_SAVE_REFUSED;
    // A block refused part way (its competition cannot be created again)
    // leaves the running competition as it was.
    auto cup = std::make_unique<ZDTM_CUP>();
    if (context)
        std::memcpy(cup.get(), context, sizeof(ZDTM_CUP));
    const std::vector<uint8_t> save(TM_getSaveBlock(), TM_getSaveBlock() + TMSAVE_BYTES);
    const TMSeason season = *TM_season();
    const int r = restore(context, block, optionsOut, optionsBytes, 1, 0, 0, 0);
    if (r >= 0 || !context)
        return r;
    std::memcpy(context, cup.get(), sizeof(ZDTM_CUP));
    std::memcpy(TM_getSaveBlock(), save.data(), TMSAVE_BYTES);
    *TM_season() = season;
    if (context->compType >= 5 && context->compType != 47 && TM_loadScripts(context, context->compType) != 1)
        PRINT_print(PRINT_ALERT, "TM: the scripts of the running competition could not be loaded again\n");
    return r;
}

int TM_restoreAfterMatch(ZDTM_CUP *context, GameOptions *optionsOut, int optionsBytes, int abandon, int homeGoals,
                         int awayGoals)
{
    return restore(context, nullptr, optionsOut, optionsBytes, 0, abandon, homeGoals, awayGoals);
}

void TM_getCurrentFixture(ZDTM_CUP *context, uint16_t *home, uint16_t *away)
{
    const ZDTM_SCHEDULE *f = context ? TM_getCurrentFixture(context) : nullptr;
    if (home)
        *home = f ? f->home : 0;
    if (away)
        *away = f ? f->away : 0;
}

int TM_getCupType(ZDTM_CUP *context)
{
    if (context)
        return context->compType;
    return TM_getSaveBlock()[TMSAVE_TYPE];
}

int TM_getStageKind(ZDTM_CUP *context, int comp)
{
    if (!context || comp < 0 || comp >= TM_COMPS)
        return 0;
    switch (context->comps[comp].stage.stageType) {
    case TM_STAGE_TREE: return 1;
    case TM_STAGE_SCRIPTED: return 2;
    default: return 0;
    }
}

const char16_t *TM_getCupName(ZDTM_CUP *context)
{
    static const char16_t kNone[1] = {0};
    return context ? context->request.name : kNone;
}
