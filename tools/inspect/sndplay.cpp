// sndplay: plays a sound of a bank through the sound library and writes
// what the mixer made to a wave file; scans wave or raw files.
//
//   sndplay --bank B --sound N [--key K] [--velocity V] [--volume V] [--pan P]
//           [--release S] [--seconds S] [--wav OUT] [--dump]
//   sndplay --bank B --sound N --device [--seconds S] [--release S]
//   sndplay --stream FILE [--seconds S] [--wav OUT] [--device]
//   sndplay --score FILE --bank B [--seconds S] [--wav OUT]
//   sndplay --stadium SECONDS [--wav OUT]
//   sndplay --scan FILE [--raw RATE,CH] [--onset]
//   sndplay --line N [--take T] [--home ID] [--away ID] [--seconds S] [--wav OUT]
//   sndplay --name ID [--row R] [--seconds S] [--wav OUT]
//
// The library runs on its manual output at 22050 Hz stereo, through the
// real tick schedule (100 ticks per second of output); with --device it
// runs its mixer thread on the sound device instead.
#include "cmn/asyncfile.h"
#include "cmn/config.h"
#include "cmn/filesys.h"
#include "data/matchsetup.h"
#include "pc/timer.h"
#include "shell/datapath.h"
#include "shell/display.h"
#include "shell/options.h"
#include "sound/audcht.h"
#include "sound/audcrd.h"
#include "sound/audmus.h"
#include "sound/audrain.h"
#include "sound/audspc.h"
#include "sound/audsys.h"
#include "sound/library/snd.h"
#include "sound/library/sndbank.h"
#include "sound/library/sndout.h"
#include "sound/library/sndseq.h"
#include "sound/library/sndstream.h"
#include "sound/library/sndvoice.h"
#include "sound/srm.h"
#include "tools/common/seqscore.h"
#include "tools/common/toolfile.h"
#include "tools/common/wavfile.h"

#include "pc/thread.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The help text goes to standard output when it was asked for (exit code 0) and to standard error
// after a mistake on the command line (exit code 2).
void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: sndplay --bank B --sound N [--key K] [--velocity V] [--volume V] [--pan P]\n"
                 "               [--release S] [--seconds S] [--wav OUT] [--dump] [--device]\n"
                 "       sndplay --stream FILE [--seconds S] [--wav OUT] [--device]\n"
                 "       sndplay --score FILE --bank B [--seconds S] [--wav OUT]\n"
                 "       sndplay --stadium SECONDS [--wav OUT]\n"
                 "       sndplay --scan FILE [--raw RATE,CH] [--onset]\n"
                 "       sndplay --line N [--take T] [--home ID] [--away ID] [--seconds S] [--wav OUT]\n"
                 "       sndplay --name ID [--row R] [--seconds S] [--wav OUT]\n"
                 "\n"
                 "Plays sound N of bank B through the sound library (22050 Hz stereo, the real\n"
                 "tick schedule) for S seconds (default 2) and writes the output to OUT.\n"
                 "  --key, --velocity, --volume  0..127 (60, 127, 127)\n"
                 "  --pan P        pan position 0..127 (64 = centre), as an azimuth\n"
                 "  --release S    release the voice S seconds in\n"
                 "  --device       play on the sound device through the mixer thread (SDL audio;\n"
                 "                 SDL_AUDIODRIVER=disk writes the output to a file) and print\n"
                 "                 the write-ahead the output settled on\n"
                 "  --stream FILE  play an audio stream file (see sndstream) to its end, at most\n"
                 "                 S seconds, and print the item's progress\n"
                 "  --score FILE   play sequence data (a text score when FILE ends in .txt, see\n"
                 "                 seqmake) on the sounds of bank B, channel 9 on the same bank's\n"
                 "                 drums, to its end or at most S seconds (default 120)\n"
                 "  --stadium S    render S seconds of the stadium from the build's match sound\n"
                 "                 data: the crowd and its loop in the rain, a cheer at 3 s, a chant\n"
                 "                 from 11 s, applause at 18 s (each step printed)\n"
                 "  --dump         print each voice started: slot, handle, group, leader, pitch\n"
                 "                 ratio (4096 = the data's own rate) and final volume\n"
                 "  --scan FILE    print RMS (dB below full scale) and peak of every 100 ms of a\n"
                 "                 16-bit wave file, or of raw 16-bit samples with --raw RATE,CH;\n"
                 "                 with --onset the windows start at the first sound\n"
                 "  --line N       speaks take T (default 0) of commentary line N through the\n"
                 "                 game's speech player from the build's data/audio/spc (the\n"
                 "                 teams --home and --away, default 11 and 1, for the lines\n"
                 "                 that name them) and prints the take and its length\n"
                 "  --name ID      speaks player ID's name, row R (0 plain, 1 excited)\n");
}

