/*
 * Runs the front end's side of a network match on top of a session reached through numbered
 * operations. Messages go round a loop: the session's event handler or the exchange queues them as
 * pending, announce() sends the oldest as a token, and inputTick() moves arriving tokens to the
 * received list, where the screens peek, take and show them. The start-of-match exchange is a
 * fixed sequence in which one side's broadcasts meet the other side's waits, so both must run the
 * same steps in the same order. The user's settings are backed up before the host's arrive and put
 * back once the session has stopped running. The lists and the two controls flags are shared with
 * the network threads under listMutex, and FENET_OP_INIT must run before messages are accepted.
 */
#include "frontend/fenet.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "cmn/bytes.h"
#include "cmn/config.h"
#include "cmn/fileops.h"
#include "cmn/print.h"
#include "cmn/wstr.h"
#include "data/feio.h"
#include "data/feiostate.h"
#include "data/kit.h"
#include "data/matchsetup.h"
#include "data/text.h"
#include "frontend/fescr.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feglue.h"
#include "frontend/framework/fescreen.h"
#include "frontend/msgbox.h"
#include "match/rng.h"
#include "netplay/netplay.h"
#include "pc/browser.h"
#include "pc/path.h"
#include "pc/timer.h"
#include "pc/userdir.h"
#include "shell/datapath.h"
#include "shell/options.h"
#include "shell/pads.h"
#include "shell/stepclock.h"

#ifndef KAVO_VERSION
// Used when the build passes no KAVO_VERSION. The value ends the build text, which is part of what
// the version comparison looks at.
#define KAVO_VERSION "0"
#endif

namespace {

// The least time between two sends, in the unit of TIMER_ticks().
constexpr int ANNOUNCE_TICKS = 100;
constexpr int VERSION_WAIT_SECONDS = 60;
constexpr int SLOW_INPUT_RATE = 15;
constexpr int FRONT_END_INPUT_RATE = 30;
// Includes the terminator, so an address has at most 255 characters.
constexpr int LINK_ADDRESS = 256;

// ---- the session ----

int takenDefault(int *source) { return NETPLAY_takenBlock(NETPLAY_default(), source); }

const FenetNet defaultNet = {NETPLAY_service, takenDefault};
// Not null: FENET_setNet puts defaultNet back when given null.
const FenetNet *net = &defaultNet;

int op(int n, void *buffer = nullptr, int argument = 0) { return net->service(n, buffer, argument); }

bool running() { return op(NETPLAY_OP_IS_RUNNING) != 0; }
bool active() { return op(NETPLAY_OP_IS_OPEN) != 0; }
bool isHost() { return op(NETPLAY_OP_IS_HOST) != 0; }
int ownIndex() { return op(NETPLAY_OP_MACHINE); }
bool validMachine(int m) { return m >= 0 && m < FENET_MACHINES; }

// ---- state ----

struct Node {
    Node *link;
    uint32_t value;
};

// A list with its oldest node first.
struct NodeList {
    // Null for an empty list; the last node's link is null too.
    Node *head = nullptr;

