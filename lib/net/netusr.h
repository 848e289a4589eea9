#pragma once
// Users and user addresses. Every TCP connection of the kernel is a user: it owns the connection,
// its reader and writer thread and, once logged on, an address entry that gives it an id and a
// name. The user list holds a driver's users; the address system hands out entries and ids.
//
// Lock order: the list's mutex, then a user's mutex. The user's mutex guards its flags and entry.
#include <cstdint>

#include "beid.h"
#include "list.h"
#include "lstcall.h"
#include "mutx.h"
#include "netsock.h"
#include "timing.h"

struct NET_DRIVER;
struct NET_CONDATA;

// User flags.
enum : uint32_t {
    NETUSR_LOGGEDON = 1,        // server side: logged on
    NETUSR_THREADS = 2 | 4 | 8, // both threads run
    NETUSR_CLIENT = 16,         // the client's own connection to the server
    NETUSR_CREATED = 32,
    NETUSR_REMOVING = 64,       // a remove notice is queued
};

// The most connections without logon a server keeps (fewer when its table is smaller), in all and
// from one address. A station logs on within moments of connecting, with one connection at a time;
// a flood of connects must neither fill the table nor hold two threads and their descriptors per
// connection for the whole logon check. Past a bound a connection gives way (see
// NETUSR_FindWaitingToGiveWay): one address cannot push out another's.
enum : int32_t { NETUSR_MAX_WAITING = 64, NETUSR_MAX_WAITING_PER_ADDRESS = 16 };
// A station sends its whole logon request at once (80 bytes, one segment). A connection that has
// sent part of one and no more is given up after this long (milliseconds; the logon check's delay
// when that is shorter); one that has sent nothing waits for the logon check.
enum : uint32_t { NETUSR_PARTIAL_WAIT = 2000 };
// What a connection without logon has shown of itself, in the order in which they give way.
enum : uint8_t {
    NETUSR_WAIT_STRAY = 0,    // sent something other than a logon request (or is being removed)
    NETUSR_WAIT_PARTIAL = 1,  // sent part of a logon request and no more yet
    NETUSR_WAIT_SILENT = 2,   // sent nothing yet
    NETUSR_WAIT_LOGON = 3,    // its whole logon request has arrived: a logon under way
};
// New-connection notices still waiting for the game thread from which on it is behind a flood of
// connects: then a connection that has sent nothing yet is refused at once instead of set up.
enum : int32_t { NETUSR_BEHIND = NETUSR_MAX_WAITING / 2 };
// The most users a server keeps that are logged on but not taking part (the application does not
// count them as its own, NETAPI::SRV_UserInGame), in all and from one address. A station is such
// a user only between its logon and its joining, which it asks for at once; past these bounds the
// one idle longest gives way to a new logon (as it does when it holds a place, NETAPI::SRV_IdIsPlace,
// and the new logon would get none). They keep what idle logons hold (two threads and their
// descriptors each) far below the user table.
enum : int32_t { NETUSR_MAX_IDLE = 32, NETUSR_MAX_IDLE_PER_ADDRESS = 16 };
// A station that has logged on asks to join at once. Until the application has handled its first
// message, and for this long at most (milliseconds; NET_DRIVER::joinWindow holds the value in
// use), others' logons do not push it out: it is pushed out only by a logon from its own address,
// or from an address that holds at least two fewer such users than its own.
enum : uint32_t { NETUSR_JOIN_WINDOW = 5000 };
// The window protects a newcomer once: an address is given one window per period (milliseconds),
// so logging on again does not renew it, and a logon from an address whose window is still
// running gets none. No more than NETUSR_MAX_JOINING stations are in their windows at once, and
// fewer than the places that no player holds (NETAPI::SRV_IdIsPlace, SRV_UserInGame), so that a
// station that gets no window still finds a place held by one not in its window, and any full
// table or bound of idle users has one that may give way. Whatever its window, a station whose
// first request waits in the read queue for its answer uses its place, for the game thread answers
// it as soon as it comes to it: a full table keeps it, and others' logons push it out only as they
// push out one in its window, when its address holds at least two more. The driver remembers
// the windows of the last period for NETUSR_WINDOW_ADDRESSES addresses; past that a logon gets
// no window (an honest station joins within moments of its logon and needs none).
enum : uint32_t { NETUSR_JOIN_PERIOD = 60000 };
// A station asks to join as soon as its logon answer has come. From its logon until its answer
// has left, and then for this long at most (milliseconds; NET_DRIVER::requestWait holds the value
// in use) until its first request has been handled, it keeps its place: while places are contended
// the one that logged on earlier keeps its place and a later one is told it has none. Like a
// window and a waiting request, this is a share by address: others' logons push such a station out
// only when its address holds at least two more idle users than theirs, never its own address's.
// The wait is kept short, the time an answer and a request take on their way and a station's
// moment to send, so that logons that never ask, one after another, cannot hold a place for long
// by it. It is given only to a logon from an address none of whose stations that had the wait went
// from a place (it left, or was pushed out once its wait was over) without a request within the
// last NETUSR_JOIN_PERIOD (KRNL_NoteLeftUnheard), so that an address cannot renew it by logging on
// again; and, while stations are in their join windows, only while
// the place the windows leave out stays out of every wait too. The driver remembers such leaves for
// NETUSR_UNHEARD_ADDRESSES addresses; past that a logon from an address it does not know gets no
// wait either.
enum : uint32_t { NETUSR_REQUEST_WAIT = 100 };
enum : int32_t { NETUSR_UNHEARD_ADDRESSES = 256 };
enum : int32_t { NETUSR_MAX_JOINING = 4, NETUSR_WINDOW_ADDRESSES = 64 };

