// The match-up launcher link: the channel in shared memory through which
// the match-up client asks for a launch and learns the outcome, the match
// settings it leaves in an ini file, and the start of the launched match.
#include "netplay/mmlaunch.h"

#include "cmn/config.h"
#include "cmn/fileops.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "data/dbteam.h"
#include "data/text.h"
#include "frontend/fenet.h"
#include "match/rng.h"
#include "match/stats.h"
#include "netplay/mmreport.h"
#include "netplay/netplay.h"
#include "pc/dynlib.h"
#include "pc/shmchan.h"
#include "pc/timer.h"
#include "pc/userdir.h"
#include "shell/options.h"
#include "tournament/fetm.h"
#include "tournament/tmsave.h"

#include <chrono>

#include <cctype>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Where the launch stands; being file-local, it changes only here or through MMLAUNCH_setState. A
// launch command or the config switch sets 2, the step to 3 comes through the setter,
// MMLAUNCH_startMatch turns 3 into 4, and MMLAUNCH_finish returns to 0. The channel keeps its own
// separate state word: the launch command leaves that word at "taken" until MMLAUNCH_postResult
// answers it, so the two must not be confused.
int state;
MatchupBlock settings;
// The launcher was set up (its channel open, or found taken).
bool started;

// The channel and what the poll remembers of the client.
ShmChannel channel;
// The last heartbeat value seen and the time by which it must have changed. The poll compares
// values for difference only, so a counter that wraps round still counts as alive.
uint32_t heartbeat;
uint64_t heartbeatDeadline;

