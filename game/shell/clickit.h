#pragma once
// Buttons and button lists. A button is a rectangle with one picture per visual state (normal,
// state 1, highlighted, pressed) taken from a picture library, and an id that the screens'
// input callbacks switch on. A button list builds its buttons from a layout table, draws them
// (all, or only those that changed), finds the button under a point, keeps the hover highlight
// and lets a pressed button spring back after 100 ms.
//
//   CLICKIT_LIST* list = KNEW CLICKIT_LIST;
//   list->CreateFromTable(library, &BUTTONS_MAIN_MENU);
//   if (CLICKIT_BUTTON* b = list->FindButtonAt(x, y)) { list->SetAllStates(0); b->SetPressed(); ... }
//   list->Update();                      // once per pass: spring back, hover
//   list->DrawChanged(screen);
//
// Game thread only.
#include <cstdint>

#include "kelbase.h"
#include "list.h"
#include "timing.h"

class FCFLIB_GFXOBJ;
class GFXOBJ16_SURFACE;

// Button states (state 1 has a picture slot but nothing sets it).
enum : uint16_t {
    CLICKIT_NORMAL = 0,
    CLICKIT_HIGHLIGHT = 2,
    CLICKIT_PRESSED = 3,
    CLICKIT_STATES = 4,
};

// Button flags.
enum : uint32_t {
    CLICKIT_HITRECT = 1,    // hit-test the rectangle instead of the picture
    CLICKIT_DISABLED = 2,
};

enum : uint32_t {
    CLICKIT_TABLE_ROWS = 16,
    CLICKIT_RELEASE_MS = 100,   // how long a pressed button shows its pressed picture
    CLICKIT_HOVER_MS = 100,     // how often the highlight follows the pointer without input
};

// One button of a layout table.
struct CLICKIT_RECORD {
    int16_t x, y, width, height;     // the rectangle on the screen
    int16_t pictureX, pictureY;      // where the pictures are drawn
    uint16_t id;
    int16_t picture[CLICKIT_STATES]; // picture index per state in the button library; -1 = none
    uint32_t flags;                  // CLICKIT_HITRECT, CLICKIT_DISABLED
};

// A layout table: the count (its low 16 bits, read as a signed number and kept to 0 .. 16) and
// room for 16 records.
struct CLICKIT_TABLE {
    uint32_t count;
    CLICKIT_RECORD records[CLICKIT_TABLE_ROWS];
};

// The number of records a table's count field stands for.
int32_t CLICKIT_TableCount(const CLICKIT_TABLE* table);

class CLICKIT_BUTTON : public LIST_NODE, public INITFLAG_BASE {
public:
    CLICKIT_BUTTON();
    ~CLICKIT_BUTTON() override;
    CLICKIT_BUTTON(const CLICKIT_BUTTON&) = delete;
    CLICKIT_BUTTON& operator=(const CLICKIT_BUTTON&) = delete;

    // Clears everything, marks the button changed, sets the init flag; 0.
    virtual int16_t Init();
    virtual void Deinit();
    virtual void Delete();
    // The current state's picture, opaque, at the picture position on the target; the button is
    // then no longer changed (also when it has no picture for the state).
    virtual void Draw(GFXOBJ16_SURFACE* target);
    virtual uint32_t GetFlags();
    virtual uint16_t GetId();
    virtual uint16_t GetState();
    virtual void SetState(uint16_t state);
    virtual void SetNormal();
    virtual void SetPressed();
    virtual int16_t IsPressed();
    virtual void SetHighlight();
    virtual void Reset();
    virtual void Disable();
    virtual void Enable();
    // Takes rectangle, picture position, id, flags and, for each state, the library's picture of
    // the record's index (none for -1 or an index the library does not hold). 0.
    virtual int16_t Load(FCFLIB_GFXOBJ* library, const CLICKIT_RECORD* record);
    // 1 when the point lies strictly inside the test area (the picture's size at the picture
    // position; the rectangle with CLICKIT_HITRECT or without a picture for the current state)
    // and the button is enabled, else 0.
    virtual int16_t HitTest(int16_t px, int16_t py);

