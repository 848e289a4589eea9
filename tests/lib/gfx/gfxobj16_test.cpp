#include "gfxobj16.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "blmem.h"
#include "display.h"
#include "gfxbase.h"
#include "gfxsys.h"
#include "logsys.h"
#include "ptime.h"
#include "gfxtest.h"
#include "libtest.h"
#include "testsupport.h"
#include "window.h"

namespace {
// Memory table and a capturing default log for the whole program.
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);
using testsupport::Logged;
using testsupport::TrackedBlocks;

// A display system for the test, removed afterwards.
class GfxObj16Test : public testing::Test {
protected:
    void SetUp() override
    {
        testsupport::ClearLog();
        plat::SetDisplay555(false);
        plat::SetVideoMemoryRefused(false);
        sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
        ASSERT_NE(nullptr, sys);
        testsupport::ClearLog();
    }
    void TearDown() override
    {
        GFXSYS_Remove(sys);
        plat::SetDisplay555(false);
        plat::SetVideoMemoryRefused(false);
    }

    // A surface image filled from a row-by-row pixel list.
    static void MakeSurface(GFXOBJ16_SURFACE& s, int w, int h, const std::vector<uint16_t>& pixels)
    {
        ASSERT_EQ(0, s.Create(0, 0, uint16_t(w), uint16_t(h), GFXSYS_MEM_SYSTEM));
        ASSERT_TRUE(s.BeginDraw());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                s.DrawPixel(int16_t(x), int16_t(y), pixels[size_t(y * w + x)]);
        s.EndDraw();
    }
    static std::vector<uint16_t> Read(GFXOBJ16_SURFACE& s) { return testsupport::SurfacePixels(s); }

    // The bytes of a 16-bit picture buffer (as a .gro file holds it) of w x h at (px, py), pixel
    // (x, y) = y * 100 + x + 1.
    static std::string GroBytes(uint16_t w, uint16_t h, uint16_t px, uint16_t py)
    {
        return testsupport::GroBytes(w, h, px, py, [](int x, int y) { return uint16_t(y * 100 + x + 1); });
    }

    GfxSystem* sys = nullptr;
};

TEST_F(GfxObj16Test, Convert565To555ValuesAndOnlyOnce)
{
    struct Case {
        uint16_t in, out;
    };
    const Case cases[] = {
        {0x07E0, 0x03E0}, // pure green
        {0xFFFF, 0x7FFF}, // white
        {0x0000, 0x0000}, // the colour key stays the key
        {0xF800, 0x7C00}, // red
        {0x001F, 0x001F}, // blue
        {0x0020, 0x0000}, // the lowest green bit is dropped
        {0x0840, 0x0420}, // lowest red bit and second green bit
        {0x8410, 0x4210}, // grey
    };
    std::vector<uint16_t> in, expected;
    for (const Case& c : cases) {
        EXPECT_EQ(c.out, GFXOBJ16_Pixel565To555(c.in)) << std::hex << c.in;
        in.push_back(c.in);
        expected.push_back(c.out);
    }
    in.push_back(0x1234);
    expected.push_back(GFXOBJ16_Pixel565To555(0x1234)); // 9 pixels: 3 x 3, an odd width

    GFXOBJ16_SURFACE s;
    MakeSurface(s, 3, 3, in);
    ASSERT_GT(s.GetPitch(), 3 * 2); // padded rows: the conversion must walk by the pitch
    s.Convert565To555();
    EXPECT_EQ(expected, Read(s));
    EXPECT_TRUE(s.GetFlags() & GFXOBJ16_IS555);
    s.Convert565To555(); // a second conversion would turn 0x7FFF into 0x3FFF
    EXPECT_EQ(expected, Read(s));

    // A copy of a converted picture is converted already.
    GFXOBJ16_SURFACE copy;
    ASSERT_EQ(0, copy.Duplicate(s, GFXSYS_MEM_SYSTEM));
    copy.Convert565To555();
    EXPECT_EQ(expected, Read(copy));
    // A new picture in its place starts as 565 again.
    ASSERT_EQ(0, copy.Recreate(2, 2));
    EXPECT_FALSE(copy.GetFlags() & GFXOBJ16_IS555);
}