// A steady clock, so that setting the machine's wall clock cannot expire or prolong a heartbeat.
// Its starting point is arbitrary: only differences between two readings mean anything.
uint64_t steadyMs()
{
    return (uint64_t)std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
MMLAUNCH_Clock msClock = steadyMs;

// The reports: the plugin's table, the reporter (factory and emitter), how
// far the reports of this match came, and whether a failure stopped them.
enum { STAGE_NONE, STAGE_CREATED, STAGE_STARTED, STAGE_PROGRESS, STAGE_ENDED };
constexpr int TOKEN_CHARS = 29;
constexpr int KEY_CHARS = 30;
// Everything the reports hold between calls. The library, tried and api fields last until
// MMLAUNCH_shutdown, while the factory, emitter and stage belong to one match run and are reset by
// releaseReporter.
struct Reporter {
    void *library;
    // Set before the first load attempt, so a failed load is not repeated at each match.
    bool tried;
    const MmReportApi *api;
    void *factory;
    void *emitter;
    int stage;
    // Set by a failed record and cleared only by the next MMLAUNCH_reportStart or a shutdown.
    bool stopped;
    char token[TOKEN_CHARS + 1];
    char playerKey[KEY_CHARS + 1];
};
Reporter reporter;

// The settings' keys: a text field (its size) or a 32-bit number.
struct Key {
    const char *name;
    size_t offset;
    int text; // the field's bytes; 0 for a number
};

// The text size includes the closing zero: a 25-byte name field takes 24 characters.
#define TEXT_KEY(name, field) {name, offsetof(MatchupBlock, field), (int)sizeof(MatchupBlock::field)}
#define NUMBER_KEY(name, field) {name, offsetof(MatchupBlock, field), 0}
// A setting missing from this table is ignored by the parser. channelOpen is left out on purpose
// of the block's rule that it is the game's own flag, so settings text cannot change it.
const Key keys[] = {
    NUMBER_KEY("isLocalServer", isLocalServer),
    TEXT_KEY("ServerAddress", serverAddress),
    TEXT_KEY("BackupAddress", backupAddress),
    TEXT_KEY("LocalName", localName),
    TEXT_KEY("HostName", hostName),
    TEXT_KEY("ClientName", clientName),
    NUMBER_KEY("MaxPlayers", maxPlayers),
    NUMBER_KEY("MinPlayers", minPlayers),
    NUMBER_KEY("Substitution", substitution),
    NUMBER_KEY("Stadium", stadium),
    NUMBER_KEY("DayNight", dayNight),
    NUMBER_KEY("Weather", weather),
    NUMBER_KEY("HalfLength", halfLength),
    NUMBER_KEY("Speed", speed),
    NUMBER_KEY("RefereeStrictness", refereeStrictness),
    NUMBER_KEY("Fatigue", fatigue),
    NUMBER_KEY("Bookings", bookings),
    NUMBER_KEY("Offsides", offsides),
    NUMBER_KEY("Injuries", injuries),
    NUMBER_KEY("Webtrainer", webtrainer),
    NUMBER_KEY("Ladder", ladder),
    TEXT_KEY("RVNAddress", rvnAddress),
    TEXT_KEY("RVNTarget", rvnTarget),
    TEXT_KEY("RVNID", rvnId),
    TEXT_KEY("RVNContext", rvnContext),
    TEXT_KEY("XRIstr", xriStr),
    TEXT_KEY("GameDate", gameDate),
    TEXT_KEY("GameTime", gameTime),
    NUMBER_KEY("HomeLeague", homeLeague),
    NUMBER_KEY("HomeTeam", homeTeam),
    NUMBER_KEY("AwayLeague", awayLeague),
    NUMBER_KEY("AwayTeam", awayTeam),
};
#undef TEXT_KEY
#undef NUMBER_KEY

constexpr const char *SETTINGS_KEY = "MATCHUP_SETTINGS";
constexpr const char *CHANNEL_KEY = "MATCHUP_CHANNEL";

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// One "key = value" line into the block; other lines are passed over.
void readLine(MatchupBlock *block, const char *line, size_t length)
{
    size_t a = 0, b = length;
    while (a < b && blank(line[a]))
        a++;
    // Section headings and comments are recognised only at the start of a line. In "Speed = 2 ;
    // fast" the value is "2 ; fast", which does not read whole as a number, so speed stays
    // unchanged.
    if (a == b || line[a] == '[' || line[a] == ';' || line[a] == '#' || (line[a] == '/' && a + 1 < b && line[a + 1] == '/'))
        return;
    // The first equals sign splits the line, so a value may contain further ones.
    const char *eq = static_cast<const char *>(std::memchr(line + a, '=', b - a));
    if (!eq)
        return;
    size_t keyEnd = (size_t)(eq - line);
    while (keyEnd > a && blank(line[keyEnd - 1]))
        keyEnd--;
    size_t v = (size_t)(eq - line) + 1;
    while (v < b && blank(line[v]))
        v++;
    while (b > v && blank(line[b - 1]))
        b--;
    // One pair of quotes is dropped after the trimming, so blanks inside the quotes survive. The
    // length test keeps a lone quote from counting as both ends.
    if (b - v >= 2 && line[v] == '"' && line[b - 1] == '"') {
        v++;
        b--;
    }
    for (const Key &k : keys) {
        // The lengths are compared first because the key in the line has no closing zero, and a
        // mere prefix of a known name must not match.
        if (std::strlen(k.name) != keyEnd - a || strncasecmp(k.name, line + a, keyEnd - a) != 0)
            continue;
        auto *field = reinterpret_cast<char *>(block) + k.offset;
        if (k.text) {
            // Cut to the field, always ended inside it.
            const size_t n = b - v < (size_t)k.text - 1 ? b - v : (size_t)k.text - 1;
            std::memcpy(field, line + v, n);
            field[n] = 0;
        } else {
            // The value is copied out because strtol needs a closing zero, which the slice of the
            // line lacks; at most 23 characters are taken.
            char number[24] = {};
            std::memcpy(number, line + v, b - v < sizeof number - 1 ? b - v : sizeof number - 1);
            char *end = nullptr;
            // Base 0 follows the C prefixes: "16" and "0x10" both give 16, while "010" gives 8.
            const long value = std::strtol(number, &end, 0);
            // Requires at least one digit read, nothing left over and a value that fits 32 bits;
            // an empty value fails the first test.
            if (end != number && *end == 0 && value >= INT32_MIN && value <= INT32_MAX) {
                const int32_t word = (int32_t)value;
                std::memcpy(field, &word, sizeof word);
            }
        }
        return;
    }
}

// The file the settings key names ("user\..." in the user's folder, a
// path from the root as it stands).
void *loadSettingsFile(int *size)
{
    const char *name = CONFIG_exists(SETTINGS_KEY) ? CONFIG_getstring(SETTINGS_KEY) : nullptr;
    if (!name || !*name)
        return nullptr;
    char path[1024];
    if (name[0] == '/')
        std::snprintf(path, sizeof path, "!%s", name);
    else if (!USERDIR_resolve(name, path, sizeof path))
        return nullptr;
    return FILE_exists(path) ? FILE_tryloadallocsize(path, size, 0) : nullptr;
}

uint32_t word(int offset) { return SHMCHAN_load(&channel, offset); }
void setWord(int offset, uint32_t value) { SHMCHAN_store(&channel, offset, value); }

// The client's command: 1 asks for a launch (the result follows when the
// launch ends), 2 stops the running launch.
int handleCommand(int command)
{
    switch (command) {
    case MMLAUNCH_CMD_LAUNCH:
        state = MMLAUNCH_REQUESTED;
        return MMLAUNCH_ANSWER_LATER;
    case MMLAUNCH_CMD_STOP:
        state = MMLAUNCH_STOPPING;
        return MMLAUNCH_RESULT_STOPPED;
    default:
        return 1;
    }
}

// Fits MMLAUNCH_poll to the callback form POLL_add takes; the comma expression makes it return 0.
int poll(int, int) { return MMLAUNCH_poll(), 0; }

const char *channelName()
{
    const char *name = CONFIG_exists(CHANNEL_KEY) ? CONFIG_getstring(CHANNEL_KEY) : nullptr;
    return name && *name ? name : "/kavo2002";
}

// A player key: the name lower-cased, blanks removed, at most 30
// characters.
void playerKey(const char *name, char *out)
{
    int n = 0;
    for (; name && *name && n < KEY_CHARS; name++)
        if (*name != ' ' && *name != '\t')
            out[n++] = (char)std::tolower((unsigned char)*name);
    out[n] = 0;
}

// The component, loaded once; null without one (no setting, no file, no
// entry, no table of this version).
const MmReportApi *reportApi()
{
    if (reporter.tried)
        return reporter.api;
    reporter.tried = true;
    const char *path = CONFIG_exists("MATCHUP_REPORTER") ? CONFIG_getstring("MATCHUP_REPORTER") : nullptr;
    if (!path || !*path)
        return nullptr;
    reporter.library = DYNLIB_open(path);
    auto entry = reinterpret_cast<MmReportEntry>(DYNLIB_symbol(reporter.library, MMREPORT_ENTRY));
    const MmReportApi *api = entry ? entry() : nullptr;
    if (api && api->version == MMREPORT_VERSION && api->createFactory && api->createEmitter && api->initEmitter &&
        api->writeToken && api->createRecord && api->setText && api->addStatistic && api->send &&
        api->releaseRecord && api->release)
        reporter.api = api;
    return reporter.api;
}

// Returns the emitter and factory to the plugin together and forgets both, so a second call does
// nothing. The library and its table stay loaded for the next match.
void releaseReporter()
{
    if (reporter.api && (reporter.factory || reporter.emitter))
        reporter.api->release(reporter.emitter, reporter.factory);
    reporter.factory = reporter.emitter = nullptr;
    reporter.stage = STAGE_NONE;
}

// Requires both the launcher state and a live session, so ordinary network games and launches
// still connecting send nothing.
bool reportsDue() { return state == MMLAUNCH_RUNNING && NETPLAY_service(NETPLAY_OP_IS_RUNNING, nullptr, 0); }

const char *setting(const char *key)
{
    const char *v = CONFIG_exists(key) ? CONFIG_getstring(key) : nullptr;
    return v ? v : "";
}

// A record of the kind with the common texts, then (end) the statistics;
// sent. A failure stops every later report.
bool sendRecord(int kind, const void *teams)
{
    const MmReportApi *api = reporter.api;
    void *record = api->createRecord(reporter.factory, kind);
    if (!record) {
        reporter.stopped = true;
        return false;
    }
    // Ladder 1 gives IsRated true and IsLadder false, 2 gives true for both, and any other value
    // gives false for both.
    const bool rated = settings.ladder == 1 || settings.ladder == 2;
    api->setText(record, "DisplayName", settings.localName);
    api->setText(record, "XRI", settings.xriStr);
    api->setText(record, "IsRated", rated ? "true" : "false");
    api->setText(record, "IsLadder", settings.ladder == 2 ? "true" : "false");
    if (kind == MMREPORT_END && teams) {
        const auto *t = static_cast<const TeamStats *>(teams);
        // Side 0 is the host and side 1 the client; the same index picks the name, the team
        // statistics and the score, so the three must keep one order.
        const char *names[2] = {settings.hostName, settings.clientName};
        for (int side = 0; side < 2; side++) {
            char key[KEY_CHARS + 1];
            playerKey(names[side], key);
            const TeamStats &s = t[side];
            // The total is the sum of the three thirds, in ticks and not percent: 300, 500 and 200
            // give 1000.
            const int possession = s.defenceThirdTicks + s.middleThirdTicks + s.attackThirdTicks;
            const struct {
                const char *name;
                int value;
            } figures[] = {
                {"Score", STATS_match.score[side]},
                {"TotalShots", s.shotsOnTarget + s.shotsOffTarget},
                {"ShotsOnTarget", s.shotsOnTarget},
                {"CornersWon", s.corners},
                {"Bookings", s.bookings},
                {"Fouls", s.fouls},
                {"Offsides", s.offsides},
                {"DefensePossession", s.defenceThirdTicks},
                {"MidfieldPossession", s.middleThirdTicks},
                {"AttackPossession", s.attackThirdTicks},
                {"Possession", possession},
                {"ShotsOffTarget", s.shotsOffTarget},
                {"Saves", s.saves},
            };
            for (const auto &f : figures)
                api->addStatistic(record, key, f.name, f.value);
        }
    }
    const int status = api->send(reporter.emitter, record);
    // Released before the status is looked at, so a failed send does not leak the record.
    api->releaseRecord(record);
    if (status != 0) {
        reporter.stopped = true;
        return false;
    }
    return true;
}

} // namespace

