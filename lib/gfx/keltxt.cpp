// Fonts and text objects on top of the platform's text layer.
#include "keltxt.h"

#include <cstring>

#include "blerror.h"
#include "blmem.h"
#include "logsys.h"

namespace {

// The system every function below uses when handed a null system. InitSystem sets it, so the
// newest system wins. RemoveSystem clears it only when it removes that same system.
FONT_SYSTEM* g_defaultSystem = nullptr;

// Bold wins over heavy, and heavy wins over thin. For example, BOLD | THIN gives FW_BOLD. With
// none of the three, the weight is left to the font mapper.
int32_t WeightOf(uint32_t style) {
    if (style & KELTXT_STYLE_BOLD) return plat::FW_BOLD;
    if (style & KELTXT_STYLE_HEAVY) return plat::FW_HEAVY;
    if (style & KELTXT_STYLE_THIN) return plat::FW_THIN;
    return plat::FW_DONTCARE;
}

// A description counts as installed only when both the installed flag and a font handle are
// present. A null description is never installed.
bool IsInstalled(const FONT_DESC* desc) {
    return desc != nullptr && (desc->flags.Get() & KELTXT_FONT_INSTALLED) != 0 && desc->font != nullptr;
}

// Slot indexes run from 0 to slotCount - 1, the count fixed by InitSystem.
bool SlotInRange(const FONT_SYSTEM* system, int16_t slot) {
    return slot >= 0 && slot < system->slotCount;
}

// Selects the description's font into a context; *previous gets what was selected there.
int16_t SelectInto(FONT_DESC* desc, plat::DC* dc, plat::Font** previous) {
    // *previous is untouched on every failure. A null context is logged like a failed selection,
    // because no font could be handed back.
    if (!IsInstalled(desc)) return -1;
    plat::Font* prev = dc != nullptr ? plat::SelectFont(dc, desc->font) : nullptr;
    if (prev == nullptr) {
        LOG_Write(nullptr, LOG_ERROR, "KELTXT SelectFont: SelectObject failed.");
        return -1;
    }
    *previous = prev;
    return 0;
}

// Puts the font selected before back into the description's context and deletes the font.
void Uninstall(FONT_DESC* desc) {
    // A description that was only described has no font to delete, so it is left alone. If the old
    // font cannot be put back, this is only a warning, and the font is still deleted.
    if ((desc->flags.Get() & KELTXT_FONT_INSTALLED) == 0) return;
    if (desc->dc == nullptr || desc->previousFont == nullptr ||
        plat::SelectFont(desc->dc, desc->previousFont) == nullptr) {
        LOG_Write(nullptr, LOG_WARNING, "KELTXT DeleteFont: SelectObject failed.");
    }
    if (!plat::DeleteFont(desc->font)) {
        LOG_Write(nullptr, LOG_ERROR, "KELTXT DeleteFont: Cannot DeleteObject from DC.");
    }
    // Clearing the handles and the flag makes a second call do nothing. This lets RemoveFont
    // followed by FreeFontDescription run Uninstall twice without harm.
    desc->font = nullptr;
    desc->previousFont = nullptr;
    desc->flags.Clear(KELTXT_FONT_INSTALLED);
}

// The format's colours for a context. A 16-bit context (whatever the image's flag word says: the
// display's screens carry no 16-bit bit) takes them as RGB 565 values. Palette indexes would need
// the 8-bit variant's colour table, which this build does not have.
bool ResolveColours(const STRFMT* format, const GFXOBJ16_SURFACE* image, const plat::DC* dc,
                    plat::ColorRef* text, plat::ColorRef* back) {
    // The context's depth decides first. An image flag can only add the 16-bit case, never remove
    // it. Any other depth makes drawing fail.
    const bool is16 = dc->bitsPerPixel == 16 ||
                      (image != nullptr && (image->GetFlags() & GFXOBJ16_16BIT) != 0);
    if (!is16) return false;
    *text = KELTXT_ColourToColorRef(format->TextColour());
    *back = KELTXT_ColourToColorRef(format->BackColour());
    return true;
}

}  // namespace

