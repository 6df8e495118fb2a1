// mkspeech: voices the commentary with espeak-ng and writes the speech data.
//
//   mkspeech lines LINES.txt OUTDIR [--data DIR] [--jobs N]
//       speech.inf, speech.str (the lines' takes), teams.str, players.str
//       (the names) and teams.off, players.off (the names' offset tables,
//       which the build packs into audspc.big) for the teams that LINES.txt
//       names and their squads, read from the game's database.
//   mkspeech shouts SHOUTS.txt OUTDIR
//       a wave file per shout and two bank descriptions for sndbank
//       (plrseng00.txt and plrseng01.txt, the home and away voices).
//
// espeak-ng runs with an argument vector (never through a shell); the texts
// it speaks go through a file in SSML, with the characters SSML gives a
// meaning escaped, since names come from the database. Several texts are
// spoken in one run with long breaks between them, and the recording is cut
// at the breaks.
//
// Every voiced and encoded text is kept in OUTDIR/mkspeech.cache under a key
// of the text, the voice and a fingerprint of the encoder (its output for a
// fixed signal), so a build that only relinked the tool voices nothing again;
// a changed codec or voice misses the cache by itself.
#include "cmn/bytes.h"
#include "data/db.h"
#include "data/dbimage.h"
#include "data/dbplayer.h"
#include "data/dbteam.h"
#include "sound/library/sndlpc.h"
#include "tools/common/sndstrfile.h"
#include "tools/common/tooldata.h"
#include "tools/common/wavfile.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;

const int RATE = 22050;
const int LINES = 2031; // line numbers 0..2030; one more entry ends the table
const double BREAK_SECONDS = 1.5;
const int BATCH = 160; // texts a run of espeak-ng (whose start-up reads its dictionaries)

void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: mkspeech lines LINES.txt OUTDIR [--data DIR] [--jobs N]\n"
                 "       mkspeech shouts SHOUTS.txt OUTDIR\n"
                 "\n"
                 "lines   voices every take of LINES.txt ('LINE KIND take | take ...'; a take\n"
                 "        '[silence S]' is S seconds of silence) and the names of the teams\n"
                 "        its 'voice-teams' lines list ('voice-teams all': every team) and of\n"
                 "        their players, read from the game's database (DIR, default the\n"
                 "        build's data folder); writes\n"
                 "        speech.inf, speech.str, teams.str, players.str, teams.off and\n"
                 "        players.off into OUTDIR and prints what it voiced; what it voices\n"
                 "        is kept in OUTDIR/mkspeech.cache, so a second run voices only the\n"
                 "        texts that are new or changed; --jobs N threads voice and encode\n"
                 "        (default the processor count, at most 8)\n"
                 "shouts  voices the player shouts of SHOUTS.txt ('N text') into wave files\n"
                 "        and writes the bank descriptions plrseng00.txt and plrseng01.txt\n"
                 "Speech is made by espeak-ng, which must be installed.\n");
}

[[noreturn]] void die(const std::string &why)
{
    std::fprintf(stderr, "mkspeech: %s\n", why.c_str());
    std::exit(1);
}

std::string trim(const std::string &s)
{
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// ---- espeak-ng ----------------------------------------------------------

// A voice: the espeak-ng arguments that set it.
struct Voice {
    std::vector<std::string> args;
};
const Voice plainVoice{{"-v", "en+announcer", "-s", "165"}};
const Voice excitedVoice{{"-v", "en+announcer", "-s", "195", "-p", "75", "-a", "170"}};
const Voice homeShout{{"-v", "en+m3", "-s", "190", "-p", "55", "-a", "180"}};
const Voice awayShout{{"-v", "en+m7", "-s", "190", "-p", "35", "-a", "180"}};

std::string escapeSsml(const std::string &s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += (unsigned char)c < 32 ? ' ' : c;
        }
    }
    return out;
}

