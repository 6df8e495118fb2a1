// Sound streams, their queues and the stream player.
#include "sound/library/sndstream.h"

#include "cmn/bytes.h"
#include "sound/library/sndbank.h"
#include "sound/library/sndheap.h"
#include "sound/library/sndvoice.h"

#include <cstddef>
#include <cstring>

namespace {

// Keeps up to 32 open streams, each a record laid out in the caller's block, and moves chunked
// audio from a reader into a ring the mixer pulls from. A service pass reads chunks: a header sets
// the format and may start a voice, a data chunk becomes one ring entry, an end chunk moves on to
// the next queued item. The voice takes entries through the feed callbacks; reporting samples as
// done gives finished chunks back to the reader and credits the items with played samples. Items
// are matched to chunks purely by order. The helpers in the unnamed namespace rely on the library
// lock being held by their callers.
enum { MAXSTREAMS = 32, MAXSCAN = 200 };

// Indexed by stream slot; the same slot number is the low byte of each item handle.
SndStream *streams[MAXSTREAMS];
// The first open registers the service and the shutdown hook, and the last close takes both away.
int openCount = 0;

// Rounds up to a multiple of a, which must be a power of two: align(45, 16) is 60 with its low
// four bits cleared, 48.
size_t align(size_t v, size_t a) { return (v + a - 1) & ~(a - 1); }

// Has to match the walk through the block in SND_createstream: record, items, ring entries, each
// rounded up to 16 bytes.
size_t recordBytes(int items, int blocks)
{
    return align(sizeof(SndStream), 16) + align(sizeof(SndStreamItem) * (size_t)items, 16) +
           align(sizeof(SndPlayerEntry) * (size_t)blocks, 16);
}

SndStream *streamOf(int slot)
{
    if (slot < 0 || slot >= MAXSTREAMS)
        return nullptr;
    return streams[slot];
}

// The stream with the library's lock held; null (the lock not held) with
// the answer in *error when the library is not started or there is no such
// stream.
SndStream *lockedStream(int stream, int *error)
{
    if (!SND_lib.started) {
        *error = SND_ERR_NOTSTARTED;
        return nullptr;
    }
    // The slot is looked up after locking because SND_closestream clears it under the same lock.
    SND_lock();
    SndStream *s = streamOf(stream);
    if (!s) {
        SND_unlock();
        *error = SND_ERR_BAD;
    }
    return s;
}

// Limits which slots a new stream may take; streamOf still accepts the whole table.
int slotCount() { return SND_options.streamSlots < (int)MAXSTREAMS ? (int)SND_options.streamSlots : (int)MAXSTREAMS; }

// ---- the player -----------------------------------------------------------

void releaseEntries(SndPlayer &p, bool all)
{
    // Entries go back strictly in ring order. A finished entry behind an unfinished one stays held
    // until the older one is done.
    while (p.inRing > 0) {
        SndPlayerEntry &e = p.entries[p.releaseIndex];
        // One bit per channel: two channels give (1 << 2) - 1 = 3, so both must have finished the
        // block. Before a format is set, channels is 0 and counts as 1.
        int full = (1 << (p.channels > 0 ? p.channels : 1)) - 1;
        if (!all && (e.doneMask & full) != full)
            break;
        if (e.chunk && p.release)
            p.release(p.user, e.chunk);
        e.chunk = nullptr;
        p.releaseIndex = (p.releaseIndex + 1) % p.capacity;
        p.inRing--;
    }
}

// Empties the ring by moving every cursor to writeIndex rather than to 0. blockSerial runs on, so
// blocks pushed after a reset get new ids.
void resetPlayer(SndPlayer &p, bool releaseAll)
{
    releaseEntries(p, releaseAll);
    for (int c = 0; c < 4; c++) {
        p.pending[c] = 0;
        p.readIndex[c] = p.writeIndex;
        p.doneIndex[c] = p.writeIndex;
        p.doneSamples[c] = 0;
    }
    p.releaseIndex = p.writeIndex;
    p.inRing = 0;
    p.pushed = 0;
    p.handed = 0;
    p.hasData = 0;
}

// One entry is kept empty, so with capacity 16 and 10 entries held there is room for 5. If all
// entries could be in use, doneIndex could equal readIndex with blocks still outstanding, and
// blockDone would take that for nothing left to finish.
int playerFree(const SndPlayer &p)
{
    int used = p.inRing > p.pending[0] ? p.inRing : p.pending[0];
    int n = p.capacity - 1 - used;
    return n > 0 ? n : 0;
}

// Appends one block for all channels and returns its id, or SND_ERR_FULL with nothing changed. On
// success the ring holds the chunk until releaseEntries gives it back, since the data pointers
// lead into it.
int playerPush(SndPlayer &p, uint32_t countWord, const uint8_t *const data[4], const int32_t bytes[4], void *chunk)
{
    if (p.pending[0] >= p.capacity - 1 || p.inRing >= p.capacity - 1)
        return SND_ERR_FULL;
    SndPlayerEntry &e = p.entries[p.writeIndex];
    e.blockId = p.blockSerial;
    e.countWord = countWord;
    for (int c = 0; c < 4; c++) {
        e.data[c] = data[c];
        e.bytes[c] = bytes[c];
    }
    e.chunk = chunk;
    e.doneMask = 0;
    for (int c = 0; c < p.channels; c++)
        p.pending[c]++;
    p.inRing++;
    // Counted per channel, not multiplied by the channel count; nextBlock subtracts it again once,
    // for the lead channel.
    p.pushed += countWord & 0x7FFFFFFF;
    int id = p.blockSerial;
    // Wraps within 31 bits, so an id is never negative and can't be mistaken for an error code.
    p.blockSerial = (p.blockSerial + 1) & 0x7FFFFFFF;
    p.writeIndex = (p.writeIndex + 1) % p.capacity;
    p.hasData = 1;
    return id;
}

// The mixer's block feed: the channel's next block.
int nextBlock(void *user, int channel, SndBlock *block)
{
    // Each channel has its own read cursor and pending count, so channels may take the same block
    // at different times. The entry stays in the ring after being read, because its chunk is still
    // in use until blockDone has heard from every channel.
    SndPlayer &p = static_cast<SndStream *>(user)->player;
    if (channel < 0 || channel >= p.channels || p.pending[channel] <= 0)
        return 0;
    const SndPlayerEntry &e = p.entries[p.readIndex[channel]];
    int count = (int)(e.countWord & 0x7FFFFFFF);
    block->data = e.data[channel];
    block->count = count;
    block->first = (e.countWord & 0x80000000u) ? 0 : 1;
    block->bytes = e.bytes[channel];
    p.readIndex[channel] = (p.readIndex[channel] + 1) % p.capacity;
    p.pending[channel]--;
    // Only the lead channel moves samples from pushed to handed; otherwise a stereo block would be
    // counted twice.
    if (channel == p.lead) {
        p.pushed -= count;
        p.handed += count;
        if (p.pending[channel] == 0)
            p.hasData = 0;
    }
    return 1;
}

// Samples of the channel's pending blocks.
int available(void *user, int channel)
{
    const SndPlayer &p = static_cast<SndStream *>(user)->player;
    if (channel < 0 || channel >= p.channels)
        return 0;
    // Summed in 64 bits and capped, as several large counts could exceed an int.
    int64_t n = 0;
    for (int k = 0, i = p.readIndex[channel]; k < p.pending[channel]; k++, i = (i + 1) % p.capacity)
        n += p.entries[i].countWord & 0x7FFFFFFF;
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : (int)n;
}

// The mixer is done with samples of the channel's blocks.
void blockDone(void *user, int channel, int samples)
{
    SndPlayer &p = static_cast<SndStream *>(user)->player;
    if (channel < 0 || channel >= p.channels || samples <= 0)
        return;
    // Reports need not line up with blocks. With blocks of 1000 samples and two reports of 600,
    // the first leaves 600 waiting; the second reaches 1200, marks one block done and carries 200
    // over.
    p.doneSamples[channel] += samples;
    // Stops at readIndex: a channel can't finish a block it has not yet taken.
    while (p.doneIndex[channel] != p.readIndex[channel]) {
        SndPlayerEntry &e = p.entries[p.doneIndex[channel]];
        int count = (int)(e.countWord & 0x7FFFFFFF);
        if (p.doneSamples[channel] < count)
            break;
        p.doneSamples[channel] -= count;
        e.doneMask |= (uint8_t)(1 << channel);
        p.doneIndex[channel] = (p.doneIndex[channel] + 1) % p.capacity;
    }
    releaseEntries(p, false);
    // Play progress follows the lead channel alone, so items are credited once per sample and not
    // once per channel.
    if (channel == p.lead) {
        p.handed -= samples;
        if (p.handed < 0)
            p.handed = 0;
        if (p.progress)
            p.progress(p.user, samples);
    }
}

// ---- items ----------------------------------------------------------------

void freeTables(SndChannelInfo &info)
{
    // Clears each pointer after freeing it, so calling this again on the same info does nothing.
    for (int c = 0; c < 4; c++) {
        if (info.codecTable[c])
            SNDHEAP_free(info.codecTable[c]);
        info.codecTable[c] = nullptr;
        info.codecTableLength[c] = 0;
    }
}

// Overwrites the table pointers without freeing them; on an info that has been in use, freeTables
// must come first.
void defaultInfo(SndChannelInfo &info)
{
    std::memset(&info, 0, sizeof info);
    info.level = 127;
    info.pan = 64;
}

// Removes item i (only ever the oldest). While the removed item was still
// being read, the rest of its chunks belong to no item (current -1).
void removeItem(SndStream &s, int i)
{
    for (int k = i; k + 1 < s.count; k++)
        s.items[k] = s.items[k + 1];
    s.count--;
    // Keeps current on the same item after the shift: with current 2, removing item 0 makes it 1.
    // If the item being read is itself removed, current drops to -1 and currentItem answers null.
    if (s.current > i)
        s.current--;
    else if (s.current == i)
        s.current = (int8_t)(i - 1);
}

// Two ways to finish: the header's total has been played, possibly before the end chunk is read,
// or the end has been read and nothing pushed is left. A total of 0 is unknown and leaves just the
// second way.
bool finished(const SndStreamItem &it)
{
    return (it.total > 0 && it.played >= it.total) || (it.ended && it.pushed <= 0);
}

// Drops the leading items whose end has been read and played.
void retire(SndStream &s)
{
    while (s.count > 0 && s.items[0].ended && s.items[0].pushed <= 0)
        removeItem(s, 0);
}

// Played samples, credited to the oldest item first.
void progress(void *user, int samples)
{
    SndStream &s = *static_cast<SndStream *>(user);
    int64_t left = samples;
    int rounds = 0, k = 0;
    // With 300 and 800 samples pushed for two items and 500 played, the first is credited 300 and
    // the second 200. If the first is now finished it is removed and k stays 0, since the next
    // item has moved into its place.
    while (left > 0 && k < s.count) {
        if (++rounds > MAXSCAN) {
            removeItem(s, 0);
            break;
        }
        SndStreamItem &it = s.items[k];
        int64_t take = left < it.pushed ? left : it.pushed;
        it.played += take;
        it.pushed -= take;
        left -= take;
        if (k == 0 && finished(it)) {
            removeItem(s, 0);
            continue;
        }
        k++;
    }
    // Also drops items that ended without any samples, which no credit would ever finish.
    retire(s);
}

void releaseChunk(void *user, void *chunk)
{
    SndStream &s = *static_cast<SndStream *>(user);
    if (s.reader && chunk)
        STRM_release(s.reader, chunk);
}

// Compares the whole handle, serial included, so the handle of a retired item doesn't match a
// newer item in the same slot.
int itemIndex(const SndStream &s, int handle)
{
    for (int i = 0; i < s.count; i++)
        if (s.items[i].handle == handle)
            return i;
    return -1;
}

// ---- the voice --------------------------------------------------------------

void stopVoice(SndStream &s)
{
    if (s.voice >= 0)
        SND_stopvoice(s.voice);
    s.voice = -1;
    s.player.voice = -1;
}

// Starts a fresh voice from the current format and info; the ring is emptied first, so blocks
// still in it are lost. Returns the voice handle or a negative error, in which case the stream is
// left with voice -1.
int startPlayer(SndStream &s)
{
    // The voice must stop before the ring gives its chunks back, as it may still be reading from
    // them.
    stopVoice(s);
    SndPlayer &p = s.player;
    resetPlayer(p, true);
    p.format = s.currentFormat;
    p.channels = s.currentFormat.channels;
    SndStreamVoiceSetup v;
    std::memset(&v, 0, sizeof v);
    v.routeFlags = s.currentInfo.flags;
    v.channels = s.currentFormat.channels;
    v.codec = s.currentFormat.codec;
    v.rate = s.currentFormat.rate;
    v.params = &s.params;
    v.level = s.currentInfo.level;
    v.pitch = s.currentInfo.pitch;
    v.send = s.currentInfo.send;
    v.bendRange = s.currentInfo.bendRange;
    for (int c = 0; c < 4; c++) {
        v.codecTable[c] = s.currentInfo.codecTable[c];
        v.codecTableLength[c] = s.currentInfo.codecTableLength[c];
        // Pans set on the stream take the place of the azimuths from the header, for all four
        // channels together.
        v.azimuthOffset[c] = s.channelPansPresent ? s.channelPans[c] : s.currentInfo.azimuth[c];
    }
    // The feed lives in the stream's record, so the record must outlast the voice.
    v.feed = &p.feed;
    int handle = SND_startstreamvoice(&v);
    if (handle < 0)
        return handle;
    s.voice = handle;
    p.voice = handle;
    const SndVoice &m = SND_lib.voices[handle & 255];
    // Known only once the voice has its channel slots. The lock is held throughout, so no block is
    // pulled before lead is set.
    p.lead = SND_leadchannel(m.channelSlots, p.channels);
    return handle;
}

// A handle may outlive its voice, so holding one is not enough.
bool voiceRuns(const SndStream &s) { return s.voice >= 0 && !SND_voicegone(s.voice); }

// ---- chunks -------------------------------------------------------------------

SndStreamItem *currentItem(SndStream &s)
{
    // Null when current is -1 (the item being read was removed) or equals count (the end of every
    // queued item has been read).
    return s.current >= 0 && s.current < s.count ? &s.items[s.current] : nullptr;
}

// Reads a header into the incoming format; false when it cannot play.
bool parseHeader(SndStream &s, const uint8_t *chunk, uint32_t size, int64_t *total)
{
    // Tables left from an earlier header are freed before defaultInfo wipes their pointers.
    freeTables(s.incomingInfo);
    defaultInfo(s.incomingInfo);
    SndFormat f = {22050, 1, 10};
    SndChannelInfo &info = s.incomingInfo;
    *total = 0;
    if (size < 12)
        return false;
    // Tags start after the tag word, the size word and four unread bytes; size counts from the
    // start of the chunk.
    SndCursor c = {chunk + 12, chunk + size};
    SndTag t;
    int extras = 0;
    bool haveRoute = false, haveOld = false;
    uint16_t route = 0, oldRoute = 0;
    const uint8_t *tables[4] = {};
    uint16_t tableLength[4] = {};
    while (SND_readtag(&c, &t) == 1 && t.tag != SND_ITEM_NEXTREGION) {
        int32_t v = (int32_t)t.value;
        switch (t.tag) {
        case SND_TAG_RATE: f.rate = (uint16_t)v; break;
        // A value outside a byte becomes 0 and is refused below. Plain truncation would turn 257
        // into a playable 1.
        case SND_TAG_CHANNELS: f.channels = (uint8_t)(v < 0 || v > 255 ? 0 : v); break;
        case SND_TAG_CODEC: f.codec = (uint8_t)v; break;
        // Goes through uint32_t so that a count with the top bit set stays positive in 64 bits.
        case SND_TAG_COUNT: *total = (uint32_t)v; break;
        case SND_TAG_ROUTE: route = (uint16_t)v; haveRoute = true; break;
        case SND_TAG_OLDROUTE: oldRoute = (uint16_t)v; haveOld = true; break;
        case SND_TAG_PRIORITY: info.level = (uint8_t)(v < 0 ? 0 : v > 127 ? 127 : v); break;
        case SND_TAG_BENDRANGE: info.bendRange = (uint8_t)v; break;
        case SND_TAG_SEND: info.send = (uint8_t)v; break;
        case SND_TAG_EXTRA:
            if (extras < 4) {
                info.extra[extras] = t.payload;
                info.extraLength[extras] = t.length;
                extras++;
            }
            break;
        default:
            if (t.tag >= SND_TAG_CODECTABLE0 && t.tag < SND_TAG_CODECTABLE0 + 4) {
                tables[t.tag - SND_TAG_CODECTABLE0] = t.payload;
                tableLength[t.tag - SND_TAG_CODECTABLE0] = (uint16_t)(t.length > 65535 ? 65535 : t.length);
            } else if (t.tag >= SND_TAG_CHANVALUE0 && t.tag < SND_TAG_CHANVALUE0 + 4) {
                info.azimuth[t.tag - SND_TAG_CHANVALUE0] = (int16_t)v;
            }
            break;
        }
    }
    // The old route is used when the new one is missing or 0. Bits 0, 1 and 6 keep their places
    // and bit 7 moves to bit 5: 0x81 becomes 0x21.
    if ((!haveRoute || route == 0) && haveOld)
        route = (uint16_t)((oldRoute & 0x03) | ((oldRoute & 0x80) ? 0x20 : 0) | (oldRoute & 0x40));
    info.flags = route;
    // The header's tag-20 entries point into the chunk, which is given back
    // now: nobody may read them later.
    for (int k = 0; k < 4; k++) {
        info.extra[k] = nullptr;
        info.extraLength[k] = 0;
    }
    s.incomingFormat = f;
    if (f.channels < 1 || f.channels > 4 || f.rate == 0)
        return false;
    // Tables are copied to the library heap because header() releases the chunk right after
    // parsing. If an allocation fails, that channel keeps a null table of length 0 and the header
    // still counts as playable.
    for (int k = 0; k < f.channels; k++) {
        if (!tables[k] || !tableLength[k])
            continue;
        info.codecTable[k] = static_cast<uint8_t *>(SNDHEAP_alloc(tableLength[k]));
        if (info.codecTable[k]) {
            std::memcpy(info.codecTable[k], tables[k], tableLength[k]);
            info.codecTableLength[k] = tableLength[k];
        }
    }
    return true;
}

// Decides whether the running voice can simply go on with the next item. A codec table in the new
// header counts as a difference without comparing bytes, because a voice is given its tables when
// it starts.
bool sameFormat(const SndStream &s)
{
    const SndFormat &a = s.currentFormat, &b = s.incomingFormat;
    if (a.rate != b.rate || a.channels != b.channels || a.codec != b.codec)
        return false;
    const SndChannelInfo &x = s.currentInfo, &y = s.incomingInfo;
    for (int c = 0; c < 4; c++)
        if (y.codecTable[c] || x.azimuth[c] != y.azimuth[c])
            return false;
    return x.pitch == y.pitch && x.level == y.level && x.pan == y.pan && x.bendRange == y.bendRange &&
           x.send == y.send && x.flags == y.flags;
}

// Hands the incoming tables over to the current info. The pointers left behind are cleared, or a
// later freeTables would free the same memory twice.
void makeIncomingCurrent(SndStream &s)
{
    freeTables(s.currentInfo);
    s.currentFormat = s.incomingFormat;
    s.currentInfo = s.incomingInfo;
    for (int c = 0; c < 4; c++) {
        s.incomingInfo.codecTable[c] = nullptr; // moved
        s.incomingInfo.codecTableLength[c] = 0;
    }
}

void header(SndStream &s, void *chunk, uint32_t size)
{
    int64_t total = 0;
    bool ok = parseHeader(s, static_cast<const uint8_t *>(chunk), size, &total);
    // Parsing copies out whatever must last, so the chunk can go back whichever way the header is
    // handled.
    STRM_release(s.reader, chunk);
    SndStreamItem *it = currentItem(s);
    if (!ok) {
        // A format that cannot play: the item's chunks are dropped.
        freeTables(s.incomingInfo);
        if (it)
            it->skip = 1;
        return;
    }
    if (it) {
        // Total, skip and dataRate belong to the item being read; dataRate is what lets
        // serviceStream apply the prebuffer.
        it->total = total;
        it->skip = 0;
        it->dataRate = SND_datarate(&s.incomingFormat);
    }
    // A rate of 0 means no format since the last reset. With an equal format the new item's blocks
    // join the same ring and the voice plays on without a gap; it is restarted only if it has
    // gone.
    if (s.currentFormat.rate != 0 && sameFormat(s)) {
        freeTables(s.incomingInfo);
        if (!voiceRuns(s))
            startPlayer(s);
        s.phase = 1;
    } else if (s.currentFormat.rate != 0) {
        // Blocks of the old format may still be in the ring. Phase 2 makes serviceStream stop
        // reading until they have drained.
        s.phase = 2;
    } else {
        makeIncomingCurrent(s);
        startPlayer(s);
        s.phase = 1;
    }
}

// 1 when the block went into the ring, 0 when it was dropped, -13 when the
// ring is full (the chunk is kept for later).
int data(SndStream &s, void *chunk, uint32_t size)
{
    const uint8_t *c = static_cast<const uint8_t *>(chunk);
    SndStreamItem *it = currentItem(s);
    // Data is dropped when no item is being read, when the item's header could not play, or before
    // a format is known.
    if (size < 12 || !it || it->skip || s.currentFormat.rate == 0) {
        STRM_release(s.reader, chunk);
        return 0;
    }
    uint32_t count = bytes::getLE32(c + 8) & 0x7FFFFFFF;
    if (count == 0) {
        it->blocks++;
        STRM_release(s.reader, chunk);
        return 0;
    }
    int channels = s.currentFormat.channels;
    // Offsets are relative to the end of the offset table. With two channels the table ends at 20,
    // so offsets 0 and 1000 in a 2020-byte chunk put the data at 20 and 1020, with 2000 and 1000
    // bytes readable.
    uint64_t table = 12 + 4ull * (uint64_t)channels;
    int64_t need = SND_databytes(s.currentFormat.codec, count);
    const uint8_t *ptr[4] = {};
    int32_t length[4] = {};
    bool inside = table <= size;
    for (int ch = 0; ch < channels && inside; ch++) {
        // 64-bit sums keep a huge 32-bit offset from wrapping round and passing the check below.
        uint64_t at = table + bytes::getLE32(c + 12 + 4 * ch);
        inside = at + (uint64_t)need <= size;
        ptr[ch] = c + at;
        length[ch] = inside ? (int32_t)(size - at) : 0;
    }
    if (!inside) {
        STRM_release(s.reader, chunk);
        return 0;
    }
    bool first = it->firstBlock < 0;
    // For codec 15 an item's first block is shortened by 481 samples when its count is a multiple
    // of 1152: 2304 becomes 1823. The total shrinks by the same amount so that played can still
    // reach it.
    if (first && s.currentFormat.codec == 15 && count % 1152 == 0) {
        count -= 481;
        if (it->total >= 481)
            it->total -= 481;
    }
    // Bit 31 marks a block that is not the item's first; nextBlock turns it into the block's first
    // flag.
    int id = playerPush(s.player, count | (first ? 0u : 0x80000000u), ptr, length, chunk);
    if (id < 0) {
        STRM_release(s.reader, chunk);
        return id;
    }
    // The ring counts samples for the stream, this counts them per item; progress() takes them off
    // again as they play.
    it->pushed += count;
    it->blocks++;
    it->firstSeen = 1;
    it->lastBlock = id;
    if (first)
        it->firstBlock = id;
    return 1;
}

void serviceStream(SndStream &s)
{
    retire(s);
    if (s.phase == 2) {
        // Pushed, handed and pending must all have run out before the format changes.
        if (s.player.pushed + s.player.handed > 0 || s.player.pending[0] > 0)
            return;
        // The old voice may still read the current tables while it stops.
        stopVoice(s);
        makeIncomingCurrent(s);
        startPlayer(s);
        s.phase = 1;
    }
    SndStreamItem *it = currentItem(s);
    if (it && it->prebuffer != 0) {
        if (it->prebuffer < 0)
            return;
        // Until the header is read dataRate is 0, so the header itself is let through. The wait
        // applies to the data behind it. A format of unknown rate doesn't wait at all.
        if (it->dataRate > 0) {
            int64_t buffered = STRM_buffered(s.reader);
            if (buffered > 4000000)
                buffered = 4000000;
            // At 11714 bytes per second a prebuffer of 500 ms is met by 5857 bytes. The wait also
            // ends when the reader reports STRM_WAITING.
            if (buffered * 1000 / it->dataRate < it->prebuffer && STRM_state(s.reader) != STRM_WAITING)
                return;
            // Cleared once met, so a later dip in the buffer doesn't hold the same item again.
            it->prebuffer = 0;
        }
    }
    // A chunk fills at most one entry, so reading no more chunks than there are free entries keeps
    // the ring from overflowing. In phase 0 a pass reads up to 10 chunks.
    int n = s.phase == 1 ? playerFree(s.player) : 10;
    for (int k = 0; k < n; k++) {
        void *chunk = STRM_nextchunk(s.reader);
        if (!chunk)
            break;
        const uint8_t *c = static_cast<const uint8_t *>(chunk);
        uint32_t tag = bytes::getLE32(c), size = bytes::getLE32(c + 4) & 0xFFFFFF;
        if (tag == SND_CHUNK_HEADER) {
            header(s, chunk, size);
            // A header may change the phase, restart the player or bring a prebuffer into force,
            // which makes n out of date; the next pass starts from the new state.
            break;
        }
        if (tag == SND_CHUNK_DATA) {
            // data() either passes the chunk to the ring or releases it, so the release at the end
            // of the loop must be skipped.
            data(s, chunk, size);
            continue;
        }
        if (tag == SND_CHUNK_COUNT) {
            SndStreamItem *ci = currentItem(s);
            if (ci && size >= 12)
                ci->blockCount = (int32_t)bytes::getLE32(c + 8);
        } else if (tag == SND_CHUNK_END) {
            SndStreamItem *ci = currentItem(s);
            if (ci)
                ci->ended = 1;
            // From -1 this goes to 0, the item that follows the removed one. It may reach count,
            // and then the next item queued lands at that index.
            if (s.current < s.count)
                s.current++;
        }
        STRM_release(s.reader, chunk);
    }
    retire(s);
}

// SND_closestream refuses to work once the library is no longer started, so this hook has to run
// before that flag is cleared.
void closeAll()
{
    for (int i = 0; i < MAXSTREAMS; i++)
        if (streams[i])
            SND_closestream(i);
}

// Puts the stream back to empty but open. The voice goes first, since it reads from both the
// chunks and the codec tables released after it. A shared reader is not stopped, as it belongs to
// the caller. itemSerial is kept, so handles from before the reset are reported as gone.
void resetStream(SndStream &s)
{
    stopVoice(s);
    resetPlayer(s.player, true);
    if (!s.sharedReader && s.reader)
        STRM_stop(s.reader);
    freeTables(s.incomingInfo);
    freeTables(s.currentInfo);
    s.count = 0;
    s.current = 0;
    s.phase = 0;
    std::memset(&s.currentFormat, 0, sizeof s.currentFormat);
    std::memset(&s.incomingFormat, 0, sizeof s.incomingFormat);
    defaultInfo(s.currentInfo);
    defaultInfo(s.incomingInfo);
}

} // namespace

