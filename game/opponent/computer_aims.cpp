// The computer opponent's aims: the aim list's upkeep, the target value, the position searches and
// the generators of every step.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "action.h"
#include "computer_aim.h"
#include "blmem.h"
#include "computer.h"
#include "gamefeld.h"
#include "gauge.h"
#include "globdata.h"
#include "item.h"
#include "itemctrl.h"
#include "logsys.h"
#include "ongame.h"
#include "ptrary.h"
#include "skplayer.h"
#include "szenario.h"
#include "unit.h"
#include "unitlist.h"
#include "unitview.h"

namespace {

// Priorities of the aims that do not follow from a target's value.
constexpr int32_t kCollectPriority = 40000;
constexpr int32_t kMoveAttackBonus = 3000;
constexpr int32_t kConquerBonus = 50000;
constexpr int32_t kOpfirePriority = 1700;
constexpr int32_t kRefillPriority = 1800;
constexpr int32_t kLongrangeItemPriority = 1000;
constexpr int32_t kLongrangeUnitPriority = 1500;
// The target value's parts.
constexpr int32_t kTargetBase = 7000;
constexpr int32_t kTargetInOpfire = -3000;
constexpr int32_t kTargetDamaged = 5000;
constexpr int32_t kTargetDamagedPercent = 70;
// The refill tests' thresholds.
constexpr int32_t kRefillUsedPercent = 70;
constexpr int32_t kRefillMotorPercent = 50;
constexpr int32_t kRefillWeaponPercent = 70;
constexpr int32_t kRefillStructurePercent = 50;
constexpr int16_t kRefillCrewGap = 2;
// The search range of "can reach at all".
constexpr int16_t kReachAllowance = 128;
// FindPath walks the cells the reach search marked and marks what it visits.
constexpr uint32_t kPathAllowedMark = 2;
constexpr uint32_t kPathVisitMark = 8;

enum : int16_t {
    REFILL_AMMO = 1,
    REFILL_FUEL = 2,
    REFILL_CREW = 3,
    REFILL_MOTOR = 4,
    REFILL_WEAPON = 5,
    REFILL_STRUCTURE = 6,
};

ONGAME* Screen()
{
    return GlobalData ? GlobalData->ongame : nullptr;
}

GAMEFELD_BASE* Field()
{
    ONGAME* screen = Screen();
    return screen ? screen->GetGamefeld() : nullptr;
}

bool IsAir(UNIT* unit)
{
    return unit && unit->GetView() && unit->GetView()->IsAir();
}

// A unit that may act: it has its combat part and is not destroyed.
bool Usable(UNIT* unit)
{
    return unit && unit->GetAction() && !unit->GetAction()->IsDestroyed() && unit->GetView();
}

// A ground unit standing on the field.
bool OnField(UNIT* unit)
{
    return Usable(unit) && !IsAir(unit) && unit->GetFieldObject() && unit->GetCell() >= 0;
}

UNIT* UnitAt(int32_t cell)
{
    GAMEFELD_BASE* field = Field();
    if (!field || !field->GetCell(cell)) return nullptr;
    GAME_OBJ* object = field->GetObjectAt(cell);
    if (!object || object->GetKind() != GAME_OBJ::KIND_UNIT) return nullptr;
    return static_cast<UNIT*>(object);
}

ITEM_BASE* ItemAt(int32_t cell)
{
    GAMEFELD_BASE* field = Field();
    if (!field || !field->GetCell(cell)) return nullptr;
    GAME_OBJ* object = field->GetObjectAt(cell);
    if (!object || object->GetKind() != GAME_OBJ::KIND_ITEM) return nullptr;
    return dynamic_cast<ITEM_BASE*>(object);
}

bool Collectable(ITEM_BASE* item)
{
    return item && !(item->GetFlags() & ITEM_FLAG80);
}

// The cells the unit can reach this turn (going around occupied cells); null when none.
MAPPOS_LIST* MoveCellsThisTurn(UNIT* unit)
{
    ONGAME* screen = Screen();
    if (!screen || !unit || !unit->GetAction()) return nullptr;
    return screen->FindMoveCells(unit, unit->GetAction()->GetMoveRange(), 1);
}

AIM* MakeAim(int16_t type, UNIT* unit, int32_t cell, int32_t priority)
{
    AIM* aim = NewAim();
    if (!aim) return nullptr;
    aim->type = type;
    aim->unit = unit;
    aim->unitTag = unit ? unit->GetTag() : 0;
    aim->cell = cell;
    aim->priority = priority;
    return aim;
}

void SetTarget(AIM* aim, UNIT* target)
{
    aim->target = target;
    aim->targetTag = target ? target->GetTag() : 0;
}

void Log(const char* text)
{
    LOG_WriteText(GameLog, LOG_DEBUG, text);
}

} // namespace

// ---- the aim list ---------------------------------------------------------------------------------

void COMPUTER::RemoveAimsOfUnit(UNIT* unit)
{
    if (!unit) return;
    const uint32_t tag = unit->GetTag();
    for (int32_t i = 0; i < m_aims.GetCapacity(); ++i) {
        AIM* aim = static_cast<AIM*>(m_aims.GetAt(i));
        if (!aim || (aim->unitTag != tag && aim->targetTag != tag)) continue;
        m_aims.RemoveAt(i);
        FreeAim(aim);
    }
    if (m_currentAim && (m_currentAim->unitTag == tag || m_currentAim->targetTag == tag)) {
        if (m_executing) {
            m_currentDropped = 1;
        } else {
            FreeAim(m_currentAim);
            m_currentAim = nullptr;
        }
    }
}

