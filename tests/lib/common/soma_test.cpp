/*
 * Exercises the sound manager SOMA and its samples on a test clock and a null sound device:
 * starting and failing to start, header checks for sound images and files, buffer format, playing,
 * the voice limit, copies made when a sounding sample is played again, looping, and the service
 * interval of Update. SoundImage builds a sound object in memory. The fixture empties the captured
 * log and switches clock and device before each test, then back afterwards. Time moves only
 * through AdvanceTestClock, and samples whose length has run out are retired on the next Update.
 * BlocksInUse counts live tracked blocks allocated in soma.cpp, which shows which copies and data
 * are still alive.
 */
#include "soma.h"

#include "blmem.h"
#include "libtest.h"
#include "logsys.h"
#include "ptime.h"
#include "sound.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The base library and the capturing default log, once for the program.
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

using testsupport::Logged;
using testsupport::NothingLogged;

// A sound object: the 20-byte header followed by `frames` frames of one sample value.
std::vector<uint8_t> SoundImage(uint8_t bits, uint8_t channels, uint16_t rate, uint32_t frames,
                                uint8_t fill = 0x90) {
    // Data length in bytes, for example 100 frames of 8-bit mono give 100, and 10 frames of 16-bit
    // stereo give 10 * 2 * 16 / 8 = 40.
    uint32_t length = frames * channels * bits / 8;
    std::vector<uint8_t> img(SOMA_HEADER_SIZE + length, fill);
    // The first twelve header bytes are filled with letters; no test here depends on them.
    for (int i = 0; i < 12; ++i) img[i] = static_cast<uint8_t>('a' + i);
    // Byte 12 holds the bits, 13 the channels, 14 and 15 the rate low byte first, and 16 to 19 the
    // data length low byte first.
    img[12] = bits;
    img[13] = channels;
    img[14] = static_cast<uint8_t>(rate & 0xFF);
    img[15] = static_cast<uint8_t>(rate >> 8);
    for (int i = 0; i < 4; ++i) img[16 + i] = static_cast<uint8_t>(length >> (8 * i));
    return img;
}

// Rewrites only the declared length, so a header can claim more or less data than the image really
// holds.
void SetLength(std::vector<uint8_t>& img, uint32_t length) {
    for (int i = 0; i < 4; ++i) img[16 + i] = static_cast<uint8_t>(length >> (8 * i));
}

// Live tracked blocks allocated by the sound manager's own code (samples it made, file data).
uint32_t g_somaBlocks = 0;
// Callback for BL_DumpMemBlocks: counts each listed block whose line names soma.cpp and returns 0
// for every line.
int CountSomaBlock(const char* line) {
    if (std::strstr(line, "soma.cpp") != nullptr) g_somaBlocks++;
    return 0;
}
// The counter is global, so it is reset before each dump.
uint32_t BlocksInUse() {
    g_somaBlocks = 0;
    BL_DumpMemBlocks(CountSomaBlock);
    return g_somaBlocks;
}

// The captured log emptied, the test clock and a manager on a null sound device.
class Soma : public ::testing::Test {
protected:
    // The test clock starts at 1000 ms.
    void SetUp() override {
        testsupport::ClearLog();
        plat::UseTestClock(1000);
        plat::UseNullSoundDevice(true);
    }
    void TearDown() override {
        plat::UseNullSoundDevice(false);
        plat::UseRealClock();
    }

    int window_ = 0;  // stands for the window handle
};

