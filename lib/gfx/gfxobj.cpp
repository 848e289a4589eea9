/*
 * Implements the two pixel depths' memory pictures and surface images as one set of templates,
 * with the Depth traits supplying each depth's flag values, lock flags, allocation, pixel
 * addressing, rectangle fill and keyed row copy. A picture buffer reaches GFXOBJ_MEMORY by being
 * loaded, attached or created, and has its header checked. CreateSurface then locks a new surface
 * and copies the rows into it, and GFXOBJ_SURFACE adopts that surface with derived flags. Surface
 * drawing shares m_pixels, m_pitch and m_lockW/m_lockH: BeginDraw fills them by a lock, the pixel
 * primitives clip against them, and EndDraw must follow to unlock.
 */
#include "gfxobj.h"

#include <algorithm>
#include <cstring>

#include "blmem.h"
#include "gfxbase.h"
#include "gfxobj16.h"
#include "gfxobj8.h"
#include "gfxsys.h"
#include "logsys.h"

namespace {

// Both depths' blit flags have the same values.
constexpr uint32_t kBlitKey = GFXOBJ16_BLIT_KEY;
constexpr uint32_t kBlitOrigin = GFXOBJ16_BLIT_ORIGIN;
constexpr uint32_t kBlitNoClip = GFXOBJ16_BLIT_NOCLIP;
// The shared code tests one set of blit constants for both depths, so a divergence in the 8-bit
// values stops the build instead of letting an 8-bit blit test the wrong bits.
static_assert(kBlitKey == GFXOBJ8_BLIT_KEY && kBlitOrigin == GFXOBJ8_BLIT_ORIGIN && kBlitNoClip == GFXOBJ8_BLIT_NOCLIP);

// What sets the two depths apart.
template <typename Pixel>
struct Depth;

// Traits of the 16-bit depth, picked by GFXOBJ_MEMORY<uint16_t> and GFXOBJ_SURFACE<uint16_t>.
template <>
struct Depth<uint16_t> {
    static constexpr const char* kTag = "GFXOBJ16";
    static constexpr uint32_t kEmpty = GFXOBJ16_EMPTY;
    static constexpr uint32_t kCreated = GFXOBJ16_CREATED;
    static constexpr uint32_t kOwns = GFXOBJ16_OWNS;
    // Added to the flags of a surface copied from another image.
    static constexpr uint32_t kCopied = GFXOBJ16_OWNS | GFXOBJ16_16BIT;
    // Not taken from a memory picture into its surface.
    static constexpr uint32_t kNotCopied = GFXOBJ16_IS555;
    // Whole-surface locks of this depth wait while the surface is busy.
    static constexpr uint32_t kLockFlags = plat::DDLOCK_WAIT;
    // Passed as the effects word of the colour fill in GFXOBJ_SURFACE::FillRect; the 8-bit depth
    // passes 0.
    static constexpr uint32_t kFillEffect = 0x400;
    static uint8_t* Alloc(uint16_t w, uint16_t h) { return GFXSYS_AllocPicture16(w, h); }
    // Pointer to pixel x, y from the block's first pixel, stepping rows by pitch bytes.
    static uint16_t* Address(uint16_t* block, int x, int y, int32_t pitch)
    {
        return GFXSYS_PixelAddress16(block, x, y, pitch);
    }
    static void FilledRect(uint16_t* block, int32_t pitch, int x, int y, int w, int h, uint16_t colour)
    {
        // Coordinates narrow to int16_t; both callers clip to the picture or the locked surface
        // first, so they fit.
        GFXBASE_FilledRect16(block, pitch, int16_t(x), int16_t(y), int16_t(w), int16_t(h), colour);
    }
    // Pixels of value 0 leave the destination as it is.
    static void CopyKeyed(uint8_t* out, size_t outPitch, const uint8_t* src, size_t srcPitch, int w, int h)
    {
        plat::CopyKeyedRows(out, outPitch, src, srcPitch, w, h, 0, 0);
    }
};

// Traits of the 8-bit palette depth.
template <>
struct Depth<uint8_t> {
    static constexpr const char* kTag = "GFXOBJ8";
    static constexpr uint32_t kEmpty = GFXOBJ8_EMPTY;
    static constexpr uint32_t kCreated = GFXOBJ8_CREATED;
    static constexpr uint32_t kOwns = GFXOBJ8_OWNS;
    static constexpr uint32_t kCopied = GFXOBJ8_OWNS;
    static constexpr uint32_t kNotCopied = 0;
    // Locks for the pitch and for drawing do not wait for a busy surface.
    static constexpr uint32_t kLockFlags = 0;
    static constexpr uint32_t kFillEffect = 0;
    static uint8_t* Alloc(uint16_t w, uint16_t h) { return GFXSYS_AllocPicture8(w, h); }
    static uint8_t* Address(uint8_t* block, int x, int y, int32_t pitch) { return GFXSYS_PixelAddress8(block, x, y, pitch); }
    static void FilledRect(uint8_t* block, int32_t pitch, int x, int y, int w, int h, uint8_t colour)
    {
        GFXBASE_FilledRect8(block, pitch, int16_t(x), int16_t(y), int16_t(w), int16_t(h), colour);
    }
    static void CopyKeyed(uint8_t* out, size_t outPitch, const uint8_t* src, size_t srcPitch, int w, int h)
    {
        // At one byte per pixel, w is also the byte count of a row; each nonzero source byte
        // overwrites its destination, and zero bytes are skipped.
        for (int row = 0; row < h; ++row, src += srcPitch, out += outPitch)
            for (int i = 0; i < w; ++i)
                if (src[i] != 0)
                    out[i] = src[i];
    }
};

// Right and bottom are one past the last pixel: left 10, top 20, width 30, height 40 give right 40
// and bottom 60.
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
    // The failure is logged here, so callers only pass the -1 on.
    GFXSYS_DxError(hr);
    return -1;
}

