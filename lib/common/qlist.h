#pragma once
// First-in-first-out queues of (data pointer, size) items. MTX_QLIST is locked and carries data
// between threads; QLIST has no lock and a read cursor for use inside one thread. The queue
// allocates its items; the data belongs to the caller (the queue frees it only when asked to at
// destruction, with the global operator delete, which releases tracked blocks too). A caller that
// puts the same kind of record through a queue at a high rate can keep the item inside the record
// instead (MTX_QLIST_PutItem): the queue then neither allocates nor frees it.
#include <cstdint>

#include "mutx.h"

struct QLIST_ITEM {
    void* data;
    QLIST_ITEM* next;
    uint32_t size;
    uint32_t flags;   // QLIST_ITEM_*
};

enum : uint32_t { QLIST_FREEDATA = 1 };

enum : uint32_t {
    // The item belongs to the caller (usually it lies inside its data): the queue never frees it.
    QLIST_ITEM_CALLERS = 1,
};

// ---- locked queue -----------------------------------------------------------------------------

struct MTX_QLIST {
    QLIST_ITEM* head;
    QLIST_ITEM* tail;
    uint32_t count;   // 32 bits: traffic from outside must not wrap it
    uint64_t bytes;   // running total of the sizes in the queue
    MUTX* mutex;
};

// Every function holds the queue's lock (waiting without limit) for its whole work.
MTX_QLIST* MTX_QLIST_Create();
// Frees every item (with QLIST_FREEDATA their data too), the queue and its mutex; 0 or -1.
int16_t MTX_QLIST_Destroy(MTX_QLIST* queue, uint32_t flags);
// Appends at the tail; 0, or -1 when the item cannot be allocated or the lock fails.
int16_t MTX_QLIST_Put(MTX_QLIST* queue, void* data, uint32_t size);
// Appends the caller's item (its fields are set here) at the tail without allocating; 0, or -1 when
// the lock fails. The item stays the caller's: it must stay valid and in no other queue until it
// has been taken out again (Get, Remove, or Destroy, which with QLIST_FREEDATA frees the data and
// with it an item lying inside).
int16_t MTX_QLIST_PutItem(MTX_QLIST* queue, QLIST_ITEM* item, void* data, uint32_t size);
// Takes the head item's data (now the caller's) and stores its size when size is given; NULL
// (size untouched) when the queue is empty or the lock fails.
void* MTX_QLIST_Get(MTX_QLIST* queue, uint32_t* size);
// Items queued, -1 when the lock fails.
int32_t MTX_QLIST_Count(MTX_QLIST* queue);
// Unlinks and frees the item (not its data); -1 when it is not in the queue.
int16_t MTX_QLIST_RemoveItem(MTX_QLIST* queue, QLIST_ITEM* item);
// Finds the first item holding the data pointer and removes it, both under one hold of the lock;
// -1 when none.
int16_t MTX_QLIST_RemoveData(MTX_QLIST* queue, const void* data);

// ---- unlocked queue with a cursor -------------------------------------------------------------

struct QLIST {
    QLIST_ITEM* head;
    QLIST_ITEM* tail;
    QLIST_ITEM* cursor;
    uint32_t count;
    uint64_t bytes;
};

QLIST* QLIST_Create();
int16_t QLIST_Destroy(QLIST* list, uint32_t flags);
int16_t QLIST_Put(QLIST* list, void* data, uint32_t size);
// As MTX_QLIST_Get; also sets the cursor to the head.
void* QLIST_Get(QLIST* list, uint32_t* size);
int32_t QLIST_Count(QLIST* list);
// As for MTX_QLIST; both also set the cursor to the head.
int16_t QLIST_RemoveItem(QLIST* list, QLIST_ITEM* item);
int16_t QLIST_RemoveData(QLIST* list, const void* data);
// The walk: First starts at the head; each call returns the cursor item's data and moves on;
// NULL at the end.
void* QLIST_First(QLIST* list);
void* QLIST_Next(QLIST* list);
