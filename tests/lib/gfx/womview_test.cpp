/*
 * Tests for drawable objects (WOM_VOD and its sprite kinds) and for the views that hold them in
 * layers (WOM_VIEW, and WOM_VIEW_GFX, which draws into a surface of its own). The fixture starts a
 * double-buffered 16-bit graphics system on a test clock and fills a 16 x 8 background with kBg.
 * Each test builds a view with NewView, adds objects, calls Update, and then reads single pixels
 * back to see what each update erased, drew or copied to the screen. The tests cover layer order,
 * where erasing happens, the visible rectangle, the fallback to system memory, restoring lost
 * surfaces and animation frames.
 */
#include "womview.h"

#include <gtest/gtest.h>

#include <vector>

#include "anim.h"
#include "display.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "libtest.h"
#include "ptime.h"
#include "ptrary.h"

namespace {
// The pointer is kept only so that the registration runs at static initialisation, which puts
// LibEnvironment around every test in the binary.
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// Every pixel of the background holds this colour, so reading it back means an erase restored the
// background at that spot.
const uint16_t kBg = 0x5555;
// The size of the background and of every view surface that NewView makes.
const int kW = 16, kH = 8;

class WomViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        plat::UseTestClock(5000);
        // These platform switches are reset so that a value left by an earlier test, such as the
        // refused video memory in the fallback test, cannot carry over.
        plat::SetDisplay555(false);
        plat::SetVideoMemoryRefused(false);
        sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
        ASSERT_NE(nullptr, sys);
        // The background sits at 0,0, so view coordinates and background coordinates are the same.
        MakeFilled(bg, 0, 0, kW, kH, kBg);
        // The log is cleared so that Logged checks only see messages from the current test.
        testsupport::ClearLog();
    }
    void TearDown() override
    {
        bg.Free();
        for (auto& p : pics)
            p.Free();
        GFXSYS_Remove(sys);
        plat::SetVideoMemoryRefused(false);
        plat::UseRealClock();
    }

    // Failed ASSERTs in this void helper only return from the helper, so the test goes on with a
    // surface that was not made.
    static void MakeFilled(GFXOBJ16_SURFACE& s, int16_t px, int16_t py, int w, int h, uint16_t colour)
    {
        ASSERT_EQ(0, s.Create(px, py, uint16_t(w), uint16_t(h), GFXSYS_MEM_SYSTEM));
        ASSERT_EQ(0, s.Clear(colour));
        // The colour key is 0, a colour that no test fills with.
        ASSERT_EQ(0, s.SetColourKey(0));
    }
    static uint16_t Pixel(GFXOBJ16_SURFACE& s, int x, int y)
    {
        // A failed BeginDraw is reported, but the pixel is still read.
        EXPECT_TRUE(s.BeginDraw());
        const uint16_t c = s.ReadPixel(int16_t(x), int16_t(y));
        s.EndDraw();
        return c;
    }
    // A 2 x 2 picture of one colour.
    GFXOBJ16_SURFACE* Pic(int i, uint16_t colour)
    {
        // Each index reuses pics[i], and TearDown frees all four.
        MakeFilled(pics[i], 0, 0, 2, 2, colour);
        return &pics[i];
    }
    WOM_VIEW_GFX* NewView()
    {
        // The view has 4 layers (0 to 3) and copies to drawScreen. No background is given here, so
        // SetBackground sets it afterwards.
        WOM_VIEW_GFX* v = new WOM_VIEW_GFX(sys, 4, 0, 0, kW, kH, sys->drawScreen, nullptr);
        EXPECT_EQ(1, v->IsOk());
        v->SetBackground(&bg);
        return v;
    }

    // Removed in TearDown only after every surface has been freed.
    GfxSystem* sys = nullptr;
    GFXOBJ16_SURFACE bg;
    GFXOBJ16_SURFACE pics[4];
};

