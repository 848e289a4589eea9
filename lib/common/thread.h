#pragma once
// THREAD: a thread record with its own signal pair carrying the start, stop and exit handshake.
// The owner is side 1, the thread side 2.
#include <cstdint>

#include "besig.h"

namespace plat { struct Thread; }

enum : uint32_t {
    THREAD_SIG_STOP = 32,       // owner -> thread: stop requested
    THREAD_SIG_EXITED = 128,    // thread -> owner: thread has exited
    THREAD_SIG_STARTED = 512,   // raised on behalf of the new thread: started
};

typedef uint32_t (*THREAD_ROUTINE)(void* context);

struct THREAD {
    uint32_t user;              // not used by these operations
    BESIG* sig;
    plat::Thread* handle;
    uint32_t id;
};

// Creates the mailbox, then the thread (running at once when run is 1); 0 or -1.
int16_t THREAD_Create(THREAD* thread, THREAD_ROUTINE routine, void* context, int run);
// Called by the thread itself: raises 128 and ends the calling thread with the code.
[[noreturn]] void THREAD_Exit(THREAD* thread, uint32_t code);
// Raises 32, then polls every 50 ms: 0 when the thread reported its exit, -1 after the time-out.
int16_t THREAD_Stop(THREAD* thread, uint32_t timeoutMs);
// Fetches for side 2: 1 when 32 was among the bits (the other bits are consumed too), else 0.
int16_t THREAD_StopRequested(THREAD* thread);
// Destroys the mailbox and gives the thread handle back; 0.
int16_t THREAD_Destroy(THREAD* thread);
void THREAD_Yield();
