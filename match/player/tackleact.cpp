// The tackle actions and the report of a tackle to the referee.
#include "match/player/tackleact.h"

#include <cmath>
#include <cstdlib>

#include "cmn/config.h"
#include "match/actor.h"
#include "match/ai.h"
#include "match/aiattrib.h"
#include "match/aimap.h"
#include "match/ball.h"
#include "match/ballkick.h"
#include "match/contact.h"
#include "match/pitch.h"
#include "match/player/control.h"
#include "match/player/injury.h"
#include "match/player/keeper.h"
#include "match/player/playeract.h"
#include "match/player/playergeom.h"
#include "match/player/playermove.h"
#include "match/player/tackle.h"
#include "match/records.h"
#include "match/rng.h"
#include "match/rules/fouls.h"
#include "match/rules/team.h"
#include "shell/event.h"

namespace {

// Payloads built on this length start zeroed, so a listener reads 0 in each word the sender does
// not set. The length counts 32-bit words; post turns it into bytes.
constexpr int PAYLOAD_WORDS = 17;
// Used as the distance when there is no valid target. It lies above both CHOICE_REACH and
// OUT_OF_REACH, so having no target reads as being too far away.
constexpr int32_t FAR_TARGET = 384;
constexpr int32_t CHOICE_REACH = 288;
// These limits belong together: within 144 of the target, in the first 6 frames of the approach, a
// tackler more than 23 from his start point may run first. From 81 on he runs to an interception
// point instead.
constexpr int32_t CLOSE_IN_RANGE = 144, CLOSE_IN_FRAMES = 6, CLOSE_IN_SLACK = 23, CLOSE_IN_RUN = 81;
constexpr int32_t OUT_OF_REACH = 319, START_SLACK = 79;
constexpr int32_t CLEAN_ROOT = 24, LOW_BALL = 32;
constexpr int32_t NEAR = 128;
// Headings have 1024 steps to the turn, so an eighth of a turn is 128. The first limit is tested
// with <= and the second with <, so both admit differences of 0 to 127.
constexpr int SAME_WAY = 127, CHALLENGE_LINE = 128;
constexpr int BESIDE = 256, CHALLENGE_TURN = 43, BESIDE_GAP = 48;
constexpr int32_t SKILL_STEP = 112, KEEPER_STEP = 4;
constexpr int SKILL_TURN = 114;
// A 16.16 fixed-point speed of about 1.6, since 104856 / 65536 = 1.6.
constexpr Fixed FLAT_OUT = 104856;
constexpr int HURDLE = 274, HURDLE_OTHER_SIDE = 273;
constexpr int NO_TOUCH_FRAMES = 15;
constexpr int32_t CONTACT_RANGE = 144;

bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }
int teamOf(int p) { return AI_players[p].team & 1; }
const WorldPos &posOf(int p) { return *ACTOR_getPosition(AI_players[p].actor); }
int headingFrom(const WorldPos &a, const WorldPos &b) { return MATH_atan2(b.x - a.x, b.z - a.z); }
int32_t approx(const WorldPos &a, const WorldPos &b) { return GEOM_approxLength(b.x - a.x, b.z - a.z); }
int32_t exact(const WorldPos &a, const WorldPos &b) { return MATH_fixlength(b.x - a.x, b.z - a.z); }
int32_t now() { return (int32_t)AI_getFrameCount(); }
WorldPos flat(const WorldPos &p) { return WorldPos{p.x, 0, p.z}; }

int targetOf(int player)
{
    // The stored target is checked at each use, so an index out of range or the player himself
    // reads as no target. Callers still have to test for AI_NONE before indexing.
    const int t = AI_players[player].tackle.target;
    return validPlayer(t) && t != player ? t : AI_NONE;
}

// An unknown kind falls back to row 0, so the result can be indexed without a test.
const int32_t *kindRow(int kind) { return TACKLE_kinds[kind >= 0 && kind < TACKLE_KINDS ? kind : 0]; }

bool isKeeperOfTeam(int player) { return AI_teams[teamOf(player)].slots[ROLE_KEEPER] == player; }
bool slidingKind(int player) { return TACKLE_kindType(AI_players[player].tackle.kind) == TACKLE_SLIDING; }
// The length follows the type in the kind table, not tackle.type, so the kind must be set before
// anyone is held.
int holdFrames(int player) { return slidingKind(player) ? TACKLE_HOLD_SLIDE : TACKLE_HOLD_STANDING; }

void post(int id, const int32_t *words, int count) { EVENT_post(id, words, count * 4); }

void postPair(int id, int a, int b)
{
    int32_t w[PAYLOAD_WORDS] = {};
    w[0] = a;
    w[1] = b;
    post(id, w, PAYLOAD_WORDS);
}

void postOne(int id, int player)
{
    int32_t w = player;
    post(id, &w, 1);
}

void postResult(int cls)
{
    int32_t w[PAYLOAD_WORDS] = {};
    w[13] = cls;
    post(EVENT_TACKLE_RESULT, w, PAYLOAD_WORDS);
}

void postKind(int cls)
{
    int32_t w[PAYLOAD_WORDS] = {};
    w[8] = cls;
    post(EVENT_TACKLE_KIND, w, PAYLOAD_WORDS);
}

void clearFlags(int32_t *record)
{
    // The range is inclusive and relies on the flag words lying side by side in the record. A flag
    // left over from the last tackle would otherwise stop the ball or victim tests, which run only
    // while WON or CONTACT is 0.
    for (int i = TACKLEREC_BALL_FIRST; i <= TACKLEREC_WON; i++)
        record[i] = 0;
}

