#include "gamefeld.h"

#include <cstdlib>

#include "blmem.h"
#include "file.h"
#include "logsys.h"

namespace {
// Neighbour order of every search and of PlaceObjectNear.
const int16_t kNeighbourDX[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
const int16_t kNeighbourDY[8] = {-1, -1, -1, 0, 0, 1, 1, 1};

// Room for the rings of a search: the square they can cover, but never more than every cell once
// (each cell is listed at most once), so a wide range on a small field does not ask for a block
// that dwarfs the field.
inline int32_t RingListCapacity(int32_t r, int32_t cells)
{
    const int32_t square = (2 * r + 2) * (2 * r + 2);
    return square < cells + 1 ? square : cells + 1;
}
}  // namespace

// The path search's open nodes by key, taken smallest key first and, among equal keys, newest
// first: one stack of nodes per key (linked through KNOTEN::next, 0 ending it) and a two-level
// bitmap of the keys whose stack is not empty, so taking the next node costs a few bit scans
// whatever the number of nodes waiting.
struct GAMEFELD_BASE::PATH_QUEUE {
    enum : int32_t { KEYS = 32768, WORDS = KEYS / 64, SUMMARY = WORDS / 64 };
    uint64_t summary[SUMMARY];  // bit w: words[w] is not 0
    uint64_t words[WORDS];      // bit k % 64 of word k / 64: stack k is not empty
    int16_t top[KEYS];          // the newest node of each non-empty stack
    // Per cell, with a border of zeros around the field (so neighbours need no bounds test):
    // 1 while the search may still enter it.
    uint8_t open[(GAMEFELD_MAXSIDE + 2) * (GAMEFELD_MAXSIDE + 2)];

