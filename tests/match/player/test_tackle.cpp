// Tackles: when a tackle may start, the re-tackle delays, the kind table and
// the choice of kind, the foot tests; injuries and the actions that keep a
// player down.
#include <gtest/gtest.h>

#include <cstring>

#include "cmn/config.h"
#include "match/actor.h"
#include "match/ai.h"
#include "match/geom.h"
#include "match/player/injury.h"
#include "match/player/tackle.h"
#include "match/player/tackleact.h"
#include "match/rng.h"
#include "match/stats.h"
#include "shell/options.h"
#include "tests/match/player/cpuworld.h"

namespace {

using cpuworld::World;

// Team 0's defender 4 against team 1's forward 20, who has the ball in
// midfield; both keepers in goal.
class Tackle : public World {
public:
    // The arrange functions of the first case table capture nothing and get only a Tackle pointer,
    // so they change the world through these public members.
    void place(int player, int32_t x, int32_t z) { put(player, x, z); }
    void hand(int player) { give(player); }
    int32_t now() { return (int32_t)AI_getFrameCount(); }

protected:
    void SetUp() override
    {
        // The base world comes first, because every call below works on it. Test fixtures that
        // derive from this one rely on the same line-up and positions.
        World::SetUp();
        lineUp(0, {0, 4, 5});
        lineUp(1, {11, 20});
        put(0, 0, -2600);
        // A facing of 512 is a half turn: 0 looks towards +z, 256 towards +x and 512 back towards
        // -z. Team 1 defends the +z goal, so its keeper and its forward both look down the pitch
        // at team 0.
        put(11, 0, 2600, 512);
        put(20, 0, 0, 512);
        put(4, 0, -100);
        put(5, 600, -600);
        give(20);
        settle();
        TACKLE_initAnimIds();
    }
};

TEST_F(Tackle, StartRefusesInTheListedCases)
{
    struct Case {
        const char *what;
        // A plain function pointer is enough, since the lambdas capture nothing. Whatever a case
        // needs it takes from the fixture pointer or from the global match state.
        void (*arrange)(Tackle *);
        int mode;
        bool starts;
    } cases[] = {
        {"a standing tackle at the holder", [](Tackle *) {}, TACKLE_STANDING, true},
        {"the re-tackle frame not reached",
         [](Tackle *t) { AI_players[4].tackle.retackleFrame = t->now() + 1; }, TACKLE_STANDING, false},
        {"the re-tackle frame reached", [](Tackle *t) { AI_players[4].tackle.retackleFrame = t->now(); },
         TACKLE_STANDING, true},
        {"he holds the ball", [](Tackle *t) { t->hand(4); }, TACKLE_STANDING, false},
        {"the ball out of play", [](Tackle *) { AI_state.playState = PLAYSTATE_THROW_IN; }, TACKLE_STANDING, false},
        {"already tackling", [](Tackle *) { AI_players[4].action = ACTION_TACKLE; }, TACKLE_SLIDING, false},
        {"already sliding", [](Tackle *) { AI_players[4].action = ACTION_SLIDE_TACKLE; }, TACKLE_STANDING, false},
        {"in a shoulder challenge", [](Tackle *) { AI_players[4].action = ACTION_TACKLE_CONTACT; }, TACKLE_STANDING,
         false},
        {"a computer player 150 from the ball", [](Tackle *t) { t->place(4, 0, -170); }, TACKLE_STANDING, false},
        {"a human 150 from the ball", [](Tackle *t) {
             // This is 170 from the holder at the origin. The 150 in the case's name is counted to
             // the ball, which is taken to lie about 20 in front of him on the tackler's side.
             t->place(4, 0, -170);
             // Zero is a real controller number, not "none". Setting it makes him a human's
             // player, and the distance that stops a computer player is then accepted.
             AI_players[4].controller = 0;
         },
         TACKLE_STANDING, true},
        {"a mode that is no tackle", [](Tackle *) {}, 2, false},
    };
    for (const Case &c : cases) {
        // The test framework sets the fixture up once per test, not per case. Without this rebuild
        // a tackle begun in one case would leave player 4 tackling, and the next case would be
        // refused for the wrong reason.
        TearDown();
        SetUp();
        c.arrange(this);
        // Read after arrange, because some cases set the action themselves. A refused tackle has
        // to leave exactly that action in place, for example ACTION_SLIDE_TACKLE in "already
        // sliding".
        const int action = AI_players[4].action;
        EXPECT_EQ(TACKLE_start(4, c.mode) != 0, c.starts) << c.what;
        if (c.starts) {
            EXPECT_EQ(AI_players[4].action, ACTION_TACKLE) << c.what;
            // No victim is passed to TACKLE_start; it picks the ball holder as the target itself.
            EXPECT_EQ(AI_players[4].tackle.target, 20) << c.what;
            EXPECT_EQ(AI_players[4].tackle.type, c.mode) << c.what;
        } else {
            EXPECT_EQ(AI_players[4].action, action) << c.what << ": nothing changes";
        }
    }
}

TEST_F(Tackle, ComputerTeamsWaitBeforeTacklingAgain)
{
    // Rows are the team's aiLevel and columns the tackle type, which is used directly as the index
    // below. A higher level waits less: column 0 falls from 180 to 150 to 120 frames.
    const int32_t delays[3][2] = {{180, 240}, {150, 180}, {120, 135}};
    for (int level = 0; level < 3; level++)
        for (int type : {TACKLE_STANDING, TACKLE_SLIDING}) {
            TearDown();
            SetUp();
            // The level has to be set before the start, because TACKLE_start writes the re-tackle
            // frame there and then. No frame passes before the check, so the difference from now()
            // is the exact delay.
            AI_teams[0].aiLevel = level;
            ASSERT_TRUE(TACKLE_start(4, type));
            EXPECT_EQ(AI_players[4].tackle.retackleFrame - now(), delays[level][type]) << level << " " << type;
        }
    // A team with a human controller has no delay.
    TearDown();
    SetUp();
    // The team's count decides this, not the tackler's own controller, which this test leaves
    // alone. The re-tackle frame then stays at 0, which any frame count has already reached.
    AI_teams[0].humanControllers = 1;
    ASSERT_TRUE(TACKLE_start(4, TACKLE_SLIDING));
    EXPECT_EQ(AI_players[4].tackle.retackleFrame, 0);
}

// The reach of a tackle is measured to the point the animation starts from,
// which lies between the tackler and where the holder will be: the longer
// the animation carries him, the nearer that point (so a slide is chosen
// when it reaches farther than a standing tackle).
TEST_F(Tackle, TheReachIsToTheStartPointOnTheTacklersSide)
{
    place(4, 0, -140);
    // One standing and one sliding animation: kinds 0 to 3 are standing tackles and the later ones
    // slides.
    for (int anim : {TACKLE_kinds[0][0], TACKLE_kinds[4][0]}) {
        int travel = 0, heading = 0;
        // The travel is taken up to the key frame, the same frame for which the holder's position
        // is predicted below. A failed lookup must stop the test, or travel would stay 0 and the
        // comparison would mean nothing.
        ASSERT_GT(ACTOR_getAnimTravel(anim, 0, ACTOR_getAnimKeyFrame(anim), ACTOR_POINT_ROOT, ACTOR_POINT_ROOT,
                                      &travel, &heading),
                  0);
        WorldPos P;
        TACKLE_predictTarget(20, 4, ACTOR_getAnimKeyFrame(anim), &P);
        const WorldPos &at = *ACTOR_getPosition(AI_players[4].actor);
        const int32_t toP = GEOM_approxLength(P.x - at.x, P.z - at.z);
        const int32_t reach = TACKLE_reachDistance(4, 20, anim);
        EXPECT_LT(reach, toP) << anim;
        // The reach is the distance to the predicted point less what the animation covers. With
        // the point 140 away and a travel of 60, about 80 is expected, and 68 to 92 passes.
        EXPECT_NEAR(reach, toP - travel, 12) << anim << " travel " << travel;
    }
}

TEST_F(Tackle, TheKindTableAsShipped)
{
    const int32_t row8[TACKLE_KIND_WORDS] = {219, 220, 205, 205, 258, 259, 769, 1, 0, 1, 2, 1};
    for (int c = 0; c < TACKLE_KIND_WORDS; c++)
        EXPECT_EQ(TACKLE_kindRow(8)[c], row8[c]) << c;
    TACKLE_initAnimIds();
    EXPECT_EQ(TACKLE_kinds[8][0], 219) << "the game's bank has the slides";
    // The type follows from the row number alone: rows 0 to 3 are standing, all later rows
    // sliding.
    for (int k = 0; k < TACKLE_KINDS; k++)
        EXPECT_EQ(TACKLE_kindType(k), k < 4 ? TACKLE_STANDING : TACKLE_SLIDING) << k;
    EXPECT_EQ(TACKLE_kindDirection(8), 3);
    EXPECT_EQ(TACKLE_kindDirection(1), 1);
}

TEST_F(Tackle, TheKindByDistanceAngleAndApproach)
{
    TACKLE_initAnimIds();
    struct Case {
        const char *what;
        int tx, tz, tFacing; // the tackler
        int ox, oz, oFacing; // the holder
        // The approach is the direction from each player to this point. Head on, the tackler goes
        // from z -120 towards +z and the holder from z 120 towards -z, 512 apart and so over 384.
        // Across, the headings are 256 and 0, only 256 apart. The far cases put the tackler 440
        // away, against 120 or 200 in the others.
        int px, pz;          // the point aimed at
        int type, kind;
        // This depends on the holder's facing as well as on the positions. In the last four cases
        // the places are the same, and turning the holder from 0 to 512 changes both this flag and
        // the kind.
        bool behind;
    } cases[] = {
        // Far: 0 standing, 8 sliding.
        {"far, standing", 0, -400, 0, 0, 0, 0, 0, 40, TACKLE_STANDING, 0, true},
        {"far, sliding", 0, -400, 0, 0, 0, 0, 0, 40, TACKLE_SLIDING, 8, true},
        // Approaching the point from opposite sides (more than 384 apart).
        {"head on, standing", 0, -120, 0, 0, 120, 512, 0, 0, TACKLE_STANDING, 0, false},
        {"head on, sliding", 0, -120, 0, 0, 120, 512, 0, 0, TACKLE_SLIDING, 4, false},
        // From the side.
        {"across, standing", -200, 0, 256, 0, -150, 0, 0, 0, TACKLE_STANDING, 1, false},
        {"across, sliding", -200, 0, 256, 0, -150, 0, 0, 0, TACKLE_SLIDING, 5, false},
        // From behind along his run.
        {"behind, standing", 0, -200, 0, 0, -100, 0, 0, 0, TACKLE_STANDING, 2, true},
        {"behind, sliding", 0, -200, 0, 0, -100, 0, 0, 0, TACKLE_SLIDING, 8, true},
        {"same way, facing him", 0, -200, 0, 0, -100, 512, 0, 0, TACKLE_STANDING, 3, false},
        {"same way, facing him, sliding", 0, -200, 0, 0, -100, 512, 0, 0, TACKLE_SLIDING, 6, false},
    };
    for (const Case &c : cases) {
        put(4, c.tx, c.tz, c.tFacing);
        put(20, c.ox, c.oz, c.oFacing);
        // TACKLE_start is not called here, so the type and target it would have stored are written
        // by hand before the choice is made.
        AI_players[4].tackle.type = c.type;
        AI_players[4].tackle.target = 20;
        const WorldPos P{c.px, 0, c.pz};
        const int anim = TACKLE_chooseKind(4, 20, &P);
        EXPECT_EQ(AI_players[4].tackle.kind, c.kind) << c.what;
        EXPECT_EQ(AI_players[4].tackle.fromBehind != 0, c.behind) << c.what;
        const int32_t *row = TACKLE_kinds[c.kind];
        // The choice returns an animation from the first four columns of the chosen row. Which of
        // the four it is, the test leaves open.
        EXPECT_TRUE(anim == row[0] || anim == row[1] || anim == row[2] || anim == row[3]) << c.what;
    }
    // A slide from directly behind at short range is the behind slide.
    put(4, 0, -200, 0);
    put(20, 0, -100, 0);
    AI_players[4].tackle.type = TACKLE_SLIDING;
    const WorldPos ahead{0, 0, 0};
    TACKLE_chooseKind(4, 20, &ahead);
    // Choosing a kind does not begin a tackle, so the action is set by hand before asking what
    // sort of tackle is under way.
    AI_players[4].action = ACTION_TACKLE;
    EXPECT_TRUE(TACKLE_isBehindSlide(4));
    EXPECT_FALSE(TACKLE_isStandingTackle(4));
    // Without a target: kind 1's third column standing, kind 8's second sliding.
    const WorldPos P{0, 0, 0};
    AI_players[4].tackle.type = TACKLE_STANDING;
    EXPECT_EQ(TACKLE_chooseKind(4, AI_NONE, &P), TACKLE_kinds[1][2]);
    AI_players[4].tackle.type = TACKLE_SLIDING;
    EXPECT_EQ(TACKLE_chooseKind(4, AI_NONE, &P), TACKLE_kinds[8][1]);
}

// A booked computer player takes a chance slide only in "BOOKED_SLIDE_PERCENT"
// of the chances an unbooked one takes; a slide the situation calls for
// (deep in his own third, out wide) he still makes.
TEST_F(Tackle, ABookedPlayerSlidesLessOnChance)
{
    // Counts how many of 640 chances end in a slide. Each run clears the statistics and reseeds,
    // so a card or a random state from an earlier run cannot carry over.
    auto slides = [](int percent, bool booked) {
        CONFIG_setint("BOOKED_SLIDE_PERCENT", percent);
        STATS_reset();
        // The card is stored by squad row in the match statistics, so the player must point at row
        // 4 for the flag set below to be his. The flag is set after STATS_reset, which would
        // otherwise wipe it.
        AI_players[4].squadRow = 4;
        if (booked)
            STATS_match.teams[0].squad[4].cardFlags |= CARDFLAG_BOOKED;
        RNG_seed(7);
        int n = 0;
        for (int i = 0; i < 640; i++)
            n += TACKLE_maySlide(4, 20) != 0;
        return n;
    };
    // In midfield, not the last defender: a draw, 10 in 32.
    const int unbooked = slides(35, false);
    // 640 chances at 10 in 32 give 200 on average. The next check can demand an equal count
    // because both runs start from the same seed and the percentage plays no part without a card.
    EXPECT_NEAR(unbooked, 200, 40);
    EXPECT_EQ(slides(0, false), unbooked) << "the share is only for a booked player";
    EXPECT_EQ(slides(0, true), 0);
    // With 200 slides unbooked, 35 percent gives 200 * 35 / 100 = 70, so 45 to 95 would pass.
    EXPECT_NEAR(slides(35, true), unbooked * 35 / 100, 25);
    EXPECT_NEAR(slides(100, true), unbooked, 40);
    // Deep in his own third and out wide: he slides, booked or not.
    put(20, 1500, -1980, 512);
    put(4, 1500, -2150);
    BALL_state.pos = WorldPos{1500, 0, -2000};
    // Even a share of 0 percent leaves all 640 slides standing, so this case is decided before the
    // booking is considered.
    EXPECT_EQ(slides(0, true), 640);
}

TEST_F(Tackle, HolderJustReceivedByThird)
{
    // Team 1 defends +z: its defensive third lies beyond +length/6.
    put(20, 0, PITCH_geometry.thirdLineZ[1] + 100);
    // The limit is exclusive: 29 ticks still count as just received, 30 no longer do. The checks
    // at 19 and 20 below fix the middle third in the same way.
    AI_state.possessionTicks = 29;
    EXPECT_TRUE(TACKLE_holderJustReceived(20));
    AI_state.possessionTicks = 30;
    EXPECT_FALSE(TACKLE_holderJustReceived(20));
    // The middle third: 20 frames; his attacking third: 15.
    put(20, 0, 0);
    AI_state.possessionTicks = 19;
    EXPECT_TRUE(TACKLE_holderJustReceived(20));
    AI_state.possessionTicks = 20;
    EXPECT_FALSE(TACKLE_holderJustReceived(20));
    put(20, 0, PITCH_geometry.thirdLineZ[0] - 100);
    AI_state.possessionTicks = 15;
    EXPECT_FALSE(TACKLE_holderJustReceived(20));
    // Won straight back: not a new reception.
    AI_state.possessionTicks = 1;
    // One tick of possession would pass as a new reception in any third, so the refusal can only
    // come from his being the previous holder too.
    BALL_state.prevHolder = 20;
    EXPECT_FALSE(TACKLE_holderJustReceived(20));
}

// The feet of both players set by hand: bones 17 and 21.
class Feet : public Tackle {
protected:
    // Moves one bone and keeps the others: the current matrices are copied out, one position is
    // replaced, and the whole set is written back. Coordinates come in world units and are stored
    // in fixed point. Setting matricesValid marks the hand-made set as current, so that it is used
    // instead of the animated pose.
    void foot(int player, int bone, int x, int y, int z)
    {
        AIActor *a = ACTOR_get(AI_players[player].actor);
        MotionBoneMatrix m[MOTION_BONES];
        ACTOR_getBoneMatrices(AI_players[player].actor, m);
        m[bone].pos = FixVec3{x * FIXED_ONE, y * FIXED_ONE, z * FIXED_ONE};
        std::memcpy(a->boneMatrices, m, sizeof m);
        a->matricesValid = true;
    }
};

TEST_F(Feet, TheFirstFootPairThatMeetsGivesTheContactPoint)
{
    CONFIG_setint("AGGRESSIVE_TACKLE_FOOT_HEIGHT", 12);
    // The foot size comes from the difficulty row of the victim's team, not the tackler's. The
    // check that it exceeds 4 keeps the small offsets in the cases, and the last check of this
    // test, meaningful.
    const int32_t s = AI_getDifficultyRow(AI_teams[1].aiLevel)->aggressiveTackleeFootSize;
    ASSERT_GT(s, 4);
    // 300 away from the victim, so that in the table only the feet can meet and never the
    // tackler's own position.
    put(4, 0, -300);
    put(20, 0, 0);
    struct Case {
        const char *what;
        // t is the tackler and v the victim, numbered by bone. The pairs are tried in the order 17
        // on 17, 17 on 21, 21 on 21, 21 on 17. In the fourth case the tackler's 21 is near both of
        // the victim's feet, and the point is the victim's 21 at x 1, not his 17 at x 2. In the
        // fifth the heights 4 and 30 differ by 26, over the 12 configured above.
        int t17[3], t21[3], v17[3], v21[3];
        bool hit;
        int point[3];
    } cases[] = {
        {"17 on 17: the tackler's foot", {0, 4, 0}, {0, 4, 500}, {1, 4, 0}, {0, 4, -500}, true, {0, 4, 0}},
        {"17 on 21: the victim's foot", {0, 4, 0}, {0, 4, 500}, {900, 4, 0}, {1, 6, 0}, true, {1, 6, 0}},
        {"both pairs meet: 17 on 17 first", {0, 4, 0}, {3, 4, 0}, {1, 4, 0}, {2, 4, 0}, true, {0, 4, 0}},
        {"21 on 21 before 21 on 17", {0, 4, 900}, {0, 4, 0}, {2, 4, 0}, {1, 4, 0}, true, {1, 4, 0}},
        {"his foot far too low under the victim's", {0, 4, 0}, {0, 4, 900}, {1, 30, 0}, {0, 4, -900}, false, {}},
        {"nothing near", {0, 4, 0}, {0, 4, 100}, {0, 4, 600}, {0, 4, -600}, false, {}},
    };
    for (const Case &c : cases) {
        foot(4, 17, c.t17[0], c.t17[1], c.t17[2]);
        foot(4, 21, c.t21[0], c.t21[1], c.t21[2]);
        foot(20, 17, c.v17[0], c.v17[1], c.v17[2]);
        foot(20, 21, c.v21[0], c.v21[1], c.v21[2]);
        WorldPos at{};
        EXPECT_EQ(TACKLE_footHitsVictim(4, 20, &at) != 0, c.hit) << c.what;
        if (c.hit) {
            EXPECT_EQ(at.x, c.point[0]) << c.what;
            EXPECT_EQ(at.y, c.point[1]) << c.what;
            EXPECT_EQ(at.z, c.point[2]) << c.what;
        }
    }
    // His own position against the victim's foot, with twice the foot size.
    foot(4, 17, 0, 4, 900);
    foot(4, 21, 0, 4, 900);
    // The foot is s + 2 from the tackler's own position at z -300: too far for one foot size, but
    // within two because s is over 4. With s = 10 it is 12 away, past 10 and inside 20. Both of
    // his feet are parked at z 900, so no foot pair can meet first.
    foot(20, 17, 0, 4, -300 + s + 2);
    foot(20, 21, 900, 4, 0);
    WorldPos at{};
    EXPECT_TRUE(TACKLE_footHitsVictim(4, 20, &at));
    EXPECT_EQ(at.z, -300 + s + 2);
}

TEST_F(Feet, AStandingFootReachesABallWithin16HighAnd28Across)
{
    put(4, 0, -300);
    BALL_state.holder = AI_NONE;
    const WorldPos ball{0, 0, 0};
    BALL_place(&ball, 0);
    // Foot 21 is parked far off, so each answer below depends on foot 17 alone.
    foot(4, 21, 900, 0, 900);
    // Just inside on both measures: 27 across and exactly 16 up. The next two placements break one
    // limit each, 29 across at no height, then 17 up directly over the ball.
    foot(4, 17, 27, 16, 0);
    EXPECT_TRUE(TACKLE_footAtBall(4));
    foot(4, 17, 29, 0, 0);
    EXPECT_FALSE(TACKLE_footAtBall(4));
    foot(4, 17, 0, 17, 0);
    EXPECT_FALSE(TACKLE_footAtBall(4));
    // A low ball right at his position.
    put(4, 0, 28);
    EXPECT_TRUE(TACKLE_footAtBall(4));
}

// ---- injuries ----

class Injury : public Tackle {
protected:
    void SetUp() override
    {
        Tackle::SetUp();
        OPTIONS_setInjuries(OPTIONS_getCurrent(), 1);
        STATS_reset();
        // The defender hurts the forward in midfield.
        put(20, 0, 0);
    }
};

TEST_F(Injury, WithoutEitherKeyNobodyIsEverHurt)
{
    // Reloading the configuration from the world's own text drops whatever was set since, so
    // neither injury key is present. Many rolls are made because a single one could come out as no
    // injury by luck.
    CONFIG_shutdown();
    ASSERT_EQ(CONFIG_init(200, cpuworld::config, sizeof cpuworld::config), 1);
    for (int i = 0; i < 500; i++)
        ASSERT_EQ(INJURY_rollForTackle(4, 20), INJURY_NONE);
}

TEST_F(Injury, NobodyIsHurtInHisOwnDefensiveThirdNorAGoalkeeper)
{
    // At 100 percent every permitted roll hurts somebody, and the winding chance of 0 or 100 then
    // settles which result it is. The refusals further down therefore cannot be luck.
    CONFIG_setint("INJURY_PERCENTAGE", 100);
    CONFIG_setint("INJURY_CHANCE_OF_WINDING", 0);
    EXPECT_EQ(INJURY_rollForTackle(4, 20), INJURY_INJURED);
    CONFIG_setint("INJURY_CHANCE_OF_WINDING", 100);
    EXPECT_EQ(INJURY_rollForTackle(4, 20), INJURY_WINDED);
    put(20, 0, PITCH_geometry.thirdLineZ[1] + 10);
    EXPECT_EQ(INJURY_rollForTackle(4, 20), INJURY_NONE) << "near his own goal";
    put(20, 0, 0);
    EXPECT_EQ(INJURY_rollForTackle(0, 20), INJURY_NONE) << "by a goalkeeper";
    EXPECT_EQ(INJURY_rollForTackle(20, 0), INJURY_NONE) << "on a goalkeeper";
}

TEST_F(Injury, AWindedPlayerKeepsAtLeastFive)
{
    // Stamina is held in two places, the stamina store and the player's energy, and the winding
    // has to bring both to the same floor. Starting from 20, the loss must be at least 15 to reach
    // it.
    STAMINA_set(20, 20.0f);
    AI_players[20].energy = 20.0f;
    INJURY_apply(INJURY_WINDED, 20);
    EXPECT_FLOAT_EQ(STAMINA_get(20), 5.0f);
    EXPECT_FLOAT_EQ(AI_players[20].energy, 5.0f);
    EXPECT_EQ(AI_players[20].action, ACTION_HURT);
    EXPECT_FALSE(AI_players[20].flags & PLAYERFLAG_INJURED) << "winded is not injured";
}

TEST_F(Injury, AnInjuryIsKeptAndNeverDoubled)
{
    INJURY_apply(INJURY_INJURED, 20);
    EXPECT_EQ(AI_players[20].action, ACTION_HURT);
    EXPECT_TRUE(AI_players[20].flags & PLAYERFLAG_INJURED);
    EXPECT_EQ(AI_teams[1].injuryCount, 1);
    EXPECT_EQ(AI_teams[1].injuredCount, 1);
    // The second injury is refused whole: he is not even sent down again.
    PLAYER_setAction(20, ACTION_TAKE_POSITION, 0, 1, 0, 0);
    INJURY_apply(INJURY_INJURED, 20);
    INJURY_apply(INJURY_WINDED, 20);
    EXPECT_EQ(AI_players[20].action, ACTION_TAKE_POSITION);
    EXPECT_EQ(AI_teams[1].injuredCount, 1);
    // With the injuries option off nobody is hurt.
    OPTIONS_setInjuries(OPTIONS_getCurrent(), 0);
    // Player 4 has not been hurt before, so the option alone can be the reason that nothing
    // happens to him.
    INJURY_apply(INJURY_WINDED, 4);
    EXPECT_NE(AI_players[4].action, ACTION_HURT);
}

TEST_F(Injury, TheDrawnInjuryKeepsItsBandsLength)
{
    // Kinds run from 1 to 12 and index this directly, so slot 0 stays unused. The range assertions
    // below come before the indexing and stop the test on a kind outside the arrays.
    int seen[13] = {};
    for (int i = 0; i < 400; i++) {
        int kind = 0, length = 0;
        INJURY_draw(&kind, &length);
        ASSERT_GE(kind, 1);
        ASSERT_LE(kind, 12);
        // Four kinds share a band: 1 to 4 are band 0, 5 to 8 band 1, 9 to 12 band 2. Kind 7 gives
        // (7 - 1) / 4 = 1, so its length must lie between 26 and 42.
        const int band = (kind - 1) / 4;
        const int lo[] = {5, 26, 47}, hi[] = {21, 42, 70};
        EXPECT_GE(length, lo[band]) << kind;
        EXPECT_LE(length, hi[band]) << kind;
        seen[kind]++;
    }
    for (int k = 1; k <= 12; k++)
        EXPECT_GT(seen[k], 0) << k;
}

TEST_F(Injury, HurtEndsAfter240TicksWithoutLyingHurt)
{
    PLAYER_setAction(20, ACTION_HURT, 1, 1, INJURY_WINDED, 0);
    ASSERT_EQ(AI_players[20].action, ACTION_HURT);
    for (int t = 0; t < INJURY_HURT_TICKS; t++) {
        // The handler is called directly instead of through a whole match frame, so the clock has
        // to be moved on by hand. He is still hurt after INJURY_HURT_TICKS runs, and the one run
        // after the loop ends it.
        AI_clock.frameCount++;
        PLAYER_runHandler(20);
        ASSERT_EQ(AI_players[20].action, ACTION_HURT) << t;
    }
    AI_clock.frameCount++;
    PLAYER_runHandler(20);
    EXPECT_NE(AI_players[20].action, ACTION_HURT);
}

TEST_F(Injury, AHoldOfNoTicksEndsAtOnceAndAHoldKeepsHimDown)
{
    // The fifth argument is the length of the hold in ticks. With 0 the hold is already over when
    // PLAYER_setAction returns, without any run of the handler.
    PLAYER_setAction(4, ACTION_HOLD, 1, 1, 0, 0);
    EXPECT_NE(AI_players[4].action, ACTION_HOLD);
    PLAYER_setAction(20, ACTION_HOLD, 1, 1, 60, 0);
    EXPECT_EQ(AI_players[20].action, ACTION_HOLD);
    EXPECT_NE(BALL_state.holder, 20) << "a held player loses the ball";
    EXPECT_EQ(PLAYER_setAction(20, ACTION_TAKE_POSITION, 0, 0, 0, 0), 0) << "held in open play";
    // Counts all 60 ticks of the hold in one step, so a single run of the handler finds it used up
    // and releases him.
    PLAYER_countActionTicks(20, 60);
    PLAYER_runHandler(20);
    EXPECT_NE(AI_players[20].action, ACTION_HOLD);
}

} // namespace
