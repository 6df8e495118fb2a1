// The crowd-model player: a living crowd made of up to eight looping layer
// sounds of one bank. A crowd model file (CRD) gives each layer a volume
// curve and a pitch-bend curve over a position 0..511, and a random walk
// that moves the position: the crowd swells and settles by itself, the game
// raises it by entering one of sixteen crowd states (each may fire a
// one-shot sound), and an outside control level pulls the position toward
// itself by the model's control weight. The player runs on the sound
// library's tick (100 per second of mixed output).
//
// CRD file, little-endian: "CRDl", version 2, a flag byte (0), start state,
// control weight (percent), low level base and spread (16-bit), fall time
// base and spread (32-bit), high level base and spread, rise time base and
// spread, eight layer sound numbers (signed bytes, negative: none), sixteen
// 16-byte state records at 40, eight volume-curve and eight bend-curve
// offsets at 296 and 328 (each relative to its own position), curve data
// from 360 (512 signed bytes a curve). The image is never written: the
// resolved curves live in the player's own table.
#pragma once

#include <cstddef>
#include <cstdint>

enum { CRD_LAYERS = 8, CRD_STATES = 16, CRD_HEADER = 360, CRD_CURVE = 512 };
enum { CRD_ERR_NOTSTARTED = -14, CRD_ERR_LOADED = -16, CRD_ERR_MAGIC = -7, CRD_ERR_VERSION = -11, CRD_ERR_BAD = -8 };

// The curves of a model image: -8 when the image is shorter than the header
// or a used layer's curve lies outside it, -7 / -11 for the magic and the
// version; unused layers get null curves.
int CRD_resolve(const void *image, size_t size, const int8_t *volume[CRD_LAYERS], const int8_t *bend[CRD_LAYERS]);

int CRD_load(int bank, const void *image, size_t size);
int CRD_start(int volume);
int CRD_setState(int index);
int CRD_setControl(int level);
int CRD_setVolume(int volume);
int CRD_stop();
int CRD_unload();

// The player (tests and tools read it).
struct CrdPlayer {
    int state;            // 0 unloaded, 1 loaded, 2 playing
    int bank;
    int crowdState;
    int phase;            // walk phase 0..3
    int32_t walk, target, step; // 16.16 levels
    int32_t volume;       // 16.16, 0..127
    int controlTarget, control;
    int weight;           // 0..512
    int position;
    int voices[CRD_LAYERS];
    int updated;
    int sentVolume[CRD_LAYERS], sentBend[CRD_LAYERS];
};
const CrdPlayer *CRD_player();
