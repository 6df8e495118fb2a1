// 16-bit strings and their formatted print.
#include "cmn/wstr.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// Output that never passes its capacity and keeps room for the terminator.
struct Sink {
    char16_t *out;
    size_t cap;
    // Units written so far; stays at or below cap - 1 whenever cap is not 0.
    size_t n = 0;

    // A null buffer counts as capacity 0, so nothing is written through it and end returns 0.
    Sink(char16_t *o, size_t c) : out(o), cap(o ? c : 0) {}
    size_t room() const { return cap ? cap - 1 - n : 0; }
    void put(char16_t u)
    {
        if (room())
            out[n++] = u;
    }
    // A zero or negative count writes nothing, which putField relies on when the text is wider
    // than the field. Stopping at a full buffer also cuts huge widths short.
    void fill(char16_t u, long long count)
    {
        for (long long i = 0; i < count && room(); i++)
            out[n++] = u;
    }
    void str(const char16_t *s)
    {
        for (; s && *s && room(); s++)
            out[n++] = *s;
    }
    // Returns the units that fitted, not the length the full text would have had.
    int end()
    {
        if (cap)
            out[n] = 0;
        return (int)n;
    }
};

const char16_t NULL_TEXT[] = u"(null)";
const char LOWER[] = "0123456789abcdef";
const char UPPER[] = "0123456789ABCDEF";

// The width is 64-bit so that a negative "*" argument can be negated even when it is INT_MIN. The
// precision takes effect only in putFixed.
struct Spec {
    bool minus = false, plus = false, space = false, alt = false, zero = false;
    long long width = 0;
    int precision = 6;
};

// Writes one numeric field: prefix, padding and digits (8-bit, at most a
// few hundred) laid out by the flags.
void putField(Sink &sink, const Spec &sp, const char *prefix, const char *digits, int ndigits)
{
    int nprefix = 0;
    while (prefix[nprefix])
        nprefix++;
    // At most one of the three is set; it may be negative, which Sink::fill treats as none.
    long long zeros = 0, lead = 0, trail = 0;
    if (sp.zero && !sp.minus) {
        // "%05d" of -42 gives 5 - 2 = 3 zeros and prints -00042, six units, whereas "%5d" counts
        // the sign and pads with two spaces.
        zeros = sp.width - ndigits; // the sign or prefix is not counted
    } else if (!sp.minus) {
        lead = sp.width - ndigits - nprefix;
    } else {
        trail = sp.width - ndigits - nprefix;
    }
    sink.fill(u' ', lead);
    for (int i = 0; i < nprefix; i++)
        sink.put((char16_t)(unsigned char)prefix[i]);
    sink.fill(u'0', zeros);
    for (int i = 0; i < ndigits; i++)
        sink.put((char16_t)(unsigned char)digits[i]);
    sink.fill(u' ', trail);
}

// Digits of an unsigned magnitude, built from the right.
int toDigits(unsigned long long v, unsigned base, const char *set, char *buf, int size)
{
    int i = size;
    // The loop body runs before the test, so 0 still yields one digit.
    do {
        buf[--i] = set[v % base];
        v /= base;
    } while (v);
    int n = size - i;
    // Moves the digits to the front; the target never lies after the source, so a forward copy is
    // correct. No terminator is added, so callers use the returned count.
    for (int k = 0; k < n; k++)
        buf[k] = buf[i + k];
    return n;
}

const char *signPrefix(const Spec &sp, bool negative, bool isZero)
{
    if (negative)
        return "-";
    // The plus flag wins over the space flag, but zero gets a space: "%+d" prints " 0" for 0 and
    // "+5" for 5.
    if (sp.plus)
        return isZero ? " " : "+";
    if (sp.space)
        return " ";
    return "";
}

void putSigned(Sink &sink, const Spec &sp, long long v)
{
    char digits[32];
    // Negating in unsigned arithmetic also handles LLONG_MIN, whose positive value does not fit a
    // long long.
    unsigned long long mag = v < 0 ? 0ull - (unsigned long long)v : (unsigned long long)v;
    int n = toDigits(mag, 10, LOWER, digits, sizeof digits);
    putField(sink, sp, signPrefix(sp, v < 0, v == 0), digits, n);
}

