// Font system, text formats and text objects, drawn onto real surfaces of a headless display.
#include "keltxt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "blerror.h"
#include "blmem.h"
#include "display.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "libtest.h"
#include "logsys.h"

namespace {

// Memory table and a capturing default log for the whole program.
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);
using testsupport::Logged;
using testsupport::NothingLogged;
using testsupport::TrackedBlocks;

// Pixel values in the 16-bit format. kGround differs from the other three, so any pixel still
// equal to it was left untouched by drawing.
constexpr uint16_t kWhite = 0xFFFF;
constexpr uint16_t kRed = 0xF800;
constexpr uint16_t kBlue = 0x001F;
constexpr uint16_t kGround = 0x1234;

// Each test starts with an empty captured log, so Logged sees only that test's lines. Each test
// ends by removing any default font system it left behind, so later tests do not find it.
class KeltxtTest : public testing::Test {
protected:
    void SetUp() override { testsupport::ClearLog(); }
    void TearDown() override {
        if (KELTXT_GetDefaultSystem() != nullptr) RemoveSystem(KELTXT_GetDefaultSystem());
    }
    // The context every font of the program is described with (the window's).
    plat::DC windowDC;
};

// A display with a back buffer, and the standard fonts on the window's context.
class KeltxtDrawTest : public KeltxtTest {
protected:
    // Courier is installed after Arial, so the window's context ends up holding Courier. Tests
    // rely on this to tell a description's own font apart from the context's current one.
    void SetUp() override {
        KeltxtTest::SetUp();
        // A 640 x 480 display at 16 bits per pixel, with a back buffer that the screen test draws
        // on.
        sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
        ASSERT_NE(sys, nullptr);
        fonts = InitSystem(sys, 32);
        ASSERT_NE(fonts, nullptr);
        arial = GenerateFontDescription(KELTXT_FONTTYPE_GDI, "Arial", 0, 16, &windowDC, 0);
        courier = GenerateFontDescription(KELTXT_FONTTYPE_GDI, "Courier New", 0, 24, &windowDC,
                                          KELTXT_STYLE_BOLD);
        // Slots are handed out from 0 upward, so the first two installs take slots 0 and 1, and
        // RemoveFont(fonts, 1) later means Courier.
        ASSERT_EQ(InstallFont(fonts, arial), 0);
        ASSERT_EQ(InstallFont(fonts, courier), 1);
        // A 200 x 40 target at the origin in system memory, cleared to kGround so untouched pixels
        // are recognisable.
        ASSERT_EQ(image.Create(0, 0, 200, 40, GFXSYS_MEM_SYSTEM), 0);
        ASSERT_EQ(image.Clear(kGround), 0);
        // The default format is Arial, white text on a blue ground.
        format.SetFont(arial);
        format.SetColours(kWhite, kBlue);
    }
    void TearDown() override {
        image.Free();
        RemoveSystem(fonts);
        GFXSYS_Remove(sys);
        KeltxtTest::TearDown();
    }
    // ReadPixel is only called between BeginDraw and EndDraw. A failed BeginDraw is recorded by
    // the EXPECT, but the read still happens.
    uint16_t Pixel(GFXOBJ16_SURFACE& img, int x, int y) {
        EXPECT_TRUE(img.BeginDraw());
        const uint16_t p = img.ReadPixel(static_cast<int16_t>(x), static_cast<int16_t>(y));
        img.EndDraw();
        return p;
    }
    // Ink box of pixels equal to v; false when none.
    bool BoxOf(GFXOBJ16_SURFACE& img, uint16_t v, int* x0, int* x1) {
        *x0 = 1 << 30;
        *x1 = -1;
        // Every pixel is scanned, but only the leftmost and rightmost matching columns are kept.
        // x1 stays at -1 when nothing matches, which the return value tests.
        EXPECT_TRUE(img.BeginDraw());
        for (int y = 0; y < img.H(); ++y)
            for (int x = 0; x < img.W(); ++x)
                if (img.ReadPixel(static_cast<int16_t>(x), static_cast<int16_t>(y)) == v) {
                    *x0 = std::min(*x0, x);
                    *x1 = std::max(*x1, x);
                }
        img.EndDraw();
        return *x1 >= 0;
    }

