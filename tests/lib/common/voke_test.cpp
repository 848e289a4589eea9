#include "voke.h"

#include <gtest/gtest.h>

#include "libtest.h"

#include <atomic>
#include <climits>
#include <thread>

#include "blmem.h"

namespace {

// Memory table and a capturing default log for the whole program.
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

uint32_t LiveBlocks() { return testsupport::TrackedBlocks(); }

// Records are kept in fixed storage, so nothing a test allocates outlives it.
class VokeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_before = LiveBlocks();
    }
    void TearDown() override {
        EXPECT_EQ(LiveBlocks(), m_before);
    }
    uint32_t m_before = 0;
};

// ---- call recorder --------------------------------------------------------------------------

constexpr int kMaxCalls = 64;
int g_calls[kMaxCalls];
void* g_args[kMaxCalls];
int g_callCount = 0;

void Record(int who, void* arg) {
    if (g_callCount < kMaxCalls) {
        g_calls[g_callCount] = who;
        g_args[g_callCount] = arg;
        ++g_callCount;
    }
}

void ResetCalls() { g_callCount = 0; }

std::string Calls() {
    std::string s;
    for (int i = 0; i < g_callCount; ++i) s += static_cast<char>('0' + g_calls[i]);
    return s;
}

// What a callback does the first time it runs in an invoke (round 1 only).
enum class OpKind { None, Register, Unregister, Invoke };
struct Op {
    int actor;        // callback index that acts
    OpKind kind;
    int target;       // callback index to (un)register
    int32_t channel;  // channel it acts on
};

VOKE* g_voke = nullptr;
Op g_op{-1, OpKind::None, 0, 0};
bool g_opDone = false;
int g_round = 0;

void Act(int who);
void F0(void* arg) { Record(0, arg); Act(0); }
void F1(void* arg) { Record(1, arg); Act(1); }
void F2(void* arg) { Record(2, arg); Act(2); }
void F3(void* arg) { Record(3, arg); Act(3); }
const VOKE_FUNC kFuncs[] = {F0, F1, F2, F3};

void Act(int who) {
    if (g_round != 1 || g_opDone || g_op.actor != who) return;
    g_opDone = true;
    switch (g_op.kind) {
    case OpKind::Register: VOKE_Register(g_voke, g_op.channel, kFuncs[g_op.target]); break;
    case OpKind::Unregister: VOKE_Unregister(g_voke, g_op.channel, kFuncs[g_op.target]); break;
    case OpKind::Invoke: VOKE_Invoke(g_voke, g_op.channel, nullptr); break;
    case OpKind::None: break;
    }
}

// ---- tests ----------------------------------------------------------------------------------

TEST_F(VokeTest, CreateGivesFreeChannels) {
    const struct {
        int32_t asked;
        int32_t count;
    } cases[] = {{0, 128}, {-3, 128}, {64, 64}, {1, 1}};
    for (const auto& c : cases) {
        VOKE* v = VOKE_Create(c.asked);
        ASSERT_NE(v, nullptr) << c.asked;
        EXPECT_EQ(v->count, c.count) << c.asked;
        EXPECT_EQ(v->flags.Get(), 0u);
        for (int32_t i = 0; i < v->count; ++i) {
            EXPECT_EQ(v->channels[i].state.Get(), VOKE_CH_FREE);
            ASSERT_NE(v->channels[i].callbacks, nullptr);
            EXPECT_EQ(MTX_QLIST_Count(v->channels[i].callbacks), 0);
        }
        EXPECT_EQ(VOKE_Destroy(v), 0);
    }
}

