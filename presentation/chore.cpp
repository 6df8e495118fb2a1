// The presentation director: its state, the chore list and the reaction to
// every game event it hears (see chore.h). The sequences are in
// choreseq.cpp, the automatic replay in chorerep.cpp.
#include "presentation/chore.h"

#include "cmn/config.h"
#include "presentation/pmenu.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "match/actor.h"
#include "match/ai.h"
#include "match/aicmd.h"
#include "match/aimatch.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/rng.h"
#include "match/rules/cutscene.h"
#include "match/rules/linesman.h"
#include "match/rules/referee.h"
#include "match/rules/restart.h"
#include "match/rules/tactics.h"
#include "match/rules/team.h"
#include "presentation/camera.h"
#include "presentation/chorepriv.h"
#include "presentation/popup.h"
#include "presentation/replay.h"
#include "shell/befile.h"
#include "shell/event.h"
#include "shell/game.h"
#include "shell/options.h"

#include <cstring>
#include <initializer_list>

namespace chore {

// Drives the list of running chores and turns game events into flags, captions and new chores.
// Events come in through CHORE_onEvent, while CHORE_update steps the list; both reach a chore's
// handler through runEntry, which drops the entry when the handler returns 0. Everything shares S,
// so CHORE_initSized must have created it before the helpers are used, as several of them read it
// without a test. Entries move when one is removed, so anything that must survive a handler call
// is kept as a serial and looked up again with indexOf.
ChoreState *S = nullptr;

namespace {

// Each entry's serial, so that a chore keeps its identity while the list
// moves under it (a wake-up can end a chore below the one running).
uint32_t serials[CHORE_LIST];
// Serial 0 stands for "no chore", so counting starts at 1 and CHORE_start steps over 0 when the
// counter wraps.
uint32_t nextSerial = 1;
// Serial of the chore whose handler is executing, 0 when none is. runEntry saves and restores it,
// because a handler can start or wake another chore and so nest.
uint32_t runningSerial = 0;
// Handed out by E() when the running chore has left the list, so late writes by its handler do not
// land in another chore's entry.
ChoreEntry spare;

constexpr int MODE_CLASS_PRACTICE = 1;
constexpr uint32_t PRESENTATION_FLAG = MATCHFLAG_FROZEN;

// Gives -1 for serial 0, for a chore that has ended and when there is no state. Callers must test
// for it before indexing the list.
int indexOf(uint32_t serial)
{
    if (!S || serial == 0)
        return -1;
    for (int i = 0; i < S->count; i++)
        if (serials[i] == serial)
            return i;
    return -1;
}

// Indexed by chore type, so the order must follow the CHORE_* values: 0, 7, 9, 10, 12, 13, 15 and
// 16 have handlers. An entry with a null handler does nothing and stays listed.
int (*const handlers[CHORE_TYPES])() = {
    runCutscene, nullptr, nullptr, nullptr, nullptr, nullptr,       nullptr,       runStoppage, nullptr,
    runPenaltyHold, runCaptions, nullptr, runReplay, runPeriodEnd, nullptr, runDemoCameras, runAutoSkip,
};

// Reads the i-th 32-bit word; the copy avoids any alignment demand on the payload. The payload
// must not be null and must hold at least 4 * (i + 1) bytes.
int32_t word(const void *payload, int i)
{
    int32_t w;
    std::memcpy(&w, (const uint8_t *)payload + 4 * i, 4);
    return w;
}

} // namespace

// The reference points into the list, and a removal shifts entries under it. Code that has
// started, woken or ended a chore should call E() again rather than keep the old reference.
ChoreEntry &E()
{
    const int i = indexOf(runningSerial);
    if (i < 0) {
        spare = ChoreEntry{};
        return spare;
    }
    return S->list[i];
}

// Runs one step of the entry and returns whether it stays alive. Calls may nest, so the outer
// chore's serial is put back at the end.
bool runEntry(int index)
{
    const uint32_t serial = serials[index];
    const uint32_t saved = runningSerial;
    runningSerial = serial;
    S->current = (uint16_t)index;
    // A type outside the table is mapped to 1, which has no handler, so the entry stays idle
    // instead of reading past the array.
    int (*h)() = handlers[S->list[index].type < CHORE_TYPES ? S->list[index].type : 1];
    // The caption sequencer runs only while the captions are presented and
    // no replay shows.
    bool alive = true;
    if (S->list[index].type == CHORE_CAPTIONS &&
        (!(S->captions.flags & CAPFLAG_PRESENTING) || has(CHOREFLAG_REPLAY_SHOWING)))
        alive = true;
    else if (h)
        alive = h() != 0;
    if (!alive) {
        // The handler may have shifted the list or removed its own entry, so the index passed in
        // can be stale. The serial finds the right entry, or none if it has already gone.
        const int now = indexOf(serial);
        if (now >= 0)
            CHORE_remove(now);
    }
    runningSerial = saved;
    // The nested run may have moved the outer chore: if it was at index 3 and the chore at index 1
    // has ended, it is now at 2, and current has to follow.
    const int back = indexOf(saved);
    if (back >= 0)
        S->current = (uint16_t)back;
    return alive;
}

// Gives the entries in use new serials, so serials taken earlier match nothing, and leaves no
// chore marked as running.
void resetSerials()
{
    for (int i = 0; i < CHORE_LIST; i++)
        serials[i] = i < S->count ? nextSerial++ : 0;
    runningSerial = 0;
}

void wake(int value)
{
    if (!S || value == 0)
        return;
    // The waiting chores are collected before any of them runs, because a woken chore can end or
    // start others and shift the indexes.
    uint32_t waiting[CHORE_LIST];
    int n = 0;
    for (int i = 0; i < S->count; i++)
        if (S->list[i].wake == value)
            waiting[n++] = serials[i];
    for (int k = 0; k < n; k++) {
        const int i = indexOf(waiting[k]);
        // A chore woken earlier in this loop may have ended this one or changed what it waits for,
        // so both are tested again.
        if (i < 0 || S->list[i].wake != value)
            continue;
        // The wake value is also the phase number: wake(5) moves a chore waiting on 5 to phase 5.
        // The wait is cleared before the run so that the handler can set a new one.
        S->list[i].phase = (uint16_t)value;
        S->list[i].wake = 0;
        runEntry(i);
    }
}

bool practice() { return modeClass() == MODE_CLASS_PRACTICE; }
bool shootout() { return AI_clock.periodKind == PERIOD_SHOOTOUT; }
int modeClass() { return OPTIONS_getModeClass(OPTIONS_getCurrent()); }
int playState() { return AI_state.playState; }
bool periodOver() { return (AI_clock.clockFlags & CLOCKFLAG_PLAY_ENDED) != 0; }
bool celebration() { return AI_state.playState == PLAYSTATE_CELEBRATION; }
int ticks() { return AI_getTicksThisFrame(); }
int currentView() { return CAMERA_getMode(); }
void selectView(int view, int force) { CAMERA_selectView(view, force); }
void userView() { CAMERA_selectView(CAMERA_getUserView(), 1); }

void crowdReaction(int level)
{
    const int32_t w = level;
    EVENT_post(EVENT_CROWD_REACTION, &w, 4);
}

void releaseHeldScene()
{
    // cutHold makes this safe to repeat: the figures are released once for each hold, and later
    // calls do nothing.
    if (S->cutHold) {
        CUTSCENE_releaseActors(0);
        S->cutHold = 0;
    }
}

void setPresentation(bool on)
{
    if (on)
        AI_state.flags |= PRESENTATION_FLAG;
    else
        AI_state.flags &= ~PRESENTATION_FLAG;
}

int randomAutoReplay()
{
    const int option = OPTIONS_getAutoReplay(OPTIONS_getCurrent());
    // Option 2 tosses a coin on the low random bit, 1 is always yes, and other values mean no. A
    // random number is drawn for option 2 alone, so the setting changes how far the generator
    // advances.
    return option == 2 ? (int)(RNG_next() & 1) : option == 1;
}

} // namespace chore

