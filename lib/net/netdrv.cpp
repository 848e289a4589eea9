#include "netdrv.h"

#include <chrono>
#include <cstring>

#include "blmem.h"
#include "kernel.h"
#include "netapi.h"
#include "netgroup.h"
#include "netkrnl.h"

namespace {

// Counts a packet of `bytes` in (add) or out of what waits to be written to the writer and to all
// connections of its driver. The counters are unsigned: adding the two's complement takes away.
void CountToWrite(NET_CONDATA* writer, uint32_t bytes, bool add) {
    const uint32_t packets = add ? 1u : ~0u, size = add ? bytes : 0u - bytes;
    writer->writePackets.fetch_add(packets);
    writer->writeBytes.fetch_add(size);
    if (NET_DRIVER* driver = writer->context.driver) {
        driver->writePackets.fetch_add(packets);
        driver->writeBytes.fetch_add(size);
    }
}

// The same for what waits in the read queue: the reader's connection's share and all of it.
void CountToRead(NET_DRIVER* driver, NET_CONDATA* reader, uint32_t bytes, bool add) {
    const uint32_t packets = add ? 1u : ~0u, size = add ? bytes : 0u - bytes;
    reader->waitingPackets.fetch_add(packets);
    reader->waitingBytes.fetch_add(size);
    driver->readPackets.fetch_add(packets);
    driver->readBytes.fetch_add(size);
}

// Frees an envelope that was queued for the writer: it no longer waits to be written.
void FreeWritten(NET_CONDATA* writer, NET_ENVELOPE* e) {
    uint32_t size = e->payloadSize;
    NET_FreePacket(e);
    CountToWrite(writer, size, false);
}

// Frees what waits in a writer's queue.
void DrainWriter(NET_CONDATA* writer) {
    if (!writer->queue) return;
    while (void* e = MTX_QLIST_Get(writer->queue, nullptr)) FreeWritten(writer, static_cast<NET_ENVELOPE*>(e));
}

void FreeCondata(NET_CONDATA* cd) {
    if (!cd) return;
    DrainWriter(cd);
    if (cd->queue) MTX_QLIST_Destroy(cd->queue, 0);
    // Envelopes of the pool still in the read queue free it when they are freed.
    NET_ClosePool(cd->pool);
    if (cd->wake) plat::WakeClose(cd->wake);
    if (cd->mutex) MUTX_Delete(cd->mutex);
    delete cd;
}

NET_CONDATA* NewCondata(NET_DRIVER* driver, NET_CONNECTION* connection, uint16_t kind, NET_USER* user) {
    NET_CONDATA* cd = KNEW NET_CONDATA{};
    if (!cd) return nullptr;
    cd->mutex = MUTX_Create(0);
    cd->wake = plat::WakeCreate();
    cd->pool = NET_CreatePool(NETDRV_POOL_KEEP, &driver->kept);
    if (!cd->mutex || !cd->wake || !cd->pool) {
        FreeCondata(cd);
        return nullptr;
    }
    cd->created.SetNow();
    cd->lastMoved = cd->created;
    cd->kind = kind;
    cd->connection = connection;
    cd->user = user;
    return cd;
}

// Waits until the thread of the record has ended, within the stop wait; 0 or -1.
int16_t StopThread(NET_DRIVER* driver, NET_CONDATA* cd) {
    if (!cd) return 0;
    NETDRV_Signal(cd, NETDRV_SIG_STOP);
    uint32_t wait = driver->times[NETDRV_T_STOPWAIT];
    TIMER deadline(wait);
    uint32_t code = 0;
    for (uint32_t spins = 0; !plat::GetExitCodeThread(cd->thread.handle, &code); ++spins) {
        if (deadline.IsExpired()) return -1;
        if (spins < 200) THREAD_Yield();
        else TIMING_Sleep(1);
    }
    // The thread has ended; its exit report is there, so this returns at once.
    if (THREAD_Stop(&cd->thread, wait) != 0) return -1;
    THREAD_Destroy(&cd->thread);
    FreeCondata(cd);
    return 0;
}

NET_CONDATA* StartThread(NET_DRIVER* driver, NET_CONNECTION* connection, uint16_t startFlags, NET_USER* user,
                         uint16_t kind) {
    bool reader = kind == NETDRV_READER;
    NET_CONDATA* cd = NewCondata(driver, connection, kind, user);
    if (cd && !reader) {
        cd->queue = MTX_QLIST_Create();
        if (!cd->queue) {
            FreeCondata(cd);
            cd = nullptr;
        }
    }
    if (!cd) {
        NETLOG_ERROR(driver, reader ? "Start reader thread: cannot alloc condata struct !"
                                    : "Start writer thread: no connect struct !");
        return nullptr;
    }
    cd->context = NET_THREADCTX{driver, &cd->thread, cd, startFlags};
    if (THREAD_Create(&cd->thread, reader ? NETDRV_ReaderThread : NETDRV_WriterThread, &cd->context, 1) != 0) {
        NETLOG_ERROR(driver, reader ? "Start reader thread: create thread failed !"
                                    : "Start writer thread: create thread failed !");
        FreeCondata(cd);
        return nullptr;
    }
    return cd;
}

// The threads write to the log meanwhile: change it under its lock.
void SetLogOutputs(LOGSYS* log, uint32_t outputs, bool timeStamps) {
    MUTX_Lock(log->mutex, -1);
    log->outputs = outputs;
    if (timeStamps) log->style = (log->style | LOG_STYLE_TIME) & ~LOG_STYLE_NOTIME;
    MUTX_Release(log->mutex);
}

// What became of a received packet the reader offered to the read queue.
enum class Offer { QUEUED, OWN_FULL, ALL_FULL, REFUSED };

// Puts a received packet into the read queue when its connection's share, and the queue for all
// connections, have room for it; an empty share always has room for one. Only the reader adds to
// its connection's counts and only the game thread takes away, so what the reader reads can only
// have become less by the time it adds. Readers may pass the bound for all together at the same
// moment: it is passed by a packet each at most. *seen is the number of the connection's packets
// that waited when it looked.
Offer QueueReceived(NET_DRIVER* driver, NET_CONDATA* cd, NET_ENVELOPE* e, uint32_t* seen) {
    uint32_t size = e->payloadSize;
    uint32_t packets = cd->waitingPackets.load();
    *seen = packets;
    uint32_t bytes = cd->waitingBytes.load();
    if (packets > 0) {
        if (packets + 1 > NETDRV_READ_LIMIT_PACKETS || bytes + size > NETDRV_READ_LIMIT_BYTES) return Offer::OWN_FULL;
        if (driver->readPackets.load() + 1 > NETDRV_READ_ALL_PACKETS ||
            driver->readBytes.load() + size > NETDRV_READ_ALL_BYTES)
            return Offer::ALL_FULL;
    }
    // Counted before it is queued: the game thread takes it off the counts when it takes it.
    CountToRead(driver, cd, size, true);
    if (NET_QueueEnvelope(driver->readQueue, e, size) == 0) return Offer::QUEUED;
    CountToRead(driver, cd, size, false);
    return Offer::REFUSED;
}

// Marks the reader as waiting for the game thread to take its packets down to wakeAt; false (not
// marked) when that has happened meanwhile, so the reader offers its packet again at once.
bool HoldReader(NET_CONDATA* cd, uint32_t wakeAt) {
    cd->wakeAt.store(wakeAt);
    cd->held.store(true);
    // A take between the offer and the flag did not see the flag: look again.
    if (cd->waitingPackets.load() > wakeAt) return true;
    cd->held.store(false);
    return false;
}

// Gives a connection up for what waits on it: see NETDRV_QueueForWriter. Game thread only, which
// is also the only one to close a connection, so the socket is still open.
void CutConnection(NET_DRIVER* driver, NET_CONDATA* writer, const char* line) {
    if (writer->cut.exchange(true)) return;
    NETLOG_WARNING(driver, "%s", line);
    DrainWriter(writer);
    // The reader reads no further (a reader held back sees it when the game thread takes its
    // packets); the peer sees the connection closed, and a reader blocked in its receive returns.
    if (writer->user && writer->user->reader) writer->user->reader->cut.store(true);
    NET_Shutdown(writer->connection);
}

// The writer of a connection not yet given up that holds the largest share of what waits to be
// written to all connections (packets or bytes, whichever share is larger); NULL when none holds
// anything.
NET_CONDATA* LargestWriter(NET_DRIVER* driver) {
    NET_CONDATA* largest = nullptr;
    uint64_t most = 0;
    NETUSR_ForEach(driver->users, [&](NET_USER* u) {
        NET_CONDATA* w = u->writer;
        if (!w || w->cut.load()) return true;
        uint64_t byPackets = static_cast<uint64_t>(w->writePackets.load()) * NETDRV_WRITE_ALL_BYTES;
        uint64_t byBytes = static_cast<uint64_t>(w->writeBytes.load()) * NETDRV_WRITE_ALL_PACKETS;
        uint64_t share = byPackets > byBytes ? byPackets : byBytes;
        if (share > most) {
            most = share;
            largest = w;
        }
        return true;
    });
    return largest;
}

} // namespace

