// The serial driver and the direct serial cable.
//
// Up to 16 ports (0..15), each with a 512-byte receive ring and a 512-byte
// transmit ring that one background I/O thread fills and empties with
// non-blocking reads and writes on the port's terminal device. Port n opens
// the path in the setting "SERIAL_DEVICE_n" when it is set, else
// "/dev/ttySn". Callers never block on the device: writes queue into the
// ring, reads take what the thread has received.
//
// The direct cable is a connection device (byte stream) on a port whose
// other end is another machine rather than a modem.
#pragma once

#include "cmn/conn.h"

enum {
    SERIAL_PORTS = 16,
    SERIAL_RING = 512,
};

// The device operations; parameter word 0 (a byte stream).
extern const ConnDeviceOps SERIALDEV_ops;

int SERIALDEV_open(ConnRec *record, ConnReceiveHook hook);
int SERIALDEV_close(ConnRec *record);

// ---- the driver ----

// Opens and attaches the port's device when it is not attached yet;
// failures are silent (see SERIAL_valid).
void SERIAL_open(int port);
// Attaches an open terminal descriptor as the port (-1: the highest free
// index). Returns the index, or -1 (nothing free, or the I/O thread cannot
// start). The driver owns the descriptor from then on.
int SERIAL_attach(int port, int fd);
// 1 when port is 0..15 and attached.
int SERIAL_valid(int port);
// Raw 8-bit line settings: baud 0..15 from the rate table (300 ... 230400),
// 16 and above the rate itself; parity 1 odd, 3 even, else none; stop bits
// 1 two, else one; data bits minus 5. Flow control by hardware and the
// modem lines stay as the port had them. Returns 1 when the port took them.
int SERIAL_configure(int port, int baud, int parity, int stopbits, int databits);
// The rate of the baud field (the table's, or the field itself).
int SERIAL_baudrate(int baud);
// The output rate the port is set to now (0 when unknown).
int SERIAL_getrate(int port);
// All or nothing: count when it all fitted, else 0.
int SERIAL_write(int port, int count, const void *data);
// As much as fits; returns the bytes queued.
int SERIAL_queue(int port, int count, const void *data);
// Waits up to ticks for room, then queues when it all fits (count), else 0.
int SERIAL_writewait(int port, int count, const void *data, int ticks);
int SERIAL_txroom(int port);
int SERIAL_txqueued(int port);
int SERIAL_rxcount(int port);
int SERIAL_peek(int port, int count, void *buffer);
int SERIAL_read(int port, int count, void *buffer);
// Waits until count bytes are there, then reads them.
int SERIAL_readall(int port, int count, void *buffer);
// Reads only when count bytes are there.
int SERIAL_readif(int port, int count, void *buffer);
// Waits until count bytes are there or ticks have passed, then reads what
// is there.
int SERIAL_readtimeout(int port, int count, void *buffer, int ticks);
void SERIAL_purgerx(int port);
void SERIAL_purgetx(int port);
void SERIAL_setdtr(int port);
void SERIAL_cleardtr(int port);
// Non-zero while the line shows carrier detect.
int SERIAL_carrier(int port);
// Closes the port: the I/O thread empties its slot.
void SERIAL_close(int port);
// Closes every port (an exit handler).
void SERIAL_shutdown();

// The modem-control lines behind a seam: terminals without them (a
// pseudo-terminal) refuse the calls, so tests put in their own.
struct SerialLineOps {
    int (*carrier)(int port, int fd);
    void (*dtr)(int port, int fd, int on);
};
// NULL: the device's own lines.
void SERIAL_setlineops(const SerialLineOps *ops);
