// actorrun: runs one animation actor toward a target on a motion bank and
// prints, tick by tick, where it is, how fast it goes, its locomotion state
// and the animation playing, so that a person can follow the run.
#include "cmn/big.h"
#include "match/actor.h"
#include "tools/common/toolfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void usage(FILE *f)
{
    std::fprintf(f,
                 "usage: actorrun --to X,Y,Z [--from X,Y,Z] [--speed S] [--ticks N] [options]\n"
                 "\n"
                 "Places an actor standing at --from (default 0,0,0), orders it to run to\n"
                 "--to at desired speed S (units per tick, default 8) and updates it for N\n"
                 "ticks (default 120), one line per tick: position, speed, locomotion state,\n"
                 "travel heading, facing, distance left and the playing animation.\n"
                 "\n"
                 "--bank PATH    motion bank (default: data/cmn/be/moai.viv beside the tools)\n"
                 "--sprint S     sprint speed (default 9)\n"
                 "--run S        run speed (default 6)\n"
                 "--accel A      acceleration, units per tick per tick (default 0.4)\n"
                 "--kind K       locomotion kind 0..7 (default 0)\n"
                 "--idle         idle at the target once there (fidgets)\n"
                 "--help         this text\n");
}

// Reads exactly three whole numbers parted by single commas, such as "10,0,-250". The first two
// must end at a comma and the third at the end of the string, so "1,2" and "1,2,3x" are both
// refused. Each must lie within 100000 of zero. The point is written only on success, so a refused
// text leaves the caller's value alone.
bool parsePoint(const char *s, WorldPos *p)
{
    char *end;
    long v[3];
    for (int i = 0; i < 3; i++) {
        v[i] = std::strtol(s, &end, 10);
        if (end == s || (i < 2 && *end != ',') || (i == 2 && *end) || v[i] < -100000 || v[i] > 100000)
            return false;
        s = end + 1;
    }
    *p = {(int32_t)v[0], (int32_t)v[1], (int32_t)v[2]};
    return true;
}

// Turns a decimal into 16.16 fixed point, rounded to nearest: 0.4 gives 26214.4, stored as 26214.
// The range test is written as a negation so that a NaN, for which both comparisons are false, is
// refused too. Adding 0.5 rounds rightly only for values from zero up, which is what the callers'
// lower bounds ensure.
bool parseFixed(const char *s, Fixed *out, double lo, double hi)
{
    char *end;
    double v = std::strtod(s, &end);
    if (end == s || *end || !(v >= lo && v <= hi))
        return false;
    *out = (Fixed)(v * 65536.0 + 0.5);
    return true;
}

double f(Fixed v) { return v / 65536.0; }

const char *stateName(int s)
{
    static const char *names[] = {"stand", "forward", "backward", "side-r", "side-l"};
    return s >= 0 && s <= 4 ? names[s] : "?";
}

// The path is taken from the program's own path: "build/actorrun" gives
// "build/../data/cmn/be/moai.viv". A name without a slash, as when the shell found it on the
// search path, falls back to the current folder.
std::string defaultBank(const char *argv0)
{
    std::string dir(argv0);
    size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? "." : dir.substr(0, slash);
    return dir + "/../data/cmn/be/moai.viv";
}

} // namespace

