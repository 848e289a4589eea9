/*
 * Tests the bar gauge, the picture holder and the label queue on a 100 by 60 16-bit system-memory
 * surface, rebuilt on a double-buffered 640 by 480 system for every test. The bar cases check
 * every pixel against the expected background box and bar. The picture cases check pixel values
 * after drawing, and check ownership by comparing tracked memory blocks before and after a
 * holder's scope. The queue tests run on a test clock that Run advances 10 ms per poll, so each
 * label's start and end fall on known polls.
 */
#include "gfxmisc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blmem.h"
#include "dc.h"
#include "display.h"
#include "gfxsys.h"
#include "keltxt.h"
#include "gfxtest.h"
#include "libtest.h"
#include "ptime.h"
#include "testsupport.h"

namespace {
// gtest sets this library environment up before the tests run and tears it down after them.
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);
using testsupport::TrackedBlocks;

constexpr uint16_t kGround = 0x1234;
constexpr uint16_t kFill = 0xF800;
constexpr uint16_t kBack = 0x001F;

class GfxMiscTest : public testing::Test {
protected:
    void SetUp() override
    {
        testsupport::ClearLog();
        plat::SetDisplay555(false);
        // Each test starts in 565 mode; TearDown restores it as well, because the 555 test changes
        // GFXSYS_Flag565.
        GFXSYS_Flag565 = 1;
        sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
        ASSERT_NE(nullptr, sys);
        ASSERT_EQ(0, target.Create(0, 0, 100, 60, GFXSYS_MEM_SYSTEM));
        // Every pixel starts as kGround, the value the checks treat as untouched.
        ASSERT_EQ(0, target.Clear(kGround));
    }
    void TearDown() override
    {
        target.Free();
        GFXSYS_Remove(sys);
        plat::SetDisplay555(false);
        GFXSYS_Flag565 = 1;
    }

    static uint16_t Pixel(GFXOBJ16_SURFACE& s, int x, int y)
    {
        // The pixel is read under the surface's lock, which is released before returning so that
        // later draws start unlocked.
        EXPECT_TRUE(s.BeginDraw());
        const uint16_t p = s.ReadPixel(int16_t(x), int16_t(y));
        s.EndDraw();
        return p;
    }
    static std::vector<uint16_t> Pixels(GFXOBJ16_SURFACE& s) { return testsupport::SurfacePixels(s); }

    // A .gro file of w x h at (px, py); pixel (x, y) = 0x0841 * (y * w + x + 1), so every pixel
    // has its lowest green bit set and changes when converted to RGB 555.
    static std::string GroBytes(uint16_t w, uint16_t h, uint16_t px, uint16_t py)
    {
        // The width goes through a static so the lambda needs no capture; each call sets it before
        // the bytes are built.
        static int width;
        width = w;
        return testsupport::GroBytes(w, h, px, py, [](int x, int y) { return Gro(width, x, y); });
    }
    // Pixel value = 0x0020 * (y * w + x + 1) with bit 0 set. For w = 5, pixel (4,2) has index 15,
    // which gives 0x01E0 | 1 = 0x01E1.
    static uint16_t Gro(int w, int x, int y) { return uint16_t(0x0020 * (y * w + x + 1) | 1); }

    GfxSystem* sys = nullptr;
    GFXOBJ16_SURFACE target;
};

// ---- Bar gauge ----

