// Random archive images through the directory checks and the lookups.
#include "cmn/big.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<uint8_t> img(data, data + size);
    BIG_entrybynamesized(img.data(), img.size(), "ai.ini");
    for (int i = 0; i < 4; i++)
        BIG_entrybyindexsized(img.data(), img.size(), i);
    // The checked walk: every member it yields lies inside the image.
    BIG_walk walk;
    BIG_member m;
    int walked = 0;
    if (BIG_walkbegin(&walk, img.data(), img.size()))
        while (BIG_walknext(&walk, &m)) {
            if (m.data && m.size > 0) {
                volatile uint8_t last = m.data[m.size - 1];
                (void)last;
            }
            walked++;
        }
    if (BIG_validate(img.data(), img.size())) {
        if (walked != BIG_count(img.data()))
            __builtin_trap();
        // A sound archive may be walked with the plain lookups too.
        char name[64];
        for (int i = 0; i < BIG_count(img.data()) && i < 64; i++) {
            BIG_entryname(img.data(), i, name, sizeof name);
            void *p = BIG_entrybyindex(img.data(), i);
            if (p && BIG_lastsize > 0) {
                volatile uint8_t last = static_cast<uint8_t *>(p)[BIG_lastsize - 1];
                (void)last;
            }
        }
        char list[] = "a,B,ai.ini";
        void *out[3];
        BIG_locatemany(img.data(), list, out);
    }
    return 0;
}
