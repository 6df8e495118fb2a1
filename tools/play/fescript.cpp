// fescript: runs the real front end without a person. The game starts as
// kavo2002 does (its settings, its data, its screens from their layout
// files, its widgets), with the timer driven by hand, and the script's
// input goes in as window events through the window pump, the device
// readers and the controls service. Frames run through the same function
// as the front end's own loop; pictures are read back from the 3D driver.
#include "cmn/config.h"
#include "cmn/print.h"
#include "data/dbteam.h"
#include "data/db.h"
#include "data/matchsetup.h"
#include "data/kit.h"
#include "data/teamsheet.h"
#include "data/text.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/render/mofe.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/teamsel.h"
#include "frontend/widgets/fechat.h"
#include "frontend/widgets/feedit.h"
#include "frontend/flag.h"
#include "frontend/msgbox.h"
#include "frontend/widgets/fefield.h"
#include "frontend/widgets/fehelp.h"
#include "frontend/widgets/felist.h"
#include "frontend/widgets/fesimple.h"
#include "frontend/widgets/feslider.h"
#include "frontend/widgets/fesound.h"
#include "frontend/widgets/fetree.h"
#include "frontend/widgets/fewidgets.h"
#include "frontend/widgets/ltplist.h"
#include "match/records.h"
#include "match/stats.h"
#include "match/rules/practice.h"
#include "pc/graph.h"
#include "presentation/chore.h"
#include "render/ber.h"
#include "pc/inject.h"
#include "pc/karven.h"
#include "pc/sys.h"
#include "pc/thread.h"
#include "pc/timer.h"
#include "shell/game.h"
#include "shell/frameloop.h"
#include "shell/matchrun.h"
#include "shell/session.h"
#include "shell/stepclock.h"
#include "tournament/fetm.h"
#include "tournament/tm.h"
#include "tools/common/pngfile.h"
#include "tools/common/tooldata.h"
#include "tools/common/toolfile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

namespace {

void usage(FILE *out)
{
    std::fprintf(out,
                 "usage: fescript SCRIPT [--shots DIR] [--driver soft|gl|null] [--trace] [--window] [--realtime]\n"
                 "                [--stop-at-match] [KEY=VALUE...]\n"
                 "\n"
                 "Starts the game as kavo2002 does, with the given settings (\"RANDOM_SEED\" 1 unless given)\n"
                 "and the timer driven by the script, and runs its front end: real screens from their layout\n"
                 "files, real widgets, input as window events. Script lines ('#' starts a comment):\n"
                 "  key NAME [down|up]        a key by SDL's name (Return, Escape, Down, A, F1 ...); without\n"
                 "                            down or up a press, released after the next frame\n"
                 "  text \"...\"                typed text\n"
                 "  mouse X Y                 the pointer moves to (X, Y) of the front end's page\n"
                 "  button left|right [down|up]\n"
                 "  wheel N                   N notches (negative: toward the person)\n"
                 "  pad BUTTON|up|down|left|right [down|up]   a virtual game controller's button\n"
                 "                            (a, b, x, y, back, start, leftshoulder ...)\n"
                 "  frames N                  N frames, each after the timer reaches the next front-end tick\n"
                 "  time                      prints the wall time from the program's start (\"frames 1\"\n"
                 "                            then \"time\" with --realtime: the start-up to the first\n"
                 "                            front-end frame)\n"
                 "  goto NAME                 asks for the screen NAME, as a screen's procedure does\n"
                 "  shot NAME [plain]         the picture on the screen to DIR/NAME.png; the run fails\n"
                 "                            when one colour covers 99%% of it (a page that drew\n"
                 "                            nothing), unless \"plain\" says the page is meant so\n"
                 "  dump                      the current screen's objects: id, type, flags, place, size, value\n"
                 "                            (a list's rows too, their cells as the list draws them)\n"
                 "  walk keys|pad [SKIP...]   walks the focus over the page in front by the arrow keys (or a\n"
                 "                            pad's directions) alone, every direction from every object\n"
                 "                            reached; fails when the focus is lost or leaves the page, when\n"
                 "                            a direction leads elsewhere than it did before, or when a shown,\n"
                 "                            enabled button, list, slider or field (but the SKIP ids) is\n"
                 "                            never reached; --trace prints every move\n"
                 "  expect screen NAME        the run fails (exit 1) unless NAME is the current screen\n"
                 "  expect alike A B X Y W H  ... unless the shots A and B of this run are the same in the\n"
                 "                            rectangle at (X, Y), W by H pixels of the screen\n"
                 "  expect differ A B X Y W H ... unless they differ there (a film moving on, a kit changed)\n"
                 "  load NAME FILE            the picture DIR/FILE.png (a shot of an earlier run) as shot NAME\n"
                 "  expect focus ID           ... unless the object ID has the focus\n"
                 "  expect team SIDE ID       ... unless the side (0 home, 1 away) has the team chosen\n"
                 "  expect group SIDE ID      ... unless the side's league is the group\n"
                 "  expect rows ID N[+]       ... unless the list ID holds N rows (N+: at least N)\n"
                 "  expect table ID WIN DRAW LOSS   ... unless the standings list ID draws the rows of\n"
                 "                            the last match's two teams with that match as their only\n"
                 "                            one: played 1, won, drawn, lost, goals for and against as\n"
                 "                            its score and the points WIN, DRAW or LOSS (the cells read\n"
                 "                            as the list draws them)\n"
                 "  expect competition TYPE   ... unless the competition the front end runs is of TYPE\n"
                 "  expect chosen LIST ID     ... unless a team select's list LIST (0 the first) has ID\n"
                 "                            chosen\n"
                 "  click ID                  the pointer onto the middle of the object ID of the page in\n"
                 "                            front and the left button pressed there (released after the\n"
                 "                            next frame); fails when the page shows no such object\n"
                 "  expect practice KIND      ... unless the practice KIND (corners, free-kicks, kick-offs,\n"
                 "                            penalties, throw-ins) is under way in the match: the players\n"
                 "                            shown, its attempt placed and the teams at its restart\n"
                 "  expect box TEXT           ... unless a message box is open whose first line begins\n"
                 "                            with the text of id TEXT, or with its beginning when the\n"
                 "                            text wraps (its lines are printed)\n"
                 "  wait box TEXT N           at most N frames until such a box is open (fails after)\n"
                 "  wait screen NAME N        at most N frames until NAME is the current screen (fails\n"
                 "                            after); in a match too (its pause pages); NAME|NAME2\n"
                 "                            waits for either\n"
                 "  wait chat TEXT N          at most N frames until a line of the network game's chat (what\n"
                 "                            every machine sent, \"name: text\") holds TEXT; in a match too\n"
                 "  if screen NAME            the lines up to the matching \"else\" or \"end if\" run only\n"
                 "  else                      when NAME is the current screen; those after \"else\" (up to\n"
                 "  end if                    \"end if\") only when it is not. Blocks nest. Also\n"
                 "  if focus ID               with the focus on ID, and\n"
                 "  if chosen LIST ID         with ID chosen in a team select's list LIST, and\n"
                 "  if box open               with a message box open\n"
                 "\n"
                 "  --shots DIR     where shot writes (default: the current directory)\n"
                 "  --game DIR      the game's directory, with data/ (default: the build tree of this tool);\n"
                 "                  the game works there (a \"tmseeds.dat\" there seeds its competitions)\n"
                 "  --driver NAME   3D driver: soft (default; SDL's dummy video), gl (SDL's offscreen video\n"
                 "                  driver), null (no pictures)\n"
                 "  --trace         print screen changes, focus changes, message boxes and front-end sounds\n"
                 "                  as they happen\n"
                 "  --realtime      the game's own timer at its own pace: a frame is the next front-end\n"
                 "                  tick as it falls due (for network games with other processes,\n"
                 "                  whose waits count real time)\n"
                 "  --stop-at-match the run ends when the front end leaves to play a match (\"the front\n"
                 "                  end leaves to play\" is printed) instead of playing it\n"
                 "  --window        after the script, the front end goes on in a live window at the\n"
                 "                  game's own pace until it is closed\n"
                 "The gallery's pages (gallery, gallery2, gallery3) walk forward and back by their\n"
                 "navbars; gallery4 (typing and tables) and galhelp (scroll bars, sliders, a scrolling\n"
                 "panel, boxes and a ticker) are pages of their own, and with --trace galhelp prints\n"
                 "its sliders' values; galart shows the menus' art (cards, trophies, device and bar\n"
                 "icons); galkit the 3D player preview (a player of team 11 in his home kit); galteams\n"
                 "the football data (a league list feeding a team list, the league's badge, the team's\n"
                 "flag and formation, a competition tree; with --trace it prints the selections). The\n"
                 "same script and driver give the same pictures byte for byte.\n"
                 "When the front end leaves to play a match (a loading page's end), the match is played as\n"
                 "kavo2002 plays it (-SUPER_SOAK_QUICK_GAME=1 for short halves), its result line printed,\n"
                 "and the script goes on in the front end the match leads back to. To run lines inside it:\n"
                 "  match [N]                 frames (at most N, 3000 unless given) until the front end leaves\n"
                 "                            to play (fails after); the lines that follow run inside the\n"
                 "                            match, as with SKIP_FE=1 below\n"
                 "  end match                 the match plays on to its end without the script (its result\n"
                 "                            line printed); the next lines run in the front end it leads to.\n"
                 "                            A match that ends while the script waits for frames goes on\n"
                 "                            after its \"end match\" too\n"
                 "With SKIP_FE=1 the script runs inside the quick match instead: every frame is a pass of\n"
                 "the match's frame loop that drew a picture (one simulation step a pass, the timer moved\n"
                 "by hand), so that keys and shots reach the match and its pause pages. There also\n"
                 "  wait dead-ball N          at most N frames until a throw-in, corner, goal kick or free\n"
                 "                            kick is given and the stoppage before it runs (fails after)\n"
                 "  wait restart N            ... until such a restart is due: its stoppage over, the\n"
                 "                            restart not yet taken (fails after)\n"
                 "  wait playing N            ... until the match plays again: the pause pages closed (a\n"
                 "                            network match's other machine sees the resume this way)\n"
                 "  pause N [VALUE]           asks the in-match flow for pause page N (value 0 unless given),\n"
                 "                            as the director and the hotkeys do\n"
                 "and the match is left as played when the script ends (or plays on after \"end match\").\n");
}

struct Options {
    std::string script;
    std::string shots = ".";
    std::string driver = "soft";
    std::string game; // the build or install directory with data/
    bool trace = false;
    bool window = false;
    bool realtime = false;
    bool stopAtMatch = false;
    std::vector<std::string> settings;
};

Options opt;
int lineNumber;
bool failed;
std::string lastScreen;
uint32_t lastFocus = 0xFFFFFFFFu;
int frameCount;
// When main began: the "time" line measures from here.
std::chrono::steady_clock::time_point started;
FEOBJ_SoundHook gamePlayHook;

// Presses released after the next frame.
struct Release {
    enum Kind { KEY, BUTTON, PAD } kind;
    std::string name;
    int button;
};
std::vector<Release> releases;

std::string idText(uint32_t id)
{
    if (!id)
        return "0";
    char text[5];
    FEUTIL_idToStr(id, text);
    return text;
}

void fail(const std::string &why)
{
    std::printf("fescript: line %d: %s\n", lineNumber, why.c_str());
    failed = true;
}

void tracedSound(int effect)
{
    // Played while frame frameCount + 1 runs: numbered as the changes it
    // brings, which are printed once that frame is done.
    std::printf("  [frame %d] sound %d\n", frameCount + 1, effect);
    if (gamePlayHook)
        gamePlayHook(effect);
}

// ------------------------------------------------------------ gallery pages

// The gallery's pages in their order; forward and back walk them, round
// from the last to the first.
const char *const galleryPages[] = {"gallery", "gallery2", "gallery3"};
constexpr int GALLERY_PAGES = 3;
constexpr int GALLERY_DIR = 24; // the empty directory: data/feart/NAME.bly
// The lines the fading text of gallery3 fades in.
constexpr int galleryFadeLines[] = {9126, 9127, 9128};

int galleryPage(const FEScreen *s)
{
    for (int i = 0; i < GALLERY_PAGES; i++)
        if (s && strcasecmp(s->name, galleryPages[i]) == 0)
            return i;
    return -1;
}

intptr_t galleryProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    const intptr_t result = FE_defaultScreenProc(s, message, p1, p2);
    const int page = galleryPage(s);
    if (page < 0)
        return result;
    if (message == FEMSG_FORWARD || message == FEMSG_BACK) {
        const int step = message == FEMSG_FORWARD ? 1 : GALLERY_PAGES - 1;
        FE_gotoScreen(galleryPages[(page + step) % GALLERY_PAGES], 0);
    } else if (message == FEMSG_ENTER) {
        FEObject *fade = page == 2 ? FEOBJ_find(s, FEUTIL_strToId("FADE")) : nullptr;
        if (fade) {
            for (int id : galleryFadeLines)
                if (const char16_t *line = TEXT_get(id))
                    FEOBJ_send(fade, FEFADE_MSG_ADD, (intptr_t)line, 0);
            FEOBJ_send(fade, FEFADE_MSG_IN, 0, 0);
        }
    }
    return result;
}

