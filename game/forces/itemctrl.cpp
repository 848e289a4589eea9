/*
 * Keeps all items in one pointer array and, per player and type, a stock count and the first
 * stocked item, plus a per-player grid of the types the stock screen shows. PutInStock and
 * TakeFromStock keep the counts, the first-item table and each item's in-stock flag together, then
 * rebuild the owner's grid. Remove and DeleteAll take stocked items out of stock first, so the
 * tables never point at items no longer held. The grid starts at type m_scroll and skips types
 * without stock; GridHit and DrawGrid only read it, so BuildGrid runs after every stock or scroll
 * change.
 */
#include "itemctrl.h"

#include "blmem.h"
#include "fcflib.h"
#include "gamegfx.h"
#include "gfxobj16.h"
#include "globdata.h"
#include "item.h"
#include "skplayer.h"
#include "unit.h"

namespace {
enum : int16_t {
    GRID_WIDTH = ITEMGRID_CELL_WIDTH * ITEMGRID_COLUMNS,    // 129
    GRID_HEIGHT = ITEMGRID_CELL_HEIGHT * ITEMGRID_ROWS,     // 84
    // An item's picture is PICTURE_ITEM_BASE plus its type: type 5 uses picture 84.
    PICTURE_EMPTY = 0,
    PICTURE_ITEM_BASE = 79,
    PICTURE_DIGITS = 115,
    PICTURE_FRAME = 125,
    PICTURE_UNUSABLE = 144,
    PICTURE_LOADABLE = 1,
    COUNT_X = 2,
    COUNT_Y = 25,
    COUNT_WIDTH = 2,
    MARK_X = 25,
    MARK_Y = 25,
};

// The player's index for the stock tables, -1 for none or one outside them.
int PlayerIndex(SK_PLAYER* player)
{
    // -1 for no player or an index at or past ITEMCTRL_PLAYERS, so the tables are not indexed past
    // their end.
    if (!player) return -1;
    const int index = player->GetIndex();
    return index < ITEMCTRL_PLAYERS ? index : -1;
}

bool TypeValid(int16_t type) { return type >= 0 && type < ITEMCTRL_TYPES; }

void Blit(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, int32_t index, int16_t x, int16_t y, uint32_t flags)
{
    // A missing library or picture draws nothing; drawing is clipped to the target's size.
    if (!library) return;
    GFXOBJ16_SURFACE* picture = library->GetObject(index);
    if (!picture) return;
    const RECTANGLE clip(0, 0, target->W(), target->H());
    picture->BlitPart(0, 0, 0, 0, x, y, &clip, target->GetSurface(), flags);
}
} // namespace

ITEM_BASE* GLOBALDATA_BASE::FindItem(uint32_t tag)
{
    // Null when no item control exists.
    return itemCtrl ? itemCtrl->FindItemByTag(tag) : nullptr;
}

ITEM_CTRL::ITEM_CTRL(int32_t capacity)
{
    ITEM_CTRL::Init(capacity);
}

ITEM_CTRL::~ITEM_CTRL()
{
    ITEM_CTRL::Exit();
}

int16_t ITEM_CTRL::Init(int32_t capacity)
{
    ClearInitialised();
    // If the array cannot be set up the control stays uninitialised and the stock tables are not
    // touched.
    if (m_items.Init(capacity, 0) != 0) return -1;
    ClearStock();
    SetInitialised();
    return 0;
}

void ITEM_CTRL::Exit()
{
    ClearInitialised();
    // Deletes every item still held before the array itself is cleared.
    DeleteAll();
    m_items.Clear();
}

void ITEM_CTRL::ClearStock()
{
    for (int p = 0; p < ITEMCTRL_PLAYERS; ++p) {
        for (int t = 0; t < ITEMCTRL_TYPES; ++t) {
            m_count[p][t] = 0;
            m_first[p][t] = nullptr;
        }
        // -1 marks an empty grid cell; scrolling restarts at type 1.
        for (int r = 0; r < ITEMGRID_ROWS; ++r)
            for (int c = 0; c < ITEMGRID_COLUMNS; ++c) m_grid[p][r][c] = -1;
    }
    m_scroll = 1;
    m_selected = nullptr;
}

