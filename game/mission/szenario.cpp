/*
 * Converts the scenario header and mission header files between their fixed little-endian byte
 * layouts and the in-memory structs. Each field is read or written at a fixed offset, and the
 * writers mirror the readers, so unused fields survive a round trip. The readers refuse counts out
 * of range and used records that fail the player, cell, start-slot, text or record-number checks.
 * SZENARIO_BASE loads "map\sze###.hdr" with its ".txt" text library and "map\mis###.hdr". It owns
 * the parsed headers and text libraries it holds, and hands out record pointers with clamped
 * indices.
 */
#include "szenario.h"

#include <cstdio>
#include <cstring>

#include "blmem.h"
#include "fcf.h"
#include "file.h"
#include "filectrl.h"
#include "globdata.h"
#include "logsys.h"
#include "lebytes.h"

namespace {
using le::I16;
using le::U16;
using le::U32;
using le::PutI16;
using le::PutU16;
using le::PutU32;

// A player index is valid only from 0 to SZENARIO_PLAYERS - 1.
bool PlayerValid(int32_t player) { return player >= 0 && player < static_cast<int32_t>(SZENARIO_PLAYERS); }
// -1 passes, as do indices inside the per-player unit table. Every other negative or too-large
// number is refused.
bool RecordNumberValid(int16_t n) { return n == -1 || (n >= 0 && n < static_cast<int16_t>(MISSION_MAX_UNITS)); }

// Off the map (x and y not both 0 or more), or on the field.
bool CellValid(int16_t x, int16_t y)
{
    // Any negative coordinate counts as off the map and passes. For example, (-1, 50) passes, but
    // (5, MISSION_CELLS) fails.
    if (x < 0 || y < 0) return true;
    const int16_t side = static_cast<int16_t>(MISSION_CELLS);
    return x < side && y < side;
}

bool EventValid(const MISSION_EVENT& e)
{
    // A text number of -1 passes. Any other value must index the MISSION_TEXT_IDS table.
    if (e.text != -1 && (e.text < 0 || e.text >= static_cast<int16_t>(MISSION_TEXT_IDS))) return false;
    for (int16_t r : e.records)
        if (!RecordNumberValid(r)) return false;
    // An event for a player outside 0..7 creates no units when it fires (its records are looked
    // up for that player and not found): nothing to refuse here.
    return true;
}

void ZoneRead(MISSION_ZONE_RECORD* z, const uint8_t* b)
{
    z->x = I16(b);
    z->y = I16(b + 2);
    z->radius = I16(b + 4);
    // Example: sample i is at offset 6 + 2i and its volume at 14 + 2i, so for i = 1 they are at
    // bytes 8 and 16.
    for (size_t i = 0; i < MISSION_ZONE_SAMPLES; ++i) {
        z->samples[i] = I16(b + 6 + 2 * i);
        z->volumes[i] = I16(b + 14 + 2 * i);
    }
}

void ZoneWrite(const MISSION_ZONE_RECORD& z, uint8_t* b)
{
    PutI16(b, z.x);
    PutI16(b + 2, z.y);
    PutI16(b + 4, z.radius);
    for (size_t i = 0; i < MISSION_ZONE_SAMPLES; ++i) {
        PutI16(b + 6 + 2 * i, z.samples[i]);
        PutI16(b + 14 + 2 * i, z.volumes[i]);
    }
}

// The name as the locator finds it, copied out of its shared result buffer; false when the
// name does not fit. Without the global game data's locator the name is taken as it stands.
bool Locate(const char* name, char* out, size_t outSize)
{
    const char* found = name;
    if (FILECTRL* locator = GlobalData ? GlobalData->fileCtrl : nullptr) {
        const char* located = locator->Find(name, nullptr);
        // When there is no locator, or Find returns null, the name is used exactly as given.
        if (located) found = located;
    }
    const size_t length = std::strlen(found);
    // The copy needs room for the terminator. With outSize 8, at most 7 characters fit.
    if (length >= outSize) return false;
    std::memcpy(out, found, length + 1);
    return true;
}

// The whole file in a new tracked block; null when it cannot be read.
uint8_t* LoadWhole(const char* name, uint32_t* size)
{
    char path[FILECTRL_PATHLEN];
    if (!Locate(name, path, sizeof path)) return nullptr;
    // The block comes from FILE_Load, and the callers release it with BL_FREEMEM once it has been
    // parsed.
    return static_cast<uint8_t*>(FILE_Load(path, nullptr, 0, size));
}
} // namespace

