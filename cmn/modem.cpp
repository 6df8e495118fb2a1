#include "cmn/modem.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/serial.h"
#include "pc/sys.h"
#include "pc/thread.h"
#include "pc/timer.h"

// Set by an abort from any thread, read by the operation on another.
std::atomic<int> MODEM_abort{0};

namespace {

struct ModemResult {
    const char *verbose;
    const char *numeric;
    int code;
};

// Searched from the last row to the first, so that the longer texts win.
const ModemResult RESULTS[20] = {
    {"OK", "_0_", 0},
    {"CONNECT", "_1_", 1},
    {"RING", "_2_", 2},
    {"NO CARRIER", "_3_", 3},
    {"ERROR", "_4_", 4},
    {"CONNECT 1200", "_5_", 5},
    {"NO DIALTONE", "_6_", 6},
    {"NO DIAL TONE", "_6_", 6},
    {"BUSY", "_7_", 7},
    {"NO ANSWER", "_8_", 8},
    {"CONNECT 2400", "_10_", 10},
    {"CONNECT 9600", "_13_", 13},
    {"CONNECT 9600/ARQ", "_17_", 17},
    {"CONNECT 9600/HST", "_23_", 23},
    {"CONNECT 9600/ARQ/HST", "_27_", 27},
    {"CONNECT 14400", "_25_", 25},
    {"CONNECT 14400/ARQ", "_26_", 26},
    {"CONNECT 14400/HST", "_35_", 35},
    {"CONNECT 14400/ARQ/HST", "_36_", 36},
    {"CONNECT 28800", "_107_", 107},
};

constexpr int MAX_COMMAND = 50;  // texts this long or longer are refused
constexpr int ECHO_LENGTH = 51;  // characters of echo kept
constexpr int MAX_REPLY = 41;    // characters one response reads

std::atomic<int> rateSet{0};
int numericSeen = 0;
std::atomic<uint32_t> hangupMask{0};

int rate()
{
    int r = rateSet.load();
    if (r > 0)
        return r;
    r = TIMER_rate();
    return r > 0 ? r : 100;
}

int settle() { return rate() / 4; }

// Waits ticks: a negative answer of the polled services is an abort request.
void wait(int ticks)
{
    if (CONN_waitticks(ticks) < 0)
        MODEM_abort = 1;
}

// Between two characters: the polled services on the game thread, a yield
// elsewhere.
void between()
{
    if (SYS_ismainthread()) {
        if (POLL_run(0) < 0)
            MODEM_abort = 1;
    } else {
        THREAD_sleep(0);
    }
}

// The reply collected so far, and what a character ending a line means.
struct Reader {
    char text[MAX_REPLY + 1];
    int length;
    int runStart; // where the current digit run began (-1: none)
};

// Adds one character; returns a result code, or MODEM_NORESULT to go on.
// A line is judged when a control character ends it: matching after every
// character would take "CONNECT" for "CONNECT 9600/ARQ" before the rest had
// come.
int feed(Reader *r, char c, int *numeric)
{
    bool control = (unsigned char)c < 32;
    bool digit = c >= '0' && c <= '9';
    r->text[r->length++] = control ? '_' : c;
    r->text[r->length] = 0;
    if (control) {
        for (int i = 19; i >= 0; i--)
            if (std::strstr(r->text, RESULTS[i].verbose))
                return RESULTS[i].code;
        for (int i = 19; i >= 0; i--) {
            if (std::strstr(r->text, RESULTS[i].numeric)) {
                *numeric = 1;
                return RESULTS[i].code;
            }
        }
    }
    if (digit) {
        if (r->runStart < 0)
            r->runStart = r->length - 1;
        return MODEM_NORESULT;
    }
    if (r->runStart >= 0 && *numeric) {
        long value = std::strtol(r->text + r->runStart, nullptr, 10);
        return value >= 10 ? 1 : value < 0 ? MODEM_NORESULT : (int)value;
    }
    r->runStart = -1;
    return MODEM_NORESULT;
}

// The characters of a reply, read one at a time until a tick count. The
// time is judged when the port has nothing to give: once it is up, what had
// come by then is still read and nothing after it, so a reply that came in
// time is not lost because this thread came late to it (a busy game thread,
// a loaded machine), and a line that never falls silent still ends the wait.
struct Deadline {
    uint32_t until;
    int late; // characters still to read once the time is up (-1: not up yet)
};

Deadline deadlineIn(int ticks) { return {TIMER_ticks() + (uint32_t)(ticks > 0 ? ticks : 0), -1}; }

// 1: a character; 0: the wait is over; -1: nothing yet, wait on.
int nextChar(int port, Deadline *d, char *c)
{
    if (d->late < 0 && (int32_t)(TIMER_ticks() - d->until) >= 0)
        d->late = SERIAL_rxcount(port);
    if (d->late == 0)
        return 0;
    if (SERIAL_readtimeout(port, 1, c, d->late < 0 ? 1 : 0) != 1)
        return d->late < 0 ? -1 : 0;
    if (d->late > 0)
        d->late--;
    return 1;
}

bool queueText(int port, const char *text)
{
    int n = (int)std::strlen(text);
    return SERIAL_queue(port, n, text) == n;
}

} // namespace

