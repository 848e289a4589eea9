#pragma once
// Fonts and text objects.
//
// A font system keeps numbered slots of font descriptions and makes their fonts; a text format
// (STRFMT) says with which font and colours a text is drawn and whether its background is
// filled; a text object (KELTXT_TEXT) holds a string and a position and draws itself onto a
// picture image through the image's device context, measures itself, centres itself in a
// rectangle or renders itself into a new picture.
//
// Colours are RGB 565 values. Operations of the font system return 0 (or a slot index) on
// success and -1 on failure, with one log line per failure (prefix "KELTXT").
#include <cstdint>

#include "dc.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "kelbase.h"
#include "shapes.h"
#include "text.h"

// FONT_DESC flag word.
enum : uint32_t {
    KELTXT_FONT_DESCRIBED = 1,
    KELTXT_FONT_INSTALLED = 2,  // a font exists and is selected into the description's context
};

// Font types; the only one there is.
enum : uint32_t { KELTXT_FONTTYPE_GDI = 1 };

// Font styles. The first of bold, heavy and thin that is set decides the weight.
enum : uint32_t {
    KELTXT_STYLE_ITALIC = 2,
    KELTXT_STYLE_UNDERLINE = 4,
    KELTXT_STYLE_BOLD = 8,      // weight 700
    KELTXT_STYLE_HEAVY = 0x10,  // weight 900
    KELTXT_STYLE_THIN = 0x20,   // weight 100
};

struct FONT_DESC {
    FLAGWORD flags;                        // KELTXT_FONT_*
    const char* faceName = nullptr;        // not copied: the caller's text outlives the description
    uint16_t width = 0;                    // 0: the face's own proportions
    uint16_t height = 0;                   // cell height in pixels
    FLAGWORD type;                         // KELTXT_FONTTYPE_GDI
    uint32_t style = 0;                    // KELTXT_STYLE_*
    plat::Font* font = nullptr;            // while installed
    plat::Font* previousFont = nullptr;    // selected in the context before this one
    plat::LogFont logFont;                 // filled when installing
    plat::DC* dc = nullptr;                // the context the font is selected into
};

struct FONT_SYSTEM {
    FLAGWORD flags;
    uint16_t slotCount = 0;
    FONT_DESC** slots = nullptr;           // slotCount entries, null when free
    GfxSystem* gfx = nullptr;
};

// ---- The font system ----
// A new system of slotCount slots (64 when below 1), made the default; null (logged) on failure.
FONT_SYSTEM* InitSystem(GfxSystem* gfx, int16_t slotCount, int32_t unused = 0);
// Removes and frees every description still in a slot, then the system; clears the default when
// it was the default.
void RemoveSystem(FONT_SYSTEM* system);
// The default system, or null.
FONT_SYSTEM* KELTXT_GetDefaultSystem();

// A new description (flag 1) of the given values, or null (logged): a type without
// KELTXT_FONTTYPE_GDI is refused.
FONT_DESC* GenerateFontDescription(uint32_t type, const char* faceName, uint16_t width, uint16_t height,
                                   plat::DC* dc, uint32_t style);
// Frees a description. An installed one is uninstalled first; it must not be in a slot any more.
void FreeFontDescription(FONT_DESC* desc);

// A null system means the default one.
// Puts the description into the lowest free slot; the slot, or -1.
int16_t InsertFontDesc(FONT_SYSTEM* system, FONT_DESC* desc);
// Frees the slot's description (uninstalling it first when installed) and clears the slot.
int16_t RemoveFontDesc(FONT_SYSTEM* system, int16_t slot);
// Puts the description into a slot, makes its font and selects it into the description's
// context; the slot, or -1 (the slot cleared again, the description still the caller's).
int16_t InstallFont(FONT_SYSTEM* system, FONT_DESC* desc, int32_t unused = 0);
// Uninstalls the slot's font (the previous font back into the context, the font deleted) and
// clears the slot; the description is not freed. 0 or -1.
int16_t RemoveFont(FONT_SYSTEM* system, int16_t slot);
// Selects the slot's installed font into its context. 0 or -1.
int16_t SelectFont(FONT_SYSTEM* system, int16_t slot);
// The same for a description given directly.
int16_t SelectFontDesc(FONT_SYSTEM* unused, FONT_DESC* desc);

// An RGB 565 colour as a COLORREF (red in the low byte): 0xFFFF gives 0x00F8FCF8.
plat::ColorRef KELTXT_ColourToColorRef(uint32_t colour565);

// ---- Text format ----
enum : uint32_t {
    STRFMT_OPAQUE = 1,          // fill the text's box with the background colour
    STRFMT_DEFAULT_USER = 0x22,
};

