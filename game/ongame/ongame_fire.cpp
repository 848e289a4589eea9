// Fire, air-strike and destruction orders of the in-game screen: a unit fires at a unit or at an
// item, an air unit is sent in from the map's edge, and a destroyed unit or item leaves the field
// with its explosions, perhaps a wreck, its mission event and the check for defeat.
//
// The hit roll happens once, on the station that gives the order; in a network game the rolled
// record travels with the command record and every station applies that same record.
#include <cstring>

#include "action.h"
#include "aims.h"
#include "blmem.h"
#include "clone.h"
#include "command.h"
#include "opplink.h"
#include "fcflib.h"
#include "gamefeld.h"
#include "gamegfx.h"
#include "gauge.h"
#include "gfxobj16.h"
#include "globdata.h"
#include "hit.h"
#include "item.h"
#include "kelsnd.h"
#include "mevent.h"
#include "objctrl.h"
#include "ongame.h"
#include "select.h"
#include "skplayer.h"
#include "szenario.h"
#include "timing.h"
#include "unit.h"
#include "unitlist.h"
#include "unittype.h"
#include "unitview.h"

static_assert(int(ONGAME_HIT_CATEGORIES) == int(DAMAGE_CATEGORIES), "a kept strike holds one hit record");

namespace {
enum : int16_t {
    SND_MISS_A = 34,
    SND_MISS_B = 18,
    SND_AIRSTRIKE = 38,
    MSG_DESTROYED = 2,
    MSG_AIM = 3,
    MSG_NOSHOTS = 15,
    MSG_PROMOTION = 13,
    MSG_AIRSTRIKE = 19,
    MSG_AIRSTRIKE_ALT = 18,
    EFFECT_LAYER = 3,
    ICONS_FRAMES_AIR = 10,
    ICONS_FRAMES_GROUND = 120,
    EXPLOSION_OFFSET = 20,
    WRECK_FIRE_EFFECT = 34,
    WRECK_SMOKE_EFFECT = 33,
    WRECK_SMOKE_RISE = 30,
    AIR_REVEAL_RADIUS = 6,
};
enum : uint32_t {
    REDRAW_AFTER_FIRE = 0x420,
    REDRAW_AFTER_TURN = 0xC,
    WRECK_FIRE_MS = 3000,
    WRECK_SMOKE_MS = 5000,
};
constexpr float FOLLOW_BRAKE = 2.5f;

bool NetworkGame()
{
    return GlobalData && GlobalData->netGame == 1;
}

void Redraw(uint32_t bits)
{
    if (GlobalData) GlobalData->redraw.SetFlags(bits);
}

void PlayGameSound(int16_t id)
{
    if (GameSound) GameSound->Play(id);
}

// 0 .. 100, as every sound choice of the screen rolls it.
int32_t Percent()
{
    return TIMING_RandomRange(100, 0);
}

int16_t OwnerIndex(const UNIT* unit)
{
    SK_PLAYER* owner = unit ? unit->GetOwner() : nullptr;
    return owner ? static_cast<int16_t>(owner->GetIndex()) : 0;
}

bool IsAirUnit(UNIT* unit)
{
    GROUND_OBJECT* view = unit ? unit->GetView() : nullptr;
    return view && view->IsAir();
}

OBJ_CTRL_BASE* ObjCtrl()
{
    return GlobalData ? GlobalData->objCtrl : nullptr;
}

// Puts a new effect object into the object controller's list; one that cannot join is deleted.
void JoinObjects(OBJ_BASE* object)
{
    OBJ_CTRL_BASE* ctrl = ObjCtrl();
    if (!ctrl || !ctrl->GetList()) {
        object->Delete();
        return;
    }
    ctrl->GetList()->Append(object);
    ctrl->CheckVisible(object);
}

// A damage effect that drifts with the aircraft it hit, slowing down frame by frame.
class FOLLOWING_SNDANIM : public ONESHOT_SNDANIM {
public:
    FOLLOWING_SNDANIM(ANIM_SYSTEM* system, PTRARY* library, int32_t x, int32_t y, const EFFECT_REQUEST& request)
        : ONESHOT_SNDANIM(system, EFFECT_LAYER, library, x, y, request)
    {
    }
    void Delete() override { delete this; }
    int16_t Update() override
    {
        Brake(FOLLOW_BRAKE);
        return ONESHOT_SNDANIM::Update();
    }
};

// The in-game side of the damage effects a hit unit shows.
class ONGAME_DAMAGE_SPAWNER : public DAMAGE_EFFECT_SPAWNER {
public:
    ONGAME_DAMAGE_SPAWNER(PTRARY* library, OBJ_BASE* follow) : m_library(library), m_follow(follow) {}
    void Spawn(const EFFECT_ENTRY* effect, int16_t x, int16_t y, int32_t delay, int16_t sound,
               int16_t follow) override
    {
        if (!effect || !GlobalData) return;
        EFFECT_REQUEST request{effect->first, effect->last, effect->delay, delay, sound};
        ONESHOT_SNDANIM* anim;
        if (follow && m_follow) {
            anim = KNEW FOLLOWING_SNDANIM(GlobalData->animSystem, m_library, x, y, request);
            if (anim) {
                anim->SetDirection(m_follow->GetDirection());
                anim->SetVelocityEndless(m_follow->GetVelocityX(), m_follow->GetVelocityY());
            }
        } else {
            anim = KNEW ONESHOT_SNDANIM(GlobalData->animSystem, EFFECT_LAYER, m_library, x, y, request);
        }
        if (!anim) return;
        if (!anim->GetVOD()) {
            anim->Delete();
            return;
        }
        JoinObjects(anim);
    }

private:
    PTRARY* m_library;
    OBJ_BASE* m_follow;
};
} // namespace

