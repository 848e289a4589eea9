#include "ongame.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "action.h"
#include "atmos.h"
#include "battlefield.h"
#include "blmem.h"
#include "clone.h"
#include "display.h"
#include "fcflib.h"
#include "fcfwrite.h"
#include "filectrl.h"
#include "fieldhook.h"
#include "gamefeld.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "gfxtest.h"
#include "globdata.h"
#include "item.h"
#include "itemctrl.h"
#include "kelsnd.h"
#include "libtest.h"
#include "map.h"
#include "objctrl.h"
#include "pfile.h"
#include "ptime.h"
#include "skplayer.h"
#include "soma.h"
#include "sound.h"
#include "szenario.h"
#include "testsupport.h"
#include "timing.h"
#include "unit.h"
#include "unitlist.h"
#include "unitview.h"
#include "womview.h"
#include "ongameaccess.h"

namespace {
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// Counts what the sound options ask of the ambient sound and where the listener goes.
class RecordingAtmos : public ATMOS_BASE {
public:
    RecordingAtmos() : ATMOS_BASE(1) {}
    void UpdateZones(int32_t x, int32_t y) override
    {
        listenerX = x;
        listenerY = y;
    }
    void Start() override { ++starts; }
    void StopAll() override { ++stops; }
    int32_t listenerX = -1;
    int32_t listenerY = -1;
    int starts = 0;
    int stops = 0;
};

// The in-game screen's view services on a stand-in battlefield: eight players, a 32 x 32 game
// field in a 24 x 24 tile map, the view, the object controller and the item control; the current
// directory is a temporary one with a map folder for a mission header.
class ViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        plat::UseTestClock(1000);
        InitDirectionTables();
        TIMING_Randomize(1);
        plat::SetDisplay555(false);
        GFXSYS_Flag565 = 1;
        sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
        ASSERT_NE(nullptr, sys);
        view = new WOM_VIEW_GFX(sys, 4, 0, 0, 640, 576, sys->drawScreen, nullptr);
        map = new MAP(view, 24, 24, 0, 0);
        ctrl = new OBJ_CTRL(view, map);

        GlobalData = &data;
        data.playerCtrl = &players;
        data.itemCtrl = &items;
        data.objCtrl = ctrl;
        data.szenario = &szenario;
        testsupport::AddPlayers(players);
        FieldHooks = FIELD_HOOKS();
        FieldHooks.gamefeld = &field;

        screen = new ONGAME(nullptr, 1, ONGAME_NEW);
        OngameTestAccess::gamefeld(screen) = &field;
        OngameTestAccess::map(screen) = map;
        OngameTestAccess::view(screen) = view;
        OngameTestAccess::atmos(screen) = &atmos;

