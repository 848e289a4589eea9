/*
 * Checks RECTANGLE blit clipping, the splitting of an area around an inner rectangle, point tests,
 * intersection and signed arithmetic, and CIRCLE overlap, each against a table of hand-worked
 * results. Rectangles are built as x, y, width, height, and EXPECT_EQ compares whole rectangles.
 */
#include "shapes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One ClipBlit row: whether any part is visible, then the expected source rectangle inside the
// blit and the destination relative to the clip's origin, both empty for hidden rows.
struct ClipCase {
    const char* name;
    RECTANGLE blit;
    RECTANGLE clip;
    int visible;
    RECTANGLE src;
    RECTANGLE dst;
};

TEST(ShapesTest, ClipBlitTable)
{
    const RECTANGLE clip(100, 50, 200, 100); // right edge 300, bottom 150
    // Worked row: a blit at x 90 overhangs the clip's left edge at 100 by 10, so the source starts
    // 10 in with width 20 and lands at destination x 0, while its y of 70 sits 20 below the clip's
    // top at 50.
    const ClipCase cases[] = {
        {"inside", {120, 70, 30, 20}, clip, 1, {0, 0, 30, 20}, {20, 20, 30, 20}},
        {"exactly the clip", {100, 50, 200, 100}, clip, 1, {0, 0, 200, 100}, {0, 0, 200, 100}},
        {"overhang left", {90, 70, 30, 20}, clip, 1, {10, 0, 20, 20}, {0, 20, 20, 20}},
        {"overhang top", {120, 40, 30, 20}, clip, 1, {0, 10, 30, 10}, {20, 0, 30, 10}},
        {"overhang left and top", {95, 45, 30, 20}, clip, 1, {5, 5, 25, 15}, {0, 0, 25, 15}},
        {"overhang right", {290, 70, 30, 20}, clip, 1, {0, 0, 10, 20}, {190, 20, 10, 20}},
        {"overhang bottom", {120, 140, 30, 20}, clip, 1, {0, 0, 30, 10}, {20, 90, 30, 10}},
        {"larger on every side", {0, 0, 640, 480}, clip, 1, {100, 50, 200, 100}, {0, 0, 200, 100}},
        {"negative position", {-10, -20, 50, 80}, {0, 0, 640, 480}, 1, {10, 20, 40, 60}, {0, 0, 40, 60}},
        {"touches left edge", {70, 70, 30, 20}, clip, 0, {}, {}},
        {"touches right edge", {300, 70, 30, 20}, clip, 0, {}, {}},
        {"touches top edge", {120, 30, 30, 20}, clip, 0, {}, {}},
        {"touches bottom edge", {120, 150, 30, 20}, clip, 0, {}, {}},
        {"far outside", {400, 300, 30, 20}, clip, 0, {}, {}},
        {"zero-size clip inside the blit", {0, 0, 640, 480}, {10, 10, 0, 0}, 0, {}, {}},
        {"zero-width clip", {0, 0, 640, 480}, {10, 10, 0, 20}, 0, {}, {}},
        {"zero-size blit inside the clip", {150, 70, 0, 0}, clip, 0, {}, {}},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Hidden rows must leave both outputs untouched, and this value shows whether they were
        // written.
        const RECTANGLE sentinel(-1, -1, 7, 7);
        RECTANGLE src = sentinel;
        RECTANGLE dst = sentinel;
        EXPECT_EQ(c.visible, c.blit.ClipBlit(c.clip, &src, &dst));
        if (c.visible) {
            EXPECT_EQ(c.src, src);
            EXPECT_EQ(c.dst, dst);
        } else {
            EXPECT_EQ(sentinel, src);
            EXPECT_EQ(sentinel, dst);
        }
    }
}

