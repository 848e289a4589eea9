#include "mainwin.h"

#include <cstdio>
#include <unistd.h>

#include "blerror.h"
#include "blmem.h"
#include "mainprg.h"
#include "ptime.h"
#include "shapes.h"
#include "timing.h"

namespace {

[[maybe_unused]] const char* const kModuleTag = "MAINWIN";

const char* const kClassName = "Generic class";
const char* const kTitle = "Skarde Tolvern";
const char* const kVersionKind = "Retail";
const char* const kVersionText = "1.1 19-MAR-1998";
enum : int { kBuild = 7, kNetDriverVersion = 22, kNetKernelVersion = 19, kNetApiVersion = 9 };

enum : int32_t { kMemTableEntries = 32767 };
enum : uint32_t {
    kLogStyle = LOG_STYLE_TRUNCATE,     // 0x400: a new file each run
    kCloseWaitMs = 1000,                // for the screen loops to see the leave bit
    kStopWaitMs = 5000,                 // for the game thread to answer the stop request
    kEndWaitMs = 5000,                  // for a thread that reported its exit to be gone
    kGoPollMs = 1,                      // the game starts as soon as the window side is ready
    kBusyPolls = 50,                    // polls of 1 ms after the last message
    kIdleWaitMs = 100,                  // then the longest wait (messages, input and frames end it)
};
enum : int32_t { kCallbackChannels = 64 };
enum : int16_t { kFontSlots = 32 };

// Set by the message loop when it has seen the game thread's exit report. Window thread only.
bool g_exitSeen = false;

bool InputLocked() { return MAIN_InputLock.load(std::memory_order_acquire) != 0; }
void LockInput() { MAIN_InputLock.fetch_or(1, std::memory_order_acq_rel); }
void UnlockInput() { MAIN_InputLock.fetch_and(0, std::memory_order_acq_rel); }

// Waits (bounded) until the thread has really ended, not only reported it: the report is raised
// just before the thread leaves, while it still holds its signal pair.
bool WaitThreadGone(MAINTHREAD* record, uint32_t ms) {
    TIMER timer(ms);
    for (;;) {
        if (plat::GetExitCodeThread(record->thread.handle, nullptr)) return true;
        if (timer.IsExpired()) return false;
        plat::Sleep(10);
    }
}

// The event of a key, character or mouse message, or null when the message makes none.
IOEVE* MakeEvent(uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam) {
    using namespace plat;
    uint32_t kind = 0;
    uint32_t buttons = 0;
    bool position = false;
    bool mouseButton = false;
    switch (message) {
    case WM_KEYDOWN: kind = IOEVE_KEYDOWN; break;
    case WM_KEYUP: kind = IOEVE_KEYUP; break;
    case WM_CHAR: kind = IOEVE_CHAR; break;
    case WM_MOUSEMOVE:
        kind = IOEVE_MOUSE | IOEVE_POSITION | IOEVE_MOVE;
        if (wParam & MK_LBUTTON) buttons |= IOEVE_BTN_DOWN | IOEVE_BTN_LEFT;
        if (wParam & MK_MBUTTON) buttons |= IOEVE_BTN_DOWN | IOEVE_BTN_MIDDLE;
        if (wParam & MK_RBUTTON) buttons |= IOEVE_BTN_DOWN | IOEVE_BTN_RIGHT;
        position = true;
        break;
    case WM_LBUTTONDBLCLK:
        buttons = IOEVE_BTN_DOUBLE | IOEVE_BTN_LEFT;
        [[fallthrough]];
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        kind = IOEVE_MOUSE | IOEVE_POSITION;
        position = true;
        mouseButton = true;
        break;
    default: return nullptr;  // right and middle double clicks, system keys, the wheel: none
    }
    IOEVE* event = IOEVE_Create();
    if (!event) return nullptr;
    event->kind.Set(kind);
    event->buttons.Set(buttons);
    if (message == WM_CHAR) event->character = static_cast<uint16_t>(wParam & 0xFFFFu);
    if (position) {
        event->x = LoWord(static_cast<uint32_t>(lParam));
        event->y = HiWord(static_cast<uint32_t>(lParam));
    }
    event->wParam = wParam;
    event->lParam = static_cast<uint32_t>(lParam);
    event->message = message;
    if (mouseButton) IOEVE_SetKindFromMessage(event, message);
    return event;
}

// WM_CLOSE: the orderly end of the program. Never returns.
[[noreturn]] void CloseProgram() {
    LOG_Write(nullptr, LOG_INFO, "MAIN: EXIT requested. Stop set.");
    LockInput();
    App.flags.SetFlags(APP_FLAG_LEAVE);
    plat::Sleep(kCloseWaitMs);
    SecondaryExit();  // the game thread is gone after this (or the process has ended)
    GFXSYS_Remove(App.gfx);
    App.gfx = nullptr;
    FlushInputEvents();
    PrimaryExit();    // the memory report, then the log is closed
    // Ending the base library leaves the blocks of the plain operator new to their owners, so the
    // graphics driver behind the window still has its memory here.
    plat::HWND window = App.window;
    __atomic_store_n(&App.window, static_cast<plat::HWND>(nullptr), __ATOMIC_RELEASE);
    plat::DestroyWindow(window);
    EndProcess(0);
}

} // namespace

