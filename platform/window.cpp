// The one window, its message queue and the translation of system events into messages.
#include "window.h"

#include "ptime.h"
#include "winternal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <thread>

namespace plat {

struct Window {
    int unused = 0;
};
struct Instance {
    int unused = 0;
};
struct Cursor {
    uint32_t id = 0;
};
struct Icon {
    uint32_t id = 0;
};

namespace {

constexpr int kPicW = 640;
constexpr int kPicH = 480;
constexpr uint32_t kDoubleClickMs = 500;
constexpr int kDoubleClickArea = 4; // picture pixels, centred on the first press
constexpr size_t kQueueCapacity = 2048;
constexpr int kMaxChars = 15;

Cursor g_programCursor{IDC_PROGRAM};
Cursor g_arrowCursor{IDC_ARROW};
Icon g_programIcon{IDI_APPLICATION};

// A queued message with the characters its key press typed (for TranslateMessage).
struct QMsg {
    MSG msg;
    uint8_t chars[kMaxChars] = {};
    uint8_t nchars = 0;
};

// Fixed-size FIFO with removal anywhere (no allocation).
class MsgRing {
public:
    size_t size() const { return count_; }
    QMsg& at(size_t i) { return items_[(head_ + i) % kQueueCapacity]; }
    bool push(const QMsg& m) {
        if (count_ == kQueueCapacity) return false;
        items_[(head_ + count_) % kQueueCapacity] = m;
        ++count_;
        return true;
    }
    void erase(size_t i) {
        for (size_t k = i; k + 1 < count_; ++k) at(k) = at(k + 1);
        --count_;
    }
    void clear() { head_ = count_ = 0; }

private:
    QMsg items_[kQueueCapacity];
    size_t head_ = 0;
    size_t count_ = 0;
};

struct ClassEntry {
    bool used = false;
    char name[64] = {};
    WNDCLASS wc;
};

struct State {
    // Guarded by qm.
    std::mutex qm;
    std::condition_variable qcv;
    MsgRing posted;
    MsgRing input;
    bool quitPosted = false;
    int quitCode = 0;
    bool wakeRequested = false; // something for the window thread came since its last wait
    // The window thread waits on the windowing system's connection (a display driver that can be
    // woken); a flip or a posted message then ends the wait with an event of wakeEventType.
    std::atomic<bool> waitsOnSystem{false};
    uint32_t wakeEventType = 0;

    std::mutex classMutex;
    ClassEntry classes[8];

    std::atomic<bool> exists{false};
    std::atomic<bool> needsPaint{false};
    std::atomic<uint32_t> sdlWindowId{0};
    std::atomic<Cursor*> wantedCursor{&g_arrowCursor};
    std::thread::id windowThread;
    Window window;
    DC windowDC;

    // Window thread only.
    SDL_Window* sdlWin = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    detail::SurfacePresenter surfacePresenter; // used instead of the renderer when started
    int texW = 0, texH = 0;
    bool tex555 = false;
    bool haveFrame = false;
    SDL_Cursor* programCursor = nullptr;
    int programCursorScale = 0;
    SDL_Cursor* arrowCursor = nullptr;
    Cursor* appliedCursor = nullptr;
    bool cursorApplied = false;
    WNDPROC proc = nullptr;
    uint32_t classStyle = 0;
    bool visible = false;
    bool shownOnce = false;
    bool active = false;
    bool destroying = false;
    int winW = 0, winH = 0;
    int picW = kPicW, picH = kPicH;
    Rect box{0, 0, kPicW, kPicH};
    uint32_t heldButtons = 0; // MK_ bits
    Point mouse;
    bool keyDown[256] = {};
    bool leftAltDown = false;
    // Double clicks.
    int lastButton = 0;
    uint32_t lastDownTime = 0;
    Point lastDownPos;
    // The last key press taken from the input queue, for TranslateMessage.
    struct {
        bool valid = false;
        bool translated = false;
        uint32_t vk = 0;
        uint32_t time = 0;
        LPARAM lParam = 0;
        uint8_t chars[kMaxChars] = {};
        uint8_t nchars = 0;
    } stash;
};

State& S() {
    static State* s = new (std::malloc(sizeof(State))) State();
    return *s;
}

bool OnWindowThread(const State& s) { return s.exists.load() && std::this_thread::get_id() == s.windowThread; }

bool IsOurs(const State& s, HWND w) { return w == &s.window && s.exists.load(); }

bool MessageMatches(const MSG& m, HWND window, uint32_t min, uint32_t max) {
    if (window && m.hwnd != window) return false;
    if (min == 0 && max == 0) return true;
    return m.message >= min && m.message <= max;
}

// ---- Windows-1252 ----
// Unicode code points of 0x80..0x9F in Windows-1252 (0 = unassigned).
const uint16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

uint8_t CodePointToCp1252(uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<uint8_t>(cp);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] != 0 && kCp1252High[i] == cp) return static_cast<uint8_t>(0x80 + i);
    return '?';
}

// Title text for the windowing system, which wants UTF-8.
void Cp1252ToUtf8(const char* in, char* out, size_t outSize) {
    size_t o = 0;
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(in); p && *p; ++p) {
        uint32_t cp = *p;
        if (cp >= 0x80 && cp < 0xA0) cp = kCp1252High[cp - 0x80] ? kCp1252High[cp - 0x80] : '?';
        char buf[3];
        size_t n;
        if (cp < 0x80) {
            buf[0] = static_cast<char>(cp);
            n = 1;
        } else if (cp < 0x800) {
            buf[0] = static_cast<char>(0xC0 | (cp >> 6));
            buf[1] = static_cast<char>(0x80 | (cp & 0x3F));
            n = 2;
        } else {
            buf[0] = static_cast<char>(0xE0 | (cp >> 12));
            buf[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            buf[2] = static_cast<char>(0x80 | (cp & 0x3F));
            n = 3;
        }
        if (o + n + 1 > outSize) break;
        std::memcpy(out + o, buf, n);
        o += n;
    }
    if (outSize) out[o] = '\0';
}

