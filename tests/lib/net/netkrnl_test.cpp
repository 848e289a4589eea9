// The kernel over real sockets on loopback: drivers as server and clients, and a raw peer that
// sends whatever a test wants (the hostile station). Short time values keep every wait small.
#include "netkrnl.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "blmem.h"
#include "crc.h"
#include "libtest.h"
#include "netapi.h"
#include "netgroup.h"
#include "nettest.h"
#include "pfile.h"

static auto* const env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

using namespace nettest;

namespace {

// ---- logon, logoff, removal ----

TEST_F(Kernel, LogonsGetTheLowestFreeIdsAndARemovedIdIsReused) {
    Server();
    Station* a = Client("anna");
    Station* b = Client("bert");
    Station* c = Client("carl");
    EXPECT_EQ(a->Id(), 1u);
    EXPECT_EQ(b->Id(), 2u);
    EXPECT_EQ(c->Id(), 3u);
    EXPECT_TRUE(a->api.Has("CLI_IN 1"));
    EXPECT_TRUE(server->api.Has("SRV_IN 1") && server->api.Has("SRV_IN 2") && server->api.Has("SRV_IN 3"));
    // The user log's login lines: of one address's within a second the first, the rest counted.
    EXPECT_EQ(LogCount("- LOGIN "), 3);
    EXPECT_GE(LogCount("YOUR ID IS: << 3 >>"), 1);

    b->Remove();  // the station goes away: the server's reader sees the closed connection
    ASSERT_TRUE(Until([&] { return server->api.Has("SRV_CLOSED 2"); }));
    EXPECT_EQ(Users(), 2);
    Station* d = Client("dora");
    EXPECT_EQ(d->Id(), 2u);
}

TEST_F(Kernel, ServerRemovesAUserByIdAndOnlyAnExistingOne) {
    Server();
    Station* a = Client("anna");
    EXPECT_EQ(server->api.RemoveUser(99), -1);
    ASSERT_EQ(server->api.RemoveUser(1), 0);
    EXPECT_TRUE(server->api.Has("SRV_CLOSED 1"));
    EXPECT_EQ(LogCount("NETUSR_RemoveUser: User removed."), 1);
    EXPECT_EQ(Users(), 0);
    EXPECT_TRUE(Until([&] { return a->api.Has("CLI_CLOSED 1"); }));  // the client sees its connection go
}

// Each side removes the connection a delay after the logoff, answered or not, and a busy machine
// may take longer than that to carry the answer: the test hands each side's game thread its
// message itself, with no timer run meanwhile, so the answer is through before either delay can
// end.
TEST_F(Kernel, LogoffIsAnsweredAndTheConnectionRemovedAfterTheDelay) {
    Server();
    Station* a = Client("anna");
    ASSERT_EQ(SendLogoffRequest(a->driver, a->user), 0);
    auto handleNext = [](Station* s, uint32_t type) {
        NET_ENVELOPE* e = nullptr;
        if (!Meanwhile([&] { return (e = NETDRV_TakeReceived(s->driver)) != nullptr; })) return false;
        const bool expected = e->header.type == type;
        KRNL_HandleMessage(s->driver, e);
        NET_FreePacket(e);
        return expected;
    };
    ASSERT_TRUE(handleNext(server, NET_MSGTYPE_LOGMEOFF));
    EXPECT_TRUE(server->api.Has("SRV_OUT 1"));
    ASSERT_TRUE(handleNext(a, NET_MSGTYPE_LOGOFFACCEPTED));
    EXPECT_TRUE(a->api.Has("CLI_LOGOFF 1"));
    ASSERT_TRUE(Until([&] { return server->api.Has("SRV_CLOSED 1") && a->api.Has("CLI_CLOSED 1"); }));
    EXPECT_EQ(Users(), 0);
    EXPECT_EQ(NETUSR_Count(a->driver), 0);
}

TEST_F(Kernel, ConnectionThatNeverLogsOnIsRemovedByTheLogonCheck) {
    Times t;
    t.v[NETDRV_T_LOGONCHECK] = 50;
    Server(t);
    Peer p(server->Port());
    ASSERT_TRUE(p.ClosedByServer());
    EXPECT_GE(LogCount("Logon check: Remove connection !"), 1);
    EXPECT_EQ(Users(), 0);
    EXPECT_TRUE(server->api.events.empty());  // it had no id: no callback
}

TEST_F(Kernel, AliveMessagesReachTheServerFromTheClientsId) {
    Server();
    Times t;
    t.v[NETDRV_T_ALIVEPERIOD] = 20;
    Client("anna", t);
    EXPECT_TRUE(Until([] { return LogCount("MAIN: MessageLoop got STAYINGALIVE msg.") >= 2; }));
    EXPECT_EQ(LogCount("wrong sender"), 0);
}

TEST_F(Kernel, SilentConnectionIsGivenUpByTheDeadConnectionCheck) {
    Times t;
    t.v[NETDRV_T_DEADPERIOD] = 50;
    Server(t);
    Peer p(server->Port());
    ASSERT_TRUE(p.Logon("sven"));
    // The last-activity time has whole seconds, so a short limit is passed at the next turn of the
    // second: set before the logon, it could give the station up before its logon is handled on a
    // busy machine. The limit is read on the game thread, which is this one.
    server->driver->times[NETDRV_T_DEADLIMIT] = 300;
    ASSERT_TRUE(Until([&] { return server->api.Has("SRV_CLOSED 1"); }));
    std::vector<std::string> expected = {"SRV_IN 1", "SRV_LOST 1", "SRV_CLOSED 1"};
    EXPECT_EQ(server->api.events, expected);
    EXPECT_EQ(LogCount("- TIMEOUT "), 1);
    EXPECT_TRUE(p.ClosedByServer());
}

// ---- routing ----

TEST_F(Kernel, DataIsRoutedToOneUserToAllButTheSenderAndToTheServer) {
    Server();
    Station* a = Client("anna");
    Station* b = Client("bert");
    Station* c = Client("carl");
    b->api.PostData(2, NET_USR_ALL, "hi", 2);
    ASSERT_TRUE(Until([&] { return a->api.Has("CLI_DATA 2>1 hi") && c->api.Has("CLI_DATA 2>3 hi"); }));
    b->api.PostData(2, 3, "x", 1);
    a->api.PostData(1, NET_ID_SERVER, "srv", 3);
    server->api.SendData(NET_ID_SERVER, NET_USR_ALL, "all", 3);
    ASSERT_TRUE(Until([&] {
        return c->api.Has("CLI_DATA 2>3 x") && server->api.Has("SRV_DATA 1>" + SRV + " srv") &&
               a->api.Has("CLI_DATA " + SRV + ">1 all") && b->api.Has("CLI_DATA " + SRV + ">2 all") &&
               c->api.Has("CLI_DATA " + SRV + ">3 all");
    }));
    Settle();
    EXPECT_EQ(b->api.Count("CLI_DATA 2>2 hi"), 0);
    EXPECT_EQ(a->api.Count("CLI_DATA 2>3 x"), 0);
    EXPECT_EQ(a->api.Count("CLI_DATA 2>1 hi"), 1);
}

// A steady exchange of messages takes no allocation per packet on either side: the envelopes come
// back to their connection's pools and carry their own queue items.
class CountingApi : public NETAPI {
public:
    std::atomic<int> server{0};
    std::atomic<int> client{0};
    void SRV_DataReceived(uint32_t, uint32_t, const uint8_t*, uint32_t length) override {
        if (length == 68) ++server;
    }
    void CLI_DataReceived(uint32_t, uint32_t, const uint8_t*, uint32_t length) override {
        if (length == 68) ++client;
    }
};

TEST_F(Kernel, AnExchangeOfMessagesAllocatesNothingPerPacket) {
    Server();
    Station* c = Client("anna");
    CountingApi counting;  // counts without allocating, unlike the recording one
    NETAPI* serverApi = server->driver->api;
    NETAPI* clientApi = c->driver->api;
    server->driver->api = &counting;
    c->driver->api = &counting;
    const uint8_t msg[68] = {1, 2, 3};
    // One message each way at a time, so that no pool needs more than the few it kept.
    auto exchange = [&](int n) {
        for (int i = 1; i <= n; ++i) {
            int want = counting.server + 1;
            EXPECT_EQ(KRNL_SendMessage(c->driver, c->Id(), NET_ID_SERVER, NET_MSGTYPE_CUSTOMDATA, msg, 68), 0);
            EXPECT_EQ(KRNL_SendMessage(server->driver, NET_ID_SERVER, c->Id(), NET_MSGTYPE_CUSTOMDATA, msg, 68), 0);
            if (!Until([&] { return counting.server == want && counting.client == want; })) return false;
        }
        return true;
    };
    ASSERT_TRUE(exchange(20));
    BL_MEMSTAT before{};
    BL_GetMemStatistics(&before);
    ASSERT_TRUE(exchange(200));
    BL_MEMSTAT after{};
    BL_GetMemStatistics(&after);
    // 400 packets; a pool may still grow by one or two, and the drivers' own work may allocate.
    EXPECT_LT(after.getCount - before.getCount, 20u);
    server->driver->api = serverApi;
    c->driver->api = clientApi;
}

// Packets that wait in a writer's queue together leave as they would one by one: in order, whole,
// those too large to share a piece between the others, and each counted in the traffic.
TEST_F(Kernel, QueuedPacketsLeaveInOrderWholeAndEachCounted) {
    Server();
    Peer p(server->Port());
    ASSERT_TRUE(p.Logon("pia"));
    NET_USER* user = NETUSR_FindUserById(server->driver, p.id);
    ASSERT_NE(user, nullptr);
    // The writer counts the logon answer once it has sent it, and the peer may read it before:
    // the counts to start from are those of a writer that holds nothing.
    ASSERT_TRUE(Meanwhile([&] { return user->writer->writePackets.load() == 0; }));
    uint32_t bytes0 = 0, packets0 = 0;
    NETDRV_GetTraffic(user->writer, nullptr, nullptr, &bytes0, &packets0);
    std::vector<std::vector<uint8_t>> sent;
    uint32_t total = 0;
    // While the test holds the queue's lock the writer waits, and then finds them all queued.
    MUTX_Lock(user->writer->queue->mutex, -1);
    for (int i = 0; i < 150; ++i) {
        uint32_t size = i % 10 == 5 ? 5000 : i % 10 == 7 ? 0 : 40 + i;
        uint8_t* payload = static_cast<uint8_t*>(BL_GETMEM(size));
        ASSERT_NE(payload, nullptr);
        for (uint32_t k = 0; k < size; ++k) payload[k] = static_cast<uint8_t>(i + k);
        sent.emplace_back(payload, payload + size);
        total += size;
        EXPECT_EQ(SendSingleMessage(server->driver, NET_ID_SERVER, p.id, user, NET_MSGTYPE_CUSTOMDATA, payload, size), 0);
    }
    MUTX_Release(user->writer->queue->mutex);
    for (size_t i = 0; i < sent.size(); ++i) {
        NET_HEADER h{};
        std::vector<uint8_t> got;
        ASSERT_TRUE(p.Receive(&h, &got)) << i;
        EXPECT_EQ(h.type, NET_MSGTYPE_CUSTOMDATA) << i;
        EXPECT_EQ(h.to, p.id) << i;
        EXPECT_EQ(h.checksum, PACK_Crc32(got.data(), got.size())) << i;
        EXPECT_EQ(got, sent[i]) << i;
    }
    EXPECT_TRUE(p.Silent());
    EXPECT_TRUE(Until([&] {
        uint32_t bytes = 0, packets = 0;
        NETDRV_GetTraffic(user->writer, nullptr, nullptr, &bytes, &packets);
        return packets == packets0 + 150 && bytes == bytes0 + total;
    }));
}

TEST_F(Kernel, GroupDataReachesTheMembersAsComingFromTheServer) {
    Server();
    Station* a = Client("anna");
    Station* b = Client("bert");
    Station* c = Client("carl");
    NET_GROUP* g = server->driver->groups->CreateGroup(nullptr, 0, 0);
    ASSERT_NE(g, nullptr);
    g->AddMember(1);
    g->AddMember(3);
    b->api.SendGroupData(2, g->GetId(), "0123456789", 10);
    ASSERT_TRUE(Until([&] {
        return a->api.Has("CLI_GROUP1 " + SRV + ">1 0123456789") && c->api.Has("CLI_GROUP1 " + SRV + ">3 0123456789");
    }));
    b->api.SendGroupData(2, 5, "nobody", 6);  // no group 5: dropped
    Settle();
    EXPECT_TRUE(b->api.events.size() == 1);  // its own logon only
}

TEST_F(Kernel, TwoHundredFiftySixUsersGetAllIdsAndTheNextIsTurnedAway) {
    // Each user holds a socket and two wake events on the server, each peer a socket here: more
    // than a soft limit of 1024 descriptors allows.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < 4096 && files.rlim_max > files.rlim_cur) {
        files.rlim_cur = files.rlim_max < 4096 ? files.rlim_max : 4096;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    Times t;
    t.v[NETDRV_T_LOGONCHECK] = 120000;
    Server(t, 256);
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < 256; i += 4) {
        for (int k = 0; k < 4; ++k) {
            peers.push_back(std::make_unique<Peer>(server->Port()));
            peers.back()->SendLogon("many");
        }
        ASSERT_TRUE(Until([&] { return Users() == i + 4; })) << i << " users " << Users() << "\n" << LastLines(8);
    }
    std::vector<uint32_t> ids;
    for (auto& p : peers) {
        NET_HEADER h{};
        std::vector<uint8_t> payload;
        ASSERT_TRUE(Until([&] { return plat::SockWaitReadable(p->s, 0) == 1; }));
        ASSERT_TRUE(p->Receive(&h, &payload));
        p->id = h.to;
        ids.push_back(h.to);
    }
    std::sort(ids.begin(), ids.end());
    for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(ids[i], i + 1);
    Peer extra(server->Port());
    EXPECT_TRUE(extra.ClosedByServer());
    EXPECT_EQ(Users(), 256);
    // One message to all reaches the others, from its sender's id.
    peers[0]->Send(peers[0]->id, NET_USR_ALL, NET_MSGTYPE_CUSTOMDATA, Bytes("x"));
    for (int i : {1, 128, 255}) {
        NET_HEADER h{};
        std::vector<uint8_t> payload;
        ASSERT_TRUE(Until([&] { return plat::SockWaitReadable(peers[i]->s, 0) == 1; })) << i;
        ASSERT_TRUE(peers[i]->Receive(&h, &payload));
        EXPECT_EQ(h.from, peers[0]->id);
        EXPECT_EQ(payload, Bytes("x"));
    }
}

