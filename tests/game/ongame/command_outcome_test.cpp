// What depends on timing is decided by the server, and its records carry it: where its
// opportunity shot leaves its target (the cell it stops on, its wreck's cell, its fuel and move
// points), what its aircraft's strike hits, and when a turn starts. However late a client gets
// those records, its battlefield ends as when they came with all at rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <tuple>
#include <vector>

#include "action.h"
#include "aims.h"
#include "command.h"
#include "gamefeld.h"
#include "gauge.h"
#include "globdata.h"
#include "holdtest.h"
#include "item.h"
#include "lebytes.h"
#include "libtest.h"
#include "netlink.h"
#include "objctrl.h"
#include "ongame.h"
#include "ongameaccess.h"
#include "ongametest.h"
#include "skplayer.h"
#include "szenario.h"
#include "unit.h"
#include "unitview.h"

namespace {
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

using namespace testsupport;

constexpr int16_t kAircraftType = 30;
constexpr int16_t kTankType = 1;   // its weapon reaches aircraft
constexpr int16_t kVehicleType = 4;
constexpr int16_t kLooseItemType = 1;   // lies on a cell without blocking it

// A start of a turn that starts it here, as the station's link does.
struct StartingLink : TellingLink {
    int16_t IsClient() override { return 1; }
    void TurnStart(ONGAME* screen) override
    {
        ++starts;
        screen->StartNetworkTurn(0, 0);
    }
};

// The screen's hooks are installed, so that a view's arrival and an aircraft's strike reach it as
// in a mission.
class OutcomeTest : public HoldTest {
protected:
    void SetUp() override
    {
        HoldTest::SetUp();
        if (HasFatalFailure()) return;
        OngameTestAccess::installHooks(game);
    }
    void TearDown() override
    {
        OngameTestAccess::clearHooks();
        FieldHooks.gamefeld = &field;
        HoldTest::TearDown();
    }

public:
    // What a run leaves: every unit it made (by tag) and the items on its row of the field.
    struct UnitEnd {
        bool alive;
        int32_t column;   // of a ground unit; -1 for an aircraft (its flight goes on)
        int32_t fuel, structure;
        int16_t movePoints, moveUses, fireUses, shots;
        bool operator==(const UnitEnd&) const = default;
    };
    // An item placed on the vehicle's way: the column whose cell names it (-1: none does), and
    // whose it is.
    struct ItemEnd {
        int32_t column;
        int16_t owner;
        bool inStock;
        bool operator==(const ItemEnd&) const = default;
    };
    struct End {
        std::vector<UnitEnd> units;
        std::vector<std::pair<int32_t, int16_t>> items;   // column, type
        std::vector<ItemEnd> placed;
        std::vector<bool> aims;                           // fulfilled
        bool operator==(const End&) const = default;
        friend void PrintTo(const End& e, std::ostream* os)
        {
            for (const UnitEnd& u : e.units)
                *os << "{alive " << u.alive << " column " << u.column << " fuel " << u.fuel << " structure "
                    << u.structure << " points " << u.movePoints << " moves " << u.moveUses << " fired " << u.fireUses
                    << " shots " << u.shots << "} ";
            for (const auto& i : e.items) *os << "item " << i.second << " at " << i.first << " ";
            for (const ItemEnd& i : e.placed)
                *os << "{placed at " << i.column << " owner " << i.owner << " in stock " << i.inStock << "} ";
            for (bool a : e.aims) *os << "aim " << a << " ";
        }
    };
protected:
    End EndOf(const std::vector<uint32_t>& tags, int16_t row, const std::vector<uint32_t>& placed = {},
              int aims = 0)
    {
        End end;
        for (uint32_t tag : placed) {
            ItemEnd i{-1, -1, false};
            if (ITEM_BASE* item = data.FindItem(tag)) {
                for (int16_t x = 0; x < 32; ++x)
                    if (field.GetObjectAt(Cell(x, row)) == item) i.column = x;
                i.owner = item->GetOwner() ? int16_t(item->GetOwner()->GetIndex()) : int16_t(-1);
                i.inStock = item->IsInStock() != 0;
            }
            end.placed.push_back(i);
        }
        for (int a = 0; a < aims; ++a) end.aims.push_back((aimBlock.aims[a].state & AIM_FULFILLED) != 0);
        for (uint32_t tag : tags) {
            UnitEnd u{false, -1, 0, 0, 0, 0, 0, 0};
            if (UNIT* unit = data.FindUnit(tag)) {
                ACTION* a = unit->GetAction();
                u.alive = true;
                u.column = unit->GetView()->IsAir() ? -1 : unit->GetCell() - Cell(0, row);
                u.fuel = a->GetMotorPart()->GetFuel()->GetCurrent();
                u.structure = a->GetStructure()->GetDamage();
                u.movePoints = a->GetMovePoints();
                u.moveUses = a->GetUses(ACTION_KIND_MOVE);
                u.fireUses = a->GetUses(ACTION_KIND_FIRE);
                u.shots = a->GetWeapon() ? a->GetWeapon()->GetShots() : -1;
            }
            end.units.push_back(u);
        }
        for (int16_t x = 0; x < 32; ++x) {
            GAME_OBJ* o = field.GetObjectAt(Cell(x, row));
            if (o && o->GetKind() == GAME_OBJ::KIND_ITEM) end.items.emplace_back(x, static_cast<ITEM_BASE*>(o)->GetType());
        }
        return end;
    }
    void RemoveRun(const std::vector<uint32_t>& tags)
    {
        for (uint32_t tag : tags)
            if (UNIT* unit = data.FindUnit(tag)) RemoveUnit(&field, unit, &ctrl, 1);
        testsupport::RemoveAllItems(&field, &items, &ctrl);
    }
    // The most a unit's weapon hits without its spread: damage that does not destroy a vehicle.
    static HIT_RECORD StrikeHits(UNIT* attacker)
    {
        HIT_RECORD hit = Hit();
        WEAPON* weapon = attacker->GetAction()->GetWeapon();
        hit.power[DAMAGE_FRAME] = weapon->GetPower(weapon->GetHitPercent(DAMAGE_FRAME));
        return hit;
    }
    // The structure damage the hits of the attacker's weapon do to a fresh vehicle.
    int32_t DamageOf(UNIT* attacker, HIT_RECORD hit)
    {
        UNIT* fresh = Unit(kVehicleType, 2, 30, 30, 9999);
        if (!fresh) return -1;
        fresh->GetAction()->ApplyDamage(attacker->GetAction()->GetWeapon(), &hit);
        const int32_t damage = fresh->GetAction()->GetStructure()->GetDamage();
        RemoveUnit(&field, fresh, &ctrl, 1);
        return damage;
    }
    static std::vector<uint8_t> WithShot(std::vector<uint8_t> record, uint16_t shot)
    {
        le::PutU16(record.data() + 2, shot);
        return record;
    }
};

// One client's timeline of the server's records. The first record comes at tick 0; the others
// come `column` ticks later (-1: once all is at rest again). Every column ends as the one at rest.
// On the vehicle's way lie an item on the cell the server's shot finds it on and one beyond, and
// it has an aim on each: what it collects and reaches is what the server's walk did, however far
// this station's own walk has got when the server's word comes.
TEST_F(OutcomeTest, EveryArrivalTickEndsAsTheRecordsThatWaitedForRest)
{
    Client();
    StartingLink starting;
    ONGAME_SetNetLink(&starting);

    enum Row { STOPPING_SHOT, DESTROYING_SHOT, STRIKE_THEN_TARGET_MOVES, STRIKE_THEN_ANTI_AIRCRAFT, STRIKE_THEN_TURN };
    const char* const names[] = {"a stopping shot", "a destroying shot", "a strike, then its target moves",
                                 "a strike, then an anti-aircraft shot", "a strike, then a new turn"};
    const int kColumns[] = {-1, 0, 2, 10, 30, 60, 120};
    uint32_t tag = 100;
    for (Row row : {STOPPING_SHOT, DESTROYING_SHOT, STRIKE_THEN_TARGET_MOVES, STRIKE_THEN_ANTI_AIRCRAFT, STRIKE_THEN_TURN}) {
        SCOPED_TRACE(names[row]);
        End atRest;
        int16_t fieldRow = 2;
        for (int column : kColumns) {
            SCOPED_TRACE(column);
            fieldRow = int16_t(fieldRow + 4);
            std::vector<uint32_t> tags;
            std::vector<uint32_t> placed;
            int aims = 0;
            InitAimBlock(&aimBlock);
            aimCount = 0;
            std::vector<std::vector<uint8_t>> timeline;
            int32_t strikeDamage = 0;
            if (row == STOPPING_SHOT || row == DESTROYING_SHOT) {
                // The server's vehicle drove from 5 towards 8 and was shot on its way; the first
                // step (into 6) was paid.
                UNIT* shooter = Unit(kTankType, 1, 2, fieldRow, ++tag);
                UNIT* target = Unit(kVehicleType, 0, 5, fieldRow, ++tag);
                ASSERT_TRUE(shooter && target);
                ASSERT_EQ(1, game->SetOpfire(shooter, 1, 0));
                tags = {shooter->GetTag(), target->GetTag()};
                for (int16_t x : {6, 7}) {
                    ITEM_BASE* item = Item(kLooseItemType, SKPLAYER_NEUTRAL, x, fieldRow, ++tag);
                    ASSERT_TRUE(item);
                    placed.push_back(item->GetTag());
                    MISSION_AIM* aim = AddAim(AIM_UNIT_REACHED, tags[1], 0);
                    aim->cellX = x;
                    aim->cellY = fieldRow;
                    ++aims;
                }
                ACTION* a = target->GetAction();
                NETCMD_OUTCOME outcome;
                outcome.cell = Cell(6, fieldRow);
                outcome.fuel = a->GetMotorPart()->GetFuel()->GetCurrent() - a->GetMotorPart()->GetFuelPerField();
                outcome.moves = int16_t(a->GetMovePoints() - 1);
                HIT_RECORD hit = Hit();
                const uint16_t entered = uint16_t(Cell(6, fieldRow));
                if (row == STOPPING_SHOT) {
                    outcome.end = NETCMD_END_STOPPED;
                    outcome.rest = Cell(6, fieldRow);
                } else {
                    outcome.end = NETCMD_END_DESTROYED;
                    outcome.rest = Cell(7, fieldRow);   // it was stepping on into 7
                    // Whatever this station's copy of the damage makes of it: the server's word.
                    hit = StrikeHits(shooter);
                }
                timeline.push_back(Bytes(CreateNetCMD_Move(tags[1], uint32_t(Cell(8, fieldRow)))));
                // Before its shot the server says what its walk did: it entered 6, and stood
                // there when the stopping shot came.
                timeline.push_back(Bytes(CreateNetCMD_Walk(
                    tags[1], &entered, 1, row == STOPPING_SHOT ? NETCMD_WALK_AT_REST : NETCMD_WALK_ON_ITS_WAY,
                    outcome.cell, outcome.moves, outcome.fuel)));
                timeline.push_back(Bytes(CreateNetCMD_OpportunityShot(tags[0], tags[1], &hit, outcome)));
            } else {
                UNIT* aircraft = Unit(kAircraftType, 1, 0, 0, ++tag);
                UNIT* target = Unit(kVehicleType, 0, 10, fieldRow, ++tag);
                ASSERT_TRUE(aircraft && target);
                tags = {aircraft->GetTag(), target->GetTag()};
                const HIT_RECORD hit = StrikeHits(aircraft);
                strikeDamage = DamageOf(aircraft, hit);
                ASSERT_GT(strikeDamage, 0);
                timeline.push_back(Bytes(CreateNetCMD_Fire(tags[0], tags[1], 1, &hit)));
                timeline.push_back(WithShot(Bytes(CreateNetCMD_Fire(tags[0], tags[1], 0, &hit)), NETCMD_SHOT_LANDING));
                if (row == STRIKE_THEN_TARGET_MOVES) {
                    timeline.push_back(Bytes(CreateNetCMD_Move(tags[1], uint32_t(Cell(13, fieldRow)))));
                } else if (row == STRIKE_THEN_ANTI_AIRCRAFT) {
                    UNIT* guard = Unit(kTankType, 0, 11, fieldRow, ++tag);
                    ASSERT_TRUE(guard);
                    ASSERT_EQ(1, game->SetOpfire(guard, 1, 0));
                    tags.push_back(guard->GetTag());
                    const HIT_RECORD kill = StrikeHits(guard);
                    NETCMD_OUTCOME destroyed;
                    destroyed.end = NETCMD_END_DESTROYED;
                    timeline.push_back(Bytes(CreateNetCMD_OpportunityShot(guard->GetTag(), tags[0], &kill, destroyed)));
                } else {
                    NetCMD start;
                    start.size = NETCMD_SIZE_BARE;
                    le::PutU16(start.bytes, NETCMD_STARTTURN);
                    timeline.emplace_back(start.bytes, start.bytes + start.size);
                }
            }

            ASSERT_EQ(0, Receive(timeline[0], -1));
            if (column < 0) {
                ASSERT_TRUE(Settle());
            } else {
                for (int t = 0; t < column; ++t) Tick();
            }
            for (size_t i = 1; i < timeline.size(); ++i) EXPECT_GE(Receive(timeline[i], -1), 0) << i;
            ASSERT_TRUE(Settle());

            const End end = EndOf(tags, fieldRow, placed, aims);
            if (column < 0) {
                atRest = end;
                // The server's word itself, checked once: the table's other columns must equal it.
                const UnitEnd& target = end.units[1];
                const std::vector<ItemEnd> collectedFirst = {{-1, 0, true}, {7, SKPLAYER_NEUTRAL, false}};
                switch (row) {
                case STOPPING_SHOT:
                    EXPECT_EQ(6, target.column);
                    EXPECT_EQ(collectedFirst, end.placed) << "the item on its cell collected, the one beyond on the field";
                    EXPECT_EQ(std::vector<bool>({true, false}), end.aims);
                    EXPECT_EQ(1u, end.items.size());
                    break;
                case DESTROYING_SHOT:
                    EXPECT_FALSE(target.alive);
                    ASSERT_EQ(2u, end.items.size());
                    EXPECT_EQ(6, end.items[0].first) << "the wreck lies where the target was shot";
                    EXPECT_EQ(collectedFirst, end.placed);
                    EXPECT_EQ(std::vector<bool>({true, false}), end.aims);
                    for (int16_t x = 0; x < 32; ++x)
                        EXPECT_FALSE(field.IsCellReserved(Cell(x, fieldRow))) << "destroyed mid-step: " << x;
                    break;
                case STRIKE_THEN_TARGET_MOVES:
                    EXPECT_EQ(13, target.column);
                    EXPECT_EQ(strikeDamage, target.structure) << "the strike hit it once, before it drove off";
                    break;
                case STRIKE_THEN_ANTI_AIRCRAFT:
                    EXPECT_FALSE(end.units[0].alive);
                    EXPECT_EQ(strikeDamage, target.structure) << "the strike landed before the aircraft was shot down";
                    break;
                case STRIKE_THEN_TURN:
                    EXPECT_EQ(strikeDamage, target.structure);
                    EXPECT_EQ(0, end.units[0].fireUses) << "the strike belongs to the turn before";
                    EXPECT_EQ(end.units[0].movePoints, data.FindUnit(tags[0])->GetAction()->GetMaxMovePoints());
                    break;
                }
            } else {
                EXPECT_EQ(atRest, end);
            }
            EXPECT_EQ(0u, command->HeldCount());
            RemoveRun(tags);
        }
    }
    ONGAME_SetNetLink(&link);
}

// The server decides what its aircraft's strike hits, when it lands, and sends that; a move of
// the target given meanwhile waits for it, and no turn starts before it.
TEST_F(OutcomeTest, TheServersStrikeLandsBeforeAMoveOfItsTargetAndItsRecordSaysWhatItHit)
{
    UNIT* aircraft = Unit(kAircraftType, 0, 0, 0, 701);
    UNIT* target = Unit(kVehicleType, kClient, 10, 6, 702);
    ASSERT_TRUE(aircraft && target);
    HIT_RECORD ordered = Hit();
    game->Airstrike(aircraft, target, 1, &ordered);
    ASSERT_EQ(1u, g_sent.size());
    EXPECT_EQ(1, game->UnitOnItsWay()) << "an aircraft in flight is on its way";

    const std::vector<uint8_t> move = Bytes(CreateNetCMD_Move(702, uint32_t(Cell(13, 6))));
    EXPECT_EQ(NETCMD_HELD, Receive(move, kClient));
    ASSERT_TRUE(Settle());
    const auto sent = SentOrders();
    ASSERT_EQ(3u, sent.size());
    std::vector<uint8_t> landing(sent[0]);
    le::PutU16(landing.data(), NETCMD_FIRE);
    le::PutU16(landing.data() + 2, NETCMD_SHOT_LANDING);
    EXPECT_EQ(landing, sent[1]) << "the landing names the unit hit, with the hits rolled at the order";
    EXPECT_EQ(move, sent[2]);
    EXPECT_EQ(Cell(13, 6), target->GetCell());

    // A client's own flight only shows the strike: what stands there now is not fired at.
    Client();
    UNIT* second = Unit(kVehicleType, kClient, 10, 14, 704);
    ASSERT_TRUE(second);
    const HIT_RECORD ordering = StrikeHits(aircraft);
    ASSERT_EQ(0, Receive(Bytes(CreateNetCMD_Fire(701, 704, 1, &ordering)), -1));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(0, second->GetAction()->GetStructure()->GetDamage());
    // The server's landing does it, with the hits it says (not the ones this station kept).
    HIT_RECORD landed = ordering;
    landed.power[DAMAGE_FRAME] /= 2;
    EXPECT_EQ(0, Receive(WithShot(Bytes(CreateNetCMD_Fire(701, 704, 0, &landed)), NETCMD_SHOT_LANDING), -1));
    EXPECT_EQ(DamageOf(aircraft, landed), second->GetAction()->GetStructure()->GetDamage());
}

// Whether a shot is an opportunity shot is the record's word. A player's own shot by a unit in
// opportunity fire is an order like any other: held while a unit drives, checked, and no
// opportunity shot's aftermath follows it; a client cannot claim the server's word.
TEST_F(OutcomeTest, APlayersOwnShotByAUnitOnWatchIsAnOrdinaryOrder)
{
    UNIT* watcher = Unit(kTankType, 0, 5, 9, 801);
    UNIT* target = Unit(kVehicleType, 1, 8, 9, 802);
    UNIT* mover = Unit(kVehicleType, 0, 5, 20, 803);
    ASSERT_TRUE(watcher && target && mover);
    ASSERT_EQ(1, game->SetOpfire(watcher, 1, 1));
    ASSERT_EQ(1, game->MoveUnit(mover->GetView(), Cell(8, 20), 1));
    g_sent.clear();

    // The host's own: held while its unit drives, then refused by the check at rest.
    HIT_RECORD hit = Hit();
    EXPECT_EQ(0, game->Fire(watcher, target, 1, 1, &hit));
    EXPECT_EQ(1u, command->HeldCount());
    EXPECT_TRUE(SentOrders().empty());
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(SentOrders().empty());
    EXPECT_EQ(0, target->GetAction()->GetUses(ACTION_KIND_FIRE));
    EXPECT_EQ(0, watcher->GetAction()->GetUses(ACTION_KIND_FIRE));

    // A client's record saying it is the server's shot or landing is refused, told, and passed on
    // to no one; the same order as an order is carried out.
    UNIT* clients = Unit(kTankType, kClient, 5, 12, 804);
    UNIT* hosts = Unit(kVehicleType, 0, 6, 12, 805);
    ASSERT_TRUE(clients && hosts);
    link.told.clear();
    const HIT_RECORD none = Hit();
    const std::vector<uint8_t> order = Bytes(CreateNetCMD_Fire(804, 805, 0, &none));
    for (uint16_t shot : {NETCMD_SHOT_OPPORTUNITY, NETCMD_SHOT_LANDING}) {
        std::vector<uint8_t> claim = WithShot(order, shot);
        claim.resize(NETCMD_SIZE_OPFIRE_SHOT);
        EXPECT_EQ(-1, Receive(claim, kClient)) << shot;
    }
    EXPECT_EQ(std::vector<int16_t>(2, kClient), link.told);
    EXPECT_TRUE(SentOrders().empty());
    EXPECT_EQ(0, clients->GetAction()->GetUses(ACTION_KIND_FIRE));
    EXPECT_EQ(0, Receive(order, kClient));
    EXPECT_EQ(1, clients->GetAction()->GetUses(ACTION_KIND_FIRE));

    // On a client the server's copy of such an order waits for rest like any order, and its target
    // does not pause as an opportunity shot's would.
    Client();
    ASSERT_EQ(0, Receive(Bytes(CreateNetCMD_Move(802, uint32_t(Cell(11, 9)))), -1));
    EXPECT_EQ(NETCMD_HELD, Receive(Bytes(CreateNetCMD_Fire(801, 802, 0, &none)), -1));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Cell(11, 9), target->GetCell());
    EXPECT_EQ(1, watcher->GetAction()->GetUses(ACTION_KIND_FIRE));
    EXPECT_EQ(1, game->IsOpfire(watcher)) << "an order does not use the watch";
}

