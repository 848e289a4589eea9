/*
 * Turns campaign and mission state into fixed-layout byte images, writes them behind a file
 * header, and checks a loaded file before anything uses it. A campaign save is the header plus the
 * in-game store: player 0's deployed and reserve units, stocked items and the campaign's places,
 * all built in the global store buffer. A mission save is the header plus a block holding a copy
 * of the store, every player's units, all items, the player records, the mission header, the aims
 * and the diplomacy table. Loading reads the whole file and runs the structural check (counts,
 * records, tags, players). It then runs the game-data check (campaign and missions exist and
 * match) before keeping the buffer in loadedGame, which the getters and SAVEGAME_SplitMission read
 * in place.
 */
#include "savegame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "aims.h"
#include "blfile.h"
#include "blmem.h"
#include "file.h"
#include "globdata.h"
#include "item.h"
#include "itemctrl.h"
#include "lebytes.h"
#include "logsys.h"
#include "pfile.h"
#include "skplayer.h"
#include "unit.h"
#include "unitlist.h"

// Every save starts with these bytes, including the terminating zero; LoadGame and SAVEGAME_Check
// compare all of them.
const char SAVEGAME_Magic[] = "Kelvoxa SkarTolverns saved game V1.1";

using namespace le;

namespace {
constexpr size_t kMaxRecords = SAVED_MAX_RECORDS;
constexpr size_t kUnitRecord = UNIT_SAVE_RECORD_SIZE;
constexpr size_t kItemRecord = ITEM_SAVE_RECORD_SIZE;
}  // namespace