// ---- Keys ----
struct KeyMap {
    SDL_Keycode sym;
    uint32_t vk;
};
// German layout first, so the reverse lookup (injection) picks the German keys.
const KeyMap kKeys[] = {
    {SDLK_BACKSPACE, VK_BACK},     {SDLK_TAB, VK_TAB},
    {SDLK_RETURN, VK_RETURN},      {SDLK_ESCAPE, VK_ESCAPE},
    {SDLK_SPACE, VK_SPACE},        {SDLK_PAGEUP, VK_PRIOR},
    {SDLK_PAGEDOWN, VK_NEXT},      {SDLK_END, VK_END},
    {SDLK_HOME, VK_HOME},          {SDLK_LEFT, VK_LEFT},
    {SDLK_UP, VK_UP},              {SDLK_RIGHT, VK_RIGHT},
    {SDLK_DOWN, VK_DOWN},          {SDLK_PRINTSCREEN, VK_SNAPSHOT},
    {SDLK_INSERT, VK_INSERT},      {SDLK_DELETE, VK_DELETE},
    {SDLK_LSHIFT, VK_SHIFT},       {SDLK_RSHIFT, VK_SHIFT},
    {SDLK_LCTRL, VK_CONTROL},      {SDLK_RCTRL, VK_CONTROL},
    {SDLK_LALT, VK_MENU},          {SDLK_RALT, VK_MENU},
    {SDLK_MODE, VK_MENU},          {SDLK_PAUSE, VK_PAUSE},
    {SDLK_CAPSLOCK, VK_CAPITAL},   {SDLK_LGUI, VK_LWIN},
    {SDLK_RGUI, VK_RWIN},          {SDLK_APPLICATION, VK_APPS},
    {SDLK_KP_0, VK_NUMPAD0},       {SDLK_KP_1, VK_NUMPAD0 + 1},
    {SDLK_KP_2, VK_NUMPAD0 + 2},   {SDLK_KP_3, VK_NUMPAD0 + 3},
    {SDLK_KP_4, VK_NUMPAD0 + 4},   {SDLK_KP_5, VK_NUMPAD0 + 5},
    {SDLK_KP_6, VK_NUMPAD0 + 6},   {SDLK_KP_7, VK_NUMPAD0 + 7},
    {SDLK_KP_8, VK_NUMPAD0 + 8},   {SDLK_KP_9, VK_NUMPAD0 + 9},
    {SDLK_KP_MULTIPLY, VK_MULTIPLY}, {SDLK_KP_PLUS, VK_ADD},
    {SDLK_KP_MINUS, VK_SUBTRACT},  {SDLK_KP_PERIOD, VK_DECIMAL},
    {SDLK_KP_COMMA, VK_SEPARATOR}, {SDLK_KP_DIVIDE, VK_DIVIDE},
    {SDLK_KP_ENTER, VK_RETURN},    {SDLK_F1, VK_F1},
    {SDLK_F2, VK_F2},              {SDLK_F3, VK_F3},
    {SDLK_F4, VK_F4},              {SDLK_F5, VK_F5},
    {SDLK_F6, VK_F6},              {SDLK_F7, VK_F7},
    {SDLK_F8, VK_F8},              {SDLK_F9, VK_F9},
    {SDLK_F10, VK_F10},            {SDLK_F11, VK_F11},
    {SDLK_F12, VK_F12},            {SDLK_NUMLOCKCLEAR, VK_NUMLOCK},
    {SDLK_SCROLLLOCK, VK_SCROLL},  {0xFC, VK_OEM_1},  // ü
    {SDLK_PLUS, VK_OEM_PLUS},      {SDLK_COMMA, VK_OEM_COMMA},
    {SDLK_MINUS, VK_OEM_MINUS},    {SDLK_PERIOD, VK_OEM_PERIOD},
    {SDLK_HASH, VK_OEM_2},         {0xF6, VK_OEM_3},   // ö
    {0xDF, VK_OEM_4},              {SDLK_CARET, VK_OEM_5}, // ß ^
    {0xB4, VK_OEM_6},              {0xE4, VK_OEM_7},   // ´ ä
    {SDLK_LESS, VK_OEM_102},       {SDLK_SEMICOLON, VK_OEM_1},
    {SDLK_EQUALS, VK_OEM_PLUS},    {SDLK_SLASH, VK_OEM_2},
    {SDLK_BACKQUOTE, VK_OEM_3},    {SDLK_LEFTBRACKET, VK_OEM_4},
    {SDLK_BACKSLASH, VK_OEM_5},    {SDLK_RIGHTBRACKET, VK_OEM_6},
    {SDLK_QUOTE, VK_OEM_7},
};

uint32_t KeyToVk(SDL_Keycode sym, SDL_Scancode sc) {
    if (sym >= SDLK_a && sym <= SDLK_z) return 'A' + static_cast<uint32_t>(sym - SDLK_a);
    if (sym >= SDLK_0 && sym <= SDLK_9) return '0' + static_cast<uint32_t>(sym - SDLK_0);
    for (const KeyMap& k : kKeys)
        if (k.sym == sym) return k.vk;
    // A layout key we do not know by its character: fall back on its position.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + static_cast<uint32_t>(sc - SDL_SCANCODE_A);
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + static_cast<uint32_t>(sc - SDL_SCANCODE_1);
    if (sc == SDL_SCANCODE_0) return '0';
    return 0;
}

SDL_Keycode VkToKey(uint32_t vk) {
    if (vk >= 'A' && vk <= 'Z') return SDLK_a + static_cast<SDL_Keycode>(vk - 'A');
    if (vk >= '0' && vk <= '9') return SDLK_0 + static_cast<SDL_Keycode>(vk - '0');
    for (const KeyMap& k : kKeys)
        if (k.vk == vk) return k.sym;
    return SDLK_UNKNOWN;
}

// ---- Presentation (window thread) ----
// The renderer draws with the processor: SDL's own software renderer, or OpenGL on a software
// rasteriser (a virtual display, a machine without a graphics driver).
bool DrawsInSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
    if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) return true;
    if (!info.name || std::strncmp(info.name, "opengl", 6) != 0) return false;
    // The renderer's context is current on this thread right after it was made.
    using GetStringFn = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetStringFn>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return false;
    constexpr unsigned int kGlRenderer = 0x1F01;
    const auto* name = reinterpret_cast<const char*>(getString(kGlRenderer));
    return detail::IsSoftwareGlName(name);
}

void UpdateLayout(State& s) {
    if (s.sdlWin) SDL_GetWindowSize(s.sdlWin, &s.winW, &s.winH);
    s.box = LetterboxRect(s.winW, s.winH, s.picW, s.picH);
}

// whole: draw the whole window again (it was uncovered or changed its size), not only what changed.
void Render(State& s, bool whole) {
    if (s.surfacePresenter.Started()) {
        s.surfacePresenter.Show(SDL_Rect{s.box.left, s.box.top, s.box.right - s.box.left, s.box.bottom - s.box.top},
                                whole);
        return;
    }
    if (!s.renderer) return;
    SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
    SDL_RenderClear(s.renderer);
    if (s.texture && s.haveFrame) {
        SDL_Rect dst{s.box.left, s.box.top, s.box.right - s.box.left, s.box.bottom - s.box.top};
        if (SDL_RenderCopy(s.renderer, s.texture, nullptr, &dst) != 0) detail::LogSdlError("SDL_RenderCopy");
    }
    SDL_RenderPresent(s.renderer);
}

