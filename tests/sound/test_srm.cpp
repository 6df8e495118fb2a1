// The stream request manager: the packet pool and the slots, admission in
// priority order, deadlines, reads one at a time, cancels, and a stream
// request followed to the end of its item. The timer runs in its test
// mode; the sound library on its manual output.
#include "../tempdir.h"

#include "cmn/asyncfile.h"
#include "cmn/filesys.h"
#include "pc/thread.h"
#include "pc/timer.h"
#include "sound/library/snd.h"
#include "sound/library/sndout.h"
#include "sound/library/sndstream.h"
#include "sound/srm.h"
#include "tools/common/sndstrfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Fixture that starts the timer, file system, async file layer, sound library and manager afresh
// for each test. A test queues requests, then calls SRM_update by hand to admit, expire or finish
// them, so the state between two updates can be checked exactly.
class Srm : public ::testing::Test {
protected:
    // The memory given to SND_init. As a member it outlives SND_shutdown, because fixture members
    // are destroyed after TearDown has run.
    std::vector<uint8_t> heap = std::vector<uint8_t>(204800);
    TempDir dir;
    // A path in the test's folder that no test writes. Requests for it can be queued, admitted and
    // cancelled, but cannot deliver data.
    std::string missing;

    void SetUp() override
    {
        // Test mode comes first, so deadlines move by TIMER_testAdvance and not with real time.
        TIMER_testMode(1);
        ASSERT_EQ(FILESYS_init(0, 0, 0), 1);
        ASYNCFILE_init(8, 0);
        // The manual output is chosen before SND_init; sound is then produced when a test calls
        // SND_render.
        SND_setoutput(SND_OUTPUT_MANUAL);
        SND_resetoptions();
        ASSERT_EQ(SND_init(heap.data(), (int)heap.size(), 0), 0);
        ASSERT_EQ(SRM_init(), 1);
        missing = dir / "missing.str";
    }
    void TearDown() override
    {
        // Shut down in the reverse order of SetUp: the manager goes first, while the sound library
        // and file layers it works with are still up.
        SRM_shutdown();
        SND_shutdown();
        ASYNCFILE_shutdown();
        FILESYS_shutdown();
        TIMER_testMode(0);
    }
    // Writes the bytes to a file in the test's folder and returns its full path. It checks with
    // EXPECT because gtest's ASSERT macros need a function returning void.
    std::string writeFile(const std::string &name, const std::vector<uint8_t> &data)
    {
        std::string path = dir / name;
        FILE *f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
        return path;
    }
};

TEST_F(Srm, PoolsOfTwentyPacketsAndThreeSlots)
{
    EXPECT_EQ(SRM_init(), 0); // already started
    SrmStreamSlot *s[3];
    for (auto &slot : s) {
        // The buffer size also fixes the block count checked below: 0x8000 / 1741 is 18, and 6
        // more make 24.
        slot = SRM_openStream(nullptr, 2, 0x8000);
        ASSERT_NE(slot, nullptr);
    }
    EXPECT_EQ(SRM_openStream(nullptr, 2, 0x8000), nullptr);
    for (int i = 0; i < 3; i++)
        EXPECT_GE(s[i]->stream, 0);
    EXPECT_NE(s[0]->stream, s[1]->stream);
    // Block count bufferBytes / 1741 + 6.
    EXPECT_EQ(SND_streamrecord(s[0]->stream)->player.capacity, 0x8000 / 1741 + 6);
    std::vector<SrmRequest *> got;
    for (int i = 0; i < 20; i++) {
        // The 20 requests go round the slots, so slots 0 and 1 get 7 each and slot 2 gets 6.
        // Without an SRM_update none is admitted, so all stay pending.
        got.push_back(SRM_requestStream(s[i % 3], missing.c_str(), 0, 5, 1000, 0));
        ASSERT_NE(got.back(), nullptr) << i;
        EXPECT_EQ(SRM_getStatus(got.back()), SRM_STATUS_PENDING);
    }
    // The slots share one pool: the 21st request is refused although its own slot holds only 7.
    EXPECT_EQ(SRM_requestStream(s[0], missing.c_str(), 0, 5, 1000, 0), nullptr);
    EXPECT_EQ(SRM_getOutstanding(s[0]), 7);
    // A cancel frees a packet again.
    EXPECT_EQ(SRM_cancel(got[0]), 1);
    // The status is read before the next request is made, since that request can take over the
    // freed packet.
    EXPECT_EQ(SRM_getStatus(got[0]), SRM_STATUS_CANCELLED);
    EXPECT_EQ(SRM_getOutstanding(s[0]), 6);
    EXPECT_NE(SRM_requestStream(s[0], missing.c_str(), 0, 5, 1000, 0), nullptr);
    SRM_cancelAll();
    EXPECT_EQ(SRM_getOutstanding(s[0]), 0);
    for (auto &slot : s)
        SRM_closeStream(slot);
    // Closing gave the slots back. This one stays open until TearDown.
    EXPECT_NE(SRM_openStream(nullptr, 2, 0x8000), nullptr);
}

