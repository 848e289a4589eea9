// Fonts, text extent and text output into a plain 16-bit buffer.
#include "text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Fill value for every pixel no test has written; a guard pixel that differs from it after drawing
// means a write landed outside the device context.
constexpr uint16_t kSentinel = 0x5A5A;

// A 16-bit pixel buffer with a guard band of padding after every row and guard rows above and
// below, so drawing outside the device context shows up.
struct Canvas {
    static constexpr int kPad = 3;  // pixels of padding after each row
    // Whole rows above and below the visible area; with a width of 40 and kPad of 3 each guard row
    // holds 43 sentinel pixels.
    static constexpr int kGuardRows = 2;
    int w, h;
    std::vector<uint16_t> buf;
    plat::DC dc;

    // The buffer holds (width + kPad) * (height + 2 * kGuardRows) pixels, all set to the sentinel;
    // for 40 by 30 that is 43 * 34 = 1462.
    Canvas(int width, int height, bool is555 = false)
        : w(width), h(height),
          buf(static_cast<size_t>(width + kPad) * (height + 2 * kGuardRows), kSentinel) {
        // pixels points past the top guard rows, so row 0 of the context is buffer row kGuardRows
        // and any write to a negative row lands in guard memory instead of outside the vector.
        dc.pixels = reinterpret_cast<uint8_t*>(buf.data() + (width + kPad) * kGuardRows);
        // The pitch is in bytes and includes the padding, two bytes per 16-bit pixel: a width of
        // 40 gives 86, so the pad pixels sit between consecutive context rows.
        dc.pitch = (width + kPad) * 2;
        dc.width = width;
        dc.height = height;
        dc.is555 = is555;
    }
    // Takes context coordinates; y may run from -kGuardRows up to h + kGuardRows - 1 and x up to w
    // + kPad - 1, which is how the guard pixels are reached.
    uint16_t at(int x, int y) const { return buf[(y + kGuardRows) * (w + kPad) + x]; }
    // Every guard pixel still holds the sentinel.
    bool GuardsIntact() const {
        // Walks the guard rows and pad columns as well, and checks only pixels outside the w by h
        // area; inside pixels may hold anything.
        for (int y = -kGuardRows; y < h + kGuardRows; ++y) {
            for (int x = 0; x < w + kPad; ++x) {
                const bool inside = y >= 0 && y < h && x < w;
                if (!inside && at(x, y) != kSentinel) return false;
            }
        }
        return true;
    }
    // Writes only the visible area, so the guards keep the sentinel and GuardsIntact still holds
    // after a fill.
    void Fill(uint16_t v) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) buf[(y + kGuardRows) * (w + kPad) + x] = v;
    }
    // Ink bounding box of pixels equal to v; false when there are none.
    bool BoxOf(uint16_t v, int* x0, int* y0, int* x1, int* y1) const {
        *x0 = *y0 = 1 << 30;
        *x1 = *y1 = -1;
        // The start values make the first match win every min and max; x1 stays -1 when nothing
        // matches, which is what the return tests.
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (at(x, y) == v) {
                    *x0 = std::min(*x0, x);
                    *y0 = std::min(*y0, y);
                    *x1 = std::max(*x1, x);
                    *y1 = std::max(*y1, y);
                }
            }
        }
        return *x1 >= 0;
    }
};

// Lets unique_ptr free fonts through plat::DeleteFont, so a test that stops at a failed assertion
// still releases its fonts.
struct FontDeleter {
    void operator()(plat::Font* f) const { plat::DeleteFont(f); }
};
using FontPtr = std::unique_ptr<plat::Font, FontDeleter>;

// Returns a null pointer when plat::CreateFont refuses the description; only height, weight,
// italic, underline and the face name are set here.
FontPtr MakeFont(const char* face, int height, int weight = 0, bool italic = false,
                 bool underline = false) {
    plat::LogFont lf;
    lf.height = height;
    lf.weight = weight;
    lf.italic = italic;
    lf.underline = underline;
    plat::CopyFaceName(lf.faceName, face);
    return FontPtr(plat::CreateFont(lf));
}

