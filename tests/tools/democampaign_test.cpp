// The demo campaign: every file it writes is loaded through the game's own loaders, and what the
// campaign promises (linked locations, forces on both sides, items, aims, sound zones) is there.
#include "democampaign.h"
#include "demostory.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "aims.h"
#include "fcf.h"
#include "gamefeld.h"
#include "libtest.h"
#include "skplayer.h"
#include "szenario.h"
#include "testsupport.h"
#include "unittype.h"

namespace {

auto* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

class DemoCampaignTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, DEMO_WriteCampaign(tmp.path()));
        ASSERT_TRUE(cwd.Enter(tmp.path()));
    }

    testsupport::TempDir tmp;
    testsupport::WorkingDir cwd;
};

// The whole text library of a file, through the game's text container.
int32_t TextCount(const char* name)
{
    FCFLIB_TEXT texts;
    if (texts.Load(name, FCF_IMAGE) != 0) return -1;
    int32_t n = 0;
    while (texts.GetObject(n)) ++n;
    return n;
}

TEST_F(DemoCampaignTest, EveryFileLoadsThroughTheGame)
{
    ASSERT_EQ(3 + 5 * DEMO_MISSION_COUNT, DEMO_CampaignFileCount());  // headers, texts, then the ground
    EXPECT_STREQ("map\\sze100.hdr", DEMO_CampaignFile(0));
    EXPECT_STREQ("map\\sze100.txt", DEMO_CampaignFile(1));
    EXPECT_EQ(nullptr, DEMO_CampaignFile(DEMO_CampaignFileCount()));

    SZENARIO_BASE base;
    ASSERT_EQ(0, base.LoadSzenario(DEMO_CAMPAIGN));
    const SZENARIO_HEADER* campaign = base.GetSzenarioHeader();
    EXPECT_EQ(7, TextCount("map\\sze100.txt"));
    EXPECT_STREQ("Nordpass", base.GetSzenarioTexts()->GetObject(1));
    ASSERT_GE(campaign->locationCount, 3);
    EXPECT_EQ(101, campaign->nextSzenario);  // the second demo campaign follows

    std::set<uint32_t> destroyed, reached;
    bool pointLimit = false, collectableFuel = false;
    // The player's unit types: the campaign's troops and, location by location, the units each
    // won mission hands on to the mission group.
    std::vector<int16_t> playerTypes;
    for (int16_t i = 0; i < campaign->unitCount; ++i) playerTypes.push_back(campaign->units[i].type);
    for (uint16_t l = 0; l < campaign->locationCount; ++l) {
        const LOCATION_RECORD& loc = campaign->locations[l];
        SCOPED_TRACE(loc.mission);
        EXPECT_GE(loc.pictureOffset, 0);
        EXPECT_LE(loc.pictureOffset, 12);
        for (int16_t link : loc.links) EXPECT_LT(link, static_cast<int16_t>(campaign->locationCount));

        ASSERT_EQ(0, base.LoadMission(loc.mission));
        char name[64];
        ASSERT_EQ(0, SzenarioFileName(name, sizeof name, "mis", loc.mission, ".txt"));
        const int32_t texts = TextCount(name);
        ASSERT_GE(texts, 3);  // name, briefing, a message
        const MISSION_HEADER* m = base.GetMissionHeader();
        // Every event text names a story requester's picture and an entry of seven texts (a title
        // and six lines) the library has, and is shown when its unit is destroyed (side 1).
        for (int16_t p = 0; p < 8; ++p)
            for (int16_t i = 0; i < m->unitCount[p]; ++i) {
                const MISSION_UNIT_RECORD* u = base.GetMissionUnitRecord(i, p);
                if (u->event.text >= 0) {
                    const uint32_t id = *base.GetMissionText(u->event.text);
                    EXPECT_LT(static_cast<int32_t>(id & 0xFFFFu), static_cast<int32_t>(DEMO_STORYREQ_PICTURES));
                    EXPECT_LE(7 * static_cast<int32_t>(id >> 16) + 6, texts - 1);
                    EXPECT_EQ(0x2u, u->event.flags & 0x3u);
                }
            }

        // Ground and air units on both sides (the player's with the mission group), a neutral unit.
        for (int16_t i = 0; i < m->unitCount[0]; ++i) playerTypes.push_back(m->units[0][i].type);
        for (int16_t p = 0; p < 2; ++p) {
            std::vector<int16_t> types = p == 0 ? playerTypes : std::vector<int16_t>();
            for (int16_t i = 0; p == 1 && i < m->unitCount[p]; ++i) types.push_back(m->units[p][i].type);
            bool ground = false, air = false;
            for (int16_t type : types) {
                EXPECT_GE(type, 1);
                EXPECT_LE(type, 33);
                (type >= 30 ? air : ground) = true;
            }
            EXPECT_TRUE(ground && air) << "player " << p;
        }
        EXPECT_GE(m->unitCount[SKPLAYER_NEUTRAL], 1);  // crewless, to be taken over
        EXPECT_GE(m->zoneCount, 1);

        // The player's stock holds an item one of the player's units can load, and ammunition
        // that fits the weapon of one of them ("Nutzen" from the stock).
        bool loadable = false, ammunition = false;
        for (int16_t i = 0; i < m->itemCount; ++i) {
            const MISSION_ITEM_RECORD& it = m->items[i];
            collectableFuel |= it.type == 2 && it.onMap;
            const ITEMINFO_ENTRY* item = ITEMINFO_Get(it.type);
            ASSERT_NE(nullptr, item) << it.type;
            if (it.onMap || it.owner != 0) continue;
            for (int16_t type : playerTypes) {
                const UNITINFO_ENTRY* unit = UNITINFO_Get(type);
                ASSERT_NE(nullptr, unit);
                loadable |= (item->flags & ITEMTYPE_CARRIABLE) && (item->kindBit & unit->action.itemKinds);
                const WEAPONINFO_ENTRY* weapon = WEAPONINFO_Get(unit->action.weapon);
                ammunition |= weapon && (item->useFlags & ITEMUSE_AMMO) && (item->weaponKinds & weapon->kind);
            }
        }
        EXPECT_TRUE(loadable);
        EXPECT_TRUE(ammunition);
        for (const MISSION_AIM& a : m->aims.aims) {
            if ((a.state & AIM_ACTIVE) && (a.state & AIM_UNIT_DESTROYED)) destroyed.insert(a.unitTag);
            if ((a.state & AIM_ACTIVE) && (a.state & AIM_UNIT_REACHED)) reached.insert(a.unitTag);
        }
        pointLimit |= m->aims.limits[0].flags != 0;
    }
    EXPECT_FALSE(destroyed.empty());
    EXPECT_EQ(1u, reached.count(0));  // a reach aim for any unit
    EXPECT_TRUE(pointLimit);
    EXPECT_TRUE(collectableFuel);
}

