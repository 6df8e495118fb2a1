// aistep: runs the simulation step on empty match records and prints, step
// by step, the frames it ran, the ticks they counted and what was carried.
#include "match/ai.h"
#include "match/aicmd.h"
#include "match/records.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The caller picks the stream: stdout when help was asked for (exit 0), stderr for a bad command
// line (exit 2).
void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: aistep [--steps N] [--length T] [--full T] [--schedule T,T,...] [--fraction F]\n"
                 "\n"
                 "Runs N simulation steps (default 10) of length T ticks (default 1; fractions allowed,\n"
                 "e.g. 1.5) on empty match records and prints for each step the simulation frames it\n"
                 "ran, the whole ticks counted, the frame count, the tick fraction and the carry.\n"
                 "  --full T        full step length given to the match clock (default: the length)\n"
                 "  --schedule T,.. ask for frame boundaries that many whole ticks ahead before step 1\n"
                 "  --fraction F    tick fraction to start from (0 <= F < 1)\n");
}

// Ticks become 16.16 fixed point; adding 0.5 before the truncating cast rounds non-negative input
// to nearest, so 1.5 gives 98304. Text that is no number reads as 0.
int32_t toFixed(const char *text)
{
    return (int32_t)(std::strtod(text, nullptr) * 65536.0 + 0.5);
}

double fromFixed(int32_t v)
{
    return v / 65536.0;
}

int framesThisStep;

} // namespace

int main(int argc, char **argv)
{
    int steps = 10;
    // One tick is 1 << 16; a negative full means that no full length was given.
    int32_t length = 1 << 16, full = -1, fraction = 0;
    std::vector<int> schedule;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        // Takes the operand after the current option and moves i past it, so the loop doesn't read
        // it as an option.
        auto value = [&]() -> const char * {
            if (i + 1 >= argc) {
                usage(stderr);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--steps") {
            steps = std::atoi(value());
        } else if (a == "--length") {
            length = toFixed(value());
        } else if (a == "--full") {
            full = toFixed(value());
        } else if (a == "--fraction") {
            // The mask keeps only the part below one tick: 1.25 is 81920, which leaves 16384, or
            // 0.25.
            fraction = toFixed(value()) & 0xFFFF;
        } else if (a == "--schedule") {
            std::string list = value();
            // For "3,7" the first pass takes "3" and moves p to 2; the second finds no comma,
            // takes the rest and ends the loop.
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
    // Settled after all options are read, so --full and --length may come in either order.
    if (full < 0)
        full = length;
    AI_state.playState = PLAYSTATE_IN_PLAY;
    AI_clock.tickFraction = fraction;
    AI_initScheduler();
    AICMD_open();
    // A refused boundary is only reported; the steps still run.
    for (int n : schedule)
        if (!AI_scheduleTick(n))
            std::printf("boundary %d ticks ahead refused\n", n);
    std::printf("step  frames  ticks  frameCount  fraction  carry   pending\n");
    for (int s = 1; s <= steps; s++) {
        // Both counters are read before AI_tick, because the table shows how far each moved during
        // the step.
        uint32_t before = AI_clock.frameCount;
        uint32_t rotation = (uint32_t)AI_getSpaceRotation();
        AI_tick(length, full);
        framesThisStep = AI_getSpaceRotation() - (int)rotation;
        std::printf("%4d  %6d  %5u  %10u  %8.4f  %6.4f  %7d\n", s, framesThisStep, AI_clock.frameCount - before,
                    AI_clock.frameCount, fromFixed(AI_clock.tickFraction), fromFixed(AI_getCarry()),
                    AI_schedulerEntries(nullptr, 0));
    }
    AICMD_close();
    return 0;
}
