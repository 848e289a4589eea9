// Who the server admits while peers flood it: connections without logon and logged-on users that
// do not take part are shared by address, a logon under way and a station in its join window stay,
// and a logon gets a place whenever one can be had. Then the bounds of the read and write queues
// that no other test reaches.
#include <gtest/gtest.h>

#include "libtest.h"
#include "nettest.h"

static auto* const env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

using namespace nettest;

namespace {

// ---- connections without logon: which one gives way ----

// What a connection has sent before the server looks at it.
enum class Sent { WHOLE, HEADER, PART, ALIVE, NOTHING };

std::vector<uint8_t> BytesOf(Sent s) {
    std::vector<uint8_t> logon = Peer::Packet(NET_ID_NONE, NET_ID_SERVER, NET_MSGTYPE_LOGMEON, LogonPayload("st"));
    switch (s) {
    case Sent::WHOLE: return logon;
    case Sent::HEADER: return std::vector<uint8_t>(logon.begin(), logon.begin() + NET_HEADER_SIZE);
    case Sent::PART: return std::vector<uint8_t>(logon.begin(), logon.begin() + 10);
    case Sent::ALIVE: return Peer::Packet(NET_ID_NONE, NET_ID_SERVER, NET_MSGTYPE_STAYINGALIVE, {0, 0});
    case Sent::NOTHING: break;
    }
    return {};
}

struct Conn {
    uint8_t host;  // 127.0.0.host
    Sent sent;
    bool going = false;  // its removal is queued
};

struct AdmissionCase {
    const char* name;
    std::vector<Conn> existing;  // in the order they connected
    Conn incoming;
    int givesWay;                // the existing one that gives way; -1: the incoming one is refused
    uint32_t users = 0;          // the server's table (0: as many as exist, so it is full)
};

// The server's game thread sets up each connection as it does for a new-connection notice
// (KRNL_InitUser), but nothing else runs on it: a logon request its reader has queued stays
// queued. The connections come through a listener of the test's own, so it is the test that
// decides when the kernel sees each one.
class Admission : public Kernel {
protected:
    void SetUp() override {
        Kernel::SetUp();
        listener = NET_Listen(0, nullptr);
        ASSERT_NE(listener, nullptr);
    }
    void TearDown() override {
        peers.clear();
        NET_Close(listener);
        Kernel::TearDown();
    }
    // Connects from the host; the accepted connection, whose peer has sent the bytes and whose
    // bytes the server can see, when `before` is set, before the kernel sets it up.
    NET_CONNECTION* Connect(uint8_t host, const std::vector<uint8_t>& before = {}) {
        peers.push_back(std::make_unique<Peer>(listener->port, true, host));
        NET_CONNECTION* c = NET_Accept(listener, kPatience, nullptr);
        EXPECT_NE(c, nullptr);
        if (c && !before.empty()) {
            peers.back()->Raw(before);
            uint8_t look[128];
            EXPECT_TRUE(WithoutSteps([&] {
                return plat::SockPeek(c->socket, look, sizeof(look)) == static_cast<int>(before.size());
            }));
        }
        return c;
    }
    NET_USER* UserOf(NET_CONNECTION* c) {
        NET_USER* found = nullptr;
        NETUSR_ForEach(server->driver->users, [&](NET_USER* u) {
            if (u->connection == c) found = u;
            return !found;
        });
        return found;
    }
    // Sets an existing connection up, then lets its peer send, and waits until the server's
    // reader has taken what it sent as far as it can.
    NET_USER* Existing(const Conn& c) {
        NET_CONNECTION* conn = Connect(c.host);
        EXPECT_EQ(KRNL_InitUser(server->driver, conn), 0);
        NET_USER* u = UserOf(conn);
        EXPECT_NE(u, nullptr);
        if (!u) return nullptr;
        std::vector<uint8_t> bytes = BytesOf(c.sent);
        peers.back()->Raw(bytes);
        NET_CONDATA* r = u->reader;
        EXPECT_TRUE(WithoutSteps([&] {
            switch (c.sent) {
            case Sent::WHOLE:
            case Sent::ALIVE: return r->handedOn.load() == 1;  // queued for the game thread
            default: return r->received.load() == bytes.size();
            }
        }));
        if (c.going) {
            EXPECT_EQ(KRNL_SendUsrRemoveMessage(server->driver, u), 0);
        }
        return u;
    }

