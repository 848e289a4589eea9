#pragma once
// The campaign ("szenario") map screen between missions: a scrolling 13 x 13 tile map with the
// campaign's places (locations), the player's mission group in an icon bar and the reserve in a
// grid. The player chooses a place, moves units between reserve and mission group up to the
// place's limit and starts the mission (flow command 4, the mission number in the global data);
// the game menu offers save, load, leave and continue. The constructor builds the campaign: new
// (mode 0), after a mission (1, the won mission's places opened) or from a saved game (2); after
// the last mission of the last campaign it builds nothing and leaves flow command 23.
//
//   BIG_MAP* map = KNEW BIG_MAP(GlobalData->background, 100, 0, -1);
//   if (map->IsInitialised() && GlobalData->GetFlowCommand() != FLOW_WON) map->Run();
//   delete map;
//
// Game thread only.
#include <cstdint>

#include "kelbase.h"
#include "screen.h"
#include "szenario.h"
#include "timing.h"

class WOM_VIEW_GFX;
class FCFLIB_GFXOBJ;
class GFXOBJ16_SURFACE;
class LOCATION;
class MAP;
class UNIT;
class UNIT_LIST;

enum : int16_t {
    BIGMAP_INPUT_CONTEXT = 2,
    BIGMAP_TILES = 13,
    BIGMAP_VIEW_WIDTH = 480,
    BIGMAP_VIEW_HEIGHT = 428,
    BIGMAP_MAP_RIGHT = 487,        // map clicks: x below, y below BIGMAP_MAP_BOTTOM
    BIGMAP_MAP_BOTTOM = 435,
    BIGMAP_ICONBAR_X = 25,
    BIGMAP_ICONBAR_Y = 440,
    BIGMAP_GRID_X = 506,
    BIGMAP_GRID_Y = 349,
    BIGMAP_EDGE_LEFT = 5,          // edge scrolling zones
    BIGMAP_EDGE_RIGHT = 635,
    BIGMAP_EDGE_TOP = 5,
    BIGMAP_EDGE_BOTTOM = 475,
};

// Global texts of the campaign map's messages.
enum : uint16_t {
    BIGMAP_TEXT_TOO_MANY = 513,    // more units in the mission group than the place allows
    BIGMAP_TEXT_CLOSED = 514,      // the place cannot be started
    BIGMAP_TEXT_NO_PLACE = 515,    // no place chosen
};

class BIG_MAP : public SCREEN_BASE, public INITFLAG_BASE {
public:
    BIG_MAP(GFXOBJ16_SURFACE* background, int16_t campaign, int16_t mode, int16_t wonMission);
    ~BIG_MAP() override;

    // The campaign map is set up with its campaign; the screen base's Init stays visible beside it.
    using SCREEN_BASE::Init;
    int16_t Init(GFXOBJ16_SURFACE* background, int16_t campaign, int16_t mode, int16_t wonMission);
    void Exit() override;
    void Run() override;
    void Draw() override;
    void Tick() override;

    static void Input(void* event);
    // One input event as the callback hands it on (also for tests).
    void HandleEvent(void* event);
    // 1 when the screen must leave.
    int16_t HandleFlowCommand();
    int16_t ClickLocation(int32_t x, int32_t y);
    int16_t ClickUnitIcon(int32_t x, int32_t y, int16_t info);
    int16_t ClickReserveUnit(int32_t x, int32_t y, int16_t info);
    void PressButton(int16_t id);
    virtual void OnRefused() {}

    LOCATION* GetSelectedLocation() const { return m_selected; }
    void SetSelectedLocation(LOCATION* location) { m_selected = location; }
    MAP* GetMap() const { return m_map; }
    int16_t GetCampaign() const { return m_campaign; }

private:
    int16_t Fail(const char* line);
    int16_t BuildCampaign(int16_t mode, int16_t wonMission);
    void OpenFileRequester(uint16_t purpose);
    int16_t FileRequesterDone();
    int16_t OpenModal(void* requester);
    // A unit hit in the icon bar or the reserve grid (none: 0) becomes the selected one, its
    // panel is drawn, and with `info` its unit-info screen is asked for; 1.
    int16_t SelectUnit(UNIT_LIST* units, UNIT* unit, int16_t info);
    // The place becomes the chosen one, its record value the mission group's limit; its panel is
    // asked for.
    void ChoosePlace(LOCATION* location);

    WOM_VIEW_GFX* m_view = nullptr;
    FCFLIB_GFXOBJ* m_locationLib = nullptr;
    FCFLIB_GFXOBJ* m_partLib = nullptr;
    TIMER m_animTimer;
    LOCATION* m_selected = nullptr;
    FCFLIB_GFXOBJ* m_buttonLib = nullptr;
    FCFLIB_GFXOBJ* m_pictureLib = nullptr;
    MAP* m_map = nullptr;
    GFXOBJ16_SURFACE* m_background = nullptr;
    int16_t m_campaign = 0;
    int16_t m_presented = 0;
    int16_t m_unitPanel = 0;   // the panel shows the selected unit (chosen after the place)
};

// The campaign part of the in-game store as the campaign restore reads it.
SZENARIO_STORE_VIEW BIGMAP_StoreView(const uint8_t* store);
// The store's location records (read, changed and written back): a won mission's places.
void BIGMAP_ModifyStoreLocations(uint8_t* store, int16_t wonMission);
