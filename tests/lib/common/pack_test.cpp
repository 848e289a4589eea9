#include "pack.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Exactly sized heap blocks so that the sanitizer sees any access beyond them.
Bytes Compress(const Bytes& raw)
{
    std::vector<uint8_t> wrk(LZRW3A_WORKMEM);
    Bytes out(raw.size() + LZRW3A_OVERRUN);
    size_t n = 12345;
    EXPECT_EQ(LZRW3A_Compress(LZRW3A_ACTION_COMPRESS, wrk.data(), raw.data(), raw.size(), out.data(), out.size(), &n), 0);
    out.resize(n);
    return out;
}

// Returns -1 or 0; the output is sized to the capacity, then cut to what was written.
int Decompress(const Bytes& block, size_t capacity, Bytes* out)
{
    std::vector<uint8_t> wrk(LZRW3A_WORKMEM);
    std::unique_ptr<uint8_t[]> dst(new uint8_t[capacity ? capacity : 1]);
    size_t n = 12345;
    int rc = LZRW3A_Compress(LZRW3A_ACTION_DECOMPRESS, wrk.data(), block.data(), block.size(),
                             capacity ? dst.get() : nullptr, capacity, &n);
    if (rc == 0) {
        out->assign(dst.get(), dst.get() + n);
    } else {
        EXPECT_EQ(n, 0u);
    }
    return rc;
}

struct Vector {
    std::string name;
    Bytes raw;
    Bytes lz;
};

std::vector<Vector> LoadVectors()
{
    std::vector<Vector> v;
    std::string dir = testsupport::DataDir() + "/lzrw3a";
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (e.path().extension() != ".raw") continue;
        std::string base = e.path().stem().string();
        v.push_back({base, ToBytes(testsupport::ReadFile(dir + "/" + base + ".raw")),
                     ToBytes(testsupport::ReadFile(dir + "/" + base + ".lz"))});
    }
    std::sort(v.begin(), v.end(), [](const Vector& a, const Vector& b) { return a.name < b.name; });
    return v;
}

// Text-like and picture-like samples for round trips beyond the vectors.
Bytes TextLike(size_t n, unsigned seed)
{
    static const char* words[] = {"Einheit ", "Panzer ", "Mission ", "der ", "die ", "und ", "Feld ",
                                  "Munition ", "Treibstoff ", "\r\n", "Angriff ", "Gruppe "};
    std::mt19937 rng(seed);
    Bytes b;
    while (b.size() < n) {
        const char* w = words[rng() % 12];
        b.insert(b.end(), w, w + std::strlen(w));
    }
    b.resize(n);
    return b;
}

Bytes PictureLike(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes b(n);
    for (size_t i = 0; i + 1 < n; i += 2) {
        // 16-bit pixels: smooth runs with some noise.
        uint16_t px = static_cast<uint16_t>(((i / 64) * 0x0841) ^ ((rng() % 8 == 0) ? rng() & 0x1F : 0));
        b[i] = static_cast<uint8_t>(px);
        b[i + 1] = static_cast<uint8_t>(px >> 8);
    }
    return b;
}

TEST(Lzrw3a, PublishedVectorsMatchBothWays)
{
    std::vector<Vector> vectors = LoadVectors();
    ASSERT_GE(vectors.size(), 8u);
    for (const Vector& v : vectors) {
        EXPECT_EQ(Compress(v.raw), v.lz) << v.name;
        Bytes back;
        ASSERT_EQ(Decompress(v.lz, v.raw.size(), &back), 0) << v.name;
        EXPECT_EQ(back, v.raw) << v.name;
    }
}

TEST(Lzrw3a, IdentityRecord)
{
    size_t out = 0;
    ASSERT_EQ(LZRW3A_Compress(LZRW3A_ACTION_IDENTITY, nullptr, nullptr, 0, nullptr, 0, &out), 0);
    const auto* id = reinterpret_cast<const LZRW3A_IDENTITY*>(out);
    ASSERT_EQ(id, LZRW3A_Identity());
    EXPECT_EQ(id->id, 0x01B90B91u);
    EXPECT_EQ(id->memory, 16400u);
    EXPECT_STREQ(id->name, "LZRW3-A");
    EXPECT_STREQ(id->version, "1.0");
    EXPECT_STREQ(id->date, "15-Jul-1990");
    EXPECT_EQ(LZRW3A_Compress(7, nullptr, nullptr, 0, nullptr, 0, &out), -1);
}