// Starts a fresh report run: drops the previous emitter and factory, obtains a token, shares it,
// then sets up the emitter and sends the start record. The order matters, because the emitter is
// given the token and both machines must use the host's.
void MMLAUNCH_reportStart()
{
    if (!reportsDue())
        return;
    releaseReporter();
    reporter.stopped = false;
    std::memset(reporter.token, 0, sizeof reporter.token);
    const MmReportApi *api = reportApi();
    if (api)
        reporter.factory = api->createFactory();
    // A failed write may leave part of a token behind, so the buffer is cleared and an empty token
    // is shared instead.
    if (reporter.factory && api->writeToken(reporter.factory, reporter.token, (int)sizeof reporter.token) != 0)
        std::memset(reporter.token, 0, sizeof reporter.token);
    reporter.token[TOKEN_CHARS] = 0;
    // Both machines take part in the sharing, with a component or without.
    MMLAUNCH_shareBlock(reporter.token, (int)sizeof reporter.token);
    // On the joining machine the buffer now holds what the host sent, so the closing zero is put
    // back before it is used as text.
    reporter.token[TOKEN_CHARS] = 0;
    if (!reporter.factory)
        return;
    // The same reduction is applied to the host and client names in the end record, so differences
    // of case or spacing do not split one player into two keys.
    playerKey(settings.localName, reporter.playerKey);
    reporter.emitter = api->createEmitter(reporter.factory);
    if (!reporter.emitter ||
        api->initEmitter(reporter.emitter, settings.rvnAddress, settings.rvnTarget, 1, setting("MATCHUP_GAME_ID"),
                         setting("MATCHUP_PRODUCT_ID"), settings.rvnContext, settings.rvnId, reporter.token,
                         reporter.playerKey) != 0) {
        // Also covers a null emitter, which the plugin's release accepts beside a valid factory.
        releaseReporter();
        return;
    }
    reporter.stage = STAGE_CREATED;
    if (sendRecord(MMREPORT_START, nullptr))
        reporter.stage = STAGE_STARTED;
}

