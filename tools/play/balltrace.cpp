// balltrace: flies the ball from a point with a launch velocity and spin on
// the game's pitch with the game's ball keys, and prints the ball's position
// and path flags tick by tick, then the landing, apex, goal and out ticks.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cmn/big.h"
#include "cmn/config.h"
#include "match/ball.h"
#include "match/ballcoll.h"
#include "match/ballflight.h"
#include "match/ballkick.h"
#include "match/balltab.h"
#include "match/pitch.h"
#include "match/records.h"
#include "shell/event.h"
#include "shell/options.h"
#include "tools/common/toolargs.h"
#include "tools/common/toolfile.h"

namespace {

// Writes to stdout for --help and to stderr when the arguments are wrong or incomplete.
void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: balltrace --from X,Y,Z --vel VX,VY,VZ [--spin S] [--ticks N] [options]\n"
                 "       balltrace --kick TYPE --to X,Z [--power P] [--from X,Y,Z] [options]\n"
                 "\n"
                 "Launches the ball from X,Y,Z (world units, 48 to the yard; x across, y up,\n"
                 "z along the pitch, the goals at z = +-half the pitch length) with a velocity in\n"
                 "units per tick and a spin (1.0 = 65536 in 16.16; positive curls a ball moving\n"
                 "along +z toward +x), plays N ticks (default 180) and prints every tick's\n"
                 "position and path flags, then the landing, apex, goal and out ticks.\n"
                 "\n"
                 "  --kick TYPE      launches with a launcher instead of --vel: ground (along the\n"
                 "                   ground, arriving after --arrive ticks), lob (through the air to\n"
                 "                   the target in --arrive ticks), height (over --peak to the\n"
                 "                   target), speed (at --power units a tick), shot (--power is the\n"
                 "                   power-meter reading 0..1; without it 30.0; --peak for a lob\n"
                 "                   shot), penalty (a shot at a penalty, 25.0), lofted (rolled up to\n"
                 "                   480 units, from the roll table beyond), bounce (a bounce-table\n"
                 "                   lob), table (a roll-table launch for fast long passes)\n"
                 "  --to X,Z         the kick's target point (whole units)\n"
                 "  --to-height H    the target's height (lob, height, speed, shot; default 0)\n"
                 "  --power P        see --kick\n"
                 "  --arrive N       flight ticks of ground, lob, bounce and table kicks\n"
                 "                   (default: the distance / 12)\n"
                 "  --peak H         the apex height of height and shot kicks\n"
                 "  --grade G        the kicker's shooting grade 0..6 (default 6)\n"
                 "  --walls          the walled pitch (special flag 0 of the match settings)\n"
                 "  --rain           the wet-weather bounce and rolling constants\n"
                 "  --stadium N      stadium 0..4 (where the touchline boards stand)\n"
                 "  --data DIR       the game data folder holding cmn/ini.big\n"
                 "                   (default: ../data beside this tool)\n"
                 "  --set KEY=VALUE  overrides a configuration key (repeatable)\n"
                 "  --quiet          the summary only\n"
                 "\n"
                 "example: balltrace --from 0,0,2180 --vel 7.5,6.6,24 --ticks 60\n"
                 "         (a shot from the penalty spot toward the top corner)\n"
                 "         balltrace --kick shot --from 0,0,1800 --to 150,2600 --power 0.9\n");
}

// Accepts exactly three finite numbers with commas between them. "1,2" fails because the text ends
// where a comma is needed, and "1,2,3,4" fails because something follows the third number. On
// failure out may already be partly overwritten.
bool parseTriple(const char *text, double out[3])
{
    char *end = nullptr;
    for (int i = 0; i < 3; i++) {
        out[i] = std::strtod(text, &end);
        // strtod leaves end at the start when it finds no number. It also accepts "inf" and "nan",
        // which the second test turns away.
        if (end == text || !std::isfinite(out[i]))
            return false;
        if (i < 2) {
            if (*end != ',')
                return false;
            text = end + 1;
        }
    }
    return *end == '\0';
}

// Follows the same rules as parseTriple for two numbers: one comma, nothing left over and no
// infinite values.
bool parsePair(const char *text, double out[2])
{
    char *end = nullptr;
    out[0] = std::strtod(text, &end);
    if (end == text || *end != ',' || !std::isfinite(out[0]))
        return false;
    const char *second = end + 1;
    out[1] = std::strtod(second, &end);
    return end != second && *end == '\0' && std::isfinite(out[1]);
}

