/*
 * Keeps several machines in step by turning their input records into merged ticks. A timer-driven
 * pump moves outgoing packets to the wire or to local lists, joins the head records of the
 * machines' queues into a tick, and lets ticks reach the incoming list, where the game reads them.
 * On a local network the host merges and sends finished ticks; in peer mode with input enabled
 * both sides exchange raw records and merge for themselves. Packets arrive through the receive
 * callback, which sorts them by kind into queues, control handling or bulk blocks. The session
 * lock guards the lists that the game, the pump and the callbacks share, and connections are
 * opened and closed outside it. A session has to be started before it can connect.
 */
#include "netplay/netplay.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "cmn/bytes.h"
#include "cmn/commthrd.h"
#include "cmn/config.h"
#include "cmn/llpacket.h"
#include "cmn/modem.h"
#include "pc/serial.h"
#include "pc/tapipkt.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "cmn/window.h"
#include "data/text.h"
#include "netplay/infoblk.h"
#include "netplay/lobby.h"
#include "pc/key.h"
#include "pc/lock.h"
#include "pc/lowtimer.h"
#include "pc/sys.h"
#include "pc/timer.h"

// One session's whole state. A value-initialised struct is a valid stopped session: lock is null
// and initialised is 0 until startSession has run, so code that may run earlier must test one of
// the two before it enters the lock.
struct NetplaySession {
    LOCK_object *lock;
    int initialised;
    int active;        // session-active flag
    int inputEnabled;
    int state;         // 0 idle, 1 connecting, 2 link open, 3 running
    int type;
    // Nonzero when two machines have equal roles, as internet, serial and modem sessions do: with
    // input enabled both merge the two input streams themselves instead of waiting for finished
    // ticks from the host.
    int peerMode;
    int originator;
    int hostIndex;     // always 0
    NetMachine *self;
    // Bit i stands for the remote machine with index i. New packets copy this mask into their
    // pending field, so it has to change together with the active list.
    uint8_t remoteMask;
    uint8_t stateBytes[2]; // 0: our view of the machines in the game; 1: the host's (the peer's)
    uint32_t errors;
    // A count and not a flag, because the reset handshake, a broadcast and the caller's own busy
    // operation can overlap. While it is above zero, input records, tokens and new blocks are
    // refused.
    int busy;
    int remotePause;
    int hold;
    int lead;          // local-network client: input records sent minus ticks received
    int spread;        // own queue depth minus the shortest active queue
    uint8_t stampCounter;
    uint8_t stampCheck;
    uint16_t stamp;
    uint32_t connectDeadline;
    NETPLAY_handler handler;
    uint32_t statReceived;
    uint32_t statHeld;
    uint32_t statRtt;
    int pingAnswered;
    // Asked through abortCheck by the waiting loops; a nonzero answer ends the wait.
    int (*aborttest)(NetplaySession *session);
    // Set when this machine has really taken the index the originator sent; NETPLAY_connectPending
    // clears it before it starts asking.
    int indexArrived;
    uint32_t handshakeValue;
    int handshakeArrived;
    int handshakeSet;          // a test's own value in place of the tick count
    uint32_t handshakeOwn;
    CommThread *linkThread;    // opens the serial or modem link
    NetMachine *linkMachine;   // the peer of a serial or modem session
    int serialPort;
    int modemLine;
    int modemAt;               // the modem is an AT modem on serialPort
    char modemNumber[NETPLAY_NUMBER_CHARS + 1];
    int namesDue;
    uint32_t namesDueTick;
    int takenLength;   // bytes of the block the last take copied
    int takenSource;   // the machine whose connection it came over
    int blockDepth;
    WindowState window;
    uint8_t *commBuffers;
    int commSize;
    bool commFitsLink;
    NetMachine *machines;
    PacketElem *elements;
    // A machine record goes from free to joining to active to released and back to free; the peer
    // of a serial or modem session skips joining.
    LIST_header freeMachines, activeMachines, joiningMachines, releasedMachines;
    // The packet elements come from one fixed pool. Whoever pops an element must put it on a list
    // or give it back with freeElement, or the pool slowly runs dry.
    LIST_header freeElems, outgoing, incoming, tokens, blocks;
    const NetplayLobbyOps *lobby;
};

