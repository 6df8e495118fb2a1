// Driver scenes: small pictures drawn through the bound 3D driver and the
// clipper, each with probe points (away from edges) and the colour expected
// there. tools/rendershot draws them into PNG files and compares drivers;
// the driver tests check every probe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DrvProbe {
    int x, y;
    uint32_t rgb; // expected 0xRRGGBB (in 16-bit modes: the 565 value widened)
};

enum { DRVSCENE_PROBES = 12 };

struct DrvScene {
    const char *name;
    const char *about;
    int width, height, bits; // the mode it is drawn in
    uint32_t clearColour;    // ARGB of window 2 before drawing
    void (*draw)();
    DrvProbe probes[DRVSCENE_PROBES]; // x < 0 ends the list
};

int DRVSCENE_count();
const DrvScene *DRVSCENE_get(int index);
// The scene of that name, or null.
const DrvScene *DRVSCENE_find(const char *name);

// Draws the scene into window 2 of the open mode: default driver and
// clipper states, the clip rectangle and viewport over the whole screen,
// window 3 (depth) and window 2 cleared, the scene's calls, a flush.
// Textures of an earlier scene are freed first.
void DRVSCENE_draw(const DrvScene *scene);

// Reads window 2 (or, with depth set, window 3 as 24-bit values) of the
// open mode into 0xRRGGBB words (depth: the value itself), row by row.
// False when the driver gives no lock.
bool DRVSCENE_read(bool depth, std::vector<uint32_t> &pixels, int &width, int &height);

// The probe points of a scene that miss their colour by more than the
// tolerance in a channel, one line each ("(x,y) 0xRRGGBB, expected
// 0xRRGGBB"); empty when all match.
std::string DRVSCENE_check(const DrvScene *scene, const std::vector<uint32_t> &pixels, int width, int tolerance);

// Largest difference in one channel between two 0xRRGGBB words.
int DRVSCENE_difference(uint32_t a, uint32_t b);
