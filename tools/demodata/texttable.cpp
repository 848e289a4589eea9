// The global texts of the demo data, in UTF-8 (written out as Windows-1252).
//
// Text numbers the game reads:
//   20 + unit type         unit names (unit-info requester)
//   53 + item type         item names (equipment requester)
//   0x70 + player index    "player n's turn" (info requester at the start of a human turn)
//   120 + 11 n + i         eleven description lines of description number n (equipment requester)
//   483 .. 497             labels of the unit-info and equipment requesters, 490/491 yes/no
//   503 .. 515             mission end, computer turn, save/load titles and campaign-map messages
//   516 .. 521             the network game's words: no place for a joining player, its connection
//                          gone before the answer, the server left, a player left (before its number),
//                          a login refused for its name or for a game that has started;
//                          an info requester's line holds 19 characters
// Every other number below the highest one gets a placeholder "Text <n>" until the game gives it a
// meaning. The groups overlap in two places, by how the numbers fall: 53 is unit type 33's name
// (item type 0 is only a placeholder type), and 112 and 113 are the turn texts of players 0 and 1
// (the names of the map-object item types 59 and 60 would fall there).
#include <cstdio>

#include "demotext.h"

namespace {

// 20 + unit type. Types 20 to 23 are empty types.
const char* const kUnitNames[34] = {
    "Keine Einheit",          // 0
    "Radpanzer",              // 1
    "Versorgungslaster",      // 2
    "Schützenpanzer",         // 3
    "Kampfpanzer",            // 4
    "Spähwagen",              // 5
    "Geländewagen",           // 6
    "Jagdpanzer",             // 7
    "Mannschaftswagen",       // 8
    "Radpanzer II",           // 9
    "Granatwerfer",           // 10
    "Raketenwerfer",          // 11
    "Bergepanzer",            // 12
    "Pionierpanzer",          // 13
    "Kradschützen",           // 14
    "Schützenwagen",          // 15
    "Leichter Panzer",        // 16
    "Mittlerer Panzer",       // 17
    "Feldhaubitze",           // 18
    "Tanklaster",             // 19
    "Unbekannt",              // 20
    "Unbekannt",              // 21
    "Unbekannt",              // 22
    "Unbekannt",              // 23
    "Bunker",                 // 24
    "Geschützstand",          // 25
    "Festung",                // 26
    "Wachturm",               // 27
    "Beobachtungsturm",       // 28
    "Flakstellung",           // 29
    "Bomber",                 // 30
    "Kampfhubschrauber",      // 31
    "Jagdflugzeug",           // 32
    "Schlachtflugzeug",       // 33
};

// 53 + item type, for item types 1 to 58.
const char* const kItemNames[59] = {
    nullptr,                  // 0: placeholder type; its number is unit type 33's name
    "Funkgerät",              // 1
    "Benzinkanister",         // 2
    "Raketen",                // 3
    "Fernglas",               // 4
    "Panzerplatten",          // 5
    "Verbundpanzerung",       // 6
    "Schneeketten",           // 7
    "Ersatzteile",            // 8
    "Werkzeugkiste",          // 9
    "Waffenwerkstatt",        // 10
    "Ersatzmotor",            // 11
    "Waffenpflegeset",        // 12
    "Spezialtreibstoff",      // 13
    "Munitionskiste",         // 14
    "Zusatzmagazin",          // 15
    "Zusatztank",             // 16
    "Tarnnetz",               // 17
    "Breitketten",            // 18
    "Geländereifen",          // 19
    "Ersatzmannschaft",       // 20
    "Tankfass",               // 21
    "Reparatursatz",          // 22
    "Rekrut",                 // 23
    "Landkarte",              // 24
    "Kompass",                // 25
    "Granaten",               // 26
    "Schweißgerät",           // 27
    "Kanone",                 // 28
    "Maschinengewehr",        // 29
    "Raketenaufsatz",         // 30
    "Schnellfeuerkanone",     // 31
    "Bomben",                 // 32
    "Artilleriegranaten",     // 33
    "Wohnhaus",               // 34
    "Lagerhalle",             // 35
    "Fabrik",                 // 36
    "Mauer",                  // 37
    "Zaun",                   // 38
    "Scheune",                // 39
    "Hütte",                  // 40
    "Brunnen",                // 41
    "Funkmast",               // 42
    "Wasserturm",             // 43
    "Silo",                   // 44
    "Kirche",                 // 45
    "Kaserne",                // 46
    "Tankstelle",             // 47
    "Trümmer",                // 48
    "Kiste",                  // 49
    "Fass",                   // 50
    "Sandsäcke",              // 51
    "Baumstumpf",             // 52
    "Felsbrocken",            // 53
    "Strohballen",            // 54
    "Karren",                 // 55
    "Leichtes Wrack",         // 56
    "Wrack",                  // 57
    "Schweres Wrack",         // 58
};

// 0x70 + player index.
const char* const kPlayerTurn[7] = {
    "Spieler 1 ist am Zug.",
    "Spieler 2 ist am Zug.",
    "Spieler 3 ist am Zug.",
    "Spieler 4 ist am Zug.",
    "Spieler 5 ist am Zug.",
    "Spieler 6 ist am Zug.",
    "Spieler 7 ist am Zug.",
};

// 120 + 11 n + line: description number n and the item types that show it. Lines not given are
// empty. Number 18 has no item type; it keeps its placeholders.
struct Description {
    int n;
    const char* lines[11];
};

const Description kDescriptions[] = {
    {0, {"Ein überholter Motor.", "Ersetzt verschlissene Teile", "des Antriebs und senkt", "den Motorschaden deutlich."}},
    {1, {"Treibstoff für unterwegs.", "Füllt den Tank der Einheit", "auf, die ihn benutzt."}},
    {2, {"Granaten für leichte", "Kanonen. Ergänzt die", "Munition der Waffe."}},
    {3, {"Frische Leute für eine", "Einheit mit Verlusten.", "Die Besatzung wird wieder", "vollständig."}},
    {4, {"Werkzeug und Ersatzteile", "für alles: Motor, Panzerung", "und Waffe werden wieder", "instand gesetzt."}},
    {5, {"Ein tragbares Funkgerät.", "Hält die Verbindung zum", "Stab auch im Gelände."}},
    {6, {"Ein Netz aus Stoffstreifen.", "Macht die Einheit aus der", "Ferne schwer erkennbar."}},
    {7, {"Sehr kräftiger Treibstoff.", "Füllt den Tank, setzt aber", "dem Motor spürbar zu."}},
    {8, {"Eine volle Kiste Munition.", "Füllt die Munition auf und", "pflegt die Waffe."}},
    {9, {"Öl, Bürsten und Lappen.", "Damit bleibt die Waffe", "einsatzbereit."}},
    {10, {"Breite Kettenglieder.", "Verteilen das Gewicht und", "helfen auf weichem Boden."}},
    {11, {"Ein gutes Fernglas.", "Der Kommandant sieht", "weiter als andere."}},
    {12, {"Ketten für Eis und Schnee.", "Die Einheit kommt im", "Winter besser voran."}},
    {13, {"Grobstollige Reifen.", "Machen Radfahrzeuge im", "Gelände beweglicher."}},
    {14, {"Zusätzliche Stahlplatten.", "Erhöhen die Festigkeit", "der Panzerung etwas."}},
    {15, {"Schichten aus Stahl und", "Keramik. Erhöhen die", "Festigkeit der Panzerung", "deutlich."}},
    {16, {"Ein größeres Magazin.", "Die Waffe fasst mehr", "Munition."}},
    {17, {"Ein zweiter Tank.", "Die Einheit kann mehr", "Treibstoff mitführen."}},
    {19, {"Eine fahrbare Werkstatt.", "Repariert jede Waffe", "vollständig."}},
    {20, {"Schraubenschlüssel, Zangen", "und Draht. Senkt den", "Motorschaden."}},
    {21, {"Raketen für Werfer.", "Ergänzen die Munition", "der Raketenwaffe."}},
    {22, {"Ein Raketenwerfer zum", "Aufsetzen. Wirkt auf", "große Entfernung."}},
    {23, {"Eine schwere Kanone.", "Durchschlägt auch dicke", "Panzerung."}},
    {24, {"Ein Maschinengewehr.", "Gut gegen Fahrzeuge mit", "leichter Panzerung."}},
    {25, {"Eine Schnellfeuerkanone.", "Viele Schüsse in kurzer", "Zeit."}},
    {26, {"Bomben für Flugzeuge.", "Ergänzen die Munition", "des Bombers."}},
    {27, {"Granaten für Geschütze.", "Ergänzen die Munition", "der Feldhaubitze."}},
    {28, {"Ein Marschkompass.", "Niemand verirrt sich mehr."}},
    {29, {"Eine genaue Landkarte", "der Gegend um Tolvern."}},
    {30, {"Ein junger Rekrut.", "Verstärkt die Besatzung", "um einen Mann."}},
    {31, {"Kleine Ersatzteile für", "den Motor. Senken den", "Motorschaden."}},
    {32, {"Ein Schweißgerät.", "Die Panzerung wird wieder", "vollständig instand gesetzt."}},
};

struct Fixed {
    int number;
    const char* text;
};

const Fixed kFixed[] = {
    // Unit-info requester labels.
    {483, "Bewegung"},
    {484, "Reichweite"},
    {485, "Treibstoff"},
    {486, "Min.Dist."},
    {487, "Max.Dist."},
    {488, "Besatzung"},
    {497, "Erfahrung"},
    // Equipment requester: heading, labels, yes and no.
    {489, "Bewaffnet"},
    {490, "Ja"},
    {491, "Nein"},
    {492, "Verbrauch"},
    {494, "Merkmale"},
    {495, "Befahrbar"},
    {496, "Besonders"},
    // Mission end and turns.
    {0x1F7, "Niederlage: Spieler"},
    {0x1F8, "Sieg! Mission gewonnen."},
    {0x1FA, "Der Computer ist am Zug."},
    // Saved games.
    {0x1FC, "Spiel laden"},
    {0x1FD, "Spiel speichern"},
    {0x1FE, "Laden fehlgeschlagen!"},
    {0x1FF, "Spielstand gespeichert."},
    {0x200, "Speichern fehlgeschlagen!"},
    // Campaign map refusals.
    {513, "Zu viele Einheiten!"},
    {514, "Noch nicht erreichbar."},
    {515, "Bitte Einsatzort wählen."},
    // Network menu.
    {516, "Kein Platz im Spiel frei"},
    {517, "Verbindung zum Server getrennt"},
    {518, "Kein Server mehr."},
    {519, "Abgang: Spieler"},
    {520, "Name schon vergeben"},
    {521, "Spiel läuft schon"},
};

struct Table {
    const char* texts[DEMO_TEXT_COUNT] = {};
    char placeholders[DEMO_TEXT_COUNT][12] = {};

    Table()
    {
        for (int32_t i = 0; i < DEMO_TEXT_COUNT; ++i) {
            std::snprintf(placeholders[i], sizeof placeholders[i], "Text %d", static_cast<int>(i));
            texts[i] = placeholders[i];
        }
        for (int t = 1; t < 59; ++t)
            texts[DEMO_TEXT_ITEMNAME + t] = kItemNames[t];
        for (int t = 0; t < 34; ++t)
            texts[DEMO_TEXT_UNITNAME + t] = kUnitNames[t];
        for (int p = 0; p < 7; ++p)
            texts[DEMO_TEXT_PLAYERTURN + p] = kPlayerTurn[p];
        for (const Description& d : kDescriptions) {
            for (int i = 0; i < 11; ++i)
                texts[DEMO_TEXT_ITEMDESC + 11 * d.n + i] = d.lines[i] ? d.lines[i] : "";
        }
        for (const Fixed& f : kFixed)
            texts[f.number] = f.text;
    }
};

}  // namespace

const char* DEMO_GlobalText(int32_t number)
{
    static const Table table;
    if (number < 0 || number >= DEMO_TEXT_COUNT)
        return nullptr;
    return table.texts[number];
}
