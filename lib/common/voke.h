#pragma once
// VOKE: numbered callback channels. Each channel holds, in registration order, functions taking
// one pointer; invoking the channel calls them all on the invoking thread (for the input channels
// the argument is the IOEVE).
//
// Locking: the system's mutex guards the channel states; each channel's queue has its own mutex.
// The system's mutex is never held while a queue's is taken, and no mutex is held while the
// functions run: a callback may register, unregister and invoke on any channel, its own included,
// and may wait for another thread doing the same.
#include <cstdint>

#include "kelbase.h"
#include "mutx.h"
#include "qlist.h"

typedef void (*VOKE_FUNC)(void* argument);

// Channel state.
enum : uint32_t {
    VOKE_CH_FREE = 1,
    VOKE_CH_ALLOCATED = 2,
    VOKE_CH_CALLBACKS = 4,
};

enum : int32_t { VOKE_DEFAULT_CHANNELS = 128 };

struct VOKE_CHANNEL {
    FLAGWORD state;
    uint32_t reserved;
    MTX_QLIST* callbacks;   // items: data = the function, size 0
};

struct VOKE {
    FLAGWORD flags;
    VOKE_CHANNEL* channels;
    MUTX* mutex;
    int32_t count;
    uint32_t reserved;
};

// count < 1 gives 128 channels, all free. NULL when anything cannot be made (what was made is freed).
VOKE* VOKE_Create(int32_t count);
// Destroys every channel's queue (the functions are not the system's), the mutex and the arrays;
// 0, or -1 when something could not be released.
int16_t VOKE_Destroy(VOKE* voke);
// channel -1: the lowest free channel; otherwise that channel if it is free. Its state becomes 2.
// Returns the channel, or -1 when none is free, it is taken or lies outside 0..count-1.
int32_t VOKE_AllocChannel(VOKE* voke, int32_t channel);
// Appends the function to an allocated channel; 0, or -1 for a channel outside 0..count-1, one
// not allocated, or a queue that cannot take it.
int16_t VOKE_Register(VOKE* voke, int32_t channel, VOKE_FUNC function);
// Removes the first registration of the function; unknown functions change nothing. 0, or -1 for
// a channel outside 0..count-1.
int16_t VOKE_Unregister(VOKE* voke, int32_t channel, VOKE_FUNC function);
// Calls the functions registered on the channel when the call starts, in registration order,
// skipping any that a callback unregisters meanwhile (functions registered meanwhile wait for the
// next invoke). 0, or -1 for a channel outside 0..count-1.
int16_t VOKE_Invoke(VOKE* voke, int32_t channel, void* argument);
