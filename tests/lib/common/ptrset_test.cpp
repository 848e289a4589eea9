/*
 * Exercises a growable pointer set driven through C functions: growth of its item block, index
 * checks that report through a replaceable ENSURE handler, order-keeping insert, remove and find,
 * sorting with binary search, merging, splitting text into tokens, and the function table. The
 * fixture installs Record as the handler and creates a fresh set before each test, then destroys
 * the set and puts the earlier handler back. Contents reads entries by index up to pset_count, so
 * it sees only the used part of the block.
 */
#include "ptrset.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each formatted report in arrival order; SetUp empties it so a test sees only its own reports.
std::vector<std::string> g_reports;

// The library supplies the format, which is filled with the condition, file and line; snprintf
// cuts anything past 511 characters.
void Record(const char* format, const char* condition, const char* file, int line)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, format, condition, file, line);
    g_reports.push_back(buf);
}

class PsetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_reports.clear();
        // The old handler is kept so TearDown can restore it after the test.
        previous_ = ENSURE_SetHandler(Record);
        set_ = pset_create();
        ASSERT_NE(set_, nullptr);
    }
    void TearDown() override
    {
        // No free function: the entries are small integers cast to pointers, so nothing may be
        // freed per entry.
        pset_destroy(set_, nullptr);
        ENSURE_SetHandler(previous_);
    }
    // Turns an integer into an entry value; these pointers are only compared, never dereferenced.
    void* P(intptr_t v) { return reinterpret_cast<void*>(v); }
    std::vector<intptr_t> Contents()
    {
        std::vector<intptr_t> v;
        for (int i = 0; i < pset_count(set_); ++i) v.push_back(reinterpret_cast<intptr_t>(pset_get(set_, i)));
        return v;
    }
    PSET* set_ = nullptr;
    ENSURE_HANDLER previous_ = nullptr;
};

