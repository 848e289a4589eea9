#include "gfxobj16.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "blfile.h"
#include "blmem.h"
#include "file.h"
#include "gfxbase.h"
#include "gfxsys.h"
#include "logsys.h"
#include "text.h"

namespace {

plat::Rect MakeRect(int left, int top, int width, int height)
{
    plat::Rect r;
    r.left = left;
    r.top = top;
    r.right = left + width;
    r.bottom = top + height;
    return r;
}

// Reports a failed display call; -1 for the caller to return.
int16_t Report(plat::HRESULT hr)
{
    GFXSYS_DxError(hr);
    return -1;
}

// Reads a whole picture file into a new tracked buffer; null (with a log line) when it cannot.
uint8_t* LoadWholeFile(const char* path, uint32_t* bytes)
{
    uint8_t* buffer = GFXSYS_LoadPictureFile(path, bytes);
    if (!buffer)
        LOG_Write(nullptr, LOG_ERROR, "GFXOBJ16: Cannot load picture %s.", path ? path : "(null)");
    return buffer;
}

} // namespace

// Both pixel loops below work on four pixels at a time in a 64-bit word (the shifts and masks
// never carry from one pixel into the next) and finish a row's odd pixels one by one.

void GFXOBJ16_Convert565To555(void* pixels, int32_t pitch, int w, int h)
{
    constexpr uint64_t kRedGreen = 0x7FE07FE07FE07FE0ull;
    constexpr uint64_t kBlue = 0x001F001F001F001Full;
    uint8_t* row = static_cast<uint8_t*>(pixels);
    for (int y = 0; y < h; ++y, row += pitch) {
        int x = 0;
        for (; x + 4 <= w; x += 4) {
            uint64_t v;
            std::memcpy(&v, row + 2 * x, 8);
            v = ((v >> 1) & kRedGreen) | (v & kBlue);
            std::memcpy(row + 2 * x, &v, 8);
        }
        uint16_t* p = reinterpret_cast<uint16_t*>(row);
        for (; x < w; ++x)
            p[x] = GFXOBJ16_Pixel565To555(p[x]);
    }
}

// =============================================================================================
// Memory image

GFXOBJ16_MEMORY::GFXOBJ16_MEMORY() { Reset(); }

GFXOBJ16_MEMORY::GFXOBJ16_MEMORY(const GFXOBJ16_MEMORY& other) : RECTANGLE()
{
    Reset();
    Copy(other);
}

GFXOBJ16_MEMORY::~GFXOBJ16_MEMORY() { Free(); }

void GFXOBJ16_MEMORY::Reset()
{
    m_buffer = nullptr;
    Clear();
    m_flags.Assign(GFXOBJ16_EMPTY);
}

void GFXOBJ16_MEMORY::Free()
{
    if (m_buffer)
        BL_FREEMEM(m_buffer);
    Reset();
}

int16_t GFXOBJ16_MEMORY::Attach(uint8_t* buffer, uint32_t bytes)
{
    if (GFXSYS_CheckPicture(buffer, bytes, 2, "buffer") != 0) {
        Reset();
        return -1;
    }
    PICTURE_HEADER h;
    GFXSYS_ReadPictureHeader(buffer, &h);
    m_buffer = buffer;
    RECTANGLE::Set(static_cast<int16_t>(h.x), static_cast<int16_t>(h.y), h.width, h.height);
    m_flags.Assign(GFXOBJ16_CREATED);
    return 0;
}

int16_t GFXOBJ16_MEMORY::Create(int16_t px, int16_t py, uint16_t w, uint16_t h)
{
    Free();
    uint8_t* buffer = GFXSYS_AllocPicture16(w, h);
    if (!buffer) {
        LOG_Write(nullptr, LOG_ERROR, "GFXOBJ16: Cannot create a %ux%u picture.", w, h);
        return -1;
    }
    std::memset(buffer + GFXSYS_PICTURE_HEADER_SIZE, 0, GFXSYS_PictureBytes(buffer) - GFXSYS_PICTURE_HEADER_SIZE);
    m_buffer = buffer;
    RECTANGLE::Set(px, py, w, h);
    m_flags.Assign(GFXOBJ16_CREATED);
    return 0;
}

int16_t GFXOBJ16_MEMORY::LoadPicture(const char* path)
{
    Free();
    uint32_t bytes = 0;
    uint8_t* buffer = LoadWholeFile(path, &bytes);
    if (!buffer)
        return -1;
    if (GFXSYS_CheckPicture(buffer, bytes, 2, path) != 0 || Attach(buffer, bytes) != 0) {
        BL_FREEMEM(buffer);
        Reset();
        return -1;
    }
    return 0;
}

