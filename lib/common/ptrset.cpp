/*
 * Holds the replaceable failure handler for the ENSURE checks, and PSET, a growable ordered array
 * of pointers. ENSURE_Fail hands the fixed message format, the condition text, the file and the
 * line to whichever handler is installed. The default handler does nothing, and
 * ENSURE_ReportAndExit is a handler that prints the message and ends the process. A PSET's first
 * used entries are its contents in order. Insertion and removal shift the tail with memmove, and
 * slots past used are kept NULL. Searches are linear except pset_bsearch, which needs the set
 * sorted in agreement with its comparator.
 */
#include "ptrset.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kEnsureFormat = "libtools ENSURE: `%s', %s - line %d";

void EnsureQuiet(const char*, const char*, const char*, int) {}

std::atomic<ENSURE_HANDLER> g_handler{EnsureQuiet};

bool Grow(PSET* set)
{
    // Capacity doubles from 32 (32, 64, 128, and so on). At 0x80000000 the doubled value wraps to
    // 0, fails the check, and the set stops growing.
    uint32_t cap = set->capacity ? set->capacity * 2 : 32;
    if (!VEK_ENSURE(cap > set->capacity)) return false;
    void** items = static_cast<void**>(std::realloc(set->items, sizeof(void*) * cap));
    if (!VEK_ENSURE(items != NULL)) return false;
    for (uint32_t i = set->capacity; i < cap; ++i) items[i] = nullptr;
    set->items = items;
    set->capacity = cap;
    return true;
}

// A set from pset_create has used 0 and capacity 0, so its first insert grows it to 32 slots.
bool IsFull(const PSET* set) { return static_cast<uint32_t>(set->used) == set->capacity; }

} // namespace

ENSURE_HANDLER ENSURE_SetHandler(ENSURE_HANDLER handler)
{
    // Installing NULL restores the quiet default, so the handler is never NULL when ENSURE_Fail
    // calls it.
    return g_handler.exchange(handler ? handler : EnsureQuiet);
}

void ENSURE_ReportAndExit(const char* format, const char* condition, const char* file, int line)
{
    std::fprintf(stderr, format, condition, file, line);
    std::fputc('\n', stderr);
    std::exit(EXIT_FAILURE);
}

void ENSURE_Fail(const char* condition, const char* file, int line)
{
    g_handler.load()(kEnsureFormat, condition, file, line);
}

PSET* pset_create()
{
    PSET* set = static_cast<PSET*>(std::calloc(1, sizeof(PSET)));
    if (!VEK_ENSURE(set != NULL)) return nullptr;
    return set;
}

void pset_destroy(PSET* set, PSET_FREE freeFn)
{
    if (!set) return;
    if (freeFn) {
        for (int32_t i = 0; i < set->used; ++i)
            if (set->items[i]) freeFn(set->items[i]);
    }
    std::free(set->items);
    std::free(set);
}

void* pset_get(PSET* set, int index)
{
    if (!VEK_ENSURE(set && index >= 0 && index < set->used)) return nullptr;
    return set->items[index];
}

void* pset_set(PSET* set, void* ptr, int index)
{
    if (!VEK_ENSURE(set && index >= 0 && index < set->used)) return nullptr;
    set->items[index] = ptr;
    return ptr;
}

void* pset_insert(PSET* set, void* ptr, int index)
{
    if (!VEK_ENSURE(set && index >= 0 && index <= set->used)) return nullptr;
    if (IsFull(set) && !Grow(set)) return nullptr;
    // Shifts entries index through used-1 up by one. With index equal to used, nothing moves and
    // the call is an append.
    std::memmove(set->items + index + 1, set->items + index, sizeof(void*) * static_cast<size_t>(set->used - index));
    set->items[index] = ptr;
    ++set->used;
    return ptr;
}

void* pset_append(PSET* set, void* ptr)
{
    if (!VEK_ENSURE(set != NULL)) return nullptr;
    return pset_insert(set, ptr, set->used);
}

