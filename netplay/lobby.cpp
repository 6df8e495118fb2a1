/*
 * Finds, hosts and joins network games for a play session. NETPLAY_initLobby registers the
 * providers and builds the entry lists, and NETPLAY_openLobby opens the net session and hands
 * refresh to the keep-alive thread. Each refresh collects games in found, merges them into current
 * and publishes the result as a byte block, which NETPLAY_gameList copies under blockLock. The
 * lists themselves have no lock, so hosting, joining and closing stop the refresh before they go
 * on. Net callbacks get back to their lobby through the index kept in userword.
 */
#include "netplay/lobby.h"

#include <cstdio>
#include <cstring>

#include "cmn/commthrd.h"
#include "cmn/config.h"
#include "cmn/list.h"
#include "cmn/net.h"
#include "cmn/netgathr.h"
#include "data/text.h"
#include "netplay/netplay.h"
#include "pc/dialup.h"
#include "pc/lock.h"
#include "pc/sys.h"

namespace {

constexpr int GAMES = 32;
// A 4-byte count and then 32 entries of 108 bytes: 4 + 32 * 108 = 3460. A change to GAMES or
// LIST_ENTRY_BYTES must be carried over here.
constexpr int LIST_BYTES = 3460;
constexpr int LIST_ENTRY_BYTES = 108;
constexpr int LOBBIES = 9; // the game's session and the ones tests make
constexpr int LAN_PLAYERS = 8;
constexpr int INTERNET_PLAYERS = 2;
constexpr int SEARCH_TICKS = 32;

// One provider. guid is null until NETPLAY_initLobby has registered it, and available turns 1 when
// the enumeration reports that GUID. rowPort takes a port of 0 or more as it stands and reads the
// setting for a negative one.
struct Row {
    const char *name;
    const uint8_t *(*registration)(const char *name);
    const uint8_t *guid;
    int port; // 0: the setting "NET_PORT"
    int available;
};
Row rows[3] = {
    {"UDP", NET_registerudp, nullptr, -1, 0},
    {"TCP", NET_registertcp, nullptr, -1, 0},
    {"IPX", NET_registeripx, nullptr, 0, 0},
};
// All rows are registered, but opening, searching and the availability test use this one alone.
constexpr int SELECTED = 0;

// Local-network and Internet games: {4C162BE0-F79B-11D4-89C5-00B0D020DCB9}
// and {E3641BC0-F79A-11D4-89C5-00B0D020DCB9}, the first three fields
// little-endian as a GUID lies in memory.
const uint8_t LAN_GUID[16] = {0xE0, 0x2B, 0x16, 0x4C, 0x9B, 0xF7, 0xD4, 0x11,
                              0x89, 0xC5, 0x00, 0xB0, 0xD0, 0x20, 0xDC, 0xB9};
const uint8_t INTERNET_GUID[16] = {0xC0, 0x1B, 0x64, 0xE3, 0x9A, 0xF7, 0xD4, 0x11,
                                   0x89, 0xC5, 0x00, 0xB0, 0xD0, 0x20, 0xDC, 0xB9};

// An entry sits in one of the lobby's three lists at a time, linked through link. value is the
// number a search reported with the game, or 1 when the game was asked for directly by address.
struct GameEntry {
    GameEntry *link;
    NetGameInfo info;
    uint8_t address[NET_ADDRESS];
    int32_t value;
};

struct Lobby {
    NetplaySession *owner;
    NetSession net;
    int open;
    int refreshing;
    int type;
    char primary[NET_ADDRESSTEXT];
    char secondary[NET_ADDRESSTEXT];
    char localaddress[NET_ADDRESSTEXT];
    NetPlayerInfo players[32];
    int playerCount;
    int joinResult;              // what the host answered the last join
    GameEntry entries[GAMES];
    LIST_header freeGames, found, current;
    int pool;                    // the lists exist
    LOCK_object *blockLock;      // the game-list block
    uint8_t block[LIST_BYTES];
};
Lobby lobbies[LOBBIES];

// Finds the session's slot, or with create claims the first free one once the whole table has been
// searched, so that a session cannot get two. Null when there is none or the table is full.
Lobby *lobbyOf(NetplaySession *s, bool create)
{
    Lobby *spare = nullptr;
    for (Lobby &l : lobbies) {
        if (l.owner == s)
            return &l;
        if (!l.owner && !spare)
            spare = &l;
    }
    if (!create || !spare)
        return nullptr;
    spare->owner = s;
    // The slot number lets lobbyOfNet find the lobby from a bare NetSession; the third slot stores
    // 2.
    spare->net.userword = (intptr_t)(spare - lobbies);
    return spare;
}

Lobby *lobbyOfNet(NetSession *net)
{
    if (!net || net->userword < 0 || net->userword >= LOBBIES)
        return nullptr;
    Lobby *l = &lobbies[net->userword];
    // A valid index is not enough: the session must be the very one inside that slot, so a copy or
    // a foreign session with a small userword is turned away.
    return &l->net == net ? l : nullptr;
}

int sessionType(NetplaySession *s) { return NETPLAY_serviceOn(s, NETPLAY_OP_TYPE, nullptr, 0); }

const char *password(int type)
{
    const char *p = CONFIG_getstring(type == NETPLAY_INTERNET ? "NET_INTERNET_PASSWORD" : "NET_LAN_PASSWORD");
    return p ? p : "";
}

int rowPort(const Row &r)
{
    if (r.port >= 0)
        return r.port;
    int port = CONFIG_getint("NET_PORT");
    return port > 0 && port < 65536 ? port : 2048;
}

int markAvailable(const uint8_t *guid, const char *, int, int)
{
    for (Row &r : rows)
        if (r.guid && std::memcmp(r.guid, guid, 16) == 0)
            r.available = 1;
    return 1;
}

// ---- the game list ----

bool sameGame(NetSession *net, const GameEntry *a, const GameEntry *b)
{
    // Every byte of info counts, so a game that changes any of it is treated as a new one and
    // moves to the end of the list. value is left out of the comparison and may change freely.
    return NET_sameaddress(net, a->address, b->address) && std::memcmp(&a->info, &b->info, sizeof a->info) == 0;
}

// Searches list from its head up to but not including stop, skipping e itself.
GameEntry *findMatch(NetSession *net, LIST_header *list, const GameEntry *e, const GameEntry *stop = nullptr)
{
    for (auto *x = static_cast<GameEntry *>(list->head); x && x != stop; x = x->link)
        if (x != e && sameGame(net, x, e))
            return x;
    return nullptr;
}

void addFound(Lobby *l, const NetGameInfo *info, const uint8_t *address, int value)
{
    auto *e = static_cast<GameEntry *>(LIST_pop(&l->freeGames));
    if (!e)
        return; // every entry in use: the game is skipped
    e->info = *info;
    std::memcpy(e->address, address, NET_ADDRESS);
    e->value = value;
    LIST_append(&l->found, e);
}

int gameFound(NetSession *net, const NetGameInfo *info, int players, const uint8_t *address)
{
    if (Lobby *l = lobbyOfNet(net))
        addFound(l, info, address, players);
    return 1;
}

// Kept entries in their old order, then the new ones in the order found.
void merge(Lobby *l)
{
    // The same game twice in one refresh: once.
    for (auto *e = static_cast<GameEntry *>(l->found.head); e;) {
        // The link is read first, because moving e to the free list relinks it.
        auto *next = e->link;
        // With e as stop, only earlier entries are compared, so the first copy stays: A, B, A
        // becomes A, B.
        if (findMatch(&l->net, &l->found, e, e)) {
            LIST_remove(&l->found, e);
            LIST_push(&l->freeGames, e);
        }
        e = next;
    }
    // Example: with A, B in current and B, C in found, A is released, B keeps its entry and takes
    // the new value, and C is appended below, giving B, C. found ends up empty, ready for the next
    // refresh.
    for (auto *c = static_cast<GameEntry *>(l->current.head); c;) {
        auto *next = c->link;
        if (GameEntry *f = findMatch(&l->net, &l->found, c)) {
            c->value = f->value;
            LIST_remove(&l->found, f);
            LIST_push(&l->freeGames, f);
        } else {
            LIST_remove(&l->current, c);
            LIST_push(&l->freeGames, c);
        }
        c = next;
    }
    while (auto *f = static_cast<GameEntry *>(LIST_pop(&l->found)))
        LIST_append(&l->current, f);
}

// Builds the block in a local buffer and takes the lock just for the final copy, so a reader gets
// either the old list or the new one. Entry 2 starts at 4 + 2 * 108 = 220 with its 32 name bytes,
// and its value lies at 252; the rest of an entry stays zero.
void rewriteBlock(Lobby *l)
{
    uint8_t block[LIST_BYTES] = {};
    int n = 0;
    for (auto *e = static_cast<GameEntry *>(l->current.head); e && n < GAMES; e = e->link, n++) {
        uint8_t *out = block + 4 + n * LIST_ENTRY_BYTES;
        char16_t name[16];
        std::memcpy(name, e->info.name, sizeof name);
        // Ends the name before it is decoded, since it came from another machine and may lack a
        // terminator.
        name[15] = 0;
        TEXT_decodeNetString(name, 16);
        std::memcpy(out, name, sizeof name);
        std::memcpy(out + 32, &e->value, 4);
    }
    std::memcpy(block, &n, 4);
    LOCK_enter(l->blockLock);
    std::memcpy(l->block, block, LIST_BYTES);
    LOCK_leave(l->blockLock);
}

void refresh(void *pointer, int)
{
    auto *l = static_cast<Lobby *>(pointer);
    // Returning here leaves the published list as it was; a search that finds nothing empties it
    // instead.
    if (!l->open || !__atomic_load_n(&l->net.active, __ATOMIC_ACQUIRE))
        return;
    int port = rowPort(rows[SELECTED]);
    if (l->type != NETPLAY_INTERNET) {
        NET_findgames(&l->net, gameFound, SEARCH_TICKS, 0);
        // Where broadcasts do not reach: the game at the primary server's address too.
        uint8_t address[NET_ADDRESS];
        // A game that also answered the broadcast is now in found twice. merge keeps the earlier
        // entry, and with it the value from the search.
        NetGameInfo info;
        if (l->primary[0] && NET_parseaddress(&l->net, l->primary, port, address) &&
            NET_getgameinfo(&l->net, address, &info))
            addFound(l, &info, address, 1);
    } else {
        // An Internet search yields one game at most. The popped entry serves as the buffer for
        // the query: the secondary server is tried only if the primary gives no game, and without
        // an answer the entry returns to the free list.
        auto *e = static_cast<GameEntry *>(LIST_pop(&l->freeGames));
        if (e) {
            bool ok = false;
            for (const char *server : {l->primary, l->secondary}) {
                if (!ok && server[0] && NET_parseaddress(&l->net, server, port, e->address))
                    ok = NET_getgameinfo(&l->net, e->address, &e->info) != 0;
            }
            e->value = 1;
            LIST_append(ok ? &l->found : &l->freeGames, e);
        }
    }
    merge(l);
    rewriteBlock(l);
}

// The keep-alive thread runs one function: the refresh of the lobby that
// opened last (several lobbies live only in tests).
Lobby *refreshOwner = nullptr;

void startRefresh(Lobby *l)
{
    COMMTHRD_start();
    // The callback is about to be replaced, so the former owner's flag is cleared; otherwise it
    // would believe its refresh still runs and not start it on opening.
    if (refreshOwner && refreshOwner != l)
        refreshOwner->refreshing = 0;
    COMMTHRD_setCallback(refresh, l, 0);
    refreshOwner = l;
    l->refreshing = 1;
}

void stopRefresh(Lobby *l)
{
    // Only the owner may take the callback away; another lobby's stop must not end a refresh that
    // is not its own.
    if (l->refreshing && refreshOwner == l) {
        COMMTHRD_setCallback(nullptr, nullptr, 0);
        refreshOwner = nullptr;
    }
    l->refreshing = 0;
}

int lobbyEvent(NetSession *net, const uint8_t *)
{
    Lobby *l = lobbyOfNet(net);
    if (!l)
        return 0;
    // Internet games answer 1 without asking the owner; on a local network the owner decides.
    return l->type == NETPLAY_INTERNET || NETPLAY_askEvent(l->owner, NETPLAY_EVENT_ACCEPT, 0);
}

int acceptCallback(NetSession *net, const NetPlayerInfo *player, int, int)
{
    Lobby *l = lobbyOfNet(net);
    return l ? NETPLAY_acceptMachine(l->owner, net, player) : 0;
}

// Collects the players for NETPLAY_joinSession, which resets playerCount beforehand. Returns 0
// once the array of 32 is full.
int keepPlayer(NetSession *net, const NetPlayerInfo *player, int, int)
{
    Lobby *l = lobbyOfNet(net);
    if (!l || l->playerCount >= 32)
        return 0;
    l->players[l->playerCount++] = *player;
    return 1;
}

} // namespace

