/*
 * Checks the 16-bit and 8-bit drawing primitives against memory whose row pitch is larger than the
 * drawn width. Each case draws into a fresh Block16, reads back the set of pixels that hold the
 * drawing colour, and compares it with an exact expected set or with general properties. It then
 * checks that no byte outside the pixel area changed. Lines are drawn in both directions and in
 * all eight octants, shapes are checked by their exact footprint including zero and negative
 * sizes, and the 8-bit functions run on a small byte buffer.
 */
#include "gfxbase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace {

// A 16-bit block with padded rows (pitch well beyond width * 2) and a guard band around it, so
// that code addressing rows by the width, or writing outside the block, shows.
class Block16 {
public:
    // Each row uses kW * 2 = 26 of its 40 bytes, which leaves 14 padding bytes, and kGuard bytes
    // lie before the first row and after the last.
    static constexpr int kW = 13, kH = 11, kPitch = 40, kGuard = 64;
    // Every byte starts as 0xAB, so any byte a primitive writes outside the pixels no longer
    // matches.
    Block16() : mem_(kGuard * 2 + kH * kPitch, 0xAB) {}
    void* base() { return mem_.data() + kGuard; }
    uint16_t At(int x, int y) const
    {
        uint16_t v;
        // The address steps rows by kPitch, not by the width, as the primitives must; memcpy makes
        // the 2-byte read independent of alignment.
        std::memcpy(&v, mem_.data() + kGuard + y * kPitch + 2 * x, 2);
        return v;
    }
    // Every pixel inside the width set to colour, as a set of coordinates.
    std::set<std::pair<int, int>> Written(uint16_t colour) const
    {
        std::set<std::pair<int, int>> s;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (At(x, y) == colour)
                    s.insert({x, y});
        return s;
    }
    // Bytes outside the pixels of the rows (padding and guards) are untouched.
    bool PaddingIntact() const
    {
        for (size_t i = 0; i < mem_.size(); ++i) {
            // off is the position from the first row's start; guard bytes give negative offsets or
            // offsets of kH * kPitch and beyond. For example, i = 64 + 40 + 26 gives off 66,
            // column byte 26, which is padding.
            const long off = static_cast<long>(i) - kGuard;
            const bool inPixels = off >= 0 && off < kH * kPitch && (off % kPitch) < kW * 2;
            if (!inPixels && mem_[i] != 0xAB)
                return false;
        }
        return true;
    }

private:
    std::vector<uint8_t> mem_;
};

using Pixels = std::set<std::pair<int, int>>;

TEST(GfxBaseTest, LineOctantsAndReversedEnds)
{
    struct Case {
        int x0, y0, x1, y1;
        Pixels expected; // empty: only the general checks
    };
    const Case cases[] = {
        {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}}},
        {0, 0, 1, 3, {{0, 0}, {0, 1}, {0, 2}, {1, 3}}},
        {5, 5, 5, 5, {{5, 5}}},
        {2, 4, 8, 4, {{2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4}, {8, 4}}},
        {3, 1, 3, 4, {{3, 1}, {3, 2}, {3, 3}, {3, 4}}},
        {0, 0, 4, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        // the eight octants around (6, 5)
        {6, 5, 12, 7, {}}, {6, 5, 8, 10, {}}, {6, 5, 4, 10, {}}, {6, 5, 0, 7, {}},
        {6, 5, 0, 3, {}}, {6, 5, 4, 0, {}}, {6, 5, 8, 0, {}}, {6, 5, 12, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1);
        Block16 fwd, rev;
        // The same line is drawn into a second block with its ends swapped.
        GFXBASE_Line16(fwd.base(), Block16::kPitch, c.x0, c.y0, c.x1, c.y1, 0x1234);
        GFXBASE_Line16(rev.base(), Block16::kPitch, c.x1, c.y1, c.x0, c.y0, 0x1234);
        const Pixels got = fwd.Written(0x1234);
        EXPECT_TRUE(fwd.PaddingIntact());
        if (!c.expected.empty()) {
            EXPECT_EQ(c.expected, got);
        }
        // Both ends drawn, one pixel per step of the longer axis.
        EXPECT_TRUE(got.count({c.x0, c.y0}));
        EXPECT_TRUE(got.count({c.x1, c.y1}));
        // For (0,0) to (3,1) the major axis is 3, so exactly 4 pixels must be set, one per x step.
        const int major = std::max(std::abs(c.x1 - c.x0), std::abs(c.y1 - c.y0));
        EXPECT_EQ(static_cast<size_t>(major + 1), got.size());
        // The reversed line covers the same number of pixels and the same ends.
        const Pixels back = rev.Written(0x1234);
        // For the reversed line only the count and the ends are compared; the pixels between are
        // not required to match the forward ones.
        EXPECT_EQ(got.size(), back.size());
        EXPECT_TRUE(back.count({c.x0, c.y0}) && back.count({c.x1, c.y1}));
        // Every pixel lies in the bounding box of the two ends.
        for (const auto& [x, y] : got) {
            EXPECT_GE(x, std::min(c.x0, c.x1));
            EXPECT_LE(x, std::max(c.x0, c.x1));
            EXPECT_GE(y, std::min(c.y0, c.y1));
            EXPECT_LE(y, std::max(c.y0, c.y1));
        }
    }
}

