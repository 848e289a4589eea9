// The display: pitch, rectangles, blits with and without colour key, overlapping blits, locked and
// lost surfaces, the 555 and no-video-memory settings, and flips read back from the screen.
#include "display.h"

#include "ptime.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace plat;

// Makes an offscreen plain surface of w by h pixels, in system memory unless other caps are given.
// EXPECT_EQ is used rather than ASSERT_EQ because gtest's ASSERT macros only work in functions
// returning void. If CreateSurface fails, a failure is recorded and the pointer returned is
// whatever CreateSurface left in it: nullptr if it was never set.
Surface* MakeSurface(Display* d, uint32_t w, uint32_t h, uint32_t caps = DDSCAPS_SYSTEMMEMORY) {
    SurfaceDesc desc;
    desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.caps = DDSCAPS_OFFSCREENPLAIN | caps;
    desc.width = w;
    desc.height = h;
    Surface* s = nullptr;
    EXPECT_EQ(DD_OK, d->CreateSurface(desc, &s));
    return s;
}

// Reads or writes a pixel through a lock of the whole surface.
uint16_t Get(Surface* s, int x, int y) {
    SurfaceDesc desc;
    EXPECT_EQ(DD_OK, s->Lock(nullptr, &desc, DDLOCK_WAIT));
    // The pitch is in bytes and each pixel takes 2 bytes. For example, pixel (3, 2) lies at byte 2
    // * pitch + 6 from the start of the locked memory.
    uint16_t v = *reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(desc.surface) + y * desc.pitch + x * 2);
    s->Unlock(desc.surface);
    return v;
}

// Writes one pixel through a lock of the whole surface. ASSERT_EQ is allowed here because the
// function returns void. If the lock fails, the helper returns before writing and the test goes
// on.
void Put(Surface* s, int x, int y, uint16_t v) {
    SurfaceDesc desc;
    ASSERT_EQ(DD_OK, s->Lock(nullptr, &desc, DDLOCK_WAIT));
    *reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(desc.surface) + y * desc.pitch + x * 2) = v;
    s->Unlock(desc.surface);
}

// Fills r with the colour through a colour-fill Blt. With r null, the whole surface is filled, as
// the flip test's read of pixel (30, 40) after Fill(back, 0xF800) shows. The surface must not be
// locked when this is called, because a blit onto a locked surface answers busy.
void Fill(Surface* s, uint16_t colour, const Rect* r = nullptr) {
    BltFx fx;
    fx.fillColor = colour;
    ASSERT_EQ(DD_OK, s->Blt(r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx));
}

// Each test starts with a display in exclusive full-screen 640x480 16-bit mode, with a primary
// surface and one attached back buffer.
class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override { Open(nullptr); }
    // Close runs first, then the process-wide settings (555 format, refusing video memory, test
    // clock) are put back. Without this, a test that changes them would change the surfaces and
    // timing of every test after it.
    void TearDown() override {
        Close();
        SetDisplay555(false);
        SetVideoMemoryRefused(false);
        UseRealClock();
    }
    // The order of calls matters: cooperative level, then display mode, then the flipping primary,
    // then its back buffer. window may be nullptr, which means there is no window. An ASSERT
    // failing here only leaves this helper; the calling test keeps running.
    void Open(HWND window) {
        ASSERT_EQ(DD_OK, Display::Create(&display));
        ASSERT_EQ(DD_OK, display->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN));
        ASSERT_EQ(DD_OK, display->SetDisplayMode(640, 480, 16));
        SurfaceDesc desc;
        desc.flags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        desc.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        desc.backBufferCount = 1;
        ASSERT_EQ(DD_OK, display->CreateSurface(desc, &primary));
        ASSERT_EQ(DD_OK, primary->GetAttachedSurface(DDSCAPS_BACKBUFFER, &back));
    }
    // Only the primary is released, because the back buffer belongs to it. The null checks and the
    // reset to nullptr let Close run twice: once from a test and again from TearDown.
    void Close() {
        if (primary) primary->Release();
        if (display) display->Release();
        primary = back = nullptr;
        display = nullptr;
    }

    Display* display = nullptr;
    Surface* primary = nullptr;
    Surface* back = nullptr;
};

TEST_F(DisplayTest, PitchIsPaddedAndLockedRectanglesPointInside) {
    // Widths 1, 2 and 3 cover tiny rows, 47 and 48 cover an odd width and an even width, and 640
    // is a full screen row.
    for (uint32_t w : {1u, 2u, 3u, 47u, 48u, 640u}) {
        Surface* s = MakeSurface(display, w, 5);
        SurfaceDesc desc;
        ASSERT_EQ(DD_OK, s->Lock(nullptr, &desc, DDLOCK_WAIT));
        // The pitch must be strictly wider than the row and a multiple of 4 bytes. For w = 3 the
        // row is 6 bytes, so the pitch must be at least 8.
        EXPECT_GT(desc.pitch, static_cast<int32_t>(w * 2)) << w;
        EXPECT_EQ(0, desc.pitch % 4);
        uint8_t* base = static_cast<uint8_t*>(desc.surface);
        // base and pitch are kept from the first lock so the second lock can be checked against
        // the same memory.
        int32_t pitch = desc.pitch;
        ASSERT_EQ(DD_OK, s->Unlock(desc.surface));
        // This rectangle is the last column of rows 3 and 4. Locking it must return a pointer 3
        // rows and w - 1 pixels into the buffer, and report a width of 1 and a height of 2.
        Rect r{static_cast<int32_t>(w) - 1, 3, static_cast<int32_t>(w), 5};
        ASSERT_EQ(DD_OK, s->Lock(&r, &desc, DDLOCK_WAIT));
        EXPECT_EQ(base + 3 * pitch + (w - 1) * 2, desc.surface);
        EXPECT_EQ(1u, desc.width);
        EXPECT_EQ(2u, desc.height);
        s->Unlock(desc.surface);
        s->Release();
    }
    SurfaceDesc desc;
    ASSERT_EQ(DD_OK, back->GetSurfaceDesc(&desc));
    EXPECT_EQ(640u, desc.width);
    EXPECT_EQ(480u, desc.height);
    // The back buffer is padded too: its pitch is more than 640 * 2 = 1280 bytes.
    EXPECT_GT(desc.pitch, 1280);
}