TEST_F(Soma, ManagerStartsOnlyWithVoicesAndADevice) {
    {
        // With zero voices the manager does not start and has no device; a sample given it stays
        // unloaded and Play returns NULL.
        SOMA off(&window_, 0, 0);
        EXPECT_FALSE(off.IsInitialised());
        EXPECT_EQ(off.GetDevice(), nullptr);
        auto img = SoundImage(8, 1, 11025, 100);
        SOMA_SAMPLE s(img.data(), static_cast<uint32_t>(img.size()), 0, 0, &off);
        EXPECT_FALSE(s.IsLoaded());
        EXPECT_EQ(s.Play(0), nullptr);
    }
    EXPECT_TRUE(Logged(LOG_INFO, "SOMA: \"Initializing...\""));

    // Headless: the dummy audio driver is no device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Without the null device the manager takes the real device path, which with the dummy driver
    // finds no device.
    plat::UseNullSoundDevice(false);
    testsupport::ClearLog();
    SOMA headless(&window_, 64, 0);
    EXPECT_FALSE(headless.IsInitialised());
    EXPECT_TRUE(Logged(LOG_ERROR, "DirectSound error: \"DSERR_NODRIVER - no sound driver available.\"."));
    EXPECT_TRUE(NothingLogged("...initialized."));

    // A code with no known text is logged together with its number.
    SOMA_DSErrorText(1234);
    EXPECT_TRUE(Logged(LOG_ERROR, "DirectSound error: unknown (errnum == 1234)."));

    // Without any manager a sample stays unloaded.
    SOMA_SetDefaultManager(nullptr);
    auto img = SoundImage(8, 1, 11025, 100);
    SOMA_SAMPLE orphan(img.data(), static_cast<uint32_t>(img.size()), 0, 0, nullptr);
    EXPECT_FALSE(orphan.IsLoaded());
    // Said once, not for every sample of a library.
    SOMA_SAMPLE second(img.data(), static_cast<uint32_t>(img.size()), 0, 0, nullptr);
    EXPECT_FALSE(second.IsLoaded());
    EXPECT_TRUE(Logged(LOG_ERROR, "SOMA: \"Sound manager not initialized.\""));
    // The two orphan samples must produce the message once between them across all captured lines.
    int said = 0;
    for (int i = 0; i < testsupport::LoggedCount(); ++i)
        said += std::strstr(testsupport::LoggedLine(i), "SOMA: \"Sound manager not initialized.\"") != nullptr;
    EXPECT_EQ(1, said);
}

TEST_F(Soma, MalformedSoundHeadersAreRefused) {
    // A length of -1 keeps the image's true 100 bytes of data.
    struct Case { const char* name; uint8_t bits, channels; uint16_t rate; int64_t length; bool ok; };
    const Case cases[] = {
        {"valid 8-bit mono", 8, 1, 11025, -1, true},
        {"valid 16-bit stereo", 16, 2, 22050, -1, true},
        {"12 bits", 12, 1, 11025, -1, false},
        {"0 bits", 0, 1, 11025, -1, false},
        {"0 channels", 8, 0, 11025, -1, false},
        {"3 channels", 16, 3, 11025, -1, false},
        {"rate 0", 8, 1, 0, -1, false},
        {"length one beyond", 8, 1, 11025, 101, false},
        {"length 1 MB", 8, 1, 11025, 1 << 20, false},
        {"length huge", 16, 2, 22050, 0x7FFFFFF0, false},
        {"length wraps", 16, 2, 22050, 0xFFFFFFFF, false},
    };
    SOMA mgr(&window_, 64, 0);
    ASSERT_TRUE(mgr.IsInitialised());
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto img = SoundImage(8, 1, 11025, 100);  // 100 bytes of data
        img[12] = c.bits;
        img[13] = c.channels;
        img[14] = static_cast<uint8_t>(c.rate & 0xFF);
        img[15] = static_cast<uint8_t>(c.rate >> 8);
        // For example "length one beyond" declares 101 bytes while only 100 follow, and "length
        // wraps" declares 0xFFFFFFFF; both must be refused.
        SetLength(img, c.length >= 0 ? static_cast<uint32_t>(c.length) : 100u);
        SOMA_SOUNDINFO info{};
        EXPECT_EQ(SOMA_ReadHeader(img.data(), static_cast<uint32_t>(img.size()), &info), c.ok ? 1 : 0);

        testsupport::ClearLog();
        SOMA_SAMPLE fromImage(img.data(), static_cast<uint32_t>(img.size()), 0, 0, &mgr);
        EXPECT_EQ(fromImage.IsLoaded(), c.ok ? 1u : 0u);
        EXPECT_EQ(Logged(LOG_ERROR, "SOMA: \"Invalid sound header.\""), !c.ok);

        // The same bytes as a sound file: refused before any allocation.
        std::string file = dir.file("x.sfx");
        testsupport::WriteFile(file, std::string(img.begin(), img.end()));
        uint8_t header[SOMA_HEADER_SIZE];
        // Preset to a non-NULL value so a refusal must visibly set it to NULL.
        void* data = reinterpret_cast<void*>(1);
        BL_MEMSTAT before{}, after{};
        BL_GetMemStatistics(&before);
        EXPECT_EQ(SFX_Load(file.c_str(), header, &data), c.ok ? 0 : -1);
        BL_GetMemStatistics(&after);
        if (c.ok) {
            ASSERT_NE(data, nullptr);
            // Only the data after the 20-byte header is allocated on success.
            EXPECT_EQ(after.current - before.current, img.size() - 20);
            BL_FREEMEM(data);
        } else {
            EXPECT_EQ(data, nullptr);
            // The peak rises by less than 64 KiB, so none of the large declared lengths was ever
            // allocated.
            EXPECT_LT(after.peak - before.peak, 64u * 1024);  // nothing of the declared size
        }
    }
    // Too short to hold a header at all.
    auto img = SoundImage(8, 1, 11025, 0);
    SOMA_SOUNDINFO info{};
    // Nineteen bytes is one short of the 20-byte header.
    EXPECT_EQ(SOMA_ReadHeader(img.data(), 19, &info), 0);
    uint8_t header[SOMA_HEADER_SIZE];
    void* data = nullptr;
    std::string shortFile = dir.file("short.sfx");
    testsupport::WriteFile(shortFile, std::string(img.begin(), img.begin() + 19));
    EXPECT_EQ(SFX_Load(shortFile.c_str(), header, &data), -1);
    EXPECT_EQ(SFX_Load(dir.file("missing.sfx").c_str(), header, &data), -1);
}

