#include "netkrnl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "blmem.h"
#include "file.h"
#include "netapi.h"
#include "netgroup.h"

namespace {

void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Addresses an envelope and hands it to the user's writer; the envelope is freed on failure.
int16_t QueueEnvelope(NET_ENVELOPE* e, uint32_t from, uint32_t to, NET_USER* user, uint32_t type) {
    e->header.type = type;
    e->header.from = from;
    e->header.to = to;
    if (NETDRV_QueueForWriter(user->writer, e, e->payloadSize) != 0) {
        NET_FreePacket(e);
        return -1;
    }
    return 0;
}

// Queues a copy of the caller's payload to one user: envelope and copy are one block.
int16_t SendCopy(NET_DRIVER* driver, uint32_t from, uint32_t to, NET_USER* user, uint32_t type, const void* payload,
                 uint32_t length) {
    NET_ENVELOPE* e = NET_CreatePacketCopy(payload, length, user->writer ? user->writer->pool : nullptr);
    if (!e) {
        NETLOG_ERROR(driver, "Server game tick: SendSingleMessage: No Memory for envelope.");
        return -1;
    }
    return QueueEnvelope(e, from, to, user, type);
}

// The 52 bytes of a logon or logoff message: magic, then the address entry.
uint8_t* MakeLogonPayload(uint32_t id, const char* name, const char* field) {
    uint8_t* p = static_cast<uint8_t*>(BL_GETMEM(NET_LOGON_SIZE));
    if (!p) return nullptr;
    USRADR entry{};
    ADDR_FillEntry(&entry, name, field, id);
    PutU32(p, NET_MAGIC);
    USRADR_Encode(entry, p + 4);
    return p;
}

uint32_t UserId(NET_USER* user) { return ADDR_GetUserId(nullptr, user); }

void AddressText(NET_USER* user, char* out) {
    NET_ADDR a;
    if (user && user->connection) {
        const uint8_t* b = user->connection->addr;
        a.Set(b[0], b[1], b[2], b[3]);
    }
    a.GetText(out);
}

// A line of the user log about the user's connection, counted per address and second as the net
// log's are (the kind is the line's first word).
void UserLogLine(NET_DRIVER* driver, NET_USER* user, const char* kind, const char* text) {
    if (driver->mode == NETDRV_SERVER)
        NETLINES_WriteKind(&driver->userLog, LOG_INFO, 4, NETDRV_AddressWord(user ? user->connection : nullptr), kind,
                           text);
}

void LogLogin(NET_DRIVER* driver, NET_USER* user) {
    DATETIME created;
    NETDRV_GetTraffic(user->reader, nullptr, &created, nullptr, nullptr);
    char when[32], addr[16], line[160];
    created.Format(when);
    AddressText(user, addr);
    MUTX_Lock(user->mutex, -1);
    std::snprintf(line, sizeof(line), "- LOGIN   %s %s %s", when, addr, user->adr ? user->adr->name : "");
    MUTX_Release(user->mutex);
    UserLogLine(driver, user, "- LOGIN", line);
}

void LogLogout(NET_DRIVER* driver, NET_USER* user) {
    DATETIME now, created;
    now.SetNow();
    uint32_t inBytes = 0, inPackets = 0, outBytes = 0, outPackets = 0;
    NETDRV_GetTraffic(user->reader, nullptr, &created, &inBytes, &inPackets);
    NETDRV_GetTraffic(user->writer, nullptr, nullptr, &outBytes, &outPackets);
    DATETIME online = now;
    online.Minus(created);
    char when[32], addr[16], on[16], line[200];
    now.Format(when);
    AddressText(user, addr);
    online.FormatTime(on);
    std::snprintf(line, sizeof(line), "- LOGOUT  %s %s ONLINE: %s IN: %ld - %ld OUT: %ld - %ld ", when, addr, on,
                  static_cast<long>(inBytes), static_cast<long>(inPackets), static_cast<long>(outBytes),
                  static_cast<long>(outPackets));
    UserLogLine(driver, user, "- LOGOUT", line);
}

void LogTimeout(NET_DRIVER* driver, NET_USER* user, const DATETIME& last) {
    DATETIME now;
    now.SetNow();
    char when[32], addr[16], lastText[16], line[160];
    now.Format(when);
    AddressText(user, addr);
    last.FormatTime(lastText);
    std::snprintf(line, sizeof(line), "- TIMEOUT %s %s LAST MSG: %s", when, addr, lastText);
    UserLogLine(driver, user, "- TIMEOUT", line);
}

NETAPI* Api(NET_DRIVER* driver) { return driver->api; }

int16_t LocalNotice(NET_DRIVER* driver, uint32_t type, NET_USER* user, NET_CONNECTION* connection) {
    NET_ENVELOPE* e = NET_CreatePacket(nullptr, 0);
    if (!e) return -1;
    e->header.type = type;
    e->user = user;
    e->userSerial = user ? user->serial : 0;
    e->connection = connection;
    e->origin = NET_ORIGIN_LOCAL;
    if (NET_QueueEnvelope(driver->readQueue, e, 0) != 0) {
        NET_FreePacket(e);
        return -1;
    }
    return 0;
}

// The checks a packet from the wire passes before its handler: the driver's own notices never
// come from a peer; the user it arrived for must still be the same user; on the server its sender
// must be the id its connection was given, and before logon only the logon request is taken.
int16_t CheckWirePacket(NET_DRIVER* driver, NET_ENVELOPE* e) {
    uint32_t type = e->header.type;
    if (type == NET_MSGTYPE_USRREMOVE || type == NET_MSGTYPE_NEWCONNECTION) {
        NETLOG_WARNING(driver, "MAIN: MessageLoop: local notice from a peer refused.");
        return -1;
    }
    if (!NETUSR_IsSameUser(driver, e->user, e->userSerial)) return -1;
    if (driver->mode != NETDRV_SERVER) return 0;
    MUTX_Lock(e->user->mutex, -1);
    uint32_t id = e->user->adr ? e->user->adr->id : NET_ID_NONE;
    bool loggedOn = (e->user->flags & NETUSR_LOGGEDON) != 0;
    MUTX_Release(e->user->mutex);
    if (e->header.from != id) {
        NETLOG_WARNING(driver, "MAIN: MessageLoop: wrong sender id %lu refused.", static_cast<unsigned long>(e->header.from));
        return -1;
    }
    if (type != NET_MSGTYPE_LOGMEON && !loggedOn) {
        NETLOG_WARNING(driver, "MAIN: MessageLoop: message before logon refused.");
        return -1;
    }
    return 0;
}

int16_t DistributeCustomData(NET_DRIVER* driver, NET_ENVELOPE* e) {
    if (e->header.to == NET_ID_SERVER) {
        // The application handles a message of the user: its join window is over. (Only the game
        // thread reads and writes the mark, and the user was checked to be the same above.)
        if (!e->user->heard) e->user->heard = true;
        KRNL_NotifySrvData(driver, e->header.to, e->header.from, e->payload, e->payloadSize);
        return 0;
    }
    // A peer reads a header that announces no payload as a closed connection: an empty packet is
    // taken from the wire but passed on to nobody.
    if (e->payloadSize == 0) {
        NETLOG_WARNING(driver, "MAIN: MessageLoop: empty CUSTOMDATA not passed on.");
        return 0;
    }
    return KRNL_SendMessage(driver, e->header.from, e->header.to, NET_MSGTYPE_CUSTOMDATA, e->payload, e->payloadSize);
}

int16_t DistributeGroupData(NET_DRIVER* driver, NET_ENVELOPE* e) {
    if (e->payloadSize < 4) return -1;
    if (driver->groups)
        driver->groups->DistributeGroupData(driver, NET_ID_SERVER, GetU32(e->payload), e->payload + 4, e->payloadSize - 4);
    return 0;
}

int16_t DeliverGroupData(NET_DRIVER* driver, NET_ENVELOPE* e) {
    if (e->payloadSize < 4) return -1;
    KRNL_NotifyCliGroupData(driver, e->header.to, e->header.from, GetU32(e->payload), e->payload + 4,
                            e->payloadSize - 4);
    return 0;
}

} // namespace

