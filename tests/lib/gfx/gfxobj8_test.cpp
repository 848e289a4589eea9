// The 8-bit picture and surface images: pictures checked before they are used, copies into
// surfaces (opaque, transparent, clipped), the pixel operations, blits, and an 8-bit picture shown
// through the palette on the visible screen.
#include "gfxobj8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "libtest.h"
#include "ptime.h"
#include "testsupport.h"

namespace {

// The file-scope constant makes gtest register the library environment before any test runs; gtest
// takes ownership of the object passed to AddGlobalTestEnvironment.
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);
using testsupport::Logged;
using testsupport::TrackedBlocks;

// The bytes of an 8-bit picture buffer (as a .gro file holds it) of w x h at (px, py) with the
// given pitch (0: the usual one), pixel (x, y) = pixel(x, y).
std::string Gro8(uint16_t w, uint16_t h, uint16_t px, uint16_t py, uint8_t (*pixel)(int, int), uint16_t pitch = 0)
{
    // A pitch of 0 rounds the width up to an even byte count: width 5 gives (5 + 1) / 2 * 2 = 6,
    // and width 4 stays 4.
    if (pitch == 0)
        pitch = uint16_t((w + 1) / 2 * 2);
    // Zero-filled, so the pad bytes between the width and the pitch of each row stay 0.
    std::string bytes(GFXSYS_PICTURE_HEADER_SIZE + size_t(h) * pitch, '\0');
    PICTURE_HEADER header;
    header.bytesPerPixel = 1;
    header.x = px;
    header.y = py;
    header.width = w;
    header.height = h;
    header.pitch = pitch;
    // The header fills the first GFXSYS_PICTURE_HEADER_SIZE bytes, and the pixel rows follow it.
    GFXSYS_WritePictureHeader(bytes.data(), header);
    // Rows step by the pitch, not the width. With width 5 and pitch 6, pixel (4, 1) lands at
    // header + 6 + 4.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bytes[GFXSYS_PICTURE_HEADER_SIZE + size_t(y) * pitch + size_t(x)] = char(pixel(x, y));
    return bytes;
}

// Gives indices 0..4. Row 0 is 0 2 4 1 and row 1 is 3 0 2 4, so index 0, the colour key in several
// tests, falls on some pixels.
uint8_t Pattern(int x, int y) { return uint8_t((x * 7 + y * 3) % 5); } // index 0 on some pixels

// Runs each test on a 64 x 48, 8-bit, double-buffered display. It counts the tracked blocks before
// the display is made and checks them after it is removed, so a test's own allocations must
// balance.
class GfxObj8Test : public testing::Test {
protected:
    void SetUp() override
    {
        testsupport::ClearLog();
        blocks = TrackedBlocks();
        sys = GFXSYS_Init(nullptr, 64, 48, 8, GFXSYS_INIT_DOUBLEBUFFER);
        ASSERT_NE(nullptr, sys);
        // Drops whatever Init logged, so Logged checks see only the test's lines.
        testsupport::ClearLog();
    }
    void TearDown() override
    {
        GFXSYS_Remove(sys);
        // Restores the real clock after a test switches to the test clock. Doing it here means it
        // also happens when an assertion ends the test early.
        plat::UseRealClock();
        EXPECT_EQ(blocks, TrackedBlocks());
    }

    // Every pixel of a surface image, row by row.
    static std::vector<uint8_t> Read(GFXOBJ8_SURFACE& s)
    {
        std::vector<uint8_t> out;
        // EXPECT rather than ASSERT, since gtest's fatal assertions need a function that returns
        // void. ReadPixel only works between BeginDraw and EndDraw.
        EXPECT_TRUE(s.BeginDraw());
        for (int y = 0; y < s.H(); ++y)
            for (int x = 0; x < s.W(); ++x)
                out.push_back(s.ReadPixel(int16_t(x), int16_t(y)));
        s.EndDraw();
        return out;
    }

