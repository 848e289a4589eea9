/*
 * Moves framed packets over platform sockets and manages the memory they live in. A packet is a
 * header of seven little-endian 32-bit fields followed by its payload. On the way in,
 * NET_ReceivePacketBuffered reads the header through Take, optionally via a read-ahead buffer,
 * checks the magic and length, reads the payload into the same block as its envelope and sets a
 * status from the CRC. On the way out, NET_SendPacket computes length and checksum and sends the
 * frame. Envelopes may come from an NET_ENVPOOL, which keeps freed blocks for reuse under a lock
 * and an optional cap shared between pools. NET_Init must run before any socket call, and NET_Exit
 * after the last one.
 */
#include "netsock.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "blmem.h"
#include "crc.h"

namespace {

// Writes least significant byte first whatever the host order, so 0x11223344 becomes 44 33 22 11;
// GetU32 reads it back the same way.
void PutU32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t GetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

struct ErrorRow {
    int code;
    const char* text;
};

// Pairs the platform's socket error codes with text for NET_ErrorText; a code not listed has no
// text.
const ErrorRow kErrors[] = {
    {10093, "WSA system not initialized."},
    {10050, "Network subsystem has failed."},
    {10057, "The socket is not connected."},
    {10004, "The blocking call was canceled."},
    {10036, "Blocking sockets operation in progress."},
    {10038, "The descriptor is not a socket."},
    {10045, "MSG_OOB specified but socket not SOCK_STREAM."},
    {10058, "The socket has been shut down."},
    {10035, "Socket nonblocking but operation would block."},
    {10040, "Datagram to large to fit in buffer."},
    {10022, "The socket has not been bound with bind."},
    {10053, "Virtual circuit aborted: timeout or failure."},
    {10054, "Virtual circuit was reset by other side."},
    {10013, "Requested address is broadcast addr, flag not set."},
    {10014, "The buf argument not valid part of user address space"},
    {10052, "Connection must be reset: sockets dropped it."},
    {10055, "Socket report a buffer deadlock."},
    {10048, "The address is already in use."},
    {10049, "The address is not available from local computer."},
    {10047, "The adresses cannot be used with this socket."},
    {10061, "The attempt to connect was forcefully rejected."},
    {10039, "A destination address is required."},
    {10056, "The socket is already connected."},
    {10024, "No more file descriptors available."},
    {10051, "The network cannot be reached."},
    {10060, "Connect timed out withour connection."},
    {10041, "The prototype is wrong for this socket."},
    {10042, "The option is unknown or unsupported."},
};

// The socket starts as INVALID_SOCK, so FreeConnection on a half-built connection closes nothing.
NET_CONNECTION* NewConnection() {
    NET_CONNECTION* c = static_cast<NET_CONNECTION*>(BL_GETMEM(sizeof(NET_CONNECTION)));
    if (!c) return nullptr;
    std::memset(c, 0, sizeof(*c));
    c->socket = plat::INVALID_SOCK;
    c->family = 2;  // IPv4
    return c;
}

void FreeConnection(NET_CONNECTION* c) {
    if (c->socket != plat::INVALID_SOCK) plat::SockClose(c->socket);
    BL_FREEMEM(c);
}

} // namespace

// Each field takes 4 bytes at a fixed offset from 0 to 24; NET_DecodeHeader must use the same
// offsets, or every packet fails its magic check.
void NET_EncodeHeader(const NET_HEADER& h, uint8_t out[NET_HEADER_SIZE]) {
    PutU32(out + 0, h.magic);
    PutU32(out + 4, h.from);
    PutU32(out + 8, h.to);
    PutU32(out + 12, h.type);
    PutU32(out + 16, h.reserved);
    PutU32(out + 20, h.length);
    PutU32(out + 24, h.checksum);
}

void NET_DecodeHeader(const uint8_t in[NET_HEADER_SIZE], NET_HEADER* h) {
    h->magic = GetU32(in + 0);
    h->from = GetU32(in + 4);
    h->to = GetU32(in + 8);
    h->type = GetU32(in + 12);
    h->reserved = GetU32(in + 16);
    h->length = GetU32(in + 20);
    h->checksum = GetU32(in + 24);
}

void NET_ADDR::Set(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    m_flags = 1;
    m_a = a;
    m_b = b;
    m_c = c;
    m_d = d;
}

