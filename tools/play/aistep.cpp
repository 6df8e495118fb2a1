// aistep: runs the simulation step on empty match records and prints, step
// by step, the frames it ran, the ticks they counted and what was carried.
// With --match it plays a match through its periods instead and prints each
// period's start and the clock as the screen shows it.
#include "cmn/big.h"
#include "cmn/config.h"
#include "match/ai.h"
#include "match/aicmd.h"
#include "match/aimatch.h"
#include "data/matchsetup.h"
#include "match/records.h"
#include "match/rng.h"
#include "match/rules/rules.h"
#include "match/rules/shootout.h"
#include "match/stats.h"
#include "presentation/chore.h"
#include "shell/event.h"
#include "pc/sys.h"
#include "shell/options.h"
#include "tools/common/toolargs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Takes the stream as an argument because --help prints to stdout and ends with status 0, while an
// unknown option prints to stderr and ends with status 2. The same function is handed to
// TOOL_optionValue.
void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: aistep [--steps N] [--length T] [--full T] [--schedule T,T,...] [--fraction F]\n"
                 "       aistep --match [--half H] [--winner] [--leg] [--every S] [--seed N] [--quick]\n"
                 "                      [--goals N] [--tie-flag]\n"
                 "\n"
                 "Runs N simulation steps (default 10) of length T ticks (default 1; fractions allowed,\n"
                 "e.g. 1.5) on empty match records and prints for each step the simulation frames it\n"
                 "ran, the whole ticks counted, the frame count, the tick fraction and the carry.\n"
                 "  --full T        full step length given to the match clock (default: the length)\n"
                 "  --schedule T,.. ask for frame boundaries that many whole ticks ahead before step 1\n"
                 "  --fraction F    tick fraction to start from (0 <= F < 1)\n"
                 "\n"
                 "With --match, plays a match with halves of H minutes (default 4) through its\n"
                 "periods, one tick a step, and prints each period as it starts (index, kind,\n"
                 "length in clock seconds, sides) and the displayed clock (mm:ss of 90 minutes,\n"
                 "with the added time) every S clock seconds (default 60) and at the period's end.\n"
                 "  --winner        the tie needs a winner (extra time is shorter, with a golden goal)\n"
                 "  --leg           the match is one leg of a tie (the last extra periods are timed)\n"
                 "  --seed N        seed of the game generator (it draws the sides' choice, the goals'\n"
                 "                  times and teams, and each shoot-out kick)\n"
                 "  --quick         both halves last 10 clock seconds\n"
                 "  --goals N       N goals at seeded times of the two halves (default 0)\n"
                 "  --tie-flag      both sides' level tie flag: a level tie after extra time\n"
                 "                  goes to a shoot-out\n"
                 "The rules run the match flow: each kick-off and restart is set up by the referee\n"
                 "and taken here once it is ready (there are no players), and each period's end\n"
                 "prints the rules' decision: another period, extra time, a shoot-out or the result.\n");
}

// Indexed by period kind 0 to 4. Users check that range first and print "?" for other kinds.
const char *const periodKinds[] = {"first half", "second half", "extra time", "shoot-out", "special"};

// Minutes are not folded into hours, so 5400 seconds gives "90:00" and 65 gives "1:05".
std::string clockText(uint32_t seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%u:%02u", seconds / 60, seconds % 60);
    return text;
}

// Shows the raw seconds of the period beside the clock of the screen, which can differ. The added
// time is printed only when it is not zero.
void printClock(const char *what)
{
    uint32_t time = 0, added = 0;
    AI_getMatchClock(&time, &added);
    std::printf("  %-6s period %4u s  display %7s", what, AI_clock.periodSeconds, clockText(time).c_str());
    if (added)
        std::printf(" +%s", clockText(added).c_str());
    std::printf("\n");
}

