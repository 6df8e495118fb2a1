/*
 * Carries a connection's packets over a session's datagram socket, with one table entry per open
 * connection. net_connect enters a record with device state -1; NETDGRAM_write then sends a hello
 * ahead of each data datagram until NETDGRAM_read gets data and moves the state to 1.
 * NETDGRAM_arrival wakes the connection whose peer sent the datagram and leaves the reading to
 * NETDGRAM_read; with no match it drains the socket through the session's filter. It holds the
 * table lock while that filter takes the gather's lock, so code holding the gather's lock must not
 * call in here.
 */
#include "cmn/netdgram.h"

#include <atomic>
#include <cstring>

#include "cmn/abort.h"
#include "pc/lock.h"
#include "pc/sys.h"

namespace {

struct Entry {
    ConnRec *record;
    NetSession *session;
    // A copy taken at connect time, so matching an arrival does not depend on the record's own
    // address field.
    uint8_t peer[NET_ADDRESS];
};

Entry table[NETDGRAM_CONNECTIONS];
// Entries 0 to entries-1 are in use with no gaps; removal moves the last one into the hole, so
// order is not kept.
int entries = 0;
// Made on first use by whichever thread comes first (the receive threads
// too).
std::atomic<LOCK_object *> tableLock{nullptr};

void enter()
{
    // The global lock lets only one thread create the table lock; the second test catches a thread
    // that lost the race while waiting.
    if (!tableLock) {
        SYS_globallock(1);
        if (!tableLock)
            tableLock = LOCK_create();
        SYS_globallock(0);
    }
    LOCK_enter(tableLock);
}

void leave() { LOCK_leave(tableLock); }

NetSession *sessionOf(ConnRec *record) { return record ? record->device.net.session : nullptr; }

bool same(NetSession *s, const uint8_t *a, const uint8_t *b)
{
    return s->provider && s->provider->sameaddress && s->provider->sameaddress(s->handle, a, b);
}

void discardData(NetSession *s, const uint8_t *peer)
{
    if (s && s->handle && s->provider->discard)
        s->provider->discard(s->handle, peer, NET_KIND_DATA);
}

// State -1 counts as alive too, so a connection still waiting for its peer is not reported lost.
// Either the device or the whole session going inactive ends it.
int deviceService(ConnRec *record)
{
    NetSession *s = sessionOf(record);
    return s && __atomic_load_n(&record->device.net.state, __ATOMIC_ACQUIRE) != 0 &&
           __atomic_load_n(&s->active, __ATOMIC_ACQUIRE) != 0;
}

int writeroom(ConnRec *record)
{
    NetSession *s = sessionOf(record);
    // Room is all or nothing: 258 bytes when the provider can send, otherwise 0.
    return s && s->handle && s->provider->sendidle(s->handle) ? NETDGRAM_LARGEST : 0;
}

int readcount(ConnRec *record)
{
    NetSession *s = sessionOf(record);
    // An upper figure rather than exact bytes: if the provider reports 3, the result is 774.
    return s && s->handle ? s->provider->received(s->handle) * NETDGRAM_LARGEST : 0;
}

} // namespace

const ConnDeviceOps NETDGRAM_ops = {net_connect, NETDGRAM_close,
                                    deviceService, writeroom,
                                    readcount,   NETDGRAM_read,
                                    NETDGRAM_write, {NETDGRAM_LARGEST, NETDGRAM_SMALLEST, 1}};

int net_connect(ConnRec *record, ConnReceiveHook hook)
{
    enter();
    int full = entries >= NETDGRAM_CONNECTIONS;
    leave();
    if (full) {
        ABORT_callback("net_connect - Too many open connections\n");
        return 0;
    }
    record->devicehook = hook;
    NetSession *s = sessionOf(record);
    if (!s || !s->handle)
        return 0;
    // Data left from an earlier connection to this peer must not be read as part of the new one.
    discardData(s, record->device.net.peer);
    enter();
    // The lock was released since the first test, so another thread may have taken the last entry.
    if (entries >= NETDGRAM_CONNECTIONS) {
        leave();
        return 0;
    }
    __atomic_store_n(&record->device.net.state, -1, __ATOMIC_RELEASE);
    Entry &e = table[entries++];
    e.record = record;
    e.session = s;
    std::memcpy(e.peer, record->device.net.peer, NET_ADDRESS);
    // Atomic because the gather reads this count without holding the table lock.
    __atomic_add_fetch(&s->openconns, 1, __ATOMIC_ACQ_REL);
    leave();
    return -1;
}

