/*
 * Rectangle arithmetic widens to int, reads the size as signed 16-bit and narrows results back
 * with S16 and U16, so sums wrap as 16-bit values. ClipBlit combines Intersects with per-edge min
 * and max to split a blit into a source offset and a destination offset, which the sprite and view
 * code pass straight to unclipped blits.
 */
#include "shapes.h"

#include <algorithm>

namespace {

// Stores an int back into a 16-bit field the way the 16-bit arithmetic would.
inline int16_t S16(int v) { return static_cast<int16_t>(v); }
inline uint16_t U16(int v) { return static_cast<uint16_t>(v); }

} // namespace

int16_t RECTANGLE::Set(int16_t px, int16_t py, uint16_t w, uint16_t h)
{
    x = px;
    y = py;
    width = w;
    height = h;
    return 0;
}

void RECTANGLE::SetFrom(const RECTANGLE& other) { *this = other; }

void RECTANGLE::SetPosition(int16_t px, int16_t py)
{
    x = px;
    y = py;
}

void RECTANGLE::SetSize(uint16_t w, uint16_t h)
{
    width = w;
    height = h;
}

void RECTANGLE::MoveBy(int16_t dx, int16_t dy)
{
    x = S16(x + dx);
    y = S16(y + dy);
}

void RECTANGLE::Clear() { x = y = 0, width = height = 0; }

void RECTANGLE::Inflate(int16_t dx, int16_t dy)
{
    x = S16(x - dx);
    y = S16(y - dy);
    // Example: (10, 10, 20, 20) inflated by 2, 3 becomes (8, 7, 24, 26). Negative amounts shrink
    // it, and a size driven below zero wraps and then reads as negative.
    width = U16(W() + 2 * dx);
    height = U16(H() + 2 * dy);
}

void RECTANGLE::ClipTo(const RECTANGLE& other)
{
    int w = W();
    int h = H();
    // Example: (0, 0, 100, 50) clipped to (20, 10, 30, 30) becomes (20, 10, 80, 40) after the left
    // and top steps, and the right and bottom steps cut it to 30 by 30. Without overlap, (0, 0,
    // 10, 10) against (20, 20, 5, 5) ends at (20, 20) with size -10 by -10.
    if (x < other.x) {
        w -= other.x - x;
        x = other.x;
    }
    if (y < other.y) {
        h -= other.y - y;
        y = other.y;
    }
    if (x + w > other.Right())
        w = other.Right() - x;
    if (y + h > other.Bottom())
        h = other.Bottom() - y;
    width = U16(w);
    height = U16(h);
}

void RECTANGLE::CentreIn(const RECTANGLE& other)
{
    // The halves round down. Example: a 30 by 21 rectangle in (10, 10, 100, 50) lands at 10 + 50 -
    // 15 = 45 and 10 + 25 - 10 = 25.
    x = S16(other.x + (other.W() >> 1) - (W() >> 1));
    y = S16(other.y + (other.H() >> 1) - (H() >> 1));
}

bool RECTANGLE::Intersects(const RECTANGLE& other) const
{
    return other.x < Right() && x < other.Right() && other.y < Bottom() && y < other.Bottom();
}

bool RECTANGLE::Contains(int px, int py) const
{
    return x <= px && px <= Right() && y <= py && py <= Bottom();
}

int RECTANGLE::Subtract(const RECTANGLE& inner, RECTANGLE out[4]) const
{
    const int w = W();
    const int h = H();
    const int ix = inner.x;
    const int iy = inner.y;
    const int ir = inner.Right();
    const int ib = inner.Bottom();
    int n = 0;
    // Inner is given in this area's frame, and each piece is tested only for a size of zero.
    // Example: a 100 by 80 area with inner (10, 20, 30, 40) gives (0, 0, 100, 20), (40, 20, 60,
    // 40), (0, 60, 100, 20) and (0, 20, 10, 40).
    if (iy != 0)
        out[n++] = RECTANGLE(0, 0, U16(w), U16(iy));
    if (w - ir != 0)
        out[n++] = RECTANGLE(S16(ir), S16(iy), U16(w - ir), inner.height);
    if (h - ib != 0)
        out[n++] = RECTANGLE(0, S16(ib), U16(w), U16(h - ib));
    if (ix != 0)
        out[n++] = RECTANGLE(0, S16(iy), U16(ix), inner.height);
    return n;
}

int RECTANGLE::ClipBlit(const RECTANGLE& clip, RECTANGLE* src, RECTANGLE* dst) const
{
    if (!Intersects(clip))
        return 0;
    // Example: destination (-5, 10, 20, 20) in clip (0, 0, 100, 100) gives visW 15 and visH 20, so
    // src is (5, 0, 15, 20) and dst is (0, 10, 15, 20).
    const int visW = std::min(Right(), clip.Right()) - std::max<int>(x, clip.x);
    const int visH = std::min(Bottom(), clip.Bottom()) - std::max<int>(y, clip.y);
    // A zero-size clip (or blit) can pass the intersection test at a single edge point; nothing of
    // it is visible, and a "visible" part of size 0 would only mislead the caller.
    if (visW <= 0 || visH <= 0)
        return 0;
    if (src)
        src->Set(S16(std::max(clip.x - x, 0)), S16(std::max(clip.y - y, 0)), U16(visW), U16(visH));
    if (dst)
        dst->Set(S16(std::max(x - clip.x, 0)), S16(std::max(y - clip.y, 0)), U16(visW), U16(visH));
    return 1;
}

void POINT::Set(int32_t px, int32_t py)
{
    x = px;
    y = py;
}

bool POINT::IsInside(RECTANGLE r) const
{
    return x >= r.x && y >= r.y && x < r.Right() && y < r.Bottom();
}

void CIRCLE::Set(int16_t px, int16_t py, int16_t r)
{
    x = px;
    y = py;
    radius = r;
}

bool CIRCLE::Overlaps(const CIRCLE& other) const
{
    // Centres up to 65535 apart: the squares need more than 32 bits.
    const int64_t dx = int64_t(x) - other.x;
    const int64_t dy = int64_t(y) - other.y;
    const int64_t r = int64_t(radius) + other.radius;
    // Touching circles count: (0, 0) with radius 3 and (6, 8) with radius 7 give 100 <= 100.
    return dx * dx + dy * dy <= r * r;
}
