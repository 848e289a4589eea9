#pragma once
// Sound output of the platform layer: a sound device bound to the program's window, static PCM
// buffers in each sample's own format with volume, pan and frequency, duplicates that share the
// sample data, play once or looping, stop and a status query. Every playing buffer is mixed into
// one stereo 16-bit stream at the device rate.
//
// Without an audio device (headless, CI, the SDL "dummy" driver) CreateSoundDevice fails with
// DSERR_NODRIVER and the program stays silent. Tests switch to a null device with
// UseNullSoundDevice: it plays into nothing but keeps time on the tick clock of ptime.h, so under
// the test clock advancing the clock advances playback.
#include <cstdint>

namespace plat {

// Result codes of the sound calls. 0 is success; the failures carry the codes the game's error
// texts are keyed on.
using SoundResult = uint32_t;
constexpr SoundResult DS_OK = 0;
constexpr SoundResult DSERR_ALLOCATED = 0x8878000Au;
constexpr SoundResult DSERR_CONTROLUNAVAIL = 0x8878001Eu;
constexpr SoundResult DSERR_INVALIDPARAM = 0x80070057u;
constexpr SoundResult DSERR_INVALIDCALL = 0x88780032u;
constexpr SoundResult DSERR_GENERIC = 0x80004005u;
constexpr SoundResult DSERR_PRIOLEVELNEEDED = 0x88780046u;
constexpr SoundResult DSERR_OUTOFMEMORY = 0x8007000Eu;
constexpr SoundResult DSERR_BADFORMAT = 0x88780064u;
constexpr SoundResult DSERR_UNSUPPORTED = 0x80004001u;
constexpr SoundResult DSERR_NODRIVER = 0x88780078u;
constexpr SoundResult DSERR_ALREADYINITIALIZED = 0x88780082u;
constexpr SoundResult DSERR_NOAGGREGATION = 0x80040110u;
constexpr SoundResult DSERR_BUFFERLOST = 0x88780096u;
constexpr SoundResult DSERR_OTHERAPPHASPRIO = 0x887800A0u;
constexpr SoundResult DSERR_UNINITIALIZED = 0x887800AAu;

// Cooperative levels. Only the normal level is used; the others are accepted and behave alike.
constexpr uint32_t SNDSCL_NORMAL = 1;
constexpr uint32_t SNDSCL_PRIORITY = 2;
constexpr uint32_t SNDSCL_EXCLUSIVE = 3;
constexpr uint32_t SNDSCL_WRITEPRIMARY = 4;

// Buffer capabilities asked for at creation. Setting a control the buffer was not made with fails
// with DSERR_CONTROLUNAVAIL.
constexpr uint32_t SNDBUF_STATIC = 0x0002;
constexpr uint32_t SNDBUF_CTRLFREQUENCY = 0x0020;
constexpr uint32_t SNDBUF_CTRLPAN = 0x0040;
constexpr uint32_t SNDBUF_CTRLVOLUME = 0x0080;

// Play flag and status bits.
constexpr uint32_t SNDPLAY_LOOPING = 0x0001;
constexpr uint32_t SNDSTATUS_PLAYING = 0x0001;
constexpr uint32_t SNDSTATUS_LOOPING = 0x0004;

// Lock flag: lock the whole buffer (offset and size are ignored).
constexpr uint32_t SNDLOCK_ENTIREBUFFER = 0x0002;

// Ranges of the controls. Volume and pan are in hundredths of a decibel.
constexpr int32_t SNDVOLUME_MAX = 0;
constexpr int32_t SNDVOLUME_MIN = -10000;
constexpr int32_t SNDPAN_LEFT = -10000;
constexpr int32_t SNDPAN_CENTER = 0;
constexpr int32_t SNDPAN_RIGHT = 10000;
constexpr uint32_t SNDFREQUENCY_ORIGINAL = 0;
constexpr uint32_t SNDFREQUENCY_MIN = 100;
constexpr uint32_t SNDFREQUENCY_MAX = 200000;

// PCM format of a buffer: 8-bit unsigned or 16-bit signed little-endian samples, 1 or 2
// channels (interleaved left, right). blockAlign must be channels * bits / 8 and avgBytesPerSec
// samplesPerSec * blockAlign.
struct SoundFormat {
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
};

struct SoundBufferDesc {
    uint32_t flags = 0;   // SNDBUF_*
    uint32_t bytes = 0;   // size of the buffer: at least one block
    SoundFormat format;
};

// Gain factor of an attenuation in hundredths of a decibel: 10^(v / 2000).
float SoundVolumeGain(int32_t hundredthsDb);
// Gains of the left and right channel for a pan position: the side away from the pan is
// attenuated by |pan| hundredths of a decibel, the other side keeps full level.
void SoundPanGains(int32_t pan, float* left, float* right);

class SoundBuffer;
class SoundMixer;

// Makes CreateSoundDevice return null devices (true) or real ones (false, the default).
void UseNullSoundDevice(bool on);
bool IsNullSoundDevice();

class SoundDevice {
public:
    // Binds the device to the window. The handle is only kept.
    SoundResult SetCooperativeLevel(const void* window, uint32_t level);
    // A new static buffer of the description's format and size, silent until filled.
    SoundResult CreateSoundBuffer(const SoundBufferDesc& desc, SoundBuffer** out);
    // A new buffer sharing the original's data (a buffer of this device), with its own position
    // and state; it starts stopped with the original's volume, pan and frequency and stays valid
    // after the original is released.
    SoundResult DuplicateSoundBuffer(SoundBuffer* original, SoundBuffer** out);
    // Closes the output and frees the device. Buffers made from it stay valid but fall silent.
    void Release();

