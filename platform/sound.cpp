#include "sound.h"

#include "kernel.h"
#include "ptime.h"
#include "window.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace plat {
namespace {

std::atomic<bool> g_nullDevice{false};

constexpr uint32_t kDefaultRate = 44100;
constexpr uint32_t kChunkFrames = 512;          // frames mixed per pass over the voices
constexpr uint32_t kMaxBufferBytes = 0x0FFFFFFFu;

// Sample data, shared by a buffer and its duplicates and freed with the last of them.
struct SoundData {
    std::vector<uint8_t> bytes;
    SoundFormat format;
    uint32_t frames = 0;
    int playing = 0;       // voices playing this data (guarded by the mixer's mutex)
    const void* lockedBy = nullptr;  // the buffer holding a Lock (guarded by the mixer's mutex)
};

bool ValidFormat(const SoundFormat& f) {
    if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return false;
    if (f.channels != 1 && f.channels != 2) return false;
    if (f.samplesPerSec < 1 || f.samplesPerSec > SNDFREQUENCY_MAX) return false;
    if (f.blockAlign != f.channels * f.bitsPerSample / 8) return false;
    return f.avgBytesPerSec == f.samplesPerSec * f.blockAlign;
}

// One sample frame as floats in the range of 16-bit PCM.
template <int Bits, int Channels>
inline void Fetch(const uint8_t* d, uint64_t frame, float& l, float& r) {
    if constexpr (Bits == 8) {
        const uint8_t* p = d + frame * Channels;
        l = static_cast<float>((static_cast<int>(p[0]) - 128) * 256);
        r = Channels == 2 ? static_cast<float>((static_cast<int>(p[1]) - 128) * 256) : l;
    } else {
        const uint8_t* p = d + frame * 2 * Channels;
        l = static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))));
        r = Channels == 2
                ? static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>(p[2] | (p[3] << 8))))
                : l;
    }
}

} // namespace

float SoundVolumeGain(int32_t hundredthsDb) {
    return static_cast<float>(std::pow(10.0, static_cast<double>(hundredthsDb) / 2000.0));
}

void SoundPanGains(int32_t pan, float* left, float* right) {
    *left = SoundVolumeGain(pan > 0 ? -pan : 0);
    *right = SoundVolumeGain(pan < 0 ? pan : 0);
}

void UseNullSoundDevice(bool on) { g_nullDevice.store(on, std::memory_order_release); }
bool IsNullSoundDevice() { return g_nullDevice.load(std::memory_order_acquire); }

struct SoundBuffer::Voice {
    std::shared_ptr<SoundMixer> mixer;
    std::shared_ptr<SoundData> data;
    uint32_t caps = 0;
    int32_t volume = 0;
    int32_t pan = 0;
    uint32_t frequency = SNDFREQUENCY_ORIGINAL;
    float gainL = 1.0f;
    float gainR = 1.0f;
    uint64_t pos = 0;      // play position in frames, 32.32 fixed point
    uint64_t step = 0;     // position advance per output frame, 32.32 fixed point
    bool playing = false;
    bool looping = false;
};

// State shared by a device, its buffers and the output callback. Every member is guarded by mu.
class SoundMixer {
public:
    using Voice = SoundBuffer::Voice;

    std::mutex mu;
    uint32_t rate = kDefaultRate;
    bool clocked = false;       // a null device: playback follows the tick clock
    uint32_t lastTick = 0;
    uint64_t tickRemainder = 0; // frames * 1000 not yet played
    std::vector<Voice*> playing;
    std::vector<float> acc;

    void UpdateVoiceLocked(Voice* v) {
        float vol = SoundVolumeGain(v->volume);
        float l = 1.0f, r = 1.0f;
        SoundPanGains(v->pan, &l, &r);
        v->gainL = vol * l;
        v->gainR = vol * r;
        uint64_t hz = v->frequency != SNDFREQUENCY_ORIGINAL ? v->frequency : v->data->format.samplesPerSec;
        // Rounded up, so a one-shot buffer ends no later than its length in time.
        v->step = ((hz << 32) + rate - 1) / rate;
    }

