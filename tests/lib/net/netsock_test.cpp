#include "netsock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "blmem.h"
#include "crc.h"
#include "libtest.h"

static auto* const env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

namespace {

std::vector<uint8_t> Frame(uint32_t magic, uint32_t type, const std::vector<uint8_t>& payload, uint32_t length,
                           uint32_t checksum) {
    NET_HEADER h{magic, 7, 9, type, 0, length, checksum};
    std::vector<uint8_t> out(NET_HEADER_SIZE);
    NET_EncodeHeader(h, out.data());
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

std::vector<uint8_t> Good(uint32_t type, const std::vector<uint8_t>& payload) {
    return Frame(NET_MAGIC, type, payload, static_cast<uint32_t>(payload.size()),
                 PACK_Crc32(payload.data(), payload.size()));
}

// A connected pair on loopback: `out` is the raw end a test writes to, `in` the connection read.
class NetSock : public testing::Test {
protected:
    void SetUp() override {
        service = NET_Init(0, nullptr);
        ASSERT_NE(service, nullptr);
        listener = NET_Listen(0, nullptr);
        ASSERT_NE(listener, nullptr);
        out = NET_Connect(listener->port, 127, 0, 0, 1, 1000, nullptr);
        ASSERT_NE(out, nullptr);
        in = NET_Accept(listener, 1000, nullptr);
        ASSERT_NE(in, nullptr);
    }
    void TearDown() override {
        NET_Close(in);
        NET_Close(out);
        NET_Close(listener);
        NET_Exit(service);
    }
    void Write(const std::vector<uint8_t>& bytes) {
        ASSERT_EQ(NET_SendAll(out->socket, bytes.data(), static_cast<uint32_t>(bytes.size()), 4096, nullptr), 0);
    }
    // Receives one packet; returns its status and frees it.
    uint32_t ReceiveStatus(std::vector<uint8_t>* payload = nullptr) {
        NET_ENVELOPE* e = NET_ReceivePacket(in, 4096, nullptr);
        EXPECT_NE(e, nullptr);
        if (!e) return 0;
        uint32_t status = e->status;
        if (payload) payload->assign(e->payload, e->payload + e->payloadSize);
        NET_FreePacket(e);
        return status;
    }

    NET_SERVICE* service = nullptr;
    NET_CONNECTION* listener = nullptr;
    NET_CONNECTION* out = nullptr;
    NET_CONNECTION* in = nullptr;
};

TEST_F(NetSock, SentPacketIsHeaderThenPayloadWithLengthAndChecksum) {
    uint8_t* payload = static_cast<uint8_t*>(BL_GETMEM(5));
    std::memcpy(payload, "abcde", 5);
    NET_ENVELOPE* e = NET_CreatePacket(payload, 5);
    e->header.type = 2;
    e->header.from = 3;
    ASSERT_EQ(NET_SendPacket(out, e, 4096, nullptr), 0);
    NET_FreePacket(e);
    uint8_t wire[33];
    ASSERT_EQ(NET_ReceiveAll(in->socket, wire, 33, 4096, nullptr), 33);
    NET_HEADER h;
    NET_DecodeHeader(wire, &h);
    EXPECT_EQ(h.magic, NET_MAGIC);
    EXPECT_EQ(h.from, 3u);
    EXPECT_EQ(h.type, 2u);
    EXPECT_EQ(h.length, 5u);
    EXPECT_EQ(h.checksum, PACK_Crc32("abcde", 5));
    EXPECT_EQ(0, std::memcmp(wire + 28, "abcde", 5));
    EXPECT_EQ(plat::SockWaitReadable(in->socket, 10), 0);  // nothing after the 33 bytes
}

TEST_F(NetSock, SendRefusesASmallChunkAndAMissingPayload) {
    uint8_t* payload = static_cast<uint8_t*>(BL_GETMEM(100));
    std::memset(payload, 0x5A, 100);
    NET_ENVELOPE* e = NET_CreatePacket(payload, 100);
    EXPECT_EQ(NET_SendPacket(out, e, 27, nullptr), -1);
    EXPECT_EQ(plat::SockWaitReadable(in->socket, 10), 0);
    EXPECT_EQ(NET_SendPacket(out, e, 28, nullptr), 0);
    NET_FreePacket(e);
    NET_ENVELOPE* empty = NET_CreatePacket(nullptr, 0);
    EXPECT_EQ(NET_SendPacket(out, empty, 4096, nullptr), -1);
    NET_FreePacket(empty);
    std::vector<uint8_t> got;
    EXPECT_EQ(ReceiveStatus(&got), NET_STATUS_OK);
    EXPECT_EQ(got, std::vector<uint8_t>(100, 0x5A));
}

TEST_F(NetSock, ForeignHeaderConsumesExactly28Bytes) {
    std::vector<uint8_t> bytes = Frame(0x12345678u, 2, {}, 0, 0);
    std::vector<uint8_t> next = Good(2, {1, 2, 3});
    bytes.insert(bytes.end(), next.begin(), next.end());
    Write(bytes);
    EXPECT_EQ(ReceiveStatus(), NET_STATUS_FOREIGN);
    std::vector<uint8_t> got;
    EXPECT_EQ(ReceiveStatus(&got), NET_STATUS_OK);
    EXPECT_EQ(got, (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(NetSock, ChangedPayloadByteGivesTheChecksumStatusWithThePayload) {
    std::vector<uint8_t> bytes = Good(2, {1, 2, 3, 4});
    bytes.back() ^= 0x40;
    Write(bytes);
    std::vector<uint8_t> got;
    EXPECT_EQ(ReceiveStatus(&got), NET_STATUS_CHECKSUM);
    EXPECT_EQ(got, (std::vector<uint8_t>{1, 2, 3, 4 ^ 0x40}));
}

TEST_F(NetSock, EmptyPayloadIsACompletePacket) {
    Write(Good(11, {}));
    Write(Good(2, {9}));
    EXPECT_EQ(ReceiveStatus(), NET_STATUS_OK);
    EXPECT_EQ(ReceiveStatus(), NET_STATUS_OK);
}

TEST_F(NetSock, HugeLengthIsRefusedBeforeAnythingIsAllocated) {
    uint32_t blocks = testsupport::TrackedBlocks();
    Write(Frame(NET_MAGIC, 2, {}, 0xFFFFFFF0u, 0));
    NET_ENVELOPE* e = NET_ReceivePacket(in, 4096, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->status, NET_STATUS_TOOLARGE);
    EXPECT_EQ(e->payload, nullptr);
    EXPECT_EQ(testsupport::TrackedBlocks(), blocks + 1);  // the envelope alone
    NET_FreePacket(e);
    // The cap itself is still taken.
    Write(Good(2, std::vector<uint8_t>(NET_MAX_PAYLOAD, 1)));
    EXPECT_EQ(ReceiveStatus(), NET_STATUS_OK);
}

TEST_F(NetSock, PeerClosingGivesTheClosedStatus) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> cut = Good(2, std::vector<uint8_t>(40, 7));
    cut.resize(28 + 10);
    const Case cases[] = {{"mid-payload", cut}, {"before any byte", {}}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        if (!c.bytes.empty()) Write(c.bytes);
        NET_Shutdown(out);
        EXPECT_EQ(ReceiveStatus(), NET_STATUS_CLOSED) << c.what;
    }
}

// The reader's read-ahead changes only the receive calls: a stream of every kind of packet, sent at
// once, gives the same statuses and payloads in the same order as reading it packet by packet, for
// pieces smaller than a header, in between, and as large as the buffer.
TEST_F(NetSock, BufferedReceiveGivesWhatTheUnbufferedOneGives) {
    std::vector<uint8_t> big(NET_RECVBUFFER_SIZE + 100);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> changed = Good(2, {1, 2, 3, 4});
    changed.back() ^= 1;
    std::vector<std::vector<uint8_t>> parts = {Good(2, {1, 2, 3}), Frame(0x12345678u, 2, {}, 0, 0), Good(11, {}),
                                               Good(2, big), changed, Good(2, std::vector<uint8_t>(300, 9)),
                                               Good(2, {5})};
    std::vector<uint8_t> stream;
    for (const auto& p : parts) stream.insert(stream.end(), p.begin(), p.end());
    struct Got {
        uint32_t status;
        std::vector<uint8_t> payload;
        bool operator==(const Got& o) const { return status == o.status && payload == o.payload; }
    };
    auto readAll = [&](NET_RECVBUFFER* buffer, uint32_t chunk) {
        std::vector<Got> got;
        for (;;) {
            NET_ENVELOPE* e = buffer ? NET_ReceivePacketBuffered(in, buffer, chunk, nullptr)
                                     : NET_ReceivePacket(in, chunk, nullptr);
            if (!e) break;
            got.push_back({e->status, std::vector<uint8_t>(e->payload, e->payload + e->payloadSize)});
            NET_FreePacket(e);
            if (got.back().status == NET_STATUS_CLOSED || got.size() > parts.size() + 1) break;
        }
        return got;
    };
    Write(stream);
    NET_Shutdown(out);
    std::vector<Got> expected = readAll(nullptr, 4096);
    ASSERT_EQ(expected.size(), parts.size() + 1);
    EXPECT_EQ(expected[1].status, NET_STATUS_FOREIGN);
    EXPECT_EQ(expected[3].payload, big);
    EXPECT_EQ(expected[4].status, NET_STATUS_CHECKSUM);
    EXPECT_EQ(expected.back().status, NET_STATUS_CLOSED);
    for (uint32_t chunk : {28u, 100u, 4096u}) {
        TearDown();
        SetUp();
        Write(stream);
        NET_Shutdown(out);
        auto buffer = std::make_unique<NET_RECVBUFFER>();
        buffer->start = buffer->end = 0;
        EXPECT_TRUE(readAll(buffer.get(), chunk) == expected) << "chunk " << chunk;
    }
}

// What a reader has taken of a packet shows only while it waits for the rest: a packet that
// arrives whole is handed back without ever counting as a part of one, and a part shows before the
// receive waits for what is missing.
TEST_F(NetSock, TheBytesTakenShowOnlyWhileTheReaderWaitsForMore) {
    const std::vector<uint8_t> packet = Good(3, std::vector<uint8_t>(52, 'r'));
    auto buffer = std::make_unique<NET_RECVBUFFER>();
    std::atomic<uint32_t> received{0};
    buffer->received = &received;
    Write(packet);
    ASSERT_TRUE(plat::SockWaitReadable(in->socket, 5000) == 1);
    NET_ENVELOPE* e = NET_ReceivePacketBuffered(in, buffer.get(), 4096, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->status, NET_STATUS_OK);
    NET_FreePacket(e);
    EXPECT_EQ(received.load(), 0u);
    // The next one in two parts: the header shows while the payload is awaited.
    std::thread reader([&] {
        NET_ENVELOPE* second = NET_ReceivePacketBuffered(in, buffer.get(), 4096, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->status, NET_STATUS_OK);
        NET_FreePacket(second);
    });
    Write(std::vector<uint8_t>(packet.begin(), packet.begin() + NET_HEADER_SIZE));
    for (int i = 0; i < 30000 && received.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(received.load(), uint32_t(NET_HEADER_SIZE));
    Write(std::vector<uint8_t>(packet.begin() + NET_HEADER_SIZE, packet.end()));
    reader.join();
}

TEST_F(NetSock, AcceptWithNobodyConnectingReturnsNullAfterTheWait) {
    EXPECT_EQ(NET_Accept(listener, 20, nullptr), nullptr);
}

TEST(NetSockAddr, TextHasThreeDigitsPerByte) {
    NET_ADDR a;
    char text[16];
    EXPECT_STREQ(a.GetText(text), "000.000.000.000");
    a.Set(10, 0, 0, 1);
    EXPECT_STREQ(a.GetText(text), "010.000.000.001");
    a.Set(192, 168, 1, 2);
    EXPECT_STREQ(a.GetText(text), "192.168.001.002");
}

TEST(NetSockErrors, KnownErrorsHaveTheirTextUnknownOnesALine) {
    EXPECT_STREQ(NET_ErrorText(10061), "The attempt to connect was forcefully rejected.");
    EXPECT_STREQ(NET_ErrorText(10060), "Connect timed out withour connection.");
    EXPECT_EQ(NET_ErrorText(10999), nullptr);
    testsupport::ClearLog();
    plat::SockSetLastError(10999);
    EXPECT_EQ(NET_ReportError(0, nullptr, 1, 1), 0);
    EXPECT_TRUE(testsupport::Logged(LOG_ERROR, "NET_ReportError: Unknown error code. Sorry."));
    plat::SockSetLastError(10054);
    EXPECT_EQ(NET_ReportError(0, nullptr, 1, 1), 1);
}

TEST(NetSockConnect, RefusedConnectReturnsNull) {
    NET_CONNECTION* l = NET_Listen(0, nullptr);
    ASSERT_NE(l, nullptr);
    uint16_t port = l->port;
    NET_Close(l);
    EXPECT_EQ(NET_Connect(port, 127, 0, 0, 1, 500, nullptr), nullptr);
}

} // namespace

// ---- the envelope pool ----

namespace {

NET_ENVELOPE* Pooled(NET_ENVPOOL* pool, uint8_t fill, uint32_t size = 68) {
    std::vector<uint8_t> data(size, fill);
    return NET_CreatePacketCopy(data.data(), size, pool);
}

}  // namespace

TEST(EnvelopePool, KeepsWhatComesBackUpToItsKeepAndTheLastEnvelopeOutEndsIt) {
    const uint32_t base = testsupport::TrackedBlocks();
    NET_ENVPOOL* pool = NET_CreatePool(2);
    ASSERT_NE(pool, nullptr);
    NET_ENVELOPE* a = Pooled(pool, 1);
    NET_ENVELOPE* b = Pooled(pool, 2);
    NET_ENVELOPE* c = Pooled(pool, 3);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(testsupport::TrackedBlocks(), base + 4);  // the pool and three envelopes
    NET_FreePacket(a);
    NET_FreePacket(b);
    NET_FreePacket(c);
    EXPECT_EQ(testsupport::TrackedBlocks(), base + 3);  // two kept, the third freed

    // The next two are the kept ones, filled anew; a payload beyond the room gets a block of its own.
    a = Pooled(pool, 4);
    b = Pooled(pool, 5, NET_POOL_ROOM);
    EXPECT_EQ(testsupport::TrackedBlocks(), base + 3);
    EXPECT_EQ(a->pool, pool);
    EXPECT_EQ(b->pool, pool);
    EXPECT_EQ(a->payload, reinterpret_cast<uint8_t*>(a + 1));
    EXPECT_EQ(std::vector<uint8_t>(a->payload, a->payload + a->payloadSize), std::vector<uint8_t>(68, 4));
    EXPECT_EQ(std::vector<uint8_t>(b->payload, b->payload + b->payloadSize), std::vector<uint8_t>(NET_POOL_ROOM, 5));
    EXPECT_EQ(a->header.length, 68u);
    EXPECT_EQ(a->header.magic, NET_MAGIC);
    EXPECT_EQ(a->status, 0u);
    EXPECT_EQ(a->user, nullptr);
    c = Pooled(pool, 6, NET_POOL_ROOM + 1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->pool, nullptr);
    EXPECT_EQ(testsupport::TrackedBlocks(), base + 4);
    NET_FreePacket(c);

    // Closed with two envelopes out: they are freed as they come back, the last with the pool.
    NET_ClosePool(pool);
    EXPECT_EQ(testsupport::TrackedBlocks(), base + 3);
    NET_FreePacket(a);
    EXPECT_EQ(testsupport::TrackedBlocks(), base + 2);
    NET_FreePacket(b);
    EXPECT_EQ(testsupport::TrackedBlocks(), base);

    pool = NET_CreatePool(4);  // closed with nothing out: gone at once
    NET_FreePacket(Pooled(pool, 7));
    NET_ClosePool(pool);
    EXPECT_EQ(testsupport::TrackedBlocks(), base);
}

// Pools that share a cap keep no more between them than the cap, whatever each would keep alone;
// what one takes out of its kept ones makes room for the others again.
TEST(EnvelopePool, PoolsSharingACapKeepNoMoreThanItTogether) {
    const uint32_t base = testsupport::TrackedBlocks();
    NET_POOLCAP cap;
    cap.kept.store(0);
    cap.limit = 3;
    NET_ENVPOOL* first = NET_CreatePool(4, &cap);
    NET_ENVPOOL* second = NET_CreatePool(4, &cap);
    ASSERT_TRUE(first && second);
    NET_ENVELOPE* out[8];
    for (int i = 0; i < 8; ++i) out[i] = Pooled(i < 4 ? first : second, static_cast<uint8_t>(i));
    EXPECT_EQ(testsupport::TrackedBlocks(), base + 2 + 8);
    for (NET_ENVELOPE* e : out) NET_FreePacket(e);
    EXPECT_EQ(cap.kept.load(), 3u);
    EXPECT_EQ(testsupport::TrackedBlocks(), base + 2 + 3);  // the first pool keeps 3, the second none

    // The second takes one (a new block), the first two of its kept ones: given back, they fill the
    // cap's room again in the order they come, and the one past it is freed.
    NET_ENVELOPE* a = Pooled(second, 9);
    NET_ENVELOPE* b = Pooled(first, 9);
    NET_ENVELOPE* c = Pooled(first, 9);
    EXPECT_EQ(cap.kept.load(), 1u);
    NET_FreePacket(a);
    NET_FreePacket(b);
    NET_FreePacket(c);
    EXPECT_EQ(cap.kept.load(), 3u);
    EXPECT_EQ(testsupport::TrackedBlocks(), base + 2 + 3);

    NET_ClosePool(first);
    NET_ClosePool(second);
    EXPECT_EQ(cap.kept.load(), 0u);
    EXPECT_EQ(testsupport::TrackedBlocks(), base);
}

TEST(EnvelopePool, EnvelopesTakenOnOneThreadComeBackOnAnother) {
    const uint32_t base = testsupport::TrackedBlocks();
    NET_ENVPOOL* pool = NET_CreatePool(16);
    MTX_QLIST* queue = MTX_QLIST_Create();
    const int kCount = 5000;
    std::atomic<int> freed{0};
    std::thread consumer([&] {
        while (freed.load() < kCount) {
            if (void* p = MTX_QLIST_Get(queue, nullptr)) {
                NET_ENVELOPE* e = static_cast<NET_ENVELOPE*>(p);
                EXPECT_EQ(e->payload[0], static_cast<uint8_t>(e->header.type));
                NET_FreePacket(e);
                freed.fetch_add(1);
            } else {
                std::this_thread::yield();
            }
        }
    });
    for (int i = 0; i < kCount; ++i) {
        NET_ENVELOPE* e = Pooled(pool, static_cast<uint8_t>(i));
        ASSERT_NE(e, nullptr);
        e->header.type = static_cast<uint8_t>(i);
        ASSERT_EQ(NET_QueueEnvelope(queue, e, e->payloadSize), 0);
    }
    NET_ClosePool(pool);  // most likely with envelopes still out: the consumer's last one ends it
    consumer.join();
    MTX_QLIST_Destroy(queue, 0);
    EXPECT_EQ(testsupport::TrackedBlocks(), base);
}
