// The front-end movie player.
#include "frontend/render/fevid.h"

#include <cstdio>
#include <cstring>

#include "cmn/bytes.h"
#include "cmn/clip.h"
#include "cmn/config.h"
#include "cmn/dtex.h"
#include "cmn/fileops.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "cmn/strm.h"
#include "cmn/window.h"
#include "frontend/widgets/fevideo.h"
#include "pc/karven.h"
#include "pc/thread.h"
#include "pc/tickcount.h"
#include "pc/timer.h"
#include "render/mad.h"
#include "shell/display.h"
#include "sound/audmus.h"
#include "sound/audsys.h"
#include "sound/library/sndstream.h"

namespace {

// Plays a movie by pulling picture chunks from a streaming reader, decoding them ahead into frame
// buffers and drawing each due frame as a grid of textured quads. Playback state sits in the
// single Player record P, including the one chunk in hand that nextChunk replaces. FEVID_start
// opens memory, reader and sound, FEVID_play reads the first picture, and FEVID_update then takes
// one phase step per call. During play, tickClock sets P.now, showDue draws from the time-sorted
// ring, and freeBuffer and decodeInto refill it. FEVID_close undoes it all, sound before reader
// and the heap last.
struct Row {
    uint32_t layout;
    char name[256];
};

Row table[FEVID_ROWS] = {{1, "ovlogo"}, {2, "intro"}, {1, "xsell"}, {1, "credits"}, {1, "xsell"},
                         {1, "xsell"},  {1, "xsell"}, {1, "xsell"}, {1, "xsell"},   {1, "xsell"}};

constexpr int TILE = FEVID_TILE;
constexpr int MAX_TILES = ((int)MAD_MAXSIZE / TILE) * ((int)MAD_MAXSIZE / TILE);
constexpr uint32_t AUDIO_TAG_MASK = 0xFFFF, AUDIO_TAG = 0x4353; // "SC"
constexpr int REPEATING_ROW = 3;

// One decoded frame waiting to be shown.
struct Frame {
    int64_t time;
    int buffer;
    int number;
};

struct Tile {
    std::intptr_t texture;
    bool managed; // made by the texture manager (else a driver handle)
    ClipVertex quad[4];
};

// P.chunk, not P.mad, tells whether a picture is in hand: P.mad keeps its old values after a
// release. A frame buffer may be in the ring, be the reference, both or neither; only in the last
// case may it be decoded into.
struct Player {
    int open, playing, phase;
    // The player's own heap, which holds the reader, the sound blocks and
    // the six frame buffers whatever the game's heap holds.
    void *heapBlock;
    size_t heapBytes;
    int heap;
    // Reader and sound.
    void *vidbuf, *sndbuf;
    STRM_substream *handle, *video, *audio;
    int32_t request;
    int sound, item;
    uint32_t *yuv[FEVID_BUFFERS];
    int fast, lowres;
    // The movie.
    int row, layout;
    int objectRect[4];
    int width, height;
    float target[4];
    // The chunk in hand (held in the ring until released).
    void *chunk;
    MadChunk mad;
    int chunkNumber; // movie frame number of the chunk in hand
    // Decoded frames, sorted by time.
    Frame ring[FEVID_BUFFERS];
    int count;
    int reference; // buffer of the previous decoded frame, -1 none
    // Whole milliseconds are taken after summing, so fractions are not lost: with pictures of 33.5
    // ms (0x218000) the times run 0, 33, 67, 100.
    uint64_t timeAccum; // 16.16 ms
    int64_t total;      // presentation time of the next frame decoded
    // Tiles.
    Tile tiles[MAX_TILES];
    int columns, rows;
    WindowRec *window;
    // Clock.
    FEVID_clock clock;
    int64_t now, endSince;
    // Counters.
    int decoded, shown, dropped, skipped, lastShown;
};

// Zero is a valid buffer index, sound handle and frame number, so the fields that can mean none
// start at -1 instead of the zero that Player{} gives.
Player P = [] {
    Player p{};
    p.sound = p.item = -1;
    p.reference = -1;
    p.lastShown = -1;
    return p;
}();

const void *memoryImage;
int memorySize;
int layoutOverride = -1;
FEVID_framehook frameHook;

float fromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// ---------------------------------------------------------------- chunks

void releaseChunk()
{
    if (P.chunk)
        STRM_release(P.handle, P.chunk);
    P.chunk = nullptr;
}

// Audio chunks share the reader's ring with the pictures, so when no sound stream takes them they
// are handed back here; otherwise they would fill the ring and hold the pictures up.
void drainAudio()
{
    while (void *c = STRM_nextchunk(P.audio))
        STRM_release(P.handle, c);
}

// Takes the next MAD chunk of the picture sub-stream into hand (any other
// chunk is released), pumping the services while it waits. 0 when the stream
// has ended or nothing came for FEVID_WAITMS.
int nextChunk()
{
    // The old chunk goes back before the wait begins, so its coded data must be finished with by
    // now; skipChunk and decodeInto therefore call this last.
    releaseChunk();
    const int64_t since = GetTickCount();
    int naps = 0;
    for (;;) {
        if (void *c = STRM_nextchunk(P.video)) {
            const auto *bytes = static_cast<const uint8_t *>(c);
            const uint32_t size = bytes::getLE32(bytes + 4);
            if (MAD_parsechunk(bytes, size, &P.mad)) {
                P.chunk = c;
                P.chunkNumber++;
                return 1;
            }
            STRM_release(P.handle, c);
            continue;
        }
        // Tested only when no chunk is left to take, so chunks already read are still delivered
        // after the file has ended.
        if (STRM_finished(P.video))
            return 0;
        // The clock stands still in the timer's test mode: the naps bound
        // the wait there.
        if (GetTickCount() - since >= FEVID_WAITMS || naps >= FEVID_WAITMS)
            return 0;
        POLL_run(0);
        AUDMUS_update();
        if (P.sound < 0)
            drainAudio();
        THREAD_sleep(1);
        naps++;
    }
}

// The chunk in hand is not decoded: its time passes all the same.
void skipChunk()
{
    // The duration must be added before nextChunk overwrites P.mad. P.reference stays at the last
    // decoded picture, which is why play() skips either an end frame alone or everything up to a
    // key frame.
    P.timeAccum += P.mad.time;
    P.total = (int64_t)(P.timeAccum >> 16);
    P.skipped++;
    nextChunk();
}

bool sizeFits(int width, int height)
{
    // Two bytes per pixel: 640 x 480 needs 614400 bytes, half a buffer. The product is taken in 64
    // bits so that large sizes cannot wrap round to a small one.
    return MAD_checksize(width, height) && (int64_t)width * height * 2 <= FEVID_BUFFERBYTES;
}

// ---------------------------------------------------------------- tiles

void freeTiles()
{
    for (int i = 0; i < P.columns * P.rows; i++) {
        Tile &t = P.tiles[i];
        // A tile goes back to whoever made it. The loop is bounded by the old grid size, so this
        // must run before P.columns and P.rows are set anew.
        if (t.managed)
            DTEX_free(reinterpret_cast<TextureRec *>(t.texture));
        else if (t.texture)
            KARVEN_tfree(t.texture);
        t = Tile{};
    }
    P.columns = P.rows = 0;
}

void targetOf(int layout)
{
    const float sw = (float)KARVEN_screenwidth(), sh = (float)KARVEN_screenheight();
    float *t = P.target;
    switch (layout) {
    case FEVID_LAYOUT_OBJECT:
        for (int i = 0; i < 4; i++)
            t[i] = (float)P.objectRect[i];
        break;
    case FEVID_LAYOUT_BAND: t[0] = 0, t[1] = 40, t[2] = sw, t[3] = sh - 80; break;
    case FEVID_LAYOUT_CENTRE:
        t[0] = (float)((int)sw - P.width) / 2, t[1] = (float)((int)sh - P.height) / 2;
        t[2] = (float)P.width, t[3] = (float)P.height;
        break;
    default: t[0] = 0, t[1] = 0, t[2] = sw, t[3] = sh; break;
    }
}

// The grid of textures and their quads over the target. The last column
// and row show only the movie's remainder and end at the movie's edge.
void buildTiles()
{
    freeTiles();
    // Rounded up so that a partial tile still gets a texture: 640 x 480 gives (640 + 255) / 256 =
    // 3 columns and 2 rows.
    P.columns = (P.width + FEVID_TILE - 1) / FEVID_TILE;
    P.rows = (P.height + FEVID_TILE - 1) / FEVID_TILE;
    const float sx = P.target[2] / (float)P.width, sy = P.target[3] / (float)P.height;
    // As floats these are about 0.99998, just short of 1, and about 1/65536. The same rhw on all
    // four corners keeps the texture mapping flat, without perspective.
    const float z = fromBits(0x3F7FFF00u), rhw = fromBits(0x37800080u);
    const int remX = P.width % FEVID_TILE, remY = P.height % FEVID_TILE;
    DTEX_unloadvram();
    const bool managed = DTEX_enabled() != 0;
    for (int r = 0; r < P.rows; r++)
        for (int c = 0; c < P.columns; c++) {
            Tile &t = P.tiles[r * P.columns + c];
            t.texture = DTEX_talloc(FEVID_TILE, FEVID_TILE, KARVEN_FORMAT_565, 0, 0);
            t.managed = managed && t.texture;
            const bool lastC = c == P.columns - 1, lastR = r == P.rows - 1;
            const float x0 = P.target[0] + (float)(c * FEVID_TILE) * sx;
            const float y0 = P.target[1] + (float)(r * FEVID_TILE) * sy;
            const float x1 = lastC ? P.target[0] + (float)P.width * sx : x0 + (float)TILE * sx;
            const float y1 = lastR ? P.target[1] + (float)P.height * sy : y0 + (float)TILE * sy;
            // The last tile holds only remX columns of picture. One screen pixel, which is 1 / sx
            // texels, is held back so that filtering does not reach the texels beyond: remX 128 at
            // scale 1 gives 127 / 256. A remainder of 0 means a full tile, hence 1.0.
            const float u1 = lastC && remX ? ((float)remX - 1.0f / sx) / (float)TILE : 1.0f;
            const float v1 = lastR && remY ? ((float)remY - 1.0f / sy) / (float)TILE : 1.0f;
            const float corner[4][4] = {{x0, y0, 0, 0}, {x1, y0, u1, 0}, {x1, y1, u1, v1}, {x0, y1, 0, v1}};
            for (int i = 0; i < 4; i++) {
                ClipVertex &v = t.quad[i];
                v = ClipVertex{};
                v.x = corner[i][0];
                v.y = corner[i][1];
                v.z = z;
                v.rhw = rhw;
                v.colour = 0xFFFFFFFFu;
                v.u = corner[i][2];
                v.v = corner[i][3];
            }
        }
    DTEX_loadvram();
}

// ---------------------------------------------------------------- showing

void showFrame(const Frame &f)
{
    const uint32_t *frame = P.yuv[f.buffer];
    WindowState state;
    WINDOW_savestate(&state);
    WINDOW_set(P.window);
    for (int r = 0; r < P.rows; r++)
        for (int c = 0; c < P.columns; c++) {
            // One 256 x 256 window serves every tile: the negative offset slides tile (c, r) to
            // its origin, so column 2 is drawn from x -512. The upload must follow at once, before
            // the next pass overwrites the pixels.
            MAD_convertframe(-c * FEVID_TILE, -r * FEVID_TILE, frame, P.width, P.height, 0);
            DTEX_tupdate(P.tiles[r * P.columns + c].texture, P.window->pixels, nullptr);
        }
    WINDOW_restorestate(&state);
    KARVEN_window(KARVEN_WINDOW_HIDDEN);
    // Clearing the first three frames rids each page of a flip chain up to three deep of its old
    // picture where the target does not cover the screen.
    if (P.shown < 3)
        KARVEN_clearwindow();
    for (int i = 0; i < P.columns * P.rows; i++) {
        const Tile &t = P.tiles[i];
        DTEX_tselect(t.texture);
        KARVEN_drawquad(&t.quad[0], &t.quad[1], &t.quad[2], &t.quad[3]);
    }
    if (frameHook)
        frameHook(f.number, 0);
    KARVEN_window(0);
    KARVEN_pageflip();
    P.shown++;
    P.lastShown = f.number;
}

// Shows the newest frame whose time has come and drops the older ones.
void showDue()
{
    int due = 0;
    // The ring is sorted by time, so the scan can stop at the first frame still to come. With now
    // 100 and times 33, 67, 100 and 133, due is 3: 33 and 67 are dropped, 100 is shown and 133
    // stays.
    while (due < P.count && P.ring[due].time <= P.now)
        due++;
    if (!due)
        return;
    for (int i = 0; i < due - 1; i++) {
        P.dropped++;
        if (frameHook)
            frameHook(P.ring[i].number, 1);
    }
    showFrame(P.ring[due - 1]);
    std::memmove(P.ring, P.ring + due, sizeof(Frame) * (size_t)(P.count - due));
    P.count -= due;
}

int freeBuffer()
{
    for (int b = 0; b < FEVID_BUFFERS; b++) {
        // The next decode may still read the reference picture, so its buffer stays taken even
        // after it has been shown and has left the ring.
        if (b == P.reference)
            continue;
        bool used = false;
        for (int i = 0; i < P.count; i++)
            used = used || P.ring[i].buffer == b;
        if (!used)
            return b;
    }
    return -1;
}

// Decodes the chunk in hand into buffer b (showing due frames once more
// after its first block row while playing) and files it by its time. A
// picture of another size than the movie's is dropped.
void decodeInto(int b, bool showBetween)
{
    const MadChunk &m = P.mad;
    if (m.width != P.width || m.height != P.height || !m.coded) {
        skipChunk();
        return;
    }
    const bool key = m.tag == MAD_TAG_KEY;
    uint32_t *out = P.yuv[b];
    const uint32_t *ref = key || P.reference < 0 ? nullptr : P.yuv[P.reference];
    MAD_beginframe(m.coded, m.codedBytes, key ? 0 : 1, m.q, P.width, P.height);
    // Two pixels share a 32-bit word, so a row is width / 2 words and a 16-pixel block is 8 words
    // wide. At width 640, the block at bx 2, by 1 starts at word 16 * 320 + 16 = 5136, in the
    // reference and the output alike.
    const int rowWords = P.width / 2;
    for (int by = 0; by < P.height / 16; by++) {
        for (int bx = 0; bx < P.width / 16; bx++) {
            const std::ptrdiff_t at = (std::ptrdiff_t)by * 16 * rowWords + bx * 8;
            MAD_decodemacroblock(ref ? ref + at : nullptr, out + at, P.width);
        }
        if (by == 0 && showBetween)
            showDue();
    }
    Frame f{P.total, b, P.chunkNumber};
    // Read only now, since showDue may have shortened the ring during the decode. Buffer b came
    // from freeBuffer, so at most five entries are in use and a slot is free.
    int at = P.count;
    while (at > 0 && P.ring[at - 1].time > f.time)
        at--;
    std::memmove(P.ring + at + 1, P.ring + at, sizeof(Frame) * (size_t)(P.count - at));
    P.ring[at] = f;
    P.count++;
    P.timeAccum += m.time;
    P.total = (int64_t)(P.timeAccum >> 16);
    // An end frame does not become the reference, so play() can skip one without spoiling the
    // pictures after it.
    if (m.tag != MAD_TAG_END)
        P.reference = b;
    P.decoded++;
    nextChunk();
}

// ---------------------------------------------------------------- opening

int readerBytes() { return STRM_blocksize(2, 2, 2) + FEVID_RINGBYTES; }
int soundBytes() { return SND_streamsize(1, FEVID_SOUNDBLOCKS); }

// The player's heap, made on opening and given back on closing: room for
// the reader, the sound blocks and six buffers of the largest picture the
// player takes, so that every movie plays at every display mode.
bool openHeap()
{
    const int slot = MEM_freeheapslot();
    if (slot >= MEM_HEAPS)
        return false;
    size_t bytes = (size_t)FEVID_heapBytes();
    void *block = MEM_pagealloc(&bytes);
    if (!block)
        return false;
    if (!MEM_initheap(slot, "FEVID", block, (int)bytes, 16, 64, 0, 0, 1, 0)) {
        MEM_pagefree(block, bytes);
        return false;
    }
    P.heapBlock = block;
    P.heapBytes = bytes;
    P.heap = slot;
    return true;
}

void closeHeap()
{
    if (!P.heapBlock)
        return;
    MEM_killheap(P.heap);
    MEM_pagefree(P.heapBlock, P.heapBytes);
    P.heapBlock = nullptr;
    P.heapBytes = 0;
    P.heap = 0;
}

int openAll()
{
    const int vidBytes = readerBytes();
    if (!openHeap()) {
        PRINT_print(PRINT_GENERAL, "FEVID - no memory for the movie player (%d bytes)\n", FEVID_heapBytes());
        return 0;
    }
    P.vidbuf = MEM_alloc("vidbuf", vidBytes, P.heap);
    P.handle = P.vidbuf ? STRM_create(2, 2, 2, P.vidbuf, vidBytes) : nullptr;
    for (uint32_t *&y : P.yuv)
        y = static_cast<uint32_t *>(MEM_alloc("yuvbuf", FEVID_BUFFERBYTES, P.heap));
    bool ok = P.handle != nullptr;
    for (uint32_t *y : P.yuv)
        ok = ok && y;
    // Set before the check because FEVID_close returns at once while P.open is 0; the failure path
    // needs it to free whatever was allocated.
    P.open = 1;
    if (!ok) {
        FEVID_close();
        return 0;
    }
    STRM_setchannel(P.handle, 1, AUDIO_TAG_MASK, AUDIO_TAG, 2);
    // Mask 0 with tag 0 matches any tag, so sub-stream 1 gets what the audio rule above does not
    // take.
    STRM_setchannel(P.handle, 2, 0, 0, 1);
    P.video = STRM_getsubstream(P.handle, 1);
    P.audio = STRM_getsubstream(P.handle, 2);
    P.sound = -1;
    // Sound is optional: on failure P.sound stays negative, the movie runs by the tick count alone
    // and its audio chunks are drained.
    if (SND_isstarted()) {
        const int bytes = soundBytes();
        P.sndbuf = MEM_alloc("sndbuf", bytes, P.heap);
        SndParams params;
        SND_initparams(&params);
        params.volume = (uint8_t)AUDSYS_getCategoryVolume(FEVID_SOUNDCATEGORY);
        P.sound = P.sndbuf ? SND_openstreamreader(P.audio, &params, 1, FEVID_SOUNDBLOCKS, P.sndbuf, bytes) : -1;
        if (P.sound < 0) {
            MEM_free(P.sndbuf);
            P.sndbuf = nullptr;
            P.sound = -1;
        }
    }
    const HardwareInfo *hw = GAME_getHardwareInfo();
    P.fast = hw && hw->cpuMHz >= FEVID_FASTMHZ;
    return 1;
}

// Queues the row's file (or the memory image).
int queueMovie()
{
    if (memoryImage) {
        P.request = STRM_queuememory(P.handle, memoryImage, memorySize, 0);
        return P.request != 0;
    }
    char path[300];
    const char *name = table[P.row].name;
    bool found = false;
    if (P.lowres) {
        std::snprintf(path, sizeof path, "data\\video\\%s_l.mad", name);
        found = FILE_exists(path) != 0;
    }
    if (!found) {
        std::snprintf(path, sizeof path, "data\\video\\%s.mad", name);
        if (!FILE_exists(path))
            return 0;
    }
    P.request = STRM_queuefile(P.handle, path, 0, 0);
    return P.request != 0;
}

// Queues the movie and reads its first picture: 1 when it is a key frame
// of the current size (any size on the first start).
int restartMovie(bool sameSize)
{
    releaseChunk();
    if (P.sound >= 0)
        SND_stopstream(P.sound);
    STRM_stop(P.handle);
    P.item = -1;
    P.count = 0;
    P.reference = -1;
    P.timeAccum = 0;
    P.total = 0;
    P.now = 0;
    P.chunkNumber = -1;
    P.decoded = P.shown = P.dropped = P.skipped = 0;
    P.lastShown = -1;
    P.clock = FEVID_clock{0, -1, 0};
    if (!queueMovie() || !nextChunk())
        return 0;
    const MadChunk &m = P.mad;
    // A repeat keeps the tiles and the target that FEVID_play built, so a picture of another size
    // must be refused then.
    if (m.tag != MAD_TAG_KEY || !sizeFits(m.width, m.height) || (sameSize && (m.width != P.width || m.height != P.height))) {
        releaseChunk();
        STRM_stop(P.handle);
        return 0;
    }
    P.width = m.width;
    P.height = m.height;
    P.phase = FEVID_PHASE_FILL;
    return 1;
}

void stopReading()
{
    releaseChunk();
    if (P.sound >= 0)
        SND_stopstream(P.sound);
    if (P.handle)
        STRM_stop(P.handle);
    P.item = -1;
}

// ---------------------------------------------------------------- phases

void fill()
{
    // One picture is decoded per update. Nothing has been shown yet, so the reference is itself in
    // the ring and all six buffers can fill; a short movie leaves this phase as soon as no chunk
    // is left.
    const int b = freeBuffer();
    if (P.chunk && b >= 0)
        decodeInto(b, false);
    if (P.count == FEVID_BUFFERS || !P.chunk)
        P.phase = FEVID_PHASE_START;
}

void startClock()
{
    // With no audio ready P.item stays -1, and the clock then has no sound position to follow.
    if (P.sound >= 0 && STRM_available(P.audio) > 0) {
        const int item = SND_queuerequest(P.sound, 0, P.request);
        P.item = item >= 0 ? item : -1;
    }
    FEVID_clockstart(&P.clock, GetTickCount());
    P.phase = FEVID_PHASE_PLAY;
}

void tickClock()
{
    int32_t position = -1;
    if (P.item >= 0) {
        int32_t st[4];
        if (SND_getitemstatus(P.item, st) == 0 && st[0] == SND_ITEM_PLAYING)
            position = st[1];
    }
    P.now = FEVID_clocknow(&P.clock, GetTickCount(), position);
}

void play()
{
    tickClock();
    // The lead is how far decoding is ahead of the clock: with P.total 500 and P.now 400 it is
    // 100, below 134, so even a fast machine skips.
    if (P.chunk && P.mad.tag == MAD_TAG_END && (!P.fast || P.total - P.now < FEVID_ENDSKIPMS))
        skipChunk();
    // Pictures between key frames build on earlier ones, so a skip, once begun, must run to a key
    // frame. A key frame already in hand is kept.
    if (P.chunk && P.total - P.now < FEVID_KEYSKIPMS)
        while (P.chunk && P.mad.tag != MAD_TAG_KEY)
            skipChunk();
    for (;;) {
        // Showing comes first because it frees buffers for the decode. The loop ends when every
        // buffer is taken or the stream is over.
        showDue();
        const int b = freeBuffer();
        if (b < 0 || !P.chunk)
            break;
        decodeInto(b, true);
    }
    if (P.item < 0)
        drainAudio();
    if (!P.chunk) {
        P.phase = FEVID_PHASE_ENDED;
        P.endSince = -1;
    }
}

void ended()
{
    tickClock();
    showDue();
    if (P.item < 0)
        drainAudio();
    if (P.count)
        return;
    // The movie waits for its sound to finish, but for no more than 2500 ms from the first update
    // that finds no frames left.
    if (P.item >= 0) {
        const int64_t ms = GetTickCount();
        if (P.endSince < 0)
            P.endSince = ms;
        int32_t st[4];
        if (SND_getitemstatus(P.item, st) == 0 && st[0] != SND_ITEM_GONE && ms - P.endSince < FEVID_WAITMS)
            return;
    }
    P.phase = FEVID_PHASE_FINISHED;
}

} // namespace

