// mkenviro: makes the match's surroundings (goals, nets, pitch, sky, ball,
// flags and boards) as model, shape, page-list and texture-animation files,
// drawn procedurally from the pitch measures of the game's configuration.
//
//   mkenviro OUTDIR [--ini DIR]
#include "cmn/config.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "render/ber.h"
#include "scene3d/rlib.h"
#include "tools/common/envsrc.h"
#include "tools/common/stadsrc.h"
#include "tools/common/toolfile.h"
#include "tools/common/txbsrc.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The caller picks the stream: main sends the text to stdout for --help and to stderr for bad
// arguments, so that a redirected stdout holds no error text.
void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: mkenviro OUTDIR [--ini DIR]\n"
                 "\n"
                 "Writes the match's surroundings into OUTDIR, measured on the pitch of the\n"
                 "configuration (FIELD_WIDTH and FIELD_LENGTH of the ini files of DIR; the\n"
                 "standard pitch without --ini):\n"
                 "  net.rav netp.rav net.fsh net.tpl   the goal net (157 cloth points) and frame\n"
                 "  pitNNWT.rav .fsh .tpl              the pitch of ground NN by weather W (c, r) and time T\n"
                 "                                     (d, n), in the ground's own grass\n"
                 "  pitsNNcd.rav                       the stripes (by day in clear weather)\n"
                 "  skyNNWT.rav                        the sky dome in the sky colours\n"
                 "  detail.fsh detail.tpl              the two grass-detail shapes (\"grdt\")\n"
                 "  ball.rav ball.fsh ball.tpl         the ball, white with dark panels\n"
                 "  misc16.fsh misc16.tpl              the ball's shadow (\"BSHD\"), the corner flags'\n"
                 "                                     cloths (cfl0..cfl3), the linesmen's flag colours,\n"
                 "                                     the HUD's clock panel (clck), radar (rpit, pldt)\n"
                 "                                     and replay mark (EDGE), the transitions' emblem\n"
                 "                                     (logo) and burst sprites (crcl, ring, flar)\n"
                 "  crnrflag.rav crnrflag.txb          the corner flag and its waving animation\n"
                 "  lineflag.rav                       the linesman's flag (materials red, yel)\n"
                 "  adbdNNWT.rav adbord.tpl            the advertising boards round the pitch\n"
                 "  adbord01.fsh ... adbord21.fsh      21 sets of invented board designs\n"
                 "  indic16.fsh indic16.tpl            the indicator sprites (stamina, power bar, marks,\n"
                 "                                     pointers, key hints, trails, the aim arrow's \"arro\")\n"
                 "  kickarrw.rav arrwshdw.rav          the set-piece aim arrow and its shadow\n"
                 "  popups.fsh                         the in-game popups' pictures, placed for a layout pack\n"
                 "  stadNNWT.rav .fsh .tpl             the stadium: stands of tiers round the pitch\n"
                 "                                     beyond the boards, roofs, floodlight towers\n"
                 "  crwdNNWT.rav crowd.fsh .tpl .txb   the crowd on the tiers and its animations highx, lowx\n"
                 "  covNNcd.fsh                        the stands' cover shadow on the pitch by day\n"
                 "  slpNNWT.slk                        the stadium objects' layout (stewards, cameramen,\n"
                 "                                     photographers, benches, bottles, flag holders, lamps)\n"
                 "  secu.rav came.rav ... fllh.rav     a model for each kind of object\n"
                 "  sideline.fsh sideline.tpl          the objects' colours (and the flags' slots)\n"
                 "  flare.fsh flare.tpl                the lens-flare sprites\n"
                 "  flare.txt fllight.txt flsm.txt     the three lamps' flares\n"
                 "Every model is checked as the scene library checks it before it is written.\n"
                 "\n"
                 "The grounds NN (the options screen's five):\n");
    // The ground list is read from the same table that the write functions loop over, so a ground
    // added to stadsrc::styles() shows up here and in the output without a change to this text.
    for (const stadsrc::Style &st : stadsrc::styles())
        std::fprintf(to, "  %02d  %s\n", st.number, st.name);
}

// Storage of 64 KiB handed to CONFIG_init together with its size. It is static, so it stays valid
// for the whole run while the settings are being read.
alignas(8) unsigned char configBlock[1 << 16];

// Feeds every .ini file directly in dir to the configuration, without descending into
// subdirectories. It gives false when the directory cannot be listed, when it holds no .ini file,
// or when one cannot be read or parsed. Files parsed before a failure are not undone, so the
// caller has to give up on false.
bool loadIni(const std::string &dir)
{
    // With the error code passed in, a missing directory gives an empty loop and a set ec instead
    // of an exception, and the test after the loop turns that into false.
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir, ec)) {
        std::string ext = entry.path().extension().string();
        // The extension is lowered before the comparison, so that MATCH.INI is found as well as
        // match.ini on file systems that keep the case.
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        if (entry.is_regular_file() && ext == ".ini")
            names.push_back(entry.path().string());
    }
    if (ec || names.empty())
        return false;
    // Directory iteration has no defined order. Sorting the paths has the files parsed in the same
    // sequence on every run and machine, which keeps the output repeatable.
    std::sort(names.begin(), names.end());
    for (const std::string &n : names) {
        std::vector<uint8_t> text;
        if (!TOOL_readFile(n, text))
            return false;
        // An empty file is skipped and does not count as a failure. Its vector may have a null
        // data pointer, which is thereby not handed to the parser.
        if (!text.empty() && CONFIG_parsebuffer(reinterpret_cast<const char *>(text.data()), (int)text.size(), nullptr) < 0)
            return false;
    }
    return true;
}

// Collects the outcome of the whole run, so that the write functions need not return errors. Once
// ok is false it stays false and bytes writes nothing more, while model and shapes still build and
// check what they are given, so one run can report several faults. Files written before the
// failure stay on disk.
struct Writer {
    std::string dir;
    int files = 0;
    bool ok = true;

    void bytes(const std::string &name, const std::vector<uint8_t> &data)
    {
        if (!ok)
            return;
        if (!TOOL_writeFile(dir + "/" + name, data)) {
            std::fprintf(stderr, "mkenviro: cannot write %s/%s\n", dir.c_str(), name.c_str());
            ok = false;
            return;
        }
        // Counted after a successful write, so the total main prints is the number of files that
        // reached the disk.
        files++;
    }
    void text(const std::string &name, const std::string &t) { bytes(name, std::vector<uint8_t>(t.begin(), t.end())); }
    void model(const std::string &name, const ravsrc::Source &src)
    {
        // The check runs on the finished byte image and not on the source, so mistakes made in
        // serialising are caught too. A model that fails is not written, and its reason goes to
        // stderr with the file name.
        std::vector<uint8_t> image = ravsrc::write(src);
        char why[96];
        if (!RLIB_checkmodelfile(image.data(), image.size(), why, sizeof why)) {
            std::fprintf(stderr, "mkenviro: %s fails its check: %s\n", name.c_str(), why);
            ok = false;
            return;
        }
        bytes(name, image);
    }
    void shapes(const std::string &name, const std::vector<envsrc::Texture> &list)
    {
        // A list that cannot be packed marks the run as failed and leaves no file behind. The page
        // list is made separately from the same textures, so callers must pass one and the same
        // list to both.
        std::vector<uint8_t> image;
        std::string error;
        if (!envsrc::shapeFile(list, image, error)) {
            std::fprintf(stderr, "mkenviro: %s: %s\n", name.c_str(), error.c_str());
            ok = false;
            return;
        }
        bytes(name, image);
    }
};