    GfxSystem* sys = nullptr;
    FONT_SYSTEM* fonts = nullptr;
    FONT_DESC* arial = nullptr;
    FONT_DESC* courier = nullptr;
    GFXOBJ16_SURFACE image;
    STRFMT format;
};

TEST_F(KeltxtTest, SlotCountsAndAFullTable) {
    // 0 and negative requests fall back to 64 slots, while positive requests are kept as given.
    const struct { int16_t requested; uint16_t slots; } cases[] = {{0, 64}, {-5, 64}, {1, 1}, {32, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested);
        testsupport::ClearLog();
        const uint32_t before = TrackedBlocks();
        // A null display is accepted, and the new system becomes the default, so the loop below
        // can insert through a null system pointer.
        FONT_SYSTEM* system = InitSystem(nullptr, c.requested);
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->slotCount, c.slots);
        EXPECT_EQ(KELTXT_GetDefaultSystem(), system);
        for (uint16_t i = 0; i < c.slots; ++i) {
            FONT_DESC* d = GenerateFontDescription(1, "Arial", 0, 16, &windowDC, 0);
            ASSERT_EQ(InsertFontDesc(nullptr, d), static_cast<int16_t>(i));  // null: the default
        }
        // One description more than there are slots: insertion fails with a log line, and
        // InstallFont refuses it too.
        FONT_DESC* extra = GenerateFontDescription(1, "Arial", 0, 16, &windowDC, 0);
        EXPECT_EQ(InsertFontDesc(system, extra), -1);
        EXPECT_TRUE(Logged(LOG_ERROR, "KELTXT InsertFontDesc: No free entry."));
        EXPECT_EQ(InstallFont(system, extra), -1);
        // A freed slot is the next one used.
        const int16_t last = static_cast<int16_t>(c.slots - 1);
        // The last slot is removed twice, and the second removal finds it empty. slotCount itself
        // and -1 both lie outside 0..slotCount-1.
        EXPECT_EQ(RemoveFontDesc(system, last), 0);
        EXPECT_EQ(RemoveFontDesc(system, last), -1);
        EXPECT_EQ(RemoveFontDesc(system, static_cast<int16_t>(c.slots)), -1);
        EXPECT_EQ(RemoveFontDesc(system, -1), -1);
        // The freed index is handed out again. From here on extra sits in a slot, so the system
        // frees it.
        EXPECT_EQ(InsertFontDesc(system, extra), last);
        EXPECT_EQ(InsertFontDesc(system, extra), -1);  // the same description twice
        // Removing the system frees every description still in a slot.
        RemoveSystem(system);
        // Removing the default system clears the default. The block count matches the start only
        // if every description in a slot, extra included, was freed with it.
        EXPECT_EQ(KELTXT_GetDefaultSystem(), nullptr);
        EXPECT_EQ(TrackedBlocks(), before);
    }
}