// ---- attack check --------------------------------------------------------------------------------

int16_t ONGAME::CanAttack(UNIT* attacker, UNIT* target)
{
    if (!attacker || !target || !attacker->GetAction()) return 0;
    WEAPON* weapon = attacker->GetAction()->GetWeapon();
    if (!weapon || weapon->GetShots() < 1) return 0;
    // Only the weapons marked for it reach aircraft.
    if (IsAirUnit(target) && !weapon->HasFlag1()) return 0;
    const int16_t a = OwnerIndex(attacker);
    const int16_t b = OwnerIndex(target);
    if (GlobalData && GlobalData->diplomacy && GlobalData->diplomacy->IsFriend(a, b)) return 0;
    SK_PLAYER* owner = attacker->GetOwner();
    if (owner && owner->IsComputer() && b == SKPLAYER_NEUTRAL) return 0;
    return 1;
}

// ---- fire at a unit ------------------------------------------------------------------------------

int16_t ONGAME::Fire(UNIT* attacker, UNIT* target, int16_t local, int16_t showIcons, HIT_RECORD* hit,
                     uint16_t shot, const NETCMD_OUTCOME* outcome)
{
    if (!attacker || !target || attacker == target) return 0;
    ACTION* action = attacker->GetAction();
    ACTION* victim = target->GetAction();
    WEAPON* weapon = action ? action->GetWeapon() : nullptr;
    if (!weapon || !victim || victim->IsDestroyed()) return 0;

    HIT_RECORD own;
    std::memset(&own, 0, sizeof(own));
    if (!hit) hit = &own;
    const int16_t distance = gamefeld ? gamefeld->CellDistance(attacker->GetCell(), target->GetCell()) : 0;
    const bool airAttacker = IsAirUnit(attacker);
    if (NetworkGame()) {
        if (local) {
            victim->RollHits(weapon, distance, hit);
            // The server's opportunity shot is sent once fired, with how it ended.
            if (shot != NETCMD_SHOT_OPPORTUNITY) {
                const int16_t sent = command ? command->SendNetCMD_Fire(attacker, target, 0, hit) : 0;
                if (!CarriesOutNow(sent)) return 0;
            }
        } else if (airAttacker) {
            // The aircraft's hits were rolled when the strike was ordered; the slot is emptied
            // either way, and a landing record's hits are the server's.
            HIT_RECORD kept;
            if (TakeStrikeHits(attacker, &kept) && shot != NETCMD_SHOT_LANDING) *hit = kept;
        }
    } else {
        victim->RollHits(weapon, distance, hit);
    }
    // The record says whether a shot is the server's opportunity shot: its aftermath must happen
    // here too, as the server's ended. A player's own shot is an order, whatever the attacker's
    // opportunity fire.
    const bool opportunityShot = NetworkGame() && !local && shot == NETCMD_SHOT_OPPORTUNITY && outcome;

    if (airAttacker) {
        target->SetFlag10();
        RevealArea(target->GetCell(), victim->GetViewRange());
    }

    GROUND_OBJECT* view = target->GetView();
    const int32_t tx = view ? view->GetX() : 0;
    const int32_t ty = view ? view->GetY() : 0;
    weapon->UseShots(1);
    ShowFireEffect(attacker, tx, ty);

    victim->ClearDamageLevels();
    if (victim->ApplyDamage(weapon, hit) == 0) PlayGameSound(Percent() <= 50 ? SND_MISS_A : SND_MISS_B);
    // The server's shot destroyed the target: its wreck lies on the cell the target held there.
    if (opportunityShot && outcome->end == NETCMD_END_DESTROYED) {
        victim->SetDestroyed();
        if (view && !view->IsAir() && gamefeld && outcome->cell >= 0 && outcome->cell < gamefeld->GetCellCount()) {
            view->PutOnCell(gamefeld, outcome->cell);
            if (FIELD_OBJ* occupant = target->GetFieldObject()) gamefeld->MoveObject(occupant, outcome->cell);
        }
    }

    const bool airTarget = IsAirUnit(target);
    if (airTarget && victim->IsOutOfAction()) victim->SetDestroyed();

    if (showIcons && view) {
        if (GFXOBJ16_SURFACE* icons = victim->CreateDamageIcons(buttonLib)) {
            // The sprite owns the picture from its construction on.
            TIMED_SPRITE* sprite = KNEW TIMED_SPRITE(icons, EFFECT_LAYER, tx, ty,
                                                     airTarget ? ICONS_FRAMES_AIR : ICONS_FRAMES_GROUND);
            if (!sprite) {
                delete icons;
            } else if (!sprite->GetVOD()) {
                // Only the picture of the damage is lost; the shot itself has happened.
                sprite->Delete();
            } else {
                if (airTarget) {
                    sprite->SetDirection(view->GetDirection());
                    sprite->SetVelocityEndless(view->GetVelocityX(), view->GetVelocityY());
                }
                JoinObjects(sprite);
                Redraw(REDRAW_VODS);
            }
        }
    }

    if (!victim->IsDestroyed() && view) {
        ONGAME_DAMAGE_SPAWNER spawner(animLib, view);
        victim->SpawnDamageEffects(weapon, &spawner, static_cast<int16_t>(tx + view->GetWidth() / 4),
                                   static_cast<int16_t>(ty + view->GetHeight() / 4), airTarget ? 1 : 0);
    }

    // A shot between two units of one owner (an air strike hits whatever stands on the cell) makes
    // no one hostile: a player is never the enemy of itself.
    if (GlobalData && GlobalData->diplomacy && OwnerIndex(attacker) != OwnerIndex(target))
        GlobalData->diplomacy->SetHostile(OwnerIndex(attacker), OwnerIndex(target));

    int16_t result = 0;
    int16_t told = 0;
    if (victim->IsDestroyed()) {
        if (aims && aims->UnitDestroyed(target->GetTag()) > 0) {
            PlayMessageSound(MSG_AIM);
            told = 1;
        }
        DestroyUnit(target);
        target = nullptr;
        if (action->AddDestroyExperience()) {
            PlayMessageSound(MSG_PROMOTION);
            told = 1;
        }
        result = 1;
    } else if (victim->GetCrew() < 1) {
        SK_PLAYER* former = target->GetOwner();
        SK_PLAYER* neutral = GlobalData && GlobalData->playerCtrl ? GlobalData->playerCtrl->GetPlayer(SKPLAYER_NEUTRAL)
                                                                  : nullptr;
        // The aims hear of the change that really happens: this unit now belongs to player 7. A
        // unit that was abandoned already changes no owner.
        const bool changes = neutral && former != neutral;
        if (changes && aims && aims->OwnerChange(target->GetTag(), SKPLAYER_NEUTRAL) > 0) {
            PlayMessageSound(MSG_AIM);
            told = 1;
        }
        if (changes) {
            UNIT_LIST::TransferUnit(target, neutral);
            target->UpdateMarker(buttonLib);
            if (NetworkGame()) CheckPlayerLost(former);
        }
    }

    action->UseMovePoint();
    action->CountFire();
    if (action->AddFireExperience()) {
        if (!told) PlayMessageSound(MSG_PROMOTION);
        told = 1;
    }
    attacker->CountFireOrder();
    if (action->GetWeapon() && action->GetWeapon()->GetShots() < 1 && !told) PlayMessageSound(MSG_NOSHOTS);

    if (opportunityShot) AfterOpportunityShot(attacker, target, result, outcome);
    Redraw(REDRAW_AFTER_FIRE);
    return result;
}

