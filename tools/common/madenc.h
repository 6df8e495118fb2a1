// The movie encoder of mkmad: RGB frames into MAD chunks. Key frames code
// every block with its DC and run/level codes (the escape where no code
// fits); predicted frames search a small motion per macroblock and code
// each block as a copy with a brightness offset when that comes close
// enough, else as an intra block. Each frame is decoded again by the
// game's own decoder, so that the next frame predicts from exactly what a
// player sees. Also the procedural clips of datasrc/video/.
#pragma once

#include "cmn/bytes.h"
#include "render/mad.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct MadRgbFrame {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb; // 3 bytes a pixel, rows top down
};

// ---------------------------------------------------------------- colours

// 7-bit samples of a picture: luma per pixel, chroma per 2 x 2 pixels.
struct MadPlanes {
    int width, height;
    std::vector<double> y, cb, cr; // centred samples (7-bit value)
};

inline MadPlanes MADENC_planes(const MadRgbFrame &f)
{
    MadPlanes p{f.width, f.height, {}, {}, {}};
    p.y.resize((size_t)f.width * f.height);
    p.cb.resize((size_t)f.width / 2 * (f.height / 2));
    p.cr.resize(p.cb.size());
    std::vector<double> cb((size_t)f.width * f.height), cr(cb.size());
    for (int i = 0; i < f.width * f.height; i++) {
        double r = f.rgb[3 * i], g = f.rgb[3 * i + 1], b = f.rgb[3 * i + 2];
        double y8 = 0.299 * r + 0.587 * g + 0.114 * b;
        // The decoder's channel is 2 (Y + term) + 1.
        p.y[i] = (y8 - 1) / 2;
        cb[i] = 63.5 + (b - y8) / (2 * 1.772);
        cr[i] = 63.5 + (r - y8) / (2 * 1.402);
    }
    for (int y = 0; y < f.height / 2; y++)
        for (int x = 0; x < f.width / 2; x++) {
            auto at = [&](const std::vector<double> &v, int dx, int dy) { return v[(size_t)(2 * y + dy) * f.width + 2 * x + dx]; };
            p.cb[(size_t)y * (f.width / 2) + x] = (at(cb, 0, 0) + at(cb, 1, 0) + at(cb, 0, 1) + at(cb, 1, 1)) / 4;
            p.cr[(size_t)y * (f.width / 2) + x] = (at(cr, 0, 0) + at(cr, 1, 0) + at(cr, 0, 1) + at(cr, 1, 1)) / 4;
        }
    return p;
}

// A decoded frame as RGB, through the decoder's own colours.
inline MadRgbFrame MADENC_torgb(const std::vector<uint32_t> &frame, int width, int height)
{
    MadRgbFrame f{width, height, std::vector<uint8_t>((size_t)width * height * 3)};
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint32_t w = frame[(size_t)y * (width / 2) + x / 2];
            uint32_t c = MAD_rgb(w >> (x & 1 ? 16 : 24) & 0x7F, w >> 8 & 0x7F, w & 0x7F);
            uint8_t *p = &f.rgb[3 * ((size_t)y * width + x)];
            p[0] = (uint8_t)(c >> 16), p[1] = (uint8_t)(c >> 8), p[2] = (uint8_t)c;
        }
    return f;
}

// Peak signal to noise of b against a, in dB (99 when equal).
inline double MADENC_psnr(const MadRgbFrame &a, const MadRgbFrame &b)
{
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size() && i < b.rgb.size(); i++) {
        double d = (double)a.rgb[i] - b.rgb[i];
        sum += d * d;
    }
    if (sum == 0 || a.rgb.empty())
        return 99.0;
    return 10 * std::log10(255.0 * 255.0 / (sum / (double)a.rgb.size()));
}

// ---------------------------------------------------------------- bits

