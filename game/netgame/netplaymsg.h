#pragma once
// Game messages: what the network game says to the other stations, carried inside the kernel's
// custom-data messages. Each one is a 4-byte header (i16 group, always 6; i16 type) and a payload.
// A client always sends to the server and the server always sends to all users, so a type means
// one thing from a client and another from the server.
//
//   uint32_t size = 0;
//   uint8_t* msg = NETPLAYMSG_Pack(&entry, NET_PLAYER_SIZE, &size, NETMSG_GROUP, NETMSG_LOGIN);
//   if (msg) { api->PostData(slot, NET_ID_SERVER, msg, size); NETPLAYMSG_Free(msg); }
//
// Received messages are outside input: NETPLAYMSG_Check tells whether one is long enough for its
// type before anything reads its payload.
#include <cstddef>
#include <cstdint>

enum : int16_t { NETMSG_GROUP = 6 };

// Types from a client to the server.
enum : int16_t {
    NETMSG_LOGIN = 1,
    NETMSG_LOGOUT = 2,
    NETMSG_CHANGEMODE = 4,
    NETMSG_GAMELOST = 0x80,
};
// Types from the server to all users.
enum : int16_t {
    NETMSG_LOGIN_OK = 1,
    NETMSG_LOGIN_FAILED = 2,
    NETMSG_PLAYERLIST = 4,
    NETMSG_GAMESTOP = 0x100,
};
// From the server to one client alone: the client's command record (as it came) that the server
// refused or could not carry out. A station that does not know the type ignores it.
enum : int16_t { NETMSG_GAMEDATA_REFUSED = 0x400 };
// Types both sides send.
enum : int16_t {
    NETMSG_GAMEINIT = 0x20,
    NETMSG_GAMESTART = 0x40,
    NETMSG_GAMEDATA = 0x200,
};

enum : uint32_t {
    NETMSG_HEADER_SIZE = 4,
    NET_PLAYER_SIZE = 22,
    NET_PLAYER_NAME_SIZE = 18,   // with its NUL
    NET_PLAYER_NAME_MAX = 16,    // characters a name may have
    NET_PLAYERS = 7,             // player slots 0 (the server) to 6
    NET_PLAYERLIST_SIZE = NET_PLAYERS * NET_PLAYER_SIZE,
    NET_GAMEINFO_SIZE = 116,
    NET_GAMEINFO_SLOTS = 8,
    NET_GAMEINFO_KITS = 3,
    NETMSG_LOGOUT_SIZE = 2,
    NETMSG_CHANGEMODE_SIZE = 1,
    NETMSG_GAMELOST_SIZE = 16,
    NETMSG_GAMESTOP_SIZE = 4,
};

// The texts some messages carry (with their NUL).
extern const char NETMSG_GAMELOST_TEXT[NETMSG_GAMELOST_SIZE];   // "I'm dead now..."
extern const char NETMSG_GAMESTOP_TEXT[NETMSG_GAMESTOP_SIZE];   // "bye"

// A new block (tracked allocator) holding the header and a copy of the payload; *outLength =
// length + 4. Null when no memory is left. Free it with NETPLAYMSG_Free.
uint8_t* NETPLAYMSG_Pack(const void* payload, uint32_t length, uint32_t* outLength, int16_t group, int16_t type);
void NETPLAYMSG_Free(uint8_t* message);
// The payload: the message from byte 4 on; *outLength = length - 4. Null (and 0) for a message
// shorter than its header.
const uint8_t* NETPLAYMSG_Unpack(const uint8_t* message, uint32_t length, uint32_t* outLength);
// The header's fields; 0 when the message is shorter than its header.
int16_t NETPLAYMSG_Group(const uint8_t* message, uint32_t length);
int16_t NETPLAYMSG_Type(const uint8_t* message, uint32_t length);

// The payload size a type needs; fromServer picks the table. A game-data record's size depends
// on its kind, read from the payload (0 when the payload is too short for even the kind or the
// kind does not exist). 0 for a type that is not used.
uint32_t NETPLAYMSG_NeededSize(int16_t type, bool fromServer, const uint8_t* payload, uint32_t payloadLength);
// 1 when the message is of group 6, known for that side and long enough for its type; then
// *type, *payload and *payloadLength are set. 0 otherwise (ignore it).
int16_t NETPLAYMSG_Check(const uint8_t* message, uint32_t length, bool fromServer, int16_t* type,
                         const uint8_t** payload, uint32_t* payloadLength);
