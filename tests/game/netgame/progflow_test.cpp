// The network flow: its settings, what it hands the kernel's driver, and one step of work on the
// game thread. The drivers start their threads (THREAD_Create); a server and a client talk over
// loopback, and waits are bounded waits on conditions.
#include "progflow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "besig.h"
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
    int srvTicks = 0, cliTicks = 0, data = 0;
    uint32_t loggedIn = 0;
    void SRV_Tick() override { ++srvTicks; }
    void CLI_Tick() override { ++cliTicks; }
    void SRV_DataReceived(uint32_t, uint32_t, const uint8_t*, uint32_t) override { ++data; }
    void CLI_UserLoggedIN(uint32_t id) override { loggedIn = id; }
};

template <class F>
bool Within(F cond, PROGFLOW_NET* a = nullptr, PROGFLOW_NET* b = nullptr)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        if (a) a->Step();
        if (b) b->Step();
        if (cond()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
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

// A step handles at most one message, and gives the application its tick every time.
TEST(ProgflowNet, OneMessagePerStep)
{
    CountingApi srvApi, cliApi;
    PROGFLOW_NET server, client;
    server.OverridePort(0);
    server.OverrideLogOutputs(LOG_OUT_CALLBACK);
    client.OverrideLogOutputs(LOG_OUT_CALLBACK);
    ASSERT_EQ(server.Start(&srvApi, NETFLOW_SERVER), 0);
    ASSERT_EQ(client.Start(&cliApi, NETFLOW_CLIENT), 0);
    EXPECT_EQ(server.Start(&srvApi, NETFLOW_SERVER), -1);   // started once at a time
    EXPECT_EQ(client.GetDriver()->times[NETDRV_T_CONNECTTIMEOUT], 5000u);
    EXPECT_EQ(client.GetDriver()->times[NETDRV_T_CLILOGOFFDELAY], 10000u);
    EXPECT_EQ(client.GetDriver()->callbackType, 1u);
    EXPECT_EQ(client.GetSettings().mode, NETFLOW_CLIENT);
    EXPECT_EQ(client.GetRunFlags() & PROGFLOW_RUNNING, uint32_t(PROGFLOW_RUNNING));

    ASSERT_NE(SendLogonRequest(client.GetDriver(), "", "", server.GetListenPort(), 127, 0, 0, 1), nullptr);
    ASSERT_TRUE(Within([&] { return cliApi.loggedIn != 0; }, &server, &client));

    for (int i = 0; i < 5; ++i) cliApi.SendData(cliApi.loggedIn, NET_ID_SERVER, "hello", 5);
    MTX_QLIST* queue = server.GetDriver()->readQueue;
    ASSERT_TRUE(Within([&] { return MTX_QLIST_Count(queue) == 5; }));
    for (int i = 1; i <= 5; ++i) {
        const int ticks = srvApi.srvTicks;
        server.Step();
        EXPECT_EQ(srvApi.data, i);
        EXPECT_EQ(MTX_QLIST_Count(queue), 5 - i);
        EXPECT_EQ(srvApi.srvTicks, ticks + 1);
    }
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

} // namespace