TEST(Lzrw3a, CopyFormAndRepeatedByte)
{
    Bytes distinct(256);
    for (int i = 0; i < 256; ++i) distinct[i] = static_cast<uint8_t>(i);
    Bytes c = Compress(distinct);
    ASSERT_EQ(c.size(), distinct.size() + 4);
    EXPECT_EQ(c[0], 1);
    EXPECT_EQ(Bytes(c.begin() + 4, c.end()), distinct);

    Bytes same(65536, 0x5A);
    c = Compress(same);
    EXPECT_EQ(c[0], 0);
    EXPECT_LT(c.size(), 10000u);
    Bytes back;
    ASSERT_EQ(Decompress(c, same.size(), &back), 0);
    EXPECT_EQ(back, same);
}

TEST(Lzrw3a, RoundTripsAtGroupBoundaries)
{
    const size_t sizes[] = {0, 1, 2, 3, 17, 18, 19, 35, 287, 288, 289, 300, 575, 576, 577, 4095, 4096, 65536};
    for (size_t n : sizes) {
        for (const Bytes& raw : {TextLike(n, 1), PictureLike(n, 2)}) {
            Bytes c = Compress(raw);
            Bytes back;
            ASSERT_EQ(Decompress(c, raw.size(), &back), 0) << n;
            EXPECT_EQ(back, raw) << n;
        }
    }
}

TEST(Lzrw3a, RefusesBadArguments)
{
    std::vector<uint8_t> wrk(LZRW3A_WORKMEM);
    Bytes raw = TextLike(1000, 3);
    Bytes dst(raw.size() + LZRW3A_OVERRUN - 1);  // one byte short of what compression may touch
    size_t n = 99;
    EXPECT_EQ(LZRW3A_DoCompress(wrk.data(), raw.data(), raw.size(), dst.data(), dst.size(), &n), -1);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(LZRW3A_DoCompress(nullptr, raw.data(), raw.size(), dst.data(), dst.size() + 1, &n), -1);
}

// Corrupt or hostile blocks must fail (or decode to something) without any access outside the
// source, the destination or the working memory; the sanitizer build checks the "without".
TEST(Lzrw3a, CorruptBlocksStayInsideTheirBuffers)
{
    Bytes raw = TextLike(5000, 4);
    Bytes good = Compress(raw);
    ASSERT_EQ(good[0], 0);
    Bytes out;

    // Every truncation of a valid block: fails, except where it cuts exactly between groups.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        Bytes part(good.begin(), good.begin() + cut);
        int rc = Decompress(part, raw.size(), &out);
        if (cut < 4) {
            EXPECT_EQ(rc, -1) << cut;
        }
        if (rc == 0) {
            EXPECT_LE(out.size(), raw.size());
        }
    }

    // A destination one byte too small, and an empty one.
    EXPECT_EQ(Decompress(good, raw.size() - 1, &out), -1);
    EXPECT_EQ(Decompress(good, 0, &out), -1);

    // The copy form larger than the destination.
    Bytes copy = {1, 0, 0, 0, 'a', 'b', 'c'};
    EXPECT_EQ(Decompress(copy, 2, &out), -1);
    ASSERT_EQ(Decompress(copy, 3, &out), 0);
    EXPECT_EQ(out, Bytes({'a', 'b', 'c'}));

    // Handmade blocks: a control word announcing copies with nothing after it, a copy item cut in
    // half, a run of longest copies from the start string into a small destination.
    const Bytes handmade[] = {
        {0, 0, 0, 0, 0xFF},
        {0, 0, 0, 0, 0xFF, 0xFF},
        {0, 0, 0, 0, 0xFF, 0xFF, 0x0F},
        {0, 0, 0, 0, 0xFF, 0xFF, 0x0F, 0x00, 0x0F, 0x00, 0x0F, 0x00},
        {0, 0, 0, 0, 0x00, 0x00, 'x'},
    };
    for (const Bytes& b : handmade) {
        int rc = Decompress(b, 20, &out);
        if (rc == 0) {
            EXPECT_LE(out.size(), 20u);
        }
    }

    // Random damage to valid blocks of both kinds.
    std::mt19937 rng(11);
    for (const Bytes& src : {good, Compress(PictureLike(4096, 5))}) {
        for (int round = 0; round < 400; ++round) {
            Bytes bad = src;
            int flips = 1 + static_cast<int>(rng() % 8);
            for (int k = 0; k < flips; ++k) bad[4 + rng() % (bad.size() - 4)] = static_cast<uint8_t>(rng());
            if (rng() % 4 == 0) bad.resize(4 + rng() % (bad.size() - 4));
            size_t cap = 1 + rng() % 6000;
            int rc = Decompress(bad, cap, &out);
            if (rc == 0) {
            EXPECT_LE(out.size(), cap);
        }
        }
    }

    // Pure noise after a compressed flag.
    for (int round = 0; round < 300; ++round) {
        Bytes noise(4 + rng() % 200);
        for (auto& b : noise) b = static_cast<uint8_t>(rng());
        noise[0] = 0;
        size_t cap = rng() % 400;
        int rc = Decompress(noise, cap, &out);
        if (rc == 0) {
            EXPECT_LE(out.size(), cap);
        }
    }
}

