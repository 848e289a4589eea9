#pragma once
// The minimap: the overview of the 32 x 32-cell battlefield in the corner of the in-game screen.
// Every cell is 3 x 3 pixels, so the whole field fits into a 96 x 96 area. It shows a background
// picture, a dot for every unit on the field in its player's colour, a white rectangle for the
// part of the map the view shows and a frame picture around it; a click into it centres the view
// on the clicked cell.
//
// UMAP_FRAME is the base (own drawing surface, position, shown switch), UMAP adds the frame
// picture, the unit dots, the view rectangle and the click. Game thread only.
#include <cstdint>

#include "globdata.h"
#include "kelbase.h"

class GFXOBJ16_SURFACE;

enum : int16_t {
    UMAP_CELL_PIXELS = 3,      // minimap pixels per cell, each way
    UMAP_MAP_CELL = 48,        // map pixels per cell
    UMAP_AREA = 96,            // the 96 x 96 area of the 32 x 32 cells
    UMAP_DOT_MAX = 93,         // a dot's top-left corner lies in 0..93: the whole dot inside
    UMAP_TILE_PIXELS = 64,     // map pixels per tile of the scrolling view
    UMAP_VIEW_W = 30,          // the view's 480 x 428 window at 16 map pixels per minimap pixel
    UMAP_VIEW_H = 27,
};

enum : uint16_t {
    UMAP_SELECTED_COLOUR = 0xAC09,  // RGB 565: the dot of a player's selected unit
    UMAP_VIEW_COLOUR = 0xFFFF,
};

class UMAP_FRAME : public INITFLAG_BASE {
public:
    UMAP_FRAME();
    // Runs Init with the values.
    UMAP_FRAME(GFXOBJ16_SURFACE* target, GFXOBJ16_SURFACE* background, int16_t x, int16_t y, uint16_t w, uint16_t h,
               int16_t innerDx, int16_t innerDy);
    virtual ~UMAP_FRAME();
    UMAP_FRAME(const UMAP_FRAME&) = delete;
    UMAP_FRAME& operator=(const UMAP_FRAME&) = delete;

    // Stores the values and makes the w x h drawing surface (colour key 0, position 0, 0); the
    // minimap is then shown and initialised. -1 (after Exit) when the surface cannot be made.
    virtual int16_t Init(GFXOBJ16_SURFACE* target, GFXOBJ16_SURFACE* background, int16_t x, int16_t y, uint16_t w,
                         uint16_t h, int16_t innerDx, int16_t innerDy);
    // Deletes the drawing surface, forgets the background and switches the minimap off.
    virtual void Exit();
    // When shown: background into the surface, the unit dots, the surface onto the target.
    virtual void Draw();
    // The unit dots at (ox, oy) of the surface; nothing in the base.
    virtual void DrawUnits(int16_t ox, int16_t oy);

    int16_t GetX() const { return m_x; }
    int16_t GetY() const { return m_y; }
    int16_t GetInnerDx() const { return m_innerDx; }
    int16_t GetInnerDy() const { return m_innerDy; }
    uint8_t IsShown() { return m_shown.IsOn(); }
    ON_OFF_SWITCH& ShownSwitch() { return m_shown; }
    // The second switch: off while the player has put the minimap away (the in-game space key).
    ON_OFF_SWITCH& SecondSwitch() { return m_unused; }
    GFXOBJ16_SURFACE* GetSurface() const { return m_surface; }

protected:
    // The background picture into the drawing surface (opaque, clipped to it).
    void DrawBackground();
    // The drawing surface onto the target at (x + inner dx, y + inner dy).
    void CopyToTarget();

    int16_t m_x = 0;
    int16_t m_y = 0;
    int16_t m_innerDx = 0;
    int16_t m_innerDy = 0;
    GFXOBJ16_SURFACE* m_background = nullptr;  // not owned
    GFXOBJ16_SURFACE* m_surface = nullptr;     // owned
    GFXOBJ16_SURFACE* m_target = nullptr;      // not owned
    ON_OFF_SWITCH m_shown;
    ON_OFF_SWITCH m_unused;
    KELBASE m_flags;
};

class UMAP : public UMAP_FRAME {
public:
    // Builds the base, keeps the frame picture (colour key 0 on it) and shows the minimap; it is
    // initialised when the base could make its surface.
    UMAP(GFXOBJ16_SURFACE* target, GFXOBJ16_SURFACE* background, GFXOBJ16_SURFACE* frame, int16_t x, int16_t y,
         uint16_t w, uint16_t h, int16_t innerDx, int16_t innerDy);
    ~UMAP() override;

    // When shown: the frame picture at (x, y), then the contents.
    void DrawAll(int16_t tileX, int16_t tileY);
    // When shown: background, unit dots and the view rectangle for the view's first tile
    // (tileX, tileY), copied onto the target.
    void DrawContents(int16_t tileX, int16_t tileY);
    // A filled 3 x 3 dot for every unit on the game field, player by player in slot order and in
    // list order, in the player's colour (a player's selected unit in UMAP_SELECTED_COLOUR).
    void DrawUnits(int16_t ox, int16_t oy) override;
    // The white 30 x 27 outline of the view whose first tile is (tileX, tileY).
    void DrawViewRect(int16_t tileX, int16_t tileY);
    // A point of the 96 x 96 area centres the view on the top-left map pixel of its cell
    // (through FieldHooks.centerViewOn) and answers 1; outside it, or when not shown, 0.
    int16_t Click(int16_t x, int16_t y);

    // The minimap pixel of a map pixel, and the view rectangle's corner for a first tile.
    static int16_t DotOf(int32_t mapPixel) { return static_cast<int16_t>((mapPixel / UMAP_MAP_CELL) * UMAP_CELL_PIXELS); }
    static int16_t ViewRectOf(int16_t tile)
    {
        return static_cast<int16_t>(((tile * UMAP_TILE_PIXELS) / UMAP_MAP_CELL) * UMAP_CELL_PIXELS);
    }

private:
    GFXOBJ16_SURFACE* m_frame = nullptr;  // not owned
};
