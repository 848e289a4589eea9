// What a program's start-up gets ready beside itself, each on a thread of its own (the platform's
// CreateThread): the sound device's output, the default font and what the X display is like. The
// start-up takes each where it comes to it, and it must be what it would have made there.
#include "sound.h"
#include "text.h"
#include "window.h"
#include "winternal.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ptime.h"
#include "testsupport.h"

namespace {

plat::SoundFormat Mono16(uint32_t rate) {
    plat::SoundFormat f;
    f.bitsPerSample = 16;
    f.channels = 1;
    f.samplesPerSec = rate;
    f.blockAlign = 2;
    f.avgBytesPerSec = rate * 2;
    return f;
}

// Whether the file holds a 16-bit sample other than silence.
bool HoldsSound(const std::string& path) {
    const std::string bytes = testsupport::ReadFile(path);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        if (bytes[i] != 0 || bytes[i + 1] != 0) return true;
    return false;
}

// SDL's disk driver writes what the device plays into a file: the output opened ahead is the one
// the next device plays through, and the next open ahead starts only once it was taken.
TEST(SoundAhead, TheNextDeviceTakesTheOutputOpenedAheadAndPlaysThroughIt) {
    testsupport::TempDir dir;
    const std::string out = dir.file("out.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    plat::UseNullSoundDevice(false);

    ASSERT_TRUE(plat::OpenSoundDeviceAhead());
    EXPECT_FALSE(plat::OpenSoundDeviceAhead()) << "a second open while the first was not taken";
    plat::SoundDevice* dev = nullptr;
    ASSERT_EQ(plat::CreateSoundDevice(&dev), plat::DS_OK);
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(dev->Rate(), 44100u);
    // Taken: nothing of the first open is left over.
    EXPECT_TRUE(plat::OpenSoundDeviceAhead());
    plat::CloseSoundDeviceAhead();

    plat::SoundBufferDesc desc;
    desc.flags = plat::SNDBUF_STATIC;
    desc.format = Mono16(44100);
    desc.bytes = 4410 * 2;
    plat::SoundBuffer* buffer = nullptr;
    ASSERT_EQ(dev->CreateSoundBuffer(desc, &buffer), plat::DS_OK);
    void* data = nullptr;
    uint32_t locked = 0;
    ASSERT_EQ(buffer->Lock(0, 0, &data, &locked, plat::SNDLOCK_ENTIREBUFFER), plat::DS_OK);
    auto* samples = static_cast<int16_t*>(data);
    for (uint32_t i = 0; i < locked / 2; ++i) samples[i] = 8000;
    ASSERT_EQ(buffer->Unlock(data, locked), plat::DS_OK);
    ASSERT_EQ(buffer->Play(plat::SNDPLAY_LOOPING), plat::DS_OK);
    // The device writes on its own thread at its own pace: look until the sound is in the file.
    bool heard = false;
    for (int i = 0; i < 1000 && !heard; ++i) {
        plat::Sleep(10);
        heard = HoldsSound(out);
    }
    EXPECT_TRUE(heard) << "the device made from the output opened ahead played nothing";
    buffer->Release();
    dev->Release();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

// Without a sound device (the dummy driver) the open ahead fails as an open of the device's own
// does, leaves SDL's audio part stopped, and the next device fails the same way again.
TEST(SoundAhead, AFailedOpenAheadFailsTheDeviceAsItsOwnOpenDoes) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    plat::UseNullSoundDevice(false);
    plat::SoundDevice* dev = nullptr;
    const plat::SoundResult direct = plat::CreateSoundDevice(&dev);
    EXPECT_EQ(direct, plat::DSERR_NODRIVER);

    ASSERT_TRUE(plat::OpenSoundDeviceAhead());
    dev = reinterpret_cast<plat::SoundDevice*>(1);
    EXPECT_EQ(plat::CreateSoundDevice(&dev), direct);
    EXPECT_EQ(dev, nullptr);
    plat::CloseSoundDeviceAhead();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the failed open ahead left SDL's audio part started";
    EXPECT_EQ(plat::CreateSoundDevice(&dev), direct);

    // Opened ahead and never taken (a start-up that failed): closed again.
    ASSERT_TRUE(plat::OpenSoundDeviceAhead());
    plat::CloseSoundDeviceAhead();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_TRUE(plat::OpenSoundDeviceAhead());
    plat::CloseSoundDeviceAhead();

    // Tests play into a null device: nothing to open ahead.
    plat::UseNullSoundDevice(true);
    EXPECT_FALSE(plat::OpenSoundDeviceAhead());
    plat::UseNullSoundDevice(false);
}

// The default font made ahead is the one every call of the layer then uses, drawn as a font made
// on the spot from the same description is.
TEST(FontAhead, TheDefaultFontMadeAheadIsTheLayersDefaultFont) {
    ASSERT_TRUE(plat::MakeDefaultFontAhead());
    plat::Font* made = plat::GetDefaultFont();
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(plat::GetFontFamily(made), "Liberation Sans");

    plat::LogFont lf;
    lf.height = 16;
    plat::CopyFaceName(lf.faceName, "Arial");
    plat::Font* fresh = plat::CreateFont(lf);
    ASSERT_NE(fresh, nullptr);
    const char text[] = "Skarde Tolvern \xC4\xD6\xDC\xDF 0123456789";
    const int len = static_cast<int>(std::strlen(text));
    std::vector<uint16_t> a(200 * 20, 0), b(200 * 20, 0);
    for (auto* pixels : {&a, &b}) {
        plat::DC dc;
        dc.pixels = reinterpret_cast<uint8_t*>(pixels->data());
        dc.width = 200;
        dc.height = 20;
        dc.pitch = 400;
        dc.bitsPerPixel = 16;
        plat::SetTextColor(&dc, 0xFFFFFF);
        if (pixels == &b) plat::SelectFont(&dc, fresh);  // a: no font selected, the default font
        int32_t cx = 0, cy = 0;
        EXPECT_TRUE(plat::GetTextExtent(&dc, text, len, &cx, &cy));
        EXPECT_GT(cx, 0);
        EXPECT_TRUE(plat::TextOut(&dc, 0, 0, text, len));
    }
    EXPECT_EQ(a, b);
    EXPECT_TRUE(plat::DeleteFont(fresh));
}

TEST(DisplayAhead, SoftwareRasterisersAreKnownByTheirNames) {
    const struct {
        const char* name;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"swrast", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
        {"", false},
        {nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(plat::detail::IsSoftwareGlName(c.name), c.software);
    }
}

// The display is asked once, only when the window is to be an X one; a display that cannot be
// opened gives no answer, and the window is then made as it was before.
TEST(DisplayAhead, OnlyAnXDisplayIsAskedAndOneThatCannotBeOpenedGivesNoAnswer) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    EXPECT_FALSE(plat::AskDisplayAhead());
    EXPECT_FALSE(plat::detail::DisplayAnswerAhead().known);

    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("DISPLAY", ":97531", 1);
    EXPECT_TRUE(plat::AskDisplayAhead());
    EXPECT_FALSE(plat::AskDisplayAhead()) << "asked twice";
    EXPECT_FALSE(plat::detail::DisplayAnswerAhead().known);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
}

} // namespace