// The pixels that text draws in a fresh canvas, as a string of 0/1 rows.
std::string InkOf(plat::Font* font, const std::string& text) {
    // A 40 by 30 canvas with the pen at (5, 5) leaves room for short strings, and the zero fill
    // lets white ink stand out: 0x00FFFFFF becomes 0xFFFF in the 5-6-5 layout the canvas uses by
    // default, so each '1' marks an ink pixel.
    Canvas c(40, 30);
    c.Fill(0);
    plat::SelectFont(&c.dc, font);
    // Transparent mode leaves the untouched cell pixels at 0, so the string records only glyph ink
    // and not the background box.
    plat::SetBkMode(&c.dc, plat::BK_TRANSPARENT);
    plat::SetTextColor(&c.dc, 0x00FFFFFF);
    EXPECT_TRUE(plat::TextOut(&c.dc, 5, 5, text.data(), static_cast<int>(text.size())));
    // One line per row, w characters plus a newline each, so two results compare equal only when
    // every pixel of the canvas matches.
    std::string s;
    for (int y = 0; y < c.h; ++y) {
        for (int x = 0; x < c.w; ++x) s += c.at(x, y) == 0xFFFF ? '1' : '0';
        s += '\n';
    }
    return s;
}

// Each case pairs a requested face, weight and italic flag with the family and style fontconfig
// should resolve it to; a thin weight comes back Regular and a heavy one Bold.
TEST(PlatText, FacesResolveThroughFontconfig) {
    struct Case {
        const char* face;
        int weight;
        bool italic;
        const char* family;
        const char* style;
    };
    const Case cases[] = {
        {"Arial", 0, false, "Liberation Sans", "Regular"},
        {"Arial", plat::FW_BOLD, false, "Liberation Sans", "Bold"},
        {"Arial", plat::FW_THIN, false, "Liberation Sans", "Regular"},
        {"Arial", 0, true, "Liberation Sans", "Italic"},
        {"Courier New", 0, false, "Liberation Mono", "Regular"},
        {"Courier New", plat::FW_BOLD, false, "Liberation Mono", "Bold"},
        {"Courier New", plat::FW_HEAVY, false, "Liberation Mono", "Bold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " weight " + std::to_string(c.weight));
        FontPtr f = MakeFont(c.face, 16, c.weight, c.italic);
        ASSERT_NE(f, nullptr);
        EXPECT_STREQ(plat::GetFontFamily(f.get()), c.family);
        EXPECT_STREQ(plat::GetFontStyle(f.get()), c.style);
    }
}

// Read system calls the process has made so far (from /proc/self/io), or -1.
long long ReadCalls() {
    // The syscr line of /proc/self/io counts read system calls; the loop stops at the first line
    // that parses, and n stays -1 when none does.
    FILE* f = std::fopen("/proc/self/io", "r");
    if (!f) return -1;
    long long n = -1;
    char line[128];
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "syscr: %lld", &n) == 1) break;
    std::fclose(f);
    return n;
}

TEST(PlatText, AFaceFileIsReadOnceForAllItsFonts) {
    // The first font of the face reads its file; every later one, of any size, opens the face
    // from the bytes read then.
    FontPtr first = MakeFont("Courier New", 14, plat::FW_BOLD);
    ASSERT_NE(first, nullptr);
    // Two counts taken back to back differ only by what ReadCalls itself costs, so that cost can
    // be allowed for in the final comparison.
    const long long probe = ReadCalls();
    if (probe < 0) GTEST_SKIP() << "no /proc/self/io";
    const long long before = ReadCalls();
    const long long ownReads = before - probe; // reading the count is a read too
    std::vector<FontPtr> more;
    // The heights include 14, the size of the first font; more[2] is that 14-pixel font, drawn
    // against the first one at the end.
    for (int height : {8, 12, 14, 20, 31}) {
        more.push_back(MakeFont("Courier New", height, plat::FW_BOLD));
        ASSERT_NE(more.back(), nullptr);
    }
    // After five more fonts the count may exceed before only by one more ReadCalls cost, so none
    // of them read the face file again.
    EXPECT_EQ(before + ownReads, ReadCalls());
    // Fonts opened from the bytes draw as the first one does.
    EXPECT_EQ(InkOf(first.get(), "Ag"), InkOf(more[2].get(), "Ag"));
}

