// Text scores compiled into the sound library's sequence data (seqmake, and
// sndplay --score). One setting a line, '#' after a space starts a comment;
// times are in beats from the start (decimals allowed), one step of the
// sequence is 10 ms at the normal tempo:
//
//   bpm N                          beats per minute (default 120), before any timed line
//   program BEAT CH SOUND          the channel plays sound SOUND of the bank
//   volume BEAT CH V               channel volume 0..127
//   pan BEAT CH P                  pan 0..127 (64 = centre)
//   bend BEAT CH V                 pitch bend 0..127 (64 = none)
//   ramp BEAT CH volume|bend FROM TO BEATS
//                                  a controller moved in steps of 50 ms
//   note BEAT CH KEYS BEATS [VEL]  KEYS: a key or keys joined by commas, as
//                                  numbers or names (C4 = 60, F#3, Bb2)
//   melody BEAT CH STEP VEL TOKENS...
//                                  one token every STEP beats: a key, '.' a
//                                  rest, '-' holds the note before
//   loop BEAT                      the passage repeated starts here
//   repeat BEAT COUNT              ...ends here and plays COUNT more times
//                                  (what starts at BEAT follows the repeats;
//                                  notes of the passage end by BEAT)
//   end BEAT                       the sequence ends no earlier than this
//
// Channel 9 plays the drum bank when one is given (KEY = the drum sound).
#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

struct SeqScoreError {
    std::string text;
};

