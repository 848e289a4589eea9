#pragma once
// The network kernel over real sockets on loopback, for tests: drivers as server and clients that
// record what reaches the application, and a raw peer that sends whatever a test wants (the
// hostile station). Short time values keep every wait small. Include once per test program.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>

#include "crc.h"
#include "netapi.h"
#include "netkrnl.h"
#include "netlines.h"

namespace nettest {


// ---- log capture (the drivers' threads write too) ----

inline std::mutex g_logLock;
inline std::vector<std::string> g_log;

inline void Collect(const char* text) {
    std::lock_guard<std::mutex> lock(g_logLock);
    g_log.emplace_back(text);
}

// Lines with the part, counting those a summary line stands for (a line about a connection is
// written once per address and second, the rest counted: NETLINES). The counts not yet written are
// written first.
inline int LogCount(const char* part) {
    NETLINES_Flush(true);
    std::lock_guard<std::mutex> lock(g_logLock);
    int n = 0;
    for (const std::string& line : g_log) {
        if (line.find(part) == std::string::npos) continue;
        const size_t at = line.rfind(" (");
        unsigned long more = 0;
        if (at != std::string::npos && std::sscanf(line.c_str() + at, " (%lu more from", &more) == 1) n += int(more);
        else ++n;
    }
    return n;
}

inline std::string LastLines(size_t n) {
    std::lock_guard<std::mutex> lock(g_logLock);
    std::string out;
    for (size_t i = g_log.size() > n ? g_log.size() - n : 0; i < g_log.size(); ++i) out += g_log[i] + "\n";
    return out;
}

// ---- the application side ----

class RecApi : public NETAPI {
public:
    std::vector<std::string> events;
    void SRV_UserLoggedIN(uint32_t id) override { Add("SRV_IN", id); }
    void SRV_UserLoggedOut(uint32_t id) override { Add("SRV_OUT", id); }
    void SRV_ConntectionLost(uint32_t id) override { Add("SRV_LOST", id); }
    void SRV_ConnectionClosed(uint32_t id) override { Add("SRV_CLOSED", id); }
    void SRV_DataReceived(uint32_t to, uint32_t from, const uint8_t* data, uint32_t length) override {
        Add("SRV_DATA", from, to, data, length);
    }
    void CLI_UserLoggedIN(uint32_t id) override { Add("CLI_IN", id); }
    void CLI_LogoffAccepted(uint32_t id) override { Add("CLI_LOGOFF", id); }
    void CLI_ConnectionLost(uint32_t id) override { Add("CLI_LOST", id); }
    void CLI_ConnectionClosed(uint32_t id) override { Add("CLI_CLOSED", id); }
    void CLI_DataReceived(uint32_t to, uint32_t from, const uint8_t* data, uint32_t length) override {
        Add("CLI_DATA", from, to, data, length);
    }
    void CLI_GroupDataReceived(uint32_t to, uint32_t from, uint32_t group, const uint8_t* data,
                               uint32_t length) override {
        Add("CLI_GROUP" + std::to_string(group), from, to, data, length);
    }
    // The ids the application counts as its own: every one unless a test names them.
    bool allInGame = true;
    std::vector<uint32_t> inGame;
    bool SRV_UserInGame(uint32_t id) override {
        return allInGame || std::find(inGame.begin(), inGame.end(), id) != inGame.end();
    }
    // The ids that are places: every one unless a test names them.
    std::vector<uint32_t> places;
    bool SRV_IdIsPlace(uint32_t id) override {
        return places.empty() || std::find(places.begin(), places.end(), id) != places.end();
    }
    int Count(const std::string& e) const { return static_cast<int>(std::count(events.begin(), events.end(), e)); }
    bool Has(const std::string& e) const { return Count(e) > 0; }
    // The events that begin with the prefix, and the numbers the first four bytes after it carry
    // (little-endian), in the order they came.
    std::vector<uint32_t> Numbers(const std::string& prefix) const {
        std::vector<uint32_t> out;
        for (const std::string& e : events) {
            if (e.compare(0, prefix.size(), prefix) != 0 || e.size() < prefix.size() + 4) continue;
            const uint8_t* p = reinterpret_cast<const uint8_t*>(e.data() + prefix.size());
            out.push_back(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        }
        return out;
    }

private:
    void Add(const std::string& what, uint32_t id) { events.push_back(what + " " + std::to_string(id)); }
    void Add(const std::string& what, uint32_t from, uint32_t to, const uint8_t* data, uint32_t length) {
        events.push_back(what + " " + std::to_string(from) + ">" + std::to_string(to) + " " +
                         std::string(reinterpret_cast<const char*>(data), length));
    }
};

// The longest a test waits for something that must happen: far more than it takes on a busy
// machine under the thread sanitizer, so only a fault runs into it.
constexpr int kPatience = 30000;

// The logon check, the stop wait and the thread-start wait are long: on a busy machine an honest
// logon, a thread's start or its end can take seconds, and a test that needs a check sets it short.
struct Times {
    uint32_t v[NETDRV_T_COUNT] = {
        kPatience,  // stop wait
        5,       // accept wait
        5000,    // connect time-out
        50,      // server logoff removal delay
        1,       // server-thread sleep
        600000,  // dead-connection limit
        600000,  // dead-connection check period
        600000,  // alive and statistics period
        kPatience,  // thread-start wait
        0,       // user removal time
        120000,  // logon check delay
        50,      // client logoff removal delay
    };
};

struct Station {
    RecApi api;
    NET_DRIVER* driver = nullptr;
    NET_USER* user = nullptr;  // a client's connection

