#include "netusr.h"

#include <algorithm>
#include <cstring>

#include "blmem.h"
#include "netdrv.h"
#include "netkrnl.h"
#include "thread.h"
#include "timing.h"

namespace {

void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Copies at most size - 1 characters of a text that need not be terminated within `limit` bytes.
void CopyBounded(char* out, size_t size, const char* in, size_t limit) {
    size_t n = in ? strnlen(in, limit) : 0;
    if (n > size - 1) n = size - 1;
    if (n) std::memcpy(out, in, n);
    std::memset(out + n, 0, size - n);
}

void FreeUserRecord(NET_USER* user) {
    if (user->mutex) MUTX_Delete(user->mutex);
    delete user;
}

} // namespace

void USRADR_Encode(const USRADR& entry, uint8_t out[USRADR_SIZE]) {
    PutU32(out, entry.id);
    std::memcpy(out + 4, entry.name, USRADR_NAME);
    std::memcpy(out + 36, entry.field, USRADR_FIELD);
    PutU32(out + 44, entry.flags);
}

void USRADR_Decode(const uint8_t in[USRADR_SIZE], USRADR* entry) {
    entry->id = GetU32(in);
    CopyBounded(entry->name, USRADR_NAME, reinterpret_cast<const char*>(in + 4), USRADR_NAME);
    CopyBounded(entry->field, USRADR_FIELD, reinterpret_cast<const char*>(in + 36), USRADR_FIELD);
    entry->flags = GetU32(in + 44);
}

// ---- address system ---------------------------------------------------------------------------

ADDR_SYSTEM* ADDRInitSystem(uint32_t n, uint32_t m) {
    ADDR_SYSTEM* s = KNEW ADDR_SYSTEM{};
    if (!s) return nullptr;
    s->idCapacity = n;
    s->entryCount = m;
    s->ids = BEID_Create(n);
    s->table = m ? KNEW USRADR[m] : nullptr;
    if (!s->ids || (m && !s->table)) {
        ADDR_FreeSystem(s);
        return nullptr;
    }
    std::memset(s->table, 0, sizeof(USRADR) * m);
    return s;
}

int16_t ADDR_FreeSystem(ADDR_SYSTEM* system) {
    if (!system) return 0;
    delete[] system->table;
    if (system->ids) BEID_Destroy(system->ids);
    delete system;
    return 0;
}

void ADDR_FillEntry(USRADR* entry, const char* name, const char* field, uint32_t id) {
    entry->id = id;
    CopyBounded(entry->name, USRADR_NAME, name, USRADR_NAME);
    CopyBounded(entry->field, USRADR_FIELD, field, USRADR_FIELD);
    entry->flags = 1;
}

USRADR* ADDR_InsertEntry(ADDR_SYSTEM* system, const char* name, const char* field) {
    if (!system) return nullptr;
    for (uint32_t i = 0; i < system->entryCount; ++i) {
        USRADR* e = &system->table[i];
        if (e->flags & 1) continue;
        uint32_t id = BEID_GetId(system->ids);
        if (id == 0) return nullptr;
        ADDR_FillEntry(e, name, field, id);
        ++system->inUse;
        return e;
    }
    return nullptr;
}

int16_t ADDR_RemoveEntry(ADDR_SYSTEM* system, USRADR* entry) {
    if (!system || !entry || entry < system->table || entry >= system->table + system->entryCount) return -1;
    if (!(entry->flags & 1)) return 0;
    BEID_FreeId(system->ids, entry->id);
    entry->flags = 0;
    if (system->inUse) --system->inUse;
    return 0;
}

int16_t ADDR_AssignUser(ADDR_SYSTEM* system, NET_USER* user, const char* name, const char* field) {
    if (system->inUse >= system->entryCount) return 1;
    USRADR* e = ADDR_InsertEntry(system, name, field);
    if (!e) return 2;
    MUTX_Lock(user->mutex, -1);
    user->adr = e;
    MUTX_Release(user->mutex);
    return 0;
}