// ---- the hostile peer ----

class Hostile : public Kernel {
protected:
    void SetUp() override {
        Kernel::SetUp();
        Server();
        observer = Client("olga");  // id 1
        peer = std::make_unique<Peer>(server->Port());
        ASSERT_TRUE(Until([&] { return Users() == 2; }));
    }
    void TearDown() override {
        peer.reset();
        Kernel::TearDown();
    }
    bool ObserverGotNothing() {
        Settle();
        return observer->api.events.size() == 1;  // its own logon
    }
    Station* observer = nullptr;
    std::unique_ptr<Peer> peer;
};

TEST_F(Hostile, ForeignHeaderIsSkippedAndTheNextPacketRead) {
    std::vector<uint8_t> junk(28, 0x41);
    peer->Raw(junk);
    ASSERT_TRUE(peer->Logon("pia"));
    EXPECT_EQ(peer->id, 2u);
    EXPECT_EQ(LogCount("Reader detected: foreign packet. no effect."), 1);
}

TEST_F(Hostile, BrokenPacketsEndTheConnection) {
    struct Case {
        const char* what;
        const char* line;
    };
    const Case cases[] = {{"changed byte", "Reader detected: unknown error, STOP!"},
                          {"closed mid-payload", "Reader detected: connection lost, STOP!"},
                          {"huge length", "Reader detected: packet too large, STOP!"}};
    for (const Case& c : cases) {
        auto p = std::make_unique<Peer>(server->Port());
        ASSERT_TRUE(p->Logon("pia")) << c.what;
        uint32_t id = p->id;
        std::vector<uint8_t> bytes = Peer::Packet(id, NET_USR_ALL, NET_MSGTYPE_CUSTOMDATA, Bytes("payload"));
        if (std::string(c.what) == "changed byte") {
            bytes.back() ^= 1;
            p->Raw(bytes);
        } else if (std::string(c.what) == "closed mid-payload") {
            bytes.resize(bytes.size() - 3);
            p->Raw(bytes);
            plat::SockShutdown(p->s);
        } else {
            NET_HEADER h{NET_MAGIC, id, NET_USR_ALL, NET_MSGTYPE_CUSTOMDATA, 0, 0x7FFFFFFFu, 0};
            bytes.assign(NET_HEADER_SIZE, 0);
            NET_EncodeHeader(h, bytes.data());
            p->Raw(bytes);
        }
        std::string closed = "SRV_CLOSED " + std::to_string(id);
        ASSERT_TRUE(Until([&] { return server->api.Has(closed); })) << c.what;
        EXPECT_GE(LogCount(c.line), 1) << c.what;
        if (std::string(c.what) != "closed mid-payload") {
            EXPECT_TRUE(p->ClosedByServer()) << c.what;
        }
        EXPECT_EQ(Users(), 2) << c.what;
        server->api.events.clear();
    }
    EXPECT_TRUE(ObserverGotNothing());
}

TEST_F(Hostile, NothingButTheLogonIsTakenBeforeLogon) {
    peer->Send(NET_ID_NONE, NET_USR_ALL, NET_MSGTYPE_CUSTOMDATA, Bytes("early"));
    peer->Send(NET_ID_NONE, NET_ID_SERVER, NET_MSGTYPE_GROUPDATA, {1, 0, 0, 0, 'g'});
    peer->Send(NET_ID_NONE, NET_ID_SERVER, NET_MSGTYPE_LOGMEOFF, LogonPayload(""));
    ASSERT_TRUE(Until([] { return LogCount("message before logon refused") == 3; }));
    EXPECT_TRUE(ObserverGotNothing());
    EXPECT_TRUE(server->api.events.size() == 1);
    ASSERT_TRUE(peer->Logon("pia"));  // the connection itself is still fine
}

TEST_F(Hostile, SecondLogonOnOneConnectionIsRefused) {
    ASSERT_TRUE(peer->Logon("pia"));
    peer->Send(2, NET_ID_SERVER, NET_MSGTYPE_LOGMEON, LogonPayload("pia2"));
    peer->SendLogon("pia3");  // from "not logged on" now is a wrong sender as well
    ASSERT_TRUE(Until([] {
        return LogCount("KRNL_LogClientOn: User already logged on.") == 1 && LogCount("wrong sender") == 1;
    }));
    EXPECT_TRUE(peer->Silent());
    EXPECT_EQ(server->driver->users->addr->inUse, 2u);
    EXPECT_EQ(server->api.Count("SRV_IN 2"), 1);
}

TEST_F(Hostile, ShortLogonAndShortGroupDataAreRefused) {
    std::vector<uint8_t> logon = LogonPayload("pia");
    logon.pop_back();
    peer->Send(NET_ID_NONE, NET_ID_SERVER, NET_MSGTYPE_LOGMEON, logon);
    ASSERT_TRUE(Until([] { return LogCount("MAIN: MessageLoop could not log on client.") == 1; }));
    EXPECT_TRUE(peer->Silent());
    EXPECT_EQ(server->driver->users->addr->inUse, 1u);
    EXPECT_FALSE(server->api.Has("SRV_IN 2"));
    ASSERT_TRUE(peer->Logon("pia"));  // a whole one is taken
    peer->Send(2, NET_ID_SERVER, NET_MSGTYPE_GROUPDATA, {1, 0, 0});
    ASSERT_TRUE(Until([] { return LogCount("MAIN: MessageLoop: Distribute GROUPDATA failed.") == 1; }));
    EXPECT_TRUE(ObserverGotNothing());
}

// A client talks to a raw server: the logon answer counts only from the server's id, and group
// data too short for its group id is refused.
TEST_F(Kernel, AClientTakesTheLogonAnswerOnlyFromTheServer) {
    const plat::Socket listener = plat::SockCreate();
    ASSERT_EQ(plat::SockBind(listener, 0), 0);
    ASSERT_EQ(plat::SockListen(listener, 4), 0);
    Station* c = Add(NETDRV_CLIENT, Times(), 8);
    c->user = SendLogonRequest(c->driver, "carl", "", plat::SockLocalPort(listener), 127, 0, 0, 1);
    ASSERT_NE(c->user, nullptr);
    uint8_t addr[4];
    uint16_t port = 0;
    Peer far(plat::SockAccept(listener, addr, &port));
    plat::SockClose(listener);
    ASSERT_TRUE(far.connected);
    NET_HEADER h{};
    std::vector<uint8_t> request;
    ASSERT_TRUE(far.Receive(&h, &request));
    EXPECT_EQ(h.type, uint32_t(NET_MSGTYPE_LOGMEON));

    const std::vector<uint8_t> answer = LogonPayload("carl", "-", 3);
    far.Send(5, 3, NET_MSGTYPE_LOGONACCEPTED, answer);
    far.Send(NET_ID_SERVER, 3, NET_MSGTYPE_GROUPDATA, {1, 0, 0});
    far.Send(NET_ID_SERVER, 3, NET_MSGTYPE_CUSTOMDATA, Bytes("mark"));
    ASSERT_TRUE(Until([&] { return c->api.Has("CLI_DATA " + SRV + ">3 mark"); }));
    EXPECT_EQ(c->Id(), NET_ID_NONE);
    EXPECT_FALSE(c->api.Has("CLI_IN 3"));
    EXPECT_EQ(LogCount("MAIN: MessageLoop LOGONACCEPTED failed."), 1);
    EXPECT_EQ(LogCount("MAIN: MessageLoop: Distribute GROUPDATA failed."), 1);

    far.Send(NET_ID_SERVER, 3, NET_MSGTYPE_LOGONACCEPTED, answer);
    ASSERT_TRUE(Until([&] { return c->Id() == 3; }));
    EXPECT_TRUE(c->api.Has("CLI_IN 3"));
}