void MMLAUNCH_reportProgress()
{
    // Allows any number of progress records after a start record that was sent, and none after the
    // first failure.
    if (!reportsDue() || reporter.stopped || reporter.stage < STAGE_STARTED || reporter.stage >= STAGE_ENDED)
        return;
    if (sendRecord(MMREPORT_PROGRESS, nullptr))
        reporter.stage = STAGE_PROGRESS;
}

void MMLAUNCH_reportEnd(const void *teamStats)
{
    // An end record needs at least one progress record before it; a match that ends straight after
    // its start sends none.
    if (!reportsDue() || reporter.stopped || reporter.stage != STAGE_PROGRESS)
        return;
    if (sendRecord(MMREPORT_END, teamStats))
        reporter.stage = STAGE_ENDED;
    releaseReporter();
}

const char *MMLAUNCH_getToken() { return reporter.token; }

void MMLAUNCH_init()
{
    if (started)
        return;
    // Set whatever the channel's outcome, so a name found taken is not tried again until a
    // shutdown.
    started = true;
    state = MMLAUNCH_NONE;
    std::memset(&settings, 0, sizeof settings);
    const char *name = channelName();
    const int opened = SHMCHAN_create(&channel, name, MMLAUNCH_CHANNEL_BYTES);
    if (opened == 1) {
        // The block is cleared before its open word is set, so that word does not announce a
        // channel still holding old contents.
        std::memset(channel.base, 0, MMLAUNCH_CHANNEL_BYTES);
        setWord(MMLAUNCH_CH_OPEN, 1);
        settings.channelOpen = 1;
        POLL_add(poll, MMLAUNCH_POLL_TICKS, MMLAUNCH_POLL_TICKS);
    } else if (opened == 0) {
        PRINT_print(PRINT_CONNECTION, "MMLAUNCH: the match-up channel %s exists: another game has it\n", name);
        std::printf("The match-up channel %s exists: another game has it. Launches come only from MMLAUNCH.\n",
                    name);
    } else {
        PRINT_print(PRINT_CONNECTION, "MMLAUNCH: the match-up channel %s cannot be made\n", name);
    }
    // Applies with or without a channel. Such a launch has no taken command behind it, so its
    // later result normally finds nothing to answer and is dropped.
    if (CONFIG_exists("MMLAUNCH") && CONFIG_getint("MMLAUNCH") == 1)
        state = MMLAUNCH_REQUESTED;
}

