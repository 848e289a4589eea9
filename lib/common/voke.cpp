#include "voke.h"

#include "blmem.h"

namespace {

void* AsData(VOKE_FUNC function) { return reinterpret_cast<void*>(function); }

bool ValidChannel(const VOKE* voke, int32_t channel) {
    return voke && channel >= 0 && channel < voke->count;
}

// Whether the item is still linked into the queue and still holds the function. Called with the
// queue's mutex held.
bool StillRegistered(const MTX_QLIST* queue, const QLIST_ITEM* item, void* function) {
    for (const QLIST_ITEM* it = queue->head; it; it = it->next) {
        if (it == item) return it->data == function;
    }
    return false;
}

// One registration as it stood when an invoke began.
struct Registration {
    const QLIST_ITEM* item;
    void* function;
};

} // namespace

VOKE* VOKE_Create(int32_t count) {
    if (count < 1) count = VOKE_DEFAULT_CHANNELS;
    VOKE* voke = KNEW VOKE;
    if (!voke) return nullptr;
    voke->flags.Assign(0);
    voke->count = count;
    voke->reserved = 0;
    voke->mutex = MUTX_Create(0);
    voke->channels = static_cast<VOKE_CHANNEL*>(BL_GETMEM(sizeof(VOKE_CHANNEL) * static_cast<size_t>(count)));
    if (!voke->mutex || !voke->channels) {
        if (voke->mutex) MUTX_Delete(voke->mutex);
        if (voke->channels) BL_FREEMEM(voke->channels);
        delete voke;
        return nullptr;
    }
    for (int32_t i = 0; i < count; ++i) {
        VOKE_CHANNEL* ch = new (&voke->channels[i]) VOKE_CHANNEL;
        ch->state.Assign(VOKE_CH_FREE);
        ch->reserved = 0;
        ch->callbacks = MTX_QLIST_Create();
        if (!ch->callbacks) {
            for (int32_t j = 0; j < i; ++j) MTX_QLIST_Destroy(voke->channels[j].callbacks, 0);
            MUTX_Delete(voke->mutex);
            BL_FREEMEM(voke->channels);
            delete voke;
            return nullptr;
        }
    }
    return voke;
}

int16_t VOKE_Destroy(VOKE* voke) {
    if (!voke) return -1;
    int16_t result = 0;
    for (int32_t i = 0; i < voke->count; ++i) {
        // The items hold functions, not data of ours: never free them.
        if (MTX_QLIST_Destroy(voke->channels[i].callbacks, 0) != 0) result = -1;
        voke->channels[i].callbacks = nullptr;
    }
    if (MUTX_Delete(voke->mutex) != 0) result = -1;
    if (BL_FREEMEM(voke->channels) != 0) result = -1;
    delete voke;
    return result;
}

int32_t VOKE_AllocChannel(VOKE* voke, int32_t channel) {
    if (!voke || channel < -1 || channel >= voke->count) return -1;
    if (MUTX_Lock(voke->mutex, -1) != 1) return -1;
    int32_t result = -1;
    if (channel == -1) {
        for (int32_t i = 0; i < voke->count; ++i) {
            if (voke->channels[i].state.Get() & VOKE_CH_FREE) {
                result = i;
                break;
            }
        }
    } else if (voke->channels[channel].state.Get() & VOKE_CH_FREE) {
        result = channel;
    }
    if (result >= 0) voke->channels[result].state.Assign(VOKE_CH_ALLOCATED);
    MUTX_Release(voke->mutex);
    return result;
}

// Lock order: the system's mutex is never held while a channel's is taken. The system's mutex
// guards only the channel states; each queue guards itself, and a channel's queue lives as long as
// the system. Holding both (system, then channel) here while an invoke holds the channel and its
// callback registers (channel, then system) deadlocked two threads sharing one system.
namespace {

// The channel's queue when the channel's state has all the bits of want (CALLBACKS is set first
// when mark), or NULL.
MTX_QLIST* QueueIf(VOKE* voke, int32_t channel, uint32_t want, bool mark) {
    if (MUTX_Lock(voke->mutex, -1) != 1) return nullptr;
    VOKE_CHANNEL* ch = &voke->channels[channel];
    MTX_QLIST* queue = nullptr;
    if (ch->state.Get() & want) {
        if (mark) ch->state.Set(VOKE_CH_CALLBACKS);
        queue = ch->callbacks;
    }
    MUTX_Release(voke->mutex);
    return queue;
}

} // namespace

int16_t VOKE_Register(VOKE* voke, int32_t channel, VOKE_FUNC function) {
    if (!ValidChannel(voke, channel)) return -1;
    MTX_QLIST* queue = QueueIf(voke, channel, VOKE_CH_ALLOCATED, true);
    if (!queue) return -1;
    return MTX_QLIST_Put(queue, AsData(function), 0);
}

int16_t VOKE_Unregister(VOKE* voke, int32_t channel, VOKE_FUNC function) {
    if (!ValidChannel(voke, channel)) return -1;
    MTX_QLIST* queue = QueueIf(voke, channel, VOKE_CH_CALLBACKS, false);
    // A function that was never registered is no error.
    if (queue) MTX_QLIST_RemoveData(queue, AsData(function));
    return 0;
}

int16_t VOKE_Invoke(VOKE* voke, int32_t channel, void* argument) {
    if (!ValidChannel(voke, channel)) return -1;
    if (MUTX_Lock(voke->mutex, -1) != 1) return -1;
    MTX_QLIST* queue = voke->channels[channel].callbacks;
    MUTX_Release(voke->mutex);
    if (MUTX_Lock(queue->mutex, -1) != 1) return -1;

    // A callback may unregister itself or others, which frees their items: walk a copy taken now
    // and never follow an item's link after a call.
    Registration local[16];
    Registration* regs = local;
    uint32_t n = 0;
    for (const QLIST_ITEM* it = queue->head; it; it = it->next) ++n;
    if (n > sizeof(local) / sizeof(local[0])) {
        regs = static_cast<Registration*>(BL_GETMEM(sizeof(Registration) * n));
        if (!regs) {
            MUTX_Release(queue->mutex);
            return -1;
        }
    }
    uint32_t taken = 0;
    for (const QLIST_ITEM* it = queue->head; it && taken < n; it = it->next) regs[taken++] = {it, it->data};
    MUTX_Release(queue->mutex);

    // The functions run with no lock of the system held, so a callback may wait for another thread
    // that registers, unregisters or invokes on any channel, this one included.
    for (uint32_t i = 0; i < taken; ++i) {
        if (MUTX_Lock(queue->mutex, -1) != 1) break;
        const bool registered = StillRegistered(queue, regs[i].item, regs[i].function);
        MUTX_Release(queue->mutex);
        if (registered) reinterpret_cast<VOKE_FUNC>(regs[i].function)(argument);
    }

    if (regs != local) BL_FREEMEM(regs);
    return 0;
}
