/*
 * Builds and reads the game messages that travel as custom data. NETPLAYMSG_Pack puts a 4-byte
 * little-endian header (group, type) before a copy of the payload, in a block from the tracked
 * allocator, and the accessors read that header back. A received message goes through
 * NETPLAYMSG_Check. It unpacks the message, requires group 6 and asks NETPLAYMSG_NeededSize for
 * the smallest payload its type needs on the receiving side. Only after that may the caller read
 * the payload that Check hands back.
 */
#include "netplaymsg.h"

#include <cstring>

#include "blmem.h"
#include "command.h"
#include "lebytes.h"

// The arrays are sized by the header's constants, so each text's NUL is part of what is sent;
// SendGameLost passes the whole 16-byte array, not its strlen.
const char NETMSG_GAMELOST_TEXT[NETMSG_GAMELOST_SIZE] = "I'm dead now...";
const char NETMSG_GAMESTOP_TEXT[NETMSG_GAMESTOP_SIZE] = "bye";

uint8_t* NETPLAYMSG_Pack(const void* payload, uint32_t length, uint32_t* outLength, int16_t group, int16_t type)
{
    // The out-length is cleared first so every failure path below leaves it 0.
    if (outLength) *outLength = 0;
    if (length > 0 && payload == nullptr) return nullptr;
    // Keeps length + 4 from wrapping: with length = UINT32_MAX - 2 the sum would wrap to 1, and
    // the copy below would overrun that block.
    if (length > UINT32_MAX - NETMSG_HEADER_SIZE) return nullptr;
    uint8_t* message = static_cast<uint8_t*>(BL_GETMEM(length + NETMSG_HEADER_SIZE));
    if (!message) return nullptr;
    le::PutI16(message, group);
    le::PutI16(message + 2, type);
    // A zero-length payload may come with a null pointer; nothing is copied and the message is the
    // header alone.
    if (length > 0) std::memcpy(message + NETMSG_HEADER_SIZE, payload, length);
    if (outLength) *outLength = length + NETMSG_HEADER_SIZE;
    return message;
}

void NETPLAYMSG_Free(uint8_t* message)
{
    if (message) BL_FREEMEM(message);
}

const uint8_t* NETPLAYMSG_Unpack(const uint8_t* message, uint32_t length, uint32_t* outLength)
{
    if (outLength) *outLength = 0;
    if (message == nullptr || length < NETMSG_HEADER_SIZE) return nullptr;
    if (outLength) *outLength = length - NETMSG_HEADER_SIZE;
    return message + NETMSG_HEADER_SIZE;
}

int16_t NETPLAYMSG_Group(const uint8_t* message, uint32_t length)
{
    return (message && length >= NETMSG_HEADER_SIZE) ? le::I16(message) : int16_t(0);
}

int16_t NETPLAYMSG_Type(const uint8_t* message, uint32_t length)
{
    return (message && length >= NETMSG_HEADER_SIZE) ? le::I16(message + 2) : int16_t(0);
}

uint32_t NETPLAYMSG_NeededSize(int16_t type, bool fromServer, const uint8_t* payload, uint32_t payloadLength)
{
    switch (type) {
    case NETMSG_GAMEINIT:
    case NETMSG_GAMESTART:
        return NET_GAMEINFO_SIZE;
    case NETMSG_GAMEDATA:
        // The record's own kind gives its size.
        if (payload == nullptr || payloadLength < NETCMD_SIZE_BARE) return 0;
        return NetCMD_Size(le::U16(payload));
    default:
        break;
    }
    // Types numbered alike mean different things per side (1 is LOGIN from a client but LOGIN_OK
    // from the server), so after the shared types the side picks the table.
    if (fromServer) {
        switch (type) {
        case NETMSG_GAMEDATA_REFUSED:
            if (payload == nullptr || payloadLength < NETCMD_SIZE_BARE) return 0;
            return NetCMD_Size(le::U16(payload));
        case NETMSG_LOGIN_OK:
        case NETMSG_LOGIN_FAILED:
            return NET_PLAYER_SIZE;
        case NETMSG_PLAYERLIST:
            return NET_PLAYERLIST_SIZE;
        case NETMSG_GAMESTOP:
            return NETMSG_GAMESTOP_SIZE;
        default:
            return 0;
        }
    }
    switch (type) {
    case NETMSG_LOGIN:
        return NET_PLAYER_SIZE;
    case NETMSG_LOGOUT:
        return NETMSG_LOGOUT_SIZE;
    case NETMSG_CHANGEMODE:
        return NETMSG_CHANGEMODE_SIZE;
    case NETMSG_GAMELOST:
        return NETMSG_GAMELOST_SIZE;
    default:
        return 0;
    }
}

int16_t NETPLAYMSG_Check(const uint8_t* message, uint32_t length, bool fromServer, int16_t* type,
                         const uint8_t** payload, uint32_t* payloadLength)
{
    uint32_t size = 0;
    const uint8_t* body = NETPLAYMSG_Unpack(message, length, &size);
    // A message shorter than its header already fails in Unpack; the group is read from the raw
    // message because body points past the header.
    if (body == nullptr || NETPLAYMSG_Group(message, length) != NETMSG_GROUP) return 0;
    const int16_t t = NETPLAYMSG_Type(message, length);
    const uint32_t needed = NETPLAYMSG_NeededSize(t, fromServer, body, size);
    // A needed size of 0 rejects unknown types and game data whose kind cannot be read; a longer
    // payload passes with its extra bytes, so a 22-byte LOGIN from a client is accepted and a
    // 21-byte one is not.
    if (needed == 0 || size < needed) return 0;
    if (type) *type = t;
    if (payload) *payload = body;
    if (payloadLength) *payloadLength = size;
    return 1;
}
