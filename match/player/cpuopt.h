// The attacking options of a computer ball carrier: seven makers, each of
// which proposes one concrete action with all its parameters or nothing.
// The carrier's decision walks the proposals in its own priority order.
//
// Every maker runs only while its switch reads non-zero, read at every
// call: "CPUSHOTS", "CPUTHROUGHPASSES", "CPUKEEPAWAY", "CPUDRIBBLE",
// "CPUWALLPASS" and "CPUCLEARANCE" (the cross maker has no switch).
// "CPUTARGET" (0..9, anything else reads 0) picks the keep-away pass's
// landmark and "CPURUNOFFSIDE" lets a team-mate beyond the offside line be
// a through-pass receiver.
#pragma once

#include <cstdint>

#include "match/geom.h"

// Option kinds.
enum {
    CPUOPT_SHOT = 0,         // target: aim point (y the height); auxA power 1..55; auxB 1 announced
    CPUOPT_PASS = 1,         // target: y 0; auxA receiver; auxB flight ticks; auxC 1 the receiver runs to it
    CPUOPT_THROUGH_PASS = 2, // target in space; auxA receiver; auxB his reach ticks; auxC 1; lofted 1 in the air
    CPUOPT_DRIBBLE = 3,      // target: run target; auxA 1 pressed; auxB 1 straight at goal; auxC covering distance
    CPUOPT_CROSS = 4,        // target: y 144; auxA receiver; auxB reach ticks; auxC speed needed; lofted 1
    CPUOPT_WALL_PASS = 5,    // target: return point; auxA wall player; auxB blocker; auxC runner; lofted first ticks
    CPUOPT_CLEARANCE = 6,    // target: 2880 upfield; auxA flight ticks 120
    CPUOPT_KINDS = 7,
};

struct CpuOption {
    int32_t kind;
    int32_t target[3];
    int32_t auxA;
    int32_t auxB;
    int32_t auxC;
    int32_t lofted;
};

// Fills at most CPUOPT_KINDS options, one per maker that proposes, and
// returns how many. aimPoint is null for a carrier who has the ball, else
// where he will meet it (only the shot maker reads it).
int CPUAI_gatherOptions(int player, CpuOption *options, const WorldPos *aimPoint);

// The makers: 1 and out filled when they propose, else 0 and out untouched.
int CPUAI_optionShot(int player, CpuOption *out, const WorldPos *aimPoint);
int CPUAI_optionThroughPass(int player, CpuOption *out);
int CPUAI_optionKeepAway(int player, CpuOption *out);
int CPUAI_optionDribble(int player, CpuOption *out);
int CPUAI_optionCross(int player, CpuOption *out);
int CPUAI_optionWallPass(int player, CpuOption *out);

// The post side to aim at past the keeper, +1 (the +x post) or -1, with
// the angular gap on that side in *gapOut. A keeper on the shooter's spot,
// or a post whose line has no projection, gives that side a gap of 0.
int CPUAI_chooseShotSide(int shooter, int keeper, int *gapOut);

// A shot's power for a factor 0..1 at the shooter's shooting grade:
// "SHOT_POWER" x "SHOT_ATTRIB_POWER", 1..55.
int CPUAI_shotPower(int player, float factor);

// The name of an option kind ("shot", ...), "?" outside them.
const char *CPUAI_optionName(int kind);
