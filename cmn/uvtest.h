// The texel-alignment self-test: measures where the bound 3D driver samples
// pixels (the XY offset) and texels (the UV offset), by drawing points and
// a small test texture into the hidden window and reading it back.
#pragma once

// Runs the test: 1 with both offsets, 0 when the driver gives no lock.
int UVTEST_run(float *uv, float *xy);
// The offsets a driver id is known to need: 1 when the table has the id.
int UVTEST_known(int driverId, float *uv, float *xy);
