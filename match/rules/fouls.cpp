// Fouls, cards, advantage and offside: the judgement of each reported
// tackle, the foul given as a free kick or penalty, the booking and the
// sending-off, advantage played on, and the offside snapshot taken at each
// forward pass with the call when a player caught in it plays the ball.
#include "match/rules/fouls.h"

#include <cstring>

#include "cmn/config.h"
#include "match/actor.h"
#include "match/ai.h"
#include "match/aimap.h"
#include "match/aimatch.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/player/cpuai.h"
#include "match/player/keeper.h"
#include "match/player/playeract.h"
#include "match/player/playergeom.h"
#include "match/player/switch.h"
#include "match/player/tackle.h"
#include "match/records.h"
#include "match/rules/referee.h"
#include "match/rules/refstate.h"
#include "match/rules/restart.h"
#include "match/rules/rules.h"
#include "match/rules/tactics.h"
#include "match/rules/team.h"
#include "presentation/replay.h"
#include "match/stats.h"
#include "shell/event.h"
#include "shell/options.h"

// Players and slots start as AI_NONE because 0 is a valid player index; a zeroed record would name
// player 0 as the fouler.
FoulRecord RULES_foul = [] {
    FoulRecord f{};
    f.fouler = f.fouled = f.foulerSlot = f.fouledSlot = AI_NONE;
    return f;
}();
RulesIncident RULES_incident = {0, AI_NONE, 0, 0, AI_NONE};
OffsideSnapshot RULES_offside = [] {
    OffsideSnapshot s{};
    for (OffsideEntry &e : s.entries)
        e.player = AI_NONE;
    return s;
}();

namespace {

constexpr int MODE_CLASS_PRACTICE = 1;
// Headings run 1024 to a full turn, so 85 is just under 30 degrees.
constexpr int32_t BEHIND_ANGLE = 85;
// Has to be exceeded twice for an offside call: when the pass is made and again when the player
// plays the ball.
constexpr int32_t OFFSIDE_MARGIN = 48;
constexpr int32_t ADVANTAGE_REACH_TICKS = 60;
constexpr int ADVANTAGE_CONE_DEGREES = 60;
constexpr int BOOKING_CUE = 30;
constexpr int BOOKING_END = 30;
constexpr int OFFSIDE_WAIT = 60;
constexpr int32_t OFFSIDE_REFEREE_OFFSET = 96;
// Report words.
enum {
    // Word positions shared by RULES_fillTackleReport, which writes them, and RULES_judgeTackle,
    // which reads them. The filler leaves REPORT_VICTIM_STATE as it finds it.
    REPORT_TACKLER = 0,
    REPORT_VICTIM = 1,
    REPORT_APPROACH = 5,
    REPORT_CONTACT = 6,
    REPORT_VICTIM_STATE = 7,
    REPORT_INTENT = 8,
    REPORT_FIRST_CONTACT = 10,
    REPORT_SECOND_CONTACT = 11,
};
// EVENT_CARD's word 14: the card shown.
enum { CARDWORD = 14, CARDEVENT_WARNING = 1, CARDEVENT_YELLOW = 2, CARDEVENT_SECOND_YELLOW = 3, CARDEVENT_RED = 4 };
constexpr uint32_t MATCHFLAG_BOOKING_CLEARS = 1u << 4;

// Shared by the referee states below. Each is a handler that keeps its place in subStep, times
// itself with stateTimer and ends by setting stateHandler to null.
RulesBlock &R = RULES_block;
FoulRecord &F = RULES_foul;

bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }
int teamOf(int p) { return AI_players[p].team & 1; }
int actorOf(int p) { return AI_players[p].actor; }
const GameOptions *options() { return OPTIONS_getCurrent(); }
bool practice() { return OPTIONS_getModeClass(options()) == MODE_CLASS_PRACTICE; }
bool bookingsOn() { return OPTIONS_getBookings(options()) != 0; }

// An unknown player, or an actor without a position, counts as standing on the centre spot.
WorldPos posOf(int p)
{
    const WorldPos *at = validPlayer(p) ? ACTOR_getPosition(actorOf(p)) : nullptr;
    return at ? *at : WorldPos{0, 0, 0};
}

