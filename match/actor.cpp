#include "match/actor.h"

#include "cmn/mem.h"
#include "match/rng.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

struct SceneSlot {
    ActorSceneEntry *list;
    int count;
};

struct Callbacks {
    int (*idleFlags)();
    void (*carryBall)(const Fixed point[3]);
    Fixed (*tickFraction)();
    int (*ticksThisFrame)();
    int (*isBallHolder)(int actor);
    int (*frameCount)();
    int (*ballWindowEnd)();
};

AnimDef g_rows[ANIM_ROWS];
bool g_ready = false;
void *g_bank = nullptr;
AnimDef *g_defaultRow = nullptr;
MotionPose g_pose;
int g_headTurnLimit = 0;
int g_heap = 0;
MotionPlayRequest g_request;
SceneSlot g_scenes[ACTOR_SCENE_SLOTS];
int g_sceneCursor = 0;
Callbacks g_cb;
AIActor *g_actors[ACTOR_MAX];

AIActor *get(int actor)
{
    return actor >= 0 && actor < ACTOR_MAX ? g_actors[actor] : nullptr;
}

bool moving(const AIActor *a) { return a->velocity.dist != 0; }

// The linked row of an index, without the missing-clip report.
AnimDef *linkedRow(int anim)
{
    if (anim < 0 || anim >= ANIM_ROWS)
        return nullptr;
    AnimDef *row = &g_rows[anim];
    return MOTION_isAnimLoaded(row->motion) ? row : nullptr;
}

// The row of an index passed through ACTOR_checkAnim.
AnimDef *checkedRow(int anim) { return linkedRow(ACTOR_checkAnim(anim)); }

// The 8.8 time of a frame code in the locked clip; negative when it has none.
int32_t codeTime(const MotionAnim *clip, int code)
{
    if (code >= 0)
        return code * 256;
    MotionClipInfo ci;
    MOTION_clipInfo(clip, &ci);
    switch (code) {
    case ACTOR_AT_FIRST_EVENT:
        return ci.firstEvent * 256;
    case ACTOR_AT_LAST_EVENT:
        return (ci.lastMarker - 2) * 256;
    case ACTOR_AT_KEY_FRAME:
        return (ci.keyFrame >= 0 ? ci.keyFrame : ci.firstEvent) * 256;
    case ACTOR_AT_END:
        return MOTION_getClipLength(clip);
    default:
        return -1;
    }
}

void endPoint(const AnimDef *row, int32_t time, int which, Fixed out[3])
{
    int mirrored = (row->flags & ANIMFLAG_MIRRORED) != 0;
    if (which == ACTOR_POINT_ROOT)
        MOTION_getRootAt(row->motion, time, mirrored, out);
    else if (which == ACTOR_POINT_BALL)
        MOTION_getBallAtKey(row->motion, time, mirrored, out);
    else
        out[0] = out[1] = out[2] = 0;
}

int travel(AnimDef *row, int from, int to, int fromPoint, int toPoint, int *distance, int *heading)
{
    *distance = *heading = 0;
    if (!row)
        return -1;
    MOTION_lockClip(row->motion);
    int32_t t1 = codeTime(row->motion, from), t2 = codeTime(row->motion, to);
    if (t1 < 0 || t2 < 0 || t2 < t1) {
        MOTION_unlockClip(row->motion);
        return -1;
    }
    Fixed a[3], b[3];
    endPoint(row, t1, fromPoint, a);
    endPoint(row, t2, toPoint, b);
    MOTION_unlockClip(row->motion);
    Fixed dx = b[0] - a[0], dz = b[2] - a[2];
    int32_t ax = dx < 0 ? -dx : dx, az = dz < 0 ? -dz : dz;
    *distance = MATH_fixlength(ax >> 16, az >> 16);
    *heading = *distance ? ACTOR_normHeading(MATH_atan2(dx, dz) + row->headingOffset) : 0;
    return (t2 - t1) / 256;
}

int rootHeading(AnimDef *row, int at)
{
    if (!row)
        return 1024;
    MOTION_lockClip(row->motion);
    int32_t t = codeTime(row->motion, at);
    int h = 1024;
    if (t >= 0)
        h = ACTOR_normHeading(MOTION_getKeyHeading(row->motion, t, (row->flags & ANIMFLAG_MIRRORED) != 0) +
                              row->headingOffset);
    MOTION_unlockClip(row->motion);
    return h;
}

int ballHeight(AnimDef *row, int at, int clampLow)
{
    if (!row)
        return -1;
    MOTION_lockClip(row->motion);
    int32_t t = codeTime(row->motion, at);
    int h = -1;
    if (t >= 0) {
        Fixed p[3];
        MOTION_getBallAtKey(row->motion, t, (row->flags & ANIMFLAG_MIRRORED) != 0, p);
        h = clampLow && p[1] < 8 * FIXED_ONE ? 0 : (p[1] >> 16) - 8;
    }
    MOTION_unlockClip(row->motion);
    return h;
}

int animLength(AnimDef *row)
{
    if (!row)
        return 0;
    MOTION_lockClip(row->motion);
    int n = MOTION_getClipLength(row->motion) / 256;
    MOTION_unlockClip(row->motion);
    return n;
}