    // Walks the links to the final null one, which is head itself in an empty list. The node must
    // already be off its former list, because its link is overwritten.
    void append(Node *n)
    {
        n->link = nullptr;
        Node **p = &head;
        while (*p)
            p = &(*p)->link;
        *p = n;
    }
    Node *pop()
    {
        // The popped node keeps its old link until append() clears it.
        Node *n = head;
        if (n)
            head = n->link;
        return n;
    }
    // Works on the pointer that leads to the node, so removing the head needs no case of its own.
    // The node is handed to the caller, who must put it on a list again or it is lost to the pool.
    bool removeValue(uint32_t value, Node **out)
    {
        for (Node **p = &head; *p; p = &(*p)->link)
            if ((*p)->value == value) {
                *out = *p;
                *p = (*p)->link;
                return true;
            }
        return false;
    }
    bool holds(uint32_t value) const
    {
        for (Node *n = head; n; n = n->link)
            if (n->value == value)
                return true;
        return false;
    }
    int count() const
    {
        int c = 0;
        for (Node *n = head; n; n = n->link)
            c++;
        return c;
    }
};

// Holds one backup: both sides' team and group are kept beside the options because they live in
// the match setup, not in the options record.
struct Backup {
    GameOptions options;
    uint32_t team[2];
    uint32_t group[2];
    int saved;
};

struct State {
    uint8_t local[FENET_ENTRY_BYTES];
    // Outside a LAN session the exchange fills entry 0 for the host and entry 1 for the joiner.
    uint8_t entries[FENET_MACHINES][FENET_ENTRY_BYTES];
    int check;
    int versionsMatch;
    Backup backup;
    // The fixed pool behind the three lists; a node is on one list at a time, so messages need no
    // allocation.
    Node nodes[FENET_NODES];
    NodeList freeNodes, received, pending;
    // While 0, queuePending() drops what it is given.
    int initialised;
    // Means something only while announced is set.
    uint32_t lastAnnounce;
    int announced;   // a message went out at lastAnnounce
    int matchStarted; // an exchange ran since the session opened
    int padsReset;   // the event handler asked for the controls' queues to be reset
    int padsClear;   // ... for the controls' focus to be cleared
    uint32_t seed;   // shared by the last exchange
};

State st;
// The message lists: the event handler queues from the network threads.
std::mutex listMutex;

// Takes listMutex itself, so it must not be called with the lock held. Received and pending
// messages are dropped along with the lists.
void initLists()
{
    std::lock_guard<std::mutex> g(listMutex);
    st.freeNodes = NodeList{};
    st.received = NodeList{};
    st.pending = NodeList{};
    for (Node &n : st.nodes) {
        n.value = 0;
        st.freeNodes.append(&n);
    }
}

// A node for a new message: a free one, else the oldest received, else the
// oldest pending. Under the list lock.
Node *takeNode()
{
    // With 16 nodes, say 10 received and 6 pending, a new message takes over the oldest received
    // one. What has still to be sent is given up last.
    if (Node *n = st.freeNodes.pop())
        return n;
    if (Node *n = st.received.pop())
        return n;
    // Null only when the three lists are empty, as they are after FENET_OP_PURGE.
    return st.pending.pop();
}

// Locks listMutex, which is not recursive, so callers must have released it. A message already
// pending is not queued twice; one on the received list does not count as a duplicate.
void queuePending(uint32_t value)
{
    std::lock_guard<std::mutex> g(listMutex);
    if (!st.initialised || st.pending.holds(value))
        return;
    if (Node *n = takeNode()) {
        n->value = value;
        st.pending.append(n);
    }
}

// ---- settings ----

// The settings every machine keeps as its own when the host's arrive.
struct LocalSettings {
    // readLocal() fills these by position, so the order here and there must stay the same. A new
    // field also needs a line in writeLocal().
    int language, camera, timeDisplay, scoreDisplay, fixedClock, indicators, playerLabels, renderQuality;
    int music, sfxMix, commentary, crowd, effects;
};

LocalSettings readLocal(const GameOptions *r)
{
    return {OPTIONS_getLanguage(r),     OPTIONS_getCamera(r),        OPTIONS_getTimeDisplay(r),
            OPTIONS_getScoreDisplay(r), OPTIONS_getFixedClock(r),    OPTIONS_getIndicators(r),
            OPTIONS_getPlayerLabels(r), OPTIONS_getRenderQuality(r), OPTIONS_getMusicVolume(r),
            OPTIONS_getSfxMix(r),       OPTIONS_getCommentaryVolume(r), OPTIONS_getCrowdVolume(r),
            OPTIONS_getEffectsVolume(r)};
}

void writeLocal(GameOptions *r, const LocalSettings &l)
{
    OPTIONS_setLanguage(r, l.language);
    OPTIONS_setCamera(r, l.camera);
    OPTIONS_setTimeDisplay(r, l.timeDisplay);
    OPTIONS_setScoreDisplay(r, l.scoreDisplay);
    OPTIONS_setFixedClock(r, l.fixedClock);
    OPTIONS_setIndicators(r, l.indicators);
    OPTIONS_setPlayerLabels(r, l.playerLabels);
    OPTIONS_setRenderQuality(r, l.renderQuality);
    OPTIONS_setMusicVolume(r, l.music);
    OPTIONS_setSfxMix(r, l.sfxMix);
    OPTIONS_setCommentaryVolume(r, l.commentary);
    OPTIONS_setCrowdVolume(r, l.crowd);
    OPTIONS_setEffectsVolume(r, l.effects);
}

void clearSpecialFlags(GameOptions *r)
{
    void (*const setters[])(GameOptions *, int) = {
        OPTIONS_setSpecialFlag0, OPTIONS_setSpecialFlag1, OPTIONS_setSpecialFlag2, OPTIONS_setSpecialFlag3,
        OPTIONS_setSpecialFlag4, OPTIONS_setSpecialFlag5, OPTIONS_setSpecialFlag6, OPTIONS_setSpecialFlag7,
    };
    for (auto set : setters)
        set(r, 0);
}

// Overwrites an earlier backup. FENET_syncSettings() calls it before the host's record can replace
// the current one.
void backupSettings()
{
    GameOptions *cur = OPTIONS_getCurrent();
    if (!cur)
        return;
    st.backup.options = *cur;
    for (int side = 0; side < 2; side++) {
        st.backup.team[side] = MATCHSETUP_getTeam(side);
        st.backup.group[side] = MATCHSETUP_getGroup(side);
    }
    st.backup.saved = 1;
}

int restoreSettings()
{
    GameOptions *cur = OPTIONS_getCurrent();
    // Refused while the session runs, since the machines are then playing with shared settings.
    if (!cur || !st.backup.saved || running())
        return 0;
    // The defaults, the database reload and the end of the competition come before the backup is
    // copied in, so whatever they leave in the current record is replaced by the user's own
    // values.
    OPTIONS_setDefaults(cur, 0);
    TEXT_reloadDatabase();
    // The competition is marked and ended, so that the user's stored
    // database edits come back (and the player statistics are cleared).
    FEIO_setCompetitionActive();
    FEIO_endCompetition();
    FESCR_clearTeamChanges();
    FE_setCompetitionRunning(0);
    FEIO_applyLanguageAndAudio(cur);
    *cur = st.backup.options;
    OPTIONS_derive(cur);
    for (int side = 0; side < 2; side++) {
        MATCHSETUP_setTeam(side, st.backup.team[side]);
        MATCHSETUP_setGroup(side, st.backup.group[side]);
    }
    // One backup is restored once; a second call returns 0 until backupSettings() has run again.
    st.backup.saved = 0;
    // The call further up worked on the default settings; this one applies the restored language
    // and volumes.
    FEIO_applyLanguageAndAudio(cur);
    return 1;
}

// ---- sharing ----

// The host's block into every machine's record: 1 when shared.
int share(void *record, int length)
{
    // The host sends and the others wait, so the machines must reach their calls in the same
    // order. On a joiner the record is overwritten with what arrives.
    if (!record || length <= 0 || !running())
        return 0;
    if (isHost())
        return op(NETPLAY_OP_BROADCAST, record, length) ? 1 : 0;
    return op(NETPLAY_OP_WAIT_BROADCAST, record, length) ? 1 : 0;
}

int shareWord(uint32_t *value)
{
    // A fixed byte order on the wire: 0x01020304 travels as 04 03 02 01 whatever the machine's own
    // order.
    uint8_t wire[4];
    bytes::putLE32(wire, *value);
    const int shared = share(wire, 4);
    // When sharing fails the caller keeps its own value.
    if (shared)
        *value = bytes::getLE32(wire);
    return shared;
}

// ---- messages on screen ----

void clearAnswer(int) { MSGBOX_setCallback(nullptr); }

void matchSelectAnswer(int)
{
    MSGBOX_setCallback(nullptr);
    FE_gotoScreen("matchsel", 0);
}

// Machine m's name (25 characters at most).
void nameOf(int m, char16_t *out)
{
    // The name is UTF-16, low byte first, in bytes 0 to 49 of the entry. The caller must have
    // checked m and must give room for 26 units.
    for (int i = 0; i < 25; i++)
        out[i] = (char16_t)bytes::getLE16(st.entries[m] + 2 * i);
    out[25] = 0;
}

int showMessage(uint32_t message)
{
    FEScreen *screen = FE_getCurrentScreen();
    if (!screen)
        return 0;
    // 0x80040002 gives kind 4 (left) and machine 2; the mask drops the FENET_MESSAGE bit.
    const int kind = (int)(message >> 16 & 0x7FFF);
    const int machine = (int)(message & 0xFFFF);
    // The number may have come over the network and is about to index the entries, so it is
    // checked for the two kinds that use it.
    if ((kind == FENET_MSG_LEFT || kind == FENET_MSG_VERSION) && !validMachine(machine)) {
        PRINT_print(PRINT_CONNECTION, "FENET - message %08x names no machine; ignored\n", (unsigned)message);
        return 0;
    }
    // The plain answer; the cases below replace it when the user must go back to the match
    // selection.
    MSGBOX_setCallback(clearAnswer);
    char16_t text[MSGBOX_LINES * MSGBOX_LINE_CHARS];
    char16_t name[26];
    switch (kind) {
    case FENET_MSG_LEFT: {
        nameOf(machine, name);
        // The player's name goes in as an argument, so a percent sign in it is not read as a
        // format.
        const WSTR_Arg args[] = {WSTR_txt(name)};
        WSTR_format(text, sizeof text / sizeof text[0], TEXT_get(FENET_TEXT_LEFT), args, 1);
        PADS_releaseMachine(machine);
        // When machine 0 is the one that left and multmain is not busy, answering the box leads
        // back to the match selection.
        if (machine == 0 && !FESCR_multmain_isBusy())
            MSGBOX_setCallback(matchSelectAnswer);
        break;
    }
    case FENET_MSG_SYNC_LOST:
        MSGBOX_setCallback(matchSelectAnswer);
        // Machines out of step cannot go on together, so the session is closed before the controls
        // are cleared and reset.
        op(NETPLAY_OP_CLOSE);
        PADS_service(PADS_OP_CLEAR_FOCUS, nullptr, 0);
        PADS_resetAll();
        WSTR_sprintf(text, sizeof text / sizeof text[0], u"%s", TEXT_get(FENET_TEXT_PROBLEM));
        break;
    case FENET_MSG_VERSION:
        nameOf(machine, name);
        WSTR_sprintf(text, sizeof text / sizeof text[0], u"%s\n%s", name, TEXT_get(FENET_TEXT_VERSION));
        break;
    default:
        WSTR_sprintf(text, sizeof text / sizeof text[0], u"%s", TEXT_get(FENET_TEXT_PROBLEM));
        break;
    }
    MSGBOX_openText(screen, text, 0, 0, 0, nullptr, 0);
    return 1;
}

// ---- per tick ----

// What the event handler asked of the controls service, on the game thread.
void padsDue()
{
    int reset, clear;
    {
        // The flags are copied and cleared in one locked step, so a request made by the handler
        // meanwhile is kept for the next tick. The controls service is called after the lock is
        // released.
        std::lock_guard<std::mutex> g(listMutex);
        reset = st.padsReset;
        clear = st.padsClear;
        st.padsReset = st.padsClear = 0;
    }
    if (clear)
        PADS_service(PADS_OP_CLEAR_FOCUS, nullptr, 0);
    if (reset)
        PADS_resetAll();
}

void announce()
{
    padsDue();
    if (!active())
        st.matchStarted = 0;
    const uint32_t now = TIMER_ticks();
    // The unsigned difference survives the counter's wrap: now 5 and last 0xFFFFFFF0 give 21
    // ticks, still under 100. The announced flag lets the first message go without a wait.
    if (st.announced && now - st.lastAnnounce < (uint32_t)ANNOUNCE_TICKS)
        return;
    uint32_t first;
    {
        std::lock_guard<std::mutex> g(listMutex);
        if (!st.pending.head)
            return;
        // The message is read, not removed. It is sent again after each interval until inputTick()
        // sees the same token arrive and takes it off the pending list.
        first = st.pending.head->value;
    }
    st.announced = 1;
    st.lastAnnounce = now;
    // Sent with listMutex released: the session calls FENET_onNetEvent under its own lock and the
    // handler then takes listMutex, so holding it here could deadlock.
    op(NETPLAY_OP_SEND_TOKEN, nullptr, (int)first);
    // An open session that is not running is closed once the departure has been sent.
    if (!running() && active() && (first >> 16 & 0x7FFF) == FENET_MSG_LEFT) {
        op(NETPLAY_OP_CLOSE);
        PADS_resetAll();
    }
}

void inputTick()
{
    padsDue();
    if (!active())
        st.matchStarted = 0;
    // The slow rate is left in place only for a running internet session; otherwise it goes back
    // from 15 to 30.
    if ((op(NETPLAY_OP_TYPE) != NETPLAY_INTERNET || !running()) && STEPCLOCK_getInputRate() == SLOW_INPUT_RATE)
        STEPCLOCK_setInputRate(FRONT_END_INPUT_RATE);
    op(NETPLAY_OP_STAMP, nullptr, st.check);
    // Looks before taking, so tokens without the FENET_MESSAGE bit stay in the session for whoever
    // else reads them.
    const uint32_t token = (uint32_t)op(NETPLAY_OP_PEEK_TOKEN);
    if (!token || !(token & FENET_MESSAGE))
        return;
    // Any other result means this token was not taken here, so nothing is queued.
    if ((uint32_t)op(NETPLAY_OP_TAKE_TOKEN, nullptr, (int)token) != token)
        return;
    std::lock_guard<std::mutex> g(listMutex);
    Node *twin = nullptr;
    // The message has now gone round, whether this machine or another sent it, so announce() need
    // not repeat it.
    if (st.pending.removeValue(token, &twin))
        st.freeNodes.append(twin);
    // A message that is still waiting here is not shown twice.
    if (st.received.holds(token))
        return;
    if (Node *n = takeNode()) {
        n->value = token;
        st.received.append(n);
    }
}

// ---- the start-of-match exchange ----

void writeVersionFile(int machine, const FenetVersion &v)
{
    if (!validMachine(machine) || v.length <= 0 || !USERDIR_make())
        return;
    char name[32], path[DATAPATH_SIZE];
    // Machine 2's record goes to user\vers2.dat. Empty records are not written, and a failed save
    // is ignored.
    std::snprintf(name, sizeof name, "user\\vers%d.dat", machine);
    if (USERDIR_resolve(name, path, sizeof path))
        FILE_trysavebuffer(path, v.text, v.length);
}

void ownVersion(FenetVersion *out, int sender)
{
    char path[DATAPATH_SIZE];
    int size = 0;
    char *file = nullptr;
    if (DATAPATH_build(path, "data\\system\\version.txt"))
        file = static_cast<char *>(FILE_tryloadallocsize(path, &size, 0));
    // Without the file the record holds just the build text.
    FENET_buildVersion(out, sender, file, file ? size : 0, FENET_buildText());
    if (file)
        FILE_free(file);
}

void exchangeEntries()
{
    if (op(NETPLAY_OP_TYPE) != NETPLAY_LAN) {
        // Two machines take part here. Both send first and then wait, so neither waits for a block
        // the other has yet to send.
        const int own = isHost() ? 0 : 1;
        std::memcpy(st.entries[own], st.local, FENET_ENTRY_BYTES);
        op(NETPLAY_OP_BROADCAST, st.entries[own], FENET_ENTRY_BYTES);
        uint8_t other[FENET_ENTRY_BYTES] = {};
        if (op(NETPLAY_OP_WAIT_BROADCAST, other, FENET_ENTRY_BYTES)) {
            // Bytes 48 and 49 are the 25th character: clearing them ends a received name after 24
            // characters at most, whatever the peer sent. The entry's last byte is cleared as
            // well.
            other[48] = other[49] = 0;
            other[FENET_ENTRY_BYTES - 1] = 0;
            std::memcpy(st.entries[1 - own], other, FENET_ENTRY_BYTES);
        }
        return;
    }
    // The whole table is 8 entries of 70 bytes, 560 in one block.
    uint8_t table[FENET_MACHINES * FENET_ENTRY_BYTES] = {};
    if (isHost()) {
        op(NETPLAY_OP_PLAYER_TABLE, table);
        op(NETPLAY_OP_BROADCAST, table, (int)sizeof table);
    } else if (!op(NETPLAY_OP_WAIT_BROADCAST, table, (int)sizeof table)) {
        // Nothing arrived: the entries stay as they were.
        return;
    }
    // The host passes its own table through the same loop, so it stores the same bytes as the
    // joiners.
    for (int m = 0; m < FENET_MACHINES; m++) {
        uint8_t *e = table + m * FENET_ENTRY_BYTES;
        e[48] = e[49] = 0;
        e[FENET_ENTRY_BYTES - 1] = 0;
        std::memcpy(st.entries[m], e, FENET_ENTRY_BYTES);
    }
}

FenetVersion mine; // this machine's record of the last exchange

void collectVersions(int own, int remote);

void exchangeVersions()
{
    const int own = ownIndex();
    static FenetVersion theirs;
    ownVersion(&mine, own);
    writeVersionFile(own, mine);
    // Assumed until collectVersions() finds a difference. A joiner does not compare; it gets the
    // host's verdict in exchange().
    st.versionsMatch = 1;
    static uint8_t wire[FENET_VERSION_HEADER + FENET_VERSION_TEXT];
    if (!isHost()) {
        const int n = FENET_packVersion(&mine, wire, (int)sizeof wire);
        op(NETPLAY_OP_BROADCAST, wire, n);
        // The host's record comes back, so that every machine keeps both.
        std::memset(wire, 0, sizeof wire);
        int source = -1;
        // The length and sender describe the last block taken, so they are asked for right after
        // the wait and before another take. The sender is the connection's, not the one written in
        // the record.
        if (op(NETPLAY_OP_WAIT_BROADCAST, wire, (int)sizeof wire) &&
            FENET_parseVersion(wire, net->taken(&source), &theirs) && source != own)
            writeVersionFile(source, theirs);
        return;
    }
    const int remote = op(NETPLAY_OP_ACTIVE_COUNT);
    if (remote <= 0)
        return;
    // The host gathers before it sends, the mirror of the joiner's send and then wait.
    collectVersions(own, remote);
    const int n = FENET_packVersion(&mine, wire, (int)sizeof wire);
    op(NETPLAY_OP_BROADCAST, wire, n);
}

// The host: one record from each active machine, at most a minute.
void collectVersions(int own, int remote)
{
    static FenetVersion theirs;
    static uint8_t wire[FENET_VERSION_HEADER + FENET_VERSION_TEXT];
    const uint32_t deadline = TIMER_ticks() + (uint32_t)(VERSION_WAIT_SECONDS * TIMER_rate());
    unsigned seen = 0;
    int count = 0;
    // The signed difference keeps the deadline right when the tick counter wraps.
    while (count < remote && (int32_t)(TIMER_ticks() - deadline) < 0) {
        std::memset(wire, 0, sizeof wire);
        // Nothing has arrived yet: stop if no machine is active, else wait a tick and ask again.
        if (!op(NETPLAY_OP_TAKE_BROADCAST, wire, (int)sizeof wire)) {
            if (!op(NETPLAY_OP_ACTIVE_COUNT))
                break;
            TIMER_wait(1);
            continue;
        }
        int source = -1;
        const int length = net->taken(&source);
        // One record counts for each machine, named after its connection.
        if (!validMachine(source) || source == own || (seen & 1u << source) ||
            !FENET_parseVersion(wire, length, &theirs))
            continue;
        // One bit for each machine: source 2 sets bit value 4, and a second record from machine 2
        // is then skipped without being counted.
        seen |= 1u << source;
        count++;
        // Written before the comparison, so the text of a machine that disagrees is on disk too.
        writeVersionFile(source, theirs);
        if (!FENET_versionsAgree(&mine, &theirs)) {
            // One difference settles the verdict. The queued message names the machine and reaches
            // the others through announce().
            st.versionsMatch = 0;
            queuePending(FENET_message(FENET_MSG_VERSION, source));
            break;
        }
    }
}

void exchange()
{
    op(NETPLAY_OP_BARRIER);
    // Each machine draws a seed, and shareWord() replaces a joiner's with the host's, so the
    // generators start alike. If sharing fails, each keeps its own.
    uint32_t seed = RNG_drawSeed();
    shareWord(&seed);
    RNG_seed(seed);
    st.seed = seed;
    exchangeEntries();
    exchangeVersions();
    op(NETPLAY_OP_BARRIER);
    // The host's verdict overrides the joiner's own 1, so the machines hold the same answer.
    uint32_t match = (uint32_t)st.versionsMatch;
    shareWord(&match);
    st.versionsMatch = match != 0;
    FENET_syncSettings();
    uint8_t selection[MATCHSELECTION_SIZE];
    MATCHSETUP_packSelection(MATCHSETUP_getSelection(), selection);
    if (share(selection, MATCHSELECTION_SIZE) && !isHost()) {
        // Unpacked into a local copy first: a block that is refused leaves the current selection
        // as it was.
        MatchSelection received;
        if (MATCHSETUP_unpackSelection(selection, MATCHSELECTION_SIZE, &received))
            *MATCHSETUP_getSelection() = received;
    }
    KIT_resetKeeperRotation();
    PADS_resetAll();
    op(NETPLAY_OP_BARRIER);
    // From here the event handler no longer treats a LAN host as still gathering players.
    st.matchStarted = 1;
}

// ---- the web link ----

int webLink(const char *file, int boxId)
{
    char address[LINK_ADDRESS] = {};
    bool found = false;
    // The name is checked before it is joined to data\system; a refused or null name goes on to
    // the configured default.
    if (file && PATH_isdatasafe(file)) {
        char name[DATAPATH_SIZE], path[DATAPATH_SIZE];
        std::snprintf(name, sizeof name, "data\\system\\%s", file);
        int size = 0;
        char *text = nullptr;
        if (DATAPATH_build(path, name))
            text = static_cast<char *>(FILE_tryloadallocsize(path, &size, 0));
        if (text) {
            const GameOptions *cur = OPTIONS_getCurrent();
            // Language 0 is used when there is no current options record.
            found = FENET_linkAddress(text, size, cur ? OPTIONS_getLanguage(cur) : 0, address, sizeof address) != 0;
            FILE_free(text);
        }
    }
    if (!found) {
        const char *fallback = CONFIG_exists("WEB_LINK_DEFAULT") ? CONFIG_getstring("WEB_LINK_DEFAULT") : nullptr;
        std::snprintf(address, sizeof address, "%s", fallback ? fallback : "");
    }
    // An empty address is not handed to the browser and is reported like a failed opening.
    const int opened = address[0] && BROWSER_open(address);
    FEScreen *screen = FE_getCurrentScreen();
    if (screen) {
        char16_t text[MSGBOX_LINES * MSGBOX_LINE_CHARS];
        if (opened)
            WSTR_sprintf(text, sizeof text / sizeof text[0], u"%s\n%s", TEXT_get(FENET_TEXT_LINK_OPENED),
                         TEXT_get(FENET_TEXT_LINK_SWITCH));
        else
            WSTR_sprintf(text, sizeof text / sizeof text[0], u"%s", TEXT_get(FENET_TEXT_LINK_FAILED));
        MSGBOX_openText(screen, text, 0, 0, boxId, nullptr, 0);
    }
    return 0;
}

bool copyEntry(uint8_t *to, const void *from)
{
    // Null leaves the target entry unchanged; otherwise 70 bytes must be readable.
    if (!from)
        return false;
    std::memcpy(to, from, FENET_ENTRY_BYTES);
    return true;
}

} // namespace

