// Human control: controller slots, control contexts, button bindings and
// the power meters.
#include "match/player/control.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cmn/bytes.h"
#include "cmn/config.h"
#include "cmn/math.h"
#include "match/actor.h"
#include "match/ai.h"
#include "match/aiattrib.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/player/ballrace.h"
#include "match/player/human.h"
#include "match/player/keeper.h"
#include "match/player/kick.h"
#include "match/player/player.h"
#include "match/player/playeract.h"
#include "match/player/setpiece.h"
#include "match/player/switch.h"
#include "match/records.h"
#include "match/rules/restart.h"
#include "match/rules/team.h"
#include "shell/options.h"
#include "shell/padtrack.h"

namespace {

// ---- the pad kinds ----

// Field types of the eight pad kinds, fields 0..23.
const uint8_t FIELD_TYPES[CONTROL_PAD_KINDS][CONTROL_PAD_FIELDS] = {
    {1, 1, 1, 1, 1, 1, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 0, 0, 0, 0, 5, 0},
    {1, 1, 1, 1, 2, 2, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 0, 0, 0, 0, 5, 0},
    {2, 2, 0, 0, 2, 2, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 0, 0, 0, 0, 5, 0},
    {2, 2, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4, 4, 4, 0, 0, 4, 4, 0, 0, 0, 0, 5, 0},
    {1, 1, 1, 1, 0, 0, 4, 4, 4, 4, 4, 4, 4, 4, 0, 0, 4, 4, 0, 0, 0, 0, 5, 0},
    {1, 1, 1, 1, 2, 2, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 0, 0, 0, 0, 5, 0},
    {2, 2, 2, 2, 0, 0, 4, 4, 4, 4, 4, 4, 4, 4, 0, 0, 4, 0, 0, 0, 0, 0, 5, 0},
    {1, 1, 1, 1, 2, 2, 4, 4, 4, 4, 4, 4, 3, 3, 4, 4, 4, 4, 0, 0, 0, 0, 5, 0},
};

// Tracker slot i reads field 6 + i; the buttons in tracker order, and the
// tracker slot of each button.
const int TRACKER_BUTTONS[CONTROL_BUTTONS] = {4, 2, 1, 0, 3, 5, 6, 7};
// The inverse of the table above: TRACKER_BUTTONS[4] is 3, so BUTTON_TRACKER[3] is 4. A change to
// one needs the matching change to the other, or CONTROL_cancelButton would stop a different
// button from the one bound.
const int BUTTON_TRACKER[CONTROL_BUTTONS] = {3, 2, 1, 4, 0, 5, 6, 7};

// Buttons a change of context keeps armed, [old][new]; 0xFF keeps all.
const uint8_t CONTEXT_MASKS[CONTEXT_COUNT][CONTEXT_COUNT] = {
    {0xFF, 0x10, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x10, 0xFF, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x10, 0x10, 0xFF, 0x12, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x17, 0x10, 0x1F, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x10, 0x10, 0x10, 0x10, 0xFF, 0x00, 0x00, 0x00, 0x00},
    {0x10, 0x10, 0x10, 0x10, 0x00, 0xFF, 0x00, 0x00, 0x00},
    {0x10, 0x10, 0x10, 0x10, 0x00, 0x00, 0xFF, 0x00, 0x00},
    {0x10, 0x10, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x10, 0x10, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00},
};

// Power-bar rates by the bar speed option 0..10.
const int POWER_RATES[11] = {10, 13, 15, 17, 18, 19, 20, 22, 24, 25, 26};

constexpr int PRESSURE_FULL = 127;
constexpr int HIGH_BALL = 76;          // a ball at or above this is a high ball
constexpr int SMOOTH_FAR = 384;        // the digital aim does not turn beyond this
constexpr int RECENT_POWER_FRAMES = 120;
constexpr int HEADING_LOCK_FRAMES = 8;
constexpr int SPRINT_REPEAT_TICKS = 15;
constexpr int HIGH_BALL_HOLD_TICKS = 10;
constexpr int JUST_KICKED_TICKS = 20;
constexpr int PERIOD_SHOOTOUT = 3;

// A slot names its player here, while AI_players[].controller names the slot from the player's
// side. CONTROL_update starts from the first and slotOf from the second, so the two have to agree.
ControllerSlot slots[CONTROL_SLOTS];
PadTrackList trackers[CONTROL_SLOTS];
// One meter per team, not per slot: two humans in the same team write the same one.
PowerMeter meters[2];
ControlRumbleFn rumbleFn;
ControlStickAngleFn stickAngleFn;
ControlTraceFn tracer;

bool validSlot(int slot) { return slot >= 0 && slot < CONTROL_SLOTS; }
bool validPlayer(int player) { return player >= 0 && player < AI_PLAYERS; }
bool validTeam(int team) { return team == 0 || team == 1; }

int wrap(int h) { return ACTOR_normHeading(h); }

// Fields are 16-bit little-endian words, and the cast keeps the sign. The field number is not
// checked here, so callers test it first or pass a constant.
int fieldOf(const uint8_t *state, int field) { return (int16_t)bytes::getLE16(state + 2 * field); }

const uint8_t *current(int slot) { return slots[slot].padBuffers[slots[slot].currentBuffer & 1]; }
const uint8_t *previous(int slot) { return slots[slot].padBuffers[(slots[slot].currentBuffer & 1) ^ 1]; }

int fieldType(const uint8_t *state, int field)
{
    if (field < 0 || field >= CONTROL_PAD_FIELDS)
        return CONTROL_TYPE_NONE;
    int kind = fieldOf(state, CONTROL_FIELD_KIND);
    if (kind < 0 || kind >= CONTROL_PAD_KINDS)
        return CONTROL_TYPE_NONE;
    return FIELD_TYPES[kind][field];
}

// A field's value by its type.
int readField(const uint8_t *state, int field)
{
    int v = field >= 0 && field < CONTROL_PAD_FIELDS ? fieldOf(state, field) : 0;
    switch (fieldType(state, field)) {
    case CONTROL_TYPE_SIGN: return v > 0 ? 1 : v < 0 ? -1 : 0;
    case CONTROL_TYPE_VALUE:
    case CONTROL_TYPE_PRESS: return v;
    case CONTROL_TYPE_FLAG: return v > 0 ? 1 : 0;
    case CONTROL_TYPE_HIGH: return v >> 8;
    default: return 0;
    }
}

// A stick component: value fields in whole units, the others as they stand.
int32_t stickComponent(const uint8_t *state, int field)
{
    int v = fieldOf(state, field);
    switch (fieldType(state, field)) {
    case CONTROL_TYPE_VALUE:
    case CONTROL_TYPE_PRESS: return v * 65536;
    case CONTROL_TYPE_SIGN:
    case CONTROL_TYPE_FLAG:
    case CONTROL_TYPE_HIGH: return v;
    default: return 0;
    }
}

bool signType(int type) { return type == CONTROL_TYPE_SIGN || type == CONTROL_TYPE_FLAG || type == CONTROL_TYPE_HIGH; }

int slotOf(int player) { return validPlayer(player) ? AI_players[player].controller : AI_NONE; }

int teamOf(int player) { return validPlayer(player) ? AI_players[player].team & 1 : 0; }

// Turns the untyped pointer a tracker slot carries back into a player index, undoing objectOf. A
// null pointer or one outside AI_players gives AI_NONE, on which the wrapped actions stop.
int playerOf(const void *object)
{
    if (!object)
        return AI_NONE;
    const AIPlayer *p = static_cast<const AIPlayer *>(object);
    if (p < AI_players || p >= AI_players + AI_PLAYERS)
        return AI_NONE;
    return (int)(p - AI_players);
}

void *objectOf(int player) { return validPlayer(player) ? &AI_players[player] : nullptr; }

const WorldPos &positionOf(int player) { return *ACTOR_getPosition(AI_players[player].actor); }

int facingOf(int player) { return ACTOR_getFacing(AI_players[player].actor); }

// The player's own half: his team's side equals the sign test of his z.
bool inOwnHalf(int player) { return AI_players[player].team == (positionOf(player).z >= 0 ? 1 : 0); }

// The held aim or stick direction of the player's slot, else his facing.
int aimOrFacing(int player)
{
    int h;
    if (CONTROL_getHeldAim(slotOf(player), &h))
        return h;
    return facingOf(player);
}

int configInt(const char *name) { return CONFIG_getint(name); }

// ---- the power meter ----

void showMeter(int team, Fixed power)
{
    PowerMeter &m = meters[team];
    m.powering = 1;
    m.value = power;
    m.shown = power;
    // Clearing shownRead protects the shown value: CONTROL_setTeamPowering leaves it standing
    // until the display has fetched it once, so a very short press can still be seen.
    m.shownRead = 0;
}

void clearMeter(PowerMeter &m)
{
    m = PowerMeter{};
    // The kicker is set to AI_NONE because 0 is a real player index and would match him in
    // CONTROL_getRecentPower.
    m.lastKicker = AI_NONE;
    m.shownRead = 1;
}

// ---- actions bound to buttons ----

const char *nameOf(PADTRACK_callback fn);

void traceFired(PADTRACK_callback self, int player, const void *power)
{
    if (!tracer)
        return;
    // Both stay at -1 for an action fired without a power press. CONTROL_powerHandler writes the
    // team's kick values before it calls the action, so the trace shows this press's numbers.
    int32_t p = -1, r = -1;
    if (power) {
        p = AI_teams[teamOf(player)].kickPower;
        r = AI_teams[teamOf(player)].kickRatio;
    }
    tracer(CONTROL_TRACE_FIRED, slotOf(player), player, p, r, nameOf(self));
}

// An action that takes the power information (non-null after a power
// press: the address of the press's held time).
template <void (*A)(int, const int32_t *)> void withPower(void *object, const void *power)
{
    // The action is a template argument, so each one gets its own plain function address.
    // CONTROL_showPowerIndicator and nameOf compare those addresses to tell which action a slot
    // holds.
    int player = playerOf(object);
    if (player < 0)
        return;
    traceFired(&withPower<A>, player, power);
    A(player, static_cast<const int32_t *>(power));
}

template <void (*A)(int)> void plain(void *object, const void *)
{
    int player = playerOf(object);
    if (player < 0)
        return;
    traceFired(&plain<A>, player, nullptr);
    A(player);
}

struct NamedAction {
    PADTRACK_callback fn;
    const char *name;
};

const NamedAction NAMED_ACTIONS[] = {
    {withPower<HUMAN_pass>, "HUMAN_pass"},
    {withPower<HUMAN_lob>, "HUMAN_lob"},
    {withPower<HUMAN_shoot>, "HUMAN_shoot"},
    {withPower<HUMAN_oneTouchLob>, "HUMAN_oneTouchLob"},
    {withPower<HUMAN_oneTouchPass>, "HUMAN_oneTouchPass"},
    {withPower<HUMAN_oneTouchShot>, "HUMAN_oneTouchShot"},
    {withPower<HUMAN_penaltyKick>, "HUMAN_penaltyKick"},
    {plain<HUMAN_throughBall>, "HUMAN_throughBall"},
    {plain<HUMAN_sprint>, "HUMAN_sprint"},
    {plain<HUMAN_trick>, "HUMAN_trick"},
    {plain<HUMAN_skillMove>, "HUMAN_skillMove"},
    {plain<HUMAN_skillMoveDouble>, "HUMAN_skillMoveDouble"},
    {plain<HUMAN_meetHeader>, "HUMAN_meetHeader"},
    {plain<HUMAN_meetVolley>, "HUMAN_meetVolley"},
    {plain<HUMAN_meetShot>, "HUMAN_meetShot"},
    {plain<HUMAN_arrivalFlick>, "HUMAN_arrivalFlick"},
    {plain<HUMAN_arrivalPass>, "HUMAN_arrivalPass"},
    {plain<HUMAN_arrivalShot>, "HUMAN_arrivalShot"},
    {plain<HUMAN_endHighBall>, "HUMAN_endHighBall"},
    {plain<HUMAN_switchPlayer>, "HUMAN_switchPlayer"},
    {plain<HUMAN_slideTackle>, "HUMAN_slideTackle"},
    {plain<HUMAN_standingTackle>, "HUMAN_standingTackle"},
    {plain<HUMAN_keeperKick>, "HUMAN_keeperKick"},
    {plain<HUMAN_keeperThrow>, "HUMAN_keeperThrow"},
    {plain<HUMAN_keeperDrop>, "HUMAN_keeperDrop"},
    {plain<HUMAN_penaltySwitchSide>, "HUMAN_penaltySwitchSide"},
    {plain<HUMAN_changePenaltyTaker>, "HUMAN_changePenaltyTaker"},
    {plain<SETPIECE_humanKick>, "SETPIECE_humanKick"},
    {plain<SETPIECE_humanPass0>, "SETPIECE_humanPass0"},
    {plain<SETPIECE_humanPass1>, "SETPIECE_humanPass1"},
    {plain<SETPIECE_humanPass2>, "SETPIECE_humanPass2"},
};

const char *nameOf(PADTRACK_callback fn)
{
    if (!fn)
        return "none";
    for (const NamedAction &a : NAMED_ACTIONS)
        if (a.fn == fn)
            return a.name;
    return "?";
}

// The tracker slot takes its last two callbacks as integer words. bind packs them with word and
// CONTROL_highBallHandler unpacks them with callbackOf.
std::intptr_t word(PADTRACK_callback fn) { return reinterpret_cast<std::intptr_t>(fn); }
PADTRACK_callback callbackOf(std::intptr_t w) { return reinterpret_cast<PADTRACK_callback>(w); }

// ---- handlers ----

// The pressure of a pressure pad's button field: the raw value (0..127),
// or on/off with "FLAT_POWERUP".
int pressureOf(int value)
{
    if (configInt("FLAT_POWERUP"))
        return value ? PRESSURE_FULL : 0;
    return value < 0 ? 0 : value > PRESSURE_FULL ? PRESSURE_FULL : value;
}

int onOff(int value) { return value ? PRESSURE_FULL : 0; }

int powerWith(PadTrackSlot *slot, int a, bool claim)
{
    // The claim is tried on the first update of the press only, while heldTime is still 0. When it
    // returns 1 the press ends here with no power built; with 0 it goes on as an ordinary power
    // press. Handlers return 1 for finished and 0 to be called again.
    if (claim && slot->heldTime == 0 && CONTROL_claimLooseBall(playerOf(slot->object), slot))
        return 1;
    return CONTROL_powerHandler(slot, a);
}

int powerButton(PadTrackSlot *s, int v) { return powerWith(s, onOff(v), false); }
int powerButtonClaim(PadTrackSlot *s, int v) { return powerWith(s, onOff(v), true); }
int powerPressure(PadTrackSlot *s, int v) { return powerWith(s, pressureOf(v), false); }
int powerPressureClaim(PadTrackSlot *s, int v) { return powerWith(s, pressureOf(v), true); }

// The restart taker's power press (context 4, button 1).
int restartPower(PadTrackSlot *slot, int a)
{
    int player = playerOf(slot->object);
    if (player < 0)
        return 1;
    if (slot->heldTime == 0) {
        if (player != AI_state.setPieceKicker) {
            plain<HUMAN_switchPlayer>(slot->object, nullptr);
            return 1;
        }
        if (BALL_state.holder != player || !AI_state.restartInputOpen || AI_state.restartTakerMode != 1) {
            // Not ready yet: the press stays armed and powers from the next
            // update on, without the tie. Its accumulator starts afresh
            // there, not from an earlier press's.
            slot->scratch[0] = 0;
            return 0;
        }
        // The aim keeps the address of the held time, not a copy, so it can follow the press as it
        // grows. This line runs in the first update of a ready press and not again during it.
        SETPIECE_restartAim.heldPress = &slot->heldTime;
    }
    int done = CONTROL_powerHandler(slot, a);
    PowerMeter &m = meters[teamOf(player)];
    // The power has to be copied before the throw-in branch below sets the meter's value to 0.
    // That branch hides the bar at a throw-in while the aim still receives the power; the shown
    // value is wiped only after the display has read it.
    SETPIECE_restartAim.power = m.value;
    if (AI_state.playState == PLAYSTATE_THROW_IN) {
        m.powering = 0;
        m.value = 0;
        if (m.shownRead)
            m.shown = 0;
    }
    return done;
}

int restartButton(PadTrackSlot *s, int v) { return restartPower(s, onOff(v)); }
int restartPressure(PadTrackSlot *s, int v) { return restartPower(s, pressureOf(v)); }
int penaltyButton(PadTrackSlot *s, int v) { return HUMAN_penaltyPower(s, onOff(v)); }
int penaltyPressure(PadTrackSlot *s, int v) { return HUMAN_penaltyPower(s, pressureOf(v)); }

const char *handlerName(PADTRACK_handler h)
{
    struct Named {
        PADTRACK_handler h;
        const char *name;
    };
    static const Named names[] = {
        {PADTRACK_tapHandler, "tap"},
        {PADTRACK_doubleTapHandler, "single/double"},
        {powerButton, "power"},
        {powerButtonClaim, "power with ball claim"},
        {powerPressure, "pressure power"},
        {powerPressureClaim, "pressure power with ball claim"},
        {restartButton, "restart power"},
        {restartPressure, "restart pressure power"},
        {penaltyButton, "penalty power"},
        {penaltyPressure, "penalty pressure power"},
        {CONTROL_sprintRepeat, "sprint repeat"},
        {CONTROL_highBallHandler, "high ball"},
    };
    for (const Named &n : names)
        if (n.h == h)
            return n.name;
    return "?";
}

// ---- bindings ----

struct Binding {
    PADTRACK_handler handler = nullptr;
    PADTRACK_callback a = nullptr, b = nullptr, doubleTap = nullptr, release = nullptr;
};

Binding tap(PADTRACK_callback a) { return Binding{PADTRACK_tapHandler, a, nullptr, nullptr, nullptr}; }

// The binding of a button in a context; pressure pads get the pressure
// wrappers and arm nothing on button 3 off the ball.
Binding bindingFor(int context, int button, int player, bool pressure)
{
    const PADTRACK_handler power = pressure ? powerPressure : powerButton;
    const PADTRACK_handler powerClaim = pressure ? powerPressureClaim : powerButtonClaim;
    // The half, the options and the context are looked up when the button goes down, since bind
    // runs from the tracker's press callback. A press begun in his own half keeps its binding
    // after he crosses the halfway line, unless a change of context cancels it.
    const bool ownHalf = inOwnHalf(player);
    auto sprint = [&]() {
        return configInt("HOLD_SPRINT") ? Binding{CONTROL_sprintRepeat, plain<HUMAN_sprint>, nullptr, nullptr, nullptr}
                                        : tap(plain<HUMAN_sprint>);
    };
    // The order is single tap, hold, double tap, with the release fixed to ending the high-ball
    // action. CONTROL_highBallHandler depends on these four positions.
    auto highBall = [](PADTRACK_callback a, PADTRACK_callback b, PADTRACK_callback d) {
        return Binding{CONTROL_highBallHandler, a, b, d, plain<HUMAN_endHighBall>};
    };
    switch (context) {
    case CONTEXT_ON_BALL:
    case CONTEXT_STILL_BALL:
        switch (button) {
        case 0:
        case 1: {
            PADTRACK_callback a = button == 0 ? withPower<HUMAN_lob> : withPower<HUMAN_pass>;
            // With PASS_MODEL at 0 or below a pass or lob goes off as a tap; above 0 the button
            // builds power first.
            return configInt("PASS_MODEL") > 0 ? Binding{power, a, nullptr, nullptr, nullptr} : tap(a);
        }
        case 2:
            // In his own half the shot is a tap, with no power bar to wait for.
            return ownHalf ? tap(withPower<HUMAN_shoot>) : Binding{power, withPower<HUMAN_shoot>, nullptr, nullptr, nullptr};
        case 3: return tap(plain<HUMAN_throughBall>);
        case 4: return context == CONTEXT_ON_BALL ? sprint() : tap(plain<HUMAN_trick>);
        case 5:
            return Binding{PADTRACK_doubleTapHandler, plain<HUMAN_skillMove>, plain<HUMAN_skillMoveDouble>, nullptr,
                           nullptr};
        }
        break;
    case CONTEXT_HIGH_BALL:
        switch (button) {
        case 0: return highBall(nullptr, plain<HUMAN_meetHeader>, plain<HUMAN_arrivalFlick>);
        case 1: return highBall(plain<HUMAN_switchPlayer>, plain<HUMAN_meetVolley>, plain<HUMAN_arrivalPass>);
        case 2: return highBall(nullptr, plain<HUMAN_meetShot>, plain<HUMAN_arrivalShot>);
        case 4: return sprint();
        }
        break;
    case CONTEXT_DEFENDING:
        switch (button) {
        case 0: return tap(plain<HUMAN_slideTackle>);
        case 1: return tap(plain<HUMAN_switchPlayer>);
        case 2: return tap(plain<HUMAN_standingTackle>);
        case 4: return sprint();
        }
        break;
    case CONTEXT_OFF_BALL: {
        // With one-timers off, button 0 is left unbound here and button 1 falls back to switching
        // players. With them on, the press may first hand control to a better placed team mate
        // through CONTROL_claimLooseBall before it builds power.
        const bool oneTimers = configInt("ONETIMERPASSES") != 0;
        switch (button) {
        case 0:
            if (oneTimers)
                return Binding{powerClaim, withPower<HUMAN_oneTouchLob>, nullptr, nullptr, nullptr};
            break;
        case 1:
            return oneTimers ? Binding{powerClaim, withPower<HUMAN_oneTouchPass>, nullptr, nullptr, nullptr}
                             : tap(plain<HUMAN_switchPlayer>);
        case 2:
            return ownHalf ? tap(withPower<HUMAN_oneTouchShot>)
                           : Binding{powerClaim, withPower<HUMAN_oneTouchShot>, nullptr, nullptr, nullptr};
        case 3:
            if (!pressure)
                return tap(plain<HUMAN_throughBall>);
            break;
        case 4: return sprint();
        }
        break;
    }
    case CONTEXT_RESTART:
        switch (button) {
        case 0: return tap(plain<SETPIECE_humanPass0>);
        case 1:
            return Binding{pressure ? restartPressure : restartButton, plain<SETPIECE_humanKick>, nullptr, nullptr,
                           nullptr};
        case 2: return tap(plain<SETPIECE_humanPass2>);
        case 4: return tap(plain<SETPIECE_humanPass1>);
        }
        break;
    case CONTEXT_KEEPER_BALL:
        switch (button) {
        case 0: return tap(plain<HUMAN_keeperKick>);
        case 1:
        case 2: return tap(plain<HUMAN_keeperThrow>);
        case 3: return tap(plain<HUMAN_keeperDrop>);
        }
        break;
    case CONTEXT_PENALTY:
        switch (button) {
        case 0: return tap(plain<HUMAN_penaltySwitchSide>);
        case 1: return tap(plain<HUMAN_changePenaltyTaker>);
        case 2:
            if (configInt("PK_MODEL") == 1)
                return Binding{pressure ? penaltyPressure : penaltyButton, withPower<HUMAN_penaltyKick>, nullptr,
                               nullptr, nullptr};
            return tap(withPower<HUMAN_penaltyKick>);
        }
        break;
    case CONTEXT_DEAD_BALL:
        switch (button) {
        case 1: return tap(plain<HUMAN_switchPlayer>);
        case 4: return sprint();
        }
        break;
    }
    return Binding{};
}

void bind(int context, PadTrackSlot *trackerSlot, void *object, bool pressure)
{
    int player = playerOf(object);
    if (!trackerSlot || player < 0)
        return;
    // The slot's id is a button number, not its place in the tracker: CONTROL_initButtons hands
    // PADTRACK_addSlot the entries of TRACKER_BUTTONS.
    Binding b = bindingFor(context, trackerSlot->id, player, pressure);
    if (!b.handler)
        return;
    PADTRACK_setSlot(trackerSlot, object, b.handler, b.a, b.b, word(b.doubleTap), word(b.release));
    if (tracer) {
        char text[160];
        std::snprintf(text, sizeof text, "%s: %s%s%s%s%s", handlerName(b.handler), nameOf(b.a), b.b ? ", " : "",
                      b.b ? nameOf(b.b) : "", b.doubleTap ? ", double " : "", b.doubleTap ? nameOf(b.doubleTap) : "");
        tracer(CONTROL_TRACE_ARMED, slotOf(player), player, trackerSlot->id, context, text);
    }
}

// ---- the context ----

// The goalkeeper of the team: its keeper role, else its goalkeeper on the
// pitch.
int keeperOf(int team)
{
    int k = AI_teams[team].slots[ROLE_KEEPER];
    if (validPlayer(k))
        return k;
    for (int s = 0; s < AI_TEAM_PLAYERS; s++) {
        int p = AI_teams[team].slots[s];
        if (validPlayer(p) && AI_players[p].dbId != 0 && !AI_players[p].isOutfield)
            return p;
    }
    return AI_NONE;
}

// The frame's aim target of the human.
void storeAimTarget(const WorldPos &from, int player, int aim)
{
    // One value shared by the humans of both teams. It stays right for each because CONTROL_update
    // chooses a slot's context and runs its buttons before it goes on to the next slot.
    AI_state.frameTargetPlayer = PLAYER_findTargetInDirection(&from, player, aim, AI_players[player].team, 0, 0);
}

WorldPos ballPosition()
{
    int32_t x = 0, y = 0, z = 0;
    BALL_getPosition(&x, &y, &z);
    return WorldPos{x, y, z};
}

// In the third of the pitch the player's team attacks, inside the
// penalty area's width and deeper than its line.
bool inAttackingBox(int player)
{
    const WorldPos &at = positionOf(player);
    int side = AI_players[player].team & 1;
    const PitchGeometry &g = PITCH_geometry;
    // Picks the end of the pitch, since the depth test below uses the absolute z and would accept
    // either goal. Team 0 attacks towards positive z and needs z plus its third-line value at 0 or
    // above; team 1 needs the sum with its own value below 0.
    bool attackingThird = (at.z + g.thirdLineZ[side] >= 0 ? 1 : 0) != side;
    return attackingThird && std::abs(at.x) < g.boxHalfWidth && std::abs(at.z) > g.halfLength - g.boxDepth;
}

} // namespace

