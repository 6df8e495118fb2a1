// Front-end utilities: 8-bit and 16-bit strings, four-character ids, number
// parsing for layout and configuration texts, rectangle tests, the cubic
// curve of the tweens and path splitting.
//
// A four-character id holds up to four 8-bit characters in a 32-bit word,
// the first in the most significant byte ("HELP" is 0x48454C50), shorter
// texts padded with blanks; "0" and "" give 0 (no id).
#pragma once

#include <cstdint>

// At most n characters into a 16-bit buffer of n + 1, then a zero.
void FEUTIL_strToWide(const char *text, char16_t *out, int n);
// The 16-bit form of a text in the next of 8 ring buffers (255 characters).
const char16_t *FEUTIL_tempWide(const char *text);
// The 8-bit form (low bytes) of a 16-bit text in a static area (4095
// characters), overwritten by the next call.
const char *FEUTIL_wideToStr(const char16_t *text);
uint32_t FEUTIL_strToId(const char *text);
uint32_t FEUTIL_wideToId(const char16_t *text);
// Four characters and a zero (5 bytes).
void FEUTIL_idToStr(uint32_t id, char *out);
void FEUTIL_strUpper(char *out, const char *text);
// At most n characters of a name, then a zero (out holds n + 1).
void FEUTIL_copyName(char *out, const char *name, int n);
// A signed 11-bit field (the pointer word's x and y, bits 0-10 and 11-21).
int FEUTIL_signed11(uint32_t bits);

// An optional "-", then "0b", "0o" or "0x" (either case) for bases 2, 8 and
// 16, else decimal. The digits are read from the last backwards; a character
// that is no digit of the base counts 0 but keeps its place ("12x4" is
// 1204). An empty text gives 0.
int FEUTIL_parseInt(const char16_t *text);
int FEUTIL_parseIntA(const char *text);
int FEUTIL_atoi(const char *text);
int FEUTIL_parseDigits(const char16_t *text, int position, int base);
int FEUTIL_parseDigitsA(const char *text, int position, int base);
float FEUTIL_parseDecimal(const char *text);
int FEUTIL_ipow(int a, int n);

// Rectangles of four floats x1, y1, x2, y2.
struct FERect {
    float x1, y1, x2, y2;
};
struct FEPoint {
    float x, y;
};
int FEUTIL_intersectRect(const FERect *a, const FERect *b, FERect *out);
int FEUTIL_forwardIntersect(const FERect *a, const FERect *b, FERect *out);
int FEUTIL_pointInRect(const FEPoint *corner1, const FEPoint *corner2, const FEPoint *point);
float FEUTIL_bezier(float t, const float *p);

// The file part of a path (after the last "\" or "/"); out holds the path.
void FEUTIL_stripPath(const char *path, char *out);
// The directory part up to and including that separator, and the file.
void FEUTIL_splitPath(const char *path, char *directory, char *file);

// Word wrap. Splits a text into at most maximum lines no wider than width
// in the renderer's current font; each line is a new string of the front
// end's pool ("splitt"), freed with FEUTIL_freeLines. Breaks come at a line
// feed, a carriage return (with the line feed after it), a written "\n", and
// where a line is full at the last blank or tab (dropped) or ".", "," or "?"
// (kept). "_" prints as a blank. Mode 1 also ends a line after every "?".
// A text of one or two characters is never split. With Hebrew as the
// default language the lines come back last first; in Hebrew and Korean the
// width is taken 10% narrower. Returns the line count (also in *count).
int FEUTIL_splitText(const char16_t *text, float width, int *count, char16_t **lines, int mode, int maximum);
// The line breaker behind it: appends the lines of text to lines[*count..].
void FEUTIL_splitLines(const char16_t *text, float width, int *count, char16_t **lines, int mode, int maximum);
void FEUTIL_freeLines(int count, char16_t **lines);

// A text cut to width in the renderer's current font: the text itself when
// it fits, else its longest beginning that fits with "..." after it, in out
// (capacity characters). Its width goes to *fitted.
const char16_t *FEUTIL_fitWidth(const char16_t *text, float width, char16_t *out, int capacity, float *fitted);