// The whole text has to be a number, so "12x" is refused. The output is written even on failure,
// so the result must be checked before the value is used.
bool parseNumber(const char *text, double *out)
{
    char *end = nullptr;
    *out = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(*out);
}

// Rounds to the nearest 1/65536 with floor, which also works below zero: -1.5 gives -98304. Values
// outside the 32-bit range are held at its ends, so 40000 becomes 2147483647 instead of
// 2621440000.
Fixed toFixed(double v)
{
    double f = std::floor(v * 65536.0 + 0.5);
    // Clamped while still a double, because converting an out-of-range double to an integer is
    // undefined in C++.
    if (f > 2147483647.0)
        f = 2147483647.0;
    if (f < -2147483648.0)
        f = -2147483648.0;
    return (Fixed)f;
}

double units(Fixed v)
{
    return v / 65536.0;
}

// Lists the names of all set flags with single spaces between them, first those of the table in
// table order and then the net kinds. No flags gives an empty string.
std::string flagNames(uint32_t f)
{
    static const struct {
        uint32_t bit;
        const char *name;
    } names[] = {
        {PATHFLAG_OUT, "out"},          {PATHFLAG_GOAL, "GOAL"},
        {PATHFLAG_BOUNCE, "bounce"},     {PATHFLAG_PENALTY_AREA, "box"},
        {PATHFLAG_GOAL_AREA, "6yd"},     {PATHFLAG_FALLING, "falling"},
        {PATHFLAG_CROSS_120, "y120"},    {PATHFLAG_CROSS_76, "y76"},
        {PATHFLAG_POST, "POST"},         {PATHFLAG_BAR, "BAR"},
        {PATHFLAG_WALL, "wall"},         {PATHFLAG_IN_NET, "in-net"},
        {PATHFLAG_APEX, "apex"},         {PATHFLAG_ROLLING, "rolling"},
        {PATHFLAG_OUT_AFTER_GOAL, "out-after-goal"},
    };
    // Indexed by the distance of the bit from PATHFLAG_NET_KIND1. The two side entries share one
    // name, so the output does not tell them apart.
    static const char *nets[8] = {"net-roof-in", "net-side-in", "net-side-in", "net-back-in",
                                  "net-roof-out", "net-side-out", "net-side-out", "net-back-out"};
    std::string s;
    for (const auto &n : names)
        if (f & n.bit) {
            if (!s.empty())
                s += ' ';
            s += n.name;
        }
    // The eight net kinds lie on consecutive bits: k = 3 tests the bit three places above the
    // first and adds "net-back-in".
    for (int k = 0; k < 8; k++)
        if (f & (PATHFLAG_NET_KIND1 << k)) {
            if (!s.empty())
                s += ' ';
            s += nets[k];
        }
    return s;
}

// The shipped keys: every member of the ini archive.
bool loadIni(const std::string &path)
{
    std::vector<uint8_t> image;
    // An empty image counts as a failure here, before the parser sees it.
    if (!TOOL_readFile(path, image) || image.empty())
        return false;
    // Only a negative result is a failure; an archive that parses to no entries is accepted.
    return CONFIG_parsearchive(image.data(), image.size(), nullptr) >= 0;
}

// At 262,144 bytes the block is kept in static storage rather than on the stack of main.
alignas(8) unsigned char configBlock[1 << 18];

// The kicker of --kick: player 9 of team 0, a human's player (so that no
// computer-team draws are made), with the power reading of --power.
constexpr int KICKER = 9;
// Says whether powerReading holds a meter reading. While it is false, kickPower reports that there
// is none.
bool havePower = false;
Fixed powerReading = 0;

// Returns 0 and leaves the output alone when no reading was given. The player argument is ignored,
// because only KICKER ever kicks here.
int kickPower(int, Fixed *value)
{
    if (!havePower)
        return 0;
    *value = powerReading;
    return 1;
}
// This and the next two hooks stand in for controllers, animation and indicators, which a single
// ball in flight does not have. They change no state.
void forgetKicker(int) {}
int noAnimation(int)
{
    return -1;
}
void noIndicator(int, int, int) {}

