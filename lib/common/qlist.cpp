/*
 * Implements both queues of qlist.h with one set of templates: Append, Put, Get, Remove and
 * FreeAll work on any struct with head, tail, count and bytes fields, so MTX_QLIST and QLIST share
 * the list logic. Each locked entry point wraps its template call in a QueueLock, which waits
 * without limit for the queue's mutex and releases it on return; a NULL queue or a failed lock
 * gives -1 or NULL. The unlocked queue adds a cursor, which Get and both removals reset to the
 * head because the item it pointed at may have just been freed.
 */
#include "qlist.h"

#include <new>

#include "blmem.h"

namespace {

// The queue logic shared by both kinds; callers hold the lock where there is one.
template <typename Q>
void Append(Q* q, QLIST_ITEM* item, uint32_t size)
{
    // An empty queue has no tail to link from, so the item becomes the head; either way it ends as
    // the tail, with next already NULL from the caller.
    if (q->head) {
        q->tail->next = item;
    } else {
        q->head = item;
    }
    q->tail = item;
    ++q->count;
    q->bytes += size;
}

template <typename Q>
int16_t Put(Q* q, void* data, uint32_t size)
{
    // Flags 0 mark the item as the queue's own, so Get, Remove and FreeAll delete it; a NULL from
    // KNEW is reported as -1 with the queue unchanged.
    QLIST_ITEM* item = KNEW QLIST_ITEM{data, nullptr, size, 0};
    if (!item) return -1;
    Append(q, item, size);
    return 0;
}

// Frees an item the queue allocated; the caller's own items stay.
void Release(QLIST_ITEM* item)
{
    if (!(item->flags & QLIST_ITEM_CALLERS)) delete item;
}

template <typename Q>
void* Get(Q* q, uint32_t* size)
{
    QLIST_ITEM* item = q->head;
    if (!item) return nullptr;
    q->head = item->next;
    // Taking the last item empties the queue; the tail must follow, or the next Append would link
    // onto a freed item.
    if (!q->head) q->tail = nullptr;
    --q->count;
    q->bytes -= item->size;
    // Data and size are read before Release, which deletes a queue-owned item.
    void* data = item->data;
    if (size) *size = item->size;
    Release(item);
    return data;
}

// Unlinks `item` (found by pointer, or by data when item is NULL); -1 when absent.
template <typename Q>
int16_t Remove(Q* q, const QLIST_ITEM* item, const void* data)
{
    QLIST_ITEM* prev = nullptr;
    QLIST_ITEM* cur = q->head;
    // With an item given, the match is by identity; otherwise by data pointer, so only the first
    // of several items holding the same data is removed.
    while (cur && (item ? cur != item : cur->data != data)) {
        prev = cur;
        cur = cur->next;
    }
    if (!cur) return -1;
    if (prev) {
        prev->next = cur->next;
    } else {
        q->head = cur->next;
    }
    if (q->tail == cur) q->tail = prev;  // the predecessor becomes the tail
    --q->count;
    q->bytes -= cur->size;
    Release(cur);
    return 0;
}

template <typename Q>
void FreeAll(Q* q, uint32_t flags)
{
    QLIST_ITEM* item = q->head;
    while (item) {
        // The item may lie inside its data: everything is read from it before the data goes.
        QLIST_ITEM* next = item->next;
        bool callers = (item->flags & QLIST_ITEM_CALLERS) != 0;
        void* data = item->data;
        if (!callers) delete item;
        // Without QLIST_FREEDATA every data pointer stays the caller's, and an item lying inside
        // its data survives too.
        if (flags & QLIST_FREEDATA) ::operator delete(data);
        item = next;
    }
    q->head = q->tail = nullptr;
    q->count = 0;
    q->bytes = 0;
}

class QueueLock {
public:
    // m_held is true only when a queue is given and MUTX_Lock returns 1, so a NULL queue reads as
    // a failed lock.
    explicit QueueLock(MTX_QLIST* q) : m_q(q), m_held(q && MUTX_Lock(q->mutex, -1) == 1) {}
    ~QueueLock()
    {
        // Only a lock actually taken is released, so early returns after a failed lock never
        // release a mutex they do not hold.
        if (m_held) MUTX_Release(m_q->mutex);
    }
    bool Held() const { return m_held; }

private:
    MTX_QLIST* m_q;
    bool m_held;
};

} // namespace

// ---- locked queue -----------------------------------------------------------------------------