// ---- dispatch ---------------------------------------------------------------------------------

int16_t KRNL_HandleMessage(NET_DRIVER* driver, NET_ENVELOPE* e) {
    if (!driver || !e) return -1;
    if (e->origin == NET_ORIGIN_WIRE && CheckWirePacket(driver, e) != 0) return -1;
    bool server = driver->mode == NETDRV_SERVER;
    int16_t rc = 0;
    switch (e->header.type) {
    case NET_MSGTYPE_TIMESYNC:
        if (server) NETLOG_WARNING(driver, "MAIN: MessageLoop: Server got wrong SYNCTIME msg !!!");
        else NETLOG_WARNING(driver, "MAIN: MessageLoop got TIMESYNC msg.");
        break;
    case NET_MSGTYPE_CUSTOMDATA:
        if (server) rc = DistributeCustomData(driver, e);
        else KRNL_NotifyCliData(driver, e->header.to, e->header.from, e->payload, e->payloadSize);
        if (rc != 0) NETLOG_ERROR(driver, "MAIN: MessageLoop distritbute CUSTOMDATA failed.");
        break;
    case NET_MSGTYPE_LOGMEON:
        if (!server) {
            NETLOG_WARNING(driver, "MAIN: MessageLoop: Client got wrong LOGMEON msg !!!");
            break;
        }
        rc = KRNL_LogClientOn(driver, e);
        if (rc != 0) NETLOG_ERROR(driver, "MAIN: MessageLoop could not log on client.");
        break;
    case NET_MSGTYPE_LOGMEOFF:
        if (!server) {
            NETLOG_WARNING(driver, "MAIN: MessageLoop: Client got wrong LOGMEOFF msg !!!");
            break;
        }
        rc = KRNL_LogClientOff(driver, e);
        if (rc != 0) NETLOG_ERROR(driver, "MAIN: MessageLoop could not log client off.");
        break;
    case NET_MSGTYPE_LOGONACCEPTED:
        if (server) {
            NETLOG_WARNING(driver, "MAIN: MessageLoop: Server got wrong LOGONACCEPTED msg !!!");
            break;
        }
        NETLOG_RECEIPT(driver, "MAIN: MessageLoop got LOGONACCEPTED.");
        rc = ServerAcceptedLOGON(driver, e);
        if (rc != 0) NETLOG_ERROR(driver, "MAIN: MessageLoop LOGONACCEPTED failed.");
        break;
    case NET_MSGTYPE_LOGOFFACCEPTED:
        if (server) {
            NETLOG_WARNING(driver, "MAIN: MessageLoop: Server got wrong LOGOFFACCEPTED msg !!!");
            break;
        }
        NETLOG_RECEIPT(driver, "MAIN: MessageLoop got LOGOFFACCEPTED.");
        rc = ServerAcceptedLOGOFF(driver, e);
        if (rc != 0) NETLOG_ERROR(driver, "MAIN: MessageLoop LOGOFFACCEPTED failed.");
        break;
    case NET_MSGTYPE_USRREMOVE:
        if (!NETUSR_IsSameUser(driver, e->user, e->userSerial)) break;
        rc = KRNL_RemoveUser(driver, e->user);
        if (rc != 0) NETLOG_ERROR(driver, "MAIN: MessageLoop could not remove user.");
        break;
    case NET_MSGTYPE_NEWCONNECTION: {
        NET_CONNECTION* c = e->connection;
        e->connection = nullptr;
        rc = KRNL_InitUser(driver, c);
        if (rc != 0) NETLOG_ERROR(driver, "MAIN: MessageLoop could not init user.");
        break;
    }
    case NET_MSGTYPE_STAYINGALIVE:
        NETLOG_RECEIPT(driver, "MAIN: MessageLoop got STAYINGALIVE msg.");
        break;
    case NET_MSGTYPE_FILE:
        // This program never sends files to other stations: nothing a peer sends is written to disk.
        NETLOG_WARNING(driver, "MAIN: MessageLoop: FILE refused.");
        rc = -1;
        break;
    case NET_MSGTYPE_GROUPDATA:
        rc = server ? DistributeGroupData(driver, e) : DeliverGroupData(driver, e);
        if (rc != 0) NETLOG_ERROR(driver, "MAIN: MessageLoop: Distribute GROUPDATA failed.");
        break;
    default:
        NETLOG_WARNING(driver, "MAIN: MessageLoop got UNKNOWN msg type !!!");
        break;
    }
    return rc;
}

int32_t KRNL_Step(NET_DRIVER* driver, int32_t maxEnvelopes) {
    int32_t handled = 0;
    while (handled < maxEnvelopes) {
        NET_ENVELOPE* e = NETDRV_TakeReceived(driver);
        if (!e) break;
        KRNL_HandleMessage(driver, e);
        NET_FreePacket(e);
        ++handled;
    }
    CALL_Dispatch(driver->callbacks, driver->callbackType, 1);
    // The counts of per-connection lines whose second is over.
    NETLINES_Flush();
    return handled;
}

// ---- logon and logoff -------------------------------------------------------------------------