    NET_CONNECTION* listener = nullptr;
    std::vector<std::unique_ptr<Peer>> peers;
};

TEST_F(Admission, TheAddressThatHoldsTheMostGivesWayItsWorstConnection) {
    using S = Sent;
    const AdmissionCase cases[] = {
        {"one address against many: the many give way, not the oldest",
         {{1, S::NOTHING}, {2, S::NOTHING}, {2, S::NOTHING}, {2, S::NOTHING}}, {3, S::NOTHING}, 1},
        {"one address against many: the one's keep-alive stays, the many's partial request goes",
         {{1, S::ALIVE}, {2, S::NOTHING}, {2, S::NOTHING}, {2, S::HEADER}}, {3, S::NOTHING}, 3},
        {"the incoming one's own address holds the most: of its class the incoming one goes first",
         {{1, S::NOTHING}, {2, S::NOTHING}, {2, S::NOTHING}, {3, S::NOTHING}}, {2, S::NOTHING}, -1},
        {"one whose removal is queued goes first, whatever its address holds and whatever it sent",
         {{1, S::WHOLE, true}, {2, S::NOTHING}, {2, S::NOTHING}, {2, S::NOTHING}}, {3, S::NOTHING}, 0},
        {"the incoming one's own address holds the most: a worse one of it goes",
         {{1, S::NOTHING}, {2, S::NOTHING}, {2, S::PART}, {3, S::NOTHING}}, {2, S::NOTHING}, 2},
        {"of one address: what is no logon request first",
         {{2, S::NOTHING}, {2, S::PART}, {2, S::ALIVE}, {2, S::HEADER}}, {3, S::WHOLE}, 2},
        {"of one address: part of a request before nothing, the oldest part first",
         {{2, S::NOTHING}, {2, S::HEADER}, {2, S::PART}, {2, S::WHOLE}}, {3, S::NOTHING}, 1},
        {"a whole request queued never gives way: a header is refused",
         {{2, S::WHOLE}, {2, S::WHOLE}, {2, S::WHOLE}, {2, S::WHOLE}}, {3, S::HEADER}, -1},
        {"a whole request unread in its socket is a logon under way: a silent one gives way to it",
         {{2, S::WHOLE}, {2, S::WHOLE}, {2, S::WHOLE}, {3, S::NOTHING}}, {4, S::WHOLE}, 3},
        {"between single connections part of a request goes before nothing, the incoming one too",
         {{2, S::WHOLE}, {2, S::WHOLE}, {2, S::WHOLE}, {3, S::NOTHING}}, {4, S::HEADER}, -1},
        {"part of a header is part of a request",
         {{2, S::WHOLE}, {2, S::WHOLE}, {2, S::WHOLE}, {3, S::NOTHING}}, {4, S::PART}, -1},
        {"an incoming keep-alive is refused, whoever holds the most",
         {{2, S::NOTHING}, {2, S::NOTHING}, {2, S::NOTHING}, {2, S::NOTHING}}, {3, S::ALIVE}, -1},
    };
    std::vector<AdmissionCase> all(std::begin(cases), std::end(cases));
    // One address at its own bound gives way to itself while the table has room.
    AdmissionCase bound{"one address at its bound, the table with room", {{1, S::ALIVE}, {2, S::NOTHING}},
                        {2, S::NOTHING}, 2, 2 * NETUSR_MAX_WAITING_PER_ADDRESS};
    bound.existing.push_back({2, S::HEADER});
    while (bound.existing.size() < size_t(NETUSR_MAX_WAITING_PER_ADDRESS) + 1) bound.existing.push_back({2, S::NOTHING});
    all.push_back(bound);
    // Within an address at its bound a silent newcomer may be a station whose request is on its
    // way: the address's oldest silent one, which has had its chance, goes; a newcomer that has
    // shown part of a request does not get that turn.
    AdmissionCase chance{"one address at its bound: its oldest silent one goes before a silent newcomer",
                         {{1, S::ALIVE}}, {2, S::NOTHING}, 1, 2 * NETUSR_MAX_WAITING_PER_ADDRESS};
    while (chance.existing.size() < size_t(NETUSR_MAX_WAITING_PER_ADDRESS) + 1) chance.existing.push_back({2, S::NOTHING});
    all.push_back(chance);
    AdmissionCase part = chance;
    part.name = "one address at its bound: a newcomer with part of a request goes before older silent ones";
    part.existing[1].sent = S::HEADER;
    part.incoming.sent = S::HEADER;
    part.givesWay = -1;
    all.push_back(part);

    Times t;
    t.v[NETDRV_T_LOGONCHECK] = 120000;  // only the bounds remove connections here
    for (const AdmissionCase& c : all) {
        SCOPED_TRACE(c.name);
        owned.clear();
        g_stations.clear();
        peers.clear();
        Server(t, c.users ? c.users : static_cast<uint32_t>(c.existing.size()));
        std::vector<NET_USER*> users;
        std::vector<uint32_t> serials;
        for (const Conn& e : c.existing) {
            users.push_back(Existing(e));
            ASSERT_NE(users.back(), nullptr);
            serials.push_back(users.back()->serial);
        }
        NET_CONNECTION* in = Connect(c.incoming.host, BytesOf(c.incoming.sent));
        const int before = Users();
        int16_t rc = KRNL_InitUser(server->driver, in);
        EXPECT_EQ(rc, c.givesWay < 0 ? -1 : 0);
        EXPECT_EQ(Users(), before);
        for (size_t i = 0; i < users.size(); ++i)
            EXPECT_EQ(NETUSR_IsSameUser(server->driver, users[i], serials[i]) != 0, static_cast<int>(i) != c.givesWay)
                << i;
    }
}

// A connection that has sent part of a logon request and no more is given up well before the
// logon check, whether its reader holds the part or it waits in the socket; one that has sent
// nothing waits for the logon check.
TEST_F(Kernel, PartOfALogonRequestHasAShortDeadline) {
    Times t;
    t.v[NETDRV_T_LOGONCHECK] = 120000;
    Server(t);
    // The parts are sent before the server sets the connections up, so they are there when its
    // deadline comes, however long that takes.
    Peer header(server->Port()), part(server->Port()), quiet(server->Port());
    std::vector<uint8_t> logon = Peer::Packet(NET_ID_NONE, NET_ID_SERVER, NET_MSGTYPE_LOGMEON, LogonPayload("st"));
    header.Raw(std::vector<uint8_t>(logon.begin(), logon.begin() + NET_HEADER_SIZE));
    part.Raw(std::vector<uint8_t>(logon.begin(), logon.begin() + 5));
    ASSERT_TRUE(Until([&] { return Users() == 3; }));
    ASSERT_TRUE(header.ClosedByServer());
    ASSERT_TRUE(part.ClosedByServer());
    EXPECT_EQ(LogCount("Part of a logon request only"), 2);
    EXPECT_TRUE(quiet.Silent());
    EXPECT_EQ(Users(), 1);
}

// ---- logged on, not yet taking part ----

// Whether the peer's connection is still in the server's list under the id.
bool Kept(Station* server, const Peer& p) { return NETUSR_FindUserById(server->driver, p.id) != nullptr; }

// A station that has logged on is not pushed out by another address's logon until the application
// has handled its first message, or its window has passed; after that it makes way for a new
// logon that would get no place. One place stays out of every window: a logon that gets no window
// finds it.
TEST_F(Kernel, AStationInItsJoinWindowIsNotPushedOutByAnotherAddresssLogon) {
    Server(Times(), 16);
    server->driver->joinWindow.store(kPatience);  // a window passes only when the test says so
    server->driver->requestWait.store(0);         // out of its window a station has had its time
    server->api.allInGame = false;
    server->api.places = {1, 2};
    Peer honest(server->Port(), true, 1);
    ASSERT_TRUE(honest.Logon("honest"));
    ASSERT_EQ(honest.id, 1u);
    Peer first(server->Port(), true, 2);
    ASSERT_TRUE(first.Logon("first"));
    EXPECT_EQ(first.id, 2u);  // the place out of every window
    Peer next(server->Port(), true, 3);
    ASSERT_TRUE(next.Logon("next"));
    EXPECT_EQ(next.id, 2u);
    EXPECT_TRUE(first.ClosedByServer());
    EXPECT_TRUE(Kept(server, honest));
    EXPECT_EQ(LogCount("Idle user 1 gives way"), 0);
    // Its first message is handled: its window is over.
    honest.Send(1, NET_ID_SERVER, NET_MSGTYPE_CUSTOMDATA, Bytes("join"));
    ASSERT_TRUE(Until([&] { return server->api.Has("SRV_DATA 1>" + SRV + " join"); }));
    server->api.inGame = {2};
    Peer second(server->Port(), true, 2);
    ASSERT_TRUE(second.Logon("second"));
    EXPECT_EQ(second.id, 1u);
    EXPECT_TRUE(honest.ClosedByServer());
    EXPECT_EQ(LogCount("Idle user 1 gives way"), 1);

    // A window also ends by time, message or not.
    server->driver->joinWindow.store(50);
    server->api.inGame = {1, 2};
    server->api.places = {3, 4};
    Peer late(server->Port(), true, 4);
    ASSERT_TRUE(late.Logon("late"));
    EXPECT_EQ(late.id, 3u);
    const auto loggedOn = std::chrono::steady_clock::now();
    Until([&] { return std::chrono::steady_clock::now() - loggedOn > std::chrono::milliseconds(100); });
    server->api.places = {3};
    Peer third(server->Port(), true, 5);
    ASSERT_TRUE(third.Logon("third"));
    EXPECT_EQ(third.id, 3u);
    EXPECT_TRUE(late.ClosedByServer());
}

// The join window keeps another address's logon from pushing out an address's only station, not
// from taking one of the many an address holds; an address's own logon pushes out its own.
TEST_F(Kernel, AnAddressThatHoldsManyJoiningStationsGivesOneWay) {
    Server(Times(), 16);
    server->driver->joinWindow.store(kPatience);
    server->driver->requestWait.store(0);
    server->api.allInGame = false;
    server->api.places = {1, 2};
    Peer a(server->Port(), true, 2), b(server->Port(), true, 2);
    ASSERT_TRUE(a.Logon("a"));
    ASSERT_TRUE(b.Logon("b"));
    ASSERT_EQ(b.id, 2u);
    Peer honest(server->Port(), true, 1);
    ASSERT_TRUE(honest.Logon("honest"));
    EXPECT_EQ(honest.id, 1u);
    EXPECT_TRUE(a.ClosedByServer());
    EXPECT_TRUE(Kept(server, b));
    Peer c(server->Port(), true, 2);
    ASSERT_TRUE(c.Logon("c"));
    EXPECT_EQ(c.id, 2u);
    EXPECT_TRUE(b.ClosedByServer());
    EXPECT_TRUE(Kept(server, honest));
}

// The places are held by users whose removal is queued behind a new logon: the logon gets a
// place, the one of the user removed first.
TEST_F(Kernel, ALogonGetsAPlaceWhileThePlacesUsersAreBeingRemoved) {
    Server(Times(), 16);
    server->api.places = {1, 2};
    Peer one(server->Port()), two(server->Port());
    ASSERT_TRUE(one.Logon("one"));
    ASSERT_TRUE(two.Logon("two"));
    Peer next(server->Port(), true, 3);
    ASSERT_TRUE(Until([&] { return Users() == 3; }));
    next.SendLogon("next");
    ASSERT_TRUE(WithoutSteps([&] { return PacketsRead(server->driver) == 3; }));
    for (uint32_t id : {2u, 1u}) ASSERT_EQ(KRNL_SendUsrRemoveMessage(server->driver, NETUSR_FindUserById(server->driver, id)), 0);
    uint32_t id = 0;
    ASSERT_TRUE(Accepted(next, &id));
    EXPECT_EQ(id, 1u);
    const auto& ev = server->api.events;
    // The earlier holder of id 1 is closed before the new one gets it.
    auto closed = std::find(ev.begin(), ev.end(), "SRV_CLOSED 1");
    EXPECT_NE(std::find(closed, ev.end(), "SRV_IN 1"), ev.end());
    ASSERT_TRUE(Until([&] { return server->api.Has("SRV_CLOSED 2"); }));
    EXPECT_EQ(Users(), 1);
}

// A logon that fails makes nobody give way: here its connection is being removed already.
TEST_F(Kernel, NobodyGivesWayForALogonThatFails) {
    Server(Times(), 16);
    server->api.allInGame = false;
    server->api.places = {1};
    server->driver->joinWindow.store(0);
    Peer idle(server->Port(), true, 2);
    ASSERT_TRUE(idle.Logon("idle"));
    Peer late(server->Port(), true, 3);
    ASSERT_TRUE(Until([&] { return Users() == 2; }));
    late.SendLogon("late");
    ASSERT_TRUE(WithoutSteps([&] { return PacketsRead(server->driver) == 2; }));
    NET_USER* going = nullptr;
    NETUSR_ForEach(server->driver->users, [&](NET_USER* u) {
        if (!NETUSR_IsActive(u)) going = u;
        return true;
    });
    ASSERT_NE(going, nullptr);
    ASSERT_EQ(KRNL_SendUsrRemoveMessage(server->driver, going), 0);
    ASSERT_TRUE(late.ClosedByServer());
    EXPECT_EQ(LogCount("gives way"), 0);
    EXPECT_TRUE(Kept(server, idle));
    EXPECT_TRUE(idle.Silent());
}

// What a connection without logon has shown, as the server classes it (NETUSR_WaitingClass): its
// reader paused, so what it sent waits in the socket, or its reader's first packet as the reader
// found it; one whose removal is queued goes whatever it sent.
TEST_F(Admission, AConnectionIsClassedByWhatWaitsInItsSocketAndWhatItsReaderFound) {
    struct Row {
        const char* name;
        Sent sent;
        uint8_t first;  // NETDRV_FIRST_* as the reader found it
        bool going;
        uint8_t cls;
    };
    const Row rows[] = {
        {"nothing", Sent::NOTHING, NETDRV_FIRST_NONE, false, NETUSR_WAIT_SILENT},
        {"a whole request unread in the socket", Sent::WHOLE, NETDRV_FIRST_NONE, false, NETUSR_WAIT_LOGON},
        {"a header unread in the socket", Sent::HEADER, NETDRV_FIRST_NONE, false, NETUSR_WAIT_PARTIAL},
        {"a whole request read by the reader, not queued yet", Sent::NOTHING, NETDRV_FIRST_LOGON, false,
         NETUSR_WAIT_LOGON},
        {"another first packet read by the reader", Sent::NOTHING, NETDRV_FIRST_OTHER, false, NETUSR_WAIT_STRAY},
        {"a whole request unread, its removal queued", Sent::WHOLE, NETDRV_FIRST_NONE, true, NETUSR_WAIT_STRAY},
    };
    Server();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        NET_CONNECTION* c = Connect(2, BytesOf(r.sent));
        // Set up with both threads paused: nothing is read from the socket.
        NET_USER* u = InitUser(server->driver, c, kPatience);
        ASSERT_NE(u, nullptr);
        u->reader->first.store(r.first);
        if (r.going) {
            ASSERT_EQ(KRNL_SendUsrRemoveMessage(server->driver, u), 0);
        }
        EXPECT_EQ(NETUSR_WaitingClass(server->driver, u), r.cls);
    }
}

