/*
 * Finds members in a BIG archive image in memory and returns pointers into that image, so results
 * last as long as the image does. Both directory forms go through walk, which decodes one entry at
 * a time and hands it to a visitor. The name, index and counting functions differ in that visitor
 * and in the byte limit they pass. The pointer and offset lookups also leave the member's size in
 * BIG_lastsize, which the next such lookup overwrites. BIG_walkbegin and BIG_walknext keep their
 * position in the caller's BIG_walk instead, and rely on the one validation made at the start.
 */
#include "cmn/big.h"

#include "cmn/bytes.h"

#include <cstring>

int BIG_lastsize = 0;

namespace {

// One decoded directory entry. The name still points into the image and nameLength leaves out its
// terminator.
struct Entry {
    const char *name;
    size_t nameLength;
    uint32_t offset;
    uint32_t size;
};

// Walks the directory of an image; limit is the number of bytes known to be
// present (SIZE_MAX when only the header size is known). Calls visit for
// each entry until it answers true; returns whether one did.
template <typename Visit> bool walk(const void *image, size_t limit, Visit visit)
{
    if (!image)
        return false;
    const auto *p = static_cast<const uint8_t *>(image);
    int form = BIG_identify(image);
    if (form == BIG_FORM_NONE)
        return false;
    size_t end = (size_t)(uint32_t)BIG_headersize(image);
    if (end > limit)
        end = limit;
    // An entry is two numbers followed by a terminated name: 3 + 3 bytes in the C0 FB form, 4 + 4
    // in BIGF. The first one starts after a header of 6 or 16 bytes.
    size_t fixed = form == BIG_FORM_C0FB ? 6 : 8;
    size_t pos = form == BIG_FORM_C0FB ? 6 : 16;
    // Written as a subtraction after pos < end, so the unsigned difference cannot wrap. At least
    // one byte must remain for the name's terminator.
    while (pos < end && end - pos > fixed) {
        Entry e;
        if (form == BIG_FORM_C0FB) {
            e.offset = bytes::getBE24(p + pos);
            e.size = bytes::getBE24(p + pos + 3);
        } else {
            e.offset = bytes::getBE32(p + pos);
            e.size = bytes::getBE32(p + pos + 4);
        }
        e.name = reinterpret_cast<const char *>(p + pos + fixed);
        e.nameLength = strnlen(e.name, end - pos - fixed);
        if (pos + fixed + e.nameLength >= end)
            return false; // the name runs out of the directory
        if (visit(e))
            return true;
        pos += fixed + e.nameLength + 1;
    }
    return false;
}

// Lengths are compared first, so a prefix does not match. Only A to Z are folded, independent of
// the locale.
bool sameName(const Entry &e, const char *name)
{
    size_t n = std::strlen(name);
    if (n != e.nameLength)
        return false;
    for (size_t i = 0; i < n; i++) {
        unsigned char a = (unsigned char)e.name[i], b = (unsigned char)name[i];
        if (a >= 'A' && a <= 'Z')
            a = (unsigned char)(a + 32);
        if (b >= 'A' && b <= 'Z')
            b = (unsigned char)(b + 32);
        if (a != b)
            return false;
    }
    return true;
}

// A null name selects by index. With duplicate names the first in directory order wins. found
// stays unset when the answer is false.
bool find(const void *image, size_t limit, const char *name, int index, Entry &found)
{
    int i = 0;
    return walk(image, limit, [&](const Entry &e) {
        if (name ? sameName(e, name) : i == index) {
            found = e;
            return true;
        }
        i++;
        return false;
    });
}

bool inside(const Entry &e, size_t imageSize)
{
    // Subtracting avoids an overflow of offset + size. In an image of 100 bytes, offset 90 with
    // size 10 passes and size 11 fails.
    return e.offset <= imageSize && e.size <= imageSize - e.offset;
}

void *member(void *image, size_t limit, const char *name, int index, bool sized)
{
    Entry e;
    // Cleared before the search, so a failed lookup leaves 0 and not the size of an earlier
    // member.
    BIG_lastsize = 0;
    if (!find(image, limit, name, index, e) || e.offset == 0 || (sized && !inside(e, limit)))
        return nullptr;
    BIG_lastsize = (int)e.size;
    return static_cast<uint8_t *>(image) + e.offset;
}

} // namespace