void Upload(const uint16_t* pixels, int w, int h, bool is555, void* ctx) {
    State& s = *static_cast<State*>(ctx);
    if (s.surfacePresenter.Started()) {
        s.surfacePresenter.Upload(pixels, w, h, is555);
    } else if (!s.renderer) {
        return;
    } else if (!s.texture || s.texW != w || s.texH != h || s.tex555 != is555) {
        if (s.texture) SDL_DestroyTexture(s.texture);
        s.texture = SDL_CreateTexture(s.renderer, is555 ? SDL_PIXELFORMAT_RGB555 : SDL_PIXELFORMAT_RGB565,
                                      SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!s.texture) {
            detail::LogSdlError("SDL_CreateTexture");
            return;
        }
        s.texW = w;
        s.texH = h;
        s.tex555 = is555;
    }
    if (!s.surfacePresenter.Started() && SDL_UpdateTexture(s.texture, nullptr, pixels, w * 2) != 0)
        detail::LogSdlError("SDL_UpdateTexture");
    s.haveFrame = true;
    if (s.picW != w || s.picH != h) {
        s.picW = w;
        s.picH = h;
        UpdateLayout(s);
    }
}

void ApplyCursor(State& s) {
    Cursor* want = s.wantedCursor.load();
    int scale = (s.box.right - s.box.left) / (s.picW > 0 ? s.picW : kPicW);
    if (scale < 1) scale = 1;
    if (s.cursorApplied && want == s.appliedCursor && (want != &g_programCursor || scale == s.programCursorScale))
        return; // nothing changed (a cursor that could not be made is not tried again at the same scale)
    s.appliedCursor = want;
    s.cursorApplied = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "dummy") == 0) return; // headless: no pointer to show
    if (!want) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_Cursor* c = nullptr;
    if (want == &g_programCursor) {
        if (s.programCursorScale != scale) {
            s.programCursorScale = scale;
            SDL_Cursor* made = detail::MakeProgramCursor(scale);
            if (made) {
                SDL_SetCursor(made);
                if (s.programCursor) SDL_FreeCursor(s.programCursor);
                s.programCursor = made;
            }
        }
        c = s.programCursor;
    } else {
        if (!s.arrowCursor) s.arrowCursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
        c = s.arrowCursor;
    }
    if (c) SDL_SetCursor(c);
    SDL_ShowCursor(SDL_ENABLE);
}

// ---- System events to messages (window thread) ----
uint32_t ModifierBits(const State& s) {
    uint32_t m = 0;
    if (s.keyDown[VK_SHIFT]) m |= MK_SHIFT;
    if (s.keyDown[VK_CONTROL]) m |= MK_CONTROL;
    return m;
}

void QueueInput(State& s, const QMsg& q) {
    std::lock_guard<std::mutex> lock(s.qm);
    s.input.push(q);
    s.qcv.notify_all();
}

QMsg MakeMsg(State& s, uint32_t message, WPARAM wp, LPARAM lp) {
    QMsg q;
    q.msg.hwnd = &s.window;
    q.msg.message = message;
    q.msg.wParam = wp;
    q.msg.lParam = lp;
    q.msg.time = GetTickCount();
    q.msg.pt = s.mouse;
    return q;
}

void SetActive(State& s, bool active) {
    if (s.active == active) return;
    s.active = active;
    QueueInput(s, MakeMsg(s, WM_ACTIVATEAPP, active ? 1u : 0u, 0));
}

void QueueClose(State& s) {
    std::lock_guard<std::mutex> lock(s.qm);
    for (size_t i = 0; i < s.input.size(); ++i)
        if (s.input.at(i).msg.message == WM_CLOSE) return; // one close request is enough
    s.input.push(MakeMsg(s, WM_CLOSE, 0, 0));
    s.qcv.notify_all();
}

void OnKey(State& s, const SDL_KeyboardEvent& e) {
    uint32_t vk = KeyToVk(e.keysym.sym, e.keysym.scancode);
    if (vk == 0 || vk > 255) return;
    bool down = e.type == SDL_KEYDOWN;
    const bool altWasDown = s.leftAltDown;
    if (e.keysym.sym == SDLK_LALT) s.leftAltDown = down;
    // Left Alt (not AltGr, which counts as Ctrl+Alt) and F10 make system keys; the release of
    // Alt itself is still one (it was held until now).
    const bool altHeld = down ? s.leftAltDown : altWasDown;
    bool sys = ((altHeld && !s.keyDown[VK_CONTROL]) || vk == VK_F10);
    // The message itself says whether Alt was held (bit 29), so its handling does not depend on
    // the keyboard state at the time it is dispatched.
    const LPARAM altBit = (sys && altHeld) ? static_cast<LPARAM>(KEY_LPARAM_ALT) : 0;
    if (down) {
        bool wasDown = s.keyDown[vk] || e.repeat != 0;
        s.keyDown[vk] = true;
        QMsg q = MakeMsg(s, sys ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, MakeKeyLParam(0, wasDown, false) | altBit);
        if (!sys) {
            uint8_t c = 0;
            switch (vk) {
            case VK_BACK: c = 8; break;
            case VK_TAB: c = 9; break;
            case VK_RETURN: c = 13; break;
            case VK_ESCAPE: c = 27; break;
            default: break;
            }
            if (c) q.chars[q.nchars++] = c;
        }
        QueueInput(s, q);
    } else {
        s.keyDown[vk] = false;
        QueueInput(s, MakeMsg(s, sys ? WM_SYSKEYUP : WM_KEYUP, vk, MakeKeyLParam(0, true, true) | altBit));
    }
}

