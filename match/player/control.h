// Human control: the 20 controller slots through which human controllers
// drive players, what each step reads from their pads (the stick, a
// smoothed aim for digital pads, a held aim), the control context of every
// controlled player, the button bindings that arm actions in each slot's
// tap tracker, and the two teams' power meters.
//
// A slot holds the last two 48-byte pad states of its controller (current
// and previous, in one 96-byte block that a pad command lays back over
// them), the player it drives, and the stick values of the step. Pad
// fields are read by type: field 23 of a pad state names one of eight pad
// kinds, each a table of 24 field types.
#pragma once

#include <cstdint>

#include "match/geom.h"

struct PadTrackList;
struct PadTrackSlot;

constexpr int CONTROL_SLOTS = 20;
constexpr int CONTROL_PAD_BYTES = 48;
constexpr int CONTROL_PAD_FIELDS = 24;
constexpr int CONTROL_BUTTONS = 8; // buttons 0..7 live in the tap tracker
constexpr int CONTROL_PAD_KINDS = 8;

// Pad state fields.
enum {
    CONTROL_FIELD_STICK_X = 0,
    CONTROL_FIELD_STICK_Y = 1,
    CONTROL_FIELD_SECOND_X = 2,
    CONTROL_FIELD_SECOND_Y = 3,
    CONTROL_FIELD_ALT_X = 4,
    CONTROL_FIELD_ALT_Y = 5,
    CONTROL_FIELD_BUTTONS = 6, // 6..13: tracker slots 0..7 (buttons 4, 2, 1, 0, 3, 5, 6, 7)
    CONTROL_FIELD_BUTTON9 = 17,
    CONTROL_FIELD_HEADING = 22, // the sender's view heading, -511..512
    CONTROL_FIELD_KIND = 23,
};

// How a field is read (the pad kind tables).
enum {
    CONTROL_TYPE_NONE = 0,  // reads 0
    CONTROL_TYPE_SIGN = 1,  // -1, 0 or +1
    CONTROL_TYPE_VALUE = 2, // the value
    CONTROL_TYPE_FLAG = 3,  // 1 when positive
    CONTROL_TYPE_PRESS = 4, // the value
    CONTROL_TYPE_HIGH = 5,  // the value shifted right by 8
};

// Control contexts (a slot's context).
enum {
    CONTEXT_KEEP = -2,      // the choice only: leave the slot's context as it is
    CONTEXT_NONE = -1,      // no button actions
    CONTEXT_ON_BALL = 0,    // holds the ball in play, stick pushed
    CONTEXT_HIGH_BALL = 1,
    CONTEXT_DEFENDING = 2,
    CONTEXT_OFF_BALL = 3,
    CONTEXT_RESTART = 4,    // restart taker with the restart window open
    CONTEXT_KEEPER_BALL = 5,
    CONTEXT_PENALTY = 6,
    CONTEXT_STILL_BALL = 7, // holds the ball in play, stick centred
    CONTEXT_DEAD_BALL = 8,
    CONTEXT_COUNT = 9,
};

struct ControllerSlot {
    int32_t index;
    int32_t currentBuffer;                        // 0 or 1
    uint8_t padBuffers[2][CONTROL_PAD_BYTES];     // little-endian 16-bit fields
    uint32_t heldAimUntil;                        // AI frame count; 0 none
    int32_t heldAim;                              // -511..512
    Fixed stickMagnitude;                         // 0..1.0
    int32_t stickDirection;                       // relative to the sender's view, -511..512
    int32_t stickAngle;                           // raw stick angle, -511..512
    int32_t context;                              // -1..8
    int32_t player;                               // -1 none
    float smoothedAim;
    int32_t aimTarget, aimPrevious;
    uint32_t aimChangeTick;                       // MatchClock frameCount of the last target change
};

// One per team.
struct PowerMeter {
    int32_t powering;   // 1 while a power handler ran for the team this step
    int32_t lastKicker; // player who last released a power kick, -1 none
    int32_t lastFrame;  // frame count of that release
    Fixed value;        // power of the current press
    Fixed lastValue;    // power of that release
    Fixed shown;        // the HUD's power bar
    int32_t shownRead;  // 1 once the HUD has read shown
};

// ---- slots and pads ----