// ---- air strikes ---------------------------------------------------------------------------------

void ONGAME::KeepStrikeHits(UNIT* airUnit, const HIT_RECORD* hit)
{
    if (!airUnit || !hit) return;
    const uint32_t tag = airUnit->GetTag();
    int16_t slot = -1;
    for (int16_t i = 0; i < ONGAME_STRIKE_SLOTS && slot < 0; ++i)
        if (strikeTags[i] == tag) slot = i;
    for (int16_t i = 0; i < ONGAME_STRIKE_SLOTS && slot < 0; ++i)
        if (strikeTags[i] == 0) slot = i;
    if (slot < 0) {
        // More aircraft in flight than slots: the oldest strike gives way, the same on every
        // station.
        slot = strikeNext;
        strikeNext = static_cast<int16_t>((strikeNext + 1) % ONGAME_STRIKE_SLOTS);
    }
    strikeTags[slot] = tag;
    for (int16_t k = 0; k < ONGAME_HIT_CATEGORIES; ++k) {
        strikePower[slot][k] = hit->power[k];
        strikePercent[slot][k] = hit->hit_percent[k];
    }
}

int16_t ONGAME::TakeStrikeHits(UNIT* airUnit, HIT_RECORD* hit)
{
    if (!airUnit || !hit) return 0;
    const uint32_t tag = airUnit->GetTag();
    for (int16_t i = 0; i < ONGAME_STRIKE_SLOTS; ++i) {
        if (strikeTags[i] != tag || tag == 0) continue;
        for (int16_t k = 0; k < ONGAME_HIT_CATEGORIES; ++k) {
            hit->power[k] = strikePower[i][k];
            hit->hit_percent[k] = strikePercent[i][k];
        }
        strikeTags[i] = 0;
        return 1;
    }
    return 0;
}

