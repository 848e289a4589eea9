/*
 * Keeps a width-by-height grid of map cells (two part numbers and an extra word each) and draws
 * the visible window of tiles from a picture library onto a target view, starting at the scroll
 * cell. MAP_BASE loads and saves the grid as a flat file of MAP_CELLBYTES records and either owns
 * a library it loaded or borrows one it was handed. SCROLL_MAP adds a fine pixel offset per axis;
 * once an offset runs past 0..MAP_FINEMAX it moves the scroll by a tile, shifts the picture and
 * draws only the exposed row or column. MAP answers through OnChanged, which requests a redraw,
 * and OnScrolled, which moves every object by the same pixel shift.
 */
#include "map.h"

#include <cstdio>

#include "blmem.h"
#include "display.h"
#include "fcflib.h"
#include "file.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "globdata.h"
#include "logsys.h"
#include "objctrl.h"
#include "womview.h"

namespace {
// Returned by GetCell before any cells exist, so callers always get a readable cell.
const MAP_CELL kNoCell = {0, 0, 0};
}

// ---- MAP_BASE ---------------------------------------------------------------------------------

MAP_BASE::MAP_BASE(int16_t w, int16_t h, int16_t sx, int16_t sy) { MAP_BASE::Init(w, h, sx, sy); }

MAP_BASE::~MAP_BASE()
{
    MAP_BASE::Exit();
    // Exit keeps the part library, so it is released here; a borrowed one is only forgotten.
    FreePartLib();
}

int16_t MAP_BASE::Init(int16_t w, int16_t h, int16_t sx, int16_t sy)
{
    initFlag.ClearInitialised();
    if (cells) BL_FREEMEM(cells);
    cells = nullptr;
    target = nullptr;
    FreePartLib();
    partLib = nullptr;
    width = w;
    height = h;
    cellCount = (w > 0 && h > 0) ? int32_t(w) * h : 0;
    scrollX = sx;
    scrollY = sy;
    // Zeroed, so that a map drawn before its cells are set shows part 0, not stray numbers.
    if (cellCount > 0) cells = static_cast<MAP_CELL*>(BL_GETMEM(size_t(cellCount) * sizeof(MAP_CELL)));
    if (!cells) {
        cellCount = 0;
        LOG_Write(nullptr, LOG_ERROR, "MAP_BASE::Init: Cannot alloc map.");
        return -1;
    }
    BL_FillMem(cells, 0, uint32_t(cellCount) * sizeof(MAP_CELL));
    initFlag.SetInitialised();
    return 0;
}

void MAP_BASE::Exit()
{
    initFlag.ClearInitialised();
    if (cells) BL_FREEMEM(cells);
    cells = nullptr;
    cellCount = 0;
}

void MAP_BASE::SetPartLib(FCFLIB_GFXOBJ* library)
{
    if (library == partLib) return;
    FreePartLib();
    partLib = library;
    // A borrowed library is never deleted here. Without the early return above, handing back the
    // owned library would delete it in FreePartLib and then keep the dead pointer.
    ownsPartLib = 0;
}

void MAP_BASE::SetDefaultParts()
{
    for (int32_t i = 0; i < cellCount; ++i) {
        cells[i].part = uint16_t(i);
        cells[i].part2 = uint16_t(i);
        cells[i].extra = 0;
    }
}

void MAP_BASE::FillCells(const MAP_CELL& cell)
{
    for (int32_t i = 0; i < cellCount; ++i) cells[i] = cell;
}

void MAP_BASE::SetCell(int16_t cx, int16_t cy, const MAP_CELL& cell)
{
    const int32_t index = cx + cy * width;
    if (index >= 0 && index < cellCount) cells[index] = cell;
}

const MAP_CELL& MAP_BASE::GetCell(int32_t index) const
{
    if (!cells) return kNoCell;
    // An out-of-range index reads cell 0 rather than failing, so drawing past the grid edge
    // repeats that cell.
    if (index < 0 || index >= cellCount) return cells[0];
    return cells[index];
}

void MAP_BASE::DrawVisible()
{
    for (int16_t r = 0; r < MAP_DRAWROWS; ++r)
        for (int16_t c = 0; c < MAP_DRAWCOLUMNS; ++c)
            DrawTile(int16_t(MAP_TILESIZE * c), int16_t(MAP_TILESIZE * r), GetCellAt(int16_t(scrollX + c), int16_t(scrollY + r)));
}

void MAP_BASE::DrawTile(int16_t px, int16_t py, const MAP_CELL& cell)
{
    if (!partLib || !target || !target->GetSurface()) return;
    // Part numbers come from the map file: only pictures the library holds are drawn.
    if (int32_t(cell.part) >= partLib->GetCapacity()) return;
    GFXOBJ16_SURFACE* part = partLib->GetObject(cell.part);
    if (!part) return;
    part->SetPosition(px, py);
    part->Blit(target->GetSurface(), 0);
}