void COMPUTER::RemoveAimsOnAbandoned()
{
    for (int32_t i = 0; i < m_aims.GetCapacity(); ++i) {
        AIM* aim = static_cast<AIM*>(m_aims.GetAt(i));
        if (!aim || (aim->type != AIM_ATTACK && aim->type != AIM_MOVEATTACK)) continue;
        UNIT* target = GlobalData ? GlobalData->FindUnit(aim->targetTag) : nullptr;
        SK_PLAYER* owner = target ? target->GetOwner() : nullptr;
        if (!owner || owner->GetIndex() != SKPLAYER_NEUTRAL) continue;
        m_aims.RemoveAt(i);
        FreeAim(aim);
    }
}

void COMPUTER::RemoveAimsOfUnitExcept(UNIT* unit, int16_t type)
{
    if (!unit) return;
    const uint32_t tag = unit->GetTag();
    for (int32_t i = 0; i < m_aims.GetCapacity(); ++i) {
        AIM* aim = static_cast<AIM*>(m_aims.GetAt(i));
        if (!aim || aim->unitTag != tag || aim->type == type) continue;
        m_aims.RemoveAt(i);
        FreeAim(aim);
    }
}

int16_t COMPUTER::ValidateAim(AIM* aim)
{
    if (!aim) return 0;
    UNIT* unit = GlobalData ? GlobalData->FindUnit(aim->unitTag) : nullptr;
    if (!unit) return 1;
    const SCRIPT_ORDER& order = unit->GetScriptOrder();
    if (order.kind < 0) return 1;
    const int64_t orderPriority = order.values[2];
    if (orderPriority > aim->priority) return 0;
    if (aim->priority > orderPriority && (order.kind == 1 || order.kind == 3)) unit->ClearScriptOrder();
    return 1;
}

int16_t COMPUTER::HasConquerAimOn(UNIT* target)
{
    if (!target) return 0;
    const uint32_t tag = target->GetTag();
    for (int32_t i = 0; i < m_aims.GetCapacity(); ++i) {
        const AIM* aim = static_cast<const AIM*>(m_aims.GetAt(i));
        if (aim && aim->type == AIM_CONQUER && aim->targetTag == tag) return 1;
    }
    return 0;
}

int16_t COMPUTER::HasCollectAimAt(int32_t cell)
{
    for (int32_t i = 0; i < m_aims.GetCapacity(); ++i) {
        const AIM* aim = static_cast<const AIM*>(m_aims.GetAt(i));
        if (aim && aim->type == AIM_COLLECT && aim->cell == cell) return 1;
    }
    return 0;
}

// ---- values and searches --------------------------------------------------------------------------

int32_t COMPUTER::GetTargetValue(UNIT* attacker, UNIT* target)
{
    ONGAME* screen = Screen();
    if (!screen || !target || !target->GetAction() || !screen->CanAttack(attacker, target)) return -1;
    ACTION* action = target->GetAction();
    int32_t value = action->GetOpfire()->IsActive() ? kTargetInOpfire : kTargetBase;
    if (action->GetStructure()->GetPercent() > kTargetDamagedPercent) value += kTargetDamaged;
    if (GlobalData && GlobalData->szenario) value += GlobalData->szenario->GetUnitTypeValue(target->GetType());
    return value;
}

int32_t COMPUTER::FindBestFirePosition(UNIT* unit, UNIT* target, int16_t mode)
{
    GAMEFELD_BASE* field = Field();
    if (!field || !Usable(unit) || !target) return -1;
    const int32_t targetCell = target->GetCell();
    if (targetCell < 0) return -1;
    ACTION* action = unit->GetAction();
    const int32_t d0 = field->CellDistance(unit->GetCell(), targetCell);
    const int32_t minimum = action->GetWeaponMinRange();
    const int32_t maximum = action->GetWeaponMaxRange();
    MAPPOS_LIST* cells = MoveCellsThisTurn(unit);
    if (!cells) return -1;
    int32_t best = -1;
    int32_t bestKey = mode < 0 ? -999999999 : -1;
    for (int32_t i = 0; i < cells->GetSize(); ++i) {
        const int32_t cell = cells->GetAt(i);
        if (cell == MAPPOS_LIST::EMPTY) continue;
        const int32_t d = field->CellDistance(cell, targetCell);
        if (d < minimum || d > maximum) continue;
        if (mode < 0 ? d <= d0 : d >= d0) continue;
        const int32_t key = mode < 0 ? -d : d;
        if (key > bestKey) {
            bestKey = key;
            best = cell;
        }
    }
    delete cells;
    return best;
}

int16_t COMPUTER::CanReachCell(UNIT* unit, int32_t cell, int16_t recompute)
{
    ONGAME* screen = Screen();
    if (!screen || !unit || IsAir(unit)) return 0;
    MAPPOS_LIST* cells = screen->FindMoveCells(unit, kReachAllowance, recompute);
    const int16_t found = (cells && cells->Contains(cell)) ? 1 : 0;
    delete cells;
    return found;
}

