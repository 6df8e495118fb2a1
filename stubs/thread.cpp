// Placeholder: threads, events and waits. Not built yet; does nothing.
#include "pc/thread.h"

int THREAD_init(int) { return 1; }
