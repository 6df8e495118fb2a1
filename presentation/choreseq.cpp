// The director's sequences: the restart sequence, the period reset, the
// title decision at the period-end whistle, the stoppage presentation, the
// period end and the end of a sequence, and the chores that run as phase
// machines: the cut-scene sequence, the stoppage sequence, the penalty view
// hold, the period end, the demo cameras and the automatic skip.
#include "data/matchsetup.h"
#include "match/actor.h"
#include "match/aimatch.h"
#include "match/ball.h"
#include "match/records.h"
#include "match/rng.h"
#include "match/rules/cutscene.h"
#include "match/rules/fouls.h"
#include "match/rules/referee.h"
#include "match/rules/rulesclock.h"
#include "match/rules/tactics.h"
#include "match/stats.h"
#include "presentation/camera.h"
#include "presentation/chorepriv.h"
#include "presentation/replay.h"
#include "shell/event.h"
#include "shell/options.h"

#include <cstring>

namespace chore {

namespace {

constexpr int FADE_TICKS = 15;
// Slightly longer than the fade itself, so a fade has run its 15 ticks before the stoppage moves
// on.
constexpr uint32_t FADE_WAIT_TICKS = 17;
constexpr uint32_t MENU_WAIT_TICKS = 60;
constexpr uint32_t PENALTY_HOLD_TICKS = 45;
constexpr uint32_t DEMO_PERIOD_MIN = 480;
constexpr uint32_t DEMO_PERIOD_SPAN = 600;
constexpr int MODE_CLASS_MATCH = 0;
constexpr int MODE_CLASS_DEMO = 2;
constexpr int32_t OUT_OF_SIGHT = 14000;
// Play states of the period end.
constexpr int PS_PERIOD_END_FIRST = 14, PS_DRAW_ACCEPTED = 15, PS_PERIOD_END_LAST = 18;
constexpr int PS_WINNER = 17;

// The case that makes periodEnd() pick its closing transition and runPeriodEnd() open the end
// menu.
bool levelSecondHalf()
{
    return AI_clock.periodKind == PERIOD_SECOND_HALF && STATS_match.score[0] == STATS_match.score[1] &&
           modeClass() == MODE_CLASS_MATCH;
}

// Only records the wish; phase 16 of runStoppage() starts the chore. Clearing the wait flag opens
// that phase, and clearing the follow-up keeps the referee's flow from continuing before the
// replay has been shown.
void wantReplay(int kind)
{
    set(CHOREFLAG_REPLAY_WANTED);
    clear(CHOREFLAG_WAIT | CHOREFLAG_FOLLOW_UP);
    S->replayKind = kind;
}

// Option 1 always replays, option 2 in half the cases, other values never. A random number is
// drawn only for option 2.
bool foulReplayDrawn()
{
    const int option = OPTIONS_getAutoReplay(OPTIONS_getCurrent());
    return option == 1 || (option == 2 && (RNG_next() & 1));
}

void restartCaptions()
{
    // The restart captions mark the period's first restart.
    CHORE_restartCaptions();
    // restartSequence() tests this flag before it gets here, so only the first restart of a period
    // finds it set.
    clear(CHOREFLAG_OPENING);
}

int humans(int team) { return AI_teams[team & 1].humanControllers; }

// A stoppage under way keeps its mode, because its phases choose between fading and not fading by
// it.
void fadeMode(int mode)
{
    if (!has(CHOREFLAG_STOP_RUNNING))
        S->fadeMode = mode;
}

} // namespace

void restartSequence()
{
    const int ps = playState();
    const bool later = AI_clock.periodIndex > 0;
    // The plain transition is left out where another one covers the change: a penalty asks for its
    // own below, the end of a replay has dealt with it, and periodReset() asks for one before the
    // first restart of a later period.
    if (ps != PLAYSTATE_PENALTY_KICK && ps != PLAYSTATE_IN_PLAY && !practice() && !has(CHOREFLAG_REPLAY_OVER) &&
        !(later && has(CHOREFLAG_OPENING)))
        CHORE_requestTransition(1);
    clear(CHOREFLAG_PENALTY);
    const WorldPos &spot = BALL_state.restartSpot;
    int view;
    switch (ps) {
    case PLAYSTATE_KICK_OFF:
        view = CAMVIEW_FLIGHT;
        CHORE_postDepthOfField(-3, CAMERA_getFlightLength());
        break;
    case PLAYSTATE_THROW_IN:
        // The sign of the spot picks the touchline's camera; a coordinate of 0 counts with the
        // negative side. Corners and goal kicks work alike.
        view = spot.x >= 1 ? CAMVIEW_THROWIN_NEAR : CAMVIEW_THROWIN_FAR;
        break;
    case PLAYSTATE_CORNER_KICK:
        view = spot.x >= 1 ? CAMVIEW_CORNER_NEAR : CAMVIEW_CORNER_FAR;
        break;
    case PLAYSTATE_GOAL_KICK:
        view = spot.z >= 1 ? CAMVIEW_GOALKICK_POS : CAMVIEW_GOALKICK_NEG;
        break;
    case PLAYSTATE_PENALTY_KICK:
        set(CHOREFLAG_PENALTY);
        CHORE_requestTransition(1);
        view = CAMVIEW_PENALTY;
        break;
    case PLAYSTATE_SHOOTOUT_KICK:
        CHORE_requestTransition(1);
        view = CAMVIEW_PENALTY;
        break;
    case PLAYSTATE_FREE_KICK:
        // Free kicks go by the side of the team taking them, not by the spot.
        view = AI_teams[AI_state.restartTeam & 1].side == 1 ? CAMVIEW_FREEKICK_POS : CAMVIEW_FREEKICK_NEG;
        break;
    default:
        view = CAMERA_getUserView();
        break;
    }
    selectView(view, 1);
    releaseHeldScene();
    // The replay-over flag was read at the top and is dropped here, so it spares one restart its
    // transition. Clearing the wait flag lets a stoppage held in phase 16 finish.
    clear(CHOREFLAG_SUBS_PENDING | CHOREFLAG_WAIT | CHOREFLAG_FOLLOW_UP | CHOREFLAG_PERIOD_END_PENDING |
          CHOREFLAG_SKIP_REQUESTED | CHOREFLAG_REPLAY_OVER);
    restartCaptions();
    REPLAY_setHold(0);
    // The replay measures its span from this mark and does not seek further than that span in one
    // go.
    REPLAY_setMark(4, REPLAY_getFrameCounter());
    S->frameValue = 0;
    crowdReaction(2);
    if (S->autoSkip)
        CHORE_start(CHORE_AUTO_SKIP);
}

void periodReset()
{
    setPresentation(false);
    const bool later = AI_clock.periodIndex > 0;
    if (later)
        releaseHeldScene();
    if (practice())
        selectView(CAMVIEW_PANORAMA, 1);
    // The goalkeeper records run from the first period to the end.
    CaptionKeeper keepers[2];
    std::memcpy(keepers, S->captions.keepers, sizeof keepers);
    // Wipes the chore list, captions, flags and title decision together, so whatever must survive
    // is copied out first and each non-zero default is set again below. This works only while the
    // state is plain data.
    std::memset(S, 0, sizeof *S);
    std::memcpy(S->captions.keepers, keepers, sizeof keepers);
    S->replaySpeed = ONE;
    // The pending cut holds a stoppage in phase 14 until the cut-scene chore starts, and the wait
    // flag holds it in phase 16 until something clears it.
    S->flags = CHOREFLAG_HOLD | CHOREFLAG_CUT_PENDING | CHOREFLAG_OPENING | CHOREFLAG_WAIT;
    // Makes the first stoppage of the match skip its fade-out time.
    if (!later && !shootout())
        set(CHOREFLAG_NO_FIRST_FADE);
    // 2 stands for neither side.
    S->titleSide = 2;
    S->titleState = 0;
    // The caption sequencer is the only chore.
    S->count = 1;
    S->list[0] = ChoreEntry{0, 0, 3, 0, CHORE_CAPTIONS, 1};
    // Has to follow the rebuilt list, since it numbers the entries present.
    resetSerials();
    if (!later) {
        startKeeperRecords();
        EVENT_post(EVENT_TRANSITION_END);
    }
    if (!shootout())
        S->captions.flags = CAPFLAG_SCORES_DUE | CAPFLAG_POSSESSION_DUE;
    REPLAY_reset();
    REPLAY_setHold(1);
    crowdReaction(1);
    // Practice has no opening scene and starts no stoppage, so the flags that would wait for them
    // are cleared.
    if (practice()) {
        clear(CHOREFLAG_HOLD | CHOREFLAG_CUT_PENDING);
        set(CHOREFLAG_FOLLOW_UP | CHOREFLAG_PERIOD_END_PENDING);
        return;
    }
    if (CUTSCENE_request(12, 1, 1) >= 0)
        set(CHOREFLAG_CUT_PENDING | CHOREFLAG_CUT_CHOSEN);
    // The fade mode must be set before the stoppage starts, because its first phase reads it. A
    // later period uses a transition in place of the black fade.
    if (later) {
        S->fadeMode = CHORE_FADE_NONE;
        CHORE_requestTransition(1);
    } else {
        S->fadeMode = CHORE_FADE_BLACK;
    }
    CHORE_start(CHORE_STOPPAGE);
    if (modeClass() == MODE_CLASS_DEMO)
        CHORE_start(CHORE_DEMO_CAMERAS);
}

// Decides whether a title is presented and to which side; stoppagePresentation() then picks its
// scene by the result. The first matching branch decides, and when none matches the values from
// the period reset stand.
void titleDecision()
{
    const int ps = playState();
    if (ps == PS_PERIOD_END_FIRST)
        return;
    const GameOptions *o = OPTIONS_getCurrent();
    const int code = OPTIONS_getCompetitionCode(o);
    const int tier = OPTIONS_getCompetitionTier(o);
    const int round = OPTIONS_getRoundKind(o);
    const int leg = OPTIONS_getLeg(o);
    const int sub = OPTIONS_getModeSubClass(o);
    const bool lowTier = tier >= 0 && tier <= 4;
    // A winner outside 0 to 2 is read as 2, no winner.
    const int w = AI_state.winner >= 0 && AI_state.winner <= 2 ? AI_state.winner : 2;
    const int result = RULES_getMatchResult();
    if ((code == 10 || code == 19) && tier == 3 && round == 7 && result != 2) {
        S->titleState = 1;
        S->titleSide = result;
    } else if (ps != PS_DRAW_ACCEPTED && (sub == 1 || sub == 3 || lowTier) && round == 7 && leg >= 1 && leg <= 3) {
        // No title without a winner, nor when the winner is run by the computer and the loser by a
        // person. Two computer teams still get one.
        if (w == 2 || (humans(w) == 0 && humans(w ^ 1) > 0))
            S->titleState = 0;
        else {
            S->titleState = 1;
            S->titleSide = w;
        }
    } else if (modeClass() == 5 && (sub == 0 || sub == 2) && !lowTier && MATCHSETUP_sides[0].posIfLossA != 0 &&
               MATCHSETUP_sides[1].posIfLossA != 0) {
        // Takes the side whose field for the actual result is 0: with side 1 winning, only its win
        // field counts. After a draw both draw fields are tried, side 0 first.
        int side = 2;
        if (w == 0 && MATCHSETUP_sides[0].posIfWinA == 0)
            side = 0;
        else if (w == 1 && MATCHSETUP_sides[1].posIfWinA == 0)
            side = 1;
        else if (w == 2 && MATCHSETUP_sides[0].posIfDrawA == 0)
            side = 0;
        else if (w == 2 && MATCHSETUP_sides[1].posIfDrawA == 0)
            side = 1;
        if (side != 2) {
            S->titleSide = side;
            S->titleState = 1;
        }
        // In this branch a title also needs at least one human controller on the chosen side.
        if (S->titleSide == 2 || humans(S->titleSide) == 0)
            S->titleState = 0;
    }
}

// Sets up what follows a stop in play: the scene, captions, replay wish and fade mode for the
// current play state. The stoppage chore then carries it out.
void stoppagePresentation()
{
    // Read once, so the fade mode and the start at the end agree: a running stoppage keeps its
    // mode and no second one is started.
    const bool running = has(CHOREFLAG_STOP_RUNNING);
    REPLAY_setHold(1);
    set(CHOREFLAG_WAIT | CHOREFLAG_FOLLOW_UP);
    S->frameValue = 0;
    CUTSCENE_releaseActors(0);
    flushCaptions();
    if (!running)
        S->fadeMode = CHORE_FADE_BLACK;
    if (!practice()) {
        const int ps = playState();
        if (ps == PLAYSTATE_BOOKING) {
            const RulesIncident &inc = RULES_incident;
            if (inc.card == 0 && !inc.injury) {
                set(CHOREFLAG_PERIOD_END_PENDING);
            } else {
                if (CUTSCENE_request(10, 1, 0) >= 0)
                    set(CHOREFLAG_CUT_PENDING | CHOREFLAG_CUT_CHOSEN);
                if (inc.card == 2) {
                    S->captions.flags |= CAPFLAG_RED_PENDING;
                    queueCaption(10, inc.bookedPlayer);
                } else if (inc.card == 1) {
                    S->captions.flags |= CAPFLAG_YELLOW_PENDING;
                    queueCaption(9, inc.bookedPlayer);
                }
                processCaptions();
                // Without a scene the follow-up flag stays, and the stoppage continues the
                // referee's flow itself. With one that has to wait, and endSequence() sets the
                // flag again afterwards.
                if (!has(CHOREFLAG_CUT_CHOSEN))
                    set(CHOREFLAG_PERIOD_END_PENDING);
                else
                    clear(CHOREFLAG_FOLLOW_UP);
                // The draw comes last in the condition, so a random number is used only when a
                // foul replay is possible at all.
                if (!has(CHOREFLAG_CUT_CHOSEN) && CUTSCENE_getState() != CUTSCENE_STATE_PLAYING && !inc.injury &&
                    foulReplayDrawn())
                    wantReplay(CHORE_REPLAY_FOUL);
                set(CHOREFLAG_PERIOD_END_PENDING);
            }
        } else if (ps == PLAYSTATE_OFFSIDE) {
            fadeMode(CHORE_FADE_NONE);
            if (S->autoReplay)
                wantReplay(CHORE_REPLAY_OFFSIDE);
            set(CHOREFLAG_PERIOD_END_PENDING);
        } else if (ps == PLAYSTATE_CELEBRATION) {
            if (shootout()) {
                set(CHOREFLAG_PERIOD_END_PENDING);
            } else {
                if (CUTSCENE_request(13, 1, 0) >= 0)
                    set(CHOREFLAG_CUT_PENDING | CHOREFLAG_CUT_CHOSEN);
                // The replay is asked for here only when no scene was chosen; otherwise
                // endSequence() asks for it after the scene.
                if (!has(CHOREFLAG_CUT_CHOSEN)) {
                    if (S->autoReplay)
                        wantReplay(CHORE_REPLAY_GOAL);
                    if (periodOver())
                        set(CHOREFLAG_SPECIAL_END);
                    set(CHOREFLAG_PERIOD_END_PENDING);
                } else {
                    clear(CHOREFLAG_FOLLOW_UP);
                    queueCaption(3, AI_state.goalScorer);
                    processCaptions();
                }
                fadeMode(CHORE_FADE_NONE);
            }
        } else if (ps >= PS_PERIOD_END_FIRST && ps <= PS_PERIOD_END_LAST) {
            if (ps == PS_PERIOD_END_LAST || has(CHOREFLAG_SPECIAL))
                releaseHeldScene();
            // The play state doubles as the scene number. A title turns it into 17; a 17 without a
            // title becomes 16 if the score differs or it was a shoot-out, else 15. So 2-1 gives
            // 16 and 1-1 gives 15.
            int kind = ps;
            if (S->titleState)
                kind = PS_WINNER;
            else if (ps == PS_WINNER)
                kind = shootout() || STATS_match.score[0] != STATS_match.score[1] ? 16 : 15;
            if (CUTSCENE_request(kind, 1, 1) >= 0)
                set(CHOREFLAG_CUT_PENDING | CHOREFLAG_CUT_CHOSEN);
            const bool special = has(CHOREFLAG_SPECIAL | CHOREFLAG_SPECIAL_END);
            if (!special)
                clear(CHOREFLAG_WAIT);
            if (!has(CHOREFLAG_CUT_CHOSEN)) {
                if (!special) {
                    set(CHOREFLAG_PERIOD_END_PENDING);
                } else {
                    if (has(CHOREFLAG_SPECIAL) || (has(CHOREFLAG_SPECIAL_END) && S->autoReplay))
                        REFEREE_continueFlow(0);
                    periodEnd();
                }
            } else {
                CHORE_endOfMatchCaptions();
                clear(CHOREFLAG_FOLLOW_UP);
            }
            fadeMode(CHORE_FADE_NONE);
        } else {
            // At other stops the black fade remains only when a substitution is waiting.
            int side = 0, slot = 0, incoming = 0;
            if (!TACTICS_peekPendingSub(&side, &slot, &incoming))
                fadeMode(CHORE_FADE_NONE);
            set(CHOREFLAG_PERIOD_END_PENDING);
        }
    }
    // Started last, so its first phase finds the fade mode and flags settled.
    if (!running)
        CHORE_start(CHORE_STOPPAGE);
}

// Does nothing while the period is still going or a goal is being celebrated, so callers need not
// test that first.
void periodEnd()
{
    if (!periodOver() || celebration())
        return;
    if (!practice()) {
        // A match that is over, or level after the second half, always gets transition 5;
        // otherwise 2 or 3 is drawn at random.
        int kind;
        if (levelSecondHalf() && !shootout())
            kind = 5;
        else if (AI_clock.clockFlags & CLOCKFLAG_MATCH_OVER)
            kind = 5;
        else
            kind = RNG_next() & 1 ? 3 : 2;
        CHORE_requestTransition(kind);
    }
    if (AI_clock.periodIndex > 0)
        selectView(CAMVIEW_PANORAMA, 1);
    crowdReaction(2);
    const WorldPos away{OUT_OF_SIGHT, 0, OUT_OF_SIGHT};
    // Players and referee are moved far off the pitch, so none of them stands in view during the
    // closing shot. A negative actor number means there is no actor to move.
    for (const AIPlayer &p : AI_players)
        if (p.actor >= 0)
            ACTOR_warp(p.actor, &away, nullptr);
    if (REFEREE_getActor() >= 0)
        ACTOR_warp(REFEREE_getActor(), &away, nullptr);
    CHORE_start(CHORE_PERIOD_END);
    for (const AIPlayer &p : AI_players)
        if (p.actor >= 0 && ACTOR_isFree(p.actor))
            ACTOR_restartLoco(p.actor);
}

void endSequence()
{
    AI_resumeActions();
    // The wait flag cleared by the scene is set again just below. A wanted replay clears it once
    // more, as does a finished period; otherwise the stoppage waits until restartSequence() clears
    // it.
    clear(CHOREFLAG_CUT_CHOSEN | CHOREFLAG_CUT_PENDING | CHOREFLAG_SKIP_REQUESTED | CHOREFLAG_SUB_SCENE);
    set(CHOREFLAG_WAIT | CHOREFLAG_FOLLOW_UP | CHOREFLAG_PERIOD_END_PENDING);
    flushCaptions();
    CHORE_undoSubstitution();
    const int ps = playState();
    if (ps == PLAYSTATE_CELEBRATION) {
        if (S->autoReplay && !shootout())
            wantReplay(CHORE_REPLAY_GOAL);
        if (periodOver())
            set(CHOREFLAG_SPECIAL_END);
    } else if (ps == PLAYSTATE_BOOKING) {
        if (!RULES_incident.injury && foulReplayDrawn()) {
            S->autoReplay = 1;
            wantReplay(CHORE_REPLAY_FOUL);
        }
    } else if (periodOver()) {
        clear(CHOREFLAG_WAIT);
    }
    S->cutHold = 1;
}

// ---- chore 0: the cut-scene sequence ----

int runCutscene()
{
    // The chore meets phase 23 twice. The first time, the scene is in state 32 and is set playing;
    // the chore then parks until woken into phase 5, which starts a second stoppage. That one
    // wakes 23 again, and the sequence ends.
    ChoreEntry &e = E();
    switch (e.phase) {
    case 1:
        // Releases the stoppage waiting in phase 14 for this chore to start.
        clear(CHOREFLAG_CUT_PENDING | CHOREFLAG_WAIT);
        e.flags |= CHOREENTRY_PROTECTED;
        // These scenes go straight to phase 23; others park in 12 until the stoppage wakes them at
        // its midpoint.
        if (has(CHOREFLAG_SPECIAL | CHOREFLAG_SPECIAL_END | CHOREFLAG_SUB_SCENE)) {
            clear(CHOREFLAG_SPECIAL_END);
            e.wake = 0;
            e.phase = 23;
        } else {
            e.phase = 12;
            e.wake = 23;
        }
        return 1;
    case 11:
        // A skipped scene leaves its remaining frames here, and the stoppage hands them to the
        // referee's flow in phase 26. Then it ends like a scene that ran out.
        S->frameValue = CUTSCENE_getFramesLeft();
        EVENT_post(EVENT_CUTSCENE_SKIPPED);
        [[fallthrough]];
    case 5: {
        setPresentation(true);
        ChoreEntry &f = E();
        f.flags |= CHOREENTRY_PROTECTED;
        f.phase = 12;
        f.wake = 23;
        f.timer = 0;
        if (practice()) {
            S->fadeMode = CHORE_FADE_BLACK;
        } else {
            const int ps = playState();
            // Goes out through black in three cases: a booking with substitutions waiting and no
            // automatic replay, a substitution that was applied, or a goal that closes the period
            // without a replay.
            const bool black = (has(CHOREFLAG_SUBS_PENDING) && ps == PLAYSTATE_BOOKING && !S->autoReplay) ||
                               has(CHOREFLAG_SUB_APPLIED) || (celebration() && periodOver() && !S->autoReplay);
            S->fadeMode = black ? CHORE_FADE_BLACK : CHORE_FADE_NONE;
        }
        CHORE_start(CHORE_STOPPAGE);
        return 1;
    }
    case 23:
        e.flags &= (uint16_t)~CHOREENTRY_PROTECTED;
        if (CUTSCENE_getState() == 32) {
            // A skip asked for before the scene began ends the sequence without playing it.
            if (has(CHOREFLAG_SKIP_REQUESTED)) {
                CUTSCENE_setState(16);
                S->frameValue = CUTSCENE_getFramesLeft();
                EVENT_post(EVENT_CUTSCENE_SKIPPED);
                endSequence();
                return 0;
            }
            AI_suspendActions();
            CUTSCENE_setState(CUTSCENE_STATE_PLAYING);
            ChoreEntry &f = E();
            f.phase = 12;
            f.wake = 5;
            return 1;
        }
        setPresentation(false);
        if (CUTSCENE_getState() == CUTSCENE_STATE_PLAYING)
            CUTSCENE_setState(16);
        endSequence();
        return 0;
    default:
        return 1;
    }
}

// ---- chore 7: the stoppage sequence ----

int runStoppage()
{
    // The phases run 1, 14, 12, 15, 26, 16, sometimes 27, then 3 and 13. The way out lasts up to
    // 12, which wakes the chores waiting for the change; 15 and 26 settle the match; 16 waits for
    // permission to fade back in.
    ChoreEntry &e = E();
    switch (e.phase) {
    case 1: {
        set(CHOREFLAG_STOP_ACTIVE | CHOREFLAG_STOP_RUNNING | CHOREFLAG_HOLD);
        e.flags |= CHOREENTRY_PROTECTED;
        e.timer = 0;
        e.value = FADE_TICKS;
        if (has(CHOREFLAG_NO_FIRST_FADE) || practice()) {
            clear(CHOREFLAG_NO_FIRST_FADE);
            e.value = 0;
        }
        e.phase = 14;
        if (S->fadeMode == CHORE_FADE_BLACK) {
            const int32_t length = (int32_t)e.value;
            EVENT_post(EVENT_FADE_OUT, &length, 4);
        } else {
            // Without a fade there is nothing to wait for, so phase 14 passes as soon as no cut is
            // pending.
            E().value = 0;
        }
        return 1;
    }
    case 14:
        if (!has(CHOREFLAG_CUT_PENDING) && e.timer >= e.value) {
            e.phase = 12;
            e.timer = 0;
        }
        return 1;
    case 12:
        // The phase is moved on before the wake, because waking runs the waiting scene or replay
        // at once, inside this call.
        if (S->fadeMode == CHORE_FADE_NONE || e.timer > FADE_WAIT_TICKS) {
            clear(CHOREFLAG_STOP_ACTIVE);
            e.phase = 15;
            e.timer = 0;
            wake(23);
        }
        return 1;
    case 15: {
        if (has(CHOREFLAG_PERIOD_END_PENDING))
            periodEnd();
        const int ps = playState();
        if (has(CHOREFLAG_FOLLOW_UP) && ps != PLAYSTATE_PERIOD_START &&
            !(ps >= PS_PERIOD_END_FIRST && ps <= PS_PERIOD_END_LAST) && !(periodOver() && !celebration()))
            EVENT_post(EVENT_WHISTLE_PAUSE);
        // periodEnd() can start another chore, so the entry is looked up afresh and e is no longer
        // used.
        E().phase = 26;
        return 1;
    }
    case 26:
        if (has(CHOREFLAG_FOLLOW_UP)) {
            // Cleared before the flow continues, so that happens once per stoppage. A finished
            // period is left to runPeriodEnd(), which continues the flow itself.
            clear(CHOREFLAG_FOLLOW_UP);
            if (!(periodOver() && !celebration()))
                REFEREE_continueFlow(S->frameValue);
        }
        E().phase = 16;
        return 1;
    case 16:
        // The main gate: a black fade must have had its time, and the wait flag must be gone,
        // through a restart, a wanted replay or the start of a scene.
        if ((S->fadeMode == CHORE_FADE_NONE || e.timer > FADE_WAIT_TICKS) && !has(CHOREFLAG_WAIT)) {
            if (has(CHOREFLAG_REPLAY_WANTED))
                CHORE_start(CHORE_REPLAY);
            ChoreEntry &f = E();
            // A substitution scene with a suspended menu fades out once more and waits 60 ticks in
            // phase 27 before fading in.
            if (!periodOver() && has(CHOREFLAG_MENU_SUSPENDED) && has(CHOREFLAG_SUB_SCENE)) {
                f.timer = 0;
                clear(CHOREFLAG_MENU_SUSPENDED);
                if (S->fadeMode == CHORE_FADE_NONE)
                    EVENT_post(EVENT_TRANSITION_END);
                S->fadeMode = CHORE_FADE_BLACK;
                const int32_t length = (int32_t)f.value;
                EVENT_post(EVENT_FADE_OUT, &length, 4);
                E().phase = 27;
            } else {
                f.phase = 3;
            }
        }
        return 1;
    case 27:
        if (e.timer >= MENU_WAIT_TICKS)
            e.phase = 3;
        return 1;
    case 3:
        set(CHOREFLAG_STOP_SECOND);
        e.phase = 13;
        e.timer = 0;
        if (S->fadeMode == CHORE_FADE_NONE) {
            // A zero length lets phase 13 finish on its next run.
            e.value = 0;
        } else {
            e.value = FADE_TICKS;
            const int32_t length = FADE_TICKS;
            EVENT_post(EVENT_FADE_IN, &length, 4);
        }
        return 1;
    case 13:
        if (e.timer >= e.value) {
            S->transition &= ~1u;
            clear(CHOREFLAG_STOP_SECOND | CHOREFLAG_STOP_RUNNING | CHOREFLAG_HOLD);
            // A pause asked for during the sequence opens now, before the
            // restart is taken.
            if (S->breakWanted)
                CHORE_breakMenu();
            return 0;
        }
        return 1;
    default:
        return 1;
    }
}

// ---- chore 9: the penalty view hold ----

int runPenaltyHold()
{
    ChoreEntry &e = E();
    if (e.phase == 1) {
        e.flags |= CHOREENTRY_PROTECTED;
        e.phase = 13;
        return 1;
    }
    if (e.phase == 13 && e.timer > PENALTY_HOLD_TICKS) {
        // If another view has taken over during the hold, the chore ends and leaves it alone.
        if (currentView() == CAMVIEW_PENALTY) {
            CHORE_postDepthOfField(-3, 0);
            userView();
            releaseHeldScene();
        }
        return 0;
    }
    return 1;
}

// ---- chore 13: the period end ----

int runPeriodEnd()
{
    ChoreEntry &e = E();
    switch (e.phase) {
    case 1:
        e.flags |= CHOREENTRY_PROTECTED;
        // Stays in phase 1 until the stoppage has finished, so the menu and the waiting time come
        // after its fade.
        if (!has(CHOREFLAG_STOP_RUNNING)) {
            const bool endMenu = levelSecondHalf() && !shootout() && AI_clock.periodKind != PERIOD_EXTRA_TIME;
            e.phase = endMenu ? 12 : 13;
            e.timer = 0;
        }
        return 1;
    case 12:
        if (e.timer >= MENU_WAIT_TICKS) {
            set(CHOREFLAG_SUSPENDED);
            EVENT_post(EVENT_END_MENU);
            S->endMark = 1;
            e.phase = 13;
            e.timer = 0;
        }
        return 1;
    case 13:
        // The flow continues after 60 ticks, or earlier if the period is no longer over.
        if (!periodOver() || e.timer >= MENU_WAIT_TICKS) {
            REFEREE_continueFlow(0);
            queueCaption(25, -1);
            processCaptions();
            return 0;
        }
        return 1;
    default:
        return 1;
    }
}

// ---- chore 15: the demo cameras ----

namespace {

// Draws a view from 0 up to and including the last user view, and a stay of 480 to 1079 ticks.
void drawDemoView()
{
    S->demoTimer = 0;
    S->demoView = (int)(RNG_next() % (CAMVIEW_USER_LAST + 1));
    S->demoPeriod = DEMO_PERIOD_MIN + RNG_next() % DEMO_PERIOD_SPAN;
    selectView(S->demoView, 1);
}

} // namespace

int runDemoCameras()
{
    // The demo timer stands still while the match is frozen or a replay is showing.
    if ((AI_state.flags & MATCHFLAG_FROZEN) || has(CHOREFLAG_REPLAY_SHOWING))
        return 1;
    ChoreEntry &e = E();
    switch (e.phase) {
    case 1:
        drawDemoView();
        E().phase = 12;
        return 1;
    case 12:
        demoCycle();
        return 1;
    case 13:
        return 0;
    default:
        return 1;
    }
}

void demoCycle()
{
    bool running = false;
    // Looks for the chore itself, so a call made while no demo camera chore is cycling has no
    // effect.
    for (int i = 0; i < S->count; i++)
        running |= S->list[i].type == CHORE_DEMO_CAMERAS && S->list[i].phase == 12;
    if (!running || (AI_state.flags & MATCHFLAG_FROZEN) || has(CHOREFLAG_REPLAY_SHOWING))
        return;
    const int v = currentView();
    // Views outside the user range, such as a penalty or cut-scene camera, are neither replaced
    // nor counted towards the period.
    if (v < 0 || v > CAMVIEW_USER_LAST)
        return;
    const int t = ticks();
    // Negative ticks count as 0, since the timer is unsigned. At 4 ticks a call, a period of 500
    // lasts 125 calls.
    S->demoTimer += (uint32_t)(t > 0 ? t : 0);
    if (S->demoTimer >= S->demoPeriod)
        drawDemoView();
}

// ---- chore 16: the automatic skip ----

int runAutoSkip()
{
    // Switching the option off ends the chore at its next run.
    if (!S->autoSkip)
        return 0;
    ChoreEntry &e = E();
    // The timer starts again after each skip, so further skips follow at the same interval for as
    // long as the chore lives.
    if (e.timer > (uint32_t)CHORE_SKIP_TICKS) {
        e.timer = 0;
        EVENT_post(EVENT_SKIP);
    }
    return 1;
}

} // namespace chore