    // Wraps a filled-in voice into a buffer (taking ownership of the voice).
    SoundResult NewBuffer(Voice* v, SoundBuffer** out) {
        auto* buf = new (std::nothrow) SoundBuffer;
        if (buf == nullptr) {
            delete v;
            return DSERR_OUTOFMEMORY;
        }
        buf->voice_ = v;
        std::lock_guard<std::mutex> lock(mu);
        UpdateVoiceLocked(v);
        *out = buf;
        return DS_OK;
    }

    void StartLocked(Voice* v) {
        v->playing = true;
        v->data->playing++;
        playing.push_back(v);
    }

    // Stops a playing voice; `atEnd` returns it to the start as a finished one-shot buffer does.
    void StopLocked(Voice* v, bool atEnd) {
        if (!v->playing) return;
        v->playing = false;
        v->data->playing--;
        if (atEnd) v->pos = 0;
        auto it = std::find(playing.begin(), playing.end(), v);
        if (it != playing.end()) playing.erase(it);
    }

    void StopAllLocked() {
        while (!playing.empty()) StopLocked(playing.back(), false);
    }

    // A null device catches up with the tick clock before every state change or query.
    void CatchUpLocked() {
        if (!clocked) return;
        uint32_t now = GetTickCount();
        uint32_t elapsed = now - lastTick;
        lastTick = now;
        if (elapsed == 0) return;
        uint64_t total = static_cast<uint64_t>(elapsed) * rate + tickRemainder;
        tickRemainder = total % 1000;
        AdvanceLocked(total / 1000);
    }

    // Moves every playing voice on by `frames` output frames without producing sound.
    void AdvanceLocked(uint64_t frames) {
        for (size_t i = 0; i < playing.size();) {
            Voice* v = playing[i];
            unsigned __int128 end = static_cast<unsigned __int128>(v->data->frames) << 32;
            unsigned __int128 np = static_cast<unsigned __int128>(v->pos) +
                                   static_cast<unsigned __int128>(frames) * v->step;
            if (np < end) {
                v->pos = static_cast<uint64_t>(np);
                ++i;
            } else if (v->looping) {
                v->pos = static_cast<uint64_t>(np % end);
                ++i;
            } else {
                StopLocked(v, true);
            }
        }
    }

    // Adds `n` frames of one voice into acc; returns false when a one-shot voice ended.
    template <int Bits, int Channels>
    bool MixVoice(Voice* v, float* out, uint32_t n) {
        const uint8_t* d = v->data->bytes.data();
        const uint64_t frames = v->data->frames;
        const uint64_t end = frames << 32;
        const uint64_t lastPos = (frames - 1) << 32;  // below it the next frame exists
        const uint64_t step = v->step;
        const float gl = v->gainL, gr = v->gainR;
        constexpr float kFrac = 1.0f / 4294967296.0f;
        uint64_t pos = v->pos;
        uint32_t o = 0;
        while (o < n) {
            if (pos >= end) {
                if (!v->looping) {
                    v->pos = 0;
                    return false;
                }
                pos %= end;
            }
            if (pos < lastPos) {
                uint64_t cnt = (lastPos - pos + step - 1) / step;
                if (cnt > n - o) cnt = n - o;
                float* a = out + 2 * o;
                for (uint64_t k = 0; k < cnt; ++k) {
                    uint64_t idx = pos >> 32;
                    float f = static_cast<float>(static_cast<uint32_t>(pos)) * kFrac;
                    float l0, r0, l1, r1;
                    Fetch<Bits, Channels>(d, idx, l0, r0);
                    Fetch<Bits, Channels>(d, idx + 1, l1, r1);
                    a[2 * k] += (l0 + (l1 - l0) * f) * gl;
                    a[2 * k + 1] += (r0 + (r1 - r0) * f) * gr;
                    pos += step;
                }
                o += static_cast<uint32_t>(cnt);
            } else {
                // The last frame: blend towards the start when looping, else hold it.
                uint64_t idx = pos >> 32;
                float f = static_cast<float>(static_cast<uint32_t>(pos)) * kFrac;
                float l0, r0, l1, r1;
                Fetch<Bits, Channels>(d, idx, l0, r0);
                Fetch<Bits, Channels>(d, v->looping ? 0 : idx, l1, r1);
                out[2 * o] += (l0 + (l1 - l0) * f) * gl;
                out[2 * o + 1] += (r0 + (r1 - r0) * f) * gr;
                pos += step;
                ++o;
            }
        }
        v->pos = pos;
        return true;
    }

