// Placeholder: the presentation director. Not built yet: its listener takes
// its subscriptions and stages nothing. It does the two things the match
// flow needs of it. It answers the rules: when a stoppage sequence the
// director would stage is over, it lets the flow go on at its next update
// (never inside the post, where the rules' own handler is still running):
// after the kick-off is set, after the referee's sequence ends (not while the
// period is over outside a goal celebration), 60 ticks after the period-end
// whistle, when substitutions are pending or done, and after a practice
// whistle. And it ends the match: the director would show the end-of-match
// page, which the player leaves to the front end; here the match is left as
// played (exit code 3) at the first update after the match-end state is
// reached with a result stored.
#include "presentation/chore.h"

#include "match/aimatch.h"
#include "match/records.h"
#include "match/rules/referee.h"
#include "shell/event.h"
#include "shell/options.h"
#include "shell/session.h"

#include <initializer_list>

namespace {

constexpr uint32_t AFTER_PERIOD_WHISTLE = 60;
constexpr int MODE_CLASS_PRACTICE = 1;

bool continueDue = false;
bool whistleDue = false;
uint32_t whistleAt = 0;

void ignore(int, const void *) {}

void onFlowPoint(int id, const void *)
{
    switch (id) {
    case EVENT_REFEREE_SEQ_END:
        if ((AI_clock.clockFlags & CLOCKFLAG_PLAY_ENDED) && AI_state.playState != PLAYSTATE_CELEBRATION)
            return;
        continueDue = true;
        break;
    case EVENT_PERIOD_END_WHISTLE:
        whistleDue = true;
        whistleAt = AI_clock.frameCount + AFTER_PERIOD_WHISTLE;
        break;
    case EVENT_PERIOD_WHISTLE:
        if (OPTIONS_getModeClass(OPTIONS_getCurrent()) == MODE_CLASS_PRACTICE)
            continueDue = true;
        break;
    default:
        continueDue = true;
        break;
    }
}

} // namespace

void CHORE_init(const void *, int)
{
    continueDue = whistleDue = false;
    whistleAt = 0;
}

void CHORE_purge() { continueDue = whistleDue = false; }

void CHORE_subscribe()
{
    continueDue = whistleDue = false;
    for (int id : {50,  1,   150, 4,   8,   9,   10,  18,  20,  38,  12,  14,  16,  35,
                   84,  0,   103, 98,  42,  43,  44,  46,  47,  145, 141, 142, 99,  158,
                   161, 163, 31,  167, 168, 169, 7,   2,   179, 180, 152, 185, 151}) {
        const bool flow = id == EVENT_PERIOD_KICKOFF_SET || id == EVENT_REFEREE_SEQ_END ||
                          id == EVENT_PERIOD_END_WHISTLE || id == EVENT_SUBS_PENDING || id == EVENT_SUBS_DONE ||
                          id == EVENT_PERIOD_WHISTLE;
        EVENT_subscribe(id, 0, flow ? onFlowPoint : ignore);
    }
    EVENT_subscribe(135, 24, ignore);
    EVENT_subscribe(166, 24, ignore);
    EVENT_subscribe(162, 4, ignore);
    EVENT_subscribe(27, 4, ignore);
}

void CHORE_update()
{
    const uint32_t f = AI_clock.clockFlags;
    if ((f & CLOCKFLAG_PERIOD_OVER) && (f & CLOCKFLAG_MATCH_OVER)) {
        if (!SESSION_isLeaving())
            SESSION_setExitCode(3);
        return;
    }
    if (whistleDue && AI_clock.frameCount >= whistleAt) {
        whistleDue = false;
        REFEREE_continueFlow(0);
    }
    if (continueDue) {
        continueDue = false;
        REFEREE_continueFlow(0);
    }
}

int32_t CHORE_getReplaySpeed() { return 65536; }

int CHORE_getReplayKind()
{
    return 0;
}

int CHORE_isBusy() { return 0; }
