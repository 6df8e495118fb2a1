// popupview: loads the in-game popups from the game's data as a match does,
// shows one slot and prints, step by step, the popup's state, its countdown
// and every object's placement, fade and text.
#include "data/matchsetup.h"
#include "data/text.h"
#include "presentation/chore.h"
#include "presentation/popup.h"
#include "shell/event.h"
#include "tools/common/tooldata.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The stream is a parameter because the same text serves two ends: main sends it to stdout when
// help is asked for, and to stderr with exit code 2 when the arguments are wrong.
void usage(FILE *f)
{
    std::fprintf(f,
                 "usage: popupview [--slot N] [--show FRAMES] [--steps N] [--hide FRAMES] [--hide-at STEP]\n"
                 "                 [--time SECONDS] [--score H-A] [--object NAME] [--data DIR]\n"
                 "       popupview --list [--data DIR]\n"
                 "\n"
                 "Loads data/popups/popups.big into the 35 popup slots as the game does at match\n"
                 "enter, shows one slot as the director would (EVENT_POPUP_SHOW) and runs the\n"
                 "popups one simulation step at a time. Every step prints the popup state (0\n"
                 "hidden, 1 coming in, 2 shown, 3 going out, 4 going out with a new popup queued,\n"
                 "5 coming in after it), the countdown, and for each object of the layout where\n"
                 "it is drawn on a 640 x 480 screen (its own position plus the placement), its\n"
                 "fade (0 invisible, 1 shown) and the text of its data tag.\n"
                 "\n"
                 "  --slot N         the popup slot, 0 to 34 (default 18, the score)\n"
                 "  --show FRAMES    the transition length of the show (default 60)\n"
                 "  --steps N        simulation steps to run (default 100)\n"
                 "  --hide FRAMES    the transition length of the hide (default 30)\n"
                 "  --hide-at STEP   the step the hide is posted at (default: so that the\n"
                 "                   popup has gone two steps before the end; none when that\n"
                 "                   falls before the popup is in)\n"
                 "  --time SECONDS   the match time of the request (default 2700)\n"
                 "  --score H-A      the score of the request (default 2-1)\n"
                 "  --object NAME    print only the objects of that name\n"
                 "  --list           list the slots: layout, objects and transitions\n"
                 "  --data DIR       the game's data folder (default: the build's)\n");
}

// Accepts the string only when strtol consumes all of it and the value lies in low to high, both
// included. The test on s[0] refuses an empty string, which strtol would otherwise read as 0, and
// *end refuses trailing text such as "12x". The range is tested while the value is still a long,
// before it is narrowed to int. On failure *out is left as it was, so a default stays in place.
bool parseInt(const char *s, int low, int high, int *out)
{
    char *end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (!s[0] || *end || v < low || v > high)
        return false;
    *out = (int)v;
    return true;
}

// Prints one block for the popup as it stands, without advancing it. The state line comes out even
// when no layout is current, so hidden steps still show in the output. A non-empty only limits the
// object lines to exact name matches.
void printStep(int step, const std::string &only)
{
    const PopupLayout *l = POPUP_getCurrent();
    std::printf("step %3d  state %d  countdown %3d\n", step, POPUP_getState(), POPUP_getCountdown());
    if (!l)
        return;
    for (int i = 0; i < l->count; i++) {
        PopupObject *o = l->objects[i];
        if (!only.empty() && only != o->name)
            continue;
        std::string text;
        // Tag 0 means the object has no data text, so nothing is looked up for it.
        if (o->tag != 0) {
            const char16_t *t = POPUP_text(o, o->tag);
            std::string shown = t ? TOOL_utf8(t, 1024) : "";
            // Makes line breaks and tabs visible, so that each object stays on one output line. A
            // replacement grows the string by one character, which is why the size is read again
            // on each pass: "2", tab, "1" becomes the four characters 2\t1. The next k then lands
            // on the letter n or t, which does not match again.
            for (size_t k = 0; k < shown.size(); k++)
                if (shown[k] == '\n' || shown[k] == '\t')
                    shown.replace(k, 1, shown[k] == '\n' ? "\\n" : "\\t");
            // A null text prints nothing, while an empty one prints a pair of quotes, so the two
            // cases can be told apart in the output.
            text = t ? " \"" + shown + "\"" : "";
        }
        int x = 0, y = 0;
        float fade = 0;
        // The placement is an offset, not a screen position: the print below adds it to the
        // object's own x and y. An object at 100 with a placement of -40 is listed at 60.
        POPUP_getPlacement(l, o, &x, &y, &fade);
        // o->transition points into the layout's own transitions array, so the pointer difference
        // is the index of the entry. The third entry gives 2, and an object without a transition
        // gives -1.
        const int motion = o->transition ? (int)(o->transition - l->transitions) : -1;
        std::printf("  %-7s type %2d  motion %2d  at %4d %4d  fade %.3f%s\n", o->name, o->type, motion, o->x + x,
                    o->y + y, fade, text.c_str());
    }
}

} // namespace

