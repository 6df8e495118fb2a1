// Random competition script files through the loader's checks, and the
// scripts it takes run stage by stage by the interpreter, with every group's
// schedule block looked up.
#include "tournament/tm.h"
#include "tournament/tminterp.h"
#include "tournament/tmscript.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static ZDTM_CUP *cup = [] {
        TM_initHeap();
        return new ZDTM_CUP();
    }();
    if (TM_getHeap() < 0)
        return 0;
    // Most inputs get the magic, so that the rest of the checks see them.
    std::vector<uint8_t> file;
    if (size > 0 && (data[0] & 3) != 0) {
        static const char magic[6] = {'T', 'M', 'D', 'A', 'T', 'A'};
        file.assign(magic, magic + 6);
        file.insert(file.end(), data + 1, data + size);
    } else {
        file.assign(data, data + size);
    }
    std::unique_ptr<uint8_t[]> exact(new uint8_t[file.size() ? file.size() : 1]);
    if (!file.empty())
        std::memcpy(exact.get(), file.data(), file.size());
    TM_setCustomScript(exact.get(), (int)file.size());
    std::memset(cup, 0, sizeof *cup);
    ZDTM_COMP *comp = TM_getComp(cup, 0);
    cup->restoring = size > 1 ? data[1] & 1 : 0;
    if (TM_loadScripts(cup, 47)) {
        comp->scriptSource = TM_SOURCE_PART0;
        int32_t at = 0;
        for (int stage = 0; stage < 64; stage++) {
            const int r = TM_runStageScript(comp, at);
            if (r == TM_SCRIPT_ERROR || !TM_checkStage(comp))
                break;
            for (int g = 0; g < TM_GROUPS; g++) {
                int length = 0;
                const uint8_t *b = TM_scheduleBlock(comp->scriptSource, comp->stage.groups[g].schedule, &length);
                if (b && length > 0 && b[length - 1] != 0xFF)
                    __builtin_trap();
            }
            if (r != TMOP_STAGE_END)
                break;
            at = comp->scriptCursor;
        }
    }
    TM_freeScripts();
    TM_setCustomScript(nullptr, 0);
    return 0;
}