TEST_F(Srm, FileNamesOf260CharactersAreRefused)
{
    SrmStreamSlot *s = SRM_openStream(nullptr, 2, 0x8000);
    ASSERT_NE(s, nullptr);
    std::vector<uint8_t> buffer(16);
    // 259 characters and the terminating zero fill 260 bytes, the longest name accepted; one more
    // character is refused.
    std::string ok(259, 'a'), tooLong(260, 'a');
    SrmRequest *r = SRM_requestRead(ok.c_str(), 0, buffer.data(), 16, 10, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::string(r->fileName), ok);
    EXPECT_EQ(SRM_requestRead(tooLong.c_str(), 0, buffer.data(), 16, 10, 0), nullptr);
    EXPECT_EQ(SRM_requestStream(s, tooLong.c_str(), 0, 0, 10, 0), nullptr);
    // A null name is refused like one that is too long, with no packet handed out.
    EXPECT_EQ(SRM_requestStream(s, nullptr, 0, 0, 10, 0), nullptr);
    SRM_cancelAll();
    SRM_closeStream(s);
}

TEST_F(Srm, AdmissionByPriorityWithArrivalOrderForTies)
{
    // The second argument limits how many of the stream's requests are in flight, here 1.
    SrmStreamSlot *s = SRM_openStream(nullptr, 1, 0x8000);
    ASSERT_NE(s, nullptr);
    // The fourth argument is the priority, and a lower number goes first. Queued as a, c, b with
    // priorities 1, 1, 0, they must be admitted as b, a, c.
    SrmRequest *a = SRM_requestStream(s, missing.c_str(), 0, 1, 1000, 0);
    SrmRequest *c = SRM_requestStream(s, missing.c_str(), 0, 1, 1000, 0);
    SrmRequest *b = SRM_requestStream(s, missing.c_str(), 0, 0, 1000, 0);
    // One in flight at a time: each cancel lets the next one in.
    std::vector<SrmRequest *> order;
    for (int round = 0; round < 3; round++) {
        SRM_update();
        for (SrmRequest *r : {a, b, c})
            if (SRM_getStatus(r) == SRM_STATUS_ACTIVE)
                order.push_back(r);
        // A cancelled request is no longer active, so each round adds exactly one entry. Two
        // admitted at once, or none, would fail here.
        ASSERT_EQ(order.size(), (size_t)round + 1);
        EXPECT_EQ(SRM_getOutstanding(s), 3 - round);
        EXPECT_EQ(SRM_cancel(order.back()), 1);
    }
    EXPECT_EQ(order, (std::vector<SrmRequest *>{b, a, c}));
    EXPECT_EQ(SRM_getOutstanding(s), 0);
    SRM_closeStream(s);
}