uint32_t NETDRV_AddressWord(const NET_CONNECTION* c) {
    return c ? (uint32_t(c->addr[0]) << 24) | (uint32_t(c->addr[1]) << 16) | (uint32_t(c->addr[2]) << 8) | c->addr[3]
             : 0;
}

NET_ENVELOPE* NETDRV_TakeReceived(NET_DRIVER* driver) {
    NET_ENVELOPE* e = static_cast<NET_ENVELOPE*>(MTX_QLIST_Get(driver->readQueue, nullptr));
    if (e && e->origin == NET_ORIGIN_WIRE) {
        driver->readPackets.fetch_sub(1);
        driver->readBytes.fetch_sub(e->payloadSize);
    }
    // Users are removed on the game thread only, so a user still in the list keeps its reader's
    // record while this runs; the record of a removed one is gone with its count.
    if (e && e->origin == NET_ORIGIN_WIRE && NETUSR_IsSameUser(driver, e->user, e->userSerial) && e->user->reader) {
        NET_CONDATA* cd = e->user->reader;
        uint32_t left = cd->waitingPackets.fetch_sub(1) - 1;
        cd->waitingBytes.fetch_sub(e->payloadSize);
        if (e->header.type == NET_MSGTYPE_STAYINGALIVE) cd->aliveWaiting.store(false);
        // The reader sets the flag before it looks at the count for the last time: of the two,
        // one sees the other's change.
        if (cd->held.load() && left <= cd->wakeAt.load() && cd->held.exchange(false)) plat::WakeSignal(cd->wake);
    }
    if (e && e->origin == NET_ORIGIN_LOCAL && e->header.type == NET_MSGTYPE_NEWCONNECTION)
        driver->connectionsQueued.fetch_sub(1);
    return e;
}

