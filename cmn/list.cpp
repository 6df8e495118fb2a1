// Locked lists.
#include "cmn/list.h"

#include "pc/lock.h"

namespace {

// The changed bit and the count are read without the lock (LIST_count, the
// walk of LIST_foreach), so they are always read and written whole.
uint32_t loadFlags(const LIST_header *list) { return __atomic_load_n(&list->flags, __ATOMIC_ACQUIRE); }
// walk sets the changed bit without holding the lock, so the bits change by atomic
// read-modify-write. A plain or could lose a bit that another thread sets at the same moment.
void orFlags(LIST_header *list, uint32_t bits) { __atomic_fetch_or(&list->flags, bits, __ATOMIC_ACQ_REL); }
void clearFlags(LIST_header *list, uint32_t bits) { __atomic_fetch_and(&list->flags, ~bits, __ATOMIC_ACQ_REL); }
void setCount(LIST_header *list, int32_t n) { __atomic_store_n(&list->count, n, __ATOMIC_RELEASE); }

// Relies on the link being the first word of an item; anything placed in front of it would be
// overwritten.
LIST_link *link(void *item) { return static_cast<LIST_link *>(item); }
LIST_link *nextOf(void *item) { return link(item)->next; }

void enter(LIST_header *list)
{
    // The lock is NULL after LIST_free, a failed LIST_init or a LIST_initshared without another
    // list. Operations then run unguarded.
    if (list->lock)
        LOCK_enter(list->lock);
}

void leave(LIST_header *list)
{
    if (list->lock)
        LOCK_leave(list->lock);
}

// Holds the lock for a scope, so that every return path leaves it. A copy would leave it a second
// time, hence the deleted copy operations.
struct Guard {
    LIST_header *list;
    explicit Guard(LIST_header *l) : list(l) { enter(list); }
    ~Guard() { leave(list); }
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;
};

uint32_t keyOf(const LIST_header *list, void *item)
{
    return (list->key ? list->key : LIST_defaultkey)(item, list->keydata);
}

void empty(LIST_header *list, LIST_keyfunction key, intptr_t keydata)
{
    setCount(list, 0);
    list->head = nullptr;
    list->tail = nullptr;
    list->key = key ? key : LIST_defaultkey;
    list->keydata = keydata;
}

// Unlinks item, whose predecessor is prev (NULL: item is the head).
void unlinkAfter(LIST_header *list, LIST_link *prev, LIST_link *item)
{
    if (prev)
        prev->next = item->next;
    else
        list->head = item->next;
    // When the only item goes, prev is NULL and the head has just become NULL too, so both ends
    // agree that the list is empty.
    if (list->tail == item)
        list->tail = prev;
    // Must come after the relinking above, which still reads this link.
    item->next = nullptr;
    setCount(list, list->count - 1);
    orFlags(list, LIST_CHANGED);
}

// Removes item when it is on the list; the caller holds the lock.
int removeItem(LIST_header *list, void *item)
{
    if (!item)
        return 0;
    LIST_link *prev = nullptr;
    // The walk carries the predecessor along because items have no back link. An item that is not
    // on the list is left untouched.
    for (LIST_link *e = link(list->head); e; prev = e, e = e->next) {
        if (e == item) {
            unlinkAfter(list, prev, e);
            return 1;
        }
    }
    return 0;
}

} // namespace

uint32_t LIST_defaultkey(void *item, intptr_t) { return (uint32_t)(uintptr_t)item; }

int LIST_init(LIST_header *list, LIST_keyfunction key, intptr_t keydata)
{
    list->lock = LOCK_create();
    list->flags = list->lock ? (uint32_t)LIST_OWNLOCK : 0u;
    empty(list, key, keydata);
    return list->lock != nullptr;
}