    Station(uint16_t mode, const Times& t, uint32_t users = 8) {
        driver = NETDRV_Start(&api, t.v, 0, 4096, 4096, users, LOG_OUT_CALLBACK, "NETLOG.TXT", "USERLOG.TXT", 100,
                              mode);
        EXPECT_NE(driver, nullptr);
        if (!driver) return;
        LOG_SetCallback(driver->netLog, Collect);
        LOG_SetCallback(driver->userLog, Collect);
        driver->callbackType = 1;
    }
    ~Station() { Remove(); }
    void Remove() {
        if (driver) NETDRV_Remove(driver, 0);
        driver = nullptr;
    }
    uint16_t Port() const { return driver->listenPort.load(); }
    // The connection may have been closed and its record freed by the kernel: look it up first.
    uint32_t Id() const
    {
        return user && driver && NETUSR_IsUserInList(driver, user) ? ADDR_GetUserId(nullptr, user) : NET_ID_NONE;
    }
};

inline std::vector<Station*> g_stations;
inline const std::string SRV = std::to_string(NET_ID_SERVER);

// Runs the game-thread work of every station until the condition holds (false after ms).
template <class F>
inline bool Until(F cond, int ms = kPatience) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        for (Station* s : g_stations)
            if (s->driver) KRNL_Step(s->driver, 64);
        if (cond()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Lets the stations work for a while (for checks that something does NOT happen).
inline void Settle(int ms = 60) {
    Until([] { return false; }, ms);
}

// Waits until the condition holds while only the drivers' threads run: no station's game thread
// takes anything meanwhile (false after ms).
template <class F>
inline bool Meanwhile(F cond, int ms = kPatience) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (cond()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// ---- the raw peer ----

inline std::vector<uint8_t> Bytes(const char* text) { return std::vector<uint8_t>(text, text + std::strlen(text)); }

inline std::vector<uint8_t> LogonPayload(const char* name, const char* field = "", uint32_t id = NET_ID_NONE) {
    std::vector<uint8_t> p(NET_LOGON_SIZE, 0);
    uint8_t head[4] = {0xEF, 0xFB, 0xBA, 0xDA};
    std::memcpy(p.data(), head, 4);
    USRADR e{};
    ADDR_FillEntry(&e, name, field, id);
    USRADR_Encode(e, p.data() + 4);
    return p;
}

struct Peer {
    plat::Socket s = plat::INVALID_SOCK;
    uint32_t id = NET_ID_NONE;
    bool connected = false;

    // A full listen queue drops the handshake and the peer tries again a second later: the wait
    // allows for that. The peer's address is 127.0.0.host.
    explicit Peer(uint16_t port, bool expectConnect = true, uint8_t host = 1) {
        s = plat::SockCreate();
        if (host != 1) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            local.sin_addr.s_addr = htonl(0x7F000000u | host);
            EXPECT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof(local)), 0);
        }
        const uint8_t lo[4] = {127, 0, 0, 1};
        connected = plat::SockConnect(s, lo, port, 5000) == 0;
        if (expectConnect) {
            EXPECT_TRUE(connected);
        }
    }
    // The far end of a connection a listener accepted (a raw server for a client to talk to).
    explicit Peer(plat::Socket accepted) : s(accepted), connected(accepted != plat::INVALID_SOCK) {}
    ~Peer() { plat::SockClose(s); }
    void Raw(const std::vector<uint8_t>& bytes) {
        NET_SendAll(s, bytes.data(), static_cast<uint32_t>(bytes.size()), 4096, nullptr);
    }
    static std::vector<uint8_t> Packet(uint32_t from, uint32_t to, uint32_t type, const std::vector<uint8_t>& payload) {
        NET_HEADER h{NET_MAGIC, from, to, type, 0, static_cast<uint32_t>(payload.size()),
                     PACK_Crc32(payload.data(), payload.size())};
        std::vector<uint8_t> out(NET_HEADER_SIZE);
        NET_EncodeHeader(h, out.data());
        out.insert(out.end(), payload.begin(), payload.end());
        return out;
    }
    void Send(uint32_t from, uint32_t to, uint32_t type, const std::vector<uint8_t>& payload) {
        Raw(Packet(from, to, type, payload));
    }
    // Packets from `from` to `to`, one behind the other: payloads of `size` bytes (at least 4)
    // that begin with their number, counting from 0.
    static std::vector<uint8_t> Burst(uint32_t from, uint32_t count, uint32_t size, uint32_t to = NET_ID_SERVER) {
        std::vector<uint8_t> out;
        for (uint32_t i = 0; i < count; ++i) {
            std::vector<uint8_t> payload(size, 'f');
            for (int k = 0; k < 4; ++k) payload[k] = static_cast<uint8_t>(i >> (8 * k));
            std::vector<uint8_t> one = Packet(from, to, NET_MSGTYPE_CUSTOMDATA, payload);
            out.insert(out.end(), one.begin(), one.end());
        }
        return out;
    }
    void SendLogon(const char* name) { Send(NET_ID_NONE, NET_ID_SERVER, NET_MSGTYPE_LOGMEON, LogonPayload(name)); }
    // One packet within ms; false on a time-out or a closed connection.
    bool Receive(NET_HEADER* h, std::vector<uint8_t>* payload, int ms = kPatience) {
        uint8_t head[NET_HEADER_SIZE];
        if (!ReadAll(head, NET_HEADER_SIZE, ms)) return false;
        NET_DecodeHeader(head, h);
        payload->resize(h->length);
        return h->length == 0 || ReadAll(payload->data(), h->length, ms);
    }
    // Logs on through the running stations and keeps the id the server gave.
    bool Logon(const char* name, int ms = kPatience) {
        SendLogon(name);
        NET_HEADER h{};
        std::vector<uint8_t> p;
        if (!Until([&] { return plat::SockWaitReadable(s, 0) == 1; }, ms) || !Receive(&h, &p)) return false;
        if (h.type != NET_MSGTYPE_LOGONACCEPTED || p.size() < NET_LOGON_SIZE) return false;
        USRADR e;
        USRADR_Decode(p.data() + 4, &e);
        id = e.id;
        return true;
    }
    // True once the server has closed the connection (reading whatever came first).
    bool ClosedByServer(int ms = kPatience) {
        return Until(
            [&] {
                uint8_t b[256];
                if (plat::SockWaitReadable(s, 0) != 1) return false;
                return plat::SockRecv(s, b, sizeof(b)) <= 0;
            },
            ms);
    }
    bool Silent(int ms = 60) {
        Settle(ms);
        return plat::SockWaitReadable(s, 0) == 0;
    }

private:
    bool ReadAll(uint8_t* p, uint32_t n, int ms) {
        uint32_t got = 0;
        while (got < n) {
            if (plat::SockWaitReadable(s, static_cast<uint32_t>(ms)) != 1) return false;
            int r = plat::SockRecv(s, p + got, n - got);
            if (r <= 0) return false;
            got += static_cast<uint32_t>(r);
        }
        return true;
    }
};

class Kernel : public testing::Test {
protected:
    void SetUp() override {
        std::lock_guard<std::mutex> lock(g_logLock);
        g_log.clear();
    }
    void TearDown() override {
        for (auto& s : owned) s->Remove();
        owned.clear();
        g_stations.clear();
        // Every removal shut its socket down first, so every reader and writer ended in time.
        EXPECT_EQ(LogCount("thread did not exit"), 0);
    }
    Station* Server(const Times& t = Times(), uint32_t users = 8) { return Add(NETDRV_SERVER, t, users); }
    Station* Client(const char* name, const Times& t = Times()) {
        Station* c = Add(NETDRV_CLIENT, t, 8);
        c->user = SendLogonRequest(c->driver, name, "", server->Port(), 127, 0, 0, 1);
        EXPECT_NE(c->user, nullptr);
        EXPECT_TRUE(Until([&] { return c->Id() != NET_ID_NONE; })) << name;
        return c;
    }
    Station* Add(uint16_t mode, const Times& t, uint32_t users) {
        owned.push_back(std::make_unique<Station>(mode, t, users));
        Station* s = owned.back().get();
        g_stations.push_back(s);
        if (mode == NETDRV_SERVER) server = s;
        return s;
    }
    int Users() { return NETUSR_Count(server->driver); }
    // n peers logged on to the server, the server's writer of each paused: what is sent to them
    // stays waiting. The caller checks HasFatalFailure().
    void PausedPeers(int n, std::vector<std::unique_ptr<Peer>>& peers, std::vector<NET_CONDATA*>& writers) {
        for (int i = 0; i < n; ++i) {
            peers.push_back(std::make_unique<Peer>(server->Port()));
            ASSERT_TRUE(peers.back()->Logon("stu"));
            NET_CONDATA* w = NETUSR_FindUserById(server->driver, peers.back()->id)->writer;
            NETDRV_Signal(w, NETDRV_SIG_PAUSE);
            writers.push_back(w);
        }
    }
    // Runs the stations until the condition holds, the server's logon check coming at once for
    // every connection without logon, also for one it sets up only meanwhile. Users join and leave
    // the list on the game thread only, which is this one.
    template <class F>
    bool UntilWithLogonChecks(F cond) {
        std::vector<uint32_t> checked;
        return Until([&] {
            std::vector<NET_USER*> waiting;
            NETUSR_ForEach(server->driver->users, [&](NET_USER* u) {
                if (!NETUSR_IsActive(u) && std::find(checked.begin(), checked.end(), u->serial) == checked.end())
                    waiting.push_back(u);
                return true;
            });
            for (NET_USER* u : waiting) {
                checked.push_back(u->serial);
                EXPECT_EQ(KRNL_ScheduleLogonCheck(server->driver, u, 0), 0);
            }
            return cond();
        });
    }

