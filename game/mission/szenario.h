#pragma once
// Campaign ("szenario") and mission files and their records. A game is a chain of campaigns,
// each shown as a campaign map with up to 16 locations; each location leads to a mission. The
// program only reads these files:
//   "map\szeNNN.hdr"  campaign header          "map\misNNN.hdr"  mission header (69,712 bytes)
//   "map\szeNNN.txt"  campaign text library    "map\misNNN.txt"  mission text library
//   "map\szeNNN.bcf"  campaign map parts       "map\misNNN.lib", ".bcf", ".map"  mission data
// SZENARIO_BASE holds the loaded campaign and mission headers with their text libraries.
//
// The headers and their records are file formats, also reused by the saved game and the in-game
// store: read and written field by field, little-endian, unused bytes carried through so that a
// record read and written again is the same byte for byte. The files are outside input: a header
// whose counts, players, cells, start slots or sample numbers are out of range, or that is
// shorter than its layout, is refused as a whole. Game thread only.
#include <cstddef>
#include <cstdint>

#include "aims.h"
#include "kelbase.h"
#include "mevent.h"

class FCFLIB_TEXT;

enum : size_t {
    SZENARIO_PLAYERS = 8,
    SZENARIO_START_SLOTS = 16,
    SZENARIO_MAX_LOCATIONS = 16,
    SZENARIO_MAX_UNITS = 256,        // campaign units: what the in-game store can hold
    MISSION_MAX_UNITS = 128,         // unit records per player
    MISSION_MAX_ITEMS = 128,
    MISSION_TEXT_IDS = 128,
    MISSION_TYPE_VALUES = 32,
    MISSION_MAX_ZONES = 16,
    MISSION_ZONE_SAMPLES = 4,
    MISSION_SAMPLES = 100,           // sample numbers of the ambient sound library, 0..99
    MISSION_CELLS = 32,              // cells per side of the field in play
    SZENARIO_MAX_MISSION = 999,      // mission numbers are 0..999 (three digits in file names)
    LOCATION_MAX_PICTURE = 12,       // picture offsets 0..12 inside a location's picture group

    LOCATION_RECORD_SIZE = 52,
    MISSION_ITEM_RECORD_SIZE = 48,
    MISSION_ZONE_RECORD_SIZE = 22,

    SZENARIO_OFS_LOCATIONS = 0x004,
    SZENARIO_OFS_FINAL = SZENARIO_OFS_LOCATIONS + SZENARIO_MAX_LOCATIONS * LOCATION_RECORD_SIZE + 2,
    SZENARIO_OFS_NEXT = SZENARIO_OFS_FINAL + 2,
    SZENARIO_OFS_UNITCOUNT = SZENARIO_OFS_NEXT + 2,
    SZENARIO_HEADER_BASE = SZENARIO_OFS_UNITCOUNT + 2,  // the fixed part; the units follow

    MISSION_OFS_STARTX = 0x00002,
    MISSION_OFS_STARTY = MISSION_OFS_STARTX + SZENARIO_PLAYERS * SZENARIO_START_SLOTS * 2,
    MISSION_OFS_UNITCOUNT = MISSION_OFS_STARTY + SZENARIO_PLAYERS * SZENARIO_START_SLOTS * 2,
    MISSION_OFS_UNITS = MISSION_OFS_UNITCOUNT + SZENARIO_PLAYERS * 2 + 2,
    MISSION_OFS_ITEMCOUNT = MISSION_OFS_UNITS + SZENARIO_PLAYERS * MISSION_MAX_UNITS * MISSION_UNIT_RECORD_SIZE,
    MISSION_OFS_ITEMS = MISSION_OFS_ITEMCOUNT + 4,
    MISSION_OFS_TEXTIDS = MISSION_OFS_ITEMS + MISSION_MAX_ITEMS * MISSION_ITEM_RECORD_SIZE + 2,
    MISSION_OFS_AIMS = MISSION_OFS_TEXTIDS + MISSION_TEXT_IDS * 4 + 2,
    MISSION_OFS_ALLIANCE = MISSION_OFS_AIMS + AIM_BLOCK_SIZE,
    MISSION_OFS_TYPEVALUES = MISSION_OFS_ALLIANCE + SZENARIO_PLAYERS * 2,
    MISSION_OFS_ZONECOUNT = MISSION_OFS_TYPEVALUES + MISSION_TYPE_VALUES * 4,
    MISSION_OFS_ZONES = MISSION_OFS_ZONECOUNT + 2,
    MISSION_HEADER_SIZE = MISSION_OFS_ZONES + MISSION_MAX_ZONES * MISSION_ZONE_RECORD_SIZE + 2,
};
static_assert(SZENARIO_HEADER_BASE == 0x34C, "campaign header layout");
static_assert(MISSION_OFS_UNITS == 0x214 && MISSION_OFS_ITEMCOUNT == 0xF214, "mission header unit records");
static_assert(MISSION_OFS_ITEMS == 0xF218 && MISSION_OFS_TEXTIDS == 0x10A1A, "mission header item records");
static_assert(MISSION_OFS_AIMS == 0x10C1C && MISSION_OFS_ALLIANCE == 0x10E5C, "mission header aims");
static_assert(MISSION_OFS_TYPEVALUES == 0x10E6C && MISSION_OFS_ZONECOUNT == 0x10EEC, "mission header tables");
static_assert(MISSION_HEADER_SIZE == 69712, "mission header size");
static_assert(MISSION_UNIT_RECORD_SIZE == 60 && MISSION_EVENT_SIZE == 20, "unit record size");
static_assert(LOCATION_RECORD_SIZE == 52 && MISSION_ITEM_RECORD_SIZE == 48, "record sizes");

