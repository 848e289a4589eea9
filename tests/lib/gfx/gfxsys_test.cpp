/*
 * Tests the 16-bit display system and its shared helpers: DirectX error texts, picture allocation
 * and header checks, double-buffered, single-buffered and surface-less set-ups, clean-up after a
 * failed set-up, the 555 probe, off-screen surfaces and restoring lost screens. Each test makes
 * and removes its own system. The fixture only resets the platform's 555 and video-memory
 * switches, so one test's setting never reaches the next. Leaks show up as a change in
 * TrackedBlocks across a test, or, for the 555 probe, as a change in the sanitizer's heap bytes.
 * Captured log lines are checked by text.
 */
#include "gfxsys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// This is the AddressSanitizer runtime's count of bytes currently allocated through its allocator.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "blmem.h"
#include "display.h"
#include "libtest.h"
#include "logsys.h"

namespace {


// Heap bytes in use, when the sanitizer can tell (the display layer allocates outside the
// program's tracking); -1 otherwise.
long long HeapBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    // Without the sanitizer both reads give -1, so the equality check in Is555FollowsTheGreenMask
    // passes without measuring anything.
    return -1;
#endif
}

// Memory table and a capturing default log for the whole program.
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);
using testsupport::Logged;
using testsupport::NothingLogged;
using testsupport::TrackedBlocks;

class GfxSysTest : public testing::Test {
protected:
    void SetUp() override
    {
        testsupport::ClearLog();
        // The switches are reset in both SetUp and TearDown, so a test that fails halfway still
        // leaves the defaults for the next one.
        plat::SetDisplay555(false);
        plat::SetVideoMemoryRefused(false);
    }
    void TearDown() override
    {
        plat::SetDisplay555(false);
        plat::SetVideoMemoryRefused(false);
    }
};

TEST_F(GfxSysTest, DxErrorTexts)
{
    struct Case {
        uint32_t code;
        uint32_t flags;
        int16_t known;
        const char* line; // null: nothing logged
    };
    // Flags 1 asks for the text to be logged. A known code with flags 0 logs nothing, and an
    // unknown code returns 0.
    const Case cases[] = {
        {0x887601C2, 1, 1, "DirectX ERROR: Surface Lost."},
        {0x88760232, 1, 1, "DirectX ERROR: DirectDraw already created."},
        {0x8876021C, 1, 1, "DirectX ERROR: Was still drawing."},
        {0x80004005, 1, 1, "DirectX ERROR: Generic (however)."},
        {0x887601AE, 0, 1, nullptr},
        {0x12345678, 1, 0, "DirectX ERROR: Unknown error."},
        {0x12345678, 0, 0, "DirectX ERROR: Unknown error."}, // logged even when no line was asked for
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code << " flags " << c.flags);
        testsupport::ClearLog();
        EXPECT_EQ(c.known, GFXSYS_DxError(static_cast<plat::HRESULT>(c.code), nullptr, 0xFFFFFFFFu, c.flags));
        if (c.line) {
            ASSERT_EQ(1, testsupport::LoggedCount());
            EXPECT_STREQ(c.line, testsupport::LoggedLine(0));
        } else {
            EXPECT_EQ(0, testsupport::LoggedCount());
        }
    }
}

