/*
 * Tests the loading of sound and picture libraries from BCF files, both accepted and refused.
 * Helpers build raw sound and picture objects as byte strings, and WriteBCF packs them into a file
 * in a temporary directory. Each test loads that file into FCFLIB_SNDBUF or FCFLIB_GFXOBJ with
 * FCF_LOAD_OBJECTS. It then checks object counts and fields, that malformed objects are refused
 * with a logged error, and that the count of tracked memory blocks comes back to its starting
 * value. SoundLibTest sets up a test clock, a null sound device and a default SOMA manager, and
 * tears them down in reverse order.
 */
#include "fcflib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "blmem.h"
#include "fcfwrite.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "logsys.h"
#include "ptime.h"
#include "soma.h"
#include "sound.h"
#include "libtest.h"
#include "testsupport.h"

namespace {
// Memory table and a capturing default log for the whole program.
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);
using testsupport::Logged;
using testsupport::TrackedBlocks;

// A sound object: 12 bytes not interpreted, bits, channels, u16 rate, u32 data length, data.
std::string Sound(uint8_t bits, uint8_t channels, uint16_t rate, uint32_t declared, uint32_t actual)
{
    // Bytes 12 to 19 are bits, channels, then rate and declared length, both little-endian.
    // Declared and actual can differ, so a test can claim data that is not there: declared 1000
    // with actual 10 gives a 30-byte object that claims 1000 bytes.
    std::string s(20, '\0');
    s[12] = static_cast<char>(bits);
    s[13] = static_cast<char>(channels);
    s[14] = static_cast<char>(rate & 0xFF);
    s[15] = static_cast<char>(rate >> 8);
    for (int i = 0; i < 4; ++i) s[16 + i] = static_cast<char>((declared >> (8 * i)) & 0xFF);
    // Each data byte is i * 7 truncated to 8 bits (0, 7, 14, ...), and actual alone sets how many
    // bytes follow the header.
    for (uint32_t i = 0; i < actual; ++i) s += static_cast<char>(i * 7);
    return s;
}

// A picture buffer of w x h whose pixel (x, y) is colour(x, y).
std::string Picture(uint16_t w, uint16_t h, uint16_t (*colour)(int, int))
{
    uint8_t* p = GFXSYS_AllocPicture16(w, h);
    EXPECT_NE(nullptr, p);
    PICTURE_HEADER header;
    GFXSYS_ReadPictureHeader(p, &header);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint16_t c = colour(x, y);
            // The offset uses the header's pitch rather than 2 * w, so any row padding in the
            // allocated picture is skipped. memcpy stores the 16-bit colour in host byte order.
            std::memcpy(p + header.headerSize + y * header.pitch + 2 * x, &c, 2);
        }
    // The copy spans GFXSYS_PictureBytes, header included, and the buffer is freed so only the
    // string remains.
    std::string s(reinterpret_cast<char*>(p), GFXSYS_PictureBytes(p));
    BL_FREEMEM(p);
    return s;
}

class FcfLibTest : public testing::Test {
protected:
    void SetUp() override { testsupport::ClearLog(); }
    std::string WriteBCF(const std::string& name, const std::vector<std::string>& objects)
    {
        std::vector<FCF_BLOCK> blocks;
        // Each block points into a string in objects, so those strings must stay alive until
        // FCF_WriteBCF returns.
        for (const auto& o : objects) blocks.push_back({o.data(), static_cast<uint32_t>(o.size())});
        const std::string path = dir.file(name);
        // Uses EXPECT, not ASSERT, so the path is returned even if the write fails and the
        // caller's own checks report the outcome.
        EXPECT_EQ(0, FCF_WriteBCF(path.c_str(), blocks.data(), static_cast<int32_t>(blocks.size())));
        return path;
    }
    testsupport::TempDir dir;
};