// Clip header values of a linked row; -1 when the row has no clip.
bool clipInfo(int anim, MotionClipInfo *ci)
{
    AnimDef *row = linkedRow(anim);
    if (!row || !MOTION_lockClip(row->motion))
        return false;
    MOTION_clipInfo(row->motion, ci);
    MOTION_unlockClip(row->motion);
    return true;
}

Fixed ballScale(const AIActor *a) { return a->bodyScaleOn ? a->bodyScale : FIXED_ONE; }

void clearModuleState()
{
    g_headTurnLimit = 0;
    std::memset(&g_request, 0, sizeof g_request);
    MOTION_identityPose(&g_pose);
    g_bank = nullptr;
    g_defaultRow = nullptr;
    std::memset(g_scenes, 0, sizeof g_scenes);
    g_sceneCursor = 0;
    g_ready = false;
}

// The motion pool is gone: no actor keeps a chain into it.
void dropChains()
{
    for (AIActor *a : g_actors)
        if (a)
            a->motion = nullptr;
}

} // namespace

// ---- life cycle ----

int ACTOR_init(void *bank, size_t size, int heap)
{
    int ok = ACTOR_initAnims(bank, size, heap);
    std::memset(&g_cb, 0, sizeof g_cb);
    return ok;
}

void ACTOR_setCallbacks(int (*idleFlags)(), void (*carryBall)(const Fixed point[3]), Fixed (*tickFraction)(),
                        int (*ticksThisFrame)(), int (*isBallHolder)(int actor), int (*frameCount)(),
                        int (*ballWindowEnd)())
{
    if (idleFlags)
        g_cb.idleFlags = idleFlags;
    if (carryBall)
        g_cb.carryBall = carryBall;
    if (tickFraction)
        g_cb.tickFraction = tickFraction;
    if (ticksThisFrame)
        g_cb.ticksThisFrame = ticksThisFrame;
    if (isBallHolder)
        g_cb.isBallHolder = isBallHolder;
    if (frameCount)
        g_cb.frameCount = frameCount;
    if (ballWindowEnd)
        g_cb.ballWindowEnd = ballWindowEnd;
}

int ACTOR_create()
{
    for (int i = 0; i < ACTOR_MAX; i++) {
        if (g_actors[i])
            continue;
        auto *a = static_cast<AIActor *>(MEM_alloc("AI:ACTOR DEF", (int)sizeof(AIActor), g_heap));
        if (!a)
            return -1;
        std::memset(a, 0, sizeof *a);
        g_actors[i] = a;
        return i;
    }
    return -1;
}

int ACTOR_destroy(int actor)
{
    AIActor *a = get(actor);
    if (!a)
        return 0;
    MEM_free(a);
    g_actors[actor] = nullptr;
    return 1;
}

AIActor *ACTOR_get(int actor) { return get(actor); }

void ACTOR_place(int actor, int fullReset, const WorldPos *point)
{
    AIActor *a = get(actor);
    if (!a || !point)
        return;
    if (fullReset) {
        a->animRow = nullptr;
        a->nextAnimChooser = nullptr;
        a->motion = nullptr;
        a->droopPitch = -6;
    }
    ACTOR_playAnim(actor, ANIM_STAND, 0, nullptr, 0, 0);
    a->animScaleOn = true;
    a->pose = &g_pose;
    a->headPitch = a->droopPitch;
    a->lookPitch = 0;
    a->headYaw = a->lookYaw = (int16_t)ACTOR_normHeading(MOTION_getHeading(a->motion));
    a->pos.x = point->x * FIXED_ONE;
    a->pos.z = point->z * FIXED_ONE;
    a->timedRun = false;
    if (!a->tempTargetOn && a->ownTarget.x == point->x && a->ownTarget.z == point->z)
        return;
    a->ownTarget.x = point->x;
    a->ownTarget.z = point->z;
    a->tempTargetOn = false;
    if (!moving(a) && (a->pos.x >> 16) == point->x && (a->pos.z >> 16) == point->z) {
        a->pos.x = point->x * FIXED_ONE;
        a->pos.z = point->z * FIXED_ONE;
        ACTOR_updateTargetVector(actor);
        Fixed p[3] = {a->pos.x, a->pos.y, a->pos.z};
        MOTION_setPosition(a->motion, p);
    } else {
        ACTOR_updateTargetVector(actor);
    }
    a->locoState = 0;
}

void ACTOR_purgeAnims()
{
    MOTION_purge();
    dropChains();
    g_bank = nullptr;
    g_ready = false;
}

// ---- per AI frame ----

void ACTOR_clearPoseCache(int actor)
{
    if (AIActor *a = get(actor))
        a->matricesValid = false;
}

void ACTOR_advanceAll(Fixed dt)
{
    g_headTurnLimit = 9 * (dt >> 16);
    MOTION_advanceClock(dt >> 8);
}

int ACTOR_getHeadTurnLimit() { return g_headTurnLimit; }

// ---- per actor ----

void ACTOR_setHeadDroop(int actor, int t)
{
    AIActor *a = get(actor);
    if (!a)
        return;
    t = t < 0 ? 0 : t > 14 ? 14 : t;
    a->droopPitch = (int16_t)(((t + t / 2) * 1024 + 180) / 360 - 6);
}

