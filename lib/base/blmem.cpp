#include "blmem.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <sched.h>

#include "blerror.h"
#include "blfile.h"

// The table keeps the observable rules of a plain array searched from entry 0 (the lowest free
// entry is taken, dumps list blocks in table order), but finds that entry through a hierarchical
// bitmap of free entries and finds a block's entry through a hash index from pointer to entry, so
// allocation and release cost the same whatever the number of live blocks. The control block's
// lock guards entries, bitmap, index and counters; the heap calls happen outside it.
struct BL_MEMINDEX {
    // The slot holds all a release needs (the pointer, its entry, its size), so that finding a
    // block costs one cache line and not a second, dependent one in the table.
    struct Slot {
        const void* ptr;  // null = slot unused
        uint32_t entry;
        uint32_t size;
    };
    int levels;
    uint32_t words[8];    // words per bitmap level; the top level has one word
    uint64_t* bits[8];    // level 0: one bit per entry (1 = free); level k+1: one bit per word of level k (1 = any free)
    Slot* slots;          // open addressing, linear probing, at most half full
    uint32_t mask;
    int shift;
};

namespace {

uint32_t HashOf(const void* p) {
    return static_cast<uint32_t>((static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)) * 0x9E3779B97F4A7C15ull) >> 32);
}

uint32_t HomeOf(const BL_MEMINDEX* ix, uint32_t hash) { return (hash >> ix->shift) & ix->mask; }

// Every entry free, nothing indexed.
void IndexClear(BL_MEMINDEX* ix, uint32_t capacity) {
    for (int l = 0; l < ix->levels; ++l) std::memset(ix->bits[l], 0, ix->words[l] * sizeof(uint64_t));
    uint32_t n = capacity;  // bits past the capacity stay clear
    for (int l = 0; l < ix->levels; ++l) {
        uint64_t* b = ix->bits[l];
        for (uint32_t w = 0; w < n / 64; ++w) b[w] = ~0ull;
        if (n % 64) b[n / 64] = (1ull << (n % 64)) - 1;
        n = ix->words[l];
    }
    std::memset(ix->slots, 0, (static_cast<size_t>(ix->mask) + 1) * sizeof(BL_MEMINDEX::Slot));
}

void IndexDestroy(BL_MEMINDEX* ix) {
    if (!ix) return;
    for (int l = 0; l < ix->levels; ++l) std::free(ix->bits[l]);
    std::free(ix->slots);
    std::free(ix);
}

BL_MEMINDEX* IndexCreate(uint32_t capacity) {
    BL_MEMINDEX* ix = static_cast<BL_MEMINDEX*>(std::calloc(1, sizeof(BL_MEMINDEX)));
    if (!ix) return nullptr;
    uint32_t n = capacity;
    do {
        n = (n + 63) / 64;
        ix->words[ix->levels++] = n;
    } while (n > 1);
    bool ok = true;
    for (int l = 0; l < ix->levels && ok; ++l) {
        ix->bits[l] = static_cast<uint64_t*>(std::malloc(ix->words[l] * sizeof(uint64_t)));
        ok = ix->bits[l] != nullptr;
    }
    uint64_t size = 16;
    int bitsUsed = 4;
    while (size < 2ull * capacity) {
        size <<= 1;
        ++bitsUsed;
    }
    ix->mask = static_cast<uint32_t>(size - 1);
    ix->shift = 32 - bitsUsed;
    if (ok) ix->slots = static_cast<BL_MEMINDEX::Slot*>(std::malloc(size * sizeof(BL_MEMINDEX::Slot)));
    if (!ok || !ix->slots) {
        IndexDestroy(ix);
        return nullptr;
    }
    IndexClear(ix, capacity);
    return ix;
}

// The lowest free entry, or -1.
int64_t FindFree(const BL_MEMINDEX* ix) {
    int top = ix->levels - 1;
    if (ix->bits[top][0] == 0) return -1;
    uint64_t pos = 0;
    for (int l = top; l >= 0; --l) pos = pos * 64 + static_cast<uint64_t>(__builtin_ctzll(ix->bits[l][pos]));
    return static_cast<int64_t>(pos);
}

