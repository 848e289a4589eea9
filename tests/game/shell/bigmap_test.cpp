// The campaign map screen on the demo campaign, headless: its input (edge scrolling, presses and
// releases, the panel's start button and its refusals), the end of the last campaign, and a
// campaign saved and loaded again through the file requester's end (flow command 16).
#include "bigmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "clickit.h"
#include "demoszemap.h"
#include "eventtest.h"
#include "file.h"
#include "filerequ.h"
#include "gfxtest.h"
#include "globdata.h"
#include "globtxt.h"
#include "ioeve.h"
#include "keltxt.h"
#include "libtest.h"
#include "location.h"
#include "mainwin.h"
#include "map.h"
#include "menus.h"
#include "objctrl.h"
#include "display.h"
#include "ongametest.h"
#include "savegame.h"
#include "savereq.h"
#include "skplayer.h"
#include "testsupport.h"
#include "unit.h"
#include "unitlist.h"

namespace {

using testsupport::CharEvent;

testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

constexpr int16_t kCampaign = 100;

IOEVE Mouse(uint32_t buttons, int32_t x, int32_t y, bool move = false)
{
    IOEVE e;
    std::memset(static_cast<void*>(&e), 0, sizeof e);
    e.kind.Set(IOEVE_MOUSE | (move ? IOEVE_MOVE : 0u));
    e.buttons.Set(buttons);
    e.x = int16_t(x);
    e.y = int16_t(y);
    return e;
}

class BigMapTest : public testsupport::OngameEnvTest {
protected:
    void TearDown() override
    {
        Close();
        OngameEnvTest::TearDown();
    }
    // A campaign map as the program flow makes it, with the input as its Run takes it.
    BIG_MAP* Open(int16_t campaign = kCampaign, int16_t mode = 0, int16_t won = -1)
    {
        Close();
        GlobalData->campaignMap = campaign;   // as the program flow keeps it
        map_ = new BIG_MAP(GlobalData->background, campaign, mode, won);
        GlobalData->bigMap = map_;
        GlobalData->SetInputContext(BIGMAP_INPUT_CONTEXT);
        return map_;
    }
    void Close()
    {
        delete map_;
        map_ = nullptr;
        if (GlobalData) GlobalData->bigMap = nullptr;
    }
    static void Post(IOEVE e) { BIG_MAP::Input(&e); }
    static void Click(int32_t x, int32_t y)
    {
        Post(Mouse(IOEVE_BTN_LEFT | IOEVE_BTN_DOWN, x, y));
        Post(Mouse(IOEVE_BTN_LEFT | IOEVE_BTN_UP, x, y));
    }
    // The screen point in the middle of the place with that record index.
    bool PlacePoint(int16_t index, int32_t* x, int32_t* y)
    {
        for (LIST_NODE* n = GlobalData->objCtrl->GetList()->GetHead(); n; n = n->GetNext()) {
            LOCATION* l = dynamic_cast<LOCATION*>(static_cast<OBJ_BASE*>(n));
            if (!l || int16_t(l->GetTag()) != index) continue;
            RECTANGLE b;
            l->GetBounds(&b);
            *x = l->GetX() + b.x + b.W() / 2 + 7 - map_->GetMap()->ScreenToMapX(7);
            *y = l->GetY() + b.y + b.H() / 2 + 7 - map_->GetMap()->ScreenToMapY(7);
            return true;
        }
        return false;
    }
    // The middle of a panel button.
    static bool ButtonPoint(uint16_t id, int32_t* x, int32_t* y)
    {
        for (int i = 0; i < int(BUTTONS_BIG_MAP.count & 0xFFFF); ++i) {
            const CLICKIT_RECORD& r = BUTTONS_BIG_MAP.records[i];
            if (r.id != id) continue;
            *x = r.x + r.width / 2;
            *y = r.y + r.height / 2;
            return true;
        }
        return false;
    }
    static UNIT_LIST* Units() { return GlobalData->currentPlayer->GetUnitList(); }