// The game's tuning: every member of its ini archive (data/cmn/ini.big
// beside the game, one level above the tools). Returns the entries read.
int readIniArchive()
{
    // Cutting at the last slash gives the parent folder: "/x/game/tools" becomes "/x/game".
    // Without a slash the whole text is kept.
    std::string dir = SYS_programdir();
    std::string game = dir.substr(0, dir.find_last_of('/'));
    std::ifstream in(game + "/data/cmn/ini.big", std::ios::binary);
    std::string image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that cannot be opened also yields an empty string, so a missing and an empty archive
    // both end here.
    if (image.empty())
        return 0;
    // Negative results are folded into 0, which lets the caller treat the count as a yes or no.
    const int read = CONFIG_parsearchive(image.data(), image.size(), nullptr);
    return read > 0 ? read : 0;
}

// Names for follow-up phases 14 to 17, in that order. printDecision subtracts 14 to index them.
const char *const phaseNames[] = {"another period", "a draw", "undecided", "a winner"};

// Without players this tool takes each restart itself: once the referee's
// set-up is over, a minute of ticks later; a shoot-out kick goes in or not
// by the game generator 30 ticks after it is taken.
struct RestartTaker {
    // Frame count at which the pending restart is taken; 0 means that none is pending.
    uint32_t readyAt = 0;
    // Raised by onRestartSet and lowered by takeRestarts once the set-up flag has gone.
    bool waiting = false;
    // Frame at which the shoot-out kick is resolved. It has a meaning only while kicking is true.
    uint32_t kickAt = 0;
    bool kicking = false;
    // Must be in ascending order, because only the entry at nextGoal is compared with the clock.
    std::vector<uint32_t> goalTimes; // match clock seconds
    size_t nextGoal = 0;
} taker;

// Only notes that a restart exists. The delay is not started here, since it counts from the end of
// the set-up, which takeRestarts finds by polling the flag.
void onRestartSet(int, const void *) { taker.waiting = true; }

// Runs once after each tick. A restart moves through waiting, then readyAt, and for a shoot-out
// kick on to kicking, so one restart is spread over many calls. The seeded goals are handled
// separately at the end.
void takeRestarts()
{
    const uint32_t now = AI_clock.frameCount;
    // Read once, so the later checks in this call still use the state from before any event posted
    // below.
    const int state = AI_state.playState;
    if (taker.waiting && !(AI_state.flags & MATCHFLAG_RESTART_SETUP)) {
        taker.waiting = false;
        // If the set-up is seen to be over at frame 500, the restart is due from frame 560.
        taker.readyAt = now + 60;
    }
    // The state test keeps a restart from being taken while the ball is in play.
    if (taker.readyAt && now >= taker.readyAt && state != PLAYSTATE_IN_PLAY) {
        taker.readyAt = 0;
        if (state == PLAYSTATE_SHOOTOUT_KICK) {
            EVENT_post(EVENT_SHOOTOUT_KICK_TAKEN);
            // The kick is only announced now; its outcome is drawn when kickAt is reached.
            taker.kicking = true;
            taker.kickAt = now + 30;
        } else {
            EVENT_post(EVENT_RESTART_TAKEN);
        }
    }
    if (taker.kicking && now >= taker.kickAt) {
        taker.kicking = false;
        int32_t words[7] = {};
        const int team = SHOOTOUT_kickingTeam();
        // The event carries seven words, of which only the two team words are filled. The
        // exclusive or with 1 swaps team 0 and team 1.
        words[4] = team ^ 1;
        words[5] = team;
        // Three kicks in four go in.
        EVENT_post((RNG_next() & 3) != 0 ? EVENT_GOAL : EVENT_OUT_GOAL_KICK, words, (int)sizeof words);
    }
    // The seeded goals, while the ball is in play in an ordinary period.
    if (taker.nextGoal < taker.goalTimes.size() && state == PLAYSTATE_IN_PLAY &&
        AI_clock.periodKind != PERIOD_SHOOTOUT && AI_clock.matchSeconds >= taker.goalTimes[taker.nextGoal]) {
        // Moved on before the goal is reported, so each time is used once. At most one goal is
        // given per call, so a second goal with the same time waits for a later call in which the
        // ball is in play.
        taker.nextGoal++;
        // There are no players, so the goal is given to nobody; -1 is used because 0 could be read
        // as a player index.
        AI_state.goalScorer = AI_state.ownGoalPlayer = -1;
        // The lowest bit of the draw picks team 0 or team 1.
        RULES_goalScored((int)(RNG_next() & 1));
        std::printf("  goal   match %4u s  score %d-%d\n", AI_clock.matchSeconds, STATS_match.score[0],
                    STATS_match.score[1]);
    }
}