// The net's mesh: thin white cords on a clear ground, one square a cell.
envsrc::Texture netTexture()
{
    return envsrc::texture("nett", 16, 16, [](int x, int y) {
        // Cords lie along two edges of the tile and not along all four. Where the tile repeats,
        // its neighbour supplies the other two edges, so each cord is 2 texels thick and not 4.
        const bool cord = x < 2 || y < 2;
        return cord ? 0xF0F0F0F0u : 0x00000000u;
    });
}

envsrc::Texture whiteTexture(const char *name)
{
    // The colour is the same at every texel, so a surface wearing this looks the same whatever
    // texture coordinates it has.
    return envsrc::texture(name, 8, 8, [](int, int) { return 0xFFF4F4F4u; });
}

// A small deterministic noise.
uint32_t noise(int x, int y, int seed)
{
    // Unsigned arithmetic wraps modulo 2^32 by definition, so the value is the same on every
    // platform and the files come out alike each run. The shifts fold high bits into the low ones,
    // which matter most to callers that take a small remainder.
    uint32_t v = (uint32_t)x * 73856093u ^ (uint32_t)y * 19349663u ^ (uint32_t)seed * 83492791u;
    v ^= v >> 13;
    v *= 0x5BD1E995u;
    v ^= v >> 15;
    return v;
}

