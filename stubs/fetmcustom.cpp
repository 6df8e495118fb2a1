// Placeholder: custom competitions played from the menus. Not built yet:
// only the defaults of a new custom cup's working slot are here, so that
// the customisation screens open a new cup as they should.
#include "tournament/fetm.h"

#include <cstring>

#include "cmn/bytes.h"
#include "data/text.h"

namespace {
void putName(uint8_t *at, const char16_t *name)
{
    std::memset(at, 0, 512);
    for (int i = 0; name && name[i] && i < 255; i++)
        bytes::putLE16(at + 2 * i, (uint16_t)name[i]);
}
} // namespace

void FETM_resetCustomCupSetup()
{
    uint8_t *w = FETM_getCustomCupSlot();
    const char16_t *name = TEXT_get(6580);
    bytes::putLE16(w + 0, 0xFFFF);
    bytes::putLE16(w + 2, 0);
    bytes::putLE32(w + 4, 20);
    bytes::putLE16(w + 8, 1);
    bytes::putLE16(w + 10, 5);
    putName(w + 12, name);
    bytes::putLE16(w + 524, 0);
    bytes::putLE32(w + 528, 32);
    bytes::putLE16(w + 532, 1);
    bytes::putLE16(w + 534, 5);
    putName(w + 536, name);
    bytes::putLE16(w + 1048, 0);
    bytes::putLE16(w + 1050, 8);
    bytes::putLE16(w + 1052, 2);
    bytes::putLE16(w + 1054, 1);
    bytes::putLE16(w + 1056, 1);
}