TEST_F(VokeTest, AllocChannelSteps) {
    VOKE* v = VOKE_Create(4);
    ASSERT_NE(v, nullptr);
    const struct {
        int32_t asked;
        int32_t result;
    } steps[] = {
        {2, 2}, {2, -1},                  // a given free one, then taken
        {-1, 0}, {-1, 1}, {-1, 3}, {-1, -1},  // lowest free, then none left
        {4, -1}, {100, -1}, {-2, -1}, {INT32_MIN, -1},  // outside 0..count-1
    };
    for (const auto& s : steps) EXPECT_EQ(VOKE_AllocChannel(v, s.asked), s.result) << s.asked;
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(v->channels[i].state.Get(), VOKE_CH_ALLOCATED);
    EXPECT_EQ(VOKE_Register(v, 1, F0), 0);
    EXPECT_EQ(v->channels[1].state.Get(), VOKE_CH_ALLOCATED | VOKE_CH_CALLBACKS);
    EXPECT_EQ(VOKE_Destroy(v), 0);
    EXPECT_EQ(VOKE_AllocChannel(nullptr, -1), -1);
}

TEST_F(VokeTest, ChannelsOutsideTheTableAreRefused) {
    VOKE* v = VOKE_Create(8);
    ASSERT_NE(v, nullptr);
    for (int32_t ch = 0; ch < 8; ++ch) ASSERT_EQ(VOKE_AllocChannel(v, ch), ch);
    ResetCalls();
    for (int32_t ch : {-1, -8, 8, 9, 64, INT32_MAX, INT32_MIN}) {
        EXPECT_EQ(VOKE_Register(v, ch, F0), -1) << ch;
        EXPECT_EQ(VOKE_Unregister(v, ch, F0), -1) << ch;
        EXPECT_EQ(VOKE_Invoke(v, ch, nullptr), -1) << ch;
    }
    EXPECT_EQ(g_callCount, 0);
    EXPECT_EQ(VOKE_Destroy(v), 0);
}

TEST_F(VokeTest, CallbacksRunInRegistrationOrderWithTheArgument) {
    VOKE* v = VOKE_Create(16);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(VOKE_AllocChannel(v, 0), 0);
    ASSERT_EQ(VOKE_AllocChannel(v, 1), 1);
    ASSERT_EQ(VOKE_Register(v, 0, F1), 0);
    ASSERT_EQ(VOKE_Register(v, 0, F0), 0);
    ASSERT_EQ(VOKE_Register(v, 1, F2), 0);
    int record = 0;
    ResetCalls();
    EXPECT_EQ(VOKE_Invoke(v, 0, &record), 0);
    EXPECT_EQ(Calls(), "10");
    EXPECT_EQ(g_args[0], &record);
    EXPECT_EQ(g_args[1], &record);

    // Unknown functions change nothing; channels without callbacks are no error.
    EXPECT_EQ(VOKE_Unregister(v, 0, F3), 0);
    EXPECT_EQ(VOKE_Unregister(v, 5, F0), 0);
    EXPECT_EQ(VOKE_Invoke(v, 5, nullptr), 0);
    ResetCalls();
    EXPECT_EQ(VOKE_Invoke(v, 0, &record), 0);
    EXPECT_EQ(Calls(), "10");

    // Unregistering takes the first registration of a function only.
    ASSERT_EQ(VOKE_Register(v, 0, F1), 0);
    EXPECT_EQ(VOKE_Unregister(v, 0, F1), 0);
    ResetCalls();
    EXPECT_EQ(VOKE_Invoke(v, 0, &record), 0);
    EXPECT_EQ(Calls(), "01");

    // A free channel takes no callbacks.
    EXPECT_EQ(VOKE_Register(v, 9, F0), -1);
    EXPECT_EQ(MTX_QLIST_Count(v->channels[9].callbacks), 0);
    EXPECT_EQ(VOKE_Destroy(v), 0);
}

TEST_F(VokeTest, ManyCallbacksOnOneChannel) {
    VOKE* v = VOKE_Create(2);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(VOKE_AllocChannel(v, 0), 0);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(VOKE_Register(v, 0, kFuncs[i % 4]), 0);
    ResetCalls();
    EXPECT_EQ(VOKE_Invoke(v, 0, nullptr), 0);
    ASSERT_EQ(g_callCount, 40);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(g_calls[i], i % 4);
    EXPECT_EQ(VOKE_Destroy(v), 0);
}