// The record at a tackle's start: from the tackler to the point, the
// target's facing; without a target all 0 and the heading 512.
void fillRecord(int tackler, int target, const WorldPos &point)
{
    int32_t *r = AI_players[tackler].tackle.record;
    if (!validPlayer(target)) {
        for (int i = 0; i <= TACKLEREC_FACING; i++)
            r[i] = 0;
        r[TACKLEREC_HEADING] = 512;
        return;
    }
    const WorldPos &at = posOf(tackler);
    r[0] = at.x;
    r[1] = 0;
    r[2] = at.z;
    r[3] = point.x;
    r[4] = 0;
    r[5] = point.z;
    r[TACKLEREC_FACING] = ACTOR_getFacing(AI_players[target].actor);
    r[TACKLEREC_HEADING] = ACTOR_normHeading(headingFrom(at, point));
}

void hold(int player, int frames) { PLAYER_setAction(player, ACTION_HOLD, 1, 1, frames, 0); }

// Root travel from the start of an animation to its key frame, to the
// animated ball point.
void keyTravel(int anim, int32_t *length, int *heading)
{
    // Both start at 0 so the results are defined even if the travel call writes nothing. The
    // length runs to the ball point, not the root: standing that far behind a spot brings the ball
    // point to it at the key frame.
    int d = 0, h = 0;
    const int key = ACTOR_getAnimKeyFrame(anim);
    ACTOR_getAnimTravel(anim, 0, key > 0 ? key : 0, ACTOR_POINT_ROOT, ACTOR_POINT_BALL, &d, &h);
    *length = d;
    *heading = h;
}

int keyFrames(int anim)
{
    const int key = ACTOR_getAnimKeyFrame(anim);
    return key > 0 ? key : 0;
}

// The heading a human holds, else the one given.
int aimOr(int player, int heading)
{
    int aim = heading;
    const int slot = AI_players[player].controller;
    if (slot >= 0 && CONTROL_getHeldAim(slot, &aim))
        return aim;
    // Returns the given heading rather than aim, so whatever a failed query left in aim is
    // ignored. Computer players have a negative controller and come straight here.
    return heading;
}

void takeBall(int player)
{
    BALL_givePossession(player, 1);
    // Carrier is kept apart from possession, so both are set together here and undone together in
    // loseBall.
    BALL_state.carrier = player;
}

void loseBall(int player)
{
    // Only his own carrier mark is cleared; if someone else carries the ball by now, that mark
    // stays.
    if (BALL_state.carrier == player)
        BALL_state.carrier = AI_NONE;
    BALL_losePossession(player);
}

// The payload of EVENT_TACKLE_OUTCOME and of the report: tackler, victim,
// the victim's state word and the class.
void outcomeWords(int tackler, int victim, int cls, int32_t *w)
{
    for (int i = 0; i < PAYLOAD_WORDS; i++)
        w[i] = 0;
    w[0] = tackler;
    w[1] = victim;
    w[7] = AI_players[victim].tackle.stateWord;
    // A nonzero state word of the victim overrides the caller's class with 3. With a state word of
    // 0, a class of 2 is passed on as 2.
    w[9] = AI_players[victim].tackle.stateWord ? 3 : cls;
}

void report(int tackler, int victim, int32_t *words)
{
    // The rules call takes the victim before the tackler, the reverse of the order in the event
    // words. Swapping them would report the wrong man.
    RULES_fillTackleReport(victim, tackler, AI_players[tackler].tackle.record, AI_players[tackler].tackle.type,
                           words);
    post(EVENT_TACKLE_CONTACT, words, PAYLOAD_WORDS);
}

int32_t end(int player) { return PLAYER_endAction(player); }

} // namespace

// ---- shared pieces ----

void TACKLE_knockBallOn(int tackler)
{
    if (!validPlayer(tackler))
        return;
    const AIPlayer &t = AI_players[tackler];
    const WorldPos &at = posOf(tackler);
    int heading;
    // With the bit set, the ball goes the way the root travels over the whole animation. Otherwise
    // it goes from where the tackler stands towards where the animation will leave him.
    if (kindRow(t.tackle.kind)[11] & 1) {
        int d = 0, h = 0;
        ACTOR_getAnimTravel(ACTOR_getAnim(t.actor), 0, ACTOR_AT_END, ACTOR_POINT_ROOT, ACTOR_POINT_ROOT, &d, &h);
        const AIActor *a = ACTOR_get(t.actor);
        // The travel heading is relative to the animation, so it is added to the heading the
        // animation was played at. The facing stands in when there is no actor record.
        heading = (a ? a->animHeading : ACTOR_getFacing(t.actor)) + h;
    } else {
        WorldPos e;
        ACTOR_getAnimEndPosition(t.actor, &e);
        // If the animation ends on the spot where he stands there is no direction to measure, so
        // his facing is used.
        heading = e.x == at.x && e.z == at.z ? ACTOR_getFacing(t.actor) : headingFrom(at, e);
    }
    int low = 0, high = 0;
    ATTRIB_getTackleKnockRange(tackler, &low, &high);
    // The two limits may arrive in either order, for example 90 and 60, and are swapped so that
    // the smaller one comes first.
    const int32_t distance = low <= high ? RNG_range(low, high) : RNG_range(high, low);
    // The ball is put on the ground at its present x and z before the kick, so a ball in the air
    // loses its height here.
    const WorldPos ball = flat(BALL_state.pos);
    BALL_place(&ball, 0);
    WorldPos to;
    GEOM_pointAt(&ball, distance, ACTOR_normHeading(heading), &to);
    to.y = 0;
    BALL_kickGround(tackler, &to, TACKLE_KNOCK_TICKS, 0);
}