int NETPLAY_initLobby(NetplaySession *s)
{
    int any = 0;
    // The rows are shared by all lobbies, so registration runs under the global lock. One
    // registered provider is enough to succeed here; whether the selected one can be used is
    // tested on opening.
    SYS_globallock(1);
    for (Row &r : rows) {
        r.guid = r.registration(r.name); // a provider registers once; later calls answer its GUID
        any |= r.guid != nullptr;
    }
    SYS_globallock(0);
    if (!any)
        return 0;
    Lobby *l = lobbyOf(s, true);
    if (!l)
        return 0;
    // The slot may exist already, since NETPLAY_setServers can create it, so pool tells whether
    // the lists are built. Building them again would append entries that are already linked.
    if (!l->pool) {
        LIST_init(&l->freeGames, nullptr, 0);
        LIST_initshared(&l->found, nullptr, 0, &l->freeGames);
        LIST_initshared(&l->current, nullptr, 0, &l->freeGames);
        for (GameEntry &e : l->entries)
            LIST_append(&l->freeGames, &e);
        l->blockLock = LOCK_create();
        l->pool = 1;
    }
    NET_enumproviders(markAvailable, 0, 9600, 0);
    return 1;
}

void NETPLAY_purgeLobby(NetplaySession *s)
{
    Lobby *l = lobbyOf(s, false);
    if (!l)
        return;
    // Closing comes first so that the keep-alive thread is off the lists before they are freed. It
    // returns early for a lobby that is not open, hence the separate stopRefresh.
    NETPLAY_closeLobby(s);
    stopRefresh(l);
    if (l->pool) {
        LIST_free(&l->current);
        LIST_free(&l->found);
        LIST_free(&l->freeGames);
        LOCK_destroy(l->blockLock);
    }
    *l = Lobby{};
}