void ONGAME::Airstrike(UNIT* airUnit, UNIT* target, int16_t local, HIT_RECORD* hit)
{
    if (!airUnit || !target || !airUnit->GetAction()) return;
    if (NetworkGame()) {
        HIT_RECORD own;
        std::memset(&own, 0, sizeof(own));
        if (!hit) hit = &own;
        if (local) {
            // Rolled once, here; the aircraft carries the record to its target on every station.
            WEAPON* weapon = airUnit->GetAction()->GetWeapon();
            if (target->GetAction() && weapon) target->GetAction()->RollHits(weapon, 0, hit);
            const int16_t sent = command ? command->SendNetCMD_Fire(airUnit, target, 1, hit) : 0;
            if (!CarriesOutNow(sent)) return;
        }
        KeepStrikeHits(airUnit, hit);
    }
    airUnit->GetAction()->CountMove();
    Redraw(REDRAW_AFTER_FIRE);
    airUnit->ArriveFromEdge(GlobalData ? GlobalData->unitLib : nullptr, 0, 0, target);

    const int32_t r = Percent();
    if (NetworkGame()) {
        if (r < 30) PlayGameSound(SND_AIRSTRIKE);
    } else if (GlobalData && GlobalData->currentPlayer && GlobalData->currentPlayer->GetIndex() == 0) {
        PlayMessageSound(r > 50 ? MSG_AIRSTRIKE : MSG_AIRSTRIKE_ALT);
    } else if (r < 20) {
        PlayGameSound(SND_AIRSTRIKE);
    } else {
        PlayMessageSound(MSG_AIRSTRIKE_ALT);
    }
}