// Fractions are cut off: one channel of codec 10 at 22050 gives 22050 * 136 / 256 = 11714. The 0
// for other codecs turns prebuffering off for the item.
int SND_datarate(const SndFormat *f)
{
    int64_t ch = f->channels, rate = f->rate;
    switch (f->codec) {
    case 4: return (int)(ch * rate * 51 / 256);
    case 8: return (int)(ch * rate * 2);
    case 9: return (int)(ch * rate);
    case 10: return (int)(ch * rate * 136 / 256);
    case 14: return (int)(ch * 12);
    case 15: return (int)(ch * 8);
    default: return 0;
    }
}

// The extra 16 bytes cover the alignment of a block that doesn't start on a 16-byte boundary. At
// least two ring blocks are needed because one entry always stays empty.
int SND_streamsize(int items, int blocks)
{
    if (items < 1 || blocks < 2)
        return 0;
    return (int)(recordBytes(items, blocks) + 16);
}

// The reader is sized for the same items + 2 requests that SND_createstream asks of STRM_create.
int SND_streamsizeown(int items, int blocks)
{
    int n = SND_streamsize(items, blocks);
    return n ? n + STRM_blocksize(items + 2, 1, 1) + 64 : 0;
}

// Takes no lock of its own.
SndStream *SND_streamrecord(int stream) { return streamOf(stream); }

