#pragma once
// ITEM_CTRL: owns every item of the running game and keeps each player's stock (the items a
// player owns that are neither carried nor on the map): counts per player and type, one item per
// type to hand out next, and the current player's 3 x 2 stock grid of the in-game screen's item
// panel, scrolled in steps of four types.
//
//   ITEM_CTRL* ctrl = KNEW ITEM_CTRL(512);
//   ITEM_BASE* item = ctrl->NewItem(owner, record);    // not yet in the array
//   if (item) { ctrl->Append(item); ctrl->PutInStock(item); }
//
// It is also the combat part's look-up of carried items by tag. Game thread only.
#include <cstdint>

#include "action.h"
#include "item.h"
#include "kelbase.h"
#include "ptrary.h"

class SK_PLAYER;
class UNIT;
class GFXOBJ16_SURFACE;
class FCFLIB_GFXOBJ;

enum : int16_t {
    ITEMCTRL_PLAYERS = 8,
    ITEMCTRL_TYPES = 60,        // stock is kept for types 0..59
    ITEMGRID_ROWS = 2,
    ITEMGRID_COLUMNS = 3,
    ITEMGRID_CELL_WIDTH = 43,
    ITEMGRID_CELL_HEIGHT = 42,
    ITEMGRID_X = 506,           // where the in-game screen puts the grid
    ITEMGRID_Y = 349,
    ITEMGRID_SCROLL_STEP = 4,
};

class ITEM_CTRL : public CARRIED_ITEM_FINDER, public INITFLAG_BASE {
public:
    explicit ITEM_CTRL(int32_t capacity);
    ~ITEM_CTRL() override;
    ITEM_CTRL(const ITEM_CTRL&) = delete;
    ITEM_CTRL& operator=(const ITEM_CTRL&) = delete;

    // -1 without memory for the item array (nothing logged).
    int16_t Init(int32_t capacity);
    void Exit();
    // Counts, first items and grids cleared, scroll 1, no selection; the array is left alone.
    void ClearStock();
    // Deletes every item (taking it out of stock first), then ClearStock.
    void DeleteAll();

    // A new item of a record type within 1..59, not yet in the array; null otherwise or when it
    // did not initialise.
    ITEM_BASE* NewItem(SK_PLAYER* owner, const ITEM_SAVE_RECORD& record);
    // 0, or -1 when the array is full.
    int16_t Append(ITEM_BASE* item);
    // Out of the array; an item still in stock leaves the stock first and a selected item stops
    // being selected, so nothing keeps pointing at it. 0, or -1 when it was not there.
    int16_t Remove(ITEM_BASE* item);
    void DeleteItem(ITEM_BASE* item);
    void SetItemOwner(ITEM_BASE* item, SK_PLAYER* player);

    // Nothing for an item without owner or already in (out of) stock.
    void PutInStock(ITEM_BASE* item);
    void TakeFromStock(ITEM_BASE* item);
    // The first item of the array of the type (and owner, unless null): in stock (state > 0), not
    // in stock (< 0) or either (0).
    ITEM_BASE* FindItem(SK_PLAYER* owner, int16_t type, int16_t state);
    ITEM_BASE* FindItemByTag(uint32_t tag) override;
    // Tags first, first + 1, ... in array order; the next free tag.
    uint32_t NumberItems(uint32_t firstTag);
    // Types from fromType up to 59 with stock.
    int16_t CountStockTypes(SK_PLAYER* player, int16_t fromType);
    int16_t GetStockCount(SK_PLAYER* player, int16_t type);
    ITEM_BASE* GetFirstStockItem(SK_PLAYER* player, int16_t type);

    void ShowPlayer(SK_PLAYER* player);
    void BuildGrid(SK_PLAYER* player);
    // The step is not used: the grid always scrolls by four types.
    void ScrollUp(SK_PLAYER* player, int16_t step);
    void ScrollDown(SK_PLAYER* player, int16_t step);
    // The first stock item of the type in the cell under (x, y), which becomes the selection; null
    // (selection unchanged) outside the grid or on an empty cell.
    ITEM_BASE* GridHit(SK_PLAYER* player, int16_t gridX, int16_t gridY, int16_t x, int16_t y);
    void DrawGrid(GFXOBJ16_SURFACE* target, SK_PLAYER* player, FCFLIB_GFXOBJ* itemLib, FCFLIB_GFXOBJ* buttonLib,
                  FCFLIB_GFXOBJ* markLib, FCFLIB_GFXOBJ* patchLib, int16_t gridX, int16_t gridY, UNIT* unit);
    // The type in a grid cell, -1 when empty or out of range.
    int16_t GetGridType(SK_PLAYER* player, int16_t row, int16_t column);
    int16_t GetScroll() const { return m_scroll; }

    void SetSelected(ITEM_BASE* item) { m_selected = item; }
    ITEM_BASE* GetSelected() const { return m_selected; }
    PTRARY* GetItems() { return &m_items; }

private:
    int16_t m_count[ITEMCTRL_PLAYERS][ITEMCTRL_TYPES];
    ITEM_BASE* m_first[ITEMCTRL_PLAYERS][ITEMCTRL_TYPES];
    int16_t m_scroll = 1;
    ITEM_BASE* m_selected = nullptr;
    int16_t m_grid[ITEMCTRL_PLAYERS][ITEMGRID_ROWS][ITEMGRID_COLUMNS];
    PTRARY m_items;
};
