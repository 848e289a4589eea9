#include "kernel.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <pthread.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

// The layer allocates with malloc and placement new: the program replaces the global operator
// new with its tracked allocator, which itself needs mutexes from here.

namespace plat {

struct Mutex {
    pthread_mutex_t m;
    std::atomic<uint32_t> owner{0};  // thread id of the holder, 0 when free
    uint32_t depth = 0;              // touched only by the holder
};

namespace {

uint32_t SelfId() {
    static thread_local uint32_t id = 0;
    if (id == 0) id = static_cast<uint32_t>(syscall(SYS_gettid));
    return id;
}

// After pthread reported the lock as ours.
void TookMutex(Mutex* m, int rc) {
    if (rc == EOWNERDEAD) {
        // The holder ended without releasing: the mutex is ours now, held once.
        pthread_mutex_consistent(&m->m);
        m->depth = 1;
    } else {
        ++m->depth;
    }
    m->owner.store(SelfId(), std::memory_order_relaxed);
}

} // namespace

Mutex* CreateMutex(bool owned) {
    void* mem = std::malloc(sizeof(Mutex));
    if (!mem) return nullptr;
    Mutex* m = new (mem) Mutex;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    int rc = pthread_mutex_init(&m->m, &attr);
    pthread_mutexattr_destroy(&attr);
    if (rc != 0) {
        m->~Mutex();
        std::free(mem);
        return nullptr;
    }
    if (owned) LockMutex(m, -1);
    return m;
}

bool LockMutex(Mutex* m, int32_t timeoutMs) {
    if (!m) return false;
    int rc = timeoutMs == -1 ? pthread_mutex_lock(&m->m) : pthread_mutex_trylock(&m->m);
    if (rc != 0 && rc != EOWNERDEAD) return false;
    TookMutex(m, rc);
    return true;
}

bool ReleaseMutex(Mutex* m) {
    if (!m) return false;
    if (m->owner.load(std::memory_order_relaxed) != SelfId() || m->depth == 0) return false;
    if (--m->depth == 0) m->owner.store(0, std::memory_order_relaxed);
    if (pthread_mutex_unlock(&m->m) != 0) {
        // Not ours after all (cannot happen while the bookkeeping holds); undo.
        if (m->depth++ == 0) m->owner.store(SelfId(), std::memory_order_relaxed);
        return false;
    }
    return true;
}

bool HoldsMutex(const Mutex* m) {
    return m && m->depth > 0 && m->owner.load(std::memory_order_relaxed) == SelfId();
}

bool CloseMutex(Mutex* m) {
    if (!m) return false;
    // Take it (waiting for any other holder), then drop every level the caller holds, so that the
    // mutex is unlocked (and off this thread's robust list) when it is destroyed.
    LockMutex(m, -1);
    while (m->depth > 0) ReleaseMutex(m);
    pthread_mutex_destroy(&m->m);
    m->~Mutex();
    std::free(m);
    return true;
}

// ---- fast lock --------------------------------------------------------------------------------

namespace {
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}
const unsigned kMaxPause = 256;  // longest pause between two looks
} // namespace

void FastLockWait(FastLock* lock) {
    // Spin first: the holder is usually about to leave its short section. Waiters only read the
    // word while it is held (so they don't pull the line away from the holder) and look again
    // after a pause that doubles up to a long limit. The long pauses let the thread that just
    // left take the lock again while the table's lines are still in its cache, which under
    // contention gives far more sections per second than handing the lock (and the lines) from
    // core to core each time. About 32768 pauses in all (some tens to hundreds of microseconds)
    // before sleeping.
    unsigned pause = 1;
    for (unsigned spent = 0; spent < 32768; spent += pause) {
        if ((__atomic_load_n(&lock->state, __ATOMIC_RELAXED) & 1u) == 0 &&
            (__atomic_fetch_or(&lock->state, 1u, __ATOMIC_ACQUIRE) & 1u) == 0)
            return;
        for (unsigned k = 0; k < pause; ++k) CpuRelax();
        if (pause < kMaxPause) pause <<= 1;
    }
    // Then sleep, counted in the word, so that a release that finds sleepers wakes one. The
    // kernel compares the whole word before sleeping: a release in between makes it return.
    uint32_t s = __atomic_add_fetch(&lock->state, 2u, __ATOMIC_RELAXED);
    for (;;) {
        if ((s & 1u) == 0) {
            s = __atomic_fetch_or(&lock->state, 1u, __ATOMIC_ACQUIRE);
            if ((s & 1u) == 0) break;
        }
        syscall(SYS_futex, &lock->state, FUTEX_WAIT_PRIVATE, s | 1u, nullptr, nullptr, 0);
        s = __atomic_load_n(&lock->state, __ATOMIC_RELAXED);
    }
    __atomic_fetch_sub(&lock->state, 2u, __ATOMIC_RELAXED);
}

