#include "democampaign.h"

#include <cstdio>
#include <string>
#include <vector>

#include "blmem.h"
#include "demodata.h"
#include "demomission.h"
#include "demostory.h"
#include "demotext.h"
#include "fcf.h"
#include "fcfwrite.h"
#include "file.h"
#include "logsys.h"
#include "pfile.h"
#include "skplayer.h"
#include "szenario.h"

const int16_t DEMO_Missions[DEMO_MISSION_COUNT] = {1, 2, 3, 4, 5, 6, 7};

namespace {

// ---- the campaign ----------------------------------------------------------------------------------

// Campaign texts: title, then name and short description of each location.
const char* const kSzenarioTexts[] = {
    "Feldzug im Grenzland",
    "Nordpass",
    "Die Passstraße ist vom Gegner besetzt. Zerstört seinen Befehlsbunker.",
    "Alter Hafen",
    "Ein Spähtrupp muss den Kai erreichen, bevor die Fähre ablegt.",
    "Festung Hohenfels",
    "Die letzte Stellung des Gegners. Sammelt genug Siegpunkte.",
};

struct LocationRow {
    int16_t x, y;
    uint32_t status;
    int16_t picture;
    int16_t value;
    int16_t links[4];
    uint32_t linkStatus[4];
    int8_t ratings[6];
};

// The first location is open; winning it opens the second, the second opens the third. A
// location can be started only while its status has LOCATION_GROUP_A (bit 2), so that is the
// status a link hands on. A won mission's own player-0 units and the units taken over in it join
// the mission group: each place takes every unit the places before it can hand on, so no group
// has to be trimmed by hand.
const LocationRow kLocations[DEMO_CAMPAIGN_LOCATIONS] = {
    {120, 300, LOCATION_GROUP_A, 0, 4, {1, -1, -1, -1}, {LOCATION_GROUP_A, 0, 0, 0}, {1, -1, 0, 2, 0, -1}},
    {330, 180, LOCATION_HIDDEN | LOCATION_GROUP_A, 3, 8, {2, -1, -1, -1}, {LOCATION_GROUP_A, 0, 0, 0}, {-1, 2, 1, 0, -2, 1}},
    {380, 24, LOCATION_HIDDEN | LOCATION_GROUP_B, 6, 11, {-1, -1, -1, -1}, {0, 0, 0, 0}, {-2, -2, 1, 1, 2, 2}},
};

// The player's starting troops: three ground units in the mission group, one in reserve. The
// first mission adds its own units, the aircraft among them.
struct TroopRow {
    int16_t type;
    int16_t deployed;
    uint32_t tag;
};
const TroopRow kTroops[] = {{1, 1, 1}, {5, 1, 2}, {9, 1, 3}, {13, 0, 4}};

// ---- the missions -----------------------------------------------------------------------------------

// The campaign missions' own player-0 units stand on cells of their own: the start slots belong to
// the mission group the player brings.
struct UnitRow {
    int16_t player;
    int16_t type;
    int16_t slot;        // start slot, -1 none
    int16_t cellX, cellY;
    uint32_t tag;
    int16_t eventText;   // shown when the unit is destroyed, -1 none
};

struct ItemRow {
    // Item type (the stock is what loading and "Nutzen" work on): 2 fuel can and 26 shells for the
    // light guns (used from the stock), 16 extra tank and 5 armour plates (carried by the ground
    // vehicles, used from their slots), 28 a gun type 13 can carry, 3 rockets, 10 weapon repair.
    int16_t type;
    int16_t owner;
    int16_t onMap;
    int16_t cellX, cellY;
    uint32_t tag;
};

struct MissionRow {
    const char* texts[6];   // name, briefing, messages
    int16_t sightBonus;
    std::vector<UnitRow> units;
    std::vector<ItemRow> items;
    std::vector<MISSION_AIM> aims;
    AIM_LIMIT limit0;       // player 0's point limits
    std::vector<MISSION_ZONE_RECORD> zones;
    AIM_LIMIT limit7 = {};  // the abandoned player's: its points count what the player lost
};

MISSION_AIM MakeAim(uint32_t kind, uint32_t effect, uint32_t tag, int32_t cx, int32_t cy, int16_t points, int16_t player)
{
    MISSION_AIM a;
    a.state = AIM_ACTIVE | kind;
    a.effect = effect;
    a.unitTag = tag;
    a.cellX = cx;
    a.cellY = cy;
    a.points = points;
    a.player = player;
    return a;
}

// A network mission's aims: the first of the network game's players to bring any unit to the
// cell wins.
std::vector<MISSION_AIM> NetworkAims(int32_t cx, int32_t cy)
{
    std::vector<MISSION_AIM> aims;
    for (int16_t p = 0; p < int16_t(DEMO_NETWORK_PLAYERS); ++p) aims.push_back(MakeAim(AIM_UNIT_REACHED, AIM_EFFECT_WON, 0, cx, cy, 0, p));
    return aims;
}

// Player 0 is the human, player 1 the computer, player 7 neutral: its units stand without crew
// and wait to be taken over. Tags: 100s for the human's units, 1000s for the computer's, 2000s
// for neutral ones, 3000s for items, each mission a hundred of its own. The store carries the
// group and the stock on to every later mission, also into the next campaign, and orders find
// units and items by tag: no mission on the road may use a tag of one before it.
const std::vector<MissionRow>& Missions()
{
    static const std::vector<MissionRow> rows = {
        {{"Nordpass",
          "Der Gegner hält die Passstraße. Sein Befehlsbunker steht am Ostende des Passes. "
          "Zerstört ihn, dann ist der Weg nach Süden frei. Verliert ihr Radpanzer und Spähwagen, "
          "ist die Schlacht verloren.",
          "Der Befehlsbunker ist zerstört!",
          "Ein feindlicher Hubschrauber ist abgestürzt.",
          "Das Geschütz im Tal ist zerstört.",
          ""},
         0,
         {{0, 1, -1, 2, 12, 101, -1},
          {0, 5, -1, 3, 13, 102, -1},
          {0, 30, -1, CELL_OFFMAP, CELL_OFFMAP, 103, -1},
          {1, 2, -1, 24, 10, 1001, -1},
          {1, 3, -1, 25, 14, 1002, -1},
          {1, 31, -1, 27, 8, 1003, 3},
          {1, 24, -1, 29, 12, 1004, 2},
          {7, 25, -1, 15, 20, 2001, 4}},
         {{2, 0, 1, 10, 12, 3001},
          {26, 0, 0, CELL_OFFMAP, CELL_OFFMAP, 3002},
          {16, 0, 0, CELL_OFFMAP, CELL_OFFMAP, 3003},
          {5, 0, 0, CELL_OFFMAP, CELL_OFFMAP, 3004}},
         // The bomber alone cannot hold the pass: the mission is lost with both ground vehicles,
         // each destroyed or left by its crew (then it belongs to the abandoned player, whose
         // loss points count them).
         {MakeAim(AIM_UNIT_DESTROYED, AIM_EFFECT_WON | AIM_EFFECT_POSITIVE, 1004, -1, -1, 10, 0),
          MakeAim(AIM_UNIT_DESTROYED, AIM_EFFECT_NEGATIVE, 101, -1, -1, 10, SKPLAYER_NEUTRAL),
          MakeAim(AIM_UNIT_DESTROYED, AIM_EFFECT_NEGATIVE, 102, -1, -1, 10, SKPLAYER_NEUTRAL),
          MakeAim(AIM_OWNER_CHANGED, AIM_EFFECT_NEGATIVE, 101, -1, -1, 10, SKPLAYER_NEUTRAL),
          MakeAim(AIM_OWNER_CHANGED, AIM_EFFECT_NEGATIVE, 102, -1, -1, 10, SKPLAYER_NEUTRAL)},
         {0, 0, 0},
         {{0, 0, 0, {0, 4, 5, SAMPLE_NONE}, {4, 3, 3, 0}}, {700, 900, 250, {2, 4, SAMPLE_NONE, SAMPLE_NONE}, {5, 4, 0, 0}}},
         {AIM_LIMIT_NEGATIVE, 0, 20}},
        {{"Alter Hafen",
          "Bringt eine Einheit zum Kai im Osten des Hafens, bevor der Gegner die Fähre versenkt. "
          "Verliert nicht den Funkwagen.",
          "Der Kai ist erreicht!",
          "Der Funkwagen ist verloren.",
          "",
          ""},
         1,
         {{0, 6, -1, 9, 14, 201, 3},
          {0, 9, -1, 9, 18, 202, -1},
          {1, 7, -1, 20, 16, 1101, -1},
          {1, 12, -1, 22, 6, 1102, -1},
          {1, 32, -1, 26, 24, 1103, -1},
          {1, 26, -1, 24, 26, 1104, -1},
          {7, 27, -1, 12, 4, 2101, -1}},
         {{2, 0, 1, 14, 18, 3101},
          {3, 1, 1, 18, 20, 3102},
          {26, 0, 0, CELL_OFFMAP, CELL_OFFMAP, 3103},
          {16, 0, 0, CELL_OFFMAP, CELL_OFFMAP, 3104},
          {28, 0, 0, CELL_OFFMAP, CELL_OFFMAP, 3105}},
         {MakeAim(AIM_UNIT_REACHED, AIM_EFFECT_WON, 0, 29, 16, 0, 0),
          MakeAim(AIM_UNIT_DESTROYED, AIM_EFFECT_LOST, 201, -1, -1, 0, 0)},
         {0, 0, 0},
         {{0, 0, 0, {2, 4, 7, 8}, {4, 3, 2, 2}}, {1200, 800, 300, {1, SAMPLE_NONE, SAMPLE_NONE, SAMPLE_NONE}, {3, 0, 0, 0}}}},
        {{"Festung Hohenfels",
          "Die Festung ist stark befestigt. Jede zerstörte Stellung bringt zehn Punkte, "
          "dreißig Punkte entscheiden die Schlacht. Wer zwanzig Punkte an Verlusten hat, verliert.",
          "Eine Stellung ist gefallen.",
          "Die Festung ist gefallen!",
          "",
          ""},
         2,
         {{0, 4, -1, 2, 13, 301, -1},
          {0, 8, -1, 2, 16, 302, -1},
          {1, 26, -1, 26, 8, 1201, 2},
          {1, 28, -1, 28, 16, 1202, 2},
          {1, 29, -1, 26, 24, 1203, 2},
          {1, 4, -1, 22, 16, 1204, -1},
          {1, 33, -1, 30, 30, 1205, -1},
          {7, 25, -1, 16, 2, 2201, -1}},
         {{2, 0, 0, CELL_OFFMAP, CELL_OFFMAP, 3201}, {26, 0, 0, CELL_OFFMAP, CELL_OFFMAP, 3202},
          {16, 0, 0, CELL_OFFMAP, CELL_OFFMAP, 3204},
          {10, 1, 1, 20, 20, 3203}},
         {MakeAim(AIM_UNIT_DESTROYED, AIM_EFFECT_POSITIVE, 1201, -1, -1, 10, 0),
          MakeAim(AIM_UNIT_DESTROYED, AIM_EFFECT_POSITIVE, 1202, -1, -1, 10, 0),
          MakeAim(AIM_UNIT_DESTROYED, AIM_EFFECT_POSITIVE, 1203, -1, -1, 10, 0),
          MakeAim(AIM_UNIT_DESTROYED, AIM_EFFECT_NEGATIVE, 301, -1, -1, 10, 0),
          MakeAim(AIM_UNIT_DESTROYED, AIM_EFFECT_NEGATIVE, 302, -1, -1, 10, 0)},
         {AIM_LIMIT_POSITIVE | AIM_LIMIT_NEGATIVE, 30, 20},
         {{0, 0, 0, {0, 9, 3, SAMPLE_NONE}, {5, 2, 3, 0}}, {1300, 800, 200, {3, SAMPLE_NONE, SAMPLE_NONE, SAMPLE_NONE}, {6, 0, 0, 0}}}},
        // The network maps 4 to 6: no forces of their own (every player brings the troops chosen
        // for the game), a neutral unit to take over, fuel on the field, and an aim in the middle
        // of the map that counts points but decides nothing: a player is out when it has lost all
        // its units.
        {{"Zwei Brücken",
          "Ein Fluss teilt das Land, zwei Brücken führen hinüber. Wer alle seine Einheiten "
          "verliert, scheidet aus. Wer als Letzter übrig bleibt, hat das Feld für sich.",
          "Die Mitte ist erreicht!",
          "",
          "",
          ""},
         0,
         {{7, 25, -1, 16, 8, 2301, -1}},
         {{2, 0, 1, 12, 20, 3301}, {2, 0, 1, 20, 11, 3302}},
         NetworkAims(16, 14),
         {0, 0, 0},
         {{0, 0, 0, {0, 4, 5, SAMPLE_NONE}, {4, 3, 3, 0}}}},
        {{"Seenland",
          "Zwischen drei Seen liegt eine Wiese. Wer alle seine Einheiten verliert, scheidet "
          "aus. Wer als Letzter übrig bleibt, hat das Feld für sich.",
          "Die Wiese ist erreicht!",
          "",
          "",
          ""},
         1,
         {{7, 27, -1, 5, 20, 2401, -1}},
         {{2, 0, 1, 8, 16, 3401}, {2, 0, 1, 24, 16, 3402}},
         NetworkAims(16, 16),
         {0, 0, 0},
         {{0, 0, 0, {2, 4, 7, 8}, {4, 3, 2, 2}}}},
        {{"Felsplateau",
          "Auf dem Plateau stehen Felsen und Wälder. Wer alle seine Einheiten verliert, "
          "scheidet aus. Wer als Letzter übrig bleibt, hat das Feld für sich.",
          "Der Sattel ist erreicht!",
          "",
          "",
          ""},
         0,
         {{7, 25, -1, 9, 16, 2501, -1}},
         {{2, 0, 1, 22, 16, 3501}, {10, 0, 1, 16, 10, 3502}},
         NetworkAims(16, 16),
         {0, 0, 0},
         {{0, 0, 0, {0, 9, 3, SAMPLE_NONE}, {5, 2, 3, 0}}}},
        // Mission 7, the second campaign's: the harbour of mission 2 as the fishing village, its
        // forces where they stood there, with tags of their own.
        {{"Fischerdorf",
          "Der Gegner hält das alte Fischerdorf an der Küste. Bringt eine Einheit zum Kai im Osten "
          "des Dorfes. Verliert nicht den Funkwagen.",
          "Der Kai ist erreicht!",
          "Der Funkwagen ist verloren.",
          "",
          ""},
         1,
         {{0, 6, -1, 9, 14, 701, 3},
          {0, 9, -1, 9, 18, 702, -1},
          {1, 7, -1, 20, 16, 1601, -1},
          {1, 12, -1, 22, 6, 1602, -1},
          {1, 32, -1, 26, 24, 1603, -1},
          {1, 26, -1, 24, 26, 1604, -1},
          {7, 27, -1, 12, 4, 2601, -1}},
         {{2, 0, 1, 14, 18, 3601},
          {3, 1, 1, 18, 20, 3602},
          {26, 0, 0, CELL_OFFMAP, CELL_OFFMAP, 3603},
          {16, 0, 0, CELL_OFFMAP, CELL_OFFMAP, 3604},
          {28, 0, 0, CELL_OFFMAP, CELL_OFFMAP, 3605}},
         {MakeAim(AIM_UNIT_REACHED, AIM_EFFECT_WON, 0, 29, 16, 0, 0),
          MakeAim(AIM_UNIT_DESTROYED, AIM_EFFECT_LOST, 701, -1, -1, 0, 0)},
         {0, 0, 0},
         {{0, 0, 0, {2, 4, 7, 8}, {4, 3, 2, 2}}, {1200, 800, 300, {1, SAMPLE_NONE, SAMPLE_NONE, SAMPLE_NONE}, {3, 0, 0, 0}}}},
    };
    return rows;
}

int16_t TextCount(const MissionRow& m)
{
    int16_t n = 0;
    while (n < 6 && m.texts[n][0] != '\0') ++n;
    return n;
}

// A TCF library of the (UTF-8) texts, written as Windows-1252, labelled with their index.
int16_t WriteTexts(const std::string& path, const char* const* texts, int16_t count)
{
    std::vector<std::string> converted(static_cast<size_t>(count));
    std::vector<std::string> labels(static_cast<size_t>(count));
    std::vector<TCF_ENTRY> entries(static_cast<size_t>(count));
    for (int16_t i = 0; i < count; ++i) {
        if (!DEMO_Utf8ToCp1252(texts[i], &converted[i])) {
            LOG_Write(nullptr, LOG_ERROR, "DEMO_WriteCampaign: Text %d of <%s> is not Windows-1252.", int(i), path.c_str());
            return -1;
        }
        labels[i] = std::to_string(i);
        entries[i] = TCF_ENTRY{TCF_ID_TEXT, labels[i].c_str(), converted[i].c_str()};
    }
    return FCF_WriteTCF(path.c_str(), entries.data(), count);
}

std::vector<std::string>& FileNames()
{
    static std::vector<std::string> names;
    if (names.empty()) {
        char name[64];
        for (const char* ext : {".hdr", ".txt"}) {
            SzenarioFileName(name, sizeof name, "sze", DEMO_CAMPAIGN, ext);
            names.push_back(name);
        }
        for (int16_t m : DEMO_Missions)
            for (const char* ext : {".hdr", ".txt"}) {
                SzenarioFileName(name, sizeof name, "mis", m, ext);
                names.push_back(name);
            }
        // The ground files (demomission.h), written after the headers and texts.
        SzenarioFileName(name, sizeof name, "sze", DEMO_CAMPAIGN, ".bcf");
        names.push_back(name);
        for (int16_t m : DEMO_Missions)
            for (const char* ext : {".map", ".bcf", ".lib"}) {
                SzenarioFileName(name, sizeof name, "mis", m, ext);
                names.push_back(name);
            }
    }
    return names;
}

int16_t SaveBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    return FILE_Save(path.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size())) ==
                   static_cast<int32_t>(bytes.size())
               ? 0
               : -1;
}

