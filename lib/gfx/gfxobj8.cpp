/*
 * Holds the 8-bit graphic objects: memory pictures (a header followed by rows of one palette index
 * per pixel) and surface images. A memory image allocates, loads or copies its buffer, fills it
 * and blits it onto a surface by locking the destination rectangle and copying row by row;
 * CreateSurface turns it into a new surface with the picture at 0, 0, which is how a surface image
 * is built from a picture. A surface image releases its surface only when it holds the OWNS flag.
 * Pixel drawing works only between BeginDraw and EndDraw, which hold one lock and record its pitch
 * and size for clipping. Blits, fills and colour keys go through the surface's own Blt.
 */
#include "gfxobj8.h"

#include <algorithm>
#include <cstring>

#include "blmem.h"
#include "gfxbase.h"
#include "gfxsys.h"
#include "logsys.h"

namespace {

// Turns a width and height into the exclusive right and bottom edges, e.g. 10, 20, 5, 3 gives
// right 15 and bottom 23.
plat::Rect MakeRect(int left, int top, int width, int height)
{
    plat::Rect r;
    r.left = left;
    r.top = top;
    r.right = left + width;
    r.bottom = top + height;
    return r;
}

// Logs the result through GFXSYS_DxError and returns -1 whatever that call returns, so every
// display failure reads as -1 to callers.
int16_t Report(plat::HRESULT hr)
{
    GFXSYS_DxError(hr);
    return -1;
}

} // namespace

// =============================================================================================
// Memory image

GFXOBJ8_MEMORY::GFXOBJ8_MEMORY() { Reset(); }

GFXOBJ8_MEMORY::~GFXOBJ8_MEMORY() { Free(); }

// Only forgets the buffer, with no release; Free releases first and then comes here, and the
// constructor relies on it to start empty.
void GFXOBJ8_MEMORY::Reset()
{
    m_buffer = nullptr;
    Clear();
    m_flags.Assign(GFXOBJ8_EMPTY);
}

void GFXOBJ8_MEMORY::Free()
{
    if (m_buffer)
        BL_FREEMEM(m_buffer);
    Reset();
}

// The buffer must pass the one-byte-per-pixel header check against its byte count. After success
// the image holds the buffer, and a later Free hands it to BL_FREEMEM, so a caller that keeps
// ownership must take it back with SetBuffer(nullptr). The position comes from the header's x and
// y.
int16_t GFXOBJ8_MEMORY::Attach(uint8_t* buffer, uint32_t bytes)
{
    if (GFXSYS_CheckPicture(buffer, bytes, 1, "buffer") != 0) {
        Reset();
        return -1;
    }
    PICTURE_HEADER h;
    GFXSYS_ReadPictureHeader(buffer, &h);
    m_buffer = buffer;
    RECTANGLE::Set(static_cast<int16_t>(h.x), static_cast<int16_t>(h.y), h.width, h.height);
    m_flags.Assign(GFXOBJ8_CREATED);
    return 0;
}

int16_t GFXOBJ8_MEMORY::Create(int16_t px, int16_t py, uint16_t w, uint16_t h)
{
    Free();
    uint8_t* buffer = GFXSYS_AllocPicture8(w, h);
    if (!buffer) {
        LOG_Write(nullptr, LOG_ERROR, "GFXOBJ8: Cannot create a %ux%u picture.", w, h);
        return -1;
    }
    // Only the pixel rows after the header are zeroed, so the new picture is index 0 throughout,
    // the colour a keyed blit skips.
    std::memset(buffer + GFXSYS_PICTURE_HEADER_SIZE, 0, GFXSYS_PictureBytes(buffer) - GFXSYS_PICTURE_HEADER_SIZE);
    m_buffer = buffer;
    RECTANGLE::Set(px, py, w, h);
    m_flags.Assign(GFXOBJ8_CREATED);
    return 0;
}

int16_t GFXOBJ8_MEMORY::LoadPicture(const char* path)
{
    Free();
    uint32_t bytes = 0;
    uint8_t* buffer = GFXSYS_LoadPictureFile(path, &bytes);
    if (!buffer) {
        LOG_Write(nullptr, LOG_ERROR, "GFXOBJ8: Cannot load picture %s.", path ? path : "(null)");
        return -1;
    }
    // Attach refused the buffer and did not take it, so it is released here rather than by Free.
    if (Attach(buffer, bytes) != 0) {
        BL_FREEMEM(buffer);
        return -1;
    }
    return 0;
}