// The gauge on the target pixel by pixel: background box (with flag 1), the bar, untouched ground
// elsewhere; drawn twice so that a drifting position shows.
TEST_F(GfxMiscTest, BarDrawsTheBarOfTheValue)
{
    struct Case {
        const char* name;
        int16_t x, y, w, h;
        int32_t maximum, value;
        uint32_t flags;
        // As the cases show, flag 1 fills the box with kBack, 2 scales horizontally, 4 vertically,
        // 0x10 anchors at the right and 0x40 at the bottom.
        int bx, by, bw, bh;  // expected bar; bw or bh 0: none
    };
    // Bar lengths truncate. A third of 64 is 21, and 6 / 4 is 1 in the bottom-flag case. In the
    // 0x57 case, 5/10 of 50 and of 30 give 25 and 15, placed at x 20 + 50 - 25 = 45 and y 10 + 30
    // - 15 = 25. A right or bottom flag changes nothing on an axis that is not scaled. The last
    // case puts the bar at x 100, wholly off the target, so only the clipped box shows.
    const Case cases[] = {
        {"a third of 64", 10, 5, 64, 8, 3, 1, 2, 10, 5, 21, 8},
        {"a third from the right", 10, 5, 64, 8, 3, 1, 0x12, 53, 5, 21, 8},
        {"no direction gets width", 10, 5, 64, 8, 3, 1, 0x1, 10, 5, 21, 8},
        {"value 0, box only", 10, 5, 64, 8, 3, 0, 0x3, 0, 0, 0, 0},
        {"full", 10, 5, 64, 8, 3, 3, 0x3, 10, 5, 64, 8},
        {"maximum 0", 10, 5, 64, 8, 0, 5, 0x3, 0, 0, 0, 0},
        {"maximum 0 vertical", 10, 5, 64, 8, 0, 5, 0x5, 0, 0, 0, 0},
        {"value past the maximum", 10, 5, 64, 8, 3, 1000000, 0x3, 10, 5, 64, 8},
        {"negative value", 10, 5, 64, 8, 3, -1, 0x3, 0, 0, 0, 0},
        {"vertical", 4, 2, 6, 40, 4, 1, 0x4, 4, 2, 6, 10},
        {"vertical from the bottom", 4, 2, 6, 40, 4, 1, 0x45, 4, 32, 6, 10},
        {"bottom flag without vertical", 4, 2, 6, 40, 4, 1, 0x42, 4, 2, 1, 40},
        {"both, right and bottom", 20, 10, 50, 30, 10, 5, 0x57, 45, 25, 25, 15},
        {"right flag without horizontal", 20, 10, 50, 30, 10, 5, 0x14, 20, 10, 50, 15},
        {"partly off the target", 90, 50, 20, 20, 2, 1, 0x13, 100, 50, 10, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GFXMISC_BAR bar(&target, c.x, c.y, c.w, c.h, kFill, kBack, c.maximum, c.value, c.flags);
        EXPECT_TRUE(bar.IsInitialised());
        // Drawing twice from a cleared target catches a bar position that moves between draws.
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(0, target.Clear(kGround));
            bar.Draw();
            // Draw locks the unlocked target itself and must leave it unlocked.
            EXPECT_FALSE(target.IsDrawing());
            const std::vector<uint16_t> got = Pixels(target);
            int wrong = 0;
            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < 100; ++x) {
                    uint16_t want = kGround;
                    if ((c.flags & 1) && x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h)
                        want = kBack;
                    if (c.bw > 0 && x >= c.bx && x < c.bx + c.bw && y >= c.by && y < c.by + c.bh)
                        want = kFill;
                    // Only the first three wrong pixels are reported; the count covers the rest.
                    if (got[size_t(y * 100 + x)] != want && wrong++ < 3)
                        ADD_FAILURE() << "round " << round << " pixel " << x << "," << y;
                }
            EXPECT_EQ(0, wrong);
        }
    }
}

TEST_F(GfxMiscTest, BarValueAndLifetime)
{
    GFXMISC_BAR bar;
    EXPECT_FALSE(bar.IsInitialised());
    bar.Draw();  // no target: nothing
    // Flags 0x10 with no direction come back as 0x12, so horizontal is added.
    bar.Init(&target, 0, 0, 10, 10, kFill, kBack, 50, 10, 0x10);
    EXPECT_EQ(0x12u, bar.GetFlags());
    // Values above the maximum of 50 are held at 50, while values below 0 are kept as given.
    const struct { int32_t set, want; } values[] = {{20, 20}, {50, 50}, {51, 50}, {1000, 50}, {0, 0}, {-3, -3}};
    for (const auto& v : values) {
        bar.SetValue(v.set);
        EXPECT_EQ(v.want, bar.GetValue()) << v.set;
    }
    bar.Exit();
    EXPECT_FALSE(bar.IsInitialised());
}

