// Sound streams on the manual output: gapless items of one format on one
// voice, a new format only after the drain, pre-buffering, item statuses
// and times, a full queue, the codec-15 first block, and damaged chunks
// from the data (bad headers, blocks reaching past their chunk).
#include "sndtest.h"

#include "cmn/strm.h"
#include "sound/library/sndstream.h"
#include "tools/common/sndstrfile.h"

#include <cstdlib>
#include <tuple>

namespace {

// A constant value other than zero makes each zero in the output a sign of silence, which the gap
// search relies on.
std::vector<uint8_t> dcItem(int rate, int frames, int16_t value, int block = 256, int codec = 0)
{
    return SNDSTR_encode(std::vector<int16_t>((size_t)frames, value), 1, rate, codec, block);
}

// A data chunk of one mono block with the given chunk size (padded).
std::vector<uint8_t> dataChunk(uint32_t count, size_t size, uint32_t offset = 0)
{
    // The size counts the whole chunk: 8 bytes of chunk header, the two words written below, then
    // the samples. It must be at least 16; a block of 2205 samples of 16 bits needs 16 + 4410.
    std::vector<uint8_t> body(size - 8, 0);
    bytes::putLE32(body.data(), count);
    bytes::putLE32(body.data() + 4, offset);
    std::vector<uint8_t> out;
    SNDSTR_chunk(out, SND_CHUNK_DATA, body);
    return out;
}

class SndStreamTest : public SndTest {
protected:
    // The stream works inside this memory, so it is a member of the fixture and must not be
    // resized or reassigned while the stream is open.
    std::vector<uint8_t> block;
    int stream = -1;
    SndStream *rec = nullptr;