// A copy onto itself changes nothing and returns 0. Otherwise the old buffer is freed first, so a
// failed copy leaves the image empty rather than holding its old picture.
int16_t GFXOBJ8_MEMORY::Copy(const GFXOBJ8_MEMORY& other)
{
    if (&other == this)
        return 0;
    Free();
    if (!other.m_buffer)
        return -1;
    // The byte count comes from the source header (header size plus height times pitch), so
    // padding at the ends of rows is copied as well.
    const uint32_t bytes = GFXSYS_PictureBytes(other.m_buffer);
    uint8_t* buffer = static_cast<uint8_t*>(BL_GETMEM(bytes));
    if (!buffer) {
        LOG_Write(nullptr, LOG_ERROR, "GFXOBJ8: Cannot copy a picture of %u bytes.", bytes);
        return -1;
    }
    std::memcpy(buffer, other.m_buffer, bytes);
    m_buffer = buffer;
    RECTANGLE::SetFrom(other);
    m_flags = other.m_flags;
    return 0;
}

// The position survives while the old pixels do not. Unlike Create, the new rows are not zeroed.
int16_t GFXOBJ8_MEMORY::Resize(uint16_t w, uint16_t h)
{
    const int16_t px = x;
    const int16_t py = y;
    Free();
    uint8_t* buffer = GFXSYS_AllocPicture8(w, h);
    if (!buffer) {
        LOG_Write(nullptr, LOG_ERROR, "GFXOBJ8: Cannot resize a picture to %ux%u.", w, h);
        return -1;
    }
    m_buffer = buffer;
    RECTANGLE::Set(px, py, w, h);
    m_flags.Assign(GFXOBJ8_CREATED);
    return 0;
}

// An empty image reports pitch 0.
uint16_t GFXOBJ8_MEMORY::GetPitch() const
{
    if (!m_buffer)
        return 0;
    PICTURE_HEADER h;
    GFXSYS_ReadPictureHeader(m_buffer, &h);
    return h.pitch;
}

uint8_t* GFXOBJ8_MEMORY::GetPixels() const { return m_buffer ? m_buffer + GFXSYS_PICTURE_HEADER_SIZE : nullptr; }

void GFXOBJ8_MEMORY::FillRect(const RECTANGLE& r, uint8_t colour)
{
    if (!m_buffer)
        return;
    PICTURE_HEADER h;
    GFXSYS_ReadPictureHeader(m_buffer, &h);
    RECTANGLE area = r;
    // The area is clipped to the picture's own bounds, not to its position; when ClipTo leaves no
    // width or height, nothing is drawn.
    area.ClipTo(RECTANGLE(0, 0, h.width, h.height));
    if (area.W() <= 0 || area.H() <= 0)
        return;
    GFXBASE_FilledRect8(GetPixels(), h.pitch, area.x, area.y, int16_t(area.W()), int16_t(area.H()), colour);
}

void GFXOBJ8_MEMORY::Fill(uint8_t colour)
{
    if (m_buffer)
        FillRect(RECTANGLE(0, 0, width, height), colour);
}

