// rendershot: draws one of the driver scenes through a 3D driver module and
// writes what the driver drew (window 2, or the depth of window 3) into a
// PNG picture; lists the scenes; checks every scene's probe points.
#include "cmn/clip.h"
#include "cmn/dtex.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "cmn/shape.h"
#include "cmn/texpage.h"
#include "pc/graph.h"
#include "pc/karven.h"
#include "render/drvscene.h"
#include "render/rlibscene.h"

#include "tools/common/pngfile.h"
#include "tools/common/toolfile.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Goes to stdout with exit status 0 for --help, and to stderr with status 2 for bad arguments. The
// text is itself the printf format, so a percent sign must be doubled: "0.5%%" prints as 0.5%. The
// options are parsed by hand in main, so a new one has to be added in both places.
void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: rendershot --driver NAME --scene SCENE [--mode WxHxBITS] [--depth] OUT.png\n"
                 "       rendershot --driver NAME --check [--mode WxHxBITS]\n"
                 "       rendershot --compare NAME,NAME\n"
                 "       rendershot --list\n"
                 "       rendershot --driver NAME --tpl LIST.tpl --shapes FILE.fsh OUT.png\n"
                 "       rendershot --driver NAME --model FILE.rav --object NAME [--parts PREFIX] [--eye X,Y,Z] OUT.png\n"
                 "Draws a driver scene through the 3D driver module NAME (\"soft\", \"null\", or a path to a\n"
                 "module) and writes the hidden window it drew into, read back through a lock, as a PNG.\n"
                 "  --scene SCENE   the scene to draw (--list names them)\n"
                 "  --mode WxHxBITS the mode to open instead of the scene's own (e.g. 320x240x16)\n"
                 "  --depth         write the depth buffer (window 3) as grey instead, near dark\n"
                 "  --window        draw on a shown window of the desktop (the system's video driver),\n"
                 "                  flip it there and keep it up for 20 seconds or until stopped\n"
                 "  --check         draw every scene and compare its probe points; exit 1 on a miss\n"
                 "  --compare A,B   draw every scene through both drivers and print, per scene, the pixels\n"
                 "                  that differ by more than 8 in a channel and the largest difference; exit 1\n"
                 "                  when a scene has more than 0.5%% such pixels or a probe point differs by\n"
                 "                  more than 2\n"
                 "  --list          print every scene with what it shows\n"
                 "  --tpl LIST      read a texture page list, give its slots the shapes of --shapes, make and\n"
                 "                  upload the pages through the texture manager, print its report and draw\n"
                 "                  every page as a textured quad (640x480x32)\n"
                 "  --model FILE    draw an object of a model file through the scene library (640x480x32), lit,\n"
                 "                  with a checker on every texture, seen from --eye (default: in front of its\n"
                 "                  box) toward the centre of its box; --parts draws only the parts of that prefix\n"
                 "SDL's dummy video driver is used (offscreen, which has GL, for the gl driver) unless\n"
                 "SDL_VIDEODRIVER says otherwise.\n");
}

// Gives the folder of the running executable through /proc/self/exe, so modules are found whatever
// the current folder is. "/opt/bin/rendershot" gives "/opt/bin"; when the link cannot be read the
// answer is ".".
std::string exeDir()
{
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return ".";
    // readlink writes no terminating zero; one byte of the buffer was held back from it for this.
    buffer[n] = 0;
    std::string dir = buffer;
    std::size_t slash = dir.rfind('/');
    return slash == std::string::npos ? "." : dir.substr(0, slash);
}

// The module path of a driver name: a name with a '/' as it is, else
// karven/NAME.so beside the tool or beside the build's executables.
std::string driverPath(const std::string &name)
{
    // A name with a slash is passed on unchanged, with no test that the file exists; binding the
    // driver in openMode decides that.
    if (name.find('/') != std::string::npos)
        return name;
    std::string base = name;
    // The length test comes first because size() - 3 would wrap for a shorter name. "soft" becomes
    // "soft.so", and "soft.so" stays as it is.
    if (base.size() < 3 || base.compare(base.size() - 3, 3, ".so") != 0)
        base += ".so";
    // The first readable candidate wins, so a karven folder beside the tool goes before the one a
    // level up.
    for (const std::string &dir : {exeDir() + "/karven/", exeDir() + "/../karven/"}) {
        std::string path = dir + base;
        if (access(path.c_str(), R_OK) == 0)
            return path;
    }
    // With no readable module a path is still returned, and the failure shows up in openMode when
    // KARVEN_setdriver refuses it.
    return exeDir() + "/../karven/" + base;
}