using namespace chore;

namespace {

constexpr int HALF_LENGTH_LONG_RANGE = 864;

void resetSubBlock()
{
    S->sub = ChoreSubBlock{};
    // Zero is a valid slot and a valid player number, so the cleared entries need -1 to read as
    // empty.
    for (ChoreSubEntry &e : S->sub.onPitch)
        e.index = -1;
    for (ChoreSubEntry &e : S->sub.incoming)
        e.index = -1;
}

int subTeam() { return S->sub.teamAndTwo >> 4 & 1; }

// These three words are all that a swap moves; the rest of the AIPlayer, such as his actor, stays
// with the figure on the pitch.
void readSwapWords(const AIPlayer &p, int32_t out[3])
{
    out[0] = p.dbId;
    out[1] = p.squadRow;
    out[2] = p.squadIndex;
}

void writeSwapWords(AIPlayer &p, const int32_t in[3])
{
    p.dbId = in[0];
    p.squadRow = in[1];
    p.squadIndex = in[2];
}

void onSubsPending()
{
    set(CHOREFLAG_SUBS_PENDING);
    resetSubBlock();
    uint32_t seconds = 0;
    AI_getMatchClock(&seconds, nullptr);
    S->sub.minute = (int32_t)(seconds / 60);
    // With humans on team 0 alone the other team is looked at first, otherwise team 0. If that
    // team has no pending swap, the choice flips to its opponent.
    int team = AI_teams[0].humanControllers > 0 && AI_teams[1].humanControllers == 0 ? 1 : 0;
    if (TACTICS_countPendingSwaps(team) == 0)
        team ^= 1;
    const int two = TACTICS_countPendingSwaps(team) > 1 ? 1 : 0;
    // Team 1 with two pending swaps gives 0x11, and team 0 with one gives 0x00. subTeam() reads
    // the team back from bit 4.
    S->sub.teamAndTwo = (uint8_t)(team << 4 | two);
    S->sub.count = 0;
    REFEREE_continueFlow(0);
}

void onSubsDone()
{
    CUTSCENE_releaseActors(0);
    S->cutHold = 0;
    updateKeeperRecords();
    bool started = false;
    if (!has(CHOREFLAG_OPENING) && S->sub.count > 0) {
        // Two substitutions were expected but one was recorded, so the low half is cleared: 0x11
        // becomes 0x10 and the team is kept.
        if ((S->sub.teamAndTwo & 0xF) && S->sub.count == 1)
            S->sub.teamAndTwo &= 0xF0;
        if (S->sub.incoming[0].index != 0 && S->sub.incoming[1].index != 0) {
            const AITeam &t = AI_teams[subTeam()];
            int filled = 0;
            // Picks as many players already on the pitch as there are recorded substitutions,
            // leaving out slot 0 and the incoming players. Their own swap words are saved here,
            // because CHORE_undoSubstitution restores them from this copy.
            for (int slot = 1; slot < AI_TEAM_PLAYERS && filled < S->sub.count; slot++) {
                const int p = t.slots[slot];
                if (p < 0 || p >= AI_PLAYERS)
                    continue;
                if (p == S->sub.incoming[0].index || p == S->sub.incoming[1].index)
                    continue;
                ChoreSubEntry &e = S->sub.onPitch[filled++];
                e.index = slot;
                readSwapWords(AI_players[p], e.swap);
            }
            if (CUTSCENE_request(-6, 1, 2) >= 0) {
                set(CHOREFLAG_CUT_PENDING | CHOREFLAG_CUT_CHOSEN | CHOREFLAG_SUB_SCENE);
                processCaptions();
                started = true;
            }
        }
    }
    // The referee's flow moves on here only when no scene was started. With a scene it is left
    // waiting, and onCutsceneStart continues it if that scene is skipped.
    if (!started)
        REFEREE_continueFlow(0);
    REPLAY_reset();
}

void onSubstitutionPlayer(const void *payload)
{
    const int player = word(payload, 0);
    if (player < 0 || player >= AI_PLAYERS)
        return;
    substitutionOff(player);
    const int team = player / AI_TEAM_PLAYERS;
    const AIPlayer &p = AI_players[player];
    // Only outfield players of the team chosen in onSubsPending are recorded, two at most.
    // substitutionOff above has already been called for any valid player.
    if (team == subTeam() && p.isOutfield && S->sub.count < 2) {
        ChoreSubEntry &e = S->sub.incoming[S->sub.count++];
        e.index = player;
        readSwapWords(p, e.swap);
    }
}

void onKeeperBall()
{
    const int firstSide = AI_teams[0].side;
    // The sign of z tells which half the ball is in. If team 0 has side 1 and the ball is at z =
    // 500, half is 1, so keeperCount[0][0] and keeperCount[1][1] go up; in the other half it is
    // [0][1] and [1][0].
    const int half = BALL_state.pos.z >= 0 ? 1 : 0;
    S->captions.keeperCount[0][firstSide == half ? 0 : 1]++;
    S->captions.keeperCount[1][firstSide == half ? 1 : 0]++;
    clear(CHOREFLAG_PENALTY);
    S->captions.flags |= CAPFLAG_KEEPER;
}

void onKeeperRelease(const void *payload)
{
    if (!(S->captions.flags & CAPFLAG_KEEPER))
        return;
    const int player = word(payload, 0);
    // Without a valid player in the event, the team comes from the low bit of restartTeam, which
    // keeps the index within 0..1.
    const int team = player >= 0 && player < AI_PLAYERS ? player / AI_TEAM_PLAYERS : AI_state.restartTeam & 1;
    int &count = S->captions.keeperCount[team][0];
    // The third gathering brings the caption. The count restarts even in practice, where no
    // caption is queued, so three more are needed for the next one.
    if (count > 2) {
        count = 0;
        if (!practice()) {
            flushCaptions();
            queueCaption(16, player);
            processCaptions();
        }
    }
    S->captions.flags &= ~CAPFLAG_KEEPER;
}

void onGoalScored()
{
    if (!shootout() && !practice() && AI_state.goalScorer >= 0 && AI_state.goalScorer < AI_PLAYERS) {
        const int scorer = AI_state.goalScorer;
        const int other = AI_state.ownGoalPlayer;
        if (other >= 0 && other < AI_PLAYERS)
            S->captions.goals[scorer / AI_TEAM_PLAYERS]++;
        else {
            const WorldPos *at = ACTOR_getPosition(AI_players[scorer].actor);
            const int32_t z = at ? at->z : 0;
            // z is measured from the halfway line, and its absolute value serves both ends. With a
            // half length of 3000 the limit is 2136, so a scorer at z = -2000 counts as long range
            // and one at 2500 does not.
            if (at && (z < 0 ? -z : z) < PITCH_geometry.halfLength - HALF_LENGTH_LONG_RANGE)
                CUTSCENE_setLongRange(1);
        }
    }
    // Outside the test above, so the replay mark is also set for goals in practice and in
    // shoot-outs.
    REPLAY_setMark(3, REPLAY_getFrameCounter());
}

void onCutsceneStart()
{
    // A chosen scene gets its chore unless the cut-scene state is 4. Otherwise the scene counts as
    // skipped and the sequence is ended below.
    if (has(CHOREFLAG_CUT_CHOSEN) && CUTSCENE_getState() != 4) {
        CHORE_start(CHORE_CUTSCENE);
        return;
    }
    EVENT_post(EVENT_CUTSCENE_SKIPPED);
    // The sequence ends before the flow goes on: the flow may set the next
    // restart up at once, and its restart sequence clears the wait that
    // the end of this one sets (the other way round the wait outlives the
    // restart, and the next stoppage's sequence never hands the flow on).
    const bool goOn = has(CHOREFLAG_SPECIAL | CHOREFLAG_SPECIAL_END | CHOREFLAG_SUB_SCENE);
    endSequence();
    if (goOn) {
        periodEnd();
        REFEREE_continueFlow(0);
    }
}

void onCutsceneTrack()
{
    if (has(CHOREFLAG_REPLAY_SHOWING)) {
        CUTSCENE_releaseActors(0);
        if (!practice())
            CHORE_requestTransition(1);
    } else {
        crowdReaction(playState() == 15 ? 2 : 0);
        // No transition is asked for when the stoppage sequence fades through black, as that
        // already covers the cut, or when one is still running.
        if (S->fadeMode == CHORE_FADE_NONE && !(S->transition & 1))
            CHORE_requestTransition(1);
    }
    selectView(CAMVIEW_CUTSCENE, 1);
}

void onPeriodKickoffSet()
{
    clear(CHOREFLAG_SUSPENDED);
    if (practice())
        return;
    if (has(CHOREFLAG_CUT_CHOSEN)) {
        // A negative result means the request was refused, and then no cut-scene is marked as
        // pending.
        if (CUTSCENE_request(12, 1, 0) >= 0)
            set(CHOREFLAG_CUT_PENDING);
    } else {
        clear(CHOREFLAG_CUT_PENDING);
        set(CHOREFLAG_PERIOD_END_PENDING | CHOREFLAG_FOLLOW_UP);
    }
    if (!shootout()) {
        if (AI_clock.periodIndex == 0)
            S->captions.flags |= CAPFLAG_MATCH_INTRO;
        else {
            S->captions.kickoffState = 1;
            S->captions.flags |= CAPFLAG_SCORES_DUE;
        }
    }
}

void onPlayResumed()
{
    // The penalty view is handed to a chore that holds it, while the other restart views give way
    // to the user's view at once. In a shoot-out neither branch applies and the view stays.
    const int v = currentView();
    if (v == CAMVIEW_PENALTY && !shootout() && !practice()) {
        CHORE_start(CHORE_PENALTY_HOLD);
    } else if (v >= CAMVIEW_THROWIN_NEAR && v <= CAMVIEW_FREEKICK_NEG && !shootout()) {
        CHORE_postDepthOfField(-3, 0);
        userView();
        releaseHeldScene();
    }
}

void onReplayStart()
{
    CHORE_postDepthOfField(-3, 0);
    const bool showing = has(CHOREFLAG_REPLAY_SHOWING);
    // When the director itself shows the replay, the figures are not released and no transition is
    // asked for here; the camera is told so by the second argument.
    if (!showing) {
        CUTSCENE_releaseActors(0);
        if (!practice())
            CHORE_requestTransition(celebration() ? 3 : 1);
    }
    CAMERA_setReplayMode(1, showing ? 1 : 0);
}

void onReplayStop()
{
    const int pending = AI_state.pendingRestart;
    // A kick-off or free kick gets no transition here. If the director's replay was showing, ball
    // and teams are placed for the restart before the camera leaves replay mode.
    if (pending != PLAYSTATE_KICK_OFF && pending != PLAYSTATE_FREE_KICK) {
        if (!practice() && !has(CHOREFLAG_SPECIAL_END))
            CHORE_requestTransition(1);
        CAMERA_setReplayMode(0, 0);
        return;
    }
    if (has(CHOREFLAG_REPLAY_SHOWING))
        CHORE_placeForRestart(pending);
    CAMERA_setReplayMode(0, 1);
}

void onRefereePeriodDone()
{
    if (celebration()) {
        // The hold is set only if the scene was accepted. It makes CHORE_skip refuse the break
        // menu, so setting it without a scene would block the menu for nothing.
        if (CUTSCENE_request(13, 1, 1) >= 0)
            set(CHOREFLAG_HOLD);
    } else if (playState() == PLAYSTATE_BOOKING) {
        CUTSCENE_request(10, 1, 1);
    } else if (CUTSCENE_request(0, 1, 0) >= 0) {
        set(CHOREFLAG_CUT_PENDING);
    }
}

void onCoachReady()
{
    set(CHOREFLAG_SUSPENDED);
    S->captions.flags |= CAPFLAG_END_OR_BREAK;
    // CHORE_update does nothing while the director is suspended, so the captions are processed by
    // hand here.
    processCaptions();
    set(CHOREFLAG_MENU_SUSPENDED);
    EVENT_post(EVENT_PRESENTATION_SUSPENDED);
}

void onRefereePauseDone()
{
    if (practice()) {
        S->fadeMode = CHORE_FADE_BLACK;
        set(CHOREFLAG_PERIOD_END_PENDING | CHOREFLAG_FOLLOW_UP);
        CHORE_start(CHORE_STOPPAGE);
        return;
    }
    // At the end of a period nothing is started here; EVENT_PERIOD_END_WHISTLE starts the stoppage
    // presentation itself.
    if (periodOver() && !celebration())
        return;
    stoppagePresentation();
}

} // namespace