int main(int argc, char **argv)
{
    WorldPos from{0, 0, 0}, to{0, 0, 0};
    bool haveTo = false, idle = false;
    Fixed speed = 8 * FIXED_ONE, sprint = 9 * FIXED_ONE, run = 6 * FIXED_ONE, accel = (Fixed)(0.4 * 65536);
    long ticks = 120, kind = 0;
    std::string bankPath = defaultBank(argv[0]);
    for (int i = 1; i < argc; i++) {
        const char *o = argv[i];
        // The next word is looked up before the option is known. An option other than --help and
        // --idle that stands last therefore fails here, whatever its name.
        const char *v = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = true;
        if (!std::strcmp(o, "--help") || !std::strcmp(o, "-h")) {
            usage(stdout);
            return 0;
        } else if (!std::strcmp(o, "--idle")) {
            idle = true;
            // Takes no value, so it skips the extra step at the loop's end that passes over the
            // value of the other options.
            continue;
        } else if (!v) {
            ok = false;
        } else if (!std::strcmp(o, "--to")) {
            ok = haveTo = parsePoint(v, &to);
        } else if (!std::strcmp(o, "--from")) {
            ok = parsePoint(v, &from);
        } else if (!std::strcmp(o, "--speed")) {
            ok = parseFixed(v, &speed, 0, 12);
        } else if (!std::strcmp(o, "--sprint")) {
            ok = parseFixed(v, &sprint, 0, 12);
        } else if (!std::strcmp(o, "--run")) {
            ok = parseFixed(v, &run, 0, 12);
        } else if (!std::strcmp(o, "--accel")) {
            ok = parseFixed(v, &accel, 0.01, 12);
        } else if (!std::strcmp(o, "--ticks")) {
            char *end;
            ticks = std::strtol(v, &end, 10);
            ok = *v && !*end && ticks >= 1 && ticks <= 100000;
        } else if (!std::strcmp(o, "--kind")) {
            char *end;
            kind = std::strtol(v, &end, 10);
            ok = *v && !*end && kind >= 0 && kind <= 7;
        } else if (!std::strcmp(o, "--bank")) {
            bankPath = v;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "actorrun: bad option %s%s%s\n", o, v ? " " : "", v ? v : "");
            usage(stderr);
            return 2;
        }
        i++;
    }
    if (!haveTo) {
        usage(stderr);
        return 2;
    }
    std::vector<uint8_t> bank;
    if (!TOOL_readFile(bankPath.c_str(), bank)) {
        std::fprintf(stderr, "actorrun: cannot read %s: %s\n", bankPath.c_str(), TOOL_readError().c_str());
        return 2;
    }
    if (!BIG_validate(bank.data(), bank.size())) {
        std::fprintf(stderr, "actorrun: %s is not a motion bank\n", bankPath.c_str());
        return 2;
    }
    if (!ACTOR_init(bank.data(), bank.size(), 0)) {
        std::fprintf(stderr, "actorrun: the motion system cannot start\n");
        return 2;
    }
    int a = ACTOR_create();
    if (a < 0) {
        std::fprintf(stderr, "actorrun: no actor\n");
        return 2;
    }
    ACTOR_place(a, 1, &from);
    ACTOR_setSprintSpeed(a, sprint);
    ACTOR_setRunSpeed(a, run);
    ACTOR_setAcceleration(a, accel);
    ACTOR_faceTowards(a, &to);
    ACTOR_setHeading(a, ACTOR_getDesiredHeading(a));
    // Kind 3 becomes bit 3, the value 8, while kind 0 sets no bit at all. The idle order is added
    // on top, and the whole word is kept because the loop puts it again after every update.
    uint32_t orders = (kind ? 1u << kind : 0u) | (idle ? (uint32_t)ACTORMOVE_IDLE_AT_TARGET : 0u);
    // The re-choose flag goes in with the first orders only; the loop later puts the plain orders
    // without it.
    ACTOR_putFlags(a, orders | ACTORMOVE_RECHOOSE);
    ACTOR_restartLoco(a);
    ACTOR_moveTo(a, &to);

    std::printf("actor from %d,%d,%d to %d,%d,%d at %.2f units per tick (sprint %.2f, acceleration %.2f)\n",
                from.x, from.y, from.z, to.x, to.y, to.z, f(speed), f(sprint), f(accel));
    std::printf("%5s %9s %9s %6s %-8s %6s %6s %8s %5s %-9s %5s\n", "tick", "x", "z", "speed", "state", "travel",
                "facing", "left", "anim", "clip", "frame");
    for (long t = 1; t <= ticks; t++) {
        // One tick: the animations advance first, then speed and facing are ordered anew, then the
        // actor is updated. The line printed below therefore shows the state after the update.
        ACTOR_advanceAll(FIXED_ONE);
        ACTOR_setDesiredSpeed(a, speed, 0);
        ACTOR_faceTowards(a, &to);
        ACTOR_update(a, 1);
        ACTOR_putFlags(a, orders); // the orders are given afresh every step
        const AIActor *r = ACTOR_get(a);
        int anim = ACTOR_getAnim(a);
        const AnimDef *row = ACTOR_getAnimDef(anim);
        // The name may fill all ANIM_NAME characters without a terminator, so its length is
        // bounded before the copy.
        std::string clip = row ? std::string(row->name, strnlen(row->name, ANIM_NAME)) : "-";
        std::printf("%5ld %9.2f %9.2f %6.2f %-8s %6d %6d %8.2f %5d %-9s %5d\n", t, f(r->pos.x), f(r->pos.z),
                    f(ACTOR_getSpeed(a)), stateName(r->locoState), r->travelHeading, r->facing,
                    f(r->targetDistance), anim, clip.c_str(), ACTOR_getAnimFrame(a));
    }
    const AIActor *r = ACTOR_get(a);
    // An exact match in fixed point on x and z, so an actor a fraction of a unit away counts as
    // not on the target. Height is left out.
    bool there = r->pos.x == to.x * FIXED_ONE && r->pos.z == to.z * FIXED_ONE;
    std::printf("%s at %.2f,%.2f, speed %.2f\n", there ? "on the target" : "not on the target", f(r->pos.x),
                f(r->pos.z), f(ACTOR_getSpeed(a)));
    ACTOR_destroy(a);
    ACTOR_purgeAnims();
    return 0;
}