TEST_F(Hostile, SenderMustBeTheConnectionsOwnId) {
    ASSERT_TRUE(peer->Logon("pia"));
    peer->Send(1, NET_USR_ALL, NET_MSGTYPE_CUSTOMDATA, Bytes("as olga"));
    peer->Send(NET_ID_SERVER, NET_USR_ALL, NET_MSGTYPE_CUSTOMDATA, Bytes("as server"));
    peer->Send(NET_ID_NONE, NET_USR_ALL, NET_MSGTYPE_CUSTOMDATA, Bytes("as nobody"));
    ASSERT_TRUE(Until([] { return LogCount("wrong sender") == 3; }));
    EXPECT_TRUE(ObserverGotNothing());
    peer->Send(2, NET_USR_ALL, NET_MSGTYPE_CUSTOMDATA, Bytes("as pia"));
    EXPECT_TRUE(Until([&] { return observer->api.Has("CLI_DATA 2>1 as pia"); }));
}

TEST_F(Hostile, TheDriversOwnNoticesAreRefusedFromTheWire) {
    ASSERT_TRUE(peer->Logon("pia"));
    peer->Send(2, NET_ID_SERVER, NET_MSGTYPE_NEWCONNECTION, {});
    peer->Send(2, NET_ID_SERVER, NET_MSGTYPE_USRREMOVE, {});
    peer->Send(NET_ID_NONE, NET_ID_SERVER, NET_MSGTYPE_USRREMOVE, {0});
    ASSERT_TRUE(Until([] { return LogCount("local notice from a peer refused") == 3; }));
    Settle();
    EXPECT_EQ(Users(), 2);
    EXPECT_FALSE(server->api.Has("SRV_CLOSED 1"));
    EXPECT_FALSE(server->api.Has("SRV_CLOSED 2"));
}

TEST_F(Hostile, EmptyPayloadIsAPacketAndFilesAreRefused) {
    ASSERT_TRUE(peer->Logon("pia"));
    peer->Send(2, NET_ID_SERVER, NET_MSGTYPE_STAYINGALIVE, {});
    ASSERT_TRUE(Until([] { return LogCount("MAIN: MessageLoop got STAYINGALIVE msg.") == 1; }));
    std::vector<uint8_t> file(NET_FILEHEADER_SIZE + 3, 0);
    std::memcpy(file.data(), "netkrnl_dropped.txt", 19);
    file[128] = NET_FILEHEADER_SIZE;
    file[132] = 3;
    peer->Send(2, NET_ID_SERVER, NET_MSGTYPE_FILE, file);
    ASSERT_TRUE(Until([] { return LogCount("MAIN: MessageLoop: FILE refused.") == 1; }));
    EXPECT_FALSE(plat::FileExists("netkrnl_dropped.txt"));
    EXPECT_EQ(Users(), 2);
}

TEST_F(Hostile, EmptyCustomDataReachesTheServerButIsPassedOnToNobody) {
    ASSERT_TRUE(peer->Logon("pia"));
    Peer watcher(server->Port());  // a station that reads the wire itself
    ASSERT_TRUE(watcher.Logon("walt"));
    peer->Send(2, NET_USR_ALL, NET_MSGTYPE_CUSTOMDATA, {});
    peer->Send(2, 1, NET_MSGTYPE_CUSTOMDATA, {});
    peer->Send(2, watcher.id, NET_MSGTYPE_CUSTOMDATA, {});
    peer->Send(2, NET_ID_SERVER, NET_MSGTYPE_CUSTOMDATA, {});
    peer->Send(2, NET_USR_ALL, NET_MSGTYPE_CUSTOMDATA, Bytes("after"));
    // The server handles a connection's packets in order: once "after" arrived, the empty ones
    // before it were handled.
    ASSERT_TRUE(Until([&] { return observer->api.Has("CLI_DATA 2>1 after"); }));
    EXPECT_TRUE(server->api.Has("SRV_DATA 2>" + SRV + " "));  // taken from the wire as before
    EXPECT_EQ(LogCount("empty CUSTOMDATA not passed on"), 3);
    EXPECT_EQ(observer->api.events.size(), 2u);  // its logon and "after"
    NET_HEADER h{};
    std::vector<uint8_t> payload;
    ASSERT_TRUE(watcher.Receive(&h, &payload));
    EXPECT_EQ(h.length, 5u);  // the first packet it gets is "after"
    EXPECT_EQ(payload, Bytes("after"));
    EXPECT_EQ(Users(), 3);
}

// A packet waits in the read queue while its user is removed and a new station logs on with the
// same id (the new user's record may even take the freed one's place in memory): the packet is
// the old user's and is dropped, not read through the freed record nor passed on as the new one's.
TEST_F(Hostile, PacketOfARemovedUserIsDroppedEvenWhenItsIdIsTakenAgain) {
    ASSERT_TRUE(peer->Logon("pia"));
    ASSERT_EQ(peer->id, 2u);
    peer->Send(2, NET_USR_ALL, NET_MSGTYPE_CUSTOMDATA, Bytes("stale"));
    // Only the server thread and the readers run meanwhile: the packet stays in the read queue.
    NET_ENVELOPE* held = nullptr;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatience);
    while (!held && std::chrono::steady_clock::now() < end) {
        held = static_cast<NET_ENVELOPE*>(MTX_QLIST_Get(server->driver->readQueue, nullptr));
        if (held && held->header.type != NET_MSGTYPE_CUSTOMDATA) {
            KRNL_HandleMessage(server->driver, held);
            NET_FreePacket(held);
            held = nullptr;
        }
        if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(server->api.RemoveUser(2), 0);  // frees the user the packet names
    Peer again(server->Port());
    ASSERT_TRUE(again.Logon("paul"));
    ASSERT_EQ(again.id, 2u);
    EXPECT_EQ(KRNL_HandleMessage(server->driver, held), -1);
    NET_FreePacket(held);
    again.Send(2, NET_USR_ALL, NET_MSGTYPE_CUSTOMDATA, Bytes("fresh"));
    ASSERT_TRUE(Until([&] { return observer->api.Has("CLI_DATA 2>1 fresh"); }));
    EXPECT_FALSE(observer->api.Has("CLI_DATA 2>1 stale"));
    EXPECT_EQ(Users(), 2);
}

// ---- a flood of packets ----

// A peer that sends faster than the server's game thread takes its packets is held back once its
// share of the read queue is full: its reader reads no further until the game thread has taken
// some, and the rest waits in the TCP buffers. It loses neither its connection nor a packet, and
// its packets come in order. The stations are not stepped while the burst comes in.
TEST_F(Hostile, APeerThatSendsFasterThanTheGameTakesIsHeldBackAndLosesNothing) {
    struct Case {
        const char* what;
        uint32_t packets;
        uint32_t size;
        uint32_t share;  // what of them fits the connection's share
    };
    const Case cases[] = {
        {"many small packets", 1000, 4, NETDRV_READ_LIMIT_PACKETS},
        // Larger than a pooled envelope: each has a block of its own, freed once.
        {"fewer large packets", 80, 1000, NETDRV_READ_LIMIT_BYTES / 1000},
    };
    MTX_QLIST* queue = server->driver->readQueue;
    for (const Case& c : cases) {
        Peer flood(server->Port());
        ASSERT_TRUE(flood.Logon("flo")) << c.what;
        NET_USER* user = NETUSR_FindUserById(server->driver, flood.id);
        ASSERT_NE(user, nullptr);
        const uint32_t serial = user->serial;
        NET_CONDATA* reader = user->reader;
        flood.Raw(Peer::Burst(flood.id, c.packets, c.size));
        int32_t most = 0;
        uint32_t mostOwn = 0;
        ASSERT_TRUE(Meanwhile([&] {
            most = std::max(most, MTX_QLIST_Count(queue));
            mostOwn = std::max(mostOwn, reader->waitingPackets.load());
            return reader->held.load();
        })) << c.what << "\n" << LastLines(20);
        EXPECT_EQ(reader->waitingPackets.load(), c.share) << c.what;
        EXPECT_LE(reader->waitingBytes.load(), uint32_t(NETDRV_READ_LIMIT_BYTES)) << c.what;
        EXPECT_EQ(mostOwn, c.share) << c.what;
        // The notices of the stations that came and went before come on top.
        EXPECT_LE(most, static_cast<int32_t>(c.share) + 4) << c.what;

        const std::string data = "SRV_DATA " + std::to_string(flood.id) + ">" + SRV + " ";
        ASSERT_TRUE(Until([&] { return server->api.Numbers(data).size() == c.packets; }))
            << c.what << " " << server->api.Numbers(data).size() << "\n" << LastLines(20);
        EXPECT_EQ(server->api.Numbers(data), FromZero(c.packets)) << c.what;
        EXPECT_EQ(reader->waitingPackets.load(), 0u) << c.what;
        EXPECT_EQ(reader->waitingBytes.load(), 0u) << c.what;
        EXPECT_EQ(server->driver->readPackets.load(), 0u) << c.what;
        EXPECT_EQ(server->driver->readBytes.load(), 0u) << c.what;
        EXPECT_TRUE(flood.Silent()) << c.what << "\n" << LastLines(20);  // still connected
        EXPECT_EQ(NETUSR_IsSameUser(server->driver, user, serial), 1) << c.what;
        EXPECT_EQ(LogCount("kept full"), 0) << c.what;
        server->api.events.clear();
    }
}