NET_USER* SendLogonRequest(NET_DRIVER* driver, const char* name, const char* field, uint16_t port, uint8_t a,
                           uint8_t b, uint8_t c, uint8_t d) {
    NETLOG_PROGRESS(driver, "SendLogonRequest: Connecting to site...");
    uint8_t* request = MakeLogonPayload(NET_ID_NONE, name, field);
    if (!request) {
        NETLOG_ERROR(driver, "SendLogonRequest: Cannot alloc message.");
        return nullptr;
    }
    NET_ENVELOPE* e = NET_CreatePacket(request, NET_LOGON_SIZE);
    if (!e) {
        NETLOG_ERROR(driver, "SendLogonRequest: Cannot alloc message.");
        BL_FREEMEM(request);
        return nullptr;
    }
    e->header.type = NET_MSGTYPE_LOGMEON;
    e->header.from = NET_ID_NONE;
    e->header.to = NET_ID_SERVER;
    NET_CONNECTION* conn = NET_Connect(port, a, b, c, d, driver->times[NETDRV_T_CONNECTTIMEOUT], driver->netLog);
    if (!conn) {
        NETLOG_WARNING(driver, "SendLogonRequest: Cannot connect to server.");
        NET_FreePacket(e);
        return nullptr;
    }
    // The request goes out as soon as the connection stands, before the threads start: until it
    // has arrived the server cannot tell this station from a connection that never sends, and
    // under a flood of those it keeps a silent one only for a short while.
    if (NET_SendPacket(conn, e, driver->chunk, driver->netLog) != 0) {
        NET_Close(conn);
        NET_FreePacket(e);
        NETLOG_WARNING(driver, "SendLogonRequest: Cannot send message.");
        return nullptr;
    }
    NET_FreePacket(e);
    NET_USER* user = InitUser(driver, conn, driver->times[NETDRV_T_THREADSTART]);
    if (!user) {
        NET_Close(conn);
        NETLOG_ERROR(driver, "SendLogonRequest: Cannot alloc new user.");
        return nullptr;
    }
    NETLOG_PROGRESS(driver, "SendLogonRequest: Connection established.");
    NETDRV_CountTraffic(user->writer, NET_LOGON_SIZE);
    MUTX_Lock(user->mutex, -1);
    user->flags |= NETUSR_CLIENT;
    MUTX_Release(user->mutex);
    NETDRV_Signal(user->reader, NETDRV_SIG_RESUME);
    NETDRV_Signal(user->writer, NETDRV_SIG_RESUME);
    NETLOG_PROGRESS(driver, "SendLogonRequest: Sended LOGMEON to server.");
    return user;
}

int16_t KRNL_InitUser(NET_DRIVER* driver, NET_CONNECTION* connection) {
    // Connections without logon are bounded, in all and from one address: past a bound one gives
    // way to the new one, chosen by address and by what it has shown of itself
    // (NETUSR_FindWaitingToGiveWay): an address that floods is refused or pushes out its own
    // connections, not another's, and a station stays once its whole logon request has arrived,
    // however long the game thread takes to come to it.
    int32_t fromAddress = 0;
    int32_t waiting = NETUSR_CountWaiting(driver, connection->addr, &fromAddress);
    bool full = waiting >= NETUSR_MAX_WAITING || !NETUSR_HasRoom(driver);
    if (waiting > 0 && (full || fromAddress >= NETUSR_MAX_WAITING_PER_ADDRESS)) {
        // Setting a connection up starts two threads, giving one up ends two: a connection that
        // cannot be a station is refused before that. A station's first packet is its logon request.
        uint8_t head[uint32_t(NET_HEADER_SIZE) + uint32_t(NET_LOGON_SIZE)];
        int got = plat::SockPeek(connection->socket, head, sizeof(head));
        uint8_t cls = NETUSR_ClassifyFirstBytes(head, got);
        if (cls == NETUSR_WAIT_STRAY) {
            NETLOG_CONNECTION(driver, "KRNL_InitUser: Connection without logon request refused.");
            NET_Close(connection);
            return -1;
        }
        // When connects come faster than the game thread sets them up, one that has sent nothing
        // yet is refused too, so the game thread catches up.
        if (driver->connectionsQueued.load() >= NETUSR_BEHIND && cls == NETUSR_WAIT_SILENT) {
            NETLOG_CONNECTION(driver, "KRNL_InitUser: Silent connection refused.");
            NET_Close(connection);
            return -1;
        }
        NET_USER* givesWay = NETUSR_FindWaitingToGiveWay(driver, connection->addr, cls);
        // With the table full an idle user that does not take part gives way before the newcomer
        // is turned away.
        if (!givesWay && !NETUSR_HasRoom(driver)) givesWay = KRNL_IdleToGiveWay(driver);
        if (!givesWay) {
            NETLOG_CONNECTION(driver, "KRNL_InitUser: No connection without logon gives way, connection refused.");
            NET_Close(connection);
            return -1;
        }
        NETLOG_CONNECTION(driver, "KRNL_InitUser: Dropping oldest connection without logon.");
        KRNL_RemoveUser(driver, givesWay);
    } else if (!NETUSR_HasRoom(driver)) {
        // A table full of logged-on users: one that does not take part gives way, also when no
        // connection waits (nothing else would ever free the table). Without one the connection
        // is refused below, before its threads start.
        if (NET_USER* givesWay = KRNL_IdleToGiveWay(driver)) {
            NETLOG_CONNECTION(driver, "KRNL_InitUser: User table full, idle user %lu gives way.",
                              static_cast<unsigned long>(UserId(givesWay)));
            KRNL_RemoveUser(driver, givesWay);
        }
    }
    NET_USER* user = InitUser(driver, connection, driver->times[NETDRV_T_THREADSTART]);
    if (!user) {
        NETLOG_ERROR(driver, "KRNL_InitUser: Cannot init user.");
        NET_Close(connection);
        return -1;
    }
    KRNL_CALLBACK_PARAM* p = KRNL_AllocCallbackParam(driver, user);
    if (!p) {
        NETLOG_ERROR(driver, "KRNL_InitUser: Cannot alloc parameter.");
        NETUSR_RemoveUser(driver, user, 0);
        return -1;
    }
    if (CALL_Register(driver->callbacks, KRNL_LogonCheck, p, driver->times[NETDRV_T_LOGONCHECK], 34, 1, 1) == 0) {
        // Without its check a silent connection would stay for ever.
        delete p;
        NETUSR_RemoveUser(driver, user, 0);
        return -1;
    }
    // Part of a logon request has a shorter deadline; the logon check still comes for the rest.
    uint32_t partialWait = driver->times[NETDRV_T_LOGONCHECK] < NETUSR_PARTIAL_WAIT ? driver->times[NETDRV_T_LOGONCHECK]
                                                                                      : NETUSR_PARTIAL_WAIT;
    KRNL_CALLBACK_PARAM* q = KRNL_AllocCallbackParam(driver, user);
    if (!q || CALL_Register(driver->callbacks, KRNL_PartialLogonCheck, q, partialWait, 34, 1, 1) == 0) delete q;
    NETDRV_Signal(user->reader, NETDRV_SIG_RESUME);
    NETDRV_Signal(user->writer, NETDRV_SIG_RESUME);
    return 0;
}

