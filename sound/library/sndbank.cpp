// Sound banks, the tagged parameter format and route matching.
#include "sound/library/sndbank.h"

#include "cmn/bytes.h"
#include "sound/library/snd.h"
#include "sound/library/sndhw.h"
#include "sound/library/sndvoice.h"

#include <cstring>

// Reads tagged sound banks in the caller's memory, registers them in slots and matches a sound's
// route flags to the active routes. SND_readtag takes one item from a cursor and SND_parseregion
// gathers items into a region; validation, hardware upload and unloading all walk the sounds
// through these two. SND_loadbank checks an image before it gives it a slot, and later walks rely
// on that check. Regions point into the image instead of copying it, so the image must stay
// unchanged and in place until SND_unloadbank returns.
const uint8_t SND_defaultenvelope[8] = {0xFF, 0xFF, 0xFF, 0x7F, 127, 0, 0, 0};

namespace {

// An address counted from a payload, without forming a pointer outside
// the image on the way.
const uint8_t *offsetFrom(const uint8_t *p, int64_t value)
{
    // The cut to 32 bits makes four-byte values signed, so 0xFFFFFFF0 points 16 bytes before the
    // payload. The result may lie outside the image and must pass within() before it is read.
    return reinterpret_cast<const uint8_t *>(reinterpret_cast<uintptr_t>(p) + (uintptr_t)(intptr_t)(int32_t)value);
}

// True when [p, p + n) lies within the image.
bool within(const uint8_t *image, size_t size, const uint8_t *p, int64_t n)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(image), b = reinterpret_cast<uintptr_t>(p);
    if (n < 0 || b < a)
        return false;
    uint64_t off = b - a;
    // The offset is tested first so that the subtraction cannot wrap, and no sum is formed that
    // could overflow. In an image of 100 bytes, offset 90 admits 10 bytes but not 11.
    return off <= size && (uint64_t)n <= size - off;
}

void unloadAll(int) { SND_unloadbank(-1); }

} // namespace

// Returns 1 for an item, 0 for the end item and -1 when the data stops short. The cursor is left
// behind the item, so calls can follow one another directly.
int SND_readtag(SndCursor *c, SndTag *t)
{
    for (;;) {
        if (c->p >= c->end)
            return -1;
        int b = *c->p++;
        // These two bytes carry no length and can stand between any two items.
        if (b == SND_ITEM_FILLER || b == SND_ITEM_MARKER)
            continue;
        t->value = 0;
        t->payload = nullptr;
        t->length = 0;
        if (b == SND_ITEM_END) {
            t->tag = b;
            return 0;
        }
        t->tag = b;
        // A region separator has no length byte either; reading one would swallow the next
        // region's first tag.
        if (b == SND_ITEM_NEXTREGION)
            return 1;
        if (c->p >= c->end)
            return -1;
        uint32_t len = *c->p++;
        // A length byte of 255 is an escape: the real length follows as four big-endian bytes, so
        // a payload of exactly 255 bytes needs this form too.
        if (len == 255) {
            if (c->end - c->p < 4)
                return -1;
            len = bytes::getBE32(c->p);
            c->p += 4;
        }
        // Compared with the bytes left, since adding a huge length to the pointer first could
        // overflow it.
        if ((uint64_t)(c->end - c->p) < len)
            return -1;
        t->payload = c->p;
        t->length = len;
        // Longer or empty payloads keep the value 0 and are reached through the payload pointer.
        if (len >= 1 && len <= 4) {
            uint32_t v = 0;
            for (uint32_t i = 0; i < len; i++)
                v = (v << 8) | c->p[i];
            // Short values are sign-extended: the single byte 0xFF reads as -1 and 0x80 0x00 as
            // -32768. Four-byte values are left out because a shift by 32 would be undefined; they
            // stay non-negative in the 64-bit value.
            if (len < 4 && (c->p[0] & 0x80))
                v |= ~0u << (8 * len);
            t->value = len < 4 ? (int64_t)(int32_t)v : (int64_t)v;
        }
        c->p += len;
        return 1;
    }
}

