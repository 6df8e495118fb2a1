// Which cut-scene a stoppage shows: the type and variant for a request
// kind, the goal rule, the side rules, and per type the orientation, anchor,
// focus player and cast of the set-up.
#include "cmn/math.h"
#include "data/matchsetup.h"
#include "match/actor.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/rng.h"
#include "match/rules/cutscenepriv.h"
#include "match/rules/fouls.h"
#include "match/rules/referee.h"
#include "match/rules/rulesclock.h"
#include "match/rules/team.h"
#include "match/stats.h"
#include "presentation/chore.h"
#include "shell/event.h"
#include "shell/options.h"

#include <cstring>
#include <initializer_list>

namespace {

// Turns a stoppage into a filled-in CS record. CUTSCENE_choose maps a request kind to a type,
// CUTSCENE_chooseVariant adds the variant and its mask, and CUTSCENE_pick then looks for a scene.
// CUTSCENE_chooseSide answers a numbered rule with a side, CS_orient sets signs, anchor and focus,
// and CS_bookingCast builds the cast around that focus through CS_castPlayers. Because the steps
// talk through CS, order counts: type and variant must be set before CS_orient, and focus and
// sideA before the cast is built.
const GameOptions *options() { return OPTIONS_getCurrent(); }

bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }

// Indexes AI_players directly, so p must already have passed validPlayer. The mask keeps the
// result at 0 or 1.
int teamOf(int p) { return AI_players[p].team & 1; }

bool scoresLevel() { return STATS_match.score[0] == STATS_match.score[1]; }

// Any one of the three signs is enough, so a shoot-out counts as one even when the period kind
// does not say so.
bool shootoutSituation()
{
    return AI_clock.periodKind == 3 || OPTIONS_getModeClass(options()) == 3 ||
           AI_state.playState == PLAYSTATE_SHOOTOUT_KICK;
}

// There is no "nobody" answer: a clear flag means side 0.
int creditedSide() { return (AI_state.flags & MATCHFLAG_SHOOTOUT_SCORER) ? 1 : 0; }

// The word packs two values: the low four bits, which CUTSCENE_chooseVariant tests against zero,
// and bit 4, which side rules 7 and 8 read. A word of 0x12 gives variant 1, side 1 under rule 7
// and side 0 under rule 8.
int subWord1()
{
    ChoreSubBlock b{};
    CHORE_getSubstitutionInfo(&b);
    return b.teamAndTwo;
}

// All four conditions must hold together; level scores alone do not make a decider.
bool tieDecider()
{
    return OPTIONS_getNeedsWinner(options()) && OPTIONS_getSecondLeg(options()) && AI_state.playState == 14 &&
           scoresLevel();
}

int playersOn(int team) { return AI_teams[team & 1].playerCount; }

// The side rules' "result team" cases (rule 1; rule 2 negates each value).
int resultSide(bool negate)
{
    // Everything but 0 negates to 0, so a winner of 2 gives side 0 under both rules, while a
    // winner of 0 gives 0 under rule 1 and 1 under rule 2.
    auto neg = [&](int v) { return negate ? (v == 0 ? 1 : 0) : v; };
    if (shootoutSituation())
        return negate ? 1 - creditedSide() : creditedSide();
    int v;
    // type13 is set by request kind 17 in CUTSCENE_choose. Without it the winner in AI_state
    // decides; with it the result team does.
    if (!CS.type13) {
        v = neg(AI_state.winner);
    } else {
        const GameOptions *o = options();
        const int code = OPTIONS_getCompetitionCode(o), tier = OPTIONS_getCompetitionTier(o);
        const int mc = OPTIONS_getModeClass(o), sub = OPTIONS_getModeSubClass(o);
        if ((code == 10 || code == 19) && tier == 3 && OPTIONS_getRoundKind(o) == 7 && RULES_getMatchResult() != 2) {
            v = neg(CHORE_getResultTeam());
        } else if (mc != 5 || (sub != 0 && sub != 2) || code == 3 || tier == 0 || tier == 1 || tier == 2 || tier == 4) {
            const int r = CHORE_getResultTeam();
            v = r == 2 ? neg(AI_state.restartTeam) : neg(r);
        } else {
            v = neg(CHORE_getResultTeam());
        }
    }
    return v == 2 ? 0 : v;
}