// A width of 0 stands for "no mode": in openNow that nothing is open, in the forced mode that
// --mode was not given. parseMode keeps to this by refusing sizes below 1.
struct Mode {
    int width = 0, height = 0, bits = 0;
};

// %n stores the number of characters read and is not counted in the result, so three fields must
// match and the text must end there. "320x240x16" reads 10 characters and passes; "320x240x16b" is
// refused at the "b". Sizes go up to 4096 and only 16 or 32 bits are taken. The fields may be
// changed even when the answer is false.
bool parseMode(const char *text, Mode &m)
{
    int used = 0;
    return std::sscanf(text, "%dx%dx%d%n", &m.width, &m.height, &m.bits, &used) == 3 && text[used] == 0 &&
           m.width > 0 && m.height > 0 && m.width <= 4096 && m.height <= 4096 && (m.bits == 16 || m.bits == 32);
}

Mode openNow; // the mode open (the same mode stays open from one scene to the next)

// Undoes openMode completely. Resetting openNow is what lets the next openMode bind a driver
// again: compare relies on it, since the second driver is asked for the same scene modes as the
// first.
void closeDriver()
{
    KARVEN_shutdown();
    KARVEN_closewindow(1);
    KARVEN_setdriver(nullptr);
    if (GRAPH_gethwnd())
        GRAPH_close();
    openNow = Mode();
}

// The driver bound and the mode open.
bool openMode(const std::string &driver, const Mode &m)
{
    // Only the mode is compared, not the driver name. To change drivers, call closeDriver first;
    // otherwise the driver already bound goes on drawing.
    if (openNow.width == m.width && openNow.height == m.height && openNow.bits == m.bits)
        return true;
    // A non-zero width means a driver is bound already, so a change of mode closes just the window
    // and keeps the driver. The driver is looked up and bound on the first call after closeDriver.
    if (openNow.width) {
        KARVEN_shutdown();
        KARVEN_closewindow(1);
    } else if (!KARVEN_setdriver(("!" + driverPath(driver)).c_str())) {
        return false;
    }
    if (!KARVEN_openmode(m.width, m.height, m.bits, 2, 1))
        return false;
    // Opening can succeed with another size or depth than the one asked for, so the real values
    // are read back. openNow is set only after they match, because the probe and pixel indexes
    // count on the exact width.
    if (KARVEN_screenwidth() != m.width || KARVEN_screenheight() != m.height || KARVEN_screenbits() != m.bits) {
        std::fprintf(stderr, "rendershot: the driver has no mode %dx%dx%d\n", m.width, m.height, m.bits);
        return false;
    }
    openNow = m;
    return true;
}

Mode sceneMode(const DrvScene *s, const Mode &forced)
{
    if (forced.width)
        return forced;
    Mode m;
    m.width = s->width;
    m.height = s->height;
    m.bits = s->bits;
    return m;
}

// Turns 32-bit pixels into RGB bytes. A colour pixel 0xFF203040 gives 0x20, 0x30, 0x40 and its top
// byte is dropped. For depth the low 24 bits count and their highest byte becomes the grey:
// 0x00FF8000 gives 0xFF, while 0x00001234 gives 0. The buffer is sized from w and h but the loop
// runs over the pixels, so pixels must not hold more than w * h entries.
bool writePicture(const char *path, const std::vector<uint32_t> &pixels, int w, int h, bool depth)
{
    // The cast makes the whole product a size_t instead of an int.
    std::vector<uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    for (std::size_t i = 0; i < pixels.size(); i++) {
        uint32_t p = pixels[i];
        if (depth) {
            uint8_t grey = static_cast<uint8_t>((p & 0xFFFFFF) >> 16);
            rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = grey;
        } else {
            rgb[3 * i] = static_cast<uint8_t>(p >> 16);
            rgb[3 * i + 1] = static_cast<uint8_t>(p >> 8);
            rgb[3 * i + 2] = static_cast<uint8_t>(p);
        }
    }
    return TOOL_writePng(path, w, h, rgb.data());
}

// Probe tolerance: 2 in a channel (a 16-bit mode's steps are widened
// exactly in the expected values).
constexpr int TOLERANCE = 2;

