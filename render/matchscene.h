// The match scene set-up as the front end's player preview and the
// highlight files use it: the scene record (BER_scene), its pose source,
// and two tables of kit colours.
#pragma once

#include <cstdint>

struct MotionPose;

// The number colour of a kit colour index (the kit variant): 22 (dark
// digits) on the light kit colours 3, 6, 7, 8, 12, 19 and 20, else 19
// (light digits). The second argument is unused (0).
int MATCHSCENE_kitVariant(int kind, int unused);

// The built-in table of 40 colour pairs: for each generic strip design
// 0..39 (the plain kits pk001..pk040), the kit colour indices of its
// second colour (which 0) and of its trim (which 1), the colour words 1
// and 2 of a plain shirt whose set-up gives only the main colour. An index
// outside 0..39 reads pair 0; a choice outside 0..1 reads the pair's first
// value.
int MATCHSCENE_colourPair(int index, int which);

// The figure's pose source (null: the match's own).
typedef uint32_t (*MATCHSCENE_poseSource)(int figure, MotionPose *out);
void MATCHSCENE_setPoseSource(MATCHSCENE_poseSource source);

// The size of the scene record, 8,372 bytes.
int MATCHSCENE_size();
