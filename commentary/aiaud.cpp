// The commentary director: life cycle, state, events, timers and hooks.
#include "commentary/aiaud.h"

#include "cmn/mem.h"
#include "cmn/print.h"
#include "cmn/rand.h"
#include "commentary/ambience.h"
#include "commentary/carrier.h"
#include "commentary/effects.h"
#include "commentary/facts.h"
#include "commentary/fouls.h"
#include "commentary/goals.h"
#include "commentary/kicks.h"
#include "commentary/lines.h"
#include "commentary/matchend.h"
#include "commentary/misses.h"
#include "commentary/names.h"
#include "commentary/phaselines.h"
#include "commentary/recap.h"
#include "commentary/saves.h"
#include "commentary/shots.h"
#include "commentary/tuning.h"
#include "commentary/whistle.h"
#include "data/matchsetup.h"
#include "match/actor.h"
#include "match/ai.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/rules/narr.h"
#include "match/rules/rules.h"
#include "shell/event.h"
#include "shell/options.h"
#include "sound/audcrd.h"
#include "sound/audmus.h"
#include "sound/audrain.h"
#include "sound/library/sndout.h"

#include <cstdio>
#include <cstring>

// Turns match events and the state of play into commentary lines, crowd reactions and sound
// effects. AIAUD_init allocates the tables, AIAUD_subscribe connects the three event listeners,
// and AIAUD_startMatch resets everything for a new match. From then on the listeners react to
// single events, while AIAUD_update, run once per frame, follows the ball holder and then serves
// the deferred callback, ambience, timers and speech. Both paths share AIAUD_state, and work meant
// for later goes through the timer list or the single deferred slot. Sound reaches the outside
// partly through hooks that start out silent.
AiaudState AIAUD_state;
AiaudSideStats AIAUD_sides[2];