namespace {

// At 100 ticks a second this is 300 seconds for a whole connect, while JOIN_TICKS gives a single
// joining machine 5 seconds.
constexpr int CONNECT_TICKS = 30000;
constexpr int JOIN_TICKS = 500;
// An index request is repeated at this distance, which makes about 500 / 20 = 25 attempts within
// JOIN_TICKS.
constexpr int INDEX_RESEND_TICKS = 20;
constexpr int NAMES_AFTER_JOIN = 100;
constexpr int CONN_PAYLOAD = 250;
constexpr int CONN_FLAGS = 4;
// Limits the sessions made by NETPLAY_createSession. The default session comes on top of these,
// hence the extra slot in the pumped table.
constexpr int MAX_SESSIONS = 8;

// ---- the lobby and connection table ----

int openconnDefault(ConnRec *record, int maxpayload, int flags, NetSession *session)
{
    return NET_openconn(record, maxpayload, flags, session);
}

const NetplayLobbyOps defaultLobby = {
    NETPLAY_initLobby,    NETPLAY_purgeLobby,   NETPLAY_openLobby,  NETPLAY_closeLobby,
    NETPLAY_gameList,     NETPLAY_localAddress, NETPLAY_setServers, openconnDefault,
};

// ---- the sessions the pump serves ----

NetplaySession defaultSession{};
NetplaySession *created[MAX_SESSIONS];
std::mutex createdMutex;

// Sessions the pump serves: changed under listMutex (which the pump holds
// while it runs) and registerMutex (held across the secondary timer's
// registration, which the pump never takes).
NetplaySession *pumped[MAX_SESSIONS + 1];
std::mutex listMutex;
std::mutex registerMutex;

void pumpAll();

// Puts the session into a free slot of the table and registers the timer callback if the table was
// empty before. A session that is already there is left as it is.
void startPump(NetplaySession *s)
{
    std::lock_guard<std::mutex> reg(registerMutex);
    bool first = true;
    {
        std::lock_guard<std::mutex> guard(listMutex);
        for (NetplaySession *p : pumped)
            if (p)
                first = false;
        // The whole table is searched for the session before a hole is filled. With slots {empty,
        // s}, a single pass would put s into slot 0 as well and it would then be pumped twice a
        // tick.
        for (NetplaySession *&p : pumped) {
            if (p == s)
                return;
        }
        for (NetplaySession *&p : pumped) {
            if (!p) {
                p = s;
                break;
            }
        }
    }
    if (first)
        LOWTIMER_add(pumpAll);
}

// Taking listMutex waits for a pump pass that is under way, so once this returns no pass is
// working on the session and its memory can be released. The timer callback goes with the last
// session.
void stopPump(NetplaySession *s)
{
    std::lock_guard<std::mutex> reg(registerMutex);
    bool empty = true;
    {
        std::lock_guard<std::mutex> guard(listMutex);
        for (NetplaySession *&p : pumped) {
            if (p == s)
                p = nullptr;
            else if (p)
                empty = false;
        }
    }
    if (empty)
        LOWTIMER_remove(pumpAll);
}

// ---- small helpers ----

struct Locked {
    NetplaySession *s;
    // The lock has to let its owner enter again: shutdownSession, for example, calls flush while
    // it already holds it.
    explicit Locked(NetplaySession *session) : s(session) { LOCK_enter(s->lock); }
    ~Locked() { LOCK_leave(s->lock); }
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;
};

// The sort key of the free and active lists, which are thereby kept by index; taking the head of
// the free list then gives the lowest free index.
uint32_t machineKey(void *item, intptr_t) { return (uint32_t) static_cast<NetMachine *>(item)->index; }

// Connection callbacks are handed just the ConnRec. It is embedded in its NetMachine, so stepping
// back by the member's offset finds the machine; a record that stands alone must not be passed
// here.
NetMachine *machineOf(ConnRec *record)
{
    return reinterpret_cast<NetMachine *>(reinterpret_cast<char *>(record) - offsetof(NetMachine, conn));
}

inline int kindOf(const uint8_t *p) { return (p[0] >> 3) & 7; }
inline int phaseOf(const uint8_t *p) { return (p[0] >> 6) & 3; }
inline int senderOf(const uint8_t *p) { return p[0] & 7; }
// Packs sender (bits 0 to 2), kind (bits 3 to 5) and phase (bits 6 and 7) into the first payload
// byte. Sender 2, kind 3 and phase 1 give 2 + 24 + 64 = 90; the three readers above undo it.
inline uint8_t header(int sender, int kind, int phase)
{
    return (uint8_t)((sender & 7) | (kind & 7) << 3 | (phase & 3) << 6);
}

bool running(const NetplaySession *s) { return s->state == 3; }
// After a start or a disconnect self has index 0, so an offline session counts as host and passes
// its own records through the same merge path as a connected one.
bool isHost(const NetplaySession *s) { return s->self && s->self->index == s->hostIndex; }

// For callers that do not hold the lock. The answer may be out of date as soon as it is returned,
// so a decision that changes state needs running() under one lock instead.
bool runningNow(NetplaySession *s)
{
    LOCK_enter(s->lock);
    bool r = running(s);
    LOCK_leave(s->lock);
    return r;
}

bool hostNow(NetplaySession *s)
{
    LOCK_enter(s->lock);
    bool r = isHost(s);
    LOCK_leave(s->lock);
    return r;
}

// Asks the handler for a two-bit phase. NETPLAY_receive drops an input record whose phase differs
// from the local one. The handler runs with the session lock held here, so it must not wait for
// another thread that needs that lock.
int framePhase(NetplaySession *s) { return s->handler ? s->handler(NETPLAY_EVENT_PHASE, 0, 0) & 3 : 0; }

// In force until a handler is installed. The accept and stay events pass 0 as value, so it turns
// down machines that ask to join and lets a host's session end when its last machine leaves.
int defaultHandler(int, int, int value) { return value == 1; }

// The remote machines plus the own bit: index 0 with peers 1 and 3 gives 2 + 8 + 1 = 11. It has to
// run again after a change of remoteMask or of the own index, since outgoing packets carry this
// byte.
void recomputeStateByte(NetplaySession *s)
{
    s->stateBytes[0] = (uint8_t)(s->remoteMask | (1u << (s->self->index & 7)));
}

// The link is read before f runs, so f may move the machine to another list without breaking the
// walk.
template <typename F> void eachMachine(LIST_header *list, F f)
{
    for (auto *m = static_cast<NetMachine *>(list->head); m;) {
        NetMachine *next = m->link;
        f(m);
        m = next;
    }
}

// True for an empty list too, so the waiting loops test the list head themselves before they rely
// on it.
bool allActive(NetplaySession *s, int NetMachine::*field, int value)
{
    bool all = true;
    eachMachine(&s->activeMachines, [&](NetMachine *m) {
        if (m->*field != value)
            all = false;
    });
    return all;
}

// A free element with a cleared payload, or NULL (error bit 4).
PacketElem *takeElement(NetplaySession *s)
{
    auto *e = static_cast<PacketElem *>(LIST_pop(&s->freeElems));
    if (!e) {
        s->errors |= NETPLAY_ERR_NOELEMENT;
        return nullptr;
    }
    std::memset(e->payload, 0, sizeof e->payload);
    e->sendlength = 0;
    // The mask is fixed at this moment: a machine that joins later is not sent this packet.
    e->pending = s->remoteMask;
    return e;
}

void freeElement(NetplaySession *s, PacketElem *e) { LIST_push(&s->freeElems, e); }

void drainTo(NetplaySession *s, LIST_header *list)
{
    while (auto *e = static_cast<PacketElem *>(LIST_pop(list)))
        freeElement(s, e);
}

// Writes the own index, kind and phase, the stamp and the state byte.
void stampPacket(NetplaySession *s, uint8_t *p, int kind, int phase)
{
    p[0] = header(s->self->index, kind, phase);
    // Stored low byte first, so byte 1 is the frame counter and byte 2 the check value, the two
    // that syncCheck compares. Byte 3, the data length, is left to the caller.
    bytes::putLE16(p + 1, s->stamp);
    p[4] = s->stateBytes[0];
}

// Queues a control message for the machines of mask. Under the lock.
bool queueControl(NetplaySession *s, int code, uint32_t value, uint8_t mask)
{
    // Nothing is sent here; the pump takes the message off the outgoing list on a later tick.
    // False means that the pool had no free element.
    PacketElem *e = takeElement(s);
    if (!e)
        return false;
    stampPacket(s, e->payload, NETPLAY_KIND_CONTROL, 0);
    e->payload[3] = 7;
    e->payload[5] = (uint8_t)code;
    bytes::putLE32(e->payload + 6, value);
    e->pending = mask;
    LIST_append(&s->outgoing, e);
    return true;
}

void sendControl(NetplaySession *s, int code, uint32_t value)
{
    Locked l(s);
    queueControl(s, code, value, s->remoteMask);
}

// The data length without its trailing zero bytes, at least 1.
int trimmedLength(const uint8_t *p)
{
    // Byte 3 keeps the full length although fewer bytes travel, and NETPLAY_receive copies into a
    // zeroed buffer, so the cut zeros reappear at the other end. Length 6 with data 1, 0, 2, 0, 0,
    // 0 sends 3 bytes.
    int n = p[3] > NETPLAY_DATA_BYTES ? NETPLAY_DATA_BYTES : p[3];
    while (n > 1 && p[NETPLAY_TICK_HEADER + n - 1] == 0)
        n--;
    return n < 1 ? 1 : n;
}

// ---- waiting ----

void enterBlocking(NetplaySession *s)
{
    // Blocking sections nest, for instance a barrier around a reset handshake, so a depth count
    // makes the outermost one alone save and release the window. Other threads leave both the
    // window and the count untouched.
    if (SYS_ismainthread() && s->blockDepth++ == 0) {
        WINDOW_savestate(&s->window);
        WINDOW_release();
    }
}

void leaveBlocking(NetplaySession *s)
{
    if (SYS_ismainthread() && s->blockDepth > 0 && --s->blockDepth == 0)
        WINDOW_restorestate(&s->window);
}

void waitTicks(int ticks) { CONN_waitticks(ticks); }

// The abort check of every wait: the polled services on the main thread,
// then the installed test (none: go on).
int abortCheck(NetplaySession *s)
{
    if (SYS_ismainthread() && POLL_run(0) < 0)
        return 1;
    // The test is copied under the lock and called after it has been released, so it can take its
    // time or enter the lock itself.
    int (*test)(NetplaySession *);
    {
        Locked l(s);
        test = s->aborttest;
    }
    return test ? test(s) : 0;
}

int errorFlagsTest(NetplaySession *s)
{
    Locked l(s);
    return (int)s->errors;
}

// The signed difference keeps the deadline test right when the tick counter wraps past zero. The
// abort is recorded in the error flags, so later calls go on answering nonzero even after the key
// is released.
int connectAbortTest(NetplaySession *s)
{
    Locked l(s);
    bool key = false;
    if (auto *keys = reinterpret_cast<const KEY_polled *>(KEY_getstate(6)))
        key = (keys->keys[5] & 0x80) != 0;
    if (s->state == 0 || key || (int32_t)(TIMER_ticks() - s->connectDeadline) > 0)
        s->errors |= NETPLAY_ERR_ABORTED;
    return (int)s->errors;
}

int activeCount(NetplaySession *s)
{
    Locked l(s);
    return LIST_count(&s->activeMachines);
}

// ---- flush and reset ----

void freeBlocks(NetplaySession *s)
{
    while (auto *b = static_cast<InfoBlock *>(LIST_pop(&s->blocks)))
        INFOBLK_free(b);
}

void flushMachine(NetplaySession *s, NetMachine *m)
{
    // Besides the queued records this drops a block that has only partly arrived; its remaining
    // fragments are of no use once the queues have been cleared.
    m->ready = 0;
    drainTo(s, &m->queue);
    if (m->block) {
        INFOBLK_free(m->block);
        m->block = nullptr;
    }
}

// Empties the packet queues of the session and of its machines, whichever list they are on, and
// the pacing values derived from them. Completed blocks in s->blocks stay and can still be taken;
// freeBlocks removes those at shutdown.
void flush(NetplaySession *s)
{
    Locked l(s);
    drainTo(s, &s->outgoing);
    drainTo(s, &s->tokens);
    drainTo(s, &s->incoming);
    flushMachine(s, s->self);
    for (LIST_header *list : {&s->freeMachines, &s->activeMachines, &s->joiningMachines, &s->releasedMachines})
        eachMachine(list, [&](NetMachine *m) { flushMachine(s, m); });
    s->hold = 0;
    s->lead = 0;
    s->spread = 0;
}

// Brings the session back to idle and starts a fresh connect deadline. It sets state to 0, so
// connect has to call it before it moves to state 1. Type, handler and input flag keep their
// values.
void resetCounters(NetplaySession *s)
{
    Locked l(s);
    s->busy = 0;
    s->peerMode = 0;
    s->state = 0;
    s->errors = 0;
    s->hostIndex = 0;
    s->indexArrived = 0;
    s->connectDeadline = TIMER_ticks() + CONNECT_TICKS;
    s->remoteMask = 0;
    s->stateBytes[0] = s->stateBytes[1] = 0;
    s->self->barrier = 0;
}

// ---- the reset handshake ----

void sendReady(NetplaySession *s)
{
    if (!runningNow(s))
        return;
    sendControl(s, NETPLAY_CTRL_READY, 0);
    // Queuing alone does not send. The pause gives the pump a few ticks to put the message on the
    // wire before the caller goes on, possibly to a flush that would discard it.
    waitTicks(5);
}

// Waits for a READY from every active machine and then clears the flags, so that the next round
// needs new messages. An abort or an empty active list ends the wait as well, and the caller is
// not told which it was.
void waitReady(NetplaySession *s)
{
    if (!runningNow(s))
        return;
    for (;;) {
        if (abortCheck(s))
            break;
        {
            Locked l(s);
            if (!s->activeMachines.head || allActive(s, &NetMachine::ready, 1))
                break;
        }
        waitTicks(1);
    }
    Locked l(s);
    eachMachine(&s->activeMachines, [](NetMachine *m) { m->ready = 0; });
}

void resetStamp(NetplaySession *s)
{
    Locked l(s);
    s->stampCounter = 0;
    s->stampCheck = 0;
    s->stamp = 0;
}

// The handshake that brings every machine to the same point with empty
// queues; `input` >= 0 is stored as the input-enable flag at that point.
void resetHandshake(NetplaySession *s, int input)
{
    enterBlocking(s);
    {
        Locked l(s);
        // From here on sendInput and sendToken refuse new packets, so nothing fresh enters the
        // queues between the rounds and gets lost in the flush.
        s->busy++;
    }
    if (runningNow(s))
        waitTicks(5);
    // Has to run before the READY that follows it, because flush also empties the outgoing list
    // and would take a queued READY with it.
    auto synchronised = [&] {
        resetStamp(s);
        flush(s);
        if (input >= 0) {
            Locked l(s);
            s->inputEnabled = input;
        }
    };
    // The two sides mirror each other. The client's READY answers the host's first wait, the
    // host's READY the client's; the client's second READY lets the host clear its queues, the
    // host's next one lets the client clear its own, and the client's last one lets the host go
    // on. While not running, the sends and waits return at once and just the local clearing is
    // left.
    if (hostNow(s)) {
        waitReady(s);
        sendReady(s);
        waitReady(s);
        synchronised();
        sendReady(s);
        waitReady(s);
    } else {
        sendReady(s);
        waitReady(s);
        sendReady(s);
        waitReady(s);
        synchronised();
        sendReady(s);
    }
    {
        Locked l(s);
        s->busy--;
    }
    leaveBlocking(s);
}

// ---- the barrier ----

int barrier(NetplaySession *s)
{
    // Without a running link there is nobody to meet, so the local queues are cleared and the
    // answer is 0, as it is for a wait that was given up.
    if (!runningNow(s)) {
        resetHandshake(s, -1);
        return 0;
    }
    enterBlocking(s);
    int seq;
    {
        Locked l(s);
        // Runs from 1 to 31 and round again: 0 gives 1, 30 gives 31, 31 gives 1. Zero is thus kept
        // for a machine that has not reached a barrier yet and cannot match by accident.
        seq = s->self->barrier % 31 + 1;
        s->self->barrier = seq;
    }
    // A client reports its number first. The host sends its own once all the clients have reported
    // the same number, and that message is what lets the clients pass.
    if (!hostNow(s))
        sendControl(s, NETPLAY_CTRL_BARRIER, (uint32_t)seq);
    int result = 0;
    for (;;) {
        if (abortCheck(s))
            break;
        bool all;
        {
            Locked l(s);
            // With no machine left, allActive would report success, so this case has to leave the
            // loop with result 0 first.
            if (!s->activeMachines.head)
                break;
            all = allActive(s, &NetMachine::barrier, seq);
        }
        if (all) {
            if (hostNow(s))
                sendControl(s, NETPLAY_CTRL_BARRIER, (uint32_t)seq);
            resetHandshake(s, -1);
            result = 1;
            break;
        }
        waitTicks(1);
    }
    leaveBlocking(s);
    return result;
}

// ---- machines ----

void resetConnection(NetplaySession *s, NetMachine *m)
{
    // The slice of the comm buffer follows from the index at this moment. Indexes differ within a
    // session, so two machines do not share a slice, and a later index change does not move a
    // connection that is in use.
    uint8_t *buffer = s->commBuffers + (size_t)s->commSize * (size_t)m->index;
    m->conn = ConnRec{};
    // The link layer works in the comm buffer when it fits, else in a block of its own.
    m->conn.state = s->commFitsLink ? buffer : nullptr;
    m->conn.disconnect = NETPLAY_onDisconnect;
    m->conn.receive = NETPLAY_receive;
}

// Moves a machine to the released list. Under the lock.
void releaseLater(NetplaySession *s, NetMachine *m)
{
    // The machine may be on either list; LIST_remove reports whether it found the item, and
    // removing from the wrong list changes nothing. The connection stays open until releaseAll
    // closes it outside the lock.
    LIST_remove(&s->activeMachines, m);
    LIST_remove(&s->joiningMachines, m);
    s->remoteMask &= (uint8_t)~(1u << m->index);
    LIST_append(&s->releasedMachines, m);
}

// Swaps self's index with the record of index `index` (a free one).
void takeIndex(NetplaySession *s, int index)
{
    // A client starts with index 0 and calls this with 1 when it adds the host: self becomes 1,
    // and the free record that had 1 becomes 0 and is popped next, so the host's record gets index
    // 0. If the originator then answers 3, self and the free record 3 swap in the same way.
    if (s->self->index == index)
        return;
    NetMachine *other = nullptr;
    for (LIST_header *list : {&s->freeMachines, &s->activeMachines, &s->joiningMachines, &s->releasedMachines})
        eachMachine(list, [&](NetMachine *m) {
            if (m->index == index)
                other = m;
        });
    if (other && !LIST_remove(&s->freeMachines, other))
        return; // that index belongs to a machine in the game
    int old = s->self->index;
    s->self->index = index;
    if (other) {
        other->index = old;
        // Inserted again, not changed in place, because the free list is ordered by the index that
        // has just changed.
        LIST_insert(&s->freeMachines, other);
    }
    recomputeStateByte(s);
}

int connAbortTest(ConnRec *record);

// ---- the pump ----

void syncCheck(NetplaySession *s)
{
    // Compares the head records of the queues. Two records are comparable if they carry the same
    // nonzero frame counter in byte 1; a different check value in byte 2 then means that the games
    // have drifted apart. Machines with an empty queue are passed over.
    auto *own = static_cast<PacketElem *>(s->self->queue.head);
    if (!own)
        return;
    bool failed = false;
    eachMachine(&s->activeMachines, [&](NetMachine *m) {
        auto *theirs = static_cast<PacketElem *>(m->queue.head);
        if (failed || !theirs)
            return;
        if (own->payload[1] == theirs->payload[1] && own->payload[1] != 0 && own->payload[2] != theirs->payload[2])
            failed = true;
    });
    if (failed) {
        // Replaces the other flags. Since pumpOne calls this check only while errors is 0, a drift
        // is reported once and not on every tick.
        s->errors = NETPLAY_ERR_DESYNC;
        if (s->handler)
            s->handler(NETPLAY_EVENT_DESYNC, 0, 0);
    }
}

void mergeTick(NetplaySession *s)
{
    int own = LIST_count(&s->self->queue);
    if (running(s)) {
        // Own records that wait to go out (a peer's window is full while it
        // stalls) are ahead too: were they left out, the clock would run on
        // and pile up records until their 8-bit frame stamps came round
        // again and the sync check compared different frames.
        int ahead = own;
        for (auto *e = static_cast<PacketElem *>(s->outgoing.head); e; e = e->link)
            if (kindOf(e->payload) == NETPLAY_KIND_INPUT)
                ahead++;
        // With 6 own records queued, 1 still outgoing and remote queues of 3 and 5, ahead is 7,
        // smallest is 3 and spread becomes 4. holdClock slows the game once the spread exceeds 3.
        int smallest = ahead;
        bool stop = false;
        eachMachine(&s->activeMachines, [&](NetMachine *m) {
            if (stop)
                return;
            int n = LIST_count(&m->queue);
            if (n < smallest)
                smallest = n;
            // An empty queue already makes the smallest value 0, so the remaining machines cannot
            // change the result.
            if (n == 0 && s->inputEnabled)
                stop = true;
        });
        s->spread = ahead - smallest;
    }
    if (own == 0)
        return;
    // While input is enabled a tick needs a record from each active machine, so one late machine
    // holds up the merge. With input disabled the tick is built from whatever has arrived.
    if (running(s) && s->inputEnabled) {
        bool empty = false;
        eachMachine(&s->activeMachines, [&](NetMachine *m) {
            if (!m->queue.head)
                empty = true;
        });
        if (empty)
            return;
    }
    // Taken before the own record is popped: if the pool is empty the record stays queued and the
    // merge is tried again on the next pump.
    PacketElem *tick = takeElement(s);
    if (!tick)
        return;
    auto *first = static_cast<PacketElem *>(LIST_pop(&s->self->queue));
    // The own record sets the slot size for the whole tick. A longer remote record is cut to it
    // and a shorter one leaves zeros behind it.
    int length = first->payload[3];
    if (length > NETPLAY_RECORD_BYTES)
        length = NETPLAY_RECORD_BYTES;
    auto place = [&](int index, PacketElem *record) {
        // Slots lie one after the other in index order: with 4-byte records machine 2 writes to
        // data bytes 8 to 11. A machine without a record leaves its slot zero, since takeElement
        // cleared the payload.
        int n = record->payload[3] < length ? record->payload[3] : length;
        std::memcpy(tick->payload + NETPLAY_TICK_HEADER + index * length, record->payload + NETPLAY_TICK_HEADER,
                    (size_t)n);
        freeElement(s, record);
    };
    place(s->self->index, first);
    if (running(s)) {
        eachMachine(&s->activeMachines, [&](NetMachine *m) {
            if (auto *record = static_cast<PacketElem *>(LIST_pop(&m->queue)))
                place(m->index, record);
        });
    }
    stampPacket(s, tick->payload, NETPLAY_KIND_TICK, framePhase(s));
    // The full table length when the host sends ticks to clients. trimmedLength later cuts the
    // slots at the end that hold nothing but zeros, so absent machines with high indexes cost no
    // bytes.
    tick->payload[3] = (uint8_t)(running(s) && !s->peerMode ? length * NETPLAY_MACHINES : length);
    tick->pending = s->remoteMask;
    LIST_append(&s->outgoing, tick);
}

// One step of the send pump: the first outgoing packet goes to its
// destinations and to its local list. Returns true when the packet went on
// the wire (or could not, and waits for the next tick).
bool sendOne(NetplaySession *s)
{
    auto *e = static_cast<PacketElem *>(LIST_pop(&s->outgoing));
    if (!e)
        return true;
    bool host = isHost(s);
    bool peerInput = s->peerMode && s->inputEnabled;
    int kind = kindOf(e->payload);
    bool send = false;
    LIST_header *local = nullptr;
    // The kind and the own role decide both where a packet is sent and where it is kept. A
    // client's record goes out on the wire without a local copy, since it comes back within the
    // host's tick; in peer mode with input enabled it goes both ways.
    switch (kind) {
    case NETPLAY_KIND_INPUT:
        send = !host || peerInput;
        if (host || peerInput)
            local = &s->self->queue;
        break;
    case NETPLAY_KIND_TOKEN:
        send = true;
        if (host || s->peerMode)
            local = &s->incoming;
        break;
    case NETPLAY_KIND_TICK:
        send = host && !peerInput;
        local = &s->incoming;
        break;
    case NETPLAY_KIND_CONTROL:
    case NETPLAY_KIND_SHARED:
    case NETPLAY_KIND_BROADCAST:
        send = true;
        break;
    default:
        freeElement(s, e);
        return false;
    }
    bool wire = send && running(s);
    if (wire) {
        e->sendlength = (uint8_t)trimmedLength(e->payload);
        bool failed = false;
        eachMachine(&s->activeMachines, [&](NetMachine *m) {
            uint8_t bit = (uint8_t)(1u << m->index);
            // Walking the active list ignores pending bits of machines that have left, so a lost
            // machine cannot keep a packet waiting.
            if (failed || !(e->pending & bit))
                return;
            if (CONN_sendpacket(&m->conn, e->payload, (uint32_t)(NETPLAY_TICK_HEADER + e->sendlength)))
                e->pending &= (uint8_t)~bit;
            else
                failed = true;
        });
        // A machine that took the packet has lost its pending bit, so when the packet is put back
        // the next attempt serves the remaining ones without sending it twice. Packets behind it
        // wait, which keeps their order.
        if (failed) {
            LIST_push(&s->outgoing, e);
            return true;
        }
        // The counterpart is the decrement in NETPLAY_receive: a client that has sent 12 records
        // and received 7 ticks has a lead of 5.
        if (kind == NETPLAY_KIND_INPUT && s->type == NETPLAY_LAN)
            s->lead++;
    }
    if (local)
        LIST_append(local, e);
    else
        freeElement(s, e);
    return wire;
}

// One packet a tick goes on the wire; packets that only move to a local list
// (own records, ticks kept here, everything while offline) do not use up the
// tick, or an offline game and a host could pass only half a record a tick.
void sendPump(NetplaySession *s)
{
    // sendOne answers true for an empty list too, so the loop ends there. The bound of 64 limits
    // how long one pass holds the session lock.
    for (int moved = 0; moved < 64; moved++)
        if (sendOne(s))
            return;
}

// Offline, a record from sendInput first moves to the own queue in sendPump; the next pass merges
// it and its sendPump moves the tick on to the incoming list. The sync check has to come before
// the merge, which takes the compared records off their queues.
void pumpOne(NetplaySession *s)
{
    Locked l(s);
    if (!s->initialised)
        return;
    bool host = isHost(s);
    if (host && running(s) && s->errors == 0)
        syncCheck(s);
    if (host || (s->peerMode && s->inputEnabled))
        mergeTick(s);
    sendPump(s);
}

void pumpAll()
{
    std::lock_guard<std::mutex> guard(listMutex);
    for (NetplaySession *s : pumped)
        if (s)
            pumpOne(s);
}

// ---- receiving ----

void receiveControl(NetplaySession *s, NetMachine *from, const uint8_t *p)
{
    int code = p[5];
    uint32_t value = bytes::getLE32(p + 6);
    // The answer is the received packet with a new header, code and value, addressed to its sender
    // alone. If the pool is empty the answer is dropped without notice; index requests survive
    // that because the asker repeats them.
    auto reply = [&](int replyCode, uint32_t replyValue) {
        PacketElem *e = takeElement(s);
        if (!e)
            return;
        std::memcpy(e->payload, p, NETPLAY_TICK_BYTES);
        stampPacket(s, e->payload, NETPLAY_KIND_CONTROL, phaseOf(p));
        e->payload[5] = (uint8_t)replyCode;
        bytes::putLE32(e->payload + 6, replyValue);
        e->pending = (uint8_t)(1u << from->index);
        LIST_append(&s->outgoing, e);
    };
    switch (code) {
    case NETPLAY_CTRL_INDEX:
        // The originator ignores the requested value and answers with the index of its own record
        // for that connection. The other side accepts 1 to 7, since 0 belongs to the host, and
        // counts the index as arrived only if takeIndex really gave it to self.
        if (s->originator) {
            reply(NETPLAY_CTRL_INDEX, (uint32_t)from->index);
        } else if (value >= 1 && value <= 7) {
            takeIndex(s, (int)value);
            s->indexArrived = s->self->index == (int)value;
        }
        break;
    case NETPLAY_CTRL_READY:
        from->ready = 1;
        break;
    case NETPLAY_CTRL_BARRIER:
        // A barrier message with the own index in its header means that both machines claimed the
        // same number, as happens on a cable when the two handshake values are equal. The error
        // flag makes the waiting barrier give up.
        if (senderOf(p) == s->self->index)
            s->errors |= NETPLAY_ERR_ABORTED;
        else
            from->barrier = (int)value;
        break;
    case NETPLAY_CTRL_HANDSHAKE:
        s->handshakeValue = value;
        s->handshakeArrived = 1;
        break;
    case NETPLAY_CTRL_PING:
        reply(NETPLAY_CTRL_PONG, value);
        break;
    case NETPLAY_CTRL_PONG:
        // The value is this machine's own tick count at sending, returned unchanged, so the two
        // clocks need not agree.
        s->statRtt = TIMER_ticks() - value;
        s->pingAnswered = 1;
        break;
    case NETPLAY_CTRL_PAUSE:
        s->remotePause = value != 0;
        break;
    default:
        break;
    }
}

bool onList(LIST_header *list, NetMachine *m)
{
    bool found = false;
    eachMachine(list, [&](NetMachine *x) { found = found || x == m; });
    return found;
}

// ---- bulk blocks ----

struct BulkEmit {
    NetplaySession *s;
    int kind;
    PacketElem *packets; // kind 7: where the packets are built, one after the other
    int count;
};

void buildFragment(NetplaySession *s, uint8_t *p, int kind, int phase, const uint8_t *data, int length)
{
    std::memset(p, 0, NETPLAY_TICK_BYTES);
    stampPacket(s, p, kind, phase);
    p[3] = (uint8_t)length;
    std::memcpy(p + NETPLAY_TICK_HEADER, data, (size_t)length);
}

void emitShared(void *context, int phase, const uint8_t *data, int length)
{
    auto *b = static_cast<BulkEmit *>(context);
    if (SYS_ismainthread())
        POLL_run(0);
    // Taken for one fragment at a time, so the pump can send earlier fragments while later ones
    // are still being split off.
    Locked l(b->s);
    PacketElem *e = takeElement(b->s);
    if (!e)
        return; // the fragment is lost
    buildFragment(b->s, e->payload, b->kind, phase, data, length);
    e->pending = b->s->remoteMask;
    LIST_append(&b->s->outgoing, e);
}

// Sends one packet to every active machine, attempt after attempt, until
// all have taken it or none is left. The lock is held only around each
// attempt, so the pump and the receive callback go on in between.
void sendNow(NetplaySession *s, PacketElem *e)
{
    {
        // The packet bypasses the outgoing list and can overtake packets that wait there. The mask
        // is taken once, so a machine that joins during the send does not get this packet.
        Locked l(s);
        e->pending = s->remoteMask;
        e->sendlength = (uint8_t)trimmedLength(e->payload);
    }
    for (;;) {
        if (SYS_ismainthread())
            POLL_run(0);
        {
            Locked l(s);
            if (!running(s) || !s->activeMachines.head)
                return;
            eachMachine(&s->activeMachines, [&](NetMachine *m) {
                uint8_t bit = (uint8_t)(1u << m->index);
                if ((e->pending & bit) &&
                    CONN_sendpacket(&m->conn, e->payload, (uint32_t)(NETPLAY_TICK_HEADER + e->sendlength)))
                    e->pending &= (uint8_t)~bit;
            });
            // Bits of machines that left while waiting are masked out, otherwise a lost machine
            // would keep this loop running.
            uint8_t activeMask = 0;
            eachMachine(&s->activeMachines, [&](NetMachine *m) { activeMask |= (uint8_t)(1u << m->index); });
            if (!(e->pending & activeMask))
                return;
        }
        waitTicks(1);
    }
}

void emitBroadcast(void *context, int phase, const uint8_t *data, int length)
{
    auto *b = static_cast<BulkEmit *>(context);
    // Lives on the stack, which suffices because sendNow is finished with it when it returns; a
    // long block therefore uses no elements of the pool.
    PacketElem packet{};
    {
        Locked l(b->s);
        buildFragment(b->s, packet.payload, b->kind, phase, data, length);
    }
    sendNow(b->s, &packet);
}

void sendBulk(NetplaySession *s, const void *data, int length, int kind)
{
    BulkEmit b{s, kind, nullptr, 0};
    // Both emitters get the same fragments. Shared ones are queued for the pump, while broadcast
    // ones are sent directly and keep the caller here until they have been taken.
    INFOBLK_split(data, length, kind == NETPLAY_KIND_BROADCAST ? emitBroadcast : emitShared, &b);
}

// Takes the first completed block of the given broadcast flag off the list.
// Under the lock.
InfoBlock *takeBlock(NetplaySession *s, int broadcast)
{
    for (auto *b = static_cast<InfoBlock *>(s->blocks.head); b; b = b->link)
        if (b->broadcast == broadcast) {
            LIST_remove(&s->blocks, b);
            return b;
        }
    return nullptr;
}

int copyBlock(InfoBlock *b, void *buffer, int capacity)
{
    // A result of 0 means that the buffer is too small. The block is gone from the list by then,
    // so a caller cannot try again with a larger buffer.
    int n = INFOBLK_take(b, buffer, capacity);
    if (!n)
        PRINT_print(PRINT_CONNECTION, "NETPLAY - a block of %u bytes does not fit a buffer of %d; dropped\n",
                    (unsigned)b->total, capacity);
    return n ? 1 : 0;
}

// Takes the first completed block of its kind into the caller's buffer. A
// shared block goes round again from the host: its own, and on a local
// network every one (the clients send theirs to the host only).
int takeInto(NetplaySession *s, void *buffer, int capacity, int broadcast)
{
    InfoBlock *b;
    bool relay;
    {
        Locked l(s);
        if (!running(s))
            return 0;
        b = takeBlock(s, broadcast);
        if (!b)
            return 0;
        // On a local network a client gets its own shared block back through this relay, as it
        // kept no copy. In peer mode both machines hold the other's block already, so the host
        // repeats its own only.
        relay = !broadcast && isHost(s) && (b->source == s->self->index || s->type == NETPLAY_LAN);
    }
    // A null buffer discards the block and answers 0, but a due relay still takes place.
    int result = buffer ? copyBlock(b, buffer, capacity) : 0;
    {
        Locked l(s);
        s->takenLength = result ? (int)b->total : 0;
        s->takenSource = result ? b->source : -1;
    }
    // Done without the lock, because splitting runs the polled services, and before INFOBLK_free,
    // because it reads the block's data.
    if (relay)
        sendBulk(s, b->data, (int)b->total, NETPLAY_KIND_SHARED);
    INFOBLK_free(b);
    return result;
}

int takeShared(NetplaySession *s, void *buffer, int capacity) { return takeInto(s, buffer, capacity, 0); }
int takeBroadcast(NetplaySession *s, void *buffer, int capacity) { return takeInto(s, buffer, capacity, 1); }

// A block is offered only while running and not busy, and within the cap;
// the polled services run first.
bool mayOffer(NetplaySession *s, const void *data, int length)
{
    {
        Locked l(s);
        if (!running(s) || s->busy || !data || length <= 0 || length > INFOBLK_MAXTOTAL)
            return false;
    }
    if (SYS_ismainthread())
        POLL_run(0);
    return true;
}

// Gets a block to all machines, the sender included. The host puts a copy on its own list and
// sends it when it takes it; a peer that is not host keeps a copy and sends at once; a client on a
// local network just sends and waits for the host's relay. The blocks of a local network thus go
// out in the order in which the host takes them.
int shareBlock(NetplaySession *s, const void *data, int length)
{
    if (!mayOffer(s, data, length))
        return 0;
    bool host;
    int own;
    {
        Locked l(s);
        host = isHost(s);
        own = s->self->index;
    }
    bool lanClient = s->type == NETPLAY_LAN && !host;
    if (!lanClient) {
        InfoBlock *copy = nullptr;
        // The local copy: one block put together here as if it had arrived.
        InfoBlock *progress = nullptr;
        struct Ctx {
            InfoBlock **progress;
            InfoBlock **done;
            int source;
        } ctx{&progress, &copy, own};
        INFOBLK_split(
            data, length,
            [](void *c, int phase, const uint8_t *bytes, int n) {
                auto *x = static_cast<Ctx *>(c);
                if (InfoBlock *b = INFOBLK_receive(x->progress, x->source, 0, phase, bytes, n))
                    *x->done = b;
            },
            &ctx);
        // What is left here is a block that did not complete. It belongs to this call, since no
        // machine record refers to it.
        if (progress)
            INFOBLK_free(progress);
        if (copy) {
            Locked l(s);
            LIST_append(&s->blocks, copy);
        }
    }
    // The host relays its own block when it takes it; every other machine sends it now.
    if (!host)
        sendBulk(s, data, length, NETPLAY_KIND_SHARED);
    return 1;
}

// Returns after each fragment has been taken by the machines that are still active, so it can
// block for many ticks. The raised busy count keeps this session from offering input, tokens or a
// second block meanwhile.
int broadcastBlock(NetplaySession *s, const void *data, int length)
{
    if (!mayOffer(s, data, length))
        return 0;
    {
        Locked l(s);
        s->busy++;
    }
    sendBulk(s, data, length, NETPLAY_KIND_BROADCAST);
    Locked l(s);
    s->busy--;
    return 1;
}

// Ends when a broadcast block is there or when no machine is active any more; it has no time limit
// and does not ask the abort test. A block that does not fit the buffer is dropped by the take and
// gives 0.
int waitBroadcast(NetplaySession *s, void *buffer, int capacity)
{
    for (;;) {
        {
            Locked l(s);
            bool have = false;
            for (auto *b = static_cast<InfoBlock *>(s->blocks.head); b; b = b->link)
                have = have || b->broadcast == 1;
            if (!have && !s->activeMachines.head)
                return 0;
            if (have)
                break;
        }
        if (SYS_ismainthread())
            POLL_run(0);
        waitTicks(1);
    }
    return takeBroadcast(s, buffer, capacity);
}

// ---- operations ----

int sendInput(NetplaySession *s, const void *record, int length)
{
    Locked l(s);
    // Refused records are not kept; the caller sees 0 and decides whether to offer the input
    // again.
    if (!s->initialised || s->busy || !record || length <= 0 || length > NETPLAY_RECORD_BYTES)
        return 0;
    PacketElem *e = takeElement(s);
    if (!e)
        return 0;
    stampPacket(s, e->payload, NETPLAY_KIND_INPUT, framePhase(s));
    e->payload[3] = (uint8_t)length;
    std::memcpy(e->payload + NETPLAY_TICK_HEADER, record, (size_t)length);
    LIST_append(&s->outgoing, e);
    return 1;
}

// Takes one packet off the incoming list. The buffer has to hold NETPLAY_TICK_BYTES, whatever the
// record length is, since the whole payload is copied.
int readTick(NetplaySession *s, void *buffer)
{
    Locked l(s);
    if (!s->initialised)
        return 0;
    auto *e = static_cast<PacketElem *>(LIST_pop(&s->incoming));
    if (!e)
        return 0;
    if (buffer)
        std::memcpy(buffer, e->payload, NETPLAY_TICK_BYTES);
    int kind = kindOf(e->payload);
    // A token becomes visible to peekToken when the reader gets to it, so it keeps its place
    // between the ticks. The answer is 0 although the buffer has been written, so the caller must
    // not use the contents then.
    if (kind == NETPLAY_KIND_TOKEN) {
        LIST_append(&s->tokens, e);
        return 0;
    }
    // The sender's view of who is in the game arrives with each tick and feeds the machine count
    // and in-game operations. In peer mode the ticks are merged locally, so it is this machine's
    // own view.
    if (s->peerMode || (s->type == NETPLAY_LAN && senderOf(e->payload) == s->hostIndex))
        s->stateBytes[1] = e->payload[4];
    freeElement(s, e);
    return kind;
}

int sendToken(NetplaySession *s, uint32_t token)
{
    Locked l(s);
    if (!s->initialised || s->busy)
        return 0;
    PacketElem *e = takeElement(s);
    if (!e)
        return 0;
    stampPacket(s, e->payload, NETPLAY_KIND_TOKEN, 0);
    e->payload[3] = 4;
    bytes::putLE32(e->payload + NETPLAY_TICK_HEADER, token);
    LIST_append(&s->outgoing, e);
    return 1;
}

// Zero also means that no token waits, so a token with value 0 cannot be told from an empty list.
uint32_t peekToken(NetplaySession *s)
{
    Locked l(s);
    if (!s->initialised)
        return 0;
    auto *e = static_cast<PacketElem *>(s->tokens.head);
    return e ? bytes::getLE32(e->payload + NETPLAY_TICK_HEADER) : 0;
}

// Removes the head token only if it is the one the caller names, so a caller cannot take a token
// meant for someone else or one that is not due yet.
uint32_t takeToken(NetplaySession *s, uint32_t token)
{
    Locked l(s);
    auto *e = static_cast<PacketElem *>(s->tokens.head);
    if (!s->initialised || !e || bytes::getLE32(e->payload + NETPLAY_TICK_HEADER) != token)
        return 0;
    LIST_pop(&s->tokens);
    freeElement(s, e);
    return token;
}

// Answers 1 when the game should let this clock step pass. Called once a step, it both decides on
// a new hold and counts down the one in progress.
int holdClock(NetplaySession *s)
{
    Locked l(s);
    if (!s->initialised || !s->inputEnabled)
        return 0;
    // Offline the game just lets the reader catch up: a fifth waiting packet holds the clock.
    if (!running(s))
        return LIST_count(&s->incoming) > 4 ? 1 : 0;
    if (s->remotePause)
        return 1;
    // A new hold is chosen only after the last one has run out. A client with a lead of 8 gets a
    // hold of 5.
    if (s->type == NETPLAY_LAN && !isHost(s) && s->hold <= 0 && s->lead - 3 > s->hold)
        s->hold = s->lead - 3;
    if (s->hold <= 0) {
        // The other reasons are tried in turn: more than 10 waiting packets, then a spread above
        // 3. With 14 packets waiting the hold becomes 4.
        int fromIncoming = LIST_count(&s->incoming) - 10;
        if (fromIncoming > s->hold)
            s->hold = fromIncoming;
        if (s->hold <= 0 && s->spread - 3 > s->hold)
            s->hold = s->spread - 3;
    }
    if (s->spread > 3)
        s->statHeld++;
    // The count falls before it is tested, so a hold of 5 answers 1 four times (4, 3, 2, 1 left)
    // and then 0: a hold of n stalls n - 1 steps, and a hold of 1 stalls none.
    if (s->hold > 0) {
        s->hold--;
        return s->hold > 0 ? 1 : 0;
    }
    return 0;
}

void frameStamp(NetplaySession *s, int check)
{
    Locked l(s);
    // The stamp changes on every tenth frame and carries the check value of the call before. With
    // the counter at 20 and a previous check of 0x5A it becomes 0x5A14. The counter wraps after
    // 255, so the series is 0, 10, up to 250 and then 0 again; syncCheck skips the stamps with
    // counter 0.
    if (s->stampCounter % 10 == 0)
        s->stamp = (uint16_t)(s->stampCounter | s->stampCheck << 8);
    s->stampCounter++;
    s->stampCheck = (uint8_t)check;
}

void setName(NetplaySession *s, const void *name)
{
    Locked l(s);
    uint8_t *entry = s->self->entry;
    std::memset(entry, 0, NETPLAY_ENTRY_BYTES);
    if (name) {
        const auto *src = static_cast<const uint8_t *>(name);
        // 25 UTF-16 characters, ending at the first zero.
        for (int i = 0; i < 25; i++) {
            if (!src[2 * i] && !src[2 * i + 1])
                break;
            entry[2 * i] = src[2 * i];
            entry[2 * i + 1] = src[2 * i + 1];
        }
    }
    char id[20];
    // Gives 4 to 8 digits, for example 0057 for tick 57. The entry was cleared above, so the text
    // is ended by the zero that follows it.
    std::snprintf(id, sizeof id, "%04u", TIMER_ticks() % 100000000u);
    std::memcpy(entry + 50, id, std::strlen(id));
}

// Each row sits at its machine's index and empty rows stay zero. The own row comes from setName's
// entry, the others from the lobby's record, whose name has to be decoded first. The buffer must
// hold NETPLAY_MACHINES full entries.
void playerTable(NetplaySession *s, uint8_t *out)
{
    Locked l(s);
    std::memset(out, 0, NETPLAY_MACHINES * NETPLAY_ENTRY_BYTES);
    std::memcpy(out + s->self->index * NETPLAY_ENTRY_BYTES, s->self->entry, NETPLAY_ENTRY_BYTES);
    eachMachine(&s->activeMachines, [&](NetMachine *m) {
        char16_t name[26];
        std::memcpy(name, m->player.name, sizeof name);
        TEXT_decodeNetString(name, 25);
        uint8_t *entry = out + m->index * NETPLAY_ENTRY_BYTES;
        for (int i = 0; i < 25; i++) {
            entry[2 * i] = (uint8_t)name[i];
            entry[2 * i + 1] = (uint8_t)(name[i] >> 8);
        }
        std::memcpy(entry + 50, m->player.idtext, 19);
    });
}

// Returns the round trip in ticks of the first answer it sees. Zero stands for no machine, for a
// timeout and for an answer within the same tick.
int ping(NetplaySession *s, int timeout)
{
    {
        Locked l(s);
        if (!running(s) || !s->activeMachines.head)
            return 0;
        s->pingAnswered = 0;
        queueControl(s, NETPLAY_CTRL_PING, TIMER_ticks(), s->remoteMask);
    }
    uint32_t start = TIMER_ticks();
    while ((int32_t)(TIMER_ticks() - start) < timeout) {
        {
            Locked l(s);
            if (s->pingAnswered)
                return (int)s->statRtt;
        }
        waitTicks(1);
    }
    return 0;
}

// Both sides have to call this with the same size, as the host sends the block and the others wait
// for it. At 100 ticks a second the result is bytes per second: 50,000 bytes in 250 ticks give
// 20,000. The 64-bit product avoids an overflow for large sizes, and an elapsed time of 0 counts
// as 1.
int throughput(NetplaySession *s, int size)
{
    if (size <= 0)
        return 0;
    auto *block = static_cast<uint8_t *>(MEM_alloc("TEST", size, 0));
    if (!block)
        return 100;
    uint32_t seed = TIMER_ticks() * 2654435761u + 1;
    for (int i = 0; i < size; i++) {
        seed = seed * 1103515245u + 12345u;
        block[i] = (uint8_t)((seed >> 16) & 127);
    }
    uint32_t start = TIMER_ticks();
    if (hostNow(s))
        broadcastBlock(s, block, size);
    else
        waitBroadcast(s, block, size);
    uint32_t elapsed = TIMER_ticks() - start;
    MEM_free(block);
    return (int)((int64_t)size * 100 / (elapsed ? elapsed : 1));
}

// ---- start, connect, disconnect, shutdown ----

// The pools, the lobby's and the lock: the end of a shutdown, or of a start
// that found no memory.
void freePools(NetplaySession *s)
{
    MEM_free(s->commBuffers);
    MEM_free(s->machines);
    MEM_free(s->elements);
    s->commBuffers = nullptr;
    s->machines = nullptr;
    s->elements = nullptr;
    s->self = nullptr;
    // The lobby is cleaned up while the lock still exists. The lock goes last and its pointer is
    // cleared, which is what the calls that can come before a start test for.
    s->lobby->purge(s);
    LOCK_destroy(s->lock);
    s->lock = nullptr;
}

int startSession(NetplaySession *s)
{
    // A second start does no new set-up and merely enables input again.
    if (s->initialised) {
        Locked l(s);
        s->inputEnabled = 1;
        return 1;
    }
    s->lock = LOCK_create();
    if (!s->lock)
        return 0;
    CONN_init();
    // Fifteen seconds of silence drop a link: 1,500 ticks at the game's
    // 100 a second, and as many seconds at any other rate.
    SYS_globallock(1);
    if (CONNpackettimeout != 15 * TIMER_rate())
        CONNpackettimeout = 15 * TIMER_rate();
    SYS_globallock(0);
    if (!s->lobby)
        s->lobby = &defaultLobby;
    s->lobby->init(s);
    // With a null record these calls open nothing and report how much state the protocol needs;
    // the larger of the two sizes the buffers.
    int serial = CONN_openserial(nullptr, CONN_PAYLOAD, CONN_FLAGS);
    int modem = CONN_openmodem(nullptr, CONN_PAYLOAD, CONN_FLAGS);
    int need = serial > modem ? serial : modem;
    // Goes up to the next multiple of 1024 above the need: 2500 gives 3072, and exactly 2048 gives
    // 3072 too.
    s->commSize = (need / 1024 + 1) * 1024;
    // A datagram connection runs the link layer: its state must fit the same buffer.
    static const ConnDeviceOps datagram = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, {258, 173, 1}};
    int link = LLPACKET_open(nullptr, &datagram, CONN_PAYLOAD, CONN_FLAGS);
    s->commFitsLink = link > 0 && link <= s->commSize;
    s->commBuffers = static_cast<uint8_t *>(MEM_alloc("LIBPKT", s->commSize * NETPLAY_MACHINES, 0));
    s->machines = static_cast<NetMachine *>(MEM_alloc("MACHINE", (int)sizeof(NetMachine) * NETPLAY_MACHINES, 0));
    s->elements = static_cast<PacketElem *>(MEM_alloc("PCKTELEM", (int)sizeof(PacketElem) * NETPLAY_ELEMENTS, 0));
    if (!s->commBuffers || !s->machines || !s->elements) {
        freePools(s);
        return 0;
    }
    std::memset(s->commBuffers, 0, (size_t)s->commSize * NETPLAY_MACHINES);
    for (LIST_header *list : {&s->freeElems, &s->outgoing, &s->incoming, &s->tokens, &s->blocks,
                              &s->joiningMachines, &s->releasedMachines})
        LIST_init(list, nullptr, 0);
    LIST_init(&s->freeMachines, machineKey, 0);
    LIST_init(&s->activeMachines, machineKey, 0);
    for (int i = 0; i < NETPLAY_MACHINES; i++) {
        // The memory comes raw from MEM_alloc, so the records are constructed in place before a
        // list or a callback can touch them.
        NetMachine *m = new (&s->machines[i]) NetMachine{};
        m->index = i;
        m->session = s;
        LIST_init(&m->queue, nullptr, 0);
        resetConnection(s, m);
        LIST_insert(&s->freeMachines, m);
    }
    // The first record off the ordered list is the one with index 0, so a new session is its own
    // host. Self is on no list afterwards, which is why flush treats it separately.
    s->self = static_cast<NetMachine *>(LIST_pop(&s->freeMachines));
    for (int i = 0; i < NETPLAY_ELEMENTS; i++) {
        PacketElem *e = new (&s->elements[i]) PacketElem{};
        LIST_push(&s->freeElems, e);
    }
    s->handler = defaultHandler;
    resetCounters(s);
    flush(s);
    s->linkThread = COMMTHRD_create();
    s->inputEnabled = 1;
    // Set before the pump is started, since pumpOne skips a session that is not initialised, and
    // after the pools and lists are ready for it.
    s->initialised = 1;
    startPump(s);
    return 1;
}