TEST_F(DisplayTest, RectanglesOutsideTheSurfaceAreRefused) {
    Surface* s = MakeSurface(display, 20, 10);
    Surface* src = MakeSurface(display, 8, 8);
    // The rectangles, in order: right edge past the 20-pixel width; bottom edge past the 10-pixel
    // height; negative left; negative top; right before left; zero width; and a column that starts
    // at the width itself.
    const Rect bad[] = {
        {0, 0, 21, 10}, {0, 0, 20, 11}, {-1, 0, 5, 5}, {0, -1, 5, 5}, {5, 5, 4, 6}, {3, 3, 3, 4}, {20, 0, 21, 1},
    };
    for (const Rect& r : bad) {
        SurfaceDesc desc;
        // Lock is called with no flags. Lock and colour-fill Blt must both refuse every one of
        // these rectangles.
        EXPECT_EQ(DDERR_INVALIDRECT, s->Lock(&r, &desc, 0)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        BltFx fx;
        EXPECT_EQ(DDERR_INVALIDRECT, s->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL, &fx));
    }
    // The source rectangle is 9 pixels wide but the source surface is only 8.
    Rect srcBad{0, 0, 9, 8};
    EXPECT_EQ(DDERR_INVALIDRECT, s->BltFast(0, 0, src, &srcBad, 0));
    EXPECT_EQ(DDERR_INVALIDRECT, s->BltFast(13, 0, src, nullptr, 0)); // 13 + 8 > 20
    EXPECT_EQ(DDERR_INVALIDRECT, s->BltFast(0, 3, src, nullptr, 0));  // 3 + 8 > 10
    // 12 + 8 = 20 and 2 + 8 = 10, so this copy touches the last column and the last row exactly.
    EXPECT_EQ(DD_OK, s->BltFast(12, 2, src, nullptr, 0));            // just fits
    Rect d{0, 0, 4, 4};
    // The destination rectangle is 4x4 and the source is 8x8. A Blt whose sizes differ would have
    // to scale, and the display refuses that with DDERR_NOSTRETCHHW.
    EXPECT_EQ(DDERR_NOSTRETCHHW, s->Blt(&d, src, nullptr, DDBLT_WAIT, nullptr));
    src->Release();
    s->Release();
}

// Colour fills at every start and width that changes how the fill stores (single pixels, part
// vectors, aligned runs, whole rows as one span): inside the rectangle every pixel has the
// colour, outside every pixel keeps its value.
TEST_F(DisplayTest, ColourFillsCoverExactlyTheirRectangle) {
    // Each shape is a surface size together with the rectangle filled on it.
    struct Shape {
        uint32_t w, h;
        Rect r;
    };
    const Shape shapes[] = {
        {1, 3, {0, 0, 1, 3}},       {7, 4, {0, 1, 7, 3}},      {7, 4, {3, 0, 4, 4}},
        {40, 5, {0, 0, 40, 5}},     {40, 5, {0, 2, 40, 3}},    {40, 5, {1, 1, 17, 4}},
        {40, 5, {9, 0, 40, 5}},     {100, 4, {3, 1, 36, 3}},   {100, 4, {0, 1, 100, 4}},
        {100, 4, {37, 0, 99, 4}},   {640, 6, {0, 0, 640, 6}},  {640, 6, {0, 2, 640, 5}},
        {640, 6, {1, 1, 639, 5}},   {640, 6, {600, 3, 640, 4}}, {640, 6, {5, 5, 6, 6}},
    };
    const uint16_t colours[] = {0x0000, 0xFFFF, 0x39E7, 0x1234};
    for (const Shape& sh : shapes) {
        Surface* s = MakeSurface(display, sh.w, sh.h);
        for (uint16_t c : colours) {
            SurfaceDesc desc;
            ASSERT_EQ(DD_OK, s->Lock(nullptr, &desc, DDLOCK_WAIT));
            auto* base = static_cast<uint8_t*>(desc.surface);
            const int32_t pitch = desc.pitch;
            auto at = [&](uint32_t x, uint32_t y) { return reinterpret_cast<uint16_t*>(base + y * pitch + x * 2); };
            // The background is 0x8000 | (y << 10) | x. For example, pixel (5, 2) holds 0x8805.
            // Every pixel gets its own value, because x is below 640 and fits under bit 10. Only
            // 0xFFFF among the fill colours has bit 15 set, and no pixel in these sizes reaches
            // it, so any stray store shows up as a mismatch.
            for (uint32_t y = 0; y < sh.h; ++y)
                for (uint32_t x = 0; x < sh.w; ++x) *at(x, y) = static_cast<uint16_t>(0x8000 | (y << 10) | x);
            s->Unlock(desc.surface);

            // The fill happens between the two locks, because a locked surface answers busy to a
            // blit.
            Fill(s, c, &sh.r);

            ASSERT_EQ(DD_OK, s->Lock(nullptr, &desc, DDLOCK_WAIT));
            for (uint32_t y = 0; y < sh.h; ++y)
                for (uint32_t x = 0; x < sh.w; ++x) {
                    const bool inside = int32_t(x) >= sh.r.left && int32_t(x) < sh.r.right && int32_t(y) >= sh.r.top &&
                                        int32_t(y) < sh.r.bottom;
                    const uint16_t want = inside ? c : static_cast<uint16_t>(0x8000 | (y << 10) | x);
                    // ASSERT stops at the first wrong pixel instead of reporting every pixel of a
                    // large surface. The message names the shape, colour and position.
                    ASSERT_EQ(want, *at(x, y)) << "surface " << sh.w << "x" << sh.h << " rect " << sh.r.left << ","
                                               << sh.r.top << "," << sh.r.right << "," << sh.r.bottom << " colour "
                                               << c << " pixel " << x << "," << y;
                }
            s->Unlock(desc.surface);
        }
        s->Release();
    }
}

