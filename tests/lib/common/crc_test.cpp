/*
 * Checks the CRC routines against a reference that feeds one byte at a time through
 * PACK_Crc32Update. PACK_Crc32 is compared with it at every length up to 300, at many offsets and
 * at long lengths, once per method the processor accepts. Known values, method selection, both
 * CRC-16 forms and the XOR checksum are covered too. The method fixture records the method in use
 * and restores it after each test.
 */
#include "crc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The reference: start from 0 and apply the single-byte update in order.
uint32_t Crc32Bytewise(const uint8_t* p, size_t n)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < n; ++i) crc = PACK_Crc32Update(crc, p[i]);
    return crc;
}

TEST(Crc, Crc32KnownValues)
{
    struct Case {
        const char* text;
        uint32_t crc;
    };
    // Starts from 0 without final inversion: not the common CRC-32's values.
    const Case cases[] = {
        {"", 0},
        {"abc", 0xCA6598D0u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PACK_Crc32(c.text, std::strlen(c.text)), c.crc) << c.text;
        EXPECT_EQ(PACK_CheckCrc32(c.text, std::strlen(c.text), c.crc), 1) << c.text;
        // Flipping the lowest bit of the expected value must make the check fail.
        EXPECT_EQ(PACK_CheckCrc32(c.text, std::strlen(c.text), c.crc ^ 1), 0) << c.text;
    }
    EXPECT_EQ(PACK_Crc32(nullptr, 0), 0u);
    // Entry 1 of each table is checked to pin the polynomial each table is built from.
    EXPECT_EQ(PACK_Crc32Table[1], 0x77073096u);
    EXPECT_EQ(PACK_Crc16Table[1], 0x1021u);
}

TEST(Crc, Crc32SlicedEqualsBytewiseAtEveryLengthAndAlignment)
{
    std::mt19937 rng(7);
    std::vector<uint8_t> buf(4096 + 64);
    for (auto& b : buf) b = static_cast<uint8_t>(rng());
    // Offsets 0 to 15 cover every start alignment modulo 16.
    for (size_t offset = 0; offset < 16; ++offset) {
        for (size_t len = 0; len < 300; ++len)
            ASSERT_EQ(PACK_Crc32(buf.data() + offset, len), Crc32Bytewise(buf.data() + offset, len))
                << "offset " << offset << " length " << len;
    }
    // A 4096-byte run from an odd start goes well beyond the 300-byte loop above.
    EXPECT_EQ(PACK_Crc32(buf.data() + 3, 4096), Crc32Bytewise(buf.data() + 3, 4096));
}

// Runs the body with each CRC-32 method this processor has, and puts the automatic choice back.
class Crc32Methods : public ::testing::Test {
protected:
    void SetUp() override { was_ = PACK_Crc32Method(); }
    void TearDown() override { PACK_Crc32UseMethod(was_); }
    int was_ = 0;
};

TEST_F(Crc32Methods, TableMethodCanBeForcedAndUnknownMethodsAreRefused)
{
    ASSERT_EQ(PACK_Crc32UseMethod(PACK_CRC32_TABLE), 0);
    EXPECT_EQ(PACK_Crc32Method(), PACK_CRC32_TABLE);
    // Both unknown values are refused, and the forced table method stays in place.
    EXPECT_EQ(PACK_Crc32UseMethod(7), -1);
    EXPECT_EQ(PACK_Crc32UseMethod(-1), -1);
    EXPECT_EQ(PACK_Crc32Method(), PACK_CRC32_TABLE);
    EXPECT_EQ(PACK_Crc32("abc", 3), 0xCA6598D0u);
}

TEST_F(Crc32Methods, EveryMethodEqualsBytewiseAtEveryLengthAndOffset)
{
    std::mt19937 rng(11);
    std::vector<uint8_t> buf(70000);
    for (auto& b : buf) b = static_cast<uint8_t>(rng());
    // The folding keeps four lanes of 16 bytes; long runs of ones and zeros test the carries.
    std::fill(buf.begin() + 20000, buf.begin() + 20300, 0xFF);
    std::fill(buf.begin() + 30000, buf.begin() + 30300, 0x00);

    std::vector<int> methods = {PACK_CRC32_TABLE};
    // CLMUL is added only when UseMethod accepts it. That call already switches to it, so every
    // loop pass sets its own method first.
    if (PACK_Crc32UseMethod(PACK_CRC32_CLMUL) == 0) methods.push_back(PACK_CRC32_CLMUL);
    // Windows at 19999 and 29990 overlap the 0xFF run at 20000 and the 0x00 run at 30000.
    const size_t offsets[] = {0, 1, 3, 8, 15, 19999, 29990};
    for (int method : methods) {
        ASSERT_EQ(PACK_Crc32UseMethod(method), 0);
        for (size_t offset : offsets) {
            for (size_t len = 0; len <= 300; ++len)
                ASSERT_EQ(PACK_Crc32(buf.data() + offset, len), Crc32Bytewise(buf.data() + offset, len))
                    << "method " << method << " offset " << offset << " length " << len;
        }
        // 69999 bytes from offset 1 end exactly at the end of the 70000-byte buffer.
        for (size_t len : {1023u, 4096u, 65536u, 69999u})
            EXPECT_EQ(PACK_Crc32(buf.data() + 1, len), Crc32Bytewise(buf.data() + 1, len))
                << "method " << method << " length " << len;
        EXPECT_EQ(PACK_Crc32("abc", 3), 0xCA6598D0u);
        EXPECT_EQ(PACK_Crc32(nullptr, 0), 0u);
    }
}

TEST(Crc, Crc16AndXor)
{
    // CRC-16/XMODEM ("123456789" -> 0x31C3) is the same polynomial, start 0, no final XOR.
    const char* digits = "123456789";
    uint32_t crc = 0;
    // The update returns 32 bits, so the mask keeps the CRC at 16 bits between bytes.
    for (const char* p = digits; *p; ++p) crc = PACK_Crc16Update(crc, static_cast<uint8_t>(*p)) & 0xFFFF;
    EXPECT_EQ(crc, 0x31C3u);

    // The augmented form gives the same CRC once two zero bytes have been fed after the message.
    uint32_t aug = 0;
    for (const char* p = digits; *p; ++p) aug = PACK_Crc16UpdateAugmented(aug, static_cast<uint8_t>(*p)) & 0xFFFF;
    // Two zero bytes flush the augmented register, so it ends with the same value as the direct
    // form.
    aug = PACK_Crc16UpdateAugmented(aug, 0) & 0xFFFF;
    aug = PACK_Crc16UpdateAugmented(aug, 0) & 0xFFFF;
    EXPECT_EQ(aug, 0x31C3u);

    const uint8_t bytes[] = {0x12, 0x34, 0xF0};
    EXPECT_EQ(PACK_Xor(bytes, 3), 0x12 ^ 0x34 ^ 0xF0);
    // A zero length gives 0.
    EXPECT_EQ(PACK_Xor(bytes, 0), 0);
}

} // namespace