void InitUnitRecord(MISSION_UNIT_RECORD* record)
{
    // The whole record is value-initialised. A null pointer is ignored, and the same holds for the
    // three functions below.
    if (record) *record = MISSION_UNIT_RECORD{};
}

void InitItemRecord(MISSION_ITEM_RECORD* record)
{
    if (record) *record = MISSION_ITEM_RECORD{};
}

void InitEventRecord(MISSION_EVENT* event)
{
    if (event) *event = MISSION_EVENT{};
}

void InitTableRecord(MISSION_ZONE_RECORD* zone)
{
    if (zone) *zone = MISSION_ZONE_RECORD{};
}

int16_t LocationRecordRead(LOCATION_RECORD* r, const uint8_t* b, size_t size)
{
    // The size is checked before anything is read, so a short buffer leaves *r untouched.
    if (!r || !b || size < LOCATION_RECORD_SIZE) return -1;
    r->x = I16(b + 0x00);
    r->y = I16(b + 0x02);
    r->status = U32(b + 0x04);
    r->pictureOffset = I16(b + 0x08);
    r->unused1 = U16(b + 0x0A);
    r->mission = I16(b + 0x0C);
    r->unused2 = U16(b + 0x0E);
    r->value = I16(b + 0x10);
    for (int i = 0; i < 4; ++i) r->links[i] = I16(b + 0x12 + 2 * i);
    r->unused3 = U16(b + 0x1A);
    for (int i = 0; i < 4; ++i) r->linkStatus[i] = U32(b + 0x1C + 4 * i);
    // The ratings are single signed bytes from 0x2C to 0x31, so a stored byte 0xFF becomes rating
    // -1.
    for (int i = 0; i < 6; ++i) r->ratings[i] = static_cast<int8_t>(b[0x2C + i]);
    r->unused4 = U16(b + 0x32);
    return 0;
}

int16_t LocationRecordWrite(const LOCATION_RECORD& r, uint8_t* b, size_t size)
{
    if (!b || size < LOCATION_RECORD_SIZE) return -1;
    PutI16(b + 0x00, r.x);
    PutI16(b + 0x02, r.y);
    PutU32(b + 0x04, r.status);
    PutI16(b + 0x08, r.pictureOffset);
    PutU16(b + 0x0A, r.unused1);
    PutI16(b + 0x0C, r.mission);
    PutU16(b + 0x0E, r.unused2);
    PutI16(b + 0x10, r.value);
    for (int i = 0; i < 4; ++i) PutI16(b + 0x12 + 2 * i, r.links[i]);
    PutU16(b + 0x1A, r.unused3);
    for (int i = 0; i < 4; ++i) PutU32(b + 0x1C + 4 * i, r.linkStatus[i]);
    for (int i = 0; i < 6; ++i) b[0x2C + i] = static_cast<uint8_t>(r.ratings[i]);
    PutU16(b + 0x32, r.unused4);
    return 0;
}

int16_t MissionItemRecordRead(MISSION_ITEM_RECORD* r, const uint8_t* b, size_t size)
{
    if (!r || !b || size < MISSION_ITEM_RECORD_SIZE) return -1;
    r->used = I16(b + 0x00);
    r->type = I16(b + 0x02);
    r->owner = I16(b + 0x04);
    r->unused1 = U16(b + 0x06);
    r->reserved = U32(b + 0x08);
    r->onMap = I16(b + 0x0C);
    r->cellX = I16(b + 0x0E);
    r->cellY = I16(b + 0x10);
    r->unused2 = U16(b + 0x12);
    r->tag = U32(b + 0x14);
    r->flags = U32(b + 0x18);
    // The item's embedded event starts at byte 0x1C of the record.
    MissionEventRead(&r->event, b + 0x1C);
    return 0;
}