// The designated taker of kind 3 of a team, -1 none.
int taker(int team)
{
    const int p = TEAM_findDesignatedTaker(team, 3);
    return validPlayer(p) ? p : -1;
}

// Needs a valid player index. A missing setup record counts as 0, which fails the threshold of 100
// in CS_castPlayers.
int attrE(int player)
{
    const AIPlayer &p = AI_players[player];
    const PlayerInfo *info = MATCHSETUP_player(p.team & 1, p.squadRow);
    return info ? info->attrE : 0;
}

} // namespace

// Builds one mode bit and one round bit. The round part always sets 0x40, 0x80 or 0x100, so the
// result is never 0 and CUTSCENE_chooseVariant can use 0 to mean "not computed yet".
uint32_t CUTSCENE_computeClass()
{
    const GameOptions *o = options();
    const int mc = OPTIONS_getModeClass(o), sub = OPTIONS_getModeSubClass(o);
    const int tier = OPTIONS_getCompetitionTier(o), code = OPTIONS_getCompetitionCode(o);
    const int round = OPTIONS_getRoundKind(o);
    uint32_t f = 0;
    if ((mc >= 0 && mc <= 3) || mc > 6)
        f |= 0x1;
    if (mc == 4)
        f |= 0x2;
    if (mc == 5) {
        // Subclasses 1 and 3 always end in 0x8, those above 3 in 0x4. Subclasses 0 and 2 need tier
        // 5, or code 10 in round 7, to get 0x4.
        if (((sub == 0 || sub == 2) && (tier == 5 || (code == 10 && round == 7))) || sub > 3)
            f |= 0x4;
        else
            f |= 0x8;
    }
    if (mc == 6)
        f |= 0x10;
    f |= round == 7 ? 0x40 : round == 1 ? 0x80 : 0x100;
    return f;
}

// Starts from type 8 and may rewrite CS.type to 19, so callers must read the type from CS
// afterwards. The tests run in order of priority: own goal, unknown scorer, a side still one
// behind, then the kick itself.
void CUTSCENE_chooseGoalVariant()
{
    CS.type = 8;
    CS.variant = 0;
    const int og = AI_state.ownGoalPlayer, scorer = AI_state.goalScorer;
    if (validPlayer(og))
        return;
    if (!validPlayer(scorer)) {
        CS.type = 19;
        return;
    }
    const int team = teamOf(scorer);
    // True when the scorer's side still trails by exactly one, as at 1-2.
    if (STATS_match.score[1 - team] - STATS_match.score[team] == 1) {
        const int k = AI_clock.periodKind;
        if (k == 2 || k == 4) {
            CS.variant = 1;
            return;
        }
        // The division drops part minutes. With a periodLength of 2700, 1499 seconds count as 24
        // and give 2640, which is too little; 1500 seconds give 2750 and choose variant 1.
        if (k == 1 && 110 * (AI_clock.periodSeconds / 60) > AI_clock.periodLength) {
            CS.variant = 1;
            return;
        }
    }
    // The kick is judged by the last kicker of the scoring side, who need not be the scorer.
    const int kicker = BALL_state.teamLastKicker[team];
    if (!validPlayer(kicker)) {
        CS.type = 19;
        return;
    }
    const int kc = AI_players[kicker].kickState.kickClass;
    if (kc == 5 || kc == 6) {
        static const int kAnims[] = {122, 67, 68, 443, 444, 445, 446, 447, 448, 450, 102, 103, 69, 70};
        const int anim = ACTOR_getAnim(AI_players[kicker].actor);
        for (int a : kAnims)
            if (a == anim) {
                // A listed animation gives variant 4 in about half the cases. The random number is
                // drawn only after a match, so other goals leave the generator untouched.
                if (RNG_next() % 100 < 50)
                    CS.variant = 4;
                else
                    CS.type = 19;
                return;
            }
    }
    CS.type = 19;
    CS.variant = 0;
}