struct ReentryCase {
    const char* name;
    const int* regs;   // callback indices registered on channel 0, in order; -1 ends
    Op op;
    const char* first;   // calls of the invoke in which the callback acts
    const char* second;  // calls of the next invoke of channel 0
};

const int kR01[] = {0, 1, -1};
const int kR012[] = {0, 1, 2, -1};
const int kR0[] = {0, -1};
const int kR001[] = {0, 0, 1, -1};

const ReentryCase kReentry[] = {
    {"unregisters itself", kR01, {0, OpKind::Unregister, 0, 0}, "01", "1"},
    {"unregisters a later one", kR012, {0, OpKind::Unregister, 1, 0}, "02", "02"},
    {"unregisters an earlier one", kR012, {2, OpKind::Unregister, 0, 0}, "012", "12"},
    {"unregisters the last one", kR012, {1, OpKind::Unregister, 2, 0}, "01", "01"},
    {"registers on its own channel", kR0, {0, OpKind::Register, 1, 0}, "0", "01"},
    {"drops its first registration", kR001, {0, OpKind::Unregister, 0, 0}, "001", "01"},
    {"invokes another channel", kR01, {0, OpKind::Invoke, 0, 1}, "031", "01"},
};

TEST_F(VokeTest, CallbacksChangingRegistrationsDuringAnInvoke) {
    for (const ReentryCase& c : kReentry) {
        g_voke = VOKE_Create(4);
        ASSERT_NE(g_voke, nullptr);
        ASSERT_EQ(VOKE_AllocChannel(g_voke, 0), 0);
        ASSERT_EQ(VOKE_AllocChannel(g_voke, 1), 1);
        ASSERT_EQ(VOKE_Register(g_voke, 1, F3), 0);
        for (const int* r = c.regs; *r >= 0; ++r) ASSERT_EQ(VOKE_Register(g_voke, 0, kFuncs[*r]), 0);
        g_op = c.op;
        g_opDone = false;

        g_round = 1;
        ResetCalls();
        EXPECT_EQ(VOKE_Invoke(g_voke, 0, nullptr), 0) << c.name;
        EXPECT_EQ(Calls(), c.first) << c.name;
        EXPECT_TRUE(g_opDone) << c.name;

        g_round = 2;
        ResetCalls();
        EXPECT_EQ(VOKE_Invoke(g_voke, 0, nullptr), 0) << c.name;
        EXPECT_EQ(Calls(), c.second) << c.name;
        EXPECT_EQ(VOKE_Destroy(g_voke), 0);
        g_voke = nullptr;
    }
    g_round = 0;
}

TEST_F(VokeTest, RegisteredOnOtherChannelShowsUpThere) {
    g_voke = VOKE_Create(4);
    ASSERT_NE(g_voke, nullptr);
    ASSERT_EQ(VOKE_AllocChannel(g_voke, 0), 0);
    ASSERT_EQ(VOKE_AllocChannel(g_voke, 1), 1);
    ASSERT_EQ(VOKE_Register(g_voke, 0, F0), 0);
    g_op = {0, OpKind::Register, 2, 1};
    g_opDone = false;
    g_round = 1;
    ResetCalls();
    EXPECT_EQ(VOKE_Invoke(g_voke, 0, nullptr), 0);
    g_round = 2;
    EXPECT_EQ(VOKE_Invoke(g_voke, 1, nullptr), 0);
    EXPECT_EQ(Calls(), "02");
    EXPECT_EQ(VOKE_Destroy(g_voke), 0);
    g_voke = nullptr;
    g_round = 0;
}