// ---- slots and pads ----

void CONTROL_init()
{
    // Each slot goes back to its defaults with no player. The rumble, stick-angle and trace hooks
    // are not touched, so they carry over from one match to the next.
    for (int i = 0; i < CONTROL_SLOTS; i++) {
        slots[i] = ControllerSlot{};
        slots[i].index = i;
        slots[i].player = AI_NONE;
        CONTROL_initButtons(i);
    }
    // Frame counts start again each match: a last kicker left by the
    // previous one must not lend his power to anyone.
    clearMeter(meters[0]);
    clearMeter(meters[1]);
}

ControllerSlot *CONTROL_getSlot(int slot) { return validSlot(slot) ? &slots[slot] : nullptr; }

int CONTROL_getSlotPlayer(int slot) { return validSlot(slot) ? slots[slot].player : AI_NONE; }

// Changes the slot's side of the link only; the player's controller field must be set to match by
// the caller. An invalid player empties the slot.
void CONTROL_setSlotPlayer(int slot, int player)
{
    if (validSlot(slot))
        slots[slot].player = validPlayer(player) ? player : AI_NONE;
}

int CONTROL_getContext(int slot) { return validSlot(slot) ? slots[slot].context : CONTEXT_NONE; }

void CONTROL_setContext(int slot, int context)
{
    if (validSlot(slot) && context >= CONTEXT_NONE && context < CONTEXT_COUNT)
        slots[slot].context = context;
}

