// Controller map files from the user: any text gives no entry or a known
// controller's kind with a count of 2..16, and reads nothing past its end.
#include "fuzz_input.h"
#include "shell/sysdevice.h"

#include <cstdint>
#include <cstdlib>

static void check(bool ok)
{
    if (!ok)
        std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Block text(data, size);
    static const char *const names[] = {"GamePad", "Gravis GamePad Pro USB", "", "x"};
    for (const char *name : names) {
        int count = -1;
        int16_t cells[12];
        const int kind = SYSDEVICE_parseConfigMap(reinterpret_cast<const char *>(text.get()), (int)size, name,
                                                  &count, cells);
        check(kind >= 0 && kind <= 24);
        check(kind == 0 ? count == -1 : count >= 2 && count <= 16);
    }
    return 0;
}
