// sndbank: writes and lists sound banks.
//
//   sndbank build OUT.bnk DESC.txt
//   sndbank list BANK
//
// A description holds sounds and their regions, one setting a line:
//
//   sound 0                      starts sound 0 (numbers may leave gaps)
//   region                       starts a region of the current sound
//   rootkey 60                   any region tag by name, with its value
//   envelope 5 127 40 100 60 0   lists: envelope (ticks level pairs),
//   vollfo 127 100 ...           vollfo, pitchlfo (signed bytes),
//   volcurve ... / bendcurve ... 128-value curves
//   codec adpcm                  adpcm (10), pcm16 (0) or pcm8 (9)
//   sample tone freq=440 seconds=1 amp=0.5 attack=0.01 release=0.2
//                                one channel of sample data per line
//
// Recipes: tone (freq, wave=sine|square|saw), noise (seed), burst (a
// decaying noise burst through a low-pass at cutoff Hz), crowd (a seamless
// loop of noise in a band from low to cutoff Hz, swelling at swell Hz: rain
// and wind), babble (people talking, calling or cheering: voices=, pitch=,
// syllables=, vowel=, shout=, bend=, low=, cutoff=, swell=, loop=), sweep (from, to
// Hz), claps (applause: rate= claps a second, cutoff=), chant (a crowd
// singing: notes= keys joined by commas, '-' holds, '.' rests, beat=
// seconds, voices=, vowel=a|o|e), wav (file= relative to the description,
// channel=). Every recipe
// takes seconds, amp (0..1) and the amplitude envelope attack= and
// release= in seconds. The region's rate (default 22050) is the sample rate.
#include "cmn/bytes.h"
#include "sound/library/sndbank.h"
#include "tools/common/sndencode.h"
#include "tools/common/toolfile.h"
#include "tools/common/wavfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: sndbank build OUT.bnk DESC.txt\n"
                 "       sndbank list BANK\n"
                 "\n"
                 "build  writes a sound bank from a description: 'sound N' and 'region' lines,\n"
                 "       region tags by name (rootkey 60, priority 50, loopstart 100, ...), lists\n"
                 "       (envelope, vollfo, pitchlfo, volcurve, bendcurve), 'codec adpcm|pcm16|pcm8'\n"
                 "       and one 'sample RECIPE key=value...' line per channel; recipes tone, noise,\n"
                 "       burst, crowd, babble, sweep, claps, chant, wav; each with seconds=, amp=, attack=,\n"
                 "       release=.\n"
                 "list   prints every sound, its regions and tags, and whether the library would\n"
                 "       load the bank.\n");
}

const std::map<std::string, int> intTags = {
    {"lowkey", 1}, {"highkey", 2}, {"lowvel", 3}, {"highvel", 4}, {"priority", 6}, {"rootkey", 7},
    {"release", 8}, {"bendrange", 10}, {"pan", 12}, {"randpan", 13}, {"level", 14}, {"randlevel", 15},
    {"finetune", 16}, {"randpitch", 17}, {"send", 19}, {"envlevel", 28}, {"vollforandom", 31},
    {"pitchlfodepth", 34}, {"pitchlforandom", 35}, {"soundrandpitch", 36}, {"rate", 132},
    {"loopstart", 134}, {"loopend", 135}, {"route", 140}, {"oldroute", 161}};

const std::map<int, const char *> tagNames = {
    {1, "lowkey"}, {2, "highkey"}, {3, "lowvel"}, {4, "highvel"}, {6, "priority"}, {7, "rootkey"},
    {8, "release"}, {9, "envpoints"}, {10, "bendrange"}, {12, "pan"}, {13, "randpan"}, {14, "level"},
    {15, "randlevel"}, {16, "finetune"}, {17, "randpitch"}, {18, "volcurve"}, {19, "send"}, {20, "extra"},
    {23, "bendcurve"}, {25, "envelope"}, {28, "envlevel"}, {29, "vollfo"}, {30, "vollfolength"},
    {31, "vollforandom"}, {32, "pitchlfo"}, {33, "pitchlfolength"}, {34, "pitchlfodepth"},
    {35, "pitchlforandom"}, {36, "soundrandpitch"}, {37, "spare37"}, {128, "spare128"}, {130, "channels"},
    {132, "rate"}, {133, "count"}, {134, "loopstart"}, {135, "loopend"}, {136, "data0"}, {137, "data1"},
    {138, "dataaddress"}, {140, "route"}, {148, "data2"}, {149, "data3"}, {160, "codec"}, {161, "oldroute"}};