// Prints a level table of 16-bit samples. A non-empty `raw` text means the file has no header and
// is read as plain samples in the given format; otherwise WAV_read supplies rate, channels and
// samples. Both ways fill the same WavData, so the code after them is shared. The samples of every
// channel of a window go into one RMS and one peak. Returns 2 for a bad --raw value and 1 when the
// file cannot be read.
int scan(const std::string &path, const std::string &raw, bool onset)
{
    WavData w;
    if (!raw.empty()) {
        int rate = 0, ch = 0;
        // The channel count divides the sample count below, so zero must be refused before the
        // file is read.
        if (std::sscanf(raw.c_str(), "%d,%d", &rate, &ch) != 2 || rate <= 0 || ch < 1 || ch > 8) {
            std::fprintf(stderr, "sndplay: --raw takes RATE,CH\n");
            return 2;
        }
        std::vector<uint8_t> b;
        if (!TOOL_readFile(path, b)) {
            std::fprintf(stderr, "sndplay: cannot read %s: %s\n", path.c_str(), TOOL_readError().c_str());
            return 1;
        }
        w.rate = rate;
        w.channels = ch;
        // An odd last byte and the samples of an incomplete last frame are dropped: 11 bytes in
        // stereo give 5 samples, then 4, which is 2 frames.
        size_t n = b.size() / 2;
        n -= n % (size_t)ch;
        w.samples.resize(n);
        // Low byte first, whatever the byte order of the machine; the cast to int16_t brings back
        // the sign.
        for (size_t i = 0; i < n; i++)
            w.samples[i] = (int16_t)(b[2 * i] | (b[2 * i + 1] << 8));
    } else {
        std::string why;
        if (!WAV_read(path, w, why)) {
            std::fprintf(stderr, "sndplay: %s\n", why.c_str());
            return 1;
        }
    }
    if (onset) {
        // Windows from the first frame that is not silent.
        size_t first = 0;
        // Silent means exactly zero here; the smallest non-zero sample in any channel ends the
        // search. Input that is zero throughout runs to the end and leaves no windows to print.
        while (first < w.samples.size() && w.samples[first] == 0)
            first++;
        // Cutting has to happen on a frame boundary, or the channels would swap places. In stereo,
        // a first sound at sample 7 goes back to sample 6, the start of frame 3.
        first -= first % (size_t)w.channels;
        // Printed before the samples are erased, because it is the place in the input; the times
        // in the table count from the onset.
        std::printf("onset at %.4f s\n", (double)(first / (size_t)w.channels) / w.rate);
        w.samples.erase(w.samples.begin(), w.samples.begin() + (std::ptrdiff_t)first);
    }
    // A window is a tenth of a second in whole frames, 2205 at 22050 Hz. The division rounds down
    // (1102 at 11025 Hz), which is why the time column is worked out from the frame index and not
    // from the row number.
    size_t frames = w.samples.size() / (size_t)w.channels, window = (size_t)w.rate / 10;
    std::printf("%s: %d Hz, %d channels, %.2f s\n", path.c_str(), w.rate, w.channels, (double)frames / w.rate);
    std::printf("  time     rms dB   peak\n");
    for (size_t f = 0; f < frames; f += window) {
        // The last window may be shorter than the others. The RMS divides by the samples really in
        // it, so a short tail does not read too quiet.
        size_t end = f + window < frames ? f + window : frames;
        double sum = 0;
        int peak = 0;
        for (size_t i = f * (size_t)w.channels; i < end * (size_t)w.channels; i++) {
            // Widened to int first, so that the absolute value of -32768 is 32768 and does not
            // overflow.
            int s = w.samples[i];
            sum += (double)s * s;
            peak = std::abs(s) > peak ? std::abs(s) : peak;
        }
        double rms = std::sqrt(sum / (double)((end - f) * (size_t)w.channels));
        // Full scale is 32768, so an RMS of 16384 prints as -6.0 dB. Silence has no logarithm and
        // is given a fixed floor of -120 dB.
        double db = rms > 0 ? 20 * std::log10(rms / 32768.0) : -120.0;
        std::printf("%6.1f  %7.1f  %5d\n", (double)f / w.rate, db, peak);
    }
    return 0;
}

// Reads a decimal option value and ends the program with exit code 2 when it is not one in lo..hi,
// so callers use the result without a check.
int number(const char *opt, const char *v, int lo, int hi)
{
    char *end = nullptr;
    long n = std::strtol(v, &end, 10);
    // `end == v` catches text without any digits, `*end` catches trailing characters such as the x
    // in 12x. A number too large for strtol comes back as the limit of long and fails the range
    // test.
    if (end == v || *end || n < lo || n > hi) {
        std::fprintf(stderr, "sndplay: %s takes %d..%d\n", opt, lo, hi);
        std::exit(2);
    }
    return (int)n;
}