TEST(WomVod, SetPositionKeepsThePlaceOfTheLastDrawing)
{
    // The last argument is the layer, as the Insert test shows: a view with 4 layers refuses layer
    // 4.
    WOM_VOD v(5, 6, 2, 3, 1);
    EXPECT_EQ(1u, v.IsOk());
    EXPECT_EQ(5, v.GetPrevX());
    EXPECT_EQ(6, v.GetPrevY());
    EXPECT_EQ(0u, v.IsMoved());

    struct Step { int16_t x, y; int16_t prevX, prevY; };
    // The previous place stays at 5,6 through every move, because nothing is drawn between them.
    const Step steps[] = {{10, 11, 5, 6}, {20, 21, 5, 6}, {-3, 4, 5, 6}};
    for (const Step& s : steps) {
        v.SetPosition(s.x, s.y);
        EXPECT_EQ(s.x, v.GetX());
        EXPECT_EQ(s.y, v.GetY());
        EXPECT_EQ(s.prevX, v.GetPrevX());
        EXPECT_EQ(s.prevY, v.GetPrevY());
        EXPECT_EQ(1u, v.IsMoved());
        EXPECT_EQ(1u, v.NeedsDraw());
        EXPECT_EQ(1u, v.NeedsErase());
    }
    // Moving from -3,4 by 2,-1 gives -1,3.
    v.MoveBy(2, -1);
    EXPECT_EQ(-1, v.GetX());
    EXPECT_EQ(3, v.GetY());
    EXPECT_EQ(0, v.DrawInView(nullptr, nullptr)); // the base draws nothing
}

TEST_F(WomViewTest, SpriteObjectTakesThePicturesSizeAndIsNotOkWithoutOne)
{
    // Building the sprite moves its picture to 3,4 and takes the picture's 2 x 2 size.
    WOM_VOD_SPRITE with(Pic(0, 0x1111), 3, 4, 2);
    EXPECT_EQ(1u, with.IsOk());
    EXPECT_EQ(2, with.GetWidth());
    EXPECT_EQ(2, with.GetHeight());
    EXPECT_EQ(3, pics[0].x);
    EXPECT_EQ(4, pics[0].y);

    // With no picture the sprite is not ok and its width is 0.
    WOM_VOD_SPRITE without(nullptr, 3, 4, 2);
    EXPECT_EQ(0u, without.IsOk());
    EXPECT_EQ(0, without.GetWidth());

    // The sprite follows the object: 3,4 moved by 1,2 gives 4,6.
    with.MoveBy(1, 2);
    EXPECT_EQ(4, with.Sprite().GetX());
    EXPECT_EQ(6, with.Sprite().GetY());
}

TEST_F(WomViewTest, InsertAndRemoveRefuseWhatWouldBreakTheLists)
{
    // A plain view with no graphics, used to check only the bookkeeping of its layer lists.
    WOM_VIEW view(0, 0, kW, kH, 4);
    WOM_VIEW other(0, 0, kW, kH, 4);
    ASSERT_EQ(1, view.IsOk());
    WOM_VOD a(1, 1, 2, 2, 0), b(1, 1, 2, 2, 3), high(1, 1, 2, 2, 4);

    EXPECT_FALSE(view.Insert(nullptr));
    // Layer 4 is outside 0 to 3, so the insert is refused.
    EXPECT_FALSE(view.Insert(&high));
    EXPECT_TRUE(view.Insert(&a));
    EXPECT_EQ(&view, a.GetView());
    EXPECT_EQ(1u, a.IsMoved());   // inserted objects get drawn
    EXPECT_EQ(1, a.GetPrevX());
    EXPECT_FALSE(view.Insert(&a));   // twice
    EXPECT_FALSE(other.Insert(&a));  // in another view
    EXPECT_EQ(1u, view.GetLayer(0)->GetCount());

    EXPECT_FALSE(view.Remove(nullptr));
    EXPECT_FALSE(view.Remove(&b));   // never inserted
    EXPECT_FALSE(other.Remove(&a));
    EXPECT_TRUE(view.Insert(&b));
    EXPECT_EQ(1u, view.GetLayer(3)->GetCount());
    EXPECT_TRUE(view.Remove(&a));
    EXPECT_FALSE(view.Remove(&a));
    EXPECT_EQ(0u, view.GetLayer(0)->GetCount());
    EXPECT_TRUE(other.Insert(&a));   // free to go elsewhere
    // Layers past the last one come back as null.
    EXPECT_EQ(nullptr, view.GetLayer(4));

    view.MoveObject(&b, 7, 2);
    EXPECT_EQ(7, b.GetX());
    view.SetOrigin(100, 200);
    EXPECT_EQ(100, view.GetX());
    EXPECT_EQ(200, view.GetY());
}

