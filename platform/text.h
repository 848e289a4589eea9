#pragma once
// Fonts and text output into a device context.
//
// A font is made from a face name, a cell height in pixels and a weight; the face is looked up
// through fontconfig ("Arial" finds Liberation Sans, "Courier New" Liberation Mono). Glyphs are
// rendered once, monochrome, when the font is made, so drawing never blends (a blended edge would
// drift toward the colour key 0) and fonts can be used from any thread once made.
//
// Texts are Windows-1252 bytes. The extent of a text is the sum of its glyph advances by the cell
// height; output puts the top-left of the cell at (x, y). Because measuring and drawing walk the
// same advances, the drawn width always equals the measured width.
#include <cstdint>

#include "dc.h"

namespace plat {

enum FontWeight : int32_t {
    FW_DONTCARE = 0,
    FW_THIN = 100,
    FW_NORMAL = 400,
    FW_BOLD = 700,
    FW_HEAVY = 900,
};

constexpr int FACE_NAME_SIZE = 32;  // bytes of the face name field, terminator included

// What a font is made from.
struct LogFont {
    int32_t height = 0;     // cell height in pixels, 1 .. MAX_FONT_HEIGHT
    int32_t width = 0;      // 0: the face's own proportions (the only width supported)
    int32_t weight = FW_DONTCARE;
    bool italic = false;
    bool underline = false;
    char faceName[FACE_NAME_SIZE] = {};  // NUL-terminated; empty: the system's default face
};

constexpr int32_t MAX_FONT_HEIGHT = 256;

// Copies a face name into a face name field, cutting it so the terminator always fits.
void CopyFaceName(char (&field)[FACE_NAME_SIZE], const char* name);

// Makes a font; null when the description is invalid (height out of range, width not 0) or no
// usable face file is found.
Font* CreateFont(const LogFont& desc);
// Frees a font; false for a font that does not exist (never made, already deleted) and for the
// layer's default font. A device context that still has it selected falls back to the default
// font; it never reaches the freed memory.
bool DeleteFont(Font* font);

// The layer's default font ("Arial", 16 pixels), used by a device context with no font selected.
// It lives as long as the process; null only when no face can be loaded at all.
Font* GetDefaultFont();

// Makes the default font on a thread of its own and returns at once, so that loading the font
// configuration, reading the face file and rendering the glyphs run beside the rest of a
// program's start-up; every call of this layer waits for it meanwhile. A failure is not reported
// there: the first call that needs the default font tries again and reports it. False when no
// thread could be started.
bool MakeDefaultFontAhead();

// The matched face, as the font file names it (e.g. "Liberation Sans", "Bold").
const char* GetFontFamily(const Font* font);
const char* GetFontStyle(const Font* font);

// Selects a font into the device context and returns the one selected before (the default font
// when none was). A null dc, or a font that does not exist, changes nothing and returns null.
Font* SelectFont(DC* dc, Font* font);

// Text state of the device context; each returns the previous value. SetBkMode takes
// BK_TRANSPARENT or BK_OPAQUE and returns 0 (changing nothing) for any other mode or a null dc.
ColorRef SetTextColor(DC* dc, ColorRef color);
ColorRef SetBkColor(DC* dc, ColorRef color);
int SetBkMode(DC* dc, int mode);

// COLORREF (0x00BBGGRR; the top byte is ignored) to a 16-bit pixel, RGB 565 or RGB 555.
uint16_t ColorRefToPixel16(ColorRef color, bool is555);

// Width and height of len bytes of text in the selected font. False for a null dc, a null text
// with len > 0 or a negative len.
bool GetTextExtent(const DC* dc, const char* text, int len, int32_t* cx, int32_t* cy);

// Draws len bytes of text with the cell's top-left at (x, y), clipped to the device context
// and to the extent box (ink never overhangs what GetTextExtent measured). In
// opaque mode the extent box is filled with the background colour first; in transparent mode only
// the glyphs are drawn. False for a dc without 16-bit pixels, a null text with len > 0 or a
// negative len.
bool TextOut(DC* dc, int32_t x, int32_t y, const char* text, int len);

}  // namespace plat
