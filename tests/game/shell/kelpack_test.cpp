/*
 * Exercises PackBuffer and UnpackBuffer and the PackFile and UnpackFile tools built on them. A
 * packed buffer starts with a 24-byte header: 12 bytes of "KELPACK" padded with zeros, then header
 * size, packed size and unpacked size as longs read with BL_GetLong mode 1. UnpackBuffer either
 * allocates a new block or fills the caller's target of a given capacity. The round-trip tests use
 * deterministic repetitive, noisy and mixed data, and compare tracked heap blocks before and
 * after. Damaged headers are fed from exact-size heap copies and must give null, a zeroed size and
 * no new block. The file tools run with stdout captured, and only their own lines are compared.
 */
#include "kelpack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "blmem.h"
#include "libtest.h"
#include "testsupport.h"

namespace {

// Registered at namespace scope, so the library environment is in place before the first test.
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// The seed restarts at 12345 on every call, so the same size and kind always give the same bytes.
// Kind 0 cycles 0 to 6, and kind 1 takes bits 16 to 23 of a linear congruential seed. Any other
// kind alternates 64-byte runs: bytes 0 to 63 are 'a', bytes 64 to 127 are noise, and so on.
std::vector<uint8_t> Bytes(size_t size, int kind)
{
    std::vector<uint8_t> v(size);
    uint32_t seed = 12345;
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        switch (kind) {
        case 0: v[i] = static_cast<uint8_t>(i % 7); break;                          // repetitive
        case 1: v[i] = static_cast<uint8_t>(seed >> 16); break;                      // noise
        default: v[i] = (i / 64) % 2 ? static_cast<uint8_t>(seed >> 16) : 'a'; break; // mixed
        }
    }
    return v;
}

// The packed bytes are copied into a vector and the library block is freed at once, so callers
// never hold a tracked block. A failed pack records a non-fatal failure and returns an empty
// vector.
std::vector<uint8_t> Packed(const std::vector<uint8_t>& data)
{
    uint32_t total = 0;
    void* p = PackBuffer(data.data(), static_cast<uint32_t>(data.size()), &total);
    EXPECT_NE(nullptr, p);
    if (!p) return {};
    std::vector<uint8_t> out(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + total);
    BL_FREEMEM(p);
    return out;
}

// Reads the long at the given offset with mode 1, the same call the header checks use on the raw
// block.
uint32_t Long(const std::vector<uint8_t>& v, size_t at) { return BL_GetLong(v.data() + at, 1); }

TEST(KelPack, ThousandBytesHaveTheHeaderAndComeBack)
{
    std::vector<uint8_t> data = Bytes(1000, 2);
    uint32_t total = 0;
    uint8_t* p = static_cast<uint8_t*>(PackBuffer(data.data(), 1000, &total));
    ASSERT_NE(nullptr, p);
    const uint8_t magic[12] = {'K', 'E', 'L', 'P', 'A', 'C', 'K', 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(magic, p, 12));
    // The three header longs: 24 at offset 12, the packed data length at 16 (so total is that plus
    // 24), and the unpacked size at 20.
    EXPECT_EQ(24u, BL_GetLong(p + 12, 1));
    EXPECT_EQ(total, BL_GetLong(p + 16, 1) + 24);
    EXPECT_EQ(1000u, BL_GetLong(p + 20, 1));

    uint32_t size = 0;
    // A null target with capacity 0 asks for a new block, which the caller frees.
    uint8_t* back = static_cast<uint8_t*>(UnpackBuffer(p, total, nullptr, 0, &size));
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(1000u, size);
    EXPECT_EQ(0, std::memcmp(data.data(), back, 1000));
    BL_FREEMEM(back);
    BL_FREEMEM(p);
}

