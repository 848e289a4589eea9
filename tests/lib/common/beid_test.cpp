/*
 * Exercises the id pool. Create(3) hands out ids 1 to 3, lowest free first, and 0 once all are
 * taken. Freeing 0 or an id above the range is ignored. Save writes a file of the pool, and Load
 * accepts only a file of exactly the saved length, leaving the pool untouched otherwise. Each test
 * starts and exits the base library around its body.
 */
#include "beid.h"

#include "blfile.h"
#include "blmem.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class BeidTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(BL_InitBaseLib(0), 0); }
    void TearDown() override { BL_ExitBaseLib(); }
    testsupport::TempDir tmp_;
};

TEST_F(BeidTest, LowestFreeIdFirst)
{
    BEID* ids = BEID_Create(3);
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(BEID_GetId(ids), 1u);
    EXPECT_EQ(BEID_GetId(ids), 2u);
    EXPECT_EQ(BEID_GetId(ids), 3u);
    // All three ids are taken, so 0 is returned.
    EXPECT_EQ(BEID_GetId(ids), 0u);
    BEID_FreeId(ids, 2);
    BEID_FreeId(ids, 0);  // ignored
    BEID_FreeId(ids, 4);  // ignored
    EXPECT_EQ(BEID_IsFree(ids, 2), 1);
    EXPECT_EQ(BEID_IsFree(ids, 0), 0);
    EXPECT_EQ(BEID_GetId(ids), 2u);

    struct Case {
        uint32_t id;
        int16_t valid;
    };
    // Valid ids are exactly 1 to 3.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{3, 1}, Case{4, 0}}) EXPECT_EQ(BEID_IsValid(ids, c.id), c.valid) << c.id;
    BEID_Destroy(ids);
}

TEST_F(BeidTest, SaveAndLoadOnlyAFileOfTheRightLength)
{
    BEID* ids = BEID_Create(3);
    BEID_GetId(ids);
    BEID_GetId(ids);
    const std::string name = tmp_.file("ids.bin");
    ASSERT_EQ(BEID_Save(ids, name.c_str()), 0);
    // A pool of 3 ids saves to 4 bytes.
    EXPECT_EQ(testsupport::ReadFile(name).size(), 4u);

    BEID* other = BEID_Create(3);
    // Files one byte shorter and one byte longer than the saved 4 bytes are both refused.
    for (const std::string& bad : {std::string("\x02\x01\x01"), std::string("\x02\x01\x01\x01\x01")}) {
        testsupport::WriteFile(tmp_.file("bad.bin"), bad);
        EXPECT_EQ(BEID_Load(other, tmp_.file("bad.bin").c_str()), -1);
        EXPECT_EQ(BEID_IsFree(other, 1), 1);  // unchanged
    }
    EXPECT_EQ(BEID_Load(other, tmp_.file("missing.bin").c_str()), -1);
    ASSERT_EQ(BEID_Load(other, name.c_str()), 0);
    // The loaded pool has ids 1 and 2 taken, so the next id is 3.
    EXPECT_EQ(BEID_GetId(other), 3u);
    BEID_Destroy(ids);
    BEID_Destroy(other);
}

} // namespace
