/*
 * A separate-chaining hash table whose slot array is fixed at creation; each slot gets a PSET
 * bucket on its first insert. The slot is hash(key) % nslots. Lookup and remove scan only that
 * bucket, applying keyOf to each stored item and comparing the result with compare. hash_functions
 * bundles the entry points into one table.
 */
#include "hashtab.h"

#include <cstdlib>

namespace {

uint32_t SlotOf(const HASH_TABLE* t, const void* key) { return t->hash(key) % t->nslots; }

int FindInBucket(const HASH_TABLE* t, PSET* bucket, const void* key)
{
    if (!bucket) return -1;
    for (int32_t i = 0; i < bucket->used; ++i)
        if (t->compare(t->keyOf(bucket->items[i]), key) == 0) return i;
    return -1;
}

} // namespace

HASH_TABLE* hash_create(uint32_t slots, HASH_COMPARE compare, HASH_FUNC hash, HASH_KEYOF keyOf)
{
    // Zero slots would make the modulo in SlotOf divide by zero, so they are refused along with
    // missing callbacks.
    if (!VEK_ENSURE(slots > 0 && compare && hash && keyOf)) return nullptr;
    HASH_TABLE* t = static_cast<HASH_TABLE*>(std::calloc(1, sizeof(HASH_TABLE)));
    if (!VEK_ENSURE(t != NULL)) return nullptr;
    t->slots = static_cast<PSET**>(std::calloc(slots, sizeof(PSET*)));
    if (!VEK_ENSURE(t->slots != NULL)) {
        std::free(t);
        return nullptr;
    }
    t->compare = compare;
    t->hash = hash;
    t->keyOf = keyOf;
    t->nslots = slots;
    return t;
}

void hash_destroy(HASH_TABLE* table, PSET_FREE freeFn)
{
    if (!table) return;
    for (uint32_t i = 0; i < table->nslots; ++i) pset_destroy(table->slots[i], freeFn);
    std::free(table->slots);
    std::free(table);
}

void* hash_insert(HASH_TABLE* table, void* item)
{
    if (!table) return nullptr;
    // No check for an existing key: duplicates both stay, and lookup and remove reach whichever
    // comes first in the bucket.
    uint32_t s = SlotOf(table, table->keyOf(item));
    if (!table->slots[s]) {
        table->slots[s] = pset_create();
        if (!table->slots[s]) return nullptr;
    }
    // When the append fails, a bucket just created stays in place, empty.
    return pset_append(table->slots[s], item) ? item : nullptr;
}

void* hash_lookup(HASH_TABLE* table, const void* key)
{
    if (!table) return nullptr;
    PSET* bucket = table->slots[SlotOf(table, key)];
    int i = FindInBucket(table, bucket, key);
    return i < 0 ? nullptr : bucket->items[i];
}

void* hash_remove(HASH_TABLE* table, const void* key)
{
    if (!table) return nullptr;
    PSET* bucket = table->slots[SlotOf(table, key)];
    int i = FindInBucket(table, bucket, key);
    // Only the first match is removed and returned, and the bucket stays even when it becomes
    // empty.
    return i < 0 ? nullptr : pset_remove_at(bucket, i);
}

void hash_foreach(HASH_TABLE* table, HASH_VISIT fn, void* arg)
{
    if (!table || !fn) return;
    for (uint32_t s = 0; s < table->nslots; ++s) {
        PSET* bucket = table->slots[s];
        if (!bucket) continue;
        for (int32_t i = 0; i < bucket->used; ++i) fn(table, bucket->items[i], arg);
    }
}

PSET* hash_to_pset(HASH_TABLE* table)
{
    PSET* set = pset_create();
    if (!set || !table) return set;
    hash_foreach(
        table,
        [](HASH_TABLE* t, void* item, void* arg) {
            // The set collects keys, not items, in slot order and then bucket order.
            pset_append(static_cast<PSET*>(arg), const_cast<void*>(t->keyOf(item)));
        },
        set);
    return set;
}

uint32_t hash_string(const void* text)
{
    uint32_t h = 0;
    if (!text) return h;
    for (const signed char* p = static_cast<const signed char*>(text); *p; ++p)
        h = h * 33u + static_cast<uint32_t>(static_cast<int32_t>(*p));
    return h;
}

// On 64-bit hosts the pointer is cut to its low 32 bits.
uint32_t hash_identity(const void* value) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value)); }

const HASH_FUNCTIONS hash_functions = {
    hash_create, hash_destroy, hash_insert, hash_lookup, hash_remove, hash_foreach, hash_to_pset, hash_string,
};
