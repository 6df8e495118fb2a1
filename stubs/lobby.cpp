// Placeholder: the lobby. Not built yet: no provider answers, nothing opens.
#include "netplay/lobby.h"

#include <cstring>

// Every call answers at once with 0 or nothing and ignores the session, so order does not matter;
// the two that take an output buffer zero it.
int NETPLAY_initLobby(NetplaySession *) { return 0; }
void NETPLAY_purgeLobby(NetplaySession *) {}
int NETPLAY_openLobby(NetplaySession *) { return 0; }
void NETPLAY_closeLobby(NetplaySession *) {}
// A non-null buffer must hold at least 3460 bytes, since no size is passed; null skips the
// clearing and still returns 0.
int NETPLAY_gameList(NetplaySession *, void *buffer)
{
    if (buffer)
        std::memset(buffer, 0, 3460);
    return 0;
}
// Needs 64 writable bytes unless null; read as text, the result is an empty string.
void NETPLAY_localAddress(NetplaySession *, void *buffer)
{
    if (buffer)
        std::memset(buffer, 0, 64);
}
void NETPLAY_setServers(NetplaySession *, const void *, int) {}
int NETPLAY_hostSession(NetplaySession *) { return 0; }
int NETPLAY_joinSession(NetplaySession *, int) { return 0; }
int NETPLAY_isProviderAvailable() { return 0; }
