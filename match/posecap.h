// Pose capture between simulation steps.
//
// The simulation runs at a fixed step rate while the renderer draws as often
// as it can. After every step the capture keeps a snapshot of what drawing
// the figures needs: the pose, key flags and position of each of the 25
// figures (players 0..21, the referee 22, linesmen 23 and 24), the ball's
// position and rolling word, and the camera block. Two snapshots are held;
// the getters interpolate between the previous and the newest by the
// fraction of a step that has elapsed. A camera cut makes the next update
// capture twice, so nothing is interpolated across the cut.
//
// Slot choice: the older slot is the ring index stepped back stepsBack + 1
// times, the newer stepped back stepsBack times (each step flips 0 and 1);
// the renderer passes stepsBack 1. The fraction is Fixed: 0 the older slot,
// 1.0 the newer.
#pragma once

#include <cstdint>

#include "cmn/math.h"
#include "cmn/vec.h"
#include "match/motion.h"

enum {
    POSECAP_FIGURES = 25,
    POSECAP_REFEREE = 22,
    POSECAP_LINESMAN0 = 23,
    POSECAP_CAMERA_WORDS = 9,
};

struct PoseSnapshot {
    MotionPose poses[POSECAP_FIGURES];
    uint32_t keyFlags[POSECAP_FIGURES];
    FixVec3 positions[POSECAP_FIGURES];
    FixVec3 ballPos;
    uint32_t camera[POSECAP_CAMERA_WORDS];
    // The ball's 18-bit rolling phase in bits 12..29, its 10-bit heading of
    // motion in bits 0..9.
    uint32_t ballWord;
};

// Back-end entry: both slots and the ring cleared; camera changes request a
// double capture.
void POSECAP_init();
// The next update captures twice (a camera cut); an event listener, also
// called directly with (0, null).
void POSECAP_requestDouble(int id, const void *payload);
// Captures the poses of this step (every playing simulation step); twice
// when a double capture was requested.
void POSECAP_update();
// Whether captures sample the figures' poses (on after POSECAP_init). A
// simulation that draws nothing turns it off: a capture then keeps the
// positions, key flags, ball and camera, and brings the motion chains' keys
// up to date as sampling does, so the match plays exactly the same; the
// poses in the slots and the actors' own poses are left as they were.
void POSECAP_setPoses(int on);
// Captures held (0..2).
int POSECAP_getCount();
// One capture into the slot the ring index names.
void POSECAP_capture();

// The figure's pose (0..24) between the two slots into pose; returns the
// older slot's key flags. With nothing captured the pose becomes the
// reference pose and 0 is returned.
uint32_t POSECAP_getPose(int figure, MotionPose *pose, int stepsBack, Fixed fraction);
// Interpolated positions: team 0's eleven, team 1's eleven, the two
// linesmen, the referee and the ball (any may be null). The ball word is the
// older slot's at fraction 0 and the newer slot's at 1.0; in between its
// rolling phase is interpolated forward modulo 2^18 (the phase only grows
// as the ball rolls, so a newer phase below the older one has wrapped) and
// the heading is the newer slot's.
void POSECAP_getPositions(FixVec3 team0[11], FixVec3 team1[11], FixVec3 linesmen[2], FixVec3 *referee,
                          FixVec3 *ball, uint32_t *ballWord, int stepsBack, Fixed fraction);
// Interpolated camera: eye position, heading and pitch (16-bit, along the
// shorter arc), field of view and roll (plain numbers).
void POSECAP_getCamera(FixVec3 *position, int32_t *heading, int32_t *pitch, int32_t *fov, int32_t *roll,
                       int stepsBack, Fixed fraction);
// The snapshot slot 0 or 1 (tests, tools).
const PoseSnapshot *POSECAP_getSlot(int slot);
