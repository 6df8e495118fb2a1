// TCP stream connections: over the TCP/IP provider (pc/tcpip.h) a connection
// is a TCP socket carrying framed packets, each a 16-bit length (high byte
// first, at most 1024) and that many payload bytes. TCP itself is reliable:
// there is no packet layer, no service tick and no keep-alive.
//
// A record opens in listen mode when its peer address has family 0 (it
// takes the next connection its session's listener accepted) and in connect
// mode otherwise. Receiving, finishing partial sends and dropping broken
// connections is the provider's service thread's work (TCP_receive,
// TCP_flush). Sends never raise SIGPIPE: a peer that has gone only breaks
// its connection.
//
// Threads: TCP_send runs on the caller's thread, the receive and flush on
// the service thread; they share the bytes waiting to be sent under the
// global lock (SYS_globallock).
#pragma once

#include <cstdint>

#include "cmn/conn.h"

struct NetSession;

enum {
    TCP_LARGEST = 1024, // the largest payload of a frame
    TCP_STATEEXTRA = 16,
};

// Kind word 1; no service operation.
extern const ConnProtocolOps TCP_ops;

// Sets device type 1 and opens the record with the TCP protocol. With a
// null record: the state size (maximum payload + 16).
int CONN_opentcp(NetSession *session, ConnRec *record, int maxpayload, int flags);
int TCP_open(ConnRec *record, const ConnDeviceOps *device, int maxpayload, int flags);
// One frame: 1 when taken, 0 when it must be offered again (bytes of an
// earlier frame still wait, or the socket takes nothing now).
int TCP_send(ConnRec *record, const void *data, uint32_t lengthword);
// Non-zero when no bytes of an earlier frame wait.
int TCP_cansend(ConnRec *record);
int TCP_close(ConnRec *record);

// Opens the record over a socket that is connected already (a test's or a
// fuzzer's socket pair): as TCP_open after its connection was made. The
// record's receive callback must be set. 1 or 0.
int TCP_attach(ConnRec *record, int fd, int maxpayload);

// Sends go through this function (a test puts one in that takes only part
// of a frame; NULL restores the system's send).
typedef long (*TCP_sendfunction)(int fd, const void *data, unsigned long length, int flags);
void TCP_setsend(TCP_sendfunction function);

// ---- for the provider's service thread (record on the open list) ----

// The record's socket, or -1.
int TCP_socket(const ConnRec *record);
// Bytes of a frame waiting to be sent.
int TCP_pending(ConnRec *record);
// Reads every whole frame waiting on the socket and passes each up; a frame
// the record does not accept stays on the socket. 0 when the connection is
// broken (end of stream, an error, a length above the largest payload).
int TCP_receive(ConnRec *record);
// 1 while the last frame offered was refused, until the timer moves on (its
// socket is then not watched for reading, so that it is not read in a loop).
int TCP_refusedNow(ConnRec *record);
// Sends waiting bytes. 0 when the connection is broken; *idle set when
// nothing waits any more.
int TCP_flush(ConnRec *record, int *idle);
// Drops a broken connection: its socket closed, off the open list, its
// disconnect callback run once, onto the closed list.
void TCP_drop(ConnRec *record);