TEST_F(WomViewTest, HigherLayersCoverLowerOnesAndOneLayerDrawsInInsertionOrder)
{
    WOM_VIEW_GFX* view = NewView();
    WOM_VOD_SPRITE low(Pic(0, 0x1111), 2, 2, 0);
    WOM_VOD_SPRITE top(Pic(1, 0x3333), 3, 2, 3);
    WOM_VOD_SPRITE first(Pic(2, 0x2222), 8, 2, 1);
    WOM_VOD_SPRITE second(Pic(3, 0x4444), 9, 2, 1);
    // The top object goes in first: the layer decides, not the order.
    for (WOM_VOD* v : std::vector<WOM_VOD*>{&top, &low, &first, &second})
        ASSERT_TRUE(view->AddVOD(v));
    view->Update();
    GFXOBJ16_SURFACE& s = *view->GetSurface();
    struct Case { int x, y; uint16_t colour; };
    // The top sprite at 3..4 covers the low one's right column at x 3. The pair at 8 and 9 share
    // layer 1, so the later insert, 0x4444, wins at x 9.
    const Case cases[] = {{1, 2, kBg}, {2, 2, 0x1111}, {3, 2, 0x3333}, {4, 3, 0x3333}, {5, 2, kBg},
                          {8, 2, 0x2222}, {9, 2, 0x4444}, {10, 3, 0x4444}, {11, 2, kBg}};
    for (const Case& c : cases)
        EXPECT_EQ(c.colour, Pixel(s, c.x, c.y)) << c.x << "," << c.y;
    EXPECT_EQ(0u, low.IsMoved());
    EXPECT_EQ(0u, low.NeedsDraw());
    EXPECT_EQ(0u, low.NeedsErase());

    // Erasing the top object where it was must not wipe out the lower one drawn in the same update.
    top.SetPosition(12, 4);
    view->Update();
    EXPECT_EQ(0x1111, Pixel(s, 3, 2));
    EXPECT_EQ(0x1111, Pixel(s, 3, 3));
    EXPECT_EQ(kBg, Pixel(s, 4, 2));
    EXPECT_EQ(0x3333, Pixel(s, 12, 4));
    delete view;
}

TEST_F(WomViewTest, AnObjectMovedTwiceIsErasedWhereItWasDrawn)
{
    WOM_VIEW_GFX* view = NewView();
    WOM_VOD_SPRITE v(Pic(0, 0x1111), 0, 0, 0);
    ASSERT_TRUE(view->AddVOD(&v));
    view->Update();
    GFXOBJ16_SURFACE& s = *view->GetSurface();
    EXPECT_EQ(0x1111, Pixel(s, 0, 0));

    // Two moves without an update in between leave the previous place at 0,0. Only 0,0 needs
    // erasing, and x 5 was never touched.
    v.SetPosition(5, 0);   // never drawn here
    v.SetPosition(10, 4);
    EXPECT_EQ(0, v.GetPrevX());
    view->Update();
    EXPECT_EQ(kBg, Pixel(s, 0, 0));
    EXPECT_EQ(kBg, Pixel(s, 5, 0));
    EXPECT_EQ(0x1111, Pixel(s, 10, 4));
    EXPECT_EQ(0x1111, Pixel(s, 11, 5));

    // Leaving the surface: erased at its last place, then nothing drawn; taken out afterwards.
    view->MoveObject(&v, -2020, -2020);
    view->Update();
    EXPECT_EQ(kBg, Pixel(s, 10, 4));
    EXPECT_TRUE(view->RemoveVOD(&v));
    view->Update();
    delete view;
}

