#pragma once
// The campaign map screen's demo data, drawn in code, and the second demo campaign.
//
// "gfx\szebut.bcf", the button library: the campaign map's panel buttons (their layout's pictures,
//   in normal, highlighted and pressed look), 185 and 186 the rating arrows and 239 .. 248 the
//   digits of a place's information panel, and otherwise the in-game button library's pictures
//   (unit icons, the frame of a chosen unit, the requesters' buttons).
// "gfx\szepic.bcf", the picture library: 0 side panel (640 x 480, the map area left open),
//   1 unit-info requester, 2 equipment requester, 3 the information panel of a place not yet open,
//   5 message requester, 6 the panel of a chosen unit, 8 its "gesperrt" frame, 10 game menu, 11 the panel of an open place.
// "gfx\dirreq.gro" and "gfx\credits.gro": the end pictures after the last campaign.
// Campaign 101 "map\sze101.*": one place whose mission ends the last campaign.
#include <cstdint>
#include <string>

#include "demoongame.h"
#include "gfxobj16.h"

struct SZENARIO_HEADER;

enum : int32_t {
    DEMO_SZEBUT_PICTURES = DEMO_MISBUT_PICTURES,   // the unit panel pictures follow 280
    DEMO_SZEPIC_PICTURES = 12,
};
enum : int16_t {
    DEMO_CAMPAIGN2 = 101,
    DEMO_CAMPAIGN2_MISSION = 7,   // its own mission: the first campaign's stock comes along
};

int16_t DEMO_DrawCampaignButton(GFXOBJ16_MEMORY* picture, int32_t index);
int16_t DEMO_DrawCampaignPicture(GFXOBJ16_MEMORY* picture, int32_t index);
void DEMO_MakeSzenario2Header(SZENARIO_HEADER* header);

// Writes both libraries and the end pictures into the directory's "gfx" and campaign 101 into its "map" (after the
// first campaign, whose map tiles it shares). 0, or -1 after a log line.
int16_t DEMO_WriteCampaignScreen(const std::string& directory);