void MAP_BASE::DrawRow(int16_t row, int16_t first, int16_t end)
{
    // Screen x counts from first, so the columns from first to end - 1 are drawn starting at the
    // left edge; a negative end means up to MAP_DRAWCOLUMNS, so DrawRow(0, 0, -1) draws the whole
    // top row.
    if (first < 0) first = 0;
    if (end < 0 || end > MAP_DRAWCOLUMNS) end = MAP_DRAWCOLUMNS;
    for (int16_t c = first; c < end; ++c)
        DrawTile(int16_t(MAP_TILESIZE * (c - first)), int16_t(MAP_TILESIZE * row),
                 GetCellAt(int16_t(scrollX + c), int16_t(scrollY + row)));
}

void MAP_BASE::DrawColumn(int16_t column, int16_t first, int16_t end)
{
    if (first < 0) first = 0;
    if (end < 0 || end > MAP_DRAWROWS) end = MAP_DRAWROWS;
    for (int16_t r = first; r < end; ++r)
        DrawTile(int16_t(MAP_TILESIZE * column), int16_t(MAP_TILESIZE * (r - first)),
                 GetCellAt(int16_t(scrollX + column), int16_t(scrollY + r)));
}

int32_t MAP_BASE::CellIndexAtPixel(int32_t px, int32_t py) const
{
    // Out-of-range positions give cell 0, as GetCell does; x is not checked against width, so a
    // large x wraps into the next row.
    const int32_t index = px / MAP_TILESIZE + (py / MAP_TILESIZE) * width;
    return (index < 0 || index >= cellCount) ? 0 : index;
}

int16_t MAP_BASE::LoadPartLib(const char* fileName)
{
    FreePartLib();
    FCFLIB_GFXOBJ* library = KNEW FCFLIB_GFXOBJ;
    if (!library) {
        LOG_Write(nullptr, LOG_ERROR, "MAP_BASE::LoadPartLib: Cannot alloc library.");
        return -1;
    }
    // The library owns the pictures it makes, so they go with it.
    if (library->Load(fileName, FCF_LOAD_OBJECTS) != 0) {
        delete library;
        LOG_Write(nullptr, LOG_ERROR, "MAP_BASE::LoadPartLib: Cannot load library.");
        return -1;
    }
    partLib = library;
    ownsPartLib = 1;
    return 0;
}

void MAP_BASE::FreePartLib()
{
    if (partLib && ownsPartLib) delete partLib;
    partLib = nullptr;
    ownsPartLib = 0;
}

int16_t MAP_BASE::ReadCells(const uint8_t* bytes, uint32_t size)
{
    // The file has no header: its size must equal cellCount records exactly, each a word at 0, a
    // word at 2 and a long at 4.
    if (!cells || !bytes || size != uint32_t(cellCount) * MAP_CELLBYTES) return -1;
    for (int32_t i = 0; i < cellCount; ++i) {
        const uint8_t* p = bytes + size_t(i) * MAP_CELLBYTES;
        cells[i].part = BL_GetWord(p, 1);
        cells[i].part2 = BL_GetWord(p + 2, 1);
        cells[i].extra = BL_GetLong(p + 4, 1);
    }
    return 0;
}

int16_t MAP_BASE::Load(const char* fileName)
{
    uint32_t size = 0;
    uint8_t* data = static_cast<uint8_t*>(FILE_Load(fileName, nullptr, 0, &size));
    const int16_t result = data ? ReadCells(data, size) : int16_t(-1);
    if (data) BL_FREEMEM(data);
    if (result != 0) LOG_Write(nullptr, LOG_ERROR, "MAP_BASE::Load: Load map failed.");
    return result;
}

int16_t MAP_BASE::LoadNumbered(int32_t n)
{
    char name[32];
    // For example, n = 3 gives "map//03.map".
    std::snprintf(name, sizeof(name), "map//%02ld.map", static_cast<long>(n));
    return Load(name);
}

int16_t MAP_BASE::Save(const char* fileName)
{
    const uint32_t size = uint32_t(cellCount) * MAP_CELLBYTES;
    uint8_t* data = size ? static_cast<uint8_t*>(BL_GETMEM(size)) : nullptr;
    int32_t written = -1;
    if (data) {
        for (int32_t i = 0; i < cellCount; ++i) {
            uint8_t* p = data + size_t(i) * MAP_CELLBYTES;
            BL_PutWord(p, cells[i].part, 1);
            BL_PutWord(p + 2, cells[i].part2, 1);
            BL_PutLong(p + 4, cells[i].extra, 1);
        }
        written = FILE_Save(fileName, data, size);
        BL_FREEMEM(data);
    }
    // An empty map (cellCount 0) allocates no buffer and so fails, as does a short write.
    if (written != int32_t(size) || !data) {
        LOG_Write(nullptr, LOG_ERROR, "MAP_BASE::Save: Save map failed.");
        return -1;
    }
    return 0;
}

// ---- SCROLL_MAP -------------------------------------------------------------------------------

SCROLL_MAP::SCROLL_MAP(WOM_VIEW_GFX* v, int16_t w, int16_t h, int16_t sx, int16_t sy) : MAP_BASE(w, h, sx, sy), view(v)
{
    flags.ResetFlags();
}

