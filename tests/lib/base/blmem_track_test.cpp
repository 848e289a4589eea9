// Which blocks the table tracks: the program's own, with the source position relative to the
// source tree.
#include "blmem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace {

// A private table for one test; checks happen after Leave(), so that gtest's own allocations
// never land in it.
class Track : public testing::Test {
protected:
    void SetUp() override { prev_ = BL_GetMemControl(); }
    void Enter(int32_t entries) { ASSERT_EQ(BL_InitMemSystem(&ctrl_, entries), 0); }
    void Leave() { BL_SetMemControl(prev_); }
    void TearDown() override {
        BL_FreeMemSystem(&ctrl_);
        BL_SetMemControl(prev_);
    }
    MEMCTRL ctrl_{};
    MEMCTRL* prev_ = nullptr;
};

// The C++ run-time grows a string stream's buffer inside its own shared library: those blocks
// belong to the run-time and stay out of the table, while the program's own plain new is tracked.
TEST_F(Track, PlainNewTracksOnlyTheProgramsOwnCalls) {
    Enter(64);
    std::ostringstream* stream = new std::ostringstream;
    BL_MEMSTAT own{}, grown{}, deleted{};
    BL_GetMemStatistics(&own);
    for (int i = 0; i < 5000; ++i) stream->put('x');
    BL_GetMemStatistics(&grown);
    delete stream;  // the run-time frees its buffer untracked, the program its object tracked
    BL_GetMemStatistics(&deleted);
    Leave();
    EXPECT_EQ(own.used, 1u);
    EXPECT_EQ(grown.getCount, own.getCount);
    EXPECT_EQ(grown.used, 1u);
    EXPECT_EQ(deleted.used, 0u);
    EXPECT_EQ(deleted.freeCount, own.freeCount + 1);
}

// The dump's FILE field shows where the call stands in the source tree, not the build machine's
// absolute path.
TEST_F(Track, SourcePositionIsRelativeToTheSourceTree) {
    Enter(4);
    void* p = BL_GETMEM(8);
    int* q = KNEW int(3);
    const char* fileGet = ctrl_.table[0].file;
    const char* fileNew = ctrl_.table[1].file;
    BL_FREEMEM(p);
    delete q;
    Leave();
    EXPECT_STREQ(fileGet, "tests/lib/base/blmem_track_test.cpp");
    EXPECT_STREQ(fileNew, "tests/lib/base/blmem_track_test.cpp");
}

} // namespace