// ---- wire records ----

const char *FENET_buildText() { return "kavo2002 " KAVO_VERSION; }

void FENET_buildVersion(FenetVersion *out, int sender, const char *fileText, int fileLength, const char *build)
{
    // The array is one byte longer than the longest text, so clearing it keeps the text terminated
    // even at 1023 bytes.
    std::memset(out, 0, sizeof *out);
    out->sender = (uint32_t)sender;
    int n = 0;
    if (fileText && fileLength > 0) {
        n = fileLength < FENET_VERSION_TEXT ? fileLength : FENET_VERSION_TEXT;
        std::memcpy(out->text, fileText, (size_t)n);
    }
    // The build text takes the room that is left: after a file of 1020 bytes only its first three
    // characters fit.
    for (const char *b = build ? build : ""; *b && n < FENET_VERSION_TEXT; b++)
        out->text[n++] = *b;
    out->length = n;
}

int FENET_packVersion(const FenetVersion *record, uint8_t *out, int capacity)
{
    // The clamped length is used for the size check, the header and the copy alike. A text of 20
    // bytes makes a 32-byte record, and 0 is returned when that does not fit.
    const int n = record->length < 0 ? 0 : record->length > FENET_VERSION_TEXT ? FENET_VERSION_TEXT : record->length;
    if (capacity < FENET_VERSION_HEADER + n)
        return 0;
    bytes::putLE32(out, FENET_VERSION_TAG);
    bytes::putLE32(out + 4, record->sender);
    bytes::putLE32(out + 8, (uint32_t)n);
    std::memcpy(out + FENET_VERSION_HEADER, record->text, (size_t)n);
    return FENET_VERSION_HEADER + n;
}