struct Region {
    std::vector<std::pair<int, long>> ints; // in the order given
    std::map<int, std::vector<uint8_t>> tables; // data tags: 18, 23, 25, 29, 32
    int codec = 10;
    int rate = 22050;
    std::vector<std::vector<int16_t>> channels;
};

struct Sound {
    std::vector<Region> regions;
};

struct Error {
    std::string text;
};

[[noreturn]] void fail(const std::string &where, const std::string &what) { throw Error{where + ": " + what}; }

long toInt(const std::string &where, const std::string &s)
{
    char *end = nullptr;
    long v = std::strtol(s.c_str(), &end, 0);
    if (s.empty() || *end)
        fail(where, "'" + s + "' is not a number");
    return v;
}

double toReal(const std::string &where, const std::string &s)
{
    char *end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (s.empty() || *end)
        fail(where, "'" + s + "' is not a number");
    return v;
}

// A band-pass resonator (unit gain at its centre), its coefficients set
// whenever the sound it shapes moves on.
struct Resonator {
    double b0 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    void tune(double fc, double q, int rate)
    {
        const double w0 = 6.283185307179586 * fc / rate, alpha = std::sin(w0) / (2 * q), a0 = 1 + alpha;
        b0 = alpha / a0;
        b2 = -alpha / a0;
        a1 = -2 * std::cos(w0) / a0;
        a2 = (1 - alpha) / a0;
    }
    double run(double in)
    {
        const double y = b0 * in + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = in;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// People: voices= talkers (1..64), each a voice at its own pitch (about
// pitch= Hz, half of them an octave-ish higher) speaking syllables (about
// syllables= a second) on vowels (vowel=any|a|e|i|o|u), each syllable a
// buzz of the vocal folds through the vowel's three resonances after a
// short breath of a consonant, with pauses between words. shout= (0..1)
// holds the vowels longer and louder and raises the pitch, as a crowd does
// when it cheers; bend= moves the pitch by that many semitones over the
// sound (a groan falls, a cheer rises). The sum is kept in the band low=
// .. cutoff= Hz, swells at swell= Hz, and is set to a fixed loudness (-12
// dBFS before amp=) with its rare peaks rounded off; loop=1 blends the last
// 0.2 s into the start so that it loops without a seam.
template <class Noise>
std::vector<double> babble(const std::string &where, std::map<std::string, std::string> &kv, size_t n, int rate,
                           Noise &noise)
{
    auto real = [&](const char *k, double def) { return kv.count(k) ? toReal(where, kv[k]) : def; };
    const int voices = (int)real("voices", 24);
    const double pitch = real("pitch", 130), perSecond = real("syllables", 4.5), shout = real("shout", 0);
    const double bend = real("bend", 0), cutoff = real("cutoff", 4000), low = real("low", 100);
    const double swell = real("swell", 0.3);
    const bool loop = real("loop", 0) != 0;
    const std::string vowel = kv.count("vowel") ? kv["vowel"] : "any";
    if (voices < 1 || voices > 64 || pitch < 40 || pitch > 600 || perSecond <= 0.5 || perSecond > 12 || shout < 0 ||
        shout > 1)
        fail(where, "babble needs 1..64 voices=, pitch= in 40..600, syllables= in (0.5, 12] and shout= in 0..1");
    // The vowels' first three resonances (Hz), a e i o u and two between.
    static const double formants[7][3] = {{730, 1090, 2440}, {530, 1840, 2480}, {300, 2200, 2950}, {570, 840, 2410},
                                          {320, 900, 2250},  {660, 1720, 2410}, {520, 1190, 2390}};
    const std::string names = "aeiou";
    int only = -1;
    if (vowel != "any") {
        if (vowel.size() != 1 || names.find(vowel[0]) == std::string::npos)
            fail(where, "vowel is any, a, e, i, o or u");
        only = (int)names.find(vowel[0]);
    }
    auto uniform = [&]() { return noise() * 0.5 + 0.5; };
    const double tau = 6.283185307179586;
    const size_t fade = loop ? std::min(n / 2, (size_t)(0.2 * rate)) : 0;
    const size_t total = n + fade;
    std::vector<double> sum(total, 0.0);
    for (int v = 0; v < voices; v++) {
        const bool high = (v & 1) != 0;
        const double f0 = pitch * (high ? 1.7 : 1.0) * std::pow(2.0, (uniform() - 0.5) * 0.6);
        const double scale = high ? 1.15 : 1.0; // shorter throats, higher resonances
        const double level = 0.5 + uniform(); // near and far
        Resonator r[3];
        double ph = uniform(), tilt = 0, breath = 0;
        size_t i = (size_t)(uniform() * rate / perSecond); // everyone starts at his own time
        while (i < total) {
            // One syllable: its length, vowel, pitch and loudness.
            const double len = (0.6 + 0.8 * uniform()) * (1 + 2.5 * shout) / perSecond;
            const size_t count = (size_t)(len * rate) + 1, onset = (size_t)(0.03 * rate);
            const int k = only >= 0 ? only : (int)(uniform() * 6.999);
            for (int j = 0; j < 3; j++)
                r[j].tune(formants[k][j] * scale * (0.94 + 0.12 * uniform()), 5 + 3 * j, rate);
            const double lift = std::pow(2.0, (1.5 * (uniform() - 0.5) + 7 * shout * uniform()) / 12);
            const double loud = level * (0.6 + 0.4 * uniform()) * (1 + shout);
            const bool stop = uniform() < 0.7; // a consonant before the vowel
            for (size_t t = 0; t < count && i + t < total; t++) {
                const size_t at = i + t;
                const double u = (double)t / (double)count;
                // Rise and fall of the syllable, the pitch gliding down in it.
                const double env = std::sin(3.141592653589793 * std::min(1.0, u * (shout > 0 ? 1.0 : 1.3)));
                const double glide = std::pow(2.0, bend * (double)at / (double)total / 12.0) * lift * (1 - 0.06 * u);
                ph += f0 * glide / rate;
                ph -= std::floor(ph);
                // The folds' buzz with its high frequencies falling away.
                tilt += 0.35 * ((2 * ph - 1) - tilt);
                breath += 0.6 * (noise() - breath);
                double src = tilt + (0.08 + 0.25 * shout) * breath;
                if (stop && t < onset)
                    src = noise() * (1 - (double)t / (double)onset) * 0.8;
                const double y = r[0].run(src) + 0.7 * r[1].run(src) + 0.35 * r[2].run(src);
                sum[at] += loud * env * y;
            }
            i += count;
            // Between words, now and then, a breath.
            if (uniform() < 0.3 * (1 - shout))
                i += (size_t)((0.1 + 0.4 * uniform()) * rate);
        }
    }
    // The band, the swell, then a fixed loudness.
    const double c = 1 - std::exp(-tau * cutoff / rate), cl = 1 - std::exp(-tau * low / rate);
    double a = 0, b = 0, ph1 = 0.13, ph2 = 0.71, power = 0;
    for (double &s : sum) {
        a += c * (s - a);
        b += cl * (a - b);
        ph1 += swell / rate;
        ph2 += 1.7 * swell / rate;
        s = (a - b) * (0.8 + 0.12 * std::sin(tau * ph1) + 0.08 * std::sin(tau * ph2));
        power += s * s;
    }
    const double gain = 0.25 / std::sqrt(power / (double)std::max<size_t>(total, 1) + 1e-12);
    std::vector<double> x(n);
    for (size_t i = 0; i < n; i++) {
        double s = sum[i];
        if (i < fade)
            s = s * (double)i / (double)fade + sum[n + i] * (1 - (double)i / (double)fade);
        s *= gain;
        x[i] = 0.9 * std::tanh(s / 0.9);
    }
    return x;
}

// One channel of samples from a recipe.
std::vector<int16_t> synthesize(const std::string &where, const std::vector<std::string> &words, int rate,
                                const std::string &descDir)
{
    std::map<std::string, std::string> kv;
    for (size_t i = 2; i < words.size(); i++) {
        size_t eq = words[i].find('=');
        if (eq == std::string::npos)
            fail(where, "expected key=value, got '" + words[i] + "'");
        kv[words[i].substr(0, eq)] = words[i].substr(eq + 1);
    }
    auto real = [&](const char *k, double def) { return kv.count(k) ? toReal(where, kv[k]) : def; };
    const std::string &recipe = words[1];
    std::vector<double> x;
    if (recipe == "wav") {
        if (!kv.count("file"))
            fail(where, "wav needs file=");
        std::string path = kv["file"];
        if (!path.empty() && path[0] != '/')
            path = descDir + "/" + path;
        WavData w;
        std::string why;
        if (!WAV_read(path, w, why))
            fail(where, why);
        int ch = (int)real("channel", 0);
        if (ch < 0 || ch >= w.channels)
            fail(where, "the wave file has no channel " + std::to_string(ch));
        for (size_t i = ch; i < w.samples.size(); i += (size_t)w.channels)
            x.push_back(w.samples[i] / 32768.0);
    } else {
        double seconds = real("seconds", 1.0);
        if (seconds <= 0 || seconds > 60)
            fail(where, "seconds must lie in (0, 60]");
        size_t n = (size_t)(seconds * rate);
        x.resize(n);
        uint32_t seed = (uint32_t)real("seed", 1);
        auto noise = [&seed]() {
            seed = seed * 1664525u + 1013904223u;
            return (double)(int32_t)seed / 2147483648.0;
        };
        const double tau = 6.283185307179586;
        if (recipe == "tone") {
            double f = real("freq", 440);
            std::string wave = kv.count("wave") ? kv["wave"] : "sine";
            for (size_t i = 0; i < n; i++) {
                double ph = std::fmod(f * (double)i / rate, 1.0);
                if (wave == "sine")
                    x[i] = std::sin(tau * ph);
                else if (wave == "square")
                    x[i] = ph < 0.5 ? 0.8 : -0.8;
                else if (wave == "saw")
                    x[i] = 2 * ph - 1;
                else
                    fail(where, "wave is sine, square or saw");
            }
        } else if (recipe == "noise") {
            for (size_t i = 0; i < n; i++)
                x[i] = noise();
        } else if (recipe == "burst") {
            double cutoff = real("cutoff", 2000);
            double c = 1 - std::exp(-tau * cutoff / rate), y = 0;
            for (size_t i = 0; i < n; i++) {
                y += c * (noise() - y);
                x[i] = 3 * y * std::exp(-5.0 * (double)i / (double)n);
            }
        } else if (recipe == "crowd") {
            // Many voices: noise through a band (low .. cutoff Hz) whose
            // level swells at about swell Hz; the last 0.2 s are blended
            // into the start so that the sound loops without a seam.
            double cutoff = real("cutoff", 1800), low = real("low", 150), swell = real("swell", 0.4);
            double c = 1 - std::exp(-tau * cutoff / rate), cl = 1 - std::exp(-tau * low / rate);
            size_t fade = std::min(n / 2, (size_t)(0.2 * rate));
            std::vector<double> y(n + fade);
            double a = 0, b = 0, ph1 = 0.13, ph2 = 0.71, walk = 0;
            for (size_t i = 0; i < y.size(); i++) {
                a += c * (noise() - a);
                b += cl * (a - b);
                walk += 0.0005 * (noise() - walk * 0.01);
                ph1 += swell / rate;
                ph2 += 1.7 * swell / rate;
                double g = 0.75 + 0.15 * std::sin(tau * ph1) + 0.1 * std::sin(tau * ph2) + 0.05 * std::tanh(walk);
                y[i] = 4 * (a - b) * g;
            }
            for (size_t i = 0; i < n; i++)
                x[i] = i < fade ? y[i] * (double)i / (double)fade + y[n + i] * (1 - (double)i / (double)fade) : y[i];
        } else if (recipe == "babble") {
            x = babble(where, kv, n, rate, noise);
        } else if (recipe == "sweep") {
            double f0 = real("from", 200), f1 = real("to", 2000), ph = 0;
            for (size_t i = 0; i < n; i++) {
                double f = f0 * std::pow(f1 / f0, (double)i / (double)n);
                ph += f / rate;
                x[i] = std::sin(tau * std::fmod(ph, 1.0));
            }
        } else if (recipe == "claps") {
            // Applause: short bright noise bursts at random times, about
            // rate= a second, each at its own level; the last 0.2 s are
            // blended into the start, so that it loops.
            double perSecond = real("rate", 60), cutoff = real("cutoff", 3500);
            if (perSecond <= 0 || perSecond > 2000)
                fail(where, "claps' rate lies in (0, 2000]");
            size_t fade = std::min(n / 2, (size_t)(0.2 * rate)), clap = (size_t)(0.012 * rate) + 1;
            std::vector<double> y(n + fade, 0.0);
            double c = 1 - std::exp(-tau * cutoff / rate);
            size_t count = (size_t)(perSecond * (double)y.size() / rate);
            for (size_t k = 0; k < count; k++) {
                size_t at = (size_t)((noise() * 0.5 + 0.5) * (double)(y.size() - 1));
                double level = 0.4 + 0.6 * (noise() * 0.5 + 0.5), lp = 0, prev = 0;
                for (size_t i = 0; i < clap * 3 && at + i < y.size(); i++) {
                    lp += c * (noise() - lp);
                    double hp = lp - prev; // the clap's snap: high frequencies only
                    prev = lp;
                    y[at + i] += 2.5 * level * hp * std::exp(-(double)i / (double)clap);
                }
            }
            for (size_t i = 0; i < n; i++)
                x[i] = i < fade ? y[i] * (double)i / (double)fade + y[n + i] * (1 - (double)i / (double)fade) : y[i];
        } else if (recipe == "chant") {
            // A crowd singing: voices= singers, each a buzz at the notes=
            // keys (one every beat= seconds, '-' holds, '.' rests) with its
            // own timing, tuning and vibrato, through the vowel's two
            // resonances (vowel= a, o, e), over a murmur of the crowd.
            std::vector<std::string> keys;
            {
                std::string list = kv.count("notes") ? kv["notes"] : "60";
                std::istringstream ks(list);
                for (std::string k; std::getline(ks, k, ',');)
                    keys.push_back(k);
            }
            double beat = real("beat", 0.4);
            int voices = (int)real("voices", 12);
            if (beat <= 0.05 || voices < 1 || voices > 64)
                fail(where, "chant needs beat= above 0.05 and 1..64 voices=");
            std::string vowel = kv.count("vowel") ? kv["vowel"] : "a";
            double f1 = vowel == "o" ? 500 : vowel == "e" ? 450 : 750, f2 = vowel == "o" ? 900 : vowel == "e" ? 1900 : 1200;
            if (vowel != "a" && vowel != "o" && vowel != "e")
                fail(where, "vowel is a, o or e");
            // The pitch (Hz, 0: silent) of every beat.
            std::vector<double> pitch;
            double held = 0;
            for (const std::string &k : keys) {
                if (k == "-") {
                    pitch.push_back(held);
                } else if (k == ".") {
                    held = 0;
                    pitch.push_back(-1);
                } else {
                    held = 440.0 * std::pow(2.0, (toReal(where, k) - 69) / 12.0);
                    pitch.push_back(held);
                }
            }
            std::vector<double> dry(n, 0.0);
            for (int v = 0; v < voices; v++) {
                double lag = 0.04 * (noise() * 0.5 + 0.5), tune = std::pow(2.0, 0.25 * noise() / 12.0);
                double vib = 4.5 + noise(), ph = 0, vph = noise();
                for (size_t i = 0; i < n; i++) {
                    double t = (double)i / rate - lag;
                    long b = t < 0 ? -1 : (long)(t / beat);
                    if (b < 0 || b >= (long)pitch.size() || pitch[(size_t)b] <= 0)
                        continue;
                    // The syllable: a soft start on a new note, none on a held one.
                    bool fresh = b == 0 || pitch[(size_t)b - 1] != pitch[(size_t)b] || keys[(size_t)b] != "-";
                    double into = t - (double)b * beat;
                    double env = fresh ? std::min(1.0, into / 0.03) : 1.0;
                    bool last = b + 1 >= (long)pitch.size() || keys[(size_t)b + 1] != "-";
                    if (last)
                        env *= std::min(1.0, (beat - into) / 0.05);
                    double f = pitch[(size_t)b] * tune * (1 + 0.006 * std::sin(tau * vph));
                    vph += vib / rate;
                    ph = std::fmod(ph + f / rate, 1.0);
                    dry[i] += env * (2 * ph - 1) / std::sqrt((double)voices);
                }
            }
            // Two resonances (band-pass filters) make the vowel.
            auto band = [&](double fc, double q, const std::vector<double> &in) {
                Resonator r;
                r.tune(fc, q, rate);
                std::vector<double> out(in.size());
                for (size_t i = 0; i < in.size(); i++)
                    out[i] = r.run(in[i]);
                return out;
            };
            std::vector<double> r1 = band(f1, 4, dry), r2 = band(f2, 5, dry);
            double murmur = 0, mc = 1 - std::exp(-tau * 1200 / rate);
            for (size_t i = 0; i < n; i++) {
                murmur += mc * (noise() - murmur);
                x[i] = 1.6 * r1[i] + 1.0 * r2[i] + 0.15 * dry[i] + 0.25 * murmur;
            }
            // Many voices carry: normalised, and rounded off softly so that
            // the phrase is loud without its peaks.
            double peak = 1e-9;
            for (double v : x)
                peak = std::max(peak, std::fabs(v));
            for (double &v : x)
                v = std::tanh(2.0 * v / peak) / std::tanh(2.0);
        } else {
            fail(where, "unknown recipe '" + recipe + "' (tone, noise, burst, crowd, babble, sweep, claps, chant, wav)");
        }
    }
    double amp = real("amp", recipe == "wav" ? 1.0 : 0.5);
    size_t attack = (size_t)(real("attack", 0) * rate), release = (size_t)(real("release", 0) * rate);
    std::vector<int16_t> out(x.size());
    for (size_t i = 0; i < x.size(); i++) {
        double g = amp;
        if (attack && i < attack)
            g *= (double)i / (double)attack;
        if (release && i + release > x.size())
            g *= (double)(x.size() - i) / (double)release;
        double v = std::round(x[i] * g * 32767.0);
        out[i] = (int16_t)(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
    }
    return out;
}

std::vector<uint8_t> signedBytes(const std::string &where, const std::vector<std::string> &w, size_t from)
{
    std::vector<uint8_t> out;
    for (size_t i = from; i < w.size(); i++) {
        long v = toInt(where, w[i]);
        if (v < -128 || v > 255)
            fail(where, "a table value outside -128..255");
        out.push_back((uint8_t)v);
    }
    return out;
}

std::map<int, Sound> parse(const std::string &path)
{
    std::ifstream in(path);
    if (!in)
        throw Error{"cannot read " + path};
    std::string dir = path.find('/') == std::string::npos ? "." : path.substr(0, path.find_last_of('/'));
    std::map<int, Sound> sounds;
    Sound *sound = nullptr;
    Region *region = nullptr;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        lineNo++;
        std::string where = path + ":" + std::to_string(lineNo);
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream ls(line);
        std::vector<std::string> w;
        for (std::string t; ls >> t;)
            w.push_back(t);
        if (w.empty())
            continue;
        const std::string &k = w[0];
        if (k == "sound") {
            if (w.size() != 2)
                fail(where, "sound takes a number");
            long n = toInt(where, w[1]);
            if (n < 0 || n > 4095)
                fail(where, "sound numbers are 0..4095");
            if (sounds.count((int)n))
                fail(where, "sound " + w[1] + " given twice");
            sound = &sounds[(int)n];
            region = nullptr;
            continue;
        }
        if (!sound)
            fail(where, "a line before the first 'sound'");
        if (k == "region") {
            sound->regions.emplace_back();
            region = &sound->regions.back();
            continue;
        }
        if (!region)
            fail(where, "a setting before the sound's first 'region'");
        if (k == "sample") {
            if (w.size() < 2)
                fail(where, "sample needs a recipe");
            if (region->channels.size() >= 4)
                fail(where, "at most four channels");
            region->channels.push_back(synthesize(where, w, region->rate, dir));
        } else if (k == "codec") {
            if (w.size() != 2)
                fail(where, "codec takes one value");
            region->codec = w[1] == "adpcm" ? 10 : w[1] == "pcm16" ? 0 : w[1] == "pcm8" ? 9 : -1;
            if (region->codec < 0)
                fail(where, "codec is adpcm, pcm16 or pcm8");
        } else if (k == "envelope") {
            if (w.size() < 3 || (w.size() - 1) % 2)
                fail(where, "envelope takes pairs of ticks and level");
            std::vector<uint8_t> t;
            for (size_t i = 1; i < w.size(); i += 2) {
                uint8_t p[8];
                bytes::putLE32(p, (uint32_t)(int32_t)toInt(where, w[i]));
                bytes::putLE32(p + 4, (uint32_t)(int32_t)toInt(where, w[i + 1]));
                t.insert(t.end(), p, p + 8);
            }
            region->tables[25] = t;
            region->ints.push_back({9, (long)(w.size() - 1) / 2});
        } else if (k == "vollfo" || k == "pitchlfo") {
            std::vector<uint8_t> t = signedBytes(where, w, 1);
            if (t.empty() || t.size() > 255)
                fail(where, "an LFO has 1..255 entries");
            region->tables[k == "vollfo" ? 29 : 32] = t;
            region->ints.push_back({k == "vollfo" ? 30 : 33, (long)t.size()});
        } else if (k == "volcurve" || k == "bendcurve") {
            std::vector<uint8_t> t = signedBytes(where, w, 1);
            if (t.size() != 128)
                fail(where, "a curve has 128 values");
            region->tables[k == "volcurve" ? 18 : 23] = t;
        } else if (k == "tag") {
            if (w.size() != 3)
                fail(where, "tag takes a number and a value");
            region->ints.push_back({(int)toInt(where, w[1]), toInt(where, w[2])});
        } else if (intTags.count(k)) {
            if (w.size() != 2)
                fail(where, k + " takes one value");
            long v = toInt(where, w[1]);
            if (k == "rate") {
                if (v < 1000 || v > 65535)
                    fail(where, "rate is 1000..65535");
                if (!region->channels.empty())
                    fail(where, "rate must come before the samples");
                region->rate = (int)v;
                continue;
            }
            region->ints.push_back({intTags.at(k), v});
        } else {
            fail(where, "unknown setting '" + k + "'");
        }
    }
    return sounds;
}

// An integer tag in the smallest signed width that holds it.
void putInt(std::vector<uint8_t> &img, int tag, long v)
{
    int len = (v >= -128 && v <= 127) ? 1 : (v >= -32768 && v <= 32767) ? 2 : (v >= -8388608 && v <= 8388607) ? 3 : 4;
    img.push_back((uint8_t)tag);
    img.push_back((uint8_t)len);
    for (int i = len - 1; i >= 0; i--)
        img.push_back((uint8_t)((uint32_t)v >> (8 * i)));
}

void putWord(std::vector<uint8_t> &img, int tag, size_t *at)
{
    img.push_back((uint8_t)tag);
    img.push_back(4);
    *at = img.size();
    img.insert(img.end(), 4, 0);
}

int build(const std::string &out, const std::string &desc)
{
    std::map<int, Sound> sounds = parse(desc);
    int count = sounds.empty() ? 0 : sounds.rbegin()->first + 1;
    std::vector<uint8_t> img(20 + 4 * (size_t)count, 0);
    bytes::putLE32(img.data(), 0x4B4E4253u); // "SBNK"
    bytes::putLE16(img.data() + 6, (uint16_t)count);
    struct DataFix {
        size_t at;
        std::vector<uint8_t> data;
    };
    std::vector<DataFix> samples;
    for (auto &[n, s] : sounds) {
        if (s.regions.empty())
            throw Error{desc + ": sound " + std::to_string(n) + " has no region"};
        size_t start = img.size();
        bytes::putLE32(img.data() + 20 + 4 * n, (uint32_t)(start - (20 + 4 * (size_t)n)));
        img.insert(img.end(), 4, 0);
        std::vector<std::pair<size_t, const std::vector<uint8_t> *>> tables;
        for (size_t r = 0; r < s.regions.size(); r++) {
            Region &g = s.regions[r];
            if (g.channels.empty())
                throw Error{desc + ": sound " + std::to_string(n) + " region " + std::to_string(r) + " has no sample"};
            size_t len = g.channels[0].size();
            for (auto &c : g.channels)
                if (c.size() != len)
                    throw Error{desc + ": the channels of sound " + std::to_string(n) + " differ in length"};
            putInt(img, 130, (long)g.channels.size());
            putInt(img, 160, g.codec);
            putInt(img, 132, g.rate);
            putInt(img, 133, (long)len);
            for (auto &[tag, v] : g.ints)
                putInt(img, tag, v);
            for (auto &[tag, t] : g.tables) {
                size_t at;
                putWord(img, tag, &at);
                tables.push_back({at, &t});
            }
            static const int dataTags[4] = {136, 137, 148, 149};
            for (size_t c = 0; c < g.channels.size(); c++) {
                DataFix f;
                putWord(img, dataTags[c], &f.at);
                if (g.codec == 10)
                    SNDENC_adpcm(g.channels[c], f.data);
                else if (g.codec == 9)
                    SNDENC_pcm8(g.channels[c], f.data);
                else
                    SNDENC_pcm16(g.channels[c], f.data);
                samples.push_back(std::move(f));
            }
            img.push_back(r + 1 < s.regions.size() ? SND_ITEM_NEXTREGION : SND_ITEM_END);
        }
        // Tables follow the sound; a data tag's value counts from its payload.
        for (auto &[at, t] : tables) {
            bytes::putBE32(img.data() + at, (uint32_t)(img.size() - at));
            img.insert(img.end(), t->begin(), t->end());
        }
    }
    for (DataFix &f : samples) {
        while (img.size() % 4)
            img.push_back(0);
        bytes::putBE32(img.data() + f.at, (uint32_t)img.size());
        img.insert(img.end(), f.data.begin(), f.data.end());
    }
    const char *why = nullptr;
    if (SND_validatebank(img.data(), img.size(), &why) != 0)
        throw Error{desc + ": the bank written would not load: " + why};
    if (!TOOL_writeFile(out, img))
        throw Error{"cannot write " + out};
    std::printf("%s: %d sound slots, %zu bytes\n", out.c_str(), count, img.size());
    return 0;
}

int list(const std::string &path)
{
    std::vector<uint8_t> img;
    if (!TOOL_readFile(path, img))
        throw Error{"cannot read " + path};
    const char *why = "";
    int verdict = SND_validatebank(img.data(), img.size(), &why);
    if (img.size() < 20) {
        std::printf("%s: %zu bytes, too short for a bank\nload check: refused (%s)\n", path.c_str(), img.size(), why);
        return 1;
    }
    int n = bytes::getLE16(img.data() + 6);
    std::printf("%s: %zu bytes, %d sound slots\n", path.c_str(), img.size(), n);
    for (int i = 0; i < n && 20 + 4 * (size_t)i + 4 <= img.size(); i++) {
        uint32_t off = bytes::getLE32(img.data() + 20 + 4 * i);
        if (off == 0)
            continue;
        uint64_t start = 20 + 4 * (uint64_t)i + off;
        std::printf("sound %d at %llu\n", i, (unsigned long long)start);
        if (start + 4 > img.size()) {
            std::printf("  (outside the image)\n");
            continue;
        }
        SndCursor c = {img.data() + start + 4, img.data() + img.size()};
        int region = 0;
        std::printf("  region 0:");
        SndTag t;
        int r;
        while ((r = SND_readtag(&c, &t)) > 0) {
            if (t.tag == SND_ITEM_NEXTREGION) {
                std::printf("\n  region %d:", ++region);
                continue;
            }
            auto name = tagNames.find(t.tag);
            std::string nm = name != tagNames.end() ? name->second : "tag" + std::to_string(t.tag);
            if (t.length >= 1 && t.length <= 4)
                std::printf(" %s=%lld", nm.c_str(), (long long)t.value);
            else
                std::printf(" %s[%u bytes]", nm.c_str(), t.length);
        }
        std::printf(r < 0 ? "\n  (the tags run past the end)\n" : "\n");
    }
    std::printf("load check: %s%s%s\n", verdict == 0 ? "loads" : "refused", verdict ? " - " : "", verdict ? why : "");
    return verdict == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        usage(stdout);
        return 0;
    }
    try {
        if (argc == 4 && !std::strcmp(argv[1], "build"))
            return build(argv[2], argv[3]);
        if (argc == 3 && !std::strcmp(argv[1], "list"))
            return list(argv[2]);
    } catch (const Error &e) {
        std::fprintf(stderr, "sndbank: %s\n", e.text.c_str());
        return 1;
    }
    usage(stderr);
    return 2;
}
