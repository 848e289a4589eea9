/*
 * Keeps one owner's units: a container owns every unit through a linked list, while a fixed array
 * of deployed slots holds the units on the field in order, and a unit's deployed flag is set and
 * cleared only together with its slot. Units not in a slot are the reserve, shown in a grid filled
 * column by column; deployed slots feed the scrolling icon bar. Hit tests on the bar and the grid
 * set the selection directly. Drawing the grid rebuilds the grid cells, so GridHit answers for the
 * layout drawn last. FindUnit searches every player's list by tag.
 */
#include "unitlist.h"

#include "action.h"
#include "blmem.h"
#include "fcflib.h"
#include "fieldhook.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "globdata.h"
#include "skplayer.h"
#include "unit.h"
#include "unitview.h"

namespace {
enum : int16_t {
    DIGIT_PICTURE = 84,
    FRAME_PICTURE = 125,
    MARK_MOVE = 142,
    MARK_FIRE = 143,
    MARK_OTHER = 144,
};

// Without global data nothing is marked for redraw.
void Redraw(uint32_t bits)
{
    if (GlobalData) GlobalData->redraw.SetFlags(bits);
}


// A null library makes UNIT_LibraryPicture give null, so every picture drawn from it draws
// nothing.
FCFLIB_GFXOBJ* UnitIcons()
{
    return GlobalData ? GlobalData->unitIconLib : nullptr;
}
} // namespace

// ---- UNIT_CONTAINER ---------------------------------------------------------------------------

int16_t UNIT_CONTAINER::Init()
{
    // Calling Init again on a live container first deletes all its units through Exit.
    ClearInitialised();
    if (m_list) Exit();
    m_list = KNEW List;
    if (!m_list) return -1;
    SetInitialised();
    return 0;
}

void UNIT_CONTAINER::Exit()
{
    ClearInitialised();
    // Units are owned: Exit deletes them before the list itself.
    DeleteAll();
    delete m_list;
    m_list = nullptr;
}

void UNIT_CONTAINER::DeleteAll()
{
    if (!m_list) return;
    // Taking the head each time keeps the walk valid while units delete themselves; Delete is
    // called only after the node is out of the list.
    while (LIST_NODE* node = m_list->GetHead()) {
        UNIT* unit = static_cast<UNIT*>(node);
        m_list->Remove(unit);
        unit->Delete();
    }
}

bool UNIT_CONTAINER::Contains(const UNIT* unit) const
{
    if (!m_list || !unit) return false;
    const LIST_NODE* wanted = unit;
    for (LIST_NODE* n = m_list->GetHead(); n; n = n->GetNext())
        if (n == wanted) return true;
    return false;
}

int16_t UNIT_CONTAINER::Link(UNIT* unit)
{
    // Null, no list and a unit already linked all give -1, so no unit is ever linked twice.
    if (!m_list || !unit || Contains(unit)) return -1;
    m_list->Append(unit);
    return 0;
}

int16_t UNIT_CONTAINER::Unlink(UNIT* unit)
{
    if (!Contains(unit)) return -1;
    m_list->Remove(unit);
    return 0;
}

UNIT* UNIT_CONTAINER::GetNth(int16_t n) const
{
    if (!m_list || n < 0) return nullptr;
    for (LIST_NODE* node = m_list->GetHead(); node; node = node->GetNext())
        if (n-- == 0) return static_cast<UNIT*>(node);
    return nullptr;
}

// ---- UNIT_LIST --------------------------------------------------------------------------------

UNIT_LIST::UNIT_LIST() : m_deployed(UNITLIST_SLOTS, 0)
{
    m_units.Init();
    // Set only when both the container and the slot array came up.
    m_initialised = (m_units.IsInitialised() && m_deployed.IsInitialised()) ? 1 : 0;
}

UNIT_LIST::~UNIT_LIST()
{
    m_deployed.Clear();
    m_selected = nullptr;
    // Exit runs last and deletes every unit still linked, deployed or not.
    m_units.Exit();
}

