#pragma once
// The program's entry, its window and the game thread.
//
// Two threads live for the whole run. The window thread runs WinMain: the start-up, the message
// loop and the window procedure, which turns key, character and mouse messages into input events.
// The game thread runs MainProgram and with it every screen; it takes the input events from the
// queue (DispatchInputEvents) and calls the callbacks of their input channels.
//
// The threads meet in three places only: the input-event queue (locked), the game thread's
// signal pair (locked), and the application flag word (atomic: the window thread sets the restore
// and leave bits, the screen loops test and clear them). The input lock, the running flag and the
// active flag are written by the window thread only and are atomic as well, so the other thread
// always reads a whole, current value.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "gfxsys.h"
#include "ioeve.h"
#include "kelbase.h"
#include "keltxt.h"
#include "logsys.h"
#include "qlist.h"
#include "thread.h"
#include "voke.h"
#include "window.h"

// Bits of the application flag word.
enum : uint32_t {
    APP_FLAG_RESTORE = 1,   // the window was repainted while active: restore the screens, redraw
    APP_FLAG_LEAVE = 2,     // the window is closing: every screen loop returns at once
};

// Signals on the game thread's signal pair, besides THREAD_SIG_STOP, _EXITED and _STARTED.
enum : uint32_t { MAIN_SIG_GO = 16 };  // window side to game side: start the game

enum : uint32_t {
    MAIN_TEXTBUFFER_SIZE = 512,
    MAIN_EVENT_SIZE = 40,               // queue item size of an input event
    MAIN_VERSION_WIDTH = 442,           // the picture ShowVersionInfo draws the line into
    MAIN_VERSION_HEIGHT = 16,
};

// The application flag word. Every operation is one atomic operation on the word (set is a
// fetch-or, clear a fetch-and), so that a bit one thread sets is never lost through the other
// thread clearing another bit.
class APP_FLAGS : public KELBASE {
public:
    void SetFlags(uint32_t bits) override;
    void SetAllFlags() override;
    void ClearFlags(uint32_t mask) override;
    void ResetFlags() override;
    int16_t TestFlags(uint32_t mask) override;
    uint32_t GetFlags() override;
};

// The game thread's record: the thread with its signal pair (go and stop to the game side,
// started and exited to the window side), and a second pair that carries nothing.
struct MAINTHREAD {
    THREAD thread;
    BESIG* spare;
};

// The application record: one static object for the whole run.
struct APP_RECORD {
    LOGSYS* log = nullptr;                  // "LOGFILE.TXT", the default log
    MTX_QLIST* eventQueue = nullptr;        // input events (IOEVE, 40 bytes each)
    MAINTHREAD* mainThread = nullptr;
    GfxSystem* gfx = nullptr;
    VOKE* voke = nullptr;                   // 64 callback channels; 0 to 12 carry input events
    FONT_SYSTEM* fontSystem = nullptr;      // 32 slots
    FONT_DESC* font = nullptr;              // the standard font, "Arial" 16
    int16_t fontId = -1;                    // its slot, -1 = none
    STRFMT textFormat;                      // black on white with the standard font
    std::atomic<int16_t> threadRunning{0};  // from the go signal until the exit report is seen
    plat::HINSTANCE instance = nullptr;
    plat::HWND window = nullptr;            // published atomically (other threads may read it)
    APP_FLAGS flags;                        // APP_FLAG_*
    std::atomic<uint8_t> active{0};         // low byte of the last WM_ACTIVATEAPP wParam
};

extern APP_RECORD App;
// Non-zero while the window procedure turns no message into an event and ignores paint messages.
// Set from the start (locked before the first instruction runs).
extern std::atomic<uint8_t> MAIN_InputLock;
// Shared text buffer for formatted lines and names; after start-up only the game thread uses it.
extern char MAIN_TextBuffer[MAIN_TEXTBUFFER_SIZE];

// WinMain's result when the start-up fails (no display, no log, ...): the process must not report
// success after showing nothing.
enum : int { MAIN_START_FAILED = 1 };

// The entry: start-up, message loop, and (through WM_CLOSE) the shut-down, which ends the process
// with code 0. Returns MAIN_START_FAILED when the start-up fails, else the quit message's wParam.
// The command line is not read.
int WinMain(plat::HINSTANCE instance, plat::HINSTANCE previous, const char* commandLine, int showCommand);
plat::LRESULT MainWndProc(plat::HWND window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam);

// Ends the process with the code at once, as the orderly end and a failed start-up do.
[[noreturn]] void EndProcess(int code);

// 0 or -1.
int16_t PrimaryInit();
int16_t SecondaryInit();
// 0; -2 when the log could not be closed, -3 when the event queue could not be destroyed, -1 when
// the base library could not be ended (a later failure overwrites an earlier one).
int16_t PrimaryExit();
// Stops the game thread (unless its exit was already seen), then frees the thread record, the
// fonts and the callback system. 0. A game thread that does not stop in time ends the process
// here, without freeing anything it may still use.
int16_t SecondaryExit();
// 1 on success, 0 on failure.
int InitWindow(plat::HINSTANCE instance, int showCommand, const char* menuName, const char* className,
               const char* title, plat::HWND* window);

MAINTHREAD* StartMainThread();
void FreeMainThread(MAINTHREAD* record);
uint32_t MainThreadProc(void* record);

// Takes and frees every queued input event without handling it.
void FlushInputEvents();
// Takes every queued input event in order, calls the callbacks of its input channel with it and
// frees it. Game thread only.
void DispatchInputEvents();
// The pointer's place in the picture at the last mouse event taken from the queue, handled or
// flushed; (-1, -1) before the first. A screen that gets the input back from a requester lights
// the button there: no motion may come before the pointer moves again.
void LastPointer(int16_t* x, int16_t* y);

// Writes the version line ("Retail Version: ...") into the buffer; returns its length.
int FormatVersionLine(char* buffer, size_t size = MAIN_TEXTBUFFER_SIZE);
// Draws the version line at (x, y) into both screen buffers with the given text format.
void ShowVersionInfo(int16_t x, int16_t y, STRFMT* format);

// The memory report's per-block callback: the text at level INFO to the default log.
int LogMemBlockLine(const char* text);
// The base layer's error callback: the text at level ERROR to the default log.
void LogBaseLibError(const char* text);
