// The front-end video page: the logo, the intro and the extras' videos over
// the whole page; what follows each depends on why it was started.
#include "frontend/feres.h"
#include "frontend/fescr.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feglue.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/screens/entry.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/fevideo.h"
#include "shell/options.h"

#include <strings.h>

namespace {

// Plays a video over the whole page and then picks the next screen from the reason it was started
// for. FESCR_fevideo_start stores the reason and goes to the page, whose enter message starts the
// video; ticks then poll the video object. An ended or skipped video goes through
// FESCR_fevideo_finish, which stops it and follows the route. The reason outlives the page, so it
// must be set before the page is entered.
enum { MSG_SKIP = 26, STATUS_PLAYING = 0, STATUS_ENDED = 1, STATUS_LEFT = 2 };

int reason;
int secondWord;
int playing;

FEObject *video(FEScreen *s) { return s ? FEOBJ_find(s, FEUTIL_strToId("VIDE")) : nullptr; }

int previousWasMatchsel()
{
    char prev[32] = {};
    FE_getPrevScreenName(prev);
    return strcasecmp(prev, SCR_MATCHSEL) == 0;
}

// Sends the same hide or show message to the cursor and the chat box, skipping whichever is
// absent. Enter hides them and leave must show them again, or the next screen would lack them.
void showOverlays(int message)
{
    FE_enableChatBox();
    if (FEObject *cursor = FE_getCursorObject())
        FEOBJ_send(cursor, message, 0, 0);
    if (FEObject *chat = FE_getChatBox())
        FEOBJ_send(chat, message, 0, 0);
}

intptr_t FESCR_fevideo_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        showOverlays(FEMSG_HIDE);
        if (FEObject *v = video(s))
            FEOBJ_send(v, FEOBJ_VIDEO_PLAY, 0, reason);
        FE_setTransitionSounds(0);
        playing = 1;
        return 1;
    case FEMSG_LEAVE:
        showOverlays(FEMSG_SHOW);
        playing = 0;
        break;
    case FEMSG_TICK: {
        FEObject *v = video(s);
        // A page without its video object has nothing to play: it ended.
        const int status = v ? (int)FEOBJ_send(v, FEOBJ_VIDEO_STATUS, 0, 0) : STATUS_ENDED;
        if (status == STATUS_ENDED) {
            FESCR_fevideo_finish();
        } else if (status == STATUS_LEFT) {
            // This status does not go through FESCR_fevideo_finish: no stop is sent, the first-run
            // flag is not taken and the reason plays no part. Only the previous screen decides the
            // target.
            FERES_callHook(0);
            FE_gotoScreen(previousWasMatchsel() ? SCR_MATCHSEL : SCR_TITLE, 0);
        }
        return 1;
    }
    case FEMSG_KEYUP:
    case FEMSG_KEYCODE:
    case MSG_SKIP:
        // Reason 0 cannot be skipped; its key is swallowed by the return below.
        if (reason != 0)
            FESCR_fevideo_finish();
        return 1;
    case FEMSG_KEYDOWN:
        return 1;
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

} // namespace

FescrVideoRoute FESCR_fevideo_route(int why, int firstRun, int gameMode, int matchselBefore)
{
    switch (why) {
    // Without the first-run flag the screen is null, which FESCR_fevideo_finish turns into a start
    // of video 1. With the flag the legal page comes next.
    case 0: return {firstRun ? SCR_LEGALSCR : nullptr, 0, 0};
    case 1: return {SCR_TITLE, 1, 1};
    case 2: return {matchselBefore ? SCR_MATCHSEL : SCR_TITLE, 1, 1};
    case 3: return {SCR_FLOAD, 0, 1};
    case 6: return {gameMode == 1 ? SCR_TITLE : SCR_INSIDEOV, 1, 1};
    case 4: case 5: case 7: case 8: case 9: return {SCR_INSIDEOV, 1, 1};
    default: return {SCR_FLOAD, 0, 1};
    }
}

void FESCR_fevideo_finish()
{
    if (FEObject *v = video(FE_getCurrentScreen()))
        FEOBJ_send(v, FEOBJ_VIDEO_STOP, 0, 0);
    // Only reason 0 takes the first-run flag; the others pass 0 and leave it untouched.
    const int firstRun = reason == 0 ? FE_takeFirstRun() : 0;
    // The route is worked out before any goto, because it depends on the current game mode and the
    // previous screen's name.
    const FescrVideoRoute r = FESCR_fevideo_route(reason, firstRun, OPTIONS_getGameMode(OPTIONS_getCurrent()),
                                                  previousWasMatchsel());
    if (r.resumeMusic)
        FERES_callHook(0);
    if (r.screen)
        FE_gotoScreen(r.screen, 0);
    else
        FESCR_fevideo_start(1);
}

void FESCR_fevideo_start(int why)
{
    FERES_callHook(1);
    // Stored ahead of the goto, as the page's enter message reads it to choose the video.
    reason = why;
    secondWord = 0;
    // From the video page itself (the logo's intro) the page comes again.
    if (FE_getCurrentScreen() && strcasecmp(FE_getCurrentScreen()->name, SCR_FEVIDEO) == 0 && playing) {
        // The page is already up and has had its enter message, so the play message is sent from
        // here instead of through a goto.
        if (FEObject *v = video(FE_getCurrentScreen()))
            FEOBJ_send(v, FEOBJ_VIDEO_PLAY, 0, reason);
        return;
    }
    FE_gotoScreen(SCR_FEVIDEO, 0);
}

int FESCR_fevideo_isPlaying() { return playing; }
int FESCR_fevideo_reason() { return reason; }

void FESCR_fevideo_register() { FE_registerScreen(SCR_FEVIDEO, FESCR_fevideo_proc, 19); }