struct MadBitWriter {
    std::vector<uint8_t> bytes;
    uint32_t word = 0;
    int used = 0;
    void put(uint32_t value, int n)
    {
        for (int i = n - 1; i >= 0; i--) {
            word = word << 1 | (value >> i & 1);
            if (++used == 16) {
                bytes.push_back((uint8_t)word);
                bytes.push_back((uint8_t)(word >> 8));
                word = used = 0;
            }
        }
    }
    std::vector<uint8_t> finish()
    {
        if (used)
            put(0, 16 - used);
        return bytes;
    }
};

inline void MADENC_short(MadBitWriter &w, int v)
{
    if (v == 0)
        w.put(0, 1);
    else if (v > 0)
        w.put(0b10, 2), w.put((uint32_t)(v - 1), 4);
    else
        w.put(0b11, 2), w.put((uint32_t)(v + 16), 4);
}

// ---------------------------------------------------------------- blocks

// The least-squares coder of 8 x 8 blocks for one quantiser: the decoder's
// output for each coefficient alone, and the inverse of their Gram matrix.
class MadBlockCoder {
  public:
    explicit MadBlockCoder(int q)
    {
        for (int k = 0; k < 64; k++) {
            int64_t coef[64] = {}, out[64];
            coef[k] = MAD_dequant(q, k % 8, k / 8);
            MAD_idct(coef, out);
            for (int i = 0; i < 64; i++)
                basis_[k][i] = (double)out[i];
        }
        double g[64][128] = {};
        for (int a = 0; a < 64; a++) {
            for (int b = 0; b < 64; b++) {
                double s = 0;
                for (int i = 0; i < 64; i++)
                    s += basis_[a][i] * basis_[b][i];
                g[a][b] = s;
            }
            g[a][64 + a] = 1;
        }
        for (int c = 0; c < 64; c++) {
            int p = c;
            for (int r = c + 1; r < 64; r++)
                if (std::fabs(g[r][c]) > std::fabs(g[p][c]))
                    p = r;
            std::swap(g[c], g[p]);
            double d = g[c][c] ? g[c][c] : 1;
            for (int j = 0; j < 128; j++)
                g[c][j] /= d;
            for (int r = 0; r < 64; r++)
                if (r != c && g[r][c] != 0) {
                    double f = g[r][c];
                    for (int j = 0; j < 128; j++)
                        g[r][j] -= f * g[c][j];
                }
        }
        for (int a = 0; a < 64; a++)
            for (int b = 0; b < 64; b++)
                inverse_[a][b] = g[a][64 + b];
    }

    // Codes 64 samples (7-bit values, index 8 y + x) as an intra block.
    void code(const double *samples, MadBitWriter &w) const
    {
        double t[64], proj[64];
        for (int i = 0; i < 64; i++)
            t[i] = (samples[i] - 64 + 0.5) * 65536.0;
        for (int k = 0; k < 64; k++) {
            double s = 0;
            for (int i = 0; i < 64; i++)
                s += basis_[k][i] * t[i];
            proj[k] = s;
        }
        int level[64];
        for (int k = 0; k < 64; k++) {
            double s = 0;
            for (int j = 0; j < 64; j++)
                s += inverse_[k][j] * proj[j];
            level[k] = (int)std::lround(s);
        }
        level[0] = std::clamp(level[0], -128, 127);
        w.put((uint32_t)(uint8_t)(int8_t)level[0], 8);
        int run = 0;
        for (int pos = 1; pos < 64; pos++) {
            int l = std::clamp(level[MAD_zigzag(pos)], -512, 511);
            if (l == 0) {
                run++;
                continue;
            }
            putPair(w, run, l);
            run = 0;
        }
        w.put(0b10, 2);
    }

  private:
    static void putPair(MadBitWriter &w, int run, int level)
    {
        int magnitude = level < 0 ? -level : level;
        for (int i = 0; i < MAD_CODES; i++) {
            uint32_t bits;
            int length, r, l;
            MAD_code(i, &bits, &length, &r, &l);
            if (r == run && l == magnitude) {
                w.put(bits, length);
                w.put(level < 0, 1);
                return;
            }
        }
        w.put(0b000001, 6);
        w.put((uint32_t)level & 0x3FF, 10);
        w.put((uint32_t)run, 6);
    }