TEST(PlatText, InvalidDescriptionsAndCallsAreRefused) {
    // Zero, negative and over-maximum heights are each refused with a null font.
    EXPECT_EQ(MakeFont("Arial", 0), nullptr);
    EXPECT_EQ(MakeFont("Arial", -12), nullptr);
    EXPECT_EQ(MakeFont("Arial", plat::MAX_FONT_HEIGHT + 1), nullptr);
    // Only height and a nonzero width are set; the width alone makes CreateFont refuse it.
    plat::LogFont wide;
    wide.height = 16;
    wide.width = 8;
    EXPECT_EQ(plat::CreateFont(wide), nullptr);

    Canvas c(20, 20);
    int32_t cx = 0, cy = 0;
    // A null text pointer or a negative count is refused by measuring and by drawing alike.
    EXPECT_FALSE(plat::GetTextExtent(&c.dc, nullptr, 3, &cx, &cy));
    EXPECT_FALSE(plat::GetTextExtent(&c.dc, "abc", -1, &cx, &cy));
    EXPECT_FALSE(plat::TextOut(&c.dc, 0, 0, nullptr, 3));
    EXPECT_FALSE(plat::TextOut(&c.dc, 0, 0, "abc", -1));
    // An unknown mode value returns 0, and bkMode still reads BK_OPAQUE afterwards.
    EXPECT_EQ(plat::SetBkMode(&c.dc, 7), 0);
    EXPECT_EQ(c.dc.bkMode, plat::BK_OPAQUE);
    // With bitsPerPixel set to 8 on this 16-bit buffer TextOut returns false; GuardsIntact then
    // confirms nothing was written around the context.
    c.dc.bitsPerPixel = 8;
    EXPECT_FALSE(plat::TextOut(&c.dc, 0, 0, "abc", 3));
    EXPECT_TRUE(c.GuardsIntact());
}

TEST(PlatText, FaceNameIsCutToItsField) {
    plat::LogFont lf;
    const std::string longName(40, 'x');
    plat::CopyFaceName(lf.faceName, longName.c_str());
    // A 40-character name is cut to 31 characters and still ends with a terminator, and a short
    // name is copied whole.
    EXPECT_EQ(std::strlen(lf.faceName), 31u);
    plat::CopyFaceName(lf.faceName, "Arial");
    EXPECT_STREQ(lf.faceName, "Arial");
}

TEST(PlatText, ColourRefToPixel) {
    struct Case {
        plat::ColorRef c;
        uint16_t p565, p555;
    };
    // Each channel keeps its top bits: for 0x00101010 every byte is 0x10, giving red 2 << 11,
    // green 4 << 5 and blue 2, that is 0x1082 in 5-6-5, and 2 << 10 | 2 << 5 | 2 = 0x0842 in
    // 5-5-5.
    const Case cases[] = {
        {0x00F8FCF8, 0xFFFF, 0x7FFF},
        {0x00101010, 0x1082, 0x0842},
        {0x000000FF, 0xF800, 0x7C00},  // red sits in the low byte
        {0x0000FF00, 0x07E0, 0x03E0},
        {0x02FF0000, 0x001F, 0x001F},  // palette-relative flag ignored
        {0x00000000, 0x0000, 0x0000},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(plat::ColorRefToPixel16(k.c, false), k.p565) << std::hex << k.c;
        EXPECT_EQ(plat::ColorRefToPixel16(k.c, true), k.p555) << std::hex << k.c;
    }
}

TEST(PlatText, ExtentIsCellHeightBySumOfAdvances) {
    for (int height : {14, 16, 20, 24}) {
        SCOPED_TRACE(height);
        FontPtr f = MakeFont("Courier New", height, plat::FW_BOLD);
        ASSERT_NE(f, nullptr);
        Canvas c(4, 4);
        plat::SelectFont(&c.dc, f.get());
        int32_t cx = -1, cy = -1;
        // An empty string measures 0 wide but still a full cell high, and the cell height equals
        // the requested height.
        ASSERT_TRUE(plat::GetTextExtent(&c.dc, "", 0, &cx, &cy));
        EXPECT_EQ(cx, 0);
        EXPECT_EQ(cy, height);
        // Eleven bytes mixing ASCII with high code-page bytes; each byte measured alone must add
        // up to the whole string's width, so no pair of neighbours changes the spacing.
        const std::string text = "Gr\xFC\xDF" "e, \x80 5!";
        int32_t sum = 0;
        for (char ch : text) {
            int32_t w = 0;
            ASSERT_TRUE(plat::GetTextExtent(&c.dc, &ch, 1, &w, &cy));
            EXPECT_GT(w, 0);
            sum += w;
        }
        ASSERT_TRUE(plat::GetTextExtent(&c.dc, text.data(), static_cast<int>(text.size()), &cx, &cy));
        EXPECT_EQ(cx, sum);
        // The width divides evenly by the 11 bytes, as it must when every glyph has the same
        // advance.
        EXPECT_EQ(cx % static_cast<int32_t>(text.size()), 0);  // a monospaced face
    }
}

