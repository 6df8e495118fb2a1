// 16-bit strings: zero-terminated arrays of char16_t (UCS-2 code units),
// the form of all text shown to the user.
//
// Every function that writes a string takes the capacity of its output in
// units (terminator included), never writes beyond it, and terminates the
// output whenever the capacity is above 0; text that does not fit is cut.
// A NULL string reads as empty.
//
// The formats of WSTR_sprintf and WSTR_vsprintf are the program's own:
// text from data files, the network or the user goes in as an argument
// (%s, %S) or through WSTR_subst, never as the format.
#pragma once

#include <cstdarg>
#include <cstddef>

// Units before the terminator.
int WSTR_strlen(const char16_t *s);
// Copies src (cut to capacity - 1 units) and its terminator. Returns the units copied.
int WSTR_strcpy(char16_t *dst, size_t capacity, const char16_t *src);
// Copies at most n units of src, stopping at its terminator, and always
// writes a terminator behind them: dst must hold n + 1 units. For n <= 0
// dst becomes empty. Returns the units copied.
int WSTR_strncpy(char16_t *dst, const char16_t *src, int n);
// 0 when equal; else a[i] - b[i] (units as unsigned numbers) at the first difference.
int WSTR_strcmp(const char16_t *a, const char16_t *b);
// As WSTR_strcmp over at most n units.
int WSTR_strncmp(const char16_t *a, const char16_t *b, int n);
// Widens 8-bit text: each byte (0-255) becomes one unit. Returns the units written.
int WSTR_fromascii(char16_t *dst, size_t capacity, const char *text);
// Index of the first occurrence of unit before the terminator, or -1.
int WSTR_strchr(const char16_t *s, char16_t unit);
// Index of the first position where part starts, or -1 (0 for an empty part).
int WSTR_strstr(const char16_t *s, const char16_t *part);
// Copies the template, replacing each %1 by s1 and each %2 by s2 (a NULL
// string inserts nothing); a '%' before any other unit is copied as it is.
// Returns the units written.
int WSTR_subst(char16_t *out, size_t capacity, const char16_t *tmpl, const char16_t *s1, const char16_t *s2);
int WSTR_subst1(char16_t *out, size_t capacity, const char16_t *tmpl, const char16_t *s1);

// Formatted print into out. Returns the units written (terminator not
// counted). The format takes, after '%':
//   flags  '-' left-justify, '+' sign always (a space for 0), ' ' space
//          before values >= 0, '#' alternate form (o: 0, x/X: 0x), '0' pad
//          with zeros (the zeros go between the sign or prefix and the
//          digits and fill the width without counting them: %05d of -42
//          gives -00042);
//   width  digits or '*' (an int argument; a negative one left-justifies);
//   .prec  digits or '*' (for f only; 6 when absent; 0 drops the point
//          unless '#');
//   size   'l', 'll' or 'z' for long, long long or size_t integer
//          arguments, 'h' for short; int otherwise;
//   conversion:
//     d i        signed decimal          u        unsigned decimal
//     o          unsigned octal          x X      unsigned hexadecimal
//     p P        as x X with '0' and width 8 (an unsigned int argument)
//     f          double, fixed notation
//     e E g G    double, truncated toward zero and printed as d
//     c          int, its low 16 bits as one unit
//     C          int, its low 8 bits as one unit
//     s          const char16_t *, (null) for NULL
//     S          const char *, each byte one unit, (null) for NULL
//     n          int *: receives the units written so far
//     other      the unit itself ("%%" gives %)
// Width and flags apply only to the numeric conversions.
int WSTR_sprintf(char16_t *out, size_t capacity, const char16_t *format, ...);
int WSTR_vsprintf(char16_t *out, size_t capacity, const char16_t *format, va_list ap);

// The checked formatter for language texts, which are never formats of
// their own: tmpl comes from a text file and the arguments from the
// program. "%d" takes the next argument when it is a number, "%s" when it
// is a text, "%%" gives %; any other '%' sequence, a specifier whose
// argument is missing or of the other kind, is copied as it stands.
// Returns the units written.
struct WSTR_Arg {
    int isText;
    int number;
    const char16_t *text;
};
inline WSTR_Arg WSTR_num(int n) { return WSTR_Arg{0, n, nullptr}; }
inline WSTR_Arg WSTR_txt(const char16_t *s) { return WSTR_Arg{1, 0, s}; }
int WSTR_format(char16_t *out, size_t capacity, const char16_t *tmpl, const WSTR_Arg *args, int count);
