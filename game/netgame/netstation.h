#pragma once
// Network stations: this program's side of one participant in a network game, the hosting server
// (NetServer) or a joining client (NetClient). A station holds the seven player slots (slot 0 is
// the server, a client's slot is its kernel id), the game information the mission is built from,
// and the operations that send the game messages. Creating a station starts the network flow
// (and with it the kernel) as server or client; the global game data points to the one station.
//
//   NetServer* server = KNEW NetServer(GlobalData->netApi);       // hosts on port 7070
//   server->AddPlayer(NET_PLAYER("Host", 0));
//   NetClient* client = KNEW NetClient(GlobalData->netApi);
//   client->AddPlayer(NET_PLAYER("Gast", 0));                      // the name the user entered
//   if (client->SetAddress("10.0.0.5") && client->Connect()) ...   // logs on; the callbacks go on
//
// Game thread only.
#include <cstddef>
#include <cstdint>

#include "netplaymsg.h"

class GLOBALDATA_BASE;
class NETAPI;
class PROGFLOW_NET;
struct NET_USER;

// Player statuses.
enum : int16_t {
    NETPLAYER_FREE = 0,
    NETPLAYER_PRESENT = 1,
    NETPLAYER_LOGGEDON = 2,     // kernel logon done, game login sent; in a refusal: refused
    NETPLAYER_ACCEPTED = 3,
    NETPLAYER_TROOPS = 4,       // troops chosen; during play: playing the current turn
    NETPLAYER_READY = 5,        // ready to start the mission
    NETPLAYER_TURNDONE = 6,     // finished the current turn
    // During play: lost all its units. The station stays in the game and watches it; it waits
    // for nobody (it counts as done with every turn) and only leaving frees its slot.
    NETPLAYER_OUT = 7,
};

// In a refused login's entry the status says why: its name or place is taken (2, as any refusal
// said before), or the game has started.
enum : int16_t { NETLOGIN_REFUSED = NETPLAYER_LOGGEDON, NETLOGIN_GAME_RUNNING = 7 };

enum : uint16_t { NETCLIENT_PORT = 7070 };

// The server sends its player table at most once in this many milliseconds: stations joining and
// leaving as fast as they can cost every player a few lists a second, and the last change still
// goes out (the server's tick sends what waits).
enum : uint32_t { NETSERVER_PLAYERLIST_INTERVAL_MS = 250 };

// Global texts the network game tells its player with.
enum : int32_t {
    NETTEXT_NO_PLACE = 516,          // the server had no place for this station
    NETTEXT_CLOSED_UNANSWERED = 517, // the connection went before the server answered the logon
    NETTEXT_HOST_LEFT = 518,         // the server left the game
    NETTEXT_PLAYER_LEFT = 519,       // before a player's number: that player left the game
    NETTEXT_NAME_USED = 520,         // the server refused the login: the name is taken
    NETTEXT_GAME_RUNNING = 521,      // the server refused the login: its game has started
};

// One player slot: 22 bytes, the same in memory and in messages.
struct NET_PLAYER {
    int16_t id = -1;
    char name[NET_PLAYER_NAME_SIZE] = {};
    int16_t status = NETPLAYER_FREE;

    NET_PLAYER() = default;
    // Status 1 with the id and the name when the name has at most 16 characters; otherwise the
    // default entry.
    NET_PLAYER(const char* playerName, int16_t playerId);

    void Encode(uint8_t* out) const;                   // NET_PLAYER_SIZE bytes
    // Reads an entry; the name always ends within its 18 bytes.
    static NET_PLAYER Decode(const uint8_t* in);
};

// The game information (116 bytes on the wire): map, active players, turn order and every slot's
// troops (kit numbers 0 to 7, -1 for none).
struct NET_GAMEINFO {
    int16_t map = 0;
    int16_t activePlayers = 0;
    int16_t order[NET_GAMEINFO_SLOTS] = {0, 1, 2, 3, 4, 5, 6, 7};
    int16_t itemKits[NET_GAMEINFO_SLOTS][NET_GAMEINFO_KITS];
    int16_t unitKits[NET_GAMEINFO_SLOTS][NET_GAMEINFO_KITS];

    NET_GAMEINFO();
    void Encode(uint8_t* out) const;                   // NET_GAMEINFO_SIZE bytes
    static NET_GAMEINFO Decode(const uint8_t* in);
    // 1 when every kit number of the slot's row is 0 to 7 or -1 (0 for a slot beyond the rows).
    int16_t KitRowValid(int16_t slot) const;
    // The slot's troops are none (-1); a slot beyond the rows is left alone.
    void ClearKitRow(int16_t slot);
    // 1 when a client may take it as the game to play: map 1 to 6, 1 to 7 active players, the
    // first that many order entries slots 0 to 6 and those rows' kit numbers valid.
    int16_t PlayableOnClient() const;
};
// A kit number: 0 to 7, or -1 for none.
bool NET_KitValid(int16_t kit);

