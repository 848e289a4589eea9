#pragma once
// Log lines caused by one peer, summarised: a peer that sends thousands of messages a second
// would otherwise write a line per message. The first line of a kind from a peer in a second is
// written as it is; the others of that second are counted and written as one line with the count
// once the second is over (at the next such line or the next flush). Game thread only.
//
//   NETLINES_Write(&GameLog, LOG_DEBUG, from, "SRV_DataReceived");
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
// Writes the counts of the periods that are over (all of them with force) and forgets them.
void NETLINES_Flush(bool force = false);
