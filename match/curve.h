// Named curves kept in the configuration store.
//
// A curve text is the value of a configuration variable, for example
//   interpolation=CSpline numpoints=4 scalars=[0 1 0 100] data=[0 0 0.25 0.4 0.75 0.8 1 1]
// The method is "Linear" or "CSpline" (case-sensitive), 2..16 points follow
// "data=[" as x y pairs separated by single blanks, and the scalars
// [s0 s1 s2 s3] map each point to x = s0 + (s1 − s0)·x, y = s2 + (s3 − s2)·y.
// The store hands curve texts to CURVE_parse, which keeps the parsed record
// as a blob under the variable's name; code evaluates it by name at the
// point of use, so a changed curve takes effect at once.
#pragma once

#include <cstdint>

enum {
    CURVE_MAGIC = 0x1D1D1D1D,
    CURVE_MAX_POINTS = 16,
    CURVE_LINEAR = 1,
    CURVE_CSPLINE = 2,
};

// The parsed form, 87 words. Point k is data[5k .. 5k+4] = x, y, b, c, d
// (b, c, d the cubic coefficients of the segment that starts at point k; 0
// for linear curves and for the last point). The scalars s0..s3 follow at
// data[79..82]: a sixteenth point's d shares its word with s0, which no
// one reads after parsing.
struct CurveBlob {
    uint32_t magic;  // CURVE_MAGIC
    int32_t count;   // number of points, 2..16
    int32_t method;  // CURVE_LINEAR or CURVE_CSPLINE
    float data[84];
};
static_assert(sizeof(CurveBlob) == 348, "a parsed curve is 87 words");

// 1 when the text holds all of "interpolation=", "numpoints=", "scalars=["
// and "data=[".
int CURVE_isCurveText(const char *text);
// Parses a curve text and stores it under name as a blob. Nonzero when stored,
// 0 when the text is refused (the variable stays as it was; the reason goes
// to the general channel).
int CURVE_parse(const char *name, const char *text);
// Evaluates the named curve at x: 1 and the value in *y. 0 and *y = 0 when
// the curve does not exist or its record is not a curve (reported once per
// name on the general channel).
int CURVE_evaluate(const char *name, float x, float *y);
// The named curve at x, 0 when it does not exist.
float CURVE_value(const char *name, float x);

// The parser and the interpolation without the store. CURVE_parseText
// fills *out and returns 1, or returns 0 and leaves a short reason in
// *reason (when reason is not null).
int CURVE_parseText(const char *text, CurveBlob *out, const char **reason);
// Evaluates a parsed record; 0 (and *y = 0) for a record that is not a
// valid curve.
int CURVE_evaluateBlob(const CurveBlob *blob, float x, float *y);