void TACKLE_adjustForSkillMove(int tackler, int target, WorldPos *point)
{
    if (!validPlayer(tackler) || !validPlayer(target) || !point)
        return;
    const AIPlayer &o = AI_players[target];
    // Both the wanted and the present speed must pass the limit, so a target who is still
    // accelerating or already slowing down does not count. Without this or a skill move the point
    // is left unchanged.
    const bool flatOut = ACTOR_getDesiredSpeed(o.actor) > FLAT_OUT && ACTOR_getSpeed(o.actor) > FLAT_OUT;
    if (o.action != ACTION_SKILL_MOVE && !flatOut)
        return;
    const WorldPos &at = posOf(tackler);
    const bool onHim = point->x == at.x && point->z == at.z;
    const int h = onHim ? ACTOR_getFacing(AI_players[tackler].actor) : headingFrom(at, *point);
    WorldPos out;
    if (KEEPER_holdsBallSafe(target)) {
        // Adding 512 turns the direction round, so the point comes back 4 units towards the
        // tackler.
        GEOM_pointAt(point, KEEPER_STEP, ACTOR_normHeading(h + 512), &out);
    } else {
        // The difference is wrapped to 0..1023 to tell on which side of his facing the aim lies;
        // above 512 the turn is added, otherwise subtracted. With facing 0, an aim of 900 steps
        // along 1014 and an aim of 100 along 1010, so both lean back towards his facing.
        const int w = (h - ACTOR_getFacing(AI_players[tackler].actor)) & 1023;
        GEOM_pointAt(point, SKILL_STEP, ACTOR_normHeading(h + (w > 512 || onHim ? SKILL_TURN : -SKILL_TURN)), &out);
    }
    *point = flat(out);
}

void TACKLE_playTackleAnim(int tackler, int target, int anim, const WorldPos *point, const WorldPos *start, int)
{
    if (!validPlayer(tackler) || !point || !start)
        return;
    AIPlayer &t = AI_players[tackler];
    int32_t travel = 0;
    int travelHeading = 0;
    keyTravel(anim, &travel, &travelHeading);
    const int frames = keyFrames(anim);
    const bool there = start->x == point->x && start->z == point->z;
    const int toward = there ? ACTOR_getFacing(t.actor) : headingFrom(*start, *point);
    // The animation's own travel heading is subtracted so that the movement, not the body, points
    // at the target. With a line of 300 and a travel heading of 20 it is played at 280, and 280 +
    // 20 gives 300.
    ACTOR_playAnim(t.actor, anim, ACTOR_normHeading(toward - travelHeading), nullptr, 0, 1);
    const WorldPos &at = posOf(tackler);
    if (frames > 0) {
        // He does not stand exactly on the start point, so the gap is spread over the frames up to
        // the key frame, where the foot then arrives as planned. With no key frame there is
        // nothing to spread it over.
        ACTOR_addDriftBetween(t.actor, &at, start, frames);
        AI_scheduleTick(frames);
    }
    if (validPlayer(target)) {
        const AIPlayer &o = AI_players[target];
        const int32_t *row = kindRow(t.tackle.kind);
        // A target in a skill move less than 128 away jumps the tackle, but only for the
        // animations in columns 4 and 5 of the kind's row. The kind must therefore be set before
        // this call.
        if (o.action == ACTION_SKILL_MOVE && approx(at, posOf(target)) < NEAR && (anim == row[4] || anim == row[5])) {
            const int hurdle = PLAYER_sideOfPoint(target, &at) ? HURDLE_OTHER_SIDE : HURDLE;
            ACTOR_playAnim(o.actor, hurdle, headingFrom(posOf(target), at), nullptr, 0, 1);
        }
    }
    postOne(EVENT_TACKLE_ANIM, tackler);
}

void TACKLE_reportContact(int tackler, int victim, const int32_t *record, const WorldPos *point, int knocked)
{
    if (!validPlayer(tackler) || !validPlayer(victim) || !record)
        return;
    AIPlayer &t = AI_players[tackler], &v = AI_players[victim];
    // The start point goes to the tackler and the aimed point to the victim, so each keeps his own
    // end of the tackle after the record is reused.
    for (int i = 0; i < 3; i++) {
        t.tackle.tacklerPoint[i] = record[TACKLEREC_FROM + i];
        v.tackle.victimPoint[i] = record[TACKLEREC_POINT + i];
    }
    int cls;
    if (knocked) {
        t.tackle.record[TACKLEREC_CONTACT] = 1;
        cls = (int)(v.flags & PLAYERFLAG_INJURED) | 2;
    } else {
        cls = t.tackle.type == TACKLE_SLIDING ? 2 : 1;
        // Only a victim whose root is still higher than 16 is pushed; one already down goes
        // straight on to the outcome and the report.
        if (ACTOR_getRootHeight(v.actor) > 16) {
            const int push = (ACTOR_getHeading(v.actor) + 2 * ACTOR_getHeading(t.actor)) / 3;
            CONTACT_knockPlayer(victim, cls, ACTOR_normHeading(push), point ? point->y : 0);
            // The action is read again after the push. If he did not go into a stumble he is
            // merely held, and neither the outcome event nor the report to the referee is sent.
            if (v.action != ACTION_STUMBLE) {
                hold(victim, holdFrames(tackler));
                return;
            }
        }
    }
    int32_t w[PAYLOAD_WORDS];
    outcomeWords(tackler, victim, cls, w);
    post(EVENT_TACKLE_OUTCOME, w, PAYLOAD_WORDS);
    outcomeWords(tackler, victim, cls, w);
    report(tackler, victim, w);
    hold(victim, holdFrames(tackler));
}

// ---- the standing tackle ----