// Builds an opaque colour with alpha in the top byte, then red, green and blue. Each channel is
// clamped first, since callers add noise that can leave 0..255 and would otherwise spill into the
// neighbouring channel: rgb(300, -5, 16) gives 0xFFFF0010.
uint32_t rgb(int r, int g, int b)
{
    auto c = [](int v) { return (uint32_t)(v < 0 ? 0 : v > 255 ? 255 : v); };
    return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

// Grass: a green with fine lighter and darker blades.
envsrc::Texture grassTexture(const char *name, int r, int g, int b, int seed)
{
    return envsrc::texture(name, 64, 64, [=](int x, int y) {
        // The remainder is cast to int before 12 is taken off, or small values would wrap to huge
        // unsigned ones. d runs from -12 to 12 and moves green fully but red and blue by a third:
        // a remainder of 3 gives d = -9, so green drops by 9 and the other two by 3.
        const int d = (int)(noise(x, y, seed) % 25) - 12;
        return rgb(r + d / 3, g + d, b + d / 3);
    });
}

std::string tagOf(int stadium, char weather, char time)
{
    // The number is padded to two digits, so ground 3 in rain at night becomes "03rn". That takes
    // 5 of the 8 bytes with the terminator, and snprintf cuts a longer result instead of
    // overrunning.
    char tag[8];
    std::snprintf(tag, sizeof tag, "%02d%c%c", stadium, weather, time);
    return tag;
}

// The weathers and times every ground is made for.
const char *const VARIANTS[] = {"cd", "cn", "rd", "rn"};

void writePitch(Writer &w, const PitchGeometry &g)
{
    // Tints by weather and time: overcast and night light on the grass.
    const struct {
        // These rows repeat the four pairs of VARIANTS with a tint added, as the tables in
        // writeBoards and writeStadium do. A new weather or time has to go into all four tables,
        // or some file kinds will lack it.
        char weather, time;
        uint32_t tint;
    } variants[] = {{'c', 'd', 0xFFFFFFFFu}, {'c', 'n', 0xFFA8B4C8u}, {'r', 'd', 0xFFC4CCC4u}, {'r', 'n', 0xFF8C98A8u}};
    for (const stadsrc::Style &st : stadsrc::styles()) {
        // Built once for each ground, as weather and time change the model's tint and not the
        // pixels. The same list is then written under each of the four tags. The seeds 1 and 2
        // differ so that light and dark grass do not share one pattern of blades.
        const std::vector<envsrc::Texture> textures = {
            grassTexture("grss", st.grass[0], st.grass[1], st.grass[2], 1),
            grassTexture("grsm", st.grassDark[0], st.grassDark[1], st.grassDark[2], 2), whiteTexture("strp")};
        for (const auto &v : variants) {
            const std::string tag = tagOf(st.number, v.weather, v.time);
            w.model("pit" + tag + ".rav", envsrc::pitchModel(g, v.tint));
            w.shapes("pit" + tag + ".fsh", textures);
            w.text("pit" + tag + ".tpl", envsrc::pageList("pit" + tag, textures));
            uint32_t colours[3] = {};
            // Night is passed as 1 and day as 0, rain as 2 and clear as 0. The ground number is no
            // part of the call, so the grounds differ in the name of their sky file and not in the
            // colours asked for.
            BER_getSkyColours(v.time == 'n' ? 1 : 0, v.weather == 'r' ? 2 : 0, colours);
            w.model("sky" + tag + ".rav", envsrc::skyModel(colours));
        }
        // Stands outside the loop over the variants because stripes are made for one tag, clear
        // weather by day. The number of bands comes from the ground's style.
        w.model("pits" + tagOf(st.number, 'c', 'd') + ".rav", envsrc::stripeModel(g, st.stripeBands));
    }
    // Grass detail: soft light and dark speckles about mid-grey, which the
    // detail pass combines with the grass beneath.
    std::vector<envsrc::Texture> detail;
    for (int k = 0; k < 2; k++) {
        // Both shapes carry the same name and are told apart by their place in the list. k shifts
        // the noise seed to 7 or 8 so that they differ. d runs from -24 to 23, which gives greys
        // from 104 to 151.
        envsrc::Texture t = envsrc::texture("grdt", 64, 64, [k](int x, int y) {
            const int d = (int)(noise(x, y, 7 + k) % 48) - 24;
            return rgb(128 + d, 128 + d, 128 + d);
        });
        t.mips = 4;
        detail.push_back(t);
    }
    w.shapes("detail.fsh", detail);
    w.text("detail.tpl", envsrc::pageList("detail", detail));
}

// Five-by-seven letters for the HUD's marks.
const char *glyph(char c)
{
    // Each string is 35 characters, seven rows of five from the top, with '1' for a lit cell: L is
    // six rows of 10000 and then 11111. The default has the full length too, so onText can index
    // any result. A character without a case draws as a gap, so a new text may need new cases
    // here.
    switch (c) {
    case 'R': return "11110100011000111110101001001010001";
    case 'E': return "11111100001000011110100001000011111";
    case 'P': return "11110100011000111110100001000010000";
    case 'L': return "10000100001000010000100001000011111";
    case 'A': return "01110100011000111111100011000110001";
    case 'Y': return "10001100010101000100001000010000100";
    case 'D': return "11110100011000110001100011000111110";
    case 'W': return "10001100011000110101101011010101010";
    default: return "00000000000000000000000000000000000";
    }
}

// Whether (x, y) lies on the text drawn from (left, top) at a scale.
bool onText(const char *text, int left, int top, int scale, int x, int y)
{
    // Integer division rounds towards zero, so a pixel just left of the text would land in cell 0:
    // with left 5 and scale 2, x = 4 gives -1 / 2 = 0. That is why the next test compares x and y
    // themselves and not gx and gy.
    const int gx = (x - left) / scale, gy = (y - top) / scale;
    if (x < left || y < top || gy >= 7)
        return false;
    // A letter takes six cells, five of drawing and one of space. At scale 2 from (5, 5), pixel
    // (20, 7) is cell (7, 1), so letter 1, column 1, and character 1 * 5 + 1 = 6 of its glyph
    // decides.
    const int letter = gx / 6, column = gx % 6;
    if (letter >= (int)std::strlen(text) || column >= 5)
        return false;
    return glyph(text[letter])[gy * 5 + column] == '1';
}

// Inside a rectangle with corners rounded by r.
bool inRounded(float x, float y, float x0, float y0, float x1, float y1, float r)
{
    if (x < x0 || x > x1 || y < y0 || y > y1)
        return false;
    // (cx, cy) is the nearest point of the rectangle shrunk by r on each side. Along the straight
    // edges it shares a coordinate with the point, so the distance test bites just in the corners.
    // For 0..30 by 0..40 with r = 3, (0.5, 0.5) is 12.5 squared units from (3, 3), above 9, and
    // falls outside. r must not exceed half the shorter side.
    const float cx = x < x0 + r ? x0 + r : x > x1 - r ? x1 - r : x;
    const float cy = y < y0 + r ? y0 + r : y > y1 - r ? y1 - r : y;
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// The HUD's pictures in misc16: the clock panel ("clck", drawn 43 wider and
// 5 taller than its picture: room for both abbreviations on the top row and
// the home score, the time and the away score below), the radar's pitch
// ("rpit", the goal lines at the left and right ends), its dot ("pldt",
// coloured by the vertex colour) and the replay mark ("EDGE").
void addHudPictures(std::vector<envsrc::Texture> &misc)
{
    const int pw = 208, ph = 43;                    // the picture
    // The shapes below are tested in the pixels of the drawn panel, 251 by 48, and not in texels.
    // The picture is stretched by about 1.21 across and 1.12 down, so a circle drawn in texels
    // would end up as an ellipse on the screen.
    const float sx = 251.0f / pw, sy = 48.0f / ph; // to the drawn panel's pixels
    misc.push_back(envsrc::texture("clck", pw, ph, [=](int tx, int ty) {
        const float x = ((float)tx + 0.5f) * sx, y = ((float)ty + 0.5f) * sy;
        // The tests run from the front layer to the back and the first hit wins. What passes this
        // outer outline but fails the inner one is the rim, and the gradient at the end fills
        // whatever is left.
        if (!inRounded(x, y, 0.5f, 0.5f, 250.5f, 47.5f, 7.0f))
            return 0x00000000u;
        if (!inRounded(x, y, 2.5f, 2.5f, 248.5f, 45.5f, 5.0f))
            return 0xE0C8D4E8u; // the rim
        // The emblem: a ball at the left.
        const float bx = x - 22.0f, by = y - 24.0f;
        if (bx * bx + by * by <= 14.0f * 14.0f) {
            const bool patch = (((int)(x / 5) + (int)(y / 5)) % 2) == 0;
            return patch ? 0xFF202830u : 0xFFF0F0F0u;
        }
        // Abbreviation plates, score boxes and the time box.
        if (inRounded(x, y, 44, 4, 114, 25, 3) || inRounded(x, y, 128, 4, 198, 25, 3))
            return 0xF0284C8Cu;
        if (inRounded(x, y, 56, 29, 84, 45, 3) || inRounded(x, y, 161, 29, 189, 45, 3))
            return 0xF0B02020u;
        if (inRounded(x, y, 98, 29, 152, 45, 3))
            return 0xF0101418u;
        // The background brightens downwards in a dark blue, with green at half and red at a third
        // of the blue. At y = 24 the shade is 32 + 14 = 46, which gives red 15, green 23 and blue
        // 46.
        const int shade = 32 + (int)(y * 0.6f);
        return 0xD8000000u | (uint32_t)(shade / 3) << 16 | (uint32_t)(shade / 2) << 8 | (uint32_t)shade;
    }));
    const int rw = 124, rh = 80;
    misc.push_back(envsrc::texture("rpit", rw, rh, [=](int x, int y) {
        const bool edge = x == 1 || x == rw - 2 || y == 1 || y == rh - 2;
        const bool half = x == rw / 2;
        // The half added puts the centre between the two middle pixels, so x = 61 and x = 62 lie
        // at -0.5 and 0.5 and the circle comes out symmetric.
        const float dx = (float)x - rw / 2.0f + 0.5f, dy = (float)y - rh / 2.0f + 0.5f;
        const float r = std::sqrt(dx * dx + dy * dy);
        const bool circle = r >= 9.0f && r < 10.0f;
        // The boxes mirror each other: 19 columns lie outside each box line, and 18 rows lie above
        // and below the boxes. Their sides run on to the picture's edge, but the border test below
        // comes first and covers their last pixel.
        const bool box = (x == 19 || x == rw - 20) && y >= 18 && y <= rh - 19;
        const bool boxSide = (y == 18 || y == rh - 19) && (x <= 19 || x >= rw - 20);
        if (x == 0 || y == 0 || x == rw - 1 || y == rh - 1)
            return 0x90000000u;
        if (edge || half || circle || box || boxSide)
            return 0xC0F0F0F0u;
        return ((x / 12) % 2) ? 0xA0206C28u : 0xA0287C30u;
    }));
    misc.push_back(envsrc::texture("pldt", 8, 8, [](int x, int y) {
        const float dx = (float)x - 3.5f, dy = (float)y - 3.5f;
        // The corners are clear yet keep white in their colour channels, so a filter blending
        // across the dot's edge does not draw in a dark fringe.
        return dx * dx + dy * dy <= 16.0f ? 0xFFFFFFFFu : 0x00FFFFFFu;
    }));
    misc.push_back(envsrc::texture("EDGE", 80, 24, [](int x, int y) {
        if (!inRounded((float)x + 0.5f, (float)y + 0.5f, 0, 0, 80, 24, 6))
            return 0x00000000u;
        // Six letters at scale 2 cover 35 cells or 70 pixels by 14, which leaves a margin of 5 on
        // every side of the 80 by 24 picture. Another text or scale needs another start point.
        if (onText("REPLAY", 5, 5, 2, x, y))
            return 0xFFFFFFFFu;
        return 0xD0C01818u;
    }));
}

// The transitions' pictures: the game's own emblem ("logo": a shield with
// a ball and three stars, no one's real mark), and the burst's sprites: a
// soft dot ("crcl"), a thin ring ("ring") and a four-pointed glint ("flar").
void addTransitionPictures(std::vector<envsrc::Texture> &misc)
{
    misc.push_back(envsrc::texture("logo", 64, 64, [](int x, int y) {
        const float fx = ((float)x + 0.5f) / 64.0f, fy = ((float)y + 0.5f) / 64.0f;
        // The shield: straight sides, a rounded point below.
        const float half = fy < 0.6f ? 0.42f : 0.42f * std::sqrt(std::max(0.0f, 1.0f - (fy - 0.6f) / 0.36f));
        const float dx = std::fabs(fx - 0.5f);
        if (fy < 0.06f || fy > 0.96f || dx > half)
            return 0x00000000u;
        if (dx > half - 0.05f || fy < 0.1f)
            return 0xFFF0C830u; // the gold rim
        const float bx = fx - 0.5f, by = fy - 0.52f, r = std::sqrt(bx * bx + by * by);
        if (r < 0.2f) {
            const bool patch = std::fabs(bx) < 0.06f && std::fabs(by) < 0.06f;
            return patch || (r > 0.17f) ? 0xFF181C24u : 0xFFF4F4F4u;
        }
        // Each star is a small diamond, the points whose distances across and down add up to less
        // than 0.045, centred at 0.3, 0.5 and 0.7. They sit at height 0.2, clear of the ball,
        // whose top is at 0.32.
        for (int k = 0; k < 3; k++) {
            const float sx = fx - (0.3f + 0.2f * (float)k), sy = fy - 0.2f;
            if (std::fabs(sx) + std::fabs(sy) < 0.045f)
                return 0xFFF0C830u;
        }
        return fy < 0.5f ? 0xFF1C3C9Cu : 0xFFB02424u;
    }));
    // alpha is a plain function pointer, which a lambda converts to as long as it captures
    // nothing. It gets offsets scaled so that the outermost texel centres lie at -1 and 1, and
    // everything from radius 1 outwards is clear, so the sprites have no square edge.
    auto radial = [&](const char *name, float (*alpha)(float, float, float)) {
        misc.push_back(envsrc::texture(name, 32, 32, [=](int x, int y) {
            const float dx = ((float)x - 15.5f) / 15.5f, dy = ((float)y - 15.5f) / 15.5f;
            const float r = std::sqrt(dx * dx + dy * dy);
            float a = r >= 1.0f ? 0.0f : alpha(dx, dy, r);
            // The formulas may leave 0..1, so the clamp is needed before the cast: the ring gives
            // 1 - 8.5 = -7.5 at its centre, and converting a negative float to unsigned is
            // undefined.
            a = a < 0 ? 0 : a > 1 ? 1 : a;
            return (uint32_t)(a * 255.0f) << 24 | 0xFFFFFFu;
        }));
    };
    radial("crcl", [](float, float, float r) { return 1.0f - r * r; });
    // Full strength at radius 0.85, fading to nothing 0.1 to either side, so the ring covers 0.75
    // to 0.95 and stays off the edge of the picture.
    radial("ring", [](float, float, float r) { return 1.0f - std::fabs(r - 0.85f) * 10.0f; });
    // Takes the stronger of an upright and a level bar, each fading out 0.1 from its axis, and
    // dims both towards the rim. The inner max stops the product from going negative between the
    // arms.
    radial("flar", [](float dx, float dy, float r) {
        return std::max(0.0f, std::max(1.0f - std::fabs(dx) * 10.0f, 1.0f - std::fabs(dy) * 10.0f)) * (1.0f - r);
    });
}

// The popups' pictures (data\popups\popups.abg, one shape file packed onto
// 256 x 256 pages by the shapes' positions): the line-up's pitch, the cards,
// the team logos, the substitution arrow and the shoot-out's marks (a kick
// to come, missed, scored).
std::vector<envsrc::Texture> popupPictures()
{
    std::vector<envsrc::Texture> list;
    // The texture is taken by value, so the position is set on a copy before it joins the list.
    // Positions are absolute across the pages: x from 256 on lies on the second page. The pitch
    // has the first page to itself, and the small pictures stand in a row from 256 to 475. A new
    // one must not overlap them.
    auto add = [&](envsrc::Texture t, int x, int y) {
        t.posX = x;
        t.posY = y;
        list.push_back(t);
    };
    add(envsrc::texture("PTCH", 180, 250, [](int x, int y) {
            const bool line = x == 4 || x == 175 || y == 4 || y == 245 || y == 125 ||
                              ((x == 50 || x == 129) && (y <= 44 || y >= 205)) || ((y == 44 || y == 205) && x >= 50 && x <= 129);
            const float dx = (float)x - 89.5f, dy = (float)y - 124.5f;
            const float r = std::sqrt(dx * dx + dy * dy);
            if (line || (r >= 22.0f && r < 23.5f))
                return 0xC0E8F0E8u;
            return (y / 25) % 2 ? 0xC0205A28u : 0xC0286830u;
        }), 0, 0);
    add(envsrc::texture("CRDY", 30, 40, [](int x, int y) {
            return inRounded((float)x + 0.5f, (float)y + 0.5f, 0, 0, 30, 40, 3) ? 0xFFF0D020u : 0u;
        }), 256, 0);
    add(envsrc::texture("CRDZ", 22, 32, [](int x, int y) {
            // Multiplying by the truth of the test gives either the faint white or 0, which is
            // fully clear. Two of every six diagonals are filled, so the card shows as slanting
            // stripes.
            return 0x40FFFFFFu * (unsigned)((x + y) % 6 < 2);
        }), 288, 0);
    auto logo = [](const char *name, int size, uint32_t a, uint32_t b) {
        return envsrc::texture(name, size, size, [=](int x, int y) {
            const float dx = (float)x - size / 2.0f + 0.5f, dy = (float)y - size / 2.0f + 0.5f;
            const float r = std::sqrt(dx * dx + dy * dy), rim = size / 2.0f;
            if (r > rim)
                return 0u;
            if (r > rim - 3.0f)
                return 0xFFF0F0F0u;
            return (x + y) / 6 % 2 ? a : b;
        });
    };
    add(logo("LOGR", 48, 0xFF1848A0u, 0xFF2060C8u), 320, 0);
    add(logo("LOGS", 40, 0xFFA02020u, 0xFFC83030u), 368, 0);
    add(envsrc::texture("ARRI", 20, 20, [](int x, int y) {
            const bool shaft = y >= 8 && y < 12 && x < 12;
            // The head is 9 pixels to each side of the middle at x = 10 and shrinks by one a
            // column to a single pixel at x = 19, so the arrow points right. The shaft overlaps
            // its first two columns and leaves no gap.
            const bool head = x >= 10 && std::abs(y - 10) <= 19 - x;
            return shaft || head ? 0xFF30D040u : 0u;
        }), 408, 0);
    // kind chooses the drawing: 0 a hollow ring, 1 a cross along both diagonals, anything else a
    // chequered ball.
    auto mark = [](const char *name, int kind) {
        return envsrc::texture(name, 16, 16, [=](int x, int y) {
            const float dx = (float)x - 7.5f, dy = (float)y - 7.5f, r = std::sqrt(dx * dx + dy * dy);
            if (kind == 0)
                return r <= 7.5f && r > 5.5f ? 0xFFD0D8E0u : 0u;
            if (kind == 1)
                return std::abs(x - y) <= 1 || std::abs(x + y - 15) <= 1 ? 0xFFE03030u : 0u;
            if (r > 7.5f)
                return 0u;
            return (((x + 2) / 5) + ((y + 2) / 5)) % 2 ? 0xFF202020u : 0xFFF8F8F8u;
        });
    };
    add(mark("PNLE", 0), 428, 0);
    add(mark("PNLX", 1), 444, 0);
    add(mark("PNLB", 2), 460, 0);
    return list;
}

// The indicator sprites (indic16.fsh and its page list), white or grey
// where the vertex colour tints them: the stamina bar's frame, the power
// bar's line and segment, the controlled player's marks and edge pointers,
// the possession and injury marks, the key hints, the ground discs, the
// throw-in mark, and the aim arrow's texture ("arro").
std::vector<envsrc::Texture> indicatorSprites()
{
    std::vector<envsrc::Texture> list;
    auto disc = [](float dx, float dy, float r) { return dx * dx + dy * dy <= r * r; };
    list.push_back(envsrc::texture("fatg", 81, 15, [](int x, int y) {
        if (x == 0 || y == 0 || x == 80 || y == 14)
            return 0xFF101010u;
        // The inner strip starts 6 pixels from the left and shifts in colour along its length,
        // from (46, 197, 40) at x = 6 to (114, 163, 40) at x = 74.
        if (x >= 6 && x <= 74 && y >= 4 && y <= 10)
            return rgb(40 + x, 200 - x / 2, 40);
        return 0xE0D8D8D8u;
    }));
    list.push_back(envsrc::texture("pwrb", 128, 30, [](int x, int y) {
        return x == 0 || y == 0 || x == 127 || y == 29 ? 0xFFFFFFFFu : 0x60000000u;
    }));
    list.push_back(envsrc::texture("fade", 128, 4, [](int x, int) {
        // Alpha rises over the first 16 texels and falls over the last 16 in mirror image: 0 at x
        // = 0, 240 at 15, 255 from 16 to 111, 240 at 112 and 0 at 127.
        const int a = x < 16 ? x * 16 : x > 111 ? (127 - x) * 16 : 255;
        return (uint32_t)(a > 255 ? 255 : a) << 24 | 0xFFFFFFu;
    }));
    list.push_back(envsrc::texture("powr", 17, 37, [=](int x, int y) {
        const bool in = inRounded((float)x + 0.5f, (float)y + 0.5f, 1, 1, 16, 36, 6);
        return in ? 0xFFFFFFFFu : 0u;
    }));
    // Over-head marks: a ring pointing down, its inside tinted by the pad.
    auto arrowDown = [](int x, int y, bool rim) {
        // The triangle narrows by one pixel a side for every two rows, from a half-width of 13 at
        // y = 2 to 1 at y = 27. rim gives the outline and its opposite the filling. The two share
        // no pixel and leave none out, so "plyr" and "back" fit when drawn on the same spot.
        const int half = 14 - y / 2;
        const bool in = y >= 2 && y < 28 && std::abs(x - 15) <= half;
        const bool inner = y >= 5 && y < 24 && std::abs(x - 15) <= half - 3;
        return rim ? in && !inner : inner;
    };
    list.push_back(envsrc::texture("plyr", 30, 30, [=](int x, int y) { return arrowDown(x, y, true) ? 0xFFFFFFFFu : 0u; }));
    list.push_back(envsrc::texture("back", 30, 30, [=](int x, int y) { return arrowDown(x, y, false) ? 0xE0FFFFFFu : 0u; }));
    // Edge pointers: arrows whose tip is on the left (the quad is turned
    // so that its right points at the screen's centre).
    auto pointer = [](int x, int y, int w, int h, bool rim) {
        // The half-height grows from 0 at the left to the full (h - 1) / 2 at the right. The outer
        // 2 pixels of it are rim and the rest is filling: in the last column of the 28 by 15
        // picture, rows 0, 1, 13 and 14 are rim and 2 to 12 are filling. The right side has no
        // line closing it.
        const float t = (float)x / (float)(w - 1), half = t * (float)(h - 1) / 2.0f;
        const float d = std::fabs((float)y - (float)(h - 1) / 2.0f);
        return rim ? d <= half && d > half - 2.0f : d <= half - 2.0f;
    };
    list.push_back(envsrc::texture("ofsc", 28, 15, [=](int x, int y) { return pointer(x, y, 28, 15, true) ? 0xFFFFFFFFu : 0u; }));
    list.push_back(envsrc::texture("psre", 28, 15, [=](int x, int y) { return pointer(x, y, 28, 15, false) ? 0xE0FFFFFFu : 0u; }));
    list.push_back(envsrc::texture("offc", 20, 20, [=](int x, int y) { return pointer(x, y, 20, 20, false) ? 0xFFFFFFFFu : 0u; }));
    list.push_back(envsrc::texture("offd", 20, 20, [=](int x, int y) { return pointer(x, y, 20, 20, true) ? 0xFFFFFFFFu : 0u; }));
    list.push_back(envsrc::texture("poss", 30, 30, [=](int x, int y) {
        const float dx = (float)x - 14.5f, dy = (float)y - 14.5f;
        if (!disc(dx, dy, 12.0f))
            return 0u;
        return disc(dx, dy, 10.0f) ? ((((x + 1) / 6) + ((y + 1) / 6)) % 2 ? 0xFF202020u : 0xFFF8F8F8u) : 0xFFFFFFFFu;
    }));
    list.push_back(envsrc::texture("injr", 10, 10, [](int x, int y) {
        return (x >= 4 && x <= 5) || (y >= 4 && y <= 5) ? 0xFFE02020u : 0xC0FFFFFFu;
    }));
    for (const char *key : {"kyaa", "kydd", "kyww"})
        list.push_back(envsrc::texture(key, 25, 25, [=](int x, int y) {
            const float dx = (float)x - 12.0f, dy = (float)y - 12.0f;
            if (!disc(dx, dy, 12.0f))
                return 0u;
            // The third character of the shape's name is the letter to show, so "kyaa" draws A.
            // The terminator is needed because onText measures the text with strlen, and glyph
            // must have a case for the letter.
            const char letter[2] = {(char)std::toupper((unsigned char)key[2]), 0};
            return onText(letter, 10, 9, 1, x, y) ? 0xFF000000u : 0xFFFFFFFFu;
        }));
    list.push_back(envsrc::texture("tac1", 64, 64, [=](int x, int y) {
        const float dx = (float)x - 31.5f, dy = (float)y - 31.5f, r = std::sqrt(dx * dx + dy * dy) / 31.5f;
        const int a = r >= 1.0f ? 0 : (int)(255.0f * (1.0f - r * r));
        return (uint32_t)a << 24 | 0xFFFFFFu;
    }));
    list.push_back(envsrc::texture("thrw", 60, 60, [=](int x, int y) {
        const float dx = (float)x - 29.5f, dy = (float)y - 29.5f, r = std::sqrt(dx * dx + dy * dy);
        return r <= 29.0f && r >= 24.0f ? 0xE0FFFFFFu : 0u;
    }));
    list.push_back(envsrc::texture("arro", 32, 8, [](int x, int y) {
        // Alpha climbs along the length from 120 to 120 + 31 * 4 = 244, so it stays within a byte.
        // The first and last rows are opaque and give the arrow firm edges.
        const int a = 120 + x * 4;
        return (uint32_t)(y == 0 || y == 7 ? 255 : a) << 24 | 0xFFFFFFu;
    }));
    return list;
}

// The set-piece aim arrow ("kickarrw.rav") and its shadow ("arrwshdw.rav"):
// six segments lying along +x, each on its own node (1..5 follow the one
// before, 40 units on), so that turning nodes 1..5 bends the arrow; the
// last segment is the head. The arrow draws with texture "arro".
ravsrc::Source arrowModel(const char *name, bool shadow)
{
    ravsrc::Source src = envsrc::oneObject(name, shadow ? std::vector<std::string>{} : std::vector<std::string>{"arro"});
    ravsrc::Object &o = src.objects[0];
    // Adds five nodes and starts at 1, because the parts below use nodes 0 to 5 and node 0 has to
    // come with the object. The offset of 40 equals the length of a segment, so in the unbent
    // arrow each segment starts where the one before ends.
    for (int k = 1; k < 6; k++) {
        ravsrc::Node n;
        n.parent = -1;
        n.offset[0] = 40.0f;
        o.nodes.push_back(n);
    }
    // The shadow has its own low height above y = 0, under the arrow at 4, so the two do not lie
    // in one plane.
    const float y = shadow ? 0.5f : 4.0f, half = 10.0f;
    for (int k = 0; k < 6; k++) {
        ravsrc::Part &p = envsrc::addPart(src, "seg" + std::to_string(k), shadow ? "" : "arro");
        p.skinNodes[0] = k;
        p.nodes = {k};
        p.nodesGiven = true;
        if (k < 5) {
            // Each vertex is position, texture coordinate and normal, measured from the segment's
            // own node, which is why all segments use the same 0..40. The texture runs from 0 to 1
            // within each segment, so its rise in alpha starts afresh every time.
            p.listVertices = {{0, y, -half, 0, 0, 0, 1, 0},
                              {40, y, -half, 1, 0, 0, 1, 0},
                              {40, y, half, 1, 1, 0, 1, 0},
                              {0, y, half, 0, 1, 0, 1, 0}};
            // The corners are wound so that the cross product of each triangle's edges points up,
            // in line with the normals. Swapping two indices would turn the triangle to face the
            // ground.
            p.listTriangles = {0, 2, 1, 0, 3, 2};
        } else {
            // The head is a single triangle, 40 across at its base against 20 for the shaft,
            // coming to a point 40 further along.
            p.listVertices = {{0, y, -2 * half, 0, 0, 0, 1, 0}, {40, y, 0, 1, 0.5f, 0, 1, 0},
                              {0, y, 2 * half, 0, 1, 0, 1, 0}};
            p.listTriangles = {0, 2, 1};
        }
    }
    return src;
}

void writeHud(Writer &w)
{
    const std::vector<envsrc::Texture> indic = indicatorSprites();
    w.shapes("indic16.fsh", indic);
    w.text("indic16.tpl", envsrc::pageList("indic16", indic));
    w.shapes("popups.fsh", popupPictures());
    w.model("kickarrw.rav", arrowModel("kickarrw", false));
    w.model("arrwshdw.rav", arrowModel("arrwshdw", true));
}

void writeBall(Writer &w)
{
    // The radius is the match code's own constant, so the drawn ball follows if that changes.
    w.model("ball.rav", envsrc::ballModel((float)BALL_RADIUS));
    // Dark panels in a staggered pattern over white.
    const std::vector<envsrc::Texture> ball = {envsrc::texture("ball", 32, 16, [](int x, int y) {
        // The picture is cut into cells 8 wide and 4 high, with odd rows shifted by half a cell. A
        // panel fills the middle 4 by 2 texels of every second cell: (3, 1) is in row 0, column 0
        // and is dark, (11, 1) is in column 1 and stays white, and (7, 5) is in row 1, column 1
        // and is dark again.
        const int row = y / 4, column = (x + (row % 2) * 4) / 8;
        const bool panel = (x + (row % 2) * 4) % 8 >= 2 && (x + (row % 2) * 4) % 8 < 6 && y % 4 >= 1 && y % 4 < 3;
        return panel && (column + row) % 2 == 0 ? 0xFF202428u : 0xFFF8F8F8u;
    })};
    w.shapes("ball.fsh", ball);
    w.text("ball.tpl", envsrc::pageList("ball", ball));
    // The shadow: black, its alpha falling off from the centre (the
    // shadow's vertex colour fades it by weather and light).
    std::vector<envsrc::Texture> misc = {envsrc::texture("BSHD", 16, 16, [](int x, int y) {
        const float dx = (float)x - 7.5f, dy = (float)y - 7.5f, r = std::sqrt(dx * dx + dy * dy) / 7.5f;
        const int a = r >= 1.0f ? 0 : (int)(255.0f * (1.0f - r * r));
        return (uint32_t)a << 24;
    })};
    // The corner flag's cloth in four phases of a wave: light and shade
    // running along it.
    for (int k = 0; k < 4; k++)
        misc.push_back(envsrc::texture("cfl" + std::to_string(k), 16, 16, [k](int x, int y) {
            // One full wave spans the cloth, and each phase moves it on by a quarter, so a fifth
            // picture would equal the first and the animation loops without a jump. The shade
            // stays between 0.5 and 1, which puts red between 120 and 240.
            const float shade = 0.75f + 0.25f * std::sin(((float)x / 16.0f + (float)k / 4.0f) * 6.2831853f);
            const bool check = ((x / 4) + (y / 4)) % 2 == 0;
            const int r = (int)(240 * shade), g = (int)((check ? 200 : 40) * shade), b = (int)(30 * shade);
            return rgb(r, g, b);
        }));
    misc.push_back(envsrc::texture("redf", 8, 8, [](int, int) { return 0xFFE02020u; }));
    misc.push_back(envsrc::texture("yelf", 8, 8, [](int, int) { return 0xFFF0D020u; }));
    misc.push_back(whiteTexture("pole"));
    // Both calls append to the list and must come before it is written, since the shape file and
    // its page list are made from the same finished vector.
    addHudPictures(misc);
    addTransitionPictures(misc);
    w.shapes("misc16.fsh", misc);
    w.text("misc16.tpl", envsrc::pageList("misc16", misc));
    w.model("crnrflag.rav", envsrc::cornerFlagModel());
    w.model("lineflag.rav", envsrc::linesmanFlagModel());
    txbsrc::Source anims;
    std::string error;
    // The four names must match the cloth shapes added above. The script is fixed text, so a
    // failure means that the script itself is wrong. It sets w.ok by hand because no Writer method
    // has been reached that would do so.
    if (!txbsrc::parse("anim flag\nkey cfl0 0 64 0 : cfl0 cfl1 cfl2 cfl3\n", anims, error)) {
        std::fprintf(stderr, "mkenviro: crnrflag.txb: %s\n", error.c_str());
        w.ok = false;
        return;
    }
    w.bytes("crnrflag.txb", txbsrc::write(anims));
}

// A board design: a ground colour, a band or a ring, and blocks standing in
// for a name, all of them plain shapes in colours chosen by the set.
envsrc::Texture boardTexture(int set, int k)
{
    static const uint32_t palette[] = {0xFFD02828u, 0xFF2850C8u, 0xFFF0C818u, 0xFF189848u, 0xFF202020u,
                                       0xFFF0F0F0u, 0xFFE07010u, 0xFF7830A0u, 0xFF10A0C0u};
    const int n = (int)(sizeof palette / sizeof palette[0]);
    // The factors step through the nine colours so that neighbouring sets and boards differ. Set
    // 1, board 0 takes ground 3 (green), mark (5 + 4) % 9 = 0 (red) and style 1, the disc.
    const uint32_t ground = palette[(set * 3 + k) % n], mark = palette[(set * 5 + k * 2 + 4) % n];
    // Lettering is dark on the two light grounds, the off-white and the yellow, and off-white on
    // the rest, so that it stands out from its ground.
    const uint32_t text = ground == 0xFFF0F0F0u || ground == 0xFFF0C818u ? 0xFF202020u : 0xFFF0F0F0u;
    const int style = (set + k) % 3;
    return envsrc::texture("ad0" + std::to_string(k), 64, 16, [=](int x, int y) {
        // The mark is tested before the lettering and so lies on top: this band covers the middle
        // rows of the blocks, which show just above and below it.
        if (style == 0 && y >= 6 && y < 10)
            return mark;
        if (style == 1) {
            const int dx = x - 8, dy = y - 8;
            if (dx * dx + dy * dy < 36)
                return mark;
        }
        if (style == 2 && (x + y) % 16 < 4 && x < 16)
            return mark;
        // Blocks of "lettering".
        if (x >= 20 && x < 60 && y >= 5 && y < 11 && (x - 20) % 8 < 6)
            return text;
        return ground;
    });
}

void writeBoards(Writer &w, const PitchGeometry &g)
{
    const struct {
        const char *tag;
        uint32_t tint;
    } variants[] = {{"cd", 0xFFFFFFFFu}, {"cn", 0xFFB8C0D0u}, {"rd", 0xFFC8CCC8u}, {"rn", 0xFF98A0B0u}};
    for (const stadsrc::Style &st : stadsrc::styles())
        for (const auto &v : variants)
            w.model("adbd" + tagOf(st.number, v.tag[0], v.tag[1]) + ".rav", envsrc::boardModel(g, v.tint));
    // The shape names carry the board's number but not the set's, and each set has the same sizes,
    // so the list made from set 1 describes all 21 files.
    std::vector<envsrc::Texture> first;
    for (int set = 1; set <= 21; set++) {
        std::vector<envsrc::Texture> designs;
        for (int k = 0; k < envsrc::BOARD_DESIGNS; k++)
            designs.push_back(boardTexture(set, k));
        char name[32];
        std::snprintf(name, sizeof name, "adbord%02d.fsh", set);
        w.shapes(name, designs);
        if (set == 1)
            first = designs;
    }
    w.text("adbord.tpl", envsrc::pageList("adbord", first));
}

// The stadium for every weather and time (the crowd and its animations,
// the cover shadow by day in clear weather).
void writeStadium(Writer &w, const PitchGeometry &g)
{
    const struct {
        const char *tag;
        // Three colours are needed since they do not move together: at night the stands and the
        // crowd are darkened by different amounts, while the lamp colour goes up to full white.
        uint32_t tint, lamp, crowd;
    } variants[] = {{"cd", 0xFFFFFFFFu, 0xFFD8D8D0u, 0xFFFFFFFFu},
                    {"cn", 0xFF9098B0u, 0xFFFFFFFFu, 0xFFA0A8C0u},
                    {"rd", 0xFFB8BCC0u, 0xFFD0D0D0u, 0xFFC0C4C8u},
                    {"rn", 0xFF80889Cu, 0xFFFFFFFFu, 0xFF9098B0u}};
    for (const stadsrc::Style &st : stadsrc::styles()) {
        const std::vector<envsrc::Texture> textures = stadsrc::stadiumTextures(st);
        for (const auto &v : variants) {
            const std::string tag = tagOf(st.number, v.tag[0], v.tag[1]);
            w.model("stad" + tag + ".rav", stadsrc::stadiumModel(g, st, v.tint, v.lamp));
            w.shapes("stad" + tag + ".fsh", textures);
            w.text("stad" + tag + ".tpl", envsrc::pageList("stad" + tag, textures));
            w.model("crwd" + tag + ".rav", stadsrc::crowdModel(g, st, v.crowd));
        }
    }
    // One set of crowd pictures serves every ground and variant. Differences in light go into the
    // crowd model's colour, so the pictures are written once, outside the loops.
    const std::vector<envsrc::Texture> crowd = {stadsrc::crowdTexture("crwa", 0), stadsrc::crowdTexture("crwb", 1),
                                                stadsrc::crowdTexture("crwc", 2)};
    w.shapes("crowd.fsh", crowd);
    w.text("crowd.tpl", envsrc::pageList("crowd", crowd));
    // High excitement turns the frames fast, the low one slowly.
    txbsrc::Source anims;
    std::string error;
    // Every frame named here has to be in the crowd list above. highx returns to crwa between the
    // other two pictures, and lowx swaps crwa and crwb without using crwc.
    if (!txbsrc::parse("anim highx\nkey crwa 0 40 0 : crwa crwb crwa crwc\n"
                       "anim lowx\nkey crwa 0 10 0 : crwa crwb\n",
                       anims, error)) {
        std::fprintf(stderr, "mkenviro: crowd.txb: %s\n", error.c_str());
        w.ok = false;
        return;
    }
    w.bytes("crowd.txb", txbsrc::write(anims));
    // The cover shadow: an indexed shape of one byte a cell.
    for (const stadsrc::Style &st : stadsrc::styles()) {
        // Goes straight to the shape builder instead of Writer::shapes, which takes lists of
        // envsrc textures, and so repeats the error handling here.
        ShapeSourceFile f;
        ShapeSource s;
        s.name = "covr";
        s.type = 0x7B;
        s.width = 128;
        s.height = 128;
        s.pixels = "raw";
        // The size asked for must agree with width and height above: at one byte a cell that is
        // 128 * 128 = 16384 bytes. What varies between the grounds is the style's coverEdge.
        s.raw = stadsrc::coverCells(128, 128, st.coverEdge);
        f.shapes.push_back(s);
        std::vector<uint8_t> image;
        const std::string name = "cov" + tagOf(st.number, 'c', 'd') + ".fsh";
        if (!SHAPESRC_build(f, ".", image, error)) {
            std::fprintf(stderr, "mkenviro: %s: %s\n", name.c_str(), error.c_str());
            w.ok = false;
            // Leaving here also skips the cover files of the remaining grounds, but main still
            // calls the functions after this one.
            return;
        }
        w.bytes(name, image);
    }
}

// The stadium objects: a model for each kind, the sideline sheet they wear
// (with room for the two flags in their page list), the layouts for every
// weather and time, and the flare sprites and texts of the lamps.
void writeStadiumObjects(Writer &w, const PitchGeometry &g)
{
    for (const std::string &name : stadsrc::objectModelNames())
        w.model(name + ".rav", stadsrc::objectModel(name));
    const std::vector<envsrc::Texture> sheet = stadsrc::sidelineTextures();
    w.shapes("sideline.fsh", sheet);
    // The two flags are added to a copy, so they get slots in the page list while sideline.fsh
    // stays without them. Their white pixels reach no shape file here.
    std::vector<envsrc::Texture> pages = sheet;
    for (const char *flag : {"flgl", "flla"})
        pages.push_back(envsrc::texture(flag, 16, 8, [](int, int) { return 0xFFFFFFFFu; }));
    w.text("sideline.tpl", envsrc::pageList("sideline", pages));
    for (const stadsrc::Style &st : stadsrc::styles()) {
        // The layout depends on the pitch and the ground but not on weather or time, so it is
        // worked out once and the same bytes are written under all four tags.
        const std::vector<uint8_t> layout = stadsrc::layoutFile(stadsrc::layout(g, st));
        for (const char *v : VARIANTS)
            w.bytes("slp" + tagOf(st.number, v[0], v[1]) + ".slk", layout);
    }
    const std::vector<envsrc::Texture> flares = stadsrc::flareTextures();
    w.shapes("flare.fsh", flares);
    w.text("flare.tpl", envsrc::pageList("flare", flares));
    // The argument picks one of the three lamp kinds, and the file name has to stay paired with
    // its number.
    w.text("flare.txt", stadsrc::flareText(0));
    w.text("fllight.txt", stadsrc::flareText(1));
    w.text("flsm.txt", stadsrc::flareText(2));
}

void writeGoals(Writer &w, const PitchGeometry &g)
{
    // The cloth and the frame are separate models built from the same geometry, so the net keeps
    // fitting its posts when the pitch settings change.
    w.model("net.rav", envsrc::netModel(g));
    w.model("netp.rav", envsrc::frameModel(g));
    const std::vector<envsrc::Texture> textures = {netTexture(), whiteTexture("sbar")};
    w.shapes("net.fsh", textures);
    w.text("net.tpl", envsrc::pageList("net", textures));
}

} // namespace

int main(int argc, char **argv)
{
    std::string out, iniDir;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        }
        // If --ini is the last argument, this test fails, and the dash then sends it to the usage
        // branch with exit code 2. A second plain argument ends there too, since out is already
        // set. When --ini is repeated, the last directory counts.
        if (a == "--ini" && i + 1 < argc) {
            iniDir = argv[++i];
        } else if (a[0] != '-' && out.empty()) {
            out = a;
        } else {
            usage(stderr);
            return 2;
        }
    }
    if (out.empty()) {
        usage(stderr);
        return 2;
    }
    // The configuration has to be set up before loadIni parses into it, and the ini files have to
    // be in before PITCH_initFromConfig reads the measures. The pitch in turn must be ready before
    // the first write function.
    CONFIG_init(500, configBlock, sizeof configBlock);
    if (!iniDir.empty() && !loadIni(iniDir)) {
        std::fprintf(stderr, "mkenviro: no ini files could be read from %s\n", iniDir.c_str());
        return 1;
    }
    PITCH_clear();
    if (iniDir.empty())
        PITCH_init(PITCH_STANDARD_WIDTH, PITCH_STANDARD_LENGTH);
    else
        PITCH_initFromConfig();
    std::error_code ec;
    // The result in ec is left unread: an existing directory is no error, and one that could not
    // be made shows up as a failed first write, which names the path.
    std::filesystem::create_directories(out, ec);
    // Sets dir alone, and the count and the ok flag take their defaults. The one object is then
    // passed by reference through all the calls, so a failure in one silences the file output of
    // those that follow.
    Writer w{out};
    writeGoals(w, PITCH_geometry);
    writePitch(w, PITCH_geometry);
    writeBall(w);
    writeBoards(w, PITCH_geometry);
    writeHud(w);
    writeStadium(w, PITCH_geometry);
    writeStadiumObjects(w, PITCH_geometry);
    // Exit code 1 covers any failed check or write and unreadable ini files, 2 is kept for wrong
    // arguments, and 0 means that every file was written.
    if (!w.ok)
        return 1;
    std::printf("mkenviro: %d files in %s (pitch %d x %d)\n", w.files, out.c_str(), PITCH_geometry.width,
                PITCH_geometry.length);
    return 0;
}