        char buffer[PATH_MAX];
        ASSERT_NE(nullptr, getcwd(buffer, sizeof buffer));
        oldDir = buffer;
        ASSERT_EQ(0, chdir(tmp.path().c_str()));
        ASSERT_EQ(0, plat::MakeDir("map"));
        data.redraw.ResetFlags();
    }
    void TearDown() override
    {
        OngameTestAccess::gamefeld(screen) = nullptr;
        OngameTestAccess::map(screen) = nullptr;
        OngameTestAccess::view(screen) = nullptr;
        OngameTestAccess::atmos(screen) = nullptr;
        OngameTestAccess::patchLib(screen) = nullptr;
        OngameTestAccess::msgSoundLib(screen) = nullptr;
        delete screen;
        testsupport::RemoveAllItems(&field, &items, ctrl);
        RemoveAllUnits(&players, ctrl);
        ctrl->RemoveAll();
        delete ctrl;
        delete map;
        delete view;
        patchLib.Clear();
        pictures.clear();
        GFXSYS_Remove(sys);
        szenario.FreeMission();
        EXPECT_EQ(0, chdir(oldDir.c_str()));
        FieldHooks = FIELD_HOOKS();
        GlobalData = nullptr;
        GameSound = nullptr;
        plat::UseNullSoundDevice(false);
        plat::UseRealClock();
    }

    SK_PLAYER* Player(int16_t i) { return players.GetPlayer(i); }
    UNIT* AddUnit(int16_t player, int16_t cx, int16_t cy)
    {
        MISSION_UNIT_RECORD r;
        r.used = 1;
        r.type = 1;
        r.cellX = cx;
        r.cellY = cy;
        r.deployed = 1;
        r.startSlot = 0;
        UNIT* unit = CreateUnit(&field, ctrl, Player(player), r, nullptr, 1);
        EXPECT_NE(nullptr, unit);
        return unit;
    }
    ITEM_BASE* AddItem(int16_t cx, int16_t cy)
    {
        MISSION_ITEM_RECORD head;
        head.type = 2;
        head.onMap = 1;
        head.cellX = cx;
        head.cellY = cy;
        ITEM_SAVE_RECORD record;
        MissionItemToSaveRecord(head, &record);
        ITEM_BASE* item = CreateItem(&field, ctrl, &players, record, 1);
        EXPECT_NE(nullptr, item);
        return item;
    }
    void LoadMissionWithSight(int16_t bonus)
    {
        MISSION_HEADER* header = new MISSION_HEADER;
        header->sightBonus = bonus;
        std::string bytes(MISSION_HEADER_SIZE, '\0');
        ASSERT_EQ(0, MissionHeaderWrite(*header, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()));
        delete header;
        testsupport::WriteFile(tmp.file("map/mis001.hdr"), bytes);
        ASSERT_EQ(0, szenario.LoadMission(1));
    }
    std::vector<TIMED_SPRITE*> TimedSprites()
    {
        std::vector<TIMED_SPRITE*> out;
        for (LIST_NODE* n = ctrl->GetList()->GetHead(); n; n = n->GetNext())
            if (auto* t = dynamic_cast<TIMED_SPRITE*>(n)) out.push_back(t);
        return out;
    }

    GfxSystem* sys = nullptr;
    WOM_VIEW_GFX* view = nullptr;
    MAP* map = nullptr;
    OBJ_CTRL* ctrl = nullptr;
    GLOBALDATA_BASE data;
    PLAYER_CTRL players;
    ITEM_CTRL items{512};
    GAMEFELD_BASE field{1024, 32, 32};
    SZENARIO_BASE szenario;
    RecordingAtmos atmos;
    FCFLIB_GFXOBJ patchLib;
    std::vector<std::unique_ptr<GFXOBJ16_SURFACE>> pictures;
    ONGAME* screen = nullptr;
    testsupport::TempDir tmp;
    std::string oldDir;
};

// ---- centring

struct CentreCase {
    int32_t x, y;
    int16_t tileX, tileY, fineX, fineY;
};

TEST_F(ViewTest, CentringKeepsTheWindowOnTheMap)
{
    // A 24 x 24 tile map: the window's tile column runs 0..14, and so does its row.
    const CentreCase cases[] = {
        {768, 768, 7, 8, 64, 64},        // the middle
        {320, 256, 0, 0, 64, 64},        // exactly one window half from the top left
        {319, 255, 0, 0, 0, 0},          // one pixel less: stops at the edge
        {0, 0, 0, 0, 0, 0},
        {1151, 1151, 12, 13, 64, 64},    // one tile before the far edge
        {1152, 1152, 13, 14, 64, 128},   // the bottom edge is reached first (rows count 4 above)
        {1216, 1216, 14, 14, 128, 128},
        {1535, 1535, 14, 14, 128, 128},  // the last map pixel
        {2047, 0, 14, 0, 128, 0},        // beyond the map but inside the accepted square
    };
    for (const CentreCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        map->SetTileScroll(3, 3);
        map->SetOffset(1, 1);
        data.redraw.ResetFlags();
        screen->CenterViewOn(c.x, c.y);
        EXPECT_EQ(c.tileX, map->GetTileScrollX());
        EXPECT_EQ(c.tileY, map->GetTileScrollY());
        EXPECT_EQ(c.fineX, map->GetFineX());
        EXPECT_EQ(c.fineY, map->GetFineY());
        EXPECT_EQ(c.fineX, view->GetViewRect().x);
        EXPECT_EQ(c.fineY, view->GetViewRect().y);
        // The listener stands where the tick's scrolling puts it: fine offset included.
        EXPECT_EQ(c.tileX * 64 + c.fineX + 320, atmos.listenerX);
        EXPECT_EQ(c.tileY * 64 + c.fineY + 288, atmos.listenerY);
        EXPECT_EQ(0xDu, data.redraw.GetFlags() & 0xDu);
    }
}

