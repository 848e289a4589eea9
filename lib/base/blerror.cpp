/*
 * Composes base-layer error messages from numbered words and sends them to the console, the
 * message file and a callback. A Send call enters Compose, which builds the text under the
 * process-wide re-entrant lock. The text is the level prefix, the calling thread's pending
 * location, the words and, on request, the thread's data text. Output then writes it, clears the
 * pending texts and finally runs the callback and, for fatal levels, the exit hook. A per-thread
 * depth counter lets the file output report its own failures without endless recursion.
 */
#include "blerror.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "blfile.h"
#include "blmem.h"
#include "kernel.h"

namespace {

// Callers name rows by index, so inserting or reordering a word changes every message that names a
// later row; for example rows 14, 15, 29, 24 read "Memory handle not found".
const char* const kWords[BLERR_WORDS] = {
    "???", "open", "close", "alloc", "lock", "fill", "seek", "append", "read", "write",
    "get", "put", "check", "file", "memory", "handle", "parameter", "object", "checksum", "block",
    "missing", "failed", "enough", "possible", "found", "unexpected", "range", "can not", "free", "not",
    "no", "out of", "left", "corrupt", "error", "DOS", "size", "wrong", "library", "module",
    "system", "path", "valid", "access", "load", "save", "initilized", "offset", "pack", "depack",
    "copy", "delete", "buffer", "option", "directory", "clear", "is", "data", "mode", "new",
    "old", "format", "insert", "search", "max", "min", "stack", "name", "move", "replace",
    "sort", "syntax", "set", "count", "in", "use", "function", "list", "queue", "complete",
    "driver", "input", "output", "availble", "already", "address", "table", "for", "screen", "display",
    "status", "array", "bit", "byte", "text", "map", "image", "gfx", "sound", "music",
    "stream", "",
};

// Ordered as the level bits 1, 2, 4, 8 and 16, so a level's bit position selects its prefix.
const char* const kPrefixes[] = {"! FAILURE:", "! CRITICAL:", "ERROR:", "WARNING:", "INFO:"};
const int kPrefixCount = sizeof(kPrefixes) / sizeof(kPrefixes[0]);

// Used for fatal levels when no exit hook is set; it ends the process with the code Output passes,
// -1.
int DefaultExit(int code) { std::exit(code); }

// Composing and output are serialised; the lock is re-entrant because an output step (opening the
// message file) can itself report an error.
std::recursive_mutex g_lock;
// Process-wide copy of the last composed message, filled in Compose and emptied by Output.
char g_message[BLERR_BUFSIZE];
// Replaced only through BL_SetErrorFileName, which keeps the name within these 16 bytes including
// the terminator.
char g_fileName[16] = "MSG.LOG";
// Set after the first write attempt, so the banner is written once per process even when that
// write failed.
bool g_headerWritten = false;

// Defaults: all five levels shown (0x1F), console output only, and only BLERR_FAILURE (bit 1) ends
// the process.
std::atomic<uint32_t> g_levelMask{0x1F};
std::atomic<uint32_t> g_outputs{BLERR_OUT_CONSOLE};
std::atomic<uint32_t> g_fatalMask{1};
std::atomic<BL_EXITHOOK> g_exitHook{nullptr};
std::atomic<BL_ERRORCALLBACK> g_callback{nullptr};

// What a caller prepares before its message belongs to its own thread.
thread_local char t_location[BLERR_BUFSIZE];
// Set by BL_SetErrorLocation and consumed by the next composed message, so a location applies to
// one message only.
thread_local bool t_locationPending = false;
thread_local char t_data[BLERR_BUFSIZE];
// Nesting depth of reporting in this thread: 1 for a top-level message, higher while a message is
// raised from inside another one's output.
thread_local int t_depth = 0;

const char* PrefixOf(uint16_t level) {
    int bit = BL_LowestBit16(level);
    // A bit position beyond the five entries falls back to the last prefix, "INFO:", so an unknown
    // level is still printed.
    return kPrefixes[bit < kPrefixCount ? bit : kPrefixCount - 1];
}

// Bounded append.
void Append(char* buffer, size_t size, const char* text) {
    // A full buffer is left unchanged; otherwise the text is cut to the room left, e.g. with size
    // 256 and 250 characters used, 5 of a 10-character text are copied.
    size_t used = std::strlen(buffer);
    if (used + 1 >= size) return;
    size_t n = std::strlen(text);
    if (n > size - 1 - used) n = size - 1 - used;
    std::memcpy(buffer + used, text, n);
    buffer[used + n] = '\0';
}

// Writes the composed message (under the lock) to the console and the file; the callback and the
// exit hook are called after the lock is given back, so that a callback that logs cannot deadlock
// against a log that reports a file error.
int Output(uint16_t level, const char* text) {
    // A filtered level returns 0 before anything is written, and the thread's data text is not
    // cleared then.
    if ((level & g_levelMask.load()) == 0) return 0;
    uint32_t outputs = g_outputs.load();
    int result = level;
    // The callback later reads this local copy, after the lock has been given back.
    char copy[BLERR_BUFSIZE];
    {
        std::lock_guard<std::recursive_mutex> lock(g_lock);
        std::snprintf(copy, sizeof copy, "%s", text);
        if (outputs & BLERR_OUT_CONSOLE) {
            plat::ConsoleWrite(copy);
            plat::ConsoleWrite("\n", 1);
        }
        // A message raised while writing the file goes to the other outputs only.
        if ((outputs & BLERR_OUT_FILE) && t_depth == 1) {
            // The file is opened and closed for every message, so no table handle stays taken
            // between messages.
            int16_t f = BL_OpenFile(g_fileName, BL_MODE_APPEND);
            if (f < 0) {
                g_message[0] = '\0';
                t_data[0] = '\0';
                t_location[0] = '\0';
                // An unopenable file ends the call with -1; the callback and the exit hook are
                // skipped, so a fatal level does not exit in this case.
                return -1;
            }
            bool ok = true;
            if (!g_headerWritten) {
                static const char kHeader[] = "-------------------\r Start of log file \r-------------------\r";
                ok = BL_WriteFile(f, kHeader, sizeof kHeader - 1) == 0;
                g_headerWritten = true;
            }
            ok = ok && BL_WriteFile(f, copy, static_cast<uint32_t>(std::strlen(copy))) == 0;
            ok = ok && BL_WriteFile(f, "\r", 1) == 0;
            BL_CloseFile(f);
            (void)ok;
        }
        g_message[0] = '\0';
        t_data[0] = '\0';
        t_location[0] = '\0';
    }
    if (outputs & BLERR_OUT_CALLBACK) {
        BL_ERRORCALLBACK cb = g_callback.load();
        if (cb) cb(copy);
    }
    // With the default exit a fatal level never returns to the caller; with a hook installed, the
    // hook's result is returned instead of the level.
    if (level & g_fatalMask.load()) {
        BL_EXITHOOK hook = g_exitHook.load();
        return (hook ? hook : DefaultExit)(-1);
    }
    return result;
}

int Compose(uint16_t level, int count, va_list args, bool withData, const char* function) {
    // The guard raises the depth for the whole call, Output included, and lowers it on every
    // return path.
    struct DepthGuard {
        DepthGuard() { ++t_depth; }
        ~DepthGuard() { --t_depth; }
    } guard;
    if (t_depth > 3) return 0;  // an error while reporting an error while reporting an error
    // Any count outside 1..8 is reported as an ERROR-level message naming the entry function, and
    // no word is read.
    if (count < 1 || count > 8) {
        char text[96];
        std::snprintf(text, sizeof text, "ERROR: BLERROR, %s: Wrong argument count.", function);
        return Output(BLERR_ERROR, text);
    }
    char message[BLERR_BUFSIZE];
    {
        std::lock_guard<std::recursive_mutex> lock(g_lock);
        message[0] = '\0';
        Append(message, sizeof message, PrefixOf(level));
        if (t_locationPending) {
            Append(message, sizeof message, t_location);
            t_locationPending = false;
        }
        // total sums the word lengths without blanks; once it passes 254, the word that crossed it
        // and every later word are dropped.
        int total = 0;
        for (int k = 0; k < count; ++k) {
            const char* word = BL_ErrorWord(va_arg(args, int));
            total += static_cast<int>(std::strlen(word));
            if (total > 254) break;
            char w[24];
            std::snprintf(w, sizeof w, " %s", word);
            // The first word starts upper-case and later ones lower-case, so rows 27, 3 give "Can
            // not alloc"; only the first letter changes, so "DOS" after the first word becomes
            // "dOS".
            if (w[1] >= 'a' && w[1] <= 'z' && k == 0) w[1] = static_cast<char>(w[1] - 'a' + 'A');
            if (w[1] >= 'A' && w[1] <= 'Z' && k > 0) w[1] = static_cast<char>(w[1] - 'A' + 'a');
            Append(message, sizeof message, w);
        }
        Append(message, sizeof message, ".");
        // The data text is appended even when empty, giving " ()." then.
        if (withData) {
            Append(message, sizeof message, " (");
            Append(message, sizeof message, t_data);
            Append(message, sizeof message, ").");
        }
        std::memcpy(g_message, message, sizeof message);
    }
    return Output(level, message);
}

} // namespace

