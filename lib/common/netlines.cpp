/*
 * Summarises repeated log lines in a table of NETLINES_SLOTS slots under one mutex. Each slot
 * remembers a log variable, level, category, peer and kind, plus the first line of its current
 * period. Write counts a repeat within the period. Once the period is over, Write writes the
 * previous count and then the new line. A new combination takes a free slot, or else the oldest
 * one. Flush and Forget write pending counts and free their slots. All writing to the logs happens
 * while the table's lock is held.
 */
#include "netlines.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "logsys.h"
#include "ptime.h"

namespace {

struct Slot {
    bool used = false;
    bool address = false;    // the peer is an address (NETLINES_WriteKind)
    // The variable holding the log, compared by its address and read only when a line is written.
    LOGSYS* const* log = nullptr;
    uint32_t level = 0;
    uint32_t category = 0;
    uint32_t peer = 0;
    uint32_t since = 0;      // when the period began (its first line was written)
    uint32_t counted = 0;    // lines of the period not written
    char kind[64] = {};
    // 200 characters and the terminator; longer lines are cut.
    char line[201] = {};
};

std::mutex g_lock;
Slot g_slots[NETLINES_SLOTS];

// A null variable means the default log.
LOGSYS* Log(LOGSYS* const* where) { return where ? *where : nullptr; }

void Put(const Slot& s, const char* text)
{
    // Lines are passed as "%s" arguments, so their text is never taken as a format.
    if (s.address) LOG_WriteCategory(Log(s.log), s.level, s.category, "%s", text);
    else LOG_Write(Log(s.log), s.level, "%s", text);
}

void WriteCount(Slot& s)
{
    if (s.counted > 0) {
        char peer[24], text[300];
        // The top byte comes first, so 0xC0A80001 prints as 192.168.0.1.
        if (s.address)
            std::snprintf(peer, sizeof peer, "%u.%u.%u.%u", s.peer >> 24, (s.peer >> 16) & 255u, (s.peer >> 8) & 255u,
                          s.peer & 255u);
        else
            std::snprintf(peer, sizeof peer, "%lu", static_cast<unsigned long>(s.peer));
        // The count line repeats the period's first line and is cut at 299 characters.
        std::snprintf(text, sizeof text, "%s (%lu more from %s in %lu ms)", s.line,
                      static_cast<unsigned long>(s.counted), peer, static_cast<unsigned long>(NETLINES_PERIOD_MS));
        Put(s, text);
    }
    s.counted = 0;
}

// The unsigned difference stays right across a wrap of the tick count.
bool Over(const Slot& s, uint32_t now) { return now - s.since >= NETLINES_PERIOD_MS; }

void Write(LOGSYS* const* log, uint32_t level, uint32_t category, bool address, uint32_t peer, const char* kind,
           const char* line)
{
    if (!line || !kind) return;
    std::lock_guard<std::mutex> hold(g_lock);
    const uint32_t now = plat::GetTickCount();
    Slot* free = nullptr;
    Slot* oldest = nullptr;
    for (Slot& s : g_slots) {
        if (!s.used) {
            if (!free) free = &s;
            continue;
        }
        // Kinds are compared over at most 63 characters, as much as a slot keeps. For
        // NETLINES_Write the kind is the line itself, so lines that agree in their first 63
        // characters count together.
        if (s.log == log && s.level == level && s.category == category && s.address == address && s.peer == peer &&
            std::strncmp(s.kind, kind, sizeof s.kind - 1) == 0) {
            if (!Over(s, now)) {
                ++s.counted;
                return;
            }
            // A new period: the count of the last one, then this line as it is.
            WriteCount(s);
            s.since = now;
            std::snprintf(s.line, sizeof s.line, "%s", line);
            Put(s, s.line);
            return;
        }
        // The oldest is the slot whose period began longest ago.
        if (!oldest || now - s.since > now - oldest->since) oldest = &s;
    }
    Slot* s = free;
    if (!s) {
        // Every slot in use: the oldest gives its count now and makes room.
        WriteCount(*oldest);
        s = oldest;
    }
    s->used = true;
    s->address = address;
    s->log = log;
    s->level = level;
    s->category = category;
    s->peer = peer;
    s->since = now;
    s->counted = 0;
    std::snprintf(s->kind, sizeof s->kind, "%s", kind);
    std::snprintf(s->line, sizeof s->line, "%s", line);
    Put(*s, s->line);
}

}  // namespace

void NETLINES_Write(LOGSYS* const* log, uint32_t level, uint32_t peer, const char* line)
{
    Write(log, level, 0, false, peer, line, line);
}

void NETLINES_WriteKind(LOGSYS* const* log, uint32_t level, uint32_t category, uint32_t address, const char* kind,
                        const char* line)
{
    Write(log, level, category, true, address, kind, line);
}

void NETLINES_Flush(bool force)
{
    std::lock_guard<std::mutex> hold(g_lock);
    const uint32_t now = plat::GetTickCount();
    for (Slot& s : g_slots) {
        // Without force only periods that are over are written out and freed.
        if (!s.used || (!force && !Over(s, now))) continue;
        WriteCount(s);
        s.used = false;
    }
}

void NETLINES_Forget(LOGSYS* const* log)
{
    std::lock_guard<std::mutex> hold(g_lock);
    for (Slot& s : g_slots) {
        if (!s.used || s.log != log) continue;
        WriteCount(s);
        s.used = false;
    }
}