TEST(KelPack, RoundTripsAndTotalIsPackedPlusHeader)
{
    struct Case { size_t size; int kind; };
    // Sizes 0, 1 and 3 test empty and tiny inputs. The 1000, 4096 and 100000 byte cases run each
    // data kind at larger sizes.
    const Case cases[] = {{0, 0}, {1, 1}, {3, 0}, {1000, 0}, {1000, 1}, {4096, 2}, {100000, 0}, {100000, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " kind " << c.kind);
        std::vector<uint8_t> data = Bytes(c.size, c.kind);
        // One byte larger than the data and filled with 0xEE. The extra last byte is a guard that
        // must survive an unpack of exactly c.size bytes.
        std::vector<uint8_t> target(c.size + 1, 0xEE);
        // Taken before packing, so the equality at the end of the round covers packing and both
        // unpacks.
        uint32_t blocks = testsupport::TrackedBlocks();
        std::vector<uint8_t> packed = Packed(data);
        ASSERT_GE(packed.size(), 24u);
        EXPECT_EQ(packed.size(), Long(packed, 16) + 24);
        EXPECT_EQ(c.size, Long(packed, 20));
        if (c.kind == 0 && c.size >= 1000) {
            // Kind 0 repeats every 7 bytes. At 1000 bytes it must pack to fewer than 250 bytes.
            EXPECT_LT(packed.size(), c.size / 4);
        }

        // Into a new block.
        uint32_t size = 99;
        void* back = UnpackBuffer(packed.data(), static_cast<uint32_t>(packed.size()), nullptr, 0, &size);
        ASSERT_NE(nullptr, back);
        EXPECT_EQ(c.size, size);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), static_cast<uint8_t*>(back)));
        BL_FREEMEM(back);

        // Into the caller's block of exactly the size.
        size = 99;
        // Given a target, the call returns that same pointer and writes no more than the capacity.
        // The guard byte checked below shows this.
        EXPECT_EQ(target.data(), UnpackBuffer(packed.data(), static_cast<uint32_t>(packed.size()), target.data(),
                                              static_cast<uint32_t>(c.size), &size));
        EXPECT_EQ(c.size, size);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), target.begin()));
        EXPECT_EQ(0xEE, target[c.size]);
        // The packed copy is released before the block count is compared, so nothing from this
        // round is still held.
        packed = {};
        packed.shrink_to_fit();
        EXPECT_EQ(blocks, testsupport::TrackedBlocks());
    }
}

TEST(KelPack, MagicIsNotChecked)
{
    std::vector<uint8_t> data = Bytes(500, 2);
    std::vector<uint8_t> packed = Packed(data);
    // Only the 16 bytes before the packed-size field are overwritten. Unpacking still succeeds, so
    // only the longs at 16 and 20 are relied on.
    std::memset(packed.data(), 'x', 16);   // magic and header size
    uint32_t size = 0;
    void* back = UnpackBuffer(packed.data(), static_cast<uint32_t>(packed.size()), nullptr, 0, &size);
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(500u, size);
    EXPECT_EQ(0, std::memcmp(data.data(), back, 500));
    BL_FREEMEM(back);
}