    double basis_[64][64];
    double inverse_[64][64];
};

// ---------------------------------------------------------------- frames

struct MadEncoder {
    int width, height, q;
    uint32_t time; // 16.16 milliseconds a frame
    int searchRange = 6;
    double predictError = 1.6; // mean absolute sample error a copy may leave
    MadBlockCoder coder;
    std::vector<uint32_t> reference; // the last frame as decoded
    MadEncoder(int w, int h, int quantiser, uint32_t frameTime)
        : width(w), height(h), q(quantiser), time(frameTime), coder(quantiser)
    {
    }

    // The chunk of a frame; with key false it predicts from the reference.
    std::vector<uint8_t> frame(const MadRgbFrame &rgb, bool key, uint32_t tag = 0)
    {
        MadPlanes p = MADENC_planes(rgb);
        if (reference.empty())
            key = true;
        MadBitWriter w;
        for (int my = 0; my < height; my += 16)
            for (int mx = 0; mx < width; mx += 16)
                macroblock(p, mx, my, key, w);
        std::vector<uint8_t> coded = w.finish();
        std::vector<uint8_t> chunk = header(tag ? tag : key ? (uint32_t)MAD_TAG_KEY : (uint32_t)MAD_TAG_FRAME,
                                            coded.size());
        chunk.insert(chunk.end(), coded.begin(), coded.end());
        decodeInto(chunk);
        return chunk;
    }

    // The last chunk: a picture that repeats the reference.
    std::vector<uint8_t> end()
    {
        MadBitWriter w;
        for (int i = 0; i < (width / 16) * (height / 16); i++)
            w.put(0b100000000, 9);
        std::vector<uint8_t> coded = w.finish();
        std::vector<uint8_t> chunk = header(MAD_TAG_END, coded.size());
        chunk.insert(chunk.end(), coded.begin(), coded.end());
        return chunk;
    }

  private:
    std::vector<uint8_t> header(uint32_t tag, size_t coded)
    {
        std::vector<uint8_t> h(MAD_HEADERBYTES, 0);
        bytes::putLE32(&h[0], tag);
        bytes::putLE32(&h[4], (uint32_t)(MAD_HEADERBYTES + coded));
        bytes::putLE32(&h[12], time);
        bytes::putLE16(&h[16], (uint16_t)width);
        bytes::putLE16(&h[18], (uint16_t)height);
        h[21] = (uint8_t)(int8_t)q;
        return h;
    }

    void decodeInto(const std::vector<uint8_t> &chunk)
    {
        MadChunk c;
        MAD_parsechunk(chunk.data(), chunk.size(), &c);
        std::vector<uint32_t> out(MAD_framebytes(width, height) / 4);
        MAD_decodeframe(&c, reference.empty() ? nullptr : reference.data(), out.data());
        reference.swap(out);
    }

    // Sample getters of the target and the reference.
    double target(const MadPlanes &p, int plane, int x, int y) const
    {
        return plane == 0 ? p.y[(size_t)y * width + x] : (plane == 1 ? p.cb : p.cr)[(size_t)y * (width / 2) + x];
    }
    int refSample(int plane, int x, int y) const
    {
        if (plane == 0) {
            uint32_t w = reference[(size_t)y * (width / 2) + x / 2];
            return (int)(w >> (x & 1 ? 16 : 24) & 0x7F);
        }
        uint32_t w = reference[(size_t)(2 * y) * (width / 2) + x];
        return (int)(w >> (plane == 1 ? 8 : 0) & 0x7F);
    }

    // Block b of the macroblock at (mx, my): its plane and its top-left
    // sample.
    static void blockPlace(int b, int mx, int my, int &plane, int &x, int &y)
    {
        if (b < 4) {
            plane = 0, x = mx + (b & 1) * 8, y = my + (b >> 1) * 8;
        } else {
            plane = b - 3, x = mx / 2, y = my / 2;
        }
    }

