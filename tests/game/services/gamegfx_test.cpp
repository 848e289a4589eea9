/*
 * Exercises the game's drawing helpers against a 640 x 480, 16-bit, double-buffered graphics
 * system that each test creates in 565 mode and removes afterwards. The areas covered are
 * per-channel blends of two images, a mask-driven mix of two sources, picture libraries read from
 * files written on the spot, digit sprites drawn from such a library, and copies between the
 * screen buffers. Small helpers build images pixel by pixel, read them back, serialise a picture
 * at a chosen position and pack pictures into a library file. Every expected value therefore comes
 * from data the test wrote itself.
 */
#include "gamegfx.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "blmem.h"
#include "display.h"
#include "fcflib.h"
#include "fcfwrite.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "libtest.h"
#include "sprites.h"
#include "testsupport.h"

namespace {
// Registered during static initialisation, so the environment is in place before any test runs.
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);
using testsupport::TrackedBlocks;

class GameGfxTest : public testing::Test {
protected:
    void SetUp() override
    {
        testsupport::ClearLog();
        // The platform flag and GFXSYS_Flag565 are both set to 565 here and again in TearDown, so
        // a test that switches to 555 cannot carry that mode into the next test.
        plat::SetDisplay555(false);
        GFXSYS_Flag565 = 1;
        sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
        ASSERT_NE(nullptr, sys);
    }
    void TearDown() override
    {
        GFXSYS_Remove(sys);
        plat::SetDisplay555(false);
        GFXSYS_Flag565 = 1;
    }

    // An image of w x h whose pixels are given row by row (missing ones are 0).
    static void Make(GFXOBJ16_SURFACE& s, int w, int h, const std::vector<uint16_t>& pixels)
    {
        // Every pixel is written inside one BeginDraw/EndDraw pair. Positions past the end of the
        // vector get 0, which the blends treat as transparent.
        ASSERT_EQ(0, s.Create(0, 0, uint16_t(w), uint16_t(h), GFXSYS_MEM_SYSTEM));
        ASSERT_TRUE(s.BeginDraw());
        for (int i = 0; i < w * h; ++i)
            s.DrawPixel(int16_t(i % w), int16_t(i / w), i < int(pixels.size()) ? pixels[i] : 0);
        s.EndDraw();
    }
    static std::vector<uint16_t> Pixels(GFXOBJ16_SURFACE& s)
    {
        std::vector<uint16_t> out;
        // ASSERT cannot be used in a function that returns a value, so a failed BeginDraw is only
        // recorded and the read still goes on.
        EXPECT_TRUE(s.BeginDraw());
        for (int y = 0; y < s.H(); ++y)
            for (int x = 0; x < s.W(); ++x)
                out.push_back(s.ReadPixel(int16_t(x), int16_t(y)));
        s.EndDraw();
        return out;
    }
    static uint16_t Pixel(GFXOBJ16_SURFACE& s, int x, int y)
    {
        EXPECT_TRUE(s.BeginDraw());
        const uint16_t p = s.ReadPixel(int16_t(x), int16_t(y));
        s.EndDraw();
        return p;
    }

    // The bytes of a picture of w x h at (px, py) with its pixels row by row.
    static std::string Picture(int w, int h, int px, int py, const std::vector<uint16_t>& pixels)
    {
        // The picture is built in a memory image whose buffer starts with a picture header. Only
        // the header's x and y are rewritten before the bytes are copied out.
        GFXOBJ16_MEMORY m;
        EXPECT_EQ(0, m.Create(0, 0, uint16_t(w), uint16_t(h)));
        // Pixels are set one at a time with 1 x 1 fills. The loop stops at whichever runs out
        // first, the image or the vector.
        for (int i = 0; i < w * h && i < int(pixels.size()); ++i)
            m.FillRect(RECTANGLE(int16_t(i % w), int16_t(i / w), 1, 1), pixels[i]);
        PICTURE_HEADER hd;
        GFXSYS_ReadPictureHeader(m.GetBuffer(), &hd);
        hd.x = uint16_t(px);
        hd.y = uint16_t(py);
        GFXSYS_WritePictureHeader(m.GetBuffer(), hd);
        // The byte count comes from the header itself. The bytes are copied into the string before
        // Free, so they outlive the memory image.
        std::string bytes(reinterpret_cast<const char*>(m.GetBuffer()), GFXSYS_PictureBytes(m.GetBuffer()));
        m.Free();
        return bytes;
    }
    static void WriteLibrary(const std::string& path, const std::vector<std::string>& pictures)
    {
        std::vector<FCF_BLOCK> blocks;
        for (const std::string& p : pictures)
            blocks.push_back({p.data(), uint32_t(p.size())});
        ASSERT_EQ(0, FCF_WriteBCF(path.c_str(), blocks.data(), int32_t(blocks.size())));
    }

