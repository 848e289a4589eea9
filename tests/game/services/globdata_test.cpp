// The global game data: its state after construction, the input context pair and posted messages.
#include "globdata.h"

#include <gtest/gtest.h>

namespace {

TEST(GlobalData, StartsWithNothingChosenAndEveryOptionOn)
{
    GLOBALDATA_BASE g;
    EXPECT_EQ(-1, g.wonMission);
    EXPECT_EQ(0, g.campaignMapMode);
    EXPECT_EQ(0, g.campaignMap);
    EXPECT_EQ(0, g.mission);
    EXPECT_FALSE(g.IsRequesterOpen());
    EXPECT_EQ(0u, g.redraw.GetFlags());
    EXPECT_EQ(0, g.GetFlowCommand());
    EXPECT_EQ(0, g.GetInputContext());
    EXPECT_EQ(nullptr, g.buttonList);
    EXPECT_EQ(nullptr, g.savedInputCallback);
    EXPECT_EQ(0, g.netGame);
    // Every entry of switches starts switched on.
    for (auto& s : g.switches) EXPECT_EQ(1, s.IsOn());
    EXPECT_EQ(4, g.GetScrollStep());
}

TEST(GlobalData, SavedInputContextComesBack)
{
    GLOBALDATA_BASE g;
    g.SetInputContext(INPUT_BIGMAP);
    // The saved context survives a later SetInputContext and comes back on RestoreInputContext.
    g.SaveInputContext();
    g.SetInputContext(INPUT_MAINMENU);
    g.RestoreInputContext();
    EXPECT_EQ(INPUT_BIGMAP, g.GetInputContext());
}

TEST(GlobalData, PostMessageOnlyWithoutARequester)
{
    GLOBALDATA_BASE g;
    g.PostMessage(300, 2500);
    EXPECT_EQ(FLOW_MESSAGE, g.GetFlowCommand());
    EXPECT_EQ(300, g.messageTextId);
    EXPECT_EQ(2500u, g.messageTime);

    g.ClearFlowCommand();
    int anyRequester = 0;
    // While requester is non-null, PostMessage must change nothing: the flow command stays clear
    // and the earlier text id and time stay. The pointer is reset to null before g is destroyed.
    g.requester = reinterpret_cast<REQUESTER*>(&anyRequester);
    g.PostMessage(301, 100);
    EXPECT_EQ(0, g.GetFlowCommand());
    EXPECT_EQ(300, g.messageTextId);
    EXPECT_EQ(2500u, g.messageTime);
    g.requester = nullptr;
}

TEST(GlobalData, TheSavedInputCallbackHoldsAFunction)
{
    // A local class's static function cannot use the enclosing function's automatic variables, so
    // the counter is static.
    static int calls = 0;
    struct Local {
        static void Callback(void*) { ++calls; }
    };
    GLOBALDATA_BASE g;
    g.savedInputCallback = Local::Callback;
    g.savedInputCallback(nullptr);
    EXPECT_EQ(1, calls);
}

TEST(GlobalData, SwitchesToggle)
{
    ON_OFF_SWITCH s;
    EXPECT_EQ(1, s.IsOn());
    // Toggle flips the state, while SwitchOn and SwitchOff set it whatever it was.
    s.Toggle();
    EXPECT_EQ(0, s.IsOn());
    s.SwitchOn();
    EXPECT_EQ(1, s.IsOn());
    s.SwitchOff();
    EXPECT_EQ(0, s.IsOn());
}

}  // namespace
