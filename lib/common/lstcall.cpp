/*
 * Keeps a fixed array of callback entries guarded by one mutex. Registration takes the lowest free
 * slot and gives the entry a BEID id and a process-wide serial. Dispatch and RemoveMatching
 * release the lock around user code. Afterwards they act on a slot only if it still holds the
 * entry, id and serial they saw. ListLock holds the mutex for a scope and can be released and
 * retaken within it. Destroy and RemoveMatching take the lock per slot, so other threads can get
 * in between slots.
 */
#include "lstcall.h"

#include <atomic>

#include "blmem.h"
#include "logsys.h"

namespace {

// The first registration gets serial 1; relaxed order suffices since only distinct values matter.
std::atomic<uint32_t> g_serial{0};

class ListLock {
public:
    // Counts as held only when MUTX_Lock returns 1; callers give up on any other result.
    explicit ListLock(call_ctrl* list) : m_mutex(list->mutex), m_held(MUTX_Lock(m_mutex, -1) == 1) {}
    ~ListLock() { Release(); }
    bool Held() const { return m_held; }
    void Release() {
        if (m_held) MUTX_Release(m_mutex);
        m_held = false;
    }
    // False when the lock cannot be retaken; callers then stop at once.
    bool Relock() {
        if (!m_held) m_held = MUTX_Lock(m_mutex, -1) == 1;
        return m_held;
    }
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;

private:
    MUTX* m_mutex;
    bool m_held;
};

// Empties a slot and releases its entry. Lock held.
void RemoveAt(call_ctrl* list, uint16_t slot, bool freeData) {
    // The id goes back to the BEID, the data is freed when asked, and the entry is deleted.
    CALL_ENTRY* entry = list->entries[slot];
    list->entries[slot] = nullptr;
    BEID_FreeId(list->ids, entry->id);
    if (freeData && entry->data) ::operator delete(entry->data);
    delete entry;
}

// What an entry was when the lock was given up.
struct Seen {
    const CALL_ENTRY* entry;
    uint32_t id;
    uint32_t serial;
};

Seen Remember(const CALL_ENTRY* entry) { return {entry, entry->id, entry->serial}; }

// The lock was given up while something ran: the slot counts only when it still holds the same
// entry with the same id. The entry may have been removed meanwhile and the slot refilled, even at
// the same address with the same (freed and redrawn) id; the serial tells that one apart.
bool StillThere(const call_ctrl* list, uint16_t slot, const Seen& seen) {
    const CALL_ENTRY* now = list->entries[slot];
    // An emptied slot reads NULL, which never equals the remembered non-null entry, so the
    // short-circuit keeps now from being read.
    return now == seen.entry && now->id == seen.id && now->serial == seen.serial;
}

// Compares pointers only: a pointer not in the list gives -1 and is never dereferenced.
int32_t SlotOf(const call_ctrl* list, const CALL_ENTRY* entry) {
    if (!entry) return -1;
    for (uint16_t i = 0; i < list->capacity; ++i) {
        if (list->entries[i] == entry) return i;
    }
    return -1;
}

int32_t SlotOfId(const call_ctrl* list, uint32_t id) {
    // Registered entries never have id 0.
    if (id == 0) return -1;
    for (uint16_t i = 0; i < list->capacity; ++i) {
        if (list->entries[i] && list->entries[i]->id == id) return i;
    }
    return -1;
}

} // namespace

call_ctrl* CALL_Create(uint16_t capacity, BEID* ids) {
    call_ctrl* list = KNEW call_ctrl;
    if (!list) {
        LOG_Write(nullptr, LOG_ERROR, "CALL: Cannot allocate call_ctrl.");
        return nullptr;
    }
    list->capacity = capacity;
    list->blockedTypes = 0;
    list->blockedGroups = 0;
    list->ids = ids;
    list->entries = nullptr;
    list->mutex = MUTX_Create(0);
    if (!list->mutex) {
        LOG_Write(nullptr, LOG_ERROR, "CALL: Cannot creae mutex.");
        delete list;
        return nullptr;
    }
    // Capacity 0 still allocates one pointer, so the allocation size is never zero.
    list->entries = static_cast<CALL_ENTRY**>(BL_GETMEM(sizeof(CALL_ENTRY*) * (capacity ? capacity : 1)));
    if (!list->entries) {
        LOG_Write(nullptr, LOG_ERROR, "CALL: Cannot create list.");
        MUTX_Delete(list->mutex);
        delete list;
        return nullptr;
    }
    for (uint16_t i = 0; i < capacity; ++i) list->entries[i] = nullptr;
    return list;
}

int16_t CALL_Destroy(call_ctrl* list, int freeData) {
    if (!list) return -1;
    // The lock is taken per slot: others get a chance between removals, and each slot is read
    // and emptied under one hold.
    for (uint16_t i = 0; i < list->capacity; ++i) {
        ListLock lock(list);
        // When the lock fails midway, -1 is returned with the earlier slots emptied and the list
        // still allocated.
        if (!lock.Held()) return -1;
        if (list->entries[i]) RemoveAt(list, i, freeData != 0);
    }
    int16_t result = MUTX_Delete(list->mutex) == 0 ? 0 : -1;
    BL_FREEMEM(list->entries);
    delete list;
    return result;
}