// The compressor, step by step as the block format tells it: byte-by-byte comparison of all eight
// candidates, one item at a time. The fast compressor filters and measures candidates in bulk; a
// candidate it wrongly skipped would still round-trip, so only this comparison finds it.
Bytes PlainCompress(const Bytes& in)
{
    static const uint8_t start[] = "123456789012345678";
    auto hash = [&](size_t p) {
        uint32_t v = (uint32_t(in[p]) << 8) ^ (uint32_t(in[p + 1]) << 4) ^ in[p + 2];
        return (((40543u * v) >> 4) & 0x1FF) << 3;
    };
    std::vector<const uint8_t*> table(4096, start);
    unsigned cycle = 0;
    auto update = [&](uint32_t base, size_t pos) {
        table[base + cycle] = in.data() + pos;
        cycle = (cycle + 1) & 7;
    };
    Bytes out = {0, 0, 0, 0};
    size_t ctrl = out.size();
    out.resize(out.size() + 2);
    unsigned items = 0, bits = 0;
    auto endItem = [&](bool copy) {
        bits |= unsigned(copy) << items;
        if (++items == 16) {
            out[ctrl] = uint8_t(bits);
            out[ctrl + 1] = uint8_t(bits >> 8);
            ctrl = out.size();
            out.resize(out.size() + 2);
            items = bits = 0;
        }
    };
    long h1 = -1, h2 = -1;
    size_t i = 0;
    while (i < in.size()) {
        if (out.size() > in.size()) break;
        size_t remaining = in.size() - i;
        int count = remaining >= 288 ? 16 : 1;
        if (remaining < 18) {
            out.push_back(in[i++]);
            endItem(false);
            continue;
        }
        while (count--) {
            const size_t z = i;
            const uint32_t b = hash(z);
            unsigned best = 0, bestD = 0;
            for (unsigned d = 0; d < 8; ++d) {
                unsigned len = 0;
                while (len < 18 && table[b + d][len] == in[z + len]) ++len;
                if (len > best) {
                    best = len;
                    bestD = d;
                }
            }
            if (best < 3) {
                out.push_back(in[i++]);
                if (h2 >= 0) update(uint32_t(h2), z - 2);
                h2 = h1;
                h1 = b;
                endItem(false);
            } else {
                const unsigned index = b + bestD;
                out.push_back(uint8_t(((index & 0xF00) >> 4) | (best - 3)));
                out.push_back(uint8_t(index));
                i += best;
                if (h1 >= 0) {
                    if (h2 >= 0) update(uint32_t(h2), z - 2);
                    update(uint32_t(h1), z - 1);
                    h1 = h2 = -1;
                }
                update(b, z);
                endItem(true);
            }
        }
    }
    if (out.size() > in.size() || in.empty()) {
        Bytes copy = {1, 0, 0, 0};
        copy.insert(copy.end(), in.begin(), in.end());
        return copy;
    }
    bits |= 0xFFFFu << items;
    out[ctrl] = uint8_t(bits);
    out[ctrl + 1] = uint8_t(bits >> 8);
    if (items == 0) out.resize(ctrl);
    return out;
}

