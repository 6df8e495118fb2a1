// The replay list of the user-file layer: which of the 99 highlight files
// exist, by a copy of each one's header. In a network game only the host
// reads the disk; the others receive its list, and every operation ends at
// the barrier so that all machines stay in step.
#include "data/feio.h"

#include "cmn/bytes.h"
#include "cmn/fileops.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "data/feiostate.h"
#include "data/matchsetup.h"
#include "data/teamsheet.h"
#include "frontend/hilite.h"
#include "netplay/netplay.h"
#include "shell/options.h"
#include "tournament/fetm.h"

#include <cstring>

namespace {

constexpr int MISSING = FEIO_REPLAY_HEADER_BYTES; // the missing flag's offset in a slot
constexpr int HEADER_MAGIC = 112;

bool networkGame() { return NETPLAY_service(NETPLAY_OP_IS_RUNNING, nullptr, 0) != 0; }
// Outside a network game this machine holds the files.
bool isHost() { return !networkGame() || NETPLAY_service(NETPLAY_OP_IS_HOST, nullptr, 0) != 0; }

uint8_t *replaySlot(int n)
{
    return g_feio.replays && n >= 0 && n < FEIO_REPLAYS ? g_feio.replays + n * FEIO_REPLAY_SLOT_BYTES : nullptr;
}

// A text field of the header holds what the name entry and the match text
// can give: printable characters up to its end or a zero. The list's rows
// are split at semicolons, which the entry never types.
bool textFieldFits(const uint8_t *header, int at, int units)
{
    for (int n = 0; n < units; n++) {
        const uint16_t c = bytes::getLE16(header + at + 2 * n);
        if (c == 0)
            return true;
        if (c < 0x20 || c == u';' || (c >= 0x7F && c < 0xA0) || (c >= 0xD800 && c < 0xE000) || c >= 0xFFFE)
            return false;
    }
    return true;
}

} // namespace

const char *FEIO_replayHeaderFault(const uint8_t *header)
{
    if (bytes::getLE32(header + HEADER_MAGIC) != FEIO_MAGIC)
        return "is not a highlight (no magic)";
    if (!textFieldFits(header, FEIO_REPLAY_MATCH_TEXT_AT, FEIO_REPLAY_MATCH_TEXT_UNITS))
        return "is damaged (the match text holds characters no entry gives)";
    if (!textFieldFits(header, FEIO_REPLAY_NAME_AT, FEIO_REPLAY_NAME_UNITS))
        return "is damaged (the name holds characters no entry gives)";
    return nullptr;
}

void FEIO_loadReplayList()
{
    if (!g_feio.listInitialised)
        return;
    if (!g_feio.replays)
        g_feio.replays = (uint8_t *)MEM_alloc("replist", FEIO_REPLAYS * FEIO_REPLAY_SLOT_BYTES, 0);
    if (!g_feio.replays)
        return;
    std::memset(g_feio.replays, 0, FEIO_REPLAYS * FEIO_REPLAY_SLOT_BYTES);
    if (isHost()) {
        for (int n = 0; n < FEIO_REPLAYS; n++) {
            uint8_t *slot = replaySlot(n);
            char name[64];
            HILITE_fileName(name, sizeof name, n);
            const char *path = FEIO_resolve(name);
            const int got = path && FILE_exists(path) ? FILE_tryloadinto(path, slot, FEIO_REPLAY_HEADER_BYTES) : 0;
            bool present = got == FEIO_REPLAY_HEADER_BYTES && bytes::getLE32(slot + HEADER_MAGIC) == FEIO_MAGIC;
            // A file without the magic is no highlight (listed missing
            // without a word); one with it and a damaged header is named.
            if (const char *fault = present ? FEIO_replayHeaderFault(slot) : nullptr) {
                // A native path is marked with a leading '!'.
                PRINT_print(PRINT_ALERT, "FEIO - the highlight %s %s; it is not listed\n", path + (path[0] == '!'),
                            fault);
                present = false;
            }
            if (!present)
                std::memset(slot, 0, FEIO_REPLAY_HEADER_BYTES);
            bytes::putLE32(slot + MISSING, present ? 0 : 1);
        }
        if (networkGame())
            NETPLAY_service(NETPLAY_OP_BROADCAST, g_feio.replays, FEIO_REPLAYS * FEIO_REPLAY_SLOT_BYTES);
    } else {
        NETPLAY_service(NETPLAY_OP_WAIT_BROADCAST, g_feio.replays, FEIO_REPLAYS * FEIO_REPLAY_SLOT_BYTES);
        // The host's word is taken only as present or missing.
        for (int n = 0; n < FEIO_REPLAYS; n++) {
            uint8_t *slot = replaySlot(n);
            bool present = bytes::getLE32(slot + MISSING) == 0 && bytes::getLE32(slot + HEADER_MAGIC) == FEIO_MAGIC;
            if (const char *fault = present ? FEIO_replayHeaderFault(slot) : nullptr) {
                PRINT_print(PRINT_ALERT, "FEIO - the host's highlight %d %s; it is not listed\n", n, fault);
                present = false;
            }
            if (!present)
                std::memset(slot, 0, FEIO_REPLAY_HEADER_BYTES);
            bytes::putLE32(slot + MISSING, present ? 0 : 1);
        }
    }
    NETPLAY_service(NETPLAY_OP_BARRIER, nullptr, 0);
}