namespace {

// ---- hooks ----

void noCrowdEvent(int, int) {}
void noPositionalSfx(int, int, int, int) {}
void noCrowdReaction(int, int) {}
void noCrowdModel(int) {}
void noCrowdLevel(int) {}
void noChant(int, int, int, int, int) {}
void noCrowdEventFade(int) {}
void noSpeechDuck(int, int, int, int) {}

const AiaudHooks silentHooks = {noCrowdEvent, noPositionalSfx,  noCrowdReaction,  noCrowdModel,
                                noCrowdLevel, noChant,          noCrowdEventFade, noSpeechDuck};
AiaudHooks hooks = silentHooks;

int soundMix = 0;

// Class 0 stands in when there are no current options; AIAUD_setCallbacks then installs every hook
// it is given.
int modeClass()
{
    const GameOptions *g = OPTIONS_getCurrent();
    return g ? OPTIONS_getModeClass(g) : 0;
}

// ---- tables ----

struct TimerNode {
    int32_t next, prev; // node indices, -1 none
    uint32_t startTick;
    uint32_t delay;
    AiaudTimerFn callback;
};

int32_t *sfxTable;    // one word per effect sound 0..53
int32_t *crowdTable;  // one word per crowd reaction 0..15
TimerNode *timerNodes;
int32_t *freeStack;   // an empty bottom entry, then up to ten free nodes
int freeTop;          // entries on the stack above the bottom one
int32_t pendingHead;  // newest pending node, -1 none
uint32_t clearSerial; // counts AIAUD_clearTimers, so a walk notices one

enum { SFX_ENTRIES = 54, CROWD_ENTRIES = 16 };

void (*debugPrint)(const char *) = nullptr;

// The format must take exactly one int. Text beyond 63 characters is cut, and the finished text is
// printed through "%s" so that it is not read as a format again.
void debug(const char *format, int value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    if (debugPrint)
        debugPrint(text);
    else
        PRINT_print(PRINT_SOUND, "%s", text);
}

// ---- helpers ----

int32_t word(const void *payload, int i)
{
    if (!payload)
        return -1;
    int32_t w;
    std::memcpy(&w, static_cast<const uint8_t *>(payload) + 4 * i, 4);
    return w;
}

bool isPlayer(int p)
{
    return p >= 0 && p < AI_PLAYERS;
}

// For an invalid index the result is the origin, not null, so callers can dereference it untested.
// The fallback is static because its address outlives the call.
const WorldPos *playerPos(int p)
{
    static const WorldPos nowhere{0, 0, 0};
    return isPlayer(p) ? ACTOR_getPosition(p) : &nowhere;
}

// z toward the goal a player's team attacks (side 0 defends the end at
// negative z).
int32_t forwardZ(int p)
{
    const int side = AI_teams[AI_players[p].team & 1].side;
    return side == 0 ? playerPos(p)->z : -playerPos(p)->z;
}

// z is 0 at the centre, so the middle third runs from -halfLength / 3 to +halfLength / 3. With a
// halfLength of 300, a player counts as attacking above 100 and as defending below -100; exactly
// 100 is neither.
bool inAttackingThird(int p)
{
    return isPlayer(p) && forwardZ(p) > PITCH_geometry.halfLength / 3;
}

bool inDefendingThird(int p)
{
    return isPlayer(p) && forwardZ(p) < -(PITCH_geometry.halfLength / 3);
}

// Called wherever the run of play breaks: at restarts, deflections and saves, and when the ball
// goes to the other team or to a player who is not an outfield one.
void clearSwitchPlay()
{
    AIAUD_state.switchPlayNote = 0;
}

// Periods 0 and 1 map to phase 0, periods 2 and 3 to phase 1, and period 4 to phase 2. Any other
// index, negative ones included, falls back to phase 0.
void enterPeriodPhase(int periodIndex)
{
    static const int phases[8] = {0, 0, 1, 1, 2, 0, 0, 0};
    AIAUD_state.crowdPhase = periodIndex >= 0 && periodIndex < 8 ? phases[periodIndex] : 0;
    AIAUD_enterPhase(AIAUD_state.crowdPhase);
    AIAUD_clearShouts();
}

bool inRain()
{
    const GameOptions *g = OPTIONS_getCurrent();
    return g && OPTIONS_getMatchWeather(g) == 1;
}

// Walks the pending list once and calls each callback whose delay has passed. A nonzero result
// retires the timer; 0 keeps it and starts the same delay again. Callbacks may add timers: those
// go in at the head, behind the walk, and are first looked at on the next call.
void runTimers()
{
    if (!timerNodes)
        return;
    const uint32_t now = AI_getFrameCount();
    const uint32_t serial = clearSerial;
    int32_t n = pendingHead;
    while (n >= 0) {
        TimerNode &node = timerNodes[n];
        // Taken before the callback runs, because retiring the node hands it back for reuse.
        const int32_t next = node.next;
        // Unsigned subtraction keeps the elapsed time right when the frame counter wraps: started
        // at 0xFFFFFFFE and now at 3, it gives 5.
        if (now - node.startTick >= node.delay) {
            if (node.callback()) {
                // Off the pending list, back to the free stack (unless the
                // callback cleared every timer).
                if (serial != clearSerial)
                    return;
                // The links are read again after the callback. If it added a timer while this node
                // was the head, node.prev is no longer -1, and a copy taken earlier would cut the
                // new timer off the list.
                if (node.prev >= 0)
                    timerNodes[node.prev].next = node.next;
                else
                    pendingHead = node.next;
                if (node.next >= 0)
                    timerNodes[node.next].prev = node.prev;
                // Pushed only now, so that a timer added by the callback cannot be given the node
                // still in use.
                freeStack[++freeTop] = n;
            } else {
                // After a clear the node is already back on the free stack, and the saved next
                // index no longer belongs to a pending list.
                if (serial != clearSerial)
                    return;
                node.startTick = now;
            }
        }
        n = next;
    }
}

// The recap and time check come first, so a callback they place in the deferred slot is already
// seen here. The callback receives its own delay. A result of 0 keeps it waiting for another full
// delay; a nonzero result empties the slot, even if the callback has just filled it through
// AIAUD_setDeferred.
void runDeferred()
{
    AIAUD_scoreRecap();
    AIAUD_timeCheck();
    AiaudState &s = AIAUD_state;
    const uint32_t now = AI_getFrameCount();
    if (s.deferCallback && now - s.deferStartTick >= s.deferDelay) {
        if (s.deferCallback(s.deferDelay))
            s.deferCallback = nullptr;
        else
            s.deferStartTick = now;
    }
}

// ---- subscriptions ----

enum Listener : uint8_t { ON_EVENT, ON_BALL_PATH, ON_FOUL };

// Ties an event number to a byte count, both handed to EVENT_subscribe, and to the listener that
// receives the event.
struct Subscription {
    int16_t event;
    int16_t bytes;
    Listener listener;
};

const Subscription subscriptions[] = {
    {132, 24, ON_EVENT},     {133, 24, ON_EVENT},     {50, 24, ON_EVENT},  {76, 24, ON_EVENT},
    {75, 24, ON_EVENT},      {77, 24, ON_EVENT},      {78, 4, ON_BALL_PATH}, {79, 4, ON_BALL_PATH},
    {80, 24, ON_EVENT},      {81, 24, ON_EVENT},      {85, 24, ON_EVENT},  {87, 4, ON_EVENT},
    {88, 4, ON_EVENT},       {89, 4, ON_EVENT},       {90, 24, ON_EVENT},  {91, 24, ON_EVENT},
    {92, 24, ON_EVENT},      {94, 24, ON_EVENT},      {95, 24, ON_EVENT},  {96, 24, ON_EVENT},
    {98, 24, ON_EVENT},      {99, 24, ON_EVENT},      {100, 24, ON_EVENT}, {103, 24, ON_EVENT},
    {104, 24, ON_EVENT},     {101, 24, ON_EVENT},     {107, 24, ON_EVENT}, {108, 4, ON_EVENT},
    {109, 4, ON_EVENT},      {110, 24, ON_EVENT},     {131, 24, ON_EVENT}, {135, 24, ON_EVENT},
    {16, 4, ON_EVENT},       {14, 4, ON_EVENT},       {137, 24, ON_EVENT}, {140, 24, ON_EVENT},
    {83, 4, ON_BALL_PATH},   {138, 24, ON_EVENT},     {139, 24, ON_EVENT}, {9, 4, ON_EVENT},
    {154, 4, ON_EVENT},      {155, 4, ON_EVENT},      {156, 4, ON_EVENT},  {157, 4, ON_EVENT},
    {40, 4, ON_EVENT},       {122, 68, ON_FOUL},      {123, 68, ON_FOUL},  {121, 68, ON_FOUL},
    {124, 68, ON_FOUL},      {125, 4, ON_FOUL},       {126, 68, ON_FOUL},  {115, 68, ON_FOUL},
    {120, 4, ON_FOUL},       {117, 68, ON_FOUL},      {184, 4, ON_FOUL},   {127, 4, ON_EVENT},
    {128, 4, ON_EVENT},      {48, 24, ON_EVENT},      {130, 68, ON_FOUL},  {129, 4, ON_FOUL},
    {165, 4, ON_FOUL},       {113, 4, ON_EVENT},      {172, 8, ON_EVENT},
};
// The count is fixed here, so adding or removing an entry also means changing this number.
static_assert(sizeof subscriptions / sizeof subscriptions[0] == 63, "63 subscriptions");

} // namespace