    void macroblock(const MadPlanes &p, int mx, int my, bool key, MadBitWriter &w)
    {
        double samples[6][64];
        for (int b = 0; b < 6; b++) {
            int plane, x, y;
            blockPlace(b, mx, my, plane, x, y);
            for (int j = 0; j < 8; j++)
                for (int i = 0; i < 8; i++)
                    samples[b][8 * j + i] = std::clamp(target(p, plane, x + i, y + j), 0.0, 127.0);
        }
        if (key) {
            for (int b = 0; b < 6; b++)
                coder.code(samples[b], w);
            return;
        }
        // Motion: the least luma difference within the range, the area kept
        // inside the frame as the decoder keeps it.
        int bestX = 0, bestY = 0;
        double best = 1e300;
        for (int dy = -searchRange; dy <= searchRange; dy++)
            for (int dx = -searchRange; dx <= searchRange; dx++) {
                int rx = std::clamp(mx + dx, 0, width - 16), ry = std::clamp(my + dy, 0, height - 16);
                double sad = 0;
                for (int j = 0; j < 16 && sad < best; j++)
                    for (int i = 0; i < 16; i++)
                        sad += std::fabs(target(p, 0, mx + i, my + j) - refSample(0, rx + i, ry + j));
                if (sad < best || (sad == best && std::abs(dx) + std::abs(dy) < std::abs(bestX) + std::abs(bestY)))
                    best = sad, bestX = dx, bestY = dy;
            }
        int rx = std::clamp(mx + bestX, 0, width - 16), ry = std::clamp(my + bestY, 0, height - 16);
        int offset[6];
        unsigned predicted = 0;
        for (int b = 0; b < 6; b++) {
            int plane, x, y;
            blockPlace(b, rx, ry, plane, x, y);
            double diff = 0;
            for (int j = 0; j < 8; j++)
                for (int i = 0; i < 8; i++)
                    diff += samples[b][8 * j + i] - refSample(plane, x + i, y + j);
            int c = std::clamp((int)std::lround(diff / 64), -16, 16);
            double error = 0;
            for (int j = 0; j < 8; j++)
                for (int i = 0; i < 8; i++)
                    error += std::fabs(samples[b][8 * j + i] - std::clamp(refSample(plane, x + i, y + j) + c, 0, 127));
            offset[b] = c;
            if (error / 64 <= predictError)
                predicted |= 1u << b;
        }
        if (predicted == 63) {
            w.put(1, 1);
        } else if (predicted) {
            w.put(0b01, 2);
            w.put(predicted, 6);
        } else {
            w.put(0b00, 2);
        }
        if (predicted) {
            MADENC_short(w, bestX);
            MADENC_short(w, bestY);
        }
        for (int b = 0; b < 6; b++) {
            if (predicted >> b & 1)
                MADENC_short(w, offset[b]);
            else
                coder.code(samples[b], w);
        }
    }
};

// ---------------------------------------------------------------- procedural clips

