// The campaign map's campaign: its locations and the player's troops, built new from the campaign
// header or restored from the in-game store, and the locations a won mission opens. The troops
// have no map objects here: they live only in the player's unit container and unit list. Items
// stay in the store until the next mission. Game thread only.
#include "szenario.h"

#include <cstring>

#include "blmem.h"
#include "fcf.h"
#include "filectrl.h"
#include "gamegfx.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "globdata.h"
#include "location.h"
#include "logsys.h"
#include "objctrl.h"
#include "skplayer.h"
#include "unit.h"
#include "unitlist.h"

namespace {

enum : int16_t {
    kGroupA = 35,
    kGroupB = 61,
    kGroupPlain = 48,
    kMissionMapElement = 1,   // the location's small map in the mission library
};

int16_t Fail(const char* line)
{
    LOG_Write(nullptr, LOG_ERROR, "%s", line);
    return -1;
}

// The small map of the mission: element 1 of its library as a keyed picture, or null after the
// line of the failure.
GFXOBJ16_SURFACE* MissionMapPicture(int16_t mission)
{
    char name[FILECTRL_NAMELEN];
    FILECTRL* files = GlobalData ? GlobalData->fileCtrl : nullptr;
    const char* path = nullptr;
    if (SzenarioFileName(name, sizeof name, "mis", mission, ".lib") == 0 && files) path = files->Find(name, nullptr);
    FCF* library = KNEW FCF;
    if (!library) {
        Fail("SZENARIO_BASE::GenerateSzenario: Cannot alloc library.");
        return nullptr;
    }
    if (!path || library->Load(path, FCF_IMAGE) != 0) {
        library->Destroy();
        Fail("SZENARIO_BASE::GenerateSzenario: Cannot load mission library.");
        return nullptr;
    }
    GFXOBJ16_SURFACE* picture = KNEW GFXOBJ16_SURFACE;
    if (!picture) {
        library->Destroy();
        Fail("SZENARIO_BASE::GenerateSzenario: Cannot alloc umap.");
        return nullptr;
    }
    // The element's bytes are bounded by the end of the file image, never by its own header.
    const uint32_t span = library->GetObjectSpan(kMissionMapElement);
    const uint8_t* element = static_cast<const uint8_t*>(library->GetAt(kMissionMapElement));
    if (span == 0 || !element || picture->CreateFromPicture(element, span, GFXSYS_MEM_SYSTEM) != 0) {
        delete picture;
        library->Destroy();
        Fail("SZENARIO_BASE::GenerateSzenario: Cannot init umap.");
        return nullptr;
    }
    picture->SetColourKey(0);
    if (GFXSYS_Flag565 == 0) picture->Convert565To555();
    library->Destroy();
    return picture;
}

// A campaign unit for the player: in the container, and in the mission group when deployed.
UNIT* MakeUnit(SK_PLAYER* player, const MISSION_UNIT_RECORD& record)
{
    UNIT_LIST* list = player ? player->GetUnitList() : nullptr;
    if (!list || !UnitRecordValid(record)) return nullptr;
    UNIT* unit = NewUnit(player, record);
    if (!unit) return nullptr;
    if (list->Units().Link(unit) != 0) {
        delete unit;
        return nullptr;
    }
    if (record.deployed) list->Add(unit);
    return unit;
}

}  // namespace

int16_t SzenarioStoreLocations(const SZENARIO_STORE_VIEW& store, LOCATION_RECORD* out)
{
    if (!out || store.locationCount < 0 || store.locationCount > int16_t(SZENARIO_MAX_LOCATIONS)) return -1;
    if (!store.locations || store.locationBytes < size_t(store.locationCount) * LOCATION_RECORD_SIZE)
        return store.locationCount == 0 ? 0 : -1;
    for (int16_t i = 0; i < store.locationCount; ++i)
        LocationRecordRead(&out[i], store.locations + size_t(i) * LOCATION_RECORD_SIZE, LOCATION_RECORD_SIZE);
    return store.locationCount;
}

int16_t SZENARIO_BASE::LocationPictureGroup(uint32_t status)
{
    if (status & LOCATION_GROUP_A) return kGroupA;
    if (status & LOCATION_GROUP_B) return kGroupB;
    return kGroupPlain;
}

int16_t SZENARIO_BASE::GenerateSzenario(OBJ_CTRL_BASE* objCtrl, FCFLIB_GFXOBJ* locationLib, SK_PLAYER* player)
{
    if (!m_szenario) return Fail("SZENARIO_BASE::GenerateSzenario: Szenario data = NULL.");
    if (CreateLocations(m_szenario->locations, int16_t(m_szenario->locationCount), objCtrl, locationLib) != 0)
        return -1;
    if (CreateSzenarioUnits(objCtrl, player) != 0) return -1;
    return CreateSzenarioItems();
}

