// The pitch landmarks and the point tests on them. The tests are called
// many times a step: integer comparisons of magnitudes only, no division
// after set-up.
#include "match/pitch.h"

#include "match/player/kickdisp.h"

#include <cstring>

#include "cmn/config.h"
#include "cmn/print.h"

PitchGeometry PITCH_geometry;

namespace {

inline int64_t mag(int32_t v) { return v < 0 ? -(int64_t)v : (int64_t)v; }

// Sign rule of the spots: a coordinate of exactly 0 counts as positive.
inline int32_t signOf(int32_t ref, int32_t value) { return ref < 0 ? -value : value; }

// The size to build with: the given one when usable, else the standard
// one with a message.
int32_t usableSide(const char *function, const char *key, int32_t units, int32_t standard)
{
    if (PITCH_isUsableSide(units))
        return units;
    PRINT_print(PRINT_GENERAL, "%s - %s = %d is not a usable pitch size (1..%d); using %d\n", function,
                key, (int)units, PITCH_MAX_SIDE, (int)standard);
    return standard;
}

// Penalty or goal area of a side: |x| up to halfW, from the goal line to
// depth in front of it, lines included.
int inArea(int side, const WorldPos *p, int32_t halfW, int32_t depth)
{
    const PitchGeometry &g = PITCH_geometry;
    if (mag(p->x) > halfW || mag(p->z) > g.halfLength)
        return 0;
    if (side == 1)
        return p->z >= g.halfLength - depth ? 1 : 0;
    return p->z <= depth - g.halfLength ? 1 : 0;
}

} // namespace

void PITCH_clear()
{
    std::memset(&PITCH_geometry, 0, sizeof PITCH_geometry);
}

int PITCH_isUsableSide(int32_t units)
{
    return units >= 1 && units <= PITCH_MAX_SIDE ? 1 : 0;
}

int PITCH_init(int32_t width, int32_t length)
{
    int32_t w = usableSide("PITCH_init", "FIELD_WIDTH", width, PITCH_STANDARD_WIDTH);
    int32_t l = usableSide("PITCH_init", "FIELD_LENGTH", length, PITCH_STANDARD_LENGTH);

    PitchGeometry &g = PITCH_geometry;
    g.width = w;
    g.length = l;
    g.boxWidth = 2112;
    g.boxDepth = 864;
    g.spotDistance = 576;
    g.goalAreaWidth = 960;
    g.goalAreaDepth = 288;
    g.goalHeight = 134;
    g.goalWidth = 403;
    g.netDepthTop = 134;
    g.netDepthBottom = 134;
    g.postWidth = 10;
    g.barWidth = 10;
    g.circleRadius = 480;
    g.halfWidth = w / 2;
    g.halfLength = l / 2;
    g.boxHalfWidth = 1056;
    g.boxLineZ = g.halfLength - 864;
    g.goalAreaHalfWidth = 480;
    g.goalHalfWidth = 201;
    g.goalAreaLineZ = g.halfLength - 288;
    g.centreSpot = {0, 0, 0};
    g.penaltySpot[0] = {0, 0, 576 - g.halfLength};
    g.penaltySpot[1] = {0, 0, g.halfLength - 576};
    g.tunnelPoint[0] = {g.halfWidth + 720, 0, -80};
    g.tunnelPoint[1] = {g.halfWidth + 720, 0, 80};
    g.goalLineZ[0] = -g.halfLength;
    g.goalLineZ[1] = g.halfLength;
    g.thirdLineZ[0] = -(l / 6);
    g.thirdLineZ[1] = l / 6;
    g.lengthFifth = l / 5;
    g.widthQuarter = w / 4;
    g.lengthQuarter = l / 4;
    g.lengthThird = l / 3;
    g.boxHalfDepth = 432;
    g.goalCentre[0] = {0, 0, -g.halfLength};
    g.goalCentre[1] = {0, 0, g.halfLength};
    KICK_initAimPoints();
    return w == width && l == length ? 1 : 0;
}

int PITCH_initFromConfig()
{
    // Only whole numbers count: the value word of a float or a text is no size.
    auto side = [](const char *key) {
        return CONFIG_gettype(key) == CONFIG_TYPE_INT ? CONFIG_getint(key) : 0;
    };
    return PITCH_init(side("FIELD_WIDTH"), side("FIELD_LENGTH"));
}