// Without static destructors or exit handlers: the game thread, or a thread the start-up began
// ahead (the default font), may still be alive, and nothing may be torn down under it; the font
// libraries free their shared tables in exit handlers. Logs are written unbuffered; stdio is
// flushed here.
void EndProcess(int code) {
    std::fflush(nullptr);
    _exit(code);
}

// ---- The application flag word --------------------------------------------------------------

void APP_FLAGS::SetFlags(uint32_t bits) { std::atomic_ref<uint32_t>(m_flags).fetch_or(bits); }
void APP_FLAGS::SetAllFlags() { std::atomic_ref<uint32_t>(m_flags).store(0xFFFFFFFFu); }
void APP_FLAGS::ClearFlags(uint32_t mask) { std::atomic_ref<uint32_t>(m_flags).fetch_and(~mask); }
void APP_FLAGS::ResetFlags() { std::atomic_ref<uint32_t>(m_flags).store(0); }
int16_t APP_FLAGS::TestFlags(uint32_t mask) { return (std::atomic_ref<uint32_t>(m_flags).load() & mask) ? 1 : 0; }
uint32_t APP_FLAGS::GetFlags() { return std::atomic_ref<uint32_t>(m_flags).load(); }

// ---- Process-wide state ---------------------------------------------------------------------

APP_RECORD App;
std::atomic<uint8_t> MAIN_InputLock{1};
char MAIN_TextBuffer[MAIN_TEXTBUFFER_SIZE];

// ---- Entry and message loop -----------------------------------------------------------------