TEST(PlatText, OpaqueFillsExactlyTheExtentTransparentKeepsBackground) {
    FontPtr f = MakeFont("Arial", 16);
    ASSERT_NE(f, nullptr);
    const char* text = "Hallo";
    for (bool is555 : {false, true}) {
        SCOPED_TRACE(is555);
        // These are the pixel forms of the red text colour and green background set below, as the
        // ColourRefToPixel cases give them for each layout.
        const uint16_t ink = is555 ? 0x7C00 : 0xF800;  // red
        const uint16_t bk = is555 ? 0x03E0 : 0x07E0;   // green
        for (int mode : {plat::BK_OPAQUE, plat::BK_TRANSPARENT}) {
            Canvas c(80, 40, is555);
            plat::SelectFont(&c.dc, f.get());
            plat::SetTextColor(&c.dc, 0x000000FF);
            plat::SetBkColor(&c.dc, 0x0000FF00);
            plat::SetBkMode(&c.dc, mode);
            int32_t cx = 0, cy = 0;
            ASSERT_TRUE(plat::GetTextExtent(&c.dc, text, 5, &cx, &cy));
            ASSERT_TRUE(plat::TextOut(&c.dc, 7, 9, text, 5));
            int inkCount = 0, bkCount = 0;
            for (int y = 0; y < c.h; ++y) {
                for (int x = 0; x < c.w; ++x) {
                    // The canvas is never filled, so every pixel outside the measured box at (7,
                    // 9) must still hold the sentinel after drawing.
                    const bool inBox = x >= 7 && x < 7 + cx && y >= 9 && y < 9 + cy;
                    const uint16_t p = c.at(x, y);
                    if (!inBox) {
                        ASSERT_EQ(p, kSentinel) << x << "," << y;
                    } else if (mode == plat::BK_OPAQUE) {
                        ASSERT_TRUE(p == ink || p == bk) << x << "," << y;
                    } else {
                        ASSERT_TRUE(p == ink || p == kSentinel) << x << "," << y;
                    }
                    inkCount += p == ink;
                    bkCount += p == bk;
                }
            }
            // More than 20 ink pixels shows the text was actually drawn, not just the box.
            EXPECT_GT(inkCount, 20);
            EXPECT_EQ(bkCount > 0, mode == plat::BK_OPAQUE);
            if (mode == plat::BK_OPAQUE) {
                // Every box pixel is counted once as ink or background, so together they equal the
                // box area.
                EXPECT_EQ(inkCount + bkCount, cx * cy);
            }
            EXPECT_TRUE(c.GuardsIntact());
        }
    }
}

TEST(PlatText, UmlautTextIsDrawnAtItsMeasuredWidth) {
    // Windows-1252 bytes: the ink must stay inside the measured box and reach both of its ends.
    const std::string text = "\xC4rger \xFC" "ber \xD6l";  // "Ärger über Öl"
    for (const char* face : {"Arial", "Courier New"}) {
        SCOPED_TRACE(face);
        FontPtr f = MakeFont(face, 16);
        ASSERT_NE(f, nullptr);
        Canvas c(200, 30);
        c.Fill(0);
        plat::SelectFont(&c.dc, f.get());
        plat::SetBkMode(&c.dc, plat::BK_TRANSPARENT);
        plat::SetTextColor(&c.dc, 0x00FFFFFF);
        int32_t cx = 0, cy = 0;
        ASSERT_TRUE(plat::GetTextExtent(&c.dc, text.data(), static_cast<int>(text.size()), &cx, &cy));
        ASSERT_TRUE(plat::TextOut(&c.dc, 10, 4, text.data(), static_cast<int>(text.size())));
        int x0, y0, x1, y1;
        // Fails the case when nothing was drawn, since the bounds would then be meaningless.
        ASSERT_TRUE(c.BoxOf(0xFFFF, &x0, &y0, &x1, &y1));
        EXPECT_GE(x0, 10);
        EXPECT_LE(x0, 11);            // Ä starts at the pen
        EXPECT_LT(x1, 10 + cx);       // the last glyph ends inside the box
        EXPECT_GE(x1, 10 + cx - 4);   // ... near its right end (l plus its side bearing)
        EXPECT_GE(y0, 4);             // the umlaut dots stay inside the cell
        EXPECT_LT(y1, 4 + cy);
    }
}