void NETDRV_Signal(NET_CONDATA* record, uint32_t bits) {
    if (!record) return;
    // A pause and a resume undo each other: of the two raised before the thread looks, the later
    // counts, so a resume is never lost under an earlier pause (nor a pause under an earlier resume).
    uint32_t withdrawn = 0;
    if (bits & NETDRV_SIG_PAUSE) withdrawn |= NETDRV_SIG_RESUME;
    if (bits & NETDRV_SIG_RESUME) withdrawn |= NETDRV_SIG_PAUSE;
    BESIG_SignalInstead(record->thread.sig, bits, withdrawn, BESIG_SIDE1);
    plat::WakeSignal(record->wake);
}

int16_t NETDRV_QueueForWriter(NET_CONDATA* writer, NET_ENVELOPE* envelope, uint32_t size) {
    if (!writer || !envelope) return -1;
    NET_DRIVER* driver = writer->context.driver;
    uint32_t bytes = envelope->payloadSize;
    if (driver->mode == NETDRV_SERVER && !writer->cut.load()) {
        if (writer->writePackets.load() + 1 > NETDRV_WRITE_LIMIT_PACKETS ||
            writer->writeBytes.load() + bytes > NETDRV_WRITE_LIMIT_BYTES)
            CutConnection(driver, writer, "Writer detected: too many packets waiting, STOP!");
        else if (driver->writePackets.load() + 1 > NETDRV_WRITE_ALL_PACKETS ||
                 driver->writeBytes.load() + bytes > NETDRV_WRITE_ALL_BYTES) {
            if (NET_CONDATA* largest = LargestWriter(driver))
                CutConnection(driver, largest, "Writer detected: most packets waiting of all connections, STOP!");
        }
    }
    if (writer->cut.load()) {
        NET_FreePacket(envelope);
        return 0;
    }
    // Counted before it is queued: the writer takes it off the counts when it has freed it.
    CountToWrite(writer, bytes, true);
    // The writer sleeps only once it found its queue empty, so only the envelope that makes the
    // queue non-empty needs to wake it. The check and the put are one hold of the queue's lock
    // (it is re-entrant), so of several senders exactly the first wakes it.
    MTX_QLIST* q = writer->queue;
    int16_t rc = -1;
    bool wasEmpty = false;
    if (MUTX_Lock(q->mutex, -1) == 1) {
        wasEmpty = q->count == 0;
        rc = NET_QueueEnvelope(q, envelope, size);
        MUTX_Release(q->mutex);
    }
    if (rc != 0) {
        CountToWrite(writer, bytes, false);
        return -1;
    }
    if (wasEmpty) plat::WakeSignal(writer->wake);
    return 0;
}

void NETDRV_CountTraffic(NET_CONDATA* record, uint32_t bytes) {
    // The last-activity time has whole seconds: the local time is looked up only when the second
    // has changed since the record's last stamp (the same clock gives both).
    int64_t second = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
    const uint32_t now = TIMING_GetTicks();
    MUTX_Lock(record->mutex, -1);
    if (record->packets == 0) record->firstTick = now;
    record->bytes += bytes;
    record->packets += 1;
    if (second != record->stampSecond) {
        record->lastMoved.SetNow();
        record->stampSecond = second;
    }
    record->flags |= 1;
    MUTX_Release(record->mutex);
}

void NETDRV_GetTraffic(NET_CONDATA* record, DATETIME* lastMoved, DATETIME* created, uint32_t* bytes,
                       uint32_t* packets) {
    MUTX_Lock(record->mutex, -1);
    if (lastMoved) *lastMoved = record->lastMoved;
    if (created) *created = record->created;
    if (bytes) *bytes = record->bytes;
    if (packets) *packets = record->packets;
    MUTX_Release(record->mutex);
}

bool NETDRV_FirstMoved(NET_CONDATA* record, uint32_t* tick) {
    MUTX_Lock(record->mutex, -1);
    const bool moved = record->packets > 0;
    *tick = record->firstTick;
    MUTX_Release(record->mutex);
    return moved;
}

NET_CONDATA* NETDRV_StartReaderThread(NET_DRIVER* driver, NET_CONNECTION* connection, uint16_t startFlags,
                                      NET_USER* user) {
    return StartThread(driver, connection, startFlags, user, NETDRV_READER);
}

NET_CONDATA* NETDRV_StartWriterThread(NET_DRIVER* driver, NET_CONNECTION* connection, uint16_t startFlags,
                                      NET_USER* user) {
    return StartThread(driver, connection, startFlags, user, NETDRV_WRITER);
}

int16_t NETDRV_StopReaderThread(NET_DRIVER* driver, NET_CONDATA* record) { return StopThread(driver, record); }
int16_t NETDRV_StopWriterThread(NET_DRIVER* driver, NET_CONDATA* record) { return StopThread(driver, record); }

