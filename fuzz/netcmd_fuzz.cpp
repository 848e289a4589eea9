// A command record as it arrives from another station: the decoder must refuse what is short, of
// an unknown kind, off the field, out of range or naming nothing, a client's order for a unit
// that is not the client's or that says it is the server's shot, and an opportunity shot whose
// outcome no shot can have. Whatever it accepts must be exactly what the record says, and the
// executor must leave no block behind either way.
//
// The world: player 0's unit 1 and player 1's unit 2 on the map, player 1's unit 3 in reserve,
// player 1's item 4. The first input byte picks the sender (0xFF: trusted), the rest is the record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "blmem.h"
#include "command.h"
#include "fuzzsupport.h"
#include "globdata.h"
#include "item.h"
#include "itemctrl.h"
#include "lebytes.h"
#include "mevent.h"
#include "skplayer.h"
#include "unit.h"
#include "unitlist.h"
#include "unitview.h"

namespace {

struct World {
    GLOBALDATA_BASE global;
    PLAYER_CTRL players;
    ITEM_CTRL items{16};
    bool ready = false;

    World()
    {
        GlobalData = &global;
        global.playerCtrl = &players;
        global.itemCtrl = &items;
        for (int16_t i = 0; i < SKPLAYER_SLOTS; ++i) {
            SK_PLAYER* p = new SK_PLAYER;
            p->SetIndex(uint16_t(i));
            players.Add(p);
        }
        ready = AddUnit(0, 1, true) && AddUnit(1, 2, true) && AddUnit(1, 3, false);
        ITEM_SAVE_RECORD r;
        r.type = 1;
        r.owner = 1;
        r.tag = 4;
        ITEM_BASE* item = items.NewItem(players.GetPlayer(1), r);
        ready = ready && item && items.Append(item) == 0;
    }
    bool AddUnit(int16_t player, uint32_t tag, bool onMap)
    {
        MISSION_UNIT_RECORD rec;
        rec.type = 1;
        rec.tag = tag;
        UNIT* unit = NewUnit(players.GetPlayer(player), rec);
        if (!unit) return false;
        if (onMap) unit->SetView(new GROUND_OBJECT(0, 0));
        players.GetPlayer(player)->GetUnitList()->Units().Link(unit);
        return true;
    }
};

// Live blocks of the memory table (nothing in a run allocates but the code under test).
uint32_t Blocks()
{
    BL_MEMSTAT stat{};
    BL_GetMemStatistics(&stat);
    return stat.used;
}

void Check(bool condition)
{
    if (!condition) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::Init();
    static World* const world = new World;
    if (!world->ready || size < 1) return 0;
    const int16_t sender = data[0] == 0xFF ? int16_t(-1) : int16_t(data[0] % 9);
    const uint8_t* record = data + 1;
    const size_t length = size - 1;

    const uint32_t before = Blocks();
    uint16_t kind = 0xFFFF;
    NetCMD_Converted* c = nullptr;
    const int16_t result = DecodeNetCMD(record, length, sender, &kind, &c);
    if (result == 0) {
        Check(kind < NETCMD_KINDS && length >= NetCMD_Size(kind));
        if (kind == NETCMD_NEXTTURN || kind == NETCMD_STARTTURN) {
            Check(c == nullptr && sender < 0);
        } else {
            Check(c != nullptr && c->unit != nullptr);
            Check(c->unit->GetTag() == le::U32(record + 4));
            Check(sender < 0 || c->unit->GetOwner()->GetIndex() == uint16_t(sender));
            switch (kind) {
            case NETCMD_MOVE:
                Check(c->cell < NETCMD_FIELD_CELLS && c->cell == le::U32(record + 8) && c->unit->GetView());
                break;
            case NETCMD_FIRE:
            case NETCMD_AIRSTRIKE:
            case NETCMD_TAKEOVER:
            case NETCMD_CREWTRANSFER:
                Check(c->other && c->other->GetTag() == le::U32(record + 8));
                if (kind == NETCMD_FIRE || kind == NETCMD_AIRSTRIKE) Check(NetCMD_HitInRange(&c->hit) == 1);
                if (kind == NETCMD_FIRE || kind == NETCMD_AIRSTRIKE) {
                    // Only the server's record says it is the server's shot, and only a fire at a
                    // unit is an opportunity shot, with the whole of a sound outcome.
                    Check(c->shot == COMMAND::ShotWord(record, length));
                    Check(sender < 0 || c->shot == NETCMD_SHOT_ORDER);
                    Check(kind == NETCMD_FIRE || c->shot == NETCMD_SHOT_ORDER);
                    if (c->shot == NETCMD_SHOT_OPPORTUNITY) {
                        const NETCMD_OUTCOME& o = c->outcome;
                        Check(length >= NETCMD_SIZE_OPFIRE_SHOT && o.end <= NETCMD_END_DESTROYED);
                        Check(o.cell >= -1 && o.cell < int32_t(NETCMD_FIELD_CELLS));
                        Check(o.rest >= -1 && o.rest < int32_t(NETCMD_FIELD_CELLS));
                        Check(o.moves >= 0 && o.fuel >= 0);
                        Check(o.end != NETCMD_END_STOPPED || (o.cell >= 0 && o.rest >= 0));
                    }
                }
                break;
            case NETCMD_FIREATITEM:
            case NETCMD_AIRSTRIKEATITEM:
                Check(c->item && c->item->GetTag() == le::U32(record + 8) && NetCMD_HitInRange(&c->hit) == 1);
                Check(c->shot == NETCMD_SHOT_ORDER || (c->shot == NETCMD_SHOT_LANDING && sender < 0));
                break;
            case NETCMD_OPFIRE:
                Check(c->flag == le::U16(record + 8));
                break;
            case NETCMD_EQUIP:
                Check(c->item && c->flag == le::U16(record + 12));
                break;
            case NETCMD_USEITEM:
                Check(c->item && c->item->GetTag() == le::U32(record + 8));
                break;
            case NETCMD_WALK:
                // The server's alone, every cell on the field and no more than the record holds.
                Check(sender < 0 && c->unit->GetView());
                Check(c->walkCount <= NETCMD_WALK_MAX_CELLS && length >= size_t(NETCMD_SIZE_WALK) + 2u * c->walkCount);
                Check(c->walkCount == le::U16(record + 2));
                for (uint16_t i = 0; i < c->walkCount; ++i) Check(c->walk[i] < NETCMD_FIELD_CELLS);
                Check(c->flag <= NETCMD_WALK_AT_REST && c->cell < NETCMD_FIELD_CELLS);
                Check(c->outcome.moves >= 0 && c->outcome.fuel >= 0);
                break;
            default:
                Check(false);
            }
        }
    } else {
        Check(c == nullptr);
    }
    delete c;

    // Without a screen nothing runs; refused or not, nothing may stay allocated.
    {
        COMMAND command(nullptr, 0);
        Check(command.ExecuteNetCMD(record, length, sender) == -1);
    }
    Check(Blocks() == before);
    return 0;
}