int NETPLAY_openLobby(NetplaySession *s)
{
    Lobby *l = lobbyOf(s, false);
    if (!l)
        return 0;
    if (l->open)
        return 1;
    if (!rows[SELECTED].available)
        return 0;
    l->type = sessionType(s);
    uint8_t entry[NETPLAY_ENTRY_BYTES] = {};
    NETPLAY_serviceOn(s, NETPLAY_OP_OWN_ENTRY, entry, 0);
    char16_t name[26] = {};
    // Joins two bytes, low one first, into each character: 0x41, 0x00 becomes 0x0041. The zeroed
    // buffer keeps the name terminated.
    for (int i = 0; i < 16; i++)
        name[i] = (char16_t)(entry[2 * i] | entry[2 * i + 1] << 8);
    TEXT_encodeNetString(name, 16);
    char idtext[20] = {};
    std::memcpy(idtext, entry + 50, 19);
    // userword is carried across the call, because lobbyOfNet depends on it whatever opening does
    // to the session record. NETPLAY_closeLobby does the same.
    intptr_t user = l->net.userword;
    int result = NET_opensession(&l->net, lobbyEvent, l->type == NETPLAY_INTERNET ? INTERNET_GUID : LAN_GUID,
                                 rows[SELECTED].guid, rowPort(rows[SELECTED]), name, idtext);
    l->net.userword = user;
    if (!result)
        return 0;
    l->open = 1;
    if (std::strcmp(rows[SELECTED].name, "IPX") != 0)
        DIALUP_localaddress(l->localaddress);
    if (!l->refreshing) {
        // Clears the games published by an earlier opening. Entries still in current are sorted
        // out by the next merge.
        LOCK_enter(l->blockLock);
        std::memset(l->block, 0, LIST_BYTES);
        LOCK_leave(l->blockLock);
        startRefresh(l);
    }
    return 1;
}

