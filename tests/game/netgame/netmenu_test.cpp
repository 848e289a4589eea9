// The network menu's setup screens without a network: the screen sequence on the host's and the
// joining player's road, typing into the fields, the troop choice, the lobby's start rule and
// leaving. The stations are made without a network flow, so no kernel starts.
#include "netmenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "demonetmenu.h"
#include "libtest.h"
#include "netmenutest.h"
#include "timing.h"

namespace {

testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

using namespace netmenutest;

TEST_F(NetMenuTest, LoadsItsLibraryAndFailsWithoutIt)
{
    {
        NET_MENU menu;
        ASSERT_EQ(1, menu.IsInitialised());
        ASSERT_NE(nullptr, menu.GetLibrary()->GetObject(NETPIC_MARK));
    }
    // Without the file the menu stays uninitialised.
    const std::string file = DemoFile("gfx\\net_menu.bcf");
    const std::string aside = file + ".aside";
    ASSERT_EQ(0, std::rename(file.c_str(), aside.c_str()));
    {
        NET_MENU menu;
        EXPECT_EQ(0, menu.IsInitialised());
        EXPECT_EQ(nullptr, menu.GetLibrary());
    }
    ASSERT_EQ(0, std::rename(aside.c_str(), file.c_str()));
}

TEST_F(NetMenuTest, EscapeOnTheFirstScreenLeaves)
{
    ScriptedMenu menu([](ScreenNetBase*, int pass) {
        if (pass == 0) Key(27);
    });
    ASSERT_EQ(1, menu.IsInitialised());
    menu.Run();
    EXPECT_EQ(FLOW_LEAVE, GlobalData->GetFlowCommand());
    EXPECT_EQ((std::vector<std::string>{"mode"}), menu.trace);
    EXPECT_EQ(nullptr, GlobalData->station);
    EXPECT_EQ(nullptr, NET_MENU::Running());
}

TEST_F(NetMenuTest, TheLeaveButtonLeavesAndTheInputContextComesBack)
{
    GlobalData->SetInputContext(INPUT_MAINMENU);
    ScriptedMenu menu([](ScreenNetBase*, int pass) {
        if (pass == 0) {
            EXPECT_EQ(INPUT_NETSETUP, GlobalData->GetInputContext());
            Click(280, 274);
        }
    });
    menu.Run();
    EXPECT_EQ(FLOW_LEAVE, GlobalData->GetFlowCommand());
    EXPECT_EQ(INPUT_MAINMENU, GlobalData->GetInputContext());
    EXPECT_FALSE(menu.stalled);
}

TEST_F(NetMenuTest, TheButtonUnderThePointerLightsUp)
{
    std::vector<uint16_t> faces;
    ScriptedMenu menu([&](ScreenNetBase*, int pass) {
        // The host button's face at its left end, mid-height.
        faces.push_back(Screen(270 + 3, 164 + 18));
        if (pass == 0) {
            IOEVE e = Blank();
            e.kind.Set(IOEVE_MOUSE | IOEVE_POSITION | IOEVE_MOVE);
            e.x = 300;
            e.y = 180;
            Post(e, 0x200);
        }
        if (pass == 1) Key(27);
    });
    menu.Run();
    ASSERT_GE(faces.size(), 2u);
    EXPECT_EQ(DEMO_NetMenuButtonFace(0), faces[0]);
    EXPECT_EQ(DEMO_NetMenuButtonFace(1), faces[1]);
}

TEST_F(NetMenuTest, HostRoadThroughMapTroopsAndLobbyStarts)
{
    uint16_t chosenFrame = 0, otherFrame = 1, chosenMark = 0, otherMark = 1;
    ScriptedMenu menu([&](ScreenNetBase* screen, int pass) {
        const std::string kind = Kind(screen);
        if (kind == "mode" && pass == 0) {
            Shot("mode");
            Click(280, 174);   // host
        }
        if (kind == "map") {
            auto* map = static_cast<ScreenServerMap*>(screen);
            switch (pass) {
            case 0:
                Key(13);            // no name, no map: nothing
                break;
            case 1:
                EXPECT_EQ(0, GlobalData->GetFlowCommand());
                Type("Ann");
                Key(13);            // a name but no map: nothing
                Click(280, 240);    // map 4, the lower left
                break;
            case 2:
                EXPECT_STREQ("Ann", map->GetNameField()->GetText());
                EXPECT_EQ(4, GlobalData->station->GetGameInfo()->map);
                Shot("map");
                chosenFrame = Screen(269, 224);
                otherFrame = Screen(269, 109);
                Click(240, 426);    // OK
                break;
            default: break;
            }
        }
        if (kind == "troops" && pass == 1) {
            Shot("troops");
            // Chosen rows show the mark, the others a black square.
            chosenMark = Screen(175 + 7, 108 + 7);
            otherMark = Screen(175 + 7, 108 + 46 * 3 + 7);
        }
        if (kind == "troops" && pass == 0) {
            for (int row : {0, 1, 2, 3}) Click(180, static_cast<int16_t>(112 + 46 * row));   // the fourth is refused
            Click(464, 112 + 46 * 7);
            Click(524, 240);    // OK
        }
        if (kind == "lobby" && pass == 0) Click(226, 383);   // start: the host is alone
    });
    menu.Run();
    EXPECT_FALSE(menu.stalled);
    EXPECT_EQ((std::vector<std::string>{"mode", "map", "troops", "lobby"}), menu.trace);
    EXPECT_EQ(FLOW_GOON, GlobalData->GetFlowCommand());
    EXPECT_EQ(0xF800, chosenFrame);
    EXPECT_EQ(0, otherFrame);
    EXPECT_NE(0, chosenMark);
    EXPECT_EQ(0, otherMark);

    NetStation* station = GlobalData->station;
    ASSERT_NE(nullptr, station);
    ASSERT_TRUE(station->IsServer());
    NET_PLAYER* host = station->GetPlayer(0);
    ASSERT_NE(nullptr, host);
    EXPECT_STREQ("Ann", host->name);
    EXPECT_EQ(NETPLAYER_PRESENT, host->status);
    const NET_GAMEINFO* info = station->GetGameInfo();
    EXPECT_EQ(4, info->map);
    EXPECT_EQ(1, info->activePlayers);
    EXPECT_EQ(0, info->order[0]);
    EXPECT_EQ((std::vector<int16_t>{0, 1, 2}), std::vector<int16_t>(info->unitKits[0], info->unitKits[0] + 3));
    EXPECT_EQ((std::vector<int16_t>{7, -1, -1}), std::vector<int16_t>(info->itemKits[0], info->itemKits[0] + 3));
}

TEST_F(NetMenuTest, JoinRoadFieldsTakeWhatTheyMayAndEscapeGoesBack)
{
    std::string name, address, afterTab;
    ScriptedMenu menu([&](ScreenNetBase* screen, int pass) {
        const std::string kind = Kind(screen);
        if (kind == "mode" && pass == 0 && menu.trace.size() == 1) Key('c');
        if (kind == "mode" && pass == 0 && menu.trace.size() == 3) Key(27);
        if (kind != "join") return;
        auto* join = static_cast<ScreenClientConfig*>(screen);
        if (pass == 0) {
            EXPECT_EQ(join->GetNameField(), join->GetActiveField());
            Type("Bertram von Hohenfels");   // 21 characters: 16 are taken
            Key(8);                           // backspace
            Key(1);                           // a control character is no name
            Key(9);                           // tab: the address
            Type("Host,Name 1.x\xE4");        // comma and blank refused, capitals taken
            for (int i = 0; i < 70; ++i) Key('a');
        } else if (pass == 1) {
            name = join->GetNameField()->GetText();
            address = join->GetAddressField()->GetText();
            Key(9);
            Click(215, 172);   // a press into the name field gives it the input back
        } else if (pass == 2) {
            afterTab = join->GetActiveField() == join->GetNameField() ? "name" : "address";
            Key(27);
        }
    });
    menu.Run();
    EXPECT_FALSE(menu.stalled);
    EXPECT_EQ("Bertram von Hoh", name);
    EXPECT_EQ(64u, address.size());
    EXPECT_EQ(std::string("HostName1.x\xE4"), address.substr(0, 12));
    EXPECT_EQ("name", afterTab);
    EXPECT_EQ((std::vector<std::string>{"mode", "join", "mode"}), menu.trace);
    EXPECT_EQ(FLOW_LEAVE, GlobalData->GetFlowCommand());
}

// Both fields show at once; only the one being typed in has a cursor (drawn after its text, here
// at the start of an empty field).
TEST_F(NetMenuTest, OnlyTheJoinFieldBeingTypedInHasACursor)
{
    std::vector<std::string> cursors;
    ScriptedMenu menu([&](ScreenNetBase* screen, int pass) {
        const std::string kind = Kind(screen);
        if (kind == "mode" && pass == 0) Key(menu.trace.size() == 1 ? 'c' : 27);
        if (kind != "join") return;
        STRFMT* format = GlobalData->fonts->GetStrFmt(6);
        ASSERT_NE(nullptr, format);
        const uint16_t ink = static_cast<uint16_t>(format->TextColour());
        ASSERT_NE(ink, static_cast<uint16_t>(format->BackColour()));
        // The cursor's column and a row in the middle of each field's line.
        const int x = 209 + 1, nameY = 167 + 6, addressY = 254 + 6;
        std::string seen;
        if (Screen(x, nameY) == ink) seen += "name";
        if (Screen(x, addressY) == ink) seen += "address";
        if (pass == 0 || pass == 1) cursors.push_back(seen);
        if (pass == 0) Key(9);
        if (pass == 1) Key(27);
    });
    menu.Run();
    EXPECT_FALSE(menu.stalled);
    EXPECT_EQ((std::vector<std::string>{"name", "address"}), cursors);
}

TEST_F(NetMenuTest, JoinWithABadAddressShowsWhyAndStays)
{
    std::string shown;
    ScriptedMenu menu([&](ScreenNetBase* screen, int pass) {
        const std::string kind = Kind(screen);
        if (kind == "mode" && pass == 0 && menu.trace.size() == 1) Click(280, 224);   // join
        if (kind == "mode" && pass == 0 && menu.trace.size() == 3) Key(27);
        if (kind != "join") return;
        if (pass == 0) {
            Click(231, 345);     // OK without a name: nothing
            Type("Bo");
            Key(9);
            Type("999.1.2.3.4");
            Key(13);             // connect: the address is refused
        } else if (pass == 1) {
            Shot("join");
            shown = screen->GetMessage();
            Click(337, 345);     // back
        }
    });
    menu.Run();
    EXPECT_FALSE(menu.stalled);
    EXPECT_EQ(std::string("Ung\xFCltige Internet-Adresse"), shown);
    EXPECT_EQ((std::vector<std::string>{"mode", "join", "mode"}), menu.trace);
}

TEST_F(NetMenuTest, TroopRowsToggleAtMostThreePerColumn)
{
    NET_MENU menu;
    ScreenTroops troops(Target(), menu.GetLibrary(), menu.GetLibrary()->GetObject(NETPIC_TROOPS));
    ASSERT_EQ(1, troops.IsInitialised());
    const struct {
        int16_t x, y;
        bool changed;
        int16_t units, items;
    } steps[] = {
        {-10, 108 - 12, true, 1, 0},      // row 0, the column's left edge and the band's top
        {189, 108 + 46 + 24, true, 2, 0}, // row 1, the right edge and the band's bottom
        {190, 108 + 92, false, 2, 0},     // beside the column
        {100, 108 + 92 - 13, false, 2, 0},// between two bands
        {100, 108 + 92, true, 3, 0},      // row 2
        {100, 108 + 138, false, 3, 0},    // a fourth: refused
        {100, 108, true, 2, 0},           // row 0 again: unchosen
        {274, 108 + 46 * 7, true, 2, 1},  // an item row
        {472, 108 + 46 * 7, true, 2, 0},  // and off again
        {473, 108, false, 2, 0},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(s.changed, troops.ToggleAt(s.x, s.y)) << s.x << "," << s.y;
        EXPECT_EQ(s.units, troops.GetUnitCount());
        EXPECT_EQ(s.items, troops.GetItemCount());
    }
    EXPECT_FALSE(troops.IsUnitChosen(0));
    EXPECT_TRUE(troops.IsUnitChosen(1));
    EXPECT_TRUE(troops.IsUnitChosen(2));
}

TEST_F(NetMenuTest, TroopChoiceLandsInTheLocalRow)
{
    GlobalData->station = new NetClient(nullptr);
    NET_MENU menu;
    ScreenTroops troops(Target(), menu.GetLibrary(), menu.GetLibrary()->GetObject(NETPIC_TROOPS));
    troops.ToggleAt(100, 108 + 46 * 5);
    troops.ToggleAt(100, 108 + 46 * 2);
    troops.ToggleAt(300, 108 + 46 * 6);
    // A client without its own slot yet keeps its choice back.
    EXPECT_FALSE(troops.Confirm());
    EXPECT_EQ(0, GlobalData->GetFlowCommand());
    GlobalData->station->SetLocalIndex(3);
    EXPECT_TRUE(troops.Confirm());
    EXPECT_EQ(FLOW_GOON, GlobalData->GetFlowCommand());
    const NET_GAMEINFO* info = GlobalData->station->GetGameInfo();
    EXPECT_EQ((std::vector<int16_t>{2, 5, -1}), std::vector<int16_t>(info->unitKits[3], info->unitKits[3] + 3));
    EXPECT_EQ((std::vector<int16_t>{6, -1, -1}), std::vector<int16_t>(info->itemKits[3], info->itemKits[3] + 3));
    EXPECT_EQ(-1, info->unitKits[0][0]);
}

TEST_F(NetMenuTest, LobbyStartsOnlyWhenEveryOtherStationChoseItsTroops)
{
    NetServer* server = new NetServer(nullptr);
    GlobalData->station = server;
    ASSERT_EQ(1, server->AddPlayer(NET_PLAYER("Ann", 0)));
    ASSERT_EQ(1, server->AddPlayer(NET_PLAYER("Bo", 3)));
    server->SetStatus(3, NETPLAYER_ACCEPTED);
    std::string refused;
    int16_t flowAfterEnter = -1;
    ScriptedMenu menu([&](ScreenNetBase* screen, int pass) {
        if (pass == 0) {
            Key(13);              // Enter: refused without a word
            Click(226, 383);      // start: refused with one
        } else if (pass == 1) {
            flowAfterEnter = static_cast<int16_t>(GlobalData->GetFlowCommand());
            refused = screen->GetMessage();
            Shot("lobby");
            server->SetStatus(3, NETPLAYER_TROOPS);
            Click(226, 383);
        }
    });
    const uint16_t result =
        menu.NetScreen(new ScreenLobby(Target(), menu.GetLibrary(), menu.GetLibrary()->GetObject(NETPIC_LOBBY), true));
    EXPECT_EQ(FLOW_GOON, result);
    EXPECT_EQ(0, flowAfterEnter);
    EXPECT_EQ("Nicht alle Spieler bereit", refused);
    const NET_GAMEINFO* info = server->GetGameInfo();
    // The order holds the two used slots, 0 and 3, in some order.
    EXPECT_EQ(2, info->activePlayers);
    EXPECT_EQ(3, info->order[0] + info->order[1]);
    EXPECT_TRUE(info->order[0] == 3 || info->order[1] == 3);
}

TEST_F(NetMenuTest, ClientLobbyHasNoStartAndShowsThePlayers)
{
    NetClient* client = new NetClient(nullptr);
    GlobalData->station = client;
    client->SetLocalIndex(2);
    NET_PLAYER list[NET_PLAYERS];
    list[0] = NET_PLAYER("Ann", 0);
    list[2] = NET_PLAYER("Bo", 2);
    uint8_t bytes[NET_PLAYERLIST_SIZE];
    for (int i = 0; i < int(NET_PLAYERS); ++i) list[i].Encode(bytes + i * NET_PLAYER_SIZE);
    client->TakePlayerList(bytes);
    uint16_t rowAnn = 0, rowEmpty = 1;
    int buttons = -1;
    ScriptedMenu menu([&](ScreenNetBase* screen, int pass) {
        if (pass == 0) {
            buttons = static_cast<int>(screen->GetButtonList()->GetCount());
            Key(13);             // nothing on a client
            Click(226, 383);     // where the server's start button is: nothing
        } else if (pass == 1) {
            EXPECT_EQ(0, GlobalData->GetFlowCommand());
            // Somewhere in the first row's name there is a lit pixel; the second row is empty.
            rowAnn = 0;
            for (int x = 191; x < 240; ++x)
                for (int y = 78; y < 98; ++y) rowAnn |= Screen(x, y);
            rowEmpty = 0;
            for (int x = 191; x < 240; ++x)
                for (int y = 120; y < 140; ++y) rowEmpty |= Screen(x, y);
            Key(27);
        }
    });
    EXPECT_EQ(FLOW_LEAVE, menu.NetScreen(new ScreenLobby(Target(), menu.GetLibrary(),
                                                         menu.GetLibrary()->GetObject(NETPIC_LOBBY), false)));
    EXPECT_EQ(1, buttons);
    EXPECT_NE(0, rowAnn);
    EXPECT_EQ(0, rowEmpty);
}

TEST_F(NetMenuTest, LobbyTellsWhenAllAreReady)
{
    NetServer* server = new NetServer(nullptr);
    GlobalData->station = server;
    std::vector<std::string> shown;
    ScriptedMenu menu([&](ScreenNetBase* screen, int pass) {
        if (pass == 1) server->SetAllReady(1);
        if (pass == 3) {
            shown.push_back(screen->GetMessage());
            server->SetAllReady(0);
        }
        if (pass == 5) {
            shown.push_back(screen->GetMessage());
            Key(27);
        }
    });
    menu.NetScreen(new ScreenLobby(Target(), menu.GetLibrary(), menu.GetLibrary()->GetObject(NETPIC_LOBBY), true));
    EXPECT_EQ((std::vector<std::string>{"Alle Spieler bereit", ""}), shown);

    // Nothing of one lobby is kept for the next: a lobby that opens while all are ready says so
    // (also after a lobby that had said it).
    for (int lobby = 0; lobby < 2; ++lobby) {
        SCOPED_TRACE(lobby);
        server->SetAllReady(1);
        std::string said = "?";
        ScriptedMenu next([&](ScreenNetBase* screen, int pass) {
            if (pass == 2) {
                said = screen->GetMessage();
                Key(27);
            }
        });
        next.NetScreen(new ScreenLobby(Target(), next.GetLibrary(), next.GetLibrary()->GetObject(NETPIC_LOBBY), true));
        EXPECT_EQ("Alle Spieler bereit", said);
    }
}

TEST_F(NetMenuTest, AScreenThatFailedIsGivenUp)
{
    NET_MENU menu;
    EXPECT_EQ(FLOW_LEAVE, menu.NetScreen(nullptr));
    EXPECT_EQ(FLOW_LEAVE, GlobalData->GetFlowCommand());
}

TEST(ShufflePlayerOrder, KeepsTheEntriesAndTouchesNothingBeyondN)
{
    TIMING_Randomize(7);
    for (int16_t n = 0; n <= 7; ++n) {
        int16_t order[8] = {0, 1, 2, 3, 4, 5, 6, 7};
        ShufflePlayerOrder(order, n);
        std::vector<int16_t> head(order, order + n);
        std::sort(head.begin(), head.end());
        for (int16_t i = 0; i < n; ++i) EXPECT_EQ(i, head[i]);
        for (int16_t i = n; i < 8; ++i) EXPECT_EQ(i, order[i]);
    }
    // Over many rounds every one of three players comes first some time.
    int first[3] = {};
    for (int round = 0; round < 300; ++round) {
        int16_t order[3] = {0, 1, 2};
        ShufflePlayerOrder(order, 3);
        ++first[order[0]];
    }
    for (int c : first) EXPECT_GT(c, 0);
}

}  // namespace
