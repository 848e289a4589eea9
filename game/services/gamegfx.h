#pragma once
// Drawing helpers shared by the game's screens: colour blending of 16-bit pictures (the fades of
// the story and info screens), numbers drawn with digit pictures, keeping the back buffer equal to
// the frame on show, full-screen pictures on both buffers, and picture libraries for sprites.
//
//   for (int w : {0, 8, 16, 24}) {
//       if (GFXSYS_Flag565) DrawBlend565(&picture, &work, 0, 0, w, w, w);
//       else DrawBlend555(&picture, &work, 0, 0, w, w, w);
//       work.Blit(screen, 0);
//   }
#include <cstdint>

class FCFLIB_GFXOBJ;
class GFXOBJ16_SURFACE;

// Blends the source into the target over the source's size, both read and written from (x, y)
// onwards; the weights are 32nds of the source (0 .. 32, larger values count as 32). White source
// pixels are copied, source pixels of colour 0 leave the target alone. Pixels outside either image
// are not touched. 0, or -1 when an image is missing or cannot be locked.
int16_t DrawBlend565(GFXOBJ16_SURFACE* source, GFXOBJ16_SURFACE* target, int16_t x, int16_t y, int16_t red,
                     int16_t green, int16_t blue);
// The same for RGB 555 pixels (white is 0x7FFF there, also copied).
int16_t DrawBlend555(GFXOBJ16_SURFACE* source, GFXOBJ16_SURFACE* target, int16_t x, int16_t y, int16_t red,
                     int16_t green, int16_t blue);

// A per-pixel mix of A and B through the mask, over the mask's size: the mask and the destination
// from (0, 0), A and B from (x, y). A white mask pixel takes A, a mask pixel of 0 gives 0, every
// other mask pixel weighs A by its channel values (in 32nds, green in 64ths) and B by the rest.
// Pixels outside any of the four images are not touched. 0, or -1 when an image is missing or
// cannot be locked.
int16_t DrawBlendMask565(GFXOBJ16_SURFACE* destination, GFXOBJ16_SURFACE* mask, GFXOBJ16_SURFACE* a,
                         GFXOBJ16_SURFACE* b, int16_t x, int16_t y);

// Colour 0 becomes the source colour key of every picture in the library. Null does nothing.
// Sprites and view objects draw their frames keyed, and a picture without a key is refused by a
// keyed blit: a screen that loads a sprite library itself calls this right after loading it
// (LoadPictureLibrary does). Only the key changes, never a pixel, so other users of the library
// see the same pictures.
void SetLibraryColourKey(FCFLIB_GFXOBJ* library);

// Number flags.
enum : uint32_t {
    NUMSPRITE_RECOLOUR = 1,  // the digits' from colour is drawn in the to colour
    NUMSPRITE_ZEROS = 2,     // padded with zeros to the width
};
// Draws the decimal value (its absolute value, at most `width` lowest digits; width outside
// 1 .. 10 means 10) with one picture per digit: digit d is picture base + d of the library, placed
// at (x + offset, y) and blitted opaque; a missing picture is skipped. The offset grows by each
// picture's width plus the spacing. The library's pictures are left as they were. Returns the
// offset reached (0 without target or library).
int32_t DrawNumberSprites(GFXOBJ16_SURFACE* target, int16_t x, int16_t y, FCFLIB_GFXOBJ* library, int32_t base,
                          int32_t value, int16_t width, int16_t spacing, uint16_t fromColour, uint16_t toColour,
                          uint32_t flags);
int32_t DrawNumberSpritesSimple(GFXOBJ16_SURFACE* target, int16_t x, int16_t y, FCFLIB_GFXOBJ* library, int32_t base,
                                int32_t value, int16_t width);

// Copies the visible screen onto the back buffer (opaque, whole image at 0, 0), so that after a flip
// the back buffer holds the frame on show again. 0; nothing (0) without a display system or back
// buffer; -1 when the copy fails.
int16_t BlitScreenBuffers();

// Loads the .gro picture and shows it on both buffers: drawn, flipped (waiting), drawn again. -1,
// with both buffers untouched, when there is no display system or the picture cannot be loaded.
int16_t ShowFullscreenPicture(const char* path);

// A new picture library loaded from the file with owned pictures (load flags 9) and keyed for
// sprite use (SetLibraryColourKey), stored in *out. -1 when it cannot be made or loaded; *out is
// then null and nothing is left behind.
int16_t LoadPictureLibrary(FCFLIB_GFXOBJ** out, const char* path);
// Destroys the library; null does nothing.
void FreePictureLibrary(FCFLIB_GFXOBJ* library);

// Animation effects by number (gamegfx_table.cpp): 74 rows in the layout of an animation
// descriptor. Row 0 is empty; rows 2 to 34 are explosions, smoke and fire, 35 to 47 eight-frame
// animations, 48 to 73 single frames.
struct EFFECT_ENTRY {
    int16_t first;    // first frame
    int16_t last;     // last frame
    int16_t step;     // 1 in every row
    int16_t zero;
    uint32_t delay;   // frame time in milliseconds
    uint32_t flags;   // 0 in every row
};
enum : int16_t { EFFECT_ROWS = 74 };
// The row; an index outside 0..73 gives row 0.
const EFFECT_ENTRY* GetEffectDesc(int32_t index);
