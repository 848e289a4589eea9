// Buttons and button lists: hit tests, the pressed button's spring-back and the hover on the test
// clock, layout table counts, drawing.
#include "clickit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fcflib.h"
#include "fcfwrite.h"
#include "gamegfx.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "gfxtest.h"
#include "libtest.h"
#include "ptime.h"
#include "testsupport.h"

namespace {

testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// Pictures of the test library: index i is w x h of one colour.
struct Pic {
    uint16_t w, h, colour;
};
// Pictures 0 and 2 have the same size in different colours; picture 3 is the small one that the
// drawing test uses as its normal picture.
const Pic kPics[] = {{20, 10, 0x1111}, {30, 12, 0x2222}, {20, 10, 0x3333}, {8, 8, 0x4444}};

class ClickitTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Starts the test clock at a fixed value, so only the AdvanceTestClock steps below decide
        // when a button springs back or the hover is looked at again.
        plat::UseTestClock(50000);
        sys_ = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
        ASSERT_NE(nullptr, sys_);
        std::vector<std::string> images;
        for (const Pic& p : kPics) {
            // The lambda captures nothing, so it reads the colour through this static, which is
            // set just before each GroBytes call; each string already holds its bytes when the
            // next picture changes the colour.
            static uint16_t colour;
            colour = p.colour;
            images.push_back(testsupport::GroBytes(p.w, p.h, 0, 0, [](int, int) { return colour; }));
        }
        std::vector<FCF_BLOCK> blocks;
        // The blocks point into the strings of images, which must stay alive and unchanged until
        // FCF_WriteBCF has returned.
        for (auto& i : images) blocks.push_back({i.data(), static_cast<uint32_t>(i.size())});
        const std::string file = dir_.file("buttons.bcf");
        ASSERT_EQ(0, FCF_WriteBCF(file.c_str(), blocks.data(), static_cast<int32_t>(blocks.size())));
        // The library's picture indexes follow the order of kPics, so a record's picture number i
        // shows kPics[i].
        ASSERT_EQ(0, LoadPictureLibrary(&lib_, file.c_str()));
    }
    void TearDown() override
    {
        FreePictureLibrary(lib_);
        GFXSYS_Remove(sys_);
        plat::UseRealClock();
    }

    // The rectangle's corner is also used as the picture's place, and p0 fills the first two
    // picture slots. In these tests the third slot (p2) is what CLICKIT_HIGHLIGHT shows and the
    // fourth (p3) is what a pressed button draws.
    static CLICKIT_RECORD Record(uint16_t id, int16_t x, int16_t y, int16_t w, int16_t h, int16_t p0, int16_t p2,
                                 int16_t p3, uint32_t flags = 0)
    {
        return CLICKIT_RECORD{x, y, w, h, x, y, id, {p0, p0, p2, p3}, flags};
    }

    testsupport::TempDir dir_;
    GfxSystem* sys_ = nullptr;
    FCFLIB_GFXOBJ* lib_ = nullptr;
};

