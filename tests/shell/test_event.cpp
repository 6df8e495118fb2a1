// The game event bus: slots, payload sizes, delivery order, nested posts and
// the match listeners' subscriptions.
#include "shell/event.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Delivery {
    std::string who;
    int id;
    std::vector<uint8_t> payload; // the first 100 bytes of the buffer
};
std::vector<Delivery> deliveries;

void record(const char *who, int id, const void *payload)
{
    const auto *p = static_cast<const uint8_t *>(payload);
    deliveries.push_back({who, id, std::vector<uint8_t>(p, p + EVENT_PAYLOAD_BYTES)});
}

void first(int id, const void *payload) { record("first", id, payload); }
void second(int id, const void *payload) { record("second", id, payload); }
void third(int id, const void *payload) { record("third", id, payload); }

class EventBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        EVENT_reset();
        deliveries.clear();
    }
    void TearDown() override { EVENT_reset(); }
};

TEST_F(EventBus, SubscribersAreCalledInSubscriptionOrderAndASixthIsRefused)
{
    EVENT_callback cbs[] = {first, second, third, second, first};
    for (auto cb : cbs)
        EXPECT_EQ(EVENT_subscribe(EVENT_GOAL, 0, cb), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(EVENT_subscribe(EVENT_GOAL, 0, third), 0);
    std::string alert = testing::internal::GetCapturedStderr();
    EXPECT_NE(alert.find("EVENT 64 ALREADY HAS 5 SUBSCRIBERS"), std::string::npos) << alert;
    EXPECT_EQ(EVENT_refusedCount(), 1);
    EXPECT_EQ(EVENT_subscriberCount(EVENT_GOAL), 5);

    EVENT_post(EVENT_GOAL);
    std::vector<std::string> order;
    for (const auto &d : deliveries) {
        order.push_back(d.who);
        EXPECT_EQ(d.id, EVENT_GOAL);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "third", "second", "first"}));

    // Other ids, and everything after a reset, call nothing.
    deliveries.clear();
    EVENT_post(EVENT_BALL_PLAYED);
    EVENT_reset();
    EVENT_post(EVENT_GOAL);
    EXPECT_TRUE(deliveries.empty());
    EXPECT_EQ(EVENT_refusedCount(), 0);
}

TEST_F(EventBus, PayloadSizeIsTheLargestAskedForAtMostAHundred)
{
    EVENT_subscribe(EVENT_TACKLE_START, 24, first);
    EVENT_subscribe(EVENT_TACKLE_START, 68, second);
    EVENT_subscribe(EVENT_TACKLE_START, 4, third);
    EXPECT_EQ(EVENT_payloadSize(EVENT_TACKLE_START), 68);
    EVENT_subscribe(EVENT_CARD, 120, first);
    EXPECT_EQ(EVENT_payloadSize(EVENT_CARD), 100);

    uint8_t big[120];
    for (int i = 0; i < 120; i++)
        big[i] = (uint8_t)(i + 1);
    EVENT_post(EVENT_TACKLE_START, big);
    ASSERT_EQ(deliveries.size(), 3u);
    EXPECT_EQ(std::memcmp(deliveries[0].payload.data(), big, 68), 0);
    EVENT_post(EVENT_CARD, big);
    EXPECT_EQ(std::memcmp(deliveries.back().payload.data(), big, 100), 0);
}

// A poster that gives fewer bytes than the id's size is read no further; the
// rest of the size is zeros, not the previous event's words.
TEST_F(EventBus, AShortPayloadIsNotReadPastAndTheRestIsCleared)
{
    EVENT_subscribe(EVENT_TACKLE_CONTACT, 68, first);
    uint8_t full[68];
    std::memset(full, 0xAB, sizeof full);
    EVENT_post(EVENT_TACKLE_CONTACT, full);

    const int32_t words[2] = {7, -1}; // player 7, no second player
    EVENT_post(EVENT_TACKLE_CONTACT, words);
    ASSERT_EQ(deliveries.size(), 2u);
    const auto &p = deliveries[1].payload;
    int32_t got[2];
    std::memcpy(got, p.data(), 8);
    EXPECT_EQ(got[0], 7);
    EXPECT_EQ(got[1], -1);
    for (int i = 8; i < 68; i++)
        EXPECT_EQ(p[i], 0) << "byte " << i;

    // The pointer form takes the size it is given (a negative size gives
    // nothing) and never more than the id's size.
    std::vector<uint8_t> heap(3, 0x11);
    EVENT_post(EVENT_TACKLE_CONTACT, heap.data(), 3);
    EXPECT_EQ(deliveries[2].payload[2], 0x11);
    EXPECT_EQ(deliveries[2].payload[3], 0);
    EVENT_post(EVENT_TACKLE_CONTACT, heap.data(), -5);
    EXPECT_EQ(deliveries[3].payload[0], 0);
}

