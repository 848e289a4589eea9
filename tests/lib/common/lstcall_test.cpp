#include "lstcall.h"

#include <gtest/gtest.h>

#include "libtest.h"

#include <thread>

#include "blmem.h"
#include "ptime.h"

namespace {

// Memory table and a capturing default log for the whole program.
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

uint32_t LiveBlocks() { return testsupport::TrackedBlocks(); }

// The data an entry carries: a tracked block the list frees when it removes the entry with its
// data. Counters live outside, so they survive the removal.
struct Probe {
    int index;
    uint32_t id;
};

// What callback `index` does when called.
struct Behaviour {
    int32_t result = 0;
    bool removeSelf = false;
    uint32_t removeId = 0;        // another entry to remove
    bool registerNew = false;     // registers a one-shot (untimed, probe index+1)
    bool registerFromThread = false;
};

constexpr int kProbes = 8;
int g_calls[kProbes];
Behaviour g_behaviour[kProbes];
call_ctrl* g_list = nullptr;
uint32_t g_newId = 0;

Probe* NewProbe(int index) {
    Probe* p = static_cast<Probe*>(BL_GETMEM(sizeof(Probe)));
    p->index = index;
    p->id = 0;
    return p;
}

int32_t Callback(void* data) {
    Probe* p = static_cast<Probe*>(data);
    int index = p->index;
    uint32_t id = p->id;
    ++g_calls[index];
    const Behaviour& b = g_behaviour[index];
    if (b.removeSelf) {
        EXPECT_EQ(CALL_RemoveById(g_list, id), 0);  // frees p
    }
    if (b.removeId) {
        EXPECT_EQ(CALL_RemoveById(g_list, b.removeId), 0);
    }
    if (b.registerNew) {
        Probe* q = NewProbe(index + 1);
        g_newId = CALL_Register(g_list, Callback, q, 0, 0, 1, 1);
        q->id = g_newId;
    }
    if (b.registerFromThread) {
        // Another thread must get the list's lock while this callback runs.
        Probe* q = NewProbe(index + 1);
        std::thread other([q] { g_newId = CALL_Register(g_list, Callback, q, 1000, CALL_OPT_TIMED, 1, 1); });
        other.join();
        q->id = g_newId;
    }
    return b.result;
}

constexpr uint32_t kStart = 0xFFFFFF00u;  // the tick counter wraps during the tests

class CallTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_before = LiveBlocks();
        plat::UseTestClock(kStart);
        for (int i = 0; i < kProbes; ++i) {
            g_calls[i] = 0;
            g_behaviour[i] = Behaviour{};
        }
        g_newId = 0;
        m_ids = BEID_Create(8);
        ASSERT_NE(m_ids, nullptr);
        g_list = CALL_Create(4, m_ids);
        ASSERT_NE(g_list, nullptr);
    }
    void TearDown() override {
        if (g_list) {
            EXPECT_EQ(CALL_Destroy(g_list, 1), 0);
        }
        g_list = nullptr;
        BEID_Destroy(m_ids);
        EXPECT_EQ(LiveBlocks(), m_before);  // every entry and its data released
        plat::UseRealClock();
    }

    uint32_t Register(int index, uint32_t period, uint32_t options, uint32_t type = 1, uint32_t group = 1) {
        Probe* p = NewProbe(index);
        uint32_t id = CALL_Register(g_list, Callback, p, period, options, type, group);
        if (id == 0) BL_FREEMEM(p);  // refused: the data is still ours
        else p->id = id;
        return id;
    }

    BEID* m_ids = nullptr;
    uint32_t m_before = 0;
};