    void open(int items = 4, int blocks = 16)
    {
        SndParams p;
        SND_initparams(&p);
        block.assign((size_t)SND_streamsizeown(items, blocks) + 65536, 0);
        stream = SND_openstream(&p, items, blocks, block.data(), (int)block.size());
        ASSERT_GE(stream, 0);
        rec = SND_streamrecord(stream);
    }
    // One service, then frames of output.
    std::vector<int16_t> step(int frames)
    {
        // The service call reads headers and hands blocks to the player, so it has to come before
        // the frames in which they should sound.
        SND_servicestreams();
        return render(frames);
    }
    int status(int item)
    {
        int32_t st[4];
        EXPECT_EQ(SND_getitemstatus(item, st), 0);
        return st[0];
    }
};

TEST_F(SndStreamTest, ItemsOfOneFormatPlayWithoutAGapOnOneVoice)
{
    start();
    open();
    std::vector<uint8_t> a = dcItem(22050, 1000, 1000), b = dcItem(22050, 1200, 3000);
    int ia = SND_queuememory(stream, 0, a.data(), 0);
    int ib = SND_queuememory(stream, 0, b.data(), 0);
    ASSERT_GE(ia, 0);
    ASSERT_GE(ib, 0);
    EXPECT_NE(ia, ib);
    EXPECT_EQ(status(ia), SND_ITEM_WAITING);
    std::vector<int16_t> out;
    int voice = -1;
    bool sawSecondPlaying = false;
    // 60 steps of 64 frames are 3840 frames, enough for both items with their 2200 samples.
    for (int k = 0; k < 60; k++) {
        std::vector<int16_t> o = step(64);
        out.insert(out.end(), o.begin(), o.end());
        if (rec->voice >= 0 && voice < 0)
            voice = rec->voice;
        if (voice >= 0) {
            // Equal formats must be joined on the running voice. A new voice would show up here
            // even if the output had no audible gap.
            EXPECT_EQ(rec->voice, voice) << "the voice restarted at step " << k;
        }
        if (status(ia) == SND_ITEM_GONE && status(ib) == SND_ITEM_PLAYING)
            sawSecondPlaying = true;
    }
    EXPECT_TRUE(sawSecondPlaying);
    EXPECT_EQ(status(ib), SND_ITEM_GONE);
    // From the first sound to the end of the second, no silent frame.
    size_t first = 0;
    while (first < out.size() && out[first] == 0)
        first += 2;
    size_t last = out.size();
    while (last > first && out[last - 2] == 0)
        last -= 2;
    // The bound is a little under the 2200 samples queued, but far above what either item could
    // give alone.
    EXPECT_GE((last - first) / 2, 2150u);
    for (size_t i = first; i < last; i += 2)
        ASSERT_NE(out[i], 0) << "gap at frame " << i / 2;
}

TEST_F(SndStreamTest, AnotherRateRestartsTheVoiceOnlyAfterTheDrain)
{
    start();
    open();
    std::vector<uint8_t> a = dcItem(22050, 2000, 1000), c = dcItem(11025, 1000, 2000);
    int ia = SND_queuememory(stream, 0, a.data(), 0);
    int ic = SND_queuememory(stream, 0, c.data(), 0);
    ASSERT_GE(ic, 0);
    int first = -1;
    bool waited = false;
    for (int k = 0; k < 100 && status(ic) != SND_ITEM_PLAYING; k++) {
        step(64);
        // The voice of the first item is remembered as soon as there is one. The checks below
        // compare against it to see when the stream starts another.
        if (first < 0)
            first = rec->voice;
        if (rec->phase == 2 && rec->player.pushed + rec->player.handed > 0) {
            // The new header waits while the first item's samples play.
            waited = true;
            EXPECT_EQ(rec->voice, first);
            EXPECT_NE(status(ia), SND_ITEM_GONE);
        }
        if (rec->voice != first) {
            EXPECT_EQ(status(ia), SND_ITEM_GONE) << "restarted before the drain";
        }
    }
    EXPECT_TRUE(waited);
    EXPECT_EQ(status(ia), SND_ITEM_GONE);
    EXPECT_EQ(status(ic), SND_ITEM_PLAYING);
    EXPECT_NE(rec->voice, first);
    EXPECT_EQ(rec->currentFormat.rate, 11025);
    // 1000 samples at 11025 Hz last 2000 output frames, about 32 steps, so 100 steps leave plenty
    // of room.
    for (int k = 0; k < 100 && status(ic) != SND_ITEM_GONE; k++)
        step(64);
    EXPECT_EQ(status(ic), SND_ITEM_GONE);
}

TEST_F(SndStreamTest, PreBufferWaitsFor5857BytesOnCodec10Mono)
{
    start();
    std::vector<uint8_t> readerBlock((size_t)STRM_blocksize(8, 1, 1) + 65536);
    // One run: a header, then one data chunk of the given size. Answers the
    // reader's buffered bytes and whether the block was taken.
    auto run = [&](size_t size, int *buffered) {
        // The test owns this reader and lends it to the stream, so the stream is closed before the
        // reader is destroyed.
        STRM_substream *reader = STRM_create(8, 1, 1, readerBlock.data(), (int)readerBlock.size());
        EXPECT_NE(reader, nullptr);
        SndParams p;
        SND_initparams(&p);
        block.assign((size_t)SND_streamsize(4, 16), 0);
        stream = SND_openstreamreader(reader, &p, 4, 16, block.data(), (int)block.size());
        EXPECT_GE(stream, 0);
        rec = SND_streamrecord(stream);
        std::vector<uint8_t> img;
        SNDSTR_chunk(img, SND_CHUNK_HEADER, SNDSTR_header(22050, 1, 10, 28));
        std::vector<uint8_t> d = dataChunk(28, size);
        img.insert(img.end(), d.begin(), d.end());
        int item = SND_queuerequest(stream, 500, STRM_queuememory(reader, img.data(), (int)img.size(), 0));
        EXPECT_GE(item, 0);
        SND_servicestreams(); // the header
        // The threshold in the test's name follows from this rate and the 500 passed when
        // queueing: 11714 * 500 / 1000 = 5857 bytes.
        EXPECT_EQ(rec->items[0].dataRate, 11714);
        SND_servicestreams();
        // One service more than the block needs, so that a block still waiting was held back and
        // not merely late.
        SND_servicestreams();
        *buffered = STRM_buffered(reader);
        bool taken = status(item) != SND_ITEM_WAITING;
        SND_closestream(stream);
        STRM_destroy(reader);
        return taken;
    };
    int buffered = 0;
    EXPECT_FALSE(run(4000, &buffered));
    // The first run, far below the threshold, measures how many bytes the reader counts besides
    // the data chunk. Subtracting them lets the next two runs hit 5856 and 5857 buffered bytes
    // exactly, one on each side of the limit.
    int overhead = buffered - 4000;
    EXPECT_FALSE(run((size_t)(5856 - overhead), &buffered));
    EXPECT_EQ(buffered, 5856);
    EXPECT_TRUE(run((size_t)(5857 - overhead), &buffered));
}

TEST_F(SndStreamTest, StatusesAndTimes)
{
    start();
    open();
    // A header that promises ten million samples: the times need 64 bits.
    std::vector<uint8_t> a;
    // In milliseconds this is 10,000,000 * 1000 / 22050. The product of 10,000,000,000 does not
    // fit in 32 bits, and the quotient is cut down to 453514.
    SNDSTR_chunk(a, SND_CHUNK_HEADER, SNDSTR_header(22050, 1, 0, 10000000));
    std::vector<uint8_t> d = dataChunk(2205, 16 + 4410);
    a.insert(a.end(), d.begin(), d.end());
    SNDSTR_chunk(a, SND_CHUNK_END, {});
    std::vector<uint8_t> b = dcItem(22050, 500, 100);
    int ia = SND_queuememory(stream, 0, a.data(), 0);
    int ib = SND_queuememory(stream, 0, b.data(), 0);
    EXPECT_EQ(status(ia), SND_ITEM_WAITING);
    // Two services without output: one takes the header, the other the block. Nothing has been
    // rendered yet, so the played time is still 0.
    step(0);
    step(0);
    int32_t st[4];
    ASSERT_EQ(SND_getitemstatus(ia, st), 0);
    EXPECT_EQ(st[0], SND_ITEM_PLAYING);
    EXPECT_EQ(st[1], 0);
    EXPECT_EQ(st[2], 453514); // 10,000,000 samples at 22050 Hz
    EXPECT_EQ(st[3], 100);    // 2205 samples pushed
    // 1102 frames at 22050 Hz are just under 50 ms.
    render(1102);
    ASSERT_EQ(SND_getitemstatus(ia, st), 0);
    EXPECT_NEAR(st[1], 50, 2);
    EXPECT_EQ(status(ib), SND_ITEM_WAITING);
    int32_t ss[3];
    ASSERT_EQ(SND_getstreamstatus(stream, ss), 0);
    EXPECT_EQ(ss[0], 2);
    EXPECT_EQ(ss[1], ia);
    EXPECT_EQ(SND_getitemstatus(-5, st), SND_ERR_BAD);
    // A bad handle also clears the first status word, so the value left from the call before does
    // not survive.
    EXPECT_EQ(st[0], 0);
    // Stopping empties the queue: both items are gone.
    EXPECT_EQ(SND_stopstream(stream), 0);
    EXPECT_EQ(status(ia), SND_ITEM_GONE);
    EXPECT_EQ(status(ib), SND_ITEM_GONE);
    EXPECT_EQ(rec->voice, -1);
}

TEST_F(SndStreamTest, AFullQueueRefusesTheFifthItem)
{
    start();
    open(4, 16);
    std::vector<uint8_t> a = dcItem(22050, 100, 100);
    for (int i = 0; i < 4; i++)
        EXPECT_GE(SND_queuememory(stream, 0, a.data(), 0), 0);
    EXPECT_EQ(SND_queuememory(stream, 0, a.data(), 0), SND_ERR_FULL);
    EXPECT_EQ(SND_queuerequest(stream + 1, 0, 5), SND_ERR_BAD);
    // While the queue is full even null data gets the answer for a full queue. The request of 0 is
    // therefore tried after the stop, when there is room, and then fails for its own reason.
    EXPECT_EQ(SND_queuememory(stream, 0, nullptr, 0), SND_ERR_FULL);
    SND_stopstream(stream);
    EXPECT_EQ(SND_queuerequest(stream, 0, 0), SND_ERR_FAIL);
}

TEST_F(SndStreamTest, Codec15FirstBlockOf1152CountsAs671)
{
    start();
    open();
    std::vector<uint8_t> a;
    SNDSTR_chunk(a, SND_CHUNK_HEADER, SNDSTR_header(22050, 1, 15, 2304));
    for (int k = 0; k < 2; k++) {
        std::vector<uint8_t> d = dataChunk(1152, 64);
        a.insert(a.end(), d.begin(), d.end());
    }
    SNDSTR_chunk(a, SND_CHUNK_END, {});
    int ia = SND_queuememory(stream, 0, a.data(), 0);
    step(0);
    step(0);
    ASSERT_EQ(rec->count, 1);
    // The first block counts 671 instead of 1152, so 481 samples are taken off the total. Total
    // and pushed both come to 1823; if only one were corrected, the item could not finish
    // properly.
    EXPECT_EQ(rec->items[0].total, 2304 - 481);
    EXPECT_EQ(rec->items[0].pushed, 671 + 1152);
    EXPECT_EQ(rec->player.entries[0].countWord, 671u);
    // The top bit is a flag beside the count, set on the second entry and clear on the first. The
    // sample bytes are all zeros; the test looks at counts and statuses only.
    EXPECT_EQ(rec->player.entries[1].countWord, 0x80000000u | 1152);
    for (int k = 0; k < 40 && status(ia) != SND_ITEM_GONE; k++)
        step(128);
    EXPECT_EQ(status(ia), SND_ITEM_GONE);
}

TEST_F(SndStreamTest, DamagedHeadersAndBlocksAreDropped)
{
    start();
    open();
    struct Case {
        int rate, channels;
    } bad[] = {{22050, 0}, {22050, 5}, {0, 1}};
    // The block in this item is well formed, so only its header is a reason to drop it. The cases
    // are no channels, too many channels and a rate of zero.
    for (const Case &c : bad) {
        std::vector<uint8_t> img;
        SNDSTR_chunk(img, SND_CHUNK_HEADER, SNDSTR_header(c.rate, c.channels, 0, 100));
        std::vector<uint8_t> d = dataChunk(100, 16 + 200);
        img.insert(img.end(), d.begin(), d.end());
        SNDSTR_chunk(img, SND_CHUNK_END, {});
        // Then a good item whose blocks reach past their chunks, then one
        // that plays.
        std::vector<uint8_t> good;
        SNDSTR_chunk(good, SND_CHUNK_HEADER, SNDSTR_header(22050, 1, 0, 300));
        // 100 samples need 200 bytes. The four blocks are one byte short, the right size but moved
        // by one, moved by an offset that wraps when added in 32 bits, and given a count whose
        // size in bytes does not fit a signed 32-bit number.
        for (auto [count, size, offset] : {std::tuple<uint32_t, size_t, uint32_t>{100, 16 + 199, 0},
                                           {100, 16 + 200, 1}, {100, 16 + 200, 0xFFFFFFF0u}, {0x7FFFFFFF, 32, 0}}) {
            std::vector<uint8_t> bd = dataChunk(count, size, offset);
            good.insert(good.end(), bd.begin(), bd.end());
        }
        SNDSTR_chunk(good, SND_CHUNK_END, {});
        std::vector<uint8_t> plays = dcItem(22050, 300, 500);
        int i1 = SND_queuememory(stream, 0, img.data(), 0);
        int i2 = SND_queuememory(stream, 0, good.data(), 0);
        int i3 = SND_queuememory(stream, 0, plays.data(), 0);
        ASSERT_GE(i3, 0);
        int pushedBad = 0;
        for (int k = 0; k < 60 && status(i3) != SND_ITEM_GONE; k++) {
            step(64);
            // A firstBlock of 0 or more means that a block of the item reached the player. The two
            // damaged items must never get that far, while the third one plays to its end.
            for (int i = 0; i < rec->count; i++)
                if (rec->items[i].handle != i3)
                    pushedBad += rec->items[i].firstBlock >= 0;
        }
        EXPECT_EQ(pushedBad, 0) << c.rate << " " << c.channels;
        EXPECT_EQ(status(i1), SND_ITEM_GONE);
        EXPECT_EQ(status(i2), SND_ITEM_GONE);
        EXPECT_EQ(status(i3), SND_ITEM_GONE);
        SND_stopstream(stream);
    }
}

TEST_F(SndStreamTest, FadesAndVolume)
{
    start();
    open();
    // The whole test renders 42 * 220 = 9240 frames, so the 30000 samples cannot run out and
    // silence can only come from the fade.
    std::vector<uint8_t> a = dcItem(22050, 30000, 8000, 1024);
    ASSERT_GE(SND_queuememory(stream, 0, a.data(), 0), 0);
    for (int k = 0; k < 10; k++)
        step(220);
    std::vector<int16_t> loud = step(220);
    EXPECT_GT(std::abs(loud[400]), 1000);
    EXPECT_EQ(SND_fadestream(stream, 200, 0), 0); // 20 ticks
    std::vector<int16_t> out;
    // 220 frames are about one tick, so 30 steps go well past the 20 ticks of the fade.
    for (int k = 0; k < 30; k++) {
        std::vector<int16_t> o = step(220);
        out.insert(out.end(), o.begin(), o.end());
    }
    EXPECT_EQ(out[out.size() - 2], 0);
    EXPECT_EQ(rec->params.volume, 0);
    // The stream kept playing while it was silent, so raising the volume brings the sound back
    // without queueing anything.
    EXPECT_EQ(SND_setstreamvolume(stream, 127), 0);
    std::vector<int16_t> back = step(220);
    EXPECT_GT(std::abs(back[400]), 1000);
    EXPECT_EQ(SND_closestream(stream), 0);
    EXPECT_EQ(SND_closestream(stream), SND_ERR_BAD);
}

TEST_F(SndStreamTest, SlotsAndSizes)
{
    startWith([](SndOptions &o) { o.streamSlots = 2; });
    EXPECT_GT(SND_streamsize(4, 16), 0);
    EXPECT_GT(SND_streamsizeown(4, 16), SND_streamsize(4, 16));
    SndParams p;
    SND_initparams(&p);
    std::vector<std::vector<uint8_t>> blocks(3, std::vector<uint8_t>((size_t)SND_streamsizeown(2, 8) + 32768));
    // A block that is too small is refused without using up a slot: the next call still gets
    // stream 0.
    EXPECT_EQ(SND_openstream(&p, 2, 8, blocks[0].data(), 100), SND_ERR_BAD);
    EXPECT_EQ(SND_openstream(&p, 2, 8, blocks[0].data(), (int)blocks[0].size()), 0);
    EXPECT_EQ(SND_openstream(&p, 2, 8, blocks[1].data(), (int)blocks[1].size()), 1);
    EXPECT_EQ(SND_openstream(&p, 2, 8, blocks[2].data(), (int)blocks[2].size()), SND_ERR_NOSLOT);
    // Both streams share one service hook. It is added once, and it is gone after the last stream
    // closes.
    EXPECT_EQ(SND_lib.serviceHookCount, 1);
    // The library's shutdown would close them; the blocks go first here.
    EXPECT_EQ(SND_closestream(0), 0);
    EXPECT_EQ(SND_closestream(1), 0);
    EXPECT_EQ(SND_lib.serviceHookCount, 0);
}

} // namespace
