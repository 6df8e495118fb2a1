// The lobby of the network play session: meeting other machines over a
// network session (local network or Internet), hosting and joining games,
// and the list of games found.
#pragma once

struct NetplaySession;

// At session start: probes the providers. 1 when one answered.
int NETPLAY_initLobby(NetplaySession *session);
// At session shutdown: frees the lobby's pools.
void NETPLAY_purgeLobby(NetplaySession *session);
// Opens the lobby session for the session's connection type; non-zero when open.
int NETPLAY_openLobby(NetplaySession *session);
// Leaves the hosted or joined game and closes the lobby session.
void NETPLAY_closeLobby(NetplaySession *session);
// The game-list block (3,460 bytes) into buffer (none: only the count); the count.
int NETPLAY_gameList(NetplaySession *session, void *buffer);
// The local address text (64 characters) into buffer.
void NETPLAY_localAddress(NetplaySession *session, void *buffer);
// The game server address texts.
void NETPLAY_setServers(NetplaySession *session, const void *primary, int secondary);
// Hosts a game: 1 when hosted (the session then runs).
int NETPLAY_hostSession(NetplaySession *session);
// Joins game i of the current list: 1 when the session runs.
int NETPLAY_joinSession(NetplaySession *session, int i);
// What the last join was answered: 1 joined, -3 refused by the host, 0 or
// below another failure.
int NETPLAY_joinResult(NetplaySession *session);
// The selected provider answered its probe.
int NETPLAY_isProviderAvailable();
