// Ambient sound: distance levels, loops that start and stop as the view centre crosses a zone's
// rim, random sounds on the timer, and tables a mission file may have filled with nonsense.
#include "atmos.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "blmem.h"
#include "fcflib.h"
#include "fcfwrite.h"
#include "kelsnd.h"
#include "libtest.h"
#include "ptime.h"
#include "soma.h"
#include "sound.h"
#include "testsupport.h"

namespace {

testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

constexpr int kLibrarySamples = 8;

// Blocks the program allocated with its position; plain new blocks (the test framework's strings,
// the platform's caches) are left out.
int g_programBlocks = 0;
uint32_t ProgramBlocks()
{
    g_programBlocks = 0;
    BL_DumpMemBlocks([](const char* line) {
        if (std::strstr(line, "FILE: NEWDEL ") == nullptr) ++g_programBlocks;
        return 0;
    });
    return static_cast<uint32_t>(g_programBlocks);
}

std::vector<uint8_t> SoundObject(uint32_t frames, uint8_t fill)
{
    std::vector<uint8_t> image(SOMA_HEADER_SIZE + frames, fill);
    SOMA_SOUNDINFO info{8, 1, 11025, frames};
    SOMA_WriteHeader(image.data(), &info);
    return image;
}

int32_t Volume(SOMA_SAMPLE* sample)
{
    int32_t v = 1;
    if (sample && sample->GetBuffer()) sample->GetBuffer()->GetVolume(&v);
    return v;
}

bool Looping(SOMA_SAMPLE* sample)
{
    uint32_t status = 0;
    if (sample && sample->GetBuffer()) sample->GetBuffer()->GetStatus(&status);
    return (status & plat::SNDSTATUS_PLAYING) && (status & plat::SNDSTATUS_LOOPING);
}

ATMOS_ZONE MakeZone(int32_t x, int32_t y, int32_t radius, std::vector<uint16_t> samples,
                    std::vector<uint16_t> volumes = {9, 9, 9, 9})
{
    samples.resize(ATMOS_MISSIONSLOTS, ATMOS_NOSAMPLE);
    ATMOS_ZONE zone;
    ATMOS_SetZone(&zone, x, y, radius, samples.data(), volumes.data());
    return zone;
}

TEST(AtmosDistance, LevelFallsFromNineAtTheCentreToOutsideBeyondTheRim)
{
    ATMOS_BASE atmos(1);
    const struct {
        int32_t radius, x, y;
        int16_t level;
    } cases[] = {
        {100, 500, 500, 9},          // the centre
        {100, 550, 500, 4},          // half the radius: 4.5 truncated
        {100, 500, 450, 4},
        {100, 599, 500, 0},          // just inside the rim
        {100, 600, 500, 0},          // on the rim
        {100, 601, 500, -1},         // just outside
        {100, 571, 571, -1},         // diagonal beyond the radius
        {0, 500, 500, -1},           // no inside at all, not a division by zero
        {-20, 500, 500, -1},
        {100, INT32_MAX, INT32_MIN, -1},  // far apart without overflow
        {INT32_MAX, 500, 500, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.radius << " " << c.x << "," << c.y);
        ATMOS_ZONE zone = MakeZone(500, 500, c.radius, {0});
        EXPECT_EQ(c.level, atmos.DistanceVolume(&zone, c.x, c.y));
    }
}

TEST(AtmosVolume, LevelsToAttenuationAndScaling)
{
    const int32_t expected[] = {-2200, -1300, -900, -600, -400, -350, -300, -200, -100, 0};
    for (int32_t level = 0; level <= 9; ++level) EXPECT_EQ(expected[level], ATMOS_BASE::LevelToVolume(level));
    EXPECT_EQ(-2200, ATMOS_BASE::LevelToVolume(-1));
    EXPECT_EQ(-2200, ATMOS_BASE::LevelToVolume(INT32_MIN));
    EXPECT_EQ(0, ATMOS_BASE::LevelToVolume(10));

    ATMOS_BASE atmos(1);
    EXPECT_EQ(9, atmos.GetLevel());
    EXPECT_EQ(0, atmos.ScaleVolume(0, 5));
    EXPECT_EQ(0, atmos.ScaleVolume(5, 0));
    EXPECT_EQ(4, atmos.ScaleVolume(9, 5));     // (5 * 100 / 9) * 9 / 100 = 55 * 9 / 100
    EXPECT_EQ(9, atmos.ScaleVolume(9, 9));
    atmos.SetLevel(0);
    EXPECT_EQ(0, atmos.ScaleVolume(9, 9));
    atmos.SetLevel(3);
    EXPECT_EQ(9, atmos.ScaleVolume(3, 9));     // (9 * 100 / 3) * 3 / 100
}

TEST(AtmosSetZone, MissionSlotsAndDefaults)
{
    ATMOS_ZONE zone = MakeZone(10, 20, 30, {3, ATMOS_NOSAMPLE, 5, 6}, {1, 2, 3, 4});
    EXPECT_EQ(3, zone.samples);
    EXPECT_EQ(0, zone.lastSlot);
    EXPECT_EQ(0, zone.level);
    EXPECT_EQ(10, zone.x);
    EXPECT_EQ(30, zone.radius);
    EXPECT_EQ(5, zone.sample[2]);
    EXPECT_EQ(4, zone.volume[3]);
    for (int i = ATMOS_MISSIONSLOTS; i < ATMOS_SLOTS; ++i) {
        EXPECT_EQ(0, zone.sample[i]);
        EXPECT_EQ(9, zone.volume[i]);
    }
}

// A library of samples 0 .. 7 and a sound control on the null device and the test clock.
class AtmosTest : public testing::Test {
protected:
    void SetUp() override
    {
        testsupport::ClearLog();
        plat::UseTestClock(1000);
        plat::UseNullSoundDevice(true);
        std::vector<std::vector<uint8_t>> objects;
        std::vector<FCF_BLOCK> blocks;
        // Half a second each, so random sounds end long before the next round.
        for (int i = 0; i < kLibrarySamples; ++i) objects.push_back(SoundObject(5000 + i, static_cast<uint8_t>(0x40 + i)));
        for (auto& o : objects) blocks.push_back({o.data(), static_cast<uint32_t>(o.size())});
        file_ = dir_.file("atmos.bcf");
        ASSERT_EQ(0, FCF_WriteBCF(file_.c_str(), blocks.data(), static_cast<int32_t>(blocks.size())));
        sound_ = std::make_unique<SOUND>(nullptr);
        ASSERT_EQ(1, SOUND_Available);
        table_ = ATMOS_ZONETABLE{};
        atmos_ = std::make_unique<ATMOS_BASE>(4711);
    }
    void TearDown() override
    {
        atmos_.reset();
        sound_.reset();
        plat::UseNullSoundDevice(false);
        plat::UseRealClock();
    }

