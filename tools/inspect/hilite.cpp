// hilite: highlight files from the command line. "save" plays a match as
// the game does with its front end skipped and saves its replay as a
// highlight slot, "show" prints what a highlight file holds and whether it
// is whole, "load" loads a slot as the game does before a replay.
#include "cmn/bytes.h"
#include "cmn/mem.h"
#include "data/dbteam.h"
#include "data/feio.h"
#include "data/matchsetup.h"
#include "frontend/hilite.h"
#include "pc/sys.h"
#include "pc/timer.h"
#include "pc/userdir.h"
#include "render/ber.h"
#include "shell/frameloop.h"
#include "shell/game.h"
#include "shell/matchrun.h"
#include "shell/session.h"
#include "tools/common/tooldata.h"
#include "tools/common/toolfile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The caller picks the stream: stdout when help was asked for, stderr when the command is missing.
void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: hilite save DIR N --ticks T [--game GAMEDIR] [-KEY=value ...]\n"
                 "       hilite show FILE\n"
                 "       hilite load DIR N [--game GAMEDIR] [-KEY=value ...]\n"
                 "\n"
                 "Highlight files: the replay of a match saved in a slot (0..98) of the user's\n"
                 "folder, as DIR/user/hiliteNN.sav.\n"
                 "\n"
                 "  save   plays a quick match the way the game does when its front end is skipped\n"
                 "         (-SKIP_FE=1: the same start-up, data, settings and simulation steps,\n"
                 "         drawn by the null driver, with a hand-driven timer) for T ticks (one tick\n"
                 "         a simulation step), then saves the replay buffer and the match scene as\n"
                 "         slot N, as the game's save page does. Prints the result: 1 saved, -1 not\n"
                 "         written, -2 nothing recorded or no memory.\n"
                 "  show   prints a highlight file: its header (match text, slot name, teams), the\n"
                 "         magic, the checksum (ok or bad), the replay's frames and the two teams\n"
                 "         of its match scene. Exits 1 when the file is no whole highlight or its\n"
                 "         header's texts hold characters no entry gives (controls, ';').\n"
                 "  load   starts the game's data and loads slot N as the next match's replay.\n"
                 "         Prints the result: 1 loaded, -1 missing or not a highlight, -2 damaged\n"
                 "         (checksum) or a match scene whose teams the database lacks.\n"
                 "\n"
                 "Options:\n"
                 "  --ticks T       save: the ticks the match plays before it is saved (1..200000)\n"
                 "  --game GAMEDIR  the game's folder, which holds data/ (default: this build's)\n"
                 "  -KEY=value      a setting, as on the game's command line\n");
}

// Filled by main from the command line. Only startGame changes it later, when it puts the default
// folder into an empty game. The settings keep their leading dash, since they are passed on as
// whole arguments.
struct Options {
    std::string command;
    std::string dir;
    std::string file;
    int slot = -1;
    int ticks = 0;
    std::string game;
    std::vector<std::string> settings;
};

Options opt;
// Simulation steps played so far, raised by onStep and compared with the wanted ticks in onPass.
int steps;
// -99 means no save has been tried. It must stay different from each result FEIO_saveReplay can
// give, because onPass and runSave both test it to save exactly once.
int saveResult = -99;

// Accepts a decimal number only if it fills the whole text and lies in lo..hi, so "", "12x" and
// "200001" for a limit of 200000 all fail. On failure out keeps its old value.
bool parseNumber(const char *text, int lo, int hi, int &out)
{
    char *end = nullptr;
    // strtol reports overflow through errno but does not clear it on success, so a stale error
    // would reject a good number.
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || errno || v < lo || v > hi)
        return false;
    out = (int)v;
    return true;
}

// A 16-bit text of at most n units as UTF-8, control characters as '?'.
std::string utf8(const uint8_t *units, int n)
{
    std::u16string text;
    for (int i = 0; i < n; i++) {
        const uint16_t c = bytes::getLE16(units + 2 * i);
        if (!c)
            break;
        text += c < 32 || (c >= 0xD800 && c < 0xE000) ? u'?' : (char16_t)c;
    }
    return TOOL_utf8(text.c_str(), text.size());
}

