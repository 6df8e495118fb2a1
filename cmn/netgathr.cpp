/*
 * Runs games over datagram sessions: hosting, searching, joining, listing players and keeping
 * membership alive. A call such as joingame puts a Request on its stack, hangs it on the session
 * and resends until an answer with its id arrives. Received datagrams come in through
 * NETGATHER_filter, and dispatch hands them to the host or player side, which fills in that
 * Request. NETGATHER_tick counts liveness down and drops silent members. One lock guards the
 * session list, the hosted game and the pending request; the caller's game, player, accept and
 * event callbacks run while it is held.
 */
#include "cmn/netgathr.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "cmn/abort.h"
#include "cmn/bytes.h"
#include "cmn/llpacket.h"
#include "cmn/mem.h"
#include "cmn/netdgram.h"
#include "cmn/packet.h"
#include "cmn/unrely.h"
#include "pc/lock.h"
#include "pc/lowtimer.h"
#include "pc/sys.h"
#include "pc/thread.h"
#include "pc/timer.h"

// Ticks between resends of a request. The first NETGATHER_open replaces a value of 0 with about a
// tenth of a second; a positive value set beforehand is kept.
int32_t NETGATHER_retryinterval = 0;

namespace {

constexpr int MAX_SESSIONS = NET_PROVIDERS;
// Includes the host, who has no slot, so a game has at most 31 slots and uses mask bits 0 to 30.
constexpr int MAX_PLAYERS = 32;

// Body lengths (after the kind byte).
enum {
    // Request id at 0, server address at 4, password at 24, and the 92-byte player at 40, ending
    // at 132.
    JOIN_BYTES = 136,
    ANSWER_BYTES = 32,
    INFOREQUEST_BYTES = 172,
    INFO_BYTES = 172,
    // Id (4), server address (20) and slot number (4). The player answer repeats these 28 bytes
    // and adds the 92 of the player, giving 120.
    PLAYERREQUEST_BYTES = 28,
    PLAYER_BYTES = 120,
    BYE_BYTES = 24,
    SEARCH_COMPARED = 32,
};

// A call waiting for an answer (on the caller's stack).
struct Request {
    // Zero until request() numbers it. Answers are matched only against a non-zero id, so a
    // findgames request, which keeps 0, cannot be completed by one.
    uint32_t id;
    // 0 while waiting, positive for success, negative for a refused join.
    int32_t answer;
    // Occupied slots from an info answer, bit i for slot i.
    uint32_t mask;
    int32_t value;
    NetSession *session;
    NET_gamecallback game;
    NET_playercallback player;
    NetGameInfo info;
    int32_t stopped; // a callback asked to stop
};

// Made on first use by whichever thread comes first.
std::atomic<LOCK_object *> lock{nullptr};
NetSession *gatherSessions[MAX_SESSIONS];
int sessionCount = 0;
uint32_t requestCounter = 0;
uint32_t byeSerial = 0;

void enter()
{
    // Same scheme as the connection table's lock: the second test under the global lock keeps two
    // threads from each creating one.
    if (!lock) {
        SYS_globallock(1);
        if (!lock)
            lock = LOCK_create();
        SYS_globallock(0);
    }
    LOCK_enter(lock);
}

void leave() { LOCK_leave(lock); }

int send(NetSession *s, const uint8_t *to, int kind, const void *body, int length)
{
    if (!s->handle || !s->provider->send)
        return 0;
    return s->provider->send(s->handle, to, kind, body, length) == length;
}

bool same(NetSession *s, const uint8_t *a, const uint8_t *b)
{
    return s->provider->sameaddress && s->provider->sameaddress(s->handle, a, b);
}

// Copies at most n characters of text, zero-filling the rest of the field.
void copyField(char *field, const char *text, size_t n)
{
    // Text of n or more characters leaves no terminator in the field, so a caller that needs one
    // passes one less than the field size, as NETGATHER_open does with 19 for the 20-byte id text.
    size_t length = text ? strnlen(text, n) : 0;
    std::memcpy(field, text ? text : "", length);
    std::memset(field + length, 0, n - length);
}

int maxPlayers(const NetGameServer *g) { return g->info.maxplayers; }

// Joined players without the host: mask 5 (slots 0 and 2) gives 2. The caller holds the lock.
int playerCount(const NetGameServer *g)
{
    int n = 0;
    for (int i = 0; i < maxPlayers(g) - 1; i++)
        n += (g->mask >> i) & 1;
    return n;
}

// The slot of the player at this address, or -1. Addresses are compared by the provider and only
// in occupied slots, because a freed slot keeps its old player data.
int slotOf(NetSession *s, const NetGameServer *g, const uint8_t *address)
{
    for (int i = 0; i < maxPlayers(g) - 1 && i < 32; i++)
        if ((g->mask >> i) & 1 && same(s, g->players[i].player.address, address))
            return i;
    return -1;
}

void freeSlot(NetGameServer *g, int slot)
{
    // Accepts the -1 of slotOf, so a goodbye from a stranger does nothing.
    if (slot >= 0 && slot < 32) {
        g->mask &= ~(1u << slot);
        g->players[slot].liveness = 0;
    }
}

// ---- messages ----

void writeInfo(NetSession *s, uint32_t id, uint8_t *out)
{
    const NetGameServer *g = s->server;
    // Bytes 92 to 107 and 112 onward are not filled below; clearing them keeps stack contents off
    // the wire.
    std::memset(out, 0, INFO_BYTES);
    bytes::putBE32(out, id);
    std::memcpy(out + 4, s->serveraddress, NET_ADDRESS);
    // The GUID's first three fields are little-endian in memory and big-endian on the wire; the
    // last eight bytes go as they are.
    bytes::putBE32(out + 24, bytes::getLE32(s->guid));
    bytes::putBE16(out + 28, bytes::getLE16(s->guid + 4));
    bytes::putBE16(out + 30, bytes::getLE16(s->guid + 6));
    std::memcpy(out + 32, s->guid + 8, 8);
    std::memcpy(out + 40, g->info.name, 32);
    std::memcpy(out + 72, g->info.callerbytes, 4);
    bytes::putBE16(out + 76, g->info.value16[0]);
    bytes::putBE16(out + 78, g->info.value16[1]);
    bytes::putBE32(out + 80, (uint32_t)g->info.value32[0]);
    bytes::putBE32(out + 84, (uint32_t)g->info.value32[1]);
    bytes::putBE32(out + 88, (uint32_t)g->info.maxplayers);
    bytes::putBE32(out + 108, g->mask);
}

void readInfo(const uint8_t *in, NetGameInfo *info, uint32_t *mask)
{
    std::memcpy(info->name, in + 40, 32);
    // Ends the name within its field, whatever the sender wrote in the 16th character.
    info->name[30] = info->name[31] = 0;
    std::memcpy(info->callerbytes, in + 72, 4);
    info->value16[0] = bytes::getBE16(in + 76);
    info->value16[1] = bytes::getBE16(in + 78);
    info->value32[0] = (int32_t)bytes::getBE32(in + 80);
    info->value32[1] = (int32_t)bytes::getBE32(in + 84);
    info->maxplayers = (int32_t)bytes::getBE32(in + 88);
    *mask = bytes::getBE32(in + 108);
}

void sendInfo(NetSession *s, const uint8_t *to, uint32_t id)
{
    // Id 0 marks an answer to a search. A closed game stays hidden from searches, while a direct
    // request with its own id is still answered, so members can go on listing players.
    if (id == 0 && s->server->closed)
        return;
    uint8_t body[INFO_BYTES];
    writeInfo(s, id, body);
    send(s, to, NET_KIND_INFO, body, INFO_BYTES);
}

// Answers a join with 1 and the slot, or with -2 (full), -1 (wrong password) or -3 (declined by
// the accept callback) and slot -1. A closed game gives no answer, so the joiner's request runs
// out.
void hostJoin(NetSession *s, const uint8_t *sender, const uint8_t *body)
{
    NetGameServer *g = s->server;
    if (g->closed)
        return;
    int slot = slotOf(s, g, sender);
    int result;
    // The joiner resends until it hears an answer, so a repeated join gets its existing slot again
    // without a second accept call.
    if (slot >= 0) {
        result = 1;
    } else if (playerCount(g) >= maxPlayers(g) - 1) {
        result = -2;
    } else if (g->password[0] && std::memcmp(g->password, body + 24, NETGATHER_PASSWORD) != 0) {
        result = -1;
    } else {
        NetPlayerInfo player;
        NET_readplayer(body + 40, &player);
        // The address the datagram came from replaces the one in the body: slotOf looks players up
        // by it and later messages are sent to it.
        std::memcpy(player.address, sender, NET_ADDRESS);
        // Stops at the lowest free slot. One exists, because the count above was below the number
        // of slots.
        for (slot = 0; slot < maxPlayers(g) - 1 && ((g->mask >> slot) & 1); slot++) {
        }
        // The slot is occupied before accept is asked and freed again if it says no. Callers see
        // index slot + 1, since index 0 is the host.
        g->mask |= 1u << slot;
        g->players[slot].player = player;
        g->players[slot].liveness = NETGATHER_LIVENESS;
        g->players[slot].slot = slot;
        if (!g->accept || g->accept(s, &player, slot + 1, 0)) {
            result = 1;
        } else {
            freeSlot(g, slot);
            result = -3;
        }
    }
    uint8_t answer[ANSWER_BYTES];
    std::memcpy(answer, body, 24); // the id and the server address as the joiner knows it
    bytes::putBE32(answer + 24, (uint32_t)result);
    bytes::putBE32(answer + 28, (uint32_t)(result == 1 ? slot : -1));
    send(s, sender, NET_KIND_JOINANSWER, answer, ANSWER_BYTES);
}

// Slot -1 asks for the host himself. An empty or out-of-range slot is answered with the request
// echoed as "no player", which lets the asker move on instead of waiting out its time.
void hostPlayerRequest(NetSession *s, const uint8_t *sender, const uint8_t *body)
{
    NetGameServer *g = s->server;
    int32_t slot = (int32_t)bytes::getBE32(body + 24);
    const NetPlayerInfo *player = nullptr;
    if (slot == -1)
        player = &s->local;
    else if (slot >= 0 && slot < maxPlayers(g) - 1 && slot < 32 && ((g->mask >> slot) & 1))
        player = &g->players[slot].player;
    if (!player) {
        send(s, sender, NET_KIND_NOPLAYER, body, PLAYERREQUEST_BYTES);
        return;
    }
    uint8_t answer[PLAYER_BYTES];
    std::memcpy(answer, body, PLAYERREQUEST_BYTES);
    NET_writeplayer(player, answer + PLAYERREQUEST_BYTES);
    send(s, sender, NET_KIND_PLAYER, answer, PLAYER_BYTES);
}

void dispatchHost(NetSession *s, const uint8_t *sender, int kind, const uint8_t *body, int length)
{
    NetGameServer *g = s->server;
    int slot;
    switch (kind) {
    case NET_KIND_JOIN:
        if (length >= JOIN_BYTES)
            hostJoin(s, sender, body);
        break;
    case NET_KIND_INFOREQUEST:
        if (length >= 4)
            sendInfo(s, sender, bytes::getBE32(body));
        break;
    case NET_KIND_SEARCH:
        // Compares the first 32 of the id text's 42 characters: the prefix, the first eight GUID
        // bytes and seven more hex digits.
        if (!g->closed && length >= SEARCH_COMPARED && std::memcmp(body, g->idtext, SEARCH_COMPARED) == 0)
            sendInfo(s, sender, 0);
        break;
    case NET_KIND_PLAYERREQUEST:
        if (length >= PLAYERREQUEST_BYTES)
            hostPlayerRequest(s, sender, body);
        break;
    case NET_KIND_KEEPALIVE:
    case NET_KIND_DATA:
        // Connection data proves a player present just as a keep-alive does, so either refills his
        // countdown.
        if ((slot = slotOf(s, g, sender)) >= 0)
            g->players[slot].liveness = NETGATHER_LIVENESS;
        break;
    case NET_KIND_BYE:
    case NET_KIND_KICKED:
        freeSlot(g, slotOf(s, g, sender));
        break;
    case NET_KIND_HELLO:
        // Only a callback that returns 0 refuses the connection; without a callback the hello goes
        // unanswered.
        if (s->eventcallback && !s->eventcallback(s, sender))
            send(s, sender, NET_KIND_REFUSED, nullptr, 0);
        break;
    default:
        break;
    }
}

void dispatchPlayer(NetSession *s, const uint8_t *sender, int kind, const uint8_t *body, int length,
                    Request *request)
{
    bool fromServer = same(s, sender, s->serveraddress);
    switch (kind) {
    case NET_KIND_JOINANSWER:
        // The id ties the answer to the request now waiting, so a late answer to an earlier join
        // is ignored.
        if (length >= ANSWER_BYTES && fromServer && request->id && bytes::getBE32(body) == request->id) {
            int32_t result = (int32_t)bytes::getBE32(body + 24);
            if (result == 1) {
                std::memcpy(s->serveraddress, sender, NET_ADDRESS);
                s->liveness = NETGATHER_LIVENESS;
                s->keepalive = NETGATHER_KEEPALIVE;
            }
            // An answer of 0 would look like none at all and keep the caller waiting, so it
            // becomes -3.
            request->answer = result ? result : -3;
        }
        break;
    case NET_KIND_INFO: {
        if (length < INFO_BYTES)
            break;
        uint32_t id = bytes::getBE32(body);
        NetGameInfo info;
        uint32_t mask;
        readInfo(body, &info, &mask);
        if (request->game) {
            // While a search is pending, only search answers (id 0) are reported, and none after
            // the callback has returned 0.
            if (id == 0 && !request->stopped) {
                // Starts at 1 for the host: a mask of 5 reports 3 players.
                int players = 1;
                for (int i = 0; i < 31; i++)
                    players += (mask >> i) & 1;
                if (!request->game(s, &info, players, sender))
                    request->stopped = 1;
            }
        } else if (fromServer && request->id && id == request->id) {
            request->info = info;
            request->mask = mask;
            request->answer = 1;
            s->keepalive = NETGATHER_KEEPALIVE;
        }
        break;
    }
    case NET_KIND_PLAYER:
    case NET_KIND_NOPLAYER:
        // Resends can bring the same answer twice; once answer is set, the duplicate is not
        // reported to the callback again.
        if (length >= PLAYERREQUEST_BYTES && fromServer && request->id && bytes::getBE32(body) == request->id &&
            !request->answer) {
            if (kind == NET_KIND_PLAYER && length >= PLAYER_BYTES && request->player && !request->stopped) {
                NetPlayerInfo player;
                NET_readplayer(body + PLAYERREQUEST_BYTES, &player);
                int32_t slot = (int32_t)bytes::getBE32(body + 24);
                // The host's slot -1 becomes index 0, and slot 0 becomes index 1.
                if (!request->player(s, &player, slot + 1, slot == -1))
                    request->stopped = 1;
            }
            // "No player" counts as answered too, so a player who left in the meantime does not
            // end an enumeration.
            request->answer = 1;
        }
        break;
    case NET_KIND_KEEPALIVE:
        if (fromServer && s->liveness) {
            s->liveness = NETGATHER_LIVENESS;
            // The reply refills our slot's countdown at the host; without it an otherwise silent
            // player would be dropped.
            send(s, sender, NET_KIND_KEEPALIVE, nullptr, 0);
        }
        break;
    case NET_KIND_DATA:
        if (fromServer)
            s->keepalive = NETGATHER_KEEPALIVE;
        break;
    case NET_KIND_BYE:
    case NET_KIND_KICKED:
        // Only the game we joined can end our membership.
        if (fromServer && s->liveness) {
            s->liveness = 0;
            s->keepalive = 0;
        }
        break;
    default:
        break;
    }
}

void dispatch(NetSession *s, const uint8_t *sender, int kind, const uint8_t *body, int length)
{
    // Stands in when no call is waiting, so dispatchPlayer needs no null tests; its zero id and
    // null callbacks match nothing.
    Request blank{};
    Request *request = s->request ? static_cast<Request *>(s->request) : &blank;
    if (kind == NET_KIND_USER) {
        if (s->messagecallback)
            s->messagecallback(s, body, length);
        return;
    }
    if (s->server)
        dispatchHost(s, sender, kind, body, length);
    else
        dispatchPlayer(s, sender, kind, body, length, request);
    if (s->server && request != &blank && kind == NET_KIND_INFO)
        dispatchPlayer(s, sender, kind, body, length, request); // a host may search too
}

// ---- requests ----

bool answered(Request *r)
{
    enter();
    bool done = r->answer != 0 || r->stopped;
    leave();
    return done;
}

// Sends the body to the session's server every retry interval until it is
// answered or limit ticks have passed. The answer (0: none).
int request(NetSession *s, Request *r, int kind, uint8_t *body, int length, int limit)
{
    enter();
    r->id = ++requestCounter;
    // Skips 0 when the counter wraps, because 0 means no request.
    if (!r->id)
        r->id = ++requestCounter;
    // Written into the body on each call, so enumplayers can reuse one buffer for several
    // requests.
    bytes::putBE32(body, r->id);
    r->answer = 0;
    r->session = s;
    s->request = r;
    leave();
    unsigned start = TIMER_ticks();
    bool aborted = false;
    while (!answered(r) && !aborted && (int)(TIMER_ticks() - start) < limit) {
        enter();
        int sent = send(s, s->serveraddress, kind, body, length);
        leave();
        // After a failed send, tries again on the next tick. At 60 ticks a second the interval is
        // 6, so a limit of 120 allows about 20 sends.
        int wait = sent ? (NETGATHER_retryinterval > 0 ? NETGATHER_retryinterval : 1) : 1;
        for (int t = 0; t < wait && !answered(r) && (int)(TIMER_ticks() - start) < limit; t++)
            if (CONN_waitticks(1) < 0)
                aborted = true;
    }
    enter();
    // The request lives on the caller's stack. Detaching it under the lock ensures that no later
    // datagram writes into it once the caller returns.
    s->request = nullptr;
    int answer = r->answer;
    leave();
    return answer;
}

int answerWait() { return 2 * TIMER_rate(); }

// ---- operations ----

int findgames(NetSession *s, NET_gamecallback callback, int ticks, int value)
{
    if (!s || !s->handle)
        return 0;
    char idtext[NETGATHER_IDTEXT];
    NETGATHER_idtext(s->guid, idtext);
    // Sends nothing itself: the provider's search draws the answers, and dispatchPlayer passes
    // each to the callback. The same game may therefore be reported more than once.
    Request r{};
    r.game = callback;
    r.value = value;
    r.session = s;
    enter();
    s->request = &r;
    leave();
    bool started = false;
    unsigned start = TIMER_ticks();
    while ((int)(TIMER_ticks() - start) < ticks && !answered(&r)) {
        // Retried every tick until the provider accepts the search. The result says whether it
        // did, not whether a game was found.
        if (!started && s->provider->search)
            started = s->provider->search(s->handle, idtext) != 0;
        if (CONN_waitticks(1) < 0)
            break;
    }
    if (started && s->provider->stopsearch)
        s->provider->stopsearch(s->handle);
    enter();
    s->request = nullptr;
    leave();
    return started;
}

int leavegame(NetSession *s);

int joingame(NetSession *s, const uint8_t *address, const char *password)
{
    if (!s || !address || !s->handle)
        return 0;
    enter();
    // A host has non-zero liveness too, so being joined also requires having no server of one's
    // own.
    bool joined = s->liveness != 0 && !s->server;
    bool sameServer = joined && same(s, s->serveraddress, address);
    leave();
    if (sameServer)
        return 1;
    if (joined)
        leavegame(s);
    uint8_t body[JOIN_BYTES] = {};
    std::memcpy(body + 4, address, NET_ADDRESS);
    if (password)
        copyField(reinterpret_cast<char *>(body + 24), password, NETGATHER_PASSWORD);
    enter();
    NET_writeplayer(&s->local, body + 40);
    // Must be set before the request: it is where the join is sent, and answers from other
    // addresses are ignored.
    std::memcpy(s->serveraddress, address, NET_ADDRESS);
    leave();
    Request r{};
    // 1 when joined, a negative refusal from the host, or 0 when no answer came within two
    // seconds.
    return request(s, &r, NET_KIND_JOIN, body, JOIN_BYTES, answerWait());
}

// Takes the address as the server's unless joined (0: not allowed).
bool targetServer(NetSession *s, const uint8_t *address)
{
    enter();
    bool joined = s->liveness != 0 && !s->server;
    // A joined session may ask only its own server, by passing no address; another address would
    // overwrite the one its membership depends on. An unjoined session must name one.
    bool ok = address ? !joined : joined;
    if (ok && address)
        std::memcpy(s->serveraddress, address, NET_ADDRESS);
    leave();
    return ok;
}

int getgameinfo(NetSession *s, const uint8_t *address, NetGameInfo *info)
{
    if (!s || !s->handle || !targetServer(s, address))
        return 0;
    uint8_t body[INFOREQUEST_BYTES] = {};
    Request r{};
    if (request(s, &r, NET_KIND_INFOREQUEST, body, INFOREQUEST_BYTES, answerWait()) <= 0)
        return 0;
    if (info)
        *info = r.info;
    return 1;
}

void stopAdvertising(NetSession *s, NetGameServer *g)
{
    // Skipped for a closed game, whose advertising endhost has already stopped. Call it before
    // setting closed.
    if (!g->closed && s->provider->stopadvertise)
        s->provider->stopadvertise(s->handle);
}

int hostgame(NetSession *s, NetGameInfo *info, const char *password, NET_acceptcallback accept)
{
    if (!s || !s->handle || !info)
        return 0;
    // Written back to the caller's structure: 0 or 40 becomes 32.
    if (info->maxplayers <= 0 || info->maxplayers > MAX_PLAYERS)
        info->maxplayers = MAX_PLAYERS;
    enter();
    bool joined = s->liveness != 0 && !s->server;
    leave();
    if (joined)
        leavegame(s);
    if (s->server)
        leavegame(s);
    // One record per player besides the host, and at least one: 8 players need 7 records. Later
    // loops rely on maxplayers matching this size.
    int bytes = (int)offsetof(NetGameServer, players) + (info->maxplayers - 1 > 0 ? info->maxplayers - 1 : 1) *
                                                            (int)sizeof(NetGatherPlayer);
    auto *g = static_cast<NetGameServer *>(MEM_alloc("NETSRVR", bytes, 0));
    if (!g)
        return 0;
    std::memset(g, 0, (size_t)bytes);
    g->session = s;
    g->info = *info;
    g->accept = accept;
    if (password)
        copyField(g->password, password, NETGATHER_PASSWORD);
    NETGATHER_idtext(s->guid, g->idtext);
    // Done before the game is attached to the session, so a failure needs only the memory freed.
    if (s->provider->advertise && !s->provider->advertise(s->handle, g->idtext)) {
        MEM_free(g);
        return 0;
    }
    enter();
    s->server = g;
    s->keepalive = NETGATHER_KEEPALIVE;
    s->liveness = NETGATHER_LIVENESS;
    // The session is now its own server. enumplayers compares against this address, and info
    // answers carry it.
    if (s->provider->localaddress)
        s->provider->localaddress(s->handle, s->serveraddress);
    leave();
    return 1;
}

int setgameinfo(NetSession *s, const NetGameInfo *info)
{
    if (!s || !info)
        return 0;
    enter();
    int ok = s->server != nullptr;
    if (ok) {
        int max = s->server->info.maxplayers;
        s->server->info = *info;
        s->server->info.maxplayers = max; // the record was made for this many
    }
    leave();
    return ok;
}

// Closes the game to searches and new joins. With freeflag 0 the players stay and reopengame can
// open it again; otherwise the record is freed, and unlike leavegame no goodbye is sent.
int endhost(NetSession *s, int freeflag)
{
    if (!s)
        return 0;
    enter();
    NetGameServer *g = s->server;
    if (!g) {
        leave();
        return 0;
    }
    if (!g->closed) {
        stopAdvertising(s, g);
        g->idtext[0] = 0;
        g->closed = 1;
    }
    if (freeflag) {
        s->server = nullptr;
        s->liveness = 0;
        s->keepalive = 0;
    }
    leave();
    // The session let go of the record under the lock, so the receive thread can no longer reach
    // it.
    if (freeflag)
        MEM_free(g);
    return 1;
}

int reopengame(NetSession *s)
{
    if (!s)
        return 0;
    enter();
    NetGameServer *g = s->server;
    int ok = 0;
    if (g && g->closed) {
        NETGATHER_idtext(s->guid, g->idtext);
        if (!s->provider->advertise || s->provider->advertise(s->handle, g->idtext)) {
            g->closed = 0;
            // The next tick finds 1 and sends keep-alives at once.
            s->keepalive = 1;
            // Gives every player a full countdown to answer those keep-alives before his slot is
            // freed.
            for (int i = 0; i < maxPlayers(g) - 1 && i < 32; i++)
                g->players[i].liveness = NETGATHER_LIVENESS;
            ok = 1;
        }
    }
    leave();
    return ok;
}

// Ends hosting or membership and returns 1 even if there was neither. Goodbyes are sent once and
// not confirmed; if one is lost, the other side's liveness countdown ends the membership.
int leavegame(NetSession *s)
{
    if (!s)
        return 1;
    enter();
    NetGameServer *g = s->server;
    uint8_t bye[BYE_BYTES] = {};
    uint32_t serial = ++byeSerial;
    std::memcpy(bye, &serial, 4);
    // Copied before the sends, while the address is still the game's. Receivers here act on the
    // datagram's kind and sender and do not read this body.
    std::memcpy(bye + 4, s->serveraddress, NET_ADDRESS);
    if (g) {
        stopAdvertising(s, g);
        for (int i = 0; i < maxPlayers(g) - 1 && i < 32; i++) {
            if ((g->mask >> i) & 1) {
                send(s, g->players[i].player.address, NET_KIND_BYE, bye, BYE_BYTES);
                g->mask &= ~(1u << i);
            }
        }
        s->server = nullptr;
    } else if (s->liveness) {
        send(s, s->serveraddress, NET_KIND_BYE, bye, BYE_BYTES);
    }
    s->keepalive = 0;
    s->liveness = 0;
    leave();
    if (g)
        MEM_free(g);
    return 1;
}

// A host reports from its own record under the lock and returns the number of reports, including
// the one at which the callback stopped. Anyone else asks the server for the mask, then for one
// player at a time, and gets 1 or 0.
int enumplayers(NetSession *s, const uint8_t *address, NET_playercallback callback)
{
    if (!s || !s->handle)
        return 0;
    enter();
    NetGameServer *g = s->server;
    if (g && (!address || same(s, address, s->serveraddress))) {
        int reports = 1;
        bool go = !callback || callback(s, &s->local, 0, 1);
        for (int i = 0; go && i < maxPlayers(g) - 1 && i < 32; i++) {
            if ((g->mask >> i) & 1) {
                reports++;
                go = !callback || callback(s, &g->players[i].player, i + 1, 0);
            }
        }
        leave();
        return reports;
    }
    leave();
    if (!targetServer(s, address))
        return 0;
    uint8_t body[INFOREQUEST_BYTES] = {};
    // This request has no callback; it only fetches the mask of occupied slots that the loop below
    // walks.
    Request info{};
    if (request(s, &info, NET_KIND_INFOREQUEST, body, INFOREQUEST_BYTES, answerWait()) <= 0)
        return 0;
    Request r{};
    r.player = callback;
    uint8_t ask[PLAYERREQUEST_BYTES] = {};
    enter();
    std::memcpy(ask + 4, s->serveraddress, NET_ADDRESS);
    leave();
    // Slot -1 first, so the host is reported before the players.
    bytes::putBE32(ask + 24, (uint32_t)-1);
    int answer = request(s, &r, NET_KIND_PLAYERREQUEST, ask, PLAYERREQUEST_BYTES, answerWait());
    for (int i = 0; i < 31 && answer > 0 && !r.stopped; i++) {
        if (!((info.mask >> i) & 1))
            continue;
        bytes::putBE32(ask + 24, (uint32_t)i);
        // A fresh request each time, since answer and stopped must start at 0; the stop flag is
        // carried back to r to end the loop.
        Request next{};
        next.player = callback;
        answer = request(s, &next, NET_KIND_PLAYERREQUEST, ask, PLAYERREQUEST_BYTES, answerWait());
        r.stopped = next.stopped;
    }
    return answer > 0 ? 1 : 0;
}

int killplayer(NetSession *s, const uint8_t *address)
{
    if (!s)
        return 0;
    enter();
    NetGameServer *g = s->server;
    if (!g) {
        leave();
        ABORT_callback("NET_killplayer - ONLY THE GAME SERVER MAY CALL killnetplayer.\n");
        return 0;
    }
    int slot = slotOf(s, g, address);
    if (slot >= 0) {
        // Sent before the slot is freed, while its address is still known to belong to a current
        // player.
        send(s, g->players[slot].player.address, NET_KIND_KICKED, nullptr, 0);
        freeSlot(g, slot);
    }
    leave();
    return 0;
}

int reservedOp(NetSession *) { return 0; }

int setmessagecallback(NetSession *, NET_messagecallback) { return 1; }

int broadcast(NetSession *s, const void *data, int length)
{
    if (!s || !s->handle)
        return 0;
    return s->provider->send(s->handle, nullptr, NET_KIND_USER, data, length) == length;
}

void removeSession(NetSession *s)
{
    for (int i = 0; i < sessionCount; i++) {
        if (gatherSessions[i] == s) {
            // The last session fills the hole, which keeps the list gapless for NETGATHER_tick.
            // The caller holds the lock.
            gatherSessions[i] = gatherSessions[--sessionCount];
            gatherSessions[sessionCount] = nullptr;
            return;
        }
    }
}

} // namespace

