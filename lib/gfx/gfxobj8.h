#pragma once
// The 8-bit twins of the two graphic objects, for the palette mode of the display system:
// - GFXOBJ8_MEMORY wraps an 8-bit picture buffer (24-byte header, rows of one palette index per
//   pixel);
// - GFXOBJ8_SURFACE wraps an 8-bit surface or one of the 8-bit display's screens.
// They work as their 16-bit twins, with one byte per pixel; index 0 is the transparent colour of
// the memory picture's transparent copy. There is no colour conversion, colour replacement, line
// or text on them. Operations that can fail return 0 or -1 and report the failure in the log.
#include <cstddef>
#include <cstdint>

#include "display.h"
#include "kelbase.h"
#include "shapes.h"

// Flag words of both images.
enum : uint32_t {
    GFXOBJ8_HOLDS = 4,     // holds a picture or surface
    GFXOBJ8_OWNS = 8,      // owns the surface and releases it when freed
    GFXOBJ8_EMPTY = 0x0B,
    GFXOBJ8_CREATED = 0x0C, // holds what it created; also the display's screens
};

// Blit flags: as the 16-bit images'.
enum : uint32_t {
    GFXOBJ8_BLIT_KEY = 1,    // transparent: index 0 (memory pictures) or the colour key is skipped
    GFXOBJ8_BLIT_ORIGIN = 4, // whole-image blits: to 0, 0 instead of the image's position
    GFXOBJ8_BLIT_NOCLIP = 8, // no clip rectangle
};

class GFXOBJ8_MEMORY : public RECTANGLE {
public:
    GFXOBJ8_MEMORY();
    GFXOBJ8_MEMORY(const GFXOBJ8_MEMORY&) = delete;
    GFXOBJ8_MEMORY& operator=(const GFXOBJ8_MEMORY&) = delete;
    ~GFXOBJ8_MEMORY();

    // Forgets the buffer (not freed).
    void Reset();
    // Frees the buffer, then Reset.
    void Free();
    // Takes an 8-bit picture buffer of `bytes` bytes without copying it, after checking its header
    // against the bytes; -1 (image empty, the buffer still the caller's) when it is refused.
    int16_t Attach(uint8_t* buffer, uint32_t bytes);
    // Replaces the buffer pointer alone (null hands a borrowed buffer back).
    void SetBuffer(uint8_t* buffer) { m_buffer = buffer; }
    // A new picture of the size, filled with index 0.
    int16_t Create(int16_t px, int16_t py, uint16_t w, uint16_t h);
    int16_t CreateRect(const RECTANGLE& r) { return Create(r.x, r.y, r.width, r.height); }
    // An 8-bit .gro file (DOS name) as the buffer; -1 when it cannot be read or is refused.
    int16_t LoadPicture(const char* path);
    // A byte copy of the other's buffer, its rectangle and flags.
    int16_t Copy(const GFXOBJ8_MEMORY& other);
    // A new buffer of w x h (contents undefined); on failure the image is left empty.
    int16_t Resize(uint16_t w, uint16_t h);

    uint16_t GetPitch() const;
    uint8_t* GetPixels() const;
    uint8_t* GetBuffer() const { return m_buffer; }
    uint32_t GetFlags() const { return m_flags.Get(); }

    // Fills, clipped to the picture; the rectangle is relative to the picture.
    void FillRect(const RECTANGLE& r, uint8_t colour);
    void Fill(uint8_t colour);

    // Copies part of the picture into an 8-bit surface through a lock, width bytes a row. w or h of
    // 0: the picture's. Flags: GFXOBJ8_BLIT_NOCLIP, GFXOBJ8_BLIT_KEY (index 0 is not copied). A
    // source part outside the picture is refused.
    int16_t BlitToSurface(int16_t sx, int16_t sy, uint16_t w, uint16_t h, int16_t dx, int16_t dy,
                          const RECTANGLE* clip, plat::Surface* target, uint32_t flags);
    // The whole picture, unclipped, at the image's position (or 0, 0 with GFXOBJ8_BLIT_ORIGIN).
    int16_t BlitAll(plat::Surface* target, uint32_t flags);
    // A new off-screen surface of the picture's size with the picture copied in; null on failure.
    plat::Surface* CreateSurface(uint16_t memFlags);

private:
    uint8_t* m_buffer = nullptr;
    FLAGWORD m_flags;
};