int16_t ADDR_RemoveUserEntry(ADDR_SYSTEM* system, NET_USER* user) {
    MUTX_Lock(user->mutex, -1);
    if (user->adr) {
        ADDR_RemoveEntry(system, user->adr);
        user->adr = nullptr;
    }
    MUTX_Release(user->mutex);
    return 0;
}

uint32_t ADDR_GetUserId(ADDR_SYSTEM*, NET_USER* user) {
    if (!user) return NET_ID_NONE;
    MUTX_Lock(user->mutex, -1);
    uint32_t id = user->adr ? user->adr->id : NET_ID_NONE;
    MUTX_Release(user->mutex);
    return id;
}

uint32_t ADDR_LowestFreeId(ADDR_SYSTEM* system) {
    if (!system || !system->ids) return 0;
    for (uint32_t id = 1; id <= system->idCapacity; ++id)
        if (BEID_IsFree(system->ids, id)) return id;
    return 0;
}

// ---- user list --------------------------------------------------------------------------------

usrlst* InitUserList(NET_DRIVER* driver, uint32_t n) {
    usrlst* l = KNEW usrlst{};
    if (!l) {
        LOG_Write(nullptr, LOG_ERROR, "NETUSR: InitUserList: alloc usrlst failed.");
        return nullptr;
    }
    l->driver = driver;
    l->list = PL_Init(static_cast<int32_t>(n));
    if (!l->list) {
        LOG_Write(nullptr, LOG_ERROR, "NETUSR: InitUserList: PL_Init failed.");
        delete l;
        return nullptr;
    }
    l->mutex = MUTX_Create(0);
    if (!l->mutex) {
        LOG_Write(nullptr, LOG_ERROR, "NETUSR: InitUserList: MUTX_Create failed.");
        PL_Delete(l->list);
        delete l;
        return nullptr;
    }
    l->addr = ADDRInitSystem(n, n);
    if (!l->addr) {
        LOG_Write(nullptr, LOG_ERROR, "NETUSR: InitUserList: ADDRInitSystem failed.");
        MUTX_Delete(l->mutex);
        PL_Delete(l->list);
        delete l;
        return nullptr;
    }
    return l;
}

int16_t NETUSR_FreeUserList(NET_DRIVER* driver) {
    usrlst* l = driver->users;
    if (!l) return 0;
    NETUSR_RemoveAllUsers(driver, 0);
    ADDR_FreeSystem(l->addr);
    MUTX_Delete(l->mutex);
    PL_Delete(l->list);
    delete l;
    driver->users = nullptr;
    return 0;
}

int16_t NETUSR_WaitThreadState(NET_USER* user, uint32_t waitMs, uint32_t bit) {
    TIMER deadline(waitMs);
    bool readerSeen = false, writerSeen = false;
    for (;;) {
        if (!readerSeen && (BESIG_Fetch(user->reader->thread.sig, BESIG_SIDE1) & bit)) readerSeen = true;
        if (!writerSeen && (BESIG_Fetch(user->writer->thread.sig, BESIG_SIDE1) & bit)) writerSeen = true;
        if (readerSeen && writerSeen) return 0;
        if (deadline.IsExpired()) return -1;
        THREAD_Yield();
    }
}

