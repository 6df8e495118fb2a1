// Drawn art: the text that mkfsh paints into a shape's pixels when the
// shape says pixels=draw:FILE:PICTURE. A drawing file holds pictures made
// of flat shapes, outlines and glyphs of a TrueType font, smoothed by
// sampling every pixel 4 x 4 times.
//
//   picture NAME              starts a picture (the canvas is the shape's size)
//   fill COLOUR               the whole canvas
//   rect X Y W H COLOUR [R]   a box, corners rounded by R
//   frame X Y W H T COLOUR [R]  the outline of a box, T thick
//   disc X Y R COLOUR         a filled circle round (X, Y)
//   ring X Y R T COLOUR       a circle's outline, T thick inwards
//   oval X Y RX RY COLOUR     a filled ellipse
//   star X Y R COLOUR         a five-pointed star, point up
//   poly COLOUR X Y X Y ...   a filled polygon (even-odd)
//   line X1 Y1 X2 Y2 T COLOUR a stroke with round ends
//   text X Y SIZE ALIGN COLOUR "TEXT"   glyphs of SIZE pixels on the base line
//                             Y, ALIGN l, c or r about X
//   draw NAME [DX DY [SCALE]] another picture's shapes, moved and scaled
//   end                       (optional) closes the picture
//
// Numbers may be fractions; colours are AARRGGBB in hex, and 00000000 cuts
// the shape out of what is drawn under it; '#' starts a comment outside a
// quoted text.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

struct ArtCommand {
    std::string op;
    std::vector<double> n;
    uint32_t colour = 0;
    std::string text; // text: the glyphs; draw: the picture
    char align = 'l';
    int line = 0;
};

struct ArtFile {
    std::map<std::string, std::vector<ArtCommand>> pictures;
};

namespace artdraw {

inline bool parseColour(const std::string &w, uint32_t &c)
{
    if (w.size() != 8 || w.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    c = (uint32_t)std::strtoul(w.c_str(), nullptr, 16);
    return true;
}

inline bool parseNumber(const std::string &w, double &v)
{
    char *end = nullptr;
    v = std::strtod(w.c_str(), &end);
    return !w.empty() && end && !*end && std::isfinite(v);
}

// Splits a line into words; a quoted text is one word (without its quotes).
inline std::vector<std::string> words(const std::string &line, bool &quoted)
{
    std::vector<std::string> out;
    quoted = false;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            i++;
            continue;
        }
        if (line[i] == '#')
            break;
        if (line[i] == '"') {
            size_t end = line.find('"', i + 1);
            if (end == std::string::npos)
                end = line.size();
            out.push_back(line.substr(i + 1, end - i - 1));
            quoted = true;
            i = end + 1;
            continue;
        }
        size_t end = line.find_first_of(" \t\r", i);
        if (end == std::string::npos)
            end = line.size();
        out.push_back(line.substr(i, end - i));
        i = end;
    }
    return out;
}

} // namespace artdraw