enum : uint32_t {
    USRADR_SIZE = 48,
    USRADR_NAME = 32,
    USRADR_FIELD = 8,
    NET_ID_NONE = 0xEFFFFFEEu,  // a station not yet logged on
};

// An address entry; inside the logon messages it is written field by field (USRADR_Encode).
struct USRADR {
    uint32_t id;
    char name[USRADR_NAME];     // NUL-terminated, at most 31 characters
    char field[USRADR_FIELD];   // NUL-terminated, at most 7 characters
    uint32_t flags;             // bit 1: in use
};

// The 48 bytes of an entry in a message (little-endian) and back. Decoding never reads past the
// 48 bytes and always leaves both texts terminated within their fields.
void USRADR_Encode(const USRADR& entry, uint8_t out[USRADR_SIZE]);
void USRADR_Decode(const uint8_t in[USRADR_SIZE], USRADR* entry);

struct ADDR_SYSTEM {
    uint32_t idCapacity;
    uint32_t entryCount;
    uint32_t inUse;
    BEID* ids;
    USRADR* table;
};

struct NET_USER {
    uint32_t flags;
    MUTX* mutex;
    NET_CONDATA* reader;
    NET_CONDATA* writer;
    NET_CONNECTION* connection;
    int16_t slot;
    USRADR* adr;
    uint32_t serial;            // unique per user of a driver: tells a user from a later one at the same address
    DATETIME loggedOn;          // server side: when the logon was accepted (whole seconds)
    uint32_t loggedOnTick;      // server side: the same on the tick counter (game thread only)
    bool heard;                 // server side: the application has handled a message of it since
                                // (game thread only)
    bool window;                // server side: its logon was given a join window (game thread only)
    bool waits;                 // server side: its logon was given the wait for its first request
                                // (NETUSR_REQUEST_WAIT; game thread only)
};

struct usrlst {
    MUTX* mutex;
    PL_LIST* list;
    NET_DRIVER* driver;
    ADDR_SYSTEM* addr;
};

// Calls visit(user) for every user in list order, under the list's lock, until visit returns false.
template <class F>
void NETUSR_ForEach(usrlst* users, F visit) {
    MUTX_Lock(users->mutex, -1);
    for (int16_t s = users->list->head; s >= 0;) {
        PL_SLOT* slot = PL_GetSlot(users->list, s);
        if (!slot) break;
        s = slot->next;
        if (!visit(static_cast<NET_USER*>(slot->data))) break;
    }
    MUTX_Release(users->mutex);
}

