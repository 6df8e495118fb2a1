// The keep-alive thread: a background thread that calls one installed
// function about once a second (the network play session opens serial and
// modem links and refreshes the lobby's game list with it).
//
// The function runs on the thread with the keep-alive lock held. Stopping
// sets a flag and wakes the thread, waits until it has ended (so a call in
// progress finishes first) and only then destroys the lock.
#pragma once

typedef void (*COMMTHRD_function)(void *pointer, int value);

// Starts the thread (nothing when it runs already). The installed function
// is cleared.
void COMMTHRD_start();
// Stops the thread and returns once it has ended; nothing when none runs.
// Must not be called from the installed function.
void COMMTHRD_stop();
// Installs the function and its arguments (NULL: the thread idles).
void COMMTHRD_setCallback(COMMTHRD_function function, void *pointer, int value);
// 1 while the thread runs.
int COMMTHRD_running();

// Further keep-alive threads, one per user that needs its own (a network
// play session opening its serial link while another session in the same
// process opens the other end). The calls above work on the shared one.
struct CommThread;
CommThread *COMMTHRD_create();
// Stops the thread and frees it.
void COMMTHRD_destroy(CommThread *thread);
void COMMTHRD_startOn(CommThread *thread);
void COMMTHRD_stopOn(CommThread *thread);
void COMMTHRD_setCallbackOn(CommThread *thread, COMMTHRD_function function, void *pointer, int value);
int COMMTHRD_runningOn(CommThread *thread);
