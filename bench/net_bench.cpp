// The network kernel on loopback beside two references in the same run: the round trip of a
// 68-byte message (client -> server -> client, through both kernels' reader and writer threads and
// the game-thread handling) and the messages per second one client pushes through to the server.
// The references: a plain program with the same six thread hand-offs (game thread -> writer ->
// socket -> reader -> the other game thread, and back) and the same packets on the wire, and a
// bare TCP echo. Then the processor time an idle server with 6 connected stations takes.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "blmem.h"
#include "crc.h"
#include "logsys.h"
#include "netapi.h"
#include "netkrnl.h"
#include "ptime.h"

namespace {

constexpr uint32_t kSize = 68;
const uint32_t kTimes[NETDRV_T_COUNT] = {20000, 500, 5000, 10000, 100, 400000, 60000, 180000, 1000, 5000, 10000, 10000};

struct BaseOnce {
    BaseOnce() {
        BL_InitBaseLib(100000);
        LOGSYS* log = LOG_Create(0, 0, nullptr);
        LOG_SetDefault(log);
    }
};

// Both sides note when they lose the other, so a benchmark whose peer is gone ends with an error
// instead of waiting for ever for what will not come.
class EchoServer : public NETAPI {
public:
    std::atomic<uint64_t> received{0};
    std::atomic<bool> lost{false};
    bool echo = true;
    void SRV_DataReceived(uint32_t, uint32_t from, const uint8_t* data, uint32_t length) override {
        received.fetch_add(1, std::memory_order_relaxed);
        if (echo) SendData(NET_ID_SERVER, from, data, length);
    }
    void SRV_ConntectionLost(uint32_t) override { lost = true; }
    void SRV_ConnectionClosed(uint32_t) override { lost = true; }
};

class CountingClient : public NETAPI {
public:
    uint64_t received = 0;
    bool lost = false;
    void CLI_DataReceived(uint32_t, uint32_t, const uint8_t*, uint32_t) override { ++received; }
    void CLI_ConnectionLost(uint32_t) override { lost = true; }
    void CLI_ConnectionClosed(uint32_t) override { lost = true; }
};

// A server pumped by its own game thread, and one client logged on to it.
struct Pair {
    EchoServer serverApi;
    CountingClient clientApi;
    NET_DRIVER* server = nullptr;
    NET_DRIVER* client = nullptr;
    NET_USER* user = nullptr;
    uint32_t id = 0;
    std::atomic<bool> stop{false};
    std::thread pump;

