/*
 * Builds the ground of the demo missions and of the campaign map and writes their files: per
 * mission a terrain field (.map), a tiled map picture (.bcf) and a minimap library (.lib), plus
 * the tiled campaign picture. RawGround picks a ground kind per cell from the mission's layout and
 * a fixed hash. MissionGround caches that grid per mission after opening the cells around units,
 * map items and campaign start cells. DEMO_PaintGround turns a kind into textured pixels, and
 * DEMO_WriteMissionGround drives everything, stopping with a log line at the first file that
 * fails.
 */
#include "demomission.h"

#include <cstdlib>
#include <vector>

#include "democampaign.h"
#include "demodata.h"
#include "demopic.h"
#include "fcfwrite.h"
#include "gamefeld.h"
#include "gfxsys.h"
#include "logsys.h"
#include "szenario.h"

// Indexed by DEMO_GROUND, in the same kind order as the colour tables of DEMO_PaintGround and
// DEMO_DrawMinimap; the values become each cell's terrain in the .map files.
const uint32_t DEMO_GroundTerrain[DEMO_GROUND_KINDS] = {
    0x0008,  // grass
    0x0010,  // road
    0x4000,  // water
    0x0020,  // forest
    0x0200,  // rock
};

namespace {

struct Rgb {
    int r, g, b;
};

// Never pure black: colour 0 is the key of the libraries that are keyed.
uint16_t Pixel(Rgb c)
{
    // Channels are clamped first because Shade can push them outside 0 .. 255.
    auto clamp = [](int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
    const uint16_t p = DEMO_Rgb565(clamp(c.r), clamp(c.g), clamp(c.b));
    return p == 0 ? DEMO_Rgb565(8, 8, 8) : p;
}

Rgb Shade(Rgb c, int d) { return {c.r + d, c.g + d, c.b + d}; }

// A fixed hash, so the pictures are the same on every run.
uint32_t Hash(uint32_t a, uint32_t b, uint32_t c)
{
    // Wrapping unsigned arithmetic makes the value depend only on the three inputs. The shifts
    // fold high bits into the low ones that callers read with % and >>.
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

class Canvas {
public:
    explicit Canvas(GFXOBJ16_MEMORY* p) : m_pixels(p->GetPixels()), m_pitch(p->GetPitch()), m_w(p->W()), m_h(p->H()) {}
    void Put(int x, int y, uint16_t c)
    {
        // Put clips to the picture; Get does not.
        if (x >= 0 && y >= 0 && x < m_w && y < m_h) *GFXSYS_PixelAddress16(m_pixels, x, y, m_pitch) = c;
    }
    uint16_t Get(int x, int y) const { return *GFXSYS_PixelAddress16(m_pixels, x, y, m_pitch); }
    // A filled disc clipped to the square (cx0, cy0, size).
    void Disc(int cx, int cy, int r, uint16_t c, int x0, int y0, int size)
    {
        // The square test keeps a crown or boulder inside its own ground cell.
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r && x >= x0 && y >= y0 && x < x0 + size &&
                    y < y0 + size)
                    Put(x, y, c);
    }

private:
    uint16_t* m_pixels;
    uint16_t m_pitch;
    int m_w, m_h;
};

// ---- the missions' ground -------------------------------------------------------------------------

// The mission whose ground and look a mission takes: the second campaign's mission (index 6)
// plays in the harbour of mission 2.
int16_t GroundIndex(int16_t index) { return index == 6 ? 1 : index; }

DEMO_GROUND RawGround(int16_t index, int x, int y)
{
    // Mission 6 shares mission 1's layout and noise.
    index = GroundIndex(index);
    const uint32_t noise = Hash(static_cast<uint32_t>(index), static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    switch (index) {
    case 0: {
        // Nordpass: mountains north and south, the pass road between them, woods on the slopes.
        const int north = 6 + static_cast<int>(noise % 3);
        // Per cell, the north edge falls on row 6, 7 or 8 and the south edge on 22, 23 or 24. Rows
        // 12 and 13 are tested first and are always road.
        const int south = 24 - static_cast<int>((noise >> 4) % 3);
        if (y == 12 || y == 13) return DEMO_ROAD;
        if (y < north || y > south) return DEMO_ROCK;
        // Cells on an edge row turn to forest when bit 8 of the noise is clear.
        if ((y == north || y == south) && (noise >> 8) % 2 == 0) return DEMO_FOREST;
        if (x > 3 && x < 9 && y > 16 && y < 22) return DEMO_FOREST;
        return DEMO_GRASS;
    }
    case 1: {
        // Alter Hafen: the sea in the west with a harbour basin, the quay road along it and a road
        // inland.
        const int coast = 5 + static_cast<int>(noise % 2);
        if (x < coast) return DEMO_WATER;
        if (x == 7 || x == 8) return DEMO_ROAD;
        // Road columns 7 and 8 take precedence over the basin, so water stays at x 6 and 9 .. 11
        // in rows 9 .. 12.
        if (x >= 6 && x < 12 && y >= 9 && y < 13) return DEMO_WATER;  // the basin
        if (y == 16 && x > 8) return DEMO_ROAD;
        if (x > 26 && y < 6) return DEMO_FOREST;
        return DEMO_GRASS;
    }
    case 2: {
        // Festung Hohenfels: deep forest, a river from north to south with a bridge, and the rock
        // the fortress stands on in the east.
        const int river = 10 + y / 4;
        // Row 16 is tested before the river and forms the bridge; there the river would be at x =
        // 10 + 16 / 4 = 14 and 15.
        if (y == 16 && x >= 3) return DEMO_ROAD;
        if (x == river || x == river + 1) return DEMO_WATER;
        if (x >= 25 && (y < 5 || y > 27)) return DEMO_ROCK;
        if (x >= 29) return DEMO_ROCK;
        if (noise % 5 < 2) return DEMO_FOREST;
        return DEMO_GRASS;
    }
    case 3: {
        // Zwei Brücken: a river from west to east with a bridge in the west and one in the east,
        // the road across both, woods here and there.
        if ((x == 8 || x == 23) && y >= 10 && y <= 21) return DEMO_ROAD;
        // The road columns 8 and 23 are tested first, so they become the bridges over water rows
        // 15 and 16.
        if (y == 15 || y == 16) return DEMO_WATER;
        if (noise % 9 == 0) return DEMO_FOREST;
        return DEMO_GRASS;
    }
    case 4: {
        // Seenland: three lakes around a meadow, a road through it from west to east.
        auto lake = [x, y](int cx, int cy, int r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
        // The lakes cover rows 6 .. 12 and 20 .. 26, so road row 16 never meets water.
        if (lake(10, 9, 3) || lake(22, 9, 3) || lake(16, 23, 3)) return DEMO_WATER;
        if (y == 16) return DEMO_ROAD;
        if (noise % 11 == 0) return DEMO_FOREST;
        return DEMO_GRASS;
    }
    default: {
        // Felsplateau: scattered rocks and woods, two ridges with a saddle in the middle.
        if ((x == 10 || x == 21) && y >= 6 && y <= 25 && (y < 14 || y > 17)) return DEMO_ROCK;
        // The ridges leave rows 14 .. 17 open as the saddle. This default also serves index 5 and
        // any other index without its own case.
        if (noise % 13 == 0) return DEMO_ROCK;
        if (noise % 7 == 0) return DEMO_FOREST;
        return DEMO_GRASS;
    }
    }
}

struct Ground {
    DEMO_GROUND cells[DEMO_FIELD_SIZE][DEMO_FIELD_SIZE];
};

// The ground of a mission with every place of a unit, an item or a start slot (and its
// neighbours, for units that take two cells) open to wheels.
const Ground& MissionGround(int16_t index)
{
    // Built on the first call per mission and cached; later calls skip the opening below. The
    // caller must range-check index.
    static Ground grounds[DEMO_MISSION_COUNT];
    static bool made[DEMO_MISSION_COUNT] = {};
    Ground& g = grounds[index];
    if (made[index]) return g;
    for (int y = 0; y < DEMO_FIELD_SIZE; ++y)
        for (int x = 0; x < DEMO_FIELD_SIZE; ++x) g.cells[y][x] = RawGround(index, x, y);
    static MISSION_HEADER header;
    // If the header cannot be made, the raw ground is cached as it is.
    if (DEMO_MakeMissionHeader(index, &header) == 0) {
        auto open = [&g](int cx, int cy) {
            // Water, forest and rock in the 3 x 3 block around the cell become grass, clipped to
            // the field; road stays road.
            for (int y = cy - 1; y <= cy + 1; ++y)
                for (int x = cx - 1; x <= cx + 1; ++x)
                    if (x >= 0 && y >= 0 && x < DEMO_FIELD_SIZE && y < DEMO_FIELD_SIZE &&
                        g.cells[y][x] != DEMO_ROAD && g.cells[y][x] != DEMO_GRASS)
                        g.cells[y][x] = DEMO_GRASS;
        };
        for (int p = 0; p < int(SZENARIO_PLAYERS); ++p) {
            for (int k = 0; k < header.unitCount[p] && k < int(MISSION_MAX_UNITS); ++k)
                open(header.units[p][k].cellX, header.units[p][k].cellY);
            // The campaign's start cells; the others are taken on open ground only (democampaign.cpp).
            for (int16_t s = 0; p < 2 && s < int16_t(DEMO_CAMPAIGN_START_SLOTS); ++s) {
                int16_t x = 0, y = 0;
                DEMO_CampaignStartCell(static_cast<int16_t>(p), s, &x, &y);
                open(x, y);
            }
        }
        // Only items placed on the map open ground; as for units, counts above the array sizes are
        // ignored.
        for (int k = 0; k < header.itemCount && k < int(MISSION_MAX_ITEMS); ++k)
            if (header.items[k].onMap) open(header.items[k].cellX, header.items[k].cellY);
    }
    made[index] = true;
    return g;
}

DEMO_GROUND CampaignGround(int x, int y)
{
    // 26 x 26 squares of 32 pixels: sea in the south-east, mountains in the north, woods between.
    const uint32_t noise = Hash(100, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    // Water lies past the diagonal x + y = 38 or 39; for example, square (20, 20) gives 40.
    if (x + y > 38 + static_cast<int>(noise % 2) && !(x < 17 && y < 12)) return DEMO_WATER;
    if (y < 4 + static_cast<int>(noise % 2) && x > 3) return DEMO_ROCK;
    // Forest on about one square in seven, and on every square with x < 5 and y > 16.
    if (noise % 7 == 0 || (x < 5 && y > 16)) return DEMO_FOREST;
    return DEMO_GRASS;
}

int16_t CutAndWrite(const std::string& path, const GFXOBJ16_MEMORY& whole, int tiles)
{
    // Piece (tx, ty) goes to index ty * tiles + tx. `parts` is never resized and outlives
    // FCF_WriteBCF, so the block pointers stay valid. Since Get does not clip, `whole` must be at
    // least tiles * DEMO_TILE_PIXELS square.
    std::vector<GFXOBJ16_MEMORY> parts(static_cast<size_t>(tiles * tiles));
    std::vector<FCF_BLOCK> blocks;
    // Canvas takes a non-const picture; `from` is only read.
    GFXOBJ16_MEMORY& src = const_cast<GFXOBJ16_MEMORY&>(whole);
    Canvas from(&src);
    for (int ty = 0; ty < tiles; ++ty)
        for (int tx = 0; tx < tiles; ++tx) {
            GFXOBJ16_MEMORY& part = parts[static_cast<size_t>(ty * tiles + tx)];
            if (part.Create(0, 0, DEMO_TILE_PIXELS, DEMO_TILE_PIXELS) != 0) return -1;
            Canvas to(&part);
            for (int y = 0; y < DEMO_TILE_PIXELS; ++y)
                for (int x = 0; x < DEMO_TILE_PIXELS; ++x)
                    to.Put(x, y, from.Get(tx * DEMO_TILE_PIXELS + x, ty * DEMO_TILE_PIXELS + y));
            blocks.push_back({part.GetBuffer(), GFXSYS_PictureBytes(part.GetBuffer())});
        }
    return FCF_WriteBCF(path.c_str(), blocks.data(), static_cast<int32_t>(blocks.size()));
}

std::string MissionFile(int16_t number, const char* ext)
{
    char name[32];
    // Number 7 with ".map" gives map\mis007.map.
    std::snprintf(name, sizeof name, "map\\mis%03d%s", number, ext);
    return name;
}

}  // namespace

DEMO_GROUND DEMO_RawMissionGround(int16_t index, int32_t x, int32_t y)
{
    // An out-of-range mission or cell gives grass. The result is the layout before the cells
    // around units, items and start cells are opened.
    if (index < 0 || index >= DEMO_MISSION_COUNT || x < 0 || y < 0 || x >= DEMO_FIELD_SIZE || y >= DEMO_FIELD_SIZE)
        return DEMO_GRASS;
    return RawGround(index, x, y);
}

DEMO_GROUND DEMO_MissionGround(int16_t index, int32_t x, int32_t y)
{
    // This range rule also covers minimap pixels whose cell lands past the field.
    if (index < 0 || index >= DEMO_MISSION_COUNT || x < 0 || y < 0 || x >= DEMO_FIELD_SIZE || y >= DEMO_FIELD_SIZE)
        return DEMO_GRASS;
    return MissionGround(index).cells[y][x];
}

void DEMO_PaintGround(GFXOBJ16_MEMORY* picture, DEMO_GROUND kind, int32_t x0, int32_t y0, int32_t size, uint32_t seed)
{
    Canvas c(picture);
    static const Rgb base[DEMO_GROUND_KINDS] = {
        {74, 128, 52}, {156, 138, 104}, {38, 84, 158}, {40, 82, 36}, {124, 118, 110}};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Noise from the absolute pixel position lets neighbouring cells of one seed join
            // without a seam. d runs -8 .. 8 unless water or road override it.
            const uint32_t n = Hash(seed, static_cast<uint32_t>(x0 + x), static_cast<uint32_t>(y0 + y));
            int d = static_cast<int>(n % 17) - 8;
            if (kind == DEMO_WATER) {
                // Short light wave strokes.
                const int wy = (y0 + y + static_cast<int>((x0 + x) / 12) * 3) % 9;
                d = (wy == 0 && (x0 + x) % 12 < 7) ? 40 : static_cast<int>(n % 7) - 3;
            } else if (kind == DEMO_ROAD) {
                d = static_cast<int>(n % 25) - 12;
            }
            c.Put(x0 + x, y0 + y, Pixel(Shade(base[kind], d)));
        }
    if (kind == DEMO_GRASS) {
        // Darker tufts.
        for (int k = 0; k < size / 6; ++k) {
            // size / 6 tufts, 5 at size 32, each three pixels with the middle one a row higher.
            const uint32_t n = Hash(seed + 7, static_cast<uint32_t>(x0 + k), static_cast<uint32_t>(y0));
            const int tx = x0 + static_cast<int>(n % static_cast<uint32_t>(size));
            const int ty = y0 + static_cast<int>((n >> 8) % static_cast<uint32_t>(size));
            for (int i = 0; i < 3; ++i) c.Put(tx + i - 1, ty - (i == 1 ? 2 : 1), Pixel({46, 98, 34}));
        }
    } else if (kind == DEMO_FOREST) {
        // Tree crowns seen from above: a dark shadow, the crown and a lit side.
        const int r = size / 5;
        // Four crowns on a 2 x 2 grid, each moved up to 2 pixels; at size 32, r = 6 and the
        // centres lie near x0 + 8 and x0 + 24. Shadow, crown and lit patch follow in that order,
        // each drawn over the last.
        const int step = size / 2;
        for (int gy = 0; gy < 2; ++gy)
            for (int gx = 0; gx < 2; ++gx) {
                const uint32_t n = Hash(seed + 3, static_cast<uint32_t>(x0 + gx), static_cast<uint32_t>(y0 + gy));
                const int cx = x0 + gx * step + step / 2 + static_cast<int>(n % 5) - 2;
                const int cy = y0 + gy * step + step / 2 + static_cast<int>((n >> 4) % 5) - 2;
                c.Disc(cx + 2, cy + 3, r, Pixel({18, 40, 16}), x0, y0, size);
                c.Disc(cx, cy, r, Pixel({34, 108, 38}), x0, y0, size);
                c.Disc(cx - r / 3, cy - r / 3, r / 2, Pixel({70, 150, 62}), x0, y0, size);
            }
    } else if (kind == DEMO_ROCK) {
        // Boulders with a lit top-left and a crack.
        const int r = size / 4;
        for (int k = 0; k < 3; ++k) {
            const uint32_t n = Hash(seed + 11, static_cast<uint32_t>(x0 + k), static_cast<uint32_t>(y0));
            // Centres keep r pixels from the edges: at size 32, r = 8 and cx runs x0 + 8 .. x0 +
            // 23.
            const int cx = x0 + r + static_cast<int>(n % static_cast<uint32_t>(size - 2 * r));
            const int cy = y0 + r + static_cast<int>((n >> 8) % static_cast<uint32_t>(size - 2 * r));
            c.Disc(cx + 2, cy + 2, r, Pixel({70, 66, 62}), x0, y0, size);
            c.Disc(cx, cy, r, Pixel({150, 144, 136}), x0, y0, size);
            c.Disc(cx - r / 3, cy - r / 3, r / 2, Pixel({190, 186, 178}), x0, y0, size);
            for (int i = 0; i < r; ++i) c.Put(cx - r / 2 + i, cy + (i % 3) - 1, Pixel({90, 86, 80}));
        }
    }
}

int16_t DEMO_DrawMissionMap(GFXOBJ16_MEMORY* picture, int16_t index)
{
    if (index < 0 || index >= DEMO_MISSION_COUNT) return -1;
    // The seed comes from GroundIndex, so mission 6 gets mission 1's texture over its own opened
    // cells.
    const int side = DEMO_MISSION_TILES * DEMO_TILE_PIXELS;
    if (picture->Create(0, 0, static_cast<uint16_t>(side), static_cast<uint16_t>(side)) != 0) return -1;
    for (int y = 0; y < DEMO_FIELD_SIZE; ++y)
        for (int x = 0; x < DEMO_FIELD_SIZE; ++x)
            DEMO_PaintGround(picture, DEMO_MissionGround(index, x, y), x * DEMO_CELL_PIXELS, y * DEMO_CELL_PIXELS,
                             DEMO_CELL_PIXELS, static_cast<uint32_t>(GroundIndex(index)));
    return 0;
}

int16_t DEMO_DrawMinimap(GFXOBJ16_MEMORY* picture, int16_t index)
{
    if (index < 0 || index >= DEMO_MISSION_COUNT) return -1;
    if (picture->Create(0, 0, DEMO_MINIMAP_PIXELS, DEMO_MINIMAP_PIXELS) != 0) return -1;
    static const Rgb flat[DEMO_GROUND_KINDS] = {{80, 136, 56}, {170, 150, 110}, {40, 90, 170}, {30, 80, 30}, {130, 124, 116}};
    Canvas c(picture);
    // k pixels per cell.
    const int k = DEMO_MINIMAP_PIXELS / DEMO_FIELD_SIZE;
    for (int y = 0; y < DEMO_MINIMAP_PIXELS; ++y)
        for (int x = 0; x < DEMO_MINIMAP_PIXELS; ++x) c.Put(x, y, Pixel(flat[DEMO_MissionGround(index, x / k, y / k)]));
    return 0;
}

int16_t DEMO_DrawCampaignMap(GFXOBJ16_MEMORY* picture)
{
    const int side = DEMO_CAMPAIGN_TILES * DEMO_TILE_PIXELS;
    if (picture->Create(0, 0, static_cast<uint16_t>(side), static_cast<uint16_t>(side)) != 0) return -1;
    const int square = 32;
    for (int y = 0; y < side / square; ++y)
        for (int x = 0; x < side / square; ++x)
            DEMO_PaintGround(picture, CampaignGround(x, y), x * square, y * square, square, 100);
    // Roads between the locations, in the order the campaign opens them.
    SZENARIO_HEADER header;
    DEMO_MakeSzenarioHeader(&header);
    Canvas c(picture);
    for (int i = 0; i + 1 < header.locationCount && i + 1 < int(SZENARIO_MAX_LOCATIONS); ++i) {
        // 44 and 43 are half the 88 x 86 location picture's width and height.
        const int x1 = header.locations[i].x + 44, y1 = header.locations[i].y + 43;
        const int x2 = header.locations[i + 1].x + 44, y2 = header.locations[i + 1].y + 43;
        // steps is the Manhattan distance, so successive points differ by at most one pixel per
        // axis: (0, 0) to (10, 4) gives 14 steps, and s = 7 lands on (5, 2). Equal points divide
        // by 1 instead of 0.
        const int steps = std::abs(x2 - x1) + std::abs(y2 - y1);
        for (int s = 0; s <= steps; ++s) {
            const int x = x1 + (x2 - x1) * s / (steps ? steps : 1), y = y1 + (y2 - y1) * s / (steps ? steps : 1);
            // A plus of arm 3 at each point makes the road 7 pixels wide.
            for (int d = -3; d <= 3; ++d) {
                c.Put(x + d, y, Pixel({160, 140, 100}));
                c.Put(x, y + d, Pixel({160, 140, 100}));
            }
        }
    }
    return 0;
}

int16_t DEMO_WriteMissionGround(const std::string& directory)
{
    // Files already written stay on disk.
    auto fail = [](const std::string& name) {
        LOG_Write(nullptr, LOG_ERROR, "DEMO_WriteMissionGround: Cannot write <%s>.", name.c_str());
        return static_cast<int16_t>(-1);
    };
    {
        GFXOBJ16_MEMORY map;
        const std::string path = DEMO_JoinPath(directory, "map\\sze100.bcf");
        if (DEMO_DrawCampaignMap(&map) != 0 || CutAndWrite(path, map, DEMO_CAMPAIGN_TILES) != 0)
            return fail("map\\sze100.bcf");
    }
    for (int16_t i = 0; i < DEMO_MISSION_COUNT; ++i) {
        const int16_t number = DEMO_Missions[i];
        std::string name = MissionFile(number, ".map");
        // Each cell's terrain comes from the opened ground through DEMO_GroundTerrain.
        GAMEFELD_BASE field(DEMO_FIELD_SIZE * DEMO_FIELD_SIZE, DEMO_FIELD_SIZE, DEMO_FIELD_SIZE);
        if (!field.IsInitialised()) return fail(name);
        for (int y = 0; y < DEMO_FIELD_SIZE; ++y)
            for (int x = 0; x < DEMO_FIELD_SIZE; ++x)
                field.GetCellAt(static_cast<int16_t>(x), static_cast<int16_t>(y))->terrain =
                    DEMO_GroundTerrain[DEMO_MissionGround(i, x, y)];
        if (field.SaveGamefeld(DEMO_JoinPath(directory, name.c_str()).c_str()) != 0) return fail(name);

        name = MissionFile(number, ".bcf");
        {
            GFXOBJ16_MEMORY map;
            if (DEMO_DrawMissionMap(&map, i) != 0 ||
                CutAndWrite(DEMO_JoinPath(directory, name.c_str()), map, DEMO_MISSION_TILES) != 0)
                return fail(name);
        }
        name = MissionFile(number, ".lib");
        GFXOBJ16_MEMORY minimap;
        if (DEMO_DrawMinimap(&minimap, i) != 0) return fail(name);
        // Element 0 is the in-game minimap, element 1 the campaign map's picture of the place's
        // mission; the demo shows the same small map in both.
        const FCF_BLOCK blocks[2] = {{minimap.GetBuffer(), GFXSYS_PictureBytes(minimap.GetBuffer())},
                                     {minimap.GetBuffer(), GFXSYS_PictureBytes(minimap.GetBuffer())}};
        if (FCF_WriteBCF(DEMO_JoinPath(directory, name.c_str()).c_str(), blocks, 2) != 0) return fail(name);
    }
    return 0;
}