// The switch works on the argument, but the mask at the end reads CS.type, so CS.type must be
// stored before the call.
void CUTSCENE_chooseVariant(int type)
{
    if (CS.classFlags == 0)
        CS.classFlags = CUTSCENE_computeClass();
    CS.variant = 0;
    const int K = AI_clock.periodKind, I = (int)AI_clock.periodIndex;
    switch (type) {
    case 1:
        CS.variant = 1;
        break;
    case 2:
        if (K == 3)
            CS.variant = 9;
        else if (K == 0)
            CS.variant = I == 0 ? 6 : I == 1 ? 7 : I == 2 ? 8 : I == 3 ? 10 : 6;
        else if (K == 2)
            CS.variant = (I == 0 || I == 1) ? 7 : I == 2 ? 8 : I == 3 ? (tieDecider() ? 8 : 10) : 6;
        else if (K == 1)
            CS.variant = (I == 1 && OPTIONS_getModeClass(options()) != 0 && scoresLevel() && AI_clock.periods[2].kind == 2)
                             ? 7
                             : 6;
        else
            CS.variant = 6;
        break;
    case 3:
        if (CS.classFlags & 0x8)
            CS.variant = 0;
        else
            CS.variant = (RNG_next() & 3) == 0 ? 0 : 2;
        break;
    case 4:
        if (CS.classFlags & 0x8)
            CS.variant = 0;
        else
            CS.variant = (RNG_next() & 1) == 0 ? 2 : 0;
        break;
    case 8:
        CUTSCENE_chooseGoalVariant();
        break;
    case 11:
    case 12: {
        // An injured victim outranks the foul count. Variant 2 needs at least five fouls by the
        // fouler's team; anything else gives 1.
        const int fouled = RULES_foul.fouled, fouler = RULES_foul.fouler;
        if (validPlayer(fouled) && (AI_players[fouled].flags & PLAYERFLAG_INJURED))
            CS.variant = 0;
        else if (validPlayer(fouler) && STATS_match.teams[teamOf(fouler)].fouls > 4)
            CS.variant = 2;
        else
            CS.variant = 1;
        break;
    }
    case 13:
        CS.variant = (CS.classFlags & 0x8) ? 0 : 1;
        break;
    case 14:
    case 15:
    case 16:
        CS.variant = (subWord1() & 0xF) != 0 ? 1 : 0;
        break;
    default:
        break;
    }
    // The mask has one bit per variant, so variant 4 gives 0x10. Type 19 with variant 0 gets an
    // empty mask. This relies on CS.type because the goal rule may just have changed 8 to 19.
    CS.variantMask = (CS.type == 19 && CS.variant == 0) ? 0 : 1u << CS.variant;
}