TEST_F(Soma, BufferFormatFollowsTheHeader) {
    SOMA mgr(&window_, 64, 0);
    auto img = SoundImage(16, 2, 22050, 10);
    SOMA_SAMPLE s(img.data(), static_cast<uint32_t>(img.size()), 7, 0, &mgr);
    ASSERT_TRUE(s.IsLoaded());
    plat::SoundFormat f;
    ASSERT_EQ(s.GetBuffer()->GetFormat(&f), plat::DS_OK);
    // 16-bit stereo: 2 bytes times 2 channels gives a block of 4; 22050 * 4 = 88200 bytes per
    // second; 10 frames * 4 = 40 bytes of buffer.
    EXPECT_EQ(f.blockAlign, 4);
    EXPECT_EQ(f.avgBytesPerSec, 88200u);
    EXPECT_EQ(s.GetBuffer()->Size(), 40u);
    EXPECT_EQ(s.GetPriority(), 7);

    // A volume the device accepts returns 1; -20000 is rejected as an invalid parameter, logged
    // with the device error, and returns 0.
    EXPECT_EQ(s.SetVolume(-600), 1);
    testsupport::ClearLog();
    EXPECT_EQ(s.SetVolume(-20000), 0);
    EXPECT_TRUE(Logged(LOG_ERROR, "SOMA: \"Couldn't set volume for sfx to -20000.\""));
    EXPECT_TRUE(Logged(LOG_ERROR, "DSERR_INVALIDPARAM - invalid parameter."));
}

TEST_F(Soma, SampleOutlivesItsImageAndSoundsFromAFile) {
    SOMA mgr(&window_, 64, 0);
    // The image is freed at once, as a library loaded without keeping its file image does.
    auto img = std::make_unique<std::vector<uint8_t>>(SoundImage(8, 1, 44100, 441, 0xC0));
    // The sample keeps its own data, so freeing the image right after construction leaves it
    // playable.
    SOMA_SAMPLE s(img->data(), static_cast<uint32_t>(img->size()), 0, 0, &mgr);
    img.reset();
    ASSERT_TRUE(s.IsLoaded());
    ASSERT_EQ(s.Play(SOMA_LOOP), &s);
    int16_t out[2 * 4];
    // Four frames are mixed into interleaved 16-bit stereo; the 0xC0 samples, less the 8-bit
    // midpoint of 0x80, give 64, scaled by 256.
    mgr.GetDevice()->Mix(out, 4);
    EXPECT_EQ(out[0], 64 * 256);

    testsupport::TempDir dir;
    std::string file = dir.file("jingle.sfx");
    auto bytes = SoundImage(16, 1, 22050, 2205);  // 100 ms
    testsupport::WriteFile(file, std::string(bytes.begin(), bytes.end()));
    uint32_t blocks = BlocksInUse();
    {
        SOMA_SAMPLE f(file.c_str(), 0, 0, &mgr);
        ASSERT_TRUE(f.IsLoaded());
        // A sample loaded from a file holds one tracked block for its data.
        EXPECT_EQ(BlocksInUse(), blocks + 1);  // owns its data
        ASSERT_EQ(f.Play(0), &f);
        // 2205 frames at 22050 Hz last 100 ms, so the sample still plays at 99 ms and is retired
        // at 100.
        plat::AdvanceTestClock(99);
        mgr.Update();
        EXPECT_TRUE(f.IsPlaying());
        plat::AdvanceTestClock(1);
        mgr.Update();
        EXPECT_FALSE(f.IsPlaying());
        // Its destruction takes it out of the voice list and frees its data block, as the checks
        // after the scope show.
        EXPECT_EQ(f.Play(1), &f);  // destroyed while playing: leaves the list
    }
    EXPECT_EQ(BlocksInUse(), blocks);
    EXPECT_EQ(mgr.GetVoiceCount(), 1u);  // only the looping one is left
    EXPECT_TRUE(s.IsPlaying());
}