void ACTOR_updateCarriedBall(int actor)
{
    AIActor *a = get(actor);
    if (!a || !(a->animFlags & ACTORANIM_BALL_WINDOW) || !a->motion || !g_cb.isBallHolder ||
        !g_cb.isBallHolder(actor))
        return;
    Fixed p[3];
    MOTION_getBallPoint(a->motion, p, ballScale(a));
    p[1] -= 8 * FIXED_ONE;
    if (g_cb.carryBall)
        g_cb.carryBall(p);
}

MotionState *ACTOR_playAnim(int actor, int anim, int heading, ActorChooser chooser, int blendType,
                            int forceRootMotion)
{
    AIActor *a = get(actor);
    if (!a)
        return nullptr;
    // The same animation again: only its heading follows the actor.
    if (a->animRow && anim == a->animRow->id && !forceRootMotion && blendType != 2) {
        MOTION_setHeading(a->motion, ACTOR_normHeading(a->animRow->headingOffset +
                                                        (moving(a) ? a->travelHeading : a->facing)));
        return a->motion;
    }
    anim = ACTOR_checkAnim(anim);
    AnimDef *row = linkedRow(anim);
    if (!row) {
        // Not a row, or its clip is missing: the playing animation goes on;
        // an actor with nothing playing stands.
        if (a->animRow && a->motion)
            return a->motion;
        row = linkedRow(ANIM_STAND);
        if (!row)
            return a->motion;
    }
    heading = ACTOR_normHeading(heading);

    // Both clips touch the ball across the change: the ball point blends.
    if (a->animRow && g_cb.isBallHolder && g_cb.isBallHolder(actor)) {
        MotionClipInfo was, now;
        if (clipInfo(a->animRow->id, &was) && clipInfo(row->id, &now) && was.lastMarker >= 2 &&
            (was.lastMarker - 2) >= animLength(a->animRow) && now.firstEvent == 0)
            MOTION_setBallBlend(1);
    }

    a->animRow = row;
    a->nextAnimChooser = chooser;
    a->animFlags &= (uint8_t) ~(ACTORANIM_SCRIPTED | ACTORANIM_BALL_WINDOW | ACTORANIM_ACTION | ACTORANIM_LOCO |
                                ACTORANIM_ROOT_FORCED);
    if (row->flags & ANIMFLAG_ACTION)
        a->animFlags |= ACTORANIM_ACTION;
    if (row->flags & ANIMFLAG_LOCO)
        a->animFlags |= ACTORANIM_LOCO;
    if (forceRootMotion)
        a->animFlags |= ACTORANIM_ROOT_FORCED;
    a->heightOffset = 0;
    a->driftTicks = 0;

    MotionPlayRequest &r = g_request;
    std::memset(&r, 0, sizeof r);
    r.anim = row->motion;
    r.flags = ((row->flags & ANIMFLAG_MIRRORED) ? (uint32_t)MSTATE_MIRRORED : 0u) |
              ((row->flags & ANIMFLAG_LOOPS) ? (uint32_t)MSTATE_LOOPS : 0u);
    r.animIndex = row->id;
    r.owner = a;
    r.pos[0] = a->pos.x;
    r.pos[2] = a->pos.z;
    r.heading = ACTOR_normHeading(row->headingOffset + heading);
    a->animHeading = (int16_t)heading;
    // The transition callbacks of the chain are installed here; until then a
    // one-shot clip simply ends. No stale event reaches a new callback.
    r.callback = nullptr;
    if (a->motion && !(row->flags & ANIMFLAG_LOCO))
        a->motion->flags &= ~(uint32_t)(MSTATE_PERIODIC | MSTATE_WRAPPED | MSTATE_FIRSTEVENT | MSTATE_LASTEVENT);

    int blend = !g_ready || blendType == 2 ? 0 : blendType == 1 ? row->blendOut : row->blendIn;
    if (row->flags & ANIMFLAG_LOCO) {
        MOTION_matchPhase(&r, a->motion);
    } else if (a->startFrame > 0) {
        r.start = a->startFrame * 256;
    } else {
        r.start = g_cb.tickFraction ? g_cb.tickFraction() >> 8 : 0;
    }
    a->startFrame = 0;
    a->matricesValid = false;
    return MOTION_play(&a->motion, &r, blend * 256);
}

void ACTOR_updateTargetVector(int actor)
{
    AIActor *a = get(actor);
    if (!a)
        return;
    const WorldPos *t = a->tempTargetOn ? &a->tempTarget : &a->ownTarget;
    a->targetDX = t->x * FIXED_ONE - a->pos.x;
    a->targetDZ = t->z * FIXED_ONE - a->pos.z;
    a->targetHeading = ACTOR_normHeading(MATH_atan2(a->targetDX, a->targetDZ));
    Fixed s = MATH_sin(a->targetHeading);
    Fixed d = s == 0 ? a->targetDZ : MATH_fixdiv(a->targetDX, s);
    a->targetDistance = d < 0 ? -d : d;
}

// ---- the animation table ----

