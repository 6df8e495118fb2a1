// Arbitrary save blocks restored as saved games: the checks, then (for most
// inputs, made to pass them) the competition created from the block's
// request and its steps replayed with the block's codes and stored results.
// The types need no script files: the built-in single matches and the
// generated custom competitions.
// fuzz-runs: 400
#include "cmn/bytes.h"
#include "tournament/tm.h"
#include "tournament/tmsave.h"
#include "tournament/tmstate.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static ZDTM_CUP *cup = [] {
        TM_initHeap();
        return new ZDTM_CUP();
    }();
    if (TM_getHeap() < 0 || size < 2)
        return 0;
    // The input is spread over the block's fields that the restore reads.
    std::vector<uint8_t> block(TMSAVE_BYTES, 0);
    const size_t head = std::min<size_t>(size - 1, (size_t)TMSAVE_STEP_LIST + 497);
    std::memcpy(block.data(), data + 1, head);
    if (size - 1 > head)
        std::memcpy(block.data() + TMSAVE_SEEN, data + 1 + head,
                    std::min<size_t>(size - 1 - head, (size_t)(TMSAVE_BYTES - TMSAVE_SEEN)));
    if ((data[0] & 3) != 0) {
        static const uint8_t kTypes[] = {1, 2, 3, 4, 32, 33, 34};
        const uint8_t type = kTypes[(data[0] >> 2) % sizeof kTypes];
        block[TMSAVE_TYPE] = type;
        block[TMSAVE_REQUEST + TMREQ_TYPE] = type;
        block[TMSAVE_REQUEST + TMREQ_USER_COUNT] %= 33;
        bytes::putLE16(block.data() + TMSAVE_RESULT_COUNT, bytes::getLE16(block.data() + TMSAVE_RESULT_COUNT) % 1986);
        bytes::putLE16(block.data() + TMSAVE_STEP_CURSOR, bytes::getLE16(block.data() + TMSAVE_STEP_CURSOR) % 1986);
        bytes::putLE16(block.data() + TMSAVE_STEPS, bytes::getLE16(block.data() + TMSAVE_STEPS) % 600);
        bytes::putLE32(block.data() + TMSAVE_STATS_OFFSET, 0);
    }
    std::memset(cup, 0, sizeof *cup);
    TM_restoreState(cup, block.data(), nullptr, 0);
    return 0;
}
