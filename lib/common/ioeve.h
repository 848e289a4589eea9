#pragma once
// Input events: one 40-byte record per key, character, mouse-move or mouse-button message of the
// window. The window thread makes and queues them; the game thread maps each to its input channel
// (IOEVE_MessageToChannel), calls the channel's callbacks (VOKE_Invoke) and frees it.
#include <cstdint>

#include "kelbase.h"

struct VOKE;

// Kind bits.
enum : uint32_t {
    IOEVE_KEYDOWN = 1,
    IOEVE_MOUSE = 2,
    IOEVE_POSITION = 16,
    IOEVE_KEYUP = 32,
    IOEVE_CHAR = 64,
    IOEVE_MOVE = 128,
};

// Button bits.
enum : uint32_t {
    IOEVE_BTN_DOWN = 1,
    IOEVE_BTN_UP = 2,
    IOEVE_BTN_DOUBLE = 4,
    IOEVE_BTN_LEFT = 8,
    IOEVE_BTN_RIGHT = 16,
    IOEVE_BTN_MIDDLE = 32,
};

// Input channels 0..12 carry the events; channels 9 to 11 are allocated with them but get nothing.
enum : int32_t {
    IOEVE_CH_LDOWN = 0,    // left press and double click
    IOEVE_CH_MDOWN = 1,
    IOEVE_CH_RDOWN = 2,
    IOEVE_CH_LUP = 3,
    IOEVE_CH_MUP = 4,
    IOEVE_CH_RUP = 5,
    IOEVE_CH_MOVE = 6,
    IOEVE_CH_KEYUP = 7,
    IOEVE_CH_KEYDOWN = 8,
    IOEVE_CH_CHAR = 12,
    IOEVE_CHANNELS = 13,   // channels 0 .. 12
};

struct IOEVE {
    FLAGWORD kind;
    uint32_t reserved0;
    uint16_t reserved1;
    uint16_t reserved2;
    uint16_t character;    // Windows-1252 code, 0 = none
    uint16_t reserved3;
    uint32_t reserved4;
    FLAGWORD buttons;
    uint16_t x;            // client position: low and high half of the message's lParam
    uint16_t y;
    uint32_t wParam;       // the message as the window received it
    uint32_t lParam;
    uint32_t message;
};
static_assert(sizeof(IOEVE) == 40, "an input event is a 40-byte record");

// A new all-zero record (a tracked block), or NULL.
IOEVE* IOEVE_Create();
void IOEVE_Free(IOEVE* event);

// Ors in the kind and button bits of a mouse-button message: 0, or -1 (nothing changed) for any
// other message, including the wheel.
int16_t IOEVE_SetKindFromMessage(IOEVE* event, uint32_t message);
// The input channel of a message, -1 for a message that makes no input event.
int32_t IOEVE_MessageToChannel(uint32_t message);
// Allocates channels 0 to 12 by number; -1 as soon as one of them is not free, else 0.
int16_t IOEVE_AllocDefaultChannels(VOKE* voke);
// Clears the character; for a key-down record sets it to what the virtual key (wParam) types with
// no modifier key held (letters lower case; German layout, Windows-1252). Keys that type nothing,
// dead keys included, leave it 0.
void IOEVE_TranslateChar(IOEVE* event);
