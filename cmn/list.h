// Locked lists: one intrusive, singly linked list that serves as queue,
// stack and sorted list for data handed between threads.
//
// Items are the caller's memory; the first word of an item is its link to
// the next item (NULL at the tail and for an item on no list). An item is on
// at most one list at a time.
//
// Every operation takes the list's lock for its whole duration, except
// LIST_count, LIST_removeunlocked and the walk of LIST_foreach, so producers
// and consumers on different threads may use one list at the same time. The
// lock is recursive: a caller that holds it through LIST_lock may use the
// list operations as usual. Two lists may share one lock (LIST_initshared)
// and then change together under LIST_lock.
//
// Keys are unsigned 32-bit values from the list's key function; a sorted
// list (built with LIST_insert) is kept in ascending key order.
#pragma once

#include <cstdint>

struct LOCK_object;

// The link word at the start of every item.
struct LIST_link {
    LIST_link *next;
};

typedef uint32_t (*LIST_keyfunction)(void *item, intptr_t keydata);
typedef int (*LIST_testfunction)(void *item, intptr_t data);
typedef int (*LIST_eachfunction)(void *item, intptr_t data);

enum : uint32_t {
    LIST_CHANGED = 1u, // set by every operation that adds or removes an item
    LIST_OWNLOCK = 2u, // the list created its lock and destroys it
};

struct LIST_header {
    int32_t count;
    uint32_t flags;
    void *head;
    void *tail;
    LIST_keyfunction key;
    intptr_t keydata;
    LOCK_object *lock;
};

// The default key: the low 32 bits of the item's address.
uint32_t LIST_defaultkey(void *item, intptr_t keydata);

// Creates a lock of the list's own and empties the list. key NULL selects
// LIST_defaultkey. Returns 1, or 0 when no lock could be had.
int LIST_init(LIST_header *list, LIST_keyfunction key, intptr_t keydata);
// Empties the list and guards it with the other list's lock.
void LIST_initshared(LIST_header *list, LIST_keyfunction key, intptr_t keydata, LIST_header *other);
// Destroys the lock when the list owns it, and forgets it. Items are left
// as they are.
void LIST_free(LIST_header *list);

// Adding; a NULL item is ignored.
void LIST_push(LIST_header *list, void *item);   // at the head
void LIST_append(LIST_header *list, void *item); // at the tail
// Before the first item whose key is not smaller: an item with a key equal
// to earlier ones goes in front of them.
void LIST_insert(LIST_header *list, void *item);

// Taking; each returns the item with its link cleared, or NULL.
void *LIST_pop(LIST_header *list);     // the head (sets the changed bit even on an empty list)
void *LIST_poptail(LIST_header *list); // the tail
// 1 when the item was on the list and is now removed, else 0.
int LIST_remove(LIST_header *list, void *item);
// The same for a caller that holds the list's lock.
int LIST_removeunlocked(LIST_header *list, void *item);
// Removes the first item for which test(item, data) is non-zero (test NULL:
// the head).
void *LIST_takefind(LIST_header *list, LIST_testfunction test, intptr_t data);
// In an ascending list: removes the item with this key.
void *LIST_takekey(LIST_header *list, uint32_t key);

// Reading.
int LIST_count(const LIST_header *list);
// The item at position i (0: the head), NULL past the end.
void *LIST_item(LIST_header *list, int i);
// Position of the item, -1 when absent or NULL.
int LIST_indexof(LIST_header *list, void *item);
// Key of the head item; all bits set when the list is empty.
uint32_t LIST_headkey(LIST_header *list);
// The first item for which test(item, data) is non-zero (test NULL: the
// head), NULL when none.
void *LIST_find(LIST_header *list, LIST_testfunction test, intptr_t data);
// In an ascending list: the item with this key, NULL when none.
void *LIST_findkey(LIST_header *list, uint32_t key);

// Calls function(item, data) for each item from the head, without the lock.
// The walk stops before the next item when the function returns 0 or the
// list was changed meanwhile (by anyone, the function included); the
// function may remove the item it was given. Result: the number of items
// visited when the walk stopped early or the list changed, else -1.
int LIST_foreach(LIST_header *list, LIST_eachfunction function, intptr_t data);
// The same, holding the lock for the whole walk.
int LIST_foreachlocked(LIST_header *list, LIST_eachfunction function, intptr_t data);

// Enter and leave the list's lock around several operations.
void LIST_lock(LIST_header *list);
void LIST_unlock(LIST_header *list);