TEST_F(WomViewTest, RemoveErasesAndRemoveVodDoesNot)
{
    const uint32_t blocks = testsupport::TrackedBlocks();
    WOM_VIEW_GFX* view = NewView();
    WOM_VOD_SPRITE a(Pic(0, 0x1111), 1, 1, 0);
    WOM_VOD_SPRITE b(Pic(1, 0x2222), 6, 1, 0);
    ASSERT_TRUE(view->AddVOD(&a));
    ASSERT_TRUE(view->AddVOD(&b));
    view->Update();
    GFXOBJ16_SURFACE& s = *view->GetSurface();
    // Remove erases the object's pixels while RemoveVOD leaves them, as the checks at 1,1 and 6,1
    // show.
    EXPECT_TRUE(view->Remove(&a));
    EXPECT_TRUE(view->RemoveVOD(&b));
    EXPECT_FALSE(view->Remove(&a));
    EXPECT_EQ(kBg, Pixel(s, 1, 1));
    EXPECT_EQ(0x2222, Pixel(s, 6, 1));
    EXPECT_EQ(0u, view->GetLayer(0)->GetCount());
    delete view;
    EXPECT_EQ(blocks, testsupport::TrackedBlocks());   // lists and surface gone with the view
}

TEST_F(WomViewTest, UpdateCopiesTheVisiblePartToTheScreen)
{
    WOM_VIEW_GFX* view = NewView();
    GFXOBJ16_SURFACE* screen = sys->drawScreen;
    ASSERT_EQ(0, screen->Clear(0x0F0F));
    WOM_VOD_SPRITE v(Pic(0, 0x1111), 4, 3, 0);
    ASSERT_TRUE(view->AddVOD(&v));

    // The view rectangle starts empty, so Update copies nothing.
    view->Update();   // no visible part yet: the screen is untouched
    EXPECT_EQ(0x0F0F, Pixel(*screen, 0, 0));

    // Area 2,2 to 7,5 of the view goes to screen 7,7 to 12,10. The sprite at 4,3 lands at screen
    // 9,8 to 10,9, and 13,11 lies outside the copy.
    view->SetViewRect(2, 2, 6, 4);
    view->SetScreenPosition(7, 7);
    view->Update();
    struct Case { int x, y; uint16_t colour; };
    const Case cases[] = {{6, 6, 0x0F0F}, {7, 7, kBg}, {9, 8, 0x1111}, {10, 9, 0x1111},
                          {12, 10, kBg}, {13, 11, 0x0F0F}, {12, 11, 0x0F0F}};
    for (const Case& c : cases)
        EXPECT_EQ(c.colour, Pixel(*screen, c.x, c.y)) << c.x << "," << c.y;

    // With origin 4,3 the sprite's 4,3 lands at screen 7,7, and the width stays 6.
    view->SetViewOrigin(4, 3);   // scrolling keeps the size
    view->Update();
    EXPECT_EQ(0x1111, Pixel(*screen, 7, 7));
    EXPECT_EQ(kBg, Pixel(*screen, 9, 7));
    EXPECT_EQ(4, view->GetViewRect().x);
    EXPECT_EQ(6, view->GetViewRect().width);
    delete view;
}

