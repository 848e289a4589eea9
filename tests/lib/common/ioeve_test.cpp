/*
 * Checks the 40-byte input event record and the path it takes from a window message to a
 * dispatcher callback. The record is created all zero, and IOEVE_MessageToChannel picks a channel
 * for each message. IOEVE_SetKindFromMessage ors kind and button bits into the record, and
 * IOEVE_TranslateChar fills in a character for key presses. IOEVE_AllocDefaultChannels reserves
 * channels 0 to 12 on a VOKE, and the last test runs a queue-and-invoke loop over those channels.
 * A global environment provides the tracked memory table, and LiveBlocks lets each test prove that
 * every record it creates is freed.
 */
#include "ioeve.h"

#include <gtest/gtest.h>

#include "libtest.h"

#include <cstring>

#include "blmem.h"
#include "qlist.h"
#include "voke.h"
#include "winmsg.h"

using namespace plat;

namespace {

// Memory table and a capturing default log for the whole program.
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// This counts the blocks the tracked allocator holds. Comparing the count before and after a test
// detects leaked records.
uint32_t LiveBlocks() { return testsupport::TrackedBlocks(); }

// gtest's own long-lived allocations must not start inside a test: no SCOPED_TRACE here.
class IoeveTest : public ::testing::Test {};

TEST_F(IoeveTest, NewRecordIsAllZeroAndFreedAgain) {
    uint32_t before = LiveBlocks();
    IOEVE* e = IOEVE_Create();
    ASSERT_NE(e, nullptr);
    // A record is exactly one tracked block.
    EXPECT_EQ(LiveBlocks(), before + 1);
    uint8_t zero[sizeof(IOEVE)] = {};
    EXPECT_EQ(std::memcmp(e, zero, sizeof(IOEVE)), 0);
    IOEVE_Free(e);
    EXPECT_EQ(LiveBlocks(), before);
    // Freeing NULL must return without touching memory.
    IOEVE_Free(nullptr);
}

// These offsets pin the record's byte layout. The queued test also sees its size of 40.
TEST_F(IoeveTest, RecordLayoutIsTheFortyByteOne) {
    EXPECT_EQ(offsetof(IOEVE, character), 12u);
    EXPECT_EQ(offsetof(IOEVE, buttons), 20u);
    EXPECT_EQ(offsetof(IOEVE, x), 24u);
    EXPECT_EQ(offsetof(IOEVE, y), 26u);
    EXPECT_EQ(offsetof(IOEVE, wParam), 28u);
    EXPECT_EQ(offsetof(IOEVE, message), 36u);
}

struct MessageCase {
    uint32_t message;
    int32_t channel;      // -1: no input event
    int16_t kindResult;   // IOEVE_SetKindFromMessage
    uint32_t kind;        // bits it ors in
    uint32_t buttons;
};

// The button rows show channels 0 to 2 for presses and 3 to 5 for releases, with double clicks
// sharing their press channel. Their bits are 1 for a press, 2 for a release and 4 for a double
// click, plus 8, 32 or 16 for left, middle or right. Moves and keys have channels but change no
// bits, and the wheel, system keys and window messages get no channel.
const MessageCase kMessages[] = {
    {WM_LBUTTONDOWN, 0, 0, 2, 1 | 8},
    {WM_MBUTTONDOWN, 1, 0, 2, 1 | 32},
    {WM_RBUTTONDOWN, 2, 0, 2, 1 | 16},
    {WM_LBUTTONUP, 3, 0, 2, 2 | 8},
    {WM_MBUTTONUP, 4, 0, 2, 2 | 32},
    {WM_RBUTTONUP, 5, 0, 2, 2 | 16},
    {WM_LBUTTONDBLCLK, 0, 0, 2, 1 | 4 | 8},
    {WM_MBUTTONDBLCLK, 1, 0, 2, 1 | 4 | 32},
    {WM_RBUTTONDBLCLK, 2, 0, 2, 1 | 4 | 16},
    {WM_MOUSEMOVE, 6, -1, 0, 0},
    {WM_KEYUP, 7, -1, 0, 0},
    {WM_KEYDOWN, 8, -1, 0, 0},
    {WM_CHAR, 12, -1, 0, 0},
    {WM_MOUSEWHEEL, -1, -1, 0, 0},
    {WM_SYSKEYDOWN, -1, -1, 0, 0},
    {WM_SYSKEYUP, -1, -1, 0, 0},
    {WM_PAINT, -1, -1, 0, 0},
    {WM_ACTIVATEAPP, -1, -1, 0, 0},
    {WM_NULL, -1, -1, 0, 0},
};

TEST_F(IoeveTest, MessageToChannelKindAndButtons) {
    for (const MessageCase& c : kMessages) {
        EXPECT_EQ(IOEVE_MessageToChannel(c.message), c.channel) << "message " << c.message;
        // Each case uses a fresh, zeroed record, so kind and buttons show only what
        // SetKindFromMessage adds.
        IOEVE* e = IOEVE_Create();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(IOEVE_SetKindFromMessage(e, c.message), c.kindResult) << "message " << c.message;
        EXPECT_EQ(e->kind.Get(), c.kind) << "message " << c.message;
        EXPECT_EQ(e->buttons.Get(), c.buttons) << "message " << c.message;
        IOEVE_Free(e);
    }
}

TEST_F(IoeveTest, SetKindOrsIntoWhatTheWindowProcedureSet) {
    // A left double click: the window procedure sets kind 18 and buttons 12 first.
    IOEVE* e = IOEVE_Create();
    ASSERT_NE(e, nullptr);
    e->kind.Assign(IOEVE_MOUSE | IOEVE_POSITION);
    e->buttons.Assign(IOEVE_BTN_DOUBLE | IOEVE_BTN_LEFT);
    // Kind 18 already contains the 2 that is ored in, so it stays 18. Buttons 12 | 1 gives 13.
    EXPECT_EQ(IOEVE_SetKindFromMessage(e, WM_LBUTTONDBLCLK), 0);
    EXPECT_EQ(e->kind.Get(), 18u);
    EXPECT_EQ(e->buttons.Get(), 13u);
    // The wheel changes nothing.
    EXPECT_EQ(IOEVE_SetKindFromMessage(e, WM_MOUSEWHEEL), -1);
    EXPECT_EQ(e->kind.Get(), 18u);
    EXPECT_EQ(e->buttons.Get(), 13u);
    IOEVE_Free(e);
    // A NULL record is refused with -1.
    EXPECT_EQ(IOEVE_SetKindFromMessage(nullptr, WM_LBUTTONDOWN), -1);
}

struct CharCase {
    uint32_t kind;
    uint32_t vk;
    uint16_t character;
};

// Letters type as lowercase, top-row and keypad digits as digits, and control keys as their codes.
// Function keys, arrows, Shift and the dead key give 0, as does every kind other than a key press.
const CharCase kChars[] = {
    {IOEVE_KEYDOWN, 'A', 'a'},
    {IOEVE_KEYDOWN, 'Z', 'z'},
    {IOEVE_KEYDOWN, '0', '0'},
    {IOEVE_KEYDOWN, '9', '9'},
    {IOEVE_KEYDOWN, VK_NUMPAD0 + 7, '7'},
    {IOEVE_KEYDOWN, VK_SPACE, ' '},
    {IOEVE_KEYDOWN, VK_BACK, 8},
    {IOEVE_KEYDOWN, VK_TAB, 9},
    {IOEVE_KEYDOWN, VK_RETURN, 13},
    {IOEVE_KEYDOWN, VK_ESCAPE, 27},
    {IOEVE_KEYDOWN, VK_OEM_7, 0xE4},   // ä
    {IOEVE_KEYDOWN, VK_OEM_3, 0xF6},   // ö
    {IOEVE_KEYDOWN, VK_OEM_1, 0xFC},   // ü
    {IOEVE_KEYDOWN, VK_OEM_4, 0xDF},   // ß
    {IOEVE_KEYDOWN, VK_OEM_MINUS, '-'},
    {IOEVE_KEYDOWN, VK_OEM_5, 0},      // dead key
    {IOEVE_KEYDOWN, VK_F1, 0},
    {IOEVE_KEYDOWN, VK_LEFT, 0},
    {IOEVE_KEYDOWN, VK_SHIFT, 0},
    {IOEVE_KEYUP, 'A', 0},             // only key presses type
    {IOEVE_CHAR, 'A', 0},
};

TEST_F(IoeveTest, TranslateCharTypesWithoutModifiers) {
    for (const CharCase& c : kChars) {
        IOEVE* e = IOEVE_Create();
        ASSERT_NE(e, nullptr);
        e->kind.Assign(c.kind);
        e->wParam = c.vk;
        e->character = 0x55;  // stale value: always cleared first
        // The stale 0x55 must become either the translated character or 0.
        IOEVE_TranslateChar(e);
        EXPECT_EQ(e->character, c.character) << "kind " << c.kind << " key " << c.vk;
        IOEVE_Free(e);
    }
}

TEST_F(IoeveTest, DefaultChannelsAreZeroToTwelve) {
    VOKE* v = VOKE_Create(64);
    ASSERT_NE(v, nullptr);
    // On success all of channels 0 to 12 are allocated.
    EXPECT_EQ(IOEVE_AllocDefaultChannels(v), 0);
    for (int32_t ch = 0; ch < 13; ++ch) EXPECT_EQ(v->channels[ch].state.Get(), VOKE_CH_ALLOCATED);
    // Asking for any free channel with -1 yields 13, the first one after the defaults.
    EXPECT_EQ(VOKE_AllocChannel(v, -1), 13);
    EXPECT_EQ(IOEVE_AllocDefaultChannels(v), -1);  // taken now
    EXPECT_EQ(VOKE_Destroy(v), 0);

    // One of them already taken, or too few channels: refused.
    v = VOKE_Create(64);
    ASSERT_NE(v, nullptr);
    // Channel 7 is taken explicitly, so reserving the defaults has to fail.
    EXPECT_EQ(VOKE_AllocChannel(v, 7), 7);
    EXPECT_EQ(IOEVE_AllocDefaultChannels(v), -1);
    EXPECT_EQ(VOKE_Destroy(v), 0);
    // A dispatcher with 10 channels cannot hold channels 10 to 12.
    v = VOKE_Create(10);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(IOEVE_AllocDefaultChannels(v), -1);
    EXPECT_EQ(VOKE_Destroy(v), 0);
}

// The game thread's dispatch: every queued record goes to the callbacks of its channel and is
// freed; a record without a channel is freed without a call.
// Fixed storage: blocks made inside a test must be gone by its end.
struct Seen {
    const IOEVE* event;
    int32_t channel;
};
// g_seenCount never goes past the 8 fixed entries, so recording allocates nothing.
Seen g_seen[8];
int g_seenCount = 0;
// Record stores the record pointer passed to the callback and the channel that callback was
// registered on.
void Record(void* arg, int32_t channel) {
    if (g_seenCount < 8) g_seen[g_seenCount++] = {static_cast<IOEVE*>(arg), channel};
}
void OnLeftPress(void* arg) { Record(arg, 0); }
void OnKeyDown(void* arg) { Record(arg, 8); }

TEST_F(IoeveTest, QueuedEventsReachTheirChannelsCallbacks) {
    uint32_t before = LiveBlocks();
    VOKE* v = VOKE_Create(64);
    MTX_QLIST* queue = MTX_QLIST_Create();
    ASSERT_NE(v, nullptr);
    ASSERT_NE(queue, nullptr);
    ASSERT_EQ(IOEVE_AllocDefaultChannels(v), 0);
    ASSERT_EQ(VOKE_Register(v, 0, OnLeftPress), 0);
    ASSERT_EQ(VOKE_Register(v, 8, OnKeyDown), 0);

    // Left press goes to channel 0, which is recorded. The wheel has no channel and is freed
    // uncalled. Key down goes to channel 8, which is recorded. The double click goes to channel 0,
    // which is recorded. Key up goes to channel 7, which has no callback. That gives the three
    // entries checked below.
    const uint32_t messages[] = {WM_LBUTTONDOWN, WM_MOUSEWHEEL, WM_KEYDOWN, WM_LBUTTONDBLCLK, WM_KEYUP};
    const IOEVE* made[5] = {};
    for (int i = 0; i < 5; ++i) {
        IOEVE* e = IOEVE_Create();
        ASSERT_NE(e, nullptr);
        e->message = messages[i];
        made[i] = e;
        ASSERT_EQ(MTX_QLIST_Put(queue, e, sizeof(IOEVE)), 0);
    }
    g_seenCount = 0;
    uint32_t size = 0;
    // Get returns NULL once the queue is empty, which ends the loop. The queue hands back the same
    // pointers, since the expected entries compare them with made.
    while (IOEVE* e = static_cast<IOEVE*>(MTX_QLIST_Get(queue, &size))) {
        EXPECT_EQ(size, 40u);
        int32_t ch = IOEVE_MessageToChannel(e->message);
        if (ch >= 0) {
            EXPECT_EQ(VOKE_Invoke(v, ch, e), 0);
        }
        IOEVE_Free(e);
    }
    ASSERT_EQ(g_seenCount, 3);
    const Seen expected[] = {{made[0], 0}, {made[2], 8}, {made[3], 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g_seen[i].event, expected[i].event) << i;
        EXPECT_EQ(g_seen[i].channel, expected[i].channel) << i;
    }
    EXPECT_EQ(MTX_QLIST_Destroy(queue, 0), 0);
    EXPECT_EQ(VOKE_Destroy(v), 0);
    // Back to the starting count: the queue, the dispatcher and all five records are gone.
    EXPECT_EQ(LiveBlocks(), before);
}

} // namespace