// Lets the mixer thread play until the output has rendered the frames (or
// the device has stalled for twice the time), then stops the library.
// Starts the sound library on a heap of its own (and the sequencer when asked)
// and loads the bank image read from `bank`: its slot, or -1 with the reason
// printed and the library shut down again.
int startWithBank(std::vector<uint8_t> &heap, const std::string &bank, const std::vector<uint8_t> &image,
                  bool sequencer)
{
    // The vector belongs to the caller because the library goes on working in it after this
    // function returns. It has to stay alive and unresized until SND_shutdown.
    heap.assign(204800, 0);
    int r = SND_init(heap.data(), (int)heap.size(), 0);
    if (r >= 0 && sequencer)
        r = SND_initsequencer();
    if (r < 0) {
        std::fprintf(stderr, "sndplay: the sound library did not start (%d)\n", r);
        return -1;
    }
    int slot = -1;
    // The load itself gives no reason for a failure, so the image is validated once more just to
    // get the text for the message. `why` starts as an empty string so that it can be printed even
    // if the validation sets nothing.
    if (SND_loadbank(&slot, image.data(), image.size()) < 0) {
        const char *why = "";
        SND_validatebank(image.data(), image.size(), &why);
        std::fprintf(stderr, "sndplay: %s does not load: %s\n", bank.c_str(), why);
        SND_shutdown();
        return -1;
    }
    return slot;
}

// The main thread renders nothing here: it looks every 5 ms at how many frames the mixer thread
// has made. `releaseAt` is a frame count, UINT64_MAX for no release; the release goes out at the
// first look that finds it reached, so it can come slightly late, unlike the exact one of the
// manual output. The library is shut down on both ways out, and a stall returns 1.
int playOnDevice(int handle, size_t total, uint64_t releaseAt)
{
    auto start = std::chrono::steady_clock::now();
    // Twice the playing time and 2 s on top for the device to start: 2 s of sound may take 6 s of
    // real time.
    double limit = 2.0 * (double)total / 22050 + 2;
    bool released = false;
    for (;;) {
        uint64_t done = SND_renderedframes();
        // Tested before the end of playing, so a release that falls due in the same look as the
        // last frame is still sent.
        if (!released && done >= releaseAt) {
            SND_releasevoice(handle);
            released = true;
        }
        if (done >= total)
            break;
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > limit) {
            std::fprintf(stderr, "sndplay: the device played %.2f s of %.2f s\n", (double)done / 22050,
                         (double)total / 22050);
            SND_shutdown();
            return 1;
        }
        THREAD_sleep(5);
    }
    SND_lock();
    // Copied under the lock so that the figures belong to one moment of the mixer thread, and
    // before SND_shutdown ends the state they describe.
    SndOutputState st = SND_outstate;
    SND_unlock();
    SND_shutdown();
    // The starting write-ahead is computed here and not read from the output state. The integer
    // division comes first: 22050 / 800 is 27, times 16 gives 432 frames.
    std::printf("device: %.2f s played; ring %d frames, write-ahead %d frames (started at %d, ceiling %d), "
                "%u passes\n",
                (double)total / 22050, st.ring, st.writeAhead, 22050 / 800 * 16, st.ceiling, st.outputPasses);
    return 0;
}

// Plays a stream file through a stream of the library until its item has
// ended (or the seconds run out).
int playStream(const std::string &path, double seconds, const std::string &wav, bool device)
{
    std::vector<uint8_t> file;
    if (!TOOL_readFile(path, file) || file.empty()) {
        std::fprintf(stderr, "sndplay: cannot read %s: %s\n", path.c_str(), TOOL_readError().c_str());
        return 1;
    }
    // The output is chosen before the options are asked for, since SND_getoptions is what reports
    // a missing device. The changed options are set before SND_init starts the library.
    SND_setoutput(device ? SND_OUTPUT_DEVICE : SND_OUTPUT_MANUAL);
    SndOptions o;
    if (SND_getoptions(&o) < 0) {
        std::fprintf(stderr, "sndplay: no sound device\n");
        return 1;
    }
    // The frame counts and times below, and the wave file's header, are written for 22050 Hz
    // stereo.
    o.rate = 22050;
    o.channels = 2;
    SND_setoptions(&o);
    std::vector<uint8_t> heap(204800);
    int r = SND_init(heap.data(), (int)heap.size(), 0);
    if (r < 0) {
        std::fprintf(stderr, "sndplay: the sound library did not start (%d)\n", r);
        return 1;
    }
    SndParams p;
    SND_initparams(&p);
    const int items = 4, blocks = 64;
    // The room the library asks for with these item and block counts, plus 262144 bytes on top.
    // Like the heap and the file's bytes, it is a local that outlives SND_shutdown.
    std::vector<uint8_t> block((size_t)SND_streamsizeown(items, blocks) + 0x40000);
    int stream = SND_openstream(&p, items, blocks, block.data(), (int)block.size());
    // The stream's record is looked up only when the stream opened. The whole file is queued from
    // memory as a single chunk list, so no reading from disk happens while it plays.
    int32_t request = stream >= 0 ? STRM_queuememory(SND_streamrecord(stream)->reader, file.data(), (int)file.size(),
                                                     SND_CHUNK_END)
                                  : 0;
    // A missing request is turned into an error code, so the one test below covers a stream that
    // did not open, a file that was not queued and a request that was refused.
    int item = request ? SND_queuerequest(stream, 0, request) : SND_ERR_FAIL;
    if (item < 0) {
        std::fprintf(stderr, "sndplay: the stream does not open (%d, %d)\n", stream, item);
        SND_shutdown();
        return 1;
    }
    size_t total = (size_t)(seconds * 22050), done = 0;
    std::vector<int16_t> out;
    // `last` keeps the status from the latest turn in which the item still existed. Once it is
    // gone its status no longer tells how much was played, and the report takes the milliseconds
    // from `last[1]`.
    int32_t st[4] = {0, 0, 0, 0}, last[4] = {0, 0, 0, 0};
    auto start = std::chrono::steady_clock::now();
    while (done < total) {
        SND_runservices(0);
        SND_getitemstatus(item, st);
        if (st[0] == SND_ITEM_GONE)
            break;
        std::memcpy(last, st, sizeof st);
        // With the device the mixer thread does the rendering, so this loop just follows its frame
        // count. The clock is the second limit, in case the device does not move on.
        if (device) {
            done = (size_t)SND_renderedframes();
            if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds + 2)
                break;
            THREAD_sleep(5);
            continue;
        }
        // A block is 441 frames, two ticks of the 100 per second, and each frame takes two
        // samples. Whole blocks are rendered, so the output can run up to 440 frames past `total`.
        out.resize(2 * (done + 441));
        SND_render(out.data() + 2 * done, 441);
        done += 441;
    }
    SND_closestream(stream);
    SND_shutdown();
    std::printf("%s: item %s after %.2f s; %d ms played when last seen playing\n", path.c_str(),
                st[0] == SND_ITEM_GONE ? "ended" : "still playing", (double)done / 22050, last[1]);
    if (!wav.empty() && !device) {
        if (!WAV_write(wav, 22050, 2, out)) {
            std::fprintf(stderr, "sndplay: cannot write %s\n", wav.c_str());
            return 1;
        }
    }
    // Success means that the item was seen to end. A stream cut off by the seconds, 2 unless
    // --seconds is given, returns 1 even though it played and its wave file was written.
    return st[0] == SND_ITEM_GONE ? 0 : 1;
}

