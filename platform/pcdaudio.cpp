// CD audio: no device on this system. Opening fails as a missing device would, so callers take
// the same path as on a machine without a CD drive. A fake disc inserted by a test stands in for a
// drive with an audio CD.
#include "pcdaudio.h"

#include <mutex>
#include <string_view>

namespace plat {

namespace {

// The only device id CdOpen hands out; OpenFake refuses any other id, so a closed or never-opened
// fake looks like a bad id.
constexpr MciDeviceId kFakeId = 1;
constexpr uint32_t kFramesPerSecond = 75;

// Shared by every call and guarded by `lock`: InsertFakeCd sets `tracks` and `ready`, the Cd calls
// change `state`, and FakeCdState hands a copy of `state` to tests.
struct Fake {
    std::mutex lock;
    std::vector<uint32_t> tracks;  // MSF lengths, track 1 first
    bool ready = false;
    CdFakeState state;
};

Fake& TheFake()
{
    static Fake fake;
    return fake;
}

// MSF packs minutes in the low byte, seconds in the next and frames in the third. Example:
// 0x00020301 gives (1 * 60 + 3) * 75 + 2 = 4727 frames.
uint32_t MsfToFrames(uint32_t msf)
{
    return ((msf & 0xFF) * 60 + ((msf >> 8) & 0xFF)) * kFramesPerSecond + ((msf >> 16) & 0xFF);
}

uint32_t FramesToMsf(uint32_t frames)
{
    // The inverse of MsfToFrames: 4727 frames are 63 seconds, so minutes 1, seconds 3, frame 2.
    const uint32_t seconds = frames / kFramesPerSecond;
    return CdMsf(seconds / 60, seconds % 60, frames % kFramesPerSecond);
}

// The open fake device behind id, or null (the caller holds the lock).
Fake* OpenFake(MciDeviceId id)
{
    Fake& f = TheFake();
    return f.state.inserted && f.state.open && id == kFakeId ? &f : nullptr;
}

// A TMSF position within the disc: its track exists and the time lies within the track.
bool TmsfInRange(const Fake& f, uint32_t tmsf)
{
    // TMSF holds the track in the low byte and an MSF above it. Track 0 is refused, and a time
    // equal to the track's length still counts as inside.
    const uint32_t track = tmsf & 0xFF;
    if (track < 1 || track > f.tracks.size()) return false;
    return MsfToFrames(tmsf >> 8) <= MsfToFrames(f.tracks[track - 1]);
}

// An MSF position within the disc.
bool MsfInRange(const Fake& f, uint32_t msf)
{
    uint32_t total = 0;
    // With no tracks the total is 0, so only position 0 passes.
    for (uint32_t t : f.tracks) total += MsfToFrames(t);
    return MsfToFrames(msf) <= total;
}

} // namespace

MciError CdOpen(const char* deviceType, MciDeviceId* id)
{
    // Cleared first so that every failure leaves 0 in *id.
    if (id) *id = 0;
    Fake& f = TheFake();
    std::lock_guard<std::mutex> guard(f.lock);
    if (!f.state.inserted || !deviceType || std::string_view(deviceType) != "cdaudio")
        return MCIERR_DEVICE_NOT_INSTALLED;
    f.state.open = true;
    // Each open starts in MSF, whatever format an earlier session set.
    f.state.format = MCI_FORMAT_MSF;
    if (id) *id = kFakeId;
    return MCI_NO_ERROR;
}

MciError CdClose(MciDeviceId id)
{
    std::lock_guard<std::mutex> guard(TheFake().lock);
    Fake* f = OpenFake(id);
    if (!f) return MCIERR_INVALID_DEVICE_ID;
    f->state.open = false;
    f->state.playing = false;
    return MCI_NO_ERROR;
}

MciError CdSetTimeFormat(MciDeviceId id, uint32_t format)
{
    std::lock_guard<std::mutex> guard(TheFake().lock);
    Fake* f = OpenFake(id);
    if (!f) return MCIERR_INVALID_DEVICE_ID;
    f->state.format = format;
    return MCI_NO_ERROR;
}

MciError CdPlay(MciDeviceId id, uint32_t from, uint32_t to, bool notify)
{
    std::lock_guard<std::mutex> guard(TheFake().lock);
    Fake* f = OpenFake(id);
    if (!f) return MCIERR_INVALID_DEVICE_ID;
    if (!f->ready) return MCIERR_DEVICE_NOT_READY;
    // Both ends are checked in the format set now; `playFormat` keeps that format beside `from`
    // and `to`, so a later CdSetTimeFormat does not change how they read.
    const bool tmsf = f->state.format == MCI_FORMAT_TMSF;
    const bool inRange = tmsf ? TmsfInRange(*f, from) && TmsfInRange(*f, to)
                              : MsfInRange(*f, from) && MsfInRange(*f, to);
    if (!inRange) return MCIERR_OUTOFRANGE;
    f->state.from = from;
    f->state.to = to;
    f->state.playFormat = f->state.format;
    f->state.notify = notify;
    f->state.playing = true;
    ++f->state.plays;
    return MCI_NO_ERROR;
}

// The second argument is ignored; stopping only clears `playing`.
MciError CdStop(MciDeviceId id, bool)
{
    std::lock_guard<std::mutex> guard(TheFake().lock);
    Fake* f = OpenFake(id);
    if (!f) return MCIERR_INVALID_DEVICE_ID;
    f->state.playing = false;
    return MCI_NO_ERROR;
}

MciError CdStatus(MciDeviceId id, uint32_t item, uint32_t track, uint32_t* value)
{
    // Zeroed before any check, so every error leaves 0 in *value.
    if (value) *value = 0;
    std::lock_guard<std::mutex> guard(TheFake().lock);
    Fake* f = OpenFake(id);
    if (!f) return MCIERR_INVALID_DEVICE_ID;
    uint32_t result = 0;
    switch (item) {
    case MCI_STATUS_READY:
        result = f->ready ? 1 : 0;
        break;
    case MCI_STATUS_MODE:
        result = f->state.playing ? MCI_MODE_PLAY : MCI_MODE_STOP;
        break;
    case MCI_STATUS_LENGTH:
        // Only the length needs a ready disc; READY and MODE answer either way.
        if (!f->ready) return MCIERR_DEVICE_NOT_READY;
        // Track 0 asks for the whole disc, summed in frames and packed back into MSF; any other
        // track returns its stored length unchanged.
        if (track == 0) {
            uint32_t total = 0;
            for (uint32_t t : f->tracks) total += MsfToFrames(t);
            result = FramesToMsf(total);
        } else if (track <= f->tracks.size()) {
            result = f->tracks[track - 1];
        } else {
            return MCIERR_OUTOFRANGE;
        }
        break;
    default:
        return MCIERR_OUTOFRANGE;
    }
    if (value) *value = result;
    return MCI_NO_ERROR;
}

void InsertFakeCd(const std::vector<uint32_t>& trackLengthsMsf, bool ready)
{
    Fake& f = TheFake();
    std::lock_guard<std::mutex> guard(f.lock);
    f.tracks = trackLengthsMsf;
    f.ready = ready;
    // Inserting resets `state`, which closes any open device and stops play, so callers must open
    // again.
    f.state = CdFakeState{};
    f.state.inserted = true;
}

void RemoveFakeCd()
{
    Fake& f = TheFake();
    std::lock_guard<std::mutex> guard(f.lock);
    f.tracks.clear();
    f.ready = false;
    // Also clears `inserted`, so CdOpen fails and existing ids are refused.
    f.state = CdFakeState{};
}

CdFakeState FakeCdState()
{
    Fake& f = TheFake();
    std::lock_guard<std::mutex> guard(f.lock);
    return f.state;
}

} // namespace plat
