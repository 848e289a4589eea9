// A unit's combat part restored from a saved state record and then hit with a hit record from
// another station: byte 0 picks the unit type, byte 1 the attacker's weapon row and the distance,
// then 84 bytes of state record and 56 bytes of hit record (missing bytes are 0).
#include <cstdint>
#include <cstring>
#include <memory>

#include "action.h"
#include "blmem.h"
#include "fuzzsupport.h"
#include "hit.h"
#include "unittype.h"

namespace {

class Item : public CARRIED_ITEM {
public:
    explicit Item(int16_t type) : m_type(type), m_info(ITEMINFO_Get(type))
    {
        if (m_info->itemClass == ITEMCLASS_WEAPON)
            if (const WEAPONINFO_ENTRY* row = WEAPONINFO_Get(m_info->weapon))
                m_weapon = std::make_unique<WEAPON>(row);
    }
    int16_t GetType() override { return m_type; }
    int16_t IsCarriable() override { return (m_info->flags & ITEMTYPE_CARRIABLE) ? 1 : 0; }
    uint32_t GetKindBit() override { return m_info->kindBit; }
    uint32_t GetTag() override { return static_cast<uint32_t>(m_type); }
    WEAPON* GetWeapon() override { return m_weapon.get(); }
    void Equip(UNIT*, int16_t, int16_t) override {}

private:
    int16_t m_type;
    const ITEMINFO_ENTRY* m_info;
    std::unique_ptr<WEAPON> m_weapon;
};

// Tags 28 to 31 are weapon items, 5 and 7 equipment, 60 a class-0 item without a weapon.
class Finder : public CARRIED_ITEM_FINDER {
public:
    CARRIED_ITEM* FindItemByTag(uint32_t tag) override
    {
        for (Item& item : m_items)
            if (item.GetTag() == tag)
                return &item;
        return nullptr;
    }

private:
    Item m_items[7] = {Item(28), Item(29), Item(30), Item(31), Item(5), Item(7), Item(60)};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::Init();
    uint8_t input[2 + ACTION_STATE_SIZE + 56] = {};
    std::memcpy(input, data, size < sizeof input ? size : sizeof input);

    const UNITINFO_ENTRY* info = UNITINFO_Get(1 + input[0] % 33);
    static Finder finder;
    ACTION action(&info->move, &info->action);
    if (!action.IsInitialised())
        return 0;
    action.RestoreState(input + 2, &finder);

    HIT_RECORD hit;
    for (int k = 0; k < DAMAGE_CATEGORIES; ++k) {
        hit.power[k] = static_cast<int32_t>(BL_GetLong(input + 2 + ACTION_STATE_SIZE + 4 * k, 1));
        hit.hit_percent[k] = static_cast<int32_t>(BL_GetLong(input + 2 + ACTION_STATE_SIZE + 28 + 4 * k, 1));
    }
    WEAPON attacker(WEAPONINFO_Get(1 + input[1] % 13));
    action.ClearDamageLevels();
    action.ApplyDamage(&attacker, &hit);
    action.SpawnDamageEffects(&attacker, nullptr, 100, 100, input[1] & 1);
    for (int16_t k = 0; k < ACTION_KINDS; ++k)
        action.GetActionPoints(k);
    action.GetMoveRange();
    action.GetWeaponMaxRange();
    action.IsOutOfAction();
    action.AddExperience(static_cast<int32_t>(BL_GetLong(input + 2 + 0x1c, 1)));
    action.RollHits(action.GetWeapon(), static_cast<int16_t>(input[1] >> 4), &hit);
    action.ApplyDamage(action.GetWeapon(), &hit);
    action.StartTurn();
    uint8_t saved[ACTION_STATE_SIZE];
    action.SaveState(saved);
    action.UnloadAllItems(nullptr);
    return 0;
}