// Plays sequence data (or a text score) on a bank, on the manual output,
// until the sequence ends (and 0.5 s of its last notes' decay) or the
// seconds run out.
int playScore(const std::string &path, const std::string &bank, double seconds, const std::string &wav)
{
    std::vector<uint8_t> data, image;
    if (!TOOL_readFile(path, data) || data.empty()) {
        std::fprintf(stderr, "sndplay: cannot read %s: %s\n", path.c_str(), TOOL_readError().c_str());
        return 1;
    }
    // The compiled sequence replaces the text in `data`, so from here on both kinds of input are
    // the same. A score that does not compile throws, and the message goes out before the library
    // is started.
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".txt") == 0) {
        try {
            data = seqscore::compile(std::string(data.begin(), data.end()));
        } catch (const SeqScoreError &e) {
            std::fprintf(stderr, "sndplay: %s: %s\n", path.c_str(), e.text.c_str());
            return 1;
        }
    }
    if (!TOOL_readFile(bank, image)) {
        std::fprintf(stderr, "sndplay: cannot read %s: %s\n", bank.c_str(), TOOL_readError().c_str());
        return 1;
    }
    SND_setoutput(SND_OUTPUT_MANUAL);
    SndOptions o;
    SND_getoptions(&o);
    o.rate = 22050;
    o.channels = 2;
    SND_setoptions(&o);
    std::vector<uint8_t> heap;
    const int slot = startWithBank(heap, bank, image, true);
    if (slot < 0)
        return 1;
    SndParams p;
    SND_initparams(&p);
    // The same slot is given twice, once for the instruments and once for the drums of channel 9.
    int handle = SND_playsequence(&p, data.data(), data.size(), slot, slot);
    if (handle < 0) {
        std::fprintf(stderr, "sndplay: the sequence does not play (%d)\n", handle);
        SND_shutdown();
        return 1;
    }
    const size_t total = (size_t)(seconds * 22050);
    // SIZE_MAX stands for a sequence that has not ended yet.
    size_t done = 0, endedAt = SIZE_MAX;
    std::vector<int16_t> out;
    // SIZE_MAX is tested before the addition, which would otherwise wrap round to a small number
    // and stop the loop at once. 11025 frames are the half second left for the decay.
    while (done < total && (endedAt == SIZE_MAX || done < endedAt + 11025)) {
        // The last block is cut to fit, so the output never exceeds the limit: 1000 frames are
        // rendered as 441, 441 and 118.
        size_t n = std::min<size_t>(441, total - done);
        out.resize(2 * (done + n));
        SND_render(out.data() + 2 * done, (int)n);
        done += n;
        // The status is asked after each block, so the end is known to within 20 ms: a sequence
        // that ends at frame 1000 is noted at 1323, the end of its block.
        if (endedAt == SIZE_MAX && SND_sequencestatus(handle) < 0)
            endedAt = done;
    }
    SND_shutdown();
    if (endedAt == SIZE_MAX)
        std::printf("%s: %zu bytes of sequence, still playing after %.2f s\n", path.c_str(), data.size(),
                    (double)done / 22050);
    else
        std::printf("%s: %zu bytes of sequence, ended after %.2f s\n", path.c_str(), data.size(),
                    (double)endedAt / 22050);
    if (!wav.empty() && !WAV_write(wav, 22050, 2, out)) {
        std::fprintf(stderr, "sndplay: cannot write %s\n", wav.c_str());
        return 1;
    }
    return 0;
}