namespace {

struct IdleUser {
    NET_USER* user;
    uint32_t id;
    DATETIME since;    // its last packet or its logon, whichever came later
    uint32_t address;  // a.b.c.d as one word
    bool joining;      // in its join window
    bool asking;       // a request of it waits for its answer
    bool fresh;        // within its wait for its first request (NETUSR_REQUEST_WAIT)
    bool unanswered;   // within its wait, and its logon answer has not left yet
    int32_t held;      // idle users from its address
};

bool InWindow(NET_DRIVER* driver, const NET_USER* u, uint32_t now) {
    return u->window && !u->heard && now - u->loggedOnTick < driver->joinWindow.load();
}

// Kept for its first request (NETUSR_REQUEST_WAIT): its logon was given the wait, and its answer
// left (at `answered`) only moments ago.
bool Fresh(NET_DRIVER* driver, const NET_USER* u, uint32_t answered, uint32_t now) {
    return u->waits && !u->heard && now - answered < driver->requestWait.load();
}

// Within its wait for its first request: before its answer has left, or since only moments.
bool InWait(NET_DRIVER* driver, NET_USER* u, uint32_t now) {
    if (!u->waits || u->heard || !u->writer) return false;
    uint32_t answered = 0;
    return !NETDRV_FirstMoved(u->writer, &answered) || Fresh(driver, u, answered, now);
}

// The users with a message to the application waiting in the read queue: a request that waits
// for its answer (a station asking to join). Game thread only, as every taker of the queue.
std::vector<uint32_t> Asking(NET_DRIVER* driver) {
    std::vector<uint32_t> serials;
    MTX_QLIST* q = driver->readQueue;
    MUTX_Lock(q->mutex, -1);
    for (QLIST_ITEM* it = q->head; it; it = it->next) {
        const NET_ENVELOPE* e = static_cast<const NET_ENVELOPE*>(it->data);
        if (e && e->origin == NET_ORIGIN_WIRE && e->header.type == NET_MSGTYPE_CUSTOMDATA &&
            e->header.to == NET_ID_SERVER && e->user)
            serials.push_back(e->userSerial);
    }
    MUTX_Release(q->mutex);
    return serials;
}

// The users logged on that the application does not count as its own, but `except`, with how many
// of them each one's address holds; *going (when given) gets the user on its way out
// (NETUSR_IsGoing) that holds the lowest id, *goingId its id. The caller deletes the array.
IdleUser* CollectIdle(NET_DRIVER* driver, const NET_USER* except, int32_t* count, NET_USER** going = nullptr,
                      uint32_t* goingId = nullptr) {
    *count = 0;
    int32_t capacity = NETUSR_Count(driver);
    IdleUser* idle = KNEW IdleUser[static_cast<size_t>(capacity > 0 ? capacity : 1)];
    if (!idle) return nullptr;
    int32_t n = 0;
    const uint32_t now = TIMING_GetTicks();
    const std::vector<uint32_t> asking = Asking(driver);
    NETUSR_ForEach(driver->users, [&](NET_USER* u) {
        if (u == except || n >= capacity) return true;
        bool isGoing = NETUSR_IsGoing(u);
        MUTX_Lock(u->mutex, -1);
        bool loggedOn = (u->flags & NETUSR_LOGGEDON) && u->adr;
        uint32_t id = u->adr ? u->adr->id : NET_ID_NONE;
        DATETIME loggedOnAt = u->loggedOn;
        bool joining = InWindow(driver, u, now);
        MUTX_Release(u->mutex);
        if (isGoing) {
            if (going && id != NET_ID_NONE && (!*going || id < *goingId)) *going = u, *goingId = id;
            return true;
        }
        if (!loggedOn) return true;
        DATETIME last;
        NETDRV_GetTraffic(u->reader, &last, nullptr, nullptr, nullptr);
        // The logon answer is the first packet its writer sends.
        uint32_t answered = 0;
        const bool unanswered = !NETDRV_FirstMoved(u->writer, &answered);
        // Only the first request after the logon is protected so: a station that keeps sending
        // does not keep its place by it.
        const bool asks = !u->heard && std::find(asking.begin(), asking.end(), u->serial) != asking.end();
        idle[n++] = IdleUser{u,     id,    last.IsLess(loggedOnAt) ? loggedOnAt : last, NETDRV_AddressWord(u->connection),
                             joining, asks, !unanswered && Fresh(driver, u, answered, now), unanswered && u->waits, 0};
        return true;
    });
    // The application is asked outside the list's lock; users leave the list on this thread only.
    for (int32_t i = 0; i < n; ++i)
        if (KRNL_UserInGame(driver, idle[i].user)) idle[i--] = idle[--n];
    for (int32_t i = 0; i < n; ++i)
        for (int32_t k = 0; k < n; ++k)
            if (idle[k].address == idle[i].address) ++idle[i].held;
    *count = n;
    return idle;
}

// Of the idle users that pass the test, one of the address that holds the most, and of those the
// one idle longest (of those idle since the same second the one that connected first).
template <class F>
const IdleUser* GivesWay(const IdleUser* idle, int32_t n, F test) {
    const IdleUser* best = nullptr;
    for (int32_t i = 0; i < n; ++i) {
        if (!test(idle[i])) continue;
        if (!best || idle[i].held > best->held ||
            (idle[i].held == best->held &&
             (idle[i].since.IsLess(best->since) ||
              (idle[i].since.IsEqual(best->since) && idle[i].user->serial < best->user->serial))))
            best = &idle[i];
    }
    return best;
}

// The places that no player holds: ids the application counts as places whose holder, if any,
// does not take part.
int32_t FreePlaces(NET_DRIVER* driver) {
    ADDR_SYSTEM* sys = driver->users->addr;
    std::vector<uint32_t> players;
    std::vector<NET_USER*> users;
    NETUSR_ForEach(driver->users, [&](NET_USER* u) {
        users.push_back(u);
        return true;
    });
    // The application is asked outside the list's lock; users leave the list on this thread only.
    for (NET_USER* u : users)
        if (KRNL_UserInGame(driver, u)) players.push_back(UserId(u));
    int32_t free = 0;
    for (uint32_t id = 1; id <= sys->idCapacity; ++id)
        if (KRNL_IdIsPlace(driver, id) && std::find(players.begin(), players.end(), id) == players.end()) ++free;
    return free;
}

// The users but `user` that the application does not count as its own in their join windows, or
// (waits) within their waits for their first requests. Players count for nothing here: they have
// no need of either.
int32_t Kept(NET_DRIVER* driver, NET_USER* user, uint32_t now, bool waits) {
    std::vector<NET_USER*> kept;
    NETUSR_ForEach(driver->users, [&](NET_USER* u) {
        if (u != user && (InWindow(driver, u, now) || (waits && InWait(driver, u, now)))) kept.push_back(u);
        return true;
    });
    int32_t n = 0;
    for (NET_USER* u : kept)
        if (!KRNL_UserInGame(driver, u)) ++n;
    return n;
}

// Whether the address is noted in the table (of `size` entries) within the last
// NETUSR_JOIN_PERIOD; *free (when given) gets an entry that can be used for another address, NULL
// when the table is full.
bool Noted(NET_DRIVER::Window* table, uint32_t address, uint32_t now, NET_DRIVER::Window** free = nullptr,
           int32_t size = NETUSR_WINDOW_ADDRESSES) {
    if (free) *free = nullptr;
    for (int32_t i = 0; i < size; ++i) {
        NET_DRIVER::Window& w = table[i];
        const bool current = w.used && now - w.start < NETUSR_JOIN_PERIOD;
        if (current && w.address == address) return true;
        if (!current && free && !*free) *free = &w;
    }
    return false;
}

// Whether a logon from the address is given the wait for its first request: none of its stations
// left without a request within the period, and the driver can still tell such addresses.
bool GrantRequestWait(NET_DRIVER* driver, NET_USER* user, uint32_t address, uint32_t now) {
    NET_DRIVER::Window* free = nullptr;
    if (Noted(driver->unheard, address, now, &free, NETUSR_UNHEARD_ADDRESSES) || !free) return false;
    // The windows leave one of the places that no player holds out of every window; while they
    // run, no wait takes it either, so that a stream of logons from fresh addresses cannot keep
    // every place with windows and waits.
    return Kept(driver, user, now, false) == 0 || Kept(driver, user, now, true) < FreePlaces(driver) - 1;
}

// Whether a logon from the address is given a join window now, noting it when it is: once per
// period and address, and while fewer than NETUSR_MAX_JOINING stations are in theirs and, with
// it, at least one place stays out of every window: a station that gets none can still have one.
bool GrantWindow(NET_DRIVER* driver, NET_USER* user, uint32_t address, uint32_t now) {
    const int32_t joining = Kept(driver, user, now, false);
    if (joining >= NETUSR_MAX_JOINING || joining >= FreePlaces(driver) - 1) return false;
    NET_DRIVER::Window* free = nullptr;
    if (Noted(driver->windows, address, now, &free) || !free) return false;
    *free = NET_DRIVER::Window{address, now, true};
    return true;
}

} // namespace