// Capital letters, digits and a few signs in 5 x 7 cells, a row a byte
// (bit 4 the left column).
inline const uint8_t *MADENC_glyph(char c)
{
    static const struct {
        char c;
        uint8_t rows[7];
    } glyphs[] = {
        {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}}, {'C', {14, 17, 16, 16, 16, 17, 14}},
        {'D', {30, 17, 17, 17, 17, 17, 30}}, {'E', {31, 16, 16, 30, 16, 16, 31}}, {'F', {31, 16, 16, 30, 16, 16, 16}},
        {'G', {14, 17, 16, 23, 17, 17, 15}}, {'H', {17, 17, 17, 31, 17, 17, 17}}, {'I', {14, 4, 4, 4, 4, 4, 14}},
        {'J', {7, 2, 2, 2, 2, 18, 12}},      {'K', {17, 18, 20, 24, 20, 18, 17}}, {'L', {16, 16, 16, 16, 16, 16, 31}},
        {'M', {17, 27, 21, 21, 17, 17, 17}}, {'N', {17, 17, 25, 21, 19, 17, 17}}, {'O', {14, 17, 17, 17, 17, 17, 14}},
        {'P', {30, 17, 17, 30, 16, 16, 16}}, {'Q', {14, 17, 17, 17, 21, 18, 13}}, {'R', {30, 17, 17, 30, 20, 18, 17}},
        {'S', {15, 16, 16, 14, 1, 1, 30}},   {'T', {31, 4, 4, 4, 4, 4, 4}},       {'U', {17, 17, 17, 17, 17, 17, 14}},
        {'V', {17, 17, 17, 17, 17, 10, 4}},  {'W', {17, 17, 17, 21, 21, 21, 10}}, {'X', {17, 17, 10, 4, 10, 17, 17}},
        {'Y', {17, 17, 10, 4, 4, 4, 4}},     {'Z', {31, 1, 2, 4, 8, 16, 31}},     {'0', {14, 17, 19, 21, 25, 17, 14}},
        {'1', {4, 12, 4, 4, 4, 4, 14}},      {'2', {14, 17, 1, 2, 4, 8, 31}},     {'3', {31, 2, 4, 2, 1, 17, 14}},
        {'4', {2, 6, 10, 18, 31, 2, 2}},     {'5', {31, 16, 30, 1, 1, 17, 14}},   {'6', {6, 8, 16, 30, 17, 17, 14}},
        {'7', {31, 1, 2, 4, 8, 8, 8}},       {'8', {14, 17, 17, 14, 17, 17, 14}}, {'9', {14, 17, 17, 15, 1, 2, 12}},
        {'-', {0, 0, 0, 31, 0, 0, 0}},       {'.', {0, 0, 0, 0, 0, 12, 12}},      {'!', {4, 4, 4, 4, 4, 0, 4}},
        {'&', {12, 18, 20, 8, 21, 18, 13}},  {'\'', {4, 4, 8, 0, 0, 0, 0}},
    };
    if (c >= 'a' && c <= 'z')
        c = (char)(c - 'a' + 'A');
    for (const auto &g : glyphs)
        if (g.c == c)
            return g.rows;
    return nullptr; // a space
}

// A clip described in a text source: a gradient between two corner
// colours, a ball crossing it, lines of text that may scroll up, and a
// sound track of notes, one "key value..." line each:
//   size W H / frames N / fps N / quantiser Q / keyevery N
//   gradient 0xRRGGBB 0xRRGGBB / ball RADIUS 0xRRGGBB X0 Y0 X1 Y1 / noball
//   text Y SCALE 0xRRGGBB WORDS... (centred; Y of the line's top at frame 0)
//   scroll PIXELS (the text moves up by that much a frame)
//   sound RATE (samples a second of the track) / note HZ START_MS LENGTH_MS LEVEL
struct MadClip {
    int width = 256, height = 192, frames = 48, fps = 25, q = 2, keyEvery = 12;
    uint32_t top = 0x204080, bottom = 0x80C040;
    int radius = 20;
    uint32_t ball = 0xF0F0F0;
    double x0 = 20, y0 = 96, x1 = 236, y1 = 96;
    bool hasBall = true;
    struct Line {
        double y;
        int scale;
        uint32_t colour;
        std::string text;
    };
    std::vector<Line> lines;
    double scroll = 0;
    struct Note {
        double hz;
        int start, length; // ms
        double level;      // 0..1
    };
    int soundRate = 0;
    std::vector<Note> notes;