// The header's texts: the match ("Home v Away", 34 units from 0) and the
// slot's name (16 units from 68), each ended by a zero unless it fills its
// field.
enum { MATCH_TEXT_AT = 0, MATCH_TEXT_UNITS = 34, NAME_AT = 68, NAME_UNITS = 16 };

// Writes the whole field: a short text is padded with zeros, a long one is cut at units and then
// has no ending zero. Readers must therefore stop at the field's length, as utf8 does.
void putText(uint8_t *at, int units, const std::u16string &text)
{
    for (int i = 0; i < units; i++)
        bytes::putLE16(at + 2 * i, i < (int)text.size() ? text[(size_t)i] : 0);
}

// Looks the side's team up in the database, so it works only after startGame and once the match
// setup holds the teams. A team that is not found gives "?" and the save still goes on.
std::u16string teamName(int side)
{
    TeamInfo team;
    if (!DB_getTeam(&team, (uint32_t)MATCHSETUP_sides[side].teamId, 0))
        return u"?";
    std::u16string name;
    // A name that fills its 22 units has no ending zero, hence the bound. Two such names with " v
    // " make 47 units, of which putText keeps 34: the home name, the separator and 9 units of the
    // away name.
    for (int i = 0; i < 22 && team.name[i]; i++)
        name += team.name[i];
    return name;
}

void saveNow()
{
    // Zeroed first, so everything besides the two texts reaches FEIO_saveReplay as zero.
    uint8_t header[HILITE_HEADER_BYTES] = {};
    putText(header + MATCH_TEXT_AT, MATCH_TEXT_UNITS, teamName(0) + u" v " + teamName(1));
    char name[32];
    // Slot 7 gives "Highlight 07", 12 of the field's 16 units.
    std::snprintf(name, sizeof name, "Highlight %02d", opt.slot);
    putText(header + NAME_AT, NAME_UNITS, std::u16string(name, name + std::strlen(name)));
    saveResult = FEIO_saveReplay(opt.slot, header);
}

void onStep() { steps++; }

// Runs from BE_run's loop and saves while the match is still up, then asks the session to quit.
// The test is >= so that a pass which takes steps beyond the wanted count still triggers the save,
// and the -99 test stops a second one.
void onPass(int, int)
{
    if (steps >= opt.ticks && saveResult == -99) {
        saveNow();
        SESSION_setExitCode(SESSION_EXIT_QUIT);
    }
}

// The game's start-up as far as the front end's system (data, database,
// user files), with the user's folder in DIR/user.
bool startGame(const char *argv0)
{
    std::error_code ec;
    // Made absolute before the current folder changes below; a relative DIR would otherwise end up
    // inside the game's folder.
    const std::filesystem::path user = std::filesystem::absolute(opt.dir, ec) / "user";
    std::filesystem::create_directories(user, ec);
    if (ec) {
        std::fprintf(stderr, "hilite: cannot make %s\n", user.string().c_str());
        return false;
    }
    if (opt.game.empty())
        opt.game = MATCHRUN_defaultGame(argv0);
    // From here on relative paths start at the game's folder, which the data check and the null
    // driver's path below rely on.
    std::filesystem::current_path(opt.game, ec);
    if (ec || !std::filesystem::is_directory("data", ec)) {
        std::fprintf(stderr, "hilite: no game data in %s (run the build, or give --game)\n", opt.game.c_str());
        return false;
    }
    USERDIR_set(user.string().c_str());
    const std::string module = std::filesystem::absolute("karven/null.so").string();
    setenv("KARVEN_DRIVERNAME", module.c_str(), 1);
    setenv("KARVEN_NULL_MODES", "640x480x32,640x480x16", 1);
    // The last argument 0 keeps a value already in the environment, while the two driver variables
    // above are overwritten.
    setenv("SDL_VIDEODRIVER", "dummy", 0);

    // Static, because the pointers given to GAME_setArguments point into these strings and must
    // stay valid after this function returns.
    static std::vector<std::string> args;
    args.push_back(argv0);
    args.push_back("-SKIP_FE=1");
    args.push_back("-INSTALL DIR=" + std::filesystem::current_path(ec).string());
    args.push_back("-AUDIO=0");
    args.push_back("-VIDEO=0");
    args.push_back("-RENDER_EVERY_AI_FRAME=1");
    args.push_back("-WINDOWED=1");
    args.push_back("-RESOLUTION=640x480x32");
    for (const std::string &s : opt.settings)
        args.push_back(s);
    // Collected only once args is complete: a later push_back could move the strings and leave the
    // pointers dangling.
    static std::vector<char *> argp;
    for (std::string &s : args)
        argp.push_back(s.data());
    // Ends the list as argv does. The count passed below is args.size(), which leaves this entry
    // out.
    argp.push_back(nullptr);

    // A guard of its own: the game's guard would hand the run to a game
    // already running.
    const std::string guard = "hilite-" + std::to_string((long)getpid());
    SYS_singleinstance(guard.c_str());
    GAME_setArguments((int)args.size(), argp.data());
    GAME_initSystem();
    TIMER_testMode(1);
    FE_startup();
    return true;
}

