// Front-end utilities.
#include "frontend/framework/feutil.h"

#include <cstring>

#include "frontend/fer.h"
#include "frontend/feres.h"
#include "shell/options.h"

namespace {

// Converts text between 8-bit and 16-bit forms, packs four characters into ids, parses numbers,
// tests rectangles, splits paths and wraps text to a pixel width. The string and number routines
// are templates behind pairs of thin functions, so both character widths follow the same rules.
// Temporary strings live in one static area and must be copied if they are to be kept. For
// wrapping, FEUTIL_splitText measures the reference letter, FEUTIL_splitLines finds the breaks
// using it, and FEUTIL_freeLines releases the lines.
constexpr int RING_BUFFERS = 8;
constexpr int RING_CHARS = 256;
constexpr int AREA_BYTES = 4096;

// The narrow result and the ring share one static area.
union {
    // Both members take 4096 bytes (8 x 256 x 2), so writing a narrow result overwrites the ring
    // texts from the first buffer on, and the ring overwrites the narrow result.
    char narrow[AREA_BYTES];
    char16_t ring[RING_BUFFERS][RING_CHARS];
} area;
int ringIndex;

// Shifts the characters in from the left, so "AB" becomes 0x41422020. Once the terminator is met,
// ended stays set and nothing behind it is read.
template <typename C> uint32_t toId(const C *text)
{
    if (!text || !text[0] || (text[0] == '0' && !text[1]))
        return 0;
    uint32_t id = 0;
    bool ended = false;
    for (int i = 0; i < 4; i++) {
        if (!ended && !text[i])
            ended = true;
        id = (id << 8) | (ended ? 0x20u : (uint8_t)text[i]);
    }
    return id;
}

template <typename C> int length(const C *text)
{
    int n = 0;
    while (text[n])
        n++;
    return n;
}

// A digit too large for the base gives 0 like any other foreign character: "7" in base 2 is worth
// 0.
template <typename C> int digitValue(C c, int base)
{
    int v;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    else
        return 0;
    return v < base ? v : 0;
}

// text[0..position-1] read backwards: the last character is worth 1.
template <typename C> int digits(const C *text, int position, int base)
{
    // Each position from the end (1 = the last character) is worth base to
    // the power (position - 1); sums wrap without an overflow check.
    unsigned value = 0, scale = 1;
    for (int p = position - 1; p >= 0; p--) {
        value += (unsigned)digitValue(text[p], base) * scale;
        scale *= (unsigned)base;
    }
    return (int)value;
}

// The sign comes off before the prefix is looked at, so "-0x10" gives -16. A leading 0 without a
// prefix letter stays decimal: "012" is 12.
template <typename C> int parse(const C *text)
{
    if (!text)
        return 0;
    bool negative = false;
    if (text[0] == '-') {
        negative = true;
        text++;
    }
    int base = 10;
    if (text[0] == '0' && text[1]) {
        const C p = text[1];
        if (p == 'b' || p == 'B')
            base = 2;
        else if (p == 'o' || p == 'O')
            base = 8;
        else if (p == 'x' || p == 'X')
            base = 16;
        if (base != 10)
            text += 2;
    }
    const int v = digits(text, length(text), base);
    // Negating as unsigned keeps the most negative value free of signed overflow.
    return negative ? (int)(0u - (unsigned)v) : v;
}

} // namespace

void FEUTIL_strToWide(const char *text, char16_t *out, int n)
{
    if (!out)
        return;
    int i = 0;
    // The step through uint8_t stops sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9. A null
    // text gives an empty string.
    for (; text && i < n && text[i]; i++)
        out[i] = (char16_t)(uint8_t)text[i];
    out[i] = 0;
}

// A result lasts until the eighth call after it, or until FEUTIL_wideToStr writes over the shared
// area.
const char16_t *FEUTIL_tempWide(const char *text)
{
    char16_t *out = area.ring[ringIndex];
    ringIndex = (ringIndex + 1) % RING_BUFFERS;
    FEUTIL_strToWide(text, out, RING_CHARS - 1);
    return out;
}

// A text from the ring may be passed in: each byte is written at or before the character being
// read, so nothing unread is lost. Null gives an empty string.
const char *FEUTIL_wideToStr(const char16_t *text)
{
    int i = 0;
    for (; text && i < AREA_BYTES - 1 && text[i]; i++)
        area.narrow[i] = (char)(text[i] & 0xFF);
    area.narrow[i] = 0;
    return area.narrow;
}