void ITEM_CTRL::DeleteAll()
{
    if (m_items.IsInitialised()) {
        for (int32_t i = 0; i < m_items.GetCapacity(); ++i) {
            ITEM_BASE* item = static_cast<ITEM_BASE*>(m_items.GetAt(i));
            if (!item) continue;
            // Taken out of stock first, while the array still holds the item, so the count and
            // first-item table are corrected before removal.
            if (item->IsInStock()) TakeFromStock(item);
            m_items.RemoveAt(i);
            item->Delete();
        }
    }
    ClearStock();
}

ITEM_BASE* ITEM_CTRL::NewItem(SK_PLAYER* owner, const ITEM_SAVE_RECORD& record)
{
    // Only types 1 to ITEMCTRL_TYPES - 1 are made; the new item is not added to the array until
    // Append is called.
    if (record.type < 1 || record.type > ITEMCTRL_TYPES - 1) return nullptr;
    ITEM_BASE* item = KNEW ITEM_BASE(owner, record, GAME_OBJ::KIND_ITEM);
    if (!item) return nullptr;
    // An item whose Init failed is deleted and null returned.
    if (!item->IsInitialised()) {
        item->Delete();
        return nullptr;
    }
    return item;
}

int16_t ITEM_CTRL::Append(ITEM_BASE* item)
{
    if (!item) return -1;
    return m_items.Add(item) < 0 ? -1 : 0;
}

int16_t ITEM_CTRL::Remove(ITEM_BASE* item)
{
    // An item not in the array gives -1 and nothing changes.
    if (!item || m_items.IndexOf(item) < 0) return -1;
    // The first-stock table and the selection must not outlive the item.
    if (item->IsInStock()) TakeFromStock(item);
    // Remove does not delete the item; DeleteItem does that.
    if (m_selected == item) m_selected = nullptr;
    return m_items.Remove(item);
}

void ITEM_CTRL::DeleteItem(ITEM_BASE* item)
{
    // Deletes without taking the item out of the array or stock, so callers use Remove first.
    if (item) item->Delete();
}

void ITEM_CTRL::SetItemOwner(ITEM_BASE* item, SK_PLAYER* player)
{
    if (item) item->SetOwner(player);
}

void ITEM_CTRL::PutInStock(ITEM_BASE* item)
{
    // An item already in stock is skipped, so its count is never raised twice.
    if (!item || item->IsInStock()) return;
    const int p = PlayerIndex(item->GetOwner());
    const int16_t type = item->GetType();
    // An owner outside the tables or a bad type leaves the item unstocked and its flag unset.
    if (p < 0 || !TypeValid(type)) return;
    ++m_count[p][type];
    // The first-item entry keeps the earliest stocked item until that one is taken out.
    if (!m_first[p][type]) m_first[p][type] = item;
    item->SetInStock();
    BuildGrid(item->GetOwner());
}

void ITEM_CTRL::TakeFromStock(ITEM_BASE* item)
{
    if (!item || !item->IsInStock()) return;
    const int p = PlayerIndex(item->GetOwner());
    const int16_t type = item->GetType();
    if (p < 0 || !TypeValid(type)) return;
    // The flag is cleared before the search so the item itself is not found again; the next
    // stocked item of the same owner and type in array order, or null, becomes the first.
    item->ClearInStock();
    --m_count[p][type];
    m_first[p][type] = FindItem(item->GetOwner(), type, 1);
    BuildGrid(item->GetOwner());
}