char* NET_ADDR::GetText(char* buffer) const {
    std::snprintf(buffer, 16, "%.3d.%.3d.%.3d.%.3d", m_a, m_b, m_c, m_d);
    return buffer;
}

// On failure nothing is kept: the block is freed, an error is logged and NULL comes back.
NET_SERVICE* NET_Init(uint16_t port, LOGSYS* log) {
    NET_SERVICE* s = static_cast<NET_SERVICE*>(BL_GETMEM(sizeof(NET_SERVICE)));
    if (!s || plat::SockStartup() != 0) {
        if (s) BL_FREEMEM(s);
        LOG_Write(log, LOG_ERROR, "NET_Init: Cannot get WSA !");
        return nullptr;
    }
    s->port = port;
    s->log = log;
    return s;
}

// A NULL service is accepted and returns 0; otherwise the platform's socket system is shut down,
// so no socket may be used afterwards.
int16_t NET_Exit(NET_SERVICE* service) {
    if (!service) return 0;
    plat::SockCleanup();
    BL_FREEMEM(service);
    return 0;
}

const char* NET_ErrorText(int code) {
    for (const ErrorRow& row : kErrors)
        if (row.code == code) return row.text;
    return nullptr;
}

// The first argument is ignored and the code comes from the platform's last error. Returns 1 when
// the code has text, 0 otherwise. An unknown code is logged whatever the flags say; a known one is
// logged only with flag bit 0 and a log.
int16_t NET_ReportError(int32_t, LOGSYS* log, uint32_t category, uint32_t flags) {
    const char* text = NET_ErrorText(plat::SockLastError());
    if (!text) {
        LOG_Write(log, LOG_ERROR, "NET_ReportError: Unknown error code. Sorry.");
        return 0;
    }
    if ((flags & 1) && log) LOG_WriteCategory(log, LOG_ERROR, category, "%s", text);
    return 1;
}

// Envelopes of the pool are either kept in the spare list or counted in out. The pool may be
// deleted only when it is closed and out is 0.
struct NET_ENVPOOL {
    std::mutex lock;        // guards the fields below; held for a few instructions
    NET_ENVELOPE* spare;    // kept envelopes, linked through their item's data pointer
    uint32_t spareCount;
    uint32_t keep;
    uint32_t out;           // envelopes taken and not yet given back
    bool closed;            // the owner is gone: what comes back is freed
    NET_POOLCAP* cap;       // shared with other pools, or NULL
};

