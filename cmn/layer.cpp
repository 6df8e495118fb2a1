/*
 * Runs packets through the layers hung on record->layers, a stack that the first LAYER_add creates
 * when needed. LAYER_send and LAYER_receive each set up a LayerList of their own and start the
 * first layer through runLayer. That layer hands the packet on by calling LAYER_sendnext or
 * LAYER_receivenext, which find the neighbour from the index in the LayerList. The calls therefore
 * nest, and a result comes back through the layers that called on. Past the last layer a send ends
 * in sendBottom and a receive in the record's callback.
 */
#include "cmn/layer.h"

#include <cstring>
#include <vector>

#include "cmn/conn.h"
#include "cmn/mem.h"

namespace {

LayerStack *stackof(ConnRec *record) { return static_cast<LayerStack *>(record->layers); }

// Runs the layer at index, or answers 0 when there is none.
int runLayer(ConnRec *record, int index, bool sending, int count, LayerPiece *pieces, LayerList *run)
{
    // Stored before the layer runs, because LAYER_sendnext and LAYER_receivenext work out the next
    // layer from it.
    run->current = index;
    auto *entry = static_cast<LayerEntry *>(LIST_item(&run->stack->list, index));
    if (!entry)
        return 0;
    LayerFunction function = sending ? entry->send : entry->receive;
    // A layer without a function for this direction is not skipped: the run ends here with 0. A
    // layer that cares for one direction only still needs a function that calls on in the other.
    if (!function)
        return 0;
    return function(record, entry->data, count, pieces, run);
}

// The bottom of the stack: one piece goes to the protocol as it is, several
// are joined into one buffer with their flags or-ed.
int sendBottom(ConnRec *record, int count, const LayerPiece *pieces)
{
    if (!record->protocol || !record->protocol->send || count <= 0)
        return 0;
    if (count == 1)
        return record->protocol->send(record, pieces[0].data, (pieces[0].flags & CONN_FLAGMASK) |
                                                                  (pieces[0].length & CONN_LENGTHMASK));
    // Summed in 64 bits so that many pieces cannot wrap the total, which is checked against the
    // length mask before it is narrowed to int.
    uint64_t total = 0;
    uint32_t flags = 0;
    for (int i = 0; i < count; i++) {
        total += pieces[i].length & CONN_LENGTHMASK;
        flags |= pieces[i].flags & CONN_FLAGMASK;
    }
    if (total > CONN_LENGTHMASK)
        return 0;
    // Rounds up to a multiple of 4: 509 becomes 512 and still fits local, 513 becomes 516 and is
    // allocated. The protocol is given the unrounded total.
    int rounded = (int)((total + 3) & ~3ull);
    uint8_t local[512];
    uint8_t *buffer = rounded <= (int)sizeof local ? local : static_cast<uint8_t *>(MEM_alloc("LAYER", rounded, 0));
    if (!buffer)
        return 0;
    uint32_t at = 0;
    for (int i = 0; i < count; i++) {
        uint32_t n = pieces[i].length & CONN_LENGTHMASK;
        if (n)
            std::memcpy(buffer + at, pieces[i].data, n);
        at += n;
    }
    // The joined buffer lasts only for this call, so the protocol's send must be done with it when
    // it returns.
    int result = record->protocol->send(record, buffer, flags | (uint32_t)total);
    if (buffer != local)
        MEM_free(buffer);
    return result;
}

} // namespace

int LAYER_create(ConnRec *record)
{
    if (!record)
        return 0;
    if (record->layers)
        return 1;
    auto *stack = static_cast<LayerStack *>(MEM_alloc("LAYER", (int)sizeof(LayerStack), 0));
    if (!stack)
        return 0;
    std::memset(stack, 0, sizeof *stack);
    if (!LIST_init(&stack->list, nullptr, 0)) {
        MEM_free(stack);
        return 0;
    }
    // Set last, so that a failure above leaves the record without a stack and a later call can try
    // again.
    record->layers = stack;
    return 1;
}

void LAYER_free(ConnRec *record)
{
    if (!record || !record->layers)
        return;
    LayerStack *stack = stackof(record);
    // The entries go first, since LIST_pop still needs the lock that LIST_free destroys.
    while (void *entry = LIST_pop(&stack->list))
        MEM_free(entry);
    LIST_free(&stack->list);
    MEM_free(stack);
    record->layers = nullptr;
}

int LAYER_add(ConnRec *record, LayerFunction send, LayerFunction receive, void *data)
{
    if (!record || !LAYER_create(record))
        return 0;
    auto *entry = static_cast<LayerEntry *>(MEM_alloc("LAYER", (int)sizeof(LayerEntry), 0));
    // A stack created just above may stay behind empty. Sends and receives treat that like no
    // stack, as they test the count.
    if (!entry)
        return 0;
    entry->link = nullptr;
    entry->send = send;
    entry->receive = receive;
    entry->data = data;
    LIST_push(&stackof(record)->list, entry);
    return 1;
}

int LAYER_send(ConnRec *record, int count, const LayerPiece *pieces)
{
    if (!record || !CONN_isopen(record) || count <= 0 || !pieces)
        return 0;
    LayerStack *stack = stackof(record);
    int layers = stack ? LIST_count(&stack->list) : 0;
    if (layers == 0)
        return sendBottom(record, count, pieces);
    // The layers edit a copy, so the caller's array stays as it was. With 2 pieces and 3 layers it
    // has 5 places, and the run starts at index 2.
    std::vector<LayerPiece> copy(pieces, pieces + count);
    copy.resize((size_t)(count + layers));
    LayerList run{stack, layers};
    return runLayer(record, layers - 1, true, count, copy.data(), &run);
}

int LAYER_sendnext(ConnRec *record, int count, LayerPiece *pieces, LayerList *list)
{
    if (!record || !list)
        return 0;
    int next = list->current - 1;
    if (next < 0)
        return sendBottom(record, count, pieces);
    return runLayer(record, next, true, count, pieces, list);
}

int LAYER_receive(ConnRec *record, const void *data, int length)
{
    if (!record)
        return 0;
    LayerStack *stack = stackof(record);
    if (!stack || LIST_count(&stack->list) == 0)
        return record->receive ? record->receive(record, data, length) : 0;
    LayerPiece piece{0, (uint32_t)length, data};
    LayerList run{stack, -1};
    return runLayer(record, 0, false, 1, &piece, &run);
}

int LAYER_receivenext(ConnRec *record, int count, LayerPiece *pieces, LayerList *list)
{
    if (!record || !list)
        return 0;
    int next = list->current + 1;
    if (next >= LIST_count(&list->stack->list)) {
        if (!record->receive || count <= 0)
            return 0;
        // The callback takes a single buffer, so only pieces[0] is passed up; the last layer must
        // have its data there.
        return record->receive(record, pieces[0].data, (int)(pieces[0].length & CONN_LENGTHMASK));
    }
    return runLayer(record, next, false, count, pieces, list);
}
