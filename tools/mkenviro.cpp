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
#include "tools/envsrc.h"
#include "tools/toolfile.h"
#include "tools/txbsrc.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Runs as one pass: main reads the options, fills the configuration, sets PITCH_geometry from it,
// and then hands that geometry to the write functions. These build textures from small per-pixel
// lambdas and models from envsrc, and send the results to one Writer. The Writer checks models,
// packs shapes and keeps a failure flag that main reads only at the end, so the write functions
// return nothing. The configuration must be set up before the ini files are parsed, and the pitch
// measured before any model is built.
void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: mkenviro OUTDIR [--ini DIR]\n"
                 "\n"
                 "Writes the match's surroundings into OUTDIR, measured on the pitch of the\n"
                 "configuration (FIELD_WIDTH and FIELD_LENGTH of the ini files of DIR; the\n"
                 "standard pitch without --ini):\n"
                 "  net.rav netp.rav net.fsh net.tpl   the goal net (157 cloth points) and frame\n"
                 "  pit04WT.rav .fsh .tpl              the pitch by weather W (c, r) and time T (d, n)\n"
                 "  pits04cd.rav                       the stripes (by day in clear weather)\n"
                 "  sky04WT.rav                        the sky dome in the sky colours\n"
                 "  detail.fsh detail.tpl              the two grass-detail shapes (\"grdt\")\n"
                 "  ball.rav ball.fsh ball.tpl         the ball, white with dark panels\n"
                 "  misc16.fsh misc16.tpl              the ball's shadow (\"BSHD\"), the corner flags'\n"
                 "                                     cloths (cfl0..cfl3), the linesmen's flag colours\n"
                 "  crnrflag.rav crnrflag.txb          the corner flag and its waving animation\n"
                 "  lineflag.rav                       the linesman's flag (materials red, yel)\n"
                 "  adbd04WT.rav adbord.tpl            the advertising boards round the pitch\n"
                 "  adbord01.fsh ... adbord21.fsh      21 sets of invented board designs\n"
                 "Every model is checked as the scene library checks it before it is written.\n");
}

// Storage handed to CONFIG_init, 65536 bytes aligned to 8. Being static, it lasts for the whole
// run, as the settings are still wanted when the pitch is measured.
alignas(8) unsigned char configBlock[1 << 16];

// Parses each .ini file of a directory into the configuration, matching the extension in either
// case. Returns false if the directory cannot be listed, holds no such file, or one of them fails
// to read or parse. Files parsed before the failure have already been applied by then.
bool loadIni(const std::string &dir)
{
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir, ec)) {
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        if (entry.is_regular_file() && ext == ".ini")
            names.push_back(entry.path().string());
    }
    if (ec || names.empty())
        return false;
    // Directory iteration has no defined order, so sorting makes the parse order the same on every
    // machine.
    std::sort(names.begin(), names.end());
    for (const std::string &n : names) {
        std::vector<uint8_t> text;
        if (!TOOL_readFile(n, text))
            return false;
        // An empty file is skipped rather than treated as an error; its vector may have no data
        // pointer to give the parser.
        if (!text.empty() && CONFIG_parsebuffer(reinterpret_cast<const char *>(text.data()), (int)text.size(), nullptr) < 0)
            return false;
    }
    return true;
}

// Collects the outcome of all the writes. Once ok is false, bytes() writes nothing more, while
// model() and shapes() still build and check their input and so may print further messages. Files
// written before the failure stay on disk, and files counts only successful writes.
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
        files++;
    }
    void text(const std::string &name, const std::string &t) { bytes(name, std::vector<uint8_t>(t.begin(), t.end())); }
    // Serialises the model and runs the scene library's check on the finished bytes, so a rejected
    // model never reaches the disk. The checker puts its reason in why, which goes into the
    // message.
    void model(const std::string &name, const ravsrc::Source &src)
    {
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
        const bool cord = x < 2 || y < 2;
        return cord ? 0xF0F0F0F0u : 0x00000000u;
    });
}

envsrc::Texture whiteTexture(const char *name)
{
    return envsrc::texture(name, 8, 8, [](int, int) { return 0xFFF4F4F4u; });
}

// A small deterministic noise.
uint32_t noise(int x, int y, int seed)
{
    uint32_t v = (uint32_t)x * 73856093u ^ (uint32_t)y * 19349663u ^ (uint32_t)seed * 83492791u;
    v ^= v >> 13;
    v *= 0x5BD1E995u;
    v ^= v >> 15;
    return v;
}