uint32_t FEUTIL_strToId(const char *text) { return toId(text); }
uint32_t FEUTIL_wideToId(const char16_t *text) { return toId(text); }

// Padding blanks are kept, so an id made from "AB" comes back as "AB" and two blanks; id 0 gives
// an empty string.
void FEUTIL_idToStr(uint32_t id, char *out)
{
    for (int i = 0; i < 4; i++)
        out[i] = (char)(id >> (24 - 8 * i));
    out[4] = 0;
}

// Changes only a to z and works in place, since each character is read before it is written. The
// text must not be null.
void FEUTIL_strUpper(char *out, const char *text)
{
    int i = 0;
    for (; text[i]; i++)
        out[i] = (text[i] >= 'a' && text[i] <= 'z') ? (char)(text[i] - 'a' + 'A') : text[i];
    out[i] = 0;
}

void FEUTIL_copyName(char *out, const char *name, int n)
{
    int i = 0;
    for (; name && i < n && name[i]; i++)
        out[i] = name[i];
    out[i] = 0;
}

int FEUTIL_signed11(uint32_t bits)
{
    // Bit 10 is the sign: 0x3FF is 1023, 0x400 is -1024 and 0x7FF is -1.
    bits &= 0x7FF;
    return (bits & 0x400) ? (int)bits - 0x800 : (int)bits;
}

int FEUTIL_parseDigits(const char16_t *text, int position, int base) { return digits(text, position, base); }
int FEUTIL_parseDigitsA(const char *text, int position, int base) { return digits(text, position, base); }
int FEUTIL_parseInt(const char16_t *text) { return parse(text); }
int FEUTIL_parseIntA(const char *text) { return parse(text); }
int FEUTIL_atoi(const char *text) { return FEUTIL_parseIntA(text); }

// Multiplies as unsigned, so large results wrap; n of 0 or less gives 1.
int FEUTIL_ipow(int a, int n)
{
    unsigned r = 1;
    for (int i = 0; i < n; i++)
        r *= (unsigned)a;
    return (int)r;
}

// Gathers the digits without the point and divides by ten for each place after it: "1.05" collects
// "105" and divides by 100. Leading zeros are not collected, but those after the point still raise
// the divisor, so "0.05" is 5 / 100.
float FEUTIL_parseDecimal(const char *text)
{
    char collected[64];
    int n = 0;
    bool fraction = false, significant = false, fractionSignificant = false;
    float divisor = 1.0f;
    for (const char *p = text; p && *p; p++) {
        const char c = *p;
        if (c == '.') {
            fraction = true;
            continue;
        }
        if (fraction) {
            divisor *= 10.0f;
            if (c == '0' && !significant && !fractionSignificant)
                continue;
            fractionSignificant = true;
        } else if (c == '0' && !significant) {
            continue;
        }
        if (c != '-')
            significant = true;
        if (n < 63)
            collected[n++] = c;
    }
    collected[n] = 0;
    const int v = FEUTIL_parseIntA(collected);
    return divisor != 1.0f ? (float)v / divisor : (float)v;
}

int FEUTIL_intersectRect(const FERect *a, const FERect *b, FERect *out)
{
    // Edges are inclusive: rectangles that merely touch intersect, in an area of no width or
    // height. Without an intersection out receives a.
    if (a->x1 <= b->x2 && a->x2 >= b->x1 && a->y1 <= b->y2 && a->y2 >= b->y1) {
        // Built apart from out, so out may be the same rectangle as a or b.
        FERect r;
        r.x1 = a->x1 > b->x1 ? a->x1 : b->x1;
        r.y1 = a->y1 > b->y1 ? a->y1 : b->y1;
        r.x2 = a->x2 < b->x2 ? a->x2 : b->x2;
        r.y2 = a->y2 < b->y2 ? a->y2 : b->y2;
        *out = r;
        return 1;
    }
    *out = *a;
    return 0;
}

int FEUTIL_forwardIntersect(const FERect *a, const FERect *b, FERect *out) { return FEUTIL_intersectRect(a, b, out); }

// Edges count as inside. c1 must hold the smaller x and y, otherwise no point matches.
int FEUTIL_pointInRect(const FEPoint *c1, const FEPoint *c2, const FEPoint *p)
{
    return c1->x <= p->x && p->x <= c2->x && c1->y <= p->y && p->y <= c2->y;
}