TEST(ShapesTest, SubtractPiecesInOrder)
{
    struct Case {
        const char* name;
        RECTANGLE inner;
        std::vector<RECTANGLE> pieces;
    };
    const RECTANGLE area(500, 500, 100, 80); // only the size counts
    // Pieces come top, right, bottom, left, and only non-empty ones are written and counted. Top
    // and bottom span the full width, while the side pieces cover only the inner rectangle's rows.
    // In the middle case the right piece starts at 10 + 30 = 40 and is 100 - 40 = 60 wide.
    const Case cases[] = {
        {"middle: top, right, bottom, left",
         {10, 20, 30, 40},
         {{0, 0, 100, 20}, {40, 20, 60, 40}, {0, 60, 100, 20}, {0, 20, 10, 40}}},
        {"whole area", {0, 0, 100, 80}, {}},
        {"top-left corner: right and bottom", {0, 0, 50, 30}, {{50, 0, 50, 30}, {0, 30, 100, 50}}},
        {"bottom strip: top only", {0, 60, 100, 20}, {{0, 0, 100, 60}}},
        {"right strip: left only", {70, 0, 30, 80}, {{0, 0, 70, 80}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RECTANGLE out[4];
        const int n = area.Subtract(c.inner, out);
        ASSERT_EQ(static_cast<int>(c.pieces.size()), n);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(c.pieces[i], out[i]) << "piece " << i;
    }
}

TEST(ShapesTest, ContainsAndIsInsideDisagreeOnlyOnFarEdges)
{
    // The far edges are x 10 + 30 = 40 and y 20 + 40 = 60. Contains accepts them, but IsInside
    // stops one pixel short.
    const RECTANGLE r(10, 20, 30, 40);
    POINT p;
    struct Case {
        int x, y;
        bool contains, inside;
    };
    const Case cases[] = {
        {10, 20, true, true},   // origin
        {39, 59, true, true},   // last pixel
        {40, 60, true, false},  // far corner
        {40, 30, true, false},  // right edge
        {15, 60, true, false},  // bottom edge
        {9, 30, false, false},  // left of it
        {41, 30, false, false}, // right of the edge
        {15, 19, false, false}, // above
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        p.Set(c.x, c.y);
        EXPECT_EQ(c.contains, r.Contains(c.x, c.y));
        EXPECT_EQ(c.inside, p.IsInside(r));
    }
}

TEST(ShapesTest, IntersectsExcludesSharedEdges)
{
    const RECTANGLE r(0, 0, 10, 10);
    // One pixel of overlap at (9, 9) counts, but rectangles that only meet along an edge do not.
    EXPECT_TRUE(r.Intersects(RECTANGLE(9, 9, 10, 10)));
    EXPECT_FALSE(r.Intersects(RECTANGLE(10, 0, 10, 10)));
    EXPECT_FALSE(r.Intersects(RECTANGLE(0, 10, 10, 10)));
    EXPECT_FALSE(r.Intersects(RECTANGLE(-10, 0, 10, 10)));
}

TEST(ShapesTest, ClipToShrinksAndGoesNegativeWithoutOverlap)
{
    // x runs from -5 to 45 and y from 10 to 60. Clipped to 0..40 and 0..30 that gives x 0, width
    // 40, y 10, height 20.
    RECTANGLE r(-5, 10, 50, 50);
    r.ClipTo(RECTANGLE(0, 0, 40, 30));
    EXPECT_EQ(RECTANGLE(0, 10, 40, 20), r);

    RECTANGLE apart(100, 100, 10, 10);
    apart.ClipTo(RECTANGLE(0, 0, 40, 30));
    // With no overlap the clipped size is zero or negative, read through the signed W and H.
    EXPECT_LE(apart.W(), 0);
    EXPECT_LE(apart.H(), 0);
}

TEST(ShapesTest, SignedArithmetic)
{
    RECTANGLE r(10, 10, 20, 20);
    // Inflate(3, -2) moves each side out by 3 horizontally and in by 2 vertically: x 7, width 26,
    // y 12, height 16.
    r.Inflate(3, -2);
    EXPECT_EQ(RECTANGLE(7, 12, 26, 16), r);

    RECTANGLE c(0, 0, 31, 11);
    // Halves round down: 640/2 - 31/2 = 320 - 15 and 480/2 - 11/2 = 240 - 5.
    c.CentreIn(RECTANGLE(100, 200, 640, 480));
    EXPECT_EQ(100 + 320 - 15, c.x);
    EXPECT_EQ(200 + 240 - 5, c.y);

    // A negative size stored in the unsigned field is read as negative.
    RECTANGLE neg(0, 0, static_cast<uint16_t>(-4), 10);
    EXPECT_FALSE(neg.Contains(1, 1));
    EXPECT_EQ(-4, neg.W());
    // This continues from the inflated r: 7 - 20 = -13 and 12 + 5 = 17.
    r.MoveBy(-20, 5);
    EXPECT_EQ(-13, r.x);
    EXPECT_EQ(17, r.y);
}

TEST(ShapesTest, CircleOverlapsWithoutOverflow)
{
    struct Case {
        CIRCLE a, b;
        bool overlaps;
    };
    // Touching circles count as overlapping: both (10, 0) and (6, 8) are exactly 10 away, the sum
    // of the radii, while (7, 8) lies just beyond. In the last row the centres are 64000 apart and
    // the radii also sum to 64000.
    const Case cases[] = {
        {{0, 0, 5}, {10, 0, 5}, true},    // touching
        {{0, 0, 5}, {11, 0, 5}, false},
        {{0, 0, 5}, {6, 8, 5}, true},     // distance 10
        {{0, 0, 5}, {7, 8, 5}, false},
        // Centres 65535 apart: in 32 bits the square overflows to a negative number.
        {{-32768, -32768, 10}, {32767, 32767, 10}, false},
        {{-32768, 0, 32767}, {32767, 0, 32767}, false},
        {{-32000, 0, 32000}, {32000, 0, 32000}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.overlaps, c.a.Overlaps(c.b)) << c.a.x << "," << c.a.y << " / " << c.b.x << "," << c.b.y;
        // Each pair is checked both ways, so the result must not depend on which circle makes the
        // call.
        EXPECT_EQ(c.overlaps, c.b.Overlaps(c.a));
    }
}

} // namespace
