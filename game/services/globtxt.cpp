/*
 * Builds the game's five fonts and eight text formats from two constant tables and releases them
 * again. The constructor clears the arrays and runs Init, which starts with Exit so it can be
 * called again on a live object. On any failure Init runs Exit and returns -1, leaving the init
 * flag clear. Fonts are described against the current graphics system's window context and
 * installed into the default font system. Each format only borrows one of those fonts, so Exit
 * deletes the formats before it removes the fonts. The getters return null or a no-slot value
 * outside their ranges.
 */
#include "globtxt.h"

#include "blmem.h"
#include "fcf.h"
#include "gfxsys.h"
#include "keltxt.h"
#include "logsys.h"

// The row order is part of the data, because the format table names fonts by their index here.
const GLOBTXT_FONTROW GLOBTXT_FontTable[GLOBTXT_FONTS] = {
    {KELTXT_FONTTYPE_GDI, "Courier New", 0, 20, KELTXT_STYLE_BOLD},
    {KELTXT_FONTTYPE_GDI, "Courier New", 0, 18, KELTXT_STYLE_BOLD},
    {KELTXT_FONTTYPE_GDI, "Courier New", 0, 14, 0},
    {KELTXT_FONTTYPE_GDI, "Courier New", 0, 14, KELTXT_STYLE_BOLD},
    {KELTXT_FONTTYPE_GDI, "Courier New", 0, 24, KELTXT_STYLE_BOLD},
};

namespace {
// Colour values in the RGB 565 form the format rows use.
constexpr uint32_t kNearBlack = 0x1082;
constexpr uint32_t kBeige = 0xEF99;
constexpr uint32_t kWhite = 0xFFFF;
constexpr uint32_t kBlack = 0x0000;
// The flags value the format table uses for drawing on a transparent background.
constexpr uint32_t kTransparent = 2;
} // namespace

// Each row's font field indexes GLOBTXT_FontTable and must stay within 0 .. 4. For example, format
// 6 draws in font 4, the 24-high bold face, and format 5 draws black on white in font 2.
const GLOBTXT_FORMATROW GLOBTXT_FormatTable[GLOBTXT_FORMATS] = {
    {kNearBlack, kBeige, 0, 0, STRFMT_OPAQUE},
    {kNearBlack, kBeige, 1, 0, kTransparent},
    {kNearBlack, kBeige, 2, 0, kTransparent},
    {kNearBlack, kBeige, 3, 0, kTransparent},
    {kWhite, kNearBlack, 2, 0, kTransparent},
    {kBlack, kWhite, 2, 0, STRFMT_OPAQUE},
    {kWhite, kBlack, 4, 0, STRFMT_OPAQUE},
    {kWhite, kBlack, 2, 0, STRFMT_OPAQUE},
};

GLOBAL_TXT::GLOBAL_TXT(const char* textLibFile) : m_textLib(nullptr)
{
    // Cleared before Init because Init begins with Exit, which reads these arrays.
    for (int i = 0; i < GLOBTXT_FONTS; ++i) {
        m_fonts[i] = nullptr;
        m_slots[i] = GLOBTXT_NO_SLOT;
    }
    for (int i = 0; i < GLOBTXT_FORMATS; ++i) m_formats[i] = nullptr;
    // The result is dropped: callers test the init flag instead.
    GLOBAL_TXT::Init(textLibFile);
}

GLOBAL_TXT::~GLOBAL_TXT()
{
    GLOBAL_TXT::Exit();
}