// These values are what a missing tag means, so a change here alters banks that leave the tag out.
void SND_defaultregion(SndRegion *r)
{
    std::memset(r, 0, sizeof *r);
    r->channels = 1;
    r->highKey = 127;
    r->highVelocity = 127;
    r->rootKey = 60;
    r->releasePoint = -1;
    r->envelopePoints = 1;
    r->pan = 64;
    r->codec = 10;
    r->level = 127;
    r->envelopeLevel = 127;
    r->spare37 = 1;
    // The shared default lies outside any image, and SND_validatebank recognises it by its address
    // to exempt it from the bounds check.
    r->envelope = SND_defaultenvelope;
    r->rate = 22050;
    r->loopStart = -1;
    r->loopEnd = -1;
}

// Returns 1 when another region follows, 0 after the last one and -1 for cut-off data. If a tag is
// repeated the last one wins, except for the extra blocks, which are collected.
int SND_parseregion(SndCursor *c, SndRegion *r)
{
    SND_defaultregion(r);
    // SND_unloadbank hands this address to SND_hwunload, so a second walk of the bank has to
    // arrive at the same one.
    r->start = c->p;
    SndTag t;
    for (;;) {
        int more = SND_readtag(c, &t);
        if (more < 0)
            return -1;
        if (more == 0)
            break;
        if (t.tag == SND_ITEM_NEXTREGION)
            break;
        // The casts below undo unwanted sign extension: a rate of 44100 stored as 0xAC 0x44
        // arrives negative and becomes 44100 again as a 16-bit unsigned value.
        int32_t v = (int32_t)t.value;
        switch (t.tag) {
        case SND_TAG_LOWKEY: r->lowKey = (uint8_t)v; break;
        case SND_TAG_HIGHKEY: r->highKey = (uint8_t)v; break;
        case SND_TAG_LOWVEL: r->lowVelocity = (uint8_t)v; break;
        case SND_TAG_HIGHVEL: r->highVelocity = (uint8_t)v; break;
        case SND_TAG_PRIORITY: r->priority = (uint8_t)v; break;
        case SND_TAG_ROOTKEY: r->rootKey = (uint8_t)v; break;
        case SND_TAG_RELEASE: r->releasePoint = (int8_t)v; break;
        case SND_TAG_ENVPOINTS: r->envelopePoints = (uint8_t)v; break;
        case SND_TAG_BENDRANGE: r->bendRange = (uint8_t)v; break;
        case SND_TAG_PAN: r->pan = (uint8_t)v; break;
        case SND_TAG_RANDPAN: r->randomPan = (uint8_t)v; break;
        case SND_TAG_LEVEL: r->level = (uint8_t)v; break;
        case SND_TAG_RANDLEVEL: r->randomLevel = (uint8_t)v; break;
        case SND_TAG_FINETUNE: r->fineTune = (int16_t)v; break;
        case SND_TAG_RANDPITCH: r->randomPitch = (int16_t)v; break;
        // Curves, envelopes and LFO tables are stored as signed offsets counted from the tag's own
        // payload, so an image works at whatever address it is loaded.
        case SND_TAG_VOLCURVE: r->volumeCurve = offsetFrom(t.payload, t.value); break;
        case SND_TAG_SEND: r->send = (uint8_t)v; break;
        case SND_TAG_EXTRA:
            // A fifth occurrence is ignored.
            if (r->extraCount < 4) {
                r->extra[r->extraCount] = t.payload;
                r->extraLength[r->extraCount] = t.length;
                r->extraCount++;
            }
            break;
        case SND_TAG_BENDCURVE: r->bendCurve = offsetFrom(t.payload, t.value); break;
        case SND_TAG_ENVELOPE: r->envelope = offsetFrom(t.payload, t.value); break;
        case SND_TAG_ENVLEVEL: r->envelopeLevel = (uint8_t)v; break;
        case SND_TAG_VOLLFO: r->volumeLfo = reinterpret_cast<const int8_t *>(offsetFrom(t.payload, t.value)); break;
        case SND_TAG_VOLLFOLEN: r->volumeLfoLength = (uint8_t)v; break;
        case SND_TAG_VOLLFORAND: r->volumeLfoRandom = (uint8_t)v; break;
        case SND_TAG_PITCHLFO: r->pitchLfo = reinterpret_cast<const int8_t *>(offsetFrom(t.payload, t.value)); break;
        case SND_TAG_PITCHLFOLEN: r->pitchLfoLength = (uint8_t)v; break;
        case SND_TAG_PITCHLFODEPTH: r->pitchLfoDepth = (int16_t)v; break;
        case SND_TAG_PITCHLFORAND: r->pitchLfoRandom = (uint8_t)v; break;
        case SND_TAG_SOUNDRANDPITCH: r->soundRandomPitch = (uint16_t)v; break;
        case SND_TAG_SPARE37: r->spare37 = (uint8_t)v; break;
        case SND_TAG_SPARE128: r->spare128 = (uint8_t)v; break;
        case SND_TAG_CHANNELS: r->channels = (uint8_t)v; break;
        case SND_TAG_RATE: r->rate = (uint16_t)v; break;
        case SND_TAG_COUNT: r->sampleCount = v; break;
        case SND_TAG_LOOPSTART: r->loopStart = v; break;
        case SND_TAG_LOOPEND: r->loopEnd = v; break;
        case SND_TAG_DATA0: r->dataOffset[0] = v; break;
        case SND_TAG_DATA1: r->dataOffset[1] = v; break;
        case SND_TAG_DATA2: r->dataOffset[2] = v; break;
        case SND_TAG_DATA3: r->dataOffset[3] = v; break;
        case SND_TAG_DATAADDR: r->dataAddress = t.payload; break;
        case SND_TAG_ROUTE: r->route = (uint16_t)v; r->haveRoute = 1; break;
        case SND_TAG_OLDROUTE: r->oldRoute = (uint16_t)v; r->haveOldRoute = 1; break;
        case SND_TAG_CODEC: r->codec = (uint8_t)v; break;
        default:
            if (t.tag >= SND_TAG_CODECTABLE0 && t.tag < SND_TAG_CODECTABLE0 + 4) {
                r->codecTable[t.tag - SND_TAG_CODECTABLE0] = t.payload;
                r->codecTableLength[t.tag - SND_TAG_CODECTABLE0] = (uint16_t)t.length;
            } else if (t.tag >= SND_TAG_CHANVALUE0 && t.tag < SND_TAG_CHANVALUE0 + 4) {
                r->channelValue[t.tag - SND_TAG_CHANVALUE0] = v;
            }
            // Other tags of 0..37 and 128..167 are kept by nobody; the
            // rest are skipped by their length.
            break;
        }
    }
    // The old word is used only when the new one is missing or zero. Its low two bits and 0x40
    // carry over and 0x80 becomes 0x20, so 0xC1 turns into 0x61.
    if ((!r->haveRoute || r->route == 0) && r->haveOldRoute) {
        uint16_t o = r->oldRoute;
        r->route = (uint16_t)((o & 0x03) | ((o & 0x80) ? 0x20 : 0) | (o & 0x40));
    }
    return t.tag == SND_ITEM_NEXTREGION ? 1 : 0;
}

