#pragma once
// Shapes of the graphics library: the rectangle that heads every picture and view object (and
// carries the clipping rule of every clipped blit), the point, and the circle.
#include <cstdint>

// x, y, width, height. All arithmetic reads the width and height as signed 16-bit numbers, so a
// rectangle shrunk past nothing (ClipTo without overlap) has a zero or negative size.
class RECTANGLE {
public:
    int16_t x = 0;
    int16_t y = 0;
    uint16_t width = 0;
    uint16_t height = 0;

    RECTANGLE() = default;
    RECTANGLE(int16_t px, int16_t py, uint16_t w, uint16_t h) : x(px), y(py), width(w), height(h) {}
    RECTANGLE(const RECTANGLE&) = default;
    RECTANGLE& operator=(const RECTANGLE&) = default;

    // The size read as signed numbers, as every comparison and sum does.
    int W() const { return static_cast<int16_t>(width); }
    int H() const { return static_cast<int16_t>(height); }
    int Right() const { return x + W(); }
    int Bottom() const { return y + H(); }

    int16_t Set(int16_t px, int16_t py, uint16_t w, uint16_t h);
    void SetFrom(const RECTANGLE& other);
    void SetPosition(int16_t px, int16_t py);
    void SetSize(uint16_t w, uint16_t h);
    void MoveBy(int16_t dx, int16_t dy);
    void Clear();
    // x -= dx, y -= dy, width += 2 dx, height += 2 dy.
    void Inflate(int16_t dx, int16_t dy);
    // Shrinks this rectangle to its overlap with other.
    void ClipTo(const RECTANGLE& other);
    // Places this rectangle in the middle of other.
    void CentreIn(const RECTANGLE& other);
    // Rectangles that only share an edge do not intersect.
    bool Intersects(const RECTANGLE& other) const;
    // The right and bottom edges count as inside.
    bool Contains(int px, int py) const;
    // The parts of the area (0, 0, width, height) not covered by inner, in the order top, right,
    // bottom, left; a piece of zero height (top, bottom) or width (right, left) is left out.
    // Returns how many were written to out.
    int Subtract(const RECTANGLE& inner, RECTANGLE out[4]) const;
    // This rectangle is a blit's destination (position and size). Clips it against clip: src gets
    // the offset into the blitted picture and the visible size, dst the visible part's position
    // relative to clip's origin and the same size. Returns 1 when something is visible, 0 (and
    // leaves src and dst untouched) otherwise.
    int ClipBlit(const RECTANGLE& clip, RECTANGLE* src, RECTANGLE* dst) const;

    bool operator==(const RECTANGLE& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

class POINT {
public:
    int32_t x = 0;
    int32_t y = 0;

    POINT() = default;
    POINT(int32_t px, int32_t py) { POINT::Set(px, py); }
    POINT(const POINT&) = default;
    POINT& operator=(const POINT&) = default;
    virtual ~POINT() = default;

    virtual void Set(int32_t px, int32_t py);
    // The right and bottom edges are outside.
    virtual bool IsInside(RECTANGLE r) const;
};

class CIRCLE {
public:
    int16_t x = 0;
    int16_t y = 0;
    int16_t radius = 0;

    CIRCLE() = default;
    CIRCLE(int16_t px, int16_t py, int16_t r) : x(px), y(py), radius(r) {}

    void Set(int16_t px, int16_t py, int16_t r);
    // True when the centres are no further apart than the sum of the radii.
    bool Overlaps(const CIRCLE& other) const;
};