// Winning the mission of each open location opens the next one, as the campaign map hands the
// links' statuses on (the won location finished, status 2; each link's location gets the link's
// status); a location can be started only with status bit 2 set, and must be shown.
TEST_F(DemoCampaignTest, WinningEachLocationOpensTheNext)
{
    SZENARIO_BASE base;
    ASSERT_EQ(0, base.LoadSzenario(DEMO_CAMPAIGN));
    const SZENARIO_HEADER* campaign = base.GetSzenarioHeader();
    ASSERT_GE(campaign->locationCount, 3);
    std::vector<uint32_t> status;
    for (uint16_t l = 0; l < campaign->locationCount; ++l) status.push_back(campaign->locations[l].status);
    auto startable = [&status](size_t l) {
        return (status[l] & LOCATION_GROUP_A) != 0 && (status[l] & LOCATION_HIDDEN) == 0;
    };

    size_t current = 0;
    ASSERT_TRUE(startable(current));
    std::set<size_t> played;
    while (played.insert(current).second) {
        const LOCATION_RECORD& won = campaign->locations[current];
        status[current] = 2;
        size_t next = status.size();
        for (int k = 0; k < 4; ++k) {
            const int16_t link = won.links[k];
            if (link < 0 || link >= static_cast<int16_t>(status.size())) continue;
            status[static_cast<size_t>(link)] = won.linkStatus[k];
            if (next == status.size()) next = static_cast<size_t>(link);
        }
        if (next == status.size()) break;  // the last location
        SCOPED_TRACE("after winning location " + std::to_string(current));
        ASSERT_TRUE(startable(next)) << "location " << next << " status " << status[next];
        current = next;
    }
    EXPECT_EQ(static_cast<size_t>(campaign->locationCount), played.size());
}

// The aims of each mission can be won as the campaign says.
TEST_F(DemoCampaignTest, MissionsCanBeWon)
{
    SZENARIO_BASE base;
    ASSERT_EQ(0, base.LoadMission(1));
    REACHEVENT first;
    first.SetAims(base.GetMissionAims());
    EXPECT_EQ(1, first.UnitDestroyed(1004));  // the command bunker
    EXPECT_EQ(1, first.CheckPoints());

    ASSERT_EQ(0, base.LoadMission(2));
    REACHEVENT second;
    second.SetAims(base.GetMissionAims());
    EXPECT_EQ(1, second.UnitReachedPos(1, 0, 29, 16));   // any unit, one of the group too
    EXPECT_EQ(1, second.CheckPoints());

    ASSERT_EQ(0, base.LoadMission(3));
    REACHEVENT third;
    third.SetAims(base.GetMissionAims());
    third.UnitDestroyed(301);
    third.UnitDestroyed(1201);
    third.UnitDestroyed(1202);
    EXPECT_EQ(0, third.CheckPoints());
    third.UnitDestroyed(1203);
    EXPECT_EQ(1, third.CheckPoints());  // 30 points

    REACHEVENT lost;
    ASSERT_EQ(0, base.LoadMission(3));
    lost.SetAims(base.GetMissionAims());
    lost.UnitDestroyed(301);
    lost.UnitDestroyed(302);
    EXPECT_EQ(-1, lost.CheckPoints());  // 20 points of losses
}

