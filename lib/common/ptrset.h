#pragma once
// The pointer set: a growable array of pointers, and the check hook of the utility set
// (pointer set, hash table, line reader). These routines allocate from the run-time heap
// (malloc/free) directly, not through tracked memory.
#include <cstdint>

// ---- check hook -------------------------------------------------------------------------------

// Called when an internal check fails, with the format "libtools ENSURE: `%s', %s - line %d" and
// its three values: the failed condition, the source file and the line.
typedef void (*ENSURE_HANDLER)(const char* format, const char* condition, const char* file, int line);

// Installs a hook (NULL restores the default, which does nothing); returns the previous one.
ENSURE_HANDLER ENSURE_SetHandler(ENSURE_HANDLER handler);
// A hook that prints the text and a line feed to the error stream and ends the program.
void ENSURE_ReportAndExit(const char* format, const char* condition, const char* file, int line);
// Reports a failed check through the installed hook.
void ENSURE_Fail(const char* condition, const char* file, int line);

// True when the condition holds; otherwise reports it and gives false.
#define VEK_ENSURE(cond) ((cond) ? true : (ENSURE_Fail(#cond, __FILE__, __LINE__), false))

// ---- pointer set ------------------------------------------------------------------------------

struct PSET {
    int32_t used;       // pointers in use
    uint32_t capacity;  // size of the array; entries from `used` on are NULL
    void** items;       // NULL until the first insertion
};

// Predicates and comparisons work like comparisons: 0 means "matches" / "equal".
typedef int (*PSET_PREDICATE)(const void* entry, const void* arg);
// For pset_sort: the two entries themselves (not pointers to them); negative, 0 or positive.
typedef int (*PSET_COMPARE)(const void* a, const void* b);
typedef void (*PSET_FREE)(void* entry);

PSET* pset_create();
// Calls freeFn (when given) on every non-NULL entry, then frees the array and the set.
void pset_destroy(PSET* set, PSET_FREE freeFn);
// Entry at index 0..used-1; NULL after a failed check.
void* pset_get(PSET* set, int index);
// Replaces the entry at index 0..used-1; returns the pointer, NULL after a failed check.
void* pset_set(PSET* set, void* ptr, int index);
// Inserts at index 0..used (later entries move up); grows a full array to 32, then to double.
// Returns the pointer, NULL after a failed check (nothing changed).
void* pset_insert(PSET* set, void* ptr, int index);
void* pset_append(PSET* set, void* ptr);
// Removes the first entry equal to ptr; returns it, NULL when absent.
void* pset_remove(PSET* set, void* ptr);
// Removes the entry at index 0..used-1 (later entries move down) and returns it.
void* pset_remove_at(PSET* set, int index);
// Removes the first entry for which pred(entry, arg) is 0; returns it or NULL.
void* pset_remove_if(PSET* set, PSET_PREDICATE pred, const void* arg);
// Index of the first entry equal to ptr, -1 when absent.
int pset_find(PSET* set, const void* ptr);
// Index of the first entry for which pred(entry, arg) is 0, -1 when none.
int pset_find_if(PSET* set, PSET_PREDICATE pred, const void* arg);
// Binary search over entries sorted by cmp; cmp(entry, key) > 0 searches the lower half, < 0 the
// upper half. Index of a match, -1 when none.
int pset_bsearch(PSET* set, PSET_PREDICATE cmp, const void* key);
int pset_count(PSET* set);
void pset_sort(PSET* set, PSET_COMPARE cmp);
// Appends every entry of src for which pset_find_if(dst, pred, entry) finds nothing; returns dst.
PSET* pset_merge(PSET* dst, PSET* src, PSET_PREDICATE pred);
// A new set of malloc'd copies of the tokens of text between delimiters (runs of delimiters count
// as one; empty tokens are dropped). Free with pset_destroy(set, free).
PSET* pset_split(const char* text, char delimiter);

// The same operations as a table, in this order.
struct PSET_FUNCTIONS {
    PSET* (*create)();
    void (*destroy)(PSET*, PSET_FREE);
    void* (*get)(PSET*, int);
    void* (*set)(PSET*, void*, int);
    void* (*insert)(PSET*, void*, int);
    void* (*append)(PSET*, void*);
    void* (*remove)(PSET*, void*);
    void* (*remove_at)(PSET*, int);
    void* (*remove_if)(PSET*, PSET_PREDICATE, const void*);
    int (*find)(PSET*, const void*);
    int (*find_if)(PSET*, PSET_PREDICATE, const void*);
    int (*bsearch)(PSET*, PSET_PREDICATE, const void*);
    int (*count)(PSET*);
    void (*sort)(PSET*, PSET_COMPARE);
    PSET* (*merge)(PSET*, PSET*, PSET_PREDICATE);
    PSET* (*split)(const char*, char);
};
extern const PSET_FUNCTIONS pset_functions;