TEST_F(GfxSysTest, PicturePitchForOddAndEvenWidths)
{
    struct Case {
        uint16_t width;
        uint16_t pitch16, pitch8;
    };
    // The 16-bit pitch is width x 2 rounded up to a multiple of 4, so width 3 gives 6, rounded to
    // 8, and width 641 gives 1282, rounded to 1284. The 8-bit pitch is the width rounded up to
    // even: 3 becomes 4 and 641 becomes 642.
    const Case cases[] = {{1, 4, 2}, {2, 4, 2}, {3, 8, 4}, {47, 96, 48}, {48, 96, 48}, {640, 1280, 640}, {641, 1284, 642}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        uint8_t* p16 = GFXSYS_AllocPicture16(c.width, 5);
        uint8_t* p8 = GFXSYS_AllocPicture8(c.width, 5);
        ASSERT_NE(nullptr, p16);
        ASSERT_NE(nullptr, p8);
        PICTURE_HEADER h;
        GFXSYS_ReadPictureHeader(p16, &h);
        EXPECT_EQ(24u, h.headerSize);
        EXPECT_EQ(1, h.one);
        EXPECT_EQ(2, h.bytesPerPixel);
        EXPECT_EQ(0u, h.zero);
        EXPECT_EQ(0, h.x);
        EXPECT_EQ(0, h.y);
        EXPECT_EQ(c.width, h.width);
        EXPECT_EQ(5, h.height);
        EXPECT_EQ(c.pitch16, h.pitch);
        // The total is the 24-byte header plus height x pitch; for width 47 that is 24 + 5 x 96 =
        // 504.
        EXPECT_EQ(24u + 5u * c.pitch16, GFXSYS_PictureBytes(p16));
        // A newly allocated picture passes the same check that loaded data must pass.
        EXPECT_EQ(0, GFXSYS_CheckPicture(p16, GFXSYS_PictureBytes(p16), 2, "t"));
        GFXSYS_ReadPictureHeader(p8, &h);
        EXPECT_EQ(1, h.bytesPerPixel);
        EXPECT_EQ(c.pitch8, h.pitch);
        EXPECT_EQ(0, GFXSYS_CheckPicture(p8, GFXSYS_PictureBytes(p8), 1, "t"));
        BL_FREEMEM(p16);
        BL_FREEMEM(p8);
    }
    // Little-endian on disk, field by field.
    uint8_t* p = GFXSYS_AllocPicture16(0x123, 2);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(24, p[0]);
    EXPECT_EQ(0x23, p[16]);
    EXPECT_EQ(0x01, p[17]);
    EXPECT_EQ((0x124 * 2) & 0xFF, p[20]);
    BL_FREEMEM(p);
    // Larger than any surface, or a pitch beyond its 16-bit field: refused, not wrapped.
    EXPECT_EQ(nullptr, GFXSYS_AllocPicture16(40000, 1));
    EXPECT_EQ(nullptr, GFXSYS_AllocPicture16(4097, 1));
    EXPECT_EQ(nullptr, GFXSYS_AllocPicture8(1, 4097));
}