UNIT* UNIT_LIST::GetSlot(int16_t slot) const
{
    if (slot < 0 || slot >= UNITLIST_SLOTS) return nullptr;
    return static_cast<UNIT*>(m_deployed.GetAt(slot));
}

void UNIT_LIST::Add(UNIT* unit)
{
    // A full slot array, a null unit or a unit already in a slot leaves everything unchanged; the
    // deployed flag is set only after the slot was taken.
    if (!unit || m_deployedCount >= UNITLIST_SLOTS || m_deployed.IndexOf(unit) >= 0) return;
    if (m_deployed.Add(unit) < 0) return;
    ++m_deployedCount;
    unit->SetDeployed();
}

void UNIT_LIST::Remove(UNIT* unit)
{
    if (!unit) return;
    int32_t slot = m_deployed.IndexOf(unit);
    if (slot < 0) return;
    m_deployed.RemoveAt(slot);
    --m_deployedCount;
    unit->ClearDeployed();
}

void UNIT_LIST::RemoveAll()
{
    for (int16_t i = 0; i < UNITLIST_SLOTS; ++i) {
        UNIT* unit = GetSlot(i);
        if (unit) Remove(unit);
        m_deployed.RemoveAt(i);
    }
    m_deployedCount = 0;
}

void UNIT_LIST::NumberStartSlots()
{
    int16_t slot = 0;
    for (UNIT* u = FirstUnit(); u; u = NextUnit(u))
        if (u->IsDeployed()) u->SetStartSlot(slot++);
}

void UNIT_LIST::UnloadDeployed()
{
    for (UNIT* u = FirstUnit(); u; u = NextUnit(u)) {
        ACTION* action = u->GetAction();
        if (!u->IsDeployed() || !action) continue;
        for (int16_t s = 0; s < ACTION_ITEM_SLOTS; ++s) {
            CARRIED_ITEM* item = action->GetItem(s);
            if (!item) continue;
            // Each carried item goes back from the unit, then to the owner's stock if the hook is
            // set.
            action->UnloadItem(u, item);
            if (FieldHooks.putInStock) FieldHooks.putInStock(item, u->GetOwner());
        }
    }
}

void UNIT_LIST::BarScrollUp()
{
    if (m_barScroll > 0) {
        // Clamped at 0: a scroll of 1 with a larger step ends at 0, not below.
        m_barScroll = static_cast<int16_t>(m_barScroll - UNITLIST_SCROLL_STEP);
        if (m_barScroll < 0) m_barScroll = 0;
    }
    Redraw(REDRAW_ICONBAR);
}

void UNIT_LIST::BarScrollDown()
{
    // Only the starting value is tested, so one step may pass the maximum by up to a step less
    // one.
    if (m_barScroll < UNITLIST_BAR_MAXSCROLL) m_barScroll = static_cast<int16_t>(m_barScroll + UNITLIST_SCROLL_STEP);
    Redraw(REDRAW_ICONBAR);
}

void UNIT_LIST::StartTurn(SK_PLAYER* player)
{
    for (UNIT* u = FirstUnit(); u; u = NextUnit(u)) {
        if (u->GetOwner() != player) continue;
        if (u->GetAction()) u->GetAction()->StartTurn();
        // The marker is redrawn for every unit of the player, with or without a combat part.
        u->UpdateMarker(FieldHooks.buttonLib);
    }
}

int16_t UNIT_LIST::AllUnitsIdle()
{
    for (UNIT* u = FirstUnit(); u; u = NextUnit(u))
        if (u->GetView() && u->GetView()->GetState() != GROUND_IDLE) return 0;
    return 1;
}

UNIT* UNIT_LIST::FindByTag(uint32_t tag)
{
    for (UNIT* u = FirstUnit(); u; u = NextUnit(u))
        if (u->GetTag() == tag) return u;
    return nullptr;
}

