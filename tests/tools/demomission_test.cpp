// The demo campaign's ground: the field files, part libraries and mission libraries load through
// the game's own loaders, the map pictures fit their terrain, and the missions' forces stand where
// they may.
#include "demomission.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <set>
#include <utility>
#include <string>

#include "demobattle.h"
#include "democampaign.h"
#include "fcflib.h"
#include "gamefeld.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "libtest.h"
#include "map.h"
#include "display.h"
#include "szenario.h"
#include "testsupport.h"
#include "unittype.h"

namespace {

auto* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

class DemoMissionTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new testsupport::TempDir;
        ASSERT_EQ(0, DEMO_WriteCampaign(s_dir->path()));
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        char buffer[PATH_MAX];
        ASSERT_NE(nullptr, getcwd(buffer, sizeof buffer));
        m_oldDir = buffer;
        ASSERT_EQ(0, chdir(s_dir->path().c_str()));
        plat::SetDisplay555(false);
        GFXSYS_Flag565 = 1;
        sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
        ASSERT_NE(nullptr, sys);
    }
    void TearDown() override
    {
        GFXSYS_Remove(sys);
        ASSERT_EQ(0, chdir(m_oldDir.c_str()));
    }

    static std::string Name(int16_t number, const char* ext)
    {
        char name[32];
        std::snprintf(name, sizeof name, "map\\mis%03d%s", number, ext);
        return name;
    }

    static testsupport::TempDir* s_dir;
    std::string m_oldDir;
    GfxSystem* sys = nullptr;
};
testsupport::TempDir* DemoMissionTest::s_dir = nullptr;

// Every picture of the library: the size given, and no pixel of colour 0 (the key of keyed
// libraries would punch holes into the ground).
void ExpectOpaquePictures(FCFLIB_GFXOBJ& lib, int32_t count, int w, int h, const std::string& name)
{
    for (int32_t i = 0; i < count; ++i) {
        GFXOBJ16_SURFACE* pic = lib.GetObject(i);
        ASSERT_NE(nullptr, pic) << name << " " << i;
        ASSERT_EQ(w, pic->W()) << name << " " << i;
        ASSERT_EQ(h, pic->H()) << name << " " << i;
        ASSERT_TRUE(pic->BeginDraw());
        int zeros = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) zeros += pic->ReadPixel(int16_t(x), int16_t(y)) == 0;
        pic->EndDraw();
        EXPECT_EQ(0, zeros) << name << " " << i;
    }
    EXPECT_EQ(nullptr, lib.GetObject(count)) << name;
}

TEST_F(DemoMissionTest, CampaignMapLoadsAsTheMapScreenDrawsIt)
{
    MAP_BASE map(DEMO_CAMPAIGN_TILES, DEMO_CAMPAIGN_TILES, 0, 0);
    ASSERT_TRUE(map.IsInitialised());
    ASSERT_EQ(0, map.LoadPartLib("map\\sze100.bcf"));
    ExpectOpaquePictures(*map.GetPartLib(), DEMO_CAMPAIGN_TILES * DEMO_CAMPAIGN_TILES, 64, 64, "sze100.bcf");
}

