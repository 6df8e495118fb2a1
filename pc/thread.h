// Threads, events and waits.
//
// Threads are started through a registration table, so that any thread can
// ask whether another has ended (THREAD_isdone). Handles name things a
// thread can wait for: events (auto-reset or manual-reset) and threads (a
// thread's handle is signalled when its function returns). Waits in ticks
// use the timer's frequency, or 100 ticks a second while no timer runs.
// Priorities are best effort: raising one needs privileges the program
// usually lacks, and nothing may depend on them.
#pragma once

#include <cstdint>

typedef std::uintptr_t THREAD_handle; // 0: none

// One per started thread, owned by the caller.
struct THREAD_record {
    THREAD_handle handle;
    int stacksize;  // requested (0: the system default)
    int priority;   // level -3..3 as asked
    int zero;
    long threadid;  // system thread id
    int serial;     // registration serial (0: not registered)
    int index;      // entry in the thread table (-1: none)
};

// The calling thread, where a record is asked for.
inline THREAD_record *const THREAD_CURRENT = reinterpret_cast<THREAD_record *>(static_cast<std::intptr_t>(-1));

enum {
    THREAD_IDLE = -3,
    THREAD_LOWEST = -2,
    THREAD_BELOWNORMAL = -1,
    THREAD_NORMAL = 0,
    THREAD_ABOVENORMAL = 1,
    THREAD_HIGHEST = 2,
    THREAD_TIMECRITICAL = 3,
};

// Builds the thread table once (entries 0: 100), rounded up to whole pages
// of 12-byte entries, records the calling thread as the main thread and
// registers the table's exit handler. Every routine below calls it first.
// Returns 1, or 0 when the table cannot be had.
int THREAD_init(int entries);
// Entries of the thread table (0 before THREAD_init).
int THREAD_tablesize();
// Threads started here whose function still runs (a thread counts until its
// function returns or a kill unwinds it).
int THREAD_running();

// Starts function() (or function(argument)) on a new thread with the given
// stack size (0: default) and priority level; reserved is not read. The
// record is complete before the function runs. Returns the thread's handle,
// or 0 when no thread can be started. With a full table the thread runs
// unregistered (serial 0, index -1).
THREAD_handle THREAD_create(void (*function)(), int stacksize, int priority, int reserved, THREAD_record *record);
THREAD_handle THREAD_createarg(void (*function)(void *), void *argument, int stacksize, int priority, int reserved,
                               THREAD_record *record);
// Unregisters the thread at once (THREAD_isdone becomes 1, waiters on its
// handle wake); the thread itself ends at its next sleep or wait in this
// module, with its stack unwound. A thread cannot be stopped safely at an
// arbitrary point, so a thread that never sleeps or waits runs on.
void THREAD_kill(THREAD_record *record);
// 1 when the thread has returned from its function or was killed.
int THREAD_isdone(const THREAD_record *record);
// Waits for the thread to end: ticks 0 without limit, else up to that many
// ticks. 1 when it has ended; 0 at once for a record without a handle.
int THREAD_wait(const THREAD_record *record, int ticks);
// record NULL: the main thread; THREAD_CURRENT: the calling thread. Levels
// outside -3..3 mean normal.
void THREAD_setpriority(THREAD_record *record, int level);
// The level the system runs the thread at now.
int THREAD_getpriority(const THREAD_record *record);
// 1 when the calling thread is the given one (NULL: the main thread;
// THREAD_CURRENT: always).
int THREAD_iscurrent(const THREAD_record *record);
void THREAD_sleep(int milliseconds);
void THREAD_sleepticks(int ticks);

// Events.
THREAD_handle THREAD_newevent();       // auto-reset, clear
THREAD_handle THREAD_newmanualevent(); // manual-reset, clear
void THREAD_setevent(THREAD_handle event);
void THREAD_resetevent(THREAD_handle event);
// Sets the event and closes the handle (releases a waiting thread for good).
void THREAD_releaseevent(THREAD_handle event);
void THREAD_closehandle(THREAD_handle handle);

// Waits. A signalled auto-reset event is cleared by the wait that sees it.
// The handle that was signalled, or 0 on timeout or failure (a handle that
// is not open, or one closed while waited for). Negative milliseconds: no
// limit.
THREAD_handle THREAD_waitmany(int count, const THREAD_handle *handles, int milliseconds);
THREAD_handle THREAD_waitany(int count, const THREAD_handle *handles);
void THREAD_waitevent(THREAD_handle handle);
// 1 when the handle was signalled within ticks, else 0.
int THREAD_waitticks(THREAD_handle handle, int ticks);
// 1 when the handle is signalled now.
int THREAD_poll(THREAD_handle handle);