TEST_F(DisplayTest, ColourKeySkipsKeyPixelsOnly) {
    Surface* src = MakeSurface(display, 5, 1);
    Surface* dst = MakeSurface(display, 5, 1);
    // The source row holds two key-0 pixels, one 1, one 0xFFFF and one 0x0020. This lets a key of
    // 0 and a key range of 1 to 0x20 each pick different pixels.
    const uint16_t pixels[5] = {0, 1, 0, 0xFFFF, 0x0020};
    for (int x = 0; x < 5; ++x) Put(src, x, 0, pixels[x]);
    struct Case {
        const char* name;
        bool fast;
        bool keyed;
        ColorKey key;
        uint16_t want[5];
    } cases[] = {
        {"BltFast keyed 0", true, true, {0, 0}, {0x1234, 1, 0x1234, 0xFFFF, 0x0020}},
        {"Blt keyed 0", false, true, {0, 0}, {0x1234, 1, 0x1234, 0xFFFF, 0x0020}},
        {"BltFast opaque", true, false, {0, 0}, {0, 1, 0, 0xFFFF, 0x0020}},
        {"Blt opaque", false, false, {0, 0}, {0, 1, 0, 0xFFFF, 0x0020}},
        {"key range 1..0x20", true, true, {1, 0x20}, {0, 0x1234, 0, 0xFFFF, 0x1234}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The key is set again and dst is refilled with 0x1234 for each case, so every skipped
        // pixel reads back as 0x1234.
        ASSERT_EQ(DD_OK, src->SetColorKey(DDCKEY_SRCBLT, &c.key));
        Fill(dst, 0x1234);
        if (c.fast) ASSERT_EQ(DD_OK, dst->BltFast(0, 0, src, nullptr, (c.keyed ? DDBLTFAST_SRCCOLORKEY : 0) | DDBLTFAST_WAIT));
        else ASSERT_EQ(DD_OK, dst->Blt(nullptr, src, nullptr, (c.keyed ? DDBLT_KEYSRC : 0) | DDBLT_WAIT, nullptr));
        for (int x = 0; x < 5; ++x) EXPECT_EQ(c.want[x], Get(dst, x, 0)) << "x " << x;
    }
    // Passing nullptr removes the source key. A keyed BltFast then fails with DDERR_NOCOLORKEY
    // instead of copying opaquely.
    ASSERT_EQ(DD_OK, src->SetColorKey(DDCKEY_SRCBLT, nullptr));
    EXPECT_EQ(DDERR_NOCOLORKEY, dst->BltFast(0, 0, src, nullptr, DDBLTFAST_SRCCOLORKEY));
    src->Release();
    dst->Release();
}

// The keyed copy works on blocks of pixels with a per-pixel tail, so every width from 1 to past
// several blocks, odd offsets on both sides and keys on either side of 0x8000 (a signed compare
// would get those wrong) must agree with the pixel-by-pixel rule. Copies within one surface too.
TEST_F(DisplayTest, KeyedBlitsOfEveryWidthMatchThePixelRule) {
    constexpr int W = 48, H = 4;
    // near holds values at and around the keys tested below: 0, 0xFFFF, both sides of 0x8000, and
    // just inside and just outside the range 0x7FF0 to 0x8010.
    const uint16_t near[] = {0, 1, 0x7FFF, 0x8000, 0x8001, 0x7FF0, 0x8010, 0x7FEF, 0x8011, 0xFFFE, 0xFFFF, 0x0020};
    auto pattern = [&](int x, int y) {
        const uint32_t i = static_cast<uint32_t>(y * W + x);
        // Because 7 is 1 modulo 3, one index in three (i % 3 == 0) gets a scrambled value; the
        // others cycle through near. For example, i = 0 gives 0, and i = 1 gives near[5] = 0x7FF0.
        return (i * 7u) % 3u == 0 ? static_cast<uint16_t>(i * 40503u) : near[(i * 5u) % std::size(near)];
    };
    // The keys: exactly 0, exactly 0xFFFF, exactly 0x8000, a range across 0x8000, a low range, and
    // the whole range. With the whole range every pixel is key, so the destination must stay
    // unchanged.
    const ColorKey keys[] = {{0, 0}, {0xFFFF, 0xFFFF}, {0x8000, 0x8000}, {0x7FF0, 0x8010}, {1, 0x20}, {0, 0xFFFF}};
    Surface* src = MakeSurface(display, W, H);
    Surface* dst = MakeSurface(display, W, H);
    for (const ColorKey& key : keys) {
        ASSERT_EQ(DD_OK, src->SetColorKey(DDCKEY_SRCBLT, &key));
        // dst needs the key as well, because in mode 2 it is its own source.
        ASSERT_EQ(DD_OK, dst->SetColorKey(DDCKEY_SRCBLT, &key));
        // Both bounds are inclusive, matching the range case of the previous test.
        auto isKey = [&](uint16_t p) { return p >= key.low && p <= key.high; };
        for (int w = 1; w <= 37; ++w) {
            for (int mode = 0; mode < 3; ++mode) { // BltFast, Blt, BltFast within one surface
                SCOPED_TRACE(testing::Message() << "key " << key.low << ".." << key.high << " width " << w << " mode " << mode);
                uint16_t before[H][W], srcPix[H][W];
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) {
                        srcPix[y][x] = pattern(x, y);
                        // In mode 2 dst starts out holding the source pattern itself. Otherwise it
                        // holds a background that depends on x, so a skipped pixel keeps a value
                        // that can be told apart.
                        before[y][x] = mode == 2 ? srcPix[y][x] : static_cast<uint16_t>(0x5A5A ^ (x * 0x111));
                        Put(src, x, y, srcPix[y][x]);
                        Put(dst, x, y, before[y][x]);
                    }
                // Mode 2 copies from (3, 1) to (6, 0) in the same surface. Whenever w > 3 the two
                // rectangles overlap. Even at w = 37 both rectangles stay inside the 48-pixel row,
                // since 6 + 37 = 43.
                const int sx = 3, sy = 1, dx = mode == 2 ? 6 : 5, dy = mode == 2 ? 0 : 1, h = 3;
                const Rect sr{sx, sy, sx + w, sy + h};
                Surface* from = mode == 2 ? dst : src;
                if (mode == 1) {
                    const Rect dr{dx, dy, dx + w, dy + h};
                    ASSERT_EQ(DD_OK, dst->Blt(&dr, from, &sr, DDBLT_KEYSRC | DDBLT_WAIT, nullptr));
                } else {
                    ASSERT_EQ(DD_OK, dst->BltFast(dx, dy, from, &sr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT));
                }
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) {
                        uint16_t want = before[y][x];
                        if (x >= dx && x < dx + w && y >= dy && y < dy + h) {
                            // For mode 2 the expected pixel comes from before, the content prior
                            // to the copy. The overlapping copy must therefore read every source
                            // pixel as it was before any of them was overwritten.
                            const uint16_t p = (mode == 2 ? before : srcPix)[y - dy + sy][x - dx + sx];
                            if (!isKey(p)) want = p;
                        }
                        ASSERT_EQ(want, Get(dst, x, y)) << "at " << x << "," << y;
                    }
            }
        }
    }
    src->Release();
    dst->Release();
}