int16_t GFXOBJ16_MEMORY::Copy(const GFXOBJ16_MEMORY& other)
{
    if (&other == this)
        return 0;
    Free();
    if (!other.m_buffer)
        return -1;
    const uint32_t bytes = GFXSYS_PictureBytes(other.m_buffer);
    uint8_t* buffer = static_cast<uint8_t*>(BL_GETMEM(bytes));
    if (!buffer) {
        LOG_Write(nullptr, LOG_ERROR, "GFXOBJ16: Cannot copy a picture of %u bytes.", bytes);
        return -1;
    }
    std::memcpy(buffer, other.m_buffer, bytes);
    m_buffer = buffer;
    RECTANGLE::SetFrom(other);
    m_flags = other.m_flags;
    return 0;
}

int16_t GFXOBJ16_MEMORY::Resize(uint16_t w, uint16_t h)
{
    const int16_t px = x;
    const int16_t py = y;
    // The old buffer goes first; when the new one cannot be had the image is empty, so nothing
    // is left that a later Free would release a second time.
    Free();
    uint8_t* buffer = GFXSYS_AllocPicture16(w, h);
    if (!buffer) {
        LOG_Write(nullptr, LOG_ERROR, "GFXOBJ16: Cannot resize a picture to %ux%u.", w, h);
        return -1;
    }
    m_buffer = buffer;
    RECTANGLE::Set(px, py, w, h);
    m_flags.Assign(GFXOBJ16_CREATED);
    return 0;
}

uint16_t GFXOBJ16_MEMORY::GetPitch() const
{
    if (!m_buffer)
        return 0;
    PICTURE_HEADER h;
    GFXSYS_ReadPictureHeader(m_buffer, &h);
    return h.pitch;
}

uint16_t* GFXOBJ16_MEMORY::GetPixels() const
{
    return m_buffer ? reinterpret_cast<uint16_t*>(m_buffer + GFXSYS_PICTURE_HEADER_SIZE) : nullptr;
}

void GFXOBJ16_MEMORY::FillRect(const RECTANGLE& r, uint16_t colour)
{
    if (!m_buffer)
        return;
    PICTURE_HEADER h;
    GFXSYS_ReadPictureHeader(m_buffer, &h);
    RECTANGLE area = r;
    area.ClipTo(RECTANGLE(0, 0, h.width, h.height));
    if (area.W() <= 0 || area.H() <= 0)
        return;
    for (int row = 0; row < area.H(); ++row) {
        uint16_t* p = GFXSYS_PixelAddress16(GetPixels(), area.x, area.y + row, h.pitch);
        std::fill(p, p + area.W(), colour);
    }
}

void GFXOBJ16_MEMORY::Fill(uint16_t colour)
{
    if (m_buffer)
        FillRect(RECTANGLE(0, 0, width, height), colour);
}

int16_t GFXOBJ16_MEMORY::BlitToSurface(int16_t sx, int16_t sy, uint16_t w, uint16_t h, int16_t dx, int16_t dy,
                                       const RECTANGLE* clip, plat::Surface* target, uint32_t flags)
{
    if (!m_buffer || !target)
        return -1;
    PICTURE_HEADER ph;
    GFXSYS_ReadPictureHeader(m_buffer, &ph);
    int srcX = sx, srcY = sy;
    int bw = w ? w : ph.width;
    int bh = h ? h : ph.height;
    plat::Rect dst;
    if (!(flags & GFXOBJ16_BLIT_NOCLIP)) {
        if (!clip) {
            LOG_Write(nullptr, LOG_ERROR, "GFXOBJ16: Clipped blit without a clip rectangle.");
            return -1;
        }
        RECTANGLE srcPart, dstPart;
        if (!RECTANGLE(dx, dy, uint16_t(bw), uint16_t(bh)).ClipBlit(*clip, &srcPart, &dstPart))
            return 0;
        srcX += srcPart.x;
        srcY += srcPart.y;
        bw = srcPart.W();
        bh = srcPart.H();
        dst = MakeRect(clip->x + dstPart.x, clip->y + dstPart.y, bw, bh);
    } else {
        dst = MakeRect(dx, dy, bw, bh);
    }
    // Only pixels of the picture are read.
    if (srcX < 0 || srcY < 0 || srcX + bw > ph.width || srcY + bh > ph.height) {
        LOG_Write(nullptr, LOG_ERROR, "GFXOBJ16: Blit of %d,%d %dx%d outside a %ux%u picture.", srcX, srcY, bw, bh,
                  ph.width, ph.height);
        return -1;
    }
    plat::SurfaceDesc desc;
    plat::HRESULT hr = target->Lock(&dst, &desc, plat::DDLOCK_WAIT);
    if (plat::Failed(hr))
        return Report(hr);
    const uint8_t* src = m_buffer + GFXSYS_PICTURE_HEADER_SIZE + 2 * srcX + srcY * ph.pitch;
    uint8_t* out = static_cast<uint8_t*>(desc.surface);
    const size_t rowBytes = size_t(bw) * 2;
    if (flags & GFXOBJ16_BLIT_KEY) {
        // Pixels of value 0 leave the destination as it is.
        plat::CopyKeyedRows(out, size_t(desc.pitch), src, size_t(ph.pitch), bw, bh, 0, 0);
    } else {
        for (int row = 0; row < bh; ++row, src += ph.pitch, out += desc.pitch)
            std::memcpy(out, src, rowBytes);
    }
    hr = target->Unlock(desc.surface);
    if (plat::Failed(hr))
        return Report(hr);
    return 0;
}

