/*
 * Tests how SPRITE draws a picture surface onto a target surface, skipping colour-0 pixels and
 * clipping to the target. It also tests how a sprite erases its old place from a background
 * surface and redraws after a move. Finally it tests how ANIM_SPRITE, registered with an
 * ANIM_SYSTEM, steps through the frames of a PTRARY picture library as a test clock advances.
 * Sprite positions and surface x, y share one coordinate space, so a target placed at (10, 20)
 * shows sprite pixels offset by that origin. Fixture helpers work out each expected target image
 * pixel by pixel, and the tests compare whole surfaces against them.
 */
#include "sprites.h"

#include <gtest/gtest.h>

#include <vector>

#include "blmem.h"
#include "display.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "gfxtest.h"
#include "libtest.h"
#include "ptime.h"
#include "ptrary.h"

namespace {
// Installs the library environment once for the program; its captured log is what the LoggedCount
// checks read.
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

const uint16_t kBg = 0x5555;
// The sprite picture, 3 x 2: colour 0 is transparent, colour 1 is not.
const int kPicW = 3, kPicH = 2;
// The pixels are row-major, so kPic[0] and kPic[5], the outer corners of the two rows, are
// transparent.
const std::vector<uint16_t> kPic = {0, 1, 0x1234, 0xFFFF, 2, 0};
// The target: 6 x 4 placed at (10, 20), so sprite coordinates are offset by the target's origin.
const int16_t kTx = 10, kTy = 20;
const int kTw = 6, kTh = 4;

class SpritesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The test clock starts at 5000, and the animation tests advance it by hand.
        plat::UseTestClock(5000);
        plat::SetDisplay555(false);
        plat::SetVideoMemoryRefused(false);
        sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
        ASSERT_NE(nullptr, sys);
        testsupport::ClearLog();
    }
    void TearDown() override
    {
        GFXSYS_Remove(sys);
        plat::UseRealClock();
    }

    // An ASSERT failure in here only returns from the helper, so the calling test goes on with a
    // partly made surface. Pixels are read row-major, w per row.
    static void Make(GFXOBJ16_SURFACE& s, int16_t px, int16_t py, int w, int h, const std::vector<uint16_t>& pixels)
    {
        ASSERT_EQ(0, s.Create(px, py, uint16_t(w), uint16_t(h), GFXSYS_MEM_SYSTEM));
        ASSERT_TRUE(s.BeginDraw());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                s.DrawPixel(int16_t(x), int16_t(y), pixels[size_t(y * w + x)]);
        s.EndDraw();
    }
    static void MakeFilled(GFXOBJ16_SURFACE& s, int16_t px, int16_t py, int w, int h, uint16_t colour)
    {
        Make(s, px, py, w, h, std::vector<uint16_t>(size_t(w * h), colour));
    }
    static std::vector<uint16_t> Read(GFXOBJ16_SURFACE& s) { return testsupport::SurfacePixels(s); }
    // What the target shows after the picture was drawn transparently at (sx, sy) over `under`.
    static std::vector<uint16_t> Expected(int sx, int sy, const std::vector<uint16_t>& under)
    {
        std::vector<uint16_t> out = under;
        for (int ty = 0; ty < kTh; ++ty)
            for (int tx = 0; tx < kTw; ++tx) {
                const int px = kTx + tx - sx, py = kTy + ty - sy;
                if (px < 0 || py < 0 || px >= kPicW || py >= kPicH)
                    continue;
                const uint16_t c = kPic[size_t(py * kPicW + px)];
                if (c != 0)
                    out[size_t(ty * kTw + tx)] = c;
            }
        return out;
    }
    // The background where the picture's rectangle at (sx, sy) covers the target, else `over`.
    static std::vector<uint16_t> Erased(int sx, int sy, const std::vector<uint16_t>& over,
                                        const std::vector<uint16_t>& background)
    {
        std::vector<uint16_t> out = over;
        for (int ty = 0; ty < kTh; ++ty)
            for (int tx = 0; tx < kTw; ++tx) {
                const int px = kTx + tx - sx, py = kTy + ty - sy;
                if (px >= 0 && py >= 0 && px < kPicW && py < kPicH)
                    out[size_t(ty * kTw + tx)] = background[size_t(ty * kTw + tx)];
            }
        return out;
    }
    // Each pixel gets its own value, so a background copied from the wrong offset shows up.
    static std::vector<uint16_t> BackgroundPixels()
    {
        std::vector<uint16_t> b;
        for (int i = 0; i < kTw * kTh; ++i)
            b.push_back(uint16_t(0x0700 + i));
        return b;
    }

    GfxSystem* sys = nullptr;
};