    int16_t IsChanged() { return m_changed.TestFlags(1); }
    GFXOBJ16_SURFACE* GetPicture(uint16_t state) const
    {
        return state < CLICKIT_STATES ? m_pictures[state] : nullptr;
    }

private:
    void MarkChanged() { m_changed.SetFlags(1); }

    int16_t m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    int16_t m_pictureX = 0, m_pictureY = 0;
    GFXOBJ16_SURFACE* m_pictures[CLICKIT_STATES] = {};
    uint32_t m_flags = 0;
    uint16_t m_state = 0;
    uint16_t m_id = 0;
    KELBASE m_changed;
};

class CLICKIT_LIST : public INITFLAG_BASE {
public:
    CLICKIT_LIST();
    virtual ~CLICKIT_LIST();
    CLICKIT_LIST(const CLICKIT_LIST&) = delete;
    CLICKIT_LIST& operator=(const CLICKIT_LIST&) = delete;

    // An empty list, the last point (-1, -1), both timers started with 100 ms. 0 or -1.
    virtual int16_t Init();
    virtual void Deinit();
    virtual void RemoveAll();
    // One button per record of the table, in order. -1 when a button cannot be made (those made
    // before stay), else 0.
    virtual int16_t CreateFromTable(FCFLIB_GFXOBJ* library, const CLICKIT_TABLE* table);
    virtual CLICKIT_BUTTON* CreateButton(const CLICKIT_RECORD* record, FCFLIB_GFXOBJ* library);
    virtual void AddButton(CLICKIT_BUTTON* button);
    virtual void DrawAll(GFXOBJ16_SURFACE* target);
    virtual void DrawChanged(GFXOBJ16_SURFACE* target);
    // The first button in list order that the point hits (arming its 100 ms release), or null.
    virtual CLICKIT_BUTTON* FindButtonAt(int16_t px, int16_t py);
    virtual void SetAllStates(uint16_t state);
    virtual void ReleasePressed();
    virtual void ClearHighlight();
    // 1 when a new button was highlighted, 0 when the button under the point already was, -1 when
    // no button is there or it is pressed.
    virtual int16_t HoverAt(int16_t px, int16_t py);
    // Once per pass: springs pressed buttons back 100 ms after a hit and re-tests the hover at the
    // last point every 100 ms. 1 when the list has something new to draw.
    virtual int16_t Update();
    virtual CLICKIT_BUTTON* GetButton(int32_t index);

    // Non-zero while the list has changes that no DrawAll or DrawChanged has drawn yet.
    int16_t IsChanged() { return m_changed.TestFlags(1); }
    uint32_t GetCount() const { return m_buttons ? m_buttons->GetCount() : 0; }

private:
    TIMER m_pressTimer;
    uint16_t m_releasePending = 0;
    TIMER m_hoverTimer;
    int16_t m_lastX = -1;
    int16_t m_lastY = -1;
    List* m_buttons = nullptr;
    KELBASE m_changed;
};

// The layout tables of the screens (clickit_table.cpp).
extern const CLICKIT_TABLE BUTTONS_BIG_MAP;
extern const CLICKIT_TABLE BUTTONS_STORY_BACK;
extern const CLICKIT_TABLE BUTTONS_STORY;
extern const CLICKIT_TABLE BUTTONS_MAIN_MENU;
extern const CLICKIT_TABLE BUTTONS_STORY_REQUESTER;
extern const CLICKIT_TABLE BUTTONS_UNIT_INFO;
extern const CLICKIT_TABLE BUTTONS_EQUIP;
extern const CLICKIT_TABLE BUTTONS_INFO;
extern const CLICKIT_TABLE BUTTONS_GAME_MENU;
extern const CLICKIT_TABLE BUTTONS_MAP_MENU;
extern const CLICKIT_TABLE BUTTONS_ONGAME;
extern const CLICKIT_TABLE BUTTONS_ONGAME_PANEL;
extern const CLICKIT_TABLE BUTTONS_SELECT;
extern const CLICKIT_TABLE BUTTONS_NONE;

// Button ids of the main menu.
enum : uint16_t {
    BUTTON_NEWGAME = 38,
    BUTTON_LOADGAME = 39,
    BUTTON_NETGAME = 40,
    BUTTON_QUIT = 41,
};
