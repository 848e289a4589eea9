// The game's sound control: sound ids through the table to samples and volumes, the switch, and a
// machine without a sound device.
#include "kelsnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fcflib.h"
#include "fcfwrite.h"
#include "libtest.h"
#include "soma.h"
#include "sound.h"
#include "testsupport.h"

namespace {

// The library environment is registered with gtest before any test runs, so every test here starts
// with it set up.
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// A sound object: the header and `frames` frames of 8-bit mono; `fill` tells the samples apart.
std::vector<uint8_t> SoundObject(uint32_t frames, uint8_t fill)
{
    // The image is the header plus one byte per frame, with every byte first set to fill; for 4000
    // frames that is SOMA_HEADER_SIZE + 4000 bytes.
    std::vector<uint8_t> image(SOMA_HEADER_SIZE + frames, fill);
    SOMA_SOUNDINFO info{8, 1, 11025, frames};
    // The header is written over the start of the filled image, so only the frame bytes keep the
    // fill value.
    SOMA_WriteHeader(image.data(), &info);
    return image;
}

class SoundTest : public testing::Test {
protected:
    void SetUp() override
    {
        testsupport::ClearLog();
        // 37 samples (the table's highest sample index is 36), sample i of i + 1 frames.
        std::vector<std::vector<uint8_t>> objects;
        std::vector<FCF_BLOCK> blocks;
        // Object i has 4000 + i frames and fill 0x40 + i, so sample 0 has 4000 frames and sample
        // 36 has 4036.
        for (int i = 0; i < 37; ++i) objects.push_back(SoundObject(4000 + i, static_cast<uint8_t>(0x40 + i)));
        // The blocks are built only after objects stops growing, because a push_back on objects
        // could move the buffers that the block pointers refer to.
        for (auto& o : objects) blocks.push_back({o.data(), static_cast<uint32_t>(o.size())});
        file_ = dir_.file("gamesfx.bcf");
        ASSERT_EQ(0, FCF_WriteBCF(file_.c_str(), blocks.data(), static_cast<int32_t>(blocks.size())));
    }
    // This resets the device switch so that a test which turned the null device on does not pass
    // it to the next test.
    void TearDown() override { plat::UseNullSoundDevice(false); }

