#include "cdaudio.h"

#include <gtest/gtest.h>

#include <vector>

#include "libtest.h"
#include "pcdaudio.h"

namespace {

testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// The platform has no CD device: opening says so, and nothing can be asked of an id that never
// opened.
TEST(PlatCdAudio, ReportsTheDeviceAsAbsent)
{
    plat::MciDeviceId id = 55;
    EXPECT_EQ(plat::MCIERR_DEVICE_NOT_INSTALLED, plat::CdOpen("cdaudio", &id));
    EXPECT_EQ(0u, id);

    uint32_t value = 77;
    EXPECT_EQ(plat::MCIERR_INVALID_DEVICE_ID, plat::CdStatus(id, plat::MCI_STATUS_READY, 0, &value));
    EXPECT_EQ(0u, value);
    EXPECT_EQ(plat::MCIERR_INVALID_DEVICE_ID, plat::CdSetTimeFormat(id, plat::MCI_FORMAT_TMSF));
    EXPECT_EQ(plat::MCIERR_INVALID_DEVICE_ID, plat::CdPlay(id, 1, 2, true));
    EXPECT_EQ(plat::MCIERR_INVALID_DEVICE_ID, plat::CdStop(id, true));
    EXPECT_EQ(plat::MCIERR_INVALID_DEVICE_ID, plat::CdClose(id));
}

// Without a device every function takes its failure path, before and after a failed open, and
// counting tracks ends at once.
TEST(CdAudio, EveryFunctionFailsWithoutADevice)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "never opened" : "after a failed open");
        if (round == 1) {
            EXPECT_EQ(0, CDAUDIO_Open());
        }
        EXPECT_EQ(0u, CDAUDIO_IsReady());
        EXPECT_EQ(0, CDAUDIO_IsPlaying());
        EXPECT_EQ(0u, CDAUDIO_GetTrackCount());
        for (uint32_t track : {0u, 1u, 99u, 0xFFFFFFFFu}) {
            EXPECT_EQ(0u, CDAUDIO_GetTrackLength(track));
            EXPECT_EQ(0, CDAUDIO_PlayTrack(0, track));
        }
        EXPECT_EQ(0, CDAUDIO_Stop());
        EXPECT_EQ(0, CDAUDIO_Close());
    }
}

// A drive with an audio disc (the platform's fake device): lengths, counting, playing whole
// tracks in the track/minute/second/frame format, stopping and closing.
class CdAudioDisc : public testing::Test {
protected:
    void TearDown() override
    {
        CDAUDIO_Close();
        plat::RemoveFakeCd();
    }
};

TEST_F(CdAudioDisc, LengthsCountAndPlayWholeTracks)
{
    // Minutes and seconds differ in every track, so swapping them shows.
    plat::InsertFakeCd({plat::CdMsf(3, 25, 10), plat::CdMsf(12, 7, 0), plat::CdMsf(0, 59, 74)});
    ASSERT_EQ(1, CDAUDIO_Open());
    EXPECT_EQ(1u, CDAUDIO_IsReady());
    EXPECT_EQ(0, CDAUDIO_IsPlaying());
    EXPECT_EQ(3u, CDAUDIO_GetTrackCount());

    // Minutes in the low byte, seconds in the high byte; the frames are cut off.
    EXPECT_EQ(uint16_t(3 | 25 << 8), CDAUDIO_GetTrackLength(1));
    EXPECT_EQ(uint16_t(12 | 7 << 8), CDAUDIO_GetTrackLength(2));
    EXPECT_EQ(uint16_t(0 | 59 << 8), CDAUDIO_GetTrackLength(3));
    EXPECT_EQ(uint16_t(16 | 32 << 8), CDAUDIO_GetTrackLength(0));  // the whole disc: 16:32:09
    EXPECT_EQ(0u, CDAUDIO_GetTrackLength(4));

    struct Case {
        uint32_t track;
        uint32_t minutes, seconds;
    } cases[] = {{2, 12, 7}, {1, 3, 25}, {3, 0, 59}};
    uint32_t plays = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.track);
        ASSERT_EQ(1, CDAUDIO_PlayTrack(0, c.track));
        const plat::CdFakeState st = plat::FakeCdState();
        EXPECT_EQ(plat::MCI_FORMAT_TMSF, st.playFormat);
        EXPECT_EQ(plat::CdTmsf(c.track, 0, 0, 0), st.from);
        EXPECT_EQ(plat::CdTmsf(c.track, c.minutes, c.seconds, 0), st.to);
        EXPECT_TRUE(st.notify);
        EXPECT_EQ(++plays, st.plays);
        EXPECT_EQ(1, CDAUDIO_IsPlaying());
        EXPECT_EQ(1, CDAUDIO_Stop());
        EXPECT_EQ(0, CDAUDIO_IsPlaying());
    }

    // A track the disc does not hold is refused by the drive.
    EXPECT_EQ(0, CDAUDIO_PlayTrack(0, 4));
    EXPECT_EQ(0, CDAUDIO_PlayTrack(0, 0));
    EXPECT_EQ(plays, plat::FakeCdState().plays);

    EXPECT_EQ(1, CDAUDIO_Close());
    EXPECT_FALSE(plat::FakeCdState().open);
    EXPECT_EQ(0, CDAUDIO_Close());
    EXPECT_EQ(0u, CDAUDIO_GetTrackCount());
    EXPECT_EQ(0, CDAUDIO_PlayTrack(0, 1));
}

// Counting: none while the drive is not ready, up to the first empty track, at most 99.
TEST_F(CdAudioDisc, TrackCount)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> tracks;
        bool ready;
        uint32_t count;
    };
    const std::vector<uint32_t> many(120, plat::CdMsf(1, 2, 3));
    const Case cases[] = {
        {"not ready", {plat::CdMsf(1, 0, 0)}, false, 0},
        {"no tracks", {}, true, 0},
        {"an empty second track", {plat::CdMsf(1, 0, 0), 0, plat::CdMsf(2, 0, 0)}, true, 1},
        {"more than a disc holds", many, true, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::InsertFakeCd(c.tracks, c.ready);
        ASSERT_EQ(1, CDAUDIO_Open());
        EXPECT_EQ(c.ready ? 1u : 0u, CDAUDIO_IsReady());
        EXPECT_EQ(c.count, CDAUDIO_GetTrackCount());
        EXPECT_EQ(1, CDAUDIO_Close());
    }
}

// Taking the disc out makes the open id invalid: every function fails, none crashes.
TEST_F(CdAudioDisc, RemovedDiscInvalidatesTheDevice)
{
    plat::InsertFakeCd({plat::CdMsf(4, 30, 0)});
    ASSERT_EQ(1, CDAUDIO_Open());
    ASSERT_EQ(1, CDAUDIO_PlayTrack(0, 1));
    plat::RemoveFakeCd();
    EXPECT_EQ(0, CDAUDIO_IsPlaying());
    EXPECT_EQ(0u, CDAUDIO_GetTrackLength(1));
    EXPECT_EQ(0, CDAUDIO_PlayTrack(0, 1));
    EXPECT_EQ(0, CDAUDIO_Stop());
    EXPECT_EQ(0, CDAUDIO_Close());
    EXPECT_EQ(0, CDAUDIO_Open());
}

} // namespace