int32_t TACKLE_actTackle(int player)
{
    // The sub-steps run in order: 0 chooses kind and animation, 1 approaches and launches, 2
    // watches for the touch, 3 waits for the animation to end. Step 0 falls through into step 1 in
    // the same call, while a launch returns, so step 2 starts on a later call.
    AIPlayer &p = AI_players[player];
    const int O = targetOf(player);
    // A sliding type is handed over before anything is recorded, so the slide action posts its own
    // start event and fills its own record.
    if (p.tackle.type == TACKLE_SLIDING)
        return PLAYER_setAction(player, ACTION_SLIDE_TACKLE, 1, 0, 0, 0);
    const WorldPos &at = posOf(player);
    // Running alongside the holder: a shoulder challenge.
    if (p.subStep == 0 && validPlayer(O) && BALL_state.holder == O && !isKeeperOfTeam(O) &&
        AI_players[O].action != ACTION_SKILL_MOVE &&
        TACKLE_angleDiff(ACTOR_getHeading(p.actor), ACTOR_getHeading(AI_players[O].actor)) <= SAME_WAY &&
        AIMAP_inTackleReach(&at, &posOf(O), ACTOR_getFacing(AI_players[O].actor))) {
        const int j = ACTOR_normHeading(ACTOR_getHeading(AI_players[O].actor) - headingFrom(posOf(O), at));
        return PLAYER_setAction(player, ACTION_TACKLE_CONTACT, 1, 0, j <= 0 ? 1 : 0, j);
    }
    int32_t *record = p.tackle.record;
    if (p.subStep == 0) {
        postPair(EVENT_TACKLE_START, player, O);
        clearFlags(record);
        WorldPos P;
        // The animation is not chosen yet, so the key frame of row 0, column 2 serves as the
        // look-ahead. Step 1 predicts again with the key frame of the animation actually chosen.
        TACKLE_predictTarget(O, player, keyFrames(TACKLE_kinds[0][2]), &P);
        if (validPlayer(O))
            TACKLE_chooseApproach(player, O, &P, p.tackle.type);
        else
            p.tackle.approach = 1;
        p.tackle.anim = TACKLE_chooseKind(player, O, &P);
        // The start event has already gone out here, so a listener must accept a start that is
        // followed by no animation event.
        if (!ACTOR_canFollowAnim(p.actor, p.tackle.anim))
            return end(player);
        p.subStep = 1;
        // The frame at which the approach began; step 1 measures its six-frame limit from it.
        p.actionScratch = now();
    }
    if (p.subStep == 1) {
        const int holder = BALL_state.holder;
        // A teammate has got the ball in the meantime, so the tackle is dropped before it is
        // launched.
        if (validPlayer(holder) && holder != player && teamOf(holder) == teamOf(player))
            return end(player);
        const int anim = p.tackle.anim;
        const int f = keyFrames(anim);
        const int32_t u = validPlayer(O) ? exact(at, posOf(O)) : FAR_TARGET;
        const bool cpu = p.controller < 0;
        int32_t travel = 0;
        int travelHeading = 0;
        keyTravel(anim, &travel, &travelHeading);
        WorldPos P;
        // Approach 2 extends the target's present velocity in a straight line over f frames. The
        // 0x8000 rounds to the nearest unit: a velocity of 1.5 over 7 frames is 10.5 and gives 11.
        // The product is taken in 64 bits because velocity times frames could overflow 32.
        if (p.tackle.approach == 2 && validPlayer(O)) {
            const AIPlayer &o = AI_players[O];
            P = WorldPos{posOf(O).x + (int32_t)(((int64_t)ACTOR_getVelocityX(o.actor) * f + 0x8000) >> 16), 0,
                         posOf(O).z + (int32_t)(((int64_t)ACTOR_getVelocityZ(o.actor) * f + 0x8000) >> 16)};
        } else {
            TACKLE_predictTarget(O, player, f, &P);
            if (p.tackle.approach == 1 && cpu)
                TACKLE_adjustForSkillMove(player, O, &P);
        }
        const int toP = P.x == at.x && P.z == at.z ? ACTOR_getFacing(p.actor) : headingFrom(at, P);
        // A human's held aim replaces the heading to the predicted point, but the point itself
        // stays; below, only the start point swings round it.
        const int heading = aimOr(player, toP);
        // Written again on each pass through step 1, so the record holds the positions of the call
        // that launches the tackle.
        fillRecord(player, O, P);
        if (p.tackle.approach == 1 && (!validPlayer(O) || u > CHOICE_REACH)) {
            // Too far to meet him: the tackle goes where he aims.
            ACTOR_playAnim(p.actor, anim, ACTOR_normHeading(heading - travelHeading), nullptr, 0, 1);
            postOne(EVENT_TACKLE_ANIM, player);
            p.subStep = 2;
            return 0;
        }
        WorldPos S;
        // Starting at S and covering the animation's travel along the heading brings the ball
        // point to P at the key frame.
        GEOM_pointBehind(&P, travel, ACTOR_normHeading(heading), &S);
        S = flat(S);
        if (p.tackle.approach != 1 && TACKLE_kindType(p.tackle.kind) == TACKLE_STANDING && validPlayer(O) &&
            u < CLOSE_IN_RANGE && now() - p.actionScratch < CLOSE_IN_FRAMES) {
            const int32_t toStart = approx(at, S);
            // The run is worth it only if S is no nearer to P than he is, or if the animation is
            // too short to cover his distance to P. Otherwise he launches from here and the drift
            // makes up the gap.
            if (toStart > CLOSE_IN_SLACK && (approx(S, P) >= approx(at, P) || travel < approx(at, P))) {
                WorldPos run = S;
                if (toStart >= CLOSE_IN_RUN) {
                    const AIPlayer &o = AI_players[O];
                    WorldPos meet;
                    // Without a solution for the interception, run keeps the start point S.
                    if (PLAYER_interceptPoint(&at, ACTOR_getSprintSpeed(p.actor), &posOf(O),
                                              ACTOR_getVelocityX(o.actor), ACTOR_getVelocityZ(o.actor),
                                              PITCH_geometry.halfWidth, PITCH_geometry.halfLength, &meet) > 0)
                        run = meet;
                }
                PLAYER_runTo(player, &run);
                // The sub-step stays at 1, so the next call predicts and measures everything anew
                // until he launches or the six frames are over.
                return 0;
            }
        } else if (p.tackle.approach != 1 && now() - p.actionScratch >= CLOSE_IN_FRAMES && u > OUT_OF_REACH &&
                   approx(at, S) > START_SLACK) {
            // The time for closing in is over and both the target and the start point are too far
            // away, so he gives up instead of lunging at nothing.
            return end(player);
        }
        TACKLE_playTackleAnim(player, O, anim, &P, &S, 1);
        p.subStep = 2;
        return 0;
    }
    if (p.subStep == 2) {
        // The opposing holder is looked up on each call and may be another man than the target
        // chosen at the start, for example after a pass.
        const int D = TACKLE_getOpposingHolder(player);
        const int anim = p.tackle.anim;
        // The window closes once the event end of the animation has passed or when another
        // animation has replaced it.
        const bool inWindow =
            ACTOR_getAnim(p.actor) == anim && ACTOR_getAnimFrame(p.actor) <= ACTOR_getAnimEventEnd(anim);
        if (inWindow && !(validPlayer(D) && KEEPER_holdsBallSafe(D))) {
            const bool skill = validPlayer(D) && AI_players[D].action == ACTION_SKILL_MOVE;
            // The WON flag limits a tackle to one touch of the ball. A holder in a skill move can
            // be dispossessed only when his beaten count is above 0, so with a count of 0 the
            // tackle misses.
            if (ACTOR_inOneShot(p.actor) && !record[TACKLEREC_WON] && validPlayer(D) &&
                (!skill || AI_players[D].tackle.beatenCount > 0) &&
                (TACKLE_footAtBall(player) || CONTACT_touchBall(player))) {
                WorldPos R;
                ACTOR_getAnimRoot(p.actor, &R);
                const WorldPos &ball = BALL_state.pos;
                // He keeps the ball only if his root is within 24 of it and it is lower than 32,
                // or if the holder was in a skill move. A touch further off or on a higher ball
                // just knocks it loose.
                const bool clean = (approx(R, ball) <= CLEAN_ROOT && ball.y < LOW_BALL) || skill;
                record[TACKLEREC_WON] = 1;
                // A holder already in his kick does not hand the ball over; the touch then goes
                // through the loose-ball branch.
                if (BALL_state.holder == D && clean && AI_players[D].action != ACTION_KICK) {
                    takeBall(player);
                    postResult(TACKLERESULT_WON);
                } else {
                    postResult(TACKLERESULT_LOOSE);
                    // The ball is knocked on only while D still holds it; otherwise it keeps the
                    // movement it has.
                    if (BALL_state.holder == D)
                        TACKLE_knockBallOn(player);
                    loseBall(D);
                    // Possession passes to the tackler and is dropped at once, so he does not end
                    // up holding the ball he knocked away.
                    BALL_givePossession(player, 0);
                    loseBall(player);
                }
                // The contact is reported for a won ball too, and after WON was set, so the report
                // sees the flag.
                TACKLE_reportContact(player, D, record, &R, 0);
                p.subStep = 3;
            }
            return 0;
        }
        if (!record[TACKLEREC_WON] && !record[TACKLEREC_CONTACT]) {
            const bool skill = validPlayer(D) && AI_players[D].action == ACTION_SKILL_MOVE;
            // The holder got past this tackle. The count is what the touch test above asks for, so
            // a later tackle on the same skill move can succeed.
            if (skill)
                AI_players[D].tackle.beatenCount++;
            postResult(skill ? TACKLERESULT_BEATEN : TACKLERESULT_MISSED);
            EVENT_post(EVENT_TACKLE_CLEAN);
        }
        p.subStep = 3;
    }
    // No decision is made before the one-shot animation has finished; step 3 only waits here.
    if (ACTOR_inOneShot(p.actor))
        return 0;
    // Possession is read after the animation, so a ball won and lost again during it does not make
    // him the carrier.
    if (BALL_state.holder == player) {
        TEAM_stealHumanControl(player, AI_NONE, 0);
        return PLAYER_setAction(player, ACTION_BALL_CARRIER, 0, 0, 0, 0);
    }
    return end(player);
}