// May be repeated: a record no longer in the table changes no count, and the state is set to 0 in
// either case.
int NETDGRAM_close(ConnRec *record)
{
    NetSession *s = sessionOf(record);
    if (s && s->handle) {
        enter();
        for (int i = 0; i < entries; i++) {
            if (table[i].record == record) {
                table[i] = table[--entries];
                table[entries] = Entry{};
                if (__atomic_load_n(&s->openconns, __ATOMIC_ACQUIRE) > 0)
                    __atomic_sub_fetch(&s->openconns, 1, __ATOMIC_ACQ_REL);
                break;
            }
        }
        leave();
        discardData(s, record->device.net.peer);
    }
    __atomic_store_n(&record->device.net.state, 0, __ATOMIC_RELEASE);
    return 1;
}

int NETDGRAM_read(ConnRec *record, void *buffer, int size)
{
    NetSession *s = sessionOf(record);
    if (!s || !s->handle)
        return 0;
    // Each pass takes one datagram. Those meant for the session layer are handled by the filter
    // and the loop goes on, overwriting buffer, until connection data, a refusal by the peer or an
    // empty queue ends it.
    for (;;) {
        uint8_t from[NET_ADDRESS];
        std::memcpy(from, record->device.net.peer, NET_ADDRESS);
        int kind = NET_KIND_DATA;
        int n = s->provider->receive(s->handle, from, &kind, buffer, size);
        if (kind == 0)
            return 0;
        int refused = 0;
        int data = kind == NET_KIND_DATA;
        if (s->ops && s->ops->filter)
            data = s->ops->filter(s, from, kind, buffer, n, &refused);
        if (kind == NET_KIND_REFUSED && same(s, from, record->device.net.peer)) {
            // The peer refused us: the device reports the connection lost,
            // and the protocol's next service drops it. A refusal from
            // anyone else means nothing to this connection.
            __atomic_store_n(&record->device.net.state, 0, __ATOMIC_RELEASE);
            return 0;
        }
        if (kind == NET_KIND_DATA && data) {
            int32_t expected = -1;
            // Only -1 may become 1. A plain store could revive a device that NETDGRAM_forget has
            // just set to 0 from another thread.
            __atomic_compare_exchange_n(&record->device.net.state, &expected, 1, false, __ATOMIC_ACQ_REL,
                                        __ATOMIC_ACQUIRE);
            return n;
        }
    }
}

int NETDGRAM_state(const ConnRec *record)
{
    return record ? __atomic_load_n(&record->device.net.state, __ATOMIC_ACQUIRE) : 0;
}

int NETDGRAM_write(ConnRec *record, const void *data, int length)
{
    NetSession *s = sessionOf(record);
    if (!s || !s->handle)
        return 0;
    // The hello's result is ignored, since it is repeated with the next write while the state is
    // still -1.
    if (__atomic_load_n(&record->device.net.state, __ATOMIC_ACQUIRE) == -1)
        s->provider->send(s->handle, record->device.net.peer, NET_KIND_HELLO, nullptr, 0);
    return s->provider->send(s->handle, record->device.net.peer, NET_KIND_DATA, data, length) == length ? length
                                                                                                        : 0;
}

void NETDGRAM_arrival(NetSession *session, const uint8_t *sender)
{
    if (!session || !sender)
        return;
    // Held while the hook runs, so NETDGRAM_close on another thread cannot take the entry out
    // until the hook has returned.
    enter();
    ConnRec *found = nullptr;
    for (int i = 0; i < entries && !found; i++)
        if (table[i].session == session && same(session, table[i].peer, sender))
            found = table[i].record;
    if (found) {
        if (found->devicehook)
            found->devicehook(found);
    } else if (void *handle = __atomic_load_n(&session->handle, __ATOMIC_ACQUIRE);
               session->ops && session->ops->filter && handle) {
        // The handle as it was when the datagram came: the session's close
        // clears it from another thread, and closes it only after this
        // thread has been stopped.
        for (;;) {
            uint8_t buffer[NETDGRAM_FILTERBUFFER];
            uint8_t from[NET_ADDRESS];
            std::memcpy(from, sender, NET_ADDRESS);
            int kind = NET_KIND_DATA;
            int n = session->provider->receive(handle, from, &kind, buffer, sizeof buffer);
            if (kind == 0)
                break;
            int refused = 0;
            session->ops->filter(session, from, kind, buffer, n, &refused);
        }
    }
    leave();
}

int NETDGRAM_count()
{
    enter();
    int n = entries;
    leave();
    return n;
}

int NETDGRAM_sessionconnections(NetSession *session)
{
    enter();
    int n = 0;
    for (int i = 0; i < entries; i++)
        n += table[i].session == session;
    leave();
    return n;
}

void NETDGRAM_forget(NetSession *session)
{
    enter();
    for (int i = 0; i < entries;) {
        // The last entry now sits at i and has not been looked at, so i advances only when nothing
        // was removed.
        if (table[i].session == session) {
            __atomic_store_n(&table[i].record->device.net.state, 0, __ATOMIC_RELEASE);
            table[i] = table[--entries];
            table[entries] = Entry{};
        } else {
            i++;
        }
    }
    __atomic_store_n(&session->openconns, 0, __ATOMIC_RELEASE);
    leave();
}