    // TearDown passes this to GFXSYS_Remove. Tests that remove the system early set it to null
    // first.
    GfxSystem* sys = nullptr;
};

// ---- Blending ----

struct BlendCase {
    bool rgb565;
    uint16_t source, target;
    int16_t weight;
    uint16_t expected;
};

TEST_F(GameGfxTest, BlendMixesEachChannelByWeight)
{
    // Worked 565 case: red 31 at weight 16 gives 31 × 16 / 32 = 15, rounded down, so 0x7800. The
    // target's blue 31 at the other 16 gives 15, so 0x000F. Together that is 0x780F. In the green
    // case, 63 × 8 / 32 = 15, which gives 0x01E0.
    const BlendCase cases[] = {
        // 565: red over blue, halves; green alone; weight 0 and 32 at the ends.
        {true, 0xF800, 0x001F, 16, 0x780F},
        {true, 0x07E0, 0x0000, 8, 0x01E0},
        {true, 0xF800, 0x001F, 0, 0x001F},
        {true, 0x1234, 0xABCD, 32, 0x1234},
        {true, 0xFFFF, 0x1234, 0, 0xFFFF},   // white is copied whatever the weight
        {true, 0x0000, 0x1234, 32, 0x1234},  // 0 is transparent
        {true, 0xF800, 0x001F, 99, 0xF800},  // weights above 32 count as 32
        {true, 0xF800, 0x001F, -5, 0x001F},  // below 0 as 0
        // 555: five bits each; white is 0x7FFF there.
        {false, 0x7C00, 0x001F, 16, 0x3C0F},
        {false, 0x03E0, 0x0000, 8, 0x00E0},
        {false, 0x7FFF, 0x1234, 0, 0x7FFF},
        {false, 0x0000, 0x1234, 32, 0x1234},
        {false, 0x2345, 0x5432, 32, 0x2345},
    };
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.rgb565 ? "565 " : "555 ") << std::hex << c.source << " over "
                                        << c.target << std::dec << " weight " << c.weight);
        GFXOBJ16_SURFACE s, t;
        Make(s, 3, 2, std::vector<uint16_t>(6, c.source));
        Make(t, 3, 2, std::vector<uint16_t>(6, c.target));
        // One weight is passed for all three channels, so every case scales red, green and blue
        // alike.
        const int16_t rc = c.rgb565 ? DrawBlend565(&s, &t, 0, 0, c.weight, c.weight, c.weight)
                                    : DrawBlend555(&s, &t, 0, 0, c.weight, c.weight, c.weight);
        EXPECT_EQ(0, rc);
        EXPECT_EQ(std::vector<uint16_t>(6, c.expected), Pixels(t));
        // The source must come through unchanged; only the target is written.
        EXPECT_EQ(std::vector<uint16_t>(6, c.source), Pixels(s));
    }
}

