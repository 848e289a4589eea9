/*
 * Tests the plat socket layer over loopback: errno-to-WSA error mapping, connect with a time-out,
 * accept, send, receive, peek, shutdown, readiness waits, name resolution and the WakeEvent.
 * Listener gives a test a socket listening on a port the system picks, and closes it when it goes
 * out of scope. The tests that exchange data bracket their work with SockStartup and SockCleanup.
 */
#include "socket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <vector>
#include <cstring>
#include <unistd.h>

using namespace plat;

namespace {

const uint8_t kLoopback[4] = {127, 0, 0, 1};

// Monotonic milliseconds for timing the connect time-out, unaffected by changes to the wall clock.
uint64_t NowMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// A listening socket on a free loopback port.
struct Listener {
    Socket s = SockCreate();
    uint16_t port = 0;
    Listener() {
        // Binding port 0 lets the system pick a free port, which SockLocalPort reads back.
        EXPECT_EQ(SockBind(s, 0), 0);
        EXPECT_EQ(SockListen(s, 5), 0);
        port = SockLocalPort(s);
    }
    ~Listener() { SockClose(s); }
};

TEST(Socket, ErrnoMapsToTheWsaCodes) {
    struct Case {
        int err;
        int wsa;
    };
    // EPIPE maps to WSA_ESHUTDOWN and EBADF to WSA_ENOTSOCK, not to codes of the same name.
    const Case cases[] = {{0, 0},
                          {ECONNREFUSED, WSA_ECONNREFUSED},
                          {ECONNRESET, WSA_ECONNRESET},
                          {EPIPE, WSA_ESHUTDOWN},
                          {ETIMEDOUT, WSA_ETIMEDOUT},
                          {EADDRINUSE, WSA_EADDRINUSE},
                          {EBADF, WSA_ENOTSOCK},
                          {EAGAIN, WSA_EWOULDBLOCK},
                          {EMFILE, WSA_EMFILE},
                          {ENOTCONN, WSA_ENOTCONN}};
    for (const Case& c : cases) EXPECT_EQ(SockErrorFromErrno(c.err), c.wsa) << c.err;
}

TEST(Socket, ConnectAcceptSendReceiveOnLoopback) {
    ASSERT_EQ(SockStartup(), 0);
    Listener l;
    ASSERT_NE(l.port, 0);
    Socket c = SockCreate();
    ASSERT_EQ(SockConnect(c, kLoopback, l.port, 1000), 0);
    // A pending connection makes the listening socket readable, so the accept that follows does
    // not block.
    ASSERT_EQ(SockWaitReadable(l.s, 1000), 1);
    uint8_t addr[4] = {};
    uint16_t port = 0;
    Socket a = SockAccept(l.s, addr, &port);
    ASSERT_NE(a, INVALID_SOCK);
    // Accept reports the peer's loopback address and its nonzero port.
    EXPECT_EQ(0, std::memcmp(addr, kLoopback, 4));
    EXPECT_NE(port, 0);
    EXPECT_EQ(SockSend(c, "hello", 5), 5);
    char buf[8] = {};
    EXPECT_EQ(SockRecv(a, buf, sizeof(buf)), 5);
    EXPECT_STREQ(buf, "hello");
    // Nothing more: the wait ends with a time-out; a shut-down peer reads as closed.
    EXPECT_EQ(SockWaitReadable(a, 10), 0);
    EXPECT_EQ(SockShutdown(c), 0);
    // After the peer shuts down, receive returns 0 for end of stream.
    EXPECT_EQ(SockRecv(a, buf, sizeof(buf)), 0);
    SockClose(a);
    SockClose(c);
    SockCleanup();
}

TEST(Socket, PeekShowsWhatWaitsWithoutTakingItOrWaiting) {
    ASSERT_EQ(SockStartup(), 0);
    Listener l;
    Socket c = SockCreate();
    ASSERT_EQ(SockConnect(c, kLoopback, l.port, 1000), 0);
    ASSERT_EQ(SockWaitReadable(l.s, 1000), 1);
    uint8_t addr[4] = {};
    uint16_t port = 0;
    Socket a = SockAccept(l.s, addr, &port);
    ASSERT_NE(a, INVALID_SOCK);
    char buf[8] = {};
    EXPECT_EQ(SockPeek(a, buf, sizeof(buf)), 0);  // nothing yet: no wait
    EXPECT_EQ(SockSend(c, "hello", 5), 5);
    ASSERT_EQ(SockWaitReadable(a, 1000), 1);
    // Peeking 3 bytes copies them but leaves all 5 queued.
    EXPECT_EQ(SockPeek(a, buf, 3), 3);
    EXPECT_EQ(std::memcmp(buf, "hel", 3), 0);
    EXPECT_EQ(SockRecv(a, buf, sizeof(buf)), 5);  // all of it is still there
    EXPECT_EQ(std::memcmp(buf, "hello", 5), 0);
    SockClose(a);
    SockClose(c);
    SockCleanup();
}

TEST(Socket, ConnectToAClosedPortIsRefused) {
    uint16_t port;
    {
        Listener l;
        port = l.port;
    }
    Socket c = SockCreate();
    EXPECT_EQ(SockConnect(c, kLoopback, port, 1000), -1);
    EXPECT_EQ(SockLastError(), WSA_ECONNREFUSED);
    SockClose(c);
}

TEST(Socket, ConnectGivesUpAfterItsTimeOut) {
    // A listener that never accepts and whose queue is full drops further handshakes, so a connect
    // to it waits: the wait must end at the time-out, not at the system's own minutes.
    Socket l = SockCreate();
    ASSERT_EQ(SockBind(l, 0), 0);
    // A backlog of 0 keeps the accept queue small, so few of the connects below are needed to fill
    // it.
    ASSERT_EQ(SockListen(l, 0), 0);
    uint16_t port = SockLocalPort(l);
    // Connected sockets stay open until the end, so their connections keep the queue full.
    std::vector<Socket> socks;
    bool timedOut = false;
    // Up to 8 attempts are made. The first ones may complete into the queue, and the first one
    // that fails must report a time-out.
    for (int i = 0; i < 8 && !timedOut; ++i) {
        Socket c = SockCreate();
        socks.push_back(c);
        uint64_t t0 = NowMs();
        if (SockConnect(c, kLoopback, port, 150) != 0) {
            EXPECT_EQ(SockLastError(), WSA_ETIMEDOUT);
            uint64_t took = NowMs() - t0;
            // 140 ms leaves 10 ms of slack below the 150 ms time-out for clock granularity.
            // Staying under 2000 ms shows that the time-out ended the wait.
            EXPECT_GE(took, 140u);
            EXPECT_LT(took, 2000u);
            timedOut = true;
        }
    }
    EXPECT_TRUE(timedOut);
    for (Socket c : socks) SockClose(c);
    SockClose(l);
}

TEST(Socket, SendingToAClosedPeerGivesAnErrorNotASignal) {
    ASSERT_EQ(SockStartup(), 0);
    Listener l;
    Socket c = SockCreate();
    ASSERT_EQ(SockConnect(c, kLoopback, l.port, 1000), 0);
    Socket a = SockAccept(l.s, nullptr, nullptr);
    // Closing the accepted side makes later sends on c fail once the peer's reset arrives.
    SockClose(a);
    uint8_t block[4096] = {};
    int rc = 0;
    // The first sends can still succeed into the buffer, so up to 100 blocks of 4096 bytes are
    // sent until one returns -1. A SIGPIPE would end the process before the checks, since that
    // signal terminates by default.
    for (int i = 0; i < 100 && rc >= 0; ++i) rc = SockSend(c, block, sizeof(block));
    EXPECT_EQ(rc, -1);
    EXPECT_TRUE(SockLastError() == WSA_ESHUTDOWN || SockLastError() == WSA_ECONNRESET) << SockLastError();
    SockClose(c);
    SockCleanup();
}

TEST(Socket, WaitsWorkOnDescriptorsAbove1024) {
    Listener l;
    Socket c = SockCreate();
    ASSERT_EQ(SockConnect(c, kLoopback, l.port, 1000), 0);
    Socket a = SockAccept(l.s, nullptr, nullptr);
    // dup2 copies the accepted socket to descriptor 1500, above the 1024 descriptors that a select
    // fd_set holds with the usual FD_SETSIZE.
    int high = ::dup2(a, 1500);
    ASSERT_EQ(high, 1500);
    // With no data yet, a 10 ms wait times out with 0; after the send, the wait returns 1.
    EXPECT_EQ(SockWaitReadable(high, 10), 0);
    EXPECT_EQ(SockSend(c, "x", 1), 1);
    EXPECT_EQ(SockWaitReadable(high, 1000), 1);
    // Both descriptors refer to one socket, and each of them is closed.
    SockClose(high);
    SockClose(a);
    SockClose(c);
}

TEST(Socket, ResolvesLocalhostToItsIpv4Address) {
    uint8_t addr[4] = {};
    // Only the first byte is checked, so any 127.x.x.x answer for localhost passes.
    ASSERT_EQ(SockResolve("localhost", addr), 0);
    EXPECT_EQ(addr[0], 127);
    ASSERT_EQ(SockResolve("127.0.0.1", addr), 0);
    EXPECT_EQ(0, std::memcmp(addr, kLoopback, 4));
    // The .invalid domain is reserved and never resolves, so the call fails with -1.
    EXPECT_EQ(SockResolve("no-such-host.invalid", addr), -1);
}

TEST(Socket, WakeEventWakesOnceAndTimesOut) {
    WakeEvent* ev = WakeCreate();
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(WakeWait(ev, 1), 0);
    // Two signals before a wait leave a single wake: the first wait returns 1 and the next times
    // out with 0.
    WakeSignal(ev);
    WakeSignal(ev);
    EXPECT_EQ(WakeWait(ev, 1000), 1);
    EXPECT_EQ(WakeWait(ev, 1), 0);
    WakeClose(ev);
}

} // namespace