// Hits are strict on every side: with picture 0 (20 x 10) at (100, 50), x hits only from 101 to
// 119 and y only from 51 to 59.
TEST_F(ClickitTest, HitTestIsStrictUsesThePictureOrTheRectangleAndSkipsDisabledButtons)
{
    // Rectangle (100, 50, 40, 20); picture 0 is 20 x 10 at (100, 50); state 2 has no picture.
    const struct {
        const char* name;
        uint32_t flags;
        uint16_t state;
        int16_t x, y;
        int16_t hit;
    } cases[] = {
        {"inside the picture", 0, CLICKIT_NORMAL, 101, 51, 1},
        {"left edge", 0, CLICKIT_NORMAL, 100, 55, 0},
        {"top edge", 0, CLICKIT_NORMAL, 105, 50, 0},
        {"last column", 0, CLICKIT_NORMAL, 119, 55, 1},
        {"left + picture width", 0, CLICKIT_NORMAL, 120, 55, 0},
        {"last row", 0, CLICKIT_NORMAL, 105, 59, 1},
        {"top + picture height", 0, CLICKIT_NORMAL, 105, 60, 0},
        {"rectangle, beside the picture", 0, CLICKIT_NORMAL, 130, 65, 0},
        {"flag 1 tests the rectangle", CLICKIT_HITRECT, CLICKIT_NORMAL, 130, 65, 1},
        {"flag 1, left + width", CLICKIT_HITRECT, CLICKIT_NORMAL, 140, 65, 0},
        {"flag 1, top + height", CLICKIT_HITRECT, CLICKIT_NORMAL, 130, 70, 0},
        {"picture -1 falls back to the rectangle", 0, CLICKIT_HIGHLIGHT, 130, 65, 1},
        {"picture -1, rectangle edge", 0, CLICKIT_HIGHLIGHT, 100, 65, 0},
        {"disabled", CLICKIT_DISABLED, CLICKIT_NORMAL, 101, 51, 0},
        {"disabled, rectangle", CLICKIT_DISABLED | CLICKIT_HITRECT, CLICKIT_NORMAL, 130, 65, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh button for each case, so no state or flag carries over from the case before.
        CLICKIT_BUTTON button;
        const CLICKIT_RECORD r = Record(7, 100, 50, 40, 20, 0, -1, 1, c.flags);
        ASSERT_EQ(0, button.Load(lib_, &r));
        button.SetState(c.state);
        EXPECT_EQ(c.hit, button.HitTest(c.x, c.y));
    }
}

// A disabled button is skipped by both lookups and keeps CLICKIT_NORMAL; Enable makes it findable
// again.
TEST_F(ClickitTest, ADisabledButtonIsNeverFoundHighlightedOrPressed)
{
    CLICKIT_LIST list;
    const CLICKIT_RECORD r = Record(9, 10, 10, 20, 10, 0, 2, 1, CLICKIT_DISABLED);
    ASSERT_NE(nullptr, list.CreateButton(&r, lib_));
    EXPECT_EQ(nullptr, list.FindButtonAt(15, 15));
    EXPECT_EQ(-1, list.HoverAt(15, 15));
    EXPECT_EQ(CLICKIT_NORMAL, list.GetButton(0)->GetState());
    list.GetButton(0)->Enable();
    EXPECT_EQ(list.GetButton(0), list.FindButtonAt(15, 15));
}

TEST_F(ClickitTest, APressedButtonSpringsBackAfter100ms)
{
    CLICKIT_LIST list;
    const CLICKIT_RECORD r = Record(9, 10, 10, 20, 10, 0, 2, 1);
    ASSERT_NE(nullptr, list.CreateButton(&r, lib_));
    // The clock moves on before the first Update, so that Update makes its hover look at (-1, -1)
    // and no later Update in this test waits on it.
    plat::AdvanceTestClock(100);
    list.Update();  // the first hover look at (-1, -1)

    CLICKIT_BUTTON* b = list.FindButtonAt(15, 15);
    ASSERT_NE(nullptr, b);
    // FindButtonAt may leave a highlight, so every state is reset before the press, and the
    // release is measured from the SetPressed call.
    list.SetAllStates(CLICKIT_NORMAL);
    b->SetPressed();
    plat::AdvanceTestClock(60);
    list.Update();
    // 60 ms after the press the button is still down; at 100 ms Update releases it and answers 1.
    EXPECT_EQ(1, b->IsPressed());
    plat::AdvanceTestClock(40);
    EXPECT_EQ(1, list.Update());
    EXPECT_EQ(0, b->IsPressed());
    // The pointer rests on it: the next hover look highlights it.
    plat::AdvanceTestClock(100);
    list.Update();
    EXPECT_EQ(CLICKIT_HIGHLIGHT, b->GetState());
}

TEST_F(ClickitTest, TheHoverFollowsTheLastPointEvery100msWithoutInput)
{
    CLICKIT_LIST list;
    const CLICKIT_RECORD a = Record(1, 10, 10, 20, 10, 0, 2, 1);
    const CLICKIT_RECORD b = Record(2, 50, 10, 20, 10, 0, 2, 1);
    CLICKIT_BUTTON* ba = list.CreateButton(&a, lib_);
    CLICKIT_BUTTON* bb = list.CreateButton(&b, lib_);
    ASSERT_TRUE(ba && bb);

    // Within the first 100 ms nothing is reported; then the last point (-1, -1) has no button.
    plat::AdvanceTestClock(99);
    EXPECT_EQ(0, list.Update());
    plat::AdvanceTestClock(1);
    EXPECT_EQ(1, list.Update());

    // HoverAt answers 1 only when the highlight changes: the second point lies on the same button,
    // so it answers 0.
    EXPECT_EQ(1, list.HoverAt(15, 15));
    EXPECT_EQ(0, list.HoverAt(16, 15));
    EXPECT_EQ(CLICKIT_HIGHLIGHT, ba->GetState());
    // A press elsewhere moves the last point; the next hover look follows it.
    list.FindButtonAt(55, 15);
    plat::AdvanceTestClock(100);
    EXPECT_EQ(1, list.Update());
    EXPECT_EQ(CLICKIT_NORMAL, ba->GetState());
    EXPECT_EQ(CLICKIT_HIGHLIGHT, bb->GetState());
    // Off every button: the highlight goes.
    list.HoverAt(300, 300);
    EXPECT_EQ(CLICKIT_NORMAL, bb->GetState());
}

// The count's low 16 bits are read as a signed number: 0x10002 gives 2, 0xFFFF gives -1 and 0x8000
// gives -32768, both of which make no buttons, and 0x7FFF is cut to 16 rows.
TEST_F(ClickitTest, TableCountsAreReadAsSigned16BitsAndKeptTo16Rows)
{
    CLICKIT_TABLE table{};
    // The records lie 30 pixels apart, so no two buttons overlap.
    for (uint16_t i = 0; i < CLICKIT_TABLE_ROWS; ++i) table.records[i] = Record(i, int16_t(i * 30), 0, 20, 10, 3, 3, 3);
    const struct {
        uint32_t count;
        uint32_t buttons;
    } cases[] = {{0, 0}, {3, 3}, {16, 16}, {17, 16}, {0x7FFF, 16}, {0xFFFF, 0}, {0x8000, 0}, {0x10002, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        table.count = c.count;
        CLICKIT_LIST list;
        EXPECT_EQ(0, list.CreateFromTable(lib_, &table));
        EXPECT_EQ(c.buttons, list.GetCount());
    }
    CLICKIT_LIST empty;
    EXPECT_EQ(0, empty.CreateFromTable(lib_, &BUTTONS_NONE));
    EXPECT_EQ(nullptr, empty.FindButtonAt(1, 1));
    CLICKIT_LIST menu;
    EXPECT_EQ(0, menu.CreateFromTable(lib_, &BUTTONS_MAIN_MENU));
    ASSERT_EQ(4u, menu.GetCount());
    EXPECT_EQ(BUTTON_QUIT, menu.GetButton(3)->GetId());
    // GetButton answers nullptr for an index past the last button.
    EXPECT_EQ(nullptr, menu.GetButton(4));
}

TEST_F(ClickitTest, ButtonsSharingAPictureDrawItAtTheirOwnPlaceAndOnlyWhenChanged)
{
    GFXOBJ16_SURFACE target;
    ASSERT_EQ(0, target.Create(0, 0, 200, 100, GFXSYS_MEM_SYSTEM));
    target.Clear(0);
    CLICKIT_LIST list;
    // Both buttons use picture 3 (8 x 8, 0x4444) when normal and picture 1 (0x2222) when pressed.
    const CLICKIT_RECORD a = Record(1, 10, 10, 20, 10, 3, 2, 1);
    const CLICKIT_RECORD b = Record(2, 100, 50, 20, 10, 3, 2, 1);
    CLICKIT_BUTTON* ba = list.CreateButton(&a, lib_);
    CLICKIT_BUTTON* bb = list.CreateButton(&b, lib_);
    ASSERT_TRUE(ba && bb);
    list.DrawAll(&target);
    std::vector<uint16_t> px = testsupport::SurfacePixels(target);
    // Pixels are stored row by row, 200 to a row, as the surface was made 200 pixels wide.
    auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * 200 + x]; };
    EXPECT_EQ(0x4444, at(10, 10));
    EXPECT_EQ(0x4444, at(100, 50));
    // The pixel just left of the button stays background, so the picture is drawn at the button's
    // own x.
    EXPECT_EQ(0, at(9, 10));
    // After DrawAll neither the list nor any button is marked changed.
    EXPECT_EQ(0, list.IsChanged());
    EXPECT_EQ(0, ba->IsChanged());

    // Only the changed button is drawn again.
    target.Clear(0);
    bb->SetPressed();
    // Only bb was changed by the press, so ba's place stays cleared while bb shows its pressed
    // picture.
    list.DrawChanged(&target);
    px = testsupport::SurfacePixels(target);
    EXPECT_EQ(0, at(10, 10));
    EXPECT_EQ(0x2222, at(100, 50));
    target.Free();
}

}  // namespace