TEST_F(DemoMissionTest, MissionFilesLoadThroughTheGameLoaders)
{
    for (int16_t i = 0; i < DEMO_MISSION_COUNT; ++i) {
        const int16_t number = DEMO_Missions[i];
        SCOPED_TRACE(number);

        GAMEFELD_BASE field(1024, 32, 32);
        ASSERT_EQ(0, field.LoadGamefeld(Name(number, ".map").c_str()));
        EXPECT_EQ(size_t(32 * 32 * 4), testsupport::ReadFile(s_dir->file("map/mis00" + std::to_string(number) + ".map")).size());
        for (int16_t y = 0; y < 32; ++y)
            for (int16_t x = 0; x < 32; ++x)
                ASSERT_EQ(DEMO_GroundTerrain[DEMO_MissionGround(i, x, y)], field.GetCellAt(x, y)->terrain) << x << "," << y;

        // The in-game screen: a 24 x 24 map with default parts over the part library.
        MAP_BASE map(24, 24, 0, 0);
        ASSERT_EQ(0, map.LoadPartLib(Name(number, ".bcf").c_str()));
        ExpectOpaquePictures(*map.GetPartLib(), 24 * 24, 64, 64, Name(number, ".bcf"));
        GFXOBJ16_SURFACE target;
        ASSERT_EQ(0, target.Create(0, 0, 640, 576, GFXSYS_MEM_SYSTEM));
        map.SetTarget(&target);
        map.SetDefaultParts();
        map.DrawVisible();
        // A water cell is drawn blue, any other ground is not.
        ASSERT_TRUE(target.BeginDraw());
        for (int16_t y = 0; y < 12; ++y)
            for (int16_t x = 0; x < 13; ++x) {
                const uint16_t p = target.ReadPixel(int16_t(x * 48 + 24), int16_t(y * 48 + 24));
                const bool blue = (p & 0x1F) * 2 > ((p >> 5) & 0x3F) && (p & 0x1F) > (p >> 11);
                EXPECT_EQ(DEMO_MissionGround(i, x, y) == DEMO_WATER, blue) << x << "," << y;
            }
        target.EndDraw();
        target.Free();

        // The mission library as the in-game screen loads it; picture 0 is the minimap.
        FCFLIB_GFXOBJ lib;
        ASSERT_EQ(0, lib.Load(Name(number, ".lib").c_str(), 9));
        // Element 0 the in-game minimap, element 1 the campaign map's picture of the mission.
        ExpectOpaquePictures(lib, 2, DEMO_MINIMAP_PIXELS, DEMO_MINIMAP_PIXELS, Name(number, ".lib"));
    }
}

// Every unit and item the mission puts on the field stands on ground its type may enter; the
// missions' grounds differ.
TEST_F(DemoMissionTest, ForcesStandOnOpenGroundAndMissionsDiffer)
{
    int water[DEMO_MISSION_COUNT] = {}, rock[DEMO_MISSION_COUNT] = {}, forest[DEMO_MISSION_COUNT] = {};
    for (int16_t i = 0; i < DEMO_MISSION_COUNT; ++i) {
        SZENARIO_BASE base;
        ASSERT_EQ(0, base.LoadMission(DEMO_Missions[i]));
        GAMEFELD_BASE field(1024, 32, 32);
        ASSERT_EQ(0, field.LoadGamefeld(Name(DEMO_Missions[i], ".map").c_str()));
        const MISSION_HEADER& h = *base.GetMissionHeader();
        for (int p = 0; p < int(SZENARIO_PLAYERS); ++p)
            for (int k = 0; k < h.unitCount[p]; ++k) {
                const MISSION_UNIT_RECORD& u = h.units[p][k];
                if (u.cellX < 0 || u.cellX >= 32 || u.cellY < 0 || u.cellY >= 32) continue;
                const uint32_t mask = UNITINFO_Get(u.type) ? UNITINFO_Get(u.type)->field.terrainMask : 0u;
                if (mask == 0) continue;  // aircraft
                EXPECT_NE(0u, field.GetCellAt(u.cellX, u.cellY)->terrain & mask)
                    << "mission " << DEMO_Missions[i] << " unit " << u.tag;
            }
        for (int k = 0; k < h.itemCount; ++k) {
            if (h.items[k].onMap) {
                EXPECT_NE(0u, field.GetCellAt(h.items[k].cellX, h.items[k].cellY)->terrain & 0x1818)
                    << "mission " << DEMO_Missions[i] << " item " << h.items[k].tag;
            }
        }
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                water[i] += DEMO_MissionGround(i, x, y) == DEMO_WATER;
                rock[i] += DEMO_MissionGround(i, x, y) == DEMO_ROCK;
                forest[i] += DEMO_MissionGround(i, x, y) == DEMO_FOREST;
            }
    }
    // The pass is mountains without water, the harbour lies at the sea, the fortress in woods.
    EXPECT_EQ(0, water[0]);
    EXPECT_GT(rock[0], 200);
    EXPECT_GT(water[1], 150);
    EXPECT_GT(forest[2], forest[0]);
    EXPECT_GT(forest[2], forest[1]);
}

