#pragma once
// The network driver: the running kernel of one station, server or client. It owns the logs, the
// timed callbacks, the user list, the read queue that carries received packets and local notices
// to the game thread, the socket service, the listening connection and the group handler. One
// server thread accepts connections and checks the readers; each user has a reader thread and a
// writer thread that move packets between its socket and the queues.
//
// The writer and a paused reader block on their wake event, so an idle station spends no
// processor time polling.
#include <atomic>
#include <cstdint>

#include "beid.h"
#include "logsys.h"
#include "lstcall.h"
#include "netlines.h"
#include "netsock.h"
#include "netusr.h"
#include "qlist.h"
#include "thread.h"
#include "timing.h"

class NETAPI;
class NET_GROUP_HANDLER;

enum : uint16_t { NETDRV_SERVER = 1, NETDRV_CLIENT = 2 };

// The twelve time values (milliseconds), in the order NETDRV_Start takes them.
enum : int {
    NETDRV_T_STOPWAIT = 0,
    NETDRV_T_ACCEPTWAIT,
    NETDRV_T_CONNECTTIMEOUT,
    NETDRV_T_SRVLOGOFFDELAY,
    NETDRV_T_SERVERSLEEP,
    NETDRV_T_DEADLIMIT,
    NETDRV_T_DEADPERIOD,
    NETDRV_T_ALIVEPERIOD,
    NETDRV_T_THREADSTART,
    NETDRV_T_REMOVETIME,
    NETDRV_T_LOGONCHECK,
    NETDRV_T_CLILOGOFFDELAY,
    NETDRV_T_COUNT
};

// Thread signal bits.
enum : uint32_t {
    NETDRV_SIG_PAUSE = 8,
    NETDRV_SIG_RESUME = 16,
    NETDRV_SIG_STOP = 32,
    NETDRV_SIG_RUNNING = 64,
    NETDRV_SIG_QUEUED = 1024,
    NETDRV_SIG_PROBLEM = 2048,
};

enum : uint16_t { NETDRV_READER = 1212, NETDRV_WRITER = 3535 };
// What a reader's first whole packet was.
enum : uint8_t { NETDRV_FIRST_NONE = 0, NETDRV_FIRST_LOGON = 1, NETDRV_FIRST_OTHER = 2 };
enum : uint16_t { NETDRV_START_PAUSED = 1 };
// Envelopes a reader's or writer's pool keeps for the next packets (each a block of the pool's
// size, and a tracked block): enough for a steady exchange and short bursts without an
// allocation, little enough that a server with hundreds of connections keeps no large share of
// the memory table after a burst (a longer burst allocates what goes beyond).
enum : uint32_t { NETDRV_POOL_KEEP = 64 };
// The most queued packets a writer sends with one call (all of them within one piece).
enum : uint32_t { NETDRV_WRITE_BATCH = 64 };
// The longest a writer or a paused reader sleeps on its wake event. Every signal and every queued
// envelope wakes it at once; the time-out only bounds a wake that could be missed.
enum : uint32_t { NETDRV_IDLE_WAIT = 1000 };
// What one connection may have waiting in the read queue: packets and payload bytes. While its
// share is full the connection's reader stops reading its socket, so TCP holds the sender back and
// the data waits in the sender's buffers; the game thread wakes the reader once it has taken half.
// The bound costs a sender that is faster than the game thread time, never its connection or its
// data. An empty share takes any one packet, so the byte bound holds one of the largest size. An
// honest station has a few dozen packets waiting at most (dozens of orders given at once).
enum : uint32_t { NETDRV_READ_LIMIT_PACKETS = 256, NETDRV_READ_LIMIT_BYTES = 64u * 1024u };
// What the read queue holds for all connections together. Past it a connection with packets
// waiting waits in the same way until the game thread has taken one of them; one with none still
// gets its next packet in, so a player's order is never held up behind a flood for longer than
// the game thread takes to come to it.
enum : uint32_t { NETDRV_READ_ALL_PACKETS = 2048, NETDRV_READ_ALL_BYTES = 4u * 1024u * 1024u };
// A server gives a connection up as lost when its reader found its share full and has not seen
// it empty since, for this long (milliseconds): such a peer sends without pause faster than the
// game thread takes, which no station of a turn-based game does. (NET_DRIVER::readFullLimit holds
// the value in use.)
enum : uint32_t { NETDRV_READ_FULL_LIMIT = 30000 };
// What may wait to be written to one connection of a server (queued for its writer or in its
// hand): packets and payload bytes. A peer that reads nothing fills it within seconds once its
// socket buffers are full; past it the server gives the peer up as a lost connection, and the
// packet that did not fit goes with it: the sender is not told, so a message to many players
// reaches the others. An honest station has at most a few hundred small packets waiting (every
// station giving dozens of orders at once).
enum : uint32_t { NETDRV_WRITE_LIMIT_PACKETS = 2048, NETDRV_WRITE_LIMIT_BYTES = 256u * 1024u };
// What waits to be written to all connections of a server together. Past it the connection that
// holds the largest share of it is given up, whichever the packet was for.
enum : uint32_t { NETDRV_WRITE_ALL_PACKETS = 8192, NETDRV_WRITE_ALL_BYTES = 4u * 1024u * 1024u };
// The envelopes the pools of all connections of a driver keep together for the next packets.
enum : uint32_t { NETDRV_POOL_KEEP_ALL = 1024 };
//
// Together the bounds keep what the network holds for its peers at about 12,000 blocks at most
// (read: 2,048, one more for each connection with an empty share and one in each reader's hand;
// write: 8,192 and what a given-up writer still has in hand; kept: 1,024), well within the
// program's memory table of 32,767 blocks, and its payload at 8 MiB and two packets per
// connection; one peer holds at most 2,048 + 257 of those blocks.