// A station's first bytes are its logon request: magic, "no id yet" as sender, the request's type
// and length. Anything else shown in them is stray, however little of it has arrived.
TEST(FirstBytes, OnlyTheStartOfALogonRequestIsPartOfOne) {
    const std::vector<uint8_t> logon = Peer::Packet(NET_ID_NONE, NET_ID_SERVER, NET_MSGTYPE_LOGMEON, LogonPayload("st"));
    auto with = [&](int at, uint8_t value) {
        std::vector<uint8_t> b = logon;
        b[static_cast<size_t>(at)] = value;
        return b;
    };
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
        int n;
        uint8_t cls;
    } rows[] = {
        {"whole", logon, int(logon.size()), NETUSR_WAIT_LOGON},
        {"a header", logon, NET_HEADER_SIZE, NETUSR_WAIT_PARTIAL},
        {"one byte", logon, 1, NETUSR_WAIT_PARTIAL},
        {"nothing", logon, 0, NETUSR_WAIT_SILENT},
        {"another magic", with(0, 0x00), 4, NETUSR_WAIT_STRAY},
        {"a sender with an id", with(4, 0x05), int(logon.size()), NETUSR_WAIT_STRAY},
        {"a sender with an id, seen in part", with(4, 0x05), 5, NETUSR_WAIT_STRAY},
        {"another type", with(12, NET_MSGTYPE_STAYINGALIVE), NET_HEADER_SIZE, NETUSR_WAIT_STRAY},
        {"another length", with(20, 0x10), NET_HEADER_SIZE, NETUSR_WAIT_STRAY},
        {"the receiver is not looked at", with(8, 0x01), int(logon.size()), NETUSR_WAIT_LOGON},
    };
    for (const Row& r : rows) EXPECT_EQ(NETUSR_ClassifyFirstBytes(r.bytes.data(), r.n), r.cls) << r.name;
}

// What a reader notes of a connection's first whole packet: a logon request only when the packet
// arrived whole with the request's type, whatever else a header says.
TEST_F(Admission, AReaderNotesALogonOnlyForAWholeLogonRequest) {
    std::vector<uint8_t> foreign = Peer::Packet(NET_ID_NONE, NET_ID_SERVER, NET_MSGTYPE_LOGMEON, {});
    foreign[0] ^= 0xFF;  // a 28-byte chunk that says "logon request" but is no packet of ours
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
        uint8_t first;
    } rows[] = {
        {"a logon request", BytesOf(Sent::WHOLE), NETDRV_FIRST_LOGON},
        {"a keep-alive", BytesOf(Sent::ALIVE), NETDRV_FIRST_OTHER},
        {"a foreign chunk typed as a logon request", foreign, NETDRV_FIRST_OTHER},
    };
    Server();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        NET_CONNECTION* c = Connect(2);
        ASSERT_EQ(KRNL_InitUser(server->driver, c), 0);
        NET_USER* u = UserOf(c);
        ASSERT_NE(u, nullptr);
        peers.back()->Raw(r.bytes);
        ASSERT_TRUE(WithoutSteps([&] { return u->reader->first.load() != NETDRV_FIRST_NONE; }));
        EXPECT_EQ(u->reader->first.load(), r.first);
    }
}

// A connection that has sent part of a logon request is checked again after 2 s, or after the
// logon check's delay when that is shorter.
TEST_F(Admission, ThePartialRequestsDeadlineIsTwoSecondsAtMost) {
    for (uint32_t logonCheck : {120000u, 1500u}) {
        SCOPED_TRACE(logonCheck);
        owned.clear();
        g_stations.clear();
        Times t;
        t.v[NETDRV_T_LOGONCHECK] = logonCheck;
        Server(t);
        NET_CONNECTION* c = Connect(2);
        ASSERT_EQ(KRNL_InitUser(server->driver, c), 0);
        NET_USER* u = UserOf(c);
        uint32_t duration = 0;
        call_ctrl* calls = server->driver->callbacks;
        MUTX_Lock(calls->mutex, -1);
        for (uint16_t i = 0; i < calls->capacity; ++i) {
            CALL_ENTRY* e = calls->entries[i];
            if (e && e->function == KRNL_PartialLogonCheck && static_cast<KRNL_CALLBACK_PARAM*>(e->data)->user == u)
                duration = e->timer.GetDuration();
        }
        MUTX_Release(calls->mutex);
        EXPECT_EQ(duration, std::min(logonCheck, 2000u));
    }
}

// ---- places ----

// The hostile stations' addresses are 127.0.0.2 and up, the honest station's 127.0.0.1.
struct Hostile {
    std::vector<std::unique_ptr<Peer>> peers;
    Peer& Logon(uint16_t port, uint8_t host) {
        peers.push_back(std::make_unique<Peer>(port, true, host));
        EXPECT_TRUE(peers.back()->Logon("hostile")) << int(host);
        return *peers.back();
    }
};

uint32_t IdleUsers(Station* server) {
    int32_t n = 0;
    NETUSR_ForEach(server->driver->users, [&](NET_USER* u) {
        if (NETUSR_IsActive(u) && !server->api.SRV_UserInGame(ADDR_GetUserId(nullptr, u))) ++n;
        return true;
    });
    return uint32_t(n);
}

