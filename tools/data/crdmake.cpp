// crdmake: writes a crowd model (CRD) from its text description.
//
//   crdmake DESC.txt OUT.crd
//
// One setting a line ('#' starts a comment):
//   start S                 the crowd state entered at the start (0..15)
//   weight W                the control level's weight in percent (0..100)
//   low BASE SPREAD         the low levels the walk settles to (0..511)
//   fall BASE SPREAD        the ticks a fall takes
//   high BASE SPREAD        the high levels the walk swells to
//   rise BASE SPREAD        the ticks a rise takes
//   layer I sound N volume P:V ... bend P:V ...
//                           layer I (0..7) plays sound N of the bank; its
//                           volume (0..127) and pitch bend (64 = none) over
//                           the position 0..511, as points joined by lines
//   state I oneshot N rise R cap C step S fall T
//                           crowd state I: a one-shot sound (-1: none), the
//                           levels it raises the walk by, up to C, at S
//                           levels a tick, and the ticks of the fall after it
#include "sound/library/crd.h"
#include "cmn/bytes.h"
#include "tools/common/toolfile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

void usage(FILE *to)
{
    std::fprintf(to, "usage: crdmake DESC.txt OUT.crd\n"
                     "\n"
                     "Writes a crowd model from its description: start, weight, low, fall, high and\n"
                     "rise lines, 'layer I sound N volume P:V ... bend P:V ...' for each layer and\n"
                     "'state I oneshot N rise R cap C step S fall T' for each crowd state.\n");
}

struct Error {
    std::string text;
};

long number(const std::string &where, const std::string &s)
{
    char *end = nullptr;
    long v = std::strtol(s.c_str(), &end, 0);
    if (s.empty() || *end)
        throw Error{where + ": '" + s + "' is not a number"};
    return v;
}

// A 512-value curve through points "P:V" joined by straight lines.
std::vector<uint8_t> curve(const std::string &where, const std::vector<std::pair<long, long>> &points)
{
    if (points.empty())
        throw Error{where + ": a curve needs points"};
    std::vector<uint8_t> out(CRD_CURVE);
    for (int x = 0; x < CRD_CURVE; x++) {
        double v = (double)points.front().second;
        for (size_t i = 0; i < points.size(); i++) {
            if (x >= points[i].first)
                v = (double)points[i].second;
            if (i + 1 < points.size() && x >= points[i].first && x < points[i + 1].first) {
                double t = (double)(x - points[i].first) / (double)(points[i + 1].first - points[i].first);
                v = (double)points[i].second + t * (double)(points[i + 1].second - points[i].second);
                break;
            }
        }
        long r = std::lround(v);
        out[(size_t)x] = (uint8_t)(r < 0 ? 0 : r > 127 ? 127 : r);
    }
    return out;
}