TEST_F(CallTest, RegistrationOptionsMakeTheFlags) {
    const struct {
        uint32_t options;
        uint32_t period;
        uint32_t flags;
        uint32_t keptPeriod;
    } cases[] = {
        {0, 500, CALL_REGISTERED | CALL_ONESHOT, 0},
        {4, 500, CALL_REGISTERED, 0},
        {34, 500, CALL_REGISTERED | CALL_ONESHOT | CALL_TIMED, 0},
        {100, 500, CALL_REGISTERED | CALL_TIMED | CALL_REPEATING, 500},
        {64, 500, CALL_REGISTERED | CALL_ONESHOT, 0},  // repeating only with timed
    };
    for (const auto& c : cases) {
        uint32_t id = Register(0, c.period, c.options);
        ASSERT_NE(id, 0u) << c.options;
        CALL_ENTRY* e = CALL_FindById(g_list, id);
        ASSERT_NE(e, nullptr) << c.options;
        EXPECT_EQ(e->flags, c.flags) << c.options;
        EXPECT_EQ(e->period, c.keptPeriod) << c.options;
        EXPECT_EQ(e->registered, kStart) << c.options;
        EXPECT_EQ(CALL_RemoveById(g_list, id), 0);
        EXPECT_EQ(BEID_IsFree(m_ids, id), 1);
    }
}

struct Step {
    uint32_t advance;   // ms before the dispatch
    uint16_t calls;     // what the dispatch returns
};

struct ScheduleCase {
    const char* name;
    uint32_t options;
    uint32_t period;
    int32_t result;
    Step steps[8];
    int stepCount;
    bool remains;
};

const ScheduleCase kSchedules[] = {
    {"timed one-shot", 34, 500, 0, {{0, 0}, {499, 0}, {1, 1}, {0, 0}, {1000, 0}}, 5, false},
    {"repeating", 100, 200, 0, {{0, 0}, {199, 0}, {1, 1}, {0, 0}, {199, 0}, {1, 1}, {200, 1}, {1000, 1}}, 8, true},
    {"one-shot kept by result 2", 34, 500, CALL_KEEP, {{0, 0}, {500, 1}, {0, 1}, {0, 1}}, 4, true},
    {"repeating kept by result 2", 100, 200, CALL_KEEP, {{100, 0}, {100, 1}, {0, 1}}, 3, true},
    {"untimed one-shot", 0, 0, 0, {{0, 1}, {0, 0}}, 2, false},
    {"untimed persistent", 4, 0, 0, {{0, 1}, {0, 1}, {100, 1}}, 3, true},
};

TEST_F(CallTest, SchedulesOnTheTestClock) {
    for (const ScheduleCase& c : kSchedules) {
        plat::UseTestClock(kStart);
        g_calls[0] = 0;
        g_behaviour[0].result = c.result;
        uint32_t id = Register(0, c.period, c.options);
        ASSERT_NE(id, 0u) << c.name;
        int expectedCalls = 0;
        for (int s = 0; s < c.stepCount; ++s) {
            plat::AdvanceTestClock(c.steps[s].advance);
            EXPECT_EQ(CALL_Dispatch(g_list, 1, 1), c.steps[s].calls) << c.name << ", step " << s;
            expectedCalls += c.steps[s].calls;
        }
        EXPECT_EQ(g_calls[0], expectedCalls) << c.name;
        EXPECT_EQ(CALL_FindById(g_list, id) != nullptr, c.remains) << c.name;
        EXPECT_EQ(BEID_IsFree(m_ids, id), c.remains ? 0 : 1) << c.name;
        if (c.remains) {
            EXPECT_EQ(CALL_RemoveById(g_list, id), 0) << c.name;
        }
    }
}

TEST_F(CallTest, MasksAndBlocking) {
    ASSERT_NE(Register(0, 0, CALL_OPT_PERSISTENT, 1, 1), 0u);
    const struct {
        uint32_t blockGroup, blockType;
        uint32_t type, group;
        uint16_t calls;
    } cases[] = {
        {0, 0, 1, 1, 1},
        {0, 0, 3, 3, 1},
        {0, 0, 2, 1, 0},  // type mask does not match
        {0, 0, 1, 2, 0},  // group mask does not match
        {0, 2, 3, 1, 0},  // the dispatch's type touches a blocked bit
        {4, 0, 1, 5, 0},  // the dispatch's group touches a blocked bit
        {4, 2, 1, 1, 1},  // blocked bits the dispatch does not touch
    };
    for (const auto& c : cases) {
        CALL_Unblock(g_list, ~0u, ~0u);
        CALL_Block(g_list, c.blockGroup, c.blockType);
        CALL_Block(g_list, 0, 0);  // changes nothing
        EXPECT_EQ(CALL_Dispatch(g_list, c.type, c.group), c.calls)
            << c.blockGroup << "/" << c.blockType << " " << c.type << "/" << c.group;
    }
    CALL_Block(g_list, 0, 2);
    EXPECT_EQ(CALL_Dispatch(g_list, 2, 1), 0);
    CALL_Unblock(g_list, 0, 0);
    EXPECT_EQ(CALL_Dispatch(g_list, 3, 1), 0);
    CALL_Unblock(g_list, 0, 2);
    EXPECT_EQ(CALL_Dispatch(g_list, 3, 1), 1);
}