TEST_F(Soma, SixtyFifthVoiceIsRefusedUntilUpdateRetiresOne) {
    SOMA mgr(&window_, 64, 0);
    // 551 frames at 11025 Hz last about 50 ms; 11025 frames last 1 s.
    auto shortImg = SoundImage(8, 1, 11025, 551);    // 50 ms
    auto longImg = SoundImage(8, 1, 11025, 11025);   // 1 s
    std::vector<std::unique_ptr<SOMA_SAMPLE>> samples;
    samples.push_back(std::make_unique<SOMA_SAMPLE>(shortImg.data(), static_cast<uint32_t>(shortImg.size()), 0, 0, &mgr));
    for (int i = 1; i < 65; ++i) {
        samples.push_back(std::make_unique<SOMA_SAMPLE>(longImg.data(), static_cast<uint32_t>(longImg.size()), 0, 0, &mgr));
    }
    for (int i = 0; i < 64; ++i) ASSERT_EQ(samples[i]->Play(0), samples[i].get()) << i;
    EXPECT_EQ(mgr.GetVoiceCount(), 64u);

    uint32_t blocks = BlocksInUse();
    // The manager was made with 64 voices, and all are taken.
    EXPECT_EQ(samples[64]->Play(0), nullptr);
    EXPECT_EQ(samples[1]->Play(0), nullptr);      // a copy of a sounding sample needs a voice too
    EXPECT_EQ(BlocksInUse(), blocks);             // and the refused copy is gone
    uint32_t status = 0;
    samples[64]->GetBuffer()->GetStatus(&status);
    EXPECT_EQ(status, 0u);                        // nothing more sounds

    // After 50 ms the short sample is retired, which frees one voice for the 65th.
    plat::AdvanceTestClock(50);
    mgr.Update();
    EXPECT_EQ(mgr.GetVoiceCount(), 63u);
    EXPECT_FALSE(samples[0]->IsPlaying());
    EXPECT_EQ(samples[64]->Play(0), samples[64].get());
    EXPECT_EQ(mgr.GetVoiceCount(), 64u);

    // StopAll empties the voice list and stops the buffers, so nothing reports a playing status.
    mgr.StopAll();
    EXPECT_EQ(mgr.GetVoiceCount(), 0u);
    samples[64]->GetBuffer()->GetStatus(&status);
    EXPECT_EQ(status, 0u);
}

