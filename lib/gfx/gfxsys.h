#pragma once
// The display system: the full-screen display with its visible screen and back buffer, off-screen
// surfaces for every picture, flipping, restoring lost screens, DirectDraw results in words, the
// pixel layout probe (RGB 555 or 565), the product table of the blending routines, and picture
// buffers (the 24-byte header and rows of pixels that .gro files and picture elements are made of).
//
// One display system runs at a time (the current system); off-screen surfaces are made on it.
//
// Beside the 16-bit display the system has an 8-bit palette mode, which the program does not use:
// GFXSYS_Init with 8 bits per pixel. Its screens are 8-bit images (screens8, drawScreen8) shown
// through a palette of 256 colours that the colour-table functions below load, read and fade.
#include <cstddef>
#include <cstdint>

#include "display.h"
#include "gfxobj16.h"
#include "gfxobj8.h"
#include "kelbase.h"
#include "logsys.h"

// GfxSystem flag word.
enum : uint32_t {
    GFXSYS_SINGLEBUFFER = 1,   // drawing goes straight to the visible screen
    GFXSYS_DOUBLEBUFFER = 2,
};

// GFXSYS_Init flags.
enum : uint32_t {
    GFXSYS_INIT_DOUBLEBUFFER = 2,
    GFXSYS_INIT_NOPALETTE = 4,     // 8-bit mode only
    GFXSYS_INIT_NOSURFACES = 0x10, // stop after the display mode, the screen reset and the DC
};

// Memory flags of off-screen surfaces.
enum : uint16_t {
    GFXSYS_MEM_SYSTEM = 0,
    GFXSYS_MEM_VIDEO = 2,
    GFXSYS_MEM_3DDEVICE = 0x20,
};

// GFXSYS_Flip flags.
enum : uint32_t { GFXSYS_FLIP_WAIT = 8 };

// Colour table of the 8-bit mode: `count` colours, each a u32 whose bytes 1, 2 and 3 (from the
// lowest) are red, green and blue; byte 0 is 0.
struct COLOUR_TABLE {
    FLAGWORD flags;
    uint16_t count = 0;
    uint32_t* entries = nullptr;
};
enum : uint32_t { GFXSYS_TABLE_DEFAULTS = 1 }; // GFXSYS_CreateColourTable: black, white, red first
enum : uint16_t { GFXSYS_PALETTE_SIZE = 256 };

constexpr uint32_t GFXSYS_Colour(uint8_t r, uint8_t g, uint8_t b)
{
    return (uint32_t(r) << 8) | (uint32_t(g) << 16) | (uint32_t(b) << 24);
}
constexpr uint8_t GFXSYS_Red(uint32_t c) { return uint8_t(c >> 8); }
constexpr uint8_t GFXSYS_Green(uint32_t c) { return uint8_t(c >> 16); }
constexpr uint8_t GFXSYS_Blue(uint32_t c) { return uint8_t(c >> 24); }
// The first three colours of a table made with GFXSYS_TABLE_DEFAULTS: black, white, red.
extern const uint32_t GFXSYS_DefaultColours[3];

struct GfxSystem {
    FLAGWORD flags;                    // GFXSYS_SINGLEBUFFER or GFXSYS_DOUBLEBUFFER
    COLOUR_TABLE* colourTable = nullptr;
    uint16_t bitsPerPixel = 16;        // removal, flipping and restoring choose their variant by it
    plat::Display* display = nullptr;
    plat::DC* windowDC = nullptr;
    plat::HWND window = nullptr;
    // Primary (visible) screen, back buffer, and a spare screen the 16-bit set-up never fills.
    GFXOBJ16_SURFACE screens16[3];
    GFXOBJ16_SURFACE* drawScreen = nullptr; // where every full-screen drawing lands

    // The 8-bit mode: the palette, the entries it is made from and written through, the three
    // 8-bit screens and the one drawn on.
    plat::Palette* palette = nullptr;
    plat::PaletteEntry paletteEntries[GFXSYS_PALETTE_SIZE] = {};
    GFXOBJ8_SURFACE screens8[3];
    GFXOBJ8_SURFACE* drawScreen8 = nullptr;