// ---- hooks ----

void AIAUD_setCallbacks(const AiaudHooks *h)
{
    hooks = silentHooks;
    if (!h)
        return;
    if (h->crowdEvent)
        hooks.crowdEvent = h->crowdEvent;
    if (h->positionalSfx)
        hooks.positionalSfx = h->positionalSfx;
    const int mc = modeClass();
    if (mc != 1) {
        if (h->crowdModel)
            hooks.crowdModel = h->crowdModel;
        if (h->crowdLevel)
            hooks.crowdLevel = h->crowdLevel;
        if (h->crowdReaction)
            hooks.crowdReaction = h->crowdReaction;
    }
    if (mc != 1 && mc != 3) {
        if (h->chant)
            hooks.chant = h->chant;
        if (h->crowdEventFade)
            hooks.crowdEventFade = h->crowdEventFade;
        if (h->speechDuck)
            hooks.speechDuck = h->speechDuck;
    }
}

const AiaudHooks *AIAUD_hooks()
{
    return &hooks;
}

// ---- life cycle ----

void AIAUD_init(void *archive)
{
    // Releases the tables of an earlier call, so that initialising twice does not leak them.
    AIAUD_purge();
    AIAUD_loadTuning(archive);
    sfxTable = static_cast<int32_t *>(MEM_alloc("Aud:sfx tbl", (int)sizeof(int32_t) * SFX_ENTRIES, 0));
    crowdTable = static_cast<int32_t *>(MEM_alloc("Aud:crowd tbl", (int)sizeof(int32_t) * CROWD_ENTRIES, 0));
    timerNodes = static_cast<TimerNode *>(MEM_alloc("Aud:timer list", (int)sizeof(TimerNode) * AIAUD_TIMERS, 0));
    freeStack = static_cast<int32_t *>(MEM_alloc("Aud:free list", (int)sizeof(int32_t) * (AIAUD_TIMERS + 1), 0));
    // The node array and the free stack are useless without each other. If either allocation
    // fails, both are dropped, and AIAUD_addTimer then ignores its requests.
    if (!timerNodes || !freeStack) {
        if (timerNodes)
            MEM_free(timerNodes);
        if (freeStack)
            MEM_free(freeStack);
        timerNodes = nullptr;
        freeStack = nullptr;
    }
    if (sfxTable)
        std::memset(sfxTable, 0, sizeof(int32_t) * SFX_ENTRIES);
    if (crowdTable)
        std::memset(crowdTable, 0, sizeof(int32_t) * CROWD_ENTRIES);
    AIAUD_clearTimers();
    AIAUD_computeMaxTakes();
}