// A client holds its server back in the same way, and never gives it up for it.
TEST_F(Kernel, AClientHoldsAFastServerBackAndLosesNothing) {
    const plat::Socket listener = plat::SockCreate();
    ASSERT_EQ(plat::SockBind(listener, 0), 0);
    ASSERT_EQ(plat::SockListen(listener, 4), 0);
    Station* c = Add(NETDRV_CLIENT, Times(), 8);
    c->user = SendLogonRequest(c->driver, "carl", "", plat::SockLocalPort(listener), 127, 0, 0, 1);
    ASSERT_NE(c->user, nullptr);
    Peer far(plat::SockAccept(listener, nullptr, nullptr));
    plat::SockClose(listener);
    ASSERT_TRUE(far.connected);
    NET_HEADER h{};
    std::vector<uint8_t> request;
    ASSERT_TRUE(far.Receive(&h, &request));
    far.Send(NET_ID_SERVER, 3, NET_MSGTYPE_LOGONACCEPTED, LogonPayload("carl", "-", 3));
    ASSERT_TRUE(Until([&] { return c->Id() == 3; }));

    const uint32_t packets = 1000;
    far.Raw(Peer::Burst(NET_ID_SERVER, packets, 4, 3));
    NET_CONDATA* reader = c->user->reader;
    ASSERT_TRUE(Meanwhile([&] { return reader->held.load(); }));
    EXPECT_EQ(reader->waitingPackets.load(), uint32_t(NETDRV_READ_LIMIT_PACKETS));
    const std::string data = "CLI_DATA " + SRV + ">3 ";
    ASSERT_TRUE(Until([&] { return c->api.Numbers(data).size() == packets; }));
    EXPECT_EQ(c->api.Numbers(data), FromZero(packets));
    EXPECT_FALSE(c->api.Has("CLI_CLOSED 3"));
    EXPECT_TRUE(far.Silent());
}

// A peer that keeps its share full sends without pause faster than the game takes, which no
// station of this game does: once its reader has found the share full and not seen it empty for
// the server's limit, the server gives it up as a lost connection, and nobody else notices. Here
// the game thread takes nothing meanwhile, so the share stays full for as long as it may.
TEST_F(Hostile, APeerThatKeepsItsShareFullIsGivenUpAndTheOthersStay) {
    server->driver->readFullLimit.store(1);
    Peer flood(server->Port());
    ASSERT_TRUE(flood.Logon("flo"));
    flood.Raw(Peer::Burst(flood.id, 1000, 4));
    ASSERT_TRUE(Meanwhile([] { return LogCount("Reader detected: queue kept full, STOP!") == 1; }));
    const std::string closed = "SRV_CLOSED " + std::to_string(flood.id);
    ASSERT_TRUE(Until([&] { return server->api.Has(closed); }));
    EXPECT_TRUE(flood.ClosedByServer());
    EXPECT_EQ(LogCount("Server Thread: lost connection from reader reported."), 1);
    const std::string data = "SRV_DATA " + std::to_string(flood.id) + ">" + SRV + " ";
    EXPECT_EQ(server->api.Numbers(data), FromZero(NETDRV_READ_LIMIT_PACKETS));  // what was queued
    EXPECT_EQ(Users(), 2);  // the observer and the peer that never logged on
    observer->api.PostData(observer->Id(), NET_ID_SERVER, "still here", 10);
    EXPECT_TRUE(Until([&] { return server->api.Has("SRV_DATA 1>" + SRV + " still here"); }));
    EXPECT_EQ(LogCount("Reader detected: queue kept full, STOP!"), 1);
}

// What the game thread has taken no longer counts: a station that sends far more in all than a
// share holds, in packets and in bytes, and a keep-alive with each lot, but never more at once, is
// never held back and stays.
TEST_F(Hostile, MuchSentInLotsThatAreTakenBetweenIsNeverTooMuch) {
    ASSERT_TRUE(peer->Logon("pia"));
    NET_CONDATA* reader = NETUSR_FindUserById(server->driver, peer->id)->reader;
    struct Case {
        const char* what;
        int lot;
        std::vector<uint8_t> payload;
    };
    // Four lots: three times a share's packets in all, and three times its bytes.
    const Case cases[] = {
        {"small packets", static_cast<int>(NETDRV_READ_LIMIT_PACKETS) * 3 / 4, Bytes("lot")},
        {"large packets", static_cast<int>(NETDRV_READ_LIMIT_BYTES / 1000) * 3 / 4, std::vector<uint8_t>(1000, 'L')},
    };
    const int lots = 4;
    int alive = 0;
    for (const Case& c : cases) {
        const std::string data = "SRV_DATA " + std::to_string(peer->id) + ">" + SRV + " " +
                                 std::string(c.payload.begin(), c.payload.end());
        for (int i = 1; i <= lots; ++i) {
            std::vector<uint8_t> burst = Peer::Packet(peer->id, NET_ID_SERVER, NET_MSGTYPE_STAYINGALIVE, {0, 0});
            for (int k = 0; k < c.lot; ++k) {
                std::vector<uint8_t> one = Peer::Packet(peer->id, NET_ID_SERVER, NET_MSGTYPE_CUSTOMDATA, c.payload);
                burst.insert(burst.end(), one.begin(), one.end());
            }
            peer->Raw(burst);
            ASSERT_TRUE(Until([&] { return server->api.Count(data) == i * c.lot; })) << c.what << " " << i;
            EXPECT_EQ(LogCount("MAIN: MessageLoop got STAYINGALIVE msg."), ++alive) << c.what;
            EXPECT_EQ(reader->waitingPackets.load(), 0u) << c.what << " " << i;
            EXPECT_EQ(reader->waitingBytes.load(), 0u) << c.what << " " << i;
        }
    }
    EXPECT_EQ(LogCount("STOP!"), 0);
    EXPECT_EQ(Users(), 2);
    EXPECT_FALSE(server->api.Has("SRV_CLOSED " + std::to_string(peer->id)));
}

// A packet that waits in the read queue while its user is removed is taken without reaching for
// the user's records, which went with it; it counts no longer, and the next user's packets pass.
TEST_F(Hostile, APacketWhoseUserWasRemovedIsTakenWithoutItsRecords) {
    ASSERT_TRUE(peer->Logon("pia"));
    ASSERT_EQ(peer->id, 2u);
    NET_CONDATA* reader = NETUSR_FindUserById(server->driver, 2)->reader;
    peer->Send(2, NET_USR_ALL, NET_MSGTYPE_CUSTOMDATA, Bytes("stale"));
    ASSERT_TRUE(Meanwhile([&] { return reader->waitingPackets.load() == 1; }));
    ASSERT_EQ(server->api.RemoveUser(2), 0);  // frees the user and its reader's record
    NET_ENVELOPE* stale = nullptr;
    while (NET_ENVELOPE* e = NETDRV_TakeReceived(server->driver)) {
        if (e->header.type == NET_MSGTYPE_CUSTOMDATA) {
            stale = e;
            break;
        }
        KRNL_HandleMessage(server->driver, e);
        NET_FreePacket(e);
    }
    ASSERT_NE(stale, nullptr);
    EXPECT_EQ(KRNL_HandleMessage(server->driver, stale), -1);
    NET_FreePacket(stale);
    EXPECT_EQ(server->driver->readPackets.load(), 0u);
    Peer again(server->Port());
    ASSERT_TRUE(again.Logon("paul"));
    ASSERT_EQ(again.id, 2u);
    again.Send(2, NET_USR_ALL, NET_MSGTYPE_CUSTOMDATA, Bytes("fresh"));
    ASSERT_TRUE(Until([&] { return observer->api.Has("CLI_DATA 2>1 fresh"); }));
    EXPECT_FALSE(observer->api.Has("CLI_DATA 2>1 stale"));
}

// ---- a peer that reads nothing ----

// The server's writer for a peer is paused, as if its socket buffers were full. Once more waits to
// be written to it than a connection may hold, in packets or in bytes, the server gives it up as
// a lost connection: the packet that did not fit goes with it, the sender is not told, and a
// message to all still reaches every other station.
TEST_F(Hostile, APeerThatReadsNothingIsGivenUpOnceTooMuchWaitsForItAndTheOthersPlayOn) {
    struct Case {
        const char* what;
        uint32_t size;
        uint32_t fit;  // of that size
    };
    const Case cases[] = {
        {"many small packets", 8, NETDRV_WRITE_LIMIT_PACKETS},
        {"fewer large packets", 16384, NETDRV_WRITE_LIMIT_BYTES / 16384},
    };
    const char* line = "Writer detected: too many packets waiting, STOP!";
    int round = 0;
    for (const Case& c : cases) {
        ++round;
        Peer stuck(server->Port());
        ASSERT_TRUE(stuck.Logon("stu")) << c.what;
        Peer watcher(server->Port());  // a station that reads, after the stuck one in the list
        ASSERT_TRUE(watcher.Logon("walt")) << c.what;
        NET_USER* user = NETUSR_FindUserById(server->driver, stuck.id);
        ASSERT_NE(user, nullptr);
        NET_CONDATA* writer = user->writer;
        // The logon answer counts as waiting until its writer has sent it, after the peer may
        // have read it: the bound is for what comes after.
        ASSERT_TRUE(Meanwhile([&] { return writer->writePackets.load() == 0; })) << c.what;
        NETDRV_Signal(writer, NETDRV_SIG_PAUSE);
        std::vector<uint8_t> payload(c.size, 's');
        for (uint32_t i = 0; i < c.fit; ++i)
            ASSERT_EQ(KRNL_SendMessage(server->driver, NET_ID_SERVER, stuck.id, NET_MSGTYPE_CUSTOMDATA, payload.data(),
                                       c.size), 0) << c.what;
        EXPECT_EQ(LogCount(line), round - 1) << c.what;
        // Past the bound (the writer may have sent what it took before the pause came).
        uint32_t toAll = 0;
        while (LogCount(line) < round && toAll <= NETDRV_WRITE_BATCH + 1) {
            EXPECT_LE(writer->writePackets.load(), uint32_t(NETDRV_WRITE_LIMIT_PACKETS)) << c.what;
            EXPECT_LE(writer->writeBytes.load(), uint32_t(NETDRV_WRITE_LIMIT_BYTES)) << c.what;
            ASSERT_EQ(KRNL_SendMessage(server->driver, NET_ID_SERVER, NET_USR_ALL, NET_MSGTYPE_CUSTOMDATA,
                                       payload.data(), c.size), 0) << c.what;
            ++toAll;
        }
        ASSERT_EQ(LogCount(line), round) << c.what;
        // What waited went at once; what the writer took before the pause counts until it has
        // sent it. The writer's record stays until the game thread, this one, removes the user.
        EXPECT_TRUE(Meanwhile([&] { return writer->writePackets.load() == 0 && writer->writeBytes.load() == 0; }))
            << c.what << " " << writer->writePackets.load();
        for (uint32_t i = 0; i < toAll; ++i) {
            NET_HEADER h{};
            std::vector<uint8_t> got;
            ASSERT_TRUE(watcher.Receive(&h, &got)) << c.what;
            EXPECT_EQ(got, payload) << c.what;
        }
        const std::string toObserver = "CLI_DATA " + SRV + ">1 " + std::string(payload.begin(), payload.end());
        ASSERT_TRUE(Until([&] { return observer->api.Count(toObserver) == static_cast<int>(toAll); })) << c.what;
        const std::string closed = "SRV_CLOSED " + std::to_string(stuck.id);
        ASSERT_TRUE(Until([&] { return server->api.Has(closed); })) << c.what;
        EXPECT_TRUE(stuck.ClosedByServer()) << c.what;
        watcher.Send(watcher.id, 1, NET_MSGTYPE_CUSTOMDATA, Bytes("on"));
        ASSERT_TRUE(Until([&] {
            return observer->api.Has("CLI_DATA " + std::to_string(watcher.id) + ">1 on");
        })) << c.what;
    }
    ASSERT_TRUE(Until([&] { return Users() == 2; }));  // the watchers are gone
    // The last packet to the observer counts until its writer has sent it, after the observer
    // may have read it.
    EXPECT_TRUE(Meanwhile([&] {
        return server->driver->writePackets.load() == 0 && server->driver->writeBytes.load() == 0;
    })) << server->driver->writePackets.load() << " " << server->driver->writeBytes.load();
}

