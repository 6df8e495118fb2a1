// The legal pages after the first logo: each stays a fixed count of the
// platform timer's ticks and cannot be skipped; then the next page, then the
// intro video.
#include "frontend/feres.h"
#include "frontend/fescr.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/screens/entry.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "pc/timer.h"

namespace {

unsigned deadline;
int done;
int page; // 0 the first page, 1 the ones after it

intptr_t legalProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        if (FEObject *cursor = FE_getCursorObject())
            FEOBJ_send(cursor, FEMSG_HIDE, 0, 0);
        FERES_callHook(1);
        FE_setTransitionSounds(0);
        done = 0;
        deadline = TIMER_ticks() + FESCR_LEGAL_TICKS;
        return 1;
    case FEMSG_LEAVE:
        if (FEObject *cursor = FE_getCursorObject())
            FEOBJ_send(cursor, FEMSG_SHOW, 0, 0);
        break;
    case FEMSG_TICK: {
        const intptr_t r = FE_defaultScreenProc(s, message, p1, p2);
        if (!done && FESCR_legalDeadlinePassed(deadline, TIMER_ticks())) {
            done = 1;
            if (page == 0)
                FE_gotoScreen(FE_getSpecialLegal() == 1 ? SCR_LEGALLNF : SCR_LEGALSTD, 0);
            else
                FESCR_fevideo_start(1);
        }
        return r;
    }
    case FEMSG_KEYDOWN:
        return 1;
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

intptr_t FESCR_legalscr_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    page = 0;
    return legalProc(s, message, p1, p2);
}

intptr_t FESCR_legalpage_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    page = 1;
    return legalProc(s, message, p1, p2);
}

} // namespace

int FESCR_legalDeadlinePassed(unsigned deadline, unsigned now)
{
    // A signed difference: right across the wrap of the tick count.
    return (int32_t)(now - deadline) > 0;
}

void FESCR_legal_register()
{
    FE_registerScreen(SCR_LEGALSCR, FESCR_legalscr_proc, 14);
    FE_registerScreen(SCR_LEGALLNF, FESCR_legalpage_proc, 14);
    FE_registerScreen(SCR_LEGALSTD, FESCR_legalpage_proc, 14);
}