ITEM_BASE* ITEM_CTRL::FindItem(SK_PLAYER* owner, int16_t type, int16_t state)
{
    for (int32_t i = 0; i < m_items.GetCapacity(); ++i) {
        ITEM_BASE* item = static_cast<ITEM_BASE*>(m_items.GetAt(i));
        if (!item || item->GetType() != type) continue;
        if (owner && item->GetOwner() != owner) continue;
        // state above 0 finds only stocked items, below 0 only unstocked, 0 either; a null owner
        // matches any owner.
        if (state > 0 && !item->IsInStock()) continue;
        if (state < 0 && item->IsInStock()) continue;
        return item;
    }
    return nullptr;
}

ITEM_BASE* ITEM_CTRL::FindItemByTag(uint32_t tag)
{
    for (int32_t i = 0; i < m_items.GetCapacity(); ++i) {
        ITEM_BASE* item = static_cast<ITEM_BASE*>(m_items.GetAt(i));
        if (item && item->GetTag() == tag) return item;
    }
    return nullptr;
}

uint32_t ITEM_CTRL::NumberItems(uint32_t firstTag)
{
    // Tags follow array order from firstTag: three items from tag 1 get 1, 2 and 3, and 4 is
    // returned as the next free tag.
    uint32_t tag = firstTag;
    for (int32_t i = 0; i < m_items.GetCapacity(); ++i)
        if (ITEM_BASE* item = static_cast<ITEM_BASE*>(m_items.GetAt(i))) item->SetTag(tag++);
    return tag;
}

int16_t ITEM_CTRL::CountStockTypes(SK_PLAYER* player, int16_t fromType)
{
    const int p = PlayerIndex(player);
    if (p < 0) return 0;
    int16_t n = 0;
    // Counts types with stock from fromType on; a negative fromType starts at 0.
    for (int t = fromType < 0 ? 0 : fromType; t < ITEMCTRL_TYPES; ++t)
        if (m_count[p][t] > 0) ++n;
    return n;
}

int16_t ITEM_CTRL::GetStockCount(SK_PLAYER* player, int16_t type)
{
    const int p = PlayerIndex(player);
    return (p < 0 || !TypeValid(type)) ? 0 : m_count[p][type];
}

ITEM_BASE* ITEM_CTRL::GetFirstStockItem(SK_PLAYER* player, int16_t type)
{
    const int p = PlayerIndex(player);
    return (p < 0 || !TypeValid(type)) ? nullptr : m_first[p][type];
}

// ---- the stock grid ---------------------------------------------------------------------------

void ITEM_CTRL::ShowPlayer(SK_PLAYER* player)
{
    // A new player's grid starts unscrolled and with nothing selected.
    m_scroll = 1;
    m_selected = nullptr;
    BuildGrid(player);
}

void ITEM_CTRL::BuildGrid(SK_PLAYER* player)
{
    const int p = PlayerIndex(player);
    if (p < 0) return;
    // Fills row by row from type m_scroll, skipping unstocked types: with scroll 1 and stock of
    // types 2, 5 and 9, the first three cells get 2, 5 and 9 and the rest -1.
    int t = m_scroll;
    for (int r = 0; r < ITEMGRID_ROWS; ++r) {
        for (int c = 0; c < ITEMGRID_COLUMNS; ++c) {
            while (t < ITEMCTRL_TYPES && m_count[p][t] < 1) ++t;
            m_grid[p][r][c] = t < ITEMCTRL_TYPES ? static_cast<int16_t>(t) : -1;
            ++t;
        }
    }
}

void ITEM_CTRL::ScrollUp(SK_PLAYER* player, int16_t step)
{
    (void)step;
    // step is ignored; the start moves back by ITEMGRID_SCROLL_STEP types, never below 1.
    if (m_scroll > 1) {
        m_scroll = static_cast<int16_t>(m_scroll - ITEMGRID_SCROLL_STEP);
        if (m_scroll < 1) m_scroll = 1;
    }
    BuildGrid(player);
}