TEST_F(ViewTest, CentringOnAPointOutsideTheSquareChangesNothing)
{
    const int32_t outside[][2] = {{-1, 100}, {100, -1}, {2048, 100}, {100, 2048}};
    for (const auto& p : outside) {
        SCOPED_TRACE(testing::Message() << p[0] << "," << p[1]);
        map->SetTileScroll(3, 4);
        map->SetOffset(5, 6);
        atmos.listenerX = -1;
        data.redraw.ResetFlags();
        screen->CenterViewOn(p[0], p[1]);
        EXPECT_EQ(3, map->GetTileScrollX());
        EXPECT_EQ(4, map->GetTileScrollY());
        EXPECT_EQ(5, map->GetFineX());
        EXPECT_EQ(6, map->GetFineY());
        EXPECT_EQ(-1, atmos.listenerX);
        EXPECT_EQ(0u, data.redraw.GetFlags());
    }
}

TEST_F(ViewTest, TheFirstGroundUnitIsCentredOn)
{
    UNIT* unit = AddUnit(0, 20, 18);
    ASSERT_NE(nullptr, unit);
    screen->SelectFirstUnit(Player(0));
    EXPECT_EQ(unit->GetView()->GetX() / 64 - 5, map->GetTileScrollX());
    EXPECT_EQ(unit->GetView()->GetY() / 64 - 4, map->GetTileScrollY());

    // A player without units: nothing moves.
    map->SetTileScroll(1, 1);
    screen->SelectFirstUnit(Player(3));
    EXPECT_EQ(1, map->GetTileScrollX());
}

// ---- visibility

TEST_F(ViewTest, OnlyWhatThePlayersGroundUnitsSeeIsShown)
{
    UNIT* own = AddUnit(0, 5, 5);
    UNIT* near = AddUnit(1, 8, 5);       // 3 cells away
    UNIT* edge = AddUnit(1, 13, 5);      // 8 cells away
    UNIT* far = AddUnit(1, 25, 25);
    ITEM_BASE* nearItem = AddItem(6, 7);
    ITEM_BASE* farItem = AddItem(20, 20);
    ASSERT_TRUE(own && near && edge && far && nearItem && farItem);
    Player(0)->SetActive();
    Player(1)->SetActive();
    Player(1)->SetComputer();
    OngameTestAccess::localPlayer(screen) = Player(0);

    // Everything seen before: what the player's units do not see is hidden again.
    for (UNIT* u : {own, near, edge, far}) u->SetFlag10();
    screen->UpdateVisibility(Player(0));
    EXPECT_EQ(1, own->TestFlag8Or10());
    EXPECT_EQ(1, near->TestFlag8Or10());
    EXPECT_EQ(0, edge->TestFlag8Or10());
    EXPECT_EQ(0, far->TestFlag8Or10());
    EXPECT_EQ(1, nearItem->IsSeen());
    EXPECT_EQ(0, farItem->IsSeen());

    // The computer's turn on a station with a local player shows the local player's view.
    screen->UpdateVisibility(Player(1));
    EXPECT_EQ(1, own->TestFlag8Or10());
    EXPECT_EQ(1, near->TestFlag8Or10());
    EXPECT_EQ(0, edge->TestFlag8Or10());
    EXPECT_EQ(0, far->TestFlag8Or10());

    // The mission's sight bonus widens every unit's sight.
    LoadMissionWithSight(2);
    screen->UpdateVisibility(Player(0));
    EXPECT_EQ(1, edge->TestFlag8Or10());
    EXPECT_EQ(0, far->TestFlag8Or10());
}

TEST_F(ViewTest, AComputerTurnWithoutALocalPlayerShowsOnlyWhatItsUnitsReveal)
{
    UNIT* human = AddUnit(0, 5, 5);
    UNIT* computerNear = AddUnit(1, 8, 5);
    UNIT* computerFar = AddUnit(1, 28, 28);
    ASSERT_TRUE(human && computerNear && computerFar);
    Player(1)->SetComputer();
    OngameTestAccess::localPlayer(screen) = nullptr;

    screen->UpdateVisibility(Player(1));
    EXPECT_EQ(1, human->TestFlag8Or10());
    // Its own units are not shown as such: the far one stands where none of them looks.
    EXPECT_EQ(0, computerFar->TestFlag8Or10());
}

// ---- overlays

