/*
 * A fixed array of pointer slots. Init builds it and sets PTRARY_INITIALISED only on success, and
 * every slot operation except the walk refuses an array without that flag. Removing an element
 * empties its slot and, under PTRARY_OWNS, hands the element to the virtual DeleteElement. Clear
 * tears everything down and leaves an empty state that a later Clear passes through without
 * effect, which lets Destroy and the destructor both clear. First and Next share one cursor that
 * SaveCursor and RestoreCursor can preserve.
 */
#include "ptrary.h"

#include <new>

#include "blmem.h"

PTRARY::PTRARY() : PTRARY(0, 0) {}

PTRARY::PTRARY(int32_t capacity, uint32_t flags)
    : m_capacity(0), m_cursor(0), m_savedCursor(0), m_slots(nullptr), m_flags(0)
{
    Init(capacity, flags);
}

PTRARY::~PTRARY() { PTRARY::Clear(); }

int16_t PTRARY::Init(int32_t capacity, uint32_t flags)
{
    // The caller's initialised bit is masked off, so a failed Init always leaves the array
    // unusable.
    m_flags.Assign(flags & ~PTRARY_INITIALISED);
    m_slots = nullptr;
    m_capacity = 0;
    m_cursor = 0;
    m_savedCursor = 0;
    if (capacity < 0) return -1;
    if (capacity == 0) {
        m_flags.Set(PTRARY_NOARRAY);
    } else {
        m_flags.Clear(PTRARY_NOARRAY);
        m_slots = KNEW void*[static_cast<size_t>(capacity)];
        if (!m_slots) return -1;
        for (int32_t i = 0; i < capacity; ++i) m_slots[i] = nullptr;
        m_capacity = capacity;
    }
    m_flags.Set(PTRARY_INITIALISED);
    return 0;
}

void PTRARY::Clear()
{
    if ((m_flags.Get() & (PTRARY_OWNS | PTRARY_INITIALISED)) == (PTRARY_OWNS | PTRARY_INITIALISED)) {
        for (int32_t i = 0; i < m_capacity; ++i) RemoveAt(i);
    }
    if (!(m_flags.Get() & PTRARY_NOARRAY)) delete[] m_slots;
    m_slots = nullptr;
    m_capacity = 0;
    m_cursor = 0;
    // Assign drops PTRARY_OWNS and sets PTRARY_NOARRAY, so the second Clear that Destroy triggers
    // through the destructor deletes nothing.
    m_flags.Assign(PTRARY_INITIALISED | PTRARY_NOARRAY);
}

void PTRARY::Destroy()
{
    Clear();
    delete this;
}

void PTRARY::DeleteElement(void* element) { ::operator delete(element); }

int32_t PTRARY::Add(void* element)
{
    if (!IsInitialised()) return -1;
    // Add(NULL) returns the index of an empty slot, but that slot stays empty.
    for (int32_t i = 0; i < m_capacity; ++i) {
        if (!m_slots[i]) {
            m_slots[i] = element;
            return i;
        }
    }
    return -1;
}

int16_t PTRARY::SetAt(int32_t index, void* element)
{
    if (!IsInitialised() || index < 0 || index >= m_capacity || m_slots[index]) return -1;
    m_slots[index] = element;
    return 0;
}

int16_t PTRARY::RemoveAt(int32_t index)
{
    if (!IsInitialised() || index < 0 || index >= m_capacity) return -1;
    void* element = m_slots[index];
    // Empty the slot first so that a DeleteElement that looks at the array sees it gone.
    m_slots[index] = nullptr;
    if (element && (m_flags.Get() & PTRARY_OWNS)) DeleteElement(element);
    return 0;
}

int16_t PTRARY::Remove(void* element)
{
    int32_t i = IndexOf(element);
    return i < 0 ? -1 : RemoveAt(i);
}

void* PTRARY::GetAt(int32_t index) const
{
    if (!IsInitialised() || index < 0 || index >= m_capacity) return nullptr;
    return m_slots[index];
}

int32_t PTRARY::IndexOf(const void* element) const
{
    if (!IsInitialised()) return -1;
    for (int32_t i = 0; i < m_capacity; ++i)
        if (m_slots[i] == element) return i;
    return -1;
}

int32_t PTRARY::Count() const
{
    if (!IsInitialised()) return -1;
    int32_t n = 0;
    for (int32_t i = 0; i < m_capacity; ++i)
        if (m_slots[i]) ++n;
    return n;
}

void* PTRARY::First()
{
    m_cursor = 0;
    return Next();
}

void* PTRARY::Next()
{
    if (m_capacity < 1 || !m_slots) return nullptr;
    while (m_cursor < m_capacity) {
        // The post-increment leaves the cursor past the returned slot, so removing that element
        // during a walk neither skips nor repeats anything.
        void* e = m_slots[m_cursor++];
        if (e) return e;
    }
    return nullptr;
}