// Two headings' difference folded to 0..512.
int32_t fold(int32_t a, int32_t b)
{
    // The mask also wraps negative differences: 24 against 1000 is -976, which becomes 48, and
    // 1000 against 24 is 976, which folds to the same 48.
    const int32_t d = (a - b) & 1023;
    return d > 512 ? 1024 - d : d;
}

int slotOf(int p) { return validPlayer(p) ? AI_players[p].controller : AI_NONE; }

// The goal line a team defends: side 0 defends negative z.
int32_t ownGoalZ(int team) { return (AI_teams[team].side & 1) ? PITCH_geometry.halfLength : -PITCH_geometry.halfLength; }

// The foul kind of the tackler's present tackle: 1 more for direction 2,
// 3 more for a slide.
int foulKind(int tackler)
{
    // The two additions cannot collide: the results are 0, 1, 3 and 4.
    const int kind = AI_players[tackler].tackle.kind;
    return (TACKLE_kindDirection(kind) == 2 ? 1 : 0) + (TACKLE_kindType(kind) == 1 ? 3 : 0);
}

// Gives low at 0 percent and high at 100; from 100 to 200, 25 percent gives 125.
float interpolate(float low, float high, int percent) { return low + (float)percent * (high - low) * 0.01f; }

void postReport(int id, const int32_t *report)
{
    // A missing report is posted as zeros. One that is given must hold all TACKLEREPORT_WORDS
    // words, as the full length is copied.
    int32_t w[TACKLEREPORT_WORDS] = {};
    if (report)
        std::memcpy(w, report, sizeof w);
    EVENT_post(id, w, (int)sizeof w);
}

void giveAtOnce()
{
    R.advantagePending = 0;
    EVENT_post(EVENT_FOUL_GIVEN);
}

void clearSnapshotBits()
{
    AI_teams[0].flags &= ~TEAMBIT_OFFSIDE_SNAPSHOT;
    AI_teams[1].flags &= ~TEAMBIT_OFFSIDE_SNAPSHOT;
}

} // namespace

void RULES_clearFoulRecord()
{
    F = FoulRecord{};
    F.fouler = F.fouled = F.foulerSlot = F.fouledSlot = AI_NONE;
    RULES_incident = RulesIncident{0, AI_NONE, 0, 0, AI_NONE};
}

// Forgets who was involved but keeps the kind, place and card. RULES_refSendingOff does nothing
// once the fouler is gone.
void RULES_clearFoulPlayers()
{
    F.fouler = F.fouled = AI_NONE;
    R.advantagePending = 0;
}

void RULES_fillTackleReport(int victim, int tackler, const int32_t *record, int intent, int32_t *report)
{
    if (!report)
        return;
    report[REPORT_TACKLER] = tackler;
    report[REPORT_VICTIM] = victim;
    // Without a record the approach is 512 and the contact 0, which fold to 512, the widest angle
    // there is. A victim facing that approach is then judged as met from the front, the mildest
    // case.
    report[REPORT_APPROACH] = record ? record[TACKLEREC_HEADING] : 512;
    report[REPORT_CONTACT] = record ? record[TACKLEREC_FACING] : 0;
    report[REPORT_INTENT] = intent;
    report[REPORT_FIRST_CONTACT] = record ? record[TACKLEREC_BALL_FIRST] : 0;
    report[REPORT_SECOND_CONTACT] = record ? record[TACKLEREC_FOUL] : 0;
}

// Both tests are needed: the handler is dropped when the booking ends, while refereeState can
// still show the last state.
int RULES_isBooking() { return R.refereeState == REFSTATE_BOOKING && R.stateHandler != nullptr; }

int RULES_isBooked(int player)
{
    if (!validPlayer(player))
        return 0;
    const int team = teamOf(player);
    const SquadMatchRec *rec = STATS_getSquadRecord(team, TACTICS_getSquadIndex(team, player));
    return rec && (rec->cardFlags & CARDFLAG_BOOKED) ? 1 : 0;
}

// Both results are angles on the 0 to 512 scale of fold. Small angles mean a tackle from behind,
// so a larger threshold punishes more tackles.
void RULES_thresholds(float *card, float *foul)
{
    const int p = OPTIONS_getStrictnessPercent(options());
    const RefereeThresholds &t = REFEREE_thresholds;
    *card = interpolate(t.cardLow, t.cardHigh, p);
    *foul = interpolate(t.foulLow, t.foulHigh, p);
}

