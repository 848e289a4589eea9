/*
 * Pairs a picture holder with a button list, both drawn onto one target surface, and keeps a list
 * of such panels that draws, hit-tests, hovers and change-checks them together. REQUESTER_BASE
 * builds its button list through Create, which every constructor reaches unless a picture file
 * fails to load; the init flag is set only at the end of a successful Create. MENU_PANEL adds an
 * id and list linkage. MENU_CHAIN walks its list from the head for each operation and destroys
 * panels through their virtual Delete when they are removed.
 */
#include "menus.h"

#include "blmem.h"
#include "clickit.h"

namespace {
[[maybe_unused]] const char* const kModuleTag = "MENUS";
}

// ---- REQUESTER_BASE ---------------------------------------------------------------------------

REQUESTER_BASE::REQUESTER_BASE(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, const CLICKIT_TABLE* table,
                               GFXOBJ16_SURFACE* picture)
{
    Create(target, library, table, picture);
}

REQUESTER_BASE::REQUESTER_BASE(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, const CLICKIT_TABLE* table)
{
    Create(target, library, table, nullptr);
}

REQUESTER_BASE::REQUESTER_BASE(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, const CLICKIT_TABLE* table,
                               const char* pictureFile)
{
    // The flag is cleared before anything can fail, so an early return leaves the panel marked
    // uninitialised and without a button list.
    ClearInitialised();
    m_holder.Init(target);
    // A null name counts as a failed load, so Create is never reached and the panel has no
    // buttons.
    if (!pictureFile || m_holder.Load(pictureFile) != 0) {
        REQUESTER_BASE::Deinit();
        return;
    }
    // The holder's own loaded image is lent back to it; the holder is already initialised, so
    // Create only resets its target and image.
    Create(target, library, table, m_holder.GetImage());
}

// Qualified so that this class's own Deinit is the one that runs.
REQUESTER_BASE::~REQUESTER_BASE() { REQUESTER_BASE::Deinit(); }

int16_t REQUESTER_BASE::Create(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, const CLICKIT_TABLE* table,
                               GFXOBJ16_SURFACE* picture)
{
    ClearInitialised();
    m_buttons = nullptr;
    m_target = target;
    // Init happens only on first use, so a holder that has already loaded a picture keeps it.
    if (!m_holder.IsInitialised()) m_holder.Init(target);
    m_holder.SetTarget(target);
    m_holder.SetImage(picture);
    m_buttons = KNEW CLICKIT_LIST;
    // Any of three failures tears everything down through Deinit and returns -1: no memory, a list
    // that did not initialise, or a table that did not build.
    if (!m_buttons || !m_buttons->IsInitialised() || m_buttons->CreateFromTable(library, table) != 0) {
        REQUESTER_BASE::Deinit();
        return -1;
    }
    SetInitialised();
    return 0;
}

void REQUESTER_BASE::Deinit()
{
    m_holder.Free();
    delete m_buttons;
    m_buttons = nullptr;
    ClearInitialised();
}

// An empty hook for derived classes; PollRequester calls it on the open requester.
void REQUESTER_BASE::Poll() {}

void REQUESTER_BASE::Draw()
{
    m_holder.Draw();
    if (m_buttons) m_buttons->DrawAll(m_target);
}

// Same as Draw except that the picture goes through the holder's transparent path; the buttons are
// drawn the same way.
void REQUESTER_BASE::DrawTransparent()
{
    m_holder.DrawTransparent();
    if (m_buttons) m_buttons->DrawAll(m_target);
}

// Whatever the list's Update reports, or 0 when there is no list.
int16_t REQUESTER_BASE::HasChanged() { return m_buttons ? m_buttons->Update() : 0; }

void REQUESTER_BASE::DrawChanged()
{
    if (m_buttons) m_buttons->DrawChanged(m_target);
}

CLICKIT_LIST* REQUESTER_BASE::GetButtonList() { return m_buttons; }

CLICKIT_BUTTON* REQUESTER_BASE::FindButtonAt(int16_t px, int16_t py)
{
    return m_buttons ? m_buttons->FindButtonAt(px, py) : nullptr;
}

// Returns -1 without a list, which MENU_CHAIN::HoverAll does not count as a hover because it only
// looks for 1.
int16_t REQUESTER_BASE::HoverAt(int16_t px, int16_t py) { return m_buttons ? m_buttons->HoverAt(px, py) : -1; }