    std::vector<std::unique_ptr<Station>> owned;
    Station* server = nullptr;
};

// Waits for the condition without running the stations (their threads go on), so that notices
// and packets pile up in the read queue as they do behind a busy game thread.
template <class F>
inline bool WithoutSteps(F cond, int ms = kPatience) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Packets the server's readers have taken from all its connections.
inline uint32_t PacketsRead(NET_DRIVER* driver) {
    uint32_t total = 0;
    NETUSR_ForEach(driver->users, [&](NET_USER* u) {
        uint32_t packets = 0;
        NETDRV_GetTraffic(u->reader, nullptr, nullptr, nullptr, &packets);
        total += packets;
        return true;
    });
    return total;
}

// 0, 1, ..., n - 1.
inline std::vector<uint32_t> FromZero(uint32_t n) {
    std::vector<uint32_t> v(n);
    for (uint32_t i = 0; i < n; ++i) v[i] = i;
    return v;
}

inline bool Open(Peer& p) { return plat::SockWaitReadable(p.s, 0) == 0; }

// True once the server has closed the peer's connection, waiting without running the stations.
inline bool ClosedWithoutSteps(Peer& p) {
    return WithoutSteps([&] {
        uint8_t b[64];
        return plat::SockWaitReadable(p.s, 0) == 1 && plat::SockRecv(p.s, b, sizeof(b)) <= 0;
    });
}

// True once the peer has its logon answer (its id in *id).
inline bool Accepted(Peer& p, uint32_t* id = nullptr) {
    NET_HEADER h{};
    std::vector<uint8_t> payload;
    if (!Until([&] { return plat::SockWaitReadable(p.s, 0) == 1; }) || !p.Receive(&h, &payload)) return false;
    if (id) *id = h.to;
    return h.type == NET_MSGTYPE_LOGONACCEPTED;
}

} // namespace nettest