    GFXOBJ16_SURFACE* Primary() { return &screens16[0]; }
    GFXOBJ16_SURFACE* BackBuffer() { return &screens16[1]; }
    GFXOBJ8_SURFACE* Primary8() { return &screens8[0]; }
    GFXOBJ8_SURFACE* BackBuffer8() { return &screens8[1]; }
};

// ---- The display system ----
// A new display system, or null (nothing left behind). bitsPerPixel 8 selects the 8-bit set-up
// (flag GFXSYS_INIT_NOPALETTE: no palette attached to the screen nor loaded), any other value the
// 16-bit one. The product table is
// filled whatever the outcome. The program calls it with (window, 640, 480, 16, 2).
GfxSystem* GFXSYS_Init(plat::HWND window, uint16_t width, uint16_t height, uint16_t bitsPerPixel, uint32_t flags);
GfxSystem* GFXSYS_Init16(plat::HWND window, uint16_t width, uint16_t height, uint32_t flags);
// Releases the screens and the display and frees the record. Null does nothing.
void GFXSYS_Remove(GfxSystem* sys);
void GFXSYS_Remove16(GfxSystem* sys);
// The 8-bit set-up and removal (removal also frees the colour table and the palette).
GfxSystem* GFXSYS_Init8(plat::HWND window, uint16_t width, uint16_t height, uint32_t flags);
void GFXSYS_Remove8(GfxSystem* sys);
// Presents the back buffer; with GFXSYS_FLIP_WAIT waits until the frame was taken. Nothing in a
// single-buffer system. 0, or -1 after a reported failure.
int16_t GFXSYS_Flip(GfxSystem* sys, uint32_t flags);
// Restores the screens that hold a surface and are lost. Returns 0.
int16_t GFXSYS_RestoreScreens(GfxSystem* sys);
// A new off-screen surface of the current system (memory flags GFXSYS_MEM_*), or null (reported).
plat::Surface* GFXSYS_CreateSurface(uint16_t width, uint16_t height, uint16_t memFlags);
// True when the display stores RGB 555 (green mask 0x3E0); false for 565 and on any failure.
bool GFXSYS_Is555(GfxSystem* sys);
// Logs "DirectX ERROR: " and the result's text at level 16 when bit 0 of flags is set (always
// for a code it does not know, as "Unknown error."). 1 when the code is known, else 0.
int16_t GFXSYS_DxError(plat::HRESULT result, LOGSYS* log = nullptr, uint32_t category = 0xFFFFFFFFu,
                       uint32_t flags = 1);
// The table text of a result code, or null.
const char* GFXSYS_DxErrorText(plat::HRESULT result);
void GFXSYS_InitProductTable();

// The current display system (set by set-up, cleared by removal), or null.
GfxSystem* GFXSYS_GetCurrent();

// The pixel layout flag: 1 = the display stores RGB 565 (the start value), 0 = RGB 555. Set once
// at start-up from GFXSYS_Is555; picture loaders convert 565 pictures to 555 when it is 0.
extern uint16_t GFXSYS_Flag565;
// product[i][j] = i * j, for the blending routines.
extern uint16_t GFXSYS_ProductTable[64][64];

// ---- Colour tables and the palette of the 8-bit mode ----
// A new colour table of `count` colours (256 for a negative count; null above 256), all black,
// or with GFXSYS_TABLE_DEFAULTS black, white and red first; null when it cannot be allocated.
COLOUR_TABLE* GFXSYS_CreateColourTable(uint32_t flags, int32_t count);
void GFXSYS_FreeColourTable(COLOUR_TABLE* table);
// Loads `count` colours of `table` from srcFirst into the system's colour table and palette from
// dstFirst. -1 without a change when a first index is negative, a range passes 256 or the table's
// end, or the system has no palette; -1 after a reported failure of the palette.
int16_t GFXSYS_SetPalette(GfxSystem* sys, const COLOUR_TABLE* table, int32_t srcFirst, int32_t dstFirst,
                          int32_t count);
