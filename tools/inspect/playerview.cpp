// playerview: draws one footballer in his kit through the renderer's viewer
// mode, headless, into a PNG picture: a team's home or away player, its
// keeper or the referee, with a shirt number, posed at a frame of a clip of
// the match's motion bank.
#include "cmn/clip.h"
#include "cmn/texpage.h"
#include "data/dbteam.h"
#include "data/kit.h"
#include "match/motion.h"
#include "match/pose.h"
#include "pc/karven.h"
#include "render/ber.h"
#include "render/bersteps.h"
#include "scene3d/rlib.h"
#include "shell/befile.h"
#include "shell/display.h"
#include "shell/game.h"
#include "shell/matchrun.h"
#include "tools/common/pngfile.h"
#include "tools/common/toolfile.h"
#include "tools/common/toolargs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: playerview [options] OUT.png\n"
                 "\n"
                 "Draws one figure as the front end's player viewer shows it (the renderer's\n"
                 "viewer mode: one figure, the high textures, the viewer's light), headless.\n"
                 "  --team ID       the team of the database (default 11)\n"
                 "  --kind K        0 outfield player in the home kit (default), 1 the home\n"
                 "                  keeper, 2 outfield player in the away kit, 3 the away keeper,\n"
                 "                  4 the referee\n"
                 "  --number N      shirt number 0..255 (default 7; above 99 the digits are empty)\n"
                 "  --clip NAME     clip of the match's motion bank (default the reference pose\n"
                 "                  \"AAAAAA\")\n"
                 "  --frame F       frame of the clip (default 0)\n"
                 "  --plain         the team's plain kit (generic garments coloured from the kit\n"
                 "                  colour file) in place of its own kit file\n"
                 "  --front         seen from the front (default: from behind, the number showing)\n"
                 "  --size WxH      picture size (default 240x320)\n"
                 "  --raw           also OUT.rgb: the picture's RGB bytes, row by row\n"
                 "  --driver NAME   soft (default) or gl (under SDL's offscreen video driver)\n"
                 "  --game DIR      the game's folder, which holds data/ (default: found from\n"
                 "                  this program's place in the build tree)\n"
                 "It prints the kit files it used, the shirt's colour and where the figure lies\n"
                 "in the picture.\n");
}

// The command line's settings in one global, since the helpers below read them directly. The
// initial values are the defaults that the usage text names, and main makes both paths absolute
// before the helpers use them.
struct Options {
    int team = 11, kind = 0, number = 7, frame = 0;
    int width = 240, height = 320;
    bool plain = false, front = false, raw = false;
    std::string clip = "AAAAAA", driver = "soft", game, out;
} opt;

// The match's motion bank and the clip playing.
std::vector<uint8_t> bank;
// Started and advanced by startClip, then read by poseOfClip while the figure is drawn; null means
// that nothing is playing.
MotionState *chain = nullptr;

// The renderer's pose source, handed over in main. The first argument is ignored because there is
// only one figure.
uint32_t poseOfClip(int, MotionPose *out)
{
    // The bones the clip leaves alone keep the reference pose.
    *out = MOTION_system.referencePose;
    return chain ? MOTION_samplePose(chain, out) : 0;
}

// Accepts a whole decimal number within lo..hi and leaves out untouched otherwise. Empty text and
// trailing characters fail, so "7a" is refused, and a number too large for long is clamped by
// strtol and then fails the range test.
bool parseInt(const char *v, int lo, int hi, int &out)
{
    char *end = nullptr;
    const long n = std::strtol(v, &end, 10);
    if (!*v || *end || n < lo || n > hi)
        return false;
    out = (int)n;
    return true;
}