enum : int16_t { SAMPLE_NONE = 99 };

// Location status bits.
enum : uint32_t {
    LOCATION_HIDDEN = 0x01,      // stands in the header but makes no object
    LOCATION_FINISHED = 0x02,    // the value of a finished location
    LOCATION_GROUP_A = 0x04,     // bits 2 and 3 choose the picture group
    LOCATION_GROUP_B = 0x08,
};

// One place of the campaign map.
struct LOCATION_RECORD {
    int16_t x = 0;
    int16_t y = 0;
    uint32_t status = 0;
    int16_t pictureOffset = 0;   // 0..12 inside the picture group
    uint16_t unused1 = 0;
    int16_t mission = 0;
    uint16_t unused2 = 0;
    int16_t value = 0;           // size of the group that may take part
    int16_t links[4] = {-1, -1, -1, -1};
    uint16_t unused3 = 0;
    uint32_t linkStatus[4] = {0, 0, 0, 0};
    int8_t ratings[6] = {0, 0, 0, 0, 0, 0};
    uint16_t unused4 = 0;
};

struct SZENARIO_HEADER {
    uint16_t locationCount = 0;
    uint16_t unused1 = 0;
    LOCATION_RECORD locations[SZENARIO_MAX_LOCATIONS];
    uint16_t unused2 = 0;
    int16_t finalMission = 0;    // winning it finishes the campaign
    int16_t nextSzenario = -1;   // -1: the last campaign
    int16_t unitCount = 0;
    MISSION_UNIT_RECORD units[SZENARIO_MAX_UNITS];
};

// One item of a mission: on the map or in its owner's stock.
struct MISSION_ITEM_RECORD {
    int16_t used = 1;
    int16_t type = 0;
    int16_t owner = 0;
    uint16_t unused1 = 0;
    uint32_t reserved = 0xFFFFFFFFu;
    int16_t onMap = 0;           // 0: in the owner's stock
    int16_t cellX = CELL_OFFMAP;
    int16_t cellY = CELL_OFFMAP;
    uint16_t unused2 = 0;
    uint32_t tag = 1;
    uint32_t flags = 0;
    MISSION_EVENT event;
};

// An ambient sound zone; zone 0 is the background of the whole map.
struct MISSION_ZONE_RECORD {
    int16_t x = 0;
    int16_t y = 0;
    int16_t radius = 0;
    int16_t samples[MISSION_ZONE_SAMPLES] = {0, 0, 0, 0};  // SAMPLE_NONE = none; the first loops
    int16_t volumes[MISSION_ZONE_SAMPLES] = {0, 0, 0, 0};  // 0..9
};

