// The 8-bit palette mode of the display: byte surfaces, their blits and fills, palettes with
// checked ranges, and 8-bit frames shown through the palette on the 16-bit screen.
#include "display.h"

#include "ptime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace plat;

// Packs 8-bit channels into 5-6-5 by dropping low bits; for example, (16, 32, 200) gives (2 << 11)
// | (8 << 5) | 25 = 4377.
uint16_t To565(uint8_t r, uint8_t g, uint8_t b)
{
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

PaletteEntry Entry(uint8_t r, uint8_t g, uint8_t b) { return PaletteEntry{r, g, b, 0}; }

// Each test runs on a 64 by 48 screen in 8-bit mode, with a primary surface and one back buffer;
// TearDown releases only the primary and the display, and puts back the real clock for tests that
// switched to the test clock.
class Display8Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(DD_OK, Display::Create(&display));
        ASSERT_EQ(DD_OK, display->SetCooperativeLevel(nullptr, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN));
        ASSERT_EQ(DD_OK, display->SetDisplayMode(64, 48, 8));
        SurfaceDesc desc;
        desc.flags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        desc.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        desc.backBufferCount = 1;
        ASSERT_EQ(DD_OK, display->CreateSurface(desc, &primary));
        ASSERT_EQ(DD_OK, primary->GetAttachedSurface(DDSCAPS_BACKBUFFER, &back));
    }
    void TearDown() override
    {
        if (primary) primary->Release();
        if (display) display->Release();
        UseRealClock();
    }

    // Uses EXPECT rather than ASSERT because an ASSERT cannot return from a function that returns
    // a value; on failure the helper gives back null.
    Surface* Offscreen(uint32_t w, uint32_t h)
    {
        SurfaceDesc desc;
        desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        desc.width = w;
        desc.height = h;
        Surface* s = nullptr;
        EXPECT_EQ(DD_OK, display->CreateSurface(desc, &s));
        return s;
    }

    // Every byte of a surface, row by row, read through a lock.
    static std::vector<uint8_t> Bytes(Surface* s)
    {
        SurfaceDesc desc;
        std::vector<uint8_t> out;
        EXPECT_EQ(DD_OK, s->Lock(nullptr, &desc, 0));
        // Takes only width bytes from each row and skips the padding up to the pitch, so the
        // result always has width times height bytes, whatever the pitch.
        for (uint32_t y = 0; y < desc.height; ++y) {
            const uint8_t* row = static_cast<uint8_t*>(desc.surface) + static_cast<size_t>(y) * desc.pitch;
            out.insert(out.end(), row, row + desc.width);
        }
        s->Unlock(desc.surface);
        return out;
    }

    static void Put(Surface* s, int x, int y, uint8_t v)
    {
        SurfaceDesc desc;
        ASSERT_EQ(DD_OK, s->Lock(nullptr, &desc, 0));
        static_cast<uint8_t*>(desc.surface)[y * desc.pitch + x] = v;
        s->Unlock(desc.surface);
    }

    Display* display = nullptr;
    Surface* primary = nullptr;
    Surface* back = nullptr;
};

TEST_F(Display8Test, SurfacesHoldOneBytePerPixelAndLocksPointAtTheirByte)
{
    Surface* s = Offscreen(5, 3);
    SurfaceDesc desc;
    ASSERT_EQ(DD_OK, s->GetSurfaceDesc(&desc));
    EXPECT_EQ(8u, desc.pixelFormat.bitCount);
    EXPECT_TRUE(desc.pixelFormat.flags & DDPF_PALETTEINDEXED8);
    // The pitch must be at least the width of 5, and must stay below ten bytes (two per pixel)
    // plus room for alignment.
    EXPECT_GT(desc.pitch, 5);
    EXPECT_LT(desc.pitch, 10 + 16 + 16); // one byte per pixel, not two
    // Rectangles are left, top, right, bottom with right and bottom excluded; the lock points at
    // (2, 1), so the byte written lands at 1 * 5 + 2 = 7.
    const Rect r{2, 1, 4, 3};
    SurfaceDesc part;
    ASSERT_EQ(DD_OK, s->Lock(&r, &part, 0));
    *static_cast<uint8_t*>(part.surface) = 77;
    s->Unlock(part.surface);
    std::vector<uint8_t> want(15, 0);
    want[1 * 5 + 2] = 77;
    EXPECT_EQ(want, Bytes(s));
    ASSERT_EQ(DD_OK, display->GetDisplayMode(&desc));
    EXPECT_EQ(8u, desc.pixelFormat.bitCount);
    s->Release();
}