// Widens each 565 component to 8 bits by shifting it up, leaving the low bits zero. Red goes in
// the lowest byte. For example, 0xF800 gives 0x0000F8, and 0xFFFF gives 248 | 252 << 8 | 248 << 16
// = 0xF8FCF8.
plat::ColorRef KELTXT_ColourToColorRef(uint32_t c) {
    const uint32_t red = ((c >> 11) & 31) << 3;
    const uint32_t green = ((c >> 5) & 63) << 2;
    const uint32_t blue = (c & 31) << 3;
    return red | (green << 8) | (blue << 16);
}

// ---- The font system ----

FONT_SYSTEM* InitSystem(GfxSystem* gfx, int16_t slotCount, int32_t /*unused*/) {
    // On either allocation failure nothing is left behind, and the default system is unchanged.
    FONT_SYSTEM* system = KNEW FONT_SYSTEM;
    if (system == nullptr) {
        LOG_Write(nullptr, LOG_ERROR, "KELTXT InitSystem: No memory for system struct.");
        return nullptr;
    }
    // Any count below 1 falls back to 64 slots. For example, 0 and -5 both give 64.
    const uint16_t count = slotCount < 1 ? 64 : static_cast<uint16_t>(slotCount);
    system->slots = static_cast<FONT_DESC**>(BL_GETMEM(count * sizeof(FONT_DESC*)));
    if (system->slots == nullptr) {
        LOG_Write(nullptr, LOG_ERROR, "KELTXT InitSystem: No memory for font array.");
        delete system;
        return nullptr;
    }
    // Every slot starts empty, so InsertFontDesc finds all of them free.
    for (uint16_t i = 0; i < count; ++i) system->slots[i] = nullptr;
    system->slotCount = count;
    system->gfx = gfx;
    g_defaultSystem = system;
    return system;
}

void RemoveSystem(FONT_SYSTEM* system) {
    // The loop removes every remaining description, including ones only inserted and never
    // installed.
    if (system == nullptr) system = g_defaultSystem;
    if (system == nullptr) return;
    for (uint16_t i = 0; i < system->slotCount; ++i) {
        FONT_DESC* desc = system->slots[i];
        if (desc == nullptr) continue;
        // desc is read before RemoveFont empties the slot, so the description can still be freed
        // afterwards. Its Uninstall then finds the flag already cleared.
        RemoveFont(system, static_cast<int16_t>(i));
        system->slots[i] = nullptr;
        FreeFontDescription(desc);
    }
    BL_FREEMEM(system->slots);
    if (g_defaultSystem == system) g_defaultSystem = nullptr;
    delete system;
}

FONT_SYSTEM* KELTXT_GetDefaultSystem() {
    return g_defaultSystem;
}

// Only the GDI type is accepted. The result belongs to the caller. It sits in no slot and has no
// font until InstallFont. The context stored here is the one InstallFont and SelectFontDesc select
// into.
FONT_DESC* GenerateFontDescription(uint32_t type, const char* faceName, uint16_t width, uint16_t height,
                                   plat::DC* dc, uint32_t style) {
    if ((type & KELTXT_FONTTYPE_GDI) == 0) {
        LOG_Write(nullptr, LOG_ERROR, "KELTXT GenerateFontDescription: Wrong font type.");
        return nullptr;
    }
    FONT_DESC* desc = KNEW FONT_DESC;
    if (desc == nullptr) {
        LOG_Write(nullptr, LOG_ERROR, "KELTXT GenerateFontDescription: No memory for font description struct.");
        return nullptr;
    }
    desc->flags.Assign(KELTXT_FONT_DESCRIBED);
    desc->faceName = faceName;
    desc->width = width;
    desc->height = height;
    desc->type.Assign(type);
    desc->style = style;
    desc->dc = dc;
    return desc;
}

// Does not look for the description in any slot. A caller freeing a slotted description must empty
// that slot itself, as RemoveSystem and RemoveFontDesc do.
void FreeFontDescription(FONT_DESC* desc) {
    if (desc == nullptr) return;
    Uninstall(desc);
    delete desc;
}