void releaseAll(NetplaySession *s);

// ---- serial cable and modem ----

int disconnect(NetplaySession *s);

// The link's connection gives up when the session is closed or the connect
// time has run out.
int linkAbortTest(ConnRec *record)
{
    NetplaySession *s = machineOf(record)->session;
    Locked l(s);
    return s->state != 1 || (int32_t)(TIMER_ticks() - s->connectDeadline) > 0 ? 1 : 0;
}

// Run by the session's keep-alive thread about once a second while the
// link is being opened.
void linkOpener(void *pointer, int)
{
    auto *m = static_cast<NetMachine *>(pointer);
    NetplaySession *s = m->session;
    int type, modemAt;
    {
        Locked l(s);
        if (s->state != 1 || s->linkMachine != m)
            return;
        type = s->type;
        modemAt = s->modemAt;
    }
    // Opened without the lock, because it can take long and linkAbortTest enters the lock from the
    // connection code. Type and modem choice were therefore copied beforehand.
    int opened = type == NETPLAY_SERIAL ? CONN_openserial(&m->conn, CONN_PAYLOAD, CONN_FLAGS)
                 : modemAt               ? CONN_openmodem(&m->conn, CONN_PAYLOAD, CONN_FLAGS)
                                         : CONN_opentapi(&m->conn, CONN_PAYLOAD, CONN_FLAGS);
    Locked l(s);
    // The session may have been closed while the link was opening; then state is no longer 1 and
    // must not be raised to 2.
    if (opened && s->state == 1)
        s->state = 2;
}