int16_t MissionItemRecordWrite(const MISSION_ITEM_RECORD& r, uint8_t* b, size_t size)
{
    if (!b || size < MISSION_ITEM_RECORD_SIZE) return -1;
    PutI16(b + 0x00, r.used);
    PutI16(b + 0x02, r.type);
    PutI16(b + 0x04, r.owner);
    PutU16(b + 0x06, r.unused1);
    PutU32(b + 0x08, r.reserved);
    PutI16(b + 0x0C, r.onMap);
    PutI16(b + 0x0E, r.cellX);
    PutI16(b + 0x10, r.cellY);
    PutU16(b + 0x12, r.unused2);
    PutU32(b + 0x14, r.tag);
    PutU32(b + 0x18, r.flags);
    MissionEventWrite(r.event, b + 0x1C);
    return 0;
}

bool UnitRecordValid(const MISSION_UNIT_RECORD& r)
{
    // An unused record (used 0) passes whatever its other fields hold.
    if (r.used == 0) return true;
    if (!PlayerValid(r.owner)) return false;
    // A start slot beyond the table sends the unit to the reserve when it is made.
    if (r.startSlot < -1) return false;
    return CellValid(r.cellX, r.cellY) && EventValid(r.event);
}

// A stock item's cells are never read.
bool ItemRecordValid(const MISSION_ITEM_RECORD& r)
{
    if (r.used == 0) return true;
    // When onMap is 0 the cells are not checked at all.
    return PlayerValid(r.owner) && (r.onMap == 0 || CellValid(r.cellX, r.cellY)) && EventValid(r.event);
}

bool LocationRecordValid(const LOCATION_RECORD& r)
{
    return r.mission >= 0 && r.mission <= int16_t(SZENARIO_MAX_MISSION) && r.pictureOffset >= 0 &&
           r.pictureOffset <= int16_t(LOCATION_MAX_PICTURE);
}

size_t SzenarioHeaderSize(const SZENARIO_HEADER& header)
{
    // A negative unit count counts as 0, so the size is just the base. Example: a count of 3 gives
    // SZENARIO_HEADER_BASE + 3 * MISSION_UNIT_RECORD_SIZE.
    const size_t units = header.unitCount > 0 ? static_cast<size_t>(header.unitCount) : 0;
    return SZENARIO_HEADER_BASE + units * MISSION_UNIT_RECORD_SIZE;
}

int16_t SzenarioHeaderRead(SZENARIO_HEADER* h, const uint8_t* b, size_t size)
{
    // The base must be present first, because the unit count that sets the full size is read from
    // it.
    if (!h || !b || size < SZENARIO_HEADER_BASE) return -1;
    h->locationCount = U16(b);
    h->unused1 = U16(b + 2);
    // A count above 16 is refused, yet all 16 location records are still read below.
    if (h->locationCount > SZENARIO_MAX_LOCATIONS) return -1;
    // All 16 location records are read: the unused ones are carried through.
    for (size_t i = 0; i < SZENARIO_MAX_LOCATIONS; ++i)
        LocationRecordRead(&h->locations[i], b + SZENARIO_OFS_LOCATIONS + i * LOCATION_RECORD_SIZE, LOCATION_RECORD_SIZE);
    h->unused2 = U16(b + SZENARIO_OFS_FINAL - 2);
    h->finalMission = I16(b + SZENARIO_OFS_FINAL);
    h->nextSzenario = I16(b + SZENARIO_OFS_NEXT);
    h->unitCount = I16(b + SZENARIO_OFS_UNITCOUNT);
    // The count is checked before the size test, because SzenarioHeaderSize trusts it.
    if (h->unitCount < 0 || static_cast<size_t>(h->unitCount) > SZENARIO_MAX_UNITS) return -1;
    if (size < SzenarioHeaderSize(*h)) return -1;
    for (int16_t i = 0; i < h->unitCount; ++i) {
        const uint8_t* record = b + SZENARIO_HEADER_BASE + static_cast<size_t>(i) * MISSION_UNIT_RECORD_SIZE;
        MissionUnitRecordRead(&h->units[i], record, MISSION_UNIT_RECORD_SIZE);
        // Reading stops at the first bad record and returns -1, leaving the header only partly
        // filled.
        if (!UnitRecordValid(h->units[i])) return -1;
    }
    return 0;
}