TEST_F(GameGfxTest, BlendStaysInsideBothImages)
{
    // The source is larger than the target and the start is inside: only places inside both
    // images from (x, y) on change, and nothing outside either is read or written.
    GFXOBJ16_SURFACE s, t;
    Make(s, 4, 4, std::vector<uint16_t>(16, 0x1234));
    Make(t, 3, 3, std::vector<uint16_t>(9, 0x5555));
    // The source's (0, 0) lands on the target's (1, 2). Only target columns 1 and 2 of row 2 lie
    // inside both images, and weight 32 copies the source there.
    ASSERT_EQ(0, DrawBlend565(&s, &t, 1, 2, 32, 32, 32));
    EXPECT_EQ((std::vector<uint16_t>{0x5555, 0x5555, 0x5555, 0x5555, 0x5555, 0x5555, 0x5555, 0x1234, 0x1234}),
              Pixels(t));

    Make(t, 3, 3, std::vector<uint16_t>(9, 0x5555));
    // A negative start clips the source instead. Source columns 2 and 3 land on target columns 0
    // and 1, and source rows 1 to 3 land on all three target rows, so column 2 keeps 0x5555.
    ASSERT_EQ(0, DrawBlend555(&s, &t, -2, -1, 32, 32, 32));
    EXPECT_EQ((std::vector<uint16_t>{0x1234, 0x1234, 0x5555, 0x1234, 0x1234, 0x5555, 0x1234, 0x1234, 0x5555}),
              Pixels(t));

    // Nothing to blend, missing images.
    ASSERT_EQ(0, DrawBlend565(&s, &t, 10, 10, 32, 32, 32));
    EXPECT_EQ(-1, DrawBlend565(nullptr, &t, 0, 0, 8, 8, 8));
    GFXOBJ16_SURFACE empty;
    EXPECT_EQ(-1, DrawBlend555(&s, &empty, 0, 0, 8, 8, 8));
    // The failed call must not leave the source inside a drawing section.
    EXPECT_FALSE(s.IsDrawing());
}

TEST_F(GameGfxTest, BlendOfAnImageIntoItselfLeavesItAsItIs)
{
    GFXOBJ16_SURFACE s;
    const std::vector<uint16_t> pixels{0x1234, 0xF800, 0x07E0, 0x001F};
    Make(s, 2, 2, pixels);
    ASSERT_EQ(0, DrawBlend565(&s, &s, 0, 0, 16, 16, 16));
    EXPECT_EQ(pixels, Pixels(s));
    EXPECT_FALSE(s.IsDrawing());
}

TEST_F(GameGfxTest, MaskMixesAAndB)
{
    // Mask and destination from (0, 0); A and B from (1, 0).
    GFXOBJ16_SURFACE d, m, a, b;
    Make(d, 4, 1, std::vector<uint16_t>(4, 0x4444));
    // white: A; 0: 0; half in every channel; green 0 (B weighs 64/64 in green); mask wider than A.
    Make(m, 4, 1, {0xFFFF, 0x0000, 0x8410, 0x0001});
    Make(a, 4, 1, {0x9999, 0xF800, 0xF800, 0x001F});
    Make(b, 4, 1, {0x9999, 0x07E0, 0x07E0, 0x07E0});
    // With A and B read from x + 1: a white mask copies A's 0xF800, and mask 0 writes 0 rather
    // than B. The half mask mixes A's blue 31 × 16 / 32 = 15 with B's green 63 × 32 / 64 = 31,
    // giving 0x03EF. The last place has no A pixel, so it keeps 0x4444.
    ASSERT_EQ(0, DrawBlendMask565(&d, &m, &a, &b, 1, 0));
    EXPECT_EQ((std::vector<uint16_t>{0xF800, 0x0000, 0x03EF, 0x4444}), Pixels(d));

    ASSERT_EQ(0, DrawBlendMask565(&d, &m, &a, &b, 0, 0));
    // At offset 0, the half mask gives red 15 and green 31, so 0x7BE0. Mask 0x0001 gives B's full
    // green and only 31 × 1 / 32 = 0 of A's blue.
    EXPECT_EQ((std::vector<uint16_t>{0x9999, 0x0000, 0x7BE0, 0x07E0}), Pixels(d));
    // A missing A image alone is enough to refuse the whole call.
    EXPECT_EQ(-1, DrawBlendMask565(&d, &m, nullptr, &b, 0, 0));
}

// ---- Picture libraries ----

