#pragma once
// The display of the platform layer: a full-screen 16-bit display with a flippable primary
// surface, off-screen surfaces, lock and unlock with a pitch, blits with and without a source
// colour key, colour fills, lost surfaces and device contexts for text.
//
// It follows the classic direct-draw model the graphics library is written against: a Display
// object, surfaces described by a SurfaceDesc, results as HRESULT values.
//
// Threads: surfaces are used by one thread at a time (the game thread). Flip hands the finished
// frame to the window thread, which shows it the next time it polls for messages; Flip with
// DDFLIP_WAIT returns once the frame has been taken. A flip paces itself to the display's refresh
// (60 Hz headless) with plat::Sleep, so under the test clock it costs no real time.
//
// Memory: the layer allocates with malloc, never with the global operator new, so it never shows
// up in the program's own memory tracking.
#include "dc.h"
#include "window.h"
#include "winmsg.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat {

using HRESULT = int32_t;
constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }
constexpr bool Failed(HRESULT hr) { return hr < 0; }

constexpr HRESULT HrCode(uint32_t v) { return static_cast<HRESULT>(v); }
constexpr HRESULT DD_OK = 0;
constexpr HRESULT DDERR_GENERIC = HrCode(0x80004005u);
constexpr HRESULT DDERR_UNSUPPORTED = HrCode(0x80004001u);
constexpr HRESULT DDERR_INVALIDPARAMS = HrCode(0x80070057u);
constexpr HRESULT DDERR_OUTOFMEMORY = HrCode(0x8007000Eu);
constexpr HRESULT DDERR_INVALIDOBJECT = HrCode(0x88760082u);
constexpr HRESULT DDERR_INVALIDCAPS = HrCode(0x88760064u);
constexpr HRESULT DDERR_INVALIDPIXELFORMAT = HrCode(0x88760091u);
constexpr HRESULT DDERR_INVALIDRECT = HrCode(0x88760096u);
constexpr HRESULT DDERR_NOCOOPLEVELSET = HrCode(0x887600D4u);
constexpr HRESULT DDERR_NOEXCLUSIVEMODE = HrCode(0x887600E1u);
constexpr HRESULT DDERR_NOSTRETCHHW = HrCode(0x88760136u);
constexpr HRESULT DDERR_NOTFOUND = HrCode(0x887600FFu);
constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = HrCode(0x8876017Cu);
constexpr HRESULT DDERR_SURFACEBUSY = HrCode(0x887601AEu);
constexpr HRESULT DDERR_SURFACELOST = HrCode(0x887601C2u);
constexpr HRESULT DDERR_WASSTILLDRAWING = HrCode(0x8876021Cu);
constexpr HRESULT DDERR_PRIMARYSURFACEALREADYEXISTS = HrCode(0x88760234u);
constexpr HRESULT DDERR_NOTLOCKED = HrCode(0x88760248u);
constexpr HRESULT DDERR_NOCOLORKEY = HrCode(0x887600D7u); // a source-key blit from a surface without a key
constexpr HRESULT DDERR_NOPALETTEATTACHED = HrCode(0x8876023Cu);
constexpr HRESULT DDERR_NOTPALETTIZED = HrCode(0x8876024Du);

// SetCooperativeLevel flags.
constexpr uint32_t DDSCL_FULLSCREEN = 0x00000001;
constexpr uint32_t DDSCL_NORMAL = 0x00000008;
constexpr uint32_t DDSCL_EXCLUSIVE = 0x00000010;

// SurfaceDesc::flags: which members are valid.
constexpr uint32_t DDSD_CAPS = 0x00000001;
constexpr uint32_t DDSD_HEIGHT = 0x00000002;
constexpr uint32_t DDSD_WIDTH = 0x00000004;
constexpr uint32_t DDSD_PITCH = 0x00000008;
constexpr uint32_t DDSD_BACKBUFFERCOUNT = 0x00000020;
constexpr uint32_t DDSD_LPSURFACE = 0x00000800;
constexpr uint32_t DDSD_PIXELFORMAT = 0x00001000;

