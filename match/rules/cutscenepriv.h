// The cut-scene player's own record, shared by its files (files and
// registry, choice, playback, figure and camera events).
#pragma once

#include <cstdint>

#include "match/rules/cutscene.h"
#include "presentation/camera.h"

struct CutRampRec {
    int32_t rate, target, remaining, slope; // 16.16
};

struct CutHeightRamp {
    int32_t start, end, slope, length, counter;
};

struct CutCastEntry {
    uint32_t flags; // 0x2 height ramp running
    CutHeightRamp ramp;
    int32_t player; // -1 none
};

struct CutSceneState {
    int16_t state;
    int16_t type;
    uint16_t variant;
    uint32_t variantMask;
    uint32_t classFlags;
    uint16_t mode;
    const CutSceneFile *scene;
    int32_t animBase;
    int32_t keyTime;
    uint16_t currentKey, lastKey;
    int32_t anchor[3], savedAnchor[3];
    int16_t xSign, zSign;
    int16_t sideA, sideB, ballHalf, playersOnPitch;
    uint32_t figurePos, cameraPos;
    int32_t stream;
    int32_t allowedCount;
    int32_t allowed[64];
    uint8_t figureBytes[CUTSCENE_FIGURE_BYTES];
    int32_t card;
    int32_t figureStopped, cameraStopped;
    int32_t keyZeroPassed;
    uint32_t rampBits;
    CutRampRec ramps[3];
    CutCastEntry cast[CUTSCENE_CAST];
    CutHeightRamp refRamp;
    int32_t refRampRunning;
    // The scene ball.
    FixVec3 ballPos;
    int32_t ballSpin, ballHeading;
    int32_t ballFraction, ballPending;
    int32_t readyWait;
    int32_t chosenEarly;
    int32_t type13;
    int32_t longRange;
    int32_t focus; // the focus player of the set-up, -1 none
    // A camera stream played from outside a scene (a replay camera track).
    const uint8_t *trackBytes;
    uint32_t trackSize;
};

extern CutSceneState CS;

// The scripted camera.
inline ScriptCamera &CS_camera() { return *CAMERA_getCutChannel(); }

// Stream readers: every read checks the bytes left.
struct CutReader {
    const uint8_t *origin; // position 0
    uint32_t pos, end;
    bool bad;
    uint8_t u8()
    {
        if (bad || pos + 1 > end) {
            bad = true;
            return 0;
        }
        return origin[pos++];
    }
    uint16_t u16()
    {
        if (bad || pos + 2 > end) {
            bad = true;
            return 0;
        }
        const uint16_t v = (uint16_t)(origin[pos] | (origin[pos + 1] << 8));
        pos += 2;
        return v;
    }
    int16_t s16() { return (int16_t)u16(); }
    uint32_t u32()
    {
        const uint32_t lo = u16();
        return lo | ((uint32_t)u16() << 16);
    }
    // A 16.16 value stored whole part first.
    int32_t fixed()
    {
        const uint32_t whole = u16();
        return (int32_t)((whole << 16) | u16());
    }
    void align()
    {
        if (pos & 3)
            pos += 2;
    }
};

// Figure-stream events (figures, ball, cues) and camera events; each reads
// its operands past the code.
void CS_figureEvent(int code, CutReader &r);
void CS_ballEvent(int code, CutReader &r);
void CS_controlEvent(int code, CutReader &r);
void CS_cameraEvent(int code, CutReader &r);
// The ramp control of events 211 and 216 (flags already read).
void CS_rampEvent(uint32_t flags, CutReader &r);
// The scripted camera back on the real ball / onto the scene ball.
void CS_cameraToRealBall();
void CS_cameraToSceneBall();
// The render effect of events 206 and 417.
void CS_effect(CutReader &r);
// The player's actor in a cast entry, -1 none.
int CS_castActor(int entry);
int CS_refereeActor();
// Side-A focus pair set-up and the cast fill.
void CS_castPlayers(int focusA, int focusB);
void CS_castStar();
// The set-up's orientation, anchor and focus by type.
void CS_orient();
// The booking types' adjustment of the focus pair before the cast fill.
void CS_bookingCast();
// The mode (1 full, 2 camera-only).
inline bool CS_fullScene() { return CS.mode != 2; }