// A new 256-colour table (all black) whose entries from dstFirst hold the palette's `count` entries
// from srcFirst; null on the same checks or a reported failure.
COLOUR_TABLE* GFXSYS_GetPalette(GfxSystem* sys, int32_t srcFirst, int32_t dstFirst, int32_t count);
// One colour (GFXSYS_Colour) into the colour table and palette; -1 for an index outside 0 .. 255.
int16_t GFXSYS_SetPaletteEntry(GfxSystem* sys, int32_t index, uint32_t colour);
// One colour of the palette, or 0 for an index outside 0 .. 255 or a failure.
uint32_t GFXSYS_GetPaletteEntry(GfxSystem* sys, int32_t index);
// Moves colours first .. end - 1 of `current` towards `target` by at most `step` per component
// (up with GFXSYS_FADE_UP, else down) and loads them into the palette. Returns how many components
// changed: 0 once `current` has reached the target (and for a step below 1 or a refused range).
enum : uint32_t { GFXSYS_FADE_UP = 1 };
int32_t GFXSYS_FadePalette(GfxSystem* sys, COLOUR_TABLE* current, const COLOUR_TABLE* target, int32_t first,
                           int32_t end, int32_t step, uint32_t flags);
// Palette colours first .. last as 32 x 32 squares, 16 to a row, 24 pixels apart, from (x, y) on
// the 8-bit drawing screen, clipped to it. -1 for colours outside 0 .. 255 or no 8-bit screen.
int16_t GFXSYS_TestPattern(GfxSystem* sys, int16_t x, int16_t y, int32_t first, int32_t last);

// ---- Picture buffers ----
// The first 24 bytes of a picture buffer and of a .gro file, little-endian.
enum : uint32_t { GFXSYS_PICTURE_HEADER_SIZE = 24 };
struct PICTURE_HEADER {
    uint32_t headerSize = GFXSYS_PICTURE_HEADER_SIZE; // the pixels begin this far into the buffer
    uint8_t one = 1;
    uint8_t bytesPerPixel = 2;                         // 2 (16-bit) or 1 (8-bit)
    uint32_t zero = 0;
    uint16_t x = 0, y = 0;                             // drawing position of the picture
    uint16_t width = 0, height = 0;
    uint16_t pitch = 0;                                // bytes from one row to the next
};
// Largest width or height of a picture (the display makes no larger surface).
enum : uint16_t { GFXSYS_MAX_PICTURE_SIZE = 4096 };

void GFXSYS_ReadPictureHeader(const void* buffer, PICTURE_HEADER* out);
void GFXSYS_WritePictureHeader(void* buffer, const PICTURE_HEADER& header);
// Checks a picture buffer of `bytes` bytes from outside (a file, a container element) before it
// is used: header size 24, the expected bytes per pixel, width and height 1 .. 4096, pitch at least
// width * bytes per pixel and a multiple of it, and 24 + height * pitch within the bytes. 0, or -1 with a log line
// naming `what` (may be null).
int16_t GFXSYS_CheckPicture(const void* buffer, uint32_t bytes, uint8_t bytesPerPixel, const char* what);

// A whole picture file (DOS name) in a new tracked buffer, its size in *bytes; null without a log
// line when it cannot be read or is larger than any picture could be. Not checked: see
// GFXSYS_CheckPicture.
uint8_t* GFXSYS_LoadPictureFile(const char* path, uint32_t* bytes);

// A new tracked picture buffer, header filled, pixels not cleared; null on failure (also for a
// width or height above 4096). Rows hold an
// even number of pixels: 16-bit pitch ((width + 1) / 2) * 4, 8-bit ((width + 1) / 2) * 2.
uint8_t* GFXSYS_AllocPicture16(uint16_t width, uint16_t height);
uint8_t* GFXSYS_AllocPicture8(uint16_t width, uint16_t height);
// Byte size of a picture buffer: header size + height * pitch.
uint32_t GFXSYS_PictureBytes(const void* buffer);

inline uint16_t* GFXSYS_PixelAddress16(void* block, int x, int y, int32_t pitch)
{
    return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(block) + static_cast<intptr_t>(y) * pitch + 2 * x);
}
inline uint8_t* GFXSYS_PixelAddress8(void* block, int x, int y, int32_t pitch)
{
    return static_cast<uint8_t*>(block) + static_cast<intptr_t>(y) * pitch + x;
}
