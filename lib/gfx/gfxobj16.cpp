/*
 * Adds the 16-bit depth's own operations on top of the shared templates: an in-place 565-to-555
 * pixel conversion over raw rows, a copying constructor, a line drawn with per-pixel clipping,
 * colour replacement and text drawn through a device context. The pixel methods read the lock
 * state that GFXOBJ_SURFACE keeps (m_pixels, m_pitch, m_lockW, m_lockH). Convert565To555 and
 * ReplaceColour take and release their own lock when the caller has not begun drawing, and work
 * inside the caller's lock when it has.
 */
#include "gfxobj16.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gfxbase.h"
#include "gfxsys.h"
#include "logsys.h"
#include "text.h"

namespace {

// Reports a failed display call; -1 for the caller to return.
int16_t Report(plat::HRESULT hr)
{
    GFXSYS_DxError(hr);
    return -1;
}

} // namespace

// Four pixels at a time in a 64-bit word (the shifts and masks never carry from one pixel into
// the next), a row's last odd pixels one by one.

void GFXOBJ16_Convert565To555(void* pixels, int32_t pitch, int w, int h)
{
    constexpr uint64_t kRedGreen = 0x7FE07FE07FE07FE0ull;
    constexpr uint64_t kBlue = 0x001F001F001F001Full;
    uint8_t* row = static_cast<uint8_t*>(pixels);
    // Rows advance by pitch bytes, not by 2 * w, so any padding at the end of a row is left alone.
    for (int y = 0; y < h; ++y, row += pitch) {
        int x = 0;
        for (; x + 4 <= w; x += 4) {
            uint64_t v;
            // memcpy loads the word without needing 8-byte alignment of the row.
            std::memcpy(&v, row + 2 * x, 8);
            v = ((v >> 1) & kRedGreen) | (v & kBlue);
            std::memcpy(row + 2 * x, &v, 8);
        }
        uint16_t* p = reinterpret_cast<uint16_t*>(row);
        // The tail goes through the single-pixel function. Example: with w 6, pixels 0..3 are done
        // as one word and pixels 4 and 5 singly.
        for (; x < w; ++x)
            p[x] = GFXOBJ16_Pixel565To555(p[x]);
    }
}

GFXOBJ16_MEMORY::GFXOBJ16_MEMORY(const GFXOBJ16_MEMORY& other) : GFXOBJ_MEMORY()
{
    // Copy does the work; when it fails, the new object is left empty.
    Copy(other);
}

void GFXOBJ16_SURFACE::DrawLine(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint16_t colour)
{
    if (!m_pixels)
        return;
    auto inside = [&](int px, int py) { return px >= 0 && py >= 0 && px < m_lockW && py < m_lockH; };
    // When both endpoints lie inside the rectangular lock, every point between them does too, so
    // the unchecked primitive is used.
    if (inside(x0, y0) && inside(x1, y1)) {
        GFXBASE_Line16(m_pixels, m_pitch, x0, y0, x1, y1, colour);
        return;
    }
    // The same steps as the primitive, with every pixel checked.
    const int dx = std::abs(x1 - x0);
    const int dy = std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    // Bresenham's error term. Each step moves x while error is non-negative and moves y once it is
    // negative, and both may move in one step for a diagonal.
    int error = dx - dy;
    int px = x0, py = y0;
    for (;;) {
        if (inside(px, py))
            GFXBASE_PutPixel16(m_pixels, m_pitch, int16_t(px), int16_t(py), colour);
        if (px == x1 && py == y1)
            break;
        if (error >= 0) {
            px += sx;
            error -= dy;
        }
        if (error < 0) {
            py += sy;
            error += dx;
        }
    }
}

void GFXOBJ16_SURFACE::Convert565To555()
{
    // Converting twice would lose a green bit and shift red into green: once per picture.
    if (m_flags.Get() & GFXOBJ16_IS555)
        return;
    // The lock is only taken and released here when no BeginDraw is already in effect.
    const bool lockHere = !m_pixels;
    if (lockHere && !BeginDraw())
        return;
    GFXOBJ16_Convert565To555(m_pixels, m_pitch, m_lockW, m_lockH);
    if (lockHere)
        EndDraw();
    // The mark is set only after a conversion; when the lock fails, the method returns early
    // without it.
    m_flags.Set(GFXOBJ16_IS555);
}

void GFXOBJ16_SURFACE::ReplaceColour(uint16_t oldColour, uint16_t newColour)
{
    const bool lockHere = !m_pixels;
    if (lockHere && !BeginDraw())
        return;
    for (int row = 0; row < m_lockH; ++row) {
        uint16_t* p = GFXSYS_PixelAddress16(m_pixels, 0, row, m_pitch);
        // Every pixel of the locked area is visited, row by row through the pitch.
        std::replace(p, p + m_lockW, oldColour, newColour);
    }
    if (lockHere)
        EndDraw();
}

int16_t GFXOBJ16_SURFACE::TextOut(int16_t px, int16_t py, plat::ColorRef textColour, plat::ColorRef backColour,
                                  const char* text, uint32_t flags)
{
    if (!m_surface)
        return -1;
    plat::DC* dc = nullptr;
    // The device context obtained here is always given back through ReleaseDC below. With null
    // text it is still taken and released, and the call returns 0.
    plat::HRESULT hr = m_surface->GetDC(&dc);
    if (plat::Failed(hr))
        return Report(hr);
    plat::SetTextColor(dc, textColour);
    plat::SetBkColor(dc, backColour);
    plat::SetBkMode(dc, (flags & GFXOBJ16_TEXT_TRANSPARENT) ? plat::BK_TRANSPARENT : plat::BK_OPAQUE);
    if (text)
        plat::TextOut(dc, px, py, text, static_cast<int>(std::strlen(text)));
    hr = m_surface->ReleaseDC(dc);
    return plat::Failed(hr) ? Report(hr) : 0;
}
