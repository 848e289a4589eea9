/*
 * Holds two list kinds. List links caller-made nodes through their own prev and next pointers,
 * keeps a current-node cursor that most operations move, and shares one unlinking step. The PL
 * list keeps its links as 16-bit slot indexes in a fixed array, with a NULL data pointer marking a
 * free slot and -1 for "none". Each PL function holds the list's mutex through PlLock; because the
 * mutex is re-entrant, PL_Append, PL_InsertSorted and Insert call other PL functions while holding
 * it.
 */
#include "list.h"

#include <new>

#include "blmem.h"

// ---- List -------------------------------------------------------------------------------------

int32_t LIST_NODE::Check(int32_t) { return 0; }

int32_t LIST_NODE::Match(const void*) { return 0; }

// The node's old links are overwritten, so it must not still be linked in any list.
void List::Append(LIST_NODE* node)
{
    if (!node) return;
    node->SetPrev(m_tail);
    node->SetNext(nullptr);
    if (m_tail) {
        m_tail->SetNext(node);
    } else {
        m_head = node;
    }
    m_tail = node;
    m_current = node;
    ++m_count;
}

// Patches the neighbours, or head or tail at an end, then clears the node's links so it can be
// appended again; the count never goes below 0.
void List::Unlink(LIST_NODE* node)
{
    LIST_NODE* prev = node->GetPrev();
    LIST_NODE* next = node->GetNext();
    if (prev) {
        prev->SetNext(next);
    } else {
        m_head = next;
    }
    if (next) {
        next->SetPrev(prev);
    } else {
        m_tail = prev;
    }
    node->SetPrev(nullptr);
    node->SetNext(nullptr);
    if (m_count) --m_count;
}

void List::Remove(LIST_NODE* node)
{
    if (!node) return;
    m_current = node;
    RemoveCurrent(0);
}

void List::RemoveCurrent(int deleteIt)
{
    LIST_NODE* node = m_current;
    if (!node) return;
    // The successor is read before Unlink clears the links. Removing C from A,B,C makes B current;
    // removing the only node leaves no current node.
    LIST_NODE* next = node->GetNext();
    Unlink(node);
    m_current = next ? next : m_tail;
    if (deleteIt) delete node;
}

LIST_NODE* List::Find(const void* key)
{
    for (LIST_NODE* n = m_head; n; n = n->GetNext()) {
        if (n->Match(key)) {
            m_current = n;
            return n;
        }
    }
    return nullptr;
}

void List::MoveToEnd(const void* key)
{
    LIST_NODE* n = Find(key);
    // Find has made the node current, and Append makes it current again at the tail.
    if (!n || n == m_tail) return;
    Unlink(n);
    Append(n);
}

void List::FindAndRemove(const void* key, int deleteIt)
{
    if (Find(key)) RemoveCurrent(deleteIt);
}

LIST_NODE* List::First()
{
    m_current = m_head;
    return m_current;
}

LIST_NODE* List::Last()
{
    m_current = m_tail;
    return m_current;
}

LIST_NODE* List::Next()
{
    // At the last node this returns NULL and current stays on that node.
    if (!m_current || !m_current->GetNext()) return nullptr;
    m_current = m_current->GetNext();
    return m_current;
}

LIST_NODE* List::Prev()
{
    if (!m_current || !m_current->GetPrev()) return nullptr;
    m_current = m_current->GetPrev();
    return m_current;
}

void List::Clear(int deleteIt)
{
    if (deleteIt) {
        LIST_NODE* n = m_head;
        while (n) {
            // The successor is read before the node is deleted.
            LIST_NODE* next = n->GetNext();
            delete n;
            n = next;
        }
    }
    m_head = m_tail = m_current = nullptr;
    m_count = 0;
}

// ---- PL list ----------------------------------------------------------------------------------

namespace {

// Holds the list's mutex for a scope; the mutex is re-entrant, so nested calls are fine.
class PlLock {
public:
    // Only a result of 1 counts as held; otherwise Held is false and the caller returns its error
    // value.
    explicit PlLock(PL_LIST* list) : m_list(list), m_held(list && MUTX_Lock(list->mutex, -1) == 1) {}
    ~PlLock()
    {
        if (m_held) MUTX_Release(m_list->mutex);
    }
    bool Held() const { return m_held; }

private:
    PL_LIST* m_list;
    bool m_held;
};

// Deleting a null pointer does nothing, so PL_Delete can pass every slot, free ones included.
void FreeBlock(void* data) { ::operator delete(data); }

bool Used(const PL_LIST* list, int32_t slot) { return slot >= 0 && slot < list->capacity && list->slots[slot].data; }

} // namespace

PL_LIST* PL_Init(int32_t capacity)
{
    // The upper bound keeps the capacity within uint16_t and every index within int16_t.
    if (capacity < 1 || capacity > PL_MAX_CAPACITY) return nullptr;
    PL_LIST* list = KNEW PL_LIST{};
    if (!list) return nullptr;
    list->slots = KNEW PL_SLOT[static_cast<size_t>(capacity)];
    list->mutex = MUTX_Create(0);
    if (!list->slots || !list->mutex) {
        delete[] list->slots;
        if (list->mutex) MUTX_Delete(list->mutex);
        delete list;
        return nullptr;
    }
    // {-1, -1, NULL} is the free-slot pattern that PL_Remove also restores.
    for (int32_t i = 0; i < capacity; ++i) list->slots[i] = PL_SLOT{-1, -1, nullptr};
    list->capacity = static_cast<uint16_t>(capacity);
    list->count = 0;
    list->head = list->tail = -1;
    return list;
}