const char* BL_ErrorWord(int index) { return index >= 0 && index < BLERR_WORDS ? kWords[index] : kWords[0]; }

void BL_SetErrorLocation(const char* area, const char* module, const char* function) {
    // Null parts are skipped, so (kArea, NULL, "OpenFile") yields " BASELIB IO OpenFile :"; the
    // text is bounded to BLERR_BUFSIZE.
    t_location[0] = '\0';
    for (const char* part : {area, module, function}) {
        if (!part) continue;
        Append(t_location, sizeof t_location, " ");
        Append(t_location, sizeof t_location, part);
    }
    Append(t_location, sizeof t_location, " :");
    t_locationPending = true;
}

void BL_SetErrorData(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Longer results are cut to 255 characters plus the terminator.
    std::vsnprintf(t_data, sizeof t_data, format, args);
    va_end(args);
}

char* BL_GetErrorDataBuffer() { return t_data; }

int SendBasicErrorMsg(uint16_t level, int count, ...) {
    va_list args;
    va_start(args, count);
    int r = Compose(level, count, args, false, "SendBasicErrorMsg");
    va_end(args);
    return r;
}

int SendDataErrorMsg(uint16_t level, int count, ...) {
    va_list args;
    va_start(args, count);
    int r = Compose(level, count, args, true, "SendDataErrorMsg");
    va_end(args);
    return r;
}