AIM* COMPUTER::CreateRandomMoveAim(UNIT* unit, int32_t centre, int16_t radius, int32_t priority)
{
    GAMEFELD_BASE* field = Field();
    if (!field || !OnField(unit)) return nullptr;
    MAPPOS_LIST* cells = MoveCellsThisTurn(unit);
    if (!cells) return nullptr;
    int32_t count = 0;
    for (int32_t i = 0; i < cells->GetSize(); ++i) {
        const int32_t cell = cells->GetAt(i);
        if (cell == MAPPOS_LIST::EMPTY) continue;
        if (field->CellDistance(cell, centre) > radius) cells->RemoveAt(i);
        else ++count;
    }
    // The random index may equal the count: then no cell is chosen.
    const int32_t k = TIMING_RandomRange(count, 0);
    AIM* aim = nullptr;
    for (int32_t i = 0, n = 0; i < cells->GetSize() && !aim; ++i) {
        const int32_t cell = cells->GetAt(i);
        if (cell == MAPPOS_LIST::EMPTY) continue;
        if (n++ == k) aim = MakeAim(AIM_MOVE, unit, cell, priority);
    }
    delete cells;
    return aim;
}

namespace {
// What a path move aim needs of a unit: the cells it can reach at all (the reach search with the
// largest allowance, through occupied cells) and those it can reach this turn, one byte per cell,
// with the box around the latter. Nothing moves while the aims of a step are made, so these are
// searched once per unit and step.
struct UnitReach {
    std::vector<uint8_t> anyTurn;
    std::vector<uint8_t> thisTurn;
    // The smallest box holding every cell reachable this turn; empty (left > right) when none is.
    int16_t left = 1, top = 1, right = 0, bottom = 0;

    // No aim of the unit's can end nearer to the cell than this (every aim's cell is one it can
    // reach this turn); INT32_MAX when it can reach none.
    int32_t NearestTo(const GAMEFELD_BASE* field, int32_t cell) const
    {
        if (left > right) return INT32_MAX;
        const int32_t x = field->CellX(cell);
        const int32_t y = field->CellY(cell);
        const int32_t dx = x < left ? left - x : (x > right ? x - right : 0);
        const int32_t dy = y < top ? top - y : (y > bottom ? y - bottom : 0);
        return dx > dy ? dx : dy;
    }
};

// The list's cells into the bytes (and, given a reach, into its box); the list is deleted. False
// when there was none.
bool FillCells(std::vector<uint8_t>* cells, MAPPOS_LIST* list, int32_t count, const GAMEFELD_BASE* field = nullptr,
               UnitReach* box = nullptr)
{
    const bool any = list != nullptr;
    cells->assign(static_cast<size_t>(count), 0);
    for (int32_t i = 0; list && i < list->GetSize(); ++i) {
        const int32_t cell = list->GetAt(i);
        if (cell < 0 || cell >= count) continue;
        (*cells)[static_cast<size_t>(cell)] = 1;
        if (!box) continue;
        const int16_t x = field->CellX(cell);
        const int16_t y = field->CellY(cell);
        if (box->left > box->right) {
            box->left = box->right = x;
            box->top = box->bottom = y;
            continue;
        }
        if (x < box->left) box->left = x;
        if (x > box->right) box->right = x;
        if (y < box->top) box->top = y;
        if (y > box->bottom) box->bottom = y;
    }
    delete list;
    return any;
}

void SearchReach(UNIT* unit, UnitReach* reach)
{
    ONGAME* screen = Screen();
    GAMEFELD_BASE* field = Field();
    const int32_t count = field ? field->GetCellCount() : 0;
    FillCells(&reach->anyTurn, screen ? screen->FindMoveCells(unit, kReachAllowance, 0) : nullptr, count);
    FillCells(&reach->thisTurn, MoveCellsThisTurn(unit), count, field, reach);
}

// The reach search with the largest allowance lists every cell connected to its start over cells
// the unit may enter (of its terrain, not excluded), unless its movement or its rings run out
// first. Neither can happen when no cell of that area is more steps away than the rings allow,
// nor more than the movement pays for at the dearest terrain of the area. One walk of the area
// counts the steps from its first start; from any other start in it no cell is farther than the
// steps to the first start plus the first start's farthest cell. When that bound shows the search
// cannot run out, it would list the area without its start: the units of a step share one walk
// instead of a search over the whole field each.
class ReachSearches {
public:
    // The unit's cells; true when the field's path mark is left on just the cells it can reach
    // this turn (the search of those lists them with that mark and clears it everywhere else).
    bool Search(UNIT* unit, UnitReach* reach)
    {
        ONGAME* screen = Screen();
        GAMEFELD_BASE* field = Field();
        if (!screen || !field) {
            SearchReach(unit, reach);
            return false;
        }
        const int32_t count = field->GetCellCount();
        const uint32_t mask = unit->GetFieldObject()->terrainMask;
        const int8_t* costs = unit->GetTerrainBytes();
        const int32_t start = screen->PixelToCell(unit->GetView()->GetX(), unit->GetView()->GetY());
        // The search this turn clears every mark the whole-field search would have left, provided
        // it runs: a unit without move range keeps the real search.
        if (costs && start >= 0 && start < count && unit->GetAction()->GetMoveRange() >= 1) {
            for (const Area& area : areas_) {
                if (area.mask != mask || area.steps[static_cast<size_t>(start)] < 0) continue;
                if (!CannotRunOut(area, area.steps[static_cast<size_t>(start)] + area.farthest, costs)) break;
                reach->anyTurn = area.cells;
                reach->anyTurn[static_cast<size_t>(start)] = 0;
                return FillCells(&reach->thisTurn, MoveCellsThisTurn(unit), count, field, reach);
            }
        }
        FillCells(&reach->anyTurn, screen->FindMoveCells(unit, kReachAllowance, 0), count);
        // The field still carries the excluded cells of that search.
        if (start >= 0 && start < count) Learn(field, mask, start, reach->anyTurn);
        return FillCells(&reach->thisTurn, MoveCellsThisTurn(unit), count, field, reach);
    }

private:
    struct Area {
        uint32_t mask = 0;
        std::vector<uint8_t> cells;   // the first start included
        std::vector<int16_t> steps;   // from the first start; -1 outside
        int32_t farthest = 0;
        uint16_t costKinds = 0;       // bit per movement cost the area's cells take
    };