// Leaves CS.type at -1 and CS.scene null whenever a test below ends the choice early, so -1 means
// that no cut-scene was chosen.
void CUTSCENE_choose(int kind, int mode)
{
    CS.type = -1;
    CS.scene = nullptr;
    CUTSCENE_reset(1, 0);
    CS.mode = (uint16_t)mode;
    if (mode != 1)
        return;
    // Kinds 10, 13 and 17 go on even with cut-scenes switched off in the options.
    if (!OPTIONS_getCutScenes(options()) && kind != 10 && kind != 13 && kind != 17)
        return;
    // Both sides need at least six players, whatever the kind.
    if (playersOn(0) <= 5 || playersOn(1) <= 5)
        return;
    int type = -1;
    const int K = AI_clock.periodKind, I = (int)AI_clock.periodIndex;
    switch (kind) {
    case -6:
        type = (RNG_next() & 3) == 0 ? 15 : 14;
        break;
    case -8:
        type = 18;
        break;
    case -7:
        type = 17;
        break;
    case 10:
        // Without a card only a penalty gets a scene. Card 1 gives type 11, and any other card
        // gives 10 for a second yellow or 12 otherwise.
        if (RULES_foul.card == 0)
            type = RULES_foul.penalty ? 9 : -1;
        else if (RULES_foul.card == 1)
            type = 11;
        else
            type = RULES_foul.secondYellow ? 10 : 12;
        // A second yellow starts with card 1 although the foul record holds another value; control
        // event 201 can change CS.card later. Type 9 leaves the card alone.
        if (type >= 10)
            CS.card = type == 10 ? 1 : RULES_foul.card;
        break;
    case 12:
        if (I == 0)
            type = K == 3 ? 2 : 0;
        else if (I == 1)
            type = (K == 0 || K == 1) ? 1 : -1;
        else
            type = K == 3 ? 2 : -1;
        break;
    case 13:
        type = 8;
        break;
    case 14:
        if (K == 2 && I == 3)
            type = tieDecider() ? 2 : -1;
        else
            type = 2;
        break;
    case 15:
        type = 5;
        break;
    case 16:
        if (K == 3 || OPTIONS_getModeClass(options()) == 3 || AI_state.playState == PLAYSTATE_SHOOTOUT_KICK)
            type = (AI_state.flags & MATCHFLAG_SHOOTOUT_KICK) ? 7 : 6;
        else
            type = (AI_state.winner == 0 || AI_state.winner == 1) && AI_teams[AI_state.winner].humanControllers > 0
                       ? 3
                       : 4;
        break;
    case 17:
        type = 13;
        // Set before CUTSCENE_pick so that side rules 1 and 2 use the result team from here on.
        CS.type13 = 1;
        break;
    default:
        break;
    }
    if (type < 0)
        return;
    // Stored before the variant is chosen, since the goal rule may overwrite it and the mask
    // depends on it.
    CS.type = (int16_t)type;
    CUTSCENE_chooseVariant(type);
    // CS.scene is read only for a result of 3. The name is copied as eight raw bytes and posted
    // with its length, so it need not end in a zero.
    if (CUTSCENE_pick() == 3) {
        CS.chosenEarly = 1;
        char music[8] = {};
        std::memcpy(music, CS.scene->music, 8);
        EVENT_post(EVENT_CUTSCENE_CHOSEN, music, 8);
        EVENT_post(EVENT_CUTSCENE_CHOSEN2, music, 8);
    }
}

// An unknown rule gives -1, which callers must not use as a team index.
int CUTSCENE_chooseSide(int rule)
{
    const int restart = AI_state.restartTeam;
    auto negate = [](int v) { return v == 0 ? 1 : 0; };
    switch (rule) {
    case 1:
        return resultSide(false);
    case 2:
        return resultSide(true);
    case 3:
    case 4: {
        int v;
        // Outside a shoot-out the end of the pitch where the ball lies decides; the shift drops
        // the fraction of the 16.16 position.
        if (AI_clock.periodKind == 3)
            v = creditedSide();
        else
            v = TEAM_isTeam0Goal(BALL_state.fixPos.z >> 16) ? 1 : 0;
        return rule == 3 ? v : negate(v);
    }
    case 5:
        // In variants 9 and 10 rules 5 and 6 both name the side opposite the restart team;
        // otherwise they are fixed at 0 and 1.
        return (CS.variant == 9 || CS.variant == 10) ? negate(restart) : 0;
    case 6:
        return (CS.variant == 9 || CS.variant == 10) ? negate(restart) : 1;
    case 7:
        return (subWord1() >> 4) & 1;
    case 8:
        return negate((subWord1() >> 4) & 1);
    case 9:
        return negate(restart);
    case 10:
        return restart;
    case 11:
        return 0;
    default:
        return -1;
    }
}

