#pragma once
// The program's one window and its message queue.
//
// The window covers the desktop without a border and shows the display's picture (640 x 480)
// scaled to fit: the largest whole-number scale that fits, centred with black bars; only a
// desktop smaller than the picture scales it down. Mouse positions in messages are picture
// coordinates.
//
// Threads: the thread that creates the window is the window thread. Everything that talks to the
// windowing system (creation, destruction, showing, the cursor, presenting frames) happens there,
// inside the calls below; PeekMessage and GetMessage are where it pumps system events and
// presents the frame a flip handed over. PostMessage, PostQuitMessage and the Inject* calls may be
// used from any thread.
//
// Headless (the dummy video driver) the window still exists; tests inject system events with the
// Inject* calls below and they take the same road as real ones: a key press becomes WM_KEYDOWN and,
// after TranslateMessage, WM_CHAR.
#include "dc.h"
#include "winmsg.h"

#include <cstdint>

namespace plat {

struct Window;          // the one window
struct Instance;        // program instance (only passed through)
struct Cursor;
struct Icon;
using HWND = Window*;
using HINSTANCE = Instance*;
using HCURSOR = Cursor*;
using HICON = Icon*;

using WNDPROC = LRESULT (*)(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);

// Class styles.
constexpr uint32_t CS_VREDRAW = 0x0001;
constexpr uint32_t CS_HREDRAW = 0x0002;
constexpr uint32_t CS_DBLCLKS = 0x0008; // without it a second click is an ordinary press
// Window styles.
constexpr uint32_t WS_POPUP = 0x80000000u; // no border, no title bar
constexpr uint32_t WS_EX_TOPMOST = 0x00000008u;
// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;
// PeekMessage removal.
constexpr uint32_t PM_NOREMOVE = 0;
constexpr uint32_t PM_REMOVE = 1;
// GetSystemMetrics indices.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
// Resource ids for LoadCursor / LoadIcon.
constexpr uint32_t IDC_ARROW = 32512;      // the system's arrow (LoadCursor with no instance)
constexpr uint32_t IDI_APPLICATION = 32512; // the program's icon
constexpr uint32_t IDC_PROGRAM = 104;      // the program's own drawn mouse cursor

struct MSG {
    HWND hwnd = nullptr;
    uint32_t message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    uint32_t time = 0; // tick count when the message was made
    Point pt;          // cursor position (picture coordinates) at that time
};

struct WNDCLASS {
    uint32_t style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    void* hbrBackground = nullptr;
    const char* lpszMenuName = nullptr;
    const char* lpszClassName = nullptr;
};

struct PAINTSTRUCT {
    DC* hdc = nullptr;
    bool fErase = false;
    Rect rcPaint;
};

// ---- The windowing system ----
// Starts the windowing system for the whole run (GetSystemMetrics and CreateWindowEx start it when
// needed); later calls give the first call's result. With SDL_VIDEODRIVER set, exactly that driver
// (the headless "dummy" included); otherwise each driver with a real display is tried in turn,
// never a headless one. False when no display could be opened; every failed attempt is reported
// on standard error.
bool StartVideo();
// Starts asking the X display, on a thread of its own with a connection of its own, what the
// window made next needs to know, and returns at once; that window waits for the answer. Whether
// OpenGL draws with the processor there: then the window shows frames through its own pixel buffer
// and starts no renderer only to learn that (starting one is the longest part of a start-up
// there). Whether a window manager runs: without one nobody acts on a full-screen request, and
// the window that covers the desktop is not made a full-screen one. Without an answer (another
// windowing system, no display) the window is made as before. False when nothing was started: a
// windowing system other than X asked for by name (SDL_VIDEODRIVER), asked already, or no thread.
bool AskDisplayAhead();
// The video driver in use once started; after a failed start, the driver(s) tried ("x11,
// wayland"); "" before the first start.
const char* VideoDriverName();

// ---- Classes and the window ----
// Returns a non-zero class atom, 0 when the class is already registered, has no name or procedure,
// or the class table is full.
uint16_t RegisterClass(const WNDCLASS& wc);
bool UnregisterClass(const char* className, HINSTANCE instance);
// Creates the one window (title in Windows-1252). Null when the class is unknown, a window already
// exists, no display could be opened (StartVideo) or the windowing system refuses. The calling thread becomes the window thread.
HWND CreateWindowEx(uint32_t exStyle, const char* className, const char* title, uint32_t style, int x, int y,
                    int width, int height, HWND parent, void* menu, HINSTANCE instance, void* param);
// Sends WM_DESTROY to the procedure, then closes the window; queued messages for it are dropped and
// a flip waiting for the window thread returns an error. Call on the window thread.
bool DestroyWindow(HWND window);
bool IsWindow(HWND window);
// Returns whether the window was visible before. The first showing activates the program
// (WM_ACTIVATEAPP with wParam 1 is queued).
bool ShowWindow(HWND window, int command);
// Sends WM_PAINT straight to the procedure when the window needs painting.
bool UpdateWindow(HWND window);
// Marks the window as needing a repaint; WM_PAINT comes when no other message is waiting.
bool InvalidateRect(HWND window, const Rect* rect, bool erase);

// ---- Messages ----
// Non-blocking: fills msg and returns true when a message is there (and removes it with PM_REMOVE).
// Order: posted messages, then WM_QUIT after PostQuitMessage, then input from the system, then
// WM_PAINT. window null = any; min = max = 0 = every message number.
bool PeekMessage(MSG* msg, HWND window, uint32_t min, uint32_t max, uint32_t removeFlags);
// Waits for a message; returns false for WM_QUIT (the message is still filled in).
bool GetMessage(MSG* msg, HWND window, uint32_t min, uint32_t max);
// Window thread: waits at most ms until there is something to do: a posted message, input from
// the system or an Inject* call, a frame a flip handed over, a repaint or cursor asked for from
// another thread. Under the test clock it is Sleep(ms). A loop of PeekMessage and this wait shows
// every frame and takes every input at once, and wakes no more often than that while idle.
void WaitForMessageOrFrame(uint32_t ms);
// For a WM_KEYDOWN taken from the queue, posts the WM_CHAR messages its key press typed:
// 8, 9, 13, 27 for Backspace, Tab, Enter, Esc, and the typed text as Windows-1252 bytes. Returns
// whether it posted any.
bool TranslateMessage(const MSG* msg);
// Calls the window's procedure with the message and returns its result (0 without a window).
LRESULT DispatchMessage(const MSG* msg);
// Calls the window's procedure directly.
LRESULT SendMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);
// Queues a message for the window; any thread. False when the window does not exist or the queue
// is full.
bool PostMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);
// Makes the next poll return WM_QUIT (wParam = exitCode) once the posted messages are taken.
void PostQuitMessage(int exitCode);
// Default handling: WM_CLOSE destroys the window (which sends WM_DESTROY), WM_PAINT validates it,
// Alt+F4 (WM_SYSKEYDOWN) posts WM_CLOSE; the rest answers 0.
LRESULT DefWindowProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);