int WinMain(plat::HINSTANCE instance, plat::HINSTANCE /*previous*/, const char* /*commandLine*/, int showCommand) {
    LockInput();
    App.instance = instance;
    App.flags.ResetFlags();

    if (PrimaryInit() != 0) return MAIN_START_FAILED;
    LOG_Write(nullptr, LOG_INFO, "MAIN: Primary init done.");

    plat::HWND window = nullptr;
    if (!InitWindow(instance, showCommand, nullptr, kClassName, kTitle, &window)) {
        LOG_Write(nullptr, LOG_INFO, "MAIN: Windows init failed.");
        if (!plat::StartVideo())
            LOG_Write(nullptr, LOG_ERROR, "MAIN: Cannot open the display (video driver tried: %s).",
                      plat::VideoDriverName()[0] ? plat::VideoDriverName() : "none");
        PrimaryExit();
        return MAIN_START_FAILED;
    }
    LOG_Write(nullptr, LOG_INFO, "MAIN: Windows init done.");
    LOG_Write(nullptr, LOG_INFO, "MAIN: Video driver: %s", plat::VideoDriverName());

    if (SecondaryInit() != 0) return MAIN_START_FAILED;
    LOG_Write(nullptr, LOG_INFO, "MAIN: Secondary init done.");

    BESIG_Signal(App.mainThread->thread.sig, MAIN_SIG_GO, BESIG_SIDE1);
    App.threadRunning.fetch_or(1);
    UnlockInput();

    plat::MSG msg;
    uint32_t idlePolls = 0;
    for (;;) {
        bool got = plat::PeekMessage(&msg, nullptr, 0, 0, plat::PM_REMOVE);
        if (got) {
            if (msg.message == plat::WM_QUIT) break;
            plat::TranslateMessage(&msg);
            plat::DispatchMessage(&msg);
        }
        if (App.threadRunning.load() && App.mainThread) {
            if (BESIG_Fetch(App.mainThread->thread.sig, BESIG_SIDE1) & THREAD_SIG_EXITED) {
                LOG_Write(nullptr, LOG_INFO, "MAIN got EXITING flag.");
                g_exitSeen = true;
                App.threadRunning.fetch_and(0);
                LockInput();
                plat::PostMessage(App.window, plat::WM_CLOSE, 0, 0);
            }
        }
        // Nothing waiting: give the processor away instead of spinning. Each poll pumps the
        // windowing system (a tenth of a core at one poll a millisecond), so after a while without
        // messages the loop waits longer; a message, input or a flipped frame ends the wait at
        // once, and the game thread's end is seen within the longest wait.
        if (got) idlePolls = 0;
        if (!got) plat::WaitForMessageOrFrame(++idlePolls > kBusyPolls ? static_cast<uint32_t>(kIdleWaitMs) : 1u);
    }
    return static_cast<int>(msg.wParam);
}

plat::LRESULT MainWndProc(plat::HWND window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam) {
    using namespace plat;
    switch (message) {
    case WM_DESTROY:
        PostQuitMessage(0);
        return DefWindowProc(window, message, wParam, lParam);
    case WM_PAINT:
        if (!InputLocked()) {
            PAINTSTRUCT ps;
            BeginPaint(window, &ps);
            DC* dc = GetDC(window);
            if (App.active.load()) App.flags.SetFlags(APP_FLAG_RESTORE);
            ReleaseDC(window, dc);
            EndPaint(window, &ps);
        }
        return DefWindowProc(window, message, wParam, lParam);
    case WM_CLOSE: CloseProgram();
    case WM_ERASEBKGND: return DefWindowProc(window, message, wParam, lParam);
    case WM_ACTIVATEAPP:
        App.active.store(static_cast<uint8_t>(wParam & 0xFFu));
        return DefWindowProc(window, message, wParam, lParam);
    default: break;
    }
    if (!InputLocked() && App.eventQueue) {
        if (IOEVE* event = MakeEvent(message, wParam, lParam)) {
            if (MTX_QLIST_Put(App.eventQueue, event, MAIN_EVENT_SIZE) == 0) return 0;
            IOEVE_Free(event);
        }
    }
    return DefWindowProc(window, message, wParam, lParam);
}

// ---- Start-up -------------------------------------------------------------------------------

int16_t PrimaryInit() {
    if (BL_InitBaseLib(kMemTableEntries) != 0) return -1;
    App.log = LOG_Create(kLogStyle, LOG_OUT_FILE, "LOGFILE.TXT");
    if (!App.log) {
        BL_ExitBaseLib();
        return -1;
    }
    LOG_SetDefault(App.log);
    LOG_Write(nullptr, LOG_INFO, "%s", kTitle);
    BL_SetErrorCallback(LogBaseLibError);
    BL_SetErrorOutput(BLERR_OUT_CALLBACK);
    App.eventQueue = MTX_QLIST_Create();
    if (!App.eventQueue) {
        BL_SetErrorCallback(nullptr);
        BL_SetErrorOutput(BLERR_OUT_CONSOLE);
        LOG_Destroy(App.log);
        App.log = nullptr;
        BL_ExitBaseLib();
        return -1;
    }
    FormatVersionLine(MAIN_TextBuffer, sizeof MAIN_TextBuffer);
    LOG_Write(nullptr, LOG_INFO, "%s", MAIN_TextBuffer);
    return 0;
}