// A peer that reads nothing and floods as well: once it is given up, its reader, held back as it
// is, stops at once, and what the peer sent beyond what already waited is never handled.
TEST_F(Hostile, APeerGivenUpForWhatWaitsForItIsReadNoFurther) {
    Peer stuck(server->Port());
    ASSERT_TRUE(stuck.Logon("stu"));
    NET_USER* user = NETUSR_FindUserById(server->driver, stuck.id);
    ASSERT_NE(user, nullptr);
    NETDRV_Signal(user->writer, NETDRV_SIG_PAUSE);
    stuck.Raw(Peer::Burst(stuck.id, 1000, 4));
    ASSERT_TRUE(Meanwhile([&] { return user->reader->held.load(); }));
    const char* line = "Writer detected: too many packets waiting, STOP!";
    const uint8_t msg[8] = {};
    for (uint32_t i = 0; i <= uint32_t(NETDRV_WRITE_LIMIT_PACKETS) + uint32_t(NETDRV_WRITE_BATCH) && LogCount(line) == 0; ++i)
        ASSERT_EQ(KRNL_SendMessage(server->driver, NET_ID_SERVER, stuck.id, NET_MSGTYPE_CUSTOMDATA, msg, 8), 0);
    ASSERT_EQ(LogCount(line), 1);
    const std::string closed = "SRV_CLOSED " + std::to_string(stuck.id);
    ASSERT_TRUE(Until([&] { return server->api.Has(closed); }));
    const std::string data = "SRV_DATA " + std::to_string(stuck.id) + ">" + SRV + " ";
    EXPECT_EQ(server->api.Numbers(data), FromZero(NETDRV_READ_LIMIT_PACKETS));
}

// After a burst on many connections, the pools of their envelopes keep no more between them than
// the driver's cap, though each would keep more alone.
TEST_F(Kernel, AfterABurstOnManyConnectionsThePoolsKeepNoMoreThanTheCap) {
    Server(Times(), 32);
    const uint32_t connections = uint32_t(NETDRV_POOL_KEEP_ALL) / uint32_t(NETDRV_POOL_KEEP) + 4;
    std::vector<std::unique_ptr<Peer>> peers;
    for (uint32_t i = 0; i < connections; ++i) {
        peers.push_back(std::make_unique<Peer>(server->Port()));
        ASSERT_TRUE(peers.back()->Logon("bur"));
        peers.back()->Raw(Peer::Burst(peers.back()->id, NETDRV_POOL_KEEP * 2, 4));
    }
    for (auto& p : peers) {
        const std::string data = "SRV_DATA " + std::to_string(p->id) + ">" + SRV + " ";
        ASSERT_TRUE(Until([&] { return server->api.Numbers(data).size() == NETDRV_POOL_KEEP * 2; }));
    }
    EXPECT_EQ(server->driver->kept.kept.load(), uint32_t(NETDRV_POOL_KEEP_ALL));
}

// When what waits to be written to all connections together passes the server's bound, the
// connection that holds the largest share is given up, not the one the packet is for: a station
// with little waiting keeps getting its messages. The writers are paused as above.
TEST_F(Kernel, WhenAllConnectionsTogetherHoldTooMuchTheLargestHolderIsGivenUp) {
    Server(Times(), 16);
    std::vector<std::unique_ptr<Peer>> peers;
    std::vector<NET_CONDATA*> writers;
    PausedPeers(5, peers, writers);
    if (HasFatalFailure()) return;
    // The first holds the most; the writers may each have sent a batch before their pause came.
    const uint32_t fill[4] = {NETDRV_WRITE_LIMIT_PACKETS - 8, NETDRV_WRITE_LIMIT_PACKETS - 150,
                              NETDRV_WRITE_LIMIT_PACKETS - 150, NETDRV_WRITE_LIMIT_PACKETS - 150};
    ASSERT_GT(NETDRV_WRITE_LIMIT_PACKETS - 8 - NETDRV_WRITE_BATCH, NETDRV_WRITE_LIMIT_PACKETS - 150);
    const uint8_t msg[8] = {};
    for (int i = 0; i < 4; ++i)
        for (uint32_t k = 0; k < fill[i]; ++k)
            ASSERT_EQ(KRNL_SendMessage(server->driver, NET_ID_SERVER, peers[i]->id, NET_MSGTYPE_CUSTOMDATA, msg, 8), 0);
    const char* line = "Writer detected: most packets waiting of all connections, STOP!";
    EXPECT_EQ(LogCount(line), 0);
    uint32_t little = 0;
    while (LogCount(line) == 0 && little < NETDRV_WRITE_ALL_PACKETS) {
        ASSERT_EQ(KRNL_SendMessage(server->driver, NET_ID_SERVER, peers[4]->id, NET_MSGTYPE_CUSTOMDATA, msg, 8), 0);
        ++little;
    }
    ASSERT_EQ(LogCount(line), 1);
    EXPECT_LT(little, NETDRV_WRITE_LIMIT_PACKETS - 150);
    EXPECT_LE(server->driver->writePackets.load(), uint32_t(NETDRV_WRITE_ALL_PACKETS));
    EXPECT_TRUE(writers[0]->cut.load());
    for (int i = 1; i < 5; ++i) EXPECT_FALSE(writers[i]->cut.load()) << i;
    // The small holder keeps getting its messages.
    ASSERT_EQ(KRNL_SendMessage(server->driver, NET_ID_SERVER, peers[4]->id, NET_MSGTYPE_CUSTOMDATA, msg, 8), 0);
    EXPECT_EQ(writers[4]->writePackets.load(), little + 1);
    const std::string closed = "SRV_CLOSED " + std::to_string(peers[0]->id);
    ASSERT_TRUE(Until([&] { return server->api.Has(closed); }));
    EXPECT_TRUE(peers[0]->ClosedByServer());
    EXPECT_EQ(Users(), 4);
    EXPECT_EQ(LogCount("Writer detected: too many packets waiting, STOP!"), 0);
}

// When the read queue holds as much as it may for all connections together, a connection with
// packets waiting is held back until the game thread has taken one of them, while one with none
// still gets its next packet in; once the game thread takes, everything arrives.
TEST_F(Kernel, WhenTheReadQueueIsFullForAllAConnectionWithPacketsWaitingIsHeldBack) {
    Server(Times(), 16);
    const uint32_t floods = uint32_t(NETDRV_READ_ALL_PACKETS) / uint32_t(NETDRV_READ_LIMIT_PACKETS) + 1;
    const uint32_t each = NETDRV_READ_LIMIT_PACKETS + 44;
    std::vector<std::unique_ptr<Peer>> peers;
    std::vector<NET_CONDATA*> readers;
    for (uint32_t i = 0; i <= floods; ++i) {
        peers.push_back(std::make_unique<Peer>(server->Port()));
        ASSERT_TRUE(peers.back()->Logon("flo"));
        readers.push_back(NETUSR_FindUserById(server->driver, peers.back()->id)->reader);
    }
    for (uint32_t i = 0; i < floods; ++i) peers[i]->Raw(Peer::Burst(peers[i]->id, each, 4));
    MTX_QLIST* queue = server->driver->readQueue;
    int32_t most = 0;
    ASSERT_TRUE(Meanwhile([&] {
        most = std::max(most, MTX_QLIST_Count(queue));
        for (uint32_t i = 0; i < floods; ++i)
            if (!readers[i]->held.load()) return false;
        return true;
    }));
    most = std::max(most, MTX_QLIST_Count(queue));
    // Readers that look at the same moment may each pass the bound by their packet.
    EXPECT_LE(most, static_cast<int32_t>(NETDRV_READ_ALL_PACKETS + floods));
    EXPECT_GE(most, static_cast<int32_t>(NETDRV_READ_ALL_PACKETS));
    Peer& late = *peers[floods];
    late.Send(late.id, NET_ID_SERVER, NET_MSGTYPE_CUSTOMDATA, Bytes("late"));
    ASSERT_TRUE(Meanwhile([&] { return readers[floods]->waitingPackets.load() == 1; }));

    ASSERT_TRUE(Until([&] { return server->api.Has("SRV_DATA " + std::to_string(late.id) + ">" + SRV + " late"); }));
    for (uint32_t i = 0; i < floods; ++i) {
        const std::string data = "SRV_DATA " + std::to_string(peers[i]->id) + ">" + SRV + " ";
        ASSERT_TRUE(Until([&] { return server->api.Numbers(data).size() == each; })) << i;
        EXPECT_EQ(server->api.Numbers(data), FromZero(each)) << i;
    }
    EXPECT_EQ(server->driver->readPackets.load(), 0u);
    EXPECT_EQ(LogCount("STOP!"), 0);
    EXPECT_EQ(Users(), static_cast<int>(floods) + 1);
}

// ---- many stations coming and going at once ----

TEST_F(Kernel, ConnectAndDisconnectWhileOthersArrive) {
    // The logon check removes a connection that is not logged on when it comes, honest or not: a
    // short one could take an honest station whose request waits behind the churn's on a busy
    // machine. The churn's connections that never logged on are checked once it has ended. The
    // churn comes from an address of its own: one address's burst past its bounds may push out
    // that address's own newest connections.
    Server(Times(), 64);
    std::atomic<bool> done{false};
    uint16_t port = server->Port();
    std::thread churn([&] {
        for (int i = 0; i < 40; ++i) {
            Peer p(port, false, 2);
            if (!p.connected) continue;
            if (i % 3 != 0) p.SendLogon("churn");
            if (i % 2 == 0) p.Send(NET_ID_NONE, NET_USR_ALL, NET_MSGTYPE_CUSTOMDATA, Bytes("noise"));
            std::this_thread::sleep_for(std::chrono::milliseconds(i % 4));
        }
        done = true;
    });
    Station* a = Client("anna");
    Station* b = Client("bert");
    ASSERT_TRUE(Until([&] { return done.load(); }));
    churn.join();
    ASSERT_TRUE(UntilWithLogonChecks([&] { return Users() == 2; })) << Users() << " users\n" << LastLines(12);
    b->api.PostData(b->Id(), NET_USR_ALL, "still", 5);
    EXPECT_TRUE(Until([&] { return a->api.Has("CLI_DATA " + std::to_string(b->Id()) + ">" + std::to_string(a->Id()) + " still"); }));
}