// ---- the sliding tackle ----

namespace {

int slideHeading(int player, int target)
{
    const AIPlayer &p = AI_players[player];
    const int facing = ACTOR_getFacing(p.actor);
    const int slot = p.controller;
    // A human steers the slide with the stick or the held aim, depending on the control type. With
    // no direction given he slides the way he faces, not towards the ball.
    if (slot >= 0) {
        int h = facing;
        if (CONTROL_isValueField(slot, 0))
            return CONTROL_getStickDir(slot, &h) ? h : facing;
        if (CONTROL_isDigitalInput(slot, 0) && CONTROL_getHeldAim(slot, &h))
            return h;
        return facing;
    }
    if (!validPlayer(target))
        return facing;
    const AIPlayer &o = AI_players[target];
    const WorldPos &ball = BALL_state.pos;
    // The computer leads the ball by 25 frames of the target's velocity, not the ball's own. A
    // target moving 2 units a frame shifts the aim by 50.
    const WorldPos aim{ball.x + (int32_t)(((int64_t)ACTOR_getVelocityX(o.actor) * 25 + 0x8000) >> 16), 0,
                       ball.z + (int32_t)(((int64_t)ACTOR_getVelocityZ(o.actor) * 25 + 0x8000) >> 16)};
    const WorldPos &at = posOf(player);
    return aim.x == at.x && aim.z == at.z ? facing : headingFrom(at, aim);
}

// The slide's start: record, events, the animation and the blip.
void startSlide(int player, int target)
{
    AIPlayer &p = AI_players[player];
    int32_t *record = p.tackle.record;
    clearFlags(record);
    const WorldPos ball = flat(BALL_state.pos);
    // The recorded heading runs to the ball even when a human slides in another direction.
    fillRecord(player, target, ball);
    postPair(EVENT_TACKLE_START, player, target);
    const int heading = slideHeading(player, target);
    ACTOR_setHeading(p.actor, heading);
    ACTOR_playAnim(p.actor, TACKLE_SLIDE_ANIM, heading, nullptr, 0, 1);
    p.tackle.anim = TACKLE_SLIDE_ANIM;
    // The blip: a quick push along the slide.
    const float distance = (float)CONFIG_getint("AGGRESSIVE_TACKLE_BLIP_DIST") * 48.0f;
    const int ticks = CONFIG_getint("AGGRESSIVE_TACKLE_BLIP_TIME");
    // The heading becomes radians, with 1024 as the full turn. A heading of 256 gives sine 1 and
    // cosine 0, a push along x, which matches the x-before-z order used when headings are
    // measured.
    const float turn = (float)heading / 1024.0f * 6.28318530718f;
    const float dx = distance * std::sin(turn), dz = distance * std::cos(turn);
    // A configured time of zero or less leaves the push out and the slide runs on the animation
    // alone.
    if (ticks > 0)
        ACTOR_addDrift(p.actor, (Fixed)(dx * 65536.0f), (Fixed)(dz * 65536.0f), ticks);
    // Stored as an absolute frame, so later calls compare it with the clock and need not read the
    // animation.
    p.tackle.slideWindowEnd = now() + ACTOR_getAnimEventEnd(TACKLE_SLIDE_ANIM);
    const WorldPos &at = posOf(player);
    int kind = 8;
    p.tackle.fromBehind = 1;
    if (validPlayer(target)) {
        const int toBall = headingFrom(at, ball);
        // The slide counts as from behind when the target faces within 85 steps, about 30 degrees,
        // of the line from tackler to ball. Facing 100 with a line of 180 differs by 80 and is
        // from behind; a line of 200 is not.
        p.tackle.fromBehind = TACKLE_angleDiff(ACTOR_getFacing(AI_players[target].actor), toBall) <= 85;
        // Above 384, or 135 degrees, the two men come at the ball from nearly opposite sides and
        // the kind is 4; otherwise it is 6. Kind 8 is left for slides from behind or without a
        // target.
        if (!p.tackle.fromBehind)
            kind = TACKLE_angleDiff(toBall, headingFrom(posOf(target), ball)) > 384 ? 4 : 6;
    }
    p.tackle.kind = kind;
    // Stays 0 until the slide meets the ball or the victim, which sets it to 1. The end of the
    // slide reads it to tell whether anything was reached.
    p.tackle.approach = 0;
    postKind(TACKLE_kinds[kind][8]);
    postOne(EVENT_TACKLE_ANIM, player);
}

} // namespace

