// Singly linked lists of buffers that live inside one memory block and link
// each other by their offsets from the block's start, so that the links stay
// 32 bits wide whatever the pointer size. Every element begins with its
// 32-bit link; offset 0 means none (the block's own header sits there).
#pragma once

#include <cstdint>

struct OffsetList {
    uint32_t head;
    uint32_t tail;
    uint32_t count;
};

namespace offlist {

inline uint32_t &linkOf(uint8_t *base, uint32_t at) { return *reinterpret_cast<uint32_t *>(base + at); }

inline void append(uint8_t *base, OffsetList *list, uint32_t at)
{
    linkOf(base, at) = 0;
    if (list->tail)
        linkOf(base, list->tail) = at;
    else
        list->head = at;
    list->tail = at;
    list->count++;
}

inline void push(uint8_t *base, OffsetList *list, uint32_t at)
{
    linkOf(base, at) = list->head;
    list->head = at;
    if (!list->tail)
        list->tail = at;
    list->count++;
}

// Puts the element behind `after` (0: at the head).
inline void insertAfter(uint8_t *base, OffsetList *list, uint32_t after, uint32_t at)
{
    if (!after) {
        push(base, list, at);
        return;
    }
    linkOf(base, at) = linkOf(base, after);
    linkOf(base, after) = at;
    if (list->tail == after)
        list->tail = at;
    list->count++;
}

// The head, taken off the list; 0 when the list is empty.
inline uint32_t pop(uint8_t *base, OffsetList *list)
{
    uint32_t at = list->head;
    if (!at)
        return 0;
    list->head = linkOf(base, at);
    if (!list->head)
        list->tail = 0;
    list->count--;
    linkOf(base, at) = 0;
    return at;
}

// Takes the element behind `previous` (0: the head) off the list.
inline void unlinkAfter(uint8_t *base, OffsetList *list, uint32_t previous, uint32_t at)
{
    if (previous)
        linkOf(base, previous) = linkOf(base, at);
    else
        list->head = linkOf(base, at);
    if (list->tail == at)
        list->tail = previous;
    list->count--;
    linkOf(base, at) = 0;
}

} // namespace offlist