TEST(Lzrw3aSearch, CompressesAsThePlainSearchDoes)
{
    // Inputs that stress the candidate search: ties between equal strings, strings that share
    // only their first byte or first two bytes, the start string's digits, runs longer than an
    // item, and random bytes, at sizes across the group boundaries.
    std::mt19937 rng(5);
    std::vector<std::pair<std::string, Bytes>> inputs;
    for (size_t n : {18u, 19u, 287u, 288u, 300u, 1000u, 4096u, 20000u, 65536u}) {
        inputs.push_back({"text", TextLike(n, unsigned(n))});
        inputs.push_back({"picture", PictureLike(n, unsigned(n))});
        Bytes random(n), narrow(n), prefixes(n), digits(n);
        for (auto& b : random) b = uint8_t(rng());
        for (auto& b : narrow) b = uint8_t('a' + rng() % 3);       // many ties and partial matches
        for (size_t k = 0; k < n; ++k) prefixes[k] = (k % 4 == 0) ? 'x' : uint8_t(rng() % 4);  // same first byte
        // Heads of the start string between random letters: copies from it before the table fills.
        static const char kDigits[] = "123456789012345678";
        for (size_t k = 0; k < n;) {
            const size_t piece = 3 + rng() % 16;
            for (size_t j = 0; j < piece && k < n; ++j, ++k) digits[k] = uint8_t(kDigits[j]);
            if (k < n) digits[k++] = uint8_t('a' + rng() % 26);
        }
        inputs.push_back({"random", random});
        inputs.push_back({"narrow", narrow});
        inputs.push_back({"prefixes", prefixes});
        inputs.push_back({"digits", digits});
    }
    // Mixed: a block that turns from random to text to a run, so the table holds stale entries.
    Bytes mixed = inputs[2].second;
    Bytes text = TextLike(30000, 9);
    mixed.insert(mixed.end(), text.begin(), text.end());
    mixed.insert(mixed.end(), 5000, 0x00);
    inputs.push_back({"mixed", mixed});

    for (const auto& [name, raw] : inputs) {
        const Bytes expected = PlainCompress(raw);
        ASSERT_EQ(Compress(raw), expected) << name << " " << raw.size();
        Bytes back;
        ASSERT_EQ(Decompress(expected, raw.size(), &back), 0) << name << " " << raw.size();
        EXPECT_EQ(back, raw) << name << " " << raw.size();
    }
}

} // namespace