// Matcher for the find_if, remove_if and merge calls: returns 0 on a match, in the manner of a
// comparison.
int Equal(const void* entry, const void* arg) { return entry == arg ? 0 : 1; }
// Orders entries by their integer value; sort and bsearch must be given the same ordering.
int CompareValues(const void* a, const void* b)
{
    intptr_t x = reinterpret_cast<intptr_t>(a), y = reinterpret_cast<intptr_t>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

TEST_F(PsetTest, GrowsTo32ThenDoubles)
{
    EXPECT_EQ(set_->capacity, 0u);
    EXPECT_EQ(set_->items, nullptr);
    pset_append(set_, P(1));
    EXPECT_EQ(set_->capacity, 32u);
    for (int i = 2; i <= 32; ++i) pset_append(set_, P(i));
    EXPECT_EQ(set_->capacity, 32u);
    // The 33rd entry does not fit in 32 slots, so capacity doubles to 64; entries fill indexes 0
    // to 32, so index 33 is the first unused place.
    pset_append(set_, P(33));
    EXPECT_EQ(set_->capacity, 64u);
    EXPECT_EQ(set_->items[33], nullptr);  // new entries are NULL
    EXPECT_EQ(pset_count(set_), 33);
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(PsetTest, IndexChecksReportAndChangeNothing)
{
    pset_append(set_, P(10));
    pset_append(set_, P(20));
    // An index equal to the count is accepted as an append; with three entries, index 4 is one
    // past that and refused.
    EXPECT_EQ(pset_insert(set_, P(30), 2), P(30));  // at `used`: appends
    EXPECT_EQ(pset_insert(set_, P(40), 4), nullptr); // beyond: refused
    EXPECT_EQ(pset_get(set_, 3), nullptr);
    EXPECT_EQ(pset_set(set_, P(5), -1), nullptr);
    EXPECT_EQ(pset_remove_at(set_, 3), nullptr);
    EXPECT_EQ(Contents(), (std::vector<intptr_t>{10, 20, 30}));
    // Each of the four refused calls (insert at 4, get 3, set -1, remove_at 3) adds exactly one
    // report and leaves the contents as they were.
    ASSERT_EQ(g_reports.size(), 4u);
    EXPECT_EQ(g_reports[0].rfind("libtools ENSURE: `", 0), 0u) << g_reports[0];
    EXPECT_NE(g_reports[0].find("', "), std::string::npos);
    EXPECT_NE(g_reports[0].find(" - line "), std::string::npos);
}

TEST_F(PsetTest, InsertRemoveFindKeepOrder)
{
    for (int i = 1; i <= 5; ++i) pset_append(set_, P(i * 10));
    pset_insert(set_, P(15), 1);
    EXPECT_EQ(Contents(), (std::vector<intptr_t>{10, 15, 20, 30, 40, 50}));
    EXPECT_EQ(pset_remove_at(set_, 0), P(10));
    EXPECT_EQ(pset_remove(set_, P(40)), P(40));
    EXPECT_EQ(pset_remove(set_, P(99)), nullptr);
    EXPECT_EQ(pset_remove_if(set_, Equal, P(20)), P(20));
    EXPECT_EQ(Contents(), (std::vector<intptr_t>{15, 30, 50}));
    // Six entries less three removals leave three, so index 3 held an entry before and must now be
    // NULL.
    EXPECT_EQ(set_->items[3], nullptr);  // the freed places are cleared
    EXPECT_EQ(pset_find(set_, P(50)), 2);
    EXPECT_EQ(pset_find(set_, P(10)), -1);
    EXPECT_EQ(pset_find_if(set_, Equal, P(30)), 1);
    EXPECT_EQ(pset_set(set_, P(31), 1), P(31));
    EXPECT_EQ(pset_get(set_, 1), P(31));
}

TEST_F(PsetTest, SortAndBinarySearch)
{
    // An empty set returns -1 without any comparison to make.
    EXPECT_EQ(pset_bsearch(set_, CompareValues, P(1)), -1);
    for (intptr_t v : {7, 3, 9, 1, 5}) pset_append(set_, P(v));
    pset_sort(set_, CompareValues);
    EXPECT_EQ(Contents(), (std::vector<intptr_t>{1, 3, 5, 7, 9}));
    // After sorting to 1, 3, 5, 7, 9, the value 1 + 2i sits at index i.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(pset_bsearch(set_, CompareValues, P(1 + 2 * i)), i);
    EXPECT_EQ(pset_bsearch(set_, CompareValues, P(4)), -1);
    EXPECT_EQ(pset_bsearch(set_, CompareValues, P(10)), -1);
}

TEST_F(PsetTest, MergeAddsOnlyMissingEntries)
{
    pset_append(set_, P(1));
    pset_append(set_, P(2));
    PSET* other = pset_create();
    for (intptr_t v : {2, 3, 1, 4}) pset_append(other, P(v));
    // Entries 2 and 1 of the other set are already present and skipped; 3 and 4 are appended in
    // the other set's order.
    EXPECT_EQ(pset_merge(set_, other, Equal), set_);
    EXPECT_EQ(Contents(), (std::vector<intptr_t>{1, 2, 3, 4}));
    pset_destroy(other, nullptr);
}

TEST(Pset, SplitDropsEmptyTokens)
{
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"a,,b", {"a", "b"}},
        {",,alpha,beta,", {"alpha", "beta"}},
        {"", {}},
        {",,,", {}},
        {"one", {"one"}},
    };
    for (const Case& c : cases) {
        // Tokens are heap strings, so the set is destroyed with std::free; empty text still gives
        // a set, with no entries.
        PSET* set = pset_split(c.text, ',');
        ASSERT_NE(set, nullptr);
        std::vector<std::string> got;
        for (int i = 0; i < pset_count(set); ++i) got.push_back(static_cast<const char*>(pset_get(set, i)));
        EXPECT_EQ(got, c.tokens) << c.text;
        pset_destroy(set, std::free);
    }
}

TEST(Pset, FunctionTableOrder)
{
    EXPECT_EQ(pset_functions.create, &pset_create);
    EXPECT_EQ(pset_functions.remove_at, &pset_remove_at);
    EXPECT_EQ(pset_functions.bsearch, &pset_bsearch);
    EXPECT_EQ(pset_functions.split, &pset_split);
}

} // namespace
