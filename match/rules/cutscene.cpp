// Cut-scene files, the registry, and the playback: the state machine the
// director drives, the set-up, the scene clock with its time ramps, the
// scene ball, and releasing the figures.
#include "match/rules/cutscene.h"

#include "cmn/bytes.h"
#include "cmn/math.h"
#include "data/matchsetup.h"
#include "match/actor.h"
#include "match/aimatch.h"
#include "match/ball.h"
#include "match/ballflight.h"
#include "match/face.h"
#include "match/records.h"
#include "match/rng.h"
#include "match/rules/cutscenepriv.h"
#include "match/rules/linesman.h"
#include "match/rules/referee.h"
#include "presentation/chore.h"
#include "presentation/replay.h"
#include "shell/event.h"
#include "shell/options.h"

#include <cstring>
#include <vector>

// Checks, files and plays scripted scenes held in binary files. CUTSCENE_parse walks a file's
// layout, options and events up front, and the later readers lean on those bounds;
// CUTSCENE_register keeps the result by type and variant, and CUTSCENE_pick points CS at one.
// CUTSCENE_update moves the state from request through set-up to the end, while CUTSCENE_advance
// turns elapsed time into key steps that run the figure stream, then the camera stream. An event
// can end the scene mid-step, so callers compare CS.scene before going on. Parsed records point
// into the caller's buffer, which must stay in place.
CutSceneState CS;