// Reports what the rules left in the state when the period ended, so it has to run before the next
// AI_startPeriod.
void printDecision()
{
    // Phase 15, for example, takes entry 1, "a draw". Phases outside 14 to 17 print "?" instead of
    // indexing past the table.
    const int phase = AI_state.followUpPhase;
    std::printf("  decision %d: %s, winner %d", AI_state.decision,
                phase >= 14 && phase <= 17 ? phaseNames[phase - 14] : "?", AI_state.winner);
    std::printf(", score %d-%d", STATS_match.score[0], STATS_match.score[1]);
    // Shoot-out goals are kept apart from the match score, so they are printed separately.
    if (AI_clock.periodKind == PERIOD_SHOOTOUT)
        std::printf(", shoot-out %d-%d", SHOOTOUT_state.goals[0], SHOOTOUT_state.goals[1]);
    std::printf(", next period %d\n", AI_getNextPeriod());
}

// Plays the match and returns the exit status.
int playMatch(int half, bool winner, bool leg, int every, uint32_t seed, bool quick, int goals, bool tieFlag)
{
    // Static storage keeps these 73,728 bytes off the stack.
    alignas(16) static uint8_t configBlock[0x12000];
    CONFIG_init(400, configBlock, sizeof configBlock);
    if (!readIniArchive()) {
        std::fprintf(stderr, "aistep: the game's data/cmn/ini.big cannot be read\n");
        return 1;
    }
    // Set after the archive is parsed, so that an entry with the same key in the archive does not
    // come later and replace it.
    if (quick)
        CONFIG_setint("SUPER_SOAK_QUICK_GAME", 1);
    OPTIONS_init();
    GameOptions *options = OPTIONS_getCurrent();
    // The defaults go in first; the three settings from the command line are then laid over them.
    OPTIONS_setDefaults(options, 0);
    OPTIONS_setHalfMinutes(options, half);
    OPTIONS_setNeedsWinner(options, winner ? 1 : 0);
    OPTIONS_setLegFlag(options, leg ? 1 : 0);
    // Seeded ahead of the match start and the goal times, so that the same seed and options repeat
    // the same draws.
    RNG_seed(seed);
    std::string dir = SYS_programdir();
    std::ifstream formIn(dir.substr(0, dir.find_last_of('/')) + "/data/cmn/be/formdata.kpr", std::ios::binary);
    // AI_init receives a bare pointer and a size, so the string is not changed after that call.
    // Being static, it also outlives this function.
    static std::string formations;
    formations.assign(std::istreambuf_iterator<char>(formIn), std::istreambuf_iterator<char>());
    AI_init(nullptr, formations.data(), 0, 0, formations.size());
    if (!AI_startMatch()) {
        std::fprintf(stderr, "aistep: the match cannot start (see the message above)\n");
        return 1;
    }
    std::printf("match: halves of %d minutes%s%s, seed %u\n", half, winner ? ", needs a winner" : "",
                leg ? ", a leg of a tie" : "", seed);
    // Prints the whole period table, including periods that the match may end without playing.
    for (int p = 0; p < AI_PERIODS; p++) {
        const PeriodDef &d = AI_clock.periods[p];
        std::printf("  table %d: %-11s %5d s  team 0 defends side %d  alt %d\n", p,
                    d.kind >= 0 && d.kind <= 4 ? periodKinds[d.kind] : "?", d.length, d.team0Side, d.altFlag);
    }
    // The reset comes before the subscriptions, and all of them are in place before the first
    // AI_startPeriod, so the restart event of the opening kick-off can reach onRestartSet.
    EVENT_reset();
    RULES_subscribe();
    CHORE_initSized(nullptr, 0, 0);
    CHORE_subscribe();
    EVENT_subscribe(EVENT_RESTART_SET, 0, onRestartSet);
    // Both sides get the same targets and tie flags. The first-leg goals are zero even with --leg,
    // so no score is carried into the match.
    for (MatchTeam &t : MATCHSETUP_sides) {
        t.trailTarget = t.levelTarget = -1;
        t.leadTarget = 0;
        t.tieFlagLevel = tieFlag ? 1 : 0;
        t.tieFlagDecides = 0;
        t.firstLegGoals = 0;
    }
    const uint32_t halfSeconds = (uint32_t)AI_clock.periods[0].length;
    // For a first period of 240 seconds the modulus is 2 * 239 = 478 and the times fall in 1 to
    // 478; with 10 seconds they fall in 1 to 18. The inner test keeps the modulus at 2 or more,
    // since a length of 1 would otherwise divide by zero.
    for (int g = 0; g < goals; g++)
        taker.goalTimes.push_back(1 + RNG_next() % (2 * (halfSeconds > 1 ? halfSeconds - 1 : 1)));
    std::sort(taker.goalTimes.begin(), taker.goalTimes.end());
    // The sides count eleven on the pitch (nobody plays): a side with fewer
    // than seven would forfeit the match at its first period end.
    AI_teams[0].playerCount = AI_teams[1].playerCount = AI_TEAM_PLAYERS;
    // Stops when the rules declare the match over. The limit of 16 periods ends a match that never
    // gets there, which is then reported as unfinished.
    for (int run = 0; run < 16 && !(AI_clock.clockFlags & CLOCKFLAG_MATCH_OVER); run++) {
        AI_startPeriod();
        int kind = AI_clock.periodKind;
        std::printf("period %u starts: %s, %u clock seconds, team 0 defends side %d, match clock %u s\n",
                    AI_clock.periodIndex, kind >= 0 && kind <= 4 ? periodKinds[kind] : "?", AI_clock.periodLength,
                    AI_state.periodTeam0Side, AI_clock.matchSeconds);
        printClock("start");
        uint32_t next = (uint32_t)every;
        // The clock runs the period out; a period never lasts longer than a
        // day of clock time here.
        for (uint32_t step = 0; step < 60u * 86400 && !(AI_clock.clockFlags & CLOCKFLAG_PERIOD_OVER); step++) {
            // 1 << 16 is 1.0 in 16.16, so each pass plays exactly one full-length tick.
            AI_tick(1 << 16, 1 << 16);
            CHORE_update();
            // Comes last, so it sees the state that the tick and the chores have just left.
            takeRestarts();
            // The tickInSecond test holds the line back to the start of a second. With a step of
            // 60 the lines come at 60, 120, 180 and so on; zero or a negative step turns them off.
            if (every > 0 && AI_clock.periodSeconds >= next && AI_clock.tickInSecond == 0) {
                printClock("clock");
                next += (uint32_t)every;
            }
        }
        printClock("end");
        printDecision();
    }
    std::printf("%s", AI_clock.clockFlags & CLOCKFLAG_MATCH_OVER ? "match over" : "match unfinished");
    // A winner value other than 0 or 1 is printed as a draw.
    if (AI_clock.clockFlags & CLOCKFLAG_MATCH_OVER)
        std::printf(": %d-%d%s", STATS_match.score[0], STATS_match.score[1],
                    AI_state.winner == 0 || AI_state.winner == 1 ? (AI_state.winner ? ", team 1 wins" : ", team 0 wins")
                                                                 : ", a draw");
    std::printf("\n");
    // The configuration was set up first and is shut down last, after the parts that were started
    // on top of it.
    CHORE_purge();
    EVENT_reset();
    AI_purge();
    CONFIG_shutdown();
    return 0;
}

