// Font data from outside: FONT_create's checks, then on what they accept
// layout (scaled, slanted, kerned, tabbed, clipped), measuring and drawing
// with the software font driver into a small memory window. Half the inputs
// patch a sound font, so that the deeper paths see them.
#include "cmn/abort.h"
#include "cmn/font.h"
#include "cmn/window.h"
#include "tools/common/fontsrc.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Shift-JIS data goes to the abort path, which here only returns.
void quiet(const char *, ...) {}

std::vector<uint8_t> soundFont()
{
    FontSource s;
    s.ascent = 9;
    s.descent = 2;
    for (int c : {32, 65, 66, 97, 0xE9}) {
        FontSourceGlyph g;
        g.code = c;
        g.width = c == 32 ? 0 : 5;
        g.height = c == 32 ? 0 : 7;
        g.advance = 6;
        g.texels.assign(static_cast<size_t>(g.width) * g.height, static_cast<uint8_t>(c & 15));
        s.glyphs.push_back(g);
    }
    s.kerning = {{65, 66, -1}, {66, 65, 2}};
    std::string error;
    FONTSRC_place(s, error);
    return FONTSRC_write(s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::vector<uint8_t> sound = soundFont();
    ABORT_callback = quiet;
    std::vector<uint8_t> bytes;
    if (size > 0 && (data[0] & 1)) {
        // Patch the sound font: pairs (offset, value) from the input.
        bytes = sound;
        for (size_t i = 1; i + 1 < size; i += 2)
            bytes[data[i] % bytes.size()] = data[i + 1];
    } else {
        bytes.assign(data, data + size);
    }
    std::unique_ptr<uint8_t[]> image(new uint8_t[bytes.size() ? bytes.size() : 1]);
    if (!bytes.empty())
        std::memcpy(image.get(), bytes.data(), bytes.size());
    FONT_setdriver(&FONT_swdriver);
    FontRec *f = FONT_create(image.get(), bytes.size());
    if (!f)
        return 0;
    WindowRec *w = WINDOW_create(48, 24, size > 1 && (data[1] & 1) ? 16 : 32, 0);
    WINDOW_set(w);
    FONT_setstatef(f, FONT_STATE_XSCALE, size > 2 ? 0.5f + (data[2] & 7) * 0.5f : 1.0f);
    FONT_setstatef(f, FONT_STATE_SLANT, size > 3 ? (static_cast<int>(data[3] & 7) - 3) * 0.25f : 0.0f);
    FONT_setstate(f, FONT_STATE_BACKCOLOUR, size > 4 && (data[4] & 1) ? 0x80000000u : 0);
    float tabs[2] = {3, 20};
    FONT_settabs(f, 2, tabs);
    if (size > 5 && (data[5] & 1))
        FONT_setclip(f, 2, 2, 30, 12);
    FONT_drawtext8(f, -3, 1, "AB\ta\n\x01\xE9 BA");
    const char16_t wide[] = {65, 0xE9, 10, 0xFFFF, 66, 9, 97, 0};
    FONT_drawtext16(f, 5, -2, wide);
    float width = 0;
    FONT_measuretext16(f, wide, nullptr, nullptr, &width, nullptr);
    FontMesh *m = FONT_makemesh(f, 1, 1, "BABA");
    if (m) {
        FONT_meshmove(m, 7, 3);
        FONT_drawmesh(m);
        FONT_freemesh(m);
    }
    WINDOW_set(nullptr);
    WINDOW_kill(w);
    FONT_free(f);
    FONT_freebuffer();
    return 0;
}