int16_t PL_Delete(PL_LIST* list)
{
    if (!list) return -1;
    {
        PlLock lock(list);
        if (!lock.Held()) return -1;
        for (int32_t i = 0; i < list->capacity; ++i) {
            FreeBlock(list->slots[i].data);
            list->slots[i].data = nullptr;
        }
        delete[] list->slots;
        list->slots = nullptr;
        list->capacity = list->count = 0;
        list->head = list->tail = -1;
    }
    if (MUTX_Delete(list->mutex) != 0) return -1;
    delete list;
    return 0;
}

int16_t PL_GetFreeSlot(PL_LIST* list)
{
    PlLock lock(list);
    if (!lock.Held()) return -1;
    for (int32_t i = 0; i < list->capacity; ++i)
        if (!list->slots[i].data) return static_cast<int16_t>(i);
    return -1;
}

int16_t PL_CheckSlot(PL_LIST* list, int32_t slot)
{
    PlLock lock(list);
    if (!lock.Held()) return -1;
    // A negative anchor is accepted only on an empty list, which lets Insert start the list from
    // Append's tail of -1.
    if (slot < 0) return (list->head == -1 && list->tail == -1) ? 0 : -2;
    if (slot >= list->capacity) return -1;
    return list->slots[slot].data ? 0 : -3;
}

static int16_t Insert(PL_LIST* list, int32_t slot, void* data, bool after)
{
    PlLock lock(list);
    if (!lock.Held() || !data) return -1;
    // Takes the lowest free slot, then checks the anchor. Example: with 0 linked to 1, inserting
    // after 0 into free slot 2 sets slot 2's prev to 0 and next to 1, slot 1's prev to 2 and slot
    // 0's next to 2.
    int16_t n = PL_GetFreeSlot(list);
    if (n < 0 || PL_CheckSlot(list, slot) != 0) return -1;
    PL_SLOT& s = list->slots[n];
    s.data = data;
    if (slot < 0) {  // the list is empty
        s.prev = s.next = -1;
        list->head = list->tail = n;
    } else if (after) {
        PL_SLOT& at = list->slots[slot];
        s.prev = static_cast<int16_t>(slot);
        s.next = at.next;
        if (at.next >= 0) {
            list->slots[at.next].prev = n;
        } else {
            list->tail = n;
        }
        at.next = n;
    } else {
        PL_SLOT& at = list->slots[slot];
        s.next = static_cast<int16_t>(slot);
        s.prev = at.prev;
        if (at.prev >= 0) {
            list->slots[at.prev].next = n;
        } else {
            list->head = n;
        }
        at.prev = n;
    }
    ++list->count;
    return n;
}

int16_t PL_InsertAfter(PL_LIST* list, int32_t slot, void* data) { return Insert(list, slot, data, true); }

int16_t PL_InsertBefore(PL_LIST* list, int32_t slot, void* data) { return Insert(list, slot, data, false); }

int16_t PL_Append(PL_LIST* list, void* data)
{
    PlLock lock(list);
    if (!lock.Held()) return -1;
    // The tail is read under the lock, so no other thread can change it before the insertion.
    return PL_InsertAfter(list, list->tail, data);
}

int16_t PL_InsertSorted(PL_LIST* list, void* data, PL_COMPARE compare)
{
    PlLock lock(list);
    if (!lock.Held() || !compare) return -1;
    for (int16_t i = list->head; i >= 0; i = list->slots[i].next) {
        // The test is strictly less than, so new data goes after entries that compare equal:
        // inserting 3 into 1,3,3,5 places it before 5.
        if (compare(data, list->slots[i].data) < 0) return PL_InsertBefore(list, i, data);
    }
    return PL_Append(list, data);
}

int16_t PL_Remove(PL_LIST* list, int32_t slot, int freeIt)
{
    PlLock lock(list);
    if (!lock.Held() || !Used(list, slot)) return -1;
    PL_SLOT& s = list->slots[slot];
    if (s.prev >= 0) {
        list->slots[s.prev].next = s.next;
    } else {
        list->head = s.next;
    }
    if (s.next >= 0) {
        list->slots[s.next].prev = s.prev;
    } else {
        list->tail = s.prev;
    }
    if (freeIt) FreeBlock(s.data);
    // The slot goes back to the free pattern; the block itself is freed only with freeIt.
    s = PL_SLOT{-1, -1, nullptr};
    --list->count;
    return 0;
}

int16_t PL_Find(PL_LIST* list, const void* data)
{
    PlLock lock(list);
    if (!lock.Held() || !data) return -1;
    // The scan is by array index, not list order, so the result is the lowest such slot, whatever
    // its place in the list.
    for (int32_t i = 0; i < list->capacity; ++i)
        if (list->slots[i].data == data) return static_cast<int16_t>(i);
    return -1;
}

PL_SLOT* PL_GetSlot(PL_LIST* list, int32_t slot)
{
    PlLock lock(list);
    if (!lock.Held() || !Used(list, slot)) return nullptr;
    // The record points into the slot array, which stays in place until PL_Delete.
    return &list->slots[slot];
}