// Reads a drawing file; false with "line N: why" on an error.
inline bool ARTDRAW_parse(const std::string &text, ArtFile &out, std::string &error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    std::vector<ArtCommand> *open = nullptr;
    auto fail = [&](const std::string &why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    // Operand counts: numbers before the colour, numbers after it.
    static const struct {
        const char *op;
        int before, optional;
    } shapes[] = {{"fill", 0, 0}, {"rect", 4, 1}, {"frame", 5, 1}, {"disc", 3, 0}, {"ring", 4, 0}, {"oval", 4, 0},
                  {"star", 3, 0}, {"line", 5, 0}};
    while (std::getline(lines, line)) {
        number++;
        bool quoted = false;
        std::vector<std::string> w = artdraw::words(line, quoted);
        if (w.empty())
            continue;
        ArtCommand c;
        c.op = w[0];
        c.line = number;
        if (c.op == "picture") {
            if (w.size() != 2)
                return fail("picture NAME");
            if (out.pictures.count(w[1]))
                return fail("picture " + w[1] + " is drawn twice");
            open = &out.pictures[w[1]];
            continue;
        }
        if (c.op == "end") {
            open = nullptr;
            continue;
        }
        if (!open)
            return fail("\"" + c.op + "\" outside a picture");
        bool known = false;
        for (const auto &s : shapes) {
            if (c.op != s.op)
                continue;
            known = true;
            const size_t least = 1 + (size_t)s.before + 1;
            if (w.size() < least || w.size() > least + (size_t)s.optional)
                return fail(c.op + " takes " + std::to_string(s.before) + " numbers and a colour");
            for (int k = 0; k < s.before; k++) {
                double v;
                if (!artdraw::parseNumber(w[1 + k], v))
                    return fail("\"" + w[1 + k] + "\" is no number");
                c.n.push_back(v);
            }
            if (!artdraw::parseColour(w[1 + s.before], c.colour))
                return fail("\"" + w[1 + s.before] + "\" is no colour (AARRGGBB)");
            for (size_t k = least; k < w.size(); k++) {
                double v;
                if (!artdraw::parseNumber(w[k], v))
                    return fail("\"" + w[k] + "\" is no number");
                c.n.push_back(v);
            }
        }
        if (known) {
        } else if (c.op == "poly") {
            if (w.size() < 8 || (w.size() - 2) % 2)
                return fail("poly COLOUR and three points or more");
            if (!artdraw::parseColour(w[1], c.colour))
                return fail("\"" + w[1] + "\" is no colour (AARRGGBB)");
            for (size_t k = 2; k < w.size(); k++) {
                double v;
                if (!artdraw::parseNumber(w[k], v))
                    return fail("\"" + w[k] + "\" is no number");
                c.n.push_back(v);
            }
        } else if (c.op == "text") {
            if (w.size() != 7 || !quoted)
                return fail("text X Y SIZE ALIGN COLOUR \"TEXT\"");
            for (int k = 1; k <= 3; k++) {
                double v;
                if (!artdraw::parseNumber(w[k], v))
                    return fail("\"" + w[k] + "\" is no number");
                c.n.push_back(v);
            }
            if (w[4] != "l" && w[4] != "c" && w[4] != "r")
                return fail("text: ALIGN is l, c or r");
            c.align = w[4][0];
            if (!artdraw::parseColour(w[5], c.colour))
                return fail("\"" + w[5] + "\" is no colour (AARRGGBB)");
            c.text = w[6];
        } else if (c.op == "draw") {
            if (w.size() != 2 && w.size() != 4 && w.size() != 5)
                return fail("draw NAME [DX DY [SCALE]]");
            c.text = w[1];
            for (size_t k = 2; k < w.size(); k++) {
                double v;
                if (!artdraw::parseNumber(w[k], v))
                    return fail("\"" + w[k] + "\" is no number");
                c.n.push_back(v);
            }
        } else {
            return fail("unknown command \"" + c.op + "\"");
        }
        open->push_back(c);
    }
    return true;
}

namespace artdraw {

struct Canvas {
    int w, h;
    std::vector<double> a, r, g, b; // straight colour and alpha, 0..1
    FT_Face face = nullptr;
};

constexpr int SAMPLES = 4;

// Lays a colour over pixel i with the coverage given.
inline void blend(Canvas &c, size_t i, uint32_t colour, double coverage)
{
    if (!colour) {
        c.a[i] *= 1 - coverage;
        return;
    }
    const double sa = ((colour >> 24) & 0xFF) / 255.0 * coverage;
    if (sa <= 0)
        return;
    const double sr = ((colour >> 16) & 0xFF) / 255.0, sg = ((colour >> 8) & 0xFF) / 255.0,
                 sb = (colour & 0xFF) / 255.0;
    const double da = c.a[i], oa = sa + da * (1 - sa);
    if (oa <= 0)
        return;
    c.r[i] = (sr * sa + c.r[i] * da * (1 - sa)) / oa;
    c.g[i] = (sg * sa + c.g[i] * da * (1 - sa)) / oa;
    c.b[i] = (sb * sa + c.b[i] * da * (1 - sa)) / oa;
    c.a[i] = oa;
}

// Paints the points inside a shape (a test on canvas coordinates) within
// a box, 4 x 4 samples a pixel.
template <typename Inside>
void paint(Canvas &c, double x0, double y0, double x1, double y1, uint32_t colour, Inside inside)
{
    const int left = std::max(0, (int)std::floor(x0)), top = std::max(0, (int)std::floor(y0));
    const int right = std::min(c.w, (int)std::ceil(x1) + 1), bottom = std::min(c.h, (int)std::ceil(y1) + 1);
    for (int y = top; y < bottom; y++)
        for (int x = left; x < right; x++) {
            int hits = 0;
            for (int sy = 0; sy < SAMPLES; sy++)
                for (int sx = 0; sx < SAMPLES; sx++)
                    hits += inside(x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES) ? 1 : 0;
            if (hits)
                blend(c, (size_t)y * c.w + x, colour, (double)hits / (SAMPLES * SAMPLES));
        }
}

inline bool inRoundBox(double px, double py, double x, double y, double w, double h, double r)
{
    if (px < x || py < y || px > x + w || py > y + h)
        return false;
    r = std::min(r, std::min(w, h) / 2);
    if (r <= 0)
        return true;
    const double cx = std::clamp(px, x + r, x + w - r), cy = std::clamp(py, y + r, y + h - r);
    return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r;
}

struct Place {
    double dx = 0, dy = 0, scale = 1;
    double x(double v) const { return dx + v * scale; }
    double y(double v) const { return dy + v * scale; }
    double s(double v) const { return v * scale; }
};

inline bool drawText(Canvas &c, const ArtCommand &cmd, const Place &at, std::string &error)
{
    if (!c.face) {
        error = "line " + std::to_string(cmd.line) + ": text needs a font (mkfsh --font FILE)";
        return false;
    }
    const int size = std::max(1, (int)std::lround(at.s(cmd.n[2])));
    if (FT_Set_Pixel_Sizes(c.face, 0, (FT_UInt)size)) {
        error = "line " + std::to_string(cmd.line) + ": the font has no size " + std::to_string(size);
        return false;
    }
    // Width first, for the alignment (advances are in 1/64 pixel).
    long width = 0;
    for (unsigned char ch : cmd.text)
        if (!FT_Load_Char(c.face, ch, FT_LOAD_DEFAULT))
            width += c.face->glyph->advance.x;
    double pen = at.x(cmd.n[0]);
    if (cmd.align == 'c')
        pen -= width / 128.0;
    else if (cmd.align == 'r')
        pen -= width / 64.0;
    const int base = (int)std::lround(at.y(cmd.n[1]));
    for (unsigned char ch : cmd.text) {
        if (FT_Load_Char(c.face, ch, FT_LOAD_RENDER))
            continue;
        const FT_GlyphSlot g = c.face->glyph;
        const FT_Bitmap &bm = g->bitmap;
        const int ox = (int)std::lround(pen) + g->bitmap_left, oy = base - g->bitmap_top;
        if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
            for (unsigned row = 0; row < bm.rows; row++)
                for (unsigned col = 0; col < bm.width; col++) {
                    const int x = ox + (int)col, y = oy + (int)row;
                    if (x < 0 || y < 0 || x >= c.w || y >= c.h)
                        continue;
                    const uint8_t v = bm.buffer[(long)row * bm.pitch + col];
                    if (v)
                        blend(c, (size_t)y * c.w + x, cmd.colour, v / 255.0);
                }
        pen += g->advance.x / 64.0;
    }
    return true;
}

inline bool drawPicture(Canvas &c, const ArtFile &file, const std::string &name, const Place &at, int depth,
                        std::string &error)
{
    const auto it = file.pictures.find(name);
    if (it == file.pictures.end()) {
        error = "no picture \"" + name + "\"";
        return false;
    }
    if (depth > 8) {
        error = "picture \"" + name + "\" draws itself";
        return false;
    }
    for (const ArtCommand &cmd : it->second) {
        const std::vector<double> &n = cmd.n;
        if (cmd.op == "fill") {
            paint(c, 0, 0, c.w, c.h, cmd.colour, [](double, double) { return true; });
        } else if (cmd.op == "rect" || cmd.op == "frame") {
            const bool frame = cmd.op == "frame";
            const double x = at.x(n[0]), y = at.y(n[1]), w = at.s(n[2]), h = at.s(n[3]);
            const double t = frame ? at.s(n[4]) : 0, r = at.s(n.size() > (frame ? 5u : 4u) ? n.back() : 0);
            paint(c, x, y, x + w, y + h, cmd.colour, [=](double px, double py) {
                return inRoundBox(px, py, x, y, w, h, r) &&
                       !(frame && inRoundBox(px, py, x + t, y + t, w - 2 * t, h - 2 * t, std::max(0.0, r - t)));
            });
        } else if (cmd.op == "disc" || cmd.op == "ring") {
            const double x = at.x(n[0]), y = at.y(n[1]), r = at.s(n[2]);
            const double inner = cmd.op == "ring" ? std::max(0.0, r - at.s(n[3])) : -1;
            paint(c, x - r, y - r, x + r, y + r, cmd.colour, [=](double px, double py) {
                const double d = (px - x) * (px - x) + (py - y) * (py - y);
                return d <= r * r && (inner < 0 || d >= inner * inner);
            });
        } else if (cmd.op == "oval") {
            const double x = at.x(n[0]), y = at.y(n[1]), rx = at.s(n[2]), ry = at.s(n[3]);
            if (rx <= 0 || ry <= 0)
                continue;
            paint(c, x - rx, y - ry, x + rx, y + ry, cmd.colour, [=](double px, double py) {
                const double u = (px - x) / rx, v = (py - y) / ry;
                return u * u + v * v <= 1;
            });
        } else if (cmd.op == "line") {
            const double x1 = at.x(n[0]), y1 = at.y(n[1]), x2 = at.x(n[2]), y2 = at.y(n[3]), h = at.s(n[4]) / 2;
            const double dx = x2 - x1, dy = y2 - y1, len2 = dx * dx + dy * dy;
            paint(c, std::min(x1, x2) - h, std::min(y1, y2) - h, std::max(x1, x2) + h, std::max(y1, y2) + h, cmd.colour,
                  [=](double px, double py) {
                      const double t = len2 > 0 ? std::clamp(((px - x1) * dx + (py - y1) * dy) / len2, 0.0, 1.0) : 0;
                      const double qx = x1 + t * dx - px, qy = y1 + t * dy - py;
                      return qx * qx + qy * qy <= h * h;
                  });
        } else if (cmd.op == "poly" || cmd.op == "star") {
            std::vector<double> xs, ys;
            if (cmd.op == "star")
                for (int k = 0; k < 10; k++) {
                    const double angle = k * 3.14159265358979 / 5, r = k % 2 ? n[2] * 0.4 : n[2];
                    xs.push_back(at.x(n[0] + r * std::sin(angle)));
                    ys.push_back(at.y(n[1] - r * std::cos(angle)));
                }
            for (size_t k = 0; cmd.op == "poly" && k + 1 < n.size(); k += 2) {
                xs.push_back(at.x(n[k]));
                ys.push_back(at.y(n[k + 1]));
            }
            const auto [xl, xr] = std::minmax_element(xs.begin(), xs.end());
            const auto [yt, yb] = std::minmax_element(ys.begin(), ys.end());
            paint(c, *xl, *yt, *xr, *yb, cmd.colour, [&](double px, double py) {
                bool in = false;
                for (size_t i = 0, j = xs.size() - 1; i < xs.size(); j = i++)
                    if ((ys[i] > py) != (ys[j] > py) &&
                        px < (xs[j] - xs[i]) * (py - ys[i]) / (ys[j] - ys[i]) + xs[i])
                        in = !in;
                return in;
            });
        } else if (cmd.op == "text") {
            if (!drawText(c, cmd, at, error))
                return false;
        } else if (cmd.op == "draw") {
            Place inner = at;
            if (n.size() >= 2) {
                inner.dx = at.x(n[0]);
                inner.dy = at.y(n[1]);
            }
            if (n.size() == 3)
                inner.scale = at.scale * n[2];
            if (!drawPicture(c, file, cmd.text, inner, depth + 1, error)) {
                if (error.rfind("line ", 0) != 0)
                    error = "line " + std::to_string(cmd.line) + ": " + error;
                return false;
            }
        }
    }
    return true;
}

} // namespace artdraw

// Paints a picture of the file on a transparent w x h canvas: ARGB words,
// premultiplied as the shapes keep them. face: the font of the texts (may
// be null when the picture has none). Empty, with error set, on a failure.
inline std::vector<uint32_t> ARTDRAW_paint(const ArtFile &file, const std::string &picture, int w, int h,
                                           FT_Face face, std::string &error)
{
    artdraw::Canvas c{w, h, {}, {}, {}, {}, face};
    const size_t count = (size_t)std::max(0, w) * (size_t)std::max(0, h);
    c.a.assign(count, 0);
    c.r.assign(count, 0);
    c.g.assign(count, 0);
    c.b.assign(count, 0);
    if (!artdraw::drawPicture(c, file, picture, artdraw::Place{}, 0, error))
        return {};
    std::vector<uint32_t> out(count);
    for (size_t i = 0; i < count; i++) {
        auto byte = [](double v) { return (uint32_t)std::lround(std::clamp(v, 0.0, 1.0) * 255); };
        const double a = c.a[i];
        out[i] = byte(a) << 24 | byte(c.r[i] * a) << 16 | byte(c.g[i] * a) << 8 | byte(c.b[i] * a);
    }
    return out;
}
