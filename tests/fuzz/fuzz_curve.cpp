// Fuzz target: curve texts of any bytes through the parser and the
// interpolation. The first bytes choose a method, a point count and
// scalars; the rest becomes the data list (mapped mostly onto digits,
// blanks, signs and points, so that many texts get deep into the parser),
// and the raw input is tried as a whole text too.
#include "match/curve.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

void tryText(const std::string &text)
{
    CurveBlob blob;
    if (!CURVE_parseText(text.c_str(), &blob, nullptr))
        return;
    const float xs[] = {-1e30f, -1.0f, 0.0f, 0.5f, 1.0f, 2.0f, 1e30f, blob.data[0], blob.data[5]};
    for (float x : xs) {
        float y;
        CURVE_evaluateBlob(&blob, x, &y);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string raw(reinterpret_cast<const char *>(data), size);
    raw = raw.c_str(); // up to the first NUL, as the store hands texts over
    tryText(raw);

    if (size < 3)
        return 0;
    static const char *const methods[] = {"Linear", "CSpline", "linear", "Linear]"};
    static const char alphabet[] = "0123456789      ..--e+]x";
    std::string text = "interpolation=";
    text += methods[data[0] & 3];
    text += " numpoints=" + std::to_string((int)(data[1] % 20));
    text += " scalars=[" + std::to_string((int)(data[2] % 7) - 3) + " 1 0 " +
            std::to_string((int)(data[2] >> 4)) + "] data=[";
    for (size_t i = 3; i < size; i++)
        text += data[i] < 0xE0 ? alphabet[data[i] % (sizeof alphabet - 1)] : (char)(data[i] & 0x7F);
    tryText(text);
    return 0;
}