    bool MixOne(Voice* v, float* out, uint32_t n) {
        const SoundFormat& f = v->data->format;
        if (f.bitsPerSample == 8) {
            return f.channels == 1 ? MixVoice<8, 1>(v, out, n) : MixVoice<8, 2>(v, out, n);
        }
        return f.channels == 1 ? MixVoice<16, 1>(v, out, n) : MixVoice<16, 2>(v, out, n);
    }

    void MixLocked(int16_t* out, uint32_t frames) {
        if (acc.size() < 2 * kChunkFrames) acc.assign(2 * kChunkFrames, 0.0f);
        while (frames > 0) {
            uint32_t n = std::min(frames, kChunkFrames);
            std::fill(acc.begin(), acc.begin() + 2 * n, 0.0f);
            for (size_t i = 0; i < playing.size();) {
                Voice* v = playing[i];
                if (MixOne(v, acc.data(), n)) {
                    ++i;
                } else {
                    StopLocked(v, true);
                }
            }
            for (uint32_t k = 0; k < 2 * n; ++k) {
                float x = acc[k];
                if (x > 32767.0f) x = 32767.0f;
                if (x < -32768.0f) x = -32768.0f;
                out[k] = static_cast<int16_t>(x);
            }
            out += 2 * n;
            frames -= n;
        }
    }
};

