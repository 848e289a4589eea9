/*
 * Writes log lines for LOGSYS objects. The public writers resolve a NULL log to the process-wide
 * default and format printf-style text, into a stack buffer or a heap buffer when it is longer.
 * WriteText then takes the log's mutex, and WriteLine filters by the level and category masks,
 * builds the prefix in the log's own buffers and sends the line to the console, the file and the
 * callbacks. The default pointer and the two process switches are atomics read without any log's
 * lock. LOG_Destroy unhooks a log from the default before freeing it.
 */
#include "logsys.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "blfile.h"
#include "blmem.h"
#include "kernel.h"

namespace {

// Indexed by the lowest set bit of the level; any bit from 7 up falls back to the last entry, so
// level 128 gets ": ".
const char* const kLevelTexts[] = {"**DEBUG: ", "MESSAGE: ", "INFO: ", "WARNING: ", "! ERROR: ", "! FAILURE: ", ": "};
const int kLevelCount = sizeof(kLevelTexts) / sizeof(kLevelTexts[0]);

// Set by LOG_SetDefault; cleared by LOG_ClearDefault and by LOG_Destroy of that same log.
std::atomic<LOGSYS*> g_default{nullptr};
std::atomic<bool> g_off{false};
// Consulted only in LOG_Create, so logs that already exist keep their file.
std::atomic<bool> g_noFile{false};

const char* LevelText(uint32_t level) {
    // Level 24 (WARNING and ERROR) has lowest bit 3, so its prefix is "WARNING: ".
    int bit = BL_LowestBit32(level);
    return kLevelTexts[bit < kLevelCount ? bit : kLevelCount - 1];
}

// Needs the log's lock, since prefix and timeText are shared per log. NOPREFIX also drops the
// time. Without NOTIME the time is added whether or not LOG_STYLE_TIME is set.
void BuildPrefix(LOGSYS* log, uint32_t level) {
    log->prefix[0] = '\0';
    if (log->style & LOG_STYLE_NOPREFIX) return;
    std::snprintf(log->prefix, sizeof log->prefix, "%s", LevelText(level));
    if (log->style & LOG_STYLE_NOTIME) return;
    DATETIME moment = log->created;
    // CREATIONTIME repeats the creation moment on every line; otherwise the clock is read per
    // line.
    if (!(log->style & LOG_STYLE_CREATIONTIME)) moment.SetNow();
    moment.FormatTime(log->timeText);
    size_t used = std::strlen(log->prefix);
    // Appends "(time) " after the level text, bounded by the space left, so a long time text is
    // cut rather than overrunning the 128 bytes.
    std::snprintf(log->prefix + used, sizeof log->prefix - used, "(%s) ", log->timeText);
}

// Also used on the failure paths of LOG_Create, where fileName may still be null.
void FreeLog(LOGSYS* log) {
    delete[] log->fileName;
    delete log;
}

// One line, under the log's lock.
int16_t WriteLine(LOGSYS* log, uint32_t level, uint32_t category, const char* text) {
    // Level 0 counts as the first level for the mask as for the prefix.
    uint32_t lvl = level ? level : LOG_DEBUG;
    // A filtered or disabled entry returns 0 and produces no output at all, callbacks included.
    if ((log->style & LOG_STYLE_DISABLED) || !(lvl & log->levels) || !(category & log->categories)) return 0;
    int16_t result = 0;
    BuildPrefix(log, lvl);
    size_t prefixLen = std::strlen(log->prefix);
    size_t textLen = std::strlen(text);
    // The console always ends with "\n", whatever line ending the file uses.
    if (log->outputs & LOG_OUT_CONSOLE) {
        plat::ConsoleWrite(log->prefix, prefixLen);
        plat::ConsoleWrite(text, textLen);
        plat::ConsoleWrite("\n", 1);
    }
    if ((log->outputs & LOG_OUT_FILE) && log->file >= 0) {
        // Without CRLF the file gets a bare CR; LOG_Create sets CRLF when neither style is given.
        const char* ending = (log->style & LOG_STYLE_CRLF) ? "\r\n" : "\r";
        size_t endLen = std::strlen(ending);
        size_t total = prefixLen + textLen + endLen;
        char local[1024];
        // The file line is not NUL-terminated. A 9-byte prefix with 2000 bytes of text and CR LF
        // is 2011 bytes, which goes to the heap.
        char* line = total <= sizeof local ? local : static_cast<char*>(std::malloc(total));
        if (line) {
            std::memcpy(line, log->prefix, prefixLen);
            std::memcpy(line + prefixLen, text, textLen);
            std::memcpy(line + prefixLen + textLen, ending, endLen);
            // BL_WriteFile takes a 32-bit length, so a longer line counts as a failed write; any
            // nonzero result from it is also -1.
            if (total > UINT32_MAX || BL_WriteFile(log->file, line, static_cast<uint32_t>(total)) != 0) result = -1;
            if (line != local) std::free(line);
        } else {
            result = -1;
        }
    }
    // Both callbacks get the text without the prefix and run while the log's lock is held; the
    // level callback sees 0 turned into LOG_DEBUG.
    if ((log->outputs & LOG_OUT_CALLBACK) && log->callback) log->callback(text);
    if ((log->outputs & LOG_OUT_CALLBACK) && log->levelCallback) log->levelCallback(lvl, text);
    return result;
}

int16_t WriteText(LOGSYS* log, uint32_t level, uint32_t category, const char* text) {
    LOGSYS* l = LOG_Resolve(log);
    if (!l) return -1;
    if (g_off.load(std::memory_order_acquire)) return 0;
    MUTX_Lock(l->mutex, -1);
    // A NULL text is written as an empty line.
    int16_t r = WriteLine(l, level, category, text ? text : "");
    MUTX_Release(l->mutex);
    return r;
}

} // namespace

