// The sequence player: tempo, loops, the note table, the end and handles.
#include "sndtest.h"

#include "sound/library/sndseq.h"

namespace {

// Renders until n more library ticks have run.
void ticks(int n)
{
    // Ticks fall on multiples of 16 frames and lie more than 200 frames apart, so rendering 16 at
    // a time runs at most one tick per call and the loop stops right after the wanted one.
    int16_t out[32];
    uint32_t target = SND_lib.ticks + (uint32_t)n;
    while (SND_lib.ticks < target)
        SND_render(out, 16);
}

// Event builders: delay, status, data (and the fourth byte).
void ev(std::vector<uint8_t> &s, int delay, int status, int a, int b = -1)
{
    // The delay is stored as a single byte, so it can be at most 255 steps. Leaving out b gives an
    // event of three bytes.
    s.push_back((uint8_t)delay);
    s.push_back((uint8_t)status);
    s.push_back((uint8_t)a);
    if (b >= 0)
        s.push_back((uint8_t)b);
}
void endOf(std::vector<uint8_t> &s) { ev(s, 0, 0xFF, 0x2F); }

class SeqTest : public SndTest {
protected:
    // The sequencer is set up after the library has started and the bank is loaded. The region is
    // long enough that a note keeps sounding until something stops it.
    void SetUp() override
    {
        SndTest::SetUp();
        start(24);
        load({{dcRegion(1000000, 100)}});
        ASSERT_EQ(SND_initsequencer(), 0);
    }
    int playData(const std::vector<uint8_t> &data, int tempoPercent = 100)
    {
        SndParams p;
        SND_initparams(&p);
        // 4096 stands for normal speed: 200 percent gives 8192 and 50 percent gives 2048.
        p.tempoMul = (uint16_t)(tempoPercent * 4096 / 100);
        return SND_playsequence(&p, data.data(), data.size(), bank, -1);
    }
    uint32_t steps(int h) { return SND_sequencerecord(h)->steps; }
    // Ticks until the sequence stops (at most limit).
    int ticksToStop(int h, int limit = 2000)
    {
        int n = 0;
        // A negative status means that the handle no longer names a running sequence. The limit
        // keeps a sequence that never ends from hanging the test.
        while (SND_sequencestatus(h) >= 0 && n < limit) {
            ticks(1);
            n++;
        }
        return n;
    }
    std::vector<SndSeqNote> notesOf(int h)
    {
        std::vector<SndSeqNote> out;
        for (int i = 0; i < SND_SEQNOTES; i++)
            if (SND_sequencenotes()[i].slot == (h & 15))
                out.push_back(SND_sequencenotes()[i]);
        return out;
    }
};

} // namespace

TEST_F(SeqTest, TempoSetsTheStepsRunPerTick)
{
    std::vector<uint8_t> data;
    // 200 events one step apart outlast the 39 steps that the fastest case runs, so no case
    // reaches the end marker while it is measured.
    for (int i = 0; i < 200; i++)
        ev(data, 1, 0xA0, 0); // events without an action
    endOf(data);
    struct Case {
        int tempo;
        uint32_t after10;
    } cases[] = {{100, 10}, {200, 19}, {50, 5}};
    for (const Case &c : cases) {
        int h = playData(data, c.tempo);
        ASSERT_GE(h, 0);
        ticks(10);
        EXPECT_EQ(steps(h), c.after10) << "tempo " << c.tempo;
        ticks(10);
        // At 200 percent the first ten ticks run 19 steps, but the next ten run the full 20, which
        // makes 39. The other two tempos give 20 and 10.
        EXPECT_EQ(steps(h), c.after10 + (uint32_t)(c.tempo / 10)) << "tempo " << c.tempo;
        SND_stopsequence(h);
    }
}

TEST_F(SeqTest, LoopEndValuePlaysThePassageThatManyMoreTimes)
{
    auto looped = [](int count) {
        std::vector<uint8_t> s;
        ev(s, 0, 0xC0, 0);       // program 0
        ev(s, 0, 0xB0, 20, 0);   // loop start
        ev(s, 1, 0x90, 60, 100); // a note of one step
        ev(s, 1, 0x80, 60, 0);
        ev(s, 0, 0xB0, 30, count);
        endOf(s);
        return s;
    };
    auto once = looped(0), four = looped(3);
    int t0 = ticksToStop(playData(once));
    int t3 = ticksToStop(playData(four));
    EXPECT_LT(t0, 10);
    // Taking the difference of the two runs cancels the ticks spent on starting and ending, so
    // only the extra passes are left: 6 ticks at one step per tick.
    EXPECT_EQ(t3 - t0, 3 * 2); // three more passes of two steps
}