TEST(PlatText, InkOfEveryCharacterStaysInsideItsExtentBox) {
    // Overhanging ink (italic slants, the cedilla of "\xC7" below the cell, the dots of "\xCF"
    // past its advance) would make the drawn text wider or taller than measured.
    struct Case {
        int weight;
        bool italic;
    } cases[] = {{0, false}, {700, false}, {0, true}, {700, true}};
    for (const Case& k : cases) {
        // The trace value is the weight plus 1 for italic, so 701 marks bold italic.
        SCOPED_TRACE(k.weight + (k.italic ? 1 : 0));
        FontPtr f = MakeFont("Arial", 16, k.weight, k.italic);
        ASSERT_NE(f, nullptr);
        // Covers every byte above the space; bytes whose glyph draws nothing are skipped below.
        for (int b = 0x21; b < 0x100; ++b) {
            const char ch = static_cast<char>(b);
            // A fresh canvas per byte keeps ink from an earlier glyph out of this one's box.
            Canvas c(60, 40);
            c.Fill(0);
            plat::SelectFont(&c.dc, f.get());
            plat::SetBkMode(&c.dc, plat::BK_TRANSPARENT);
            plat::SetTextColor(&c.dc, 0x00FFFFFF);
            int32_t cx = 0, cy = 0;
            ASSERT_TRUE(plat::GetTextExtent(&c.dc, &ch, 1, &cx, &cy));
            // The pen at (20, 10) leaves 20 pixels to the left and 10 above, so ink that overhangs
            // the cell lands in the visible area where BoxOf can see it.
            ASSERT_TRUE(plat::TextOut(&c.dc, 20, 10, &ch, 1));
            int x0, y0, x1, y1;
            if (!c.BoxOf(0xFFFF, &x0, &y0, &x1, &y1)) continue;  // a blank glyph
            EXPECT_TRUE(x0 >= 20 && x1 < 20 + cx && y0 >= 10 && y1 < 10 + cy) << "byte " << b;
        }
    }
}

TEST(PlatText, Windows1252BytesPickTheirGlyphs) {
    FontPtr f = MakeFont("Arial", 16);
    ASSERT_NE(f, nullptr);
    // Two unassigned bytes must draw the same glyph as each other, and assigned bytes something
    // else.
    const std::string notdef = InkOf(f.get(), "\x81");  // unassigned in Windows-1252
    EXPECT_EQ(InkOf(f.get(), "\x8D"), notdef);
    EXPECT_NE(InkOf(f.get(), "\x80"), notdef);  // euro sign
    EXPECT_NE(InkOf(f.get(), "\x9F"), notdef);  // Y with diaeresis
    // Byte 0xE4 must draw neither the plain letter a nor the glyph of an unassigned byte.
    EXPECT_NE(InkOf(f.get(), "\xE4"), InkOf(f.get(), "a"));
    EXPECT_NE(InkOf(f.get(), "\xE4"), notdef);
}

TEST(PlatText, DrawingIsClippedToTheContext) {
    // Bold and underlined at 24 pixels on a 30 by 24 canvas, so the text and its underline overrun
    // every edge from the spots chosen below.
    FontPtr f = MakeFont("Arial", 24, plat::FW_BOLD, false, true);
    ASSERT_NE(f, nullptr);
    const char* text = "WWW\xC4g_";
    // Spots put the text partly off the top-left, bottom-right and left edges and wholly off to
    // the left or below; opaque mode paints the whole cell, so any unclipped write would hit guard
    // pixels.
    const struct { int x, y; } spots[] = {{-10, -8}, {20, 20}, {-500, 5}, {5, 500}, {-3, 12}};
    for (const auto& s : spots) {
        Canvas c(30, 24);
        plat::SelectFont(&c.dc, f.get());
        plat::SetBkMode(&c.dc, plat::BK_OPAQUE);
        // Text partly or wholly outside the context still counts as drawn.
        EXPECT_TRUE(plat::TextOut(&c.dc, s.x, s.y, text, 6));
        EXPECT_TRUE(c.GuardsIntact()) << s.x << "," << s.y;
    }
}

