// Audio CD playback.
#include "cdaudio.h"

#include <atomic>

#include "pcdaudio.h"

namespace {

// The one device id every function passes to the platform; it is 0 until CDAUDIO_Open succeeds and
// again after a successful CDAUDIO_Close, so calls made before Open pass device 0.
std::atomic<plat::MciDeviceId> g_device{0};

// An audio CD holds at most 99 tracks; a device that never reports an empty track must not keep
// the count going.
constexpr uint32_t kMaxTracks = 99;

// Packs a track/minute/second/frame position one byte per field, with the track in the lowest
// byte; for example Tmsf(3, 4, 25, 0) gives 3 | 4 << 8 | 25 << 16 = 0x00190403.
constexpr uint32_t Tmsf(uint32_t track, uint32_t minutes, uint32_t seconds, uint32_t frames)
{
    return (track & 0xFF) | ((minutes & 0xFF) << 8) | ((seconds & 0xFF) << 16) | ((frames & 0xFF) << 24);
}

} // namespace

int16_t CDAUDIO_Open()
{
    plat::MciDeviceId id = 0;
    plat::MciError error = plat::CdOpen("cdaudio", &id);
    // A failed open stores 0 instead of whatever the platform left in id.
    g_device = error == plat::MCI_NO_ERROR ? id : 0;
    return error == plat::MCI_NO_ERROR ? 1 : 0;
}

int16_t CDAUDIO_Close()
{
    // When the close fails the id is kept, so a later CDAUDIO_Close can try again.
    if (plat::CdClose(g_device) != plat::MCI_NO_ERROR) return 0;
    g_device = 0;
    return 1;
}

uint16_t CDAUDIO_GetTrackLength(uint32_t track)
{
    uint32_t length = 0;
    if (plat::CdStatus(g_device, plat::MCI_STATUS_LENGTH, track, &length) != plat::MCI_NO_ERROR) return 0;
    return static_cast<uint16_t>(length);
}

int16_t CDAUDIO_PlayTrack(int32_t, uint32_t track)
{
    const uint16_t length = CDAUDIO_GetTrackLength(track);
    const plat::MciDeviceId device = g_device;
    if (plat::CdSetTimeFormat(device, plat::MCI_FORMAT_TMSF) != plat::MCI_NO_ERROR) return 0;
    const uint32_t from = Tmsf(track, 0, 0, 0);
    // The length's low byte becomes the end minute and its high byte the end second. For example,
    // 0x1E04 (4 min 30 s) plays from Tmsf(track, 0, 0, 0) to Tmsf(track, 4, 30, 0).
    const uint32_t to = Tmsf(track, length & 0xFF, length >> 8, 0);
    return plat::CdPlay(device, from, to, true) == plat::MCI_NO_ERROR ? 1 : 0;
}

int16_t CDAUDIO_Stop() { return plat::CdStop(g_device, true) == plat::MCI_NO_ERROR ? 1 : 0; }

uint32_t CDAUDIO_IsReady()
{
    uint32_t ready = 0;
    if (plat::CdStatus(g_device, plat::MCI_STATUS_READY, 0, &ready) != plat::MCI_NO_ERROR) return 0;
    return ready;
}

int16_t CDAUDIO_IsPlaying()
{
    uint32_t mode = 0;
    if (plat::CdStatus(g_device, plat::MCI_STATUS_MODE, 0, &mode) != plat::MCI_NO_ERROR) return 0;
    return mode == plat::MCI_MODE_PLAY ? 1 : 0;
}

uint32_t CDAUDIO_GetTrackCount()
{
    // A device that is not ready reports 0 tracks without any length query.
    if (CDAUDIO_IsReady() == 0) return 0;
    uint32_t count = 0;
    while (count < kMaxTracks && CDAUDIO_GetTrackLength(count + 1) != 0) ++count;
    return count;
}