// ---- Painting and the window's device context ----
// The window's device context has no pixels (pixels null, size 0): it carries the text state
// (fonts are selected into it and measured there). The same context is returned each time.
DC* GetDC(HWND window);
int ReleaseDC(HWND window, DC* dc);
DC* BeginPaint(HWND window, PAINTSTRUCT* ps);
bool EndPaint(HWND window, const PAINTSTRUCT* ps);

// ---- Screen, cursor, icon ----
// SM_CXSCREEN / SM_CYSCREEN: the desktop's size; SM_CXDOUBLECLK / SM_CYDOUBLECLK: the double-click
// area (4 x 4 picture pixels). 0 for anything else or when no display could be opened.
int GetSystemMetrics(int index);
// Longest time between the two presses of a double click, in ms of the layer's tick clock.
uint32_t GetDoubleClickTime();
// IDC_PROGRAM (any instance): the program's own drawn cursor; IDC_ARROW with no instance: the
// system's arrow. Null for anything else. Handles live for the whole run.
HCURSOR LoadCursor(HINSTANCE instance, uint32_t id);
// IDI_APPLICATION: the program's own drawn icon. Null for anything else.
HICON LoadIcon(HINSTANCE instance, uint32_t id);
// Makes the cursor current (null hides it) and returns the previous one. Takes effect on the
// window thread.
HCURSOR SetCursor(HCURSOR cursor);

// ---- Picture placement ----
// Where a picture of picW x picH stands in a window of winW x winH: the largest whole-number
// scale that fits, centred; when even scale 1 does not fit, scaled down keeping its proportions.
Rect LetterboxRect(int winW, int winH, int picW, int picH);
// The window point (window pixels) at the centre of picture pixel (x, y) of the current window,
// for tests that inject mouse events. (x, y) unchanged when there is no window.
Point PictureToWindow(HWND window, int x, int y);
// The picture pixel under a window point, clamped to the picture.
Point WindowToPicture(HWND window, int x, int y);

// ---- Text ----
// Converts UTF-8 to Windows-1252 bytes; characters without a Windows-1252 code become '?'. Writes
// at most maxOut bytes (no terminating NUL) and returns how many it wrote.
int Utf8ToCp1252(const char* utf8, uint8_t* out, int maxOut);

// ---- Injection of system events (tests; any thread) ----
// Each call queues one event with the windowing system as if the user had done it; it is turned
// into messages by the next PeekMessage/GetMessage on the window thread. Mouse positions are
// window pixels (see PictureToWindow). All return false when there is no window or the event
// cannot be queued.
//
// A key press or release of a virtual key; `text` (UTF-8, may be null) is what the press types,
// as a real keyboard would report it; `repeat` marks an auto-repeated press.
bool InjectKey(HWND window, uint32_t vk, bool down, const char* text = nullptr, bool repeat = false);
// Typed text without a key (an input method).
bool InjectText(HWND window, const char* text);
bool InjectMouseMove(HWND window, int x, int y);
// button: 1 left, 2 middle, 3 right.
bool InjectMouseButton(HWND window, int button, bool down, int x, int y);
// A wheel turn: makes no message.
bool InjectMouseWheel(HWND window, int delta);
// Focus gained (true) or lost (false): WM_ACTIVATEAPP when the state changes.
bool InjectActivate(HWND window, bool active);
// The window was uncovered (WM_PAINT).
bool InjectExpose(HWND window);
// The window was minimised (false) or restored (true; WM_PAINT).
bool InjectRestore(HWND window, bool restored);
// The user asked to close the window (WM_CLOSE).
bool InjectClose(HWND window);

} // namespace plat
