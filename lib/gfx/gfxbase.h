#pragma once
// Raw drawing into a block of pixels in memory (a locked surface or a picture buffer), given by its
// address and its pitch in bytes. Nothing is clipped: the caller keeps every pixel inside the
// block. A length, width or height of 0 or less writes nothing.
#include <cstdint>

// 16-bit blocks: pixel (x, y) is the u16 at address + y * pitch + 2 * x.
void GFXBASE_PutPixel16(void* block, int32_t pitch, int16_t x, int16_t y, uint16_t colour);
uint16_t GFXBASE_GetPixel16(const void* block, int32_t pitch, int16_t x, int16_t y);
void GFXBASE_HLine16(void* block, int32_t pitch, int16_t x, int16_t y, int16_t length, uint16_t colour);
void GFXBASE_VLine16(void* block, int32_t pitch, int16_t x, int16_t y, int16_t length, uint16_t colour);
// Outline: the top and bottom rows and the columns between them.
void GFXBASE_Rect16(void* block, int32_t pitch, int16_t x, int16_t y, int16_t w, int16_t h, uint16_t colour);
void GFXBASE_FilledRect16(void* block, int32_t pitch, int16_t x, int16_t y, int16_t w, int16_t h,
                          uint16_t colour);
// A raised or sunk frame of w + 1 by h + 1 pixels: top row and left column in topLeft, bottom row
// (x + 1 .. x + w - 1, y + h) and right column (x + w, y + 1 .. y + h - 1) in bottomRight.
void GFXBASE_Bevel16(void* block, int32_t pitch, int16_t x, int16_t y, int16_t w, int16_t h,
                     uint16_t bottomRight, uint16_t topLeft);
// Both end points are drawn.
void GFXBASE_Line16(void* block, int32_t pitch, int16_t x0, int16_t y0, int16_t x1, int16_t y1,
                    uint16_t colour);

// 8-bit blocks: pixel (x, y) is the byte at address + y * pitch + x.
void GFXBASE_PutPixel8(void* block, int32_t pitch, int16_t x, int16_t y, uint8_t colour);
uint8_t GFXBASE_GetPixel8(const void* block, int32_t pitch, int16_t x, int16_t y);
void GFXBASE_HLine8(void* block, int32_t pitch, int16_t x, int16_t y, int16_t length, uint8_t colour);
void GFXBASE_VLine8(void* block, int32_t pitch, int16_t x, int16_t y, int16_t length, uint8_t colour);
void GFXBASE_Rect8(void* block, int32_t pitch, int16_t x, int16_t y, int16_t w, int16_t h, uint8_t colour);
void GFXBASE_FilledRect8(void* block, int32_t pitch, int16_t x, int16_t y, int16_t w, int16_t h,
                         uint8_t colour);
void GFXBASE_Bevel8(void* block, int32_t pitch, int16_t x, int16_t y, int16_t w, int16_t h,
                    uint8_t bottomRight, uint8_t topLeft);
