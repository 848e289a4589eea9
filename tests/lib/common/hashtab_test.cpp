/*
 * Checks the chained hash table through its C interface: the string and identity hashes, the order
 * in which equal keys are found and removed, slot-by-slot traversal, copying items into a pointer
 * set, and freeing items on destroy. Each table is built from three callbacks: a key comparison
 * where zero means equal, a hash of a key, and a function that extracts the key from an item. The
 * first two tests use string-keyed Items; the traversal test uses integer keys stored as pointers.
 */
#include "hashtab.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Item {
    const char* key;
    int value;
};

int CompareKeys(const void* a, const void* b) { return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b)); }
const void* KeyOf(const void* item) { return static_cast<const Item*>(item)->key; }

TEST(HashTable, StringHash)
{
    EXPECT_EQ(hash_string(""), 0u);
    // The expected values follow a multiply-by-33-then-add rule that starts from zero: 'a' gives
    // 97, then 97*33 + 98 for 'b'.
    EXPECT_EQ(hash_string("ab"), 97u * 33u + 98u);
    // Characters count as signed bytes: 0xE4 adds -28.
    EXPECT_EQ(hash_string("\xE4"), static_cast<uint32_t>(-28));
    // The identity hash returns the key pointer's own value, so a small number cast to a pointer
    // hashes to itself.
    EXPECT_EQ(hash_identity(reinterpret_cast<void*>(1234)), 1234u);
}

TEST(HashTable, EqualKeysAreKeptInInsertionOrder)
{
    HASH_TABLE* t = hash_create(1013, CompareKeys, hash_string, KeyOf);
    ASSERT_NE(t, nullptr);
    Item a{"key", 1}, b{"key", 2}, c{"other", 3};
    // Insert returns the inserted item. It also accepts b, whose key equals a's, instead of
    // rejecting it.
    EXPECT_EQ(hash_insert(t, &a), &a);
    hash_insert(t, &b);
    hash_insert(t, &c);
    EXPECT_EQ(hash_lookup(t, "key"), &a);
    // Among equal keys, both lookup and remove take the earliest insertion, so removing a exposes
    // b.
    EXPECT_EQ(hash_remove(t, "key"), &a);
    EXPECT_EQ(hash_lookup(t, "key"), &b);
    EXPECT_EQ(hash_lookup(t, "missing"), nullptr);
    EXPECT_EQ(hash_remove(t, "missing"), nullptr);
    EXPECT_EQ(hash_lookup(t, "other"), &c);
    hash_destroy(t, nullptr);
}

TEST(HashTable, ForeachGoesSlotBySlotAndDestroyFreesItems)
{
    // Three slots and the identity hash of a small number key: the slot is key % 3.
    struct Num {
        uintptr_t key;
    };
    auto keyOf = [](const void* item) -> const void* {
        return reinterpret_cast<const void*>(static_cast<const Num*>(item)->key);
    };
    // The keys here are numbers cast to pointers, so comparing the pointers compares the numbers.
    auto cmp = [](const void* a, const void* b) { return a == b ? 0 : 1; };
    HASH_TABLE* t = hash_create(3, cmp, hash_identity, keyOf);
    // Keys 5, 3, 4, 2, 6 fall into slots 2, 0, 1, 2, 0, so slot 0 holds 3 then 6, slot 1 holds 4,
    // and slot 2 holds 5 then 2.
    for (uintptr_t k : {5, 3, 4, 2, 6}) hash_insert(t, new Num{k});

    std::vector<uintptr_t> order;
    hash_foreach(
        t, [](HASH_TABLE*, void* item, void* arg) { static_cast<std::vector<uintptr_t>*>(arg)->push_back(static_cast<Num*>(item)->key); },
        &order);
    EXPECT_EQ(order, (std::vector<uintptr_t>{3, 6, 4, 5, 2}));

    PSET* keys = hash_to_pset(t);
    // The set follows the same slot order as foreach, so index 1 is 6.
    ASSERT_EQ(pset_count(keys), 5);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pset_get(keys, 1)), 6u);
    pset_destroy(keys, nullptr);

    // The lambda must not capture to become a plain function pointer, so the counter is static and
    // is reset first.
    static int freed = 0;
    freed = 0;
    hash_destroy(t, [](void* item) {
        ++freed;
        delete static_cast<Num*>(item);
    });
    EXPECT_EQ(freed, 5);
}

TEST(HashTable, RefusesZeroSlots)
{
    // A silent handler keeps the failed check inside hash_create from reporting. The previous
    // handler is restored afterwards.
    ENSURE_HANDLER prev = ENSURE_SetHandler([](const char*, const char*, const char*, int) {});
    EXPECT_EQ(hash_create(0, CompareKeys, hash_string, KeyOf), nullptr);
    ENSURE_SetHandler(prev);
    // The hash_functions table exposes the same functions that the tests call directly.
    EXPECT_EQ(hash_functions.string_hash, &hash_string);
    EXPECT_EQ(hash_functions.to_pset, &hash_to_pset);
}

} // namespace