// Resets xSign, anchor and focus but not zSign, so a type whose case does not set zSign keeps the
// earlier value.
void CS_orient()
{
    CS.xSign = 1;
    CS.anchor[0] = CS.anchor[1] = CS.anchor[2] = 0;
    CS.focus = -1;
    const FoulRecord &foul = RULES_foul;
    switch (CS.type) {
    case 0:
        CS.xSign = CS.zSign = 1;
        break;
    case 2: {
        CS.zSign = 1;
        const WorldPos &tunnel = PITCH_geometry.tunnelPoint[0];
        // The scene turns only if the tunnel lies mainly along z on the negative side: (100, -300)
        // gives -1, while (400, -300) stays at 1.
        const int ax = tunnel.x < 0 ? -tunnel.x : tunnel.x, az = tunnel.z < 0 ? -tunnel.z : tunnel.z;
        if (ax <= az && tunnel.z < 0)
            CS.zSign = -1;
        if ((CS.variant == 9 || CS.variant == 10) && validPlayer(AI_state.shootoutTaker))
            CS.focus = AI_state.shootoutTaker;
        break;
    }
    case 6: {
        // Looks for a player of the side that was not credited: its last kicker, then the current
        // or previous holder if he belongs to it, and finally the last kicker of either side.
        const int team = 1 - creditedSide();
        int p = BALL_state.teamLastKicker[team];
        if (!validPlayer(p)) {
            p = -1;
            for (int h : {BALL_state.holder, BALL_state.prevHolder})
                if (p < 0 && validPlayer(h) && teamOf(h) == team)
                    p = h;
            if (p < 0)
                p = BALL_state.lastKicker;
        }
        CS.focus = validPlayer(p) ? p : -1;
        break;
    }
    case 7:
        CS.focus = validPlayer(AI_state.ownGoalPlayer) ? AI_state.ownGoalPlayer
                   : validPlayer(AI_state.goalScorer)  ? AI_state.goalScorer
                                                       : -1;
        break;
    case 8:
    case 19:
        CS.zSign = CS.ballHalf ? 1 : -1;
        CS.focus = validPlayer(AI_state.ownGoalPlayer) ? AI_state.ownGoalPlayer
                   : validPlayer(AI_state.goalScorer)  ? AI_state.goalScorer
                                                       : -1;
        break;
    case 9:
        CS.xSign = foul.position.x < 0 ? -1 : 1;
        CS.zSign = foul.position.z < 0 ? -1 : 1;
        // A fouler with index 0 is not used as focus, so CS_bookingCast then takes its branch
        // without one.
        CS.focus = validPlayer(foul.fouler) && AI_players[foul.fouler].index != 0 ? foul.fouler : -1;
        break;
    case 10:
    case 11:
    case 12: {
        // Both signs come from x. Equal signs are a half turn and not a reflection, so figure
        // event 100 leaves the animations unmirrored.
        CS.xSign = CS.zSign = foul.position.x < 0 ? -1 : 1;
        // Keeps the anchor at least 576 units inside the lines. With a halfWidth of 3400 the limit
        // is 2824, so a foul at x 3000 is anchored at 2824.
        const int32_t hw = PITCH_geometry.halfWidth - 576, hl = PITCH_geometry.halfLength - 576;
        CS.anchor[0] = foul.position.x > hw ? hw : foul.position.x < -hw ? -hw : foul.position.x;
        CS.anchor[1] = 0;
        CS.anchor[2] = foul.position.z > hl ? hl : foul.position.z < -hl ? -hl : foul.position.z;
        CS.focus = validPlayer(foul.fouler) ? foul.fouler : -1;
        break;
    }
    case 17:
        if (validPlayer(foul.fouler)) {
            CS.focus = foul.fouler;
            const WorldPos *at = ACTOR_getPosition(AI_players[foul.fouler].actor);
            if (at) {
                CS.anchor[0] = at->x;
                CS.anchor[1] = at->y;
                CS.anchor[2] = at->z;
            }
            // The fouler's team becomes side A here, replacing whatever sides were set before.
            CS.sideA = (int16_t)teamOf(foul.fouler);
            CS.sideB = (int16_t)(1 - CS.sideA);
        }
        break;
    default:
        break;
    }
}

// pair[0] belongs to sideA and pair[1] to the other side. The focus takes his own side's place
// first, and the foul type decides who fills the other.
void CS_bookingCast()
{
    const int focus = CS.focus;
    int pair[2] = {-1, -1};
    if (focus >= 0)
        pair[teamOf(focus) == CS.sideA ? 0 : 1] = focus;
    const int t = CS.type;
    const int fouled = validPlayer(RULES_foul.fouled) ? RULES_foul.fouled : -1;
    auto sideOf = [](int p) { return teamOf(p) == CS.sideA ? 0 : 1; };
    // For a penalty the taker is cast in place of the fouled player. With a focus the taker comes
    // from the restart team, without one from the fouled player's team.
    if (t == 9 && fouled >= 0) {
        if (focus >= 0) {
            const int k = taker(AI_state.restartTeam & 1);
            if (pair[0] < 0)
                pair[0] = k;
            else if (pair[1] < 0)
                pair[1] = k;
        } else {
            pair[sideOf(fouled)] = taker(teamOf(fouled));
        }
    } else if (t >= 9 && t <= 12) {
        if (focus >= 0) {
            if (pair[0] < 0)
                pair[0] = fouled;
            else if (pair[1] < 0)
                pair[1] = fouled;
        } else if (fouled >= 0) {
            pair[sideOf(fouled)] = fouled;
        } else {
            return; // the natural cast order stays
        }
    }
    // A player put into the other side's member plays for his own side.
    for (int s = 0; s < 2; s++)
        if (pair[s] >= 0 && sideOf(pair[s]) != s)
            pair[s] = -1;
    // If fouler and fouled share a team, the check above has reset the second to -1, and that side
    // is cast without a focus.
    CS_castPlayers(pair[0], pair[1]);
}

