// The in-game screen's set-up and tear-down on the demo data: what a ready screen owns and hooks
// up, what every failing file leaves behind (nothing), the ways a mission starts, and the
// battlefield objects of a game (InitOngame, ExitOngame). Also the ambient zone table a mission
// header fills.
#include "ongame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "aims.h"
#include "anim.h"
#include "blmem.h"
#include "command.h"
#include "computer.h"
#include "fcflib.h"
#include "fieldhook.h"
#include "gamefeld.h"
#include "globdata.h"
#include "item.h"
#include "itemctrl.h"
#include "libtest.h"
#include "map.h"
#include "menus.h"
#include "minimap.h"
#include "objctrl.h"
#include "ongametest.h"
#include "select.h"
#include "skplayer.h"
#include "szenario.h"
#include "testsupport.h"
#include "unitlist.h"
#include "ongameaccess.h"

namespace {

// As in the other test files, registers the library environment once, at static initialisation.
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

using testsupport::ClearGameLog;
using testsupport::ClearLog;
using testsupport::GameLogged;
using testsupport::Logged;

// Units of a player on the battlefield.
int Units(int16_t player)
{
    // A missing player counts as having no units.
    SK_PLAYER* p = GlobalData->playerCtrl->GetPlayer(player);
    return p ? static_cast<int>(p->GetUnitList()->Units().GetCount()) : 0;
}

// The number of objects in the object controller's list; a full tear-down must bring it to 0.
int Objects() { return static_cast<int>(GlobalData->objCtrl->GetList()->GetCount()); }

// A file of the demo data set aside for one test and put back afterwards (moved away, or
// replaced by a few bytes that are no such file).
class FileChange {
public:
    // The file's bytes are read first so that the destructor can write them back. A corrupt change
    // replaces them with a short byte string; otherwise the file is removed.
    FileChange(const std::string& path, bool corrupt) : path_(path)
    {
        saved_ = testsupport::ReadFile(path);
        if (corrupt) testsupport::WriteFile(path, std::string("BCF\x01\xff\xff\xff\x7f garbage"));
        else std::remove(path.c_str());
    }
    // Runs when the scope ends, also when a failed assertion leaves the test early, so later cases
    // and tests find the demo file as it was.
    ~FileChange() { testsupport::WriteFile(path_, saved_); }

private:
    std::string path_;
    std::string saved_;
};

// Setup tests start and end missions themselves with StartMission and EndMission; ready tests get
// a screen already set up on demo mission 1.
class OngameSetupTest : public testsupport::OngameEnvTest {};
class OngameReadyTest : public testsupport::OngameTest {};

TEST_F(OngameReadyTest, ReadyScreenOwnsEverythingAndHooksTheBattlefield)
{
    ONGAME* g = game_;
    // Each part the screen made is checked for non-null, the private ones through the access
    // helper.
    EXPECT_NE(nullptr, OngameTestAccess::view(g));
    EXPECT_NE(nullptr, OngameTestAccess::partLib(g));
    EXPECT_NE(nullptr, OngameTestAccess::animLib(g));
    EXPECT_NE(nullptr, g->GetPictureLib());
    EXPECT_NE(nullptr, g->GetButtonLib());
    EXPECT_NE(nullptr, OngameTestAccess::patchLib(g));
    EXPECT_NE(nullptr, OngameTestAccess::msgSoundLib(g));
    EXPECT_NE(nullptr, g->GetMap());
    EXPECT_NE(nullptr, g->GetGamefeld());
    EXPECT_NE(nullptr, g->GetSelect());
    EXPECT_NE(nullptr, g->GetAims());
    EXPECT_NE(nullptr, g->GetCommand());
    EXPECT_NE(nullptr, OngameTestAccess::computer(g));
    EXPECT_NE(nullptr, OngameTestAccess::atmos(g));
    EXPECT_NE(nullptr, g->GetMinimap());
    EXPECT_NE(nullptr, OngameTestAccess::missionLib(g));
    // A new mission on one station sends no network commands.
    EXPECT_EQ(0, g->GetCommand()->IsNetworkGame());
    // The counter for tags given to remains starts at its first value.
    EXPECT_EQ(ONGAME_FIRST_REMAINS_TAG, OngameTestAccess::nextRemainsTag(g));
    EXPECT_EQ(ONGAME_PLAYING, OngameTestAccess::result(g));
    EXPECT_EQ(GlobalData->playerCtrl->GetPlayer(0), g->GetLocalPlayer());
    EXPECT_EQ(g->GetLocalPlayer(), GlobalData->currentPlayer);
    // wonMission stays -1 while the mission is undecided.
    EXPECT_EQ(-1, GlobalData->wonMission);
    // The menu chain holds exactly two menus, with ids 2 and 4.
    EXPECT_EQ(2u, GlobalData->menuChain->GetCount());
    EXPECT_NE(nullptr, GlobalData->menuChain->FindById(2));
    EXPECT_NE(nullptr, GlobalData->menuChain->FindById(4));
    // While the screen runs, the object controller points at its view and map; the tear-down test
    // checks that both are cleared.
    EXPECT_EQ(OngameTestAccess::view(g), GlobalData->objCtrl->GetView());
    EXPECT_EQ(g->GetMap(), GlobalData->objCtrl->GetMap());
    EXPECT_EQ(1, GlobalData->szenario->GetMissionNumber());
    EXPECT_EQ(GlobalData->szenario->GetMissionAims(), g->GetAims()->GetAims());
    // The mission's units stand on the field; a single-station game gives players 1 to 6 to the
    // computer.
    EXPECT_GT(Units(0), 0);
    EXPECT_NE(0u, GlobalData->playerCtrl->GetPlayer(1)->GetFlagWord() & SKPLAYER_COMPUTER);
    EXPECT_EQ(0u, GlobalData->playerCtrl->GetPlayer(0)->GetFlagWord() & SKPLAYER_COMPUTER);

    // Every hook of the battlefield reaches this screen while it lives.
    EXPECT_EQ(g->GetGamefeld(), FieldHooks.gamefeld);
    EXPECT_EQ(g->GetButtonLib(), FieldHooks.buttonLib);
    EXPECT_EQ(g->GetPictureLib(), FieldHooks.pictureLib);
    EXPECT_NE(nullptr, FieldHooks.itemFinder);
    EXPECT_NE(nullptr, FieldHooks.playSound);
    EXPECT_NE(nullptr, FieldHooks.playLoop);
    EXPECT_NE(nullptr, FieldHooks.stopSound);
    EXPECT_NE(nullptr, FieldHooks.playMessageSound);
    EXPECT_NE(nullptr, FieldHooks.isCellFree);
    EXPECT_NE(nullptr, FieldHooks.fire);
    EXPECT_NE(nullptr, FieldHooks.fireAtItem);
    EXPECT_NE(nullptr, FieldHooks.queueOpportunityFire);
    EXPECT_NE(nullptr, FieldHooks.updateVisibility);
    EXPECT_NE(nullptr, FieldHooks.selectedView);
    EXPECT_NE(nullptr, FieldHooks.centerViewOn);
    EXPECT_NE(nullptr, FieldHooks.unitReachedPos);
    EXPECT_NE(nullptr, FieldHooks.unitCollectItem);
    EXPECT_NE(nullptr, FieldHooks.itemPickedUp);
    EXPECT_NE(nullptr, FieldHooks.itemCollected);
    EXPECT_NE(nullptr, FieldHooks.putInStock);
    EXPECT_NE(nullptr, ItemHooks.triggerMissionEvent);
}

TEST_F(OngameReadyTest, TearDownLeavesTheGameObjectsEmptyAndUnhooked)
{
    // Objects exist before the tear-down, so the 0 after it shows that Exit removed them.
    ASSERT_GT(Objects(), 0);
    game_->Exit();
    EXPECT_FALSE(game_->IsInitialised());
    EXPECT_EQ(nullptr, OngameTestAccess::view(game_));
    EXPECT_EQ(nullptr, game_->GetMap());
    EXPECT_EQ(nullptr, game_->GetGamefeld());
    EXPECT_EQ(nullptr, game_->GetSelect());
    EXPECT_EQ(nullptr, OngameTestAccess::atmos(game_));
    EXPECT_EQ(0, Objects());
    // All eight player slots, the neutral one too, must end with empty unit lists.
    for (int16_t p = 0; p < 8; ++p) EXPECT_EQ(0, Units(p)) << p;
    EXPECT_EQ(0, GlobalData->itemCtrl->GetItems()->Count());
    EXPECT_EQ(0u, GlobalData->menuChain->GetCount());
    EXPECT_EQ(nullptr, GlobalData->szenario->GetMissionHeader());
    // The controller lives on for the next mission and must not point at the deleted view and map.
    EXPECT_EQ(nullptr, GlobalData->objCtrl->GetView());
    EXPECT_EQ(nullptr, GlobalData->objCtrl->GetMap());
    EXPECT_EQ(nullptr, FieldHooks.gamefeld);
    EXPECT_EQ(nullptr, FieldHooks.fire);
    EXPECT_EQ(nullptr, ItemHooks.triggerMissionEvent);
    // A second tear-down (the destructor's) does no harm.
    game_->Exit();
    EXPECT_FALSE(game_->IsInitialised());
}

TEST_F(OngameSetupTest, ScreenLeavesNoTrackedMemoryAndCanPlayAgain)
{
    // These are the tracked-memory counts before any mission; each round must come back to exactly
    // these counts.
    const uint32_t blocks = testsupport::ProgramBlocks();
    const uint32_t bytes = testsupport::ProgramBytes();
    // A second round shows that a start after a full tear-down works and leaks no more than the
    // first.
    for (int round = 0; round < 2; ++round) {
        ASSERT_NE(nullptr, StartMission(1, ONGAME_NEW));
        ASSERT_TRUE(game_->IsInitialised()) << round;
        EndMission();
        EXPECT_EQ(blocks, testsupport::ProgramBlocks()) << round;
        EXPECT_EQ(bytes, testsupport::ProgramBytes()) << round;
    }
}

// Every file the set-up reads, missing and then corrupt: the screen is not ready, says why where
// the step has a line, and leaves nothing behind.
TEST_F(OngameSetupTest, EveryMissingOrCorruptFileFailsCleanly)
{
    struct Case {
        const char* file;
        const char* line;   // null: the step fails without a line of its own
        bool corruptFails = true;
    } const cases[] = {
        {"map\\mis001.bcf", "ONGAME: Cannot load part library."},
        {"gfx\\misbut.bcf", nullptr},
        {"gfx\\mispic.bcf", nullptr},
        {"gfx\\misanim.bcf", nullptr},
        {"gfx\\patcha.bcf", nullptr},
        {"sfx\\gamesfx.bcf", nullptr},
        {"sfx\\msg.bcf", nullptr},
        {"map\\mis001.map", nullptr},
        {"map\\mis001.hdr", "ONGAME::Init: Cannot load mission data."},
        // Any bytes make a text library (of no texts): only a missing one fails.
        {"map\\mis001.txt", "ONGAME::Init: Cannot generate mission.", false},
        {"sfx\\atmos.bcf", "ONGAME: Cannot load ATMOS effect lib."},
        {"map\\mis001.lib", nullptr},
    };
    // The baseline every failing case must return to once its file is back.
    const uint32_t blocks = testsupport::ProgramBlocks();
    const uint32_t bytes = testsupport::ProgramBytes();
    for (const Case& c : cases) {
        for (bool corrupt : {false, true}) {
            // A text library accepts corrupt bytes, so only its missing variant runs.
            if (corrupt && !c.corruptFails) continue;
            SCOPED_TRACE(std::string(c.file) + (corrupt ? " corrupt" : " missing"));
            {
                FileChange change(DemoFile(c.file), corrupt);
                ClearGameLog();
                // StartMission returns a screen even when its set-up fails; the failure shows in
                // IsInitialised and in the global screen pointer staying null.
                ASSERT_NE(nullptr, StartMission(1, ONGAME_NEW));
                EXPECT_FALSE(game_->IsInitialised());
                EXPECT_EQ(nullptr, GlobalData->ongame);
                // Only steps that have a line of their own are checked for it in the game log.
                if (c.line) {
                    EXPECT_TRUE(GameLogged(LOG_ERROR, c.line));
                }
                // A failed set-up leaves no view, map, objects, units, menus or field hook behind.
                EXPECT_EQ(nullptr, OngameTestAccess::view(game_));
                EXPECT_EQ(nullptr, game_->GetMap());
                EXPECT_EQ(0, Objects());
                EXPECT_EQ(0, Units(0));
                EXPECT_EQ(0u, GlobalData->menuChain->GetCount());
                EXPECT_EQ(nullptr, FieldHooks.gamefeld);
                // EndMission frees the failed screen before the memory counts are compared.
                EndMission();
            }
            EXPECT_EQ(blocks, testsupport::ProgramBlocks());
            EXPECT_EQ(bytes, testsupport::ProgramBytes());
        }
    }
    // With every file back the mission starts again.
    ASSERT_NE(nullptr, StartMission(1, ONGAME_NEW));
    EXPECT_TRUE(game_->IsInitialised());
}

TEST_F(OngameSetupTest, LoadedGameWithoutSavedGameRestoresMission100AndFails)
{
    ClearGameLog();
    // Loading with no saved game turns the start into a restore of mission 100.
    ASSERT_NE(nullptr, StartMission(1, ONGAME_LOADED));
    EXPECT_FALSE(game_->IsInitialised());
    EXPECT_EQ(100, OngameTestAccess::missionNumber(game_));
    EXPECT_EQ(ONGAME_RESTORE, game_->GetHow());
    // Mission 100 has no part library in the demo data: the set-up ends at its first file.
    EXPECT_TRUE(GameLogged(LOG_ERROR, "ONGAME: Cannot load part library."));
    EXPECT_EQ(0, Objects());
}

TEST_F(OngameSetupTest, RestoreWithoutLoadedGameFails)
{
    ClearGameLog();
    ASSERT_NE(nullptr, StartMission(1, ONGAME_RESTORE));
    EXPECT_FALSE(game_->IsInitialised());
    EXPECT_TRUE(GameLogged(LOG_ERROR, "ONGAME: Cannot restore ongame data."));
    EXPECT_EQ(0, Objects());
    EXPECT_EQ(0, Units(0));
}

TEST_F(OngameSetupTest, MessageSoundsSwitchedOffLoadNoLibrary)
{
    // With message sounds switched off, the library stays null even though its file exists.
    GlobalData->switches[SWITCH_MSGSOUND].SwitchOff();
    ASSERT_NE(nullptr, StartMission(1, ONGAME_NEW));
    EXPECT_TRUE(game_->IsInitialised());
    EXPECT_EQ(nullptr, OngameTestAccess::msgSoundLib(game_));
    // Even without the file: nothing asks for it.
    EndMission();
    // The removal lasts until the end of the test body, so the file is back before the next test.
    FileChange gone(DemoFile("sfx\\msg.bcf"), false);
    ASSERT_NE(nullptr, StartMission(1, ONGAME_NEW));
    EXPECT_TRUE(game_->IsInitialised());
}

TEST_F(OngameSetupTest, NetworkGameMakesNoComputerPlayersAndSendsCommands)
{
    // A network start gives no player the computer flag, not even player 1, which a single-station
    // start hands to the computer, and it turns on network commands.
    ASSERT_NE(nullptr, StartMission(1, ONGAME_NETWORK));
    ASSERT_TRUE(game_->IsInitialised());
    for (int16_t p = 0; p < 8; ++p)
        EXPECT_EQ(0u, GlobalData->playerCtrl->GetPlayer(p)->GetFlagWord() & SKPLAYER_COMPUTER) << p;
    EXPECT_EQ(1, game_->GetCommand()->IsNetworkGame());
}

TEST_F(OngameSetupTest, WithoutBattlefieldObjectsNothingIsMade)
{
    // The battlefield objects are freed before the start; the screen then refuses to set up and
    // keeps no allocation.
    GlobalData->ExitOngame();
    const uint32_t blocks = testsupport::ProgramBlocks();
    ASSERT_NE(nullptr, StartMission(1, ONGAME_NEW));
    EXPECT_FALSE(game_->IsInitialised());
    EXPECT_EQ(nullptr, OngameTestAccess::view(game_));
    EndMission();
    EXPECT_EQ(blocks, testsupport::ProgramBlocks());
}

// ---- the battlefield objects of a game

TEST_F(OngameSetupTest, InitOngameMakesEightPlayersAndExitFreesEverythingTwice)
{
    GLOBALDATA_BASE* g = GlobalData;
    ASSERT_NE(nullptr, g->playerCtrl);
    // InitOngame made eight player slots, each with its index and its colour from PLAYER_COLOURS.
    EXPECT_EQ(8u, g->playerCtrl->GetCount());
    for (int16_t p = 0; p < 8; ++p) {
        SK_PLAYER* player = g->playerCtrl->GetPlayer(p);
        ASSERT_NE(nullptr, player);
        EXPECT_EQ(p, player->GetIndex());
        EXPECT_EQ(PLAYER_COLOURS[p], player->GetColour());
    }
    EXPECT_EQ(g->playerCtrl->GetPlayer(0), g->currentPlayer);
    ASSERT_NE(nullptr, g->store);
    const uint8_t* store = reinterpret_cast<const uint8_t*>(g->store);
    // A spot check of the store: every 997th byte (0, 997, 1994 and so on) must be zero.
    for (uint32_t i = 0; i < INGAME_STORE_SIZE; i += 997) EXPECT_EQ(0, store[i]);
    EXPECT_NE(nullptr, g->unitLib);
    EXPECT_NE(nullptr, g->unitIconLib);
    EXPECT_NE(nullptr, g->itemLib);
    EXPECT_TRUE(g->animSystem->IsReady());

    // ExitOngame clears each pointer it frees. The second call runs on those nulls and must leave
    // the animation system null as well.
    g->ExitOngame();
    EXPECT_EQ(nullptr, g->playerCtrl);
    EXPECT_EQ(nullptr, g->currentPlayer);
    EXPECT_EQ(nullptr, g->objCtrl);
    EXPECT_EQ(nullptr, g->store);
    EXPECT_EQ(nullptr, g->unitLib);
    g->ExitOngame();
    EXPECT_EQ(nullptr, g->animSystem);
}

TEST_F(OngameSetupTest, InitOngameFailingOnALibraryFreesWhatItMade)
{
    struct Case {
        const char* file;
        const char* line;
    } const cases[] = {
        {"gfx\\unit.bcf", "InitOngame: Load unit lib failed."},
        {"gfx\\uniticon.bcf", "InitOngame: Load uniticon lib failed."},
        {"gfx\\item.bcf", "InitOngame: Load item lib failed."},
    };
    // Starting from nothing, each InitOngame below builds all its objects anew, and its counts are
    // compared with this empty state.
    GlobalData->ExitOngame();
    const uint32_t blocks = testsupport::ProgramBlocks();
    const uint32_t bytes = testsupport::ProgramBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Only this file is missing, and only for one case; it is restored when the iteration
        // ends.
        FileChange gone(DemoFile(c.file), false);
        ClearLog();
        // A failure returns -1, logs the library's line, and frees the players, store and object
        // controller already made, back to the same block and byte counts.
        EXPECT_EQ(-1, GlobalData->InitOngame());
        EXPECT_TRUE(Logged(LOG_ERROR, c.line));
        EXPECT_EQ(nullptr, GlobalData->playerCtrl);
        EXPECT_EQ(nullptr, GlobalData->store);
        EXPECT_EQ(nullptr, GlobalData->objCtrl);
        EXPECT_EQ(blocks, testsupport::ProgramBlocks());
        EXPECT_EQ(bytes, testsupport::ProgramBytes());
    }
    // With every file restored, InitOngame succeeds and returns 0.
    EXPECT_EQ(0, GlobalData->InitOngame());
}