// Packs an opaque colour as alpha, red, green, blue from the top byte down. Each channel is
// clamped to 0..255 first, so a value out of range cannot spill into its neighbour: rgb(300, -5,
// 16) gives 0xFFFF0010.
uint32_t rgb(int r, int g, int b)
{
    auto c = [](int v) { return (uint32_t)(v < 0 ? 0 : v > 255 ? 255 : v); };
    return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

// Grass: a green with fine lighter and darker blades.
envsrc::Texture grassTexture(const char *name, int r, int g, int b, int seed)
{
    return envsrc::texture(name, 64, 64, [=](int x, int y) {
        // The offset lies in -12..12. Green takes it whole and red and blue a third, at most 4
        // either way, so blades vary in brightness while the hue stays green.
        const int d = (int)(noise(x, y, seed) % 25) - 12;
        return rgb(r + d / 3, g + d, b + d / 3);
    });
}

void writePitch(Writer &w, const PitchGeometry &g)
{
    const std::vector<envsrc::Texture> textures = {grassTexture("grss", 62, 138, 52, 1),
                                                   grassTexture("grsm", 44, 104, 40, 2), whiteTexture("strp")};
    // Tints by weather and time: overcast and night light on the grass.
    const struct {
        char weather, time;
        uint32_t tint;
    } variants[] = {{'c', 'd', 0xFFFFFFFFu}, {'c', 'n', 0xFFA8B4C8u}, {'r', 'd', 0xFFC4CCC4u}, {'r', 'n', 0xFF8C98A8u}};
    // The four variants share the same textures; only the tint baked into the pitch model and the
    // colours of the sky differ. Each shape file is still written under its own tag, next to a
    // page list of the same name.
    for (const auto &v : variants) {
        const std::string tag = std::string("04") + v.weather + v.time;
        w.model("pit" + tag + ".rav", envsrc::pitchModel(g, v.tint));
        w.shapes("pit" + tag + ".fsh", textures);
        w.text("pit" + tag + ".tpl", envsrc::pageList("pit" + tag, textures));
        uint32_t colours[3] = {};
        // The first argument is 1 at night and 0 by day, the second 2 in rain and 0 in clear
        // weather. The call fills the three colours the sky model is built from.
        BER_getSkyColours(v.time == 'n' ? 1 : 0, v.weather == 'r' ? 2 : 0, colours);
        w.model("sky" + tag + ".rav", envsrc::skyModel(colours));
    }
    w.model("pits04cd.rav", envsrc::stripeModel(g));
    // Grass detail: soft light and dark speckles about mid-grey, which the
    // detail pass combines with the grass beneath.
    std::vector<envsrc::Texture> detail;
    // Both shapes carry the same name and differ only in the noise seed, 7 or 8. Grey levels run
    // from 104 to 151, since the offset lies in -24..23.
    for (int k = 0; k < 2; k++) {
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

void writeBall(Writer &w)
{
    w.model("ball.rav", envsrc::ballModel((float)BALL_RADIUS));
    // Dark panels in a staggered pattern over white.
    const std::vector<envsrc::Texture> ball = {envsrc::texture("ball", 32, 16, [](int x, int y) {
        // Cells are 8 by 4 texels, and odd rows are shifted by half a cell. A panel fills the
        // middle 4 by 2 texels of a cell, and only cells with an even column plus row are dark.
        // For x=6, y=5 the row is 1 and the shifted x is 10, giving column 1 and offset 2, so the
        // texel is dark; x=10, y=1 falls in column 1 of row 0 and stays white.
        const int row = y / 4, column = (x + (row % 2) * 4) / 8;
        const bool panel = (x + (row % 2) * 4) % 8 >= 2 && (x + (row % 2) * 4) % 8 < 6 && y % 4 >= 1 && y % 4 < 3;
        return panel && (column + row) % 2 == 0 ? 0xFF202428u : 0xFFF8F8F8u;
    })};
    w.shapes("ball.fsh", ball);
    w.text("ball.tpl", envsrc::pageList("ball", ball));
    // The shadow: black, its alpha falling off from the centre (the
    // shadow's vertex colour fades it by weather and light).
    std::vector<envsrc::Texture> misc = {envsrc::texture("BSHD", 16, 16, [](int x, int y) {
        // The centre lies between texels 7 and 8, so the spot is symmetric. Alpha falls with the
        // square of the distance: texel (7, 7) gets 252, and anything 7.5 or more texels away gets
        // 0, which keeps the square's corners clear.
        const float dx = (float)x - 7.5f, dy = (float)y - 7.5f, r = std::sqrt(dx * dx + dy * dy) / 7.5f;
        const int a = r >= 1.0f ? 0 : (int)(255.0f * (1.0f - r * r));
        return (uint32_t)a << 24;
    })};
    // The corner flag's cloth in four phases of a wave: light and shade
    // running along it.
    for (int k = 0; k < 4; k++)
        misc.push_back(envsrc::texture("cfl" + std::to_string(k), 16, 16, [k](int x, int y) {
            // Shade runs between 0.5 and 1. One full wave spans the 16 texels and each phase moves
            // it by a quarter, so a step from phase 3 back to phase 0 is as even as the others. At
            // x=0 the phases give 0.75, 1, 0.75 and 0.5.
            const float shade = 0.75f + 0.25f * std::sin(((float)x / 16.0f + (float)k / 4.0f) * 6.2831853f);
            const bool check = ((x / 4) + (y / 4)) % 2 == 0;
            const int r = (int)(240 * shade), g = (int)((check ? 200 : 40) * shade), b = (int)(30 * shade);
            return rgb(r, g, b);
        }));
    misc.push_back(envsrc::texture("redf", 8, 8, [](int, int) { return 0xFFE02020u; }));
    misc.push_back(envsrc::texture("yelf", 8, 8, [](int, int) { return 0xFFF0D020u; }));
    misc.push_back(whiteTexture("pole"));
    w.shapes("misc16.fsh", misc);
    w.text("misc16.tpl", envsrc::pageList("misc16", misc));
    w.model("crnrflag.rav", envsrc::cornerFlagModel());
    w.model("lineflag.rav", envsrc::linesmanFlagModel());
    txbsrc::Source anims;
    std::string error;
    // The animation refers to the cloths by name, so cfl0 to cfl3 here must match the textures put
    // into misc16 above.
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
    const uint32_t ground = palette[(set * 3 + k) % n], mark = palette[(set * 5 + k * 2 + 4) % n];
    // Dark text goes on the two light grounds, near-white and yellow, and light text on the rest.
    const uint32_t text = ground == 0xFFF0F0F0u || ground == 0xFFF0C818u ? 0xFF202020u : 0xFFF0F0F0u;
    const int style = (set + k) % 3;
    return envsrc::texture("ad0" + std::to_string(k), 64, 16, [=](int x, int y) {
        // The first matching test decides the texel, so a mark is drawn over the lettering where
        // they overlap. Style 0 is a band across the full width, style 1 a filled disc at the
        // left, and style 2 diagonal stripes in the first 16 columns.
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
    } variants[] = {{"04cd", 0xFFFFFFFFu}, {"04cn", 0xFFB8C0D0u}, {"04rd", 0xFFC8CCC8u}, {"04rn", 0xFF98A0B0u}};
    for (const auto &v : variants)
        w.model(std::string("adbd") + v.tag + ".rav", envsrc::boardModel(g, v.tint));
    std::vector<envsrc::Texture> first;
    // The sets differ in pixels but not in texture names, so a single page list made from the
    // first set is enough for the 21 files.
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

void writeGoals(Writer &w, const PitchGeometry &g)
{
    w.model("net.rav", envsrc::netModel(g));
    w.model("netp.rav", envsrc::frameModel(g));
    const std::vector<envsrc::Texture> textures = {netTexture(), whiteTexture("sbar")};
    w.shapes("net.fsh", textures);
    w.text("net.tpl", envsrc::pageList("net", textures));
}

} // namespace

// Returns 2 for wrong arguments and 1 when reading or writing fails. An --ini without a value, an
// unknown option or a second directory ends in the usage text.
int main(int argc, char **argv)
{
    std::string out, iniDir;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        }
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
    // The error code is not examined here; if the directory cannot be made, the first write into
    // it fails and reports the path.
    std::filesystem::create_directories(out, ec);
    Writer w{out};
    writeGoals(w, PITCH_geometry);
    writePitch(w, PITCH_geometry);
    writeBall(w);
    writeBoards(w, PITCH_geometry);
    if (!w.ok)
        return 1;
    std::printf("mkenviro: %d files in %s (pitch %d x %d)\n", w.files, out.c_str(), PITCH_geometry.width,
                PITCH_geometry.length);
    return 0;
}