const NetSessionOps NETGATHER_ops = {
    0,          nullptr,      NETGATHER_open,     NETGATHER_close, findgames,          joingame,
    getgameinfo, hostgame,    setgameinfo,        endhost,         reopengame,         leavegame,
    enumplayers, killplayer,  NETGATHER_openconn, reservedOp,      NETGATHER_filter,   setmessagecallback,
    broadcast,
};

// Builds the text a game is advertised and searched by, 42 characters and a terminator. The first
// three GUID fields are read as little-endian numbers, so bytes 78 56 34 12 print as 12345678.
void NETGATHER_idtext(const uint8_t *guid, char *text)
{
    std::snprintf(text, NETGATHER_IDTEXT, "OVGAME:%08x.%04x%04x.%02x%02x%02x%02x.%02x%02x%02x%02x",
                  bytes::getLE32(guid), bytes::getLE16(guid + 4), bytes::getLE16(guid + 6), guid[8], guid[9],
                  guid[10], guid[11], guid[12], guid[13], guid[14], guid[15]);
}

// The provider must already be set in the session; the provider GUID is not used. The first open
// session starts the provider and the tick, and the last NETGATHER_close stops them.
int NETGATHER_open(NetSession *s, const uint8_t *sessionguid, const uint8_t *, int port, const char16_t *name,
                   const char *idtext)
{
    const NetProvider *p = s->provider;
    if (!p || !p->open)
        return 0;
    // At 60 ticks a second, 69 / 10 gives 6 ticks.
    if (NETGATHER_retryinterval <= 0)
        NETGATHER_retryinterval = (TIMER_rate() + 9) / 10;
    enter();
    bool first = sessionCount == 0;
    bool room = sessionCount < MAX_SESSIONS;
    leave();
    if (!room)
        return 0;
    if (first && (!p->init || !p->init()))
        return 0;
    // The provider's receive thread may report arrivals before the handle
    // is kept here: it reads the handle with an acquire and finds it once
    // this store is made.
    __atomic_store_n(&s->handle, p->open(port, s, NETDGRAM_arrival), __ATOMIC_RELEASE);
    if (!s->handle) {
        // Undoes the init above, as no session is left to do it on closing.
        if (first && p->shutdown)
            p->shutdown();
        return 0;
    }
    if (p->localaddress)
        p->localaddress(s->handle, s->local.address);
    if (sessionguid)
        std::memcpy(s->guid, sessionguid, 16);
    if (name) {
        // At most 25 characters, which leaves the 26th as the zero terminator of a cleared
        // session.
        for (int i = 0; i < 25 && name[i]; i++)
            s->local.name[i] = name[i];
    }
    if (idtext)
        copyField(s->local.idtext, idtext, 19);
    enter();
    gatherSessions[sessionCount++] = s;
    __atomic_store_n(&s->active, 1, __ATOMIC_RELEASE);
    leave();
    if (first)
        LOWTIMER_add(NETGATHER_tick);
    return NET_PAYLOAD;
}