uint32_t UNIT_LIST::NumberUnits(uint32_t start)
{
    // Tags follow list order from start; the return is the first tag not given, ready for the next
    // player's list.
    for (UNIT* u = FirstUnit(); u; u = NextUnit(u)) u->SetTag(start++);
    return start;
}

int16_t UNIT_LIST::SaveUnits(uint8_t* buffer, size_t size, int16_t which)
{
    if (!buffer) return 0;
    int16_t written = 0;
    // which > 0 saves deployed units only, which < 0 reserve units only, 0 all.
    for (UNIT* u = FirstUnit(); u && written < UNITLIST_MAX_SAVED; u = NextUnit(u)) {
        if (which > 0 && !u->IsDeployed()) continue;
        if (which < 0 && u->IsDeployed()) continue;
        size_t offset = static_cast<size_t>(written) * UNIT_SAVE_RECORD_SIZE;
        // Records are packed by the number written: a size of 300 holds two 144-byte records, and
        // the third would need 432, so the walk stops.
        if (size < offset + UNIT_SAVE_RECORD_SIZE) break;
        // A unit whose Save fails takes no space; the next record goes where it would have gone.
        if (u->Save(buffer + offset, UNIT_SAVE_RECORD_SIZE) == 0) ++written;
    }
    return written;
}

UNIT* UNIT_LIST::First(int16_t deployed)
{
    List* list = m_units.GetList();
    if (!list) return nullptr;
    // These walks use the list's own cursor, so Next goes on from the last First or Next, and any
    // other cursor walk between them disturbs it.
    for (LIST_NODE* n = list->First(); n; n = list->Next()) {
        UNIT* u = static_cast<UNIT*>(n);
        if ((u->IsDeployed() != 0) == (deployed != 0)) return u;
    }
    return nullptr;
}

UNIT* UNIT_LIST::Next(int16_t deployed)
{
    List* list = m_units.GetList();
    if (!list) return nullptr;
    for (LIST_NODE* n = list->Next(); n; n = list->Next()) {
        UNIT* u = static_cast<UNIT*>(n);
        if ((u->IsDeployed() != 0) == (deployed != 0)) return u;
    }
    return nullptr;
}

UNIT* UNIT_LIST::GetNth(int16_t n, int16_t deployed)
{
    if (n < 0) return nullptr;
    for (UNIT* u = FirstUnit(); u; u = NextUnit(u)) {
        // n counts only units matching the filter: n of 1 with deployed 0 gives the second reserve
        // unit.
        if ((u->IsDeployed() != 0) != (deployed != 0)) continue;
        if (n-- == 0) return u;
    }
    return nullptr;
}

UNIT* UNIT_LIST::FirstUnit() const
{
    List* list = m_units.GetList();
    // FirstUnit and NextUnit follow the node links and leave the list cursor alone.
    return (list && list->GetHead()) ? static_cast<UNIT*>(list->GetHead()) : nullptr;
}

UNIT* UNIT_LIST::NextUnit(const UNIT* unit) const
{
    if (!unit) return nullptr;
    LIST_NODE* next = static_cast<const LIST_NODE*>(unit)->GetNext();
    return next ? static_cast<UNIT*>(next) : nullptr;
}

void UNIT_LIST::SelectUnit(UNIT* unit)
{
    // Only a unit in a deployed slot can be selected this way; anything else clears the selection.
    m_selected = (unit && m_deployed.IndexOf(unit) >= 0) ? unit : nullptr;
}

void UNIT_LIST::TransferUnit(UNIT* unit, SK_PLAYER* newOwner)
{
    if (!unit || !newOwner || !newOwner->GetUnitList()) return;
    SK_PLAYER* oldOwner = unit->GetOwner();
    if (oldOwner && oldOwner->GetUnitList()) {
        UNIT_LIST* old = oldOwner->GetUnitList();
        old->Remove(unit);
        // The old list must not keep pointing at a unit it no longer holds.
        if (old->m_selected == unit) old->m_selected = nullptr;
        old->m_units.Unlink(unit);
    }
    unit->SetOwner(newOwner);
    UNIT_LIST* list = newOwner->GetUnitList();
    list->m_units.Link(unit);
    // When the new list's slots are full, Add does nothing and the unit stays in the reserve.
    if (unit->IsDeployable()) list->Add(unit);
}