// The pages are found by the game without a procedure; these give them
// their walk. They go in after the front end's own screens, and the front
// end, which ends when it has none, has these.
// Screens whose layouts the data holds but whose procedures the game has
// not registered: each layout under a directory of the screen groups is
// registered there with the default procedure, so that FE_SCREEN and goto
// show it. The game's own registrations come first and win.
std::vector<std::pair<std::string, int>> layoutScreens;

void findLayoutScreens()
{
    std::error_code ec;
    for (int group = 0; group < FE_SCREEN_DIRS; group++) {
        FE_registerScreen("fescript?", nullptr, group);
        const char *dir = FE_getScreenDir("fescript?");
        const std::string name = dir ? dir : "";
        FE_unregisterLastScreen();
        if (name.empty())
            continue;
        for (const auto &e : std::filesystem::directory_iterator("data/feart/" + name, ec)) {
            const std::string file = e.path().filename().string();
            const size_t dot = file.size() >= 4 ? file.size() - 4 : std::string::npos;
            if (dot == std::string::npos || dot == 0 || dot > FE_SCREEN_NAME || strcasecmp(file.c_str() + dot, ".bly"))
                continue;
            const std::string screen = file.substr(0, dot);
            bool seen = false;
            for (const auto &[n, g] : layoutScreens)
                seen = seen || strcasecmp(n.c_str(), screen.c_str()) == 0;
            if (!seen && screen != "navb" && screen != "backgnd")
                layoutScreens.push_back({screen, group});
        }
    }
}

intptr_t tablesProc(FEScreen *s, int message, intptr_t p1, intptr_t p2);
intptr_t helpProc(FEScreen *s, int message, intptr_t p1, intptr_t p2);
intptr_t galkitProc(FEScreen *s, int message, intptr_t p1, intptr_t p2);
intptr_t teamsProc(FEScreen *s, int message, intptr_t p1, intptr_t p2);

void registerLayoutScreens()
{
    // The game's own catalogue first: its screens keep their procedures.
    FESCR_registerCatalogue();
    // The gallery's pages next, so that FE_SCREEN can open one at start.
    for (const char *name : galleryPages)
        FE_registerScreen(name, galleryProc, GALLERY_DIR);
    FE_registerScreen("gallery4", tablesProc, 24);
    FE_registerScreen("galhelp", helpProc, 24);
    FE_registerScreen("galart", galleryProc, GALLERY_DIR);
    FE_registerScreen("galkit", galkitProc, 24);
    FE_registerScreen("galteams", teamsProc, 24);
    for (const auto &[name, group] : layoutScreens)
        if (!FE_getScreenDir(name.c_str()))
            FE_registerScreen(name.c_str(), nullptr, group);
}

const FE_Registrar layoutRegistrars[] = {registerLayoutScreens};

// Puts the trace between the sound object and the sound system's play hook.
void hookSounds()
{
    auto *sound = reinterpret_cast<FESoundObject *>(FEOBJ_soundFind());
    if (!sound || sound->hooks[FEOBJ_SOUND_HOOK_PLAY] == tracedSound)
        return;
    gamePlayHook = sound->hooks[FEOBJ_SOUND_HOOK_PLAY];
    sound->hooks[FEOBJ_SOUND_HOOK_PLAY] = tracedSound;
}

std::string boxLine(int n);
std::string lastBox;

void traceChanges()
{
    std::string box;
    if (MSGBOX_isOpen())
        for (int l = 0; l < MSGBOX_getLineCount(); l++)
            box += (l ? " [" : "[") + boxLine(l) + "]";
    if (box != lastBox) {
        if (opt.trace && !box.empty())
            std::printf("  [frame %d] box %s\n", frameCount, box.c_str());
        lastBox = box;
    }
    const char *name = FE_getScreenName();
    const std::string screen = name ? name : "";
    if (screen != lastScreen) {
        if (opt.trace)
            std::printf("  [frame %d] screen %s\n", frameCount, screen.empty() ? "(none)" : screen.c_str());
        lastScreen = screen;
    }
    const FEObject *focus = FE_getFocus();
    const uint32_t id = focus ? focus->id : 0;
    if (id != lastFocus) {
        if (opt.trace)
            std::printf("  [frame %d] focus %s\n", frameCount, idText(id).c_str());
        lastFocus = id;
    }
}

// Where the script last put the pointer: the cursor object follows it only
// a tick later, and a button pressed before then belongs where it was put.
int scriptX = -1, scriptY = -1;

void pointerAt(int *x, int *y)
{
    *x = *y = 0;
    if (scriptX >= 0) {
        *x = scriptX;
        *y = scriptY;
    } else if (const FEObject *c = FE_getCursorObject()) {
        *x = (int)c->x;
        *y = (int)c->y;
    }
}

void playScriptedMatch();

// The front end asked for its match. After a "match" line the script's
// next lines run inside it (playScriptedMatch); otherwise it is played as
// kavo2002 plays it, unpaced (the match at its own pace, its result line
// printed). Either way the front end is then entered again where the
// match leads.
bool matchWanted;
bool matchPlayed;

// The last match played: its teams (home first) and score, for the tables
// that show it.
struct Result {
    bool kept = false;
    int team[2] = {0, 0};
    int goals[2] = {0, 0};
};
Result lastResult;

void keepResult()
{
    lastResult.kept = SESSION_matchCompleted() != 0;
    for (int side = 0; side < 2; side++) {
        lastResult.team[side] = MATCHSETUP_sides[side].teamId;
        lastResult.goals[side] = STATS_match.score[side];
    }
}

void playMatch()
{
    traceChanges();
    if (matchWanted) {
        matchWanted = false;
        playScriptedMatch();
        matchPlayed = true;
        return;
    }
    std::printf("fescript: the match starts\n");
    std::fflush(stdout);
    FE_leave();
    BE_enter();
    // The timer is the script's: steps that fall due are run at once, and
    // the hand-driven timer moves on when none are left.
    BE_setUnpaced(opt.realtime ? 0 : 1);
    BE_run();
    BE_setUnpaced(0);
    BE_leave();
    std::printf("fescript: the match ended%s\n", SESSION_matchCompleted() ? "" : " before its end");
    std::fflush(stdout);
    keepResult();
    FE_enter();
    FE_setExitCode(0);
    matchPlayed = true;
}

void releaseDue();

void finish();

void frame()
{
    // An interrupt or terminate signal ends the walk as it ends the game:
    // through the ordinary exit, which stops the worker threads first.
    if (const int sig = SYS_signalled()) {
        std::printf("fescript: ended by signal %d after %d frames\n", sig, frameCount);
        std::fflush(stdout);
        SYS_exit(128 + sig);
    }
    if (opt.realtime) {
        // The next front-end tick as the timer brings it (at most a second
        // or two of waiting).
        for (int i = 0; i < 2000 && FE_runFrame() == 0; i++)
            THREAD_sleep(1);
    } else {
        // The timer goes on until the controls service has sent the next
        // record: one front-end tick falls due.
        for (int i = 0; i < 16; i++) {
            const uint32_t before = STEPCLOCK_getInputCount();
            TIMER_testAdvance(1);
            if (STEPCLOCK_getInputCount() != before)
                break;
        }
        FE_runFrame();
    }
    frameCount++;
    if (FE_getExitCode() == 2 && opt.stopAtMatch) {
        traceChanges();
        std::printf("fescript: the front end leaves to play (exit code 2)\n");
        finish();
    }
    if (FE_getExitCode() == 2)
        playMatch();
    if (opt.trace)
        hookSounds();
    traceChanges();
    releaseDue();
}