void NETPLAY_closeLobby(NetplaySession *s)
{
    Lobby *l = lobbyOf(s, false);
    if (!l || !l->open)
        return;
    // The refresh uses the net session, so it must be stopped before the session is left and
    // closed.
    stopRefresh(l);
    NET_leavegame(&l->net);
    l->playerCount = 0;
    l->open = 0;
    intptr_t user = l->net.userword;
    NET_closesession(&l->net);
    l->net.userword = user;
}

// Returns the number of games, 0 without a lobby. buffer may be null to get just the count;
// otherwise it must hold LIST_BYTES bytes.
int NETPLAY_gameList(NetplaySession *s, void *buffer)
{
    Lobby *l = lobbyOf(s, false);
    uint8_t block[LIST_BYTES] = {};
    if (l && l->pool) {
        LOCK_enter(l->blockLock);
        std::memcpy(block, l->block, LIST_BYTES);
        LOCK_leave(l->blockLock);
    }
    if (buffer)
        std::memcpy(buffer, block, LIST_BYTES);
    int n;
    std::memcpy(&n, block, 4);
    return n;
}

void NETPLAY_localAddress(NetplaySession *s, void *buffer)
{
    if (!buffer)
        return;
    Lobby *l = lobbyOf(s, false);
    std::memset(buffer, 0, NET_ADDRESSTEXT);
    // Copies one byte less than was cleared, so the text always ends in a zero.
    if (l)
        std::memcpy(buffer, l->localaddress, NET_ADDRESSTEXT - 1);
}

