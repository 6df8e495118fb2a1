// The MAD movie decoder: an intra and predicted coding of 4:2:0 frames in
// 8 x 8 blocks (a fixed-length DC, run/level codes for the other
// coefficients, a separable inverse transform; whole-pixel motion with a
// brightness offset per block in predicted frames), and the conversion of a
// decoded frame into pixels of the current window.
//
// A movie is a series of stream chunks: "MADk" key frames, "MADm"
// predicted frames and "MADe" last. A frame buffer holds width / 2 32-bit
// words a row: two horizontally adjacent pixels a word, as four 7-bit
// samples (bits 24-31 the left pixel's luma, 16-23 the right pixel's,
// 8-15 Cb, 0-7 Cr); both rows of a pair carry the same Cb and Cr.
//
// The decoder reads outside input: it never reads past a picture's bytes
// (zeros follow them), never writes past a block, and keeps motion inside
// the reference frame.
#pragma once

#include <cstddef>
#include <cstdint>

enum {
    MAD_HEADERBYTES = 24,  // chunk header; the coded picture follows
    MAD_MAXSIZE = 1024,    // largest width and height
    MAD_TAG_KEY = 0x6B44414D,   // "MADk" as a little-endian word
    MAD_TAG_FRAME = 0x6D44414D, // "MADm"
    MAD_TAG_END = 0x6544414D,   // "MADe"
    MAD_MAXCHUNK = 0x1000000,   // chunk sizes are below 16 MB
    MAD_BIGAREA = 153600,  // double-size drawing above this lets go of the window between passes
};

// A chunk's fields.
struct MadChunk {
    uint32_t tag;
    uint32_t size;      // bytes, the header's 8 included
    uint32_t time;      // frame-time increment, 16.16 milliseconds
    int width, height;
    int q;              // signed quantiser
    const uint8_t *coded;
    int codedBytes;
};

// Reads the chunk at data (avail bytes): 1 with its fields when it is a MAD
// chunk whose size fits in avail, else 0.
int MAD_parsechunk(const uint8_t *data, size_t avail, MadChunk *chunk);
// Whether a frame size can be decoded: multiples of 16 from 16 to 1024.
int MAD_checksize(int width, int height);
// Bytes of a frame buffer of that size.
size_t MAD_framebytes(int width, int height);

// Starts a picture of size bytes (predicted 0 for a key frame) for a frame
// of width x height; 0 for a size MAD_checksize refuses.
int MAD_beginframe(const uint8_t *coded, int size, int predicted, int q, int width, int height);
// Decodes the next macroblock (row by row, left to right). output and
// reference point at the macroblock's top-left word in the current and the
// previous frame (reference ignored in key frames; null makes predicted
// blocks start from mid-grey).
void MAD_decodemacroblock(const uint32_t *reference, uint32_t *output, int width);
// A whole picture: every macroblock of the chunk's frame ("MADe" is a
// predicted picture too). 0 when the chunk has no picture or its size is
// refused.
int MAD_decodeframe(const MadChunk *chunk, const uint32_t *reference, uint32_t *output);

// Draws the frame with its top-left pixel at (x, y) of the current window,
// clipped to the clip rectangle: mode 0 as it is, 1..3 at double size on 15-
// and 16-bit windows (2 fills the rows between by averaging, 3 the columns
// too). 0 when done (or nothing visible), -1 for another mode, -2 for a
// window depth it cannot serve.
int MAD_convertframe(int x, int y, const uint32_t *frame, int width, int height, int mode);

// ---------------------------------------------------------------- parts, for tests and the encoder

// The dequantisation entry of horizontal frequency u, vertical v for q.
int32_t MAD_dequant(int q, int u, int v);
// Scan position i's coefficient index (8 v + u).
int MAD_zigzag(int i);
// The inverse transform of 64 coefficients (index 8 v + u) into 64 samples
// (index 8 y + x), in the sample domain (bits 16-23 the centred sample).
void MAD_idct(const int64_t *coefficients, int64_t *samples);
// The stored 7-bit sample of a sample-domain value.
int MAD_sample(int64_t value);
// Reads one intra block's coefficients from the current picture.
void MAD_readblock(int64_t *coefficients);
// The run/level code table: entry i (0 .. MAD_CODES - 1) gives its bits
// (without the sign), length, run and level; 0 past the end.
enum { MAD_CODES = 111 };
int MAD_code(int i, uint32_t *bits, int *length, int *run, int *level);
// The pixel colour (0xRRGGBB) of 7-bit samples.
uint32_t MAD_rgb(int y, int cb, int cr);
