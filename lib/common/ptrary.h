#pragma once
// PTRARY: a fixed-capacity array of pointers with a walking cursor. Elements keep their slot until
// removed (no compaction); an empty slot holds NULL. With flag 1 the array owns its elements and
// deletes them through DeleteElement when they are removed.
#include <cstdint>

#include "kelbase.h"

enum : uint32_t {
    PTRARY_OWNS = 1,         // removing an element deletes it
    PTRARY_INITIALISED = 2,
    PTRARY_NOARRAY = 4,      // no array of its own (capacity 0)
    PTRARY_CONTAINER8 = 8,   // 8, 16 and 32 belong to the file containers
    PTRARY_CONTAINER16 = 16,
    PTRARY_CONTAINER32 = 32,
};

class PTRARY {
public:
    PTRARY();  // as PTRARY(0, 0)
    PTRARY(int32_t capacity, uint32_t flags);
    // Clears with the base DeleteElement: a virtual call in a base destructor cannot reach a
    // derived class's override, so a derived class whose elements need their own deletion must
    // call Clear() in its own destructor.
    virtual ~PTRARY();
    // The array owns its slot block (and maybe its elements): a copy would free them twice.
    PTRARY(const PTRARY&) = delete;
    PTRARY& operator=(const PTRARY&) = delete;

    // Removes every element (deleting them when owned), frees the array; afterwards capacity 0,
    // cursor 0 and the flags exactly PTRARY_INITIALISED | PTRARY_NOARRAY (ownership is forgotten).
    virtual void Clear();
    // Clear, then delete the object itself.
    virtual void Destroy();
    // Deletes an owned element. The base frees the memory with the global operator delete without
    // running a destructor; derived containers override it for their element type.
    virtual void DeleteElement(void* element);

    // Replaces the flags and sets up a fresh array (a previous one is not released: Clear first).
    // 0, or -1 when the capacity is negative or the array cannot be allocated.
    int16_t Init(int32_t capacity, uint32_t flags);

    // Lowest empty slot; its index, or -1 when full or not initialised.
    int32_t Add(void* element);
    // Stores into an empty slot; 0, or -1 when occupied, out of range or not initialised.
    int16_t SetAt(int32_t index, void* element);
    // Empties a slot (deleting an owned element); 0, or -1 when out of range or not initialised.
    int16_t RemoveAt(int32_t index);
    // RemoveAt of the lowest slot holding the pointer; -1 when absent.
    int16_t Remove(void* element);
    void* GetAt(int32_t index) const;
    // Lowest slot holding the pointer; -1 when absent or not initialised.
    int32_t IndexOf(const void* element) const;
    // Non-empty slots; -1 when not initialised.
    int32_t Count() const;
    int32_t GetCapacity() const { return m_capacity; }

    // The walk: First starts over, Next returns the next element from the cursor and leaves the
    // cursor just past it; NULL at the end (and from then on until First).
    void* First();
    void* Next();
    void SaveCursor() { m_savedCursor = m_cursor; }
    void RestoreCursor() { m_cursor = m_savedCursor; }

    // How many bytes a reader of the element at the index may touch, when the array knows (a file
    // container knows each object's span in its image); 0 when unknown or there is no element.
    virtual uint32_t GetElementSpan(int32_t index) const { (void)index; return 0; }

    uint32_t GetFlags() const { return m_flags.Get(); }
    bool IsInitialised() const { return (m_flags.Get() & PTRARY_INITIALISED) != 0; }

protected:
    int32_t m_capacity;
    int32_t m_cursor;
    int32_t m_savedCursor;
    void** m_slots;
    FLAGWORD m_flags;
};