TEST_F(GfxObj16Test, ColourKeySkipsZeroAndDrawsOne)
{
    const std::vector<uint16_t> sprite = {0, 1, 0, 0xFFFF, 1, 0};
    const uint16_t bg = 0x5555;
    const std::vector<uint16_t> keyed = {bg, 1, bg, 0xFFFF, 1, bg};

    GFXOBJ16_MEMORY mem;
    ASSERT_EQ(0, mem.Create(0, 0, 3, 2));
    for (int i = 0; i < 6; ++i)
        mem.FillRect(RECTANGLE(int16_t(i % 3), int16_t(i / 3), 1, 1), sprite[size_t(i)]);
    GFXOBJ16_SURFACE src;
    ASSERT_EQ(0, src.CreateFromMemory(mem, GFXSYS_MEM_SYSTEM));
    ASSERT_EQ(0, src.SetColourKey(0));
    const RECTANGLE clip(0, 0, 3, 2);

    struct Case {
        const char* name;
        int (*blit)(GFXOBJ16_MEMORY&, GFXOBJ16_SURFACE&, plat::Surface*, const RECTANGLE&);
        bool transparent;
    };
    const Case cases[] = {
        {"memory, keyed", [](GFXOBJ16_MEMORY& m, GFXOBJ16_SURFACE&, plat::Surface* t, const RECTANGLE&) {
             return int(m.BlitToSurface(0, 0, 0, 0, 0, 0, nullptr, t, GFXOBJ16_BLIT_NOCLIP | GFXOBJ16_BLIT_KEY)); },
         true},
        {"memory, opaque", [](GFXOBJ16_MEMORY& m, GFXOBJ16_SURFACE&, plat::Surface* t, const RECTANGLE&) {
             return int(m.BlitToSurface(0, 0, 0, 0, 0, 0, nullptr, t, GFXOBJ16_BLIT_NOCLIP)); },
         false},
        {"memory, keyed, clipped", [](GFXOBJ16_MEMORY& m, GFXOBJ16_SURFACE&, plat::Surface* t, const RECTANGLE& c) {
             return int(m.BlitToSurface(0, 0, 0, 0, 0, 0, &c, t, GFXOBJ16_BLIT_KEY)); },
         true},
        {"surface, keyed", [](GFXOBJ16_MEMORY&, GFXOBJ16_SURFACE& s, plat::Surface* t, const RECTANGLE&) {
             return int(s.BlitPart(0, 0, 0, 0, 0, 0, nullptr, t, GFXOBJ16_BLIT_NOCLIP | GFXOBJ16_BLIT_KEY)); },
         true},
        {"surface, opaque", [](GFXOBJ16_MEMORY&, GFXOBJ16_SURFACE& s, plat::Surface* t, const RECTANGLE&) {
             return int(s.BlitPart(0, 0, 0, 0, 0, 0, nullptr, t, GFXOBJ16_BLIT_NOCLIP)); },
         false},
        {"surface, keyed, clipped", [](GFXOBJ16_MEMORY&, GFXOBJ16_SURFACE& s, plat::Surface* t, const RECTANGLE& c) {
             return int(s.BlitPart(0, 0, 0, 0, 0, 0, &c, t, GFXOBJ16_BLIT_KEY)); },
         true},
        {"surface, whole image", [](GFXOBJ16_MEMORY&, GFXOBJ16_SURFACE& s, plat::Surface* t, const RECTANGLE&) {
             return int(s.Blit(t, 0)); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GFXOBJ16_SURFACE target;
        ASSERT_EQ(0, target.Create(0, 0, 3, 2, GFXSYS_MEM_SYSTEM));
        ASSERT_EQ(0, target.Clear(bg));
        EXPECT_EQ(0, c.blit(mem, src, target.GetSurface(), clip));
        EXPECT_EQ(c.transparent ? keyed : sprite, Read(target));
    }
}

TEST_F(GfxObj16Test, ColourKeyOnRowsOfEveryLength)
{
    // Rows are copied several pixels at a time: every length and every pixel position must keep
    // to the key, including values whose only set bit is the top or the bottom one.
    const uint16_t values[] = {0, 1, 0x8000, 0, 0xFFFF, 0, 0, 0x7FFF, 0x0100, 0, 1, 0, 0, 0, 0x8001, 2, 0};
    const uint16_t bg = 0x5A5A;
    for (int w : {1, 3, 4, 5, 7, 8, 9, 12, 13, 16, 19, 48}) {
        SCOPED_TRACE(w);
        GFXOBJ16_MEMORY mem;
        ASSERT_EQ(0, mem.Create(0, 0, uint16_t(w), 2));
        std::vector<uint16_t> expected;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < w; ++x) {
                const uint16_t v = values[size_t((x * 5 + y * 3) % 17)];
                mem.FillRect(RECTANGLE(int16_t(x), int16_t(y), 1, 1), v);
                expected.push_back(v ? v : bg);
            }
        GFXOBJ16_SURFACE target;
        ASSERT_EQ(0, target.Create(0, 0, uint16_t(w), 2, GFXSYS_MEM_SYSTEM));
        ASSERT_EQ(0, target.Clear(bg));
        ASSERT_EQ(0, mem.BlitToSurface(0, 0, 0, 0, 0, 0, nullptr, target.GetSurface(),
                                       GFXOBJ16_BLIT_NOCLIP | GFXOBJ16_BLIT_KEY));
        EXPECT_EQ(expected, Read(target));
    }
}

TEST_F(GfxObj16Test, ConvertRowsOfEveryLength)
{
    for (int w : {1, 3, 4, 5, 8, 11}) {
        SCOPED_TRACE(w);
        std::vector<uint16_t> in, expected;
        for (int i = 0; i < w * 2; ++i) {
            const uint16_t v = uint16_t(0x9E37u * uint32_t(i + 1));
            in.push_back(v);
            expected.push_back(uint16_t(((v >> 11) << 10) | ((((v >> 5) & 63) >> 1) << 5) | (v & 31)));
        }
        GFXOBJ16_SURFACE s;
        MakeSurface(s, w, 2, in);
        s.Convert565To555();
        EXPECT_EQ(expected, Read(s));
    }
}

TEST_F(GfxObj16Test, TextOutDrawsThroughTheSurfaceContext)
{
    GFXOBJ16_SURFACE s;
    ASSERT_EQ(0, s.Create(0, 0, 64, 32, GFXSYS_MEM_SYSTEM));
    ASSERT_EQ(0, s.TextOut(2, 2, 0x00FFFFFF, 0x00000000, "Hallo", GFXOBJ16_TEXT_TRANSPARENT));
    int lit = 0;
    for (uint16_t v : Read(s))
        lit += v == 0xFFFF;
    EXPECT_GT(lit, 10);
    // The context was given back: the surface can be locked again.
    EXPECT_TRUE(s.BeginDraw());
    s.EndDraw();
    GFXOBJ16_SURFACE empty;
    EXPECT_EQ(-1, empty.TextOut(0, 0, 0, 0, "x", 0));
}

TEST_F(GfxObj16Test, ClippedBlitsDrawOnlyTheVisiblePart)
{
    // Source 4 x 3, pixel = 10 * y + x + 1; target 6 x 5 cleared to 0; clip = (1, 1, 4, 3).
    std::vector<uint16_t> pix;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            pix.push_back(uint16_t(10 * y + x + 1));
    GFXOBJ16_SURFACE src;
    MakeSurface(src, 4, 3, pix);
    GFXOBJ16_MEMORY mem;
    ASSERT_EQ(0, mem.Create(0, 0, 4, 3));
    for (int i = 0; i < 12; ++i)
        mem.FillRect(RECTANGLE(int16_t(i % 4), int16_t(i / 4), 1, 1), pix[size_t(i)]);
    const RECTANGLE clip(1, 1, 4, 3);

    struct Case {
        const char* name;
        int16_t dx, dy;
        std::vector<std::pair<int, int>> drawn; // (target x, y) with the source pixel expected
    };
    const Case cases[] = {
        // at (-1, 0) relative to the clip = target (0, 1): source columns 1..3 land on 1..3; rows 0..2
        {"overhang left", -1, 0, {{1, 1}, {2, 1}, {3, 1}, {1, 3}, {3, 3}}},
        {"overhang right and bottom", 3, 2, {{4, 3}}},
        {"inside", 0, 0, {{1, 1}, {4, 1}, {1, 3}, {4, 3}}},
        {"touches the right edge", 4, 0, {}},
        {"touches the bottom edge", 0, 3, {}},
        {"far outside", 40, 40, {}},
    };
    for (const Case& c : cases) {
        for (int kind = 0; kind < 2; ++kind) {
            SCOPED_TRACE(testing::Message() << c.name << (kind ? " (memory)" : " (surface)"));
            GFXOBJ16_SURFACE target;
            ASSERT_EQ(0, target.Create(0, 0, 6, 5, GFXSYS_MEM_SYSTEM));
            // Destination in the same coordinates as the clip: clip origin + offset.
            const int16_t dx = int16_t(clip.x + c.dx), dy = int16_t(clip.y + c.dy);
            const int16_t r = kind ? mem.BlitToSurface(0, 0, 0, 0, dx, dy, &clip, target.GetSurface(), 0)
                                   : src.BlitPart(0, 0, 0, 0, dx, dy, &clip, target.GetSurface(), 0);
            EXPECT_EQ(0, r);
            const std::vector<uint16_t> got = Read(target);
            int nonZero = 0;
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 6; ++x) {
                    const uint16_t v = got[size_t(y * 6 + x)];
                    const bool inClip = x >= 1 && x < 5 && y >= 1 && y < 4;
                    const int sx = x - dx, sy = y - dy;
                    const bool inBlit = sx >= 0 && sx < 4 && sy >= 0 && sy < 3;
                    if (inClip && inBlit) {
                        EXPECT_EQ(10 * sy + sx + 1, v) << x << "," << y;
                        ++nonZero;
                    } else {
                        EXPECT_EQ(0, v) << x << "," << y;
                    }
                }
            for (const auto& [x, y] : c.drawn)
                EXPECT_NE(0, got[size_t(y * 6 + x)]) << x << "," << y;
            if (c.drawn.empty()) {
                EXPECT_EQ(0, nonZero);
            }
        }
    }
    // A source part outside the picture is refused, never read.
    GFXOBJ16_SURFACE target;
    ASSERT_EQ(0, target.Create(0, 0, 6, 5, GFXSYS_MEM_SYSTEM));
    testsupport::ClearLog();
    EXPECT_EQ(-1, mem.BlitToSurface(2, 0, 4, 3, 0, 0, nullptr, target.GetSurface(), GFXOBJ16_BLIT_NOCLIP));
    EXPECT_EQ(1, testsupport::LoggedCount());
    // A destination outside the target is refused by the lock.
    EXPECT_EQ(-1, mem.BlitToSurface(0, 0, 0, 0, 4, 4, nullptr, target.GetSurface(), GFXOBJ16_BLIT_NOCLIP));
    EXPECT_TRUE(Logged(LOG_ERROR, "DirectX ERROR: Invalid rect."));
}

