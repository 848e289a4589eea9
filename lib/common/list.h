#pragma once
// Linked lists: List, an intrusive doubly linked list of nodes derived from LIST_NODE, and the PL
// list, a mutex-guarded doubly linked list kept in a fixed array of slots addressed by index.
#include <cstdint>

#include "mutx.h"

// ---- List -------------------------------------------------------------------------------------

class LIST_NODE {
public:
    LIST_NODE() : m_prev(nullptr), m_next(nullptr) {}
    virtual ~LIST_NODE() {}
    // Node classes answer checks of their own kind; the base answers 0.
    virtual int32_t Check(int32_t what);
    // Non-zero when the node matches the key; the base never matches.
    virtual int32_t Match(const void* key);

    LIST_NODE* GetNext() const { return m_next; }
    LIST_NODE* GetPrev() const { return m_prev; }
    void SetNext(LIST_NODE* node) { m_next = node; }
    void SetPrev(LIST_NODE* node) { m_prev = node; }

protected:
    LIST_NODE* m_prev;
    LIST_NODE* m_next;
};

// Every operation that finds, adds or removes a node moves the current node. The list does not
// own its nodes unless an operation is given the delete flag (then the node is deleted with its
// virtual destructor).
class List {
public:
    List() : m_head(nullptr), m_tail(nullptr), m_current(nullptr), m_count(0) {}
    // Forgets the nodes without deleting them.
    ~List() { Clear(0); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    // Links the node after the tail; it becomes current.
    void Append(LIST_NODE* node);
    // Makes the node current and unlinks it, without deleting it. The node must be in this list.
    void Remove(LIST_NODE* node);
    // Unlinks the current node (nothing when none); its successor, or else the new tail, becomes
    // current. With deleteIt the node is deleted.
    void RemoveCurrent(int deleteIt);
    // The first node from the head whose Match(key) is non-zero, made current; NULL when none
    // (current unchanged).
    LIST_NODE* Find(const void* key);
    // Finds the node and, unless it is the tail already, moves it to the end.
    void MoveToEnd(const void* key);
    // Finds the node and removes it as RemoveCurrent does.
    void FindAndRemove(const void* key, int deleteIt);
    LIST_NODE* First();
    LIST_NODE* Last();
    // Moves current one step; NULL at the end or with no current node (current unchanged then).
    LIST_NODE* Next();
    LIST_NODE* Prev();
    LIST_NODE* GetCurrent() const { return m_current; }
    uint32_t GetCount() const { return m_count; }
    LIST_NODE* GetHead() const { return m_head; }
    LIST_NODE* GetTail() const { return m_tail; }
    // With deleteIt every node is deleted, head first; then the list is empty.
    void Clear(int deleteIt);

private:
    void Unlink(LIST_NODE* node);

    LIST_NODE* m_head;
    LIST_NODE* m_tail;
    LIST_NODE* m_current;
    uint32_t m_count;
};

// ---- PL list ----------------------------------------------------------------------------------

struct PL_SLOT {
    int16_t prev;  // -1 = none
    int16_t next;
    void* data;    // NULL marks a free slot
};

struct PL_LIST {
    uint16_t count;
    uint16_t capacity;
    PL_SLOT* slots;
    int16_t head;  // -1 = none
    int16_t tail;
    MUTX* mutex;
};

typedef int (*PL_COMPARE)(const void* newData, const void* entryData);

enum { PL_MAX_CAPACITY = 32767 };  // slots are addressed by 16-bit signed indexes

// Every function holds the list's (re-entrant) mutex for its whole work. Stored pointers are
// blocks of the tracked allocator (or of new); the "free" flags release them.

// A list of 1..PL_MAX_CAPACITY slots, all free; NULL on failure.
PL_LIST* PL_Init(int32_t capacity);
// Frees every stored block, the slots, the header and the mutex; 0, or -1 when the mutex cannot
// be deleted.
int16_t PL_Delete(PL_LIST* list);
// Lowest free slot, -1 when full.
int16_t PL_GetFreeSlot(PL_LIST* list);
// For 0..capacity-1: 0 used, -3 free; at or beyond the capacity -1; negative: 0 when the list is
// empty, else -2.
int16_t PL_CheckSlot(PL_LIST* list, int32_t slot);
// Store the pointer (not NULL) in the lowest free slot linked after / before the given slot (a
// negative slot on an empty list starts it); the new slot, or -1.
int16_t PL_InsertAfter(PL_LIST* list, int32_t slot, void* data);
int16_t PL_InsertBefore(PL_LIST* list, int32_t slot, void* data);
int16_t PL_Append(PL_LIST* list, void* data);
// Before the first entry for which compare(data, entry) < 0, else at the end.
int16_t PL_InsertSorted(PL_LIST* list, void* data, PL_COMPARE compare);
// Unlinks a used slot and frees it (with freeIt, the stored block too); 0 or -1.
int16_t PL_Remove(PL_LIST* list, int32_t slot, int freeIt);
// Lowest slot holding the pointer, -1 when absent.
int16_t PL_Find(PL_LIST* list, const void* data);
// The record of a used slot, NULL otherwise.
PL_SLOT* PL_GetSlot(PL_LIST* list, int32_t slot);