// Can be called repeatedly, as the pointers are nulled after freeing. The list head and stack
// count are reset too, so nothing refers to nodes that are gone.
void AIAUD_purge()
{
    if (freeStack)
        MEM_free(freeStack);
    if (timerNodes)
        MEM_free(timerNodes);
    if (crowdTable)
        MEM_free(crowdTable);
    if (sfxTable)
        MEM_free(sfxTable);
    freeStack = nullptr;
    timerNodes = nullptr;
    crowdTable = nullptr;
    sfxTable = nullptr;
    pendingHead = -1;
    freeTop = 0;
}

int AIAUD_hasTables()
{
    return timerNodes && freeStack && sfxTable && crowdTable ? 1 : 0;
}

void AIAUD_subscribe()
{
    for (const Subscription &s : subscriptions)
        EVENT_subscribe(s.event, s.bytes,
                        s.listener == ON_EVENT       ? AIAUD_onEvent
                        : s.listener == ON_BALL_PATH ? AIAUD_onBallPathEvent
                                                     : AIAUD_onFoulEvent);
}

// Lets a caller list the subscriptions by counting i up from 0 until the result is -1. In that
// case *bytes is left as it was.
int AIAUD_subscriptionAt(int i, int *bytes)
{
    if (i < 0 || i >= (int)(sizeof subscriptions / sizeof subscriptions[0]))
        return -1;
    if (bytes)
        *bytes = subscriptions[i].bytes;
    return subscriptions[i].event;
}

// Zeroes the state and then sets the fields whose neutral value is not 0. Player fields take -1
// because 0 is a valid player, and side fields take 2 because 0 and 1 are the two sides. The
// deferred callback lives in this state and is dropped as well; the timers are kept elsewhere and
// need AIAUD_clearTimers.
void AIAUD_clearState()
{
    AiaudState &s = AIAUD_state;
    std::memset(&s, 0, sizeof s);
    s.lastLineId = 0xFFFF;
    s.commentaryBlocker = -1;
    s.lastHolder = -1;
    s.lastPasser = -1;
    s.lastCarrier = -1;
    s.lastDribbler = -1;
    s.lastKicker = -1;
    s.interceptNote = -1;
    s.kickDirClass = 2;
    s.scoringSide = 2;
    s.tackleKind = 4;
    s.pendingReplayLine = 1559;
    s.recapLine1 = AIAUD_LINES;
    s.recapLine2 = AIAUD_LINES;
    s.missClass = 1;
    s.prevKicker = -1;
    s.switchReceiver = -1;
    s.nameCallPlayer = -1;
    s.lastNamedPlayer = -1;
    s.prevNamedPlayer = -1;
    s.challenger = -1;
    s.subIncoming = -1;
    s.tackler = s.tackled = -1;
    s.wonFromKeeper = s.wonInDefence = -1;
    s.saveSide = 2;
    s.missSide = 2;
    s.lastScoringSide = 2;
    s.earlyOpenerSide = s.lateLeadSide = s.shortHandedLeadSide = s.extraManLeadSide = 2;
    s.penaltyLeadSide = s.ownGoalLeadSide = s.bigDeficitSide = 2;
    for (AiaudSideStats &side : AIAUD_sides) {
        // startPlayers survives the clear. AIAUD_startPeriod fills it in only for period 0, so a
        // count lost later would not be set again.
        const int32_t keep = side.startPlayers;
        std::memset(&side, 0, sizeof side);
        side.startPlayers = keep;
    }
}

void AIAUD_startMatch()
{
    AUDMUS_setCueVolume(AIAUD_tuning32(TUNING_CUE_VOLUME) & 0xFFFF);
    AUDCRD_setCrowdLevel(AIAUD_tuning16(TUNING_CROWD_MODEL_LEVEL));
    AIAUD_clearTimers();
    AIAUD_clearState();
    // Two draws nobody keeps: they move the shared generator on.
    RAND_get();
    RAND_get();
    AIAUD_shuffleTakes();
    AIAUD_resetSpeech();
    if (sfxTable)
        std::memset(sfxTable, 0, sizeof(int32_t) * SFX_ENTRIES);
    if (crowdTable)
        std::memset(crowdTable, 0, sizeof(int32_t) * CROWD_ENTRIES);
    // Target and level start out equal, each with 50 in its upper 16 bits.
    AIAUD_state.crowdTarget = 50 << 16;
    AIAUD_state.crowdLevel = 50 << 16;
    AIAUD_state.crowdApplied = 0xFFFF;
    AIAUD_resetNames();
}

