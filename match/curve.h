// Named curves kept in the configuration store.
#pragma once

// 1 when the text is a curve text: it holds all of "interpolation=",
// "numpoints=", "scalars=[" and "data=[".
int CURVE_isCurveText(const char *text);
// Parses a curve text and stores it under name as a blob. Nonzero when stored,
// 0 when the text is refused (the variable stays as it was).
int CURVE_parse(const char *name, const char *text);