// Operation 7 for a serial cable or a modem: the peer's record waits for
// the link, which the keep-alive thread opens.
int openLink(NetplaySession *s)
{
    COMMTHRD_startOn(s->linkThread);
    NetMachine *m;
    {
        Locked l(s);
        s->peerMode = 1;
        m = static_cast<NetMachine *>(LIST_pop(&s->freeMachines));
        if (!m) {
            s->state = 0;
            return 0;
        }
        resetConnection(s, m);
        // The comm buffers are sized for these links' protocols.
        m->conn.state = s->commBuffers + (size_t)s->commSize * (size_t)m->index;
        m->conn.aborttest = linkAbortTest;
        ConnSerialPart &d = m->conn.device.serial;
        // Without a telephony line service a modem can be an AT modem on
        // the session's serial port (the setting NET_MODEM_AT).
        s->modemAt = s->type == NETPLAY_MODEM && CONFIG_getint("NET_MODEM_AT") != 0;
        if (s->type == NETPLAY_SERIAL || s->modemAt) {
            d.port = s->serialPort;
            d.baud = 14; // 115,200 bits a second, 8 data bits, no parity, one stop bit
            d.databits = 3;
        }
        if (s->type == NETPLAY_MODEM) {
            d.tapiline = s->modemLine;
            d.number = s->modemNumber[0] ? s->modemNumber : nullptr;
        }
        m->barrier = 0;
        m->ready = 0;
        // The peer counts as active before its link is open. Nothing is sent to it yet, since
        // sendOne uses the wire only in state 3, which linkHandshake sets.
        s->remoteMask |= (uint8_t)(1u << m->index);
        LIST_insert(&s->activeMachines, m);
        s->linkMachine = m;
    }
    // Installed last, because linkOpener gives up when linkMachine is not its machine. The caller
    // can see from state when the link is open; a modem answers 0 here as its call is still to
    // come.
    COMMTHRD_setCallbackOn(s->linkThread, linkOpener, m, 0);
    return s->type == NETPLAY_SERIAL ? 1 : 0;
}