    // Rate of the mixed stream in frames per second.
    uint32_t Rate() const;
    const void* Window() const { return window_; }

    // Mixes every playing buffer into `frames` stereo frames (left, right) and advances them.
    // The output callback uses it; benchmarks may call it directly.
    void Mix(int16_t* out, uint32_t frames);

private:
    friend SoundResult CreateSoundDevice(SoundDevice** out);
    SoundDevice() = default;
    ~SoundDevice();
    SoundResult Open();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    struct Impl;
    Impl* impl_ = nullptr;
    const void* window_ = nullptr;
    uint32_t level_ = 0;
};

// The default device, or a null device after UseNullSoundDevice(true). DSERR_NODRIVER when there
// is no usable audio output. After OpenSoundDeviceAhead it waits for that open to finish and makes
// the device from its output (or returns its failure) instead of opening one.
SoundResult CreateSoundDevice(SoundDevice** out);

// Starts opening the default audio output on a thread of its own and returns at once, so that the
// open runs beside the rest of a program's start-up: without sound hardware it tries every audio
// system in turn, each reading its configuration, and the failed open takes long to close. The
// next real CreateSoundDevice takes that output, exactly as if it had opened it then; the output
// stays paused and silent until then. A failed open prints its line on standard error only when
// that device is made. SDL's parts must not be started from two threads at once, so the windowing
// system is started first (StartVideo, on the calling thread: call it on the thread that makes the
// window). False when nothing was started: a null device in use, no display, an open ahead not
// taken yet, or no thread.
bool OpenSoundDeviceAhead();
// Waits for an open started ahead to finish and closes its output when no device took it; returns
// once the opening thread is done with SDL's audio part.
void CloseSoundDeviceAhead();

class SoundBuffer {
public:
    // Gives write access to bytes [offset, offset + bytes) of the data (all of it with
    // SNDLOCK_ENTIREBUFFER) until Unlock. Fails with DSERR_INVALIDCALL while the data is locked
    // already or is being played by this buffer or a duplicate.
    SoundResult Lock(uint32_t offset, uint32_t bytes, void** ptr, uint32_t* locked, uint32_t flags);
    SoundResult Unlock(void* ptr, uint32_t locked);

    // Starts playing from the current position, once or looping (SNDPLAY_LOOPING). Playing a
    // playing buffer only changes its looping. A one-shot buffer that reaches its end stops and
    // returns to the start; Stop keeps the position.
    SoundResult Play(uint32_t flags);
    SoundResult Stop();
    SoundResult GetStatus(uint32_t* status);

    SoundResult SetVolume(int32_t hundredthsDb);   // SNDVOLUME_MIN .. SNDVOLUME_MAX
    SoundResult GetVolume(int32_t* hundredthsDb);
    SoundResult SetPan(int32_t pan);               // SNDPAN_LEFT .. SNDPAN_RIGHT
    SoundResult GetPan(int32_t* pan);
    // Playback rate in samples per second (SNDFREQUENCY_ORIGINAL = the format's rate).
    SoundResult SetFrequency(uint32_t hz);
    SoundResult GetFrequency(uint32_t* hz);

    SoundResult GetFormat(SoundFormat* format);
    uint32_t Size() const;

    // Stops the buffer and frees it; the data goes with the last buffer sharing it.
    void Release();

private:
    friend class SoundDevice;
    friend class SoundMixer;
    SoundBuffer() = default;
    ~SoundBuffer() = default;
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    struct Voice;
    Voice* voice_ = nullptr;
};

} // namespace plat