TEST_F(VokeTest, RefusalsLeaveNoLockHeld) {
    VOKE* v = VOKE_Create(4);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(VOKE_AllocChannel(v, 0), 0);
    // Every refusal on this thread; then another thread must get through every function.
    EXPECT_EQ(VOKE_Register(v, 2, F0), -1);   // free channel
    EXPECT_EQ(VOKE_AllocChannel(v, 0), -1);   // taken
    EXPECT_EQ(VOKE_Register(v, 4, F0), -1);
    EXPECT_EQ(VOKE_Unregister(v, 4, F0), -1);
    EXPECT_EQ(VOKE_Invoke(v, 4, nullptr), -1);
    EXPECT_EQ(VOKE_Unregister(v, 0, F1), 0);
    ResetCalls();
    int results[4] = {};
    std::thread other([&] {
        results[0] = VOKE_AllocChannel(v, -1);
        results[1] = VOKE_Register(v, 1, F1);
        results[2] = VOKE_Invoke(v, 1, nullptr);
        results[3] = VOKE_Unregister(v, 1, F1);
    });
    other.join();
    EXPECT_EQ(results[0], 1);
    EXPECT_EQ(results[1], 0);
    EXPECT_EQ(results[2], 0);
    EXPECT_EQ(results[3], 0);
    EXPECT_EQ(Calls(), "1");
    EXPECT_EQ(VOKE_Destroy(v), 0);
}

// Two threads on one system: while a callback runs on one thread, the other registers,
// unregisters and invokes on the same channel, and then the callback registers on it. With the
// channel held during the callbacks and the system lock held around the channel's, the other
// thread stuck holding the system lock and the callback's own register then waited for it
// forever. The callback waits (with a bound) for the other thread to get through.
std::atomic<int> g_stage{0};   // 1: callback entered, 2: other thread done
std::atomic<bool> g_gotThrough{false};
std::atomic<int> g_blockerRuns{0};

void Blocker(void*) {
    if (g_blockerRuns.fetch_add(1) != 0) return;
    g_stage.store(1);
    for (long spins = 0; spins < 2000000 && g_stage.load() != 2; ++spins) std::this_thread::yield();
    g_gotThrough.store(g_stage.load() == 2);
    // Gave up: leave the invoke at once so the stuck thread can finish and the test can report.
    if (!g_gotThrough.load()) return;
    EXPECT_EQ(VOKE_Register(g_voke, 0, F1), 0);
}

TEST_F(VokeTest, CallbackRegistersWhileAnotherThreadUsesTheChannel) {
    g_voke = VOKE_Create(4);
    ASSERT_NE(g_voke, nullptr);
    ASSERT_EQ(VOKE_AllocChannel(g_voke, 0), 0);
    ASSERT_EQ(VOKE_AllocChannel(g_voke, 1), 1);
    ASSERT_EQ(VOKE_Register(g_voke, 0, Blocker), 0);
    g_stage.store(0);
    g_gotThrough.store(false);
    g_blockerRuns.store(0);
    g_round = 0;
    ResetCalls();

    int results[4] = {-9, -9, -9, -9};
    std::thread other([&] {
        while (g_stage.load() != 1) std::this_thread::yield();
        results[0] = VOKE_Register(g_voke, 0, F2);
        results[1] = VOKE_Unregister(g_voke, 0, F2);
        results[2] = VOKE_Register(g_voke, 1, F3);
        results[3] = VOKE_Invoke(g_voke, 0, nullptr);   // the blocker returns at once this time
        g_stage.store(2);
    });
    EXPECT_EQ(VOKE_Invoke(g_voke, 0, nullptr), 0);
    other.join();
    EXPECT_TRUE(g_gotThrough.load());
    for (int r : results) EXPECT_EQ(r, 0);
    // F2 came and went; F1, registered inside the invoke, is called from the next one on.
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(VOKE_Invoke(g_voke, 0, nullptr), 0);
    EXPECT_EQ(Calls(), "1");
    EXPECT_EQ(VOKE_Destroy(g_voke), 0);
    g_voke = nullptr;
}

} // namespace