int32_t TACKLE_actSlide(int player)
{
    AIPlayer &p = AI_players[player];
    const int O = targetOf(player);
    int32_t *record = p.tackle.record;
    const int anim = ACTOR_getAnim(p.actor);
    const bool sliding = anim == TACKLE_SLIDE_ANIM || anim == TACKLE_SLIDE_ANIM_2;
    if (p.subStep == 0) {
        // With the setting at 0, a slide asked for while the slide animation is still running ends
        // at once and does not start over.
        if (CONFIG_getint("AGGRESSIVE_TACKLE_CHEAT") == 0 && sliding)
            return end(player);
        startSlide(player, O);
        p.subStep = 1;
        return 0;
    }
    // Another animation is running, so the slide is over. The results are posted here from the
    // flags gathered on the way.
    if (!sliding) {
        if (!record[TACKLEREC_WON])
            postResult(TACKLERESULT_MISSED);
        if (!record[TACKLEREC_FOUL])
            EVENT_post(EVENT_TACKLE_CLEAN);
        if (p.tackle.approach == 0)
            postResult(validPlayer(O) && AI_players[O].action == ACTION_SKILL_MOVE ? TACKLERESULT_BEATEN
                                                                                  : TACKLERESULT_MISSED);
        return end(player);
    }
    // The ball.
    if (!(validPlayer(O) && isKeeperOfTeam(O)) && !record[TACKLEREC_WON] &&
        (TACKLE_slideFootAtBall(player) || CONTACT_touchBall(player))) {
        postResult(TACKLERESULT_LOOSE);
        record[TACKLEREC_WON] = 1;
        // The ball counts as played first only if the victim has not been hit yet. This block runs
        // before the victim test, so when both are met in the same call the ball takes precedence.
        if (!record[TACKLEREC_CONTACT]) {
            record[TACKLEREC_BALL_FIRST] = 1;
            record[TACKLEREC_FOUL] = 0;
        }
        p.tackle.approach = 1;
        // The knock comes before possession is taken away, so the ball is already moving when the
        // target loses it.
        TACKLE_knockBallOn(player);
        if (validPlayer(O))
            loseBall(O);
        BALL_givePossession(player, 0);
        loseBall(player);
    }
    // The CONTACT flag limits the slide to one full contact. A victim already held or hurt is left
    // alone, which also keeps the later knock-over from repeating on each call.
    if (!validPlayer(O) || record[TACKLEREC_CONTACT] || AI_players[O].action == ACTION_HOLD ||
        AI_players[O].action == ACTION_HURT)
        return 0;
    WorldPos point;
    // The window stays open past its end frame for as long as the target holds the ball.
    // Possession is read after the ball test above, so a ball just knocked away no longer extends
    // it.
    const bool inWindow = now() < p.tackle.slideWindowEnd || BALL_state.holder == O;
    if (AI_state.playState != PLAYSTATE_IN_PLAY || !TACKLE_footHitsVictim(player, O, &point))
        return 0;
    const int injury = INJURY_rollForTackle(player, O);
    // Class 1 needs all three: not from behind, the ball already won and no injury rolled.
    // Anything else makes it 2.
    const int cls = p.tackle.fromBehind || !record[TACKLEREC_WON] || injury ? 2 : 1;
    if (!inWindow) {
        // After the window a clean touch only knocks him over.
        if (cls == 1) {
            postOne(EVENT_TACKLE_HIT, O);
            hold(O, holdFrames(player));
        }
        return 0;
    }
    // The feet met: the collision knocks him (when his balance gives way).
    CONTACT_collidePlayers(player, O, 0, cls, nullptr, nullptr, 1, 0);
    postOne(EVENT_TACKLE_HIT, O);
    record[TACKLEREC_CONTACT] = 1;
    // The victim was reached before the ball, so the contact is marked as a foul for now; the test
    // further down settles it.
    if (!record[TACKLEREC_WON]) {
        record[TACKLEREC_FOUL] = 1;
        record[TACKLEREC_BALL_FIRST] = 0;
    }
    if (injury)
        INJURY_apply(injury, O);
    // An injury may have put him into the hurt action, and the hold must not replace that.
    if (AI_players[O].action != ACTION_HURT)
        hold(O, holdFrames(player));
    int32_t w[PAYLOAD_WORDS];
    outcomeWords(player, O, cls, w);
    post(EVENT_TACKLE_OUTCOME, w, PAYLOAD_WORDS);
    // An injury raises the class to 2 but does not make the foul: a slide from the front that had
    // won the ball still clears it for an outfield victim. From behind the class is 2 and the foul
    // stands even with the ball won. Only the foul branch reports to the referee.
    if (AI_players[O].isOutfield && ((!p.tackle.fromBehind && record[TACKLEREC_WON]) || cls == 1)) {
        record[TACKLEREC_FOUL] = 0;
    } else {
        record[TACKLEREC_FOUL] = 1;
        record[TACKLEREC_BALL_FIRST] = 0;
        outcomeWords(player, O, cls, w);
        report(player, O, w);
    }
    p.tackle.approach = 1;
    return 0;
}

