#pragma once
// The two graphic objects of 16-bit pictures:
// - GFXOBJ16_MEMORY wraps a picture buffer in main memory (24-byte header and rows of RGB 565
//   pixels; the form of a .gro file and of a picture element of a container);
// - GFXOBJ16_SURFACE wraps an off-screen surface (or one of the display's screens): every loaded
//   picture, sprite frame, rendered text and screen is one, and drawing is blitting one onto
//   another.
// Operations that can fail return 0 or -1 and report the failure in the log.
#include <cstddef>
#include <cstdint>

#include "dc.h"
#include "display.h"
#include "kelbase.h"
#include "shapes.h"

// Flag words of both images.
enum : uint32_t {
    GFXOBJ16_HOLDS = 4,          // holds a picture or surface
    GFXOBJ16_OWNS = 8,           // owns the surface and releases it when freed
    GFXOBJ16_16BIT = 0x10,
    GFXOBJ16_EMPTY = 0x1B,
    GFXOBJ16_CREATED = 0x1C,     // holds what it created
    GFXOBJ16_SCREEN = 12,        // one of the display's screens
    GFXOBJ16_IS555 = 0x100,      // the pixels were converted to RGB 555 (done once)
};

// Blit flags.
enum : uint32_t {
    GFXOBJ16_BLIT_KEY = 1,       // transparent: pixels of the colour key (value 0) are skipped
    GFXOBJ16_BLIT_ORIGIN = 4,    // whole-image blits: to 0, 0 instead of the image's position
    GFXOBJ16_BLIT_NOCLIP = 8,    // no clip rectangle
};

// TextOut flags.
enum : uint32_t { GFXOBJ16_TEXT_TRANSPARENT = 1 };

// RGB 565 to RGB 555 in place, for a block of w x h pixels at the given pitch (bytes): red keeps
// its five bits, green drops its lowest bit, blue is unchanged.
void GFXOBJ16_Convert565To555(void* pixels, int32_t pitch, int w, int h);
inline uint16_t GFXOBJ16_Pixel565To555(uint16_t p)
{
    return static_cast<uint16_t>(((p >> 1) & 0x7FE0) | (p & 0x1F));
}

class GFXOBJ16_MEMORY : public RECTANGLE {
public:
    GFXOBJ16_MEMORY();
    GFXOBJ16_MEMORY(const GFXOBJ16_MEMORY& other); // Copy; empty when that fails
    GFXOBJ16_MEMORY& operator=(const GFXOBJ16_MEMORY&) = delete;
    ~GFXOBJ16_MEMORY();

    // Forgets the buffer (not freed).
    void Reset();
    // Frees the buffer, then Reset.
    void Free();
    // Takes a picture buffer of `bytes` bytes without copying it; the rectangle from its header.
    // The header is checked first: -1 (with a log line, the image empty, the buffer still the
    // caller's) when it does not describe a 16-bit picture within the bytes.
    int16_t Attach(uint8_t* buffer, uint32_t bytes);
    // Replaces the buffer pointer alone (null hands a borrowed buffer back).
    void SetBuffer(uint8_t* buffer) { m_buffer = buffer; }
    // A new picture of the size, filled with colour 0.
    int16_t Create(int16_t px, int16_t py, uint16_t w, uint16_t h);
    int16_t CreateRect(const RECTANGLE& r) { return Create(r.x, r.y, r.width, r.height); }
    // The whole .gro file as the buffer (DOS name); -1 when it cannot be read or is refused.
    int16_t LoadPicture(const char* path);
    // A byte copy of the other's buffer, its rectangle and flags.
    int16_t Copy(const GFXOBJ16_MEMORY& other);
    // A new buffer of w x h (contents undefined); on failure the image is left empty.
    int16_t Resize(uint16_t w, uint16_t h);

    uint16_t GetPitch() const;
    uint16_t* GetPixels() const;
    uint8_t* GetBuffer() const { return m_buffer; }
    uint32_t GetFlags() const { return m_flags.Get(); }
    bool HasPicture() const { return m_buffer != nullptr; }

    // Colour fills, clipped to the picture; the rectangle is relative to the picture.
    void FillRect(const RECTANGLE& r, uint16_t colour);
    void Fill(uint16_t colour);

    // Copies part of the picture into a surface through a lock. w or h of 0: the picture's. Flags:
    // GFXOBJ16_BLIT_NOCLIP, GFXOBJ16_BLIT_KEY (pixels of value 0 are not copied). A source part
    // outside the picture is refused.
    int16_t BlitToSurface(int16_t sx, int16_t sy, uint16_t w, uint16_t h, int16_t dx, int16_t dy,
                          const RECTANGLE* clip, plat::Surface* target, uint32_t flags);
    // The whole picture, unclipped, at the image's position (or 0, 0 with GFXOBJ16_BLIT_ORIGIN).
    int16_t BlitAll(plat::Surface* target, uint32_t flags);
    // A new off-screen surface of the picture's size with the picture copied in; null on failure.
    plat::Surface* CreateSurface(uint16_t memFlags);

private:
    uint8_t* m_buffer = nullptr;
    FLAGWORD m_flags;
};