// Starts what the game's audio players need: the configuration, the file
// system, the data paths of the build's install folder, the timer in its
// test mode and the audio system on the manual output.
bool startGameAudio(std::vector<uint8_t> &configBlock, std::string &install)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // The install folder is taken from the running program, two levels up, and not from the
    // working folder: /x/bin/sndplay gives /x.
    fs::path exe = fs::canonical("/proc/self/exe", ec);
    install = exe.parent_path().parent_path().string();
    TIMER_testMode(1);
    // The configuration works in the caller's block, so the caller keeps it until stopGameAudio
    // has run.
    if (CONFIG_init(500, configBlock.data(), (int)configBlock.size()) != 1 || FILESYS_init(0, 0, 0) != 1) {
        std::fprintf(stderr, "sndplay: the file system does not start\n");
        return false;
    }
    ASYNCFILE_init(8, 0);
    CONFIG_settext("LANGUAGE", "English");
    CONFIG_settext("CD DRIVE", (install + "/").c_str());
    CONFIG_settext("INSTALL DIR", install.c_str());
    DATAPATH_init();
    SND_setoutput(SND_OUTPUT_MANUAL);
    AUDSYS_initOptions();
    // The top quality level (22050 Hz stereo, what the wave files hold),
    // whatever the machine measured.
    GAME_getHardwareInfo()->cpuMHz = 1000;
    // Comes after the output choice, the options and the processor speed, which decide how the
    // audio system starts. Its outcome is not part of the return value; callers ask
    // AUDSYS_isStarted.
    AUDSYS_init(262144);
    return true;
}

// Goes backwards through the start: the audio system first, then the file services it reads
// through, then the configuration and the timer's test mode.
void stopGameAudio()
{
    AUDSYS_shutdown();
    ASYNCFILE_shutdown();
    FILESYS_shutdown();
    CONFIG_shutdown();
    TIMER_testMode(0);
}

// Speaks a line or a player's name through the game's speech player (the
// match's speech data of the build's data folder) on the manual output, with
// the timer counting 100 ticks a second of output.
int playSpeech(int line, int take, int player, int row, int home, int away, double seconds, const std::string &wav)
{
    // A `player` of 0 or more speaks that player's name and ignores line and take; a negative one
    // speaks the line. The block is declared here so that it outlives stopGameAudio.
    std::vector<uint8_t> configBlock(1 << 18);
    std::string install;
    if (!startGameAudio(configBlock, install))
        return 1;
    // Stays at failure until speech has really been heard in the output.
    int status = 1;
    if (!AUDSYS_isStarted() || !SRM_init()) {
        std::fprintf(stderr, "sndplay: the sound library did not start\n");
    } else {
        for (int c = 0; c < AUDSYS_CATEGORIES; c++)
            AUDSYS_setCategoryVolume(c, 100);
        // The home and away teams reach the speech player through this shared match setup and by
        // no other way, so it is filled before AUDSPC_init and AUDSPC_load. A name needs its
        // player in a squad of one; for a line both squads are empty.
        MATCHSETUP_sides[0].teamId = home;
        MATCHSETUP_sides[1].teamId = away;
        MATCHSETUP_sides[0].squadCount = player >= 0 ? 1 : 0;
        MATCHSETUP_sides[0].squad[0].id = (uint16_t)(player >= 0 ? player : 0);
        MATCHSETUP_sides[1].squadCount = 0;
        AUDSPC_init(nullptr);
        AUDSPC_load(0);
        int queued = 0;
        // Each condition also does the work: the name or the line is queued inside the test, and
        // `queued` stays 0 on every path that prints a message.
        if (!AUDSPC_isLoaded())
            std::fprintf(stderr, "sndplay: no speech in %s/data/audio/spc\n", install.c_str());
        else if (player >= 0 && !(queued = AUDSPC_playName(player, row)))
            std::fprintf(stderr, "sndplay: player %d has no recorded name in row %d\n", player, row);
        else if (player < 0 && !(queued = AUDSPC_playLine(line, take, 1)))
            std::fprintf(stderr, "sndplay: line %d has %d takes; take %d does not play\n", line,
                         AUDSPC_getTakeCount(line), take);
        if (queued) {
            std::vector<int16_t> out;
            const size_t total = (size_t)(seconds * 22050);
            // `first` and `last` are the frames of the first and last non-zero sample; `quiet`
            // counts the frames since the speech player stopped being busy.
            size_t first = SIZE_MAX, last = 0, quiet = 0;
            // Goes on for 25 blocks, half a second, after the player is idle, so the tail of the
            // speech is not cut. Silence while it is still busy does not count.
            while (out.size() / 2 < total && quiet < 11025) {
                // The updates run before the render so that what they start is heard in this very
                // block.
                SRM_update();
                AUDSPC_update();
                SND_runservices(0);
                const size_t at = out.size();
                out.resize(at + 2 * 441);
                SND_render(out.data() + at, 441);
                // 441 frames at 22050 Hz are 20 ms, which is two ticks. Advancing by the output
                // made keeps the game's timer in step with the sound however fast the machine
                // renders.
                TIMER_testAdvance(2);
                for (size_t i = at; i < out.size(); i++)
                    if (out[i]) {
                        // Samples are interleaved in pairs, so the index is halved to a frame:
                        // sample 7 is the right channel of frame 3.
                        first = std::min(first, i / 2);
                        last = i / 2;
                    }
                quiet = AUDSPC_isBusy() ? 0 : quiet + 441;
                // The stream's reader runs on the file system's threads.
                THREAD_sleep(first == SIZE_MAX ? 1 : 0);
            }
            // Both end frames belong to the speech, hence the 1 added. Pauses between them count;
            // silence before and after does not.
            const double length = first == SIZE_MAX ? 0.0 : (double)(last - first + 1) / 22050;
            if (player >= 0)
                std::printf("name of player %d, row %d: %.2f s of speech\n", player, row, length);
            else
                std::printf("line %d take %d of %d: %.2f s of speech\n", line, take, AUDSPC_getTakeCount(line),
                            length);
            status = length > 0 ? 0 : 1;
            if (!wav.empty() && !WAV_write(wav, 22050, 2, out)) {
                std::fprintf(stderr, "sndplay: cannot write %s\n", wav.c_str());
                status = 1;
            }
        }
        // The speech player and the stream manager are freed while the audio system still runs;
        // stopGameAudio follows on this path and on the failed one.
        AUDSPC_free();
        SRM_shutdown();
    }
    stopGameAudio();
    return status;
}