void KRNL_NoteLeftUnheard(NET_DRIVER* driver, NET_USER* user) {
    const uint32_t id = UserId(user);
    if (driver->mode != NETDRV_SERVER || user->heard || id == NET_ID_NONE || !KRNL_IdIsPlace(driver, id)) return;
    const uint32_t address = NETDRV_AddressWord(user->connection), now = TIMING_GetTicks();
    NET_DRIVER::Window* entry = nullptr;
    for (NET_DRIVER::Window& w : driver->unheard)
        if (w.used && w.address == address && now - w.start < NETUSR_JOIN_PERIOD) entry = &w;
    // An address noted already stays so while its stations go without asking, waits or none.
    if (!entry && !user->waits) return;
    if (!entry) Noted(driver->unheard, address, now, &entry, NETUSR_UNHEARD_ADDRESSES);
    if (entry) *entry = NET_DRIVER::Window{address, now, true};
}

NET_USER* KRNL_IdleToGiveWay(NET_DRIVER* driver) {
    int32_t n = 0;
    IdleUser* idle = CollectIdle(driver, nullptr, &n);
    if (!idle) return nullptr;
    const IdleUser* victim =
        GivesWay(idle, n, [](const IdleUser& i) { return !i.joining && !i.asking && !i.fresh && !i.unanswered; });
    NET_USER* user = victim ? victim->user : nullptr;
    delete[] idle;
    return user;
}

int32_t KRNL_MakeRoomForLogon(NET_DRIVER* driver, NET_USER* user) {
    const uint32_t own = NETDRV_AddressWord(user->connection);
    int32_t gaveWay = 0;
    for (;;) {
        int32_t n = 0;
        // A user on its way out that holds an id the logon needs: the lowest such.
        NET_USER* going = nullptr;
        uint32_t goingId = 0;
        IdleUser* idle = CollectIdle(driver, user, &n, &going, &goingId);
        if (!idle) return gaveWay;
        int32_t fromAddress = 0;
        for (int32_t i = 0; i < n; ++i)
            if (idle[i].address == own) ++fromAddress;
        // A user in its join window, one within its wait for its first request and one whose
        // request waits for its answer keep their places as a share by address: others' logons
        // push such a user out only when its address holds at least two more idle users than the
        // new logon's, so that an address's only station stays; an address gets a window and the
        // wait once a period, so a few addresses logging on again and again cannot hold every
        // place. Its own address's later logon pushes out only one in its window that has had its
        // time to ask. Nobody goes before its logon answer has left.
        auto mayGo = [&](const IdleUser& i) {
            if (i.unanswered) return false;
            if (!i.joining && !i.asking && !i.fresh) return true;
            if (i.address == own) return !i.asking && !i.fresh;
            return i.held >= fromAddress + 2;
        };
        // Ids go out lowest first, and an application may give them meaning as places: one that
        // logged on and does not take part, or is on its way out, keeps no place from a new logon.
        uint32_t lowestFree = ADDR_LowestFreeId(driver->users->addr);
        bool needPlace = lowestFree == 0 || !KRNL_IdIsPlace(driver, lowestFree);
        NET_USER* goes = nullptr;
        uint32_t goesId = 0;
        if (going && (lowestFree == 0 || (needPlace && KRNL_IdIsPlace(driver, goingId)))) {
            goes = going, goesId = goingId;
        } else {
            const IdleUser* victim = nullptr;
            if (fromAddress >= NETUSR_MAX_IDLE_PER_ADDRESS)
                victim = GivesWay(idle, n, [&](const IdleUser& i) { return i.address == own && !i.asking; });
            if (!victim && needPlace)
                victim = GivesWay(idle, n, [&](const IdleUser& i) {
                    return (lowestFree == 0 || i.id < lowestFree) && KRNL_IdIsPlace(driver, i.id) && mayGo(i);
                });
            // The bound in all holds but for stations whose requests wait for their answers: the
            // stations in their windows are few (NETUSR_MAX_JOINING), so at the bound one out of
            // its window is there to go unless the others' requests are all on their way.
            if (!victim && (n >= NETUSR_MAX_IDLE || lowestFree == 0)) victim = GivesWay(idle, n, mayGo);
            if (victim) goes = victim->user, goesId = victim->id;
        }
        delete[] idle;
        if (!goes) return lowestFree == 0 && gaveWay == 0 ? -1 : gaveWay;
        NETLOG_CONNECTION(driver, "KRNL_LogClientOn: Idle user %lu gives way.", static_cast<unsigned long>(goesId));
        KRNL_RemoveUser(driver, goes);
        ++gaveWay;
    }
}