// Surface capabilities.
constexpr uint32_t DDSCAPS_BACKBUFFER = 0x00000004;
constexpr uint32_t DDSCAPS_COMPLEX = 0x00000008;
constexpr uint32_t DDSCAPS_FLIP = 0x00000010;
constexpr uint32_t DDSCAPS_FRONTBUFFER = 0x00000020;
constexpr uint32_t DDSCAPS_OFFSCREENPLAIN = 0x00000040;
constexpr uint32_t DDSCAPS_PRIMARYSURFACE = 0x00000200;
constexpr uint32_t DDSCAPS_SYSTEMMEMORY = 0x00000800;
constexpr uint32_t DDSCAPS_3DDEVICE = 0x00002000;
constexpr uint32_t DDSCAPS_VIDEOMEMORY = 0x00004000;

// Pixel-format flags.
constexpr uint32_t DDPF_PALETTEINDEXED8 = 0x00000020;
constexpr uint32_t DDPF_RGB = 0x00000040;

// Lock flags (accepted; locking never waits here).
constexpr uint32_t DDLOCK_WAIT = 0x00000001;
constexpr uint32_t DDLOCK_READONLY = 0x00000010;
constexpr uint32_t DDLOCK_WRITEONLY = 0x00000020;

// Blt flags.
constexpr uint32_t DDBLT_COLORFILL = 0x00000400;
constexpr uint32_t DDBLT_DDFX = 0x00000800;
constexpr uint32_t DDBLT_KEYSRC = 0x00008000;
constexpr uint32_t DDBLT_WAIT = 0x01000000;
// BltFast flags.
constexpr uint32_t DDBLTFAST_NOCOLORKEY = 0x00000000;
constexpr uint32_t DDBLTFAST_SRCCOLORKEY = 0x00000001;
constexpr uint32_t DDBLTFAST_WAIT = 0x00000010;
// Flip flags.
constexpr uint32_t DDFLIP_WAIT = 0x00000001;
// SetColorKey flags.
constexpr uint32_t DDCKEY_SRCBLT = 0x00000008;

struct PixelFormat {
    uint32_t flags = 0;     // DDPF_RGB; DDPF_PALETTEINDEXED8 in the 8-bit mode (no masks then)
    uint32_t bitCount = 0;  // 16, or 8 in the 8-bit mode
    uint32_t redMask = 0;   // 565: 0xF800, 555: 0x7C00
    uint32_t greenMask = 0; // 565: 0x07E0, 555: 0x03E0
    uint32_t blueMask = 0;  // 0x001F
};

struct SurfaceDesc {
    uint32_t flags = 0; // DDSD_*
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t pitch = 0;  // bytes from one row to the next; always more than width * 2
    uint32_t backBufferCount = 0;
    void* surface = nullptr; // after Lock: the first pixel of the locked rectangle
    PixelFormat pixelFormat;
    uint32_t caps = 0; // DDSCAPS_*
};

struct ColorKey {
    uint32_t low = 0;  // pixels from low to high (inclusive) are skipped
    uint32_t high = 0;
};

// Blit effects: with DDBLT_COLORFILL, fillColor is the 16-bit pixel value to fill with.
struct BltFx {
    uint32_t size = sizeof(BltFx);
    uint32_t ddfx = 0;
    uint32_t fillColor = 0;
};

class Surface;
class Palette;

// CreatePalette flags.
constexpr uint32_t DDPCAPS_8BIT = 0x00000004;
constexpr uint32_t DDPCAPS_ALLOW256 = 0x00000040;

// One colour of a palette.
struct PaletteEntry {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t flags = 0;
};
constexpr uint32_t kPaletteSize = 256;