int16_t SzenarioHeaderWrite(const SZENARIO_HEADER& h, uint8_t* b, size_t size)
{
    // Everything is checked before the first byte is written, so a refused call leaves the buffer
    // untouched.
    if (!b || h.unitCount < 0 || static_cast<size_t>(h.unitCount) > SZENARIO_MAX_UNITS || size < SzenarioHeaderSize(h))
        return -1;
    PutU16(b, h.locationCount);
    PutU16(b + 2, h.unused1);
    for (size_t i = 0; i < SZENARIO_MAX_LOCATIONS; ++i)
        LocationRecordWrite(h.locations[i], b + SZENARIO_OFS_LOCATIONS + i * LOCATION_RECORD_SIZE, LOCATION_RECORD_SIZE);
    PutU16(b + SZENARIO_OFS_FINAL - 2, h.unused2);
    PutI16(b + SZENARIO_OFS_FINAL, h.finalMission);
    PutI16(b + SZENARIO_OFS_NEXT, h.nextSzenario);
    PutI16(b + SZENARIO_OFS_UNITCOUNT, h.unitCount);
    for (int16_t i = 0; i < h.unitCount; ++i)
        MissionUnitRecordWrite(h.units[i], b + SZENARIO_HEADER_BASE + static_cast<size_t>(i) * MISSION_UNIT_RECORD_SIZE,
                               MISSION_UNIT_RECORD_SIZE);
    return 0;
}

int16_t MissionHeaderRead(MISSION_HEADER* h, const uint8_t* b, size_t size)
{
    if (!h || !b || size < MISSION_HEADER_SIZE) return -1;
    h->sightBonus = I16(b);
    for (size_t p = 0; p < SZENARIO_PLAYERS; ++p)
        for (size_t s = 0; s < SZENARIO_START_SLOTS; ++s) {
            // Example: player p, slot s sits at 2 * (p * SZENARIO_START_SLOTS + s), so player 1,
            // slot 2 is at 2 * (SZENARIO_START_SLOTS + 2) past the base.
            h->startX[p][s] = I16(b + MISSION_OFS_STARTX + 2 * (p * SZENARIO_START_SLOTS + s));
            h->startY[p][s] = I16(b + MISSION_OFS_STARTY + 2 * (p * SZENARIO_START_SLOTS + s));
        }
    for (size_t p = 0; p < SZENARIO_PLAYERS; ++p) {
        h->unitCount[p] = I16(b + MISSION_OFS_UNITCOUNT + 2 * p);
        // All eight counts are checked before any unit record is read, because they decide which
        // records get validated.
        if (h->unitCount[p] < 0 || static_cast<size_t>(h->unitCount[p]) > MISSION_MAX_UNITS) return -1;
    }
    h->unused1 = U16(b + MISSION_OFS_UNITS - 2);
    // Every record is read (unused ones are carried through); the counted ones must be sound.
    for (size_t p = 0; p < SZENARIO_PLAYERS; ++p)
        for (size_t i = 0; i < MISSION_MAX_UNITS; ++i) {
            MISSION_UNIT_RECORD& r = h->units[p][i];
            MissionUnitRecordRead(&r, b + MISSION_OFS_UNITS + (p * MISSION_MAX_UNITS + i) * MISSION_UNIT_RECORD_SIZE,
                                  MISSION_UNIT_RECORD_SIZE);
            // Records beyond the player's count are read but not validated.
            if (i < static_cast<size_t>(h->unitCount[p]) && !UnitRecordValid(r)) return -1;
        }
    h->itemCount = I16(b + MISSION_OFS_ITEMCOUNT);
    h->unused2 = U16(b + MISSION_OFS_ITEMCOUNT + 2);
    // The item count is checked before the item loop, because it decides which items get
    // validated.
    if (h->itemCount < 0 || static_cast<size_t>(h->itemCount) > MISSION_MAX_ITEMS) return -1;
    for (size_t i = 0; i < MISSION_MAX_ITEMS; ++i) {
        MissionItemRecordRead(&h->items[i], b + MISSION_OFS_ITEMS + i * MISSION_ITEM_RECORD_SIZE, MISSION_ITEM_RECORD_SIZE);
        if (i < static_cast<size_t>(h->itemCount) && !ItemRecordValid(h->items[i])) return -1;
    }
    h->unused3 = U16(b + MISSION_OFS_TEXTIDS - 2);
    for (size_t i = 0; i < MISSION_TEXT_IDS; ++i) h->textIds[i] = U32(b + MISSION_OFS_TEXTIDS + 4 * i);
    h->unused4 = U16(b + MISSION_OFS_AIMS - 2);
    AimBlockRead(&h->aims, b + MISSION_OFS_AIMS, AIM_BLOCK_SIZE);
    for (size_t p = 0; p < SZENARIO_PLAYERS; ++p) {
        // An entry outside 0..7 means no ally for that entry (mission generation skips it).
        h->alliance[p] = I16(b + MISSION_OFS_ALLIANCE + 2 * p);
    }
    for (size_t i = 0; i < MISSION_TYPE_VALUES; ++i)
        h->typeValues[i] = static_cast<int32_t>(U32(b + MISSION_OFS_TYPEVALUES + 4 * i));
    h->zoneCount = I16(b + MISSION_OFS_ZONECOUNT);
    if (h->zoneCount < 0 || static_cast<size_t>(h->zoneCount) > MISSION_MAX_ZONES) return -1;
    for (size_t i = 0; i < MISSION_MAX_ZONES; ++i) {
        ZoneRead(&h->zones[i], b + MISSION_OFS_ZONES + i * MISSION_ZONE_RECORD_SIZE);
        // Zones beyond the count are read but their sample numbers are not checked.
        if (i >= static_cast<size_t>(h->zoneCount)) continue;
        // Sample numbers index the 100 entries of the used-samples array.
        for (int16_t s : h->zones[i].samples)
            if (s < 0 || s >= static_cast<int16_t>(MISSION_SAMPLES)) return -1;
    }
    h->unused5 = U16(b + MISSION_HEADER_SIZE - 2);
    return 0;
}

