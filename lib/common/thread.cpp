/*
 * Runs a platform thread alongside a signal pair that carries stop and exit bits between owner and
 * thread. Create makes the pair before the thread and undoes both when the thread cannot start.
 * Stop raises the stop bit, which StopRequested reads on the thread's side. Exit raises the exit
 * bit that Stop polls for until its timer expires, and Destroy releases the pair and the handle.
 */
#include "thread.h"

#include "kernel.h"
#include "ptime.h"
#include "timing.h"

int16_t THREAD_Create(THREAD* thread, THREAD_ROUTINE routine, void* context, int run) {
    if (!thread || !routine) return -1;
    thread->sig = BESIG_Create();
    if (!thread->sig) return -1;
    // Only a run value of exactly 1 starts the thread at once; any other value is passed on as
    // false.
    thread->handle = plat::CreateThread(routine, context, run == 1, &thread->id);
    if (!thread->handle) {
        BESIG_Destroy(thread->sig);
        thread->sig = nullptr;
        thread->id = 0;
        return -1;
    }
    BESIG_Signal(thread->sig, THREAD_SIG_STARTED, BESIG_SIDE2);
    return 0;
}

void THREAD_Exit(THREAD* thread, uint32_t code) {
    if (thread) BESIG_Signal(thread->sig, THREAD_SIG_EXITED, BESIG_SIDE2);
    plat::ExitThread(code);
}

int16_t THREAD_Stop(THREAD* thread, uint32_t timeoutMs) {
    if (!thread || !thread->sig) return -1;
    BESIG_Signal(thread->sig, THREAD_SIG_STOP, BESIG_SIDE1);
    TIMER timer(timeoutMs);
    for (;;) {
        // The timer is checked before the bits are fetched, so a time-out of 0 returns -1 without
        // looking at them.
        if (timer.IsExpired()) return -1;
        if (BESIG_Fetch(thread->sig, BESIG_SIDE1) & THREAD_SIG_EXITED) return 0;
        TIMING_Sleep(50);
    }
}

int16_t THREAD_StopRequested(THREAD* thread) {
    if (!thread || !thread->sig) return 0;
    return (BESIG_Fetch(thread->sig, BESIG_SIDE2) & THREAD_SIG_STOP) ? 1 : 0;
}

int16_t THREAD_Destroy(THREAD* thread) {
    if (!thread) return -1;
    if (thread->sig) BESIG_Destroy(thread->sig);
    thread->sig = nullptr;
    // The record owns the handle; the thread itself runs on until it ends.
    plat::CloseThread(thread->handle);
    thread->handle = nullptr;
    return 0;
}

void THREAD_Yield() { plat::Yield(); }