// The order matters: goodbyes need the handle, connections must be out of the table before it
// goes, and the tick must stop before the provider shuts down.
int NETGATHER_close(NetSession *s)
{
    if (!s)
        return 0;
    enter();
    bool member = s->server || s->liveness;
    leave();
    if (member)
        leavegame(s);
    // Connections close themselves; give them a few seconds, then forget
    // what is left so that nothing refers to the handle about to close.
    unsigned start = TIMER_ticks();
    // The wait ends after five seconds' worth of ticks even if connections remain.
    while (NETDGRAM_sessionconnections(s) > 0 && (int)(TIMER_ticks() - start) < 5 * TIMER_rate()) {
        if (SYS_ismainthread())
            CONN_waitticks(1);
        else
            THREAD_sleep(1);
    }
    NETDGRAM_forget(s);
    enter();
    void *handle = s->handle;
    // Cleared for the receive thread too, which looks at it outside this
    // lock (the provider's close below stops that thread).
    __atomic_store_n(&s->handle, nullptr, __ATOMIC_RELEASE);
    __atomic_store_n(&s->active, 0, __ATOMIC_RELEASE);
    removeSession(s);
    bool last = sessionCount == 0;
    leave();
    if (last)
        LOWTIMER_remove(NETGATHER_tick);
    // Called without the lock: this stops the receive thread, which may itself be waiting for the
    // lock in NETGATHER_filter.
    if (handle && s->provider->close)
        s->provider->close(handle);
    if (last && s->provider->shutdown)
        s->provider->shutdown();
    return 1;
}

