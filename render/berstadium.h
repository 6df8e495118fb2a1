// The stadium and its crowd (render/berstadium.cpp) and the stadium objects
// placed round the pitch by a layout file (render/berobjects.cpp).
#pragma once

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