int ACTOR_initAnims(void *bank, size_t size, int heap)
{
    MOTION_purge();
    dropChains();
    g_bank = nullptr;
    g_ready = false;
    std::memcpy(g_rows, ANIMTABLE_builtin, sizeof g_rows);
    for (AnimDef &row : g_rows)
        if (row.next == row.id)
            row.flags |= ANIMFLAG_LOOPS;
    clearModuleState();
    g_heap = heap;
    if (!MOTION_init(ACTOR_MOTION_STATES, heap))
        return 0;
    MOTION_setClock(0);
    MOTION_registerBank(bank, size);
    g_bank = bank;
    g_defaultRow = &g_rows[ANIM_STAND];
    g_ready = true;
    ACTOR_linkAnims();
    MOTION_setReferencePose(&g_pose);
    for (AnimDef &row : g_rows) {
        row.headingOffset = 0;
        if (!MOTION_isAnimLoaded(row.motion))
            continue;
        int d, h;
        travel(&row, 0, ACTOR_AT_END, ACTOR_POINT_ROOT, ACTOR_POINT_ROOT, &d, &h);
        int offset = d != 0 ? -h : -rootHeading(&row, 0);
        row.headingOffset = (int16_t)ACTOR_normHeading(offset);
    }
    return 1;
}

void ACTOR_limitBlends(AnimDef *row, int length, int firstEvent, int lastEvent)
{
    bool events = (row->flags & ANIMFLAG_EVENTS) != 0;
    int in = row->blendIn < 6 ? 6 : row->blendIn;
    int limit = events && firstEvent > 0 && firstEvent < in ? (firstEvent > 6 ? firstEvent : 6)
                                                            : (length / 2 < 12 ? length / 2 : 12);
    if (limit < in)
        in = limit & ~1;
    row->blendIn = (uint16_t)in;
    int out = row->blendOut;
    int tail = length - lastEvent;
    limit = events && tail > 0 && tail < out ? tail : length / 2;
    if (limit < out)
        out = limit & ~1;
    row->blendOut = (uint16_t)out;
}

void ACTOR_linkAnims()
{
    for (AnimDef &row : g_rows) {
        MotionAnim *clip = MOTION_findAnim(row.name);
        if (!MOTION_isAnimLoaded(clip) || !MOTION_lockClip(clip))
            continue;
        row.motion = clip;
        MotionClipInfo ci;
        MOTION_clipInfo(clip, &ci);
        int length = MOTION_getClipLength(clip) / 256;
        int e1 = ci.firstEvent < 0 ? -1 : ci.firstEvent;
        int e2 = ci.lastMarker - 2;
        if (e1 >= 0 || e2 >= 0)
            row.flags |= ANIMFLAG_EVENTS;
        ACTOR_limitBlends(&row, length, e1, e2);
        MOTION_unlockClip(clip);
    }
}

AnimDef *ACTOR_getAnimDef(int anim) { return anim >= 0 && anim < ANIM_ROWS ? &g_rows[anim] : nullptr; }

int ACTOR_checkAnim(int anim)
{
    if (!g_ready)
        return ANIM_NOT_READY;
    if (anim < 0 || anim >= ANIM_ROWS)
        return ANIM_INVALID;
    if (MOTION_isAnimLoaded(g_rows[anim].motion))
        return anim;
    char name[ANIM_NAME + 1] = {};
    std::memcpy(name, g_rows[anim].name, ANIM_NAME);
    std::printf("'%s'\n", name);
    return ANIM_INVALID;
}

int ACTOR_addAnimList(ActorSceneEntry *list, int count)
{
    if (!list || count < 0)
        return -1;
    for (int i = 0; i < ACTOR_SCENE_SLOTS; i++) {
        int s = (g_sceneCursor + i) % ACTOR_SCENE_SLOTS;
        if (g_scenes[s].list)
            continue;
        g_scenes[s].list = list;
        g_scenes[s].count = count;
        g_sceneCursor = s;
        for (int n = 0; n < count; n++) {
            char name[ANIM_NAME + 1] = {};
            std::memcpy(name, list[n].name, ANIM_NAME);
            list[n].clip = MOTION_findAnim(name);
        }
        return ANIM_INVALID + s * ACTOR_SCENE_ENTRIES;
    }
    return -1;
}

int ACTOR_removeAnimList(int baseId)
{
    int rel = baseId - ANIM_INVALID;
    if (rel < 0 || (rel & (ACTOR_SCENE_ENTRIES - 1)))
        return 0;
    int s = rel / ACTOR_SCENE_ENTRIES;
    if (s >= ACTOR_SCENE_SLOTS || !g_scenes[s].list)
        return 0;
    g_scenes[s].list = nullptr;
    g_scenes[s].count = 0;
    return 1;
}

const ActorSceneEntry *ACTOR_getSceneEntry(int anim)
{
    int rel = anim - ANIM_INVALID;
    if (rel < 0)
        return nullptr;
    int s = rel / ACTOR_SCENE_ENTRIES, n = rel % ACTOR_SCENE_ENTRIES;
    if (s >= ACTOR_SCENE_SLOTS || !g_scenes[s].list || n >= g_scenes[s].count)
        return nullptr;
    return &g_scenes[s].list[n];
}

MotionPose *ACTOR_getSharedPose() { return &g_pose; }

// ---- animation queries ----

int ACTOR_getAnimTravel(int anim, int from, int to, int fromPoint, int toPoint, int *distance, int *heading)
{
    int d, h;
    int frames = travel(checkedRow(anim), from, to, fromPoint, toPoint, &d, &h);
    if (distance)
        *distance = d;
    if (heading)
        *heading = h;
    return frames;
}

int ACTOR_getAnimHeading(int anim, int at) { return rootHeading(checkedRow(anim), at); }

int ACTOR_getAnimBallHeight(int anim, int at, int clampLow) { return ballHeight(checkedRow(anim), at, clampLow); }