struct MISSION_HEADER {
    int16_t sightBonus = 0;
    int16_t startX[SZENARIO_PLAYERS][SZENARIO_START_SLOTS] = {};
    int16_t startY[SZENARIO_PLAYERS][SZENARIO_START_SLOTS] = {};
    int16_t unitCount[SZENARIO_PLAYERS] = {};
    uint16_t unused1 = 0;
    MISSION_UNIT_RECORD units[SZENARIO_PLAYERS][MISSION_MAX_UNITS];
    int16_t itemCount = 0;
    uint16_t unused2 = 0;
    MISSION_ITEM_RECORD items[MISSION_MAX_ITEMS];
    uint16_t unused3 = 0;
    uint32_t textIds[MISSION_TEXT_IDS] = {};
    uint16_t unused4 = 0;
    AIM_BLOCK aims;
    int16_t alliance[SZENARIO_PLAYERS] = {};
    int32_t typeValues[MISSION_TYPE_VALUES] = {};
    int16_t zoneCount = 0;
    MISSION_ZONE_RECORD zones[MISSION_MAX_ZONES];
    uint16_t unused5 = 0;
};

// The defaults of each record.
void InitUnitRecord(MISSION_UNIT_RECORD* record);
void InitItemRecord(MISSION_ITEM_RECORD* record);
void InitEventRecord(MISSION_EVENT* event);
void InitTableRecord(MISSION_ZONE_RECORD* zone);

// Records: -1 when fewer bytes than the record are given.
int16_t LocationRecordRead(LOCATION_RECORD* record, const uint8_t* bytes, size_t size);
int16_t LocationRecordWrite(const LOCATION_RECORD& record, uint8_t* bytes, size_t size);
int16_t MissionItemRecordRead(MISSION_ITEM_RECORD* record, const uint8_t* bytes, size_t size);
int16_t MissionItemRecordWrite(const MISSION_ITEM_RECORD& record, uint8_t* bytes, size_t size);

// Whether a used record can be trusted: owner 0..7, start slot -1..15, both cells on the field
// or both off the map (-42), event text and record numbers -1..127 and, for events that create
// unit records, their player 0..7. An unused record is always accepted.
bool UnitRecordValid(const MISSION_UNIT_RECORD& record);
bool ItemRecordValid(const MISSION_ITEM_RECORD& record);
// A place can be made from the record: mission 0..999 and picture offset 0..12 (hidden or not:
// a won mission's links may show a hidden place later).
bool LocationRecordValid(const LOCATION_RECORD& record);

// Whole headers. Read refuses (-1, the header then undefined) a short or malformed file; Write
// needs SzenarioHeaderSize / MISSION_HEADER_SIZE bytes and returns -1 with fewer.
size_t SzenarioHeaderSize(const SZENARIO_HEADER& header);
int16_t SzenarioHeaderRead(SZENARIO_HEADER* header, const uint8_t* bytes, size_t size);
int16_t SzenarioHeaderWrite(const SZENARIO_HEADER& header, uint8_t* bytes, size_t size);
int16_t MissionHeaderRead(MISSION_HEADER* header, const uint8_t* bytes, size_t size);
int16_t MissionHeaderWrite(const MISSION_HEADER& header, uint8_t* bytes, size_t size);

// "map\" + prefix + three digits (more when the number has them) + extension, e.g.
// ("sze", 100, ".hdr") gives "map\sze100.hdr"; -1 for a negative number or a small buffer.
int16_t SzenarioFileName(char* out, size_t outSize, const char* prefix, int32_t number, const char* extension);

// ---- Mission generation and restoration (szenario_gen.cpp) ----
class GAMEFELD_BASE;
class OBJ_CTRL_BASE;
class PLAYER_CTRL;
class SK_PLAYER;
class UNIT;
class ITEM_BASE;
class FCFLIB_GFXOBJ;
class REACHEVENT;
class DIPLOMACY;
struct ITEM_SAVE_RECORD;

enum : uint32_t { NET_FIRST_TAG = 100000 };   // network games number units and items from here
enum : size_t { SAVED_MAX_RECORDS = 256 };    // unit or item records of one store or save block

// Records of the in-game store (its units on the map, 144-byte unit save records, and its
// 72-byte item save records), as the store holds them; the store itself lives with the shell.
struct MISSION_STORE_VIEW {
    const uint8_t* units = nullptr;
    size_t unitBytes = 0;
    int16_t unitCount = 0;
    const uint8_t* items = nullptr;
    size_t itemBytes = 0;
    int16_t itemCount = 0;
};