// ---- shoulder challenges and the contact variants ----

namespace {

struct ContactVariant {
    int tackler, reaction, side; // side: +1 / -1 a quarter turn beside him, 0 none
};
// The index is the action's first parameter. The shoulder challenge reads rows 0 and 1, variant 3
// only the tackler column of its row; -1 means no reaction.
constexpr ContactVariant VARIANTS[5] = {
    {563, 91, +1}, {564, 565, -1}, {206, 567, 0}, {208, -1, 0}, {0, 0, 0},
};

int firstEvent(int anim)
{
    const int e = ACTOR_getAnimEventStart(anim);
    return e > 0 ? e : 0;
}

void markVictim(int victim, int frames)
{
    AIPlayer &v = AI_players[victim];
    v.tackle.beingTackled = 1;
    v.flags |= PLAYERFLAG_NO_STEER;
    // A human victim has his aim fixed to his present heading until the first event, so that he
    // keeps to the line on which the meeting point is predicted.
    if (v.controller >= 0)
        CONTROL_setHeldAim(v.controller, ACTOR_getHeading(v.actor), frames);
}

int32_t shoulder(int player, int V)
{
    AIPlayer &p = AI_players[player];
    const ContactVariant &c = VARIANTS[p.actionParam1];
    int32_t *record = p.tackle.record;
    if (p.subStep == 0) {
        postPair(EVENT_TACKLE_START, player, V);
        postKind(1);
        postOne(EVENT_TACKLE_ANIM, player);
        clearFlags(record);
        const int first = firstEvent(c.tackler);
        markVictim(V, first);
        const AIPlayer &v = AI_players[V];
        const int travel = ACTOR_getHeading(v.actor);
        // He is turned 43 steps, about 15 degrees, off the victim's line. For a victim heading 0
        // and side +1 he plays at 43 and aims for a spot 48 units away along 256.
        const int heading = ACTOR_normHeading(travel + c.side * CHALLENGE_TURN);
        ACTOR_playAnim(p.actor, c.tackler, heading, nullptr, 0, 1);
        // He meets the victim beside where the victim will be at the
        // first event.
        WorldPos ahead, contact;
        PLAYER_predictPosition(V, first + 2, &ahead);
        GEOM_pointAt(&ahead, BESIDE_GAP, ACTOR_normHeading(travel + c.side * BESIDE), &contact);
        int d = 0, h = 0;
        ACTOR_getAnimTravel(c.tackler, 0, first, ACTOR_POINT_ROOT, ACTOR_POINT_ROOT, &d, &h);
        WorldPos reached;
        GEOM_pointAt(&posOf(player), d, ACTOR_normHeading(heading + h), &reached);
        // Reached is where the animation alone would take him by the first event. The drift adds
        // the difference to the wanted spot, and is left out when the event lies at frame 0.
        if (first > 0)
            ACTOR_addDriftBetween(p.actor, &reached, &contact, first);
        p.tackle.waitFrame = now() + first;
        p.subStep = 1;
        return 0;
    }
    if (p.subStep == 1) {
        if (now() < p.tackle.waitFrame)
            return 0;
        AIPlayer &v = AI_players[V];
        const int c2 = TACKLE_angleDiff(ACTOR_getHeading(v.actor), ACTOR_getHeading(p.actor));
        const bool reach = AIMAP_inTackleReach(&posOf(player), &posOf(V), ACTOR_getFacing(v.actor));
        // Everything is measured again at the first event. The ball comes loose only if the victim
        // still has it, is in reach and runs within an eighth of a turn of the tackler.
        if (BALL_state.holder == V && reach && c2 < CHALLENGE_LINE) {
            loseBall(V);
            // The ball rolls on with a third of the victim's velocity and no kicker. Touches are
            // then blocked for 15 frames, so it is not collected again at once.
            const FixVec3 vel{ACTOR_getVelocityX(v.actor) / 3, 0, ACTOR_getVelocityZ(v.actor) / 3};
            BALL_kickVelocity(AI_NONE, &vel, 0, 0, 0);
            CONTACT_blockBallTouches(NO_TOUCH_FRAMES);
            record[TACKLEREC_WON] = 1;
        }
        // The mark is taken off whether or not the challenge lands; a victim who escapes it would
        // otherwise stay marked.
        v.tackle.beingTackled = 0;
        // Possession is not asked for here, so a victim who has just passed the ball is still
        // knocked.
        if (reach && c2 < CHALLENGE_LINE) {
            postOne(EVENT_TACKLE_HIT, V);
            ACTOR_playAnim(v.actor, c.reaction, ACTOR_getHeading(v.actor), nullptr, 0, 1);
            hold(V, TACKLE_HOLD_STANDING);
        }
        p.subStep = 2;
        return 0;
    }
    if (ACTOR_inOneShot(p.actor))
        return 0;
    if (record[TACKLEREC_WON]) {
        int32_t w[PAYLOAD_WORDS];
        outcomeWords(player, V, 1, w);
        post(EVENT_TACKLE_OUTCOME, w, PAYLOAD_WORDS);
        postResult(TACKLERESULT_WON);
        EVENT_post(EVENT_TACKLE_CLEAN);
        // Winning the challenge only freed the ball. He becomes the carrier if it lies in front of
        // him when his animation ends; otherwise he goes back to formation.
        if (PLAYER_isInFacingCone(player, &BALL_state.pos, 40)) {
            takeBall(player);
            return PLAYER_setAction(player, ACTION_BALL_CARRIER, 0, 0, 0, 0);
        }
        return PLAYER_setAction(player, ACTION_FORMATION, 0, 0, 0, 0);
    }
    postResult(TACKLERESULT_MISSED);
    EVENT_post(EVENT_TACKLE_CLEAN);
    return PLAYER_setAction(player, ACTION_FORMATION, 0, 0, 0, 0);
}

// The scripted contact: a fixed pair of animations at close quarters.
int32_t scripted(int player, int V)
{
    AIPlayer &p = AI_players[player];
    AIPlayer &v = AI_players[V];
    const bool right = p.actionParam2 >= 1;
    if (p.subStep == 0) {
        const int anim = right ? 206 : 207;
        const int first = firstEvent(anim);
        markVictim(V, first);
        p.tackle.waitFrame = now() + first;
        // Measured once at the start and kept. All later decisions use this distance, so a victim
        // who moves away during the animation still counts as close.
        p.tackle.distance = exact(posOf(player), posOf(V));
        // The limit is the same as in the later tests: 144 and more uses the facing, 143 and less
        // the heading of travel.
        const int heading = p.tackle.distance > CONTACT_RANGE - 1 ? ACTOR_getFacing(p.actor) : ACTOR_getHeading(p.actor);
        ACTOR_playAnim(p.actor, anim, heading, nullptr, 0, 1);
        p.subStep = 1;
        return 0;
    }
    if (p.subStep == 1) {
        if (now() < p.tackle.waitFrame)
            return 0;
        const bool close = p.tackle.distance < CONTACT_RANGE;
        if (BALL_state.holder == V && close)
            takeBall(player);
        else
            v.tackle.beingTackled = 0;
        if (close) {
            ACTOR_playAnim(v.actor, right ? 567 : 566, ACTOR_getHeading(v.actor), nullptr, 0, 1);
            hold(V, TACKLE_HOLD_STANDING);
        }
        p.subStep = 2;
        return 0;
    }
    if (ACTOR_inOneShot(p.actor))
        return 0;
    const bool carry = validPlayer(BALL_state.holder) && p.tackle.distance < CONTACT_RANGE;
    return PLAYER_setAction(player, carry ? ACTION_BALL_CARRIER : ACTION_FORMATION, 0, 0, 0, 0);
}

} // namespace