// The five kit records of the team playing itself: home and away kits,
// keepers and referee, as the match set-up makes them.
bool teamKits(KitRecord kits[BER_KITS])
{
    TeamInfo info;
    std::memset(&info, 0, sizeof info);
    if (!DB_getTeam(&info, (uint32_t)opt.team, 0)) {
        std::fprintf(stderr, "playerview: team %d is not in the database\n", opt.team);
        return false;
    }
    MatchKit m[BER_KITS];
    std::memset(m, 0, sizeof m);
    // The team is given as both sides, so its own home and away kits, keepers and a referee come
    // out of a single call.
    KIT_selectMatchKits(0, &info, &info, &m[BER_KIT_HOME], &m[BER_KIT_AWAY], &m[BER_KIT_HOME_KEEPER],
                        &m[BER_KIT_AWAY_KEEPER], &m[BER_KIT_REFEREE]);
    KIT_fillTeamKit(&info, &m[BER_KIT_HOME], 0);
    KIT_fillTeamKit(&info, &m[BER_KIT_AWAY], 1);
    for (int k = 0; k < BER_KITS; k++)
        BER_kitFromMatchKit(&m[k], k, &kits[k]);
    // The four kits of the team point to the team's own kit file; the referee belongs to no team
    // and gets -1.
    for (int k = 0; k < 4; k++)
        kits[k].kitFileNumber = (int)info.id;
    kits[BER_KIT_REFEREE].kitFileNumber = -1;
    kits[BER_KIT_REFEREE].colours[1] = 19;
    BER_checkKits(kits);
    // Chosen last, from the colours that the home and away kits have after BER_checkKits.
    kits[BER_KIT_REFEREE].kitId =
        BER_chooseRefereeKit(kits[BER_KIT_HOME].colourIndex, kits[BER_KIT_AWAY].colourIndex);
    if (opt.plain) {
        // The shown kind doubles as the index into the kit records, so only the two outfield kits
        // are let through here.
        if (opt.kind != 0 && opt.kind != 2) {
            std::fprintf(stderr, "playerview: --plain is for the outfield kits (kinds 0 and 2)\n");
            return false;
        }
        if (kits[opt.kind].kitId >= 42) {
            std::fprintf(stderr, "playerview: kit %d has no plain form (plain kits are 1..41)\n",
                         kits[opt.kind].kitId);
            return false;
        }
        kits[opt.kind].plainKit = 1;
    }
    return true;
}

// The viewer's data rows: heads, models, pages and skins, shared shapes,
// faces, hair, numbers, and the kit of the kind shown as the home kit's
// rows (the viewer draws kit kind 0).
bool loadRows(const KitRecord kits[BER_KITS])
{
    BEFILE_useDefaultTable();
    // The results are not looked at here; the rows that the figure cannot do without are checked
    // further down.
    for (int row = 63; row <= 78; row++)
        BEFILE_loadEntry(row);
    // The kits must be in the scene before BER_nameKitFiles, which takes no arguments. The names
    // below come from the caller's own records, so they stay right when the scene's first kit is
    // replaced.
    std::memcpy(BER_scene.kits, kits, sizeof BER_scene.kits);
    BER_nameKitFiles();
    char name[32];
    // Asks for the name that the shown kind's own row would have and puts it on row 79: for kind 2
    // the name of row 81.
    BER_kitFileName(79 + opt.kind, kits, name);
    BEFILE_setName(79, name);
    if (opt.kind == 2) {
        // The away kit's generic shorts and socks.
        BER_kitFileName(85, kits, name);
        BEFILE_setName(84, name);
        BER_kitFileName(87, kits, name);
        BEFILE_setName(86, name);
    }
    BER_scene.kits[0] = kits[opt.kind];
    bool ok = true;
    for (int row = 79; row <= 88; row++) {
        const BEFILE_entry *e = BEFILE_getEntry(row);
        // The load sits inside the condition, so every row with a name is loaded here. Only a
        // failure of the kit itself, or of a plain kit's garment rows from 84 up, is an error;
        // other rows may fail silently.
        if (e && e->name[0] && !BEFILE_loadEntry(row) && (row == 79 || (kits[opt.kind].plainKit && row >= 84))) {
            std::fprintf(stderr, "playerview: the kit file %s is missing or damaged\n", e->name);
            ok = false;
        }
    }
    // Every missing row is reported before the function gives up, so that one run shows all that
    // is lacking.
    for (int row : {63, 64, 65, 70, 74, 75, 77})
        if (!BEFILE_getData(row)) {
            std::fprintf(stderr, "playerview: the figures' data (row %d, %s) is missing\n", row,
                         BEFILE_getEntry(row)->name);
            ok = false;
        }
    const BEFILE_entry *kit = BEFILE_getEntry(79);
    std::printf("kit %s", kit->name);
    if (kits[opt.kind].plainKit)
        std::printf(" with %s, %s and %s", BEFILE_getEntry(84)->name, BEFILE_getEntry(86)->name,
                    BEFILE_getEntry(88)->name);
    std::printf(", shirt colour %d (%06X)\n", kits[opt.kind].colourIndex,
                BER_getKitColour(kits[opt.kind].colourIndex) & 0xFFFFFF);
    return ok;
}

