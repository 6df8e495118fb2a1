// Highlight files from outside, part by part as the game reads them: the
// header (as the replay list takes it), the match scene record, and the
// replay copy played forwards and backwards. The first byte chooses how the
// copy is made: odd, the rest of the input is the copy as it stands; even,
// a copy of a recorded match whose bytes the input patches (offset, value
// pairs), so that the frame decoding sees damage past the copy's checks.
// Nothing may be read outside the parts, and a copy refused must not play.
// fuzz-runs: 5000
#include "fuzz_input.h"

#include "cmn/bytes.h"
#include "cmn/mem.h"
#include "data/feio.h"
#include "frontend/hilite.h"
#include "presentation/replay.h"
#include "render/ber.h"
#include "shell/event.h"
#include "tests/presentation/replayscript.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int g_k = 0;

// A match of sorts: every word moves, some by large steps.
void source(uint8_t *s) { replayscript::state(g_k++, s); }

const std::vector<uint8_t> &recorded()
{
    static std::vector<uint8_t> copy;
    if (copy.empty()) {
        g_k = 0;
        for (int i = 0; i < 60; i++)
            REPLAY_record();
        auto *c = static_cast<uint8_t *>(REPLAY_copyForHighlight(REPLAY_getLength(), nullptr, 0));
        if (!c)
            abort();
        copy.assign(c, c + MEM_size(c));
        MEM_free(c);
    }
    return copy;
}

void play(uint8_t *copy, size_t size)
{
    const int states = REPLAY_startCopy(copy, (int)size);
    if (states <= 0) {
        if (REPLAY_isPlaying())
            abort();
        return;
    }
    ReplayScene scene;
    Fixed ball[3];
    for (int i = 0; i < states + 2; i++) {
        REPLAY_getScene(&scene, 1);
        REPLAY_getBallPosition(ball);
        if (REPLAY_stepForward(0x18000) == 1)
            break;
    }
    for (int i = 0; i < states + 2; i++) {
        REPLAY_getScene(&scene, 1);
        if (REPLAY_stepBackward(0x10000) == 1)
            break;
    }
    REPLAY_stop(-1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool started = false;
    if (!started) {
        MEM_init(8 << 20);
        EVENT_reset();
        REPLAY_setCaptureSource(source);
        if (REPLAY_alloc(REPLAY_MATCH_BYTES, 0) != 1)
            abort();
        started = true;
    }
    if (size < 1)
        return 0;
    const uint8_t *in = data + 1;
    const size_t n = size - 1;

    // The header, as the list reads it: a fault or nothing, never a read
    // past its 116 bytes.
    fuzz::Block header(FEIO_REPLAY_HEADER_BYTES);
    std::memset(header.get(), 0, header.size);
    std::memcpy(header.get(), in, n < header.size ? n : header.size);
    if (n & 1)
        bytes::putLE32(header.get() + HILITE_MAGIC_AT, HILITE_MAGIC);
    const char *fault = FEIO_replayHeaderFault(header.get());
    if (fault && std::strncmp(fault, "is ", 3) != 0)
        abort();

    // The match scene record.
    fuzz::Block scene(HILITE_SCENE_BYTES);
    std::memset(scene.get(), 0, scene.size);
    std::memcpy(scene.get(), in, n < scene.size ? n : scene.size);
    MatchSceneRecord record;
    BER_readSceneRecord(scene.get(), &record);

    // The replay copy.
    if (data[0] & 1) {
        fuzz::Block copy(in, n);
        play(copy.get(), copy.size);
    } else {
        const std::vector<uint8_t> &good = recorded();
        fuzz::Block copy(good.data(), good.size());
        for (size_t i = 0; i + 2 < n; i += 3) {
            const size_t at = ((size_t)in[i] | (size_t)in[i + 1] << 8) % copy.size;
            copy.get()[at] = in[i + 2];
        }
        play(copy.get(), copy.size);
    }
    return 0;
}
