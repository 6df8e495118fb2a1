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