namespace {

// Every block a pool hands out has this size, whatever room was asked for, so any kept envelope
// can serve any later request within NET_POOL_ROOM.
const size_t kPoolBlock = sizeof(NET_ENVELOPE) + NET_POOL_ROOM;

// One more envelope of the pool is out; a kept one when there is one, else NULL (the caller
// allocates a block of the pool's size).
NET_ENVELOPE* PoolTake(NET_ENVPOOL* pool) {
    // out grows even when no kept envelope is returned, so the caller's later PoolGive, with the
    // new block or with NULL, balances it.
    std::lock_guard<std::mutex> hold(pool->lock);
    ++pool->out;
    NET_ENVELOPE* e = pool->spare;
    if (e) {
        pool->spare = static_cast<NET_ENVELOPE*>(e->item.data);
        --pool->spareCount;
        if (pool->cap) pool->cap->kept.fetch_sub(1);
    }
    return e;
}

// One more kept envelope within the shared cap; false when the pools sharing it keep enough.
bool TakeKeepRoom(NET_POOLCAP* cap) {
    if (!cap) return true;
    uint32_t n = cap->kept.load();
    while (n < cap->limit)
        if (cap->kept.compare_exchange_weak(n, n + 1)) return true;
    return false;
}

// An envelope of the pool comes back (NULL: one taken out could not be made after all); it is
// kept, or freed when the pool has enough or is closed. The last one back to a closed pool frees
// the pool.
void PoolGive(NET_ENVPOOL* pool, NET_ENVELOPE* e) {
    bool kept = false;
    bool last = false;
    {
        std::lock_guard<std::mutex> hold(pool->lock);
        --pool->out;
        // An envelope is kept only while the pool is open, below its own keep count and within the
        // shared cap; otherwise it is freed below.
        if (e && !pool->closed && pool->spareCount < pool->keep && TakeKeepRoom(pool->cap)) {
            e->item.data = pool->spare;
            pool->spare = e;
            ++pool->spareCount;
            kept = true;
        }
        last = pool->closed && pool->out == 0;
    }
    if (e && !kept) BL_FREEMEM(e);
    if (last) delete pool;
}

// A cleared envelope with room for `room` payload bytes behind it in the same block, from the
// pool when one is given and the room is within its blocks.
NET_ENVELOPE* NewEnvelope(uint32_t room, NET_ENVPOOL* pool = nullptr) {
    if (room > NET_POOL_ROOM) pool = nullptr;
    NET_ENVELOPE* e = pool ? PoolTake(pool) : nullptr;
    if (!e) e = static_cast<NET_ENVELOPE*>(BL_GETMEM(pool ? kPoolBlock : sizeof(NET_ENVELOPE) + room));
    if (!e) {
        // Undoes the out count that PoolTake added for the block that could not be allocated.
        if (pool) PoolGive(pool, nullptr);
        return nullptr;
    }
    std::memset(e, 0, sizeof(*e));
    e->header.magic = NET_MAGIC;
    e->pool = pool;
    return e;
}

// The payload room starts directly behind the envelope struct in the same block, so one free
// releases both.
uint8_t* InlinePayload(NET_ENVELOPE* e) { return reinterpret_cast<uint8_t*>(e + 1); }

// Fills `size` bytes as NET_ReceiveAll does (size; 0 when the peer closed; -1 on an error), taking
// what the read-ahead holds first. Without a buffer it receives exactly the bytes asked for.
int32_t Take(plat::Socket s, NET_RECVBUFFER* buf, uint8_t* out, uint32_t size, uint32_t chunk, LOGSYS* log) {
    if (!buf) return NET_ReceiveAll(s, out, size, chunk, log);
    // A chunk of 0 is refused here, just as NET_ReceiveAll refuses it on the unbuffered path.
    if (chunk == 0) return -1;
    uint32_t got = 0;
    while (got < size) {
        uint32_t have = buf->end - buf->start;
        if (have) {
            uint32_t n = have < size - got ? have : size - got;
            std::memcpy(out + got, buf->data + buf->start, n);
            buf->start += n;
            got += n;
            continue;
        }
        // The buffer is empty at this point, so it is refilled from its start.
        buf->start = buf->end = 0;
        // More is needed: what was taken so far shows before the receive may wait.
        if (buf->received && buf->unpublished) buf->received->fetch_add(buf->unpublished);
        buf->unpublished = 0;
        uint32_t want = size - got;
        if (want >= NET_RECVBUFFER_SIZE) {
            // A large payload goes straight into its block.
            int32_t r = NET_ReceiveAll(s, out + got, want, chunk, log);
            // NET_ReceiveAll returns a positive value only when all `want` bytes arrived, so
            // `size` is whole.
            if (r > 0) buf->unpublished += static_cast<uint32_t>(r);
            return r <= 0 ? r : static_cast<int32_t>(size);
        }
        uint32_t room = chunk < NET_RECVBUFFER_SIZE ? chunk : NET_RECVBUFFER_SIZE;
        int n = plat::SockRecv(s, buf->data, room);
        if (n < 0) {
            NET_ReportError(0, log, 0xFFFFFFFFu, 1);
            return -1;
        }
        // Returns 0 even when part of `size` was already copied; the caller treats this as a
        // closed connection.
        if (n == 0) return 0;
        buf->unpublished += static_cast<uint32_t>(n);
        buf->end = static_cast<uint32_t>(n);
    }
    return static_cast<int32_t>(got);
}

// The envelope has no payload. It carries the decoded header when there is one, so handlers can
// still read from and type; magic 0 marks that no header was read.
NET_ENVELOPE* StatusOnly(uint32_t status, const NET_HEADER* header, NET_ENVPOOL* pool) {
    NET_ENVELOPE* e = NewEnvelope(0, pool);
    if (!e) return nullptr;
    if (header) e->header = *header;
    else e->header.magic = 0;
    e->status = status;
    return e;
}

} // namespace