int SND_createstream(const SndParams *params, int items, int blocks, void *block, int size, STRM_substream *reader,
                     int shared)
{
    if (!SND_lib.started)
        return SND_ERR_NOTSTARTED;
    // The limit of 127 comes from capacity, count and current being signed bytes.
    if (!params || !block || items < 1 || items > 127 || blocks < 2 || size < SND_streamsize(items, blocks))
        return SND_ERR_BAD;
    if (shared && !reader)
        return SND_ERR_BAD;
    SND_lock();
    int slot = -1;
    for (int i = 0; i < slotCount(); i++)
        if (!streams[i]) {
            slot = i;
            break;
        }
    if (slot < 0) {
        SND_unlock();
        return SND_ERR_NOSLOT;
    }
    uint8_t *base = static_cast<uint8_t *>(block);
    // Up to 15 bytes are skipped here; used, further down, includes them.
    uint8_t *p = reinterpret_cast<uint8_t *>(align(reinterpret_cast<uintptr_t>(base), 16));
    SndStream *s = reinterpret_cast<SndStream *>(p);
    std::memset(s, 0, sizeof *s);
    p += align(sizeof(SndStream), 16);
    s->items = reinterpret_cast<SndStreamItem *>(p);
    p += align(sizeof(SndStreamItem) * (size_t)items, 16);
    s->player.entries = reinterpret_cast<SndPlayerEntry *>(p);
    p += align(sizeof(SndPlayerEntry) * (size_t)blocks, 16);
    std::memset(s->items, 0, sizeof(SndStreamItem) * (size_t)items);
    std::memset(s->player.entries, 0, sizeof(SndPlayerEntry) * (size_t)blocks);
    s->block = block;
    s->slot = slot;
    s->capacity = (int8_t)items;
    s->voice = -1;
    s->player.voice = -1;
    s->player.capacity = blocks;
    s->player.release = releaseChunk;
    s->player.progress = progress;
    s->player.user = s;
    s->player.feed.next = nextBlock;
    s->player.feed.done = blockDone;
    s->player.feed.available = available;
    s->player.feed.user = s;
    s->params = *params;
    if (shared) {
        s->reader = reader;
        s->sharedReader = 1;
    } else {
        ptrdiff_t used = p - base;
        s->reader = size - used > 64 ? STRM_create(items + 2, 1, 1, p, (int)(size - used)) : nullptr;
        // The slot has not been filled yet, so there is nothing to undo but the lock.
        if (!s->reader) {
            SND_unlock();
            return SND_ERR_BAD;
        }
        STRM_setlowwater(s->reader, STRM_ringsize(s->reader) / 3);
    }
    streams[slot] = s;
    if (openCount++ == 0) {
        SND_addservice(SND_servicestreams);
        SND_lib.streamShutdown = closeAll;
    }
    // Sets what zeroing did not, such as level 127 and pan 64.
    resetStream(*s);
    SND_unlock();
    return slot;
}