TEST_F(WomViewTest, TheBackgroundCopyRestoresTheVisiblePart)
{
    WOM_VIEW_GFX* view = NewView();
    GFXOBJ16_SURFACE& s = *view->GetSurface();
    ASSERT_EQ(0, s.Clear(0x7777));
    // With the copy on, only the 4 x 4 view rectangle is refilled from the background, so 4,4
    // keeps 0x7777.
    view->SetViewRect(0, 0, 4, 4);
    view->Update();
    EXPECT_EQ(0x7777, Pixel(s, 0, 0));   // off by default
    view->SetBackgroundCopy(1);
    view->Update();
    EXPECT_EQ(kBg, Pixel(s, 0, 0));
    EXPECT_EQ(kBg, Pixel(s, 3, 3));
    EXPECT_EQ(0x7777, Pixel(s, 4, 4));
    delete view;
}

TEST_F(WomViewTest, TheDrawingSurfaceFallsBackToSystemMemory)
{
    // The view must then take system memory and log both lines.
    plat::SetVideoMemoryRefused(true);
    WOM_VIEW_GFX view(sys, 4, 0, 0, kW, kH, sys->drawScreen, &bg);
    EXPECT_EQ(1, view.IsOk());
    ASSERT_NE(nullptr, view.GetSurface());
    EXPECT_TRUE(testsupport::Logged(LOG_INFO, 
        "WOM_VIEW_GFX: Could not get video memory for VOD system - trying to get main memory..."));
    EXPECT_TRUE(testsupport::Logged(LOG_INFO, "WOM_VIEW_GFX: ...got main memory"));
    WOM_VOD_SPRITE v(Pic(0, 0x1111), 1, 1, 0);
    view.RedrawBackground();
    ASSERT_TRUE(view.AddVOD(&v));
    view.Update();
    EXPECT_EQ(0x1111, Pixel(*view.GetSurface(), 1, 1));
    EXPECT_TRUE(view.RemoveVOD(&v));
}

TEST_F(WomViewTest, WithoutDisplayScreenOrMemoryTheViewIsNotOk)
{
    WOM_VIEW_GFX noSys(nullptr, 4, 0, 0, kW, kH, sys->drawScreen, &bg);
    WOM_VIEW_GFX noScreen(sys, 4, 0, 0, kW, kH, nullptr, &bg);
    // A width too large for any drawing surface.
    WOM_VIEW_GFX tooLarge(sys, 4, 0, 0, 70000, kH, sys->drawScreen, &bg);
    for (WOM_VIEW_GFX* v : {&noSys, &noScreen, &tooLarge}) {
        EXPECT_EQ(0, v->IsOk());
        EXPECT_EQ(nullptr, v->GetSurface());
        v->Update();   // nothing to draw into, nothing happens
    }
    EXPECT_TRUE(testsupport::Logged(LOG_ERROR, "WOM_VIEW_GFX: ...could not get main memory for VOD system."));
}

TEST_F(WomViewTest, ALostDrawingSurfaceIsRestored)
{
    WOM_VIEW_GFX* view = NewView();
    // After LoseSurfaces the restore returns 0 and the surface reports DD_OK; the pixel is checked
    // after RedrawBackground.
    plat::LoseSurfaces();
    EXPECT_EQ(0, view->RestoreVOD());
    EXPECT_EQ(plat::DD_OK, view->GetSurface()->GetSurface()->IsLost());
    view->RedrawBackground();
    EXPECT_EQ(kBg, Pixel(*view->GetSurface(), 0, 0));
    EXPECT_EQ(0, view->RestoreVOD());   // nothing lost: nothing to do
    delete view;
}