// A w or h of 0 stands for the picture's full width or height. Unless NOCLIP is set, a clip
// rectangle is required and ClipBlit splits the blit into a source offset and a destination part
// relative to the clip; a blit that is clipped away completely returns 0 without locking anything.
int16_t GFXOBJ8_MEMORY::BlitToSurface(int16_t sx, int16_t sy, uint16_t w, uint16_t h, int16_t dx, int16_t dy,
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
    if (!(flags & GFXOBJ8_BLIT_NOCLIP)) {
        if (!clip) {
            LOG_Write(nullptr, LOG_ERROR, "GFXOBJ8: Clipped blit without a clip rectangle.");
            return -1;
        }
        RECTANGLE srcPart, dstPart;
        if (!RECTANGLE(dx, dy, uint16_t(bw), uint16_t(bh)).ClipBlit(*clip, &srcPart, &dstPart))
            return 0;
        srcX += srcPart.x;
        srcY += srcPart.y;
        bw = srcPart.W();
        bh = srcPart.H();
        // dstPart is relative to the clip rectangle, so the clip's origin is added to reach
        // surface coordinates.
        dst = MakeRect(clip->x + dstPart.x, clip->y + dstPart.y, bw, bh);
    } else {
        dst = MakeRect(dx, dy, bw, bh);
    }
    // Only pixels of the picture are read; the lock refuses a destination outside the surface.
    if (srcX < 0 || srcY < 0 || srcX + bw > ph.width || srcY + bh > ph.height) {
        LOG_Write(nullptr, LOG_ERROR, "GFXOBJ8: Blit of %d,%d %dx%d outside a %ux%u picture.", srcX, srcY, bw, bh,
                  ph.width, ph.height);
        return -1;
    }
    plat::SurfaceDesc desc;
    // Only the destination rectangle is locked, so desc.surface points at its top-left pixel and
    // each row advances by the surface's pitch, while the source advances by the picture's pitch.
    plat::HRESULT hr = target->Lock(&dst, &desc, plat::DDLOCK_WAIT);
    if (plat::Failed(hr))
        return Report(hr);
    // Bytes are copied one per pixel, so a surface of any other depth is unlocked again and
    // refused.
    if (desc.pixelFormat.bitCount != 8) {
        target->Unlock(desc.surface);
        return Report(plat::DDERR_INVALIDPIXELFORMAT);
    }
    const uint8_t* src = GFXSYS_PixelAddress8(GetPixels(), srcX, srcY, ph.pitch);
    uint8_t* out = static_cast<uint8_t*>(desc.surface);
    for (int row = 0; row < bh; ++row, src += ph.pitch, out += desc.pitch) {
        // A keyed blit writes pixel by pixel and leaves every destination byte under a source 0
        // untouched; a plain blit copies each row whole.
        if (flags & GFXOBJ8_BLIT_KEY) {
            for (int i = 0; i < bw; ++i)
                if (src[i] != 0)
                    out[i] = src[i];
        } else {
            std::memcpy(out, src, size_t(bw));
        }
    }
    hr = target->Unlock(desc.surface);
    return plat::Failed(hr) ? Report(hr) : 0;
}

// The whole picture is blitted unclipped, to its own position or, with BLIT_ORIGIN, to 0, 0; any
// other bits in flags are not passed on, so the blit is never keyed.
int16_t GFXOBJ8_MEMORY::BlitAll(plat::Surface* target, uint32_t flags)
{
    const int16_t dx = (flags & GFXOBJ8_BLIT_ORIGIN) ? 0 : x;
    const int16_t dy = (flags & GFXOBJ8_BLIT_ORIGIN) ? 0 : y;
    return BlitToSurface(0, 0, 0, 0, dx, dy, nullptr, target, GFXOBJ8_BLIT_NOCLIP);
}

// Creates a surface of the picture's size and blits the picture to its origin. When the blit fails
// the surface is released and null is returned; on success the caller owns the surface.
plat::Surface* GFXOBJ8_MEMORY::CreateSurface(uint16_t memFlags)
{
    if (!m_buffer)
        return nullptr;
    PICTURE_HEADER h;
    GFXSYS_ReadPictureHeader(m_buffer, &h);
    plat::Surface* surface = GFXSYS_CreateSurface(h.width, h.height, memFlags);
    if (!surface)
        return nullptr;
    if (BlitAll(surface, GFXOBJ8_BLIT_ORIGIN) != 0) {
        surface->Release();
        return nullptr;
    }
    return surface;
}

// =============================================================================================
// Surface image

GFXOBJ8_SURFACE::GFXOBJ8_SURFACE() { Reset(); }

GFXOBJ8_SURFACE::~GFXOBJ8_SURFACE() { Free(); }

// Only forgets the surface, lock and size without releasing anything; the screens are emptied this
// way, because their back buffer goes with the primary.
void GFXOBJ8_SURFACE::Reset()
{
    m_surface = nullptr;
    m_pitch = 0;
    m_pixels = nullptr;
    m_lockW = m_lockH = 0;
    RECTANGLE::Clear();
    m_flags.Assign(GFXOBJ8_EMPTY);
}

// An open drawing lock is closed before release. A surface without OWNS is only forgotten, so Free
// never releases a borrowed surface.
void GFXOBJ8_SURFACE::Free()
{
    if (m_surface && (m_flags.Get() & GFXOBJ8_OWNS)) {
        if (m_pixels)
            m_surface->Unlock(m_pixels);
        m_surface->Release();
        m_flags.Clear(GFXOBJ8_OWNS);
    }
    Reset();
}

