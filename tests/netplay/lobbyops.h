// A lobby for tests: it opens at once, finds no games, and opens each
// connection with the given function (an in-memory link).
#pragma once

#include "netplay/netplay.h"

namespace testlobby {

inline int init(NetplaySession *) { return 1; }
inline void purge(NetplaySession *) {}
inline int open(NetplaySession *) { return 1; }
inline void close(NetplaySession *) {}
inline int list(NetplaySession *, void *) { return 0; }
inline void address(NetplaySession *, void *) {}
inline void servers(NetplaySession *, const void *, int) {}

constexpr NetplayLobbyOps with(int (*openconn)(ConnRec *, int, int, NetSession *))
{
    return {init, purge, open, close, list, address, servers, openconn};
}

} // namespace testlobby