// A locked surface holds pixels of this depth: only then are its rows as long as they are taken
// to be.
template <typename Pixel>
bool OfDepth(const plat::SurfaceDesc& desc)
{
    // A 16-bit image needs bitCount 16; locking an 8-bit surface as uint16_t would have each row
    // hold half the pixels the code assumes.
    return desc.pixelFormat.bitCount == 8 * sizeof(Pixel);
}

} // namespace

// =============================================================================================
// Memory image

template <typename Pixel>
void GFXOBJ_MEMORY<Pixel>::Reset()
{
    // The buffer is dropped without being freed. Attach uses this on refusal so that the caller
    // keeps its buffer.
    m_buffer = nullptr;
    Clear();
    m_flags.Assign(Depth<Pixel>::kEmpty);
}

template <typename Pixel>
void GFXOBJ_MEMORY<Pixel>::Free()
{
    // Only a held buffer is freed; Reset then leaves the image empty.
    if (m_buffer)
        BL_FREEMEM(m_buffer);
    Reset();
}

template <typename Pixel>
void GFXOBJ_MEMORY<Pixel>::Take(uint8_t* buffer)
{
    // Position and size come from the picture's own header, not from the caller.
    PICTURE_HEADER h;
    GFXSYS_ReadPictureHeader(buffer, &h);
    m_buffer = buffer;
    RECTANGLE::Set(static_cast<int16_t>(h.x), static_cast<int16_t>(h.y), h.width, h.height);
    m_flags.Assign(Depth<Pixel>::kCreated);
}

template <typename Pixel>
int16_t GFXOBJ_MEMORY<Pixel>::Attach(uint8_t* buffer, uint32_t bytes)
{
    // The header is checked against the byte count and this depth's pixel size; "buffer" is the
    // name the refusal logs.
    if (GFXSYS_CheckPicture(buffer, bytes, sizeof(Pixel), "buffer") != 0) {
        Reset();
        return -1;
    }
    Take(buffer);
    return 0;
}

