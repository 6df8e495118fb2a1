// Files and motion banks for the match tests: whole-file reads, the game's
// own motion bank as the build wrote it into the data, and the small actor
// test bank that mkmotion writes from tests/match/data/actorbank.txt.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace testbanks {

// The whole file; empty when it cannot be read.
inline std::vector<uint8_t> readFile(const std::string &path)
{
    std::vector<uint8_t> out;
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
        uint8_t buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            out.insert(out.end(), buf, buf + n);
        std::fclose(f);
    }
    return out;
}

// The game's motion bank, read once per test process (empty when the data
// has not been built).
inline const std::vector<uint8_t> &gameBank()
{
    static std::vector<uint8_t> bank;
    if (bank.empty())
        bank = readFile(std::string(KAVO_BUILD_DIR) + "/data/cmn/be/moai.viv");
    return bank;
}

// The game's formation data as the build wrote it, read once per test
// process (empty when the data has not been built).
inline const std::vector<uint8_t> &formationData()
{
    static std::vector<uint8_t> data;
    if (data.empty())
        data = readFile(std::string(KAVO_BUILD_DIR) + "/data/cmn/be/formdata.kpr");
    return data;
}

// The actor test bank, written by mkmotion once per test process: row 93
// meets the ball on the ground at its first event (frame 5); row 92 has no
// event or key frame.
inline const std::vector<uint8_t> &actorBank()
{
    static std::vector<uint8_t> bank;
    if (bank.empty()) {
        std::string out = std::string(KAVO_BUILD_DIR) + "/tests-actorbank-" + std::to_string(getpid()) + ".viv";
        std::string cmd = std::string(KAVO_BUILD_DIR) + "/tools/mkmotion " + out + " " + KAVO_SOURCE_DIR +
                          "/tests/match/data/actorbank.txt >/dev/null 2>&1";
        if (std::system(cmd.c_str()) == 0)
            bank = readFile(out);
        std::remove(out.c_str());
    }
    return bank;
}

} // namespace testbanks
