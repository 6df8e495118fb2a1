// Player-name calling (see names.h).
#include "commentary/names.h"

#include "commentary/aiaud.h"
#include "commentary/effects.h"
#include "commentary/facts.h"
#include "commentary/lines.h"
#include "data/matchsetup.h"
#include "match/ai.h"
#include "match/records.h"
#include "shell/options.h"

namespace {

AiaudState &S = AIAUD_state;

// The last name the speech player refused and its row: not tried again
// the same way until another player's name has been tried.
int failedNamePlayer = -1;
int failedNameRow = 0;

bool hasNameRecord(int p)
{
    if (!AIAUD_isPlayer(p) || AI_players[p].dbId == 0)
        return false;
    const int row = AI_players[p].squadRow;
    return row >= 0 && row < MATCHTEAM_MAX_SQUAD;
}

bool nameCallFlag(int p)
{
    const AIPlayer &pl = AI_players[p];
    return (MATCHSETUP_sides[pl.team & 1].squad[pl.squadRow].imageFlag & 1) != 0;
}

void shiftHistory(int p, uint32_t now)
{
    S.prevNamedPlayer = S.lastNamedPlayer;
    S.nameCallPlayer = S.lastNamedPlayer = p;
    S.prevNameTick = S.lastNameTick;
    S.lastNameTick = now;
}

// Whether fewer than ticks have passed since a tick the director noted; a
// noted tick of 0 is the match-start reset (no tackle, no name yet), which
// must not hold back the first names of a match whose play starts at once.
bool within(uint32_t since, uint32_t now, uint32_t ticks)
{
    return since != 0 && now - since < ticks;
}

} // namespace

int AIAUD_callPlayerName(int p)
{
    const uint32_t now = AI_getFrameCount();
    // 1..5.
    if (!hasNameRecord(p))
        return 0;
    const int mc = AIAUD_modeClass();
    if (mc == 1 || mc == 3 || S.commentaryBlocker >= 0 || S.cardPending || within(S.lastTackleTick, now, 120))
        return 0;
    // 6..11.
    if (S.nameCallPlayer != p) {
        S.nameRow = 0;
        S.nameCallPlayer = -1;
    }
    if (!nameCallFlag(p) || S.recapTick != 0 || AIAUD_isKeeper(p))
        return 0;
    if (AI_clock.periodLength != 0 && AIAUD_scaledTime() < 5)
        return 0;
    if (!S.nameSpokenLast && S.silenceTicks < 60)
        return 0;
    // 12. The row.
    int row;
    if (p == S.nameCallPlayer && AIAUD_inAttackingThird(p))
        row = 1;
    else if (!AIAUD_inDefendingThird(p))
        row = AIAUD_inPenaltyArea(p) ? 1 : 0;
    else if (AIAUD_inPenaltyArea(p))
        return 0;
    else
        row = 0;
    // 13..15.
    const int oldRow = S.nameRow;
    S.nameRow = (uint8_t)row;
    if (oldRow == row && p == S.lastNamedPlayer)
        return 0;
    if (row == 0 && within(S.lastNameTick, now, 90))
        return 0;
    if (p == S.nameCallPlayer && within(S.lastNameTick, now, 120)) {
        S.nameRow = (uint8_t)oldRow;
        return 0;
    }
    // 16.
    if (p == failedNamePlayer && failedNameRow == S.nameRow)
        return 0;
    failedNamePlayer = -1;
    // 17. A one-two: the line instead of the name.
    if (now < S.prevNameTick + 360 && p == S.prevNamedPlayer && AIAUD_isPlayer(S.lastNamedPlayer) &&
        AIAUD_teamMates(S.lastNamedPlayer, p)) {
        AIAUD_requestLine(1449, 0);
        shiftHistory(p, now);
        return 1;
    }
    // 18, 19.
    AIAUD_speechDuck();
    const GameOptions *g = OPTIONS_getCurrent();
    const int spokenRow = g && OPTIONS_getSpeechKind(g) == 5 ? 1 : S.nameRow;
    const AiaudSpeechPlayer *speech = AIAUD_speechPlayer();
    const bool said = AIAUD_getSoundMix() != 1 && speech && speech->playName &&
                      speech->playName(AI_players[p].dbId, spokenRow) != 0;
    if (!said) {
        failedNamePlayer = p;
        failedNameRow = S.nameRow;
        S.nameRow = (uint8_t)oldRow;
        return 0;
    }
    // 20.
    shiftHistory(p, now);
    S.nameSpokenLast = 1;
    return 1;
}

void AIAUD_resetNames()
{
    S.nameRow = 0;
    S.nameCallPlayer = S.lastNamedPlayer = S.prevNamedPlayer = -1;
    S.lastNameTick = S.prevNameTick = 0;
    S.nameSpokenLast = 0;
}