TEST_F(GameGfxTest, LibraryLoadsKeysAndFrees)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("lib.bcf");
    WriteLibrary(path, {Picture(2, 2, 0, 0, {1, 2, 3, 4}), Picture(1, 1, 0, 0, {5})});
    // The baseline is taken after the file is written, so only blocks the loader leaves behind
    // change the count.
    const uint32_t before = TrackedBlocks();

    FCFLIB_GFXOBJ* library = nullptr;
    ASSERT_EQ(0, LoadPictureLibrary(&library, path.c_str()));
    ASSERT_NE(nullptr, library);
    ASSERT_NE(nullptr, library->GetObject(1));
    // Loaded for sprite use: keyed already.
    for (int i = 0; i < 2; ++i) {
        // The key is preset to a non-zero value, so reading back 0 proves GetColorKey wrote it.
        // Colour 0 is the transparent one.
        plat::ColorKey key{};
        key.low = 0x7777;
        EXPECT_EQ(plat::DD_OK, library->GetObject(i)->GetSurface()->GetColorKey(plat::DDCKEY_SRCBLT, &key));
        EXPECT_EQ(0u, key.low);
    }
    // Keying an already keyed library keeps key 0. A null library is accepted and ignored.
    SetLibraryColourKey(library);
    for (int i = 0; i < 2; ++i) {
        plat::ColorKey key{};
        key.low = 0x7777;
        EXPECT_EQ(plat::DD_OK, library->GetObject(i)->GetSurface()->GetColorKey(plat::DDCKEY_SRCBLT, &key));
        EXPECT_EQ(0u, key.low);
    }
    SetLibraryColourKey(nullptr);
    FreePictureLibrary(library);
    FreePictureLibrary(nullptr);
    // Freeing, including FreePictureLibrary(nullptr), must return the block count to where it was
    // before the load.
    EXPECT_EQ(before, TrackedBlocks());

    static char marker;
    // A non-null value in the out-pointer lets the test see that a failed load writes null into
    // it.
    library = reinterpret_cast<FCFLIB_GFXOBJ*>(&marker);  // overwritten on failure too
    EXPECT_EQ(-1, LoadPictureLibrary(&library, dir.file("missing.bcf").c_str()));
    EXPECT_EQ(nullptr, library);
    EXPECT_EQ(before, TrackedBlocks());
    // With no place to store the library, the load fails before opening anything.
    EXPECT_EQ(-1, LoadPictureLibrary(nullptr, path.c_str()));
}

// An animated sprite draws its frames keyed (colour 0 transparent). A library loaded for sprites
// is keyed, and one loaded by hand becomes drawable with SetLibraryColourKey, which changes no
// pixel; unkeyed, every keyed blit of a frame is refused and nothing shows.
TEST_F(GameGfxTest, SpriteFramesDrawOnlyFromAKeyedLibrary)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("frames.bcf");
    // Each frame has zeros in different corners, so a keyed draw and an unkeyed one leave
    // different pixels on the ground.
    const std::vector<uint16_t> frame0 = {0, 0x1111, 0x2222, 0}, frame1 = {0x3333, 0, 0, 0x4444};
    WriteLibrary(path, {Picture(2, 2, 0, 0, frame0), Picture(2, 2, 0, 0, frame1)});
    const uint16_t kGround = 0x0505;
    struct Case {
        const char* what;
        bool viaLoader;     // LoadPictureLibrary, else FCFLIB_GFXOBJ::Load
        bool keyByHand;     // SetLibraryColourKey after loading
        bool draws;
    };
    const Case cases[] = {
        {"loaded for sprites", true, false, true},
        {"loaded by hand, then keyed", false, true, true},
        {"loaded by hand, never keyed", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FCFLIB_GFXOBJ* library = nullptr;
        if (c.viaLoader) {
            ASSERT_EQ(0, LoadPictureLibrary(&library, path.c_str()));
        } else {
            // A library made with new here is still released by FreePictureLibrary below.
            library = new FCFLIB_GFXOBJ;
            ASSERT_EQ(0, library->Load(path.c_str(), FCF_LOAD_OBJECTS));
        }
        if (c.keyByHand)
            SetLibraryColourKey(library);
        // Reading the frames before any draw shows that neither loader nor SetLibraryColourKey
        // changed a pixel.
        EXPECT_EQ(frame0, Pixels(*library->GetObject(0)));
        EXPECT_EQ(frame1, Pixels(*library->GetObject(1)));

        // The reads at 1 + i % 2 and 1 + i / 2 put the sprite's drawn frame at (1, 1) of the
        // target. It runs through library pictures 0 and 1.
        ANIM_SPRITE sprite(1, 1, nullptr, library, 0, 1, 0, 0);
        sprite.Start();
        for (const std::vector<uint16_t>* frame : {&frame0, &frame1}) {
            GFXOBJ16_SURFACE target;
            Make(target, 4, 4, std::vector<uint16_t>(16, kGround));
            sprite.Sprite().Draw(&target);
            for (int i = 0; i < 4; ++i) {
                const uint16_t p = (*frame)[size_t(i)];
                // When keyed, a 0 pixel shows the ground. When unkeyed, the blit is refused, so
                // every place shows the ground.
                const uint16_t want = (c.draws && p != 0) ? p : kGround;
                EXPECT_EQ(want, Pixel(target, 1 + i % 2, 1 + i / 2)) << i;
            }
            target.Free();
            // Advancing here makes the second pass of the loop draw frame 1.
            sprite.NextFrame();
        }
        FreePictureLibrary(library);
    }
}