// The start slots of every row, for the network game: a network player's units stand on
// the row of the player's place in the turn order, up to three kits of four units each. Each row
// gathers around its own spot at the edge or in a corner; a cell is taken only on open ground
// (its right neighbour too, for units of two cells), one cell apart from every other start cell,
// unit and item, so no mission's ground needs to change for them.
void FillNetworkStartSlots(int16_t index, MISSION_HEADER* h)
{
    static const int16_t kSpot[SZENARIO_PLAYERS][2] = {{3, 14}, {28, 14}, {15, 3}, {15, 28},
                                                        {4, 4},  {27, 27}, {27, 4}, {4, 27}};
    bool blocked[DEMO_FIELD_SIZE][DEMO_FIELD_SIZE] = {};
    auto block = [&blocked](int cx, int cy) {
        for (int y = cy - 1; y <= cy + 1; ++y)
            for (int x = cx - 1; x <= cx + 1; ++x)
                if (x >= 0 && y >= 0 && x < DEMO_FIELD_SIZE && y < DEMO_FIELD_SIZE) blocked[y][x] = true;
    };
    auto open = [index](int x, int y) {
        if (x < 0 || y < 0 || x >= DEMO_FIELD_SIZE || y >= DEMO_FIELD_SIZE) return false;
        const DEMO_GROUND g = DEMO_RawMissionGround(index, x, y);
        return g == DEMO_GRASS || g == DEMO_ROAD;
    };
    for (int p = 0; p < int(SZENARIO_PLAYERS); ++p)
        for (int k = 0; k < h->unitCount[p] && k < int(MISSION_MAX_UNITS); ++k) block(h->units[p][k].cellX, h->units[p][k].cellY);
    for (int k = 0; k < h->itemCount && k < int(MISSION_MAX_ITEMS); ++k)
        if (h->items[k].onMap) block(h->items[k].cellX, h->items[k].cellY);
    // The campaign's cells first, where nothing of the mission stands on them.
    bool picked[SZENARIO_PLAYERS][SZENARIO_START_SLOTS] = {};
    for (int16_t r = 0; r < 2; ++r)
        for (int16_t s = 0; s < DEMO_CAMPAIGN_START_SLOTS; ++s) {
            int16_t x = 0, y = 0;
            DEMO_CampaignStartCell(r, s, &x, &y);
            bool free = true;
            for (int p = 0; p < int(SZENARIO_PLAYERS); ++p)
                for (int k = 0; k < h->unitCount[p] && k < int(MISSION_MAX_UNITS); ++k)
                    free &= h->units[p][k].cellX != x || h->units[p][k].cellY != y;
            for (int k = 0; k < h->itemCount && k < int(MISSION_MAX_ITEMS); ++k)
                free &= !h->items[k].onMap || h->items[k].cellX != x || h->items[k].cellY != y;
            if (!free) continue;
            h->startX[r][s] = x;
            h->startY[r][s] = y;
            picked[r][s] = true;
        }
    for (int r = 0; r < 2; ++r)
        for (int s = 0; s < DEMO_CAMPAIGN_START_SLOTS; ++s)
            if (picked[r][s]) block(h->startX[r][s], h->startY[r][s]);
    for (int r = 0; r < int(SZENARIO_PLAYERS); ++r)
        for (int s = 0; s < int(SZENARIO_START_SLOTS); ++s) {
            if (picked[r][s]) continue;
            int best = -1, bestX = 0, bestY = 0;
            for (int y = 0; y < DEMO_FIELD_SIZE; ++y)
                for (int x = 0; x < DEMO_FIELD_SIZE; ++x) {
                    if (blocked[y][x] || !open(x, y) || !open(x + 1, y)) continue;
                    const int d = (x - kSpot[r][0]) * (x - kSpot[r][0]) + (y - kSpot[r][1]) * (y - kSpot[r][1]);
                    if (best < 0 || d < best) {
                        best = d;
                        bestX = x;
                        bestY = y;
                    }
                }
            if (best < 0) return;  // the field is full; the rest stay at (0, 0), unused
            h->startX[r][s] = static_cast<int16_t>(bestX);
            h->startY[r][s] = static_cast<int16_t>(bestY);
            block(bestX, bestY);
        }
}

} // namespace

