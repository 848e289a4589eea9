/*
 * Tests the reading and writing of campaign and mission data. Random or hand-built byte buffers go
 * through each record's and header's read and write pair and must come back byte for byte. Valid
 * sample structures are then spoilt one field at a time to check what the readers refuse and what
 * they still accept. The file-name builder is checked on its own. A fixture in a temporary
 * directory then loads headers and text libraries through SZENARIO_BASE and checks its getters,
 * their index handling and how it frees.
 */
#include "szenario.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "fcf.h"
#include "fcfwrite.h"
#include "libtest.h"
#include "pfile.h"
#include "testsupport.h"

namespace {

// Registers the library environment once for the whole test binary. gtest owns the object; the
// pointer exists only so the registration runs at static initialisation.
auto* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

using Bytes = std::vector<uint8_t>;

// Gives a repeatable buffer: the same size and seed always produce the same bytes, so a failing
// case reproduces. Each byte is the low eight bits of one mt19937 output.
Bytes Random(size_t size, uint32_t seed)
{
    std::mt19937 gen(seed);
    Bytes b(size);
    for (auto& v : b) v = static_cast<uint8_t>(gen());
    return b;
}

// Stores v little-endian at offset at, without a bounds check, so at + 1 must lie inside b. For
// example, 0x1234 gives 34 12, -1 gives FF FF and 257 gives 01 01.
void Put16(Bytes& b, size_t at, int16_t v)
{
    b[at] = static_cast<uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF);
}

// A well-formed mission header: one unit for players 0 and 1, an item, a zone, a few aims.
MISSION_HEADER SampleMission()
{
    // Starts from the type's defaults. The fields set below give one counted unit each to players
    // 0 and 1, one on-map item, one zone and one aim, all inside the reader's ranges, so the
    // spoiling tests can push one field at a time out of range.
    MISSION_HEADER h;
    h.sightBonus = 2;
    h.startX[0][0] = 3;
    h.startY[0][0] = 4;
    h.unitCount[0] = 1;
    h.units[0][0].used = 1;
    h.units[0][0].type = 5;
    h.units[0][0].startSlot = 0;
    h.units[0][0].tag = 10;
    h.unitCount[1] = 1;
    h.units[1][0].used = 1;
    h.units[1][0].type = 31;
    h.units[1][0].owner = 1;
    // Cell 31 is accepted, while 32 is refused in the malformed-header cases.
    h.units[1][0].cellX = 20;
    h.units[1][0].cellY = 31;
    h.units[1][0].tag = 20;
    h.itemCount = 1;
    h.items[0].type = 3;
    h.items[0].onMap = 1;
    h.items[0].cellX = 7;
    h.items[0].cellY = 8;
    h.items[0].tag = 30;
    h.textIds[0] = 5;
    // The aim refers to player 1's unit through its tag, 20, set below.
    h.aims.aims[0].state = AIM_ACTIVE | AIM_UNIT_DESTROYED;
    h.aims.aims[0].effect = AIM_EFFECT_WON;
    h.aims.aims[0].unitTag = 20;
    h.alliance[0] = 2;
    // Gives values 100 to 131. The load test reads 101 for type 1 and 131 for type 31.
    for (int i = 0; i < 32; ++i) h.typeValues[i] = 100 + i;
    h.zoneCount = 1;
    // Radius 2000 and samples 4 and 99 are accepted. Sample 100 and -1 are refused in the
    // malformed cases.
    h.zones[0] = {0, 0, 2000, {4, 99, 99, 99}, {5, 0, 0, 0}};
    return h;
}

Bytes Write(const MISSION_HEADER& h)
{
    // Fills the buffer with 0xEE instead of zero, so a byte the writer skips still shows in the
    // byte-for-byte comparisons. EXPECT is used because gtest's ASSERT needs a void function.
    Bytes b(MISSION_HEADER_SIZE, 0xEE);
    EXPECT_EQ(0, MissionHeaderWrite(h, b.data(), b.size()));
    return b;
}