// The presses of the last frame are let go.
void releaseDue()
{
    std::vector<Release> due;
    due.swap(releases);
    for (const Release &r : due) {
        int x = 0, y = 0;
        pointerAt(&x, &y);
        if (r.kind == Release::KEY)
            INJECT_key(r.name.c_str(), 0);
        else if (r.kind == Release::BUTTON)
            INJECT_mouseButton(r.button, 0, x, y);
        else
            INJECT_padButton(r.name.c_str(), 0);
    }
}

// The share of the picture (RGB bytes) its commonest colour covers, and that
// colour.
double plainShare(const std::vector<uint8_t> &rgb, uint32_t *colour)
{
    const size_t n = rgb.size() / 3;
    std::vector<uint32_t> pixels(n);
    for (size_t i = 0; i < n; i++)
        pixels[i] = (uint32_t)rgb[3 * i] << 16 | (uint32_t)rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
    std::sort(pixels.begin(), pixels.end());
    size_t best = 0;
    *colour = 0;
    for (size_t i = 0; i < n;) {
        size_t j = i;
        while (j < n && pixels[j] == pixels[i])
            j++;
        if (j - i > best) {
            best = j - i;
            *colour = pixels[i];
        }
        i = j;
    }
    return n ? (double)best / (double)n : 1.0;
}

// A shot where one colour covers this much is a page that drew nothing (the
// pointer alone is a third of a percent of 640 x 480).
constexpr double PLAIN_SHARE = 0.99;

// The run's shots by name, for "expect alike".
struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
};
std::map<std::string, Picture> pictures;

bool shot(const std::string &name, bool plain)
{
    if (opt.driver == "null") {
        std::printf("fescript: %s (null driver: no picture)\n", name.c_str());
        return true;
    }
    // The front end's mode is 16-bit (5-6-5); a match's may be 32-bit.
    const int w = KARVEN_screenwidth(), h = KARVEN_screenheight();
    const int bytes = KARVEN_screenbits() == 16 ? 2 : 4;
    std::vector<uint8_t> pixels((size_t)w * h * bytes);
    KARVEN_flushwindow();
    KARVEN_window(1);
    const int ok = KARVEN_readrect(0, 0, w, h, pixels.data(), w * bytes);
    KARVEN_window(2);
    if (!ok) {
        fail("the driver gave no pixels for " + name);
        return false;
    }
    std::vector<uint8_t> rgb((size_t)w * h * 3);
    for (size_t i = 0; i < (size_t)w * h; i++) {
        const uint8_t *p = &pixels[i * bytes];
        if (bytes == 2) {
            const uint32_t v = p[0] | p[1] << 8;
            const uint32_t r = v >> 11, g = v >> 5 & 63, b = v & 31;
            rgb[3 * i] = (uint8_t)(r << 3 | r >> 2);
            rgb[3 * i + 1] = (uint8_t)(g << 2 | g >> 4);
            rgb[3 * i + 2] = (uint8_t)(b << 3 | b >> 2);
        } else {
            rgb[3 * i] = p[2];
            rgb[3 * i + 1] = p[1];
            rgb[3 * i + 2] = p[0];
        }
    }
    const std::string path = opt.shots + "/" + name + ".png";
    if (!TOOL_writePng(path.c_str(), w, h, rgb.data())) {
        fail("cannot write " + path);
        return false;
    }
    std::printf("fescript: %s (%dx%d)\n", path.c_str(), w, h);
    pictures[name] = Picture{w, h, rgb};
    // A page that drew nothing is the cleared screen with the pointer on it.
    uint32_t colour = 0;
    const double share = plainShare(rgb, &colour);
    if (!plain && share >= PLAIN_SHARE) {
        char why[160];
        std::snprintf(why, sizeof why, "%s is a plain page: one colour (#%06x) covers %.1f%% of it", name.c_str(),
                      (unsigned)colour, 100.0 * share);
        fail(why);
        return false;
    }
    return true;
}

// The typing and tables page (gallery4) under fescript's own procedure: its
// lists are filled when it is entered, the typed page keys page the focused
// list (the team list when no list has the focus), and with --trace the
// lists' notes to the screen are printed.
const char *const tableTeams[] = {"Kavo Rovers;12",  "{c3}Riverton;9", "Ashby Town;7",     "{c3}Millbrook;15",
                                  "Stanmere;4",      "Oakvale United;11", "{c3}Port Ellis;3", "Harwick;8",
                                  "Dunmore City;6", "Fenwick Athletic;2"};
const char *const tableGrid[] = {"1", "2", "3", "4", "5", "6", "7"};

void fill(FEObject *list, const char *const *sources, int n)
{
    for (int i = 0; i < n; i++) {
        const std::string s = sources[i];
        const std::u16string wide(s.begin(), s.end());
        FEOBJ_send(list, FELIST_MSG_ADD, (intptr_t)wide.c_str(), 0);
    }
}

intptr_t tablesProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    if (message == FEMSG_ENTER) {
        fill(FEOBJ_find(s, FEUTIL_strToId("LST1")), tableTeams, 10);
        fill(FEOBJ_find(s, FEUTIL_strToId("LST2")), tableGrid, 7);
    } else if (message == FEMSG_KEYUP) {
        const uint32_t typed = (uint32_t)p2 & 0xFFFFu;
        if (typed == 0x4900 || typed == 0x5100) {
            FEObject *list = FE_getFocus();
            if (!list || list->type != FEOBJ_TYPE_LIST)
                list = FEOBJ_find(s, FEUTIL_strToId("LST1"));
            FEOBJ_send(list, typed == 0x4900 ? FELIST_MSG_PAGEUP : FELIST_MSG_PAGEDOWN, 0, 0);
        }
    } else if ((message == FELIST_MSG_CHANGED || message == FELIST_SCREEN_SCROLLED) && opt.trace && p1) {
        const auto *l = reinterpret_cast<const FEListObject *>(p1);
        std::printf("  list %s message %d%s: selection %d, scroll %g,%g\n", idText(l->common.id).c_str(), message,
                    message == FELIST_SCREEN_SCROLLED ? (" " + std::to_string(p2)).c_str() : "", l->selection,
                    l->scrollX, l->scrollY);
        return 0;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

// The screen helpers' page (galhelp) under fescript's own procedure: its
// lists are filled and its slider, scroll bar, panel, boxes and ticker set
// up when it is entered; the sliders' changes scroll the list and the panel,
// their arrows ask for a row or the panel's next stop, and the indicator
// follows the focused panel button.
constexpr int HELP_ROWS = 40, HELP_VISIBLE = 10, HELP_PANEL = 12;

uint32_t helpId(const char *text) { return FEUTIL_strToId(text); }

void helpEnter(FEScreen *s)
{
    for (const char *list : {"HLST", "HLS2"})
        for (int i = 0; i < HELP_ROWS; i++) {
            const std::string row = std::string(list[3] == 'T' ? "Row " : "Entry ") + std::to_string(i + 1);
            const std::u16string wide(row.begin(), row.end());
            FEOBJ_send(FEOBJ_find(s, helpId(list)), FELIST_MSG_ADD, (intptr_t)wide.c_str(), 0);
        }
    FEHELP_setListCount(s, helpId("SBR1"), HELP_ROWS - HELP_VISIBLE, helpId("SUA1"), helpId("SDA1"), helpId("SBB1"),
                        helpId("HLST"));
    const uint32_t linked[1] = {helpId("HLS2")};
    FEObject *bar = FEOBJ_find(s, helpId("SCRB"));
    FEOBJ_sbarSetLinks(bar, linked, 1);
    FEOBJ_sbarSetProportional(bar, 1);
    FEHELP_panelBegin(s, 40, 270, 180, 130, helpId("SBR2"), helpId("PB00"));
    for (int i = 0; i < HELP_PANEL; i++) {
        const uint32_t id = FEHELP_makeNumberedId("PB", i);
        const std::string label = "Button " + std::to_string(i + 1);
        const std::u16string wide(label.begin(), label.end());
        FEOBJ_send(FEOBJ_find(s, id), FEBUTTON_MSG_SETTEXT, (intptr_t)wide.c_str(), 0);
        FEHELP_panelAdd(s, id, 0, 4, 20, i);
    }
    FEHELP_panelEnd(s);
    FEHELP_hideHelpBar(s);
    FEHELP_setBoxCount(s, 3, 0);
    FEHELP_showBoxes(s, 0, 0, 0, 0.0f, 0);
    FEHELP_startTicker(s, helpId("NOTE"), u"Kavo Rovers v Riverton, Saturday 3 pm: tickets on sale now");
}

intptr_t helpProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message) {
    case FEMSG_ENTER: {
        const intptr_t r = FE_defaultScreenProc(s, message, p1, p2);
        helpEnter(s);
        return r;
    }
    case FEMSG_TICK:
        FEHELP_updateTicker();
        FEHELP_updateBoxes(s, 0);
        break;
    case FESLIDER_SCREEN_CHANGED: {
        auto *o = reinterpret_cast<FEObject *>(p1);
        if (o && o->type == FEOBJ_TYPE_SLIDER) {
            if (o->id == helpId("SBR1"))
                FEHELP_syncListToScrollBar(s, o, helpId("HLST"));
            else
                FEHELP_panelOnScroll(s, o);
            if (opt.trace)
                std::printf("  slider %s value %d\n", idText(o->id).c_str(), (int)FEOBJ_send(o, FESLIDER_MSG_GET, 0, 0));
            return 0;
        }
        break;
    }
    case FESLIDER_MSG_STEPUP:
    case FESLIDER_MSG_STEPDOWN: {
        auto *step = reinterpret_cast<int32_t *>(p1);
        if (!step)
            return 0;
        if ((uint32_t)p2 == helpId("SBR1"))
            *step = 1;
        else
            *step = message == FESLIDER_MSG_STEPUP ? FEHELP_panelStepDown() : FEHELP_panelStepUp();
        return 0;
    }
    case FEMSG_FOCUS: {
        auto *o = reinterpret_cast<FEObject *>(p1);
        if (FEHELP_panelItemIndex(o) != 0xFFFF)
            FEHELP_showHelpBar(s, o);
        else
            FEHELP_hideHelpBar(s);
        break;
    }
    case FEMSG_FORWARD:
    case FEMSG_BACK: {
        const intptr_t r = FE_defaultScreenProc(s, message, p1, p2);
        FE_gotoScreen(message == FEMSG_FORWARD ? "gallery" : "gallery3", 0);
        return r;
    }
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

// The player preview's page (galkit): its player host PLY1 takes the
// preview's hooks as the editor screens install them, then the description
// of a team's player in its home kit, then starts.
constexpr uint32_t GALKIT_TEAM = 11;

PreviewDesc galkitDesc(uint32_t team)
{
    PreviewDesc d;
    std::memset(&d, 0, sizeof d);
    TeamInfo info;
    std::memset(&info, 0, sizeof info);
    if (DB_getTeam(&info, team, 0)) {
        // The home kit's bytes: shirt design and colours, shorts design and
        // colours, socks design (stored plus one) and colours.
        const uint8_t *k = &info.attr[KIT_HOME_ATTR];
        d.team = team;
        d.shirtStyle = k[0];
        d.shirtColours[0] = k[1], d.shirtColours[1] = k[2], d.shirtColours[2] = k[3];
        d.shortsStyle = k[4];
        d.shortsColours[0] = k[5], d.shortsColours[1] = k[6], d.shortsColours[2] = k[7];
        d.socksStyle = k[8] ? k[8] - 1 : 0;
        d.socksColours[0] = k[9], d.socksColours[1] = k[10];
    }
    // No player: the team's anonymous player.
    d.shirtNumber = 2;
    d.height = 178;
    d.weight = 76;
    d.appearanceC = 1;
    d.appearanceD = 1;
    return d;
}

intptr_t galkitProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    const intptr_t r = FE_defaultScreenProc(s, message, p1, p2);
    if (message == FEMSG_ENTER) {
        if (FEObject *host = FEOBJ_find(s, FEUTIL_strToId("PLY1"))) {
            MOFE_installHooks(host);
            const PreviewDesc d = galkitDesc(GALKIT_TEAM);
            FEOBJ_send(host, FEPLAYER_MSG_SETUP, reinterpret_cast<intptr_t>(&d), 0);
            FEOBJ_send(host, FEMSG_INIT, 1, 0);
        }
    } else if (message == FEMSG_FORWARD || message == FEMSG_BACK) {
        FE_gotoScreen(message == FEMSG_FORWARD ? "gallery" : "galhelp", 0);
    }
    return r;
}