// Operation 2: which of the two machines is 0, then the first barrier.
int linkHandshake(NetplaySession *s)
{
    int type;
    {
        Locked l(s);
        if (s->state != 2)
            return 0;
        s->state = 3;
        // Cleared in the same locked step that sets state 3. NETPLAY_receive drops packets before
        // that state, so a handshake value seen later belongs to this attempt.
        s->handshakeArrived = 0;
        type = s->type;
    }
    enterBlocking(s);
    waitTicks(20);
    waitTicks(20);
    bool heard = true;
    uint32_t own, peer;
    if (type == NETPLAY_SERIAL) {
        {
            Locked l(s);
            own = s->handshakeSet ? s->handshakeOwn : TIMER_ticks();
        }
        sendControl(s, NETPLAY_CTRL_HANDSHAKE, own);
        waitTicks(20);
        // Ends with the peer's value, with the loss of the peer or with an abort. In the last two
        // cases the session is disconnected below.
        for (;;) {
            {
                Locked l(s);
                if (s->handshakeArrived)
                    break;
                if (!s->activeMachines.head) {
                    heard = false;
                    break;
                }
            }
            if (abortCheck(s)) {
                heard = false;
                break;
            }
            waitTicks(1);
        }
        Locked l(s);
        peer = s->handshakeValue;
    } else {
        // A modem needs no exchange: the caller counts as 1 and the called side as 0, and each can
        // work out the other's value.
        Locked l(s);
        own = s->originator ? 1u : 0u;
        peer = own ? 0u : 1u;
    }
    if (type != NETPLAY_SERIAL)
        waitTicks(20);
    int result = 0;
    if (heard) {
        {
            Locked l(s);
            NetMachine *m = static_cast<NetMachine *>(s->activeMachines.head);
            if (m) {
                // On a cable the larger tick count hosts; on a modem the caller.
                int mine = peer < own ? 0 : 1;
                s->self->index = mine;
                m->index = 1 - mine;
                s->remoteMask = (uint8_t)(1u << m->index);
                recomputeStateByte(s);
            }
        }
        waitTicks(20);
        if (!barrier(s)) {
            // What this machine said (its own barrier message, which tells
            // the other of a clash) goes out before the link falls silent.
            waitTicks(20);
            Locked l(s);
            s->state = 0;
        } else {
            {
                Locked l(s);
                // From now on just the error flags end a wait; the connect deadline and the abort
                // key no longer apply.
                if (running(s))
                    s->aborttest = errorFlagsTest;
            }
            COMMTHRD_stopOn(s->linkThread);
            result = 1;
        }
    } else {
        leaveBlocking(s);
        disconnect(s);
        return 0;
    }
    leaveBlocking(s);
    return result;
}