class GFXOBJ8_SURFACE : public RECTANGLE {
public:
    GFXOBJ8_SURFACE();
    GFXOBJ8_SURFACE(const GFXOBJ8_SURFACE&) = delete;
    GFXOBJ8_SURFACE& operator=(const GFXOBJ8_SURFACE&) = delete;
    ~GFXOBJ8_SURFACE();

    // Forgets the surface and the pitch (not released).
    void Reset();
    // Releases an owned surface, then Reset.
    void Free();

    // A new off-screen surface of w x h (memory flags GFXSYS_MEM_*).
    int16_t Create(int16_t px, int16_t py, uint16_t w, uint16_t h, uint16_t memFlags);
    int16_t CreateRect(const RECTANGLE& r, uint16_t memFlags) { return Create(r.x, r.y, r.width, r.height, memFlags); }
    // An 8-bit .gro file (DOS name) into a new surface; the header position is the image's.
    int16_t LoadPicture(const char* path, uint16_t memFlags);
    // The same from a picture buffer of `bytes` bytes that stays the caller's.
    int16_t CreateFromPicture(const uint8_t* picture, uint32_t bytes, uint16_t memFlags);
    // The two copies: a new surface of the source's rectangle with its pixels, the source's flags
    // with GFXOBJ8_OWNS added.
    int16_t CreateFromMemory(const GFXOBJ8_MEMORY& source, uint16_t memFlags);
    int16_t Duplicate(const GFXOBJ8_SURFACE& source, uint16_t memFlags);
    // A new system-memory surface of w x h in place of the old one; on failure the image is empty.
    int16_t Recreate(uint16_t w, uint16_t h);
    // Takes a surface made elsewhere (the display's screens), with its size and flag word.
    void AttachSurface(plat::Surface* surface, uint16_t w, uint16_t h, uint32_t flags);

    // Pitch of the surface from a lock; 0 on failure (reported).
    uint16_t QueryPitch();
    // The whole surface locked: its first pixel, or null (reported).
    uint8_t* Lock();
    void Unlock(void* pointer);

    // Locks for the pixel operations below; true when locked. EndDraw unlocks.
    bool BeginDraw();
    void EndDraw();
    bool IsDrawing() const { return m_pixels != nullptr; }
    // Pixel operations between BeginDraw and EndDraw, clipped to the surface; ReadPixel outside
    // it answers 0.
    void DrawPixel(int16_t px, int16_t py, uint8_t colour);
    uint8_t ReadPixel(int16_t px, int16_t py) const;
    void DrawHLine(int16_t px, int16_t py, int16_t length, uint8_t colour);
    void DrawVLine(int16_t px, int16_t py, int16_t length, uint8_t colour);
    void DrawRect(int16_t px, int16_t py, int16_t w, int16_t h, uint8_t colour);
    void DrawFilledRect(int16_t px, int16_t py, int16_t w, int16_t h, uint8_t colour);

    // The whole image, opaque, at its position on the target (0, 0 with GFXOBJ8_BLIT_ORIGIN).
    int16_t Blit(plat::Surface* target, uint32_t flags);
    // Part of the image to a point of the target, as the 16-bit image's BlitPart.
    int16_t BlitPart(int16_t sx, int16_t sy, uint16_t w, uint16_t h, int16_t dx, int16_t dy, const RECTANGLE* clip,
                     plat::Surface* target, uint32_t flags);
    int16_t FillRect(const RECTANGLE& r, uint8_t colour);
    int16_t Clear(uint8_t colour);
    int16_t SetColourKey(uint8_t colour);

    uint16_t GetPitch() const { return m_pitch; }
    plat::Surface* GetSurface() const { return m_surface; }
    uint32_t GetFlags() const { return m_flags.Get(); }

private:
    int16_t Adopt(plat::Surface* surface, uint16_t w, uint16_t h, uint32_t flags);

    uint16_t m_pitch = 0;
    plat::Surface* m_surface = nullptr;
    FLAGWORD m_flags;
    uint8_t* m_pixels = nullptr; // while locked for drawing
    int m_lockW = 0;             // size of the locked surface, for clipping
    int m_lockH = 0;
};