// ---- Numbers ----

// Digit d is a picture 2 + d % 2 wide and 2 high at library index 3 + d: its first pixel is the
// from colour, its last the to colour, the others 0x0100 * (d + 1).
class NumberTest : public GameGfxTest {
protected:
    // No digit body pixel, 0x0100 to 0x0A00, equals kFrom, kTo or kGround, so ReadDigits can tell
    // them apart.
    static constexpr uint16_t kFrom = 0xF81F, kTo = 0x07FF, kGround = 0x1111;
    static constexpr int kBase = 3;
    static int Width(int d) { return 2 + d % 2; }
    static std::vector<uint16_t> Digit(int d)
    {
        // For example, digit 3 is 3 wide: six pixels of 0x0400, the first set to kFrom and the
        // last to kTo.
        std::vector<uint16_t> px(size_t(Width(d) * 2), uint16_t(0x0100 * (d + 1)));
        px.front() = kFrom;
        px.back() = kTo;
        return px;
    }
    void SetUp() override
    {
        // The base SetUp runs first so the graphics system exists before any picture is built.
        GameGfxTest::SetUp();
        std::vector<std::string> pictures;
        // Filler pictures take indices 0 to 2, so digit d sits at kBase + d.
        for (int i = 0; i < kBase; ++i)
            pictures.push_back(Picture(1, 1, 0, 0, {0xAAAA}));
        // Reads the digits member, which ShortNumberTest lowers before calling this SetUp.
        for (int d = 0; d < digits; ++d)
            pictures.push_back(Picture(Width(d), 2, 0, 0, Digit(d)));
        WriteLibrary(dir.file("digits.bcf"), pictures);
        ASSERT_EQ(0, LoadPictureLibrary(&library, dir.file("digits.bcf").c_str()));
        Make(target, 40, 4, std::vector<uint16_t>(160, kGround));
    }
    void TearDown() override
    {
        FreePictureLibrary(library);
        target.Free();
        GameGfxTest::TearDown();
    }
    // The digits drawn on the target's row y from x on, read back as text ('.' for ground).
    std::string ReadDigits(int x, int y, bool recoloured)
    {
        std::string out;
        while (x < target.W()) {
            // The bottom-left pixel of a digit of width 2 or 3 is always a body pixel. For
            // example, 0x0400 decodes as 0x0400 / 0x0100 − 1 = 3.
            const uint16_t p = Pixel(target, x, y + 1);
            if (p == kGround)
                break;
            // A kTo pixel, or any value that decodes outside 0 to 9, stops the read with a
            // trailing '?'.
            const int d = p == kTo ? -1 : p / 0x0100 - 1;
            if (d < 0 || d > 9)
                return out + "?";
            out += char('0' + d);
            const std::vector<uint16_t> want = Digit(d);
            // With NUMSPRITE_RECOLOUR, the first pixel must have been turned from kFrom into kTo.
            EXPECT_EQ(recoloured ? kTo : kFrom, Pixel(target, x, y)) << "digit " << d;
            EXPECT_EQ(kTo, Pixel(target, x + Width(d) - 1, y + 1)) << "digit " << d;
            // Digits are expected one after another, each taking its own width plus the spacing in
            // force.
            x += Width(d) + spacing;
        }
        return out;
    }

