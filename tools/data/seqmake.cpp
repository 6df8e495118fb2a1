// seqmake: writes sequence data from text scores, and the crowd-reaction and
// chant tables built of them.
//
//   seqmake score SCORE.txt OUT.seq      one score (see tools/seqscore.h)
//   seqmake crowd DESC.txt OUTDIR        crowd.inf and crowd.cat
//   seqmake chants DESC.txt OUTDIR [BANKDIR]
//                                        chant.inf, chant.cat and chant.ovm
//   seqmake list FILE.seq                prints a sequence's events
//
// The crowd description lists the reactions in order: 'event N' starts
// reaction N (numbers from 0 without gaps), each 'sample' ... 'endsample'
// block inside is one score the reaction may play. crowd.inf: the reaction
// count e (16-bit) at 0, from 6 the e + 1 first-sample indices (16-bit),
// from 2e + 8 the 32-bit offsets of the scores in crowd.cat.
//
// The chant description: 'ovm SCORE.txt' (the sequence every chant bank
// plays) and 'chant BANK.bnk [generic]' a chant, banks found in BANKDIR
// (default: the description's folder). chant.inf: the bank size s (32-bit;
// the largest bank's), the chant count c (16-bit), c flag words (0x4000:
// generic); chant.cat: every bank padded to s.
#include "cmn/bytes.h"
#include "sound/library/sndbank.h"
#include "tools/common/seqscore.h"
#include "tools/common/toolfile.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An upper limit for each single bank, in bytes. It is a multiple of 4, so rounding an accepted
// bank up to 4 bytes can't push it past the limit.
constexpr uint32_t CHANT_BUFFER = 102400; // the game's chant buffer
constexpr uint16_t CHANT_GENERIC = 0x4000;

void usage(FILE *to)
{
    std::fprintf(to, "usage: seqmake score SCORE.txt OUT.seq\n"
                     "       seqmake crowd DESC.txt OUTDIR\n"
                     "       seqmake chants DESC.txt OUTDIR [BANKDIR]\n"
                     "       seqmake list FILE.seq\n"
                     "\n"
                     "score   compiles a text score (bpm, program, volume, pan, bend, ramp, note,\n"
                     "        melody, loop, repeat, end lines; times in beats) into sequence data\n"
                     "crowd   writes crowd.inf and crowd.cat: 'event N' lines, each followed by\n"
                     "        'sample' ... 'endsample' score blocks\n"
                     "chants  writes chant.inf, chant.cat and chant.ovm: 'ovm SCORE.txt' and\n"
                     "        'chant BANK.bnk [generic]' lines; banks are read from BANKDIR\n"
                     "list    prints the events of sequence data, one a line\n");
}