struct Place {
    const char* name;
    int16_t x, y;
    bool visible;
};
// Places are absolute coordinates. The last four put the 3 x 2 picture just beside the target,
// sharing at most an edge, so none of it may appear. Example: at kTx + kTw = 16 the picture starts
// in the first column past the target's right edge, and at kTx - kPicW = 7 it ends at column 9.
const Place kPlaces[] = {
    {"inside at the origin", kTx, kTy, true},
    {"inside", kTx + 2, kTy + 1, true},
    {"half outside top left", kTx - 1, kTy - 1, true},
    {"half outside bottom right", kTx + kTw - 2, kTy + kTh - 1, true},
    {"half outside left", kTx - 2, kTy + 2, true},
    {"touching the right edge", kTx + kTw, kTy, false},
    {"touching the left edge", kTx - kPicW, kTy, false},
    {"touching the top edge", kTx, kTy - kPicH, false},
    {"far away", -300, 400, false},
};

TEST_F(SpritesTest, DrawIsTransparentAndClippedToTheTarget)
{
    GFXOBJ16_SURFACE pic;
    Make(pic, 0, 0, kPicW, kPicH, kPic);
    const std::vector<uint16_t> blank(size_t(kTw * kTh), kBg);
    for (const Place& p : kPlaces) {
        SCOPED_TRACE(p.name);
        GFXOBJ16_SURFACE target;
        // Each place gets a fresh target, so each check sees only one draw.
        MakeFilled(target, kTx, kTy, kTw, kTh, kBg);
        SPRITE s(p.x, p.y, &pic);
        s.Draw(&target);
        const std::vector<uint16_t> got = Read(target);
        EXPECT_EQ(Expected(p.x, p.y, blank), got);
        // Visible places must change at least one target pixel, and hidden ones none.
        EXPECT_EQ(p.visible, got != blank);
        // Drawing moves the picture surface itself to the sprite's position.
        EXPECT_EQ(p.x, pic.x);
        EXPECT_EQ(p.y, pic.y);
    }
    // None of the places, hidden ones included, writes a log line.
    EXPECT_EQ(0, testsupport::LoggedCount());
}

TEST_F(SpritesTest, EraseCopiesTheBackgroundOverTheOldPlaceOnly)
{
    GFXOBJ16_SURFACE pic;
    Make(pic, 0, 0, kPicW, kPicH, kPic);
    GFXOBJ16_SURFACE background;
    const std::vector<uint16_t> bgPixels = BackgroundPixels();
    Make(background, kTx, kTy, kTw, kTh, bgPixels);
    const std::vector<uint16_t> blank(size_t(kTw * kTh), kBg);
    for (const Place& p : kPlaces) {
        SCOPED_TRACE(p.name);
        GFXOBJ16_SURFACE target;
        MakeFilled(target, kTx, kTy, kTw, kTh, kBg);
        // The sprite sits at kTx + 1, but Erase is given each place as the old position, and only
        // that rectangle must be restored.
        SPRITE s(kTx + 1, kTy + 1, &pic);
        s.Erase(&target, &background, p.x, p.y);
        EXPECT_EQ(Erased(p.x, p.y, blank, bgPixels), Read(target));
        EXPECT_EQ(p.x, pic.x);   // the picture stays at the old place
        // Erasing does not move the sprite.
        EXPECT_EQ(kTx + 1, s.GetX());
    }
    EXPECT_EQ(0, testsupport::LoggedCount());
}