namespace {

// The output callback's user data: the mixer it mixes from. An output opens paused and is linked
// to its device's mixer before it is started, so the callback always finds one.
struct OutputLink {
    SoundMixer* mixer = nullptr;
};

void SDLCALL OutputCallback(void* user, Uint8* stream, int len) {
    SoundMixer* mixer = static_cast<OutputLink*>(user)->mixer;
    std::lock_guard<std::mutex> lock(mixer->mu);
    mixer->MixLocked(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(len) / 4);
}

// The audio system's side of a device: SDL's audio part and the output stream, opened paused.
// Its block (the link) comes from malloc, not from the program's operator new: an output may be
// opened on a thread of its own while the program starts, and the program's memory tracking counts
// the blocks of the device itself, the same whenever and wherever its output was opened.
struct Output {
    SoundResult rc = DS_OK;
    bool audioInit = false;        // SDL's audio part was started: stop it again on close
    SDL_AudioDeviceID device = 0;
    uint32_t rate = kDefaultRate;
    OutputLink* link = nullptr;
    char failure[256] = {};        // a line for standard error, written when the device is made
};

// Closes the output and stops SDL's audio part (without any sound hardware, that waits for SDL's
// device watcher to finish a last look at the system's devices).
void CloseOutput(Output& out) {
    if (out.device != 0) SDL_CloseAudioDevice(out.device);  // waits for the callback
    if (out.audioInit) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    std::free(out.link);
    out.device = 0;
    out.audioInit = false;
    out.link = nullptr;
}

// Opens the default output. A failed open says why in rc and may still hold SDL's audio part:
// it is closed like any other.
Output OpenOutput() {
    Output out;
    out.link = static_cast<OutputLink*>(std::malloc(sizeof(OutputLink)));
    if (out.link == nullptr) {
        out.rc = DSERR_OUTOFMEMORY;
        return out;
    }
    *out.link = OutputLink{};
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        out.rc = DSERR_NODRIVER;
        return out;
    }
    out.audioInit = true;
    // The dummy driver plays into nothing: that is no sound device. The disk driver writes the
    // mixed output to a file (SDL_DISKAUDIOFILE), which is how a test hears what was played.
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver == nullptr || std::strcmp(driver, "dummy") == 0) {
        out.rc = DSERR_NODRIVER;
        return out;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(kDefaultRate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = OutputCallback;
    want.userdata = out.link;
    SDL_AudioSpec have{};
    out.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (out.device == 0) {
        std::snprintf(out.failure, sizeof out.failure, "sound: SDL_OpenAudioDevice failed: %s\n", SDL_GetError());
        out.rc = DSERR_NODRIVER;
        return out;
    }
    out.rate = have.freq > 0 ? static_cast<uint32_t>(have.freq) : kDefaultRate;
    return out;
}

// ---- Starting and stopping SDL's audio part ----
// SDL's parts must not be started or stopped from two threads at once: every open and close of an
// output holds this lock. An output may be opened ahead, on a thread of its own, while the program
// starts; the next device made takes it. The state is never destroyed: the opening thread may
// still run while the process ends.
struct Outputs {
    std::mutex sdl;         // held while SDL's audio part is started or stopped
    std::mutex m;           // guards the rest
    std::condition_variable changed;
    bool opening = false;   // an open ahead has not finished yet
    bool opened = false;    // ahead holds its result, not taken yet
    Output ahead;
};

Outputs& TheOutputs() {
    static Outputs* outputs = new (std::malloc(sizeof(Outputs))) Outputs();
    return *outputs;
}

Output OpenOutputLocked() {
    std::lock_guard<std::mutex> lock(TheOutputs().sdl);
    return OpenOutput();
}

void CloseOutputLocked(Output& out) {
    // A failure handed over by the opening thread holds nothing: it does not wait for that thread
    // to finish closing what its open left.
    if (out.device == 0 && !out.audioInit && out.link == nullptr) return;
    std::lock_guard<std::mutex> lock(TheOutputs().sdl);
    CloseOutput(out);
}

uint32_t OpenAheadProc(void*) {
    Outputs& o = TheOutputs();
    std::lock_guard<std::mutex> sdl(o.sdl);
    Output out = OpenOutput();
    const bool failed = out.rc != DS_OK;
    {
        std::lock_guard<std::mutex> lock(o.m);
        o.ahead = out;
        if (failed) {
            // Only the failure is handed over: this thread closes what the open left, and without
            // sound hardware stopping SDL's audio part takes long. The device that takes the
            // failure need not wait for that, only the next open does.
            o.ahead.audioInit = false;
            o.ahead.link = nullptr;
        }
        o.opening = false;
        o.opened = true;
        o.changed.notify_all();
    }
    if (failed) CloseOutput(out);
    return 0;
}

// The output of an open started ahead, once it has finished; else a new one.
Output TakeOrOpenOutput() {
    Outputs& o = TheOutputs();
    {
        std::unique_lock<std::mutex> lock(o.m);
        o.changed.wait(lock, [&o] { return !o.opening; });
        if (o.opened) {
            o.opened = false;
            return o.ahead;
        }
    }
    return OpenOutputLocked();
}

} // namespace

struct SoundDevice::Impl {
    std::shared_ptr<SoundMixer> mixer;
    Output output;
};

SoundResult CreateSoundDevice(SoundDevice** out) {
    if (out == nullptr) return DSERR_INVALIDPARAM;
    *out = nullptr;
    SoundDevice* dev = new (std::nothrow) SoundDevice;
    if (dev == nullptr) return DSERR_OUTOFMEMORY;
    SoundResult rc = dev->Open();
    if (rc != DS_OK) {
        delete dev;
        return rc;
    }
    *out = dev;
    return DS_OK;
}

