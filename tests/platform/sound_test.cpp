/*
 * Tests the plat sound layer: volume and pan gains in hundredths of a decibel, format and size
 * checks, playback status timing, looping, mixing with resampling, buffer duplicates and device
 * release. The NullDevice fixture runs a null sound device on the test clock, so a buffer's
 * playing status follows AdvanceTestClock and the output comes from calling Mix directly. Make
 * creates a buffer and fills it through Lock and Unlock, Mix returns interleaved stereo 16-bit
 * frames, and Playing reads the status bit.
 */
#include "sound.h"

#include "ptime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Builds a consistent PCM format: blockAlign is channels × bits / 8 and avgBytesPerSec is rate ×
// blockAlign. For example, 16-bit stereo at 22050 Hz gives 4 and 88200.
plat::SoundFormat Format(uint16_t bits, uint16_t channels, uint32_t rate) {
    plat::SoundFormat f;
    f.bitsPerSample = bits;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
    f.avgBytesPerSec = rate * f.blockAlign;
    return f;
}

// Allows every control. A buffer made with SNDBUF_STATIC alone refuses volume, pan and frequency
// changes.
constexpr uint32_t kAllControls =
    plat::SNDBUF_STATIC | plat::SNDBUF_CTRLVOLUME | plat::SNDBUF_CTRLPAN | plat::SNDBUF_CTRLFREQUENCY;

// A null device on the test clock, and helpers to make filled buffers on it.
class NullDevice : public ::testing::Test {
protected:
    void SetUp() override {
        // The tick count starts 4096 ms before it wraps, so tests that advance further play across
        // the wrap.
        plat::UseTestClock(0xFFFFF000u);  // playback must survive the tick wrap
        plat::UseNullSoundDevice(true);
        ASSERT_EQ(plat::CreateSoundDevice(&dev_), plat::DS_OK);
        ASSERT_EQ(dev_->SetCooperativeLevel(this, plat::SNDSCL_NORMAL), plat::DS_OK);
        // The device mixes at 44100 Hz, which the rate arithmetic in the tests relies on.
        ASSERT_EQ(dev_->Rate(), 44100u);
    }
    void TearDown() override {
        if (dev_) dev_->Release();
        plat::UseNullSoundDevice(false);
        plat::UseRealClock();
    }

    // Creates a buffer the size of bytes and fills it by locking the whole buffer; the lock must
    // hand back exactly that many bytes. Returns null, after a failed expectation, when creation
    // fails.
    plat::SoundBuffer* Make(const plat::SoundFormat& f, const std::vector<uint8_t>& bytes,
                            uint32_t caps = kAllControls) {
        plat::SoundBufferDesc d;
        d.flags = caps;
        d.bytes = static_cast<uint32_t>(bytes.size());
        d.format = f;
        plat::SoundBuffer* b = nullptr;
        EXPECT_EQ(dev_->CreateSoundBuffer(d, &b), plat::DS_OK);
        if (!b) return nullptr;
        void* p = nullptr;
        uint32_t n = 0;
        EXPECT_EQ(b->Lock(0, 0, &p, &n, plat::SNDLOCK_ENTIREBUFFER), plat::DS_OK);
        EXPECT_EQ(n, bytes.size());
        std::memcpy(p, bytes.data(), n);
        EXPECT_EQ(b->Unlock(p, n), plat::DS_OK);
        return b;
    }