// A caller drawing several gauges onto one locked target keeps its lock.
TEST_F(GfxMiscTest, BarLeavesTheCallersLock)
{
    // Maximum 2 and value 1 on width 10 give a 5-pixel bar at x 0 to 4; flag 1 is clear, so x 5
    // keeps the ground.
    GFXMISC_BAR bar(&target, 0, 0, 10, 4, kFill, kBack, 2, 1, 2);
    ASSERT_TRUE(target.BeginDraw());
    bar.Draw();
    EXPECT_TRUE(target.IsDrawing());
    EXPECT_EQ(kFill, target.ReadPixel(4, 0));
    EXPECT_EQ(kGround, target.ReadPixel(5, 0));
    target.EndDraw();
}

// ---- Picture holder ----

TEST_F(GfxMiscTest, PictureLoadsOwnsAndDraws)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("BACK.GRO");
    testsupport::WriteFile(path, GroBytes(5, 3, 20, 10));
    const uint32_t blocks = TrackedBlocks();
    {
        GFXMISC_PICTURE holder;
        EXPECT_TRUE(holder.IsInitialised());
        EXPECT_EQ(-1, holder.Draw());  // neither target nor picture
        holder.SetTarget(&target);
        EXPECT_EQ(-1, holder.Draw());  // no picture
        // A missing file fails and leaves nothing held.
        EXPECT_EQ(-1, holder.Load(dir.file("MISSING.GRO").c_str()));
        EXPECT_EQ(nullptr, holder.GetImage());
        ASSERT_EQ(0, holder.Load(path.c_str()));
        GFXOBJ16_SURFACE* pic = holder.GetImage();
        ASSERT_NE(nullptr, pic);
        EXPECT_EQ(uint32_t(GFXMISC_PICTURE_OWNED), holder.GetFlags());
        // The loaded surface's rectangle is the position and size stored in the file.
        EXPECT_EQ(RECTANGLE(20, 10, 5, 3), static_cast<RECTANGLE&>(*pic));
        // A failed load keeps the picture held.
        EXPECT_EQ(-1, holder.Load(dir.file("MISSING.GRO").c_str()));
        EXPECT_EQ(pic, holder.GetImage());

        ASSERT_EQ(0, holder.Draw());
        EXPECT_EQ(Gro(5, 0, 0), Pixel(target, 20, 10));
        EXPECT_EQ(Gro(5, 4, 2), Pixel(target, 24, 12));
        // x 25 is one past the picture's 5-pixel width.
        EXPECT_EQ(kGround, Pixel(target, 25, 12));
        holder.SetPosition(60, 40);
        ASSERT_EQ(0, holder.Draw());
        EXPECT_EQ(Gro(5, 0, 0), Pixel(target, 60, 40));

        // Transparent: key pixels leave the target as it was.
        ASSERT_EQ(0, target.Clear(kGround));
        // Gro(5, 1, 0) is the value at picture pixel (1,0), so with the picture drawn at (60,40)
        // only target pixel (61,40) is skipped.
        ASSERT_EQ(0, pic->SetColourKey(Gro(5, 1, 0)));
        ASSERT_EQ(0, holder.DrawTransparent());
        EXPECT_EQ(Gro(5, 0, 0), Pixel(target, 60, 40));
        EXPECT_EQ(kGround, Pixel(target, 61, 40));

        // A second load, and setting the holder up again, drop the owned picture without leaking
        // it.
        ASSERT_EQ(0, holder.Load(path.c_str()));
        EXPECT_NE(nullptr, holder.GetImage());
        // Init on a holder that owns a picture frees it. The last Load leaves a picture for the
        // destructor, and the block count after the scope checks both.
        holder.Init(&target);
        EXPECT_EQ(nullptr, holder.GetImage());
        EXPECT_EQ(0u, holder.GetFlags());
        ASSERT_EQ(0, holder.Load(path.c_str()));
    }
    EXPECT_EQ(blocks, TrackedBlocks());
}