SoundResult SoundDevice::Open() {
    impl_ = new (std::nothrow) Impl;
    if (impl_ == nullptr) return DSERR_OUTOFMEMORY;
    Impl& impl = *impl_;
    try {
        impl.mixer = std::make_shared<SoundMixer>();
    } catch (const std::bad_alloc&) {
        return DSERR_OUTOFMEMORY;
    }

    if (IsNullSoundDevice()) {
        impl.mixer->clocked = true;
        impl.mixer->lastTick = GetTickCount();
        return DS_OK;
    }

    impl.output = TakeOrOpenOutput();
    if (impl.output.failure[0] != '\0') std::fputs(impl.output.failure, stderr);
    if (impl.output.rc != DS_OK) return impl.output.rc;
    impl.mixer->rate = impl.output.rate;
    impl.output.link->mixer = impl.mixer.get();
    SDL_PauseAudioDevice(impl.output.device, 0);
    return DS_OK;
}

SoundDevice::~SoundDevice() {
    if (impl_ == nullptr) return;
    CloseOutputLocked(impl_->output);
    if (impl_->mixer) {
        std::lock_guard<std::mutex> lock(impl_->mixer->mu);
        impl_->mixer->CatchUpLocked();
        impl_->mixer->StopAllLocked();
        impl_->mixer->clocked = false;
    }
    delete impl_;
}

bool OpenSoundDeviceAhead() {
    if (IsNullSoundDevice()) return false;
    Outputs& o = TheOutputs();
    {
        std::lock_guard<std::mutex> lock(o.m);
        if (o.opening || o.opened) return false;
    }
    // SDL's video part is started here, on the thread that makes the window, so that the two
    // parts are never started at once.
    if (!StartVideo()) return false;
    std::lock_guard<std::mutex> lock(o.m);
    if (o.opening || o.opened) return false;
    o.opening = true;
    Thread* thread = CreateThread(OpenAheadProc, nullptr, true, nullptr);
    if (thread == nullptr) {
        o.opening = false;
        return false;
    }
    CloseThread(thread);
    return true;
}

void CloseSoundDeviceAhead() {
    Outputs& o = TheOutputs();
    Output left;
    {
        std::unique_lock<std::mutex> lock(o.m);
        o.changed.wait(lock, [&o] { return !o.opening; });
        if (o.opened) left = o.ahead;
        o.opened = false;
    }
    // The lock also waits for the opening thread to finish closing a failed open.
    std::lock_guard<std::mutex> lock(o.sdl);
    CloseOutput(left);
}

void SoundDevice::Release() { delete this; }

uint32_t SoundDevice::Rate() const {
    std::lock_guard<std::mutex> lock(impl_->mixer->mu);
    return impl_->mixer->rate;
}