    // The sound track: mono 16-bit samples as long as the clip (none without
    // notes). Each note a sine with its octave, rising and dying away.
    std::vector<int16_t> track() const
    {
        if (notes.empty() || soundRate <= 0)
            return {};
        const size_t total = (size_t)((int64_t)frames * soundRate / fps);
        std::vector<double> mix(total, 0.0);
        for (const Note &n : notes) {
            const size_t from = (size_t)((int64_t)n.start * soundRate / 1000);
            const size_t count = (size_t)((int64_t)n.length * soundRate / 1000);
            for (size_t i = 0; i < count && from + i < total; i++) {
                const double t = (double)i / soundRate, left = (double)(count - i) / soundRate;
                const double envelope = std::min({1.0, t / 0.02, left / 0.08}) * std::exp(-2.0 * t);
                const double w = 2 * M_PI * n.hz * t;
                mix[from + i] += n.level * envelope * (0.8 * std::sin(w) + 0.2 * std::sin(2 * w));
            }
        }
        std::vector<int16_t> out(total);
        for (size_t i = 0; i < total; i++)
            out[i] = (int16_t)std::lround(std::clamp(mix[i], -1.0, 1.0) * 32000);
        return out;
    }

    // Empty when the source reads; else the line that does not.
    std::string read(std::istream &in)
    {
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            number++;
            size_t hash = line.find('#');
            if (hash != std::string::npos)
                line.erase(hash);
            std::istringstream s(line);
            std::string key;
            if (!(s >> key))
                continue;
            bool ok = true;
            auto colour = [&](uint32_t &c) {
                std::string t;
                ok = ok && (s >> t);
                if (ok)
                    c = (uint32_t)std::stoul(t, nullptr, 0);
            };
            try {
                if (key == "size")
                    ok = (bool)(s >> width >> height);
                else if (key == "frames")
                    ok = (bool)(s >> frames);
                else if (key == "fps")
                    ok = (bool)(s >> fps);
                else if (key == "quantiser")
                    ok = (bool)(s >> q);
                else if (key == "keyevery")
                    ok = (bool)(s >> keyEvery);
                else if (key == "gradient")
                    colour(top), colour(bottom);
                else if (key == "ball") {
                    ok = (bool)(s >> radius);
                    colour(ball);
                    ok = ok && (bool)(s >> x0 >> y0 >> x1 >> y1);
                } else if (key == "noball") {
                    hasBall = false;
                } else if (key == "text") {
                    Line l;
                    ok = (bool)(s >> l.y >> l.scale);
                    colour(l.colour);
                    std::string word;
                    while (ok && s >> word)
                        l.text += (l.text.empty() ? "" : " ") + word;
                    ok = ok && l.scale >= 1 && l.scale <= 16;
                    lines.push_back(l);
                } else if (key == "scroll") {
                    ok = (bool)(s >> scroll);
                } else if (key == "sound") {
                    ok = (bool)(s >> soundRate) && soundRate >= 8000 && soundRate <= 48000;
                } else if (key == "note") {
                    Note n;
                    ok = (bool)(s >> n.hz >> n.start >> n.length >> n.level) && n.hz > 0 && n.start >= 0 &&
                         n.length > 0 && n.level >= 0 && n.level <= 1;
                    notes.push_back(n);
                } else
                    ok = false;
            } catch (...) {
                ok = false;
            }
            if (!ok)
                return "line " + std::to_string(number) + ": " + line;
        }
        if (!MAD_checksize(width, height) || frames < 1 || frames > 10000 || fps < 1 || fps > 1000 || q < 1 ||
            q > 127 || keyEvery < 1)
            return "values out of range (size: multiples of 16 up to 1024; frames 1..10000; fps 1..1000; quantiser 1..127)";
        return "";
    }

    MadRgbFrame render(int index) const
    {
        MadRgbFrame f{width, height, std::vector<uint8_t>((size_t)width * height * 3)};
        double t = frames > 1 ? (double)index / (frames - 1) : 0;
        double bx = x0 + (x1 - x0) * t, by = y0 + (y1 - y0) * t;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                double g = (double)(x + y) / (width + height - 2);
                uint8_t *p = &f.rgb[3 * ((size_t)y * width + x)];
                for (int c = 0; c < 3; c++) {
                    int shift = 16 - 8 * c;
                    double a = top >> shift & 0xFF, b = bottom >> shift & 0xFF;
                    p[c] = (uint8_t)std::lround(a + (b - a) * g);
                }
                // The ball, its edge smoothed over a pixel, a little shading.
                double d = std::hypot(x + 0.5 - bx, y + 0.5 - by);
                double cover = hasBall ? std::clamp(radius + 0.5 - d, 0.0, 1.0) : 0.0;
                if (cover > 0) {
                    double light = 1.0 - 0.35 * std::clamp((x - bx + y - by) / (2.0 * radius) + 0.5, 0.0, 1.0);
                    for (int c = 0; c < 3; c++) {
                        double v = (ball >> (16 - 8 * c) & 0xFF) * light;
                        p[c] = (uint8_t)std::lround(p[c] * (1 - cover) + v * cover);
                    }
                }
            }
        for (const Line &l : lines)
            drawText(f, l, l.y - scroll * index);
        return f;
    }

  private:
    void drawText(MadRgbFrame &f, const Line &l, double top) const
    {
        const int cell = 6 * l.scale;
        const int length = (int)l.text.size();
        const int left = (width - length * cell + l.scale) / 2;
        const int y0 = (int)std::lround(top);
        for (int i = 0; i < length; i++) {
            const uint8_t *g = MADENC_glyph(l.text[(size_t)i]);
            if (!g)
                continue;
            for (int row = 0; row < 7 * l.scale; row++)
                for (int col = 0; col < 5 * l.scale; col++) {
                    const int x = left + i * cell + col, y = y0 + row;
                    if (x < 0 || y < 0 || x >= width || y >= height || !(g[row / l.scale] >> (4 - col / l.scale) & 1))
                        continue;
                    uint8_t *p = &f.rgb[3 * ((size_t)y * width + x)];
                    p[0] = (uint8_t)(l.colour >> 16), p[1] = (uint8_t)(l.colour >> 8), p[2] = (uint8_t)l.colour;
                }
        }
    }
};