// Takes the match through its whole life in order: start, front end, match, save, teardown. The
// exit code follows the save alone, so a match that ended early but was saved still gives 0.
int runSave(const char *argv0)
{
    if (!startGame(argv0))
        return 1;
    GAME_loadAdboards();
    // Entered and left at once, with nothing run in between, so the match follows directly.
    FE_enter();
    FE_leave();
    BE_enter();
    BE_setUnpaced(1);
    // Both hooks must be in place before BE_run, since onStep does the counting and onPass ends
    // the run.
    BE_setStepHook(onStep);
    BE_setPassHook(onPass);
    BE_run();
    BE_setPassHook(nullptr);
    BE_setStepHook(nullptr);
    // The match finished before the wanted ticks, so onPass never saved. What was recorded is
    // saved here, before BE_leave takes the match down.
    if (saveResult == -99) {
        std::fprintf(stderr, "hilite: the match ended after %d ticks, before %d\n", steps, opt.ticks);
        saveNow();
    }
    char name[64];
    HILITE_fileName(name, sizeof name, opt.slot);
    std::printf("hilite: %d ticks played; slot %d (%s) saved: %d\n", steps, opt.slot, name, saveResult);
    BE_leave();
    GAME_purgeAdboards();
    FE_purge();
    std::fflush(stdout);
    return saveResult == 1 ? 0 : 1;
}

// Needs the full start-up even though no match is played, because the load checks the scene's
// teams against the database.
int runLoad(const char *argv0)
{
    if (!startGame(argv0))
        return 1;
    const int result = HILITE_load(opt.slot);
    // Any result besides 1 and -1 is reported as damaged.
    const char *meaning = result == 1    ? "loaded"
                          : result == -1 ? "missing or not a highlight"
                                         : "damaged, or its teams are not in the database";
    std::printf("hilite: slot %d: %d (%s)\n", opt.slot, result, meaning);
    // No match follows to use the loaded replay, so the source is cleared before the purge.
    SESSION_setReplaySource(nullptr);
    FE_purge();
    std::fflush(stdout);
    return result == 1 ? 0 : 1;
}

