// Game messages on the wire: the header, the sizes each side's types need, and the entries and the
// game information they carry.
#include "netplaymsg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "command.h"
#include "netstation.h"
#include "libtest.h"

namespace {

// Checks the game message layer byte by byte. Packing puts a four-byte header, the group and the
// type each as a 16-bit word with the low byte first, before a copy of the payload, and unpacking
// returns a pointer just behind that header. The check tests try every known type at its needed
// payload size, one byte short, in a foreign group and from the wrong side. Player entries and
// game information are encoded, read at fixed byte offsets and decoded back, and a client's
// acceptance of game information is tried one spoiled field at a time.
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// Builds a zero-filled message of header plus payloadSize bytes, low byte first; firstWord fills
// the first two payload bytes only when they exist, which is where game data carries its record
// kind.
std::vector<uint8_t> Message(int16_t group, int16_t type, uint32_t payloadSize, uint16_t firstWord = 0)
{
    std::vector<uint8_t> m(4 + payloadSize, 0);
    m[0] = uint8_t(group & 0xFF);
    m[1] = uint8_t(uint16_t(group) >> 8);
    m[2] = uint8_t(type & 0xFF);
    m[3] = uint8_t(uint16_t(type) >> 8);
    if (payloadSize >= 2) {
        m[4] = uint8_t(firstWord & 0xFF);
        m[5] = uint8_t(firstWord >> 8);
    }
    return m;
}

TEST(NetPlayMsg, PackPutsTheHeaderBeforeACopyOfThePayload)
{
    NET_PLAYER entry("Anna", 3);
    uint8_t bytes[NET_PLAYER_SIZE];
    entry.Encode(bytes);
    uint32_t size = 0;
    uint8_t* m = NETPLAYMSG_Pack(bytes, sizeof bytes, &size, NETMSG_GROUP, NETMSG_LOGIN);
    ASSERT_NE(m, nullptr);
    // 26 is the four header bytes plus the 22-byte entry, the payload size Unpack reports below.
    EXPECT_EQ(size, 26u);
    const uint8_t head[4] = {0x06, 0x00, 0x01, 0x00};
    EXPECT_EQ(std::memcmp(m, head, 4), 0);
    EXPECT_EQ(std::memcmp(m + 4, bytes, sizeof bytes), 0);

    uint32_t payloadSize = 0;
    const uint8_t* payload = NETPLAYMSG_Unpack(m, size, &payloadSize);
    EXPECT_EQ(payload, m + 4);
    EXPECT_EQ(payloadSize, 22u);
    NETPLAYMSG_Free(m);

    m = NETPLAYMSG_Pack(NETMSG_GAMESTOP_TEXT, NETMSG_GAMESTOP_SIZE, &size, NETMSG_GROUP, NETMSG_GAMESTOP);
    ASSERT_NE(m, nullptr);
    // The type here is stored as 00 01, and the four payload bytes are the text with its NUL.
    const uint8_t stop[8] = {0x06, 0x00, 0x00, 0x01, 'b', 'y', 'e', 0};
    ASSERT_EQ(size, 8u);
    EXPECT_EQ(std::memcmp(m, stop, 8), 0);
    NETPLAYMSG_Free(m);

    // A lost game: its text and the NUL, 16 bytes.
    m = NETPLAYMSG_Pack(NETMSG_GAMELOST_TEXT, NETMSG_GAMELOST_SIZE, &size, NETMSG_GROUP, NETMSG_GAMELOST);
    ASSERT_NE(m, nullptr);
    // sizeof of the literal counts its closing NUL, so the comparison covers all 20 bytes: header,
    // 15 characters and the NUL.
    const char lost[] = "\x06\x00\x80\x00I'm dead now...";
    ASSERT_EQ(size, 20u);
    EXPECT_EQ(std::memcmp(m, lost, sizeof lost), 0);
    NETPLAYMSG_Free(m);

    // A size below the four header bytes yields no payload and sets the payload size to zero.
    EXPECT_EQ(NETPLAYMSG_Unpack(m, 3, &payloadSize), nullptr);
    EXPECT_EQ(payloadSize, 0u);
}

// Every type against the size it needs, one byte short of it, and from the wrong side.
TEST(NetPlayMsg, CheckRefusesShortForeignAndUnknownMessages)
{
    struct Case {
        int16_t type;
        bool fromServer;
        uint32_t size;
    };
    // GAMEINIT and GAMESTART are accepted from either side, at 116 bytes, the length of encoded
    // game information as laid out in GameInformationLayout.
    const Case known[] = {
        {NETMSG_LOGIN, false, 22},     {NETMSG_LOGOUT, false, 2},      {NETMSG_CHANGEMODE, false, 1},
        {NETMSG_GAMEINIT, false, 116}, {NETMSG_GAMESTART, false, 116}, {NETMSG_GAMELOST, false, 16},
        {NETMSG_LOGIN_OK, true, 22},   {NETMSG_LOGIN_FAILED, true, 22}, {NETMSG_PLAYERLIST, true, 154},
        {NETMSG_GAMEINIT, true, 116},  {NETMSG_GAMESTART, true, 116},  {NETMSG_GAMESTOP, true, 4},
    };
    for (const Case& c : known) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << (c.fromServer ? " from the server" : " from a client"));
        int16_t type = 0;
        const uint8_t* payload = nullptr;
        uint32_t size = 0;
        std::vector<uint8_t> m = Message(NETMSG_GROUP, c.type, c.size);
        EXPECT_EQ(NETPLAYMSG_Check(m.data(), uint32_t(m.size()), c.fromServer, &type, &payload, &size), 1);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(payload, m.data() + 4);
        EXPECT_EQ(size, c.size);
        // One byte short of the needed size must be refused.
        m = Message(NETMSG_GROUP, c.type, c.size - 1);
        EXPECT_EQ(NETPLAYMSG_Check(m.data(), uint32_t(m.size()), c.fromServer, &type, &payload, &size), 0);
        // Group 4 is not the game group, so an otherwise valid message is refused.
        m = Message(4, c.type, c.size);
        EXPECT_EQ(NETPLAYMSG_Check(m.data(), uint32_t(m.size()), c.fromServer, &type, &payload, &size), 0);
    }
    // Types of one side only, types 8 and 0x10, and messages shorter than the header.
    const Case foreign[] = {{NETMSG_GAMELOST, true, 16}, {NETMSG_GAMESTOP, false, 4}, {8, false, 64},
                            {0x10, true, 64},          {0, false, 64}};
    for (const Case& c : foreign) {
        std::vector<uint8_t> m = Message(NETMSG_GROUP, c.type, c.size);
        // The out pointers may be null here because every one of these messages is refused.
        EXPECT_EQ(NETPLAYMSG_Check(m.data(), uint32_t(m.size()), c.fromServer, nullptr, nullptr, nullptr), 0)
            << c.type;
    }
    const uint8_t shortMessage[3] = {6, 0, 1};
    EXPECT_EQ(NETPLAYMSG_Check(shortMessage, 3, false, nullptr, nullptr, nullptr), 0);
    // A null message with size zero is refused like a short one.
    EXPECT_EQ(NETPLAYMSG_Check(nullptr, 0, true, nullptr, nullptr, nullptr), 0);
}

