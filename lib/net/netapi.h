#pragma once
// NETAPI: the one class through which an application uses the network kernel. The kernel calls its
// virtual callbacks (on the game thread) when users log on or off, connections are lost or closed
// and data arrive; the application calls its plain operations to send. Every callback of the base
// class does nothing.
#include <cstdint>

struct NET_DRIVER;

class NETAPI {
public:
    NETAPI() : m_driver(nullptr) {}
    virtual ~NETAPI() {}

    virtual void SRV_UserLoggedIN(uint32_t id) { (void)id; }
    virtual void SRV_UserLoggedOut(uint32_t id) { (void)id; }
    virtual void SRV_ConntectionLost(uint32_t id) { (void)id; }
    virtual void SRV_ConnectionClosed(uint32_t id) { (void)id; }
    virtual void SRV_DataReceived(uint32_t to, uint32_t from, const uint8_t* data, uint32_t length) {
        (void)to, (void)from, (void)data, (void)length;
    }
    virtual void SRV_FileReceived(uint32_t to, uint32_t from, const uint8_t* payload) {
        (void)to, (void)from, (void)payload;
    }
    virtual void SRV_Tick() {}
    // Whether the logged-on user takes part in what the application does (a player in its game).
    // One that does not is kept only while few such users are there: a new logon may push it out
    // (the kernel's bounds on idle logons). Asked on the game thread; every user by default.
    virtual bool SRV_UserInGame(uint32_t id) {
        (void)id;
        return true;
    }
    // Whether a user with the id could take part (the id is a player's place). When the id a new
    // logon would get is none, a user that holds one and does not take part makes way for it.
    // Asked on the game thread; every id by default.
    virtual bool SRV_IdIsPlace(uint32_t id) {
        (void)id;
        return true;
    }
    virtual void CLI_UserLoggedIN(uint32_t id) { (void)id; }
    virtual void CLI_LogoffAccepted(uint32_t id) { (void)id; }
    virtual void CLI_ConnectionLost(uint32_t id) { (void)id; }
    virtual void CLI_ConnectionClosed(uint32_t id) { (void)id; }
    virtual void CLI_DataReceived(uint32_t to, uint32_t from, const uint8_t* data, uint32_t length) {
        (void)to, (void)from, (void)data, (void)length;
    }
    virtual void CLI_FileReceived(uint32_t to, uint32_t from, const uint8_t* payload) {
        (void)to, (void)from, (void)payload;
    }
    virtual void CLI_GroupDataReceived(uint32_t to, uint32_t from, uint32_t groupId, const uint8_t* data,
                                       uint32_t length) {
        (void)to, (void)from, (void)groupId, (void)data, (void)length;
    }
    virtual void CLI_Tick() {}

    void SetDriver(NET_DRIVER* driver) { m_driver = driver; }
    void ReleaseDriver() {}
    NET_DRIVER* GetDriver() const { return m_driver; }

    // CUSTOMDATA through the kernel; the caller keeps its data.
    int16_t SendData(uint32_t from, uint32_t to, const void* data, uint32_t length);
    void PostData(uint32_t from, uint32_t to, const void* data, uint32_t length);
    int16_t SendGroupData(uint32_t from, uint32_t groupId, const void* data, uint32_t length);
    int16_t SendFile(uint32_t from, uint32_t to, const char* fileName);
    int16_t PostFile(uint32_t from, uint32_t to, const char* fileName);
    // -1 when no user has the id.
    int16_t RemoveUser(uint32_t id);

private:
    NET_DRIVER* m_driver;
};