// ---- the block ----

int CHORE_init(const void *data, int flags)
{
    // The size is known only for the match data block of row 3. Any other pointer is passed on
    // with 0 bytes; callers with their own image use CHORE_initSized.
    const size_t bytes = data && data == GAME_matchData(3) ? GAME_matchDataSize(3) : 0;
    const int r = CHORE_initSized(data, bytes, flags);
    if (r && data && !CHORE_replayDataUsable()) {
        char file[BEFILE_DIRSIZE + BEFILE_NAMESIZE + 2] = "the replay cameras";
        if (data == GAME_matchData(3))
            BEFILE_rowPath(3, file, sizeof file);
        PRINT_print(PRINT_ALERT, "CHORE_init - %s is damaged (%zu bytes); replays keep the match's camera\n", file,
                    bytes);
    }
    return r;
}

int CHORE_initSized(const void *data, size_t bytes, int flags)
{
    // A second call leaves the existing state untouched and returns 0, the same result as a failed
    // allocation.
    if (S)
        return 0;
    S = (ChoreState *)MEM_alloc("Chore:mem", sizeof(ChoreState), flags);
    if (!S)
        return 0;
    std::memset(S, 0, sizeof *S);
    std::memset(serials, 0, sizeof serials);
    runningSerial = 0;
    // Zero would mean side 0 for the title and a standstill for the replay speed, so these two
    // need values of their own after the clearing.
    S->titleSide = 2;
    S->replaySpeed = ONE;
    indexReplayData((const uint8_t *)data, data ? bytes : 0);
    return 1;
}