TEST_F(GfxMiscTest, PictureLentStaysTheCallers)
{
    GFXOBJ16_SURFACE lent;
    // The lent surface sits at (3,4), so its 2 by 2 pixels land on target x 3 to 4, y 4 to 5.
    ASSERT_EQ(0, lent.Create(3, 4, 2, 2, GFXSYS_MEM_SYSTEM));
    ASSERT_EQ(0, lent.Clear(kFill));
    const uint32_t blocks = TrackedBlocks();
    {
        GFXMISC_PICTURE holder;
        holder.SetImage(&lent);
        holder.SetTarget(&target);
        EXPECT_EQ(&lent, holder.GetImage());
        EXPECT_EQ(0u, holder.GetFlags());
        ASSERT_EQ(0, holder.Draw());
        EXPECT_EQ(kFill, Pixel(target, 4, 5));
        // Free drops the lent picture without freeing it and leaves the holder uninitialised until
        // Init.
        holder.Free();
        EXPECT_FALSE(holder.IsInitialised());
        EXPECT_EQ(nullptr, holder.GetImage());
        holder.Init(&target);
        holder.SetImage(&lent);
        // Deleting the holder leaves the lent picture alone as well.
    }
    EXPECT_EQ(blocks, TrackedBlocks());
    ASSERT_NE(nullptr, lent.GetSurface());
    EXPECT_EQ(kFill, Pixel(lent, 1, 1));
}

// On a 555 display the loaded picture is converted once, when loaded; drawing it again and again
// leaves it as it is.
TEST_F(GfxMiscTest, PictureConvertedOnceOn555)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("BACK.GRO");
    testsupport::WriteFile(path, GroBytes(4, 2, 0, 0));
    for (bool is555 : {false, true}) {
        SCOPED_TRACE(is555 ? "555" : "565");
        // The mode is chosen before Load because the conversion happens when loading.
        GFXSYS_Flag565 = is555 ? 0 : 1;
        GFXMISC_PICTURE holder;
        holder.SetTarget(&target);
        ASSERT_EQ(0, holder.Load(path.c_str()));
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(0, holder.Draw());
            for (int x = 0; x < 4; ++x) {
                const uint16_t v = Gro(4, x, 1);
                // Row 1 of the 4 by 2 picture at (0,0); in 555 mode each pixel must equal a single
                // conversion of the file's value in both rounds.
                EXPECT_EQ(is555 ? GFXOBJ16_Pixel565To555(v) : v, Pixel(target, x, 1)) << x;
            }
        }
    }
}

// ---- Labels and the queue ----

class GfxMiscQueueTest : public GfxMiscTest {
protected:
    void SetUp() override
    {
        GfxMiscTest::SetUp();
        // A test clock replaces real time, so only AdvanceTestClock in Run moves it.
        plat::UseTestClock(1000);
        fonts = InitSystem(sys, 8);
        ASSERT_NE(nullptr, fonts);
        font = GenerateFontDescription(KELTXT_FONTTYPE_GDI, "Arial", 0, 16, &windowDC, 0);
        ASSERT_EQ(0, InstallFont(fonts, font));
        format.SetFont(font);
        format.SetColours(0xFFFF, kBack);
    }
    void TearDown() override
    {
        RemoveSystem(fonts);
        plat::UseRealClock();
        GfxMiscTest::TearDown();
    }
    GFXMISC_LABEL* Label(const char* text, uint32_t duration, uint32_t flags)
    {
        // KNEW allocates a tracked block. The queue takes the label over, and the block counts
        // expect it freed by Empty, by the destructor, or by Add itself when refused.
        GFXMISC_LABEL* l = KNEW GFXMISC_LABEL;
        l->Init(text, &format, duration, flags);
        return l;
    }
    // Polls every 10 ms for ms milliseconds; the texts that started showing, in order.
    std::string Run(GFXMISC_QUEUE& q, uint32_t ms)
    {
        std::string shown;
        // The clock moves before each poll, so Run(q, 10) makes exactly one poll 10 ms later.
        for (uint32_t t = 0; t < ms; t += 10) {
            plat::AdvanceTestClock(10);
            const GFXMISC_LABEL* before = q.GetShowing();
            // A name is recorded only when Poll returns true and a different label is now showing.
            if (q.Poll() && q.GetShowing() && q.GetShowing() != before)
                shown += Name(q.GetShowing());
        }
        return shown;
    }
    bool ImageHasText(GFXMISC_QUEUE& q)
    {
        // An empty queue image reads all kGround, as the check right after Init shows, so any
        // other pixel counts as text.
        for (uint16_t p : Pixels(*q.GetImage()))
            if (p != kGround)
                return true;
        return false;
    }