// ---------------------------------------------------------------- the table

const char *FEVID_name(int row) { return row >= 0 && row < FEVID_ROWS ? table[row].name : nullptr; }
int FEVID_layout(int row) { return row >= 0 && row < FEVID_ROWS ? (int)table[row].layout : -1; }

// ---------------------------------------------------------------- the clock

void FEVID_clockstart(FEVID_clock *clock, int64_t ms) { *clock = FEVID_clock{ms, -1, 0}; }

int64_t FEVID_clocknow(FEVID_clock *clock, int64_t ms, int32_t position)
{
    int64_t elapsed = ms - clock->start;
    if (position < 0 || position == clock->lastPosition)
        return elapsed;
    clock->lastPosition = position;
    int64_t c = position - elapsed;
    // Start moves so that ms - start equals the position: 5000 ms after a start of 0 with position
    // 100, c is -4900, start becomes 4900 and now is 100.
    if (c < FEVID_RESTARTMS) {
        // The sound started again: the movie's time follows it.
        clock->start -= position - elapsed;
        elapsed = position;
        c = 0;
    }
    // A leaky sum: a steady gap c settles near 8 * c, so gaps of up to 33 ms stay within 264 and
    // cause no correction, and small jitters fade. A steady 40 gives 40, 75, 106 and so on up to
    // 266 at the 13th reading; the clock then moves by 266 / 8 = 33 ms.
    clock->drift += (int32_t)(c - clock->drift / 8);
    if (clock->drift > FEVID_DRIFTLIMIT || clock->drift < -FEVID_DRIFTLIMIT) {
        const int32_t step = clock->drift / 8;
        clock->drift = 0;
        clock->start -= step;
        return elapsed + step;
    }
    return elapsed;
}