// The football data page (galteams) under fescript's own procedure: the
// league list feeds the team list, the league's badge and the team's flag
// follow the selections, the pitch field shows the chosen team's formation
// and the tree holds two groups of brackets.
const int32_t teamsLeagues[] = {13, 19, 16, 31, 53, 4, 10, 0};
const LtpPair teamsLeagueScript[] = {{LTPDESC_GROUPS, (intptr_t)teamsLeagues},
                                     {LTPDESC_CODE, LTPCODE_GROUP},
                                     {LTPDESC_TARGETKIND, LTPTARGET_LIST},
                                     {LTPDESC_TARGET, (intptr_t)0x4C475331}, // 'LGS1'
                                     {LTPDESC_END, 0}};
const LtpPair teamsTeamScript[] = {{LTPDESC_LIST, 0},
                                   {LTPDESC_CODE, LTPCODE_TEAM},
                                   {LTPDESC_TARGETKIND, LTPTARGET_LIST},
                                   {LTPDESC_TARGET, (intptr_t)0x544D5331}, // 'TMS1'
                                   {LTPDESC_END, 0}};
constexpr int TEAMS_LEAGUES = 0, TEAMS_TEAMS = 1;

void teamsShow(FEScreen *s)
{
    const int league = (int)LTPLIST_getSelection(TEAMS_LEAGUES);
    const int team = (int)LTPLIST_getSelection(TEAMS_TEAMS);
    FLAG_showLeagueBadges(0, s, helpId("BDG1"), league);
    FLAG_showLeagueFlags(1, s, helpId("FLG1"), league, team);
    FEObject *field = FEOBJ_find(s, helpId("FELD"));
    static TeamSheet sheet;
    if (field && team > 0 && TEAMSHEET_get(&sheet, (uint32_t)team, 0)) {
        FEOBJ_send(field, FEFIELD_MSG_VIEW, 0, 4);
        FEOBJ_send(field, FEFIELD_MSG_SHEET, (intptr_t)&sheet, 0);
    }
    if (opt.trace) {
        FEFieldItem items[FEFIELD_MAX_ITEMS];
        int few = 0;
        const int n = field ? FEOBJ_fieldItems(field, items, FEFIELD_MAX_ITEMS, &few) : 0;
        std::printf("  league %d team %d, formation %d items%s\n", league, team, n, few ? " and the few-players text" : "");
    }
}

void teamsTree(FEScreen *s)
{
    FEObject *tree = FEOBJ_find(s, helpId("TREE"));
    if (!tree)
        return;
    const int n = DB_listGroupTeams(13);
    std::vector<uint32_t> ids;
    for (int i = 0; i < n && i < 8; i++)
        ids.push_back(DB_listAt(DB_table(DBT_SORT_TEAM), i));
    auto name = [](uint32_t id) {
        TeamInfo t;
        return DB_getTeam(&t, id, 0) ? std::u16string(t.shortName) : std::u16string(u"?");
    };
    FETreeGroup *first = FEOBJ_treeAddGroup(tree);
    const int32_t scores[4][2][3] = {{{2, 1, FETREE_SCORE_HIDDEN}, {1, 1, FETREE_SCORE_HIDDEN}},
                                     {{0, 2, 4}, {0, 2, 3}},
                                     {{3, -1, 255}, {1, -1, 255}},
                                     {{1, 0, 255}, {0, 1, 255}}};
    for (int i = 0; i < 4 && 2 * i + 1 < (int)ids.size(); i++) {
        FETreeBracket *b = FEOBJ_treeAddBracket(first);
        const std::u16string a = (i == 1 ? u"{c5x" : u"") + name(ids[(size_t)(2 * i)]);
        FEOBJ_treeSetTeamA(b, a.c_str(), scores[i][0], i == 0 ? 1 : 0, (int32_t)ids[(size_t)(2 * i)]);
        FEOBJ_treeSetTeamB(b, name(ids[(size_t)(2 * i + 1)]).c_str(), scores[i][1], 0, (int32_t)ids[(size_t)(2 * i + 1)]);
        FEOBJ_treeSetScoreCount(&b->slots[0], i == 1 ? 3 : 2);
        FEOBJ_treeSetScoreCount(&b->slots[1], i == 1 ? 3 : 2);
    }
    FETreeGroup *second = FEOBJ_treeAddGroup(tree);
    for (int i = 0; i < 2 && ids.size() >= 8; i++) {
        FETreeBracket *b = FEOBJ_treeAddBracket(second);
        FEOBJ_treeSetTeamA(b, name(ids[(size_t)(4 * i)]).c_str(), nullptr, 0, 0);
        FEOBJ_treeSetTeamB(b, name(ids[(size_t)(4 * i + 2)]).c_str(), nullptr, 0, 0);
    }
    FEOBJ_treeSetFlag(tree, 1);
    FEOBJ_treeSetExtent(tree, 2, 4);
    FEOBJ_send(tree, FETREE_MSG_SETX, 0, 0);
    FEOBJ_send(tree, FETREE_MSG_SETY, 0, 0);
}