    static int32_t Allowance() { return std::min<int32_t>(kReachAllowance, GAMEFELD_MAXRANGE); }

    // Whether a search no cell of which is farther than the steps can run out of rings or movement.
    static bool CannotRunOut(const Area& area, int32_t steps, const int8_t* costs)
    {
        int32_t dearest = 0;
        for (int k = 0; k < 16; ++k)
            if ((area.costKinds & (1u << k)) && costs[k] > dearest) dearest = costs[k];
        return steps <= Allowance() && steps * dearest <= Allowance() * 10;
    }

    // The area around the start of a unit whose whole field was searched, kept when the search
    // listed all of it: then the walk and the search agree on which cells the unit may enter.
    // Only a start the unit may enter itself belongs to the area: no other start could cross it.
    void Learn(const GAMEFELD_BASE* field, uint32_t mask, int32_t start, const std::vector<uint8_t>& searched)
    {
        const int32_t count = field->GetCellCount();
        auto enterable = [&](int32_t cell) {
            const GAMEFELD_CELL* c = field->GetCell(cell);
            return (c->terrain & mask) && !(c->mark & GAMEFELD_EXCLUDED);
        };
        if (!enterable(start)) return;
        Area area;
        area.mask = mask;
        area.cells.assign(static_cast<size_t>(count), 0);
        area.steps.assign(static_cast<size_t>(count), -1);
        std::vector<int32_t> queue;
        queue.reserve(static_cast<size_t>(count));
        queue.push_back(start);
        area.steps[static_cast<size_t>(start)] = 0;
        const int32_t width = field->GetWidth();
        const int32_t height = field->GetHeight();
        for (size_t i = 0; i < queue.size(); ++i) {
            const int32_t cell = queue[i];
            const int16_t next = static_cast<int16_t>(area.steps[static_cast<size_t>(cell)] + 1);
            area.cells[static_cast<size_t>(cell)] = 1;
            area.costKinds |= static_cast<uint16_t>(1u << GAMEFELD_BASE::CostIndex(field->GetCell(cell)->terrain));
            area.farthest = next - 1;
            const int32_t x = field->CellX(cell);
            const int32_t y = field->CellY(cell);
            for (int32_t dy = -1; dy <= 1; ++dy) {
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    if ((dx == 0 && dy == 0) || x + dx < 0 || x + dx >= width || y + dy < 0 || y + dy >= height) continue;
                    const int32_t n = cell + dx + dy * width;
                    if (area.steps[static_cast<size_t>(n)] >= 0 || !enterable(n)) continue;
                    area.steps[static_cast<size_t>(n)] = next;
                    queue.push_back(n);
                }
            }
        }
        area.cells[static_cast<size_t>(start)] = 0;
        const bool same = area.cells == searched;
        area.cells[static_cast<size_t>(start)] = 1;
        if (same) areas_.push_back(std::move(area));
    }

    std::vector<Area> areas_;
};

// Which cells carry the path search's allowed mark, while that is known (the reach searches set
// the same bit).
struct PathMarks {
    std::vector<uint8_t> cells;
    bool known = false;
};

// The path search walks the cells carrying the allowed mark: those the unit can reach at all. Where
// the marks are known, only the cells that differ are written.
void MarkPathCells(GAMEFELD_BASE* field, const UnitReach& reach, PathMarks* marks)
{
    const int32_t count = field->GetCellCount();
    const bool known = marks && marks->known && marks->cells.size() == static_cast<size_t>(count);
    if (known && marks->cells == reach.anyTurn) return;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t wanted = reach.anyTurn[static_cast<size_t>(i)];
        if (known && marks->cells[static_cast<size_t>(i)] == wanted) continue;
        GAMEFELD_CELL* c = field->CellAt(i);
        if (wanted) c->mark |= kPathAllowedMark;
        else c->mark &= ~kPathAllowedMark;
    }
    if (!marks) return;
    marks->cells = reach.anyTurn;
    marks->known = true;
}