int16_t MissionHeaderWrite(const MISSION_HEADER& h, uint8_t* b, size_t size)
{
    if (!b || size < MISSION_HEADER_SIZE) return -1;
    PutI16(b, h.sightBonus);
    for (size_t p = 0; p < SZENARIO_PLAYERS; ++p)
        for (size_t s = 0; s < SZENARIO_START_SLOTS; ++s) {
            PutI16(b + MISSION_OFS_STARTX + 2 * (p * SZENARIO_START_SLOTS + s), h.startX[p][s]);
            PutI16(b + MISSION_OFS_STARTY + 2 * (p * SZENARIO_START_SLOTS + s), h.startY[p][s]);
        }
    for (size_t p = 0; p < SZENARIO_PLAYERS; ++p) PutI16(b + MISSION_OFS_UNITCOUNT + 2 * p, h.unitCount[p]);
    PutU16(b + MISSION_OFS_UNITS - 2, h.unused1);
    for (size_t p = 0; p < SZENARIO_PLAYERS; ++p)
        for (size_t i = 0; i < MISSION_MAX_UNITS; ++i)
            MissionUnitRecordWrite(h.units[p][i],
                                   b + MISSION_OFS_UNITS + (p * MISSION_MAX_UNITS + i) * MISSION_UNIT_RECORD_SIZE,
                                   MISSION_UNIT_RECORD_SIZE);
    PutI16(b + MISSION_OFS_ITEMCOUNT, h.itemCount);
    PutU16(b + MISSION_OFS_ITEMCOUNT + 2, h.unused2);
    for (size_t i = 0; i < MISSION_MAX_ITEMS; ++i)
        MissionItemRecordWrite(h.items[i], b + MISSION_OFS_ITEMS + i * MISSION_ITEM_RECORD_SIZE, MISSION_ITEM_RECORD_SIZE);
    PutU16(b + MISSION_OFS_TEXTIDS - 2, h.unused3);
    for (size_t i = 0; i < MISSION_TEXT_IDS; ++i) PutU32(b + MISSION_OFS_TEXTIDS + 4 * i, h.textIds[i]);
    PutU16(b + MISSION_OFS_AIMS - 2, h.unused4);
    AimBlockWrite(h.aims, b + MISSION_OFS_AIMS, AIM_BLOCK_SIZE);
    for (size_t p = 0; p < SZENARIO_PLAYERS; ++p) PutI16(b + MISSION_OFS_ALLIANCE + 2 * p, h.alliance[p]);
    for (size_t i = 0; i < MISSION_TYPE_VALUES; ++i)
        PutU32(b + MISSION_OFS_TYPEVALUES + 4 * i, static_cast<uint32_t>(h.typeValues[i]));
    PutI16(b + MISSION_OFS_ZONECOUNT, h.zoneCount);
    for (size_t i = 0; i < MISSION_MAX_ZONES; ++i) ZoneWrite(h.zones[i], b + MISSION_OFS_ZONES + i * MISSION_ZONE_RECORD_SIZE);
    PutU16(b + MISSION_HEADER_SIZE - 2, h.unused5);
    return 0;
}

