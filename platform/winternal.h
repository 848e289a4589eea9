#pragma once
// Internal to the platform layer: what the window, the display and the cursor code share.
// Nothing outside platform/ includes this.
#include <SDL.h>

#include <cstddef>
#include <cstdint>

namespace plat::detail {

// ---- Frame hand-over (display.cpp) ----
// Called with the frame the window thread just took, under the hand-over lock.
using UploadFn = void (*)(const uint16_t* pixels, int width, int height, bool is555, void* ctx);
// The window exists and its thread takes frames from now on (refreshHz: the screen's refresh).
void PresenterWindowCreated(int refreshHz);
// The window has gone: flips waiting for it return an error.
void PresenterWindowDestroyed();
// Window thread: takes the frame a flip handed over, if any, calls fn with it and wakes the flip.
bool TakeFrame(UploadFn fn, void* ctx);

// ---- Window side (window.cpp) ----
// True on the thread that created the window (while it exists).
bool IsWindowThread();
// Window thread: takes and shows the frame just handed over.
void WindowPresentNow();
// Any thread: a frame waits to be shown; ends a WaitForMessageOrFrame.
void WakeForFrame();

// ---- Frames through the window surface (winsurface.cpp) ----
// starts[src] for src in 0..srcLen: the first of dstLen destination pixels whose nearest source
// pixel is src or later; destination pixel d shows source pixel ((2d + 1) * srcLen) / (2 * dstLen),
// the one under its centre, as a texture sampled without filtering shows it.
void NearestStarts(int32_t* starts, int srcLen, int dstLen);
// Converts the part of a srcW x srcH 16-bit frame through lut (source pixel -> destination pixel
// value) and scales it by nearest pixel onto dstW x dstH destination pixels at dst (rows dstPitch
// bytes apart, bytesPerPixel 1 to 4), with the start tables of NearestStarts (srcW + 1 and
// srcH + 1 entries).
void ScaleFrame(const uint16_t* src, int srcW, int srcH, const SDL_Rect& part, const uint32_t* lut, uint8_t* dst,
                int dstPitch, int bytesPerPixel, int dstW, int dstH, const int32_t* colStarts, const int32_t* rowStarts);

// Shows frames in the window's own pixel buffer instead of through a renderer, sending the
// windowing system only the part of the window that changed. Window thread only.
class SurfacePresenter {
public:
    // False (and stopped) when the window has no surface to draw into. The display is started
    // through StartVideo, which keeps such a surface in memory.
    bool Start(SDL_Window* window);
    void Stop();
    bool Started() const { return window_ != nullptr; }
    // A frame to show; remembers which part differs from the one shown before.
    void Upload(const uint16_t* pixels, int width, int height, bool is555);
    // Draws what changed (whole: the whole window, black around the picture) scaled into box, the
    // picture's place in the window, and shows it.
    void Show(const SDL_Rect& box, bool whole);

private:
    bool PrepareTables(SDL_Surface* surface, const SDL_Rect& box);

    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    int surfW_ = 0, surfH_ = 0;
    SDL_Rect box_{0, 0, 0, 0};
    uint16_t* shown_ = nullptr; // the frame the window shows, w_ x h_
    size_t shownCap_ = 0;
    int w_ = 0, h_ = 0;
    bool is555_ = false;
    bool haveFrame_ = false;
    bool whole_ = false;         // the next Show draws everything
    SDL_Rect dirty_{0, 0, 0, 0}; // the part of shown_ not yet drawn
    uint32_t* lut_ = nullptr;
    size_t lutCap_ = 0;
    uint32_t lutFormat_ = 0;
    bool lut555_ = false;
    int32_t* colStarts_ = nullptr;
    int32_t* rowStarts_ = nullptr;
    size_t colCap_ = 0, rowCap_ = 0;
    int tablesW_ = 0, tablesH_ = 0, tablesSrcW_ = 0, tablesSrcH_ = 0;
};

// ---- What the X display is like (winsurface.cpp) ----
// True when an OpenGL renderer's name is one of the software rasterisers.
bool IsSoftwareGlName(const char* name);
struct DisplayAnswer {
    bool known = false;          // the display answered; the rest means nothing otherwise
    bool softwareGl = false;     // its OpenGL draws with the processor
    bool windowManager = true;   // a window manager follows the desktop's conventions
};
// Starts asking the X display (on a thread of its own, with a connection of its own); once per
// run. False when it was asked already or no thread could be started.
bool AskDisplayOnThread();
// The answer, waiting for it while the question runs; not known when the display was never asked
// or could not be opened.
DisplayAnswer DisplayAnswerAhead();

// ---- Drawn cursor and icon (cursor.cpp) ----
// The program's arrow cursor, drawn at a whole-number scale (1 = 12 x 19 pixels); null on failure.
SDL_Cursor* MakeProgramCursor(int scale);
// The program's 32 x 32 icon; null on failure. The caller frees it.
SDL_Surface* MakeProgramIcon();

// Logs a failed SDL call with SDL's reason to standard error.
void LogSdlError(const char* what);

} // namespace plat::detail