TEST_F(GfxObj16Test, OverlappingSelfBlitInEveryDirection)
{
    struct Case {
        int dx, dy;
    };
    const Case cases[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {2, 3}, {-3, -2}, {1, -1}, {-1, 1}};
    constexpr int kSide = 12;
    std::vector<uint16_t> pix;
    for (int i = 0; i < kSide * kSide; ++i)
        pix.push_back(uint16_t(i + 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        GFXOBJ16_SURFACE s;
        MakeSurface(s, kSide, kSide, pix);
        // The 5 x 5 block at (3, 3) moves by (dx, dy) within the same surface.
        ASSERT_EQ(0, s.BlitPart(3, 3, 5, 5, int16_t(3 + c.dx), int16_t(3 + c.dy), nullptr, s.GetSurface(),
                                GFXOBJ16_BLIT_NOCLIP));
        std::vector<uint16_t> expected = pix;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                expected[size_t((3 + c.dy + y) * kSide + 3 + c.dx + x)] = pix[size_t((3 + y) * kSide + 3 + x)];
        EXPECT_EQ(expected, Read(s));
    }
}

TEST_F(GfxObj16Test, PixelOperationsAreClippedToTheSurface)
{
    // Every shape drawn through a 16 x 8 surface must equal the same shape drawn unclipped into a
    // large block, cut to the surface's window.
    constexpr int kW = 16, kH = 8, kBig = 96, kOff = 40;
    struct Case {
        const char* name;
        void (*surface)(GFXOBJ16_SURFACE&);
        void (*reference)(void* block, int32_t pitch);
    };
#define SHAPE(name, call, ref)                                                                  \
    {name, [](GFXOBJ16_SURFACE& s) { s.call; }, [](void* b, int32_t p) { ref; }}
    const Case cases[] = {
        SHAPE("hline over the right edge", DrawHLine(10, 3, 20, 7), GFXBASE_HLine16(b, p, kOff + 10, kOff + 3, 20, 7)),
        SHAPE("hline from the left", DrawHLine(-5, 0, 8, 7), GFXBASE_HLine16(b, p, kOff - 5, kOff + 0, 8, 7)),
        SHAPE("hline below", DrawHLine(0, 8, 8, 7), GFXBASE_HLine16(b, p, kOff, kOff + 8, 8, 7)),
        SHAPE("vline through", DrawVLine(2, -3, 20, 7), GFXBASE_VLine16(b, p, kOff + 2, kOff - 3, 20, 7)),
        SHAPE("vline right of it", DrawVLine(16, 0, 4, 7), GFXBASE_VLine16(b, p, kOff + 16, kOff, 4, 7)),
        SHAPE("filled over a corner", DrawFilledRect(-3, -3, 6, 6, 7), GFXBASE_FilledRect16(b, p, kOff - 3, kOff - 3, 6, 6, 7)),
        SHAPE("filled over everything", DrawFilledRect(-10, -10, 40, 30, 7), GFXBASE_FilledRect16(b, p, kOff - 10, kOff - 10, 40, 30, 7)),
        SHAPE("outline over the corner", DrawRect(12, 5, 10, 10, 7), GFXBASE_Rect16(b, p, kOff + 12, kOff + 5, 10, 10, 7)),
        SHAPE("outline around it", DrawRect(-1, -1, 18, 10, 7), GFXBASE_Rect16(b, p, kOff - 1, kOff - 1, 18, 10, 7)),
        SHAPE("line through", DrawLine(-5, -5, 20, 20, 7), GFXBASE_Line16(b, p, kOff - 5, kOff - 5, kOff + 20, kOff + 20, 7)),
        SHAPE("line inside", DrawLine(1, 6, 14, 1, 7), GFXBASE_Line16(b, p, kOff + 1, kOff + 6, kOff + 14, kOff + 1, 7)),
        SHAPE("line outside", DrawLine(-30, 2, -2, 30, 7), GFXBASE_Line16(b, p, kOff - 30, kOff + 2, kOff - 2, kOff + 30, 7)),
        SHAPE("pixels at and past the edges", DrawPixel(15, 7, 7); s.DrawPixel(16, 0, 7); s.DrawPixel(0, -1, 7),
              GFXBASE_PutPixel16(b, p, kOff + 15, kOff + 7, 7)),
    };
#undef SHAPE
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GFXOBJ16_SURFACE s;
        ASSERT_EQ(0, s.Create(0, 0, kW, kH, GFXSYS_MEM_SYSTEM));
        ASSERT_TRUE(s.BeginDraw());
        c.surface(s);
        EXPECT_EQ(0, s.ReadPixel(-1, 0));
        EXPECT_EQ(0, s.ReadPixel(0, kH));
        s.EndDraw();
        std::vector<uint16_t> big(kBig * kBig, 0);
        c.reference(big.data(), kBig * 2);
        std::vector<uint16_t> expected;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                expected.push_back(big[size_t((kOff + y) * kBig + kOff + x)]);
        EXPECT_EQ(expected, Read(s));
    }
    // Without BeginDraw nothing is written (and nothing crashes).
    GFXOBJ16_SURFACE s;
    ASSERT_EQ(0, s.Create(0, 0, kW, kH, GFXSYS_MEM_SYSTEM));
    s.DrawFilledRect(0, 0, kW, kH, 7);
    EXPECT_EQ(std::vector<uint16_t>(kW * kH, 0), Read(s));
}