TEST_F(Display8Test, FillsAndBlitsCopyBytesAndTheKeySkipsItsIndexes)
{
    Surface* src = Offscreen(4, 2);
    Surface* dst = Offscreen(6, 3);
    BltFx fx;
    fx.fillColor = 0x1209; // only the low byte is an index
    const Rect part{1, 1, 5, 3};
    // Sets columns 1 to 4 of rows 1 and 2 of the 6 by 3 destination to index 9.
    ASSERT_EQ(DD_OK, dst->Blt(&part, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx));
    const uint8_t pattern[8] = {0, 1, 2, 3, 4, 5, 6, 0};
    for (int i = 0; i < 8; ++i) Put(src, i % 4, i / 4, pattern[i]);

    // Opaque: every byte, the index 0 too.
    ASSERT_EQ(DD_OK, dst->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT));
    // The 4 by 2 source covers columns 0 to 3 of rows 0 and 1; column 4 of row 1 and columns 1 to
    // 4 of row 2 keep the fill of 9.
    std::vector<uint8_t> want = {0, 1, 2, 3, 0, 0, /**/ 4, 5, 6, 0, 9, 0, /**/ 0, 9, 9, 9, 9, 0};
    EXPECT_EQ(want, Bytes(dst));

    // Keyed: indexes 0 .. 2 of the source leave the destination as it is.
    ASSERT_EQ(DD_OK, dst->Blt(&part, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx));
    // The key covers the indexes from 0 to 2, both ends included.
    ColorKey key{0, 2};
    ASSERT_EQ(DD_OK, src->SetColorKey(DDCKEY_SRCBLT, &key));
    ASSERT_EQ(DD_OK, dst->BltFast(2, 1, src, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT));
    // Placed at (2, 1), source row {0,1,2,3} keeps the 9s for 0, 1 and 2 and writes 3 to column 5;
    // row {4,5,6,0} writes 4, 5 and 6 and leaves the 0 already in column 5.
    want = {0, 1, 2, 3, 0, 0, /**/ 4, 9, 9, 9, 9, 3, /**/ 0, 9, 4, 5, 6, 0};
    EXPECT_EQ(want, Bytes(dst));

    // Overlapping keyed copy within one surface reads the source as it was.
    ColorKey nine{9, 9};
    ASSERT_EQ(DD_OK, dst->SetColorKey(DDCKEY_SRCBLT, &nine));
    const Rect from{0, 0, 5, 2}, to{1, 1, 6, 3};
    // A copy down and right by one, keyed on 9: row 1 gets the old row 0 {0,1,2,3,0}. Row 2 gets
    // the old row 1 {4,9,9,9,9}, so only the 4 is written and {4,5,6,0} stays. Reading the row
    // already rewritten would put 0, 1, 2, 3 into row 2 instead.
    ASSERT_EQ(DD_OK, dst->Blt(&to, dst, &from, DDBLT_WAIT | DDBLT_KEYSRC, nullptr));
    want = {0, 1, 2, 3, 0, 0, /**/ 4, 0, 1, 2, 3, 0, /**/ 0, 4, 4, 5, 6, 0};
    EXPECT_EQ(want, Bytes(dst));

    // Rectangles outside the surface are refused, not written.
    const Rect outside{3, 2, 7, 3};
    // Right edge 7 passes the width of 6; the BltFast below would also reach column 7 and row 4.
    EXPECT_EQ(DDERR_INVALIDRECT, dst->Blt(&outside, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx));
    EXPECT_EQ(DDERR_INVALIDRECT, dst->BltFast(3, 2, src, nullptr, DDBLTFAST_WAIT));
    EXPECT_EQ(want, Bytes(dst));
    src->Release();
    dst->Release();
}

