// Hardware voice positions: the quarter-table sine and the direction vector.
#include "sound/library/sndhw.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(SndHw, SineOfTenBitAngles)
{
    const int cases[][2] = {{0, 0},      {128, 46340}, {256, 65535},  {384, 46340}, {512, 0},
                            {640, -46340}, {768, -65535}, {1024, 0}, {-256, -65535}, {1, 402}};
    for (auto &c : cases)
        EXPECT_EQ(SND_sine10(c[0]), c[1]) << c[0];
    for (int a = 0; a < 1024; a++)
        EXPECT_NEAR(SND_sine10(a), 65536 * std::sin(3.14159265358979 * a / 512), 2.0) << a;
}

TEST(SndHw, DirectionOfAzimuthAndElevation)
{
    struct Case {
        int azimuth, elevation;
        float x, y, z;
    } cases[] = {
        {0, 0, 0, 0, 65534},          // ahead
        {16384, 0, 65534, 0, 0},      // right
        {-16384, 0, -65534, 0, 0},    // left
        {-32768, 0, 0, 0, -65534},    // behind
        {0, 16384, 0, 65535, 0},      // above
    };
    for (const Case &c : cases) {
        float v[3];
        SND_anglevector(c.azimuth, c.elevation, v);
        EXPECT_NEAR(v[0], c.x, 1.0f) << c.azimuth << " " << c.elevation;
        EXPECT_NEAR(v[1], c.y, 1.0f) << c.azimuth << " " << c.elevation;
        EXPECT_NEAR(v[2], c.z, 1.0f) << c.azimuth << " " << c.elevation;
    }
}
