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
// BattlefieldTest (battlefield.h), for the fire and item code.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "aims.h"
#include "battlefield.h"
#include "filectrl.h"
#include "hit.h"

class ONGAME;
class GFXOBJ16_SURFACE;
struct GfxSystem;

namespace testsupport {

// Blocks and bytes the program allocated with its source position (KNEW, BL_GETMEM); the plain
// new blocks of the test framework and the platform's caches are left out.
uint32_t ProgramBlocks();
uint32_t ProgramBytes();

// Lines written to the game log ("GAMELOG.TXT" in the game; captured here) since the last
// ClearGameLog, all of them.
void ClearGameLog();
bool GameLogged(const char* text);

// The demo data directory of this test program (built on first use; empty when building failed).
const std::string& OngameDemoDir();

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

    ONGAME* game_ = nullptr;
    GfxSystem* sys_ = nullptr;
    FILECTRL_ENTRY table_[PRGFILE_COUNT] = {};
};

class OngameTest : public OngameEnvTest {
protected:
    void SetUp() override;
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

} // namespace testsupport