// ---------------------------------------------------------------- hooks

void FEVID_start(FEVideoRecord *video)
{
    if (!video)
        return;
    // Reader, sound and buffers are opened on first use. If FEVID_play then fails, they stay open
    // for the next start or until FEVID_stop.
    if (!P.open && !openAll()) {
        video->status = 1;
        return;
    }
    P.lowres = 0;
    if (P.playing)
        return;
    P.row = video->video;
    P.objectRect[0] = video->x;
    P.objectRect[1] = video->y;
    P.objectRect[2] = video->width;
    P.objectRect[3] = video->height;
    if (FEVID_play()) {
        video->status = 0;
        P.playing = 1;
    } else {
        video->status = 1;
    }
}

int FEVID_play()
{
    WINDOW_release();
    if (!P.open || P.row < 0 || P.row >= FEVID_ROWS)
        return 0;
    // The rewrite lasts: the table keeps the new name for later plays. Only row 4 changes, not the
    // other rows of the same name.
    if (CONFIG_getint("SPECIAL_XSELL_VIDEO"))
        std::snprintf(table[4].name, sizeof table[4].name, "xsell_na");
    P.layout = layoutOverride >= 0 ? layoutOverride : (int)table[P.row].layout;
    if (!restartMovie(false))
        return 0;
    // The order is fixed: restartMovie has set the movie's size, targetOf needs it for the centred
    // layout, and buildTiles scales the movie to that target.
    targetOf(P.layout);
    buildTiles();
    if (!P.window)
        P.window = WINDOW_create(FEVID_TILE, FEVID_TILE, 16, 0);
    KARVEN_setstate(KARVEN_STATE_CULL, KARVEN_CULL_BOTH);
    KARVEN_setstate(KARVEN_STATE_DITHER, 0);
    KARVEN_setstate(KARVEN_STATE_FILTER, 1);
    KARVEN_setstate(KARVEN_STATE_DEPTHMODE, 0);
    KARVEN_setstate(KARVEN_STATE_DEPTHCOMPARE, KARVEN_COMPARE_ALWAYS);
    KARVEN_setstate(KARVEN_STATE_CLEARCOLOUR, (std::intptr_t)0xFF000000u);
    KARVEN_clip(0, 0, KARVEN_screenwidth(), KARVEN_screenheight());
    if (!P.window) {
        stopReading();
        return 0;
    }
    return 1;
}

