// Locks: pooled lock objects, locks embedded in records, and the
// process-wide critical-region hook.
//
// A lock is recursive: the thread that holds it may enter it again and
// leaves it as often as it entered.
#pragma once

#include <cstdint>
#include <mutex>

// A lock embedded in a caller's record (LOCK_initsection before use,
// LOCK_deletesection after).
struct LOCK_section {
    alignas(std::recursive_mutex) unsigned char storage[sizeof(std::recursive_mutex)];
};

// A pooled lock object. While it is free, next links the pool's free objects
// and tag holds LOCK_FREETAG.
struct LOCK_object {
    LOCK_section section;
    LOCK_object *next;
    uint32_t tag;
};

enum : uint32_t { LOCK_FREETAG = 0x46524545u }; // "FREE" read as a 32-bit constant

// A lock from the pool, or NULL when the pool cannot grow. The pool takes
// whole pages and never gives them back.
LOCK_object *LOCK_create();
void LOCK_enter(LOCK_object *lock);
void LOCK_leave(LOCK_object *lock);
// Returns the object to the pool; NULL is ignored.
void LOCK_destroy(LOCK_object *lock);

void LOCK_initsection(LOCK_section *section);
void LOCK_deletesection(LOCK_section *section);
void LOCK_entersection(LOCK_section *section);
void LOCK_leavesection(LOCK_section *section);

// Critical-region hook: called with 1 before and 0 after a region that must
// not overlap the display's work (thread creation, window painting, parts of
// the comm library). It does nothing until LOCK_initregion installs the
// display lock.
extern void (*LOCK_regionhook)(int enter);
void LOCK_noregion(int enter);
void LOCK_region(int enter);
// Creates the display lock and installs LOCK_region (once); registers
// LOCK_killregion as an exit handler.
void LOCK_initregion();
// Restores the no-op hook and destroys the display lock.
void LOCK_killregion();
// The display lock, or NULL while none exists.
LOCK_object *LOCK_regionlock();

// Pool figures: objects made so far and objects free.
int LOCK_poolsize();
int LOCK_poolfree();