    plat::DC windowDC;
    FONT_SYSTEM* fonts = nullptr;
    FONT_DESC* font = nullptr;
    STRFMT format;
    // Names of labels, kept without allocating (the tests count tracked blocks).
    struct Named { const GFXMISC_LABEL* label; char name; };
    // A fixed array rather than a container, so naming labels adds no tracked blocks.
    Named names[8] = {};
    int nameCount = 0;
    // A label freed earlier may leave its address to a new one: the newest name wins.
    void SetName(const GFXMISC_LABEL* l, char c)
    {
        for (int i = 0; i < nameCount; ++i)
            if (names[i].label == l) {
                names[i].name = c;
                return;
            }
        // ASSERT returns only from this void helper, not from the calling test.
        ASSERT_LT(nameCount, 8);
        names[nameCount++] = {l, c};
    }
    void ClearNames() { nameCount = 0; }
    char Name(const GFXMISC_LABEL* l) const
    {
        for (int i = 0; i < nameCount; ++i)
            if (names[i].label == l)
                return names[i].name;
        return '?';
    }
};

TEST_F(GfxMiscQueueTest, LabelsShowInTurnForTheirTime)
{
    const uint32_t blocks = TrackedBlocks();
    {
        GFXMISC_QUEUE q;
        ASSERT_EQ(0, q.Init(&target, 10, 20, 80, 20, 0, kGround, 10, 0));
        EXPECT_TRUE(q.IsInitialised());
        EXPECT_EQ(RECTANGLE(10, 20, 80, 20), static_cast<RECTANGLE&>(*q.GetImage()));
        EXPECT_FALSE(ImageHasText(q));
        GFXMISC_LABEL* a = Label("A", 100, 0);
        GFXMISC_LABEL* b = Label("B", 50, 0);
        SetName(a, 'A');
        SetName(b, 'B');
        EXPECT_TRUE(q.Add(a));
        EXPECT_TRUE(q.Add(b));
        EXPECT_EQ(2, q.GetCount());

        // One poll 10 ms in starts A, the first label added; the queue is then SHOWING and its
        // image holds text.
        EXPECT_EQ("A", Run(q, 10));
        EXPECT_EQ(a, q.GetShowing());
        EXPECT_EQ(uint32_t(GFXMISC_QUEUE_SHOWING), q.GetState());
        EXPECT_TRUE(ImageHasText(q));
        // Draw puts the queue image on the target's 80 by 20 area at (10,20), where at least one
        // pixel must differ from the ground.
        ASSERT_EQ(0, q.Draw());
        int inked = 0;
        for (int y = 20; y < 40; ++y)
            for (int x = 10; x < 90; ++x)
                inked += Pixel(target, x, y) != kGround;
        EXPECT_GT(inked, 0);
        // A lasts 100 ms: still showing at 90.
        EXPECT_EQ("", Run(q, 80));
        EXPECT_EQ(a, q.GetShowing());
        // Ends at 100 (image cleared), B starts on the next poll.
        EXPECT_EQ("B", Run(q, 30));
        // A is gone and B, while showing, still counts.
        EXPECT_EQ(1, q.GetCount());
        EXPECT_EQ("", Run(q, 200));
        EXPECT_EQ(nullptr, q.GetShowing());
        EXPECT_EQ(0, q.GetCount());
        EXPECT_FALSE(ImageHasText(q));
    }
    EXPECT_EQ(blocks, TrackedBlocks());
}