int BIG_identify(const void *image)
{
    if (!image)
        return BIG_FORM_NONE;
    const auto *p = static_cast<const uint8_t *>(image);
    if (p[0] == 0xC0 && p[1] == 0xFB)
        return BIG_FORM_C0FB;
    if (std::memcmp(p, "BIGF", 4) == 0)
        return BIG_FORM_BIGF;
    return BIG_FORM_NONE;
}

int BIG_headersize(const void *image)
{
    const auto *p = static_cast<const uint8_t *>(image);
    switch (BIG_identify(image)) {
    case BIG_FORM_C0FB:
        // The C0 FB length field does not count its first four bytes: a field of 20 puts the
        // directory's end at byte 24.
        return bytes::getBE16(p + 2) + 4;
    case BIG_FORM_BIGF:
        return (int)bytes::getBE32(p + 12);
    default:
        return 0;
    }
}

int BIG_count(const void *image)
{
    const auto *p = static_cast<const uint8_t *>(image);
    switch (BIG_identify(image)) {
    case BIG_FORM_C0FB:
        return bytes::getBE16(p + 4);
    case BIG_FORM_BIGF:
        return (int)bytes::getBE32(p + 8);
    default:
        return 0;
    }
}

const char *BIG_findentry(const void *image, const char *name, int index, uint32_t *offset, uint32_t *size)
{
    Entry e;
    bool ok = find(image, SIZE_MAX, name, index, e);
    if (offset)
        *offset = ok ? e.offset : 0;
    if (size)
        *size = ok ? e.size : 0;
    return ok ? e.name : nullptr;
}

const char *BIG_locateentry(const void *image, const char *name, int index, uint32_t *offset, uint32_t *size)
{
    return BIG_findentry(image, name, index, offset, size);
}

uint32_t BIG_entryoffset(const void *image, const char *name)
{
    Entry e;
    BIG_lastsize = 0;
    // A null name has to be stopped here, because find would take it as a request for index 0.
    if (!name || !find(image, SIZE_MAX, name, 0, e) || e.offset == 0)
        return 0;
    BIG_lastsize = (int)e.size;
    return e.offset;
}

void *BIG_entrybyindex(void *image, int index)
{
    return member(image, SIZE_MAX, nullptr, index, false);
}

void *BIG_entrybyname(void *image, const char *name)
{
    return member(image, SIZE_MAX, name, 0, false);
}

void *BIG_findbyname(void *image, const char *name)
{
    if (!name) {
        BIG_lastsize = 0;
        return nullptr;
    }
    return BIG_entrybyname(image, name);
}

// Cuts the list in place by putting a terminator over one comma at a time, so the list must be
// writable. out needs one slot per name, which is the number of commas plus one: "a,,b" fills
// three slots. BIG_lastsize ends up describing the last name.
void *BIG_locatemany(void *image, char *list, void **out)
{
    void *last = nullptr;
    if (!list)
        return nullptr;
    char *name = list;
    for (;;) {
        char *comma = std::strchr(name, ',');
        if (comma)
            *comma = '\0';
        last = BIG_findbyname(image, name);
        *out++ = last;
        if (!comma)
            break;
        *comma = ',';
        name = comma + 1;
    }
    return last;
}

char *BIG_entryname(const void *image, int index, char *buffer, size_t bufferSize)
{
    if (!buffer || bufferSize == 0)
        return nullptr;
    buffer[0] = '\0';
    Entry e;
    // A name that does not fit with its terminator is refused, not shortened: 11 characters need a
    // buffer of 12.
    if (!find(image, SIZE_MAX, nullptr, index, e) || e.nameLength >= bufferSize)
        return nullptr;
    std::memcpy(buffer, e.name, e.nameLength + 1);
    return buffer;
}