// The envelope points at the caller's payload without the inline flag, so NET_FreePacket releases
// it with BL_FREEMEM; the payload must come from BL_GETMEM and belongs to the envelope afterwards.
NET_ENVELOPE* NET_CreatePacket(uint8_t* payload, uint32_t size) {
    NET_ENVELOPE* e = NewEnvelope(0);
    if (!e) return nullptr;
    e->payload = payload;
    e->payloadSize = size;
    e->header.length = size;
    return e;
}

// The data is copied into the envelope's own block, so the caller keeps its buffer.
NET_ENVELOPE* NET_CreatePacketCopy(const void* data, uint32_t size, NET_ENVPOOL* pool) {
    NET_ENVELOPE* e = NewEnvelope(size, pool);
    if (!e) return nullptr;
    e->flags = NET_ENVELOPE_INLINE;
    e->payload = InlinePayload(e);
    if (size) std::memcpy(e->payload, data, size);
    e->payloadSize = size;
    e->header.length = size;
    return e;
}

// An inline payload is part of the envelope's block and is not freed separately.
void NET_FreePacket(NET_ENVELOPE* envelope) {
    if (!envelope) return;
    if (envelope->payload && !(envelope->flags & NET_ENVELOPE_INLINE)) BL_FREEMEM(envelope->payload);
    if (envelope->pool) PoolGive(envelope->pool, envelope);
    else BL_FREEMEM(envelope);
}

// The queue links the envelope through its embedded item, so an envelope can be in only one queue
// at a time.
int16_t NET_QueueEnvelope(MTX_QLIST* queue, NET_ENVELOPE* envelope, uint32_t size) {
    if (!envelope) return -1;
    return MTX_QLIST_PutItem(queue, &envelope->item, envelope, size);
}

NET_ENVPOOL* NET_CreatePool(uint32_t keep, NET_POOLCAP* cap) {
    NET_ENVPOOL* pool = KNEW NET_ENVPOOL{};
    if (!pool) return nullptr;
    pool->keep = keep;
    pool->cap = cap;
    return pool;
}

// Kept envelopes are freed now and their share of the cap is released. Envelopes still out are
// freed as they come back, and the last one back deletes the pool.
void NET_ClosePool(NET_ENVPOOL* pool) {
    if (!pool) return;
    NET_ENVELOPE* spare = nullptr;
    bool last = false;
    {
        std::lock_guard<std::mutex> hold(pool->lock);
        pool->closed = true;
        spare = pool->spare;
        pool->spare = nullptr;
        if (pool->cap) pool->cap->kept.fetch_sub(pool->spareCount);
        pool->spareCount = 0;
        last = pool->out == 0;
    }
    // Spare envelopes are linked through item.data, as PoolGive stores them.
    while (spare) {
        NET_ENVELOPE* next = static_cast<NET_ENVELOPE*>(spare->item.data);
        BL_FREEMEM(spare);
        spare = next;
    }
    if (last) delete pool;
}

// Returns 0 only when all `size` bytes were sent. Pieces are at most `chunk` bytes, so 1000 bytes
// with chunk 400 go as 400, 400 and 200 when each send takes a whole piece. A send of 0 bytes
// counts as a failure.
int16_t NET_SendAll(plat::Socket s, const uint8_t* buffer, uint32_t size, uint32_t chunk, LOGSYS* log) {
    if (chunk == 0) return -1;
    uint32_t sent = 0;
    while (sent < size) {
        uint32_t piece = size - sent < chunk ? size - sent : chunk;
        int n = plat::SockSend(s, buffer + sent, piece);
        if (n < 0) {
            NET_ReportError(0, log, 0xFFFFFFFFu, 1);
            return -1;
        }
        if (n == 0) return -1;
        sent += static_cast<uint32_t>(n);
    }
    return 0;
}

// Returns `size`, 0 when the peer closed (even after a partial read), or -1 on an error.
int32_t NET_ReceiveAll(plat::Socket s, uint8_t* buffer, uint32_t size, uint32_t chunk, LOGSYS* log) {
    if (chunk == 0) return -1;
    uint32_t got = 0;
    while (got < size) {
        uint32_t piece = size - got < chunk ? size - got : chunk;
        int n = plat::SockRecv(s, buffer + got, piece);
        if (n < 0) {
            NET_ReportError(0, log, 0xFFFFFFFFu, 1);
            return -1;
        }
        if (n == 0) return 0;
        got += static_cast<uint32_t>(n);
    }
    return static_cast<int32_t>(got);
}

