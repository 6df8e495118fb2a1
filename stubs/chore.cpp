// Placeholder: the presentation director. Not built yet: its listener takes
// its subscriptions and does nothing. Its end of the match is the one thing
// it does: the director would show the end-of-match page, which the player
// leaves to the front end; here the match is left as played (exit code 3) at
// the first step after the match clock reports the match over.
#include "presentation/chore.h"

#include "match/records.h"
#include "shell/event.h"
#include "shell/session.h"

#include <initializer_list>

namespace {

void ignore(int, const void *) {}

} // namespace

void CHORE_init(const void *, int) {}
void CHORE_purge() {}

void CHORE_subscribe()
{
    for (int id : {50,  1,   150, 4,   8,   9,   10,  18,  20,  38,  12,  14,  16,  35,
                   84,  0,   103, 98,  42,  43,  44,  46,  47,  145, 141, 142, 99,  158,
                   161, 163, 31,  167, 168, 169, 7,   2,   179, 180, 152, 185, 151})
        EVENT_subscribe(id, 0, ignore);
    EVENT_subscribe(135, 24, ignore);
    EVENT_subscribe(166, 24, ignore);
    EVENT_subscribe(162, 4, ignore);
    EVENT_subscribe(27, 4, ignore);
}

void CHORE_update()
{
    if ((AI_clock.clockFlags & CLOCKFLAG_MATCH_OVER) && !SESSION_isLeaving())
        SESSION_setExitCode(3);
}

int32_t CHORE_getReplaySpeed() { return 65536; }

int CHORE_getReplayKind()
{
    return 0;
}