bool build(const std::string &text, std::vector<uint8_t> &img, std::string &error)
{
    img.assign(CRD_HEADER, 0);
    std::memcpy(img.data(), "CRDl", 4);
    img[4] = 2;
    for (int i = 0; i < CRD_LAYERS; i++)
        img[32 + i] = 0xFF;
    std::vector<std::vector<uint8_t>> curves[2];
    std::vector<int> curveLayer;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    try {
        while (std::getline(in, line)) {
            lineNo++;
            std::string where = "line " + std::to_string(lineNo);
            if (size_t hash = line.find('#'); hash != std::string::npos)
                line.resize(hash);
            std::istringstream ws(line);
            std::vector<std::string> w;
            for (std::string t; ws >> t;)
                w.push_back(t);
            if (w.empty())
                continue;
            auto arg = [&](size_t i) {
                if (i >= w.size())
                    throw Error{where + ": '" + w[0] + "' needs more values"};
                return number(where, w[i]);
            };
            if (w[0] == "start") {
                img[6] = (uint8_t)arg(1);
            } else if (w[0] == "weight") {
                img[7] = (uint8_t)arg(1);
            } else if (w[0] == "low" || w[0] == "high") {
                size_t at = w[0] == "low" ? 8 : 20;
                bytes::putLE16(img.data() + at, (uint16_t)arg(1));
                bytes::putLE16(img.data() + at + 2, (uint16_t)arg(2));
            } else if (w[0] == "fall" || w[0] == "rise") {
                size_t at = w[0] == "fall" ? 12 : 24;
                bytes::putLE32(img.data() + at, (uint32_t)arg(1));
                bytes::putLE32(img.data() + at + 4, (uint32_t)arg(2));
            } else if (w[0] == "layer") {
                long i = arg(1);
                if (i < 0 || i >= CRD_LAYERS || w.size() < 4 || w[2] != "sound")
                    throw Error{where + ": 'layer I sound N volume ... bend ...' with I in 0..7"};
                img[32 + (size_t)i] = (uint8_t)arg(3);
                std::vector<std::pair<long, long>> pts[2];
                int which = -1;
                for (size_t k = 4; k < w.size(); k++) {
                    if (w[k] == "volume" || w[k] == "bend") {
                        which = w[k] == "bend";
                        continue;
                    }
                    size_t colon = w[k].find(':');
                    if (which < 0 || colon == std::string::npos)
                        throw Error{where + ": expected 'volume' or 'bend' and points P:V"};
                    pts[which].push_back({number(where, w[k].substr(0, colon)), number(where, w[k].substr(colon + 1))});
                }
                if (pts[1].empty())
                    pts[1].push_back({0, 64});
                curveLayer.push_back((int)i);
                curves[0].push_back(curve(where, pts[0]));
                curves[1].push_back(curve(where, pts[1]));
            } else if (w[0] == "state") {
                long i = arg(1);
                if (i < 0 || i >= CRD_STATES)
                    throw Error{where + ": a state is 0..15"};
                uint8_t *r = img.data() + 40 + 16 * i;
                r[0] = 1;
                r[1] = 0xFF;
                for (size_t k = 2; k + 1 < w.size(); k += 2) {
                    const std::string &key = w[k];
                    if (key == "oneshot") {
                        r[1] = (uint8_t)arg(k + 1);
                    } else if (key == "rise") {
                        bytes::putLE16(r + 4, (uint16_t)arg(k + 1));
                    } else if (key == "cap") {
                        bytes::putLE16(r + 6, (uint16_t)arg(k + 1));
                    } else if (key == "step") {
                        double s = std::strtod(w[k + 1].c_str(), nullptr);
                        bytes::putLE32(r + 8, (uint32_t)std::lround(s * 65536));
                    } else if (key == "fall") {
                        bytes::putLE32(r + 12, (uint32_t)(arg(k + 1) * 65536 / 33 + 1));
                    } else {
                        throw Error{where + ": unknown state setting '" + key + "'"};
                    }
                }
            } else {
                throw Error{where + ": unknown setting '" + w[0] + "'"};
            }
        }
    } catch (const Error &e) {
        error = e.text;
        return false;
    }
    for (int k = 0; k < 2; k++)
        for (size_t c = 0; c < curveLayer.size(); c++) {
            size_t field = 296 + 32 * (size_t)k + 4 * (size_t)curveLayer[c];
            bytes::putLE32(img.data() + field, (uint32_t)(img.size() - field));
            img.insert(img.end(), curves[k][c].begin(), curves[k][c].end());
        }
    const int8_t *v[CRD_LAYERS], *b[CRD_LAYERS];
    if (CRD_resolve(img.data(), img.size(), v, b) != 0) {
        error = "every layer that plays needs its curves";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    return TOOL_sourceToFile(
        argc, argv, "crdmake", usage,
        [](const std::string &text, const std::string &, std::vector<uint8_t> &image, std::string &error) {
            return build(text, image, error);
        },
        [](const char *out, size_t bytes) { std::printf("%s: crowd model, %zu bytes\n", out, bytes); });
}