// Loads the motion bank, starts the wanted clip and runs it up to the wanted frame, where it stays
// while the picture is drawn. Every failure prints its own message, and the caller then draws
// nothing.
bool startClip()
{
    if (!TOOL_readFile(opt.game + "/data/cmn/be/moai.viv", bank)) {
        std::fprintf(stderr, "playerview: cannot read data/cmn/be/moai.viv\n");
        return false;
    }
    if (!MOTION_init(4, 0) || !MOTION_registerBank(bank.data(), bank.size())) {
        std::fprintf(stderr, "playerview: the motion bank holds no usable clips\n");
        return false;
    }
    MotionPose reference;
    // A bank without a reference pose is refused even when another clip is asked for, because
    // poseOfClip starts every pose from it.
    if (!MOTION_setReferencePose(&reference)) {
        std::fprintf(stderr, "playerview: the motion bank has no reference pose\n");
        return false;
    }
    MotionAnim *anim = MOTION_findAnim(opt.clip.c_str());
    if (!MOTION_isAnimLoaded(anim)) {
        std::fprintf(stderr, "playerview: no clip \"%s\" in the motion bank\n", opt.clip.c_str());
        return false;
    }
    const int32_t length = MOTION_getClipLength(anim);
    // Clip time has 256 units a frame. In a clip of length 2560, frame 9 is time 2304 and allowed,
    // while frame 10 is 2560, already the end, and refused.
    int32_t t = (int32_t)opt.frame * 256;
    if (t >= length) {
        std::fprintf(stderr, "playerview: \"%s\" has %d frames\n", opt.clip.c_str(), length / 256);
        return false;
    }
    MotionPlayRequest req{};
    req.anim = anim;
    MOTION_setClock(0);
    MOTION_play(&chain, &req, 0);
    // Moves on one frame at a time, with an update after each step, and stops exactly at t because
    // the last step is cut short. The loop also ends if the clip stops playing.
    while (chain && MOTION_system.clock < t) {
        const int32_t step = t - MOTION_system.clock;
        MOTION_advanceClock(step < 256 ? step : 256);
        MOTION_update(&chain);
    }
    if (!chain) {
        std::fprintf(stderr, "playerview: cannot play \"%s\"\n", opt.clip.c_str());
        return false;
    }
    return true;
}