int main(int argc, char **argv)
{
    int slot = 18, show = 60, steps = 100, hide = 30, hideAt = -1, time = 2700, home = 2, away = 1;
    bool list = false;
    std::string only;
    // Set before the arguments are read, so that a later --data replaces it.
    TOOL_dataDir() = TOOL_defaultDataDir(argv[0]);
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        // Reads the value that follows the current option. It captures i by reference and steps it
        // past the value, so the loop does not take the number for an option. A missing, malformed
        // or out-of-range value ends the program with code 2.
        auto number = [&](int low, int high, int *out) {
            if (!more || !parseInt(argv[++i], low, high, out)) {
                std::fprintf(stderr, "popupview: %s takes a number from %d to %d\n", a.c_str(), low, high);
                std::exit(2);
            }
        };
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--slot") {
            number(0, POPUP_SLOTS - 1, &slot);
        } else if (a == "--show") {
            number(0, 10000, &show);
        } else if (a == "--steps") {
            number(0, 100000, &steps);
        } else if (a == "--hide") {
            number(0, 10000, &hide);
        } else if (a == "--hide-at") {
            number(0, 100000, &hideAt);
        } else if (a == "--time") {
            number(0, 100000, &time);
        } else if (a == "--score" && more) {
            // Both numbers must be read and neither may be negative. "2-1" gives 2 and 1; "2--1"
            // also reads two numbers, but the second is -1 and is refused.
            if (std::sscanf(argv[++i], "%d-%d", &home, &away) != 2 || home < 0 || away < 0) {
                std::fprintf(stderr, "popupview: --score takes H-A, such as 2-1\n");
                return 2;
            }
        } else if (a == "--object" && more) {
            only = argv[++i];
        } else if (a == "--list") {
            list = true;
        } else if (a == "--data" && more) {
            TOOL_dataDir() = argv[++i];
        } else {
            // Also reached when --score, --object or --data is the last argument, because their
            // tests need a value to follow.
            usage(stderr);
            return 2;
        }
    }

    // The database gives the request's teams their names (the quick
    // match's teams); without one the names stay empty.
    if (TOOL_openDatabase("popupview", 0, true)) {
        MATCHSETUP_buildSide(0, 11);
        MATCHSETUP_buildSide(1, 1);
    }
    // The hooks go in before POPUP_load, so that the load can already read through the tools' own
    // file functions.
    POPUP_setFileHooks(TOOL_loadHook, TOOL_freeHook);
    POPUP_load();
    int loaded = 0;
    for (int s = 0; s < POPUP_SLOTS; s++)
        loaded += POPUP_getLayout(s) != nullptr;
    // Some empty slots are normal and the list shows them as such. Only when no slot at all has a
    // layout is the data taken to be absent.
    if (loaded == 0) {
        std::fprintf(stderr, "popupview: no popups in %s/popups/popups.big (run the build, or give --data)\n",
                     TOOL_dataDir().c_str());
        return 1;
    }
    if (list) {
        for (int s = 0; s < POPUP_SLOTS; s++) {
            const PopupLayout *l = POPUP_getLayout(s);
            if (!l) {
                std::printf("slot %2d  (empty)\n", s);
                continue;
            }
            std::printf("slot %2d  %2d objects  %d transitions  corner %d %d\n", s, l->count, l->transitionCount,
                        l->cornerX, l->cornerY);
        }
        POPUP_purge();
        return 0;
    }
    // Tested after the list branch, so --list works whatever slot is chosen.
    if (!POPUP_getLayout(slot)) {
        std::fprintf(stderr, "popupview: slot %d has no layout\n", slot);
        POPUP_purge();
        return 1;
    }
    // The default places the hide so that it ends two steps before the run does: 100 steps and a
    // hide of 30 give step 68. That is used only if the show is over by then, here 68 >= 60. With
    // 90 steps it would be 58, so hideAt becomes -1, which no step equals, and no hide is posted.
    if (hideAt < 0)
        hideAt = steps - hide - 2 >= show ? steps - hide - 2 : -1;

    // The request is filled in place in the chore module's own storage. The show event carries
    // only the frame count, so the slot, time and team figures have to be in here before it is
    // posted. Clearing it first leaves the fields not set below at zero.
    PopupRequest &r = *(PopupRequest *)CHORE_getPopupRequest();
    std::memset(&r, 0, sizeof r);
    r.slot = slot;
    r.time = (uint32_t)time;
    // Only the score comes from the command line. The other figures are fixed samples that differ
    // between the sides, so a swapped side shows in the printed text; the possession values add up
    // to 100.
    for (int side = 0; side < 2; side++) {
        PopupSide &s = r.side[side];
        s.team = side;
        s.player = -1;
        s.stat[POPSTAT_SCORE] = (uint16_t)(side == 0 ? home : away);
        s.stat[POPSTAT_SHOTS] = (uint16_t)(side == 0 ? 9 : 6);
        s.stat[POPSTAT_ON_TARGET] = (uint16_t)(side == 0 ? 5 : 3);
        s.stat[POPSTAT_CORNERS] = (uint16_t)(side == 0 ? 4 : 2);
        s.possession = side == 0 ? 54 : 46;
        s.goalNumber = 1;
        s.goalCount = 1;
    }
    std::printf("slot %d: show over %d frames", slot, show);
    if (hideAt >= 0)
        std::printf(", hide over %d frames at step %d", hide, hideAt);
    std::printf("\n");
    // The event takes an address and a byte count, so the value is copied to a variable that is
    // exactly the 4 bytes announced.
    const int32_t showFrames = show;
    EVENT_post(EVENT_POPUP_SHOW, &showFrames, 4);
    // Each pass posts a hide that is due, prints, then updates. The block for step N therefore
    // shows the popup after N updates, and step 0 shows it before the first.
    for (int step = 0; step < steps; step++) {
        if (step == hideAt) {
            const int32_t hideFrames = hide;
            EVENT_post(EVENT_POPUP_HIDE, &hideFrames, 4);
        }
        printStep(step, only);
        POPUP_update();
    }
    // Shows the result of the last update, which the loop does not print. A run of 100 steps thus
    // gives 101 blocks, 0 to 100, and --steps 0 still gives one.
    printStep(steps, only);
    POPUP_purge();
    return 0;
}