int ACTOR_getAnimLength(int anim) { return animLength(checkedRow(anim)); }

int ACTOR_getAnimEventStart(int anim)
{
    MotionClipInfo ci;
    return clipInfo(anim, &ci) && ci.firstEvent >= 0 ? ci.firstEvent : -1;
}

int ACTOR_getAnimEventEnd(int anim)
{
    MotionClipInfo ci;
    return clipInfo(anim, &ci) && ci.lastMarker >= 2 ? ci.lastMarker - 2 : -1;
}

int ACTOR_getAnimKeyFrame(int anim)
{
    MotionClipInfo ci;
    if (!clipInfo(anim, &ci))
        return -1;
    int k = ci.keyFrame >= 0 ? ci.keyFrame : ci.firstEvent;
    return k >= 0 ? k : -1;
}

Fixed ACTOR_getAnimNaturalSpeed(int anim)
{
    AnimDef *row = checkedRow(anim);
    int d, h;
    travel(row, 0, ACTOR_AT_END, ACTOR_POINT_ROOT, ACTOR_POINT_ROOT, &d, &h);
    int length = animLength(row);
    return length > 0 ? MATH_fixdiv(d, length) : 0;
}

// ---- animation sets ----

namespace {

// The built-in lists; an entry's index is its bit in a set.
constexpr int16_t STUMBLE[] = {244, 245, 246, 248, 249, 250, 251, 252, 253, 242,
                               260, 261, 262, 263, 264, 265, 266, 267, 268, 255};
constexpr int16_t TACKLED[] = {26, 27, 64, 61, 62, 63, 195, 196};
constexpr int16_t IDLE[] = {191, 192, 186, 194, 289, 203, 204, 190, 190, 194, 279, 278, 276, 277, 280,
                            281, 282, 283, 283, 285, 284, 286, 288, 287, 381, 382, 193, 384, 383};
constexpr int16_t FOLLOW_RESTRICTED[] = {244, 245, 246, 248, 249, 250, 251, 252, 253, 242, 260, 261, 262,
                                         263, 264, 265, 266, 267, 268, 65,  122, 103, 102, 447, 448, 255};

template <size_t N> constexpr int count(const int16_t (&)[N]) { return (int)N; }

// The set of every entry of a list that is one of the given animations.
template <size_t N> constexpr uint32_t mask(const int16_t (&list)[N], std::initializer_list<int> members)
{
    uint32_t m = 0;
    for (size_t i = 0; i < N; i++)
        for (int a : members)
            if (list[i] == a)
                m |= 1u << i;
    return m;
}

template <size_t N> constexpr uint32_t all(const int16_t (&)[N]) { return N >= 32 ? ~0u : (1u << N) - 1; }

constexpr uint32_t STUMBLE_START1 = mask(STUMBLE, {244, 245, 246, 248, 249, 250, 251, 252, 253, 242, 255});
constexpr uint32_t STUMBLE_START2 = mask(STUMBLE, {260, 261, 262, 263, 264, 265, 266, 267, 268});
constexpr uint32_t STUMBLE_LOW = mask(STUMBLE, {244, 248, 249, 250, 260, 261, 262, 263});
constexpr uint32_t STUMBLE_HIGH = mask(STUMBLE, {245, 246, 251, 252, 253, 242, 264, 265, 266, 267, 268, 255});
constexpr uint32_t STUMBLE_10 = mask(STUMBLE, {244, 245, 246, 251, 242, 260, 266});
constexpr uint32_t STUMBLE_20 = mask(STUMBLE, {248, 263, 264, 265, 255});
constexpr uint32_t STUMBLE_40 = mask(STUMBLE, {245, 246, 249, 250, 252, 253, 261, 262, 264, 265, 267, 268});
constexpr uint32_t STUMBLE_100 = mask(STUMBLE, {245, 250, 252, 262, 264, 268});
constexpr uint32_t STUMBLE_200 = mask(STUMBLE, {246, 249, 253, 261, 265, 267});

constexpr uint32_t TACKLED_FRONT = mask(TACKLED, {195, 196});
constexpr uint32_t TACKLED_BACK = mask(TACKLED, {26, 27, 64, 61, 62, 63});
constexpr uint32_t TACKLED_SIDE = mask(TACKLED, {64, 61, 62, 63});
constexpr uint32_t TACKLED_40 = mask(TACKLED, {26, 27});
constexpr uint32_t TACKLED_100 = mask(TACKLED, {26, 61, 63, 195});
constexpr uint32_t TACKLED_200 = mask(TACKLED, {27, 64, 62, 196});

constexpr uint32_t IDLE_CALM =
    mask(IDLE, {192, 289, 204, 190, 276, 277, 280, 281, 285, 284, 286, 382, 193, 384, 383});
constexpr uint32_t IDLE_RELAXED = all(IDLE) & ~mask(IDLE, {289});
constexpr uint32_t IDLE_DEFAULT =
    mask(IDLE, {191, 192, 186, 194, 190, 279, 276, 280, 281, 283, 288, 381, 382, 193});
constexpr uint32_t IDLE_RARE = mask(IDLE, {186, 203, 204, 279, 278, 286, 288, 287, 381, 384, 383});
constexpr uint32_t IDLE_40 = mask(IDLE, {191, 190, 382});

static_assert(STUMBLE_START2 == 0x7FC00 && TACKLED_FRONT == 0xC0, "set masks");

// Narrowing: the candidates AND m, unless that leaves nothing or one
// candidate (or none) is all that remains already.
void narrow(uint32_t &set, uint32_t m)
{
    if (ACTOR_isSingleMember(set))
        return;
    if (set & m)
        set &= m;
}

int finish(uint32_t set, const int16_t *list, int n)
{
    if (ACTOR_isSingleMember(set))
        return ACTOR_pickFirstMember(set, list, n);
    int index;
    return ACTOR_pickRandomMember(set, list, n, &index);
}

struct NumberedList {
    int16_t entries[8];
    int count;
    uint32_t picked;
};

constexpr NumberedList NUMBERED[] = {
    {{271, 272, 398, 399}, 4, 0xF},
    {{92, 93}, 2, 0x3},
    {{387, 388, 389}, 3, 0x7},
    {{390, 391, 392, 393, 394, 395, 396, 397}, 8, 0xFF},
    {{468, 470, 187, 469, 471, 188}, 6, 0x24},
    {{473, 475, 461}, 3, 0x4},
};

} // namespace

