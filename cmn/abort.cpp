// The abort path.
#include "cmn/abort.h"

#include "pc/lock.h"
#include "pc/msgbox.h"
#include "pc/sys.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {
std::atomic<bool> g_busy{false};
}

ABORT_function ABORT_callback = ABORT_handler;
LOCK_object *(*ABORT_prehook)() = nullptr;

void ABORT_install() { ABORT_callback = ABORT_handler; }

void ABORT_handler(const char *format, ...)
{
    if (g_busy.exchange(true))
        return;
    char text[508];
    text[0] = 0;
    if (format) {
        va_list ap;
        va_start(ap, format);
        std::vsnprintf(text, sizeof text, format, ap);
        va_end(ap);
    }
    LOCK_object *lock = ABORT_prehook ? ABORT_prehook() : nullptr;
    MSGBOX_show("Abort Message", text, (int)MSGBOX_OKCANCEL | (int)MSGBOX_ICONERROR, MSGBOX_IDOK);
    if (lock)
        LOCK_leave(lock);
    // A fault is never a success: the status tells any caller so. The
    // program's exit handlers do not run (the state they would tidy is
    // suspect), but its worker threads stop before the process's own exit
    // frees anything they use; on another thread than the first the
    // process ends at once, freeing nothing.
    std::fflush(nullptr);
    if (SYS_ismainthread()) {
        SYS_stop();
        std::exit(ABORT_EXITCODE);
    }
    std::_Exit(ABORT_EXITCODE);
}
