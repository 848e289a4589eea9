#pragma once
// The kernel's messages, logon and logoff: how one received packet or local notice is handled on
// the server and on a client, the alive messages, the logon and dead-connection checks, routing to
// one user or to all, files and group data, and the user log. Everything here runs on the game
// thread (KRNL_Step takes the envelopes from the read queue and dispatches the timed callbacks).
//
// Everything a packet carries is outside input: a packet is handled only when its sender is the id
// its connection was given, before logon a connection may send only its logon request, and the
// driver's own notices are refused when they come over the wire.
#include <cstdint>

#include "netdrv.h"

enum : uint32_t {
    NET_ID_SERVER = 0xEFFFFFCCu,
    NET_USR_ALL = 0xEFFFFFDDu,
};

// Kernel message types.
enum : uint32_t {
    NET_MSGTYPE_TIMESYNC = 1,
    NET_MSGTYPE_CUSTOMDATA = 2,
    NET_MSGTYPE_LOGMEON = 3,
    NET_MSGTYPE_LOGMEOFF = 4,
    NET_MSGTYPE_LOGONACCEPTED = 5,
    NET_MSGTYPE_LOGOFFACCEPTED = 6,
    NET_MSGTYPE_USRREMOVE = 8,     // local notice
    NET_MSGTYPE_NEWCONNECTION = 9, // local notice
    NET_MSGTYPE_STAYINGALIVE = 11,
    NET_MSGTYPE_FILE = 12,
    NET_MSGTYPE_GROUPDATA = 14,
};

enum : uint32_t {
    NET_LOGON_SIZE = 52,
    NET_FILEHEADER_SIZE = 136,
    NET_FILENAME_SIZE = 128,
};

struct KRNL_CALLBACK_PARAM {
    NET_DRIVER* driver;
    usrlst* users;
    NET_USER* user;
    uint32_t serial;
};

// One envelope: checks it and hands it to its handler. The caller frees the envelope. 0 or -1.
int16_t KRNL_HandleMessage(NET_DRIVER* driver, NET_ENVELOPE* envelope);
// One step of the game thread's network work: handles (and frees) up to maxEnvelopes envelopes of
// the read queue, then dispatches the due timed callbacks with the driver's callback type.
// Returns the number of envelopes handled.
int32_t KRNL_Step(NET_DRIVER* driver, int32_t maxEnvelopes);

NET_USER* SendLogonRequest(NET_DRIVER* driver, const char* name, const char* field, uint16_t port, uint8_t a,
                           uint8_t b, uint8_t c, uint8_t d);
int16_t SendLogoffRequest(NET_DRIVER* driver, NET_USER* user);
int16_t KRNL_LogClientOn(NET_DRIVER* driver, NET_ENVELOPE* envelope);
int16_t KRNL_LogClientOff(NET_DRIVER* driver, NET_ENVELOPE* envelope);
int16_t ServerAcceptedLOGON(NET_DRIVER* driver, NET_ENVELOPE* envelope);
int16_t ServerAcceptedLOGOFF(NET_DRIVER* driver, NET_ENVELOPE* envelope);
int16_t KRNL_InitUser(NET_DRIVER* driver, NET_CONNECTION* connection);
int16_t KRNL_RemoveUser(NET_DRIVER* driver, NET_USER* user);
int16_t KRNL_ConnectionLost(NET_DRIVER* driver, NET_USER* user);
int16_t KRNL_SendUsrRemoveMessage(NET_DRIVER* driver, NET_USER* user);
int16_t KRNL_ScheduleLogonCheck(NET_DRIVER* driver, NET_USER* user, uint32_t delayMs);
// Makes room for the logon of the user (server). Of the logged-on users that the application does
// not count as its own: while NETUSR_MAX_IDLE_PER_ADDRESS of them are from the user's address, its
// own one idle longest gives way; when the id the logon would get is no place
// (NETAPI::SRV_IdIsPlace), a user on its way out (its removal queued, or logged off) that holds a
// place goes at once, else one that holds a lower place gives way; while there are
// NETUSR_MAX_IDLE of them, or no id is free, one of them gives way. Whoever gives way is of the
// address that holds the most such users, and the one idle longest of it; a user in its join
// window (NETUSR_JOIN_WINDOW, given once per address and period, NETUSR_JOIN_PERIOD), one within
// its wait for its first request (NETUSR_REQUEST_WAIT, given while its address left no station
// without a request in the period) and one whose request waits for its answer give way to a
// logon from another address only when their own holds at least two more, and
// nobody gives way before its logon answer has left: then the new logon gets an id that is no
// place. Returns the number that gave way, or -1 (nobody gave way) when no id can be had.
int32_t KRNL_MakeRoomForLogon(NET_DRIVER* driver, NET_USER* user);
// The logged-on user that the application does not count as its own, not in its join window and
// not waiting for its first request or its answer, that gives way when the user table is full: of
// the address that holds the most such users, the one idle longest; NULL when there is none.
NET_USER* KRNL_IdleToGiveWay(NET_DRIVER* driver);
// A station that was given the wait for its first request (NETUSR_REQUEST_WAIT) goes from a place
// before its first request was handled (it left, logged off or, its wait over, was pushed out):
// its address gets no such wait until a period (NETUSR_JOIN_PERIOD) has passed since the last of
// its stations did so. One given no wait (from an address not noted) had no time to ask, and one
// told it has no place had nothing to ask for.
void KRNL_NoteLeftUnheard(NET_DRIVER* driver, NET_USER* user);

