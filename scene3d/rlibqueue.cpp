// The transparency queue: triangles of blended groups keyed by their mean
// depth, sorted by two counting passes and drawn back to front after the
// scene's opaque geometry.
#include "scene3d/rlibint.h"

#include "cmn/clip.h"
#include "pc/karven.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// One run of up to RLIB_BATCHTRIS triangles sharing texture, blend and colour operation. A sort
// key spares ten bits for the batch number and six for the triangle, so RLIB_BATCHES must not
// exceed 1024 nor RLIB_BATCHTRIS 64.
struct SortBatch {
    const ClipVertex *vertices;
    const uint8_t *codes; // null: drawn without clipping
    const uint16_t *indices;
    std::intptr_t texture;
    std::intptr_t blend;
    std::intptr_t colourop;
};

SortBatch batches[RLIB_BATCHES];
// Bits 0 to 15 of a key hold the depth, 16 to 25 the batch and 26 to 31 the triangle within it.
uint32_t keys[RLIB_KEYS], scratch[RLIB_KEYS];
int keyCount = 0, batchCount = 0;
AttribSet *queueSet = nullptr;

// The queue's own copies of the vertices, codes and indices it points at:
// a part drawn later may reuse the buffer the queued one was written to.
struct Copy {
    std::unique_ptr<ClipVertex[]> vertices;
    std::unique_ptr<uint8_t[]> codes;
    std::unique_ptr<uint16_t[]> indices;
};
// Growing the vector moves the owners but not the arrays they own, so the pointers kept in batches
// stay good until RLIB_resetqueue clears it.
std::vector<Copy> copies;

void freeQueueSet()
{
    delete queueSet;
    queueSet = nullptr;
}

} // namespace

void RLIB_resetqueue()
{
    keyCount = batchCount = 0;
    copies.clear();
    if (!queueSet) {
        queueSet = new AttribSet;
        queueSet->set(KARVEN_STATE_CULL, 0);
        std::atexit(freeQueueSet);
    }
}

void RLIB_queuetris(const ClipVertex *vertices, const uint8_t *codes, int vertexCount, int count,
                    const uint16_t *indices)
{
    if (!vertices || !indices || count <= 0 || vertexCount <= 0)
        return;
    // Room is checked for the whole call first, so a group that does not fit is refused whole
    // instead of cut short. An exact multiple of RLIB_BATCHTRIS reserves one batch more than the
    // loop uses.
    int needed = count / RLIB_BATCHTRIS + 1;
    if (batchCount + needed > RLIB_BATCHES || keyCount + count > RLIB_KEYS)
        return;
    Copy c;
    c.vertices.reset(new ClipVertex[vertexCount]);
    std::memcpy(c.vertices.get(), vertices, sizeof(ClipVertex) * static_cast<std::size_t>(vertexCount));
    if (codes) {
        c.codes.reset(new uint8_t[vertexCount]);
        std::memcpy(c.codes.get(), codes, static_cast<std::size_t>(vertexCount));
    }
    c.indices.reset(new uint16_t[3 * static_cast<std::size_t>(count)]);
    std::memcpy(c.indices.get(), indices, 6 * static_cast<std::size_t>(count));
    const ClipVertex *v = c.vertices.get();
    const uint8_t *k = c.codes.get();
    const uint16_t *idx = c.indices.get();
    copies.push_back(std::move(c));

    // The state is read now because the queue is drawn later, when other groups have changed it.
    std::intptr_t texture = RLIB_pendinghandle();
    std::intptr_t blend = RLIB_pendingstate(KARVEN_STATE_BLEND), colourop = RLIB_pendingstate(KARVEN_STATE_COLOUROP);
    std::intptr_t cull = RLIB_pendingstate(KARVEN_STATE_CULL);
    bool culled = cull != 0 && cull != -1;
    for (int first = 0; first < count; first += RLIB_BATCHTRIS) {
        int batch = batchCount++;
        batches[batch] = {v, k, idx + 3 * first, texture, blend, colourop};
        int run = std::min(count - first, static_cast<int>(RLIB_BATCHTRIS));
        for (int t = 0; t < run; t++) {
            const uint16_t *tri = idx + 3 * (first + t);
            if (tri[0] >= vertexCount || tri[1] >= vertexCount || tri[2] >= vertexCount)
                continue;
            // A bit set in all three codes means the triangle lies wholly beyond one edge.
            if (k && (k[tri[0]] & k[tri[1]] & k[tri[2]]))
                continue;
            const ClipVertex &a = v[tri[0]], &b = v[tri[1]], &cc = v[tri[2]];
            // Culling is decided here because RLIB_drawqueue draws with it off. Corners (0,0),
            // (0,1), (1,0) give -1 < 0 and are kept; swapping the last two gives 0 < -1 and drops
            // the triangle, as does zero area.
            if (culled && !((a.y - b.y) * (cc.x - a.x) < (cc.y - a.y) * (a.x - b.x)))
                continue;
            // The mean depth scaled to 0..65535; depth offsets can push it
            // past the far plane, where it would run into the batch number.
            int key = RLIB_rnd((a.z + b.z + cc.z) * 21845.0f);
            // Three depths of 1.01 would give 66190, which sets bit 16 and so changes the batch
            // number.
            key = std::min(key, 65535);
            keys[keyCount++] = static_cast<uint32_t>(key) | static_cast<uint32_t>(batch | t << 10) << 16;
        }
    }
}