// Places 1-6 held by stations that cannot use them, or the whole table held: an honest station
// from another address still logs on and gets a place.
TEST_F(Kernel, AnHonestLogonGetsAPlaceWhateverHostileStationsHold) {
    struct Row {
        const char* name;
        uint32_t users;
        void (*hold)(Kernel* k, Station* server, Hostile& h);
    };
    const Row rows[] = {
        {"places held by stations that logged off and keep their sockets", 16,
         [](Kernel*, Station* server, Hostile& h) {
             for (int i = 0; i < 6; ++i) {
                 Peer& p = h.Logon(server->Port(), 2);
                 p.Send(p.id, NET_ID_SERVER, NET_MSGTYPE_LOGMEOFF, LogonPayload("", "", p.id));
                 NET_HEADER head{};
                 std::vector<uint8_t> payload;
                 ASSERT_TRUE(Until([&] { return plat::SockWaitReadable(p.s, 0) == 1; }));
                 ASSERT_TRUE(p.Receive(&head, &payload));
                 ASSERT_EQ(head.type, NET_MSGTYPE_LOGOFFACCEPTED);
             }
         }},
        {"places held by windows renewed from four addresses, two players in the game", 16,
         [](Kernel*, Station* server, Hostile& h) {
             server->api.inGame = {1, 2};
             h.Logon(server->Port(), 1);
             h.Logon(server->Port(), 1);
             for (uint8_t host = 2; host <= 5; ++host) h.Logon(server->Port(), host);
             // Each address logs on again: its new station pushes out its old one.
             for (uint8_t host = 2; host <= 5; ++host) h.Logon(server->Port(), host);
             for (size_t i = 6; i < h.peers.size(); ++i) ASSERT_LE(h.peers[i]->id, 6u) << i;
         }},
        // Every id a place while the table fills, so that no logon pushes another out.
        {"a table full of stations from as many addresses, the first ones in their windows", 8,
         [](Kernel*, Station* server, Hostile& h) {
             server->api.places.clear();
             for (uint8_t host = 2; host < 10; ++host) h.Logon(server->Port(), host);
             ASSERT_EQ(NETUSR_Count(server->driver), 8);
             server->api.places = {1, 2, 3, 4, 5, 6};
         }},
        {"a table full of one address's stations, nothing waiting", 8,
         [](Kernel*, Station* server, Hostile& h) {
             server->api.places.clear();
             for (int i = 0; i < 8; ++i) h.Logon(server->Port(), 2);
             ASSERT_EQ(NETUSR_Count(server->driver), 8);
             server->api.places = {1, 2, 3, 4, 5, 6};
         }},
        {"a table full of one address's stations and two others' silent connections", 8,
         [](Kernel*, Station* server, Hostile& h) {
             for (int i = 0; i < 6; ++i) h.Logon(server->Port(), 2);
             for (uint8_t host : {3, 4}) h.peers.push_back(std::make_unique<Peer>(server->Port(), true, host));
             ASSERT_TRUE(Until([&] { return NETUSR_Count(server->driver) == 8; }));
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        owned.clear();
        g_stations.clear();
        Times t;
        t.v[NETDRV_T_SRVLOGOFFDELAY] = 120000;  // a logged-off station is not removed by time here
        Server(t, r.users);
        EXPECT_EQ(server->driver->joinWindow.load(), uint32_t(NETUSR_JOIN_WINDOW));
        EXPECT_EQ(server->driver->requestWait.load(), uint32_t(NETUSR_REQUEST_WAIT));
        server->driver->joinWindow.store(kPatience);  // no window passes by time here
        server->driver->requestWait.store(0);         // the holders have had their time to ask
        server->api.allInGame = false;
        server->api.places = {1, 2, 3, 4, 5, 6};
        Hostile h;
        r.hold(this, server, h);
        if (HasFatalFailure()) return;
        // The honest station's request comes once its connection has been handled: until then it
        // is as silent as any other.
        const int notices = LogCount("got new network connection");
        Peer honest(server->Port(), true, 1);
        ASSERT_TRUE(Until([&] {
            return LogCount("got new network connection") > notices && server->driver->connectionsQueued.load() == 0;
        }));
        ASSERT_TRUE(honest.Logon("honest"));
        EXPECT_GE(honest.id, 1u);
        EXPECT_LE(honest.id, 6u);
        EXPECT_LE(IdleUsers(server), uint32_t(NETUSR_MAX_IDLE));
        for (uint32_t id : server->api.inGame) EXPECT_NE(NETUSR_FindUserById(server->driver, id), nullptr) << id;
    }
}

// Whoever gives way for a place comes from the address that holds the most idle users, even when
// another address's station has been idle longer; one on its way out without a place is not
// hurried for it.
TEST_F(Kernel, ThePlaceGoesFromTheAddressThatHoldsTheMost) {
    Times t;
    t.v[NETDRV_T_SRVLOGOFFDELAY] = 120000;
    Server(t, 16);
    server->driver->joinWindow.store(0);
    server->api.allInGame = false;
    Hostile h;
    Peer& lone = h.Logon(server->Port(), 3);  // id 1, idle longest
    h.Logon(server->Port(), 2);               // id 2
    h.Logon(server->Port(), 2);               // id 3
    Peer& off = h.Logon(server->Port(), 4);   // id 4: no place once the test says so, logs off
    ASSERT_EQ(off.id, 4u);
    off.Send(off.id, NET_ID_SERVER, NET_MSGTYPE_LOGMEOFF, LogonPayload("", "", off.id));
    ASSERT_TRUE(Until([&] { return server->api.Has("SRV_OUT 4"); }));
    server->api.places = {1, 2, 3};
    Peer honest(server->Port(), true, 1);
    ASSERT_TRUE(honest.Logon("honest"));
    EXPECT_EQ(honest.id, 2u);
    EXPECT_TRUE(Kept(server, lone));
    EXPECT_EQ(LogCount("Idle user 2 gives way"), 1);
    EXPECT_EQ(LogCount("Idle user 4 gives way"), 0);
}

// The bound of idle users in all holds at every moment, and at it a station in its join window
// stays: one that has had its window goes.
TEST_F(Kernel, AtTheBoundOfIdleUsersAStationInItsWindowStays) {
    const uint32_t count = NETUSR_MAX_IDLE;
    Server(Times(), count + 4);
    server->driver->joinWindow.store(kPatience);
    server->driver->requestWait.store(0);
    server->api.allInGame = false;
    Hostile h;
    for (uint32_t i = 0; i < count; ++i) h.Logon(server->Port(), uint8_t(2 + i));
    ASSERT_FALSE(HasFatalFailure());
    Peer honest(server->Port(), true, 1);
    ASSERT_TRUE(honest.Logon("honest"));
    EXPECT_EQ(IdleUsers(server), uint32_t(NETUSR_MAX_IDLE));
    // The first NETUSR_MAX_JOINING got windows; of the rest the one idle longest goes.
    for (int i = 0; i < NETUSR_MAX_JOINING; ++i) EXPECT_TRUE(Kept(server, *h.peers[size_t(i)])) << i;
    EXPECT_TRUE(h.peers[NETUSR_MAX_JOINING]->ClosedByServer());
    EXPECT_EQ(honest.id, h.peers[NETUSR_MAX_JOINING]->id);
}

// One address's connects, each with its whole logon request, while the game thread takes nothing:
// the server thread keeps a few of them for the game thread and closes the rest at once, so an
// honest connection from another address is queued right away and answered.
TEST_F(Kernel, OneAddresssConnectsWaitingForTheGameThreadDoNotHoldUpAnother) {
    Times t;
    t.v[NETDRV_T_LOGONCHECK] = 120000;
    Server(t, 128);
    const int flood = NETUSR_MAX_WAITING + 8;
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < flood; ++i) {
        peers.push_back(std::make_unique<Peer>(server->Port(), true, 2));
        peers.back()->SendLogon("flood");
    }
    // Every one is queued or refused by the server thread alone.
    ASSERT_TRUE(WithoutSteps([&] {
        return LogCount("got new network connection") - LogCount("dropped, its address has enough waiting") ==
                   NETDRV_QUEUED_PER_ADDRESS &&
               LogCount("got new network connection") + LogCount("refused, its address has enough waiting") == flood;
    })) << LogCount("got new network connection") << " " << LogCount("its address has enough waiting");
    EXPECT_EQ(server->driver->connectionsQueued.load(), NETDRV_QUEUED_PER_ADDRESS);
    // Those refused are closed at once.
    EXPECT_TRUE(WithoutSteps([&] {
        int closed = 0;
        for (auto& p : peers) {
            uint8_t b[64];
            if (plat::SockWaitReadable(p->s, 0) == 1 && plat::SockRecv(p->s, b, sizeof(b)) <= 0) ++closed;
        }
        return closed == flood - NETDRV_QUEUED_PER_ADDRESS;
    }));
    Peer honest(server->Port(), true, 1);
    honest.SendLogon("honest");
    ASSERT_TRUE(WithoutSteps([&] { return server->driver->connectionsQueued.load() == NETDRV_QUEUED_PER_ADDRESS + 1; }));
    uint32_t id = 0;
    ASSERT_TRUE(Accepted(honest, &id));
    EXPECT_NE(id, NET_ID_NONE);
}

// Stations from fresh addresses log on one after another until the places no player holds are
// taken: the windows they get are at most four and leave one of those places out of every window,
// and the waits for first requests of those without a window leave it out too.
TEST_F(Kernel, JoinWindowsLeaveAPlaceOnceThePlayersHoldTheirs) {
    const struct {
        uint32_t players;
        int windows;
        int waits;  // of the stations without a window
    } rows[] = {{0, 4, 1}, {1, 4, 0}, {2, 3, 0}, {3, 2, 0}, {4, 1, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.players);
        owned.clear();
        g_stations.clear();
        Server(Times(), 16);
        server->driver->joinWindow.store(kPatience);
        server->driver->requestWait.store(kPatience);  // no wait passes by time here
        server->api.allInGame = false;
        server->api.places = {1, 2, 3, 4, 5, 6};
        Hostile h;
        for (uint32_t i = 0; i < r.players; ++i) {
            server->api.inGame.push_back(h.Logon(server->Port(), uint8_t(10 + i)).id);
            Peer& p = *h.peers.back();
            p.Send(p.id, NET_ID_SERVER, NET_MSGTYPE_CUSTOMDATA, Bytes("join"));
        }
        ASSERT_TRUE(Until([&] { return server->api.Numbers("SRV_DATA").size() == r.players; }));
        int windows = 0, waits = 0;
        for (uint32_t i = r.players; i < 6; ++i) {
            Peer& p = h.Logon(server->Port(), uint8_t(20 + i));
            ASSERT_LE(p.id, 6u);
            NET_USER* u = NETUSR_FindUserById(server->driver, p.id);
            ASSERT_NE(u, nullptr);
            if (u->window) ++windows;
            else if (u->waits) ++waits;
        }
        EXPECT_EQ(windows, r.windows);
        EXPECT_EQ(waits, r.waits);
        for (auto& p : h.peers) EXPECT_TRUE(Kept(server, *p)) << p->id;
    }
}

// A station that logged on without a window (its address had one within the period) sends its
// request; a logon from elsewhere comes before the game thread has come to the request: the
// station keeps its place until its request is answered, on a logon as on a full table. Only the
// first request after the logon keeps it so: a station that was heard already and sends again
// gives way like any other.
TEST_F(Kernel, AStationWhoseRequestWaitsKeepsItsPlace) {
    enum Case { LOGON, FULL_TABLE, HEARD_BEFORE };
    for (Case c : {LOGON, FULL_TABLE, HEARD_BEFORE}) {
        const bool fullTable = c == FULL_TABLE;
        SCOPED_TRACE(c == FULL_TABLE ? "a full table" : c == LOGON ? "a logon that needs a place" : "heard before");
        owned.clear();
        g_stations.clear();
        Server(Times(), fullTable ? 2 : 16);
        server->driver->joinWindow.store(kPatience);
        server->api.allInGame = false;
        // On the full table the other user is a player.
        std::unique_ptr<Peer> player;
        if (fullTable) {
            player = std::make_unique<Peer>(server->Port(), true, 3);
            ASSERT_TRUE(player->Logon("player"));
            server->api.inGame = {player->id};
        } else {
            server->api.places = {1};
        }
        Peer before(server->Port(), true, 1);
        ASSERT_TRUE(before.Logon("before"));  // the address's window
        before.Send(before.id, NET_ID_SERVER, NET_MSGTYPE_LOGMEOFF, LogonPayload("", "", before.id));
        ASSERT_TRUE(before.ClosedByServer());
        Peer honest(server->Port(), true, 1);
        ASSERT_TRUE(honest.Logon("honest"));
        if (!fullTable) {
            ASSERT_EQ(honest.id, 1u);
        }
        ASSERT_FALSE(NETUSR_FindUserById(server->driver, honest.id)->window);
        if (c == HEARD_BEFORE) {
            honest.Send(honest.id, NET_ID_SERVER, NET_MSGTYPE_CUSTOMDATA, Bytes("first"));
            ASSERT_TRUE(
                Until([&] { return server->api.Has("SRV_DATA " + std::to_string(honest.id) + ">" + SRV + " first"); }));
        }
        // The other's logon (or connection, when the table is full) comes first, then the request.
        const uint32_t read = PacketsRead(server->driver);
        Peer other(server->Port(), true, 2);
        if (fullTable) {
            ASSERT_TRUE(WithoutSteps([&] { return server->driver->connectionsQueued.load() == 1; }));
        } else {
            ASSERT_TRUE(Until([&] { return Users() == 2; }));
            other.SendLogon("other");
            ASSERT_TRUE(WithoutSteps([&] { return PacketsRead(server->driver) == read + 1; }));
        }
        honest.Send(honest.id, NET_ID_SERVER, NET_MSGTYPE_CUSTOMDATA, Bytes("join"));
        ASSERT_TRUE(WithoutSteps([&] { return PacketsRead(server->driver) == read + (fullTable ? 1 : 2); }));
        if (c == HEARD_BEFORE) {
            uint32_t id = 0;
            ASSERT_TRUE(Accepted(other, &id));
            EXPECT_EQ(id, 1u) << "the place of one that only asks again";
            EXPECT_TRUE(honest.ClosedByServer());
            continue;
        }
        ASSERT_TRUE(Until([&] { return server->api.Has("SRV_DATA " + std::to_string(honest.id) + ">" + SRV + " join"); }));
        EXPECT_EQ(LogCount("gives way"), 0);
        EXPECT_TRUE(Kept(server, honest));
        if (fullTable) {
            EXPECT_TRUE(other.ClosedByServer());
        } else {
            uint32_t id = 0;
            ASSERT_TRUE(Accepted(other, &id));
            EXPECT_NE(id, 1u);
        }
    }
}

// Until its first request has been handled (a moment at most) a station keeps its place before
// later logons: one from another address, or from its own, is told it has no place. That is a
// share by address like a window: an address that holds two more than the newcomer's gives one
// way, also one whose request waits for its answer. Nobody goes before its logon answer has left,
// and a full table keeps such a station too. An address whose station left without a request
// gets no such wait again: as many addresses as places, each logging on again, hold none of them.
// No windows here: they keep places of their own.
TEST_F(Kernel, AStationKeepsItsPlaceUntilItsFirstRequest) {
    struct Row {
        const char* name;
        std::vector<uint32_t> places;
        std::vector<uint8_t> earlier;  // the hosts of the stations that logged on before
        uint8_t host;                  // the newcomer's
        bool place;                    // the newcomer gets a place
        int closed;                    // the earlier station that gives way (-1: none)
        enum { NOTHING, HEARD, ASKING, FULL, RENEWED } what = NOTHING;
        bool unanswered = false;       // the earlier stations' answers stay with the server's writer
    };
    const Row rows[] = {
        {"another address's later logon gets no place", {1}, {2}, 3, false, -1},
        {"nor its own address's", {1}, {2}, 2, false, -1},
        {"its request handled, it gives way", {1}, {2}, 3, true, 0, Row::HEARD},
        {"an address that holds two more gives one way", {1, 2}, {2, 2}, 3, true, 0},
        {"so it does with its requests waiting", {1, 2}, {2, 2}, 3, true, 0, Row::ASKING},
        {"nobody before its answer has left", {1}, {2}, 3, false, -1, Row::NOTHING, true},
        {"a full table keeps it", {}, {2}, 3, false, -1, Row::FULL},
        {"a full table neither before its answer", {}, {2}, 3, false, -1, Row::FULL, true},
        {"addresses that logged on again, as many as places, hold none", {1, 2}, {2, 3}, 4, true, 0, Row::RENEWED},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        owned.clear();
        g_stations.clear();
        Server(Times(), r.what == Row::FULL ? 2 : 16);
        NET_DRIVER* d = server->driver;
        d->joinWindow.store(0);
        const uint32_t wait = r.what == Row::ASKING || r.unanswered ? 0 : kPatience;
        d->requestWait.store(wait);
        server->api.allInGame = false;
        server->api.places = r.places;
        std::unique_ptr<Peer> player;
        if (r.what == Row::FULL) {
            d->requestWait.store(0);
            player = std::make_unique<Peer>(server->Port(), true, 4);
            ASSERT_TRUE(player->Logon("player"));
            server->api.inGame = {player->id};
            d->requestWait.store(wait);
        }
        std::vector<std::unique_ptr<Peer>> earlier;
        for (uint8_t host : r.earlier) {
            earlier.push_back(std::make_unique<Peer>(server->Port(), true, host));
            Peer& p = *earlier.back();
            if (r.what == Row::RENEWED) {
                // It logs on and leaves without a request, then logs on again.
                ASSERT_TRUE(p.Logon("earlier"));
                const int users = Users();
                plat::SockClose(p.s);
                p.s = plat::INVALID_SOCK;
                ASSERT_TRUE(Until([&] { return Users() == users - 1; }));
                earlier.back() = std::make_unique<Peer>(server->Port(), true, host);
            }
            if (!r.unanswered) {
                ASSERT_TRUE(earlier.back()->Logon("earlier"));
                continue;
            }
            // Its answer stays with the server's writer.
            const int users = Users();
            ASSERT_TRUE(Until([&] { return Users() == users + 1; }));
            NET_USER* u = nullptr;
            NETUSR_ForEach(d->users, [&](NET_USER* x) {
                if (!NETUSR_IsActive(x)) u = x;
                return !u;
            });
            ASSERT_NE(u, nullptr);
            NETDRV_Signal(u->writer, NETDRV_SIG_PAUSE);
            p.SendLogon("earlier");
            ASSERT_TRUE(Until([&] { return server->api.Has("SRV_IN " + std::to_string(u->adr ? u->adr->id : 0)); }));
            p.id = u->adr->id;
        }
        if (r.what == Row::HEARD) {
            Peer& p = *earlier[0];
            p.Send(p.id, NET_ID_SERVER, NET_MSGTYPE_CUSTOMDATA, Bytes("join"));
            ASSERT_TRUE(Until([&] { return server->api.Has("SRV_DATA " + std::to_string(p.id) + ">" + SRV + " join"); }));
        }
        Peer newcomer(server->Port(), true, r.host);
        if (r.what == Row::FULL) {
            EXPECT_TRUE(newcomer.ClosedByServer());
        } else if (r.what == Row::ASKING) {
            // The requests come behind the logon and wait in the read queue when it is handled.
            ASSERT_TRUE(Until([&] { return Users() == int(r.earlier.size()) + 1; }));
            const uint32_t read = PacketsRead(d);
            newcomer.SendLogon("newcomer");
            ASSERT_TRUE(WithoutSteps([&] { return PacketsRead(d) == read + 1; }));
            for (auto& p : earlier) p->Send(p->id, NET_ID_SERVER, NET_MSGTYPE_CUSTOMDATA, Bytes("join"));
            ASSERT_TRUE(WithoutSteps([&] { return PacketsRead(d) == read + 1 + uint32_t(earlier.size()); }));
            ASSERT_TRUE(Accepted(newcomer, &newcomer.id));
        } else {
            ASSERT_TRUE(newcomer.Logon("newcomer"));
        }
        if (r.what != Row::FULL) {
            EXPECT_EQ(server->api.SRV_IdIsPlace(newcomer.id), r.place) << newcomer.id;
        }
        for (size_t i = 0; i < earlier.size(); ++i) {
            if (int(i) == r.closed) {
                EXPECT_TRUE(earlier[i]->ClosedByServer()) << i;
            } else {
                EXPECT_TRUE(Kept(server, *earlier[i])) << i;
            }
        }
    }
}

// On a full table the station in its join window stays: one out of its window gives way to the
// new connection.
TEST_F(Kernel, AFullTableKeepsAStationInItsWindow) {
    Server(Times(), 2);
    server->driver->joinWindow.store(kPatience);
    server->api.allInGame = false;
    // The one in its window connected first: it would be the one idle longest.
    Peer joining(server->Port(), true, 3);
    ASSERT_TRUE(joining.Logon("joining"));
    ASSERT_TRUE(NETUSR_FindUserById(server->driver, joining.id)->window);
    Peer out(server->Port(), true, 2);
    ASSERT_TRUE(out.Logon("out"));
    out.Send(out.id, NET_ID_SERVER, NET_MSGTYPE_CUSTOMDATA, Bytes("join"));  // its window is over
    ASSERT_TRUE(Until([&] { return server->api.Numbers("SRV_DATA").size() == 1; }));
    EXPECT_EQ(KRNL_IdleToGiveWay(server->driver), NETUSR_FindUserById(server->driver, out.id));
}

// An address gets one window per period; once the period is over it gets one again. (The driver's
// threads sleep on the tick counter, so the period is made to pass by moving its start back.)
TEST_F(Kernel, AnAddressGetsAWindowAgainOnceItsPeriodIsOver) {
    Server(Times(), 16);
    server->driver->joinWindow.store(kPatience);
    server->api.allInGame = false;
    auto windowed = [&](uint32_t passed) {
        for (NET_DRIVER::Window& w : server->driver->windows) w.start -= passed;
        Peer p(server->Port(), true, 2);
        EXPECT_TRUE(p.Logon("again"));
        NET_USER* u = NETUSR_FindUserById(server->driver, p.id);
        const bool window = u && u->window;
        plat::SockClose(p.s);
        p.s = plat::INVALID_SOCK;
        EXPECT_TRUE(Until([&] { return Users() == 0; }));
        return window;
    };
    EXPECT_TRUE(windowed(0));
    EXPECT_FALSE(windowed(NETUSR_JOIN_PERIOD - 2000));
    EXPECT_TRUE(windowed(2000));
}

// Eight connections of one address wait for the game thread, and a ninth comes: which one the
// server thread closes (the index of a waiting one, or -1 for the ninth), and the count of what
// waits stays at eight. A silent connection within its grace may be a station whose request is on
// its way: it goes last, the newest first.
TEST_F(Admission, WhichConnectionOfAnAddressTheBacklogGivesUp) {
    enum K { STRAY, PART, SILENT_OLD, SILENT, WHOLE };
    struct Row {
        const char* name;
        std::vector<K> waiting;  // in the order they were accepted
        K incoming;
        int closed;
    };
    const Row rows[] = {
        {"stray bytes: the oldest before the newcomer", {STRAY, STRAY, STRAY, STRAY, STRAY, STRAY, STRAY, STRAY}, STRAY, 0},
        {"a stray newcomer before part of a request", {PART, PART, PART, PART, PART, PART, PART, PART}, STRAY, -1},
        {"part of a request before a silent one past its grace", {SILENT_OLD, SILENT_OLD, PART, SILENT, WHOLE, WHOLE, PART, WHOLE}, SILENT, 2},
        {"the oldest silent one past its grace", {SILENT, SILENT_OLD, SILENT, SILENT_OLD, SILENT, WHOLE, WHOLE, WHOLE}, WHOLE, 1},
        {"silent ones within their grace: the newcomer first", {SILENT, SILENT, SILENT, SILENT, SILENT, SILENT, SILENT, SILENT}, SILENT, -1},
        {"silent ones within their grace: the newest for a whole request", {SILENT, SILENT, SILENT, SILENT, SILENT, SILENT, SILENT, WHOLE}, WHOLE, 6},
        {"whole requests never go: a silent newcomer is refused", {WHOLE, WHOLE, WHOLE, WHOLE, WHOLE, WHOLE, WHOLE, WHOLE}, SILENT, -1},
        {"whole requests never go: nor for another one", {WHOLE, WHOLE, WHOLE, WHOLE, WHOLE, WHOLE, WHOLE, WHOLE}, WHOLE, -1},
    };
    auto bytes = [](K k) {
        return k == STRAY ? BytesOf(Sent::ALIVE) : k == PART ? BytesOf(Sent::HEADER) : k == WHOLE ? BytesOf(Sent::WHOLE)
                                                                                     : std::vector<uint8_t>{};
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_EQ(r.waiting.size(), size_t(NETDRV_QUEUED_PER_ADDRESS));
        peers.clear();
        owned.clear();
        g_stations.clear();
        Server(Times(), 16);
        NET_DRIVER* d = server->driver;
        d->silentGrace.store(kPatience);
        auto accepted = [&](K k) {
            NET_CONNECTION* c = Connect(2, bytes(k));
            if (c) c->acceptedTick = TIMING_GetTicks() - (k == SILENT_OLD ? kPatience : 0);
            return c;
        };
        // Queued as the server thread queues them; the game thread takes none of them here.
        auto queue = [&](NET_CONNECTION* c) {
            NET_ENVELOPE* e = NET_CreatePacket(nullptr, 0);
            ASSERT_NE(e, nullptr);
            e->header.type = NET_MSGTYPE_NEWCONNECTION;
            e->connection = c;
            e->origin = NET_ORIGIN_LOCAL;
            d->connectionsQueued.fetch_add(1);
            ASSERT_EQ(NET_QueueEnvelope(d->readQueue, e, 0), 0);
        };
        for (K k : r.waiting) {
            NET_CONNECTION* c = accepted(k);
            ASSERT_NE(c, nullptr);
            queue(c);
        }
        // Another address's connection counts for nothing here.
        NET_CONNECTION* other = Connect(3);
        ASSERT_NE(other, nullptr);
        queue(other);
        NET_CONNECTION* incoming = accepted(r.incoming);
        ASSERT_NE(incoming, nullptr);
        const bool queued = NETDRV_MakeRoomInBacklog(d, incoming);
        EXPECT_EQ(queued, r.closed >= 0);
        if (queued) queue(incoming);
        else NET_Close(incoming);
        EXPECT_EQ(d->connectionsQueued.load(), NETDRV_QUEUED_PER_ADDRESS + 1);
        for (int i = 0; i < NETDRV_QUEUED_PER_ADDRESS; ++i) {
            const bool open = i != r.closed;
            EXPECT_TRUE(open ? Open(*peers[size_t(i)]) : ClosedWithoutSteps(*peers[size_t(i)])) << i;
        }
        EXPECT_TRUE(Open(*peers[size_t(NETDRV_QUEUED_PER_ADDRESS)]));
        if (r.closed < 0) {
            EXPECT_TRUE(ClosedWithoutSteps(*peers.back()));
        }
        // Fewer waiting: nobody goes.
        if (r.closed >= 0) continue;
        NET_ENVELOPE* first = static_cast<NET_ENVELOPE*>(MTX_QLIST_Get(d->readQueue, nullptr));
        ASSERT_NE(first, nullptr);
        d->connectionsQueued.fetch_sub(1);
        NET_Close(first->connection);
        NET_FreePacket(first);
        NET_CONNECTION* more = accepted(r.incoming);
        ASSERT_NE(more, nullptr);
        EXPECT_TRUE(NETDRV_MakeRoomInBacklog(d, more));
        queue(more);
        for (int i = 1; i <= NETDRV_QUEUED_PER_ADDRESS; ++i) EXPECT_TRUE(Open(*peers[size_t(i)])) << i;
    }
}

// The same choice over connections the server thread accepts itself: each is stamped when it is
// accepted, so nine silent connects of one address within their grace leave the first eight.
TEST_F(Kernel, TheServerThreadStampsTheConnectionsItAccepts) {
    Server(Times(), 16);
    server->driver->silentGrace.store(kPatience);
    std::vector<std::unique_ptr<Peer>> silent;
    for (int i = 0; i <= NETDRV_QUEUED_PER_ADDRESS; ++i) {
        silent.push_back(std::make_unique<Peer>(server->Port(), true, 2));
        const int expected = i + 1;
        ASSERT_TRUE(WithoutSteps([&] {
            return LogCount("got new network connection") + LogCount("its address has enough waiting") >= expected;
        }));
    }
    EXPECT_TRUE(ClosedWithoutSteps(*silent.back()));
    for (int i = 0; i < NETDRV_QUEUED_PER_ADDRESS; ++i) EXPECT_TRUE(Open(*silent[size_t(i)])) << i;
}

// A flood of connections from one address writes a line of each kind per second, the rest
// counted; another address's lines are its own.
TEST_F(Kernel, ConnectionLinesAreCountedPerAddressAndSecond) {
    Times t;
    t.v[NETDRV_T_LOGONCHECK] = 120000;
    Server(t, 64);
    NETLINES_Flush(true);
    const int flood = NETUSR_MAX_WAITING_PER_ADDRESS - 4;
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i <= flood; ++i) {
        peers.push_back(std::make_unique<Peer>(server->Port(), true, i < flood ? 2 : 3));
        ASSERT_TRUE(Until([&] { return Users() == i + 1; }));
    }
    const char* kinds[] = {"got new network connection", "InitUser: New user ready.", "Reader thread: running.",
                           "Writer thread: running."};
    ASSERT_TRUE(Until([&] { return Users() == flood + 1; }));
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(LogCount(kind), flood + 1);
        int written = 0, other = 0;
        {
            std::lock_guard<std::mutex> lock(g_logLock);
            for (const std::string& line : g_log) {
                if (line.find(kind) == std::string::npos) continue;
                ++written;
                if (line.find("more from 127.0.0.3") != std::string::npos) ++other;
            }
        }
        // The first of a second and its count, for each second the flood took, and the other's.
        EXPECT_LE(written, 2 * 4 + 1);
        EXPECT_EQ(other, 0);
    }
}