// ---- MENU_PANEL -------------------------------------------------------------------------------

MENU_PANEL::MENU_PANEL(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, const CLICKIT_TABLE* table, uint16_t id)
    : REQUESTER_BASE(target, library, table)
{
    // Runs even when the base failed, so the id is set either way; callers check IsInitialised
    // before adding the panel.
    Init(id);
}

MENU_PANEL::MENU_PANEL(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, const CLICKIT_TABLE* table,
                       GFXOBJ16_SURFACE* picture, uint16_t id)
    : REQUESTER_BASE(target, library, table, picture)
{
    Init(id);
}

MENU_PANEL::MENU_PANEL(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, const CLICKIT_TABLE* table,
                       const char* pictureFile, uint16_t id)
    : REQUESTER_BASE(target, library, table, pictureFile)
{
    Init(id);
}

MENU_PANEL::~MENU_PANEL() {}

// The chain destroys panels only through this call, so each panel must have been allocated with
// new.
void MENU_PANEL::Delete() { delete this; }

// ---- MENU_CHAIN -------------------------------------------------------------------------------

MENU_CHAIN::MENU_CHAIN() { MENU_CHAIN::Init(); }

MENU_CHAIN::~MENU_CHAIN() { MENU_CHAIN::Deinit(); }

int16_t MENU_CHAIN::Init()
{
    ClearInitialised();
    // An existing list is kept, so a second Init neither makes a new list nor loses panels.
    if (!m_panels) m_panels = KNEW List;
    if (!m_panels) return -1;
    SetInitialised();
    return 0;
}

void MENU_CHAIN::Deinit()
{
    ClearInitialised();
    delete m_panels;
    m_panels = nullptr;
}

void MENU_CHAIN::AddPanel(MENU_PANEL* panel)
{
    if (m_panels && panel) m_panels->Append(panel);
}

void MENU_CHAIN::DrawAll()
{
    if (!m_panels) return;
    // Panels are drawn head first, so a later panel is drawn over an earlier one where they
    // overlap.
    for (LIST_NODE* n = m_panels->GetHead(); n; n = n->GetNext()) Panel(n)->Draw();
}

CLICKIT_BUTTON* MENU_CHAIN::FindButtonAt(int16_t px, int16_t py)
{
    if (!m_panels) return nullptr;
    for (LIST_NODE* n = m_panels->GetHead(); n; n = n->GetNext()) {
        if (CLICKIT_BUTTON* b = Panel(n)->FindButtonAt(px, py)) return b;
    }
    return nullptr;
}

int16_t MENU_CHAIN::HoverAll(int16_t px, int16_t py)
{
    int16_t result = 0;
    if (!m_panels) return 0;
    for (LIST_NODE* n = m_panels->GetHead(); n; n = n->GetNext()) {
        // Every panel is asked, with no early exit, so each one updates its hover look even after
        // an earlier match.
        if (Panel(n)->HoverAt(px, py) == 1) result = 1;
    }
    return result;
}

int16_t MENU_CHAIN::AnyChanged()
{
    int16_t result = 0;
    if (!m_panels) return 0;
    for (LIST_NODE* n = m_panels->GetHead(); n; n = n->GetNext()) {
        CLICKIT_LIST* list = Panel(n)->GetButtonList();
        // Update runs on every list rather than stopping at the first change, so each list is
        // updated on every call.
        if (list && list->Update() != 0) result = 1;
    }
    return result;
}

MENU_PANEL* MENU_CHAIN::FindById(uint16_t id)
{
    if (!m_panels) return nullptr;
    for (LIST_NODE* n = m_panels->GetHead(); n; n = n->GetNext()) {
        if (Panel(n)->GetId() == id) return Panel(n);
    }
    return nullptr;
}

void MENU_CHAIN::RemoveById(uint16_t id)
{
    // Only the first panel with that id is removed; it leaves the list before Delete, so the list
    // never holds a freed node.
    MENU_PANEL* panel = FindById(id);
    if (!panel) return;
    m_panels->Remove(panel);
    panel->Delete();
}

void MENU_CHAIN::RemoveAll()
{
    if (!m_panels) return;
    // Takes the head until the list is empty, detaching each panel before destroying it.
    while (LIST_NODE* n = m_panels->First()) {
        m_panels->Remove(n);
        Panel(n)->Delete();
    }
}