TEST_F(SeqTest, NoteTableHoldsRepeatedKeysAndNoteOffReleasesTheFirst)
{
    std::vector<uint8_t> s;
    ev(s, 0, 0xC0, 0);
    ev(s, 1, 0x90, 60, 90);
    ev(s, 1, 0x90, 60, 80);
    ev(s, 1, 0x80, 61, 0); // not held: nothing changes
    ev(s, 1, 0x80, 60, 0);
    // The long delay keeps the sequence running after the note-off, so that its entries in the
    // table can still be looked at.
    ev(s, 50, 0xA0, 0);
    endOf(s);
    int h = playData(s);
    ticks(3); // both note-ons and the note-off of a key not held
    auto held = notesOf(h);
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].held, 90);
    EXPECT_EQ(held[1].held, 80);
    int first = held[0].voice, second = held[1].voice;
    EXPECT_EQ(SND_voicegone(first), 0);
    ticks(1);
    auto after = notesOf(h);
    // A release marks the entry with -1 and leaves it in the table. Of two notes on the same key
    // the earlier one goes first, and the second keeps sounding.
    EXPECT_EQ(after[0].held, -1);
    EXPECT_EQ(after[1].held, 80);
    EXPECT_EQ(SND_voicegone(first), 1); // no release point: the release stops it
    EXPECT_EQ(SND_voicegone(second), 0);
}

TEST_F(SeqTest, TheEndWaitsForSoundingNotes)
{
    std::vector<uint8_t> s;
    ev(s, 0, 0xC0, 0);
    ev(s, 1, 0x90, 64, 127);
    endOf(s);
    int h = playData(s);
    ticks(20);
    // The end marker came in the same step as the note, so 20 ticks later only the sounding voice
    // keeps the sequence alive. Stopping that voice from outside must be noticed as well.
    ASSERT_EQ(SND_sequencestatus(h), SND_SEQ_PLAYING);
    int voice = notesOf(h).at(0).voice;
    SND_stopvoice(voice);
    ticks(3);
    EXPECT_EQ(SND_sequencestatus(h), SND_ERR_BAD); // stopped: the slot is free again
}

TEST_F(SeqTest, DataEndsAndTruncatedEventsEndTheSequence)
{
    std::vector<std::vector<uint8_t>> bodies = {
        {},                        // nothing after the header
        {1, 0xA0, 0},              // no end marker
        {1, 0xA0, 0, 1, 0x90, 60}, // a note-on cut short
    };
    for (auto body : bodies) {
        // The other tests pass bare events, so these four leading bytes are optional for the
        // player.
        std::vector<uint8_t> data = {'M', 'I', 'D', 'x'};
        data.insert(data.end(), body.begin(), body.end());
        int h = playData(data);
        ASSERT_GE(h, 0);
        EXPECT_LT(ticksToStop(h), 5);
        // The cut-short note-on must not start a note from bytes past the end of the data.
        EXPECT_TRUE(notesOf(h).empty());
    }
}

TEST_F(SeqTest, HandlesSlotsFadesAndPause)
{
    std::vector<uint8_t> s;
    ev(s, 0, 0xC0, 0);
    ev(s, 1, 0x90, 60, 127);
    ev(s, 200, 0xA0, 0);
    ev(s, 200, 0xA0, 0);
    endOf(s);
    std::vector<int> handles;
    for (int i = 0; i < SND_SEQUENCES; i++)
        handles.push_back(playData(s));
    EXPECT_EQ(playData(s), SND_ERR_NOSLOT);
    // A handle holds more than its slot number. Setting bit 4, or adding 32, keeps the same low
    // four bits but must still be refused.
    for (int h : {-1, handles[3] | 16, handles[3] + 32})
        EXPECT_EQ(SND_stopsequence(h), SND_ERR_BAD) << h;
    EXPECT_EQ(SND_stopsequence(handles[3]), 0);
    EXPECT_EQ(SND_sequencestatus(handles[3]), SND_ERR_BAD);
    int again = playData(s);
    EXPECT_EQ(again & 15, handles[3] & 15);
    // The freed slot is used again under a new handle, so the old handle cannot reach the new
    // sequence.
    EXPECT_NE(again, handles[3]);
    for (int h : handles)
        SND_stopsequence(h);

    int h = playData(s);
    ticks(2);
    EXPECT_EQ(SND_pausesequence(h), 0);
    EXPECT_EQ(SND_sequencestatus(h), SND_SEQ_PAUSED);
    EXPECT_TRUE(notesOf(h).empty()); // the paused notes' voices stopped
    uint32_t at = steps(h);
    ticks(5);
    EXPECT_EQ(steps(h), at);
    SND_resumesequence(h);
    EXPECT_EQ(SND_fadesequence(h, 10, 64), 0);
    EXPECT_EQ(SND_sequencestatus(h), SND_SEQ_FADING);
    // The fade takes 10 ticks; two more make sure that it is over and the status is back to
    // playing.
    ticks(12);
    EXPECT_EQ(SND_sequencevolume(h), 64);
    EXPECT_EQ(SND_sequencestatus(h), SND_SEQ_PLAYING);
    SND_fadesequence(h, 4, -1); // below 0: the sequence stops
    EXPECT_LE(ticksToStop(h), 5);
}

TEST_F(SeqTest, ShutdownClosesTheSequencer)
{
    std::vector<uint8_t> s;
    ev(s, 0, 0xC0, 0);
    ev(s, 1, 0x90, 60, 127);
    ev(s, 100, 0xA0, 0);
    endOf(s);
    ASSERT_GE(playData(s), 0);
    ticks(2);
    SND_shutdown();
    // After the shutdown the answer is that the library is not started, even with null parameters.
    EXPECT_EQ(SND_playsequence(nullptr, s.data(), s.size(), 0, -1), SND_ERR_NOTSTARTED);
}