// ---- ids ----

TEST(AddressSystem, TheHighestIdIsFoundFreeWhenItIsTheOnlyOne) {
    ADDR_SYSTEM* s = ADDRInitSystem(4, 4);
    ASSERT_NE(s, nullptr);
    USRADR* e[4];
    for (USRADR*& x : e) ASSERT_NE(x = ADDR_InsertEntry(s, "n", ""), nullptr);
    EXPECT_EQ(ADDR_LowestFreeId(s), 0u);
    ASSERT_EQ(ADDR_RemoveEntry(s, e[3]), 0);
    EXPECT_EQ(ADDR_LowestFreeId(s), 4u);
    ASSERT_EQ(ADDR_RemoveEntry(s, e[1]), 0);
    EXPECT_EQ(ADDR_LowestFreeId(s), 2u);
    ADDR_FreeSystem(s);
}

// ---- the bounds of the queues ----

// Large packets fill the read queue's bytes for all connections long before its packets: past the
// byte bound a connection with packets waiting is held back too, and nothing is lost.
TEST_F(Kernel, LargePacketsAreHeldBackAtTheReadQueuesByteBoundForAll) {
    const uint32_t size = NETDRV_READ_LIMIT_BYTES / 3 - 1024, each = 3;
    const uint32_t floods = NETDRV_READ_ALL_BYTES / (each * size) + 4;
    ASSERT_LT(floods * each, uint32_t(NETDRV_READ_ALL_PACKETS));
    Server(Times(), floods + 2);
    std::vector<std::unique_ptr<Peer>> peers;
    std::vector<NET_CONDATA*> readers;
    for (uint32_t i = 0; i < floods; ++i) {
        peers.push_back(std::make_unique<Peer>(server->Port()));
        ASSERT_TRUE(peers.back()->Logon("big"));
        readers.push_back(NETUSR_FindUserById(server->driver, peers.back()->id)->reader);
    }
    // One connection after the other, so that no two readers look at the bound at the same moment.
    // Each connection's first packet goes in whatever waits (an empty share takes any one): those
    // that come once the bound is reached pass it by one packet each.
    const uint32_t past = 5 * size;
    uint32_t held = 0;
    for (uint32_t i = 0; i < floods; ++i) {
        peers[i]->Raw(Peer::Burst(peers[i]->id, each, size));
        ASSERT_TRUE(Meanwhile([&] { return readers[i]->waitingPackets.load() == each || readers[i]->held.load(); })) << i;
        if (readers[i]->held.load()) ++held;
        EXPECT_LE(server->driver->readBytes.load(), uint32_t(NETDRV_READ_ALL_BYTES) + past) << i;
    }
    EXPECT_GT(held, 0u);
    for (uint32_t i = 0; i < floods; ++i) {
        const std::string data = "SRV_DATA " + std::to_string(peers[i]->id) + ">" + SRV + " ";
        ASSERT_TRUE(Until([&] { return server->api.Numbers(data).size() == each; })) << i;
        EXPECT_EQ(server->api.Numbers(data), FromZero(each)) << i;
    }
    EXPECT_EQ(LogCount("STOP!"), 0);
}