// Works on the file's bytes alone, without starting the game. After the size check it prints
// everything even if the magic or checksum is bad, and the faults only decide the exit code at the
// end.
int runShow()
{
    std::vector<uint8_t> f;
    if (!TOOL_readFile(opt.file, f)) {
        std::fprintf(stderr, "hilite: cannot read %s: %s\n", opt.file.c_str(), TOOL_readError().c_str());
        return 1;
    }
    std::printf("file: %s, %zu bytes", opt.file.c_str(), f.size());
    // Everything below reads at fixed offsets without further checks, so a file of another size
    // must stop here.
    if (f.size() != (size_t)HILITE_FILE_BYTES) {
        std::printf(" (bad: a highlight has %d)\n", (int)HILITE_FILE_BYTES);
        return 1;
    }
    std::printf("\n");
    const uint8_t *h = f.data();
    std::printf("match: %s\n", utf8(h + MATCH_TEXT_AT, MATCH_TEXT_UNITS).c_str());
    std::printf("name: %s\n", utf8(h + NAME_AT, NAME_UNITS).c_str());
    // These numbers start where the name field ends: 68 + 16 units of 2 bytes = 100.
    std::printf("header: competition %d, groups %u and %u, teams %u and %u\n", (int32_t)bytes::getLE32(h + 100),
                bytes::getLE16(h + 104), bytes::getLE16(h + 106), bytes::getLE16(h + 108), bytes::getLE16(h + 110));
    const uint32_t magic = bytes::getLE32(h + HILITE_MAGIC_AT);
    const bool magicOk = magic == HILITE_MAGIC;
    std::printf("magic: 0x%08X (%s)\n", magic, magicOk ? "ok" : "bad");
    // The texts are judged only when the magic matches; otherwise the bad magic already fails the
    // file.
    const char *textFault = magicOk ? FEIO_replayHeaderFault(h) : nullptr;
    if (textFault)
        std::printf("header text: bad (the file %s)\n", textFault);
    // The full 32 stored bits are compared, and a mismatch prints all eight digits, so stray high
    // bits show up.
    const uint32_t stored = bytes::getLE32(h + HILITE_CHECK_AT), computed = HILITE_checksum(h);
    const bool checkOk = stored == computed;
    if (checkOk)
        std::printf("checksum: 0x%04X (ok)\n", computed);
    else
        std::printf("checksum: stored 0x%08X, computed 0x%04X (bad)\n", stored, computed);
    std::printf("replay: %u frames\n", bytes::getLE32(h + HILITE_REPLAY_AT));
    MatchSceneRecord scene;
    BER_readSceneRecord(h + HILITE_SCENE_AT, &scene);
    std::printf("teams: home %u, away %u\n", scene.homeTeamId, scene.awayTeamId);
    return magicOk && !textFault && checkOk ? 0 : 1;
}

} // namespace

// Exit codes: 0 for success, 1 when the command itself failed, 2 for a wrong command line. Options
// and plain words may come in any order, since the words are gathered first and read after the
// loop.
int main(int argc, char **argv)
{
    std::vector<std::string> words;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        // Moves i past the value it returns, so the loop does not read that value as an option or
        // word. Exits with 2 when nothing follows.
        auto next = [&]() -> const char * {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "hilite: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--ticks") {
            if (!parseNumber(next(), 1, 200000, opt.ticks)) {
                std::fprintf(stderr, "hilite: --ticks wants 1..200000\n");
                return 2;
            }
        } else if (a == "--game") {
            opt.game = next();
        } else if (a.size() > 1 && a[0] == '-' && a[1] != '-' && a.find('=') != std::string::npos) {
            // Only a single dash with a '=' counts as a setting. "--x=1" and "-x" fall through to
            // the unknown option error, while a lone "-" is taken as a word.
            opt.settings.push_back(a);
        } else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "hilite: unknown option %s (see --help)\n", a.c_str());
            return 2;
        } else {
            words.push_back(a);
        }
    }
    if (words.empty()) {
        usage(stderr);
        return 2;
    }
    opt.command = words[0];
    if (opt.command == "show") {
        if (words.size() != 2) {
            std::fprintf(stderr, "hilite: show wants one FILE\n");
            return 2;
        }
        opt.file = words[1];
        return runShow();
    }
    if (opt.command != "save" && opt.command != "load") {
        std::fprintf(stderr, "hilite: unknown command %s (save, show or load)\n", opt.command.c_str());
        return 2;
    }
    // The count is tested first, so words[2] is read only when it exists.
    if (words.size() != 3 || !parseNumber(words[2].c_str(), 0, HILITE_SLOTS - 1, opt.slot)) {
        std::fprintf(stderr, "hilite: %s wants DIR and a slot 0..%d\n", opt.command.c_str(), HILITE_SLOTS - 1);
        return 2;
    }
    opt.dir = words[1];
    // 0 can only mean that --ticks was not given, since parseNumber accepts nothing below 1.
    if (opt.command == "save" && opt.ticks <= 0) {
        std::fprintf(stderr, "hilite: save wants --ticks T\n");
        return 2;
    }
    const int rc = opt.command == "save" ? runSave(argv[0]) : runLoad(argv[0]);
    SYS_exit(rc);
}