LOGSYS* LOG_Create(uint32_t style, uint32_t outputs, const char* fileName) {
    // Without CR or CRLF the file gets CR LF; without a time style the prefix carries no time.
    if (!(style & (LOG_STYLE_CRLF | LOG_STYLE_CR))) style |= LOG_STYLE_CRLF;
    if (!(style & (LOG_STYLE_NOTIME | LOG_STYLE_TIME | LOG_STYLE_CREATIONTIME))) style |= LOG_STYLE_NOTIME;
    if (g_noFile.load(std::memory_order_acquire)) outputs &= ~LOG_OUT_FILE;
    LOGSYS* log = KNEW LOGSYS();
    if (!log) return nullptr;
    // Only LOG_SetDefault sets the default flag.
    log->style = style & ~LOG_STYLE_DEFAULT;
    // All seven level bits.
    log->levels = 127;
    log->categories = 0xFFFFFFFFu;
    log->outputs = outputs;
    log->file = -1;
    log->created.SetNow();
    const char* name = fileName ? fileName : "LOGFILE.TXT";
    size_t n = std::strlen(name) + 1;
    log->fileName = KNEW char[n];
    log->mutex = MUTX_Create(0);
    // Any allocation failure undoes everything and returns NULL.
    if (!log->fileName || !log->mutex) {
        if (log->mutex) MUTX_Delete(log->mutex);
        FreeLog(log);
        return nullptr;
    }
    std::memcpy(log->fileName, name, n);
    if (outputs & LOG_OUT_FILE) {
        // TRUNCATE starts the file anew; otherwise lines are appended. A file that cannot be
        // opened fails the whole creation.
        log->file = BL_OpenFile(log->fileName, (style & LOG_STYLE_TRUNCATE) ? BL_MODE_CREATE : BL_MODE_APPEND);
        if (log->file < 0) {
            MUTX_Delete(log->mutex);
            FreeLog(log);
            return nullptr;
        }
    }
    return log;
}

int16_t LOG_Destroy(LOGSYS* log) {
    if (!log) return -1;
    MUTX_Lock(log->mutex, -1);
    // A destroyed log must not stay reachable as the default.
    LOGSYS* expected = log;
    // Clears the default only when it is this log; another default stays.
    g_default.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    if ((log->outputs & LOG_OUT_FILE) && log->file >= 0) {
        BL_CloseFile(log->file);
        log->file = -1;
    }
    // When the mutex cannot be deleted, -1 is returned and the log is not freed.
    if (MUTX_Delete(log->mutex) != 0) return -1;
    FreeLog(log);
    return 0;
}

void LOG_SetDefault(LOGSYS* log) {
    LOGSYS* old = g_default.exchange(log, std::memory_order_acq_rel);
    // The previous default loses its flag, unless it is being set again.
    if (old && old != log) old->style &= ~LOG_STYLE_DEFAULT;
    if (log) log->style |= LOG_STYLE_DEFAULT;
}