namespace {
[[maybe_unused]] const char* const kModuleTag = "SAVEGAME";

// Each area of the store and of the block must end exactly where the next one begins, so changing
// a record size or count without updating the layout fails to compile.
static_assert(STORE_SIZE == uint32_t{INGAME_STORE_SIZE}, "in-game store size");
static_assert(SAVEGAME_CAMPAIGN_FILE_SIZE == 93080 && SAVEGAME_MISSION_FILE_SIZE == 771832, "saved-game sizes");
static_assert(STORE_OFS_DEPLOYED + kMaxRecords * kUnitRecord == STORE_OFS_RESERVE_COUNT, "store");
static_assert(STORE_OFS_LOCATIONS + STORE_MAX_LOCATIONS * LOCATION_RECORD_SIZE == STORE_SIZE, "store");
static_assert(BLOCK_OFS_DEPLOYED + SZENARIO_PLAYERS * BLOCK_PLAYER_UNITS == BLOCK_OFS_RESERVE_COUNTS, "block");
static_assert(BLOCK_OFS_HEADER + MISSION_HEADER_SIZE == BLOCK_OFS_AIMS, "block");
static_assert(BLOCK_OFS_AIMS + AIM_SAVE_RECORD_SIZE == BLOCK_OFS_DIPLOMACY, "block");
static_assert(BLOCK_OFS_DIPLOMACY + BLOCK_DIPLOMACY_SIZE == BLOCK_SIZE, "block");

const size_t kMagicBytes = sizeof SAVEGAME_Magic;   // the text and its zero
// Upper bound for the size word at the start of the diplomacy area.
const int16_t kDiplomacyMax = 8;

uint8_t* StoreBytes(INGAME_STORE* store) { return reinterpret_cast<uint8_t*>(store); }

// A player's units of one kind (deployed or reserve) as unit save records at `records`, at most
// 256; the count goes to `count`. With renumber the deployed units get start slots 0, 1, ...
void WriteUnits(SK_PLAYER* player, int16_t deployed, int16_t renumber, uint8_t* count, uint8_t* records)
{
    // The whole area is zeroed first, so the slots past the count are zero in the file.
    std::memset(records, 0, kMaxRecords * kUnitRecord);
    uint16_t n = 0;
    UNIT_LIST* list = player ? player->GetUnitList() : nullptr;
    if (list) {
        for (UNIT* unit = list->FirstUnit(); unit; unit = list->NextUnit(unit)) {
            // Both sides are reduced to true or false, so any nonzero IsDeployed matches deployed
            // = 1.
            if ((unit->IsDeployed() != 0) != (deployed != 0)) continue;
            if (n >= SAVED_MAX_RECORDS) {
                LOG_Write(nullptr, LOG_WARNING, "Saved game: more than %u units of player %u, the rest is not kept.",
                          unsigned(SAVED_MAX_RECORDS), unsigned(player->GetIndex()));
                break;
            }
            // Set before Save, so the number equals the record's position: three deployed units
            // get 0, 1 and 2 and a count of 3. A failed Save does not advance n, so the next unit
            // takes both that number and that record.
            if (renumber) unit->SetStartSlot(static_cast<int16_t>(n));
            if (unit->Save(records + size_t(n) * UNIT_SAVE_RECORD_SIZE, UNIT_SAVE_RECORD_SIZE) == 0) ++n;
        }
    }
    PutU16(count, n);
}

// The items of the item control in its order: all of them (stockOnly 0) or those of the owner
// (every owner with null) that are in stock.
void WriteItems(ITEM_CTRL* ctrl, SK_PLAYER* owner, int16_t stockOnly, uint8_t* count, uint8_t* records)
{
    std::memset(records, 0, kMaxRecords * kItemRecord);
    uint16_t n = 0;
    PTRARY* items = ctrl ? ctrl->GetItems() : nullptr;
    const int32_t capacity = items ? items->GetCapacity() : 0;
    // Walks every slot up to the array's capacity and skips empty ones, so records follow slot
    // order.
    for (int32_t i = 0; i < capacity; ++i) {
        ITEM_BASE* item = static_cast<ITEM_BASE*>(items->GetAt(i));
        if (!item) continue;
        // With stockOnly 0, owner is ignored and every item is kept. With stockOnly 1, only
        // stocked items pass, and of those only the owner's unless owner is null.
        if (stockOnly && ((owner && item->GetOwner() != owner) || !item->IsInStock())) continue;
        if (n >= SAVED_MAX_RECORDS) {
            LOG_Write(nullptr, LOG_WARNING, "Saved game: more than %u items, the rest is not kept.",
                      unsigned(SAVED_MAX_RECORDS));
            break;
        }
        ITEM_SAVE_RECORD record;
        item->WriteItemSaveData(&record);
        ItemSaveRecordWrite(record, records + size_t(n) * ITEM_SAVE_RECORD_SIZE, ITEM_SAVE_RECORD_SIZE);
        ++n;
    }
    PutU16(count, n);
}

void FillHeader(uint8_t* header, uint16_t ingame, int16_t mission, int16_t campaign, int16_t turns)
{
    // Zeroed first, so the bytes after the magic and between the fields are 0.
    std::memset(header, 0, SAVEGAME_HEADER_SIZE);
    std::memcpy(header, SAVEGAME_Magic, kMagicBytes);
    PutU16(header + SAVEGAME_OFS_INGAME, ingame);
    PutI16(header + SAVEGAME_OFS_MISSION, mission);
    PutI16(header + SAVEGAME_OFS_CAMPAIGN, campaign);
    PutI16(header + SAVEGAME_OFS_TURNS, turns);
}

// The file is written under a temporary name in the target's directory, pushed to the device and
// only then renamed over the target, so that a failed save leaves the previous one intact.
int16_t WriteSaveFile(const char* path, const uint8_t* header, const uint8_t* body, uint32_t bodySize)
{
    if (!path || !*path) return -1;
    const std::string temp = std::string(path) + ".tmp";
    const int16_t handle = BL_OpenFile(temp.c_str(), BL_MODE_CREATE);
    if (handle < 0) return -1;
    // The && chain stops at the first failed write. The handle is closed in every case, and a
    // failed close also counts as a failure.
    bool ok = BL_WriteFile(handle, header, SAVEGAME_HEADER_SIZE) == 0 && BL_WriteFile(handle, body, bodySize) == 0 &&
              BL_FlushFile(handle) == 0;
    if (BL_CloseFile(handle) != 0) ok = false;
    if (ok && plat::RenameFile(temp.c_str(), path) == 0) return 0;
    // Any failure removes the temporary file.
    plat::RemoveFile(temp.c_str());
    return -1;
}

// The limit itself is allowed: a count equal to the limit passes.
bool CountOver(const uint8_t* p, uint16_t limit) { return U16(p) > limit; }

// Logs the reason and returns -1, so checks can return its result directly.
int16_t Refuse(const char* what)
{
    LOG_Write(nullptr, LOG_ERROR, "GLOBALDATA_BASE::LoadGame : Damaged saved game, %s.", what);
    return -1;
}

// Every record a restore would make something from: the count's first records of each list.
bool UnitsValid(const uint8_t* records, uint16_t count)
{
    // Only the first count records are checked; the zeroed slots after them are not.
    for (uint16_t i = 0; i < count; ++i)
        if (!SavedUnitRecordValid(records + size_t(i) * kUnitRecord, kUnitRecord)) return false;
    return true;
}

bool ItemsValid(const uint8_t* records, uint16_t count)
{
    for (uint16_t i = 0; i < count; ++i)
        if (!SavedItemRecordValid(records + size_t(i) * kItemRecord, kItemRecord)) return false;
    return true;
}

int16_t CheckStore(const uint8_t* store)
{
    // Counts are checked before any record loop uses them, so the loops stay inside the fixed
    // record areas.
    if (CountOver(store + STORE_OFS_ITEM_COUNT, SAVED_MAX_RECORDS) ||
        CountOver(store + STORE_OFS_DEPLOYED_COUNT, SAVED_MAX_RECORDS) ||
        CountOver(store + STORE_OFS_RESERVE_COUNT, SAVED_MAX_RECORDS))
        return Refuse("store count");
    if (CountOver(store + STORE_OFS_LOCATION_COUNT, STORE_MAX_LOCATIONS)) return Refuse("location count");
    if (!ItemsValid(store + STORE_OFS_ITEMS, U16(store + STORE_OFS_ITEM_COUNT))) return Refuse("store item");
    if (!UnitsValid(store + STORE_OFS_DEPLOYED, U16(store + STORE_OFS_DEPLOYED_COUNT)) ||
        !UnitsValid(store + STORE_OFS_RESERVE, U16(store + STORE_OFS_RESERVE_COUNT)))
        return Refuse("store unit");
    const uint16_t locations = U16(store + STORE_OFS_LOCATION_COUNT);
    for (uint16_t i = 0; i < locations; ++i) {
        LOCATION_RECORD record;
        // A place must both read and pass LocationRecordValid.
        if (LocationRecordRead(&record, store + STORE_OFS_LOCATIONS + size_t(i) * LOCATION_RECORD_SIZE,
                               LOCATION_RECORD_SIZE) != 0 ||
            !LocationRecordValid(record))
            return Refuse("location");
    }
    return 0;
}

// The player records a single-station game writes for its mission (network games are not saved):
// its set-up makes every slot but 0 and 7 the computer's and marks each player with units in the
// mission header, and player 0 with a group from the store, as taking part; only a defeat takes
// that mark back, and only player 0 can lose, which ends the mission.
bool PlayersValid(const uint8_t* block, const MISSION_HEADER& header)
{
    const bool group = U16(block + BLOCK_OFS_STORE + STORE_OFS_DEPLOYED_COUNT) > 0;
    for (int16_t i = 0; i < SKPLAYER_SLOTS; ++i) {
        // A negative result means the record could not be read.
        const int64_t flags = SKPLAYER_RecordFlags(block + BLOCK_OFS_PLAYERS + size_t(i) * SKPLAYER_RECORD_SIZE,
                                                   SKPLAYER_RECORD_SIZE);
        if (flags < 0 || (flags & SKPLAYER_LOST)) return false;
        // The computer flag must match what the slot is by its number.
        if (((flags & SKPLAYER_COMPUTER) != 0) != SKPLAYER_IsComputerSlot(i)) return false;
        // Player 0 also counts as having units when the store holds a deployed group.
        const bool hasUnits = header.unitCount[i] > 0 || (i == 0 && group);
        if (hasUnits && !(flags & SKPLAYER_ACTIVE)) return false;
    }
    return true;
}

bool Unique(std::vector<uint32_t> tags)
{
    // Sorting the copy puts equal tags side by side: {7, 3, 7} becomes {3, 7, 7}, and
    // adjacent_find finds the pair.
    std::sort(tags.begin(), tags.end());
    return std::adjacent_find(tags.begin(), tags.end()) == tags.end();
}

// Orders find units and items by tag: no two units of the battlefield, and no two items, share one.
bool TagsUnique(const uint8_t* block)
{
    std::vector<uint32_t> units;
    for (uint32_t i = 0; i < SZENARIO_PLAYERS; ++i) {
        const std::pair<uint32_t, uint32_t> lists[] = {{BLOCK_OFS_DEPLOYED_COUNTS, BLOCK_OFS_DEPLOYED},
                                                       {BLOCK_OFS_RESERVE_COUNTS, BLOCK_OFS_RESERVE}};
        for (const auto& [countAt, recordsAt] : lists) {
            // Counts are 16-bit, one per player, so player i's count sits 2 * i bytes in.
            const uint16_t count = U16(block + countAt + 2 * i);
            for (uint16_t n = 0; n < count; ++n) {
                MISSION_UNIT_RECORD record;
                // Player i's area starts i * BLOCK_PLAYER_UNITS in, and record n sits n unit
                // records after that. CheckMissionBlock has already capped each count, so the
                // reads stay inside that area.
                MissionUnitRecordRead(&record, block + recordsAt + i * BLOCK_PLAYER_UNITS + size_t(n) * kUnitRecord,
                                      kUnitRecord);
                units.push_back(record.tag);
            }
        }
    }
    std::vector<uint32_t> items;
    const uint16_t count = U16(block + BLOCK_OFS_ITEM_COUNT);
    for (uint16_t n = 0; n < count; ++n) {
        ITEM_SAVE_RECORD record;
        // An item record that does not read makes the whole check fail.
        if (ItemSaveRecordRead(&record, block + BLOCK_OFS_ITEMS + size_t(n) * kItemRecord, kItemRecord) != 0)
            return false;
        items.push_back(record.tag);
    }
    return Unique(std::move(units)) && Unique(std::move(items));
}

// The battlefield part of a mission save: the mission header as a mission restore reads it, every
// player's units and every item with their tags, the player records, the diplomacy table's size.
int16_t CheckMissionBlock(const uint8_t* block)
{
    // Kept on the heap and deleted before any refusal, so no path leaks it.
    MISSION_HEADER* header = KNEW MISSION_HEADER;
    if (!header) return Refuse("no memory for the mission header");
    const int16_t read = MissionHeaderRead(header, block + BLOCK_OFS_HEADER, MISSION_HEADER_SIZE);
    // PlayersValid needs the header, so it runs now. Its result is reported only after the counts,
    // records and tags, whose errors come first in the log.
    const bool players = read == 0 && PlayersValid(block, *header);
    delete header;
    if (read != 0) return Refuse("mission header");
    if (CountOver(block + BLOCK_OFS_ITEM_COUNT, SAVED_MAX_RECORDS)) return Refuse("item count");
    if (!ItemsValid(block + BLOCK_OFS_ITEMS, U16(block + BLOCK_OFS_ITEM_COUNT))) return Refuse("item");
    for (uint32_t i = 0; i < SZENARIO_PLAYERS; ++i) {
        const uint8_t* deployedCount = block + BLOCK_OFS_DEPLOYED_COUNTS + 2 * i;
        const uint8_t* reserveCount = block + BLOCK_OFS_RESERVE_COUNTS + 2 * i;
        if (CountOver(deployedCount, SAVED_MAX_RECORDS) || CountOver(reserveCount, SAVED_MAX_RECORDS))
            return Refuse("unit count");
        if (!UnitsValid(block + BLOCK_OFS_DEPLOYED + i * BLOCK_PLAYER_UNITS, U16(deployedCount)) ||
            !UnitsValid(block + BLOCK_OFS_RESERVE + i * BLOCK_PLAYER_UNITS, U16(reserveCount)))
            return Refuse("unit");
    }
    // Runs after every count has been capped, which TagsUnique relies on to stay inside the block.
    if (!TagsUnique(block)) return Refuse("tag used twice");
    if (!players) return Refuse("player");
    // Read as signed, so 0 and negative sizes are refused along with anything above 8.
    const int16_t n = I16(block + BLOCK_OFS_DIPLOMACY);
    if (n < 1 || n > kDiplomacyMax) return Refuse("diplomacy size");
    return 0;
}

// The mission's file header as the game would save it, compared with a saved one outside the aims
// (their states change as the mission is played; nothing else of the header does).
bool SameMission(const MISSION_HEADER& loaded, const uint8_t* saved)
{
    std::vector<uint8_t> bytes(MISSION_HEADER_SIZE);
    // The loaded header is written out again so that both sides are compared in save form.
    if (MissionHeaderWrite(loaded, bytes.data(), bytes.size()) != 0) return false;
    // The aims span from MISSION_OFS_AIMS up to aimsEnd is skipped. The bytes before it, and from
    // aimsEnd to the header's end, must match the rewritten header exactly.
    const size_t aimsEnd = size_t{MISSION_OFS_AIMS} + size_t{AIM_BLOCK_SIZE};
    return std::memcmp(bytes.data(), saved, MISSION_OFS_AIMS) == 0 &&
           std::memcmp(bytes.data() + aimsEnd, saved + aimsEnd, MISSION_HEADER_SIZE - aimsEnd) == 0;
}

int16_t CheckGameData(const uint8_t* file, SZENARIO_BASE* data)
{
    // Loading the campaign by its saved number is what proves that it exists.
    if (data->LoadSzenario(I16(file + SAVEGAME_OFS_CAMPAIGN)) != 0) return Refuse("campaign not found");
    const uint8_t* store = file + SAVEGAME_HEADER_SIZE;
    const uint16_t locations = U16(store + STORE_OFS_LOCATION_COUNT);
    for (uint16_t i = 0; i < locations; ++i) {
        // CheckStore has already read and validated these records, so the read result is not
        // checked again.
        LOCATION_RECORD record;
        LocationRecordRead(&record, store + STORE_OFS_LOCATIONS + size_t(i) * LOCATION_RECORD_SIZE,
                           LOCATION_RECORD_SIZE);
        if (data->LoadMission(record.mission) != 0) return Refuse("a place's mission not found");
    }
    // A campaign save ends here; a mission save also needs its mission and a matching header.
    if (U16(file + SAVEGAME_OFS_INGAME) != 1) return 0;
    if (data->LoadMission(I16(file + SAVEGAME_OFS_MISSION)) != 0) return Refuse("mission not found");
    // The mission header sits at BLOCK_OFS_HEADER of the block that follows the file header.
    if (!SameMission(*data->GetMissionHeader(), store + BLOCK_OFS_HEADER))
        return Refuse("mission header of another mission");
    return 0;
}
}  // namespace

