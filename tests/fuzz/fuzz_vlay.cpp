// Layout packs from arbitrary sources: a BIG archive or a shape file, with
// few page and slot records, on no driver at all (the pages are only made
// and drawn into their copies).
#include "cmn/dtex.h"
#include "cmn/texpage.h"

#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::unique_ptr<uint8_t[]> image(new uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(image.get(), data, size);
    TEXPAGE_init(4, 12);
    int w = size > 0 ? 16 << (data[0] & 3) : 64;
    TEXPAGE_loadPack("fuzz", image.get(), size, 4, w, w, size > 1 && (data[1] & 1));
    for (TexSlot *s = TEXPAGE_slots(); s; s = s->next)
        if (!s->page || s->u < 0 || s->v < 0 || s->u >= s->page->width || s->v >= s->page->height)
            __builtin_trap();
    TEXPAGE_beginUpdate();
    TEXPAGE_createTextures();
    TEXPAGE_uploadPages();
    TEXPAGE_endUpdate();
    TEXPAGE_purge();
    return 0;
}