TEST_F(GfxObj16Test, GroFilesThatLieAreRefused)
{
    testsupport::TempDir dir;
    const std::string good = GroBytes(5, 3, 0, 0); // pitch 12: 24 + 36 bytes
    auto patched = [&](int offset, uint16_t value) {
        std::string b = good;
        b[size_t(offset)] = char(value & 0xFF);
        b[size_t(offset + 1)] = char(value >> 8);
        return b;
    };
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"cut short by one byte", good.substr(0, good.size() - 1)},
        {"only a header", good.substr(0, 24)},
        {"half a header", good.substr(0, 12)},
        {"empty file", ""},
        {"height larger than the data", patched(18, 4)},
        {"height 65535", patched(18, 0xFFFF)},
        {"width larger than the pitch", patched(16, 7)},
        {"pitch smaller than a row", patched(20, 8)},
        {"pitch larger than the data", patched(20, 0x4000)},
        {"header size 25", patched(0, 25)},
        {"8-bit picture", patched(4, 0x0201 - 0x0100)}, // byte 5 = 1
        {"width 0", patched(16, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("LIE.GRO");
        testsupport::WriteFile(path, c.bytes);
        testsupport::ClearLog();
        const uint32_t before = TrackedBlocks();
        GFXOBJ16_MEMORY mem;
        const int16_t memResult = mem.LoadPicture(path.c_str());
        const bool memEmpty = !mem.HasPicture() && mem.GetFlags() == GFXOBJ16_EMPTY;
        GFXOBJ16_SURFACE surf;
        const int16_t surfResult = surf.LoadPicture(path.c_str(), GFXSYS_MEM_SYSTEM);
        GFXOBJ16_SURFACE fromBuffer;
        const int16_t bufResult = fromBuffer.CreateFromPicture(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                                               uint32_t(c.bytes.size()), GFXSYS_MEM_SYSTEM);
        const uint32_t after = TrackedBlocks();
        EXPECT_EQ(-1, memResult);
        EXPECT_TRUE(memEmpty);
        EXPECT_EQ(-1, surfResult);
        EXPECT_EQ(nullptr, surf.GetSurface());
        EXPECT_EQ(uint32_t(GFXOBJ16_EMPTY), surf.GetFlags());
        EXPECT_EQ(-1, bufResult);
        EXPECT_EQ(nullptr, fromBuffer.GetSurface());
        EXPECT_EQ(before, after);
        EXPECT_TRUE(Logged(LOG_ERROR, "refused")) << (testsupport::LoggedCount() ? testsupport::LoggedLine(0) : "no log line");
    }
    // The untouched file loads, and a missing one is refused with a line too.
    testsupport::WriteFile(dir.file("GOOD.GRO"), good);
    GFXOBJ16_MEMORY mem;
    EXPECT_EQ(0, mem.LoadPicture(dir.file("GOOD.GRO").c_str()));
    EXPECT_EQ(12, mem.GetPitch());
    testsupport::ClearLog();
    GFXOBJ16_SURFACE missing;
    EXPECT_EQ(-1, missing.LoadPicture(dir.file("NONE.GRO").c_str(), GFXSYS_MEM_SYSTEM));
    EXPECT_TRUE(Logged(LOG_ERROR, "GFXOBJ16: Cannot load picture"));
}