// Builds "map\" + prefix + the number with at least three digits + extension. Example: "sze", 7,
// ".hdr" gives "map\sze007.hdr", while 1234 gives "map\sze1234.hdr".
int16_t SzenarioFileName(char* out, size_t outSize, const char* prefix, int32_t number, const char* extension)
{
    if (!out || !prefix || !extension || number < 0) return -1;
    const int n = std::snprintf(out, outSize, "map\\%s%03d%s", prefix, static_cast<int>(number), extension);
    // When the name is truncated, out is left empty and -1 is returned.
    if (n < 0 || static_cast<size_t>(n) >= outSize) {
        if (outSize) out[0] = '\0';
        return -1;
    }
    return 0;
}

SZENARIO_BASE::SZENARIO_BASE()
    : m_szenario(nullptr), m_mission(nullptr), m_missionNumber(0), m_szenarioTexts(nullptr), m_missionTexts(nullptr)
{
    // The qualified call runs this class's Init even while a derived class is being built.
    SZENARIO_BASE::Init();
}

SZENARIO_BASE::~SZENARIO_BASE()
{
    SZENARIO_BASE::Exit();
}

int16_t SZENARIO_BASE::Init()
{
    m_szenario = nullptr;
    m_mission = nullptr;
    m_missionNumber = 0;
    m_szenarioTexts = nullptr;
    m_missionTexts = nullptr;
    SetInitialised();
    return 0;
}

void SZENARIO_BASE::Exit()
{
    FreeSzenario();
    FreeMission();
    ClearInitialised();
}

int16_t SZENARIO_BASE::LoadSzenario(int16_t number)
{
    // The old scenario is freed first, so any failure leaves no scenario loaded.
    FreeSzenario();
    char name[FILECTRL_NAMELEN];
    if (SzenarioFileName(name, sizeof name, "sze", number, ".hdr") != 0) return -1;
    uint32_t size = 0;
    uint8_t* bytes = LoadWhole(name, &size);
    if (!bytes) return -1;
    m_szenario = KNEW SZENARIO_HEADER;
    if (!m_szenario) {
        BL_FREEMEM(bytes);
        LOG_Write(nullptr, LOG_ERROR, "SZENARIO_BASE::LoadSzenario: Cannot alloc header.");
        return -1;
    }
    // The raw bytes are freed whatever the result, because the header holds its own parsed copy.
    const int16_t read = SzenarioHeaderRead(m_szenario, bytes, size);
    BL_FREEMEM(bytes);
    if (read != 0) {
        LOG_Write(nullptr, LOG_ERROR, "SZENARIO_BASE::LoadSzenario: Bad header <%s>.", name);
        FreeSzenario();
        return -1;
    }

    // ".txt" has the same length as ".hdr", so this name fits whenever the first one did.
    SzenarioFileName(name, sizeof name, "sze", number, ".txt");
    m_szenarioTexts = KNEW FCFLIB_TEXT;
    if (!m_szenarioTexts) {
        LOG_Write(nullptr, LOG_ERROR, "SZENARIO_BASE::LoadSzenario: Cannot alloc textlib.");
        return -1;
    }
    char path[FILECTRL_PATHLEN];
    // If the path cannot be located or the text library fails to load, the library is deleted. The
    // already parsed header stays loaded, but -1 is returned.
    if (!Locate(name, path, sizeof path) || m_szenarioTexts->Load(path, FCF_IMAGE) != 0) {
        delete m_szenarioTexts;
        m_szenarioTexts = nullptr;
        return -1;
    }
    return 0;
}