intptr_t teamsProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message) {
    case FEMSG_ENTER: {
        const intptr_t r = FE_defaultScreenProc(s, message, p1, p2);
        LTPLIST_alloc(TEAMS_LEAGUES, LTPPAGE_GROUPS, 1);
        LTPLIST_alloc(TEAMS_TEAMS, LTPPAGE_TEAMS, 1);
        LTPLIST_setSortCallback(TEAMS_TEAMS, 0, LTPLIST_sortTeams);
        LTPLIST_setPage(TEAMS_LEAGUES, 0, teamsLeagueScript);
        LTPLIST_setPage(TEAMS_TEAMS, 0, teamsTeamScript);
        FLAG_init();
        teamsShow(s);
        teamsTree(s);
        return r;
    }
    case FEMSG_LEAVE:
        LTPLIST_free(TEAMS_LEAGUES);
        LTPLIST_free(TEAMS_TEAMS);
        FLAG_purge();
        break;
    case FELIST_MSG_CHANGED: {
        auto *l = reinterpret_cast<const FEObject *>(p1);
        if (l && l->id == helpId("LGS1"))
            LTPLIST_refresh(TEAMS_TEAMS);
        teamsShow(s);
        return 0;
    }
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

std::string narrow(const char16_t *text)
{
    std::string out;
    for (; text && *text; text++)
        out += *text < 128 ? (char)*text : '?';
    return out;
}

// The numbers "expect team|group|chosen" compare: a side's team or league
// as the match will take them, a team select list's team.
struct KeptNumber {
    const char *word, *place, *where;
    int most;
    int (*get)(int);
};
const KeptNumber keptNumbers[] = {
    {"team", "SIDE", "on side", 1, [](int side) { return (int)MATCHSETUP_getTeam(side); }},
    {"group", "SIDE", "on side", 1, [](int side) { return (int)MATCHSETUP_getGroup(side); }},
    {"chosen", "LIST", "in the team select's list", 3, [](int list) { return (int)FESCR_selected(list); }},
};

const KeptNumber *keptNumber(const std::string &word)
{
    for (const KeptNumber &k : keptNumbers)
        if (word == k.word)
            return &k;
    return nullptr;
}

// The cells of a list's row as the list draws them (before a too-wide
// cell is cut with "...").
std::vector<std::string> rowCells(FEListObject *l, int item)
{
    std::vector<std::string> cells;
    const char16_t *slot = l->items + (size_t)item * (size_t)l->itemLength;
    for (int c = 0; c < l->columnCount; c++)
        if (l->columns[c].hasTemplate) {
            const FEListCell &cell = l->cells[(size_t)item * FELIST_COLUMNS + (size_t)c];
            std::string text = TOOL_utf8(slot + cell.offset, std::char_traits<char16_t>::length(slot + cell.offset));
            // A colour escape left in the text is not drawn.
            if (text.rfind("{c", 0) == 0 && text.find('}') != std::string::npos)
                text = text.substr(text.find('}') + 1);
            cells.push_back(text);
        }
    return cells;
}

void dump()
{
    FEScreen *s = FE_getCurrentScreen();
    std::printf("screen %s\n", s ? s->name : "(none)");
    for (FEObject *o = s ? s->first : nullptr; o; o = o->next) {
        std::printf("  %-4s type %2d flags 0x%05x at %g,%g size %gx%g value %d", idText(o->id).c_str(), o->type,
                    o->flags, o->x, o->y, o->width, o->height, o->value);
        if (o->type == FEOBJ_TYPE_EDIT)
            std::printf(" text \"%s\"", narrow(reinterpret_cast<FEEditObject *>(o)->entry.text).c_str());
        if (o->type == FEOBJ_TYPE_LIST) {
            const auto *l = reinterpret_cast<const FEListObject *>(o);
            std::printf(" items %d selection %d scroll %g,%g", l->count, l->selection, l->scrollX, l->scrollY);
            for (int i = 0; i < l->count; i++) {
                std::string row;
                for (const std::string &c : rowCells(const_cast<FEListObject *>(l), i))
                    row += (row.empty() ? "" : ";") + c;
                std::printf("\n    row %d: %s", i + 1, row.c_str());
            }
        }
        if (o->navFlags)
            std::printf(" keys 0x%x", (unsigned)o->navFlags);
        std::printf("\n");
    }
    if (const FEObject *c = FE_getCursorObject())
        std::printf("  cursor at %g,%g%s\n", c->x, c->y, (c->flags & FEOBJ_HIDDEN) ? " (hidden)" : "");
}

// ------------------------------------------------------------ focus walk

// One press of a direction by the keyboard or a pad, released after the
// next frame, then the frames the front end's key repeat waits.
void pressDirection(bool pad, int d)
{
    static const char *const keys[4] = {"Up", "Down", "Left", "Right"};
    static const char *const padNames[4] = {"up", "down", "left", "right"};
    if (pad) {
        INJECT_padButton(padNames[d], 1);
        releases.push_back({Release::PAD, padNames[d], 0});
    } else {
        INJECT_key(keys[d], 1);
        releases.push_back({Release::KEY, keys[d], 0});
    }
    for (int i = 0; i < 4; i++)
        frame();
}

// What the keys may focus on the page in front (a box over a page: the
// box): every shown, enabled, selectable button, list, slider and field
// its layout lets the keys reach (the arrows beside a row are for the
// pointer: the keys turn the row itself).
bool walkTarget(const FEObject *o)
{
    const bool kind = o->type == FEOBJ_TYPE_BUTTON || o->type == FEOBJ_TYPE_LIST ||
                      o->type == FEOBJ_TYPE_ANIMBUTTON || o->type == FEOBJ_TYPE_SLIDER ||
                      o->type == FEOBJ_TYPE_EDIT;
    return kind && o->navFlags && (o->flags & FEOBJ_SELECTABLE) && !(o->flags & (FEOBJ_HIDDEN | FEOBJ_DISABLED)) && o->width > 0 &&
           o->height > 0;
}

// Walks the focus over the page in front by the four directions alone
// (keyboard arrows or a pad's pad): every direction is tried from every
// object reached, a way already seen is taken again only where it leads on
// to one not yet tried, and each of those presses must land where it did
// before. The walk fails when the focus is lost or leaves the page, when a
// direction once seen leads elsewhere, and when an object the keys should
// reach (all but those named to skip, the pointer's scroll arrows) is never
// focused.
void walk(bool pad, const std::vector<std::string> &skip)
{
    FEScreen *page = FE_getCurrentScreen();
    if (!page)
        return fail("walk: no page");
    const std::string name = page->name;
    static const char *const dirNames[4] = {"up", "down", "left", "right"};
    std::map<std::pair<uint32_t, int>, uint32_t> seen;
    std::map<uint32_t, bool> reached;
    auto focusId = [] { return FE_getFocus() ? FE_getFocus()->id : 0u; };
    uint32_t at = focusId();
    if (!at)
        return fail("walk: nothing has the focus on " + name);
    reached[at] = true;
    int presses = 0;
    auto step = [&](int d, uint32_t expected) -> bool {
        const uint32_t from = at;
        pressDirection(pad, d);
        presses++;
        FEScreen *now = FE_getCurrentScreen();
        if (now != page || name != now->name) {
            fail("walk: " + std::string(dirNames[d]) + " from " + idText(from) + " left the page " + name);
            return false;
        }
        at = focusId();
        if (!at) {
            fail("walk: " + std::string(dirNames[d]) + " from " + idText(from) + " lost the focus on " + name);
            return false;
        }
        if (expected && at != expected) {
            fail("walk: " + std::string(dirNames[d]) + " from " + idText(from) + " reached " + idText(at) +
                 ", before it reached " + idText(expected));
            return false;
        }
        seen[{from, d}] = at;
        reached[at] = true;
        if (opt.trace)
            std::printf("  walk %s %s -> %s\n", idText(from).c_str(), dirNames[d], idText(at).c_str());
        return true;
    };
    constexpr int MAX_PRESSES = 600;
    while (presses < MAX_PRESSES) {
        int untried = -1;
        for (int d = 0; d < 4 && untried < 0; d++)
            if (!seen.count({at, d}))
                untried = d;
        if (untried >= 0) {
            if (!step(untried, 0))
                return;
            continue;
        }
        // The shortest known way to an object with a direction not tried.
        std::map<uint32_t, std::pair<uint32_t, int>> cameFrom;
        std::vector<uint32_t> queue{at};
        cameFrom[at] = {0, -1};
        uint32_t goal = 0;
        for (size_t q = 0; q < queue.size() && !goal; q++) {
            const uint32_t n = queue[q];
            for (int d = 0; d < 4; d++) {
                auto e = seen.find({n, d});
                if (e == seen.end()) {
                    goal = n;
                    break;
                }
                if (!cameFrom.count(e->second)) {
                    cameFrom[e->second] = {n, d};
                    queue.push_back(e->second);
                }
            }
        }
        if (!goal)
            break;
        std::vector<int> path;
        for (uint32_t n = goal; n != at; n = cameFrom[n].first)
            path.push_back(cameFrom[n].second);
        for (auto d = path.rbegin(); d != path.rend(); ++d)
            if (!step(*d, seen[{at, *d}]))
                return;
    }
    std::string missed;
    int targets = 0;
    for (FEObject *o = page->first; o; o = o->next) {
        if (!walkTarget(o) || std::find(skip.begin(), skip.end(), idText(o->id)) != skip.end())
            continue;
        targets++;
        if (!reached.count(o->id))
            missed += " " + idText(o->id);
    }
    if (!missed.empty())
        return fail("walk: on " + name + " the " + (pad ? "pad" : "keys") + " never reach" + missed);
    std::printf("fescript: walk %s over %s: %d objects reached by %d presses\n", pad ? "pad" : "keys",
                name.c_str(), targets, presses);
}

std::vector<std::string> words(const std::string &line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            i++;
        if (i >= line.size() || line[i] == '#')
            break;
        if (line[i] == '"') {
            const size_t end = line.find('"', i + 1);
            out.push_back(line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1));
            i = end == std::string::npos ? line.size() : end + 1;
            continue;
        }
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t')
            j++;
        out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// -1 up, 1 down, 0 a press; 2 for a word that is neither.
int pressKind(const std::vector<std::string> &w, size_t at)
{
    if (w.size() <= at)
        return 0;
    if (w[at] == "down")
        return 1;
    if (w[at] == "up")
        return -1;
    return 2;
}

bool number(const std::string &text, int *out)
{
    char *end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end)
        return false;
    *out = (int)v;
    return true;
}

// A line of the open box as UTF-8.
std::string boxLine(int n)
{
    const char16_t *line = MSGBOX_getLine(n);
    std::u16string text = line ? line : u"";
    return TOOL_utf8(text.c_str(), text.size());
}

// A box is open whose first line begins with the text of the id.
bool boxShows(int id)
{
    const char16_t *want = TEXT_get(id);
    const char16_t *line = MSGBOX_isOpen() ? MSGBOX_getLine(0) : nullptr;
    if (!want || !*want || !line || !*line)
        return false;
    // A text longer than a line wraps: the line is then its beginning.
    for (; *want && *line; want++, line++)
        if (*want != *line)
            return false;
    return true;
}

// In the match (SKIP_FE): the frames the script waits for before its next
// line, counted down by the frame loop's passes.
bool inMatch;
int framesDue;
// "end match" was run: the match plays on to its end without the script.
bool matchEnding;
// In the match: "wait screen NAME N" waits for this screen, at most this
// many more frames.
std::string screenDue;
int screenFramesLeft;

// What "wait dead-ball" waits for in a match: a throw-in, corner, goal kick
// or free kick given and the stoppage sequence before it running.
const std::string DEAD_BALL = "(dead ball)";
const std::string RESTART_DUE = "(restart due)";
// Play going on: the in-match flow back from its pause pages (for "wait
// playing").
const std::string PLAYING = "(playing)";
// A wait for a chat line: this prefix, then the text the line holds.
const std::string CHAT_DUE = "(chat) ";

// The first line of the network chat (what every machine sent, "name:
// text") that holds the text; empty when none does.
std::string chatLine(const std::string &text)
{
    for (int i = 0; i < FECHAT_documentLines(); i++) {
        const char16_t *line = FECHAT_documentLine(i);
        const std::u16string u = line ? line : u"";
        const std::string have = TOOL_utf8(u.c_str(), u.size());
        if (have.find(text) != std::string::npos)
            return have;
    }
    return "";
}

bool screenIs(const std::string &name)
{
    if (name.rfind(CHAT_DUE, 0) == 0)
        return !chatLine(name.substr(CHAT_DUE.size())).empty();
    // "A|B": either screen.
    const size_t bar = name.find('|');
    if (bar != std::string::npos)
        return screenIs(name.substr(0, bar)) || screenIs(name.substr(bar + 1));
    if (name == PLAYING)
        return SESSION_isPlaying() != 0;
    if (name == DEAD_BALL || name == RESTART_DUE) {
        // A throw-in, corner, goal kick or free kick given: its stoppage
        // running, or (a restart due) over with the restart not yet taken.
        const ChoreState *c = CHORE_getState();
        const int state = AI_state.playState;
        const bool stopping = c && (c->flags & CHOREFLAG_STOP_RUNNING);
        return c && stopping == (name == DEAD_BALL) && state >= PLAYSTATE_THROW_IN && state <= PLAYSTATE_FREE_KICK &&
               state != PLAYSTATE_PENALTY_KICK;
    }
    const char *have = FE_getScreenName();
    return have && strcasecmp(have, name.c_str()) == 0;
}

