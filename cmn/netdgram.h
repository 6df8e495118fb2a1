// The datagram connection device: a connection (ConnRec) to one peer over a
// network session's datagram socket. Its datagrams carry kind 61; until the
// peer is first heard each is preceded by an empty hello (kind 113), which
// lets the peer's session know a machine is connecting. The device keeps
// datagram boundaries: one read returns one datagram.
//
// Open connections are kept in one table (at most 128) under one lock. The
// provider's receive thread calls NETDGRAM_arrival for every datagram: a
// datagram from the peer of an open connection wakes that connection's
// receive hook; any other goes to the session layer's filter.
//
// Threads: the arrival hook runs on the receive thread, holding the table
// lock; reads and writes run where the connection's protocol runs.
#pragma once

#include <cstdint>

#include "cmn/conn.h"
#include "cmn/net.h"

enum {
    NETDGRAM_CONNECTIONS = 128,
    NETDGRAM_LARGEST = 258,
    NETDGRAM_SMALLEST = 173,
    NETDGRAM_FILTERBUFFER = 172,
};

// Device type 0; parameter word 258 / 173 / packet-preserving.
extern const ConnDeviceOps NETDGRAM_ops;

int net_connect(ConnRec *record, ConnReceiveHook hook);
int NETDGRAM_close(ConnRec *record);
int NETDGRAM_read(ConnRec *record, void *buffer, int size);
int NETDGRAM_write(ConnRec *record, const void *data, int length);
void NETDGRAM_arrival(NetSession *session, const uint8_t *sender);
// The device's connection state as the receive thread last published it:
// 0 closed, -1 waiting for the peer, 1 confirmed.
int NETDGRAM_state(const ConnRec *record);
// Connections open in the table.
int NETDGRAM_count();
// Open connections of one session.
int NETDGRAM_sessionconnections(NetSession *session);
// Takes every connection of the session out of the table (their devices
// then report no connection): for a session whose socket is about to close.
void NETDGRAM_forget(NetSession *session);
