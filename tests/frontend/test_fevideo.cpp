// The video object: its record, the hooks it calls and in which order.
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/widgets/fevideo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Filled by the three hooks below and emptied in SetUp, so one comparison checks which hooks ran,
// with what values and in what order.
std::vector<std::string> calls;

// Setting the status to 0 is what a later FEOBJ_VIDEO_STATUS reports; until a start hook has run
// the object answers 1.
void startHook(FEVideoRecord *r)
{
    calls.push_back("start " + std::to_string(r->video));
    r->status = 0;
}
// The text tells a null record from a real one, so the plain "stop" expected by the tests also
// proves that the hook is passed null.
void stopHook(FEVideoRecord *r) { calls.push_back(r ? "stop with a record" : "stop"); }
void drawHook(FEVideoRecord *r) { calls.push_back("draw " + std::to_string(r->x) + "," + std::to_string(r->y)); }

const FEOBJ_Registrar registrars[] = {FEOBJ_videoRegister};

class VideoObject : public ::testing::Test {
protected:
    FEScreen screen{};
    FEObject *object = nullptr;

    // The rectangle must be set before FEMSG_INIT, which rounds it into the record. The hooks go
    // in last, so nothing that creation or INIT does can reach the log.
    void SetUp() override
    {
        calls.clear();
        FEOBJ_initTypes(FEOBJ_TYPE_ROWS);
        FEOBJ_setRegistrars(registrars, 1);
        FEOBJ_registerTypes();
        object = FEOBJ_video(&screen, nullptr);
        ASSERT_NE(object, nullptr);
        // The fractions lie on both sides of a half, with one exactly on it: 99.6 gives 100, 40.2
        // gives 40, 320.5 gives 321 and 239.4 gives 239.
        object->x = 99.6f;
        object->y = 40.2f;
        object->width = 320.5f;
        object->height = 239.4f;
        FEOBJ_send(object, FEMSG_INIT, 0, 0);
        hooks(startHook, stopHook, drawHook);
    }
    // The hooks are set without naming an object, so they would outlast this one; they are taken
    // out before the object is destroyed.
    void TearDown() override
    {
        hooks(nullptr, nullptr, nullptr);
        FEOBJ_send(object, FEMSG_DESTROY, 0, 0);
        FEOBJ_setRegistrars(nullptr, 0);
        FEOBJ_purgeTypes();
    }
    static void hooks(FEOBJ_VideoHook start, FEOBJ_VideoHook stop, FEOBJ_VideoHook draw)
    {
        FEOBJ_setVideoHook(FEOBJ_VIDEO_HOOK_START, start);
        FEOBJ_setVideoHook(FEOBJ_VIDEO_HOOK_STOP, stop);
        FEOBJ_setVideoHook(FEOBJ_VIDEO_HOOK_DRAW, draw);
    }
    // The cast relies on the object having been made by FEOBJ_video, with its FEObject at the
    // start of the FEVideoObject.
    FEVideoRecord &record() { return reinterpret_cast<FEVideoObject *>(object)->record; }
};

TEST_F(VideoObject, InitRoundsTheRectangleAndDrawHandsItToTheHook)
{
    EXPECT_EQ(record().x, 100);
    EXPECT_EQ(record().y, 40);
    EXPECT_EQ(record().width, 321);
    EXPECT_EQ(record().height, 239);
    EXPECT_EQ(FEOBJ_send(object, FEOBJ_VIDEO_STATUS, 0, 0), 1);
    FEOBJ_send(object, FEMSG_OBJDRAW, 0, 0);
    FEOBJ_send(object, FEMSG_OBJTICK, 0, 0);
    // One entry for two messages: the draw reaches its hook, the tick calls none.
    EXPECT_EQ(calls, (std::vector<std::string>{"draw 100,40"}));
    // Slots outside 0..2 are ignored.
    FEOBJ_setVideoHook(3, startHook);
    FEOBJ_setVideoHook(-1, startHook);
    FEOBJ_send(object, FEMSG_OBJDRAW, 0, 0);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(VideoObject, ASecondMovieStopsTheFirstBeforeItStarts)
{
    FEOBJ_send(object, FEOBJ_VIDEO_PLAY, 0, 1);
    EXPECT_EQ(FEOBJ_send(object, FEOBJ_VIDEO_STATUS, 0, 0), 0);
    FEOBJ_send(object, FEOBJ_VIDEO_PLAY, 0, 3);
    // Each play calls stop first, even the first one, when no movie has been started yet.
    EXPECT_EQ(calls, (std::vector<std::string>{"stop", "start 1", "stop", "start 3"}));
    EXPECT_EQ(record().video, 3);
}

TEST_F(VideoObject, DisableStopsAndEnableDoesNotRestart)
{
    FEOBJ_send(object, FEOBJ_VIDEO_PLAY, 0, 2);
    calls.clear();
    FEOBJ_send(object, FEMSG_DISABLE, 0, 0);
    EXPECT_TRUE(object->flags & FEOBJ_DISABLED);
    FEOBJ_send(object, FEMSG_ENABLE, 0, 0);
    EXPECT_FALSE(object->flags & FEOBJ_DISABLED);
    // The log was emptied after the play, so a restart on enabling would show up as a second
    // entry, "start 2".
    EXPECT_EQ(calls, (std::vector<std::string>{"stop"}));
}

TEST_F(VideoObject, WithoutHooksNothingHappens)
{
    hooks(nullptr, nullptr, nullptr);
    FEOBJ_send(object, FEOBJ_VIDEO_PLAY, 0, 1);
    FEOBJ_send(object, FEOBJ_VIDEO_STOP, 0, 0);
    FEOBJ_send(object, FEMSG_OBJDRAW, 0, 0);
    EXPECT_TRUE(calls.empty());
    // Still 1 after a play, because it is the start hook that would have written 0.
    EXPECT_EQ(FEOBJ_send(object, FEOBJ_VIDEO_STATUS, 0, 0), 1);
}

} // namespace
