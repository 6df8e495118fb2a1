// Texture animations (.txb): tracks that switch model materials between
// texture slots over time. The image keeps its offsets: loading checks
// every table, key and name once, and the slots of the names are looked up
// then.
//
// Image (little-endian, offsets from the image's start):
//   0 "TXB1"; 12 target count, 16 targets (28 bytes each); 20 texture
//   reference count, 24 references (8 bytes); 28 key count, 32 keys (24
//   bytes); 36 animation count, 40 animations (100 bytes); 44 name count,
//   48 names (16 bytes each).
#pragma once

#include <cstddef>
#include <cstdint>

struct RenderModel;

enum {
    TXB_HEADER = 52,
    TXB_TRACKS = 16,      // active tracks an animation
    TXB_PINGPONG = 1,     // key flags
    TXB_FROMLAST = 2,
};

struct TxbTarget {
    char name[16];   // the material
    float value;
    uint32_t slot;   // 1 + the texture reference whose slot it shows, 0 none
    uint16_t valueChanged, slotChanged;
};
static_assert(sizeof(TxbTarget) == 28);

struct TxbRef {
    uint32_t name; // index into the name table
    float value;
};
static_assert(sizeof(TxbRef) == 8);

struct TxbKey {
    uint32_t target;     // offset of its target
    uint32_t firstFrame; // offset of its first texture reference
    uint16_t frames, start;
    int16_t repeats, speed;
    uint16_t flags;
    int16_t remaining;   // run time
    int32_t position;    // frames in 8.8, run time
};
static_assert(sizeof(TxbKey) == 24);

struct TxbAnim {
    char name[16];
    uint32_t keyCount;
    uint32_t firstKey; // offset
    uint32_t elapsed;
    uint32_t current;  // key number within the animation
    uint32_t active;
    uint32_t tracks[TXB_TRACKS]; // key numbers within the animation
};
static_assert(sizeof(TxbAnim) == 100);

// Checks an image and looks up the slots of its names (set "DEFAULT"):
// the image, or null when refused (a message on "graphics"). 1 or 0 and the
// reason from the check alone.
void *TEXPAGE_relocateAnims(void *image, std::size_t size);
int TEXPAGE_checkAnims(const void *image, std::size_t size, char *why, std::size_t whySize);
void TEXPAGE_releaseAnims(void *image);
TxbAnim *TEXPAGE_selectAnim(void *image, const char *name);
// Advances by dt; 1 when it has ended (also for null).
int TEXPAGE_updateAnim(TxbAnim *anim, int dt);
// Binds every target whose slot changed to the model (scene-library option
// 13 the inverse of the flag meanwhile).
void TEXPAGE_applyAnim(RenderModel *model, void *image, int flag);
void TEXPAGE_applyAnimAll(RenderModel **models, int count, void *image);
// The slot a target shows now (null none), for tools and tests.
struct TexSlot;
TexSlot *TEXPAGE_targetSlot(void *image, const TxbTarget *target);