int16_t GFXOBJ16_MEMORY::BlitAll(plat::Surface* target, uint32_t flags)
{
    const int16_t dx = (flags & GFXOBJ16_BLIT_ORIGIN) ? 0 : x;
    const int16_t dy = (flags & GFXOBJ16_BLIT_ORIGIN) ? 0 : y;
    return BlitToSurface(0, 0, 0, 0, dx, dy, nullptr, target, GFXOBJ16_BLIT_NOCLIP);
}

plat::Surface* GFXOBJ16_MEMORY::CreateSurface(uint16_t memFlags)
{
    if (!m_buffer)
        return nullptr;
    PICTURE_HEADER h;
    GFXSYS_ReadPictureHeader(m_buffer, &h);
    plat::Surface* surface = GFXSYS_CreateSurface(h.width, h.height, memFlags);
    if (!surface)
        return nullptr;
    if (BlitAll(surface, GFXOBJ16_BLIT_ORIGIN) != 0) {
        surface->Release();
        return nullptr;
    }
    return surface;
}

// =============================================================================================
// Surface image

GFXOBJ16_SURFACE::GFXOBJ16_SURFACE() { Reset(); }

GFXOBJ16_SURFACE::~GFXOBJ16_SURFACE() { Free(); }

void GFXOBJ16_SURFACE::Reset()
{
    m_surface = nullptr;
    m_pitch = 0;
    m_pixels = nullptr;
    m_lockW = m_lockH = 0;
    RECTANGLE::Clear();
    m_flags.Assign(GFXOBJ16_EMPTY);
}

void GFXOBJ16_SURFACE::Free()
{
    if (m_surface && (m_flags.Get() & GFXOBJ16_OWNS)) {
        if (m_pixels)
            m_surface->Unlock(m_pixels);
        m_surface->Release();
        m_flags.Clear(GFXOBJ16_OWNS);
    }
    Reset();
}

int16_t GFXOBJ16_SURFACE::Adopt(plat::Surface* surface, uint16_t w, uint16_t h, uint32_t flags)
{
    m_surface = surface;
    m_pixels = nullptr;
    width = w;
    height = h;
    m_flags.Assign(flags);
    m_pitch = QueryPitch();
    return 0;
}

void GFXOBJ16_SURFACE::AttachSurface(plat::Surface* surface, uint16_t w, uint16_t h, uint32_t flags)
{
    Reset();
    m_surface = surface;
    width = w;
    height = h;
    m_flags.Assign(flags);
    // The pitch is read when the screen is first locked for drawing.
}

int16_t GFXOBJ16_SURFACE::Create(int16_t px, int16_t py, uint16_t w, uint16_t h, uint16_t memFlags)
{
    Free();
    plat::Surface* surface = GFXSYS_CreateSurface(w, h, memFlags);
    if (!surface)
        return -1;
    Adopt(surface, w, h, GFXOBJ16_CREATED);
    SetPosition(px, py);
    return 0;
}

int16_t GFXOBJ16_SURFACE::LoadPicture(const char* path, uint16_t memFlags)
{
    Free();
    GFXOBJ16_MEMORY picture;
    if (picture.LoadPicture(path) != 0)
        return -1;
    return CreateFromMemory(picture, memFlags);
}

