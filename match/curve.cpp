// Named curves: curve texts parsed into records kept in the configuration
// store, and linear or natural cubic spline interpolation by name. All the
// arithmetic is single-precision float in a fixed order, so a curve gives
// the same bits on every machine.
#include "match/curve.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cmn/config.h"
#include "cmn/print.h"

namespace {

const char KEY_METHOD[] = "interpolation=";
const char KEY_COUNT[] = "numpoints=";
const char KEY_SCALARS[] = "scalars=[";
const char KEY_DATA[] = "data=[";

enum { SCALARS = 79 }; // index of s0 in CurveBlob::data

inline float &px(CurveBlob *b, int k) { return b->data[5 * k + 0]; }
inline float &py(CurveBlob *b, int k) { return b->data[5 * k + 1]; }
inline float &pb(CurveBlob *b, int k) { return b->data[5 * k + 2]; }
inline float &pc(CurveBlob *b, int k) { return b->data[5 * k + 3]; }
inline float &pd(CurveBlob *b, int k) { return b->data[5 * k + 4]; }

inline float gx(const CurveBlob *b, int k) { return b->data[5 * k + 0]; }
inline float gy(const CurveBlob *b, int k) { return b->data[5 * k + 1]; }

// One number of the data list: it starts right here (no blank before it)
// and is finite.
bool readNumber(const char *&p, float *out)
{
    if (*p == '\0' || *p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' ||
        *p == '\v')
        return false;
    char *end = nullptr;
    float v = std::strtof(p, &end);
    if (end == p || !std::isfinite(v))
        return false;
    p = end;
    *out = v;
    return true;
}

// The natural cubic spline through the points (second derivative zero at
// both ends): solves the tridiagonal system for c, then b and d.
void solveSpline(CurveBlob *blob)
{
    const int n = blob->count;
    float h[CURVE_MAX_POINTS], delta[CURVE_MAX_POINTS];
    for (int k = 0; k < n - 1; k++) {
        h[k] = px(blob, k + 1) - px(blob, k);
        delta[k] = py(blob, k + 1) - py(blob, k);
    }

    // Rows: lower·c[k−1] + diag·c[k] + upper·c[k+1] = rhs.
    float lower[CURVE_MAX_POINTS], diag[CURVE_MAX_POINTS], upper[CURVE_MAX_POINTS];
    float rhs[CURVE_MAX_POINTS];
    lower[0] = 0.0f;
    diag[0] = 1.0f;
    upper[0] = 0.0f;
    rhs[0] = 0.0f;
    for (int k = 1; k < n - 1; k++) {
        lower[k] = h[k - 1];
        diag[k] = 2.0f * (h[k - 1] + h[k]);
        upper[k] = h[k];
        rhs[k] = 3.0f * delta[k] / h[k] - 3.0f * delta[k - 1] / h[k - 1];
    }
    lower[n - 1] = 0.0f;
    diag[n - 1] = 1.0f;
    upper[n - 1] = 0.0f;
    rhs[n - 1] = 0.0f;

    // Forward elimination from the top.
    for (int k = 0; k < n - 1; k++) {
        if (diag[k] == 0.0f)
            continue;
        float m = lower[k + 1] / diag[k];
        diag[k + 1] = diag[k + 1] - m * upper[k];
        rhs[k + 1] = rhs[k + 1] - m * rhs[k];
        lower[k + 1] = 0.0f;
    }
    // Back-substitution from the bottom, then division by the diagonal.
    float c[CURVE_MAX_POINTS];
    for (int k = n - 1; k >= 0; k--) {
        float v = rhs[k];
        if (k < n - 1)
            v = v - upper[k] * c[k + 1];
        c[k] = diag[k] != 0.0f ? v / diag[k] : 1.0f;
    }

    for (int k = 0; k < n - 1; k++) {
        pb(blob, k) = delta[k] / h[k] - (2.0f * c[k] + c[k + 1]) * h[k] * 0.33333334f;
        pc(blob, k) = c[k];
        pd(blob, k) = (c[k + 1] - c[k]) / (3.0f * h[k]);
    }
    pc(blob, n - 1) = c[n - 1];
}

// Names of missing curves already reported, so that a curve evaluated every
// step is reported once rather than every time.
enum { REPORTED_MAX = 32, REPORTED_NAME = 64 };
char g_reported[REPORTED_MAX][REPORTED_NAME];
int g_reportedCount = 0;

void reportMissing(const char *name, const char *what)
{
    for (int i = 0; i < g_reportedCount; i++)
        if (std::strncmp(g_reported[i], name, REPORTED_NAME - 1) == 0)
            return;
    if (g_reportedCount < REPORTED_MAX) {
        std::snprintf(g_reported[g_reportedCount], REPORTED_NAME, "%s", name);
        g_reportedCount++;
    }
    PRINT_print(PRINT_GENERAL, "CURVE_evaluate - %s: %s, evaluates to 0\n", name, what);
}

} // namespace

int CURVE_isCurveText(const char *text)
{
    if (!text)
        return 0;
    return std::strstr(text, KEY_METHOD) && std::strstr(text, KEY_COUNT) &&
                   std::strstr(text, KEY_SCALARS) && std::strstr(text, KEY_DATA)
               ? 1
               : 0;
}

