/*
 * Tests the plat kernel layer: recursive mutexes that track their owner, threads with exit codes,
 * suspension and handles, and raw console output. Ownership is per thread, so cross-thread checks
 * go through OnOtherThread or a short-lived std::thread. The thread tests poll GetExitCodeThread
 * through WaitEnded to learn when a thread has ended.
 */
#include "kernel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "ptime.h"

namespace {

// Runs f on a separate std::thread and waits for it.
template <class F>
auto OnOtherThread(F f) {
    // Value-initialised, so a bool result starts false. The lambda captures it by reference, which
    // stays valid because join returns before result is read.
    decltype(f()) result{};
    std::thread t([&] { result = f(); });
    t.join();
    return result;
}

TEST(KernelMutex, ReentersAndFreesOnlyAfterEveryRelease) {
    plat::Mutex* m = plat::CreateMutex(false);
    ASSERT_NE(m, nullptr);
    // -1 is used where a lock may block; 0 makes one attempt that fails at once if another thread
    // holds the mutex.
    EXPECT_TRUE(plat::LockMutex(m, -1));
    EXPECT_TRUE(plat::LockMutex(m, 0));  // re-entry with a single try
    EXPECT_TRUE(plat::HoldsMutex(m));
    // There are two holds now, so another thread's single try fails. It still fails after one
    // release, since one hold remains.
    EXPECT_FALSE(OnOtherThread([&] { return plat::LockMutex(m, 0); }));
    EXPECT_TRUE(plat::ReleaseMutex(m));
    EXPECT_FALSE(OnOtherThread([&] { return plat::LockMutex(m, 0); }));
    EXPECT_TRUE(plat::ReleaseMutex(m));
    EXPECT_FALSE(plat::ReleaseMutex(m));  // no hold left
    // Once every hold is released, another thread can take the mutex and give it back.
    EXPECT_TRUE(OnOtherThread([&] {
        bool got = plat::LockMutex(m, 0);
        return got && plat::ReleaseMutex(m);
    }));
    EXPECT_TRUE(plat::CloseMutex(m));
}

TEST(KernelMutex, ReleaseByNonOwnerFailsAndWaitWaits) {
    // Passing true makes the creating thread the owner, so a release from another thread fails.
    plat::Mutex* m = plat::CreateMutex(true);  // owned by this thread
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(OnOtherThread([&] { return plat::ReleaseMutex(m); }));
    std::atomic<bool> locked{false};
    std::thread waiter([&] {
        plat::LockMutex(m, -1);
        locked = true;
        plat::ReleaseMutex(m);
    });
    // Sleep(0) only gives the waiter a chance to run. The check after it holds whatever the
    // scheduling, because the waiter cannot get the mutex before the release below.
    plat::Sleep(0);
    EXPECT_FALSE(locked.load());
    EXPECT_TRUE(plat::ReleaseMutex(m));
    waiter.join();
    // join orders the waiter's store before this load.
    EXPECT_TRUE(locked.load());
    EXPECT_TRUE(plat::CloseMutex(m));
}

TEST(KernelMutex, AbandonedMutexIsTakenAndOwnedOnce) {
    plat::Mutex* m = plat::CreateMutex(false);
    ASSERT_NE(m, nullptr);
    // The thread ends without releasing, leaving the mutex abandoned with two holds.
    std::thread([&] {
        plat::LockMutex(m, -1);
        plat::LockMutex(m, -1);  // ends holding it twice
    }).join();
    // The next locker takes it at once and starts with a single hold, not the ended thread's two,
    // as the failing second release shows.
    EXPECT_TRUE(plat::LockMutex(m, 0));
    EXPECT_TRUE(plat::HoldsMutex(m));
    EXPECT_TRUE(plat::ReleaseMutex(m));
    EXPECT_FALSE(plat::ReleaseMutex(m));  // held once only
    EXPECT_TRUE(OnOtherThread([&] { return plat::LockMutex(m, 0) && plat::ReleaseMutex(m); }));
    EXPECT_TRUE(plat::CloseMutex(m));
}

TEST(KernelMutex, ClosingAHeldMutexIsSafe) {
    plat::Mutex* m = plat::CreateMutex(true);
    ASSERT_NE(m, nullptr);
    // Together with the initial ownership, this gives the caller two holds.
    plat::LockMutex(m, -1);
    EXPECT_TRUE(plat::CloseMutex(m));  // held twice by the caller
    // Null handles make both close and lock return false.
    EXPECT_FALSE(plat::CloseMutex(nullptr));
    EXPECT_FALSE(plat::LockMutex(nullptr, -1));
}

// Shared between a test and its thread procedure: phase marks that the procedure ran, and id
// records the thread id the procedure saw.
struct Job {
    std::atomic<int> phase{0};
    uint32_t id = 0;
};

uint32_t ReturnsCode(void* ctx) {
    Job* j = static_cast<Job*>(ctx);
    j->id = plat::GetCurrentThreadId();
    j->phase = 1;
    return 7;
}

uint32_t ExitsWithCode(void* ctx) {
    Job* j = static_cast<Job*>(ctx);
    j->phase = 1;
    // Ends the thread with 42 through ExitThread instead of a returned value.
    plat::ExitThread(42);
}

// Polls up to 20000 times with 100 µs sleeps, about two seconds plus scheduling delay. Returns
// true, with *code filled, once GetExitCodeThread reports that the thread ended.
bool WaitEnded(plat::Thread* t, uint32_t* code) {
    for (int i = 0; i < 20000; ++i) {
        if (plat::GetExitCodeThread(t, code)) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return false;
}

TEST(KernelThread, EndsWithReturnedOrExitCode) {
    struct Case {
        plat::ThreadProc proc;
        uint32_t code;
    } cases[] = {{ReturnsCode, 7}, {ExitsWithCode, 42}};
    for (const Case& c : cases) {
        Job job;
        uint32_t id = 0;
        // true starts the thread running. id receives its nonzero id, which differs from the
        // creator's.
        plat::Thread* t = plat::CreateThread(c.proc, &job, true, &id);
        ASSERT_NE(t, nullptr);
        EXPECT_NE(id, 0u);
        EXPECT_NE(id, plat::GetCurrentThreadId());
        uint32_t code = 0;
        ASSERT_TRUE(WaitEnded(t, &code));
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(job.phase.load(), 1);
        plat::CloseThread(t);
    }
}

TEST(KernelThread, SuspendedThreadRunsOnlyAfterResume) {
    Job job;
    uint32_t id = 0;
    plat::Thread* t = plat::CreateThread(ReturnsCode, &job, false, &id);
    ASSERT_NE(t, nullptr);
    // Created with false, the thread stays suspended: after 5 ms its procedure has not run and no
    // exit code is available.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(job.phase.load(), 0);
    uint32_t code = 0;
    EXPECT_FALSE(plat::GetExitCodeThread(t, &code));
    EXPECT_TRUE(plat::ResumeThread(t));
    // A second resume reports false, since the thread was already resumed.
    EXPECT_FALSE(plat::ResumeThread(t));
    ASSERT_TRUE(WaitEnded(t, &code));
    // The id reported at creation matches GetCurrentThreadId inside the thread.
    EXPECT_EQ(job.id, id);
    plat::CloseThread(t);
}

TEST(KernelThread, HandleClosedBeforeTheThreadEnds) {
    std::atomic<bool> go{false};
    std::atomic<bool> done{false};
    struct Ctx {
        std::atomic<bool>* go;
        std::atomic<bool>* done;
    } ctx{&go, &done};
    // The capture-less lambda converts to a ThreadProc. The thread spins until go is set, which
    // happens only after its handle is closed.
    plat::Thread* t = plat::CreateThread(
        [](void* p) -> uint32_t {
            Ctx* c = static_cast<Ctx*>(p);
            while (!c->go->load()) plat::Yield();
            c->done->store(true);
            return 0;
        },
        &ctx, true, nullptr);
    ASSERT_NE(t, nullptr);
    plat::CloseThread(t);
    go = true;
    // The thread runs on without its handle; a bound instead of a hang when it does not.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done.load() && std::chrono::steady_clock::now() < deadline) plat::Yield();
    EXPECT_TRUE(done.load()) << "the thread stopped when its handle was closed";
}

TEST(KernelConsole, WritesBytesAsGiven) {
    testing::internal::CaptureStdout();
    plat::ConsoleWrite("abc\r\n");
    // A length of 2 writes only xy, and the \r\n from the first call comes out unchanged.
    plat::ConsoleWrite("xyz", 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "abc\r\nxy");
}

} // namespace
