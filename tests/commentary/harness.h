// The commentary tests' harness: a speech player that records what it is
// asked, and match state built from a compact table.
#pragma once

#include "cmn/rand.h"
#include "commentary/aiaud.h"
#include "commentary/lines.h"
#include "commentary/tuning.h"
#include "data/matchsetup.h"
#include "match/records.h"
#include "match/stats.h"
#include "shell/options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace harness {

struct SpeechCall {
    int line, take, mode;
    bool operator==(const SpeechCall &) const = default;
};

// What the recorder answers and what it was asked.
struct Speech {
    int defaultTakes = 1;
    std::map<int, int> takes; // line -> takes, else defaultTakes
    int busy = 0;             // items outstanding
    int playTime = 0;         // ms into the playing item
    int accept = 1;           // playLine's answer
    std::vector<int> refuse;  // lines playLine refuses
    std::vector<SpeechCall> calls;
};
inline Speech speech;

inline int takeCount(int line)
{
    auto it = speech.takes.find(line);
    return it != speech.takes.end() ? it->second : speech.defaultTakes;
}
inline int playLine(int line, int take, int mode)
{
    speech.calls.push_back({line, take, mode});
    for (int r : speech.refuse)
        if (r == line)
            return 0;
    return speech.accept;
}
inline int isBusy() { return speech.busy; }
inline int playTime() { return speech.playTime; }
inline int playName(int, int) { return 0; }

inline const AiaudSpeechPlayer recorder = {takeCount, playLine, isBusy, playTime, playName};

// Match state from a compact table: the mode, period, scores and what each
// side's competition record says.
struct Match {
    int gameMode = 0;  // 0: a friendly (mode class 7)
    int periodIndex = 0, periodKind = 0;
    uint32_t periodLength = 2700, periodSeconds = 0;
    int score[2] = {0, 0};
    int startPlayers[2] = {11, 11};
    int sentOff[2] = {0, 0};
    int humans[2] = {0, 0};
    uint32_t frame = 1000;
};

inline void apply(const Match &m)
{
    OPTIONS_setCurrent(1);
    GameOptions *g = OPTIONS_getCurrent();
    OPTIONS_setDefaults(g, 0);
    OPTIONS_setGameMode(g, m.gameMode);
    AI_clock.periodIndex = (uint32_t)m.periodIndex;
    AI_clock.periodKind = m.periodKind;
    AI_clock.periodLength = m.periodLength;
    AI_clock.periodSeconds = m.periodSeconds;
    AI_clock.frameCount = m.frame;
    AI_clock.ticksThisFrame = 1;
    for (int t = 0; t < 2; t++) {
        STATS_match.score[t] = m.score[t];
        AIAUD_sides[t].startPlayers = m.startPlayers[t];
        AIAUD_sides[t].sentOff = m.sentOff[t];
        AI_teams[t].humanControllers = m.humans[t];
        // The rules' own count stays whole: the director's counters decide.
        AI_teams[t].playerCount = m.startPlayers[t];
    }
}

// Draws taken from the shared generator since a copy of its state.
inline int drawsSince(RandState before)
{
    for (int n = 0; n < 64; n++) {
        if (std::memcmp(&before, &RAND_state, sizeof before) == 0)
            return n;
        RAND_next(&before);
    }
    return -1;
}

// The director reset for a match with the recorder as its speech player.
class Commentary : public ::testing::Test {
protected:
    void SetUp() override
    {
        speech = Speech{};
        std::memset(&STATS_match, 0, sizeof STATS_match);
        for (MatchTeam &t : MATCHSETUP_sides)
            std::memset(&t, 0, sizeof t);
        apply(Match{});
        AIAUD_setSpeechPlayer(&recorder);
        AIAUD_initSoundMix(0);
        AIAUD_resetTuning();
        RAND_seed(7);
        AIAUD_setMaxTakes(1);
        AIAUD_startMatch();
    }
    void TearDown() override
    {
        AIAUD_purge();
        AIAUD_setSpeechPlayer(nullptr);
        AIAUD_setLineTrace(nullptr);
        AIAUD_initSoundMix(0);
        OPTIONS_setDefaults(OPTIONS_getCurrent(), 0);
    }
    // Lets ticks pass and polls the speech as the frame's end does.
    static void pass(uint32_t ticks)
    {
        AI_clock.frameCount += ticks;
        AI_clock.ticksThisFrame = (int32_t)ticks;
        AIAUD_pollSpeech();
    }
};

} // namespace harness