int32_t TACKLE_actContact(int player)
{
    AIPlayer &p = AI_players[player];
    const int V = targetOf(player);
    const int variant = p.actionParam1;
    if (variant < 0 || variant > 4)
        return end(player);
    // Variants 0 to 2 index the victim without a further check, so they end here without one.
    // Variant 3 plays alone and variant 4 tests for the victim itself.
    if (variant <= 2 && !validPlayer(V))
        return end(player);
    switch (variant) {
    case 0:
    case 1: return shoulder(player, V);
    case 2: return scripted(player, V);
    case 3:
        if (p.subStep == 0) {
            ACTOR_playAnim(p.actor, VARIANTS[3].tackler, ACTOR_getFacing(p.actor), nullptr, 0, 1);
            p.subStep = 1;
            return 0;
        }
        return ACTOR_inOneShot(p.actor) ? 0 : PLAYER_setAction(player, ACTION_FORMATION, 0, 0, 0, 0);
    default:
        if (p.subStep == 0) {
            ACTOR_playAnim(p.actor, ANIM_REFERENCE, ACTOR_getFacing(p.actor), nullptr, 0, 1);
            if (validPlayer(V)) {
                // The ball changes hands at the start of this variant, not at an animation event,
                // and only if the victim has it.
                if (BALL_state.holder == V) {
                    loseBall(V);
                    takeBall(player);
                }
                ACTOR_playAnim(AI_players[V].actor, ANIM_REFERENCE,
                               ACTOR_normHeading(ACTOR_getFacing(AI_players[V].actor) + 256), nullptr, 0, 1);
                hold(V, TACKLE_HOLD_STANDING);
            }
            p.subStep = 1;
            return 0;
        }
        // Once the animation is over he goes on as ball carrier, without another look at who has
        // the ball.
        return ACTOR_inOneShot(p.actor) ? 0 : PLAYER_setAction(player, ACTION_BALL_CARRIER, 0, 0, 0, 0);
    }
}