int16_t GFXOBJ16_SURFACE::CreateFromPicture(const uint8_t* picture, uint32_t bytes, uint16_t memFlags)
{
    Free();
    GFXOBJ16_MEMORY borrowed;
    // The buffer stays the caller's: it is only read, and handed back before the image goes.
    if (borrowed.Attach(const_cast<uint8_t*>(picture), bytes) != 0)
        return -1;
    const int16_t result = CreateFromMemory(borrowed, memFlags);
    borrowed.SetBuffer(nullptr);
    return result;
}

int16_t GFXOBJ16_SURFACE::CreateFromMemory(const GFXOBJ16_MEMORY& source, uint16_t memFlags)
{
    Free();
    plat::Surface* surface = const_cast<GFXOBJ16_MEMORY&>(source).CreateSurface(memFlags);
    if (!surface)
        return -1;
    PICTURE_HEADER h;
    GFXSYS_ReadPictureHeader(source.GetBuffer(), &h);
    Adopt(surface, h.width, h.height, (source.GetFlags() & ~GFXOBJ16_IS555) | GFXOBJ16_OWNS | GFXOBJ16_16BIT);
    SetPosition(source.x, source.y);
    return 0;
}

int16_t GFXOBJ16_SURFACE::Duplicate(const GFXOBJ16_SURFACE& source, uint16_t memFlags)
{
    if (&source == this || !source.m_surface)
        return -1;
    Free();
    plat::Surface* surface = GFXSYS_CreateSurface(source.width, source.height, memFlags);
    if (!surface)
        return -1;
    const plat::Rect all = MakeRect(0, 0, source.width, source.height);
    const plat::HRESULT hr = surface->Blt(&all, source.m_surface, &all, plat::DDBLT_WAIT, nullptr);
    if (plat::Failed(hr)) {
        surface->Release();
        return Report(hr);
    }
    Adopt(surface, source.width, source.height, source.GetFlags() | GFXOBJ16_OWNS | GFXOBJ16_16BIT);
    SetPosition(source.x, source.y);
    return 0;
}

int16_t GFXOBJ16_SURFACE::Recreate(uint16_t w, uint16_t h)
{
    const int16_t px = x;
    const int16_t py = y;
    // The old surface goes first; when the new one cannot be made the image is empty rather than
    // holding a released surface that a later Free would release again.
    Free();
    plat::Surface* surface = GFXSYS_CreateSurface(w, h, GFXSYS_MEM_SYSTEM);
    if (!surface)
        return -1;
    Adopt(surface, w, h, GFXOBJ16_CREATED);
    SetPosition(px, py);
    return 0;
}

uint16_t GFXOBJ16_SURFACE::QueryPitch()
{
    if (!m_surface)
        return 0;
    plat::SurfaceDesc desc;
    plat::HRESULT hr = m_surface->Lock(nullptr, &desc, plat::DDLOCK_WAIT);
    if (plat::Failed(hr)) {
        GFXSYS_DxError(hr);
        return 0;
    }
    m_surface->Unlock(desc.surface);
    return static_cast<uint16_t>(desc.pitch);
}

uint16_t* GFXOBJ16_SURFACE::Lock()
{
    if (!m_surface)
        return nullptr;
    plat::SurfaceDesc desc;
    const plat::HRESULT hr = m_surface->Lock(nullptr, &desc, plat::DDLOCK_WAIT);
    if (plat::Failed(hr)) {
        GFXSYS_DxError(hr);
        return nullptr;
    }
    return static_cast<uint16_t*>(desc.surface);
}

void GFXOBJ16_SURFACE::Unlock(void* pointer)
{
    if (!m_surface)
        return;
    const plat::HRESULT hr = m_surface->Unlock(pointer);
    if (plat::Failed(hr))
        GFXSYS_DxError(hr);
}

bool GFXOBJ16_SURFACE::BeginDraw()
{
    if (m_pixels)
        return true;
    if (!m_surface)
        return false;
    plat::SurfaceDesc desc;
    const plat::HRESULT hr = m_surface->Lock(nullptr, &desc, plat::DDLOCK_WAIT);
    if (plat::Failed(hr)) {
        GFXSYS_DxError(hr);
        return false;
    }
    m_pitch = static_cast<uint16_t>(desc.pitch);
    m_pixels = static_cast<uint16_t*>(desc.surface);
    m_lockW = static_cast<int>(desc.width);
    m_lockH = static_cast<int>(desc.height);
    return true;
}