// Answers 0 when every scene passed, 1 when a scene missed or could not be read, and 2 as soon as
// a mode cannot be opened. The driver is left open for main to close.
int check(const std::string &driver, const Mode &forced)
{
    int failed = 0;
    for (int i = 0; i < DRVSCENE_count(); i++) {
        const DrvScene *s = DRVSCENE_get(i);
        if (!openMode(driver, sceneMode(s, forced))) {
            std::fprintf(stderr, "rendershot: cannot open a mode for %s\n", s->name);
            return 2;
        }
        DRVSCENE_draw(s);
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        if (!DRVSCENE_read(false, pixels, w, h)) {
            std::printf("%-22s no lock\n", s->name);
            failed++;
            continue;
        }
        // With --mode the probes are skipped and the empty text counts as no misses, so "ok" then
        // says just that the scene was drawn and read back.
        std::string misses = forced.width ? "" : DRVSCENE_check(s, pixels, w, TOLERANCE);
        std::printf("%-22s %s\n", s->name, misses.empty() ? "ok" : "MISSED");
        if (!misses.empty()) {
            std::printf("%s", misses.c_str());
            failed++;
        }
    }
    return failed ? 1 : 0;
}

// Every scene through one driver (empty pictures where it failed).
std::vector<std::vector<uint32_t>> drawAll(const std::string &driver)
{
    // There is one picture per scene from the start, so the index is the scene number even when
    // drawing stops early.
    std::vector<std::vector<uint32_t>> pictures(DRVSCENE_count());
    for (int i = 0; i < DRVSCENE_count(); i++) {
        const DrvScene *s = DRVSCENE_get(i);
        if (!openMode(driver, sceneMode(s, Mode()))) {
            std::fprintf(stderr, "rendershot: cannot draw %s through \"%s\"\n", s->name, driver.c_str());
            // Leaves the loop rather than trying the next scene; the remaining pictures stay empty
            // and compare reports them as not drawn.
            break;
        }
        DRVSCENE_draw(s);
        int w = 0, h = 0;
        if (!DRVSCENE_read(false, pictures[i], w, h))
            pictures[i].clear();
    }
    closeDriver();
    return pictures;
}

int compare(const std::string &a, const std::string &b)
{
    // The two calls run one after the other, and drawAll closes its driver at the end, so one
    // driver at a time is bound.
    std::vector<std::vector<uint32_t>> first = drawAll(a), second = drawAll(b);
    int failed = 0;
    std::printf("%-22s %8s %8s %6s\n", "scene", "differ", "share", "most");
    for (int i = 0; i < DRVSCENE_count(); i++) {
        const DrvScene *s = DRVSCENE_get(i);
        const std::vector<uint32_t> &p = first[i], &q = second[i];
        if (p.empty() || q.empty() || p.size() != q.size()) {
            std::printf("%-22s not drawn by %s\n", s->name, p.empty() ? a.c_str() : b.c_str());
            failed++;
            continue;
        }
        int differ = 0, most = 0;
        for (std::size_t k = 0; k < p.size(); k++) {
            int d = DRVSCENE_difference(p[k], q[k]);
            // Counts the pixel when its largest channel difference is over 8; a difference of
            // exactly 8 is not counted, though it can still become the maximum.
            differ += d > 8;
            most = d > most ? d : most;
        }
        std::string probes;
        for (const DrvProbe &probe : s->probes) {
            // A negative x ends the probe list before the end of the array.
            if (probe.x < 0)
                break;
            // drawAll uses each scene's own mode, so the scene's width is the row length of both
            // pictures. In a scene 320 wide the probe (10,2) is pixel 2 * 320 + 10 = 650.
            std::size_t k = static_cast<std::size_t>(probe.y) * s->width + probe.x;
            if (DRVSCENE_difference(p[k], q[k]) > 2) {
                char line[96];
                std::snprintf(line, sizeof line, "  probe (%d,%d): 0x%06X against 0x%06X\n", probe.x, probe.y, p[k], q[k]);
                probes += line;
            }
        }
        // For 640x480 there are 307200 pixels: 1536 differing ones are exactly 0.5% and still
        // pass, 1537 fail. One probe point off by more than 2 fails the scene whatever the share
        // is.
        double share = 100.0 * differ / static_cast<double>(p.size());
        bool bad = share > 0.5 || !probes.empty();
        std::printf("%-22s %8d %7.2f%% %6d%s\n%s", s->name, differ, share, most, bad ? "  FAILED" : "", probes.c_str());
        failed += bad;
    }
    return failed ? 1 : 0;
}

// A volatile sig_atomic_t is what a signal handler may portably write. The handler does nothing
// else, and showWindow polls the flag.
volatile std::sig_atomic_t stopped = 0;
void stop(int) { stopped = 1; }

