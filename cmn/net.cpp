/*
 * Keeps a table of network providers and a list of open sessions, and forwards session calls to
 * whichever provider opened the session. Opening walks the table in registration order until one
 * provider's open succeeds; the session then carries that provider's pointers, so later calls go
 * through the session and not the table. Calls about games and players go through the session's
 * ops, while address and port questions go to the provider with the session's handle. A null
 * session or an operation the provider leaves out mostly gives 0. Player and game records are also
 * packed here into fixed byte layouts.
 */
#include "cmn/net.h"

#include <cstring>

#include "cmn/bytes.h"
#include "cmn/list.h"
#include "pc/sys.h"
#include "pc/timer.h"

namespace {

struct Registration {
    // The three pointers are kept as given, not copied, so what they point to must outlive the
    // registration.
    const NetProvider *provider;
    const NetSessionOps *ops;
    const char *name;
};

Registration registry[NET_PROVIDERS];
int registered = 0;
bool sessionsReady = false;
LIST_header sessions;

void closeAllSessions()
{
    // Also makes a repeated run harmless: it is registered to run at exit and is called by
    // NET_unregisterall too.
    if (!sessionsReady)
        return;
    // NET_closesession unlinks the session before the provider closes it, so the loop moves on
    // even when that close returns 0.
    while (auto *s = static_cast<NetSession *>(LIST_find(&sessions, nullptr, 0))) {
        if (!NET_closesession(s))
            LIST_remove(&sessions, s);
    }
    LIST_free(&sessions);
    sessionsReady = false;
}

// NET_opensession asks this before it clears the struct, to learn whether an earlier opening has
// to be closed first.
bool onList(NetSession *session) { return session && sessionsReady && LIST_indexof(&sessions, session) >= 0; }

const NetSessionOps *opsOf(NetSession *session) { return session ? session->ops : nullptr; }

} // namespace

// Fills 92 bytes: address at 0, name at 20, idtext at 72. The out buffer must have room for all of
// them.
void NET_writeplayer(const NetPlayerInfo *player, uint8_t *out)
{
    std::memcpy(out, player->address, 20);
    std::memcpy(out + 20, player->name, 52);
    std::memcpy(out + 72, player->idtext, 20);
}

void NET_readplayer(const uint8_t *in, NetPlayerInfo *player)
{
    std::memcpy(player->address, in, 20);
    std::memcpy(player->name, in + 20, 52);
    std::memcpy(player->idtext, in + 72, 20);
    // Ends both texts whatever the bytes held, so a text that arrives without a terminator cannot
    // run on past its field.
    player->name[25] = 0;
    player->idtext[19] = 0;
}

// Fills 52 bytes. Numbers go out high byte first whatever the machine's own order: a value16 of
// 0x1234 at offset 36 becomes 12 34.
void NET_writegameinfo(const NetGameInfo *info, uint8_t *out)
{
    std::memcpy(out, info->name, 32);
    std::memcpy(out + 32, info->callerbytes, 4);
    bytes::putBE16(out + 36, info->value16[0]);
    bytes::putBE16(out + 38, info->value16[1]);
    bytes::putBE32(out + 40, (uint32_t)info->value32[0]);
    bytes::putBE32(out + 44, (uint32_t)info->value32[1]);
    bytes::putBE32(out + 48, (uint32_t)info->maxplayers);
}

void NET_readgameinfo(const uint8_t *in, NetGameInfo *info)
{
    std::memcpy(info->name, in, 32);
    // Two zero bytes from an even offset end the name whether it is read as bytes or as 16-bit
    // units.
    info->name[30] = info->name[31] = 0;
    std::memcpy(info->callerbytes, in + 32, 4);
    info->value16[0] = bytes::getBE16(in + 36);
    info->value16[1] = bytes::getBE16(in + 38);
    // The cast back to signed restores negative values: -1 travels as FF FF FF FF and returns as
    // -1.
    info->value32[0] = (int32_t)bytes::getBE32(in + 40);
    info->value32[1] = (int32_t)bytes::getBE32(in + 44);
    info->maxplayers = (int32_t)bytes::getBE32(in + 48);
}