void NETPLAY_setServers(NetplaySession *s, const void *primary, int secondary)
{
    Lobby *l = lobbyOf(s, true);
    if (!l || !primary)
        return;
    // The refresh reads the server texts on the keep-alive thread: it is
    // paused while they change (taking its callback away waits for a run in
    // progress), and started again after, which hands it the new texts.
    const bool refreshing = l->refreshing && refreshOwner == l;
    if (refreshing)
        stopRefresh(l);
    // The primary server's text; with a non-zero argument the secondary's
    // follows it in the next 64 characters.
    const char *text = static_cast<const char *>(primary);
    // The precision stops reading after NET_ADDRESSTEXT - 1 characters, so a field filled to its
    // end needs no terminator. With secondary 0 the earlier secondary text is kept.
    std::snprintf(l->primary, sizeof l->primary, "%.*s", NET_ADDRESSTEXT - 1, text);
    if (secondary)
        std::snprintf(l->secondary, sizeof l->secondary, "%.*s", NET_ADDRESSTEXT - 1, text + NET_ADDRESSTEXT);
    if (refreshing)
        startRefresh(l);
}

int NETPLAY_hostSession(NetplaySession *s)
{
    Lobby *l = lobbyOf(s, false);
    if (!l || !l->open)
        return 0;
    stopRefresh(l);
    NETPLAY_setOriginator(s, 1);
    NetGameInfo info{};
    char16_t name[16] = {};
    const char *title = "KAVO 2K2 PCCD";
    // At most 15 characters are copied, which leaves the last of the 16 as terminator.
    for (int i = 0; title[i] && i < 15; i++)
        name[i] = (char16_t)title[i];
    TEXT_encodeNetString(name, 16);
    std::memcpy(info.name, name, sizeof name);
    info.value16[0] = 4;
    info.value16[1] = 250;
    info.value32[0] = CONFIG_getint("NET_GAME_VALUE1");
    info.value32[1] = CONFIG_getint("NET_GAME_VALUE2");
    info.maxplayers = l->type == NETPLAY_INTERNET ? INTERNET_PLAYERS : LAN_PLAYERS;
    int hosted = NET_hostgame(&l->net, &info, password(l->type), acceptCallback);
    NETPLAY_namesDueIn(s, 0);
    NETPLAY_setState(s, hosted ? 3 : 0);
    return hosted ? 1 : 0;
}

int NETPLAY_joinSession(NetplaySession *s, int i)
{
    Lobby *l = lobbyOf(s, false);
    if (!l || !l->open || i < 0 || i >= NETPLAY_gameList(s, nullptr))
        return 0;
    // merge alters current on the keep-alive thread, and LIST_item walks it without a lock, so the
    // refresh has to stop first. A refresh may still have run since the count was checked, hence
    // the null test below.
    stopRefresh(l);
    NETPLAY_setOriginator(s, 0);
    auto *e = static_cast<GameEntry *>(LIST_item(&l->current, i));
    if (!e)
        return 0;
    uint8_t address[NET_ADDRESS];
    std::memcpy(address, e->address, NET_ADDRESS);
    // Kept for NETPLAY_joinResult; zero or less is a failure.
    l->joinResult = NET_joingame(&l->net, address, password(l->type));
    if (l->joinResult <= 0)
        return 0;
    l->playerCount = 0;
    // keepPlayer fills players during this call. The first one reported becomes the machine to
    // connect to, so an empty list ends the join.
    NET_enumplayers(&l->net, nullptr, keepPlayer);
    if (l->playerCount == 0)
        return 0;
    NetMachine *m = NETPLAY_addMachine(s, &l->net, &l->players[0]);
    if (!m)
        return 0;
    // The peer address is set to the one the join was sent to, before the connection is made.
    if (std::strcmp(rows[SELECTED].name, "IPX") != 0)
        std::memcpy(m->conn.device.net.peer, address, NET_ADDRESS);
    NETPLAY_connectPending(s);
    return NETPLAY_serviceOn(s, NETPLAY_OP_IS_RUNNING, nullptr, 0) ? 1 : 0;
}

int NETPLAY_isProviderAvailable() { return rows[SELECTED].available; }

// The answer stays until the next join attempt reaches NET_joingame; a join that fails earlier
// leaves the old one. 0 without a lobby.
int NETPLAY_joinResult(NetplaySession *s)
{
    Lobby *l = lobbyOf(s, false);
    return l ? l->joinResult : 0;
}