// The outcome of an opportunity shot comes from outside: what no shot can end with is refused,
// and a record too short for it is no opportunity shot at all.
TEST_F(OutcomeTest, AnOpportunityShotsOutcomeIsCheckedBeforeUse)
{
    UNIT* shooter = Unit(kTankType, 1, 5, 5, 901);
    UNIT* target = Unit(kVehicleType, 0, 6, 5, 902);
    ASSERT_TRUE(shooter && target);
    const HIT_RECORD hit = Hit();
    NETCMD_OUTCOME sound;
    sound.end = NETCMD_END_STOPPED;
    sound.cell = Cell(6, 5);
    sound.rest = Cell(7, 5);
    const std::vector<uint8_t> good = Bytes(CreateNetCMD_OpportunityShot(901, 902, &hit, sound));
    ASSERT_EQ(size_t(NETCMD_SIZE_OPFIRE_SHOT), good.size());
    struct Case {
        const char* what;
        size_t at;        // byte changed (0: none)
        int32_t value;    // written as u16, or i32 at the fuel
        size_t size;
        bool accepted;
        uint16_t end = NETCMD_END_STOPPED;
    };
    const Case cases[] = {
        {"as sent", 0, 0, NETCMD_SIZE_OPFIRE_SHOT, true},
        {"with bytes beyond it", 0, 0, NETCMD_SIZE_OPFIRE_SHOT + 6, true},
        {"short of its outcome", 0, 0, NETCMD_SIZE_FIRE, false},
        {"an end no shot has", 68, 3, NETCMD_SIZE_OPFIRE_SHOT, false},
        {"a cell off the field", 70, 1024, NETCMD_SIZE_OPFIRE_SHOT, false},
        {"a rest cell off the field", 72, 2000, NETCMD_SIZE_OPFIRE_SHOT, false},
        {"stopped without a cell", 70, NETCMD_NO_CELL, NETCMD_SIZE_OPFIRE_SHOT, false},
        {"stopped without a rest cell", 72, NETCMD_NO_CELL, NETCMD_SIZE_OPFIRE_SHOT, false},
        {"destroyed with no cell but a rest cell", 70, NETCMD_NO_CELL, NETCMD_SIZE_OPFIRE_SHOT, false,
         NETCMD_END_DESTROYED},
        {"an aircraft destroyed: neither cell", 72, NETCMD_NO_CELL, NETCMD_SIZE_OPFIRE_SHOT, true, NETCMD_END_DESTROYED},
        {"negative move points", 74, 0xFFFF, NETCMD_SIZE_OPFIRE_SHOT, false},
        {"negative fuel", 76, -5, NETCMD_SIZE_OPFIRE_SHOT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> record(good);
        record.resize(c.size);
        if (c.size >= NETCMD_SIZE_OPFIRE_SHOT) le::PutU16(record.data() + 68, c.end);
        if (c.end == NETCMD_END_DESTROYED && c.at == 72) le::PutU16(record.data() + 70, NETCMD_NO_CELL);
        if (c.at == 76) le::PutI32(record.data() + c.at, c.value);
        else if (c.at != 0) le::PutU16(record.data() + c.at, uint16_t(c.value));
        NetCMD_Converted* converted = ConvertNetCMD_Fire(record.data(), record.size());
        EXPECT_EQ(c.accepted, converted != nullptr);
        delete converted;
    }

    // Held behind a move, the record is kept whole, bytes beyond it cut off.
    Client();
    UNIT* mover = Unit(kVehicleType, 0, 5, 9, 903);
    ASSERT_TRUE(mover);
    ASSERT_EQ(0, Receive(Bytes(CreateNetCMD_Move(903, uint32_t(Cell(8, 9)))), -1));
    EXPECT_EQ(NETCMD_HELD, Receive(Bytes(CreateNetCMD_Move(902, uint32_t(Cell(8, 5)))), -1));
    std::vector<uint8_t> longer(good);
    longer.resize(NETCMD_SIZE_OPFIRE_SHOT + 6);
    EXPECT_EQ(NETCMD_HELD, Receive(longer, -1));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Cell(7, 5), target->GetCell());
    EXPECT_EQ(1, shooter->GetAction()->GetUses(ACTION_KIND_FIRE));
}

} // namespace