// The troops the players of a network game chose: three unit kits and three item kits per player
// (kit numbers 0..7, -1 none), players 0..playerCount-1 of the player control.
struct NET_TROOPS {
    int16_t playerCount = 0;
    int16_t unitKits[SZENARIO_PLAYERS][3];
    int16_t itemKits[SZENARIO_PLAYERS][3];
};

// What a restore reads from a saved game held in memory, already split into its parts by the
// saved-game module: byte ranges with their record counts.
struct SAVED_RECORDS {
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    int16_t count = 0;
};
struct SAVED_ONGAME {
    int16_t mission = 0;
    int16_t campaign = 0;
    int16_t turns = 0;
    const uint8_t* missionHeader = nullptr;      // MISSION_HEADER_SIZE bytes
    size_t missionHeaderSize = 0;
    const uint8_t* players = nullptr;            // 8 player records of 8 bytes
    size_t playersSize = 0;
    SAVED_RECORDS deployed[SZENARIO_PLAYERS];     // unit save records per player slot
    SAVED_RECORDS reserve[SZENARIO_PLAYERS];
    SAVED_RECORDS items;                          // item save records
    const uint8_t* aims = nullptr;               // the aims' save record
    size_t aimsSize = 0;
    const uint8_t* diplomacy = nullptr;          // the diplomacy table's record
    size_t diplomacySize = 0;
    const uint8_t* store = nullptr;              // the in-game store, copied over storeTarget
    size_t storeSize = 0;
    uint8_t* storeTarget = nullptr;
    size_t storeTargetSize = 0;
};

// The one join of the two item records: the mission item record is the first 48 bytes of the
// item save record; the rest keeps the save record's defaults.
void MissionItemToSaveRecord(const MISSION_ITEM_RECORD& item, ITEM_SAVE_RECORD* record);

// A unit with its map view, field occupant (ground units), owner marker sprite and clone. Unused
// records make nothing unless force is set; null also for a refused record (player, type, cells
// off the field) or when a part cannot be made (what was made is taken down again).
UNIT* CreateUnit(GAMEFELD_BASE* field, OBJ_CTRL_BASE* objCtrl, SK_PLAYER* player, const MISSION_UNIT_RECORD& record,
                 FCFLIB_GFXOBJ* buttonLib, int16_t force);
UNIT* CreateAirUnit(OBJ_CTRL_BASE* objCtrl, SK_PLAYER* player, const MISSION_UNIT_RECORD& record,
                    FCFLIB_GFXOBJ* buttonLib);
// An item in the item control, in its owner's stock or on the map (view and occupant).
ITEM_BASE* CreateItem(GAMEFELD_BASE* field, OBJ_CTRL_BASE* objCtrl, PLAYER_CTRL* players,
                      const ITEM_SAVE_RECORD& record, int16_t force);
// Whether a saved record can be made into a unit or an item, checked before anything is made
// from a store or a saved game: a 144-byte unit save record with a type of the unit table, a
// cell on the field or (-42, -42) and, when used, a record UnitRecordValid accepts; a 72-byte
// item save record with a type the item control keeps, an owner 0..7 and, on the map, a cell on
// the field.
bool SavedUnitRecordValid(const uint8_t* bytes, size_t size);
bool SavedItemRecordValid(const uint8_t* bytes, size_t size);
// count 144-byte unit save records / 72-byte item save records; -1 for a count outside
// 0..SAVED_MAX_RECORDS or past the bytes given, or when a record cannot be made.
int16_t GenerateUnits(const uint8_t* records, size_t size, int16_t count, GAMEFELD_BASE* field, OBJ_CTRL_BASE* objCtrl,
                      PLAYER_CTRL* players, FCFLIB_GFXOBJ* buttonLib, SK_PLAYER* player);
int16_t GenerateItems(const uint8_t* records, size_t size, int16_t count, GAMEFELD_BASE* field, OBJ_CTRL_BASE* objCtrl,
                      PLAYER_CTRL* players);
// Network troops: the kits of each player, then units and items tagged from NET_FIRST_TAG, their
// map views with them. The mission's aims and events (in mission, when given) then name the
// mission's units and items by their new tags.
void CreateNetworkTroops(const NET_TROOPS& troops, GAMEFELD_BASE* field, OBJ_CTRL_BASE* objCtrl, PLAYER_CTRL* players,
                         FCFLIB_GFXOBJ* buttonLib, MISSION_HEADER* mission = nullptr);