uint32_t NETDRV_ReaderThread(void* context) {
    NET_THREADCTX* ctx = static_cast<NET_THREADCTX*>(context);
    NET_DRIVER* driver = ctx->driver;
    NET_CONDATA* cd = ctx->data;
    bool active = !(ctx->startFlags & NETDRV_START_PAUSED);
    // What a receive brought beyond the current packet waits here for the next pass.
    NET_RECVBUFFER readAhead;
    readAhead.start = readAhead.end = 0;
    readAhead.received = &cd->received;
    // A received packet the read queue has no room for yet: nothing more is read from the socket
    // until it is queued, so the sender's TCP holds the rest back.
    NET_ENVELOPE* pending = nullptr;
    // Since when (tick) the connection's share has been found full and not been seen empty since.
    bool fullTiming = false;
    uint32_t fullSince = 0;
    auto dropPending = [&] {
        if (pending && pending->header.type == NET_MSGTYPE_STAYINGALIVE) cd->aliveWaiting.store(false);
        NET_FreePacket(pending);
        pending = nullptr;
    };
    BESIG_Signal(cd->thread.sig, NETDRV_SIG_RUNNING, BESIG_SIDE2);
    NETLOG_PEER_PROGRESS(driver, cd->connection, "Reader thread: running.");
    for (;;) {
        ++cd->loops;
        uint32_t sig = BESIG_Fetch(cd->thread.sig, BESIG_SIDE2);
        if (sig & NETDRV_SIG_STOP) break;
        if (sig & NETDRV_SIG_PAUSE) active = false;
        else if (sig & NETDRV_SIG_RESUME) active = true;
        if (!active) {
            plat::WakeWait(cd->wake, NETDRV_IDLE_WAIT);
            continue;
        }
        bool problem = false;
        if (cd->cut.load()) {
            // Given up for what waited to be written to it (logged there).
            problem = true;
        } else if (!pending) {
            NET_ENVELOPE* e = NET_ReceivePacketBuffered(cd->connection, &readAhead, driver->chunk, driver->netLog, cd->pool);
            if (!e) {
                NETLOG_PEER_WARNING(driver, cd->connection, "Reader thread: got empty envelope, receive failed.");
                problem = true;
            } else {
                if (readAhead.received && e->status != NET_STATUS_CLOSED && e->status != NET_STATUS_SOCKETERROR) {
                    cd->first.store(e->status == NET_STATUS_OK && e->header.type == NET_MSGTYPE_LOGMEON
                                        ? NETDRV_FIRST_LOGON : NETDRV_FIRST_OTHER);
                    // Only what comes before the first whole packet tells anything: the bytes
                    // after it are no longer counted.
                    readAhead.received = nullptr;
                }
                switch (e->status) {
                case NET_STATUS_OK: {
                    e->user = cd->user;
                    e->connection = cd->connection;
                    e->origin = NET_ORIGIN_WIRE;
                    e->userSerial = cd->user ? cd->user->serial : 0;
                    NETDRV_CountTraffic(cd, e->payloadSize);
                    // A keep-alive tells only that the peer is there, which counting it records:
                    // while one of this connection's waits for the game thread, a further one goes
                    // no further.
                    if (e->header.type == NET_MSGTYPE_STAYINGALIVE && cd->aliveWaiting.exchange(true)) {
                        cd->handedOn.fetch_add(1);
                        break;
                    }
                    pending = e;
                    e = nullptr;
                    break;
                }
                case NET_STATUS_HEADERINCOMPLETE:
                    NETLOG_PEER_WARNING(driver, cd->connection, "Reader detected: stray data. no effect.");
                    break;
                case NET_STATUS_FOREIGN:
                    NETLOG_PEER_WARNING(driver, cd->connection, "Reader detected: foreign packet. no effect.");
                    break;
                case NET_STATUS_PAYLOADINCOMPLETE:
                    NETLOG_PEER_WARNING(driver, cd->connection, "Reader detected: packet not complete, no effect");
                    break;
                case NET_STATUS_SOCKETERROR:
                    NETLOG_PEER_WARNING(driver, cd->connection, "Reader detected: socket error, STOP!");
                    problem = true;
                    break;
                case NET_STATUS_CLOSED:
                    NETLOG_PEER_WARNING(driver, cd->connection, "Reader detected: connection lost, STOP!");
                    problem = true;
                    break;
                case NET_STATUS_NOMEMORY:
                    NETLOG_PEER_WARNING(driver, cd->connection, "Reader detected: no memory for packet, STOP!");
                    problem = true;
                    break;
                case NET_STATUS_TOOLARGE:
                    NETLOG_PEER_WARNING(driver, cd->connection, "Reader detected: packet too large, STOP!");
                    problem = true;
                    break;
                default:
                    NETLOG_PEER_WARNING(driver, cd->connection, "Reader detected: unknown error, STOP!");
                    problem = true;
                    break;
                }
                NET_FreePacket(e);
            }
        }
        if (pending && !problem) {
            uint32_t waiting = 0;
            Offer offer = QueueReceived(driver, cd, pending, &waiting);
            if (waiting == 0) fullTiming = false;
            if (offer == Offer::QUEUED) {
                // The game thread may take and free the envelope the moment it is queued.
                pending = nullptr;
                cd->handedOn.fetch_add(1);
                BESIG_Signal(cd->thread.sig, NETDRV_SIG_QUEUED, BESIG_SIDE2);
                continue;
            }
            if (offer == Offer::REFUSED) {
                NETLOG_PEER_WARNING(driver, cd->connection, "Reader detected: unknown error, STOP!");
                problem = true;
            } else {
                // Held back: until the game thread has taken half of the connection's share, or,
                // when the queue for all is full, one of its packets. A server gives a peer up
                // that keeps its share full.
                uint32_t wait = NETDRV_HELD_WAIT;
                uint32_t limit = driver->readFullLimit.load();
                if (offer == Offer::OWN_FULL && limit) {
                    uint32_t now = TIMING_GetTicks();
                    if (!fullTiming) {
                        fullTiming = true;
                        fullSince = now;
                    }
                    uint32_t spent = now - fullSince;
                    if (spent >= limit) {
                        NETLOG_PEER_WARNING(driver, cd->connection, "Reader detected: queue kept full, STOP!");
                        problem = true;
                    } else if (limit - spent < wait) {
                        wait = limit - spent;
                    }
                }
                if (!problem) {
                    // A share that is held back is not empty (an empty one takes any packet).
                    uint32_t wakeAt = offer == Offer::OWN_FULL ? waiting / 2 : waiting - 1;
                    if (HoldReader(cd, wakeAt)) plat::WakeWait(cd->wake, wait);
                    continue;
                }
            }
        }
        if (problem) {
            dropPending();
            NETLOG_PEER_PROGRESS(driver, cd->connection, "Reader thread: detected problems with client connection.");
            BESIG_Signal(cd->thread.sig, NETDRV_SIG_PROBLEM, BESIG_SIDE2);
            active = false;
        }
    }
    dropPending();
    NETLOG_PEER_PROGRESS(driver, cd->connection, "Reader thread: exiting...");
    THREAD_Exit(&cd->thread, 0);
}