void SZENARIO_BASE::FreeSzenario()
{
    delete m_szenario;
    m_szenario = nullptr;
    delete m_szenarioTexts;
    m_szenarioTexts = nullptr;
}

int16_t SZENARIO_BASE::LoadMission(int16_t number)
{
    // FreeMission also deletes the mission texts, so SetMissionTexts must be called after
    // LoadMission.
    FreeMission();
    // The number is stored before loading, so it is kept even when the load fails.
    m_missionNumber = number;
    char name[FILECTRL_NAMELEN];
    if (SzenarioFileName(name, sizeof name, "mis", number, ".hdr") != 0) return -1;
    uint32_t size = 0;
    uint8_t* bytes = LoadWhole(name, &size);
    if (!bytes) return -1;
    m_mission = KNEW MISSION_HEADER;
    if (!m_mission) {
        BL_FREEMEM(bytes);
        LOG_Write(nullptr, LOG_ERROR, "SZENARIO_BASE::LoadMission: Cannot alloc header.");
        return -1;
    }
    const int16_t read = MissionHeaderRead(m_mission, bytes, size);
    BL_FREEMEM(bytes);
    if (read != 0) {
        LOG_Write(nullptr, LOG_ERROR, "SZENARIO_BASE::LoadMission: Bad header <%s>.", name);
        delete m_mission;
        m_mission = nullptr;
        return -1;
    }
    return 0;
}

void SZENARIO_BASE::FreeMission()
{
    delete m_mission;
    m_mission = nullptr;
    delete m_missionTexts;
    m_missionTexts = nullptr;
}

void SZENARIO_BASE::SetMissionTexts(FCFLIB_TEXT* texts)
{
    // Passing the pointer already held keeps it. Deleting it first would leave m_missionTexts
    // pointing at freed memory.
    if (texts == m_missionTexts) return;
    delete m_missionTexts;
    m_missionTexts = texts;
}

namespace {
// An index out of range falls back to record 0. For example, n = -5 or n = count both give 0.
int16_t RecordIndex(int16_t n, size_t count) { return (n >= 0 && static_cast<size_t>(n) < count) ? n : 0; }
} // namespace

uint32_t* SZENARIO_BASE::GetMissionText(int16_t n)
{
    return m_mission ? &m_mission->textIds[RecordIndex(n, MISSION_TEXT_IDS)] : nullptr;
}

MISSION_ITEM_RECORD* SZENARIO_BASE::GetMissionItemRecord(int16_t n)
{
    return m_mission ? &m_mission->items[RecordIndex(n, MISSION_MAX_ITEMS)] : nullptr;
}

MISSION_UNIT_RECORD* SZENARIO_BASE::GetMissionUnitRecord(int16_t n, int16_t player)
{
    // An invalid player gives null instead of being clamped the way the record index is.
    if (!m_mission || !PlayerValid(player)) return nullptr;
    return &m_mission->units[player][RecordIndex(n, MISSION_MAX_UNITS)];
}

AIM_BLOCK* SZENARIO_BASE::GetMissionAims()
{
    return m_mission ? &m_mission->aims : nullptr;
}

int32_t SZENARIO_BASE::GetUnitTypeValue(int16_t type)
{
    // When no mission is loaded or the type is out of range, the value is 0.
    if (!m_mission || type < 0 || static_cast<size_t>(type) >= MISSION_TYPE_VALUES) return 0;
    return m_mission->typeValues[type];
}
