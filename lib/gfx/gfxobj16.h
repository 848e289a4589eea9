#pragma once
// The two graphic objects of 16-bit pictures, whose pixels are RGB 565:
// - GFXOBJ16_MEMORY wraps a picture buffer in main memory (the form of a .gro file and of a
//   picture element of a container);
// - GFXOBJ16_SURFACE wraps an off-screen surface (or one of the display's screens): every loaded
//   picture, sprite frame, rendered text and screen is one, and drawing is blitting one onto
//   another.
// What they share with the 8-bit twins is in gfxobj.h. Operations that can fail return 0 or -1
// and report the failure in the log.
#include <cstddef>
#include <cstdint>

#include "dc.h"
#include "display.h"
#include "gfxobj.h"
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

// The memory image of a 16-bit picture (see GFXOBJ_MEMORY); it can be copied.
class GFXOBJ16_MEMORY : public GFXOBJ_MEMORY<uint16_t> {
public:
    GFXOBJ16_MEMORY() = default;
    GFXOBJ16_MEMORY(const GFXOBJ16_MEMORY& other); // Copy; empty when that fails
};

// The surface image of 16-bit pictures and screens (see GFXOBJ_SURFACE), with the operations only
// the 16-bit depth has: lines, the one-time RGB 565 to 555 conversion, colour replacement and text.
class GFXOBJ16_SURFACE : public GFXOBJ_SURFACE<uint16_t> {
public:
    int16_t CreateCopy(const GFXOBJ16_SURFACE& source, uint16_t memFlags) { return Duplicate(source, memFlags); }

    // Between BeginDraw and EndDraw, clipped to the surface like the other pixel operations.
    void DrawLine(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint16_t colour);
    // RGB 565 to 555 in place; only once per picture (a second call does nothing), and nothing
    // when the lock fails.
    void Convert565To555();
    void ReplaceColour(uint16_t oldColour, uint16_t newColour);
    // Text through the surface's device context; bit 0 of flags = transparent background.
    int16_t TextOut(int16_t px, int16_t py, plat::ColorRef textColour, plat::ColorRef backColour, const char* text,
                    uint32_t flags);

    uint16_t* GetDrawPixels() const { return m_pixels; }
};