uint32_t NETDRV_WriterThread(void* context) {
    NET_THREADCTX* ctx = static_cast<NET_THREADCTX*>(context);
    NET_DRIVER* driver = ctx->driver;
    NET_CONDATA* cd = ctx->data;
    bool active = !(ctx->startFlags & NETDRV_START_PAUSED);
    // Packets that wait in the queue together leave together: as many as fit one piece are framed
    // one behind the other and sent with one call, which costs the peer one wake-up instead of one
    // each. The bytes on the wire are those of sending them one by one.
    uint8_t frame[static_cast<uint32_t>(NET_HEADER_SIZE) + static_cast<uint32_t>(NET_RECVBUFFER_SIZE)];
    const uint32_t room = driver->chunk < sizeof(frame) ? driver->chunk : static_cast<uint32_t>(sizeof(frame));
    NET_ENVELOPE* batch[NETDRV_WRITE_BATCH];
    NET_ENVELOPE* held = nullptr;  // taken from the queue but not sent yet: it goes first
    BESIG_Signal(cd->thread.sig, NETDRV_SIG_RUNNING, BESIG_SIDE2);
    NETLOG_PEER_PROGRESS(driver, cd->connection, "Writer thread: running.");
    for (;;) {
        ++cd->loops;
        uint32_t sig = BESIG_Fetch(cd->thread.sig, BESIG_SIDE2);
        if (sig & NETDRV_SIG_STOP) break;
        if (sig & NETDRV_SIG_PAUSE) active = false;
        else if (sig & NETDRV_SIG_RESUME) active = true;
        NET_ENVELOPE* e = nullptr;
        if (active) {
            e = held ? held : static_cast<NET_ENVELOPE*>(MTX_QLIST_Get(cd->queue, nullptr));
            held = nullptr;
        }
        if (!e) {
            plat::WakeWait(cd->wake, NETDRV_IDLE_WAIT);
            continue;
        }
        uint32_t used = NET_FramePacket(e, frame, room);
        if (used == 0) {
            // Larger than a piece (or unsendable): on its own, as it always went.
            uint32_t size = e->payloadSize;
            if (NET_SendPacket(cd->connection, e, driver->chunk, driver->netLog) == 0) NETDRV_CountTraffic(cd, size);
            else NETLOG_PEER_WARNING(driver, cd->connection, "Writer thread: error sending data !");
            FreeWritten(cd, e);
            continue;
        }
        uint32_t count = 0;
        batch[count++] = e;
        while (count < NETDRV_WRITE_BATCH) {
            NET_ENVELOPE* next = static_cast<NET_ENVELOPE*>(MTX_QLIST_Get(cd->queue, nullptr));
            if (!next) break;
            uint32_t more = NET_FramePacket(next, frame + used, room - used);
            if (more == 0) {
                held = next;
                break;
            }
            used += more;
            batch[count++] = next;
        }
        bool sent = NET_SendAll(cd->connection->socket, frame, used, driver->chunk, driver->netLog) == 0;
        for (uint32_t i = 0; i < count; ++i) {
            if (sent) NETDRV_CountTraffic(cd, batch[i]->payloadSize);
            else NETLOG_PEER_WARNING(driver, cd->connection, "Writer thread: error sending data !");
            FreeWritten(cd, batch[i]);
        }
    }
    if (held) FreeWritten(cd, held);
    NETLOG_PEER_PROGRESS(driver, cd->connection, "Writer thread: exiting...");
    THREAD_Exit(&cd->thread, 0);
}

