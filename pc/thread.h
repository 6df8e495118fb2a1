// Threads, events and waits.
#pragma once

int THREAD_init(int entries);