// Takes the surface without freeing what was held before, so callers Free first. The pitch is
// learned through a lock and unlock; the position is left for the caller to set afterwards.
int16_t GFXOBJ8_SURFACE::Adopt(plat::Surface* surface, uint16_t w, uint16_t h, uint32_t flags)
{
    m_surface = surface;
    m_pixels = nullptr;
    width = w;
    height = h;
    m_flags.Assign(flags);
    m_pitch = QueryPitch();
    return 0;
}

// Unlike Adopt, this makes no lock, so the pitch stays 0 until the first Lock; OpenScreens
// attaches the display's screens through it.
void GFXOBJ8_SURFACE::AttachSurface(plat::Surface* surface, uint16_t w, uint16_t h, uint32_t flags)
{
    Reset();
    m_surface = surface;
    width = w;
    height = h;
    m_flags.Assign(flags);
}

int16_t GFXOBJ8_SURFACE::Create(int16_t px, int16_t py, uint16_t w, uint16_t h, uint16_t memFlags)
{
    Free();
    plat::Surface* surface = GFXSYS_CreateSurface(w, h, memFlags);
    if (!surface)
        return -1;
    Adopt(surface, w, h, GFXOBJ8_CREATED);
    SetPosition(px, py);
    return 0;
}

// The temporary memory picture frees its buffer when it goes out of scope, after the surface has
// been made from it.
int16_t GFXOBJ8_SURFACE::LoadPicture(const char* path, uint16_t memFlags)
{
    Free();
    GFXOBJ8_MEMORY picture;
    if (picture.LoadPicture(path) != 0)
        return -1;
    return CreateFromMemory(picture, memFlags);
}

int16_t GFXOBJ8_SURFACE::CreateFromPicture(const uint8_t* picture, uint32_t bytes, uint16_t memFlags)
{
    Free();
    GFXOBJ8_MEMORY borrowed;
    // The buffer stays the caller's: it is only read, and handed back before the image goes.
    if (borrowed.Attach(const_cast<uint8_t*>(picture), bytes) != 0)
        return -1;
    const int16_t result = CreateFromMemory(borrowed, memFlags);
    // Taking the buffer back before the destructor runs keeps Free from releasing the caller's
    // memory.
    borrowed.SetBuffer(nullptr);
    return result;
}

int16_t GFXOBJ8_SURFACE::CreateFromMemory(const GFXOBJ8_MEMORY& source, uint16_t memFlags)
{
    Free();
    plat::Surface* surface = const_cast<GFXOBJ8_MEMORY&>(source).CreateSurface(memFlags);
    if (!surface)
        return -1;
    // The flags are the picture's with OWNS added, so this image releases the new surface.
    Adopt(surface, source.width, source.height, source.GetFlags() | GFXOBJ8_OWNS);
    SetPosition(source.x, source.y);
    return 0;
}

int16_t GFXOBJ8_SURFACE::Duplicate(const GFXOBJ8_SURFACE& source, uint16_t memFlags)
{
    // A copy onto itself or from an empty image is refused before anything is freed, so the
    // current surface stays.
    if (&source == this || !source.m_surface)
        return -1;
    Free();
    plat::Surface* surface = GFXSYS_CreateSurface(source.width, source.height, memFlags);
    if (!surface)
        return -1;
    const plat::Rect all = MakeRect(0, 0, source.width, source.height);
    // The same rectangle serves as source and destination, so the whole surface is copied 1:1.
    const plat::HRESULT hr = surface->Blt(&all, source.m_surface, &all, plat::DDBLT_WAIT, nullptr);
    if (plat::Failed(hr)) {
        surface->Release();
        return Report(hr);
    }
    Adopt(surface, source.width, source.height, source.GetFlags() | GFXOBJ8_OWNS);
    SetPosition(source.x, source.y);
    return 0;
}

// Keeps the position and makes a new, owned surface in system memory; the old contents are not
// carried over.
int16_t GFXOBJ8_SURFACE::Recreate(uint16_t w, uint16_t h)
{
    const int16_t px = x;
    const int16_t py = y;
    Free();
    plat::Surface* surface = GFXSYS_CreateSurface(w, h, GFXSYS_MEM_SYSTEM);
    if (!surface)
        return -1;
    Adopt(surface, w, h, GFXOBJ8_CREATED);
    SetPosition(px, py);
    return 0;
}

