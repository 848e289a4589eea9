#pragma once
// What the graphic objects of both depths share, as templates over the pixel type (uint16_t: the
// RGB 565 pictures of GFXOBJ16_*, uint8_t: the palette pictures of GFXOBJ8_*):
// - GFXOBJ_MEMORY wraps a picture buffer in main memory (24-byte header and rows of pixels; the
//   form of a .gro file and of a picture element of a container);
// - GFXOBJ_SURFACE wraps an off-screen surface or one of the display's screens.
// The two depths differ in their flag words, in whether a lock waits for a busy surface, and in
// the effects record of a colour fill; each depth's header tells its own operations. Operations
// that can fail return 0 or -1 and report the failure in the log.
#include <cstddef>
#include <cstdint>

#include "display.h"
#include "kelbase.h"
#include "shapes.h"

template <typename Pixel>
class GFXOBJ_MEMORY : public RECTANGLE {
public:
    GFXOBJ_MEMORY() { Reset(); }
    GFXOBJ_MEMORY(const GFXOBJ_MEMORY&) = delete;
    GFXOBJ_MEMORY& operator=(const GFXOBJ_MEMORY&) = delete;
    ~GFXOBJ_MEMORY() { Free(); }

    // Forgets the buffer (not freed).
    void Reset();
    // Frees the buffer, then Reset.
    void Free();
    // Takes a picture buffer of `bytes` bytes without copying it; the rectangle from its header.
    // The header is checked first: -1 (with a log line, the image empty, the buffer still the
    // caller's) when it does not describe a picture of this depth within the bytes.
    int16_t Attach(uint8_t* buffer, uint32_t bytes);
    // Replaces the buffer pointer alone (null hands a borrowed buffer back).
    void SetBuffer(uint8_t* buffer) { m_buffer = buffer; }
    // A new picture of the size, filled with colour 0.
    int16_t Create(int16_t px, int16_t py, uint16_t w, uint16_t h);
    int16_t CreateRect(const RECTANGLE& r) { return Create(r.x, r.y, r.width, r.height); }
    // The whole .gro file as the buffer (DOS name); -1 when it cannot be read or is refused.
    int16_t LoadPicture(const char* path);
    // A byte copy of the other's buffer, its rectangle and flags.
    int16_t Copy(const GFXOBJ_MEMORY& other);
    // A new buffer of w x h at the image's position (the old one freed; callers take its contents
    // as undefined); on failure the image is left empty.
    int16_t Resize(uint16_t w, uint16_t h);

    uint16_t GetPitch() const;
    Pixel* GetPixels() const;
    uint8_t* GetBuffer() const { return m_buffer; }
    uint32_t GetFlags() const { return m_flags.Get(); }
    bool HasPicture() const { return m_buffer != nullptr; }

    // Colour fills, clipped to the picture; the rectangle is relative to the picture.
    void FillRect(const RECTANGLE& r, Pixel colour);
    void Fill(Pixel colour);

    // Copies part of the picture into a surface of the same depth through a lock. w or h of 0:
    // the picture's. Flags: *_BLIT_NOCLIP, *_BLIT_KEY (pixels of value 0 are not copied). A source
    // part outside the picture, or a target of another depth, is refused.
    int16_t BlitToSurface(int16_t sx, int16_t sy, uint16_t w, uint16_t h, int16_t dx, int16_t dy,
                          const RECTANGLE* clip, plat::Surface* target, uint32_t flags);
    // The whole picture, unclipped, at the image's position (or 0, 0 with *_BLIT_ORIGIN).
    int16_t BlitAll(plat::Surface* target, uint32_t flags);
    // A new off-screen surface of the picture's size with the picture copied in; null on failure.
    plat::Surface* CreateSurface(uint16_t memFlags);

private:
    // Takes a checked buffer.
    void Take(uint8_t* buffer);

    uint8_t* m_buffer = nullptr;
    FLAGWORD m_flags;
};

template <typename Pixel>
class GFXOBJ_SURFACE : public RECTANGLE {
public:
    GFXOBJ_SURFACE() { Reset(); }
    GFXOBJ_SURFACE(const GFXOBJ_SURFACE&) = delete;
    GFXOBJ_SURFACE& operator=(const GFXOBJ_SURFACE&) = delete;
    ~GFXOBJ_SURFACE() { Free(); }

    // Forgets the surface and the pitch (not released).
    void Reset();
    // Releases an owned surface, then Reset.
    void Free();

