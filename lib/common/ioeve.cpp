/*
 * Turns window messages into input-event data through two tables searched in order: one gives the
 * kind and button bits of the mouse-button messages, the other gives each message's input channel.
 * Records are zeroed blocks of the tracked allocator, and kind and buttons are filled from a
 * message by ORing in bits. Key-down records get their character from the virtual key in wParam.
 * The default channels are allocated by number on a VOKE so that channel numbers match the
 * IOEVE_CH constants.
 */
#include "ioeve.h"

#include <cstring>
#include <new>

#include "blmem.h"
#include "voke.h"
#include "winmsg.h"

namespace {

struct MouseBits {
    uint32_t message;
    uint32_t kind;
    uint32_t buttons;
};

// Only button messages appear here; a mouse move, a key or the wheel has no entry. For example a
// left double click sets kind 2 and buttons 1|4|8 = 13.
const MouseBits kMouseTable[] = {
    {plat::WM_RBUTTONDOWN, IOEVE_MOUSE, IOEVE_BTN_DOWN | IOEVE_BTN_RIGHT},
    {plat::WM_MBUTTONDOWN, IOEVE_MOUSE, IOEVE_BTN_DOWN | IOEVE_BTN_MIDDLE},
    {plat::WM_LBUTTONDOWN, IOEVE_MOUSE, IOEVE_BTN_DOWN | IOEVE_BTN_LEFT},
    {plat::WM_RBUTTONUP, IOEVE_MOUSE, IOEVE_BTN_UP | IOEVE_BTN_RIGHT},
    {plat::WM_MBUTTONUP, IOEVE_MOUSE, IOEVE_BTN_UP | IOEVE_BTN_MIDDLE},
    {plat::WM_LBUTTONUP, IOEVE_MOUSE, IOEVE_BTN_UP | IOEVE_BTN_LEFT},
    {plat::WM_RBUTTONDBLCLK, IOEVE_MOUSE, IOEVE_BTN_DOWN | IOEVE_BTN_DOUBLE | IOEVE_BTN_RIGHT},
    {plat::WM_MBUTTONDBLCLK, IOEVE_MOUSE, IOEVE_BTN_DOWN | IOEVE_BTN_DOUBLE | IOEVE_BTN_MIDDLE},
    {plat::WM_LBUTTONDBLCLK, IOEVE_MOUSE, IOEVE_BTN_DOWN | IOEVE_BTN_DOUBLE | IOEVE_BTN_LEFT},
};

struct ChannelOf {
    uint32_t message;
    int32_t channel;
};

// Double clicks share the channel of their button's press, e.g. a right double click goes to
// channel 2. Channels 9 to 11 have no message.
const ChannelOf kChannelTable[] = {
    {plat::WM_RBUTTONDOWN, IOEVE_CH_RDOWN},   {plat::WM_MBUTTONDOWN, IOEVE_CH_MDOWN},
    {plat::WM_LBUTTONDOWN, IOEVE_CH_LDOWN},   {plat::WM_RBUTTONUP, IOEVE_CH_RUP},
    {plat::WM_MBUTTONUP, IOEVE_CH_MUP},       {plat::WM_LBUTTONUP, IOEVE_CH_LUP},
    {plat::WM_RBUTTONDBLCLK, IOEVE_CH_RDOWN}, {plat::WM_MBUTTONDBLCLK, IOEVE_CH_MDOWN},
    {plat::WM_LBUTTONDBLCLK, IOEVE_CH_LDOWN}, {plat::WM_MOUSEMOVE, IOEVE_CH_MOVE},
    {plat::WM_KEYUP, IOEVE_CH_KEYUP},         {plat::WM_KEYDOWN, IOEVE_CH_KEYDOWN},
    {plat::WM_CHAR, IOEVE_CH_CHAR},
};

// What a key types with no modifier held, on the German layout, as a Windows-1252 code.
uint16_t KeyToChar(uint32_t vk) {
    // Letters come lower case: 'Q' gives 'q'.
    if (vk >= 'A' && vk <= 'Z') return static_cast<uint16_t>(vk - 'A' + 'a');
    if (vk >= '0' && vk <= '9') return static_cast<uint16_t>(vk);
    // The ten numpad digit keys follow VK_NUMPAD0, so VK_NUMPAD0 + 7 gives '7'.
    if (vk >= plat::VK_NUMPAD0 && vk <= plat::VK_NUMPAD0 + 9) return static_cast<uint16_t>('0' + vk - plat::VK_NUMPAD0);
    switch (vk) {
    case plat::VK_BACK: return 8;
    case plat::VK_TAB: return 9;
    case plat::VK_RETURN: return 13;
    case plat::VK_ESCAPE: return 27;
    case plat::VK_SPACE: return ' ';
    case plat::VK_MULTIPLY: return '*';
    case plat::VK_ADD: return '+';
    case plat::VK_SUBTRACT: return '-';
    // The numpad decimal key types a comma on this layout.
    case plat::VK_DECIMAL: return ',';
    case plat::VK_DIVIDE: return '/';
    case plat::VK_OEM_1: return 0xFC;       // ü
    case plat::VK_OEM_PLUS: return '+';
    case plat::VK_OEM_COMMA: return ',';
    case plat::VK_OEM_MINUS: return '-';
    case plat::VK_OEM_PERIOD: return '.';
    case plat::VK_OEM_2: return '#';
    case plat::VK_OEM_3: return 0xF6;       // ö
    case plat::VK_OEM_4: return 0xDF;       // ß
    case plat::VK_OEM_7: return 0xE4;       // ä
    case plat::VK_OEM_102: return '<';
    default: return 0;                      // no character; ^ and ´ are dead keys
    }
}

} // namespace

IOEVE* IOEVE_Create() {
    void* block = BL_GETMEM(sizeof(IOEVE));
    if (!block) return nullptr;
    // Zeroing the block and value-initialising the record leave every field 0, including both flag
    // words.
    std::memset(block, 0, sizeof(IOEVE));
    return new (block) IOEVE();
}

void IOEVE_Free(IOEVE* event) {
    if (event) BL_FREEMEM(event);
}

int16_t IOEVE_SetKindFromMessage(IOEVE* event, uint32_t message) {
    if (!event) return -1;
    for (const MouseBits& m : kMouseTable) {
        if (m.message == message) {
            // Set ORs the bits in, so calling it again for another message adds to the bits
            // already there.
            event->kind.Set(m.kind);
            event->buttons.Set(m.buttons);
            return 0;
        }
    }
    return -1;
}

int32_t IOEVE_MessageToChannel(uint32_t message) {
    for (const ChannelOf& c : kChannelTable) {
        if (c.message == message) return c.channel;
    }
    return -1;
}

int16_t IOEVE_AllocDefaultChannels(VOKE* voke) {
    for (int32_t ch = 0; ch < IOEVE_CHANNELS; ++ch) {
        // VOKE_AllocChannel must return the number asked for; at the first mismatch this stops,
        // and channels allocated before it stay allocated.
        if (VOKE_AllocChannel(voke, ch) != ch) return -1;
    }
    return 0;
}

void IOEVE_TranslateChar(IOEVE* event) {
    if (!event) return;
    // Clearing first means a record that is not a key-down always ends with no character.
    event->character = 0;
    if (event->kind.Get() & IOEVE_KEYDOWN) event->character = KeyToChar(event->wParam);
}