float FEUTIL_bezier(float t, const float *p)
{
    // The end points are returned exactly, without rounding. Between them the four values are
    // weighted; at t = 0.5 the weights are 1/8, 3/8, 3/8 and 1/8.
    if (t == 0.0f)
        return p[0];
    if (t == 1.0f)
        return p[3];
    const float u = 1.0f - t;
    return u * u * u * p[0] + 3.0f * t * u * u * p[1] + 3.0f * t * t * u * p[2] + t * t * t * p[3];
}

namespace {
const char *fileStart(const char *path)
{
    const char *file = path;
    for (const char *p = path; *p; p++)
        if (*p == '\\' || *p == '/')
            file = p + 1;
    return file;
}
} // namespace

void FEUTIL_stripPath(const char *path, char *out)
{
    const char *file = fileStart(path);
    // memmove, because out may be the buffer that holds path.
    std::memmove(out, file, std::strlen(file) + 1);
}

void FEUTIL_splitPath(const char *path, char *directory, char *file)
{
    // A separator in the first position is not taken as one.
    const char *start = path;
    // Starting at the second character makes "/a.txt" a file with an empty directory, while
    // FEUTIL_stripPath gives "a.txt" for it. An empty path starts at its terminator.
    for (const char *p = path + (path[0] ? 1 : 0); *p; p++)
        if (*p == '\\' || *p == '/')
            start = p + 1;
    const size_t dirLength = (size_t)(start - path);
    const size_t fileLength = std::strlen(start);
    // The file is copied before the directory is ended: when directory is the path's own buffer,
    // that zero lands on the first character of the file.
    if (file)
        std::memmove(file, start, fileLength + 1);
    if (directory) {
        std::memmove(directory, path, dirLength);
        directory[dirLength] = 0;
    }
}

// ---------------------------------------------------------------------------
// Word wrap.

namespace {

constexpr int LANGUAGE_HEBREW = 10;
constexpr int LANGUAGE_KOREAN = 12;

// Shared by FEUTIL_splitText, which sets it, and FEUTIL_splitLines, which subtracts it; it holds
// for the font current at that time.
float widthOfW; // measured at the start of every split

bool hebrew() { return OPTIONS_getLanguageDefault() == LANGUAGE_HEBREW; }

float measure(const char16_t *text)
{
    float w = 0;
    FER_measureText(text, nullptr, nullptr, &w, nullptr);
    return w;
}

int wideLength(const char16_t *text)
{
    int n = 0;
    while (text[n])
        n++;
    return n;
}

char16_t *newLine(const char16_t *from, int length)
{
    auto *line = static_cast<char16_t *>(FERES_alloc((length + 1) * (int)sizeof(char16_t), "splitt"));
    if (!line)
        return nullptr;
    for (int i = 0; i < length; i++)
        line[i] = from[i] == u'_' ? u' ' : from[i];
    line[length] = 0;
    return line;
}

// Characters that stay at the end of a full line even though they pass the width, so that no line
// starts with them; 0x3002 and 0x3001 are the ideographic full stop and comma.
bool mayHang(char16_t c) { return c == u'.' || c == u',' || c == u'?' || c == 0x3002 || c == 0x3001; }

} // namespace