TEST_F(Display8Test, BlitsBetweenDepthsAndPalettesOn16BitSurfacesAreRefused)
{
    Surface* eight = Offscreen(4, 4);
    Display* other = nullptr;
    ASSERT_EQ(DD_OK, Display::Create(&other));
    SurfaceDesc desc;
    desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.caps = DDSCAPS_SYSTEMMEMORY;
    desc.width = desc.height = 4;
    Surface* sixteen = nullptr;
    // This display never had a mode set, so its surfaces are 16-bit while those of the fixture's
    // display are 8-bit.
    ASSERT_EQ(DD_OK, other->CreateSurface(desc, &sixteen)); // no mode set: a 16-bit surface
    EXPECT_EQ(DDERR_INVALIDPIXELFORMAT, eight->BltFast(0, 0, sixteen, nullptr, DDBLTFAST_WAIT));
    EXPECT_EQ(DDERR_INVALIDPIXELFORMAT, sixteen->Blt(nullptr, eight, nullptr, DDBLT_WAIT, nullptr));

    std::vector<PaletteEntry> entries(kPaletteSize);
    Palette* palette = nullptr;
    ASSERT_EQ(DD_OK, display->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries.data(), &palette));
    EXPECT_EQ(DDERR_NOTPALETTIZED, sixteen->SetPalette(palette));
    Palette* got = nullptr;
    EXPECT_EQ(DDERR_NOPALETTEATTACHED, eight->GetPalette(&got));
    palette->Release();
    sixteen->Release();
    eight->Release();
    other->Release();
}

TEST_F(Display8Test, PaletteRangesBeyond256AreRefusedAndNothingIsWritten)
{
    std::vector<PaletteEntry> entries(kPaletteSize);
    for (uint32_t i = 0; i < kPaletteSize; ++i) entries[i] = Entry(uint8_t(i), uint8_t(255 - i), 7);
    Palette* palette = nullptr;
    ASSERT_EQ(DD_OK, display->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries.data(), &palette));

    std::vector<PaletteEntry> newer(kPaletteSize + 8, Entry(1, 2, 3));
    struct Case {
        uint32_t start, count;
        HRESULT result;
    };
    const Case cases[] = {
        {200, 57, DDERR_INVALIDPARAMS}, {256, 1, DDERR_INVALIDPARAMS}, {0, 257, DDERR_INVALIDPARAMS},
        {0xFFFFFFFFu, 2, DDERR_INVALIDPARAMS}, // start + count wraps around
        {200, 56, DD_OK},                      {256, 0, DD_OK},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, palette->SetEntries(0, c.start, c.count, newer.data())) << c.start << "+" << c.count;
        std::vector<PaletteEntry> back(kPaletteSize + 8, Entry(9, 9, 9));
        EXPECT_EQ(c.result, palette->GetEntries(0, c.start, c.count, back.data())) << c.start << "+" << c.count;
        // A refused read leaves the caller's buffer alone.
        if (c.result != DD_OK) {
            // The buffer was filled with 9s, so a 9 in the first entry shows that nothing was
            // copied into it.
            EXPECT_EQ(9, back[0].red);
        }
    }
    std::vector<PaletteEntry> all(kPaletteSize);
    ASSERT_EQ(DD_OK, palette->GetEntries(0, 0, kPaletteSize, all.data()));
    for (uint32_t i = 0; i < kPaletteSize; ++i) {
        // Of all the cases, only 200 + 56 wrote entries (red 1 for 200 to 255); the empty range
        // wrote none, so entries below 200 keep red i.
        const uint8_t want = i >= 200 ? 1 : uint8_t(i);
        EXPECT_EQ(want, all[i].red) << i;
    }
    palette->Release();
}