// The mission group the player brings. Each place takes every group the place before it can hand
// on (as many units as that place took, the mission's own player-0 units and the crewless units it
// offers to take over), so a group never has to be trimmed by hand, and the campaign's troops fit
// the first place. Every slot of a place's group has a start cell of its own on ground wheels
// enter, none where the mission puts a unit, and from each the ground leads to the enemy.
TEST_F(DemoCampaignTest, TheMissionGroupFitsEachNextPlaceAndStartsOnCellsOfItsOwn)
{
    SZENARIO_BASE base;
    ASSERT_EQ(0, base.LoadSzenario(DEMO_CAMPAIGN));
    const SZENARIO_HEADER* campaign = base.GetSzenarioHeader();
    ASSERT_EQ(DEMO_CAMPAIGN_LOCATIONS, campaign->locationCount);
    int16_t group = 0;
    for (int16_t i = 0; i < campaign->unitCount; ++i) group = int16_t(group + (campaign->units[i].deployed ? 1 : 0));
    for (uint16_t l = 0; l < campaign->locationCount; ++l) {
        const LOCATION_RECORD& place = campaign->locations[l];
        SCOPED_TRACE(place.mission);
        EXPECT_GE(place.value, group);
        EXPECT_LE(place.value, int16_t(DEMO_CAMPAIGN_START_SLOTS));
        ASSERT_EQ(0, base.LoadMission(place.mission));
        const MISSION_HEADER* m = base.GetMissionHeader();
        GAMEFELD_BASE field(1024, 32, 32);
        char name[64];
        ASSERT_EQ(0, SzenarioFileName(name, sizeof name, "mis", place.mission, ".map"));
        ASSERT_EQ(0, field.LoadGamefeld(name));

        std::set<std::pair<int, int>> units;
        for (int16_t p = 0; p < 8; ++p)
            for (int16_t i = 0; i < m->unitCount[p]; ++i) units.insert({m->units[p][i].cellX, m->units[p][i].cellY});
        for (int16_t i = 0; i < m->unitCount[0]; ++i) EXPECT_EQ(-1, m->units[0][i].startSlot) << m->units[0][i].tag;
        // The cells wheels reach from a start cell, over the eight neighbours.
        auto reach = [&field](int x0, int y0) {
            std::set<std::pair<int, int>> seen{{x0, y0}};
            std::vector<std::pair<int, int>> open{{x0, y0}};
            while (!open.empty()) {
                const auto [x, y] = open.back();
                open.pop_back();
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= 32 || ny >= 32 || seen.count({nx, ny})) continue;
                        if ((field.GetCellAt(int16_t(nx), int16_t(ny))->terrain & 0x1818u) == 0) continue;
                        seen.insert({nx, ny});
                        open.push_back({nx, ny});
                    }
            }
            return seen;
        };
        std::set<std::pair<int, int>> starts;
        for (int16_t slot = 0; slot < place.value; ++slot) {
            const int x = m->startX[0][slot], y = m->startY[0][slot];
            ASSERT_TRUE(x >= 0 && y >= 0 && x < 32 && y < 32) << slot;
            EXPECT_NE(0u, field.GetCellAt(int16_t(x), int16_t(y))->terrain & 0x1818u) << slot;
            EXPECT_TRUE(starts.insert({x, y}).second) << slot;
            EXPECT_EQ(0u, units.count({x, y})) << slot;
            const std::set<std::pair<int, int>> reached = reach(x, y);
            bool enemy = false;
            for (int16_t i = 0; i < m->unitCount[1]; ++i) enemy |= reached.count({m->units[1][i].cellX, m->units[1][i].cellY}) > 0;
            EXPECT_TRUE(enemy) << "slot " << slot << " at " << x << "," << y;
        }
        group = int16_t(place.value + m->unitCount[0] + m->unitCount[SKPLAYER_NEUTRAL]);
    }
}

TEST_F(DemoCampaignTest, SameBytesOnEveryRun)
{
    testsupport::TempDir other;
    ASSERT_EQ(0, DEMO_WriteCampaign(other.path()));
    for (int32_t i = 0; i < DEMO_CampaignFileCount(); ++i) {
        std::string name = DEMO_CampaignFile(i);
        name[3] = '/';
        EXPECT_EQ(testsupport::ReadFile(tmp.file(name)), testsupport::ReadFile(other.file(name))) << name;
    }
}

} // namespace
