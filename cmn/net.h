// Network sessions of the comm library: a provider and its session layer
// bound for the caller, and connections opened over them.
#pragma once

#include <cstdint>

#include "cmn/conn.h"

// A player as a network session reports him (92 bytes, sent as is): the
// provider's address form, the name (at most 25 UTF-16 characters in
// network encoding, zero-padded) and the id text (at most 19 characters).
struct NetPlayerInfo {
    uint8_t address[20];
    char16_t name[26];
    char idtext[20];
};
static_assert(sizeof(NetPlayerInfo) == 92);

// Opens a connection over a network session: with a record, its connection
// state is cleared, the session stored and the zero intervals filled before
// the session layer opens it. 1 or 0; with a null record, the state size.
int NET_openconn(ConnRec *record, int maxpayload, int flags, NetSession *session);