TEST_F(ViewTest, AGaugeBarShowsTheValueAgainstTheMaximumForTwentyFrames)
{
    screen->ShowGaugeBar(100, 200, 16, 64);
    std::vector<TIMED_SPRITE*> sprites = TimedSprites();
    ASSERT_EQ(1u, sprites.size());
    TIMED_SPRITE* bar = sprites[0];
    EXPECT_EQ(20, bar->GetCount());
    EXPECT_EQ(3, bar->GetLayer());
    EXPECT_EQ(100, bar->GetX());
    EXPECT_EQ(200, bar->GetY());
    GFXOBJ16_SURFACE* picture = bar->GetGfxObj();
    ASSERT_NE(nullptr, picture);
    // The value fills from the right in the transparent colour; the rest is green.
    EXPECT_EQ(0x07E0, testsupport::PixelAt(*picture, 0, 0));
    EXPECT_EQ(0x07E0, testsupport::PixelAt(*picture, 47, 3));
    EXPECT_EQ(0x0000, testsupport::PixelAt(*picture, 48, 0));
    EXPECT_EQ(0x0000, testsupport::PixelAt(*picture, 63, 3));
}

TEST_F(ViewTest, TheWeaponRangeMarkersVanishFromTheNearestCellsOutwards)
{
    ASSERT_EQ(0, static_cast<PTRARY&>(patchLib).Init(8, 0));
    testsupport::AddLibraryPicture(patchLib, pictures, 3, 8, 8, 0xF800);
    OngameTestAccess::patchLib(screen) = &patchLib;
    UNIT* unit = AddUnit(0, 10, 10);
    ASSERT_NE(nullptr, unit);
    const int16_t range = unit->GetAction()->GetWeaponMaxRange();
    ASSERT_GT(range, 0);
    ASSERT_LE(range, 9);

    // A unit the viewer does not see shows nothing.
    unit->ClearFlag10();
    ASSERT_EQ(0, unit->TestFlag8Or10());
    screen->ShowWeaponRange(unit);
    EXPECT_TRUE(TimedSprites().empty());

    unit->SetFlag10();
    data.redraw.ResetFlags();
    screen->ShowWeaponRange(unit);
    std::vector<TIMED_SPRITE*> sprites = TimedSprites();
    ASSERT_EQ(size_t((2 * range + 1) * (2 * range + 1) - 1), sprites.size());
    const int32_t centre = field.CellIndex(10, 10);
    int32_t lastCount = 0;
    for (TIMED_SPRITE* s : sprites) {
        const int32_t cell = field.CellIndex(int16_t(s->GetX() / 48), int16_t(s->GetY() / 48));
        EXPECT_EQ(24, s->GetX() % 48);
        EXPECT_EQ(24, s->GetY() % 48);
        EXPECT_EQ(field.CellDistance(centre, cell) * 5 + 50, s->GetCount());
        EXPECT_GE(s->GetCount(), lastCount);   // in list order: nearest first
        lastCount = s->GetCount();
        EXPECT_NE(s->GetGfxObj(), pictures[0].get());   // each marker owns a copy
    }
    EXPECT_EQ(55, sprites.front()->GetCount());
    EXPECT_EQ(range * 5 + 50, sprites.back()->GetCount());
    EXPECT_NE(0u, data.redraw.GetFlags() & REDRAW_VODS);
}

// ---- sound options

// A message-sound library of `count` samples of 8-bit mono at sfx\msg.bcf of the current directory.
void WriteMessageLibrary(int count)
{
    std::vector<std::vector<uint8_t>> objects;
    std::vector<FCF_BLOCK> blocks;
    for (int i = 0; i < count; ++i) {
        std::vector<uint8_t> image(SOMA_HEADER_SIZE + 2000, uint8_t(0x40 + i));
        SOMA_SOUNDINFO info{8, 1, 11025, 2000};
        SOMA_WriteHeader(image.data(), &info);
        objects.push_back(image);
    }
    for (auto& o : objects) blocks.push_back({o.data(), uint32_t(o.size())});
    ASSERT_EQ(0, plat::MakeDir("sfx"));
    ASSERT_EQ(0, FCF_WriteBCF("sfx\\msg.bcf", blocks.data(), int32_t(blocks.size())));
}

int32_t Volume(SOMA_SAMPLE* sample)
{
    int32_t v = 1;
    if (sample && sample->GetBuffer()) sample->GetBuffer()->GetVolume(&v);
    return v;
}

