/*
 * Provides a text entry field and a file list box, each with a drawing class. EditField keeps a
 * zeroed text buffer of max + 1 bytes and a view buffer of visible + 1 bytes. AddChar and SetText
 * edit the text, and GetVisibleText gives its last visible characters. GFXEDITFIELD takes its
 * sizes from its format's font (a character counts as half the line height), clears its box, draws
 * the text and puts a cursor after it. LISTBOX takes a PTRARY of DIR_ENTRY, drops the "." entries
 * and scrolls a top row and a selection over the rest. GFXLISTBOX draws the visible rows with
 * directory markers and outlines the selected row.
 */
#include "editfld.h"

#include <cstring>

#include "blmem.h"
#include "gfxobj16.h"
#include "globdata.h"
#include "globtxt.h"
#include "keltxt.h"
#include "ptrary.h"
#include "shapes.h"

namespace {
[[maybe_unused]] const char* const kModuleTag = "EDITFLD";

const int16_t kFont = 2;
const int16_t kListFormat = 2;

// Only ASCII letters change, so matching against the allowed set ignores case for letters alone.
uint8_t Upper(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

// The bytes are zeroed, so a new buffer already holds an empty string.
char* NewText(size_t bytes)
{
    char* p = static_cast<char*>(BL_GETMEM(static_cast<uint32_t>(bytes)));
    if (p) std::memset(p, 0, bytes);
    return p;
}

int16_t LineHeightOf(STRFMT* format)
{
    FONT_DESC* font = format ? format->GetFont() : nullptr;
    // With no format or font the height is 0, which makes every size 0, and Fill then draws
    // nothing.
    return font ? static_cast<int16_t>(font->height) : 0;
}

void SelectFont2()
{
    if (GlobalData && GlobalData->fonts) GlobalData->fonts->SelectFont(kFont);
}

// Fills a rectangle of the target, which is locked for it.
void Fill(GFXOBJ16_SURFACE* target, int16_t x, int16_t y, int16_t w, int16_t h, uint16_t colour, bool outline)
{
    // A size of zero or less, or a failed BeginDraw, draws nothing; EndDraw runs only after
    // BeginDraw succeeded.
    if (!target || w <= 0 || h <= 0 || !target->BeginDraw()) return;
    if (outline) target->DrawRect(x, y, w, h, colour);
    else target->DrawFilledRect(x, y, w, h, colour);
    target->EndDraw();
}

// Draws a text at (x, y); its width in pixels.
int16_t DrawText(const char* text, int16_t x, int16_t y, STRFMT* format, GFXOBJ16_SURFACE* target)
{
    // Missing or empty text is width 0, so the cursor then starts at x + 1.
    if (!text || !*text || !format || !target) return 0;
    KELTXT_TEXT line(text);
    line.SetPosition(x, y);
    line.Draw(format, target);
    RECTANGLE extent;
    line.GetExtent(format->GetFont(), &extent);
    return static_cast<int16_t>(extent.width);
}
}  // namespace

// ---- EditField --------------------------------------------------------------------------------

EditField::~EditField() { Free(); }

void EditField::Free()
{
    if (m_text) BL_FREEMEM(m_text);
    if (m_view) BL_FREEMEM(m_view);
    m_text = nullptr;
    m_view = nullptr;
    m_length = 0;
}

bool EditField::Init(uint16_t maxLength, uint16_t visibleWidth, const char* allowed, const char* text)
{
    Free();
    // One byte more than the limit holds the terminator.
    m_text = NewText(size_t(maxLength) + 1);
    m_view = NewText(size_t(visibleWidth) + 1);
    if (!m_text || !m_view) {
        // A field without its view buffer could not show its text: it is not made.
        Free();
        return false;
    }
    m_max = maxLength;
    m_visible = visibleWidth;
    m_allowed = allowed;
    SetText(text);
    return true;
}

int16_t EditField::AddChar(uint8_t c)
{
    if (!m_text) return 0;
    // Code 8 removes the last character; it returns 1 even when the text is already empty.
    if (c == 8) {
        if (m_length > 0) m_text[--m_length] = 0;
        return 1;
    }
    if (m_allowed) {
        bool found = false;
        for (const uint8_t* a = reinterpret_cast<const uint8_t*>(m_allowed); *a; ++a)
            if (Upper(*a) == Upper(c)) {
                found = true;
                break;
            }
        if (!found || c == 0) return 0;
        if (m_length < m_max) {
            m_text[m_length++] = static_cast<char>(c);
            m_text[m_length] = 0;
        }
        // With an allowed set, any accepted key returns 1, even when the field is full and the key
        // is dropped.
        return 1;
    }
    // Without an allowed set the key is stored but the result is always 0.
    if (c != 0 && m_length < m_max) {
        m_text[m_length++] = static_cast<char>(c);
        m_text[m_length] = 0;
    }
    return 0;
}

void EditField::SetText(const char* text)
{
    if (!m_text) return;
    size_t n = text ? std::strlen(text) : 0;
    // Longer text is cut to the maximum: with a maximum of 8, "SAVEGAME01" becomes "SAVEGAME".
    if (n > m_max) n = m_max;
    if (n) std::memcpy(m_text, text, n);
    m_text[n] = 0;
    m_length = static_cast<uint16_t>(n);
}

const char* EditField::GetVisibleText()
{
    if (!m_text) return "";
    if (m_length <= m_visible || !m_view) return m_text;
    // Shows the tail of the text: "ABCDEFGHIJ" with 8 visible gives "CDEFGHIJ".
    std::memcpy(m_view, m_text + (m_length - m_visible), m_visible);
    m_view[m_visible] = 0;
    return m_view;
}

// ---- GFXEDITFIELD -----------------------------------------------------------------------------

void GFXEDITFIELD::Measure()
{
    m_lineHeight = LineHeightOf(m_format);
    // For example, a 14-pixel line gives 7-pixel characters.
    m_charWidth = static_cast<int16_t>(m_lineHeight / 2);
}

void GFXEDITFIELD::ClearBox(int16_t x, int16_t y, GFXOBJ16_SURFACE* target)
{
    // The position is stored before the format check, so HitTest uses it even when nothing was
    // drawn.
    m_x = x;
    m_y = y;
    Measure();
    if (!m_format) return;
    // The box is one character width per view character plus one line height. Example: 8
    // characters at height 14 give 7 × 8 + 14 = 70 by 14.
    Fill(target, x, y, static_cast<int16_t>(m_charWidth * GetViewLength() + m_lineHeight), m_lineHeight,
         static_cast<uint16_t>(m_format->BackColour()), false);
}

void GFXEDITFIELD::Draw(int16_t x, int16_t y, GFXOBJ16_SURFACE* target)
{
    SelectFont2();
    ClearBox(x, y, target);
    const int16_t w = DrawText(GetVisibleText(), x, y, m_format, target);
    // The cursor is line height - 2 pixels tall, so lines under 3 pixels get none. Cursor mode 0
    // without the thin flag also draws none.
    if (!m_format || m_lineHeight < 3 || (m_cursorMode == 0 && !m_thinCursor)) return;
    const uint16_t colour = static_cast<uint16_t>(m_format->TextColour());
    // The cursor starts one pixel past the text: a filled 3-pixel bar in a non-zero mode, or a
    // 1-pixel outline in mode 0.
    Fill(target, static_cast<int16_t>(x + 1 + w), static_cast<int16_t>(y + 1), m_cursorMode ? 3 : 1,
         static_cast<int16_t>(m_lineHeight - 2), colour, m_cursorMode == 0);
}

int16_t GFXEDITFIELD::HitTest(int16_t x, int16_t y) const
{
    // Inclusive on every side, unlike the strict test of the buttons.
    return (x >= m_x && x <= m_x + m_charWidth * GetViewLength() && y >= m_y && y <= m_y + m_lineHeight) ? 1 : 0;
}

// ---- LISTBOX ----------------------------------------------------------------------------------

LISTBOX::~LISTBOX()
{
    // DropList destroys the PTRARY that SetList took, so the box owns it.
    DropList();
    if (m_fit) BL_FREEMEM(m_fit);
}

void LISTBOX::DropList()
{
    // The order is cleared before the array is destroyed, so no entry pointers outlive it.
    m_order.clear();
    if (m_list) m_list->Destroy();
    m_list = nullptr;
}

bool LISTBOX::Init(uint16_t width, uint16_t rows)
{
    if (m_fit) BL_FREEMEM(m_fit);
    // Holds width characters plus "..." and its terminator, with one byte to spare.
    m_fit = NewText(size_t(width) + 5);
    m_width = width;
    m_rows = rows;
    m_top = 0;
    m_selected = 0;
    // A failed allocation returns false, but the width and rows are set anyway.
    return m_fit != nullptr;
}

bool LISTBOX::SetList(PTRARY* entries)
{
    if (!entries) return false;
    DropList();
    m_list = entries;
    const int32_t capacity = entries->GetCapacity();
    // Every slot up to the capacity is checked and empty slots are skipped. "." entries are
    // removed from the array itself and never listed.
    for (int32_t i = 0; i < capacity; ++i) {
        DIR_ENTRY* entry = static_cast<DIR_ENTRY*>(entries->GetAt(i));
        if (!entry) continue;
        if (std::strcmp(entry->name, ".") == 0) {
            entries->RemoveAt(i);
            continue;
        }
        m_order.push_back(entry);
    }
    m_top = 0;
    m_selected = 0;
    return true;
}

void LISTBOX::ScrollUp()
{
    if (m_top > 0) --m_top;
}

void LISTBOX::ScrollDown()
{
    const int16_t n = GetCount();
    // Scrolls only while rows remain below the view. With 10 entries and 4 rows the top stops at
    // 6; with no more entries than rows it never moves.
    if (m_top < n && m_top + m_rows != n && n > m_rows) ++m_top;
}

// The row counts from the top and is not range-checked; GetEntry returns null for a selection
// outside the list.
void LISTBOX::SelectRow(int16_t row) { m_selected = static_cast<int16_t>(m_top + row); }

DIR_ENTRY* LISTBOX::GetEntry(int16_t index) const
{
    return (index >= 0 && index < GetCount()) ? m_order[size_t(index)] : nullptr;
}

DIR_ENTRY* LISTBOX::GetSelectedEntry() const { return GetEntry(m_selected); }

const char* LISTBOX::FitText(const char* name)
{
    if (!name) return "";
    // Example: width 8 turns "CAMPAIGN_SAVE" into "CAMPAIGN...".
    if (std::strlen(name) <= m_width || !m_fit) return name;
    std::memcpy(m_fit, name, m_width);
    // Copies the dots together with their terminator.
    std::memcpy(m_fit + m_width, "...", 4);
    return m_fit;
}

// ---- GFXLISTBOX -------------------------------------------------------------------------------

void GFXLISTBOX::Measure()
{
    m_lineHeight = LineHeightOf(m_format);
    m_charWidth = static_cast<int16_t>(m_lineHeight / 2);
}

void GFXLISTBOX::ClearBox(int16_t x, int16_t y, GFXOBJ16_SURFACE* target)
{
    Measure();
    if (!m_format) return;
    // The box is one line height per row, and as wide as the edit field's box rule gives: width
    // characters plus one line height.
    Fill(target, x, y, static_cast<int16_t>(m_charWidth * GetWidth() + m_lineHeight),
         static_cast<int16_t>(m_lineHeight * GetRows()), static_cast<uint16_t>(m_format->BackColour()), false);
}

void GFXLISTBOX::Draw(int16_t x, int16_t y, GFXOBJ16_SURFACE* picture, GFXOBJ16_SURFACE* target)
{
    SelectFont2();
    // The global string format 2 replaces the box's format when it exists; otherwise the old
    // format stays.
    if (GlobalData && GlobalData->fonts)
        if (STRFMT* format = GlobalData->fonts->GetStrFmt(kListFormat)) m_format = format;
    ClearBox(x, y, target);
    if (!target) return;
    int16_t rowY = y;
    // Starts at the top row and stops at the first missing entry, so the cleared box stays empty
    // below a short list.
    for (int16_t i = GetTop(); i < GetTop() + int16_t(GetRows()); ++i) {
        DIR_ENTRY* entry = GetEntry(i);
        if (!entry) break;
        // A directory gets the picture blitted with colour key at the row start, or a filled
        // marker square when there is no picture. Its name starts two character widths in, while a
        // file's name starts two line heights in.
        if (entry->attributes.Get() & DIR_ATTR_DIRECTORY) {
            if (picture && target->GetSurface()) {
                picture->BlitPart(0, 0, 0, 0, x, rowY, nullptr, target->GetSurface(), GFXOBJ16_BLIT_KEY | GFXOBJ16_BLIT_NOCLIP);
            } else {
                Fill(target, static_cast<int16_t>(x + 1), static_cast<int16_t>(rowY + 1),
                     static_cast<int16_t>(m_charWidth - 2), static_cast<int16_t>(m_lineHeight - 2),
                     LISTBOX_DIR_MARKER_COLOUR, false);
            }
            DrawText(FitText(entry->name), static_cast<int16_t>(x + 1 + 2 * m_charWidth), rowY, m_format, target);
        } else {
            DrawText(FitText(entry->name), static_cast<int16_t>(x + 1 + 2 * m_lineHeight), rowY, m_format, target);
        }
        // The selected row gets an outline as wide as the cleared box.
        if (i == GetSelected())
            Fill(target, x, rowY, static_cast<int16_t>(m_charWidth * GetWidth() + m_lineHeight), m_lineHeight,
                 LISTBOX_SELECTED_COLOUR, true);
        rowY = static_cast<int16_t>(rowY + m_lineHeight);
    }
}