void MarkUsed(BL_MEMINDEX* ix, uint32_t entry) {
    uint32_t pos = entry;
    for (int l = 0; l < ix->levels; ++l) {
        uint64_t& w = ix->bits[l][pos / 64];
        w &= ~(1ull << (pos % 64));
        if (w != 0) return;
        pos /= 64;
    }
}

void MarkFree(BL_MEMINDEX* ix, uint32_t entry) {
    uint32_t pos = entry;
    for (int l = 0; l < ix->levels; ++l) {
        uint64_t& w = ix->bits[l][pos / 64];
        bool wasEmpty = w == 0;
        w |= 1ull << (pos % 64);
        if (!wasEmpty) return;
        pos /= 64;
    }
}

uint32_t HomeOfPointer(const BL_MEMINDEX* ix, const void* p) { return HomeOf(ix, HashOf(p)); }

// The slot holding the pointer, or -1.
int64_t HashFind(const BL_MEMINDEX* ix, const void* p) {
    uint32_t i = HomeOfPointer(ix, p);
    for (;;) {
        const void* q = ix->slots[i].ptr;
        if (q == p) return i;
        if (!q) return -1;
        i = (i + 1) & ix->mask;
    }
}

void HashInsert(BL_MEMINDEX* ix, const void* p, uint32_t entry, uint32_t size) {
    uint32_t i = HomeOfPointer(ix, p);
    while (ix->slots[i].ptr) i = (i + 1) & ix->mask;
    ix->slots[i] = BL_MEMINDEX::Slot{p, entry, size};
}

// Removes a slot, moving later members of the probe run back so that no search stops early.
void HashErase(BL_MEMINDEX* ix, uint32_t i) {
    for (;;) {
        ix->slots[i].ptr = nullptr;
        uint32_t j = i;
        for (;;) {
            j = (j + 1) & ix->mask;
            if (!ix->slots[j].ptr) return;
            uint32_t home = HomeOfPointer(ix, ix->slots[j].ptr);
            bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (!stays) break;
        }
        ix->slots[i] = ix->slots[j];
        i = j;
    }
}

// ---- the table's lock ---------------------------------------------------------------------------
// Held for a few dozen instructions. It is given back with a plain store rather than an atomic
// read-modify-write: such an instruction would wait until the section's stores (the released
// entry, the index slot, often cache misses) have reached the cache, while a plain store lets them
// complete as the caller goes on to the heap. Waiters watch the word with reads only (so they do
// not pull the line away from the holder), back off, and after a long wait give the processor
// away, for a holder that was descheduled.

inline void CpuPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

__attribute__((noinline)) void LockTableSlow(MEMCTRL* c) {
    unsigned pause = 1;
    for (unsigned spent = 0;;) {
        if (__atomic_load_n(&c->lock, __ATOMIC_RELAXED) == 0 && __atomic_exchange_n(&c->lock, 1u, __ATOMIC_ACQUIRE) == 0)
            return;
        if (spent < 32768) {
            for (unsigned k = 0; k < pause; ++k) CpuPause();
            spent += pause;
            if (pause < 256) pause <<= 1;
        } else {
            sched_yield();
        }
    }
}

inline void LockTable(MEMCTRL* c) {
    if (__atomic_exchange_n(&c->lock, 1u, __ATOMIC_ACQUIRE) != 0) LockTableSlow(c);
}

inline void UnlockTable(MEMCTRL* c) { __atomic_store_n(&c->lock, 0u, __ATOMIC_RELEASE); }

// ---- table ----------------------------------------------------------------------------------

const char* const kArea = "BASELIB MEM";
const int kNewLine = 40;
const char* const kNewFile = "NEWDEL";

// Apart on their own cache lines: every allocation reads the current pointer and writes the
// default block's lock and counters.
alignas(64) MEMCTRL g_default{};
alignas(64) std::atomic<MEMCTRL*> g_current{&g_default};

// Initialised control blocks, so that a plain delete finds a block made while another block was
// current.
std::mutex g_registryLock;
MEMCTRL* g_registry[16];
std::atomic<int> g_registryCount{0};