TEST_F(EventBus, ANullPayloadKeepsTheBuffer)
{
    EVENT_subscribe(EVENT_AUTO_REPLAY, 4, first);
    const int32_t level = 0x01020304, other = 0x0A0B0C0D;
    EVENT_post(EVENT_AUTO_REPLAY, level);
    EVENT_post(EVENT_CROWD_REACTION, other); // no subscribers: size 0, nothing copied, nobody called
    EVENT_post(EVENT_AUTO_REPLAY, nullptr);
    EVENT_post(EVENT_AUTO_REPLAY);
    ASSERT_EQ(deliveries.size(), 3u);
    for (const auto &d : deliveries) {
        int32_t got;
        std::memcpy(&got, d.payload.data(), 4);
        EXPECT_EQ(got, level);
    }
}

// A subscriber that posts: the inner event is delivered before the outer
// post goes on, and it overwrites the shared buffer.
void outerPoster(int id, const void *payload)
{
    record("outer", id, payload);
    const int32_t inner = 99;
    EVENT_post(EVENT_PAUSE_ENDED, inner);
}

TEST_F(EventBus, NestedPostsAreDeliveredInsideTheOuterOne)
{
    EVENT_subscribe(EVENT_BREAK_MENU, 4, outerPoster);
    EVENT_subscribe(EVENT_BREAK_MENU, 4, second);
    EVENT_subscribe(EVENT_PAUSE_ENDED, 4, third);
    const int32_t outer = 1;
    EVENT_post(EVENT_BREAK_MENU, outer);
    ASSERT_EQ(deliveries.size(), 3u);
    EXPECT_EQ(deliveries[0].who, "outer");
    EXPECT_EQ(deliveries[1].who, "third");
    EXPECT_EQ(deliveries[1].id, EVENT_PAUSE_ENDED);
    EXPECT_EQ(deliveries[2].who, "second");
    int32_t seen[3];
    for (int i = 0; i < 3; i++)
        std::memcpy(&seen[i], deliveries[i].payload.data(), 4);
    EXPECT_EQ(seen[0], 1);
    EXPECT_EQ(seen[1], 99);
    EXPECT_EQ(seen[2], 99);
}

TEST_F(EventBus, IdsOutsideTheTableAreRefused)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(EVENT_subscribe(-1, 4, first), 0);
    EXPECT_EQ(EVENT_subscribe(EVENT_COUNT, 4, first), 0);
    EXPECT_EQ(EVENT_subscribe(EVENT_FADE_IN, 4, nullptr), 0);
    EVENT_post(EVENT_COUNT, nullptr);
    EVENT_post(-3);
    std::string alert = testing::internal::GetCapturedStderr();
    EXPECT_NE(alert.find("EVENT_post - BAD EVENT"), std::string::npos);
    EXPECT_TRUE(deliveries.empty());
}

// Every name of one event is the same id; the table keeps its fixed ids.
TEST_F(EventBus, AliasesShareTheirId)
{
    static_assert(EVENT_CAMERA_MODE2 == 24 && EVENT_CAMERA_FOCUS2 == 24);
    static_assert(EVENT_PLAYER_CONTACT == EVENT_TACKLE_HIT && EVENT_TACKLE_HIT == 48);
    static_assert(EVENT_TACKLE_A == EVENT_TACKLE_START && EVENT_TACKLE_E == EVENT_TACKLE_ANIM);
    static_assert(EVENT_WHISTLE_136 == EVENT_WHISTLE_PAUSE && EVENT_REFEREE_WHISTLE == 136);
    static_assert(EVENT_REPLAY_STEP == EVENT_REPLAY_CUT && EVENT_REPLAY_CUT == 158);
    static_assert(EVENT_PAUSE_ENDED == EVENT_PAUSE_REQUEST && EVENT_PAUSE_REQUEST == 161);
    static_assert(EVENT_SKIP_ENABLED == EVENT_FINAL_CAPTION && EVENT_FINAL_CAPTION == 171);
    static_assert(EVENT_SKIP == 35 && EVENT_CONTROLLERS_CHANGED == 185 && EVENT_SCENE_CARD == EVENT_COUNT - 1);
    EVENT_subscribe(EVENT_KEEPER_HOLDS, 24, first);
    EVENT_post(EVENT_KEEPER_RELEASE);
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].id, 166);
}

