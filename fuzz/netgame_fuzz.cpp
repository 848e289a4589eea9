// Game messages and kernel events as a server and a client station of the network game receive
// them, through the game's callbacks (no kernel: what the stations send goes nowhere). After every
// step: the server counts exactly the players its table holds, every name ends within its entry,
// the server's troop rows hold only kit numbers the mission can use, and a client's game
// information is either the new one or one it may play.
//
// The input is a series of steps: byte 0 the event (n % 8), byte 1 the sender or id, byte 2 the
// length n of the message that follows (events 0 and 1 only):
//   0 a message to the server   1 a message to the client (from the server; with bit 0x80 of
//                                 byte 0 from the station of byte 1, which changes nothing)
//                               2 the server loses a connection
//   3 a connection to the server closes   4 the client is logged on with the id
//   5 the client loses its connection   6 the lobby opens or closes   7 the local turn ends
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzzsupport.h"
#include "globdata.h"
#include "netlink.h"
#include "netstation.h"
#include "sknetapi.h"

namespace {

void Check(bool condition)
{
    if (!condition) abort();
}

class FuzzApi : public SK_NETAPI {
public:
    NetStation* station = nullptr;

protected:
    NetStation* Station() override { return station; }
};

// What a message can change on a client.
std::vector<uint8_t> ClientState(NetStation* s)
{
    std::vector<uint8_t> state(NET_PLAYERLIST_SIZE + NET_GAMEINFO_SIZE + 4);
    s->EncodePlayers(state.data());
    s->GetGameInfo()->Encode(state.data() + NET_PLAYERLIST_SIZE);
    const uint16_t flow = GlobalData->GetFlowCommand();
    const int16_t local = s->GetLocalIndex();
    std::memcpy(state.data() + NET_PLAYERLIST_SIZE + NET_GAMEINFO_SIZE, &flow, 2);
    std::memcpy(state.data() + NET_PLAYERLIST_SIZE + NET_GAMEINFO_SIZE + 2, &local, 2);
    return state;
}

void CheckStation(NetStation* s, bool server)
{
    int16_t used = 0;
    for (int16_t i = 0; i < int16_t(NET_PLAYERS); ++i) {
        NET_PLAYER* p = s->GetSlot(i);
        Check(std::memchr(p->name, 0, NET_PLAYER_NAME_SIZE) != nullptr);
        if (p->status != NETPLAYER_FREE) ++used;
    }
    NET_GAMEINFO* g = s->GetGameInfo();
    if (server) {
        Check(s->GetActivePlayers() == used);
        for (int16_t row = 0; row < int16_t(NET_GAMEINFO_SLOTS); ++row) Check(g->KitRowValid(row));
    } else {
        Check(g->map == 0 || g->PlayableOnClient());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::Init();
    GLOBALDATA_BASE global;
    GlobalData = &global;
    int lobby = 0;
    global.netMenu = reinterpret_cast<NET_MENU*>(&lobby);

    FuzzApi serverApi, clientApi;
    std::unique_ptr<NetServer> server(new NetServer(&serverApi));
    std::unique_ptr<NetClient> client(new NetClient(&clientApi));
    serverApi.station = server.get();
    clientApi.station = client.get();
    server->AddPlayer(NET_PLAYER("Host", 0));
    client->AddPlayer(NET_PLAYER("Gast", 0));

    size_t at = 0;
    while (at + 2 <= size) {
        const uint8_t event = data[at] % 8;
        const bool relayed = (data[at] & 0x80) != 0;
        const uint32_t id = data[at + 1] == 0xFF ? 0xEFFFFFCCu : data[at + 1];
        at += 2;
        switch (event) {
        case 0:
        case 1: {
            if (at >= size) break;
            size_t length = data[at++];
            if (length > size - at) length = size - at;
            // A copy of exactly the message, so that reading beyond it shows under the sanitizer.
            std::unique_ptr<uint8_t[]> message(new uint8_t[length ? length : 1]);
            if (length) std::memcpy(message.get(), data + at, length);
            at += length;
            if (event == 0) {
                serverApi.SRV_DataReceived(0xEFFFFFCCu, id, message.get(), uint32_t(length));
            } else if (relayed && id != 0xEFFFFFCCu) {
                const std::vector<uint8_t> before = ClientState(client.get());
                clientApi.CLI_DataReceived(0xEFFFFFDDu, id, message.get(), uint32_t(length));
                Check(ClientState(client.get()) == before);
            } else {
                clientApi.CLI_DataReceived(id, 0xEFFFFFCCu, message.get(), uint32_t(length));
            }
            break;
        }
        case 2:
            serverApi.SRV_ConntectionLost(id);
            break;
        case 3:
            serverApi.SRV_ConnectionClosed(id);
            break;
        case 4:
            clientApi.CLI_UserLoggedIN(id);
            break;
        case 5:
            clientApi.CLI_ConnectionLost(id);
            break;
        case 6:
            global.netMenu = global.netMenu ? nullptr : reinterpret_cast<NET_MENU*>(&lobby);
            break;
        case 7:
            global.station = (id & 1) ? static_cast<NetStation*>(client.get()) : server.get();
            if (ONGAME_NETLINK* link = ONGAME_GetNetLink()) link->TurnDone(nullptr);
            global.station = nullptr;
            break;
        }
        CheckStation(server.get(), true);
        CheckStation(client.get(), false);
    }
    client.reset();
    server.reset();
    GlobalData = nullptr;
    return 0;
}