int16_t SAVEGAME_CheckData(const uint8_t* file, size_t size)
{
    // The structural check runs first, so the game data is consulted only for a well-formed file;
    // the campaign object is deleted on every path.
    if (SAVEGAME_Check(file, size) != 0) return -1;
    SZENARIO_BASE* data = KNEW SZENARIO_BASE;
    if (!data) return Refuse("no memory for the campaign");
    const int16_t result = CheckGameData(file, data);
    delete data;
    return result;
}

// ---- checking and splitting a loaded file ------------------------------------------------------

int16_t SAVEGAME_Check(const uint8_t* file, size_t size)
{
    if (!file || size < SAVEGAME_HEADER_SIZE || std::memcmp(file, SAVEGAME_Magic, kMagicBytes) != 0)
        return Refuse("no header");
    const uint16_t ingame = U16(file + SAVEGAME_OFS_INGAME);
    // Kind 0 is a campaign save and 1 a mission save; anything else is refused.
    if (ingame > 1) return Refuse("unknown kind");
    // Each kind has one exact size, so every fixed offset read later lies inside the file.
    if (size != (ingame ? SAVEGAME_MISSION_FILE_SIZE : SAVEGAME_CAMPAIGN_FILE_SIZE)) return Refuse("wrong size");
    if (U16(file + SAVEGAME_OFS_MISSION) > SAVEGAME_MAX_NUMBER || U16(file + SAVEGAME_OFS_CAMPAIGN) > SAVEGAME_MAX_NUMBER)
        return Refuse("mission or campaign number");
    const uint8_t* body = file + SAVEGAME_HEADER_SIZE;
    // The store is checked for both kinds; only a mission save has a block to check as well.
    if (CheckStore(body) != 0) return -1;
    return ingame ? CheckMissionBlock(body) : 0;
}