int16_t GLOBAL_TXT::Init(const char* textLibFile)
{
    // A second Init on a live object releases the first one's fonts and formats instead of
    // forgetting them (on a fresh object this only clears the fields).
    GLOBAL_TXT::Exit();

    if (textLibFile != nullptr) {
        // Without a file no text library is made, and GetTextLib stays null.
        m_textLib = KNEW FCFLIB_TEXT;
        if (m_textLib == nullptr) {
            LOG_Write(nullptr, LOG_ERROR, "GLOBAL_TXT::Init: Cannot alloc textlib.");
            return -1;
        }
        if (m_textLib->Load(textLibFile, GLOBTXT_TEXTLIB_LOADMODE) != 0) {
            LOG_Write(nullptr, LOG_ERROR, "GLOBAL_TXT::Init: Cannot load textlib.");
            // Exit deletes the library that failed to load.
            GLOBAL_TXT::Exit();
            return -1;
        }
    }

    GfxSystem* gfx = GFXSYS_GetCurrent();
    // Without a current graphics system the description is made with a null context.
    plat::DC* dc = gfx != nullptr ? gfx->windowDC : nullptr;
    for (int i = 0; i < GLOBTXT_FONTS; ++i) {
        const GLOBTXT_FONTROW& row = GLOBTXT_FontTable[i];
        m_fonts[i] = GenerateFontDescription(row.type, row.face, row.width, row.height, dc, row.style);
        if (m_fonts[i] == nullptr) {
            LOG_Write(nullptr, LOG_ERROR, "GLOBAL_TXT::Init: Cannot generate font description.");
            GLOBAL_TXT::Exit();
            return -1;
        }
        // A description made but not installed keeps GLOBTXT_NO_SLOT, so Exit frees it directly.
        const int16_t slot = InstallFont(nullptr, m_fonts[i]);
        if (slot < 0) {
            LOG_Write(nullptr, LOG_ERROR, "GLOBAL_TXT::Init: Cannot install font.");
            GLOBAL_TXT::Exit();
            return -1;
        }
        m_slots[i] = static_cast<uint16_t>(slot);
    }

    for (int i = 0; i < GLOBTXT_FORMATS; ++i) {
        const GLOBTXT_FORMATROW& row = GLOBTXT_FormatTable[i];
        m_formats[i] = KNEW STRFMT;
        if (m_formats[i] == nullptr) {
            LOG_Write(nullptr, LOG_ERROR, "GLOBAL_TXT::Init: Cannot set STRFMT.");
            GLOBAL_TXT::Exit();
            return -1;
        }
        m_formats[i]->SetColours(row.textColour, row.backColour);
        // The format points at the description; it does not get its own copy.
        m_formats[i]->SetFont(m_fonts[row.font]);
        m_formats[i]->SetFlags(row.flags);
    }

    // Reached only when every font and format was made.
    SetInitialised();
    return 0;
}

void GLOBAL_TXT::Exit()
{
    for (int i = 0; i < GLOBTXT_FORMATS; ++i) {
        delete m_formats[i];
        m_formats[i] = nullptr;
    }
    // Last installed first: each font hands its context back to the one selected before it, which
    // is then still alive.
    for (int i = GLOBTXT_FONTS - 1; i >= 0; --i) {
        FONT_DESC* desc = m_fonts[i];
        if (desc != nullptr) {
            // A font that was never installed is not in the font system, so its description is
            // freed directly.
            if (m_slots[i] == GLOBTXT_NO_SLOT) {
                FreeFontDescription(desc);
            } else {
                // Removing the font system frees the descriptions still in its slots; a font whose
                // slot no longer holds it went with the system and must not be freed again.
                FONT_SYSTEM* fonts = KELTXT_GetDefaultSystem();
                const int16_t slot = static_cast<int16_t>(m_slots[i]);
                // Example: this font was stored in slot 3, but slots[3] now holds another
                // description. It is then neither removed nor freed. Without a default font system
                // nothing is freed either.
                if (fonts != nullptr && m_slots[i] < fonts->slotCount && fonts->slots[slot] == desc) {
                    RemoveFont(fonts, slot);
                    FreeFontDescription(desc);
                }
            }
        }
        m_fonts[i] = nullptr;
        m_slots[i] = GLOBTXT_NO_SLOT;
    }
    delete m_textLib;
    m_textLib = nullptr;
    ClearInitialised();
}

FONT_DESC* GLOBAL_TXT::GetFontDesc(int16_t index)
{
    if (index < 0 || index >= GLOBTXT_FONTS) return nullptr;
    return m_fonts[index];
}

STRFMT* GLOBAL_TXT::GetStrFmt(int16_t index)
{
    if (index < 0 || index >= GLOBTXT_FORMATS) return nullptr;
    return m_formats[index];
}

int16_t GLOBAL_TXT::SelectFont(int16_t index)
{
    // Returns -1 for an index out of range or a font that was never installed.
    if (index < 0 || index >= GLOBTXT_FONTS || m_slots[index] == GLOBTXT_NO_SLOT) return -1;
    // The leading scope selects the free SelectFont, not this member.
    return ::SelectFont(nullptr, static_cast<int16_t>(m_slots[index]));
}

uint16_t GLOBAL_TXT::GetFontSlot(int16_t index) const
{
    if (index < 0 || index >= GLOBTXT_FONTS) return GLOBTXT_NO_SLOT;
    return m_slots[index];
}
