#pragma once
// Pictures of the battlefield in the demo data: the units "gfx\unit.bcf", their icons
// "gfx\uniticon.bcf" and the items "gfx\item.bcf", drawn in code from above, colour 0 around them
// (the game keys these libraries on colour 0).
//
// unit.bcf: ground units and installations (types 1..29) at type * 8 + direction (N, NE, E, SE,
// S, SW, W, NW), 48 x 48 (type 24 takes two cells: 48 x 96); aircraft (types 30..33) at
// 180 + type * 2 + frame, 64 x 64. 248 pictures; unused numbers hold an empty picture.
// uniticon.bcf: picture t is the icon of type t (36 x 36, opaque); 0 is the empty slot.
// item.bcf: 0 the empty stock cell, 1..52 the item of that type on the map (48 x 48), 53 an item
// not seen, 79 + t the item of type t in the stock grid (36 x 36, opaque), but 113 the item slot
// a unit does not have. 132 pictures.
#include <cstdint>

#include "gfxobj16.h"

enum : int32_t {
    DEMO_UNIT_PICTURES = 248,
    DEMO_UNITICON_PICTURES = 34,
    DEMO_ITEM_PICTURES = 132,
    DEMO_ICON_PIXELS = 36,
    DEMO_LAST_EQUIPMENT = 33,   // item types 1..33 are equipment, the items a stock holds
};

// What a unit or item type looks like.
enum DEMO_LOOK : int32_t {
    DEMO_LOOK_NONE = 0,
    DEMO_LOOK_TANK,
    DEMO_LOOK_TRUCK,
    DEMO_LOOK_JEEP,
    DEMO_LOOK_GUN,
    DEMO_LOOK_BUNKER,
    DEMO_LOOK_JET,
    DEMO_LOOK_HELICOPTER,
    DEMO_LOOK_FUEL,
    DEMO_LOOK_AMMO,
    DEMO_LOOK_WEAPON,
    DEMO_LOOK_CRATE,
    DEMO_LOOK_WRECK,
};
DEMO_LOOK DEMO_UnitLook(int32_t type);
DEMO_LOOK DEMO_ItemLook(int32_t type);

// Draws the look turned clockwise by the angle into a new w x h picture, fitted into a square of
// `size` at the centre; around it colour 0, or a dark panel with a rim when `opaque` is set.
// `frame` picks the second frame of an animated look (rotor, afterburner). 0 or -1.
int16_t DEMO_RenderLook(GFXOBJ16_MEMORY* picture, int w, int h, int size, DEMO_LOOK look, double degrees, int frame,
                        bool opaque);

// One picture of a library. 0 or -1.
int16_t DEMO_DrawUnitPicture(GFXOBJ16_MEMORY* picture, int32_t index);
int16_t DEMO_DrawUnitIcon(GFXOBJ16_MEMORY* picture, int32_t type);
int16_t DEMO_DrawItemPicture(GFXOBJ16_MEMORY* picture, int32_t index);

// Writes a library. 0, or -1 after a log line.
int16_t DEMO_WriteUnitPictures(const char* fileName);
int16_t DEMO_WriteUnitIcons(const char* fileName);
int16_t DEMO_WriteItemPictures(const char* fileName);