bool IsInit(const MEMCTRL* c) { return (__atomic_load_n(&c->flags, __ATOMIC_ACQUIRE) & MEMCTRL_INITIALISED) != 0; }

// The same, from the word on the read-mostly line: for the checks before the lock is taken.
bool IsLive(const MEMCTRL* c) { return __atomic_load_n(&c->live, __ATOMIC_ACQUIRE) != 0; }

enum class Fail { None, NotInit, NoEntry, NoHeap, NotFound };

void Report(Fail why, const char* function, size_t size = 0, int64_t entry = 0) {
    BL_SetErrorLocation(kArea, nullptr, function);
    switch (why) {
    case Fail::NotInit: SendBasicErrorMsg(BLERR_ERROR, 4, 14, 40, 29, 46); break;
    case Fail::NoEntry: SendBasicErrorMsg(BLERR_ERROR, 4, 30, 14, 15, 28); break;
    case Fail::NoHeap:
        BL_SetErrorData("SIZE: %ld ID: %d", static_cast<long>(size), static_cast<int>(entry));
        SendDataErrorMsg(BLERR_ERROR, 4, 27, 3, 35, 14);
        break;
    case Fail::NotFound: SendBasicErrorMsg(BLERR_ERROR, 4, 14, 15, 29, 24); break;
    case Fail::None: break;
    }
}

// Starts fetching the index slot where a look-up of the pointer begins. Reads only the control
// block's copy of the index geometry, which stays readable even while the table is being ended.
inline void PrefetchSlot(const MEMCTRL* c, const void* p) {
    const char* slots = static_cast<const char*>(__atomic_load_n(&c->hashSlots, __ATOMIC_RELAXED));
    if (!slots) return;
    uint32_t mask = __atomic_load_n(&c->hashMask, __ATOMIC_RELAXED);
    int shift = __atomic_load_n(&c->hashShift, __ATOMIC_RELAXED);
    __builtin_prefetch(slots + static_cast<size_t>((HashOf(p) >> shift) & mask) * sizeof(BL_MEMINDEX::Slot), 1);
}

// One allocation or release as carried out under the lock: the caller fills the request, Apply
// the result. On failure `why` and `entry` tell the caller what to report
// (reported outside the lock, since the error output may allocate or log).
struct Op {
    bool release;
    bool withPosition;
    int line;
    const char* file;
    void* p;        // the new block (null when the heap had none), or the block to release
    size_t size;
    Fail why;
    int64_t entry;
};

// With the lock held. The block's flag is looked at again: the table may have been ended since
// the caller looked.
void Apply(MEMCTRL* c, Op& op) {
    op.why = Fail::None;
    if (!IsInit(c)) {
        op.why = Fail::NotInit;
        return;
    }
    BL_MEMINDEX* ix = c->index;
    if (op.release) {
        int64_t slot = HashFind(ix, op.p);
        if (slot < 0) {
            op.why = Fail::NotFound;
            return;
        }
        uint32_t i = ix->slots[slot].entry;
        BL_MEMENTRY& e = c->table[i];
        c->current -= ix->slots[slot].size;
        e.address = nullptr;
        e.size = 0;
        MarkFree(ix, i);
        HashErase(ix, static_cast<uint32_t>(slot));
        --c->used;
        ++c->freeCount;
        return;
    }
    int64_t i = FindFree(ix);
    if (i < 0) {
        op.why = Fail::NoEntry;
        return;
    }
    if (!op.p) {
        op.why = Fail::NoHeap;
        op.entry = i;
        return;
    }
    BL_MEMENTRY& e = c->table[i];
    e.address = op.p;
    e.size = static_cast<uint32_t>(op.size);
    if (op.withPosition) {
        e.line = static_cast<uint32_t>(op.line);
        e.file = op.file;
    }
    MarkUsed(ix, static_cast<uint32_t>(i));
    HashInsert(ix, op.p, static_cast<uint32_t>(i), static_cast<uint32_t>(op.size));
    ++c->used;
    ++c->getCount;
    c->current += static_cast<uint32_t>(op.size);
    if (c->current > c->peak) c->peak = c->current;
}