// Needs widthOfW measured in the current font, as FEUTIL_splitText does before the call. Each
// round takes one line from s; lineLength characters are kept and next is where the following line
// starts.
void FEUTIL_splitLines(const char16_t *text, float width, int *count, char16_t **lines, int mode, int maximum)
{
    const bool inHebrew = hebrew();
    const char16_t *s = text;
    while (s && *count < maximum) {
        const float spaceWidth = measure(u" ");
        int lineLength = -1, next = -1;       // the break taken
        int candLength = -1, candNext = -1;   // the last place a break may go
        float used = 0;
        for (int i = 0;; i++) {
            const char16_t c = s[i];
            if (c == 0) {
                lineLength = next = i;
                break;
            }
            if (c == u'\r') {
                lineLength = i;
                next = s[i + 1] == u'\n' ? i + 2 : i + 1;
                break;
            }
            if (c == u'\n') {
                lineLength = i;
                next = i + 1;
                break;
            }
            if (c == u'\\' && s[i + 1] == u'n') {
                lineLength = i;
                next = i + 2;
                break;
            }
            if (mode == 1 && c == u'?' && !inHebrew) {
                lineLength = next = i + 1;
                break;
            }
            float advance;
            if (c == u'_') {
                advance = spaceWidth;
            } else {
                // The advance of a character is the width of it with a W behind it, less the W
                // alone.
                const char16_t pair[3] = {c, u'W', 0};
                advance = measure(pair) - widthOfW;
            }
            // A character that takes no room can neither fill the line nor become a break.
            if (advance <= 0)
                continue;
            // The comparison is strict: with width 100 and 90 used, an advance of 10 no longer
            // fits.
            if (used + advance < width) {
                used += advance;
                if (c == u' ' || c == u'\t') {
                    candLength = i;
                    candNext = i + 1;
                } else if (c == u'.' || c == u',' || (c == u'?' && !inHebrew)) {
                    candLength = candNext = i + 1;
                }
                continue;
            }
            if (mayHang(c)) {
                used += advance;
                candLength = candNext = i + 1;
                continue;
            }
            // In "one two", when "two" does not fit, candLength is 3 and candNext 4, so the blank
            // belongs to neither line.
            if (candLength >= 0) {
                lineLength = candLength;
                next = candNext;
            } else if (i == 0) {
                // Wider than the whole width: it stands on a line of its own.
                lineLength = next = 1;
            } else {
                // No break place so far: the word is cut before the character that does not fit.
                lineLength = next = i;
            }
            break;
        }
        char16_t *line = newLine(s, lineLength);
        // Without memory the lines made so far stay valid and counted, and the rest of the text is
        // left out.
        if (!line)
            return;
        lines[(*count)++] = line;
        // A break at the very end adds no empty line: "a\n" is one line, "a\n\nb" is three.
        s = s[next] ? s + next : nullptr;
    }
}

int FEUTIL_splitText(const char16_t *text, float width, int *count, char16_t **lines, int mode, int maximum)
{
    *count = 0;
    if (!text || !lines || maximum <= 0)
        return 0;
    const bool inHebrew = hebrew();
    if (inHebrew || OPTIONS_getLanguage(OPTIONS_getCurrent()) == LANGUAGE_KOREAN)
        width *= 0.9f;
    const int length = wideLength(text);
    if (length == 0) {
        if ((lines[0] = newLine(text, 0)))
            *count = 1;
        return *count;
    }
    widthOfW = measure(u"W");
    if (length <= 2) {
        if ((lines[0] = newLine(text, length)))
            *count = 1;
        return *count;
    }
    FEUTIL_splitLines(text, width, count, lines, mode, maximum);
    // The breaks are found in reading order first; only the finished line pointers are swapped.
    if (inHebrew && *count >= 2) {
        for (int a = 0, b = *count - 1; a < b; a++, b--) {
            char16_t *t = lines[a];
            lines[a] = lines[b];
            lines[b] = t;
        }
    }
    return *count;
}

void FEUTIL_freeLines(int count, char16_t **lines)
{
    if (!lines)
        return;
    // Frees the strings and clears their pointers; the array itself stays with the caller.
    for (int i = 0; i < count; i++) {
        FERES_free(lines[i]);
        lines[i] = nullptr;
    }
}

const char16_t *FEUTIL_fitWidth(const char16_t *text, float width, char16_t *out, int capacity, float *fitted)
{
    float w = 0;
    if (text)
        FER_measureText(text, nullptr, nullptr, &w, nullptr);
    if (fitted)
        *fitted = w;
    // The result is either text or out, so callers must use the returned pointer. Four characters
    // are the least that hold the dots and the zero.
    if (!text || w <= width || !out || capacity < 4)
        return text;
    int n = 0;
    // Leaves room for three dots and the zero: a capacity of 16 keeps at most 12 characters.
    while (text[n] && n < capacity - 4)
        n++;
    // The longest beginning (blanks at its end dropped) that fits with the dots.
    for (; n >= 0; n--) {
        int k = n;
        while (k > 0 && text[k - 1] == u' ')
            k--;
        std::memcpy(out, text, (size_t)k * sizeof(char16_t));
        out[k] = out[k + 1] = out[k + 2] = u'.';
        out[k + 3] = 0;
        FER_measureText(out, nullptr, nullptr, &w, nullptr);
        // At k = 0 the dots alone are accepted, even when they are wider than width.
        if (w <= width || k == 0)
            break;
    }
    if (fitted)
        *fitted = w;
    return out;
}