TEST_F(SpritesTest, RefreshErasesTheOldPlaceAndDrawsTheNew)
{
    GFXOBJ16_SURFACE pic;
    Make(pic, 0, 0, kPicW, kPicH, kPic);
    GFXOBJ16_SURFACE background, target;
    const std::vector<uint16_t> bgPixels = BackgroundPixels();
    Make(background, kTx, kTy, kTw, kTh, bgPixels);
    // The target starts as a copy of the background, so after the refresh it must equal a single
    // draw on the background alone.
    Make(target, kTx, kTy, kTw, kTh, bgPixels);

    SPRITE s(kTx - 1, kTy, &pic);
    s.Draw(&target);
    const int16_t oldX = s.GetX(), oldY = s.GetY();
    // MoveBy moves the picture surface at once, before anything is redrawn.
    s.MoveBy(4, 2);
    EXPECT_EQ(kTx + 3, pic.x);
    EXPECT_EQ(kTy + 2, pic.y);
    // Refresh is given the position from before the move. The background goes back over the
    // picture's rectangle at kTx - 1, and the picture is drawn at the new place.
    s.Refresh(&target, &background, oldX, oldY);
    EXPECT_EQ(Expected(kTx + 3, kTy + 2, bgPixels), Read(target));
    EXPECT_EQ(kTx + 3, pic.x);
}

TEST_F(SpritesTest, ConstructionKeysThePictureAndSetImageTouchesNothing)
{
    GFXOBJ16_SURFACE pic, other;
    Make(pic, 1, 1, kPicW, kPicH, kPic);
    Make(other, 50, 60, kPicW, kPicH, kPic);
    // Construction moves the picture to the sprite's position and gives it colour key 0, read back
    // below.
    SPRITE s(kTx + 1, kTy, &pic);
    EXPECT_EQ(kTx + 1, pic.x);
    EXPECT_EQ(kTy, pic.y);
    plat::ColorKey key;
    ASSERT_FALSE(plat::Failed(pic.GetSurface()->GetColorKey(plat::DDCKEY_SRCBLT, &key)));
    EXPECT_EQ(0u, key.low);

    // SetImage neither moves the new picture nor gives it a key; GetColorKey fails on other.
    s.SetImage(&other);
    EXPECT_EQ(&other, s.GetImage());
    EXPECT_EQ(50, other.x);
    EXPECT_EQ(60, other.y);
    EXPECT_TRUE(plat::Failed(other.GetSurface()->GetColorKey(plat::DDCKEY_SRCBLT, &key)));
    // SetPosition moves only the current picture, so pic stays where it was last put.
    s.SetPosition(kTx, kTy + 1);
    EXPECT_EQ(kTx, other.x);
    EXPECT_EQ(kTy + 1, other.y);
    EXPECT_EQ(kTx + 1, pic.x);   // no longer the sprite's

    // A new picture never drawn by the sprite takes its place at the next draw.
    GFXOBJ16_SURFACE third;
    Make(third, 200, 200, kPicW, kPicH, kPic);
    // The test keys this picture itself, because SetImage does not.
    ASSERT_EQ(0, third.SetColourKey(0));
    s.SetImage(&third);
    GFXOBJ16_SURFACE target;
    MakeFilled(target, kTx, kTy, kTw, kTh, kBg);
    // Draw moves third from (200, 200) to the sprite's position, kTx, kTy + 1.
    s.Draw(&target);
    EXPECT_EQ(kTx, third.x);
    EXPECT_EQ(Expected(kTx, kTy + 1, std::vector<uint16_t>(size_t(kTw * kTh), kBg)), Read(target));
}

TEST_F(SpritesTest, SpriteWithoutPictureOrTargetDoesNothing)
{
    GFXOBJ16_SURFACE target, background;
    MakeFilled(target, kTx, kTy, kTw, kTh, kBg);
    MakeFilled(background, kTx, kTy, kTw, kTh, 7);
    // Without a picture the position still follows MoveBy, but drawing, drawing at a point and
    // refreshing change no pixel.
    SPRITE s(kTx, kTy, nullptr);
    s.MoveBy(1, 1);
    EXPECT_EQ(kTx + 1, s.GetX());
    s.Draw(&target);
    s.DrawAt(&target, 0, 0);
    s.Refresh(&target, &background, kTx, kTy);
    EXPECT_EQ(std::vector<uint16_t>(size_t(kTw * kTh), kBg), Read(target));
    GFXOBJ16_SURFACE pic;
    Make(pic, 0, 0, kPicW, kPicH, kPic);
    SPRITE t(kTx, kTy, &pic);
    // A null target or background makes Draw and Erase do nothing, so the target still reads all
    // kBg.
    t.Draw(nullptr);
    t.Erase(&target, nullptr, kTx, kTy);
    t.Erase(nullptr, &background, kTx, kTy);
    EXPECT_EQ(std::vector<uint16_t>(size_t(kTw * kTh), kBg), Read(target));
}