int FormatVersionLine(char* buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    int n = std::snprintf(buffer, size, "%s Version: %s (build: %d,drv %d,krnl %d,api %d)", kVersionKind,
                          kVersionText, kBuild, kNetDriverVersion, kNetKernelVersion, kNetApiVersion);
    return n < 0 ? 0 : n;
}

int InitWindow(plat::HINSTANCE instance, int showCommand, const char* menuName, const char* className,
               const char* title, plat::HWND* window) {
    plat::WNDCLASS wc;
    wc.style = plat::CS_HREDRAW | plat::CS_VREDRAW | plat::CS_DBLCLKS;
    wc.lpfnWndProc = MainWndProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = instance;
    wc.hIcon = plat::LoadIcon(instance, plat::IDI_APPLICATION);
    wc.hCursor = plat::LoadCursor(instance, plat::IDC_PROGRAM);
    plat::SetCursor(wc.hCursor);
    wc.hbrBackground = nullptr;
    wc.lpszMenuName = menuName;
    wc.lpszClassName = className;
    if (plat::RegisterClass(wc) == 0) return 0;

    plat::HWND w = plat::CreateWindowEx(plat::WS_EX_TOPMOST, className, title, plat::WS_POPUP, 0, 0,
                                        plat::GetSystemMetrics(plat::SM_CXSCREEN),
                                        plat::GetSystemMetrics(plat::SM_CYSCREEN), nullptr, nullptr, instance,
                                        nullptr);
    if (!w) return 0;
    __atomic_store_n(&App.window, w, __ATOMIC_RELEASE);
    if (window) *window = w;
    plat::ShowWindow(w, showCommand);
    plat::UpdateWindow(w);

    App.gfx = GFXSYS_Init(w, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
    if (!App.gfx) return 0;
    if (GFXSYS_Is555(App.gfx)) {
        GFXSYS_Flag565 = 0;
        LOG_Write(nullptr, LOG_INFO, "MAIN: 555 mode detected.");
    } else {
        GFXSYS_Flag565 = 1;
        LOG_Write(nullptr, LOG_INFO, "MAIN: 565 mode detected.");
    }
    return 1;
}

int16_t SecondaryInit() {
    App.mainThread = nullptr;
    App.voke = nullptr;
    App.fontSystem = nullptr;
    App.font = nullptr;
    App.fontId = -1;

    App.mainThread = StartMainThread();
    if (!App.mainThread) {
        LOG_Write(nullptr, LOG_ERROR, "MAIN: Cannot start main thread.");
        SecondaryExit();
        return -1;
    }
    LOG_Write(nullptr, LOG_INFO, "MAIN: Thread init and started.");

    App.voke = VOKE_Create(kCallbackChannels);
    if (!App.voke) {
        LOG_Write(nullptr, LOG_ERROR, "MAIN: Cannot init voke callback system.");
        SecondaryExit();
        return -1;
    }
    if (IOEVE_AllocDefaultChannels(App.voke) == -1) {
        LOG_Write(nullptr, LOG_ERROR, "MAIN: Cannot generate voke default callbacks.");
        SecondaryExit();
        return -1;
    }
    LOG_Write(nullptr, LOG_INFO, "MAIN: Voke control ready.");

    App.fontSystem = InitSystem(App.gfx, kFontSlots);
    if (!App.fontSystem) {
        LOG_Write(nullptr, LOG_ERROR, "MAIN: Cannot initialize font system.");
        SecondaryExit();
        return -1;
    }
    App.font = GenerateFontDescription(KELTXT_FONTTYPE_GDI, "Arial", 0, 16, App.gfx ? App.gfx->windowDC : nullptr, 0);
    if (!App.font) {
        LOG_Write(nullptr, LOG_ERROR, "MAIN: Cannot install font.");
        SecondaryExit();
        return -1;
    }
    App.fontId = InstallFont(nullptr, App.font);
    if (App.fontId == -1) {
        LOG_Write(nullptr, LOG_ERROR, "MAIN: Cannot install font.");
        SecondaryExit();
        return -1;
    }
    App.textFormat.SetColours(0, 0xFFFF);
    App.textFormat.SetFont(App.font);
    LOG_Write(nullptr, LOG_INFO, "MAIN: Standard font system initialized and set.");
    return 0;
}

MAINTHREAD* StartMainThread() {
    MAINTHREAD* record = KNEW MAINTHREAD();
    if (!record) return nullptr;
    record->spare = BESIG_Create();
    if (!record->spare) {
        LOG_Write(nullptr, LOG_ERROR, "MAIN: Start MainThread CreateFlag failed.");
        delete record;
        return nullptr;
    }
    if (THREAD_Create(&record->thread, MainThreadProc, record, 1) == -1) {
        LOG_Write(nullptr, LOG_ERROR, "MAIN: Thread_Create failed.");
        BESIG_Destroy(record->spare);
        delete record;
        return nullptr;
    }
    return record;
}

void FreeMainThread(MAINTHREAD* record) {
    if (!record) return;
    BESIG_Destroy(record->spare);
    delete record;
}

uint32_t MainThreadProc(void* context) {
    MAINTHREAD* record = static_cast<MAINTHREAD*>(context);
    for (;;) {
        uint32_t bits = BESIG_Fetch(record->thread.sig, BESIG_SIDE2);
        if (bits & MAIN_SIG_GO) break;
        // Asked to stop before the game began (the start-up failed after the thread was made).
        if (bits & THREAD_SIG_STOP) {
            LOG_Write(nullptr, LOG_INFO, "MainThread exiting...");
            THREAD_Exit(&record->thread, 0);
        }
        plat::Sleep(kGoPollMs);
    }
    LOG_Write(nullptr, LOG_INFO, "MAIN: MainThread runnning.");
    MainProgram(record);
    LOG_Write(nullptr, LOG_INFO, "MainThread exiting...");
    THREAD_Exit(&record->thread, 0);
}

// ---- Input events ---------------------------------------------------------------------------

namespace {
// x in the high half, y in the low half; the window thread's last flush at the end may write it.
std::atomic<uint32_t> g_lastPointer{0xFFFFFFFFu};

void NotePointer(IOEVE* event) {
    const uint32_t kind = event->kind.Get();
    if ((kind & IOEVE_MOUSE) && (kind & IOEVE_POSITION))
        g_lastPointer.store(uint32_t(event->x) << 16 | event->y, std::memory_order_relaxed);
}
}  // namespace

void LastPointer(int16_t* x, int16_t* y) {
    const uint32_t at = g_lastPointer.load(std::memory_order_relaxed);
    if (x) *x = static_cast<int16_t>(at >> 16);
    if (y) *y = static_cast<int16_t>(at & 0xFFFFu);
}

void FlushInputEvents() {
    if (!App.eventQueue) return;
    while (void* data = MTX_QLIST_Get(App.eventQueue, nullptr)) {
        NotePointer(static_cast<IOEVE*>(data));
        IOEVE_Free(static_cast<IOEVE*>(data));
    }
}

void DispatchInputEvents() {
    if (!App.eventQueue) return;
    while (void* data = MTX_QLIST_Get(App.eventQueue, nullptr)) {
        IOEVE* event = static_cast<IOEVE*>(data);
        NotePointer(event);
        int32_t channel = IOEVE_MessageToChannel(event->message);
        if (channel >= 0 && App.voke) VOKE_Invoke(App.voke, channel, event);
        IOEVE_Free(event);
    }
}

// ---- Shut-down ------------------------------------------------------------------------------

int16_t SecondaryExit() {
    // The game thread goes first: it uses the fonts, the callback system and its own record.
    if (MAINTHREAD* record = App.mainThread) {
        if (!g_exitSeen) {
            // Running, or still waiting for its go signal.
            if (THREAD_Stop(&record->thread, kStopWaitMs) != 0) {
                LOG_Write(nullptr, LOG_ERROR, "MAIN: MainThread does not stop. Ending without clean-up.");
                EndProcess(0);
            }
            App.threadRunning.fetch_and(0);
        }
        if (WaitThreadGone(record, kEndWaitMs)) {
            THREAD_Destroy(&record->thread);
            FreeMainThread(record);
        } else {
            // It reported its exit but has not left yet: its record stays allocated.
            LOG_Write(nullptr, LOG_WARNING, "MAIN: MainThread still ending. Record kept.");
        }
        App.mainThread = nullptr;
    }
    if (App.fontId != -1) RemoveFont(App.fontSystem, App.fontId);
    App.fontId = -1;
    App.textFormat.SetFont(nullptr);
    FreeFontDescription(App.font);
    App.font = nullptr;
    if (App.fontSystem) RemoveSystem(App.fontSystem);
    App.fontSystem = nullptr;
    if (App.voke) VOKE_Destroy(App.voke);
    App.voke = nullptr;
    return 0;
}

int16_t PrimaryExit() {
    int16_t result = 0;
    BL_MEMSTAT stat{};
    BL_GetMemStatistics(&stat);
    BL_DumpMemBlocks(LogMemBlockLine);
    LOG_Write(nullptr, LOG_INFO, "MEMORY RESULT: Highest memory: %ld, GetMem %lu <--> %lu FreeMem",
              static_cast<long>(stat.peak), static_cast<unsigned long>(stat.getCount),
              static_cast<unsigned long>(stat.freeCount));
    BL_SetErrorCallback(nullptr);
    BL_SetErrorOutput(BLERR_OUT_CONSOLE);
    if (LOG_Destroy(App.log) != 0) result = -2;
    App.log = nullptr;
    if (MTX_QLIST_Destroy(App.eventQueue, QLIST_FREEDATA) != 0) result = -3;
    App.eventQueue = nullptr;
    if (BL_ExitBaseLib() != 0) result = -1;
    return result;
}

// ---- Version line on screen -----------------------------------------------------------------

void ShowVersionInfo(int16_t x, int16_t y, STRFMT* format) {
    GfxSystem* gfx = App.gfx;
    if (!gfx || !format) return;
    plat::Surface* back = gfx->BackBuffer()->GetSurface();
    if (!back) return;
    GFXOBJ16_SURFACE picture;
    if (picture.Create(x, y, MAIN_VERSION_WIDTH, MAIN_VERSION_HEIGHT, GFXSYS_MEM_SYSTEM) != 0) return;
    picture.Clear(0);
    picture.SetColourKey(0);
    char line[MAIN_TEXTBUFFER_SIZE];
    FormatVersionLine(line, sizeof line);
    KELTXT_TEXT text(line);
    text.SetPosition(0, 0);
    text.Draw(format, &picture);
    const RECTANGLE screen(0, 0, 640, 480);
    picture.BlitPart(0, 0, 0, 0, x, y, &screen, back, GFXOBJ16_BLIT_KEY);
    GFXSYS_Flip(gfx, GFXSYS_FLIP_WAIT);
    picture.BlitPart(0, 0, 0, 0, x, y, &screen, gfx->BackBuffer()->GetSurface(), GFXOBJ16_BLIT_KEY);
}

// ---- Log callbacks --------------------------------------------------------------------------

int LogMemBlockLine(const char* text) {
    LOG_WriteText(nullptr, LOG_INFO, text);
    return 0;
}

void LogBaseLibError(const char* text) { LOG_WriteText(nullptr, LOG_ERROR, text); }
