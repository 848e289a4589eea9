/*
 * One mutex guards both signal words and the pending flag. A signal ORs bits into the other side's
 * word, and a fetch takes and clears its own word. A fetch from either side clears pending, so
 * WaitConsumed returns after any fetch that follows the last signal.
 */
#include "besig.h"

#include "blmem.h"
#include "ptime.h"

BESIG* BESIG_Create() {
    BESIG* sig = KNEW BESIG;
    if (!sig) return nullptr;
    sig->mutex = MUTX_Create(0);
    if (!sig->mutex) {
        delete sig;
        return nullptr;
    }
    sig->toSide1 = 0;
    sig->toSide2 = 0;
    sig->pending = 0;
    return sig;
}

int16_t BESIG_Destroy(BESIG* sig) {
    if (!sig) return -1;
    if (MUTX_Delete(sig->mutex) != 0) return -1;
    delete sig;
    return 0;
}

void BESIG_Signal(BESIG* sig, uint32_t bits, int side) { BESIG_SignalInstead(sig, bits, 0, side); }

void BESIG_SignalInstead(BESIG* sig, uint32_t bits, uint32_t withdrawn, int side) {
    if (!sig) return;
    MUTX_Lock(sig->mutex, -1);
    uint32_t* word = side == BESIG_SIDE1 ? &sig->toSide2 : &sig->toSide1;
    *word = (*word & ~withdrawn) | bits;
    sig->pending = 1;
    MUTX_Release(sig->mutex);
}

uint32_t BESIG_Fetch(BESIG* sig, int side) {
    if (!sig) return 0;
    MUTX_Lock(sig->mutex, -1);
    uint32_t* word = side == BESIG_SIDE1 ? &sig->toSide1 : &sig->toSide2;
    uint32_t bits = *word;
    *word = 0;
    sig->pending = 0;
    MUTX_Release(sig->mutex);
    return bits;
}

void BESIG_WaitConsumed(BESIG* sig, uint32_t ms) {
    if (!sig) return;
    for (;;) {
        MUTX_Lock(sig->mutex, -1);
        uint32_t pending = sig->pending;
        // The lock is released before sleeping so that the other side can fetch meanwhile.
        MUTX_Release(sig->mutex);
        if (!pending) return;
        plat::Sleep(ms);
    }
}