int16_t SAVEGAME_SplitMission(const uint8_t* file, size_t size, SAVED_ONGAME* out)
{
    // The full structural check runs again here, but not the game-data check.
    if (!out || !file || size != SAVEGAME_MISSION_FILE_SIZE || SAVEGAME_Check(file, size) != 0 ||
        U16(file + SAVEGAME_OFS_INGAME) != 1)
        return -1;
    const uint8_t* block = file + SAVEGAME_HEADER_SIZE;
    *out = SAVED_ONGAME{};
    out->mission = I16(file + SAVEGAME_OFS_MISSION);
    out->campaign = I16(file + SAVEGAME_OFS_CAMPAIGN);
    out->turns = I16(file + SAVEGAME_OFS_TURNS);
    // Every pointer points into `file`, so the caller must keep that buffer alive while `out` is
    // in use.
    out->missionHeader = block + BLOCK_OFS_HEADER;
    out->missionHeaderSize = MISSION_HEADER_SIZE;
    out->players = block + BLOCK_OFS_PLAYERS;
    out->playersSize = size_t{SZENARIO_PLAYERS} * SKPLAYER_RECORD_SIZE;
    for (uint32_t i = 0; i < SZENARIO_PLAYERS; ++i) {
        // Each unit list is a view of its player's area, with the area's size and the saved count.
        out->deployed[i] = {block + BLOCK_OFS_DEPLOYED + i * BLOCK_PLAYER_UNITS, BLOCK_PLAYER_UNITS,
                            I16(block + BLOCK_OFS_DEPLOYED_COUNTS + 2 * i)};
        out->reserve[i] = {block + BLOCK_OFS_RESERVE + i * BLOCK_PLAYER_UNITS, BLOCK_PLAYER_UNITS,
                           I16(block + BLOCK_OFS_RESERVE_COUNTS + 2 * i)};
    }
    // The items view covers the whole item area, not just the counted records.
    out->items = {block + BLOCK_OFS_ITEMS, kMaxRecords * kItemRecord, I16(block + BLOCK_OFS_ITEM_COUNT)};
    out->aims = block + BLOCK_OFS_AIMS;
    out->aimsSize = AIM_SAVE_RECORD_SIZE;
    out->diplomacy = block + BLOCK_OFS_DIPLOMACY;
    out->diplomacySize = BLOCK_DIPLOMACY_SIZE;
    out->store = block + BLOCK_OFS_STORE;
    out->storeSize = STORE_SIZE;
    return 0;
}