void LOG_ClearDefault() {
    LOGSYS* old = g_default.exchange(nullptr, std::memory_order_acq_rel);
    if (old) old->style &= ~LOG_STYLE_DEFAULT;
}

LOGSYS* LOG_GetDefault() { return g_default.load(std::memory_order_acquire); }

LOGSYS* LOG_Resolve(LOGSYS* log) { return log ? log : g_default.load(std::memory_order_acquire); }

int16_t LOG_WriteCategoryV(LOGSYS* log, uint32_t level, uint32_t category, const char* format, va_list args) {
    LOGSYS* l = LOG_Resolve(log);
    if (!l) return -1;
    if (g_off.load(std::memory_order_acquire)) return 0;
    char local[1024];
    va_list copy;
    va_copy(copy, args);
    // Formats a copy because args is needed again when the text is longer than the buffer. A NULL
    // format yields an empty line, and n is 0, so the second pass never sees NULL.
    int n = std::vsnprintf(local, sizeof local, format ? format : "", copy);
    va_end(copy);
    if (n < 0) return WriteText(l, level, category, "");
    if (static_cast<size_t>(n) < sizeof local) return WriteText(l, level, category, local);
    char* text = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
    // Without memory the first 1023 characters are written.
    if (!text) return WriteText(l, level, category, local);  // cut, but written
    // A 1500-character text gives n = 1500, a 1501-byte buffer and a second formatting pass over
    // the original args.
    std::vsnprintf(text, static_cast<size_t>(n) + 1, format, args);
    int16_t r = WriteText(l, level, category, text);
    std::free(text);
    return r;
}

int16_t LOG_WriteCategory(LOGSYS* log, uint32_t level, uint32_t category, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int16_t r = LOG_WriteCategoryV(log, level, category, format, args);
    va_end(args);
    return r;
}

int16_t LOG_Write(LOGSYS* log, uint32_t level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // All category bits, so only the level filter can drop the entry.
    int16_t r = LOG_WriteCategoryV(log, level, 0xFFFFFFFFu, format, args);
    va_end(args);
    return r;
}

int16_t LOG_WritePlain(LOGSYS* log, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int16_t r = LOG_WriteCategoryV(log, LOG_PLAIN, 0xFFFFFFFFu, format, args);
    va_end(args);
    return r;
}

int16_t LOG_WriteText(LOGSYS* log, uint32_t level, const char* text) { return WriteText(log, level, 0xFFFFFFFFu, text); }

uint32_t LOG_AddLevels(LOGSYS* log, uint32_t bits) {
    LOGSYS* l = LOG_Resolve(log);
    if (!l) return 0;
    MUTX_Lock(l->mutex, -1);
    // Bits are only added; the new mask is returned, or 0 when there is no log.
    uint32_t r = l->levels |= bits;
    MUTX_Release(l->mutex);
    return r;
}

uint32_t LOG_AddCategories(LOGSYS* log, uint32_t bits) {
    LOGSYS* l = LOG_Resolve(log);
    if (!l) return 0;
    MUTX_Lock(l->mutex, -1);
    uint32_t r = l->categories |= bits;
    MUTX_Release(l->mutex);
    return r;
}

void LOG_SetCallback(LOGSYS* log, LOG_CALLBACK callback) {
    LOGSYS* l = LOG_Resolve(log);
    if (!l) return;
    MUTX_Lock(l->mutex, -1);
    l->callback = callback;
    MUTX_Release(l->mutex);
}

void LOG_SetLevelCallback(LOGSYS* log, LOG_LEVEL_CALLBACK callback) {
    LOGSYS* l = LOG_Resolve(log);
    if (!l) return;
    MUTX_Lock(l->mutex, -1);
    l->levelCallback = callback;
    MUTX_Release(l->mutex);
}

// Writes return 0 before taking any lock; a line already inside WriteLine still finishes.
void LOG_Off() { g_off.store(true, std::memory_order_release); }
void LOG_On() { g_off.store(false, std::memory_order_release); }
void LOG_NoFile() { g_noFile.store(true, std::memory_order_release); }
void LOG_FileAllowed() { g_noFile.store(false, std::memory_order_release); }