uint32_t ACTOR_setIntersect(uint32_t a, uint32_t b) { return a & b; }

uint32_t ACTOR_setMinus(uint32_t a, uint32_t b) { return a & ~b; }

int ACTOR_isSingleMember(uint32_t a) { return (a & (a - 1)) == 0; }

uint32_t ACTOR_memberBit(int anim, const int16_t *list, int n)
{
    if (!list)
        return 0;
    for (int i = 0; i < n && i < 32; i++)
        if (list[i] == anim)
            return 1u << i;
    return 0;
}

int ACTOR_pickFirstMember(uint32_t set, const int16_t *list, int n)
{
    if (!set || !list || n <= 0)
        return 0;
    for (int i = 0; i < n && i < 32; i++)
        if (set & (1u << i))
            return list[i];
    return 0;
}

int ACTOR_pickRandomMember(uint32_t set, const int16_t *list, int n, int *index)
{
    int choice = -1;
    uint32_t k = 1;
    if (list)
        for (int i = 0; i < n && i < 32; i++) {
            if (!(set & (1u << i)))
                continue;
            if (RNG_next() % k == 0)
                choice = i;
            k++;
        }
    if (index)
        *index = choice;
    return choice >= 0 ? list[choice] : 0;
}

int ACTOR_pickStumbleAnim(uint32_t flags)
{
    uint32_t set;
    if (flags & 0x1)
        set = STUMBLE_START1;
    else if (flags & 0x2)
        set = STUMBLE_START2;
    else
        return 0;
    if (flags & 0x100000)
        narrow(set, STUMBLE_LOW);
    else if (flags & 0x200000)
        narrow(set, STUMBLE_HIGH);
    if (flags & 0x10)
        narrow(set, STUMBLE_10);
    else if (flags & 0x20)
        narrow(set, STUMBLE_20);
    else if (flags & 0x40)
        narrow(set, STUMBLE_40);
    // 0x1000, 0x2000, 0x4000, 0x8000, 0x10000 and 0x400 narrow nothing.
    if (flags & 0x100)
        narrow(set, STUMBLE_100);
    else if (flags & 0x200)
        narrow(set, STUMBLE_200);
    return finish(set, STUMBLE, count(STUMBLE));
}

int ACTOR_pickTackledAnim(uint32_t flags)
{
    uint32_t set;
    if (flags & 0x4)
        set = TACKLED_FRONT;
    else if (flags & 0x8)
        set = TACKLED_BACK;
    else if (flags & 0x1)
        set = TACKLED_FRONT;
    else if (flags & 0x2)
        set = TACKLED_SIDE;
    else
        return 0;
    // 0x10 and 0x20 select empty masks, which narrow nothing.
    if (!(flags & (0x10 | 0x20)) && (flags & 0x40))
        narrow(set, TACKLED_40);
    if (flags & 0x100000)
        narrow(set, TACKLED_40);
    if (flags & 0x100)
        narrow(set, TACKLED_100);
    else if (flags & 0x200)
        narrow(set, TACKLED_200);
    return finish(set, TACKLED, count(TACKLED));
}

int ACTOR_pickIdleAnim(uint32_t flags)
{
    uint32_t set = all(IDLE);
    if (flags & 0x200)
        narrow(set, IDLE_RELAXED);
    else if (flags & 0x400)
        narrow(set, IDLE_CALM);
    else
        narrow(set, IDLE_DEFAULT);
    if (!(flags & 0x20) && !ACTOR_isSingleMember(set) && ACTOR_setMinus(set, IDLE_RARE))
        set = ACTOR_setMinus(set, IDLE_RARE);
    if (flags & 0x40)
        narrow(set, IDLE_40);
    return finish(set, IDLE, count(IDLE));
}

int ACTOR_pickListAnim(int n)
{
    if (n < 0 || n >= (int)(sizeof NUMBERED / sizeof NUMBERED[0]))
        return 0;
    int index;
    return ACTOR_pickRandomMember(NUMBERED[n].picked, NUMBERED[n].entries, NUMBERED[n].count, &index);
}

// ---- actor queries ----

