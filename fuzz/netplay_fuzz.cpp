// Sequences of command records from client stations, run by the server against a live
// battlefield: units of two players and the neutral player, an aircraft, a unit carrying a weapon
// item, items on the map and in stock. After every record: no unit of one player acted on for
// another player's station, nothing stands off the field, no allowance or supply fell below 0;
// freed objects reached show under the sanitizer.
//
// The input is a series of steps of 12 bytes:
//   0     sender: n % 8 is the client's player; 0xFF lets frames go by instead
//   1     kind (n % 13)
//   2, 3  acting object, other object: indices into the world's tag table
//   4, 5  cell (u16, n % 1100 so that a few cells lie beyond the field)
//   6     switch (opportunity fire, equip)
//   7     hit category; 8..11 its power (i32); the other categories are 0
// The world is built afresh for every input, so each input replays the same game.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "action.h"
#include "command.h"
#include "display.h"
#include "fieldhook.h"
#include "fuzzsupport.h"
#include "gamefeld.h"
#include "gauge.h"
#include "gfxsys.h"
#include "globdata.h"
#include "hit.h"
#include "item.h"
#include "itemctrl.h"
#include "lebytes.h"
#include "objbase.h"
#include "objctrl.h"
#include "ongame.h"
#include "ongameaccess.h"
#include "skplayer.h"
#include "szenario.h"
#include "timing.h"
#include "unit.h"
#include "unitlist.h"
#include "unittype.h"
#include "unitview.h"

namespace {

constexpr uint32_t kOpenGround = 0x800;
constexpr size_t kStep = 12;
constexpr size_t kMaxSteps = 64;

struct Piece {
    uint32_t tag;
    bool unit;
};
// Units 1..8, items 20..23, and two tags that name nothing.
constexpr Piece kTags[] = {{1, true},  {2, true},   {3, true},   {4, true},   {5, true},   {6, true},
                           {7, true},  {8, true},   {20, false}, {21, false}, {22, false}, {23, false},
                           {99, true}, {0, false}};
constexpr size_t kTagCount = sizeof kTags / sizeof kTags[0];

void Check(bool condition)
{
    if (!condition) abort();
}

struct World {
    GLOBALDATA_BASE data;
    OBJ_CTRL ctrl{nullptr, nullptr};
    PLAYER_CTRL players;
    DIPLOMACY* diplomacy = nullptr;
    ITEM_CTRL items{64};
    GAMEFELD_BASE field{1024, 32, 32};
    GfxSystem* sys = nullptr;
    ONGAME* game = nullptr;
    COMMAND* command = nullptr;

    World()
    {
        InitDirectionTables();
        GlobalData = &data;
        data.playerCtrl = &players;
        data.itemCtrl = &items;
        data.objCtrl = &ctrl;
        for (int16_t i = 0; i < SKPLAYER_SLOTS; ++i) {
            SK_PLAYER* p = new SK_PLAYER;
            p->SetIndex(uint16_t(i));
            players.Add(p);
        }
        for (int32_t i = 0; i < field.GetCellCount(); ++i) field.CellAt(i)->terrain = kOpenGround;
        plat::SetDisplay555(false);
        GFXSYS_Flag565 = 1;
        sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
        // A screen without a mission: its operations on this battlefield, as the server runs them.
        game = new ONGAME(nullptr, 1, ONGAME_NEW);
        OngameTestAccess::gamefeld(game) = &field;
        FieldHooks = FIELD_HOOKS();
        FieldHooks.gamefeld = &field;
        FieldHooks.itemRemoved = ONGAME::ForgetRemovedItem;
        data.ongame = game;
        command = new COMMAND(game, 1);
    }

    UNIT* Unit(int16_t type, int16_t player, int16_t cx, int16_t cy, uint32_t tag)
    {
        MISSION_UNIT_RECORD r;
        r.used = 1;
        r.type = type;
        r.cellX = cx;
        r.cellY = cy;
        r.deployed = 1;
        r.startSlot = 0;
        r.owner = player;
        r.tag = tag;
        UNIT* u = type >= UNIT_FIRST_AIR_TYPE ? CreateAirUnit(&ctrl, players.GetPlayer(player), r, nullptr)
                                              : CreateUnit(&field, &ctrl, players.GetPlayer(player), r, nullptr, 0);
        if (u) u->SetTag(tag);
        return u;
    }
    ITEM_BASE* Item(int16_t type, int16_t owner, int16_t onMap, int16_t cx, int16_t cy, uint32_t tag)
    {
        ITEM_SAVE_RECORD r;
        r.type = type;
        r.owner = owner;
        r.onMap = onMap;
        r.cellX = cx;
        r.cellY = cy;
        r.tag = tag;
        return CreateItem(&field, &ctrl, &players, r, 0);
    }

