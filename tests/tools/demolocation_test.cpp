// The campaign map's location pictures of the demo data, loaded as the game loads a sprite
// library: every frame a location's effect row names is there at the location's 88 x 86 box, and
// the looks differ where the player must tell them apart.
#include "demolocation.h"

#include <gtest/gtest.h>

#include <string>

#include "fcflib.h"
#include "filectrl.h"
#include "display.h"
#include "gamegfx.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "gfxtest.h"
#include "libtest.h"
#include "location.h"
#include "szenario.h"
#include "testsupport.h"

namespace {

auto* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// The effect rows of the three status groups: open (bit 2), marked (bit 3 alone), other.
const struct {
    uint32_t status;
    int32_t row;
} kGroups[] = {{LOCATION_GROUP_A, 35}, {LOCATION_GROUP_A | LOCATION_GROUP_B, 35}, {LOCATION_GROUP_B, 61}, {0, 48}, {2, 48}};

class DemoLocationTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new testsupport::TempDir;
        ASSERT_EQ(0, DEMO_WriteLocationPictures((s_dir->path() + "/location.bcf").c_str()));
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        plat::SetDisplay555(false);
        GFXSYS_Flag565 = 1;
        sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
        ASSERT_NE(nullptr, sys);
        ASSERT_EQ(0, lib.Load((s_dir->path() + "/location.bcf").c_str(), 9));
        SetLibraryColourKey(&lib);
    }
    void TearDown() override { GFXSYS_Remove(sys); }

    // The first frame a location of that status and picture offset shows.
    GFXOBJ16_SURFACE* Frame(uint32_t status, int offset, int step = 0)
    {
        int32_t row = 48;
        for (const auto& g : kGroups)
            if (g.status == status) row = g.row;
        const EFFECT_ENTRY* e = GetEffectDesc(row + offset);
        return e ? lib.GetObject(e->first + step) : nullptr;
    }

    static bool Same(GFXOBJ16_SURFACE* a, GFXOBJ16_SURFACE* b) { return testsupport::SamePixels(*a, *b); }

    static testsupport::TempDir* s_dir;
    GfxSystem* sys = nullptr;
    FCFLIB_GFXOBJ lib;
};
testsupport::TempDir* DemoLocationTest::s_dir = nullptr;

TEST(DemoLocationFiles, NameIsThatOfTheDataFileTable)
{
    EXPECT_STREQ("gfx\\location.bcf", PrgFileTable[PRGFILE_LOCATION].name);
}

// Every frame of every group and picture offset fills most of the location's box.
TEST_F(DemoLocationTest, EveryFrameOfEveryLocationRowIsThere)
{
    for (const auto& g : kGroups)
        for (int offset = 0; offset < DEMO_LOCATION_KINDS; ++offset) {
            const EFFECT_ENTRY* e = GetEffectDesc(g.row + offset);
            ASSERT_NE(nullptr, e) << g.row + offset;
            ASSERT_LE(e->first, e->last) << g.row + offset;
            for (int32_t f = e->first; f <= e->last; ++f) {
                GFXOBJ16_SURFACE* pic = lib.GetObject(f);
                ASSERT_NE(nullptr, pic) << "row " << g.row + offset << " frame " << f;
                EXPECT_EQ(DEMO_LOCATION_WIDTH, pic->W()) << f;
                EXPECT_EQ(DEMO_LOCATION_HEIGHT, pic->H()) << f;
                int opaque = 0;
                ASSERT_TRUE(pic->BeginDraw());
                for (int y = 0; y < pic->H(); ++y)
                    for (int x = 0; x < pic->W(); ++x) opaque += pic->ReadPixel(int16_t(x), int16_t(y)) != 0;
                pic->EndDraw();
                EXPECT_GT(opaque * 2, pic->W() * pic->H()) << f;
            }
        }
}

// An open location moves, the three looks of a place differ, and no two places look alike.
TEST_F(DemoLocationTest, LooksCanBeToldApart)
{
    for (int offset = 0; offset < DEMO_LOCATION_KINDS; ++offset) {
        SCOPED_TRACE(offset);
        GFXOBJ16_SURFACE* open = Frame(LOCATION_GROUP_A, offset);
        GFXOBJ16_SURFACE* openLater = Frame(LOCATION_GROUP_A, offset, 4);
        GFXOBJ16_SURFACE* marked = Frame(LOCATION_GROUP_B, offset);
        GFXOBJ16_SURFACE* finished = Frame(2, offset);
        ASSERT_TRUE(open && openLater && marked && finished);
        EXPECT_FALSE(Same(open, openLater));
        EXPECT_FALSE(Same(open, marked));
        EXPECT_FALSE(Same(open, finished));
        EXPECT_FALSE(Same(marked, finished));
        for (int other = 0; other < offset; ++other) {
            GFXOBJ16_SURFACE* place = Frame(0, other);
            ASSERT_NE(nullptr, place);
            EXPECT_FALSE(Same(finished, place)) << "place " << other;
        }
    }
}

// The information panel draws rating arrows 11 pixels apart and the group size with digits.
TEST_F(DemoLocationTest, ArrowsAndDigitsFitThePanel)
{
    for (int32_t index : {int32_t(LOCATION_ARROW_DOWN), int32_t(LOCATION_ARROW_UP)}) {
        GFXOBJ16_SURFACE* arrow = lib.GetObject(index);
        ASSERT_NE(nullptr, arrow) << index;
        EXPECT_LE(arrow->W(), 11);
    }
    EXPECT_FALSE(Same(lib.GetObject(LOCATION_ARROW_DOWN), lib.GetObject(LOCATION_ARROW_UP)));
    for (int d = 0; d < 10; ++d) {
        GFXOBJ16_SURFACE* digit = lib.GetObject(LOCATION_DIGITS + d);
        ASSERT_NE(nullptr, digit) << d;
        EXPECT_EQ(7, digit->W());
        EXPECT_EQ(10, digit->H());
    }
    EXPECT_EQ(nullptr, lib.GetObject(DEMO_LOCATION_PICTURES));
}

TEST(DemoLocationDraw, RefusesNumbersOutsideTheLibrary)
{
    GFXOBJ16_MEMORY picture;
    EXPECT_EQ(-1, DEMO_DrawLocationPicture(&picture, -1));
    EXPECT_EQ(-1, DEMO_DrawLocationPicture(&picture, DEMO_LOCATION_PICTURES));
    EXPECT_EQ(-1, DEMO_DrawLocationPicture(nullptr, 0));
}

}  // namespace