template <typename Pixel>
int16_t GFXOBJ_MEMORY<Pixel>::Create(int16_t px, int16_t py, uint16_t w, uint16_t h)
{
    // The old buffer goes before the allocation, so a failed allocation leaves the image empty
    // rather than half-replaced.
    Free();
    uint8_t* buffer = Depth<Pixel>::Alloc(w, h);
    if (!buffer) {
        LOG_Write(nullptr, LOG_ERROR, "%s: Cannot create a %ux%u picture.", Depth<Pixel>::kTag, w, h);
        return -1;
    }
    // Only the pixel area after the header is zeroed, keeping the header that the allocator wrote;
    // the total size is read back from that header.
    std::memset(buffer + GFXSYS_PICTURE_HEADER_SIZE, 0, GFXSYS_PictureBytes(buffer) - GFXSYS_PICTURE_HEADER_SIZE);
    m_buffer = buffer;
    RECTANGLE::Set(px, py, w, h);
    m_flags.Assign(Depth<Pixel>::kCreated);
    return 0;
}

template <typename Pixel>
int16_t GFXOBJ_MEMORY<Pixel>::LoadPicture(const char* path)
{
    Free();
    uint32_t bytes = 0;
    uint8_t* buffer = GFXSYS_LoadPictureFile(path, &bytes);
    if (!buffer) {
        // A null path is logged as "(null)" rather than passed to the format.
        LOG_Write(nullptr, LOG_ERROR, "%s: Cannot load picture %s.", Depth<Pixel>::kTag, path ? path : "(null)");
        return -1;
    }
    // The refusal names the file.
    if (GFXSYS_CheckPicture(buffer, bytes, sizeof(Pixel), path) != 0) {
        // The loaded buffer belongs to this call, so it is freed on refusal; Free has already left
        // the image empty.
        BL_FREEMEM(buffer);
        return -1;
    }
    Take(buffer);
    return 0;
}

template <typename Pixel>
int16_t GFXOBJ_MEMORY<Pixel>::Copy(const GFXOBJ_MEMORY& other)
{
    // Returning before Free matters: Free would otherwise destroy the very buffer about to be
    // copied.
    if (&other == this)
        return 0;
    Free();
    // An empty source leaves this image empty and fails.
    if (!other.m_buffer)
        return -1;
    const uint32_t bytes = GFXSYS_PictureBytes(other.m_buffer);
    uint8_t* buffer = static_cast<uint8_t*>(BL_GETMEM(bytes));
    if (!buffer) {
        LOG_Write(nullptr, LOG_ERROR, "%s: Cannot copy a picture of %u bytes.", Depth<Pixel>::kTag, bytes);
        return -1;
    }
    // Header included, so the copy's pitch and size match the source byte for byte.
    std::memcpy(buffer, other.m_buffer, bytes);
    m_buffer = buffer;
    RECTANGLE::SetFrom(other);
    // The flags are taken whole, including the created mark.
    m_flags = other.m_flags;
    return 0;
}

template <typename Pixel>
int16_t GFXOBJ_MEMORY<Pixel>::Resize(uint16_t w, uint16_t h)
{
    // Create lets the old buffer go first: when the new one cannot be had the image is empty, so
    // nothing is left that a later Free would release a second time.
    return Create(x, y, w, h);
}

template <typename Pixel>
uint16_t GFXOBJ_MEMORY<Pixel>::GetPitch() const
{
    if (!m_buffer)
        return 0;
    PICTURE_HEADER h;
    GFXSYS_ReadPictureHeader(m_buffer, &h);
    return h.pitch;
}

template <typename Pixel>
Pixel* GFXOBJ_MEMORY<Pixel>::GetPixels() const
{
    // The pixel rows start right after the fixed-size header.
    return m_buffer ? reinterpret_cast<Pixel*>(m_buffer + GFXSYS_PICTURE_HEADER_SIZE) : nullptr;
}

template <typename Pixel>
void GFXOBJ_MEMORY<Pixel>::FillRect(const RECTANGLE& r, Pixel colour)
{
    if (!m_buffer)
        return;
    PICTURE_HEADER h;
    GFXSYS_ReadPictureHeader(m_buffer, &h);
    RECTANGLE area = r;
    // The area is clipped to the picture's own bounds from its header, not to the image's
    // position.
    area.ClipTo(RECTANGLE(0, 0, h.width, h.height));
    if (area.W() <= 0 || area.H() <= 0)
        return;
    Depth<Pixel>::FilledRect(GetPixels(), h.pitch, area.x, area.y, area.W(), area.H(), colour);
}