// The names that --kick accepts. The chain of launchers in main sends every name it does not
// compare to the shot branch, so a name added here needs a branch of its own there.
const char *const kickTypes[] = {"ground", "lob", "height", "speed", "shot", "penalty", "lofted", "bounce", "table"};

// A negative tick means that the event did not happen and prints "none". Labels are padded to nine
// characters so that the summary lines up.
std::string formatTick(const char *label, int tick)
{
    char buf[64];
    if (tick < 0)
        std::snprintf(buf, sizeof buf, "%-9s none", label);
    else
        std::snprintf(buf, sizeof buf, "%-9s %d", label, tick);
    return buf;
}

} // namespace

// Checks the arguments, loads the keys, builds just enough of a match for one ball, launches it by
// velocity or by a launcher, then plays the ticks while collecting events for the summary. Bad
// arguments end with status 2 and unreadable keys with status 1.
int main(int argc, char **argv)
{
    // The tick count is read as a double so that it can share parseNumber; it becomes an int once
    // it is known to be whole.
    double from[3] = {0, 0, 0}, vel[3] = {0, 0, 0}, spin = 0, ticksD = 180;
    // -1 marks power and arrive as not given. Negative input is refused for both, so the marker
    // cannot be confused with a value.
    double to[2] = {0, 0}, toHeight = 0, power = -1, arrive = -1, peak = 0, grade = 6;
    std::string kick;
    bool haveTo = false;
    bool haveFrom = false, haveVel = false, walls = false, rain = false, quiet = false;
    int stadium = 0;
    std::string dataDir;
    std::vector<std::string> sets;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        // i is captured by reference, because the loop relies on this call to step past the value
        // it returns.
        auto value = [&]() -> const char * { return TOOL_optionValue(argc, argv, i, "balltrace", usage); };
        // Ends the program, so the branches below need no path for a value that failed its check.
        auto bad = [&](const char *v) {
            std::fprintf(stderr, "balltrace: bad value for %s: \"%s\"\n", a.c_str(), v);
            std::exit(2);
        };
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--from") {
            const char *v = value();
            if (!parseTriple(v, from))
                bad(v);
            haveFrom = true;
        } else if (a == "--vel") {
            const char *v = value();
            if (!parseTriple(v, vel))
                bad(v);
            haveVel = true;
        } else if (a == "--kick") {
            kick = value();
            bool known = false;
            // Compares the text and not the pointers, because kick is a std::string.
            for (const char *t : kickTypes)
                known |= kick == t;
            if (!known)
                bad(kick.c_str());
        } else if (a == "--to") {
            const char *v = value();
            // 30000 stays below 32767, the largest whole number that a signed 16.16 value can
            // hold.
            if (!parsePair(v, to) || std::fabs(to[0]) > 30000 || std::fabs(to[1]) > 30000)
                bad(v);
            haveTo = true;
        } else if (a == "--to-height") {
            const char *v = value();
            if (!parseNumber(v, &toHeight) || std::fabs(toHeight) > 30000)
                bad(v);
        } else if (a == "--power") {
            const char *v = value();
            if (!parseNumber(v, &power) || power < 0 || power > 1000)
                bad(v);
        } else if (a == "--arrive") {
            const char *v = value();
            // The comparison with floor refuses fractions such as 12.5, because the value is later
            // cast to int.
            if (!parseNumber(v, &arrive) || arrive < 0 || arrive > 100000 || arrive != std::floor(arrive))
                bad(v);
        } else if (a == "--peak") {
            const char *v = value();
            if (!parseNumber(v, &peak) || peak < 0 || peak > 30000)
                bad(v);
        } else if (a == "--grade") {
            const char *v = value();
            if (!parseNumber(v, &grade) || grade < 0 || grade > 6 || grade != std::floor(grade))
                bad(v);
        } else if (a == "--spin") {
            const char *v = value();
            if (!parseNumber(v, &spin))
                bad(v);
        } else if (a == "--ticks") {
            const char *v = value();
            if (!parseNumber(v, &ticksD) || ticksD < 1 || ticksD > 100000 || ticksD != std::floor(ticksD))
                bad(v);
        } else if (a == "--stadium") {
            const char *v = value();
            double s;
            if (!parseNumber(v, &s) || s < 0 || s > 4 || s != std::floor(s))
                bad(v);
            stadium = (int)s;
        } else if (a == "--walls") {
            walls = true;
        } else if (a == "--rain") {
            rain = true;
        } else if (a == "--quiet") {
            quiet = true;
        } else if (a == "--data") {
            dataDir = value();
        } else if (a == "--set") {
            const char *v = value();
            // There must be at least one character before the equals sign. The value after it may
            // be empty.
            if (!std::strchr(v, '=') || v[0] == '=')
                bad(v);
            sets.push_back(v);
        } else {
            std::fprintf(stderr, "balltrace: unknown argument \"%s\"\n", a.c_str());
            usage(stderr);
            return 2;
        }
    }
    // A kick works out its own velocity, so it needs a target and excludes --vel. Its start may be
    // left out and is then the origin. Without a kick both the start and the velocity are
    // required.
    if (!kick.empty()) {
        if (!haveTo) {
            std::fprintf(stderr, "balltrace: --kick needs --to X,Z\n");
            usage(stderr);
            return 2;
        }
        if (haveVel) {
            std::fprintf(stderr, "balltrace: give either --kick or --vel\n");
            return 2;
        }
    } else if (!haveFrom || !haveVel) {
        std::fprintf(stderr, "balltrace: --from and --vel are needed\n");
        usage(stderr);
        return 2;
    }
    // Covers the start and the velocity in one loop after parsing. The spin has no range test of
    // its own and is only held to the 32-bit range by toFixed.
    for (int i = 0; i < 3; i++)
        if (std::fabs(from[i]) > 30000 || std::fabs(vel[i]) > 1000) {
            std::fprintf(stderr, "balltrace: the point or the velocity is out of range\n");
            return 2;
        }
    int ticks = (int)ticksD;

    // Configuration: the shipped keys, then the overrides.
    CONFIG_init(2000, configBlock, sizeof configBlock);
    // For a tool at /x/tools/balltrace the default is /x/data. The error code overload reports a
    // failed lookup without throwing, and the name "data" in the current folder is then used.
    if (dataDir.empty()) {
        std::error_code ec;
        std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", ec);
        dataDir = ec ? std::string("data") : (self.parent_path().parent_path() / "data").string();
    }
    std::string ini = dataDir + "/cmn/ini.big";
    if (!loadIni(ini)) {
        std::fprintf(stderr, "balltrace: cannot read the ball keys from %s (use --data DIR)\n", ini.c_str());
        return 1;
    }
    // Applied after the archive so that they replace its values. Only the first equals sign splits
    // the text: "a=b=c" sets key A to "b=c".
    for (const std::string &s : sets) {
        size_t eq = s.find('=');
        std::string key = s.substr(0, eq);
        CONFIG_upper(key.data());
        CONFIG_settext(key.c_str(), s.c_str() + eq + 1);
    }

    // A match of one ball: the pitch, the settings, open play.
    OPTIONS_init();
    GameOptions *options = OPTIONS_getCurrent();
    // Walls, weather and stadium are chosen before the pitch and the ball constants are set up, so
    // that those steps can take them into account.
    OPTIONS_setSpecialFlag0(options, walls ? 1 : 0);
    OPTIONS_setMatchWeather(options, rain ? 1 : 0);
    OPTIONS_setMatchStadium(options, stadium);
    PITCH_clear();
    PITCH_initFromConfig();
    // Starts from zeroed records, so only the fields set below differ from zero.
    std::memset(&AI_state, 0, sizeof AI_state);
    std::memset(&AI_clock, 0, sizeof AI_clock);
    AI_state.playState = PLAYSTATE_IN_PLAY;
    for (int t = 0; t < 2; t++) {
        AI_teams[t].index = t;
        AI_teams[t].side = t;
        AI_teams[t].opponent = t ^ 1;
    }
    // Loaded only after the archive, the overrides and the match settings, because --set and
    // --rain are meant to change these constants.
    BALL_loadConstants();
    BALL_init();

    // A reference to the live ball, so the reads below follow each step without fetching the state
    // again.
    BallState &b = BALL_state;
    FixVec3 start{toFixed(from[0]), toFixed(from[1]), toFixed(from[2])};
    // The ball has to be in place before the launch, since the distance to a kick's target is
    // measured from its position.
    BALL_placeFixed(&start, 0);
    std::string kickLine;
    if (kick.empty()) {
        BALL_startFlight(&b.path, toFixed(vel[0]), toFixed(vel[1]), toFixed(vel[2]), toFixed(spin), -1);
    } else {
        // The player records are one flat array, team after team. With eleven to a team, entry 13
        // is index 2 of team 1. The receiver is set to AI_NONE because the default 0 would name a
        // player.
        for (int i = 0; i < AI_PLAYERS; i++) {
            AI_players[i].team = i / AI_TEAM_PLAYERS;
            AI_players[i].index = i % AI_TEAM_PLAYERS;
            AI_players[i].kickState.receiver = AI_NONE;
        }
        // Both teams are marked as having a human controller. Their slots are emptied explicitly,
        // since zero would again be a valid player index.
        for (int t = 0; t < 2; t++) {
            AI_teams[t].humanControllers = 1;
            for (int &s : AI_teams[t].slots)
                s = AI_NONE;
        }
        AI_state.restartTaker = AI_NONE;
        AI_players[KICKER].attribs[BALL_ATTRIB_SHOOTING] = (uint8_t)grade;
        // For a speed kick --power is a speed in units per tick and not a meter reading, so it is
        // kept away from the power hook.
        havePower = power >= 0 && kick != "speed";
        powerReading = toFixed(power);
        BallKickHooks kh{kickPower, forgetKicker, noAnimation, noIndicator};
        BALL_setKickHooks(&kh);

        // The target is rounded to whole units. --to gives x and z, and the height goes between
        // them as y.
        WorldPos target{(int32_t)std::lround(to[0]), (int32_t)std::lround(toHeight), (int32_t)std::lround(to[1])};
        GeomVector vec{};
        GEOM_vectorExact(&b.pos, &target, &vec);
        // A target 600 units away gets 50 ticks. One only 4 units away would round to 0 and is
        // raised to 1. A value from --arrive is used as given.
        int ticksTo = arrive >= 0 ? (int)arrive : std::max(1, (int)std::lround(vec.dist / 12.0));
        Fixed s = toFixed(spin);
        // Stays 0 for the lofted, bounce and table launchers, whose calls below give back no
        // flags.
        int flags = 0;
        if (kick == "ground")
            flags = BALL_kickGround(KICKER, &target, ticksTo, 0);
        else if (kick == "lob")
            flags = BALL_kickLob(KICKER, &target, ticksTo, s, 1);
        else if (kick == "height")
            flags = BALL_kickToHeight(KICKER, &target, s, 0, (int32_t)std::lround(peak), 1);
        else if (kick == "speed")
            flags = BALL_kickAtSpeed(KICKER, &target, toFixed(power < 0 ? 20.0 : power), s, 1);
        else if (kick == "lofted")
            BALL_kickLofted(KICKER, &vec, s);
        else if (kick == "bounce")
            BALL_kickBounceLob(KICKER, &target, ticksTo, 0, s, 3);
        else if (kick == "table")
            BALL_kickFromTable(KICKER, &target, ticksTo, s, 3);
        else {
            // A penalty uses the same launcher as a shot and differs only in the play state, which
            // has to be set before the call and stays set through the flight.
            if (kick == "penalty")
                AI_state.playState = PLAYSTATE_PENALTY_KICK;
            flags = BALL_kickShot(KICKER, &vec, (int32_t)std::lround(peak), target.y, s, 1);
        }
        char line[256];
        // Formatted right after the launch, because the first tick already changes the velocity.
        // The text is kept and printed below the launch line.
        std::snprintf(line, sizeof line,
                      "kick %s to (%d, %d, %d), %d units: velocity (%.3f, %.3f, %.3f), speed %.3f, flags %d%s, "
                      "arrival tick %d\n",
                      kick.c_str(), target.x, target.y, target.z, vec.dist, units(b.velocity.x), units(b.velocity.y),
                      units(b.velocity.z), std::hypot(units(b.velocity.x), units(b.velocity.z)), flags,
                      flags & BALLKICK_LIMITED ? " (limited)" : "", b.arrivalTick);
        kickLine = line;
    }

    const PitchGeometry &g = PITCH_geometry;
    std::printf("pitch %d x %d, goal lines at z = +-%d; gravity %.4f, drag %.4f/%.4f, rolling %.4f\n", g.width,
                g.length, g.halfLength, units(b.gravityFixed), units(b.dragXZ), units(b.dragY),
                units(b.rollFactor));
    // Taken from the stored path and not from the arguments, so it also shows the velocity that a
    // launcher worked out.
    std::printf("launch from (%.2f, %.2f, %.2f) at (%.3f, %.3f, %.3f) spin %.4f%s%s\n", units(b.path.launchPos.x),
                units(b.path.launchPos.y), units(b.path.launchPos.z), units(b.path.launchVel.x),
                units(b.path.launchVel.y), units(b.path.launchVel.z), units(b.path.launchSpin), walls ? ", walls" : "",
                rain ? ", rain" : "");
    if (!kickLine.empty())
        std::printf("%s", kickLine.c_str());
    if (!quiet)
        std::printf("%5s %10s %10s %10s  %s\n", "tick", "x", "y", "z", "flags");

    // -1 stands for "has not happened". Each tick is stored only while its variable is negative,
    // so a later bounce or goal does not replace the first.
    int firstBounce = -1, stop = -1, goal = -1, out = -1, frame = -1;
    WorldPos landing{0, 0, 0};
    std::vector<std::pair<int, int32_t>> apexes;
    // Starts at the launch height, so a ball that only falls reports the height it was launched
    // from.
    int32_t top = b.pos.y;
    for (int t = 0; t < ticks; t++) {
        // What a step of one tick does: predict ahead, then play.
        AI_clock.frameCount++;
        // The prediction has to come before the step, so that the path ahead is filled when the
        // ball is moved along it. The frame count is raised by hand because no simulation step
        // runs here.
        BALL_predict(&b, &b.path, 8);
        BALL_step(&b, 1);
        uint32_t f = b.pathFlags;
        if (!quiet)
            std::printf("%5d %10.2f %10.2f %10.2f  %s\n", t, units(b.fixPos.x), units(b.fixPos.y),
                        units(b.fixPos.z), flagNames(f).c_str());
        if ((f & PATHFLAG_BOUNCE) && firstBounce < 0) {
            firstBounce = t;
            // Kept at once, since the position moves on with the next tick. It is in whole units,
            // unlike the fractional position in the table.
            landing = b.pos;
        }
        // Every apex is kept, because a bouncing ball has one for each hop.
        if (f & PATHFLAG_APEX)
            apexes.push_back({t, b.pos.y});
        if ((f & PATHFLAG_GOAL) && goal < 0)
            goal = t;
        if ((f & PATHFLAG_OUT) && out < 0)
            out = t;
        // Post and bar share one entry, the "woodwork" line of the summary.
        if ((f & (PATHFLAG_POST | PATHFLAG_BAR)) && frame < 0)
            frame = t;
        if (b.pos.y > top)
            top = b.pos.y;
        // The height is tested too, because a ball sent straight up can have no velocity for a
        // moment at its apex. The loop still runs to the last tick after the ball has stopped.
        if (b.velocity.x == 0 && b.velocity.y == 0 && b.velocity.z == 0 && b.pos.y == 0 && stop < 0)
            stop = t;
    }

    std::printf("%s", formatTick("landing", firstBounce).c_str());
    // The distance is measured over the ground from the given start, at 48 units to the yard: a
    // landing 480 units away is 10.0 yards.
    if (firstBounce >= 0)
        std::printf(" at (%d, 0, %d), %.1f yards from the launch", landing.x, landing.z,
                    std::hypot(landing.x - from[0], landing.z - from[2]) / 48.0);
    std::printf("\n");
    // Without any apex the line still appears with "none", so the summary has an apex entry in
    // every run.
    if (apexes.empty()) {
        std::printf("%s\n", formatTick("apex", -1).c_str());
    } else {
        for (const auto &a : apexes)
            std::printf("%-9s %d at height %d (%.2f yards)\n", "apex", a.first, a.second, a.second / 48.0);
    }
    std::printf("%s\n", formatTick("goal", goal).c_str());
    std::printf("%s\n", formatTick("out", out).c_str());
    std::printf("%s\n", formatTick("woodwork", frame).c_str());
    std::printf("%s\n", formatTick("stopped", stop).c_str());
    // The final position keeps its fractions, while the highest point is in whole units because it
    // was gathered from the integer position.
    std::printf("final     (%.2f, %.2f, %.2f), highest %d\n", units(b.fixPos.x), units(b.fixPos.y),
                units(b.fixPos.z), top);
    return 0;
}