TEST_F(KeltxtTest, RefusalsAndTheirLogLines) {
    // Type 0 is refused, and no description is made.
    EXPECT_EQ(GenerateFontDescription(0, "Arial", 0, 16, &windowDC, 0), nullptr);
    EXPECT_TRUE(Logged(LOG_ERROR, "KELTXT GenerateFontDescription: Wrong font type."));

    // No system given and no default.
    FONT_DESC* d = GenerateFontDescription(1, "Arial", 0, 16, &windowDC, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->flags.Get(), KELTXT_FONT_DESCRIBED);
    // No system exists yet in this test, so each null-system call fails. The calls all run, in
    // order, while the array is being initialised and before any check. The loop below then relies
    // on the captured log still holding every line, not just the last.
    const struct { int16_t result; const char* line; } cases[] = {
        {InsertFontDesc(nullptr, d), "KELTXT InsertFontDesc: No default font system but tt=NULL."},
        {RemoveFontDesc(nullptr, 0), "KELTXT RemoveFontDesc: No default font system but tt=NULL."},
        {InstallFont(nullptr, d), "KELTXT InstallFont: No default font system but tt=NULL."},
        {RemoveFont(nullptr, 0), "KELTXT RemoveFont: No default font system but tt=NULL."},
        {SelectFont(nullptr, 0), "KELTXT SelectFont: No default font system but tt=NULL."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result, -1) << c.line;
        EXPECT_TRUE(Logged(LOG_ERROR, c.line)) << c.line;
    }

    // A font that cannot be made leaves the slot free and the description the caller's.
    FONT_SYSTEM* system = InitSystem(nullptr, 4);
    // A height of 9999 makes font creation fail inside InstallFont. The slot stays empty and the
    // description is not freed, so the test frees it at the end.
    FONT_DESC* tall = GenerateFontDescription(1, "Arial", 0, 9999, &windowDC, 0);
    EXPECT_EQ(InstallFont(system, tall), -1);
    EXPECT_TRUE(Logged(LOG_ERROR, "KELTXT LoadFont: CreateFont failed."));
    EXPECT_EQ(system->slots[0], nullptr);
    // So does a context that cannot take it.
    FONT_DESC* noDC = GenerateFontDescription(1, "Arial", 0, 16, nullptr, 0);
    // A description made with a null context fails at selection instead, again leaving slot 0
    // empty.
    EXPECT_EQ(InstallFont(system, noDC), -1);
    EXPECT_TRUE(Logged(LOG_ERROR, "KELTXT LoadFont: SelectObject failed."));
    EXPECT_EQ(system->slots[0], nullptr);
    // With 4 slots, index 4 is one past the end, and slot 0 is empty; selecting or removing either
    // fails.
    EXPECT_EQ(SelectFont(system, 0), -1);   // empty slot
    EXPECT_EQ(SelectFont(system, 4), -1);   // out of range
    EXPECT_EQ(RemoveFont(system, 0), -1);
    // These descriptions were never installed, so they are still the test's to free.
    FreeFontDescription(tall);
    FreeFontDescription(noDC);
    FreeFontDescription(d);
}

TEST_F(KeltxtTest, InstallAndRemoveKeepTheContextAndTheDescription) {
    // This system becomes the default, so InstallFont(nullptr, a) below lands in its slot 0.
    FONT_SYSTEM* system = InitSystem(nullptr, 8);
    // Kept so the end of the test can check that the context is back on the font it started with.
    plat::Font* original = plat::GetDefaultFont();
    // 40 characters, longer than the face-name field, so the cut can be checked.
    const std::string longFace(40, 'Q');
    FONT_DESC* a = GenerateFontDescription(1, longFace.c_str(), 0, 14, &windowDC,
                                           KELTXT_STYLE_ITALIC | KELTXT_STYLE_BOLD | KELTXT_STYLE_THIN);
    FONT_DESC* b = GenerateFontDescription(1, "Courier New", 0, 20, &windowDC, KELTXT_STYLE_HEAVY);
    ASSERT_EQ(InstallFont(nullptr, a), 0);
    // Installing adds the installed flag and selects the new font into the description's context.
    EXPECT_EQ(a->flags.Get(), KELTXT_FONT_DESCRIBED | KELTXT_FONT_INSTALLED);
    EXPECT_EQ(windowDC.font, a->font);
    // The face name is cut to its field with the terminator kept; the first weight bit wins.
    EXPECT_EQ(std::strlen(a->logFont.faceName), 31u);
    EXPECT_EQ(a->logFont.weight, 700);
    EXPECT_TRUE(a->logFont.italic);
    EXPECT_EQ(InstallFont(system, a), -1);  // already installed
    ASSERT_EQ(InstallFont(system, b), 1);
    EXPECT_EQ(b->logFont.weight, 900);
    // Each install selects its font, so b replaces a in the context.
    EXPECT_EQ(windowDC.font, b->font);
    EXPECT_EQ(SelectFont(system, 0), 0);
    EXPECT_EQ(windowDC.font, a->font);
    EXPECT_EQ(SelectFont(system, 0), 0);  // twice: a does not become its own predecessor
    // a's predecessor is b's font, recorded when a was selected while b was current.
    EXPECT_EQ(a->previousFont, b->font);

    // Removing puts the previous font back and keeps the description, which the owner frees.
    EXPECT_EQ(RemoveFont(system, 0), 0);
    EXPECT_EQ(a->flags.Get(), KELTXT_FONT_DESCRIBED);
    // The font object is dropped and its pointer cleared, but the flags other than installed stay.
    EXPECT_EQ(a->font, nullptr);
    EXPECT_EQ(system->slots[0], nullptr);
    EXPECT_EQ(windowDC.font, b->font);
    // The height given when the description was generated is kept.
    EXPECT_EQ(a->height, 14);
    FreeFontDescription(a);
    // b's predecessor is gone: the failed reselect is logged, and the context never reaches the
    // deleted fonts.
    EXPECT_EQ(RemoveFont(system, 1), 0);
    EXPECT_TRUE(Logged(LOG_WARNING, "KELTXT DeleteFont: SelectObject failed."));
    FreeFontDescription(b);
    int32_t cx = 0, cy = 0;
    // Measuring now gives 16 rows, neither 14 nor 20, the heights of the two removed fonts.
    EXPECT_TRUE(plat::GetTextExtent(&windowDC, "x", 1, &cx, &cy));
    EXPECT_EQ(cy, 16);
    // SelectFont returns the font it replaced, so getting original back shows the context already
    // held it.
    EXPECT_EQ(plat::SelectFont(&windowDC, original), original);
}