namespace {
using namespace testsupport;

// The server's queue fires at a vehicle that has collected an item on its way and is stepping on:
// the stations first learn what its walk did, then the shot that wrecked it, naming it, with end 2
// and the cell it held; it leaves no cell reserved, though it was stepping into the next.
TEST_F(OutcomeTest, TheServersDestroyingOpportunityShotFollowsTheWalkThatLedIntoIt)
{
    constexpr int16_t kSureHit = 2;   // always hits a vehicle's frame at range 1
    const int16_t row = 9;
    UNIT* watcher = Unit(kSureHit, 0, 7, row + 1, 1101);
    UNIT* vehicle = Unit(kVehicleType, kClient, 5, row, 1102);
    ITEM_BASE* item = Item(kLooseItemType, SKPLAYER_NEUTRAL, 6, row, 1103);
    ASSERT_TRUE(watcher && vehicle && item);
    ASSERT_EQ(1, game->SetOpfire(watcher, 1, 0));
    DAMAGE_GAUGE* structure = vehicle->GetAction()->GetStructure();
    structure->SetDamage(structure->GetMax() - 1);
    g_sent.clear();

    const std::vector<uint8_t> move = Bytes(CreateNetCMD_Move(1102, uint32_t(Cell(8, row))));
    ASSERT_EQ(0, Receive(move, kClient));
    ASSERT_TRUE(Settle());
    for (int t = 0; t < 3; ++t) Tick();
    EXPECT_EQ(nullptr, data.FindUnit(1102));

    // (The client's order itself is passed on by the network layer once it was carried out.)
    ASSERT_EQ(2u, g_sent.size());
    const std::vector<uint8_t>& walk = g_sent[0];
    ASSERT_EQ(size_t(NETCMD_SIZE_WALK + 2), walk.size());
    EXPECT_EQ(NETCMD_WALK, le::U16(walk.data()));
    EXPECT_EQ(1102u, le::U32(walk.data() + 4));
    EXPECT_EQ(uint16_t(Cell(6, row)), le::U16(walk.data() + 18)) << "the cell it entered before the shot";
    const std::vector<uint8_t>& shot = g_sent[1];
    ASSERT_EQ(size_t(NETCMD_SIZE_OPFIRE_SHOT), shot.size());
    EXPECT_EQ(NETCMD_FIRE, le::U16(shot.data()));
    EXPECT_EQ(NETCMD_SHOT_OPPORTUNITY, le::U16(shot.data() + 2));
    EXPECT_EQ(1101u, le::U32(shot.data() + 4));
    EXPECT_EQ(1102u, le::U32(shot.data() + 8)) << "the record names the destroyed target";
    EXPECT_EQ(NETCMD_END_DESTROYED, le::U16(shot.data() + 68));
    EXPECT_EQ(uint16_t(Cell(6, row)), le::U16(shot.data() + 70)) << "its wreck's cell";

    EXPECT_EQ(players.GetPlayer(kClient), item->GetOwner()) << "collected on its way";
    for (int16_t x = 0; x < 32; ++x) EXPECT_FALSE(field.IsCellReserved(Cell(x, row))) << x;
}

} // namespace