// Adding 0.5 before the cast rounds positive values to the nearest 1/65536: 0.1 gives 6553.6,
// which becomes 6554. Text without a number gives 0.
int32_t toFixed(const char *text)
{
    return (int32_t)(std::strtod(text, nullptr) * 65536.0 + 0.5);
}

// The reverse of toFixed: 98304 gives 1.5.
double fromFixed(int32_t v)
{
    return v / 65536.0;
}

int framesThisStep;

} // namespace

// Reads all options first, then either hands over to playMatch or runs the bare steps. The exit
// status is 2 for bad usage and 1 when a match cannot be set up.
int main(int argc, char **argv)
{
    int steps = 10;
    // -1 marks --full as not given. It is replaced by the length only after the loop, so the order
    // of --length and --full does not matter.
    int32_t length = 1 << 16, full = -1, fraction = 0;
    std::vector<int> schedule;
    bool match = false, winner = false, leg = false, quick = false, tieFlag = false;
    int half = 4, every = 60, goals = 0;
    uint32_t seed = 1;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        // The loop does not skip an option's value itself, so i is captured by reference and
        // passed on for TOOL_optionValue to advance.
        auto value = [&]() -> const char * { return TOOL_optionValue(argc, argv, i, "aistep", usage); };
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--match") {
            match = true;
        } else if (a == "--half") {
            half = std::atoi(value());
        } else if (a == "--winner") {
            winner = true;
        } else if (a == "--leg") {
            leg = true;
        } else if (a == "--quick") {
            quick = true;
        } else if (a == "--tie-flag") {
            tieFlag = true;
        } else if (a == "--goals") {
            goals = std::atoi(value());
        } else if (a == "--every") {
            every = std::atoi(value());
        } else if (a == "--seed") {
            // Base 0 also accepts hexadecimal with 0x and octal with a leading 0.
            seed = (uint32_t)std::strtoul(value(), nullptr, 0);
        } else if (a == "--steps") {
            steps = std::atoi(value());
        } else if (a == "--length") {
            length = toFixed(value());
        } else if (a == "--full") {
            full = toFixed(value());
        } else if (a == "--fraction") {
            // The mask drops the whole ticks: 1.25 is 81920, which leaves 16384, or 0.25.
            fraction = toFixed(value()) & 0xFFFF;
        } else if (a == "--schedule") {
            std::string list = value();
            // For "3,5" the first pass takes "3" and moves p to 2. The second finds no comma,
            // takes the rest and sets p to the size, which ends the loop.
            for (size_t p = 0; p < list.size();) {
                size_t c = list.find(',', p);
                schedule.push_back(std::atoi(list.substr(p, c - p).c_str()));
                p = c == std::string::npos ? list.size() : c + 1;
            }
        } else {
            usage(stderr);
            return 2;
        }
    }
    // The ranges of --half and --goals are checked only in match mode, where they are used.
    if (match) {
        if (half < 1 || half > 127) {
            std::fprintf(stderr, "aistep: the half length must be 1..127 minutes\n");
            return 2;
        }
        if (goals < 0 || goals > 50) {
            std::fprintf(stderr, "aistep: --goals takes 0..50\n");
            return 2;
        }
        return playMatch(half, winner, leg, every, seed, quick, goals, tieFlag);
    }
    if (full < 0)
        full = length;
    // Step mode loads no configuration and starts no match; it sets only open play and the
    // starting fraction in the records.
    AI_state.playState = PLAYSTATE_IN_PLAY;
    AI_clock.tickFraction = fraction;
    AI_initScheduler();
    AICMD_open();
    // A refused boundary is reported and the run goes on with the others.
    for (int n : schedule)
        if (!AI_scheduleTick(n))
            std::printf("boundary %d ticks ahead refused\n", n);
    std::printf("step  frames  ticks  frameCount  fraction  carry   pending\n");
    for (int s = 1; s <= steps; s++) {
        // Both counters are sampled before the tick, because the table shows what each single step
        // added.
        uint32_t before = AI_clock.frameCount;
        uint32_t rotation = (uint32_t)AI_getSpaceRotation();
        AI_tick(length, full);
        // The space rotation serves as the count of simulation frames: going from 4 to 6 means two
        // frames ran. It is kept apart from frameCount, which counts whole ticks.
        framesThisStep = AI_getSpaceRotation() - (int)rotation;
        std::printf("%4d  %6d  %5u  %10u  %8.4f  %6.4f  %7d\n", s, framesThisStep, AI_clock.frameCount - before,
                    AI_clock.frameCount, fromFixed(AI_clock.tickFraction), fromFixed(AI_getCarry()),
                    AI_schedulerEntries(nullptr, 0));
    }
    AICMD_close();
    return 0;
}