// While the read queue is full for all, a connection with one packet waiting and the next in hand
// waits for the game thread to take that one, and then at once gets its next in.
TEST_F(Kernel, AConnectionHeldBackByTheQueueForAllGetsItsNextPacketInOnceItsOneIsTaken) {
    Server(Times(), 16);
    const uint32_t floods = uint32_t(NETDRV_READ_ALL_PACKETS) / uint32_t(NETDRV_READ_LIMIT_PACKETS) + 1;
    const uint32_t each = NETDRV_READ_LIMIT_PACKETS;
    std::vector<std::unique_ptr<Peer>> peers;
    std::vector<NET_CONDATA*> readers;
    for (uint32_t i = 0; i <= floods; ++i) {
        peers.push_back(std::make_unique<Peer>(server->Port()));
        ASSERT_TRUE(peers.back()->Logon("flo"));
        readers.push_back(NETUSR_FindUserById(server->driver, peers.back()->id)->reader);
    }
    for (uint32_t i = 0; i < floods; ++i) peers[i]->Raw(Peer::Burst(peers[i]->id, each, 4));
    ASSERT_TRUE(Meanwhile([&] { return server->driver->readPackets.load() >= uint32_t(NETDRV_READ_ALL_PACKETS); }));
    Peer& late = *peers[floods];
    late.Send(late.id, NET_ID_SERVER, NET_MSGTYPE_CUSTOMDATA, Bytes("one"));
    ASSERT_TRUE(Meanwhile([&] { return readers[floods]->waitingPackets.load() == 1; }));
    late.Send(late.id, NET_ID_SERVER, NET_MSGTYPE_CUSTOMDATA, Bytes("two"));
    ASSERT_TRUE(Meanwhile([&] { return readers[floods]->held.load(); }));
    // The reader sleeps far longer than this test waits unless its packet's take wakes it.
    const std::string two = "SRV_DATA " + std::to_string(late.id) + ">" + SRV + " two";
    ASSERT_TRUE(Until([&] { return server->api.Has(two); }, kPatience / 2));
    EXPECT_EQ(LogCount("STOP!"), 0);
}