namespace {
using namespace testsupport;

// The server's aircraft lands its strike on an item: one landing record (kind 2, shot word 2) goes
// out with the hits rolled at the order, and a client takes the server's hits, not those it kept.
TEST_F(OutcomeTest, AStrikeLandingOnAnItemIsTheServersWithItsHits)
{
    UNIT* aircraft = Unit(kAircraftType, 0, 0, 0, 1201);
    ITEM_BASE* item = Item(kLooseItemType, SKPLAYER_NEUTRAL, 12, 12, 1202);
    ASSERT_TRUE(aircraft && item);
    g_sent.clear();
    game->AirstrikeAtItem(aircraft, item, 1, nullptr);
    ASSERT_EQ(1u, g_sent.size());
    const std::vector<uint8_t> order = g_sent[0];
    ASSERT_EQ(NETCMD_AIRSTRIKEATITEM, le::U16(order.data()));
    ASSERT_TRUE(Settle());
    ASSERT_EQ(2u, g_sent.size());
    std::vector<uint8_t> landing(order);
    le::PutU16(landing.data(), NETCMD_FIREATITEM);
    le::PutU16(landing.data() + 2, NETCMD_SHOT_LANDING);
    EXPECT_EQ(landing, g_sent[1]) << "the item it hit, with the hits rolled at the order";
    HIT_RECORD rolled;
    for (int k = 0; k < DAMAGE_CATEGORIES; ++k) rolled.power[k] = le::I32(order.data() + 12 + 4 * k);
    if (ITEM_BASE* still = data.FindItem(1202)) {
        EXPECT_EQ(rolled.power[DAMAGE_FRAME], still->GetCondition()->GetDamage()) << "damaged here as it says";
    }

    // A client's own flight hits nothing; the server's landing does, with the server's hits.
    Client();
    ITEM_BASE* other = Item(kLooseItemType, SKPLAYER_NEUTRAL, 12, 14, 1203);
    ASSERT_TRUE(other);
    HIT_RECORD kept = Hit(DAMAGE_FRAME, 3);
    ASSERT_EQ(0, Receive(Bytes(CreateNetCMD_FireAtItem(1201, 1203, 1, &kept)), -1));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(0, other->GetCondition()->GetDamage());
    HIT_RECORD servers = Hit(DAMAGE_FRAME, 2);
    EXPECT_EQ(0, Receive(WithShot(Bytes(CreateNetCMD_FireAtItem(1201, 1203, 0, &servers)), NETCMD_SHOT_LANDING), -1));
    EXPECT_EQ(2, other->GetCondition()->GetDamage());
}

} // namespace