// The stadium's script: (second, what the director does).
struct StadiumStep {
    // Seconds of rendered output, not of real time.
    double at;
    const char *what;
    void (*run)();
};
// The entries have to be in rising order of time, because the player stops looking at the first
// one that is not due. The chant's request counts in sixtieths of a second: 60 is the 1 s fade-in,
// 120 the 2 s fade-out and 300 the 5 s hold of its text.
const StadiumStep stadiumScript[] = {
    {0.0, "the crowd starts, its model at 45%, its loop at 30%, excitement 20%, rain", [] {
         AUDCRD_startCrowd(100);
         AUDCRD_setCrowdLevel(45);
         AUDCRD_setLoopVolume(30);
         AUDCRD_setIntensity(20);
         AUDRAIN_setIntensity(50, 200);
         AUDRAIN_setLevelNow(40);
     }},
    {3.0, "a big cheer: reaction 9 at 100%, excitement 90%", [] {
         AUDCRD_playEvent(9, 100);
         AUDCRD_setIntensity(90);
     }},
    {6.0, "excitement 20%", [] { AUDCRD_setIntensity(20); }},
    {11.0, "a chant: fade-in 1 s, hold 5 s, fade-out 2 s", [] { AUDCHT_request(60, 120, 300, 100); }},
    {18.0, "a save: reaction 8 (applause) at 80%", [] { AUDCRD_playEvent(8, 80); }},
};