// Turns one report into a verdict, tested in this order: red card, clean tackle, foul during a
// running advantage, and last a foul with advantage. The details go into F, from which
// RULES_giveFoul and the booking later work.
void RULES_judgeTackle(const void *payload)
{
    if (!payload)
        return;
    int32_t w[TACKLEREPORT_WORDS];
    std::memcpy(w, payload, sizeof w);
    const int tackler = w[REPORT_TACKLER], victim = w[REPORT_VICTIM];
    if (!validPlayer(tackler) || !validPlayer(victim))
        return;
    float cardAngle, foulAngle;
    RULES_thresholds(&cardAngle, &foulAngle);
    const int state = AI_state.playState;
    // A stopped game is let through only while the last record is an offside, and a throw-in not
    // even then.
    if (state == PLAYSTATE_THROW_IN || (state != PLAYSTATE_IN_PLAY && F.kind != FOULKIND_OFFSIDE))
        return;

    // How the tackle met him: along the approach when he faced it, else
    // from both travel headings.
    const int32_t approach = w[REPORT_APPROACH];
    int32_t angle;
    if (fold(ACTOR_getFacing(actorOf(victim)), approach) <= BEHIND_ANGLE)
        angle = fold(w[REPORT_CONTACT], approach);
    else
        angle = fold(ACTOR_getHeading(actorOf(tackler)), ACTOR_getHeading(actorOf(victim)));
    const float a = (float)angle;

    // Filled in before the verdict, so F describes the latest judged tackle even when that turns
    // out clean. A tackle during an advantage therefore replaces the foul that started it.
    F.card = 0;
    F.kind = foulKind(tackler);
    F.frame = AI_getFrameCount();
    RULES_incident.frame = REPLAY_getFrameCounter();
    F.fouler = tackler;
    F.fouled = victim;
    F.victimState = w[REPORT_VICTIM_STATE];
    WorldPos at = posOf(victim);
    // Flattened and brought inside the lines before the penalty test, so a victim just off the
    // pitch is judged by the nearest place on it.
    at.y = 0;
    PITCH_clampToField(&at);
    F.position = at;
    const int foulingTeam = teamOf(tackler);
    // A penalty needs the area at the fouling team's own end. If that team defends negative z, a
    // foul in the area at positive z is a free kick.
    F.penalty = PITCH_inPenaltyArea(&at) && ((at.z < 0) == (ownGoalZ(foulingTeam) < 0)) ? 1 : 0;
    // Stored now because control may pass to another player before the foul is given.
    F.foulerSlot = slotOf(tackler);
    F.fouledSlot = slotOf(victim);

    // Posted whatever the verdict below turns out to be.
    if (angle <= BEHIND_ANGLE)
        postReport(EVENT_TACKLE_FROM_BEHIND, w);

    const int32_t strictness = CONFIG_getint("REFEREE_STRICTNESS");
    const bool outfieldTackler = AI_players[tackler].isOutfield != 0;
    const bool keeperHolding = !AI_players[victim].isOutfield && KEEPER_holdsBallSafe(victim);
    const int intent = w[REPORT_INTENT];
    // A strictness of 1 skips the card rules, so F.card stays 0.
    if (strictness != 1) {
        if (a <= cardAngle && bookingsOn() && outfieldTackler)
            F.card = intent ? 1 : 0;
        // Bringing down a keeper who holds the ball is a red card at any angle and even without
        // intent.
        bool red = keeperHolding && bookingsOn() && outfieldTackler;
        // The second way to a red also ignores the angle, but asks for intent and a victim clear
        // on goal.
        if (!red && intent && bookingsOn() && outfieldTackler && CPUAI_isClearOnGoal(victim, nullptr)) {
            // The tackler in the third nearest his own goal.
            const int32_t z = posOf(tackler).z, third = PITCH_geometry.halfLength / 3;
            // The pitch is two half-lengths long, so a third of it ends a third of a half-length
            // from the centre. With a half-length of 3000 and the goal at -3000, z has to be below
            // -1000.
            red = ownGoalZ(foulingTeam) < 0 ? z < -third : z > third;
        }
        // A red ends the judgement here: no advantage is played, and the clean test below cannot
        // overturn it.
        if (red) {
            F.card = 2;
            R.advantagePending = 0;
            postReport(EVENT_FOUL_GIVEN, w);
            return;
        }
    }
    const bool alwaysFoul = strictness == 1 && keeperHolding;
    // Three ways to be clean: an angle past the foul limit without the record's foul word, no
    // intent, or an angle past the card limit with the ball met first. The keeper case of
    // strictness 1 overrides all three.
    if (!alwaysFoul && ((a > foulAngle && w[REPORT_SECOND_CONTACT] == 0) || intent == 0 ||
                        (a > cardAngle && w[REPORT_FIRST_CONTACT] != 0))) {
        postReport(EVENT_TACKLE_CLEAN, w);
        return;
    }
    // A further foul ends the running advantage and is given itself.
    if (R.advantagePending) {
        R.advantagePending = 0;
        postReport(EVENT_FOUL_GIVEN, w);
        return;
    }
    postReport(EVENT_FOUL_ADVANTAGE, w);
    RULES_setRefereeState(REFSTATE_ADVANTAGE);
}

