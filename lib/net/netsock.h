#pragma once
// Sockets and packets: the socket service, TCP connections, whole-buffer sends and receives, and
// the packet frame of the network kernel: a 28-byte header (seven little-endian u32 words) and the
// payload, guarded by the CRC-32 of PACK_Crc32. A packet in memory is an envelope that also
// carries its receive status and the user and connection it arrived for.
//
// Envelopes pass between threads at the rate packets do. So that a packet costs no allocation, an
// envelope carries its own queue item, and a connection's traffic takes its envelopes from a pool
// (NET_ENVPOOL) that keeps the ones given back for the next packets.
#include <atomic>
#include <cstdint>

#include "logsys.h"
#include "qlist.h"
#include "socket.h"

struct NET_USER;
struct NET_ENVPOOL;

enum : uint32_t {
    NET_MAGIC = 0xDABAFBEFu,
    NET_HEADER_SIZE = 28,
    // The largest payload a header may announce. The kernel's largest message is a few hundred
    // bytes; a larger announcement ends the connection before anything is allocated.
    NET_MAX_PAYLOAD = 64u * 1024u,
    // Connections the system holds for the server until it accepts them: room for a burst of
    // stations (as many as a server takes users) arriving between two passes of the server thread.
    NET_LISTEN_BACKLOG = 256,
};

// Receive status of an envelope.
enum : uint32_t {
    NET_STATUS_SOCKETERROR = 1,
    NET_STATUS_CLOSED = 2,
    NET_STATUS_NOMEMORY = 3,
    NET_STATUS_OK = 4,
    NET_STATUS_HEADERINCOMPLETE = 5,
    NET_STATUS_FOREIGN = 6,
    NET_STATUS_PAYLOADINCOMPLETE = 7,
    NET_STATUS_CHECKSUM = 8,
    NET_STATUS_TOOLARGE = 9,   // the header announced more than NET_MAX_PAYLOAD
};

// Where an envelope came from: the wire (set by the reader thread) or the station itself.
enum : uint32_t { NET_ORIGIN_LOCAL = 0, NET_ORIGIN_WIRE = 1 };

struct NET_HEADER {
    uint32_t magic;
    uint32_t from;
    uint32_t to;
    uint32_t type;
    uint32_t reserved;
    uint32_t length;
    uint32_t checksum;
};

// The header's wire form and back (28 bytes, little-endian).
void NET_EncodeHeader(const NET_HEADER& header, uint8_t out[NET_HEADER_SIZE]);
void NET_DecodeHeader(const uint8_t in[NET_HEADER_SIZE], NET_HEADER* header);

struct NET_CONNECTION {
    plat::Socket socket;
    uint16_t family;
    uint16_t port;      // host order
    uint8_t addr[4];    // a.b.c.d
    uint32_t acceptedTick;  // server side: when the server thread accepted it (tick counter)
};

struct NET_ENVELOPE {
    uint32_t status;
    uint8_t* payload;        // owned (BL_GETMEM), NULL when none
    uint32_t payloadSize;
    NET_HEADER header;
    NET_USER* user;
    NET_CONNECTION* connection;
    uint32_t origin;         // NET_ORIGIN_*
    uint32_t userSerial;     // the serial of `user` when the envelope was made
    uint32_t flags;          // NET_ENVELOPE_*
    NET_ENVPOOL* pool;       // the pool it goes back to when freed, NULL for a block of its own
    QLIST_ITEM item;         // its place in a queue (NET_QueueEnvelope)
};

enum : uint32_t {
    // The payload lies in the envelope's own block, right behind it, and goes with it.
    NET_ENVELOPE_INLINE = 1,
};

// A reader's read-ahead: what one receive call brought beyond the packet being read stays here
// for the next, so a reader makes one receive call per packet or fewer. One per connection,
// used by its one reader only; a new one is empty (start = end = 0).
enum : uint32_t { NET_RECVBUFFER_SIZE = 4096 };
struct NET_RECVBUFFER {
    uint32_t start;
    uint32_t end;
    uint8_t data[NET_RECVBUFFER_SIZE];
    // When set, the bytes taken from the socket are added here whenever the reader is about to
    // wait for more: others can tell a peer that sent part of a packet, and no more yet, from one
    // that sent nothing. Bytes that make a packet whole at once are not added before the packet is
    // handed back, so a whole packet never shows as a part of one while it is being read.
    std::atomic<uint32_t>* received = nullptr;
    uint32_t unpublished = 0;  // taken and not yet added to *received
};

struct NET_SERVICE {
    uint16_t port;
    LOGSYS* log;
};