// Chooses the protocol from flags and opens it over the datagram device. A null record passes
// straight through to CONN_open.
int NETGATHER_openconn(NetSession *s, ConnRec *record, int maxpayload, int flags)
{
    // The low byte is tested first: 0x4000 selects UNRELY_ops, 0x4001 PACKET_ops and 0x0001
    // LLPACKET_ops.
    const ConnProtocolOps *protocol = (flags & 0xFF) == 0 ? &UNRELY_ops : (flags & 0x4000) ? &PACKET_ops
                                                                                          : &LLPACKET_ops;
    if (record) {
        // Fills only intervals left at zero, so those already set by NET_openconn stand. At 60
        // ticks a second they become 2, 4 and 4.
        int rate = TIMER_rate();
        if (!record->keepalive)
            record->keepalive = (uint16_t)(rate / 30);
        if (!record->resendrequest)
            record->resendrequest = (uint16_t)(rate / 15);
        if (!record->retransmit)
            record->retransmit = (uint16_t)(rate / 15);
        record->devicetype = CONN_DEVICE_DATAGRAM;
        record->device.net.session = s;
    }
    return CONN_open(record, protocol, &NETDGRAM_ops, maxpayload, flags);
}

// Entry point for received datagrams, both from NETDGRAM_arrival and from a connection's
// NETDGRAM_read. Data is noted for liveness here, but its content stays with the reader, who is
// told by the result 1.
int NETGATHER_filter(NetSession *s, const uint8_t *sender, int kind, const void *body, int length, int *refused)
{
    if (!s || !sender)
        return 0;
    if (length < 0)
        length = 0;
    enter();
    // A null body is passed with length 0, so the length tests in dispatch keep it from being
    // read.
    dispatch(s, sender, kind, static_cast<const uint8_t *>(body), body ? length : 0);
    leave();
    // With no connection open nobody will read connection data, so whatever is queued from any
    // sender is dropped.
    if (__atomic_load_n(&s->openconns, __ATOMIC_ACQUIRE) == 0 && s->handle)
        s->provider->discard(s->handle, nullptr, NET_KIND_DATA);
    if (refused)
        *refused = kind == NET_KIND_REFUSED;
    return kind == NET_KIND_DATA;
}