void LIST_initshared(LIST_header *list, LIST_keyfunction key, intptr_t keydata, LIST_header *other)
{
    // The lock is borrowed: flags stay without LIST_OWNLOCK, so LIST_free on this list does not
    // destroy it. The other list must keep its lock as long as this one is in use.
    list->lock = other ? other->lock : nullptr;
    list->flags = 0;
    empty(list, key, keydata);
}

void LIST_free(LIST_header *list)
{
    if ((list->flags & LIST_OWNLOCK) && list->lock)
        LOCK_destroy(list->lock);
    list->lock = nullptr;
    clearFlags(list, LIST_OWNLOCK);
}

void LIST_push(LIST_header *list, void *item)
{
    if (!item)
        return;
    Guard g(list);
    link(item)->next = link(list->head);
    list->head = item;
    if (!list->tail)
        list->tail = item;
    setCount(list, list->count + 1);
    orFlags(list, LIST_CHANGED);
}

void LIST_append(LIST_header *list, void *item)
{
    if (!item)
        return;
    Guard g(list);
    // The new tail must end the chain, since walks stop at NULL; an old link would lead them off
    // the list.
    link(item)->next = nullptr;
    if (list->tail)
        link(list->tail)->next = link(item);
    else
        list->head = item;
    list->tail = item;
    setCount(list, list->count + 1);
    orFlags(list, LIST_CHANGED);
}

void LIST_insert(LIST_header *list, void *item)
{
    if (!item)
        return;
    Guard g(list);
    uint32_t key = keyOf(list, item);
    LIST_link *prev = nullptr;
    LIST_link *e = link(list->head);
    // The strict comparison stops at the first equal key: with keys 3, 5, 5, 9 a new 5 goes right
    // behind the 3. LIST_takekey then takes the newest of equal keys first.
    while (e && keyOf(list, e) < key) {
        prev = e;
        e = e->next;
    }
    link(item)->next = e;
    if (prev)
        prev->next = link(item);
    else
        list->head = item;
    // e is NULL when the list was empty or every key was smaller, so the item is now the last one.
    if (!e)
        list->tail = item;
    setCount(list, list->count + 1);
    orFlags(list, LIST_CHANGED);
}

void *LIST_pop(LIST_header *list)
{
    Guard g(list);
    // Set before the test for an empty list, so even a pop that finds nothing stops a LIST_foreach
    // under way.
    orFlags(list, LIST_CHANGED);
    LIST_link *e = link(list->head);
    if (!e)
        return nullptr;
    unlinkAfter(list, nullptr, e);
    return e;
}

void *LIST_poptail(LIST_header *list)
{
    Guard g(list);
    LIST_link *e = link(list->tail);
    if (!e)
        return nullptr;
    LIST_link *prev = nullptr;
    // Finding the item before the tail takes a walk over the whole list. With a single item prev
    // stays NULL and unlinkAfter empties the list.
    for (LIST_link *p = link(list->head); p && p != e; p = p->next)
        prev = p;
    unlinkAfter(list, prev, e);
    return e;
}

int LIST_remove(LIST_header *list, void *item)
{
    if (!item)
        return 0;
    Guard g(list);
    return removeItem(list, item);
}

int LIST_removeunlocked(LIST_header *list, void *item) { return removeItem(list, item); }

void *LIST_takefind(LIST_header *list, LIST_testfunction test, intptr_t data)
{
    Guard g(list);
    LIST_link *prev = nullptr;
    for (LIST_link *e = link(list->head); e; prev = e, e = e->next) {
        // The test runs with the lock held and must not change the list itself, because prev and e
        // are used again afterwards.
        if (!test || test(e, data)) {
            unlinkAfter(list, prev, e);
            return e;
        }
    }
    return nullptr;
}

void *LIST_takekey(LIST_header *list, uint32_t key)
{
    Guard g(list);
    LIST_link *prev = nullptr;
    for (LIST_link *e = link(list->head); e; prev = e, e = e->next) {
        uint32_t k = keyOf(list, e);
        // Ascending order lets the first key not below the wanted one decide: with keys 2, 4, 7 a
        // search for 5 passes 2 and 4 and gives up at 7. On an unsorted list it can miss the item.
        if (k < key)
            continue;
        if (k != key)
            return nullptr;
        unlinkAfter(list, prev, e);
        return e;
    }
    return nullptr;
}