// Works from F alone and ignores its argument, so F must still describe the foul when this runs.
void RULES_giveFoul(const void *)
{
    R.foulInProgress = 1;
    FoulReport report{F.fouler, F.fouled};
    STATS_addFoul(&report);
    AI_state.flags |= MATCHFLAG_RESTART_PENDING;
    R.advantagePending = 0;
    // The other team restarts. With no known fouler the earlier restartTeam stands.
    AI_state.restartTeam = validPlayer(F.fouler) ? teamOf(F.fouler) ^ 1 : AI_state.restartTeam;
    AI_state.pendingRestart = F.penalty ? PLAYSTATE_PENALTY_KICK : PLAYSTATE_FREE_KICK;
    // Entered for fouls without a card too, which end in a warning. The restart fields are set
    // first because RULES_refBooking hands restartTeam on to the play state.
    RULES_setRefereeState(REFSTATE_BOOKING);
    R.foulInProgress = 0;
}

// ---- advantage ----------------------------------------------------------------------------

namespace {

void advantagePlayed()
{
    // Only the referee state ends; F keeps the foul that was waved on.
    R.stateHandler = nullptr;
    R.advantagePending = 0;
    EVENT_post(EVENT_TACKLE_CLEAN);
}

bool onTeam(int p, int team) { return validPlayer(p) && teamOf(p) == team; }

} // namespace

// Runs again and again until the advantage is played or the foul is given. As long as the ball is
// loose with no outfield claimant from the fouling team, or the victim's team is in the middle of
// a kick, it simply waits.
void RULES_refAdvantage(int)
{
    if (R.subStep == 0) {
        R.subStep = 1;
        R.stateTimer = 0;
        // From here on RULES_judgeTackle gives the next foul at once.
        R.advantagePending = 1;
    }
    const int victim = F.fouled;
    if (!validPlayer(victim) || !validPlayer(F.fouler)) {
        giveAtOnce();
        R.stateHandler = nullptr;
        return;
    }
    const int vTeam = teamOf(victim), fTeam = teamOf(F.fouler);
    const int holder = BALL_state.holder;
    // The goal the victim's team attacks lies opposite the one it defends.
    const WorldPos target{0, 0, -ownGoalZ(vTeam)};
    if (onTeam(holder, vTeam)) {
        const WorldPos v = posOf(victim);
        const bool ownHalf = ownGoalZ(vTeam) < 0 ? v.z < 0 : v.z > 0;
        // In the victim's own half, room is enough: the advantage stands if the opponent covering
        // the holder is more than 60 ticks away.
        if (ownHalf) {
            const int cover = AIMAP_getCoveringOpponent(holder);
            if (validPlayer(cover)) {
                const WorldPos c = posOf(cover);
                if (AIMAP_estimateReachTicks(holder, &c) > ADVANTAGE_REACH_TICKS) {
                    advantagePlayed();
                    return;
                }
            }
        }
        const WorldPos h = posOf(holder);
        int keeper = AI_NONE;
        // A clear lane counts only if the holder also faces the goal; the corridor test below does
        // without the facing.
        if (CPUAI_isShotLaneClear(vTeam, &h, &keeper) && PLAYER_isInFacingCone(holder, &target, ADVANTAGE_CONE_DEGREES)) {
            advantagePlayed();
            return;
        }
        keeper = AI_NONE;
        if (CPUAI_isShotCorridorClear(vTeam, &h, &keeper)) {
            advantagePlayed();
            return;
        }
    }
    // A holder who got this far has no advantage, whichever team he is on. One who is kicking is
    // spared, so that the outcome of the kick can be seen.
    if (validPlayer(holder) && AI_players[holder].action != ACTION_KICK) {
        R.stateHandler = nullptr;
        giveAtOnce();
        return;
    }
    const int claimant = RESTART_getBallClaimant();
    // The holder test here can only catch a kick by the fouling team, as other holders were dealt
    // with above.
    if ((onTeam(claimant, fTeam) && AI_players[claimant].isOutfield) || onTeam(holder, fTeam)) {
        R.stateHandler = nullptr;
        giveAtOnce();
    }
}