// Clears every slot (each keeps its index), both power meters and every
// tracker: at AI start.
void CONTROL_init();
ControllerSlot *CONTROL_getSlot(int slot);
// The player a slot drives (-1 none) and its change.
int CONTROL_getSlotPlayer(int slot);
void CONTROL_setSlotPlayer(int slot, int player);
int CONTROL_getContext(int slot);
void CONTROL_setContext(int slot, int context);
// The slot's current pad buffer and the other one.
uint8_t *CONTROL_getPadBuffer(int slot);
uint8_t *CONTROL_getBackPadBuffer(int slot);
// Swaps which of the slot's two buffers is current.
void CONTROL_flipPadBuffer(int slot);
// Both buffers of the slot as one 96-byte block, in storage order: what a
// pad command carries and lays back over them.
uint8_t *CONTROL_getPadStorage(int slot);
// Both buffers and the selector cleared (controller assignment).
void CONTROL_clearPadBuffers(int slot);
// The type of a field in the slot's current pad kind (0 for a kind outside
// the tables).
int CONTROL_getFieldType(int slot, int field);
// The raw 16-bit value of a field of the current, or the previous, state.
int CONTROL_getRawField(int slot, int field);
int CONTROL_getPreviousRawField(int slot, int field);
// The current value of a field, read by its type.
int CONTROL_getButton(int slot, int field);
// 1 when the field is read as a sign or flag (types 1, 3, 5), or as its
// value (types 2, 4).
int CONTROL_isSignField(int slot, int field);
int CONTROL_isValueField(int slot, int field);
// For fields of type 3 or 4 only: the field went from 0 to non-zero
// (press), or back (release).
int CONTROL_isNewPress(int slot, int field);
int CONTROL_isRelease(int slot, int field);
// The pad field of a button 0..7 (6 + its tracker slot), -1 for others.
int CONTROL_buttonField(int button);
// The tracker slot of a button 0..7, -1 for others.
int CONTROL_buttonTrackerSlot(int button);

// ---- the stick ----

// The stick vector of the current state: fields 4 and 5 unless both are 0,
// else fields 0 and 1; value fields (types 2, 4) in whole units (x 65536),
// the others as they stand.
void CONTROL_readStick(int slot, int32_t *x, int32_t *y);
// Square-gated magnitude (the larger of |x| and |y| over 127, at most 1.0)
// and angle of a stick vector; below 0.125 both are 0.
void CONTROL_stickToPolar(int32_t x, int32_t y, Fixed *magnitude, int32_t *angle);
// 1 and the stick direction while the stick is pushed, else 0 and 0.
int CONTROL_getStickDir(int slot, int *heading);
// A heading held on a slot for a number of AI frames: while it lasts it is
// the slot's aim; an expired one is cleared and the stick direction
// answers instead.
void CONTROL_setHeldAim(int slot, int heading, int frames);
int CONTROL_getHeldAim(int slot, int *heading);
void CONTROL_clearHeldAim(int slot);
int CONTROL_getStickAngle(int slot, int *angle);
// 1..8 by the raw stick angle (1 up, going round), 0 without a stick; the
// same by the stick direction.
int CONTROL_getStickOctant(int slot);
int CONTROL_getDirectionOctant(int slot);
int CONTROL_getSmoothedAim(int slot);
Fixed CONTROL_getStickMagnitude(int slot);
// The digital pad's aim, turned a few units a step toward the wanted aim.
void CONTROL_smoothAim(int slot);

// ---- control moves ----

// With the player's team having k >= 1 human controllers, its (n mod k)-th
// linked slot takes control of the player unless it already has him.
void CONTROL_handToTeamMate(int n, int player);
// Every linked slot's control moves to its team-mate nearest the ball.
void CONTROL_switchAllToBall();

// ---- force feedback and the stick-angle routine ----

// The force-feedback routine of the controller slots (slot, strength 0..5,
// direction -511..512, length in 15ths of a second); null is ignored.
typedef int (*ControlRumbleFn)(int slot, int strength, int direction, int length);
void CONTROL_setRumbleCallback(ControlRumbleFn fn);
// Shakes the pad of a slot through the installed routine, the direction a
// quarter turn on; nothing before one is installed.
void CONTROL_rumble(int slot, int strength, int direction, int length);
// The stick-angle routine of the human control (slot, value, heading
// relative to the player's facing); null is ignored. CONTROL_stickAngle
// calls it; nothing before one is installed.
typedef void (*ControlStickAngleFn)(int slot, int value, int heading);
void CONTROL_setStickAngleCallback(ControlStickAngleFn fn);
void CONTROL_stickAngle(int slot, int value, int heading);