class SoundLibTest : public FcfLibTest {
protected:
    void SetUp() override
    {
        FcfLibTest::SetUp();
        plat::UseTestClock(1000);
        plat::UseNullSoundDevice(true);
        manager = new SOMA(&window, 64, 0);
        // An ASSERT in SetUp skips the test body when the manager fails to initialise.
        ASSERT_TRUE(manager->IsInitialised());
        SOMA_SetDefaultManager(manager);
    }
    void TearDown() override
    {
        // The default manager is cleared before deletion so it never points at a deleted SOMA.
        SOMA_SetDefaultManager(nullptr);
        delete manager;
        plat::UseNullSoundDevice(false);
        plat::UseRealClock();
    }
    int window = 0;
    SOMA* manager = nullptr;
};

TEST_F(SoundLibTest, SoundObjectsBecomeSamplesThatOutliveTheFileBlock)
{
    const std::string path =
        WriteBCF("snd.bcf", {Sound(8, 1, 11025, 100, 100), Sound(16, 2, 22050, 64, 64), Sound(16, 1, 44100, 2, 2)});
    // The count is taken after the file is written, so only allocations made by the library can
    // change it.
    const uint32_t before = TrackedBlocks();
    {
        FCFLIB_SNDBUF lib;
        ASSERT_EQ(0, lib.Load(path.c_str(), FCF_LOAD_OBJECTS));
        ASSERT_EQ(3, lib.Count());
        EXPECT_EQ(nullptr, lib.GetImage());
        for (int i = 0; i < 3; ++i) {
            SOMA_SAMPLE* s = lib.GetObject(i);
            ASSERT_NE(nullptr, s);
            EXPECT_EQ(1u, s->IsLoaded());
            EXPECT_EQ(manager, s->GetManager());
            EXPECT_EQ(0, s->GetPriority());
        }
        // Header bytes 12 and 13 of object 1 carry the 16 bits and 2 channels that Sound wrote
        // there.
        EXPECT_EQ(16, lib.GetObject(1)->GetHeader()[12]);
        EXPECT_EQ(2, lib.GetObject(1)->GetHeader()[13]);
        EXPECT_EQ(nullptr, lib.GetObject(3));
        EXPECT_EQ(nullptr, lib.GetObject(-1));
    }
    // Deleting the library deleted its samples.
    EXPECT_EQ(before, TrackedBlocks());

    // The file block is gone after loading; the samples play from their own copies.
    FCFLIB_SNDBUF lib;
    ASSERT_EQ(0, lib.Load(path.c_str(), FCF_LOAD_OBJECTS));
    // Play returns the sample itself when it starts. Advancing the test clock 50 ms lets Update
    // run, and StopAll ends playback before TearDown deletes the manager.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(lib.GetObject(i), lib.GetObject(i)->Play(0));
    plat::AdvanceTestClock(50);
    manager->Update();
    manager->StopAll();
}

TEST_F(SoundLibTest, BadSoundObjectsRefuseTheLibrary)
{
    const std::string good = Sound(8, 1, 11025, 10, 10);
    struct Case {
        const char* what;
        std::vector<std::string> objects;
    } cases[] = {
        {"length beyond the last object", {good, Sound(8, 1, 11025, 1000, 10)}},
        {"length beyond the data, middle object", {good, Sound(16, 1, 11025, 0x7FFFFFFF, 10), good}},
        {"header cut short", {good, std::string(12, 'x')}},
        {"12 bits", {good, Sound(12, 1, 11025, 10, 10)}},
        {"3 channels", {good, Sound(8, 3, 11025, 10, 10)}},
        {"rate 0", {good, Sound(8, 1, 0, 10, 10)}},
    };
    // n gives each case its own file name.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = WriteBCF("bad" + std::to_string(n++) + ".bcf", c.objects);
        const uint32_t before = TrackedBlocks();
        testsupport::ClearLog();
        FCFLIB_SNDBUF lib;
        EXPECT_EQ(-1, lib.Load(path.c_str(), FCF_LOAD_OBJECTS));
        EXPECT_EQ(0, lib.Count());
        EXPECT_EQ(nullptr, lib.GetObject(0));
        EXPECT_TRUE(Logged(LOG_ERROR, "FCFLIB_SNDBUF: Invalid sound object"));
        // The first, good object is turned into a sample before the bad one is reached, so an
        // equal count shows the refusal freed it again.
        EXPECT_EQ(before, TrackedBlocks());  // the good sample made first is gone again
    }
}