    GfxSystem* sys = nullptr;
    uint32_t blocks = 0;
};

TEST_F(GfxObj8Test, PicturesAreCheckedBeforeAPixelIsRead)
{
    const std::string good = Gro8(5, 3, 7, 9, Pattern);
    struct Case {
        const char* name;
        std::string bytes;
        bool accepted;
    };
    std::string wrongDepth = good;
    // Byte 5 is the bytes-per-pixel field, so a value of 2 claims a 16-bit picture.
    wrongDepth[5] = 2;
    std::string zeroWidth = Gro8(5, 3, 0, 0, Pattern);
    // Bytes 16 and 17 hold the width.
    zeroWidth[16] = 0;
    zeroWidth[17] = 0;
    std::string shortPitch = Gro8(5, 3, 0, 0, Pattern);
    // Byte 20 is the low byte of the pitch. A pitch of 4 is shorter than a 5-pixel row.
    shortPitch[20] = 4;
    std::string tall = Gro8(5, 3, 0, 0, Pattern);
    // Four rows at pitch 6 need 4 * 6 = 24 pixel bytes, but the buffer has only 18.
    tall[18] = 4; // four rows in the bytes of three
    const Case cases[] = {
        {"good", good, true},
        {"wide pitch", Gro8(5, 3, 0, 0, Pattern, 9), true},
        {"16-bit", wrongDepth, false},
        {"no width", zeroWidth, false},
        {"pitch shorter than a row", shortPitch, false},
        {"rows beyond the end", tall, false},
        {"cut short", good.substr(0, good.size() - 1), false},
        {"header only", good.substr(0, 20), false},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.file("PIC.GRO");
        testsupport::WriteFile(path, c.bytes);
        GFXOBJ8_MEMORY mem;
        // All three loaders must give the same verdict on the same bytes. A refused file must
        // leave the image flagged empty.
        EXPECT_EQ(c.accepted ? 0 : -1, mem.LoadPicture(path.c_str())) << c.name;
        EXPECT_EQ(c.accepted ? uint32_t(GFXOBJ8_CREATED) : uint32_t(GFXOBJ8_EMPTY), mem.GetFlags()) << c.name;
        GFXOBJ8_SURFACE surf;
        EXPECT_EQ(c.accepted ? 0 : -1, surf.LoadPicture(path.c_str(), GFXSYS_MEM_SYSTEM)) << c.name;
        GFXOBJ8_SURFACE fromBuffer;
        EXPECT_EQ(c.accepted ? 0 : -1,
                  fromBuffer.CreateFromPicture(reinterpret_cast<const uint8_t*>(c.bytes.data()), uint32_t(c.bytes.size()),
                                               GFXSYS_MEM_SYSTEM))
            << c.name;
        // The "wide pitch" case reads back the same pixels as "good", so the loaders step by the
        // file's pitch, not by the width.
        if (c.accepted) {
            EXPECT_EQ(5, surf.W());
            std::vector<uint8_t> want;
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x)
                    want.push_back(Pattern(x, y));
            EXPECT_EQ(want, Read(surf)) << c.name;
            EXPECT_EQ(want, Read(fromBuffer)) << c.name;
        }
    }
    GFXOBJ8_MEMORY mem;
    EXPECT_EQ(-1, mem.LoadPicture(dir.file("NONE.GRO").c_str()));
    // The file's position is the image's.
    testsupport::WriteFile(dir.file("PIC.GRO"), good);
    ASSERT_EQ(0, mem.LoadPicture(dir.file("PIC.GRO").c_str()));
    EXPECT_EQ(7, mem.x);
    EXPECT_EQ(9, mem.y);
    // The pitch is 6 because width 5 is rounded up to an even count.
    EXPECT_EQ(6, mem.GetPitch());
}