// Headers that lie about the buffer or the target are refused before anything is read past the
// buffer's end or written past the target's.
TEST(KelPack, DamagedBuffersAreRefused)
{
    std::vector<uint8_t> data = Bytes(3000, 2);
    const std::vector<uint8_t> good = Packed(data);
    // The packed data length of an intact buffer. The damaged lengths and field values below are
    // derived from it.
    const uint32_t packedSize = Long(good, 16);

    struct Case {
        const char* what;
        uint32_t length;        // bytes handed over
        int field;              // header field to overwrite (16 or 20), 0 = none
        uint32_t value;
        uint32_t capacity;      // of a given target, 0 = allocate
    };
    const Case cases[] = {
        {"shorter than the header", 23, 0, 0, 0},
        {"empty", 0, 0, 0, 0},
        {"header only", 24, 0, 0, 0},
        {"one byte short of its data", 24 + packedSize - 1, 0, 0, 0},
        {"packed size beyond the end", 24 + packedSize, 16, packedSize + 1, 0},
        {"packed size near 2^32", 24 + packedSize, 16, 0xFFFFFFF0u, 0},
        {"packed size too small", 24 + packedSize, 16, packedSize - 10, 0},
        {"packed size zero", 24 + packedSize, 16, 0, 0},
        {"unpacked size too small", 24 + packedSize, 20, 2999, 0},
        {"unpacked size too large", 24 + packedSize, 20, 3001, 0},
        {"target one byte short", 24 + packedSize, 0, 0, 2999},
        {"target too small for a larger claim", 24 + packedSize, 20, 100000, 3000},
        // More than the packed bytes can unpack to, or more than any packed file holds: refused
        // before the size reaches an allocation (a 30-byte file once asked for 4 GiB).
        {"unpacked size beyond nine times the packed size", 24 + packedSize, 20, packedSize * 9 + 1, 0},
        {"unpacked size near 2^32", 24 + packedSize, 20, 0xFFFFFFFFu, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An exact-size heap copy, so a read past the end shows under the address sanitizer.
        std::vector<uint8_t> image(good.begin(), good.end());
        // The field is written with mode 1, matching how Long reads it.
        if (c.field) BL_PutLong(image.data() + c.field, c.value, 1);
        // The buffer is cut to the case's length, capped at the image size. A read past c.length
        // then falls outside its allocation.
        std::vector<uint8_t> buffer(image.begin(), image.begin() + std::min<size_t>(c.length, image.size()));
        // At least one byte long, so data() is a real pointer. It is passed only when the case
        // gives a capacity.
        std::vector<uint8_t> target(c.capacity ? c.capacity : 1, 0xEE);
        uint32_t size = 77;
        uint32_t blocks = testsupport::TrackedBlocks();
        // For the empty case the vector may hand back a null data(), so the image's pointer is
        // passed with length 0 instead.
        void* result = UnpackBuffer(buffer.empty() ? image.data() : buffer.data(), c.length,
                                    c.capacity ? target.data() : nullptr, c.capacity, &size);
        // A refused buffer must not leave a block behind, including one allocated before the
        // refusal.
        EXPECT_EQ(blocks, testsupport::TrackedBlocks());
        EXPECT_EQ(nullptr, result);
        // size was preset to 77, so this proves the refusal writes 0 into it.
        EXPECT_EQ(0u, size);
    }
    // Null input with no size pointer, and null data to pack, both give null.
    EXPECT_EQ(nullptr, UnpackBuffer(nullptr, 100, nullptr, 0, nullptr));
    EXPECT_EQ(nullptr, PackBuffer(nullptr, 10, nullptr));
}

// A header claiming a gigabyte for a few bytes of data never reaches the allocator, and the bound
// leaves room for the densest real data.
TEST(KelPack, ClaimedSizeIsBoundedBeforeAllocating)
{
    BL_MEMSTAT before{};
    ASSERT_EQ(0, BL_GetMemStatistics(&before));
    // The peak must start below 1 GiB, or the peak check after the unpack would prove nothing.
    ASSERT_LT(before.peak, 0x40000000u);
    // The fuzzer's find: 30 bytes, a header claiming 1 GiB, six bytes of item stream.
    std::vector<uint8_t> tiny(30, 0);
    std::memcpy(tiny.data(), "KELPACK", 7);
    // Header size 24 plus a packed size of 6 equals the 30 bytes handed over, so only the claimed
    // size is out of line. With the nine-to-one bound, 6 packed bytes may claim at most 54.
    BL_PutLong(tiny.data() + 12, 24, 1);
    BL_PutLong(tiny.data() + 16, 6, 1);
    BL_PutLong(tiny.data() + 20, 0x40000000u, 1);
    // Preset to 1 so the zeroing on refusal is visible.
    uint32_t size = 1;
    EXPECT_EQ(nullptr, UnpackBuffer(tiny.data(), 30, nullptr, 0, &size));
    EXPECT_EQ(0u, size);
    BL_MEMSTAT after{};
    ASSERT_EQ(0, BL_GetMemStatistics(&after));
    // The peak staying under 1 GiB shows no allocation of the claimed size was ever attempted.
    EXPECT_LT(after.peak, 0x40000000u);

    // A megabyte of zeros packs about as densely as the format allows and still comes back.
    std::vector<uint8_t> zeros(1u << 20, 0);
    // All-zero input is the densest case. If it packed beyond nine to one, the bound would refuse
    // this genuine buffer.
    std::vector<uint8_t> packed = Packed(zeros);
    ASSERT_FALSE(packed.empty());
    void* back = UnpackBuffer(packed.data(), static_cast<uint32_t>(packed.size()), nullptr, 0, &size);
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(zeros.size(), size);
    EXPECT_EQ(0, std::memcmp(zeros.data(), back, zeros.size()));
    BL_FREEMEM(back);
}

// Runs PackFile or UnpackFile with stdout captured. It checks the return code and that the tracked
// block count is unchanged, then returns only the tool's own output lines.
class KelPackFile : public testing::Test {
protected:
    std::string Run(int16_t (*tool)(const char*, const char*), const std::string& in, const std::string& out,
                    int16_t expected)
    {
        testing::internal::CaptureStdout();
        uint32_t blocks = testsupport::TrackedBlocks();
        int16_t result = tool(in.c_str(), out.c_str());
        uint32_t after = testsupport::TrackedBlocks();
        std::string text = testing::internal::GetCapturedStdout();
        EXPECT_EQ(expected, result);
        EXPECT_EQ(blocks, after);
        // The file layer reports its own failures on the console ("ERROR: ..."); keep the tool's.
        std::string own;
        // Splits the text after each newline, keeping the newline in the line. A final line
        // without one runs to the end of the text.
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            end = end == std::string::npos ? text.size() : end + 1;
            // Drops lines that start with the upper-case "ERROR: " prefix. The tool's own lines
            // begin with "Error: " and are kept.
            if (text.compare(at, 7, "ERROR: ") != 0) own += text.substr(at, end - at);
            at = end;
        }
        return own;
    }
    testsupport::TempDir m_dir;
};