    testsupport::TempDir dir;
    FCFLIB_GFXOBJ* library = nullptr;
    GFXOBJ16_SURFACE target;
    int digits = 10;
    int spacing = 0;
};

TEST_F(NumberTest, DrawsTheDigitsOfTheValue)
{
    struct Case {
        int32_t value;
        int16_t width;
        uint32_t flags;
        const char* text;
    };
    const Case cases[] = {
        {7, 3, NUMSPRITE_ZEROS, "007"}, {7, 3, 0, "7"},     {12345, 3, 0, "345"}, {12345, 3, NUMSPRITE_ZEROS, "345"},
        {-42, 4, 0, "42"},              {0, 2, 0, "0"},     {0, 2, NUMSPRITE_ZEROS, "00"}, {9081726, 0, 0, "9081726"},
    };
    for (const Case& c : cases) {
        for (int sp : {0, 2}) {
            SCOPED_TRACE(testing::Message() << c.value << " width " << c.width << " flags " << c.flags << " spacing "
                                            << sp);
            ASSERT_EQ(0, target.Clear(kGround));
            spacing = sp;
            int32_t want = 0;
            for (const char* t = c.text; *t; ++t)
                want += Width(*t - '0') + sp;
            EXPECT_EQ(want, DrawNumberSprites(&target, 5, 1, library, kBase, c.value, c.width, int16_t(sp), kFrom,
                                              kTo, c.flags));
            // Nothing is drawn left of the start x.
            EXPECT_EQ(kGround, Pixel(target, 4, 1));
            EXPECT_EQ(c.text, ReadDigits(5, 1, false));
        }
    }
    ASSERT_EQ(0, target.Clear(kGround));
    spacing = 0;
    // 31 draws digits 3 and 1, each 3 wide, so the width is 6.
    EXPECT_EQ(Width(3) + Width(1), DrawNumberSpritesSimple(&target, 0, 0, library, kBase, 31, 2));
    EXPECT_EQ("31", ReadDigits(0, 0, false));
    // A missing target or library draws nothing and returns width 0.
    EXPECT_EQ(0, DrawNumberSprites(nullptr, 0, 0, library, kBase, 31, 2, 0, 0, 0, 0));
    EXPECT_EQ(0, DrawNumberSprites(&target, 0, 0, nullptr, kBase, 31, 2, 0, 0, 0, 0));
}

TEST_F(NumberTest, RecolourLeavesTheLibraryAsItWas)
{
    std::vector<std::vector<uint16_t>> before;
    for (int d = 0; d < 10; ++d)
        before.push_back(Pixels(*library->GetObject(kBase + d)));
    // 402 draws digits 4, 0 and 2, each 2 wide, so the width is 6.
    EXPECT_EQ(Width(4) + Width(0) + Width(2),
              DrawNumberSprites(&target, 0, 0, library, kBase, 402, 3, 0, kFrom, kTo, NUMSPRITE_RECOLOUR));
    EXPECT_EQ("402", ReadDigits(0, 0, true));
    // After the recoloured draw, every digit picture in the library must read back exactly as
    // before it.
    for (int d = 0; d < 10; ++d)
        EXPECT_EQ(before[size_t(d)], Pixels(*library->GetObject(kBase + d))) << "digit " << d;
}

class ShortNumberTest : public NumberTest {
protected:
    void SetUp() override
    {
        // Set before the base SetUp, which builds only this many digit pictures (0 to 4).
        digits = 5;
        NumberTest::SetUp();
    }
};