TEST_F(Display8Test, FlippedFramesShowThroughThePaletteAndAChangeOnTheNextFlip)
{
    UseTestClock(1000);
    std::vector<PaletteEntry> entries(kPaletteSize);
    entries[1] = Entry(255, 0, 0);
    entries[2] = Entry(0, 255, 0);
    entries[3] = Entry(16, 32, 200);
    Palette* palette = nullptr;
    ASSERT_EQ(DD_OK, display->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries.data(), &palette));
    ASSERT_EQ(DD_OK, primary->SetPalette(palette));
    // Release returns the count still held, so 1 shows that SetPalette took a reference.
    EXPECT_EQ(1u, palette->Release()); // the primary keeps it

    BltFx fx;
    fx.fillColor = 1;
    // With no rectangle the whole back buffer is filled with index 1, which is red; the box then
    // gets index 3.
    ASSERT_EQ(DD_OK, back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx));
    const Rect box{10, 5, 20, 15};
    fx.fillColor = 3;
    ASSERT_EQ(DD_OK, back->Blt(&box, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx));
    ASSERT_EQ(DD_OK, primary->Flip(nullptr, DDFLIP_WAIT));
    ScreenShot shot;
    ASSERT_TRUE(ReadVisibleScreen(&shot));
    ASSERT_EQ(64, shot.width);
    ASSERT_EQ(48, shot.height);
    EXPECT_FALSE(shot.is555);
    EXPECT_EQ(To565(255, 0, 0), shot.At(0, 0));
    EXPECT_EQ(To565(16, 32, 200), shot.At(10, 5));
    EXPECT_EQ(To565(16, 32, 200), shot.At(19, 14));
    // The box covers x 10 to 19 and y 5 to 14, so (19, 14) is its last pixel and (20, 15) is
    // outside it.
    EXPECT_EQ(To565(255, 0, 0), shot.At(20, 15));

    // The same frame again in the new back buffer; then index 3 changes: not shown before the next
    // flip, shown by it.
    ASSERT_EQ(DD_OK, back->BltFast(0, 0, primary, nullptr, DDBLTFAST_WAIT));
    Palette* attached = nullptr;
    ASSERT_EQ(DD_OK, primary->GetPalette(&attached));
    const PaletteEntry yellow = Entry(255, 255, 0);
    ASSERT_EQ(DD_OK, attached->SetEntries(0, 3, 1, &yellow));
    ASSERT_TRUE(ReadVisibleScreen(&shot));
    // The entry has changed, but the screen still shows the old colour, so a palette change takes
    // effect only on the next flip.
    EXPECT_EQ(To565(16, 32, 200), shot.At(12, 7));
    ASSERT_EQ(DD_OK, primary->Flip(nullptr, DDFLIP_WAIT));
    ASSERT_TRUE(ReadVisibleScreen(&shot));
    // Yellow in 5-6-5 is 0xFFE0; (30, 30) is outside the box and stays red.
    EXPECT_EQ(To565(255, 255, 0), shot.At(12, 7));
    EXPECT_EQ(To565(255, 0, 0), shot.At(30, 30));
    attached->Release();

    // Detached: black.
    ASSERT_EQ(DD_OK, primary->SetPalette(nullptr));
    // With no palette attached, a flipped 8-bit frame comes out as 0, which is black.
    ASSERT_EQ(DD_OK, primary->Flip(nullptr, DDFLIP_WAIT));
    ASSERT_TRUE(ReadVisibleScreen(&shot));
    EXPECT_EQ(0, shot.At(12, 7));
}

} // namespace