int FENET_parseVersion(const void *data, int length, FenetVersion *out)
{
    const auto *p = static_cast<const uint8_t *>(data);
    if (!p || !out || length < FENET_VERSION_HEADER || bytes::getLE32(p) != FENET_VERSION_TAG)
        return 0;
    // The length is the peer's claim and is cut twice. In a block of 100 bytes that claims 5000,
    // it becomes 1023 and then 88, which is what follows the 12-byte header.
    uint32_t n = bytes::getLE32(p + 8);
    if (n > (uint32_t)FENET_VERSION_TEXT)
        n = FENET_VERSION_TEXT;
    if (n > (uint32_t)(length - FENET_VERSION_HEADER))
        n = (uint32_t)(length - FENET_VERSION_HEADER);
    std::memset(out, 0, sizeof *out);
    out->sender = bytes::getLE32(p + 4);
    out->length = (int32_t)n;
    std::memcpy(out->text, p + FENET_VERSION_HEADER, n);
    return 1;
}

int FENET_versionsAgree(const FenetVersion *a, const FenetVersion *b)
{
    // An empty text tells nothing about a version, so it does not count as a difference.
    if (a->length <= 0 || b->length <= 0)
        return 1;
    return a->length == b->length && std::memcmp(a->text, b->text, (size_t)a->length) == 0;
}