TEST(SzenarioRecords, RecordsRoundTripByteForByte)
{
    struct Case {
        const char* name;
        size_t size;
        // Reads in, then writes out; true only when both calls return 0.
        std::function<bool(const Bytes&, Bytes&)> roundTrip;
    };
    const Case cases[] = {
        {"location", LOCATION_RECORD_SIZE,
         [](const Bytes& in, Bytes& out) {
             LOCATION_RECORD r;
             return LocationRecordRead(&r, in.data(), in.size()) == 0 && LocationRecordWrite(r, out.data(), out.size()) == 0;
         }},
        {"item", MISSION_ITEM_RECORD_SIZE,
         [](const Bytes& in, Bytes& out) {
             MISSION_ITEM_RECORD r;
             return MissionItemRecordRead(&r, in.data(), in.size()) == 0 &&
                    MissionItemRecordWrite(r, out.data(), out.size()) == 0;
         }},
        {"unit", MISSION_UNIT_RECORD_SIZE,
         [](const Bytes& in, Bytes& out) {
             MISSION_UNIT_RECORD r;
             return MissionUnitRecordRead(&r, in.data(), in.size()) == 0 &&
                    MissionUnitRecordWrite(r, out.data(), out.size()) == 0;
         }},
        {"aim block", AIM_BLOCK_SIZE,
         [](const Bytes& in, Bytes& out) {
             AIM_BLOCK r;
             return AimBlockRead(&r, in.data(), in.size()) == 0 && AimBlockWrite(r, out.data(), out.size()) == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Uses eight seeds per record type. The random content must survive the read and write
        // unchanged, so these record functions keep every bit and check only the length.
        for (uint32_t seed = 1; seed <= 8; ++seed) {
            const Bytes in = Random(c.size, seed);
            Bytes out(c.size, 0);
            ASSERT_TRUE(c.roundTrip(in, out));
            EXPECT_EQ(in, out);
        }
        // One byte short is refused.
        const Bytes shortIn = Random(c.size - 1, 99);
        // The output buffer has full size, so only the read of the one-byte-short input can make
        // the round trip fail.
        Bytes out(c.size, 0);
        EXPECT_FALSE(c.roundTrip(shortIn, out));
    }
}

TEST(SzenarioRecords, FieldsSitWhereTheFileHasThem)
{
    LOCATION_RECORD l;
    // Each field gets a distinctive value so that its byte offset can be checked below. The value
    // 0x1234 lands as 34 12, and rating -2 lands as the single byte 0xFE.
    l.x = 0x1234;
    l.status = 0x0C;
    l.pictureOffset = 12;
    l.mission = 7;
    l.value = 5;
    l.links[3] = 2;
    l.linkStatus[3] = 0x44;
    l.ratings[0] = -2;
    l.ratings[5] = 3;
    Bytes b(LOCATION_RECORD_SIZE, 0);
    ASSERT_EQ(0, LocationRecordWrite(l, b.data(), b.size()));
    EXPECT_EQ(0x34, b[0x00]);
    EXPECT_EQ(0x12, b[0x01]);
    EXPECT_EQ(0x0C, b[0x04]);
    EXPECT_EQ(12, b[0x08]);
    EXPECT_EQ(7, b[0x0C]);
    EXPECT_EQ(5, b[0x10]);
    EXPECT_EQ(2, b[0x18]);
    EXPECT_EQ(0x44, b[0x28]);
    EXPECT_EQ(0xFE, b[0x2C]);
    EXPECT_EQ(3, b[0x31]);

    MISSION_ITEM_RECORD item;
    Bytes i(MISSION_ITEM_RECORD_SIZE, 0);
    // Writes a default-constructed item record. The expected vector has 48 bytes, so the
    // comparison also pins the record size.
    ASSERT_EQ(0, MissionItemRecordWrite(item, i.data(), i.size()));
    // The defaults: used 1, u32 -1, off the map, tag 1, an event with no text and no records.
    const Bytes expect = {1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0xD6, 0xFF, 0xD6, 0xFF, 0, 0, 1, 0, 0, 0,
                          0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(expect, i);
}

TEST(SzenarioRecords, DefaultsOfInitFunctions)
{
    MISSION_UNIT_RECORD u;
    u.used = 1;
    u.cellX = 3;
    // The init functions overwrite what was set before instead of only filling gaps. A unit gets
    // used 0 and an item gets used 1.
    InitUnitRecord(&u);
    EXPECT_EQ(0, u.used);
    EXPECT_EQ(-1, u.startSlot);
    EXPECT_EQ(1u, u.tag);
    EXPECT_EQ(CELL_OFFMAP, u.cellX);
    EXPECT_EQ(-1, u.script.kind);
    MISSION_ITEM_RECORD it;
    it.used = 0;
    InitItemRecord(&it);
    EXPECT_EQ(1, it.used);
    EXPECT_EQ(0xFFFFFFFFu, it.reserved);
    MISSION_EVENT e;
    e.text = 3;
    InitEventRecord(&e);
    EXPECT_EQ(-1, e.text);
    EXPECT_EQ(-1, e.records[3]);
    // Starts nonzero so that the test can see InitTableRecord clear the radius and the samples.
    MISSION_ZONE_RECORD z{1, 2, 3, {4, 4, 4, 4}, {5, 5, 5, 5}};
    InitTableRecord(&z);
    EXPECT_EQ(0, z.radius);
    EXPECT_EQ(0, z.samples[0]);
    AIM_BLOCK block;
    // Checks the last aim and limit entries, so the whole block is initialised.
    block.aims[15].player = 3;
    InitAimBlock(&block);
    EXPECT_EQ(-1, block.aims[15].player);
    EXPECT_EQ(-1, block.aims[15].cellX);
    EXPECT_EQ(0u, block.limits[7].flags);
}

TEST(SzenarioHeaders, MissionHeaderRoundTripsByteForByte)
{
    const Bytes first = Write(SampleMission());
    MISSION_HEADER* h = new MISSION_HEADER;
    ASSERT_EQ(0, MissionHeaderRead(h, first.data(), first.size()));
    EXPECT_EQ(20u, h->units[1][0].tag);
    EXPECT_EQ(2000, h->zones[0].radius);
    // Both buffers start as 0xEE, so equality also covers any byte the writer passes over.
    EXPECT_EQ(Write(*h), first);

    // Arbitrary bytes everywhere the reader does not check (unused records and bytes included).
    Bytes any = Random(MISSION_HEADER_SIZE, 7);
    // Zero counts leave every unit, item and zone record uncounted and so unchecked. Each alliance
    // is set to p, a value the reader accepts.
    for (size_t p = 0; p < SZENARIO_PLAYERS; ++p) {
        Put16(any, MISSION_OFS_UNITCOUNT + 2 * p, 0);
        Put16(any, MISSION_OFS_ALLIANCE + 2 * p, static_cast<int16_t>(p));
    }
    Put16(any, MISSION_OFS_ITEMCOUNT, 0);
    Put16(any, MISSION_OFS_ZONECOUNT, 0);
    ASSERT_EQ(0, MissionHeaderRead(h, any.data(), any.size()));
    // Writing the header back reproduces the random bytes, so the reader keeps the bytes of
    // uncounted records and unused space.
    EXPECT_EQ(Write(*h), any);
    delete h;
}

TEST(SzenarioHeaders, MalformedMissionHeadersAreRefused)
{
    struct Case {
        const char* name;
        std::function<void(MISSION_HEADER&)> spoil;
    };
    // Each case moves one field of the valid sample just outside the accepted range. The writer
    // does not validate, so the header is still written, and the read must return -1.
    const Case cases[] = {
        {"unit count 129", [](MISSION_HEADER& h) { h.unitCount[3] = 129; }},
        {"unit count -1", [](MISSION_HEADER& h) { h.unitCount[0] = -1; }},
        {"item count 129", [](MISSION_HEADER& h) { h.itemCount = 129; }},
        {"zone count 17", [](MISSION_HEADER& h) { h.zoneCount = 17; }},
        {"owner 8", [](MISSION_HEADER& h) { h.units[1][0].owner = 8; }},
        {"owner -1", [](MISSION_HEADER& h) { h.units[0][0].owner = -1; }},
        {"start slot -2", [](MISSION_HEADER& h) { h.units[0][0].startSlot = -2; }},
        {"cell x 32", [](MISSION_HEADER& h) { h.units[1][0].cellX = 32; }},
        {"item cell y 32", [](MISSION_HEADER& h) { h.items[0].cellY = 32; }},
        {"item owner 8", [](MISSION_HEADER& h) { h.items[0].owner = 8; }},
        {"event text 128", [](MISSION_HEADER& h) { h.units[0][0].event.text = 128; }},
        {"event record 128", [](MISSION_HEADER& h) { h.items[0].event.records[2] = 128; }},
        {"sample 100", [](MISSION_HEADER& h) { h.zones[0].samples[1] = 100; }},
        {"sample -1", [](MISSION_HEADER& h) { h.zones[0].samples[0] = -1; }},
    };
    // h is reused as the read target in every case; the contents of a refused read are never
    // inspected.
    MISSION_HEADER* h = new MISSION_HEADER;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Uses a fresh copy per case, so exactly one field is out of range at a time.
        MISSION_HEADER* spoilt = new MISSION_HEADER(SampleMission());
        c.spoil(*spoilt);
        const Bytes b = Write(*spoilt);
        EXPECT_EQ(-1, MissionHeaderRead(h, b.data(), b.size()));
        delete spoilt;
    }
    // What stays allowed: an uncounted record with nonsense, an event player 8 without unit
    // records to make, the "no sample" number.
    MISSION_HEADER* fine = new MISSION_HEADER(SampleMission());
    // units[0][1] lies beyond unitCount[0] = 1, so its owner 99 is never checked.
    fine->units[0][1].owner = 99;
    // Player 8 is refused as an owner but accepted in an event.
    fine->units[0][0].event.player = 8;
    fine->zones[0].samples[3] = SAMPLE_NONE;
    const Bytes b = Write(*fine);
    EXPECT_EQ(0, MissionHeaderRead(h, b.data(), b.size()));
    // The same valid bytes, one short, are refused on length alone.
    EXPECT_EQ(-1, MissionHeaderRead(h, b.data(), b.size() - 1));
    delete fine;
    delete h;
}

// Missions written from the file layout alone use every off-map pair, leave a stock item's cells
// as they come, and name players beyond the table where the field means "none": each loads.
TEST(SzenarioHeaders, MissionHeadersWrittenFromTheLayoutLoad)
{
    struct Case {
        const char* name;
        std::function<void(MISSION_HEADER&)> write;
    };
    // Every case here must load: off-map cell pairs, any cells for an item that is not on the map,
    // out-of-table alliances and event players, and a high start slot.
    const Case cases[] = {
        {"unit at -1, -1", [](MISSION_HEADER& h) { h.units[1][0].cellX = h.units[1][0].cellY = -1; }},
        {"unit at -42, 5", [](MISSION_HEADER& h) { h.units[1][0].cellX = CELL_OFFMAP; h.units[1][0].cellY = 5; }},
        {"stock item at -5, 3", [](MISSION_HEADER& h) {
             // With onMap 0, the item's cells are not range-checked.
             h.items[0].onMap = 0;
             h.items[0].cellX = -5;
             h.items[0].cellY = 3;
         }},
        {"stock item at 99, 99", [](MISSION_HEADER& h) {
             h.items[0].onMap = 0;
             h.items[0].cellX = h.items[0].cellY = 99;
         }},
        {"item on the map at 4, -1", [](MISSION_HEADER& h) { h.items[0].cellY = -1; }},
        {"alliance -1", [](MISSION_HEADER& h) { h.alliance[3] = -1; }},
        {"alliance 8", [](MISSION_HEADER& h) { h.alliance[7] = 8; }},
        {"event for player 9", [](MISSION_HEADER& h) {
             // With these flags, an event player outside the table is still accepted.
             h.units[0][0].event.flags = 0x14;
             h.units[0][0].event.player = 9;
         }},
        {"start slot 20", [](MISSION_HEADER& h) { h.units[0][0].startSlot = 20; }},
    };
    MISSION_HEADER* h = new MISSION_HEADER;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MISSION_HEADER* written = new MISSION_HEADER(SampleMission());
        c.write(*written);
        const Bytes b = Write(*written);
        EXPECT_EQ(0, MissionHeaderRead(h, b.data(), b.size()));
        delete written;
    }
    // Read as written: the header goes back out byte for byte.
    MISSION_HEADER* slot = new MISSION_HEADER(SampleMission());
    // Start slot 20 is read as 20, not clamped. Writing the header back gives the identical bytes.
    slot->units[0][0].startSlot = 20;
    const Bytes b = Write(*slot);
    ASSERT_EQ(0, MissionHeaderRead(h, b.data(), b.size()));
    EXPECT_EQ(20, h->units[0][0].startSlot);
    EXPECT_EQ(b, Write(*h));
    delete slot;
    delete h;
}

SZENARIO_HEADER* SampleSzenario()
{
    // Heap-allocated; the caller deletes it.
    auto* h = new SZENARIO_HEADER;
    h->locationCount = 3;
    for (int i = 0; i < 3; ++i) {
        h->locations[i].x = static_cast<int16_t>(100 * i);
        h->locations[i].mission = static_cast<int16_t>(i + 1);
    }
    h->locations[0].links[0] = 1;
    h->locations[0].linkStatus[0] = 0;
    h->finalMission = 3;
    h->nextSzenario = 101;
    // The header size is the fixed part plus one unit record per counted unit. Here two units add
    // 120 bytes.
    h->unitCount = 2;
    for (int i = 0; i < 2; ++i) {
        h->units[i].used = 1;
        h->units[i].type = static_cast<int16_t>(i + 1);
        h->units[i].deployed = 1;
        h->units[i].tag = static_cast<uint32_t>(i + 1);
    }
    return h;
}

TEST(SzenarioHeaders, CampaignHeaderRoundTripAndLimits)
{
    SZENARIO_HEADER* h = SampleSzenario();
    ASSERT_EQ(0x34Cu + 120u, SzenarioHeaderSize(*h));
    Bytes b(SzenarioHeaderSize(*h), 0);
    ASSERT_EQ(0, SzenarioHeaderWrite(*h, b.data(), b.size()));
    // The writer refuses a buffer one byte short of SzenarioHeaderSize.
    EXPECT_EQ(-1, SzenarioHeaderWrite(*h, b.data(), b.size() - 1));

    auto* read = new SZENARIO_HEADER;
    ASSERT_EQ(0, SzenarioHeaderRead(read, b.data(), b.size()));
    EXPECT_EQ(101, read->nextSzenario);
    EXPECT_EQ(2u, read->units[1].tag);
    Bytes again(b.size(), 0);
    ASSERT_EQ(0, SzenarioHeaderWrite(*read, again.data(), again.size()));
    EXPECT_EQ(b, again);

    // Arbitrary location records and unused bytes come back unchanged too.
    Bytes any = Random(SZENARIO_HEADER_BASE, 3);
    // The location count is at offset 0: 16 loads, while 17 is refused below. A unit count of 0
    // makes the buffer exactly the fixed part.
    Put16(any, 0, 16);
    Put16(any, SZENARIO_OFS_UNITCOUNT, 0);
    ASSERT_EQ(0, SzenarioHeaderRead(read, any.data(), any.size()));
    Bytes anyAgain(any.size(), 0);
    ASSERT_EQ(0, SzenarioHeaderWrite(*read, anyAgain.data(), anyAgain.size()));
    EXPECT_EQ(any, anyAgain);

    struct Case {
        const char* name;
        std::function<void(Bytes&)> spoil;
    };
    const Case cases[] = {
        {"17 locations", [](Bytes& x) { Put16(x, 0, 17); }},
        {"units past the end", [](Bytes& x) { x.pop_back(); }},
        {"short fixed part", [](Bytes& x) { x.erase(x.begin() + (SZENARIO_HEADER_BASE - 1), x.end()); }},
        {"unit count -1", [](Bytes& x) { Put16(x, SZENARIO_OFS_UNITCOUNT, -1); }},
        {"unit count 257", [](Bytes& x) {
             // The buffer is resized to hold all 257 records, so the refusal comes from the count
             // limit, not from the length.
             Put16(x, SZENARIO_OFS_UNITCOUNT, 257);
             x.resize(SZENARIO_HEADER_BASE + 257 * MISSION_UNIT_RECORD_SIZE, 0);
         }},
        {"unit owner 9", [](Bytes& x) { Put16(x, SZENARIO_HEADER_BASE + 0x08, 9); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case spoils a copy of the valid two-unit buffer.
        Bytes spoilt = b;
        c.spoil(spoilt);
        EXPECT_EQ(-1, SzenarioHeaderRead(read, spoilt.data(), spoilt.size()));
    }
    delete read;
    delete h;
}

TEST(SzenarioFiles, FileNames)
{
    struct Case {
        const char* prefix;
        int32_t number;
        const char* ext;
        const char* expect;
    };
    // Numbers are zero-padded to three digits, and wider numbers are kept whole: 7 gives 007, 1234
    // gives 1234.
    const Case cases[] = {
        {"sze", 100, ".hdr", "map\\sze100.hdr"},
        {"sze", 100, ".txt", "map\\sze100.txt"},
        {"mis", 7, ".hdr", "map\\mis007.hdr"},
        {"mis", 0, ".map", "map\\mis000.map"},
        {"mis", 1234, ".lib", "map\\mis1234.lib"},
    };
    for (const Case& c : cases) {
        char name[64];
        ASSERT_EQ(0, SzenarioFileName(name, sizeof name, c.prefix, c.number, c.ext));
        EXPECT_STREQ(c.expect, name);
    }
    char name[64];
    EXPECT_EQ(-1, SzenarioFileName(name, sizeof name, "mis", -1, ".hdr"));
    char tiny[8];
    // "map\mis007.hdr" needs 15 bytes with its terminator, so an 8-byte buffer gets -1.
    EXPECT_EQ(-1, SzenarioFileName(tiny, sizeof tiny, "mis", 7, ".hdr"));
}

// A data tree in a temporary directory that is the current directory during the test.
class SzenarioLoadTest : public testing::Test {
protected:
    // Saves the working directory, moves into the temporary directory and creates the map
    // directory the loaders read from.
    void SetUp() override
    {
        char buffer[PATH_MAX];
        ASSERT_NE(nullptr, getcwd(buffer, sizeof buffer));
        m_oldDir = buffer;
        ASSERT_EQ(0, chdir(tmp.path().c_str()));
        ASSERT_EQ(0, plat::MakeDir("map"));
    }
    // Restores the saved directory, so later tests resolve relative paths as before.
    void TearDown() override { ASSERT_EQ(0, chdir(m_oldDir.c_str())); }
    void Put(const std::string& name, const Bytes& b)
    {
        testsupport::WriteFile(tmp.file("map/" + name), std::string(b.begin(), b.end()));
    }
    void PutTexts(const std::string& name)
    {
        const TCF_ENTRY entries[] = {{TCF_ID_TEXT, "a", "Nordpass"}, {TCF_ID_TEXT, "b", "Hafen"}};
        // Writes two text entries; index 1 is "Hafen", which the campaign test reads back.
        ASSERT_EQ(0, FCF_WriteTCF(("map\\" + name).c_str(), entries, 2));
    }

    testsupport::TempDir tmp;
    std::string m_oldDir;
};

TEST_F(SzenarioLoadTest, CampaignHeaderAndTexts)
{
    SZENARIO_HEADER* h = SampleSzenario();
    Bytes b(SzenarioHeaderSize(*h), 0);
    ASSERT_EQ(0, SzenarioHeaderWrite(*h, b.data(), b.size()));
    delete h;
    Put("sze100.hdr", b);

    SZENARIO_BASE base;
    // Reports 1 right after construction; after Exit it reports 0.
    EXPECT_EQ(1, base.IsInitialised());
    // The text library is missing: -1, the header stays.
    EXPECT_EQ(-1, base.LoadSzenario(100));
    ASSERT_NE(nullptr, base.GetSzenarioHeader());
    EXPECT_EQ(nullptr, base.GetSzenarioTexts());

    PutTexts("sze100.txt");
    // Loading the same campaign again succeeds once the text file exists.
    ASSERT_EQ(0, base.LoadSzenario(100));
    EXPECT_EQ(3, base.GetSzenarioHeader()->locationCount);
    ASSERT_NE(nullptr, base.GetSzenarioTexts());
    EXPECT_STREQ("Hafen", base.GetSzenarioTexts()->GetObject(1));
    // FreeSzenario drops both the header and the texts.
    base.FreeSzenario();
    EXPECT_EQ(nullptr, base.GetSzenarioHeader());
    EXPECT_EQ(nullptr, base.GetSzenarioTexts());

    EXPECT_EQ(-1, base.LoadSzenario(101));  // no such file
    // A fixed part one byte short fails the load even with texts present, and no header stays
    // loaded.
    Put("sze102.hdr", Bytes(SZENARIO_HEADER_BASE - 1, 0));
    PutTexts("sze102.txt");
    EXPECT_EQ(-1, base.LoadSzenario(102));  // short
    EXPECT_EQ(nullptr, base.GetSzenarioHeader());
}

TEST_F(SzenarioLoadTest, MissionHeaderAndItsRecords)
{
    Put("mis007.hdr", Write(SampleMission()));
    SZENARIO_BASE base;
    // With no mission loaded, the getters give null or 0 instead of failing.
    EXPECT_EQ(nullptr, base.GetMissionItemRecord(0));
    EXPECT_EQ(nullptr, base.GetMissionAims());
    EXPECT_EQ(0, base.GetUnitTypeValue(1));
    EXPECT_EQ(-1, base.LoadMission(8));

    ASSERT_EQ(0, base.LoadMission(7));
    EXPECT_EQ(7, base.GetMissionNumber());
    MISSION_HEADER* h = base.GetMissionHeader();
    ASSERT_NE(nullptr, h);
    // Item indexes outside 0 to 127 fall back to item 0. Text index 200 falls back to textIds[0],
    // and unit index 128 to that player's unit 0. A player outside 0 to 7, however, gives null.
    EXPECT_EQ(&h->items[0], base.GetMissionItemRecord(128));
    EXPECT_EQ(&h->items[0], base.GetMissionItemRecord(-1));
    EXPECT_EQ(&h->items[127], base.GetMissionItemRecord(127));
    EXPECT_EQ(&h->textIds[0], base.GetMissionText(200));
    EXPECT_EQ(5u, *base.GetMissionText(0));
    EXPECT_EQ(&h->units[1][0], base.GetMissionUnitRecord(128, 1));
    EXPECT_EQ(&h->units[7][5], base.GetMissionUnitRecord(5, 7));
    EXPECT_EQ(nullptr, base.GetMissionUnitRecord(0, 8));
    EXPECT_EQ(nullptr, base.GetMissionUnitRecord(0, -1));
    EXPECT_EQ(&h->aims, base.GetMissionAims());
    // 32 values for 33 types: type 33 (and 32) has none.
    EXPECT_EQ(131, base.GetUnitTypeValue(31));
    EXPECT_EQ(101, base.GetUnitTypeValue(1));
    EXPECT_EQ(0, base.GetUnitTypeValue(32));
    EXPECT_EQ(0, base.GetUnitTypeValue(33));
    EXPECT_EQ(0, base.GetUnitTypeValue(-1));

    // A refused header leaves no mission loaded.
    MISSION_HEADER* bad = new MISSION_HEADER(SampleMission());
    // Item count 200 is refused on load. After this, no header remains, although mission 7 was
    // loaded before, so a failed load also drops the loaded mission.
    bad->itemCount = 200;
    Put("mis009.hdr", Write(*bad));
    delete bad;
    EXPECT_EQ(-1, base.LoadMission(9));
    EXPECT_EQ(nullptr, base.GetMissionHeader());
    Put("mis010.hdr", Bytes(MISSION_HEADER_SIZE - 1, 0));
    EXPECT_EQ(-1, base.LoadMission(10));

    ASSERT_EQ(0, base.LoadMission(7));
    // The test does not delete texts itself; after Exit, the getter returns null.
    FCFLIB_TEXT* texts = new FCFLIB_TEXT;
    base.SetMissionTexts(texts);
    EXPECT_EQ(texts, base.GetMissionTexts());
    base.Exit();
    EXPECT_EQ(nullptr, base.GetMissionHeader());
    EXPECT_EQ(nullptr, base.GetMissionTexts());
    EXPECT_EQ(0, base.IsInitialised());
}

} // namespace