    // The same battlefield for every input.
    bool Reset()
    {
        std::vector<ITEM_BASE*> all;
        for (int32_t i = 0; i < items.GetItems()->GetCapacity(); ++i)
            if (void* p = items.GetItems()->GetAt(i)) all.push_back(static_cast<ITEM_BASE*>(p));
        for (ITEM_BASE* item : all) RemoveItem(&field, item, &ctrl, 1);
        // Off the field first, one by one: the field must not keep the occupants of this input.
        for (int16_t i = 0; i < SKPLAYER_SLOTS; ++i) {
            UNIT_LIST* list = players.GetPlayer(i)->GetUnitList();
            while (UNIT* unit = list->FirstUnit()) RemoveUnit(&field, unit, &ctrl, 1);
        }
        RemoveAllUnits(&players, &ctrl);
        ctrl.RemoveAll();
        delete diplomacy;
        diplomacy = new DIPLOMACY(8);
        data.diplomacy = diplomacy;
        data.netGame = 1;
        // The records the last input left waiting for rest are not this input's.
        delete command;
        command = new COMMAND(game, 1);
        OngameTestAccess::netClient(game) = 0;
        OngameTestAccess::readyPlayers(game) = 0;
        OngameTestAccess::opfireCount(game) = 0;
        for (int16_t i = 0; i < SKPLAYER_SLOTS; ++i) {
            players.GetPlayer(i)->SetActive();
            players.GetPlayer(i)->ResetOpfireCount();
        }
        data.currentPlayer = players.GetPlayer(0);
        TIMING_Randomize(1);
        bool ok = Unit(1, 0, 5, 5, 1) && Unit(1, 0, 6, 6, 2) && Unit(30, 0, -1, -1, 3) && Unit(1, 1, 7, 5, 4) &&
                  Unit(2, 1, 9, 9, 5) && Unit(4, 1, 20, 20, 6) && Unit(1, SKPLAYER_NEUTRAL, 6, 4, 7) &&
                  Unit(30, 1, -1, -1, 8);
        ok = ok && Item(1, 1, 1, 8, 8, 20) && Item(2, 1, 0, -1, -1, 21) && Item(28, 1, 0, -1, -1, 22) &&
             Item(1, 0, 1, 4, 4, 23);
        if (!ok) return false;
        // Unit 5 carries the weapon item 22.
        UNIT* carrier = data.FindUnit(5);
        ITEM_BASE* gun = data.FindItem(22);
        if (carrier->GetAction()->LoadItem(carrier, gun) >= 0) items.TakeFromStock(gun);
        return true;
    }

    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            ctrl.UpdateAll();
            if (OngameTestAccess::opfirePending(game)) game->FireOpportunityQueue();
            // Records wait while a unit is on its way; at rest they run as the tick runs them.
            command->RunHeld();
        }
    }
};

struct UnitState {
    SK_PLAYER* owner;
    int32_t uses[3];
    int32_t ammo;
    bool opfire;
};
static_assert(ACTION_KIND_MOVE >= 0 && ACTION_KIND_OTHER < 3, "three kinds of action");

void Snapshot(World& w, UnitState* states)
{
    for (size_t i = 0; i < 8; ++i) {
        UNIT* u = w.data.FindUnit(uint32_t(i + 1));
        UnitState& s = states[i];
        s = UnitState{};
        if (!u) continue;
        ACTION* a = u->GetAction();
        s.owner = u->GetOwner();
        for (int k = 0; k < 3; ++k) s.uses[k] = a->GetUses(int16_t(k));
        s.ammo = a->GetWeapon() ? a->GetWeapon()->GetAmmo()->GetCurrent() : -1;
        s.opfire = w.game->IsOpfire(u) != 0;
    }
}