// The match listeners all get their subscriptions, in their order, with
// their payload sizes; a refusal names the set that lost it.
TEST_F(EventBus, TheMatchListenersGetAllTheirSubscriptions)
{
    EVENT_subscribeMatch();
    EXPECT_EQ(EVENT_refusedCount(), 0);
    EXPECT_EQ(EVENT_payloadSize(EVENT_PERIOD_INFO), 24);
    EXPECT_EQ(EVENT_payloadSize(EVENT_TACKLE_START), 68);
    EXPECT_EQ(EVENT_payloadSize(EVENT_GOAL), 28);
    EXPECT_EQ(EVENT_payloadSize(EVENT_SCENE_TRANSITION), 8);
    EXPECT_GE(EVENT_subscriberCount(EVENT_PERIOD_INFO), 2);

    // A table already full for one id: the listener set that loses it is
    // reported.
    EVENT_reset();
    for (int i = 0; i < EVENT_SUBSCRIBERS; i++)
        EVENT_subscribe(EVENT_BALL_CROSSED_LINE, 0, first);
    testing::internal::CaptureStderr();
    EVENT_subscribeMatch();
    std::string alert = testing::internal::GetCapturedStderr();
    EXPECT_EQ(EVENT_refusedCount(), 1);
    EXPECT_NE(alert.find("EVENT_subscribeMatch - THE RULES LOST 1 SUBSCRIPTIONS"), std::string::npos) << alert;
}

TEST_F(EventBus, NamesComeFromTheHeader)
{
    EXPECT_STREQ(EVENT_name(EVENT_PLAY_RESUMED), "EVENT_PLAY_RESUMED");
    EXPECT_STREQ(EVENT_name(EVENT_SCENE_CARD), "EVENT_SCENE_CARD");
    // An id with two names answers the first; both are listed.
    EXPECT_STREQ(EVENT_name(18), "EVENT_KEEPER_BALL");
    const char *names[4] = {};
    ASSERT_EQ(EVENT_names(18, names, 4), 2);
    EXPECT_STREQ(names[1], "EVENT_SHOT_SAVED");
    EXPECT_EQ(EVENT_names(18, nullptr, 0), 2);
    // Unnamed and unknown ids, and the bus's own constants, have no name.
    EXPECT_EQ(EVENT_name(38), nullptr);
    EXPECT_EQ(EVENT_name(-1), nullptr);
    EXPECT_EQ(EVENT_name(EVENT_COUNT), nullptr);
    EXPECT_EQ(EVENT_idOf("EVENT_COUNT"), -1);
    EXPECT_EQ(EVENT_idOf("EVENT_SHOT_SAVED"), 18);
    EXPECT_EQ(EVENT_idOf("NOT_AN_EVENT"), -1);
    EXPECT_EQ(EVENT_idOf(nullptr), -1);
    int named = 0;
    for (int id = 0; id < EVENT_COUNT; id++)
        named += EVENT_name(id) != nullptr;
    EXPECT_GT(named, 150);
}

struct Traced {
    int id;
    int bytes;
    int32_t word;
};
std::vector<Traced> traced;

TEST_F(EventBus, TheTracerSeesEveryPostWithThePostersSize)
{
    traced.clear();
    EVENT_setTracer([](int id, const void *payload, int bytes) {
        int32_t w = 0;
        if (payload && bytes >= 4)
            std::memcpy(&w, payload, 4);
        traced.push_back({id, bytes, w});
    });
    const int32_t words[3] = {7, 8, 9};
    EVENT_post(EVENT_GOAL_SCORED, words, (int)sizeof words); // no subscriber
    EVENT_post(EVENT_SKIP);
    EVENT_post(EVENT_COUNT); // not an event: not traced
    EVENT_setTracer(nullptr);
    EVENT_post(EVENT_SKIP);
    ASSERT_EQ(traced.size(), 2u);
    EXPECT_EQ(traced[0].id, EVENT_GOAL_SCORED);
    EXPECT_EQ(traced[0].bytes, 12);
    EXPECT_EQ(traced[0].word, 7);
    EXPECT_EQ(traced[1].id, EVENT_SKIP);
    EXPECT_EQ(traced[1].bytes, 0);
}

} // namespace