int16_t SZENARIO_BASE::RestoreSzenario(const SZENARIO_STORE_VIEW& store, OBJ_CTRL_BASE* objCtrl,
                                       FCFLIB_GFXOBJ* locationLib, SK_PLAYER* player)
{
    // The locations live in the campaign header (the store's copy is read into it), so that the
    // records the location objects point to outlive this call.
    if (!m_szenario) return Fail("SZENARIO_BASE::GenerateSzenario: Szenario data = NULL.");
    const int16_t count = SzenarioStoreLocations(store, m_szenario->locations);
    if (count < 0) return Fail("SZENARIO_BASE::RestoreSzenario: Bad location count.");
    m_szenario->locationCount = uint16_t(count);
    if (CreateLocations(m_szenario->locations, count, objCtrl, locationLib) != 0) return -1;
    if (RestoreUnits(store.deployed.bytes, store.deployed.size, store.deployed.count, objCtrl, player) != 0) return -1;
    if (RestoreUnits(store.reserve.bytes, store.reserve.size, store.reserve.count, objCtrl, player) != 0) return -1;
    return RestoreItems();
}

int16_t SZENARIO_BASE::CreateLocations(LOCATION_RECORD* records, int16_t count, OBJ_CTRL_BASE* objCtrl,
                                       FCFLIB_GFXOBJ* locationLib)
{
    if (count < 0 || count > int16_t(SZENARIO_MAX_LOCATIONS) || (count > 0 && !records) || !objCtrl)
        return Fail("SZENARIO_BASE::GenerateSzenario: Bad location count.");
    ANIM_SYSTEM* anims = GlobalData ? GlobalData->animSystem : nullptr;
    for (int16_t i = 0; i < count; ++i) {
        LOCATION_RECORD* record = &records[i];
        if (record->status & LOCATION_HIDDEN) continue;
        // A place whose object could not be set up (no tag, status or position) must not stay.
        if (!LocationRecordValid(*record)) return Fail("SZENARIO_BASE::GenerateSzenario: Bad location record.");
        const EFFECT_ENTRY* descriptor = GetEffectDesc(LocationPictureGroup(record->status) + record->pictureOffset);
        LOCATION* location = KNEW LOCATION(i, record, locationLib, descriptor, anims, record->x, record->y);
        if (!location) return Fail("SZENARIO_BASE::GenerateSzenario: Cannot alloc location object.");
        GFXOBJ16_SURFACE* map = MissionMapPicture(record->mission);
        if (!map) {
            location->Delete();
            return -1;
        }
        location->SetMissionMap(map);
        objCtrl->GetList()->Append(location);
        objCtrl->CheckVisible(location);
    }
    return 0;
}

int16_t SZENARIO_BASE::CreateSzenarioUnits(OBJ_CTRL_BASE* /*objCtrl*/, SK_PLAYER* player)
{
    if (!m_szenario) return Fail("SZENARIO_BASE::GenerateSzenario: Szenario data = NULL.");
    if (m_szenario->unitCount < 0 || m_szenario->unitCount > int16_t(SZENARIO_MAX_UNITS))
        return Fail("SZENARIO_BASE::GenerateSzenario: Cannot alloc unit object.");
    for (int16_t i = 0; i < m_szenario->unitCount; ++i) {
        if (!MakeUnit(player, m_szenario->units[i]))
            return Fail("SZENARIO_BASE::GenerateSzenario: Cannot alloc unit object.");
    }
    return 0;
}

int16_t SZENARIO_BASE::RestoreUnits(const uint8_t* records, size_t size, int16_t count, OBJ_CTRL_BASE* /*objCtrl*/,
                                    SK_PLAYER* player)
{
    if (count < 0 || count > int16_t(SAVED_MAX_RECORDS) || (count > 0 && !records) ||
        size < size_t(count) * UNIT_SAVE_RECORD_SIZE)
        return Fail("SZENARIO_BASE::GenerateSzenario: Cannot alloc unit object.");
    for (int16_t i = 0; i < count; ++i) {
        const uint8_t* bytes = records + size_t(i) * UNIT_SAVE_RECORD_SIZE;
        MISSION_UNIT_RECORD record;
        MissionUnitRecordRead(&record, bytes, UNIT_SAVE_RECORD_SIZE);
        UNIT* unit = MakeUnit(player, record);
        if (!unit || unit->Load(bytes, UNIT_SAVE_RECORD_SIZE) != 0)
            return Fail("SZENARIO_BASE::GenerateSzenario: Cannot alloc unit object.");
    }
    return 0;
}

void SZENARIO_BASE::ModifyLocations(LOCATION_RECORD* records, int16_t count, int16_t wonMission)
{
    if (!records || count <= 0) return;
    if (count > int16_t(SZENARIO_MAX_LOCATIONS)) count = int16_t(SZENARIO_MAX_LOCATIONS);
    for (int16_t i = 0; i < count; ++i) {
        if (records[i].mission != wonMission) continue;
        records[i].status = LOCATION_FINISHED;
        for (int k = 0; k < 4; ++k) {
            const int16_t link = records[i].links[k];
            if (link < 0 || link >= count) continue;
            records[link].status = records[i].linkStatus[k];
            LOG_Write(nullptr, LOG_ERROR, "MODIFY LOCATION: %d TO status %lu ", int(link),
                      static_cast<unsigned long>(records[link].status));
        }
    }
}