TEST(NetPlayMsg, GameDataNeedsTheWholeRecordOfItsKind)
{
    // Each record kind needs exactly NetCMD_Size bytes, counted from the kind word, and either
    // side may send game data.
    for (uint16_t kind = 0; kind < NETCMD_KINDS; ++kind) {
        const uint32_t need = NetCMD_Size(kind);
        for (bool fromServer : {false, true}) {
            std::vector<uint8_t> m = Message(NETMSG_GROUP, NETMSG_GAMEDATA, need, kind);
            EXPECT_EQ(NETPLAYMSG_Check(m.data(), uint32_t(m.size()), fromServer, nullptr, nullptr, nullptr), 1) << kind;
            // Dropping the last byte leaves the record one byte short.
            m.pop_back();
            EXPECT_EQ(NETPLAYMSG_Check(m.data(), uint32_t(m.size()), fromServer, nullptr, nullptr, nullptr), 0) << kind;
        }
    }
    // A kind that does not exist, and a record without even its kind.
    std::vector<uint8_t> m = Message(NETMSG_GROUP, NETMSG_GAMEDATA, 68, NETCMD_KINDS);
    // NETCMD_KINDS is one past the last kind the loop above accepts.
    EXPECT_EQ(NETPLAYMSG_Check(m.data(), uint32_t(m.size()), false, nullptr, nullptr, nullptr), 0);
    // A one-byte payload cannot hold the 16-bit kind word.
    m = Message(NETMSG_GROUP, NETMSG_GAMEDATA, 1);
    EXPECT_EQ(NETPLAYMSG_Check(m.data(), uint32_t(m.size()), true, nullptr, nullptr, nullptr), 0);
}