    Pair() {
        static BaseOnce once;
        server = NETDRV_Start(&serverApi, kTimes, 0, 4096, 4096, 16, 0, "NETLOG.TXT", "USERLOG.TXT", 4, NETDRV_SERVER);
        client = NETDRV_Start(&clientApi, kTimes, 0, 4096, 4096, 16, 0, "NETLOG.TXT", "USERLOG.TXT", 4, NETDRV_CLIENT);
        server->callbackType = client->callbackType = 1;
        pump = std::thread([this] {
            while (!stop.load(std::memory_order_relaxed))
                if (KRNL_Step(server, 64) == 0) THREAD_Yield();
        });
        user = SendLogonRequest(client, "bench", "", server->listenPort.load(), 127, 0, 0, 1);
        while ((id = ADDR_GetUserId(nullptr, user)) == NET_ID_NONE) KRNL_Step(client, 64);
    }
    // The server's callbacks run on its pump thread, the client's on the benchmark's.
    bool Lost() const { return serverApi.lost.load() || clientApi.lost; }
    ~Pair() {
        stop = true;
        pump.join();
        NETDRV_Remove(client, 0);
        NETDRV_Remove(server, 0);
    }
};

void BM_KernelRoundTrip(benchmark::State& state) {
    Pair p;
    uint8_t msg[kSize] = {};
    for (auto _ : state) {
        uint64_t want = p.clientApi.received + 1;
        p.clientApi.PostData(p.id, NET_ID_SERVER, msg, kSize);
        while (p.clientApi.received < want && !p.Lost())
            if (KRNL_Step(p.client, 64) == 0) THREAD_Yield();
        if (p.Lost()) {
            state.SkipWithError("the server lost the client");
            break;
        }
    }
}
BENCHMARK(BM_KernelRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_KernelThroughput(benchmark::State& state) {
    Pair p;
    p.serverApi.echo = false;
    uint8_t msg[kSize] = {};
    const int batch = 1000;
    for (auto _ : state) {
        uint64_t want = p.serverApi.received.load() + batch;
        for (int i = 0; i < batch; ++i) p.clientApi.PostData(p.id, NET_ID_SERVER, msg, kSize);
        while (p.serverApi.received.load() < want && !p.Lost()) THREAD_Yield();
        if (p.Lost()) {
            state.SkipWithError("the server lost the client");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_KernelThroughput)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- plain TCP beside it: a blocking echo thread, the same 68 bytes ----

struct TcpPair {
    plat::Socket listener, client, server;
    TcpPair() {
        listener = plat::SockCreate();
        plat::SockBind(listener, 0);
        plat::SockListen(listener, 5);
        client = plat::SockCreate();
        const uint8_t lo[4] = {127, 0, 0, 1};
        plat::SockConnect(client, lo, plat::SockLocalPort(listener), 1000);
        server = plat::SockAccept(listener, nullptr, nullptr);
    }
    ~TcpPair() {
        if (client != plat::INVALID_SOCK) plat::SockClose(client);
        if (server != plat::INVALID_SOCK) plat::SockClose(server);
        plat::SockClose(listener);
    }
};

bool ReadFull(plat::Socket s, uint8_t* p, uint32_t n) {
    for (uint32_t got = 0; got < n;) {
        int r = plat::SockRecv(s, p + got, n - got);
        if (r <= 0) return false;
        got += static_cast<uint32_t>(r);
    }
    return true;
}

void BM_TcpRoundTrip(benchmark::State& state) {
    TcpPair t;
    std::thread echo([&] {
        uint8_t buf[kSize];
        while (ReadFull(t.server, buf, kSize)) plat::SockSend(t.server, buf, kSize);
    });
    uint8_t msg[kSize] = {};
    for (auto _ : state) {
        plat::SockSend(t.client, msg, kSize);
        ReadFull(t.client, msg, kSize);
    }
    plat::SockShutdown(t.client);
    echo.join();
}
BENCHMARK(BM_TcpRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_TcpThroughput(benchmark::State& state) {
    TcpPair t;
    const int batch = 1000;
    std::atomic<uint64_t> received{0};
    std::thread sink([&] {
        uint8_t buf[kSize];
        while (ReadFull(t.server, buf, kSize)) received.fetch_add(1, std::memory_order_relaxed);
    });
    uint8_t msg[kSize] = {};
    for (auto _ : state) {
        uint64_t want = received.load() + batch;
        for (int i = 0; i < batch; ++i) plat::SockSend(t.client, msg, kSize);
        while (received.load() < want) THREAD_Yield();
    }
    plat::SockShutdown(t.client);
    sink.join();
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_TcpThroughput)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- the plain reference: the kernel's hand-offs written directly ----
//
// Each station has a writer thread that sleeps on a condition variable until its queue has a
// message, frames it (the kernel's 28-byte header, the same CRC) and sends it in one call, and a
// reader thread that blocks in the receive of a header and then of its payload and queues the
// message for the station's game thread, which polls its queue as the kernel's does.

struct RefMessage {
    uint32_t from, to;
    std::vector<uint8_t> data;
};

class RefStation {
public:
    explicit RefStation(plat::Socket s) : m_socket(s) {
        m_writer = std::thread([this] { WriterLoop(); });
        m_reader = std::thread([this] { ReaderLoop(); });
    }
    ~RefStation() {
        {
            std::lock_guard<std::mutex> lock(m_sendLock);
            m_stop = true;
        }
        m_sendWake.notify_one();
        plat::SockShutdown(m_socket);
        m_writer.join();
        m_reader.join();
        plat::SockClose(m_socket);
    }
    void Send(uint32_t from, uint32_t to, const uint8_t* data, uint32_t length) {
        RefMessage m{from, to, std::vector<uint8_t>(data, data + length)};
        {
            std::lock_guard<std::mutex> lock(m_sendLock);
            m_send.push_back(std::move(m));
        }
        m_sendWake.notify_one();
    }
    // The game thread's poll: the next received message, false when none.
    bool Poll(RefMessage* out) {
        std::lock_guard<std::mutex> lock(m_readLock);
        if (m_read.empty()) return false;
        *out = std::move(m_read.front());
        m_read.pop_front();
        return true;
    }

private:
    void WriterLoop() {
        std::vector<uint8_t> frame;
        for (;;) {
            RefMessage m;
            {
                std::unique_lock<std::mutex> lock(m_sendLock);
                m_sendWake.wait(lock, [this] { return m_stop || !m_send.empty(); });
                if (m_stop) return;
                m = std::move(m_send.front());
                m_send.pop_front();
            }
            uint32_t length = static_cast<uint32_t>(m.data.size());
            NET_HEADER h{NET_MAGIC, m.from, m.to, NET_MSGTYPE_CUSTOMDATA, 0, length, PACK_Crc32(m.data.data(), length)};
            frame.resize(NET_HEADER_SIZE + length);
            NET_EncodeHeader(h, frame.data());
            std::memcpy(frame.data() + NET_HEADER_SIZE, m.data.data(), length);
            if (!SendFull(frame.data(), static_cast<uint32_t>(frame.size()))) return;
        }
    }
    void ReaderLoop() {
        for (;;) {
            uint8_t head[NET_HEADER_SIZE];
            if (!ReadFull(m_socket, head, NET_HEADER_SIZE)) return;
            NET_HEADER h;
            NET_DecodeHeader(head, &h);
            if (h.magic != NET_MAGIC || h.length > NET_MAX_PAYLOAD) return;
            RefMessage m{h.from, h.to, std::vector<uint8_t>(h.length)};
            if (!ReadFull(m_socket, m.data.data(), h.length)) return;
            if (PACK_Crc32(m.data.data(), h.length) != h.checksum) return;
            std::lock_guard<std::mutex> lock(m_readLock);
            m_read.push_back(std::move(m));
        }
    }
    bool SendFull(const uint8_t* p, uint32_t n) {
        for (uint32_t sent = 0; sent < n;) {
            int r = plat::SockSend(m_socket, p + sent, n - sent);
            if (r <= 0) return false;
            sent += static_cast<uint32_t>(r);
        }
        return true;
    }

    plat::Socket m_socket;
    std::mutex m_sendLock;
    std::condition_variable m_sendWake;
    std::deque<RefMessage> m_send;
    bool m_stop = false;
    std::mutex m_readLock;
    std::deque<RefMessage> m_read;
    std::thread m_writer, m_reader;
};

// A client station and a server station with its own game thread, which answers every message
// to its sender (or only counts it).
struct RefPair {
    TcpPair tcp;
    RefStation* server;
    RefStation* client;
    std::atomic<uint64_t> received{0};
    std::atomic<bool> echo{true};
    std::atomic<bool> stop{false};
    std::thread game;

    RefPair() {
        server = new RefStation(tcp.server);
        client = new RefStation(tcp.client);
        tcp.server = tcp.client = plat::INVALID_SOCK;  // the stations own them now
        game = std::thread([this] {
            RefMessage m;
            while (!stop.load(std::memory_order_relaxed)) {
                if (!server->Poll(&m)) {
                    THREAD_Yield();
                    continue;
                }
                received.fetch_add(1, std::memory_order_relaxed);
                if (echo.load(std::memory_order_relaxed))
                    server->Send(NET_ID_SERVER, m.from, m.data.data(), static_cast<uint32_t>(m.data.size()));
            }
        });
    }
    ~RefPair() {
        stop = true;
        game.join();
        delete client;
        delete server;
    }
};

void BM_ReferenceRoundTrip(benchmark::State& state) {
    RefPair p;
    uint8_t msg[kSize] = {};
    RefMessage answer;
    for (auto _ : state) {
        p.client->Send(1, NET_ID_SERVER, msg, kSize);
        while (!p.client->Poll(&answer)) THREAD_Yield();
    }
}
BENCHMARK(BM_ReferenceRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ReferenceThroughput(benchmark::State& state) {
    RefPair p;
    p.echo = false;
    uint8_t msg[kSize] = {};
    const int batch = 1000;
    for (auto _ : state) {
        uint64_t want = p.received.load() + batch;
        for (int i = 0; i < batch; ++i) p.client->Send(1, NET_ID_SERVER, msg, kSize);
        while (p.received.load() < want) THREAD_Yield();
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_ReferenceThroughput)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- an idle server with 6 logged-on stations, its game thread stepping every 10 ms ----

double CpuSeconds(int who) {
    rusage u;
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_IdleServerWithSixStations(benchmark::State& state) {
    static BaseOnce once;
    NETAPI api;
    NET_DRIVER* server = NETDRV_Start(&api, kTimes, 0, 4096, 4096, 256, 0, "NETLOG.TXT", "USERLOG.TXT", 4, NETDRV_SERVER);
    server->callbackType = 1;
    std::vector<plat::Socket> peers;
    for (int i = 0; i < 6; ++i) {
        plat::Socket s = plat::SockCreate();
        const uint8_t lo[4] = {127, 0, 0, 1};
        plat::SockConnect(s, lo, server->listenPort.load(), 1000);
        uint8_t logon[NET_LOGON_SIZE] = {0xEF, 0xFB, 0xBA, 0xDA};
        USRADR e{};
        ADDR_FillEntry(&e, "idle", "", NET_ID_NONE);
        USRADR_Encode(e, logon + 4);
        NET_HEADER h{NET_MAGIC, NET_ID_NONE, NET_ID_SERVER, NET_MSGTYPE_LOGMEON, 0, NET_LOGON_SIZE,
                     PACK_Crc32(logon, NET_LOGON_SIZE)};
        uint8_t head[NET_HEADER_SIZE];
        NET_EncodeHeader(h, head);
        plat::SockSend(s, head, NET_HEADER_SIZE);
        plat::SockSend(s, logon, NET_LOGON_SIZE);
        peers.push_back(s);
    }
    while (server->users->addr->inUse < 6) {
        KRNL_Step(server, 64);
        plat::Sleep(10);
    }
    // The whole process, and the driver's threads alone (all but this game thread, whose sleeping
    // and waking every 10 ms stands for the game's frame loop).
    double cpu = 0, own = 0, wall = 0;
    for (auto _ : state) {
        double c0 = CpuSeconds(RUSAGE_SELF), t0 = CpuSeconds(RUSAGE_THREAD);
        auto w0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 200; ++i) {  // two seconds
            KRNL_Step(server, 64);
            plat::Sleep(10);
        }
        cpu += CpuSeconds(RUSAGE_SELF) - c0;
        own += CpuSeconds(RUSAGE_THREAD) - t0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    }
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
    state.counters["driver_threads_cpu_percent"] = 100.0 * (cpu - own) / wall;
    for (plat::Socket s : peers) plat::SockClose(s);
    NETDRV_Remove(server, 0);
}
BENCHMARK(BM_IdleServerWithSixStations)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