// The path move aim from the unit's searched cells, marked on the field first (given the marks
// the field carries, only where they differ).
AIM* PathMoveAim(UNIT* unit, int32_t cell, int32_t priority, const UnitReach& reach, PathMarks* marks = nullptr)
{
    GAMEFELD_BASE* field = Field();
    if (!field || !field->GetCell(cell) || reach.anyTurn.size() != static_cast<size_t>(field->GetCellCount()) ||
        !reach.anyTurn[static_cast<size_t>(cell)])
        return nullptr;
    MarkPathCells(field, reach, marks);
    const int32_t start = unit->GetCell();
    MAPPOS_LIST* path = field->FindPath(unit->GetFieldObject(), start, cell, kPathAllowedMark, kPathVisitMark);
    if (!path) return nullptr;
    int32_t best = start;
    int32_t bestDistance = 0;
    for (int32_t i = 0; i < path->GetSize(); ++i) {
        const int32_t step = path->GetAt(i);
        if (step < 0 || step >= field->GetCellCount() || !reach.thisTurn[static_cast<size_t>(step)]) continue;
        const int32_t d = field->CellDistance(start, step);
        if (d > bestDistance) {
            bestDistance = d;
            best = step;
        }
    }
    delete path;
    if (best == start || best < 1) return nullptr;
    return MakeAim(AIM_MOVE, unit, best, priority);
}
} // namespace

AIM* COMPUTER::CreatePathMoveAim(UNIT* unit, int32_t cell, int32_t priority)
{
    GAMEFELD_BASE* field = Field();
    if (!field || !OnField(unit) || !field->GetCell(cell)) return nullptr;
    UnitReach reach;
    SearchReach(unit, &reach);
    return PathMoveAim(unit, cell, priority, reach);
}

AIM* COMPUTER::CreateMoveAttackAim(UNIT* unit, UNIT* target, int16_t mode)
{
    const int32_t cell = FindBestFirePosition(unit, target, mode);
    if (cell < 0 || cell == unit->GetCell()) return nullptr;
    AIM* aim = MakeAim(AIM_MOVEATTACK, unit, cell, GetTargetValue(unit, target) + kMoveAttackBonus);
    if (aim) SetTarget(aim, target);
    return aim;
}

// ---- generators -----------------------------------------------------------------------------------

PTRARY* COMPUTER::GenerateAttackAims(UNIT* unit, int16_t air, int32_t base)
{
    ONGAME* screen = Screen();
    if (!screen || !Usable(unit)) return nullptr;
    MAPPOS_LIST* cells = air ? screen->FindAirstrikeCells(unit) : screen->FindAttackCells(unit);
    if (!cells) return nullptr;
    PTRARY* list = KNEW PTRARY(cells->GetSize() + 1, 0);
    if (!list || !list->IsInitialised()) {
        delete list;
        delete cells;
        return nullptr;
    }
    for (int32_t i = 0; i < cells->GetSize(); ++i) {
        UNIT* target = UnitAt(cells->GetAt(i));
        if (!target || target == unit || HasConquerAimOn(target)) continue;
        AIM* aim = MakeAim(AIM_ATTACK, unit, 0, base + GetTargetValue(unit, target));
        if (!aim) continue;
        SetTarget(aim, target);
        AddAim(list, aim);
    }
    delete cells;
    return list;
}

void COMPUTER::KeepBestAttackAims(UNIT* unit, int32_t base)
{
    if (!OnField(unit)) return;
    PTRARY* list = GenerateAttackAims(unit, 0, base);
    if (!list) return;
    const UNIT_COMPUTER_STATE& scratch = unit->GetComputerState();
    const int32_t shots = scratch.available[1] - scratch.given[1];
    if (m_options & 0x1) {
        // Each shot at a different target, the best first.
        for (int32_t n = 0; n < shots; ++n) {
            AIM* best = GetBestAim(list, -1);
            if (!best) break;
            list->Remove(best);
            AddAim(&m_aims, best);
        }
    } else if (AIM* best = GetBestAim(list, -1)) {
        // Every shot at the single best target.
        for (int32_t n = 0; n < shots; ++n) AddAim(&m_aims, CopyAim(best));
    }
    FreeAimList(list);
    delete list;
}

void COMPUTER::GenerateAllUnitAttackAims(int32_t base)
{
    UNIT_LIST* units = m_player ? m_player->GetUnitList() : nullptr;
    for (UNIT* unit = units ? units->FirstUnit() : nullptr; unit; unit = units->NextUnit(unit))
        KeepBestAttackAims(unit, base);
}

void COMPUTER::GenerateAirstrikeAims()
{
    UNIT_LIST* units = m_player ? m_player->GetUnitList() : nullptr;
    for (UNIT* unit = units ? units->FirstUnit() : nullptr; unit; unit = units->NextUnit(unit)) {
        if (!Usable(unit) || !IsAir(unit) || unit->GetAction()->GetActionPoints(ACTION_KIND_FIRE) < 1) continue;
        PTRARY* list = GenerateAttackAims(unit, 1, 0);
        if (!list) continue;
        if (AIM* best = GetBestAim(list, -1)) {
            list->Remove(best);
            best->type = AIM_AIRSTRIKE;
            LOG_Write(GameLog, LOG_DEBUG, "GenerateAirstrikeAims: srcID:%lu dstID:%lu PRIO: %ld",
                      static_cast<unsigned long>(best->unitTag), static_cast<unsigned long>(best->targetTag),
                      static_cast<long>(best->priority));
            AddAim(&m_aims, best);
        }
        FreeAimList(list);
        delete list;
    }
}