// A station that once filled its share and then let the game thread empty it starts afresh: the
// time its share was kept full is counted from its next fill, not from the first.
TEST_F(Kernel, TheTimeAShareIsKeptFullStartsAgainOnceItWasSeenEmpty) {
    Server();
    Peer p(server->Port());
    ASSERT_TRUE(p.Logon("fill"));
    NET_CONDATA* reader = NETUSR_FindUserById(server->driver, p.id)->reader;
    const uint32_t each = NETDRV_READ_LIMIT_PACKETS + 20;
    const std::string data = "SRV_DATA " + std::to_string(p.id) + ">" + SRV + " ";
    server->driver->readFullLimit.store(kPatience);
    p.Raw(Peer::Burst(p.id, each, 4));
    ASSERT_TRUE(Meanwhile([&] { return reader->held.load(); }));
    ASSERT_TRUE(Until([&] { return server->api.Numbers(data).size() == each; }));
    // Longer than the limit since the first fill: a count from then would give the station up at
    // once on its next.
    const uint32_t limit = 1500;  // also the longest this test may take to see the reader held
    const auto emptied = std::chrono::steady_clock::now();
    Until([&] { return std::chrono::steady_clock::now() - emptied > std::chrono::milliseconds(limit + 500); });
    server->driver->readFullLimit.store(limit);
    p.Raw(Peer::Burst(p.id, each, 4));
    ASSERT_TRUE(Meanwhile([&] { return reader->held.load() || LogCount("queue kept full") > 0; }));
    server->driver->readFullLimit.store(kPatience);
    ASSERT_TRUE(Until([&] { return server->api.Numbers(data).size() == 2 * each || LogCount("STOP!") > 0; }));
    EXPECT_EQ(LogCount("Reader detected: queue kept full, STOP!"), 0);
    EXPECT_TRUE(Kept(server, p));
}