// A .gro file written out byte by byte, not by the code under test: a 3 x 2 picture at x 100,
// y 50 (pitch 8, one pad pixel per row). The bytes the header leaves unset hold 0x5A.
const unsigned char kGro3x2[] = {
    24, 0, 0, 0,  // header size
    1, 2,         // one, bytes per pixel
    0x5A, 0x5A,   // unset
    0, 0, 0, 0,   // zero
    100, 0,       // x
    50, 0,        // y
    3, 0,         // width
    2, 0,         // height
    8, 0,         // pitch
    0x5A, 0x5A,   // unset
    0x01, 0x11, 0x02, 0x22, 0x03, 0x33, 0xEE, 0xEE,  // row 0: 0x1101 0x2202 0x3303, pad
    0x04, 0x44, 0x05, 0x55, 0x06, 0x66, 0xEE, 0xEE,  // row 1
};

TEST_F(GfxObj16Test, GroHeaderFixtureReadAndWrittenByteForByte)
{
    const std::string raw(reinterpret_cast<const char*>(kGro3x2), sizeof kGro3x2);
    const uint16_t want[2][3] = {{0x1101, 0x2202, 0x3303}, {0x4404, 0x5505, 0x6606}};

    PICTURE_HEADER hd;
    GFXSYS_ReadPictureHeader(kGro3x2, &hd);
    EXPECT_EQ(24u, hd.headerSize);
    EXPECT_EQ(1, hd.one);
    EXPECT_EQ(2, hd.bytesPerPixel);
    EXPECT_EQ(0u, hd.zero);
    EXPECT_EQ(100, hd.x);
    EXPECT_EQ(50, hd.y);
    EXPECT_EQ(3, hd.width);
    EXPECT_EQ(2, hd.height);
    EXPECT_EQ(8, hd.pitch);
    EXPECT_EQ(0, GFXSYS_CheckPicture(kGro3x2, sizeof kGro3x2, 2, "fixture"));
    EXPECT_EQ(sizeof kGro3x2, GFXSYS_PictureBytes(kGro3x2));

    // Writing the header back gives the same bytes and leaves the unset ones alone.
    std::string written(GFXSYS_PICTURE_HEADER_SIZE, '\x5A');
    GFXSYS_WritePictureHeader(written.data(), hd);
    EXPECT_EQ(raw.substr(0, GFXSYS_PICTURE_HEADER_SIZE), written);

    // A buffer the library makes itself, with the same fields, has the same header.
    uint8_t* made = GFXSYS_AllocPicture16(3, 2);
    ASSERT_NE(nullptr, made);
    PICTURE_HEADER madeHd;
    GFXSYS_ReadPictureHeader(made, &madeHd);
    madeHd.x = 100;
    madeHd.y = 50;
    GFXSYS_WritePictureHeader(made, madeHd);
    for (size_t k = 0; k < GFXSYS_PICTURE_HEADER_SIZE; ++k)
        if (k != 6 && k != 7 && k != 22 && k != 23) {
            EXPECT_EQ(kGro3x2[k], made[k]) << "byte " << k;
        }
    BL_FREEMEM(made);

    // Loaded from a file: the image's position is the header's, the pixels sit row by row.
    testsupport::TempDir dir;
    const std::string path = dir.file("FIX.GRO");
    testsupport::WriteFile(path, raw);
    GFXOBJ16_MEMORY mem;
    ASSERT_EQ(0, mem.LoadPicture(path.c_str()));
    EXPECT_EQ(RECTANGLE(100, 50, 3, 2), static_cast<RECTANGLE&>(mem));
    EXPECT_EQ(8, mem.GetPitch());
    ASSERT_NE(nullptr, mem.GetBuffer());
    EXPECT_EQ(raw, std::string(reinterpret_cast<const char*>(mem.GetBuffer()), sizeof kGro3x2));

    GFXOBJ16_SURFACE surf;
    ASSERT_EQ(0, surf.LoadPicture(path.c_str(), GFXSYS_MEM_SYSTEM));
    EXPECT_EQ(RECTANGLE(100, 50, 3, 2), static_cast<RECTANGLE&>(surf));
    ASSERT_TRUE(surf.BeginDraw());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(want[y][x], surf.ReadPixel(int16_t(x), int16_t(y))) << x << "," << y;
    surf.EndDraw();
}

