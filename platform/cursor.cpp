// The program's own mouse cursor and window icon, drawn here rather than loaded from files.
#include "winternal.h"

#include <cstdio>

namespace plat::detail {
namespace {

// 'X' outline, 'o' fill, anything else transparent. Hot spot at the tip (0, 0).
const char* const kArrow[] = {
    "X           ",
    "XX          ",
    "XoX         ",
    "XooX        ",
    "XoooX       ",
    "XooooX      ",
    "XoooooX     ",
    "XooooooX    ",
    "XoooooooX   ",
    "XooooooooX  ",
    "XoooooooooX ",
    "XooooooXXXXX",
    "XoooXooX    ",
    "XooXXooX    ",
    "XoX  XooX   ",
    "XX   XooX   ",
    "X     XooX  ",
    "      XooX  ",
    "       XX   ",
};
// Must equal the length of every kArrow row, since MakeProgramCursor reads kArrow[y][x] for each x
// below it.
constexpr int kArrowW = 12;
// Must equal the number of rows in kArrow.
constexpr int kArrowH = 19;

// Opaque ARGB8888 values (alpha 0xFF), stored straight into the ARGB8888 surfaces made below.
constexpr uint32_t kOutline = 0xFF101010;  // ARGB
constexpr uint32_t kFill = 0xFFF0E0B0;     // warm parchment
constexpr uint32_t kShield = 0xFF3A4A2A;   // olive
constexpr uint32_t kRim = 0xFF141A0E;
constexpr uint32_t kGold = 0xFFD8B040;

// Clips to the surface, so shapes may run past its edges; the row is found through pitch, not w *
// 4, because rows may be padded.
void PutPixel(SDL_Surface* s, int x, int y, uint32_t argb) {
    if (x < 0 || y < 0 || x >= s->w || y >= s->h) return;
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
    row[x] = argb;
}

} // namespace

// Prints the failing call's name with SDL's last error message to stderr.
void LogSdlError(const char* what) { std::fprintf(stderr, "platform: %s failed: %s\n", what, SDL_GetError()); }

SDL_Cursor* MakeProgramCursor(int scale) {
    // Scale is clamped to 1..4, so the cursor is at most 48 x 76 pixels.
    if (scale < 1) scale = 1;
    if (scale > 4) scale = 4;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kArrowW * scale, kArrowH * scale, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) {
        LogSdlError("SDL_CreateRGBSurfaceWithFormat (cursor)");
        return nullptr;
    }
    // Zero is transparent black, so every pattern cell other than 'X' or 'o' stays see-through.
    SDL_FillRect(s, nullptr, 0);
    for (int y = 0; y < kArrowH; ++y) {
        for (int x = 0; x < kArrowW; ++x) {
            char c = kArrow[y][x];
            if (c != 'X' && c != 'o') continue;
            uint32_t colour = c == 'X' ? kOutline : kFill;
            // Each pattern cell becomes a scale-by-scale block; at scale 2, cell (3, 5) fills x
            // 6..7, y 10..11.
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx) PutPixel(s, x * scale + dx, y * scale + dy, colour);
        }
    }
    // The surface is freed whether or not the cursor was made; a null cursor goes back to the
    // caller.
    SDL_Cursor* cursor = SDL_CreateColorCursor(s, 0, 0);
    if (!cursor) LogSdlError("SDL_CreateColorCursor");
    SDL_FreeSurface(s);
    return cursor;
}

SDL_Surface* MakeProgramIcon() {
    // The caller owns the returned surface.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) {
        LogSdlError("SDL_CreateRGBSurfaceWithFormat (icon)");
        return nullptr;
    }
    SDL_FillRect(s, nullptr, 0);
    // A shield: straight sides down to row 18, then narrowing to a point at the bottom; a gold
    // chevron across it.
    for (int y = 2; y < 31; ++y) {
        // At row 25 half is 6, so columns 10..21 are drawn.
        int half = y < 18 ? 13 : 13 - (y - 18);
        if (half < 0) continue;
        for (int x = 16 - half; x < 16 + half; ++x) {
            bool rim = x == 16 - half || x == 15 + half || y == 2 || (y >= 18 && (x <= 16 - half + 1 || x >= 14 + half));
            PutPixel(s, x, y, rim ? kRim : kShield);
        }
    }
    for (int x = 6; x < 26; ++x) {
        // d grows from 1 at the centre columns to 10 at x 6 and x 25, so the band rises to a peak
        // at rows 9..11.
        int d = x < 16 ? 16 - x : x - 15;
        for (int t = 0; t < 3; ++t) PutPixel(s, x, 8 + d + t, kGold);
    }
    return s;
}

} // namespace plat::detail
