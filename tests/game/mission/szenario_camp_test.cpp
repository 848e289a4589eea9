/*
 * Covers the campaign side of SZENARIO_BASE: how a won mission rewrites location records, which
 * locations produce map objects, and how stored troops come back from saved bytes. ModifyLocations
 * and LocationPictureGroup are static and run on plain arrays. The other tests use the battlefield
 * fixture's players and object controller; the controller's object count shows whether anything
 * was put on the map. Refused counts and sizes are checked to return -1, and where checked, the
 * unit and object counts stay unchanged.
 */
#include "szenario.h"

#include <gtest/gtest.h>

#include <vector>

#include "battlefield.h"
#include "globdata.h"
#include "libtest.h"
#include "objctrl.h"
#include "skplayer.h"
#include "testsupport.h"
#include "unit.h"
#include "unitlist.h"

namespace {
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// Only the mission and status are set; the links keep the record's defaults.
LOCATION_RECORD Location(int16_t mission, uint32_t status)
{
    LOCATION_RECORD r;
    r.mission = mission;
    r.status = status;
    return r;
}

TEST(ModifyLocations, WonMissionFinishesItsLocationsAndOpensTheLinked)
{
    LOCATION_RECORD r[5] = {Location(1, LOCATION_GROUP_A), Location(2, LOCATION_HIDDEN), Location(3, LOCATION_HIDDEN),
                            Location(1, LOCATION_GROUP_B), Location(4, LOCATION_HIDDEN)};
    // Links index into the array passed in: r[0] opens r[1] with group A and r[2] with group B.
    r[0].links[0] = 1;
    r[0].linkStatus[0] = LOCATION_GROUP_A;
    r[0].links[1] = 2;
    r[0].linkStatus[1] = LOCATION_GROUP_B;
    // Index 7 is past the five records, so no record changes and nothing is logged for it.
    r[0].links[2] = 7;       // outside the count: ignored
    r[0].linkStatus[2] = 0x55;
    r[3].links[3] = 4;       // the second location of the same mission
    r[3].linkStatus[3] = LOCATION_GROUP_A | 0x80000000u;   // a status word with its top bit set
    testsupport::ClearLog();
    // Every record of mission 1, here r[0] and r[3], becomes finished. Each of their valid links
    // then replaces the linked record's status, hidden flag included, with the link's status word.
    SZENARIO_BASE::ModifyLocations(r, 5, 1);
    EXPECT_EQ(uint32_t(LOCATION_FINISHED), r[0].status);
    EXPECT_EQ(uint32_t(LOCATION_FINISHED), r[3].status);
    EXPECT_EQ(uint32_t(LOCATION_GROUP_A), r[1].status);
    EXPECT_EQ(uint32_t(LOCATION_GROUP_B), r[2].status);
    EXPECT_EQ(uint32_t(LOCATION_GROUP_A) | 0x80000000u, r[4].status);
    // Each change is logged at error level with the linked index and the new status.
    EXPECT_TRUE(testsupport::Logged(LOG_ERROR, "MODIFY LOCATION: 1 TO status 4 "));
    // The whole unsigned 32-bit word, whatever the width of long.
    EXPECT_TRUE(testsupport::Logged(LOG_ERROR, "MODIFY LOCATION: 4 TO status 2147483652 "));
    EXPECT_TRUE(testsupport::Logged(LOG_ERROR, "MODIFY LOCATION: 2 TO status 8 "));
    EXPECT_TRUE(testsupport::NothingLogged("MODIFY LOCATION: 7"));

    // Another mission changes nothing.
    LOCATION_RECORD before[5];
    for (int i = 0; i < 5; ++i) before[i] = r[i];
    SZENARIO_BASE::ModifyLocations(r, 5, 9);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(before[i].status, r[i].status);
}

TEST(ModifyLocations, PictureGroupOfTheStatus)
{
    // Pins the picture group returned for two group masks and for the finished state.
    EXPECT_EQ(35, SZENARIO_BASE::LocationPictureGroup(LOCATION_GROUP_A | LOCATION_GROUP_B));
    EXPECT_EQ(61, SZENARIO_BASE::LocationPictureGroup(LOCATION_GROUP_B));
    EXPECT_EQ(48, SZENARIO_BASE::LocationPictureGroup(LOCATION_FINISHED));
}

class SzenarioCampTest : public testsupport::BattlefieldTest {
protected:
    SK_PLAYER* Human() { return players.GetPlayer(0); }
    int Units() { return int(Human()->GetUnitList()->Units().GetCount()); }
    int ObjectCount() { return int(ctrl.GetList()->GetCount()); }
    // Starts from InitUnitRecord's defaults, then marks the record used with the given type,
    // deployed flag and tag.
    static MISSION_UNIT_RECORD Troop(int16_t type, int16_t deployed, uint32_t tag)
    {
        MISSION_UNIT_RECORD r;
        InitUnitRecord(&r);
        r.used = 1;
        r.type = type;
        r.deployed = deployed;
        r.tag = tag;
        return r;
    }
    SZENARIO_BASE szenario;
};

TEST_F(SzenarioCampTest, HiddenLocationsMakeNoObjectAndBadCountsAreRefused)
{
    LOCATION_RECORD r[2] = {Location(1, LOCATION_HIDDEN), Location(2, LOCATION_HIDDEN | LOCATION_GROUP_A)};
    // Hidden locations are skipped even when a group bit is set, so the call succeeds without
    // making an object.
    EXPECT_EQ(0, szenario.CreateLocations(r, 2, &ctrl, nullptr));
    EXPECT_EQ(0, ObjectCount());
    // Counts of 17 and -1 are refused with -1.
    EXPECT_EQ(-1, szenario.CreateLocations(r, 17, &ctrl, nullptr));
    EXPECT_EQ(-1, szenario.CreateLocations(r, -1, &ctrl, nullptr));
    // A shown location whose mission number has more than three digits, or whose mission library
    // cannot be found, is refused.
    LOCATION_RECORD wide[1] = {Location(1000, LOCATION_GROUP_A)};
    EXPECT_EQ(-1, szenario.CreateLocations(wide, 1, &ctrl, nullptr));
    testsupport::ClearLog();
    LOCATION_RECORD missing[1] = {Location(7, LOCATION_GROUP_A)};
    EXPECT_EQ(-1, szenario.CreateLocations(missing, 1, &ctrl, nullptr));
    // The loader failure is logged under GenerateSzenario's name and leaves no object behind.
    EXPECT_TRUE(testsupport::Logged(LOG_ERROR, "SZENARIO_BASE::GenerateSzenario: Cannot load mission library."));
    EXPECT_EQ(0, ObjectCount());
    // Without a campaign header nothing is built.
    EXPECT_EQ(-1, szenario.GenerateSzenario(&ctrl, nullptr, Human()));
    EXPECT_TRUE(testsupport::Logged(LOG_ERROR, "SZENARIO_BASE::GenerateSzenario: Szenario data = NULL."));
}

TEST_F(SzenarioCampTest, StoredTroopsComeBackWithTheirGroupAndNoMapObjects)
{
    UNIT_LIST* list = Human()->GetUnitList();
    // Tags 11 and 13 are deployed and also added to the list's deployed set; tag 12 stays in
    // reserve.
    const MISSION_UNIT_RECORD troops[] = {Troop(1, 1, 11), Troop(5, 0, 12), Troop(30, 1, 13)};
    for (const MISSION_UNIT_RECORD& t : troops) {
        UNIT* unit = NewUnit(Human(), t);
        ASSERT_NE(nullptr, unit);
        list->Units().Link(unit);
        if (t.deployed) list->Add(unit);
    }
    std::vector<uint8_t> deployed(size_t(SAVED_MAX_RECORDS) * size_t(UNIT_SAVE_RECORD_SIZE));
    std::vector<uint8_t> reserve(size_t(SAVED_MAX_RECORDS) * size_t(UNIT_SAVE_RECORD_SIZE));
    // The last argument selects deployed (1) or reserve (-1) units, so the buffers hold 2 and 1
    // records.
    const int16_t nd = list->SaveUnits(deployed.data(), deployed.size(), 1);
    const int16_t nr = list->SaveUnits(reserve.data(), reserve.size(), -1);
    ASSERT_EQ(2, nd);
    ASSERT_EQ(1, nr);
    // All units are removed, so the restore below must make all three again.
    RemoveAllUnits(&players, &ctrl);
    ASSERT_EQ(0, Units());

    // Restoring puts units back into the list with their type and deployed state, but adds nothing
    // to the object controller.
    ASSERT_EQ(0, szenario.RestoreUnits(deployed.data(), deployed.size(), nd, &ctrl, Human()));
    ASSERT_EQ(0, szenario.RestoreUnits(reserve.data(), reserve.size(), nr, &ctrl, Human()));
    EXPECT_EQ(3, Units());
    EXPECT_EQ(2, list->GetDeployedCount());
    EXPECT_EQ(0, ObjectCount());
    ASSERT_NE(nullptr, list->FindByTag(12));
    EXPECT_EQ(0, list->FindByTag(12)->IsDeployed());
    EXPECT_EQ(1, list->FindByTag(13)->IsDeployed());
    EXPECT_EQ(30, list->FindByTag(13)->GetType());

    // Counts outside 0..256 or past the bytes are refused before anything is read.
    EXPECT_EQ(-1, szenario.RestoreUnits(deployed.data(), deployed.size(), 257, &ctrl, Human()));
    // Two records claimed within one record's bytes are refused before anything is read.
    EXPECT_EQ(-1, szenario.RestoreUnits(deployed.data(), UNIT_SAVE_RECORD_SIZE, 2, &ctrl, Human()));
    EXPECT_EQ(-1, szenario.RestoreUnits(nullptr, 0, 1, &ctrl, Human()));
    EXPECT_EQ(-1, szenario.RestoreUnits(deployed.data(), deployed.size(), -1, &ctrl, Human()));
    EXPECT_EQ(3, Units());
}

TEST(SzenarioStoreLocations, CountIsCheckedAgainstTheBytes)
{
    std::vector<uint8_t> bytes(SZENARIO_MAX_LOCATIONS * LOCATION_RECORD_SIZE, 0);
    LOCATION_RECORD in = Location(42, LOCATION_GROUP_A);
    // Written at record index 1, so out[1] must carry mission 42 while record 0 stays all zero.
    LocationRecordWrite(in, bytes.data() + LOCATION_RECORD_SIZE, LOCATION_RECORD_SIZE);
    LOCATION_RECORD out[SZENARIO_MAX_LOCATIONS];
    SZENARIO_STORE_VIEW view;
    view.locations = bytes.data();
    view.locationBytes = bytes.size();
    view.locationCount = 2;
    ASSERT_EQ(2, SzenarioStoreLocations(view, out));
    EXPECT_EQ(42, out[1].mission);
    view.locationCount = 17;
    EXPECT_EQ(-1, SzenarioStoreLocations(view, out));
    // Three records over two records' bytes fail, so the count is checked against locationBytes.
    view.locationCount = 3;
    view.locationBytes = 2 * LOCATION_RECORD_SIZE;
    EXPECT_EQ(-1, SzenarioStoreLocations(view, out));
}

}  // namespace