TEST_F(GfxObj8Test, MemoryPicturesFillAndCopyIntoSurfaces)
{
    GFXOBJ8_MEMORY mem;
    ASSERT_EQ(0, mem.Create(2, 3, 5, 4));
    EXPECT_EQ(6, mem.GetPitch()); // rows of an even number of pixels
    // FillRect takes the picture's own coordinates, not its position. This fills columns 3..4 of
    // rows 2..3, and (-5, -5, 6, 6) below touches only pixel (0, 0).
    mem.FillRect(RECTANGLE(3, 2, 10, 10), 4); // clipped to the picture
    mem.FillRect(RECTANGLE(-5, -5, 6, 6), 1);
    GFXOBJ8_MEMORY copy;
    ASSERT_EQ(0, copy.Copy(mem));
    EXPECT_EQ(mem.x, copy.x);

    GFXOBJ8_SURFACE target;
    ASSERT_EQ(0, target.Create(0, 0, 8, 7, GFXSYS_MEM_SYSTEM));
    ASSERT_EQ(0, target.Clear(9));
    // Opaque at its own position: index 0 too.
    ASSERT_EQ(0, copy.BlitAll(target.GetSurface(), 0));
    const std::vector<uint8_t> opaque = {
        9, 9, 9, 9, 9, 9, 9, 9, //
        9, 9, 9, 9, 9, 9, 9, 9, //
        9, 9, 9, 9, 9, 9, 9, 9, //
        9, 9, 1, 0, 0, 0, 0, 9, //
        9, 9, 0, 0, 0, 0, 0, 9, //
        9, 9, 0, 0, 0, 4, 4, 9, //
        9, 9, 0, 0, 0, 4, 4, 9, //
    };
    EXPECT_EQ(opaque, Read(target));

    // Transparent and clipped: index 0 leaves the target alone, the clip keeps it in 1..4 x 0..4.
    ASSERT_EQ(0, target.Clear(9));
    const RECTANGLE clip(1, 0, 4, 5);
    // The whole picture goes to (0, 1). The 4s at picture columns 3..4, rows 2..3 land at target
    // (3..4, 3..4), inside the clip. The 1 at picture (0, 0) lands at target column 0, left of the
    // clip, and the zeros are skipped.
    ASSERT_EQ(0, mem.BlitToSurface(0, 0, 0, 0, 0, 1, &clip, target.GetSurface(), GFXOBJ8_BLIT_KEY));
    const std::vector<uint8_t> keyed = {
        9, 9, 9, 9, 9, 9, 9, 9, //
        9, 9, 9, 9, 9, 9, 9, 9, //
        9, 9, 9, 9, 9, 9, 9, 9, //
        9, 9, 9, 4, 4, 9, 9, 9, //
        9, 9, 9, 4, 4, 9, 9, 9, //
        9, 9, 9, 9, 9, 9, 9, 9, //
        9, 9, 9, 9, 9, 9, 9, 9, //
    };
    EXPECT_EQ(keyed, Read(target));

    // Parts outside the picture or the surface are refused; nothing is written.
    EXPECT_EQ(-1, mem.BlitToSurface(3, 0, 3, 1, 0, 0, nullptr, target.GetSurface(), GFXOBJ8_BLIT_NOCLIP));
    // A 5 x 4 picture at (4, 3) would reach column 9 of an 8-wide target.
    EXPECT_EQ(-1, mem.BlitToSurface(0, 0, 0, 0, 4, 3, nullptr, target.GetSurface(), GFXOBJ8_BLIT_NOCLIP));
    EXPECT_EQ(-1, mem.BlitToSurface(0, 0, 0, 0, -1, 0, nullptr, target.GetSurface(), GFXOBJ8_BLIT_NOCLIP));
    // Flags 0 ask for clipping, but no clip rectangle is given, so the blit is refused.
    EXPECT_EQ(-1, mem.BlitToSurface(0, 0, 0, 0, 0, 0, nullptr, target.GetSurface(), 0)); // clip without a rectangle
    EXPECT_EQ(keyed, Read(target));
    EXPECT_TRUE(Logged(LOG_ERROR, "DirectX ERROR: Invalid rect."));

    // An 8-bit picture does not go onto a 16-bit surface.
    plat::Display* other = nullptr;
    ASSERT_EQ(plat::DD_OK, plat::Display::Create(&other));
    plat::SurfaceDesc desc;
    desc.flags = plat::DDSD_CAPS | plat::DDSD_WIDTH | plat::DDSD_HEIGHT;
    desc.caps = plat::DDSCAPS_SYSTEMMEMORY;
    desc.width = desc.height = 8;
    plat::Surface* sixteen = nullptr;
    ASSERT_EQ(plat::DD_OK, other->CreateSurface(desc, &sixteen));
    EXPECT_EQ(-1, mem.BlitAll(sixteen, GFXOBJ8_BLIT_ORIGIN));
    GFXOBJ8_SURFACE wrapped;
    // GFXOBJ8_HOLDS wraps the surface; Reset drops it before the test releases the surface and the
    // display itself.
    wrapped.AttachSurface(sixteen, 8, 8, GFXOBJ8_HOLDS);
    EXPECT_FALSE(wrapped.BeginDraw());
    wrapped.Reset();
    sixteen->Release();
    other->Release();

    // Nor a 16-bit picture onto an 8-bit surface: its rows are twice as long as the surface's.
    GFXOBJ16_MEMORY wide;
    ASSERT_EQ(0, wide.Create(0, 0, 8, 7));
    wide.Fill(0xFFFF);
    EXPECT_EQ(-1, wide.BlitAll(target.GetSurface(), GFXOBJ16_BLIT_ORIGIN));
    EXPECT_EQ(keyed, Read(target));
    GFXOBJ16_SURFACE drawnAsWide;
    // The 8-bit surface is wrapped as a 16-bit image, and both the draw lock and the raw lock
    // refuse it.
    drawnAsWide.AttachSurface(target.GetSurface(), 8, 7, GFXOBJ16_HOLDS);
    EXPECT_FALSE(drawnAsWide.BeginDraw());
    EXPECT_EQ(nullptr, drawnAsWide.Lock());
    drawnAsWide.Reset();
}