TEST_F(ShortNumberTest, MissingDigitPicturesAreSkipped)
{
    // Digits 5 .. 9 have no picture: "4" and "1" are drawn side by side.
    EXPECT_EQ(Width(4) + Width(1), DrawNumberSprites(&target, 0, 0, library, kBase, 4951, 4, 0, 0, 0, 0));
    EXPECT_EQ("41", ReadDigits(0, 0, false));
    // A base past the library draws nothing.
    EXPECT_EQ(0, DrawNumberSpritesSimple(&target, 0, 2, library, 100, 12, 2));
    EXPECT_EQ(kGround, Pixel(target, 0, 2));
    // So does one at either end of the range (the digit is not added into an overflow).
    EXPECT_EQ(0, DrawNumberSpritesSimple(&target, 0, 2, library, INT32_MAX, 12, 2));
    EXPECT_EQ(0, DrawNumberSpritesSimple(&target, 0, 2, library, INT32_MIN, 12, 2));
    EXPECT_EQ(kGround, Pixel(target, 0, 2));
}

// ---- Screens ----

TEST_F(GameGfxTest, BlitScreenBuffersCopiesTheShownFrame)
{
    // After the flip, the shown frame holds 0x1234 and the back buffer is then cleared to 0x4321.
    // The copy must overwrite the back buffer, corner to corner.
    ASSERT_EQ(0, sys->BackBuffer()->Clear(0x1234));
    ASSERT_EQ(0, GFXSYS_Flip(sys, GFXSYS_FLIP_WAIT));
    ASSERT_EQ(0, sys->BackBuffer()->Clear(0x4321));
    EXPECT_EQ(0, BlitScreenBuffers());
    EXPECT_EQ(0x1234, Pixel(*sys->BackBuffer(), 0, 0));
    EXPECT_EQ(0x1234, Pixel(*sys->BackBuffer(), 639, 479));

    GFXSYS_Remove(sys);
    sys = nullptr;
    // Without a graphics system the call does nothing and still returns 0.
    EXPECT_EQ(0, BlitScreenBuffers());
}

TEST_F(GameGfxTest, FullscreenPictureLandsOnBothBuffers)
{
    testsupport::TempDir dir;
    // After this setup, the primary holds 0x0101 and the back buffer 0x0202.
    ASSERT_EQ(0, sys->BackBuffer()->Clear(0x0101));
    ASSERT_EQ(0, GFXSYS_Flip(sys, GFXSYS_FLIP_WAIT));
    ASSERT_EQ(0, sys->BackBuffer()->Clear(0x0202));
    const std::string missing = dir.file("missing.gro");
    const std::string path = dir.file("logo.gro");
    const uint32_t blocks = TrackedBlocks();

    // A missing file fails before either buffer is touched.
    EXPECT_EQ(-1, ShowFullscreenPicture(missing.c_str()));
    EXPECT_EQ(0x0101, Pixel(*sys->Primary(), 10, 10));
    EXPECT_EQ(0x0202, Pixel(*sys->BackBuffer(), 10, 10));

    testsupport::WriteFile(path, Picture(4, 3, 10, 20, std::vector<uint16_t>(12, 0xBEEF)));
    ASSERT_EQ(0, ShowFullscreenPicture(path.c_str()));
    // The 4 x 3 picture at (10, 20) covers x 10 to 13 and y 20 to 22 on both buffers.
    for (GFXOBJ16_SURFACE* screen : {sys->Primary(), sys->BackBuffer()}) {
        EXPECT_EQ(0xBEEF, Pixel(*screen, 10, 20));
        EXPECT_EQ(0xBEEF, Pixel(*screen, 13, 22));
    }
    // Outside the picture, each buffer now shows the other's old colour, so the two buffers traded
    // places once along the way.
    EXPECT_EQ(0x0202, Pixel(*sys->Primary(), 9, 20));
    EXPECT_EQ(0x0101, Pixel(*sys->BackBuffer(), 14, 22));
    // The loaded picture's memory is released again.
    EXPECT_EQ(blocks, TrackedBlocks());

    GFXSYS_Remove(sys);
    sys = nullptr;
    EXPECT_EQ(-1, ShowFullscreenPicture(path.c_str()));
}

} // namespace
