// Texture animation files from outside: the check, then on what it accepts
// every animation selected, stepped and applied to a model. Half the
// inputs patch a valid file, so that the deeper paths see them.
// fuzz-runs: 5000
#include "fuzz_input.h"

#include "cmn/mem.h"
#include "cmn/texanim.h"
#include "cmn/texpage.h"
#include "scene3d/rlibint.h"
#include "tools/common/ravsrc.h"
#include "tools/common/txbsrc.h"

#include <cstring>
#include <vector>

namespace {

// Builds the image on the first call from two animations that differ in target, key count and loop
// mode, and hands out the same vector afterwards.
std::vector<uint8_t> &valid()
{
    static std::vector<uint8_t> image;
    if (image.empty()) {
        txbsrc::Source src;
        std::string error;
        txbsrc::parse("anim a\nkey skin 0 40 3 : s0 s1 s2\nkey skin 30 90 2 pingpong : s2 s0\n"
                      "anim b\nkey ball 5 -7 4 fromlast : s1 s2 s0 s1\n",
                      src, error);
        image = txbsrc::write(src);
    }
    return image;
}

void use(uint8_t *image, size_t size)
{
    // Refused images stop here, before any heap, page or model is set up.
    if (!TEXPAGE_checkAnims(image, size, nullptr, 0))
        return;
    MEM_init(8 << 20);
    TEXPAGE_init(8, 16);
    static bool slots = false;
    if (!slots) {
        // Only s0 and s1 get slots, though the valid file also names s2.
        TEXPAGE_addPageSlot("DEFAULT", "s0", 64, 64);
        TEXPAGE_addPageSlot("DEFAULT", "s1", 32, 64);
        slots = true;
    }
    RLIB_setoption(4, 1);
    RLIB_setoption(5, 1);
    RLIB_setoption(7, 1);
    RLIB_setup();
    ravsrc::Source src;
    std::string error;
    // The textures and groups carry the names that the valid file's keys use, skin and ball.
    ravsrc::parse("texture skin\ntexture ball\nobject o\nnode slot 0\npart p\nmesh grid 2 2 1 1\nskin 1 0\n"
                  "group skin\ngroup ball\n",
                  src, error);
    std::vector<uint8_t> model = ravsrc::write(src);
    RLIB_registerfile(model.data() + 4, model.size());
    RenderModel *m = RLIB_addmodel(model.data() + 4, "o", 0, 0, 0, 0);
    RLIB_addparts(model.data() + 4, "", m, 0, 0);
    // Relocation has to work in place, since the code below keeps using image.
    if (TEXPAGE_relocateAnims(image, size) != image)
        abort();
    uint32_t count;
    // The count is at byte 36 and the table's offset at 40. Records are 100 bytes with the name in
    // the first 16, so record 2 starts at offset + 200.
    std::memcpy(&count, image + 36, 4);
    uint32_t at;
    std::memcpy(&at, image + 40, 4);
    // The cap of 8 bounds the work when a file holds many animations.
    for (uint32_t i = 0; i < count && i < 8; i++) {
        // The 17th byte ends a name that fills all 16.
        char name[17] = {};
        std::memcpy(name, image + at + 100 * i, 16);
        TxbAnim *a = TEXPAGE_selectAnim(image, name);
        if (!a)
            continue;
        // Steps vary from small to large: 1, 38, 75, and at step 9 back to 34 (333 % 300 + 1). The
        // first nonzero update ends the loop.
        for (int step = 0; step < 40 && !TEXPAGE_updateAnim(a, 1 + (step * 37) % 300); step++)
            TEXPAGE_applyAnim(m, image, step & 1);
        TEXPAGE_applyAnimAll(&m, 1, image);
    }
    TEXPAGE_releaseAnims(image);
    RLIB_purge();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size && (data[0] & 1)) {
        std::vector<uint8_t> &good = valid();
        fuzz::Block b(good.data(), good.size());
        for (size_t i = 1; i + 4 <= size; i += 4) {
            // Each patch takes four bytes, a little-endian offset and two values; the offset wraps
            // to the image, so 10000 in 300 bytes lands on 100.
            size_t at = (data[i] | static_cast<size_t>(data[i + 1]) << 8) % good.size();
            b.get()[at] = data[i + 2];
            // A patch on the last byte drops its second value.
            if (at + 1 < good.size())
                b.get()[at + 1] = data[i + 3];
        }
        use(b.get(), b.size);
    } else {
        // The selector byte stays part of the file here.
        fuzz::Block b(data, size);
        use(b.get(), b.size);
    }
    return 0;
}