// Pictures come in runs: the keyed copy skips a vector of key pixels, stores one without any as
// it is and blends only the mixed ones, and takes a row's last vector overlapping the one before.
// Runs of every length from 1 to past two vectors, at every width up to past four vectors,
// from another surface and from elsewhere in the same one, must give the pixel-by-pixel rule,
// for the copy the memory pictures use as well.
TEST_F(DisplayTest, KeyedBlitsOfRunsMatchThePixelRule) {
    constexpr int W = 80, H = 6;
    uint32_t seed = 7;
    // This is a linear congruential generator with a fixed seed, so every run draws the same
    // picture. Each call returns bits 8 to 23 of the new state.
    auto next = [&]() { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
    const ColorKey keys[] = {{0, 0}, {0x7FF0, 0x8010}};
    Surface* src = MakeSurface(display, W, H);
    Surface* dst = MakeSurface(display, W, H);
    for (const ColorKey& key : keys) {
        ASSERT_EQ(DD_OK, src->SetColorKey(DDCKEY_SRCBLT, &key));
        ASSERT_EQ(DD_OK, dst->SetColorKey(DDCKEY_SRCBLT, &key));
        auto isKey = [&](uint16_t p) { return p >= key.low && p <= key.high; };
        for (int w = 1; w <= 75; ++w) {
            for (int mode = 0; mode < 3; ++mode) { // another surface, rows further down the same one, plain memory
                SCOPED_TRACE(testing::Message() << "key " << key.low << " width " << w << " mode " << mode);
                uint16_t srcPix[H][W], before[H][W];
                for (int y = 0; y < H; ++y) {
                    // Each row starts with a random choice between a transparent and an opaque
                    // run. Runs are 1 to 40 pixels long and alternate.
                    bool transparent = next() % 2;
                    for (int x = 0; x < W;) {
                        const int run = 1 + static_cast<int>(next() % 40);
                        for (int k = 0; k < run && x < W; ++k, ++x) {
                            // Opaque values lie from 0x1234 to 0x5233. That is below both key
                            // ranges, so an opaque pixel is never a key.
                            const uint16_t other = static_cast<uint16_t>(0x1234 + next() % 0x4000);
                            // Transparent pixels are drawn anywhere inside the key range. For key
                            // 0 that is always 0; for 0x7FF0 to 0x8010 it is one of 0x21 values,
                            // so the copy cannot rely on a single key value.
                            srcPix[y][x] = transparent ? static_cast<uint16_t>(key.low + next() % (key.high - key.low + 1)) : other;
                            // Background pixels have 0xC000 set. They never equal a source pixel
                            // or a key, so a wrongly skipped or wrongly written pixel shows.
                            before[y][x] = static_cast<uint16_t>(0xC000 | next());
                        }
                        transparent = !transparent;
                    }
                }
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) {
                        Put(src, x, y, srcPix[y][x]);
                        // Within one surface: the source rows are 0..2, the copy goes to 3..5.
                        Put(dst, x, y, mode == 1 && y < 3 ? srcPix[y][x] : before[y][x]);
                    }
                // Offsets are drawn from 0 to W - w so the run fits in the row. At w = 75 that
                // leaves 0 to 5.
                const int sx = static_cast<int>(next() % static_cast<uint32_t>(W - w + 1));
                const int dx = static_cast<int>(next() % static_cast<uint32_t>(W - w + 1));
                const int sy = 0, dy = 3, h = 3;
                if (mode == 2) {
                    SurfaceDesc desc;
                    ASSERT_EQ(DD_OK, dst->Lock(nullptr, &desc, DDLOCK_WAIT));
                    // Mode 2 calls the row copy directly on the locked destination. The
                    // destination pointer is at (dx, 3). The source is the test's own array, whose
                    // row stride is W * 2 bytes. The key bounds are passed as 16-bit values.
                    CopyKeyedRows(static_cast<uint8_t*>(desc.surface) + dy * desc.pitch + dx * 2, desc.pitch, &srcPix[sy][sx],
                                  W * 2, w, h, static_cast<uint16_t>(key.low), static_cast<uint16_t>(key.high));
                    ASSERT_EQ(DD_OK, dst->Unlock(desc.surface));
                } else {
                    const Rect sr{sx, sy, sx + w, sy + h};
                    ASSERT_EQ(DD_OK, dst->BltFast(dx, dy, mode == 1 ? dst : src, &sr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT));
                }
                // Only rows 3 to 5 are checked. In mode 1, rows 0 to 2 hold the source itself.
                for (int y = dy; y < H; ++y)
                    for (int x = 0; x < W; ++x) {
                        uint16_t want = before[y][x];
                        if (x >= dx && x < dx + w && !isKey(srcPix[y - dy + sy][x - dx + sx])) want = srcPix[y - dy + sy][x - dx + sx];
                        ASSERT_EQ(want, Get(dst, x, y)) << "at " << x << "," << y;
                    }
            }
        }
    }
    src->Release();
    dst->Release();
}

// A picture blitted again unchanged is copied from the runs of its non-key pixels, found once;
// every way the picture or its key can change between blits (a lock, a blit or fill onto it, a
// device context, a new key) must make the next blits follow the new pixels.
TEST_F(DisplayTest, RepeatedKeyedBlitsFollowEveryChangeOfThePicture) {
    constexpr int W = 100, H = 5;
    uint32_t seed = 11;
    auto next = [&]() { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
    Surface* src = MakeSurface(display, W, H);
    Surface* dst = MakeSurface(display, W, H);
    Surface* other = MakeSurface(display, W, H);
    // pix must always mirror src's pixels, because it is the only record the expected values are
    // computed from.
    uint16_t pix[H][W];  // what src holds
    ColorKey key{0, 0};
    auto runs = [&](int y, int x0, int x1) {
        bool transparent = next() % 2;
        for (int x = x0; x < x1;) {
            for (int k = 0, run = 1 + static_cast<int>(next() % 30); k < run && x < x1; ++k, ++x)
                pix[y][x] = transparent ? static_cast<uint16_t>(next() % 2 ? 0 : 0x8000) : static_cast<uint16_t>(0x1000 + next() % 0x100);
            transparent = !transparent;
        }
    };
    for (int y = 0; y < H; ++y) {
        runs(y, 0, W);
        for (int x = 0; x < W; ++x) Put(src, x, y, pix[y][x]);
    }
    ASSERT_EQ(DD_OK, src->SetColorKey(DDCKEY_SRCBLT, &key));
    // Change 0 leaves the picture as it is, so the first eight rounds blit the unchanged picture
    // again and again. Every later change touches src in one way and is followed by its own eight
    // rounds.
    for (int change = 0; change < 6; ++change) {
        switch (change) {
        case 1: // written through a lock
            for (int y = 0; y < H; ++y) {
                runs(y, 10, 50);
                // Put locks the surface for every pixel, so this change arrives through locks
                // only.
                for (int x = 10; x < 50; ++x) Put(src, x, y, pix[y][x]);
            }
            break;
        case 2: { // a blit onto it (nothing else touches it: reading it back would lock it)
            uint16_t kept[H][W];
            // runs() rewrites whole rows of pix to build the picture for other. Only the copied
            // rectangle is kept; everything outside it is restored from kept, so pix again matches
            // src.
            std::memcpy(kept, pix, sizeof pix);
            for (int y = 0; y < H; ++y) {
                runs(y, 0, W);
                for (int x = 0; x < W; ++x) Put(other, x, y, pix[y][x]);
            }
            const Rect part{5, 1, 40, 4};
            // This is an opaque copy, with no key flag, of a 35x3 part of other onto src at (5,
            // 1).
            ASSERT_EQ(DD_OK, src->BltFast(5, 1, other, &part, DDBLTFAST_WAIT));
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    if (!(x >= 5 && x < 40 && y >= 1 && y < 4)) pix[y][x] = kept[y][x];
            break;
        }
        case 3: { // a fill
            BltFx fx;
            fx.fillColor = 0x2222;
            const Rect part{20, 0, 33, H};
            // Columns 20 to 32 of every row become 0x2222.
            ASSERT_EQ(DD_OK, src->Blt(&part, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx));
            for (int y = 0; y < H; ++y)
                for (int x = 20; x < 33; ++x) pix[y][x] = 0x2222;
            break;
        }
        case 4: { // drawing through a device context
            DC* dc = nullptr;
            ASSERT_EQ(DD_OK, src->GetDC(&dc));
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; x += 3) {
                    // Every third column is written: odd columns get 0, which is key under key 0,
                    // and even columns get 0x3333. The write goes byte-wise through the context's
                    // memory and pitch. It must happen before ReleaseDC.
                    pix[y][x] = static_cast<uint16_t>(x % 2 ? 0 : 0x3333);
                    std::memcpy(dc->pixels + y * dc->pitch + x * 2, &pix[y][x], 2);
                }
            ASSERT_EQ(DD_OK, src->ReleaseDC(dc));
            break;
        }
        case 5: // another key
            // key is updated together with the surface's key, because the expected values below
            // test against it.
            key = ColorKey{0x8000, 0x8000};
            ASSERT_EQ(DD_OK, src->SetColorKey(DDCKEY_SRCBLT, &key));
            break;
        default:
            break;
        }
        for (int round = 0; round < 8; ++round) {
            SCOPED_TRACE(testing::Message() << "change " << change << " round " << round);
            // Wide blits go by the runs, narrow ones by vectors: both, after every change.
            const int w = round < 4 ? 64 + static_cast<int>(next() % (W - 63)) : 1 + static_cast<int>(next() % W);
            const int h = 1 + static_cast<int>(next() % H);
            const int sx = static_cast<int>(next() % static_cast<uint32_t>(W - w + 1)), sy = static_cast<int>(next() % static_cast<uint32_t>(H - h + 1));
            const int dx = static_cast<int>(next() % static_cast<uint32_t>(W - w + 1)), dy = static_cast<int>(next() % static_cast<uint32_t>(H - h + 1));
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) Put(dst, x, y, static_cast<uint16_t>(0x7000 + x + y * W));
            const Rect sr{sx, sy, sx + w, sy + h};
            // Odd rounds use Blt and even rounds use BltFast, so both calls are checked after
            // every change.
            if (round % 2) {
                const Rect dr{dx, dy, dx + w, dy + h};
                ASSERT_EQ(DD_OK, dst->Blt(&dr, src, &sr, DDBLT_KEYSRC | DDBLT_WAIT, nullptr));
            } else {
                ASSERT_EQ(DD_OK, dst->BltFast(dx, dy, src, &sr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT));
            }
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    uint16_t want = static_cast<uint16_t>(0x7000 + x + y * W);
                    if (x >= dx && x < dx + w && y >= dy && y < dy + h) {
                        const uint16_t p = pix[y - dy + sy][x - dx + sx];
                        if (p < key.low || p > key.high) want = p;
                    }
                    ASSERT_EQ(want, Get(dst, x, y)) << "at " << x << "," << y;
                }
        }
    }
    src->Release();
    dst->Release();
    other->Release();
}

