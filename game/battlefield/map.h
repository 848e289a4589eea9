#pragma once
// The tile map: the ground of the battlefield and of the campaign map, drawn from square parts
// of 64 x 64 pixels taken from a part library, and scrolled.
//
// MAP_BASE holds a grid of 8-byte cells and a scroll position in whole tiles and draws the
// 10 x 9 tiles that begin there into a target picture (640 x 576 pixels). SCROLL_MAP adds a fine
// pixel offset of 0..128 on each axis, so the view's visible window slides smoothly over the
// tile picture, and moves the tile picture by one tile when the fine offset runs out. MAP ties
// the scrolling to the redraw bits and the object controller of the global game data.
//
// Map file: the cells in row order, 8 bytes each (u16 part, u16 second part, u32 extra word),
// little-endian, no header; exactly width * height * 8 bytes.
#include <cstdint>

#include "kelbase.h"

class GFXOBJ16_SURFACE;
class FCFLIB_GFXOBJ;
class WOM_VIEW_GFX;

enum : int16_t {
    MAP_TILESIZE = 64,
    MAP_DRAWCOLUMNS = 10,  // tiles drawn across the 640-pixel tile picture
    MAP_DRAWROWS = 9,      // and down its 576 pixels
    MAP_FINEMAX = 128,
};

struct MAP_CELL {
    uint16_t part;    // picture of the part library drawn for the cell
    uint16_t part2;   // set with the first; not drawn
    uint32_t extra;
};
enum : uint32_t { MAP_CELLBYTES = 8 };

class MAP_BASE {
public:
    MAP_BASE(int16_t width, int16_t height, int16_t scrollX, int16_t scrollY);
    virtual ~MAP_BASE();
    MAP_BASE(const MAP_BASE&) = delete;
    MAP_BASE& operator=(const MAP_BASE&) = delete;

    // Allocates width * height cells, all zero; 0, or -1 with a log line.
    virtual int16_t Init(int16_t width, int16_t height, int16_t scrollX, int16_t scrollY);
    virtual void Exit();

    uint8_t IsInitialised() const { return initFlag.IsInitialised(); }
    void SetTarget(GFXOBJ16_SURFACE* picture) { target = picture; }
    GFXOBJ16_SURFACE* GetTarget() const { return target; }
    // A library the caller keeps (not deleted by the map).
    void SetPartLib(FCFLIB_GFXOBJ* library);
    FCFLIB_GFXOBJ* GetPartLib() const { return partLib; }

    // Cell i gets part numbers i, i and extra word 0.
    void SetDefaultParts();
    void FillCells(const MAP_CELL& cell);
    // Ignored outside the grid.
    void SetCell(int16_t cx, int16_t cy, const MAP_CELL& cell);
    const MAP_CELL& GetCellAt(int16_t cx, int16_t cy) const { return GetCell(cx + cy * width); }
    // The first cell outside the grid (and an all-zero cell without cells).
    const MAP_CELL& GetCell(int32_t index) const;
    int32_t GetCellCount() const { return cellCount; }

    int32_t GetScrollX() const { return scrollX * MAP_TILESIZE; }
    int32_t GetScrollY() const { return scrollY * MAP_TILESIZE; }
    int32_t GetPixelWidth() const { return width * MAP_TILESIZE; }
    int32_t GetPixelHeight() const { return height * MAP_TILESIZE; }
    int32_t GetRightLimit() const { return GetScrollX() + GetPixelWidth(); }
    int32_t GetBottomLimit() const { return GetScrollY() + GetPixelHeight(); }
    void ScrollTiles(int16_t dx, int16_t dy) { scrollX = int16_t(scrollX + dx); scrollY = int16_t(scrollY + dy); }
    void SetTileScroll(int16_t sx, int16_t sy) { scrollX = sx; scrollY = sy; }
    int16_t GetTileScrollX() const { return scrollX; }
    int16_t GetTileScrollY() const { return scrollY; }
    int16_t GetWidthInTiles() const { return width; }
    int16_t GetHeightInTiles() const { return height; }
    bool AtTop() const { return scrollY == 0; }
    bool AtBottom() const { return scrollY >= height - MAP_DRAWROWS; }
    bool AtLeft() const { return scrollX == 0; }
    bool AtRight() const { return scrollX >= width - MAP_DRAWCOLUMNS; }