// The display object. Create one, set the cooperative level (the window; null for a display with
// no window, whose flips are shown nowhere but can still be read back) and the mode, then create
// the primary surface (with DDSCAPS_FLIP | DDSCAPS_COMPLEX and one back buffer) and off-screen
// surfaces. Surfaces outlive the display: an off-screen surface is released by its owner whenever.
class Display {
public:
    // A new display, in *out; DDERR_OUTOFMEMORY or DD_OK.
    static HRESULT Create(Display** out);
    // Frees the display; returns 0. The window is no longer shown flips.
    uint32_t Release();

    HRESULT SetCooperativeLevel(HWND window, uint32_t flags);
    // 16 bits per pixel, or 8 for the palette mode; width and height from 1 to 4096. Surfaces made
    // while the 8-bit mode is set hold one byte per pixel, a palette index.
    HRESULT SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel);
    HRESULT RestoreDisplayMode();
    // Width, height and pixel format of the mode.
    HRESULT GetDisplayMode(SurfaceDesc* out);

    // The primary surface (DDSCAPS_PRIMARYSURFACE; needs the cooperative level; one at a time) or
    // an off-screen surface (DDSD_WIDTH | DDSD_HEIGHT; DDSCAPS_SYSTEMMEMORY or DDSCAPS_VIDEOMEMORY,
    // neither = video memory when there is some, else system memory). The pixels start as 0.
    HRESULT CreateSurface(const SurfaceDesc& desc, Surface** out);
    // A palette of 256 entries (flags DDPCAPS_8BIT | DDPCAPS_ALLOW256) copied from `entries`.
    HRESULT CreatePalette(uint32_t flags, const PaletteEntry* entries, Palette** out, void* unused = nullptr);

protected:
    Display() = default;
    ~Display() = default;
};

// A palette of 256 colours. The 8-bit primary shows its pixels through the palette attached to it;
// a change of the entries is seen on the next flip. Counted: the creator holds one reference and
// every surface it is attached to another; it is freed with the last.
class Palette {
public:
    // Drops one reference; returns the references left.
    uint32_t Release();
    // Entries start .. start + count - 1; DDERR_INVALIDPARAMS when they leave the 256.
    HRESULT GetEntries(uint32_t flags, uint32_t start, uint32_t count, PaletteEntry* out);
    HRESULT SetEntries(uint32_t flags, uint32_t start, uint32_t count, const PaletteEntry* entries);

protected:
    Palette() = default;
    ~Palette() = default;
};

// A surface: width x height pixels of 16 bits at a pitch wider than width * 2 (in the 8-bit mode:
// of 8 bits at a pitch wider than width). Blits between surfaces of different depths are refused
// (DDERR_INVALIDPIXELFORMAT); a device context on an 8-bit surface takes no text.
class Surface {
public:
    // Frees the surface; the primary takes its back buffer with it. Returns 0.
    uint32_t Release();

    // The primary's back buffer (DDSCAPS_BACKBUFFER). It belongs to the primary: do not release it.
    HRESULT GetAttachedSurface(uint32_t caps, Surface** out);
    HRESULT GetSurfaceDesc(SurfaceDesc* out);
    HRESULT GetPixelFormat(PixelFormat* out);

    // Locks the whole surface (rect null) or a rectangle, which must lie inside the surface
    // (DDERR_INVALIDRECT otherwise). desc gets the size of the locked part, the pitch, the pixel
    // format and in `surface` the rectangle's first pixel. One lock at a time (DDERR_SURFACEBUSY).
    HRESULT Lock(const Rect* rect, SurfaceDesc* desc, uint32_t flags, void* event = nullptr);
    HRESULT Unlock(void* pointer);