    // Empty; words whose summary bit is clear are 0 already.
    void Reset()
    {
        for (int32_t s = 0; s < SUMMARY; ++s) {
            for (uint64_t bits = summary[s]; bits; bits &= bits - 1) words[s * 64 + __builtin_ctzll(bits)] = 0;
            summary[s] = 0;
        }
    }
    void Init()
    {
        for (int32_t w = 0; w < WORDS; ++w) words[w] = 0;
        for (int32_t s = 0; s < SUMMARY; ++s) summary[s] = 0;
    }
    void Push(KNOTEN* knoten, int16_t node)
    {
        const int32_t key = knoten[node].key;
        uint64_t& word = words[key >> 6];
        const uint64_t bit = uint64_t(1) << (key & 63);
        knoten[node].next = (word & bit) ? top[key] : int16_t(0);
        top[key] = node;
        word |= bit;
        summary[key >> 12] |= uint64_t(1) << ((key >> 6) & 63);
    }
    // The next node, 0 when none waits.
    int16_t Pop(const KNOTEN* knoten)
    {
        for (int32_t s = 0; s < SUMMARY; ++s) {
            if (!summary[s]) continue;
            const int32_t w = s * 64 + __builtin_ctzll(summary[s]);
            const int32_t key = w * 64 + __builtin_ctzll(words[w]);
            const int16_t node = top[key];
            top[key] = knoten[node].next;
            if (top[key] == 0) {
                words[w] &= ~(uint64_t(1) << (key & 63));
                if (!words[w]) summary[s] &= ~(uint64_t(1) << (w & 63));
            }
            return node;
        }
        return 0;
    }
};

// ---- MAPPOS_LIST ------------------------------------------------------------------------------

MAPPOS_LIST::MAPPOS_LIST(int32_t cap)
{
    if (cap < 0) cap = 0;
    if (cap > 0) entries = static_cast<int32_t*>(BL_GETMEM(size_t(cap) * sizeof(int32_t)));
    capacity = entries ? cap : 0;
    if (cap > 0 && !entries) capacity = -1;  // IsOk reports the failure
    // Slots beyond the used size are never read, so they are not filled here: a ring search
    // asks for far more room than it ends up using.
}

MAPPOS_LIST::~MAPPOS_LIST()
{
    if (entries) BL_FREEMEM(entries);
}

int16_t MAPPOS_LIST::Grow()
{
    if (capacity < 0) return -1;
    const int32_t grown = capacity + GROWSTEP;
    int32_t* more = static_cast<int32_t*>(BL_GETMEM(size_t(grown) * sizeof(int32_t)));
    if (!more) return -1;
    for (int32_t i = 0; i < size; ++i) more[i] = entries[i];
    if (entries) BL_FREEMEM(entries);
    entries = more;
    capacity = grown;
    return 0;
}

int16_t MAPPOS_LIST::SetAt(int32_t slot, int32_t cell)
{
    if (slot < 0 || slot >= capacity) return -1;
    for (; size < slot; ++size) entries[size] = EMPTY;
    entries[slot] = cell;
    if (slot >= size) size = slot + 1;
    return 0;
}

int32_t MAPPOS_LIST::Count() const
{
    int32_t n = 0;
    for (int32_t i = 0; i < size; ++i) n += entries[i] != EMPTY;
    return n;
}

bool MAPPOS_LIST::Contains(int32_t cell) const
{
    if (cell == EMPTY) return false;
    for (int32_t i = 0; i < size; ++i)
        if (entries[i] == cell) return true;
    return false;
}

// ---- FIELD_OBJ --------------------------------------------------------------------------------

FIELD_OBJ::FIELD_OBJ(uint16_t k, int32_t px, int32_t py) : kind(k), position(px, py) {}

int16_t FIELD_OBJ::Init(const FIELD_RECORD& record, int32_t px, int32_t py, GAME_OBJ* newOwner)
{
    kind = record.kind;
    terrainMask = record.terrainMask;
    value = record.value;
    flags = record.flags;
    for (int i = 0; i < 8; ++i) offsets[i] = record.offsets[i];
    owner = newOwner;
    position.Set(px, py);
    return 0;
}

// ---- GAMEFELD_BASE: set-up --------------------------------------------------------------------

GAMEFELD_BASE::GAMEFELD_BASE(int32_t listCapacity, int16_t w, int16_t h)
{
    flagWord.Assign(0);
    Init(listCapacity, w, h);
}

GAMEFELD_BASE::~GAMEFELD_BASE() { Deinit(); }

int16_t GAMEFELD_BASE::Init(int32_t listCapacity, int16_t w, int16_t h)
{
    initFlag.ClearInitialised();
    if (cells || knoten || rangList || resultList || pathQueue || reachCells) Deinit();
    flagWord.Assign(0);
    if (w < 1 || h < 1 || w > GAMEFELD_MAXSIDE || h > GAMEFELD_MAXSIDE) {
        LOG_Write(nullptr, LOG_ERROR, "GAMEFELD_BASE::Init: Bad field size %d x %d.", int(w), int(h));
        return -1;
    }
    width = w;
    height = h;
    cellCount = int32_t(w) * h;
    cells = static_cast<GAMEFELD_CELL*>(BL_GETMEM(size_t(cellCount) * sizeof(GAMEFELD_CELL)));
    if (!cells) {
        LOG_Write(nullptr, LOG_ERROR, "GAMEFELD_BASE::Init: Cannot alloc gamefeld.");
        Deinit();
        return -1;
    }
    knoten = static_cast<KNOTEN*>(BL_GETMEM(size_t(GAMEFELD_KNOTEN) * sizeof(KNOTEN)));
    if (!knoten) {
        LOG_Write(nullptr, LOG_ERROR, "GAMEFELD_BASE::Init: Cannot alloc knoten list.");
        Deinit();
        return -1;
    }
    rangList = KNEW MAPPOS_LIST(listCapacity);
    if (!rangList || !rangList->IsOk()) {
        LOG_Write(nullptr, LOG_ERROR, "GAMEFELD_BASE::Init: Cannot alloc mappos_ranglist.");
        Deinit();
        return -1;
    }
    resultList = KNEW MAPPOS_LIST(listCapacity);
    if (!resultList || !resultList->IsOk()) {
        LOG_Write(nullptr, LOG_ERROR, "GAMEFELD_BASE::Init: Cannot alloc mappos_resultlist.");
        Deinit();
        return -1;
    }
    pathQueue = static_cast<PATH_QUEUE*>(BL_GETMEM(sizeof(PATH_QUEUE)));
    reachCells = static_cast<int32_t*>(BL_GETMEM(size_t(cellCount) * sizeof(int32_t)));
    if (!pathQueue || !reachCells) {
        LOG_Write(nullptr, LOG_ERROR, "GAMEFELD_BASE::Init: Cannot alloc search scratch.");
        Deinit();
        return -1;
    }
    pathQueue->Init();
    ClearAllCells();
    initFlag.SetInitialised();
    return 0;
}

void GAMEFELD_BASE::Deinit()
{
    initFlag.ClearInitialised();
    delete rangList;
    rangList = nullptr;
    delete resultList;
    resultList = nullptr;
    if (knoten) BL_FREEMEM(knoten);
    knoten = nullptr;
    if (pathQueue) BL_FREEMEM(pathQueue);
    pathQueue = nullptr;
    if (reachCells) BL_FREEMEM(reachCells);
    reachCells = nullptr;
    reachCount = 0;
    reachKnown = false;
    if (cells) BL_FREEMEM(cells);
    cells = nullptr;
    cellCount = 0;
}

int16_t GAMEFELD_BASE::ReadTerrain(const uint8_t* bytes, uint32_t size)
{
    if (!cells || !bytes || size / 4u < uint32_t(cellCount)) return -1;
    for (int32_t i = 0; i < cellCount; ++i) cells[i].terrain = BL_GetLong(bytes + size_t(i) * 4u, 1);
    return 0;
}

int16_t GAMEFELD_BASE::LoadGamefeld(const char* fileName)
{
    uint32_t size = 0;
    uint8_t* data = static_cast<uint8_t*>(FILE_Load(fileName, nullptr, 0, &size));
    const int16_t result = data ? ReadTerrain(data, size) : int16_t(-1);
    if (data) BL_FREEMEM(data);
    if (result != 0) LOG_Write(nullptr, LOG_ERROR, "GAMEFELD_BASE::LoadGamefeld: Cannot load file.");
    return result;
}

int16_t GAMEFELD_BASE::SaveGamefeld(const char* fileName)
{
    const uint32_t size = uint32_t(cellCount) * 4u;
    uint8_t* data = size ? static_cast<uint8_t*>(BL_GETMEM(size)) : nullptr;
    if (!data) {
        LOG_Write(nullptr, LOG_ERROR, "GAMEFELD_BASE::SaveGamefeld: Cannot alloc gamefeld_data.");
        return -1;
    }
    for (int32_t i = 0; i < cellCount; ++i) BL_PutLong(data + size_t(i) * 4u, cells[i].terrain, 1);
    const int32_t written = FILE_Save(fileName, data, size);
    BL_FREEMEM(data);
    if (written != int32_t(size)) {
        LOG_Write(nullptr, LOG_ERROR, "GAMEFELD_BASE::SaveGamefeld: Cannot save file.");
        return -1;
    }
    return 0;
}

// ---- cells ------------------------------------------------------------------------------------

int32_t GAMEFELD_BASE::PixelToCell(int32_t px, int32_t py, int32_t mapPixelWidth, int32_t mapPixelHeight) const
{
    const int32_t cw = width ? mapPixelWidth / width : 0;
    const int32_t ch = height ? mapPixelHeight / height : 0;
    // A map narrower than the field has no whole-pixel cells: nothing lies on it.
    if (cw <= 0 || ch <= 0) return -1;
    return px / cw + (py / ch) * width;
}

void GAMEFELD_BASE::ClearCell(int32_t index)
{
    if (GAMEFELD_CELL* c = FindCell(index)) *c = GAMEFELD_CELL{0, 0, nullptr, 0, 0, nullptr};
}

void GAMEFELD_BASE::ClearAllCells()
{
    for (int32_t i = 0; i < cellCount; ++i) cells[i] = GAMEFELD_CELL{0, 0, nullptr, 0, 0, nullptr};
    reachCount = 0;
    reachBits = ~0u;
    reachKnown = reachCells != nullptr;
}

void GAMEFELD_BASE::SetAllRemaining(int32_t value)
{
    for (int32_t i = 0; i < cellCount; ++i) cells[i].remaining = value;
    if (value != 0) reachKnown = false;
}

void GAMEFELD_BASE::ClearMark(uint32_t bits)
{
    for (int32_t i = 0; i < cellCount; ++i) cells[i].mark &= ~bits;
}

void GAMEFELD_BASE::ClearAllMarks()
{
    for (int32_t i = 0; i < cellCount; ++i) cells[i].mark = 0;
}

void GAMEFELD_BASE::ClearFlagsAll(uint32_t bits)
{
    for (int32_t i = 0; i < cellCount; ++i) cells[i].flags &= ~bits;
}

void GAMEFELD_BASE::ReserveCell(int32_t index)
{
    if (GAMEFELD_CELL* c = FindCell(index)) c->flags |= GAMEFELD_RESERVED;
}

void GAMEFELD_BASE::FreeCell(int32_t index)
{
    if (GAMEFELD_CELL* c = FindCell(index)) c->flags &= ~GAMEFELD_RESERVED;
}

bool GAMEFELD_BASE::IsCellReserved(int32_t index)
{
    const GAMEFELD_CELL* c = FindCell(index);
    return c && (c->flags & GAMEFELD_RESERVED);
}

void GAMEFELD_BASE::GetNeighboursAt(int16_t cx, int16_t cy)
{
    for (int i = 0; i < 8; ++i) {
        const int nx = cx + kNeighbourDX[i];
        const int ny = cy + kNeighbourDY[i];
        neighbours[i] = (nx < 0 || ny < 0 || nx >= width || ny >= height) ? int16_t(-1) : int16_t(nx + ny * width);
    }
}

void GAMEFELD_BASE::GetNeighbours(int32_t index)
{
    if (index < 0 || index >= cellCount) {
        for (int i = 0; i < 8; ++i) neighbours[i] = -1;
        return;
    }
    GetNeighboursAt(CellX(index), CellY(index));
}

// ---- placement --------------------------------------------------------------------------------

void GAMEFELD_BASE::PlaceObject(FIELD_OBJ* object, int32_t index)
{
    GAMEFELD_CELL* cell = FindCell(index);
    if (!object || !cell) return;
    // Whatever lay there stays findable under the new occupant (one deep).
    if (cell->object && cell->object != object && !cell->under) cell->under = cell->object;
    cell->object = object;
    object->SetPosition(CellX(index), CellY(index));
    if (!object->IsMultiCell()) return;
    for (int i = 0; i < 8; ++i) {
        if (!object->offsets[i]) continue;
        GAMEFELD_CELL* extra = FindCell(index + object->offsets[i]);
        if (extra && !extra->object) extra->object = object;
    }
}

int32_t GAMEFELD_BASE::PlaceObjectNear(FIELD_OBJ* object, int32_t index)
{
    const GAMEFELD_CELL* cell = FindCell(index);
    if (!object || !cell) return -1;
    if (!cell->object) {
        PlaceObject(object, index);
        return index;
    }
    GetNeighbours(index);
    for (int i = 0; i < 8; ++i) {
        const int32_t n = neighbours[i];
        if (n < 0 || cells[n].object) continue;
        PlaceObject(object, n);
        return n;
    }
    return -1;
}

void GAMEFELD_BASE::ClearOccupant(FIELD_OBJ* object)
{
    const int32_t x0 = object->position.x;
    const int32_t y0 = object->position.y;
    if (x0 < 0 || y0 < 0 || x0 >= width || y0 >= height) return;
    const int32_t index = x0 + y0 * width;
    // Only cells that exist and hold this object: an extra cell that was occupied when the
    // object was placed keeps its own occupant.
    if (object->IsMultiCell()) {
        for (int i = 0; i < 8; ++i) {
            if (!object->offsets[i]) continue;
            GAMEFELD_CELL* extra = FindCell(index + object->offsets[i]);
            if (extra && extra->object == object) extra->object = nullptr;
        }
    }
    if (cells[index].object == object) {
        cells[index].object = cells[index].under;
        cells[index].under = nullptr;
    } else if (cells[index].under == object) {
        cells[index].under = nullptr;
    }
}

void GAMEFELD_BASE::RemoveObject(FIELD_OBJ* object)
{
    if (!object) return;
    const int32_t x0 = object->position.x;
    const int32_t y0 = object->position.y;
    if (x0 < 0 || y0 < 0 || x0 >= width || y0 >= height) return;
    ClearOccupant(object);
    object->SetPosition(-1, -1);
}

void GAMEFELD_BASE::MoveObjectTo(FIELD_OBJ* object, int16_t cx, int16_t cy)
{
    if (!object) return;
    const int32_t x0 = object->position.x;
    const int32_t y0 = object->position.y;
    if (x0 < 0 || y0 < 0 || x0 >= width || y0 >= height) return;
    ClearOccupant(object);
    PlaceObjectAt(object, cx, cy);
}

GAME_OBJ* GAMEFELD_BASE::GetObjectAt(int32_t index)
{
    const GAMEFELD_CELL* c = FindCell(index);
    return (c && c->object) ? c->object->owner : nullptr;
}

GAME_OBJ* GAMEFELD_BASE::GetObjectUnder(int32_t index)
{
    const GAMEFELD_CELL* c = FindCell(index);
    return (c && c->under) ? c->under->owner : nullptr;
}

// ---- searches ---------------------------------------------------------------------------------

int16_t GAMEFELD_BASE::Distance(int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    const int dx = std::abs(x1 - x2);
    const int dy = std::abs(y1 - y2);
    return int16_t(dx > dy ? dx : dy);
}

int16_t GAMEFELD_BASE::CellDistance(int32_t a, int32_t b) const
{
    return Distance(CellX(a), CellY(a), CellX(b), CellY(b));
}

MAPPOS_LIST* GAMEFELD_BASE::ReachArea(const FIELD_OBJ* object, int32_t start, int32_t range, uint32_t mark,
                                      int16_t keep, const int8_t* costs)
{
    if (range < 1 || !object || !costs || !FindCell(start)) return nullptr;
    if (range > GAMEFELD_MAXRANGE) range = GAMEFELD_MAXRANGE;
    MAPPOS_LIST* list = KNEW MAPPOS_LIST(RingListCapacity(range, cellCount));
    if (!list) return nullptr;
    if (!list->IsOk()) {
        delete list;
        return nullptr;
    }
    // The mark and the remaining movement go from every cell. Where the field knows which cells
    // can hold them (those of the last search), only those are cleared.
    if (reachKnown && (mark & ~reachBits) == 0) {
        for (int32_t i = 0; i < reachCount; ++i) {
            GAMEFELD_CELL& c = cells[reachCells[i]];
            c.mark &= ~mark;
            c.remaining = 0;
        }
    } else {
        for (int32_t i = 0; i < cellCount; ++i) {
            cells[i].mark &= ~mark;
            cells[i].remaining = 0;
        }
    }
    cells[start].mark |= mark;
    cells[start].remaining = range * 10;
    list->Add(start);

    int32_t ringBegin = 0;
    int32_t ringEnd = list->GetSize();
    // The neighbours in the field's order, as index steps; a cell off the border has all eight.
    int32_t step[8];
    for (int k = 0; k < 8; ++k) step[k] = kNeighbourDX[k] + kNeighbourDY[k] * width;
    const uint32_t terrainMask = object->terrainMask;
    // Listed already, or excluded.
    const uint32_t closed = mark | GAMEFELD_EXCLUDED;
    // A cell's row by multiplication: exact for every index of a field this size.
    const uint64_t rowFactor = ((uint64_t(1) << 32) + uint64_t(width) - 1) / uint64_t(width);
    const bool rowByFactor = uint64_t(cellCount) * uint64_t(width) < (uint64_t(1) << 32);
    int32_t last = -1;
    for (int32_t pass = 0; pass < range && ringBegin < ringEnd; ++pass) {
        for (int32_t i = ringBegin; i < ringEnd; ++i) {
            const int32_t current = list->GetAt(i);
            last = current;
            const int32_t row = rowByFactor ? int32_t((uint64_t(current) * rowFactor) >> 32) : current / width;
            const int16_t cx = int16_t(current - row * width);
            const int16_t cy = int16_t(row);
            int32_t around[8];
            if (cx > 0 && cy > 0 && cx < width - 1 && cy < height - 1) {
                for (int k = 0; k < 8; ++k) around[k] = current + step[k];
            } else {
                GetNeighboursAt(cx, cy);
                for (int k = 0; k < 8; ++k) around[k] = neighbours[k];
            }
            const int32_t from = cells[current].remaining;
            for (int k = 0; k < 8; ++k) {
                const int32_t n = around[k];
                if (n < 0) continue;
                GAMEFELD_CELL& c = cells[n];
                if ((c.mark & closed) || !(c.terrain & terrainMask)) continue;
                const int32_t left = from - costs[CostIndex(c.terrain)];
                if (left < 0) continue;
                if (list->Add(n) < 0) continue;
                c.mark |= mark;
                c.remaining = left;
            }
        }
        ringBegin = ringEnd;
        ringEnd = list->GetSize();
    }
    // The neighbour array holds what the last cell's expansion leaves there.
    if (last >= 0) GetNeighbours(last);
    // Every cell the search gave the mark or movement to is in the list (a cell the list had no
    // room for got neither).
    // (A search without a mark bit can list a cell twice: then nothing is known.)
    reachCount = list->GetSize();
    reachKnown = reachCount <= cellCount;
    if (reachKnown) {
        for (int32_t i = 0; i < reachCount; ++i) reachCells[i] = list->GetAt(i);
        reachBits = mark;
    }
    list->RemoveAt(0);
    cells[start].mark &= ~mark;
    if (!keep) {
        delete list;
        return nullptr;
    }
    return list;
}

MAPPOS_LIST* GAMEFELD_BASE::AreaInRadius(int32_t start, int32_t radius, uint32_t mark, int16_t keep)
{
    if (radius < 1 || !FindCell(start)) return nullptr;
    if (radius > GAMEFELD_MAXRANGE) radius = GAMEFELD_MAXRANGE;
    MAPPOS_LIST* list = KNEW MAPPOS_LIST(RingListCapacity(radius, cellCount));
    if (!list) return nullptr;
    if (!list->IsOk()) {
        delete list;
        return nullptr;
    }
    ClearMark(mark);
    reachBits &= ~mark;
    cells[start].mark |= mark;
    list->Add(start);
    int32_t ringBegin = 0;
    int32_t ringEnd = list->GetSize();
    for (int32_t pass = 0; pass < radius; ++pass) {
        for (int32_t i = ringBegin; i < ringEnd; ++i) {
            GetNeighbours(list->GetAt(i));
            for (int k = 0; k < 8; ++k) {
                const int32_t n = neighbours[k];
                if (n < 0) continue;
                GAMEFELD_CELL& c = cells[n];
                if ((c.mark & mark) || (c.mark & GAMEFELD_EXCLUDED)) continue;
                if (list->Add(n) < 0) continue;
                c.mark |= mark;
            }
        }
        ringBegin = ringEnd;
        ringEnd = list->GetSize();
    }
    list->RemoveAt(0);
    cells[start].mark &= ~mark;
    if (!keep) {
        delete list;
        return nullptr;
    }
    return list;
}

MAPPOS_LIST* GAMEFELD_BASE::CollectCells(uint32_t mark, int16_t keep, int16_t occupied, int32_t ignored)
{
    (void)ignored;
    MAPPOS_LIST* list = KNEW MAPPOS_LIST(cellCount);
    if (!list) return nullptr;
    if (!list->IsOk()) {
        delete list;
        return nullptr;
    }
    ClearMark(mark);
    reachBits &= ~mark;
    for (int32_t i = 0; i < cellCount; ++i) {
        GAMEFELD_CELL& c = cells[i];
        if (c.mark & GAMEFELD_EXCLUDED) continue;
        if ((occupied == 0) != (c.object == nullptr)) continue;
        c.mark |= mark;
        list->Add(i);
    }
    if (!keep) {
        delete list;
        return nullptr;
    }
    return list;
}

MAPPOS_LIST* GAMEFELD_BASE::FindPath(const FIELD_OBJ* object, int32_t start, int32_t goal, uint32_t allowedMark,
                                     uint32_t visitMark)
{
    (void)object;
    if (!knoten || !pathQueue || !FindCell(start) || !FindCell(goal)) return nullptr;
    // Best first by squared distance to the goal; among nodes of equal key the newest goes
    // first. Every station must find the same path, so that order is part of the result.
    const int16_t gx = CellX(goal);
    const int16_t gy = CellY(goal);
    knoten[0] = KNOTEN{0, 0, 0, 0, 0, 0};
    knoten[1] = KNOTEN{CellX(start), CellY(start), 0, 1, 0, 0};
    int32_t freeNode = 3;
    PATH_QUEUE& queue = *pathQueue;
    queue.Reset();
    queue.Push(knoten, 1);

    // The visit mark goes from every cell; which cells the search may enter goes into a compact
    // copy that stays in the cache.
    const int32_t stride = width + 2;
    uint8_t* open = queue.open;
    for (int32_t x = 0; x < stride; ++x) open[x] = open[x + (height + 1) * stride] = 0;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = open + (y + 1) * stride;
        GAMEFELD_CELL* c = cells + y * width;
        row[0] = row[width + 1] = 0;
        for (int32_t x = 0; x < width; ++x) {
            c[x].mark &= ~visitMark;
            row[x + 1] = (c[x].mark & allowedMark) != 0;
        }
    }
    int32_t step[8];
    for (int k = 0; k < 8; ++k) step[k] = kNeighbourDX[k] + kNeighbourDY[k] * stride;

