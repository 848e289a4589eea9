// The demo road through both campaigns: orders and records find units and items by their tag,
// and the store carries the mission group and the stock from mission to mission and into the next
// campaign, so no mission on the road may field a tag that can already be in the campaign.
#include "democampaign.h"
#include "demoszemap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "szenario.h"

namespace {

// The places of a campaign in the order the campaign opens them: the open ones first, then each
// place a won place links to.
std::vector<int16_t> RoadMissions(const SZENARIO_HEADER& h)
{
    std::vector<int> order;
    for (int i = 0; i < h.locationCount; ++i)
        if (!(h.locations[i].status & LOCATION_HIDDEN)) order.push_back(i);
    for (size_t k = 0; k < order.size(); ++k)
        for (int16_t link : h.locations[order[k]].links)
            if (link >= 0 && link < h.locationCount && std::find(order.begin(), order.end(), link) == order.end())
                order.push_back(link);
    std::vector<int16_t> missions;
    for (int i : order) missions.push_back(h.locations[i].mission);
    return missions;
}

int16_t MissionIndex(int16_t number)
{
    for (int16_t i = 0; i < DEMO_MISSION_COUNT; ++i)
        if (DEMO_Missions[i] == number) return i;
    return -1;
}

// Who may hold each tag when a mission starts: "troops of campaign n" or "mission n".
using Holders = std::map<uint32_t, std::string>;

void AddTroops(const SZENARIO_HEADER& h, int16_t campaign, Holders* carried)
{
    for (int16_t i = 0; i < h.unitCount; ++i) {
        const uint32_t tag = h.units[i].tag;
        EXPECT_EQ(0u, carried->count(tag)) << "campaign " << campaign << " troop tag " << tag << " already held by "
                                           << (*carried)[tag];
        (*carried)[tag] = "troops of campaign " + std::to_string(campaign);
    }
}

// Checks the mission's own units and items against what the campaign can carry into it, then adds
// them: its units stay in the group (also those taken over, whoever fielded them) and its items
// in the stock.
void WalkMission(int16_t number, Holders* carried)
{
    const int16_t index = MissionIndex(number);
    ASSERT_GE(index, 0) << "mission " << number;
    auto h = std::make_unique<MISSION_HEADER>();
    ASSERT_EQ(0, DEMO_MakeMissionHeader(index, h.get()));
    std::vector<uint32_t> own;
    for (int p = 0; p < int(SZENARIO_PLAYERS); ++p)
        for (int k = 0; k < h->unitCount[p]; ++k)
            if (h->units[p][k].used) own.push_back(h->units[p][k].tag);
    for (int k = 0; k < h->itemCount; ++k) own.push_back(h->items[k].tag);
    Holders mine;
    for (uint32_t tag : own) {
        EXPECT_NE(0u, tag) << "mission " << number;
        EXPECT_EQ(0u, carried->count(tag)) << "mission " << number << " fields tag " << tag << ", already held by "
                                           << (*carried)[tag];
        EXPECT_EQ(0u, mine.count(tag)) << "mission " << number << " fields tag " << tag << " twice";
        mine[tag] = "mission " + std::to_string(number);
    }
    carried->insert(mine.begin(), mine.end());
}

TEST(DemoRoad, NoMissionFieldsATagTheCampaignCanAlreadyHold)
{
    auto first = std::make_unique<SZENARIO_HEADER>();
    auto second = std::make_unique<SZENARIO_HEADER>();
    DEMO_MakeSzenarioHeader(first.get());
    DEMO_MakeSzenario2Header(second.get());
    ASSERT_EQ(DEMO_CAMPAIGN2, first->nextSzenario);
    ASSERT_EQ(-1, second->nextSzenario);

    Holders carried;
    int16_t missions = 0;
    for (const auto& [campaign, header] : {std::pair{int16_t(DEMO_CAMPAIGN), first.get()},
                                           std::pair{int16_t(DEMO_CAMPAIGN2), second.get()}}) {
        // A new campaign brings its own troops; the stock of the one before stays in the store.
        AddTroops(*header, campaign, &carried);
        const std::vector<int16_t> road = RoadMissions(*header);
        ASSERT_FALSE(road.empty());
        EXPECT_EQ(header->finalMission, road.back()) << "campaign " << campaign;
        for (int16_t number : road) {
            WalkMission(number, &carried);
            ++missions;
        }
    }
    EXPECT_EQ(DEMO_CAMPAIGN_LOCATIONS + 1, missions);
}

}  // namespace