// Returns 0 when the frame does not fit in `room`: with room equal to the header size plus 100, a
// payload of 101 bytes gives 0. The room check comes before the subtraction, so it cannot wrap.
uint32_t NET_FramePacket(NET_ENVELOPE* envelope, uint8_t* out, uint32_t room) {
    if (!envelope || !envelope->payload) return 0;
    uint32_t length = envelope->payloadSize;
    if (room < NET_HEADER_SIZE || length > room - NET_HEADER_SIZE) return 0;
    envelope->header.length = length;
    envelope->header.checksum = PACK_Crc32(envelope->payload, length);
    NET_EncodeHeader(envelope->header, out);
    if (length) std::memcpy(out + NET_HEADER_SIZE, envelope->payload, length);
    return NET_HEADER_SIZE + length;
}

// The frame buffer is limited to min(chunk, its size), so a framed packet never exceeds one piece
// of NET_SendAll.
int16_t NET_SendPacket(NET_CONNECTION* connection, NET_ENVELOPE* envelope, uint32_t chunk, LOGSYS* log) {
    if (!connection || !envelope || chunk < NET_HEADER_SIZE || !envelope->payload) return -1;
    // A packet that fits into one piece leaves in one send call (one segment, one wake-up of the
    // peer's reader); the bytes on the wire are the same either way.
    uint8_t frame[static_cast<uint32_t>(NET_HEADER_SIZE) + static_cast<uint32_t>(NET_RECVBUFFER_SIZE)];
    uint32_t n = NET_FramePacket(envelope, frame, chunk < sizeof(frame) ? chunk : static_cast<uint32_t>(sizeof(frame)));
    if (n) return NET_SendAll(connection->socket, frame, n, chunk, log);
    // NET_FramePacket returned before setting length and checksum, so both are computed here.
    envelope->header.length = envelope->payloadSize;
    envelope->header.checksum = PACK_Crc32(envelope->payload, envelope->payloadSize);
    NET_EncodeHeader(envelope->header, frame);
    if (NET_SendAll(connection->socket, frame, NET_HEADER_SIZE, chunk, log) != 0) return -1;
    if (NET_SendAll(connection->socket, envelope->payload, envelope->header.length, chunk, log) != 0) return -1;
    return 0;
}

NET_ENVELOPE* NET_ReceivePacket(NET_CONNECTION* connection, uint32_t chunk, LOGSYS* log) {
    return NET_ReceivePacketBuffered(connection, nullptr, chunk, log);
}

NET_ENVELOPE* NET_ReceivePacketBuffered(NET_CONNECTION* connection, NET_RECVBUFFER* buffer, uint32_t chunk,
                                        LOGSYS* log, NET_ENVPOOL* pool) {
    uint8_t head[NET_HEADER_SIZE];
    // Of what is in hand, only the bytes the packets before did not use belong to this one.
    if (buffer) buffer->unpublished = buffer->end - buffer->start;
    // Without a buffer, the header is read in a piece of exactly its size, so no payload byte is
    // taken with it.
    int32_t n = Take(connection->socket, buffer, head, NET_HEADER_SIZE, buffer ? chunk : NET_HEADER_SIZE, log);
    if (n == 0) return StatusOnly(NET_STATUS_CLOSED, nullptr, pool);
    if (n < 0) return StatusOnly(NET_STATUS_SOCKETERROR, nullptr, pool);
    if (n != static_cast<int32_t>(NET_HEADER_SIZE)) return StatusOnly(NET_STATUS_HEADERINCOMPLETE, nullptr, pool);
    NET_HEADER header;
    NET_DecodeHeader(head, &header);
    if (header.magic != NET_MAGIC) return StatusOnly(NET_STATUS_FOREIGN, &header, pool);
    uint32_t length = header.length;
    // The length is checked before anything is allocated for the payload.
    if (length > NET_MAX_PAYLOAD) return StatusOnly(NET_STATUS_TOOLARGE, &header, pool);
    if (length == 0) {
        // An empty payload is a whole packet: its checksum is the CRC of no bytes, 0.
        return StatusOnly(header.checksum == 0 ? NET_STATUS_OK : NET_STATUS_CHECKSUM, &header, pool);
    }
    // Envelope and payload in one block.
    NET_ENVELOPE* e = NewEnvelope(length, pool);
    if (!e) return StatusOnly(NET_STATUS_NOMEMORY, &header, pool);
    e->header = header;
    e->flags = NET_ENVELOPE_INLINE;
    e->payload = InlinePayload(e);
    e->payloadSize = length;
    // Status order: closed, socket error, short read, then the CRC compares the payload with the
    // header's checksum.
    n = Take(connection->socket, buffer, e->payload, length, chunk, log);
    if (n == 0) e->status = NET_STATUS_CLOSED;
    else if (n < 0) e->status = NET_STATUS_SOCKETERROR;
    else if (static_cast<uint32_t>(n) != length) e->status = NET_STATUS_PAYLOADINCOMPLETE;
    else e->status = PACK_Crc32(e->payload, length) == header.checksum ? NET_STATUS_OK : NET_STATUS_CHECKSUM;
    return e;
}

