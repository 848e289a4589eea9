// The network flow: its settings, what it hands the kernel's driver, and one step of work on the
// game thread. The drivers start their threads (THREAD_Create); a server and a client talk over
// loopback, and waits are bounded waits on conditions.
#include "progflow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "besig.h"
#include "blmem.h"
#include "libtest.h"
#include "logsys.h"
#include "netkrnl.h"
#include "qlist.h"
#include "sknetapi.h"
#include "thread.h"

namespace {

testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

class CountingApi : public NETAPI {
public:
    int srvTicks = 0, cliTicks = 0, data = 0, closed = 0;
    uint32_t loggedIn = 0;
    std::function<void()> onData;  // runs after each message is counted
    void SRV_Tick() override { ++srvTicks; }
    void CLI_Tick() override { ++cliTicks; }
    void SRV_DataReceived(uint32_t, uint32_t, const uint8_t*, uint32_t) override
    {
        ++data;
        if (onData) onData();
    }
    void SRV_ConnectionClosed(uint32_t) override { ++closed; }
    void CLI_UserLoggedIN(uint32_t id) override { loggedIn = id; }
};

template <class F>
bool Within(F cond, PROGFLOW_NET* a = nullptr, PROGFLOW_NET* b = nullptr)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        if (a) a->Step();
        if (b) b->Step();
        if (cond()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Starts a server flow on a free port: 0, or -1.
int16_t StartServer(PROGFLOW_NET& server, CountingApi& api)
{
    server.OverridePort(0);
    server.OverrideLogOutputs(LOG_OUT_CALLBACK);
    return server.Start(&api, NETFLOW_SERVER);
}

// Starts a client flow and logs it on to the server: its connection, or NULL.
NET_USER* Join(PROGFLOW_NET& client, CountingApi& api, PROGFLOW_NET& server)
{
    client.OverrideLogOutputs(LOG_OUT_CALLBACK);
    if (client.Start(&api, NETFLOW_CLIENT) != 0) return nullptr;
    NET_USER* link = SendLogonRequest(client.GetDriver(), "", "", server.GetListenPort(), 127, 0, 0, 1);
    if (!link || !Within([&] { return api.loggedIn != 0; }, &server, &client)) return nullptr;
    return link;
}

TEST(ProgflowNet, SettingsDefaults)
{
    PROGFLOW_NET flow;
    NET_SETTINGS s{9, 2, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27};
    flow.ResetSettings(&s);
    EXPECT_EQ(s.flags, 9u);
    EXPECT_EQ(s.mode, 2);
    EXPECT_EQ(s.port, 7070);
    EXPECT_EQ(s.userCount, 256);
    EXPECT_EQ(s.unusedSize, 4096u);
    EXPECT_EQ(s.chunk, 4096u);
    const uint32_t times[13] = {20000, 500, 100, 10000, 5000, 400000, 60000, 180000, 1000, 5000, 10000, 10000, 20000};
    const uint32_t got[13] = {s.stopWait,          s.acceptWait,     s.serverSleep,       s.serverLogoffDelay,
                              s.connectTimeout,    s.deadLimit,      s.deadPeriod,        s.alivePeriod,
                              s.threadStartWait,   s.removalTime,    s.logonCheckDelay,   s.clientLogoffDelay,
                              s.flowStopWait};
    for (int i = 0; i < 13; ++i) EXPECT_EQ(got[i], times[i]) << i;
    EXPECT_EQ(flow.GetRunFlags(), 0u);
    EXPECT_EQ(flow.GetCurrentMode(), uint32_t(PROGFLOW_ALL));
}

TEST(ProgflowNet, PollTakesTheGameThreadsSignals)
{
    THREAD thread{};
    thread.sig = BESIG_Create();
    ASSERT_NE(thread.sig, nullptr);
    PROGFLOW_NET flow;
    flow.Set(&thread, 0, 7, 3, 5);
    BESIG_Signal(thread.sig, 8, BESIG_SIDE1);
    flow.Poll();
    EXPECT_EQ(flow.GetCurrentMode(), 5u);
    BESIG_Signal(thread.sig, 16, BESIG_SIDE1);
    flow.Poll();
    EXPECT_EQ(flow.GetCurrentMode(), 7u);   // back to the previous mode
    testsupport::ClearLog();
    BESIG_Signal(thread.sig, 32, BESIG_SIDE1);
    flow.Step();                            // no driver: the poll still runs
    EXPECT_EQ(flow.GetTerminate(), 1);
    EXPECT_TRUE(testsupport::Logged(LOG_INFO, "MAIN_LOOP got terminate flag."));
    EXPECT_EQ(BESIG_Fetch(thread.sig, BESIG_SIDE2), 0u);
    flow.Reset();
    BESIG_Destroy(thread.sig);
}

// A step handles every message that waits when it begins, and gives the application its tick
// every time; a message that comes while it works waits for the next step.
TEST(ProgflowNet, EveryMessageWaitingWhenTheStepBeginsIsHandledInIt)
{
    CountingApi srvApi, cliApi;
    PROGFLOW_NET server, client;
    ASSERT_EQ(StartServer(server, srvApi), 0);
    ASSERT_NE(Join(client, cliApi, server), nullptr);
    EXPECT_EQ(server.Start(&srvApi, NETFLOW_SERVER), -1);   // started once at a time
    EXPECT_EQ(client.Start(&cliApi, NETFLOW_CLIENT), -1);
    EXPECT_EQ(client.GetDriver()->times[NETDRV_T_CONNECTTIMEOUT], 5000u);
    EXPECT_EQ(client.GetDriver()->times[NETDRV_T_CLILOGOFFDELAY], 10000u);
    EXPECT_EQ(client.GetDriver()->callbackType, 1u);
    EXPECT_EQ(client.GetSettings().mode, NETFLOW_CLIENT);
    EXPECT_EQ(client.GetRunFlags() & PROGFLOW_RUNNING, uint32_t(PROGFLOW_RUNNING));

    for (int i = 0; i < 5; ++i) cliApi.SendData(cliApi.loggedIn, NET_ID_SERVER, "hello", 5);
    MTX_QLIST* queue = server.GetDriver()->readQueue;
    ASSERT_TRUE(Within([&] { return MTX_QLIST_Count(queue) == 5; }));
    srvApi.onData = [&] {
        // A notice of a type nobody sends, queued while the step works.
        if (srvApi.data != 1) return;
        NET_ENVELOPE* late = NET_CreatePacket(nullptr, 0);
        ASSERT_NE(late, nullptr);
        late->header.type = 13;
        late->origin = NET_ORIGIN_LOCAL;
        ASSERT_EQ(NET_QueueEnvelope(queue, late, 0), 0);
    };
    int ticks = srvApi.srvTicks;
    server.Step();
    EXPECT_EQ(srvApi.data, 5);
    EXPECT_EQ(MTX_QLIST_Count(queue), 1);   // the late one
    EXPECT_EQ(srvApi.srvTicks, ticks + 1);
    ticks = srvApi.srvTicks;
    server.Step();
    EXPECT_EQ(MTX_QLIST_Count(queue), 0);
    EXPECT_EQ(srvApi.srvTicks, ticks + 1);
    server.Step();
    EXPECT_EQ(srvApi.data, 5);
    EXPECT_EQ(srvApi.cliTicks, 0);
    const int cliTicks = cliApi.cliTicks;
    client.Step();
    EXPECT_EQ(cliApi.cliTicks, cliTicks + 1);

    client.Stop();
    EXPECT_EQ(client.GetRunFlags(), 0u);
    EXPECT_EQ(client.GetDriver(), nullptr);
    server.Stop();
}

// Handlers that together outlast the step's budget leave the rest for the next steps. Each spends
// the whole budget, so a step handles the few it handles before it first looks at the clock and no
// more: a step that handled more looked at the clock too late (as under a connection flood, where
// each new connection costs milliseconds), one that handled fewer would fall behind on a slow
// station.
TEST(ProgflowNet, WhatOutlastsTheBudgetWaitsForTheNextStep)
{
    CountingApi srvApi, cliApi;
    PROGFLOW_NET server, client;
    ASSERT_EQ(StartServer(server, srvApi), 0);
    ASSERT_NE(Join(client, cliApi, server), nullptr);
    const int first = int(PROGFLOW_MESSAGES_BEFORE_CLOCK);

    const int sent = 3 * first + 1;
    for (int i = 0; i < sent; ++i) cliApi.SendData(cliApi.loggedIn, NET_ID_SERVER, "slow", 4);
    MTX_QLIST* queue = server.GetDriver()->readQueue;
    ASSERT_TRUE(Within([&] { return MTX_QLIST_Count(queue) == sent; }));
    srvApi.onData = [] { std::this_thread::sleep_for(std::chrono::microseconds(PROGFLOW_MESSAGE_BUDGET_US)); };
    int steps = 0;
    while (srvApi.data < sent && steps < sent) {
        const int before = srvApi.data;
        server.Step();
        ++steps;
        EXPECT_EQ(srvApi.data - before, std::min(first, sent - before)) << steps;
    }
    EXPECT_EQ(srvApi.data, sent);
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(MTX_QLIST_Count(queue), 0);
    client.Stop();
    server.Stop();
}

// One peer sends 20,000 keep-alives in one burst: they are counted, but never more than one of
// them waits, so another station's data behind them reaches the server's application in the next
// step, and the peer that sent them stays.
TEST(ProgflowNet, AKeepAliveBurstHoldsAnotherStationUpByAStepAtMost)
{
    CountingApi srvApi, honestApi, floodApi;
    PROGFLOW_NET server, honest, flood;
    ASSERT_EQ(StartServer(server, srvApi), 0);
    ASSERT_NE(Join(honest, honestApi, server), nullptr);
    NET_USER* floodLink = Join(flood, floodApi, server);
    ASSERT_NE(floodLink, nullptr);
    NET_DRIVER* srv = server.GetDriver();
    MTX_QLIST* queue = srv->readQueue;
    auto received = [&](uint32_t id) {
        uint32_t packets = 0;
        NETDRV_GetTraffic(NETUSR_FindUserById(srv, id)->reader, nullptr, nullptr, nullptr, &packets);
        return packets;
    };
    int32_t most = 0;
    // Waits while only the driver's threads run, noting the fullest the read queue was.
    auto meanwhile = [&](auto cond) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            most = std::max(most, MTX_QLIST_Count(queue));
            if (cond()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };

    const uint32_t burst = 20000;
    const uint32_t before = received(floodApi.loggedIn);
    for (uint32_t i = 0; i < burst; ++i) {
        uint8_t* two = static_cast<uint8_t*>(BL_GETMEM(2));
        ASSERT_NE(two, nullptr);
        two[0] = two[1] = 0;
        ASSERT_EQ(SendSingleMessage(flood.GetDriver(), floodApi.loggedIn, NET_ID_SERVER, floodLink,
                                    NET_MSGTYPE_STAYINGALIVE, two, 2), 0);
    }
    NET_USER* flooder = NETUSR_FindUserById(srv, floodApi.loggedIn);
    auto givenUp = [&] {
        MUTX_Lock(flooder->mutex, -1);
        const bool removing = (flooder->flags & NETUSR_REMOVING) != 0;
        MUTX_Release(flooder->mutex);
        return removing;
    };
    ASSERT_TRUE(meanwhile([&] { return received(floodApi.loggedIn) == before + burst || givenUp(); }));
    ASSERT_FALSE(givenUp());
    const uint32_t honestBefore = received(honestApi.loggedIn);
    honestApi.SendData(honestApi.loggedIn, NET_ID_SERVER, "turn", 4);
    ASSERT_TRUE(meanwhile([&] { return received(honestApi.loggedIn) == honestBefore + 1; }));
    EXPECT_LE(most, int32_t(NETDRV_READ_LIMIT_PACKETS));

    int steps = 0;
    while (srvApi.data == 0 && steps < 100) {
        most = std::max(most, MTX_QLIST_Count(queue));
        server.Step();
        ++steps;
    }
    EXPECT_EQ(srvApi.data, 1);
    EXPECT_EQ(steps, 1);  // everything waiting was there when it began
    EXPECT_LE(most, int32_t(NETDRV_READ_LIMIT_PACKETS));
    EXPECT_EQ(NETUSR_Count(srv), 2);
    EXPECT_EQ(srvApi.closed, 0);
    flood.Stop();
    honest.Stop();
    server.Stop();
}

} // namespace