// ---- a flood of connections ----

// The number of connections the system holds for the listening socket until they are accepted.
uint32_t AcceptQueueLength(plat::Socket listener) {
    tcp_info info{};
    socklen_t len = sizeof(info);
    if (getsockopt(listener, IPPROTO_TCP, TCP_INFO, &info, &len) != 0) return 0;
    return info.tcpi_unacked;  // for a listening socket: the connections waiting for accept
}

// Starts a connect from 127.0.0.host and leaves it to finish in the background.
plat::Socket StartConnect(uint16_t port, uint8_t host = 1) {
    plat::Socket s = plat::SockCreate();
    if (host != 1) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(0x7F000000u | host);
        EXPECT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof(local)), 0);
    }
    const uint8_t lo[4] = {127, 0, 0, 1};
    plat::SockConnect(s, lo, port, 0);  // no wait: the handshake goes on without us
    return s;
}

TEST(KernelAccept, OnePassTakesEveryWaitingConnection) {
    LOGSYS* log = LOG_Create(0, 0, nullptr);
    NET_DRIVER driver{};
    driver.mode = NETDRV_SERVER;
    driver.netLog = log;
    driver.readQueue = MTX_QLIST_Create();
    driver.listener = NET_Listen(0, log);
    ASSERT_NE(driver.listener, nullptr);
    const uint32_t burst = 40;  // far more than a handful: the listen queue holds them all
    std::vector<plat::Socket> peers;
    // From eight addresses, each within the notices one address may have waiting.
    for (uint32_t i = 0; i < burst; ++i) peers.push_back(StartConnect(driver.listener->port, uint8_t(1 + i % 8)));
    for (int i = 0; i < 5000 && AcceptQueueLength(driver.listener->socket) < burst; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(AcceptQueueLength(driver.listener->socket), burst);
    EXPECT_EQ(NETDRV_ServerLookForNewConnection(&driver, 0), static_cast<int16_t>(burst));
    EXPECT_EQ(MTX_QLIST_Count(driver.readQueue), static_cast<int32_t>(burst));
    EXPECT_EQ(NETDRV_ServerLookForNewConnection(&driver, 0), 0);
    while (void* p = MTX_QLIST_Get(driver.readQueue, nullptr)) {
        NET_ENVELOPE* e = static_cast<NET_ENVELOPE*>(p);
        EXPECT_EQ(e->header.type, NET_MSGTYPE_NEWCONNECTION);
        NET_Close(e->connection);
        NET_FreePacket(e);
    }
    for (plat::Socket s : peers) plat::SockClose(s);
    NET_Close(driver.listener);
    MTX_QLIST_Destroy(driver.readQueue, 0);
    // Its connection lines are counted against its log: they go with it.
    NETLINES_Forget(&driver.netLog);
    LOG_Destroy(log);
}

// A station's logon request leaves as soon as its connection stands, before its own threads are
// set up: however slowly they start, the server never takes it for a connection that sends nothing.
TEST_F(Kernel, TheLogonRequestLeavesBeforeTheStationsThreadsAreSetUp) {
    NET_CONNECTION* listener = NET_Listen(0, nullptr);
    ASSERT_NE(listener, nullptr);
    Station* c = Add(NETDRV_CLIENT, Times(), 8);
    // Setting the connection up waits for the station's user list, which the test holds.
    MUTX_Lock(c->driver->users->mutex, -1);
    std::thread logon([&] { c->user = SendLogonRequest(c->driver, "early", "", listener->port, 127, 0, 0, 1); });
    NET_CONNECTION* conn = NET_Accept(listener, kPatience, nullptr);
    EXPECT_NE(conn, nullptr);
    uint8_t head[uint32_t(NET_HEADER_SIZE) + uint32_t(NET_LOGON_SIZE)];
    int got = 0;
    EXPECT_TRUE(conn && Meanwhile([&] { return (got = plat::SockPeek(conn->socket, head, sizeof head)) == int(sizeof head); }));
    EXPECT_EQ(NETUSR_ClassifyFirstBytes(head, got), NETUSR_WAIT_LOGON);
    MUTX_Release(c->driver->users->mutex);
    logon.join();
    EXPECT_NE(c->user, nullptr);
    if (conn) NET_Close(conn);
    NET_Close(listener);
}

TEST_F(Kernel, HonestStationsLogOnThroughAFloodOfSilentConnects) {
    Times t;
    t.v[NETDRV_T_SERVERSLEEP] = 100;  // the game's pace of the server thread
    t.v[NETDRV_T_ACCEPTWAIT] = 500;
    Server(t, 128);
    std::vector<plat::Socket> silent;
    for (int i = 0; i < 60; ++i) silent.push_back(StartConnect(server->Port()));
    std::vector<std::unique_ptr<Peer>> honest;
    for (int i = 0; i < 6; ++i) {
        honest.push_back(std::make_unique<Peer>(server->Port()));  // the game's 5-second connect time-out
        ASSERT_TRUE(honest.back()->connected) << i;
        // The server first sets up every silent connection that came before (two threads each).
        ASSERT_TRUE(honest.back()->Logon("honest")) << i;
    }
    // The logon check drops every silent one; the honest stay. It comes once they are in: a
    // short one could take an honest station whose request waits behind the flood on a busy
    // machine, as it takes any connection not logged on when it comes.
    ASSERT_TRUE(UntilWithLogonChecks([&] { return Users() == 6; })) << Users();
    size_t closed = 0;
    EXPECT_TRUE(Until(
        [&] {
            for (plat::Socket& s : silent) {
                uint8_t b[64];
                if (s == plat::INVALID_SOCK || plat::SockWaitReadable(s, 0) != 1) continue;
                if (plat::SockRecv(s, b, sizeof(b)) <= 0) ++closed;
                plat::SockClose(s);
                s = plat::INVALID_SOCK;
            }
            return closed == silent.size();
        },
        kPatience))
        << closed << " of " << silent.size() << " silent connections closed";
    for (plat::Socket s : silent)
        if (s != plat::INVALID_SOCK) plat::SockClose(s);
    std::vector<uint32_t> ids;
    for (auto& p : honest) ids.push_back(p->id);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
}

int TaskCount() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

TEST_F(Kernel, AFullTableRefusesAConnectionBeforeItsThreadsStart) {
    Times t;
    t.v[NETDRV_T_LOGONCHECK] = 120000;
    Server(t, 4);
    std::vector<std::unique_ptr<Peer>> users;
    for (int i = 0; i < 4; ++i) {
        users.push_back(std::make_unique<Peer>(server->Port()));
        ASSERT_TRUE(users.back()->Logon("full")) << i;
    }
    const int readers = LogCount("Reader thread: running."), writers = LogCount("Writer thread: running.");
    ASSERT_EQ(readers, 4);
    for (int i = 0; i < 5; ++i) {
        Peer extra(server->Port());
        EXPECT_TRUE(extra.ClosedByServer()) << i;
    }
    EXPECT_EQ(LogCount("InitUser: user list full."), 5);
    EXPECT_EQ(LogCount("Reader thread: running."), readers);  // not one thread for the refused
    EXPECT_EQ(LogCount("Writer thread: running."), writers);
    EXPECT_EQ(LogCount("KRNL_InitUser: Dropping oldest connection without logon."), 0);  // logged-on users stay
    EXPECT_EQ(Users(), 4);
    users[0]->Send(users[0]->id, users[3]->id, NET_MSGTYPE_CUSTOMDATA, Bytes("still"));
    NET_HEADER h{};
    std::vector<uint8_t> payload;
    ASSERT_TRUE(Until([&] { return plat::SockWaitReadable(users[3]->s, 0) == 1; }));
    ASSERT_TRUE(users[3]->Receive(&h, &payload));
    EXPECT_EQ(payload, Bytes("still"));
}

TEST_F(Kernel, AConnectionToAFullTableTakesThePlaceOfTheOldestThatSentNothing) {
    // The honest station's logon waits in the read queue behind the notices of silent connects
    // that fill the table, as behind a busy game thread: it is the oldest connection without
    // logon, but it has sent its request, so the oldest silent one makes way.
    Times t;
    t.v[NETDRV_T_LOGONCHECK] = 120000;
    Server(t, 4);
    Peer honest(server->Port());
    ASSERT_TRUE(Until([&] { return Users() == 1; }));
    // Three from one address, the last from another: the address that holds the most makes way.
    std::vector<std::unique_ptr<Peer>> silent;
    for (int i = 0; i < 4; ++i) silent.push_back(std::make_unique<Peer>(server->Port(), true, uint8_t(i < 3 ? 2 : 3)));
    ASSERT_TRUE(WithoutSteps([&] { return MTX_QLIST_Count(server->driver->readQueue) == 4; }));
    honest.SendLogon("honest");
    // A reader counts a packet as it arrives and queues it after: wait for both.
    ASSERT_TRUE(WithoutSteps([&] {
        return PacketsRead(server->driver) == 1 && MTX_QLIST_Count(server->driver->readQueue) == 5;
    }));
    NET_HEADER h{};
    std::vector<uint8_t> payload;
    ASSERT_TRUE(Until([&] { return plat::SockWaitReadable(honest.s, 0) == 1; }));
    ASSERT_TRUE(honest.Receive(&h, &payload));
    EXPECT_EQ(h.type, NET_MSGTYPE_LOGONACCEPTED);
    EXPECT_EQ(h.to, 1u);
    EXPECT_EQ(LogCount("KRNL_InitUser: Dropping oldest connection without logon."), 1);
    EXPECT_TRUE(silent[0]->ClosedByServer());
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(silent[i]->Silent()) << i;  // the later ones stay
    EXPECT_EQ(Users(), 4);
    EXPECT_EQ(LogCount("InitUser: user list full."), 0);
}

TEST_F(Kernel, ConnectionsWithoutLogonAreBoundedAndAnHonestLogonStillGetsIn) {
    Times t;
    t.v[NETDRV_T_LOGONCHECK] = 120000;  // only the bound removes them here
    Server(t, 128);
    const int base = TaskCount();
    const int extra = 8;
    std::vector<std::unique_ptr<Peer>> silent;
    // From eight addresses, each within its own bound.
    for (int i = 0; i < NETUSR_MAX_WAITING + extra; ++i) {
        silent.push_back(std::make_unique<Peer>(server->Port(), true, uint8_t(2 + i % 8)));
        ASSERT_TRUE(Until([&] { return LogCount("InitUser: New user ready.") + LogCount("connection refused.") == i + 1; }))
            << i;
    }
    EXPECT_EQ(Users(), NETUSR_MAX_WAITING);
    // Each address holds as many as the others: the newest, holding nothing yet, are refused.
    EXPECT_EQ(LogCount("KRNL_InitUser: No connection without logon gives way, connection refused."), extra);
    for (int i = 0; i < extra; ++i) ASSERT_TRUE(silent[NETUSR_MAX_WAITING + i]->ClosedByServer()) << i;
    for (int i = 0; i < NETUSR_MAX_WAITING; ++i) EXPECT_TRUE(plat::SockWaitReadable(silent[i]->s, 0) == 0) << i;
    // Two threads for each connection kept, none left of those given up.
    EXPECT_EQ(LogCount("Reader thread: running.") - LogCount("Reader thread: exiting..."), NETUSR_MAX_WAITING);
    EXPECT_TRUE(Until([&] { return TaskCount() == base + 2 * NETUSR_MAX_WAITING; })) << TaskCount() - base;
    Peer honest(server->Port());
    ASSERT_TRUE(honest.Logon("honest"));
    EXPECT_EQ(honest.id, 1u);
    EXPECT_TRUE(silent[0]->ClosedByServer());  // the oldest made room for the honest one
    EXPECT_EQ(Users(), NETUSR_MAX_WAITING);
}

TEST_F(Kernel, ConnectionsWaitInTheListenQueueWhileTheGameThreadIsBehind) {
    Times t;
    t.v[NETDRV_T_LOGONCHECK] = 120000;
    Server(t, 128);
    const int extra = 16;
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < NETUSR_MAX_WAITING + extra; ++i)  // from eight addresses, each within its own bound
        peers.push_back(std::make_unique<Peer>(server->Port(), true, uint8_t(2 + i % 8)));
    plat::Socket listener = server->driver->listener->socket;
    auto held = [&] {
        return MTX_QLIST_Count(server->driver->readQueue) == NETUSR_MAX_WAITING &&
               AcceptQueueLength(listener) == static_cast<uint32_t>(extra);
    };
    ASSERT_TRUE(WithoutSteps(held)) << MTX_QLIST_Count(server->driver->readQueue) << " queued, "
                                    << AcceptQueueLength(listener) << " in the listen queue";
    WithoutSteps([] { return false; }, 60);
    EXPECT_TRUE(held());  // the server thread goes on without taking more
    // Once the game thread sets them up, the rest are taken; the bound on connections without
    // logon then gives up the oldest.
    ASSERT_TRUE(Until([&] {
        return LogCount("InitUser: New user ready.") + LogCount("connection refused.") == NETUSR_MAX_WAITING + extra;
    }));
    EXPECT_EQ(AcceptQueueLength(listener), 0u);
    EXPECT_EQ(Users(), NETUSR_MAX_WAITING);
}

