// The gauge with no positive maximum, and whose picture the holder owns as what it holds changes.
#include "gfxmisc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blmem.h"
#include "display.h"
#include "gfxsys.h"
#include "gfxtest.h"
#include "libtest.h"
#include "testsupport.h"

namespace {
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);
using testsupport::TrackedBlocks;

constexpr uint16_t kGround = 0x1234;
constexpr uint16_t kFill = 0xF800;
constexpr uint16_t kBack = 0x001F;

uint16_t Grey(int x, int y) { return uint16_t(0x0841 * ((x + y) % 8 + 1)); }

class GfxMiscReviewTest : public testing::Test {
protected:
    void SetUp() override
    {
        testsupport::ClearLog();
        plat::SetDisplay555(false);
        GFXSYS_Flag565 = 1;
        sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
        ASSERT_NE(nullptr, sys);
        ASSERT_EQ(0, target.Create(0, 0, 40, 20, GFXSYS_MEM_SYSTEM));
        ASSERT_EQ(0, target.Clear(kGround));
    }
    void TearDown() override
    {
        target.Free();
        GFXSYS_Remove(sys);
    }

    GfxSystem* sys = nullptr;
    GFXOBJ16_SURFACE target;
};

// A maximum of 0 or below draws no bar, whatever the value: with a negative maximum a negative
// value once gave a bar of positive length. The box is still filled with flag 1.
TEST_F(GfxMiscReviewTest, BarWithoutAPositiveMaximumDrawsNoBar)
{
    struct Case {
        int32_t maximum, value;
        uint32_t flags;
    };
    const Case cases[] = {
        {0, 5, 0x2}, {0, -5, 0x4}, {-10, -5, 0x2}, {-10, -5, 0x4}, {-10, -10, 0x6},
        {-1, -1000, 0x12}, {-10, 5, 0x44}, {-10, -5, 0x3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "maximum " << c.maximum << " value " << c.value << " flags " << c.flags);
        ASSERT_EQ(0, target.Clear(kGround));
        GFXMISC_BAR bar(&target, 4, 2, 30, 10, kFill, kBack, c.maximum, c.value, c.flags);
        int32_t bx = 0, by = 0, bw = 1, bh = 1;
        bar.GetBar(&bx, &by, &bw, &bh);
        EXPECT_TRUE(bw <= 0 || bh <= 0);
        bar.Draw();
        const std::vector<uint16_t> got = testsupport::SurfacePixels(target);
        int fill = 0, back = 0;
        for (uint16_t p : got) {
            fill += p == kFill;
            back += p == kBack;
        }
        EXPECT_EQ(0, fill);
        EXPECT_EQ((c.flags & 1) ? 300 : 0, back);
    }
}

// The holder owns exactly the picture it loaded, for as long as it holds that picture.
TEST_F(GfxMiscReviewTest, PictureOwnershipFollowsWhatTheHolderHolds)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("PIC.GRO");
    testsupport::WriteFile(path, testsupport::GroBytes(3, 2, 1, 1, Grey));
    GFXOBJ16_SURFACE lent;
    ASSERT_EQ(0, lent.Create(0, 0, 2, 2, GFXSYS_MEM_SYSTEM));
    ASSERT_EQ(0, lent.Clear(kFill));
    const uint32_t blocks = TrackedBlocks();
    {
        GFXMISC_PICTURE holder;
        holder.SetTarget(&target);
        ASSERT_EQ(0, holder.Load(path.c_str()));
        GFXOBJ16_SURFACE* owned = holder.GetImage();
        const uint32_t withPicture = TrackedBlocks();
        EXPECT_GT(withPicture, blocks);

        // Handing back the picture it holds changes nothing: still owned, still alive.
        holder.SetImage(owned);
        EXPECT_EQ(owned, holder.GetImage());
        EXPECT_EQ(uint32_t(GFXMISC_PICTURE_OWNED), holder.GetFlags());
        EXPECT_EQ(withPicture, TrackedBlocks());
        ASSERT_EQ(0, holder.Draw());

        // Lending another drops the owned one and owns nothing.
        holder.SetImage(&lent);
        EXPECT_EQ(&lent, holder.GetImage());
        EXPECT_EQ(0u, holder.GetFlags());
        EXPECT_EQ(blocks, TrackedBlocks());

        // Loading over a lent picture owns the new one and leaves the lent one alone.
        ASSERT_EQ(0, holder.Load(path.c_str()));
        EXPECT_EQ(uint32_t(GFXMISC_PICTURE_OWNED), holder.GetFlags());
        EXPECT_NE(&lent, holder.GetImage());

        // Lending nothing drops it as well.
        holder.SetImage(nullptr);
        EXPECT_EQ(nullptr, holder.GetImage());
        EXPECT_EQ(0u, holder.GetFlags());
        EXPECT_EQ(blocks, TrackedBlocks());
        ASSERT_EQ(0, holder.Load(path.c_str()));
    }
    // The destructor freed the last owned picture; the lent one is whole.
    EXPECT_EQ(blocks, TrackedBlocks());
    ASSERT_NE(nullptr, lent.GetSurface());
    ASSERT_TRUE(lent.BeginDraw());
    EXPECT_EQ(kFill, lent.ReadPixel(1, 1));
    lent.EndDraw();
}

} // namespace