void MODEM_setrate(int ticksPerSecond) { rateSet = ticksPerSecond > 0 ? ticksPerSecond : 0; }

int MODEM_rate() { return rate(); }

uint32_t MODEM_hangupmask() { return hangupMask.load(); }

int MODEM_classify(const char *reply, int length, int *numeric)
{
    Reader r{};
    r.runStart = -1;
    for (int i = 0; i < length && r.length < MAX_REPLY; i++) {
        int code = feed(&r, reply[i], numeric);
        if (code != MODEM_NORESULT)
            return code;
    }
    return MODEM_NORESULT;
}

int MODEM_command(int port, const char *text, int purge)
{
    if (!text || (int)std::strlen(text) >= MAX_COMMAND)
        return 0;
    if (purge)
        SERIAL_purgetx(port);
    if (MODEM_abort)
        return 0;
    wait(rate() / 10);
    if (MODEM_abort)
        return 0;
    SERIAL_purgerx(port);
    queueText(port, text);
    queueText(port, "\r");
    char echo[ECHO_LENGTH + 1] = {0};
    int length = 0;
    Deadline d = deadlineIn(rate() / 5);
    while (!MODEM_abort) {
        char c;
        int got = nextChar(port, &d, &c);
        if (got == 0)
            break;
        if (got < 0) {
            between();
            continue;
        }
        if (length == ECHO_LENGTH) {
            std::memmove(echo, echo + 1, ECHO_LENGTH - 1);
            length--;
        }
        echo[length++] = c;
        echo[length] = 0;
        if (std::strstr(echo, text))
            return 1;
    }
    return 0;
}

int MODEM_response(int port, int ticks)
{
    Reader r{};
    r.runStart = -1;
    Deadline d = deadlineIn(ticks);
    while (r.length < MAX_REPLY) {
        if (MODEM_abort)
            return MODEM_ABORTED;
        char c;
        int got = nextChar(port, &d, &c);
        if (got == 0)
            break;
        if (got < 0) {
            between();
            continue;
        }
        int code = feed(&r, c, &numericSeen);
        if (code != MODEM_NORESULT) {
            wait(settle());
            return code;
        }
    }
    return MODEM_abort ? MODEM_ABORTED : MODEM_NORESULT;
}

int MODEM_init(int port, const char *text)
{
    if (!MODEM_command(port, text, 0))
        return MODEM_NOECHO;
    int r = MODEM_response(port, 2 * rate());
    if (r != 0)
        return r;
    if (!MODEM_command(port, "ATE1Q0X4", 0)) // echo on, results shown, extended results
        return MODEM_NOECHO;
    return MODEM_response(port, 2 * rate());
}

int MODEM_reset(int port)
{
    // Reset, 60 seconds to wait for a carrier, 55 ms tones.
    return MODEM_init(port, "ATZS7=60S11=55");
}

int MODEM_hangup(int port)
{
    if (!MODEM_command(port, "ATH0", 0))
        return MODEM_NOECHO;
    return MODEM_response(port, 2 * rate());
}

int MODEM_dial(int port, const char *number, const char *prefix, int tone)
{
    MODEM_hangup(port);
    char text[MAX_COMMAND + 16];
    std::snprintf(text, sizeof text, "%s%s%s", prefix && *prefix ? prefix : "ATD", tone ? "T" : "P",
                  number ? number : "");
    return MODEM_command(port, text, 1);
}

int MODEM_autoanswer(int port)
{
    MODEM_hangup(port);
    return MODEM_command(port, "ATS0=1", 1);
}

int MODEM_waitcall(int port)
{
    int r = MODEM_response(port, rate() / 4);
    if (r == 0 || r == 2 || r == MODEM_NORESULT)
        return 0;
    if (r == 1 || r == 5 || r > 9)
        return r;
    return 4;
}

int MODEM_escape(int port)
{
    if (MODEM_abort)
        return 0;
    int guard = rate() * 3 / 2;
    wait(guard);
    queueText(port, "+++");
    wait(guard);
    queueText(port, "ATE1\r");
    wait(settle());
    SERIAL_purgerx(port);
    if (!MODEM_command(port, "AT", 0))
        return 0;
    return MODEM_response(port, 2 * rate()) == 0 ? 1 : 0;
}

