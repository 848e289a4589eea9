#pragma once
// The game field: the logical battlefield, a grid of square cells (32 x 32 cells of 48 pixels in
// play) that records each cell's terrain, the occupant standing on it and scratch marks for the
// searches. Units and items are placed through small occupant records (FIELD_OBJ); a large
// object can occupy up to eight further cells given as index offsets.
//
// The searches (reachable area, area in a radius, free or occupied cells, path) work on the mark
// words: the caller names a mark bit, the search clears it in every cell and sets it on the cells
// it finds; cells with mark bit 0 (excluded) are never entered. Their results are cell lists
// (MAPPOS_LIST) whose empty entries read -1, so cell 0 is an ordinary entry.
//
// Field file: width * height u32 terrain words in cell order, little-endian, no header.
//
// Game thread only: the neighbour array, the path nodes and the marks are shared scratch space.
#include <cstdint>

#include "kelbase.h"
#include "shapes.h"

class GAME_OBJ;

// A cell position; (-1, -1) is not on the field.
class MAPPOS : public POINT {
public:
    MAPPOS() : POINT(-1, -1) {}
    MAPPOS(int32_t px, int32_t py) : POINT(px, py) {}
};

// A list of cell indexes, filled in order; an empty entry reads -1. It grows by 16 entries when
// an append finds it full.
class MAPPOS_LIST {
public:
    enum : int32_t { EMPTY = -1, GROWSTEP = 16 };
    explicit MAPPOS_LIST(int32_t capacity);
    ~MAPPOS_LIST();
    MAPPOS_LIST(const MAPPOS_LIST&) = delete;
    MAPPOS_LIST& operator=(const MAPPOS_LIST&) = delete;

    // False when the entries could not be allocated.
    bool IsOk() const { return entries != nullptr || capacity == 0; }
    // Appends after the last used slot; its slot, or -1 without memory.
    int32_t Add(int32_t cell)
    {
        if (size >= capacity && Grow() != 0) return -1;
        entries[size] = cell;
        return size++;
    }
    // Sets a slot below the capacity (the used size grows to cover it); 0 or -1.
    int16_t SetAt(int32_t slot, int32_t cell);
    // The entry, -1 for an empty or missing slot.
    int32_t GetAt(int32_t slot) const { return (slot >= 0 && slot < size) ? entries[slot] : EMPTY; }
    void RemoveAt(int32_t slot) { if (slot >= 0 && slot < size) entries[slot] = EMPTY; }
    // Slots in use (empty ones included) and non-empty entries.
    int32_t GetSize() const { return size; }
    int32_t Count() const;
    int32_t GetCapacity() const { return capacity; }
    // True when a non-empty entry equals the cell.
    bool Contains(int32_t cell) const;

private:
    // Room for GROWSTEP more entries; -1 without memory (or after a failed allocation).
    int16_t Grow();

    int32_t* entries = nullptr;
    int32_t capacity = 0;
    int32_t size = 0;
};

// The 32-byte field record of a unit type or an item type.
struct FIELD_RECORD {
    uint32_t terrainMask;  // terrain bits the object may enter
    uint16_t kind;
    uint32_t value;
    uint32_t flags;        // bit 0: multi-cell
    int16_t offsets[8];    // cell-index offsets of the further cells, 0 = none
};

enum : uint32_t { FIELDOBJ_MULTICELL = 1 };

// The occupant record of a cell.
class FIELD_OBJ {
public:
    FIELD_OBJ() {}
    FIELD_OBJ(uint16_t kind, int32_t px, int32_t py);
    virtual ~FIELD_OBJ() {}
    virtual void Delete() { delete this; }

    // Copies kind, terrain mask, value, flags and offsets, stores the owner and the position; 0.
    int16_t Init(const FIELD_RECORD& record, int32_t px, int32_t py, GAME_OBJ* owner);
    void SetPosition(int32_t px, int32_t py) { position.Set(px, py); }
    bool IsMultiCell() const { return (flags & FIELDOBJ_MULTICELL) != 0; }