TEST_F(Kernel, WhileTheGameThreadIsBehindAConnectionThatSentNothingIsRefusedWithoutAThread) {
    Times t;
    t.v[NETDRV_T_LOGONCHECK] = 120000;
    Server(t, 4);
    std::vector<std::unique_ptr<Peer>> silent;
    // Every address holds one connection, so of the silent ones the incoming one goes first.
    for (int i = 0; i < 4; ++i) silent.push_back(std::make_unique<Peer>(server->Port(), true, uint8_t(10 + i)));
    ASSERT_TRUE(Until([&] { return Users() == 4; }));  // the table is full of connections without logon
    // Behind the honest station's connect come more silent ones than the game thread is let fall
    // behind by.
    Peer honest(server->Port());
    honest.SendLogon("honest");
    ASSERT_TRUE(WithoutSteps([&] { return MTX_QLIST_Count(server->driver->readQueue) == 1; }));
    const int later = NETUSR_BEHIND + 8;
    // From eight addresses, each within the notices one address may have waiting.
    for (int i = 0; i < later; ++i) silent.push_back(std::make_unique<Peer>(server->Port(), true, uint8_t(2 + i % 8)));
    ASSERT_TRUE(WithoutSteps([&] { return MTX_QLIST_Count(server->driver->readQueue) == 1 + later; }));
    const int readers = LogCount("Reader thread: running.");
    // The honest station has sent its request: it is set up, though the game thread is behind.
    ASSERT_EQ(KRNL_Step(server->driver, 1), 1);
    EXPECT_EQ(LogCount("Reader thread: running."), readers + 1);
    ASSERT_TRUE(WithoutSteps([&] { return PacketsRead(server->driver) == 1; }));
    // Of the silent ones, those taken while the game thread is still behind are refused at once.
    NET_HEADER h{};
    std::vector<uint8_t> payload;
    ASSERT_TRUE(Until([&] { return plat::SockWaitReadable(honest.s, 0) == 1; }));
    ASSERT_TRUE(honest.Receive(&h, &payload));
    EXPECT_EQ(h.type, NET_MSGTYPE_LOGONACCEPTED);
    EXPECT_EQ(LogCount("KRNL_InitUser: Silent connection refused."), later - NETUSR_BEHIND);
    // The rest are refused too: of their class the incoming one goes first.
    EXPECT_EQ(LogCount("KRNL_InitUser: No connection without logon gives way, connection refused."), NETUSR_BEHIND);
    EXPECT_EQ(LogCount("Reader thread: running."), readers + 1);
    for (int i = 4; i < 4 + later - NETUSR_BEHIND; ++i) EXPECT_TRUE(silent[i]->ClosedByServer()) << i;
    EXPECT_EQ(Users(), 4);
}

// ---- connections without logon: which one gives way ----

TEST_F(Kernel, ConnectionsThatSentSomethingElseGiveWayFirstAndALogonUnderWayNever) {
    // The table is full of connections without logon, in this order: one that sent nothing, one
    // whose logon request waits behind the game thread, one that sent a keep-alive the server has
    // handled and two whose keep-alives wait. Then five more connect.
    Times t;
    t.v[NETDRV_T_LOGONCHECK] = 120000;
    Server(t, 5);
    std::vector<std::unique_ptr<Peer>> p;
    for (int i = 0; i < 5; ++i) p.push_back(std::make_unique<Peer>(server->Port()));
    Peer& quiet = *p[0];
    Peer& honest = *p[1];
    Peer& handled = *p[2];
    ASSERT_TRUE(Until([&] { return Users() == 5; }));
    handled.Send(NET_ID_NONE, NET_ID_SERVER, NET_MSGTYPE_STAYINGALIVE, {0, 0});
    ASSERT_TRUE(Until([] { return LogCount("message before logon refused") == 1; }));
    std::vector<std::unique_ptr<Peer>> later;  // each from an address of its own
    for (int i = 0; i < 5; ++i) later.push_back(std::make_unique<Peer>(server->Port(), true, uint8_t(2 + i)));
    ASSERT_TRUE(WithoutSteps([&] { return MTX_QLIST_Count(server->driver->readQueue) == 5; }));
    honest.SendLogon("honest");
    p[3]->Send(NET_ID_NONE, NET_ID_SERVER, NET_MSGTYPE_STAYINGALIVE, {0, 0});
    p[4]->Send(NET_ID_NONE, NET_ID_SERVER, NET_MSGTYPE_STAYINGALIVE, {0, 0});
    ASSERT_TRUE(WithoutSteps([&] {
        return PacketsRead(server->driver) == 4 && MTX_QLIST_Count(server->driver->readQueue) == 8;
    }));
    // Each new connection takes a place: first those that sent something other than a logon
    // request, oldest first, then the oldest that sent nothing; once every address holds one, the
    // new one itself is refused.
    Peer* expected[5] = {&handled, p[3].get(), p[4].get(), &quiet, later[4].get()};
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(KRNL_Step(server->driver, 1), 1) << i;
        EXPECT_TRUE(ClosedWithoutSteps(*expected[i])) << i;
        for (int k = i + 1; k < 5; ++k) EXPECT_TRUE(Open(*expected[k])) << i << " " << k;
    }
    EXPECT_TRUE(Open(honest));
    EXPECT_EQ(LogCount("KRNL_InitUser: Dropping oldest connection without logon."), 4);
    uint32_t id = 0;
    ASSERT_TRUE(Accepted(honest, &id));
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(Users(), 5);
}

TEST_F(Kernel, WhenEveryWaitingLogonIsUnderWayTheNewConnectionIsRefused) {
    // As many connections without logon as are kept, in a table with room for more; then every
    // one's logon request waits behind the next connection's notice.
    Times t;
    t.v[NETDRV_T_LOGONCHECK] = 120000;
    Server(t, 2 * NETUSR_MAX_WAITING);
    std::vector<std::unique_ptr<Peer>> p;
    for (int i = 0; i < NETUSR_MAX_WAITING; ++i)  // from eight addresses, each within its own bound
        p.push_back(std::make_unique<Peer>(server->Port(), true, uint8_t(2 + i % 8)));
    ASSERT_TRUE(Until([&] { return Users() == NETUSR_MAX_WAITING; }));
    Peer extra(server->Port());
    ASSERT_TRUE(WithoutSteps([&] { return MTX_QLIST_Count(server->driver->readQueue) == 1; }));
    for (auto& peer : p) peer->SendLogon("under way");
    ASSERT_TRUE(WithoutSteps([&] {
        return PacketsRead(server->driver) == static_cast<uint32_t>(NETUSR_MAX_WAITING) &&
               MTX_QLIST_Count(server->driver->readQueue) == 1 + NETUSR_MAX_WAITING;
    }));
    const int readers = LogCount("Reader thread: running.");
    ASSERT_EQ(KRNL_Step(server->driver, 1), 1);
    EXPECT_TRUE(ClosedWithoutSteps(extra));
    EXPECT_EQ(LogCount("KRNL_InitUser: No connection without logon gives way, connection refused."), 1);
    EXPECT_EQ(LogCount("Reader thread: running."), readers);
    std::vector<uint32_t> ids;
    for (auto& peer : p) {
        uint32_t id = 0;
        ASSERT_TRUE(Accepted(*peer, &id));
        ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    for (int i = 0; i < NETUSR_MAX_WAITING; ++i) EXPECT_EQ(ids[i], static_cast<uint32_t>(i + 1));
    EXPECT_EQ(Users(), NETUSR_MAX_WAITING);
}

TEST_F(Kernel, ANewConnectionWhoseFirstPacketIsNoLogonRequestIsRefusedWithoutAThread) {
    Times t;
    t.v[NETDRV_T_LOGONCHECK] = 120000;
    Server(t, 4);
    std::vector<std::unique_ptr<Peer>> silent;
    for (int i = 0; i < 4; ++i) silent.push_back(std::make_unique<Peer>(server->Port()));
    ASSERT_TRUE(Until([&] { return Users() == 4; }));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool refused;
    };
    // A logon request's header but for its first word.
    std::vector<uint8_t> foreign = Peer::Packet(NET_ID_NONE, NET_ID_SERVER, NET_MSGTYPE_LOGMEON, LogonPayload("x"));
    foreign[0] ^= 0xFF;
    const Case cases[] = {
        {"keep-alive", Peer::Packet(NET_ID_NONE, NET_ID_SERVER, NET_MSGTYPE_STAYINGALIVE, {0, 0}), true},
        {"data", Peer::Packet(NET_ID_NONE, NET_USR_ALL, NET_MSGTYPE_CUSTOMDATA, Bytes("early")), true},
        {"foreign", foreign, true},
        {"logon request", Peer::Packet(NET_ID_NONE, NET_ID_SERVER, NET_MSGTYPE_LOGMEON, LogonPayload("late")), false},
    };
    int refused = 0;
    for (const Case& c : cases) {
        Peer peer(server->Port());
        peer.Raw(c.bytes);  // over loopback it is there before the server thread has taken the connection
        ASSERT_TRUE(WithoutSteps([&] { return MTX_QLIST_Count(server->driver->readQueue) == 1; })) << c.what;
        const int readers = LogCount("Reader thread: running.");
        ASSERT_EQ(KRNL_Step(server->driver, 1), 1) << c.what;
        if (c.refused) {
            ++refused;
            EXPECT_TRUE(ClosedWithoutSteps(peer)) << c.what;
            EXPECT_EQ(LogCount("Reader thread: running."), readers) << c.what;
            EXPECT_EQ(LogCount("KRNL_InitUser: Connection without logon request refused."), refused) << c.what;
        } else {
            EXPECT_TRUE(Accepted(peer)) << c.what;
            EXPECT_TRUE(silent[0]->ClosedByServer()) << c.what;  // it took the oldest silent one's place
        }
    }
    EXPECT_EQ(LogCount("KRNL_InitUser: Connection without logon request refused."), 3);
    for (size_t i = 1; i < silent.size(); ++i) EXPECT_TRUE(Open(*silent[i])) << i;
}