// Carries out the operation under the control block's lock.
void Run(MEMCTRL* c, Op& op) {
    LockTable(c);
    Apply(c, op);
    UnlockTable(c);
}

// The heap call happens outside the lock; the entry is taken under it.
void* TrackedGet(MEMCTRL* c, size_t size, bool withPosition, int line, const char* file, Fail* why,
                 int64_t* entry) {
    if (!IsLive(c)) {
        *why = Fail::NotInit;
        return nullptr;
    }
    Op op{false, withPosition, line, file, size <= UINT32_MAX ? std::malloc(size ? size : 1) : nullptr, size, Fail::None, 0};
    PrefetchSlot(c, op.p);
    Run(c, op);
    if (op.why == Fail::None) return op.p;
    std::free(op.p);
    *why = op.why;
    *entry = op.entry;
    return nullptr;
}

// True when the block was in the table and is now released.
bool TrackedFree(MEMCTRL* c, void* p) {
    if (!IsLive(c)) return false;
    // Both look-ups that follow usually miss the cache: the index slot, and the heap's own record
    // just before the block, which the heap reads when it takes the block back. Started together
    // they overlap. (A prefetch never faults, whatever the pointer.)
    PrefetchSlot(c, p);
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(p) - 16), 1);
    Op op{true, false, 0, nullptr, p, 0, Fail::None, 0};
    Run(c, op);
    if (op.why != Fail::None) return false;
    std::free(p);
    return true;
}

void* GetMem(size_t size, bool withPosition, int line, const char* file, const char* function) {
    Fail why = Fail::None;
    int64_t entry = 0;
    void* p = TrackedGet(g_current.load(std::memory_order_acquire), size, withPosition, line, file, &why, &entry);
    if (!p) Report(why, function, size, entry);
    return p;
}

int16_t FreeMem(void* p, const char* function) {
    MEMCTRL* c = g_current.load(std::memory_order_acquire);
    if (!IsLive(c)) {
        Report(Fail::NotInit, function);
        return -1;
    }
    if (!p) return 0;
    if (!TrackedFree(c, p)) {
        Report(Fail::NotFound, function);
        return -1;
    }
    return 0;
}

int16_t FreeAll(MEMCTRL* c, const char* function) {
    if (!IsInit(c)) {
        Report(Fail::NotInit, function);
        return -1;
    }
    LockTable(c);
    for (uint32_t i = 0; i < c->capacity; ++i) {
        BL_MEMENTRY& e = c->table[i];
        if (e.address) {
            // Blocks of the plain operator new belong to the standard library and to other
            // libraries of the process (a graphics driver, the test framework), which still hold
            // them and free them later through operator delete: the table forgets them, their
            // owners keep them. Everything the program allocated with its position is freed.
            if (e.file != kNewFile) std::free(e.address);
            e.address = nullptr;
            e.size = 0;
        }
    }
    IndexClear(c->index, c->capacity);
    c->used = 0;
    c->current = 0;
    UnlockTable(c);
    return 0;
}

void Register(MEMCTRL* c) {
    std::lock_guard<std::mutex> lock(g_registryLock);
    for (MEMCTRL*& r : g_registry) {
        if (!r) {
            r = c;
            g_registryCount.fetch_add(1, std::memory_order_acq_rel);
            return;
        }
    }
}

void Unregister(MEMCTRL* c) {
    std::lock_guard<std::mutex> lock(g_registryLock);
    for (MEMCTRL*& r : g_registry) {
        if (r == c) {
            r = nullptr;
            g_registryCount.fetch_sub(1, std::memory_order_acq_rel);
            return;
        }
    }
}

// The program's own machine code, as the linker lays it out: everything from the start of the
// executable's image to the end of its code. The program's libraries are static, so this is all
// of our code, and nothing of the shared libraries (the C++ run-time, SDL, the graphics driver).
extern "C" {
extern const char __executable_start[];
extern const char etext[];
}

