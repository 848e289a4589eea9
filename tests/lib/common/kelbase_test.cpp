/*
 * Checks the flag helpers: FLAGWORD bit operations, KELBASE flag methods called through a base
 * reference, and the initialised flag of INITFLAG_BASE.
 */
#include "kelbase.h"

#include <gtest/gtest.h>

namespace {

TEST(Flags, FlagWordAndKelbase) {
    FLAGWORD w(0x10);
    // Set returns the word, so calls can chain: 0x10 | 0x3 = 0x13. Clearing 0x11 then leaves 0x2.
    EXPECT_EQ(w.Set(0x3).Get(), 0x13u);
    w.Clear(0x11);
    EXPECT_EQ(w.Get(), 0x2u);
    w.Assign(0x80000000u);
    EXPECT_EQ(w.Get(), 0x80000000u);

    KELBASE k;
    KELBASE& base = k;  // through the virtual operations
    EXPECT_EQ(base.GetFlags(), 0u);
    base.SetFlags(0x4);
    EXPECT_EQ(base.TestFlags(0x7), 1);  // any bit of the mask
    EXPECT_EQ(base.TestFlags(0x3), 0);
    base.SetAllFlags();
    base.ClearFlags(1);
    // All 32 bits are set, minus bit 0.
    EXPECT_EQ(base.GetFlags(), 0xFFFFFFFEu);
    base.ResetFlags();
    EXPECT_EQ(base.GetFlags(), 0u);
}

// A class whose initialisation can fail half-way.
class Component : public INITFLAG_BASE {
public:
    void Init(bool secondStepWorks) {
        // Clearing first means a failed later step leaves the object uninitialised, even after an
        // earlier success.
        ClearInitialised();
        if (!secondStepWorks) return;
        SetInitialised();
    }
};

TEST(Flags, InitFlagFollowsTheLastInitialisation) {
    Component p;
    EXPECT_EQ(p.IsInitialised(), 0);
    p.Init(true);
    EXPECT_EQ(p.IsInitialised(), 1);
    p.Init(false);
    EXPECT_EQ(p.IsInitialised(), 0);
    VALUE16 v;
    EXPECT_EQ(v.Get(), 0);
}

} // namespace