// A session that is already running is left alone and answers 1. Otherwise state goes to 1 and the
// type decides: the lobby opens a network session, while a serial or modem link is opened in the
// background and finished by linkHandshake.
int connect(NetplaySession *s)
{
    {
        Locked l(s);
        s->inputEnabled = 1;
        s->active = 1;
        if (running(s))
            return 1;
    }
    enterBlocking(s);
    // Has to come before state is set to 1, since it resets the state and starts the connect
    // deadline that linkAbortTest checks.
    resetCounters(s);
    {
        Locked l(s);
        s->aborttest = connectAbortTest;
    }
    flush(s);
    int result = 0;
    {
        Locked l(s);
        s->state = 1;
    }
    switch (s->type) {
    case NETPLAY_LAN:
    case NETPLAY_INTERNET: {
        Locked l(s);
        s->peerMode = s->type == NETPLAY_INTERNET;
        s->aborttest = errorFlagsTest;
    }
        result = s->lobby->open(s);
        break;
    case NETPLAY_SERIAL:
    case NETPLAY_MODEM:
        result = openLink(s);
        break;
    default:
        {
            Locked l(s);
            s->state = 0;
        }
        result = 0;
        break;
    }
    {
        Locked l(s);
        // Needed because resetCounters cleared the byte. Without it outgoing packets would not
        // even name this machine as being in the game.
        recomputeStateByte(s);
    }
    leaveBlocking(s);
    return result;
}

// Safe to repeat: without a session it answers 1, and with nothing connected it skips the pause
// and clears the local state again. The started session keeps its pools and can connect anew.
int disconnect(NetplaySession *s)
{
    if (!s->initialised)
        return 1;
    bool connected;
    {
        Locked l(s);
        connected = s->active || s->state || s->activeMachines.head || s->joiningMachines.head ||
                    s->releasedMachines.head;
        s->active = 0;
        // Comes first, so that a link opener or an abort test running on another thread sees the
        // closed state and gives up before its thread is stopped.
        s->state = 0;
    }
    // Gives messages that are already under way time to leave before the connections are closed.
    if (connected)
        waitTicks(20);
    COMMTHRD_stop();
    COMMTHRD_stopOn(s->linkThread);
    {
        Locked l(s);
        s->linkMachine = nullptr;
    }
    {
        Locked l(s);
        while (auto *m = static_cast<NetMachine *>(s->joiningMachines.head))
            releaseLater(s, m);
        while (auto *m = static_cast<NetMachine *>(s->activeMachines.head))
            releaseLater(s, m);
    }
    releaseAll(s);
    if (s->type == NETPLAY_LAN || s->type == NETPLAY_INTERNET)
        s->lobby->close(s);
    {
        Locked l(s);
        s->aborttest = nullptr;
    }
    resetCounters(s);
    // State is 0 by now, so no message is exchanged; this just resets the stamp and empties the
    // queues.
    resetHandshake(s, -1);
    for (;;) {
        {
            Locked l(s);
            if (!s->releasedMachines.head)
                break;
        }
        releaseAll(s);
    }
    Locked l(s);
    s->self->index = 0;
    // Indexes may have been swapped during the session. The free records are collected first and
    // numbered again from 1, because changing the key of a record while it sits on an ordered list
    // would spoil the order.
    NetMachine *order[NETPLAY_MACHINES];
    int n = 0;
    while (auto *m = static_cast<NetMachine *>(LIST_pop(&s->freeMachines)))
        order[n++] = m;
    for (int i = 0; i < n; i++) {
        order[i]->index = i + 1;
        LIST_insert(&s->freeMachines, order[i]);
    }
    recomputeStateByte(s);
    return 1;
}

void releaseAll(NetplaySession *s)
{
    {
        Locked l(s);
        // Returning early keeps this cheap for NETPLAY_exchangeNamesOn, which calls it each time,
        // and spares the window from being released for nothing.
        if (!s->releasedMachines.head)
            return;
    }
    enterBlocking(s);
    if (SYS_ismainthread())
        POLL_run(0);
    for (;;) {
        NetMachine *m;
        {
            Locked l(s);
            // Once popped the machine is on no list, so NETPLAY_receive ignores its late packets
            // and a disconnect callback during the close finds nothing to remove.
            m = static_cast<NetMachine *>(LIST_pop(&s->releasedMachines));
        }
        if (!m)
            break;
        // Closed outside the session lock: the comm library calls our
        // callbacks under its own lock.
        CONN_close(&m->conn);
        Locked l(s);
        flushMachine(s, m);
        resetConnection(s, m);
        m->barrier = 0;
        LIST_insert(&s->freeMachines, m);
    }
    leaveBlocking(s);
}

// The order matters: the connections are released while the pump still runs, then the timer lets
// go of the session, and only after that are its lists and pools freed.
void shutdownSession(NetplaySession *s)
{
    if (!s->initialised)
        return;
    disconnect(s);
    COMMTHRD_destroy(s->linkThread);
    s->linkThread = nullptr;
    stopPump(s);
    {
        Locked l(s);
        s->initialised = 0;
        flush(s);
        freeBlocks(s);
    }
    // Every connection this session opened.
    for (int i = 0; i < NETPLAY_MACHINES; i++)
        CONN_close(&s->machines[i].conn);
    if (s == &defaultSession)
        CONN_closeall();
    for (int i = 0; i < NETPLAY_MACHINES; i++)
        LIST_free(&s->machines[i].queue);
    for (LIST_header *list : {&s->freeElems, &s->outgoing, &s->incoming, &s->tokens, &s->blocks, &s->freeMachines,
                              &s->activeMachines, &s->joiningMachines, &s->releasedMachines})
        LIST_free(list);
    freePools(s);
}

// Checks just the deadline, unlike linkAbortTest, because the session can be in state 3 already
// while a host opens a further connection.
int connAbortTest(ConnRec *record)
{
    NetMachine *m = machineOf(record);
    NetplaySession *s = m->session;
    Locked l(s);
    return (int32_t)(TIMER_ticks() - s->connectDeadline) > 0 ? 1 : 0;
}

// Operations that need a started session answer 0 without one.
bool needsStart(int op)
{
    switch (op) {
    case NETPLAY_OP_START:
    case NETPLAY_OP_STOP:
    case NETPLAY_OP_SET_TYPE:
    case NETPLAY_OP_TYPE:
    case NETPLAY_OP_IS_OPEN:
    case NETPLAY_OP_REFERENCE_MACHINE:
        return false;
    default:
        return op >= 0 && op <= 47;
    }
}

int popcount8(uint8_t v)
{
    // Each step clears the lowest set bit, so 11 (1011) goes to 10, 8 and 0 and gives 3.
    int n = 0;
    for (; v; v &= (uint8_t)(v - 1))
        n++;
    return n;
}

} // namespace

// ---- the lobby's side ----

void NETPLAY_setOriginator(NetplaySession *s, int originator)
{
    Locked l(s);
    s->originator = originator != 0;
}

int NETPLAY_isOriginator(NetplaySession *s)
{
    Locked l(s);
    return s->originator;
}

void NETPLAY_setState(NetplaySession *s, int state)
{
    Locked l(s);
    s->state = state;
    recomputeStateByte(s);
}

void NETPLAY_namesDueIn(NetplaySession *s, int ticks)
{
    Locked l(s);
    s->namesDue = 1;
    s->namesDueTick = TIMER_ticks() + (uint32_t)ticks;
}

NetMachine *NETPLAY_addMachine(NetplaySession *s, NetSession *lobby, const NetPlayerInfo *player)
{
    Locked l(s);
    if (!s->initialised)
        return nullptr;
    // The joining side gives up index 0 at once, so that the record popped next, the one for the
    // host, can have it. Its final index comes with the originator's answer.
    if (!s->originator)
        takeIndex(s, 1);
    auto *m = static_cast<NetMachine *>(LIST_pop(&s->freeMachines));
    if (!m)
        return nullptr;
    resetConnection(s, m);
    m->conn.device.net.session = lobby;
    if (player) {
        std::memcpy(m->conn.device.net.peer, player->address, sizeof m->conn.device.net.peer);
        m->player = *player;
    } else {
        m->player = NetPlayerInfo{};
    }
    m->barrier = 0;
    m->ready = 0;
    // Not yet in remoteMask or on the active list, so no packet is addressed to it until
    // NETPLAY_connectPending has opened its connection.
    LIST_append(&s->joiningMachines, m);
    return m;
}

int NETPLAY_askEvent(NetplaySession *s, int event, int value)
{
    // Copied first and called without the lock, so this handler call may use the session freely.
    NETPLAY_handler handler;
    {
        Locked l(s);
        handler = s->handler;
    }
    return handler ? handler(event, 0, value) : 0;
}

int NETPLAY_acceptMachine(NetplaySession *s, NetSession *lobby, const NetPlayerInfo *player)
{
    NETPLAY_handler handler;
    int type;
    {
        Locked l(s);
        handler = s->handler;
        type = s->type;
    }
    // The handler is not asked in an internet session; there the machine is added straight away.
    if (type != NETPLAY_INTERNET && !(handler && handler(NETPLAY_EVENT_ACCEPT, 0, 0)))
        return 0;
    return NETPLAY_addMachine(s, lobby, player) ? 1 : 0;
}