// ---- the booking and the sending-off ------------------------------------------------------

void RULES_refBooking(int)
{
    switch (R.subStep) {
    case 0: {
        AI_setPlayState(PLAYSTATE_BOOKING, AI_state.restartTeam);
        F.secondYellow = 0;
        const int fouler = F.fouler;
        if (F.card && validPlayer(fouler)) {
            const int team = teamOf(fouler);
            const int squad = TACTICS_getSquadIndex(team, fouler);
            // The earlier booking has to be looked up before this card is added, or a first yellow
            // would count as a second. The second one is recorded as a yellow, and F.card then
            // rises to 2 so that the rest treats it as a red.
            if (F.card == 1 && RULES_isBooked(fouler)) {
                STATS_addCard(team, squad, CARD_YELLOW);
                F.card = 2;
                F.secondYellow = 1;
            } else {
                STATS_addCard(team, squad, F.card == 2 ? CARD_RED : CARD_YELLOW);
            }
            const MatchClock &c = AI_clock;
            // Time played beyond the period's length is taken off the booking time: at 2790
            // seconds in a first period of 2700, the card is entered at 2700.
            const uint32_t beyond = c.periodSeconds > c.periodLength ? c.periodSeconds - c.periodLength : 0;
            STATS_addBooking(team, fouler, F.card == 2 ? 1 : 0, (int)(c.matchSeconds - beyond));
        }
        RULES_incident.card = F.card;
        RULES_incident.bookedPlayer = F.card ? fouler : AI_NONE;
        RULES_incident.injury = 0;
        AI_state.flags |= MATCHFLAG_CARD_SHOWN;
        TEAM_setActionAll(0, ACTION_WAIT_BOOKING, -1, -1);
        TEAM_setActionAll(1, ACTION_WAIT_BOOKING, -1, -1);
        AI_state.featuredPlayer = F.fouled;
        EVENT_post(EVENT_BOOKING);
        int32_t w[TACKLEREPORT_WORDS] = {};
        w[0] = fouler;
        w[1] = F.fouled;
        // The second yellow is asked for first, because F.card is 2 in that case as well.
        w[CARDWORD] = F.secondYellow ? CARDEVENT_SECOND_YELLOW
                      : F.card == 2  ? CARDEVENT_RED
                      : F.card == 1  ? CARDEVENT_YELLOW
                                     : CARDEVENT_WARNING;
        EVENT_post(EVENT_CARD, w, (int)sizeof w);
        // The card flag was up only while the actions were set and the events above were posted.
        AI_state.flags &= ~(MATCHFLAG_BOOKING_CLEARS | MATCHFLAG_RESTART_SETUP | MATCHFLAG_CARD_SHOWN);
        EVENT_post(F.card ? EVENT_BOOKING_CARD : EVENT_BOOKING_WARNING);
        R.subStep = 1;
        R.stateTimer = 0;
        break;
    }
    case 1:
        if (R.stateTimer > BOOKING_CUE) {
            EVENT_post(EVENT_REFEREE_SEQ_CUE);
            R.subStep = 2;
            R.stateTimer = 0;
        }
        break;
    default:
        if (R.stateTimer > BOOKING_END) {
            // Set after a warning or a single yellow too; RULES_refSendingOff finds out for itself
            // whether anyone has to go.
            R.sendingOffPending = 1;
            R.stateHandler = nullptr;
            EVENT_post(EVENT_REFEREE_SEQ_END);
            EVENT_post(EVENT_BOOKING_DONE);
        }
        break;
    }
}