// Whether a return address lies in the program's own code. Only those callers are tracked by the
// plain operator new: libraries loaded beside the program (a graphics driver and its compiler, the
// C++ run-time's own objects) allocate through the same process-wide operator, and their blocks
// are neither the program's to count nor to list as leaks.
bool CalledByProgram(const void* returnAddress) {
    uintptr_t a = reinterpret_cast<uintptr_t>(returnAddress);
    return a >= reinterpret_cast<uintptr_t>(__executable_start) && a < reinterpret_cast<uintptr_t>(etext);
}

// Plain new: tracked when the program's own code asks and the table can take it, else the
// untracked heap.
void* PlainNew(size_t size, const void* caller) {
    MEMCTRL* c = g_current.load(std::memory_order_acquire);
    if (IsLive(c) && CalledByProgram(caller)) {
        Fail why = Fail::None;
        int64_t entry = 0;
        void* p = TrackedGet(c, size, true, kNewLine, kNewFile, &why, &entry);
        if (p) return p;
        Report(why, "BL_DebugGetMem", size, entry);
    }
    return std::malloc(size ? size : 1);
}

void* PositionNew(size_t size, int line, const char* file) {
    MEMCTRL* c = g_current.load(std::memory_order_acquire);
    if (!IsLive(c)) return std::malloc(size ? size : 1);
    return GetMem(size, true, line, file, "BL_DebugGetMem");
}

void PlainDelete(void* p) {
    if (!p) return;
    MEMCTRL* c = g_current.load(std::memory_order_acquire);
    bool currentInit = IsLive(c);
    if (currentInit && TrackedFree(c, p)) return;
    if (g_registryCount.load(std::memory_order_acquire) > (currentInit ? 1 : 0)) {
        std::lock_guard<std::mutex> lock(g_registryLock);
        for (MEMCTRL* r : g_registry) {
            if (r && r != c && TrackedFree(r, p)) return;
        }
    }
    // Made before the table existed, or while it was full.
    std::free(p);
}

} // namespace

// ---- base library -------------------------------------------------------------------------------

int16_t BL_InitBaseLib(int32_t entries, int32_t) {
    if (BL_InitMemSystem(nullptr, entries) != 0) return -1;
    if (InitBL() != 0) return -1;
    return 0;
}

int16_t BL_InitBaseLibDefault() { return BL_InitBaseLib(8192); }

int16_t BL_ExitBaseLib() {
    FreeBL(nullptr);
    return BL_FreeMemSystem(nullptr) != 0 ? -1 : 0;
}

int16_t BL_ExitBaseLibDefault() { return BL_ExitBaseLib(); }

int16_t BL_InitMemSystem(MEMCTRL* ctrl, int32_t entries) {
    MEMCTRL* c = ctrl ? ctrl : &g_default;
    g_current.store(c, std::memory_order_release);
    if (IsInit(c)) return -1;  // already running: not set up a second time
    uint32_t n = entries < 1 ? 8192u : static_cast<uint32_t>(entries);
    c->lock = 0;
    // calloc clears all words of every entry, so untracked-position entries never show garbage.
    c->table = n <= (1u << 26) ? static_cast<BL_MEMENTRY*>(std::calloc(n, sizeof(BL_MEMENTRY))) : nullptr;
    c->index = c->table ? IndexCreate(n) : nullptr;
    if (!c->table || !c->index) {
        std::free(c->table);
        c->table = nullptr;
        BL_SetErrorLocation(kArea, nullptr, "BL_InitMemSystem");
        SendBasicErrorMsg(BLERR_ERROR, 3, 30, 35, 83);
        return -1;
    }
    __atomic_store_n(&c->hashMask, c->index->mask, __ATOMIC_RELAXED);
    __atomic_store_n(&c->hashShift, c->index->shift, __ATOMIC_RELAXED);
    __atomic_store_n(&c->hashSlots, static_cast<const void*>(c->index->slots), __ATOMIC_RELAXED);
    c->tableBytes = n * static_cast<uint32_t>(sizeof(BL_MEMENTRY));
    c->capacity = n;
    c->used = 0;
    c->current = 0;
    c->peak = 0;
    c->getCount = 0;
    c->freeCount = 0;
    __atomic_store_n(&c->flags, c->flags | MEMCTRL_INITIALISED, __ATOMIC_RELEASE);
    __atomic_store_n(&c->live, 1u, __ATOMIC_RELEASE);
    Register(c);
    return 0;
}