void FEVID_update(FEVideoRecord *video)
{
    if (!P.playing)
        return;
    if (P.phase == FEVID_PHASE_FINISHED) {
        if ((video && video->repeat) || P.row == REPEATING_ROW) {
            if (restartMovie(true)) {
                if (video)
                    video->status = 0;
                return;
            }
        }
        FEVID_stop();
        if (video)
            video->status = 1;
        return;
    }
    switch (P.phase) {
    case FEVID_PHASE_FILL: fill(); break;
    case FEVID_PHASE_START:
        // Playing begins in the same update, so the first frame, due at time 0, is shown as the
        // clock starts.
        startClock();
        play();
        break;
    case FEVID_PHASE_PLAY: play(); break;
    case FEVID_PHASE_ENDED: ended(); break;
    default: break;
    }
    if (video)
        video->status = 0;
}

void FEVID_stop(FEVideoRecord *)
{
    if (P.playing) {
        WINDOW_release();
        stopReading();
        WINDOW_kill(P.window);
        P.window = nullptr;
        KARVEN_window(0);
        P.playing = 0;
        P.phase = FEVID_PHASE_IDLE;
    }
    // Runs even when nothing was playing, so what a failed start left open is freed too.
    FEVID_close();
}

void FEVID_close()
{
    if (!P.open)
        return;
    // Users go before what they use: the sound stream takes its data from the reader's sub-stream,
    // and the buffers of both lie in the private heap, which closeHeap gives back last.
    stopReading();
    if (P.sound >= 0)
        SND_closestream(P.sound);
    P.sound = -1;
    if (P.handle)
        STRM_destroy(P.handle);
    P.handle = P.video = P.audio = nullptr;
    MEM_free(P.sndbuf);
    MEM_free(P.vidbuf);
    P.sndbuf = P.vidbuf = nullptr;
    for (uint32_t *&y : P.yuv) {
        MEM_free(y);
        y = nullptr;
    }
    freeTiles();
    if (P.window && !P.playing) {
        WINDOW_kill(P.window);
        P.window = nullptr;
    }
    closeHeap();
    P.count = 0;
    P.reference = -1;
    P.playing = 0;
    P.phase = FEVID_PHASE_IDLE;
    P.open = 0;
}

