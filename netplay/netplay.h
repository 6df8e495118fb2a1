// The network play session: one service routine with numbered operations.
//
// Until networking is built, the session is never connected: this machine is
// machine 0 of a one-machine game, the barrier returns at once, and the
// controller record queued for an input tick comes straight back as that
// tick's merged frame.
#pragma once

enum {
    NETPLAY_OP_START = 0,
    NETPLAY_OP_STOP = 1,
    NETPLAY_OP_IS_OPEN = 6,
    NETPLAY_OP_CLOSE = 8,
    NETPLAY_OP_REFERENCE_MACHINE = 9,
    NETPLAY_OP_MACHINE = 10,
    NETPLAY_OP_IS_RUNNING = 13,
    NETPLAY_OP_HOLD_CLOCK = 18,
    NETPLAY_OP_DISPLAY_SUSPENDED = 20,
    NETPLAY_OP_BARRIER = 23,
    NETPLAY_OP_SEND_INPUT = 26,
    NETPLAY_OP_READ_TICK = 27,
};

// Size of a merged input frame: 5 header bytes, then one 30-byte controller
// record for each of the 8 machines.
constexpr int NETPLAY_TICK_BYTES = 250;
constexpr int NETPLAY_TICK_HEADER = 5;
constexpr int NETPLAY_RECORD_BYTES = 30;
constexpr int NETPLAY_MACHINES = 8;
// Kind of a merged tick packet (bits 3-5 of its header byte).
constexpr int NETPLAY_KIND_TICK = 4;

int NETPLAY_service(int op, void *buffer, int argument);
