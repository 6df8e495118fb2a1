// Process services: exit handlers, the single-instance guard, environment,
// whole pages and physical memory, the debugger output.
#pragma once

#include <cstddef>
#include <cstdint>

// The system's list of call numbers names one of them SYS_exit: take it in
// once here and drop that name, so that SYS_exit below is ours wherever the
// list is included too.
#include <sys/syscall.h>
#undef SYS_exit

enum {
    SYS_EXITHANDLERS = 64,
    // The status of a copy that ends because another copy runs: not a
    // success, so that a script or a tool that started it can tell.
    SYS_EXIT_RUNNING = 75,
};

// Exit handlers: up to 64, run in reverse order of registration by
// SYS_runatexit. A function already registered is not added again; with
// every slot taken nothing happens.
void SYS_atexit(void (*function)());
void SYS_removeatexit(void (*function)());
// Calls the handlers from the last slot down to the first, emptying each
// slot before its handler runs.
void SYS_runatexit();
// SYS_stop, SYS_runatexit, then ends the process with the given status.
[[noreturn]] void SYS_exit(int status = 0);

// The program's stop: one function that stops and joins every worker thread
// (the sound device and mixer, the timers, the file devices, the network).
// Every way out runs it before anything is freed: SYS_exit before the exit
// handlers, the abort before the process's own exit. SYS_stop calls it (a
// call from inside the stop itself does nothing); null sets no stop.
void SYS_setstop(void (*stop)());
void SYS_stop();

// Interrupt and terminate (SIGINT, SIGTERM, SIGHUP) only note the signal:
// the program's loops see SYS_signalled and end through their ordinary
// exit, so that everything is stopped and freed in order. A second signal
// while the first is pending ends the process at once (status 128 + the
// signal). Call before the window layer starts, which then keeps its
// hands off these signals.
void SYS_catchsignals();
// The signal noted, 0 none.
int SYS_signalled();
// A message box waits for its answer (nonzero) or is gone (0): while one
// waits no loop of the program runs to see a signal, so a signal then ends
// the process at once (status 128 + the signal).
void SYS_setwaiting(int waiting);

// Single-instance guard: 0 when this is the only running copy of the
// program called name (NULL: the name given before, else the program's own
// name). Otherwise the running copy is asked to bring its window to the
// front (SYS_raiserequested) and this process ends through SYS_exit with
// SYS_EXIT_RUNNING.
// The guard is an exclusive lock on "<name>.lock" in $XDG_RUNTIME_DIR, or in
// /tmp with the user id when that is not set, held for the life of the
// process.
int SYS_singleinstance(const char *name);
// The name given to SYS_singleinstance, else the program's own name.
const char *SYS_programname();
// The directory of the running executable (no trailing '/'): the install
// directory; "." when the system cannot tell.
const char *SYS_programdir();
// 1 once for every request of a later copy to bring this one to the front;
// the window layer polls it.
int SYS_raiserequested();

// Sets an environment variable (the value is copied). Returns 0, -1 when
// the name is empty or holds '='.
int SYS_setenv(const char *name, const char *value);

// The process-wide lock: 1 enters it, 0 leaves it. One recursive lock for
// the whole program (the comm library's registrations and frame handling,
// the 3D driver's work), usable from any thread at any time.
void SYS_globallock(int enter);

// 1 on the process's first thread.
int SYS_ismainthread();
// System id of the calling thread.
long SYS_threadid();

// Text for a developer watching the process (standard error, each call as
// one write). Tests may redirect it.
extern void (*SYS_debugoutput)(const char *text);
void SYS_debugoutputstderr(const char *text);

// Whole pages from the system, read/write and committed: *bytes is rounded
// up to whole pages and written back. NULL on failure.
void *SYS_pagealloc(size_t *bytes);
void SYS_pagefree(void *p, size_t bytes);
size_t SYS_pagesize();
// Physical memory in bytes: total, and what is available now.
uint64_t SYS_physical();
uint64_t SYS_availphysical();