void CHORE_purge()
{
    purgeReplayData();
    if (S)
        MEM_free(S);
    S = nullptr;
    runningSerial = 0;
}

ChoreState *CHORE_getState() { return S; }

// ---- the chore list ----

int CHORE_start(int type)
{
    if (!S || type < 0 || type >= CHORE_TYPES)
        return 1;
    for (int i = 0; i < S->count; i++)
        if (S->list[i].type == type)
            return 1;
    // A full list refuses the chore as it would a running one.
    if (S->count >= CHORE_LIST)
        return 1;
    const int i = S->count++;
    // Flags value 3 is CHOREENTRY_FRESH plus bit 0. The entry starts with no wake value and in
    // phase 1.
    S->list[i] = ChoreEntry{0, 0, (uint16_t)3, 0, (uint16_t)type, 1};
    serials[i] = nextSerial++;
    if (nextSerial == 0)
        nextSerial = 1;
    // The first phase runs inside this call, nested in whatever chore started it. The new chore
    // may already be gone on return, and the result is still 0.
    runEntry(i);
    return 0;
}

void CHORE_remove(int index)
{
    if (!S || index < 0 || index >= S->count)
        return;
    // serials runs parallel to the list and must shift with it, otherwise indexOf would resolve to
    // the wrong chore.
    for (int i = index; i + 1 < S->count; i++) {
        S->list[i] = S->list[i + 1];
        serials[i] = serials[i + 1];
    }
    S->count--;
    S->list[S->count] = ChoreEntry{};
    serials[S->count] = 0;
}