uint8_t *CONTROL_getPadBuffer(int slot)
{
    return validSlot(slot) ? slots[slot].padBuffers[slots[slot].currentBuffer & 1] : nullptr;
}

uint8_t *CONTROL_getBackPadBuffer(int slot)
{
    return validSlot(slot) ? slots[slot].padBuffers[(slots[slot].currentBuffer & 1) ^ 1] : nullptr;
}

// The buffer that was current becomes the previous one, so buttonEdge can compare two successive
// pad records. New input belongs in the back buffer before the flip; writing there afterwards
// would overwrite the record used as the past.
void CONTROL_flipPadBuffer(int slot)
{
    if (validSlot(slot))
        slots[slot].currentBuffer = (slots[slot].currentBuffer & 1) ^ 1;
}

uint8_t *CONTROL_getPadStorage(int slot) { return validSlot(slot) ? &slots[slot].padBuffers[0][0] : nullptr; }

void CONTROL_clearPadBuffers(int slot)
{
    if (!validSlot(slot))
        return;
    // With both records at zero, before and now agree and no button edge can appear from old
    // input.
    std::memset(slots[slot].padBuffers, 0, sizeof slots[slot].padBuffers);
    slots[slot].currentBuffer = 0;
}

int CONTROL_getFieldType(int slot, int field) { return validSlot(slot) ? fieldType(current(slot), field) : 0; }