// Plays the stadium script through the game's crowd, chant and rain players
// on the build's match sound data (manual output, 100 ticks a second).
int playStadium(double seconds, const std::string &wav)
{
    std::vector<uint8_t> configBlock(1 << 18);
    std::string install;
    if (!startGameAudio(configBlock, install))
        return 1;
    int status = 1;
    if (!AUDSYS_isStarted() || !SRM_init()) {
        std::fprintf(stderr, "sndplay: the sound library did not start\n");
    } else {
        OPTIONS_init();
        OPTIONS_setMatchWeather(OPTIONS_getCurrent(), 1); // rain
        // The players are set up only with the archives open, but the frees at the end run either
        // way.
        bool open = AUDSYS_openArchives(nullptr) != 0;
        if (open) {
            AUDCRD_init(nullptr);
            AUDCRD_initLoop();
            AUDCHT_init(nullptr);
        }
        AUDSYS_freeTempArchive();
        // The crowd's parts at levels that leave the mix room: the model
        // (1), chants (2), reactions (3), rain (4), the loop (9); no music (10).
        const int levels[AUDSYS_CATEGORIES] = {50, 35, 100, 80, 30, 80, 60, 60, 60, 25, 0};
        // The table has one entry for each category. If AUDSYS_CATEGORIES grows, the entries
        // without a value are zero and those categories stay silent.
        for (int c = 0; c < AUDSYS_CATEGORIES; c++)
            AUDSYS_setCategoryVolume(c, levels[c]);
        AUDCRD_checkLoopMode();
        if (!open || !AUDCRD_isLoaded()) {
            std::fprintf(stderr, "sndplay: no stadium sound in %s/data/audio/sndmisc\n", install.c_str());
        } else {
            std::vector<int16_t> out;
            const size_t total = (size_t)(seconds * 22050);
            // Index of the first step not yet run, so each step runs at most once.
            size_t next = 0;
            while (out.size() / 2 < total) {
                double now = (double)(out.size() / 2) / 22050;
                // A loop and not a single test, so that steps that fall due in the same block all
                // run before it is rendered. Steps later than the requested length do not run: 10
                // seconds end before the chant.
                while (next < std::size(stadiumScript) && stadiumScript[next].at <= now) {
                    std::printf("%6.2f s  %s\n", now, stadiumScript[next].what);
                    stadiumScript[next].run();
                    next++;
                }
                // The chant's bank is read on the file system's threads: the
                // render waits for it (up to 2 s), as a game would not notice.
                for (int w = 0; w < 2000 && AUDCHT_state() == 1; w++) {
                    // No frames are rendered and the timer does not move during this wait, so it
                    // leaves no gap in the output. State 1 is the bank still being read; it is
                    // tested again after the update to avoid a needless sleep.
                    SRM_update();
                    AUDCHT_update();
                    if (AUDCHT_state() == 1)
                        THREAD_sleep(1);
                }
                SRM_update();
                AUDSYS_update();
                SND_runservices(0);
                const size_t at = out.size();
                out.resize(at + 2 * 441);
                SND_render(out.data() + at, 441);
                TIMER_testAdvance(2);
                THREAD_sleep(0);
            }
            // This is the length asked for. The output is made of whole blocks and can be a little
            // longer: 0.25 s are 5512 frames, rendered as 13 blocks or 5733 frames.
            std::printf("%.2f s of the stadium rendered\n", (double)total / 22050);
            status = 0;
            if (!wav.empty() && !WAV_write(wav, 22050, 2, out)) {
                std::fprintf(stderr, "sndplay: cannot write %s\n", wav.c_str());
                status = 1;
            }
        }
        // The players let go of their sounds before the archive is freed, the banks unloaded and
        // the stream manager shut down.
        AUDCHT_free();
        AUDCRD_free();
        AUDCRD_freeLoop();
        AUDMUS_emptySlot();
        AUDSYS_freeResArchive();
        SND_lock();
        SND_unloadbank(-1);
        SND_unlock();
        SRM_shutdown();
    }
    stopGameAudio();
    return status;
}

} // namespace