TEST_F(KelPackFile, PackThenUnpackRestoresTheFile)
{
    std::vector<uint8_t> data = Bytes(5000, 0);
    std::string original(data.begin(), data.end());
    testsupport::WriteFile(m_dir.file("in.bin"), original);

    // Packing returns 0, and the expected text quotes the size of the file that was actually
    // written.
    std::string text = Run(PackFile, m_dir.file("in.bin"), m_dir.file("in.kp"), 0);
    std::string packed = testsupport::ReadFile(m_dir.file("in.kp"));
    ASSERT_GE(packed.size(), 24u);
    EXPECT_EQ("Loading input file...\nCompressing...\nOld length = 5000 bytes\nNew length = " +
                  std::to_string(packed.size()) + " bytes\nSaving output file...\nProcess complete\n",
              text);

    // The output is replaced, not appended to.
    testsupport::WriteFile(m_dir.file("out.bin"), std::string(20000, 'z'));
    // out.bin was first filled with 20000 bytes, more than the 5000 restored ones. An append or an
    // in-place overwrite would leave extra bytes and fail the comparison below.
    text = Run(UnpackFile, m_dir.file("in.kp"), m_dir.file("out.bin"), 0);
    EXPECT_EQ("Loading input file...\nDecompressing...\nOld length = " + std::to_string(packed.size()) +
                  " bytes\nNew length = 5000 bytes\nSaving output file...\nProcess complete\n",
              text);
    EXPECT_EQ(original, testsupport::ReadFile(m_dir.file("out.bin")));
}

TEST_F(KelPackFile, FailuresPrintTheirError)
{
    testsupport::WriteFile(m_dir.file("plain.txt"), "not a packed file at all, just text");
    std::vector<uint8_t> data = Bytes(100, 1);
    testsupport::WriteFile(m_dir.file("good.kp"), std::string(data.begin(), data.end()));
    // Packs good.kp into packed.kp and discards the messages. This gives a genuine packed file to
    // unpack in the last case.
    ASSERT_EQ(0, [&] {
        testing::internal::CaptureStdout();
        int16_t r = PackFile(m_dir.file("good.kp").c_str(), m_dir.file("packed.kp").c_str());
        testing::internal::GetCapturedStdout();
        return r;
    }());
    // A path inside a directory that does not exist, so the save fails after loading and
    // converting have succeeded.
    const std::string noDir = m_dir.file("missing/out.bin");

    EXPECT_EQ("Loading input file...\nError: Can't load input file!\n",
              Run(PackFile, m_dir.file("absent.bin"), m_dir.file("o"), -1));
    EXPECT_EQ("Loading input file...\nError: Can't load input file!\n",
              Run(UnpackFile, m_dir.file("absent.bin"), m_dir.file("o"), -1));
    // plain.txt has no valid packed header, so the tool stops at the decompress step.
    EXPECT_EQ("Loading input file...\nDecompressing...\nError: Can't decompress file!\n",
              Run(UnpackFile, m_dir.file("plain.txt"), m_dir.file("o"), -1));
    // The 35 bytes of plain.txt pack to 63: 24 header bytes plus 39 bytes of packed data.
    EXPECT_EQ("Loading input file...\nCompressing...\nOld length = 35 bytes\nNew length = 63 bytes\n"
              "Saving output file...\nError: Can't save file!\n",
              Run(PackFile, m_dir.file("plain.txt"), noDir, -1));
    // The 100 noise bytes packed earlier make a 128-byte file: 24 header bytes and 104 packed
    // bytes.
    EXPECT_EQ("Loading input file...\nDecompressing...\nOld length = 128 bytes\nNew length = 100 bytes\n"
              "Saving output file...\nError: Creating or saving output file!\n",
              Run(UnpackFile, m_dir.file("packed.kp"), noDir, -1));
}

} // namespace