NET_USER* InitUser(NET_DRIVER* driver, NET_CONNECTION* connection, uint32_t waitMs) {
    NETLOG_PEER_CONNECTION(driver, connection, "InitUser: Creating New user...");
    // Room first: a connection that cannot stay costs no thread. Users join the list on the game
    // thread only, so the room is still there when the user is appended below.
    if (!NETUSR_HasRoom(driver)) {
        NETLOG_WARNING(driver, "InitUser: user list full.");
        return nullptr;
    }
    NET_USER* user = KNEW NET_USER{};
    if (!user) return nullptr;
    user->mutex = MUTX_Create(0);
    if (!user->mutex) {
        delete user;
        return nullptr;
    }
    user->connection = connection;
    user->flags = NETUSR_CREATED;
    user->slot = -1;
    user->serial = driver->nextSerial.fetch_add(1) + 1;
    user->reader = NETDRV_StartReaderThread(driver, connection, NETDRV_START_PAUSED, user);
    if (!user->reader) {
        NETLOG_WARNING(driver, "InitUser: Cannot start new reader thread.");
        FreeUserRecord(user);
        return nullptr;
    }
    user->writer = NETDRV_StartWriterThread(driver, connection, NETDRV_START_PAUSED, user);
    if (!user->writer) {
        NETLOG_WARNING(driver, "InitUser: Cannot start new writer thread.");
        if (NETDRV_StopReaderThread(driver, user->reader) == 0) FreeUserRecord(user);
        return nullptr;
    }
    bool fail = false;
    if (NETUSR_WaitThreadState(user, waitMs, NETDRV_SIG_RUNNING) != 0) {
        NETLOG_WARNING(driver, "InitUser: thread start failed.");
        fail = true;
    } else {
        user->flags |= NETUSR_THREADS;
        MUTX_Lock(driver->users->mutex, -1);
        int16_t slot = PL_Append(driver->users->list, user);
        if (slot >= 0) user->slot = slot;
        MUTX_Release(driver->users->mutex);
        if (slot < 0) {
            NETLOG_WARNING(driver, "InitUser: insert list failed.");
            fail = true;
        }
    }
    if (fail) {
        // The threads block in nothing yet (both paused), so they see the stop at once.
        int16_t r = NETDRV_StopReaderThread(driver, user->reader);
        int16_t w = NETDRV_StopWriterThread(driver, user->writer);
        if (r == 0 && w == 0) FreeUserRecord(user);
        return nullptr;
    }
    NETLOG_PEER_CONNECTION(driver, connection, "InitUser: New user ready.");
    return user;
}

int16_t NETUSR_RemoveUser(NET_DRIVER* driver, NET_USER* user, uint32_t) {
    usrlst* l = driver->users;
    MUTX_Lock(l->mutex, -1);
    if (PL_Find(l->list, user) < 0) {
        MUTX_Release(l->mutex);
        return 0;
    }
    MUTX_Lock(user->mutex, -1);
    user->flags &= ~(NETUSR_LOGGEDON | NETUSR_CLIENT);
    // Shut the socket down first: a reader blocked in its receive and a writer blocked in its
    // send return, and both then see the stop. Only when both have ended is the connection closed
    // and freed, so no thread ever touches a freed connection or a reused descriptor.
    NET_Shutdown(user->connection);
    NETDRV_Signal(user->reader, NETDRV_SIG_STOP);
    NETDRV_Signal(user->writer, NETDRV_SIG_STOP);
    int16_t r = NETDRV_StopReaderThread(driver, user->reader);
    int16_t w = NETDRV_StopWriterThread(driver, user->writer);
    MUTX_Release(user->mutex);
    PL_Remove(l->list, PL_Find(l->list, user), 0);
    MUTX_Release(l->mutex);
    if (r != 0 || w != 0) {
        // A thread that did not confirm its exit may still use the connection and the user.
        NETLOG_ERROR(driver, "NETUSR_RemoveUser: thread did not exit, connection kept.");
        return -1;
    }
    NETLOG_PEER_CONNECTION(driver, user->connection, "NETUSR_RemoveUser: User removed.");
    NET_Close(user->connection);
    FreeUserRecord(user);
    return 0;
}

int16_t NETUSR_RemoveAllUsers(NET_DRIVER* driver, uint32_t time) {
    usrlst* l = driver->users;
    for (;;) {
        MUTX_Lock(l->mutex, -1);
        PL_SLOT* first = l->list->head >= 0 ? PL_GetSlot(l->list, l->list->head) : nullptr;
        NET_USER* user = first ? static_cast<NET_USER*>(first->data) : nullptr;
        MUTX_Release(l->mutex);
        if (!user) return 0;
        NETUSR_RemoveUser(driver, user, time);
    }
}