class GFXOBJ16_SURFACE : public RECTANGLE {
public:
    GFXOBJ16_SURFACE();
    GFXOBJ16_SURFACE(const GFXOBJ16_SURFACE&) = delete;
    GFXOBJ16_SURFACE& operator=(const GFXOBJ16_SURFACE&) = delete;
    ~GFXOBJ16_SURFACE();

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
    // A new surface of the source's rectangle with its pixels.
    int16_t CreateFromMemory(const GFXOBJ16_MEMORY& source, uint16_t memFlags);
    int16_t Duplicate(const GFXOBJ16_SURFACE& source, uint16_t memFlags);
    int16_t CreateCopy(const GFXOBJ16_SURFACE& source, uint16_t memFlags) { return Duplicate(source, memFlags); }
    // A new system-memory surface of w x h in place of the old one; on failure the image is left
    // empty.
    int16_t Recreate(uint16_t w, uint16_t h);
    // Takes a surface made elsewhere (the display's screens), with its size and flag word.
    void AttachSurface(plat::Surface* surface, uint16_t w, uint16_t h, uint32_t flags);

    // Pitch of the surface from a lock; 0 on failure (reported).
    uint16_t QueryPitch();
    // The whole surface locked: its first pixel, or null (reported).
    uint16_t* Lock();
    void Unlock(void* pointer);

    // Locks for the pixel operations below; true when locked. EndDraw unlocks.
    bool BeginDraw();
    void EndDraw();
    bool IsDrawing() const { return m_pixels != nullptr; }
    // Pixel operations between BeginDraw and EndDraw. Everything is clipped to the surface;
    // ReadPixel outside it answers 0.
    void DrawPixel(int16_t px, int16_t py, uint16_t colour);
    uint16_t ReadPixel(int16_t px, int16_t py) const;
    void DrawHLine(int16_t px, int16_t py, int16_t length, uint16_t colour);
    void DrawVLine(int16_t px, int16_t py, int16_t length, uint16_t colour);
    void DrawRect(int16_t px, int16_t py, int16_t w, int16_t h, uint16_t colour);
    void DrawFilledRect(int16_t px, int16_t py, int16_t w, int16_t h, uint16_t colour);
    void DrawLine(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint16_t colour);

    // The whole image, opaque, at its position on the target (0, 0 with GFXOBJ16_BLIT_ORIGIN).
    int16_t Blit(plat::Surface* target, uint32_t flags);
    // Part of the image to a point of the target. w or h of 0: the image's. Unclipped
    // (GFXOBJ16_BLIT_NOCLIP) with GFXOBJ16_BLIT_KEY it skips pixels of the colour key; clipped, the
    // key is honoured too, so a transparent picture stays transparent. Clipped, a part with nothing
    // visible draws nothing and succeeds.
    int16_t BlitPart(int16_t sx, int16_t sy, uint16_t w, uint16_t h, int16_t dx, int16_t dy, const RECTANGLE* clip,
                     plat::Surface* target, uint32_t flags);
    int16_t FillRect(const RECTANGLE& r, uint16_t colour);
    int16_t Clear(uint16_t colour);
    int16_t SetColourKey(uint16_t colour);
    // RGB 565 to 555 in place; only once per picture (a second call does nothing), and nothing
    // when the lock fails.
    void Convert565To555();
    void ReplaceColour(uint16_t oldColour, uint16_t newColour);
    // Text through the surface's device context; bit 0 of flags = transparent background.
    int16_t TextOut(int16_t px, int16_t py, plat::ColorRef textColour, plat::ColorRef backColour, const char* text,
                    uint32_t flags);

    uint16_t GetPitch() const { return m_pitch; }
    plat::Surface* GetSurface() const { return m_surface; }
    uint32_t GetFlags() const { return m_flags.Get(); }
    uint16_t* GetDrawPixels() const { return m_pixels; }

private:
    // Takes a new surface of w x h: rectangle size, pitch, flags.
    int16_t Adopt(plat::Surface* surface, uint16_t w, uint16_t h, uint32_t flags);
    bool ClipRow(int& px, int py, int& length) const;

    uint16_t m_pitch = 0;
    plat::Surface* m_surface = nullptr;
    FLAGWORD m_flags;
    uint16_t* m_pixels = nullptr;  // while locked for drawing
    int m_lockW = 0;               // size of the locked surface, for clipping
    int m_lockH = 0;
};