    BIG_MAP* map_ = nullptr;
};

TEST_F(BigMapTest, PointerAtAnEdgeScrollsByFourUntilItLeavesTheZone)
{
    ASSERT_TRUE(Open()->IsInitialised());
    MAP* map = map_->GetMap();
    ASSERT_NE(nullptr, map);
    struct Case {
        int32_t x, y;
        uint32_t flags;
    } cases[] = {
        {4, 200, SCROLL_LEFT},  {5, 200, 0},    {636, 200, SCROLL_RIGHT}, {635, 200, 0},
        {300, 4, SCROLL_UP},    {300, 5, 0},    {300, 476, SCROLL_DOWN},  {300, 475, 0},
        {0, 0, SCROLL_LEFT | SCROLL_UP},        {639, 479, SCROLL_RIGHT | SCROLL_DOWN},
    };
    const uint32_t all = SCROLL_LEFT | SCROLL_RIGHT | SCROLL_UP | SCROLL_DOWN;
    for (const Case& c : cases) {
        Post(Mouse(0, c.x, c.y, true));
        EXPECT_EQ(c.flags, map->ScrollFlags().Get() & all) << c.x << "," << c.y;
    }

    // At the right edge each pass moves the view by four pixels; a move back into the middle stops it.
    Post(Mouse(0, 639, 200, true));
    const int32_t start = map->ScreenToMapX(7);
    map_->Tick();
    EXPECT_EQ(start + 4, map->ScreenToMapX(7));
    map_->Tick();
    EXPECT_EQ(start + 8, map->ScreenToMapX(7));
    Post(Mouse(0, 300, 200, true));
    map_->Tick();
    map_->Tick();
    EXPECT_EQ(start + 8, map->ScreenToMapX(7));
    EXPECT_EQ(0u, map->ScrollFlags().Get() & all);
}

TEST_F(BigMapTest, APressDoesNothingTheReleaseChoosesThePlaceAndStartsTheMission)
{
    ASSERT_TRUE(Open()->IsInitialised());
    int32_t px = 0, py = 0, bx = 0, by = 0;
    ASSERT_TRUE(PlacePoint(0, &px, &py));
    ASSERT_TRUE(ButtonPoint(2, &bx, &by));

    Post(Mouse(IOEVE_BTN_LEFT | IOEVE_BTN_DOWN, px, py));
    EXPECT_EQ(nullptr, map_->GetSelectedLocation());
    Post(Mouse(IOEVE_BTN_LEFT | IOEVE_BTN_UP, px, py));
    ASSERT_NE(nullptr, map_->GetSelectedLocation());
    EXPECT_EQ(0, int16_t(map_->GetSelectedLocation()->GetTag()));
    EXPECT_EQ(4, Units()->GetCapacity());   // the place's limit

    Post(Mouse(IOEVE_BTN_LEFT | IOEVE_BTN_DOWN, bx, by));
    EXPECT_EQ(0, GlobalData->GetFlowCommand());
    Post(Mouse(IOEVE_BTN_LEFT | IOEVE_BTN_UP, bx, by));
    EXPECT_EQ(FLOW_GOON, GlobalData->GetFlowCommand());
    EXPECT_EQ(1, GlobalData->mission);
    EXPECT_EQ(1, map_->HandleFlowCommand());
}

// A place is found under whatever else stands on the same point; nothing else is taken for one.
TEST_F(BigMapTest, OnlyPlacesAreChosenEvenUnderAnotherObject)
{
    ASSERT_TRUE(Open()->IsInitialised());
    int32_t px = 0, py = 0;
    ASSERT_TRUE(PlacePoint(0, &px, &py));
    LOCATION* place = nullptr;
    for (LIST_NODE* n = GlobalData->objCtrl->GetList()->GetHead(); n && !place; n = n->GetNext())
        place = dynamic_cast<LOCATION*>(static_cast<OBJ_BASE*>(n));
    ASSERT_NE(nullptr, place);
    // A clickable object that is no place, first in the list in front of the place, and one like
    // it alone in the map's corner.
    List* list = GlobalData->objCtrl->GetList();
    auto cover = [&](int32_t x, int32_t y) {
        OBJ_BASE* o = new OBJ_BASE;
        o->SetGfxObj(place->GetGfxObj());
        o->SetPosition(x, y, 0, 0);
        o->SetStateBits(OBJ_CLICKABLE);
        list->Append(o);
    };
    list->Remove(place);
    cover(place->GetX(), place->GetY());
    cover(0, 0);
    list->Append(place);
    const int32_t sx = 7 - map_->GetMap()->ScreenToMapX(7), sy = 7 - map_->GetMap()->ScreenToMapY(7);
    EXPECT_EQ(0, map_->ClickLocation(sx + 2, sy + 2));
    EXPECT_EQ(nullptr, map_->GetSelectedLocation());
    EXPECT_EQ(1, map_->ClickLocation(px, py));
    EXPECT_EQ(place, map_->GetSelectedLocation());
}

TEST_F(BigMapTest, StartIsRefusedWithoutAnOpenPlaceOrWithTooManyUnits)
{
    ASSERT_TRUE(Open()->IsInitialised());
    int32_t bx = 0, by = 0, px = 0, py = 0;
    ASSERT_TRUE(ButtonPoint(2, &bx, &by));
    Click(bx, by);
    EXPECT_EQ(FLOW_MESSAGE, GlobalData->GetFlowCommand());
    EXPECT_EQ(BIGMAP_TEXT_NO_PLACE, GlobalData->messageTextId);
    GlobalData->ClearFlowCommand();

    // The reserve unit joins the group: four units for a place that takes three.
    ASSERT_TRUE(PlacePoint(0, &px, &py));
    Click(px, py);
    ASSERT_NE(nullptr, map_->GetSelectedLocation());
    map_->GetSelectedLocation()->GetRecord()->value = 3;
    Click(px, py);
    ASSERT_EQ(3, Units()->GetCapacity());
    ASSERT_EQ(3, Units()->GetDeployedCount());
    UNIT* reserve = nullptr;
    for (UNIT* u = Units()->FirstUnit(); u; u = Units()->NextUnit(u))
        if (!u->IsDeployed()) reserve = u;
    ASSERT_NE(nullptr, reserve);
    Units()->SetSelected(reserve);
    int32_t ax = 0, ay = 0;
    ASSERT_TRUE(ButtonPoint(4, &ax, &ay));
    Click(ax, ay);
    ASSERT_EQ(4, Units()->GetDeployedCount());
    Click(bx, by);
    EXPECT_EQ(FLOW_MESSAGE, GlobalData->GetFlowCommand());
    EXPECT_EQ(BIGMAP_TEXT_TOO_MANY, GlobalData->messageTextId);
    EXPECT_EQ(0, map_->HandleFlowCommand());   // the message opens; the screen stays
    EXPECT_TRUE(GlobalData->IsRequesterOpen());
    GlobalData->CloseRequester(map_);

    // A place that is shown but not open.
    LOCATION* place = map_->GetSelectedLocation();
    place->GetRecord()->status &= ~uint32_t(LOCATION_GROUP_A);
    GFXOBJ16_SURFACE* small = place->GetMissionMap();
    place->Init(int16_t(place->GetTag()), place->GetRecord(), nullptr);
    place->SetMissionMap(small);
    GlobalData->ClearFlowCommand();
    Click(bx, by);
    EXPECT_EQ(BIGMAP_TEXT_CLOSED, GlobalData->messageTextId);
}

TEST_F(BigMapTest, TheLastMissionOfTheLastCampaignEndsTheGameWithNothingBuilt)
{
    ASSERT_TRUE(Open(101, 1, DEMO_CAMPAIGN2_MISSION)->IsInitialised());
    EXPECT_EQ(FLOW_WON, GlobalData->GetFlowCommand());
    EXPECT_EQ(nullptr, map_->GetMap());
    EXPECT_EQ(0u, GlobalData->objCtrl->GetList()->GetCount());
    EXPECT_EQ(0, Units()->Units().GetCount());
    EXPECT_EQ(nullptr, GlobalData->menuChain->FindButtonAt(300, 460));

    // A mission that is not the campaign's last builds the map after it.
    Open(101, 0, -1);
    ASSERT_TRUE(map_->IsInitialised());
    EXPECT_EQ(0, GlobalData->GetFlowCommand());
    EXPECT_NE(nullptr, map_->GetMap());
}

// Start keeps the chosen place for the map that comes back from the briefing; a map that is not
// built uses it up all the same, so that it never chooses a place on a later map.
TEST_F(BigMapTest, TheChosenPlaceKeptAtStartIsChosenOnTheNextMapOnly)
{
    ASSERT_TRUE(Open()->IsInitialised());
    int32_t px = 0, py = 0;
    ASSERT_TRUE(PlacePoint(0, &px, &py));
    Click(px, py);
    map_->PressButton(2);
    ASSERT_EQ(FLOW_GOON, GlobalData->GetFlowCommand());
    EXPECT_EQ(0, GlobalData->chosenPlace);
    const int16_t limit = Units()->GetCapacity();
    GlobalData->CreateIngameStore();
    Close();
    Units()->SetCapacity(0);
    ASSERT_TRUE(Open(kCampaign, 1, -1)->IsInitialised());
    ASSERT_NE(nullptr, map_->GetSelectedLocation());
    EXPECT_EQ(0u, map_->GetSelectedLocation()->GetTag());
    EXPECT_EQ(limit, Units()->GetCapacity());
    EXPECT_NE(0, limit);
    EXPECT_EQ(-1, GlobalData->chosenPlace);

    GlobalData->chosenPlace = 0;
    EXPECT_FALSE(Open(999, 0, -1)->IsInitialised());
    EXPECT_EQ(-1, GlobalData->chosenPlace);
    ASSERT_TRUE(Open()->IsInitialised());
    EXPECT_EQ(nullptr, map_->GetSelectedLocation());
}

class BigMapSaveTest : public BigMapTest {
protected:
    void SetUp() override
    {
        BigMapTest::SetUp();
        if (HasFatalFailure()) return;
        FILEREQUESTER::ResetRun();
        char here[600];
        ASSERT_NE(nullptr, DIR_GetCurrentDir(here, sizeof here));
        home_ = here;
        ASSERT_EQ(0, DIR_ChangeDir(dir_.path().c_str()));
    }
    void TearDown() override
    {
        if (!home_.empty()) DIR_ChangeDir(home_.c_str());
        FILEREQUESTER::ResetRun();
        BigMapTest::TearDown();
    }
    // Save ('S') or load ('L') with the name typed into the requester and Enter; the handler's
    // result of command 16.
    int16_t ThroughRequester(uint16_t key, const char* name)
    {
        IOEVE k = CharEvent(key);
        BIG_MAP::Input(&k);
        EXPECT_EQ(0, map_->HandleFlowCommand());
        EXPECT_NE(nullptr, SAVEGAME_REQUESTER::GetFileRequester());
        for (int i = 0; i < 6; ++i) {
            IOEVE back = CharEvent(8);
            SAVEGAME_REQUESTER::Input(&back);
        }
        for (const char* p = name; *p; ++p) {
            IOEVE c = CharEvent(uint8_t(*p));
            SAVEGAME_REQUESTER::Input(&c);
        }
        IOEVE enter = CharEvent(13);
        SAVEGAME_REQUESTER::Input(&enter);
        GlobalData->PollRequester();
        EXPECT_EQ(FLOW_FILEREQ_DONE, GlobalData->GetFlowCommand());
        return map_->HandleFlowCommand();
    }
    // Tag and group of every unit of the player, and the status of every place.
    static std::string State()
    {
        std::string s;
        for (UNIT* u = Units()->FirstUnit(); u; u = Units()->NextUnit(u)) {
            s += std::to_string(u->GetTag());
            s += u->IsDeployed() ? "g " : "r ";
        }
        const SZENARIO_HEADER* h = GlobalData->szenario->GetSzenarioHeader();
        for (uint16_t i = 0; h && i < h->locationCount; ++i) {
            s += '/';
            s += std::to_string(h->locations[i].status);
        }
        return s;
    }