void NETDRV_ServerCheckReaders(NET_DRIVER* driver, uint32_t sleepMs) {
    usrlst* l = driver->users;
    MUTX_Lock(l->mutex, -1);
    for (int16_t s = l->list->head; s >= 0;) {
        PL_SLOT* slot = PL_GetSlot(l->list, s);
        if (!slot) break;
        NET_USER* u = static_cast<NET_USER*>(slot->data);
        s = slot->next;
        MUTX_Lock(u->mutex, -1);
        if ((u->flags & (NETUSR_LOGGEDON | NETUSR_CLIENT)) &&
            (BESIG_Fetch(u->reader->thread.sig, BESIG_SIDE1) & NETDRV_SIG_PROBLEM)) {
            NETLOG_PEER_CONNECTION(driver, u->connection, "Server Thread: lost connection from reader reported.");
            NETDRV_Signal(u->writer, NETDRV_SIG_PAUSE);
            if (KRNL_SendUsrRemoveMessage(driver, u) != 0) NETLOG_ERROR(driver, "Server Thread: Cannot send usr remove msg.");
        }
        MUTX_Release(u->mutex);
    }
    MUTX_Release(l->mutex);
    TIMING_Sleep(sleepMs);
}

namespace {

// Hands an accepted connection to the game thread as a new-connection notice; 0, or -1 (the
// connection closed).
int16_t QueueNewConnection(NET_DRIVER* driver, NET_CONNECTION* c) {
    NET_ENVELOPE* e = NET_CreatePacket(nullptr, 0);
    if (!e) {
        NETLOG_ERROR(driver, "NETDRV_ServerLookForNewConnection: cannot create msg.");
        NET_Close(c);
        return -1;
    }
    e->header.type = NET_MSGTYPE_NEWCONNECTION;
    e->connection = c;
    e->origin = NET_ORIGIN_LOCAL;
    driver->connectionsQueued.fetch_add(1);  // before the game thread can take it
    if (NET_QueueEnvelope(driver->readQueue, e, 0) != 0) {
        driver->connectionsQueued.fetch_sub(1);
        NET_FreePacket(e);
        NET_Close(c);
        return -1;
    }
    NETLOG_PEER_CONNECTION(driver, c, "Server thread: got new network connection.");
    return 0;
}

// What a connection nobody reads yet has sent (NETUSR_WAIT_*).
uint8_t PeekClass(const NET_CONNECTION* c) {
    uint8_t head[uint32_t(NET_HEADER_SIZE) + uint32_t(NET_LOGON_SIZE)];
    return NETUSR_ClassifyFirstBytes(head, plat::SockPeek(c->socket, head, sizeof(head)));
}

} // namespace

bool NETDRV_MakeRoomInBacklog(NET_DRIVER* driver, NET_CONNECTION* connection) {
    const uint32_t own = NETDRV_AddressWord(connection);
    const uint32_t now = TIMING_GetTicks(), grace = driver->silentGrace.load();
    // How soon a connection goes: stray bytes, then part of a request, then nothing for longer
    // than the grace; a silent one within its grace may be a station whose request is on its
    // way (a client sends it only once its connect has completed and its threads run), so it goes
    // last, and of those the newest first. A whole request never goes.
    enum : uint8_t { NEVER = 255 };
    auto rank = [&](const NET_CONNECTION* c, uint8_t cls) -> uint8_t {
        if (cls == NETUSR_WAIT_LOGON) return NEVER;
        if (cls == NETUSR_WAIT_SILENT) return now - c->acceptedTick < grace ? 3 : 2;
        return cls;
    };
    int32_t count = 0;
    NET_ENVELOPE* worst = nullptr;
    uint8_t worstRank = NEVER;
    // Under the queue's lock the game thread cannot take a notice, so its connection stays open
    // while it is looked at. Queue order is age.
    MTX_QLIST* q = driver->readQueue;
    MUTX_Lock(q->mutex, -1);
    for (QLIST_ITEM* it = q->head; it; it = it->next) {
        NET_ENVELOPE* e = static_cast<NET_ENVELOPE*>(it->data);
        if (!e || e->origin != NET_ORIGIN_LOCAL || e->header.type != NET_MSGTYPE_NEWCONNECTION || !e->connection ||
            NETDRV_AddressWord(e->connection) != own)
            continue;
        ++count;
        uint8_t r = rank(e->connection, PeekClass(e->connection));
        if (r < worstRank || (r == worstRank && r == 3)) worst = e, worstRank = r;
    }
    MUTX_Release(q->mutex);
    if (count < NETDRV_QUEUED_PER_ADDRESS) return true;
    // The new connection counts as the newest.
    const uint8_t incoming = rank(connection, PeekClass(connection));
    if (!worst || incoming < worstRank || (incoming == worstRank && incoming == 3)) return false;
    // Taken out unless the game thread took it meanwhile, which made room as well.
    if (MTX_QLIST_RemoveData(q, worst) == 0) {
        NETLOG_PEER_CONNECTION(driver, worst->connection, "Server thread: waiting connection dropped, its address has enough waiting.");
        driver->connectionsQueued.fetch_sub(1);
        NET_Close(worst->connection);
        worst->connection = nullptr;
        NET_FreePacket(worst);
    }
    return true;
}

