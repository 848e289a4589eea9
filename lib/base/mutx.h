#pragma once
// MUTX: a re-entrant mutex. The thread that holds it may lock it again and must release it as
// often as it locked it. A mutex whose holder ended without releasing it is taken by the next
// lock, which then owns it.
#include <cstdint>

namespace plat { struct Mutex; }

enum : uint32_t {
    MUTX_STATE_FREE = 1,   // after a release, or created free
    MUTX_STATE_OWNED = 2,  // after a successful lock, or created owned
};

struct MUTX {
    uint32_t state;        // informational only
    plat::Mutex* handle;
};

// Allocates and initialises a mutex, owned by the caller when `owned` is 1. NULL on failure.
MUTX* MUTX_Create(int owned);
// Initialises an embedded mutex; 0 or -1.
int16_t MUTX_Init(MUTX* mutex, int owned);
// timeout -1 waits without limit; any other value tries once. 1 when taken, else 0.
int16_t MUTX_Lock(MUTX* mutex, int32_t timeout);
// 0, or -1 when the calling thread does not hold the mutex.
int16_t MUTX_Release(MUTX* mutex);
// Locks (without limit), closes the handle and, with freeIt set, frees the object; 0 or -1.
int16_t MUTX_Close(MUTX* mutex, int freeIt);
// MUTX_Close with freeing.
int16_t MUTX_Delete(MUTX* mutex);
