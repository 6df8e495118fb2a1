// The stadium and its crowd (render/berstadium.cpp) and the stadium objects
// placed round the pitch by a layout file (render/berobjects.cpp).
#pragma once

#include "render/ber.h"

#include <cstddef>
#include <cstdint>

struct MatchSceneRecord;
struct RenderModel;
struct TxbAnim;

// ---------------------------------------------------------------- stadium

// The files of a stadium: its archives, the crowd (empty without an
// advertising-board variant), the model, shapes and page list, the cover
// shadow (by day in clear weather only, else empty) and the object layout.
struct StadiumFileNames {
    char archive[32], archive2[32], crowd[32], model[32], shapes[32], pages[32], cover[32], layout[32];
};
void BER_stadiumFileNames(const MatchSceneRecord &s, StadiumFileNames *out);
// Names every file of the ground in BER_scene (stadium, sky, layout, pitch,
// boards).
void BER_nameGroundFiles();
// Tries the named ground's archives and the members it cannot be drawn
// without; 1 and the first missing or damaged name (a path for an archive)
// when one fails. Leaves those rows unloaded.
int BER_findMissingStadiumFile(char *missing, std::size_t size);
// After the naming: a ground that cannot be drawn gives way to stadium 4
// (when that one can be), and the missing file is named once a run on the
// alert channel. The stadium drawn.
int BER_checkStadiumFiles();
void BER_forgetMissingStadiums();
// The stadium's box is the pitch corners' box times this.
float BER_stadiumBoxScale(int stadium);
// Min x, min z, max x, max z of the box as built.
void BER_getStadiumBox(float out[4]);
// 1 when the four screen corners all pick ground inside the box.
int BER_groundInsideStadiumBox();
// Whether the last frame left the stadium and crowd out.
int BER_isStadiumHidden();
// 0 the stadium, 1 the crowd (null when not built).
RenderModel *BER_getStadiumModel(int which);
// The crowd animation playing (null before the first reaction).
TxbAnim *BER_getCrowdAnim();
void BER_freeStadium();

// ---------------------------------------------------------------- stadium objects

enum { BER_STADIUM_OBJECTS = 340, BER_OBJECT_TYPES = 22, BER_LAYOUT_RECORD = 36 };

struct StadiumObject {
    float position[3];
    float angles[3]; // radians
    int16_t type;
    int16_t group;
    int flareLight; // -1 none
    SequencePlayer sequence;
    int hasSequence;
    RenderModel *model;
    int shown;
};

// The objects of a layout image (int 4 the record count, int 8 a word
// count a, 36-byte records from 12 + 4a), at most BER_STADIUM_OBJECTS and
// as many as the image holds; types 4, 9 and 10 become 3, 7 and 8, also in
// the image. The count made.
int BER_loadStadiumObjects(uint8_t *image, std::size_t size);
int BER_getStadiumObjectCount();
const StadiumObject *BER_getStadiumObject(int i);
// Goals (2) and bookings (4) start the benches' reactions.
void BER_onStadiumEvent(int id, const void *payload);
void BER_playStadiumReaction(int table);
// The reaction table of a goal or booking by side (0 none).
int BER_reactionTable(int id, int side);