TEST_F(GfxObj16Test, FailedRecreateAndResizeLeaveTheImageEmpty)
{
    // Recreate: the display refuses a surface wider than 8192 pixels.
    GFXOBJ16_SURFACE s;
    ASSERT_EQ(0, s.Create(30, 40, 8, 8, GFXSYS_MEM_SYSTEM));
    ASSERT_EQ(0, s.Recreate(12, 6));
    EXPECT_EQ(RECTANGLE(30, 40, 12, 6), static_cast<RECTANGLE&>(s));
    EXPECT_EQ(uint32_t(GFXOBJ16_CREATED), s.GetFlags());
    EXPECT_EQ(-1, s.Recreate(9000, 8));
    EXPECT_EQ(nullptr, s.GetSurface());
    EXPECT_EQ(uint32_t(GFXOBJ16_EMPTY), s.GetFlags());
    s.Free(); // nothing left to release a second time

    // Resize: the old buffer goes, the new one cannot be had (larger than any picture may be).
    GFXOBJ16_MEMORY m;
    ASSERT_EQ(0, m.Create(1, 2, 4, 4));
    const uint32_t holding = TrackedBlocks();
    ASSERT_EQ(0, m.Resize(6, 3));
    EXPECT_EQ(RECTANGLE(1, 2, 6, 3), static_cast<RECTANGLE&>(m));
    EXPECT_EQ(12, m.GetPitch());
    EXPECT_EQ(holding, TrackedBlocks());
    EXPECT_EQ(-1, m.Resize(5000, 3));
    EXPECT_FALSE(m.HasPicture());
    EXPECT_EQ(uint32_t(GFXOBJ16_EMPTY), m.GetFlags());
    EXPECT_EQ(holding - 1, TrackedBlocks());
    testsupport::ClearLog();
    m.Free(); // a second release of the old buffer would be reported
    EXPECT_EQ(0, testsupport::LoggedCount());

    // Create with the tracked allocator full: a small control block stands in for a full memory.
    static MEMCTRL small;
    ASSERT_EQ(0, BL_InitMemSystem(&small, 1));
    void* filler = BL_GETMEM(8);
    GFXOBJ16_MEMORY victim;
    const int16_t createResult = victim.Create(0, 0, 4, 4);
    const bool victimEmpty = !victim.HasPicture() && victim.GetFlags() == GFXOBJ16_EMPTY;
    BL_FREEMEM(filler);
    BL_FreeMemSystem(&small);
    BL_SetMemControl(nullptr);
    EXPECT_NE(nullptr, filler);
    EXPECT_EQ(-1, createResult);
    EXPECT_TRUE(victimEmpty);
}