TEST_F(Srm, DeadlinesExpireWaitingRequests)
{
    SrmStreamSlot *s = SRM_openStream(nullptr, 1, 0x8000);
    ASSERT_NE(s, nullptr);
    // This request takes the only place in flight, so the one behind it can do nothing but wait
    // for its deadline.
    SrmRequest *running = SRM_requestStream(s, missing.c_str(), 0, 0, 1000, 0);
    SrmRequest *waiting = SRM_requestStream(s, missing.c_str(), 0, 0, 5, 0);
    SRM_update();
    EXPECT_EQ(SRM_getStatus(running), SRM_STATUS_ACTIVE);
    EXPECT_EQ(SRM_getStatus(waiting), SRM_STATUS_PENDING);
    EXPECT_EQ(SRM_getOutstanding(s), 2);
    // The waiting request has a timeout of 5 ticks: after 4 it is still pending, and the fifth
    // expires it.
    TIMER_testAdvance(4);
    SRM_update();
    EXPECT_EQ(SRM_getStatus(waiting), SRM_STATUS_PENDING);
    TIMER_testAdvance(1);
    SRM_update();
    EXPECT_EQ(SRM_getStatus(waiting), SRM_STATUS_EXPIRED);
    // The expired request leaves the slot's count; the running one, with 1000 ticks, stays.
    EXPECT_EQ(SRM_getOutstanding(s), 1);
    // A timeout of 0 expires at the next update, before any admission.
    std::vector<uint8_t> buffer(8);
    SrmRequest *now = SRM_requestRead(missing.c_str(), 0, buffer.data(), 8, 0, 0);
    SRM_update();
    EXPECT_EQ(SRM_getStatus(now), SRM_STATUS_EXPIRED);
    EXPECT_EQ(SRM_cancel(now), 0);
    SRM_cancelAll();
    SRM_closeStream(s);
}

TEST_F(Srm, ReadsRunOneAtATimeAndShortReadsFail)
{
    std::vector<uint8_t> data(5000);
    // Neighbouring bytes differ and the pattern repeats only after 256, so data read from a
    // slightly wrong offset would not match.
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (uint8_t)(i * 7);
    std::string path = writeFile("data.bin", data);
    std::vector<uint8_t> one(1000), two(500), past(100);
    SrmRequest *r1 = SRM_requestRead(path.c_str(), 100, one.data(), 1000, 100000, 0);
    SrmRequest *r2 = SRM_requestRead(path.c_str(), 4000, two.data(), 500, 100000, 0);
    // Only 50 bytes lie between offset 4950 and the file's end at 5000, so this read comes up
    // short.
    SrmRequest *r3 = SRM_requestRead(path.c_str(), 4950, past.data(), 100, 100000, 0);
    SrmRequest *r4 = SRM_requestRead(missing.c_str(), 0, past.data(), 10, 100000, 0);
    SrmRequest *reads[4] = {r1, r2, r3, r4};
    // The first round in which each read left pending and in which it ended, -1 until then. The
    // check below wants a gap: if one read ends in round 10, the next may start in round 12 at the
    // earliest.
    int started[4] = {-1, -1, -1, -1}, ended[4] = {-1, -1, -1, -1};
    for (int i = 0; i < 5000 && ended[3] < 0; i++) {
        SRM_update();
        for (int k = 0; k < 4; k++) {
            int st = SRM_getStatus(reads[k]);
            if (started[k] < 0 && st != SRM_STATUS_PENDING)
                started[k] = i;
            if (ended[k] < 0 && (st == SRM_STATUS_DONE || st == SRM_STATUS_FAILED))
                ended[k] = i;
        }
        // The reads need real time to finish, while the test timer stands still and no deadline
        // comes nearer.
        THREAD_sleep(1);
    }
    // Each read starts only on an update after the one before was released.
    for (int k = 1; k < 4; k++)
        EXPECT_GT(started[k], ended[k - 1] + 1) << k;
    EXPECT_EQ(SRM_getStatus(r1), SRM_STATUS_DONE);
    EXPECT_EQ(SRM_getStatus(r2), SRM_STATUS_DONE);
    EXPECT_EQ(SRM_getStatus(r3), SRM_STATUS_FAILED); // 50 bytes of 100
    EXPECT_EQ(SRM_getStatus(r4), SRM_STATUS_FAILED);
    EXPECT_TRUE(std::equal(one.begin(), one.end(), data.begin() + 100));
    EXPECT_TRUE(std::equal(two.begin(), two.end(), data.begin() + 4000));
    EXPECT_EQ(SRM_cancel(r1), 0); // finished: nothing to cancel
    EXPECT_EQ(SRM_getStatus(r1), SRM_STATUS_DONE);
}