TEST(PlatText, UnderlineSpansTheExtent) {
    FontPtr plain = MakeFont("Arial", 16);
    FontPtr under = MakeFont("Arial", 16, 0, false, true);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(under, nullptr);
    Canvas c(100, 20);
    c.Fill(0);
    plat::SelectFont(&c.dc, under.get());
    plat::SetBkMode(&c.dc, plat::BK_TRANSPARENT);
    plat::SetTextColor(&c.dc, 0x00FFFFFF);
    int32_t cx = 0, cy = 0;
    ASSERT_TRUE(plat::GetTextExtent(&c.dc, "a b", 3, &cx, &cy));
    ASSERT_TRUE(plat::TextOut(&c.dc, 2, 0, "a b", 3));
    bool fullRow = false;
    // The underline is the only row where every pixel across the extent can be ink, since the
    // space between a and b has no glyph.
    for (int y = 0; y < cy; ++y) {
        int n = 0;
        for (int x = 2; x < 2 + cx; ++x) n += c.at(x, y) == 0xFFFF;
        // A row qualifies only when all cx pixels starting at x = 2 are ink.
        fullRow = fullRow || n == cx;
    }
    EXPECT_TRUE(fullRow);
    EXPECT_NE(InkOf(under.get(), "a b"), InkOf(plain.get(), "a b"));
}

TEST(PlatText, SelectFontReturnsThePreviousAndRefusesDeadFonts) {
    FontPtr a = MakeFont("Arial", 16);
    FontPtr b = MakeFont("Courier New", 20);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    plat::Font* def = plat::GetDefaultFont();
    ASSERT_NE(def, nullptr);
    Canvas c(10, 10);
    int32_t cx = 0, cy = 0;
    // With nothing selected the context measures with the default font, whose cell is 16 pixels
    // high.
    ASSERT_TRUE(plat::GetTextExtent(&c.dc, "x", 1, &cx, &cy));  // nothing selected: the default
    EXPECT_EQ(cy, 16);
    EXPECT_EQ(plat::SelectFont(&c.dc, a.get()), def);
    EXPECT_EQ(plat::SelectFont(&c.dc, b.get()), a.get());
    ASSERT_TRUE(plat::GetTextExtent(&c.dc, "x", 1, &cx, &cy));
    EXPECT_EQ(cy, 20);
    // A null font is refused and returns null; the context keeps b.
    EXPECT_EQ(plat::SelectFont(&c.dc, nullptr), nullptr);  // refused, nothing changes
    EXPECT_EQ(c.dc.font, b.get());
    EXPECT_FALSE(plat::DeleteFont(def));  // the default font stays

    // Deleting the selected font: the context falls back to the default, the dead pointer is
    // refused from then on.
    plat::Font* dead = b.release();
    EXPECT_TRUE(plat::DeleteFont(dead));
    // Deleting the same font again returns false.
    EXPECT_FALSE(plat::DeleteFont(dead));
    ASSERT_TRUE(plat::GetTextExtent(&c.dc, "x", 1, &cx, &cy));
    EXPECT_EQ(cy, 16);
    EXPECT_TRUE(plat::TextOut(&c.dc, 0, 0, "x", 1));
    // After the delete the context holds the default font, which is why selecting a returns def.
    EXPECT_EQ(plat::SelectFont(&c.dc, dead), nullptr);
    EXPECT_EQ(plat::SelectFont(&c.dc, a.get()), def);
}

TEST(PlatText, FontsCanBeMadeOnSeveralThreadsAtOnce) {
    std::vector<std::thread> threads;
    std::vector<int> ok(6, 0);
    for (int i = 0; i < 6; ++i) {
        threads.emplace_back([i, &ok] {
            // Faces alternate between the threads and threads 0 and 3 ask for weight 700, so both
            // faces are opened at the same time.
            FontPtr f = MakeFont(i % 2 ? "Arial" : "Courier New", 12 + i, i % 3 ? 0 : 700);
            Canvas c(60, 30);
            plat::SelectFont(&c.dc, f.get());
            // Each thread writes only its own slot, and the slots are read after every join.
            ok[i] = f != nullptr && plat::TextOut(&c.dc, 1, 1, "Test", 4);
        });
    }
    for (auto& t : threads) t.join();
    for (int v : ok) EXPECT_EQ(v, 1);
}

}  // namespace
