#pragma once
// CD audio of the platform layer, in the shape of a media-control device: open a device by type,
// then time format, play, stop and status requests on its id. Every request returns 0 on success
// or an error code.
//
// This system has no CD audio device: opening reports the device as not installed, and every
// request on an id that was never opened reports an invalid device id. Tests can insert a fake
// disc, which the "cdaudio" device then plays (see the end of this header).
#include <cstdint>
#include <vector>

namespace plat {

using MciDeviceId = uint32_t;
using MciError = uint32_t;

enum : MciError {
    MCI_NO_ERROR = 0,
    MCIERR_INVALID_DEVICE_ID = 257,
    MCIERR_DEVICE_NOT_READY = 276,
    MCIERR_OUTOFRANGE = 282,
    MCIERR_DEVICE_NOT_INSTALLED = 306,
};

// Time formats.
enum : uint32_t {
    MCI_FORMAT_MSF = 2,
    MCI_FORMAT_TMSF = 10,
};

// Status items.
enum : uint32_t {
    MCI_STATUS_LENGTH = 1,
    MCI_STATUS_MODE = 4,
    MCI_STATUS_READY = 7,
};

// Modes the mode item reports.
enum : uint32_t {
    MCI_MODE_STOP = 525,
    MCI_MODE_PLAY = 526,
};

// Opens a device of the type ("cdaudio"); *id receives its id, 0 after a failure.
MciError CdOpen(const char* deviceType, MciDeviceId* id);
MciError CdClose(MciDeviceId id);
MciError CdSetTimeFormat(MciDeviceId id, uint32_t format);
// Plays between two positions of the current time format; with notify, the device reports the
// end of play.
MciError CdPlay(MciDeviceId id, uint32_t from, uint32_t to, bool notify);
// With wait, returns when the device has stopped.
MciError CdStop(MciDeviceId id, bool wait);
// *value receives the item (for the length item, of the track; track 0 means the whole disc);
// 0 after a failure.
MciError CdStatus(MciDeviceId id, uint32_t item, uint32_t track, uint32_t* value);

// Positions and lengths: MSF = minutes in the low byte, seconds in the next, frames (75 a second)
// in the third; TMSF = track in the low byte, then minutes, seconds, frames.
constexpr uint32_t CdMsf(uint32_t minutes, uint32_t seconds, uint32_t frames)
{
    return (minutes & 0xFF) | ((seconds & 0xFF) << 8) | ((frames & 0xFF) << 16);
}
constexpr uint32_t CdTmsf(uint32_t track, uint32_t minutes, uint32_t seconds, uint32_t frames)
{
    return (track & 0xFF) | ((minutes & 0xFF) << 8) | ((seconds & 0xFF) << 16) | ((frames & 0xFF) << 24);
}

// ---- A fake disc (tests; any thread) ----
// While a fake disc is inserted, "cdaudio" opens (time format MSF) onto a device that holds the
// given tracks (their lengths in MSF, track 1 first). The device checks what it is asked like a
// drive would: a track outside the disc or a play position beyond the end of its track is out of
// range; the length of track 0 is the whole disc's. A disc that is not ready answers only the
// ready and mode items.
void InsertFakeCd(const std::vector<uint32_t>& trackLengthsMsf, bool ready = true);
// Back to no device; an open id becomes invalid.
void RemoveFakeCd();

// What the fake device was last asked.
struct CdFakeState {
    bool inserted = false;
    bool open = false;
    uint32_t format = 0;     // current time format
    uint32_t from = 0;       // last play request, in the format of its time
    uint32_t to = 0;
    uint32_t playFormat = 0; // time format of the last play request
    bool notify = false;
    bool playing = false;
    uint32_t plays = 0;      // play requests the device accepted
};
CdFakeState FakeCdState();

} // namespace plat