int SND_openstream(const SndParams *params, int items, int blocks, void *block, int size)
{
    return SND_createstream(params, items, blocks, block, size, nullptr, 0);
}

int SND_openstreamreader(STRM_substream *reader, const SndParams *params, int items, int blocks, void *block,
                         int size)
{
    return SND_createstream(params, items, blocks, block, size, reader, 1);
}

// Drops the queue and silences the stream, which stays open for new items.
int SND_stopstream(int stream)
{
    int error = 0;
    SndStream *s = lockedStream(stream, &error);
    if (!s)
        return error;
    resetStream(*s);
    SND_unlock();
    return 0;
}

int SND_closestream(int stream)
{
    int error = 0;
    SndStream *s = lockedStream(stream, &error);
    if (!s)
        return error;
    resetStream(*s);
    streams[stream] = nullptr;
    if (--openCount == 0) {
        SND_removeservice(SND_servicestreams);
        SND_lib.streamShutdown = nullptr;
    }
    // The reader is detached and the slot emptied under the lock, so no service pass can reach the
    // reader while it is destroyed after unlocking.
    STRM_substream *own = s->sharedReader ? nullptr : s->reader;
    s->reader = nullptr;
    SND_unlock();
    if (own)
        STRM_destroy(own);
    return 0;
}