TEST_F(GfxSysTest, PictureHeadersThatLieAreRefused)
{
    // A good 16-bit picture of 5 x 3 (pitch 12) is 24 + 36 = 60 bytes.
    auto make = [](auto edit) {
        std::vector<uint8_t> b(60, 0);
        PICTURE_HEADER h;
        h.width = 5;
        h.height = 3;
        h.pitch = 12;
        edit(h);
        GFXSYS_WritePictureHeader(b.data(), h);
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t size;
        uint8_t bpp;
        bool accepted;
    };
    // Height 4 needs 24 + 48 = 72 bytes, more than 60. A pitch of 9 is below 5 x 2, and 11 is
    // refused only for 2 bytes per pixel. Widths and heights of 5000 are refused even where the
    // stated size covers them.
    const Case cases[] = {
        {"good", make([](PICTURE_HEADER&) {}), 60, 2, true},
        {"trailing bytes", make([](PICTURE_HEADER&) {}), 60, 2, true},
        {"one byte short", make([](PICTURE_HEADER&) {}), 59, 2, false},
        {"only a header", make([](PICTURE_HEADER&) {}), 24, 2, false},
        {"shorter than a header", make([](PICTURE_HEADER&) {}), 23, 2, false},
        {"height beyond data", make([](PICTURE_HEADER& h) { h.height = 4; }), 60, 2, false},
        {"huge height", make([](PICTURE_HEADER& h) { h.height = 0xFFFF; }), 60, 2, false},
        {"pitch below width x 2", make([](PICTURE_HEADER& h) { h.pitch = 9; }), 60, 2, false},
        {"exact pitch", make([](PICTURE_HEADER& h) { h.pitch = 10; }), 60, 2, true},
        {"odd pitch of a 16-bit picture", make([](PICTURE_HEADER& h) { h.pitch = 11; }), 60, 2, false},
        {"odd pitch of an 8-bit picture", make([](PICTURE_HEADER& h) { h.bytesPerPixel = 1; h.pitch = 11; }), 60, 1, true},
        {"header size 32", make([](PICTURE_HEADER& h) { h.headerSize = 32; }), 60, 2, false},
        {"header size 0", make([](PICTURE_HEADER& h) { h.headerSize = 0; }), 60, 2, false},
        {"8-bit picture where 16-bit expected", make([](PICTURE_HEADER& h) { h.bytesPerPixel = 1; }), 60, 2, false},
        {"8-bit picture as 8-bit", make([](PICTURE_HEADER& h) { h.bytesPerPixel = 1; }), 60, 1, true},
        {"bytes per pixel 3", make([](PICTURE_HEADER& h) { h.bytesPerPixel = 3; }), 60, 2, false},
        {"width 0", make([](PICTURE_HEADER& h) { h.width = 0; }), 60, 2, false},
        {"height 0", make([](PICTURE_HEADER& h) { h.height = 0; }), 60, 2, false},
        {"width 5000", make([](PICTURE_HEADER& h) { h.width = 5000; h.pitch = 10000; h.height = 1; }), 20000, 2, false},
        {"height 5000", make([](PICTURE_HEADER& h) { h.height = 5000; }), 70000, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ClearLog();
        EXPECT_EQ(c.accepted ? 0 : -1, GFXSYS_CheckPicture(c.bytes.data(), c.size, c.bpp, "T.GRO"));
        // Each refusal logs exactly one error naming the picture, and an accepted picture logs
        // nothing.
        EXPECT_EQ(c.accepted ? 0 : 1, testsupport::LoggedCount());
        if (!c.accepted) {
            EXPECT_TRUE(Logged(LOG_ERROR, "T.GRO"));
        }
    }
    // Null data is refused even when the name is null as well.
    EXPECT_EQ(-1, GFXSYS_CheckPicture(nullptr, 100, 2, nullptr));
}

TEST_F(GfxSysTest, DoubleBufferSetUpAndRemoval)
{
    const uint32_t before = TrackedBlocks();
    GfxSystem* sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
    ASSERT_NE(nullptr, sys);
    EXPECT_EQ(sys, GFXSYS_GetCurrent());
    EXPECT_EQ(GFXSYS_DOUBLEBUFFER, sys->flags.Get());
    EXPECT_EQ(16, sys->bitsPerPixel);
    // The 16-bit mode has no colour table.
    EXPECT_EQ(nullptr, sys->colourTable);
    EXPECT_EQ(sys->BackBuffer(), sys->drawScreen);
    // Both screens cover the whole mode and carry the screen flag. The third slot stays without a
    // surface.
    for (int i = 0; i < 2; ++i) {
        const GFXOBJ16_SURFACE& s = sys->screens16[i];
        EXPECT_NE(nullptr, s.GetSurface());
        EXPECT_EQ(uint32_t(GFXOBJ16_SCREEN), s.GetFlags());
        EXPECT_EQ(RECTANGLE(0, 0, 640, 480), static_cast<const RECTANGLE&>(s));
    }
    EXPECT_EQ(nullptr, sys->screens16[2].GetSurface());
    // Init fills the table with products, for example 63 x 63 = 3969.
    EXPECT_EQ(GFXSYS_ProductTable[63][63], 3969);
    EXPECT_EQ(GFXSYS_ProductTable[7][9], 63);
    EXPECT_TRUE(Logged(LOG_INFO, "GFXSYS: Double buffer system ready."));
    EXPECT_TRUE(Logged(LOG_INFO, "GFXSYS: GfxSystem 16Bit HighColor is initialized."));

    {
        // The start-up flip showed a black frame.
        plat::ScreenShot shot;
        ASSERT_TRUE(plat::ReadVisibleScreen(&shot));
        EXPECT_EQ(640, shot.width);
        EXPECT_EQ(0, shot.At(320, 240));
    }

    GFXSYS_Remove(sys);
    EXPECT_EQ(nullptr, GFXSYS_GetCurrent());
    EXPECT_TRUE(Logged(LOG_INFO, "GFXSYS: Front screen released."));
    EXPECT_TRUE(Logged(LOG_INFO, "GFXSYS: DirectDraw object released."));
    EXPECT_TRUE(Logged(LOG_INFO, "GFXSYS: GfxSystem removed."));
    EXPECT_EQ(before, TrackedBlocks());
}

TEST_F(GfxSysTest, SingleBufferAndNoSurfaceSetUps)
{
    GfxSystem* single = GFXSYS_Init(nullptr, 320, 200, 16, 0);
    ASSERT_NE(nullptr, single);
    EXPECT_EQ(GFXSYS_SINGLEBUFFER, single->flags.Get());
    EXPECT_EQ(single->Primary(), single->drawScreen);
    EXPECT_EQ(nullptr, single->BackBuffer()->GetSurface());
    EXPECT_TRUE(Logged(LOG_INFO, "GFXSYS: Single buffer system ready."));
    EXPECT_EQ(0, GFXSYS_Flip(single, GFXSYS_FLIP_WAIT)); // does nothing
    GFXSYS_Remove(single);

    testsupport::ClearLog();
    GfxSystem* bare = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER | GFXSYS_INIT_NOSURFACES);
    ASSERT_NE(nullptr, bare);
    EXPECT_EQ(nullptr, bare->drawScreen);
    for (const GFXOBJ16_SURFACE& s : bare->screens16)
        EXPECT_EQ(nullptr, s.GetSurface());
    EXPECT_TRUE(Logged(LOG_INFO, "GFXSYS: Screens initialised."));
    EXPECT_TRUE(NothingLogged("GFXSYS: Primary surface created."));
    EXPECT_EQ(bare, GFXSYS_GetCurrent());
    GFXSYS_Remove(bare);
    EXPECT_TRUE(NothingLogged("GFXSYS: Front screen released."));
}