void ONGAME::AirstrikeAtItem(UNIT* airUnit, ITEM_BASE* item, int16_t local, HIT_RECORD* hit)
{
    if (!airUnit || !item || !airUnit->GetAction() || item->GetFieldCell() < 0) return;
    if (NetworkGame()) {
        HIT_RECORD own;
        std::memset(&own, 0, sizeof(own));
        if (!hit) hit = &own;
        if (local) {
            WEAPON* weapon = airUnit->GetAction()->GetWeapon();
            if (weapon) item->RollHits(weapon, 1, hit);
            const int16_t sent = command ? command->SendNetCMD_FireAtItem(airUnit, item, 1, hit) : 0;
            if (!CarriesOutNow(sent)) return;
        }
        KeepStrikeHits(airUnit, hit);
    }
    airUnit->GetAction()->CountMove();
    Redraw(REDRAW_AFTER_FIRE);
    airUnit->ArriveFromEdge(GlobalData ? GlobalData->unitLib : nullptr, 0, 0, item);
    PlayMessageSound(Percent() > 50 ? MSG_AIRSTRIKE : MSG_AIRSTRIKE_ALT);
}

void ONGAME::StrikeLands(UNIT* airUnit, GAME_OBJ* target)
{
    if (!airUnit || !target) return;
    HIT_RECORD hit;
    std::memset(&hit, 0, sizeof(hit));
    uint16_t shot = NETCMD_SHOT_ORDER;
    if (NetworkGame()) {
        // What the strike hits is decided where the order was carried out first: a client's own
        // flight may meet another battlefield (a target driven away, or not yet).
        if (netClient) return;
        TakeStrikeHits(airUnit, &hit);
        if (command) command->SendNetCMD_StrikeLanding(airUnit, target, &hit);
        shot = NETCMD_SHOT_LANDING;
    }
    if (target->GetKind() == GAME_OBJ::KIND_UNIT)
        Fire(airUnit, static_cast<UNIT*>(target), 0, 1, &hit, shot);
    else if (target->GetKind() == GAME_OBJ::KIND_ITEM)
        FireAtItem(airUnit, static_cast<ITEM_BASE*>(target), 0, &hit, shot);
}

// ---- fire at an item -----------------------------------------------------------------------------

