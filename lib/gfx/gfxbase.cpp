/*
 * Implements the raw pixel drawing once, as templates over the pixel type, with thin 16-bit and
 * 8-bit wrappers that widen their int16 arguments to int. Every shape is built from the addressing
 * helper and the horizontal and vertical line helpers, so a change to addressing or to the
 * handling of a length of 0 or less reaches every shape.
 */
#include "gfxbase.h"

#include <cstring>

namespace {

// One template for both pixel sizes; T is the pixel type.
template <typename T>
inline T* At(void* block, int32_t pitch, int x, int y)
{
    // The row offset is y * pitch bytes, formed in intptr_t so a large y or pitch cannot overflow
    // int before the pointer moves; x is then added in pixels of T, so x = 3 moves 6 bytes in a
    // 16-bit block.
    return reinterpret_cast<T*>(static_cast<uint8_t*>(block) + static_cast<intptr_t>(y) * pitch) + x;
}

template <typename T>
void HLine(void* block, int32_t pitch, int x, int y, int length, T colour)
{
    if (length <= 0)
        return;
    T* p = At<T>(block, pitch, x, y);
    if constexpr (sizeof(T) == 1) {
        std::memset(p, colour, static_cast<size_t>(length));
    } else {
        for (int i = 0; i < length; ++i)
            p[i] = colour;
    }
}

template <typename T>
void VLine(void* block, int32_t pitch, int x, int y, int length, T colour)
{
    for (int i = 0; i < length; ++i)
        *At<T>(block, pitch, x, y + i) = colour;
}

template <typename T>
void Rect(void* block, int32_t pitch, int x, int y, int w, int h, T colour)
{
    if (w <= 0 || h <= 0)
        return;
    HLine<T>(block, pitch, x, y, w, colour);
    // The columns skip the corner rows, so they are h - 2 long; for h of 1 or 2 only the rows are
    // drawn, both on the same row when h is 1. Example: w 4, h 3 at 0, 0 gives rows 0 and 2 over x
    // 0..3 and single pixels at (0, 1) and (3, 1).
    VLine<T>(block, pitch, x, y + 1, h - 2, colour);
    HLine<T>(block, pitch, x, y + h - 1, w, colour);
    VLine<T>(block, pitch, x + w - 1, y + 1, h - 2, colour);
}

template <typename T>
void FilledRect(void* block, int32_t pitch, int x, int y, int w, int h, T colour)
{
    if (w <= 0)
        return;
    for (int row = 0; row < h; ++row)
        HLine<T>(block, pitch, x, y + row, w, colour);
}

template <typename T>
void Bevel(void* block, int32_t pitch, int x, int y, int w, int h, T bottomRight, T topLeft)
{
    if (w <= 0 || h <= 0)
        return;
    HLine<T>(block, pitch, x, y, w, topLeft);
    VLine<T>(block, pitch, x, y, h, topLeft);
    // The bottom row and right column sit one past the box: for w 3, h 2 at 0, 0 the bottom row is
    // x 1..2 at y 2 and the right column is x 3 at y 1.
    HLine<T>(block, pitch, x + 1, y + h, w - 1, bottomRight);
    VLine<T>(block, pitch, x + w, y + 1, h - 1, bottomRight);
}

} // namespace

void GFXBASE_PutPixel16(void* block, int32_t pitch, int16_t x, int16_t y, uint16_t colour)
{
    *At<uint16_t>(block, pitch, x, y) = colour;
}

uint16_t GFXBASE_GetPixel16(const void* block, int32_t pitch, int16_t x, int16_t y)
{
    return *At<uint16_t>(const_cast<void*>(block), pitch, x, y);
}

void GFXBASE_HLine16(void* block, int32_t pitch, int16_t x, int16_t y, int16_t length, uint16_t colour)
{
    HLine<uint16_t>(block, pitch, x, y, length, colour);
}

void GFXBASE_VLine16(void* block, int32_t pitch, int16_t x, int16_t y, int16_t length, uint16_t colour)
{
    VLine<uint16_t>(block, pitch, x, y, length, colour);
}

void GFXBASE_Rect16(void* block, int32_t pitch, int16_t x, int16_t y, int16_t w, int16_t h, uint16_t colour)
{
    Rect<uint16_t>(block, pitch, x, y, w, h, colour);
}

void GFXBASE_FilledRect16(void* block, int32_t pitch, int16_t x, int16_t y, int16_t w, int16_t h,
                          uint16_t colour)
{
    FilledRect<uint16_t>(block, pitch, x, y, w, h, colour);
}

void GFXBASE_Bevel16(void* block, int32_t pitch, int16_t x, int16_t y, int16_t w, int16_t h,
                     uint16_t bottomRight, uint16_t topLeft)
{
    Bevel<uint16_t>(block, pitch, x, y, w, h, bottomRight, topLeft);
}

void GFXBASE_Line16(void* block, int32_t pitch, int16_t x0, int16_t y0, int16_t x1, int16_t y1,
                    uint16_t colour)
{
    const int dx = x1 > x0 ? x1 - x0 : x0 - x1;
    const int dy = y1 > y0 ? y1 - y0 : y0 - y1;
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    // The error term decides each step: x advances while it is 0 or more (losing dy), y advances
    // once it is negative (gaining dx), and both may move in one pass, giving a diagonal step.
    // Example (0, 0) to (2, 1): error 1 plots (1, 0) leaving 0, then x moves (error -1) and y
    // moves (error 1), plotting (2, 1).
    int error = dx - dy;
    int x = x0;
    int y = y0;
    *At<uint16_t>(block, pitch, x, y) = colour;
    // When start and end are equal only that one pixel is drawn.
    while (x != x1 || y != y1) {
        if (error >= 0) {
            x += sx;
            error -= dy;
        }
        if (error < 0) {
            y += sy;
            error += dx;
        }
        *At<uint16_t>(block, pitch, x, y) = colour;
    }
}

void GFXBASE_PutPixel8(void* block, int32_t pitch, int16_t x, int16_t y, uint8_t colour)
{
    *At<uint8_t>(block, pitch, x, y) = colour;
}

uint8_t GFXBASE_GetPixel8(const void* block, int32_t pitch, int16_t x, int16_t y)
{
    return *At<uint8_t>(const_cast<void*>(block), pitch, x, y);
}

void GFXBASE_HLine8(void* block, int32_t pitch, int16_t x, int16_t y, int16_t length, uint8_t colour)
{
    HLine<uint8_t>(block, pitch, x, y, length, colour);
}

void GFXBASE_VLine8(void* block, int32_t pitch, int16_t x, int16_t y, int16_t length, uint8_t colour)
{
    VLine<uint8_t>(block, pitch, x, y, length, colour);
}

void GFXBASE_Rect8(void* block, int32_t pitch, int16_t x, int16_t y, int16_t w, int16_t h, uint8_t colour)
{
    Rect<uint8_t>(block, pitch, x, y, w, h, colour);
}

void GFXBASE_FilledRect8(void* block, int32_t pitch, int16_t x, int16_t y, int16_t w, int16_t h,
                         uint8_t colour)
{
    FilledRect<uint8_t>(block, pitch, x, y, w, h, colour);
}

void GFXBASE_Bevel8(void* block, int32_t pitch, int16_t x, int16_t y, int16_t w, int16_t h,
                    uint8_t bottomRight, uint8_t topLeft)
{
    Bevel<uint8_t>(block, pitch, x, y, w, h, bottomRight, topLeft);
}