    // Copies src's srcRect (null = all of src) to dstRect (null = all of this); both must lie
    // inside their surface and be of the same size (no stretching). DDBLT_COLORFILL fills dstRect
    // with fx->fillColor instead; DDBLT_KEYSRC skips the source pixels within src's colour key.
    // The same surface may be source and destination, overlapping in any direction.
    HRESULT Blt(const Rect* dstRect, Surface* src, const Rect* srcRect, uint32_t flags, const BltFx* fx);
    // Copies src's srcRect to (x, y) of this surface; DDBLTFAST_SRCCOLORKEY skips key pixels.
    HRESULT BltFast(uint32_t x, uint32_t y, Surface* src, const Rect* srcRect, uint32_t flags);
    HRESULT SetColorKey(uint32_t flags, const ColorKey* key); // key null removes it
    HRESULT GetColorKey(uint32_t flags, ColorKey* key);       // DDERR_NOCOLORKEY without one
    // 8-bit surfaces only (DDERR_NOTPALETTIZED else): attaches a palette (null detaches it).
    HRESULT SetPalette(Palette* palette);
    // The attached palette with a new reference, or DDERR_NOPALETTEATTACHED.
    HRESULT GetPalette(Palette** out);

    // Primary only: the back buffer becomes visible and the old visible frame the back buffer.
    // target must be null. With DDFLIP_WAIT: paced to the refresh, returns when the window thread
    // took the frame; DDERR_WASSTILLDRAWING when it did not within half a second, or (without the
    // flag) while the previous frame is still waiting; DDERR_NOEXCLUSIVEMODE when the window has
    // gone. The primary keeps the shown frame and stays readable.
    HRESULT Flip(Surface* target, uint32_t flags);

    // DDERR_SURFACELOST while lost, else DD_OK.
    HRESULT IsLost();
    // Gives a lost surface its memory back (contents undefined: redraw it); a primary restores its
    // back buffer too.
    HRESULT Restore();

    // A device context on the surface (the surface is locked while it is out). The context starts
    // with the default text state. ReleaseDC unlocks.
    HRESULT GetDC(DC** out);
    HRESULT ReleaseDC(DC* dc);

protected:
    Surface() = default;
    ~Surface() = default;
};

// The colour-keyed copy the keyed blits use, for pictures outside surfaces: w x h pixels of 16
// bits from rows srcPitch bytes apart to rows dstPitch bytes apart, leaving the destination pixel
// wherever the source pixel lies in [lo, hi]. Source and destination must not share memory.
void CopyKeyedRows(void* dst, size_t dstPitch, const void* src, size_t srcPitch, int32_t w, int32_t h, uint16_t lo,
                   uint16_t hi);

// ---- Layer settings (tests) ----
// The display reports RGB 555 (green mask 0x3E0) instead of RGB 565. Read when a display mode is
// set and when an off-screen surface is made while no display exists.
void SetDisplay555(bool on);
// Video-memory surface requests fail with DDERR_OUTOFVIDEOMEMORY.
void SetVideoMemoryRefused(bool on);
// Makes the screens (primary and back buffer) and every video-memory surface lost, as when the
// user switches away from the program. System-memory surfaces are never lost.
void LoseSurfaces();

// ---- The visible screen (tests) ----
struct ScreenShot {
    int width = 0;
    int height = 0;
    bool is555 = false;
    std::vector<uint16_t> pixels; // width * height, row by row
    uint16_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
// The frame the window shows now (an 8-bit frame as RGB 565 through the primary's palette, no
// palette showing black): the last frame a flip handed over and the window thread took
// (for a display with no window, the last flipped frame). False when nothing was ever shown.
bool ReadVisibleScreen(ScreenShot* out);
// Writes the visible screen as a 24-bit BMP file. False when nothing was shown or the file cannot be
// written.
bool SaveVisibleScreen(const char* path);
// How many frames the window thread has taken since the process started. A flip of the picture
// the window shows already is not presented again and does not count.
uint64_t PresentedFrameCount();
// Holds the program to the pace of a reader of its frames: while on, a flip hands its frame over
// only once the window has taken the one before and ReadNextFrame has read the frame shown now,
// so that the reader sees every frame the window shows, however late its thread runs (a flip
// waits 30 s of real time at most). Off, flips go on at their own pace again.
void HoldFramesForReader(bool on);
// The frame the window shows, once it is one the reader has not read (right after holding starts,
// the one shown then); false when none came within `ms` ms of real time.
bool ReadNextFrame(ScreenShot* out, uint32_t ms);

} // namespace plat