SoundResult SoundDevice::SetCooperativeLevel(const void* window, uint32_t level) {
    if (level < SNDSCL_NORMAL || level > SNDSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
    window_ = window;
    level_ = level;
    return DS_OK;
}

void SoundDevice::Mix(int16_t* out, uint32_t frames) {
    std::lock_guard<std::mutex> lock(impl_->mixer->mu);
    impl_->mixer->MixLocked(out, frames);
}

SoundResult SoundDevice::CreateSoundBuffer(const SoundBufferDesc& desc, SoundBuffer** out) {
    if (out == nullptr) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (!ValidFormat(desc.format)) return DSERR_BADFORMAT;
    if (desc.bytes < desc.format.blockAlign || desc.bytes > kMaxBufferBytes) return DSERR_INVALIDPARAM;
    auto* v = new (std::nothrow) SoundBuffer::Voice;
    if (v == nullptr) return DSERR_OUTOFMEMORY;
    try {
        auto data = std::make_shared<SoundData>();
        data->format = desc.format;
        data->frames = desc.bytes / desc.format.blockAlign;
        data->bytes.assign(desc.bytes, desc.format.bitsPerSample == 8 ? 0x80 : 0x00);
        v->data = std::move(data);
    } catch (const std::bad_alloc&) {
        delete v;
        return DSERR_OUTOFMEMORY;
    }
    v->mixer = impl_->mixer;
    v->caps = desc.flags;
    return impl_->mixer->NewBuffer(v, out);
}

SoundResult SoundDevice::DuplicateSoundBuffer(SoundBuffer* original, SoundBuffer** out) {
    if (out == nullptr) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (original == nullptr || original->voice_ == nullptr) return DSERR_INVALIDPARAM;
    auto* v = new (std::nothrow) SoundBuffer::Voice;
    if (v == nullptr) return DSERR_OUTOFMEMORY;
    SoundBuffer::Voice& src = *original->voice_;
    // Buffers sharing data share the mixer whose lock guards it.
    if (src.mixer != impl_->mixer) {
        delete v;
        return DSERR_INVALIDCALL;
    }
    {
        std::lock_guard<std::mutex> lock(src.mixer->mu);
        v->data = src.data;
        v->caps = src.caps;
        v->volume = src.volume;
        v->pan = src.pan;
        v->frequency = src.frequency;
    }
    v->mixer = impl_->mixer;
    return impl_->mixer->NewBuffer(v, out);
}

SoundResult SoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** ptr, uint32_t* locked, uint32_t flags) {
    if (ptr == nullptr || locked == nullptr) return DSERR_INVALIDPARAM;
    *ptr = nullptr;
    *locked = 0;
    SoundData& d = *voice_->data;
    std::lock_guard<std::mutex> lock(voice_->mixer->mu);
    voice_->mixer->CatchUpLocked();
    uint32_t size = static_cast<uint32_t>(d.bytes.size());
    if (flags & SNDLOCK_ENTIREBUFFER) {
        offset = 0;
        bytes = size;
    }
    if (bytes == 0 || offset >= size || bytes > size - offset) return DSERR_INVALIDPARAM;
    // Writing data that the mixer reads would race with the output thread.
    if (d.lockedBy != nullptr || d.playing > 0) return DSERR_INVALIDCALL;
    d.lockedBy = voice_;
    *ptr = d.bytes.data() + offset;
    *locked = bytes;
    return DS_OK;
}

SoundResult SoundBuffer::Unlock(void* ptr, uint32_t locked) {
    SoundData& d = *voice_->data;
    std::lock_guard<std::mutex> lock(voice_->mixer->mu);
    if (d.lockedBy != voice_) return DSERR_INVALIDCALL;
    auto* p = static_cast<uint8_t*>(ptr);
    if (p < d.bytes.data() || p > d.bytes.data() + d.bytes.size() ||
        locked > static_cast<size_t>(d.bytes.data() + d.bytes.size() - p)) {
        return DSERR_INVALIDPARAM;
    }
    d.lockedBy = nullptr;
    return DS_OK;
}

SoundResult SoundBuffer::Play(uint32_t flags) {
    SoundMixer& m = *voice_->mixer;
    std::lock_guard<std::mutex> lock(m.mu);
    m.CatchUpLocked();
    if (voice_->data->lockedBy != nullptr) return DSERR_INVALIDCALL;
    voice_->looping = (flags & SNDPLAY_LOOPING) != 0;
    if (!voice_->playing) m.StartLocked(voice_);
    return DS_OK;
}

SoundResult SoundBuffer::Stop() {
    SoundMixer& m = *voice_->mixer;
    std::lock_guard<std::mutex> lock(m.mu);
    m.CatchUpLocked();
    m.StopLocked(voice_, false);
    return DS_OK;
}