// Sorts by the low 16 bits only, largest first; work needs room for count keys. Low bytes go
// first, then high bytes: 0x0102, 0x0201, 0x0103 become 0x0103, 0x0102, 0x0201 and then 0x0201,
// 0x0103, 0x0102. Both byte counts can be taken up front because a pass only reorders the keys.
void RLIB_sortkeys(int count, uint32_t *values, uint32_t *work)
{
    if (count <= 1)
        return;
    int low[256], high[256];
    std::memset(low, 0, sizeof low);
    std::memset(high, 0, sizeof high);
    for (int i = 0; i < count; i++) {
        low[values[i] & 0xFF]++;
        high[(values[i] >> 8) & 0xFF]++;
    }
    // Bucket starts from 255 down, so that larger bytes come first.
    auto pass = [count](const uint32_t *from, uint32_t *to, int *counts, int shift) {
        int start[256], at = 0;
        for (int b = 255; b >= 0; b--) {
            start[b] = at;
            at += counts[b];
        }
        // Walking forward keeps equal bytes in order, which the second pass relies on and which
        // leaves triangles of equal depth in queue order.
        for (int i = 0; i < count; i++)
            to[start[(from[i] >> shift) & 0xFF]++] = from[i];
    };
    pass(values, work, low, 0);
    pass(work, values, high, 8);
}

void RLIB_sortqueue() { RLIB_sortkeys(keyCount, keys, scratch); }

void RLIB_drawqueue()
{
    if (RLIB_getoption(18) || keyCount == 0)
        return;
    RLIB_pushattribs(queueSet);
    RLIB_flushstate();
    int last = -1;
    for (int i = 0; i < keyCount; i++) {
        int batch = static_cast<int>((keys[i] >> 16) & 0x3FF), tri = static_cast<int>(keys[i] >> 26);
        const SortBatch &b = batches[batch];
        const uint16_t *idx = b.indices + 3 * tri;
        const ClipVertex *v[3] = {b.vertices + idx[0], b.vertices + idx[1], b.vertices + idx[2]};
        // Neighbours in depth order often share a batch, so the state is set only on a change; -1
        // matches no batch and forces the first one.
        if (batch != last) {
            RLIB_setdirect(b.texture, b.blend, b.colourop);
            last = batch;
        }
        if (b.codes && (b.codes[idx[0]] | b.codes[idx[1]] | b.codes[idx[2]])) {
            uint8_t c[3] = {b.codes[idx[0]], b.codes[idx[1]], b.codes[idx[2]]};
            CLIP_drawtri(v, c);
        } else {
            KARVEN_drawtri(v[0], v[1], v[2]);
        }
    }
    RLIB_popattribs(queueSet);
}

int RLIB_queuekeys() { return keyCount; }
// Only the first RLIB_queuekeys entries count, and they are in drawing order only after
// RLIB_sortqueue.
const uint32_t *RLIB_queuekey() { return keys; }