// The battlefield libraries load as the game loads them (flags 9); units and items are keyed on
// colour 0 around a drawing, icons and stock cells are opaque, and a unit turned to another compass
// point shows another picture.
TEST_F(DemoMissionTest, BattlefieldPicturesLoadAndAreKeyed)
{
    const std::string unitName = s_dir->file("unit.bcf"), iconName = s_dir->file("uniticon.bcf"),
                      itemName = s_dir->file("item.bcf");
    ASSERT_EQ(0, DEMO_WriteUnitPictures(unitName.c_str()));
    ASSERT_EQ(0, DEMO_WriteUnitIcons(iconName.c_str()));
    ASSERT_EQ(0, DEMO_WriteItemPictures(itemName.c_str()));

    struct Case {
        const std::string* file;
        int32_t index, w, h;
        bool keyed;   // colour 0 in the corner, a drawing in the middle
    };
    const Case cases[] = {
        {&unitName, 2 * 8 + 0, 48, 48, true},    // a tank facing north
        {&unitName, 1 * 8 + 2, 48, 48, true},    // a truck facing east
        {&unitName, 24 * 8 + 4, 48, 96, true},   // the two-cell installation
        {&unitName, 180 + 31 * 2 + 1, 64, 64, true},  // the helicopter's second frame
        {&unitName, 180 + 33 * 2, 64, 64, true},      // the last aircraft
        {&iconName, 5, DEMO_ICON_PIXELS, DEMO_ICON_PIXELS, false},
        {&itemName, 2, 48, 48, true},            // fuel on the map
        {&itemName, 3, 48, 48, true},            // ammunition
        {&itemName, 53, 48, 48, true},           // an item not seen
        {&itemName, 79 + 10, DEMO_ICON_PIXELS, DEMO_ICON_PIXELS, false},  // the weapon in stock
    };
    for (const std::string* file : {&unitName, &iconName, &itemName}) {
        FCFLIB_GFXOBJ lib;
        ASSERT_EQ(0, lib.Load(file->c_str(), 9)) << *file;
        const int32_t count = file == &unitName ? DEMO_UNIT_PICTURES
                              : file == &iconName ? DEMO_UNITICON_PICTURES
                                                  : DEMO_ITEM_PICTURES;
        EXPECT_NE(nullptr, lib.GetObject(count - 1)) << *file;
        EXPECT_EQ(nullptr, lib.GetObject(count)) << *file;
        for (const Case& c : cases) {
            if (c.file != file) continue;
            SCOPED_TRACE(c.index);
            GFXOBJ16_SURFACE* pic = lib.GetObject(c.index);
            ASSERT_NE(nullptr, pic);
            EXPECT_EQ(c.w, pic->W());
            EXPECT_EQ(c.h, pic->H());
            ASSERT_TRUE(pic->BeginDraw());
            EXPECT_EQ(c.keyed, pic->ReadPixel(0, 0) == 0);
            EXPECT_NE(0, pic->ReadPixel(int16_t(c.w / 2), int16_t(c.h / 2)));
            pic->EndDraw();
        }
        if (file == &unitName) {
            // North and east of the tank differ.
            GFXOBJ16_SURFACE* north = lib.GetObject(2 * 8);
            GFXOBJ16_SURFACE* east = lib.GetObject(2 * 8 + 2);
            ASSERT_TRUE(north->BeginDraw());
            ASSERT_TRUE(east->BeginDraw());
            int differ = 0;
            for (int16_t y = 0; y < 48; ++y)
                for (int16_t x = 0; x < 48; ++x) differ += north->ReadPixel(x, y) != east->ReadPixel(x, y);
            east->EndDraw();
            north->EndDraw();
            EXPECT_GT(differ, 200);
        }
    }
}

