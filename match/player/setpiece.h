// Set-piece taking: the taker, the aim cursor, a human's restart aim and
// the restart kick.
#pragma once

#include <cstdint>

#include "cmn/vec.h"
#include "match/geom.h"

// The restart aim of a human taker (one instance).
struct RestartAim {
    int32_t taker;       // player whose aim is being updated, -1 until the first aiming step
    int32_t aimHeading;  // -511..512
    int32_t curl;        // -171, 0 or 171 (corners: others from the range rule)
    int32_t elevation;   // launch elevation, 10-bit units
    int32_t power;       // 16.16: the power meter while button 1 is held
    int32_t holdLimit;   // ticks, read by the taker actions
    const int32_t *heldPress; // held time of the button-1 press tied to the restart, or none
    int32_t cornerRange; // heading range of the current corner (quadrant 0..3), -1 none
};

extern RestartAim SETPIECE_restartAim;

// The restart kinds a taker's action stands for: the kind and the heading
// a human's aim starts from.
struct RestartKind {
    uint8_t kind;
    int8_t signX, signZ;
    uint8_t zero;
    int32_t heading;
    int32_t low, high;
    const char *name;
};
constexpr int SETPIECE_RESTART_KINDS = 10;
extern const RestartKind SETPIECE_restartKinds[SETPIECE_RESTART_KINDS];
// The heading range {low, high} of a corner's aim by the taker's quadrant,
// (z > 0) + 2 (x > 0).
extern const int16_t SETPIECE_cornerRanges[4][2];

// Once per frame after the human control: the throw-in cursor of the
// restart's controller slot moves with the stick, kept on the pitch (at a
// goal kick out of the own penalty area at the ball's end), and is shown.
void SETPIECE_updateCursor();
// Forgets the set-piece taker's aim: taker mode, cursor and its slot, and
// the human restart focus.
void SETPIECE_clearTaker();
// The player becomes the human restart focus when a human controls him.
void SETPIECE_noteHumanFocus(int player);
// Match start: the restart aim as it starts (it is match state: the state
// hash covers it).
void SETPIECE_resetAim();
// Makes the player the restart's taker, when the play state is the pending
// restart: he gets the ball and a human controller of his team when there
// is one; a human's throw-in is aimed with the cursor (taker mode 2), every
// other restart kicked (taker mode 1, the planned receiver the free team-mate
// nearest the cursor). The aim starts at the heading; flag 1 posts the
// taker's event.
void SETPIECE_assignTaker(int taker, int heading, int flag);
// The practice restart hands a human the taker (cursor aiming).
void SETPIECE_giveToHuman(int player);
// The restart kind of the player's taker action.
const RestartKind *SETPIECE_getTakerRecord(int player);
// Turns the aim and the taker to the kind's heading (free kicks: to the
// centre of the attacked goal line).
void SETPIECE_faceTaker(int player);
// A human taker's aim of this step: the stick turns the heading and raises
// the elevation, buttons 7 and 6 step the curl down and up, and the taker
// walks to his run-up point.
void SETPIECE_humanAim(int player);
inline void SETPIECE_aimRestart(int taker) { SETPIECE_humanAim(taker); }
// The launch of the restart at a power (16.16, one = full): where it lands
// (offset from the ball), how high it climbs, its spin and velocity.
void SETPIECE_launchRestart(int32_t power, WorldPos *landing, int32_t *peak, int32_t *spin, FixVec3 *velocity);
// The kick the human's aim and a power give: the kick vector from the ball
// to where it lands and the height of the flight's peak (0 along the
// ground), the flight word of the takers' launchers. 0 without outputs.
int SETPIECE_aimedKick(int taker, int32_t power, GeomVector *out, int32_t *ticks);
// 1 when the team's restart power press has been held to the taker's hold
// limit without the kick being made.
int SETPIECE_restartPowerCharged(int team);
// The restart taker's buttons (context 4): button 1 kicks (through the
// restart power press) or throws to the cursor, buttons 0, 4 and 2 pass to
// the team's set-piece receivers 0, 1 and 2.
void SETPIECE_humanKick(int player);
void SETPIECE_humanPass(int player, int n);
void SETPIECE_humanPass0(int player);
void SETPIECE_humanPass1(int player);
void SETPIECE_humanPass2(int player);
