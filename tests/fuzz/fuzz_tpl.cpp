// The .tpl page-list reader on arbitrary text with few page and slot
// records, then the lookups over what it read.
#include "cmn/dtex.h"
#include "cmn/texpage.h"

#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::unique_ptr<char[]> text(new char[size ? size : 1]);
    if (size)
        std::memcpy(text.get(), data, size);
    TEXPAGE_init(3, 5);
    TEXPAGE_parsePages(text.get(), (int)size, size > 0 && (data[0] & 1));
    for (TexSlot *s = TEXPAGE_slots(); s; s = s->next) {
        if (TEXPAGE_findSlot(s->set, s->name) == nullptr)
            __builtin_trap();
        TEXPAGE_reserveSlot(s->set, s->name);
    }
    for (TexPage *p = TEXPAGE_pages(); p; p = p->next)
        if (std::strlen(p->name) >= TEXPAGE_NAMESIZE || std::strlen(p->layout) >= TEXPAGE_NAMESIZE)
            __builtin_trap();
    TEXPAGE_purge();
    return 0;
}