// The sign flags have no effect here. The hexadecimal prefix stays lower case even with upper-case
// digits: "%#X" of 255 prints 0xFF.
void putUnsigned(Sink &sink, const Spec &sp, unsigned long long v, unsigned base, bool upper)
{
    char digits[72];
    int n = toDigits(v, base, upper ? UPPER : LOWER, digits, sizeof digits);
    const char *prefix = "";
    if (sp.alt && base == 8)
        prefix = "0";
    else if (sp.alt && base == 16)
        prefix = "0x";
    putField(sink, sp, prefix, digits, n);
}

void putFixed(Sink &sink, const Spec &sp, double v)
{
    // Room for the largest double (309 integer digits) and the precision.
    char digits[448];
    // With at most 100 decimals the longest text is 309 + 1 + 100 = 410 characters, which fits the
    // buffer.
    int precision = sp.precision > 100 ? 100 : sp.precision;
    // Only the magnitude is formatted; the sign comes from signPrefix, so width and zero padding
    // follow the same rules as for integers.
    double mag = std::fabs(v);
    int n = std::snprintf(digits, sizeof digits, sp.alt ? "%#.*f" : "%.*f", precision, mag);
    if (n < 0)
        n = 0;
    if (n >= (int)sizeof digits)
        n = (int)sizeof digits - 1;
    // NaN fails mag > 0 as well and must be told apart from zero.
    bool isZero = !(mag > 0) && !std::isnan(v);
    putField(sink, sp, signPrefix(sp, v < 0, isZero), digits, n);
}

long long truncated(double v)
{
    if (std::isnan(v))
        return 0;
    // Converting a double outside the range of long long is undefined, so values near the limits
    // are clamped first.
    if (v >= 9.2e18)
        return LLONG_MAX;
    if (v <= -9.2e18)
        return LLONG_MIN;
    return (long long)v;
}

// Moves f past all the digits, even once the value has stopped growing, and returns 0 when there
// are none; "%.f" therefore means precision 0.
int parseNumber(const char16_t *&f)
{
    long long v = 0;
    while (*f >= u'0' && *f <= u'9') {
        if (v < INT_MAX)
            v = v * 10 + (*f - u'0');
        f++;
    }
    return v > INT_MAX ? INT_MAX : (int)v;
}

} // namespace

int WSTR_strlen(const char16_t *s)
{
    int n = 0;
    while (s && s[n])
        n++;
    return n;
}

// Cuts the text to capacity - 1 units and terminates it, unless the buffer is null or has no room
// at all.
int WSTR_strcpy(char16_t *dst, size_t capacity, const char16_t *src)
{
    Sink sink(dst, capacity);
    sink.str(src);
    return sink.end();
}

// Writes the terminator after up to n units, so dst needs room for n + 1; n of 0 or less leaves an
// empty string.
int WSTR_strncpy(char16_t *dst, const char16_t *src, int n)
{
    if (!dst)
        return 0;
    int i = 0;
    for (; src && i < n && src[i]; i++)
        dst[i] = src[i];
    dst[i] = 0;
    return i;
}

int WSTR_strcmp(const char16_t *a, const char16_t *b) { return WSTR_strncmp(a, b, INT_MAX); }

// Null compares as an empty string. The result is the difference of the first unequal units, not
// just a sign.
int WSTR_strncmp(const char16_t *a, const char16_t *b, int n)
{
    static const char16_t empty[1] = {0};
    if (!a)
        a = empty;
    if (!b)
        b = empty;
    for (int i = 0; i < n; i++) {
        int ua = a[i], ub = b[i];
        if (ua != ub)
            return ua - ub;
        if (ua == 0)
            return 0;
    }
    return 0;
}