// Ends the network game the global game data's station is in: what the station sent leaves
// first (PROGFLOW_LAST_WORD_WAIT_MS at most), then the station is deleted and the network flow
// stopped, which closes its connections; nothing of that game reaches the game any more.
void NET_EndStation(GLOBALDATA_BASE* global);
// The station backs out of the game being set up: its last word (a joined player's logout, the
// host's game stop), then its end (NET_EndStation). A host's kernel then listens no more and its
// joined players' connections close; a joined player's place on the host is free at once.
void NET_LeaveSetup(GLOBALDATA_BASE* global);

class NetStation {
public:
    explicit NetStation(NETAPI* api);
    virtual ~NetStation();
    NetStation(const NetStation&) = delete;
    NetStation& operator=(const NetStation&) = delete;

    // 1 when taken, 0 when refused (a used entry has the name, or the id is not a slot 0 to 6).
    virtual int16_t AddPlayer(const NET_PLAYER& entry);
    virtual NET_PLAYER* GetLocalPlayer();
    virtual int16_t RemovePlayer(const char* name);
    virtual int16_t RemovePlayerAt(int16_t slot);
    virtual void RemoveAll();
    // The used entry of the slot, or null.
    virtual NET_PLAYER* GetPlayer(int16_t slot);
    virtual NET_PLAYER* FindPlayer(const char* name);
    virtual void SendGameInit();
    virtual void SendGameStart();
    virtual void SendGameLost();
    virtual void SendReady();
    virtual int16_t Logout();

    uint16_t IsServer() const { return isServer; }
    int16_t GetLocalIndex() const { return localSlot; }
    void SetLocalIndex(int16_t slot) { localSlot = slot; }
    // The entry of a slot 0 to 6 whatever its status, or null.
    NET_PLAYER* GetSlot(int16_t slot);
    // Sets a slot's status (slots outside 0 to 6 do nothing). A player out of the game stays out.
    void SetStatus(int16_t slot, int16_t status);
    // Puts the player of a used slot out of the game (NETPLAYER_OUT); 1 when it was in play.
    int16_t SetOut(int16_t slot);
    // The number of used slots whose player is still in play (not out).
    int16_t CountInPlay() const;
    int16_t GetStatus(int16_t slot) const;

    // The number of entries at the status or beyond (no log lines).
    int16_t CountStatus(int16_t status) const;
    int16_t AllOthersStatus(int16_t status) const;
    int16_t AllStationStatus(int16_t status) const;
    // Every used slot whose player is in play gets the status.
    void SetAllStatus(int16_t status);

    // The game information; null when it could not be allocated.
    NET_GAMEINFO* GetGameInfo() { return gameInfo; }
    int16_t GetActivePlayers() const { return activePlayers; }
    int16_t GetAllReady() const { return allReady; }
    void SetAllReady(int16_t ready) { allReady = ready; }
    NETAPI* GetApi() const { return api; }
    // The network flow the constructor started (null when it could not start).
    PROGFLOW_NET* GetFlow() const { return flow; }
    // Sends a packed game message: the server to the players in its table, or with onlyTo (not
    // 0, the server's own slot) to that kernel id alone; a client to the server. 0 or -1.
    int16_t SendMessage(int16_t type, const void* payload, uint32_t length, uint32_t onlyTo = 0);
    // The server's way of speaking to the game: a message, as it stands, to the station of every
    // used slot but this station's own. A station that logged on to the kernel but is not in the
    // table hears nothing of the game. 0, or -1 when it could not go to one of them.
    int16_t SendToPlayers(const void* message, uint32_t size);
    // The player table as the server sends it, and as a client takes it over.
    void EncodePlayers(uint8_t* out) const;            // NET_PLAYERLIST_SIZE bytes
    void TakePlayerList(const uint8_t* list);

    // While the mission plays, a partner that leaves is told to the player in the game (and on a
    // client whose server left, closing that word leaves the mission); set by the program flow.
    bool IsPlaying() const { return playing; }
    void SetPlaying(bool on) { playing = on; }
    // The word for the player waiting to be shown in the game: its text and whether the mission
    // ends once the player has read it. A later word replaces an earlier one, but never one that
    // ends the mission.
    void SetNotice(const char* text, bool leave);
    bool NoticeWaiting() const { return noticeWaiting; }
    const char* GetNotice() const { return notice; }
    bool NoticeLeaves() const { return noticeLeaves; }
    // The word was shown (its leaving stays).
    void ClearNotice() { noticeWaiting = false; }