void DEMO_CampaignStartCell(int16_t row, int16_t slot, int16_t* x, int16_t* y)
{
    *x = static_cast<int16_t>((row == 0 ? 5 : 28) + slot % 2);
    *y = static_cast<int16_t>(9 + slot);
}

void DEMO_MakeSzenarioHeader(SZENARIO_HEADER* h)
{
    *h = SZENARIO_HEADER{};
    h->locationCount = DEMO_CAMPAIGN_LOCATIONS;
    for (int i = 0; i < DEMO_CAMPAIGN_LOCATIONS; ++i) {
        const LocationRow& row = kLocations[i];
        LOCATION_RECORD& r = h->locations[i];
        r.x = row.x;
        r.y = row.y;
        r.status = row.status;
        r.pictureOffset = row.picture;
        r.mission = DEMO_Missions[i];
        r.value = row.value;
        for (int k = 0; k < 4; ++k) {
            r.links[k] = row.links[k];
            r.linkStatus[k] = row.linkStatus[k];
        }
        for (int k = 0; k < 6; ++k) r.ratings[k] = row.ratings[k];
    }
    h->finalMission = DEMO_Missions[DEMO_CAMPAIGN_LOCATIONS - 1];
    h->nextSzenario = 101;  // the second demo campaign (demoszemap.h)
    h->unitCount = static_cast<int16_t>(sizeof kTroops / sizeof kTroops[0]);
    for (int16_t i = 0; i < h->unitCount; ++i) {
        MISSION_UNIT_RECORD& u = h->units[i];
        InitUnitRecord(&u);
        u.used = 1;
        u.type = kTroops[i].type;
        u.deployed = kTroops[i].deployed;
        u.tag = kTroops[i].tag;
    }
}