// ---- the ambient zone table of a mission

TEST(CopyMissionTable, ZonesCountsAndUsedSamples)
{
    // The header is allocated with new and freed at the end; each case resets it to a
    // default-constructed header.
    auto* header = new MISSION_HEADER;
    struct Case {
        int16_t count;
        int16_t expected;
    } const cases[] = {{0, 0}, {2, 2}, {16, 16}, {17, 16}, {-3, 0}, {32767, 16}};
    for (const Case& c : cases) {
        *header = MISSION_HEADER();
        header->zoneCount = c.count;
        // All 16 zone records are filled whatever the count, so only the count decides how many
        // reach the table; sample slots 1 and 3 hold SAMPLE_NONE.
        for (int z = 0; z < 16; ++z) {
            MISSION_ZONE_RECORD& r = header->zones[z];
            r.x = static_cast<int16_t>(100 * z);
            r.y = static_cast<int16_t>(-5 - z);
            r.radius = static_cast<int16_t>(30000 + z);
            r.samples[0] = static_cast<int16_t>(z);
            r.samples[1] = SAMPLE_NONE;
            r.samples[2] = static_cast<int16_t>(50 + z);
            r.samples[3] = SAMPLE_NONE;
            r.volumes[0] = 9;
            r.volumes[1] = 0;
            r.volumes[2] = 4;
            r.volumes[3] = 1;
        }
        ATMOS_ZONETABLE table{};
        // The count is preset to 99, so a copy that never writes it fails the check.
        table.count = 99;
        // Four spare bytes past ONGAME_USED_SAMPLES catch a mark written beyond the array.
        uint8_t used[ONGAME_USED_SAMPLES + 4] = {};
        CopyMissionTable(header, &table, used);
        SCOPED_TRACE(c.count);
        EXPECT_EQ(c.expected, table.count);
        for (int z = 0; z < c.expected; ++z) {
            const ATMOS_ZONE& zone = table.zone[z];
            EXPECT_EQ(100 * z, zone.x);
            EXPECT_EQ(-5 - z, zone.y);
            EXPECT_EQ(30000 + z, zone.radius);
            // Two of the four record slots hold a real sample, so each zone counts 2; the
            // SAMPLE_NONE slots become ATMOS_NOSAMPLE in the table.
            EXPECT_EQ(2, zone.samples);
            EXPECT_EQ(z, zone.sample[0]);
            EXPECT_EQ(ATMOS_NOSAMPLE, zone.sample[1]);
            EXPECT_EQ(50 + z, zone.sample[2]);
            EXPECT_EQ(4, zone.volume[2]);
            EXPECT_EQ(0, zone.sample[4]);
            EXPECT_EQ(9, zone.volume[15]);
            // Each copied zone marks its two sample numbers: zone 3 marks used[3] and used[53].
            EXPECT_EQ(1, used[z]);
            EXPECT_EQ(1, used[50 + z]);
        }
        // The entry for SAMPLE_NONE is marked as soon as one zone is copied, and stays clear when
        // none is.
        EXPECT_EQ(c.expected > 0 ? 1 : 0, used[SAMPLE_NONE]);
        // The first sample number past the copied zones stays unmarked: with 2 zones, used[2] is 0
        // while used[0] and used[1] are 1.
        EXPECT_EQ(0, used[c.expected]);
        EXPECT_EQ(0, used[ONGAME_USED_SAMPLES]);
    }
    // A sample number outside 0..99 marks nothing beyond the array.
    *header = MISSION_HEADER();
    header->zoneCount = 1;
    header->zones[0].samples[0] = 500;
    header->zones[0].samples[1] = -7;
    header->zones[0].samples[2] = 100;
    header->zones[0].samples[3] = -32768;
    ATMOS_ZONETABLE table{};
    uint8_t used[ONGAME_USED_SAMPLES + 4] = {};
    CopyMissionTable(header, &table, used);
    // Every byte, the spare ones included, must stay 0.
    for (uint8_t u : used) EXPECT_EQ(0, u);
    // A null header, or a null table and used array, are expected to return without a crash.
    CopyMissionTable(nullptr, &table, used);
    CopyMissionTable(header, nullptr, nullptr);
    delete header;
}

}  // namespace