namespace {
using namespace testsupport;

// A client's order carried out at once is passed on by the network layer, not by the executor:
// the record of the walk that has just ended goes out before it, with the cells the walk entered
// and where the unit rests, its move points and its fuel.
TEST_F(OutcomeTest, TheEndOfAWalkGoesOutBeforeAClientsOrderIsCarriedOut)
{
    UNIT* mover = Unit(kVehicleType, 0, 5, 20, 1301);
    UNIT* clients = Unit(kVehicleType, kClient, 5, 24, 1302);
    ASSERT_TRUE(mover && clients);
    ASSERT_EQ(1, game->MoveUnit(mover->GetView(), Cell(7, 20), 1));
    for (int i = 0; i < 5000 && game->UnitOnItsWay(); ++i) Step();
    ASSERT_FALSE(game->UnitOnItsWay());
    auto walks = [] {
        std::vector<std::vector<uint8_t>> found;
        for (const auto& r : g_sent)
            if (r.size() >= NETCMD_SIZE_WALK && le::U16(r.data()) == NETCMD_WALK) found.push_back(r);
        return found;
    };
    EXPECT_TRUE(walks().empty()) << "nothing has asked for it yet";

    ASSERT_EQ(0, Receive(Bytes(CreateNetCMD_Move(1302, uint32_t(Cell(6, 24)))), kClient));
    const auto sent = walks();
    ASSERT_EQ(1u, sent.size());
    const std::vector<uint8_t>& walk = sent[0];
    ASSERT_EQ(size_t(NETCMD_SIZE_WALK + 4), walk.size());
    EXPECT_EQ(1301u, le::U32(walk.data() + 4));
    EXPECT_EQ(NETCMD_WALK_AT_REST, le::U16(walk.data() + 8));
    EXPECT_EQ(uint16_t(Cell(7, 20)), le::U16(walk.data() + 10));
    EXPECT_EQ(mover->GetAction()->GetMovePoints(), le::I16(walk.data() + 12));
    EXPECT_EQ(Fuel(mover), le::I32(walk.data() + 14));
    EXPECT_EQ(uint16_t(Cell(6, 20)), le::U16(walk.data() + 18));
    EXPECT_EQ(uint16_t(Cell(7, 20)), le::U16(walk.data() + 20));

    // A walk after which nothing is sent ends by itself once its unit is at rest.
    ASSERT_TRUE(Settle());
    ASSERT_EQ(2u, walks().size());
    const std::vector<uint8_t> last = walks()[1];
    EXPECT_EQ(1302u, le::U32(last.data() + 4));
    EXPECT_EQ(NETCMD_WALK_AT_REST, le::U16(last.data() + 8));
    EXPECT_EQ(uint16_t(Cell(6, 24)), le::U16(last.data() + 10));
}

} // namespace