    testsupport::TempDir dir_;
    std::string home_;
};

TEST_F(BigMapSaveTest, ACampaignSavedAndLoadedComesBackAsItWas)
{
    ASSERT_TRUE(Open()->IsInitialised());
    // The reserve unit joins the group before the game is saved.
    for (UNIT* u = Units()->FirstUnit(); u; u = Units()->NextUnit(u))
        if (!u->IsDeployed()) Units()->SetSelected(u);
    map_->PressButton(4);
    const std::string saved = State();
    EXPECT_NE(std::string::npos, saved.find("4g"));

    EXPECT_EQ(0, ThroughRequester('S', "camp.SAV"));
    EXPECT_EQ(FLOW_MESSAGE, GlobalData->GetFlowCommand());
    EXPECT_EQ(511, GlobalData->messageTextId);
    EXPECT_EQ(SAVEGAME_CAMPAIGN_FILE_SIZE, testsupport::ReadFile(dir_.file("camp.SAV")).size());
    GlobalData->ClearFlowCommand();

    // Loaded: the map says a campaign-map save was loaded and leaves; the program flow then
    // opens the campaign map in mode 2, which restores it.
    EXPECT_EQ(1, ThroughRequester('L', "camp.SAV"));
    EXPECT_EQ(FLOW_LOADED_MAP, GlobalData->GetFlowCommand());
    GlobalData->CreateIngameStore();
    Close();
    ASSERT_TRUE(Open(kCampaign, 2, -1)->IsInitialised());
    EXPECT_EQ(saved, State());
}

// A campaign-map save of the second campaign loaded while the first is shown: the map opened in
// mode 2 with the campaign it showed loads the saved game's own campaign (its header, with its
// last mission and no next campaign) and keeps that number for the program flow.
TEST_F(BigMapSaveTest, ALoadedSaveOfTheOtherCampaignOpensThatCampaign)
{
    ASSERT_TRUE(Open(101, 0, -1)->IsInitialised());
    const std::string saved = State();
    EXPECT_EQ(0, ThroughRequester('S', "second.SAV"));
    GlobalData->ClearFlowCommand();
    ASSERT_TRUE(Open(kCampaign, 0, -1)->IsInitialised());
    ASSERT_NE(saved, State());
    EXPECT_EQ(1, ThroughRequester('L', "second.SAV"));
    EXPECT_EQ(FLOW_LOADED_MAP, GlobalData->GetFlowCommand());
    GlobalData->CreateIngameStore();
    Close();
    ASSERT_TRUE(Open(kCampaign, 2, -1)->IsInitialised());
    EXPECT_EQ(101, map_->GetCampaign());
    EXPECT_EQ(101, GlobalData->campaignMap);
    const SZENARIO_HEADER* header = GlobalData->szenario->GetSzenarioHeader();
    ASSERT_NE(nullptr, header);
    EXPECT_EQ(DEMO_CAMPAIGN2_MISSION, header->finalMission);
    EXPECT_EQ(-1, header->nextSzenario);
    EXPECT_EQ(saved, State());
}

// A saved game with damaged records is refused whole when it is loaded: the campaign on the map
// (troops, places, the store) goes on as it was and the map is not left.
TEST_F(BigMapSaveTest, ADamagedSaveIsRefusedBeforeAnythingOfItIsApplied)
{
    ASSERT_TRUE(Open()->IsInitialised());
    EXPECT_EQ(0, ThroughRequester('S', "camp.SAV"));
    GlobalData->ClearFlowCommand();
    const std::string good = testsupport::ReadFile(dir_.file("camp.SAV"));
    ASSERT_EQ(SAVEGAME_CAMPAIGN_FILE_SIZE, good.size());
    const size_t store = SAVEGAME_HEADER_SIZE;
    const size_t location = store + STORE_OFS_LOCATIONS;   // record 0: x, y, status, picture, -, mission
    ASSERT_GT(uint8_t(good[store + STORE_OFS_DEPLOYED_COUNT]), 0);
    ASSERT_GT(uint8_t(good[store + STORE_OFS_RESERVE_COUNT]), 0);
    auto with = [&good](size_t at, uint16_t value) {
        std::string b = good;
        b[at] = char(value & 0xFF);
        b[at + 1] = char(value >> 8);
        return b;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string cells = with(store + STORE_OFS_DEPLOYED + 0x10, 40);
    cells[store + STORE_OFS_DEPLOYED + 0x12] = 40;
    cells[store + STORE_OFS_DEPLOYED + 0x13] = 0;
    std::string item = with(store + STORE_OFS_ITEM_COUNT, 1);
    item[store + STORE_OFS_ITEMS + 2] = 99;   // type
    const Case cases[] = {
        {"place of mission 1000", with(location + 12, 1000)},
        {"place of mission -1", with(location + 12, 0xFFFF)},
        {"picture offset 13", with(location + 8, 13)},
        {"picture offset -1", with(location + 8, 0xFFFF)},
        {"group unit of type 99", with(store + STORE_OFS_DEPLOYED + 2, 99)},
        {"reserve unit of type 0", with(store + STORE_OFS_RESERVE + 2, 0)},
        {"group unit owned by player 8", with(store + STORE_OFS_DEPLOYED + 8, 8)},
        {"group unit on cell (40, 40)", cells},
        {"stock item of type 99", item},
    };
    // The group is changed after the save, so that a load that took the file would show.
    for (UNIT* u = Units()->FirstUnit(); u; u = Units()->NextUnit(u))
        if (!u->IsDeployed()) Units()->SetSelected(u);
    map_->PressButton(4);
    GlobalData->CreateIngameStore();
    const std::string state = State();
    const std::string stored(reinterpret_cast<const char*>(GlobalData->store), STORE_SIZE);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::FILE* f = std::fopen(dir_.file("bad.SAV").c_str(), "wb");
        ASSERT_NE(nullptr, f);
        std::fwrite(k.bytes.data(), 1, k.bytes.size(), f);
        std::fclose(f);
        testsupport::ClearLog();
        EXPECT_EQ(0, ThroughRequester('L', "bad.SAV"));
        EXPECT_NE(FLOW_LOADED_MAP, GlobalData->GetFlowCommand());
        EXPECT_TRUE(testsupport::Logged(LOG_ERROR, "GLOBALDATA_BASE::LoadGame : Damaged saved game"));
        EXPECT_EQ(nullptr, GlobalData->loadedGame);
        EXPECT_EQ(state, State());
        EXPECT_EQ(stored, std::string(reinterpret_cast<const char*>(GlobalData->store), STORE_SIZE));
        GlobalData->ClearFlowCommand();
    }
    // The good file still loads.
    EXPECT_EQ(1, ThroughRequester('L', "camp.SAV"));
}

// A place whose record cannot make a place (its picture offset outside 0..12) fails the campaign's
// generation or restore with a line instead of leaving a half-made place without tag or position.
TEST_F(BigMapTest, APlaceWithAPictureOffsetOutsideItsGroupFailsTheCampaign)
{
    ASSERT_TRUE(Open()->IsInitialised());
    SZENARIO_HEADER* header = GlobalData->szenario->GetSzenarioHeader();
    ASSERT_NE(nullptr, header);
    ASSERT_GT(header->locationCount, 0);
    for (int16_t picture : {int16_t(13), int16_t(-1), int16_t(12)}) {
        SCOPED_TRACE(picture);
        LOCATION_RECORD patched = header->locations[0];
        patched.status &= ~uint32_t(LOCATION_HIDDEN);
        patched.pictureOffset = picture;
        const uint32_t before = GlobalData->objCtrl->GetList()->GetCount();
        testsupport::ClearLog();
        const int16_t made = GlobalData->szenario->CreateLocations(&patched, 1, GlobalData->objCtrl, nullptr);
        if (picture == 12) {
            EXPECT_EQ(0, made);
            EXPECT_EQ(before + 1, GlobalData->objCtrl->GetList()->GetCount());
            continue;
        }
        EXPECT_EQ(-1, made);
        EXPECT_TRUE(testsupport::Logged(LOG_ERROR, "SZENARIO_BASE::GenerateSzenario: Bad location record."));
        EXPECT_EQ(before, GlobalData->objCtrl->GetList()->GetCount()) << "no half-made place";
    }

    // Back from a mission with such a place in the store: the campaign map cannot be restored.
    Close();
    GlobalData->CreateIngameStore();
    uint8_t* store = reinterpret_cast<uint8_t*>(GlobalData->store);
    store[STORE_OFS_LOCATIONS + 8] = 13;
    store[STORE_OFS_LOCATIONS + 9] = 0;
    testsupport::ClearLog();
    EXPECT_FALSE(Open(kCampaign, 1, -1)->IsInitialised());
    EXPECT_TRUE(testsupport::Logged(LOG_ERROR, "SZENARIO_BASE::GenerateSzenario: Bad location record."));
}

// The panels beside the map show what the player chose, the unit's over the place's when the unit
// was chosen last; the save requester (closed with OK or Abbruch) redraws the screen under it,
// and the panels come back as they were.
TEST_F(BigMapSaveTest, ThePanelShowsTheChosenUnitOrPlaceAgainAfterTheSaveRequester)
{
    // The pixels of the panels' part of the screen (the place's small map and value above its
    // panel) after a draw.
    auto panel = [this] {
        map_->Draw();
        std::vector<uint16_t> v;
        for (int y = 0; y < LOCATION_PANEL_Y + LOCATION_PANEL_H; ++y)
            for (int x = LOCATION_PANEL_X; x < LOCATION_PANEL_X + LOCATION_PANEL_W; ++x)
                v.push_back(testsupport::PixelAt(*sys_->drawScreen, x, y));
        return v;
    };
    const int32_t unitX = BIGMAP_GRID_X + UNITLIST_GRID_DX / 2, unitY = BIGMAP_GRID_Y + UNITLIST_GRID_DY / 2;
    int32_t px = 0, py = 0;

    // What each panel looks like, drawn alone on the side panel.
    ASSERT_TRUE(Open()->IsInitialised());
    GlobalData->redraw.SetAllFlags();
    const std::vector<uint16_t> blank = panel();
    Click(unitX, unitY);
    ASSERT_NE(nullptr, Units()->GetSelected());
    const std::vector<uint16_t> unitPanel = panel();
    ASSERT_TRUE(Open()->IsInitialised());
    GlobalData->redraw.SetAllFlags();
    panel();
    ASSERT_TRUE(PlacePoint(0, &px, &py));
    Click(px, py);
    const std::vector<uint16_t> placePanel = panel();
    ASSERT_NE(blank, unitPanel);
    ASSERT_NE(blank, placePanel);
    ASSERT_NE(unitPanel, placePanel);

    enum Choice { kUnit, kPlaceThenUnit, kUnitThenPlace };
    struct Case {
        const char* what;
        Choice choice;
        bool ok;
    } cases[] = {
        {"a unit, OK", kUnit, true},
        {"a unit, Abbruch", kUnit, false},
        {"a place, then a unit, OK", kPlaceThenUnit, true},
        {"a place, then a unit, Abbruch", kPlaceThenUnit, false},
        {"a unit, then a place, OK", kUnitThenPlace, true},
        {"a unit, then a place, Abbruch", kUnitThenPlace, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Open()->IsInitialised());
        GlobalData->redraw.SetAllFlags();
        panel();
        ASSERT_TRUE(PlacePoint(0, &px, &py));
        if (c.choice == kPlaceThenUnit) {
            Click(px, py);
            panel();
        }
        Click(unitX, unitY);
        std::vector<uint16_t> shown = panel();
        if (c.choice == kUnit) {
            EXPECT_EQ(unitPanel, shown);
        } else if (c.choice == kPlaceThenUnit) {
            EXPECT_NE(unitPanel, shown);   // the place's small map above the unit's panel
        } else {
            // The place's panel drawn over the unit's leaves the unit's edge beside it; the
            // redrawn screen shows the place's alone.
            Click(px, py);
            shown = placePanel;
        }
        if (c.ok) {
            EXPECT_EQ(0, ThroughRequester('S', "camp.SAV"));
        } else {
            IOEVE k = CharEvent('S');
            BIG_MAP::Input(&k);
            EXPECT_EQ(0, map_->HandleFlowCommand());
            panel();
            IOEVE escape = CharEvent(27);
            SAVEGAME_REQUESTER::Input(&escape);
            GlobalData->PollRequester();
            EXPECT_EQ(FLOW_FILEREQ_DONE, GlobalData->GetFlowCommand());
            EXPECT_EQ(0, map_->HandleFlowCommand());
        }
        EXPECT_FALSE(GlobalData->IsRequesterOpen());
        EXPECT_NE(nullptr, Units()->GetSelected());
        EXPECT_EQ(shown, panel());
        GlobalData->ClearFlowCommand();
    }
}

// A load that fails says so, as a save that fails does, and leaves the campaign on the map as it
// was; a load given up with Abbruch says nothing.
TEST_F(BigMapSaveTest, ALoadThatFailsSaysSoAndTheMapGoesOn)
{
    ASSERT_TRUE(Open()->IsInitialised());
    EXPECT_EQ(0, ThroughRequester('S', "camp.SAV"));
    GlobalData->ClearFlowCommand();
    std::string damaged = testsupport::ReadFile(dir_.file("camp.SAV"));
    damaged[SAVEGAME_HEADER_SIZE + STORE_OFS_DEPLOYED + 2] = 99;   // a unit of type 99
    struct File {
        const char* name;
        std::string bytes;
    };
    const File files[] = {
        {"notes.txt", "Dies ist kein Spielstand.\n"},
        {"damaged.SAV", damaged},
        {"half.SAV", testsupport::ReadFile(dir_.file("camp.SAV")).substr(0, 1000)},
    };
    for (const File& f : files) {
        std::FILE* out = std::fopen(dir_.file(f.name).c_str(), "wb");
        ASSERT_NE(nullptr, out);
        std::fwrite(f.bytes.data(), 1, f.bytes.size(), out);
        std::fclose(out);
    }
    const std::string state = State();
    for (const char* name : {"notes.txt", "damaged.SAV", "half.SAV", "missing.SAV", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(0, ThroughRequester('L', name));
        EXPECT_FALSE(GlobalData->IsRequesterOpen());
        EXPECT_EQ(FLOW_MESSAGE, GlobalData->GetFlowCommand());
        EXPECT_EQ(SAVEGAME_TEXT_NOT_LOADED, GlobalData->messageTextId);
        EXPECT_EQ(state, State());
        GlobalData->ClearFlowCommand();
    }
    // Given up: nothing is said.
    IOEVE k = CharEvent('L');
    BIG_MAP::Input(&k);
    EXPECT_EQ(0, map_->HandleFlowCommand());
    IOEVE escape = CharEvent(27);
    SAVEGAME_REQUESTER::Input(&escape);
    GlobalData->PollRequester();
    ASSERT_EQ(FLOW_FILEREQ_DONE, GlobalData->GetFlowCommand());
    EXPECT_EQ(0, map_->HandleFlowCommand());
    EXPECT_EQ(0, GlobalData->GetFlowCommand());
    // The game's own save still loads.
    EXPECT_EQ(1, ThroughRequester('L', "camp.SAV"));
    EXPECT_EQ(FLOW_LOADED_MAP, GlobalData->GetFlowCommand());
}

// The save and load requesters as the screen shows them: the title, written in the requesters'
// near-black text format, stands out from what lies under it (a contrast of at least 4.5 to 1
// with every pixel round its letters).
class BigMapFontsTest : public BigMapSaveTest {
protected:
    void SetUp() override
    {
        BigMapSaveTest::SetUp();
        if (HasFatalFailure()) return;
        MakeWindowFonts();
    }
};

TEST_F(BigMapFontsTest, TheFileRequestersTitleStandsOutFromWhatLiesUnderIt)
{
    // Relative luminance of a 565 pixel, and the contrast of two.
    auto luminance = [](uint16_t c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(((c >> 11) & 31) / 31.0) + 0.7152 * channel(((c >> 5) & 63) / 63.0) +
               0.0722 * channel((c & 31) / 31.0);
    };
    auto contrast = [&](uint16_t a, uint16_t b) {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    ASSERT_TRUE(Open()->IsInitialised());
    STRFMT* format = GlobalData->fonts->GetStrFmt(1);
    ASSERT_NE(nullptr, format);
    const uint16_t ink = uint16_t(format->TextColour());
    for (uint16_t key : {uint16_t('S'), uint16_t('L')}) {
        SCOPED_TRACE(key == 'S' ? "Spiel speichern" : "Spiel laden");
        IOEVE k = CharEvent(key);
        BIG_MAP::Input(&k);
        EXPECT_EQ(0, map_->HandleFlowCommand());
        ASSERT_NE(nullptr, SAVEGAME_REQUESTER::GetFileRequester());
        GlobalData->redraw.SetAllFlags();
        map_->Draw();
        plat::ScreenShot shot;
        ASSERT_TRUE(plat::ReadVisibleScreen(&shot));
        ASSERT_EQ(640, shot.width);

        KELTXT_TEXT title(GlobalData->texts->GetObject(key == 'S' ? 509 : 508));
        RECTANGLE extent;
        title.GetExtent(format->GetFont(), &extent);
        ASSERT_GT(extent.W(), 20);
        const int x0 = FILEREQ_X + FILEREQ_TITLE_X, y0 = FILEREQ_Y + FILEREQ_TITLE_Y;
        int letters = 0, weak = 0;
        for (int y = y0; y < y0 + extent.H(); ++y)
            for (int x = x0; x < x0 + extent.W(); ++x) {
                const uint16_t c = shot.At(x, y);
                if (c == ink) ++letters;
                else if (contrast(ink, c) < 4.5) ++weak;
            }
        EXPECT_GT(letters, extent.W()) << "the title is written";
        EXPECT_EQ(0, weak) << "pixels round the title it hardly stands out from";

        IOEVE escape = CharEvent(27);
        SAVEGAME_REQUESTER::Input(&escape);
        GlobalData->PollRequester();
        ASSERT_EQ(FLOW_FILEREQ_DONE, GlobalData->GetFlowCommand());
        EXPECT_EQ(0, map_->HandleFlowCommand());
    }
}

// A chosen path longer than the path buffer is neither cut nor used: the save fails and says so.
TEST_F(BigMapSaveTest, APathLongerThanTheBufferIsASaveThatFailed)
{
    // A directory the requester still reads whole (FILEREQ_DIR_SIZE), whose path with the name
    // does not fit the buffer.
    std::string deep = dir_.path();
    const size_t length = MAIN_TEXTBUFFER_SIZE - 4;
    ASSERT_LT(length, size_t(FILEREQ_DIR_SIZE));
    while (deep.size() < length) {
        deep += '/';
        deep.append(std::min<size_t>(100, deep.size() < length ? length - deep.size() : 1), 'd');
        ASSERT_EQ(0, mkdir(deep.c_str(), 0755));
    }
    ASSERT_EQ(0, DIR_ChangeDir(deep.c_str()));
    ASSERT_TRUE(Open()->IsInitialised());
    EXPECT_EQ(0, ThroughRequester('S', "camp.SAV"));
    EXPECT_EQ(FLOW_MESSAGE, GlobalData->GetFlowCommand());
    EXPECT_EQ(512, GlobalData->messageTextId);
    EXPECT_TRUE(testsupport::ReadFile(deep + "/camp.SAV").empty());
}

}  // namespace