// The longest a reader held back by a full share sleeps when no check is due: the game thread
// wakes it when it takes the reader's packets, and the time-out only bounds a wake that could be
// missed.
enum : uint32_t { NETDRV_HELD_WAIT = 60000 };

// Log classes of the driver's net log: level and category.
#define NETLOG_ERROR(drv, ...) LOG_WriteCategory((drv)->netLog, LOG_ERROR, 1, __VA_ARGS__)
#define NETLOG_WARNING(drv, ...) LOG_WriteCategory((drv)->netLog, LOG_WARNING, 2, __VA_ARGS__)
#define NETLOG_PROGRESS(drv, ...) LOG_WriteCategory((drv)->netLog, LOG_INFO, 4, __VA_ARGS__)
#define NETLOG_RECEIPT(drv, ...) LOG_WriteCategory((drv)->netLog, LOG_INFO, 8, __VA_ARGS__)
#define NETLOG_CONNECTION(drv, ...) LOG_WriteCategory((drv)->netLog, LOG_INFO, 16, __VA_ARGS__)

// A connection's address, a.b.c.d as one word (0 for none).
uint32_t NETDRV_AddressWord(const NET_CONNECTION* connection);
// A line about one connection (a text without arguments): of the lines of a kind from one address
// within a second the first is written and the rest counted (NETLINES), so that a peer's flood of
// connections writes a few lines a second, not a few for each.
#define NETLOG_PEER(drv, level, category, connection, text) \
    NETLINES_WriteKind(&(drv)->netLog, level, category, NETDRV_AddressWord(connection), text, text)
#define NETLOG_PEER_WARNING(drv, connection, text) NETLOG_PEER(drv, LOG_WARNING, 2, connection, text)
#define NETLOG_PEER_PROGRESS(drv, connection, text) NETLOG_PEER(drv, LOG_INFO, 4, connection, text)
#define NETLOG_PEER_CONNECTION(drv, connection, text) NETLOG_PEER(drv, LOG_INFO, 16, connection, text)

struct NET_DRIVER;
struct NET_CONDATA;

struct NET_THREADCTX {
    NET_DRIVER* driver;
    THREAD* thread;
    NET_CONDATA* data;
    uint16_t startFlags;
};