// Items are tied to chunks by order alone, so on a shared reader the requests must be queued in
// the order their data will arrive.
int SND_queue(int stream, int prebufferMs, const void *source, int argument, int kind)
{
    int error = 0;
    SndStream *s = lockedStream(stream, &error);
    if (!s)
        return error;
    if (s->count >= s->capacity) {
        SND_unlock();
        return SND_ERR_FULL;
    }
    int32_t request = 0;
    // The argument depends on the kind: an offset for a file or memory, the request id itself for
    // SND_QUEUE_REQUEST. A null source or unknown kind leaves request at 0, and no item is added.
    switch (kind) {
    case SND_QUEUE_FILE:
        request = source ? STRM_queuefile(s->reader, static_cast<const char *>(source), argument, SND_CHUNK_END) : 0;
        break;
    case SND_QUEUE_MEMORY:
        request = source ? STRM_queuememory(s->reader, static_cast<const uint8_t *>(source) + argument, 0,
                                            SND_CHUNK_END)
                         : 0;
        break;
    case SND_QUEUE_REQUEST: request = argument; break;
    default: break;
    }
    if (request == 0) {
        SND_unlock();
        return SND_ERR_FAIL;
    }
    // Steps of 256 leave the low byte free for the slot: the third item of slot 2 gets 768 | 2 =
    // 770, and 770 & 255 finds the slot again.
    s->itemSerial += 256;
    if (s->itemSerial < 0)
        s->itemSerial = 0;
    SndStreamItem &it = s->items[s->count++];
    std::memset(&it, 0, sizeof it);
    it.request = request;
    it.handle = s->itemSerial | s->slot;
    it.firstBlock = it.lastBlock = -1;
    // Clamped rather than cut to 16 bits: 40000 would turn negative, and a negative prebuffer
    // holds the item.
    it.prebuffer = (int16_t)(prebufferMs < -32768 ? -32768 : prebufferMs > 32767 ? 32767 : prebufferMs);
    // Read before unlocking, since the item may be moved or retired afterwards.
    int handle = it.handle;
    SND_unlock();
    return handle;
}