// Done in one call. It goes by the sent-off flag in the squad record, not by F.card.
void RULES_refSendingOff(int)
{
    R.stateHandler = nullptr;
    const int p = F.fouler;
    if (!validPlayer(p))
        return;
    const int team = teamOf(p);
    const SquadMatchRec *rec = STATS_getSquadRecord(team, TACTICS_getSquadIndex(team, p));
    if (!rec || !(rec->cardFlags & CARDFLAG_SENT_OFF))
        return;
    // Noted before the player leaves his slot, so that the hand-over below does not depend on what
    // the sending-off does to his controller.
    const bool human = AI_players[p].controller >= 0;
    if (ACTOR_inOneShot(actorOf(p)))
        ACTOR_restartLoco(actorOf(p));
    // TACTICS_sendOff takes a slot in the team, so the player's slot is looked up first.
    for (int slot = 0; slot < AI_TEAM_PLAYERS; slot++)
        if (AI_teams[team].slots[slot] == p) {
            TACTICS_sendOff(team, slot);
            break;
        }
    // Too few players left ends the match as a forfeit, except in practice.
    if (!practice() && STATS_isTeamReduced(team)) {
        STATS_awardForfeit(team);
        EVENT_post(EVENT_FORFEIT);
        EVENT_post(EVENT_PERIOD_END);
    } else {
        EVENT_post(EVENT_SENT_OFF);
    }
    if (human) {
        PLAYER_autoSwitchControl(p, 1);
        // Nobody chosen: the nearest team-mate on the pitch takes him over,
        // so that no human is left with a player off the pitch.
        if (AI_players[p].controller >= 0) {
            int32_t d = TEAM_FAR;
            const int mate = TEAM_findNearestToPoint(&BALL_state.pos, team, -1, &d);
            if (validPlayer(mate) && mate != p)
                TEAM_moveHumanControl(p, mate);
        }
    }
}

// ---- offside ------------------------------------------------------------------------------

void RULES_clearOffsideSnapshot()
{
    for (OffsideEntry &e : RULES_offside.entries)
        e = OffsideEntry{0, 0, 0, AI_NONE};
    clearSnapshotBits();
}

// Leaves the team bits set, so RULES_checkOffside then finds no entry and makes no call.
void RULES_clearOffsidePlayers()
{
    for (OffsideEntry &e : RULES_offside.entries)
        e.player = AI_NONE;
}

void RULES_takeOffsideSnapshot(int kicker, const void *kick)
{
    // Comes before every test, so each new kick discards the last snapshot even if it takes none
    // itself.
    RULES_clearOffsideSnapshot();
    if (!validPlayer(kicker) || practice() || !OPTIONS_getOffsides(options()))
        return;
    const int state = AI_state.playState;
    if (state == PLAYSTATE_PENALTY_KICK || state == PLAYSTATE_SHOOTOUT_KICK || AI_clock.restartCountdown > 0)
        return;
    const int team = teamOf(kicker);
    if (kick) {
        const KickState *ks = static_cast<const KickState *>(kick);
        const int32_t dz = ks->dz;
        // A pass towards the kicker's own goal catches nobody; one exactly sideways goes on.
        // Without kick data the direction is not tested.
        if (ownGoalZ(team) < 0 ? dz < 0 : dz > 0)
            return;
    }
    // The front runner stands for the whole team: if he is in his own half, or takes the kick
    // himself, no one is recorded.
    const int runner = AI_teams[team].slots[ROLE_FRONT_RUNNER];
    if (!validPlayer(runner))
        return;
    const WorldPos r = posOf(runner);
    const bool ownHalf = ownGoalZ(team) < 0 ? r.z < 0 : r.z > 0;
    if (ownHalf || runner == kicker || runner == AI_state.setPieceKicker)
        return;
    int count = 0;
    for (int s = 0; s < AI_TEAM_PLAYERS && count < OFFSIDE_ENTRIES; s++) {
        const int p = AI_teams[team].slots[s];
        if (!validPlayer(p) || PLAYER_offsideMargin(p) <= OFFSIDE_MARGIN)
            continue;
        const WorldPos at = posOf(p);
        // The place at the moment of the pass is kept, because the free kick is taken there and
        // not where the ball is played later.
        RULES_offside.entries[count++] = OffsideEntry{at.x, at.y, at.z, p};
        AI_teams[team].flags |= TEAMBIT_OFFSIDE_SNAPSHOT;
    }
    if (count > 0)
        EVENT_post(EVENT_OFFSIDE_POSITION);
}