    // 16-bit mono samples, all of one value.
    static std::vector<uint8_t> Constant16(int16_t value, size_t frames) {
        // Samples are stored little-endian, low byte first: 16000 is 0x3E80 and is stored as 0x80,
        // 0x3E.
        std::vector<uint8_t> v(frames * 2);
        for (size_t i = 0; i < frames; ++i) {
            v[2 * i] = static_cast<uint8_t>(value & 0xFF);
            v[2 * i + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
        }
        return v;
    }

    std::vector<int16_t> Mix(uint32_t frames) {
        // The output is pre-filled with 12345, so a test can tell that the mixer wrote each
        // sample, silence included.
        std::vector<int16_t> out(2 * frames, 12345);
        dev_->Mix(out.data(), frames);
        return out;
    }

    static bool Playing(plat::SoundBuffer* b) {
        uint32_t st = 0;
        EXPECT_EQ(b->GetStatus(&st), plat::DS_OK);
        return (st & plat::SNDSTATUS_PLAYING) != 0;
    }

    plat::SoundDevice* dev_ = nullptr;
};

TEST(SoundDevice, HeadlessHasNoDevice) {
    // Headless (CI) runs on the dummy audio driver, which is no device: the game must stay silent.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    plat::UseNullSoundDevice(false);
    // A non-null start value shows that a failed create sets the pointer to null.
    plat::SoundDevice* dev = reinterpret_cast<plat::SoundDevice*>(1);
    EXPECT_EQ(plat::CreateSoundDevice(&dev), plat::DSERR_NODRIVER);
    EXPECT_EQ(dev, nullptr);
}

TEST(SoundGains, FollowHundredthsOfADecibel) {
    struct Case { int32_t v; float gain; };
    // Gain is 10^(v/2000): -600 gives 10^-0.3 ≈ 0.501187, and -2000 gives 0.1.
    for (Case c : {Case{0, 1.0f}, Case{-600, 0.501187f}, Case{-2000, 0.1f}, Case{-10000, 0.00001f}}) {
        EXPECT_NEAR(plat::SoundVolumeGain(c.v), c.gain, c.gain * 1e-4f) << c.v;
    }
    struct PanCase { int32_t pan; float l, r; };
    // Pan lowers only the opposite side by the same hundredths of a decibel: a negative pan lowers
    // the right channel and a positive pan the left. The near side stays at 1.
    for (PanCase c : {PanCase{0, 1, 1}, PanCase{-2000, 1, 0.1f}, PanCase{2000, 0.1f, 1},
                      PanCase{10000, 0.00001f, 1}}) {
        float l = 0, r = 0;
        plat::SoundPanGains(c.pan, &l, &r);
        EXPECT_NEAR(l, c.l, c.l * 1e-4f) << c.pan;
        EXPECT_NEAR(r, c.r, c.r * 1e-4f) << c.pan;
    }
}

TEST_F(NullDevice, BadFormatsAndSizesAreRefused) {
    struct Case { plat::SoundFormat f; uint32_t bytes; plat::SoundResult rc; };
    // blockAlign 2 disagrees with the 4 bytes that a 16-bit stereo frame takes.
    plat::SoundFormat misaligned = Format(16, 2, 22050);
    misaligned.blockAlign = 2;
    plat::SoundFormat wrongRate = Format(8, 1, 22050);
    // avgBytesPerSec must equal rate × blockAlign, here 22050.
    wrongRate.avgBytesPerSec = 11025;
    // An unsupported bit depth or channel count, a zero rate, or inconsistent derived fields are
    // format errors. A size under one frame, or zero, is a parameter error. One frame of 4 bytes
    // is the smallest size accepted.
    const Case cases[] = {
        {Format(12, 1, 22050), 100, plat::DSERR_BADFORMAT},
        {Format(8, 3, 22050), 99, plat::DSERR_BADFORMAT},
        {Format(16, 1, 0), 100, plat::DSERR_BADFORMAT},
        {misaligned, 100, plat::DSERR_BADFORMAT},
        {wrongRate, 100, plat::DSERR_BADFORMAT},
        {Format(16, 2, 22050), 3, plat::DSERR_INVALIDPARAM},   // less than one frame
        {Format(8, 1, 22050), 0, plat::DSERR_INVALIDPARAM},
        {Format(16, 2, 22050), 4, plat::DS_OK},
    };
    for (const Case& c : cases) {
        plat::SoundBufferDesc d;
        d.flags = kAllControls;
        d.bytes = c.bytes;
        d.format = c.f;
        plat::SoundBuffer* b = nullptr;
        EXPECT_EQ(dev_->CreateSoundBuffer(d, &b), c.rc) << c.f.bitsPerSample << "/" << c.f.channels;
        // A buffer is returned exactly when creation succeeds.
        EXPECT_EQ(b != nullptr, c.rc == plat::DS_OK);
        if (b) b->Release();
    }
}

TEST_F(NullDevice, OneShotStatusDropsAfterItsLength) {
    // frames at the format rate, optional frequency, length in ms
    struct Case { uint16_t bits, channels; uint32_t rate, frames, freq, ms; };
    // Length is frames divided by the playing rate: 2205/22050 = 100 ms, 11025/11025 = 1000 ms,
    // 2205/44100 = 50 ms and 800/4000 = 200 ms.
    const Case cases[] = {
        {8, 1, 22050, 2205, 0, 100},
        {16, 2, 11025, 11025, 0, 1000},
        {16, 1, 22050, 2205, 44100, 50},     // played at twice its rate
        {8, 2, 8000, 800, 4000, 200},        // at half its rate; 8000 Hz does not divide 44100
    };
    for (const Case& c : cases) {
        plat::SoundFormat f = Format(c.bits, c.channels, c.rate);
        // The buffer holds exactly frames × blockAlign bytes.
        plat::SoundBuffer* b = Make(f, std::vector<uint8_t>(c.frames * f.blockAlign, 0x80));
        ASSERT_NE(b, nullptr);
        if (c.freq) {
            ASSERT_EQ(b->SetFrequency(c.freq), plat::DS_OK);
        }
        EXPECT_FALSE(Playing(b));
        ASSERT_EQ(b->Play(0), plat::DS_OK);
        // One millisecond before the end the buffer still plays, and at its exact length it has
        // stopped.
        plat::AdvanceTestClock(c.ms - 1);
        EXPECT_TRUE(Playing(b)) << c.rate << " " << c.freq;
        plat::AdvanceTestClock(1);
        EXPECT_FALSE(Playing(b)) << c.rate << " " << c.freq;
        // It went back to the start: played again it lasts its full length once more.
        ASSERT_EQ(b->Play(0), plat::DS_OK);
        plat::AdvanceTestClock(c.ms - 1);
        EXPECT_TRUE(Playing(b));
        plat::AdvanceTestClock(1);
        EXPECT_FALSE(Playing(b));
        b->Release();
    }
}

TEST_F(NullDevice, LoopingPlaysUntilStopped) {
    plat::SoundBuffer* b = Make(Format(8, 1, 22050), std::vector<uint8_t>(2205, 0x80));
    ASSERT_EQ(b->Play(plat::SNDPLAY_LOOPING), plat::DS_OK);
    // One hour on the test clock, far past the 100 ms length and across the tick wrap.
    plat::AdvanceTestClock(60 * 60 * 1000);
    uint32_t st = 0;
    ASSERT_EQ(b->GetStatus(&st), plat::DS_OK);
    // While looping, the status is exactly these two bits.
    EXPECT_EQ(st, plat::SNDSTATUS_PLAYING | plat::SNDSTATUS_LOOPING);
    ASSERT_EQ(b->Stop(), plat::DS_OK);
    ASSERT_EQ(b->GetStatus(&st), plat::DS_OK);
    // Stop clears both bits.
    EXPECT_EQ(st, 0u);
    b->Release();
}

TEST_F(NullDevice, VolumeAndPanScaleTheMix) {
    struct Case { int32_t volume, pan; double left, right; };
    // Expected sample = 16000 × volume gain × side gain. Volume -2000 with pan 2000 gives 16000 ×
    // 0.1 × 0.1 = 160 on the left and 16000 × 0.1 = 1600 on the right. Volume -10000 gives 0.16,
    // which rounds to 0.
    const Case cases[] = {
        {0, 0, 16000, 16000},
        {-600, 0, 16000 * 0.501187, 16000 * 0.501187},
        {0, -2000, 16000, 1600},          // panned left: the right side loses 20 dB
        {-2000, 2000, 160, 1600},
        {-10000, 0, 0, 0},
    };
    // 1000 frames at the device rate, so the 1500-frame mix below wraps to the start after frame
    // 1000.
    plat::SoundBuffer* b = Make(Format(16, 1, 44100), Constant16(16000, 1000));
    ASSERT_EQ(b->Play(plat::SNDPLAY_LOOPING), plat::DS_OK);
    for (const Case& c : cases) {
        ASSERT_EQ(b->SetVolume(c.volume), plat::DS_OK);
        ASSERT_EQ(b->SetPan(c.pan), plat::DS_OK);
        std::vector<int16_t> out = Mix(1500);  // crosses the loop point
        for (size_t i = 0; i < out.size(); i += 2) {
            ASSERT_NEAR(out[i], c.left, 1.0) << c.volume << "/" << c.pan << " frame " << i / 2;
            ASSERT_NEAR(out[i + 1], c.right, 1.0) << c.volume << "/" << c.pan << " frame " << i / 2;
        }
    }
    // Values outside the ranges are refused and change nothing.
    EXPECT_EQ(b->SetVolume(1), plat::DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetVolume(-10001), plat::DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetPan(10001), plat::DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetFrequency(99), plat::DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetFrequency(200001), plat::DSERR_INVALIDPARAM);
    // Starts at 1 so that a successful read is visible. -10000 is the last value the case loop
    // set, which the refused calls left alone.
    int32_t v = 1;
    ASSERT_EQ(b->GetVolume(&v), plat::DS_OK);
    EXPECT_EQ(v, -10000);
    b->Release();

    // Controls a buffer was not made with are unavailable.
    plat::SoundBuffer* plain = Make(Format(8, 1, 8000), std::vector<uint8_t>(10, 0x80), plat::SNDBUF_STATIC);
    // Made with SNDBUF_STATIC only, so each control call returns DSERR_CONTROLUNAVAIL.
    EXPECT_EQ(plain->SetVolume(-100), plat::DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->SetPan(100), plat::DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->SetFrequency(11025), plat::DSERR_CONTROLUNAVAIL);
    plain->Release();
}

TEST_F(NullDevice, FormatsAreDecodedAndResampled) {
    // 8-bit stereo: unsigned samples around 128.
    plat::SoundBuffer* st8 = Make(Format(8, 2, 44100), {0xC0, 0x40, 0xC0, 0x40, 0xC0, 0x40});
    ASSERT_EQ(st8->Play(0), plat::DS_OK);
    std::vector<int16_t> out = Mix(4);
    // 0xC0 is 192, which is 64 above the midpoint 128; scaled by 256 it gives 16384. 0x40 gives
    // -16384.
    EXPECT_EQ(out[0], 16384);
    EXPECT_EQ(out[1], -16384);
    EXPECT_EQ(out[4], 16384);
    EXPECT_EQ(out[6], 0);  // ended after three frames
    EXPECT_FALSE(Playing(st8));
    st8->Release();

    // A 16-bit ramp at half the device rate: every second output frame lies between two input
    // frames and is interpolated. Two voices add up.
    std::vector<uint8_t> ramp;
    for (int i = 0; i < 100; ++i) {
        int16_t s = static_cast<int16_t>(i * 100);
        ramp.push_back(static_cast<uint8_t>(s & 0xFF));
        ramp.push_back(static_cast<uint8_t>(s >> 8));
    }
    // Played at half the device rate, input frame i covers output frames 2i and 2i+1, so output
    // frame k is k × 50. For example, k = 3 lies midway between 100 and 200, at 150.
    plat::SoundBuffer* r = Make(Format(16, 1, 22050), ramp);
    plat::SoundBuffer* c = Make(Format(16, 1, 44100), Constant16(-1000, 400));
    ASSERT_EQ(r->Play(0), plat::DS_OK);
    ASSERT_EQ(c->Play(0), plat::DS_OK);
    out = Mix(198);
    // The constant voice adds -1000 to every frame, so k = 3 gives 150 - 1000 = -850. The 198
    // frames stay within the 100 ramp frames.
    for (int k = 0; k < 198; ++k) ASSERT_NEAR(out[2 * k], k * 50 - 1000, 1) << k;
    r->Release();
    c->Release();
}

TEST_F(NullDevice, DuplicatesShareDataAndOutliveTheOriginal) {
    plat::SoundBuffer* orig = Make(Format(16, 1, 44100), Constant16(8000, 441));  // 10 ms
    // The duplicate copies this volume, and changing it afterwards affects the duplicate alone.
    ASSERT_EQ(orig->SetVolume(-2000), plat::DS_OK);
    plat::SoundBuffer* dup = nullptr;
    ASSERT_EQ(dev_->DuplicateSoundBuffer(orig, &dup), plat::DS_OK);
    ASSERT_NE(dup, nullptr);
    int32_t v = 0;
    ASSERT_EQ(dup->GetVolume(&v), plat::DS_OK);
    EXPECT_EQ(v, -2000);
    ASSERT_EQ(dup->SetVolume(0), plat::DS_OK);

    // Independent state: the original plays, the duplicate does not.
    ASSERT_EQ(orig->Play(0), plat::DS_OK);
    EXPECT_FALSE(Playing(dup));
    // The shared data cannot be written while any of its buffers plays.
    void* p = nullptr;
    uint32_t n = 0;
    // Returns DSERR_INVALIDCALL while the original plays, although the duplicate itself is
    // stopped.
    EXPECT_EQ(dup->Lock(0, 0, &p, &n, plat::SNDLOCK_ENTIREBUFFER), plat::DSERR_INVALIDCALL);
    ASSERT_EQ(dup->Play(0), plat::DS_OK);
    std::vector<int16_t> out = Mix(10);
    // Both voices mix: the original at -2000 gives 8000 × 0.1 = 800, and the duplicate at 0 gives
    // 8000.
    EXPECT_NEAR(out[0], 800 + 8000, 1);

    orig->Release();  // stops the original; the data stays with the duplicate
    // Both buffers started at the same tick with a 10 ms length. At 5 ms the duplicate still
    // plays, alone in the mix, and at 10 ms it has ended.
    plat::AdvanceTestClock(5);
    EXPECT_TRUE(Playing(dup));
    out = Mix(10);
    EXPECT_EQ(out[0], 8000);
    plat::AdvanceTestClock(5);
    EXPECT_FALSE(Playing(dup));

    plat::SoundBuffer* second = nullptr;
    // A duplicate of a duplicate keeps the data after its source is released, and plays at the
    // volume 0 it copied from its source.
    ASSERT_EQ(dev_->DuplicateSoundBuffer(dup, &second), plat::DS_OK);
    dup->Release();
    ASSERT_EQ(second->Play(0), plat::DS_OK);
    out = Mix(1);
    EXPECT_EQ(out[0], 8000);
    second->Release();
}

TEST_F(NullDevice, ReleasingTheDeviceSilencesItsBuffers) {
    plat::SoundBuffer* b = Make(Format(8, 1, 22050), std::vector<uint8_t>(100, 0x90));
    ASSERT_EQ(b->Play(plat::SNDPLAY_LOOPING), plat::DS_OK);
    // Releasing the device stops the looping buffer at once, and it stays stopped as time passes.
    // The buffer can still be released afterwards.
    dev_->Release();
    // Cleared so that TearDown does not release the device a second time.
    dev_ = nullptr;
    EXPECT_FALSE(Playing(b));
    plat::AdvanceTestClock(1000);
    EXPECT_FALSE(Playing(b));
    b->Release();
}

} // namespace
