#pragma once
// Timed callbacks: a fixed table of registered callbacks, each with a data pointer, type and group
// masks and an optional timer. Some thread calls CALL_Dispatch regularly; it calls every entry that
// matches the dispatch masks and whose timer has run out, then removes one-shot entries and
// restarts the timers of the others.
//
// The list's lock is released while a callback (or a CALL_RemoveMatching test) runs, so a callback
// may register, remove or dispatch on the same list and other threads may register meanwhile.
//
// When the list removes an entry with its data it releases the data with the global operator
// delete, without running a destructor: hand it blocks from BL_GETMEM, or objects with nothing to
// destroy.
#include <cstdint>

#include "beid.h"
#include "mutx.h"
#include "timing.h"

// A callback's result: CALL_KEEP leaves the entry exactly as it was (a one-shot entry stays, an
// expired timer stays expired and fires again at the next dispatch).
enum : int32_t { CALL_KEEP = 2 };

typedef int32_t (*CALL_FUNC)(void* data);
// Returns 1 for an entry CALL_RemoveMatching should remove.
typedef int32_t (*CALL_TEST)(void* data, void* argument);

// Entry flags.
enum : uint32_t {
    CALL_REGISTERED = 1,
    CALL_ONESHOT = 2,       // removed after a call
    CALL_SUSPENDED = 16,    // never dispatched
    CALL_TIMED = 32,
    CALL_REPEATING = 64,
};

// Registration options.
enum : uint32_t {
    CALL_OPT_PERSISTENT = 4,   // not one-shot
    CALL_OPT_TIMED = 32,       // the timer starts with the period at registration
    CALL_OPT_REPEAT = 64,      // keep the period for restarts (with CALL_OPT_TIMED)
};

struct CALL_ENTRY {
    uint32_t flags = 0;
    uint32_t serial = 0;       // unique per registration: a refilled slot is told from the old one
    uint32_t id = 0;
    CALL_FUNC function = nullptr;
    void* data = nullptr;
    uint32_t registered = 0;   // tick of registration
    uint32_t period = 0;       // ms; 0 unless repeating
    TIMER timer;
    uint32_t typeMask = 0;
    uint32_t groupMask = 0;
};

struct call_ctrl {
    MUTX* mutex;
    CALL_ENTRY** entries;      // one per slot, NULL = free
    uint16_t capacity;
    uint32_t blockedTypes;
    uint32_t blockedGroups;
    BEID* ids;                 // the creator's; entry ids are drawn from it
};

// NULL after logging why.
call_ctrl* CALL_Create(uint16_t capacity, BEID* ids);
// Removes every entry (their ids go back to the BEID; their data is freed when freeData is set),
// deletes the mutex and frees the list. 0, or -1 when the mutex could not be deleted.
int16_t CALL_Destroy(call_ctrl* list, int freeData);
// Takes the lowest free slot. The new entry's id, or 0 when no slot is free, the entry cannot be
// allocated or no id is left (nothing is registered then).
uint32_t CALL_Register(call_ctrl* list, CALL_FUNC function, void* data, uint32_t periodMs, uint32_t options,
                       uint32_t typeMask, uint32_t groupMask);
// Removes an entry of the list: its id goes back, its data is freed when asked. 0, or -1 when the
// entry is not in the list.
int16_t CALL_Remove(call_ctrl* list, CALL_ENTRY* entry, int freeData);
CALL_ENTRY* CALL_FindById(call_ctrl* list, uint32_t id);
// Removes the entry with the id, freeing its data; 0, or -1 when there is none.
int16_t CALL_RemoveById(call_ctrl* list, uint32_t id);
// Calls test (data, argument) for every entry and removes, with its data, each one it answers 1
// for. Returns how many were removed.
int16_t CALL_RemoveMatching(call_ctrl* list, CALL_TEST test, void* argument);
// Or bits into / clear bits of the blocked group and type masks.
void CALL_Block(call_ctrl* list, uint32_t groupBits, uint32_t typeBits);
void CALL_Unblock(call_ctrl* list, uint32_t groupBits, uint32_t typeBits);
// Calls the due entries matching type and group; returns how many it called.
uint16_t CALL_Dispatch(call_ctrl* list, uint32_t type, uint32_t group);