// The standings rows of the last match's two teams: that match their only
// one, its score their goals, the points given for its outcome.
void expectTable(const std::string &listId, const int points[3])
{
    FEScreen *s = FE_getCurrentScreen();
    FEObject *o = s ? FEOBJ_find(s, FEUTIL_strToId(listId.c_str())) : nullptr;
    if (!o || o->type != FEOBJ_TYPE_LIST)
        return fail("no list " + listId + " on this screen");
    if (!lastResult.kept)
        return fail("no match played to its end before this table");
    auto *l = reinterpret_cast<FEListObject *>(o);
    for (int side = 0; side < 2; side++) {
        TeamInfo info{};
        DB_getTeam(&info, (uint32_t)lastResult.team[side], 0);
        const std::string name = TOOL_utf8(info.name, std::char_traits<char16_t>::length(info.name));
        const int gf = lastResult.goals[side], ga = lastResult.goals[1 - side];
        const int won = gf > ga, drawn = gf == ga, lost = gf < ga;
        const int want[7] = {1, won, drawn, lost, gf, ga, won ? points[0] : drawn ? points[1] : points[2]};
        int found = -1;
        std::vector<std::string> cells;
        for (int i = 0; i < l->count && found < 0; i++) {
            cells = rowCells(l, i);
            if (cells.size() >= 9 && cells[1] == name)
                found = i;
        }
        if (found < 0)
            return fail("no row of " + name + " in " + listId);
        std::string drawnRow;
        for (const std::string &c : cells)
            drawnRow += (drawnRow.empty() ? "" : ";") + c;
        for (int k = 0; k < 7; k++) {
            int have = -1;
            if (!number(cells[2 + k], &have) || have != want[k])
                return fail("the row of " + name + " in " + listId + " is \"" + drawnRow + "\" after " +
                            std::to_string(lastResult.goals[0]) + " - " + std::to_string(lastResult.goals[1]));
        }
        std::printf("fescript: %s row %d: %s\n", listId.c_str(), found + 1, drawnRow.c_str());
    }
}

// The script's lines, and the next to run (in the front end and in a
// match alike).
std::vector<std::vector<std::string>> scriptLines;
std::vector<int> scriptNumbers;
size_t nextLine;

bool isEndMatch(const std::vector<std::string> &w) { return w.size() == 2 && w[0] == "end" && w[1] == "match"; }

// "if screen NAME" ... ["else" ...] "end if": the script follows the screen
// the front end is on (a match's result can lead to one screen or another).
bool isIf(const std::vector<std::string> &w)
{
    return w.size() >= 3 && w[0] == "if" &&
           ((w.size() == 3 && (w[1] == "screen" || w[1] == "focus" || (w[1] == "box" && w[2] == "open"))) ||
            (w.size() == 4 && w[1] == "chosen"));
}

// An "if" line's condition: the screen in front, the object with the focus,
// the team a team select's list has chosen or a message box open.
bool holds(const std::vector<std::string> &w)
{
    if (w[1] == "screen")
        return screenIs(w[2]);
    if (w[1] == "box")
        return MSGBOX_isOpen() != 0;
    if (w[1] == "focus") {
        const FEObject *focus = FE_getFocus();
        return FEUTIL_strToId(w[2].c_str()) == (focus ? focus->id : 0);
    }
    int list = 0, team = 0;
    return number(w[2], &list) && number(w[3], &team) && list >= 0 && list < 4 && (int)FESCR_selected(list) == team;
}
bool isElse(const std::vector<std::string> &w) { return w.size() == 1 && w[0] == "else"; }
bool isEndIf(const std::vector<std::string> &w) { return w.size() == 2 && w[0] == "end" && w[1] == "if"; }

// Moves the next line past the block's lines up to its "else" (atElse) or
// its "end if", nested blocks skipped whole.
void skipBlock(bool atElse)
{
    int depth = 0;
    while (nextLine < scriptLines.size()) {
        const std::vector<std::string> &w = scriptLines[nextLine++];
        if (isIf(w)) {
            depth++;
        } else if (isEndIf(w)) {
            if (depth-- == 0)
                return;
        } else if (isElse(w) && depth == 0 && atElse) {
            return;
        }
    }
}

// The blocks' lines pair up: every "if screen" has its "end if", at most
// one "else" between; "" when they do, else what is wrong and where.
std::string checkBlocks(const std::vector<std::vector<std::string>> &lines, const std::vector<int> &numbers)
{
    std::vector<std::pair<int, bool>> open; // line of the "if", "else" seen
    for (size_t i = 0; i < lines.size(); i++) {
        const std::vector<std::string> &w = lines[i];
        const std::string at = "line " + std::to_string(numbers[i]) + ": ";
        if (isIf(w)) {
            open.push_back({numbers[i], false});
        } else if (isElse(w)) {
            if (open.empty() || open.back().second)
                return at + "\"else\" without its \"if screen\"";
            open.back().second = true;
        } else if (isEndIf(w)) {
            if (open.empty())
                return at + "\"end if\" without its \"if screen\"";
            open.pop_back();
        } else if (w[0] == "if" || (w[0] == "else" && w.size() > 1) || (w[0] == "end" && !isEndMatch(w))) {
            return at + "if screen NAME|focus ID|chosen LIST ID, else, end if";
        }
    }
    if (!open.empty())
        return "line " + std::to_string(open.back().first) + ": \"if screen\" without its \"end if\"";
    return "";
}

