#pragma once
// Internal to the platform layer: what the window, the display and the cursor code share.
// Nothing outside platform/ includes this.
#include <SDL.h>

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

// ---- Drawn cursor and icon (cursor.cpp) ----
// The program's arrow cursor, drawn at a whole-number scale (1 = 12 x 19 pixels); null on failure.
SDL_Cursor* MakeProgramCursor(int scale);
// The program's 32 x 32 icon; null on failure. The caller frees it.
SDL_Surface* MakeProgramIcon();

// Logs a failed SDL call with SDL's reason to standard error.
void LogSdlError(const char* what);

} // namespace plat::detail