int PITCH_checkConfig()
{
    static const struct {
        const char *key;
        int32_t standard;
    } keys[] = {{"FIELD_WIDTH", PITCH_STANDARD_WIDTH}, {"FIELD_LENGTH", PITCH_STANDARD_LENGTH}};
    int ok = 1;
    for (const auto &k : keys) {
        if (!CONFIG_exists(k.key)) {
            PRINT_print(PRINT_GENERAL, "PITCH_checkConfig - %s is not set; using %d\n", k.key,
                        (int)k.standard);
            ok = 0;
        } else if (CONFIG_gettype(k.key) != CONFIG_TYPE_INT) {
            PRINT_print(PRINT_GENERAL, "PITCH_checkConfig - %s is not a whole number; using %d\n",
                        k.key, (int)k.standard);
            ok = 0;
        } else if (!PITCH_isUsableSide(CONFIG_getint(k.key))) {
            usableSide("PITCH_checkConfig", k.key, CONFIG_getint(k.key), k.standard);
            ok = 0;
        }
    }
    return ok;
}

void PITCH_getGoalKickSpot(const WorldPos *ref, WorldPos *out)
{
    const PitchGeometry &g = PITCH_geometry;
    int32_t x = signOf(ref->x, g.goalAreaHalfWidth - 16);
    int32_t z = signOf(ref->z, g.halfLength - g.goalAreaDepth + 32);
    *out = {x, 0, z};
}

void PITCH_getCornerSpot(const WorldPos *ref, WorldPos *out)
{
    const PitchGeometry &g = PITCH_geometry;
    int32_t x = signOf(ref->x, g.halfWidth - 16);
    int32_t z = signOf(ref->z, g.halfLength - 28);
    *out = {x, 0, z};
}

int PITCH_inPenaltyArea(const WorldPos *p)
{
    const PitchGeometry &g = PITCH_geometry;
    return mag(p->z) > g.boxLineZ && mag(p->x) < g.boxHalfWidth ? 1 : 0;
}

int PITCH_inTeamPenaltyArea(int side, const WorldPos *p)
{
    return inArea(side, p, PITCH_geometry.boxHalfWidth, PITCH_geometry.boxDepth);
}

int PITCH_inGoalArea(int side, const WorldPos *p)
{
    return inArea(side, p, PITCH_geometry.goalAreaHalfWidth, PITCH_geometry.goalAreaDepth);
}

int PITCH_inGoal(int side, const WorldPos *p)
{
    const PitchGeometry &g = PITCH_geometry;
    int64_t line = mag(g.goalLineZ[side == 1 ? 1 : 0]);
    int64_t z = mag(p->z);
    return mag(p->x) <= g.goalHalfWidth && p->y <= g.goalHeight && z >= line &&
                   z <= line + g.netDepthBottom
               ? 1
               : 0;
}

void PITCH_clampToField(WorldPos *p)
{
    const PitchGeometry &g = PITCH_geometry;
    p->x = MATH_clamp(p->x, 16 - g.halfWidth, g.halfWidth - 16);
    p->z = MATH_clamp(p->z, 16 - g.halfLength, g.halfLength - 16);
}

int PITCH_onField(const WorldPos *p)
{
    const PitchGeometry &g = PITCH_geometry;
    return mag(p->x) <= g.halfWidth && mag(p->z) <= g.halfLength ? 1 : 0;
}

void PITCH_avoidPenaltyArea(int ballEnd, const WorldPos *pos, WorldPos *target)
{
    const PitchGeometry &g = PITCH_geometry;
    // Well clear of the box, or in the other half from the ball.
    if (mag(pos->z) < g.boxLineZ - 144)
        return;
    if ((pos->z > 0 && !ballEnd) || (pos->z < 0 && ballEnd))
        return;

    // The point 32 units on toward the target.
    WorldPos step = *pos;
    GEOM_pointAt(pos, 32, MATH_atan2(target->x - pos->x, target->z - pos->z), &step);
    if (!(mag(step.z) > g.boxLineZ - 32 && mag(step.x) < g.boxHalfWidth + 32))
        return;

    if (mag(pos->x) >= g.boxHalfWidth) {
        // Beside the box: walk along its side line.
        target->x = step.x > 0 ? g.boxHalfWidth + 32 : -(g.boxHalfWidth + 32);
    } else if (ballEnd && step.z > 0) {
        target->z = g.boxLineZ - 32;
    } else if (!ballEnd && step.z < 0) {
        target->z = 32 - g.boxLineZ;
    }
}