usrlst* InitUserList(NET_DRIVER* driver, uint32_t n);
int16_t NETUSR_FreeUserList(NET_DRIVER* driver);
// A user for the connection with both threads started paused; NULL (the connection stays the
// caller's) on failure. A full list refuses the user before any thread starts.
NET_USER* InitUser(NET_DRIVER* driver, NET_CONNECTION* connection, uint32_t waitMs);
// Shuts the connection down, stops and joins both threads, then closes the connection and frees
// the user. A thread that does not confirm its exit keeps its record, the connection and the user
// (logged); the user leaves the list either way.
int16_t NETUSR_RemoveUser(NET_DRIVER* driver, NET_USER* user, uint32_t unusedTime);
int16_t NETUSR_RemoveAllUsers(NET_DRIVER* driver, uint32_t unusedTime);
int16_t NETUSR_WaitThreadState(NET_USER* user, uint32_t waitMs, uint32_t bit);
int16_t NETUSR_IsUserInList(NET_DRIVER* driver, const NET_USER* user);
// In the list and still the same user (serial) as when an envelope or parameter named it.
int16_t NETUSR_IsSameUser(NET_DRIVER* driver, const NET_USER* user, uint32_t serial);
int16_t NETUSR_IsActive(NET_USER* user);
NET_USER* NETUSR_FindUserById(NET_DRIVER* driver, uint32_t id);
// The number of users in the list.
int32_t NETUSR_Count(NET_DRIVER* driver);
// 1 when the list has room for another user.
int16_t NETUSR_HasRoom(NET_DRIVER* driver);
// Whether a user is on its way out: its removal is queued, or (server) it has logged off and
// keeps its id only until it is removed. Such a user frees what it holds for anyone who needs it.
bool NETUSR_IsGoing(NET_USER* user);
// The number of users that are not logged on (neither flag 1 nor 16); *fromAddress (when given)
// gets the number of them from the address.
int32_t NETUSR_CountWaiting(NET_DRIVER* driver, const uint8_t address[4] = nullptr, int32_t* fromAddress = nullptr);
// The class (NETUSR_WAIT_*) of what a connection's first bytes show: bytes as far as they have
// arrived, n of them (0 or less: none).
uint8_t NETUSR_ClassifyFirstBytes(const uint8_t* bytes, int n);
// The class of a user that is not logged on: from its reader (what it took from the socket, handed
// on, and what of that still waits in the read queue) and from a look at its socket. Game thread
// only, as below.
uint8_t NETUSR_WaitingClass(NET_DRIVER* driver, NET_USER* user);
// Which connection gives way to an incoming one of the given class from the given address when
// connections without logon are too many: one on its way out (NETUSR_IsGoing) first, for it goes
// anyway; else of the users that are not logged on and the incoming one, the address that holds
// the most gives way; of its entries the worst class first; of a class the incoming one (it holds
// no threads yet), then the oldest; but when the incoming one is silent and its address at its
// own bound, the address's oldest silent one, which has had its chance to send its request, goes
// before it. A logon under way never gives way. (An address at its own bound
// therefore gives way itself: it holds more than any other.) NULL when the incoming one is the
// one to go or nobody can. Game thread only (it looks into the read queue, which only the game
// thread takes from).
NET_USER* NETUSR_FindWaitingToGiveWay(NET_DRIVER* driver, const uint8_t address[4], uint8_t incomingClass);
void NETUSR_RemoveUserCallbacks(call_ctrl* callbacks, NET_USER* user);
int32_t NETUSR_MatchCallbackUser(void* data, void* user);

ADDR_SYSTEM* ADDRInitSystem(uint32_t n, uint32_t m);
int16_t ADDR_FreeSystem(ADDR_SYSTEM* system);
USRADR* ADDR_InsertEntry(ADDR_SYSTEM* system, const char* name, const char* field);
void ADDR_FillEntry(USRADR* entry, const char* name, const char* field, uint32_t id);
int16_t ADDR_RemoveEntry(ADDR_SYSTEM* system, USRADR* entry);
int16_t ADDR_AssignUser(ADDR_SYSTEM* system, NET_USER* user, const char* name, const char* field);
int16_t ADDR_RemoveUserEntry(ADDR_SYSTEM* system, NET_USER* user);
uint32_t ADDR_GetUserId(ADDR_SYSTEM* system, NET_USER* user);
// The id the next entry would get, 0 when none is free.
uint32_t ADDR_LowestFreeId(ADDR_SYSTEM* system);