// Locks for the pitch and for drawing do not wait for a busy surface.
uint16_t GFXOBJ8_SURFACE::QueryPitch()
{
    uint8_t* p = Lock();
    if (!p)
        return 0;
    Unlock(p);
    return m_pitch;
}

// Locks the whole surface with no wait flag. On success it records the pitch and the locked width
// and height that the pixel operations clip against.
uint8_t* GFXOBJ8_SURFACE::Lock()
{
    if (!m_surface)
        return nullptr;
    plat::SurfaceDesc desc;
    const plat::HRESULT hr = m_surface->Lock(nullptr, &desc, 0);
    if (plat::Failed(hr)) {
        GFXSYS_DxError(hr);
        return nullptr;
    }
    // Only a surface of one byte per pixel is drawn on as one.
    if (desc.pixelFormat.bitCount != 8) {
        m_surface->Unlock(desc.surface);
        GFXSYS_DxError(plat::DDERR_INVALIDPIXELFORMAT);
        return nullptr;
    }
    m_pitch = static_cast<uint16_t>(desc.pitch);
    m_lockW = static_cast<int>(desc.width);
    m_lockH = static_cast<int>(desc.height);
    return static_cast<uint8_t*>(desc.surface);
}

void GFXOBJ8_SURFACE::Unlock(void* pointer)
{
    if (!m_surface)
        return;
    const plat::HRESULT hr = m_surface->Unlock(pointer);
    if (plat::Failed(hr))
        GFXSYS_DxError(hr);
}

// Calls can nest: a second BeginDraw keeps the lock it finds and returns true, and one EndDraw
// releases it.
bool GFXOBJ8_SURFACE::BeginDraw()
{
    if (m_pixels)
        return true;
    m_pixels = Lock();
    return m_pixels != nullptr;
}

void GFXOBJ8_SURFACE::EndDraw()
{
    if (!m_pixels)
        return;
    Unlock(m_pixels);
    m_pixels = nullptr;
}

// The primitives write unclipped: everything is clipped here to the locked surface first.

void GFXOBJ8_SURFACE::DrawPixel(int16_t px, int16_t py, uint8_t colour)
{
    // Outside the locked area, or with no lock open, the pixel is ignored; ReadPixel returns 0 in
    // the same cases.
    if (m_pixels && px >= 0 && py >= 0 && px < m_lockW && py < m_lockH)
        GFXBASE_PutPixel8(m_pixels, m_pitch, px, py, colour);
}

uint8_t GFXOBJ8_SURFACE::ReadPixel(int16_t px, int16_t py) const
{
    if (m_pixels && px >= 0 && py >= 0 && px < m_lockW && py < m_lockH)
        return GFXBASE_GetPixel8(m_pixels, m_pitch, px, py);
    return 0;
}

void GFXOBJ8_SURFACE::DrawHLine(int16_t px, int16_t py, int16_t length, uint8_t colour)
{
    DrawFilledRect(px, py, length, 1, colour);
}

void GFXOBJ8_SURFACE::DrawVLine(int16_t px, int16_t py, int16_t length, uint8_t colour)
{
    DrawFilledRect(px, py, 1, length, colour);
}

// For a 5 x 4 box at 0, 0 the top and bottom rows are 0 and 3 and the sides cover rows 1 and 2.
// With h of 1 or 2 the sides get a length of -1 or 0 and DrawFilledRect draws nothing for them.
void GFXOBJ8_SURFACE::DrawRect(int16_t px, int16_t py, int16_t w, int16_t h, uint8_t colour)
{
    if (w <= 0 || h <= 0)
        return;
    // Side by side, so that each is clipped on its own, as the primitive draws them.
    DrawHLine(px, py, w, colour);
    DrawVLine(px, int16_t(py + 1), int16_t(h - 2), colour);
    DrawHLine(px, int16_t(py + h - 1), w, colour);
    DrawVLine(int16_t(px + w - 1), int16_t(py + 1), int16_t(h - 2), colour);
}

void GFXOBJ8_SURFACE::DrawFilledRect(int16_t px, int16_t py, int16_t w, int16_t h, uint8_t colour)
{
    if (!m_pixels)
        return;
    // The rectangle is cut to the locked area: px -3 with w 10 on a 5-pixel-wide lock gives x0 0
    // and x1 5, so five columns.
    const int x0 = std::max<int>(px, 0), x1 = std::min<int>(px + w, m_lockW);
    const int y0 = std::max<int>(py, 0), y1 = std::min<int>(py + h, m_lockH);
    if (x1 > x0 && y1 > y0)
        GFXBASE_FilledRect8(m_pixels, m_pitch, int16_t(x0), int16_t(y0), int16_t(x1 - x0), int16_t(y1 - y0), colour);
}

