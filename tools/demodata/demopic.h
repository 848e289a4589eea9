#pragma once
// Pictures of the demo data: the start pictures "gfx\kelvoxa.gro" (the logo of our made-up maker
// Kelvoxa) and "gfx\logo.gro" (the title), 640 x 480 RGB 565 pictures drawn in memory, their
// lettering through the platform's text output.
#include <cstdint>

#include "dc.h"
#include "gfxobj16.h"

enum : uint16_t { DEMO_PICTURE_WIDTH = 640, DEMO_PICTURE_HEIGHT = 480 };

// 8-bit red, green, blue to an RGB 565 pixel.
constexpr uint16_t DEMO_Rgb565(int r, int g, int b)
{
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// Saves a picture as a .gro file (the picture buffer as it is). 0, or -1 after a log line.
int16_t DEMO_SavePicture(const char* fileName, const GFXOBJ16_MEMORY& picture);

// Draws one line of Windows-1252 text onto a 16-bit picture with the given font (which stays the
// caller's), transparent, its cell's top at y and its left at x or centred on x. False when the
// text could not be measured or drawn.
bool DEMO_TextOnPicture(GFXOBJ16_MEMORY* picture, plat::Font* font, const char* text, int32_t x, int32_t y,
                        bool centre, plat::ColorRef colour);

// Draws the text with the top-left of its cell at (x, y), or centred on x when `centre` is set,
// in the face (matched through the platform's font lookup), cell height, weight and colour; the
// background stays. 0, or -1 after a log line when the font cannot be made or the text drawn.
int16_t DEMO_DrawText(GFXOBJ16_MEMORY* picture, const char* text, int32_t x, int32_t y, bool centre,
                      const char* face, int32_t height, int32_t weight, plat::ColorRef colour);

// Draws the two start pictures into `picture` (made 640 x 480). 0 or -1.
int16_t DEMO_DrawMakerLogo(GFXOBJ16_MEMORY* picture);
int16_t DEMO_DrawTitle(GFXOBJ16_MEMORY* picture);

// Draws and saves them. 0 or -1.
int16_t DEMO_WriteMakerLogo(const char* fileName);
int16_t DEMO_WriteTitle(const char* fileName);
