// The layer stack of a connection: pairs of functions that may rewrite a
// packet on its way down to the protocol (send) and on its way up to the
// record's receive callback (receive).
//
// Packets travel down as a list of pieces, so that a layer can put data in
// front of or behind the caller's without copying it. Layers are added at
// the head of the list: index 0 is the layer added last and sits nearest
// the protocol. A send runs the highest index down to 0 and then the bottom
// step (one piece goes to the protocol as it is; several are joined into
// one buffer, their flags or-ed); a receive runs index 0 upwards and then
// the record's receive callback. A layer that does not call on ends the
// send or the receive with its own result.
#pragma once

#include <cstdint>

#include "cmn/list.h"

struct ConnRec;

struct LayerPiece {
    uint32_t flags; // only the top 8 bits count
    uint32_t length;
    const void *data;
};

// The record's layers ("LAYER"): a list of LayerEntry, index 0 at the head.
struct LayerStack {
    LIST_header list;
};

// The run of one packet through the stack: the layers and the index of the
// layer running. Each send and each receive has its own, so that a send on
// one thread and a receive on another never disturb each other.
struct LayerList {
    LayerStack *stack;
    int32_t current;
};

typedef int (*LayerFunction)(ConnRec *record, void *layerdata, int count, LayerPiece *pieces, LayerList *list);

struct LayerEntry {
    LayerEntry *link;
    LayerFunction send;
    LayerFunction receive;
    void *data;
};

// Allocates the record's empty list; 0 when memory runs out.
int LAYER_create(ConnRec *record);
// Frees the record's list and its entries (not the layers' data) and
// clears the pointer; nothing when there is none.
void LAYER_free(ConnRec *record);
// Adds a layer at the head (creating the list first); 0 on failure.
int LAYER_add(ConnRec *record, LayerFunction send, LayerFunction receive, void *data);

// 0 when the record is null or not open; otherwise runs the stack and the
// protocol's send.
int LAYER_send(ConnRec *record, int count, const LayerPiece *pieces);
// The array a layer is given has room for one more piece for every layer
// (a layer may add a header or a trailer as a piece of its own).
int LAYER_sendnext(ConnRec *record, int count, LayerPiece *pieces, LayerList *list);
// Passes a received packet up through the stack to the receive callback.
int LAYER_receive(ConnRec *record, const void *data, int length);
int LAYER_receivenext(ConnRec *record, int count, LayerPiece *pieces, LayerList *list);
