// Frame animator: a frame sequence steps a shape index through a run of
// frames on the front-end tick, with one delay for every step or a delay per
// step, holds inside the frame list and optional looping. The animated
// picture and the animated button each draw the shape of their sequence's
// current frame; the layout gives the sequence.
//
// Without a frame list the frames run from the first frame up to the frame
// count. With one, the count is the list's length and each entry is the
// next frame; an entry below 0 is a hold: its magnitude becomes the
// countdown and the entry after it the frame.
#pragma once

#include <cstdint>

struct LayoutAnim;

struct FEAnim {
    int16_t firstFrame;
    int16_t frameCount; // the last frame reached, or the list's length
    int16_t frame;      // current frame
    int32_t delay;      // ticks per step when there is no delay list
    int32_t loop;
    int32_t countdown;  // ticks
    int32_t done;
    int32_t changed;    // the frame changed in the last advance (and on start)
    int16_t listPos;
    int16_t delayCount; // entries of the delay list
    int16_t *frames;    // owned ("ANIM FRAMES"), or null
    int32_t *delays;    // owned ("ANIM DELAYS"), or null
};

// Countdown 0, the first frame shown (even with a frame list), changed set.
void FEANIM_start(FEAnim *anim);
void FEANIM_advance(FEAnim *anim, int elapsed);
int FEANIM_getFrame(const FEAnim *anim);
int FEANIM_changed(const FEAnim *anim);
// Frees the frame and delay lists and forgets them.
void FEANIM_free(FEAnim *anim);

// Fills a sequence from a layout animation block (first frame, frame count
// or -n with n frame words, delay or -m with m delay words after the frame
// list, loop); lists that run past the block are cut at its end. Any lists
// the sequence held are freed first.
void FEOBJ_loadAnim(FEAnim *anim, const LayoutAnim *block);