int16_t KRNL_LogClientOn(NET_DRIVER* driver, NET_ENVELOPE* e) {
    NET_USER* user = e->user;
    NETLOG_PEER_PROGRESS(driver, NETUSR_IsUserInList(driver, user) ? user->connection : nullptr,
                         "Server game tick: Log on Client.");
    if (!NETUSR_IsUserInList(driver, user)) {
        NETLOG_PROGRESS(driver, "KRNL_LogClientOn: User not found, already removed ?");
        return -1;
    }
    if (e->payloadSize < NET_LOGON_SIZE) return -1;
    MUTX_Lock(user->mutex, -1);
    bool already = user->adr != nullptr;
    bool removing = (user->flags & NETUSR_REMOVING) != 0;
    MUTX_Release(user->mutex);
    if (already) {
        // One connection, one id: a second logon would take a second entry.
        NETLOG_WARNING(driver, "KRNL_LogClientOn: User already logged on.");
        return -1;
    }
    // Everything that can make the logon fail comes before anybody gives way for it.
    if (removing || !user->writer || user->writer->cut.load()) {
        NETLOG_WARNING(driver, "KRNL_LogClientOn: Connection going, logon refused.");
        return -1;
    }
    uint8_t* answer = static_cast<uint8_t*>(BL_GETMEM(NET_LOGON_SIZE));
    NET_ENVELOPE* envelope = answer ? NET_CreatePacket(answer, NET_LOGON_SIZE) : nullptr;
    if (!envelope) {
        if (answer) BL_FREEMEM(answer);
        NETLOG_ERROR(driver, "Server game tick: LogClientOn: Cannot alloc message.");
        return -1;
    }
    if (KRNL_MakeRoomForLogon(driver, user) < 0) {
        NET_FreePacket(envelope);
        NETLOG_ERROR(driver, "Server game tick: LogClientOn: ID System refused Logon.");
        return -1;
    }
    USRADR request;
    USRADR_Decode(e->payload + 4, &request);
    if (ADDR_AssignUser(driver->users->addr, user, request.name, request.field) != 0) {
        NET_FreePacket(envelope);
        NETLOG_ERROR(driver, "Server game tick: LogClientOn: ID System refused Logon.");
        return -1;
    }
    const uint32_t now = TIMING_GetTicks();
    const uint32_t address = NETDRV_AddressWord(user->connection);
    const bool window = GrantWindow(driver, user, address, now);
    const bool waits = GrantRequestWait(driver, user, address, now);
    MUTX_Lock(user->mutex, -1);
    user->flags |= NETUSR_LOGGEDON;
    user->loggedOn.SetNow();
    user->loggedOnTick = now;
    user->heard = false;
    user->window = window;
    user->waits = waits;
    USRADR answerEntry{};
    ADDR_FillEntry(&answerEntry, user->adr->name, "-", user->adr->id);
    MUTX_Release(user->mutex);
    PutU32(answer, NET_MAGIC);
    USRADR_Encode(answerEntry, answer + 4);
    if (QueueEnvelope(envelope, NET_ID_SERVER, answerEntry.id, user, NET_MSGTYPE_LOGONACCEPTED) != 0) {
        MUTX_Lock(user->mutex, -1);
        user->flags &= ~NETUSR_LOGGEDON;
        MUTX_Release(user->mutex);
        NETLOG_ERROR(driver, "Server game tick: LogClientOn: Send message NET_MSGTYPE_LOGONACCEPTED failed.");
        return -1;
    }
    KRNL_NotifySrvLogon(driver, user);
    LogLogin(driver, user);
    NETUSR_RemoveUserCallbacks(driver->callbacks, user);
    return 0;
}

int16_t ServerAcceptedLOGON(NET_DRIVER* driver, NET_ENVELOPE* e) {
    NETLOG_PROGRESS(driver, "Server game tick: Server accepted LOGMEON.");
    if (e->payloadSize < NET_LOGON_SIZE || e->header.from != NET_ID_SERVER) return -1;
    NET_USER* user = e->user;
    MUTX_Lock(user->mutex, -1);
    bool already = user->adr != nullptr;
    MUTX_Release(user->mutex);
    if (already) return -1;
    USRADR answer;
    USRADR_Decode(e->payload + 4, &answer);
    ADDR_SYSTEM* sys = driver->users->addr;
    USRADR* entry = nullptr;
    for (uint32_t i = 0; i < sys->entryCount && !entry; ++i)
        if (!(sys->table[i].flags & 1)) entry = &sys->table[i];
    if (!entry) {
        NETLOG_ERROR(driver, "Server game tick: ServerAcceptedLOGON: Insert usradr failed.");
        return -1;
    }
    ADDR_FillEntry(entry, answer.name, answer.field, answer.id);
    ++sys->inUse;
    MUTX_Lock(user->mutex, -1);
    user->adr = entry;
    MUTX_Release(user->mutex);
    KRNL_NotifyCliLogon(driver, user);
    NETLOG_PROGRESS(driver, "Server game tick: LOGON completed.");
    NETLOG_PROGRESS(driver, "YOUR ID IS: << %ld >>", static_cast<long>(answer.id));
    KRNL_CALLBACK_PARAM* p = KRNL_AllocCallbackParam(driver, user);
    if (p && CALL_Register(driver->callbacks, SendAliveMessage, p, driver->times[NETDRV_T_ALIVEPERIOD], 100, 1, 1) == 0)
        delete p;
    return 0;
}

int16_t SendLogoffRequest(NET_DRIVER* driver, NET_USER* user) {
    MUTX_Lock(user->mutex, -1);
    KRNL_ScheduleLogonCheck(driver, user, driver->times[NETDRV_T_CLILOGOFFDELAY]);
    user->flags &= ~NETUSR_LOGGEDON;
    MUTX_Release(user->mutex);
    uint8_t* request = MakeLogonPayload(UserId(user), "", "");
    if (!request) {
        NETLOG_ERROR(driver, "SendLogoffRequest: Cannot alloc message.");
        return -1;
    }
    if (SendSingleMessage(driver, UserId(user), NET_ID_SERVER, user, NET_MSGTYPE_LOGMEOFF, request, NET_LOGON_SIZE) != 0) {
        NETLOG_ERROR(driver, "SendLogoffRequest: Cannot send message.");
        return -1;
    }
    return 0;
}

int16_t KRNL_LogClientOff(NET_DRIVER* driver, NET_ENVELOPE* e) {
    NETLOG_PROGRESS(driver, "Server game tick: LogClientOff.");
    NET_USER* user = e->user;
    uint32_t id = NETUSR_IsUserInList(driver, user) ? UserId(user) : NET_ID_NONE;
    if (id == NET_ID_NONE) {
        NETLOG_PROGRESS(driver, "KRNL_LogClientOff: User not found, already removed ?");
        return -1;
    }
    KRNL_NotifySrvLogoff(driver, user);
    uint8_t* answer = MakeLogonPayload(id, "", "");
    if (!answer) {
        NETLOG_ERROR(driver, "Server game tick: LogClientOff: Cannot alloc message.");
        return -1;
    }
    if (SendSingleMessage(driver, NET_ID_SERVER, id, user, NET_MSGTYPE_LOGOFFACCEPTED, answer, NET_LOGON_SIZE) != 0) {
        NETLOG_ERROR(driver, "Server game tick: LogClientOff: Send message NET_MSGTYPE_LOGOFFACCEPTED failed.");
        return -1;
    }
    MUTX_Lock(user->mutex, -1);
    NETDRV_Signal(user->reader, NETDRV_SIG_PAUSE);
    KRNL_ScheduleLogonCheck(driver, user, driver->times[NETDRV_T_SRVLOGOFFDELAY]);
    user->flags &= ~NETUSR_LOGGEDON;
    MUTX_Release(user->mutex);
    NETLOG_PROGRESS(driver, "Server game tick: LogClientOff completed.");
    return 0;
}

int16_t ServerAcceptedLOGOFF(NET_DRIVER* driver, NET_ENVELOPE* e) {
    NETLOG_PROGRESS(driver, "Server game tick: Server accepted LOGMEOFF.");
    KRNL_NotifyCliLogoff(driver, e->user);
    return 0;
}

// ---- checks and removal -----------------------------------------------------------------------

