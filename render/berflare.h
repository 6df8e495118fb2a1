// Lens flares of the stadium lamps (render/berflare.cpp): flare kinds read
// from their texts (or made at random), lamps placed in the world, and each
// frame every lamp tested against the depth buffer and its flare drawn
// across the screen, dimmed by the share of its window that is covered.
#pragma once

#include <cstddef>
#include <cstdint>

enum { BER_FLARE_ELEMENTS = 15 };

struct TexSlot;

struct FlareElement {
    TexSlot *slot;
    float position; // 0 at the lamp, 0.5 the screen centre, 1 the mirror point
    float size;
    uint32_t colour; // the top byte is the alpha
};

struct FlareDef {
    float s0, s1; // size scale and cap
    int count;
    int rotation;
    FlareElement elements[BER_FLARE_ELEMENTS];
};

struct FlareLight {
    float position[3];
    int def; // -1 free
    int width, height;
};

// n definitions and m lights; the flare pages and shapes of the match
// files are loaded.
void BER_initFlares(int definitions, int lights);
// Reserves a DEFAULT slot for each shape of the file and lists it; 0 when a
// name found no slot at all.
int BER_loadFlareTextures(const void *shapeFile);
// A definition from its text (null: a random flare): its number, or -1
// when the text does not scan, names a texture that is no slot, has more
// elements than a flare holds, or no definition is left.
int BER_parseFlare(const char *text, std::size_t size);
// The first free light gets the lamp; its number, or -1 when the table is
// full. A light of definition -1 stays, and draws nothing.
int BER_addFlareLight(int def, float x, float y, float z, int width, int height);
void BER_drawFlares();
void BER_drawFlare(int def, int x, int y, int cx, int cy, float cover);
// The share 0..1 of the lamp's window (w x h from (sx, sy), cut to the
// depth buffer) in front of a lamp at depth; 0 when the buffer cannot be
// read.
float BER_flareCover(float sx, float sy, float depth, int w, int h);
void BER_freeFlares();

const FlareDef *BER_getFlareDef(int def);
int BER_getFlareDefCount();
const FlareLight *BER_getFlareLight(int i);
int BER_getFlareTextureCount();
