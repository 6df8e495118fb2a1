// Kick state and kick execution: every kick, pass, shot, header, throw and
// goalkeeper distribution goes through the kicker's KickState. A kick is
// prepared (vector, target, launcher, animation and contact frame), started
// by the kicking action, and launched at the animation's contact frame.
#pragma once

#include <cstdint>

#include "cmn/math.h"
#include "match/geom.h"
#include "match/records.h"

// KickState flags.
enum : uint32_t {
    KICKFLAG_EARLY_CONTACT = 1u << 0, // contact before the animation's last event frame
    KICKFLAG_SIDE = 1u << 1,          // the mirrored animation of the pair
    KICKFLAG_STARTED = 1u << 2,       // animation playing, launch pending
    KICKFLAG_PREPARED = 1u << 3,
    KICKFLAG_DONE = 1u << 4,          // the ball was launched
};

// Launch methods (KickState launchMethod): which ball launcher is used.
enum {
    KICK_LAUNCH_LOFTED = 0,
    KICK_LAUNCH_VELOCITY = 1,
    KICK_LAUNCH_GROUND = 2,
    KICK_LAUNCH_LOB = 3,
    KICK_LAUNCH_TO_HEIGHT = 4,
    KICK_LAUNCH_AT_SPEED = 5,
    KICK_LAUNCH_SHOT = 6,
    KICK_LAUNCH_BOUNCE_LOB = 7,
    KICK_LAUNCH_FROM_TABLE = 8,
    KICK_LAUNCH_METHODS = 9,
};

// Animation families (argument of KICK_prepare).
enum {
    KICK_FAMILY_GROUND_PASS = 0,
    KICK_FAMILY_LOFTED = 1,
    KICK_FAMILY_SHOT = 2,
    KICK_FAMILY_FIXED_A = 3,
    KICK_FAMILY_VOLLEY = 4,
    KICK_FAMILY_OVERHEAD = 5,
    KICK_FAMILY_DROP_VOLLEY = 6,
    KICK_FAMILY_LOFTED_FIRST_TIME = 7,
    KICK_FAMILY_KEEPER_KICK = 8,
    KICK_FAMILY_KEEPER_THROW = 9,
    KICK_FAMILY_KEEPER_ROLL = 10,
    KICK_FAMILY_FIXED_B = 11,
    KICK_FAMILY_FIXED_C = 12,
    KICK_FAMILY_NONE = 13, // no animation: launched at the next event frame of the playing one
    KICK_FAMILIES = 14,
};

// Kick classes with a defined effect.
enum {
    KICK_CLASS_BENT = 1,
    KICK_CLASS_SHOT = 3,
    KICK_CLASS_REAIM = 4,
    KICK_CLASS_OVERHEAD = 5,
    KICK_CLASS_DROP_VOLLEY = 6,
    KICK_CLASS_THROW = 9,     // thrown from the hands
    KICK_CLASS_BACKHEEL = 14,
    KICK_CLASS_HEADER = 15,
    KICK_CLASS_FEINT = 16, // and above: never reaches the ball
};

constexpr int KICK_NO_ANIM = 569;
constexpr int32_t KICK_KIND_REEVALUATED = -99999;

// {distance, dx, dz, heading}, the layout of a GeomVector.
typedef GeomVector KickVector;

// The animation measures the chooser reads of a row.
struct KickAnimInfo {
    int contactFrame;   // frames to the first event frame, -1 none
    int travel;         // root travel to it
    int travelHeading;  // heading of that travel, relative to the row
    int lastEvent;      // the last event frame, -1 none
    int startHeading;   // root heading at frame 0, relative to the row
};

// What the kick asks of the actors, the human control, the team play and
// the event bus. The defaults call the modules; tests install their own.
struct KickHooks {
    void (*post)(int id, const void *payload, int bytes);  // EVENT_post
    int (*facing)(int player);                             // the actor's facing
    Fixed (*speed)(int player);                            // the actor's speed
    void (*position)(int player, WorldPos *out);           // the actor's position
    void (*animRoot)(int player, WorldPos *out);           // the animated root at this frame
    int (*measureAnim)(int anim, KickAnimInfo *out);       // 0 when the row has no clip
    void (*playAnim)(int player, int anim, int facing);    // start the kick animation
    void (*startNextAtZero)(int player);                   // the next animation starts at time 0
    int (*button)(int player, int button);                 // a held button of his controller
    void (*moveHumanControl)(int from, int to);            // hand the controller over
    void (*stealHumanControl)(int to, int from, int flag); // take another human's controller
    void (*reaimAtReceiver)(int player);                   // CPU re-aim of a class-4 kick
    void (*reaimFirstTime)(int player, int kind, int height); // first-time kick at contact
    int (*wallPlayer)();                                   // the one-two's wall player, -1
    int (*oneTwoRunner)();                                 // the one-two's runner, -1
    void (*blockBallTouches)(int player, int frames);      // no touches for a while
    int (*keeperDeepInArea)(int player);                   // more than 160 inside his area
    int (*keeperPressed)(int player);                      // an opponent's cell covers him, far off
    void (*startKickAction)(int player);                   // set the kicking action
    int (*headingToBall)(int player);                      // his heading to the ball
};
// Installs a table (copied; null entries keep the defaults); null restores
// the defaults.
void KICK_setHooks(const KickHooks *hooks);
const KickHooks *KICK_getHooks();