// Returns the lowest free slot. A description already in the table is refused, as is a full table.
int16_t InsertFontDesc(FONT_SYSTEM* system, FONT_DESC* desc) {
    if (system == nullptr) system = g_defaultSystem;
    if (system == nullptr) {
        LOG_Write(nullptr, LOG_ERROR, "KELTXT InsertFontDesc: No default font system but tt=NULL.");
        return -1;
    }
    if (desc == nullptr) return -1;
    // The first free slot is remembered, but the scan runs to the end. This way the duplicate
    // check sees every slot.
    int freeSlot = -1;
    for (uint16_t i = 0; i < system->slotCount; ++i) {
        if (system->slots[i] == desc) return -1;  // twice in the table would be freed twice
        if (system->slots[i] == nullptr && freeSlot < 0) freeSlot = i;
    }
    if (freeSlot < 0) {
        LOG_Write(nullptr, LOG_ERROR, "KELTXT InsertFontDesc: No free entry.");
        return -1;
    }
    system->slots[freeSlot] = desc;
    return static_cast<int16_t>(freeSlot);
}

// Unlike RemoveFont, this also frees the description, so the caller's pointer to it is dead
// afterwards.
int16_t RemoveFontDesc(FONT_SYSTEM* system, int16_t slot) {
    if (system == nullptr) system = g_defaultSystem;
    if (system == nullptr) {
        LOG_Write(nullptr, LOG_ERROR, "KELTXT RemoveFontDesc: No default font system but tt=NULL.");
        return -1;
    }
    if (!SlotInRange(system, slot) || system->slots[slot] == nullptr) return -1;
    FreeFontDescription(system->slots[slot]);
    system->slots[slot] = nullptr;
    return 0;
}

// Takes a slot, builds the font from the description, then selects it into the description's
// context. Each failure after the slot is taken empties the slot again, so nothing is left half
// installed. The description itself stays with the caller either way.
int16_t InstallFont(FONT_SYSTEM* system, FONT_DESC* desc, int32_t /*unused*/) {
    if (system == nullptr) system = g_defaultSystem;
    if (system == nullptr) {
        LOG_Write(nullptr, LOG_ERROR, "KELTXT InstallFont: No default font system but tt=NULL.");
        return -1;
    }
    // An installed description already has its font (and its slot).
    if (desc == nullptr || (desc->flags.Get() & KELTXT_FONT_INSTALLED) != 0) return -1;
    const int16_t slot = InsertFontDesc(system, desc);
    if (slot < 0) return -1;
    // The type is checked again here because a description not made by GenerateFontDescription may
    // lack the GDI type.
    if ((desc->type.Get() & KELTXT_FONTTYPE_GDI) == 0) {
        system->slots[slot] = nullptr;
        return -1;
    }

    plat::LogFont& lf = desc->logFont;
    // Starting from a default LogFont leaves every field not set below at the platform's default.
    lf = plat::LogFont();
    lf.height = desc->height;
    lf.width = desc->width;
    lf.weight = WeightOf(desc->style);
    lf.italic = (desc->style & KELTXT_STYLE_ITALIC) != 0;
    lf.underline = (desc->style & KELTXT_STYLE_UNDERLINE) != 0;
    plat::CopyFaceName(lf.faceName, desc->faceName);

    plat::Font* font = plat::CreateFont(lf);
    if (font == nullptr) {
        LOG_Write(nullptr, LOG_ERROR, "KELTXT LoadFont: CreateFont failed.");
        system->slots[slot] = nullptr;
        return -1;
    }
    // A null context counts as a failed selection. The new font is deleted, since nothing else
    // holds it.
    plat::Font* previous = desc->dc != nullptr ? plat::SelectFont(desc->dc, font) : nullptr;
    if (previous == nullptr) {
        LOG_Write(nullptr, LOG_ERROR, "KELTXT LoadFont: SelectObject failed.");
        plat::DeleteFont(font);
        system->slots[slot] = nullptr;
        return -1;
    }
    // The font found there before is kept so that Uninstall can put it back before deleting this
    // one.
    desc->font = font;
    desc->previousFont = previous;
    desc->flags.Set(KELTXT_FONT_INSTALLED);
    return slot;
}

// Uninstalls and empties the slot but does not free the description. The caller keeps it, and
// since RemoveFontDesc can no longer reach it, must free it with FreeFontDescription.
int16_t RemoveFont(FONT_SYSTEM* system, int16_t slot) {
    if (system == nullptr) system = g_defaultSystem;
    if (system == nullptr) {
        LOG_Write(nullptr, LOG_ERROR, "KELTXT RemoveFont: No default font system but tt=NULL.");
        return -1;
    }
    if (!SlotInRange(system, slot) || system->slots[slot] == nullptr) return -1;
    Uninstall(system->slots[slot]);
    system->slots[slot] = nullptr;
    return 0;
}