MTX_QLIST* MTX_QLIST_Create()
{
    MTX_QLIST* q = KNEW MTX_QLIST{};
    if (!q) return nullptr;
    // Without a mutex the half-built queue is deleted, so Create gives either a whole queue or
    // NULL.
    q->mutex = MUTX_Create(0);
    if (!q->mutex) {
        delete q;
        return nullptr;
    }
    return q;
}

int16_t MTX_QLIST_Destroy(MTX_QLIST* queue, uint32_t flags)
{
    if (!queue) return -1;
    {
        // The lock lives in its own scope so it is released before MUTX_Delete removes the mutex.
        QueueLock lock(queue);
        if (!lock.Held()) return -1;
        FreeAll(queue, flags);
    }
    // A failed delete returns -1 and leaves the emptied queue allocated.
    if (MUTX_Delete(queue->mutex) != 0) return -1;
    delete queue;
    return 0;
}

int16_t MTX_QLIST_Put(MTX_QLIST* queue, void* data, uint32_t size)
{
    QueueLock lock(queue);
    if (!lock.Held()) return -1;
    return Put(queue, data, size);
}

int16_t MTX_QLIST_PutItem(MTX_QLIST* queue, QLIST_ITEM* item, void* data, uint32_t size)
{
    if (!item) return -1;
    QueueLock lock(queue);
    if (!lock.Held()) return -1;
    *item = QLIST_ITEM{data, nullptr, size, QLIST_ITEM_CALLERS};
    // The item was overwritten whole just above with QLIST_ITEM_CALLERS set, so Release and
    // FreeAll leave it to the caller.
    Append(queue, item, size);
    return 0;
}

void* MTX_QLIST_Get(MTX_QLIST* queue, uint32_t* size)
{
    QueueLock lock(queue);
    if (!lock.Held()) return nullptr;
    return Get(queue, size);
}

int32_t MTX_QLIST_Count(MTX_QLIST* queue)
{
    QueueLock lock(queue);
    if (!lock.Held()) return -1;
    // count is unsigned, so values above INT32_MAX are clamped rather than turning negative and
    // looking like the -1 error.
    return static_cast<int32_t>(queue->count > INT32_MAX ? INT32_MAX : queue->count);
}

int16_t MTX_QLIST_RemoveItem(MTX_QLIST* queue, QLIST_ITEM* item)
{
    QueueLock lock(queue);
    if (!lock.Held() || !item) return -1;
    return Remove(queue, item, nullptr);
}

int16_t MTX_QLIST_RemoveData(MTX_QLIST* queue, const void* data)
{
    QueueLock lock(queue);
    if (!lock.Held()) return -1;
    return Remove(queue, nullptr, data);
}

// ---- unlocked queue ---------------------------------------------------------------------------

QLIST* QLIST_Create() { return KNEW QLIST{}; }

int16_t QLIST_Destroy(QLIST* list, uint32_t flags)
{
    if (!list) return -1;
    FreeAll(list, flags);
    delete list;
    return 0;
}

int16_t QLIST_Put(QLIST* list, void* data, uint32_t size)
{
    if (!list) return -1;
    return Put(list, data, size);
}

void* QLIST_Get(QLIST* list, uint32_t* size)
{
    if (!list) return nullptr;
    void* data = Get(list, size);
    // The cursor may have pointed at the item just freed, so the walk restarts at the head.
    list->cursor = list->head;
    return data;
}

int32_t QLIST_Count(QLIST* list)
{
    if (!list) return -1;
    return static_cast<int32_t>(list->count > INT32_MAX ? INT32_MAX : list->count);
}

int16_t QLIST_RemoveItem(QLIST* list, QLIST_ITEM* item)
{
    if (!list || !item) return -1;
    int16_t rc = Remove(list, item, nullptr);
    list->cursor = list->head;
    return rc;
}

int16_t QLIST_RemoveData(QLIST* list, const void* data)
{
    if (!list) return -1;
    int16_t rc = Remove(list, nullptr, data);
    list->cursor = list->head;
    return rc;
}

void* QLIST_First(QLIST* list)
{
    if (!list) return nullptr;
    list->cursor = list->head;
    // First is Next from the head, so an empty queue gives NULL at once.
    return QLIST_Next(list);
}

void* QLIST_Next(QLIST* list)
{
    // A NULL cursor marks the end of the walk; an item whose data is NULL also returns NULL.
    if (!list || !list->cursor) return nullptr;
    void* data = list->cursor->data;
    list->cursor = list->cursor->next;
    return data;
}
