#pragma once
// Window-message vocabulary of the platform layer: the message numbers, virtual-key codes, mouse
// button bits and parameter packing that the window procedure and the input code read. The numbers
// are the classic desktop ones, so code written against them reads the way it always did.
#include <cstdint>

namespace plat {

using WPARAM = uint32_t;
using LPARAM = int32_t;
using LRESULT = int32_t;

struct Point {
    int32_t x = 0;
    int32_t y = 0;
};

// A rectangle: left and top inside, right and bottom just outside.
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// ---- Message numbers ----
constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_CREATE = 0x0001;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_ERASEBKGND = 0x0014;
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr uint32_t WM_SETCURSOR = 0x0020;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A; // named for completeness: the layer never sends it
constexpr uint32_t WM_USER = 0x0400;

// ---- Mouse-message wParam bits: buttons and modifier keys held ----
constexpr uint32_t MK_LBUTTON = 0x0001;
constexpr uint32_t MK_RBUTTON = 0x0002;
constexpr uint32_t MK_SHIFT = 0x0004;
constexpr uint32_t MK_CONTROL = 0x0008;
constexpr uint32_t MK_MBUTTON = 0x0010;

// ---- Virtual-key codes (wParam of the key messages) ----
constexpr uint32_t VK_LBUTTON = 0x01;
constexpr uint32_t VK_RBUTTON = 0x02;
constexpr uint32_t VK_MBUTTON = 0x04;
constexpr uint32_t VK_BACK = 0x08;
constexpr uint32_t VK_TAB = 0x09;
constexpr uint32_t VK_CLEAR = 0x0C;
constexpr uint32_t VK_RETURN = 0x0D;
constexpr uint32_t VK_SHIFT = 0x10;
constexpr uint32_t VK_CONTROL = 0x11;
constexpr uint32_t VK_MENU = 0x12; // Alt
constexpr uint32_t VK_PAUSE = 0x13;
constexpr uint32_t VK_CAPITAL = 0x14;
constexpr uint32_t VK_ESCAPE = 0x1B;
constexpr uint32_t VK_SPACE = 0x20;
constexpr uint32_t VK_PRIOR = 0x21; // Page Up
constexpr uint32_t VK_NEXT = 0x22;  // Page Down
constexpr uint32_t VK_END = 0x23;
constexpr uint32_t VK_HOME = 0x24;
constexpr uint32_t VK_LEFT = 0x25;
constexpr uint32_t VK_UP = 0x26;
constexpr uint32_t VK_RIGHT = 0x27;
constexpr uint32_t VK_DOWN = 0x28;
constexpr uint32_t VK_SNAPSHOT = 0x2C;
constexpr uint32_t VK_INSERT = 0x2D;
constexpr uint32_t VK_DELETE = 0x2E;
// '0'..'9' are 0x30..0x39 and 'A'..'Z' are 0x41..0x5A: the character itself.
constexpr uint32_t VK_LWIN = 0x5B;
constexpr uint32_t VK_RWIN = 0x5C;
constexpr uint32_t VK_APPS = 0x5D;
constexpr uint32_t VK_NUMPAD0 = 0x60; // .. VK_NUMPAD9 = 0x69
constexpr uint32_t VK_MULTIPLY = 0x6A;
constexpr uint32_t VK_ADD = 0x6B;
constexpr uint32_t VK_SEPARATOR = 0x6C;
constexpr uint32_t VK_SUBTRACT = 0x6D;
constexpr uint32_t VK_DECIMAL = 0x6E;
constexpr uint32_t VK_DIVIDE = 0x6F;
constexpr uint32_t VK_F1 = 0x70; // .. VK_F12 = 0x7B
constexpr uint32_t VK_F2 = 0x71;
constexpr uint32_t VK_F3 = 0x72;
constexpr uint32_t VK_F4 = 0x73;
constexpr uint32_t VK_F5 = 0x74;
constexpr uint32_t VK_F6 = 0x75;
constexpr uint32_t VK_F7 = 0x76;
constexpr uint32_t VK_F8 = 0x77;
constexpr uint32_t VK_F9 = 0x78;
constexpr uint32_t VK_F10 = 0x79;
constexpr uint32_t VK_F11 = 0x7A;
constexpr uint32_t VK_F12 = 0x7B;
constexpr uint32_t VK_NUMLOCK = 0x90;
constexpr uint32_t VK_SCROLL = 0x91;
// Keys whose character depends on the keyboard layout; the comments name the German key.
constexpr uint32_t VK_OEM_1 = 0xBA;      // Ü
constexpr uint32_t VK_OEM_PLUS = 0xBB;   // +
constexpr uint32_t VK_OEM_COMMA = 0xBC;  // ,
constexpr uint32_t VK_OEM_MINUS = 0xBD;  // -
constexpr uint32_t VK_OEM_PERIOD = 0xBE; // .
constexpr uint32_t VK_OEM_2 = 0xBF;      // #
constexpr uint32_t VK_OEM_3 = 0xC0;      // Ö
constexpr uint32_t VK_OEM_4 = 0xDB;      // ß
constexpr uint32_t VK_OEM_5 = 0xDC;      // ^
constexpr uint32_t VK_OEM_6 = 0xDD;      // ´
constexpr uint32_t VK_OEM_7 = 0xDE;      // Ä
constexpr uint32_t VK_OEM_102 = 0xE2;    // <

// ---- Parameter packing ----
constexpr uint16_t LoWord(uint32_t v) { return static_cast<uint16_t>(v & 0xFFFFu); }
constexpr uint16_t HiWord(uint32_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFFu); }
constexpr LPARAM MakeLParam(uint32_t low, uint32_t high) {
    return static_cast<LPARAM>((low & 0xFFFFu) | ((high & 0xFFFFu) << 16));
}
// Signed coordinates of a mouse message's lParam (a captured mouse may report negative ones).
constexpr int32_t GetXLParam(LPARAM lp) { return static_cast<int16_t>(LoWord(static_cast<uint32_t>(lp))); }
constexpr int32_t GetYLParam(LPARAM lp) { return static_cast<int16_t>(HiWord(static_cast<uint32_t>(lp))); }

// lParam of a key message: repeat count in bits 0-15 (always 1 here), scan code in bits 16-23,
// bit 29 set for a system key made with Alt held, bit 30 set when the key was already down
// (auto-repeat), bit 31 set on release.
constexpr uint32_t KEY_LPARAM_ALT = 1u << 29;
constexpr LPARAM MakeKeyLParam(uint32_t scanCode, bool wasDown, bool release) {
    return static_cast<LPARAM>(1u | ((scanCode & 0xFFu) << 16) | (wasDown ? 1u << 30 : 0u) |
                               (release ? 1u << 31 : 0u));
}

} // namespace plat
