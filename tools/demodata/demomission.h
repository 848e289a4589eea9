#pragma once
// The ground of the demo campaign: for each mission its field file "map\misNNN.map" (the terrain
// of 32 x 32 cells), its part library "map\misNNN.bcf" (the 1536 x 1536 map picture cut into
// 24 x 24 tiles of 64 pixels in row order, as the in-game map draws it with default parts) and
// its mission library "map\misNNN.lib" (picture 0: the 96 x 96 minimap); and the campaign map's
// part library "map\sze100.bcf" (an 832 x 832 picture cut into 13 x 13 tiles). Each mission
// picture is painted from its own terrain, 48 pixels a cell, so what the player sees is what the
// units may enter.
#include <cstdint>
#include <string>

#include "gfxobj16.h"

enum : int32_t {
    DEMO_FIELD_SIZE = 32,        // cells across and down
    DEMO_CELL_PIXELS = 48,
    DEMO_MISSION_TILES = 24,     // map tiles across and down
    DEMO_CAMPAIGN_TILES = 13,
    DEMO_TILE_PIXELS = 64,
    DEMO_MINIMAP_PIXELS = 96,
};

// Kinds of ground and the terrain bits they give a cell. Wheeled units (mask 0x1818) drive on
// grass and road; tracked units also cross forest and rough rock; water is open to none.
enum DEMO_GROUND : int32_t { DEMO_GRASS = 0, DEMO_ROAD, DEMO_WATER, DEMO_FOREST, DEMO_ROCK, DEMO_GROUND_KINDS };
extern const uint32_t DEMO_GroundTerrain[DEMO_GROUND_KINDS];

// The ground of the cell (x, y) of the mission of the index (0 .. DEMO_MISSION_COUNT - 1);
// DEMO_GRASS outside. Cells where the mission puts a unit or an item are never water or rock.
DEMO_GROUND DEMO_MissionGround(int16_t index, int32_t x, int32_t y);

// The ground as drawn before the places of the mission's units, items and campaign start slots
// were opened; the network start slots are chosen where this is already grass or road.
DEMO_GROUND DEMO_RawMissionGround(int16_t index, int32_t x, int32_t y);

// Paints a ground square of the kind with its top-left at (x, y); `seed` varies the texture.
void DEMO_PaintGround(GFXOBJ16_MEMORY* picture, DEMO_GROUND kind, int32_t x, int32_t y, int32_t size, uint32_t seed);

// The mission's whole map picture (1536 x 1536) and its minimap (96 x 96). 0 or -1.
int16_t DEMO_DrawMissionMap(GFXOBJ16_MEMORY* picture, int16_t index);
int16_t DEMO_DrawMinimap(GFXOBJ16_MEMORY* picture, int16_t index);
// The campaign map (832 x 832). 0 or -1.
int16_t DEMO_DrawCampaignMap(GFXOBJ16_MEMORY* picture);

// Writes "map\sze100.bcf" and each mission's ".map", ".bcf" and ".lib" below the directory (whose
// folder "map" must exist). 0, or -1 after a log line naming the file.
int16_t DEMO_WriteMissionGround(const std::string& directory);