// Returns the next free start slot.
int16_t CreateUnitKit(int16_t kit, SK_PLAYER* player, GAMEFELD_BASE* field, OBJ_CTRL_BASE* objCtrl,
                      PLAYER_CTRL* players, FCFLIB_GFXOBJ* buttonLib, int16_t firstSlot);
void CreateItemKit(int16_t kit, SK_PLAYER* player, GAMEFELD_BASE* field, OBJ_CTRL_BASE* objCtrl, PLAYER_CTRL* players);
// Takes the unit and everything it owns down. Without deleteView the map view is killed and left
// to the object controller's frame processing; with it the view goes at once.
void RemoveUnit(GAMEFELD_BASE* field, UNIT* unit, OBJ_CTRL_BASE* objCtrl, int16_t deleteView);
void RemoveAllUnits(PLAYER_CTRL* players, OBJ_CTRL_BASE* objCtrl);
void RemoveItem(GAMEFELD_BASE* field, ITEM_BASE* item, OBJ_CTRL_BASE* objCtrl, int16_t deleteView);

// The campaign part of the in-game store as a campaign restore reads it, split by the shell,
// which owns the store's layout: the location records (count of 52-byte records) and the 144-byte
// unit save records of the units in the mission group and in reserve.
struct SZENARIO_STORE_VIEW {
    const uint8_t* locations = nullptr;
    size_t locationBytes = 0;
    int16_t locationCount = 0;
    SAVED_RECORDS deployed;
    SAVED_RECORDS reserve;
};
// The location records of a view read into out (SZENARIO_MAX_LOCATIONS entries); the number read,
// or -1 when the count is outside 0..16 or the bytes do not hold it.
int16_t SzenarioStoreLocations(const SZENARIO_STORE_VIEW& store, LOCATION_RECORD* out);

class ANIM_SYSTEM;

class SZENARIO_BASE : public INITFLAG_BASE {
public:
    SZENARIO_BASE();
    virtual ~SZENARIO_BASE();
    SZENARIO_BASE(const SZENARIO_BASE&) = delete;
    SZENARIO_BASE& operator=(const SZENARIO_BASE&) = delete;

    // Clears both headers, both text libraries and the mission number; 0.
    virtual int16_t Init();
    // Frees both headers and text libraries.
    virtual void Exit();
    // "map\szeNNN.hdr" and "map\szeNNN.txt"; -1 when the header is missing or refused, or the
    // text library cannot be loaded (the header then stays loaded).
    virtual int16_t LoadSzenario(int16_t number);
    virtual void FreeSzenario();
    // "map\misNNN.hdr"; -1 when it is missing or refused. The text library is loaded by whoever
    // builds the mission (SetMissionTexts).
    virtual int16_t LoadMission(int16_t number);
    virtual void FreeMission();

    // Text id n, item record n, unit record n of a player; n outside 0..127 gives entry 0, a
    // player outside 0..7 or no loaded mission gives null.
    uint32_t* GetMissionText(int16_t n);
    MISSION_ITEM_RECORD* GetMissionItemRecord(int16_t n);
    MISSION_UNIT_RECORD* GetMissionUnitRecord(int16_t n, int16_t player);
    AIM_BLOCK* GetMissionAims();
    // The computer opponent's value of a unit type; the header has 32 values while types run to
    // 33, so anything outside 0..31 (or no mission) is 0.
    int32_t GetUnitTypeValue(int16_t type);

    SZENARIO_HEADER* GetSzenarioHeader() const { return m_szenario; }
    MISSION_HEADER* GetMissionHeader() const { return m_mission; }
    int16_t GetMissionNumber() const { return m_missionNumber; }
    FCFLIB_TEXT* GetSzenarioTexts() const { return m_szenarioTexts; }
    FCFLIB_TEXT* GetMissionTexts() const { return m_missionTexts; }
    // Takes ownership; a library held before is destroyed.
    void SetMissionTexts(FCFLIB_TEXT* texts);