void ONGAME::FireAtItem(UNIT* unit, ITEM_BASE* item, int16_t local, HIT_RECORD* hit, uint16_t shot)
{
    // Only an item lying on the field is a target: one in a stock or in a unit's slot is not
    // where a shot can reach it.
    if (!unit || !item || !unit->GetAction() || item->GetFieldCell() < 0) return;
    ACTION* action = unit->GetAction();
    WEAPON* weapon = action->GetWeapon();
    if (!weapon) return;

    HIT_RECORD own;
    std::memset(&own, 0, sizeof(own));
    if (!hit) hit = &own;
    const bool airAttacker = IsAirUnit(unit);
    if (NetworkGame()) {
        if (local) {
            item->RollHits(weapon, 1, hit);
            const int16_t sent = command ? command->SendNetCMD_FireAtItem(unit, item, 0, hit) : 0;
            if (!CarriesOutNow(sent)) return;
        } else if (airAttacker) {
            HIT_RECORD kept;
            if (TakeStrikeHits(unit, &kept) && shot != NETCMD_SHOT_LANDING) *hit = kept;
        }
    } else {
        item->RollHits(weapon, 1, hit);
    }

    if (airAttacker) {
        item->MakeSeen();
        RevealArea(item->GetFieldCell(), AIR_REVEAL_RADIUS);
    }

    ITEM_OBJECT* view = item->GetView();
    const int32_t ix = view ? view->GetX() : 0;
    const int32_t iy = view ? view->GetY() : 0;
    weapon->UseShots(1);
    ShowFireEffect(unit, ix, iy);

    const int16_t level = item->ApplyDamage(weapon, 1, hit);
    if (level == -1) PlayGameSound(Percent() <= 50 ? SND_MISS_A : SND_MISS_B);
    else item->SpawnEffect(GlobalData ? GlobalData->animSystem : nullptr, animLib, ix, iy, level);

    SK_PLAYER* itemOwner = item->GetOwner();
    if (itemOwner && itemOwner != unit->GetOwner() && GlobalData && GlobalData->diplomacy)
        GlobalData->diplomacy->SetHostile(OwnerIndex(unit), static_cast<int16_t>(itemOwner->GetIndex()));

    int16_t told = 0;
    DAMAGE_GAUGE* condition = item->GetCondition();
    if (!condition->IsFull()) {
        ShowGaugeBar(ix, iy, condition->GetDamage(), condition->GetMax());
    } else {
        // The aims know an item by its view's tag: every remains view reports the wreck tag.
        if (aims && aims->UnitDestroyed(view ? view->GetTag() : item->GetTag()) > 0) {
            PlayMessageSound(MSG_AIM);
            told = 1;
        }
        DestroyItem(item, 0, 1);
        item = nullptr;
    }

    action->UseMovePoint();
    action->CountFire();
    unit->CountFireOrder();
    if (action->AddFireExperience()) {
        PlayMessageSound(MSG_PROMOTION);
        told = 1;
    }
    if (action->GetWeapon() && action->GetWeapon()->GetShots() < 1 && !told) PlayMessageSound(MSG_NOSHOTS);
    Redraw(REDRAW_AFTER_FIRE);
}

// ---- effects -------------------------------------------------------------------------------------

void ONGAME::ShowFireEffect(UNIT* attacker, int32_t x, int32_t y)
{
    ACTION* action = attacker ? attacker->GetAction() : nullptr;
    WEAPON* weapon = action ? action->GetWeapon() : nullptr;
    GROUND_OBJECT* view = attacker ? attacker->GetView() : nullptr;
    const UNITINFO_ENTRY* type = attacker ? attacker->GetInfo() : nullptr;
    if (!weapon || !view || !type || !weapon->GetInfo()) return;

    if (attacker->TestFlag20()) {
        int16_t turned = 0;
        // (x, y) is the target view's position: the unit faces from its centre to the target's,
        // or every shot would lean toward the north-west. A turn of at most a full circle:
        // TurnSign reaches 0 within 16 steps.
        for (int16_t i = 0; i < OBJ_DIRECTIONS; ++i) {
            const int16_t sign = view->TurnSign(x + OBJ_CENTRE, y + OBJ_CENTRE);
            if (sign == 0) break;
            view->Rotate(sign);
            turned = 1;
        }
        if (turned) {
            Redraw(REDRAW_AFTER_TURN);
            view->SelectPicture(GlobalData ? GlobalData->unitLib : nullptr, 0);
        }
    }

    const int16_t index = static_cast<int16_t>((view->GetDirection() & 15) / 2);
    const int32_t x0 = view->GetX() + type->muzzleX[index];
    const int32_t y0 = view->GetY() + type->muzzleY[index];
    const WEAPONINFO_ENTRY* info = weapon->GetInfo();
    for (int16_t i = 0; i < 4; ++i) {
        if (info->shotEffect[i] == 0) continue;
        const EFFECT_ENTRY* row = GetEffectDesc(info->shotEffect[i]);
        EFFECT_REQUEST request{row->first, row->last, row->delay, info->shotDelay[i], info->shotSound[i]};
        // Centred on the muzzle point: the animation's first frame gives its size.
        int32_t w = 0;
        int32_t h = 0;
        if (animLib) {
            if (GFXOBJ16_SURFACE* frame = animLib->GetObject(row->first)) {
                w = frame->width;
                h = frame->height;
            }
        }
        ONESHOT_SNDANIM* anim = KNEW ONESHOT_SNDANIM(GlobalData ? GlobalData->animSystem : nullptr, EFFECT_LAYER,
                                                     animLib, x0 - w / 2, y0 - h / 2, request);
        if (!anim) continue;
        if (!anim->GetVOD()) {
            anim->Delete();
            continue;
        }
        JoinObjects(anim);
    }
}

