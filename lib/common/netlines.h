#pragma once
// Log lines caused by one peer, summarised: a peer that sends thousands of messages (or opens
// thousands of connections) a second would otherwise write a line per message. The first line of
// a kind from a peer in a second is written as it is; the others of that second are counted and
// written as one line with the count once the second is over (at the next such line or the next
// flush). Any thread: the table has a lock of its own.
//
//   NETLINES_Write(&GameLog, LOG_DEBUG, from, "SRV_DataReceived");
//   NETLINES_WriteKind(&driver->netLog, LOG_INFO, 16, address, "- LOGIN", line);
//   NETLINES_Flush();                      // every tick: writes the counts of seconds that ended
#include <cstdint>

struct LOGSYS;

enum : uint32_t {
    NETLINES_PERIOD_MS = 1000,
    NETLINES_SLOTS = 64,   // kinds and peers counted at once; the oldest is written out for a new one
};

// Writes the line (at most 200 characters) for the peer, or counts it (see above). The log is
// named by its variable (null: the default log), so a log made anew meanwhile gets the count.
void NETLINES_Write(LOGSYS* const* log, uint32_t level, uint32_t peer, const char* line);
// The same for a line of a log category (LOG_WriteCategory) about a peer known by its address
// (a.b.c.d as one word): lines of one kind (at most 63 characters) count together whatever the
// rest of their text, and the count names the address.
void NETLINES_WriteKind(LOGSYS* const* log, uint32_t level, uint32_t category, uint32_t address, const char* kind,
                        const char* line);
// Writes the counts of the periods that are over (all of them with force) and forgets them.
void NETLINES_Flush(bool force = false);
// Writes the counts of the log's lines and forgets them: before the log goes.
void NETLINES_Forget(LOGSYS* const* log);