// Flips the drawn picture onto the window and keeps the window up (its
// events pumped) for 20 seconds or until a signal stops it.
void showWindow()
{
    std::signal(SIGTERM, stop);
    std::signal(SIGINT, stop);
    // The flip is made with no window selected, and the hidden window is selected again
    // afterwards.
    KARVEN_window(KARVEN_WINDOW_NONE);
    KARVEN_pageflip();
    KARVEN_window(KARVEN_WINDOW_HIDDEN);
    std::printf("shown\n");
    // Without the flush a program reading through a pipe would not see "shown" until the wait is
    // over.
    std::fflush(stdout);
    // 2000 rounds of 10000 microseconds are about 20 seconds. A signal sets the flag, which is
    // tested before the next round.
    for (int i = 0; i < 2000 && !stopped; i++) {
        GRAPH_pump();
        usleep(10000);
    }
}

} // namespace

// Reads the page list and the shapes, makes and uploads the pages, prints
// the texture manager's report and draws every page as a textured quad.
int drawPages(const std::string &driver, const std::string &tpl, const std::string &shapes, const std::string &out)
{
    std::vector<uint8_t> list, file;
    if (!TOOL_readFile(tpl, list) || !TOOL_readFile(shapes, file)) {
        std::fprintf(stderr, "rendershot: cannot read %s or %s\n", tpl.c_str(), shapes.c_str());
        return 1;
    }
    // The check has to come before TEXPAGE_assignShapes, which is handed the image without its
    // size.
    if (!SHAPE_check(file.data(), file.size())) {
        std::fprintf(stderr, "rendershot: %s is not a sound shape file\n", shapes.c_str());
        return 1;
    }
    Mode mode;
    mode.width = 640, mode.height = 480, mode.bits = 32;
    if (!openMode(driver, mode)) {
        std::fprintf(stderr, "rendershot: cannot draw through \"%s\"\n", driver.c_str());
        return 1;
    }
    auto *image = static_cast<uint8_t *>(MEM_alloc("rendershot shapes", static_cast<int>(file.size()), 0));
    if (!image)
        return 1;
    std::memcpy(image, file.data(), file.size());
    // The steps depend on each other: the list makes the pages, the shapes go into their slots,
    // and the textures are created and uploaded from the filled pages between TEXPAGE_beginUpdate
    // and TEXPAGE_endUpdate.
    TEXPAGE_init(64, 512);
    int pages = TEXPAGE_parsePages(reinterpret_cast<const char *>(list.data()), static_cast<int>(list.size()), 0);
    int assigned = TEXPAGE_assignShapes(image);
    TEXPAGE_beginUpdate();
    TEXPAGE_createTextures();
    TEXPAGE_uploadPages();
    int tier = TEXPAGE_endUpdate();
    std::printf("%s: %d pages, %s, video memory to tier %d\n", tpl.c_str(), pages,
                assigned ? "every shape in a slot" : "some shapes without a slot", tier);
    // The graphics channel is switched on before DTEX_info prints its report to it.
    PRINT_setchannel(PRINT_GRAPHICS, 1);
    DTEX_info(PRINT_GRAPHICS);
    KARVEN_window(KARVEN_WINDOW_HIDDEN);
    KARVEN_setstate(KARVEN_STATE_CLEARCOLOUR, static_cast<std::intptr_t>(0xFF303030u));
    KARVEN_clearwindow();
    KARVEN_setstate(KARVEN_STATE_CULL, KARVEN_CULL_NONE);
    KARVEN_setstate(KARVEN_STATE_DEPTHMODE, 0);
    KARVEN_setstate(KARVEN_STATE_BLEND, 2);
    KARVEN_setstate(KARVEN_STATE_FILTER, 0);
    // Pages are laid out in rows from left to right with gaps of 8 pixels; row holds the height of
    // the tallest page of the current row. With pages of 256x256, two start at x = 8 and x = 272,
    // the third would reach 536 + 256 = 792, past 632, and so goes to x = 8, y = 8 + 256 + 8 =
    // 272.
    int x = 8, y = 8, row = 0;
    for (TexPage *p = TEXPAGE_pages(); p; p = p->next) {
        if (x + p->width > 632) {
            x = 8;
            y += row + 8;
            row = 0;
        }
        DTEX_settexture(p->texture);
        float x0 = static_cast<float>(x), y0 = static_cast<float>(y);
        float x1 = x0 + static_cast<float>(p->width), y1 = y0 + static_cast<float>(p->height);
        // The corners go round from the top left, and the last two values of each run from 0 to 1
        // with them, so the whole page is drawn at its own size, one texel to a pixel.
        ClipVertex v[4] = {{x0, y0, 0, 1, 0xFFFFFFFFu, 0, 0, 0}, {x1, y0, 0, 1, 0xFFFFFFFFu, 0, 1, 0},
                           {x1, y1, 0, 1, 0xFFFFFFFFu, 0, 1, 1}, {x0, y1, 0, 1, 0xFFFFFFFFu, 0, 0, 1}};
        KARVEN_drawquad(&v[0], &v[1], &v[2], &v[3]);
        x += p->width + 8;
        row = p->height > row ? p->height : row;
    }
    // The flush comes before the texture is taken away and before the window is read.
    KARVEN_flushwindow();
    DTEX_settexture(nullptr);
    std::vector<uint32_t> pixels;
    // The status stays 1 unless both the read and the write succeed; either way the pages and the
    // image are released below.
    int w = 0, h = 0, status = 1;
    if (!DRVSCENE_read(false, pixels, w, h))
        std::fprintf(stderr, "rendershot: the driver gave no lock of window 2\n");
    else if (!writePicture(out.c_str(), pixels, w, h, false))
        std::fprintf(stderr, "rendershot: cannot write %s\n", out.c_str());
    else
        status = 0;
    // The pages go first and the shape image they were filled from after them.
    TEXPAGE_purge();
    MEM_free(image);
    return status;
}