int16_t BL_FreeMemSystem(MEMCTRL* ctrl) {
    MEMCTRL* c = ctrl ? ctrl : &g_default;
    g_current.store(c, std::memory_order_release);
    if (!IsInit(c)) return 0;
    Unregister(c);
    __atomic_store_n(&c->live, 0u, __ATOMIC_RELEASE);
    int16_t result = FreeAll(c, "BL_FreeAllMem");
    LockTable(c);
    __atomic_store_n(&c->flags, c->flags & ~MEMCTRL_INITIALISED, __ATOMIC_RELEASE);
    UnlockTable(c);
    std::free(c->table);
    c->table = nullptr;
    __atomic_store_n(&c->hashSlots, static_cast<const void*>(nullptr), __ATOMIC_RELAXED);
    IndexDestroy(c->index);
    c->index = nullptr;
    return result != 0 ? -1 : 0;
}

MEMCTRL* BL_GetMemControl() { return g_current.load(std::memory_order_acquire); }

void BL_SetMemControl(MEMCTRL* ctrl) { g_current.store(ctrl ? ctrl : &g_default, std::memory_order_release); }

void* BL_DebugGetMem(size_t size, int line, const char* file) {
    return GetMem(size, true, line, file, "BL_DebugGetMem");
}

void* BL_OrgGetMem(size_t size) { return GetMem(size, false, 0, nullptr, "BL_OrgGetMem"); }

int16_t BL_DebugFreeMem(void* ptr, int, const char*) { return FreeMem(ptr, "BL_DebugFreeMem"); }

int16_t BL_OrgFreeMem(void* ptr) { return FreeMem(ptr, "BL_OrgFreeMem"); }

int16_t BL_FreeAllMem() { return FreeAll(g_current.load(std::memory_order_acquire), "BL_FreeAllMem"); }

int16_t BL_GetMemStatistics(BL_MEMSTAT* stat) {
    if (!stat) return -1;
    MEMCTRL* c = g_current.load(std::memory_order_acquire);
    bool init = IsInit(c);
    if (init) LockTable(c);
    stat->used = c->used;
    stat->free = c->capacity - c->used;
    stat->current = c->current;
    stat->getCount = c->getCount;
    stat->freeCount = c->freeCount;
    stat->peak = c->peak;
    if (init) UnlockTable(c);
    return 0;
}

int16_t BL_DumpMemBlocks(BL_DUMPFUNC callback) {
    MEMCTRL* c = g_current.load(std::memory_order_acquire);
    if (!callback || !IsInit(c)) return 0;
    // Take a snapshot under the lock and hand the lines out after it: the callback logs, and may
    // allocate.
    struct Item {
        uint32_t index;
        BL_MEMENTRY entry;
    };
    LockTable(c);
    uint32_t count = c->used;
    Item* items = static_cast<Item*>(std::malloc((count ? count : 1) * sizeof(Item)));
    uint32_t n = 0;
    if (items) {
        for (uint32_t i = 0; i < c->capacity && n < count; ++i) {
            if (c->table[i].address) items[n++] = Item{i, c->table[i]};
        }
    }
    UnlockTable(c);
    if (!items) return -1;
    char line[512];
    for (uint32_t k = 0; k < n; ++k) {
        const BL_MEMENTRY& e = items[k].entry;
        std::snprintf(line, sizeof line, "%4ld LEN: %7ld LINE: %5lu FILE: %s ADR: 0x%lx", static_cast<long>(items[k].index),
                      static_cast<long>(e.size), static_cast<unsigned long>(e.line), e.file ? e.file : "(unknown)",
                      static_cast<unsigned long>(reinterpret_cast<uintptr_t>(e.address)));
        callback(line);
    }
    std::free(items);
    return 0;
}

// ---- operators --------------------------------------------------------------------------------

void* DebugNew(size_t size, int line, const char* file) { return PositionNew(size, line, file); }

void DebugDelete(void* ptr, int line, const char* file) { BL_DebugFreeMem(ptr, line, file); }