void GFXOBJ16_SURFACE::EndDraw()
{
    if (!m_pixels)
        return;
    Unlock(m_pixels);
    m_pixels = nullptr;
}

// The pixel primitives write unclipped; everything drawn through the image is clipped here to the
// locked surface's size first.

bool GFXOBJ16_SURFACE::ClipRow(int& px, int py, int& length) const
{
    if (!m_pixels || py < 0 || py >= m_lockH)
        return false;
    const int x0 = std::max(px, 0);
    const int x1 = std::min(px + length, m_lockW);
    if (x1 <= x0)
        return false;
    px = x0;
    length = x1 - x0;
    return true;
}

void GFXOBJ16_SURFACE::DrawPixel(int16_t px, int16_t py, uint16_t colour)
{
    if (m_pixels && px >= 0 && py >= 0 && px < m_lockW && py < m_lockH)
        GFXBASE_PutPixel16(m_pixels, m_pitch, px, py, colour);
}

uint16_t GFXOBJ16_SURFACE::ReadPixel(int16_t px, int16_t py) const
{
    if (m_pixels && px >= 0 && py >= 0 && px < m_lockW && py < m_lockH)
        return GFXBASE_GetPixel16(m_pixels, m_pitch, px, py);
    return 0;
}

void GFXOBJ16_SURFACE::DrawHLine(int16_t px, int16_t py, int16_t length, uint16_t colour)
{
    int x0 = px;
    int len = length;
    if (ClipRow(x0, py, len))
        GFXBASE_HLine16(m_pixels, m_pitch, int16_t(x0), py, int16_t(len), colour);
}

void GFXOBJ16_SURFACE::DrawVLine(int16_t px, int16_t py, int16_t length, uint16_t colour)
{
    if (!m_pixels || px < 0 || px >= m_lockW)
        return;
    const int y0 = std::max<int>(py, 0);
    const int y1 = std::min<int>(py + length, m_lockH);
    if (y1 > y0)
        GFXBASE_VLine16(m_pixels, m_pitch, px, int16_t(y0), int16_t(y1 - y0), colour);
}

void GFXOBJ16_SURFACE::DrawRect(int16_t px, int16_t py, int16_t w, int16_t h, uint16_t colour)
{
    if (w <= 0 || h <= 0)
        return;
    // Piece by piece, so that each side is clipped on its own, as the primitive draws it.
    DrawHLine(px, py, w, colour);
    DrawVLine(px, int16_t(py + 1), int16_t(h - 2), colour);
    DrawHLine(px, int16_t(py + h - 1), w, colour);
    DrawVLine(int16_t(px + w - 1), int16_t(py + 1), int16_t(h - 2), colour);
}

void GFXOBJ16_SURFACE::DrawFilledRect(int16_t px, int16_t py, int16_t w, int16_t h, uint16_t colour)
{
    if (!m_pixels)
        return;
    const int x0 = std::max<int>(px, 0), x1 = std::min<int>(px + w, m_lockW);
    const int y0 = std::max<int>(py, 0), y1 = std::min<int>(py + h, m_lockH);
    if (x1 > x0 && y1 > y0)
        GFXBASE_FilledRect16(m_pixels, m_pitch, int16_t(x0), int16_t(y0), int16_t(x1 - x0), int16_t(y1 - y0), colour);
}