int CONTROL_getRawField(int slot, int field)
{
    return validSlot(slot) && field >= 0 && field < CONTROL_PAD_FIELDS ? fieldOf(current(slot), field) : 0;
}

int CONTROL_getPreviousRawField(int slot, int field)
{
    return validSlot(slot) && field >= 0 && field < CONTROL_PAD_FIELDS ? fieldOf(previous(slot), field) : 0;
}

int CONTROL_getButton(int slot, int field) { return validSlot(slot) ? readField(current(slot), field) : 0; }

int CONTROL_isSignField(int slot, int field)
{
    return validSlot(slot) && signType(fieldType(current(slot), field)) ? 1 : 0;
}

int CONTROL_isValueField(int slot, int field)
{
    if (!validSlot(slot))
        return 0;
    int t = fieldType(current(slot), field);
    return t == CONTROL_TYPE_VALUE || t == CONTROL_TYPE_PRESS ? 1 : 0;
}

namespace {
// A press (0 before, non-zero now) or a release (the reverse) of a field of
// type 3 or 4.
int buttonEdge(int slot, int field, bool press)
{
    if (!validSlot(slot))
        return 0;
    int t = fieldType(current(slot), field);
    if (t != CONTROL_TYPE_FLAG && t != CONTROL_TYPE_PRESS)
        return 0;
    bool before = readField(previous(slot), field) != 0, now = readField(current(slot), field) != 0;
    return press ? (!before && now) : (before && !now);
}
} // namespace

int CONTROL_isNewPress(int slot, int field) { return buttonEdge(slot, field, true); }

int CONTROL_isRelease(int slot, int field) { return buttonEdge(slot, field, false); }

// Button 3 sits in tracker slot 4 and so in field 10. The -1 for a bad button reads as 0 when
// passed to CONTROL_getButton.
int CONTROL_buttonField(int button)
{
    return button >= 0 && button < CONTROL_BUTTONS ? CONTROL_FIELD_BUTTONS + BUTTON_TRACKER[button] : -1;
}

int CONTROL_buttonTrackerSlot(int button)
{
    return button >= 0 && button < CONTROL_BUTTONS ? BUTTON_TRACKER[button] : -1;
}

// ---- the stick ----

void CONTROL_readStick(int slot, int32_t *x, int32_t *y)
{
    int32_t sx = 0, sy = 0;
    if (validSlot(slot)) {
        const uint8_t *s = current(slot);
        int fx = CONTROL_FIELD_ALT_X, fy = CONTROL_FIELD_ALT_Y;
        // The alternate pair wins whenever either of its raw values is non-zero; the stick is read
        // only when both rest at 0.
        if (fieldOf(s, fx) == 0 && fieldOf(s, fy) == 0) {
            fx = CONTROL_FIELD_STICK_X;
            fy = CONTROL_FIELD_STICK_Y;
        }
        sx = stickComponent(s, fx);
        sy = stickComponent(s, fy);
    }
    if (x)
        *x = sx;
    if (y)
        *y = sy;
}