// Gives the bytes of one channel. Codec 10 packs 28 samples into 15 bytes and rounds up to whole
// blocks, so 29 samples take 30 bytes. For the codecs that return 0 no size follows from the
// count, and validation then checks only where the data starts.
int64_t SND_databytes(int codec, int64_t count)
{
    switch (codec) {
    case 9: return count;
    case 10: return (count + 27) / 28 * 15;
    case 4: case 14: case 15: case 16: case 64: return 0;
    default: return count * 2;
    }
}

int SND_validatebank(const void *imagev, size_t size, const char **why)
{
    const uint8_t *image = static_cast<const uint8_t *>(imagev);
    const char *dummy;
    const char **reason = why ? why : &dummy;
    if (!image || size < 20) {
        *reason = "shorter than the bank header";
        return SND_ERR_BAD;
    }
    if (bytes::getLE32(image) == 0) {
        *reason = "first word is zero";
        return SND_ERR_BAD;
    }
    int n = bytes::getLE16(image + 6);
    if (20 + 4 * (size_t)n > size) {
        *reason = "sound offsets past the end";
        return SND_ERR_BAD;
    }
    for (int i = 0; i < n; i++) {
        uint32_t off = bytes::getLE32(image + 20 + 4 * i);
        // A zero offset marks a number without a sound; SND_banksound returns null for it.
        if (off == 0)
            continue;
        // Offsets count from their own table entry: entry 2 with offset 100 starts at 20 + 8 + 100
        // = 128.
        uint64_t start = 20 + 4 * (uint64_t)i + off;
        if (start + 4 > size) {
            *reason = "a sound starts outside the image";
            return SND_ERR_BAD;
        }
        SndCursor c = {image + start + 4, image + size};
        SndRegion r;
        // Each pass consumes at least one byte or fails, so the loop ends even on damaged data.
        for (;;) {
            int more = SND_parseregion(&c, &r);
            if (more < 0) {
                *reason = "a tag runs past the end";
                return SND_ERR_BAD;
            }
            // Has to precede the data check below, which uses the channel number as an index into
            // four offsets.
            if (r.channels < 1 || r.channels > 4) {
                *reason = "a channel count outside 1..4";
                return SND_ERR_BAD;
            }
            if ((r.volumeCurve && !within(image, size, r.volumeCurve, 128)) ||
                (r.bendCurve && !within(image, size, r.bendCurve, 128))) {
                *reason = "a curve outside the image";
                return SND_ERR_BAD;
            }
            if (r.envelopePoints < 1 ||
                (r.envelope != SND_defaultenvelope && !within(image, size, r.envelope, 8 * (int64_t)r.envelopePoints))) {
                *reason = "an envelope outside the image";
                return SND_ERR_BAD;
            }
            if ((r.volumeLfo && !within(image, size, reinterpret_cast<const uint8_t *>(r.volumeLfo), r.volumeLfoLength)) ||
                (r.pitchLfo && !within(image, size, reinterpret_cast<const uint8_t *>(r.pitchLfo), r.pitchLfoLength))) {
                *reason = "an LFO table outside the image";
                return SND_ERR_BAD;
            }
            if (r.sampleCount < 0) {
                *reason = "a negative sample count";
                return SND_ERR_BAD;
            }
            int64_t bytes = SND_databytes(r.codec, r.sampleCount);
            for (int ch = 0; ch < r.channels; ch++) {
                // The negative test comes first because the cast would turn a negative offset into
                // a huge one. The sum is formed in 64 bits and cannot wrap.
                if (r.dataOffset[ch] < 0 || (uint64_t)r.dataOffset[ch] + (uint64_t)bytes > size) {
                    *reason = "sample data outside the image";
                    return SND_ERR_BAD;
                }
            }
            if (more == 0)
                break;
        }
    }
    *reason = "";
    return 0;
}