// ---- animated sprites ---------------------------------------------------------------------------

class AnimSpriteTest : public SpritesTest {
protected:
    void SetUp() override
    {
        SpritesTest::SetUp();
        for (int i = 0; i < 4; ++i) {
            // Each frame is one colour, 0x100 + i, never 0. With key 0 every pixel is drawn, and
            // the frame index can be read from any pixel.
            std::vector<uint16_t> pixels(size_t(kPicW * kPicH), uint16_t(0x100 + i));
            Make(frames[i], 0, 0, kPicW, kPicH, pixels);
            ASSERT_EQ(0, frames[i].SetColourKey(0));
            // Frames are added in order, so library index i holds frames[i].
            library.Add(&frames[i]);
        }
    }
    GFXOBJ16_SURFACE frames[4];
    PTRARY library{4, 0};
};

TEST_F(AnimSpriteTest, TheSystemAdvancesTheSpritesPicture)
{
    ANIM_SYSTEM system(4, 4, 50);
    {
        // First frame 1 and last frame 3. Constructing it with the system registers it there.
        ANIM_SPRITE a(kTx + 2, kTy + 1, &system, &library, 1, 3, 100, 0);
        EXPECT_EQ(&a, system.GetAnimList()->GetAt(0));
        EXPECT_EQ(0, a.IsRunning());
        EXPECT_EQ(&frames[1], a.Sprite().GetImage());
        // Start does not step: the first frame stays, placed at the sprite's position.
        a.Start();
        EXPECT_EQ(&frames[1], a.Sprite().GetImage());
        EXPECT_EQ(kTx + 2, frames[1].x);
        EXPECT_EQ(kTy + 1, frames[1].y);

        // From frame 1 the loop runs 2, 3, then wraps back to 1, then 2. Each step takes 100 ms of
        // test clock, so TickAll at the 50 ms mark advances nothing and returns 0.
        const int16_t expectFrames[] = {2, 3, 1, 2};
        for (int16_t f : expectFrames) {
            plat::AdvanceTestClock(50);
            EXPECT_EQ(0, system.TickAll());   // within the animation's delay
            plat::AdvanceTestClock(50);
            EXPECT_EQ(1, system.TickAll());
            EXPECT_EQ(&frames[f], a.Sprite().GetImage());
            EXPECT_EQ(kTx + 2, frames[f].x);
            EXPECT_EQ(kTy + 1, frames[f].y);
        }
        GFXOBJ16_SURFACE target;
        MakeFilled(target, kTx, kTy, kTw, kTh, kBg);
        a.Sprite().Draw(&target);
        // Four steps end on frame 2, colour 0x102. Target pixel (2, 1) lies under the sprite's
        // origin at kTx + 2, kTy + 1.
        EXPECT_EQ(0x102, Read(target)[size_t(1 * kTw + 2)]);
    }
    // The destructor left the system.
    EXPECT_EQ(0, system.GetAnimList()->Count());
    plat::AdvanceTestClock(500);
    // Ticks after the destructor reach no sprite.
    EXPECT_EQ(0, system.TickAll());
}

TEST_F(AnimSpriteTest, WithoutASystemNothingTicksIt)
{
    ANIM_SYSTEM system(4, 4, 50);
    // With no system the sprite is in no list, so ticks never reach it, even after Start.
    ANIM_SPRITE a(0, 0, nullptr, &library, 0, 3, 0, 0);
    a.Start();
    EXPECT_EQ(nullptr, a.GetSystem());
    EXPECT_EQ(0, system.GetAnimList()->Count());
    plat::AdvanceTestClock(200);
    EXPECT_EQ(0, system.TickAll());
    EXPECT_EQ(&frames[0], a.Sprite().GetImage());
    a.NextFrame();   // by hand it still animates
    EXPECT_EQ(&frames[1], a.Sprite().GetImage());
}