// Every equipment type (the items a stock holds) has a picture of its own, in the stock grid and on
// the map: no two types draw alike.
TEST_F(DemoMissionTest, EveryEquipmentTypeHasAPictureOfItsOwn)
{
    for (int32_t first : {0, 79}) {
        SCOPED_TRACE(first == 0 ? "on the map" : "in the stock grid");
        std::vector<std::vector<uint16_t>> seen;
        for (int32_t type = 1; type <= DEMO_LAST_EQUIPMENT; ++type) {
            GFXOBJ16_MEMORY picture;
            ASSERT_EQ(0, DEMO_DrawItemPicture(&picture, first + type));
            std::vector<uint16_t> pixels;
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x)
                    pixels.push_back(*GFXSYS_PixelAddress16(picture.GetPixels(), x, y, picture.GetPitch()));
            for (size_t other = 0; other < seen.size(); ++other)
                EXPECT_NE(seen[other], pixels) << "types " << other + 1 << " and " << type;
            seen.push_back(pixels);
        }
    }
}

// A network game plays the mission whose number is the chosen map (1 to 6): each has its files,
// and each start row a network player can get (its place in the turn order, seven players) has a
// start cell for every unit of three kits, on ground wheels may enter, no two alike and none where
// the mission puts a unit or an item. The campaign's player keeps its start cells.
TEST_F(DemoMissionTest, EveryNetworkMapHasItsMissionAndStartCellsForSevenPlayers)
{
    for (int16_t map = 1; map <= 6; ++map) {
        SCOPED_TRACE(map);
        SZENARIO_BASE base;
        ASSERT_EQ(0, base.LoadMission(map));
        GAMEFELD_BASE field(1024, 32, 32);
        ASSERT_EQ(0, field.LoadGamefeld(Name(map, ".map").c_str()));
        MAP_BASE view(24, 24, 0, 0);
        ASSERT_EQ(0, view.LoadPartLib(Name(map, ".bcf").c_str()));
        FCFLIB_GFXOBJ lib;
        ASSERT_EQ(0, lib.Load(Name(map, ".lib").c_str(), 9));
        ASSERT_NE(nullptr, lib.GetObject(0));

        const MISSION_HEADER& h = *base.GetMissionHeader();
        std::set<std::pair<int, int>> taken;
        for (int p = 0; p < int(SZENARIO_PLAYERS); ++p)
            for (int k = 0; k < h.unitCount[p]; ++k)
                if (h.units[p][k].cellX >= 0 && h.units[p][k].cellY >= 0)
                    taken.insert({h.units[p][k].cellX, h.units[p][k].cellY});
        for (int k = 0; k < h.itemCount; ++k)
            if (h.items[k].onMap) taken.insert({h.items[k].cellX, h.items[k].cellY});
        for (int row = 0; row < 7; ++row)
            for (int slot = 0; slot < 3 * int(KIT_SIZE); ++slot) {
                const int x = h.startX[row][slot], y = h.startY[row][slot];
                ASSERT_TRUE(x >= 0 && y >= 0 && x < 32 && y < 32) << row << "/" << slot;
                EXPECT_NE(0u, field.GetCellAt(int16_t(x), int16_t(y))->terrain & 0x1818u) << row << "/" << slot;
                EXPECT_TRUE(taken.insert({x, y}).second) << row << "/" << slot << " at " << x << "," << y;
            }
        // The campaign places its player on row 0.
        for (int s = 0; s < int(DEMO_CAMPAIGN_START_SLOTS); ++s) {
            EXPECT_EQ(5 + s % 2, h.startX[0][s]);
            EXPECT_EQ(9 + s, h.startY[0][s]);
        }
    }
}

}  // namespace