// ---- logged on but not taking part ----

// Moves a logged-on user's last packet (and unless told otherwise its logon) back by the seconds.
void Backdate(NET_DRIVER* driver, uint32_t id, int32_t seconds, bool logon = true) {
    NET_USER* u = NETUSR_FindUserById(driver, id);
    ASSERT_NE(u, nullptr) << id;
    MUTX_Lock(u->reader->mutex, -1);
    u->reader->lastMoved.AddSeconds(-seconds);
    MUTX_Release(u->reader->mutex);
    MUTX_Lock(u->mutex, -1);
    if (logon) {
        u->loggedOn.AddSeconds(-seconds);
        u->loggedOnTick -= uint32_t(seconds) * 1000u;
    }
    MUTX_Release(u->mutex);
    if (logon) {
        // Its logon answer left as long ago.
        MUTX_Lock(u->writer->mutex, -1);
        u->writer->firstTick -= uint32_t(seconds) * 1000u;
        MUTX_Release(u->writer->mutex);
    }
}

TEST_F(Kernel, IdleLogonsAreBoundedInAllAndPerAddressAndAPlayerIsNeverPushedOut) {
    Times t;
    t.v[NETDRV_T_LOGONCHECK] = 120000;
    Server(t, 256);
    server->api.allInGame = false;
    // The player logged on first and has been idle longest.
    Peer player(server->Port());
    ASSERT_TRUE(player.Logon("player"));
    server->api.inGame.push_back(player.id);
    Backdate(server->driver, player.id, 600);
    auto gaveWay = [] { return LogCount("Idle user"); };
    std::vector<std::unique_ptr<Peer>> idle;
    auto logon = [&](uint8_t host) {
        idle.push_back(std::make_unique<Peer>(server->Port(), true, host));
        return idle.back()->Logon("idle");
    };
    // From one address: up to the bound they stay; each beyond it pushes one of them out.
    for (int i = 0; i < NETUSR_MAX_IDLE_PER_ADDRESS; ++i) ASSERT_TRUE(logon(1)) << i;
    EXPECT_EQ(gaveWay(), 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(logon(1)) << i;
        EXPECT_EQ(gaveWay(), i + 1);
    }
    EXPECT_EQ(Users(), 1 + NETUSR_MAX_IDLE_PER_ADDRESS);
    // From other addresses: up to the bound in all.
    const int others = NETUSR_MAX_IDLE - NETUSR_MAX_IDLE_PER_ADDRESS;
    for (int i = 0; i < others; ++i) ASSERT_TRUE(logon(static_cast<uint8_t>(2 + i % 4))) << i;
    EXPECT_EQ(gaveWay(), 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(logon(9)) << i;
        EXPECT_EQ(gaveWay(), 4 + i);
    }
    EXPECT_EQ(Users(), 1 + NETUSR_MAX_IDLE);
    EXPECT_EQ(LogCount("Reader thread: running.") - LogCount("Reader thread: exiting..."), 1 + NETUSR_MAX_IDLE);
    int closed = 0;
    for (auto& p : idle)
        if (!Open(*p)) ++closed;
    EXPECT_EQ(closed, 6);
    // The player is still there and hears the others.
    EXPECT_TRUE(Open(player));
    idle.back()->Send(idle.back()->id, player.id, NET_MSGTYPE_CUSTOMDATA, Bytes("still"));
    NET_HEADER h{};
    std::vector<uint8_t> payload;
    ASSERT_TRUE(Until([&] { return plat::SockWaitReadable(player.s, 0) == 1; }));
    ASSERT_TRUE(player.Receive(&h, &payload));
    EXPECT_EQ(payload, Bytes("still"));
}

TEST_F(Kernel, TheLogonIdleLongestGivesWayAndNoneKeepsAPlaceFromANewLogon) {
    struct Back {
        uint32_t id;
        int32_t seconds;
        bool logon;  // its logon is moved back too, not only its last packet
    };
    struct Case {
        const char* what;
        int logons;                    // before the new one, all from one address
        std::vector<uint32_t> places;  // none: every id is one
        std::vector<Back> backdate;
        uint32_t removed;              // a user removed before the new logon (0: none)
        uint32_t gone;                 // the user that gives way (0: none)
        uint32_t newId;                // the id the new logon gets
        uint32_t player = 0;           // a user that takes part (0: none)
        bool sameSecond = false;       // every user idle since one and the same second
        uint32_t asking = 0;           // a user whose request waits for its answer (0: none)
    };
    const Case cases[] = {
        // The bound from one address is reached: the one idle longest goes.
        {"idle longest", NETUSR_MAX_IDLE_PER_ADDRESS, {}, {{3, 30, true}}, 0, 3, 3},
        // Its request was read long ago, but its logon went through only lately.
        {"logged on lately", NETUSR_MAX_IDLE_PER_ADDRESS, {}, {{3, 300, false}, {5, 30, true}}, 0, 5, 5},
        // The next id is no place: of those holding one the one idle longest makes way.
        {"a place", 4, {1, 2, 3, 4}, {{3, 30, true}, {2, 10, true}}, 0, 3, 3},
        // The next id is a place: nobody goes.
        {"a place free", 4, {1, 2, 3, 4, 5}, {{3, 30, true}}, 0, 0, 5},
        // Only a higher place is held: giving it up would not give the new logon a place.
        {"a higher place", 6, {6}, {{6, 30, true}}, 5, 0, 5},
        // Idle since the same second: the one that connected first goes (the player is not one).
        {"equally idle", NETUSR_MAX_IDLE_PER_ADDRESS + 1, {}, {}, 0, 2, 2, 1, true},
        // At the bound from one address the one idle longest waits for its answer: the next goes.
        {"its request waits", NETUSR_MAX_IDLE_PER_ADDRESS, {}, {{3, 30, true}, {4, 20, true}}, 0, 4, 4, 0, false, 3},
    };
    for (const Case& c : cases) {
        Times t;
        t.v[NETDRV_T_LOGONCHECK] = 120000;
        Server(t, 64);
        server->api.allInGame = false;
        server->api.inGame.clear();
        if (c.player) server->api.inGame.push_back(c.player);
        server->api.places = c.places;
        std::vector<std::unique_ptr<Peer>> idle;
        for (int i = 0; i < c.logons; ++i) {
            idle.push_back(std::make_unique<Peer>(server->Port()));
            ASSERT_TRUE(idle.back()->Logon("idle")) << c.what << " " << i;
        }
        for (const Back& b : c.backdate) Backdate(server->driver, b.id, b.seconds, b.logon);
        if (c.sameSecond) {
            DATETIME then;
            then.SetNow();
            then.AddSeconds(-30);
            NETUSR_ForEach(server->driver->users, [&](NET_USER* u) {
                MUTX_Lock(u->reader->mutex, -1);
                u->reader->lastMoved = then;
                MUTX_Release(u->reader->mutex);
                MUTX_Lock(u->mutex, -1);
                u->loggedOn = then;
                MUTX_Release(u->mutex);
                return true;
            });
        }
        if (c.removed) {
            ASSERT_EQ(server->api.RemoveUser(c.removed), 0) << c.what;
            ASSERT_TRUE(idle[c.removed - 1]->ClosedByServer()) << c.what;
        }
        const int before = LogCount("Idle user");
        Peer next(server->Port());
        if (c.asking) {
            // Its request comes behind the new logon: it waits in the read queue when the logon is
            // handled.
            ASSERT_TRUE(Until([&] { return Users() == c.logons + 1; })) << c.what;
            const uint32_t read = PacketsRead(server->driver);
            next.SendLogon("next");
            ASSERT_TRUE(WithoutSteps([&] { return PacketsRead(server->driver) == read + 1; })) << c.what;
            idle[c.asking - 1]->Send(c.asking, NET_ID_SERVER, NET_MSGTYPE_CUSTOMDATA, Bytes("join"));
            ASSERT_TRUE(WithoutSteps([&] { return PacketsRead(server->driver) == read + 2; })) << c.what;
            Backdate(server->driver, c.asking, 60, false);  // idle longest all the same
            ASSERT_TRUE(Accepted(next, &next.id)) << c.what;
        } else {
            ASSERT_TRUE(next.Logon("next")) << c.what;
        }
        EXPECT_EQ(next.id, c.newId) << c.what;
        EXPECT_EQ(LogCount("Idle user"), before + (c.gone ? 1 : 0)) << c.what;
        for (size_t i = 0; i < idle.size(); ++i) {
            uint32_t id = static_cast<uint32_t>(i + 1);
            if (id == c.removed) continue;
            EXPECT_EQ(Open(*idle[i]), id != c.gone) << c.what << " " << id;
        }
        for (auto& s : owned) s->Remove();
        owned.clear();
        g_stations.clear();
    }
}

} // namespace