TEST_F(GfxSysTest, FailedSetUpLeavesNothingTracked)
{
    struct Case {
        const char* name;
        uint16_t width, height, bits;
        const char* line;
    };
    const Case cases[] = {
        {"mode too wide", 5000, 480, 16, "DirectX ERROR: "},
        {"mode of no height", 640, 0, 16, "DirectX ERROR: "},
        {"8-bit mode too wide", 5000, 480, 8, "DirectX ERROR: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GFXSYS_ProductTable[5][5] = 0;
        testsupport::ClearLog();
        const uint32_t before = TrackedBlocks();
        GfxSystem* sys = GFXSYS_Init(nullptr, c.width, c.height, c.bits, GFXSYS_INIT_DOUBLEBUFFER);
        const uint32_t after = TrackedBlocks();
        EXPECT_EQ(nullptr, sys);
        // A failed Init must leave no tracked blocks behind and no current system.
        EXPECT_EQ(before, after);
        EXPECT_EQ(nullptr, GFXSYS_GetCurrent());
        EXPECT_TRUE(Logged(LOG_ERROR, c.line));
        EXPECT_EQ(25, GFXSYS_ProductTable[5][5]); // filled whatever the outcome
    }
}

TEST_F(GfxSysTest, Is555FollowsTheGreenMask)
{
    for (bool is555 : {false, true}) {
        SCOPED_TRACE(is555);
        plat::SetDisplay555(is555);
        GfxSystem* sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
        ASSERT_NE(nullptr, sys);
        // The heap is measured around the probe alone, so the system made by Init does not count.
        const long long heapBefore = HeapBytes();
        const bool answer = GFXSYS_Is555(sys);
        const long long heapAfter = HeapBytes();
        EXPECT_EQ(is555, answer);
        EXPECT_EQ(heapBefore, heapAfter); // the probe surface is released
        GFXSYS_Remove(sys);
    }
    // Without a display the probe fails, which answers 565.
    EXPECT_FALSE(GFXSYS_Is555(nullptr));
}

TEST_F(GfxSysTest, OffScreenSurfacesAndVideoMemoryRefusal)
{
    // Before any Init there is no current system, so creating a surface gives null.
    EXPECT_EQ(nullptr, GFXSYS_CreateSurface(8, 8, GFXSYS_MEM_SYSTEM)); // no current system
    GfxSystem* sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
    ASSERT_NE(nullptr, sys);
    plat::Surface* s = GFXSYS_CreateSurface(17, 9, GFXSYS_MEM_VIDEO);
    ASSERT_NE(nullptr, s);
    plat::SurfaceDesc desc;
    ASSERT_EQ(plat::DD_OK, s->GetSurfaceDesc(&desc));
    EXPECT_EQ(17u, desc.width);
    EXPECT_EQ(9u, desc.height);
    EXPECT_TRUE(desc.caps & plat::DDSCAPS_VIDEOMEMORY);
    s->Release();

    // Once video memory is refused, a video-memory request fails and logs an error, while a
    // system-memory request still succeeds.
    plat::SetVideoMemoryRefused(true);
    testsupport::ClearLog();
    EXPECT_EQ(nullptr, GFXSYS_CreateSurface(17, 9, GFXSYS_MEM_VIDEO));
    EXPECT_TRUE(Logged(LOG_ERROR, "DirectX ERROR: Out of video memory."));
    s = GFXSYS_CreateSurface(17, 9, GFXSYS_MEM_SYSTEM);
    ASSERT_NE(nullptr, s);
    s->Release();
    GFXSYS_Remove(sys);
}

TEST_F(GfxSysTest, LostScreensAreRestored)
{
    GfxSystem* sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
    ASSERT_NE(nullptr, sys);
    GFXOBJ16_SURFACE picture;
    // The 32 x 32 picture lives in system memory and is filled with 0x1234.
    ASSERT_EQ(0, picture.Create(0, 0, 32, 32, GFXSYS_MEM_SYSTEM));
    ASSERT_EQ(0, picture.Clear(0x1234));

    plat::LoseSurfaces();
    testsupport::ClearLog();
    EXPECT_EQ(plat::DDERR_SURFACELOST, sys->Primary()->GetSurface()->IsLost());
    EXPECT_EQ(plat::DDERR_SURFACELOST, sys->BackBuffer()->GetSurface()->IsLost());
    EXPECT_EQ(plat::DD_OK, picture.GetSurface()->IsLost()); // system memory is never lost
    // A blit to the lost draw screen returns -1 and logs the lost surface. BeginDraw and Flip fail
    // in the same way until the screens are restored.
    EXPECT_EQ(-1, picture.Blit(sys->drawScreen->GetSurface(), 0));
    EXPECT_TRUE(Logged(LOG_ERROR, "DirectX ERROR: Surface Lost."));
    EXPECT_FALSE(sys->drawScreen->BeginDraw());
    EXPECT_EQ(-1, GFXSYS_Flip(sys, GFXSYS_FLIP_WAIT));

    EXPECT_EQ(0, GFXSYS_RestoreScreens(sys));
    EXPECT_EQ(plat::DD_OK, sys->Primary()->GetSurface()->IsLost());
    EXPECT_EQ(plat::DD_OK, sys->BackBuffer()->GetSurface()->IsLost());
    EXPECT_EQ(0, picture.Blit(sys->drawScreen->GetSurface(), 0));
    EXPECT_EQ(0, GFXSYS_Flip(sys, GFXSYS_FLIP_WAIT));
    plat::ScreenShot shot;
    ASSERT_TRUE(plat::ReadVisibleScreen(&shot));
    // Pixel (31, 31) is the picture's last one, so reading it back shows that the restored back
    // buffer was drawn on and then made visible by the flip.
    EXPECT_EQ(0x1234, shot.At(31, 31));
    // Nothing lost: restoring again is harmless.
    EXPECT_EQ(0, GFXSYS_RestoreScreens(sys));
    picture.Free();
    GFXSYS_Remove(sys);
}

} // namespace