void* pset_remove_at(PSET* set, int index)
{
    if (!VEK_ENSURE(set && index >= 0 && index < set->used)) return nullptr;
    void* ptr = set->items[index];
    std::memmove(set->items + index, set->items + index + 1, sizeof(void*) * static_cast<size_t>(set->used - index - 1));
    --set->used;
    set->items[set->used] = nullptr;
    return ptr;
}

int pset_find(PSET* set, const void* ptr)
{
    if (!set) return -1;
    for (int32_t i = 0; i < set->used; ++i)
        if (set->items[i] == ptr) return i;
    return -1;
}

int pset_find_if(PSET* set, PSET_PREDICATE pred, const void* arg)
{
    if (!set || !pred) return -1;
    for (int32_t i = 0; i < set->used; ++i)
        if (pred(set->items[i], arg) == 0) return i;
    return -1;
}

void* pset_remove(PSET* set, void* ptr)
{
    int i = pset_find(set, ptr);
    return i < 0 ? nullptr : pset_remove_at(set, i);
}

void* pset_remove_if(PSET* set, PSET_PREDICATE pred, const void* arg)
{
    int i = pset_find_if(set, pred, arg);
    return i < 0 ? nullptr : pset_remove_at(set, i);
}

int pset_bsearch(PSET* set, PSET_PREDICATE cmp, const void* key)
{
    if (!set || !cmp) return -1;
    // cmp(item, key) greater than 0 means the item lies after the key. With duplicates, any
    // matching index may come back.
    int lo = 0, hi = set->used - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int c = cmp(set->items[mid], key);
        if (c == 0) return mid;
        if (c > 0) {
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    return -1;
}

int pset_count(PSET* set) { return set ? set->used : 0; }

void pset_sort(PSET* set, PSET_COMPARE cmp)
{
    if (!set || !cmp || set->used < 2) return;
    // std::sort is not stable, so entries that compare equal may change order.
    std::sort(set->items, set->items + set->used, [cmp](void* a, void* b) { return cmp(a, b) < 0; });
}

PSET* pset_merge(PSET* dst, PSET* src, PSET_PREDICATE pred)
{
    if (!dst || !src) return dst;
    // Only the entries src had at the start, even when dst and src are the same set.
    const int32_t n = src->used;
    for (int32_t i = 0; i < n; ++i) {
        void* e = src->items[i];
        // With a NULL pred, pset_find_if always answers -1, so every entry of src is appended.
        if (pset_find_if(dst, pred, e) < 0) pset_append(dst, e);
    }
    return dst;
}

PSET* pset_split(const char* text, char delimiter)
{
    PSET* set = pset_create();
    if (!set || !text) return set;
    const char* p = text;
    while (*p) {
        while (*p && *p == delimiter) ++p;
        // Runs of delimiters are skipped, so splitting "a,,b," on ',' gives "a" and "b" and never
        // an empty token.
        if (!*p) break;
        const char* start = p;
        while (*p && *p != delimiter) ++p;
        size_t n = static_cast<size_t>(p - start);
        char* token = static_cast<char*>(std::malloc(n + 1));
        if (!VEK_ENSURE(token != NULL)) break;
        std::memcpy(token, start, n);
        token[n] = 0;
        // On failure the set keeps the tokens made so far. Each token is a malloc'd copy that the
        // caller owns.
        if (!pset_append(set, token)) {
            std::free(token);
            break;
        }
    }
    return set;
}

// Aggregate initialisation is positional, so this order must match the member order of
// PSET_FUNCTIONS.
const PSET_FUNCTIONS pset_functions = {
    pset_create, pset_destroy, pset_get,  pset_set,    pset_insert,   pset_append, pset_remove, pset_remove_at,
    pset_remove_if, pset_find, pset_find_if, pset_bsearch, pset_count, pset_sort, pset_merge, pset_split,
};