void OnText(State& s, const char* utf8) {
    // A text event holds at most 31 bytes, so at most 31 characters (an input method or a paste
    // may fill it).
    uint8_t bytes[sizeof(SDL_TextInputEvent::text)];
    int n = Utf8ToCp1252(utf8, bytes, static_cast<int>(sizeof(bytes)));
    if (n <= 0) return;
    std::lock_guard<std::mutex> lock(s.qm);
    // The text belongs to the latest key press: attach it there so TranslateMessage posts it.
    // Text longer than a key press can carry comes as characters of its own.
    for (size_t i = s.input.size(); n <= kMaxChars && i-- > 0;) {
        QMsg& q = s.input.at(i);
        if (q.msg.message == WM_SYSKEYDOWN) return; // Alt+key types nothing
        if (q.msg.message != WM_KEYDOWN) continue;
        if (q.nchars == 0) {
            std::memcpy(q.chars, bytes, static_cast<size_t>(n));
            q.nchars = static_cast<uint8_t>(n);
            return;
        }
        break;
    }
    bool keyStillQueued = false;
    for (size_t i = 0; i < s.input.size(); ++i)
        if (s.input.at(i).msg.message == WM_KEYDOWN) keyStillQueued = true;
    if (n <= kMaxChars && !keyStillQueued && s.stash.valid && !s.stash.translated && s.stash.nchars == 0) {
        std::memcpy(s.stash.chars, bytes, static_cast<size_t>(n));
        s.stash.nchars = static_cast<uint8_t>(n);
        return;
    }
    // Text with no key press to hang on: characters of their own.
    for (int i = 0; i < n; ++i) s.input.push(MakeMsg(s, WM_CHAR, bytes[i], 1));
    s.qcv.notify_all();
}

void OnMotion(State& s, int wx, int wy) {
    s.mouse = WindowToPicture(&s.window, wx, wy);
    WPARAM wp = s.heldButtons | ModifierBits(s);
    LPARAM lp = MakeLParam(static_cast<uint32_t>(s.mouse.x), static_cast<uint32_t>(s.mouse.y));
    std::lock_guard<std::mutex> lock(s.qm);
    // Like the system, keep only the latest position of a run of moves.
    if (s.input.size() > 0) {
        QMsg& last = s.input.at(s.input.size() - 1);
        if (last.msg.message == WM_MOUSEMOVE && last.msg.wParam == wp) {
            last.msg.lParam = lp;
            last.msg.time = GetTickCount();
            last.msg.pt = s.mouse;
            return;
        }
    }
    s.input.push(MakeMsg(s, WM_MOUSEMOVE, wp, lp));
    s.qcv.notify_all();
}

void OnButton(State& s, int button, bool down, int wx, int wy) {
    uint32_t bit, downMsg;
    switch (button) {
    case SDL_BUTTON_LEFT: bit = MK_LBUTTON; downMsg = WM_LBUTTONDOWN; break;
    case SDL_BUTTON_RIGHT: bit = MK_RBUTTON; downMsg = WM_RBUTTONDOWN; break;
    case SDL_BUTTON_MIDDLE: bit = MK_MBUTTON; downMsg = WM_MBUTTONDOWN; break;
    default: return;
    }
    s.mouse = WindowToPicture(&s.window, wx, wy);
    LPARAM lp = MakeLParam(static_cast<uint32_t>(s.mouse.x), static_cast<uint32_t>(s.mouse.y));
    uint32_t message;
    if (down) {
        s.heldButtons |= bit;
        uint32_t now = GetTickCount();
        bool dbl = (s.classStyle & CS_DBLCLKS) && s.lastButton == button && now - s.lastDownTime <= kDoubleClickMs &&
                   std::abs(s.mouse.x - s.lastDownPos.x) <= kDoubleClickArea / 2 &&
                   std::abs(s.mouse.y - s.lastDownPos.y) <= kDoubleClickArea / 2;
        if (dbl) {
            message = downMsg + 2;
            s.lastButton = 0; // a third press starts over
        } else {
            message = downMsg;
            s.lastButton = button;
            s.lastDownTime = now;
            s.lastDownPos = s.mouse;
        }
    } else {
        s.heldButtons &= ~bit;
        message = downMsg + 1;
    }
    QueueInput(s, MakeMsg(s, message, s.heldButtons | ModifierBits(s), lp));
}

void PresentNowLocked(State& s) {
    if (detail::TakeFrame(&Upload, &s)) Render(s, false);
}

void OnWindowEvent(State& s, const SDL_WindowEvent& e) {
    switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED: SetActive(s, true); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: SetActive(s, false); break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESTORED:
        s.needsPaint = true;
        Render(s, true);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        UpdateLayout(s);
        Render(s, true);
        break;
    case SDL_WINDOWEVENT_CLOSE: QueueClose(s); break;
    default: break;
    }
}

void Pump(State& s) {
    PresentNowLocked(s);
    ApplyCursor(s);
    SDL_Event e;
    while (s.exists.load() && SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: OnKey(s, e.key); break;
        case SDL_TEXTINPUT: OnText(s, e.text.text); break;
        case SDL_MOUSEMOTION: OnMotion(s, e.motion.x, e.motion.y); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: OnButton(s, e.button.button, e.type == SDL_MOUSEBUTTONDOWN, e.button.x, e.button.y); break;
        case SDL_MOUSEWHEEL: break; // the program has no use for the wheel
        case SDL_WINDOWEVENT: OnWindowEvent(s, e.window); break;
        case SDL_QUIT: QueueClose(s); break;
        default: break;
        }
    }
}

// Ends a wait of the window thread on the message queue, or the next one at once; without qm.
void WakeQueueWaiter(State& s) {
    std::lock_guard<std::mutex> lock(s.qm);
    s.wakeRequested = true;
    s.qcv.notify_all();
}

// Ends a WaitForMessageOrFrame of the window thread, or the next one at once; without qm. On the
// windowing system's connection an event does it: one that comes before the wait ends the wait
// as soon as it begins, so no wake is lost.
void WakeWindowThread(State& s) {
    WakeQueueWaiter(s);
    if (!s.waitsOnSystem.load()) return;
    SDL_Event e{};
    e.type = s.wakeEventType;
    SDL_PushEvent(&e); // a full queue has events enough to end the wait
}

bool Push(SDL_Event& e) {
    int r = SDL_PushEvent(&e);
    if (r < 0) detail::LogSdlError("SDL_PushEvent");
    if (r == 1) WakeQueueWaiter(S()); // a window thread waiting on the queue, not on the system
    return r == 1;
}

bool InjectWindowEvent(HWND window, uint8_t what) {
    State& s = S();
    if (!IsOurs(s, window)) return false;
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.timestamp = SDL_GetTicks();
    e.window.windowID = s.sdlWindowId.load();
    e.window.event = what;
    return Push(e);
}

} // namespace

// ======================================================================================
namespace detail {

bool IsWindowThread() { return OnWindowThread(S()); }

void WindowPresentNow() {
    State& s = S();
    if (OnWindowThread(s)) PresentNowLocked(s);
}

void WakeForFrame() { WakeWindowThread(S()); }

} // namespace detail