TEST(KeltxtColour, Rgb565ToColorRef) {
    // Each channel is widened to 8 bits by shifting left: 5-bit red and blue by 3, 6-bit green by
    // 2. Red lands in the lowest byte and blue in the third. 0x1082 splits into red 2, green 4 and
    // blue 2, each becoming 0x10. Full 0xFFFF gives F8, FC and F8, not FF.
    const struct { uint32_t c; plat::ColorRef ref; } cases[] = {
        {0xFFFF, 0x00F8FCF8}, {0x1082, 0x00101010}, {0xF800, 0x000000F8},
        {0x07E0, 0x0000FC00}, {0x001F, 0x00F80000}, {0x0000, 0x00000000},
    };
    for (const auto& k : cases) EXPECT_EQ(KELTXT_ColourToColorRef(k.c), k.ref) << std::hex << k.c;
}

TEST(KeltxtFormat, ResetAndSetters) {
    STRFMT f;
    EXPECT_EQ(f.GetFont(), nullptr);
    // A fresh format has no font, text colour 1, ground 0, opaque flags and a user value of 0x22.
    EXPECT_EQ(f.TextColour(), 1u);
    EXPECT_EQ(f.BackColour(), 0u);
    EXPECT_EQ(f.Flags(), STRFMT_OPAQUE);
    EXPECT_EQ(f.User(), 0x22u);
    // Set takes the text colour, ground colour, flags and user value in that order. SetColours
    // then replaces only the two colours, so the user value stays 7.
    f.Set(5, 6, 2, 7);
    f.SetColours(0x1082, 0xEF99);
    EXPECT_EQ(f.TextColour(), 0x1082u);
    EXPECT_EQ(f.BackColour(), 0xEF99u);
    EXPECT_EQ(f.User(), 7u);
    // Reset puts the flags back to opaque after Set had changed them to 2.
    f.Reset();
    EXPECT_EQ(f.Flags(), STRFMT_OPAQUE);
}