void CHORE_update()
{
    if (!S || has(CHOREFLAG_SUSPENDED))
        return;
    const int t = ticks();
    S->skipTimer += (uint32_t)(t > 0 ? t : 0);
    for (int i = 0; i < S->count;) {
        ChoreEntry &e = S->list[i];
        // CHORE_start has already run the first phase, so the first update clears the flag instead
        // of adding ticks. This also covers a chore appended during this loop, which is reached in
        // the same pass.
        if (e.flags & CHOREENTRY_FRESH)
            e.flags &= (uint16_t)~CHOREENTRY_FRESH;
        else
            e.timer += (uint32_t)(t > 0 ? t : 0);
        const uint32_t serial = serials[i];
        runEntry(i);
        // An ended chore leaves its index to the next one, which runs now.
        const int now = indexOf(serial);
        // With chores A, B and C, if B at index 1 ends, C moves to 1 and i stays there. If A ends
        // while B runs, B is now at 0 and the loop goes on at 1, so C is not missed.
        i = now >= 0 ? now + 1 : i;
    }
}

void CHORE_skip()
{
    if (!S)
        return;
    // With no stoppage sequence running, a skip cuts short a replay or cut-scene, or else opens
    // the break menu. During one it is only noted, for the sequence to act on later.
    if (!has(CHOREFLAG_STOP_RUNNING)) {
        if (has(CHOREFLAG_REPLAY_SHOWING | CHOREFLAG_CUT_CHOSEN)) {
            // Skips need more than 30 ticks between them: at 30 the request is ignored, at 31 it
            // is taken. An ignored one still returns below, so it does not open the break menu.
            if (S->skipTimer > CHORE_SKIP_TICKS) {
                uint32_t skipping[CHORE_LIST];
                int n = 0;
                for (int i = 0; i < S->count; i++)
                    if (!(S->list[i].flags & CHOREENTRY_PROTECTED))
                        skipping[n++] = serials[i];
                for (int k = 0; k < n; k++) {
                    const int i = indexOf(skipping[k]);
                    if (i < 0)
                        continue;
                    // Every unprotected chore is sent to phase 11 from whatever phase it was in,
                    // so a handler must cope with that jump.
                    S->list[i].phase = 11;
                    runEntry(i);
                }
                S->skipTimer = 0;
            }
            return;
        }
        if (!has(CHOREFLAG_HOLD))
            CHORE_breakMenu();
        return;
    }
    if (has(CHOREFLAG_STOP_ACTIVE) && has(CHOREFLAG_CUT_CHOSEN))
        set(CHOREFLAG_SKIP_REQUESTED);
    else if (CONFIG_getint("PAUSE_AT_DEAD_BALL") && PM_menuKeyPressed())
        S->breakWanted = 1;
}