void COMPUTER::GenerateAttackMove()
{
    GAMEFELD_BASE* field = Field();
    ONGAME* screen = Screen();
    SK_PLAYER* first = GlobalData && GlobalData->playerCtrl ? GlobalData->playerCtrl->GetPlayer(0) : nullptr;
    UNIT_LIST* units = m_player ? m_player->GetUnitList() : nullptr;
    UNIT_LIST* targets = first ? first->GetUnitList() : nullptr;
    if (!field || !screen || !units || !targets) return;
    const int16_t mode = (m_options & 0x2) ? 1 : -1;
    for (UNIT* unit = units->FirstUnit(); unit; unit = units->NextUnit(unit)) {
        if (!Usable(unit)) continue;
        ACTION* action = unit->GetAction();
        const bool qualifies = IsAir(unit) || (action->GetActionPoints(ACTION_KIND_FIRE) > 0 &&
                                               action->GetActionPoints(ACTION_KIND_MOVE) > 0 &&
                                               action->GetCrew() > 1 && action->GetMovePoints() > 1);
        if (!qualifies) continue;
        for (UNIT* target = targets->FirstUnit(); target; target = targets->NextUnit(target)) {
            if (!target->GetFieldObject() || !screen->CanAttack(unit, target)) continue;
            if (field->CellDistance(unit->GetCell(), target->GetCell()) >
                action->GetWeaponMaxRange() + action->CanMove())
                continue;
            AIM* aim = CreateMoveAttackAim(unit, target, mode);
            if (!aim) continue;
            if (ValidateAim(aim)) AddAim(&m_aims, aim);
            else FreeAim(aim);
            break;
        }
    }
}

AIM* COMPUTER::CreateConquerAim(UNIT* unit, int32_t targetCell, int32_t moveCell)
{
    ONGAME* screen = Screen();
    if (!screen || !OnField(unit)) return nullptr;
    UNIT* target = screen->GetTakeOverTarget(unit, targetCell);
    if (!target || HasConquerAimOn(target)) return nullptr;
    AIM* aim = MakeAim(AIM_CONQUER, unit, moveCell, GetTargetValue(unit, target) + kConquerBonus);
    if (!aim) return nullptr;
    SetTarget(aim, target);
    if (AddAim(&m_aims, aim) < 0) return nullptr;
    // Taking a unit over is worth more than anything else the unit could do.
    RemoveAimsOfUnitExcept(unit, AIM_CONQUER);
    return aim;
}

void COMPUTER::GenerateImmediatConquerAims()
{
    ONGAME* screen = Screen();
    GAMEFELD_BASE* field = Field();
    UNIT_LIST* units = m_player ? m_player->GetUnitList() : nullptr;
    if (!screen || !field || !units) return;
    for (UNIT* unit = units->FirstUnit(); unit; unit = units->NextUnit(unit)) {
        if (!OnField(unit)) continue;
        ACTION* action = unit->GetAction();
        if (action->GetCrew() <= 1 || !screen->CanTakeOver(unit)) continue;
        // A neighbouring unit without crew is taken over where the unit stands.
        bool made = false;
        if (MAPPOS_LIST* cells = screen->FindTakeOverCells(unit)) {
            int32_t firstCell = MAPPOS_LIST::EMPTY;
            for (int32_t i = 0; i < cells->GetSize() && firstCell == MAPPOS_LIST::EMPTY; ++i) firstCell = cells->GetAt(i);
            delete cells;
            if (firstCell != MAPPOS_LIST::EMPTY && CreateConquerAim(unit, firstCell, -1)) {
                Log("COM: GenerateImmediatConquerAims: Surround CONQUER found.");
                made = true;
            }
        }
        if (made || action->GetActionPoints(ACTION_KIND_OTHER) <= 0 ||
            action->GetActionPoints(ACTION_KIND_MOVE) <= 0 || action->GetMovePoints() <= 1)
            continue;
        // Otherwise one drive away: the first reachable cell beside such a unit.
        MAPPOS_LIST* reach = MoveCellsThisTurn(unit);
        for (int32_t i = 0; reach && i < reach->GetSize() && !made; ++i) {
            const int32_t move = reach->GetAt(i);
            if (move == MAPPOS_LIST::EMPTY) continue;
            field->GetNeighbours(move);
            int16_t neighbours[8];
            for (int k = 0; k < 8; ++k) neighbours[k] = field->GetNeighbourArray()[k];
            for (int k = 0; k < 8 && !made; ++k) {
                if (neighbours[k] < 0) continue;
                if (CreateConquerAim(unit, neighbours[k], move)) {
                    LOG_Write(GameLog, LOG_DEBUG, "COM: MoveToMpos CONQUER found. src_unit %d mpos %d move_mpos %d",
                              static_cast<int>(unit->GetTag()), static_cast<int>(neighbours[k]),
                              static_cast<int>(move));
                    made = true;
                }
            }
        }
        delete reach;
    }
}