void UNIT_LIST::Reset()
{
    m_barScroll = 0;
    m_capacity = UNITLIST_SLOTS;
    m_gridScroll = 0;
}

// ---- icon bar ---------------------------------------------------------------------------------

UNIT* UNIT_LIST::GetIconBarUnit(int16_t position) const
{
    if (position < 0 || position >= UNITLIST_BAR_POSITIONS) return nullptr;
    // Position n shows slot m_barScroll + n; slots past the array give null and draw as empty.
    return GetSlot(static_cast<int16_t>(m_barScroll + position));
}

void UNIT_LIST::DrawIconBar(int16_t x, int16_t y, FCFLIB_GFXOBJ* panelLib)
{
    GfxSystem* sys = GFXSYS_GetCurrent();
    GFXOBJ16_SURFACE* screen = sys ? sys->drawScreen : nullptr;
    if (!screen) return;
    for (int16_t n = 0; n < UNITLIST_BAR_POSITIONS; ++n) {
        int32_t px = x + UNITLIST_BAR_STEP * n;
        UNIT* unit = GetIconBarUnit(n);
        if (!unit) {
            // An empty position shows picture 0 of the unit icons.
            UNIT_DrawPicture(screen, UNIT_LibraryPicture(UnitIcons(), 0), px, y);
            continue;
        }
        UNIT_DrawPicture(screen, UNIT_LibraryPicture(UnitIcons(), unit->GetType()), px, y);
        ACTION* action = unit->GetAction();
        int16_t points = action ? action->GetMovePoints() : 0;
        // Layers are drawn in order, so the digit, the marks and the frame lie on the type
        // picture.
        UNIT_DrawPicture(screen, UNIT_LibraryPicture(panelLib, DIGIT_PICTURE + points), px, y);
        // The marks for moving, firing and other actions show only while the unit has points left.
        if (action && points > 0) {
            if (action->GetActionPoints(ACTION_KIND_MOVE)) UNIT_DrawPicture(screen, UNIT_LibraryPicture(panelLib, MARK_MOVE), px + 6, y + 25);
            if (action->GetActionPoints(ACTION_KIND_FIRE)) UNIT_DrawPicture(screen, UNIT_LibraryPicture(panelLib, MARK_FIRE), px + 1, y + 25);
            if (action->GetActionPoints(ACTION_KIND_OTHER))
                UNIT_DrawPicture(screen, UNIT_LibraryPicture(panelLib, MARK_OTHER), px + 11, y + 25);
        }
        if (unit == m_selected) UNIT_DrawPicture(screen, UNIT_LibraryPicture(panelLib, FRAME_PICTURE), px, y);
    }
}

UNIT* UNIT_LIST::IconBarHit(int16_t x0, int16_t y0, int16_t x, int16_t y)
{
    // The lower edge is inclusive, unlike the right one, so the row just below the bar still hits.
    if (x < x0 || x >= x0 + UNITLIST_BAR_STEP * UNITLIST_BAR_POSITIONS || y < y0 || y > y0 + UNITLIST_BAR_STEP)
        return nullptr;
    // An x of x0 + 2 * step + 3 gives position 2; a hit on an empty position returns null and
    // keeps the selection.
    UNIT* unit = GetIconBarUnit(static_cast<int16_t>((x - x0) / UNITLIST_BAR_STEP));
    if (unit) m_selected = unit;
    return unit;
}

// ---- reserve grid -----------------------------------------------------------------------------

