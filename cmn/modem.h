// The AT command layer and the AT modem on a serial port.
//
// A Hayes-compatible modem is driven with command lines over the serial
// driver: a command is sent and its echo checked; the modem's result is
// read and classified (verbose or numeric); the modem is escaped from data
// mode and hung up. The AT modem device uses it to set the modem up, dial
// or wait for a call, and then carries the connection's bytes over the
// same port (a byte stream).
//
// Waits count ticks of the modem rate (the timer's rate unless a test sets
// a smaller one, which makes a scripted dialogue quick). Waiting on the game
// thread runs the polled services; one of them answering negatively is an
// abort request, which sets MODEM_abort and ends the operation.
#pragma once

#include <atomic>

#include "cmn/conn.h"

// Set when an abort request interrupted a modem operation: every operation
// returns at once while it is set. The device opens clear it.
extern std::atomic<int> MODEM_abort;

// Result codes beyond the table's.
enum {
    MODEM_NORESULT = -1, // nothing matched in time
    MODEM_NOECHO = -2,   // the command's echo never came
    MODEM_ABORTED = -3,
};

// The device operations; parameter word 0 (a byte stream).
extern const ConnDeviceOps MODEMDEV_ops;

int MODEMDEV_open(ConnRec *record, ConnReceiveHook hook);
// Returns at once; a connected modem is escaped, hung up and reset later by
// a polled service.
int MODEMDEV_close(ConnRec *record);

// The rate the waits count in (0: the timer's own).
void MODEM_setrate(int ticksPerSecond);
int MODEM_rate();

// Sends text and "\r" and waits rate/5 ticks for the echo: 1 when it came.
// Texts of 50 characters or more are refused (0).
int MODEM_command(int port, const char *text, int purge);
// Reads the modem's result for up to ticks (at most 41 characters): the
// code of the matching row, a numeric reply once numeric results were
// seen, MODEM_NORESULT or MODEM_ABORTED.
int MODEM_response(int port, int ticks);
// The result of a reply as MODEM_response reads it, without a port (for
// tests and fuzzing): the characters one at a time; *numericSeen carries
// over between replies.
int MODEM_classify(const char *reply, int length, int *numericSeen);
int MODEM_init(int port, const char *text);
int MODEM_reset(int port);
int MODEM_hangup(int port);
int MODEM_dial(int port, const char *number, const char *prefix, int tone);
int MODEM_autoanswer(int port);
// 0 keep waiting; a connection's code; 4 failed.
int MODEM_waitcall(int port);
// 1 when a modem answered on the port.
int MODEM_escape(int port);
int MODEM_speakeroff(int port);
int MODEM_dialdirect(int port, const char *number);
int MODEM_offhook(int port);
void MODEM_answer(int port);
// Ports waiting to be hung up by the polled service (one bit each).
uint32_t MODEM_hangupmask();