uint32_t CALL_Register(call_ctrl* list, CALL_FUNC function, void* data, uint32_t periodMs, uint32_t options,
                       uint32_t typeMask, uint32_t groupMask) {
    if (!list) return 0;
    ListLock lock(list);
    if (!lock.Held()) return 0;
    int32_t slot = -1;
    for (uint16_t i = 0; i < list->capacity; ++i) {
        if (!list->entries[i]) {
            slot = i;
            break;
        }
    }
    // A full list fails before anything is allocated.
    if (slot < 0) return 0;
    CALL_ENTRY* entry = KNEW CALL_ENTRY;
    if (!entry) return 0;
    entry->function = function;
    entry->data = data;
    entry->typeMask = typeMask;
    entry->groupMask = groupMask;
    // Drawn before the id, so a registration that fails for want of an id still uses up a serial.
    entry->serial = g_serial.fetch_add(1, std::memory_order_relaxed) + 1;
    entry->flags = CALL_REGISTERED;
    entry->registered = TIMING_GetTicks();
    if (options & CALL_OPT_TIMED) {
        entry->flags |= CALL_TIMED;
        // A timed entry without REPEAT keeps period 0, so a persistent one restarts with 0 after
        // each call.
        entry->timer.Start(periodMs);
        if (options & CALL_OPT_REPEAT) {
            entry->period = periodMs;
            entry->flags |= CALL_REPEATING;
        }
    }
    entry->id = BEID_GetId(list->ids);
    if (entry->id == 0) {
        // No id left: the caller is told it failed, so nothing may stay registered.
        delete entry;
        return 0;
    }
    if (!(options & CALL_OPT_PERSISTENT)) entry->flags |= CALL_ONESHOT;
    // The entry becomes visible only once it is complete.
    list->entries[slot] = entry;
    return entry->id;
}

int16_t CALL_Remove(call_ctrl* list, CALL_ENTRY* entry, int freeData) {
    if (!list) return -1;
    ListLock lock(list);
    if (!lock.Held()) return -1;
    int32_t slot = SlotOf(list, entry);
    if (slot < 0) return -1;
    RemoveAt(list, static_cast<uint16_t>(slot), freeData != 0);
    return 0;
}

CALL_ENTRY* CALL_FindById(call_ctrl* list, uint32_t id) {
    if (!list) return nullptr;
    ListLock lock(list);
    if (!lock.Held()) return nullptr;
    int32_t slot = SlotOfId(list, id);
    // The pointer is returned after the lock is released, so another thread may remove the entry
    // before the caller uses it.
    return slot < 0 ? nullptr : list->entries[slot];
}

int16_t CALL_RemoveById(call_ctrl* list, uint32_t id) {
    if (!list) return -1;
    ListLock lock(list);
    if (!lock.Held()) return -1;
    int32_t slot = SlotOfId(list, id);
    if (slot < 0) return -1;
    RemoveAt(list, static_cast<uint16_t>(slot), true);
    return 0;
}

int16_t CALL_RemoveMatching(call_ctrl* list, CALL_TEST test, void* argument) {
    if (!list || !test) return 0;
    int16_t removed = 0;
    for (uint16_t i = 0; i < list->capacity; ++i) {
        ListLock lock(list);
        if (!lock.Held()) break;
        CALL_ENTRY* entry = list->entries[i];
        if (!entry) continue;
        Seen seen = Remember(entry);
        // The data is taken while locked, so the test can run on it with the lock released.
        void* data = entry->data;
        lock.Release();
        int32_t verdict = test(data, argument);
        if (!lock.Relock()) break;
        // Only a verdict of 1 removes the entry. An entry removed or replaced during the test is
        // left alone and not counted.
        if (verdict == 1 && StillThere(list, i, seen)) {
            RemoveAt(list, i, true);
            ++removed;
        }
    }
    return removed;
}

void CALL_Block(call_ctrl* list, uint32_t groupBits, uint32_t typeBits) {
    if (!list) return;
    ListLock lock(list);
    if (!lock.Held()) return;
    list->blockedGroups |= groupBits;
    list->blockedTypes |= typeBits;
}

void CALL_Unblock(call_ctrl* list, uint32_t groupBits, uint32_t typeBits) {
    if (!list) return;
    ListLock lock(list);
    if (!lock.Held()) return;
    list->blockedGroups &= ~groupBits;
    list->blockedTypes &= ~typeBits;
}

uint16_t CALL_Dispatch(call_ctrl* list, uint32_t type, uint32_t group) {
    if (!list) return 0;
    ListLock lock(list);
    if (!lock.Held()) return 0;
    // Any overlap with a blocked group or type bit stops the whole dispatch.
    if ((list->blockedGroups & group) || (list->blockedTypes & type)) return 0;
    uint16_t called = 0;
    // The scan resumes at the next slot after each callback. Entries a callback registers into
    // earlier slots wait for the next dispatch; ones in later slots may run in this one.
    for (uint16_t i = 0; i < list->capacity; ++i) {
        CALL_ENTRY* entry = list->entries[i];
        if (!entry || (entry->flags & CALL_SUSPENDED)) continue;
        if (!(entry->groupMask & group) || !(entry->typeMask & type)) continue;
        // An untimed entry is due at every matching dispatch.
        if ((entry->flags & CALL_TIMED) && !entry->timer.IsExpired()) continue;

        Seen seen = Remember(entry);
        CALL_FUNC function = entry->function;
        void* data = entry->data;
        lock.Release();
        int32_t result = 0;
        // An entry without a function is not counted, but it is still removed or restarted as if
        // it had returned 0.
        if (function) {
            result = function(data);
            ++called;
        }
        // Returns the calls made so far when the lock cannot be retaken.
        if (!lock.Relock()) return called;
        // The callback (or another thread) may have removed the entry meanwhile.
        if (result == CALL_KEEP || !StillThere(list, i, seen)) continue;
        // Any result other than CALL_KEEP removes a one-shot entry with its data; any other
        // entry's timer restarts with its period.
        if (entry->flags & CALL_ONESHOT) RemoveAt(list, i, true);
        else entry->timer.Start(entry->period);
    }
    return called;
}