// Opens the waiting connections one after the other and blocks meanwhile. A joining client also
// has to learn its index before it counts as in the game, while the originator goes straight on to
// the next machine.
void NETPLAY_connectPending(NetplaySession *s)
{
    for (;;) {
        NetMachine *m;
        {
            Locked l(s);
            m = static_cast<NetMachine *>(s->joiningMachines.head);
            if (!m)
                return;
            s->connectDeadline = TIMER_ticks() + JOIN_TICKS;
            m->conn.aborttest = connAbortTest;
        }
        NetSession *lobby = m->conn.device.net.session;
        // Runs without the lock, since the abort test enters it from inside the call. The machine
        // stays on the joining list until then, so a running host already accepts packets from it.
        int opened = s->lobby->openconn(&m->conn, CONN_PAYLOAD, CONN_FLAGS, lobby);
        bool originator;
        {
            Locked l(s);
            originator = s->originator;
            LIST_remove(&s->joiningMachines, m);
            if (!opened) {
                resetConnection(s, m);
                LIST_insert(&s->freeMachines, m);
            } else {
                LIST_insert(&s->activeMachines, m);
                // Has to be set before the index request below: neither sendOne nor
                // NETPLAY_receive passes packets in another state.
                s->state = 3;
                s->remoteMask |= (uint8_t)(1u << m->index);
                s->indexArrived = 0;
            }
        }
        if (opened && !originator) {
            bool arrived = false;
            uint32_t last = 0;
            bool first = true;
            for (;;) {
                {
                    Locked l(s);
                    arrived = s->indexArrived != 0;
                    // The deadline was set before the connection was opened, so the opening time
                    // comes out of the same 500 ticks. A machine that has left the active list
                    // ends the wait early.
                    if (arrived || (int32_t)(TIMER_ticks() - s->connectDeadline) > 0 || !onList(&s->activeMachines, m))
                        break;
                    if (first || TIMER_ticks() - last >= INDEX_RESEND_TICKS) {
                        queueControl(s, NETPLAY_CTRL_INDEX, (uint32_t)m->index, (uint8_t)(1u << m->index));
                        last = TIMER_ticks();
                        first = false;
                    }
                }
                if (SYS_ismainthread())
                    POLL_run(0);
                waitTicks(1);
            }
            // Without an index this machine cannot take part, so the session goes idle and the
            // connection to the originator is given back.
            if (!arrived) {
                {
                    Locked l(s);
                    s->state = 0;
                    if (onList(&s->activeMachines, m))
                        releaseLater(s, m);
                }
                releaseAll(s);
            }
        }
        Locked l(s);
        recomputeStateByte(s);
        // The list of names is sent again after a join attempt, after a delay that lets several
        // joins in a row share one list.
        s->namesDue = 1;
        s->namesDueTick = TIMER_ticks() + NAMES_AFTER_JOIN;
        s->connectDeadline = TIMER_ticks() + CONNECT_TICKS;
        m->conn.aborttest = nullptr;
    }
}

void NETPLAY_releaseMachines(NetplaySession *s) { releaseAll(s); }

// ---- the name exchange ----

namespace {

// Ends the name (25 characters) and the id text (20 bytes) of an entry
// inside their fields.
void terminateEntry(uint8_t *entry)
{
    // These two bytes are the 25th character, so at most 24 characters of a name are kept.
    entry[48] = entry[49] = 0;
    entry[NETPLAY_ENTRY_BYTES - 1] = 0;
}

// A machine's entry from its lobby record: the name out of network encoding.
void entryOf(const NetMachine *m, uint8_t *entry)
{
    char16_t name[26];
    std::memcpy(name, m->player.name, sizeof name);
    TEXT_decodeNetString(name, 25);
    for (int i = 0; i < 25; i++)
        bytes::putLE16(entry + 2 * i, (uint16_t)name[i]);
    std::memcpy(entry + 50, m->player.idtext, 19);
    terminateEntry(entry);
}

} // namespace

int NETPLAY_parseNames(const void *block, int length, uint8_t *entries)
{
    const auto *p = static_cast<const uint8_t *>(block);
    // The length is tested before the subtraction below, which would otherwise wrap round for a
    // block shorter than its header.
    if (!p || !entries || length < NETPLAY_NAMES_HEADER || bytes::getLE32(p) != NETPLAY_NAMES_TAG)
        return -1;
    uint32_t count = bytes::getLE32(p + 4);
    const uint32_t held = (uint32_t)(length - NETPLAY_NAMES_HEADER) / NETPLAY_ENTRY_BYTES;
    // The count in the block is limited to the table and to the entries the length can hold: a
    // block that says 20 but has room for 3 yields 3. Unused rows are zero.
    if (count > (uint32_t)NETPLAY_MACHINES)
        count = NETPLAY_MACHINES;
    if (count > held)
        count = held;
    std::memset(entries, 0, NETPLAY_NAMES_TABLE_BYTES);
    for (uint32_t i = 0; i < count; i++) {
        uint8_t *entry = entries + i * NETPLAY_ENTRY_BYTES;
        std::memcpy(entry, p + NETPLAY_NAMES_HEADER + i * NETPLAY_ENTRY_BYTES, NETPLAY_ENTRY_BYTES);
        terminateEntry(entry);
    }
    return (int)count;
}

int NETPLAY_takenBlock(NetplaySession *s, int *source)
{
    if (source)
        *source = -1;
    // Tests the lock because this may be asked before the session is started; length 0 and source
    // -1 then mean that nothing was taken.
    if (!s || !s->lock)
        return 0;
    Locked l(s);
    if (source)
        *source = s->takenSource;
    return s->takenLength;
}

int NETPLAY_exchangeNames(void *buffer, int *count)
{
    return NETPLAY_exchangeNamesOn(NETPLAY_default(), buffer, count);
}

namespace {

// The host's list, when it is due: 1 with the block built, its length and count.
bool buildNames(NetplaySession *s, uint8_t *block, int *length, int *count)
{
    Locked l(s);
    // Due once for each request: the flag is cleared here and set again by a join, a departure or
    // the lobby. The signed difference also holds when the tick counter wraps.
    if (!s->namesDue || (int32_t)(TIMER_ticks() - s->namesDueTick) < 0)
        return false;
    s->namesDue = 0;
    std::memcpy(block + NETPLAY_NAMES_HEADER, s->self->entry, NETPLAY_ENTRY_BYTES);
    terminateEntry(block + NETPLAY_NAMES_HEADER);
    NetMachine *byIndex[NETPLAY_MACHINES] = {};
    eachMachine(&s->activeMachines, [&](NetMachine *m) {
        if (m->index >= 0 && m->index < NETPLAY_MACHINES)
            byIndex[m->index] = m;
    });
    // Rows follow each other without gaps, the host first and the others by rising index: machines
    // 0, 2 and 5 fill rows 0, 1 and 2. The row number is therefore not the machine index.
    const int room = s->peerMode ? 2 : NETPLAY_MACHINES;
    int n = 1;
    for (NetMachine *m : byIndex)
        if (m && n < room)
            entryOf(m, block + NETPLAY_NAMES_HEADER + NETPLAY_ENTRY_BYTES * n++);
    bytes::putLE32(block, NETPLAY_NAMES_TAG);
    bytes::putLE32(block + 4, (uint32_t)n);
    *length = s->peerMode ? NETPLAY_NAMES_PEER_BYTES : NETPLAY_NAMES_LAN_BYTES;
    *count = n;
    return true;
}

} // namespace

int NETPLAY_exchangeNamesOn(NetplaySession *s, void *buffer, int *count)
{
    if (!s || !buffer || !s->lock)
        return 0;
    bool host;
    {
        Locked l(s);
        if (!s->initialised)
            return 0;
    }
    // Released machines are given back first, so that their records are free for the next machines
    // to join.
    releaseAll(s);
    NETPLAY_connectPending(s);
    {
        Locked l(s);
        // Asked only now, because connecting can change the own index from 0 and with it the role.
        host = isHost(s);
    }
    uint8_t block[NETPLAY_NAMES_LAN_BYTES];
    std::memset(block, 0, sizeof block);
    int n = 0;
    if (host) {
        int length = 0;
        if (!buildNames(s, block, &length, &n))
            return 0;
        std::memset(buffer, 0, NETPLAY_NAMES_TABLE_BYTES);
        std::memcpy(buffer, block + NETPLAY_NAMES_HEADER, (size_t)n * NETPLAY_ENTRY_BYTES);
        broadcastBlock(s, block, length);
    } else {
        // A client: the host's list, when it has come. A block that is too
        // long for a name block is dropped by the take.
        if (!takeBroadcast(s, block, (int)sizeof block))
            return 0;
        const int length = NETPLAY_takenBlock(s, nullptr);
        n = NETPLAY_parseNames(block, length, static_cast<uint8_t *>(buffer));
        if (n < 0)
            return 0;
    }
    if (count)
        *count = n;
    return 1;
}

// Serves each session in the table and not just the default one, exactly as the timer does.
void NETPLAY_pump() { pumpAll(); }

int NETPLAY_receive(ConnRec *record, const void *data, int length)
{
    if (!record || !data || length <= 0)
        return 1;
    NetMachine *from = machineOf(record);
    NetplaySession *s = from->session;
    Locked l(s);
    if (!s->initialised || !running(s))
        return 1;
    // A packet belongs to its connection's machine, whatever its header says.
    if (!onList(&s->activeMachines, from) && !onList(&s->joiningMachines, from))
        return 1;
    // Zero-filled, so the trailing zeros that trimmedLength cut off are back in place, and a
    // packet shorter than the header yields defined values.
    uint8_t p[NETPLAY_TICK_BYTES] = {0};
    std::memcpy(p, data, (size_t)(length > NETPLAY_TICK_BYTES ? NETPLAY_TICK_BYTES : length));
    if (p[3] > NETPLAY_DATA_BYTES)
        p[3] = NETPLAY_DATA_BYTES;
    int kind = kindOf(p);
    auto copy = [&]() -> PacketElem * {
        PacketElem *e = takeElement(s);
        if (e)
            std::memcpy(e->payload, p, NETPLAY_TICK_BYTES);
        return e;
    };
    switch (kind) {
    case NETPLAY_KIND_INPUT:
        s->statReceived++;
        // A record from another phase would be merged into the wrong part of the game, and one
        // that is too long would not fit its slot, so both are dropped.
        if (phaseOf(p) != framePhase(s) || p[3] > NETPLAY_RECORD_BYTES)
            break;
        if (PacketElem *e = copy())
            LIST_append(&from->queue, e);
        break;
    case NETPLAY_KIND_TOKEN:
        if (PacketElem *e = copy()) {
            // The host passes a client's token on under its own header. sendOne then sends it to
            // the machines and puts it on the host's incoming list, so its place among the ticks
            // is fixed by the host.
            if (isHost(s) && !s->peerMode) {
                stampPacket(s, e->payload, NETPLAY_KIND_TOKEN, phaseOf(p));
                LIST_append(&s->outgoing, e);
            } else {
                LIST_append(&s->incoming, e);
            }
        }
        break;
    case NETPLAY_KIND_TICK:
        if (PacketElem *e = copy()) {
            LIST_append(&s->incoming, e);
            s->lead--;
        }
        break;
    case NETPLAY_KIND_CONTROL:
        receiveControl(s, from, p);
        break;
    case NETPLAY_KIND_SHARED:
    case NETPLAY_KIND_BROADCAST:
        // Fragments collect in the sending machine's own block, so blocks from different machines
        // can arrive interleaved. A pointer comes back once the block is complete.
        if (InfoBlock *b = INFOBLK_receive(&from->block, from->index, kind == NETPLAY_KIND_BROADCAST, phaseOf(p),
                                           p + NETPLAY_TICK_HEADER, p[3]))
            LIST_append(&s->blocks, b);
        break;
    default:
        break;
    }
    return 1;
}