TEST_F(DisplayTest, OverlappingBlitWithinOneSurfaceCopiesInEveryDirection) {
    constexpr int N = 16;
    Surface* s = MakeSurface(display, N, N);
    // Where (7x + 3y) is a multiple of 5 the pixel is 0, the key. Every other pixel is y * 16 + x
    // + 1, which is unique and nonzero.
    auto pattern = [](int x, int y) { return static_cast<uint16_t>((x * 7 + y * 3) % 5 == 0 ? 0 : y * N + x + 1); };
    const ColorKey key{0, 0};
    ASSERT_EQ(DD_OK, s->SetColorKey(DDCKEY_SRCBLT, &key));
    // Mode 1 passes no flags, so BltFast runs without DDBLTFAST_WAIT.
    for (int mode = 0; mode < 3; ++mode) { // Blt, BltFast opaque, BltFast keyed
        // There are 48 shifts of up to 3 pixels in each direction. Zero is left out because it
        // copies nothing new. The shifted 8x8 rectangle stays between 1 and 15, inside the 16x16
        // surface.
        for (int dy = -3; dy <= 3; ++dy) {
            for (int dx = -3; dx <= 3; ++dx) {
                if (dx == 0 && dy == 0) continue;
                SCOPED_TRACE(testing::Message() << "mode " << mode << " dx " << dx << " dy " << dy);
                uint16_t before[N][N];
                for (int y = 0; y < N; ++y)
                    for (int x = 0; x < N; ++x) {
                        before[y][x] = pattern(x, y);
                        Put(s, x, y, before[y][x]);
                    }
                Rect src{4, 4, 12, 12};
                Rect dst{4 + dx, 4 + dy, 12 + dx, 12 + dy};
                if (mode == 0) ASSERT_EQ(DD_OK, s->Blt(&dst, s, &src, DDBLT_WAIT, nullptr));
                else ASSERT_EQ(DD_OK, s->BltFast(4 + dx, 4 + dy, s, &src, mode == 2 ? DDBLTFAST_SRCCOLORKEY : 0));
                for (int y = 0; y < N; ++y) {
                    for (int x = 0; x < N; ++x) {
                        uint16_t want = before[y][x];
                        bool inDst = x >= dst.left && x < dst.right && y >= dst.top && y < dst.bottom;
                        if (inDst) {
                            // The expected value comes from before, not from the surface. Whatever
                            // the direction of the overlap, the copy must behave as if it read the
                            // whole source before writing.
                            uint16_t from = before[y - dy][x - dx];
                            if (mode != 2 || from != 0) want = from;
                        }
                        ASSERT_EQ(want, Get(s, x, y)) << "at " << x << "," << y;
                    }
                }
            }
        }
    }
    s->Release();
}

TEST_F(DisplayTest, BlitsToOrFromALockedSurfaceAreBusy) {
    Surface* a = MakeSurface(display, 8, 8);
    Surface* b = MakeSurface(display, 8, 8);
    SurfaceDesc desc;
    ASSERT_EQ(DD_OK, a->Lock(nullptr, &desc, DDLOCK_WAIT));
    // While a is locked, a blit into it or out of it answers busy, and so does a second lock.
    EXPECT_EQ(DDERR_SURFACEBUSY, a->Blt(nullptr, b, nullptr, DDBLT_WAIT, nullptr));
    EXPECT_EQ(DDERR_SURFACEBUSY, a->BltFast(0, 0, b, nullptr, 0));
    EXPECT_EQ(DDERR_SURFACEBUSY, b->BltFast(0, 0, a, nullptr, 0));
    EXPECT_EQ(DDERR_SURFACEBUSY, a->Lock(nullptr, &desc, 0));
    ASSERT_EQ(DD_OK, a->Unlock(desc.surface));
    // A second Unlock after the surface is free fails with DDERR_NOTLOCKED.
    EXPECT_EQ(DDERR_NOTLOCKED, a->Unlock(nullptr));
    EXPECT_EQ(DD_OK, a->BltFast(0, 0, b, nullptr, 0));

    // A device context holds the surface locked until it is released.
    DC* dc = nullptr;
    ASSERT_EQ(DD_OK, a->GetDC(&dc));
    ASSERT_NE(nullptr, dc);
    EXPECT_NE(nullptr, dc->pixels);
    // The pitch is in bytes and must be more than 8 pixels * 2 bytes. By default the context is
    // 16-bit 565, not 555.
    EXPECT_GT(dc->pitch, 16);
    EXPECT_EQ(8, dc->width);
    EXPECT_EQ(8, dc->height);
    EXPECT_EQ(16, dc->bitsPerPixel);
    EXPECT_FALSE(dc->is555);
    EXPECT_EQ(a, dc->owner);
    EXPECT_EQ(BK_OPAQUE, dc->bkMode);
    EXPECT_EQ(DDERR_SURFACEBUSY, a->BltFast(0, 0, b, nullptr, 0));
    // The lock held by the device context is not released by Unlock; only ReleaseDC frees the
    // surface again.
    EXPECT_EQ(DDERR_NOTLOCKED, a->Unlock(nullptr));
    ASSERT_EQ(DD_OK, a->ReleaseDC(dc));
    EXPECT_EQ(DD_OK, a->BltFast(0, 0, b, nullptr, 0));
    a->Release();
    b->Release();
}