int16_t DEMO_MakeMissionHeader(int16_t index, MISSION_HEADER* h)
{
    if (index < 0 || index >= DEMO_MISSION_COUNT) return -1;
    const MissionRow& m = Missions()[static_cast<size_t>(index)];
    *h = MISSION_HEADER{};
    h->sightBonus = m.sightBonus;
    for (const UnitRow& row : m.units) {
        const int16_t n = h->unitCount[row.player]++;
        MISSION_UNIT_RECORD& u = h->units[row.player][n];
        u.used = 1;
        u.type = row.type;
        u.startSlot = row.slot;
        u.deployed = row.player == 0 ? 1 : 0;
        u.owner = row.player;
        u.tag = row.tag;
        u.cellX = row.cellX;
        u.cellY = row.cellY;
        if (row.eventText >= 0) {
            u.event.flags = 0x2;  // its own event: shown when the unit is destroyed (side 1)
            u.event.text = row.eventText;
        }
    }
    for (const ItemRow& row : m.items) {
        MISSION_ITEM_RECORD& it = h->items[h->itemCount++];
        it.type = row.type;
        it.owner = row.owner;
        it.onMap = row.onMap;
        it.cellX = row.cellX;
        it.cellY = row.cellY;
        it.tag = row.tag;
    }
    FillNetworkStartSlots(index, h);
    // Text id n names the story requester's picture and entry n of the mission's library.
    for (int16_t i = 0; i < TextCount(m); ++i) h->textIds[i] = DEMO_MissionTextId(index, i);
    for (size_t i = 0; i < m.aims.size(); ++i) h->aims.aims[i] = m.aims[i];
    h->aims.limits[0] = m.limit0;
    h->aims.limits[SKPLAYER_NEUTRAL] = m.limit7;
    // Player 1 is the computer; no alliances (0 where the list has nothing). The computer rates a
    // target in opportunity fire 3000 below zero before the unit type's value: values above that
    // keep such units worth going for, or both sides end up waiting for each other for ever.
    for (int16_t t = 0; t < static_cast<int16_t>(MISSION_TYPE_VALUES); ++t)
        h->typeValues[t] = t >= 24 ? 5000 : (t >= 1 ? 3500 + 100 * (t % 5) : 0);
    h->zoneCount = static_cast<int16_t>(m.zones.size());
    for (size_t i = 0; i < m.zones.size(); ++i) h->zones[i] = m.zones[i];
    return 0;
}

