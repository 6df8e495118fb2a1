// Model files from outside: the check, then, on what it accepts, every
// object loaded as a model with every part, the buffers shared, the frames
// chosen, the lighting baked and every texture name bound. Half the inputs
// patch a valid image (words of the input written over its words), so that
// the deeper paths see them.
// fuzz-runs: 5000
#include "fuzz_input.h"

#include "cmn/mem.h"
#include "cmn/texpage.h"
#include "scene3d/rlibint.h"
#include "tools/common/ravsrc.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The model text behind the patched inputs. It varies the mesh kind, skinning, materials, colour,
// frames and attributes from part to part. Each skin line gives a count, that many numbers, then
// one weight fewer than the count.
const char *source = R"(
texture skin
texture ball
material 255.0 255.0 255.0 20 20 20 255
material 200.0 160.0 120.0 40 30 20 128
object figure
node slot 0
node -1 default 0 30 0
node -1 offset 10 0 0
part body
mesh cylinder 6 30 5
skin 2 1 0 weights 0.75
materials 0 1
colour gradient FF204080 FFFFFFFF
group skin
group ball drv 10 2
part head
mesh sphere 5 4 3
skin 3 1 2 0 weights 0.5 0.25
colour one FF808080
group ball
part flag
mesh grid 12 8 2 2
skin 4 2 1 0 2 weights 0.4 0.3 0.2
frames 3 wave 1.5
anim 1 2
group skin
attrib lib 19 2
)";

std::vector<uint8_t> &valid()
{
    // Compiled on the first call and shared by reference from then on, so a caller must patch a
    // buffer of its own and not this vector.
    static std::vector<uint8_t> image;
    if (image.empty()) {
        ravsrc::Source src;
        std::string error;
        ravsrc::parse(source, src, error);
        image = ravsrc::write(src);
    }
    return image;
}

void use(uint8_t *image, size_t size)
{
    // An image the checker refuses stops here, before any library state is set up.
    if (!RLIB_checkmodelfile(image, size, nullptr, 0))
        return;
    MEM_init(8 << 20);
    RLIB_setoption(4, 2);
    RLIB_setoption(5, 2);
    RLIB_setoption(7, size & 1);
    RLIB_setoption(12, 1);
    RLIB_setup();
    // Registration and loading take the address four bytes into the image, while the checker and
    // RavImage take its start.
    void *root = image + 4;
    // The checker has accepted the image, so a refusal here means that the two disagree, which
    // counts as a failure. The same holds for loading a model below.
    if (!RLIB_registerfile(root, size))
        abort();
    RavImage img{image, size};
    const RavRoot *header = img.header();
    const NameEntry *entries = img.at<const NameEntry>(header->entries, header->entryCount);
    std::vector<RenderModel *> models;
    // At most eight models are loaded, which bounds the work for a file with many entries. Entries
    // of other kinds are passed over and don't count towards the eight.
    for (uint32_t e = 0; e < header->entryCount && models.size() < 8; e++) {
        if (entries[e].kind != RAV_MODEL)
            continue;
        RenderModel *m = RLIB_loadmodel(root, img.text(entries[e].name), 0, 1, 2, 1, 1, 0);
        if (!m)
            abort();
        RLIB_addparts(root, "", m, 0, 0);
        RLIB_addparts(root, "", m, 1, 1);
        RLIB_neednode(m, m->nodeCount - 1);
        models.push_back(m);
    }
    RLIB_sharebuffers();
    TexPage page{};
    page.width = page.height = 256;
    TexSlot slot{};
    slot.page = &page;
    slot.width = slot.height = 64;
    slot.u = 64;
    const uint32_t *names = img.at<const uint32_t>(header->textureNames, header->textureCount);
    RenderLight *light = RLIB_newlight();
    AttribSet anim;
    // The image's length picks the mode, 0 to 4: a length of 1002 gives 2.
    anim.set(RLIB_LIBRARY | RLIB_ANIMMODE, static_cast<std::intptr_t>(size % 5));
    anim.set(RLIB_LIBRARY | RLIB_RATE, RLIB_floatstate(1.5f));
    anim.set(RLIB_LIBRARY | RLIB_ARRAYCOUNT, 3);
    anim.set(RLIB_LIBRARY | RLIB_ANIMS, 1);
    anim.set(RLIB_LIBRARY | (RLIB_ANIMS + 1), 7);
    anim.set(RLIB_LIBRARY | (RLIB_WEIGHTS + 1), RLIB_floatstate(0.5f));
    anim.set(RLIB_LIBRARY | (RLIB_WEIGHTS + 2), RLIB_floatstate(0.25f));
    // The set is a local passed by address, and the same address is popped before the function
    // returns. The time and frame choices below run while it is pushed.
    RLIB_pushattribs(&anim);
    RLIB_settime(3.25f);
    for (RenderModel *m : models) {
        for (uint32_t i = 0; i < header->textureCount; i++)
            TEXPAGE_bindMaterial(m, img.text(names[i]), &slot);
        RLIB_addlight(light, m);
        RLIB_setbakelight(light, m);
        RLIB_bakelighting(m);
        for (int t = 0; t < m->tableCount; t++)
            RLIB_lightbuffer(m, m->tables[t]);
        // Frames are chosen for the parts of all rows, whichever row a draw would use.
        for (LodRow &r : m->rows)
            for (ModelPart *p : r.parts)
                RLIB_selectframe(p, 0);
    }
    RLIB_popattribs(&anim);
    RLIB_purge();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Bit 0 of the first byte picks the route. An empty input has no such byte and is used as it
    // stands.
    if (size && (data[0] & 1)) {
        // Words of the input over words of a valid image: (position, value) pairs.
        std::vector<uint8_t> &good = valid();
        fuzz::Block b(good.data(), good.size());
        // Each patch takes six bytes, a two-byte position and a four-byte value, after the
        // selector byte. A shorter tail is ignored: 13 bytes hold exactly two patches.
        for (size_t i = 1; i + 6 <= size; i += 6) {
            // Bytes 0A 01 give 266, which in a longer image is rounded down to the word at 264.
            uint32_t at = (static_cast<uint32_t>(data[i]) | static_cast<uint32_t>(data[i + 1]) << 8) % good.size();
            at &= ~3u;
            // Rounding down still leaves a partial last word when the length is no multiple of
            // four: at 8 in a 10-byte image, the patch is dropped.
            if (at + 4 <= good.size())
                std::memcpy(b.get() + at, data + i + 2, 4);
        }
        use(b.get(), b.size);
    } else {
        fuzz::Block b(data, size);
        use(b.get(), b.size);
    }
    return 0;
}