void NETPLAY_onDisconnect(ConnRec *record)
{
    NetMachine *m = machineOf(record);
    NetplaySession *s = m->session;
    Locked l(s);
    // The removal doubles as the test: a machine that was already released, or never became
    // active, is not handled twice.
    if (!s->initialised || !LIST_remove(&s->activeMachines, m))
        return;
    s->remoteMask &= (uint8_t)~(1u << m->index);
    // Just moved here and closed later by releaseAll, since this runs inside the connection code.
    LIST_append(&s->releasedMachines, m);
    recomputeStateByte(s);
    if (!s->activeMachines.head) {
        // A host on a local network may stay open for new machines if the handler agrees; in any
        // other case the loss of the last machine ends the session with an error. The handler is
        // called with the session lock held.
        int stay = s->handler ? s->handler(NETPLAY_EVENT_STAY, 0, 0) : 0;
        if (!(isHost(s) && s->type == NETPLAY_LAN && stay)) {
            s->state = 0;
            s->errors = NETPLAY_ERR_LOST;
        }
    }
    if (s->handler)
        s->handler(NETPLAY_EVENT_LEFT, 0, m->index);
    s->namesDue = 1;
    // Due at once, so the remaining machines soon get a list without the one that left.
    s->namesDueTick = TIMER_ticks();
}

// ---- sessions ----

NetplaySession *NETPLAY_default()
{
    // Asked from the match thread and the timer's alike: nothing here is
    // written.
    return &defaultSession;
}

// The new session is not started and its operations answer as for a stopped one. Null means that
// the eight slots are taken.
NetplaySession *NETPLAY_createSession()
{
    std::lock_guard<std::mutex> guard(createdMutex);
    for (NetplaySession *&slot : created) {
        if (!slot) {
            slot = new NetplaySession{};
            return slot;
        }
    }
    return nullptr;
}

void NETPLAY_destroySession(NetplaySession *s)
{
    if (!s || s == &defaultSession)
        return;
    shutdownSession(s);
    std::lock_guard<std::mutex> guard(createdMutex);
    for (NetplaySession *&slot : created) {
        if (slot == s) {
            slot = nullptr;
            delete s;
        }
    }
}

// startSession calls init and freePools calls purge through whatever table is set at that moment,
// so change it only while the session is stopped, or the two calls go to different lobbies.
void NETPLAY_setLobbyOps(NetplaySession *s, const NetplayLobbyOps *ops) { s->lobby = ops ? ops : &defaultLobby; }

void NETPLAY_stats(NetplaySession *s, NetplayStats *out)
{
    *out = NetplayStats{};
    if (!s->initialised)
        return;
    Locked l(s);
    out->state = s->state;
    out->busy = s->busy;
    out->hold = s->hold;
    out->lead = s->lead;
    out->spread = s->spread;
    out->freeElements = LIST_count(&s->freeElems);
    out->incoming = LIST_count(&s->incoming);
    out->outgoing = LIST_count(&s->outgoing);
    out->received = s->statReceived;
    out->held = s->statHeld;
    out->rtt = s->statRtt;
    out->ownBarrier = s->self->barrier;
    out->indexes[0] = s->self->index;
    // Self comes first and the free records follow in list order, so freeCount is one less than
    // the entries written.
    int n = 1;
    eachMachine(&s->freeMachines, [&](NetMachine *m) {
        if (n < NETPLAY_MACHINES)
            out->indexes[n++] = m->index;
    });
    out->freeCount = n - 1;
}

void NETPLAY_setHandshakeValue(NetplaySession *s, int set, uint32_t value)
{
    Locked l(s);
    s->handshakeSet = set;
    s->handshakeOwn = value;
}

void NETPLAY_setHold(NetplaySession *s, int hold)
{
    Locked l(s);
    s->hold = hold;
}

ConnRec *NETPLAY_connection(NetplaySession *s, int index)
{
    // Finds joining and active machines; null is the answer for a free index and for the own one.
    // The pointer refers to a record of the pool and must not be used after shutdown.
    if (!s->initialised)
        return nullptr;
    Locked l(s);
    NetMachine *found = nullptr;
    for (LIST_header *list : {&s->activeMachines, &s->joiningMachines})
        eachMachine(list, [&](NetMachine *m) {
            if (m->index == index)
                found = m;
        });
    return found ? &found->conn : nullptr;
}

int NETPLAY_service(int op, void *buffer, int argument)
{
    return NETPLAY_serviceOn(NETPLAY_default(), op, buffer, argument);
}

int NETPLAY_serviceOn(NetplaySession *s, int op, void *buffer, int argument)
{
    if (!s)
        return 0;
    if (op < 0 || op > 47 || op == 5)
        return 1;
    // A stopped session answers 0, except that the number of machines is 1, the local one.
    if (!s->initialised && needsStart(op))
        return op == NETPLAY_OP_MACHINE_COUNT ? 1 : 0;
    switch (op) {
    case NETPLAY_OP_START:
        return startSession(s);
    case NETPLAY_OP_STOP:
        shutdownSession(s);
        return 1;
    case NETPLAY_OP_HANDSHAKE:
        return linkHandshake(s);
    case NETPLAY_OP_SET_TYPE:
        // The type may be set before the start, when no lock exists yet.
        if (s->lock) {
            Locked l(s);
            s->type = argument;
        } else {
            s->type = argument;
        }
        return 1;
    case NETPLAY_OP_TYPE:
        return s->type;
    case NETPLAY_OP_IS_OPEN:
        if (!s->initialised)
            return 0;
        {
            Locked l(s);
            return s->active;
        }
    case NETPLAY_OP_CONNECT:
        return connect(s);
    case NETPLAY_OP_CLOSE:
        return disconnect(s);
    case NETPLAY_OP_REFERENCE_MACHINE:
        return 0;
    default:
        break;
    }
    switch (op) {
    case NETPLAY_OP_MACHINE: {
        Locked l(s);
        return s->self->index;
    }
    case NETPLAY_OP_IS_HOST: {
        Locked l(s);
        return isHost(s) ? 1 : 0;
    }
    case NETPLAY_OP_ERRORS: {
        Locked l(s);
        return (int)s->errors;
    }
    case NETPLAY_OP_IS_RUNNING: {
        Locked l(s);
        return running(s) ? 1 : 0;
    }
    case NETPLAY_OP_IN_GAME: {
        Locked l(s);
        if (argument < 0 || argument >= NETPLAY_MACHINES)
            return 0;
        // Gives the bit itself and not 1: machine 3 answers 8. Callers should test for nonzero.
        // Offline, machine 0 alone is in the game.
        if (running(s))
            return s->stateBytes[1] & (1u << argument);
        return argument == 0;
    }
    case NETPLAY_OP_ACTIVE_COUNT:
        return activeCount(s);
    case NETPLAY_OP_JOINING_COUNT: {
        Locked l(s);
        return LIST_count(&s->joiningMachines);
    }
    case NETPLAY_OP_MACHINE_COUNT: {
        Locked l(s);
        if (!running(s))
            return 1;
        // The host's view is counted on a local network, so it becomes right with the first tick
        // that readTick has taken.
        return s->peerMode ? 2 : popcount8(s->stateBytes[1]);
    }
    case NETPLAY_OP_HOLD_CLOCK:
        return holdClock(s);
    case NETPLAY_OP_BUSY: {
        Locked l(s);
        // An argument of 0 raises the count and anything else lowers it, so calls have to come in
        // pairs. It does not fall below zero.
        if (argument == 0)
            s->busy++;
        else if (s->busy > 0)
            s->busy--;
        return 1;
    }
    case NETPLAY_OP_DISPLAY_SUSPENDED: {
        Locked l(s);
        if (isHost(s) && running(s))
            queueControl(s, NETPLAY_CTRL_PAUSE, argument ? 1u : 0u, s->remoteMask);
        return 1;
    }
    case NETPLAY_OP_REMOTE_PAUSE: {
        Locked l(s);
        return s->remotePause;
    }
    case NETPLAY_OP_RESET_BARRIER: {
        Locked l(s);
        // The next barrier then uses 1 % 31 + 1 = 2, so the machines have to do this at the same
        // point or their numbers will not match.
        s->self->barrier = 1;
        return 1;
    }
    case NETPLAY_OP_BARRIER:
        return barrier(s);
    case NETPLAY_OP_SET_INPUT:
        // The flag changes between the rounds of the handshake, when the queues are empty, so no
        // machine merges old records under the new setting. A negative argument leaves the flag as
        // it is.
        resetHandshake(s, argument);
        return 1;
    case NETPLAY_OP_STAMP:
        frameStamp(s, argument);
        return 1;
    case NETPLAY_OP_SEND_INPUT:
        return sendInput(s, buffer, argument);
    case NETPLAY_OP_READ_TICK:
        return readTick(s, buffer);
    case NETPLAY_OP_SEND_TOKEN:
        return sendToken(s, (uint32_t)argument);
    case NETPLAY_OP_TAKE_TOKEN:
        return (int)takeToken(s, (uint32_t)argument);
    case NETPLAY_OP_PEEK_TOKEN:
        return (int)peekToken(s);
    case NETPLAY_OP_SHARE:
        return shareBlock(s, buffer, argument);
    case NETPLAY_OP_TAKE_SHARED:
        return takeShared(s, buffer, argument);
    case NETPLAY_OP_BROADCAST:
        return broadcastBlock(s, buffer, argument);
    case NETPLAY_OP_TAKE_BROADCAST:
        return takeBroadcast(s, buffer, argument);
    case NETPLAY_OP_WAIT_BROADCAST:
        return waitBroadcast(s, buffer, argument);
    case NETPLAY_OP_MODEM_LINE: {
        // The names of usable lines would come from the telephony service;
        // this system lists none.
        const TapiModem *modem = TAPI_modem(argument);
        return modem && (modem->flags & 1) ? 1 : 0;
    }
    case NETPLAY_OP_MODEM: {
        const char *number = static_cast<const char *>(buffer);
        if (number && std::strlen(number) > NETPLAY_NUMBER_CHARS)
            return 0;
        Locked l(s);
        s->modemLine = argument;
        std::snprintf(s->modemNumber, sizeof s->modemNumber, "%s", number ? number : "");
        // A number to dial makes this machine the caller, which linkHandshake turns into the host;
        // an empty one makes it the side that is called.
        s->originator = s->modemNumber[0] != 0;
        return 1;
    }
    case NETPLAY_OP_SERIAL_PORT: {
        Locked l(s);
        s->serialPort = argument;
        return 1;
    }
    case NETPLAY_OP_SET_NAME:
        setName(s, buffer);
        return 1;
    case NETPLAY_OP_OWN_ENTRY:
        if (buffer) {
            Locked l(s);
            std::memcpy(buffer, s->self->entry, NETPLAY_ENTRY_BYTES);
        }
        return buffer ? 1 : 0;
    case NETPLAY_OP_GAME_LIST:
        return s->lobby->gamelist(s, buffer);
    case NETPLAY_OP_LOCAL_ADDRESS:
        s->lobby->localaddress(s, buffer);
        return buffer ? 1 : 0;
    case NETPLAY_OP_SERVERS:
        s->lobby->setservers(s, buffer, argument);
        return 1;
    case NETPLAY_OP_PLAYER_TABLE:
        if (buffer)
            playerTable(s, static_cast<uint8_t *>(buffer));
        return buffer ? 1 : 0;
    case NETPLAY_OP_SET_HANDLER: {
        Locked l(s);
        // A null buffer brings the default handler back, so the handler pointer of a started
        // session stays valid.
        s->handler = buffer ? reinterpret_cast<NETPLAY_handler>(buffer) : defaultHandler;
        return 1;
    }
    case NETPLAY_OP_PING:
        return ping(s, argument);
    case NETPLAY_OP_THROUGHPUT:
        return throughput(s, argument);
    default:
        return 1;
    }
}