    // Zone 0: loop 0. Zone 1 at (1000, 1000), radius 200: loop 1, random sounds 2 and 3.
    void TwoZones()
    {
        table_.count = 2;
        table_.zone[0] = MakeZone(0, 0, 0, {0});
        table_.zone[1] = MakeZone(1000, 1000, 200, {1, 2, 3});
        ASSERT_EQ(0, atmos_->LoadAtmoLib(file_.c_str(), &table_));
    }
    SOMA_SAMPLE* Sample(int index) { return atmos_->GetLibrary()->GetObject(index); }
    // Lets sounds of the given length finish and gives their voices back.
    void Pass(uint32_t ms)
    {
        plat::AdvanceTestClock(ms);
        sound_->Update();
    }

    testsupport::TempDir dir_;
    std::string file_;
    std::unique_ptr<SOUND> sound_;
    ATMOS_ZONETABLE table_{};
    std::unique_ptr<ATMOS_BASE> atmos_;
};

TEST_F(AtmosTest, MovingIntoAndOutOfAZoneStartsAndStopsItsLoop)
{
    TwoZones();
    atmos_->Start();
    ASSERT_EQ(1u, atmos_->IsActive());
    EXPECT_TRUE(Looping(Sample(0)));
    EXPECT_EQ(9, table_.zone[0].level);

    const struct {
        int32_t x, y;
        int16_t level;
        bool playing;
        int32_t volume;  // of zone 1's loop while it plays
    } path[] = {
        {0, 0, -1, false, 0},
        {700, 1000, -1, false, 0},
        {1000, 1000, 9, true, 0},        // straight into the centre
        {1100, 1000, 4, true, -400},
        {1190, 1000, 0, true, -2200},
        {1201, 1000, -1, false, 0},      // out again
        {1300, 1000, -1, false, 0},
        {1000, 1050, 6, true, -300},     // and back in
        {0, 0, -1, false, 0},
    };
    for (const auto& p : path) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        atmos_->UpdateZones(p.x, p.y);
        EXPECT_EQ(p.level, table_.zone[1].level);
        EXPECT_EQ(p.playing, Looping(Sample(1)));
        if (p.playing) {
            EXPECT_EQ(p.volume, Volume(Sample(1)));
        }
        EXPECT_TRUE(Looping(Sample(0)));  // the background plays wherever the view is
    }
}