void ITEM_CTRL::ScrollDown(SK_PLAYER* player, int16_t step)
{
    (void)step;
    // Moves on only while more stocked types lie from the current start than the grid has cells.
    if (CountStockTypes(player, m_scroll) > ITEMGRID_ROWS * ITEMGRID_COLUMNS)
        m_scroll = static_cast<int16_t>(m_scroll + ITEMGRID_SCROLL_STEP);
    BuildGrid(player);
}

ITEM_BASE* ITEM_CTRL::GridHit(SK_PLAYER* player, int16_t gridX, int16_t gridY, int16_t x, int16_t y)
{
    const int p = PlayerIndex(player);
    if (p < 0) return nullptr;
    // Points outside the grid give null and keep the old selection.
    if (x < gridX || x >= gridX + GRID_WIDTH || y < gridY || y >= gridY + GRID_HEIGHT) return nullptr;
    const int16_t type = m_grid[p][(y - gridY) / ITEMGRID_CELL_HEIGHT][(x - gridX) / ITEMGRID_CELL_WIDTH];
    if (!TypeValid(type)) return nullptr;
    // A cell selects the first stocked item of its type.
    m_selected = m_first[p][type];
    return m_selected;
}

int16_t ITEM_CTRL::GetGridType(SK_PLAYER* player, int16_t row, int16_t column)
{
    const int p = PlayerIndex(player);
    if (p < 0 || row < 0 || row >= ITEMGRID_ROWS || column < 0 || column >= ITEMGRID_COLUMNS) return -1;
    return m_grid[p][row][column];
}

void ITEM_CTRL::DrawGrid(GFXOBJ16_SURFACE* target, SK_PLAYER* player, FCFLIB_GFXOBJ* itemLib, FCFLIB_GFXOBJ* buttonLib,
                         FCFLIB_GFXOBJ* markLib, FCFLIB_GFXOBJ* patchLib, int16_t gridX, int16_t gridY, UNIT* unit)
{
    const int p = PlayerIndex(player);
    if (p < 0 || !target || !target->GetSurface()) return;
    for (int c = 0; c < ITEMGRID_COLUMNS; ++c) {
        for (int r = 0; r < ITEMGRID_ROWS; ++r) {
            const int16_t x = static_cast<int16_t>(gridX + ITEMGRID_CELL_WIDTH * c);
            const int16_t y = static_cast<int16_t>(gridY + ITEMGRID_CELL_HEIGHT * r);
            const int16_t type = m_grid[p][r][c];
            if (!TypeValid(type)) {
                Blit(target, itemLib, PICTURE_EMPTY, x, y, 0);
                continue;
            }
            Blit(target, itemLib, PICTURE_ITEM_BASE + type, x, y, 0);
            // Counts are drawn only for more than one item of a type.
            if (m_count[p][type] > 1)
                DrawNumberSpritesSimple(target, static_cast<int16_t>(x + COUNT_X), static_cast<int16_t>(y + COUNT_Y),
                                        buttonLib, PICTURE_DIGITS, m_count[p][type], COUNT_WIDTH);
            ITEM_BASE* first = m_first[p][type];
            ACTION* action = unit ? unit->GetAction() : nullptr;
            if (action && first) {
                const int16_t mx = static_cast<int16_t>(x + MARK_X);
                const int16_t my = static_cast<int16_t>(y + MARK_Y);
                // With a unit, items it can load get the loadable patch; items it cannot load but
                // could use get the unusable mark.
                if (!action->CanLoadItem(first)) {
                    if (first->CheckUsePossible(unit)) Blit(target, markLib, PICTURE_UNUSABLE, mx, my, 0);
                } else {
                    Blit(target, patchLib, PICTURE_LOADABLE, mx, my, 0);
                }
            }
            // The selected type gets a frame drawn with the colour key, so the item picture shows
            // through.
            if (m_selected && m_selected->GetType() == type)
                Blit(target, markLib, PICTURE_FRAME, x, y, GFXOBJ16_BLIT_KEY);
        }
    }
}