// The figure: the shown kind's looks, standing at the origin facing the
// camera.
void setupFigure()
{
    MatchSceneRecord &s = BER_scene;
    s.objectCount = 1;
    s.lightingMode = 1;
    SceneObject &o = s.objects[0];
    std::memset(&o, 0, sizeof o);
    o.present = 1;
    o.kind = opt.kind;
    // Kinds 0 and 1 give group 0, kinds 2 and 3 group 1, and the referee group 2.
    o.group = opt.kind == 4 ? 2 : opt.kind / 2;
    o.keeper = opt.kind == 1 || opt.kind == 3;
    // The referee carries no number, which is shown by -1; 0 is a number that --number accepts.
    o.shirtNumber = opt.kind == 4 ? -1 : opt.number;
    // The looks from here on are fixed, so that two pictures differ only by what the options
    // change.
    o.head = 0;
    o.skin = 1;
    o.hairColour = 3;
    o.hairColourClass = BER_hairColourClass(3);
    o.hairStyle = 2;
    o.bodyType = 6;
    o.height = 182;
    o.weight = 76;
    o.bootColours[0] = 0;
    o.bootColours[1] = 1;
    o.rightHand = o.leftHand = 1;
    // Comes after the body type, height and weight are filled in, as it works from the record.
    BER_computeBodyScale(&o);
    // Seen from behind his left shoulder (the shirt number shows), or from
    // in front of his right: camera position, heading, pitch, roll and the
    // half-angle of the view, the whole figure in the picture.
    static const float views[2][7] = {{-150.0f, 60.0f, -260.0f, -0.5236f, 0.0f, 0.0f, 0.3f},
                                      {150.0f, 60.0f, 260.0f, 2.618f, 0.0f, 0.0f, 0.3f}};
    // The two cameras stand opposite each other at the same distance. The heading fits the
    // position: from behind, atan(150 / 260) is 30 degrees, or 0.5236, and the front view is half
    // a turn on, at 2.618.
    const float *view = views[opt.front ? 1 : 0];
    std::memcpy(s.camera, view, 3 * sizeof(float));
    std::memcpy(s.cameraAngles, view + 3, 3 * sizeof(float));
    s.fieldOfView = view[6];
}

// Hands the scene's camera to the scene library. It needs an open screen mode, because the view's
// size is read from the driver.
void setView()
{
    const MatchSceneRecord &s = BER_scene;
    // The scene keeps heading before pitch, while the matrix call takes pitch first, hence the
    // swapped indexes. The result is copied at once, so a later call cannot change this view.
    const Matrix34 view = *RLIB_makeviewmatrix(s.cameraAngles[1], s.cameraAngles[0], s.cameraAngles[2], s.camera[0],
                                               s.camera[1], s.camera[2]);
    // The bit pattern of the float nearest 4/3, copied by memcpy to get exactly that value. It
    // stays the same for every --size.
    const uint32_t aspectBits = 0x3FAAAAABu;
    float aspect;
    std::memcpy(&aspect, &aspectBits, sizeof aspect);
    RLIB_setview(0, 0, (unsigned)KARVEN_screenwidth(), (unsigned)KARVEN_screenheight(), s.fieldOfView, aspect);
    RLIB_setcamera(0, &view);
}

// Reads the finished picture back, writes it out and measures the figure. A picture without any
// figure is still written, but false is returned so that the program fails.
bool savePicture()
{
    const int w = KARVEN_screenwidth(), h = KARVEN_screenheight();
    std::vector<uint32_t> pixels((size_t)w * h);
    // Drawing still held back has to be finished before the pixels are read.
    KARVEN_flushwindow();
    if (!KARVEN_readrect(0, 0, w, h, pixels.data(), w * 4)) {
        std::fprintf(stderr, "playerview: the driver gave no pixels\n");
        return false;
    }
    std::vector<uint8_t> rgb((size_t)w * h * 3);
    // The box starts inside out, with its low corner at w,h and its high corner at -1,-1, so the
    // first figure pixel sets all four sides. Both corners are inclusive.
    int figure = 0, x0 = w, y0 = h, x1 = -1, y1 = -1;
    // The top left pixel is taken as the background, and every pixel of another colour counts as
    // figure; this holds as long as the figure leaves that corner free. The top byte is masked off
    // because it is no colour.
    const uint32_t background = pixels[0] & 0xFFFFFF;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const size_t i = (size_t)y * w + x;
            rgb[3 * i] = (uint8_t)(pixels[i] >> 16);
            rgb[3 * i + 1] = (uint8_t)(pixels[i] >> 8);
            rgb[3 * i + 2] = (uint8_t)pixels[i];
            if ((pixels[i] & 0xFFFFFF) != background) {
                figure++;
                x0 = x < x0 ? x : x0;
                y0 = y < y0 ? y : y0;
                x1 = x > x1 ? x : x1;
                y1 = y > y1 ? y : y1;
            }
        }
    if (!TOOL_writePng(opt.out.c_str(), w, h, rgb.data()) ||
        (opt.raw && !TOOL_writeFile(opt.out + ".rgb", rgb.data(), rgb.size()))) {
        std::fprintf(stderr, "playerview: cannot write %s\n", opt.out.c_str());
        return false;
    }
    std::printf("%s: %dx%d, the figure covers %d pixels", opt.out.c_str(), w, h, figure);
    if (figure)
        std::printf(" in %d,%d .. %d,%d", x0, y0, x1, y1);
    std::printf("\n");
    return figure > 0;
}

} // namespace

