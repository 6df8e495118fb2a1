// Whole matches without a window or sound, for the tools that play them:
// the game's start-up in its folder, scripted controllers, one match played
// through the game's own frame loop with its figures counted on every step,
// and the figures read at the end of the match.
//
// The timer is hand-driven (no thread, no clock) unless a rate is given; the
// tool then chooses whether the frame loop runs unpaced (BE_setUnpaced).
#pragma once

#include <cstdint>
#include <string>

struct GameOptions;

struct MatchRunSetup {
    int home = 11; // database ids of the teams (the quick match's)
    int away = 1;
    int half = 0;  // minutes of a half, 0: the quick match's
    // SIDE_SELECT letters claimed on this machine at the start (h home, a away).
    std::string controllers;
    // Scripted pads: one for every controller letter (else none are added),
    // or `scriptedPads` of them when that is larger.
    bool scripted = false;
    int scriptedPads = 0;
    // The scripted pattern's phase: the pad's time is clock() + salt (clock
    // null: the timer's ticks since the match began).
    uint32_t scriptSalt = 0;
    uint32_t (*scriptClock)() = nullptr;
    std::string game; // the game's folder, which holds data/
    int timerRate = 0; // 0: the hand-driven timer; else a real timer at this rate
    const char *tool = "matchrun"; // the name messages start with
};

struct MatchRunTeam {
    int goals, shots, onTarget, saves, corners, fouls, yellow, red, offsides;
    int passes, passesCompleted; // kicked to a team-mate, and reached one in open play
    int keeperPlans, keeperRushes; // goalkeeper decisions, once a ball flight each
    int tackles, slides, injuries; // tackles started (the slides among them), players injured
    // Restarts taken: the taker went on to kick (or throw).
    int kickoffs, throwIns, cornersTaken, freeKicks, goalKicks, penalties;
    double possession; // percent of the ticks the ball was in play with one side in possession
    // The team play: the share of steps in attacking mode and the marking
    // links a step holds on average.
    double attacking, markLinks;
    uint64_t attackingSteps, markLinkSum;
    // The outfield players' mean stamina (0..100) at the final whistle.
    double stamina;
    // The team's overall rating as the game shows it (1..100) and the level
    // its computer players played at (0 amateur, 1 professional, 2 world class).
    int rating, level;
};

struct MatchRunFigures {
    int number;
    uint32_t seed;
    MatchRunTeam team[2];
    bool shootout;
    int shootoutGoals[2];
    uint64_t steps;
    double wallSeconds;
    double realSeconds; // the time the match takes in the game
    uint64_t hash;
    bool finished;
    uint32_t addedSeconds; // the added time of all periods
    int periods;           // periods started
    // The regular length of the periods started (a shoot-out has none), in
    // clock seconds, without their added time: 90 minutes for a full match.
    uint32_t lengthSeconds;
};

// The game's start-up before its first match, in the game's folder, and the
// quick match between the two teams; messages go to standard error. The
// set-up is kept: every match starts from it.
bool MATCHRUN_start(const MatchRunSetup &setup);
// What the tool does while a match is played (each may be null): once the
// match is entered, before its first period; after every step (the figures
// already count it); after every pass of the frame loop; and once the frame
// loop has ended, before the match is left.
struct MatchRunHooks {
    void (*begin)();
    void (*step)();
    void (*pass)(int ticksRun, int drawn);
    void (*end)();
};
// Sets the match up again between the two teams, with these settings (null:
// the quick match's) and half length (0: the settings' own); false when a
// team is not in the database.
bool MATCHRUN_setupMatch(int home, int away, int half, const GameOptions *options);
// Keeps the sides and the settings as they stand now (a caller that wrote
// its own competition words after MATCHRUN_setupMatch) for the next match.
void MATCHRUN_keepSetup();
// The scripted pads' phase from now on.
void MATCHRUN_setScriptSalt(uint32_t salt);
// Plays one match with seed m.seed from the kept set-up and fills m. A
// match that runs far beyond its length is abandoned.
void MATCHRUN_play(MatchRunFigures &m, const MatchRunHooks &hooks);
// The match being played (null outside MATCHRUN_play).
const MatchRunFigures *MATCHRUN_current();
// The name of a side's team (0 home, 1 away).
std::string MATCHRUN_teamName(int side);
// The default game folder: the build's own, above the tool's folder.
std::string MATCHRUN_defaultGame(const char *argv0);