int16_t NETUSR_IsUserInList(NET_DRIVER* driver, const NET_USER* user) {
    if (!user) return 0;
    MUTX_Lock(driver->users->mutex, -1);
    int16_t in = PL_Find(driver->users->list, user) >= 0 ? 1 : 0;
    MUTX_Release(driver->users->mutex);
    return in;
}

int16_t NETUSR_IsSameUser(NET_DRIVER* driver, const NET_USER* user, uint32_t serial) {
    if (!user) return 0;
    MUTX_Lock(driver->users->mutex, -1);
    int16_t same = PL_Find(driver->users->list, user) >= 0 && user->serial == serial ? 1 : 0;
    MUTX_Release(driver->users->mutex);
    return same;
}

int16_t NETUSR_IsActive(NET_USER* user) {
    MUTX_Lock(user->mutex, -1);
    int16_t active = (user->flags & (NETUSR_LOGGEDON | NETUSR_CLIENT)) ? 1 : 0;
    MUTX_Release(user->mutex);
    return active;
}

NET_USER* NETUSR_FindUserById(NET_DRIVER* driver, uint32_t id) {
    NET_USER* found = nullptr;
    NETUSR_ForEach(driver->users, [&](NET_USER* u) {
        MUTX_Lock(u->mutex, -1);
        if (u->adr && u->adr->id == id) found = u;
        MUTX_Release(u->mutex);
        return !found;
    });
    return found;
}

int32_t NETUSR_Count(NET_DRIVER* driver) {
    MUTX_Lock(driver->users->mutex, -1);
    int32_t n = driver->users->list->count;
    MUTX_Release(driver->users->mutex);
    return n;
}

int16_t NETUSR_HasRoom(NET_DRIVER* driver) {
    MUTX_Lock(driver->users->mutex, -1);
    int16_t room = driver->users->list->count < driver->users->list->capacity ? 1 : 0;
    MUTX_Release(driver->users->mutex);
    return room;
}

