#pragma once
// Log objects: one line per entry with a level prefix, to a file, the console and/or a callback.
// One log can be the default, so callers may pass NULL. Lines of one log never interleave.
//
//   LOGSYS* log = LOG_Create(LOG_STYLE_TRUNCATE, LOG_OUT_FILE, "LOGFILE.TXT");
//   LOG_SetDefault(log);
//   LOG_Write(NULL, LOG_ERROR, "FILE_Load: %s", name);   // "! ERROR: FILE_Load: x.bin" CR LF
#include <cstdarg>
#include <cstdint>

#include "mutx.h"
#include "timing.h"

// Levels (single bits; the prefix is chosen by the lowest set bit).
enum : uint32_t {
    LOG_DEBUG = 1,       // "**DEBUG: "
    LOG_MESSAGE = 2,     // "MESSAGE: "
    LOG_INFO = 4,        // "INFO: "
    LOG_WARNING = 8,     // "WARNING: "
    LOG_ERROR = 16,      // "! ERROR: "
    LOG_FAILURE = 32,    // "! FAILURE: "
    LOG_PLAIN = 64,      // ": "
};

// Style flags.
enum : uint32_t {
    LOG_STYLE_DISABLED = 1,
    LOG_STYLE_CRLF = 4,
    LOG_STYLE_CR = 8,
    LOG_STYLE_NOPREFIX = 16,
    LOG_STYLE_NOTIME = 32,
    LOG_STYLE_TIME = 64,
    LOG_STYLE_CREATIONTIME = 128,
    LOG_STYLE_DEFAULT = 0x200,
    LOG_STYLE_TRUNCATE = 0x400,
};

// Outputs.
enum : uint32_t {
    LOG_OUT_CALLBACK = 2,
    LOG_OUT_FILE = 4,
    LOG_OUT_CONSOLE = 8,
};

typedef void (*LOG_CALLBACK)(const char* text);
// Receives the level beside the text, for a reader that must tell an error from a notice (the
// tests' log capture).
typedef void (*LOG_LEVEL_CALLBACK)(uint32_t level, const char* text);

struct LOGSYS {
    uint32_t style;
    MUTX* mutex;
    uint32_t levels;         // default 127
    uint32_t categories;     // default all ones
    uint32_t outputs;
    char* fileName;          // owned copy
    int16_t file;            // handle of the file-handle table, -1 when none
    char prefix[128];
    char timeText[32];
    DATETIME created;
    LOG_CALLBACK callback;
    LOG_LEVEL_CALLBACK levelCallback;
};

// File name NULL means "LOGFILE.TXT". NULL on failure.
LOGSYS* LOG_Create(uint32_t style, uint32_t outputs, const char* fileName);
int16_t LOG_Destroy(LOGSYS* log);
void LOG_SetDefault(LOGSYS* log);
void LOG_ClearDefault();
LOGSYS* LOG_GetDefault();
// The log, or the default log for NULL.
LOGSYS* LOG_Resolve(LOGSYS* log);

// printf-style. 0, or -1 for no log at all or a failed file write; filtered entries give 0.
int16_t LOG_WriteCategory(LOGSYS* log, uint32_t level, uint32_t category, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int16_t LOG_Write(LOGSYS* log, uint32_t level, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Level 64.
int16_t LOG_WritePlain(LOGSYS* log, const char* format, ...) __attribute__((format(printf, 2, 3)));
int16_t LOG_WriteCategoryV(LOGSYS* log, uint32_t level, uint32_t category, const char* format, va_list args);
// The text as it is, without formatting.
int16_t LOG_WriteText(LOGSYS* log, uint32_t level, const char* text);

uint32_t LOG_AddLevels(LOGSYS* log, uint32_t bits);
uint32_t LOG_AddCategories(LOGSYS* log, uint32_t bits);
void LOG_SetCallback(LOGSYS* log, LOG_CALLBACK callback);
// Called with the text and its level where the callback output is on, after the plain callback.
void LOG_SetLevelCallback(LOGSYS* log, LOG_LEVEL_CALLBACK callback);

// Process-wide switches: log off (every write returns 0 at once); no log file (logs created while
// it is set get no file output).
void LOG_Off();
void LOG_On();
void LOG_NoFile();
void LOG_FileAllowed();
