// Random scores, made of the score's own settings with values (some out of
// range) taken from the input: a score is refused or compiles into events
// that end exactly with the end event.
// fuzz-runs: 5000
#include "tools/common/seqscore.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The moduli 11 and 9 below are the lengths of these two tables and must change with them.
    static const char *kinds[] = {"bpm",  "program", "volume", "pan", "bend", "ramp",
                                  "note", "melody",  "loop",   "repeat", "end"};
    static const char *keys[] = {"60", "C4", "F#3", "Bb2", "-", ".", "G#9", "200", "x"};
    std::string score;
    // Four bytes make one line of the score, and a tail of one to three bytes is dropped.
    for (size_t i = 0; i + 4 <= size; i += 4) {
        const uint8_t *b = data + i;
        std::string kind = kinds[b[0] % 11];
        // Beats run from 0 to 63.75 in quarters, channels from 0 to 17 and values from -20 to 490;
        // a value byte of 10 gives 0.
        std::string beat = std::to_string(b[1] / 4.0), ch = std::to_string(b[2] % 18);
        std::string v = std::to_string((int)b[3] * 2 - 20);
        if (kind == "bpm")
            score += "bpm " + v + "\n";
        else if (kind == "ramp")
            score += "ramp " + beat + " " + ch + (b[3] & 1 ? " volume " : " bend ") + v + " 64 " + beat + "\n";
        else if (kind == "note")
            score += "note " + beat + " " + ch + " " + keys[b[3] % 9] + "," + keys[b[2] % 9] + " " + beat + "\n";
        else if (kind == "melody")
            score += "melody " + beat + " " + ch + " 0.5 100 " + keys[b[3] % 9] + " " + keys[b[2] % 9] + " " +
                     keys[b[1] % 9] + "\n";
        else
            score += kind + " " + beat + " " + ch + " " + v + "\n";
    }
    // Only SeqScoreError counts as a refusal; any other exception escapes and fails the run.
    try {
        std::vector<uint8_t> seq = seqscore::compile(score);
        size_t at = 0;
        for (;;) {
            // Each event takes at least three bytes, so this check covers the reads below and also
            // catches data with no end event or a last event cut short.
            if (at + 3 > seq.size())
                std::abort();
            int kind = seq[at + 1] & 0xF0;
            if (seq[at + 1] >= 0xF0 && seq[at + 2] == 0x2F)
                break;
            // The status is the event's second byte; these four kinds take four bytes in all, the
            // rest three.
            at += kind == 0x80 || kind == 0x90 || kind == 0xB0 || kind == 0xE0 ? 4 : 3;
        }
        if (at + 3 != seq.size())
            std::abort();
    } catch (const SeqScoreError &) {
    }
    return 0;
}