void run(const std::vector<std::string> &w)
{
    const std::string &cmd = w[0];
    if (isIf(w)) {
        const bool on = holds(w);
        if (w[1] == "screen")
            std::printf("fescript: %s screen %s\n", on ? "on the" : "not on the", w[2].c_str());
        if (!on)
            skipBlock(true);
    } else if (isElse(w)) {
        skipBlock(false); // the "if" held: its "else" lines are passed over
    } else if (isEndIf(w)) {
    } else if (cmd == "time") {
        // Wall time from the program's start (main) to here: after "frames 1"
        // the start-up up to the first front-end frame drawn.
        if (w.size() != 1)
            return fail("time takes nothing");
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        std::printf("fescript: time %.0f ms from the start, %d frames drawn\n", ms, frameCount);
    } else if (cmd == "frames") {
        int n = 0;
        if (w.size() != 2 || !number(w[1], &n) || n < 0)
            return fail("frames takes a count");
        if (inMatch)
            framesDue = n;
        else
            for (int i = 0; i < n; i++)
                frame();
    } else if (cmd == "match") {
        int n = 3000;
        if (inMatch || w.size() > 2 || (w.size() == 2 && (!number(w[1], &n) || n < 0)))
            return fail("match [N] (in the front end only)");
        matchWanted = true;
        matchPlayed = false;
        for (int i = 0; i < n && !matchPlayed; i++)
            frame();
        if (!matchPlayed) {
            matchWanted = false;
            return fail("the front end did not leave to play within " + std::to_string(n) + " frames");
        }
    } else if (isEndMatch(w)) {
        if (!inMatch)
            return fail("end match (in a match only)");
        matchEnding = true;
    } else if (cmd == "pause") {
        int page = 0, value = 0;
        if (!inMatch || w.size() < 2 || w.size() > 3 || !number(w[1], &page) || (w.size() == 3 && !number(w[2], &value)))
            return fail("pause N [VALUE] (in the match only)");
        SESSION_requestPauseScreen(page, value);
    } else if (cmd == "key") {
        const int kind = pressKind(w, 2);
        if (w.size() < 2 || kind == 2)
            return fail("key NAME [down|up]");
        if (!INJECT_key(w[1].c_str(), kind >= 0))
            return fail("no key \"" + w[1] + "\"");
        if (kind == 0)
            releases.push_back({Release::KEY, w[1], 0});
    } else if (cmd == "text") {
        if (w.size() != 2 || !INJECT_text(w[1].c_str()))
            return fail("text \"...\"");
    } else if (cmd == "mouse") {
        int x = 0, y = 0, fromX = 0, fromY = 0;
        if (w.size() != 3 || !number(w[1], &x) || !number(w[2], &y))
            return fail("mouse X Y");
        pointerAt(&fromX, &fromY);
        INJECT_mouseMotion(x, y, x - fromX, y - fromY);
        scriptX = x;
        scriptY = y;
    } else if (cmd == "button") {
        const int kind = pressKind(w, 2);
        const int button = w.size() >= 2 && w[1] == "left" ? 1 : w.size() >= 2 && w[1] == "right" ? 3 : 0;
        if (!button || kind == 2)
            return fail("button left|right [down|up]");
        int x = 0, y = 0;
        pointerAt(&x, &y);
        INJECT_mouseButton(button, kind >= 0, x, y);
        if (kind == 0)
            releases.push_back({Release::BUTTON, "", button});
    } else if (cmd == "wheel") {
        int n = 0;
        if (w.size() != 2 || !number(w[1], &n))
            return fail("wheel N");
        INJECT_mouseWheel(n);
    } else if (cmd == "pad") {
        const int kind = pressKind(w, 2);
        if (w.size() < 2 || kind == 2)
            return fail("pad BUTTON [down|up]");
        if (!INJECT_padButton(w[1].c_str(), kind >= 0))
            return fail("no pad button \"" + w[1] + "\"");
        if (kind == 0)
            releases.push_back({Release::PAD, w[1], 0});
    } else if (cmd == "shot") {
        if (w.size() != 2 && !(w.size() == 3 && w[2] == "plain"))
            return fail("shot NAME [plain]");
        // A shot is a file in the shots folder, never beside or above it.
        if (w[1].empty() || w[1] == "." || w[1] == ".." || w[1].find_first_of("/\\") != std::string::npos ||
            w[1].find('\0') != std::string::npos)
            return fail("a shot's name is a file name, without a folder: \"" + w[1] + "\"");
        shot(w[1], w.size() == 3);
    } else if (cmd == "load") {
        // A shot of an earlier run (DIR/FILE.png) to compare with this run's.
        if (w.size() != 3)
            return fail("load NAME FILE");
        Picture p;
        const std::string path = opt.shots + "/" + w[2] + ".png";
        if (!TOOL_readPng(path.c_str(), p.w, p.h, p.rgb))
            return fail("cannot read " + path);
        pictures[w[1]] = p;
        std::printf("fescript: %s as %s (%dx%d)\n", path.c_str(), w[1].c_str(), p.w, p.h);
    } else if (cmd == "goto") {
        // What a screen's procedure does to change screen.
        if (w.size() != 2)
            return fail("goto NAME");
        FE_gotoScreen(w[1].c_str(), 0);
    } else if (cmd == "dump") {
        dump();
    } else if (cmd == "wait" && w.size() == 3 && (w[1] == "dead-ball" || w[1] == "restart" || w[1] == "playing")) {
        int n = 0;
        if (!number(w[2], &n) || n < 0)
            return fail("wait " + w[1] + " N");
        if (!inMatch)
            return fail("wait " + w[1] + " N (in a match only)");
        const std::string &due = w[1] == "dead-ball" ? DEAD_BALL : w[1] == "restart" ? RESTART_DUE : PLAYING;
        if (!screenIs(due)) {
            screenDue = due;
            screenFramesLeft = n;
        } else {
            std::printf("fescript: screen %s\n", due.c_str());
        }
    } else if (cmd == "wait" && w.size() == 4 && w[1] == "chat") {
        int n = 0;
        if (w[2].empty() || !number(w[3], &n) || n < 0)
            return fail("wait chat TEXT N");
        const std::string due = CHAT_DUE + w[2];
        if (inMatch && !screenIs(due)) {
            screenDue = due;
            screenFramesLeft = n;
            return;
        }
        for (int i = 0; !screenIs(due) && i < n; i++)
            frame();
        if (!screenIs(due))
            return fail("no chat line with \"" + w[2] + "\" within " + w[3] + " frames");
        std::printf("fescript: chat [%s]\n", chatLine(w[2]).c_str());
    } else if (cmd == "walk") {
        if (w.size() < 2 || (w[1] != "keys" && w[1] != "pad") || inMatch)
            return fail("walk keys|pad [SKIP...] (in the front end)");
        walk(w[1] == "pad", std::vector<std::string>(w.begin() + 2, w.end()));
    } else if (cmd == "wait" && w.size() == 4 && w[1] == "screen") {
        int n = 0;
        if (!number(w[3], &n) || n < 0)
            return fail("wait screen NAME N");
        if (inMatch && !screenIs(w[2])) {
            // The frame loop's passes count the frames (matchPass).
            screenDue = w[2];
            screenFramesLeft = n;
            return;
        }
        for (int i = 0; !screenIs(w[2]) && i < n; i++)
            frame();
        if (!screenIs(w[2]))
            return fail("no screen " + w[2] + " within " + w[3] + " frames");
        std::printf("fescript: screen %s\n", w[2].c_str());
    } else if (cmd == "expect" && w.size() == 3 && w[1] == "screen") {
        const char *name = FE_getScreenName();
        if (!name || strcasecmp(name, w[2].c_str()) != 0)
            return fail("expected screen " + w[2] + ", the screen is " + (name && *name ? name : "(none)"));
        std::printf("fescript: screen %s\n", w[2].c_str());
    } else if (cmd == "expect" && w.size() == 8 && (w[1] == "alike" || w[1] == "differ")) {
        const bool alike = w[1] == "alike";
        int x = 0, y = 0, rw = 0, rh = 0;
        if (!number(w[4], &x) || !number(w[5], &y) || !number(w[6], &rw) || !number(w[7], &rh) || x < 0 || y < 0 ||
            rw <= 0 || rh <= 0)
            return fail("expect " + w[1] + " A B X Y W H");
        const auto a = pictures.find(w[2]), b = pictures.find(w[3]);
        if (a == pictures.end() || b == pictures.end())
            return fail("no shot " + (a == pictures.end() ? w[2] : w[3]) + " in this run");
        const Picture &p = a->second, &q = b->second;
        if (p.w != q.w || p.h != q.h || x + rw > p.w || y + rh > p.h)
            return fail("the rectangle is not inside both shots (" + std::to_string(p.w) + "x" + std::to_string(p.h) +
                        ", " + std::to_string(q.w) + "x" + std::to_string(q.h) + ")");
        int differ = 0, firstX = -1, firstY = -1;
        for (int r = y; r < y + rh; r++)
            for (int c = x; c < x + rw; c++) {
                const size_t i = ((size_t)r * p.w + c) * 3;
                if (std::memcmp(&p.rgb[i], &q.rgb[i], 3) != 0 && differ++ == 0)
                    firstX = c, firstY = r;
            }
        if (!alike) {
            if (!differ)
                return fail(w[2] + " and " + w[3] + " are the same in the rectangle");
            std::printf("fescript: %s and %s differ in %d pixels of %d,%d %dx%d\n", w[2].c_str(), w[3].c_str(), differ,
                        x, y, rw, rh);
        } else if (differ) {
            return fail(w[2] + " and " + w[3] + " differ in " + std::to_string(differ) + " pixels of the rectangle, " +
                        "the first at " + std::to_string(firstX) + "," + std::to_string(firstY));
        } else {
            std::printf("fescript: %s and %s alike in %d,%d %dx%d\n", w[2].c_str(), w[3].c_str(), x, y, rw, rh);
        }
    } else if (cmd == "expect" && w.size() == 4 && keptNumber(w[1])) {
        // The team chosen for a side (0 home, 1 away) as the match will take
        // it, the side's league, or a team select list's team.
        const KeptNumber &k = *keptNumber(w[1]);
        int at = 0, want = 0;
        if (!number(w[2], &at) || !number(w[3], &want) || at < 0 || at > k.most)
            return fail(std::string("expect ") + k.word + " " + k.place + " ID");
        const int have = k.get(at);
        if (have != want)
            return fail(std::string("expected ") + k.word + " " + w[3] + " " + k.where + " " + w[2] + ", it is " +
                        std::to_string(have));
        std::printf("fescript: %s %d %s %d\n", k.word, want, k.where, at);
    } else if (cmd == "expect" && w.size() == 3 && w[1] == "practice") {
        // A practice of the kind under way: its players shown (a training
        // match hides them until a practice starts), its attempt placed and
        // both teams at the kind's restart.
        static const char *const kinds[PRACTICE_TYPES] = {"corners", "free-kicks", "kick-offs", "penalties",
                                                          "throw-ins"};
        int type = -1;
        for (int t = 0; t < PRACTICE_TYPES; t++)
            if (w[2] == kinds[t])
                type = t;
        if (type < 0)
            return fail("expect practice corners|free-kicks|kick-offs|penalties|throw-ins");
        const PracticeState &p = PRACTICE_state;
        const bool shown = inMatch && BER_getSceneSwitch(1);
        if (!shown || p.type != type || p.attemptOver || AI_state.playState != PRACTICE_playStateOf(type))
            return fail("no " + w[2] + " practice under way (players " + (shown ? "shown" : "hidden") + ", practice " +
                        (inMatch && p.type >= 0 && p.type < PRACTICE_TYPES ? kinds[p.type] : "none") +
                        (inMatch && !p.attemptOver ? ", attempt placed" : ", no attempt") + ", play state " +
                        std::to_string(inMatch ? AI_state.playState : -1) + ")");
        std::printf("fescript: %s practice, the ball at %d,%d\n", w[2].c_str(), (int)p.spot.x, (int)p.spot.z);
    } else if (cmd == "expect" && w.size() == 4 && w[1] == "rows") {
        FEScreen *s = FE_getCurrentScreen();
        FEObject *list = s ? FEOBJ_find(s, FEUTIL_strToId(w[2].c_str())) : nullptr;
        int n = 0;
        const bool atLeast = !w[3].empty() && w[3].back() == '+';
        if (!number(atLeast ? w[3].substr(0, w[3].size() - 1) : w[3], &n))
            return fail("expect rows ID N[+]");
        if (!list || list->type != FEOBJ_TYPE_LIST)
            return fail("no list " + w[2] + " on this screen");
        const int have = (int)FEOBJ_send(list, FELIST_MSG_COUNT, 0, 0);
        if (atLeast ? have < n : have != n)
            return fail("expected " + w[3] + " rows in " + w[2] + ", it holds " + std::to_string(have));
        std::printf("fescript: %s holds %d rows\n", w[2].c_str(), have);
    } else if (cmd == "expect" && w.size() == 6 && w[1] == "table") {
        int points[3] = {0, 0, 0};
        for (int i = 0; i < 3; i++)
            if (!number(w[3 + i], &points[i]))
                return fail("expect table ID WIN DRAW LOSS");
        expectTable(w[2], points);
    } else if (cmd == "expect" && w.size() == 3 && w[1] == "competition") {
        int type = 0;
        if (!number(w[2], &type))
            return fail("expect competition TYPE");
        const ZDTM_CUP *cup = FETM_getContext();
        const int have = cup ? cup->compType : 0;
        if (have != type)
            return fail("expected a competition of type " + w[2] + ", it is " +
                        (have > 0 ? "of type " + std::to_string(have) : std::string("none")));
        std::printf("fescript: competition of type %d\n", type);
    } else if (cmd == "click") {
        if (w.size() != 2 || inMatch)
            return fail("click ID (in the front end)");
        FEScreen *s = FE_getCurrentScreen();
        const FEObject *o = s ? FEOBJ_find(s, FEUTIL_strToId(w[1].c_str())) : nullptr;
        if (!o || (o->flags & FEOBJ_HIDDEN))
            return fail("no object " + w[1] + " shown on this screen");
        int fromX = 0, fromY = 0;
        pointerAt(&fromX, &fromY);
        const int x = (int)(o->x + o->width / 2), y = (int)(o->y + o->height / 2);
        INJECT_mouseMotion(x, y, x - fromX, y - fromY);
        scriptX = x;
        scriptY = y;
        for (int i = 0; i < 3; i++)
            frame();
        INJECT_mouseButton(1, 1, x, y);
        releases.push_back({Release::BUTTON, "", 1});
    } else if ((cmd == "expect" && w.size() == 3 && w[1] == "box") ||
               (cmd == "wait" && w.size() == 4 && w[1] == "box")) {
        int id = 0, n = 0;
        if (!number(w[2], &id) || (cmd == "wait" && (!number(w[3], &n) || n < 0)))
            return fail(cmd + " box TEXT" + (cmd == "wait" ? " N" : ""));
        for (int i = 0; !boxShows(id) && i < n; i++)
            frame();
        if (!boxShows(id))
            return fail("no box with text " + w[2] + (MSGBOX_isOpen() ? ", the box shows " + boxLine(0) : ""));
        std::printf("fescript: box %d:", id);
        for (int l = 0; l < MSGBOX_getLineCount(); l++)
            std::printf(" [%s]", boxLine(l).c_str());
        std::printf("\n");
        std::fflush(stdout);
    } else if (cmd == "expect" && w.size() == 3 && w[1] == "focus") {
        const FEObject *focus = FE_getFocus();
        const std::string have = idText(focus ? focus->id : 0);
        if (FEUTIL_strToId(w[2].c_str()) != (focus ? focus->id : 0))
            return fail("expected the focus on " + w[2] + ", it is on " + have);
        std::printf("fescript: focus %s\n", w[2].c_str());
    } else {
        fail("unknown command \"" + cmd + "\"");
    }
}

