// The abort path: how a programming fault ends the program.
//
// Modules report a fatal fault through ABORT_callback with a printf-style
// text: the reporting function's name, " - " and an upper-case message,
// e.g. ABORT_callback("TIMER_init - FAILED TO CREATE TIMER THREAD.\n").
// The handler shows the text in a box titled "Abort Message" (standard
// error and no wait without a display) and ends the process with
// ABORT_EXITCODE. A second fault reported while the first is being shown
// returns to its caller, which must then carry on as best it can.
#pragma once

struct LOCK_object;

enum { ABORT_EXITCODE = 70 };

typedef void (*ABORT_function)(const char *format, ...);

extern ABORT_function ABORT_callback;
// Sets ABORT_callback to ABORT_handler.
void ABORT_install();
void ABORT_handler(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Called before the box when set; the graphics layer uses it to take the
// display down. A lock it returns is left after the box.
extern LOCK_object *(*ABORT_prehook)();