// An empty slot passes a null description on, and SelectInto refuses it with -1.
int16_t SelectFont(FONT_SYSTEM* system, int16_t slot) {
    if (system == nullptr) system = g_defaultSystem;
    if (system == nullptr) {
        LOG_Write(nullptr, LOG_ERROR, "KELTXT SelectFont: No default font system but tt=NULL.");
        return -1;
    }
    if (!SlotInRange(system, slot)) return -1;
    return SelectFontDesc(system, system->slots[slot]);
}

int16_t SelectFontDesc(FONT_SYSTEM* /*unused*/, FONT_DESC* desc) {
    plat::Font* previous = nullptr;
    if (SelectInto(desc, desc != nullptr ? desc->dc : nullptr, &previous) != 0) return -1;
    // Selecting the font a second time must not make it its own predecessor: removing it would
    // then leave the deleted font selected.
    if (previous != desc->font) desc->previousFont = previous;
    return 0;
}

// ---- Text format ----

void STRFMT::Reset() {
    // The defaults: no font, text colour 1 on background 0, opaque, and the default user value.
    m_font = nullptr;
    Set(1, 0, STRFMT_OPAQUE, STRFMT_DEFAULT_USER);
}

void STRFMT::Set(uint32_t textColour, uint32_t backColour, uint32_t flags, uint32_t user) {
    m_textColour = textColour;
    m_backColour = backColour;
    m_flags = flags;
    m_user = user;
}

void STRFMT::SetColours(uint32_t textColour, uint32_t backColour) {
    m_textColour = textColour;
    m_backColour = backColour;
}

// ---- Strings ----

int16_t KELTXT_STRING::Alloc(int32_t size) {
    // Any previous text is released first. So a size below 1, or a failed allocation, still leaves
    // the string empty. The buffer is zero-filled, so it reads as an empty string straight away.
    Free();
    if (size < 1) return -1;
    char* buffer = static_cast<char*>(BL_GETMEM(static_cast<size_t>(size)));
    if (buffer == nullptr) return -1;
    std::memset(buffer, 0, static_cast<size_t>(size));
    m_text = buffer;
    m_flags.Assign(KELTXT_STRING_HASTEXT | KELTXT_STRING_OWNED);
    return 0;
}

// The text is borrowed, not copied. It must outlive this string or be replaced first.
void KELTXT_STRING::SetText(const char* text) {
    Free();
    if (text == nullptr) return;
    // Only an owned buffer is ever written through m_text; the caller's text is only read.
    m_text = const_cast<char*>(text);
    m_flags.Assign(KELTXT_STRING_HASTEXT);
}

// A borrowed text is only dropped, never freed. Clearing the flags makes HasText false afterwards.
void KELTXT_STRING::Free() {
    if ((m_flags.Get() & KELTXT_STRING_OWNED) != 0 && m_text != nullptr) BL_FREEMEM(m_text);
    m_text = nullptr;
    m_flags.Assign(0);
}

// ---- Text objects ----

void KELTXT_TEXT::SetPosition(int16_t px, int16_t py) {
    m_x = px;
    m_y = py;
}

// Any failure leaves the extent at 0 x 0. Callers such as RenderToImage treat that as nothing to
// draw.
void KELTXT_TEXT::GetExtent(FONT_DESC* desc, RECTANGLE* out) {
    if (out == nullptr) return;
    out->Set(0, 0, 0, 0);
    if (!HasText() || !IsInstalled(desc)) return;
    // Measured in a context of its own with the description's font selected: the description's
    // context may hold whichever font was selected last.
    plat::DC measure;
    if (plat::SelectFont(&measure, desc->font) == nullptr) return;
    int32_t cx = 0, cy = 0;
    if (!plat::GetTextExtent(&measure, m_text, static_cast<int>(std::strlen(m_text)), &cx, &cy)) return;
    // Extents beyond 16 bits are capped at 0xFFFF rather than wrapped.
    out->width = static_cast<uint16_t>(cx > 0xFFFF ? 0xFFFF : cx);
    out->height = static_cast<uint16_t>(cy > 0xFFFF ? 0xFFFF : cy);
}