TEST_F(GfxObj16Test, SetUpFailuresLeaveNoTrackedMemory)
{
    plat::SetVideoMemoryRefused(true);
    const uint32_t before = TrackedBlocks();
    {
        GFXOBJ16_SURFACE video;
        EXPECT_EQ(-1, video.Create(0, 0, 64, 64, GFXSYS_MEM_VIDEO));
        EXPECT_EQ(uint32_t(GFXOBJ16_EMPTY), video.GetFlags());
        GFXOBJ16_MEMORY mem;
        ASSERT_EQ(0, mem.Create(0, 0, 8, 8));
        GFXOBJ16_SURFACE fromMem;
        EXPECT_EQ(-1, fromMem.CreateFromMemory(mem, GFXSYS_MEM_VIDEO));
        EXPECT_EQ(nullptr, fromMem.GetSurface());
        GFXOBJ16_MEMORY empty;
        EXPECT_EQ(-1, fromMem.CreateFromMemory(empty, GFXSYS_MEM_SYSTEM));
        GFXOBJ16_SURFACE dup;
        EXPECT_EQ(-1, dup.Duplicate(video, GFXSYS_MEM_SYSTEM));
    }
    EXPECT_EQ(before, TrackedBlocks());
    EXPECT_TRUE(Logged(LOG_ERROR, "DirectX ERROR: Out of video memory."));
}

TEST_F(GfxObj16Test, MemoryImageBasics)
{
    GFXOBJ16_MEMORY a;
    ASSERT_EQ(0, a.Create(3, 4, 5, 2));
    EXPECT_EQ(uint32_t(GFXOBJ16_CREATED), a.GetFlags());
    EXPECT_EQ(12, a.GetPitch());
    for (int i = 0; i < 6; ++i) // the pitch covers 6 pixels, all cleared
        EXPECT_EQ(0, a.GetPixels()[i]);
    a.FillRect(RECTANGLE(3, -1, 10, 2), 9); // clipped to columns 3..4 of row 0
    a.Fill(1);
    a.FillRect(RECTANGLE(3, -1, 10, 2), 9);
    const uint16_t* p = a.GetPixels();
    EXPECT_EQ(1, p[2]);
    EXPECT_EQ(9, p[3]);
    EXPECT_EQ(9, p[4]);
    EXPECT_EQ(1, p[6 + 4]); // row 1 untouched
    GFXOBJ16_MEMORY b(a);
    EXPECT_EQ(static_cast<RECTANGLE&>(a), static_cast<RECTANGLE&>(b));
    EXPECT_NE(a.GetBuffer(), b.GetBuffer());
    EXPECT_EQ(0, std::memcmp(a.GetBuffer(), b.GetBuffer(), GFXSYS_PictureBytes(a.GetBuffer())));
}