class STRFMT {
public:
    STRFMT() { Reset(); }
    virtual ~STRFMT() = default;

    // Set(1, 0, STRFMT_OPAQUE, 0x22); no font.
    virtual void Reset();
    virtual void Set(uint32_t textColour, uint32_t backColour, uint32_t flags, uint32_t user);
    virtual void Exit() {}
    virtual void SetFlags(uint32_t flags) { m_flags = flags; }
    virtual void SetColours(uint32_t textColour, uint32_t backColour);
    virtual void SetUser(uint32_t user) { m_user = user; }
    virtual void SetFont(FONT_DESC* font) { m_font = font; }
    virtual FONT_DESC* GetFont() { return m_font; }

    uint32_t TextColour() const { return m_textColour; }
    uint32_t BackColour() const { return m_backColour; }
    uint32_t Flags() const { return m_flags; }
    uint32_t User() const { return m_user; }

protected:
    FONT_DESC* m_font = nullptr;
    uint32_t m_textColour = 0;   // RGB 565 on 16-bit images
    uint32_t m_backColour = 0;
    uint32_t m_flags = 0;        // STRFMT_OPAQUE
    uint32_t m_user = 0;         // not read here
};

// ---- Strings and text objects ----
enum : uint32_t {
    KELTXT_STRING_HASTEXT = 1,
    KELTXT_STRING_OWNED = 2,
};

class KELTXT_STRING {
public:
    KELTXT_STRING() = default;
    explicit KELTXT_STRING(const char* text) { SetText(text); }
    explicit KELTXT_STRING(int32_t size) { Alloc(size); }
    KELTXT_STRING(const KELTXT_STRING&) = delete;
    KELTXT_STRING& operator=(const KELTXT_STRING&) = delete;
    virtual ~KELTXT_STRING() { Free(); }

    // A new owned buffer of size bytes, cleared (the old owned buffer is released); -1 when the
    // size is not positive or the allocation fails (the string is then empty).
    virtual int16_t Alloc(int32_t size);
    // Releases an owned buffer and points at the caller's text without copying it; null leaves
    // the string empty.
    virtual void SetText(const char* text);
    // Releases an owned buffer; no text, flags 0.
    virtual void Free();
    virtual bool IsEmpty() { return (m_flags.Get() & KELTXT_STRING_HASTEXT) == 0; }

    const char* GetText() const { return HasText() ? m_text : nullptr; }
    // The owned buffer for writing, null when the text is the caller's.
    char* GetBuffer() { return (m_flags.Get() & KELTXT_STRING_OWNED) ? m_text : nullptr; }
    uint32_t GetFlags() const { return m_flags.Get(); }

protected:
    bool HasText() const { return (m_flags.Get() & KELTXT_STRING_HASTEXT) != 0 && m_text != nullptr; }

    // An owned buffer, or the caller's text (then only read).
    char* m_text = nullptr;
    FLAGWORD m_flags;
};

class KELTXT_TEXT : public KELTXT_STRING {
public:
    KELTXT_TEXT() = default;
    explicit KELTXT_TEXT(const char* text) : KELTXT_STRING(text) {}
    explicit KELTXT_TEXT(int32_t size) : KELTXT_STRING(size) {}

    virtual void SetPosition(int16_t px, int16_t py);
    // A new system-memory image of the text's extent (measured with the format's font) at the
    // text's position, cleared with the background colour, the text drawn at its 0, 0; null when
    // there is no text or the image cannot be made. The caller owns the image.
    virtual GFXOBJ16_SURFACE* RenderToImage(STRFMT* format);
    // 0, 0 and the size of the text in the description's font; size 0, 0 when it cannot be
    // measured (no text, a font that is not installed).
    virtual void GetExtent(FONT_DESC* desc, RECTANGLE* out);
    // Places the text in the middle of the rectangle.
    virtual void CentreIn(FONT_DESC* desc, const RECTANGLE& r);
    // Draws the text at its position onto the image through the image's device context. 0, or -1
    // for no text, a negative position, an image without a device context or a font that cannot
    // be selected.
    virtual int16_t Draw(STRFMT* format, GFXOBJ16_SURFACE* image);
    // The same onto a device context the caller holds; the image (may be null) only says whether
    // the colours are RGB 565 values.
    virtual int16_t DrawToDC(STRFMT* format, GFXOBJ16_SURFACE* image, plat::DC* dc);
    // A new owned buffer of width + 1 bytes with the value as decimal text (BL_NumToText flags);
    // -1 when width < 1 or the allocation fails.
    virtual int16_t SetNumber(int32_t value, int16_t width, uint32_t flags);

    int16_t X() const { return m_x; }
    int16_t Y() const { return m_y; }

protected:
    int16_t m_x = 0;
    int16_t m_y = 0;
};