int32_t DEMO_CampaignFileCount()
{
    return static_cast<int32_t>(FileNames().size());
}

const char* DEMO_CampaignFile(int32_t index)
{
    const auto& names = FileNames();
    return (index >= 0 && static_cast<size_t>(index) < names.size()) ? names[static_cast<size_t>(index)].c_str() : nullptr;
}

int16_t DEMO_WriteCampaign(const std::string& directory)
{
    const std::string map = DEMO_JoinPath(directory, "map");
    if (!plat::FileExists(map.c_str()) && DIR_MakeDir(map.c_str()) != 0) {
        LOG_Write(nullptr, LOG_ERROR, "DEMO_WriteCampaign: Cannot create <%s>.", map.c_str());
        return -1;
    }
    int32_t file = 0;
    auto fail = [](const std::string& path) {
        LOG_Write(nullptr, LOG_ERROR, "DEMO_WriteCampaign: Cannot write <%s>.", path.c_str());
        return int16_t(-1);
    };

    SZENARIO_HEADER* szenario = KNEW SZENARIO_HEADER;
    if (!szenario) return fail(DEMO_CampaignFile(0));
    DEMO_MakeSzenarioHeader(szenario);
    std::vector<uint8_t> bytes(SzenarioHeaderSize(*szenario));
    const int16_t built = SzenarioHeaderWrite(*szenario, bytes.data(), bytes.size());
    delete szenario;
    std::string path = DEMO_JoinPath(directory, DEMO_CampaignFile(file++));
    if (built != 0 || SaveBytes(path, bytes) != 0) return fail(path);
    path = DEMO_JoinPath(directory, DEMO_CampaignFile(file++));
    if (WriteTexts(path, kSzenarioTexts, static_cast<int16_t>(sizeof kSzenarioTexts / sizeof kSzenarioTexts[0])) != 0)
        return fail(path);

    MISSION_HEADER* mission = KNEW MISSION_HEADER;
    if (!mission) return fail(DEMO_CampaignFile(file));
    bytes.assign(MISSION_HEADER_SIZE, 0);
    for (int16_t i = 0; i < DEMO_MISSION_COUNT; ++i) {
        DEMO_MakeMissionHeader(i, mission);
        path = DEMO_JoinPath(directory, DEMO_CampaignFile(file++));
        if (MissionHeaderWrite(*mission, bytes.data(), bytes.size()) != 0 || SaveBytes(path, bytes) != 0) {
            delete mission;
            return fail(path);
        }
        const MissionRow& m = Missions()[static_cast<size_t>(i)];
        path = DEMO_JoinPath(directory, DEMO_CampaignFile(file++));
        if (DEMO_WriteMissionTexts(path, i, m.texts, TextCount(m)) != 0) {
            delete mission;
            return fail(path);
        }
    }
    delete mission;
    return DEMO_WriteMissionGround(directory);
}