void COMPUTER::GenerateImmediateCollectAims()
{
    UNIT_LIST* units = m_player ? m_player->GetUnitList() : nullptr;
    for (UNIT* unit = units ? units->FirstUnit() : nullptr; unit; unit = units->NextUnit(unit)) {
        if (!OnField(unit) || unit->GetAction()->GetActionPoints(ACTION_KIND_MOVE) <= 0) continue;
        MAPPOS_LIST* reach = MoveCellsThisTurn(unit);
        for (int32_t i = 0; reach && i < reach->GetSize(); ++i) {
            const int32_t cell = reach->GetAt(i);
            if (cell == MAPPOS_LIST::EMPTY || !Collectable(ItemAt(cell)) || HasCollectAimAt(cell)) continue;
            AIM* aim = MakeAim(AIM_COLLECT, unit, cell, kCollectPriority);
            if (!aim) break;
            LOG_Write(GameLog, LOG_DEBUG, "GenerateImmediateCollectAims: mpos:%ld srcID:%lu", static_cast<long>(cell),
                      static_cast<unsigned long>(unit->GetTag()));
            AddAim(&m_aims, aim);
            break;
        }
        delete reach;
    }
}

void COMPUTER::GenerateLongrangeAims()
{
    GAMEFELD_BASE* field = Field();
    ONGAME* screen = Screen();
    UNIT_LIST* units = m_player ? m_player->GetUnitList() : nullptr;
    if (!field || !screen || !units) return;
    // The units that may move, in list order, with their move range and where they stand: none of
    // that changes while the step runs (its aims are only linked to their units). Their cells are
    // searched when a unit is first asked for a path.
    struct Mover {
        UNIT* unit;
        int32_t order;
        int32_t range;
        int32_t start;
        int32_t reach;
    };
    std::vector<Mover> movers;
    int32_t order = 0;
    for (UNIT* unit = units->FirstUnit(); unit; unit = units->NextUnit(unit), ++order) {
        if (!OnField(unit) || unit->GetAction()->GetActionPoints(ACTION_KIND_MOVE) <= 0) continue;
        const int32_t range = std::min<int32_t>(unit->GetAction()->GetMoveRange(), GAMEFELD_MAXRANGE);
        const int32_t start = screen->PixelToCell(unit->GetView()->GetX(), unit->GetView()->GetY());
        movers.push_back({unit, order, range, start, -1});
    }
    std::vector<UnitReach> reaches;
    reaches.reserve(movers.size());
    ReachSearches searches;
    // The path mark the field carries: a reach search leaves it on the cells its unit can reach
    // this turn, a path aim on those it can reach at all.
    PathMarks marks;
    auto reachOf = [&](Mover& mover) -> const UnitReach& {
        if (mover.reach >= 0) return reaches[static_cast<size_t>(mover.reach)];
        mover.reach = static_cast<int32_t>(reaches.size());
        reaches.emplace_back();
        UnitReach& reach = reaches.back();
        marks.known = searches.Search(mover.unit, &reach);
        if (marks.known) marks.cells = reach.thisTurn;
        return reach;
    };

    // A cell's aim goes to the unit whose move ends nearest to it, the first in list order of
    // equals. A unit's move this turn ends no farther from where it stands than its move range,
    // nor outside the box of the cells it can reach: the units are tried nearest first, and one
    // that cannot beat the aim kept so far needs neither its reach nor a path searched.
    struct Candidate {
        int32_t bound;
        int32_t order;
        Mover* mover;
    };
    std::vector<Candidate> candidates;
    auto rangeBound = [&](const Mover& mover, int32_t cell) -> int32_t {
        if (mover.range < 1 || mover.start < 0 || mover.start >= field->GetCellCount()) return INT32_MAX;
        const int32_t d = field->CellDistance(mover.start, cell) - mover.range;
        return d > 0 ? d : 0;
    };
    auto beaten = [&](int32_t bound, int32_t order, const AIM* kept, int32_t keptDistance, int32_t keptOrder) {
        return bound == INT32_MAX ||
               (kept && (bound > keptDistance || (bound == keptDistance && order > keptOrder)));
    };
    for (int32_t cell = 0; cell < field->GetCellCount(); ++cell) {
        GAME_OBJ* object = field->GetObjectAt(cell);
        if (!object) continue;
        ITEM_BASE* item = object->GetKind() == GAME_OBJ::KIND_ITEM ? dynamic_cast<ITEM_BASE*>(object) : nullptr;
        UNIT* other = object->GetKind() == GAME_OBJ::KIND_UNIT ? static_cast<UNIT*>(object) : nullptr;
        if (!item && !other) continue;
        if (item && !Collectable(item)) continue;
        candidates.clear();
        for (Mover& mover : movers) {
            if (mover.unit->GetAim()) continue;
            if (!item && GetTargetValue(mover.unit, other) <= 0) continue;
            candidates.push_back({rangeBound(mover, cell), mover.order, &mover});
        }
        std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            return a.bound != b.bound ? a.bound < b.bound : a.order < b.order;
        });
        AIM* kept = nullptr;
        int32_t keptDistance = 0;
        int32_t keptOrder = 0;
        for (const Candidate& c : candidates) {
            if (beaten(c.bound, c.order, kept, keptDistance, keptOrder)) {
                // The rest are no nearer.
                if (c.bound == INT32_MAX || c.bound > keptDistance) break;
                continue;
            }
            const UnitReach& reach = reachOf(*c.mover);
            if (beaten(reach.NearestTo(field, cell), c.order, kept, keptDistance, keptOrder)) continue;
            AIM* aim = PathMoveAim(c.mover->unit, cell, item ? kLongrangeItemPriority : kLongrangeUnitPriority, reach,
                                   &marks);
            if (!aim) continue;
            const int32_t distance = field->CellDistance(aim->cell, cell);
            if (!kept || distance < keptDistance || (distance == keptDistance && c.order < keptOrder)) {
                FreeAim(kept);
                kept = aim;
                keptDistance = distance;
                keptOrder = c.order;
            } else {
                FreeAim(aim);
            }
        }
        if (kept && AddAim(&m_aims, kept) >= 0) LinkAimToUnit(kept);
    }
}