namespace {

struct Waiting {
    NET_USER* user;      // NULL for the incoming connection
    uint32_t serial;
    uint32_t address;    // a.b.c.d as one word
    uint32_t packets;    // handed on to the game thread by its reader
    uint32_t queued;     // of them waiting in the read queue
    uint32_t firstType;  // the type of the first that waits there
    bool removing;       // a remove notice is queued for it: it goes anyway
    uint8_t cls;         // NETUSR_WAIT_*
};

uint32_t AddressWord(const uint8_t* a) {
    return a ? (uint32_t(a[0]) << 24) | (uint32_t(a[1]) << 16) | (uint32_t(a[2]) << 8) | a[3] : 0;
}

// Counts each waiting user's packets in the read queue and notes the first. The envelopes of
// removed users may still wait there, so an envelope's user is compared, never followed.
void FindQueued(MTX_QLIST* queue, Waiting* w, int32_t n) {
    std::sort(w, w + n, [](const Waiting& a, const Waiting& b) { return a.user < b.user; });
    MUTX_Lock(queue->mutex, -1);
    for (QLIST_ITEM* it = queue->head; it; it = it->next) {
        const NET_ENVELOPE* e = static_cast<const NET_ENVELOPE*>(it->data);
        if (!e || e->origin != NET_ORIGIN_WIRE) continue;
        Waiting* found = std::lower_bound(w, w + n, e->user, [](const Waiting& a, const NET_USER* u) { return a.user < u; });
        if (found == w + n || found->user != e->user || found->serial != e->userSerial) continue;
        if (found->queued++ == 0) found->firstType = e->header.type;
    }
    MUTX_Release(queue->mutex);
}

// Under the user's lock: its removal is queued, or it logged off and still holds its entry.
bool GoingLocked(const NET_USER* u) {
    return (u->flags & NETUSR_REMOVING) || (u->adr && !(u->flags & (NETUSR_LOGGEDON | NETUSR_CLIENT)));
}

// Not logged on (neither flag 1 nor 16); *removing: it is on its way out (NETUSR_IsGoing).
bool IsWaiting(NET_USER* u, bool* removing = nullptr) {
    MUTX_Lock(u->mutex, -1);
    bool waiting = (u->flags & (NETUSR_LOGGEDON | NETUSR_CLIENT)) == 0;
    if (removing) *removing = GoingLocked(u);
    MUTX_Release(u->mutex);
    return waiting;
}

Waiting Entry(NET_USER* u, bool removing) {
    NET_CONDATA* r = u->reader;
    return Waiting{u, u->serial, u->connection ? AddressWord(u->connection->addr) : 0, r ? r->handedOn.load() : 0,
                   0, 0, removing, NETUSR_WAIT_SILENT};
}

uint8_t Classify(const Waiting& w) {
    if (w.removing) return NETUSR_WAIT_STRAY;
    // A packet handed on that no longer waits was handled by the game thread, and the connection
    // is still not logged on: it was not a logon that went through. (A reader counts a packet
    // once it is queued, so one that arrived and is not yet queued is never taken for handled.)
    if (w.packets > w.queued) return NETUSR_WAIT_STRAY;
    if (w.queued) return w.firstType == NET_MSGTYPE_LOGMEON ? NETUSR_WAIT_LOGON : NETUSR_WAIT_STRAY;
    NET_CONDATA* r = w.user->reader;
    if (r) {
        // Read whole and on its way to the read queue.
        uint8_t first = r->first.load();
        if (first == NETDRV_FIRST_LOGON) return NETUSR_WAIT_LOGON;
        if (first == NETDRV_FIRST_OTHER) return NETUSR_WAIT_STRAY;
        // Part of a packet in the reader's hands, waiting for the rest.
        if (r->received.load() > 0) return NETUSR_WAIT_PARTIAL;
    }
    // Nothing read yet: what waits in the socket.
    uint8_t head[uint32_t(NET_HEADER_SIZE) + uint32_t(NET_LOGON_SIZE)];
    int got = w.user->connection ? plat::SockPeek(w.user->connection->socket, head, sizeof(head)) : 0;
    return NETUSR_ClassifyFirstBytes(head, got);
}

} // namespace

bool NETUSR_IsGoing(NET_USER* user) {
    MUTX_Lock(user->mutex, -1);
    bool going = GoingLocked(user);
    MUTX_Release(user->mutex);
    return going;
}

int32_t NETUSR_CountWaiting(NET_DRIVER* driver, const uint8_t address[4], int32_t* fromAddress) {
    int32_t n = 0, from = 0;
    const uint32_t own = AddressWord(address);
    NETUSR_ForEach(driver->users, [&](NET_USER* u) {
        if (!IsWaiting(u)) return true;
        ++n;
        if (address && u->connection && AddressWord(u->connection->addr) == own) ++from;
        return true;
    });
    if (fromAddress) *fromAddress = from;
    return n;
}

uint8_t NETUSR_ClassifyFirstBytes(const uint8_t* bytes, int n) {
    if (n <= 0) return NETUSR_WAIT_SILENT;
    // A station's first packet is its logon request: the magic word, its "no id yet" as sender,
    // the request's type and its length. Whatever else shows is no station.
    uint8_t want[NET_HEADER_SIZE];
    NET_HEADER h{NET_MAGIC, NET_ID_NONE, 0, NET_MSGTYPE_LOGMEON, 0, NET_LOGON_SIZE, 0};
    NET_EncodeHeader(h, want);
    const int known[] = {0, 4, 12, 20};  // magic, from, type, length: four bytes each
    for (int at : known)
        for (int k = at; k < at + 4 && k < n; ++k)
            if (bytes[k] != want[k]) return NETUSR_WAIT_STRAY;
    return n >= static_cast<int>(uint32_t(NET_HEADER_SIZE) + uint32_t(NET_LOGON_SIZE)) ? NETUSR_WAIT_LOGON : NETUSR_WAIT_PARTIAL;
}