void CHORE_breakMenu()
{
    if (!S)
        return;
    S->breakWanted = 0;
    S->captions.flags |= CAPFLAG_END_OR_BREAK;
    processCaptions();
    set(CHOREFLAG_SUSPENDED);
    S->autoSkip = 0;
    if (AICMD_getMode() != CMD_MODE_PLAYBACK)
        EVENT_post(EVENT_BREAK_MENU);
}

// ---- requests ----

int CHORE_requestTransition(int kind)
{
    // Kinds 2 to 5 pass through and the rest become 1, so 0 and 7 both ask for kind 1.
    const int k = kind >= 2 && kind <= 5 ? kind : 1;
    const int length = k == 5 ? CHORE_TRANSITION_LONG_TICKS : CHORE_TRANSITION_TICKS;
    const int32_t payload[2] = {k, length};
    // Set before the post, so that a listener reached through it already sees the transition as
    // running.
    if (S)
        S->transition |= 1;
    EVENT_post(EVENT_TRANSITION, payload, 8);
    return length;
}

void CHORE_postDepthOfField(int32_t target, int32_t amount)
{
    uint8_t payload[24] = {};
    // The effect name takes 12 bytes of a 16-byte field whose rest stays zero and ends the string;
    // the target follows at byte 16 and the amount at byte 20.
    std::memcpy(payload, "depthoffield", 12);
    std::memcpy(payload + 16, &target, 4);
    std::memcpy(payload + 20, &amount, 4);
    EVENT_post(EVENT_RENDER_EFFECT, payload, 24);
}

void CHORE_placeForRestart(int restart)
{
    BALL_place(&BALL_state.restartSpot, 0);
    // The restart positions must be set before the warps, which move the teams straight to their
    // targets.
    RESTART_positionTeams(restart, 1);
    TEAM_warpToTargets(0);
    TEAM_warpToTargets(1);
    LINESMAN_frame();
}