int BIG_validate(const void *image, size_t imageSize)
{
    // Six bytes cover the C0 FB header. BIGF needs 16, since its count and header size are read
    // from bytes 8 to 15.
    if (!image || imageSize < 6)
        return 0;
    int form = BIG_identify(image);
    if (form == BIG_FORM_NONE || (form == BIG_FORM_BIGF && imageSize < 16))
        return 0;
    size_t header = (size_t)(uint32_t)BIG_headersize(image);
    size_t first = form == BIG_FORM_C0FB ? 6 : 16;
    if (header < first || header > imageSize)
        return 0;
    // Every entry whole inside the directory and every member inside the
    // image; the walk must consume the directory exactly to the last entry.
    bool bad = false;
    // Recomputes where the walk ended. A BIGF directory with one 5-letter name ends at 16 + 8 + 5
    // + 1 = 30, so a header size of up to 38 is accepted and 39 is refused.
    size_t seen = first;
    size_t fixed = form == BIG_FORM_C0FB ? 6 : 8;
    uint32_t entries = 0;
    walk(image, imageSize, [&](const Entry &e) {
        if (!inside(e, imageSize))
            bad = true;
        seen += fixed + e.nameLength + 1;
        entries++;
        // Answering true stops the walk at the first member that lies outside.
        return bad;
    });
    // Trailing bytes shorter than an entry are padding; anything else in the
    // directory that the walk could not read is damage. A count field that
    // disagrees with the directory is damage too: whoever trusted it would
    // read past the entries or miss some.
    return !bad && seen <= header && header - seen <= fixed && entries == (uint32_t)BIG_count(image);
}

int BIG_walkbegin(BIG_walk *w, void *image, size_t imageSize)
{
    if (!w)
        return 0;
    *w = BIG_walk{};
    // The state was zeroed just before, so after a refusal image stays null and BIG_walknext
    // answers 0.
    if (!BIG_validate(image, imageSize))
        return 0;
    w->image = static_cast<uint8_t *>(image);
    w->form = BIG_identify(image);
    w->pos = w->form == BIG_FORM_C0FB ? 6 : 16;
    w->end = (size_t)(uint32_t)BIG_headersize(image);
    return 1;
}

int BIG_walknext(BIG_walk *w, BIG_member *m)
{
    if (!w || !w->image || !m)
        return 0;
    // The archive was validated: every entry lies whole in the directory and
    // every member inside the image.
    const size_t fixed = w->form == BIG_FORM_C0FB ? 6 : 8;
    // The same stop test as in walk, so padding at the end of the directory is not read as an
    // entry.
    if (w->pos >= w->end || w->end - w->pos <= fixed)
        return 0;
    const uint8_t *p = w->image + w->pos;
    uint32_t offset = w->form == BIG_FORM_C0FB ? bytes::getBE24(p) : bytes::getBE32(p);
    m->size = w->form == BIG_FORM_C0FB ? bytes::getBE24(p + 3) : bytes::getBE32(p + 4);
    m->name = reinterpret_cast<const char *>(p + fixed);
    m->data = offset ? w->image + offset : nullptr;
    m->index = w->index++;
    // strlen needs no limit because validation found each name's terminator. The image must
    // therefore stay unchanged while the walk runs.
    w->pos += fixed + std::strlen(m->name) + 1;
    return 1;
}

void *BIG_entrybyindexsized(void *image, size_t imageSize, int index)
{
    return BIG_validate(image, imageSize) ? member(image, imageSize, nullptr, index, true) : nullptr;
}

// Validates the whole archive on each call, so a loop over many members is cheaper through
// BIG_walkbegin.
void *BIG_entrybynamesized(void *image, size_t imageSize, const char *name)
{
    if (!name || !BIG_validate(image, imageSize)) {
        BIG_lastsize = 0;
        return nullptr;
    }
    return member(image, imageSize, name, 0, true);
}