// The whole road: a .gro picture file, loaded, blitted to the back buffer, flipped, and read back
// from the visible screen; on a 565 and on a 555 display.
TEST_F(GfxObj16Test, HeadlessPictureToScreen)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("PIC.GRO");
    testsupport::WriteFile(path, GroBytes(7, 3, 100, 50)); // odd width, position from the header
    for (bool is555 : {false, true}) {
        SCOPED_TRACE(is555 ? "555" : "565");
        GFXSYS_Remove(sys);
        plat::SetDisplay555(is555);
        sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
        ASSERT_NE(nullptr, sys);
        GFXSYS_Flag565 = GFXSYS_Is555(sys) ? 0 : 1;
        EXPECT_EQ(is555 ? 0 : 1, GFXSYS_Flag565);

        GFXOBJ16_SURFACE pic;
        ASSERT_EQ(0, pic.LoadPicture(path.c_str(), GFXSYS_MEM_SYSTEM));
        EXPECT_EQ(RECTANGLE(100, 50, 7, 3), static_cast<RECTANGLE&>(pic));
        if (!GFXSYS_Flag565) {
            pic.Convert565To555();
            pic.Convert565To555(); // a second loader converting again changes nothing
        }
        // The picture sits at 0, 0 of its own surface.
        ASSERT_TRUE(pic.BeginDraw());
        EXPECT_EQ(1, pic.ReadPixel(0, 0));
        pic.EndDraw();

        ASSERT_EQ(0, pic.Blit(sys->drawScreen->GetSurface(), 0));
        ASSERT_EQ(0, pic.SetColourKey(0));
        ASSERT_EQ(0, pic.BlitPart(0, 0, 0, 0, 300, 200, nullptr, sys->drawScreen->GetSurface(),
                                  GFXOBJ16_BLIT_NOCLIP | GFXOBJ16_BLIT_KEY));
        ASSERT_EQ(0, GFXSYS_Flip(sys, GFXSYS_FLIP_WAIT));
        plat::ScreenShot shot;
        ASSERT_TRUE(plat::ReadVisibleScreen(&shot));
        EXPECT_EQ(is555, shot.is555);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 7; ++x) {
                const uint16_t v565 = uint16_t(y * 100 + x + 1);
                const uint16_t want = is555 ? GFXOBJ16_Pixel565To555(v565) : v565;
                EXPECT_EQ(want, shot.At(100 + x, 50 + y)) << x << "," << y;
                EXPECT_EQ(want, shot.At(300 + x, 200 + y)) << x << "," << y;
            }
        EXPECT_EQ(0, shot.At(107, 50)); // right of the picture
        EXPECT_EQ(0, shot.At(99, 50));
        EXPECT_EQ(0, shot.At(100, 53));
    }
    GFXSYS_Flag565 = 1;
}

// The same with the program's window: the frame goes through the window's presentation.
TEST_F(GfxObj16Test, HeadlessPictureThroughTheWindow)
{
    GFXSYS_Remove(sys);
    sys = nullptr;
    plat::UseTestClock(5000); // flips pace themselves by the clock
    plat::WNDCLASS wc;
    wc.lpfnWndProc = [](plat::HWND w, uint32_t m, plat::WPARAM wp, plat::LPARAM lp) {
        return plat::DefWindowProc(w, m, wp, lp);
    };
    wc.lpszClassName = "Gfx test";
    ASSERT_NE(0, plat::RegisterClass(wc));
    plat::HWND window = plat::CreateWindowEx(0, "Gfx test", "Gfx", plat::WS_POPUP, 0, 0, 640, 480, nullptr, nullptr,
                                             nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    sys = GFXSYS_Init(window, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
    ASSERT_NE(nullptr, sys);
    EXPECT_NE(nullptr, sys->windowDC);

    testsupport::TempDir dir;
    const std::string path = dir.file("WIN.GRO");
    testsupport::WriteFile(path, GroBytes(4, 4, 10, 20));
    GFXOBJ16_SURFACE pic;
    ASSERT_EQ(0, pic.LoadPicture(path.c_str(), GFXSYS_MEM_SYSTEM));
    ASSERT_EQ(0, sys->drawScreen->Clear(0x0841));
    ASSERT_EQ(0, pic.Blit(sys->drawScreen->GetSurface(), 0));
    ASSERT_EQ(0, GFXSYS_Flip(sys, GFXSYS_FLIP_WAIT));
    {
        plat::ScreenShot shot;
        ASSERT_TRUE(plat::ReadVisibleScreen(&shot));
        EXPECT_EQ(0x0841, shot.At(9, 20));
        EXPECT_EQ(1, shot.At(10, 20));
        EXPECT_EQ(304, shot.At(13, 23));
        EXPECT_EQ(0x0841, shot.At(14, 23));
    }
    GFXSYS_Remove(sys);
    sys = nullptr;
    plat::DestroyWindow(window);
    plat::UnregisterClass("Gfx test", nullptr);
    plat::UseRealClock();
}

} // namespace