// Runs the script's lines until one waits for frames, "end match" is
// reached or the script ends, which leaves the match as played.
void runLines()
{
    while (framesDue == 0 && screenDue.empty() && !matchEnding && nextLine < scriptLines.size()) {
        lineNumber = scriptNumbers[nextLine];
        run(scriptLines[nextLine++]);
    }
    if (framesDue == 0 && screenDue.empty() && !matchEnding && nextLine >= scriptLines.size() &&
        !SESSION_isLeaving())
        SESSION_setExitCode(SESSION_EXIT_PLAYED);
}

// After every pass of the match's frame loop: a drawn pass is a frame of
// the script; then the hand-driven timer moves on by one step's ticks.
// After "end match" the frame loop plays on unpaced and moves the timer
// itself.
void matchPass(int, int drawn)
{
    if (matchEnding)
        return;
    if (drawn) {
        frameCount++;
        if (opt.trace)
            hookSounds();
        traceChanges();
        releaseDue();
        if (framesDue > 0)
            framesDue--;
        const bool chat = screenDue.rfind(CHAT_DUE, 0) == 0;
        if (!screenDue.empty() && screenIs(screenDue)) {
            if (chat)
                std::printf("fescript: chat [%s]\n", chatLine(screenDue.substr(CHAT_DUE.size())).c_str());
            else
                std::printf("fescript: screen %s\n", screenDue.c_str());
            screenDue.clear();
        } else if (!screenDue.empty() && --screenFramesLeft < 0) {
            fail(screenDue == DEAD_BALL     ? "no dead ball in the match in time"
                 : screenDue == RESTART_DUE ? "no restart due in the match in time"
                 : screenDue == PLAYING     ? "the match did not play again in time"
                 : chat                     ? "no chat line with \"" + screenDue.substr(CHAT_DUE.size()) + "\" in the match in time"
                                        : "no screen " + screenDue + " in the match in time");
            screenDue.clear();
        }
        runLines();
        if (matchEnding) {
            BE_setUnpaced(opt.realtime ? 0 : 1);
            return;
        }
    }
    const int rate = STEPCLOCK_getStepRate() > 0 ? STEPCLOCK_getStepRate() : 60;
    TIMER_testAdvance((TIMER_rate() + rate - 1) / rate);
}

// The match with the script's next lines inside it, up to "end match" or
// the script's end.
void playScriptedMatch()
{
    inMatch = true;
    matchEnding = false;
    framesDue = 0;
    std::printf("fescript: the match starts\n");
    std::fflush(stdout);
    FE_leave();
    BE_enter();
    BE_setPassHook(matchPass);
    runLines();
    if (matchEnding)
        BE_setUnpaced(opt.realtime ? 0 : 1);
    BE_run();
    BE_setPassHook(nullptr);
    BE_setUnpaced(0);
    BE_leave();
    keepResult();
    inMatch = false;
    if (!screenDue.empty()) {
        fail(screenDue.rfind(CHAT_DUE, 0) == 0 ? "the match ended before the chat line \"" + screenDue.substr(CHAT_DUE.size()) + "\""
                                               : "the match ended before the screen " + screenDue);
        screenDue.clear();
    }
    // Waiting for frames when the match ends (a key that left it, its own
    // end) is no fault; lines the script never reached are. The script
    // goes on after "end match".
    if (!matchEnding && nextLine < scriptLines.size() && !isEndMatch(scriptLines[nextLine])) {
        lineNumber = scriptNumbers[nextLine];
        fail("the match ended before the script");
        while (nextLine < scriptLines.size() && !isEndMatch(scriptLines[nextLine]))
            nextLine++;
    }
    if (!matchEnding && nextLine < scriptLines.size())
        nextLine++; // the "end match" the match's own end reached
    matchEnding = false;
    framesDue = 0;
    std::printf("fescript: the match ended%s\n", SESSION_matchCompleted() ? "" : " before its end");
    std::fflush(stdout);
    FE_enter();
    FE_setExitCode(0);
}

bool parseArgs(int argc, char **argv)
{
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            usage(stdout);
            std::exit(0);
        } else if (a == "--shots" && i + 1 < argc) {
            opt.shots = argv[++i];
        } else if (a == "--game" && i + 1 < argc) {
            opt.game = argv[++i];
        } else if (a == "--driver" && i + 1 < argc) {
            opt.driver = argv[++i];
            if (opt.driver != "soft" && opt.driver != "gl" && opt.driver != "null")
                return false;
        } else if (a == "--trace") {
            opt.trace = true;
        } else if (a == "--window") {
            opt.window = true;
        } else if (a == "--realtime") {
            opt.realtime = true;
        } else if (a == "--stop-at-match") {
            opt.stopAtMatch = true;
        } else if (!a.empty() && a[0] != '-' && a.find('=') != std::string::npos) {
            opt.settings.push_back(a);
        } else if (!a.empty() && a[0] != '-' && opt.script.empty()) {
            opt.script = a;
        } else {
            return false;
        }
    }
    return !opt.script.empty();
}

} // namespace

int main(int argc, char **argv)
{
    started = std::chrono::steady_clock::now();
    // A line at a time: whoever reads the output while the run goes on sees
    // each line as it happens.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!parseArgs(argc, argv)) {
        usage(stderr);
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (!TOOL_readFile(opt.script, bytes)) {
        std::fprintf(stderr, "fescript: cannot read %s: %s\n", opt.script.c_str(), TOOL_readError().c_str());
        return 2;
    }
    std::vector<std::vector<std::string>> lines;
    std::vector<int> numbers;
    bool needsPad = false;
    {
        std::string text(bytes.begin(), bytes.end()), line;
        int n = 0;
        for (size_t i = 0; i <= text.size(); i++) {
            if (i < text.size() && text[i] != '\n') {
                if (text[i] != '\r')
                    line += text[i];
                continue;
            }
            n++;
            std::vector<std::string> w = words(line);
            line.clear();
            if (w.empty())
                continue;
            needsPad = needsPad || w[0] == "pad" || (w[0] == "walk" && w.size() > 1 && w[1] == "pad");
            lines.push_back(w);
            numbers.push_back(n);
        }
    }
    const std::string blocks = checkBlocks(lines, numbers);
    if (!blocks.empty()) {
        std::fprintf(stderr, "fescript: %s\n", blocks.c_str());
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(opt.shots, ec);
    opt.shots = std::filesystem::absolute(opt.shots, ec).string();
    if (opt.game.empty())
        opt.game = MATCHRUN_defaultGame(argv[0]);
    std::filesystem::current_path(opt.game, ec);
    if (ec || !std::filesystem::is_directory("data", ec)) {
        std::fprintf(stderr, "fescript: no game data in %s (run the build, or give --game)\n", opt.game.c_str());
        return 2;
    }
    opt.game = std::filesystem::current_path(ec).string();
    const std::string module = std::filesystem::absolute("karven/" + opt.driver + ".so").string();
    setenv("KARVEN_DRIVERNAME", module.c_str(), 1);
    if (!opt.window) {
        // SDL's dummy video has no OpenGL: the gl driver draws through the
        // offscreen one (EGL) unless a video driver that has it was chosen.
        const char *video = std::getenv("SDL_VIDEODRIVER");
        const bool dummy = !video || !*video || strcasecmp(video, "dummy") == 0;
        setenv("SDL_VIDEODRIVER", opt.driver == "gl" ? "offscreen" : "dummy", opt.driver == "gl" && dummy);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
    // The settings as kavo2002 takes them from its command line.
    std::vector<std::string> args = {"fescript", "-3D=" + opt.driver, "-WINDOWED=1",
                                     "-INSTALL DIR=" + std::filesystem::current_path(ec).string()};
    bool seeded = false;
    for (const std::string &s : opt.settings) {
        args.push_back("-" + s);
        seeded = seeded || s.rfind("RANDOM_SEED=", 0) == 0;
    }
    if (!seeded)
        args.push_back("-RANDOM_SEED=1");
    std::vector<char *> argp;
    for (std::string &a : args)
        argp.push_back(a.data());
    argp.push_back(nullptr);

    if (needsPad && !INJECT_attachPad())
        std::fprintf(stderr, "fescript: no virtual game controller; pad lines will fail\n");
    if (!opt.realtime)
        TIMER_testMode(1);
    findLayoutScreens();
    FE_setRegistrars(layoutRegistrars, 1);
    GAME_setArguments((int)args.size(), argp.data());
    GAME_initSystem();
    // The start-up works in the program's own folder (this tool's): the game
    // works in the game's, as kavo2002 started from there does, so that the
    // names it opens as they are ("tmseeds.dat") are the game folder's.
    std::filesystem::current_path(opt.game, ec);
    FE_startup();
    GAME_loadAdboards();
    FE_enter();
    FE_setExitCode(0);
    traceChanges();
    if (opt.trace)
        hookSounds();

    scriptLines = lines;
    scriptNumbers = numbers;
    nextLine = 0;
    if (CONFIG_getint("SKIP_FE"))
        playScriptedMatch();
    while (nextLine < scriptLines.size()) {
        lineNumber = scriptNumbers[nextLine];
        run(scriptLines[nextLine++]);
    }

    if (opt.window) {
        // A person takes over at the game's own pace.
        if (!opt.realtime) {
            TIMER_testMode(0);
            TIMER_init(0);
        }
        while (FE_getExitCode() == 0 && !GRAPH_exitrequested())
            FE_runFrame();
    }
    finish();
}

namespace {

// The run ends: the front end is taken down and the verdict printed.
void finish()
{
    FE_leave();
    GAME_purgeAdboards();
    FE_purge();
    INJECT_detachPad();
    std::printf("fescript: %d frames, %s\n", frameCount, failed ? "FAILED" : "ok");
    std::fflush(stdout);
    SYS_exit(failed ? 1 : 0);
}

} // namespace