int CURVE_parseText(const char *text, CurveBlob *out, const char **reason)
{
    const char *why = nullptr;
    if (!reason)
        reason = &why;
    if (!CURVE_isCurveText(text)) {
        *reason = "not a curve text";
        return 0;
    }

    CurveBlob blob;
    std::memset(&blob, 0, sizeof blob);
    blob.magic = CURVE_MAGIC;

    // Point count.
    const char *p = std::strstr(text, KEY_COUNT) + sizeof KEY_COUNT - 1;
    char *end = nullptr;
    long n = std::strtol(p, &end, 10);
    if (end == p) {
        *reason = "no point count";
        return 0;
    }
    if (n < 2) {
        *reason = "fewer than 2 points";
        return 0;
    }
    if (n > CURVE_MAX_POINTS) {
        *reason = "more than 16 points";
        return 0;
    }
    blob.count = (int32_t)n;

    // Scalars.
    float s[4];
    p = std::strstr(text, KEY_SCALARS) + sizeof KEY_SCALARS - 2; // at the '['
    if (std::sscanf(p, "[%f %f %f %f]", &s[0], &s[1], &s[2], &s[3]) != 4 ||
        !std::isfinite(s[0]) || !std::isfinite(s[1]) || !std::isfinite(s[2]) ||
        !std::isfinite(s[3])) {
        *reason = "unreadable scalars";
        return 0;
    }
    for (int i = 0; i < 4; i++)
        blob.data[SCALARS + i] = s[i];

    // Method: the name runs to the next blank (or the end of the text).
    p = std::strstr(text, KEY_METHOD) + sizeof KEY_METHOD - 1;
    size_t len = std::strcspn(p, " ");
    if (len == 6 && std::strncmp(p, "Linear", 6) == 0)
        blob.method = CURVE_LINEAR;
    else if (len == 7 && std::strncmp(p, "CSpline", 7) == 0)
        blob.method = CURVE_CSPLINE;
    else {
        *reason = "unknown interpolation method";
        return 0;
    }

    // Points: x y pairs, every number separated from the next by one blank.
    p = std::strstr(text, KEY_DATA) + sizeof KEY_DATA - 1;
    for (int k = 0; k < blob.count; k++) {
        float x, y;
        if (!readNumber(p, &x) || *p++ != ' ' || !readNumber(p, &y) ||
            (k < blob.count - 1 && *p++ != ' ')) {
            *reason = "data must be numbers separated by single blanks";
            return 0;
        }
        x = s[0] + (s[1] - s[0]) * x;
        y = s[2] + (s[3] - s[2]) * y;
        if (!std::isfinite(x) || !std::isfinite(y)) {
            *reason = "a scaled point is out of range";
            return 0;
        }
        if (k > 0 && !(x > px(&blob, k - 1))) {
            *reason = "x must increase from point to point";
            return 0;
        }
        px(&blob, k) = x;
        py(&blob, k) = y;
    }

    if (blob.method == CURVE_CSPLINE)
        solveSpline(&blob);

    *out = blob;
    return 1;
}

int CURVE_parse(const char *name, const char *text)
{
    if (!name)
        return 0;
    CurveBlob blob;
    const char *reason = nullptr;
    if (!CURVE_parseText(text, &blob, &reason)) {
        PRINT_print(PRINT_GENERAL, "CURVE_parse - %s: %s, curve not set\n", name, reason);
        return 0;
    }
    return CONFIG_setblob(name, &blob, (int)sizeof blob) ? 1 : 0;
}

int CURVE_evaluateBlob(const CurveBlob *blob, float x, float *y)
{
    *y = 0.0f;
    if (!blob || blob->magic != CURVE_MAGIC || blob->count < 2 ||
        blob->count > CURVE_MAX_POINTS ||
        (blob->method != CURVE_LINEAR && blob->method != CURVE_CSPLINE))
        return 0;
    const int n = blob->count;

    // Past the last point the curve holds the last point's value.
    if (x > gx(blob, n - 1)) {
        *y = gy(blob, n - 1);
        return 1;
    }
    // Every x up to x1 (also below x0) uses segment 0; x in (xk, xk+1]
    // uses segment k.
    int i = 0;
    while (x > gx(blob, i + 1))
        i++;

    const float *pt = &blob->data[5 * i];
    if (blob->method == CURVE_LINEAR) {
        float x0 = pt[0], y0 = pt[1], x1 = pt[5], y1 = pt[6];
        *y = y0 + (y1 - y0) * (x - x0) / (x1 - x0);
    } else {
        float t = x - pt[0];
        *y = ((pt[4] * t + pt[3]) * t + pt[2]) * t + pt[1];
    }
    return 1;
}

int CURVE_evaluate(const char *name, float x, float *y)
{
    *y = 0.0f;
    if (!name)
        return 0;
    const void *bytes = CONFIG_getblob(name);
    if (!bytes) {
        reportMissing(name, CONFIG_exists(name) ? "not a curve" : "no such curve");
        return 0;
    }
    if (CONFIG_getbloblength(name) < (int)sizeof(CurveBlob)) {
        reportMissing(name, "not a curve");
        return 0;
    }
    CurveBlob blob;
    std::memcpy(&blob, bytes, sizeof blob);
    if (!CURVE_evaluateBlob(&blob, x, y)) {
        reportMissing(name, "not a curve");
        return 0;
    }
    return 1;
}

float CURVE_value(const char *name, float x)
{
    float y;
    CURVE_evaluate(name, x, &y);
    return y;
}