void UNIT_LIST::FillGrid()
{
    // The grid starts at the m_gridScroll-th reserve unit.
    UNIT* unit = GetNth(m_gridScroll, 0);
    for (int16_t c = 0; c < UNITLIST_GRID_COLUMNS; ++c) {
        // Rows run inside columns, so the grid fills downward first, then the next column; cells
        // past the last reserve unit stay null.
        for (int16_t r = 0; r < UNITLIST_GRID_ROWS; ++r) {
            m_grid[r][c] = unit;
            if (unit) {
                UNIT* next = NextUnit(unit);
                while (next && next->IsDeployed()) next = NextUnit(next);
                unit = next;
            }
        }
    }
}

UNIT* UNIT_LIST::GetGridUnit(int16_t row, int16_t column) const
{
    if (row < 0 || row >= UNITLIST_GRID_ROWS || column < 0 || column >= UNITLIST_GRID_COLUMNS) return nullptr;
    return m_grid[row][column];
}

void UNIT_LIST::DrawGrid(GFXOBJ16_SURFACE* picture, FCFLIB_GFXOBJ* frameLib, int16_t x, int16_t y)
{
    FillGrid();
    for (int16_t c = 0; c < UNITLIST_GRID_COLUMNS; ++c) {
        for (int16_t r = 0; r < UNITLIST_GRID_ROWS; ++r) {
            UNIT* unit = m_grid[r][c];
            int32_t px = x + UNITLIST_GRID_DX * c;
            int32_t py = y + UNITLIST_GRID_DY * r;
            UNIT_DrawPicture(picture, UNIT_LibraryPicture(UnitIcons(), unit ? unit->GetType() : 0), px, py);
            if (unit && unit == m_selected) UNIT_DrawPicture(picture, UNIT_LibraryPicture(frameLib, FRAME_PICTURE), px, py);
        }
    }
}

UNIT* UNIT_LIST::GridHit(int16_t x0, int16_t y0, int16_t x, int16_t y)
{
    if (x < x0 || x >= x0 + UNITLIST_GRID_DX * UNITLIST_GRID_COLUMNS || y < y0 ||
        y >= y0 + UNITLIST_GRID_DY * UNITLIST_GRID_ROWS)
        return nullptr;
    // Both edges are exclusive here, so the index stays inside the grid.
    UNIT* unit = m_grid[(y - y0) / UNITLIST_GRID_DY][(x - x0) / UNITLIST_GRID_DX];
    if (unit) m_selected = unit;
    return unit;
}

void UNIT_LIST::GridScrollUp()
{
    if (m_gridScroll > 0) {
        m_gridScroll = static_cast<int16_t>(m_gridScroll - UNITLIST_SCROLL_STEP);
        if (m_gridScroll < 0) m_gridScroll = 0;
    }
    Redraw(REDRAW_RESERVE);
}

void UNIT_LIST::GridScrollDown()
{
    // The reserve size is all units less the deployed ones.
    int32_t reserve = static_cast<int32_t>(m_units.GetCount()) - m_deployedCount;
    // Scrolls only while the visible window does not yet reach the end of the reserve; a redraw is
    // asked only when it did scroll.
    if (m_gridScroll + UNITLIST_GRID_COLUMNS * UNITLIST_GRID_ROWS < reserve) {
        m_gridScroll = static_cast<int16_t>(m_gridScroll + UNITLIST_SCROLL_STEP);
        Redraw(REDRAW_RESERVE);
    }
}

// ---- global look-up ---------------------------------------------------------------------------

UNIT* GLOBALDATA_BASE::FindUnit(uint32_t tag)
{
    if (!playerCtrl) return nullptr;
    // Players are searched in slot order, so the first player holding the tag wins.
    for (int16_t i = 0; i < SKPLAYER_SLOTS; ++i) {
        SK_PLAYER* player = playerCtrl->GetPlayer(i);
        if (!player || !player->GetUnitList()) continue;
        if (UNIT* unit = player->GetUnitList()->FindByTag(tag)) return unit;
    }
    return nullptr;
}