namespace {

using bytes::getLE16;
using bytes::getLE32;

// One in 16.16 fixed point: the normal animation rate here, and one whole ball tick in
// CUTSCENE_stepBall.
constexpr int32_t ONE = 0x10000;

// used is set when CUTSCENE_pick takes the scene and cleared once the slot has no unused match
// left, so scenes do not repeat early.
struct RegistryEntry {
    int32_t used;
    CutSceneFile file;
};
// Entries 0 to count - 1 are filled without gaps; CUTSCENE_unregister closes the hole it makes.
struct RegistrySlot {
    int32_t count;
    RegistryEntry entries[CUTSCENE_SLOT_SCENES];
};
RegistrySlot g_slots[CUTSCENE_SLOTS];

// The current scene's anim list as the actor system keeps it, and its
// camera paths in the camera's form.
ActorSceneEntry g_anims[CUTSCENE_MAX_ANIMS];
// Each path points at its run of segments inside g_segments, so the two vectors have to be cleared
// and rebuilt together.
std::vector<CameraPath> g_paths;
std::vector<CameraPathSegment> g_segments;

// A stand-alone scene for a replay camera track.
CutSceneFile g_trackScene;

// Asked before set-up whether the scene may start. Null counts as ready, and a wait that runs out
// puts alwaysReady here.
int (*g_ready)() = nullptr;
int alwaysReady() { return 1; }

// Called after each event that was read whole, with the camera flag, the key, the event code and
// the event's position in its stream.
void (*g_eventHook)(int, int, int, uint32_t) = nullptr;

// The ball as the scene ball last saw it before a tick.
FixVec3 g_ballPrev;
int32_t g_ballPrevSpin, g_ballPrevHeading;

// ---- event formats ----

const CutSceneEventFormat kFigureEvents[] = {
    {0, "wait", "cC"},
    {100, "play", "cCHHCC"},
    {101, "turn", "cCh"},
    {102, "rate", "cCx"},
    {103, "walk", "cChh"},
    {104, "put", "cChh"},
    {105, "rest", "cC"},
    {106, "hold", "cC"},
    {107, "height", "cCh"},
    {108, "give-ball", "cCh"},
    {109, "take-ball", "cC"},
    {110, "park", "cC"},
    {111, "head-yaw", "cCh"},
    {112, "head-pitch", "cCh"},
    {113, "pause", "cCh"},
    {114, "scale", "cCCp"},
    {115, "mark", "cCaI"},
    {116, "height-ramp", "cCar"},
    {117, "face", "cCHH"},
    {200, "cue", "H"},
    {201, "card", "H"},
    {202, "stop-figures", ""},
    {203, "signal", ""},
    {204, "director-cue", ""},
    {205, "object-level", "H"},
    {206, "effect", "ae"},
    {207, "nothing", ""},
    {208, "nothing-208", ""},
    {209, "nothing-209", ""},
    {210, "nothing-210", ""},
    {211, "ramp", "t"},
    {212, "scale-all", "H"},
    {213, "nothing-213", ""},
    {214, "nothing-214", ""},
    {215, "nothing-215", ""},
    {216, "ramp-2", "t"},
    {300, "ball-place", "hhh"},
    {301, "ball-lob", "hhhH"},
    {302, "ball-ground", "hhhH"},
    {303, "ball-spin", "hhhHx"},
};

const CutSceneEventFormat kCameraEvents[] = {
    {400, "move", "Hhhh"},
    {401, "place", "hhh"},
    {402, "look-move", "Hhhh"},
    {403, "look", "hhh"},
    {404, "roll-blend", "HH"},
    {405, "roll", "H"},
    {406, "stop-camera", ""},
    {407, "follow", "cC"},
    {408, "unfollow", ""},
    {409, "look-at", "cC"},
    {410, "look-point", "hhh"},
    {411, "follow-axis", "cCCp"},
    {412, "look-offset", "hhh"},
    {413, "orbit", "aiii"},
    {414, "use-path", "hh"},
    {415, "track", "aII"},
    {416, "fov", "H"},
    {417, "effect", "ae"},
    {418, "angles", "HH"},
    {419, "angle-stop", "HHHHH"},
    {420, "place-by", "cChhh"},
    {423, "figure-mark", "Cph"},
    {424, "figure-marks", "Cp"},
    {426, "offset-blend", "Hhhh"},
    {427, "fov-blend", "hhh"},
    {428, "shake", "HCCHCC"},
    {429, "shake-off", ""},
    {430, "anchor", "h"},
};

// Bytes of the operands (after the code at pos) as the format says, -1
// past the end.
int operandBytes(const char *ops, const uint8_t *origin, uint32_t pos, uint32_t end)
{
    // Counted from the stream's origin, past the two-byte code. 64 bits keep a huge count in the
    // data from wrapping round and passing the end check.
    uint64_t p = pos + 2;
    for (const char *c = ops; *c; c++) {
        switch (*c) {
        case 'c':
        case 'C':
        case 'p':
            p += 1;
            break;
        case 'h':
        case 'H':
            p += 2;
            break;
        case 'i':
        case 'I':
        case 'x':
            p += 4;
            break;
        case 'a':
            // Pads to a multiple of four measured from the stream's origin, not from the memory
            // address. With "aII" at position 4 the operands start at 6, move to 8 and end at 16,
            // so the event takes 12 bytes; at position 6 no padding is needed and it takes 10.
            if (p & 3)
                p += 2;
            break;
        case 'r':
            p += 20;
            break;
        case 'e': {
            if (p + 24 > end)
                return -1;
            // The block has 24 fixed bytes with a count at offset 16, then four bytes for each
            // counted item: a count of 2 gives 32 bytes.
            const uint32_t n = getLE32(origin + p + 16);
            p += 24 + 4ull * n;
            break;
        }
        case 't': {
            if (p + 2 > end)
                return -1;
            // A first word of zero, or one with bit 0x400 set, stands alone; otherwise 14 more
            // bytes follow, 16 in all.
            const uint16_t f = getLE16(origin + p);
            p += 2;
            if (f != 0 && !(f & 0x400))
                p += 14;
            break;
        }
        }
        // Tested after each operand, so a count is not read from beyond the stream on the next
        // turn.
        if (p > end)
            return -1;
    }
    return (int)(p - pos);
}

// ---- file checks ----

// Walks the key blocks of a stream from pos to end; false when an event
// runs past the end or names what the scene does not hold.
bool checkStream(const uint8_t *origin, uint32_t pos, uint32_t end, int camera, uint32_t paths)
{
    // A key block is a 16-bit key, a 16-bit event count and then the events, back to back until
    // the end.
    while (pos < end) {
        if (pos + 4 > end)
            return false;
        uint32_t count = getLE16(origin + pos + 2);
        // The same cap as in runKey. If the two differed, playback would take other bytes for the
        // next key block than the ones checked here.
        if (camera && count > 255)
            count = 255;
        pos += 4;
        for (uint32_t i = 0; i < count; i++) {
            if (pos + 2 > end)
                return false;
            const int code = getLE16(origin + pos);
            const int n = CUTSCENE_eventBytes(origin, pos, end, camera);
            if (n == -2)
                return true; // the rest of the stream cannot be read as events
            if (n < 0)
                return false;
            const uint8_t *e = origin + pos;
            const CutSceneEventFormat *f = CUTSCENE_findEvent(code, camera);
            if (f && f->operands[0] == 'c' && f->operands[1] == 'C') {
                // Both bytes are known to lie in the stream, since the format was measured first.
                // Negative sides do not use the slot as a team index, so the slot is bounded only
                // for sides 0 and 1; camera events may also use -2.
                const int side = (int8_t)e[2], slot = e[3];
                if (side < (camera ? -2 : -1) || side > 1 || (side >= 0 && slot >= AI_TEAM_PLAYERS))
                    return false;
            }
            // The cast turns a negative path number into a huge unsigned one, so a single
            // comparison rejects both ends. With no paths, as for a camera track, each use of this
            // event fails.
            if (camera && code == 414 && (uint32_t)(int16_t)getLE16(e + 4) >= paths)
                return false;
            // The operands are "Cph", so the 16-bit cast entry sits at offset 4; -1 is accepted as
            // well as a real entry.
            if (camera && code == 423) {
                const int k = (int16_t)getLE16(e + 4);
                if (k < -1 || k >= CUTSCENE_CAST)
                    return false;
            }
            pos += (uint32_t)n;
        }
    }
    return true;
}

// Walks the option block; false when an option runs past it or names a
// stream or figure byte the scene does not have.
bool checkOptions(const uint8_t *block, uint32_t size, int streams)
{
    // Signed, so a negative count means no options. The cursor starts at 4, past the size and
    // count words.
    const int count = (int16_t)getLE16(block + 2);
    uint32_t p = 4;
    for (int i = 0; i < count; i++) {
        if (p + 1 > size)
            return false;
        const int kind = (int8_t)block[p++];
        if (kind == 1) {
            if (p + 1 > size)
                return false;
            const int s = (int8_t)block[p++];
            if (s < 0)
                return false;
            // A stream number at or past the stream count ends the option right here, with no
            // condition byte after it. CUTSCENE_applyOptions skips it the same way, and the two
            // must stay in step or the following options are read from the wrong byte.
            if (s < streams) {
                if (p + 1 > size)
                    return false;
                const int c = (int8_t)block[p++];
                // The condition byte sets what follows: -3 has one stadium byte, a positive number
                // has that many, and other values have none.
                if (c == -3)
                    p += 1;
                else if (c >= 1)
                    p += (uint32_t)c;
                if (p > size)
                    return false;
            }
        } else if (kind == 2) {
            if (p + 1 > size)
                return false;
            // A signed count of figure byte indexes; a negative one reads nothing.
            const int k = (int8_t)block[p++];
            for (int j = 0; j < k; j++) {
                if (p + 1 > size || block[p] >= CUTSCENE_FIGURE_BYTES)
                    return false;
                p++;
            }
        } else if (kind == 3) {
            if (p + 1 > size)
                return false;
            p++;
        } else {
            // An unknown kind has no known length, so the walk ends and the block is accepted up
            // to here. CUTSCENE_applyOptions stops at the same point.
            break;
        }
    }
    return true;
}

// Flattens type and variant into one index, or -1 when either is out of range. CUTSCENE_unregister
// gets the type back by dividing by CUTSCENE_VARIANTS.
int slotOf(int type, int variant)
{
    if (type < 0 || type >= CUTSCENE_TYPES || variant < 0 || variant >= CUTSCENE_VARIANTS)
        return -1;
    return type * CUTSCENE_VARIANTS + variant;
}

// ---- figures ----

int32_t fixmul(int32_t a, int32_t b) { return MATH_fixmul(a, b); }

void post(int id) { EVENT_post(id); }

// Posts exactly eight bytes of the scene's music field, without the terminator; they are all zero
// when no scene is set.
void postMusic(int id)
{
    char music[8] = {};
    if (CS.scene)
        std::memcpy(music, CS.scene->music, 8);
    EVENT_post(id, music, 8);
}

// Finds the actors through CS.cast, so it has to run before clearCast. Only actors that are free
// are put back into locomotion, while the scale and height offset are reset for each cast actor.
void releaseFigures()
{
    for (int i = 0; i < CUTSCENE_CAST; i++) {
        const int actor = CS_castActor(i);
        if (actor >= 0) {
            if (ACTOR_isFree(actor))
                ACTOR_restartLoco(actor);
            ACTOR_enableAnimScale(actor, 1);
            ACTOR_setHeightOffset(actor, 0);
        }
        CS.cast[i] = CutCastEntry{};
        CS.cast[i].player = -1;
    }
    const int ref = CS_refereeActor();
    if (ref >= 0 && ACTOR_isFree(ref))
        ACTOR_restartLoco(ref);
    for (int l = 0; l < 2; l++) {
        const int a = LINESMAN_records[l].actor;
        if (a >= 0 && ACTOR_isFree(a))
            ACTOR_restartLoco(a);
    }
    LINESMAN_update();
    if (ref >= 0)
        ACTOR_enableAnimScale(ref, 1);
}

void clearCast()
{
    for (CutCastEntry &c : CS.cast) {
        c = CutCastEntry{};
        // Zero is a valid index into AI_players, so an empty entry needs an explicit -1.
        c.player = -1;
    }
    CS.refRamp = CutHeightRamp{};
    CS.refRampRunning = 0;
}

// Ends a scene in a fixed order. The anim list is removed while animBase still names it, and the
// end event is posted before the reset sets CS.type to -1. The reset is not a full one: figures
// are not released, and figureBytes and keyZeroPassed keep their values.
void endSequence()
{
    if (CS.animBase > 0)
        ACTOR_removeAnimList(CS.animBase);
    CS.animBase = 0;
    CS.state = CUTSCENE_STATE_IDLE;
    post(EVENT_CUTSCENE_END);
    CS.type13 = 0;
    CS.longRange = 0;
    CS.scene = nullptr;
    CUTSCENE_reset(0, 0);
}

// Gives listeners the start, ending and end events even though nothing played, so code waiting for
// any of them is not left hanging. Unlike the normal end in CUTSCENE_update, it also resumes the
// AI actions itself.
void failStart()
{
    CS.state = CUTSCENE_STATE_FAILING;
    post(EVENT_CUTSCENE_START);
    post(EVENT_CUTSCENE_ENDING);
    CS.state = CUTSCENE_STATE_STOP;
    CS.scene = nullptr;
    FACE_reset(0);
    endSequence();
    AI_resumeActions();
}

// The scene's camera paths in the camera's form: a duration (float) in the
// header's parameters, and in every point the cubic coefficients of x, y
// and z (twelve floats), then the segment's start and length.
float readFloat(const uint8_t *p)
{
    // Assembles the little-endian bits first and copies them into the float, so the source needs
    // no alignment.
    const uint32_t v = getLE32(p);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

void buildPaths()
{
    g_paths.clear();
    g_segments.clear();
    const CutSceneFile *f = CS.scene;
    if (!f)
        return;
    // Remembers where each path's segments begin as an index. A pointer taken now could dangle
    // when a later push_back moves the vector.
    std::vector<size_t> first;
    for (uint32_t i = 0; i < f->pathCount; i++) {
        uint32_t header = 0, table = 0, points = 0;
        CUTSCENE_pathAt(f, (int)i, &header, &table, &points);
        const uint32_t n = getLE32(f->base + header);
        first.push_back(g_segments.size());
        for (uint32_t k = 0; k < n; k++) {
            const uint8_t *pt = f->base + points + (size_t)k * CUTSCENE_POINT_BYTES;
            CameraPathSegment s{};
            // Each axis takes 16 bytes, four floats each: coefficient 3 of z is at 16 * 2 + 4 * 3
            // = 44, and the start and length follow at 48 and 52.
            for (int a = 0; a < 3; a++)
                for (int c = 0; c < 4; c++)
                    s.coef[a][c] = readFloat(pt + 16 * a + 4 * c);
            s.start = readFloat(pt + 48);
            s.length = readFloat(pt + 52);
            g_segments.push_back(s);
        }
        CameraPath p{};
        p.duration = readFloat(f->base + header + 4);
        p.count = (int32_t)n;
        g_paths.push_back(p);
    }
    // g_segments has stopped growing, so pointers into it hold from here on. A path without points
    // gets null rather than the address of an element that may not exist.
    for (size_t i = 0; i < g_paths.size(); i++)
        g_paths[i].segments = g_paths[i].count > 0 ? &g_segments[first[i]] : nullptr;
}

// Clamped to 0..AI_TEAM_PLAYERS because callers index the team's slots and its half of the cast
// with it.
int32_t playerCount(int team)
{
    const int32_t n = AI_teams[team & 1].playerCount;
    return n < 0 ? 0 : n > AI_TEAM_PLAYERS ? AI_TEAM_PLAYERS : n;
}

// Prepares the picked scene: options, anims, sides, camera stream, paths and cast. Returns false
// without a scene or when the actor system refuses the anim list, and CUTSCENE_update then calls
// failStart.
bool setup()
{
    if (!CS.scene)
        return false;
    const CutSceneFile *f = CS.scene;
    // Has to come before the stream is chosen, because it fills CS.allowed.
    CUTSCENE_applyOptions();
    CS.animBase = 0;
    if (f->animCount > 0) {
        for (int i = 0; i < f->animCount; i++) {
            const uint8_t *a = f->base + f->animList + (size_t)i * CUTSCENE_ANIM_BYTES;
            g_anims[i] = ActorSceneEntry{};
            g_anims[i].flags = getLE32(a + 4);
            // Copies at most 12 bytes; the entry was zeroed just before, so the rest of a longer
            // field stays zero.
            std::memcpy(g_anims[i].name, a + 8, sizeof g_anims[i].name < 12 ? sizeof g_anims[i].name : 12);
        }
        const int base = ACTOR_addAnimList(g_anims, f->animCount);
        if (base == -1) {
            CS.scene = nullptr;
            return false;
        }
        CS.animBase = base;
    }
    CS.lastKey = f->lastKey;
    CS.playersOnPitch = (int16_t)(playerCount(0) + playerCount(1));
    int side = CUTSCENE_chooseSide(f->sideRule);
    // Any answer other than 0 or 1 becomes side 0, since sideA and sideB index AI_teams and must
    // be opposites.
    if (side != 0 && side != 1)
        side = 0;
    CS.sideA = (int16_t)side;
    CS.sideB = (int16_t)(1 - side);
    CS.ballHalf = BALL_state.fixPos.z >= 0 ? 1 : 0;
    // Type 13 keeps the zSign already in CS. For the others it follows sideA's end of the pitch:
    // -1 for side 0, otherwise 1.
    if (CS.type != 13)
        CS.zSign = AI_teams[CS.sideA].side == 0 ? -1 : 1;
    // Cleared before CS_orient, so the focus test at the end passes only when something called
    // after this line has set it.
    CS.focus = -1;
    CS_orient();
    // The camera stream.
    if (CS.allowedCount > 0)
        CS.stream = CS.allowed[RNG_next() % (uint32_t)CS.allowedCount];
    else
        CS.stream = f->streamCount ? (int32_t)(RNG_next() % f->streamCount) : 0;
    if (CS.stream >= f->streamCount)
        CS.stream = 0; // every stream excluded and no stream 1: the first
    ScriptCamera &cam = CS_camera();
    cam.pathOrigin[0] = cam.pathOrigin[1] = cam.pathOrigin[2] = 0;
    buildPaths();
    // The natural cast.
    for (int s = 0; s < 2; s++) {
        // The cast has two blocks of AI_TEAM_PLAYERS entries, sideA's first and then sideB's, each
        // in the order of the team's slots.
        const int team = s == 0 ? CS.sideA : CS.sideB;
        for (int i = 0; i < playerCount(team); i++)
            CS.cast[s * AI_TEAM_PLAYERS + i].player = AI_teams[team].slots[i];
    }
    const int t = CS.type;
    if (t == 14 || t == 15 || t == 16 || t == 18) {
        ChoreSubBlock b{};
        CHORE_getSubstitutionInfo(&b);
        if (b.count > 0) {
            // Bit 4 holds the team and the low four bits are 1 when two players are involved: 0x11
            // means team 1 with two players, 0x00 team 0 with one.
            const int team = (b.teamAndTwo >> 4) & 1;
            const int s = team == CS.sideA ? 0 : 1;
            const bool two = (b.teamAndTwo & 0xF) == 1;
            const int named[2] = {b.onPitch[0].index, two ? b.onPitch[1].index : -1};
            for (int k = 0; k < 2; k++) {
                // Skips the missing second player, marked -1, and any index outside the team.
                if (named[k] < 0 || named[k] >= playerCount(team))
                    continue;
                const int p = AI_teams[team].slots[named[k]];
                // The player may already stand elsewhere in the natural cast, so his old entry is
                // emptied first and he does not appear twice. The named players then take entries
                // 1 and 2 of their team's block, replacing whoever was there.
                for (CutCastEntry &c : CS.cast)
                    if (c.player == p)
                        c.player = -1;
                CS.cast[s * AI_TEAM_PLAYERS + 1 + k].player = p;
            }
            CHORE_applySubstitution();
        }
        return true;
    }
    if (t == 0) {
        CS_castStar();
        return true;
    }
    if (CS.focus >= 0 || (t >= 9 && t <= 12))
        CS_bookingCast();
    return true;
}

// Puts the actors into a known state before the first key: no one-shot animation, no scripted
// turn, normal rate and scaling on. CUTSCENE_advance calls it while the scene clock is still at
// zero.
void startFigures()
{
    for (int i = 0; i < CUTSCENE_CAST; i++) {
        const int actor = CS_castActor(i);
        if (actor >= 0 && ACTOR_inOneShot(actor))
            ACTOR_restartLoco(actor);
    }
    // The same four types that get the substitution cast in setup.
    const bool sub = CS.type == 14 || CS.type == 15 || CS.type == 16 || CS.type == 18;
    for (int i = 0; i < CUTSCENE_CAST; i++) {
        const int actor = CS_castActor(i);
        if (actor < 0)
            continue;
        ACTOR_setScriptTurn(actor, 0);
        ACTOR_setAnimRate(actor, ONE);
        ACTOR_enableAnimScale(actor, 1);
        if (sub) {
            // All cast figures of these scenes start at this one point, so the scene's own events
            // have to place the ones it wants elsewhere.
            const WorldPos away{14000, 0, 14000};
            ACTOR_warp(actor, &away, nullptr);
        }
    }
    const int ref = CS_refereeActor();
    if (ref >= 0) {
        ACTOR_setScriptTurn(ref, 0);
        ACTOR_setAnimRate(ref, ONE);
        ACTOR_enableAnimScale(ref, 1);
    }
    LINESMAN_startPeriod();
}

// Moves a height ramp on by one key. The last step still sets the height after ending the ramp, so
// the actor is left at the final value. Cast entries end through bit 2 of their flags, the referee
// through the separate running flag.
void stepHeight(int actor, CutHeightRamp &r, uint32_t *flags, int32_t *running)
{
    r.counter++;
    if (r.counter >= r.length) {
        if (flags)
            *flags &= ~2u;
        if (running)
            *running = 0;
    }
    // The slope is 16.16 per key, and the product is taken in 64 bits so a long ramp does not
    // overflow. From start 0 with slope 0x8000, counter 10 gives 5.
    const int32_t h = r.start + (int32_t)(((int64_t)r.slope * r.counter) >> 16);
    if (actor >= 0)
        ACTOR_setHeightOffset(actor, h);
}

// Runs the key block of the current key at a stream position.
void runKey(int camera)
{
    CutReader r{};
    const CutSceneFile *f = CS.scene;
    if (camera) {
        // The camera origin is the stream's own size word, which is why CS.cameraPos starts at 2,
        // while the figure stream has no size word and starts at 0.
        uint32_t off = 0, size = 0;
        if (!f || !CUTSCENE_streamAt(f, CS.stream, &off, &size))
            return;
        r.origin = f->base + off;
        r.end = size;
        r.pos = CS.cameraPos;
    } else {
        if (!f)
            return;
        r.origin = f->base + f->dataStart;
        r.end = f->optionBlock - f->dataStart;
        r.pos = CS.figurePos;
    }
    if (r.pos + 4 > r.end)
        return;
    // The next block waits in place until its key comes up: with the current key at 5 and a block
    // for key 8, nothing is read for three keys. Keys must therefore rise through a stream, as a
    // block whose key has already passed would hold up all those behind it.
    if (getLE16(r.origin + r.pos) != CS.currentKey)
        return;
    r.pos += 2;
    uint32_t count = r.u16();
    if (camera && count > 255)
        count = 255;
    for (uint32_t i = 0; i < count && !r.bad; i++) {
        const uint32_t at = r.pos;
        const int code = r.u16();
        if (r.bad)
            break;
        if (camera) {
            CS_cameraEvent(code, r);
        } else if (code <= 117) {
            CS_figureEvent(code, r);
        } else if (code >= 300 && code <= 303) {
            CS_ballEvent(code, r);
        } else if (code >= 200 && code <= 216) {
            CS_controlEvent(code, r);
        } else {
            // A code outside these ranges has no handler and no known length, so the rest of the
            // block is dropped.
            break;
        }
        if (g_eventHook && !r.bad)
            g_eventHook(camera, CS.currentKey, code, at);
        // Returning here also skips storing the stream position, which would otherwise overwrite
        // the values set when the scene was reset.
        if (CS.scene != f)
            return; // the scene was ended by its own event
    }
    if (r.bad) {
        // An event ran past its stream: the stream stops there.
        if (camera)
            CS.cameraStopped = 1;
        else
            CS.figureStopped = 1;
    }
    if (camera)
        CS.cameraPos = r.pos;
    else
        CS.figurePos = r.pos;
}

// One key step; true when it ended the scene.
bool keyStep(int32_t f, bool boundary)
{
    // Animation time moves on for every part of a frame, but scripted steps, height ramps and
    // events happen only on a key boundary. Camera-only scenes leave the actors' animation time
    // alone.
    const bool full = CS_fullScene();
    if (full)
        ACTOR_advanceAll(f > 0 ? f : 0);
    for (int i = 0; i < CUTSCENE_CAST; i++) {
        const int actor = CS_castActor(i);
        if (actor < 0 || !boundary)
            continue;
        // animBallPlayer is lent to the actor being stepped and put back straight after, so the
        // scene does not change it for the rest of the match code. The referee is stepped with -1,
        // as he is not a player.
        const int keep = AI_state.animBallPlayer;
        AI_state.animBallPlayer = CS.cast[i].player;
        ACTOR_stepScripted(actor);
        AI_state.animBallPlayer = keep;
        if (CS.cast[i].flags & 2)
            stepHeight(actor, CS.cast[i].ramp, &CS.cast[i].flags, nullptr);
    }
    if (boundary) {
        const int ref = CS_refereeActor();
        if (ref >= 0) {
            const int keep = AI_state.animBallPlayer;
            AI_state.animBallPlayer = -1;
            ACTOR_stepScripted(ref);
            AI_state.animBallPlayer = keep;
        }
        if (CS.refRampRunning)
            stepHeight(ref, CS.refRamp, nullptr, &CS.refRampRunning);
        // Kept so that a scene ended or replaced by a figure event is noticed before the camera
        // events run on it.
        const CutSceneFile *scene = CS.scene;
        if (!CS.figureStopped)
            runKey(0);
        if (CS.scene != scene)
            return true;
        if (!CS.cameraStopped)
            runKey(1);
        if (CS.scene != scene)
            return true;
        // Camera-only playback posts no key events and does not stop at a last key.
        if (full) {
            if (CS.currentKey == 0) {
                post(EVENT_CUTSCENE_FIRST_KEY);
                CS.keyZeroPassed = 1;
            }
            // Posted one key early: with lastKey 10 the ending event goes out at key 9, and key 10
            // sets the stop state.
            if (CS.currentKey + 1 == CS.lastKey)
                post(EVENT_CUTSCENE_ENDING);
            if (CS.currentKey == CS.lastKey) {
                // Only marks the stop; the clean-up happens when CUTSCENE_update next sees this
                // state.
                CS.state = CUTSCENE_STATE_STOP;
                return true;
            }
        }
    }
    return false;
}

uint32_t rampBit(int i) { return i == 0 ? CUTRAMP_A : i == 1 ? CUTRAMP_B : CUTRAMP_C; }

// Moves ramp i on by d, holding the rate at its target once reached. A rate of 0x10000 with slope
// -0x1000 and d of two ticks becomes 0xE000.
void stepRamp(int i, int32_t d)
{
    CutRampRec &r = CS.ramps[i];
    r.rate += fixmul(r.slope, d);
    // The sign of the slope tells which side of the target counts as overshoot; a zero slope is
    // treated as rising.
    if (r.slope >= 0 ? r.rate > r.target : r.rate < r.target)
        r.rate = r.target;
    r.remaining -= d;
    if (r.remaining <= 0) {
        // Ramp 2 scales the scene ball's time, so when it ends the camera goes back to the real
        // ball.
        if (i == 2)
            CS_cameraToRealBall();
        // The first ramp of a combined set to finish breaks up the set: the combined bit goes and
        // the other two get their own bits, so they run on separately. If A ends, B and C remain.
        const bool combined = (CS.rampBits & CUTRAMP_COMBINED) != 0;
        CS.rampBits &= ~(rampBit(i) | CUTRAMP_COMBINED);
        if (combined)
            for (int k = 0; k < 3; k++)
                if (k != i)
                    CS.rampBits |= rampBit(k);
    }
    // Only the master bit is left, so no ramp is running and the scene returns to plain time.
    if (CS.rampBits == CUTRAMP_ON) {
        CS.rampBits = 0;
        CS_cameraToRealBall();
    }
}

} // namespace

// ---------------------------------------------------------------- formats

const CutSceneEventFormat *CUTSCENE_findEvent(int code, int camera)
{
    if (camera) {
        for (const CutSceneEventFormat &f : kCameraEvents)
            if (f.code == code)
                return &f;
        return nullptr;
    }
    // All codes from 0 to 99 share the one "wait" format; the code itself is not checked further.
    if (code >= 0 && code <= 99)
        return &kFigureEvents[0];
    for (const CutSceneEventFormat &f : kFigureEvents)
        if (f.code == code)
            return &f;
    return nullptr;
}

// The camera flag matters because names repeat between the tables: "effect" is 206 for figures and
// 417 for the camera.
const CutSceneEventFormat *CUTSCENE_findEventByName(const char *name, int camera)
{
    if (camera) {
        for (const CutSceneEventFormat &f : kCameraEvents)
            if (std::strcmp(f.name, name) == 0)
                return &f;
        return nullptr;
    }
    for (const CutSceneEventFormat &f : kFigureEvents)
        if (std::strcmp(f.name, name) == 0)
            return &f;
    return nullptr;
}

// Returns the event's whole size including its code, -1 when it runs past the end, or -2 for an
// unknown figure code. "turn" with "cCh" takes 2 + 1 + 1 + 2 = 6 bytes.
int CUTSCENE_eventBytes(const uint8_t *origin, uint32_t pos, uint32_t end, int camera)
{
    if ((uint64_t)pos + 2 > end)
        return -1;
    const int code = getLE16(origin + pos);
    const CutSceneEventFormat *f = CUTSCENE_findEvent(code, camera);
    // An unknown camera code counts as a bare two-byte code, so the walk can step over it; an
    // unknown figure code ends the walk instead.
    if (!f)
        return camera ? 2 : -2;
    return operandBytes(f->operands, origin, pos, end);
}

// Converts to 1024 units a turn. Adding 180, half the divisor, rounds to the nearest unit for
// angles from 0 up: 90 gives 256, and 1 gives 1204 / 360 = 3.
int CUTSCENE_degrees10(int degrees) { return (degrees * 1024 + 180) / 360; }

// Converts to 65536 units a turn, so 90 gives 16384. The product needs 64 bits because it passes
// the int range from 32768 degrees on.
int CUTSCENE_degrees16(int degrees) { return (int)(((int64_t)degrees * 65536 + 180) / 360); }

// ---------------------------------------------------------------- files

int CUTSCENE_parse(int type, const void *member, uint32_t bytes, CutSceneFile *out)
{
    if (!member)
        return CUTSCENE_NO_FILE;
    const uint8_t *p = static_cast<const uint8_t *>(member);
    // Only the version byte has to be readable at this point. It is tested before the full header
    // length, so a short file of an old version is reported as old rather than damaged.
    if (bytes <= CSH_VERSION)
        return CUTSCENE_DAMAGED;
    if (p[CSH_VERSION] < CUTSCENE_MIN_VERSION)
        return CUTSCENE_OLD_VERSION;
    if (bytes < CUTSCENE_HEADER_BYTES)
        return CUTSCENE_DAMAGED;
    CutSceneFile f{};
    // The file is not copied: all later offsets are taken from this pointer into the caller's
    // memory.
    f.base = p;
    f.size = bytes;
    // A negative type means the file's own type is used; otherwise the caller's replaces it.
    f.type = (uint16_t)(type < 0 ? getLE16(p + CSH_TYPE) : type);
    f.variant = getLE16(p + CSH_VARIANT);
    f.variantMask = getLE32(p + CSH_MASK);
    f.pathCount = getLE32(p + CSH_PATHS);
    f.lastKey = (uint16_t)getLE32(p + CSH_LAST_KEY);
    f.animCount = getLE16(p + CSH_ANIMS);
    f.streamCount = getLE16(p + CSH_STREAMS);
    f.sideRule = p[CSH_SIDE_RULE];
    std::memcpy(f.music, p + CSH_MUSIC, 8);
    f.music[8] = 0;
    // These limits protect fixed arrays: g_anims holds CUTSCENE_MAX_ANIMS entries and
    // CUTSCENE_applyOptions keeps 64 stream flags. A valid slot here also lets CUTSCENE_register
    // index g_slots without another test.
    if (slotOf(f.type, f.variant) < 0 || f.animCount > CUTSCENE_MAX_ANIMS || f.streamCount > 64)
        return CUTSCENE_DAMAGED;
    // Offsets are added up in 64 bits and compared with the size before they are used. The order
    // is header, anim list, stream table, figure events, option block, camera streams, path
    // headers, path data.
    const uint64_t size = bytes;
    uint64_t d = CUTSCENE_HEADER_BYTES;
    f.animList = (uint32_t)d;
    d += (uint64_t)CUTSCENE_ANIM_BYTES * f.animCount;
    f.streamTable = (uint32_t)d;
    d += 4ull * f.streamCount;
    if (d > size)
        return CUTSCENE_DAMAGED;
    f.dataStart = (uint32_t)d;
    // The header gives the option block's distance from the start of the figure events, so it also
    // marks where those events end.
    const uint64_t options = d + getLE16(p + CSH_OPTIONS);
    if (options + 4 > size)
        return CUTSCENE_DAMAGED;
    f.optionBlock = (uint32_t)options;
    const uint32_t optionSize = getLE16(p + options);
    // The size includes the block's own size and count words, hence at least 4.
    if (optionSize < 4 || options + optionSize > size)
        return CUTSCENE_DAMAGED;
    if (!checkOptions(p + options, optionSize, f.streamCount))
        return CUTSCENE_DAMAGED;
    d = options + optionSize;
    f.firstStream = (uint32_t)d;
    for (int i = 0; i < f.streamCount; i++) {
        if (d + 2 > size)
            return CUTSCENE_DAMAGED;
        // A stream's size counts its own size word, so 2 is an empty stream and anything less
        // would be impossible. CUTSCENE_streamAt later walks these sizes without checking them
        // again.
        const uint32_t s = getLE16(p + d);
        if (s < 2 || d + s > size)
            return CUTSCENE_DAMAGED;
        d += s;
    }
    f.paths = (uint32_t)d;
    if (f.pathCount > 0) {
        if (f.pathCount > size / CUTSCENE_PATH_BYTES)
            return CUTSCENE_DAMAGED;
        const uint64_t headers = d;
        d += (uint64_t)CUTSCENE_PATH_BYTES * f.pathCount;
        if (d > size)
            return CUTSCENE_DAMAGED;
        for (uint32_t i = 0; i < f.pathCount; i++) {
            // Each path has n + 1 four-byte table entries and then n points, so n = 3 takes 16
            // bytes plus three points. The end is checked on every turn, which keeps the sum from
            // growing towards overflow.
            const uint64_t n = getLE32(p + headers + (uint64_t)i * CUTSCENE_PATH_BYTES);
            d += 4 * n + 4 + (uint64_t)CUTSCENE_POINT_BYTES * n;
            if (d > size)
                return CUTSCENE_DAMAGED;
        }
    }
    // The events of every stream.
    if (!checkStream(p + f.dataStart, 0, f.optionBlock - f.dataStart, 0, f.pathCount))
        return CUTSCENE_DAMAGED;
    for (int i = 0; i < f.streamCount; i++) {
        uint32_t off = 0, s = 0;
        CUTSCENE_streamAt(&f, i, &off, &s);
        // Events start at 2, after the size word, while positions are still measured from the
        // stream's start, just as runKey reads them.
        if (!checkStream(p + off, 2, s, 1, f.pathCount))
            return CUTSCENE_DAMAGED;
    }
    // Without an output record the call serves as a pure check of the file.
    if (out)
        *out = f;
    return CUTSCENE_FILED;
}

// Steps over the sizes of the streams before i. Returns 0 and leaves the outputs alone for a null
// file or a bad index; the file must have passed CUTSCENE_parse, or the sizes cannot be relied on.
int CUTSCENE_streamAt(const CutSceneFile *file, int i, uint32_t *offset, uint32_t *bytes)
{
    if (!file || i < 0 || i >= file->streamCount)
        return 0;
    uint32_t d = file->firstStream;
    for (int k = 0; k < i; k++)
        d += getLE16(file->base + d);
    *offset = d;
    *bytes = getLE16(file->base + d);
    return 1;
}

int CUTSCENE_pathAt(const CutSceneFile *file, int i, uint32_t *header, uint32_t *table, uint32_t *points)
{
    if (!file || i < 0 || (uint32_t)i >= file->pathCount)
        return 0;
    // The headers of all the paths stand together, and the path data follows in the same order, so
    // reaching path i means adding up the sizes of those before it. The index check above
    // guarantees that the loop returns.
    uint64_t d = file->paths + (uint64_t)CUTSCENE_PATH_BYTES * file->pathCount;
    for (int k = 0;; k++) {
        const uint64_t n = getLE32(file->base + file->paths + (uint64_t)k * CUTSCENE_PATH_BYTES);
        if (k == i) {
            *header = file->paths + (uint32_t)k * CUTSCENE_PATH_BYTES;
            *table = (uint32_t)d;
            *points = (uint32_t)(d + 4 * n + 4);
            return 1;
        }
        d += 4 * n + 4 + (uint64_t)CUTSCENE_POINT_BYTES * n;
    }
}

// ---------------------------------------------------------------- registry

int CUTSCENE_register(int type, const void *member, int bytes)
{
    CutSceneFile f{};
    // A negative length is passed as 0, which CUTSCENE_parse reports as damaged instead of taking
    // it for a huge size.
    const int r = CUTSCENE_parse(type, member, bytes < 0 ? 0u : (uint32_t)bytes, &f);
    if (r != CUTSCENE_FILED)
        return r;
    RegistrySlot &s = g_slots[slotOf(f.type, f.variant)];
    if (s.count >= CUTSCENE_SLOT_SCENES)
        return CUTSCENE_SLOT_FULL;
    s.entries[s.count].used = 0;
    s.entries[s.count].file = f;
    s.count++;
    return CUTSCENE_FILED;
}

// Removes the first scene whose data starts at member, looking in one type or, with a negative
// type, in all slots. Returns 1 when one was removed and -1 when none matched.
int CUTSCENE_unregister(int type, const void *member)
{
    if (!member)
        return CUTSCENE_NO_FILE;
    for (int k = 0; k < CUTSCENE_SLOTS; k++) {
        if (type >= 0 && k / CUTSCENE_VARIANTS != type)
            continue;
        RegistrySlot &s = g_slots[k];
        for (int i = 0; i < s.count; i++) {
            if (s.entries[i].file.base != member)
                continue;
            // CS.scene points at the registry entry itself, so the scene being removed is stopped
            // before its entry is overwritten.
            if (CS.scene == &s.entries[i].file)
                CUTSCENE_stop(0);
            for (int j = i; j + 1 < s.count; j++)
                s.entries[j] = s.entries[j + 1];
            s.count--;
            s.entries[s.count] = RegistryEntry{};
            return 1;
        }
    }
    return -1;
}

int CUTSCENE_getSlotCount(int type, int variant)
{
    const int k = slotOf(type, variant);
    return k < 0 ? 0 : g_slots[k].count;
}

// The pointer leads into the slot's array, and unregistering a scene of that slot can move the
// entries under it, so it should not be kept.
const CutSceneFile *CUTSCENE_getSlotScene(int type, int variant, int i, int *used)
{
    const int k = slotOf(type, variant);
    if (k < 0 || i < 0 || i >= g_slots[k].count)
        return nullptr;
    if (used)
        *used = g_slots[k].entries[i].used;
    return &g_slots[k].entries[i].file;
}

// Chooses at random among the slot's unused scenes whose mask shares a bit with CS.variantMask;
// type 19 ignores the mask. Returns 3 when a scene was set, or -1 when the slot is empty.
int CUTSCENE_pick()
{
    const int k = slotOf(CS.type, CS.variant);
    if (k < 0 || g_slots[k].count == 0)
        return -1;
    RegistrySlot &s = g_slots[k];
    int list[CUTSCENE_SLOT_SCENES];
    int n = 0;
    for (int i = 0; i < s.count; i++)
        if (!s.entries[i].used && (CS.type == 19 || (s.entries[i].file.variantMask & CS.variantMask)))
            list[n++] = i;
    // Nothing unused fits, so the whole slot is cleared and every scene in it becomes a candidate,
    // including ones outside the mask. This keeps n above zero for the remainder below.
    if (n == 0) {
        for (int i = 0; i < s.count; i++) {
            s.entries[i].used = 0;
            list[n++] = i;
        }
    }
    const int chosen = list[RNG_next() % (uint32_t)n];
    s.entries[chosen].used = 1;
    CS.scene = &s.entries[chosen].file;
    return 3;
}

int CUTSCENE_applyOptions()
{
    CS.allowedCount = 0;
    const CutSceneFile *f = CS.scene;
    if (!f)
        return 0;
    // Sized to the stream limit enforced by CUTSCENE_parse.
    bool allowed[64];
    for (bool &a : allowed)
        a = true;
    const uint8_t *block = f->base + f->optionBlock;
    const uint32_t size = getLE16(block);
    const int count = (int16_t)getLE16(block + 2);
    const int stadium = OPTIONS_getMatchStadium(OPTIONS_getCurrent());
    uint32_t p = 4;
    // Past the end of the block this gives 0 but still moves on, so the loop condition on p ends
    // the walk.
    auto byte = [&]() -> int { return p < size ? block[p++] : (p++, 0); };
    for (int i = 0; i < count && p < size; i++) {
        const int kind = (int8_t)byte();
        if (kind == 1) {
            const int s = (int8_t)byte();
            if (s < 0 || s >= f->streamCount)
                continue;
            const int c = (int8_t)byte();
            // -3 bars the stream at one stadium and -2 bars it everywhere. A positive count allows
            // it only at the listed stadiums: with a list of 4 and 7, stadium 7 keeps it and
            // stadium 5 drops it.
            if (c == -3) {
                if (byte() == stadium)
                    allowed[s] = false;
            } else if (c == -2) {
                allowed[s] = false;
            } else if (c >= 1) {
                bool listed = false;
                // All c bytes must be consumed even after a match, or the next option would start
                // inside the list; the |= does not cut the reading short.
                for (int k = 0; k < c; k++)
                    listed |= byte() == stadium;
                if (!listed)
                    allowed[s] = false;
            }
        } else if (kind == 2) {
            const int k = (int8_t)byte();
            for (int j = 0; j < k; j++) {
                const int idx = byte();
                if (idx < CUTSCENE_FIGURE_BYTES)
                    CS.figureBytes[idx] |= 0x10;
            }
        } else if (kind == 3) {
            const int v = (int8_t)byte();
            for (int e = 0; e < CUTSCENE_CAST; e++) {
                const int actor = CS_castActor(e);
                if (actor >= 0)
                    ACTOR_enableAnimScale(actor, v);
            }
            const int ref = CS_refereeActor();
            if (ref >= 0)
                ACTOR_enableAnimScale(ref, v);
        } else {
            break;
        }
    }
    for (int s = 0; s < f->streamCount; s++)
        if (allowed[s])
            CS.allowed[CS.allowedCount++] = s;
    // With all streams barred, number 1 is entered so the list is never empty. In a file with a
    // single stream that number is out of range, and setup then turns it into 0.
    if (CS.allowedCount == 0)
        CS.allowed[CS.allowedCount++] = 1;
    return CS.allowedCount;
}

int CUTSCENE_getAllowedStreams(int *out, int max)
{
    int n = 0;
    for (; n < CS.allowedCount && n < max; n++)
        out[n] = CS.allowed[n];
    return n;
}

// ---------------------------------------------------------------- playback

int CS_castActor(int entry)
{
    if (entry < 0 || entry >= CUTSCENE_CAST)
        return -1;
    const int p = CS.cast[entry].player;
    if (p < 0 || p >= AI_PLAYERS)
        return -1;
    return AI_players[p].actor;
}

int CS_refereeActor() { return REFEREE_getActor(); }

void CUTSCENE_init()
{
    CS = CutSceneState{};
    for (RegistrySlot &s : g_slots)
        s.count = 0;
    std::memset(g_slots, 0, sizeof g_slots);
    g_ready = alwaysReady;
    // A full reset without release: the fields get their starting values, and no actor is touched.
    CUTSCENE_reset(1, 0);
    CS.state = CUTSCENE_STATE_IDLE;
    CS.keyZeroPassed = 0;
}

// Returns the playback fields to their starting values but leaves CS.state and CS.scene to the
// caller. full also restores figureBytes, and release has an effect only together with full.
void CUTSCENE_reset(int full, int release)
{
    CS.variantMask = 0;
    CS.keyTime = 0;
    CS.animBase = 0;
    CS.type13 = 0;
    for (int i = 0; i < 3; i++)
        CS.anchor[i] = CS.savedAnchor[i] = 0;
    CS.mode = 0;
    // -1 means no scene type is chosen, which is what CUTSCENE_request tests.
    CS.type = -1;
    CS.variant = 0;
    CS.ballHalf = 0;
    CS.sideA = CS.sideB = 0;
    CS.playersOnPitch = 0;
    CS.currentKey = CS.lastKey = 0;
    CS.readyWait = 0;
    CS.stream = 0;
    CS.figureStopped = CS.cameraStopped = 0;
    CS.rampBits = 0;
    for (CutRampRec &r : CS.ramps)
        r = CutRampRec{};
    CS.ballPos = FixVec3{};
    CS.ballSpin = CS.ballHeading = CS.ballFraction = CS.ballPending = 0;
    CS.xSign = CS.zSign = 1;
    CS.figurePos = 0;
    // Skips the size word at the head of a camera stream.
    CS.cameraPos = 2;
    CS.focus = -1;
    // Must precede clearCast, which wipes the player numbers needed to find the actors.
    if (release && full)
        releaseFigures();
    clearCast();
    CS_camera() = ScriptCamera{};
    if (!full)
        return;
    if (release)
        CS.keyZeroPassed = 0;
    std::memset(CS.figureBytes, 1, sizeof CS.figureBytes);
}

int CUTSCENE_getState() { return CS.state; }

void CUTSCENE_setState(int state) { CS.state = (int16_t)state; }

// A nonzero choose selects the type first. With 1 it stops there and returns the type without
// starting anything; with other values the scene is also requested.
int CUTSCENE_request(int kind, int mode, int choose)
{
    if (choose)
        CUTSCENE_choose(kind, mode);
    if (choose == 1)
        return CS.type;
    if (CS.type != -1) {
        CS.state = CUTSCENE_STATE_REQUESTED;
    } else {
        // No type was found, so the ending event is posted and the stop state makes the next
        // CUTSCENE_update finish as if a scene had played.
        post(EVENT_CUTSCENE_ENDING);
        CS.state = CUTSCENE_STATE_STOP;
    }
    return CS.type;
}

void CUTSCENE_update()
{
    switch (CS.state) {
    case CUTSCENE_STATE_REQUESTED:
        // The scene was picked beforehand, so neither the pick nor its two events are repeated.
        if (CS.chosenEarly) {
            CS.chosenEarly = 0;
            CS.state = CUTSCENE_STATE_CHOSEN;
        } else if (CUTSCENE_pick() == 3) {
            CS.state = CUTSCENE_STATE_CHOSEN;
            postMusic(EVENT_CUTSCENE_CHOSEN);
            postMusic(EVENT_CUTSCENE_CHOSEN2);
        }
        // Set-up is tried in the same call. If the pick failed, CS.scene is still null, the ready
        // test is skipped, and setup fails into failStart.
        [[fallthrough]];
    case CUTSCENE_STATE_CHOSEN:
        if (CS.scene && !(g_ready ? g_ready() : 1)) {
            // Gives up after 240 calls and ends the scene. g_ready is replaced as well, so later
            // scenes do not wait on the same test.
            if (++CS.readyWait >= 240) {
                g_ready = alwaysReady;
                failStart();
            }
            return;
        }
        if (setup()) {
            // The ball is taken from its holder so that no player still owns it when the scene
            // starts.
            const int holder = BALL_getHolder();
            if (holder >= 0 && holder < AI_PLAYERS)
                BALL_losePossession(holder);
            CS.state = CUTSCENE_STATE_READY;
            CS.keyTime = 0;
            CS_camera().clock = CS_camera().step = CS_camera().pathClock = 0;
            FACE_reset(1);
            post(EVENT_CUTSCENE_START);
        } else {
            failStart();
        }
        return;
    case CUTSCENE_STATE_STOP:
        FACE_reset(0);
        endSequence();
        return;
    default:
        return;
    }
}

// Ends a running scene with its usual events. In the idle state there may still be a camera-only
// scene, which is dropped without an end event.
void CUTSCENE_stop(int resume)
{
    if (CS.state != CUTSCENE_STATE_IDLE) {
        FACE_reset(0);
        endSequence();
    } else {
        CS.scene = nullptr;
        CS.trackBytes = nullptr;
        CUTSCENE_reset(0, 0);
    }
    if (resume)
        AI_resumeActions();
}

// With the flag set, frees the figures and then clears ramps, scene ball and cast; figureBytes go
// back to 1 either way.
void CUTSCENE_releaseActors(int flag)
{
    if (flag) {
        releaseFigures();
        CS.rampBits = 0;
        for (CutRampRec &r : CS.ramps)
            r = CutRampRec{};
        CS.ballPos = FixVec3{};
        CS.ballSpin = CS.ballHeading = CS.ballFraction = CS.ballPending = 0;
        clearCast();
        CS.keyZeroPassed = 0;
    }
    std::memset(CS.figureBytes, 1, sizeof CS.figureBytes);
}

int CUTSCENE_getFramesLeft()
{
    if (CS.state != CUTSCENE_STATE_PLAYING && CS.state != CUTSCENE_STATE_READY)
        return 0;
    // Counts four frames for each remaining key and takes off eight, never going below zero: five
    // keys left give 12, two keys give 0.
    const int n = 4 * (CS.lastKey - CS.currentKey);
    return n <= 7 ? 0 : n - 8;
}

void CUTSCENE_advance(int32_t t)
{
    // A camera-only scene runs over a replay while the player is idle.
    if (CS.state == CUTSCENE_STATE_IDLE && CS.mode != 2)
        return;
    if (!CS.scene)
        return;
    // Three separate times: a drives the keys and figures, b the camera and c the scene ball.
    // Without ramps all three equal t.
    int32_t a = t, b = t, c = t;
    if (CS.rampBits & CUTRAMP_ON) {
        if (CS.rampBits & CUTRAMP_COMBINED) {
            // All three are computed before any ramp is stepped, because a ramp that ends changes
            // the bits that select them.
            a = fixmul(t, CS.ramps[0].rate);
            b = fixmul(t, CS.ramps[1].rate);
            c = fixmul(t, CS.ramps[2].rate);
            // A ramp runs on its own scaled time, so at half rate it lasts twice as long. When
            // that time comes out as zero, t is used instead, or a ramp at rate zero would never
            // finish.
            stepRamp(0, a ? a : t);
            stepRamp(1, b ? b : t);
            stepRamp(2, c ? c : t);
        } else {
            if (CS.rampBits & CUTRAMP_A) {
                a = fixmul(t, CS.ramps[0].rate);
                stepRamp(0, a ? a : t);
            }
            if (CS.rampBits & CUTRAMP_B) {
                b = fixmul(t, CS.ramps[1].rate);
                stepRamp(1, b ? b : t);
            }
            if (CS.rampBits & CUTRAMP_C) {
                c = fixmul(t, CS.ramps[2].rate);
                stepRamp(2, c ? c : t);
            }
        }
    }
    ScriptCamera &cam = CS_camera();
    const bool full = CS_fullScene();
    if (full) {
        cam.clock += b / 60;
        cam.pathClock += b / 60;
        cam.step = b;
    } else {
        // In a camera-only scene the camera follows the replay's time step, so it keeps pace when
        // the replay changes speed.
        const Fixed rs = REPLAY_getTimeStep();
        cam.clock += rs / 60;
        cam.pathClock += rs / 60;
        cam.step = rs;
    }
    if (full && CS.keyTime == 0 && CS.currentKey == 0)
        startFigures();
    // Read again after the ramps were stepped: if the last one has just ended, the key clock
    // already uses plain t.
    const bool rampsOn = (CS.rampBits & CUTRAMP_ON) != 0;
    const int32_t added = rampsOn && a > 0 ? a : t;
    // Collects ball time for CUTSCENE_stepBall, which spends it and sets it back to zero.
    if (full && rampsOn && ((CS.rampBits & CUTRAMP_C) || (CS.rampBits & CUTRAMP_COMBINED)))
        CS.ballPending += c > 0 ? c : 0;
    int32_t prev = CS.keyTime, total = added;
    bool crossed = false;
    // Splits the time at key boundaries, so a long frame runs each key it crosses. With three
    // quarters of a key done and one and a half more to add, it crosses two keys and leaves a
    // quarter.
    while (prev + total >= CUTSCENE_KEY_LENGTH) {
        const int32_t part = CUTSCENE_KEY_LENGTH - prev;
        // The scene is over or marked to stop, so the key counters must not be written any more.
        if (keyStep(part, true))
            return;
        // Counted up after the step, so the events of key 0 run when the first key length has
        // passed, not at its start.
        CS.currentKey++;
        total -= part;
        prev = 0;
        crossed = true;
    }
    CS.keyTime = prev + total;
    // Plays the part short of the next key. It is skipped when the time ended exactly on a
    // boundary, as that step has already been made.
    if (!crossed || total > 0)
        keyStep(total, false);
}

void CUTSCENE_stepBall()
{
    BallState &b = BALL_state;
    if (!(CS.rampBits & CUTRAMP_ON)) {
        BALL_update();
        return;
    }
    // Left-over fraction plus new time, held to ten ticks so one call cannot run the ball on
    // without limit. 2.5 ticks (0x28000) gives two updates and keeps 0x8000.
    int32_t t = CS.ballFraction + CS.ballPending;
    if (t > 10 * ONE)
        t = 10 * ONE;
    const int ticks = t >> 16;
    // Each BALL_update must see exactly one tick, so the frame's real tick count is set aside and
    // restored after the loop.
    const int32_t keep = AI_clock.ticksThisFrame;
    for (int i = 0; i < ticks; i++) {
        // Overwritten on each tick, so after the loop it holds the state just before the last one.
        // When no whole tick ran, the earlier values stay and the ball goes on gliding between the
        // same two states.
        g_ballPrev = b.fixPos;
        g_ballPrevSpin = b.rollPhase;
        g_ballPrevHeading = b.heading;
        AI_clock.ticksThisFrame = 1;
        BALL_update();
    }
    AI_clock.ticksThisFrame = keep;
    CS.ballFraction = t & (ONE - 1);
    CS.ballPending = 0;
    const int32_t fr = CS.ballFraction;
    // Places the shown ball between the last two ticks by the fraction: from x 100 to 108 with
    // fraction 0x8000 it stands at 104. This keeps slow motion smooth where whole ticks would
    // jerk.
    CS.ballPos.x = g_ballPrev.x + fixmul(b.fixPos.x - g_ballPrev.x, fr);
    CS.ballPos.y = g_ballPrev.y + fixmul(b.fixPos.y - g_ballPrev.y, fr);
    CS.ballPos.z = g_ballPrev.z + fixmul(b.fixPos.z - g_ballPrev.z, fr);
    const bool moved = b.fixPos.x != g_ballPrev.x || b.fixPos.y != g_ballPrev.y || b.fixPos.z != g_ballPrev.z;
    // A ball that did not move in the last tick gets spin 0; the mask keeps the phase within 18
    // bits.
    CS.ballSpin = moved ? (g_ballPrevSpin + fixmul(b.rollPhase - g_ballPrevSpin, fr)) & 0x3FFFF : 0;
    CS.ballHeading = (g_ballPrevHeading + fixmul(b.heading - g_ballPrevHeading, fr)) & 0x3FF;
}

uint32_t CUTSCENE_getFlags() { return CS.rampBits; }

void CUTSCENE_getBall(FixVec3 *pos, int32_t *rollPhase, int32_t *heading)
{
    *pos = CS.ballPos;
    *rollPhase = CS.ballSpin;
    *heading = CS.ballHeading;
}

// Starts the camera stream of the scene already in CS.scene without touching CS.state. Mode 2 is
// what lets CUTSCENE_advance run it in the idle state.
void CUTSCENE_startCameraOnly(int stream)
{
    CS_camera() = ScriptCamera{};
    CS.currentKey = 0;
    CS.keyTime = 0;
    CS.stream = stream;
    CS.cameraPos = 2;
    CS.mode = 2;
    CS.keyZeroPassed = 0;
    CS.cameraStopped = 0;
    std::memset(CS.figureBytes, 1, sizeof CS.figureBytes);
    int side;
    // Picks the side that conceded: the own-goal player's team, or the team opposite the scorer. A
    // scorer from team 0 gives side 1 and zSign 1. Without either, the half the ball lies in
    // decides.
    const int og = AI_state.ownGoalPlayer, scorer = AI_state.goalScorer;
    if (og >= 0 && og < AI_PLAYERS)
        side = AI_players[og].team & 1;
    else if (scorer >= 0 && scorer < AI_PLAYERS)
        side = 1 - (AI_players[scorer].team & 1);
    else
        side = BALL_state.fixPos.z > 0 ? 1 : 0;
    CS.ballHalf = (int16_t)side;
    CS.xSign = 1;
    CS.zSign = side == 1 ? 1 : -1;
    // Runs the key 0 events at once, so the camera is set before any time has passed.
    if (CS.scene)
        runKey(1);
}

void CUTSCENE_playCameraTrack(const uint8_t *track, int bytes)
{
    // The track is a camera stream alone: it becomes a scene of one stream
    // with no figures.
    if (!track || bytes < 2 || getLE16(track) < 2 || getLE16(track) > (uint32_t)bytes ||
        !checkStream(track, 2, getLE16(track), 1, 0)) {
        return;
    }
    // A track does not replace a scene that is in progress.
    if (CS.state != CUTSCENE_STATE_IDLE)
        return;
    // Kept in a static record because CS.scene goes on pointing at it after the call; the track's
    // bytes have to stay in place for the same reason.
    g_trackScene = CutSceneFile{};
    g_trackScene.base = track;
    g_trackScene.size = (uint32_t)bytes;
    g_trackScene.streamCount = 1;
    // The track begins with its own size word, so it already has the form of a stream at offset 0.
    g_trackScene.firstStream = 0;
    g_trackScene.type = 0xFFFF;
    CS.scene = &g_trackScene;
    CS.trackBytes = track;
    CS.trackSize = (uint32_t)bytes;
    CS.anchor[0] = CS.anchor[1] = CS.anchor[2] = 0;
    // Drops the paths of the previous scene, so CS_path returns null while the track plays.
    g_paths.clear();
    g_segments.clear();
    CUTSCENE_startCameraOnly(0);
}

void CUTSCENE_setLongRange(int on) { CS.longRange = on; }

int CUTSCENE_getType() { return CS.type; }
int CUTSCENE_getVariant() { return CS.variant; }
uint32_t CUTSCENE_getVariantMask() { return CS.variantMask; }
int CUTSCENE_getCard() { return CS.card; }

void CUTSCENE_setSlot(int type, int variant)
{
    CS.type = (int16_t)type;
    CS.variant = (uint16_t)variant;
    // One bit for each variant, so 5 gives 0x20; a variant outside 0 to 31 has no bit and leaves
    // the mask empty.
    CS.variantMask = variant >= 0 && variant < 32 ? 1u << variant : 0;
}

void CUTSCENE_getInfo(CutSceneInfo *out)
{
    *out = CutSceneInfo{};
    out->state = CS.state;
    out->type = CS.type;
    out->variant = CS.variant;
    out->mode = CS.mode;
    out->sideA = CS.sideA;
    out->stream = CS.stream;
    out->currentKey = CS.currentKey;
    out->lastKey = CS.lastKey;
    out->keyTime = CS.keyTime;
    out->xSign = CS.xSign;
    out->zSign = CS.zSign;
    for (int i = 0; i < 3; i++)
        out->anchor[i] = CS.anchor[i];
    for (int i = 0; i < CUTSCENE_CAST; i++)
        out->cast[i] = CS.cast[i].player;
    std::memcpy(out->figureBytes, CS.figureBytes, sizeof out->figureBytes);
    out->card = CS.card;
    out->keyZeroPassed = CS.keyZeroPassed;
    out->figureStopped = CS.figureStopped;
    out->cameraStopped = CS.cameraStopped;
    out->scene = CS.scene;
}

void CUTSCENE_getRamp(int i, int32_t out[4])
{
    // An index out of range is clamped to the nearest ramp instead of failing: -1 reads ramp 0 and
    // 7 reads ramp 2.
    const CutRampRec &r = CS.ramps[i < 0 ? 0 : i > 2 ? 2 : i];
    out[0] = r.rate;
    out[1] = r.target;
    out[2] = r.remaining;
    out[3] = r.slope;
}

void CUTSCENE_setEventHook(void (*hook)(int, int, int, uint32_t)) { g_eventHook = hook; }

// Places a scene directly in CS, passing by the registry, the options and the state machine. The
// signs and sides come from the caller, and the cast is the plain team order without the special
// cases of setup. CS.state is left as it was, and file must outlive its use as the current scene.
void CUTSCENE_setTestScene(const CutSceneFile *file, int sideA, int xSign, int zSign)
{
    CS.scene = file;
    CS.mode = 1;
    CS.lastKey = file ? file->lastKey : 0;
    CS.type = file ? (int16_t)file->type : -1;
    CS.sideA = (int16_t)sideA;
    CS.sideB = (int16_t)(1 - sideA);
    CS.xSign = (int16_t)xSign;
    CS.zSign = (int16_t)zSign;
    CS.figurePos = 0;
    CS.cameraPos = 2;
    CS.stream = 0;
    CS.currentKey = 0;
    CS.keyTime = 0;
    clearCast();
    if (file) {
        for (int s = 0; s < 2; s++) {
            const int team = s == 0 ? CS.sideA : CS.sideB;
            for (int i = 0; i < playerCount(team); i++)
                CS.cast[s * AI_TEAM_PLAYERS + i].player = AI_teams[team].slots[i];
        }
    }
    buildPaths();
}

// Returns null for an index outside the current scene's paths. The pointer is good only until the
// paths are next rebuilt or cleared.
CameraPath *CS_path(int i)
{
    if (i < 0 || (size_t)i >= g_paths.size())
        return nullptr;
    return &g_paths[(size_t)i];
}