TEST_F(GfxObj8Test, PixelOperationsAreClippedToTheSurface)
{
    GFXOBJ8_SURFACE s;
    ASSERT_EQ(0, s.Create(0, 0, 6, 4, GFXSYS_MEM_SYSTEM));
    EXPECT_EQ(GFXOBJ8_CREATED, s.GetFlags());
    EXPECT_GE(s.GetPitch(), 6);
    ASSERT_EQ(0, s.Clear(0));
    ASSERT_TRUE(s.BeginDraw());
    // Outline x -1..2, y 1..5: only the top edge (row 1, columns 0..2) and the right edge (column
    // 2, rows 1..3) are visible. The later calls overwrite (5, 0) and (5, 1) with 3, fill columns
    // 3..5 of rows 2..3 with 4, and set pixel (0, 0) to 6.
    s.DrawRect(-1, 1, 4, 5, 1);       // left and bottom sides outside
    s.DrawHLine(3, 0, 100, 2);
    s.DrawVLine(5, -10, 12, 3);
    s.DrawFilledRect(3, 2, 10, 10, 4);
    s.DrawPixel(6, 0, 5);             // outside: nothing
    s.DrawPixel(-1, 0, 5);
    s.DrawPixel(0, 0, 6);
    // Reads outside the surface give 0.
    EXPECT_EQ(0, s.ReadPixel(6, 0));
    EXPECT_EQ(0, s.ReadPixel(0, -1));
    s.EndDraw();
    const std::vector<uint8_t> want = {
        6, 0, 0, 2, 2, 3, //
        1, 1, 1, 0, 0, 3, //
        0, 0, 1, 4, 4, 4, //
        0, 0, 1, 4, 4, 4, //
    };
    EXPECT_EQ(want, Read(s));
    // Without BeginDraw nothing is drawn.
    s.DrawPixel(1, 1, 9);
    EXPECT_EQ(want, Read(s));
}