void CONTROL_stickToPolar(int32_t x, int32_t y, Fixed *magnitude, int32_t *angle)
{
    Fixed m = 0;
    int32_t a = 0;
    if (x != 0 || y != 0) {
        // The larger component over 127, in 16.16, truncated: a square gate.
        int64_t larger = std::llabs((int64_t)x) > std::llabs((int64_t)y) ? std::llabs((int64_t)x)
                                                                          : std::llabs((int64_t)y);
        // Worked in 64 bits because the shift overflows 32 for large components. A component of 16
        // gives 8256, just past the 8192 that one eighth stands for, and keeps its angle; 15 gives
        // 7740 and counts as no deflection.
        int64_t v = (larger << 16) / 127;
        m = v > FIXED_ONE ? FIXED_ONE : (Fixed)v;
        // Below one eighth both results are 0, so a caller must test the magnitude: an angle of 0
        // is also a real direction.
        if (m < FIXED_ONE / 8)
            m = 0;
        else
            a = MATH_atan2(y, x);
    }
    if (magnitude)
        *magnitude = m;
    if (angle)
        *angle = a;
}

int CONTROL_getStickDir(int slot, int *heading)
{
    int h = 0, ok = 0;
    if (validSlot(slot) && slots[slot].stickMagnitude != 0) {
        h = slots[slot].stickDirection;
        ok = 1;
    }
    if (heading)
        *heading = h;
    return ok;
}

void CONTROL_setHeldAim(int slot, int heading, int frames)
{
    if (!validSlot(slot))
        return;
    slots[slot].heldAim = wrap(heading);
    // Set for 8 frames at frame 100, the hold ends at 108: frames 100 to 107 return the held aim.
    // The value 0 means no hold, so a count of 0 or less cancels a running one.
    slots[slot].heldAimUntil = frames > 0 ? AI_getFrameCount() + (uint32_t)frames : 0;
}

void CONTROL_clearHeldAim(int slot)
{
    if (!validSlot(slot))
        return;
    slots[slot].heldAim = 0;
    slots[slot].heldAimUntil = 0;
}

int CONTROL_getHeldAim(int slot, int *heading)
{
    if (!validSlot(slot)) {
        if (heading)
            *heading = 0;
        return 0;
    }
    ControllerSlot &s = slots[slot];
    // Not a pure read: the first call at or after the end frame clears the hold, and from then on
    // the stick answers. When the stick is at rest too, the result is 0.
    if (s.heldAimUntil != 0) {
        if (AI_getFrameCount() < s.heldAimUntil) {
            if (heading)
                *heading = s.heldAim;
            return 1;
        }
        CONTROL_clearHeldAim(slot);
    }
    return CONTROL_getStickDir(slot, heading);
}

int CONTROL_getStickAngle(int slot, int *angle)
{
    int ok = validSlot(slot) && slots[slot].stickMagnitude != 0;
    if (angle)
        *angle = ok ? slots[slot].stickAngle : 0;
    return ok;
}

namespace {
// (a + 64.5, truncated, into 0..1023) >> 7, plus 1.
int octant(int a) { return ((((a * 2 + 129) / 2) % 1024 + 1024) % 1024 >> 7) + 1; }
} // namespace

int CONTROL_getStickOctant(int slot)
{
    if (!validSlot(slot) || slots[slot].stickMagnitude == 0)
        return 0;
    // The raw angle is turned back a quarter circle first, so 256 gives octant 1 and 0 gives
    // octant 7. With 0 the sum is -191, which wraps to 833, and 833 >> 7 is 6, plus 1.
    return octant(slots[slot].stickAngle - 256);
}

int CONTROL_getDirectionOctant(int slot)
{
    if (!validSlot(slot) || slots[slot].stickMagnitude == 0)
        return 0;
    // Directions from -65 to 63 give 1, 64 gives 2 and -66 gives 8; 0 is kept for a stick at rest.
    return octant(slots[slot].stickDirection);
}

int CONTROL_getSmoothedAim(int slot) { return validSlot(slot) ? (int)slots[slot].smoothedAim : 0; }

Fixed CONTROL_getStickMagnitude(int slot) { return validSlot(slot) ? slots[slot].stickMagnitude : 0; }

void CONTROL_smoothAim(int slot)
{
    if (!validSlot(slot) || !validPlayer(slots[slot].player))
        return;
    ControllerSlot &s = slots[slot];
    const uint32_t now = AI_clock.frameCount;
    int wanted;
    // With no aim the smoothed value follows the player's facing, so the next turn starts from
    // where he looks and not from an old aim.
    if (!CONTROL_getHeldAim(slot, &wanted)) {
        int facing = facingOf(s.player);
        s.smoothedAim = (float)facing;
        s.aimTarget = s.aimPrevious = facing;
        s.aimChangeTick = now;
        return;
    }
    if (wanted != s.aimTarget) {
        // The old target is kept for the test below: a switch to the exact opposite, 512 away, has
        // no shorter side to turn by and is taken in one go.
        s.aimPrevious = s.aimTarget;
        s.aimChangeTick = now;
        s.aimTarget = wanted;
    }
    if (std::abs(wrap(wanted - s.aimPrevious)) == 512) {
        s.smoothedAim = (float)wanted;
        return;
    }
    int diff = wrap(wanted - (int)s.smoothedAim);
    int e = std::abs(diff), sign = diff < 0 ? -1 : 1;
    // Closer aims turn more slowly: 3 units an update below 128, 9 below 256, 11 below 384. Beyond
    // that the step is 0 and just the snap test further down can move the aim.
    int step = e < 128 ? 3 : e < 256 ? 9 : e < SMOOTH_FAR ? 11 : 0;
    // The last step stops on the wanted aim instead of passing it and
    // swinging about it for ever.
    if (step > e)
        step = e;
    float moved = s.smoothedAim + (float)(step * sign);
    // Keeps the float in the heading range of -511 to 512: 511 plus a step of 3 is 514 and becomes
    // -510.
    if (moved > 512.0f)
        moved -= 1024.0f;
    else if (moved < -511.0f)
        moved += 1024.0f;
    s.smoothedAim = moved;
    int degrees = configInt("DIGITAL_SNAPTOANGLE");
    // Degrees turned into 1024ths of a circle: 45 gives 128. The test uses the distance from
    // before the step, so with 45 set a turn of 200 is taken at once while one of 100 moves by 3.
    int snap = (degrees * 1024 + 180) / 360;
    if (e >= snap) {
        s.smoothedAim = (float)wanted;
        s.aimTarget = s.aimPrevious = wanted;
        s.aimChangeTick = now;
    }
}

// ---- control moves ----

void CONTROL_handToTeamMate(int n, int player)
{
    if (!validPlayer(player))
        return;
    int team = AI_players[player].team;
    int linked[CONTROL_SLOTS], k = 0;
    for (int i = 0; i < CONTROL_SLOTS; i++)
        if (validPlayer(slots[i].player) && AI_players[slots[i].player].team == team)
            linked[k++] = i;
    if (k < 1)
        return;
    // n counts round the team's human slots, and the correction keeps a negative n in range: -1
    // with two slots gives 1. The return above guards the division against a team with no human.
    int m = n % k;
    if (m < 0)
        m += k;
    int from = slots[linked[m]].player;
    if (from != player)
        TEAM_moveHumanControl(from, player);
}

void CONTROL_switchAllToBall()
{
    WorldPos ball = ballPosition();
    for (int i = 0; i < CONTROL_SLOTS; i++) {
        int from = slots[i].player;
        if (!validPlayer(from))
            continue;
        int to = TEAM_findNearestForSwitch(&ball, AI_players[from].team, TEAM_NO_KEY, 1);
        if (validPlayer(to) && to != from)
            TEAM_moveHumanControl(from, to);
    }
}

// ---- force feedback and the stick-angle routine ----

void CONTROL_setRumbleCallback(ControlRumbleFn fn)
{
    if (fn)
        rumbleFn = fn;
}