int FENET_applyHostSettings(GameOptions *current, const void *record, int length)
{
    if (!current || !record || length < OPTIONS_RECORD_SIZE)
        return 0;
    static GameOptions host;
    std::memcpy(host.bytes, record, OPTIONS_RECORD_SIZE);
    if (std::memcmp(host.bytes + OPT_MAGIC, "OVAK", 4) != 0)
        return 0;
    // The record as it would be used, with the local settings: one whose
    // fields would index past their tables is not used.
    const LocalSettings local = readLocal(current);
    writeLocal(&host, local);
    static GameOptions checked;
    // Validation gets a copy, so whatever it changes does not reach the record that is applied.
    checked = host;
    if (OPTIONS_validate(&checked) != 0)
        return -1;
    OPTIONS_copy(&host, current, 0);
    return 1;
}

int FENET_linkAddress(const char *text, int length, int language, char *out, int capacity)
{
    if (!text || !out || capacity <= 0)
        return 0;
    // The text "A B C" with language 2 first yields A, then C overwrites it. With language 5 no
    // such word exists and A remains.
    out[0] = 0;
    int word = 0;
    bool any = false;
    for (int i = 0; i < length;) {
        while (i < length && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
            i++;
        // A zero byte ends the text even before length is reached.
        if (i >= length || !text[i])
            break;
        const int start = i;
        while (i < length && text[i] && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n')
            i++;
        if (word == 0 || word == language) {
            // A longer word is cut to leave room for the terminator.
            const int n = i - start < capacity - 1 ? i - start : capacity - 1;
            std::memcpy(out, text + start, (size_t)n);
            out[n] = 0;
            any = true;
        }
        // The language's own word is final. For language 0 that is the first word, and the
        // remaining words match nothing.
        if (word == language && word > 0)
            break;
        word++;
    }
    return any ? 1 : 0;
}

uint32_t FENET_sharedSeed() { return st.seed; }

// The pointer is kept, not the contents, so the structure must live as long as it is in use.
void FENET_setNet(const FenetNet *n) { net = n ? n : &defaultNet; }

void FENET_syncSettings()
{
    // Must come first: the lines below may replace the user's options with the host's.
    backupSettings();
    GameOptions *cur = OPTIONS_getCurrent();
    if (!cur)
        return;
    if (isHost()) {
        op(NETPLAY_OP_BROADCAST, cur->bytes, OPTIONS_RECORD_SIZE);
    } else {
        static GameOptions host;
        std::memset(&host, 0, sizeof host);
        if (op(NETPLAY_OP_WAIT_BROADCAST, host.bytes, OPTIONS_RECORD_SIZE) &&
            FENET_applyHostSettings(cur, host.bytes, OPTIONS_RECORD_SIZE) < 0) {
            PRINT_print(PRINT_CONNECTION, "FENET - the host's settings are out of range; ours are kept\n");
            queuePending(FENET_message(FENET_MSG_VERSION, op(NETPLAY_OP_REFERENCE_MACHINE)));
        }
    }
    // Done on host and joiner alike, also when no host record was applied, so that the values
    // follow whichever settings are now current.
    OPTIONS_derive(cur);
    clearSpecialFlags(cur);
    FE_applyAudioLevels(cur);
}

int FENET_onNetEvent(int event, int, int value)
{
    switch (event) {
    case NETPLAY_EVENT_STAY: {
        // A host keeps its game when the last joiner leaves before the match.
        if (op(NETPLAY_OP_TYPE) == NETPLAY_LAN && isHost() && !st.matchStarted && active())
            return 1;
        return !FESCR_multmain_isBusy() && !FESCR_fload_isActive() ? 1 : 0;
    }
    case NETPLAY_EVENT_LEFT: {
        // Both are read before the lock is taken, so the session is not called while listMutex is
        // held.
        const bool busy = FESCR_multmain_isBusy() != 0;
        const bool run = running();
        {
            std::lock_guard<std::mutex> g(listMutex);
            if (!run)
                st.padsClear = 1;
        }
        // While multmain is busy only machine 0's departure is queued; at other times that of any
        // valid machine is.
        if (validMachine(value) && !(busy && value != 0))
            queuePending(FENET_message(FENET_MSG_LEFT, value));
        return busy ? 0 : 1;
    }
    case NETPLAY_EVENT_DESYNC:
        {
            std::lock_guard<std::mutex> g(listMutex);
            st.padsClear = 1;
            st.padsReset = 1;
        }
        // Queued after the block above has closed, because queuePending() takes the same lock.
        queuePending(FENET_message(FENET_MSG_SYNC_LOST, 0));
        return 1;
    case NETPLAY_EVENT_ACCEPT: {
        const bool gathering = op(NETPLAY_OP_TYPE) == NETPLAY_LAN && active() && isHost() && !st.matchStarted;
        // A newcomer is accepted while a LAN host gathers players or while multmain is busy, and
        // then only if the current screen is not on its way out.
        if (!gathering && !FESCR_multmain_isBusy())
            return 0;
        FEScreen *s = FE_getCurrentScreen();
        return !s || !(s->busy & FE_SCREEN_LEAVING) ? 1 : 0;
    }
    default:
        return 0;
    }
}

int FENET_service(int n, void *buffer, int argument)
{
    switch (n) {
    case FENET_OP_INIT:
        initLists();
        {
            std::lock_guard<std::mutex> g(listMutex);
            st.initialised = 1;
            // Lets the first message go out without waiting for the interval.
            st.announced = 0;
            st.padsReset = st.padsClear = 0;
        }
        // Installed last, when the lists and flags that the handler uses are ready, and outside
        // the lock.
        op(NETPLAY_OP_SET_HANDLER, reinterpret_cast<void *>(FENET_onNetEvent));
        return 0;
    case FENET_OP_PURGE: {
        std::lock_guard<std::mutex> g(listMutex);
        // The handler stays installed; from here its messages are dropped and the lists have no
        // nodes until the next init.
        st.initialised = 0;
        st.freeNodes = st.received = st.pending = NodeList{};
        return 0;
    }
    case FENET_OP_CLEAR_MESSAGES:
        initLists();
        return 0;
    case FENET_OP_GET_LOCAL:
        if (buffer)
            std::memcpy(buffer, st.local, FENET_ENTRY_BYTES);
        return 0;
    case FENET_OP_SET_LOCAL:
        copyEntry(st.local, buffer);
        return 0;
    case FENET_OP_SET_ENTRY:
        if (!validMachine(argument))
            return 0;
        copyEntry(st.entries[argument], buffer);
        return 0;
    case FENET_OP_GET_ENTRY:
        if (!validMachine(argument) || !buffer)
            return 0;
        std::memcpy(buffer, st.entries[argument], FENET_ENTRY_BYTES);
        return 0;
    case FENET_OP_EXCHANGE:
        exchange();
        return 0;
    case FENET_OP_IS_LOCAL:
        return PADS_service(PADS_OP_GET_FOCUS, nullptr, 0) == ownIndex() ? 1 : 0;
    case FENET_OP_IS_HOST_OR_LOCAL: {
        const int local = PADS_service(PADS_OP_GET_FOCUS, nullptr, 0);
        return local == op(NETPLAY_OP_REFERENCE_MACHINE) || local == ownIndex() ? 1 : 0;
    }
    case FENET_OP_RANDOM:
        // The generator is not advanced while busy, so a screen's request does not shift the
        // shared random sequence.
        if (FESCR_multmain_isBusy() || FESCR_fload_isActive())
            return 0;
        return (int)RNG_next();
    case FENET_OP_SET_CHECK:
        st.check = argument;
        return 0;
    case FENET_OP_ANNOUNCE:
        announce();
        return 0;
    case FENET_OP_TICK:
        inputTick();
        return 0;
    case FENET_OP_PEEK_MESSAGE: {
        std::lock_guard<std::mutex> g(listMutex);
        // 0 can stand for no message because queued messages carry the FENET_MESSAGE bit.
        return st.received.head ? (int)st.received.head->value : 0;
    }
    case FENET_OP_MESSAGE_COUNT: {
        std::lock_guard<std::mutex> g(listMutex);
        return st.received.count() + st.pending.count();
    }
    case FENET_OP_TAKE_MESSAGE: {
        std::lock_guard<std::mutex> g(listMutex);
        Node *node = st.received.pop();
        if (!node)
            return 0;
        // Read before the node goes back to the free list, where a new message may reuse it.
        const uint32_t value = node->value;
        st.freeNodes.append(node);
        return (int)value;
    }
    case FENET_OP_SHOW_MESSAGE:
        return showMessage((uint32_t)argument);
    case FENET_OP_SHARE:
        return share(buffer, argument);
    case FENET_OP_VERSIONS_MATCH:
        return st.versionsMatch;
    case FENET_OP_BACKUP:
        backupSettings();
        return 0;
    case FENET_OP_RESTORE:
        return restoreSettings();
    case FENET_OP_WEB_LINK:
        return webLink(static_cast<const char *>(buffer), argument);
    default:
        return 0;
    }
}
