#pragma once
// BESIG: a two-way mailbox of signal bits between an owner (side 1) and a thread (side 2).
// A fetch returns and clears the whole word for that side.
#include <cstdint>

#include "mutx.h"

enum : int { BESIG_SIDE1 = 1, BESIG_SIDE2 = 2 };

struct BESIG {
    MUTX* mutex;
    uint32_t toSide2;    // raised by side 1, not yet fetched by side 2
    uint32_t toSide1;    // raised by side 2, not yet fetched by side 1
    uint32_t pending;    // 1 after any signal, 0 after any fetch
};

BESIG* BESIG_Create();
int16_t BESIG_Destroy(BESIG* sig);
// Side 1 raises bits for side 2; any other side value raises them for side 1.
void BESIG_Signal(BESIG* sig, uint32_t bits, int side);
// The same, but first withdraws the bits of `withdrawn` not yet fetched from that word: for bits
// that undo each other (pause and resume), the one raised last is the one the other side sees.
void BESIG_SignalInstead(BESIG* sig, uint32_t bits, uint32_t withdrawn, int side);
// Side 1 takes the word to side 1; any other side value the word to side 2.
uint32_t BESIG_Fetch(BESIG* sig, int side);
// Sleeps in steps of `ms` until pending is 0.
void BESIG_WaitConsumed(BESIG* sig, uint32_t ms);