namespace {

// The decompressor item by item, each read and write checked, as the block format tells it.
// Returns -1 or 0 like the library; on success out holds the output.
int PlainDecompress(const Bytes& block, size_t capacity, Bytes* out)
{
    static const uint8_t start[] = "123456789012345678";
    if (block.size() < 4) return -1;
    if (block[0] == 1) {
        if (block.size() - 4 > capacity) return -1;
        out->assign(block.begin() + 4, block.end());
        return 0;
    }
    Bytes o;
    std::vector<long> table(4096, -1);  // -1: the start string
    unsigned cycle = 0, literals = 0;
    auto update = [&](uint32_t base, size_t pos) {
        table[base + cycle] = long(pos);
        cycle = (cycle + 1) & 7;
    };
    auto hashAt = [&](size_t p) {
        uint32_t v = (uint32_t(o[p]) << 8) ^ (uint32_t(o[p + 1]) << 4) ^ o[p + 2];
        return (((40543u * v) >> 4) & 0x1FF) << 3;
    };
    size_t ip = 4;
    uint32_t control = 1;
    while (ip != block.size()) {
        if (control == 1) {
            if (block.size() - ip < 2) return -1;
            control = 0x10000u | block[ip] | (uint32_t(block[ip + 1]) << 8);
            ip += 2;
        }
        if (control & 1) {
            if (block.size() - ip < 2) return -1;
            const unsigned index = ((block[ip] & 0xF0u) << 4) | block[ip + 1];
            const size_t len = (block[ip] & 0x0Fu) + 3;
            ip += 2;
            if (capacity - o.size() < len) return -1;
            const size_t z = o.size();
            for (size_t k = 0; k < len; ++k) o.push_back(table[index] < 0 ? start[k] : o[size_t(table[index]) + k]);
            if (literals > 0) {
                const size_t r = z - literals;
                update(hashAt(r), r);
                if (literals == 2) update(hashAt(r + 1), r + 1);
                literals = 0;
            }
            update(index & ~7u, z);
        } else {
            if (ip >= block.size() || o.size() >= capacity) return -1;
            o.push_back(block[ip++]);
            if (++literals == 3) {
                update(hashAt(o.size() - 3), o.size() - 3);
                literals = 2;
            }
        }
        control >>= 1;
    }
    *out = o;
    return 0;
}

// The decompressor takes a whole group at a time where both buffers have room for it; whether a
// block is refused, and what a good one gives, must not depend on where the groups fall against
// the buffers' ends. Compared with the item-by-item decompressor on good blocks cut and damaged
// in many ways, into destinations from far too small to roomy.
TEST(Lzrw3aSearch, DecompressesAsThePlainDecoderDoes)
{
    std::mt19937 rng(17);
    std::vector<Bytes> blocks;
    for (size_t n : {300u, 577u, 5000u, 20000u}) {
        blocks.push_back(Compress(TextLike(n, unsigned(n))));
        blocks.push_back(Compress(PictureLike(n, unsigned(n))));
        Bytes runs(n);  // runs with short periods: overlapping copies of every distance
        for (size_t k = 0; k < n;) {
            const size_t period = 1 + rng() % 12, length = 3 + rng() % 60;
            for (size_t j = 0; j < length && k < n; ++j, ++k) runs[k] = uint8_t(j < period ? rng() : runs[k - period]);
        }
        blocks.push_back(Compress(runs));
    }
    int compared = 0;
    for (const Bytes& good : blocks) {
        ASSERT_EQ(good[0], 0);
        Bytes expected;
        ASSERT_EQ(PlainDecompress(good, 1u << 20, &expected), 0);
        for (int round = 0; round < 200; ++round) {
            Bytes block = good;
            if (round % 4 == 1) block.resize(4 + rng() % (block.size() - 3));
            if (round % 4 == 2) {
                for (int k = 0, flips = 1 + int(rng() % 6); k < flips; ++k)
                    block[4 + rng() % (block.size() - 4)] = uint8_t(rng());
            }
            if (round % 4 == 3) block.push_back(uint8_t(rng()));
            // Capacities around the output's length, and some anywhere below it.
            const size_t around = expected.size() + 300 - std::min<size_t>(rng() % 600, expected.size() + 300);
            const size_t capacity = round % 3 == 0 ? rng() % (expected.size() + 1) : around;
            Bytes plain, fast;
            const int rcPlain = PlainDecompress(block, capacity, &plain);
            const int rcFast = Decompress(block, capacity, &fast);
            ASSERT_EQ(rcFast, rcPlain) << "block " << good.size() << " round " << round << " capacity " << capacity;
            if (rcPlain == 0) {
                ASSERT_EQ(fast, plain) << "block " << good.size() << " round " << round;
            }
            ++compared;
        }
        Bytes whole;
        ASSERT_EQ(Decompress(good, expected.size(), &whole), 0);
        EXPECT_EQ(whole, expected);
    }
    EXPECT_EQ(compared, 2400);
}

} // namespace