TEST(KeltxtString, OwnershipAndNumbers) {
    const uint32_t before = TrackedBlocks();
    {
        KELTXT_TEXT t;
        EXPECT_TRUE(t.IsEmpty());
        // SetNumber writes exactly width characters. -7 loses its sign and is zero-padded, 12345
        // keeps only its last three digits, and adding BL_NUM_BLANKS pads with spaces instead of
        // zeros.
        const struct { int32_t value; int16_t width; uint32_t flags; const char* text; } cases[] = {
            {-7, 3, BL_NUM_PAD, "007"}, {12345, 3, 0, "345"}, {42, 5, BL_NUM_PAD | BL_NUM_BLANKS, "   42"},
        };
        for (const auto& c : cases) {
            ASSERT_EQ(t.SetNumber(c.value, c.width, c.flags), 0);
            EXPECT_STREQ(t.GetText(), c.text);
            EXPECT_EQ(t.GetFlags(), KELTXT_STRING_HASTEXT | KELTXT_STRING_OWNED);
        }
        // A width of 0 is refused.
        EXPECT_EQ(t.SetNumber(1, 0, 0), -1);
        const char* caller = "Hallo";
        t.SetText(caller);  // the owned buffer is released
        EXPECT_EQ(t.GetText(), caller);
        // The object now points at the caller's string itself and owns no buffer.
        EXPECT_EQ(t.GetBuffer(), nullptr);
        EXPECT_EQ(t.GetFlags(), KELTXT_STRING_HASTEXT);
        t.SetText(nullptr);
        EXPECT_TRUE(t.IsEmpty());
        // Constructing with a size gives an owned, empty buffer.
        KELTXT_TEXT sized(16);
        ASSERT_NE(sized.GetBuffer(), nullptr);
        EXPECT_STREQ(sized.GetText(), "");
        // Alloc(0) is refused, and the object then reports itself empty.
        EXPECT_EQ(sized.Alloc(0), -1);
        EXPECT_TRUE(sized.IsEmpty());
        KELTXT_TEXT owned(8);  // freed by its destructor
    }
    // All three objects are destroyed by now. The count matches only if each released the buffer
    // it owned.
    EXPECT_EQ(TrackedBlocks(), before);
}

TEST_F(KeltxtDrawTest, MeasuresWithTheDescriptionsOwnFont) {
    // The window's context holds the last installed font (24 pixels); Arial measures as 16.
    ASSERT_EQ(windowDC.font, courier->font);
    // The literal is split so that the 'e' after \xDF is not read as part of the hex escape.
    KELTXT_TEXT t("Gr\xFC\xDF" "e");
    RECTANGLE r;
    // Measuring puts the rectangle at 0, 0 and uses the description's font: 16 rows for Arial,
    // although the context holds Courier.
    t.GetExtent(arial, &r);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.height, 16);
    EXPECT_GT(r.width, 20);
    RECTANGLE c;
    t.GetExtent(courier, &c);
    EXPECT_EQ(c.height, 24);
    EXPECT_NE(c.width, r.width);
    EXPECT_EQ(windowDC.font, courier->font);  // measuring leaves the context alone

    // Worked example: the box is 101 wide and 41 high, so its centre is at x 10 + 50 and y 20 +
    // 20, with halves rounding down. Half the text's extent is then subtracted; a height of 16
    // gives 8, so y is 32.
    t.CentreIn(arial, RECTANGLE(10, 20, 101, 41));
    EXPECT_EQ(t.X(), 10 + 50 - r.width / 2);
    EXPECT_EQ(t.Y(), 20 + 20 - 8);
}