// Draws one object of a model file through the scene library.
int drawModel(const std::string &driver, const std::string &path, const std::string &object, const std::string &parts,
              const float *eye, const std::string &out)
{
    std::vector<uint8_t> file;
    if (!TOOL_readFile(path, file)) {
        std::fprintf(stderr, "rendershot: cannot read %s: %s\n", path.c_str(), TOOL_readError().c_str());
        return 1;
    }
    Mode mode;
    mode.width = 640, mode.height = 480, mode.bits = 32;
    if (!openMode(driver, mode)) {
        std::fprintf(stderr, "rendershot: cannot draw through \"%s\"\n", driver.c_str());
        return 1;
    }
    // The extra window is cleared before the clear colour is set, so the background colour chosen
    // here is for the hidden window, the one read back.
    KARVEN_window(KARVEN_WINDOW_EXTRA);
    KARVEN_clearwindow();
    KARVEN_window(KARVEN_WINDOW_HIDDEN);
    KARVEN_setstate(KARVEN_STATE_CLEARCOLOUR, static_cast<std::intptr_t>(0xFF203040u));
    KARVEN_clearwindow();
    char why[96];
    // A null eye asks for the default view in front of the object's box. On failure the reason is
    // written into why. The driver is left open on each return; main closes it.
    if (!RLIBSCENE_model(file.data(), static_cast<int>(file.size()), object.c_str(), parts.c_str(), eye, why,
                         sizeof why)) {
        std::fprintf(stderr, "rendershot: %s: %s\n", path.c_str(), why);
        return 1;
    }
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!DRVSCENE_read(false, pixels, w, h) || !writePicture(out.c_str(), pixels, w, h, false)) {
        std::fprintf(stderr, "rendershot: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%s: %s of %s through %s, %dx%d\n", out.c_str(), object.c_str(), path.c_str(), driver.c_str(), w, h);
    return 0;
}

