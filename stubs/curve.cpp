// Placeholder for the curves: no text is a curve yet.
#include "match/curve.h"

int CURVE_isCurveText(const char *) { return 0; }
int CURVE_parse(const char *, const char *) { return 0; }