TEST_F(KeltxtDrawTest, OpaqueFillsTheBoxTransparentKeepsTheGround) {
    KELTXT_TEXT t("Hallo Welt");
    t.SetPosition(7, 5);
    RECTANGLE ext;
    t.GetExtent(arial, &ext);
    // STRFMT_OPAQUE runs first, then 2, which the checks below show draws only ink and leaves the
    // ground as it was.
    for (uint32_t flags : {uint32_t{STRFMT_OPAQUE}, 2u}) {
        SCOPED_TRACE(flags);
        ASSERT_EQ(image.Clear(kGround), 0);
        format.SetFlags(flags);
        ASSERT_EQ(t.Draw(&format, &image), 0);
        int ink = 0, back = 0;
        ASSERT_TRUE(image.BeginDraw());
        for (int y = 0; y < image.H(); ++y) {
            for (int x = 0; x < image.W(); ++x) {
                const uint16_t p = image.ReadPixel(static_cast<int16_t>(x), static_cast<int16_t>(y));
                // The text box is the measured extent placed at the text position (7, 5). Nothing
                // outside it may change.
                const bool inBox = x >= 7 && x < 7 + ext.width && y >= 5 && y < 5 + ext.height;
                if (!inBox) {
                    ASSERT_EQ(p, kGround) << x << "," << y;
                } else if (flags & STRFMT_OPAQUE) {
                    ASSERT_TRUE(p == kWhite || p == kBlue) << x << "," << y;
                } else {
                    ASSERT_TRUE(p == kWhite || p == kGround) << x << "," << y;
                }
                ink += p == kWhite;
                back += p == kBlue;
            }
        }
        image.EndDraw();
        EXPECT_GT(ink, 30);
        if (flags & STRFMT_OPAQUE) {
            // Opaque drawing fills every pixel of the box with text or ground colour, so the two
            // counts add up to the box's area.
            EXPECT_EQ(ink + back, ext.width * ext.height);
        } else {
            EXPECT_EQ(back, 0);
        }
    }
}

TEST_F(KeltxtDrawTest, UmlautTextRendersAtItsMeasuredWidth) {
    // The literal is split so that the 'b' after \xFC stays outside the escape.
    KELTXT_TEXT t("\xC4rger \xFC" "ber \xD6l");  // Windows-1252
    t.SetPosition(30, 12);
    for (FONT_DESC* font : {arial, courier}) {
        SCOPED_TRACE(font->faceName);
        format.SetFont(font);
        format.Set(kRed, 0, 2, 0x22);  // transparent on the colour key
        RECTANGLE ext;
        t.GetExtent(font, &ext);
        // RenderToImage returns a new surface, which the test deletes.
        GFXOBJ16_SURFACE* img = t.RenderToImage(&format);
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(img->x, 30);  // placed at the text's position, which the text keeps
        EXPECT_EQ(img->y, 12);
        EXPECT_EQ(t.X(), 30);
        // The rendered image is exactly as large as the extent measured with the same font.
        EXPECT_EQ(img->width, ext.width);
        EXPECT_EQ(img->height, ext.height);
        int x0, x1;
        ASSERT_TRUE(BoxOf(*img, kRed, &x0, &x1));
        EXPECT_LE(x0, 1);                 // the first glyph starts at the left edge
        EXPECT_GE(x1, ext.width - 4);     // the last one ends at the right edge
        EXPECT_LT(x1, ext.width);
        delete img;
    }
}

TEST_F(KeltxtDrawTest, NegativePositionIsRefusedAndTheSurfaceIsReleased) {
    KELTXT_TEXT t("Text");
    const struct { int16_t x, y; } spots[] = {{-1, 0}, {0, -1}, {-300, -2}};
    for (const auto& s : spots) {
        t.SetPosition(s.x, s.y);
        // A negative x or y is refused before anything is drawn.
        EXPECT_EQ(t.Draw(&format, &image), -1);
        uint16_t* p = image.Lock();  // not left busy
        ASSERT_NE(p, nullptr);
        image.Unlock(p);
        // Pixel (0, 0) is still kGround, so nothing was partly drawn.
        EXPECT_EQ(Pixel(image, 0, 0), kGround);
    }
    // The refused draws also leave Courier selected in the window's context and its description
    // tied to that context.
    EXPECT_EQ(windowDC.font, courier->font);
    EXPECT_EQ(courier->dc, &windowDC);
}

