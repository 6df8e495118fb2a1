// Positions of hardware voices.
#include "sound/library/sndhw.h"

#include <cmath>

namespace {

struct QuarterTable {
    int32_t t[257];
    QuarterTable()
    {
        for (int i = 0; i <= 256; i++) {
            double v = std::floor(65536.0 * std::sin(3.14159265358979323846 * i / 512.0));
            t[i] = v > 65535.0 ? 65535 : (int32_t)v;
        }
    }
};

const QuarterTable quarter;

} // namespace

int SND_sine10(int angle)
{
    int a = angle & 1023, i = a & 255;
    switch (a >> 8) {
    case 0: return quarter.t[i];
    case 1: return quarter.t[256 - i];
    case 2: return -quarter.t[i];
    default: return -quarter.t[256 - i];
    }
}

void SND_anglevector(int azimuth, int elevation, float out[3])
{
    int a = (azimuth >> 6) & 1023, e = (elevation >> 6) & 1023;
    int64_t cosE = SND_sine10(e + 256);
    out[0] = (float)((double)SND_sine10(a) * (double)cosE / 65536.0);
    out[1] = (float)SND_sine10(e);
    out[2] = (float)((double)SND_sine10(a + 256) * (double)cosE / 65536.0);
}