// The jobs are tried in a fixed order: --list, --compare, --model, --tpl, then --check or a single
// scene, and the first one asked for wins. Exit status 2 stands for bad arguments, an unknown
// scene, or a mode that --check could not open; 1 for a failed job.
int main(int argc, char **argv)
{
    std::string driver, scene, out, pair, tpl, shapes, model, object, parts;
    // Holds no values until --eye is read; eyeGiven decides whether drawModel gets the array or
    // null.
    float eye[3];
    bool eyeGiven = false;
    Mode forced;
    bool depth = false, list = false, checking = false, shown = false;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--list") {
            list = true;
        } else if (a == "--depth") {
            depth = true;
        } else if (a == "--check") {
            checking = true;
        } else if (a == "--window") {
            shown = true;
        } else if ((a == "--driver" || a == "--scene" || a == "--mode" || a == "--compare" || a == "--tpl" ||
                    a == "--shapes" || a == "--model" || a == "--object" || a == "--parts" || a == "--eye") &&
                   i + 1 < argc) {
            // An option that needs a value but is the last argument does not get here; it falls
            // through to the usage text.
            const char *v = argv[++i];
            if (a == "--model")
                model = v;
            else if (a == "--object")
                object = v;
            else if (a == "--parts")
                parts = v;
            else if (a == "--eye") {
                int used = 0;
                if (std::sscanf(v, "%f,%f,%f%n", &eye[0], &eye[1], &eye[2], &used) != 3 || v[used]) {
                    std::fprintf(stderr, "rendershot: bad eye \"%s\" (X,Y,Z)\n", v);
                    return 2;
                }
                eyeGiven = true;
            } else if (a == "--tpl")
                tpl = v;
            else if (a == "--shapes")
                shapes = v;
            else if (a == "--compare")
                pair = v;
            else if (a == "--driver")
                driver = v;
            else if (a == "--scene")
                scene = v;
            else if (!parseMode(v, forced)) {
                std::fprintf(stderr, "rendershot: bad mode \"%s\" (WIDTHxHEIGHTxBITS, bits 16 or 32)\n", v);
                return 2;
            }
        } else if (a[0] != '-' && out.empty()) {
            // One bare argument is taken as the output file; a second one ends in the usage text.
            out = a;
        } else {
            usage(stderr);
            return 2;
        }
    }
    if (list) {
        for (int i = 0; i < DRVSCENE_count(); i++) {
            const DrvScene *s = DRVSCENE_get(i);
            std::printf("%-22s %dx%dx%d  %s\n", s->name, s->width, s->height, s->bits, s->about);
        }
        return 0;
    }
    if (!pair.empty()) {
        // Both names must be there: "soft,null" splits at 4, while ",null" and "soft," are
        // refused.
        std::size_t comma = pair.find(',');
        if (comma == std::string::npos || comma == 0 || comma + 1 == pair.size()) {
            usage(stderr);
            return 2;
        }
        // The last argument 0 keeps a value the user has set. The variable must be in place before
        // the first mode is opened. Either driver of the pair may need GL, so both get
        // "offscreen".
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        return compare(pair.substr(0, comma), pair.substr(comma + 1));
    }
    if (!model.empty()) {
        if (driver.empty() || object.empty() || out.empty()) {
            usage(stderr);
            return 2;
        }
        // The comparison is with the bare name "gl"; a GL module given as a path gets "dummy"
        // unless the user sets the variable.
        setenv("SDL_VIDEODRIVER", driver == "gl" ? "offscreen" : "dummy", 0);
        int result = drawModel(driver, model, object, parts, eyeGiven ? eye : nullptr, out);
        closeDriver();
        return result;
    }
    if (!tpl.empty()) {
        if (driver.empty() || shapes.empty() || out.empty()) {
            usage(stderr);
            return 2;
        }
        setenv("SDL_VIDEODRIVER", driver == "gl" ? "offscreen" : "dummy", 0);
        int result = drawPages(driver, tpl, shapes, out);
        closeDriver();
        return result;
    }
    if (driver.empty() || (!checking && (scene.empty() || out.empty()))) {
        usage(stderr);
        return 2;
    }
    // With --window the variable is left alone, so SDL picks the desktop's own video driver.
    if (!shown)
        setenv("SDL_VIDEODRIVER", driver == "gl" ? "offscreen" : "dummy", 0);
    int status;
    if (checking) {
        status = check(driver, forced);
    } else {
        const DrvScene *s = DRVSCENE_find(scene.c_str());
        if (!s) {
            std::fprintf(stderr, "rendershot: no scene \"%s\" (--list names them)\n", scene.c_str());
            return 2;
        }
        status = 1;
        if (!openMode(driver, sceneMode(s, forced))) {
            std::fprintf(stderr, "rendershot: cannot draw through \"%s\"\n", driver.c_str());
        } else {
            DRVSCENE_draw(s);
            std::vector<uint32_t> pixels;
            int w = 0, h = 0;
            if (!DRVSCENE_read(depth, pixels, w, h))
                std::fprintf(stderr, "rendershot: the driver gave no lock of window %d\n", depth ? 3 : 2);
            else if (!writePicture(out.c_str(), pixels, w, h, depth))
                std::fprintf(stderr, "rendershot: cannot write %s\n", out.c_str());
            else {
                std::printf("%s: %s through %s, %dx%d\n", out.c_str(), s->name, driver.c_str(), w, h);
                status = 0;
            }
            // The window is shown after the picture is safely written and before closeDriver takes
            // it down.
            if (shown && status == 0)
                showWindow();
        }
    }
    closeDriver();
    return status;
}