void CONTROL_rumble(int slot, int strength, int direction, int length)
{
    if (!rumbleFn || !validSlot(slot))
        return;
    // The direction is turned a quarter circle for the callback: 300 becomes 556 and wraps to
    // -468.
    rumbleFn(slot, strength, wrap(direction + 256), length);
}

void CONTROL_setStickAngleCallback(ControlStickAngleFn fn)
{
    if (fn)
        stickAngleFn = fn;
}

void CONTROL_stickAngle(int slot, int value, int heading)
{
    if (validSlot(slot) && stickAngleFn)
        stickAngleFn(slot, value, heading);
}

// ---- the step ----

void CONTROL_update()
{
    for (int i = 0; i < CONTROL_SLOTS; i++) {
        ControllerSlot &s = slots[i];
        int player = s.player;
        if (!validPlayer(player))
            continue;
        int32_t x, y;
        // The order matters: the stick has to be read before the aim is smoothed, the aim before
        // the context is chosen, since rule 11 searches along it, and the context before the
        // buttons, which are bound by it.
        CONTROL_readStick(i, &x, &y);
        CONTROL_stickToPolar(x, y, &s.stickMagnitude, &s.stickAngle);
        // The record's heading field is taken off the raw angle, so the result can be compared
        // with headings on the pitch: an angle of -300 with 400 in the field gives -700, which
        // wraps to 324.
        s.stickDirection = wrap(s.stickAngle - fieldOf(current(i), CONTROL_FIELD_HEADING));
        CONTROL_smoothAim(i);
        CONTROL_changeContext(player);
        CONTROL_flickPass(i);
        CONTROL_updateButtons(s.context, player);
    }
}

// The first rule that fits decides, so their order is part of the result. This is no plain query:
// it can start a one-two, take or return the goalkeeper, set the centred-hold flag and store the
// frame's aim target. Call it once per update for a player.
int CONTROL_chooseContext(int player)
{
    if (!validPlayer(player))
        return CONTEXT_KEEP;
    AIPlayer &p = AI_players[player];
    const int slot = p.controller;
    const int team = p.team & 1;
    const int holder = BALL_state.holder;
    const bool held = validPlayer(holder);
    const bool teamMateHolds = held && AI_players[holder].team == p.team;
    const int state = AI_state.playState;

    // 1: penalties.
    if (PLAYER_inPenaltyPractice() || AI_clock.periodKind == PERIOD_SHOOTOUT) {
        // During penalties a ball nobody holds, or one held by a goalkeeper who is not the taker,
        // gives no control. Other holders go on to the rules below.
        if (!held)
            return CONTEXT_NONE;
        const AIPlayer &h = AI_players[holder];
        if (!h.isOutfield && h.action != ACTION_PENALTY_TAKER && h.action != ACTION_SHOOTOUT_TAKER)
            return CONTEXT_NONE;
    }
    // 2: the one-two button and direct control of the goalkeeper.
    if (CONTROL_isNewPress(slot, CONTROL_FIELD_BUTTON9) && holder == player) {
        HUMAN_oneTwo(player);
    } else {
        const bool button3 = CONTROL_getButton(slot, CONTROL_buttonField(3)) != 0;
        const int keeper = keeperOf(team);
        // The goalkeeper is taken over while button 3 is down and nobody in the team, this player
        // included, has the ball, provided no slot controls him yet. The release gives him back,
        // and only from the slot that controls him. Returning no context on the takeover makes
        // CONTROL_updateButtons drop this slot's presses.
        if (button3 && !teamMateHolds) {
            if (validPlayer(keeper) && TEAM_getKeeperController(keeper) == AI_NONE) {
                TEAM_setKeeperController(keeper, slot);
                return CONTEXT_NONE;
            }
        } else if (!button3 && validPlayer(keeper) && validSlot(slot) && TEAM_getKeeperController(keeper) == slot) {
            TEAM_setKeeperController(keeper, AI_NONE);
        }
    }
    // 3: waiting for the kick-off, kicking, taking the kick-off.
    if (p.action == ACTION_WAIT_KICKOFF || (p.kickState.flags & KICKFLAG_STARTED) ||
        p.action == ACTION_KICKOFF_TAKER || p.action == ACTION_KICKOFF_PARTNER)
        return CONTEXT_NONE;
    // 4: a ball control that may not be interrupted.
    if (p.action == ACTION_CONTROL_BALL && ACTOR_isAnimRestricted(p.actor))
        return validSlot(slot) && slots[slot].context == CONTEXT_NONE ? CONTEXT_KEEP : CONTEXT_OFF_BALL;
    // 5: the other goalkeeper at a penalty.
    if ((state == PLAYSTATE_PENALTY_KICK || state == PLAYSTATE_SHOOTOUT_KICK) && !p.isOutfield &&
        p.team != AI_state.restartTeam)
        return CONTEXT_NONE;
    // 6: a goalkeeper with the ball in his hands before he holds it.
    if (holder == player && !p.isOutfield && (BALL_state.flags & BALLFLAG_AT_FEET) &&
        p.action != ACTION_KEEPER_HOLD)
        return CONTEXT_NONE;
    // 7: stoppages and the end of the match.
    if (state == PLAYSTATE_BOOKING || state == PLAYSTATE_CELEBRATION || state == PLAYSTATE_REFEREE_WALK ||
        (AI_clock.clockFlags & CLOCKFLAG_MATCH_OVER))
        return CONTEXT_NONE;
    // 8: the penalty taker.
    if (p.action == ACTION_PENALTY_TAKER || p.action == ACTION_SHOOTOUT_TAKER)
        return AI_state.restartInputOpen ? CONTEXT_PENALTY : CONTEXT_NONE;
    // 9: the goalkeeper holding the ball.
    if (p.action == ACTION_KEEPER_HOLD) {
        storeAimTarget(ballPosition(), player, aimOrFacing(player));
        return CONTEXT_KEEPER_BALL;
    }
    // 10: a dead ball.
    if (state != PLAYSTATE_IN_PLAY)
        return AI_state.restartInputOpen && teamMateHolds && player == AI_state.setPieceKicker ? CONTEXT_RESTART
                                                                                               : CONTEXT_DEAD_BALL;
    // 11: on the ball.
    if (holder == player) {
        int aim;
        if (!CONTROL_getStickDir(slot, &aim)) {
            p.flags |= PLAYERFLAG_HOLD_CENTRED;
            return CONTEXT_STILL_BALL;
        }
        if (CONTROL_isSignField(slot, CONTROL_FIELD_STICK_X))
            aim = aimOrFacing(player);
        else
            aim = CONTROL_getSmoothedAim(slot);
        storeAimTarget(ballPosition(), player, aim);
        return CONTEXT_ON_BALL;
    }
    // 12: the other team has it.
    if (held && !teamMateHolds)
        return CONTEXT_DEFENDING;
    // 13: a high ball.
    int32_t top = BALL_state.peakHeight > BALL_state.pos.y ? BALL_state.peakHeight : BALL_state.pos.y;
    // A peak of 90 keeps the ball high while it is down at 20, as the larger of the two heights
    // counts.
    if (top >= HIGH_BALL)
        return CONTEXT_HIGH_BALL;
    // 14: the opponents win the race to a loose ball in his half.
    int winner = RESTART_getRaceWinner();
    if (inOwnHalf(player) && validPlayer(winner) && AI_players[winner].team != p.team)
        return CONTEXT_DEFENDING;
    // 15: the ball is on its way to him.
    if (player == AI_teams[team].slots[ROLE_PASS_RECEIVER] || player == AI_state.passReceiver ||
        p.action == ACTION_SETTLE_BALL || p.action == ACTION_CHASE_BALL || p.action == ACTION_FOLLOW_PASS ||
        p.action == ACTION_SEEK_BALL) {
        // The target search starts from the landing point, not from the ball as under rules 9 and
        // 11.
        storeAimTarget(BALL_state.landingPoint, player, aimOrFacing(player));
        return CONTEXT_OFF_BALL;
    }
    // 16: he has just kicked it.
    if (player == BALL_state.lastKicker && BALL_state.flightTick <= JUST_KICKED_TICKS)
        return inAttackingBox(player) ? CONTEXT_OFF_BALL : CONTEXT_NONE;
    return CONTEXT_OFF_BALL;
}