TEST_F(FcfLibTest, SoundLibraryWithoutSoundStillLoads)
{
    // No sound manager (no audio device): the samples exist but stay silent.
    SOMA_SetDefaultManager(nullptr);
    const std::string path = WriteBCF("quiet.bcf", {Sound(8, 1, 11025, 10, 10)});
    FCFLIB_SNDBUF lib;
    ASSERT_EQ(0, lib.Load(path.c_str(), FCF_LOAD_OBJECTS));
    ASSERT_NE(nullptr, lib.GetObject(0));
    EXPECT_EQ(0u, lib.GetObject(0)->IsLoaded());
    EXPECT_EQ(nullptr, lib.GetObject(0)->Play(0));
}

// Sets the top five bits and puts x at bit 5 and y in the low bits: (4, 2) gives 0xF800 | 0x80 | 2
// = 0xF882.
uint16_t Gradient(int x, int y) { return static_cast<uint16_t>(0xF800 | (x << 5) | y); }

TEST_F(FcfLibTest, PicturesBecomeGraphicObjects)
{
    GfxSystem* sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
    ASSERT_NE(nullptr, sys);
    const std::string path = WriteBCF("pic.bcf", {Picture(5, 3, Gradient), Picture(16, 9, Gradient)});
    // GFXSYS_Flag565 is global state, saved here and restored after the loop.
    const uint16_t keep565 = GFXSYS_Flag565;
    const uint32_t before = TrackedBlocks();

    struct Case {
        const char* what;
        uint16_t flag565;
        bool convert;
        uint16_t expected;  // pixel (4, 2)
    } cases[] = {
        {"565 display", 1, true, Gradient(4, 2)},
        {"555 display converts", 0, true, GFXOBJ16_Pixel565To555(Gradient(4, 2))},
        {"555 display, convert flag cleared", 0, false, Gradient(4, 2)},
    };
    for (const Case& c : cases) {
        // No SCOPED_TRACE here: its first use makes gtest allocate, which the block count would see.
        GFXSYS_Flag565 = c.flag565;
        FCFLIB_GFXOBJ lib;
        // Pixel conversion is on by default; the third case turns it off before loading.
        EXPECT_EQ(1, lib.GetPixelConvert());
        if (!c.convert) lib.ClearPixelConvert();
        ASSERT_EQ(0, lib.Load(path.c_str(), FCF_LOAD_OBJECTS));
        ASSERT_EQ(2, lib.Count());
        GFXOBJ16_SURFACE* a = lib.GetObject(0);
        GFXOBJ16_SURFACE* b = lib.GetObject(1);
        ASSERT_NE(nullptr, a);
        ASSERT_NE(nullptr, b);
        EXPECT_EQ(nullptr, lib.GetObject(2));
        EXPECT_EQ(5, a->width);
        EXPECT_EQ(3, a->height);
        EXPECT_EQ(16, b->width);
        ASSERT_TRUE(a->BeginDraw());
        // Only the 555 case with conversion left on expects the converted colour; clearing the
        // flag keeps the stored 565 value.
        EXPECT_EQ(c.expected, a->ReadPixel(4, 2)) << c.what;
        a->EndDraw();
    }
    GFXSYS_Flag565 = keep565;
    EXPECT_EQ(before, TrackedBlocks());

    // A picture whose rows run past the object data is refused, and so is the library.
    std::string cut = Picture(16, 9, Gradient);
    // Dropping 2 bytes removes the last pixel of the last row, so that row runs past the object's
    // data.
    cut.resize(cut.size() - 2);
    const std::string bad = WriteBCF("badpic.bcf", {Picture(5, 3, Gradient), cut});
    const uint32_t beforeBad = TrackedBlocks();
    FCFLIB_GFXOBJ lib;
    EXPECT_EQ(-1, lib.Load(bad.c_str(), FCF_LOAD_OBJECTS));
    EXPECT_EQ(0, lib.Count());
    // The first picture, already built when the second is refused, is freed again.
    EXPECT_EQ(beforeBad, TrackedBlocks());
    GFXSYS_Remove(sys);
}

} // namespace