int WSTR_fromascii(char16_t *dst, size_t capacity, const char *text)
{
    Sink sink(dst, capacity);
    // Going through unsigned char keeps bytes above 127 positive: 0xE9 becomes unit 0x00E9 even
    // where char is signed.
    for (; text && *text && sink.room(); text++)
        sink.put((char16_t)(unsigned char)*text);
    return sink.end();
}

// The terminator is not searched, so looking for unit 0 gives -1.
int WSTR_strchr(const char16_t *s, char16_t unit)
{
    for (int i = 0; s && s[i]; i++)
        if (s[i] == unit)
            return i;
    return -1;
}

// An empty or null part is found at 0, even in a null string.
int WSTR_strstr(const char16_t *s, const char16_t *part)
{
    int len = WSTR_strlen(part);
    if (len == 0)
        return 0;
    for (int i = 0; s && s[i]; i++)
        if (WSTR_strncmp(s + i, part, len) == 0)
            return i;
    return -1;
}

// Inserted text is not scanned again, so "%1" inside s1 stays as it is. A percent sign before
// anything but 1 or 2 is copied unchanged.
int WSTR_subst(char16_t *out, size_t capacity, const char16_t *tmpl, const char16_t *s1, const char16_t *s2)
{
    Sink sink(out, capacity);
    for (const char16_t *t = tmpl; t && *t; t++) {
        if (t[0] == u'%' && t[1] == u'1') {
            sink.str(s1);
            t++;
        } else if (t[0] == u'%' && t[1] == u'2') {
            sink.str(s2);
            t++;
        } else {
            sink.put(*t);
        }
    }
    return sink.end();
}

int WSTR_subst1(char16_t *out, size_t capacity, const char16_t *tmpl, const char16_t *s1)
{
    // The null second string makes "%2" vanish from the output.
    return WSTR_subst(out, capacity, tmpl, s1, nullptr);
}

int WSTR_sprintf(char16_t *out, size_t capacity, const char16_t *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int n = WSTR_vsprintf(out, capacity, format, ap);
    va_end(ap);
    return n;
}