TEST(GfxBaseTest, ShapesWriteExactlyTheirPixels)
{
    // Builds the set of w by h pixels with top-left (x, y); a w or h of 0 gives an empty set.
    auto rect = [](int x, int y, int w, int h) {
        Pixels s;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                s.insert({x + i, y + j});
        return s;
    };
    struct Case {
        const char* name;
        // Captureless lambdas convert to this plain function pointer, so each case carries its own
        // draw call.
        void (*draw)(void*);
        Pixels expected;
    };
    const Case cases[] = {
        {"pixel", [](void* b) { GFXBASE_PutPixel16(b, Block16::kPitch, 12, 10, 7); }, {{12, 10}}},
        {"hline", [](void* b) { GFXBASE_HLine16(b, Block16::kPitch, 2, 3, 4, 7); }, rect(2, 3, 4, 1)},
        {"vline", [](void* b) { GFXBASE_VLine16(b, Block16::kPitch, 2, 3, 4, 7); }, rect(2, 3, 1, 4)},
        {"hline length 0", [](void* b) { GFXBASE_HLine16(b, Block16::kPitch, 2, 3, 0, 7); }, {}},
        {"vline length -3", [](void* b) { GFXBASE_VLine16(b, Block16::kPitch, 2, 3, -3, 7); }, {}},
        {"filled", [](void* b) { GFXBASE_FilledRect16(b, Block16::kPitch, 1, 2, 12, 9, 7); }, rect(1, 2, 12, 9)},
        {"filled height 0", [](void* b) { GFXBASE_FilledRect16(b, Block16::kPitch, 1, 2, 5, 0, 7); }, {}},
        {"outline", [](void* b) { GFXBASE_Rect16(b, Block16::kPitch, 1, 1, 4, 3, 7); },
         {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {1, 2}, {4, 2}, {1, 3}, {2, 3}, {3, 3}, {4, 3}}},
        {"outline height 1", [](void* b) { GFXBASE_Rect16(b, Block16::kPitch, 1, 1, 4, 1, 7); }, rect(1, 1, 4, 1)},
        {"outline width 0", [](void* b) { GFXBASE_Rect16(b, Block16::kPitch, 1, 1, 0, 5, 7); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Block16 b;
        c.draw(b.base());
        // The comparison is exact, so an empty expected set means a zero or negative size must
        // write nothing at all.
        EXPECT_EQ(c.expected, b.Written(7));
        EXPECT_TRUE(b.PaddingIntact());
    }
}

TEST(GfxBaseTest, BevelCoversOneMoreThanItsSize)
{
    Block16 b;
    // The 4 by 3 box at (1,1) gets topLeft on its top row and left column, and bottomRight one
    // pixel past its size: row y = 4 from x = 2, and column x = 5 from y = 2. Neither one reaches
    // the corner (5,4).
    GFXBASE_Bevel16(b.base(), Block16::kPitch, 1, 1, 4, 3, /*bottomRight*/ 2, /*topLeft*/ 9);
    EXPECT_EQ((Pixels{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {1, 2}, {1, 3}}), b.Written(9));
    EXPECT_EQ((Pixels{{2, 4}, {3, 4}, {4, 4}, {5, 2}, {5, 3}}), b.Written(2));
    EXPECT_TRUE(b.PaddingIntact());
}

TEST(GfxBaseTest, PaddedPitchAddressingRoundTrips)
{
    Block16 b;
    for (int y = 0; y < Block16::kH; ++y)
        for (int x = 0; x < Block16::kW; ++x)
            GFXBASE_PutPixel16(b.base(), Block16::kPitch, x, y, static_cast<uint16_t>(y * 100 + x));
    for (int y = 0; y < Block16::kH; ++y)
        for (int x = 0; x < Block16::kW; ++x)
            ASSERT_EQ(y * 100 + x, GFXBASE_GetPixel16(b.base(), Block16::kPitch, x, y));
    EXPECT_TRUE(b.PaddingIntact());

    // The 8-bit twins address bytes by the same pitch.
    std::vector<uint8_t> m(7 * 10, 0);
    GFXBASE_FilledRect8(m.data(), 10, 1, 1, 5, 5, 3);
    // The 7 by 7 outline surrounds the filled box, which spans 1 to 5 on both axes, so (6,6) reads
    // 4 and (5,5) still reads 3.
    GFXBASE_Rect8(m.data(), 10, 0, 0, 7, 7, 4);
    GFXBASE_PutPixel8(m.data(), 10, 3, 3, 5);
    EXPECT_EQ(4, GFXBASE_GetPixel8(m.data(), 10, 6, 6));
    EXPECT_EQ(3, GFXBASE_GetPixel8(m.data(), 10, 5, 5));
    EXPECT_EQ(5, GFXBASE_GetPixel8(m.data(), 10, 3, 3));
    EXPECT_EQ(0, m[7]); // padding byte of row 0
    // With bottomRight 1 and topLeft 2, (1,4) lies on the left column and (5,4) on the column one
    // past the width; (5,0) is above the bevel and keeps the outline's 4.
    GFXBASE_Bevel8(m.data(), 10, 1, 1, 4, 4, 1, 2);
    EXPECT_EQ(2, GFXBASE_GetPixel8(m.data(), 10, 1, 4));
    EXPECT_EQ(1, GFXBASE_GetPixel8(m.data(), 10, 5, 4));
    EXPECT_EQ(4, GFXBASE_GetPixel8(m.data(), 10, 5, 0)); // corner outside the frame stays
}

} // namespace