int16_t NETDRV_ServerLookForNewConnection(NET_DRIVER* driver, uint32_t waitMs) {
    // One pass takes every connection that is waiting, not just the first: a burst of connects
    // (a flood of silent ones among them) must not keep honest stations waiting in the listen
    // queue past their connect time-out. The game thread sets them up or refuses them (KRNL_InitUser).
    // Connections the game thread has yet to set up are bounded too: the rest wait in the system's
    // listen queue, holding no descriptor here, however far behind the game thread is.
    auto room = [driver] { return driver->connectionsQueued.load() < NETUSR_MAX_WAITING; };
    if (!room()) return 0;  // the reader check's sleep paces the server thread meanwhile
    NET_CONNECTION* c = NET_Accept(driver->listener, waitMs, driver->netLog);
    int16_t taken = 0;
    while (c) {
        c->acceptedTick = TIMING_GetTicks();
        if (!NETDRV_MakeRoomInBacklog(driver, c)) {
            NETLOG_PEER_CONNECTION(driver, c, "Server thread: connection refused, its address has enough waiting.");
            NET_Close(c);
        } else if (QueueNewConnection(driver, c) != 0) {
            return -1;
        }
        ++taken;
        if (taken >= static_cast<int16_t>(NET_LISTEN_BACKLOG) || !room()) break;  // the reader check runs between bursts
        c = NET_Accept(driver->listener, 0, driver->netLog);
    }
    return taken;
}

uint32_t NETDRV_ServerThread(void* context) {
    NET_THREADCTX* ctx = static_cast<NET_THREADCTX*>(context);
    NET_DRIVER* driver = ctx->driver;
    if (driver->mode == NETDRV_SERVER) {
        driver->listener = NET_Listen(driver->service->port, driver->netLog);
        if (!driver->listener) {
            NETLOG_ERROR(driver, "Server thread: Cannot start read connection for incoming.");
            THREAD_Exit(ctx->thread, static_cast<uint32_t>(-1));
        }
        driver->listenPort.store(driver->listener->port);
    }
    BESIG_Signal(ctx->thread->sig, NETDRV_SIG_RUNNING, BESIG_SIDE2);
    NETLOG_PROGRESS(driver, "Server thread: running.");
    for (;;) {
        NETDRV_ServerCheckReaders(driver, driver->times[NETDRV_T_SERVERSLEEP]);
        if (driver->mode == NETDRV_SERVER)
            NETDRV_ServerLookForNewConnection(driver, driver->times[NETDRV_T_ACCEPTWAIT]);
        if (THREAD_StopRequested(ctx->thread)) break;
        THREAD_Yield();
    }
    NETLOG_PROGRESS(driver, "Server thread: got terminate signal.");
    if (driver->listener) NET_Close(driver->listener);
    driver->listener = nullptr;
    NETLOG_PROGRESS(driver, "Server thread: exiting...");
    THREAD_Exit(ctx->thread, 0);
}

void NETDRV_Free(NET_DRIVER* driver) {
    if (!driver) return;
    if (driver->api) driver->api->ReleaseDriver();
    delete driver->groups;
    if (driver->callbacks) CALL_Destroy(driver->callbacks, 1);
    if (driver->users) NETUSR_FreeUserList(driver);
    if (driver->readQueue) {
        // New-connection notices own their connection.
        while (void* p = MTX_QLIST_Get(driver->readQueue, nullptr)) {
            NET_ENVELOPE* e = static_cast<NET_ENVELOPE*>(p);
            if (e->header.type == NET_MSGTYPE_NEWCONNECTION && e->origin == NET_ORIGIN_LOCAL) NET_Close(e->connection);
            NET_FreePacket(e);
        }
        MTX_QLIST_Destroy(driver->readQueue, 0);
    }
    if (driver->service) NET_Exit(driver->service);
    if (driver->ids) BEID_Destroy(driver->ids);
    NETLINES_Forget(&driver->netLog);
    NETLINES_Forget(&driver->userLog);
    if (driver->netLog) LOG_Destroy(driver->netLog);
    if (driver->userLog) LOG_Destroy(driver->userLog);
    if (driver->mutex) MUTX_Delete(driver->mutex);
    delete driver;
}