int WSTR_vsprintf(char16_t *out, size_t capacity, const char16_t *format, va_list ap)
{
    Sink sink(out, capacity);
    const char16_t *f = format;
    while (f && *f) {
        if (*f != u'%') {
            sink.put(*f++);
            continue;
        }
        f++;
        Spec sp;
        // Flags may come in any order and repeat. A leading 0 is taken here, so in "%05d" the
        // width starts at the 5.
        for (;; f++) {
            if (*f == u'-')
                sp.minus = true;
            else if (*f == u'+')
                sp.plus = true;
            else if (*f == u' ')
                sp.space = true;
            else if (*f == u'#')
                sp.alt = true;
            else if (*f == u'0')
                sp.zero = true;
            else
                break;
        }
        if (*f == u'*') {
            long long w = va_arg(ap, int);
            // A negative argument means left alignment: -6 acts like "-" with width 6.
            if (w < 0) {
                sp.minus = true;
                w = -w;
            }
            sp.width = w;
            f++;
        } else {
            sp.width = parseNumber(f);
        }
        if (*f == u'.') {
            f++;
            if (*f == u'*') {
                int p = va_arg(ap, int);
                sp.precision = p < 0 ? 6 : p;
                f++;
            } else {
                sp.precision = parseNumber(f);
            }
        }
        // Argument size: h, l, ll, z.
        int size = 0; // 0 int, 1 long, 2 long long, 3 size_t
        // The h is only skipped: short arguments arrive promoted to int, and the value is not
        // narrowed again.
        if (*f == u'h') {
            f++;
        } else if (*f == u'l') {
            f++;
            size = 1;
            if (*f == u'l') {
                f++;
                size = 2;
            }
        } else if (*f == u'z') {
            f++;
            size = 3;
        }
        // Reads its argument only when called, so each conversion takes just what it needs; the
        // type read must match what the caller passed.
        auto signedArg = [&]() -> long long {
            switch (size) {
            case 1: return va_arg(ap, long);
            case 2: return va_arg(ap, long long);
            case 3: return (long long)va_arg(ap, size_t);
            default: return va_arg(ap, int);
            }
        };
        auto unsignedArg = [&]() -> unsigned long long {
            switch (size) {
            case 1: return va_arg(ap, unsigned long);
            case 2: return va_arg(ap, unsigned long long);
            case 3: return va_arg(ap, size_t);
            default: return va_arg(ap, unsigned int);
            }
        };
        char16_t conv = *f;
        // A format that ends inside a conversion stops here and prints nothing for it.
        if (conv == 0)
            break;
        f++;
        switch (conv) {
        case u'd':
        case u'i':
            putSigned(sink, sp, signedArg());
            break;
        case u'u':
            putUnsigned(sink, sp, unsignedArg(), 10, false);
            break;
        case u'o':
            putUnsigned(sink, sp, unsignedArg(), 8, false);
            break;
        case u'x':
        case u'X':
            putUnsigned(sink, sp, unsignedArg(), 16, conv == u'X');
            break;
        case u'p':
        case u'P':
            // Replaces any width given in the format: 0x1234 prints as 00001234.
            sp.zero = true;
            sp.width = 8;
            putUnsigned(sink, sp, unsignedArg(), 16, conv == u'P');
            break;
        case u'f':
            putFixed(sink, sp, va_arg(ap, double));
            break;
        case u'e':
        case u'E':
        case u'g':
        case u'G':
            // These print the whole part as an integer, without exponent or decimals: 3.99 gives
            // 3.
            putSigned(sink, sp, truncated(va_arg(ap, double)));
            break;
        case u'c':
            sink.put((char16_t)(va_arg(ap, int) & 0xFFFF));
            break;
        case u'C':
            sink.put((char16_t)(va_arg(ap, int) & 0xFF));
            break;
        case u's': {
            const char16_t *s = va_arg(ap, const char16_t *);
            sink.str(s ? s : NULL_TEXT);
            break;
        }
        case u'S': {
            const char *s = va_arg(ap, const char *);
            if (!s)
                sink.str(NULL_TEXT);
            for (; s && *s; s++)
                sink.put((char16_t)(unsigned char)*s);
            break;
        }
        case u'n': {
            // Stores the units that really went into the buffer, so text cut off by the capacity
            // is not counted.
            int *at = va_arg(ap, int *);
            if (at)
                *at = (int)sink.n;
            break;
        }
        default:
            // Unknown conversions print their own letter and take no argument; this is also how
            // "%%" yields a single percent sign.
            sink.put(conv);
            break;
        }
    }
    return sink.end();
}

// Unlike WSTR_vsprintf, checks each argument's kind before using it, so a mismatch cannot misread
// the list.
int WSTR_format(char16_t *out, size_t capacity, const char16_t *tmpl, const WSTR_Arg *args, int count)
{
    if (!out || capacity == 0)
        return 0;
    size_t n = 0;
    auto put = [&](char16_t c) {
        if (n + 1 < capacity)
            out[n++] = c;
    };
    // Advances only when a placeholder matches, so an argument of the other kind waits for a later
    // one.
    int next = 0;
    for (const char16_t *p = tmpl ? tmpl : u""; *p; p++) {
        if (*p != u'%') {
            put(*p);
            continue;
        }
        const char16_t c = p[1];
        if (c == u'%') {
            put(u'%');
            p++;
        } else if (c == u'd' && next < count && !args[next].isText) {
            // The longest int text, -2147483648, takes 11 characters and a terminator.
            char digits[16];
            std::snprintf(digits, sizeof digits, "%d", args[next++].number);
            for (const char *d = digits; *d; d++)
                put((char16_t)*d);
            p++;
        } else if (c == u's' && next < count && args[next].isText) {
            for (const char16_t *s = args[next++].text; s && *s; s++)
                put(*s);
            p++;
        } else {
            // p stays on the percent sign, so the next pass copies the letter after it and an
            // unmatched "%d" appears literally.
            put(u'%');
        }
    }
    out[n] = 0;
    return (int)n;
}