    // What the network screens supply: redrawing the lobby's player rows and showing a text in
    // the message line of the current network screen. Null hooks do nothing.
    typedef void (*REDRAW_HOOK)();
    typedef void (*MESSAGE_HOOK)(const char* text);
    static void SetScreenHooks(REDRAW_HOOK redrawRows, MESSAGE_HOOK showMessage);
    static void RedrawPlayerRows();
    static void ShowMessage(const char* text);

protected:
    // Starts the global game data's network flow with the api: 0, or -1 when there is no flow or
    // its start failed.
    int16_t StartFlow(uint16_t mode);
    void Erase(int16_t slot);

    NET_PLAYER players[NET_PLAYERS];
    uint16_t isServer = 0;
    NETAPI* api = nullptr;
    int16_t localSlot = 0;
    int16_t allReady = 0;
    NET_GAMEINFO* gameInfo = nullptr;
    NET_USER* connection = nullptr;
    int16_t activePlayers = 0;
    PROGFLOW_NET* flow = nullptr;   // the flow this station started
    bool playing = false;
    char notice[64] = {};
    bool noticeWaiting = false;
    bool noticeLeaves = false;
};

class NetServer : public NetStation {
public:
    explicit NetServer(NETAPI* api);
    ~NetServer() override;

    int16_t AddPlayer(const NET_PLAYER& entry) override;
    int16_t RemovePlayer(const char* name) override;
    int16_t RemovePlayerAt(int16_t slot) override;
    int16_t Logout() override;

    // The answer goes to the station that asked (its kernel id) and to no one else.
    // A refusal's entry carries the reason (NETLOGIN_*) as its status.
    void AnswerLogin(NET_PLAYER entry, bool accepted, uint32_t asker, int16_t refusal = NETLOGIN_REFUSED);
    // A player joins once per kernel logon: a station that left the game (logout, lost game) joins
    // again only through a new logon, so one connection cannot make the server announce joins and
    // leaves to the others without end. The kernel's logon of the id starts afresh.
    void NewLogon(uint32_t id);
    bool JoinedOnThisLogon(int16_t slot) const;
    void MarkJoined(int16_t slot);
    // Sends the player table now when the last list went out at least the interval ago, else
    // marks it to go once the interval is over (FlushPlayerList). 1.
    int16_t SendPlayerList();
    // A marked list goes out once its interval is over (the server's tick), or at once with
    // now set (before the game information, which is made from the table). 1 when sent.
    int16_t FlushPlayerList(bool now = false);
    // Puts the player of a used slot out of the game (SetOut) and sends every station the table
    // at once, so that none takes the player for gone: 1 when it was in play.
    int16_t PutOut(int16_t slot);
    bool PlayerListWaiting() const { return listWaiting; }

    void SendGameInit() override;
    void SendGameStart() override;

private:
    int16_t SendPlayerListNow();

    bool joined[NET_PLAYERS] = {};
    bool listWaiting = false;
    bool listSent = false;
    uint32_t listSentAt = 0;
};

class NetClient : public NetStation {
public:
    explicit NetClient(NETAPI* api);
    ~NetClient() override;

    int16_t Logout() override;
    // A dotted address or a host name: 1, or 0 with "Ungültige Internet-Adresse" shown.
    int16_t SetAddress(const char* text);
    int16_t Connect();
    int16_t Login();

    void GetAddress(uint8_t out[4]) const;
    uint16_t GetPort() const { return port; }
    void SetPort(uint16_t p) { port = p; }
    NET_USER* GetConnection() const { return connection; }
    // The server's logon gave this station an id that is no place: it cannot play in this game.
    bool GivenNoPlace() const { return givenNoPlace; }
    void SetGivenNoPlace()
    {
        givenNoPlace = true;
        SetSentBack(NETTEXT_NO_PLACE);
    }
    // Why this station is sent back to the join screen (a global text number), 0 when it is not:
    // no place, its connection gone before the logon was answered, the server gone from the
    // setup screens. The first reason stays.
    int32_t SentBackFor() const { return sentBack; }
    void SetSentBack(int32_t textNumber);
    // The connection of Connect is gone from the kernel (closed or lost, by either side); false
    // before Connect.
    bool ConnectionGone() const;

private:
    bool givenNoPlace = false;
    int32_t sentBack = 0;
    uint32_t connectionSerial = 0;
    uint8_t address[4] = {0, 0, 0, 0};
    uint16_t port = NETCLIENT_PORT;
};