// ---- readers ----

int CHORE_getTitleSide() { return S ? S->titleSide : 2; }
int CHORE_isSubstitutionApplied() { return S && has(CHOREFLAG_SUB_APPLIED) ? 1 : 0; }
int CHORE_isBusy() { return S && has(CHOREFLAG_REPLAY_OVER) ? 1 : 0; }

int32_t CHORE_getReplaySpeed()
{
    return S && has(CHOREFLAG_REPLAY_SHOWING) ? S->replaySpeed : ONE;
}

int CHORE_getReplayKind()
{
    return S && has(CHOREFLAG_REPLAY_SHOWING) ? S->replayKind : 0;
}

// ---- the substitution block ----

void CHORE_getSubstitutionInfo(void *out)
{
    // The caller's buffer must hold 72 bytes. Without a state it is zeroed, so the count reads 0,
    // but the index words are then 0 and not -1.
    if (S)
        std::memcpy(out, &S->sub, CHORE_SUB_BLOCK_BYTES);
    else
        std::memset(out, 0, CHORE_SUB_BLOCK_BYTES);
}

namespace {

// Each recorded substitution's on-pitch player takes the swap words of the
// incoming entry (incoming) or his own again.
void writeSubstitutions(bool incoming)
{
    const AITeam &t = AI_teams[subTeam()];
    for (int i = 0; i < S->sub.count && i < 2; i++) {
        // This is a slot within the team, not a player number, so it goes through t.slots. Empty
        // or invalid slots are passed over.
        const int slot = S->sub.onPitch[i].index;
        if (slot < 0 || slot >= AI_TEAM_PLAYERS || t.slots[slot] < 0 || t.slots[slot] >= AI_PLAYERS)
            continue;
        writeSwapWords(AI_players[t.slots[slot]], incoming ? S->sub.incoming[i].swap : S->sub.onPitch[i].swap);
    }
}

} // namespace

void CHORE_applySubstitution()
{
    if (!S || S->sub.count == 0)
        return;
    // The incoming players keep their own words, so until the undo two players carry the same
    // identity. Applying twice does no harm, as the originals stay saved in onPitch.
    writeSubstitutions(true);
    set(CHOREFLAG_SUB_APPLIED);
}

void CHORE_undoSubstitution()
{
    if (!S || !has(CHOREFLAG_SUB_APPLIED))
        return;
    clear(CHOREFLAG_SUB_APPLIED);
    if (S->sub.count == 0)
        return;
    writeSubstitutions(false);
    // With the count at 0, a later CHORE_applySubstitution does nothing until new substitutions
    // are recorded.
    S->sub.count = 0;
}

// ---- events ----

void CHORE_subscribe()
{
    for (int id : {50,  1,   150, 4,   8,   9,   10,  18,  20,  38,  12,  14,  16,  35,
                   84,  0,   103, 98,  42,  43,  44,  46,  47,  145, 141, 142, 99,  158,
                   161, 163, 31,  167, 168, 169, 7,   2,   179, 180, 152, 185, 151})
        EVENT_subscribe(id, 0, CHORE_onEvent);
    EVENT_subscribe(EVENT_SUBSTITUTION_PLAYER, 24, CHORE_onEvent);
    EVENT_subscribe(EVENT_KEEPER_RELEASE, 24, CHORE_onEvent);
    EVENT_subscribe(162, 4, CHORE_onEvent);
    EVENT_subscribe(EVENT_INJURY, 4, CHORE_onEvent);
}

