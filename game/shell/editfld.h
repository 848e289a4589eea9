#pragma once
// Two small text controls: an edit field that takes typed characters into a bounded text (maybe
// limited to a set of allowed characters), and a list box that shows a scrollable window of
// directory entries. Each comes as logic and as a graphical class that draws it into a 16-bit
// picture with a text format of the font manager. A character cell is half the font's height wide.
//
//   GFXEDITFIELD field;
//   field.Init(512, 44, "abc...", "sk.sav");
//   field.AddChar('x');            // 1 taken, 0 refused
//   field.Draw(30, 258, picture);
//
//   GFXLISTBOX list;
//   list.Init(44, 10);
//   list.SetList(DIR_Read(0, "*.*"));   // the list box owns the array
//   list.Draw(30, 102, marker, picture);
//
// Game thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "file.h"

class GFXOBJ16_SURFACE;
class PTRARY;
class STRFMT;

enum : uint16_t {
    LISTBOX_DIR_MARKER_COLOUR = 0xFFE0,   // a directory's marker without a picture
    LISTBOX_SELECTED_COLOUR = 0x7324,     // the frame of the selected entry
};

class EditField {
public:
    EditField() = default;
    virtual ~EditField();
    EditField(const EditField&) = delete;
    EditField& operator=(const EditField&) = delete;
    virtual void Nothing() {}

    // Buffers for maxLength characters and a view of visibleWidth; the initial text (null: empty)
    // cut to maxLength. false when a buffer cannot be allocated (the field then holds nothing).
    bool Init(uint16_t maxLength, uint16_t visibleWidth, const char* allowed, const char* text);
    // Backspace (8) removes the last character and answers 1. Without an allowed set every other
    // character is appended while there is room, answering 0; with one, a character found in it
    // (letter case ignored) is appended while there is room, answering 1, anything else changes
    // nothing and answers 0.
    int16_t AddChar(uint8_t c);
    void SetText(const char* text);
    const char* GetText() const { return m_text ? m_text : ""; }
    uint16_t GetLength() const { return m_length; }
    uint16_t GetViewLength() const { return m_visible; }
    // The text, or its last visible-width characters when it is longer.
    const char* GetVisibleText();

private:
    void Free();

    char* m_text = nullptr;
    uint16_t m_max = 0;
    uint16_t m_visible = 0;
    char* m_view = nullptr;
    const char* m_allowed = nullptr;
    uint16_t m_length = 0;
};

class GFXEDITFIELD : public EditField {
public:
    // The format to draw with; the cell is measured from its font.
    void SetFont(STRFMT* format)
    {
        m_format = format;
        Measure();
    }
    void SetActive(uint16_t mode) { m_cursorMode = mode; }
    uint16_t GetCursorMode() const { return m_cursorMode; }
    // Whether cursor mode 0 draws the thin cursor (it does unless told otherwise): where several
    // fields show at once, only the one being typed in has a cursor.
    void SetThinCursorShown(bool shown) { m_thinCursor = shown; }
    // Measures the cell from the format's font and fills the box with its background colour.
    void ClearBox(int16_t x, int16_t y, GFXOBJ16_SURFACE* target);
    void Draw(int16_t x, int16_t y, GFXOBJ16_SURFACE* target);
    int16_t HitTest(int16_t x, int16_t y) const;
    int16_t GetLineHeight() const { return m_lineHeight; }
    int16_t GetCharWidth() const { return m_charWidth; }

private:
    void Measure();

    int16_t m_x = 0, m_y = 0;
    int16_t m_charWidth = 0, m_lineHeight = 0;
    STRFMT* m_format = nullptr;
    uint16_t m_cursorMode = 0;
    bool m_thinCursor = true;
};

class LISTBOX {
public:
    LISTBOX() = default;
    virtual ~LISTBOX();
    LISTBOX(const LISTBOX&) = delete;
    LISTBOX& operator=(const LISTBOX&) = delete;
    virtual void Nothing() {}

    bool Init(uint16_t width, uint16_t rows);
    // Takes the entries (destroying the previous array), drops ".", back to the top. false for null.
    bool SetList(PTRARY* entries);
    void ScrollUp();
    void ScrollDown();
    void SelectRow(int16_t row);
    DIR_ENTRY* GetSelectedEntry() const;
    PTRARY* GetList() const { return m_list; }
    uint16_t GetRows() const { return m_rows; }
    uint16_t GetWidth() const { return m_width; }
    int16_t GetTop() const { return m_top; }
    int16_t GetSelected() const { return m_selected; }
    // The entries in the order shown, and their number.
    int16_t GetCount() const { return static_cast<int16_t>(m_order.size()); }
    DIR_ENTRY* GetEntry(int16_t index) const;
    std::vector<DIR_ENTRY*>& Order() { return m_order; }
    // The name, or its first width characters and "..." when it is longer.
    const char* FitText(const char* name);

private:
    void DropList();

    PTRARY* m_list = nullptr;
    uint16_t m_width = 0;
    uint16_t m_rows = 0;
    int16_t m_top = 0;
    int16_t m_selected = 0;
    char* m_fit = nullptr;
    std::vector<DIR_ENTRY*> m_order;   // the array's entries in the order shown
};

class GFXLISTBOX : public LISTBOX {
public:
    void SetFormat(STRFMT* format)
    {
        m_format = format;
        Measure();
    }
    int16_t GetLineHeight() const { return m_lineHeight; }
    int16_t GetCharWidth() const { return m_charWidth; }
    int16_t GetPixelWidth() const { return static_cast<int16_t>(GetWidth() * m_charWidth); }
    int16_t GetPixelHeight() const { return static_cast<int16_t>(GetRows() * m_lineHeight); }
    void ClearBox(int16_t x, int16_t y, GFXOBJ16_SURFACE* target);
    void Draw(int16_t x, int16_t y, GFXOBJ16_SURFACE* picture, GFXOBJ16_SURFACE* target);

private:
    void Measure();

    int16_t m_lineHeight = 0;
    int16_t m_charWidth = 0;
    STRFMT* m_format = nullptr;
};
