/*
 * Checked lookups into the type tables: each tests the index against its table's range and returns
 * the entry's address, or null; unit type 0 and weapon row 0 fail, item type 0 passes.
 */
#include "unittype.h"

namespace {
[[maybe_unused]] const char* const kModuleTag = "UNITTYPE";
}

const UNITINFO_ENTRY* UNITINFO_Get(int32_t type)
{
    if (type < 1 || type >= UNIT_TYPES)
        return nullptr;
    return &UNITINFO_TABLE[type];
}

const WEAPONINFO_ENTRY* WEAPONINFO_Get(int32_t row)
{
    if (row < 1 || row >= WEAPON_ROWS)
        return nullptr;
    return &WEAPONINFO_TABLE[row];
}

const ITEMINFO_ENTRY* ITEMINFO_Get(int32_t type)
{
    if (type < 0 || type >= ITEM_TYPES)
        return nullptr;
    return &ITEMINFO_TABLE[type];
}