void MMLAUNCH_shutdown()
{
    // The release function lives inside the library, so it has to run before the library is
    // closed.
    releaseReporter();
    if (reporter.library)
        DYNLIB_close(reporter.library);
    // Also clears the tried flag, which lets a later start load the plugin again.
    reporter = Reporter{};
    started = false;
    if (!channel.base)
        return;
    // The poll is removed before the channel is closed, so no timer call reaches an unmapped
    // block.
    POLL_remove(poll);
    setWord(MMLAUNCH_CH_OPEN, 0);
    SHMCHAN_close(&channel);
    settings.channelOpen = 0;
}

int MMLAUNCH_isChannelOpen() { return channel.base != nullptr; }

void MMLAUNCH_setClock(MMLAUNCH_Clock c) { msClock = c ? c : steadyMs; }

// Works from one snapshot of the client's words, with current following the state as this pass
// changes it. A command is handled first; only then is a waiting client's heartbeat judged, and
// only while a result stands ready for it.
void MMLAUNCH_poll()
{
    if (!channel.base)
        return;
    setWord(MMLAUNCH_CH_COUNTER, word(MMLAUNCH_CH_COUNTER) + 1);
    // The client's words, each read once.
    const uint32_t chState = word(MMLAUNCH_CH_STATE);
    const uint32_t beat = word(MMLAUNCH_CH_HEARTBEAT);
    const uint32_t waiting = word(MMLAUNCH_CH_WAITING);
    const uint32_t command = word(MMLAUNCH_CH_COMMAND);
    const uint64_t now = msClock();
    uint32_t current = chState;
    // A new command counts as a sign of life and restarts the heartbeat time.
    if (chState == MMLAUNCH_CH_POSTED) {
        heartbeat = beat;
        heartbeatDeadline = now + MMLAUNCH_HEARTBEAT_MS;
    }
    if ((chState == MMLAUNCH_CH_POSTED || chState == MMLAUNCH_CH_BUSY) && command != 0) {
        // Marked as taken before the command is handled, because MMLAUNCH_postResult accepts a
        // result only in the taken or busy state. A busy command passes this test again at the
        // next poll.
        setWord(MMLAUNCH_CH_STATE, MMLAUNCH_CH_TAKEN);
        current = MMLAUNCH_CH_TAKEN;
        const int answer = handleCommand((int)command);
        if (answer == MMLAUNCH_ANSWER_BUSY) {
            setWord(MMLAUNCH_CH_STATE, MMLAUNCH_CH_BUSY);
            current = MMLAUNCH_CH_BUSY;
        } else if (answer != MMLAUNCH_ANSWER_LATER) {
            MMLAUNCH_postResult(answer);
            current = MMLAUNCH_CH_RESULT;
        }
    }
    if (waiting && current == MMLAUNCH_CH_RESULT) {
        // The heartbeat is not watched during a match, so the deadline may be long past when the
        // result arrives; a value that changed meanwhile renews it before the expiry test. With
        // the last change seen at 12,000 ms the deadline is 17,000, and a poll at 17,001 drops the
        // result.
        if (beat != heartbeat) {
            heartbeat = beat;
            heartbeatDeadline = now + MMLAUNCH_HEARTBEAT_MS;
        } else if (now > heartbeatDeadline) {
            // The client went away: its result is dropped.
            setWord(MMLAUNCH_CH_STATE, MMLAUNCH_CH_IDLE);
            setWord(MMLAUNCH_CH_WAITING, 0);
        }
    }
}