int LIST_count(const LIST_header *list) { return __atomic_load_n(&list->count, __ATOMIC_ACQUIRE); }

void *LIST_item(LIST_header *list, int i)
{
    if (i < 0)
        return nullptr;
    Guard g(list);
    LIST_link *e = link(list->head);
    // i counts the links still to follow: 2 leads to the third item, or to NULL when there are
    // only two.
    while (e && i-- > 0)
        e = e->next;
    return e;
}

int LIST_indexof(LIST_header *list, void *item)
{
    if (!item)
        return -1;
    Guard g(list);
    int i = 0;
    for (LIST_link *e = link(list->head); e; e = e->next, i++)
        if (e == item)
            return i;
    return -1;
}

uint32_t LIST_headkey(LIST_header *list)
{
    Guard g(list);
    // An item whose own key is 0xFFFFFFFF gives the same answer as an empty list.
    return list->head ? keyOf(list, list->head) : 0xFFFFFFFFu;
}

void *LIST_find(LIST_header *list, LIST_testfunction test, intptr_t data)
{
    Guard g(list);
    for (LIST_link *e = link(list->head); e; e = e->next)
        if (!test || test(e, data))
            return e;
    return nullptr;
}

void *LIST_findkey(LIST_header *list, uint32_t key)
{
    Guard g(list);
    for (LIST_link *e = link(list->head); e; e = e->next) {
        uint32_t k = keyOf(list, e);
        if (k < key)
            continue;
        return k == key ? e : nullptr;
    }
    return nullptr;
}

namespace {

// The walk of both forms: the changed bit was cleared before it starts and
// stops it before the next item.
int walk(LIST_header *list, LIST_eachfunction function, intptr_t data, bool locked)
{
    // A locked walk enters the lock twice, which needs it to be recursive. The leave below then
    // undoes only the inner entry, and the lock stays held during the calls.
    if (locked)
        enter(list);
    enter(list);
    // The earlier state of the bit is put back at the end. If a function changes the list and then
    // walks it again, the inner walk would otherwise wipe the mark and the outer one would carry
    // on.
    uint32_t saved = loadFlags(list) & LIST_CHANGED;
    clearFlags(list, LIST_CHANGED);
    leave(list);

    int visited = 0;
    void *item = list->head;
    // An item that the function removes must stay allocated until the function has returned,
    // because its link is read once more below.
    while (item && !(loadFlags(list) & LIST_CHANGED)) {
        visited++;
        // A stop is signalled through the changed bit, which stays set after the walk. With three
        // items and a 0 for the second, the result is 2.
        if (function(item, data) == 0)
            orFlags(list, LIST_CHANGED);
        // Read after the call: an item the function removed has no link
        // left, and the walk ends with it.
        item = nextOf(item);
    }

    enter(list);
    // A stop or change at the last item also gives the count, so -1 means that no stop or change
    // was seen; an empty list gives -1 as well.
    int result = (loadFlags(list) & LIST_CHANGED) ? visited : -1;
    orFlags(list, saved);
    leave(list);
    if (locked)
        leave(list);
    return result;
}

} // namespace

int LIST_foreach(LIST_header *list, LIST_eachfunction function, intptr_t data)
{
    return walk(list, function, data, false);
}

int LIST_foreachlocked(LIST_header *list, LIST_eachfunction function, intptr_t data)
{
    // Operations of other threads that take the lock wait until the walk ends, so a slow function
    // holds them all up.
    return walk(list, function, data, true);
}

// Entries nest, so each LIST_lock needs its own LIST_unlock before other threads can get in.
void LIST_lock(LIST_header *list) { enter(list); }

void LIST_unlock(LIST_header *list) { leave(list); }