TEST_F(DisplayTest, LostScreensAndVideoSurfacesAnswerLostUntilRestored) {
    Surface* video = MakeSurface(display, 8, 8, DDSCAPS_VIDEOMEMORY);
    Surface* sys = MakeSurface(display, 8, 8, DDSCAPS_SYSTEMMEMORY);
    // After this call the primary, its back buffer and the video-memory surface are lost. The
    // system-memory surface is not.
    LoseSurfaces();
    for (Surface* s : {primary, back, video}) {
        EXPECT_EQ(DDERR_SURFACELOST, s->IsLost());
        SurfaceDesc desc;
        EXPECT_EQ(DDERR_SURFACELOST, s->Lock(nullptr, &desc, 0));
        EXPECT_EQ(DDERR_SURFACELOST, s->BltFast(0, 0, sys, nullptr, 0));
        // A lost surface is refused as the source of a blit, as well as the destination.
        EXPECT_EQ(DDERR_SURFACELOST, sys->BltFast(0, 0, s, nullptr, 0)); // as a source too
        DC* dc;
        EXPECT_EQ(DDERR_SURFACELOST, s->GetDC(&dc));
    }
    EXPECT_EQ(DDERR_SURFACELOST, primary->Flip(nullptr, DDFLIP_WAIT));
    EXPECT_EQ(DD_OK, sys->IsLost());
    // A whole-surface copy of sys onto itself still works after the loss.
    EXPECT_EQ(DD_OK, sys->BltFast(0, 0, sys, nullptr, 0));

    // Restoring the primary also brings back its back buffer. The video-memory surface stays lost
    // until it is restored itself.
    ASSERT_EQ(DD_OK, primary->Restore()); // takes its back buffer along
    EXPECT_EQ(DD_OK, primary->IsLost());
    EXPECT_EQ(DD_OK, back->IsLost());
    EXPECT_EQ(DDERR_SURFACELOST, video->IsLost());
    ASSERT_EQ(DD_OK, video->Restore());
    EXPECT_EQ(DD_OK, video->BltFast(0, 0, sys, nullptr, 0));
    EXPECT_EQ(DD_OK, primary->Flip(nullptr, DDFLIP_WAIT));
    video->Release();
    sys->Release();
}

TEST_F(DisplayTest, VideoMemoryRefusalAnd555Settings) {
    struct Case {
        bool refuse;
        uint32_t caps;
        HRESULT result;
        // memory is the caps bit the created surface must report. It is 0 where creation must
        // fail.
        uint32_t memory; // caps bit of the surface made
    } cases[] = {
        {false, DDSCAPS_VIDEOMEMORY, DD_OK, DDSCAPS_VIDEOMEMORY},
        {false, DDSCAPS_SYSTEMMEMORY, DD_OK, DDSCAPS_SYSTEMMEMORY},
        {false, 0, DD_OK, DDSCAPS_VIDEOMEMORY},
        {true, DDSCAPS_VIDEOMEMORY, DDERR_OUTOFVIDEOMEMORY, 0},
        {true, DDSCAPS_SYSTEMMEMORY, DD_OK, DDSCAPS_SYSTEMMEMORY},
        {true, 0, DD_OK, DDSCAPS_SYSTEMMEMORY},
    };
    for (const Case& c : cases) {
        SetVideoMemoryRefused(c.refuse);
        SurfaceDesc desc;
        desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.caps = DDSCAPS_OFFSCREENPLAIN | c.caps;
        desc.width = desc.height = 4;
        Surface* s = nullptr;
        EXPECT_EQ(c.result, display->CreateSurface(desc, &s)) << c.refuse << " " << c.caps;
        // A refused creation leaves s null, so there is nothing to inspect or release.
        if (!s) continue;
        SurfaceDesc got;
        s->GetSurfaceDesc(&got);
        EXPECT_TRUE(got.caps & c.memory);
        s->Release();
    }
    SetVideoMemoryRefused(false);

    PixelFormat pf;
    ASSERT_EQ(DD_OK, primary->GetPixelFormat(&pf));
    // The default format is 565, with 6 green bits at 0x07E0.
    EXPECT_EQ(0x07E0u, pf.greenMask);
    Close();
    // The 555 setting applies only to a display opened after it is set, hence Close, set, then
    // Open. TearDown sets it back.
    SetDisplay555(true);
    Open(nullptr);
    // The primary, the back buffer and a new offscreen surface must all report 555 masks and a 555
    // device context. Only the offscreen surface is released here.
    for (Surface* s : {primary, back, MakeSurface(display, 8, 8)}) {
        ASSERT_EQ(DD_OK, s->GetPixelFormat(&pf));
        EXPECT_EQ(0x03E0u, pf.greenMask);
        EXPECT_EQ(0x7C00u, pf.redMask);
        EXPECT_EQ(0x001Fu, pf.blueMask);
        DC* dc;
        ASSERT_EQ(DD_OK, s->GetDC(&dc));
        EXPECT_TRUE(dc->is555);
        s->ReleaseDC(dc);
        if (s != primary && s != back) s->Release();
    }
}

TEST_F(DisplayTest, FlipShowsTheBackBufferAndKeepsThePrimaryReadable) {
    UseTestClock(1000);
    Fill(back, 0xF800);
    Rect r{10, 20, 30, 40};
    // The blue rectangle covers x 10 to 29 and y 20 to 39. The right and bottom edges are
    // exclusive, which the checks at (29, 39) and (30, 40) below confirm.
    Fill(back, 0x001F, &r);
    ASSERT_EQ(DD_OK, primary->Flip(nullptr, DDFLIP_WAIT));
    ScreenShot shot;
    ASSERT_TRUE(ReadVisibleScreen(&shot));
    ASSERT_EQ(640, shot.width);
    ASSERT_EQ(480, shot.height);
    EXPECT_EQ(0xF800, shot.At(0, 0));
    EXPECT_EQ(0x001F, shot.At(10, 20));
    EXPECT_EQ(0x001F, shot.At(29, 39));
    EXPECT_EQ(0xF800, shot.At(30, 40));
    EXPECT_EQ(0x001F, Get(primary, 15, 25)); // the primary holds the shown frame
    // The flip swaps the buffers. The back buffer now holds the primary's earlier content, which
    // reads back as 0 here.
    EXPECT_EQ(0, Get(back, 15, 25));         // the back buffer now holds the old one
    // The shown frame can be read back from the primary with an ordinary copy.
    ASSERT_EQ(DD_OK, back->BltFast(0, 0, primary, nullptr, DDBLTFAST_WAIT));
    EXPECT_EQ(0x001F, Get(back, 15, 25));

    testsupport::TempDir dir;
    ASSERT_TRUE(SaveVisibleScreen(dir.file("screen.bmp").c_str()));
    std::string bmp = testsupport::ReadFile(dir.file("screen.bmp"));
    // The file must be at least 3 bytes per pixel of the screen, and it must start with the BMP
    // signature "BM".
    ASSERT_GE(bmp.size(), 640u * 480 * 3);
    EXPECT_EQ("BM", bmp.substr(0, 2));

    // Flips are held to 60 per second of the tick clock.
    uint32_t start = GetTickCount();
    for (int i = 0; i < 60; ++i) ASSERT_EQ(DD_OK, primary->Flip(nullptr, DDFLIP_WAIT));
    // Sixty flips with DDFLIP_WAIT must take between 980 and 1020 ticks of the tick clock, that
    // is, one second give or take 20 ticks.
    uint32_t spent = GetTickCount() - start;
    EXPECT_GE(spent, 980u);
    EXPECT_LE(spent, 1020u);
}