namespace seqscore {

struct Event {
    long step;
    int order; // at one step: note offs, the loop or repeat, controllers, note ons, the end
    std::vector<uint8_t> bytes; // status and data
};

// A line without its comment: '#' at the start or after a space (F#3 is a key).
inline std::string uncommented(std::string line)
{
    for (size_t i = 0; i < line.size(); i++)
        if (line[i] == '#' && (i == 0 || std::isspace((unsigned char)line[i - 1]))) {
            line.resize(i);
            break;
        }
    return line;
}

inline double real(const std::string &where, const std::string &s)
{
    char *end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (s.empty() || *end || !std::isfinite(v))
        throw SeqScoreError{where + ": '" + s + "' is not a number"};
    return v;
}

inline int ranged(const std::string &where, const std::string &s, int lo, int hi, const char *what)
{
    double v = real(where, s);
    if (v != std::floor(v) || v < lo || v > hi)
        throw SeqScoreError{where + ": " + what + " '" + s + "' lies outside " + std::to_string(lo) + ".." +
                            std::to_string(hi)};
    return (int)v;
}

// A key: a number 0..127 or a name such as C4 (60), F#3, Bb2.
inline int key(const std::string &where, const std::string &s)
{
    if (!s.empty() && std::isdigit((unsigned char)s[0]))
        return ranged(where, s, 0, 127, "the key");
    static const int semis[7] = {9, 11, 0, 2, 4, 5, 7}; // A..G
    int k = -1;
    size_t i = 0;
    if (!s.empty()) {
        char c = (char)std::toupper((unsigned char)s[0]);
        if (c >= 'A' && c <= 'G') {
            k = semis[c - 'A'];
            i = 1;
            if (i < s.size() && (s[i] == '#' || s[i] == 'b')) {
                k += s[i] == '#' ? 1 : -1;
                i++;
            }
        }
    }
    char *end = nullptr;
    long octave = i < s.size() ? std::strtol(s.c_str() + i, &end, 10) : -99;
    if (i == 0 || i >= s.size() || *end || octave < -1 || octave > 9)
        throw SeqScoreError{where + ": '" + s + "' is not a key (60, C4, F#3, Bb2)"};
    int v = (int)(octave + 1) * 12 + k;
    if (v < 0 || v > 127)
        throw SeqScoreError{where + ": the key '" + s + "' lies outside 0..127"};
    return v;
}

// Compiles a score into sequence data: events of a delay byte (steps to the
// next event), a status and one or two data bytes, the end event last.
inline std::vector<uint8_t> compile(const std::string &text)
{
    double bpm = 120;
    bool timed = false;
    std::vector<Event> events;
    long endStep = 0;
    int loops = 0, repeats = 0;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        lineNo++;
        std::string where = "line " + std::to_string(lineNo);
        std::istringstream ws(uncommented(line));
        std::vector<std::string> w;
        for (std::string t; ws >> t;)
            w.push_back(t);
        if (w.empty())
            continue;
        auto need = [&](size_t n, const char *form) {
            if (w.size() < n)
                throw SeqScoreError{where + ": '" + form + "'"};
        };
        if (w[0] == "bpm") {
            need(2, "bpm N");
            if (timed)
                throw SeqScoreError{where + ": bpm comes before the timed lines"};
            bpm = real(where, w[1]);
            if (bpm < 10 || bpm > 1000)
                throw SeqScoreError{where + ": bpm lies outside 10..1000"};
            continue;
        }
        timed = true;
        need(2, "KIND BEAT ...");
        double beat = real(where, w[1]);
        if (beat < 0 || beat > 100000)
            throw SeqScoreError{where + ": the beat lies outside 0..100000"};
        auto stepOf = [&](double b) { return std::lround(b * 6000.0 / bpm); };
        const long at = stepOf(beat);
        auto add = [&](long step, int order, std::vector<uint8_t> bytes) {
            if (events.size() >= 200000)
                throw SeqScoreError{where + ": more than 200000 events"};
            events.push_back({step, order, std::move(bytes)});
            endStep = std::max(endStep, step);
        };
        auto channel = [&](size_t i) { return ranged(where, w[i], 0, 15, "the channel"); };
        auto value = [&](size_t i) { return ranged(where, w[i], 0, 127, "the value"); };
        if (w[0] == "program") {
            need(4, "program BEAT CH SOUND");
            add(at, 2, {(uint8_t)(0xC0 | channel(2)), (uint8_t)ranged(where, w[3], 0, 254, "the sound")});
        } else if (w[0] == "volume" || w[0] == "pan") {
            need(4, "volume|pan BEAT CH V");
            add(at, 2, {(uint8_t)(0xB0 | channel(2)), (uint8_t)(w[0] == "volume" ? 7 : 10), (uint8_t)value(3)});
        } else if (w[0] == "bend") {
            need(4, "bend BEAT CH V");
            add(at, 2, {(uint8_t)(0xE0 | channel(2)), 0, (uint8_t)value(3)});
        } else if (w[0] == "ramp") {
            need(7, "ramp BEAT CH volume|bend FROM TO BEATS");
            int ch = channel(2), from = value(4), to = value(5);
            if (w[3] != "volume" && w[3] != "bend")
                throw SeqScoreError{where + ": a ramp moves the volume or the bend"};
            long steps = stepOf(real(where, w[6]));
            if (steps < 0)
                throw SeqScoreError{where + ": a ramp's length is not negative"};
            for (long s = 0;; s += 5) {
                long t = std::min(s, steps);
                int v = steps ? (int)std::lround(from + (double)(to - from) * (double)t / (double)steps) : to;
                if (w[3] == "volume")
                    add(at + t, 2, {(uint8_t)(0xB0 | ch), 7, (uint8_t)v});
                else
                    add(at + t, 2, {(uint8_t)(0xE0 | ch), 0, (uint8_t)v});
                if (t == steps)
                    break;
            }
        } else if (w[0] == "note") {
            need(5, "note BEAT CH KEYS BEATS [VEL]");
            int ch = channel(2);
            double len = real(where, w[4]);
            if (len <= 0)
                throw SeqScoreError{where + ": a note lasts more than 0 beats"};
            int vel = w.size() > 5 ? value(5) : 100;
            std::istringstream ks(w[3]);
            for (std::string k; std::getline(ks, k, ',');) {
                int kv = key(where, k);
                add(at, 3, {(uint8_t)(0x90 | ch), (uint8_t)kv, (uint8_t)vel});
                add(std::max(at + 1, stepOf(beat + len)), 0, {(uint8_t)(0x80 | ch), (uint8_t)kv, 0});
            }
        } else if (w[0] == "melody") {
            need(6, "melody BEAT CH STEP VEL TOKENS...");
            int ch = channel(2), vel = value(4);
            double step = real(where, w[3]);
            if (step <= 0)
                throw SeqScoreError{where + ": a melody's step is more than 0 beats"};
            int held = -1;
            double start = 0, len = 0;
            auto flush = [&]() {
                if (held >= 0) {
                    add(stepOf(start), 3, {(uint8_t)(0x90 | ch), (uint8_t)held, (uint8_t)vel});
                    add(std::max(stepOf(start) + 1, stepOf(start + len * 0.95)), 0,
                        {(uint8_t)(0x80 | ch), (uint8_t)held, 0});
                }
                held = -1;
            };
            for (size_t i = 5; i < w.size(); i++) {
                double b = beat + step * (double)(i - 5);
                if (w[i] == "-") {
                    if (held < 0)
                        throw SeqScoreError{where + ": '-' holds no note"};
                    len += step;
                } else {
                    flush();
                    if (w[i] != ".") {
                        held = key(where, w[i]);
                        start = b;
                        len = step;
                    }
                }
            }
            flush();
        } else if (w[0] == "loop") {
            if (loops++)
                throw SeqScoreError{where + ": one loop a score"};
            add(at, 1, {0xB0, 20, 0});
            add(at, 1, {0x00, 0x00}); // the passage's first step
        } else if (w[0] == "repeat") {
            need(3, "repeat BEAT COUNT");
            if (!loops || repeats++)
                throw SeqScoreError{where + ": 'repeat' follows the score's one 'loop'"};
            add(at, 1, {0xB0, 30, (uint8_t)ranged(where, w[2], 0, 254, "the count")});
            add(at, 1, {0x00, 0x00});
        } else if (w[0] == "end") {
            endStep = std::max(endStep, at);
        } else {
            throw SeqScoreError{where + ": unknown setting '" + w[0] + "'"};
        }
    }
    if (loops != repeats)
        throw SeqScoreError{"a 'loop' without its 'repeat'"};
    std::stable_sort(events.begin(), events.end(), [](const Event &a, const Event &b) {
        return a.step != b.step ? a.step < b.step : a.order < b.order;
    });
    if (events.empty() || events.front().step > 0)
        events.insert(events.begin(), Event{0, 0, {0x00, 0x00}});
    // The end event; the player ends a sequence as soon as nothing sounds
    // and the end is next, so a pause before it is held by an event that
    // does nothing.
    if (endStep > events.back().step)
        events.push_back({endStep, 4, {0x00, 0x00}});
    events.push_back({endStep, 4, {0xFF, 0x2F}});
    std::vector<uint8_t> out;
    for (size_t i = 0; i < events.size(); i++) {
        long gap = i + 1 < events.size() ? events[i + 1].step - events[i].step : 0;
        // A gap over 255 steps is bridged by events that do nothing.
        bool first = true;
        while (first || gap > 0) {
            uint8_t d = (uint8_t)std::min(gap, 255L);
            out.push_back(d);
            if (first)
                out.insert(out.end(), events[i].bytes.begin(), events[i].bytes.end());
            else
                out.insert(out.end(), {0x00, 0x00});
            gap -= d;
            first = false;
        }
    }
    return out;
}

} // namespace seqscore