int Utf8ToCp1252(const char* utf8, uint8_t* out, int maxOut) {
    if (!utf8 || !out || maxOut <= 0) return 0;
    const auto* p = reinterpret_cast<const uint8_t*>(utf8);
    int n = 0;
    while (*p && n < maxOut) {
        uint32_t cp;
        int extra;
        if (*p < 0x80) {
            cp = *p;
            extra = 0;
        } else if ((*p & 0xE0) == 0xC0) {
            cp = *p & 0x1F;
            extra = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            cp = *p & 0x0F;
            extra = 2;
        } else if ((*p & 0xF8) == 0xF0) {
            cp = *p & 0x07;
            extra = 3;
        } else {
            out[n++] = '?';
            ++p;
            continue;
        }
        ++p;
        bool ok = true;
        for (int i = 0; i < extra; ++i) {
            if ((*p & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (*p & 0x3F);
            ++p;
        }
        out[n++] = ok ? CodePointToCp1252(cp) : static_cast<uint8_t>('?');
    }
    return n;
}

Rect LetterboxRect(int winW, int winH, int picW, int picH) {
    if (winW <= 0 || winH <= 0 || picW <= 0 || picH <= 0) return Rect{0, 0, picW > 0 ? picW : 0, picH > 0 ? picH : 0};
    int w, h;
    int scale = std::min(winW / picW, winH / picH);
    if (scale >= 1) {
        w = picW * scale;
        h = picH * scale;
    } else if (static_cast<int64_t>(winW) * picH <= static_cast<int64_t>(winH) * picW) {
        w = winW;
        h = static_cast<int>(static_cast<int64_t>(winW) * picH / picW);
    } else {
        h = winH;
        w = static_cast<int>(static_cast<int64_t>(winH) * picW / picH);
    }
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    int x = (winW - w) / 2;
    int y = (winH - h) / 2;
    return Rect{x, y, x + w, y + h};
}

Point PictureToWindow(HWND window, int x, int y) {
    State& s = S();
    if (!IsOurs(s, window)) return Point{x, y};
    Rect b = s.box;
    int64_t bw = b.right - b.left, bh = b.bottom - b.top;
    return Point{static_cast<int32_t>(b.left + (2 * x + 1) * bw / (2 * s.picW)),
                 static_cast<int32_t>(b.top + (2 * y + 1) * bh / (2 * s.picH))};
}

Point WindowToPicture(HWND window, int x, int y) {
    State& s = S();
    if (!IsOurs(s, window)) return Point{x, y};
    Rect b = s.box;
    int64_t bw = b.right - b.left, bh = b.bottom - b.top;
    if (bw <= 0 || bh <= 0) return Point{0, 0};
    int64_t px = (static_cast<int64_t>(x) - b.left) * s.picW;
    int64_t py = (static_cast<int64_t>(y) - b.top) * s.picH;
    px = px < 0 ? 0 : px / bw;
    py = py < 0 ? 0 : py / bh;
    if (px > s.picW - 1) px = s.picW - 1;
    if (py > s.picH - 1) py = s.picH - 1;
    return Point{static_cast<int32_t>(px), static_cast<int32_t>(py)};
}

// ---- Classes ----
uint16_t RegisterClass(const WNDCLASS& wc) {
    if (!wc.lpszClassName || !wc.lpszClassName[0] || !wc.lpfnWndProc) return 0;
    if (std::strlen(wc.lpszClassName) >= sizeof(ClassEntry::name)) return 0;
    State& s = S();
    std::lock_guard<std::mutex> lock(s.classMutex);
    for (ClassEntry& c : s.classes)
        if (c.used && strcasecmp(c.name, wc.lpszClassName) == 0) return 0;
    for (size_t i = 0; i < std::size(s.classes); ++i) {
        ClassEntry& c = s.classes[i];
        if (c.used) continue;
        c.used = true;
        std::snprintf(c.name, sizeof(c.name), "%s", wc.lpszClassName);
        c.wc = wc;
        c.wc.lpszClassName = c.name;
        return static_cast<uint16_t>(0xC000 + i);
    }
    return 0;
}

bool UnregisterClass(const char* className, HINSTANCE) {
    if (!className) return false;
    State& s = S();
    std::lock_guard<std::mutex> lock(s.classMutex);
    for (ClassEntry& c : s.classes) {
        if (c.used && strcasecmp(c.name, className) == 0) {
            c = ClassEntry{};
            return true;
        }
    }
    return false;
}

// ---- The windowing system ----
// Started once for the whole run and never stopped: every start opens a new connection to the
// display server, and under load a display that just served one connection may refuse the next.
namespace {

struct Video {
    std::mutex m;
    int state = 0;           // 0 not started, 1 running, -1 could not open a display
    char driver[128] = {};   // in use, or the one(s) tried
};

Video& V() {
    static Video v;
    return v;
}

// Drivers that run without any display. Taken only when SDL_VIDEODRIVER names them: a program
// that silently falls back to one of them runs on without a window.
bool IsHeadlessDriver(const char* name) {
    return strcasecmp(name, "dummy") == 0 || strcasecmp(name, "offscreen") == 0 || strcasecmp(name, "evdev") == 0;
}

void AppendName(char* list, size_t size, const char* name) {
    size_t used = std::strlen(list);
    std::snprintf(list + used, size - used, "%s%s", used ? ", " : "", name);
}

// With the lock held.
bool StartVideoLocked(Video& v) {
    // The window's hints are set before SDL runs anything on another thread (an audio output
    // opened ahead reads hints while it starts): SDL's list of hints is not guarded. Nearest
    // pixel when the picture is scaled; a click that activates the window is a click as well;
    // the window's own pixel buffer (SurfacePresenter) stays a buffer in memory instead of a
    // texture of an OpenGL renderer.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);  // the hint, else SDL_VIDEODRIVER
    if (asked && *asked) {
        std::snprintf(v.driver, sizeof v.driver, "%s", asked);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "platform: cannot open the display with video driver %s: %s\n", asked, SDL_GetError());
            return false;
        }
    } else {
        // Each driver with a real display in SDL's order, each failure reported on its own.
        bool up = false;
        for (int i = 0; i < SDL_GetNumVideoDrivers() && !up; ++i) {
            const char* name = SDL_GetVideoDriver(i);
            if (!name || IsHeadlessDriver(name)) continue;
            AppendName(v.driver, sizeof v.driver, name);
            SDL_SetHint(SDL_HINT_VIDEODRIVER, name);
            up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
            if (!up) std::fprintf(stderr, "platform: video driver %s: %s\n", name, SDL_GetError());
        }
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        if (!up) {
            std::fprintf(stderr, "platform: cannot open a display (video drivers tried: %s); set DISPLAY, or "
                                 "SDL_VIDEODRIVER=dummy to run without a window\n",
                         v.driver[0] ? v.driver : "none");
            return false;
        }
    }
    const char* current = SDL_GetCurrentVideoDriver();
    std::snprintf(v.driver, sizeof v.driver, "%s", current ? current : "");
    return true;
}

} // namespace