int ACTOR_canFollowAnim(int actor, int)
{
    AIActor *a = get(actor);
    if (!a || !(a->animFlags & ACTORANIM_ACTION))
        return 1;
    return ACTOR_memberBit(ACTOR_getAnim(actor), FOLLOW_RESTRICTED, count(FOLLOW_RESTRICTED)) == 0;
}

int ACTOR_isAnimRestricted(int actor)
{
    AIActor *a = get(actor);
    return a && (a->animFlags & ACTORANIM_ACTION);
}

int ACTOR_isFree(int actor)
{
    AIActor *a = get(actor);
    return !a || !(a->animFlags & ACTORANIM_LOCO) || (a->animFlags & ACTORANIM_ROOT_FORCED);
}

int ACTOR_getAnim(int actor)
{
    AIActor *a = get(actor);
    return a && a->animRow ? (int)a->animRow->id : (int)ANIM_INVALID;
}

int ACTOR_getAnimFrame(int actor)
{
    AIActor *a = get(actor);
    return a && a->motion ? a->motion->time >> 8 : 0;
}

int ACTOR_getRootHeight(int actor)
{
    AIActor *a = get(actor);
    return a ? MOTION_getRootHeight(a->motion) >> 16 : 0;
}

int ACTOR_getAnimBallPoint(int actor, WorldPos *out)
{
    AIActor *a = get(actor);
    Fixed p[3] = {0, 0, 0};
    if (a)
        MOTION_getBallPoint(a->motion, p, ballScale(a));
    int height = (p[1] >> 16) - 8;
    if (height < 0)
        height = 0;
    if (out) {
        out->x = p[0] >> 16;
        out->y = height;
        out->z = p[2] >> 16;
    }
    return height;
}

int ACTOR_getAnimBallStep(int actor, FixVec3 *out)
{
    AIActor *a = get(actor);
    if (!a || !a->animRow || !a->motion)
        return 0;
    int anim = a->animRow->id;
    int frame = a->motion->time >> 8;
    if (frame + 2 > ACTOR_getAnimLength(anim))
        return 0;
    int d, t;
    ACTOR_getAnimTravel(anim, frame + 1, frame + 2, ACTOR_POINT_BALL, ACTOR_POINT_BALL, &d, &t);
    int h = a->animHeading + t;
    if (out) {
        out->x = MATH_sin(h) * d;
        out->y = (ACTOR_getAnimBallHeight(anim, frame + 2, 1) - ACTOR_getAnimBallHeight(anim, frame + 1, 1)) *
                 FIXED_ONE;
        out->z = MATH_cos(h) * d;
    }
    return 1;
}

void ACTOR_getAnimEndPosition(int actor, WorldPos *out)
{
    AIActor *a = get(actor);
    if (!out)
        return;
    out->x = out->y = out->z = 0;
    if (!a)
        return;
    const WorldPos *p = ACTOR_getPosition(actor);
    int d = 0, t = 0;
    if (a->animRow && a->motion)
        ACTOR_getAnimTravel(a->animRow->id, a->motion->time >> 8, ACTOR_AT_END, ACTOR_POINT_ROOT, ACTOR_POINT_ROOT,
                            &d, &t);
    int h = ACTOR_normHeading(a->animHeading + t);
    out->x = p->x + MATH_fixmul(a->driftX, (int32_t)a->driftTicks) + MATH_fixmul(d, MATH_sin(h));
    out->z = p->z + MATH_fixmul(a->driftZ, (int32_t)a->driftTicks) + MATH_fixmul(d, MATH_cos(h));
    out->y = 0;
}

void ACTOR_getBoneMatrices(int actor, MotionBoneMatrix out[MOTION_BONES])
{
    AIActor *a = get(actor);
    if (!a)
        return;
    if (!a->matricesValid) {
        MOTION_getBoneMatrices(a->motion, a->boneMatrices, a->pose ? a->pose : &g_pose);
        a->matricesValid = true;
    }
    std::memcpy(out, a->boneMatrices, sizeof a->boneMatrices);
}

// ---- plain accessors ----

namespace {
const FixVec3 kNoPos = {0, 0, 0};
const WorldPos kNoPoint = {0, 0, 0};
} // namespace

const FixVec3 *ACTOR_getPositionFixed(int actor)
{
    AIActor *a = get(actor);
    return a ? &a->pos : &kNoPos;
}

const WorldPos *ACTOR_getPosition(int actor)
{
    AIActor *a = get(actor);
    if (!a)
        return &kNoPoint;
    a->posInt.x = (a->pos.x + FIXED_ONE / 2) >> 16;
    a->posInt.y = (a->pos.y + FIXED_ONE / 2) >> 16;
    a->posInt.z = (a->pos.z + FIXED_ONE / 2) >> 16;
    return &a->posInt;
}

int ACTOR_getFacing(int actor)
{
    AIActor *a = get(actor);
    return a ? a->facing : 0;
}

int ACTOR_getDesiredHeading(int actor)
{
    AIActor *a = get(actor);
    return a ? a->desiredHeading : 0;
}

int ACTOR_getHeading(int actor)
{
    AIActor *a = get(actor);
    return a ? (moving(a) ? a->travelHeading : a->facing) : 0;
}

int ACTOR_getTargetHeading(int actor)
{
    AIActor *a = get(actor);
    if (a && (a->targetDistance >> 16) != 0)
        return a->targetHeading;
    return ACTOR_getHeading(actor);
}

