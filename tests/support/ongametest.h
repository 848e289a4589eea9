#pragma once
// The in-game screen's test fixture: the demo data built once per test program into a temporary
// directory, the global game data as MainProgram makes it (file locator on that directory, global
// texts and fonts, background picture, menu chain, sound control), the battlefield objects of a
// game (InitOngame), and an in-game screen on demo mission 1 started new (how 0). Headless, on
// the test clock, with a fixed seed for the random numbers and the ambient sound.
//
//   class MyTest : public testsupport::OngameTest {};
//   TEST_F(MyTest, Something) { ASSERT_TRUE(game_->IsInitialised()); game_->Tick(); ... }
//
// OngameEnvTest is the same without the screen, for tests that make their own (StartMission).
// OngameFieldTest is an in-game screen without mission on the local battlefield of
// BattlefieldTest (battlefield.h), for the fire and item code. OngameSelectTest is a screen
// without mission with the map, the marker pictures and the selection, for the click code.
// The screen's private state is reached through OngameTestAccess (ongameaccess.h).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "aims.h"
#include "battlefield.h"
#include "fcflib.h"
#include "filectrl.h"
#include "hit.h"
#include "map.h"
#include "menus.h"
#include "minimap.h"
#include "netlink.h"

class ONGAME;
class UNIT;
class GFXOBJ16_SURFACE;
class SELECT_BASE;
struct GfxSystem;

namespace testsupport {

// Blocks and bytes the program allocated with its source position (KNEW, BL_GETMEM); the plain
// new blocks of the test framework and the platform's caches are left out.
uint32_t ProgramBlocks();
uint32_t ProgramBytes();

// Lines written to the game log ("GAMELOG.TXT" in the game; captured here) since the last
// ClearGameLog, all of them.
void ClearGameLog();
// A line of the game log at that level contains text.
bool GameLogged(uint32_t level, const char* text);

// The demo data directory of this test program (built on first use; empty when building failed).
const std::string& OngameDemoDir();

// The unit with that tag of any player of the global data; null when none has it.
UNIT* AnyUnit(uint32_t tag);

// A cell the unit can drive to this turn other than its own; -1 when there is none.
int32_t AnotherMoveCell(ONGAME* game, UNIT* unit);

class OngameEnvTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new in-game screen in game_ (and in the global data while it is ready). Deletes one
    // that exists first.
    ONGAME* StartMission(int16_t mission = 1, int16_t how = 0);
    // Deletes the screen (its tear-down runs) and forgets it.
    void EndMission();
    // Full name of a demo data file given by its DOS name ("map\\mis001.bcf").
    static std::string DemoFile(const char* dosName);
    // Texts need the window's fonts: the display on a window, the font system and the global
    // data's fonts, as the program makes them (the headless display has no window to measure and
    // write with). Call from SetUp before any screen is made; TearDown undoes it.
    void MakeWindowFonts();

    ONGAME* game_ = nullptr;
    GfxSystem* sys_ = nullptr;
    plat::HWND fontWindow_ = nullptr;
    FILECTRL_ENTRY table_[PRGFILE_COUNT] = {};
};

class OngameTest : public OngameEnvTest {
protected:
    void SetUp() override;

    // The first ground unit of the player on the map that has a weapon (Armed), or any (AnyGround).
    static UNIT* Armed(int16_t player);
    static UNIT* AnyGround(int16_t player);
};

// A network link that only counts the starts of turns the command executor hands it (a client's
// link: slot 0, mission 1, no troops).
struct TurnStartLink : ONGAME_NETLINK {
    int starts = 0;
    void Step() override {}
    void TurnDone(ONGAME*) override {}
    void TurnStart(ONGAME*) override { ++starts; }
    void PlayerLost(ONGAME*, int16_t) override {}
    int16_t IsClient() override { return 1; }
    int16_t LocalSlot() override { return 0; }
    int16_t MissionNumber() override { return 1; }
    int16_t GetTroops(NET_TROOPS*) override { return -1; }
    int16_t StartRow(int16_t place) override { return place; }
};

// A screen (mission 1, started new, which finds no mission here) whose field and aims are the
// battlefield's; player 0 is the current player. Players 0 and 1 keep a unit far away (tags 9000
// and 9001 at the cells 31,31 and 31,0), so that no test ends the mission by defeat.
class OngameFieldTest : public BattlefieldTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A hit record with the power in one category only (none for -1).
    static HIT_RECORD Hit(int16_t category = -1, int32_t power = 0);
    // A network game on the server: a received record (local 0) is applied as it is, which makes
    // the outcome of a shot exact.
    void Server() { data.netGame = 1; }
    // The next aim of the block, active, of the kind, for the unit and the player.
    MISSION_AIM* AddAim(uint32_t kind, uint32_t unitTag, int16_t player);

    AIM_BLOCK aimBlock;
    int aimCount = 0;
    REACHEVENT reach;
    ONGAME* game = nullptr;
};

// A screen without a mission: players (all active), the object controller, a 32 x 32 field of
// open ground (10 per cell, one range point), the map and the button and patch pictures of the markers (picture n of the button
// library has colour 0x100 + n), with the selection the screen owns; the minimap too where the
// derived fixture's constructor sets withMinimap. Units are made as a mission makes them; their
// views get a 48 x 48 picture so that clicks find them. Player 0 is the local and current player,
// the input context is the screen's.
class OngameSelectTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    GFXOBJ16_SURFACE* Picture(FCFLIB_GFXOBJ& library, int n, int w, int h, uint16_t colour);
    SK_PLAYER* Player(int16_t i) { return players.GetPlayer(i); }
    UMAP& minimap() { return *minimapPtr; }
    UNIT* MakeUnit(int16_t player, int16_t type, int16_t cx, int16_t cy);

    bool withMinimap = false;
    GfxSystem* sys = nullptr;
    GLOBALDATA_BASE data;
    OBJ_CTRL ctrl{nullptr, nullptr};
    PLAYER_CTRL players;
    DIPLOMACY diplomacy{8};
    ITEM_CTRL items{512};
    MENU_CHAIN chain;
    GAMEFELD_BASE field{1024, 32, 32};
    MAP map{nullptr, 24, 24, 0, 0};
    std::unique_ptr<UMAP> minimapPtr;  // made once the display system exists
    FCFLIB_GFXOBJ buttons;
    FCFLIB_GFXOBJ patches;
    std::vector<std::unique_ptr<GFXOBJ16_SURFACE>> pictures;
    GFXOBJ16_SURFACE* unitPicture = nullptr;
    GFXOBJ16_SURFACE* markerPicture = nullptr;
    ONGAME* game = nullptr;
    SELECT_BASE* select = nullptr;
    uint32_t nextTag = 1;
};

} // namespace testsupport