// A window thread that polls for messages (and so takes the flipped frames) until told to stop
// polling, and destroys the window when told to end. Between polls it sleeps briefly or, with
// waits, waits for messages and frames far longer than any flip waits for it.
class WindowThread {
public:
    // The constructor starts the thread and spins until the thread has published its window.
    // hwnd() is therefore valid once construction returns.
    explicit WindowThread(bool waits = false) : waits_(waits) {
        thread_ = std::thread([this] { Run(); });
        while (!hwnd_.load()) std::this_thread::yield();
    }
    ~WindowThread() {
        end_ = true;
        // The posted message wakes a thread blocked in WaitForMessageOrFrame, so it can see end_
        // and leave its loop before the join.
        PostMessage(hwnd_.load(), WM_USER, 0, 0); // ends a wait
        thread_.join();
    }
    HWND hwnd() const { return hwnd_.load(); }
    // Returns once the thread has seen the change: no poll of before it is still under way. For
    // a thread that does not wait for messages.
    void SetPumping(bool on) {
        pumping_ = on;
        // The thread must finish two more passes. The first of these may have started before the
        // flag changed; the second cannot have. For example, if seen is 5, the call waits until
        // passes_ reaches 7.
        const uint64_t seen = passes_.load();
        while (passes_.load() < seen + 2) std::this_thread::yield();
    }
    void DestroyNow() {
        // The window is destroyed by its own thread, in Run. This call only spins until IsWindow
        // reports that the window has gone.
        destroy_ = true;
        while (IsWindow(hwnd_.load())) std::this_thread::yield();
    }

private:
    static LRESULT Proc(HWND w, uint32_t m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }
    void Run() {
        WNDCLASS wc;
        wc.lpfnWndProc = &Proc;
        wc.lpszClassName = "Flip test";
        RegisterClass(wc);
        // The window is a zero-sized popup. hwnd_ is stored only after the window exists and is
        // shown, which is what the constructor spins on.
        HWND w = CreateWindowEx(0, "Flip test", "Flip", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        ShowWindow(w, SW_SHOW);
        hwnd_ = w;
        while (!end_) {
            // destroy_ is checked on every pass, and IsWindow keeps DestroyWindow from being
            // called twice.
            if (destroy_ && IsWindow(w)) DestroyWindow(w);
            MSG m;
            if (pumping_)
                while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
            if (waits_) WaitForMessageOrFrame(3600u * 1000u);
            else std::this_thread::sleep_for(std::chrono::microseconds(200));
            // passes_ counts finished loop passes. SetPumping relies on this count.
            ++passes_;
        }
        // The window is destroyed here if DestroyNow did not already do so, and then the class is
        // unregistered.
        if (IsWindow(w)) DestroyWindow(w);
        UnregisterClass("Flip test", nullptr);
    }
    const bool waits_;
    std::thread thread_;
    // These fields are atomic because both the test thread and the window thread read and write
    // them.
    std::atomic<HWND> hwnd_{nullptr};
    std::atomic<bool> pumping_{true};
    std::atomic<uint64_t> passes_{0};
    std::atomic<bool> destroy_{false};
    std::atomic<bool> end_{false};
};

TEST_F(DisplayTest, FlipHandsTheFrameToTheWindowThreadAndNeverHangs) {
    Close();
    WindowThread window;
    Open(window.hwnd());
    UseTestClock(1000);

    uint64_t before = PresentedFrameCount();
    Fill(back, 0x07E0);
    ASSERT_EQ(DD_OK, primary->Flip(nullptr, DDFLIP_WAIT));
    // With DDFLIP_WAIT, the flip returns only after the window thread has taken the frame, so the
    // count has already gone up by one.
    EXPECT_EQ(before + 1, PresentedFrameCount()); // taken before Flip returned
    ScreenShot shot;
    ASSERT_TRUE(ReadVisibleScreen(&shot));
    EXPECT_EQ(0x07E0, shot.At(639, 479));

    // The same picture again: nothing new to present, so the flip needs no window thread.
    window.SetPumping(false);
    Fill(back, 0x07E0);
    ASSERT_EQ(DD_OK, primary->Flip(nullptr, DDFLIP_WAIT));
    EXPECT_EQ(before + 1, PresentedFrameCount());

    // Nobody polls: the flip gives up on the tick clock instead of waiting for ever.
    window.SetPumping(false);
    Fill(back, 0x1111);
    // Pumping is off, so no one takes the new frame. The flip gives up on the test clock and
    // answers DDERR_WASSTILLDRAWING.
    EXPECT_EQ(DDERR_WASSTILLDRAWING, primary->Flip(nullptr, DDFLIP_WAIT));
    // Even without the wait flag the answer is the same, because the earlier frame is still
    // waiting to be taken.
    EXPECT_EQ(DDERR_WASSTILLDRAWING, primary->Flip(nullptr, 0)); // the frame still waits
    window.SetPumping(true);
    while (PresentedFrameCount() == before + 1) std::this_thread::yield();
    ASSERT_TRUE(ReadVisibleScreen(&shot));
    EXPECT_EQ(0x1111, shot.At(0, 0));

    // The window has gone: an error at once.
    window.DestroyNow();
    uint32_t start = GetTickCount();
    // Once the window is gone, the flip fails with DDERR_NOEXCLUSIVEMODE in fewer than 100 ticks
    // instead of waiting.
    EXPECT_EQ(DDERR_NOEXCLUSIVEMODE, primary->Flip(nullptr, DDFLIP_WAIT));
    EXPECT_LT(GetTickCount() - start, 100u);
    Close();
}

TEST_F(DisplayTest, AFlipEndsTheWindowThreadsWaitForMessages) {
    // Only the flip's wake lets the flip see its frame taken within the half second it waits.
    Close();
    WindowThread window(true);
    Open(window.hwnd());
    // Each colour differs from the one before, so every flip has a new picture to present.
    for (uint16_t colour : {uint16_t{0x1234}, uint16_t{0x4321}, uint16_t{0x0F0F}}) {
        const uint64_t before = PresentedFrameCount();
        Fill(back, colour);
        ASSERT_EQ(DD_OK, primary->Flip(nullptr, DDFLIP_WAIT));
        EXPECT_EQ(before + 1, PresentedFrameCount());
        ScreenShot shot;
        ASSERT_TRUE(ReadVisibleScreen(&shot));
        EXPECT_EQ(colour, shot.At(100, 100));
    }
    Close();
}

TEST_F(DisplayTest, FlipOnTheWindowThreadShowsTheFrameAtOnce) {
    Close();
    WNDCLASS wc;
    // A lambda with no captures converts to the plain function pointer that lpfnWndProc takes.
    wc.lpfnWndProc = [](HWND w, uint32_t m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); };
    wc.lpszClassName = "Same thread";
    ASSERT_NE(0, RegisterClass(wc));
    HWND w = CreateWindowEx(0, "Same thread", "x", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, w);
    Open(w);
    UseTestClock(1000);
    Fill(back, 0xABCD);
    // No thread pumps this window; the flip runs on the window's own thread and must present the
    // frame itself before it returns.
    ASSERT_EQ(DD_OK, primary->Flip(nullptr, DDFLIP_WAIT));
    ScreenShot shot;
    ASSERT_TRUE(ReadVisibleScreen(&shot));
    EXPECT_EQ(0xABCD, shot.At(320, 240));
    // The display is closed before the window it was opened on is destroyed.
    Close();
    DestroyWindow(w);
    UnregisterClass("Same thread", nullptr);
}