TEST_F(Soma, ReplayGivesACopyThatUpdateRetires) {
    SOMA mgr(&window_, 64, 0);
    // A sample created with a NULL manager takes this default one.
    SOMA_SetDefaultManager(&mgr);
    auto img = SoundImage(16, 2, 22050, 2205);  // 100 ms
    auto lib = std::make_unique<SOMA_SAMPLE>(img.data(), static_cast<uint32_t>(img.size()), 0, 0, nullptr);
    ASSERT_EQ(lib->GetManager(), &mgr);
    uint32_t blocks = BlocksInUse();

    // The first play returns the sample itself; a second play while it sounds returns a separate
    // copy marked SOMA_AUTODELETE, costing one tracked block.
    ASSERT_EQ(lib->Play(0), lib.get());
    plat::AdvanceTestClock(40);
    SOMA_SAMPLE* copy = lib->Play(0);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, lib.get());
    EXPECT_TRUE(copy->GetFlags() & SOMA_AUTODELETE);
    EXPECT_EQ(mgr.GetVoiceCount(), 2u);
    EXPECT_EQ(BlocksInUse(), blocks + 1);
    // Copies share the data: no second copy of the samples was made.
    EXPECT_EQ(copy->GetBuffer()->Size(), lib->GetBuffer()->Size());

    // At 100 ms the original has run its full length, while the copy, started at 40 ms, has 40 ms
    // still to run.
    plat::AdvanceTestClock(60);  // the original ends, the copy has 40 ms left
    mgr.Update();
    EXPECT_FALSE(lib->IsPlaying());
    EXPECT_EQ(mgr.GetVoiceCount(), 1u);
    EXPECT_EQ(BlocksInUse(), blocks + 1);

    plat::AdvanceTestClock(40);
    mgr.Update();
    EXPECT_EQ(mgr.GetVoiceCount(), 0u);
    EXPECT_EQ(BlocksInUse(), blocks);  // the copy deleted itself

    // A copy outlives the sample it was made from.
    ASSERT_EQ(lib->Play(0), lib.get());
    copy = lib->Play(0);
    ASSERT_NE(copy, nullptr);
    // The original, destroyed while sounding, leaves the voice list; the copy keeps playing until
    // Update retires and deletes it.
    lib.reset();
    EXPECT_EQ(mgr.GetVoiceCount(), 1u);
    plat::AdvanceTestClock(100);
    mgr.Update();
    EXPECT_EQ(mgr.GetVoiceCount(), 0u);
    EXPECT_EQ(BlocksInUse(), blocks);
    // mgr ends with this test, so the default manager is cleared.
    SOMA_SetDefaultManager(nullptr);
}

TEST_F(Soma, LoopingSamplesAreNeverRetired) {
    SOMA mgr(&window_, 64, 0);
    auto img = SoundImage(8, 1, 11025, 110);  // 10 ms
    SOMA_SAMPLE loop(img.data(), static_cast<uint32_t>(img.size()), 0, 0, &mgr);
    ASSERT_EQ(loop.Play(SOMA_LOOP), &loop);
    uint32_t blocks = BlocksInUse();
    SOMA_SAMPLE* second = loop.Play(SOMA_LOOP);  // a looping copy, deleted by StopAll
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(BlocksInUse(), blocks + 1);
    // Five ten-minute steps far exceed the 10 ms length, yet looping samples keep their voices.
    for (int i = 0; i < 5; ++i) {
        plat::AdvanceTestClock(10 * 60 * 1000);
        mgr.Update();
    }
    EXPECT_EQ(mgr.GetVoiceCount(), 2u);
    EXPECT_TRUE(loop.IsPlaying());

    // Stop takes the sample off the voice list and stops its buffer.
    loop.Stop();
    EXPECT_FALSE(loop.IsPlaying());
    EXPECT_EQ(mgr.GetVoiceCount(), 1u);
    uint32_t status = 1;
    loop.GetBuffer()->GetStatus(&status);
    EXPECT_EQ(status, 0u);

    mgr.StopAll();
    EXPECT_EQ(mgr.GetVoiceCount(), 0u);
    EXPECT_EQ(BlocksInUse(), blocks);  // the copy went with StopAll

    // Played once afterwards, the same sample is retired normally.
    ASSERT_EQ(loop.Play(0), &loop);
    plat::AdvanceTestClock(1000);
    mgr.Update();
    EXPECT_FALSE(loop.IsPlaying());
}

TEST_F(Soma, ServiceIntervalGatesUpdate) {
    // The last argument sets a 500 ms service interval for Update.
    SOMA mgr(&window_, 64, 500);
    auto img = SoundImage(8, 1, 11025, 110);  // 10 ms
    SOMA_SAMPLE s(img.data(), static_cast<uint32_t>(img.size()), 0, 0, &mgr);
    mgr.Update();  // the first service runs at once and starts the interval
    ASSERT_EQ(s.Play(0), &s);
    plat::AdvanceTestClock(100);
    // Only 100 ms into the interval this Update does no service, so the 10 ms sample is still
    // counted as playing.
    mgr.Update();
    EXPECT_TRUE(s.IsPlaying());
    plat::AdvanceTestClock(400);
    // 500 ms after the first service the interval has passed, and the sample is retired.
    mgr.Update();
    EXPECT_FALSE(s.IsPlaying());
}

} // namespace