uint8_t NETUSR_WaitingClass(NET_DRIVER* driver, NET_USER* user) {
    bool removing = false;
    if (!NETUSR_IsUserInList(driver, user) || !IsWaiting(user, &removing)) return NETUSR_WAIT_LOGON;
    Waiting w = Entry(user, removing);
    FindQueued(driver->readQueue, &w, 1);
    return Classify(w);
}

NET_USER* NETUSR_FindWaitingToGiveWay(NET_DRIVER* driver, const uint8_t address[4], uint8_t incomingClass) {
    int32_t capacity = NETUSR_Count(driver) + 1;
    Waiting* w = KNEW Waiting[static_cast<size_t>(capacity)];
    if (!w) return nullptr;
    int32_t n = 0;
    NETUSR_ForEach(driver->users, [&](NET_USER* u) {
        bool removing = false;
        if (n >= capacity - 1 || !IsWaiting(u, &removing)) return true;
        w[n++] = Entry(u, removing);
        return true;
    });
    // One on its way out goes first: it is going anyway, so finishing its removal now pushes
    // nobody out.
    const Waiting* goingFirst = nullptr;
    for (int32_t i = 0; i < n; ++i)
        if (w[i].removing && (!goingFirst || w[i].serial < goingFirst->serial)) goingFirst = &w[i];
    if (goingFirst) {
        NET_USER* user = goingFirst->user;
        delete[] w;
        return user;
    }
    FindQueued(driver->readQueue, w, n);
    for (int32_t i = 0; i < n; ++i) w[i].cls = Classify(w[i]);
    // The incoming connection competes too, and of its class it goes first: it holds no threads
    // yet, so refusing it costs nothing, where setting it up and giving another up costs four
    // threads' start and end on the game thread, which a flood of connects must not keep busy.
    // Within an address at its own bound, though, a silent newcomer may be a station whose request
    // is on its way: there the oldest silent one of the address, which has had its chance, goes
    // before it.
    const uint32_t own = AddressWord(address);
    w[n++] = Waiting{nullptr, 0, own, 0, 0, 0, false, incomingClass};
    auto held = [&](uint32_t addr) {
        int32_t c = 0;
        for (int32_t i = 0; i < n; ++i)
            if (w[i].address == addr) ++c;
        return c;
    };
    if (incomingClass == NETUSR_WAIT_SILENT && held(own) > NETUSR_MAX_WAITING_PER_ADDRESS) w[n - 1].serial = UINT32_MAX;
    // The address that holds the most first, then the worst class, then the lowest serial: serials
    // rise with every user from 1, so the lowest is the one connected first, and the incoming one
    // has 0 (it goes first) or the highest (it goes last).
    const Waiting* best = nullptr;
    int32_t bestHeld = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (w[i].cls == NETUSR_WAIT_LOGON) continue;
        int32_t h = held(w[i].address);
        if (!best || h > bestHeld || (h == bestHeld && (w[i].cls < best->cls ||
                                                        (w[i].cls == best->cls && w[i].serial < best->serial)))) {
            best = &w[i];
            bestHeld = h;
        }
    }
    NET_USER* user = best ? best->user : nullptr;
    delete[] w;
    return user;
}

int32_t NETUSR_MatchCallbackUser(void* data, void* user) {
    return data && static_cast<KRNL_CALLBACK_PARAM*>(data)->user == user ? 1 : 0;
}

void NETUSR_RemoveUserCallbacks(call_ctrl* callbacks, NET_USER* user) {
    CALL_RemoveMatching(callbacks, NETUSR_MatchCallbackUser, user);
}