    uint32_t flags = 0;
    int16_t offsets[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    uint16_t kind = 0;
    uint32_t terrainMask = 0;
    uint32_t value = 0;
    GAME_OBJ* owner = nullptr;
    MAPPOS position;
};

struct GAMEFELD_CELL {
    uint32_t mark;       // search marks; bit 0 = excluded
    uint32_t terrain;    // terrain bits 0..15 (the lowest set bit selects a movement cost)
    FIELD_OBJ* object;   // the occupant, null when empty
    int32_t remaining;   // movement left when the area search reached the cell
    uint32_t flags;      // bit 0 reserved (a ground view moves in), bit 4 set by MarkArea
    // What the occupant was placed over (an item under a unit that has not collected it yet); it
    // is the occupant again when the one over it leaves.
    FIELD_OBJ* under;
};

enum : uint32_t {
    GAMEFELD_EXCLUDED = 1,       // mark bit 0
    GAMEFELD_RESERVED = 1,       // flag bit 0
    GAMEFELD_AREAFLAG = 0x10,    // flag bit 4
    GAMEFELD_AREAMARK = 0x20,    // the mark MarkArea searches with
};

// A path-search node: a cell, its key (squared distance to the goal), its parent, and (in next)
// the node entered before it with the same key while both wait in the search's queue.
struct KNOTEN {
    int16_t x;
    int16_t y;
    int16_t key;
    int16_t parent;
    int16_t prev;
    int16_t next;
};

enum : int32_t {
    GAMEFELD_KNOTEN = 16384,
    GAMEFELD_MAXRANGE = 128,
    // Larger sides would overflow the path nodes' 16-bit keys (squared distances).
    GAMEFELD_MAXSIDE = 128,
};

class GAMEFELD_BASE {
public:
    GAMEFELD_BASE(int32_t listCapacity, int16_t width, int16_t height);
    ~GAMEFELD_BASE();
    GAMEFELD_BASE(const GAMEFELD_BASE&) = delete;
    GAMEFELD_BASE& operator=(const GAMEFELD_BASE&) = delete;

    // Cells (all cleared), path nodes and the two lists; 0, or -1 with a log line. Sides outside
    // 1..128 are refused.
    int16_t Init(int32_t listCapacity, int16_t width, int16_t height);
    void Deinit();
    uint8_t IsInitialised() const { return initFlag.IsInitialised(); }

    // The first width * height words of the file become the terrain; -1 when it is shorter.
    int16_t LoadGamefeld(const char* fileName);
    int16_t SaveGamefeld(const char* fileName);
    // Decodes a field file image into the terrain words: 0, or -1 (terrain unchanged) when it
    // holds fewer than width * height words.
    int16_t ReadTerrain(const uint8_t* bytes, uint32_t size);

    // ---- cells
    int32_t GetCellCount() const { return cellCount; }
    int16_t GetWidth() const { return width; }
    int16_t GetHeight() const { return height; }
    int16_t CellX(int32_t index) const { return int16_t(index % width); }
    int16_t CellY(int32_t index) const { return int16_t(index / width); }
    int32_t CellIndex(int16_t cx, int16_t cy) const { return cx + cy * width; }
    // A cell handed out may be written anywhere: the area search then clears the whole field once
    // more before it trusts its own record of the cells it marked (see reachKnown). So a cell
    // pointer is not kept across a search.
    GAMEFELD_CELL* GetCell(int32_t index)
    {
        reachKnown = false;
        return (index >= 0 && index < cellCount) ? &cells[index] : nullptr;
    }
    const GAMEFELD_CELL* GetCell(int32_t index) const
    {
        return (index >= 0 && index < cellCount) ? &cells[index] : nullptr;
    }
    GAMEFELD_CELL* GetCellAt(int16_t cx, int16_t cy) { return GetCell(CellIndex(cx, cy)); }
    GAMEFELD_CELL* CellAt(int32_t index)
    {
        reachKnown = false;
        return &cells[index];
    }
    int32_t PixelToCell(int32_t px, int32_t py, int32_t mapPixelWidth, int32_t mapPixelHeight) const;
    void ClearCell(int32_t index);
    void ClearAllCells();
    void SetAllRemaining(int32_t value);
    void ClearMark(uint32_t bits);
    void ClearAllMarks();
    void ClearFlagsAll(uint32_t bits);
    void ReserveCell(int32_t index);
    void FreeCell(int32_t index);
    bool IsCellReserved(int32_t index);
    // The eight neighbours in neighbour order ((-1,-1), (0,-1), (1,-1), (-1,0), (1,0), (-1,1),
    // (0,1), (1,1)) into GetNeighbourArray(), -1 outside the grid.
    void GetNeighbours(int32_t index);
    void GetNeighboursAt(int16_t cx, int16_t cy);
    const int16_t* GetNeighbourArray() const { return neighbours; }