// One axis of the fine offset: at an edge only back toward 0..128; true when it changed.
static bool SlideFine(int16_t& fine, int16_t d, bool atLow, bool atHigh)
{
    // At an edge the offset may only move back toward 0..MAP_FINEMAX and is clamped there; e.g. at
    // the left edge, fine 0 with d = -8 is no change. Away from edges it moves freely and may
    // leave the range, which Scroll then turns into a tile step.
    if (atLow && d < 0) {
        if (fine <= 0) return false;
        fine = int16_t(fine + d < 0 ? 0 : fine + d);
        return true;
    }
    if (atHigh && d > 0) {
        if (fine >= MAP_FINEMAX) return false;
        fine = int16_t(fine + d > MAP_FINEMAX ? MAP_FINEMAX : fine + d);
        return true;
    }
    if (d == 0) return false;
    fine = int16_t(fine + d);
    return true;
}

void SCROLL_MAP::Scroll(GFXOBJ16_SURFACE* picture, int16_t dx, int16_t dy)
{
    bool changed = SlideFine(fineY, dy, AtTop(), AtBottom());
    // The X slide sits left of the || so it runs even when Y already changed.
    changed = SlideFine(fineX, dx, AtLeft(), AtRight()) || changed;
    if (!changed) return;

    int16_t stepX = 0, stepY = 0, shiftX = 0, shiftY = 0;
    if (fineX > MAP_FINEMAX) {
        ScrollTiles(1, 0);
        fineX = int16_t(dx + MAP_TILESIZE);
        stepX = 1;
        shiftX = -MAP_TILESIZE;
    } else if (fineX < 0) {
        ScrollTiles(-1, 0);
        fineX = int16_t(dx + MAP_TILESIZE);
        stepX = -1;
        shiftX = MAP_TILESIZE;
    }
    if (fineY < 0) {
        ScrollTiles(0, -1);
        fineY = int16_t(dy + MAP_TILESIZE);
        stepY = 1;
        shiftY = MAP_TILESIZE;
    } else if (fineY > MAP_FINEMAX) {
        ScrollTiles(0, 1);
        fineY = int16_t(dy + MAP_TILESIZE);
        stepY = -1;
        shiftY = -MAP_TILESIZE;
    }
    // Only a tile step needs the picture shifted and the objects moved; a fine-only move just
    // resets the view origin below.
    if (stepX || stepY) {
        Draw(picture, stepX, stepY);
        OnScrolled(shiftX, shiftY);
    }
    if (view) view->SetViewOrigin(fineX, fineY);
    OnChanged();
}

void SCROLL_MAP::Draw(GFXOBJ16_SURFACE* picture, int16_t stepX, int16_t stepY)
{
    plat::Surface* surface = picture ? picture->GetSurface() : nullptr;
    if (stepX && stepY) {
        // Both axes at once: the whole window is drawn again.
        DrawVisible();
    } else if (surface && (stepX || stepY)) {
        plat::Rect src;
        uint32_t toX = 0, toY = 0;
        const int32_t w = MAP_DRAWCOLUMNS * MAP_TILESIZE, h = MAP_DRAWROWS * MAP_TILESIZE;
        if (stepX < 0) {
            src = {0, 0, w - MAP_TILESIZE, h};
            toX = MAP_TILESIZE;
        } else if (stepX > 0) {
            src = {MAP_TILESIZE, 0, w, h};
        } else if (stepY < 0) {
            src = {0, MAP_TILESIZE, w, h};
        } else {
            src = {0, 0, w, h - MAP_TILESIZE};
            toY = MAP_TILESIZE;
        }
        // The surface is copied onto itself one tile over; the tile row or column left uncovered
        // is then drawn fresh below. For example, stepX < 0 copies the window one tile right and
        // then draws column 0.
        const plat::HRESULT hr = surface->BltFast(toX, toY, surface, &src, plat::DDBLTFAST_WAIT);
        if (!plat::Succeeded(hr)) GFXSYS_DxError(hr);
        if (stepX < 0) DrawColumn(0, 0, -1);
        else if (stepX > 0) DrawColumn(MAP_DRAWCOLUMNS - 1, 0, -1);
        else if (stepY < 0) DrawRow(MAP_DRAWROWS - 1, 0, -1);
        else DrawRow(0, 0, -1);
    }
    // Runs even when nothing was blitted (no surface), so the view still refreshes.
    if (view) view->RedrawBackground();
}

// ---- MAP --------------------------------------------------------------------------------------

void MAP::OnChanged()
{
    // Any scroll change, with or without a tile step, asks for a redraw of the REDRAW_VODS group.
    if (GlobalData) GlobalData->redraw.SetFlags(REDRAW_VODS);
}

void MAP::OnScrolled(int16_t dx, int16_t dy)
{
    if (!GlobalData || !GlobalData->objCtrl) return;
    // The objects take the same pixel shift as the picture, then visibility is checked again,
    // since some may have moved out of or into the window.
    GlobalData->objCtrl->ScrollAll(dx, dy);
    GlobalData->objCtrl->CheckAllVisible();
}