// Checks the index but not the offset against the image size, which it isn't given, so the image
// must have passed SND_validatebank.
const uint8_t *SND_banksound(const void *imagev, int i)
{
    const uint8_t *image = static_cast<const uint8_t *>(imagev);
    if (!image || i < 0 || i >= bytes::getLE16(image + 6))
        return nullptr;
    uint32_t off = bytes::getLE32(image + 20 + 4 * i);
    if (off == 0)
        return nullptr;
    return image + 20 + 4 * (size_t)i + off;
}

const uint8_t *SND_slotsound(int bank, int i, SndCursor *c)
{
    if (bank < 0 || bank >= SND_options.bankSlots || !SND_lib.banks || !SND_lib.banks[bank].image)
        return nullptr;
    const SndBankSlot &s = SND_lib.banks[bank];
    const uint8_t *p = SND_banksound(s.image, i);
    if (p && c) {
        // Skips the four bytes that precede the first tag, just as validation does.
        c->p = p + 4;
        c->end = s.image + s.size;
    }
    return p;
}

int SND_checkbank(int slot)
{
    // Tested first because the bank table is null while the library is stopped.
    if (!SND_lib.started)
        return SND_ERR_NOTSTARTED;
    if (slot < 0 || slot >= SND_options.bankSlots || !SND_lib.banks[slot].image)
        return SND_ERR_BAD;
    if (SND_lib.banks[slot].busy)
        return SND_ERR_BUSY;
    return 0;
}

namespace {

// Runs f on every region of every sound of a registered bank.
template <typename F> void forEachRegion(int bank, F f)
{
    // The slot's image and size must already be stored, as SND_slotsound reads them from there;
    // SND_loadbank fills them before its upload walk.
    int sounds = bytes::getLE16(SND_lib.banks[bank].image + 6);
    for (int i = 0; i < sounds; i++) {
        SndCursor c;
        if (!SND_slotsound(bank, i, &c))
            continue;
        SndRegion r;
        int more;
        do {
            more = SND_parseregion(&c, &r);
            if (more >= 0)
                f(r);
        } while (more > 0);
    }
}

} // namespace

