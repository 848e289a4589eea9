#pragma once
// Each player's units: all of them in a linked list (UNIT_CONTAINER, which owns them), and among
// them the deployed group, the up to 32 units that go into a mission and are shown in the in-game
// icon bar. The rest are the reserve, shown in a 3 x 2 grid on the equipment screen.
#include <cstddef>
#include <cstdint>

#include "kelbase.h"
#include "list.h"
#include "ptrary.h"

class UNIT;
class SK_PLAYER;
class FCFLIB_GFXOBJ;
class GFXOBJ16_SURFACE;

enum : int16_t {
    UNITLIST_SLOTS = 32,          // deployed slots
    UNITLIST_BAR_POSITIONS = 9,   // icon-bar positions shown
    UNITLIST_BAR_STEP = 38,       // pixels per icon-bar position
    UNITLIST_BAR_MAXSCROLL = 28,
    UNITLIST_SCROLL_STEP = 4,
    UNITLIST_GRID_COLUMNS = 3,
    UNITLIST_GRID_ROWS = 2,
    UNITLIST_GRID_DX = 43,
    UNITLIST_GRID_DY = 42,
    UNITLIST_MAX_SAVED = 256,     // unit save records one list writes at most
};

class UNIT_CONTAINER : public INITFLAG_BASE {
public:
    UNIT_CONTAINER() : m_list(nullptr) {}
    ~UNIT_CONTAINER() { Exit(); }
    UNIT_CONTAINER(const UNIT_CONTAINER&) = delete;
    UNIT_CONTAINER& operator=(const UNIT_CONTAINER&) = delete;

    int16_t Init();
    // DeleteAll, then frees the list.
    void Exit();
    // Unlinks and deletes every unit, first to last.
    void DeleteAll();
    // Appends the unit (null, or a unit already linked here, is refused with -1).
    int16_t Link(UNIT* unit);
    // Removes the unit without deleting it; -1 when it is not linked here.
    int16_t Unlink(UNIT* unit);
    bool Contains(const UNIT* unit) const;
    UNIT* GetNth(int16_t n) const;
    List* GetList() const { return m_list; }
    uint32_t GetCount() const { return m_list ? m_list->GetCount() : 0; }

private:
    List* m_list;
};

class UNIT_LIST {
public:
    // Initialised when the linked list and the deployed array exist.
    UNIT_LIST();
    // Frees the deployed array, then deletes every unit and the list.
    virtual ~UNIT_LIST();
    UNIT_LIST(const UNIT_LIST&) = delete;
    UNIT_LIST& operator=(const UNIT_LIST&) = delete;

    uint8_t IsInitialised() const { return m_initialised; }
    UNIT_CONTAINER& Units() { return m_units; }

    virtual void Add(UNIT* unit);
    virtual void Remove(UNIT* unit);
    virtual void RemoveAll();
    virtual int16_t GetDeployedCount() { return m_deployedCount; }
    virtual int16_t GetCapacity() { return m_capacity; }
    virtual void SetCapacity(int16_t capacity) { m_capacity = capacity; }
    virtual void NumberStartSlots();
    virtual void UnloadDeployed();
    virtual void BarScrollUp();
    virtual void BarScrollDown();

    void StartTurn(SK_PLAYER* player);
    int16_t AllUnitsIdle();
    UNIT* FindByTag(uint32_t tag);
    uint32_t NumberUnits(uint32_t start);
    // One 144-byte unit save record per unit into consecutive places of the buffer: which > 0 only
    // deployed units, < 0 only the reserve, 0 all. Stops after 256 records or when the buffer
    // holds no further record; returns the number written.
    int16_t SaveUnits(uint8_t* buffer, size_t size, int16_t which);
    // The walk over the units of one state (deployed != 0: deployed), using the list's cursor.
    UNIT* First(int16_t deployed);
    UNIT* Next(int16_t deployed);
    UNIT* GetNth(int16_t n, int16_t deployed);
    // The walk over every unit, not touching the cursor: FirstUnit, then NextUnit(previous).
    UNIT* FirstUnit() const;
    UNIT* NextUnit(const UNIT* unit) const;
    void SetSelected(UNIT* unit) { m_selected = unit; }
    UNIT* GetSelected() const { return m_selected; }
    // Selects the unit when it is in a deployed slot, else clears the selection.
    void SelectUnit(UNIT* unit);
    // Moves the unit from its owner's list into the new owner's (deployed there when it can be).
    static void TransferUnit(UNIT* unit, SK_PLAYER* newOwner);
    void Reset();

    // Icon bar of the in-game screen.
    void DrawIconBar(int16_t x, int16_t y, FCFLIB_GFXOBJ* panelLib);
    UNIT* IconBarHit(int16_t x0, int16_t y0, int16_t x, int16_t y);
    // The unit shown at icon-bar position 0..8, null for an empty slot or a slot past the last.
    UNIT* GetIconBarUnit(int16_t position) const;
    int16_t GetBarScroll() const { return m_barScroll; }
    UNIT* GetSlot(int16_t slot) const;

    // Reserve grid of the equipment screen.
    void DrawGrid(GFXOBJ16_SURFACE* picture, FCFLIB_GFXOBJ* frameLib, int16_t x, int16_t y);
    UNIT* GridHit(int16_t x0, int16_t y0, int16_t x, int16_t y);
    void GridScrollUp();
    void GridScrollDown();
    int16_t GetGridScroll() const { return m_gridScroll; }
    // Fills the grid from the reserve at the grid scroll, column by column (DrawGrid does it too).
    void FillGrid();
    UNIT* GetGridUnit(int16_t row, int16_t column) const;

private:
    UNIT_CONTAINER m_units;
    int16_t m_deployedCount = 0;
    int16_t m_capacity = UNITLIST_SLOTS;
    int16_t m_barScroll = 0;
    UNIT* m_selected = nullptr;
    PTRARY m_deployed;
    int16_t m_gridScroll = 0;
    UNIT* m_grid[UNITLIST_GRID_ROWS][UNITLIST_GRID_COLUMNS] = {};
    uint8_t m_initialised = 0;
};