TEST_F(GfxObj8Test, SurfaceBlitsCopiesAndTheColourKey)
{
    const std::string bytes = Gro8(4, 2, 1, 1, Pattern);
    GFXOBJ8_SURFACE pic;
    ASSERT_EQ(0, pic.CreateFromPicture(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()),
                                       GFXSYS_MEM_SYSTEM));
    // An image built from a picture buffer is flagged as owning its surface.
    EXPECT_EQ(GFXOBJ8_CREATED | GFXOBJ8_OWNS, pic.GetFlags());
    GFXOBJ8_SURFACE dup;
    ASSERT_EQ(0, dup.Duplicate(pic, GFXSYS_MEM_SYSTEM));
    EXPECT_EQ(Read(pic), Read(dup));
    // Duplicate keeps the source's position (1, 1), which Blit below uses.
    EXPECT_EQ(1, dup.x);

    GFXOBJ8_SURFACE target;
    ASSERT_EQ(0, target.Create(0, 0, 6, 3, GFXSYS_MEM_SYSTEM));
    ASSERT_EQ(0, target.Clear(8));
    ASSERT_EQ(0, dup.Blit(target.GetSurface(), 0)); // at (1, 1)
    // Pattern: row 0 = 0 2 4 1, row 1 = 3 0 2 4.
    std::vector<uint8_t> want = {8, 8, 8, 8, 8, 8, /**/ 8, 0, 2, 4, 1, 8, /**/ 8, 3, 0, 2, 4, 8};
    EXPECT_EQ(want, Read(target));

    ASSERT_EQ(0, target.Clear(8));
    ASSERT_EQ(0, dup.SetColourKey(2));
    // With key 2, index 0 is drawn. Row 0 (0 2 4 1) lands at columns 2..5 as 0, untouched, 4, 1,
    // and row 1 (3 0 2 4) lands as 3, 0, untouched, 4.
    ASSERT_EQ(0, dup.BlitPart(0, 0, 0, 0, 2, 0, nullptr, target.GetSurface(), GFXOBJ8_BLIT_NOCLIP | GFXOBJ8_BLIT_KEY));
    want = {8, 8, 0, 8, 4, 1, /**/ 8, 8, 3, 0, 8, 4, /**/ 8, 8, 8, 8, 8, 8};
    EXPECT_EQ(want, Read(target));
    // Clipped keyed blits stay keyed; a part with nothing visible draws nothing.
    const RECTANGLE clip(0, 2, 6, 1);
    // Only picture row 1 lands inside the clip's row 2: 3, 0 and 4 are drawn, and column 2 keeps 8
    // because its pixel is the key 2.
    ASSERT_EQ(0, dup.BlitPart(0, 0, 0, 0, 0, 1, &clip, target.GetSurface(), GFXOBJ8_BLIT_KEY));
    want[12 + 0] = 3;
    want[12 + 1] = 0;
    want[12 + 3] = 4;
    EXPECT_EQ(want, Read(target));
    // A part wholly outside the clip draws nothing and still returns 0.
    EXPECT_EQ(0, dup.BlitPart(0, 0, 0, 0, 10, 10, &clip, target.GetSurface(), GFXOBJ8_BLIT_KEY));
    // Without clipping, 4 columns at x 4 would reach column 8 of a 6-wide target.
    EXPECT_EQ(-1, dup.BlitPart(0, 0, 0, 0, 4, 0, nullptr, target.GetSurface(), GFXOBJ8_BLIT_NOCLIP));
    EXPECT_EQ(want, Read(target));

    // Recreate changes the size and keeps the position.
    ASSERT_EQ(0, dup.Recreate(3, 3));
    EXPECT_EQ(3, dup.W());
    EXPECT_EQ(1, dup.x);
}

