// Packets as a peer sends them to the server: the input is the byte stream of one connection.
// The packet decoder reads it from a socket as the reader thread does, and every whole packet is
// handled by the server kernel as coming from one connected user. Nothing a packet says may read
// past its payload, leave the kernel with a second entry for the user, or remove a user.
//
// The first input byte sets how the stream is treated: bit 1 puts the right checksum into every
// header (so the handlers are reached), bit 2 makes the user logged on (id 1) before the stream,
// bit 4 writes the user's id into every header's sender field, bit 8 reads the stream packet by
// packet without the reader's read-ahead buffer.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "crc.h"
#include "fuzzsupport.h"
#include "netapi.h"
#include "netgroup.h"
#include "netkrnl.h"
#include "ptime.h"

namespace {

struct World {
    NETAPI api;
    NET_DRIVER* driver = nullptr;
    NET_USER* user = nullptr;
    plat::Socket peer = plat::INVALID_SOCK;  // the other end of the user's connection
};

World* MakeWorld() {
    World* w = new World;
    const uint32_t times[NETDRV_T_COUNT] = {2000, 5, 1000, 60000, 1, 600000, 600000, 600000, 2000, 0, 600000, 60000};
    w->driver = NETDRV_Start(&w->api, times, 0, 4096, 4096, 4, 0, "NETLOG.TXT", "USERLOG.TXT", 4, NETDRV_SERVER);
    if (!w->driver) std::abort();
    w->driver->callbackType = 1;
    NET_GROUP* g = w->driver->groups->CreateGroup("fuzz", 0, 0);
    g->AddMember(1);
    w->peer = plat::SockCreate();
    const uint8_t lo[4] = {127, 0, 0, 1};
    if (plat::SockConnect(w->peer, lo, w->driver->listenPort.load(), 2000) != 0) std::abort();
    for (int i = 0; i < 5000 && NETUSR_Count(w->driver) == 0; ++i) {
        KRNL_Step(w->driver, 8);
        plat::Sleep(1);
    }
    PL_SLOT* slot = PL_GetSlot(w->driver->users->list, w->driver->users->list->head);
    if (!slot) std::abort();
    w->user = static_cast<NET_USER*>(slot->data);
    // The logon check would remove the user between inputs.
    NETUSR_RemoveUserCallbacks(w->driver->callbacks, w->user);
    return w;
}

void Drain(plat::Socket s) {
    uint8_t buf[4096];
    while (plat::SockWaitReadable(s, 0) == 1 && plat::SockRecv(s, buf, sizeof(buf)) > 0) {
    }
}

// Back to a connected user without an entry, nothing queued, no timed check pending.
void Reset(World* w) {
    while (void* p = MTX_QLIST_Get(w->driver->readQueue, nullptr)) {
        NET_ENVELOPE* e = static_cast<NET_ENVELOPE*>(p);
        if (e->header.type == NET_MSGTYPE_USRREMOVE && e->origin == NET_ORIGIN_LOCAL) std::abort();  // a removal
        NET_FreePacket(e);
    }
    NETUSR_RemoveUserCallbacks(w->driver->callbacks, w->user);
    ADDR_RemoveUserEntry(w->driver->users->addr, w->user);
    MUTX_Lock(w->user->mutex, -1);
    w->user->flags &= ~(NETUSR_LOGGEDON | NETUSR_REMOVING);
    MUTX_Release(w->user->mutex);
    if (w->driver->users->addr->inUse != 0) std::abort();
    Drain(w->peer);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Init();
    static World* w = MakeWorld();
    if (size < 1) return 0;
    uint8_t mode = data[0];
    std::vector<uint8_t> stream(data + 1, data + size);
    if (mode & 1) {
        // Walk the stream as the decoder will and make each whole packet's checksum right.
        for (size_t at = 0; at + NET_HEADER_SIZE <= stream.size();) {
            NET_HEADER h;
            NET_DecodeHeader(&stream[at], &h);
            if (h.magic != NET_MAGIC) {
                at += NET_HEADER_SIZE;
                continue;
            }
            size_t end = at + NET_HEADER_SIZE + h.length;
            if (h.length > NET_MAX_PAYLOAD || end > stream.size()) break;
            h.checksum = PACK_Crc32(&stream[at + NET_HEADER_SIZE], h.length);
            if (mode & 4) h.from = 1;
            NET_EncodeHeader(h, &stream[at]);
            at = end;
        }
    }
    if (mode & 2) {
        ADDR_AssignUser(w->driver->users->addr, w->user, "fuzz", "");
        MUTX_Lock(w->user->mutex, -1);
        w->user->flags |= NETUSR_LOGGEDON;
        MUTX_Release(w->user->mutex);
    }

    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) std::abort();
    int big = 1 << 20;
    ::setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &big, sizeof(big));
    ::setsockopt(pair[1], SOL_SOCKET, SO_RCVBUF, &big, sizeof(big));
    if (!stream.empty() && ::send(pair[0], stream.data(), stream.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(stream.size()))
        std::abort();
    ::shutdown(pair[0], SHUT_WR);
    NET_CONNECTION conn{};
    conn.socket = pair[1];
    static NET_RECVBUFFER readAhead;
    readAhead.start = readAhead.end = 0;
    NET_RECVBUFFER* buffer = (mode & 8) ? nullptr : &readAhead;
    for (bool more = true; more;) {
        NET_ENVELOPE* e = NET_ReceivePacketBuffered(&conn, buffer, 4096, nullptr);
        if (!e) break;
        switch (e->status) {
        case NET_STATUS_OK:
            if (e->payloadSize != e->header.length) std::abort();
            e->user = w->user;
            e->connection = w->user->connection;
            e->origin = NET_ORIGIN_WIRE;
            e->userSerial = w->user->serial;
            KRNL_HandleMessage(w->driver, e);
            if (w->driver->users->addr->inUse > 1 || NETUSR_Count(w->driver) != 1) std::abort();
            break;
        case NET_STATUS_HEADERINCOMPLETE:
        case NET_STATUS_FOREIGN:
        case NET_STATUS_PAYLOADINCOMPLETE:
            break;
        default:
            more = false;
            break;
        }
        NET_FreePacket(e);
    }
    ::close(pair[0]);
    ::close(pair[1]);
    Reset(w);
    return 0;
}