void MMLAUNCH_postResult(int result)
{
    if (!channel.base)
        return;
    const uint32_t chState = word(MMLAUNCH_CH_STATE);
    // Each taken command gets one result. After a stop was answered with 35 the state is no longer
    // "taken", so the 19 from MMLAUNCH_finish does not overwrite it.
    if (chState != MMLAUNCH_CH_TAKEN && chState != MMLAUNCH_CH_BUSY)
        return;
    // The result is written before the state that announces it, so a client that sees state 3 does
    // not read an old result.
    setWord(MMLAUNCH_CH_RESULT_WORD, (uint32_t)result);
    setWord(MMLAUNCH_CH_STATE, MMLAUNCH_CH_RESULT);
}

int MMLAUNCH_getState() { return state; }
void MMLAUNCH_setState(int value) { state = value; }

void MMLAUNCH_parseSettings(MatchupBlock *block, const char *text, int length)
{
    int start = 0;
    // Runs one step past the last character so that a final line without a newline is read too.
    // The length test comes first, which keeps text[length] from being touched, and a zero byte
    // ends the text early.
    for (int i = 0; i <= length; i++)
        if (i == length || text[i] == '\n' || text[i] == 0) {
            readLine(block, text + start, (size_t)(i - start));
            if (i < length && text[i] == 0)
                break;
            start = i + 1;
        }
}

void MMLAUNCH_readSettings()
{
    // The caller must already have moved the launch to state 3; in any other state the block is
    // left alone.
    if (state != MMLAUNCH_CONNECTING)
        return;
    int size = 0;
    if (void *file = loadSettingsFile(&size)) {
        MMLAUNCH_parseSettings(&settings, static_cast<const char *>(file), size);
        MEM_free(file);
    } else {
        // Not fatal by itself: the block keeps what it held and the team check decides. After a
        // fresh start both teams are 0, so the launch is refused.
        PRINT_print(PRINT_CONNECTION, "MMLAUNCH: no match-up settings file\n");
    }
    TeamInfo team;
    for (int32_t id : {settings.homeTeam, settings.awayTeam})
        if (id <= 0 || !DB_getTeam(&team, (uint32_t)id, 0)) {
            PRINT_print(PRINT_CONNECTION, "MMLAUNCH: the match-up settings name team %d, which the database lacks\n",
                        (int)id);
            std::printf("The match-up settings name a team this game does not know (%d): the launch is refused.\n",
                        (int)id);
            std::fflush(stdout);
            // The launch is ended here as well as answered, so a later MMLAUNCH_startMatch does
            // not raise it to running.
            state = MMLAUNCH_NONE;
            MMLAUNCH_postResult(MMLAUNCH_RESULT_REFUSED);
            return;
        }
    char16_t name[MMLAUNCH_NAME] = {};
    for (int i = 0; i < MMLAUNCH_NAME - 1 && settings.localName[i]; i++)
        name[i] = (char16_t)(uint8_t)settings.localName[i];
    // The name is set first, so that the player entry fetched next and handed to the front end can
    // carry it.
    NETPLAY_service(NETPLAY_OP_SET_NAME, name, 0);
    uint8_t entry[NETPLAY_ENTRY_BYTES] = {};
    NETPLAY_service(NETPLAY_OP_OWN_ENTRY, entry, 0);
    FENET_service(FENET_OP_SET_LOCAL, entry, 0);
}

