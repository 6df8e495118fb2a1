// Placeholder: the tournament manager's save and restore. The save block is
// the persistent block as it stands, carrying the options copy; the current
// fixture is the match selection's two teams; no stages, no name.
#include "tournament/tmstate.h"

#include "data/matchsetup.h"
#include "shell/options.h"
#include "tournament/tm.h"
#include "tournament/tmsave.h"

#include <cstring>

int TM_saveState(ZDTM_CUP *, uint8_t *buffer, const GameOptions *options, int optionsBytes, int room)
{
    uint8_t *save = TM_getSaveBlock();
    if (!buffer || room < TMSAVE_BYTES || !save)
        return 0;
    if (options && optionsBytes == TMSAVE_OPTIONS_BYTES)
        std::memcpy(save + TMSAVE_OPTIONS, options->bytes, TMSAVE_OPTIONS_BYTES);
    std::memcpy(buffer, save, TMSAVE_BYTES);
    return TMSAVE_BYTES;
}

int TM_restoreState(ZDTM_CUP *, const uint8_t *block, GameOptions *optionsOut, int optionsBytes)
{
    uint8_t *save = TM_getSaveBlock();
    if (!block || !save)
        return 0;
    std::memcpy(save, block, TMSAVE_BYTES);
    if (optionsOut && optionsBytes == TMSAVE_OPTIONS_BYTES)
        std::memcpy(optionsOut->bytes, block + TMSAVE_OPTIONS, TMSAVE_OPTIONS_BYTES);
    return 1;
}

void TM_getCurrentFixture(ZDTM_CUP *, uint16_t *home, uint16_t *away)
{
    if (home)
        *home = (uint16_t)MATCHSETUP_getTeam(0);
    if (away)
        *away = (uint16_t)MATCHSETUP_getTeam(1);
}

int TM_getCupType(ZDTM_CUP *)
{
    const uint8_t *save = TM_getSaveBlock();
    return save ? save[TMSAVE_TYPE] : 0;
}

int TM_getStageKind(ZDTM_CUP *, int) { return 0; }
const char16_t *TM_getCupName(ZDTM_CUP *) { return u""; }