// Centres the extent on the rectangle's middle, rounding down. For example, x 10, width 100, text
// width 40 gives 10 + 50 - 20 = 40. A zero extent puts the text's corner at the middle.
void KELTXT_TEXT::CentreIn(FONT_DESC* desc, const RECTANGLE& r) {
    RECTANGLE extent;
    GetExtent(desc, &extent);
    m_x = static_cast<int16_t>(r.x + (r.W() >> 1) - (static_cast<int>(extent.width) >> 1));
    m_y = static_cast<int16_t>(r.y + (r.H() >> 1) - (static_cast<int>(extent.height) >> 1));
}

// The image is exactly as large as the text and placed at the text's position. On success the
// caller owns it. Every failure deletes it and returns null.
GFXOBJ16_SURFACE* KELTXT_TEXT::RenderToImage(STRFMT* format) {
    if (format == nullptr || !HasText()) return nullptr;
    RECTANGLE extent;
    GetExtent(format->GetFont(), &extent);
    if (extent.width == 0 || extent.height == 0) return nullptr;
    GFXOBJ16_SURFACE* image = KNEW GFXOBJ16_SURFACE;
    if (image == nullptr) return nullptr;
    if (image->Create(m_x, m_y, extent.width, extent.height, GFXSYS_MEM_SYSTEM) != 0) {
        delete image;
        return nullptr;
    }
    // The background colour is a 565 value; a 555 display gets it converted like every picture.
    uint16_t back = static_cast<uint16_t>(format->BackColour());
    // Clear takes a raw pixel, so on a 555 display the value is converted before filling.
    if (GFXSYS_Flag565 == 0) back = GFXOBJ16_Pixel565To555(back);
    image->Clear(back);
    // Draw writes at m_x and m_y. Setting them to zero puts the text at the image's corner, and
    // the saved position is restored afterwards, even on failure.
    const int16_t x = m_x, y = m_y;
    m_x = 0;
    m_y = 0;
    const int16_t result = Draw(format, image);
    m_x = x;
    m_y = y;
    if (result != 0) {
        delete image;
        return nullptr;
    }
    return image;
}

// The surface's context is taken for the length of one drawing only.
int16_t KELTXT_TEXT::Draw(STRFMT* format, GFXOBJ16_SURFACE* image) {
    if (!HasText() || format == nullptr || image == nullptr) return -1;
    plat::Surface* surface = image->GetSurface();
    if (surface == nullptr) return -1;
    plat::DC* dc = nullptr;
    if (plat::Failed(surface->GetDC(&dc)) || dc == nullptr) return -1;
    // DrawToDC puts the context's previous font back, so the surface's context is released as it
    // was handed out; releasing it also unlocks the surface on every path.
    int16_t result = DrawToDC(format, image, dc);
    // A failed release turns even a successful drawing into -1.
    if (plat::Failed(surface->ReleaseDC(dc))) result = -1;
    return result;
}

// A negative position or an unsupported depth is refused without drawing. Once the font is
// selected, the previous font goes back on every path.
int16_t KELTXT_TEXT::DrawToDC(STRFMT* format, GFXOBJ16_SURFACE* image, plat::DC* dc) {
    if (!HasText() || format == nullptr || dc == nullptr) return -1;
    plat::Font* previous = nullptr;
    if (SelectInto(format->GetFont(), dc, &previous) != 0) return -1;
    int16_t result = 0;
    plat::ColorRef text = 0, back = 0;
    if (m_x < 0 || m_y < 0 || !ResolveColours(format, image, dc, &text, &back)) {
        result = -1;
    } else {
        plat::SetTextColor(dc, text);
        plat::SetBkColor(dc, back);
        plat::SetBkMode(dc, (format->Flags() & STRFMT_OPAQUE) ? plat::BK_OPAQUE : plat::BK_TRANSPARENT);
        if (!plat::TextOut(dc, m_x, m_y, m_text, static_cast<int>(std::strlen(m_text)))) result = -1;
    }
    plat::SelectFont(dc, previous);
    return result;
}

// One byte more than the width leaves room for the terminator. For example, width 5 allocates 6
// zeroed bytes. Any old text is released by Alloc first.
int16_t KELTXT_TEXT::SetNumber(int32_t value, int16_t width, uint32_t flags) {
    if (width < 1) return -1;
    if (Alloc(width + 1) != 0) return -1;
    BL_NumToText(value, m_text, width, flags);
    return 0;
}