template <typename Pixel>
void GFXOBJ_MEMORY<Pixel>::Fill(Pixel colour)
{
    if (m_buffer)
        FillRect(RECTANGLE(0, 0, width, height), colour);
}

template <typename Pixel>
int16_t GFXOBJ_MEMORY<Pixel>::BlitToSurface(int16_t sx, int16_t sy, uint16_t w, uint16_t h, int16_t dx, int16_t dy,
                                            const RECTANGLE* clip, plat::Surface* target, uint32_t flags)
{
    if (!m_buffer || !target)
        return -1;
    PICTURE_HEADER ph;
    GFXSYS_ReadPictureHeader(m_buffer, &ph);
    int srcX = sx, srcY = sy;
    // A w or h of 0 means the picture's full width or height.
    int bw = w ? w : ph.width;
    int bh = h ? h : ph.height;
    plat::Rect dst;
    if (!(flags & kBlitNoClip)) {
        if (!clip) {
            LOG_Write(nullptr, LOG_ERROR, "%s: Clipped blit without a clip rectangle.", Depth<Pixel>::kTag);
            return -1;
        }
        RECTANGLE srcPart, dstPart;
        // ClipBlit returning false means nothing falls inside the clip, which counts as success.
        // srcPart is then an offset inside the blitted part, and dstPart is relative to the clip's
        // origin.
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
    // Only pixels of the picture are read; the lock refuses a destination outside the surface.
    if (srcX < 0 || srcY < 0 || srcX + bw > ph.width || srcY + bh > ph.height) {
        LOG_Write(nullptr, LOG_ERROR, "%s: Blit of %d,%d %dx%d outside a %ux%u picture.", Depth<Pixel>::kTag, srcX,
                  srcY, bw, bh, ph.width, ph.height);
        return -1;
    }
    // Copying a picture into a surface waits for it in both depths.
    plat::SurfaceDesc desc;
    // Only dst is locked, and desc.surface is used as the address of dst's top-left pixel.
    plat::HRESULT hr = target->Lock(&dst, &desc, plat::DDLOCK_WAIT);
    if (plat::Failed(hr))
        return Report(hr);
    if (!OfDepth<Pixel>(desc)) {
        // The unlock comes before the report so that the surface is not left locked.
        target->Unlock(desc.surface);
        return Report(plat::DDERR_INVALIDPIXELFORMAT);
    }
    // Byte offset of the first source pixel: header + srcX * sizeof(Pixel) + srcY * pitch. For 16
    // bits, srcX 3, srcY 2 and pitch 128 give header + 6 + 256.
    const uint8_t* src = m_buffer + GFXSYS_PICTURE_HEADER_SIZE + sizeof(Pixel) * srcX + srcY * ph.pitch;
    uint8_t* out = static_cast<uint8_t*>(desc.surface);
    if (flags & kBlitKey) {
        Depth<Pixel>::CopyKeyed(out, size_t(desc.pitch), src, size_t(ph.pitch), bw, bh);
    } else {
        // Rows are copied one at a time because the picture's pitch and the surface's pitch may
        // differ.
        const size_t rowBytes = size_t(bw) * sizeof(Pixel);
        for (int row = 0; row < bh; ++row, src += ph.pitch, out += desc.pitch)
            std::memcpy(out, src, rowBytes);
    }
    // An unlock failure is reported even though the pixels were already copied.
    hr = target->Unlock(desc.surface);
    return plat::Failed(hr) ? Report(hr) : 0;
}

template <typename Pixel>
int16_t GFXOBJ_MEMORY<Pixel>::BlitAll(plat::Surface* target, uint32_t flags)
{
    // The destination is the image's own position, or 0, 0 when kBlitOrigin is set.
    const int16_t dx = (flags & kBlitOrigin) ? 0 : x;
    const int16_t dy = (flags & kBlitOrigin) ? 0 : y;
    // Only kBlitNoClip is passed on, so the null clip is accepted, and any key flag in flags is
    // not used here.
    return BlitToSurface(0, 0, 0, 0, dx, dy, nullptr, target, kBlitNoClip);
}

template <typename Pixel>
plat::Surface* GFXOBJ_MEMORY<Pixel>::CreateSurface(uint16_t memFlags)
{
    if (!m_buffer)
        return nullptr;
    PICTURE_HEADER h;
    GFXSYS_ReadPictureHeader(m_buffer, &h);
    plat::Surface* surface = GFXSYS_CreateSurface(h.width, h.height, memFlags);
    if (!surface)
        return nullptr;
    // Copies to 0, 0 of the new surface; on failure the surface is released so that nothing leaks,
    // and null is returned.
    if (BlitAll(surface, kBlitOrigin) != 0) {
        surface->Release();
        return nullptr;
    }
    return surface;
}

// =============================================================================================
// Surface image

template <typename Pixel>
void GFXOBJ_SURFACE<Pixel>::Reset()
{
    m_surface = nullptr;
    m_pitch = 0;
    m_pixels = nullptr;
    m_lockW = m_lockH = 0;
    RECTANGLE::Clear();
    m_flags.Assign(Depth<Pixel>::kEmpty);
}

template <typename Pixel>
void GFXOBJ_SURFACE<Pixel>::Free()
{
    // Only an owned surface is unlocked and released. A surface taken with AttachSurface without
    // kOwns, such as a display screen, is only forgotten.
    if (m_surface && (m_flags.Get() & Depth<Pixel>::kOwns)) {
        if (m_pixels)
            m_surface->Unlock(m_pixels);
        m_surface->Release();
        m_flags.Clear(Depth<Pixel>::kOwns);
    }
    Reset();
}

template <typename Pixel>
void GFXOBJ_SURFACE<Pixel>::Adopt(plat::Surface* surface, uint16_t w, uint16_t h, uint32_t flags)
{
    // x and y are not set here; Create, CreateFromMemory and Duplicate call SetPosition
    // afterwards.
    m_surface = surface;
    m_pixels = nullptr;
    width = w;
    height = h;
    m_flags.Assign(flags);
    // Reading the pitch takes a short lock of the whole surface at once.
    m_pitch = QueryPitch();
}

template <typename Pixel>
void GFXOBJ_SURFACE<Pixel>::AttachSurface(plat::Surface* surface, uint16_t w, uint16_t h, uint32_t flags)
{
    // Reset forgets any previous surface without releasing it. m_pitch stays 0 until the first
    // BeginDraw or QueryPitch lock.
    Reset();
    m_surface = surface;
    width = w;
    height = h;
    m_flags.Assign(flags);
    // The pitch is read when the screen is first locked for drawing.
}

template <typename Pixel>
int16_t GFXOBJ_SURFACE<Pixel>::Create(int16_t px, int16_t py, uint16_t w, uint16_t h, uint16_t memFlags)
{
    // Free first, so a failed creation leaves the image empty.
    Free();
    plat::Surface* surface = GFXSYS_CreateSurface(w, h, memFlags);
    if (!surface)
        return -1;
    Adopt(surface, w, h, Depth<Pixel>::kCreated);
    SetPosition(px, py);
    return 0;
}

template <typename Pixel>
int16_t GFXOBJ_SURFACE<Pixel>::LoadPicture(const char* path, uint16_t memFlags)
{
    Free();
    // The temporary picture frees its buffer when this method returns.
    GFXOBJ_MEMORY<Pixel> picture;
    if (picture.LoadPicture(path) != 0)
        return -1;
    return CreateFromMemory(picture, memFlags);
}

template <typename Pixel>
int16_t GFXOBJ_SURFACE<Pixel>::CreateFromPicture(const uint8_t* picture, uint32_t bytes, uint16_t memFlags)
{
    Free();
    GFXOBJ_MEMORY<Pixel> borrowed;
    // The buffer stays the caller's: it is only read, and handed back before the image goes.
    if (borrowed.Attach(const_cast<uint8_t*>(picture), bytes) != 0)
        return -1;
    const int16_t result = CreateFromMemory(borrowed, memFlags);
    // The pointer is cleared before borrowed's destructor calls Free, which would otherwise free
    // the caller's buffer. A failed Attach has already reset it.
    borrowed.SetBuffer(nullptr);
    return result;
}

template <typename Pixel>
int16_t GFXOBJ_SURFACE<Pixel>::CreateFromMemory(const GFXOBJ_MEMORY<Pixel>& source, uint16_t memFlags)
{
    Free();
    // CreateSurface is not const, but it only reads the picture through BlitAll.
    plat::Surface* surface = const_cast<GFXOBJ_MEMORY<Pixel>&>(source).CreateSurface(memFlags);
    if (!surface)
        return -1;
    PICTURE_HEADER h;
    GFXSYS_ReadPictureHeader(source.GetBuffer(), &h);
    // For 16 bits, IS555 is dropped and OWNS and 16BIT are added to the picture's flags; for 8
    // bits, only OWNS is added.
    Adopt(surface, h.width, h.height, (source.GetFlags() & ~Depth<Pixel>::kNotCopied) | Depth<Pixel>::kCopied);
    SetPosition(source.x, source.y);
    return 0;
}

template <typename Pixel>
int16_t GFXOBJ_SURFACE<Pixel>::Duplicate(const GFXOBJ_SURFACE& source, uint16_t memFlags)
{
    // A self-copy or an empty source fails before Free, so this image stays as it was.
    if (&source == this || !source.m_surface)
        return -1;
    Free();
    plat::Surface* surface = GFXSYS_CreateSurface(source.width, source.height, memFlags);
    if (!surface)
        return -1;
    const plat::Rect all = MakeRect(0, 0, source.width, source.height);
    // The same whole rectangle serves as source and destination, since both surfaces share the
    // source's size.
    const plat::HRESULT hr = surface->Blt(&all, source.m_surface, &all, plat::DDBLT_WAIT, nullptr);
    if (plat::Failed(hr)) {
        surface->Release();
        return Report(hr);
    }
    // Unlike CreateFromMemory, every source flag is kept here, including IS555, with kCopied
    // added.
    Adopt(surface, source.width, source.height, source.GetFlags() | Depth<Pixel>::kCopied);
    SetPosition(source.x, source.y);
    return 0;
}

template <typename Pixel>
int16_t GFXOBJ_SURFACE<Pixel>::Recreate(uint16_t w, uint16_t h)
{
    // Create lets the old surface go first: when the new one cannot be made the image is empty
    // rather than holding a released surface that a later Free would release again.
    return Create(x, y, w, h, GFXSYS_MEM_SYSTEM);
}

template <typename Pixel>
bool GFXOBJ_SURFACE<Pixel>::LockWhole(plat::SurfaceDesc* desc)
{
    if (!m_surface)
        return false;
    // A null rectangle locks the whole surface; only the 16-bit depth waits while it is busy.
    const plat::HRESULT hr = m_surface->Lock(nullptr, desc, Depth<Pixel>::kLockFlags);
    if (plat::Failed(hr)) {
        GFXSYS_DxError(hr);
        return false;
    }
    // Only a surface of this depth is drawn on as one.
    if (!OfDepth<Pixel>(*desc)) {
        m_surface->Unlock(desc->surface);
        GFXSYS_DxError(plat::DDERR_INVALIDPIXELFORMAT);
        return false;
    }
    // Pitch and size are stored at each lock; the drawing clip uses the lock's size, not width and
    // height.
    m_pitch = static_cast<uint16_t>(desc->pitch);
    m_lockW = static_cast<int>(desc->width);
    m_lockH = static_cast<int>(desc->height);
    return true;
}

template <typename Pixel>
uint16_t GFXOBJ_SURFACE<Pixel>::QueryPitch()
{
    plat::SurfaceDesc desc;
    if (!LockWhole(&desc))
        return 0;
    // Only the pitch was wanted, so the surface is unlocked at once; m_pitch keeps the value.
    Unlock(desc.surface);
    return m_pitch;
}

template <typename Pixel>
Pixel* GFXOBJ_SURFACE<Pixel>::Lock()
{
    plat::SurfaceDesc desc;
    // The surface stays locked until the caller passes this pointer to Unlock.
    return LockWhole(&desc) ? static_cast<Pixel*>(desc.surface) : nullptr;
}

template <typename Pixel>
void GFXOBJ_SURFACE<Pixel>::Unlock(void* pointer)
{
    if (!m_surface)
        return;
    const plat::HRESULT hr = m_surface->Unlock(pointer);
    if (plat::Failed(hr))
        GFXSYS_DxError(hr);
}

template <typename Pixel>
bool GFXOBJ_SURFACE<Pixel>::BeginDraw()
{
    // A second BeginDraw takes no second lock, so one EndDraw ends both.
    if (m_pixels)
        return true;
    m_pixels = Lock();
    return m_pixels != nullptr;
}

template <typename Pixel>
void GFXOBJ_SURFACE<Pixel>::EndDraw()
{
    if (!m_pixels)
        return;
    Unlock(m_pixels);
    m_pixels = nullptr;
}

// The pixel primitives write unclipped; everything drawn through the image is clipped here to the
// locked surface's size first.

template <typename Pixel>
void GFXOBJ_SURFACE<Pixel>::DrawPixel(int16_t px, int16_t py, Pixel colour)
{
    // Both negatives and coordinates at or beyond the lock's size are ignored, as is any call when
    // not drawing.
    if (m_pixels && px >= 0 && py >= 0 && px < m_lockW && py < m_lockH)
        *Depth<Pixel>::Address(m_pixels, px, py, m_pitch) = colour;
}

template <typename Pixel>
Pixel GFXOBJ_SURFACE<Pixel>::ReadPixel(int16_t px, int16_t py) const
{
    if (m_pixels && px >= 0 && py >= 0 && px < m_lockW && py < m_lockH)
        return *Depth<Pixel>::Address(m_pixels, px, py, m_pitch);
    return 0;
}

template <typename Pixel>
void GFXOBJ_SURFACE<Pixel>::DrawHLine(int16_t px, int16_t py, int16_t length, Pixel colour)
{
    // Routed through DrawFilledRect for clipping; a length of 0 or less draws nothing.
    DrawFilledRect(px, py, length, 1, colour);
}

template <typename Pixel>
void GFXOBJ_SURFACE<Pixel>::DrawVLine(int16_t px, int16_t py, int16_t length, Pixel colour)
{
    DrawFilledRect(px, py, 1, length, colour);
}

template <typename Pixel>
void GFXOBJ_SURFACE<Pixel>::DrawRect(int16_t px, int16_t py, int16_t w, int16_t h, Pixel colour)
{
    if (w <= 0 || h <= 0)
        return;
    // Piece by piece, so that each side is clipped on its own, as the primitive draws it.
    DrawHLine(px, py, w, colour);
    // The sides skip the corner pixels. Example: px 10, py 5, w 4, h 3 draws rows 5 and 7 at x
    // 10..13 and columns 10 and 13 at y 6. With h 1 or 2 the side lengths are -1 or 0 and draw
    // nothing.
    DrawVLine(px, int16_t(py + 1), int16_t(h - 2), colour);
    DrawHLine(px, int16_t(py + h - 1), w, colour);
    DrawVLine(int16_t(px + w - 1), int16_t(py + 1), int16_t(h - 2), colour);
}

template <typename Pixel>
void GFXOBJ_SURFACE<Pixel>::DrawFilledRect(int16_t px, int16_t py, int16_t w, int16_t h, Pixel colour)
{
    if (!m_pixels)
        return;
    // Example: px -3, w 10 on a lock 5 wide gives x0 0 and x1 min(7, 5) = 5, so a width of 5.
    const int x0 = std::max<int>(px, 0), x1 = std::min<int>(px + w, m_lockW);
    const int y0 = std::max<int>(py, 0), y1 = std::min<int>(py + h, m_lockH);
    if (x1 > x0 && y1 > y0)
        Depth<Pixel>::FilledRect(m_pixels, m_pitch, x0, y0, x1 - x0, y1 - y0, colour);
}

template <typename Pixel>
int16_t GFXOBJ_SURFACE<Pixel>::Blit(plat::Surface* target, uint32_t flags)
{
    if (!m_surface || !target)
        return -1;
    // Neither clip nor colour key is applied; the whole image is copied opaque.
    const plat::Rect dst = (flags & kBlitOrigin) ? MakeRect(0, 0, W(), H()) : MakeRect(x, y, W(), H());
    const plat::Rect src = MakeRect(0, 0, W(), H());
    const plat::HRESULT hr = target->Blt(&dst, m_surface, &src, plat::DDBLT_WAIT, nullptr);
    return plat::Failed(hr) ? Report(hr) : 0;
}

template <typename Pixel>
int16_t GFXOBJ_SURFACE<Pixel>::BlitPart(int16_t sx, int16_t sy, uint16_t w, uint16_t h, int16_t dx, int16_t dy,
                                        const RECTANGLE* clip, plat::Surface* target, uint32_t flags)
{
    if (!m_surface || !target)
        return -1;
    // As in BlitToSurface, a 0 means the full width or height, here the rectangle's.
    if (w == 0)
        w = width;
    if (h == 0)
        h = height;
    plat::HRESULT hr;
    if (flags & kBlitNoClip) {
        const plat::Rect src = MakeRect(sx, sy, int16_t(w), int16_t(h));
        if (flags & kBlitKey) {
            // BltFast takes unsigned destination coordinates, so a negative point is refused as an
            // invalid rectangle.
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
            LOG_Write(nullptr, LOG_ERROR, "%s: Clipped blit without a clip rectangle.", Depth<Pixel>::kTag);
            return -1;
        }
        RECTANGLE srcPart, dstPart;
        // The clipping follows BlitToSurface: dstPart is relative to the clip, and srcPart offsets
        // sx, sy.
        if (!RECTANGLE(dx, dy, w, h).ClipBlit(*clip, &srcPart, &dstPart))
            return 0;
        const plat::Rect src = MakeRect(sx + srcPart.x, sy + srcPart.y, srcPart.W(), srcPart.H());
        const plat::Rect dst = MakeRect(clip->x + dstPart.x, clip->y + dstPart.y, dstPart.W(), dstPart.H());
        // A transparent picture stays transparent when it is clipped.
        const uint32_t keyFlag = (flags & kBlitKey) ? plat::DDBLT_KEYSRC : 0;
        hr = target->Blt(&dst, m_surface, &src, plat::DDBLT_WAIT | keyFlag, nullptr);
    }
    return plat::Failed(hr) ? Report(hr) : 0;
}

template <typename Pixel>
int16_t GFXOBJ_SURFACE<Pixel>::FillRect(const RECTANGLE& r, Pixel colour)
{
    if (!m_surface)
        return -1;
    plat::BltFx fx;
    fx.size = 100;
    fx.ddfx = Depth<Pixel>::kFillEffect;
    fx.fillColor = colour;
    const plat::Rect dst = MakeRect(r.x, r.y, r.W(), r.H());
    const plat::HRESULT hr =
        m_surface->Blt(&dst, nullptr, nullptr, plat::DDBLT_WAIT | plat::DDBLT_COLORFILL | plat::DDBLT_DDFX, &fx);
    return plat::Failed(hr) ? Report(hr) : 0;
}

template <typename Pixel>
int16_t GFXOBJ_SURFACE<Pixel>::Clear(Pixel colour)
{
    // The rectangle is at 0, 0, since the fill is relative to the surface, not to the image's
    // position.
    return FillRect(RECTANGLE(0, 0, width, height), colour);
}

template <typename Pixel>
int16_t GFXOBJ_SURFACE<Pixel>::SetColourKey(Pixel colour)
{
    if (!m_surface)
        return -1;
    plat::ColorKey key;
    // Equal low and high values key exactly one colour.
    key.low = colour;
    key.high = colour;
    const plat::HRESULT hr = m_surface->SetColorKey(plat::DDCKEY_SRCBLT, &key);
    return plat::Failed(hr) ? Report(hr) : 0;
}

// These explicit instantiations match the extern declarations in the header, so other files link
// against these rather than instantiating their own.
template class GFXOBJ_MEMORY<uint16_t>;
template class GFXOBJ_MEMORY<uint8_t>;
template class GFXOBJ_SURFACE<uint16_t>;
template class GFXOBJ_SURFACE<uint8_t>;