// A reader of the frames that reads slowly: `count` frames, a pause of real time before each.
std::vector<uint16_t> ReadSlowly(int count) {
    std::vector<uint16_t> seen;
    ScreenShot shot;
    for (int i = 0; i < count; ++i) {
        // This sleep uses real time, not the test clock.
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        // If a read fails, the loop stops early. The vector is then shorter than count, and the
        // caller's comparison fails.
        if (!ReadNextFrame(&shot, 30000)) break;
        seen.push_back(shot.At(5, 5));
    }
    return seen;
}

// While frames are held, a program that flips as fast as it can is shown frame by frame to a
// reader that reads slowly: it sees every frame, in order, from the one shown when holding
// began. With the window's thread taking the frames, and with no window.
TEST_F(DisplayTest, HeldFramesAreEachReadBeforeTheNextIsShown) {
    for (bool withWindow : {true, false}) {
        SCOPED_TRACE(withWindow ? "window" : "no window");
        Close();
        std::unique_ptr<WindowThread> window;
        if (withWindow) window = std::make_unique<WindowThread>();
        Open(window ? window->hwnd() : nullptr);
        UseTestClock(1000);
        Fill(back, 0x0100);
        // 0x0100 is shown before holding begins, so it is the first frame the reader must see.
        ASSERT_EQ(DD_OK, primary->Flip(nullptr, DDFLIP_WAIT));
        HoldFramesForReader(true);
        // The program thread flips 12 more frames, 0x0101 to 0x010C. While frames are held, each
        // flip waits until the reader has read the frame before it.
        std::thread program([this] {
            for (uint16_t i = 1; i <= 12; ++i) {
                Fill(back, static_cast<uint16_t>(0x0100 + i));
                EXPECT_EQ(DD_OK, primary->Flip(nullptr, DDFLIP_WAIT));
            }
        });
        const std::vector<uint16_t> seen = ReadSlowly(13);
        // Holding is turned off before the join, so the program thread's flips can finish even if
        // the reader stopped early.
        HoldFramesForReader(false);
        program.join();
        std::vector<uint16_t> all;
        for (uint16_t i = 0; i <= 12; ++i) all.push_back(static_cast<uint16_t>(0x0100 + i));
        EXPECT_EQ(all, seen);
        // Holding again: the frame shown now is the first to read, though read before.
        HoldFramesForReader(true);
        ScreenShot shot;
        EXPECT_TRUE(ReadNextFrame(&shot, 30000));
        HoldFramesForReader(false);
        // If ReadNextFrame failed, the shot is empty. The width check avoids reading from it and
        // compares 0 instead.
        EXPECT_EQ(0x010C, shot.width > 0 ? shot.At(5, 5) : 0);
        Close();
    }
}

// A frame the window has not taken yet (its flip gave up waiting) is not replaced by the next
// one while frames are held: the reader sees both.
TEST_F(DisplayTest, AHeldFlipWaitsForTheWindowToTakeTheFrameBefore) {
    Close();
    WindowThread window;
    Open(window.hwnd());
    UseTestClock(1000);
    Fill(back, 0x0200);
    ASSERT_EQ(DD_OK, primary->Flip(nullptr, DDFLIP_WAIT));
    HoldFramesForReader(true);
    ScreenShot shot;
    // The reader takes 0x0200, the frame shown when holding began.
    ASSERT_TRUE(ReadNextFrame(&shot, 30000));
    EXPECT_EQ(0x0200, shot.At(5, 5));
    window.SetPumping(false);
    Fill(back, 0x0201);
    // With pumping off, this flip gives up, but 0x0201 stays pending for the window.
    ASSERT_EQ(DDERR_WASSTILLDRAWING, primary->Flip(nullptr, DDFLIP_WAIT));
    std::thread program([this] {
        Fill(back, 0x0202);
        // This flip must not replace the pending 0x0201. It waits until the window has taken that
        // frame and the reader has read it.
        EXPECT_EQ(DD_OK, primary->Flip(nullptr, DDFLIP_WAIT));
    });
    // The 50 ms of real time give the program thread time to be inside its flip before pumping
    // resumes.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    window.SetPumping(true);
    const std::vector<uint16_t> seen = ReadSlowly(2);
    HoldFramesForReader(false);
    program.join();
    EXPECT_EQ((std::vector<uint16_t>{0x0201, 0x0202}), seen);
    Close();
}

TEST_F(DisplayTest, SurfacesOutliveTheDisplayAndPrimaryRulesHold) {
    Surface* s = MakeSurface(display, 4, 4);
    SurfaceDesc desc;
    desc.flags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    desc.backBufferCount = 1;
    Surface* second = nullptr;
    // A display allows only one primary surface.
    EXPECT_EQ(DDERR_PRIMARYSURFACEALREADYEXISTS, display->CreateSurface(desc, &second));
    // The count left after this Release is 1, the primary's own reference, so the back buffer is
    // not freed.
    EXPECT_EQ(1u, back->Release()); // belongs to the primary
    // A Flip called on the back buffer, rather than the primary, fails with DDERR_INVALIDOBJECT.
    EXPECT_EQ(DDERR_INVALIDOBJECT, back->Flip(nullptr, DDFLIP_WAIT));
    Close();
    // After Close has released the display, s can still be filled and read.
    Fill(s, 0x4321); // still usable after the display has gone
    EXPECT_EQ(0x4321, Get(s, 3, 3));
    s->Release();
    // This opens a fresh display, which TearDown then closes.
    Open(nullptr);
}

} // namespace