NET_DRIVER* NETDRV_Start(NETAPI* api, const uint32_t times[NETDRV_T_COUNT], uint16_t port, uint32_t,
                         uint32_t chunk, uint32_t userCount, uint32_t logOutputs, const char* netLogName,
                         const char* userLogName, uint32_t groupCount, uint16_t mode) {
    NET_DRIVER* d = KNEW NET_DRIVER{};
    if (!d) return nullptr;
    d->mode = mode;
    d->chunk = chunk;
    d->api = api;
    d->kept.limit = NETDRV_POOL_KEEP_ALL;
    // A client has one connection, to its server: it holds the server back, never gives it up.
    d->readFullLimit.store(mode == NETDRV_SERVER ? static_cast<uint32_t>(NETDRV_READ_FULL_LIMIT) : 0u);
    d->joinWindow.store(NETUSR_JOIN_WINDOW);
    d->requestWait.store(NETUSR_REQUEST_WAIT);
    d->silentGrace.store(NETDRV_SILENT_GRACE);
    if (api) api->SetDriver(d);
    d->netLog = LOG_Create(LOG_STYLE_TRUNCATE, logOutputs, netLogName);
    if (!d->netLog) {
        NETDRV_Free(d);
        return nullptr;
    }
    NETLOG_PROGRESS(d, "Net Driver: Starting new driver.");
    d->userLog = LOG_Create(LOG_STYLE_TRUNCATE, logOutputs, userLogName);
    if (!d->userLog) {
        NETDRV_Free(d);
        return nullptr;
    }
    LOG_WriteCategory(d->userLog, LOG_INFO, 4, "Net Driver: Starting new driver.");
    SetLogOutputs(d->netLog, logOutputs | LOG_OUT_CONSOLE, false);
    LOG_WriteCategory(d->netLog, LOG_PLAIN, 4, "Net Driver: Starting up...");
    std::memcpy(d->times, times, sizeof(d->times));

    uint32_t slots = userCount * 2 + 52;
    d->ids = BEID_Create(slots * 2 + 50);
    bool ok = d->ids != nullptr;
    if (ok) LOG_WriteCategory(d->netLog, LOG_PLAIN, 4, "Net Driver: ID system initialized (%d entries).",
                              static_cast<int>(slots * 2 + 50));
    if (ok) {
        d->callbacks = CALL_Create(static_cast<uint16_t>(slots), d->ids);
        ok = d->callbacks != nullptr;
    }
    if (ok) LOG_WriteCategory(d->netLog, LOG_PLAIN, 4, "Net Driver: Callbackhandler ready (%d calls reserved).",
                              static_cast<int>(slots));
    if (ok) {
        d->users = InitUserList(d, userCount);
        ok = d->users != nullptr;
    }
    if (ok) LOG_WriteCategory(d->netLog, LOG_PLAIN, 4, "Net Driver: User list for >> %d << user created.",
                              static_cast<int>(userCount));
    if (ok) {
        d->readQueue = MTX_QLIST_Create();
        d->mutex = MUTX_Create(0);
        ok = d->readQueue && d->mutex;
    }
    if (ok) LOG_WriteCategory(d->netLog, LOG_PLAIN, 4, "Net Driver: Server read queue created.");
    if (ok) {
        d->service = NET_Init(port, d->netLog);
        ok = d->service != nullptr;
    }
    if (ok) LOG_WriteCategory(d->netLog, LOG_PLAIN, 4, "Net Driver: Network service initialised, using port: >> %d <<.",
                              port);
    if (ok) {
        d->serverContext = NET_THREADCTX{d, &d->serverThread, nullptr, 0};
        ok = THREAD_Create(&d->serverThread, NETDRV_ServerThread, &d->serverContext, 1) == 0;
        d->serverThreadStarted = ok ? 1 : 0;
    }
    if (ok) {
        // Wait for the server thread to listen (or to fail to), so a started server takes
        // connections and a port that cannot be had fails the start.
        TIMER deadline(times[NETDRV_T_THREADSTART]);
        for (;;) {
            uint32_t sig = BESIG_Fetch(d->serverThread.sig, BESIG_SIDE1);
            if (sig & NETDRV_SIG_RUNNING) break;
            if ((sig & THREAD_SIG_EXITED) || deadline.IsExpired()) {
                ok = false;
                break;
            }
            TIMING_Sleep(1);
        }
    }
    if (ok) LOG_WriteCategory(d->netLog, LOG_PLAIN, 4, "Net Driver: Server thread started.");
    if (ok && mode == NETDRV_SERVER) {
        // A registered parameter belongs to the callback list from then on.
        CALL_FUNC funcs[2] = {KRNL_PTR_CheckDeadConnections, KRNL_PTR_LogStatistics};
        uint32_t periods[2] = {times[NETDRV_T_DEADPERIOD], times[NETDRV_T_ALIVEPERIOD]};
        for (int i = 0; i < 2 && ok; ++i) {
            KRNL_CALLBACK_PARAM* p = KRNL_AllocCallbackParam(d, nullptr);
            if (!p || CALL_Register(d->callbacks, funcs[i], p, periods[i], 100, 1, 1) == 0) {
                delete p;
                ok = false;
            }
        }
        if (ok) {
            LOG_WriteCategory(d->netLog, LOG_PLAIN, 4, "Net Driver: Callbacks started.");
            LOG_WriteCategory(d->netLog, LOG_PLAIN, 4, "Net Driver: Driver functions installed.");
        }
    }
    if (ok) {
        d->groups = KNEW NET_GROUP_HANDLER(groupCount);
        ok = d->groups && d->groups->IsReady();
    }
    if (ok) LOG_WriteCategory(d->netLog, LOG_PLAIN, 4, "Net Driver: Group handler for >> %d << groups initialized.",
                              static_cast<int>(groupCount));
    if (!ok) {
        if (d->serverThreadStarted) {
            THREAD_Stop(&d->serverThread, times[NETDRV_T_STOPWAIT] + 5000);
            THREAD_Destroy(&d->serverThread);
        }
        NETDRV_Free(d);
        return nullptr;
    }
    LOG_WriteCategory(d->netLog, LOG_PLAIN, 4, "Net Driver: READY!");
    if (mode == NETDRV_SERVER) KRNL_LogStatistics(d);
    SetLogOutputs(d->netLog, logOutputs, true);
    return d;
}

int16_t NETDRV_Remove(NET_DRIVER* driver, uint32_t waitMs) {
    if (!driver) return 0;
    NETLOG_PROGRESS(driver, "Net Driver: removing...");
    NETUSR_RemoveAllUsers(driver, driver->times[NETDRV_T_REMOVETIME]);
    NETLOG_PROGRESS(driver, "Net Driver: deleting master thread.");
    if (driver->serverThreadStarted) {
        THREAD_Stop(&driver->serverThread, waitMs + 5000);
        THREAD_Destroy(&driver->serverThread);
        driver->serverThreadStarted = 0;
    }
    NETDRV_Free(driver);
    LOG_Write(nullptr, LOG_INFO, "Net Driver: REMOVED !");
    return 0;
}