// Runs espeak-ng on an SSML file, writing a wave file. False when it
// cannot be started or fails.
bool runEspeak(const Voice &voice, const std::string &ssmlFile, const std::string &wavFile)
{
    // -m: the text is SSML; -w: the wave goes to a file.
    std::vector<std::string> args = {"espeak-ng", "-m"};
    args.insert(args.end(), voice.args.begin(), voice.args.end());
    for (const char *a : {"-w", wavFile.c_str(), "-f", ssmlFile.c_str()})
        args.push_back(a);
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "espeak-ng", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The samples of a wave file, mono at RATE.
bool readSpeech(const std::string &path, std::vector<int16_t> &out)
{
    WavData w;
    std::string why;
    if (!WAV_read(path, w, why) || w.rate != RATE || w.channels != 1)
        return false;
    out = std::move(w.samples);
    return true;
}

// Cuts leading and trailing silence, keeping 20 ms at each end.
std::vector<int16_t> trimmed(const std::vector<int16_t> &s, size_t from, size_t to)
{
    while (from < to && std::abs(s[from]) < 8)
        from++;
    while (to > from && std::abs(s[to - 1]) < 8)
        to--;
    const size_t pad = RATE / 50;
    std::vector<int16_t> out(pad, 0);
    out.insert(out.end(), s.begin() + (std::ptrdiff_t)from, s.begin() + (std::ptrdiff_t)to);
    out.insert(out.end(), pad, 0);
    return out;
}

class Speaker {
public:
    explicit Speaker(std::string dir) : work(std::move(dir)) {}

    // Every text spoken in a voice: one recording each.
    std::vector<std::vector<int16_t>> speak(const Voice &voice, const std::vector<std::string> &texts)
    {
        std::vector<std::vector<int16_t>> out;
        for (size_t at = 0; at < texts.size(); at += BATCH) {
            std::vector<std::string> batch(texts.begin() + (std::ptrdiff_t)at,
                                           texts.begin() + (std::ptrdiff_t)std::min(texts.size(), at + BATCH));
            std::vector<std::vector<int16_t>> got;
            if (!speakBatch(voice, batch, got)) {
                // The cut went wrong (a text with a long pause of its own):
                // one run per text.
                got.clear();
                for (const std::string &t : batch) {
                    std::vector<std::vector<int16_t>> one;
                    if (!speakBatch(voice, {t}, one))
                        die("espeak-ng could not speak \"" + t + "\" (is espeak-ng installed?)");
                    got.push_back(std::move(one[0]));
                }
            }
            for (auto &g : got)
                out.push_back(std::move(g));
        }
        return out;
    }

private:
    std::string work;

    bool speakBatch(const Voice &voice, const std::vector<std::string> &texts, std::vector<std::vector<int16_t>> &out)
    {
        const std::string ssml = work + "/batch.ssml", wav = work + "/batch.wav";
        {
            std::ofstream f(ssml, std::ios::binary);
            f << "<speak>";
            for (size_t i = 0; i < texts.size(); i++)
                f << (i ? "<break time=\"" + std::to_string((int)(BREAK_SECONDS * 1000)) + "ms\"/>" : "")
                  << "<s>" << escapeSsml(texts[i]) << "</s>";
            f << "</speak>\n";
        }
        std::vector<int16_t> s;
        if (!runEspeak(voice, ssml, wav) || !readSpeech(wav, s))
            return false;
        // Cut at runs of silence of at least a second.
        const size_t gap = RATE;
        size_t start = 0, i = 0;
        while (i < s.size()) {
            if (s[i] != 0) {
                i++;
                continue;
            }
            size_t j = i;
            while (j < s.size() && s[j] == 0)
                j++;
            if (j - i >= gap && i > start) {
                out.push_back(trimmed(s, start, i));
                start = j;
            }
            i = j;
        }
        if (start < s.size())
            out.push_back(trimmed(s, start, s.size()));
        return out.size() == texts.size();
    }
};

// ---- encoding ---------------------------------------------------------

// Codec-4 stream items of recordings, on several threads.
// A broadcast voice's level: the voiced stretches (20 ms windows within
// 30 dB of the loudest) brought to -13 dBFS RMS, then the peaks above -4
// dBFS held down by a limiter that lets go over 60 ms, so that every line
// and name speaks at one loudness, high enough to carry over a crowd.
std::vector<int16_t> leveled(const std::vector<int16_t> &in)
{
    const size_t window = RATE / 50;
    std::vector<double> power;
    for (size_t at = 0; at + window <= in.size(); at += window) {
        double sum = 0;
        for (size_t i = at; i < at + window; i++)
            sum += (double)in[i] * in[i];
        power.push_back(sum / (double)window);
    }
    const double loudest = power.empty() ? 0.0 : *std::max_element(power.begin(), power.end());
    if (loudest < 1.0)
        return in;
    double voiced = 0;
    size_t count = 0;
    for (double p : power)
        if (p >= loudest * 1e-3) {
            voiced += p;
            count++;
        }
    const double gain = 32768.0 * std::pow(10.0, -13.0 / 20) / std::sqrt(voiced / (double)count);
    const double ceiling = 32768.0 * std::pow(10.0, -4.0 / 20), release = std::exp(-1.0 / (0.06 * RATE));
    std::vector<int16_t> out(in.size());
    double hold = 1; // the limiter's gain
    for (size_t i = 0; i < in.size(); i++) {
        const double v = in[i] * gain;
        hold = 1 - (1 - hold) * release;
        if (std::fabs(v) * hold > ceiling)
            hold = ceiling / std::fabs(v);
        const double y = std::round(v * hold);
        out[i] = (int16_t)std::clamp(y, -32767.0, 32767.0);
    }
    return out;
}

std::vector<std::vector<uint8_t>> encodeAll(const std::vector<std::vector<int16_t>> &recordings, int jobs)
{
    std::vector<std::vector<uint8_t>> items(recordings.size());
    SND_lpcinit(); // the codec's tables, once, before the threads share them
    std::atomic<size_t> next{0};
    auto work = [&]() {
        for (size_t i; (i = next++) < recordings.size();)
            items[i] = SNDSTR_encode(leveled(recordings[i]), 1, RATE, 4, 2048);
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < jobs; t++)
        threads.emplace_back(work);
    work();
    for (std::thread &t : threads)
        t.join();
    return items;
}

// The encoder's fingerprint: a hash of what it makes of a fixed signal
// (levelled as the recordings are, so a new level misses the cache too).
uint64_t fnv(uint64_t h, const void *data, size_t n)
{
    const auto *b = static_cast<const uint8_t *>(data);
    for (size_t i = 0; i < n; i++)
        h = (h ^ b[i]) * 0x100000001b3ull;
    return h;
}

uint64_t encoderFingerprint()
{
    std::vector<int16_t> signal(4096);
    uint32_t r = 12345;
    for (size_t i = 0; i < signal.size(); i++) {
        r = r * 1103515245u + 12345u;
        signal[i] = (int16_t)((int)(8000 * std::sin((double)i * 0.07)) + (int)((r >> 16) & 0x3FF) - 512);
    }
    SND_lpcinit();
    const std::vector<uint8_t> item = SNDSTR_encode(leveled(signal), 1, RATE, 4, 2048);
    return fnv(0xcbf29ce484222325ull, item.data(), item.size());
}

// Encoded recordings kept between runs, one file a text and voice.
class ItemCache {
public:
    explicit ItemCache(std::string dir) : dir(std::move(dir)), print(encoderFingerprint())
    {
        std::error_code ec;
        fs::create_directories(this->dir, ec);
    }

    std::string key(const Voice &voice, const std::string &text) const
    {
        uint64_t h = fnv(0xcbf29ce484222325ull, &print, sizeof print);
        for (const std::string &a : voice.args)
            h = fnv(h, a.c_str(), a.size() + 1);
        h = fnv(h, text.data(), text.size());
        char name[20];
        std::snprintf(name, sizeof name, "%016llx", (unsigned long long)h);
        return name;
    }

    bool get(const std::string &k, std::vector<uint8_t> &item) const
    {
        std::ifstream f(dir + "/" + k, std::ios::binary);
        if (!f)
            return false;
        item.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        return !item.empty();
    }

    // Written aside and renamed: a run cut short leaves no half item.
    void put(const std::string &k, const std::vector<uint8_t> &item) const
    {
        const std::string tmp = dir + "/" + k + ".tmp";
        {
            std::ofstream f(tmp, std::ios::binary);
            f.write(reinterpret_cast<const char *>(item.data()), (std::streamsize)item.size());
            if (!f)
                return;
        }
        std::error_code ec;
        fs::rename(tmp, dir + "/" + k, ec);
    }

private:
    std::string dir;
    uint64_t print;
};

// The encoded recordings of texts in a voice: from the cache, the rest
// voiced and encoded now and kept, a batch of texts at a time on each of
// jobs threads (each with an espeak-ng work folder of its own under work).
std::vector<std::vector<uint8_t>> voiceItems(const std::string &work, const ItemCache &cache, const Voice &voice,
                                             const std::vector<std::string> &texts, int jobs, size_t &voicedNow)
{
    std::vector<std::vector<uint8_t>> items(texts.size());
    std::vector<std::string> missing;
    std::vector<size_t> missingAt;
    for (size_t i = 0; i < texts.size(); i++)
        if (!cache.get(cache.key(voice, texts[i]), items[i])) {
            missing.push_back(texts[i]);
            missingAt.push_back(i);
        }
    if (missing.empty())
        return items;
    SND_lpcinit(); // the codec's tables, once, before the threads share them
    std::atomic<size_t> next{0};
    auto worker = [&](int t) {
        const std::string dir = work + "/" + std::to_string(t);
        fs::create_directories(dir);
        Speaker speaker(dir);
        for (size_t b; (b = next++) * BATCH < missing.size();) {
            const size_t from = b * BATCH, to = std::min(missing.size(), from + BATCH);
            const std::vector<std::string> batch(missing.begin() + (std::ptrdiff_t)from,
                                                 missing.begin() + (std::ptrdiff_t)to);
            const std::vector<std::vector<int16_t>> voiced = speaker.speak(voice, batch);
            for (size_t j = from; j < to; j++) {
                std::vector<uint8_t> item = SNDSTR_encode(leveled(voiced[j - from]), 1, RATE, 4, 2048);
                cache.put(cache.key(voice, missing[j]), item);
                items[missingAt[j]] = std::move(item);
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < jobs; t++)
        threads.emplace_back(worker, t);
    worker(0);
    for (std::thread &t : threads)
        t.join();
    voicedNow += missing.size();
    return items;
}

// Appends items to a stream file, each at a multiple of 32 bytes; returns
// their byte offsets.
std::vector<uint32_t> appendItems(std::vector<uint8_t> &file, const std::vector<std::vector<uint8_t>> &items)
{
    std::vector<uint32_t> at;
    for (const auto &item : items) {
        file.resize((file.size() + 31) / 32 * 32, 0);
        at.push_back((uint32_t)file.size());
        file.insert(file.end(), item.begin(), item.end());
    }
    return at;
}

void writeOrDie(const std::string &path, const std::vector<uint8_t> &data)
{
    if (!TOOL_writeFile(path, data))
        die("cannot write " + path);
}

// ---- lines --------------------------------------------------------------

struct Line {
    int number;
    int kind;
    std::vector<std::string> takes;
};

struct Script {
    std::vector<Line> lines;
    std::vector<int> teams;
    bool allTeams = false; // "voice-teams all": every team of the database
};

Script readScript(const std::string &path)
{
    std::ifstream f(path);
    if (!f)
        die("cannot read " + path);
    Script s;
    std::string raw;
    std::map<int, bool> seen;
    for (int n = 1; std::getline(f, raw); n++) {
        const std::string where = path + ":" + std::to_string(n) + ": ";
        const std::string line = trim(raw.substr(0, raw.find('#')));
        if (line.empty())
            continue;
        std::istringstream in(line);
        std::string first;
        in >> first;
        if (first == "voice-teams") {
            if (trim(line.substr(first.size())) == "all") {
                s.allTeams = true;
                continue;
            }
            for (int id; in >> id;)
                s.teams.push_back(id);
            if (!in.eof())
                die(where + "voice-teams takes team ids");
            continue;
        }
        Line l;
        char *end = nullptr;
        l.number = (int)std::strtol(first.c_str(), &end, 10);
        if (*end || first.empty() || l.number < 0 || l.number >= LINES)
            die(where + "a line number 0.." + std::to_string(LINES - 1) + " comes first");
        if (!(in >> l.kind) || (l.kind != 0 && l.kind != 5))
            die(where + "the kind is 0 (a line) or 5 (a line with the two teams' names)");
        if (seen[l.number])
            die(where + "line " + std::to_string(l.number) + " again");
        seen[l.number] = true;
        std::string rest;
        std::getline(in, rest);
        std::string take;
        std::istringstream takes(rest);
        while (std::getline(takes, take, '|'))
            if (!trim(take).empty())
                l.takes.push_back(trim(take));
        if (l.takes.empty() || l.takes.size() > 255)
            die(where + "a line has 1..255 takes");
        s.lines.push_back(l);
    }
    return s;
}

// "[silence S]": S seconds.
bool silence(const std::string &take, double &seconds)
{
    return std::sscanf(take.c_str(), "[silence %lf]", &seconds) == 1 && seconds > 0 && seconds <= 10;
}

std::string teamName(int position)
{
    char16_t buf[DB_TEAM_NAME_BUFFER];
    return DB_unpackTeamName(position, buf) ? TOOL_utf8(buf + 7) : "";
}

// What a commentator calls a player: his surname, or his first name when
// he is known by it.
std::string calledName(const PlayerInfo &p)
{
    const size_t length = (size_t)DB_nameLength(p.fullName), first = p.firstNameLength;
    if (first == 0 || first >= length)
        return trim(TOOL_utf8(p.fullName, 40));
    if (p.knownByFirstName)
        return trim(TOOL_utf8(p.fullName, first));
    return trim(TOOL_utf8(p.fullName + first, 40));
}

// An offset table: count, width, ids, values.
std::vector<uint8_t> offsetTable(const std::vector<uint32_t> &ids, const std::vector<std::vector<uint32_t>> &values,
                                 uint32_t width)
{
    std::vector<uint8_t> t(8 + 4 * ids.size() * (1 + width));
    bytes::putLE32(t.data(), (uint32_t)ids.size());
    bytes::putLE32(t.data() + 4, width);
    for (size_t i = 0; i < ids.size(); i++) {
        bytes::putLE32(t.data() + 8 + 4 * i, ids[i]);
        for (uint32_t k = 0; k < width; k++)
            bytes::putLE32(t.data() + 8 + 4 * ids.size() + 4 * (i * width + k), values[i][k]);
    }
    return t;
}

int cmdLines(const std::string &scriptPath, const std::string &outDir, int jobs)
{
    Script script = readScript(scriptPath);
    if (!TOOL_openDatabase("mkspeech", 0, false))
        return 1;
    fs::create_directories(outDir);
    const std::string work = outDir + "/mkspeech.tmp";
    fs::create_directories(work);
    const ItemCache cache(outDir + "/mkspeech.cache");
    size_t voicedNow = 0;

    // The lines' takes, in line order.
    std::sort(script.lines.begin(), script.lines.end(), [](const Line &a, const Line &b) { return a.number < b.number; });
    std::vector<std::string> spoken;
    std::vector<size_t> spokenAt; // take index of each spoken text
    std::vector<std::vector<int16_t>> silences;
    std::vector<size_t> silenceAt;
    size_t takeCount = 0;
    for (const Line &l : script.lines)
        for (const std::string &t : l.takes) {
            double seconds = 0;
            if (silence(t, seconds)) {
                silenceAt.push_back(takeCount);
                silences.emplace_back((size_t)(seconds * RATE), 0);
            } else {
                spokenAt.push_back(takeCount);
                spoken.push_back(t);
            }
            takeCount++;
        }
    std::vector<std::vector<uint8_t>> takes(takeCount);
    std::vector<std::vector<uint8_t>> voiced = voiceItems(work, cache, plainVoice, spoken, jobs, voicedNow);
    for (size_t i = 0; i < voiced.size(); i++)
        takes[spokenAt[i]] = std::move(voiced[i]);
    std::vector<std::vector<uint8_t>> quiet = encodeAll(silences, jobs);
    for (size_t i = 0; i < quiet.size(); i++)
        takes[silenceAt[i]] = std::move(quiet[i]);

    // The teams: value 0 the plain name, 1 "and NAME" (the second of two
    // teams), 2 the name called out.
    std::vector<uint32_t> teamIds;
    std::vector<std::string> teamTexts[3];
    std::vector<std::vector<uint16_t>> squads;
    if (script.allTeams) {
        const DbTable *table = DB_table(DBT_TEAM);
        for (int i = 0; table && i < table->count; i++) {
            uint32_t key = 0;
            if (DB_recordKey(table, i, &key) && std::find(script.teams.begin(), script.teams.end(), (int)key) ==
                                                    script.teams.end())
                script.teams.push_back((int)key);
        }
    }
    for (int id : script.teams) {
        const int at = DB_findRecord(DB_table(DBT_TEAM), (uint32_t)id, nullptr);
        if (at < 0)
            die("there is no team " + std::to_string(id) + " in the database");
        const std::string name = teamName(at);
        if (name.empty()) {
            if (script.allTeams)
                continue; // a team with no name in this language has nothing to call
            die("team " + std::to_string(id) + " has no name in the database");
        }
        teamIds.push_back((uint32_t)id);
        teamTexts[0].push_back(name);
        teamTexts[1].push_back("and " + name);
        teamTexts[2].push_back(name + "!");
        const uint8_t *rec = DB_teamAt(at);
        int squad = (int)((bytes::getLE32(rec + 12) >> 8) & 63);
        std::vector<uint16_t> members;
        for (int i = 0; i < std::min(squad, 32); i++)
            members.push_back(bytes::getLE16(rec + 52 + 4 * i));
        squads.push_back(members);
    }
    // The players, each name spoken once however many players share it.
    std::map<std::string, size_t> nameIndex;
    std::vector<std::string> names;
    std::vector<std::pair<uint32_t, size_t>> players;
    for (const auto &members : squads)
        for (uint16_t pid : members) {
            PlayerInfo p;
            if (!DB_getPlayer(&p, pid))
                continue;
            const std::string n = calledName(p);
            if (n.empty())
                continue;
            auto it = nameIndex.find(n);
            if (it == nameIndex.end()) {
                it = nameIndex.emplace(n, names.size()).first;
                names.push_back(n);
            }
            if (std::none_of(players.begin(), players.end(), [&](const auto &q) { return q.first == pid; }))
                players.emplace_back(pid, it->second);
        }
    std::vector<std::string> excitedNames;
    for (const std::string &n : names)
        excitedNames.push_back(n + "!");

    std::vector<std::vector<uint8_t>> teamRec[3];
    teamRec[0] = voiceItems(work, cache, plainVoice, teamTexts[0], jobs, voicedNow);
    teamRec[1] = voiceItems(work, cache, plainVoice, teamTexts[1], jobs, voicedNow);
    teamRec[2] = voiceItems(work, cache, excitedVoice, teamTexts[2], jobs, voicedNow);
    std::vector<std::vector<uint8_t>> nameRec = voiceItems(work, cache, plainVoice, names, jobs, voicedNow);
    std::vector<std::vector<uint8_t>> excitedRec =
        voiceItems(work, cache, excitedVoice, excitedNames, jobs, voicedNow);

    // speech.str and speech.inf.
    std::vector<uint8_t> speechStr, teamsStr, playersStr;
    const std::vector<uint32_t> takeAt = appendItems(speechStr, takes);
    std::vector<uint8_t> inf(24 + 4 * (LINES + 1) + 3 * takeAt.size());
    std::memcpy(inf.data(), "KAVOSPCH", 8);
    bytes::putLE32(inf.data() + 16, 0);
    bytes::putLE16(inf.data() + 20, LINES + 1);
    uint32_t first = 0;
    size_t li = 0;
    for (int n = 0; n <= LINES; n++) {
        uint32_t kind = 0;
        const uint32_t at = first;
        if (li < script.lines.size() && script.lines[li].number == n) {
            kind = (uint32_t)script.lines[li].kind;
            first += (uint32_t)script.lines[li].takes.size();
            li++;
        }
        bytes::putLE32(inf.data() + 24 + 4 * n, at | kind << 24);
    }
    for (size_t t = 0; t < takeAt.size(); t++) {
        uint8_t *p = inf.data() + 24 + 4 * (LINES + 1) + 3 * t;
        const uint32_t v = takeAt[t] / 32;
        if (v > 0xFFFFFF)
            die("speech.str has grown past what the table can place");
        p[0] = (uint8_t)(v >> 16);
        p[1] = (uint8_t)(v >> 8);
        p[2] = (uint8_t)v;
    }

    // teams.str, players.str and their offset tables.
    std::vector<std::vector<uint32_t>> teamValues(teamIds.size(), std::vector<uint32_t>(3));
    for (int k = 0; k < 3; k++) {
        const std::vector<uint32_t> at = appendItems(teamsStr, teamRec[k]);
        for (size_t i = 0; i < at.size(); i++)
            teamValues[i][k] = at[i];
    }
    const std::vector<uint32_t> plainAt = appendItems(playersStr, nameRec);
    const std::vector<uint32_t> excitedAt = appendItems(playersStr, excitedRec);
    std::sort(players.begin(), players.end());
    std::vector<uint32_t> playerIds;
    std::vector<std::vector<uint32_t>> playerValues;
    for (const auto &[pid, n] : players) {
        playerIds.push_back(pid);
        playerValues.push_back({plainAt[n], excitedAt[n]});
    }

    writeOrDie(outDir + "/speech.inf", inf);
    writeOrDie(outDir + "/speech.str", speechStr);
    writeOrDie(outDir + "/teams.str", teamsStr);
    writeOrDie(outDir + "/players.str", playersStr);
    writeOrDie(outDir + "/teams.off", offsetTable(teamIds, teamValues, 3));
    writeOrDie(outDir + "/players.off", offsetTable(playerIds, playerValues, 2));
    fs::remove_all(work);
    std::printf("mkspeech: %zu lines with %zu takes (%zu bytes), %zu teams, %zu players with %zu names; "
                "%zu texts voiced now, the rest from the cache\n",
                script.lines.size(), takes.size(), speechStr.size(), teamIds.size(), playerIds.size(), names.size(),
                voicedNow);
    return 0;
}

// ---- shouts ----------------------------------------------------------

int cmdShouts(const std::string &listPath, const std::string &outDir)
{
    std::ifstream f(listPath);
    if (!f)
        die("cannot read " + listPath);
    std::vector<std::pair<int, std::string>> shouts;
    std::string raw;
    for (int n = 1; std::getline(f, raw); n++) {
        const std::string line = trim(raw.substr(0, raw.find('#')));
        if (line.empty())
            continue;
        char *end = nullptr;
        const long number = std::strtol(line.c_str(), &end, 10);
        if (end == line.c_str() || number < 0 || number > 255 || trim(end).empty())
            die(listPath + ":" + std::to_string(n) + ": 'N text' with N 0..255");
        shouts.emplace_back((int)number, trim(end));
    }
    fs::create_directories(outDir);
    Speaker speaker(outDir);
    std::vector<std::string> texts;
    for (const auto &s : shouts)
        texts.push_back(s.second);
    const Voice *voices[2] = {&homeShout, &awayShout};
    for (int bank = 0; bank < 2; bank++) {
        std::vector<std::vector<int16_t>> rec = speaker.speak(*voices[bank], texts);
        std::string desc = "# Player shouts, voiced by mkspeech from " + fs::path(listPath).filename().string() +
                           (bank ? " (the away team's voice).\n" : " (the home team's voice).\n");
        for (size_t i = 0; i < shouts.size(); i++) {
            const std::string wav = "shout" + std::to_string(bank) + "_" + std::to_string(shouts[i].first) + ".wav";
            if (!WAV_write(outDir + "/" + wav, RATE, 1, rec[i]))
                die("cannot write " + wav);
            desc += "\n# " + shouts[i].second + "\nsound " + std::to_string(shouts[i].first) +
                    "\nregion\n  priority 40\n  sample wav file=" + wav + "\n";
        }
        const std::string name = outDir + "/plrseng0" + std::to_string(bank) + ".txt";
        std::ofstream out(name);
        out << desc;
        if (!out)
            die("cannot write " + name);
    }
    fs::remove(outDir + "/batch.ssml");
    fs::remove(outDir + "/batch.wav");
    std::printf("mkspeech: %zu shouts in two voices\n", shouts.size());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    TOOL_dataDir() = TOOL_defaultDataDir(argv[0]);
    std::vector<std::string> pos;
    int jobs = (int)std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--data" && i + 1 < argc) {
            TOOL_dataDir() = argv[++i];
        } else if (a == "--jobs" && i + 1 < argc) {
            jobs = std::atoi(argv[++i]);
            if (jobs < 1 || jobs > 64) {
                std::fprintf(stderr, "mkspeech: --jobs takes 1..64\n");
                return 2;
            }
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "mkspeech: unknown option %s\n", a.c_str());
            usage(stderr);
            return 2;
        } else {
            pos.push_back(a);
        }
    }
    if (pos.size() == 3 && pos[0] == "lines")
        return cmdLines(pos[1], pos[2], jobs);
    if (pos.size() == 3 && pos[0] == "shouts")
        return cmdShouts(pos[1], pos[2]);
    usage(stderr);
    return 2;
}