void COMPUTER::GenerateScriptAims()
{
    GAMEFELD_BASE* field = Field();
    UNIT_LIST* units = m_player ? m_player->GetUnitList() : nullptr;
    if (!field || !units) return;
    for (UNIT* unit = units->FirstUnit(); unit; unit = units->NextUnit(unit)) {
        const SCRIPT_ORDER& order = unit->GetScriptOrder();
        if (order.kind < 0 || !OnField(unit)) continue;
        const int32_t priority = static_cast<int32_t>(order.values[2]);
        AIM* aim = nullptr;
        if (order.kind == 0 || order.kind == 1) {
            aim = CreateRandomMoveAim(unit, unit->GetCell(), order.last, priority);
        } else if (order.kind == 2 || order.kind == 3) {
            // The target cell comes from the mission file.
            const uint32_t target = order.values[0];
            if (target >= static_cast<uint32_t>(field->GetCellCount())) continue;
            if (field->CellDistance(unit->GetCell(), static_cast<int32_t>(target)) < 2) unit->ClearScriptOrder();
            else aim = CreatePathMoveAim(unit, static_cast<int32_t>(target), priority);
        }
        if (aim) AddAim(&m_aims, aim);
    }
}

namespace {
// Whether the stock item of the refill kind would help the unit.
bool NeedsRefill(int16_t kind, ITEM_BASE* item, UNIT* unit)
{
    ACTION* action = unit->GetAction();
    WEAPON* weapon = action->GetWeapon();
    MOTOR_PART* motor = action->GetMotorPart();
    switch (kind) {
    case REFILL_AMMO:
        return weapon && item->CheckUse(unit) && weapon->GetAmmo()->GetPercentUsed() > kRefillUsedPercent;
    case REFILL_FUEL:
        return motor->GetFuel()->GetMax() > 0 && motor->GetFuel()->GetPercentUsed() > kRefillUsedPercent;
    case REFILL_CREW:
        return action->GetMaxCrew() - action->GetCrew() >= kRefillCrewGap;
    case REFILL_MOTOR:
        return motor->GetMotor()->GetMax() > 0 && motor->GetMotor()->GetPercent() > kRefillMotorPercent;
    case REFILL_WEAPON:
        return weapon && weapon->GetCondition()->GetPercent() > kRefillWeaponPercent;
    case REFILL_STRUCTURE:
        return action->GetStructure()->GetPercent() > kRefillStructurePercent;
    default:
        return false;
    }
}
}

void COMPUTER::GenerateRefillAims(int16_t limit)
{
    ITEM_CTRL* items = GlobalData ? GlobalData->itemCtrl : nullptr;
    SK_PLAYER* current = GlobalData ? GlobalData->currentPlayer : nullptr;
    UNIT_LIST* units = m_player ? m_player->GetUnitList() : nullptr;
    if (!items || !current || !units) return;
    int16_t count = 0;
    PTRARY* all = items->GetItems();
    for (int32_t i = 0; i < all->GetCapacity(); ++i) {
        ITEM_BASE* item = static_cast<ITEM_BASE*>(all->GetAt(i));
        if (!item || item->GetOwner() != current || !item->IsInStock()) continue;
        const int16_t kind = item->GetScreenValue();
        if (kind == 0) continue;
        for (UNIT* unit = units->FirstUnit(); unit; unit = units->NextUnit(unit)) {
            if (!Usable(unit) || unit->GetAction()->GetActionPoints(ACTION_KIND_OTHER) <= 0) continue;
            if (!NeedsRefill(kind, item, unit)) continue;
            AIM* aim = MakeAim(AIM_REFILL, unit, 0, kRefillPriority);
            if (!aim) return;
            aim->item = item;
            aim->itemTag = item->GetTag();
            LOG_Write(GameLog, LOG_DEBUG, "GenerateRefillAims: srcID:%lu refill ITEM %ld",
                      static_cast<unsigned long>(unit->GetTag()), static_cast<long>(item->GetTag()));
            AddAim(&m_aims, aim);
            if (++count > limit) return;
        }
    }
}

void COMPUTER::GenerateOpfireAims()
{
    UNIT_LIST* units = m_player ? m_player->GetUnitList() : nullptr;
    for (UNIT* unit = units ? units->FirstUnit() : nullptr; unit; unit = units->NextUnit(unit)) {
        if (!OnField(unit) || unit->GetAction()->GetActionPoints(ACTION_KIND_OTHER) <= 0) continue;
        AIM* aim = MakeAim(AIM_OPFIRE, unit, 0, kOpfirePriority);
        if (!aim) continue;
        aim->on = 1;
        LOG_Write(GameLog, LOG_DEBUG, "GenerateOpfireAims: srcID:%lu SET", static_cast<unsigned long>(unit->GetTag()));
        AddAim(&m_aims, aim);
    }
}