    testsupport::TempDir dir_;
    std::string file_;
};

int32_t Volume(SOMA_SAMPLE* sample)
{
    // The default is 1, which is none of the table volumes tested (0, -500, -1000), so a sample
    // without a buffer fails the volume check.
    int32_t v = 1;
    if (sample && sample->GetBuffer()) sample->GetBuffer()->GetVolume(&v);
    return v;
}

TEST_F(SoundTest, WithoutASoundDeviceTheControlStartsSilent)
{
    plat::UseNullSoundDevice(false);  // the dummy audio driver of the tests has no device
    SOUND sound(nullptr);
    // The control still counts as initialised without a device; it is only switched off.
    EXPECT_EQ(1, sound.IsInitialised());
    EXPECT_EQ(0, sound.IsOn());
    EXPECT_EQ(0, SOUND_Available);
    EXPECT_EQ(nullptr, sound.GetManager());
    EXPECT_EQ(nullptr, SOMA_GetDefaultManager());
    // Loading the library succeeds even when sound is off, yet every id below plays nothing.
    ASSERT_EQ(0, sound.LoadGameLib(file_.c_str(), SOUND_GameTable, SOUND_GAMETABLE_ROWS));
    for (int32_t id : {0, 2, 6, 38}) {
        EXPECT_EQ(nullptr, sound.Play(id)) << id;
        EXPECT_EQ(nullptr, sound.PlayLoop(id)) << id;
    }
    sound.StopAll();
    sound.Stop(2);
}

TEST_F(SoundTest, IdsPlayTheirRowsSampleAtTheRowsVolume)
{
    plat::UseNullSoundDevice(true);
    SOUND sound(nullptr);
    ASSERT_EQ(1, sound.IsOn());
    ASSERT_EQ(1, SOUND_Available);
    ASSERT_EQ(sound.GetManager(), SOMA_GetDefaultManager());
    ASSERT_EQ(0, sound.LoadGameLib(file_.c_str(), SOUND_GameTable, SOUND_GAMETABLE_ROWS));

    const struct {
        int32_t id;
        int32_t sample;
        int32_t volume;
    } cases[] = {
        {2, 4, -500}, {3, 4, -1000}, {6, 4, 0}, {1, 1, 0}, {4, 2, 0}, {9, 7, 0}, {10, 8, 0},
        {18, 16, 0},  {19, 17, 0},   {38, 36, 0}, {-5, 0, 0},  // a negative id plays row 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        SOMA_SAMPLE* expected = sound.GetSample(c.sample);
        ASSERT_NE(nullptr, expected);
        // Ids 2, 3 and 6 all share sample 4, so stopping first keeps the playing check tied to
        // this case alone.
        sound.StopAll();
        SOMA_SAMPLE* played = sound.Play(c.id);
        ASSERT_EQ(expected, played);
        EXPECT_EQ(c.volume, Volume(played));
        EXPECT_NE(0u, played->IsPlaying());
    }
    sound.StopAll();
}

TEST_F(SoundTest, IdsBeyondTheTableAndMissingLibrariesPlayNothing)
{
    plat::UseNullSoundDevice(true);
    SOUND sound(nullptr);
    EXPECT_EQ(nullptr, sound.GetEntry(0));  // no table yet
    EXPECT_EQ(nullptr, sound.Play(0));
    ASSERT_EQ(0, sound.LoadGameLib(file_.c_str(), SOUND_GameTable, SOUND_GAMETABLE_ROWS));
    EXPECT_EQ(&SOUND_GameTable[38], sound.GetEntry(38));
    // 0x7FFFFFFF checks that the top of the id range is refused and does not wrap into the table.
    for (int32_t id : {39, 40, 1000, 0x7FFFFFFF}) {
        EXPECT_EQ(nullptr, sound.GetEntry(id)) << id;
        EXPECT_EQ(nullptr, sound.Play(id)) << id;
    }
    // A shorter table ends where it ends.
    FCFLIB_SNDBUF* library = sound.GetGameLib();
    // With four rows, id 3 is the last row that plays and id 4 is already past the end.
    sound.SetGameLib(library, SOUND_GameTable, 4);
    EXPECT_EQ(nullptr, sound.Play(4));
    EXPECT_NE(nullptr, sound.Play(3));
    sound.StopAll();

    sound.FreeGameLib();
    EXPECT_EQ(nullptr, sound.GetGameLib());
    for (int32_t id : {0, 2, 38}) EXPECT_EQ(nullptr, sound.Play(id)) << id;

    // A missing file returns -1 and logs the error line checked below.
    EXPECT_EQ(-1, sound.LoadGameLib(dir_.file("missing.bcf").c_str(), SOUND_GameTable, SOUND_GAMETABLE_ROWS));
    EXPECT_TRUE(testsupport::Logged(LOG_ERROR, "LoadLibSNDFX: Cannot load FCFLIB_SNDBUF."));
}

TEST_F(SoundTest, TheSwitchGatesStartingAndStoppingButNotWhatSounds)
{
    plat::UseNullSoundDevice(true);
    SOUND sound(nullptr);
    ASSERT_EQ(0, sound.LoadGameLib(file_.c_str(), SOUND_GameTable, SOUND_GAMETABLE_ROWS));
    SOMA_SAMPLE* loop = sound.PlayLoop(1);
    ASSERT_NE(nullptr, loop);
    // While the control is off, Play returns nothing, and Stop and StopAll leave the running loop
    // alone. Stop only takes effect again after On.
    sound.Off();
    EXPECT_EQ(nullptr, sound.Play(4));
    sound.StopAll();
    EXPECT_NE(0u, loop->IsPlaying());
    sound.Stop(1);
    EXPECT_NE(0u, loop->IsPlaying());
    sound.On();
    sound.Stop(1);
    EXPECT_EQ(0u, loop->IsPlaying());
    ASSERT_NE(nullptr, sound.PlayLoop(1));
    sound.StopAll();
    EXPECT_EQ(0u, loop->IsPlaying());
}

TEST_F(SoundTest, ExitLeavesNoManagerBehind)
{
    plat::UseNullSoundDevice(true);
    {
        SOUND sound(nullptr);
        ASSERT_EQ(0, sound.LoadGameLib(file_.c_str(), SOUND_GameTable, SOUND_GAMETABLE_ROWS));
        ASSERT_NE(nullptr, sound.Play(2));
    }
    EXPECT_EQ(nullptr, SOMA_GetDefaultManager());
    EXPECT_EQ(0, SOUND_Available);
}

}  // namespace