int CONTROL_contextMask(int from, int to)
{
    if (from < 0 || from >= CONTEXT_COUNT || to < 0 || to >= CONTEXT_COUNT)
        return 0;
    return CONTEXT_MASKS[from][to];
}

void CONTROL_changeContext(int player)
{
    int c = CONTROL_chooseContext(player);
    if (c == CONTEXT_KEEP)
        return;
    int slot = slotOf(player);
    if (!validSlot(slot))
        return;
    ControllerSlot &s = slots[slot];
    const int old = s.context;
    // Nothing is cancelled on the way to or from no context, because CONTROL_updateButtons resets
    // the whole tracker while the context is none, so there are no presses left to sort out.
    if (c == CONTEXT_NONE || old == CONTEXT_NONE) {
        if (c != old && tracer)
            tracer(CONTROL_TRACE_CONTEXT, slot, player, old, c, "");
        s.context = c;
        return;
    }
    if (c == old)
        return;
    // Undoes what rule 11 set while the stick was at rest.
    if (old == CONTEXT_STILL_BALL)
        AI_players[player].flags &= ~PLAYERFLAG_HOLD_CENTRED;
    if (tracer)
        tracer(CONTROL_TRACE_CONTEXT, slot, player, old, c, "");
    s.context = c;
    // One bit per button: 0x10 keeps just button 4, and 0x17 keeps 0, 1, 2 and 4. A press that
    // survives keeps the action it was bound to under the old context, because binding happens at
    // the press.
    int mask = CONTROL_contextMask(old, c);
    if (mask == 0xFF)
        return;
    for (int b = 0; b < CONTROL_BUTTONS; b++)
        if (!(mask & (1 << b)))
            CONTROL_cancelButton(slot, b);
}

void CONTROL_flickPass(int slot)
{
    if (!validSlot(slot) || !validPlayer(slots[slot].player))
        return;
    int model = configInt("PASS_MODEL");
    int context = slots[slot].context;
    if ((model != 2 && model != 3) || (context != CONTEXT_ON_BALL && context != CONTEXT_STILL_BALL))
        return;
    const uint8_t *s = current(slot);
    Fixed m;
    int32_t angle;
    CONTROL_stickToPolar(stickComponent(s, CONTROL_FIELD_SECOND_X), stickComponent(s, CONTROL_FIELD_SECOND_Y), &m,
                         &angle);
    if (m <= FIXED_ONE / 2)
        return;
    // The flick's direction is lent to the pass as a held aim. One frame is enough for the call
    // and the least that works, since 0 would store no hold. Clearing it straight after keeps the
    // flick from steering later reads, and also drops a hold that was running before.
    CONTROL_setHeldAim(slot, wrap(angle - fieldOf(s, CONTROL_FIELD_HEADING)), 1);
    withPower<HUMAN_pass>(objectOf(slots[slot].player), nullptr);
    CONTROL_clearHeldAim(slot);
}

// ---- buttons ----

void CONTROL_initButtons(int slot)
{
    if (!validSlot(slot))
        return;
    PADTRACK_init(&trackers[slot]);
    // The order of adding fixes which tracker slot a button gets, and so which pad field feeds it.
    // Both teams' meters are cleared below whichever slot is set up.
    for (int button : TRACKER_BUTTONS)
        PADTRACK_addSlot(&trackers[slot], button);
    clearMeter(meters[0]);
    clearMeter(meters[1]);
}

void CONTROL_updateButtons(int context, int player)
{
    int slot = slotOf(player);
    if (!validSlot(slot))
        return;
    if (context == CONTEXT_NONE) {
        // Dropping the presses here means a button held through a stoppage does not go on under
        // its old binding.
        PADTRACK_resetAll(&trackers[slot]);
        return;
    }
    const uint8_t *s = current(slot);
    int16_t values[CONTROL_BUTTONS];
    for (int i = 0; i < CONTROL_BUTTONS; i++)
        values[i] = (int16_t)fieldOf(s, CONTROL_FIELD_BUTTONS + i);
    // The first button field's type stands for the whole pad and picks the binding routine, which
    // the tracker calls for a new press. The ticks passed below are what held times count in.
    PADTRACK_pressed pressed =
        signType(fieldType(s, CONTROL_FIELD_BUTTONS)) ? CONTROL_bindButtonPressure : CONTROL_bindButton;
    PADTRACK_update(&trackers[slot], pressed, context, values, objectOf(player), AI_getTicksThisFrame());
}

void CONTROL_resetButtons(int slot)
{
    if (validSlot(slot))
        PADTRACK_resetAll(&trackers[slot]);
}

void CONTROL_resetButtonsOfPlayer(int slot) { CONTROL_resetButtons(slot); }

void CONTROL_cancelButton(int slot, int button)
{
    // Cancelling goes by button, while the tracker counts in its own order, hence the lookup.
    if (validSlot(slot) && button >= 0 && button < CONTROL_BUTTONS)
        PADTRACK_disableSlot(&trackers[slot], BUTTON_TRACKER[button]);
}

PadTrackList *CONTROL_getTracker(int slot) { return validSlot(slot) ? &trackers[slot] : nullptr; }

void CONTROL_bindButton(int context, PadTrackSlot *trackerSlot, void *object)
{
    bind(context, trackerSlot, object, false);
}

void CONTROL_bindButtonPressure(int context, PadTrackSlot *trackerSlot, void *object)
{
    bind(context, trackerSlot, object, true);
}

int CONTROL_powerRate(int speed)
{
    // Speeds outside 0 to 10 take the nearest end: -3 gives a rate of 10 and 50 gives 26.
    if (speed < 0)
        speed = 0;
    if (speed > 10)
        speed = 10;
    return POWER_RATES[speed];
}

int CONTROL_powerHandler(PadTrackSlot *slot, int a)
{
    if (!slot)
        return 1;
    const int player = playerOf(slot->object);
    if (player < 0)
        return 1;
    const int holder = BALL_state.holder;
    // A press dies at once when someone else has the ball, or when it is loose and this player
    // cannot play it. The test runs on each update, so losing the ball midway also ends the press
    // without a kick.
    if ((validPlayer(holder) && holder != player) || (!validPlayer(holder) && !PLAYER_canPlayBall(player)))
        return 1;
    const int cslot = slotOf(player);
    const int team = teamOf(player);
    const int32_t held = slot->heldTime;
    std::intptr_t &acc = slot->scratch[0];
    // The accumulator lives in the tracker slot and may hold an earlier press's sum, so it starts
    // at 0. With the heading lock on, the aim at the start is held for 8 frames.
    if (held == 0) {
        acc = 0;
        int h;
        if (configInt("POWERUPHEADINGLOCK") && CONTROL_getHeldAim(cslot, &h))
            CONTROL_setHeldAim(cslot, h, HEADING_LOCK_FRAMES);
    }
    const int rate = CONTROL_powerRate(OPTIONS_getPowerBarSpeed(OPTIONS_getCurrent()));
    // In 16.16, each tick adds the rate times 127. At speed 5 the rate is 19, or 2413 a tick, so
    // 27 ticks give 65151 and the 28th reaches full power. At speed 0 it takes 52 ticks, at speed
    // 10 it takes 20.
    int64_t raw = (int64_t)held * rate * PRESSURE_FULL;
    const Fixed power = raw < 0 ? 0 : raw > FIXED_ONE ? FIXED_ONE : (Fixed)raw;
    // The ratio is the average pressure over the ticks held so far: the
    // pressure of this update counts from the next one on, once its ticks
    // are in the held time.
    Fixed ratio = FIXED_ONE / 2;
    // The test also guards the division on the first update. An average pressure of 127 gives 127
    // * 65536 / 255 = 32639, just under the one half used when no time has been counted yet.
    if (held > 0) {
        int64_t r = ((int64_t)(acc / held) << 16) / 255;
        ratio = r < 0 ? 0 : r > FIXED_ONE ? FIXED_ONE : (Fixed)r;
    }
    if (a != 0) {
        // Weighted by the frame's ticks, so a long frame counts for more and the sum can be
        // divided by the held time.
        acc += (std::intptr_t)a * AI_getTicksThisFrame();
        showMeter(team, power);
        CONTROL_showPowerIndicator(slot, power);
        if (power < FIXED_ONE)
            return 0;
    }
    // The release, or full power with the button still down.
    int direction;
    // The aim is read before it is cleared, and the team's values are stored before the callback
    // runs, because the action's trace reads them.
    if (!CONTROL_getHeldAim(cslot, &direction))
        direction = facingOf(player);
    CONTROL_clearHeldAim(cslot);
    AITeam &t = AI_teams[team];
    t.kickPower = power;
    t.kickRatio = ratio;
    t.kickDirection = direction;
    showMeter(team, power);
    CONTROL_showPowerIndicator(slot, power);
    if (slot->callbackA)
        slot->callbackA(slot->object, &slot->heldTime);
    // Recorded after the action, so lastValue is the meter as the action left it. A throw-in
    // leaves the record alone, and CONTROL_getRecentPower goes on judging by the kick before it.
    if (AI_state.playState != PLAYSTATE_THROW_IN) {
        PowerMeter &m = meters[team];
        m.lastKicker = player;
        m.lastFrame = (int32_t)AI_getFrameCount();
        m.lastValue = m.value;
    }
    return 1;
}