// Drops every pending timer, so a caller that wants one for the new period must add it afterwards.
void AIAUD_startPeriod()
{
    AiaudState &s = AIAUD_state;
    PRINT_print(PRINT_SOUND, "AIAUD - period %d starts @%u ms\n", (int)AI_clock.periodIndex, SND_outputms());
    AIAUD_clearTimers();
    enterPeriodPhase((int)AI_clock.periodIndex);
    AIAUD_resetAnalysis();
    AIAUD_clearTackle();
    s.shotPending = 0;
    s.substitutionNote = 0;
    s.lastKicker = -1;
    s.scoringSide = 2;
    // Records how many players each team begins the match with; later periods leave the number
    // alone.
    if (AI_clock.periodIndex == 0)
        for (int t = 0; t < 2; t++)
            AIAUD_sides[t].startPlayers = AI_teams[t].playerCount;
}

// The rain settings depend on both the mode class and the sound mix and are applied only in rain.
// The crowd model level and the pause line are requested in any weather.
void AIAUD_startPeriodAmbience()
{
    hooks.crowdModel(AIAUD_tuning16(TUNING_CROWD_MODEL_LEVEL));
    if (inRain()) {
        AUDRAIN_setIntensity(50, 2000);
        if (modeClass() == 1)
            AUDRAIN_setLevel(soundMix == 1 ? 75 : 50);
        else
            AUDRAIN_setLevelNow(soundMix == 1 ? 65 : 40);
    }
    AIAUD_requestLine(AIAUD_PAUSE_LINE, 0);
}

// Holder tracking runs only while the ball is in play; the four calls at the end run in every play
// state, so timers and speech go on during stoppages.
void AIAUD_update()
{
    AiaudState &s = AIAUD_state;
    if (AI_state.playState == PLAYSTATE_IN_PLAY) {
        const int h = BALL_getHolder();
        if (isPlayer(h)) {
            std::memset(s.looseBallFlags, 0, sizeof s.looseBallFlags);
            const int owner = NARR_getHolder();
            // A settled owner, with more than 60 ticks of possession, is handled as a ball
            // carrier. This branch leaves lastHolder alone, so a change of holder seen in the same
            // frame is still noticed once the branch no longer applies.
            if (isPlayer(owner) && NARR_getPossessionTicks() > 60) {
                AIAUD_onBallCarrier(owner);
            } else if (h != s.lastHolder) {
                // On the first possession there is no last holder, and AI_players must not be
                // indexed with -1.
                const bool lastKnown = isPlayer(s.lastHolder);
                if (!AI_players[h].isOutfield || (lastKnown && AI_players[s.lastHolder].team != AI_players[h].team))
                    clearSwitchPlay();
                // Counts as a pass when the last holder was also the last carrier, the previous
                // narration state was 6 and the new holder is on the same team. It must be worked
                // out before lastHolder and lastCarrier are overwritten below.
                const bool passed = isPlayer(s.lastCarrier) && s.lastCarrier == s.lastHolder &&
                                    NARR_getPrevState() == 6 && AI_players[s.lastHolder].team == AI_players[h].team;
                s.lastPasser = passed ? s.lastCarrier : -1;
                s.lastHolder = h;
                s.lastDribbler = -1;
                s.holderStartZ = playerPos(h)->z;
                s.lastCarrier = -1;
                s.plainSaveFlag = 0;
                s.longPassTick = 0;
                // A result of 0 means that no other reaction to the change was chosen, and the
                // player's name is called instead.
                if (!AIAUD_onPossessionChange(h)) {
                    debug("Calling player %d name\n", AI_players[h].index);
                    AIAUD_callPlayerName(h);
                    debug("Done with player %d name\n", AI_players[h].index);
                }
                // The note outlives a change of holder only if the new holder is the noted player
                // and stands in the attacking third.
                if (s.interceptNote != h || !inAttackingThird(h))
                    s.interceptNote = -1;
            }
        } else {
            AIAUD_checkPastKeeper();
        }
    }
    runDeferred();
    AIAUD_updateAmbience();
    runTimers();
    // Polled last, after the callbacks above have had their chance to request lines.
    AIAUD_pollSpeech();
}

// ---- sound mix ----

void AIAUD_setSoundMix(int mix)
{
    if (soundMix == mix)
        return;
    soundMix = mix;
    AIAUD_loadTuning(nullptr);
    if (inRain())
        AUDRAIN_setLevel(mix == 1 ? 70 : 50);
    AUDCRD_setCrowdLevel(AIAUD_tuning16(TUNING_CROWD_MODEL_LEVEL));
    AUDMUS_setCueVolume(AIAUD_tuning32(TUNING_CUE_VOLUME) & 0xFFFF);
}