// Returns the provider's own guid, or null for missing arguments or a full table. Registering a
// provider again returns its guid but keeps the ops and name of the first time.
const uint8_t *NET_register(const NetProvider *provider, const NetSessionOps *ops, const char *name)
{
    if (!provider || !ops)
        return nullptr;
    SYS_globallock(1);
    const uint8_t *guid = nullptr;
    for (int i = 0; i < registered; i++)
        if (registry[i].provider == provider)
            guid = provider->guid;
    if (!guid && registered < NET_PROVIDERS) {
        registry[registered++] = {provider, ops, name ? name : provider->name};
        guid = provider->guid;
    }
    SYS_globallock(0);
    return guid;
}

void NET_unregisterall()
{
    // Runs before the lock is taken, so the providers' close functions are not called with it
    // held.
    closeAllSessions();
    SYS_globallock(1);
    registered = 0;
    SYS_globallock(0);
}

// Stops at the first 0 and returns the last answer; with nothing registered it returns 1. A
// provider with its own filter decides itself what to report; another is reported only when c is
// at most 32, and otherwise skipped without changing the result.
int NET_enumproviders(NET_providerfunction function, intptr_t a, int b, int c)
{
    int result = 1;
    for (int i = 0; i < registered; i++) {
        const Registration &r = registry[i];
        if (r.ops->providerfilter)
            result = r.ops->providerfilter(function, a, b, c);
        else if (c <= 32 && function)
            result = function(r.provider->guid, r.name, NET_PAYLOAD, 0);
        if (!result)
            break;
    }
    return result;
}

int NET_opensession(NetSession *session, NET_eventcallback eventcallback, const uint8_t *sessionguid,
                    const uint8_t *providerguid, int port, const char16_t *name, const char *idtext)
{
    if (!session)
        return 0;
    SYS_globallock(1);
    if (!sessionsReady) {
        LIST_init(&sessions, nullptr, 0);
        sessionsReady = true;
        SYS_atexit(closeAllSessions);
    }
    SYS_globallock(0);
    // A session still open must be closed first, because the clearing below would wipe the ops and
    // handle its close depends on.
    if (onList(session))
        NET_closesession(session);
    // The userword is the one field that survives from the caller's struct.
    intptr_t user = session->userword;
    std::memset(session, 0, sizeof *session);
    session->userword = user;
    int result = 0;
    for (int i = 0; i < registered && !result; i++) {
        const Registration &r = registry[i];
        // Set afresh for each try, so that a provider's open finds its own pointers in the
        // session.
        session->eventcallback = eventcallback;
        session->provider = r.provider;
        session->ops = r.ops;
        // A provider with a filter is tried whatever guid was asked for, and its open receives
        // that guid to judge; one without is tried only when the 16 bytes match.
        bool offered = r.ops->providerfilter ||
                       (providerguid && std::memcmp(r.provider->guid, providerguid, 16) == 0);
        if (offered && r.ops->open)
            result = r.ops->open(session, sessionguid, providerguid, port, name, idtext);
    }
    // Listed only after success, so NET_isopen answers 0 while the provider's open is still
    // running.
    if (result)
        LIST_append(&sessions, session);
    else {
        // Without these pointers later calls on the failed session find no provider and return 0.
        session->provider = nullptr;
        session->ops = nullptr;
    }
    return result;
}

int NET_closesession(NetSession *session)
{
    if (!onList(session))
        return 0;
    // Unlinked before the provider's close runs, so a nested or second close finds nothing listed
    // and returns 0.
    LIST_remove(&sessions, session);
    const NetSessionOps *ops = opsOf(session);
    return ops && ops->close ? ops->close(session) : 0;
}

int NET_isopen(NetSession *session) { return onList(session) ? 1 : 0; }

int NET_openconn(ConnRec *record, int maxpayload, int flags, NetSession *session)
{
    const NetSessionOps *ops = opsOf(session);
    if (record) {
        record->device.net.state = 0;
        record->device.net.session = session;
        int rate = TIMER_rate();
        // Only intervals left at 0 get a default: a sixtieth of a second here, a fiftieth for
        // retransmit, rounded up so that a slow timer still gives at least one tick. At 100 ticks
        // a second both come to 2; at 1000 they are 17 and 20.
        if (!record->keepalive)
            record->keepalive = (uint16_t)((rate + 59) / 60);
        if (!record->resendrequest)
            record->resendrequest = (uint16_t)((rate + 59) / 60);
        if (!record->retransmit)
            record->retransmit = (uint16_t)((rate + 49) / 50);
    }
    if (!ops || !ops->openconn)
        return 0;
    return ops->openconn(session, record, maxpayload, flags);
}