int SND_queuefile(int stream, int prebufferMs, const char *name, int offset)
{
    return SND_queue(stream, prebufferMs, name, offset, SND_QUEUE_FILE);
}

int SND_queuememory(int stream, int prebufferMs, const void *address, int offset)
{
    return SND_queue(stream, prebufferMs, address, offset, SND_QUEUE_MEMORY);
}

int SND_queuerequest(int stream, int prebufferMs, int32_t request)
{
    return SND_queue(stream, prebufferMs, nullptr, request, SND_QUEUE_REQUEST);
}

// An item no longer in the queue is not an error: the answer is 0 with status SND_ITEM_GONE. The
// times stay 0 until its first block has been pushed.
int SND_getitemstatus(int item, int32_t out[4])
{
    out[0] = out[1] = out[2] = out[3] = 0;
    if (!SND_lib.started)
        return SND_ERR_NOTSTARTED;
    if (item < 0)
        return SND_ERR_BAD;
    SND_lock();
    SndStream *s = streamOf(item & 255);
    int i = s ? itemIndex(*s, item) : -1;
    if (i < 0) {
        out[0] = SND_ITEM_GONE;
        SND_unlock();
        return 0;
    }
    const SndStreamItem &it = s->items[i];
    if (it.firstBlock < 0) {
        out[0] = SND_ITEM_WAITING;
        SND_unlock();
        return 0;
    }
    out[0] = i == 0 ? SND_ITEM_PLAYING : SND_ITEM_NEXT;
    // A later item may be waiting with a different format, so its times use the rate of the latest
    // header.
    int64_t rate = i == 0 ? s->currentFormat.rate : s->incomingFormat.rate;
    if (rate > 0) {
        // With an unknown total this goes negative and is reported as 0.
        int64_t remaining = it.total - it.played;
        out[1] = (int32_t)(it.played * 1000 / rate);
        out[2] = (int32_t)(remaining > 0 ? remaining * 1000 / rate : 0);
        out[3] = (int32_t)(it.pushed * 1000 / rate);
    }
    SND_unlock();
    return 0;
}