void ONGAME::SpawnExplosion(int32_t x, int32_t y, const EXPLOSION_LIST* list)
{
    if (!list) return;
    for (int16_t i = 0; i < EXPLOSION_ENTRIES; ++i) {
        const EXPLOSION_ENTRY& entry = list->entries[i];
        if (entry.effect == 0) continue;
        // Each effect lies a little beside the one before it.
        x = x + TIMING_RandomRange(list->spreadX, 0) - EXPLOSION_OFFSET;
        y = y + TIMING_RandomRange(list->spreadY, 0) - EXPLOSION_OFFSET;
        const EFFECT_ENTRY* row = GetEffectDesc(entry.effect);
        EFFECT_REQUEST request{row->first, row->last, row->delay, entry.delay, entry.sound};
        ONESHOT_SNDANIM* anim =
            KNEW ONESHOT_SNDANIM(GlobalData ? GlobalData->animSystem : nullptr, EFFECT_LAYER, animLib, x, y, request);
        if (!anim) continue;
        if (!anim->GetVOD()) {
            anim->Delete();
            continue;
        }
        JoinObjects(anim);
    }
}

// ---- destruction ---------------------------------------------------------------------------------

ITEM_BASE* ONGAME::CreateRemains(int16_t type, SK_PLAYER* owner, int32_t cellX, int32_t cellY)
{
    if (type == 0 || !gamefeld || !GlobalData) return nullptr;
    MISSION_ITEM_RECORD record;
    InitItemRecord(&record);
    record.used = 1;
    record.type = type;
    record.owner = owner ? static_cast<int16_t>(owner->GetIndex()) : 0;
    record.onMap = 1;
    record.cellX = static_cast<int16_t>(cellX);
    record.cellY = static_cast<int16_t>(cellY);
    record.tag = nextRemainsTag++;
    ITEM_SAVE_RECORD save;
    MissionItemToSaveRecord(record, &save);
    ITEM_BASE* item = CreateItem(gamefeld, GlobalData->objCtrl, GlobalData->playerCtrl, save, 0);
    if (!item) return nullptr;
    item->MakeSeen();
    if (ITEM_OBJECT* view = item->GetView()) {
        view->SetTag(ONGAME_WRECK_VIEW_TAG);
        view->UpdatePicture(GlobalData->itemLib, 0);
    }
    return item;
}

