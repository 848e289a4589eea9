#pragma once
// Memory tracking and the base library.
//
// Every block the program allocates goes through one tracking table that records its address,
// size and the source position of the call, keeps running totals and lists the blocks never freed.
// The global operators new and delete are routed into the table as well.
//
// Allocate with BL_GETMEM(size) / BL_FREEMEM(ptr), or `KNEW T(args)` and a plain `delete p`.
// The (line, file) form of new is noexcept: it returns null when the table is full or the heap
// is exhausted, so the caller's null check is valid. The plain operator new tracks only calls from
// the program's own code (the executable's code, not the shared libraries loaded beside it, which
// use the same process-wide operator), and never returns null: for other callers, before the table
// is initialised, after it has been freed, and when it is full it falls back to the untracked heap
// (it throws std::bad_alloc only when even that fails). Plain delete releases tracked and
// untracked blocks alike.
#include <cstddef>
#include <cstdint>
#include <new>

#include "kernel.h"
#include "mutx.h"

struct BL_MEMENTRY {
    void* address;          // null = entry free
    uint32_t size;
    uint32_t line;
    const char* file;       // constant text given by the caller (may be null)
};

struct BL_MEMINDEX;         // internal free-entry bitmap and pointer index

// The memory control block.
struct MEMCTRL {
    uint32_t flags;         // 1 = initialised
    uint32_t tableBytes;    // capacity * sizeof(entry)
    uint32_t getCount;      // successful allocations, never reset
    uint32_t freeCount;     // successful releases, never reset
    uint32_t current;       // sum of the sizes of the live blocks
    uint32_t peak;          // highest value `current` has reached
    BL_MEMENTRY* table;
    uint32_t lock;          // 0 free, 1 held: guards table, index and counters (held for a few dozen instructions)
    uint32_t used;          // blocks in use
    uint32_t capacity;      // number of entries
    BL_MEMINDEX* index;
    // Read on every allocation and release without the lock, so kept apart from the line the lock
    // and the counters share, which the holder writes: 1 while initialised (the flag word is
    // authoritative and looked at again under the lock), and where the index's slots lie, for
    // prefetching a slot before the lock is taken.
    alignas(64) uint32_t live;
    uint32_t hashMask;
    int32_t hashShift;
    const void* hashSlots;
};

enum : uint32_t { MEMCTRL_INITIALISED = 1 };

// Six words, in this order.
struct BL_MEMSTAT {
    uint32_t used;          // blocks in use
    uint32_t free;          // capacity - used
    uint32_t current;       // current bytes
    uint32_t getCount;
    uint32_t freeCount;
    uint32_t peak;
};

// Receives one formatted line per live block; its result is ignored.
typedef int (*BL_DUMPFUNC)(const char* line);

// Base library start and end: the default control block (8192 entries when entries < 1) and the
// file-handle table. 0 or -1.
int16_t BL_InitBaseLib(int32_t entries, int32_t unused = 0);
int16_t BL_InitBaseLibDefault();
int16_t BL_ExitBaseLib();
int16_t BL_ExitBaseLibDefault();

// ctrl == NULL means the default block. Initialising a block makes it the current one.
int16_t BL_InitMemSystem(MEMCTRL* ctrl, int32_t entries);
int16_t BL_FreeMemSystem(MEMCTRL* ctrl);
MEMCTRL* BL_GetMemControl();
void BL_SetMemControl(MEMCTRL* ctrl);

// Allocation and release through the current control block.
void* BL_DebugGetMem(size_t size, int line, const char* file);
void* BL_OrgGetMem(size_t size);
int16_t BL_DebugFreeMem(void* ptr, int line, const char* file);
int16_t BL_OrgFreeMem(void* ptr);
int16_t BL_FreeAllMem();
int16_t BL_GetMemStatistics(BL_MEMSTAT* stat);
// Line format: "%4ld LEN: %7ld LINE: %5lu FILE: %s ADR: 0x%lx".
int16_t BL_DumpMemBlocks(BL_DUMPFUNC callback);

#define BL_GETMEM(size) BL_DebugGetMem((size), __LINE__, __FILE__)
#define BL_FREEMEM(ptr) BL_DebugFreeMem((ptr), __LINE__, __FILE__)

// Tracked object creation with the source position: `T* p = KNEW T(args);` (null on failure),
// released with a plain `delete p`.
void* operator new(std::size_t size, int line, const char* file) noexcept;
void* operator new[](std::size_t size, int line, const char* file) noexcept;
void operator delete(void* ptr, int line, const char* file) noexcept;
void operator delete[](void* ptr, int line, const char* file) noexcept;
#define KNEW new (__LINE__, __FILE__)

void* DebugNew(size_t size, int line, const char* file);
void DebugDelete(void* ptr, int line, const char* file);

// Byte routines.
void BL_CopyMem(const void* source, void* destination, uint32_t count);
void BL_FillMem(void* destination, uint8_t byte, uint32_t count);
// A new tracked block with the first block followed by the second, or NULL. With freeInputs set
// both inputs are released after copying.
void* BL_ConcatMem(void* first, uint32_t firstLength, void* second, uint32_t secondLength, int freeInputs);

// Byte order: lsbFirst != 0 means least significant byte first.
uint16_t BL_GetWord(const void* bytes, int lsbFirst);
void BL_PutWord(void* bytes, uint16_t value, int lsbFirst);
uint32_t BL_GetLong(const void* bytes, int lsbFirst);
void BL_PutLong(void* bytes, uint32_t value, int lsbFirst);

// Index (0-based) of the lowest set bit; 0 when no bit is set.
uint16_t BL_LowestBit16(uint16_t value);
uint16_t BL_LowestBit32(uint32_t value);