    // A new off-screen surface of w x h (memory flags GFXSYS_MEM_*).
    int16_t Create(int16_t px, int16_t py, uint16_t w, uint16_t h, uint16_t memFlags);
    int16_t CreateRect(const RECTANGLE& r, uint16_t memFlags) { return Create(r.x, r.y, r.width, r.height, memFlags); }
    // A .gro file (DOS name) into a new surface; the picture's header position is the image's.
    int16_t LoadPicture(const char* path, uint16_t memFlags);
    // The same from a picture buffer of `bytes` bytes that stays the caller's; the header is
    // checked against the bytes first.
    int16_t CreateFromPicture(const uint8_t* picture, uint32_t bytes, uint16_t memFlags);
    // The two copies: a new surface of the source's rectangle with its pixels, the source's flags
    // with *_OWNS (and the 16-bit mark in the 16-bit depth) added.
    int16_t CreateFromMemory(const GFXOBJ_MEMORY<Pixel>& source, uint16_t memFlags);
    int16_t Duplicate(const GFXOBJ_SURFACE& source, uint16_t memFlags);
    // A new system-memory surface of w x h in place of the old one; on failure the image is left
    // empty.
    int16_t Recreate(uint16_t w, uint16_t h);
    // Takes a surface made elsewhere (the display's screens), with its size and flag word.
    void AttachSurface(plat::Surface* surface, uint16_t w, uint16_t h, uint32_t flags);

    // Pitch of the surface from a lock; 0 on failure (reported).
    uint16_t QueryPitch();
    // The whole surface locked: its first pixel, or null (reported; also for a surface of another
    // depth).
    Pixel* Lock();
    void Unlock(void* pointer);

    // Locks for the pixel operations below; true when locked. EndDraw unlocks.
    bool BeginDraw();
    void EndDraw();
    bool IsDrawing() const { return m_pixels != nullptr; }
    // Pixel operations between BeginDraw and EndDraw. Everything is clipped to the surface;
    // ReadPixel outside it answers 0.
    void DrawPixel(int16_t px, int16_t py, Pixel colour);
    Pixel ReadPixel(int16_t px, int16_t py) const;
    void DrawHLine(int16_t px, int16_t py, int16_t length, Pixel colour);
    void DrawVLine(int16_t px, int16_t py, int16_t length, Pixel colour);
    void DrawRect(int16_t px, int16_t py, int16_t w, int16_t h, Pixel colour);
    void DrawFilledRect(int16_t px, int16_t py, int16_t w, int16_t h, Pixel colour);

    // The whole image, opaque, at its position on the target (0, 0 with *_BLIT_ORIGIN).
    int16_t Blit(plat::Surface* target, uint32_t flags);
    // Part of the image to a point of the target. w or h of 0: the image's. Unclipped
    // (*_BLIT_NOCLIP) with *_BLIT_KEY it skips pixels of the colour key; clipped, the key is
    // honoured too, so a transparent picture stays transparent. Clipped, a part with nothing
    // visible draws nothing and succeeds.
    int16_t BlitPart(int16_t sx, int16_t sy, uint16_t w, uint16_t h, int16_t dx, int16_t dy, const RECTANGLE* clip,
                     plat::Surface* target, uint32_t flags);
    int16_t FillRect(const RECTANGLE& r, Pixel colour);
    int16_t Clear(Pixel colour);
    int16_t SetColourKey(Pixel colour);

    uint16_t GetPitch() const { return m_pitch; }
    plat::Surface* GetSurface() const { return m_surface; }
    uint32_t GetFlags() const { return m_flags.Get(); }

protected:
    uint16_t m_pitch = 0;
    plat::Surface* m_surface = nullptr;
    FLAGWORD m_flags;
    Pixel* m_pixels = nullptr; // while locked for drawing
    int m_lockW = 0;           // size of the locked surface, for clipping
    int m_lockH = 0;

private:
    // Takes a new surface of w x h: rectangle size, pitch, flags.
    void Adopt(plat::Surface* surface, uint16_t w, uint16_t h, uint32_t flags);
    // Locks the whole surface: its description, or false (reported). Keeps the pitch and size.
    bool LockWhole(plat::SurfaceDesc* desc);
};

extern template class GFXOBJ_MEMORY<uint16_t>;
extern template class GFXOBJ_MEMORY<uint8_t>;
extern template class GFXOBJ_SURFACE<uint16_t>;
extern template class GFXOBJ_SURFACE<uint8_t>;