int SND_getstreamstatus(int stream, int32_t out[3])
{
    out[0] = out[1] = out[2] = 0;
    int error = 0;
    SndStream *s = lockedStream(stream, &error);
    if (!s)
        return error;
    out[0] = s->count;
    out[1] = s->count ? s->items[0].handle : 0;
    int64_t rate = s->currentFormat.rate;
    // Covers samples in the ring and those the mixer has taken but not yet played.
    out[2] = rate ? (int32_t)((s->player.pushed + s->player.handed) * 1000 / rate) : 0;
    SND_unlock();
    return 0;
}

int SND_setstreamvolume(int stream, int volume)
{
    int error = 0;
    SndStream *s = lockedStream(stream, &error);
    if (!s)
        return error;
    // Kept in params as well, so a voice started later, for example after a format change, gets
    // the same volume.
    s->params.volume = (uint8_t)(volume < 0 ? 0 : volume > 127 ? 127 : volume);
    if (s->voice >= 0)
        SND_setvoicevolume(s->voice, s->params.volume);
    SND_unlock();
    return 0;
}

int SND_fadestream(int stream, int ms, int target)
{
    int error = 0;
    SndStream *s = lockedStream(stream, &error);
    if (!s)
        return error;
    // The target is stored at once: a voice started during the fade begins at the final volume.
    s->params.volume = (uint8_t)(target < 0 ? 0 : target > 127 ? 127 : target);
    // The duration is passed in units of 10 ms, so 250 becomes 25.
    if (s->voice >= 0)
        SND_fadevoice(s->voice, ms / 10, target);
    SND_unlock();
    return 0;
}

int SND_setstreamlowwater(int stream, int bytes)
{
    int error = 0;
    SndStream *s = lockedStream(stream, &error);
    if (!s)
        return error;
    // Replaces the default of a third of the ring that SND_createstream sets on a stream's own
    // reader.
    STRM_setlowwater(s->reader, bytes);
    SND_unlock();
    return 0;
}

void SND_servicestreams()
{
    // While the suspend hook answers nonzero, the whole pass is skipped and no chunks are read for
    // any stream.
    if (SND_options.suspend && SND_options.suspend())
        return;
    SND_lock();
    // Streams with an empty queue are passed over, so their readers are left alone until an item
    // is queued.
    for (int i = 0; i < MAXSTREAMS; i++)
        if (streams[i] && streams[i]->count > 0)
            serviceStream(*streams[i]);
    SND_unlock();
}