TEST(NetPlayMsg, PlayerEntries)
{
    NET_PLAYER fresh;
    // A default entry is free, with id -1.
    EXPECT_EQ(fresh.id, -1);
    EXPECT_EQ(fresh.status, NETPLAYER_FREE);

    // A name of 17 characters is too long, so nothing of it is taken and the entry stays as a
    // default one.
    NET_PLAYER tooLong("ABCDEFGHIJKLMNOPQ", 2);   // 17 characters
    EXPECT_EQ(tooLong.id, -1);
    EXPECT_EQ(tooLong.status, NETPLAYER_FREE);
    EXPECT_STREQ(tooLong.name, "");

    NET_PLAYER longest("ABCDEFGHIJKLMNOP", 2);    // 16 characters
    EXPECT_EQ(longest.id, 2);
    EXPECT_EQ(longest.status, NETPLAYER_PRESENT);
    uint8_t bytes[NET_PLAYER_SIZE];
    longest.Encode(bytes);
    // The id sits in bytes 0 and 1 and the name starts at byte 2, and the status occupies bytes 20
    // and 21.
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 'A');
    EXPECT_EQ(bytes[20], 1);
    EXPECT_EQ(bytes[21], 0);
    NET_PLAYER back = NET_PLAYER::Decode(bytes);
    EXPECT_EQ(back.id, 2);
    EXPECT_STREQ(back.name, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(back.status, 1);

    // A name without its NUL ends at the entry's 18th byte.
    std::memset(bytes + 2, 'x', NET_PLAYER_NAME_SIZE);
    back = NET_PLAYER::Decode(bytes);
    EXPECT_EQ(std::strlen(back.name), 17u);
}

TEST(NetPlayMsg, GameInformationLayout)
{
    NET_GAMEINFO info;
    // A fresh record orders the slots 0 to 7 and has every kit set to -1.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(info.order[i], i);
    EXPECT_EQ(info.itemKits[7][2], -1);
    info.map = 3;
    info.activePlayers = 2;
    info.order[0] = 1;
    info.order[1] = 0;
    info.itemKits[1][2] = 5;
    info.unitKits[7][0] = 6;
    uint8_t bytes[NET_GAMEINFO_SIZE];
    info.Encode(bytes);
    // The map is at byte 0, the player count at 2 and the order from 4, each a two-byte word; item
    // kits follow from byte 20 and unit kits from 68, three per row, so row r, entry k sits at
    // base + 2 * (3r + k).
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[2], 2);
    EXPECT_EQ(bytes[4], 1);
    EXPECT_EQ(bytes[6], 0);
    EXPECT_EQ(bytes[20 + 2 * 5], 5);      // item kits, row 1, third
    EXPECT_EQ(bytes[68 + 2 * 21], 6);     // unit kits, row 7, first
    // 114 is 68 + 2 * 23, and -1 stores 0xFF in its low byte.
    EXPECT_EQ(bytes[114], 0xFF);          // unit kits, row 7, third: -1
    const NET_GAMEINFO back = NET_GAMEINFO::Decode(bytes);
    // Comparing the raw structs requires decoding to restore every field written above.
    EXPECT_EQ(std::memcmp(&back, &info, sizeof info), 0);
}

// What a client accepts as the game to play: only the rows and order entries of the active
// players are looked at.
TEST(NetPlayMsg, GameInformationAClientPlays)
{
    // Map 1, two active players and kits in range, the baseline every case below spoils one field
    // of.
    auto good = [] {
        NET_GAMEINFO g;
        g.map = 1;
        g.activePlayers = 2;
        g.unitKits[0][0] = 7;
        g.itemKits[1][1] = 0;
        return g;
    };
    EXPECT_EQ(good().PlayableOnClient(), 1);
    struct Case {
        const char* what;
        void (*spoil)(NET_GAMEINFO&);
        int16_t playable;
    };
    // The pairs show the accepted ranges: maps 1 to 6 and 1 to 7 active players; order entries and
    // kit rows past the active players are not looked at.
    const Case cases[] = {
        {"map 0", [](NET_GAMEINFO& g) { g.map = 0; }, 0},
        {"map 7", [](NET_GAMEINFO& g) { g.map = 7; }, 0},
        {"map 6", [](NET_GAMEINFO& g) { g.map = 6; }, 1},
        {"no players", [](NET_GAMEINFO& g) { g.activePlayers = 0; }, 0},
        {"8 players", [](NET_GAMEINFO& g) { g.activePlayers = 8; }, 0},
        {"7 players", [](NET_GAMEINFO& g) { g.activePlayers = 7; }, 1},
        {"order slot 7", [](NET_GAMEINFO& g) { g.order[1] = 7; }, 0},
        {"order slot -1", [](NET_GAMEINFO& g) { g.order[0] = -1; }, 0},
        {"unused order entry", [](NET_GAMEINFO& g) { g.order[2] = 99; }, 1},
        {"unit kit 8", [](NET_GAMEINFO& g) { g.unitKits[1][2] = 8; }, 0},
        {"item kit -2", [](NET_GAMEINFO& g) { g.itemKits[0][0] = -2; }, 0},
        {"unused row", [](NET_GAMEINFO& g) { g.unitKits[2][0] = 99; }, 1},
    };
    for (const Case& c : cases) {
        // Each case spoils a fresh copy, so exactly one field differs from the baseline.
        NET_GAMEINFO g = good();
        c.spoil(g);
        EXPECT_EQ(g.PlayableOnClient(), c.playable) << c.what;
    }
}

} // namespace