// Copies the whole surface unscaled, to its position or to 0, 0, waiting for the blitter; no key
// and no clip are applied.
int16_t GFXOBJ8_SURFACE::Blit(plat::Surface* target, uint32_t flags)
{
    if (!m_surface || !target)
        return -1;
    const plat::Rect dst = (flags & GFXOBJ8_BLIT_ORIGIN) ? MakeRect(0, 0, W(), H()) : MakeRect(x, y, W(), H());
    const plat::Rect src = MakeRect(0, 0, W(), H());
    const plat::HRESULT hr = target->Blt(&dst, m_surface, &src, plat::DDBLT_WAIT, nullptr);
    return plat::Failed(hr) ? Report(hr) : 0;
}

// A w or h of 0 stands for the full width or height. Unclipped keyed blits go through BltFast,
// unclipped opaque ones through Blt; clipped ones first pass through ClipBlit, and a blit clipped
// away returns 0.
int16_t GFXOBJ8_SURFACE::BlitPart(int16_t sx, int16_t sy, uint16_t w, uint16_t h, int16_t dx, int16_t dy,
                                  const RECTANGLE* clip, plat::Surface* target, uint32_t flags)
{
    if (!m_surface || !target)
        return -1;
    if (w == 0)
        w = width;
    if (h == 0)
        h = height;
    plat::HRESULT hr;
    if (flags & GFXOBJ8_BLIT_NOCLIP) {
        const plat::Rect src = MakeRect(sx, sy, int16_t(w), int16_t(h));
        if (flags & GFXOBJ8_BLIT_KEY) {
            // BltFast takes an unsigned destination, so a negative corner is refused instead of
            // wrapping around.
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
            LOG_Write(nullptr, LOG_ERROR, "GFXOBJ8: Clipped blit without a clip rectangle.");
            return -1;
        }
        RECTANGLE srcPart, dstPart;
        if (!RECTANGLE(dx, dy, w, h).ClipBlit(*clip, &srcPart, &dstPart))
            return 0;
        // srcPart shifts the source corner by what was cut off at the top and left; dstPart is
        // relative to the clip's origin.
        const plat::Rect src = MakeRect(sx + srcPart.x, sy + srcPart.y, srcPart.W(), srcPart.H());
        const plat::Rect dst = MakeRect(clip->x + dstPart.x, clip->y + dstPart.y, dstPart.W(), dstPart.H());
        // A transparent picture stays transparent when it is clipped.
        const uint32_t keyFlag = (flags & GFXOBJ8_BLIT_KEY) ? plat::DDBLT_KEYSRC : 0;
        hr = target->Blt(&dst, m_surface, &src, plat::DDBLT_WAIT | keyFlag, nullptr);
    }
    return plat::Failed(hr) ? Report(hr) : 0;
}

int16_t GFXOBJ8_SURFACE::FillRect(const RECTANGLE& r, uint8_t colour)
{
    if (!m_surface)
        return -1;
    plat::BltFx fx;
    fx.size = 100;
    fx.fillColor = colour;
    // The colour fill is not clipped here; the rectangle is passed to Blt as given.
    const plat::Rect dst = MakeRect(r.x, r.y, r.W(), r.H());
    const plat::HRESULT hr =
        m_surface->Blt(&dst, nullptr, nullptr, plat::DDBLT_WAIT | plat::DDBLT_COLORFILL | plat::DDBLT_DDFX, &fx);
    return plat::Failed(hr) ? Report(hr) : 0;
}

int16_t GFXOBJ8_SURFACE::Clear(uint8_t colour) { return FillRect(RECTANGLE(0, 0, width, height), colour); }

// The key range is a single index, the one keyed blits from this surface skip.
int16_t GFXOBJ8_SURFACE::SetColourKey(uint8_t colour)
{
    if (!m_surface)
        return -1;
    plat::ColorKey key;
    key.low = colour;
    key.high = colour;
    const plat::HRESULT hr = m_surface->SetColorKey(plat::DDCKEY_SRCBLT, &key);
    return plat::Failed(hr) ? Report(hr) : 0;
}