struct NET_CONDATA {
    MUTX* mutex;
    uint32_t loops;
    DATETIME lastMoved;
    DATETIME created;
    uint32_t bytes;
    uint32_t packets;
    uint32_t firstTick;        // when its first packet moved (tick counter), once packets > 0
    uint16_t kind;
    uint16_t zero;
    THREAD thread;
    NET_THREADCTX context;
    MTX_QLIST* queue;          // writer only: envelopes to send
    NET_ENVPOOL* pool;         // the envelopes of this direction's packets: received, or to send
    NET_USER* user;
    NET_CONNECTION* connection;
    uint32_t flags;            // bit 1: a packet was moved
    plat::WakeEvent* wake;     // signalled with every signal and when the writer's queue fills
    int64_t stampSecond;       // the wall-clock second lastMoved was last set in
    // Reader only: what of its packets waits in the read queue. The reader adds, the game thread
    // takes away when it takes a packet (NETDRV_TakeReceived).
    std::atomic<uint32_t> waitingPackets;
    std::atomic<uint32_t> waitingBytes;
    std::atomic<bool> aliveWaiting;  // a keep-alive of this connection waits
    // Reader only: bytes taken from the socket until the first whole packet, and what that packet
    // was (NETDRV_FIRST_*): together they tell a peer that sent part of a packet from one that sent
    // nothing or a whole one, also while the reader waits for the rest.
    std::atomic<uint32_t> received;
    std::atomic<uint8_t> first;
    // Reader only: packets handed on to the game thread, counted once queued (or dropped as a
    // keep-alive while one waits). A packet that arrived and is not yet queued is not among them,
    // so a packet handed on and no longer waiting has been taken by the game thread.
    std::atomic<uint32_t> handedOn;
    // Reader only: it waits for room in the read queue; the game thread clears the flag and wakes
    // it once no more than wakeAt of its packets wait.
    std::atomic<bool> held;
    std::atomic<uint32_t> wakeAt;
    // Writer only: what waits to be written (queued, or taken and not yet freed by the writer).
    std::atomic<uint32_t> writePackets;
    std::atomic<uint32_t> writeBytes;
    // The connection has been given up for what waits on it (NETDRV_QueueForWriter): nothing more
    // is queued for its writer, and its reader reads no further and reports a problem.
    std::atomic<bool> cut;
};

struct NET_DRIVER {
    uint16_t mode;
    MTX_QLIST* readQueue;
    MUTX* mutex;
    THREAD serverThread;
    NET_THREADCTX serverContext;
    uint32_t callbackType;
    uint32_t times[NETDRV_T_COUNT];
    usrlst* users;
    BEID* ids;
    call_ctrl* callbacks;
    LOGSYS* netLog;
    LOGSYS* userLog;
    NET_SERVICE* service;
    NET_CONNECTION* listener;
    uint32_t chunk;
    NETAPI* api;
    NET_GROUP_HANDLER* groups;
    std::atomic<uint32_t> nextSerial;
    std::atomic<uint16_t> listenPort;  // the port the server listens on (port 0 asks for any)
    std::atomic<int32_t> connectionsQueued;  // new-connection notices not yet taken (NETDRV_TakeReceived)
    uint16_t serverThreadStarted;
    // What the connections hold together: received packets in the read queue, and packets waiting
    // to be written; the envelopes their pools keep.
    std::atomic<uint32_t> readPackets;
    std::atomic<uint32_t> readBytes;
    std::atomic<uint32_t> writePackets;
    std::atomic<uint32_t> writeBytes;
    NET_POOLCAP kept;
    std::atomic<uint32_t> readFullLimit;  // NETDRV_READ_FULL_LIMIT; 0: never
    std::atomic<uint32_t> joinWindow;     // NETUSR_JOIN_WINDOW
    std::atomic<uint32_t> requestWait;    // NETUSR_REQUEST_WAIT
    std::atomic<uint32_t> silentGrace;    // NETDRV_SILENT_GRACE
    // Addresses noted within the last NETUSR_JOIN_PERIOD, one entry per address (game thread only).
    struct Window {
        uint32_t address;  // a.b.c.d as one word
        uint32_t start;    // tick of the logon or leave it was noted for
        bool used;
    };
    // The join windows given.
    Window windows[NETUSR_WINDOW_ADDRESSES];
    // The addresses a logged-on station left from (or was pushed out of) before its first request
    // was handled.
    Window unheard[NETUSR_UNHEARD_ADDRESSES];
};

NET_DRIVER* NETDRV_Start(NETAPI* api, const uint32_t times[NETDRV_T_COUNT], uint16_t port, uint32_t unusedSize,
                         uint32_t chunk, uint32_t userCount, uint32_t logOutputs, const char* netLogName,
                         const char* userLogName, uint32_t groupCount, uint16_t mode);