int FEVID_heapBytes()
{
    // Each block costs its header and at most its alignment besides.
    const int slack = MEM_HEADERSIZE + 64;
    // Must follow the allocations in openAll: one reader block, one sound block and six pictures,
    // which alone take 7372800 bytes.
    return readerBytes() + slack + soundBytes() + slack + FEVID_BUFFERS * (FEVID_BUFFERBYTES + slack) + 4096;
}

int FEVID_fits(int width, int height) { return sizeFits(width, height) ? 1 : 0; }

// ---------------------------------------------------------------- tools and tests

void FEVID_getstatus(FEVID_status *out)
{
    FEVID_status s{};
    s.open = P.open;
    s.playing = P.playing;
    s.phase = P.phase;
    s.row = P.row;
    s.layout = P.layout;
    s.width = P.width;
    s.height = P.height;
    s.columns = P.columns;
    s.rows = P.rows;
    s.targetX = P.target[0];
    s.targetY = P.target[1];
    s.targetW = P.target[2];
    s.targetH = P.target[3];
    s.decoded = P.decoded;
    s.shown = P.shown;
    s.dropped = P.dropped;
    s.skipped = P.skipped;
    s.buffered = P.count;
    s.sound = P.sound;
    s.item = P.item;
    s.itemStatus = s.itemMs = -1;
    int32_t st[4];
    if (P.item >= 0 && SND_getitemstatus(P.item, st) == 0) {
        s.itemStatus = st[0];
        s.itemMs = st[1];
    }
    s.now = P.now;
    s.lead = P.total - P.now;
    s.drift = P.clock.drift;
    s.lastShown = P.lastShown;
    *out = s;
}

void FEVID_setmemory(const void *image, int size)
{
    // A size of 0 or less counts as no image. The change takes effect when queueMovie next runs,
    // so a movie in progress reads on until it repeats.
    memoryImage = image && size > 0 ? image : nullptr;
    memorySize = memoryImage ? size : 0;
}

void FEVID_setlayout(int layout) { layoutOverride = layout >= 0 && layout <= 3 ? layout : -1; }

void FEVID_setframehook(FEVID_framehook hook) { frameHook = hook; }