void MMLAUNCH_setSettings(const MatchupBlock *block)
{
    if (block)
        settings = *block;
}

void MMLAUNCH_getSettings(MatchupBlock *out)
{
    if (out)
        *out = settings;
}

void MMLAUNCH_applySettings(GameOptions *o, const MatchupBlock *b, int keepMask)
{
    // The defaults come first because they would otherwise overwrite the choices below. Golden
    // goals, tie break, game mode and both strictness values are fixed for launched matches and do
    // not come from the block.
    OPTIONS_setDefaults(o, keepMask);
    OPTIONS_setGoldenGoals(o, 1);
    OPTIONS_setTieBreak(o, 3);
    OPTIONS_setGameMode(o, 2);
    OPTIONS_setHalfLength(o, b->halfLength);
    OPTIONS_setSubstitutions(o, b->substitution);
    OPTIONS_setFatigue(o, b->fatigue);
    OPTIONS_setStadium(o, b->stadium);
    OPTIONS_setTimeOfDay(o, b->dayNight);
    OPTIONS_setWeather(o, b->weather);
    OPTIONS_setGameSpeed(o, b->speed);
    OPTIONS_setRandomStrictness(o, 0);
    OPTIONS_setRefereeStrictness(o, 5);
    OPTIONS_setBookings(o, b->bookings);
    OPTIONS_setOffsides(o, b->offsides);
    OPTIONS_setInjuries(o, b->injuries);
    OPTIONS_setCoachAdvice(o, b->webtrainer);
    // Values out of their ranges go back to what the record allows.
    OPTIONS_validate(o);
}

void MMLAUNCH_buildRequest(TMRequest *request, const MatchupBlock *b)
{
    std::memset(request, 0, sizeof *request);
    request->keepState = 0;
    request->compType = 1;
    request->userTeamCount = 2;
    request->userTeams[0] = (uint16_t)b->homeTeam;
    request->userTeams[1] = (uint16_t)b->awayTeam;
    // Each seed advances the generator, so two requests built from the same block still differ in
    // their seeds.
    for (uint32_t &seed : request->seeds)
        seed = RNG_next();
}

void MMLAUNCH_startMatch()
{
    const bool running = NETPLAY_service(NETPLAY_OP_IS_RUNNING, nullptr, 0) != 0;
    if (!running) {
        state = MMLAUNCH_NONE;
        return;
    }
    // Only a connecting launch is promoted; a stop requested meanwhile keeps its state and is not
    // lost.
    if (state == MMLAUNCH_CONNECTING)
        state = MMLAUNCH_RUNNING;
    GameOptions *o = OPTIONS_getCurrent();
    // The options and the cup are set up from the same block, then committed, before the exchange
    // with the other machine.
    MMLAUNCH_applySettings(o, &settings, MMLAUNCH_KEEP_MASK);
    TEXT_loadDbNames(OPTIONS_getLanguage(o));
    TMRequest request;
    MMLAUNCH_buildRequest(&request, &settings);
    FETM_initCup(&request);
    OPTIONS_commitToMatch();
    FENET_service(FENET_OP_EXCHANGE, nullptr, 0);
}

void MMLAUNCH_shareBlock(void *buffer, int length)
{
    if (!NETPLAY_service(NETPLAY_OP_IS_RUNNING, nullptr, 0))
        return;
    // Both machines must make this call at the same point and with the same length, since one
    // sends while the other waits. On the joining machine the buffer is overwritten.
    if (NETPLAY_service(NETPLAY_OP_IS_HOST, nullptr, 0))
        NETPLAY_service(NETPLAY_OP_BROADCAST, buffer, length);
    else
        NETPLAY_service(NETPLAY_OP_WAIT_BROADCAST, buffer, length);
}

void MMLAUNCH_finish()
{
    if (state == MMLAUNCH_NONE)
        return;
    // The machines meet before the session closes, so neither disconnects while the other is still
    // finishing. The state check above makes a repeated call harmless.
    NETPLAY_service(NETPLAY_OP_BARRIER, nullptr, 0);
    NETPLAY_service(NETPLAY_OP_CLOSE, nullptr, 0);
    state = MMLAUNCH_NONE;
    MMLAUNCH_postResult(MMLAUNCH_RESULT_FINISHED);
}