int MODEM_speakeroff(int port)
{
    if (!MODEM_command(port, "ATM0", 0))
        return MODEM_NOECHO;
    return MODEM_response(port, 2 * rate());
}

int MODEM_dialdirect(int port, const char *number)
{
    MODEM_hangup(port);
    char text[MAX_COMMAND + 16];
    std::snprintf(text, sizeof text, "ATD%s", number ? number : "");
    return MODEM_command(port, text, 1);
}

int MODEM_offhook(int port)
{
    MODEM_hangup(port);
    if (!MODEM_command(port, "ATD", 1))
        return MODEM_NOECHO;
    return MODEM_response(port, 2 * rate());
}

void MODEM_answer(int port) { queueText(port, "ATA\r"); }

// ---- the device ----

namespace {

int modemPort(ConnRec *record) { return record->device.serial.port; }

// Escapes, hangs up and resets every port a closed connection left; ends
// itself when none is left.
int hangupService(int, int)
{
    MODEM_abort = 0;
    for (int port = 0; port < SERIAL_PORTS; port++) {
        uint32_t bit = 1u << port;
        if (!(hangupMask.fetch_and(~bit) & bit))
            continue;
        MODEM_escape(port);
        MODEM_hangup(port);
        MODEM_reset(port);
    }
    if (hangupMask.load() == 0)
        POLL_remove(hangupService);
    return 0;
}

int modemService(ConnRec *record)
{
    ConnReceiveHook hook = record->devicehook;
    if (hook && SERIAL_rxcount(modemPort(record)) > 0)
        hook(record);
    return record->device.serial.connected && SERIAL_carrier(modemPort(record)) ? 1 : 0;
}

int modemWriteroom(ConnRec *record) { return SERIAL_txroom(modemPort(record)); }
int modemReadcount(ConnRec *record) { return SERIAL_rxcount(modemPort(record)); }
int modemRead(ConnRec *record, void *buffer, int maximum) { return SERIAL_read(modemPort(record), maximum, buffer); }
int modemWrite(ConnRec *record, const void *data, int length) { return SERIAL_write(modemPort(record), length, data); }

// The modem is no longer wanted: cancel a dial, reset, close the port.
void giveUp(int port)
{
    queueText(port, "\r");
    MODEM_reset(port);
    SERIAL_close(port);
}

} // namespace

const ConnDeviceOps MODEMDEV_ops = {MODEMDEV_open, MODEMDEV_close, modemService, modemWriteroom,
                                    modemReadcount, modemRead,     modemWrite,   {0, 0, 0}};

int MODEMDEV_open(ConnRec *record, ConnReceiveHook hook)
{
    if (!record)
        return 0;
    ConnSerialPart &s = record->device.serial;
    int port = s.port;
    record->devicehook = hook;
    s.connected = 0;
    SERIAL_open(port);
    if (!SERIAL_valid(port))
        return 0;
    SERIAL_configure(port, s.baud, s.parity, s.stopbits, s.databits);
    MODEM_abort = 0;
    if (!MODEM_escape(port)) {
        // Once more from a fresh port before giving up.
        SERIAL_close(port);
        SERIAL_open(port);
        wait(rate() / 10);
        SERIAL_configure(port, s.baud, s.parity, s.stopbits, s.databits);
        if (MODEM_abort || !MODEM_escape(port)) {
            SERIAL_close(port);
            MODEM_abort = 0;
            return 0;
        }
    }
    const char *inits[3] = {s.init1 && *s.init1 ? s.init1 : "AT", s.init2, s.init3};
    for (int i = 0; i < 3; i++) {
        if (i > 0 && (!inits[i] || !*inits[i]))
            continue;
        if (MODEM_abort || MODEM_init(port, inits[i]) != 0) {
            SERIAL_close(port);
            MODEM_abort = 0;
            return 0;
        }
    }
    if (s.speakeroff)
        MODEM_speakeroff(port);
    if (s.number && *s.number)
        MODEM_dial(port, s.number, s.dialprefix, s.tone);
    else
        MODEM_autoanswer(port);
    while (!MODEM_abort) {
        if (record->aborttest && record->aborttest(record))
            break;
        between();
        if (MODEM_abort)
            break;
        int r = MODEM_waitcall(port);
        if (r == 4 || r < 0)
            break;
        if (r > 0) {
            s.connected = 1;
            break;
        }
    }
    if (!s.connected)
        giveUp(port);
    MODEM_abort = 0;
    return s.connected;
}

int MODEMDEV_close(ConnRec *record)
{
    if (!record)
        return 0;
    ConnSerialPart &s = record->device.serial;
    if (s.connected) {
        if (s.port >= 0 && s.port < SERIAL_PORTS)
            hangupMask.fetch_or(1u << s.port);
        POLL_add(hangupService, 1, 0);
        s.connected = 0;
    }
    return 1;
}
