#pragma once
// The network game's callbacks: the kernel calls them (on the game thread, inside a step of the
// network flow) when a connection is lost or closed, a logon is accepted and game messages arrive.
// They change the station the global game data points to (player table, game information), set
// program-flow commands and hand orders to the command executor. Every message is outside input:
// it is checked for its group, its size and its sender's slot before anything reads it.
#include <cstdint>

#include "netapi.h"

class NetStation;

class SK_NETAPI : public NETAPI {
public:
    void SRV_ConntectionLost(uint32_t id) override;
    void SRV_ConnectionClosed(uint32_t id) override;
    void SRV_DataReceived(uint32_t to, uint32_t from, const uint8_t* data, uint32_t length) override;
    // A new logon of the id: the station behind it may join the game once.
    void SRV_UserLoggedIN(uint32_t id) override;
    // A kernel user takes part when its id is the slot of a player in the server's table; one
    // that only logged on may be pushed out by the kernel to make room for a new logon.
    bool SRV_UserInGame(uint32_t id) override;
    // The places are the client slots.
    bool SRV_IdIsPlace(uint32_t id) override;
    // An id that is no place (no client slot) leaves the network screen with flow command 5; the
    // client station keeps that it was given no place (NetClient::GivenNoPlace).
    void CLI_UserLoggedIN(uint32_t id) override;
    void CLI_ConnectionLost(uint32_t id) override;
    void CLI_ConnectionClosed(uint32_t id) override;
    void CLI_DataReceived(uint32_t to, uint32_t from, const uint8_t* data, uint32_t length) override;
    // The server sends a player list that waits; both sides write the log counts that are due.
    void SRV_Tick() override;
    // A client whose connection went before its logon was answered leaves the network screen
    // with flow command 5 and is sent back to the join screen (NetClient::SentBackFor).
    void CLI_Tick() override;

protected:
    // Carries a received command record out through the in-game screen's executor (sender: the
    // client's slot on the server, -1 for the server's copy on a client). 0, or -1 when it was
    // refused or no mission runs.
    virtual int16_t RunRecord(const uint8_t* record, uint32_t size, int16_t sender);
    // The station of the global game data (null when there is none).
    virtual NetStation* Station();
};

// A player slot a client can have: 1 to 6.
bool NET_IsClientSlot(uint32_t id);
// While the mission plays: the station's player is told that the player of the slot left.
void NET_TellPlayerLeft(NetStation* station, int16_t slot);