TEST_F(Srm, AStreamRequestEndsTheUpdateAfterItsItem)
{
    std::string path = writeFile("tone.str", SNDSTR_encode(std::vector<int16_t>(2000, 1000), 1, 22050, 0, 500));
    SrmStreamSlot *s = SRM_openStream(nullptr, 4, 0x8000);
    ASSERT_NE(s, nullptr);
    // The last argument, 1, adds SRM_STOPFIRST to the request's kind.
    SrmRequest *r = SRM_requestStream(s, path.c_str(), 0, 0, 1000, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, SRM_PLAYFILE | SRM_STOPFIRST);
    std::vector<int16_t> out(2 * 256);
    bool itemGone = false, sawActive = false;
    for (int i = 0; i < 20000 && SRM_getStatus(r) != SRM_STATUS_DONE; i++) {
        // The update runs before the item is examined. An item found gone in this round is
        // therefore reported by the update that opens the next one.
        SRM_update();
        if (itemGone) {
            // The update after the item ended reports it.
            EXPECT_EQ(SRM_getStatus(r), SRM_STATUS_DONE);
            break;
        }
        sawActive |= SRM_getStatus(r) == SRM_STATUS_ACTIVE;
        SND_runservices(0);
        SND_render(out.data(), 256);
        int32_t st[4];
        // The handle is checked first, since the request has no item to ask about until it is
        // admitted.
        if (r->handle >= 0 && SND_getitemstatus(r->handle, st) == 0 && st[0] == SND_ITEM_GONE) {
            itemGone = true;
            // Seen as gone here; the status changes at the next update.
            EXPECT_EQ(SRM_getStatus(r), SRM_STATUS_ACTIVE);
        }
        THREAD_sleep(0);
    }
    EXPECT_TRUE(sawActive);
    EXPECT_EQ(SRM_getStatus(r), SRM_STATUS_DONE);
    // The packet finishes (leaving its slot) on the update after that.
    EXPECT_EQ(SRM_getOutstanding(s), 1);
    // Done and finished are two steps: the first update sets the status, the second takes the
    // request out of the slot's count. The status stays readable afterwards.
    SRM_update();
    EXPECT_EQ(SRM_getOutstanding(s), 0);
    EXPECT_EQ(SRM_getStatus(r), SRM_STATUS_DONE);
    SND_stopstream(s->stream);
    SRM_closeStream(s);
}

TEST_F(Srm, CancellingAStreamsRequestsLeavesItPlaying)
{
    // 60000 samples last about 2.7 seconds, and this test never renders, so no item can end by
    // itself.
    std::string path = writeFile("long.str", SNDSTR_encode(std::vector<int16_t>(60000, 1000), 1, 22050, 0, 2000));
    SrmStreamSlot *s = SRM_openStream(nullptr, 2, 0x8000);
    ASSERT_NE(s, nullptr);
    SrmRequest *playing = SRM_requestStream(s, path.c_str(), 0, 0, 1000, 0);
    SrmRequest *next = SRM_requestStream(s, path.c_str(), 0, 0, 1000, 0);
    SrmRequest *third = SRM_requestStream(s, path.c_str(), 0, 0, 1000, 0);
    SRM_update();
    EXPECT_EQ(SRM_getStatus(playing), SRM_STATUS_ACTIVE);
    EXPECT_EQ(SRM_getStatus(next), SRM_STATUS_ACTIVE);
    EXPECT_EQ(SRM_getStatus(third), SRM_STATUS_PENDING);
    // This takes the stream's handle, not the slot, and cancels active and pending requests alike.
    // The two items already queued in the sound library remain.
    SRM_cancelStream(s->stream);
    for (SrmRequest *q : {playing, next, third})
        EXPECT_EQ(SRM_getStatus(q), SRM_STATUS_CANCELLED);
    EXPECT_EQ(SRM_getOutstanding(s), 0);
    int32_t st[3];
    ASSERT_EQ(SND_getstreamstatus(s->stream, st), 0);
    EXPECT_EQ(st[0], 2); // both items still queued on the stream
    // The items outlived their requests, so the stream is stopped before its slot is closed.
    SND_stopstream(s->stream);
    SRM_closeStream(s);
}

} // namespace