TEST_F(AtmosTest, AZoneTheViewStartsInSoundsAtTheFirstMove)
{
    TwoZones();  // the mission leaves every distance level at 0
    atmos_->UpdateZones(1000, 1000);  // not started yet: nothing happens
    EXPECT_FALSE(Looping(Sample(1)));
    atmos_->Start();
    EXPECT_EQ(-1, table_.zone[1].level);
    atmos_->Tick();  // no random sounds of a zone whose distance is not known yet
    EXPECT_FALSE(Sample(2)->IsPlaying());
    EXPECT_FALSE(Sample(3)->IsPlaying());
    atmos_->UpdateZones(1000, 1000);
    EXPECT_TRUE(Looping(Sample(1)));
}

TEST_F(AtmosTest, StopAllSilencesEverythingUntilStart)
{
    TwoZones();
    atmos_->Start();
    atmos_->UpdateZones(1000, 1000);
    ASSERT_TRUE(Looping(Sample(1)));
    atmos_->StopAll();
    EXPECT_EQ(0u, atmos_->IsActive());
    EXPECT_FALSE(Sample(0)->IsPlaying());
    EXPECT_FALSE(Sample(1)->IsPlaying());
    EXPECT_EQ(-1, table_.zone[0].level);
    EXPECT_EQ(-1, table_.zone[1].level);
    Pass(10000);
    atmos_->UpdateZones(1010, 1000);
    atmos_->Tick();
    EXPECT_EQ(0u, sound_->GetManager()->GetVoiceCount());

    atmos_->Start();
    EXPECT_TRUE(Looping(Sample(0)));
    atmos_->UpdateZones(1000, 1000);
    EXPECT_TRUE(Looping(Sample(1)));
}

TEST_F(AtmosTest, AmbientLevelScalesTheLoops)
{
    TwoZones();
    atmos_->SetLevel(5);
    EXPECT_EQ(5, atmos_->GetLevel());
    atmos_->Start();
    EXPECT_EQ(-400, Volume(Sample(0)));  // 500 / 9 = 55, 55 * 9 / 100 = 4
    atmos_->SetLevel(9);
    EXPECT_EQ(-400, Volume(Sample(0)));  // the new level counts from the next change on
    atmos_->SetLevel(9);
    EXPECT_EQ(0, Volume(Sample(0)));
}

TEST_F(AtmosTest, WithoutSoundStartLeavesItInactive)
{
    sound_.reset();
    plat::UseNullSoundDevice(false);
    sound_ = std::make_unique<SOUND>(nullptr);
    ASSERT_EQ(0, SOUND_Available);
    TwoZones();
    atmos_->Start();
    EXPECT_EQ(0u, atmos_->IsActive());
    atmos_->UpdateZones(1000, 1000);
    atmos_->Tick();
    EXPECT_EQ(0, table_.zone[1].lastSlot);
}

TEST_F(AtmosTest, RandomSoundsComeOnTheTimer)
{
    table_.count = 3;
    table_.zone[0] = MakeZone(0, 0, 0, {0});
    table_.zone[1] = MakeZone(1000, 1000, 500, {1, 2});          // one random sound
    table_.zone[2] = MakeZone(1000, 1000, 500, {4, 5, 6});       // two, taking turns
    ASSERT_EQ(0, atmos_->LoadAtmoLib(file_.c_str(), &table_));
    atmos_->Start();
    atmos_->UpdateZones(1000, 1000);

    int16_t last = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        atmos_->Tick();  // a new timer reads as expired: the first tick plays at once
        EXPECT_TRUE(Sample(2)->IsPlaying());
        EXPECT_NE(last, table_.zone[2].lastSlot);
        last = table_.zone[2].lastSlot;
        ASSERT_TRUE(last == 1 || last == 2);  // slot 3 is empty
        EXPECT_TRUE(Sample(4 + last)->IsPlaying());
        EXPECT_FALSE(Sample(4 + 3 - last)->IsPlaying());
        uint32_t wait = atmos_->GetTimer().GetDuration();
        EXPECT_GE(wait, 5000u);
        EXPECT_LT(wait, 8000u);
        Pass(wait - 1);  // the sounds have ended; the timer has not
        EXPECT_FALSE(Sample(2)->IsPlaying());
        atmos_->Tick();
        EXPECT_FALSE(Sample(2)->IsPlaying());
        Pass(1);
    }
    EXPECT_EQ(0, table_.zone[1].lastSlot);  // with one random sound nothing is drawn
}