// Skips Compose, so no location or words are added; the depth is raised by hand so that Output
// treats it as a top-level message and writes the file.
int SendNumErrorMsg(int number) {
    char text[48];
    std::snprintf(text, sizeof text, "%s %d.", PrefixOf(BLERR_ERROR), number);
    ++t_depth;
    int r = Output(BLERR_ERROR, text);
    --t_depth;
    return r;
}

void BL_SetErrorCallback(BL_ERRORCALLBACK callback) { g_callback.store(callback); }
void BL_SetErrorOutput(uint32_t outputs) { g_outputs.store(outputs); }
void BL_SetErrorLevelMask(uint32_t mask) { g_levelMask.store(mask); }
void BL_SetFatalMask(uint32_t mask) { g_fatalMask.store(mask); }
void BL_SetExitHook(BL_EXITHOOK hook) { g_exitHook.store(hook); }

int16_t BL_SetErrorFileName(const char* name) {
    // Null and names of 16 or more characters are refused; the name changes under the lock, so it
    // never changes while Output opens the file.
    if (!name || std::strlen(name) >= sizeof g_fileName) return -1;
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    std::snprintf(g_fileName, sizeof g_fileName, "%s", name);
    return 0;
}

// ---- text routines ------------------------------------------------------------------------------

int32_t BL_FindByte(const void* buffer, uint8_t byte, int32_t length) {
    // A null buffer or a negative length gives -1, as does length 0, since nothing is searched.
    if (!buffer || length < 0) return -1;
    const void* hit = std::memchr(buffer, byte, static_cast<size_t>(length));
    return hit ? static_cast<int32_t>(static_cast<const uint8_t*>(hit) - static_cast<const uint8_t*>(buffer)) : -1;
}

const uint8_t* BL_GetDelimitedField(const void* buffer, int32_t length, uint8_t opening, uint8_t closing,
                                    int32_t* fieldLength) {
    if (fieldLength) *fieldLength = -1;
    // For "a[bc]d" with '[' and ']', the field starts at 'b' and ']' is searched in the 4 bytes
    // after '[', giving length 2.
    int32_t start = BL_FindByte(buffer, opening, length);
    if (start < 0) return nullptr;
    const uint8_t* field = static_cast<const uint8_t*>(buffer) + start + 1;
    if (fieldLength) *fieldLength = BL_FindByte(field, closing, length - start - 1);
    return field;
}

char* BL_NumToText(int32_t value, char* buffer, int width, uint32_t flags) {
    if (!buffer) return buffer;
    if (width < 1 || width > 10) width = 10;
    // The magnitude is taken in 64 bits so that INT32_MIN negates without overflow; no sign is
    // written.
    uint64_t v = value < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(value)) : static_cast<uint64_t>(value);
    char digits[12];
    int n = 0;
    // Digits come lowest first and at most `width` of them, so 123456 at width 3 gives "456".
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v && n < width);
    int pos = 0;
    // Padding only with BL_NUM_PAD: 42 at width 5 gives "00042", or "   42" with BL_NUM_BLANKS.
    if (flags & BL_NUM_PAD) {
        for (int k = n; k < width; ++k) buffer[pos++] = (flags & BL_NUM_BLANKS) ? ' ' : '0';
    }
    while (n > 0) buffer[pos++] = digits[--n];
    buffer[pos] = '\0';
    return buffer;
}
