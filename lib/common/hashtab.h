#pragma once
// A chained hash table whose buckets are pointer sets, and the string hash. Items are stored as
// given; the table owns only its slots and buckets. Allocates from the run-time heap.
#include <cstdint>

#include "ptrset.h"

typedef int (*HASH_COMPARE)(const void* keyA, const void* keyB);  // 0 when equal
typedef uint32_t (*HASH_FUNC)(const void* key);
typedef const void* (*HASH_KEYOF)(const void* item);

struct HASH_TABLE {
    HASH_COMPARE compare;
    HASH_KEYOF keyOf;
    HASH_FUNC hash;
    PSET** slots;     // NULL or the bucket of the slot, made at its first insertion
    uint32_t nslots;
};

typedef void (*HASH_VISIT)(HASH_TABLE* table, void* item, void* arg);

// A table with `slots` empty slots (at least 1); NULL when memory runs out.
HASH_TABLE* hash_create(uint32_t slots, HASH_COMPARE compare, HASH_FUNC hash, HASH_KEYOF keyOf);
// Frees every bucket, calling freeFn (when given) on each item, then the table.
void hash_destroy(HASH_TABLE* table, PSET_FREE freeFn);
// Appends the item to its key's bucket (equal keys are kept twice); returns it, NULL when memory
// runs out.
void* hash_insert(HASH_TABLE* table, void* item);
// The first item, in insertion order, whose key equals `key`; NULL when none.
void* hash_lookup(HASH_TABLE* table, const void* key);
// Removes and returns that item; NULL when none.
void* hash_remove(HASH_TABLE* table, const void* key);
// fn(table, item, arg) for every item, slot by slot from 0, in insertion order within a slot.
void hash_foreach(HASH_TABLE* table, HASH_VISIT fn, void* arg);
// A new pointer set of the key of every item, in hash_foreach order.
PSET* hash_to_pset(HASH_TABLE* table);
// h = h * 33 + c over the text, characters taken as signed bytes, 32-bit unsigned arithmetic.
uint32_t hash_string(const void* text);
// The value itself.
uint32_t hash_identity(const void* value);

struct HASH_FUNCTIONS {
    HASH_TABLE* (*create)(uint32_t, HASH_COMPARE, HASH_FUNC, HASH_KEYOF);
    void (*destroy)(HASH_TABLE*, PSET_FREE);
    void* (*insert)(HASH_TABLE*, void*);
    void* (*lookup)(HASH_TABLE*, const void*);
    void* (*remove)(HASH_TABLE*, const void*);
    void (*foreach)(HASH_TABLE*, HASH_VISIT, void*);
    PSET* (*to_pset)(HASH_TABLE*);
    uint32_t (*string_hash)(const void*);
};
extern const HASH_FUNCTIONS hash_functions;