void CHORE_onEvent(int id, const void *payload)
{
    if (!S)
        return;
    // Nested posts overwrite the shared payload: keep its words first.
    uint8_t words[24] = {};
    // A payload that is not null must have 24 readable bytes, whatever the event. Without one the
    // words read as 0.
    if (payload)
        std::memcpy(words, payload, sizeof words);
    switch (id) {
    case EVENT_PLAY_RESUMED:
        onPlayResumed();
        break;
    case EVENT_PERIOD_KICKOFF_SET:
        onPeriodKickoffSet();
        break;
    case EVENT_GOAL_CELEBRATION:
        S->autoReplay = randomAutoReplay();
        break;
    case EVENT_BOOKING:
        set(CHOREFLAG_HOLD);
        break;
    case EVENT_SENT_OFF:
        REPLAY_reset();
        break;
    case EVENT_OFFSIDE_FLAG:
        S->captions.flags |= CAPFLAG_OFFSIDE_PENDING;
        S->captions.flags &= ~(CAPFLAG_YELLOW_PENDING | CAPFLAG_RED_PENDING);
        S->autoReplay = randomAutoReplay();
        break;
    case EVENT_PERIOD_WHISTLE:
        if (practice())
            REFEREE_continueFlow(0);
        break;
    case EVENT_FORFEIT:
        set(CHOREFLAG_SPECIAL);
        break;
    case EVENT_SUBS_PENDING:
        onSubsPending();
        break;
    case EVENT_SUBSTITUTION:
        substitutionOn(AI_state.substitutionPlayer);
        break;
    case EVENT_SUBS_DONE:
        onSubsDone();
        break;
    case EVENT_KEEPER_BALL:
        onKeeperBall();
        break;
    case EVENT_RESTART_SET:
        restartSequence();
        break;
    case EVENT_INJURY: {
        const int player = word(words, 0);
        // Three injuries are recorded at most, as player and team; player 14 is stored as 14 and
        // 1. The caption flag below is set even when the record is full.
        if (S->injuries < 3 && player >= 0 && player < AI_PLAYERS) {
            S->injury[S->injuries][0] = player;
            S->injury[S->injuries][1] = player / AI_TEAM_PLAYERS;
            S->injuries++;
        }
        S->captions.flags |= CAPFLAG_INJURY;
        break;
    }
    case EVENT_GOAL_SCORED:
        onGoalScored();
        break;
    case EVENT_SKIP:
        CHORE_skip();
        break;
    case EVENT_CUTSCENE_START:
        onCutsceneStart();
        break;
    case EVENT_CUTSCENE_STEP:
        wake(5);
        demoCycle();
        break;
    case EVENT_CUTSCENE_TRACK:
        onCutsceneTrack();
        break;
    case EVENT_PERIOD_INFO:
        periodReset();
        break;
    case EVENT_KICK_AIM:
        REPLAY_setMark(1, REPLAY_getFrameCounter());
        break;
    case EVENT_KICKOFF_TAKER:
        wake(17);
        userView();
        CHORE_postDepthOfField(-3, 0);
        EVENT_post(EVENT_TAKER_READY);
        break;
    case EVENT_PENALTY_TAKER: {
        // The taker of a shoot-out kick comes with the event.
        const int taker = AI_state.restartTaker >= 0 ? AI_state.restartTaker : word(words, 0);
        flushCaptions();
        queueCaption(15, taker);
        processCaptions();
        break;
    }
    case EVENT_CORNER_TAKER2:
        wake(21);
        break;
    case EVENT_SUBSTITUTION_PLAYER:
        onSubstitutionPlayer(words);
        break;
    case EVENT_REPLAY_START:
        onReplayStart();
        break;
    case EVENT_REPLAY_STOP:
        onReplayStop();
        break;
    case EVENT_CUTSCENE_CUE:
        wake(20);
        break;
    case EVENT_REFEREE_PAUSE_DONE:
        onRefereePauseDone();
        break;
    case EVENT_REFEREE_PERIOD_DONE:
        onRefereePeriodDone();
        break;
    case EVENT_CUTSCENE_CAPTION_CUE:
        if (has(CHOREFLAG_CUT_CHOSEN) && OPTIONS_getCutScenes(OPTIONS_getCurrent())) {
            CHORE_requestTransition(4);
            queueCaption(28, -1);
        }
        break;
    case EVENT_REPLAY_CUT: {
        const int v = currentView();
        // Selects the current view again by force, but only for the user views and not during the
        // director's own replay.
        if (!has(CHOREFLAG_REPLAY_SHOWING) && v >= 0 && v <= CAMVIEW_USER_LAST)
            selectView(v, 1);
        break;
    }
    case EVENT_PAUSE_REQUEST:
        // The flow goes on only if the end mark was set and the play state is still 14; clearing
        // the mark keeps a second request from advancing it again. The suspension is lifted in
        // either case.
        if (S->endMark && playState() == 14) {
            REFEREE_continueFlow(0);
            S->endMark = 0;
        }
        clear(CHOREFLAG_SUSPENDED);
        break;
    case EVENT_KEEPER_RELEASE:
        onKeeperRelease(words);
        break;
    case EVENT_PERIOD_END_WHISTLE:
        titleDecision();
        stoppagePresentation();
        break;
    case EVENT_PRACTICE_RESTART:
        selectView(CAMVIEW_RESTART, 1);
        break;
    case EVENT_MATCH_END:
        clear(CHOREFLAG_WAIT);
        break;
    case EVENT_COACH_READY:
        onCoachReady();
        break;
    case EVENT_CONTROLLERS_CHANGED:
        // Set before the skip because CHORE_breakMenu clears it: if the skip ends up opening the
        // break menu, autoSkip is 0 again afterwards.
        S->autoSkip = 1;
        CHORE_skip();
        break;
    default:
        break;
    }
}