// Success is a positive value but not the slot number, which goes out through the handle. On
// failure the handle is left untouched.
int SND_loadbank(int *handle, const void *image, size_t size)
{
    if (!SND_lib.started)
        return SND_ERR_NOTSTARTED;
    SND_lock();
    int slot = -1;
    for (int i = 0; i < SND_options.bankSlots; i++) {
        // A null image is what marks a slot as free.
        if (!SND_lib.banks[i].image) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        SND_unlock();
        return SND_ERR_NOSLOT;
    }
    if (SND_validatebank(image, size, nullptr) != 0) {
        SND_unlock();
        return SND_ERR_BAD;
    }
    SndBankSlot &s = SND_lib.banks[slot];
    s.image = static_cast<const uint8_t *>(image);
    s.size = size;
    // While this is set SND_checkbank reports the bank as busy and SND_unloadbank refuses it, so
    // no image disappears in the middle of an upload.
    s.busy = 1;
    if (handle)
        *handle = slot;
    // Whole samples for static hardware buffers are uploaded region by
    // region; the software routes read the image in place.
    forEachRegion(slot, [&](const SndRegion &r) { SND_hwupload(&r, s.image, s.image + s.size); });
    s.busy = 0;
    // Set again on each load because SND_init clears the library state; without it SND_shutdown
    // would not unload the banks.
    SND_lib.bankShutdown = unloadAll;
    SND_unlock();
    return 8;
}

int SND_unloadbank(int bank)
{
    if (!SND_lib.started)
        return SND_ERR_NOTSTARTED;
    if (bank == -1) {
        for (int i = 0; i < SND_options.bankSlots; i++)
            if (SND_lib.banks[i].image)
                SND_unloadbank(i);
        return 0;
    }
    if (bank < 0 || bank >= SND_options.bankSlots || !SND_lib.banks[bank].image || SND_lib.banks[bank].busy)
        return SND_ERR_BAD;
    SND_lock();
    // Voices go first because they may still be reading the image. The hardware samples follow
    // while the slot still has its image, which the walk needs. Once this function returns 0 the
    // slot no longer refers to the caller's memory.
    SND_stopbankvoices(bank);
    if (SND_hwsamples() > 0)
        forEachRegion(bank, [](const SndRegion &r) { SND_hwunload(r.start); });
    SND_lib.banks[bank].image = nullptr;
    SND_lib.banks[bank].size = 0;
    SND_unlock();
    return 0;
}

// Start with a cursor of 0 and call again for the next match; routes are tried in list order and 0
// means there are no more.
int SND_nextroute(int *cursor, int a, int channels)
{
    for (int i = *cursor; i < SND_options.routeCount && i < 12; i++) {
        int b = SND_options.routes[i];
        if (b == 0)
            break;
        int res;
        // A flag group the sound leaves empty accepts whatever the route has. A sound asking only
        // for 0x20 matches route 0x24 and gets 0x24; against 0x91 it shares no output flag and
        // moves on.
        if (a & SND_ROUTE_KINDS) {
            if (!(a & b & SND_ROUTE_KINDS))
                continue;
            res = a & b & SND_ROUTE_KINDS;
        } else {
            res = b & SND_ROUTE_KINDS;
        }
        if (a & SND_ROUTE_OUTPUTS) {
            if (!(a & b & SND_ROUTE_OUTPUTS))
                continue;
            res |= a & b & SND_ROUTE_OUTPUTS;
        } else {
            res |= b & SND_ROUTE_OUTPUTS;
        }
        // Static or streamed only has a meaning for hardware routes, so these bits are neither
        // compared nor returned for others.
        if (b & SND_ROUTE_HARDWARE) {
            if (a & 0x03) {
                if (!(a & b & 0x03))
                    continue;
                res |= a & b & 0x03;
            } else {
                res |= b & 0x03;
            }
        }
        // Tested on the combined result, since a sound that names no output may only now have
        // picked up a positional one from the route.
        if (channels > 1 && (res & (SND_ROUTE_POS40 | SND_ROUTE_POS80)))
            continue;
        *cursor = i + 1;
        return res;
    }
    *cursor = SND_options.routeCount;
    return 0;
}