bool StartVideo() {
    Video& v = V();
    std::lock_guard<std::mutex> lock(v.m);
    if (v.state == 0) v.state = StartVideoLocked(v) ? 1 : -1;
    return v.state > 0;
}

bool AskDisplayAhead() {
    const char* videoDriver = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (videoDriver && *videoDriver && strcasecmp(videoDriver, "x11") != 0) return false;
    return detail::AskDisplayOnThread();
}

const char* VideoDriverName() {
    Video& v = V();
    std::lock_guard<std::mutex> lock(v.m);
    return v.driver;
}

// ---- The window ----
HWND CreateWindowEx(uint32_t exStyle, const char* className, const char* title, uint32_t style, int x, int y,
                    int width, int height, HWND, void*, HINSTANCE, void*) {
    State& s = S();
    if (s.exists.load() || !className) return nullptr;
    WNDCLASS wc;
    {
        std::lock_guard<std::mutex> lock(s.classMutex);
        bool found = false;
        for (ClassEntry& c : s.classes) {
            if (c.used && strcasecmp(c.name, className) == 0) {
                wc = c.wc;
                found = true;
            }
        }
        if (!found) return nullptr;
    }
    if (!StartVideo()) return nullptr;
    int refresh = 60;
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        if (width <= 0) width = mode.w;
        if (height <= 0) height = mode.h;
        if (mode.refresh_rate >= 30 && mode.refresh_rate <= 240) refresh = mode.refresh_rate;
    }
    if (width <= 0) width = kPicW;
    if (height <= 0) height = kPicH;
    // What the X display was asked ahead (AskDisplayAhead), if it was.
    const char* videoDriver = SDL_GetCurrentVideoDriver();
    const detail::DisplayAnswer display = videoDriver && std::strcmp(videoDriver, "x11") == 0
                                              ? detail::DisplayAnswerAhead()
                                              : detail::DisplayAnswer{};
    uint32_t flags = SDL_WINDOW_HIDDEN;
    flags |= (style & WS_POPUP) ? SDL_WINDOW_BORDERLESS : SDL_WINDOW_RESIZABLE;
    // A pop-up that covers the whole desktop is the program's full-screen window: ask for it as
    // such, so that window managers neither shrink it nor leave their panels over it. Without a
    // window manager nobody acts on that request (the window covers the desktop as it is), and
    // SDL would wait a tenth of a second for the window to change when it is shown.
    if ((style & WS_POPUP) && x == 0 && y == 0 && width == mode.w && height == mode.h && mode.w > 0 &&
        (!display.known || display.windowManager))
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (exStyle & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    char utf8Title[512];
    Cp1252ToUtf8(title ? title : "", utf8Title, sizeof(utf8Title));
    SDL_Window* win = SDL_CreateWindow(utf8Title, x, y, width, height, flags);
    if (!win) {
        detail::LogSdlError("SDL_CreateWindow");
        return nullptr;
    }
    // OpenGL found ahead to draw with the processor: no renderer is started only to learn that
    // again (its start is the longest part of a program's start-up there). A renderer asked for
    // by name is started and asked itself.
    const char* renderDriver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool softwareGl = display.known && display.softwareGl && !(renderDriver && *renderDriver);
    SDL_Renderer* ren = softwareGl ? nullptr : SDL_CreateRenderer(win, -1, 0);
    if (!ren && !softwareGl) detail::LogSdlError("SDL_CreateRenderer");
    // Where the processor draws anyway, the window's own buffer is the cheaper way: it scales and
    // sends only what changed, where a renderer redraws and sends the whole window every frame.
    s.surfacePresenter.Stop();
    if (!ren || DrawsInSoftware(ren)) {
        if (ren) SDL_DestroyRenderer(ren);
        ren = nullptr;
        if (!s.surfacePresenter.Start(win)) {
            ren = SDL_CreateRenderer(win, -1, 0);
            if (!ren) detail::LogSdlError("SDL_CreateRenderer");
        }
    }
    if (wc.hIcon == &g_programIcon) {
        if (SDL_Surface* icon = detail::MakeProgramIcon()) {
            SDL_SetWindowIcon(win, icon);
            SDL_FreeSurface(icon);
        }
    }
    {
        std::lock_guard<std::mutex> lock(s.qm);
        s.posted.clear();
        s.input.clear();
        s.quitPosted = false;
        s.quitCode = 0;
    }
    s.sdlWin = win;
    s.renderer = ren;
    s.texture = nullptr;
    s.texW = s.texH = 0;
    s.haveFrame = false;
    s.proc = wc.lpfnWndProc;
    s.classStyle = wc.style;
    s.visible = s.shownOnce = s.active = s.destroying = false;
    s.picW = kPicW;
    s.picH = kPicH;
    s.heldButtons = 0;
    s.mouse = Point{};
    std::memset(s.keyDown, 0, sizeof(s.keyDown));
    s.leftAltDown = false;
    s.lastButton = 0;
    s.stash.valid = false;
    s.windowDC = DC{};
    s.windowDC.width = 0;
    s.windowDC.height = 0;
    s.cursorApplied = false;
    if (wc.hCursor) s.wantedCursor = wc.hCursor;
    s.windowThread = std::this_thread::get_id();
    s.sdlWindowId = SDL_GetWindowID(win);
    s.needsPaint = true;
    if (s.wakeEventType == 0) {
        const uint32_t type = SDL_RegisterEvents(1);
        if (type != static_cast<uint32_t>(-1)) s.wakeEventType = type;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    s.waitsOnSystem = driver && !IsHeadlessDriver(driver) && s.wakeEventType != 0;
    s.exists = true;
    UpdateLayout(s);
    ApplyCursor(s);
    detail::PresenterWindowCreated(refresh);
    return &s.window;
}

bool DestroyWindow(HWND window) {
    State& s = S();
    if (!IsOurs(s, window) || !OnWindowThread(s) || s.destroying) return false;
    s.destroying = true;
    SendMessage(window, WM_DESTROY, 0, 0);
    detail::PresenterWindowDestroyed();
    s.waitsOnSystem = false;
    {
        std::lock_guard<std::mutex> lock(s.qm);
        s.exists = false;
        s.input.clear();
        for (size_t i = s.posted.size(); i-- > 0;)
            if (s.posted.at(i).msg.hwnd == &s.window) s.posted.erase(i);
    }
    if (s.texture) SDL_DestroyTexture(s.texture);
    if (s.renderer) SDL_DestroyRenderer(s.renderer);
    s.surfacePresenter.Stop();
    SDL_ShowCursor(SDL_ENABLE);
    SDL_SetCursor(SDL_GetDefaultCursor());
    if (s.programCursor) SDL_FreeCursor(s.programCursor);
    if (s.arrowCursor) SDL_FreeCursor(s.arrowCursor);
    SDL_DestroyWindow(s.sdlWin);
    s.texture = nullptr;
    s.renderer = nullptr;
    s.programCursor = nullptr;
    s.programCursorScale = 0;
    s.arrowCursor = nullptr;
    s.sdlWin = nullptr;
    s.sdlWindowId = 0;
    s.proc = nullptr;
    s.destroying = false;
    SDL_TLSCleanup(); // the window thread may end now; free what the windowing system kept for it
    return true;
}

bool IsWindow(HWND window) { return IsOurs(S(), window); }

bool ShowWindow(HWND window, int command) {
    State& s = S();
    if (!IsOurs(s, window) || !OnWindowThread(s)) return false;
    bool was = s.visible;
    if (command == SW_HIDE) {
        SDL_HideWindow(s.sdlWin);
        s.visible = false;
        return was;
    }
    SDL_ShowWindow(s.sdlWin);
    s.visible = true;
    if (command == SW_SHOWMINIMIZED || command == SW_MINIMIZE || command == 7 /* SW_SHOWMINNOACTIVE */) {
        SDL_MinimizeWindow(s.sdlWin);
    } else {
        if (command == SW_RESTORE) SDL_RestoreWindow(s.sdlWin);
        SDL_RaiseWindow(s.sdlWin);
        if (!s.shownOnce) {
            s.shownOnce = true;
            SetActive(s, true);
        }
    }
    UpdateLayout(s);
    Render(s, true);
    return was;
}

bool UpdateWindow(HWND window) {
    State& s = S();
    if (!IsOurs(s, window)) return false;
    if (s.needsPaint.load() && s.visible) SendMessage(window, WM_PAINT, 0, 0);
    return true;
}

bool InvalidateRect(HWND window, const Rect*, bool) {
    State& s = S();
    if (!IsOurs(s, window)) return false;
    s.needsPaint = true;
    if (!OnWindowThread(s)) WakeWindowThread(s);
    return true;
}

// ---- Messages ----
bool PeekMessage(MSG* msg, HWND window, uint32_t min, uint32_t max, uint32_t removeFlags) {
    if (!msg) return false;
    State& s = S();
    if (OnWindowThread(s)) Pump(s);
    bool remove = (removeFlags & PM_REMOVE) != 0;
    std::lock_guard<std::mutex> lock(s.qm);
    for (size_t i = 0; i < s.posted.size(); ++i) {
        if (!MessageMatches(s.posted.at(i).msg, window, min, max)) continue;
        *msg = s.posted.at(i).msg;
        if (remove) s.posted.erase(i);
        return true;
    }
    if (s.quitPosted && !window && ((min == 0 && max == 0) || (WM_QUIT >= min && WM_QUIT <= max))) {
        *msg = MSG{};
        msg->message = WM_QUIT;
        msg->wParam = static_cast<WPARAM>(s.quitCode);
        msg->time = GetTickCount();
        if (remove) s.quitPosted = false;
        return true;
    }
    for (size_t i = 0; i < s.input.size(); ++i) {
        if (!MessageMatches(s.input.at(i).msg, window, min, max)) continue;
        const QMsg& q = s.input.at(i);
        *msg = q.msg;
        if (remove) {
            if (q.msg.message == WM_KEYDOWN) {
                s.stash.valid = true;
                s.stash.translated = false;
                s.stash.vk = q.msg.wParam;
                s.stash.time = q.msg.time;
                s.stash.lParam = q.msg.lParam;
                std::memcpy(s.stash.chars, q.chars, sizeof(q.chars));
                s.stash.nchars = q.nchars;
            }
            s.input.erase(i);
        }
        return true;
    }
    if (s.exists.load() && s.visible && s.needsPaint.load()) {
        MSG m;
        m.hwnd = &s.window;
        m.message = WM_PAINT;
        m.time = GetTickCount();
        m.pt = s.mouse;
        if (MessageMatches(m, window, min, max)) {
            *msg = m; // stays until the window is painted (BeginPaint or the default procedure)
            return true;
        }
    }
    return false;
}

bool GetMessage(MSG* msg, HWND window, uint32_t min, uint32_t max) {
    State& s = S();
    for (;;) {
        if (PeekMessage(msg, window, min, max, PM_REMOVE)) return msg->message != WM_QUIT;
        std::unique_lock<std::mutex> lock(s.qm);
        // Wake for posted messages at once, and every few ms to pump the system's events.
        s.qcv.wait_for(lock, std::chrono::milliseconds(5));
    }
}

bool TranslateMessage(const MSG* msg) {
    if (!msg || msg->message != WM_KEYDOWN) return false;
    State& s = S();
    std::lock_guard<std::mutex> lock(s.qm);
    uint8_t chars[kMaxChars];
    int n = 0;
    if (s.stash.valid && !s.stash.translated && s.stash.vk == msg->wParam && s.stash.time == msg->time &&
        s.stash.lParam == msg->lParam) {
        s.stash.translated = true;
        n = s.stash.nchars;
        std::memcpy(chars, s.stash.chars, static_cast<size_t>(n));
    } else {
        // A key press the program made itself: what the key types with no modifier held.
        uint32_t vk = msg->wParam;
        uint8_t c = 0;
        if (vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_SPACE) c = static_cast<uint8_t>(vk);
        else if (vk >= 'A' && vk <= 'Z') c = static_cast<uint8_t>(vk - 'A' + 'a');
        else if (vk >= '0' && vk <= '9') c = static_cast<uint8_t>(vk);
        if (c) chars[n++] = c;
    }
    for (int i = 0; i < n; ++i) {
        QMsg q;
        q.msg = *msg;
        q.msg.message = WM_CHAR;
        q.msg.wParam = chars[i];
        if (!s.posted.push(q)) break;
    }
    if (n) s.qcv.notify_all();
    return n > 0;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT SendMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    State& s = S();
    if (!IsOurs(s, window) || !s.proc) return 0;
    return s.proc(window, message, wParam, lParam);
}

bool PostMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    State& s = S();
    {
        std::lock_guard<std::mutex> lock(s.qm);
        if (window && !IsOurs(s, window)) return false;
        QMsg q;
        q.msg.hwnd = window;
        q.msg.message = message;
        q.msg.wParam = wParam;
        q.msg.lParam = lParam;
        q.msg.time = GetTickCount();
        if (!s.posted.push(q)) return false;
        s.qcv.notify_all();
    }
    WakeWindowThread(s);
    return true;
}

