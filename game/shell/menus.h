#pragma once
// Button panels and the menu chain. A panel (REQUESTER_BASE) is a picture with a list of buttons
// drawn onto a screen image; it is the base of everything that shows buttons: the panels of the
// campaign map and the in-game screen (MENU_PANEL), the modal requesters, the single panels of the
// main menu and the story screen and the network setup screens. MENU_CHAIN holds the MENU_PANELs a
// screen shows, in the order they were added; the first panel added wins where buttons overlap.
//
//   MENU_PANEL* panel = KNEW MENU_PANEL(screen, library, &BUTTONS_BIG_MAP, 1);
//   if (panel && panel->IsInitialised()) GlobalData->menuChain->AddPanel(panel);
//   ...
//   GlobalData->menuChain->RemoveAll();
//
// Game thread only.
#include <cstdint>

#include "gfxmisc.h"
#include "kelbase.h"
#include "list.h"

class CLICKIT_BUTTON;
class CLICKIT_LIST;
struct CLICKIT_TABLE;
class FCFLIB_GFXOBJ;
class GFXOBJ16_SURFACE;

class REQUESTER_BASE : public INITFLAG_BASE {
public:
    // The panel with a lent picture (null for none), or with a picture loaded from a .gro file.
    // Failure leaves the init flag clear.
    REQUESTER_BASE(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, const CLICKIT_TABLE* table,
                   GFXOBJ16_SURFACE* picture);
    REQUESTER_BASE(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, const CLICKIT_TABLE* table);
    REQUESTER_BASE(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, const CLICKIT_TABLE* table,
                   const char* pictureFile);
    virtual ~REQUESTER_BASE();
    REQUESTER_BASE(const REQUESTER_BASE&) = delete;
    REQUESTER_BASE& operator=(const REQUESTER_BASE&) = delete;

    // Keeps the target and the picture and builds the button list from the table. 0, or -1 after
    // Deinit.
    int16_t Create(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, const CLICKIT_TABLE* table,
                   GFXOBJ16_SURFACE* picture);

    // Frees an owned picture, deletes the button list, clears the init flag.
    virtual void Deinit();
    virtual void Poll();
    // The picture opaque (through its colour key), then every button.
    virtual void Draw();
    virtual void DrawTransparent();
    virtual int16_t HasChanged();
    virtual void DrawChanged();
    virtual CLICKIT_LIST* GetButtonList();
    virtual CLICKIT_BUTTON* FindButtonAt(int16_t px, int16_t py);
    virtual int16_t HoverAt(int16_t px, int16_t py);

    GFXOBJ16_SURFACE* GetTarget() const { return m_target; }
    GFXMISC_PICTURE* GetHolder() { return &m_holder; }

protected:
    GFXMISC_PICTURE m_holder;
    GFXOBJ16_SURFACE* m_target = nullptr;
    CLICKIT_LIST* m_buttons = nullptr;
};

class MENU_PANEL : public REQUESTER_BASE, public LIST_NODE {
public:
    MENU_PANEL(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, const CLICKIT_TABLE* table, uint16_t id);
    MENU_PANEL(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, const CLICKIT_TABLE* table,
               GFXOBJ16_SURFACE* picture, uint16_t id);
    MENU_PANEL(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, const CLICKIT_TABLE* table,
               const char* pictureFile, uint16_t id);
    ~MENU_PANEL() override;

    virtual void Delete();
    void Init(uint16_t id) { m_id = id; }
    void SetId(uint16_t id) { m_id = id; }
    uint16_t GetId() const { return m_id; }

private:
    uint16_t m_id = 0;
};

class MENU_CHAIN : public INITFLAG_BASE {
public:
    MENU_CHAIN();
    virtual ~MENU_CHAIN();
    MENU_CHAIN(const MENU_CHAIN&) = delete;
    MENU_CHAIN& operator=(const MENU_CHAIN&) = delete;

    virtual int16_t Init();
    // Deletes the list, not the panels (the screens remove theirs before).
    virtual void Deinit();
    virtual void DrawAll();
    // The first button found, asking the panels in the order they were added; null when none.
    virtual CLICKIT_BUTTON* FindButtonAt(int16_t px, int16_t py);
    // HoverAt on every panel; 1 when any returned 1.
    virtual int16_t HoverAll(int16_t px, int16_t py);
    // Updates every panel's button list; 1 when any had something new to draw.
    virtual int16_t AnyChanged();
    virtual MENU_PANEL* FindById(uint16_t id);
    virtual void RemoveById(uint16_t id);
    void RemoveAll();

    // Appends the panel (the chain owns it from now on).
    void AddPanel(MENU_PANEL* panel);
    uint32_t GetCount() const { return m_panels ? m_panels->GetCount() : 0; }

private:
    static MENU_PANEL* Panel(LIST_NODE* node) { return static_cast<MENU_PANEL*>(node); }

    List* m_panels = nullptr;
};