TEST_F(AtmosTest, TheSeedMakesTheRandomSoundsRepeatable)
{
    table_.count = 1;
    table_.zone[0] = MakeZone(0, 0, 0, {0, 1, 2, 3});
    auto run = [&](uint32_t seed) {
        atmos_ = std::make_unique<ATMOS_BASE>(seed);
        EXPECT_EQ(0, atmos_->LoadAtmoLib(file_.c_str(), &table_));
        table_.zone[0].lastSlot = 0;
        atmos_->Start();
        std::vector<uint32_t> seen;
        for (int i = 0; i < 6; ++i) {
            atmos_->Tick();
            seen.push_back(static_cast<uint32_t>(table_.zone[0].lastSlot));
            seen.push_back(atmos_->GetTimer().GetDuration());
            Pass(atmos_->GetTimer().GetDuration());
        }
        return seen;
    };
    std::vector<uint32_t> first = run(99);
    EXPECT_EQ(first, run(99));
    EXPECT_NE(first, run(100));
}

TEST_F(AtmosTest, OutOfRangeCountsAndSamplesAreHarmless)
{
    // A count beyond the table, and zones naming samples the library lacks or slots beyond it.
    table_.count = 40;
    table_.zone[0] = MakeZone(0, 0, 0, {ATMOS_NOSAMPLE, 500, 501});
    for (int i = 1; i < ATMOS_MAXZONES; ++i) table_.zone[i] = MakeZone(100, 100, 1000, {kLibrarySamples, 65535, 7});
    table_.zone[5].samples = 30;       // more than the zone has slots
    table_.zone[6].volume[0] = 65535;  // far beyond level 9
    table_.zone[6].sample[0] = 1;
    ASSERT_EQ(0, atmos_->LoadAtmoLib(file_.c_str(), &table_));
    EXPECT_EQ(ATMOS_MAXZONES, atmos_->GetZoneCount());
    atmos_->Start();
    atmos_->UpdateZones(100, 100);
    EXPECT_TRUE(Looping(Sample(1)));
    EXPECT_EQ(0, Volume(Sample(1)));
    for (int i = 0; i < 20; ++i) {
        atmos_->Tick();
        Pass(8000);
    }
    atmos_->StopAll();

    for (int16_t count : {int16_t{-3}, int16_t{0}}) {
        table_.count = count;
        ASSERT_EQ(0, atmos_->LoadAtmoLib(file_.c_str(), &table_));
        EXPECT_EQ(0, atmos_->GetZoneCount());
        atmos_->Start();
        atmos_->UpdateZones(100, 100);
        atmos_->Tick();
        atmos_->SetLevel(3);
        atmos_->StopAll();
    }
    EXPECT_EQ(0u, sound_->GetManager()->GetVoiceCount());
}

TEST_F(AtmosTest, LoadFailuresAndTearDownLeaveNothingBehind)
{
    uint32_t blocks = ProgramBlocks();
    EXPECT_EQ(-1, atmos_->LoadAtmoLib(dir_.file("missing.bcf").c_str(), &table_));
    EXPECT_TRUE(testsupport::Logged(LOG_ERROR, "LoadAtmoLib: Cannot load FCFLIB_SNDBUF."));
    EXPECT_EQ(nullptr, atmos_->GetLibrary());
    EXPECT_EQ(blocks, ProgramBlocks());

    TwoZones();
    ASSERT_EQ(0, atmos_->LoadAtmoLib(file_.c_str(), &table_));  // again: the first is let go
    atmos_->Start();
    atmos_->UpdateZones(1000, 1000);
    atmos_->Unload();
    EXPECT_EQ(0u, sound_->GetManager()->GetVoiceCount());
    EXPECT_EQ(blocks, ProgramBlocks());

    TwoZones();
    atmos_->Start();
    EXPECT_EQ(0, atmos_->Init(5));
    EXPECT_EQ(nullptr, atmos_->GetLibrary());
    EXPECT_EQ(0u, sound_->GetManager()->GetVoiceCount());
    EXPECT_EQ(blocks, ProgramBlocks());

    TwoZones();
    atmos_->Start();
    atmos_->Deinit();
    atmos_->Deinit();
    EXPECT_EQ(0, atmos_->IsInitialised());
    EXPECT_EQ(0u, sound_->GetManager()->GetVoiceCount());
    EXPECT_EQ(blocks, ProgramBlocks());
}

} // namespace