// Stores the mix without reloading the tuning or touching any volume, unlike AIAUD_setSoundMix.
void AIAUD_initSoundMix(int mix)
{
    soundMix = mix;
}

int AIAUD_getSoundMix()
{
    return soundMix;
}

// ---- timers ----

void AIAUD_addTimer(AiaudTimerFn callback, uint32_t delay)
{
    if (!callback || !timerNodes || !freeStack || freeTop <= 0)
        return;
    // The test above keeps freeTop at 1 or more here, so the empty bottom entry is never handed
    // out.
    const int32_t n = freeStack[freeTop--];
    TimerNode &node = timerNodes[n];
    node.callback = callback;
    node.delay = delay;
    node.startTick = AI_getFrameCount();
    node.prev = -1;
    node.next = pendingHead;
    if (pendingHead >= 0)
        timerNodes[pendingHead].prev = n;
    pendingHead = n;
}

void AIAUD_clearTimers()
{
    // Tells a walk in runTimers that the list it was following is gone, for the case where a
    // callback clears the timers.
    clearSerial++;
    pendingHead = -1;
    freeTop = 0;
    if (!timerNodes || !freeStack)
        return;
    freeStack[0] = -1;
    // Pushed from the highest index down, which leaves node 0 on top as the first to be used.
    for (int i = AIAUD_TIMERS - 1; i >= 0; i--) {
        timerNodes[i] = TimerNode{-1, -1, 0, 0, nullptr};
        freeStack[++freeTop] = i;
    }
}

int AIAUD_pendingTimers()
{
    int n = 0;
    for (int32_t i = timerNodes ? pendingHead : -1; i >= 0; i = timerNodes[i].next)
        n++;
    return n;
}

// There is a single slot: a new callback replaces the one still waiting, and a null callback
// cancels it.
void AIAUD_setDeferred(AiaudDeferFn callback, uint32_t delay)
{
    AIAUD_state.deferCallback = callback;
    AIAUD_state.deferDelay = delay;
    AIAUD_state.deferStartTick = AI_getFrameCount();
}

// ---- competition tests ----

namespace {

// Gives -1 unless the mode class is 5. Modes 19 to 27, and matches where either side has flag
// 0x1000, give -1 as well, so both tests below answer 0 for them.
int competitionSubClass()
{
    const GameOptions *g = OPTIONS_getCurrent();
    if (!g)
        return -1;
    const int mode = OPTIONS_getGameMode(g);
    if (mode >= 19 && mode <= 27)
        return -1;
    if ((MATCHSETUP_sides[0].flags & 0x1000) || (MATCHSETUP_sides[1].flags & 0x1000))
        return -1;
    if (OPTIONS_getModeClass(g) != 5)
        return -1;
    return OPTIONS_getModeSubClass(g);
}

int competitionTier()
{
    const GameOptions *g = OPTIONS_getCurrent();
    return g ? OPTIONS_getCompetitionTier(g) : 0;
}

} // namespace

// Kinds A and B exclude each other. Subclasses 1 and 3 are A and 0 is B, while subclass 2 is
// decided by the tier: tier 5 makes it B, any other tier A.
int AIAUD_isCompetitionKindA()
{
    const int sub = competitionSubClass();
    return sub == 1 || sub == 3 || (sub == 2 && competitionTier() != 5) ? 1 : 0;
}

int AIAUD_isCompetitionKindB()
{
    const int sub = competitionSubClass();
    return sub == 0 || (sub == 2 && competitionTier() == 5) ? 1 : 0;
}

// ---- side statistics ----

void AIAUD_countA(int player)
{
    if (AI_state.ownGoalPlayer >= 0)
        return;
    if (int32_t *c = AIAUD_playerCounters(player))
        c[0]++;
}

void AIAUD_countB(int player)
{
    if (int32_t *c = AIAUD_playerCounters(player))
        c[1]++;
}

void AIAUD_countC(int player)
{
    if (int32_t *c = AIAUD_playerCounters(player))
        c[2]++;
}

// Sums the three counters raised by AIAUD_countA, AIAUD_countB and AIAUD_countC. The fourth, c[3],
// is the substitution mark and stays out. A player with 1, 2 and 0 gives 3; one without counters
// gives 0.
int AIAUD_playerShots(int player)
{
    const int32_t *c = AIAUD_playerCounters(player);
    return c ? c[0] + c[1] + c[2] : 0;
}