// Reads the whole file unchanged. A file that can't be opened throws, as the other helpers do, and
// main turns the error into a message and status 1.
std::string readText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw SeqScoreError{"cannot read " + path};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives the base for relative names. "a/b.txt" gives "a" and "b.txt" gives "."; "/b.txt" gives an
// empty string, which still works because callers append "/" themselves.
std::string folderOf(const std::string &path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

void writeOut(const std::string &path, const std::vector<uint8_t> &data)
{
    if (!TOOL_writeFile(path, data))
        throw SeqScoreError{"cannot write " + path};
}

// Splits a line at white space after its comment is removed, so a blank or comment-only line gives
// an empty list and no word is ever empty.
std::vector<std::string> words(const std::string &line)
{
    std::istringstream ws(seqscore::uncommented(line));
    std::vector<std::string> w;
    for (std::string t; ws >> t;)
        w.push_back(t);
    return w;
}

// Reads the description line by line with one state, inSample: outside a block the lines are
// settings, inside they are collected as score text. Both files are built in memory and written
// only after the whole description has been accepted.
void crowd(const std::string &descPath, const std::string &outDir)
{
    std::istringstream in(readText(descPath));
    std::vector<std::vector<std::vector<uint8_t>>> events;
    std::string line, score;
    bool inSample = false;
    int lineNo = 0, scoreLine = 0;
    while (std::getline(in, line)) {
        lineNo++;
        std::vector<std::string> w = words(line);
        std::string where = descPath + ": line " + std::to_string(lineNo);
        // This comes before the settings are looked at, so a line inside a block is score text
        // even if it starts with "event" or "sample"; only "endsample" gets out.
        if (inSample) {
            if (!w.empty() && w[0] == "endsample") {
                // The score is compiled apart from the description, so its errors are thrown again
                // with the description's name and the line where the score begins.
                try {
                    events.back().push_back(seqscore::compile(score));
                } catch (const SeqScoreError &e) {
                    throw SeqScoreError{descPath + ": the score from line " + std::to_string(scoreLine) + ", " +
                                        e.text};
                }
                inSample = false;
            } else {
                // Blank and comment lines are kept too, so line k of the score stays line
                // scoreLine + k - 1 of the description.
                score += line + "\n";
            }
            continue;
        }
        if (w.empty())
            continue;
        if (w[0] == "event") {
            // The number is compared as text with the count so far: after events 0 and 1 only "2"
            // is accepted, not "02" or a repeated "1".
            if (w.size() < 2 || w[1] != std::to_string(events.size()))
                throw SeqScoreError{where + ": 'event " + std::to_string(events.size()) + "' comes next"};
            events.emplace_back();
        } else if (w[0] == "sample") {
            if (events.empty())
                throw SeqScoreError{where + ": a sample belongs to an event"};
            inSample = true;
            score.clear();
            scoreLine = lineNo + 1;
        } else {
            throw SeqScoreError{where + ": unknown setting '" + w[0] + "'"};
        }
    }
    if (inSample)
        throw SeqScoreError{descPath + ": a sample without 'endsample'"};
    if (events.empty())
        throw SeqScoreError{descPath + ": no events"};
    size_t e = events.size(), samples = 0;
    for (auto &ev : events)
        samples += ev.size();
    // Sample indices are stored in 16 bits, and the closing index equals the total, so the total
    // itself must fit.
    if (samples > 65535)
        throw SeqScoreError{descPath + ": too many samples"};
    // Two events with 1 and 2 samples take 4 + 8 + 12 = 24 bytes: indices 0, 1 and 3 at 6, 8 and
    // 10, then offsets at 12, 16 and 20. Bytes 2 to 5 stay zero.
    std::vector<uint8_t> inf(2 * e + 8 + 4 * samples, 0), cat;
    bytes::putLE16(inf.data(), (uint16_t)e);
    size_t index = 0;
    for (size_t k = 0; k < e; k++) {
        bytes::putLE16(inf.data() + 6 + 2 * k, (uint16_t)index);
        for (auto &s : events[k]) {
            // The offset is taken before the score is appended, so it marks where that score
            // starts.
            bytes::putLE32(inf.data() + 2 * e + 8 + 4 * index, (uint32_t)cat.size());
            cat.insert(cat.end(), s.begin(), s.end());
            index++;
        }
    }
    // The extra index closes the last event: event k has entry k + 1 minus entry k samples, and an
    // event without samples has two equal entries.
    bytes::putLE16(inf.data() + 6 + 2 * e, (uint16_t)index);
    writeOut(outDir + "/crowd.inf", inf);
    writeOut(outDir + "/crowd.cat", cat);
    std::printf("%s: %zu crowd reactions, %zu samples, crowd.cat %zu bytes\n", outDir.c_str(), e, samples, cat.size());
}

// Collects banks and flags in step, entry k of each belonging to chant k, then pads the banks to
// one size. Nothing is written until every padded bank has been checked, so a bad bank leaves the
// old output files as they were.
void chants(const std::string &descPath, const std::string &outDir, const std::string &bankDir)
{
    std::istringstream in(readText(descPath));
    std::vector<std::vector<uint8_t>> banks;
    std::vector<uint16_t> flags;
    std::vector<uint8_t> ovm;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        lineNo++;
        std::vector<std::string> w = words(line);
        std::string where = descPath + ": line " + std::to_string(lineNo);
        if (w.empty())
            continue;
        if (w[0] == "ovm" && w.size() == 2) {
            // The score is looked up beside the description, the banks below in bankDir; a name
            // starting with "/" is used as it stands. A later 'ovm' line replaces an earlier one.
            std::string path = w[1][0] == '/' ? w[1] : folderOf(descPath) + "/" + w[1];
            try {
                ovm = seqscore::compile(readText(path));
            } catch (const SeqScoreError &e) {
                throw SeqScoreError{path + ": " + e.text};
            }
        } else if (w[0] == "chant" && (w.size() == 2 || (w.size() == 3 && w[2] == "generic"))) {
            std::vector<uint8_t> bank;
            std::string path = w[1][0] == '/' ? w[1] : bankDir + "/" + w[1];
            if (!TOOL_readFile(path, bank))
                throw SeqScoreError{where + ": cannot read " + path};
            // Checked here as well as after padding, so that a bad bank is reported with its line
            // and path.
            if (bank.empty() || SND_validatebank(bank.data(), bank.size(), nullptr) != 0)
                throw SeqScoreError{where + ": " + path + " is not a sound bank"};
            if (bank.size() > CHANT_BUFFER)
                throw SeqScoreError{where + ": " + path + " is larger than the chant buffer (" +
                                    std::to_string(CHANT_BUFFER) + " bytes)"};
            banks.push_back(bank);
            flags.push_back(w.size() == 3 ? CHANT_GENERIC : 0);
        } else {
            throw SeqScoreError{where + ": expected 'ovm SCORE.txt' or 'chant BANK.bnk [generic]'"};
        }
    }
    if (ovm.empty() || banks.empty())
        throw SeqScoreError{descPath + ": an 'ovm' line and at least one chant are needed"};
    size_t s = 0;
    // Each size is rounded up to a multiple of 4 before the largest is taken: banks of 1001 and
    // 900 bytes give s = 1004.
    for (auto &b : banks)
        s = std::max(s, (b.size() + 3) & ~(size_t)3);
    std::vector<uint8_t> inf(6 + 2 * banks.size()), cat;
    bytes::putLE32(inf.data(), (uint32_t)s);
    bytes::putLE16(inf.data() + 4, (uint16_t)banks.size());
    for (size_t k = 0; k < banks.size(); k++) {
        bytes::putLE16(inf.data() + 6 + 2 * k, flags[k]);
        // With all banks s bytes long, chant k starts at k * s in chant.cat and no offset table is
        // needed.
        banks[k].resize(s, 0);
        // The game registers exactly s bytes: the padded bank must load.
        if (SND_validatebank(banks[k].data(), s, nullptr) != 0)
            throw SeqScoreError{descPath + ": chant " + std::to_string(k) + " does not load padded to " +
                                std::to_string(s) + " bytes"};
        cat.insert(cat.end(), banks[k].begin(), banks[k].end());
    }
    writeOut(outDir + "/chant.inf", inf);
    writeOut(outDir + "/chant.cat", cat);
    writeOut(outDir + "/chant.ovm", ovm);
    std::printf("%s: %zu chants of %zu bytes, chant.ovm %zu bytes\n", outDir.c_str(), banks.size(), s, ovm.size());
}

