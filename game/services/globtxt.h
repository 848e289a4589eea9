#pragma once
// The game's font manager: installs the five fonts the screens, requesters and panels write in and
// builds the eight text formats they use, so that a screen asks for "format n" instead of building
// its own. It may also hold a text library of its own (the program makes it without one: the game's
// texts come from the global text library).
//
//   GLOBAL_TXT* txt = KNEW GLOBAL_TXT(nullptr);
//   if (txt == nullptr || !txt->IsInitialised()) { ... }
//   KELTXT_TEXT label("Runde");
//   label.Draw(txt->GetStrFmt(5), screen);
//
// The fonts are described with the current display system's window context and installed into the
// default font system, which must exist before Init. Game thread only.
#include <cstdint>

#include "kelbase.h"

struct FONT_DESC;
class STRFMT;
class FCFLIB_TEXT;

enum : int16_t {
    GLOBTXT_FONTS = 5,
    GLOBTXT_FORMATS = 8,
};
enum : uint16_t { GLOBTXT_NO_SLOT = 0xFFFF };
// Load mode of the own text library (the file image is kept, the texts point into it).
enum : uint32_t { GLOBTXT_TEXTLIB_LOADMODE = 16 };

// One row of the font table, as passed to GenerateFontDescription.
struct GLOBTXT_FONTROW {
    uint32_t type;
    char face[32];
    uint16_t width;
    uint16_t height;
    uint32_t style;
};
// One row of the text format table. Colours are RGB 565; flags STRFMT_OPAQUE fills the background,
// 2 draws on a transparent one.
struct GLOBTXT_FORMATROW {
    uint32_t textColour;
    uint32_t backColour;
    int16_t font;     // index into the font table
    int16_t unused;
    uint32_t flags;
};
extern const GLOBTXT_FONTROW GLOBTXT_FontTable[GLOBTXT_FONTS];
extern const GLOBTXT_FORMATROW GLOBTXT_FormatTable[GLOBTXT_FORMATS];

class GLOBAL_TXT : public INITFLAG_BASE {
public:
    // Runs Init; the caller tests the init flag afterwards.
    explicit GLOBAL_TXT(const char* textLibFile);
    virtual ~GLOBAL_TXT();
    GLOBAL_TXT(const GLOBAL_TXT&) = delete;
    GLOBAL_TXT& operator=(const GLOBAL_TXT&) = delete;

    // Loads the text library when a file is given, installs the fonts and builds the formats.
    // 0, or -1 after a log line with everything made so far released and the init flag clear.
    virtual int16_t Init(const char* textLibFile);
    // Deletes the formats, removes and frees the fonts, destroys the own text library. Safe to
    // call twice.
    virtual void Exit();
    // Font description 0 .. 4, text format 0 .. 7; null outside those or when not made.
    virtual FONT_DESC* GetFontDesc(int16_t index);
    virtual STRFMT* GetStrFmt(int16_t index);
    // Selects font 0 .. 4 into its context. 0 or -1.
    virtual int16_t SelectFont(int16_t index);

    // The own text library, null without one.
    FCFLIB_TEXT* GetTextLib() const { return m_textLib; }
    // The font's slot in the font system, GLOBTXT_NO_SLOT when not installed or out of range.
    uint16_t GetFontSlot(int16_t index) const;

protected:
    FONT_DESC* m_fonts[GLOBTXT_FONTS];
    uint16_t m_slots[GLOBTXT_FONTS];
    STRFMT* m_formats[GLOBTXT_FORMATS];
    FCFLIB_TEXT* m_textLib;
};