KRNL_CALLBACK_PARAM* KRNL_AllocCallbackParam(NET_DRIVER* driver, NET_USER* user) {
    KRNL_CALLBACK_PARAM* p = KNEW KRNL_CALLBACK_PARAM{};
    if (!p) return nullptr;
    p->driver = driver;
    p->users = driver->users;
    p->user = user;
    p->serial = user ? user->serial : 0;
    return p;
}

int16_t KRNL_ScheduleLogonCheck(NET_DRIVER* driver, NET_USER* user, uint32_t delayMs) {
    MUTX_Lock(user->mutex, -1);
    bool pending = (user->flags & NETUSR_REMOVING) != 0;
    MUTX_Release(user->mutex);
    if (pending) return 0;
    KRNL_CALLBACK_PARAM* p = KRNL_AllocCallbackParam(driver, user);
    if (!p) {
        NETLOG_ERROR(driver, "LogClientOff: Alloc Parameter failed.");
        return -1;
    }
    if (CALL_Register(driver->callbacks, KRNL_LogonCheck, p, delayMs, 34, 1, 1) == 0) {
        delete p;
        return -1;
    }
    return 0;
}

int32_t KRNL_LogonCheck(void* param) {
    KRNL_CALLBACK_PARAM* p = static_cast<KRNL_CALLBACK_PARAM*>(param);
    NET_DRIVER* driver = p->driver;
    if (!NETUSR_IsSameUser(driver, p->user, p->serial)) {
        NETLOG_PROGRESS(driver, "Logon check: Connection already removed.");
        return 0;
    }
    MUTX_Lock(p->user->mutex, -1);
    bool loggedOn = (p->user->flags & NETUSR_LOGGEDON) != 0;
    MUTX_Release(p->user->mutex);
    if (!loggedOn) {
        NETLOG_PROGRESS(driver, "Logon check: Remove connection !");
        KRNL_SendUsrRemoveMessage(driver, p->user);
    } else {
        NETLOG_PROGRESS(driver, "Logon check: connection is ok.");
    }
    return 0;
}

int32_t KRNL_PartialLogonCheck(void* param) {
    KRNL_CALLBACK_PARAM* p = static_cast<KRNL_CALLBACK_PARAM*>(param);
    NET_DRIVER* driver = p->driver;
    if (!NETUSR_IsSameUser(driver, p->user, p->serial)) return 0;
    if (NETUSR_WaitingClass(driver, p->user) == NETUSR_WAIT_PARTIAL) {
        NETLOG_PROGRESS(driver, "Logon check: Part of a logon request only, remove connection !");
        KRNL_SendUsrRemoveMessage(driver, p->user);
    }
    return 0;
}

int32_t SendAliveMessage(void* param) {
    KRNL_CALLBACK_PARAM* p = static_cast<KRNL_CALLBACK_PARAM*>(param);
    NET_DRIVER* driver = p->driver;
    LOG_WriteCategory(driver->userLog, LOG_INFO, 4, "SendAliveMessage: Called.");
    if (!NETUSR_IsSameUser(driver, p->user, p->serial)) return 1;
    uint8_t* payload = static_cast<uint8_t*>(BL_GETMEM(2));
    if (!payload) {
        NETLOG_ERROR(driver, "SendAliveMessage: Cannot alloc message.");
        return 1;
    }
    payload[0] = payload[1] = 0;
    if (SendSingleMessage(driver, UserId(p->user), NET_ID_SERVER, p->user, NET_MSGTYPE_STAYINGALIVE, payload, 2) != 0) {
        NETLOG_ERROR(driver, "SendAliveMessage: Cannot send message.");
        return 1;
    }
    return 0;
}

int32_t KRNL_PTR_CheckDeadConnections(void* param) {
    NET_DRIVER* driver = static_cast<KRNL_CALLBACK_PARAM*>(param)->driver;
    DATETIME now;
    now.SetNow();
    usrlst* l = driver->users;
    MUTX_Lock(l->mutex, -1);
    for (int16_t s = l->list->head; s >= 0;) {
        PL_SLOT* slot = PL_GetSlot(l->list, s);
        if (!slot) break;
        s = slot->next;
        NET_USER* u = static_cast<NET_USER*>(slot->data);
        if (!u) {
            LOG_WriteCategory(driver->netLog, LOG_WARNING, 1, "KRNL_PTR_CheckDeadConnections: No usr set.");
            continue;
        }
        MUTX_Lock(u->mutex, -1);
        bool pending = (u->flags & NETUSR_REMOVING) != 0;
        MUTX_Release(u->mutex);
        if (pending) continue;  // given up already; its removal is on the way
        DATETIME last;
        NETDRV_GetTraffic(u->reader, &last, nullptr, nullptr, nullptr);
        DATETIME limit = last;
        limit.AddMSecs(static_cast<int32_t>(driver->times[NETDRV_T_DEADLIMIT]));
        if (limit.IsLess(now)) {
            LogTimeout(driver, u, last);
            KRNL_ConnectionLost(driver, u);
        }
    }
    MUTX_Release(l->mutex);
    return 0;
}

void KRNL_LogStatistics(NET_DRIVER* driver) {
    DATETIME now;
    now.SetNow();
    char when[32], line[96];
    now.Format(when);
    std::snprintf(line, sizeof(line), "- ALIVE   %s USER ONLINE: %d", when, static_cast<int>(NETUSR_Count(driver)));
    if (driver->mode == NETDRV_SERVER) LOG_WriteCategory(driver->userLog, LOG_INFO, 4, "%s", line);
}

int32_t KRNL_PTR_LogStatistics(void* param) {
    KRNL_LogStatistics(static_cast<KRNL_CALLBACK_PARAM*>(param)->driver);
    return 0;
}

int16_t KRNL_ConnectionLost(NET_DRIVER* driver, NET_USER* user) {
    NETLOG_CONNECTION(driver, "Server game tick: CONNECTION LOST.");
    if (driver->mode == NETDRV_SERVER) KRNL_NotifySrvLost(driver, user);
    else KRNL_NotifyCliLost(driver, user);
    return KRNL_SendUsrRemoveMessage(driver, user);
}

int16_t KRNL_SendUsrRemoveMessage(NET_DRIVER* driver, NET_USER* user) {
    MUTX_Lock(user->mutex, -1);
    if (user->flags & NETUSR_REMOVING) {
        MUTX_Release(user->mutex);
        return 0;
    }
    if (LocalNotice(driver, NET_MSGTYPE_USRREMOVE, user, nullptr) != 0) {
        MUTX_Release(user->mutex);
        NETLOG_ERROR(driver, "KRNL_SendUsrRemoveMessage: Cannot allocate envelope.");
        return -1;
    }
    user->flags |= NETUSR_REMOVING;
    MUTX_Release(user->mutex);
    NETLOG_CONNECTION(driver, "KRNL_SendUsrRemoveMessage: Remove msg created and send.");
    return 0;
}