// Per side, entry 0 gets the first slot, entry 1 the focus if there is one, and the rest fill up
// in slot order. With slots 4, 7, 9 a focus of 9 gives 4, 9, 7, and a focus of 4 gives 7, 4, 9.
void CS_castPlayers(int focusA, int focusB)
{
    for (int s = 0; s < 2; s++) {
        const int team = s == 0 ? CS.sideA : CS.sideB;
        const int focus = s == 0 ? focusA : focusB;
        const int base = s * AI_TEAM_PLAYERS;
        int n = AI_teams[team].playerCount;
        n = n < 0 ? 0 : n > AI_TEAM_PLAYERS ? AI_TEAM_PLAYERS : n;
        const int32_t *slots = AI_teams[team].slots;
        bool used[AI_TEAM_PLAYERS] = {};
        int entries[AI_TEAM_PLAYERS];
        for (int &e : entries)
            e = -1;
        int keeper = 0;
        // If the focus holds the first slot, the second slot moves to entry 0, or he would be cast
        // twice.
        if (focus >= 0 && n > 0 && slots[0] == focus)
            keeper = 1;
        if (keeper < n) {
            entries[0] = slots[keeper];
            used[keeper] = true;
        }
        int first = 1;
        if (focus >= 0) {
            entries[1] = focus;
            for (int k = 0; k < n; k++)
                if (slots[k] == focus)
                    used[k] = true;
            first = 2;
        }
        int cursor = 0;
        for (int j = first; j < AI_TEAM_PLAYERS; j++) {
            int pick = -1;
            // An entry whose high four bits are set prefers a player with attrE of 100 or more. If
            // none is left, the plain search below fills it.
            if (CS.figureBytes[base + j] & 0xF0) {
                for (int k = cursor; k < n; k++)
                    if (!used[k] && validPlayer(slots[k]) && attrE(slots[k]) >= 100) {
                        pick = k;
                        break;
                    }
                // Setting the cursor to n ends the preferred search for later entries too, since
                // nobody suitable remains.
                cursor = pick >= 0 ? pick + 1 : n;
            }
            if (pick < 0)
                for (int k = 0; k < n; k++)
                    if (!used[k]) {
                        pick = k;
                        break;
                    }
            if (pick >= 0) {
                used[pick] = true;
                entries[j] = slots[pick];
            }
        }
        // Unfilled entries and invalid slots both end as -1, so a short team leaves no stale
        // players in the cast.
        for (int j = 0; j < AI_TEAM_PLAYERS; j++)
            CS.cast[base + j].player = validPlayer(entries[j]) ? entries[j] : -1;
    }
}

// Must run after CS_castPlayers, which rewrites every entry's player. The two entries are swapped,
// so nobody drops out of the cast.
void CS_castStar()
{
    for (int team = 0; team < 2; team++) {
        if (AI_teams[team].dbId != 52)
            continue;
        const int base = team == CS.sideA ? 0 : AI_TEAM_PLAYERS;
        for (int e = base; e < base + AI_TEAM_PLAYERS; e++) {
            const int p = CS.cast[e].player;
            if (!validPlayer(p) || AI_players[p].dbId != 13383)
                continue;
            CS.cast[e].player = CS.cast[base].player;
            CS.cast[base].player = p;
            return;
        }
        // Only the first team with this dbId is searched, whether or not the player was found.
        return;
    }
}