TEST_F(WomViewTest, AnimatedObjectIsRedrawnOnEveryFrameChange)
{
    PTRARY library(3, 0);
    // Three 2 x 2 frames with colours 0x100, 0x101 and 0x102.
    for (int i = 0; i < 3; ++i)
        library.Add(Pic(i, uint16_t(0x100 + i)));
    ANIM_SYSTEM system(4, 4, 50);
    WOM_VIEW_GFX* view = NewView();
    {
        // At 4,2 on layer 1, using frames 0 to 2 of the library. Advancing the clock by 100 gives
        // exactly one frame change.
        WOM_VOD_ANIMSPRITE a(4, 2, 1, &system, &library, 0, 2, 100, 0);
        EXPECT_EQ(1u, a.IsOk());
        EXPECT_EQ(2, a.GetWidth());
        ASSERT_TRUE(view->AddVOD(&a));
        a.Start();
        view->Update();
        GFXOBJ16_SURFACE& s = *view->GetSurface();
        EXPECT_EQ(0x100, Pixel(s, 4, 2));
        EXPECT_EQ(0u, a.IsMoved());

        plat::AdvanceTestClock(100);
        EXPECT_EQ(1, system.TickAll());
        // The frame change marks the object for redraw at its own place, with no move.
        EXPECT_EQ(1u, a.IsMoved());   // marked at its place
        EXPECT_EQ(4, a.GetPrevX());
        EXPECT_EQ(2, a.GetPrevY());
        EXPECT_EQ(&pics[1], a.Sprite().GetImage());
        EXPECT_EQ(4, pics[1].x);
        view->Update();
        // Frame 1 covers 4..5 by 2..3, so the pixel at 5,3 holds its colour.
        EXPECT_EQ(0x101, Pixel(s, 5, 3));

        // Moving the object moves the sprite along.
        a.MoveBy(6, 1);
        view->Update();
        // 4,2 moved by 6,1 gives 10,3. The old place is erased and frame 1 is drawn at 10..11.
        EXPECT_EQ(kBg, Pixel(s, 4, 2));
        EXPECT_EQ(0x101, Pixel(s, 10, 3));
        EXPECT_TRUE(view->RemoveVOD(&a));
    }
    // Destroying the sprite takes it out of the animation system's list.
    EXPECT_EQ(0, system.GetAnimList()->Count());

    WOM_VOD_ANIMSPRITE empty(0, 0, 0, nullptr, nullptr, 0, 0, 0, 0);
    EXPECT_EQ(0u, empty.IsOk());
    delete view;
}

// Frames of different sizes: after the change to a smaller frame, the update erases the whole
// rectangle of the larger frame it drew last, so none of it is left standing.
TEST_F(WomViewTest, AnimatedObjectErasesTheLargerFrameItDrewLast)
{
    // Frame 0 is 4 x 4 while frame 1 stays 2 x 2.
    MakeFilled(pics[0], 0, 0, 4, 4, 0x0100);
    PTRARY library(2, 0);
    library.Add(&pics[0]);
    library.Add(Pic(1, 0x0101));
    ANIM_SYSTEM system(4, 4, 50);
    WOM_VIEW_GFX* view = NewView();
    {
        WOM_VOD_ANIMSPRITE a(4, 2, 1, &system, &library, 0, 1, 100, 0);
        ASSERT_TRUE(view->AddVOD(&a));
        a.Start();
        view->Update();
        GFXOBJ16_SURFACE& s = *view->GetSurface();
        // 7,5 is the bottom-right pixel of the 4 x 4 frame drawn at 4,2.
        EXPECT_EQ(0x0100, Pixel(s, 7, 5));
        plat::AdvanceTestClock(100);
        EXPECT_EQ(1, system.TickAll());
        view->Update();
        for (int y = 2; y < 6; ++y)
            for (int x = 4; x < 8; ++x) {
                // Only 4..5 by 2..3 holds the small frame. The rest of the old 4 x 4 area must be
                // background.
                const bool small = x < 6 && y < 4;
                EXPECT_EQ(small ? 0x0101 : kBg, Pixel(s, x, y)) << x << "," << y;
            }
        EXPECT_TRUE(view->RemoveVOD(&a));
    }
    delete view;
}

} // namespace