// Reads the options, moves into the game's folder, starts the game's data side, opens the driver
// and then builds and draws the figure. Exit status 2 is kept for a bad command line; everything
// that fails later gives 1.
int main(int argc, char **argv)
{
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        auto next = [&]() -> const char * { return TOOL_optionValue(argc, argv, i, "playerview"); };
        bool ok = true;
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--team") {
            ok = parseInt(next(), 1, 65535, opt.team);
        } else if (a == "--kind") {
            ok = parseInt(next(), 0, 4, opt.kind);
        } else if (a == "--number") {
            ok = parseInt(next(), 0, 255, opt.number);
        } else if (a == "--frame") {
            ok = parseInt(next(), 0, 100000, opt.frame);
        } else if (a == "--clip") {
            opt.clip = next();
        } else if (a == "--plain") {
            opt.plain = true;
        } else if (a == "--front") {
            opt.front = true;
        } else if (a == "--raw") {
            opt.raw = true;
        } else if (a == "--size") {
            ok = std::sscanf(next(), "%dx%d", &opt.width, &opt.height) == 2 && opt.width >= 32 && opt.height >= 32 &&
                 opt.width <= 2048 && opt.height <= 2048;
        } else if (a == "--driver") {
            opt.driver = next();
            ok = opt.driver == "soft" || opt.driver == "gl" || opt.driver == "null";
        } else if (a == "--game") {
            opt.game = next();
        } else if (a[0] != '-' && opt.out.empty()) {
            // Only one output name is taken; a second plain word falls through to the error.
            opt.out = a;
        } else {
            std::fprintf(stderr, "playerview: unknown argument %s (see --help)\n", a.c_str());
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "playerview: bad value for %s (see --help)\n", a.c_str());
            return 2;
        }
    }
    if (opt.out.empty()) {
        usage(stderr);
        return 2;
    }
    if (opt.game.empty())
        opt.game = MATCHRUN_defaultGame(argv[0]);
    std::error_code ec;
    // Both paths are made absolute before the current folder changes. Otherwise a relative OUT.png
    // would be written inside the game's folder, and the bank's path would be looked up from the
    // wrong place.
    opt.out = std::filesystem::absolute(opt.out, ec).string();
    opt.game = std::filesystem::absolute(opt.game, ec).string();
    std::filesystem::current_path(opt.game, ec);
    if (ec || !std::filesystem::is_directory("data", ec)) {
        std::fprintf(stderr, "playerview: no game data in %s (run the build, or give --game)\n", opt.game.c_str());
        return 1;
    }
    // Resolved after the change of folder, so the driver module is found under the game's own
    // karven folder.
    const std::string module = std::filesystem::absolute("karven/" + opt.driver + ".so").string();
    char modes[64];
    std::snprintf(modes, sizeof modes, "%dx%dx32", opt.width, opt.height);
    // The wanted size is offered to the driver through its mode list, which must be in the
    // environment before the driver is loaded; openmode then asks for that same size.
    setenv(opt.driver == "soft" ? "KARVEN_SOFT_MODES" : opt.driver == "gl" ? "KARVEN_GL_MODES" : "KARVEN_NULL_MODES", modes, 1);
    // The last argument of 0 keeps a video driver that the user has already set in the
    // environment.
    setenv("SDL_VIDEODRIVER", opt.driver == "gl" ? "offscreen" : "dummy", 0);
    // Has to come before teamKits, which looks the team up in the database.
    if (!GAME_startSimulation(0)) {
        std::fprintf(stderr, "playerview: the game's data\\cmn\\ini.big cannot be read\n");
        return 1;
    }
    KitRecord kits[BER_KITS];
    std::memset(kits, 0, sizeof kits);
    if (!teamKits(kits))
        return 1;
    if (!KARVEN_setdriver(("!" + module).c_str()) || !KARVEN_openmode(opt.width, opt.height, 32, 2, 1)) {
        std::fprintf(stderr, "playerview: cannot draw through the %s driver\n", opt.driver.c_str());
        return 1;
    }
    // What the detail levels read: the driver's texture memory.
    GAME_readHardwareInfo();
    // Stays 1 until a picture has been saved, so every way past that point counts as a failure
    // while the clean-up below still runs.
    int rc = 1;
    // The scene is cleared before loadRows, which puts the kits into it; clearing it any later
    // would wipe them.
    std::memset(&BER_scene, 0, sizeof BER_scene);
    if (loadRows(kits) && startClip()) {
        setupFigure();
        TEXPAGE_init(100, 1500);
        // The update is kept open around the building of the figure and closed before the first
        // frame is drawn.
        TEXPAGE_beginUpdate();
        BER_initLightTable();
        BER_setViewerMode(1);
        BER_allocAnimSlots(2);
        BER_buildPlayers();
        TEXPAGE_endUpdate();
        // From here the renderer takes the figure's pose from the clip; the source is taken away
        // again before the figure is freed.
        BER_setPoseSource(poseOfClip);
        // Two frames: the scene library draws a scene's models from its
        // second frame on.
        for (int frame = 0; frame < 2; frame++) {
            // The depth window, then the picture, cleared; the clipper's view.
            KARVEN_setstate(KARVEN_STATE_CLEARCOLOUR, (std::intptr_t)0xFF283848u);
            KARVEN_window(KARVEN_WINDOW_EXTRA);
            KARVEN_clearwindow();
            KARVEN_window(KARVEN_WINDOW_HIDDEN);
            KARVEN_clearwindow();
            const uint32_t farBits = 0x37800080u; // 1/65535
            float farRhw;
            std::memcpy(&farRhw, &farBits, sizeof farRhw);
            KARVEN_clip(0, 0, opt.width, opt.height);
            CLIP_setviewport(0, 0, (float)opt.width, (float)opt.height, 1.0f, farRhw);
            // Set anew for each frame. This loop does not advance the motion clock, so both frames
            // ask for the same moment of the clip.
            setView();
            BER_updateAnimSlots();
            BER_drawPlayers();
            RLIB_drawframe();
        }
        // A figure without a model is reported by name here; otherwise it would only show up as an
        // empty picture.
        if (!BER_getPlayerModel(0))
            std::fprintf(stderr, "playerview: the figure's model could not be built\n");
        else if (savePicture())
            rc = 0;
        BER_setPoseSource(nullptr);
        BER_freePlayers();
        BER_freeAnimSlots();
        RLIB_purge();
        BER_setViewerMode(0);
    }
    // Shared by the good and the failed path. The clips, data rows and screen are given up first,
    // and the driver is let go last because the calls before it still need it.
    MOTION_purge();
    BEFILE_unloadAll();
    KARVEN_shutdown();
    KARVEN_closewindow(1);
    KARVEN_setdriver(nullptr);
    return rc;
}
