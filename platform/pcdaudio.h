#pragma once
// CD audio of the platform layer, in the shape of a media-control device: open a device by type,
// then time format, play, stop and status requests on its id. Every request returns 0 on success
// or an error code.
//
// This system has no CD audio device: opening reports the device as not installed, and every
// request on an id that was never opened reports an invalid device id.
#include <cstdint>

namespace plat {

using MciDeviceId = uint32_t;
using MciError = uint32_t;

enum : MciError {
    MCI_NO_ERROR = 0,
    MCIERR_INVALID_DEVICE_ID = 257,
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

} // namespace plat