// Of a pause and a resume raised before a connection's thread fetches its signals, the later
// counts; whatever else was raised stays.
TEST(ThreadSignals, OfAPauseAndAResumeTheLaterCounts) {
    const uint32_t P = NETDRV_SIG_PAUSE, R = NETDRV_SIG_RESUME, S = NETDRV_SIG_STOP;
    struct Row {
        std::vector<uint32_t> raised;
        uint32_t fetched;
    };
    const Row rows[] = {
        {{P, R}, R},           {{R, P}, P},         {{P, S, R}, S | R}, {{R, S, P}, S | P},
        {{P, R, P}, P},        {{R, P, R}, R},      {{P, P}, P},        {{S, P, R}, S | R},
        {{R, NETDRV_SIG_QUEUED, P}, P | NETDRV_SIG_QUEUED},
    };
    NET_CONDATA cd{};
    cd.thread.sig = BESIG_Create();
    cd.wake = plat::WakeCreate();
    ASSERT_NE(cd.thread.sig, nullptr);
    ASSERT_NE(cd.wake, nullptr);
    for (const Row& r : rows) {
        for (uint32_t bit : r.raised) NETDRV_Signal(&cd, bit);
        EXPECT_EQ(BESIG_Fetch(cd.thread.sig, BESIG_SIDE2), r.fetched) << ::testing::PrintToString(r.raised);
        EXPECT_EQ(BESIG_Fetch(cd.thread.sig, BESIG_SIDE2), 0u);
    }
    BESIG_Destroy(cd.thread.sig);
    plat::WakeClose(cd.wake);
}

// A client holds what it sends to its server back however much waits, and never gives its server
// up for it nor for a share kept full: those bounds are the server's, against its many peers.
TEST_F(Kernel, AClientNeverGivesItsServerUpForWhatWaits) {
    Server();
    Station* c = Client("carl");
    EXPECT_EQ(c->driver->readFullLimit.load(), 0u);
    EXPECT_EQ(server->driver->readFullLimit.load(), uint32_t(NETDRV_READ_FULL_LIMIT));
    NET_CONDATA* writer = c->user->writer;
    NETDRV_Signal(writer, NETDRV_SIG_PAUSE);  // as if the server read nothing
    // The writer has taken its pause once it has fetched the bit.
    ASSERT_TRUE(WithoutSteps([&] {
        MUTX_Lock(writer->thread.sig->mutex, -1);
        const bool taken = (writer->thread.sig->toSide2 & NETDRV_SIG_PAUSE) == 0;
        MUTX_Release(writer->thread.sig->mutex);
        return taken;
    }));
    const uint32_t count = NETDRV_WRITE_LIMIT_PACKETS + 100, before = writer->writePackets.load();
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t msg[4] = {uint8_t(i), uint8_t(i >> 8), 0, 0};
        ASSERT_EQ(KRNL_SendMessage(c->driver, c->Id(), NET_ID_SERVER, NET_MSGTYPE_CUSTOMDATA, msg, 4), 0);
    }
    EXPECT_FALSE(writer->cut.load());
    // Every one held back: all wait for the writer, none has reached the server.
    EXPECT_EQ(writer->writePackets.load(), before + count);
    const std::string data = "SRV_DATA " + std::to_string(c->Id()) + ">" + SRV + " ";
    EXPECT_TRUE(server->api.Numbers(data).empty());
    NETDRV_Signal(writer, NETDRV_SIG_RESUME);
    ASSERT_TRUE(Until([&] { return server->api.Numbers(data).size() == count; }));
    EXPECT_EQ(server->api.Numbers(data), FromZero(count));
    EXPECT_EQ(LogCount("STOP!"), 0);
}

// When what waits to be written to all connections passes its bound, the connection with the
// largest share goes, its share counted in packets as well as in bytes: many small packets weigh
// more than fewer large ones with more bytes.
TEST_F(Kernel, TheLargestWriterIsRankedByPacketsAsWellAsBytes) {
    Server(Times(), 16);
    std::vector<std::unique_ptr<Peer>> peers;
    std::vector<NET_CONDATA*> writers;
    PausedPeers(5, peers, writers);
    if (HasFatalFailure()) return;
    // 0: the most packets, few bytes; 1: the most bytes in fewer packets; 2 to 4: fewer packets.
    const std::vector<uint8_t> small(8, 's'), large(600, 'l');
    auto fill = [&](int i, uint32_t n, const std::vector<uint8_t>& msg) {
        for (uint32_t k = 0; k < n; ++k)
            ASSERT_EQ(KRNL_SendMessage(server->driver, NET_ID_SERVER, peers[i]->id, NET_MSGTYPE_CUSTOMDATA, msg.data(),
                                       uint32_t(msg.size())), 0);
    };
    fill(0, NETDRV_WRITE_LIMIT_PACKETS - 8, small);
    fill(1, 400, large);
    for (int i = 2; i < 4; ++i) fill(i, NETDRV_WRITE_LIMIT_PACKETS - 148, small);
    ASSERT_GT(writers[1]->writeBytes.load(), writers[0]->writeBytes.load());
    const char* line = "Writer detected: most packets waiting of all connections, STOP!";
    for (uint32_t n = 0; LogCount(line) == 0 && n < NETDRV_WRITE_LIMIT_PACKETS - 50; ++n) fill(4, 1, small);
    ASSERT_EQ(LogCount(line), 1);
    EXPECT_TRUE(writers[0]->cut.load());
    for (int i = 1; i < 5; ++i) EXPECT_FALSE(writers[i]->cut.load()) << i;
}

} // namespace