int NET_findgames(NetSession *s, NET_gamecallback callback, int ticks, int value)
{
    const NetSessionOps *ops = opsOf(s);
    return ops && ops->findgames ? ops->findgames(s, callback, ticks, value) : 0;
}

int NET_joingame(NetSession *s, const uint8_t *address, const char *password)
{
    const NetSessionOps *ops = opsOf(s);
    return ops && ops->joingame ? ops->joingame(s, address, password) : 0;
}

int NET_getgameinfo(NetSession *s, const uint8_t *address, NetGameInfo *info)
{
    const NetSessionOps *ops = opsOf(s);
    return ops && ops->getgameinfo ? ops->getgameinfo(s, address, info) : 0;
}

int NET_hostgame(NetSession *s, NetGameInfo *info, const char *password, NET_acceptcallback accept)
{
    const NetSessionOps *ops = opsOf(s);
    return ops && ops->hostgame ? ops->hostgame(s, info, password, accept) : 0;
}

int NET_setgameinfo(NetSession *s, const NetGameInfo *info)
{
    const NetSessionOps *ops = opsOf(s);
    return ops && ops->setgameinfo ? ops->setgameinfo(s, info) : 0;
}

int NET_endhost(NetSession *s, int freeflag)
{
    const NetSessionOps *ops = opsOf(s);
    return ops && ops->endhost ? ops->endhost(s, freeflag) : 0;
}

int NET_reopengame(NetSession *s)
{
    const NetSessionOps *ops = opsOf(s);
    return ops && ops->reopengame ? ops->reopengame(s) : 0;
}

int NET_leavegame(NetSession *s)
{
    // A session that is not open has no game to leave, which counts as success, unlike the 0 of
    // the neighbouring calls.
    if (!onList(s))
        return 1;
    const NetSessionOps *ops = opsOf(s);
    return ops && ops->leavegame ? ops->leavegame(s) : 0;
}

int NET_enumplayers(NetSession *s, const uint8_t *address, NET_playercallback callback)
{
    const NetSessionOps *ops = opsOf(s);
    return ops && ops->enumplayers ? ops->enumplayers(s, address, callback) : 0;
}

int NET_killplayer(NetSession *s, const uint8_t *address)
{
    const NetSessionOps *ops = opsOf(s);
    return ops && ops->killplayer ? ops->killplayer(s, address) : 0;
}

int NET_reserved(NetSession *s)
{
    const NetSessionOps *ops = opsOf(s);
    return ops && ops->reserved ? ops->reserved(s) : 0;
}

int NET_setmessagecallback(NetSession *s, NET_messagecallback callback)
{
    if (!s)
        return 0;
    // Stored even when the provider has no operation for it, so a result of 0 does not mean the
    // callback was left unchanged.
    s->messagecallback = callback;
    const NetSessionOps *ops = opsOf(s);
    return ops && ops->setmessagecallback ? ops->setmessagecallback(s, callback) : 0;
}

int NET_broadcast(NetSession *s, const void *data, int length)
{
    const NetSessionOps *ops = opsOf(s);
    return ops && ops->broadcast ? ops->broadcast(s, data, length) : 0;
}

int NET_localport(NetSession *s)
{
    return s && s->provider && s->provider->localport ? s->provider->localport(s->handle) : 0;
}

int NET_parseaddress(NetSession *s, const char *text, int port, uint8_t *address)
{
    return s && s->provider && s->provider->parseaddress ? s->provider->parseaddress(s->handle, text, port, address)
                                                        : 0;
}

int NET_formataddress(NetSession *s, const uint8_t *address, char *text, int *port)
{
    return s && s->provider && s->provider->formataddress
               ? s->provider->formataddress(s->handle, address, text, port)
               : 0;
}

int NET_sameaddress(NetSession *s, const uint8_t *a, const uint8_t *b)
{
    return s && s->provider && s->provider->sameaddress ? s->provider->sameaddress(s->handle, a, b) : 0;
}

int NET_setprovideroption(NetSession *s, intptr_t value)
{
    if (!s || !s->provider || !s->provider->setword)
        return 0;
    s->provider->setword(s->handle, value);
    // Tells only that the provider was handed the value, not what it made of it.
    return 1;
}
