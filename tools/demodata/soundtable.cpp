// The synthesised sounds of the demo data, library by library, in index order.
#include "demosnd.h"

namespace {

// Shorthands for the table.
constexpr uint8_t SINE = DEMO_WAVE_SINE;
// The shorthands are plain copies of the header's constants, so each table entry stores the same
// byte as DEMO_WAVE_* or DEMO_ENV_*. Changing one here changes every entry that uses it.
constexpr uint8_t SQUARE = DEMO_WAVE_SQUARE;
// SAW is used only by the "Motor ..." entries of kGameSounds, at low fixed frequencies between 40
// and 90 Hz.
constexpr uint8_t SAW = DEMO_WAVE_SAW;
constexpr uint8_t NOISE = DEMO_WAVE_NOISE;
// FADE is used for sounds with a longer tail, such as "Tankexplosion" and "Donner", often with a
// longer attackMs (10 and 40 ms there). DECAY covers the short hits.
constexpr uint8_t FADE = DEMO_ENV_FADE;
constexpr uint8_t DECAY = DEMO_ENV_DECAY;
// HOLD marks the loops: every engine sound in kGameSounds and the first four ambient sounds. In
// the game table, sound IDs 24 to 35 map to indices 22 to 33, and all are HOLD except ID 34. ID 34
// maps to index 32, "Querschlaeger kurz", which uses FADE, so it is not looped.
constexpr uint8_t HOLD = DEMO_ENV_HOLD;

// "sfx\gamesfx.bcf": the samples of the game sound table (sound ID 0 -> 0, 1 -> 1, 4 -> 2, 5 -> 3,
// 2, 3 and 6 -> 4, 7 -> 5, 8 -> 6, 9 -> 7, ID 10 and up -> ID - 2). Shots, hits and explosions,
// item sounds, and the engine loops of the units (IDs 24 to 35 except 34), which hold their level
// and span whole periods so they loop cleanly.
const DEMO_SOUND kGameSounds[] = {
    {.what = "Klick", .ms = 40, .wave = SQUARE, .freqStart = 1400, .freqEnd = 900, .volume = 40, .envelope = DECAY, .attackMs = 1},
    {.what = "Werkzeug", .ms = 260, .wave = SQUARE, .freqStart = 300, .freqEnd = 300, .noise = 40, .volume = 45, .envelope = FADE, .tremoloHz = 18},
    {.what = "Explosion", .ms = 700, .wave = NOISE, .freqStart = 1800, .freqEnd = 150, .volume = 90, .envelope = DECAY, .attackMs = 3},
    {.what = "Treffer Metall", .ms = 250, .wave = SINE, .freqStart = 1900, .freqEnd = 1700, .noise = 25, .volume = 60, .envelope = DECAY, .attackMs = 1},
    {.what = "Kleine Explosion", .ms = 400, .wave = NOISE, .freqStart = 2500, .freqEnd = 300, .volume = 80, .envelope = DECAY, .attackMs = 2},
    {.what = "Aufprall", .ms = 180, .wave = NOISE, .freqStart = 900, .freqEnd = 200, .volume = 80, .envelope = DECAY, .attackMs = 1},
    {.what = "Einschlag", .ms = 300, .wave = NOISE, .freqStart = 1400, .freqEnd = 250, .noise = 0, .volume = 85, .envelope = DECAY, .attackMs = 1},
    {.what = "Grosse Explosion", .ms = 1000, .wave = NOISE, .freqStart = 1200, .freqEnd = 80, .volume = 95, .envelope = DECAY, .attackMs = 5},
    {.what = "Kanonenschuss", .ms = 450, .wave = NOISE, .freqStart = 3000, .freqEnd = 200, .volume = 90, .envelope = DECAY, .attackMs = 1},
    {.what = "MG-Salve", .ms = 500, .wave = NOISE, .freqStart = 3500, .freqEnd = 2500, .volume = 75, .envelope = FADE, .attackMs = 1, .tremoloHz = 14},
    {.what = "Raketenstart", .ms = 600, .wave = NOISE, .freqStart = 400, .freqEnd = 3000, .volume = 75, .envelope = FADE, .attackMs = 60},
    {.what = "Leichte Kanone", .ms = 350, .wave = NOISE, .freqStart = 3500, .freqEnd = 400, .volume = 85, .envelope = DECAY, .attackMs = 1},
    {.what = "Bordkanone", .ms = 300, .wave = NOISE, .freqStart = 2800, .freqEnd = 600, .volume = 80, .envelope = DECAY, .attackMs = 1, .tremoloHz = 20},
    {.what = "Schnellfeuer", .ms = 450, .wave = NOISE, .freqStart = 3800, .freqEnd = 1500, .volume = 75, .envelope = FADE, .attackMs = 1, .tremoloHz = 22},
    {.what = "Gewehrschuss", .ms = 200, .wave = NOISE, .freqStart = 4500, .freqEnd = 900, .volume = 80, .envelope = DECAY, .attackMs = 1},
    {.what = "Tankexplosion", .ms = 1200, .wave = NOISE, .freqStart = 2000, .freqEnd = 60, .noise = 0, .volume = 95, .envelope = FADE, .attackMs = 10, .tremoloHz = 5},
    {.what = "Querschlaeger", .ms = 300, .wave = SINE, .freqStart = 3200, .freqEnd = 1200, .noise = 20, .volume = 50, .envelope = FADE, .attackMs = 2},
    {.what = "Nachhall", .ms = 500, .wave = NOISE, .freqStart = 600, .freqEnd = 100, .volume = 60, .envelope = FADE, .attackMs = 20},
    {.what = "Nachladen", .bits = 8, .ms = 300, .wave = SQUARE, .volume = 40, .envelope = DECAY, .attackMs = 1, .notes = {600, 900}},
    {.what = "Metallklappern", .bits = 8, .ms = 280, .wave = SINE, .freqStart = 2400, .freqEnd = 2100, .noise = 50, .volume = 50, .envelope = DECAY, .attackMs = 1, .tremoloHz = 25},
    {.what = "Kiste", .bits = 8, .ms = 220, .wave = NOISE, .freqStart = 700, .freqEnd = 400, .volume = 70, .envelope = DECAY, .attackMs = 2},
    {.what = "Signal", .bits = 8, .ms = 200, .wave = SINE, .freqStart = 880, .freqEnd = 880, .volume = 50},
    {.what = "Motor Hubschrauber", .ms = 600, .wave = SAW, .freqStart = 55, .freqEnd = 55, .noise = 35, .volume = 55, .envelope = HOLD, .tremoloHz = 15},
    {.what = "Motor Flugzeug", .ms = 600, .wave = SAW, .freqStart = 90, .freqEnd = 90, .noise = 30, .volume = 50, .envelope = HOLD, .tremoloHz = 25},
    {.what = "Motor leicht", .ms = 600, .wave = SAW, .freqStart = 70, .freqEnd = 70, .noise = 25, .volume = 45, .envelope = HOLD},
    {.what = "Motor Radpanzer", .ms = 600, .wave = SAW, .freqStart = 60, .freqEnd = 60, .noise = 25, .volume = 50, .envelope = HOLD},
    {.what = "Motor Haubitze", .ms = 600, .wave = SAW, .freqStart = 45, .freqEnd = 45, .noise = 30, .volume = 55, .envelope = HOLD},
    {.what = "Motor Kampfpanzer", .ms = 600, .wave = SAW, .freqStart = 40, .freqEnd = 40, .noise = 35, .volume = 60, .envelope = HOLD, .tremoloHz = 5},
    {.what = "Motor Schuetzenpanzer", .ms = 600, .wave = SAW, .freqStart = 50, .freqEnd = 50, .noise = 30, .volume = 55, .envelope = HOLD, .tremoloHz = 5},
    {.what = "Motor Bergepanzer", .ms = 600, .wave = SAW, .freqStart = 45, .freqEnd = 45, .noise = 40, .volume = 55, .envelope = HOLD, .tremoloHz = 10},
    {.what = "Motor Schuetzenwagen", .ms = 600, .wave = SAW, .freqStart = 65, .freqEnd = 65, .noise = 25, .volume = 50, .envelope = HOLD},
    {.what = "Motor Laster", .ms = 600, .wave = SAW, .freqStart = 55, .freqEnd = 55, .noise = 30, .volume = 50, .envelope = HOLD, .tremoloHz = 10},
    {.what = "Querschlaeger kurz", .ms = 220, .wave = SINE, .freqStart = 2600, .freqEnd = 1500, .noise = 25, .volume = 50, .envelope = FADE, .attackMs = 2},
    {.what = "Motor Krad", .ms = 600, .wave = SAW, .freqStart = 85, .freqEnd = 85, .noise = 20, .volume = 45, .envelope = HOLD, .tremoloHz = 20},
    {.what = "Signal hoch", .bits = 8, .ms = 200, .wave = SINE, .freqStart = 1320, .freqEnd = 1320, .volume = 50},
    {.what = "Signal tief", .bits = 8, .ms = 200, .wave = SINE, .freqStart = 660, .freqEnd = 660, .volume = 50},
    {.what = "Luftangriff", .ms = 1200, .wave = SINE, .freqStart = 2200, .freqEnd = 500, .noise = 20, .volume = 55, .envelope = FADE, .attackMs = 100},
};

// "sfx\msg.bcf": the message sounds, played by index (take-over, destruction, fire, mission won
// and lost, turn changes, opportunity fire, orders, equipping, air strikes, start and leave).
const DEMO_SOUND kMessageSounds[] = {
    {.what = "Uebernahme 1", .bits = 8, .ms = 300, .volume = 60, .notes = {520, 780}},
    {.what = "Uebernahme 2", .bits = 8, .ms = 300, .volume = 60, .notes = {780, 520}},
    {.what = "Einheit zerstoert", .bits = 8, .ms = 500, .wave = SQUARE, .freqStart = 600, .freqEnd = 150, .volume = 45},
    {.what = "Feuer", .bits = 8, .ms = 120, .wave = SQUARE, .freqStart = 1000, .freqEnd = 1000, .volume = 40, .envelope = DECAY},
    {.what = "Hinweis", .bits = 8, .ms = 150, .freqStart = 700, .freqEnd = 700, .volume = 55},
    {.what = "Mission gewonnen", .bits = 8, .ms = 900, .volume = 60, .notes = {523, 659, 784, 1047}},
    {.what = "Mission verloren", .bits = 8, .ms = 900, .volume = 60, .notes = {784, 659, 523, 392}},
    {.what = "Ziel erreicht", .bits = 8, .ms = 200, .volume = 55, .notes = {880, 1175}},
    {.what = "Besatzung", .bits = 8, .ms = 250, .wave = SQUARE, .volume = 40, .notes = {440, 660}},
    {.what = "Zug Spieler 2", .bits = 8, .ms = 400, .volume = 60, .notes = {587, 440}},
    {.what = "Zug Spieler 1", .bits = 8, .ms = 400, .volume = 60, .notes = {440, 587}},
    {.what = "Netzwerkzug", .bits = 8, .ms = 400, .volume = 60, .notes = {440, 554, 659}},
    {.what = "Sperrfeuer", .bits = 8, .ms = 300, .wave = SQUARE, .freqStart = 1200, .freqEnd = 1200, .volume = 40, .tremoloHz = 12},
    {.what = "Befehl", .bits = 8, .ms = 100, .freqStart = 1200, .freqEnd = 1500, .volume = 50},
    {.what = "Treibstoff knapp", .bits = 8, .ms = 450, .wave = SQUARE, .volume = 40, .notes = {330, 250, 330}},
    {.what = "Munition leer", .bits = 8, .ms = 350, .wave = SQUARE, .volume = 40, .notes = {300, 250}},
    {.what = "Ausgeruestet", .bits = 8, .ms = 200, .volume = 55, .notes = {660, 990}},
    {.what = "Abgelegt", .bits = 8, .ms = 200, .volume = 55, .notes = {990, 660}},
    {.what = "Luftangriff 1", .bits = 8, .ms = 500, .freqStart = 1500, .freqEnd = 700, .volume = 55},
    {.what = "Luftangriff 2", .bits = 8, .ms = 500, .freqStart = 1700, .freqEnd = 600, .volume = 55, .tremoloHz = 8},
    {.what = "Mission beginnt", .bits = 8, .ms = 700, .volume = 60, .notes = {392, 523, 659}},
    {.what = "Mission verlassen", .bits = 8, .ms = 600, .volume = 60, .notes = {659, 523, 392}},
};

// "sfx\atmos.bcf": ambient loops (hold their level) and random sounds; the missions' sound zones
// name them by index.
const DEMO_SOUND kAmbientSounds[] = {
    {.what = "Wind", .bits = 8, .ms = 2000, .wave = NOISE, .freqStart = 300, .freqEnd = 300, .volume = 50, .envelope = HOLD, .tremoloHz = 1},
    {.what = "Regen", .bits = 8, .ms = 1500, .wave = NOISE, .freqStart = 3000, .freqEnd = 3000, .volume = 35, .envelope = HOLD},
    {.what = "Bach", .bits = 8, .ms = 1500, .wave = NOISE, .freqStart = 1200, .freqEnd = 1200, .volume = 35, .envelope = HOLD, .tremoloHz = 6},
    {.what = "Feuer", .bits = 8, .ms = 1500, .wave = NOISE, .freqStart = 800, .freqEnd = 800, .volume = 45, .envelope = HOLD, .tremoloHz = 10},
    {.what = "Vogel", .bits = 8, .ms = 150, .freqStart = 2500, .freqEnd = 3800, .volume = 40},
    {.what = "Vogelruf", .bits = 8, .ms = 360, .volume = 40, .envelope = DECAY, .notes = {3000, 2600, 3200}},
    {.what = "Grille", .bits = 8, .ms = 400, .wave = SQUARE, .freqStart = 4200, .freqEnd = 4200, .volume = 20, .tremoloHz = 30},
    {.what = "Hund", .bits = 8, .ms = 240, .wave = SQUARE, .noise = 40, .volume = 45, .envelope = DECAY, .notes = {420, 330}},
    {.what = "Glocke", .bits = 8, .ms = 1200, .freqStart = 880, .freqEnd = 880, .volume = 45, .envelope = DECAY, .attackMs = 2},
    {.what = "Donner", .bits = 8, .ms = 1500, .wave = NOISE, .freqStart = 150, .freqEnd = 60, .volume = 80, .envelope = FADE, .attackMs = 40},
};

// "sfx\missfx.bcf": short interface sounds.
const DEMO_SOUND kMissionSounds[] = {
    {.what = "Bereit", .bits = 8, .ms = 250, .volume = 55, .notes = {523, 784}},
    {.what = "Auswahl", .bits = 8, .ms = 80, .freqStart = 1500, .freqEnd = 1500, .volume = 45, .envelope = DECAY},
    {.what = "Fehler", .bits = 8, .ms = 300, .wave = SQUARE, .freqStart = 200, .freqEnd = 180, .volume = 40},
    {.what = "Bestaetigung", .bits = 8, .ms = 250, .volume = 55, .notes = {784, 1047}},
};

// Count takes the array by reference so that N is deduced from the table's declared length.
// Passing a pointer instead of an array does not compile. Adding or removing a table entry
// therefore updates the library counts below without editing them; for example, kMissionSounds
// with its 4 entries gives 4.
template <typename T, int N>
constexpr int32_t Count(const T (&)[N])
{
    // Because the function is constexpr, N comes from the array type and the count is known at
    // compile time. The int template parameter is narrowed to int32_t, which holds every table
    // length here.
    return N;
}

}  // namespace