TEST_F(CallTest, FullListAndExhaustedIdsRegisterNothing) {
    for (int i = 0; i < 4; ++i) ASSERT_EQ(Register(i, 0, CALL_OPT_PERSISTENT), static_cast<uint32_t>(i + 1));
    EXPECT_EQ(Register(4, 0, CALL_OPT_PERSISTENT), 0u);
    EXPECT_EQ(BEID_IsFree(m_ids, 5), 1);  // no id was spent on it
    EXPECT_EQ(CALL_Destroy(g_list, 1), 0);

    // Two ids for four slots: the third registration fails and leaves no entry behind.
    BEID* few = BEID_Create(2);
    ASSERT_NE(few, nullptr);
    g_list = CALL_Create(4, few);
    ASSERT_NE(g_list, nullptr);
    EXPECT_EQ(Register(0, 0, CALL_OPT_PERSISTENT), 1u);
    EXPECT_EQ(Register(1, 0, CALL_OPT_PERSISTENT), 2u);
    uint32_t blocks = LiveBlocks();
    EXPECT_EQ(Register(2, 0, CALL_OPT_PERSISTENT), 0u);
    EXPECT_EQ(LiveBlocks(), blocks);
    EXPECT_EQ(g_list->entries[2], nullptr);
    EXPECT_EQ(CALL_Dispatch(g_list, 1, 1), 2);
    EXPECT_EQ(g_calls[2], 0);
    EXPECT_EQ(CALL_Destroy(g_list, 1), 0);
    g_list = nullptr;
    BEID_Destroy(few);
}

TEST_F(CallTest, CallbacksRemovingThemselvesAndOthers) {
    const struct {
        const char* name;
        uint32_t options;
        uint32_t period;
    } kinds[] = {{"one-shot", 0, 0}, {"timed one-shot", 34, 100}, {"repeating", 100, 100}, {"persistent", 4, 0}};
    for (const auto& k : kinds) {
        g_calls[0] = 0;
        g_behaviour[0] = Behaviour{};
        g_behaviour[0].removeSelf = true;
        uint32_t id = Register(0, k.period, k.options);
        ASSERT_NE(id, 0u);
        plat::AdvanceTestClock(k.period);
        EXPECT_EQ(CALL_Dispatch(g_list, 1, 1), 1) << k.name;
        EXPECT_EQ(CALL_FindById(g_list, id), nullptr) << k.name;
        EXPECT_EQ(BEID_IsFree(m_ids, id), 1) << k.name;
        plat::AdvanceTestClock(k.period);
        EXPECT_EQ(CALL_Dispatch(g_list, 1, 1), 0) << k.name;
        EXPECT_EQ(g_calls[0], 1) << k.name;
    }

    // The first entry removes the second before its turn comes.
    g_behaviour[0] = Behaviour{};
    g_calls[0] = 0;
    uint32_t first = Register(0, 0, CALL_OPT_PERSISTENT);
    uint32_t second = Register(1, 0, CALL_OPT_PERSISTENT);
    g_behaviour[0].removeId = second;
    EXPECT_EQ(CALL_Dispatch(g_list, 1, 1), 1);
    EXPECT_EQ(g_calls[1], 0);
    EXPECT_EQ(CALL_FindById(g_list, second), nullptr);
    EXPECT_EQ(CALL_RemoveById(g_list, first), 0);
}

