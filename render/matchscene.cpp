// The match scene set-up's tables and hooks for the front end.
#include "render/matchscene.h"

#include "render/ber.h"

namespace {

// Second colour and trim of the generic strip designs: contrasting pairs
// over the 23 kit colours (19 the light grey, 22 black).
const uint8_t colourPairs[40][2] = {
    {19, 22}, {22, 19}, {19, 14}, {14, 19}, {22, 3},  {19, 0},  {10, 19}, {19, 10}, {13, 19}, {19, 1},
    {22, 8},  {19, 12}, {1, 19},  {19, 17}, {15, 19}, {22, 6},  {19, 9},  {0, 22},  {19, 13}, {22, 12},
    {11, 19}, {19, 5},  {22, 20}, {3, 22},  {19, 16}, {16, 19}, {22, 9},  {19, 11}, {2, 19},  {19, 2},
    {22, 7},  {12, 22}, {19, 15}, {5, 19},  {22, 19}, {19, 4},  {4, 19},  {22, 21}, {21, 22}, {19, 18},
};

} // namespace

int MATCHSCENE_kitVariant(int kind, int)
{
    switch (kind) {
    case 3:
    case 6:
    case 7:
    case 8:
    case 12:
    case 19:
    case 20:
        return 22;
    default:
        return 19;
    }
}

int MATCHSCENE_colourPair(int index, int which)
{
    if (index < 0 || index >= 40)
        index = 0;
    return colourPairs[index][which == 1 ? 1 : 0];
}

void MATCHSCENE_setPoseSource(MATCHSCENE_poseSource source)
{
    BER_setPoseSource(source);
}

int MATCHSCENE_size()
{
    return BER_getSceneRecordSize();
}