TEST_F(AnimSpriteTest, AFrameOutsideTheLibraryShowsNothing)
{
    // A last frame past the library is limited to its last slot: every frame of the loop shows.
    ANIM_SPRITE a(kTx, kTy, nullptr, &library, 2, 9, 0, 0);
    EXPECT_EQ(3, a.GetLast());
    a.Start();
    // After the first step the loop wraps from the clamped last frame, 3, back to the first, 2.
    for (int16_t f : {3, 2, 3, 2}) {
        a.NextFrame();
        EXPECT_EQ(f, a.GetFrame());
        EXPECT_EQ(&frames[f], a.Sprite().GetImage());
    }
    // A frame below the library has no picture, and the sprite draws nothing.
    ANIM_SPRITE b(kTx, kTy, nullptr, &library, -1, 0, 0, 0);
    b.Start();
    // Start keeps frame -1. The library has no entry for it, so the sprite has no picture and
    // draws nothing.
    EXPECT_EQ(-1, b.GetFrame());
    EXPECT_EQ(nullptr, b.Sprite().GetImage());
    GFXOBJ16_SURFACE target;
    MakeFilled(target, kTx, kTy, kTw, kTh, kBg);
    b.Sprite().Draw(&target);
    EXPECT_EQ(std::vector<uint16_t>(size_t(kTw * kTh), kBg), Read(target));
    b.NextFrame();
    // NextFrame moves from -1 to 0, which has a picture again.
    EXPECT_EQ(&frames[0], b.Sprite().GetImage());
}

// A sprite whose picture changed since it was drawn (the next frame of an animation, of another
// size or missing) erases what it drew: the rectangle of the picture it last drew.
TEST_F(SpritesTest, EraseCoversWhatWasLastDrawnNotTheNewPicture)
{
    GFXOBJ16_SURFACE pic, small, big;
    Make(pic, 0, 0, kPicW, kPicH, kPic);
    MakeFilled(small, 0, 0, 1, 1, 0x0F0F);
    MakeFilled(big, 0, 0, kTw, kTh, 0x0F0F);
    GFXOBJ16_SURFACE background;
    const std::vector<uint16_t> bgPixels = BackgroundPixels();
    Make(background, kTx, kTy, kTw, kTh, bgPixels);
    const std::vector<uint16_t> blank(size_t(kTw * kTh), kBg);
    struct Case {
        const char* what;
        GFXOBJ16_SURFACE* next;
    };
    const Case cases[] = {{"smaller", &small}, {"missing", nullptr}, {"larger", &big}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GFXOBJ16_SURFACE target;
        MakeFilled(target, kTx, kTy, kTw, kTh, kBg);
        SPRITE s(kTx + 1, kTy + 1, &pic);
        s.Draw(&target);
        s.SetImage(c.next);
        // Erase is given the position of the last draw. Only pic's 3 x 2 rectangle is restored,
        // whatever picture is now current, whether one pixel, none, or as large as the target.
        s.Erase(&target, &background, kTx + 1, kTy + 1);
        EXPECT_EQ(Erased(kTx + 1, kTy + 1, blank, bgPixels), Read(target));

        // Drawn without a picture, it put nothing down and erases nothing.
        SPRITE none(kTx, kTy, nullptr);
        GFXOBJ16_SURFACE other;
        MakeFilled(other, kTx, kTy, kTw, kTh, kBg);
        // Drawn with no picture, the sprite records nothing to erase, so setting pic afterwards
        // does not make Erase restore a rectangle.
        none.Draw(&other);
        none.SetImage(&pic);
        none.Erase(&other, &background, kTx, kTy);
        EXPECT_EQ(blank, Read(other));
    }
    EXPECT_EQ(0, testsupport::LoggedCount());
}

TEST_F(AnimSpriteTest, DeletedBySystemLeavesNoDanglingEntry)
{
    ANIM_SYSTEM system(4, 4, 50);
    // Constructing the heap sprite with the system registers it, raising the count to 1.
    ANIM_SPRITE* a = KNEW ANIM_SPRITE(0, 0, &system, &library, 0, 1, 0, 0);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(1, system.GetAnimList()->Count());
    // RemoveAnim returns 0 and empties the list. The test does not delete a itself afterwards.
    EXPECT_EQ(0, system.RemoveAnim(a, 1));
    EXPECT_EQ(0, system.GetAnimList()->Count());
}

} // namespace
