#pragma once
// Kernel services of the platform layer: re-entrant robust mutexes, detached threads that end
// with a code, and console output. Ticks, Sleep and Yield live in ptime.h.
#include <cstddef>
#include <cstdint>

namespace plat {

// A mutex that the holding thread may lock again (it must release it as often as it locked it).
// A mutex whose holder ended without releasing it counts as taken by the next locker, which then
// owns it once.
struct Mutex;

// Creates a mutex, owned once by the caller when `owned` is true. Null on failure.
Mutex* CreateMutex(bool owned);
// timeoutMs == -1 waits without limit; any other value tries once without waiting.
// Returns true when the caller now holds the mutex (also when its previous holder ended).
bool LockMutex(Mutex* m, int32_t timeoutMs);
// Releases one level of the caller's hold; false when the caller does not hold the mutex.
bool ReleaseMutex(Mutex* m);
// Destroys the mutex and frees it. Waits until no other thread holds it; any hold of the caller
// is dropped first, so closing a mutex one holds is safe. False only for a null mutex.
bool CloseMutex(Mutex* m);
// True when the calling thread holds the mutex.
bool HoldsMutex(const Mutex* m);

// A small lock for sections of a few dozen instructions that call nothing else (not re-entrant,
// not robust). A waiter spins on a plain read with a growing pause between looks, and sleeps in
// the kernel only after a long spin (the holder was descheduled). A zero-initialised FastLock is
// free, so it can live in constant-initialised structures.
struct FastLock {
    uint32_t state;  // bit 0: held; the bits above: number of sleeping waiters (in steps of 2)
};
void FastLockWait(FastLock* lock);
void FastLockWake(FastLock* lock);
inline void FastLockAcquire(FastLock* lock) {
    if (__atomic_fetch_or(&lock->state, 1u, __ATOMIC_ACQUIRE) & 1u) FastLockWait(lock);
}
inline void FastLockRelease(FastLock* lock) {
    // Only a word with sleepers in it costs the wake call.
    if (__atomic_fetch_sub(&lock->state, 1u, __ATOMIC_RELEASE) != 1u) FastLockWake(lock);
}

// Threads are detached: nobody joins them. The handle stays valid until CloseThread, even after
// the thread has ended.
struct Thread;
using ThreadProc = uint32_t (*)(void* context);

// Starts `proc(context)`. With run == false the thread waits until ResumeThread. The thread's id
// goes to *threadId when given. Null on failure.
Thread* CreateThread(ThreadProc proc, void* context, bool run, uint32_t* threadId);
// Lets a thread created without `run` start. False when it was already running.
bool ResumeThread(Thread* t);
// Ends the calling thread with `code` (a thread may also return the code from its routine).
[[noreturn]] void ExitThread(uint32_t code);
// False while the thread still runs; once it has ended, true with its exit code in *code.
bool GetExitCodeThread(const Thread* t, uint32_t* code);
// Gives the handle back; the thread itself runs on if it has not ended.
void CloseThread(Thread* t);
// An id of the calling thread, unique among the threads of the process that are alive.
uint32_t GetCurrentThreadId();

// Console output: writes the bytes to standard output as they are (no line end is added).
void ConsoleWrite(const char* text, std::size_t length);
void ConsoleWrite(const char* text);

} // namespace plat