void WaitForMessageOrFrame(uint32_t ms) {
    if (IsTestClock()) {
        Sleep(ms);
        return;
    }
    State& s = S();
    if (s.waitsOnSystem.load() && OnWindowThread(s)) {
        {
            std::lock_guard<std::mutex> lock(s.qm);
            if (s.wakeRequested || s.posted.size() > 0 || s.input.size() > 0 || s.quitPosted) {
                s.wakeRequested = false;
                return;
            }
        }
        // Sleeps in the windowing system's connection: input ends the wait as well.
        SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<uint32_t>(ms, INT32_MAX)));
        std::lock_guard<std::mutex> lock(s.qm);
        s.wakeRequested = false;
        return;
    }
    std::unique_lock<std::mutex> lock(s.qm);
    s.qcv.wait_for(lock, std::chrono::milliseconds(ms),
                   [&s] { return s.wakeRequested || s.posted.size() > 0 || s.input.size() > 0 || s.quitPosted; });
    s.wakeRequested = false;
}

void PostQuitMessage(int exitCode) {
    State& s = S();
    {
        std::lock_guard<std::mutex> lock(s.qm);
        s.quitPosted = true;
        s.quitCode = exitCode;
        s.qcv.notify_all();
    }
    WakeWindowThread(s);
}