// ---- the in-game store ------------------------------------------------------------------------

void GLOBALDATA_BASE::StoreObjects(SK_PLAYER* player, uint8_t* target)
{
    if (!target) return;
    // Only stocked items are written, and only the player's own unless player is null.
    WriteItems(itemCtrl, player, 1, target + STORE_OFS_ITEM_COUNT, target + STORE_OFS_ITEMS);
}

void GLOBALDATA_BASE::StoreUnitsOnMap(SK_PLAYER* player, uint8_t* target)
{
    if (!target) return;
    // Deployed units are renumbered from 0 in save order.
    WriteUnits(player, 1, 1, target + STORE_OFS_DEPLOYED_COUNT, target + STORE_OFS_DEPLOYED);
}

void GLOBALDATA_BASE::StoreUnitsInReserve(SK_PLAYER* player, uint8_t* target)
{
    if (!target) return;
    // Reserve units keep their start slots.
    WriteUnits(player, 0, 0, target + STORE_OFS_RESERVE_COUNT, target + STORE_OFS_RESERVE);
}

void GLOBALDATA_BASE::StoreScenarioBlock(const void* locations, uint16_t count, uint8_t* target)
{
    if (!target) return;
    const LOCATION_RECORD* records = static_cast<const LOCATION_RECORD*>(locations);
    // More than STORE_MAX_LOCATIONS places are cut down to that many.
    if (count > STORE_MAX_LOCATIONS) count = STORE_MAX_LOCATIONS;
    std::memset(target + STORE_OFS_LOCATIONS, 0, STORE_MAX_LOCATIONS * LOCATION_RECORD_SIZE);
    // Without records the count is 0 and the zeroed area is left as it is.
    PutU16(target + STORE_OFS_LOCATION_COUNT, records ? count : 0);
    if (!records) return;
    for (uint32_t i = 0; i < STORE_MAX_LOCATIONS; ++i)
        LocationRecordWrite(records[i], target + STORE_OFS_LOCATIONS + i * LOCATION_RECORD_SIZE, LOCATION_RECORD_SIZE);
}