int16_t SendSingleMessage(NET_DRIVER* driver, uint32_t from, uint32_t to, NET_USER* user, uint32_t type,
                          uint8_t* payload, uint32_t length);
int16_t KRNL_SendToAll(NET_DRIVER* driver, uint32_t from, uint32_t type, const void* payload, uint32_t length);
int16_t KRNL_SendMessage(NET_DRIVER* driver, uint32_t from, uint32_t to, uint32_t type, const void* payload,
                         uint32_t length);
int16_t KRNL_SendFile(NET_DRIVER* driver, const char* fileName, uint32_t from, uint32_t to);
int16_t KRNL_SendGroupData(NET_DRIVER* driver, uint32_t from, uint32_t groupId, const void* data, uint32_t length);

KRNL_CALLBACK_PARAM* KRNL_AllocCallbackParam(NET_DRIVER* driver, NET_USER* user);
int32_t KRNL_LogonCheck(void* param);
// Removes a connection without logon that has sent part of a logon request and no more.
int32_t KRNL_PartialLogonCheck(void* param);
int32_t SendAliveMessage(void* param);
int32_t KRNL_PTR_CheckDeadConnections(void* param);
int32_t KRNL_PTR_LogStatistics(void* param);
// The user log's statistics line.
void KRNL_LogStatistics(NET_DRIVER* driver);

// The callback invokers.
void KRNL_NotifySrvLogon(NET_DRIVER* driver, NET_USER* user);
void KRNL_NotifySrvLogoff(NET_DRIVER* driver, NET_USER* user);
void KRNL_NotifySrvLost(NET_DRIVER* driver, NET_USER* user);
void KRNL_NotifySrvClosed(NET_DRIVER* driver, NET_USER* user);
// Whether the application counts the logged-on user as its own (NETAPI::SRV_UserInGame); a user
// without an id is not.
bool KRNL_UserInGame(NET_DRIVER* driver, NET_USER* user);
// Whether the application counts the id as a place (NETAPI::SRV_IdIsPlace).
bool KRNL_IdIsPlace(NET_DRIVER* driver, uint32_t id);
void KRNL_NotifySrvData(NET_DRIVER* driver, uint32_t to, uint32_t from, const uint8_t* data, uint32_t length);
void KRNL_NotifyCliLogon(NET_DRIVER* driver, NET_USER* user);
void KRNL_NotifyCliLogoff(NET_DRIVER* driver, NET_USER* user);
void KRNL_NotifyCliLost(NET_DRIVER* driver, NET_USER* user);
void KRNL_NotifyCliClosed(NET_DRIVER* driver, NET_USER* user);
void KRNL_NotifyCliData(NET_DRIVER* driver, uint32_t to, uint32_t from, const uint8_t* data, uint32_t length);
void KRNL_NotifyCliGroupData(NET_DRIVER* driver, uint32_t to, uint32_t from, uint32_t groupId, const uint8_t* data,
                             uint32_t length);