// Every failure after the connection was created frees it, closing its socket, and returns NULL.
// Success needs both the connect and the socket becoming writable within timeoutMs.
NET_CONNECTION* NET_Connect(uint16_t port, uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint32_t timeoutMs,
                            LOGSYS* log) {
    NET_CONNECTION* conn = NewConnection();
    if (!conn) return nullptr;
    conn->socket = plat::SockCreate();
    if (conn->socket == plat::INVALID_SOCK) {
        NET_ReportError(0, log, 0xFFFFFFFFu, 1);
        FreeConnection(conn);
        return nullptr;
    }
    conn->port = port;
    conn->addr[0] = a;
    conn->addr[1] = b;
    conn->addr[2] = c;
    conn->addr[3] = d;
    if (plat::SockConnect(conn->socket, conn->addr, port, timeoutMs) != 0) {
        NET_ReportError(0, log, 0xFFFFFFFFu, 1);
        FreeConnection(conn);
        return nullptr;
    }
    if (plat::SockWaitWritable(conn->socket, timeoutMs) != 1) {
        LOG_Write(log, LOG_ERROR, "NET_Connect: Select failed.");
        FreeConnection(conn);
        return nullptr;
    }
    return conn;
}

// conn->port is read back from the bound socket rather than copied from the argument.
NET_CONNECTION* NET_Listen(uint16_t port, LOGSYS* log) {
    NET_CONNECTION* conn = NewConnection();
    if (!conn) return nullptr;
    conn->socket = plat::SockCreate();
    if (conn->socket == plat::INVALID_SOCK) {
        NET_ReportError(0, log, 0xFFFFFFFFu, 1);
        FreeConnection(conn);
        return nullptr;
    }
    if (plat::SockBind(conn->socket, port) != 0) {
        LOG_Write(log, LOG_ERROR, "NET_Init: Bind failed !");
        FreeConnection(conn);
        return nullptr;
    }
    if (plat::SockListen(conn->socket, NET_LISTEN_BACKLOG) != 0) {
        NET_ReportError(0, log, 0xFFFFFFFFu, 1);
        FreeConnection(conn);
        return nullptr;
    }
    conn->port = plat::SockLocalPort(conn->socket);
    return conn;
}

// A timeout returns NULL without logging anything. On success, the peer's address and port are
// filled into the new connection.
NET_CONNECTION* NET_Accept(NET_CONNECTION* listener, uint32_t timeoutMs, LOGSYS* log) {
    if (!listener) return nullptr;
    if (plat::SockWaitReadable(listener->socket, timeoutMs) != 1) return nullptr;
    NET_CONNECTION* conn = NewConnection();
    if (!conn) return nullptr;
    conn->socket = plat::SockAccept(listener->socket, conn->addr, &conn->port);
    if (conn->socket == plat::INVALID_SOCK) {
        NET_ReportError(0, log, 0xFFFFFFFFu, 1);
        FreeConnection(conn);
        return nullptr;
    }
    return conn;
}

// Only the socket is shut down; it stays open and the connection stays allocated until NET_Close.
void NET_Shutdown(NET_CONNECTION* connection) {
    if (connection && connection->socket != plat::INVALID_SOCK) plat::SockShutdown(connection->socket);
}

void NET_Close(NET_CONNECTION* connection) {
    if (!connection) return;
    NET_Shutdown(connection);
    FreeConnection(connection);
}