int16_t NETDRV_Remove(NET_DRIVER* driver, uint32_t waitMs);
void NETDRV_Free(NET_DRIVER* driver);

NET_CONDATA* NETDRV_StartReaderThread(NET_DRIVER* driver, NET_CONNECTION* connection, uint16_t startFlags,
                                      NET_USER* user);
NET_CONDATA* NETDRV_StartWriterThread(NET_DRIVER* driver, NET_CONNECTION* connection, uint16_t startFlags,
                                      NET_USER* user);
// Asks the thread to stop (and wakes it), waits up to the stop wait until it has ended, then frees
// the record; -1 (record kept) when the thread did not end.
int16_t NETDRV_StopReaderThread(NET_DRIVER* driver, NET_CONDATA* record);
int16_t NETDRV_StopWriterThread(NET_DRIVER* driver, NET_CONDATA* record);
// Raises signal bits for the thread and wakes it. Of a pause and a resume raised before the thread
// fetches them, the later counts.
void NETDRV_Signal(NET_CONDATA* record, uint32_t bits);
// Queues an envelope for a writer, waking it when its queue was empty; 0 or -1. On a server, an
// envelope past the connection's bound (or past the bound of all connections, when the connection
// holds the largest share) gives the connection up instead: it is freed, what waits for the writer
// is freed, the socket is shut down and the reader reports the connection as lost; 0, for the
// envelope is gone with its connection. Every later envelope for that writer is freed at once.
int16_t NETDRV_QueueForWriter(NET_CONDATA* writer, NET_ENVELOPE* envelope, uint32_t size);
void NETDRV_CountTraffic(NET_CONDATA* record, uint32_t bytes);
// Takes the next envelope of the read queue (NULL when none) for the game thread: from then on it
// no longer counts against its connection's bound. Every envelope the game thread handles is
// taken here.
NET_ENVELOPE* NETDRV_TakeReceived(NET_DRIVER* driver);
// The record's last-activity and creation times and counts, read under its lock.
void NETDRV_GetTraffic(NET_CONDATA* record, DATETIME* lastMoved, DATETIME* created, uint32_t* bytes,
                       uint32_t* packets);
// Whether a packet has moved through the record; *tick gets when the first one did.
bool NETDRV_FirstMoved(NET_CONDATA* record, uint32_t* tick);

uint32_t NETDRV_ServerThread(void* context);
uint32_t NETDRV_ReaderThread(void* context);
uint32_t NETDRV_WriterThread(void* context);
void NETDRV_ServerCheckReaders(NET_DRIVER* driver, uint32_t sleepMs);
// Waits up to waitMs for a connection, then takes every one that is waiting (at most
// NET_LISTEN_BACKLOG) and queues a new-connection notice for each; the number taken, or -1. It
// takes none, without waiting, while NETUSR_MAX_WAITING notices wait for the game thread. Of one
// address at most NETDRV_QUEUED_PER_ADDRESS notices wait: past it one of them or the new
// connection is closed at once (NETDRV_MakeRoomInBacklog), so one address's flood of connects
// never stands between another address's connection and the game thread.
int16_t NETDRV_ServerLookForNewConnection(NET_DRIVER* driver, uint32_t waitMs);
// The most new-connection notices of one address that wait for the game thread.
enum : int32_t { NETDRV_QUEUED_PER_ADDRESS = 8 };
// A connection that has sent nothing for this long since its accept (milliseconds) has had its
// chance; a younger silent one may be a station whose request is on its way.
// (NET_DRIVER::silentGrace holds the value in use.)
enum : uint32_t { NETDRV_SILENT_GRACE = 1000 };
// Whether the new connection may be queued: while NETDRV_QUEUED_PER_ADDRESS notices of its address
// wait, the worst of them and it goes: shown stray bytes, then part of a request, then nothing
// past its grace (of each the oldest, the new connection counting as the newest), then nothing
// within its grace (the newest first); a whole request waiting in its socket never goes. The one
// that goes, when queued, is taken out of the queue and closed; false when it is the new
// connection (which the caller closes).
bool NETDRV_MakeRoomInBacklog(NET_DRIVER* driver, NET_CONNECTION* connection);