LRESULT DefWindowProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    State& s = S();
    switch (message) {
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_PAINT:
        if (IsOurs(s, window)) s.needsPaint = false;
        return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (static_cast<uint32_t>(lParam) & KEY_LPARAM_ALT)) PostMessage(window, WM_CLOSE, 0, 0);
        return 0;
    default: (void)lParam; return 0;
    }
}

// ---- Painting ----
DC* GetDC(HWND window) {
    State& s = S();
    if (window && !IsOurs(s, window)) return nullptr;
    return &s.windowDC;
}

int ReleaseDC(HWND, DC* dc) { return dc == &S().windowDC ? 1 : 0; }

DC* BeginPaint(HWND window, PAINTSTRUCT* ps) {
    State& s = S();
    if (!IsOurs(s, window)) return nullptr;
    s.needsPaint = false;
    if (ps) {
        ps->hdc = &s.windowDC;
        ps->fErase = false;
        ps->rcPaint = Rect{0, 0, s.picW, s.picH};
    }
    return &s.windowDC;
}

bool EndPaint(HWND window, const PAINTSTRUCT*) { return IsOurs(S(), window); }

// ---- Screen, cursor, icon ----
int GetSystemMetrics(int index) {
    if (index == SM_CXDOUBLECLK || index == SM_CYDOUBLECLK) return kDoubleClickArea;
    if (index != SM_CXSCREEN && index != SM_CYSCREEN) return 0;
    if (!StartVideo()) return 0;
    SDL_DisplayMode mode{};
    int r = 0;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) r = index == SM_CXSCREEN ? mode.w : mode.h;
    else detail::LogSdlError("SDL_GetDesktopDisplayMode");
    return r;
}

uint32_t GetDoubleClickTime() { return kDoubleClickMs; }

HCURSOR LoadCursor(HINSTANCE instance, uint32_t id) {
    if (id == IDC_PROGRAM) return &g_programCursor;
    if (id == IDC_ARROW && !instance) return &g_arrowCursor;
    return nullptr;
}

HICON LoadIcon(HINSTANCE, uint32_t id) { return id == IDI_APPLICATION ? &g_programIcon : nullptr; }

HCURSOR SetCursor(HCURSOR cursor) {
    State& s = S();
    HCURSOR prev = s.wantedCursor.exchange(cursor);
    if (OnWindowThread(s)) ApplyCursor(s);
    else WakeWindowThread(s);
    return prev;
}

// ---- Injection ----
bool InjectKey(HWND window, uint32_t vk, bool down, const char* text, bool repeat) {
    State& s = S();
    if (!IsOurs(s, window)) return false;
    SDL_Keycode sym = VkToKey(vk);
    if (sym == SDLK_UNKNOWN) return false;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.timestamp = SDL_GetTicks();
    e.key.windowID = s.sdlWindowId.load();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    if (!Push(e)) return false;
    if (down && text && *text) return InjectText(window, text);
    return true;
}

bool InjectText(HWND window, const char* text) {
    State& s = S();
    if (!IsOurs(s, window) || !text) return false;
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.timestamp = SDL_GetTicks();
    e.text.windowID = s.sdlWindowId.load();
    std::snprintf(e.text.text, sizeof(e.text.text), "%s", text);
    return Push(e);
}

bool InjectMouseMove(HWND window, int x, int y) {
    State& s = S();
    if (!IsOurs(s, window)) return false;
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.timestamp = SDL_GetTicks();
    e.motion.windowID = s.sdlWindowId.load();
    e.motion.x = x;
    e.motion.y = y;
    return Push(e);
}

bool InjectMouseButton(HWND window, int button, bool down, int x, int y) {
    State& s = S();
    if (!IsOurs(s, window) || button < 1 || button > 3) return false;
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.timestamp = SDL_GetTicks();
    e.button.windowID = s.sdlWindowId.load();
    e.button.button = static_cast<uint8_t>(button);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    return Push(e);
}

bool InjectMouseWheel(HWND window, int delta) {
    State& s = S();
    if (!IsOurs(s, window)) return false;
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.timestamp = SDL_GetTicks();
    e.wheel.windowID = s.sdlWindowId.load();
    e.wheel.y = delta;
    return Push(e);
}

bool InjectActivate(HWND window, bool active) {
    return InjectWindowEvent(window, active ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
}

bool InjectExpose(HWND window) { return InjectWindowEvent(window, SDL_WINDOWEVENT_EXPOSED); }

bool InjectRestore(HWND window, bool restored) {
    return InjectWindowEvent(window, restored ? SDL_WINDOWEVENT_RESTORED : SDL_WINDOWEVENT_MINIMIZED);
}

bool InjectClose(HWND window) { return InjectWindowEvent(window, SDL_WINDOWEVENT_CLOSE); }

} // namespace plat