TEST_F(GfxObj8Test, APictureShowsThroughThePaletteAndAPaletteChangeOnTheNextFlip)
{
    // Flips pace themselves by the clock, so the test clock is set before any flip.
    plat::UseTestClock(1000);
    // Entries 1..4 get distinct colours, and index 3 is the background used below.
    for (int i = 1; i < 5; ++i)
        ASSERT_EQ(0, GFXSYS_SetPaletteEntry(sys, i, GFXSYS_Colour(uint8_t(60 * i), uint8_t(255 - 50 * i), uint8_t(i))));
    // Turns a palette colour into the 565 value the screen shows by dropping low bits: (200, 100,
    // 50) gives 25 << 11 | 25 << 5 | 6 = 52006.
    auto visible = [](uint32_t c) {
        return uint16_t(((GFXSYS_Red(c) >> 3) << 11) | ((GFXSYS_Green(c) >> 2) << 5) | (GFXSYS_Blue(c) >> 3));
    };
    GFXOBJ8_MEMORY picture;
    ASSERT_EQ(0, picture.Create(10, 5, 13, 7));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x)
            picture.FillRect(RECTANGLE(int16_t(x), int16_t(y), 1, 1), Pattern(x, y));
    auto drawFrame = [&] {
        ASSERT_EQ(0, sys->drawScreen8->Clear(3));
        // Drawn at its own position (10, 5) and keyed, so zeros let the background index 3 show.
        ASSERT_EQ(0, picture.BlitToSurface(0, 0, 0, 0, picture.x, picture.y, nullptr, sys->drawScreen8->GetSurface(),
                                           GFXOBJ8_BLIT_NOCLIP | GFXOBJ8_BLIT_KEY));
    };
    auto expectScreen = [&](const char* when) {
        plat::ScreenShot shot;
        ASSERT_TRUE(plat::ReadVisibleScreen(&shot));
        ASSERT_EQ(64, shot.width);
        ASSERT_EQ(48, shot.height);
        int wrong = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const bool inside = x >= 10 && x < 23 && y >= 5 && y < 12;
                // Inside the 13 x 7 picture a nonzero Pattern index shows, and everywhere else
                // index 3 shows. The colour is looked up in the current palette, so the same check
                // holds after the change.
                const uint8_t index = inside && Pattern(x - 10, y - 5) != 0 ? Pattern(x - 10, y - 5) : 3;
                if (shot.At(x, y) != visible(GFXSYS_GetPaletteEntry(sys, index)))
                    ++wrong;
            }
        EXPECT_EQ(0, wrong) << when;
    };
    drawFrame();
    ASSERT_EQ(0, GFXSYS_Flip(sys, GFXSYS_FLIP_WAIT));
    expectScreen("first frame");

    // A palette change shows on the next flip, over the same frame.
    drawFrame();
    const plat::ScreenShot before = [] {
        plat::ScreenShot s;
        plat::ReadVisibleScreen(&s);
        return s;
    }();
    ASSERT_EQ(0, GFXSYS_SetPaletteEntry(sys, 3, GFXSYS_Colour(200, 100, 50)));
    plat::ScreenShot now;
    ASSERT_TRUE(plat::ReadVisibleScreen(&now));
    // Setting a palette entry leaves the visible screen unchanged until the next flip.
    EXPECT_EQ(before.pixels, now.pixels);
    ASSERT_EQ(0, GFXSYS_Flip(sys, GFXSYS_FLIP_WAIT));
    expectScreen("after the change");
    ASSERT_TRUE(plat::ReadVisibleScreen(&now));
    // Pixel (0, 0) is background, so it shows the new colour of index 3.
    EXPECT_EQ(visible(GFXSYS_Colour(200, 100, 50)), now.At(0, 0));
}

} // namespace
