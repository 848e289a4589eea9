#pragma once
// The base layer's error texts. A message is composed from a fixed table of words (named by row
// index), preceded by a level prefix and a pending location, and sent to the console, to the
// message file "MSG.LOG" and/or a callback. The program routes the callback into its default log.
//
// Usage from a failing base function:
//   BL_SetErrorLocation("BASELIB MEM", NULL, "BL_DebugFreeMem");
//   SendBasicErrorMsg(BLERR_ERROR, 4, 14, 15, 29, 24);
//     -> "ERROR: BASELIB MEM BL_DebugFreeMem : Memory handle not found."
//   BL_SetErrorData("SIZE: %ld ID: %d", size, id);
//   SendDataErrorMsg(BLERR_ERROR, 4, 27, 3, 35, 14);
//     -> "ERROR: Can not alloc dOS memory. (SIZE: 100 ID: 7)."
// The pending location and the data text belong to the calling thread; composing and output are
// serialised process-wide.
#include <cstdarg>
#include <cstdint>

enum : uint16_t {
    BLERR_FAILURE = 1,
    BLERR_CRITICAL = 2,
    BLERR_ERROR = 4,
    BLERR_WARNING = 8,
    BLERR_INFO = 16,
};

enum : uint32_t {
    BLERR_OUT_CONSOLE = 1,
    BLERR_OUT_FILE = 2,
    BLERR_OUT_CALLBACK = 4,
};

enum { BLERR_WORDS = 102, BLERR_BUFSIZE = 256 };

typedef void (*BL_ERRORCALLBACK)(const char* text);
typedef int (*BL_EXITHOOK)(int code);

// The word of a row (row 101 is empty); "???" for a row outside the table.
const char* BL_ErrorWord(int index);

// Location text: a blank, then each given part followed by a blank, then ":". Marks it pending
// for the next message of the calling thread.
void BL_SetErrorLocation(const char* area, const char* module, const char* function);

// Data text for the next SendDataErrorMsg of the calling thread (bounded to the buffer).
void BL_SetErrorData(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The calling thread's data buffer (BLERR_BUFSIZE characters) for callers that format it directly.
char* BL_GetErrorDataBuffer();

// A message of 1 to 8 words (int row indexes follow `count`). Returns 0 when the level is
// filtered, -1 when the file output failed, the exit hook's result for a fatal level, otherwise
// the level.
int SendBasicErrorMsg(uint16_t level, int count, ...);
// The same, followed by " (" data text ").".
int SendDataErrorMsg(uint16_t level, int count, ...);
// "ERROR: <number>."
int SendNumErrorMsg(int number);

void BL_SetErrorCallback(BL_ERRORCALLBACK callback);   // NULL = none
void BL_SetErrorOutput(uint32_t outputs);              // default 1 (console)
void BL_SetErrorLevelMask(uint32_t mask);              // default 0x1F
void BL_SetFatalMask(uint32_t mask);                   // default 1
void BL_SetExitHook(BL_EXITHOOK hook);                 // default the run-time exit; NULL restores it
// The message file; the name must be shorter than 16 characters. 0 or -1.
int16_t BL_SetErrorFileName(const char* name);

// Text routines.
// Index of the first occurrence of the byte, -1 when absent or the length is negative.
int32_t BL_FindByte(const void* buffer, uint8_t byte, int32_t length);
// Pointer just past the first opening byte (NULL when none); *length = distance to the next
// closing byte from there (-1 when none).
const uint8_t* BL_GetDelimitedField(const void* buffer, int32_t length, uint8_t opening, uint8_t closing,
                                    int32_t* fieldLength);
enum : uint32_t { BL_NUM_BLANKS = 1, BL_NUM_PAD = 4 };
// Decimal digits of |value| (the lowest `width` of them, width capped at 10), NUL-terminated;
// BL_NUM_PAD pads to the width with zeros, or blanks with BL_NUM_BLANKS. Returns the buffer,
// which needs room for 11 characters.
char* BL_NumToText(int32_t value, char* buffer, int width, uint32_t flags);