void* operator new(std::size_t size, int line, const char* file) noexcept { return PositionNew(size, line, file); }
void* operator new[](std::size_t size, int line, const char* file) noexcept { return PositionNew(size, line, file); }
void operator delete(void* ptr, int, const char*) noexcept { PlainDelete(ptr); }
void operator delete[](void* ptr, int, const char*) noexcept { PlainDelete(ptr); }

// Each plain form looks at its own return address: that is the code that asked for the block.
__attribute__((noinline)) void* operator new(std::size_t size) {
    void* p = PlainNew(size, __builtin_return_address(0));
    if (!p) throw std::bad_alloc();
    return p;
}
__attribute__((noinline)) void* operator new[](std::size_t size) {
    void* p = PlainNew(size, __builtin_return_address(0));
    if (!p) throw std::bad_alloc();
    return p;
}
__attribute__((noinline)) void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return PlainNew(size, __builtin_return_address(0));
}
__attribute__((noinline)) void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return PlainNew(size, __builtin_return_address(0));
}
void operator delete(void* ptr) noexcept { PlainDelete(ptr); }
void operator delete[](void* ptr) noexcept { PlainDelete(ptr); }
void operator delete(void* ptr, std::size_t) noexcept { PlainDelete(ptr); }
void operator delete[](void* ptr, std::size_t) noexcept { PlainDelete(ptr); }
void operator delete(void* ptr, const std::nothrow_t&) noexcept { PlainDelete(ptr); }
void operator delete[](void* ptr, const std::nothrow_t&) noexcept { PlainDelete(ptr); }

// ---- byte routines ------------------------------------------------------------------------------

void BL_CopyMem(const void* source, void* destination, uint32_t count) {
    if (count && source && destination) std::memmove(destination, source, count);
}

void BL_FillMem(void* destination, uint8_t byte, uint32_t count) {
    if (count && destination) std::memset(destination, byte, count);
}

void* BL_ConcatMem(void* first, uint32_t firstLength, void* second, uint32_t secondLength, int freeInputs) {
    uint8_t* block = static_cast<uint8_t*>(BL_GETMEM(static_cast<size_t>(firstLength) + secondLength));
    if (!block) return nullptr;
    BL_CopyMem(first, block, firstLength);
    BL_CopyMem(second, block + firstLength, secondLength);
    if (freeInputs) {
        BL_FREEMEM(first);
        BL_FREEMEM(second);
    }
    return block;
}

uint16_t BL_GetWord(const void* bytes, int lsbFirst) {
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    return lsbFirst ? static_cast<uint16_t>(b[0] | (b[1] << 8)) : static_cast<uint16_t>((b[0] << 8) | b[1]);
}

void BL_PutWord(void* bytes, uint16_t value, int lsbFirst) {
    uint8_t* b = static_cast<uint8_t*>(bytes);
    uint8_t lo = static_cast<uint8_t>(value & 0xFF), hi = static_cast<uint8_t>(value >> 8);
    b[0] = lsbFirst ? lo : hi;
    b[1] = lsbFirst ? hi : lo;
}

uint32_t BL_GetLong(const void* bytes, int lsbFirst) {
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    uint32_t w0 = BL_GetWord(b, lsbFirst), w1 = BL_GetWord(b + 2, lsbFirst);
    return lsbFirst ? (w1 << 16) | w0 : (w0 << 16) | w1;
}

void BL_PutLong(void* bytes, uint32_t value, int lsbFirst) {
    uint8_t* b = static_cast<uint8_t*>(bytes);
    uint16_t lo = static_cast<uint16_t>(value & 0xFFFF), hi = static_cast<uint16_t>(value >> 16);
    BL_PutWord(b, lsbFirst ? lo : hi, lsbFirst);
    BL_PutWord(b + 2, lsbFirst ? hi : lo, lsbFirst);
}

uint16_t BL_LowestBit16(uint16_t value) { return value ? static_cast<uint16_t>(__builtin_ctz(value)) : 0; }

uint16_t BL_LowestBit32(uint32_t value) { return value ? static_cast<uint16_t>(__builtin_ctz(value)) : 0; }