void CONTROL_showPowerIndicator(PadTrackSlot *slot, Fixed power)
{
    if (!slot)
        return;
    int player = playerOf(slot->object);
    if (player < 0)
        return;
    int32_t distance;
    int kind;
    // Passes and lobs have an indicator, the other actions do not. Half power marks 960 for a pass
    // and 1720 for a lob; full power marks 1920 and 3200, as a lob starts from 240.
    if (slot->callbackA == withPower<HUMAN_pass>) {
        distance = MATH_fixmul(1920, power);
        kind = 9;
    } else if (slot->callbackA == withPower<HUMAN_lob>) {
        distance = MATH_fixmul(2960, power) + 240;
        kind = 10;
    } else {
        return;
    }
    GeomVector v;
    GEOM_makePolar(distance, aimOrFacing(player), &v);
    WorldPos ball = ballPosition();
    AI_postIndicator(player, kind, 1, ball.x + v.dx, ball.z + v.dz);
}

// Tries, in order, a team mate on the ball, the winner of the race to it, and the team's chaser. 1
// ends the press and 0 lets powerWith go on to build power.
int CONTROL_claimLooseBall(int player, PadTrackSlot *slot)
{
    if (!validPlayer(player) || !slot)
        return 1;
    const int team = AI_players[player].team;
    const bool button1 = slot->id == 1;
    auto switchPlayer = [&]() {
        if (button1)
            plain<HUMAN_switchPlayer>(objectOf(player), nullptr);
    };
    const int holder = BALL_state.holder;
    if (validPlayer(holder) && holder != player && AI_players[holder].team == team) {
        switchPlayer();
        return 1;
    }
    const int w = RESTART_getRaceWinner();
    if (w == player)
        return 0;
    if (validPlayer(w) && AI_players[w].team == team) {
        // Control goes straight to a winner no human controls. One who already has a controller is
        // left with it, and button 1 asks for an ordinary switch instead.
        if (AI_players[w].controller < 0)
            TEAM_moveHumanControl(player, w);
        else
            switchPlayer();
        return 0;
    }
    // Reached when an opponent wins the race or nobody does. The chaser can get control, but the
    // press ends, so a new one is needed to build power.
    const int c = BALLRACE_getChaser(team);
    if (!validPlayer(c) || c == player)
        return 1;
    if (AI_players[c].controller < 0)
        TEAM_moveHumanControl(player, c);
    else
        switchPlayer();
    return 1;
}

int CONTROL_sprintRepeat(PadTrackSlot *slot, int value)
{
    if (!slot || value == 0)
        return 1;
    // Setting the held time back restarts the count, so a button kept down calls the sprint at 0
    // and again each time more than 15 ticks have passed.
    if (slot->heldTime > SPRINT_REPEAT_TICKS)
        slot->heldTime = 0;
    if (slot->heldTime == 0 && slot->callbackA)
        slot->callbackA(slot->object, nullptr);
    return 0;
}

int CONTROL_highBallHandler(PadTrackSlot *slot, int value)
{
    if (!slot)
        return 1;
    const int32_t t = slot->heldTime;
    // The stage is kept between updates: 0 is undecided, 1 is released early and waiting for a
    // second tap, 2 is decided and waiting for the release.
    std::intptr_t &stage = slot->scratch[0];
    if (t == 0)
        stage = 0;
    auto call = [&](PADTRACK_callback fn) {
        if (fn)
            fn(slot->object, nullptr);
    };
    switch (stage) {
    case 0:
        // Ticks 0 to 10 are still open; from 11 on the hold action runs, and just once, as stage 2
        // does not come back here.
        if (t > HIGH_BALL_HOLD_TICKS) {
            call(slot->callbackB);
            stage = 2;
        } else if (value == 0) {
            stage = 1;
            slot->scratch[1] = t;
        }
        return 0;
    case 1:
        // A single tap once the double-tap time has passed; a re-press
        // before then is the double tap.
        if (t - 1 > HIGH_BALL_HOLD_TICKS) {
            call(slot->callbackA);
            return 1;
        }
        if (value != 0) {
            // The press ends here, so the release callback does not follow a double tap; it
            // follows a hold.
            call(callbackOf(slot->owner[0]));
            stage = 2;
            return 1;
        }
        return 0;
    default:
        if (value == 0) {
            call(callbackOf(slot->owner[1]));
            return 1;
        }
        return 0;
    }
}

// ---- power meters ----

const PowerMeter *CONTROL_getPowerMeterRecord(int team) { return validTeam(team) ? &meters[team] : nullptr; }

Fixed CONTROL_getPowerMeter(int team) { return validTeam(team) ? meters[team].value : 0; }

Fixed CONTROL_getPowerMeterDisplay(int team)
{
    if (!validTeam(team))
        return 0;
    // Reading frees the shown value: the next CONTROL_setTeamPowering with 0 may then wipe it.
    // This makes the getter more than a plain read, and a second reader could cause the display to
    // miss a short press.
    meters[team].shownRead = 1;
    return meters[team].shown;
}

void CONTROL_setTeamPowering(int team, int flag)
{
    if (!validTeam(team))
        return;
    PowerMeter &m = meters[team];
    // Switching on keeps the value as it stands; switching off sets it to 0 at once but holds back
    // the shown value until it has been read.
    if (flag) {
        m.powering = 1;
        return;
    }
    m.powering = 0;
    m.value = 0;
    if (m.shownRead)
        m.shown = 0;
}

void CONTROL_clearPowering()
{
    CONTROL_setTeamPowering(0, 0);
    CONTROL_setTeamPowering(1, 0);
}

int CONTROL_isPowering(int team) { return validTeam(team) ? meters[team].powering : 0; }

void CONTROL_setPowerValue(int team, Fixed value)
{
    if (validTeam(team))
        showMeter(team, value);
}

// Ends the team's record early, so CONTROL_getRecentPower fails for its last kicker even inside
// the 120 frames.
void CONTROL_forgetKicker(int team)
{
    if (validTeam(team))
        meters[team].lastKicker = AI_NONE;
}

int CONTROL_getRecentPower(int player, int32_t *value)
{
    if (!validPlayer(player))
        return 0;
    const PowerMeter &m = meters[teamOf(player)];
    // A kick at frame 100 counts up to and including frame 220. The player must also still be his
    // team's latest recorded kicker. The sum is done in 64 bits so that it cannot overflow; on
    // failure *value is left unchanged.
    if (m.lastKicker != player || (int64_t)AI_getFrameCount() > (int64_t)m.lastFrame + RECENT_POWER_FRAMES)
        return 0;
    if (value)
        *value = m.lastValue;
    return 1;
}

// Null switches tracing off, as the callers test the hook first.
void CONTROL_setTracer(ControlTraceFn fn) { tracer = fn; }