    // ---- placement
    // The object on the cell; a multi-cell object also on every extra cell that exists and is
    // empty. Nothing for a bad index. An object already on the cell lies under it until it leaves.
    void PlaceObject(FIELD_OBJ* object, int32_t index);
    void PlaceObjectAt(FIELD_OBJ* object, int16_t cx, int16_t cy) { PlaceObject(object, CellIndex(cx, cy)); }
    // On the cell when it exists and is empty, else on the first existing empty neighbour; the
    // index used, or -1 (nothing placed).
    int32_t PlaceObjectNear(FIELD_OBJ* object, int32_t index);
    // Clears every cell the object occupies (only where it is the occupant); position (-1, -1).
    void RemoveObject(FIELD_OBJ* object);
    // Clears every cell the object occupies, then places it at (x, y); nothing when it is not on
    // the field.
    void MoveObjectTo(FIELD_OBJ* object, int16_t cx, int16_t cy);
    void MoveObject(FIELD_OBJ* object, int32_t index) { MoveObjectTo(object, CellX(index), CellY(index)); }
    GAME_OBJ* GetObjectAt(int32_t index);
    // What lies under the cell's occupant; null for none or a bad index.
    GAME_OBJ* GetObjectUnder(int32_t index);
    GAME_OBJ* GetObjectAtXY(int16_t cx, int16_t cy) { return GetObjectAt(CellIndex(cx, cy)); }

    // ---- searches
    // Which of the 16 movement costs a cell of this terrain takes: the lowest set bit among terrain
    // bits 0..15 (bits above are not terrain); 0 for none.
    static int CostIndex(uint32_t terrain)
    {
        const uint32_t low = terrain & 0xFFFFu;
        return low ? __builtin_ctz(low) : 0;
    }
    static int16_t Distance(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
    int16_t CellDistance(int32_t a, int32_t b) const;
    // Cells the object can reach from start within range (costs: 16 signed bytes by lowest terrain
    // bit, 10 = one range point). The list (start removed) with keep, else null; marks stay.
    MAPPOS_LIST* ReachArea(const FIELD_OBJ* object, int32_t start, int32_t range, uint32_t mark, int16_t keep,
                           const int8_t* costs);
    MAPPOS_LIST* AreaInRadius(int32_t start, int32_t radius, uint32_t mark, int16_t keep);
    MAPPOS_LIST* GetAreaInRadius(int32_t start, int32_t ignored, int32_t radius, uint32_t mark, int16_t keep)
    {
        (void)ignored;
        return AreaInRadius(start, radius, mark, keep);
    }
    // Every cell without mark bit 0 that is empty (occupied 0) or occupied (non-zero), in cell order.
    MAPPOS_LIST* CollectCells(uint32_t mark, int16_t keep, int16_t occupied, int32_t ignored);
    // A path over cells carrying the allowed mark: entry 0 empty (the start), then the cells up
    // to the goal. Null when unreachable or out of nodes; the visit mark is cleared again.
    MAPPOS_LIST* FindPath(const FIELD_OBJ* object, int32_t start, int32_t goal, uint32_t allowedMark,
                          uint32_t visitMark);
    // AreaInRadius(centre, radius, 0x20, keep) with flag bit 4 set (cleared with clear) on each
    // listed cell; the caller deletes the list.
    MAPPOS_LIST* MarkArea(int32_t centre, int32_t radius, int16_t clear);

    MAPPOS_LIST* GetRangList() const { return rangList; }
    MAPPOS_LIST* GetResultList() const { return resultList; }
    const KNOTEN* GetKnoten() const { return knoten; }

private:
    struct PATH_QUEUE;

    // Clears the occupant of every cell the object stands on at its position.
    void ClearOccupant(FIELD_OBJ* object);
    // GetCell for the field's own code, which keeps reachKnown itself.
    GAMEFELD_CELL* FindCell(int32_t index) { return (index >= 0 && index < cellCount) ? &cells[index] : nullptr; }

    INITFLAG_BASE initFlag;
    FLAGWORD flagWord;
    GAMEFELD_CELL* cells = nullptr;
    int16_t width = 0;
    int16_t height = 0;
    int32_t cellCount = 0;
    KNOTEN* knoten = nullptr;
    int16_t neighbours[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    MAPPOS_LIST* rangList = nullptr;
    MAPPOS_LIST* resultList = nullptr;
    PATH_QUEUE* pathQueue = nullptr;
    // While reachKnown holds, remaining is 0 and no bit of reachBits is set outside the
    // reachCount cells in reachCells (those the last area search listed, its start included),
    // so the next search with those bits clears just them instead of the whole field. Only
    // the field's own code keeps it; handing out a cell ends it.
    int32_t* reachCells = nullptr;
    int32_t reachCount = 0;
    uint32_t reachBits = 0;
    bool reachKnown = false;
};