void FEIO_freeReplayList()
{
    if (!g_feio.listInitialised && !g_feio.replays)
        return;
    MEM_free(g_feio.replays);
    g_feio.replays = nullptr;
}

int FEIO_isReplayMissing(int n)
{
    const uint8_t *slot = replaySlot(n);
    return !slot || bytes::getLE32(slot + MISSING) != 0;
}

int FEIO_getReplayInfo(int n, uint8_t *header)
{
    if (!g_feio.listInitialised)
        return FEIO_BAD_DATA;
    if (!header)
        return n >= 0 && n < FEIO_REPLAYS ? HILITE_load(n) : -1;
    const uint8_t *slot = replaySlot(n);
    if (!slot || bytes::getLE32(slot + MISSING) != 0)
        return FEIO_CANNOT_READ;
    std::memcpy(header, slot, FEIO_REPLAY_HEADER_BYTES);
    return FEIO_OK;
}

int FEIO_saveReplay(int n, uint8_t *header)
{
    if (!g_feio.listInitialised)
        return FEIO_BAD_DATA;
    if (!header || n < 0 || n >= FEIO_REPLAYS)
        return -1;
    int result = -1;
    if (isHost()) {
        const int mode = OPTIONS_getGameMode(OPTIONS_getCurrent());
        const bool selected = mode == 2 || mode == 3;
        uint32_t home = 0, away = 0;
        TEAMSHEET_getMatchTeams(&home, &away);
        bytes::putLE32(header + 100, (uint32_t)FETM_getMatchCupType());
        bytes::putLE16(header + 104, (uint16_t)(selected ? MATCHSETUP_getGroup(0) : MATCHSETUP_getAltGroup(0)));
        bytes::putLE16(header + 106, (uint16_t)(selected ? MATCHSETUP_getGroup(1) : MATCHSETUP_getAltGroup(1)));
        bytes::putLE16(header + 108, (uint16_t)home);
        bytes::putLE16(header + 110, (uint16_t)away);
        bytes::putLE32(header + HEADER_MAGIC, FEIO_MAGIC);
        char name[64];
        HILITE_fileName(name, sizeof name, n);
        result = HILITE_save(header, name);
        if (networkGame()) {
            uint8_t word[4];
            bytes::putLE32(word, (uint32_t)result);
            NETPLAY_service(NETPLAY_OP_BROADCAST, word, 4);
        }
    } else {
        uint8_t word[4] = {};
        NETPLAY_service(NETPLAY_OP_WAIT_BROADCAST, word, 4);
        result = (int32_t)bytes::getLE32(word);
    }
    if (result == FEIO_OK)
        if (uint8_t *slot = replaySlot(n)) {
            std::memcpy(slot, header, FEIO_REPLAY_HEADER_BYTES);
            bytes::putLE32(slot + MISSING, 0);
        }
    NETPLAY_service(NETPLAY_OP_BARRIER, nullptr, 0);
    return result;
}

int FEIO_deleteReplay(int n)
{
    if (!g_feio.listInitialised)
        return FEIO_BAD_DATA;
    return HILITE_delete(n);
}
