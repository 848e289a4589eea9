#pragma once
// A device context: a locked 16-bit (or 8-bit) surface plus the text state the text layer draws with.
// The display part of the layer makes one for a surface (and unlocks the surface when it is
// released); the text part draws into it.
#include <cstdint>

namespace plat {

struct Font;

// COLORREF: 0x00BBGGRR.
using ColorRef = uint32_t;

enum BkMode : int { BK_TRANSPARENT = 1, BK_OPAQUE = 2 };

struct DC {
    uint8_t* pixels = nullptr;   // top-left pixel of the surface
    int32_t pitch = 0;           // bytes from one row to the next
    int32_t width = 0;
    int32_t height = 0;
    int bitsPerPixel = 16;
    bool is555 = false;          // 16-bit pixels are RGB 555 instead of RGB 565
    Font* font = nullptr;        // selected font (null: the layer's default)
    ColorRef textColor = 0x00000000;
    ColorRef bkColor = 0x00FFFFFF;
    int bkMode = BK_OPAQUE;
    void* owner = nullptr;       // the surface that made this context
};

} // namespace plat
