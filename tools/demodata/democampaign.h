#pragma once
// The demo campaign: campaign 100 with its locations and starting troops, and the three missions
// its locations lead to, each with its forces on both sides, a neutral unit, items on the map and
// in stock, aims and ambient sound zones; and three more missions that only the network game plays
// (the network maps 4 to 6: open ground, neutral units and items, no forces of their own). Every
// mission has start cells for all eight start rows, so the players of a network game on any map
// find their troops on the field. German texts of our own. Written through the game's own record
// writers (szenario.h), so the files are what the game's loaders read.
#include <cstdint>
#include <string>

struct SZENARIO_HEADER;
struct MISSION_HEADER;

enum : int16_t {
    DEMO_CAMPAIGN = 100,
    DEMO_MISSION_COUNT = 6,         // missions written, numbers 1 to 6 (the network game's maps)
    DEMO_CAMPAIGN_LOCATIONS = 3,    // the campaign's locations: the first three missions
    DEMO_CAMPAIGN_START_SLOTS = 11, // start slots of rows 0 and 1: the largest mission group
    DEMO_NETWORK_PLAYERS = 7,       // players of a network game at most
};
// The missions written, in order; the first DEMO_CAMPAIGN_LOCATIONS are those of the campaign's
// locations, in location order.
extern const int16_t DEMO_Missions[DEMO_MISSION_COUNT];

// The campaign's start cell of slot 0 .. DEMO_CAMPAIGN_START_SLOTS - 1 of row 0 (west) or 1
// (east). A mission keeps it unless it puts a unit or an item there; the ground around it is open.
void DEMO_CampaignStartCell(int16_t row, int16_t slot, int16_t* x, int16_t* y);

// The headers as the files hold them.
void DEMO_MakeSzenarioHeader(SZENARIO_HEADER* header);
// index 0 .. DEMO_MISSION_COUNT - 1; -1 for another index.
int16_t DEMO_MakeMissionHeader(int16_t index, MISSION_HEADER* header);

// The names of the files DEMO_WriteCampaign writes, relative to the data root ("map\sze100.hdr",
// ...), in writing order.
int32_t DEMO_CampaignFileCount();
const char* DEMO_CampaignFile(int32_t index);

// Creates the folder "map" in the directory when missing and writes the campaign's header and
// text library and each mission's header and text library, then the ground files
// (DEMO_WriteMissionGround, demomission.h). 0, or -1 after a log line naming what
// failed. Needs the base library.
int16_t DEMO_WriteCampaign(const std::string& directory);