namespace {
using namespace testsupport;

// Before each record the server sends, the cells its walks entered since the last walk record
// go out; a walk under way that entered none since says nothing, so records in a row during a
// move are not each preceded by an empty walk record.
TEST_F(OutcomeTest, AWalkUnderWaySaysOnlyTheCellsItEnteredSinceItsLastRecord)
{
    UNIT* mover = Unit(kVehicleType, 0, 5, 20, 1311);
    ASSERT_TRUE(mover);
    ASSERT_EQ(1, game->MoveUnit(mover->GetView(), Cell(7, 20), 1));
    for (int i = 0; i < 5000 && game->FieldCellOf(mover) == Cell(5, 20); ++i) Step();
    ASSERT_EQ(Cell(6, 20), game->FieldCellOf(mover));
    ASSERT_TRUE(game->UnitOnItsWay());
    g_sent.clear();
    const std::vector<uint8_t> bare = Bytes(CreateNetCMD_NextTurn());
    ASSERT_EQ(0, game->GetCommand()->SendNetCMD(bare.data(), bare.size()));
    ASSERT_EQ(0, game->GetCommand()->SendNetCMD(bare.data(), bare.size()));
    ASSERT_EQ(3u, g_sent.size());
    EXPECT_EQ(NETCMD_WALK, le::U16(g_sent[0].data()));
    EXPECT_EQ(NETCMD_WALK_ON_ITS_WAY, le::U16(g_sent[0].data() + 8));
    EXPECT_EQ(1u, le::U16(g_sent[0].data() + 2)) << "the one cell entered";
    EXPECT_EQ(bare, g_sent[1]);
    EXPECT_EQ(bare, g_sent[2]);
}

// The walk record comes from outside too: only the server's is taken, and what no walk can say
// is refused.
TEST_F(OutcomeTest, TheServersWalkRecordIsCheckedBeforeUse)
{
    UNIT* walker = Unit(kVehicleType, kClient, 5, 5, 1401);
    ASSERT_TRUE(walker);
    const uint16_t cells[] = {uint16_t(Cell(6, 5)), uint16_t(Cell(7, 5))};
    const std::vector<uint8_t> good = Bytes(CreateNetCMD_Walk(1401, cells, 2, NETCMD_WALK_AT_REST, Cell(7, 5), 3, 500));
    ASSERT_EQ(size_t(NETCMD_SIZE_WALK + 4), good.size());
    struct Case {
        const char* what;
        size_t at;       // u16 changed (0: none)
        uint32_t value;
        size_t size;
        bool accepted;
    };
    const Case cases[] = {
        {"as sent", 0, 0, NETCMD_SIZE_WALK + 4, true},
        {"with bytes beyond it", 0, 0, NETCMD_SIZE_WALK + 10, true},
        {"short of its cells", 0, 0, NETCMD_SIZE_WALK + 3, false},
        {"more cells than a record holds", 2, NETCMD_WALK_MAX_CELLS + 1, NETCMD_MAX_SIZE, false},
        {"an end no walk has", 8, 2, NETCMD_SIZE_WALK + 4, false},
        {"standing off the field", 10, NETCMD_FIELD_CELLS, NETCMD_SIZE_WALK + 4, false},
        {"negative move points", 12, 0xFFFF, NETCMD_SIZE_WALK + 4, false},
        {"negative fuel", 16, 0x8000, NETCMD_SIZE_WALK + 4, false},
        {"a cell off the field", 20, NETCMD_FIELD_CELLS, NETCMD_SIZE_WALK + 4, false},
        {"a unit that is not there", 4, 0x7777, NETCMD_SIZE_WALK + 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> record(good);
        record.resize(c.size);
        if (c.at != 0) le::PutU16(record.data() + c.at, uint16_t(c.value));
        NetCMD_Converted* converted = ConvertNetCMD_Walk(record.data(), record.size());
        EXPECT_EQ(c.accepted, converted != nullptr);
        delete converted;
    }

    // A client's walk record, even of its own unit, is refused and told; nothing is collected.
    ITEM_BASE* item = Item(kLooseItemType, SKPLAYER_NEUTRAL, 6, 5, 1402);
    ASSERT_TRUE(item);
    link.told.clear();
    EXPECT_EQ(-1, Receive(good, kClient));
    EXPECT_EQ(std::vector<int16_t>{kClient}, link.told);
    EXPECT_EQ(item, field.GetObjectAt(Cell(6, 5)));
    EXPECT_EQ(Cell(5, 5), walker->GetCell());
    // The server's word, on a client, is done as it says.
    Client();
    EXPECT_EQ(0, Receive(good, -1));
    EXPECT_EQ(players.GetPlayer(kClient), item->GetOwner());
    EXPECT_EQ(Cell(7, 5), walker->GetCell());
    EXPECT_EQ(walker, field.GetObjectAt(Cell(7, 5)));
    EXPECT_EQ(3, walker->GetAction()->GetMovePoints());
    EXPECT_EQ(500, Fuel(walker));
}

} // namespace

namespace {
using namespace testsupport;

// The server's walk of more than a record's cells, with an opportunity shot early on that lets
// the vehicle drive on, and items on the 3rd and the 27th cell of its way. Its own records are
// replayed on a client, the first (the move) at tick 0 and each next after `gap` ticks of the
// client's own picture of the walk: every record runs when it comes, the picture drives on after
// each record said the walk goes on, holds the cells it shows, and each record of the walk's end
// leaves the unit, its field object and what it collected as the server's.
TEST_F(OutcomeTest, AClientFollowsALongWalkWithAShotOnItsWayAsTheServerDroveIt)
{
    constexpr int16_t kRow = 12;
    constexpr int16_t kGoal = 31;
    constexpr uint32_t kMover = 1501, kWatcher = 1502, kNear = 1503, kFar = 1504;
    auto build = [&]() -> UNIT* {
        UNIT* mover = Unit(kVehicleType, kClient, 0, kRow, kMover);
        UNIT* watcher = Unit(kTankType, 0, 6, kRow + 2, kWatcher);
        ITEM_BASE* near = Item(kLooseItemType, SKPLAYER_NEUTRAL, 3, kRow, kNear);
        ITEM_BASE* far = Item(kLooseItemType, SKPLAYER_NEUTRAL, 27, kRow, kFar);
        if (!mover || !watcher || !near || !far) return nullptr;
        // A motor that drives across the field in one move.
        const MOTOR_RECORD across{40, 6000, 10, 5000, 4.0f};
        ACTION* a = mover->GetAction();
        a->GetMotorPart()->Init(&across);
        a->SetMovePoints(40);
        // One shot only: the vehicle drives on after it.
        if (game->SetOpfire(watcher, 0, 0) != 1) return nullptr;
        return mover;
    };
    auto clear = [&] { RemoveRun({kMover, kWatcher}); };

    // The server drives it.
    UNIT* mover = build();
    ASSERT_TRUE(mover);
    g_sent.clear();
    std::vector<std::vector<uint8_t>> records{Bytes(CreateNetCMD_Move(kMover, uint32_t(Cell(kGoal, kRow))))};
    ASSERT_EQ(0, Receive(records[0], kClient));
    ASSERT_TRUE(Settle());
    records.insert(records.end(), g_sent.begin(), g_sent.end());
    // The walk's cells, in order, over all its records: the first record holds the cells up to
    // the shot, the next the record's full count, the last the rest.
    std::vector<int32_t> walked;
    for (const auto& r : records)
        if (le::U16(r.data()) == NETCMD_WALK)
            for (uint16_t i = 0; i < le::U16(r.data() + 2); ++i) walked.push_back(le::U16(r.data() + 18 + 2 * i));
    std::vector<int32_t> way;
    for (int16_t x = 1; x <= kGoal; ++x) way.push_back(Cell(x, kRow));
    ASSERT_EQ(way, walked) << "every cell of the way, once";
    ASSERT_EQ(5u, records.size());
    ASSERT_EQ(NETCMD_FIRE, le::U16(records[2].data())) << "the shot, part-way";
    ASSERT_EQ(NETCMD_END_GOES_ON, le::U16(records[2].data() + 68));
    ASSERT_EQ(NETCMD_WALK_MAX_CELLS, le::U16(records[3].data() + 2));
    ASSERT_EQ(NETCMD_WALK_ON_ITS_WAY, le::U16(records[3].data() + 8)) << "sent while the unit drives";
    const int16_t movesLeft = mover->GetAction()->GetMovePoints();
    const int32_t fuelLeft = Fuel(mover);
    clear();

    Client();
    int arrivals = 0;
    for (int gap : {0, 1, 3, 8, 20, 60, 200}) {
        SCOPED_TRACE(gap);
        mover = build();
        ASSERT_TRUE(mover);
        GROUND_OBJECT* view = mover->GetView();
        int32_t shown = -1;
        for (size_t i = 0; i < records.size(); ++i) {
            SCOPED_TRACE(i);
            for (int t = 0; i > 0 && t < gap; ++t) {
                Tick();
                // Each cell the picture arrives in is the unit's on the field.
                const bool onCell = view->GetX() % UNIT_CELL_PIXELS == 0 && view->GetY() % UNIT_CELL_PIXELS == 0;
                if (onCell && mover->GetCell() != shown) {
                    shown = mover->GetCell();
                    ++arrivals;
                    EXPECT_EQ(shown, game->FieldCellOf(mover)) << "the picture holds the cell it shows";
                }
            }
            const bool drove = game->UnitOnItsWay() != 0;
            ASSERT_EQ(0, Receive(records[i], -1)) << "carried out when it comes";
            EXPECT_EQ(0u, command->HeldCount());
            const std::vector<uint8_t>& r = records[i];
            if (le::U16(r.data()) == NETCMD_WALK && le::U16(r.data() + 8) == NETCMD_WALK_AT_REST) {
                const int32_t cell = le::U16(r.data() + 10);
                EXPECT_FALSE(game->UnitOnItsWay());
                EXPECT_EQ(cell, mover->GetCell());
                EXPECT_EQ(cell, game->FieldCellOf(mover));
                EXPECT_EQ(le::I16(r.data() + 12), mover->GetAction()->GetMovePoints());
                EXPECT_EQ(le::I32(r.data() + 14), Fuel(mover));
            } else if (drove || i == 0) {
                EXPECT_TRUE(game->UnitOnItsWay()) << "it drives on";
                EXPECT_GT(mover->GetAction()->GetMovePoints(), 0);
                // It holds the cell its picture shows, or the server's further on.
                const uint16_t count = le::U16(r.data() + 2);
                if (drove && le::U16(r.data()) == NETCMD_WALK && count > 0) {
                    const int32_t servers = le::U16(r.data() + 18 + 2 * (count - 1));
                    EXPECT_EQ(std::max(shown >= 0 ? shown : Cell(0, kRow), servers), game->FieldCellOf(mover));
                }
            }
        }
        ASSERT_TRUE(Settle());

        EXPECT_EQ(Cell(kGoal, kRow), mover->GetCell());
        EXPECT_EQ(Cell(kGoal, kRow), game->FieldCellOf(mover));
        EXPECT_EQ(movesLeft, mover->GetAction()->GetMovePoints());
        EXPECT_EQ(fuelLeft, Fuel(mover));
        for (uint32_t tag : {kNear, kFar}) {
            ITEM_BASE* item = data.FindItem(tag);
            ASSERT_NE(nullptr, item) << tag;
            EXPECT_EQ(players.GetPlayer(kClient), item->GetOwner()) << tag << " collected";
        }
        for (int16_t x = 0; x < 32; ++x) {
            if (x != kGoal) {
                EXPECT_EQ(nullptr, field.GetObjectAt(Cell(x, kRow))) << x;
            }
            EXPECT_FALSE(field.IsCellReserved(Cell(x, kRow))) << x;
        }
        clear();
    }
    EXPECT_GT(arrivals, 30) << "the picture drove on its own";
}

} // namespace

namespace {
using namespace testsupport;

// Where the server's walk ends, the unit and its field object end, however far this station's
// own picture of the walk has got when the server's word comes (`gap` ticks after the move) and
// in whichever order its records of a stop came: a walk into the rest cell, then the stopping
// shot that was queued before it (its held cell 6, rest cell 7), leaves both on 7 as on the
// server; so does the shot, then the walk. A walk that ends short of this station's picture
// without a shot takes the field object back to where it ends.
TEST_F(OutcomeTest, TheUnitAndItsFieldObjectEndWhereTheServersWalkEnded)
{
    Client();
    enum Row { WALK_THEN_SHOT, SHOT_THEN_WALK, ENDS_SHORT };
    const char* const names[] = {"the walk into the rest cell, then the stop", "the stop, then the walk",
                                 "a walk that ends short without a shot"};
    uint32_t tag = 1600;
    int16_t row = 0;
    for (Row kind : {WALK_THEN_SHOT, SHOT_THEN_WALK, ENDS_SHORT}) {
        SCOPED_TRACE(names[kind]);
        for (int gap : {0, 2, 10, 30, 60, 200}) {
            SCOPED_TRACE(gap);
            row = int16_t(row + 1);
            UNIT* shooter = Unit(kTankType, 1, 2, row, ++tag);
            UNIT* mover = Unit(kVehicleType, 0, 5, row, ++tag);
            ASSERT_TRUE(shooter && mover);
            ASSERT_EQ(1, game->SetOpfire(shooter, 1, 0));
            ACTION* a = mover->GetAction();
            const int16_t moves = int16_t(a->GetMovePoints() - 2);
            const int32_t fuel = Fuel(mover) - 2 * a->GetMotorPart()->GetFuelPerField();
            const uint16_t six = uint16_t(Cell(6, row)), seven = uint16_t(Cell(7, row));
            const uint16_t both[] = {six, seven};
            NETCMD_OUTCOME stop;
            stop.end = NETCMD_END_STOPPED;
            stop.cell = six;
            stop.rest = seven;
            stop.moves = moves;
            stop.fuel = fuel;
            const HIT_RECORD none = Hit();
            std::vector<std::vector<uint8_t>> records{Bytes(CreateNetCMD_Move(mover->GetTag(), uint32_t(Cell(8, row))))};
            const std::vector<uint8_t> shot = Bytes(CreateNetCMD_OpportunityShot(shooter->GetTag(), mover->GetTag(), &none, stop));
            if (kind == WALK_THEN_SHOT) {
                records.push_back(Bytes(CreateNetCMD_Walk(mover->GetTag(), &six, 1, NETCMD_WALK_ON_ITS_WAY, six, 0, 0)));
                records.push_back(Bytes(CreateNetCMD_Walk(mover->GetTag(), &seven, 1, NETCMD_WALK_AT_REST, seven, moves, fuel)));
                records.push_back(shot);
            } else if (kind == SHOT_THEN_WALK) {
                records.push_back(Bytes(CreateNetCMD_Walk(mover->GetTag(), &six, 1, NETCMD_WALK_ON_ITS_WAY, six, 0, 0)));
                records.push_back(shot);
                records.push_back(Bytes(CreateNetCMD_Walk(mover->GetTag(), &seven, 1, NETCMD_WALK_AT_REST, seven, moves, fuel)));
            } else {
                records.push_back(Bytes(CreateNetCMD_Walk(mover->GetTag(), both, 2, NETCMD_WALK_ON_ITS_WAY, seven, 0, 0)));
                records.push_back(Bytes(CreateNetCMD_Walk(mover->GetTag(), nullptr, 0, NETCMD_WALK_AT_REST, seven, moves, fuel)));
            }
            ASSERT_EQ(0, Receive(records[0], -1));
            if (kind == ENDS_SHORT) {
                ASSERT_EQ(0, Receive(records[1], -1));
            }
            for (int t = 0; t < gap; ++t) Tick();
            for (size_t i = kind == ENDS_SHORT ? 2 : 1; i < records.size(); ++i) ASSERT_EQ(0, Receive(records[i], -1)) << i;
            auto check = [&](const char* when) {
                SCOPED_TRACE(when);
                EXPECT_EQ(Cell(7, row), game->FieldCellOf(mover));
                EXPECT_EQ(mover, field.GetObjectAt(Cell(7, row)));
                for (int16_t x : {6, 8}) {
                    EXPECT_EQ(nullptr, field.GetObjectAt(Cell(x, row))) << x;
                    EXPECT_FALSE(field.IsCellReserved(Cell(x, row))) << x;
                }
            };
            check("as the last record ran");
            ASSERT_TRUE(Settle());
            check("at rest");
            EXPECT_EQ(Cell(7, row), mover->GetCell());
            EXPECT_EQ(moves, a->GetMovePoints());
            EXPECT_EQ(fuel, Fuel(mover));
            RemoveRun({shooter->GetTag(), mover->GetTag()});
        }
    }
}

} // namespace