    // The 10 x 9 tiles from the scroll position into the target.
    void DrawVisible();
    // The part of the cell at (px, py) of the target; nothing for a part the library lacks.
    void DrawTile(int16_t px, int16_t py, const MAP_CELL& cell);
    // Columns first..end-1 of a drawn row (end outside 0..10 means all), rows of a column
    // likewise (end outside 0..9 means all).
    void DrawRow(int16_t row, int16_t first, int16_t end);
    void DrawColumn(int16_t column, int16_t first, int16_t end);

    // Cell index under a map pixel (division toward zero); 0 outside the grid.
    int32_t CellIndexAtPixel(int32_t px, int32_t py) const;
    // Map pixel under a screen point (the map window starts at screen position 7, 7).
    virtual int32_t ScreenToMapX(int32_t sx) const { return sx - 7 + GetScrollX(); }
    virtual int32_t ScreenToMapY(int32_t sy) const { return sy - 7 + GetScrollY(); }

    int16_t LoadPartLib(const char* fileName);
    void FreePartLib();
    // The file must hold exactly the map's cells; otherwise -1 and the cells keep their values.
    int16_t Load(const char* fileName);
    // "map//" + n with at least two digits + ".map".
    int16_t LoadNumbered(int32_t n);
    int16_t Save(const char* fileName);

    // Decodes a map file image into the cells: 0, or -1 (cells unchanged) unless the image holds
    // exactly the map's cells.
    int16_t ReadCells(const uint8_t* bytes, uint32_t size);

protected:
    INITFLAG_BASE initFlag;
    int16_t width = 0;
    int16_t height = 0;
    int32_t cellCount = 0;
    int16_t scrollX = 0;
    int16_t scrollY = 0;
    MAP_CELL* cells = nullptr;
    GFXOBJ16_SURFACE* target = nullptr;
    FCFLIB_GFXOBJ* partLib = nullptr;
    uint8_t ownsPartLib = 0;
};

// Wanted scroll directions that the screens keep in the scroll map's flag word.
enum : uint32_t {
    SCROLL_LEFT = 1,
    SCROLL_RIGHT = 2,
    SCROLL_UP = 4,
    SCROLL_DOWN = 8,
};

class SCROLL_MAP : public MAP_BASE {
public:
    SCROLL_MAP(WOM_VIEW_GFX* view, int16_t width, int16_t height, int16_t scrollX, int16_t scrollY);

    virtual void SetOffset(int16_t fx, int16_t fy) { fineX = fx; fineY = fy; }
    // Slides the window by (dx, dy) pixels, stepping the tile picture by one tile when the fine
    // offset leaves 0..128.
    virtual void Scroll(GFXOBJ16_SURFACE* picture, int16_t dx, int16_t dy);
    virtual void OnChanged() {}
    // Moves the tile picture by one tile inside itself and draws the uncovered row or column.
    virtual void Draw(GFXOBJ16_SURFACE* picture, int16_t stepX, int16_t stepY);
    virtual void OnScrolled(int16_t dx, int16_t dy) { (void)dx; (void)dy; }

    int32_t ScreenToMapX(int32_t sx) const override { return sx - 7 + fineX + GetScrollX(); }
    int32_t ScreenToMapY(int32_t sy) const override { return sy - 7 + fineY + GetScrollY(); }
    int16_t GetTileX() const { return int16_t(scrollX + fineX / MAP_TILESIZE); }
    int16_t GetTileY() const { return int16_t(scrollY + fineY / MAP_TILESIZE); }
    int16_t GetFineX() const { return fineX; }
    int16_t GetFineY() const { return fineY; }
    WOM_VIEW_GFX* GetView() const { return view; }
    void SetView(WOM_VIEW_GFX* value) { view = value; }
    FLAGWORD& ScrollFlags() { return scrollFlags; }
    KELBASE& Flags() { return flags; }

protected:
    KELBASE flags;
    WOM_VIEW_GFX* view = nullptr;
    int16_t fineX = 0;
    int16_t fineY = 0;
    FLAGWORD scrollFlags;
};

class MAP : public SCROLL_MAP {
public:
    MAP(WOM_VIEW_GFX* view, int16_t width, int16_t height, int16_t scrollX, int16_t scrollY)
        : SCROLL_MAP(view, width, height, scrollX, scrollY) {}

    // Asks for a redraw of the view's objects (redraw bit 8 of the global game data).
    void OnChanged() override;
    // The object controller moves every sprite by the tile step and checks visibility again.
    void OnScrolled(int16_t dx, int16_t dy) override;
};
