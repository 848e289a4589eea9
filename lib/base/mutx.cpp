#include "mutx.h"

#include "blmem.h"
#include "kernel.h"

MUTX* MUTX_Create(int owned) {
    MUTX* mutex = KNEW MUTX;
    if (!mutex) return nullptr;
    if (MUTX_Init(mutex, owned) != 0) {
        delete mutex;
        return nullptr;
    }
    return mutex;
}

int16_t MUTX_Init(MUTX* mutex, int owned) {
    if (!mutex) return -1;
    mutex->handle = plat::CreateMutex(owned == 1);
    if (!mutex->handle) return -1;
    mutex->state = owned == 1 ? MUTX_STATE_OWNED : MUTX_STATE_FREE;
    return 0;
}

int16_t MUTX_Lock(MUTX* mutex, int32_t timeout) {
    if (!mutex || !mutex->handle) return 0;
    if (!plat::LockMutex(mutex->handle, timeout)) return 0;
    mutex->state = MUTX_STATE_OWNED;
    return 1;
}

int16_t MUTX_Release(MUTX* mutex) {
    if (!mutex || !mutex->handle) return -1;
    // The state is written while the mutex is still held: once released, another thread may own
    // (or even free) it.
    if (!plat::HoldsMutex(mutex->handle)) return -1;
    mutex->state = MUTX_STATE_FREE;
    if (!plat::ReleaseMutex(mutex->handle)) return -1;
    return 0;
}

int16_t MUTX_Close(MUTX* mutex, int freeIt) {
    if (!mutex) return -1;
    if (mutex->handle) {
        plat::LockMutex(mutex->handle, -1);
        // Closing drops every hold of the caller, so a mutex closed while held is safe.
        if (!plat::CloseMutex(mutex->handle)) {
            plat::ReleaseMutex(mutex->handle);
            return -1;
        }
        mutex->handle = nullptr;
    }
    mutex->state = MUTX_STATE_FREE;
    if (freeIt) delete mutex;
    return 0;
}

int16_t MUTX_Delete(MUTX* mutex) { return MUTX_Close(mutex, 1); }
