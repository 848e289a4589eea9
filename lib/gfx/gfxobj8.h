#pragma once
// The 8-bit twins of the two graphic objects, for the palette mode of the display system:
// - GFXOBJ8_MEMORY wraps an 8-bit picture buffer (24-byte header, rows of one palette index per
//   pixel);
// - GFXOBJ8_SURFACE wraps an 8-bit surface or one of the 8-bit display's screens.
// They are the 16-bit twins' shared part (gfxobj.h) with one byte per pixel; index 0 is the
// transparent colour of the memory picture's transparent copy. There is no colour conversion,
// colour replacement, line or text on them, and their locks for the pitch and for drawing do not
// wait for a busy surface. Operations that can fail return 0 or -1 and report the failure in the
// log.
#include <cstddef>
#include <cstdint>

#include "gfxobj.h"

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

// The memory image of an 8-bit picture (see GFXOBJ_MEMORY).
class GFXOBJ8_MEMORY : public GFXOBJ_MEMORY<uint8_t> {};

// The surface image of 8-bit pictures and screens (see GFXOBJ_SURFACE).
class GFXOBJ8_SURFACE : public GFXOBJ_SURFACE<uint8_t> {};