// Reads all options first, then runs the first mode that was asked for, in the order scan, stream,
// stadium, score, speech, single sound. Options that the chosen mode does not use are ignored
// without a message. The exit code is 2 for a wrong command line and 1 for a failure while
// working.
int main(int argc, char **argv)
{
    std::string bank, wav, scanFile, raw, streamFile, scoreFile;
    // -1 marks a value not given, since 0 is a valid sound, pan, line and player.
    int sound = -1, key = 60, velocity = 127, volume = 127, pan = -1;
    int line = -1, take = 0, player = -1, row = 0, home = 11, away = 1;
    // Needed because the default length depends on the mode: 120 s for a score, 30 s for speech, 2
    // s for a stream or a single sound.
    bool secondsGiven = false;
    double seconds = 2, release = -1;
    bool dump = false, device = false, onset = false;
    double stadium = -1;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        // Takes the argument after the current option and moves `i` past it, so the loop does not
        // see it as an option. It must be called just once for each option.
        auto value = [&]() -> const char * {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "sndplay: %s needs a value\n", a.c_str());
                usage(stderr);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--bank") {
            bank = value();
        } else if (a == "--sound") {
            sound = number("--sound", value(), 0, 65535);
        } else if (a == "--key") {
            key = number("--key", value(), 0, 127);
        } else if (a == "--velocity") {
            velocity = number("--velocity", value(), 0, 127);
        } else if (a == "--volume") {
            volume = number("--volume", value(), 0, 127);
        } else if (a == "--pan") {
            pan = number("--pan", value(), 0, 127);
        } else if (a == "--seconds" || a == "--release") {
            double v = std::atof(value());
            // Written as a negated range because atof can return NaN, which fails every comparison
            // and is refused this way.
            if (!(v >= 0 && v <= 600)) {
                std::fprintf(stderr, "sndplay: %s takes 0..600 seconds\n", a.c_str());
                return 2;
            }
            (a == "--seconds" ? seconds : release) = v;
            secondsGiven = secondsGiven || a == "--seconds";
        } else if (a == "--line") {
            line = number("--line", value(), 0, 2030);
        } else if (a == "--take") {
            take = number("--take", value(), 0, 255);
        } else if (a == "--name") {
            player = number("--name", value(), 0, 65535);
        } else if (a == "--row") {
            row = number("--row", value(), 0, 1);
        } else if (a == "--home" || a == "--away") {
            (a == "--home" ? home : away) = number(a.c_str(), value(), 0, 65535);
        } else if (a == "--wav") {
            // The game's file system may change the working folder.
            wav = std::filesystem::absolute(value()).string();
        } else if (a == "--dump") {
            dump = true;
        } else if (a == "--stream") {
            streamFile = value();
        } else if (a == "--stadium") {
            stadium = std::atof(value());
            // Zero is refused here, because the choice of mode below takes a positive value as the
            // sign that --stadium was given.
            if (!(stadium > 0 && stadium <= 600)) {
                std::fprintf(stderr, "sndplay: --stadium takes 0..600 seconds\n");
                return 2;
            }
        } else if (a == "--score") {
            scoreFile = value();
        } else if (a == "--onset") {
            onset = true;
        } else if (a == "--device") {
            device = true;
        } else if (a == "--scan") {
            scanFile = value();
        } else if (a == "--raw") {
            raw = value();
        } else {
            std::fprintf(stderr, "sndplay: unknown option %s\n", a.c_str());
            usage(stderr);
            return 2;
        }
    }
    if (!scanFile.empty())
        return scan(scanFile, raw, onset);
    if (!streamFile.empty())
        return playStream(streamFile, seconds, wav, device);
    if (stadium > 0)
        return playStadium(stadium, wav);
    if (!scoreFile.empty()) {
        if (bank.empty()) {
            std::fprintf(stderr, "sndplay: --score needs --bank\n");
            return 2;
        }
        return playScore(scoreFile, bank, secondsGiven ? seconds : 120, wav);
    }
    if (line >= 0 || player >= 0)
        return playSpeech(line, take, player, row, home, away, secondsGiven ? seconds : 30, wav);
    if (bank.empty() || sound < 0) {
        usage(stderr);
        return 2;
    }
    std::vector<uint8_t> image;
    if (!TOOL_readFile(bank, image)) {
        std::fprintf(stderr, "sndplay: cannot read %s: %s\n", bank.c_str(), TOOL_readError().c_str());
        return 1;
    }
    SND_setoutput(device ? SND_OUTPUT_DEVICE : SND_OUTPUT_MANUAL);
    SndOptions o;
    // On the device output this call doubles as the test for a device, ahead of the heap and the
    // bank.
    int probe = SND_getoptions(&o);
    if (probe < 0) {
        std::fprintf(stderr, "sndplay: no sound device (%d)\n", probe);
        return 1;
    }
    o.rate = 22050;
    o.channels = 2;
    SND_setoptions(&o);
    std::vector<uint8_t> heap;
    const int slot = startWithBank(heap, bank, image, false);
    if (slot < 0)
        return 1;
    SndParams p;
    SND_initparams(&p);
    p.key = (uint8_t)key;
    p.velocity = (uint8_t)velocity;
    p.volume = (uint8_t)volume;
    // Without --pan the azimuth stays as SND_initparams set it.
    if (pan >= 0)
        p.azimuth = SND_pantable[pan];
    int handle = SND_playsound(slot, sound, &p);
    if (handle < 0) {
        std::fprintf(stderr, "sndplay: sound %d does not play (%d)\n", sound, handle);
        SND_shutdown();
        return 1;
    }
    if (dump) {
        std::printf("played sound %d key %d: handle %d\n", sound, key, handle);
        std::printf("slot  handle  group  leader  ratio  volume  channels\n");
        // One sound can start several voices, so the whole table is searched. Free slots and those
        // without a valid handle are skipped.
        for (int s = 0; s < SND_lib.voiceSlots; s++) {
            const SndVoice &v = SND_lib.voices[s];
            if (v.state == 0 || v.handle < 0)
                continue;
            std::printf("%4d  %6d  %5d  %6d  %5d  %6d  %8d\n", s, v.handle, v.group, v.leader, v.outputRatio,
                        v.finalVolume, v.channels);
        }
    }
    size_t total = (size_t)(seconds * 22050);
    // This path writes no wave file, so --wav has no effect together with --device.
    if (device)
        return playOnDevice(handle, total, release >= 0 ? (uint64_t)(release * 22050) : UINT64_MAX);
    size_t releaseAt = release >= 0 ? (size_t)(release * 22050) : (size_t)-1;
    // The length is known beforehand, so the buffer is made in one go; what the loop renders fills
    // it exactly.
    std::vector<int16_t> out(2 * total);
    size_t done = 0;
    while (done < total) {
        size_t n = total - done < 441 ? total - done : 441;
        // Shortens a block so that the next one begins on the release frame. With --release 0.03
        // the release is at frame 661: blocks of 441 and 220 lead up to it. Once `done` stands on
        // that frame, `n` keeps its full size; a block of 0 frames would never move on.
        if (releaseAt != (size_t)-1 && done <= releaseAt && releaseAt < done + n)
            n = releaseAt > done ? releaseAt - done : n;
        // The release is sent before the block that starts on its frame, so 0 releases the voice
        // before anything is rendered. A release at or past the end of the output is not reached.
        if (done == releaseAt)
            SND_releasevoice(handle);
        SND_render(out.data() + 2 * done, (int)n);
        done += n;
    }
    // The shutdown's return value is the peak use of the heap in percent, so it can be printed
    // only after the library has stopped.
    int peak = SND_shutdown();
    if (dump)
        std::printf("library heap: %d%% at its peak\n", peak);
    if (!wav.empty()) {
        if (!WAV_write(wav, 22050, 2, out)) {
            std::fprintf(stderr, "sndplay: cannot write %s\n", wav.c_str());
            return 1;
        }
        std::printf("%s: %.2f s, 22050 Hz stereo\n", wav.c_str(), (double)total / 22050);
    }
    return 0;
}
