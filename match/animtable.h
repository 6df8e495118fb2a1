// The animation table: one row per animation that gameplay can name. The
// index of a row is the animation id used everywhere; the row names the
// motion clip that plays it, what follows it and how it blends.
//
// The built-in rows are written by tools/data/animtable.py (match/animtable.cpp);
// the actors work on a copy that their start-up links to the motion bank.
#pragma once

#include <cstdint>

struct MotionAnim;

enum {
    ANIM_ROWS = 569,
    // Not a row: "no animation", and the answer for a clip the bank lacks.
    ANIM_INVALID = 569,
    ANIM_NAME = 12,
};

// Row flags.
enum : uint32_t {
    ANIMFLAG_LOCO = 0x4,        // part of a walk or run cycle
    ANIMFLAG_ACTION = 0x10,     // an action: restricts what may follow
    ANIMFLAG_EVENTS = 0x40,     // the clip has ball-contact event frames (start-up)
    ANIMFLAG_MIRRORED = 0x8000, // the clip plays mirrored left to right
    ANIMFLAG_LOOPS = 0x20000,   // the row follows on to itself (start-up)
};

struct AnimDef {
    uint16_t id;           // the row's own index
    uint16_t next;         // follow-on row; its own index when it loops
    int16_t headingOffset; // added to the heading it is played at (start-up)
    MotionAnim *motion;    // the bank's clip (start-up); none when missing
    char name[ANIM_NAME];  // the clip's name, zero-padded
    uint16_t blendIn;      // crossfade frames for a normal start
    uint16_t blendOut;     // crossfade frames for a hand-over start; also how
                           // early a one-shot row hands over to its follow-on
    uint32_t flags;
};

// The rows as built in: no clips linked, heading offsets 0, neither the
// loop flag nor the event flag given yet.
extern const AnimDef ANIMTABLE_builtin[ANIM_ROWS];