void GLOBALDATA_BASE::RestoreScenarioBlock(const uint8_t* source)
{
    SZENARIO_HEADER* header = szenario ? szenario->GetSzenarioHeader() : nullptr;
    if (!source || !header) return;
    // The count is capped as on storing. Each slot that reads is copied into the scenario header,
    // and a slot that fails to read keeps the header's old entry.
    uint16_t count = U16(source + STORE_OFS_LOCATION_COUNT);
    if (count > STORE_MAX_LOCATIONS) count = STORE_MAX_LOCATIONS;
    for (uint32_t i = 0; i < STORE_MAX_LOCATIONS; ++i) {
        LOCATION_RECORD record;
        if (LocationRecordRead(&record, source + STORE_OFS_LOCATIONS + i * LOCATION_RECORD_SIZE,
                               LOCATION_RECORD_SIZE) == 0)
            header->locations[i] = record;
    }
    header->locationCount = count;
}

void GLOBALDATA_BASE::CreateIngameStore()
{
    // Refreshes player 0's deployed and reserve units and the places, but not the items, which
    // StoreObjectsAndUnits writes.
    uint8_t* target = StoreBytes(store);
    if (!target) return;
    SK_PLAYER* first = playerCtrl ? playerCtrl->GetPlayer(0) : nullptr;
    StoreUnitsOnMap(first, target);
    StoreUnitsInReserve(first, target);
    if (SZENARIO_HEADER* header = szenario ? szenario->GetSzenarioHeader() : nullptr)
        StoreScenarioBlock(header->locations, header->locationCount, target);
}

void GLOBALDATA_BASE::StoreObjectsAndUnits()
{
    uint8_t* target = StoreBytes(store);
    if (!target) return;
    SK_PLAYER* first = playerCtrl ? playerCtrl->GetPlayer(0) : nullptr;
    // Writes items and deployed units only; reserve units and places stay as the store had them.
    StoreObjects(first, target);
    StoreUnitsOnMap(first, target);
}

// ---- the mission-save block --------------------------------------------------------------------

void GLOBALDATA_BASE::SaveObjects(uint8_t* block)
{
    if (!block) return;
    // Every item of the control is written, whoever owns it and wherever it is.
    WriteItems(itemCtrl, nullptr, 0, block + BLOCK_OFS_ITEM_COUNT, block + BLOCK_OFS_ITEMS);
}

void GLOBALDATA_BASE::SaveUnitsOnMap(SK_PLAYER* player, uint8_t* block)
{
    // A player whose index lies outside the block's player slots is skipped.
    if (!block || !player || player->GetIndex() >= SZENARIO_PLAYERS) return;
    const uint32_t slot = player->GetIndex();
    WriteUnits(player, 1, 0, block + BLOCK_OFS_DEPLOYED_COUNTS + 2 * slot,
               block + BLOCK_OFS_DEPLOYED + slot * BLOCK_PLAYER_UNITS);
}