void RULES_checkOffside(int player)
{
    if (!validPlayer(player))
        return;
    const int team = teamOf(player);
    // Only the passing team's bit is set, so a touch by the opponents ends the matter and wipes
    // the snapshot. A team-mate who was not caught leaves it in force.
    if (!(AI_teams[team].flags & TEAMBIT_OFFSIDE_SNAPSHOT)) {
        RULES_clearOffsideSnapshot();
        return;
    }
    const OffsideEntry *entry = nullptr;
    for (const OffsideEntry &e : RULES_offside.entries)
        if (e.player == player) {
            entry = &e;
            break;
        }
    // He must still be beyond the margin now; a player who has come back level is not called.
    if (!entry || PLAYER_offsideMargin(player) <= OFFSIDE_MARGIN)
        return;
    if (!validPlayer(AI_teams[team ^ 1].slots[ROLE_LAST_DEFENDER])) {
        RULES_clearOffsideSnapshot();
        return;
    }
    WorldPos at{entry->x, 0, entry->z};
    PITCH_clampToField(&at);
    // A full reset, so that no card or penalty from an earlier foul carries over to the offside.
    F = FoulRecord{};
    F.kind = FOULKIND_OFFSIDE;
    F.frame = AI_getFrameCount();
    F.position = at;
    F.fouler = player;
    F.fouled = AI_NONE;
    F.foulerSlot = slotOf(player);
    F.fouledSlot = AI_NONE;
    RULES_incident.frame = REPLAY_getFrameCounter();
    RULES_incident.offsidePlayer = player;
    AI_state.flags |= MATCHFLAG_RESTART_PENDING;
    // Set before the referee state, since RULES_refOffside passes restartTeam on.
    AI_state.restartTeam = team ^ 1;
    AI_state.pendingRestart = PLAYSTATE_FREE_KICK;
    STATS_addOffside(player);
    RULES_setRefereeState(REFSTATE_OFFSIDE);
}

void RULES_refOffside(int)
{
    if (R.subStep == 0) {
        AI_setPlayState(PLAYSTATE_OFFSIDE, AI_state.restartTeam);
        RULES_setStoppageFlags();
        const int offender = F.fouler;
        int32_t w[6] = {offender, 0, 0, 0, 0, 0};
        EVENT_post(EVENT_OFFSIDE, w, (int)sizeof w);
        AI_state.featuredPlayer = offender;
        const int ref = REFEREE_getActor();
        if (ref >= 0) {
            const WorldPos *at = ACTOR_getPosition(ref);
            WorldPos t = F.position;
            if (at) {
                // The target lies on the referee's own side of the spot along each axis, so he
                // stops short of it: with the spot at x 100 and the referee at 0, he goes to 4.
                t.x += at->x < t.x ? -OFFSIDE_REFEREE_OFFSET : OFFSIDE_REFEREE_OFFSET;
                t.z += at->z < t.z ? -OFFSIDE_REFEREE_OFFSET : OFFSIDE_REFEREE_OFFSET;
            }
            ACTOR_setTempTarget(ref, &t);
        }
        EVENT_post(EVENT_OFFSIDE_FLAG);
        R.subStep = 1;
        R.stateTimer = 0;
        return;
    }
    if (R.stateTimer > OFFSIDE_WAIT) {
        EVENT_post(EVENT_REFEREE_WHISTLE);
        EVENT_post(EVENT_REFEREE_SEQ_END);
        R.stateHandler = nullptr;
    }
}

int RULES_getIncidentPlayer(int kind)
{
    // Kind 2 asks for the offside player and kind 3 for the fouler. Both are kept in F.fouler, and
    // the record's kind tells them apart.
    if (kind == 2)
        return F.kind == FOULKIND_OFFSIDE ? F.fouler : AI_NONE;
    if (kind == 3)
        return F.kind != FOULKIND_OFFSIDE ? F.fouler : AI_NONE;
    return AI_NONE;
}