// An urgent label cuts the showing one short unless that one insists on its full time; the urgent
// label itself then gets its own full time.
TEST_F(GfxMiscQueueTest, UrgentLabelCutsShort)
{
    // Runs once with A plain and once with A insisting on its full time. The names are cleared
    // because the freed labels' addresses may be reused.
    for (uint32_t firstFlags : {0u, uint32_t(GFXMISC_LABEL_FULLTIME)}) {
        SCOPED_TRACE(firstFlags);
        ClearNames();  // the last round's labels are gone
        GFXMISC_QUEUE q;
        ASSERT_EQ(0, q.Init(&target, 0, 0, 50, 20, 0, kGround, 10, 0));
        GFXMISC_LABEL* a = Label("A", 1000, firstFlags);
        SetName(a, 'A');
        q.Add(a);
        EXPECT_EQ("A", Run(q, 10));
        GFXMISC_LABEL* u = Label("U", 300, GFXMISC_LABEL_URGENT);
        SetName(u, 'U');
        q.Add(u);
        EXPECT_TRUE(q.GetState() & GFXMISC_QUEUE_URGENT);
        if (firstFlags == 0) {
            // Plain A is cut short: U starts within two polls.
            EXPECT_EQ("U", Run(q, 20));
        } else {
            // A started at 10 ms and lasts 1000, so nothing changes through 910 ms, and U starts
            // within the 110 ms that reach 1020.
            EXPECT_EQ("", Run(q, 900));
            EXPECT_EQ("U", Run(q, 110));
        }
        EXPECT_EQ(u, q.GetShowing());
        // The urgent mark clears once U shows, and U then gets its 300 ms: 250 ms in, it still
        // shows.
        EXPECT_FALSE(q.GetState() & GFXMISC_QUEUE_URGENT);
        EXPECT_EQ("", Run(q, 250));
        EXPECT_EQ(u, q.GetShowing());
    }
}

TEST_F(GfxMiscQueueTest, DroppableLabelsAndEmptying)
{
    const uint32_t blocks = TrackedBlocks();
    {
        GFXMISC_QUEUE q;
        // Before Init, Add refuses the label and deletes it, as the final block count confirms.
        EXPECT_FALSE(q.Add(Label("X", 10, 0)));  // not set up: deleted
        ASSERT_EQ(0, q.Init(&target, 0, 0, 50, 20, 0, kGround, 10, 0));
        EXPECT_TRUE(q.Add(Label("1", 10, GFXMISC_LABEL_DROPPABLE)));
        EXPECT_TRUE(q.Add(Label("2", 10, GFXMISC_LABEL_DROPPABLE)));
        // A third droppable label is refused while two wait, but the plain label 4 is still taken,
        // which gives 3.
        EXPECT_FALSE(q.Add(Label("3", 10, GFXMISC_LABEL_DROPPABLE)));
        EXPECT_TRUE(q.Add(Label("4", 10, 0)));
        EXPECT_EQ(3, q.GetCount());
        // These labels have no names, so a start shows as '?'.
        EXPECT_EQ("?", Run(q, 10));
        ASSERT_NE(nullptr, q.GetShowing());
        EXPECT_TRUE(ImageHasText(q));
        // Empty drops every label, the showing one included, clears the state and blanks the
        // image, so a poll after it has nothing to start.
        q.Empty();
        EXPECT_EQ(0, q.GetCount());
        EXPECT_EQ(nullptr, q.GetShowing());
        EXPECT_EQ(0u, q.GetState());
        EXPECT_FALSE(ImageHasText(q));
        EXPECT_FALSE(q.Poll());
        q.Add(Label("5", 10, 0));  // left for the destructor
    }
    EXPECT_EQ(blocks, TrackedBlocks());
}

TEST_F(GfxMiscQueueTest, InitFailureLeavesNothing)
{
    const uint32_t blocks = TrackedBlocks();
    GFXMISC_QUEUE q;
    // Zero width and negative height both fail.
    EXPECT_EQ(-1, q.Init(&target, 0, 0, 0, 20, 0, kGround, 10, 0));
    EXPECT_EQ(-1, q.Init(&target, 0, 0, 20, -4, 0, kGround, 10, 0));
    EXPECT_FALSE(q.IsInitialised());
    EXPECT_EQ(nullptr, q.GetImage());
    // A failed Init keeps no image and leaves no tracked block.
    EXPECT_EQ(blocks, TrackedBlocks());
}
} // namespace