// ---- the kick state ----

void KICK_initState(KickState *ks, int player);
// Forget a pending kick: drop the ball link, the timers and bits 2 and 3.
void KICK_resetState(KickState *ks);
// Choose and store everything for a kick; returns 1. target may be null
// ((dx, 0, dz) is stored).
int KICK_prepare(int player, const KickVector *vector, int launchMethod, int targetIsPoint, const WorldPos *target,
                 int32_t launchA, int32_t launchB, int32_t spin, int kickClass, int family);
// The kick as the behaviour modules name it: KICK_prepare with the launch
// method given as the kick code, targetIsPoint as the first word, the
// flight time (for method 5 the 16.16 launch speed) as launchA, the second
// word as launchB, the contact word as the kick class and the style word as
// the family; the first-time flag is kept in the kick state (firstTime).
int KICK_perform(int player, const KickVector *aim, int kickCode, int targetIsPoint, const WorldPos *target,
                 int32_t flight, int32_t word, int32_t spin, int kickClass, int family, int firstTime);
// Launch method 6 (shot) toward a point or along the vector, at height
// targetY. Older callers name the spin, class and family words flag, mode
// and style.
int KICK_requestTo(KickState *ks, const KickVector *vector, const WorldPos *targetPosition, int32_t launchA,
                   int32_t targetY, int32_t spin, int kickClass, int family);
// Replace only the launch part of a prepared kick and refresh the receiver.
void KICK_setLaunch(int player, int launchMethod, int targetIsPoint, const WorldPos *target, int32_t launchA,
                    int32_t launchB, int32_t spin);
// A kick stored, not prepared (the re-aim of a first-time kick at contact):
// only its launch part is replaced.
inline void KICK_storeProbe(int player, int kickCode, int targetIsPoint, const WorldPos *target, int32_t flight,
                            int32_t word, int32_t spin)
{
    KICK_setLaunch(player, kickCode, targetIsPoint, target, flight, word, spin);
}
// Set the animation directly; 0 once the kick has started.
int KICK_setAnimation(KickState *ks, int anim, int contactFrame, int travel, int facing, int contactHeading);
// The animation plan of a kick met on the move: the row, the reach (root
// travel to the ball point at the contact, `travel`), the frames to the
// contact, the heading offset of that travel within the row and the world
// heading from the player to the ball at the contact. The row is played at
// heading - offset (the kick state's facing); travelHeading keeps the
// contact heading. 0 once the kick has started.
// 1 for the kicks that meet a moving ball (classes 4, 5, 6 and the
// header): their contact is tested at the animation's ball point, not at
// the root.
int KICK_isMovingBallKick(const KickState *ks);
int KICK_planAnimKick(KickState *ks, int anim, int travel, int frames, int offset, int heading);
// The same with the row's own measures (root to ball point at its first
// event); 0 when the row has no event.
int KICK_planAnim(KickState *ks, int anim, int heading);
// Play the prepared animation; 0 when already started or not prepared.
int KICK_startAnimation(KickState *ks);
// Launch the ball at contact; 1 launched, 0 abandoned.
int KICK_execute(KickState *ks);
// The actors' contact callback for the player whose frame is running
// (MatchState animBallPlayer).
int KICK_onContactFrame();
void KICK_setFootSide(int player, KickState *ks, int kickClass);
// {kickClass, family} of a first-time kick, packed as kickClass | family << 8.
int KICK_chooseFirstTimeKick(int facing, int airborne, int height, int keeper, uint32_t situation, int32_t vx,
                             int32_t vz);
int KICK_headingsOpposed(int a, int b);
// Push the ball 320 ahead and start the kicking action.
void KICK_knockOn(int player);
// A dribble kick to a point at a clamped distance; the point in target.
int KICK_prepareDribble(int player, int32_t distance, int heading, WorldPos *target);
// The actor callback: does this actor belong to the ball-control link?
int KICK_isAnimBallActor(int actor);
// The style bits of the current player's idle and locomotion animations.
int PLAYER_idleStyle();

// Folds a heading difference to -511..512.
int KICK_foldHeading(int h);
// The chooser tables: {row, alternative} of an entry 0..19.
void KICK_tableEntry(int table, int entry, int *row, int *alt);