SoundResult SoundBuffer::GetStatus(uint32_t* status) {
    if (status == nullptr) return DSERR_INVALIDPARAM;
    SoundMixer& m = *voice_->mixer;
    std::lock_guard<std::mutex> lock(m.mu);
    m.CatchUpLocked();
    *status = 0;
    if (voice_->playing) *status = SNDSTATUS_PLAYING | (voice_->looping ? SNDSTATUS_LOOPING : 0);
    return DS_OK;
}

SoundResult SoundBuffer::SetVolume(int32_t hundredthsDb) {
    if (!(voice_->caps & SNDBUF_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (hundredthsDb < SNDVOLUME_MIN || hundredthsDb > SNDVOLUME_MAX) return DSERR_INVALIDPARAM;
    SoundMixer& m = *voice_->mixer;
    std::lock_guard<std::mutex> lock(m.mu);
    voice_->volume = hundredthsDb;
    m.UpdateVoiceLocked(voice_);
    return DS_OK;
}

SoundResult SoundBuffer::GetVolume(int32_t* hundredthsDb) {
    if (hundredthsDb == nullptr) return DSERR_INVALIDPARAM;
    if (!(voice_->caps & SNDBUF_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> lock(voice_->mixer->mu);
    *hundredthsDb = voice_->volume;
    return DS_OK;
}

SoundResult SoundBuffer::SetPan(int32_t pan) {
    if (!(voice_->caps & SNDBUF_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    if (pan < SNDPAN_LEFT || pan > SNDPAN_RIGHT) return DSERR_INVALIDPARAM;
    SoundMixer& m = *voice_->mixer;
    std::lock_guard<std::mutex> lock(m.mu);
    voice_->pan = pan;
    m.UpdateVoiceLocked(voice_);
    return DS_OK;
}

SoundResult SoundBuffer::GetPan(int32_t* pan) {
    if (pan == nullptr) return DSERR_INVALIDPARAM;
    if (!(voice_->caps & SNDBUF_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> lock(voice_->mixer->mu);
    *pan = voice_->pan;
    return DS_OK;
}

SoundResult SoundBuffer::SetFrequency(uint32_t hz) {
    if (!(voice_->caps & SNDBUF_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    if (hz != SNDFREQUENCY_ORIGINAL && (hz < SNDFREQUENCY_MIN || hz > SNDFREQUENCY_MAX)) {
        return DSERR_INVALIDPARAM;
    }
    SoundMixer& m = *voice_->mixer;
    std::lock_guard<std::mutex> lock(m.mu);
    m.CatchUpLocked();  // time played so far counts at the old rate
    voice_->frequency = hz;
    m.UpdateVoiceLocked(voice_);
    return DS_OK;
}

SoundResult SoundBuffer::GetFrequency(uint32_t* hz) {
    if (hz == nullptr) return DSERR_INVALIDPARAM;
    if (!(voice_->caps & SNDBUF_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> lock(voice_->mixer->mu);
    *hz = voice_->frequency != SNDFREQUENCY_ORIGINAL ? voice_->frequency
                                                     : voice_->data->format.samplesPerSec;
    return DS_OK;
}

SoundResult SoundBuffer::GetFormat(SoundFormat* format) {
    if (format == nullptr) return DSERR_INVALIDPARAM;
    *format = voice_->data->format;
    return DS_OK;
}

uint32_t SoundBuffer::Size() const { return static_cast<uint32_t>(voice_->data->bytes.size()); }

void SoundBuffer::Release() {
    std::shared_ptr<SoundMixer> mixer = voice_->mixer;
    {
        std::lock_guard<std::mutex> lock(mixer->mu);
        mixer->CatchUpLocked();
        mixer->StopLocked(voice_, false);
        // A lock this buffer handed out ends with it, so its duplicates can play again.
        if (voice_->data->lockedBy == voice_) voice_->data->lockedBy = nullptr;
        delete voice_;
        voice_ = nullptr;
    }
    delete this;
}

} // namespace plat