TEST_F(KeltxtDrawTest, AnObjectWithoutTextDrawsNothing) {
    KELTXT_TEXT t;
    EXPECT_EQ(t.Draw(&format, &image), -1);
    plat::DC dc;
    EXPECT_EQ(t.DrawToDC(&format, &image, &dc), -1);
    EXPECT_EQ(t.RenderToImage(&format), nullptr);
    RECTANGLE r(1, 2, 3, 4);
    // For an object without text, GetExtent overwrites the rectangle with zeros.
    t.GetExtent(arial, &r);
    EXPECT_EQ(r, RECTANGLE(0, 0, 0, 0));
    // Lock succeeding shows that none of the refused calls left the surface locked.
    uint16_t* p = image.Lock();
    ASSERT_NE(p, nullptr);
    image.Unlock(p);
    // A format without a font, or a font that is not installed, is refused the same way.
    KELTXT_TEXT u("x");
    STRFMT none;
    EXPECT_EQ(u.Draw(&none, &image), -1);
    // This description is never installed, so there is no font to draw with.
    FONT_DESC* loose = GenerateFontDescription(1, "Arial", 0, 16, &windowDC, 0);
    none.SetFont(loose);
    EXPECT_EQ(u.Draw(&none, &image), -1);
    EXPECT_EQ(u.RenderToImage(&none), nullptr);
    FreeFontDescription(loose);
}

TEST_F(KeltxtDrawTest, TextOnTheScreenUsesRgb565Colours) {
    // The display's screens carry flag word 12, without the 16-bit bit.
    GFXOBJ16_SURFACE* screen = sys->BackBuffer();
    ASSERT_EQ(screen->GetFlags() & GFXOBJ16_16BIT, 0u);
    ASSERT_EQ(screen->Clear(0), 0);
    KELTXT_TEXT t("Mitte");
    t.SetPosition(100, 100);
    format.SetColours(kRed, kBlue);
    format.SetFlags(STRFMT_OPAQUE);
    ASSERT_EQ(t.Draw(&format, screen), 0);
    // Opaque drawing puts the ground colour at the box's top-left pixel, compared as the same
    // RGB565 value given to SetColours.
    EXPECT_EQ(Pixel(*screen, 100, 100), kBlue);
    int x0, x1;
    EXPECT_TRUE(BoxOf(*screen, kRed, &x0, &x1));
    EXPECT_GE(x0, 100);
}

TEST_F(KeltxtDrawTest, DrawingLeavesTheContextsAsTheyWere) {
    KELTXT_TEXT t("abc");
    t.SetPosition(2, 2);
    // The window context's font and Arial's predecessor are taken before drawing and compared
    // after it.
    plat::Font* windowFont = windowDC.font;
    plat::Font* previous = arial->previousFont;
    ASSERT_EQ(t.Draw(&format, &image), 0);
    EXPECT_EQ(windowDC.font, windowFont);
    EXPECT_EQ(arial->dc, &windowDC);
    EXPECT_EQ(arial->previousFont, previous);

    // A context the caller holds gets its own font back.
    plat::Surface* surface = image.GetSurface();
    // The surface's own context. Courier is selected into it so it holds a font of the caller's
    // choosing.
    plat::DC* dc = nullptr;
    ASSERT_TRUE(plat::Succeeded(surface->GetDC(&dc)));
    // plat::SelectFont returns the previous font, which is non-null on success; callerFont becomes
    // Courier's font when that worked.
    plat::Font* callerFont = plat::SelectFont(dc, courier->font) ? courier->font : nullptr;
    ASSERT_NE(callerFont, nullptr);
    EXPECT_EQ(t.DrawToDC(&format, &image, dc), 0);
    EXPECT_EQ(dc->font, callerFont);
    // The text colour and ground mode set for the draw stay in the caller's context; only the font
    // is put back.
    EXPECT_EQ(dc->textColor, KELTXT_ColourToColorRef(kWhite));
    EXPECT_EQ(dc->bkMode, plat::BK_OPAQUE);
    ASSERT_TRUE(plat::Succeeded(surface->ReleaseDC(dc)));

    // Removing the fonts afterwards restores the window's context without a failed selection.
    EXPECT_EQ(RemoveFont(fonts, 1), 0);
    EXPECT_EQ(RemoveFont(fonts, 0), 0);
    EXPECT_EQ(windowDC.font, plat::GetDefaultFont());
    EXPECT_TRUE(NothingLogged("SelectObject failed"));
    // RemoveFont keeps the descriptions, so the test frees them. Their slots are already empty
    // when TearDown removes the system.
    FreeFontDescription(arial);
    FreeFontDescription(courier);
}

}  // namespace