    // ---- Mission generation and restoration (szenario_gen.cpp) ----
    // Fills the battlefield for a new mission: the loaded header's units and items, then the
    // campaign's units and items from the in-game store, the alliances and the mission's text
    // library. -1 without a loaded mission, when the store's records are refused or cannot be
    // made, or when the text library cannot be loaded.
    int16_t GenerateMission(GAMEFELD_BASE* field, OBJ_CTRL_BASE* objCtrl, PLAYER_CTRL* players,
                            FCFLIB_GFXOBJ* buttonLib, const MISSION_STORE_VIEW& store);
    int16_t GenerateMissionUnits(GAMEFELD_BASE* field, OBJ_CTRL_BASE* objCtrl, PLAYER_CTRL* players,
                                 FCFLIB_GFXOBJ* buttonLib);
    int16_t GenerateMissionItems(GAMEFELD_BASE* field, OBJ_CTRL_BASE* objCtrl, PLAYER_CTRL* players);
    // A network game deals the mission's sides out to its players: everything of side s in the
    // loaded header (its units, the items it owns, the players its aims, point limits and events
    // name) becomes player playerOfSide[s]'s. The start rows stay: side s's row is the row of the
    // player given side s. -1, changing nothing, without a mission or when playerOfSide is not a
    // permutation of the players 0..7.
    int16_t GiveSidesToPlayers(const int16_t playerOfSide[SZENARIO_PLAYERS]);
    // Moves the player's deployed ground units with a start slot 0..15 to the start cells of row
    // startRow (0..7) of the header (null: the loaded one). Start cells off the field are skipped.
    void PlaceUnitsAtStart(const MISSION_HEADER* header, SK_PLAYER* player, GAMEFELD_BASE* field, int16_t startRow);
    // Rebuilds a mission from a saved game. Every step is checked: a step that fails logs
    // "RestoreOngame: ..." (WARNING) and the whole restore answers -1 rather than reporting a
    // partly restored mission as restored.
    int16_t RestoreOngame(const SAVED_ONGAME& saved, OBJ_CTRL_BASE* objCtrl, FCFLIB_GFXOBJ* buttonLib,
                          GAMEFELD_BASE* field, REACHEVENT* aims);
    // ---- The campaign map's campaign (szenario_camp.cpp) ----
    // Locations of the loaded campaign header, its units for the player (the deployed ones in the
    // mission group) and its items (none on the campaign map). -1 after the log line of the first
    // failure; the objects made so far stay.
    int16_t GenerateSzenario(OBJ_CTRL_BASE* objCtrl, FCFLIB_GFXOBJ* locationLib, SK_PLAYER* player);
    // The same from the in-game store: its locations, then its units in the group and in reserve.
    int16_t RestoreSzenario(const SZENARIO_STORE_VIEW& store, OBJ_CTRL_BASE* objCtrl, FCFLIB_GFXOBJ* locationLib,
                            SK_PLAYER* player);
    // One LOCATION per record without the hidden bit, each with the small map of its mission
    // (element 1 of "map\misNNN.lib"). The records must outlive the locations. A count outside
    // 0..16 or a mission number outside 0..999 is refused.
    int16_t CreateLocations(LOCATION_RECORD* records, int16_t count, OBJ_CTRL_BASE* objCtrl,
                            FCFLIB_GFXOBJ* locationLib);
    int16_t CreateSzenarioUnits(OBJ_CTRL_BASE* objCtrl, SK_PLAYER* player);
    // count 144-byte unit save records; a count outside 0..256 or past the bytes is refused.
    int16_t RestoreUnits(const uint8_t* records, size_t size, int16_t count, OBJ_CTRL_BASE* objCtrl,
                         SK_PLAYER* player);
    int16_t CreateSzenarioItems() { return 0; }
    int16_t RestoreItems() { return 0; }
    // A won mission: each location of that mission becomes finished and hands its links' status to
    // the linked locations (links outside 0..count-1 ignored).
    static void ModifyLocations(LOCATION_RECORD* records, int16_t count, int16_t wonMission);
    // The picture group of a location's status: 35 with bit 2, else 61 with bit 3, else 48.
    static int16_t LocationPictureGroup(uint32_t status);

    // Loads "map\misNNN.txt" of the current mission into the scenario; caller names its log lines.
    int16_t LoadMissionTexts(const char* caller);

private:
    SZENARIO_HEADER* m_szenario;
    MISSION_HEADER* m_mission;
    int16_t m_missionNumber;
    FCFLIB_TEXT* m_szenarioTexts;
    FCFLIB_TEXT* m_missionTexts;
};