int AIAUD_teamShots(int side)
{
    if (side < 0 || side > 1)
        return 0;
    int n = 0;
    for (const auto &c : AIAUD_sides[side].counters)
        n += c[0] + c[1] + c[2];
    return n;
}

// ---- events ----

void AIAUD_onBallPathEvent(int event, const void *payload)
{
    const int32_t w = word(payload, 0);
    switch (event) {
    case EVENT_BALL_PATH_A:
        // Path A is ignored while a player holds the ball; path B below has no such condition.
        if (isPlayer(BALL_getHolder()))
            return;
        AIAUD_ballSound(w, 26);
        AIAUD_onWoodworkA(w);
        break;
    case EVENT_BALL_PATH_B:
        AIAUD_ballSound(w, 26);
        AIAUD_onWoodworkB(w);
        break;
    case EVENT_BALL_HIT_FRAME_SFX: AIAUD_ballSound(w, 22); break;
    default: break;
    }
}

void AIAUD_onFoulEvent(int event, const void *payload)
{
    // These two are subscribed to with the other foul events but are not recorded.
    if (event == 117 || event == 121)
        return;
    AIAUD_recordFoulEvent(event, payload);
}

// Dispatches on the event number. The first payload word is read up front, being the player index
// for many of the events; without a payload it is -1.
void AIAUD_onEvent(int event, const void *payload)
{
    AiaudState &s = AIAUD_state;
    const int32_t w0 = word(payload, 0);
    const uint32_t now = AI_getFrameCount();
    const WorldPos *ball = &BALL_state.pos;
    switch (event) {
    case EVENT_PERIOD_WHISTLE: AIAUD_onPeriodWhistle(event, payload); break;
    case EVENT_SUBSTITUTION:
        // Marks the player as substituted; the mark is set, not counted, so a repeated event
        // changes nothing.
        if (int32_t *c = AIAUD_playerCounters(RULES_getSubstitutionPlayer()))
            c[3] = 1;
        break;
    case EVENT_SUBS_DONE: AIAUD_addTimer(AIAUD_substitutionLine, 120); break;
    case EVENT_OUT_DECIDED:
        if (RULES_getShootoutFlags() & 0x20)
            AIAUD_onShootoutDecided();
        break;
    case EVENT_PLAYER_CONTACT: AIAUD_contactSound(playerPos(w0)); break;
    case EVENT_PERIOD_INFO:
        clearSwitchPlay();
        AIAUD_startPeriod();
        // Must follow AIAUD_startPeriod, which clears all timers and would take this one with it.
        AIAUD_addTimer(AIAUD_periodLine, 60);
        break;
    case EVENT_THROW_IN_AWARDED:
        clearSwitchPlay();
        AIAUD_crowdEvent(34);
        AIAUD_onThrowInAwarded();
        break;
    case EVENT_CORNER_AWARDED:
        clearSwitchPlay();
        AIAUD_crowdEvent(34);
        AIAUD_addTimer(AIAUD_cornerLine, 90);
        break;
    case EVENT_GOAL_KICK_AWARDED:
        clearSwitchPlay();
        AIAUD_crowdEvent(34);
        AIAUD_onGoalKickAwarded();
        break;
    case EVENT_BALL_PATH_C: AIAUD_playAt(ball, 26); break;
    case EVENT_BALL_CONTROLLED:
        // The peak is set back to 0 once its sound has played, so one bounce is not heard again at
        // the next touch. Peaks of 4 or less make no sound.
        if (s.ballPeak > 4) {
            int sound = 0;
            if (s.ballPeak > (int32_t)AIAUD_tuning32(0x128))
                sound = 0;
            else if (s.ballPeak > (int32_t)AIAUD_tuning32(0x12C))
                sound = 1;
            else if (s.ballPeak > (int32_t)AIAUD_tuning32(0x130))
                sound = 2;
            AIAUD_playAt(ball, sound);
            s.ballPeak = 0;
        }
        break;
    case EVENT_BALL_DEFLECTED:
        clearSwitchPlay();
        // The second argument tells the three sources apart: 0 for a deflection, 1 for a block, 2
        // for a keeper's touch.
        AIAUD_onDeflection(w0, 0);
        break;
    case EVENT_KICK_KIND_A: s.crossKind = 1; break;
    case EVENT_KICK_KIND_B: s.crossKind = 2; break;
    case EVENT_KICK_KIND_C: s.crossKind = 3; break;
    case EVENT_TRAP_SPECIAL:
        AIAUD_playAt(ball, 4);
        AIAUD_onTrap(w0);
        break;
    case EVENT_TRAP_A: AIAUD_playAt(ball, 33); break;
    case EVENT_KICK_MADE:
        // The second argument is the single byte at offset 8 of the payload, not a whole word, and
        // is 0 when there is no payload.
        AIAUD_onKick(w0, payload ? static_cast<const uint8_t *>(payload)[8] : 0);
        AIAUD_kickSound(w0);
        break;
    case EVENT_KEEPER_SAVE:
        clearSwitchPlay();
        AIAUD_onKeeperSave(w0, word(payload, 3), word(payload, 4), word(payload, 5));
        break;
    case EVENT_KEEPER_SAVE2: AIAUD_keeperSaveSound(w0, word(payload, 3)); break;
    case EVENT_KICKOFF_TAKER:
        clearSwitchPlay();
        AIAUD_onKickoffTaker();
        break;
    case EVENT_PENALTY_TAKER: AIAUD_onPenaltyTaker(w0); break;
    case EVENT_HUMAN_100: AIAUD_requestLine(787, 0); break;
    case EVENT_CORNER_TAKER2:
        if (inAttackingThird(w0))
            s.setPieceTick = now;
        AIAUD_onCornerTaker(payload);
        break;
    case EVENT_CORNER_TAKEN:
        s.saveTickB = now;
        NARR_setState(2);
        break;
    case EVENT_ADDED_TIME:
        if (AI_clock.periodIndex == 1) {
            s.addedTimeFlag = 1;
            AIAUD_onAddedTime();
        }
        break;
    case EVENT_RESULT_FINAL:
        // The result is settled, so a callback still waiting in the deferred slot must not run
        // after it.
        s.deferCallback = nullptr;
        AIAUD_crowdReaction(9);
        AIAUD_crowdEvent(35);
        AIAUD_crowdEventLater(35, 30);
        AIAUD_crowdEventLater(34, 90);
        break;
    case EVENT_RESULT_CONTINUES:
        // Emptied before AIAUD_resultContinues, so that a callback set from there would be kept.
        s.deferCallback = nullptr;
        AIAUD_resultContinues();
        AIAUD_crowdReaction(10);
        break;
    case EVENT_RESTART_READY: AIAUD_crowdEvent(34); break;
    case EVENT_PASS_BUTTON: {
        const int h = BALL_getHolder();
        // The holder test comes first because the position checks need a valid player. The random
        // draw comes last, so the shared generator moves on only when the other conditions hold;
        // the line is then requested about 80 times in 100.
        if (isPlayer(h) && !inDefendingThird(h) && !PITCH_inPenaltyArea(playerPos(h)) && RAND_get() % 100 < 80)
            AIAUD_requestLine(1446, 0);
        break;
    }
    case EVENT_STUMBLE_A: AIAUD_fallSound(playerPos(w0), 30); break;
    case EVENT_STUMBLE_B: AIAUD_stumbleSound(playerPos(w0)); break;
    case 131: AIAUD_crowdEvent(34); break;
    case EVENT_GOAL_SCORER: AIAUD_onGoal(w0, word(payload, 1)); break;
    case EVENT_SHOT_133: s.shotPending = 1; break;
    case EVENT_SUBSTITUTION_PLAYER: AIAUD_onSubstitution(w0); break;
    case EVENT_OFFSIDE:
        clearSwitchPlay();
        // An invalid index is stored as -1, the same "nobody" that AIAUD_clearState sets.
        s.commentaryBlocker = isPlayer(w0) ? w0 : -1;
        AIAUD_crowdEvent(34);
        AIAUD_onOffside();
        break;
    case EVENT_KEEPER_TOUCHED_BALL:
        clearSwitchPlay();
        AIAUD_onDeflection(w0, 2);
        break;
    case EVENT_BALL_BLOCKED:
        clearSwitchPlay();
        AIAUD_onDeflection(w0, 1);
        break;
    case EVENT_WALL_FORMED: AIAUD_requestLine(35, 0); break;
    case EVENT_AUTO_REPLAY: AIAUD_onAutoReplay(); break;
    case EVENT_AUTO_REPLAY_2:
        AIAUD_requestLine(AIAUD_PAUSE_LINE, 0);
        AIAUD_requestLine(1570, 0);
        break;
    case EVENT_AUTO_REPLAY_3: AIAUD_requestLine(1558, 0); break;
    case EVENT_AUTO_REPLAY_END: s.pendingReplayLine = 0; break;
    case EVENT_SCENE_TRANSITION: AIAUD_transitionSound(w0); break;
    default: break; // 92, 101: heard, nothing to do
    }
}

// Redirects the debug text to the given function; null sends it back to PRINT_print.
void AIAUD_setDebugPrint(void (*print)(const char *text))
{
    debugPrint = print;
}