void GFXOBJ16_SURFACE::DrawLine(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint16_t colour)
{
    if (!m_pixels)
        return;
    auto inside = [&](int px, int py) { return px >= 0 && py >= 0 && px < m_lockW && py < m_lockH; };
    if (inside(x0, y0) && inside(x1, y1)) {
        GFXBASE_Line16(m_pixels, m_pitch, x0, y0, x1, y1, colour);
        return;
    }
    // The same steps as the primitive, with every pixel checked.
    const int dx = std::abs(x1 - x0);
    const int dy = std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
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

int16_t GFXOBJ16_SURFACE::Blit(plat::Surface* target, uint32_t flags)
{
    if (!m_surface || !target)
        return -1;
    const plat::Rect dst =
        (flags & GFXOBJ16_BLIT_ORIGIN) ? MakeRect(0, 0, W(), H()) : MakeRect(x, y, W(), H());
    const plat::Rect src = MakeRect(0, 0, W(), H());
    const plat::HRESULT hr = target->Blt(&dst, m_surface, &src, plat::DDBLT_WAIT, nullptr);
    return plat::Failed(hr) ? Report(hr) : 0;
}

int16_t GFXOBJ16_SURFACE::BlitPart(int16_t sx, int16_t sy, uint16_t w, uint16_t h, int16_t dx, int16_t dy,
                                   const RECTANGLE* clip, plat::Surface* target, uint32_t flags)
{
    if (!m_surface || !target)
        return -1;
    if (w == 0)
        w = width;
    if (h == 0)
        h = height;
    plat::HRESULT hr;
    if (flags & GFXOBJ16_BLIT_NOCLIP) {
        const plat::Rect src = MakeRect(sx, sy, int16_t(w), int16_t(h));
        if (flags & GFXOBJ16_BLIT_KEY) {
            if (dx < 0 || dy < 0)
                return Report(plat::DDERR_INVALIDRECT);
            hr = target->BltFast(uint32_t(dx), uint32_t(dy), m_surface, &src,
                                 plat::DDBLTFAST_SRCCOLORKEY | plat::DDBLTFAST_WAIT);
        } else {
            const plat::Rect dst = MakeRect(dx, dy, int16_t(w), int16_t(h));
            hr = target->Blt(&dst, m_surface, &src, plat::DDBLT_WAIT, nullptr);
        }
    } else {
        if (!clip) {
            LOG_Write(nullptr, LOG_ERROR, "GFXOBJ16: Clipped blit without a clip rectangle.");
            return -1;
        }
        RECTANGLE srcPart, dstPart;
        if (!RECTANGLE(dx, dy, w, h).ClipBlit(*clip, &srcPart, &dstPart))
            return 0;
        const plat::Rect src = MakeRect(sx + srcPart.x, sy + srcPart.y, srcPart.W(), srcPart.H());
        const plat::Rect dst = MakeRect(clip->x + dstPart.x, clip->y + dstPart.y, dstPart.W(), dstPart.H());
        // A transparent picture stays transparent when it is clipped.
        const uint32_t keyFlag = (flags & GFXOBJ16_BLIT_KEY) ? plat::DDBLT_KEYSRC : 0;
        hr = target->Blt(&dst, m_surface, &src, plat::DDBLT_WAIT | keyFlag, nullptr);
    }
    return plat::Failed(hr) ? Report(hr) : 0;
}

int16_t GFXOBJ16_SURFACE::FillRect(const RECTANGLE& r, uint16_t colour)
{
    if (!m_surface)
        return -1;
    plat::BltFx fx;
    fx.size = 100;
    fx.ddfx = 0x400;
    fx.fillColor = colour;
    const plat::Rect dst = MakeRect(r.x, r.y, r.W(), r.H());
    const plat::HRESULT hr =
        m_surface->Blt(&dst, nullptr, nullptr, plat::DDBLT_WAIT | plat::DDBLT_COLORFILL | plat::DDBLT_DDFX, &fx);
    return plat::Failed(hr) ? Report(hr) : 0;
}

int16_t GFXOBJ16_SURFACE::Clear(uint16_t colour) { return FillRect(RECTANGLE(0, 0, width, height), colour); }

int16_t GFXOBJ16_SURFACE::SetColourKey(uint16_t colour)
{
    if (!m_surface)
        return -1;
    plat::ColorKey key;
    key.low = colour;
    key.high = colour;
    const plat::HRESULT hr = m_surface->SetColorKey(plat::DDCKEY_SRCBLT, &key);
    return plat::Failed(hr) ? Report(hr) : 0;
}

void GFXOBJ16_SURFACE::Convert565To555()
{
    // Converting twice would lose a green bit and shift red into green: once per picture.
    if (m_flags.Get() & GFXOBJ16_IS555)
        return;
    const bool lockHere = !m_pixels;
    if (lockHere && !BeginDraw())
        return;
    GFXOBJ16_Convert565To555(m_pixels, m_pitch, m_lockW, m_lockH);
    if (lockHere)
        EndDraw();
    m_flags.Set(GFXOBJ16_IS555);
}

void GFXOBJ16_SURFACE::ReplaceColour(uint16_t oldColour, uint16_t newColour)
{
    const bool lockHere = !m_pixels;
    if (lockHere && !BeginDraw())
        return;
    for (int row = 0; row < m_lockH; ++row) {
        uint16_t* p = GFXSYS_PixelAddress16(m_pixels, 0, row, m_pitch);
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
