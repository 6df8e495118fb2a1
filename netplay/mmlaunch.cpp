// The match-up launcher link: the launcher state, the match settings the
// match-up client leaves in an ini file, and the start of the launched
// match.
#include "netplay/mmlaunch.h"

#include "cmn/config.h"
#include "cmn/fileops.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "frontend/fenet.h"
#include "netplay/netplay.h"
#include "pc/userdir.h"

#include <cctype>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

int state;
MatchupBlock settings;

// The settings' keys: a text field (its size) or a 32-bit number.
struct Key {
    const char *name;
    size_t offset;
    int text; // the field's bytes; 0 for a number
};

#define TEXT_KEY(name, field) {name, offsetof(MatchupBlock, field), (int)sizeof(MatchupBlock::field)}
#define NUMBER_KEY(name, field) {name, offsetof(MatchupBlock, field), 0}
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

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// One "key = value" line into the block; other lines are passed over.
void readLine(MatchupBlock *block, const char *line, size_t length)
{
    size_t a = 0, b = length;
    while (a < b && blank(line[a]))
        a++;
    if (a == b || line[a] == '[' || line[a] == ';' || line[a] == '#' || (line[a] == '/' && a + 1 < b && line[a + 1] == '/'))
        return;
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
    if (b - v >= 2 && line[v] == '"' && line[b - 1] == '"') {
        v++;
        b--;
    }
    for (const Key &k : keys) {
        if (std::strlen(k.name) != keyEnd - a || strncasecmp(k.name, line + a, keyEnd - a) != 0)
            continue;
        auto *field = reinterpret_cast<char *>(block) + k.offset;
        if (k.text) {
            // Cut to the field, always ended inside it.
            const size_t n = b - v < (size_t)k.text - 1 ? b - v : (size_t)k.text - 1;
            std::memcpy(field, line + v, n);
            field[n] = 0;
        } else {
            char number[24] = {};
            std::memcpy(number, line + v, b - v < sizeof number - 1 ? b - v : sizeof number - 1);
            char *end = nullptr;
            const long value = std::strtol(number, &end, 0);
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

} // namespace

void MMLAUNCH_init()
{
    state = MMLAUNCH_NONE;
    std::memset(&settings, 0, sizeof settings);
    if (CONFIG_exists("MMLAUNCH") && CONFIG_getint("MMLAUNCH") == 1)
        state = MMLAUNCH_REQUESTED;
}

void MMLAUNCH_shutdown() {}

int MMLAUNCH_getState() { return state; }
void MMLAUNCH_setState(int value) { state = value; }

void MMLAUNCH_parseSettings(MatchupBlock *block, const char *text, int length)
{
    int start = 0;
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
    if (state != MMLAUNCH_CONNECTING)
        return;
    int size = 0;
    if (void *file = loadSettingsFile(&size)) {
        MMLAUNCH_parseSettings(&settings, static_cast<const char *>(file), size);
        MEM_free(file);
    } else {
        PRINT_print(PRINT_CONNECTION, "MMLAUNCH: no match-up settings file\n");
    }
    char16_t name[MMLAUNCH_NAME] = {};
    for (int i = 0; i < MMLAUNCH_NAME - 1 && settings.localName[i]; i++)
        name[i] = (char16_t)(uint8_t)settings.localName[i];
    NETPLAY_service(NETPLAY_OP_SET_NAME, name, 0);
    uint8_t entry[NETPLAY_ENTRY_BYTES] = {};
    NETPLAY_service(NETPLAY_OP_OWN_ENTRY, entry, 0);
    FENET_service(FENET_OP_SET_LOCAL, entry, 0);
}

void MMLAUNCH_getSettings(MatchupBlock *out)
{
    if (out)
        *out = settings;
}

void MMLAUNCH_startMatch()
{
    if (!NETPLAY_service(NETPLAY_OP_IS_RUNNING, nullptr, 0)) {
        state = MMLAUNCH_NONE;
        return;
    }
    if (state == MMLAUNCH_CONNECTING)
        state = MMLAUNCH_RUNNING;
}
