#include "cdaudio.h"

#include <gtest/gtest.h>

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

} // namespace