// Walks the events from the start, keeping at as the byte position and step as the time. It
// changes nothing and stops at an end event or when no whole event is left.
void list(const std::string &path)
{
    std::vector<uint8_t> d;
    if (!TOOL_readFile(path, d))
        throw SeqScoreError{"cannot read " + path};
    size_t at = 0;
    long step = 0;
    while (at + 3 <= d.size()) {
        int status = d[at + 1], kind = status & 0xF0;
        // Byte 0 is a time, byte 1 the status, then come one or two data bytes. Notes on and off,
        // controls and bends have two; the rest, including a status below 0x80, take three bytes
        // in all.
        size_t n = kind == 0x80 || kind == 0x90 || kind == 0xB0 || kind == 0xE0 ? 4 : 3;
        // The loop guarantees only three bytes, so a four-byte event cut short at the end is
        // dropped here before its last byte is read.
        if (at + n > d.size())
            break;
        const uint8_t *e = d.data() + at;
        std::printf("%6ld ", step);
        if (status >= 0xF0 && e[2] == 0x2F) {
            std::printf("end\n");
            return;
        }
        int ch = status & 15;
        switch (status < 0x80 ? 0 : kind) {
        case 0x80: std::printf("off     ch %2d key %d\n", ch, e[2]); break;
        case 0x90: std::printf("on      ch %2d key %d velocity %d\n", ch, e[2], e[3]); break;
        case 0xB0: std::printf("control ch %2d %d = %d\n", ch, e[2], e[3]); break;
        case 0xC0: std::printf("program ch %2d sound %d\n", ch, e[2]); break;
        // The two bytes form one value, low part first, shown in steps of 128: bytes 0 and 64 make
        // 8192 and print 64.
        case 0xE0: std::printf("bend    ch %2d %d\n", ch, (e[2] + e[3] * 128) / 128); break;
        default: std::printf("-\n"); break;
        }
        // The time byte is the wait after this event, so it is added once the line is printed:
        // with 24 here, the next event shows a step 24 higher.
        step += e[0];
        at += n;
    }
    // Reached when the data stops without an end event; the listing still counts as a success.
    std::printf("%6ld (the data ends)\n", step);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        usage(stdout);
        return 0;
    }
    // An empty command matches none of the branches, so a call without arguments falls through to
    // the usage text. Each branch also checks its argument count, so a wrong count ends there too.
    std::string cmd = argc >= 2 ? argv[1] : "";
    try {
        if (cmd == "score" && argc == 4) {
            std::vector<uint8_t> seq = seqscore::compile(readText(argv[2]));
            writeOut(argv[3], seq);
            std::printf("%s: sequence, %zu bytes\n", argv[3], seq.size());
        } else if (cmd == "crowd" && argc == 4) {
            crowd(argv[2], argv[3]);
        } else if (cmd == "chants" && (argc == 4 || argc == 5)) {
            chants(argv[2], argv[3], argc == 5 ? argv[4] : folderOf(argv[2]));
        } else if (cmd == "list" && argc == 3) {
            list(argv[2]);
        } else {
            usage(stderr);
            return 2;
        }
    } catch (const SeqScoreError &e) {
        std::fprintf(stderr, "seqmake: %s\n", e.text.c_str());
        return 1;
    }
    return 0;
}
