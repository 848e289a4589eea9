// Command records: the bytes every kind puts on the wire, what the decoder makes of them, and every
// record it must refuse before an order runs (short, unknown, off the field, out of range, naming
// nothing, or a client's order for someone else's unit).
#include "command.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "action.h"
#include "blmem.h"
#include "gamefeld.h"
#include "globdata.h"
#include "item.h"
#include "itemctrl.h"
#include "libtest.h"
#include "mevent.h"
#include "ongame.h"
#include "ongametest.h"
#include "select.h"
#include "skplayer.h"
#include "unit.h"
#include "unitlist.h"
#include "unitview.h"

namespace {

testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

using Bytes = std::vector<uint8_t>;

// "0100 ff" -> {0x01, 0x00, 0xff}; spaces only group the fields.
Bytes Hex(const std::string& text)
{
    Bytes out;
    std::string digits;
    for (char c : text)
        if (c != ' ') digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2) out.push_back(uint8_t(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

std::string ToHex(const uint8_t* bytes, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < size; ++i) {
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}
std::string ToHex(const Bytes& b) { return ToHex(b.data(), b.size()); }

// Blocks the program allocated with its position; plain new blocks (the test framework's and the
// standard containers') are left out.
int g_programBlocks = 0;
int ProgramBlocks()
{
    g_programBlocks = 0;
    BL_DumpMemBlocks([](const char* line) {
        if (std::strstr(line, "FILE: NEWDEL ") == nullptr) ++g_programBlocks;
        return 0;
    });
    return g_programBlocks;
}

// The records the senders hand over.
std::vector<Bytes> g_sent;
int16_t g_sendResult = 0;
int16_t Capture(const uint8_t* record, size_t size)
{
    g_sent.emplace_back(record, record + size);
    return g_sendResult;
}

// Tags whose bytes show the order they are written in.
constexpr uint32_t kTagA = 0x11223344;   // player 0's unit, on the map
constexpr uint32_t kTagB = 0x55667788;   // player 1's unit, on the map
constexpr uint32_t kTagC = 0x0000C0DE;   // player 1's unit in reserve (no view)
constexpr uint32_t kTagItem = 0x99AABBCC;
constexpr uint32_t kNoTag = 0x00BADBAD;

// The most a roll can give: weapon row 5 (power 2400) at its Frame hit percent 120, plus a fifth.
constexpr int32_t kMaxPower = 3456;

// The hit record of the golden rows and its bytes (powers at 12, hit percents at 40).
HIT_RECORD GoldenHit()
{
    HIT_RECORD hit = {{100, 0, 3, 258, 5, 6, kMaxPower}, {0, -1, 0, 0, 0, 0, 100}};
    return hit;
}
const char* const kGoldenHitBytes =
    "64000000 00000000 03000000 02010000 05000000 06000000 800d0000"
    "00000000 ffffffff 00000000 00000000 00000000 00000000 64000000";

// Records turned into the bytes a station receives.
Bytes Wire(NetCMD* record)
{
    Bytes b;
    if (record) b.assign(record->bytes, record->bytes + record->size);
    delete record;
    return b;
}

// Players 0..7 in the global game data, three units and an item.
class CommandTest : public testing::Test {
public:
    void SetUp() override
    {
        GlobalData = &global;
        global.playerCtrl = &players;
        global.itemCtrl = &items;
        testsupport::AddPlayers(players);
        unitA = AddUnit(0, kTagA, true);
        unitB = AddUnit(1, kTagB, true);
        unitC = AddUnit(1, kTagC, false);
        ITEM_SAVE_RECORD r;
        r.type = 1;
        r.owner = 1;
        r.tag = kTagItem;
        item = items.NewItem(players.GetPlayer(1), r);
        ASSERT_NE(nullptr, item);
        ASSERT_EQ(0, items.Append(item));
        g_sent.clear();
        g_sendResult = 0;
        COMMAND::SetSendHook(Capture);
        testsupport::ClearLog();
    }
    void TearDown() override
    {
        COMMAND::SetSendHook(nullptr);
        GlobalData = nullptr;
    }

    UNIT* AddUnit(int16_t player, uint32_t tag, bool onMap)
    {
        MISSION_UNIT_RECORD rec;
        rec.type = 1;
        rec.tag = tag;
        UNIT* unit = NewUnit(players.GetPlayer(player), rec);
        EXPECT_NE(nullptr, unit);
        if (!unit) return nullptr;
        if (onMap) unit->SetView(new GROUND_OBJECT(0, 0));
        players.GetPlayer(player)->GetUnitList()->Units().Link(unit);
        return unit;
    }

    // DecodeNetCMD's verdict, deleting what it made.
    int16_t Decode(const Bytes& b, int16_t sender = -1)
    {
        uint16_t kind = 0xFFFF;
        NetCMD_Converted* c = nullptr;
        const int16_t r = DecodeNetCMD(b.data(), b.size(), sender, &kind, &c);
        if (r != 0) {
            EXPECT_EQ(nullptr, c);
        }
        delete c;
        return r;
    }

    GLOBALDATA_BASE global;
    PLAYER_CTRL players;
    ITEM_CTRL items{64};
    UNIT* unitA = nullptr;
    UNIT* unitB = nullptr;
    UNIT* unitC = nullptr;
    ITEM_BASE* item = nullptr;
};

// ---- the thirteen kinds on the wire ----------------------------------------------------------------

struct GoldenRow {
    uint16_t kind;
    const char* bytes;   // the kind's record; the hit record follows where hit is set
    bool hit;
    // Sends the record through the senders of a network game (null: no sender builds this kind).
    std::function<int16_t(COMMAND&, CommandTest&)> send;
    // What the decoder must find.
    UNIT* CommandTest::*unit;
    UNIT* CommandTest::*other;
    bool itemNamed;
    uint32_t cell;
    uint16_t flag;
};

TEST_F(CommandTest, EveryKindHasItsLayoutAndDecodesToItsObjects)
{
    const HIT_RECORD hit = GoldenHit();
    const std::vector<GoldenRow> rows = {
        {0, "0000 0000 44332211 ff030000", false,
         [](COMMAND& c, CommandTest& t) { return c.SendNetCMD_Move(t.unitA, 1023); },
         &CommandTest::unitA, nullptr, false, 1023, 0},
        {1, "0100 0000 44332211 88776655", true,
         [&](COMMAND& c, CommandTest& t) { return c.SendNetCMD_Fire(t.unitA, t.unitB, 0, &hit); },
         &CommandTest::unitA, &CommandTest::unitB, false, 0, 0},
        {2, "0200 0000 44332211 ccbbaa99", true,
         [&](COMMAND& c, CommandTest& t) { return c.SendNetCMD_FireAtItem(t.unitA, t.item, 0, &hit); },
         &CommandTest::unitA, nullptr, true, 0, 0},
        {3, "0300 0000 44332211 88776655", true,
         [&](COMMAND& c, CommandTest& t) { return c.SendNetCMD_Fire(t.unitA, t.unitB, 1, &hit); },
         &CommandTest::unitA, &CommandTest::unitB, false, 0, 0},
        {4, "0400 0000 44332211 88776655", false,
         [](COMMAND& c, CommandTest& t) { return c.SendNetCMD_TakeOver(t.unitA, t.unitB); },
         &CommandTest::unitA, &CommandTest::unitB, false, 0, 0},
        {5, "0500 0000 44332211 0100 0000", false,
         [](COMMAND& c, CommandTest& t) { return c.SendNetCMD_Opfire(t.unitA, 1); },
         &CommandTest::unitA, nullptr, false, 0, 1},
        {6, "0600", false, [](COMMAND& c, CommandTest&) { return c.SendNetCMD_NextTurn(); },
         nullptr, nullptr, false, 0, 0},
        {7, "0700 0000 44332211 ccbbaa99", true,
         [&](COMMAND& c, CommandTest& t) { return c.SendNetCMD_FireAtItem(t.unitA, t.item, 1, &hit); },
         &CommandTest::unitA, nullptr, true, 0, 0},
        {8, "0800 0000 44332211 ccbbaa99 0100 0000", false,
         [](COMMAND& c, CommandTest& t) { return c.SendNetCMD_EquipItem(t.unitA, t.item, 1); },
         &CommandTest::unitA, nullptr, true, 0, 1},
        {9, "0900 0000 44332211 ccbbaa99", false,
         [](COMMAND& c, CommandTest& t) { return c.SendNetCMD_UseItem(t.unitA, t.item); },
         &CommandTest::unitA, nullptr, true, 0, 0},
        {10, "0a00", false, nullptr, nullptr, nullptr, false, 0, 0},
        {11, "0b00 0000 44332211 88776655", false,
         [](COMMAND& c, CommandTest& t) { return c.SendNetCMD_CrewTransfer(t.unitA, t.unitB); },
         &CommandTest::unitA, &CommandTest::unitB, false, 0, 0},
        // The server's walk, without cells: no order sends it.
        {12, "0c00 0000 44332211 0100 ff03 0500 64000000", false, nullptr, &CommandTest::unitA, nullptr, false, 1023, 1},
    };
    ASSERT_EQ(size_t(NETCMD_KINDS), rows.size());

    COMMAND command(nullptr, 1);
    for (const GoldenRow& row : rows) {
        SCOPED_TRACE("kind " + std::to_string(row.kind));
        const Bytes expected = Hex(std::string(row.bytes) + (row.hit ? kGoldenHitBytes : ""));
        EXPECT_EQ(expected.size(), NetCMD_Size(row.kind));

        if (row.send) {
            g_sent.clear();
            EXPECT_EQ(0, row.send(command, *this));
            ASSERT_EQ(1u, g_sent.size());
            EXPECT_EQ(ToHex(expected), ToHex(g_sent[0]));
        }

        uint16_t kind = 0xFFFF;
        NetCMD_Converted* c = nullptr;
        ASSERT_EQ(0, DecodeNetCMD(expected.data(), expected.size(), -1, &kind, &c));
        EXPECT_EQ(row.kind, kind);
        if (!row.unit) {
            EXPECT_EQ(nullptr, c) << "kinds 6 and 10 carry nothing";
            continue;
        }
        ASSERT_NE(nullptr, c);
        EXPECT_EQ(this->*row.unit, c->unit);
        EXPECT_EQ(row.other ? this->*row.other : nullptr, c->other);
        EXPECT_EQ(row.itemNamed ? item : nullptr, c->item);
        EXPECT_EQ(row.cell, c->cell);
        EXPECT_EQ(row.flag, c->flag);
        if (row.hit) {
            EXPECT_EQ(0, std::memcmp(&hit, &c->hit, sizeof hit));
        }
        delete c;
    }
}

TEST_F(CommandTest, BuildersWriteTheSwitchesAndZeroTheUnusedBytes)
{
    struct Row {
        NetCMD* record;
        const char* bytes;
    };
    const Row rows[] = {
        {CreateNetCMD_Opfire(kTagB, 0), "0500 0000 88776655 0000 0000"},
        {CreateNetCMD_EquipItem(kTagB, kTagItem, 0), "0800 0000 88776655 ccbbaa99 0000 0000"},
        {CreateNetCMD_Crew(kTagB, kTagA), "0400 0000 88776655 44332211"},
        // A walk names its cells after the unit's cell, move points and fuel; an end word as given.
        {CreateNetCMD_Walk(kTagB, std::vector<uint16_t>{0x0102, 0x03ff}.data(), 2, 0, -1, 7, 600),
         "0c00 0200 88776655 0000 ffff 0700 58020000 0201 ff03"},
        // Without a hit record the powers are sent as zeros.
        {CreateNetCMD_Fire(kTagB, kTagA, 0, nullptr),
         "0100 0000 88776655 44332211 00000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000"},
    };
    for (const Row& row : rows) {
        ASSERT_NE(nullptr, row.record);
        EXPECT_EQ(ToHex(Hex(row.bytes)), ToHex(row.record->bytes, row.record->size));
        delete row.record;
    }
}

// ---- senders ---------------------------------------------------------------------------------

TEST_F(CommandTest, SendersOfASingleStationGameSendNothing)
{
    COMMAND command(nullptr, 0);
    const HIT_RECORD hit = GoldenHit();
    const std::vector<int16_t> results = {
        command.SendNetCMD_Move(unitA, 5),
        command.SendNetCMD_Fire(unitA, unitB, 0, &hit),
        command.SendNetCMD_FireAtItem(unitA, item, 1, &hit),
        command.SendNetCMD_TakeOver(unitA, unitB),
        command.SendNetCMD_CrewTransfer(unitA, unitB),
        command.SendNetCMD_Opfire(unitA, 1),
        command.SendNetCMD_UseItem(unitA, item),
        command.SendNetCMD_EquipItem(unitA, item, 1),
        command.SendNetCMD_NextTurn(),
    };
    EXPECT_EQ(std::vector<int16_t>(results.size(), 0), results);
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(CommandTest, SendersPassOnTheSendResultAndRefuseMissingObjects)
{
    COMMAND command(nullptr, 1);
    g_sendResult = -1;
    EXPECT_EQ(-1, command.SendNetCMD_Move(unitA, 5));
    EXPECT_EQ(1u, g_sent.size()) << "sent, and the failure reported";

    g_sent.clear();
    g_sendResult = 0;
    EXPECT_EQ(-1, command.SendNetCMD_Move(nullptr, 5));
    EXPECT_EQ(-1, command.SendNetCMD_Fire(unitA, nullptr, 0, nullptr));
    EXPECT_EQ(-1, command.SendNetCMD_EquipItem(unitA, nullptr, 1));
    EXPECT_TRUE(g_sent.empty());

    // With nothing to carry the records a send fails rather than pretending to succeed.
    COMMAND::SetSendHook(nullptr);
    EXPECT_EQ(-1, command.SendNetCMD_NextTurn());
}

TEST_F(CommandTest, SendingLeavesNoRecordBehind)
{
    COMMAND command(nullptr, 1);
    const HIT_RECORD hit = GoldenHit();
    const int before = ProgramBlocks();
    command.SendNetCMD_Fire(unitA, unitB, 1, &hit);
    command.SendNetCMD_CrewTransfer(unitA, unitB);
    command.SendNetCMD_NextTurn();
    EXPECT_EQ(3u, g_sent.size());
    EXPECT_EQ(before, ProgramBlocks());
}

// ---- refused records ---------------------------------------------------------------------------

TEST_F(CommandTest, RecordsShorterThanTheirKindAreRefused)
{
    const HIT_RECORD hit = GoldenHit();
    NetCMD* records[] = {
        CreateNetCMD_Move(kTagA, 7),          CreateNetCMD_Fire(kTagA, kTagB, 0, &hit),
        CreateNetCMD_FireAtItem(kTagA, kTagItem, 1, &hit), CreateNetCMD_Crew(kTagA, kTagB),
        CreateNetCMD_Opfire(kTagA, 1),        CreateNetCMD_NextTurn(),
        CreateNetCMD_EquipItem(kTagA, kTagItem, 1), CreateNetCMD_UseItem(kTagA, kTagItem),
    };
    for (NetCMD* r : records) {
        ASSERT_NE(nullptr, r);
        SCOPED_TRACE("kind " + std::to_string(r->GetKind()));
        // Longer than needed is fine (a packet may be padded); one byte short is not.
        Bytes b(r->bytes, r->bytes + r->size);
        EXPECT_EQ(0, Decode(b));
        b.push_back(0xEE);
        EXPECT_EQ(0, Decode(b));
        for (size_t n = 0; n < r->size; ++n) EXPECT_EQ(-1, Decode(Bytes(r->bytes, r->bytes + n))) << n << " bytes";
        delete r;
    }
    COMMAND command(nullptr, 0);
    EXPECT_EQ(-1, command.ExecuteNetCMD(nullptr, 12, -1));
}

TEST_F(CommandTest, UnknownKindsAreRefusedWhateverTheirLength)
{
    COMMAND command(nullptr, 0);
    for (uint16_t kind : {uint16_t(13), uint16_t(14), uint16_t(0x100), uint16_t(0xFFFF)}) {
        Bytes b(NETCMD_MAX_SIZE, 0);
        b[0] = uint8_t(kind);
        b[1] = uint8_t(kind >> 8);
        EXPECT_EQ(0, NetCMD_Size(kind));
        EXPECT_EQ(-1, Decode(b)) << kind;
        EXPECT_EQ(-1, command.ExecuteNetCMD(b.data(), b.size(), -1)) << kind;
        EXPECT_EQ(-1, command.Execute(kind, nullptr, 0)) << kind;
    }
}

TEST_F(CommandTest, TagsThatNameNothingDropTheRecord)
{
    const HIT_RECORD hit = GoldenHit();
    struct Row {
        NetCMD* record;
        const char* logged;   // the converter's warning, if it writes one
    };
    const Row rows[] = {
        {CreateNetCMD_Move(kNoTag, 7), nullptr},
        {CreateNetCMD_Fire(kNoTag, kTagB, 0, &hit), nullptr},
        {CreateNetCMD_Fire(kTagA, kNoTag, 1, &hit), nullptr},
        {CreateNetCMD_Fire(kTagA, kTagItem, 0, &hit), nullptr},   // an item's tag is no unit's
        {CreateNetCMD_FireAtItem(kTagA, kNoTag, 0, &hit), nullptr},
        {CreateNetCMD_FireAtItem(kTagA, kTagB, 1, &hit), nullptr},  // nor a unit's an item's
        {CreateNetCMD_Crew(kTagA, kNoTag), nullptr},
        {CreateNetCMD_Crew(kNoTag, kTagB), nullptr},
        {CreateNetCMD_Opfire(kNoTag, 0), nullptr},
        {CreateNetCMD_UseItem(kTagA, kNoTag), nullptr},
        {CreateNetCMD_UseItem(kNoTag, kTagItem), nullptr},
        {CreateNetCMD_EquipItem(kNoTag, kTagItem, 1), "ConvertNetCMD_EquipItem: Unit 12245933 not found !"},
        {CreateNetCMD_EquipItem(kTagA, kNoTag, 0), "ConvertNetCMD_EquipItem: Item 12245933 not found !"},
    };
    for (const Row& row : rows) {
        ASSERT_NE(nullptr, row.record);
        SCOPED_TRACE(ToHex(row.record->bytes, row.record->size));
        testsupport::ClearLog();
        EXPECT_EQ(-1, Decode(Bytes(row.record->bytes, row.record->bytes + row.record->size)));
        if (row.logged)
            EXPECT_TRUE(testsupport::Logged(LOG_WARNING, row.logged)) << (testsupport::LoggedCount() ? testsupport::LoggedLine(0) : "");
        else
            EXPECT_EQ(0, testsupport::LoggedCount()) << "only the equip converter logs";
        delete row.record;
    }
    // Without players or items in the global data nothing is found either.
    GlobalData = nullptr;
    NetCMD* r = CreateNetCMD_Move(kTagA, 7);
    EXPECT_EQ(-1, Decode(Bytes(r->bytes, r->bytes + r->size)));
    delete r;
}

TEST_F(CommandTest, MovesOffTheFieldOrOfUnitsOffTheMapAreRefused)
{
    struct Row {
        uint32_t tag;
        uint32_t cell;
        int16_t result;
    };
    const Row rows[] = {
        {kTagA, 0, 0},
        {kTagA, NETCMD_FIELD_CELLS - 1, 0},
        {kTagA, NETCMD_FIELD_CELLS, -1},
        {kTagA, 0x80000000u, -1},   // negative as a signed cell
        {kTagA, 0xFFFFFFFFu, -1},
        {kTagC, 5, -1},             // in reserve: no view to move
    };
    for (const Row& row : rows) {
        NetCMD* r = CreateNetCMD_Move(row.tag, row.cell);
        ASSERT_NE(nullptr, r);
        EXPECT_EQ(row.result, Decode(Bytes(r->bytes, r->bytes + r->size))) << row.tag << " to " << row.cell;
        delete r;
    }
}

TEST_F(CommandTest, HitRecordsOutsideWhatAWeaponRollsAreRefused)
{
    struct Row {
        int k;
        int32_t power;
        int32_t percent;
        int16_t result;
    };
    const Row rows[] = {
        {0, 0, 0, 0},
        {6, kMaxPower, 0, 0},
        {6, kMaxPower + 1, 0, -1},
        {2, -1, 0, -1},
        {5, INT32_MIN, 0, -1},
        {0, INT32_MAX, 0, -1},
        {3, 10, -100, 0},
        {3, 10, 100, 0},
        {3, 10, -101, -1},
        {4, 10, 101, -1},
        {1, 10, INT32_MIN, -1},
    };
    for (const Row& row : rows) {
        HIT_RECORD hit = {};
        hit.power[row.k] = row.power;
        hit.hit_percent[row.k] = row.percent;
        EXPECT_EQ(row.result == 0, NetCMD_HitInRange(&hit) == 1);
        for (int16_t air : {0, 1}) {
            NetCMD* unitShot = CreateNetCMD_Fire(kTagA, kTagB, air, &hit);
            NetCMD* itemShot = CreateNetCMD_FireAtItem(kTagA, kTagItem, air, &hit);
            ASSERT_TRUE(unitShot && itemShot);
            EXPECT_EQ(row.result, Decode(Bytes(unitShot->bytes, unitShot->bytes + unitShot->size)))
                << "category " << row.k << " power " << row.power << " percent " << row.percent;
            EXPECT_EQ(row.result, Decode(Bytes(itemShot->bytes, itemShot->bytes + itemShot->size)))
                << "category " << row.k << " power " << row.power << " percent " << row.percent;
            delete unitShot;
            delete itemShot;
        }
    }
    EXPECT_EQ(0, NetCMD_HitInRange(nullptr));
}

// ---- the server's checks of a client's records --------------------------------------------------

TEST_F(CommandTest, AClientsRecordActsOnlyWithThatClientsUnits)
{
    const HIT_RECORD hit = GoldenHit();
    // Each record's acting unit is player 0's (A) or player 1's (B); the other object may be anyone's.
    struct Row {
        NetCMD* record;
        int16_t owner;
    };
    const Row rows[] = {
        {CreateNetCMD_Move(kTagA, 7), 0},
        {CreateNetCMD_Move(kTagB, 7), 1},
        {CreateNetCMD_Fire(kTagA, kTagB, 0, &hit), 0},
        {CreateNetCMD_Fire(kTagB, kTagA, 1, &hit), 1},
        {CreateNetCMD_FireAtItem(kTagA, kTagItem, 0, &hit), 0},
        {CreateNetCMD_FireAtItem(kTagB, kTagItem, 1, &hit), 1},
        {CreateNetCMD_Crew(kTagA, kTagB), 0},
        {CreateNetCMD_Crew(kTagB, kTagA), 1},
        {CreateNetCMD_Opfire(kTagB, 1), 1},
        {CreateNetCMD_EquipItem(kTagA, kTagItem, 1), 0},
        {CreateNetCMD_UseItem(kTagB, kTagItem), 1},
    };
    for (const Row& row : rows) {
        ASSERT_NE(nullptr, row.record);
        const Bytes b(row.record->bytes, row.record->bytes + row.record->size);
        SCOPED_TRACE(ToHex(b));
        EXPECT_EQ(0, Decode(b, -1)) << "trusted";
        EXPECT_EQ(0, Decode(b, row.owner)) << "from the owner";
        for (int16_t sender : {int16_t(0), int16_t(1), int16_t(2), int16_t(7), int16_t(8), int16_t(1000)})
            if (sender != row.owner) {
                EXPECT_EQ(-1, Decode(b, sender)) << "from player " << sender;
            }
        delete row.record;
    }
    // The crew-transfer kind is checked as the take-over kind it shares its layout with.
    NetCMD* crew = CreateNetCMD_Crew(kTagA, kTagB);
    crew->bytes[0] = NETCMD_CREWTRANSFER;
    EXPECT_EQ(-1, Decode(Bytes(crew->bytes, crew->bytes + crew->size), 1));
    EXPECT_EQ(0, Decode(Bytes(crew->bytes, crew->bytes + crew->size), 0));
    delete crew;
}

TEST_F(CommandTest, ClientsCannotEndOrStartTurns)
{
    for (uint8_t kind : {uint8_t(NETCMD_NEXTTURN), uint8_t(NETCMD_STARTTURN)}) {
        const Bytes b = {kind, 0};
        EXPECT_EQ(0, Decode(b, -1)) << int(kind);
        for (int16_t sender : {int16_t(0), int16_t(1), int16_t(7)}) EXPECT_EQ(-1, Decode(b, sender)) << int(kind);
    }
}

TEST_F(CommandTest, ExecutingFreesTheConvertedRecordWhateverTheOutcome)
{
    // With no screen to carry them out every record ends as refused; none may leave a block.
    COMMAND command(nullptr, 0);
    const HIT_RECORD hit = GoldenHit();
    NetCMD* records[] = {
        CreateNetCMD_Move(kTagA, 7),         CreateNetCMD_Fire(kTagA, kTagB, 1, &hit),
        CreateNetCMD_Crew(kTagB, kTagA),     CreateNetCMD_EquipItem(kTagA, kTagItem, 1),
        CreateNetCMD_Move(kNoTag, 7),        CreateNetCMD_NextTurn(),
    };
    const int before = ProgramBlocks();
    for (NetCMD* r : records) {
        EXPECT_EQ(-1, command.ExecuteNetCMD(r->bytes, r->size, -1));
        EXPECT_EQ(-1, command.ExecuteNetCMD(r->bytes, r->size, 1));
    }
    EXPECT_EQ(before, ProgramBlocks());
    for (NetCMD* r : records) delete r;
}

// ---- carried out on demo mission 1 ---------------------------------------------------------------

class CommandMissionTest : public testsupport::OngameTest {
protected:
    void SetUp() override
    {
        testsupport::OngameTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(game_->IsInitialised());
        ASSERT_NE(nullptr, game_->GetCommand());
        own = FirstUnitOnMap(0);
        enemy = nullptr;
        for (int16_t p = 1; p < SKPLAYER_SLOTS && !enemy; ++p) enemy = FirstUnitOnMap(p);
        ASSERT_NE(nullptr, own);
        ASSERT_NE(nullptr, enemy);
    }

    UNIT* FirstUnitOnMap(int16_t player)
    {
        SK_PLAYER* p = GlobalData->playerCtrl->GetPlayer(player);
        if (!p || !p->GetUnitList()) return nullptr;
        for (UNIT* u = p->GetUnitList()->FirstUnit(); u; u = p->GetUnitList()->NextUnit(u))
            if (u->GetView()) return u;
        return nullptr;
    }
    int16_t Run(const Bytes& b, int16_t sender = -1)
    {
        return game_->GetCommand()->ExecuteNetCMD(b.data(), b.size(), sender);
    }
    OBJ_BASE* Selected() { return game_->GetSelect()->GetSelectedObject(); }

    UNIT* own = nullptr;
    UNIT* enemy = nullptr;
};

// On a single station the view goes to the unit of each order; the unit goes into the panel only
// when the player sees it (the player's own, or the opponent's in sight), else nothing is selected.
TEST_F(CommandMissionTest, OnASingleStationEachOrderShowsTheUnitItConcerns)
{
    const HIT_RECORD noHit = {};
    const uint32_t a = own->GetTag();
    const uint32_t b = enemy->GetTag();
    struct Row {
        Bytes record;
        UNIT* shown;
    };
    const Row rows[] = {
        {Wire(CreateNetCMD_Move(a, uint32_t(own->GetCell()))), own},
        {Wire(CreateNetCMD_Opfire(a, 1)), own},
        {Wire(CreateNetCMD_Opfire(a, 0)), own},
        {Wire(CreateNetCMD_Fire(a, b, 0, &noHit)), own},
        {Wire(CreateNetCMD_Fire(a, b, 1, &noHit)), enemy},   // an air strike shows its target
        {Wire(CreateNetCMD_Move(b, uint32_t(enemy->GetCell()))), enemy},
        {Wire(CreateNetCMD_Fire(b, a, 0, &noHit)), enemy},
        {Wire(CreateNetCMD_Fire(b, a, 1, &noHit)), own},
    };
    MAP* map = game_->GetMap();
    ASSERT_NE(nullptr, map);
    auto view = [&] {
        return std::vector<int>{map->GetTileScrollX(), map->GetTileScrollY(), map->GetFineX(), map->GetFineY()};
    };
    int unseenRows = 0;
    for (const bool inSight : {true, false}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << (inSight ? "in sight " : "out of sight ") << ToHex(row.record));
            if (inSight) enemy->SetFlag10();
            else enemy->ClearFlag10();
            game_->GetSelect()->Select(nullptr);
            game_->CenterViewOn(2047, 2047);
            EXPECT_EQ(0, Run(row.record));
            const std::vector<int> after = view();
            game_->CenterViewOnUnit(row.shown);
            EXPECT_EQ(view(), after) << "the view is centred on the unit";
            // (The opponent's shots may leave the player's unit without crew: then it is no
            // longer the player's.)
            if (row.shown->GetOwner() == game_->GetLocalPlayer() || row.shown->TestFlag8Or10()) {
                EXPECT_EQ(static_cast<OBJ_BASE*>(row.shown->GetView()), Selected());
            } else {
                ++unseenRows;
                EXPECT_EQ(nullptr, Selected()) << "a unit out of sight is not shown in the panel";
            }
        }
    }
    EXPECT_GE(unseenRows, 3) << "the opponent's orders out of sight";
}

TEST_F(CommandMissionTest, OrdersAreNotShownInANetworkGameNorTheComputersOpportunityFire)
{
    game_->GetSelect()->Select(nullptr);
    GlobalData->netGame = 1;
    EXPECT_EQ(0, Run(Wire(CreateNetCMD_Move(own->GetTag(), uint32_t(own->GetCell())))));
    EXPECT_EQ(nullptr, Selected());
    GlobalData->netGame = 0;

    // While a computer player has its turn its opportunity-fire orders are not watched.
    SK_PLAYER* human = GlobalData->currentPlayer;
    GlobalData->currentPlayer = enemy->GetOwner();
    ASSERT_EQ(1, GlobalData->currentPlayer->IsComputer());
    EXPECT_EQ(0, Run(Wire(CreateNetCMD_Opfire(enemy->GetTag(), 1))));
    EXPECT_EQ(nullptr, Selected());
    GlobalData->currentPlayer = human;
}

TEST_F(CommandMissionTest, RefusedRecordsRunNothing)
{
    const HIT_RECORD tooStrong = {{kMaxPower + 1, 0, 0, 0, 0, 0, 0}, {}};
    const uint32_t a = own->GetTag();
    const Bytes unknownKind = {12, 0};
    const Bytes refused[] = {
        unknownKind,
        Wire(CreateNetCMD_Move(kNoTag, uint32_t(own->GetCell()))),
        Wire(CreateNetCMD_Move(a, NETCMD_FIELD_CELLS)),
        Wire(CreateNetCMD_Fire(a, enemy->GetTag(), 0, &tooStrong)),
        Wire(CreateNetCMD_Opfire(a, 1)),   // sent by player 1's station below
    };
    game_->GetSelect()->Select(nullptr);
    for (size_t i = 0; i + 1 < std::size(refused); ++i) EXPECT_EQ(-1, Run(refused[i])) << ToHex(refused[i]);
    EXPECT_EQ(-1, Run(refused[std::size(refused) - 1], int16_t(enemy->GetOwner()->GetIndex())));
    EXPECT_EQ(-1, Run(Bytes{NETCMD_NEXTTURN, 0}, 1));
    EXPECT_EQ(nullptr, Selected());
    EXPECT_EQ(0, game_->IsOpfire(own));

    // The same opportunity-fire record from the unit's own player is carried out.
    EXPECT_EQ(0, Run(refused[std::size(refused) - 1], int16_t(own->GetOwner()->GetIndex())));
    EXPECT_EQ(static_cast<OBJ_BASE*>(own->GetView()), Selected());
}

// On a single station the computer opponent's orders run at once, whatever drives meanwhile: its
// next step is planned from their outcome.
TEST_F(CommandMissionTest, OnASingleStationOrdersRunWhileAUnitDrives)
{
    const int32_t goal = testsupport::AnotherMoveCell(game_, own);
    ASSERT_GE(goal, 0);
    ASSERT_EQ(1, game_->MoveUnit(own->GetView(), goal, 0));
    ASSERT_EQ(1, game_->UnitOnItsWay());
    EXPECT_EQ(0, Run(Wire(CreateNetCMD_Opfire(enemy->GetTag(), 0))));
    EXPECT_EQ(0u, game_->GetCommand()->HeldCount());
}

// A mission that ends while records wait for rest takes them along: nothing of them is left.
TEST_F(CommandMissionTest, AMissionEndingWhileRecordsAreHeldLeavesNothingBehind)
{
    EndMission();
    const int blocks = ProgramBlocks();
    StartMission();
    ASSERT_TRUE(game_->IsInitialised());
    UNIT* mover = testsupport::OngameTest::AnyGround(0);
    ASSERT_NE(nullptr, mover);
    const int32_t goal = testsupport::AnotherMoveCell(game_, mover);
    ASSERT_GE(goal, 0);
    ASSERT_EQ(1, game_->MoveUnit(mover->GetView(), goal, 0));
    EXPECT_EQ(NETCMD_HELD, Run(Bytes{NETCMD_STARTTURN, 0}));
    EXPECT_EQ(NETCMD_HELD, Run(Wire(CreateNetCMD_Move(mover->GetTag(), uint32_t(mover->GetCell())))));
    EXPECT_EQ(2u, game_->GetCommand()->HeldCount());
    EndMission();
    EXPECT_EQ(blocks, ProgramBlocks());
    StartMission();
}

TEST_F(CommandMissionTest, TurnRecordsNeedNoPayload)
{
    EXPECT_EQ(0, Run(Bytes{NETCMD_STARTTURN, 0}));
    EXPECT_EQ(0, Run(Bytes{NETCMD_NEXTTURN, 0}));
}

} // namespace