// Interleaves the chunks of an audio stream with the pictures of a movie in
// time order, the audio lead milliseconds ahead: every audio chunk goes
// before the first picture shown at or after its start time minus the
// lead. Chunks before the first data chunk (header, count) go first.
// frameMs gives each picture chunk's time; rate is the audio's sample rate.
inline std::vector<uint8_t> MADENC_interleave(const std::vector<std::vector<uint8_t>> &pictures,
                                              const std::vector<double> &frameMs, const std::vector<uint8_t> &audio,
                                              int rate, double lead)
{
    struct Piece {
        double ms;
        size_t at, size;
    };
    std::vector<Piece> pieces;
    int64_t samples = 0;
    for (size_t at = 0; at + 8 <= audio.size();) {
        const uint32_t size = bytes::getLE32(&audio[at + 4]);
        if (size < 8 || size > audio.size() - at)
            break;
        const bool data = std::memcmp(&audio[at], "SCDl", 4) == 0;
        pieces.push_back({samples * 1000.0 / rate - lead, at, size});
        if (data && size >= 12)
            samples += bytes::getLE32(&audio[at + 8]) & 0x7FFFFFFF;
        at += size;
    }
    std::vector<uint8_t> out;
    size_t next = 0;
    for (size_t i = 0; i < pictures.size(); i++) {
        const double t = i < frameMs.size() ? frameMs[i] : 1e300;
        while (next < pieces.size() && pieces[next].ms <= t) {
            out.insert(out.end(), audio.begin() + (std::ptrdiff_t)pieces[next].at,
                       audio.begin() + (std::ptrdiff_t)(pieces[next].at + pieces[next].size));
            next++;
        }
        out.insert(out.end(), pictures[i].begin(), pictures[i].end());
    }
    for (; next < pieces.size(); next++)
        out.insert(out.end(), audio.begin() + (std::ptrdiff_t)pieces[next].at,
                   audio.begin() + (std::ptrdiff_t)(pieces[next].at + pieces[next].size));
    return out;
}