// The four libraries pair a DOS-style path (the backslash is escaped) with a table and its length,
// in the order game, message, ambient, mission. Inside each table, the position is the index the
// game uses. Message sounds are played by index, and the missions' sound zones name ambient sounds
// by index. Inserting an entry in the middle of a table shifts every later sound. For example, in
// kGameSounds, sound ID 10 maps to index 8 ("Kanonenschuss"), so an insertion before index 8 would
// change which sound ID 10 plays.
const DEMO_SOUNDLIB DEMO_SoundLibs[4] = {
    {"sfx\\gamesfx.bcf", kGameSounds, Count(kGameSounds)},
    {"sfx\\msg.bcf", kMessageSounds, Count(kMessageSounds)},
    {"sfx\\atmos.bcf", kAmbientSounds, Count(kAmbientSounds)},
    {"sfx\\missfx.bcf", kMissionSounds, Count(kMissionSounds)},
};

// The loading screen's jingle: a short fanfare.
const DEMO_SOUND DEMO_Jingle = {
    .what = "Jingle",
    .bits = 16,
    .rate = 22050,
    .ms = 1800,
    .wave = SINE,
    .noise = 0,
    .volume = 60,
    .envelope = DEMO_ENV_DECAY,
    .attackMs = 8,
    .notes = {392, 523, 659, 523, 784, 1047},
};