Fixed ACTOR_getSpeed(int actor)
{
    AIActor *a = get(actor);
    return a ? a->velocity.dist : 0;
}

Fixed ACTOR_getVelocityX(int actor)
{
    AIActor *a = get(actor);
    return a ? a->velocity.dx : 0;
}

Fixed ACTOR_getVelocityZ(int actor)
{
    AIActor *a = get(actor);
    return a ? a->velocity.dz : 0;
}

int ACTOR_getTargetDistance(int actor)
{
    AIActor *a = get(actor);
    return a ? a->targetDistance >> 16 : 0;
}

int ACTOR_getTargetDX(int actor)
{
    AIActor *a = get(actor);
    return a ? a->targetDX >> 16 : 0;
}

int ACTOR_getTargetDZ(int actor)
{
    AIActor *a = get(actor);
    return a ? a->targetDZ >> 16 : 0;
}

const WorldPos *ACTOR_getTarget(int actor)
{
    AIActor *a = get(actor);
    return a ? (a->tempTargetOn ? &a->tempTarget : &a->ownTarget) : &kNoPoint;
}

const WorldPos *ACTOR_getOwnTarget(int actor)
{
    AIActor *a = get(actor);
    return a ? &a->ownTarget : &kNoPoint;
}

int ACTOR_hasTempTarget(int actor)
{
    AIActor *a = get(actor);
    return a && a->tempTargetOn;
}

int ACTOR_isTimedRun(int actor)
{
    AIActor *a = get(actor);
    return a && a->timedRun;
}

Fixed ACTOR_getSprintSpeed(int actor)
{
    AIActor *a = get(actor);
    return a ? a->sprintSpeed : 0;
}

void ACTOR_setSprintSpeed(int actor, Fixed speed)
{
    if (AIActor *a = get(actor))
        a->sprintSpeed = speed;
}

Fixed ACTOR_getRunSpeed(int actor)
{
    AIActor *a = get(actor);
    return a ? a->runSpeed : 0;
}

void ACTOR_setRunSpeed(int actor, Fixed speed)
{
    if (AIActor *a = get(actor))
        a->runSpeed = speed;
}

Fixed ACTOR_getDesiredSpeed(int actor)
{
    AIActor *a = get(actor);
    return a ? a->desiredSpeed : 0;
}

void ACTOR_setDesiredSpeed(int actor, Fixed speed, int force)
{
    AIActor *a = get(actor);
    if (a && (!a->timedRun || force))
        a->desiredSpeed = speed;
}

void ACTOR_setAcceleration(int actor, Fixed acceleration)
{
    if (AIActor *a = get(actor))
        a->acceleration = acceleration;
}

void ACTOR_setAnimRate(int actor, Fixed rate)
{
    if (AIActor *a = get(actor))
        a->animRate = rate;
}

void ACTOR_setScriptTurn(int actor, int turn)
{
    if (AIActor *a = get(actor))
        a->scriptTurn = (int16_t)turn;
}

void ACTOR_setHeightOffset(int actor, int offset)
{
    if (AIActor *a = get(actor))
        a->heightOffset = (int16_t)offset;
}

int ACTOR_getHeightOffset(int actor)
{
    AIActor *a = get(actor);
    return a ? a->heightOffset : 0;
}

void ACTOR_setHeadYaw(int actor, int yaw)
{
    if (AIActor *a = get(actor))
        a->lookYaw = (int16_t)yaw;
}

void ACTOR_setHeadPitch(int actor, int pitch)
{
    if (AIActor *a = get(actor))
        a->lookPitch = (int16_t)pitch;
}

void ACTOR_setAnimScale(int actor, Fixed scale)
{
    if (AIActor *a = get(actor))
        a->animScale = scale;
}

void ACTOR_enableAnimScale(int actor, int on)
{
    if (AIActor *a = get(actor))
        a->animScaleOn = on != 0;
}

Fixed ACTOR_getAnimScale(int actor)
{
    AIActor *a = get(actor);
    return a && a->animScaleOn ? a->animScale : FIXED_ONE;
}

void ACTOR_setBodyScale(int actor, Fixed scale)
{
    if (AIActor *a = get(actor))
        a->bodyScale = scale;
}

void ACTOR_enableBodyScale(int actor, int on)
{
    if (AIActor *a = get(actor))
        a->bodyScaleOn = on != 0;
}

MotionPose *ACTOR_getPose(int actor)
{
    AIActor *a = get(actor);
    return a ? a->pose : nullptr;
}

MotionState *ACTOR_getMotion(int actor)
{
    AIActor *a = get(actor);
    return a ? a->motion : nullptr;
}

uint32_t ACTOR_getFlags(int actor)
{
    AIActor *a = get(actor);
    return a ? a->moveFlags : 0;
}

void ACTOR_putFlags(int actor, uint32_t flags)
{
    if (AIActor *a = get(actor))
        a->moveFlags = flags;
}

void ACTOR_setFlags(int actor, uint32_t flags)
{
    if (AIActor *a = get(actor))
        a->moveFlags |= flags;
}

void ACTOR_clearFlags(int actor, uint32_t flags)
{
    if (AIActor *a = get(actor))
        a->moveFlags &= ~flags;
}

void ACTOR_toggleFlags(int actor, uint32_t flags)
{
    if (AIActor *a = get(actor))
        a->moveFlags ^= flags;
}