void FastLockWake(FastLock* lock) { syscall(SYS_futex, &lock->state, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0); }

// ---- threads ----------------------------------------------------------------------------------

struct Thread {
    ThreadProc proc = nullptr;
    void* context = nullptr;
    std::atomic<int> refs{2};           // the thread itself and the handle's holder
    std::atomic<bool> ended{false};
    std::atomic<bool> idKnown{false};
    uint32_t exitCode = 0;
    uint32_t id = 0;
    pthread_mutex_t gateLock = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t gateCond = PTHREAD_COND_INITIALIZER;
    bool released = false;              // may run
};

namespace {

thread_local Thread* t_self = nullptr;

void Unref(Thread* t) {
    if (t->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        pthread_mutex_destroy(&t->gateLock);
        pthread_cond_destroy(&t->gateCond);
        t->~Thread();
        std::free(t);
    }
}

// Marks the thread ended however it leaves (return or ExitThread's unwinding).
struct EndGuard {
    Thread* t;
    ~EndGuard() {
        t->ended.store(true, std::memory_order_release);
        t_self = nullptr;
        Unref(t);
    }
};

void* Trampoline(void* arg) {
    Thread* t = static_cast<Thread*>(arg);
    t_self = t;
    EndGuard guard{t};
    pthread_mutex_lock(&t->gateLock);
    t->id = SelfId();
    t->idKnown.store(true, std::memory_order_release);
    pthread_cond_broadcast(&t->gateCond);
    while (!t->released) pthread_cond_wait(&t->gateCond, &t->gateLock);
    pthread_mutex_unlock(&t->gateLock);
    t->exitCode = t->proc(t->context);
    return nullptr;
}

} // namespace

Thread* CreateThread(ThreadProc proc, void* context, bool run, uint32_t* threadId) {
    if (!proc) return nullptr;
    void* mem = std::malloc(sizeof(Thread));
    if (!mem) return nullptr;
    Thread* t = new (mem) Thread;
    t->proc = proc;
    t->context = context;
    t->released = run;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t th;
    int rc = pthread_create(&th, &attr, Trampoline, t);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        t->~Thread();
        std::free(mem);
        return nullptr;
    }
    pthread_mutex_lock(&t->gateLock);
    while (!t->idKnown.load(std::memory_order_acquire)) pthread_cond_wait(&t->gateCond, &t->gateLock);
    uint32_t id = t->id;
    pthread_mutex_unlock(&t->gateLock);
    if (threadId) *threadId = id;
    return t;
}

bool ResumeThread(Thread* t) {
    if (!t) return false;
    pthread_mutex_lock(&t->gateLock);
    bool was = t->released;
    t->released = true;
    pthread_cond_broadcast(&t->gateCond);
    pthread_mutex_unlock(&t->gateLock);
    return !was;
}

void ExitThread(uint32_t code) {
    if (t_self) t_self->exitCode = code;
    pthread_exit(nullptr);
}

bool GetExitCodeThread(const Thread* t, uint32_t* code) {
    if (!t || !t->ended.load(std::memory_order_acquire)) return false;
    if (code) *code = t->exitCode;
    return true;
}

void CloseThread(Thread* t) {
    if (t) Unref(t);
}

uint32_t GetCurrentThreadId() { return SelfId(); }

// ---- console ----------------------------------------------------------------------------------

void ConsoleWrite(const char* text, std::size_t length) {
    while (length > 0) {
        ssize_t n = ::write(STDOUT_FILENO, text, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        text += n;
        length -= static_cast<std::size_t>(n);
    }
}

void ConsoleWrite(const char* text) {
    if (text) ConsoleWrite(text, std::strlen(text));
}

} // namespace plat