void GLOBALDATA_BASE::SaveUnitsInReserve(SK_PLAYER* player, uint8_t* block)
{
    if (!block || !player || player->GetIndex() >= SZENARIO_PLAYERS) return;
    const uint32_t slot = player->GetIndex();
    WriteUnits(player, 0, 0, block + BLOCK_OFS_RESERVE_COUNTS + 2 * slot,
               block + BLOCK_OFS_RESERVE + slot * BLOCK_PLAYER_UNITS);
}

void GLOBALDATA_BASE::SavePlayers(uint8_t* block, int16_t write)
{
    if (!block || !playerCtrl) return;
    for (int16_t i = 0; i < int16_t(SZENARIO_PLAYERS); ++i) {
        SK_PLAYER* player = playerCtrl->GetPlayer(i);
        if (!player) continue;
        uint8_t* record = block + BLOCK_OFS_PLAYERS + size_t(i) * SKPLAYER_RECORD_SIZE;
        // A nonzero `write` saves the players into the block; 0 restores them from it.
        if (write) player->SaveState(record, SKPLAYER_RECORD_SIZE);
        else player->RestoreState(record, SKPLAYER_RECORD_SIZE);
    }
}

// ---- saving and loading -----------------------------------------------------------------------

int16_t GLOBALDATA_BASE::SaveCampaign(const char* path)
{
    // The store is rebuilt first so the file holds the current state; without a store nothing is
    // written.
    CreateIngameStore();
    if (!store) return -1;
    uint8_t header[SAVEGAME_HEADER_SIZE];
    // Kind 0 and a turns field of 0 mark a campaign save.
    FillHeader(header, 0, mission, campaignMap, 0);
    return WriteSaveFile(path, header, StoreBytes(store), STORE_SIZE);
}

int16_t GLOBALDATA_BASE::SaveGame(const char* path, REACHEVENT* aims)
{
    if (!playerCtrl) return -1;
    uint8_t* block = static_cast<uint8_t*>(BL_GETMEM(BLOCK_SIZE));
    if (!block) return -1;
    // Zeroed so that players, lists and parts with nothing to write are all zero in the file.
    std::memset(block, 0, BLOCK_SIZE);
    // The current store travels inside the mission save.
    if (store) std::memcpy(block + BLOCK_OFS_STORE, store, STORE_SIZE);
    SaveObjects(block);
    for (int16_t i = 0; i < int16_t(SZENARIO_PLAYERS); ++i) {
        SK_PLAYER* player = playerCtrl->GetPlayer(i);
        if (!player) continue;
        SaveUnitsInReserve(player, block);
        SaveUnitsOnMap(player, block);
    }
    SavePlayers(block, 1);
    if (MISSION_HEADER* header = szenario ? szenario->GetMissionHeader() : nullptr)
        MissionHeaderWrite(*header, block + BLOCK_OFS_HEADER, MISSION_HEADER_SIZE);
    // Aims and diplomacy are written only when present; otherwise their areas stay zero.
    if (aims) aims->GetSaveData(block + BLOCK_OFS_AIMS, AIM_SAVE_RECORD_SIZE);
    if (diplomacy) diplomacy->Save(block + BLOCK_OFS_DIPLOMACY, BLOCK_DIPLOMACY_SIZE);

    uint8_t header[SAVEGAME_HEADER_SIZE];
    // The current player's index goes into the turns field.
    FillHeader(header, 1, mission, campaignMap, playerCtrl->GetCurrentIndex());
    const int16_t result = WriteSaveFile(path, header, block, BLOCK_SIZE);
    // Freed whatever the write returned.
    BL_FREEMEM(block);
    return result;
}