// ---- the step ----

// Human control of one simulation frame: for every slot with a player, the
// stick, the aim, the context, the flick pass and the buttons.
void CONTROL_update();
// The context the player's situation asks for (-2..8); stores the frame's
// aim target for contexts 0 and 5 and for an awaited loose ball.
int CONTROL_chooseContext(int player);
// Applies the choice to the player's slot, cancelling what the change of
// context does not keep.
void CONTROL_changeContext(int player);
// The mask of buttons a change of context keeps armed (bit b: button b;
// 0xFF every one).
int CONTROL_contextMask(int from, int to);
// The flick pass of the second stick ("PASS_MODEL" 2 or 3).
void CONTROL_flickPass(int slot);

// ---- buttons ----

// Sets up the slot's tracker with the eight buttons and clears both power
// meters (controller assignment).
void CONTROL_initButtons(int slot);
// One tracker update of the player's slot in that context (-1 cancels every
// armed action).
void CONTROL_updateButtons(int context, int player);
void CONTROL_resetButtons(int slot);
void CONTROL_resetButtonsOfPlayer(int slot);
void CONTROL_cancelButton(int slot, int button);
// The slot's tracker (tests, tools).
PadTrackList *CONTROL_getTracker(int slot);
// The two binding schemes, pressed callbacks of the tracker: the player is
// the object. CONTROL_bindButtonPressure serves pressure pads (kind 0).
void CONTROL_bindButton(int context, PadTrackSlot *trackerSlot, void *object);
void CONTROL_bindButtonPressure(int context, PadTrackSlot *trackerSlot, void *object);

// Handlers the bindings arm (a: the pressure 0..127 of this update).
int CONTROL_powerHandler(PadTrackSlot *slot, int a);
int CONTROL_sprintRepeat(PadTrackSlot *slot, int value);
int CONTROL_highBallHandler(PadTrackSlot *slot, int value);
// Non-zero when a press of a player off the ball is used up by a control
// switch instead of a kick.
int CONTROL_claimLooseBall(int player, PadTrackSlot *slot);
// The pass or lob distance marker of a powering press.
void CONTROL_showPowerIndicator(PadTrackSlot *slot, Fixed power);
// The power-bar rate of a bar speed 0..10.
int CONTROL_powerRate(int speed);

// ---- power meters ----

const PowerMeter *CONTROL_getPowerMeterRecord(int team);
Fixed CONTROL_getPowerMeter(int team);
// The HUD's value; marks it read.
Fixed CONTROL_getPowerMeterDisplay(int team);
// Flag 1 sets powering; 0 clears powering and value, and shown once read.
void CONTROL_setTeamPowering(int team, int flag);
// Both teams' meters at the start of a frame.
void CONTROL_clearPowering();
int CONTROL_isPowering(int team);
void CONTROL_setPowerValue(int team, Fixed value);
void CONTROL_forgetKicker(int team);
// 1 and the power of the player's last power kick when he made it and it is
// at most 120 frames old, else 0.
int CONTROL_getRecentPower(int player, int32_t *value);

// ---- names the other behaviour modules use ----

inline void CONTROL_giveNthHuman(int n, int player) { CONTROL_handToTeamMate(n, player); }
inline void CONTROL_switchToBallNearest() { CONTROL_switchAllToBall(); }
inline int CONTROL_buttonPressed(int slot, int field) { return CONTROL_isNewPress(slot, field); }
inline int CONTROL_isDigitalInput(int slot, int field) { return CONTROL_isSignField(slot, field); }
inline int CONTROL_getStickHeading(int slot, int *heading) { return CONTROL_getStickDir(slot, heading); }
inline void CONTROL_resetPadTracking(int slot) { CONTROL_resetButtonsOfPlayer(slot); }

// What the human control did, for tools that trace it (null: nothing).
enum {
    CONTROL_TRACE_CONTEXT = 0, // a: old context, b: new context
    CONTROL_TRACE_ARMED = 1,   // a: button, b: context; text: handler and actions
    CONTROL_TRACE_FIRED = 2,   // a: power, b: ratio (-1 both without power); text: the action
};
typedef void (*ControlTraceFn)(int kind, int slot, int player, int32_t a, int32_t b, const char *text);
void CONTROL_setTracer(ControlTraceFn fn);