TEST_F(ViewTest, MessageSoundsPlayOnlyWhileSoundAndTheirOptionAreOn)
{
    plat::UseNullSoundDevice(true);
    SOUND sound(nullptr);
    ASSERT_EQ(1, SOUND_Available);
    GameSound = &sound;
    WriteMessageLibrary(22);
    FILECTRL locator;
    ASSERT_EQ(0, locator.Init());
    ASSERT_EQ(0, locator.SetTable(PrgFileTable, PRGFILE_COUNT));
    data.fileCtrl = &locator;

    // Off at the start: nothing loaded, nothing played. Switching the option on loads the library.
    data.switches[SWITCH_MSGSOUND].SwitchOff();
    screen->PlayMessageSound(10);
    screen->ToggleMessageSounds();
    ASSERT_EQ(1, data.switches[SWITCH_MSGSOUND].IsOn());
    ASSERT_NE(nullptr, OngameTestAccess::msgSoundLib(screen));
    SOMA_SAMPLE* turn = OngameTestAccess::msgSoundLib(screen)->GetObject(10);
    ASSERT_NE(nullptr, turn);
    EXPECT_EQ(0u, turn->IsPlaying());

    screen->PlayMessageSound(10);
    EXPECT_NE(0u, turn->IsPlaying());
    EXPECT_EQ(SOUND_MESSAGE_VOLUME, Volume(turn));
    sound.StopAll();

    // Key S: silent even with the library loaded, until it is pressed again.
    screen->ToggleSound();
    screen->PlayMessageSound(10);
    EXPECT_EQ(0u, turn->IsPlaying());
    screen->ToggleSound();
    screen->PlayMessageSound(10);
    EXPECT_NE(0u, turn->IsPlaying());
    sound.StopAll();

    // A number the library does not hold plays nothing.
    screen->PlayMessageSound(22);
    screen->PlayMessageSound(-1);

    screen->ToggleMessageSounds();
    EXPECT_EQ(nullptr, OngameTestAccess::msgSoundLib(screen));
    data.fileCtrl = nullptr;
}

TEST_F(ViewTest, SwitchingMessageSoundsOffFreesTheLibraryAndAFailedLoadSwitchesBackOff)
{
    SOUND sound(nullptr);
    GameSound = &sound;
    const uint32_t blocks = testsupport::TrackedBlocks();
    OngameTestAccess::msgSoundLib(screen) = KNEW FCFLIB_SNDBUF;
    ASSERT_NE(nullptr, OngameTestAccess::msgSoundLib(screen));
    ASSERT_EQ(1, data.switches[SWITCH_MSGSOUND].IsOn());
    const uint32_t before = plat::GetTickCount();

    screen->ToggleMessageSounds();
    EXPECT_EQ(0, data.switches[SWITCH_MSGSOUND].IsOn());
    EXPECT_EQ(nullptr, OngameTestAccess::msgSoundLib(screen));
    EXPECT_EQ(blocks, testsupport::TrackedBlocks());
    EXPECT_EQ(before + 250, plat::GetTickCount());
    // Silent and harmless without a library.
    screen->PlayMessageSound(10);

    // No data file to load from: the option goes off again.
    screen->ToggleMessageSounds();
    EXPECT_EQ(0, data.switches[SWITCH_MSGSOUND].IsOn());
    EXPECT_EQ(nullptr, OngameTestAccess::msgSoundLib(screen));
    EXPECT_EQ(blocks, testsupport::TrackedBlocks());
}

TEST_F(ViewTest, SoundAndAmbientKeysToggleTheirSwitches)
{
    SOUND sound(nullptr);
    GameSound = &sound;
    const uint32_t before = plat::GetTickCount();

    ASSERT_EQ(1, data.switches[SWITCH_SOUND].IsOn());
    screen->ToggleSound();
    EXPECT_EQ(0, data.switches[SWITCH_SOUND].IsOn());
    EXPECT_EQ(0, sound.IsOn());
    screen->ToggleSound();
    EXPECT_EQ(1, data.switches[SWITCH_SOUND].IsOn());

    ASSERT_EQ(1, data.switches[SWITCH_ATMOS].IsOn());
    screen->ToggleAmbientSound();
    EXPECT_EQ(0, data.switches[SWITCH_ATMOS].IsOn());
    EXPECT_EQ(1, atmos.stops);
    EXPECT_EQ(0, atmos.starts);
    screen->ToggleAmbientSound();
    EXPECT_EQ(1, data.switches[SWITCH_ATMOS].IsOn());
    EXPECT_EQ(1, atmos.starts);
    // Each key waits a quarter second, on the test clock.
    EXPECT_EQ(before + 1000, plat::GetTickCount());
}

}