    // Only the nodes' cells carry the visit mark (the start's cell never does).
    auto clearVisits = [&]() {
        for (int32_t n = 3; n < freeNode; ++n) cells[knoten[n].x + knoten[n].y * width].mark &= ~visitMark;
    };
    // The neighbour array holds what the last node's expansion left there.
    int16_t expanded = 0;
    auto finish = [&]() {
        if (expanded) GetNeighboursAt(knoten[expanded].x, knoten[expanded].y);
        clearVisits();
    };
    int16_t current = 0;
    for (;;) {
        current = queue.Pop(knoten);
        if (current == 0) {
            finish();
            return nullptr;
        }
        const int16_t cx = knoten[current].x;
        const int16_t cy = knoten[current].y;
        if (cx == gx && cy == gy) break;
        expanded = current;
        const uint8_t* at = open + (cx + 1) + (cy + 1) * stride;
        unsigned enter = 0;
        for (int k = 0; k < 8; ++k) enter |= unsigned(at[step[k]]) << k;
        for (; enter; enter &= enter - 1) {
            const int k = __builtin_ctz(enter);
            if (freeNode >= GAMEFELD_KNOTEN) {
                finish();
                return nullptr;
            }
            const int16_t nx = int16_t(cx + kNeighbourDX[k]);
            const int16_t ny = int16_t(cy + kNeighbourDY[k]);
            const int16_t key = int16_t((gx - nx) * (gx - nx) + (gy - ny) * (gy - ny));
            const int16_t node = int16_t(freeNode++);
            knoten[node] = KNOTEN{nx, ny, key, current, 0, 0};
            queue.Push(knoten, node);
            open[(nx + 1) + (ny + 1) * stride] = 0;
            cells[nx + ny * width].mark |= visitMark;
        }
    }

    int32_t steps = 0;
    for (int16_t n = current; n > 1; n = knoten[n].parent) ++steps;
    MAPPOS_LIST* list = KNEW MAPPOS_LIST(steps + 1);
    if (!list || !list->IsOk()) {
        delete list;
        finish();
        return nullptr;
    }
    list->SetAt(steps, goal);
    int16_t n = knoten[current].parent;
    for (int32_t i = steps - 1; i >= 1; --i) {
        list->SetAt(i, CellIndex(knoten[n].x, knoten[n].y));
        n = knoten[n].parent;
    }
    finish();
    return list;
}

MAPPOS_LIST* GAMEFELD_BASE::MarkArea(int32_t centre, int32_t radius, int16_t clear)
{
    MAPPOS_LIST* list = AreaInRadius(centre, radius, GAMEFELD_AREAMARK, 1);
    if (!list) return nullptr;
    for (int32_t i = 0; i < list->GetSize(); ++i) {
        GAMEFELD_CELL* c = FindCell(list->GetAt(i));
        if (!c) continue;
        if (clear) c->flags &= ~GAMEFELD_AREAFLAG;
        else c->flags |= GAMEFELD_AREAFLAG;
    }
    return list;
}