class NET_ADDR {
public:
    NET_ADDR() { Clear(); }
    void Set(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
    void Clear() { Set(0, 0, 0, 0); m_flags = 0; }
    // "%.3d.%.3d.%.3d.%.3d"; the buffer needs 16 characters.
    char* GetText(char* buffer) const;

private:
    uint32_t m_flags;
    uint8_t m_a, m_b, m_c, m_d;
};

NET_SERVICE* NET_Init(uint16_t port, LOGSYS* log);
int16_t NET_Exit(NET_SERVICE* service);
// Logs the calling thread's last socket error from the table; 1 when known, else 0.
int16_t NET_ReportError(int32_t unused, LOGSYS* log, uint32_t category, uint32_t flags);
// The text of a WSA code, NULL when the table has none.
const char* NET_ErrorText(int code);

// A new envelope owning the payload (may be NULL with size 0), magic set, length = size.
NET_ENVELOPE* NET_CreatePacket(uint8_t* payload, uint32_t size);
// A new envelope with a copy of size bytes of data in its own block (one allocation), taken from
// the pool when one is given and the data fit its room; its payload pointer is set even for size
// 0, so it can be sent. NULL when no memory.
NET_ENVELOPE* NET_CreatePacketCopy(const void* data, uint32_t size, NET_ENVPOOL* pool = nullptr);
// Frees the envelope with its payload, or gives it back to its pool.
void NET_FreePacket(NET_ENVELOPE* envelope);
// Appends the envelope to a queue of envelopes through its own item (no allocation); the size is
// the queued size the queue counts. 0 or -1.
int16_t NET_QueueEnvelope(MTX_QLIST* queue, NET_ENVELOPE* envelope, uint32_t size);

// A pool of envelopes with room for NET_POOL_ROOM payload bytes each, for one connection's
// packets: the envelopes its owner takes are given back by NET_FreePacket, from any thread, and it
// keeps up to `keep` of them for the next packets. The kept envelopes stay tracked blocks, so a
// leak report still lists an envelope that was never freed. Larger payloads get blocks of their
// own.
enum : uint32_t { NET_POOL_ROOM = 448 };
// What several pools keep together (the pools of one driver's connections): a pool keeps an
// envelope given back only while the pools sharing the cap keep fewer than `limit` in all, so many
// connections after a burst do not hold a large share of the memory table between them.
struct NET_POOLCAP {
    std::atomic<uint32_t> kept;
    uint32_t limit;
};
// The cap, when given, must outlive the pool's owner (NET_ClosePool); a closed pool no longer
// looks at it.
NET_ENVPOOL* NET_CreatePool(uint32_t keep, NET_POOLCAP* cap = nullptr);
// The owner's end of the pool: the kept envelopes are freed at once; those still out are freed as
// they come back, and the last of them frees the pool.
void NET_ClosePool(NET_ENVPOOL* pool);

int16_t NET_SendAll(plat::Socket s, const uint8_t* buffer, uint32_t size, uint32_t chunk, LOGSYS* log);
int32_t NET_ReceiveAll(plat::Socket s, uint8_t* buffer, uint32_t size, uint32_t chunk, LOGSYS* log);
int16_t NET_SendPacket(NET_CONNECTION* connection, NET_ENVELOPE* envelope, uint32_t chunk, LOGSYS* log);
// Writes header and payload as they go on the wire to out, the header's length and checksum set
// from the payload: the bytes written, or 0 (nothing changed) when they do not fit `room` bytes or
// the envelope has no payload pointer.
uint32_t NET_FramePacket(NET_ENVELOPE* envelope, uint8_t* out, uint32_t room);
NET_ENVELOPE* NET_ReceivePacket(NET_CONNECTION* connection, uint32_t chunk, LOGSYS* log);
// The same with the connection's read-ahead buffer: the statuses and what a packet consumes of the
// stream are those of NET_ReceivePacket; only the receive calls differ. The envelopes come from
// the pool when one is given.
NET_ENVELOPE* NET_ReceivePacketBuffered(NET_CONNECTION* connection, NET_RECVBUFFER* buffer, uint32_t chunk,
                                        LOGSYS* log, NET_ENVPOOL* pool = nullptr);

NET_CONNECTION* NET_Connect(uint16_t port, uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint32_t timeoutMs,
                            LOGSYS* log);
NET_CONNECTION* NET_Listen(uint16_t port, LOGSYS* log);
NET_CONNECTION* NET_Accept(NET_CONNECTION* listener, uint32_t timeoutMs, LOGSYS* log);
// Shuts the socket down in both directions (a reader blocked in it returns) and leaves it open.
void NET_Shutdown(NET_CONNECTION* connection);
// Shuts down, closes and frees.
void NET_Close(NET_CONNECTION* connection);