int NETGATHER_liveness(NetSession *session)
{
    if (!session)
        return 0;
    enter();
    int liveness = session->liveness;
    leave();
    return liveness;
}

uint32_t NETGATHER_hostmask(NetSession *session)
{
    if (!session)
        return 0;
    enter();
    uint32_t mask = session->server ? session->server->mask : 0;
    leave();
    return mask;
}

// Runs once per low timer tick. A joined player counts down to the loss of his server; a host
// sends keep-alives and frees the slots of players not heard from.
void NETGATHER_tick()
{
    enter();
    for (int i = 0; i < sessionCount; i++) {
        NetSession *s = gatherSessions[i];
        if (!s->handle)
            continue;
        NetGameServer *g = s->server;
        if (!g) {
            // The countdown stands still while a connection is open, and at 0 the session no
            // longer counts as joined.
            if (__atomic_load_n(&s->openconns, __ATOMIC_ACQUIRE) == 0 && s->liveness > 0)
                s->liveness--;
            continue;
        }
        // A closed game is skipped, so its players' countdowns stand still until reopengame.
        if (g->closed || !g->mask)
            continue;
        // Due when the count was 1 or less before this decrement.
        bool keepaliveTick = s->keepalive-- <= 1;
        if (keepaliveTick)
            s->keepalive = NETGATHER_KEEPALIVE;
        for (int slot = 0; slot < maxPlayers(g) - 1 && slot < 32; slot++) {
            if (!((g->mask >> slot) & 1))
                continue;
            NetGatherPlayer &p = g->players[slot];
            // Tested before the decrement, so a player whose count reaches 0 has until the next
            // tick to be heard.
            if (p.liveness <= 0) {
                freeSlot(g, slot);
                continue;
            }
            p.liveness--;
            if (keepaliveTick)
                send(s, p.player.address, NET_KIND_KEEPALIVE, nullptr, 0);
        }
    }
    leave();
}