int16_t GLOBALDATA_BASE::LoadGame(const char* path)
{
    // Anything loaded before is dropped first, so a failed load leaves nothing loaded.
    FreeLoadedGame();
    const char* name = path ? path : "";
    // Nothing larger than the largest saved game is read into memory.
    const int32_t length = path ? BL_LengthFile(path) : -1;
    uint32_t size = 0;
    void* file = nullptr;
    // A negative length, or a file larger than a mission save, is never read into memory.
    if (length >= 0 && uint32_t(length) <= SAVEGAME_MISSION_FILE_SIZE) file = FILE_Load(path, nullptr, 0, &size);
    if (!file) {
        LOG_Write(nullptr, LOG_ERROR, "GLOBALDATA_BASE::LoadGame : File load error (%s)", name);
        return -1;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(file);
    // Checked separately from SAVEGAME_CheckData so that a file that is not a save at all gets its
    // own log message.
    if (size < kMagicBytes || std::memcmp(bytes, SAVEGAME_Magic, kMagicBytes) != 0) {
        LOG_Write(nullptr, LOG_ERROR, "GLOBALDATA_BASE::LoadGame : Not a SkarTolverns file ! (%s)", name);
        BL_FREEMEM(file);
        return -1;
    }
    if (SAVEGAME_CheckData(bytes, size) != 0) {
        BL_FREEMEM(file);
        return -1;
    }
    // From here on, loadedGame owns the buffer until FreeLoadedGame frees it.
    loadedGame = static_cast<uint8_t*>(file);
    loadedGameSize = size;
    return 0;
}

void GLOBALDATA_BASE::FreeLoadedGame()
{
    if (loadedGame) BL_FREEMEM(loadedGame);
    loadedGame = nullptr;
    loadedGameSize = 0;
}

int16_t GLOBALDATA_BASE::CheckSaveMagic()
{
    if (!loadedGame || loadedGameSize < kMagicBytes) return 0;
    return std::memcmp(loadedGame, SAVEGAME_Magic, kMagicBytes) == 0 ? 1 : 0;
}

int16_t GLOBALDATA_BASE::IsIngameSave()
{
    if (!loadedGame || loadedGameSize < SAVEGAME_HEADER_SIZE) return -1;
    // Returns the kind word of the header, 0 for a campaign and 1 for a mission; -1 above means
    // nothing is loaded.
    return static_cast<int16_t>(U16(loadedGame + SAVEGAME_OFS_INGAME));
}

int16_t GLOBALDATA_BASE::GetSavedMission()
{
    if (!loadedGame || loadedGameSize < SAVEGAME_HEADER_SIZE) return 100;
    return I16(loadedGame + SAVEGAME_OFS_MISSION);
}

int16_t GLOBALDATA_BASE::GetSavedCampaign()
{
    if (!loadedGame || loadedGameSize < SAVEGAME_HEADER_SIZE) return 100;
    return I16(loadedGame + SAVEGAME_OFS_CAMPAIGN);
}

int16_t GLOBALDATA_BASE::LoadIngameStore()
{
    // Copies the STORE_SIZE bytes that follow the file header into the live store.
    if (!loadedGame || !store || loadedGameSize < SAVEGAME_HEADER_SIZE + STORE_SIZE) return -1;
    std::memcpy(store, loadedGame + SAVEGAME_HEADER_SIZE, STORE_SIZE);
    return 0;
}

int16_t GLOBALDATA_BASE::LoadIngameStoreForMission() { return LoadIngameStore(); }

// ---- test support ------------------------------------------------------------------------------

int16_t SAVEGAME_WriteRecordDump(const char* path)
{
    GLOBALDATA_BASE* global = GlobalData;
    if (!path || !*path || !global || !global->playerCtrl) return -1;
    std::string text;
    char head[48];
    // Appends each byte as two lower-case hex digits and then ends the line: 0x3A gives 3a.
    auto hex = [&text](const uint8_t* bytes, size_t size) {
        static const char kDigits[] = "0123456789abcdef";
        for (size_t i = 0; i < size; ++i) {
            text += kDigits[bytes[i] >> 4];
            text += kDigits[bytes[i] & 15];
        }
        text += '\n';
    };
    for (int16_t p = 0; p < int16_t(SZENARIO_PLAYERS); ++p) {
        SK_PLAYER* player = global->playerCtrl->GetPlayer(p);
        UNIT_LIST* list = player ? player->GetUnitList() : nullptr;
        if (!list) continue;
        for (UNIT* unit = list->FirstUnit(); unit; unit = list->NextUnit(unit)) {
            uint8_t record[kUnitRecord] = {};
            // Units whose Save fails are left out of the dump.
            if (unit->Save(record, sizeof record) != 0) continue;
            // A unit line holds the word unit, the player index, the tag and then the record in
            // hex; item lines carry only the tag before their record.
            std::snprintf(head, sizeof head, "unit %d %lu ", int(p), static_cast<unsigned long>(unit->GetTag()));
            text += head;
            hex(record, sizeof record);
        }
    }
    PTRARY* items = global->itemCtrl ? global->itemCtrl->GetItems() : nullptr;
    const int32_t capacity = items ? items->GetCapacity() : 0;
    for (int32_t i = 0; i < capacity; ++i) {
        ITEM_BASE* item = static_cast<ITEM_BASE*>(items->GetAt(i));
        if (!item) continue;
        ITEM_SAVE_RECORD record;
        item->WriteItemSaveData(&record);
        uint8_t bytes[kItemRecord] = {};
        ItemSaveRecordWrite(record, bytes, sizeof bytes);
        std::snprintf(head, sizeof head, "item %lu ", static_cast<unsigned long>(item->GetTag()));
        text += head;
        hex(bytes, sizeof bytes);
    }
    // The text is built whole in memory and written in one call.
    const int16_t handle = BL_OpenFile(path, BL_MODE_CREATE);
    if (handle < 0) return -1;
    const bool ok = BL_WriteFile(handle, text.data(), static_cast<uint32_t>(text.size())) == 0;
    return (BL_CloseFile(handle) == 0 && ok) ? 0 : -1;
}