void ONGAME::DestroyUnit(UNIT* unit)
{
    if (!unit) return;
    const UNITINFO_ENTRY* type = unit->GetInfo();
    GROUND_OBJECT* view = unit->GetView();
    const int32_t vx = view ? view->GetX() : OBJ_OFFMAP;
    const int32_t vy = view ? view->GetY() : OBJ_OFFMAP;
    if (type && view) SpawnExplosion(vx, vy, &type->explosion);

    if (type && type->wreckItem != 0 && gamefeld) {
        const int32_t cell = FieldCellOf(unit);
        const int32_t cx = cell >= 0 ? gamefeld->CellX(cell) : -1;
        const int32_t cy = cell >= 0 ? gamefeld->CellY(cell) : -1;
        if (cx >= 0 && cy >= 0) {
            // The unit leaves its cell first, so that the wreck takes that very cell.
            if (FIELD_OBJ* occupant = unit->GetFieldObject()) gamefeld->RemoveObject(occupant);
            ITEM_BASE* wreck = CreateRemains(type->wreckItem, unit->GetOwner(), cx, cy);
            if (wreck && unit->TestFlag2() && view) {
                if (ITEM_OBJECT* wreckView = wreck->GetView()) {
                    wreckView->SetDirection(view->GetDirection());
                    wreckView->UpdatePicture(GlobalData->itemLib, 0);
                }
                struct {
                    int16_t effect;
                    int32_t rise;
                    uint32_t ms;
                } const fires[2] = {{WRECK_FIRE_EFFECT, 0, WRECK_FIRE_MS}, {WRECK_SMOKE_EFFECT, WRECK_SMOKE_RISE, WRECK_SMOKE_MS}};
                for (const auto& f : fires) {
                    const EFFECT_ENTRY* row = GetEffectDesc(f.effect);
                    TIMED_ANIM* anim = KNEW TIMED_ANIM(GlobalData->animSystem, EFFECT_LAYER, animLib, vx, vy - f.rise,
                                                       row->first, row->last, row->delay, 0);
                    if (!anim) continue;
                    if (!anim->GetVOD()) {
                        anim->Delete();
                        continue;
                    }
                    anim->StartTimer(f.ms);
                    JoinObjects(anim);
                }
            }
        }
    }

    TriggerMissionEvent(unit->GetEvent(), 1);
    if (view) ForgetObject(view);
    DropOpportunityFireTarget(unit);

    SK_PLAYER* former = unit->GetOwner();
    // The opponent forgets every aim by or at the unit before the unit is gone.
    if (computer) computer->RemoveAimsOfUnit(unit);
    if (unit->GetAction()) unit->GetAction()->UnloadAllItems(unit);
    RemoveUnit(gamefeld, unit, ObjCtrl(), 1);
    CheckPlayerLost(former);
    PlayMessageSound(MSG_DESTROYED);
}

void ONGAME::DestroyItem(ITEM_BASE* item, int16_t silent, int16_t runEvent)
{
    if (!item) return;
    const ITEMINFO_ENTRY* type = item->GetInfo();
    ITEM_OBJECT* view = item->GetView();
    if (!silent && type && view) SpawnExplosion(view->GetX(), view->GetY(), &type->explosion);

    const int32_t cell = item->GetFieldCell();
    if (type && type->remains != 0 && gamefeld && cell >= 0) {
        const int16_t cx = gamefeld->CellX(cell);
        const int16_t cy = gamefeld->CellY(cell);
        if (FIELD_OBJ* occupant = item->GetFieldObject()) gamefeld->RemoveObject(occupant);
        CreateRemains(type->remains, item->GetOwner(), cx, cy);
    }

    if (runEvent) TriggerMissionEvent(item->GetEvent(), 1);
    if (view) ForgetObject(view);
    RemoveItem(gamefeld, item, ObjCtrl(), 0);
    if (!silent) PlayMessageSound(MSG_DESTROYED);
}

void ONGAME::ForgetRemovedItem(GAME_OBJ* object)
{
    ONGAME* screen = GlobalData ? GlobalData->ongame : nullptr;
    if (!screen || !object || object->GetKind() != GAME_OBJ::KIND_ITEM) return;
    ITEM_BASE* item = static_cast<ITEM_BASE*>(object);
    if (screen->select && screen->select->GetPanelParam() == item) screen->select->SetPanelParam(nullptr);
    if (ITEM_OBJECT* view = item->GetView()) screen->ForgetObject(view);
}

void ONGAME::ForgetObject(OBJ_BASE* view)
{
    if (!view) return;
    if (select && select->GetSelectedObject() == view) select->Select(nullptr);
    int32_t cell = -1;
    if (GAME_OBJ* object = view->game_obj) {
        if (object->GetKind() == GAME_OBJ::KIND_UNIT) cell = static_cast<UNIT*>(object)->GetCell();
        else if (object->GetKind() == GAME_OBJ::KIND_ITEM) cell = static_cast<ITEM_BASE*>(object)->GetFieldCell();
    }
    if (cell < 0) cell = PixelToCell(view->GetX(), view->GetY());
    RemoveActionMarkersAt(cell);
}
