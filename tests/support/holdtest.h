#pragma once
// An in-game screen of a network game on the local battlefield (OngameFieldTest) with its command
// executor, for the tests of records held until all is at rest: the records the executor sends
// are kept in g_sent, the server's link keeps whom it told of a refused order. Every player takes
// part, every cell is open ground; player 0 is the local player, and the screen is the server
// unless the test calls Client().
//
//   class MyTest : public testsupport::HoldTest {};
//   TEST_F(MyTest, Something) { UNIT* u = Unit(4, 0, 6, 5, 101); ... ASSERT_TRUE(Settle()); }
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "action.h"
#include "command.h"
#include "gamefeld.h"
#include "gauge.h"
#include "globdata.h"
#include "libtest.h"
#include "netlink.h"
#include "objctrl.h"
#include "ongame.h"
#include "ongameaccess.h"
#include "ongametest.h"
#include "skplayer.h"
#include "unit.h"
#include "unitview.h"

namespace testsupport {

constexpr uint32_t kOpenGround = 0x800;   // 10 per cell, one range point
constexpr int16_t kClient = 1;            // a client station's player

// What the executor sent, each record as its bytes.
inline std::vector<std::vector<uint8_t>> g_sent;
inline int16_t KeepSent(const uint8_t* record, size_t size)
{
    g_sent.emplace_back(record, record + size);
    return 0;
}

// What the executor sent but the server's walk records.
inline std::vector<std::vector<uint8_t>> SentOrders()
{
    std::vector<std::vector<uint8_t>> orders;
    for (const auto& r : g_sent)
        if (r.size() < 2 || (r[0] | (r[1] << 8)) != NETCMD_WALK) orders.push_back(r);
    return orders;
}

// The server's link: whom it told of a refused order, and with which record.
struct TellingLink : TurnStartLink {
    std::vector<int16_t> told;
    std::vector<std::vector<uint8_t>> records;
    int16_t IsClient() override { return 0; }
    void OrderRefused(int16_t player, const uint8_t* record, size_t size) override
    {
        told.push_back(player);
        records.emplace_back(record, record + size);
    }
};

// The record's bytes; the record is deleted.
inline std::vector<uint8_t> Bytes(NetCMD* record)
{
    std::vector<uint8_t> b;
    if (record) b.assign(record->bytes, record->bytes + record->size);
    delete record;
    return b;
}

class HoldTest : public OngameFieldTest {
protected:
    void SetUp() override
    {
        OngameFieldTest::SetUp();
        if (HasFatalFailure()) return;
        for (int16_t i = 0; i < SKPLAYER_SLOTS; ++i) players.GetPlayer(i)->SetActive();
        for (int32_t i = 0; i < field.GetCellCount(); ++i) field.CellAt(i)->terrain = kOpenGround;
        data.netGame = 1;
        command = new COMMAND(game, 1);
        OngameTestAccess::command(game) = command;
        OngameTestAccess::localPlayer(game) = players.GetPlayer(0);
        previousHook = COMMAND::SetSendHook(KeepSent);
        previousLink = ONGAME_SetNetLink(&link);
        g_sent.clear();
        ClearLog();
    }
    void TearDown() override
    {
        ONGAME_SetNetLink(previousLink);
        COMMAND::SetSendHook(previousHook);
        if (game) OngameTestAccess::command(game) = nullptr;
        delete command;
        if (game) OngameTestAccess::netClient(game) = 0;
        data.netGame = 0;
        OngameFieldTest::TearDown();
    }
    void Client() { OngameTestAccess::netClient(game) = 1; }

    // One pass of the screen's tick over what it moves: the frame, the paths, the opportunity
    // fire queued (Step), then the held records.
    void Step()
    {
        ctrl.ProcessFrame(nullptr, 0, nullptr);
        ctrl.UpdateAll();
        if (OngameTestAccess::opfirePending(game)) game->FireOpportunityQueue();
    }
    void Tick()
    {
        Step();
        command->RunHeld();
    }
    // Ticks until every unit is at rest and nothing is held; false when that never came.
    bool Settle()
    {
        for (int i = 0; i < 5000; ++i) {
            if (!game->UnitOnItsWay() && command->HeldCount() == 0) return true;
            Tick();
        }
        return false;
    }
    int16_t Receive(const std::vector<uint8_t>& record, int16_t sender)
    {
        return command->ExecuteNetCMD(record.data(), record.size(), sender);
    }
    int32_t Cell(int16_t x, int16_t y) { return field.CellIndex(x, y); }
    static int32_t Fuel(UNIT* u) { return u->GetAction()->GetMotorPart()->GetFuel()->GetCurrent(); }
    static int16_t Moves(UNIT* u) { return u->GetAction()->GetUses(ACTION_KIND_MOVE); }

    COMMAND* command = nullptr;
    TellingLink link;
    ONGAME_NETLINK* previousLink = nullptr;
    NETCMD_SEND_HOOK previousHook = nullptr;
};

} // namespace testsupport