int16_t KRNL_RemoveUser(NET_DRIVER* driver, NET_USER* user) {
    NETLOG_CONNECTION(driver, "KRNL_RemoveUser: Removing user.");
    if (!NETUSR_IsUserInList(driver, user)) return 0;
    KRNL_NoteLeftUnheard(driver, user);
    LogLogout(driver, user);
    if (driver->mode == NETDRV_SERVER) KRNL_NotifySrvClosed(driver, user);
    else KRNL_NotifyCliClosed(driver, user);
    NETUSR_RemoveUserCallbacks(driver->callbacks, user);
    ADDR_RemoveUserEntry(driver->users->addr, user);
    NETUSR_RemoveUser(driver, user, driver->times[NETDRV_T_REMOVETIME]);
    return 0;
}

// ---- routing ----------------------------------------------------------------------------------

int16_t SendSingleMessage(NET_DRIVER* driver, uint32_t from, uint32_t to, NET_USER* user, uint32_t type,
                          uint8_t* payload, uint32_t length) {
    NET_ENVELOPE* e = NET_CreatePacket(payload, length);
    if (!e) {
        NETLOG_ERROR(driver, "Server game tick: SendSingleMessage: No Memory for envelope.");
        BL_FREEMEM(payload);
        return -1;
    }
    return QueueEnvelope(e, from, to, user, type);
}

int16_t KRNL_SendToAll(NET_DRIVER* driver, uint32_t from, uint32_t type, const void* payload, uint32_t length) {
    usrlst* l = driver->users;
    int16_t rc = 0;
    MUTX_Lock(l->mutex, -1);
    for (int16_t s = l->list->head; s >= 0;) {
        PL_SLOT* slot = PL_GetSlot(l->list, s);
        if (!slot) break;
        s = slot->next;
        NET_USER* u = static_cast<NET_USER*>(slot->data);
        uint32_t id = UserId(u);
        if (id == NET_ID_NONE || id == from) continue;
        if (SendCopy(driver, from, id, u, type, payload, length) != 0) {
            rc = -1;
            break;
        }
    }
    MUTX_Release(l->mutex);
    return rc;
}

int16_t KRNL_SendMessage(NET_DRIVER* driver, uint32_t from, uint32_t to, uint32_t type, const void* payload,
                         uint32_t length) {
    // A client has one connection, its own, whose id is the sender's: a message to all goes
    // through it to the server, which hands it on.
    if (to == NET_USR_ALL && driver->mode == NETDRV_SERVER) {
        if (KRNL_SendToAll(driver, from, type, payload, length) != 0) {
            NETLOG_ERROR(driver, "Server game tick: SendSingleMessage: Send to USR_ALL failed.");
            return -1;
        }
        return 0;
    }
    bool byTo = driver->mode == NETDRV_SERVER || from == NET_ID_SERVER;
    NET_USER* user = NETUSR_FindUserById(driver, byTo ? to : from);
    if (!user) return -1;
    return SendCopy(driver, from, to, user, type, payload, length);
}

int16_t KRNL_SendFile(NET_DRIVER* driver, const char* fileName, uint32_t from, uint32_t to) {
    if (!fileName) return -1;
    uint32_t size = 0;
    uint8_t* data = static_cast<uint8_t*>(FILE_Load(fileName, nullptr, 0, &size));
    if (!data) return -1;
    if (size > static_cast<uint32_t>(NET_MAX_PAYLOAD) - static_cast<uint32_t>(NET_FILEHEADER_SIZE)) {
        BL_FREEMEM(data);
        return -1;
    }
    uint32_t total = NET_FILEHEADER_SIZE + size;
    uint8_t* block = static_cast<uint8_t*>(BL_GETMEM(total));
    if (!block) {
        BL_FREEMEM(data);
        return -1;
    }
    std::memset(block, 0, NET_FILEHEADER_SIZE);
    std::strncpy(reinterpret_cast<char*>(block), fileName, NET_FILENAME_SIZE - 1);
    PutU32(block + 128, NET_FILEHEADER_SIZE);
    PutU32(block + 132, size);
    if (size) std::memcpy(block + NET_FILEHEADER_SIZE, data, size);
    BL_FREEMEM(data);
    int16_t rc = KRNL_SendMessage(driver, from, to, NET_MSGTYPE_FILE, block, total);
    BL_FREEMEM(block);
    if (rc == 0) NETLOG_PROGRESS(driver, "FILE SENT: %.127s", fileName);
    return rc;
}

int16_t KRNL_SendGroupData(NET_DRIVER* driver, uint32_t from, uint32_t groupId, const void* data, uint32_t length) {
    if (length > NET_MAX_PAYLOAD - 4) return -1;
    uint8_t* block = static_cast<uint8_t*>(BL_GETMEM(4 + length));
    if (!block) return -1;
    PutU32(block, groupId);
    if (length) std::memcpy(block + 4, data, length);
    int16_t rc = KRNL_SendMessage(driver, from, NET_ID_SERVER, NET_MSGTYPE_GROUPDATA, block, 4 + length);
    BL_FREEMEM(block);
    return rc;
}

// ---- callback invokers ------------------------------------------------------------------------

#define USER_NOTIFY(fn, slot)                                   \
    void fn(NET_DRIVER* driver, NET_USER* user) {               \
        uint32_t id = UserId(user);                             \
        if (id != NET_ID_NONE && Api(driver)) Api(driver)->slot(id); \
    }
USER_NOTIFY(KRNL_NotifySrvLogon, SRV_UserLoggedIN)
USER_NOTIFY(KRNL_NotifySrvLogoff, SRV_UserLoggedOut)
USER_NOTIFY(KRNL_NotifySrvLost, SRV_ConntectionLost)
USER_NOTIFY(KRNL_NotifySrvClosed, SRV_ConnectionClosed)
USER_NOTIFY(KRNL_NotifyCliLogon, CLI_UserLoggedIN)
USER_NOTIFY(KRNL_NotifyCliLogoff, CLI_LogoffAccepted)
USER_NOTIFY(KRNL_NotifyCliLost, CLI_ConnectionLost)
USER_NOTIFY(KRNL_NotifyCliClosed, CLI_ConnectionClosed)
#undef USER_NOTIFY

bool KRNL_IdIsPlace(NET_DRIVER* driver, uint32_t id) { return !Api(driver) || Api(driver)->SRV_IdIsPlace(id); }

bool KRNL_UserInGame(NET_DRIVER* driver, NET_USER* user) {
    uint32_t id = UserId(user);
    if (id == NET_ID_NONE) return false;
    return !Api(driver) || Api(driver)->SRV_UserInGame(id);
}

void KRNL_NotifySrvData(NET_DRIVER* driver, uint32_t to, uint32_t from, const uint8_t* data, uint32_t length) {
    if (Api(driver)) Api(driver)->SRV_DataReceived(to, from, data, length);
}

void KRNL_NotifyCliData(NET_DRIVER* driver, uint32_t to, uint32_t from, const uint8_t* data, uint32_t length) {
    if (Api(driver)) Api(driver)->CLI_DataReceived(to, from, data, length);
}

void KRNL_NotifyCliGroupData(NET_DRIVER* driver, uint32_t to, uint32_t from, uint32_t groupId, const uint8_t* data,
                             uint32_t length) {
    if (Api(driver)) Api(driver)->CLI_GroupDataReceived(to, from, groupId, data, length);
}