TEST_F(CallTest, AFreshEntryInTheCallersSlotSurvives) {
    // A one-shot entry removes itself and registers a new one-shot, which takes the same slot
    // and the same (just freed) id: the dispatch must not mistake it for the one it called.
    g_behaviour[0].removeSelf = true;
    g_behaviour[0].registerNew = true;
    uint32_t id = Register(0, 0, 0);
    ASSERT_EQ(id, 1u);
    EXPECT_EQ(CALL_Dispatch(g_list, 1, 1), 1);  // slot 0 is passed: the new one waits
    EXPECT_EQ(g_newId, id);
    EXPECT_EQ(g_calls[1], 0);
    CALL_ENTRY* e = CALL_FindById(g_list, id);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(static_cast<Probe*>(e->data)->index, 1);
    EXPECT_EQ(CALL_Dispatch(g_list, 1, 1), 1);
    EXPECT_EQ(g_calls[1], 1);
    EXPECT_EQ(CALL_FindById(g_list, id), nullptr);
}

TEST_F(CallTest, OtherThreadsRegisterWhileACallbackRuns) {
    g_behaviour[0].registerFromThread = true;
    uint32_t id = Register(0, 0, CALL_OPT_PERSISTENT);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(CALL_Dispatch(g_list, 1, 1), 1);
    EXPECT_NE(g_newId, 0u);
    EXPECT_NE(CALL_FindById(g_list, g_newId), nullptr);
}

int32_t IsEven(void* data, void*) { return static_cast<Probe*>(data)->index % 2 == 0 ? 1 : 0; }

int32_t RemovesWhatItTests(void* data, void* argument) {
    uint32_t id = static_cast<Probe*>(data)->id;
    EXPECT_EQ(CALL_RemoveById(static_cast<call_ctrl*>(argument), id), 0);  // frees data
    return 1;
}

TEST_F(CallTest, RemoveMatching) {
    uint32_t ids[4];
    for (int i = 0; i < 4; ++i) ids[i] = Register(i, 0, CALL_OPT_PERSISTENT);
    EXPECT_EQ(CALL_RemoveMatching(g_list, IsEven, nullptr), 2);
    const bool kept[] = {false, true, false, true};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(CALL_FindById(g_list, ids[i]) != nullptr, kept[i]) << i;
        EXPECT_EQ(BEID_IsFree(m_ids, ids[i]), kept[i] ? 0 : 1) << i;
    }
    // A test that removes the entry itself: the list must not remove (and free) it a second time.
    EXPECT_EQ(CALL_RemoveMatching(g_list, RemovesWhatItTests, g_list), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(CALL_FindById(g_list, ids[i]), nullptr) << i;
}

TEST_F(CallTest, RemoveAndDestroy) {
    uint32_t a = Register(0, 0, CALL_OPT_PERSISTENT);
    CALL_ENTRY* entry = CALL_FindById(g_list, a);
    ASSERT_NE(entry, nullptr);
    Probe* data = static_cast<Probe*>(entry->data);
    EXPECT_EQ(CALL_Remove(g_list, entry, 0), 0);       // keeps the data
    EXPECT_EQ(data->index, 0);
    BL_FREEMEM(data);
    EXPECT_EQ(CALL_RemoveById(g_list, a), -1);
    EXPECT_EQ(CALL_RemoveById(g_list, 0), -1);
    CALL_ENTRY stranger;
    EXPECT_EQ(CALL_Remove(g_list, &stranger, 1), -1);
    EXPECT_EQ(CALL_FindById(g_list, 0), nullptr);

    // Destroying gives every id back; with flag 0 the data stays the caller's.
    Probe* kept[3];
    for (int i = 0; i < 3; ++i) {
        kept[i] = NewProbe(i);
        ASSERT_NE(CALL_Register(g_list, Callback, kept[i], 100, 34, 1, 1), 0u);
    }
    EXPECT_EQ(CALL_Destroy(g_list, 0), 0);
    g_list = nullptr;
    for (uint32_t id = 1; id <= 8; ++id) EXPECT_EQ(BEID_IsFree(m_ids, id), 1) << id;
    for (Probe* p : kept) {
        EXPECT_GE(p->index, 0);
        BL_FREEMEM(p);
    }
}

} // namespace
