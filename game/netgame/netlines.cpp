#include "netlines.h"

#include <cstdio>
#include <cstring>

#include "logsys.h"
#include "ptime.h"

namespace {

struct Slot {
    bool used = false;
    LOGSYS* const* log = nullptr;
    uint32_t level = 0;
    uint32_t peer = 0;
    uint32_t since = 0;      // when the period began (its first line was written)
    uint32_t counted = 0;    // lines of the period not written
    char line[201] = {};
};

Slot g_slots[NETLINES_SLOTS];

LOGSYS* Log(LOGSYS* const* where) { return where ? *where : nullptr; }

void WriteCount(Slot& s)
{
    if (s.counted > 0)
        LOG_Write(Log(s.log), s.level, "%s (%lu more from %lu in %lu ms)", s.line, static_cast<unsigned long>(s.counted),
                  static_cast<unsigned long>(s.peer), static_cast<unsigned long>(NETLINES_PERIOD_MS));
    s.counted = 0;
}

bool Over(const Slot& s, uint32_t now) { return now - s.since >= NETLINES_PERIOD_MS; }

}  // namespace

void NETLINES_Write(LOGSYS* const* log, uint32_t level, uint32_t peer, const char* line)
{
    if (!line) return;
    const uint32_t now = plat::GetTickCount();
    Slot* free = nullptr;
    Slot* oldest = nullptr;
    for (Slot& s : g_slots) {
        if (!s.used) {
            if (!free) free = &s;
            continue;
        }
        if (s.log == log && s.level == level && s.peer == peer && std::strncmp(s.line, line, sizeof s.line - 1) == 0) {
            if (!Over(s, now)) {
                ++s.counted;
                return;
            }
            // A new period: the count of the last one, then this line as it is.
            WriteCount(s);
            s.since = now;
            LOG_Write(Log(log), level, "%s", s.line);
            return;
        }
        if (!oldest || now - s.since > now - oldest->since) oldest = &s;
    }
    Slot* s = free;
    if (!s) {
        // Every slot in use: the oldest gives its count now and makes room.
        WriteCount(*oldest);
        s = oldest;
    }
    s->used = true;
    s->log = log;
    s->level = level;
    s->peer = peer;
    s->since = now;
    s->counted = 0;
    std::snprintf(s->line, sizeof s->line, "%s", line);
    LOG_Write(Log(log), level, "%s", s->line);
}

void NETLINES_Flush(bool force)
{
    const uint32_t now = plat::GetTickCount();
    for (Slot& s : g_slots) {
        if (!s.used || (!force && !Over(s, now))) continue;
        WriteCount(s);
        s.used = false;
    }
}