void CheckWorld(World& w, int16_t sender, const UnitState* before)
{
    for (size_t i = 0; i < 8; ++i) {
        UNIT* u = w.data.FindUnit(uint32_t(i + 1));
        if (!u) continue;
        ACTION* a = u->GetAction();
        for (int16_t k = 0; k < 3; ++k) Check(a->GetActionPoints(k) >= 0);
        Check(a->GetMovePoints() >= 0);
        if (a->GetWeapon()) Check(a->GetWeapon()->GetAmmo()->GetCurrent() >= 0);
        // Nothing off the field: a ground unit stands on a cell of it, or waits off the map.
        GROUND_OBJECT* view = u->GetView();
        if (view && !view->IsAir() && u->GetFieldObject() && view->GetX() >= 0)
            Check(view->GetX() < 32 * UNIT_CELL_PIXELS && view->GetY() >= 0 && view->GetY() < 32 * UNIT_CELL_PIXELS);
        // A client's record acts only with that client's units: no other unit spent an action
        // (a unit taken over starts its turn afresh, which only lowers its counts).
        if (before[i].owner && before[i].owner->GetIndex() != uint16_t(sender)) {
            for (int k = 0; k < 3; ++k) Check(a->GetUses(int16_t(k)) <= before[i].uses[k]);
            Check(!w.game->IsOpfire(u) || before[i].opfire);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::Init();
    static World* const world = new World;
    if (!world->sys || !world->Reset()) return 0;

    for (size_t step = 0; step < kMaxSteps && (step + 1) * kStep <= size; ++step) {
        const uint8_t* in = data + step * kStep;
        if (in[0] == 0xFF) {
            world->Frames(1 + in[1] % 16);
            continue;
        }
        const int16_t sender = int16_t(in[0] % 8);
        const uint16_t kind = uint16_t(in[1] % NETCMD_KINDS);
        const uint32_t first = kTags[in[2] % kTagCount].tag;
        const uint32_t second = kTags[in[3] % kTagCount].tag;
        const uint32_t cell = uint32_t(le::U16(in + 4) % 1100);
        HIT_RECORD hit{};
        hit.power[in[7] % DAMAGE_CATEGORIES] = le::I32(in + 8);

        NetCMD* record = nullptr;
        switch (kind) {
        case NETCMD_MOVE: record = CreateNetCMD_Move(first, cell); break;
        case NETCMD_FIRE: record = CreateNetCMD_Fire(first, second, 0, &hit); break;
        case NETCMD_AIRSTRIKE: record = CreateNetCMD_Fire(first, second, 1, &hit); break;
        case NETCMD_FIREATITEM: record = CreateNetCMD_FireAtItem(first, second, 0, &hit); break;
        case NETCMD_AIRSTRIKEATITEM: record = CreateNetCMD_FireAtItem(first, second, 1, &hit); break;
        case NETCMD_TAKEOVER: record = CreateNetCMD_Crew(first, second); break;
        case NETCMD_CREWTRANSFER:
            record = CreateNetCMD_Crew(first, second);
            if (record) le::PutU16(record->bytes, NETCMD_CREWTRANSFER);
            break;
        case NETCMD_OPFIRE: record = CreateNetCMD_Opfire(first, in[6] & 1); break;
        case NETCMD_EQUIP: record = CreateNetCMD_EquipItem(first, second, in[6] & 1); break;
        case NETCMD_USEITEM: record = CreateNetCMD_UseItem(first, second); break;
        case NETCMD_WALK: {   // the server's alone: refused from a client
            const uint16_t entered = uint16_t(cell);
            record = CreateNetCMD_Walk(first, &entered, 1, in[6] & 1, int32_t(cell), 0, 0);
            break;
        }
        default: record = CreateNetCMD_NextTurn(); break;   // 6 and 10: refused from a client
        }
        if (!record) continue;
        if (kind == NETCMD_STARTTURN) le::PutU16(record->bytes, NETCMD_STARTTURN);

        UnitState before[8];
        Snapshot(*world, before);
        world->command->ExecuteNetCMD(record->bytes, record->size, sender);
        delete record;
        CheckWorld(*world, sender, before);
    }
    return 0;
}
