// The sound table of the game library "sfx\gamesfx.bcf": sound ID -> kind, volume, sample.
#include "kelsnd.h"

// Each row is a SOUND_ENTRY of kind, volume, a four-value array always zero, sample number and a
// trailing zero. The volume is in hundredths of a decibel, so -500 is 5 dB softer.
#define ROW(kind, volume, sample) {kind, volume, {0, 0, 0, 0}, sample, 0}

// The table is indexed by sound ID. IDs 2, 3 and 6 share sample 4 at three volumes. From ID 4 on,
// each ID plays the sample two below it: sound 20 plays sample 18 and sound 38 plays sample 36.
// Rows differ in kind (-1, 0 or 1), and the table does not say what a kind means.
const SOUND_ENTRY SOUND_GameTable[SOUND_GAMETABLE_ROWS] = {
    ROW(-1, 0, 0),      // 0
    ROW(1, 0, 1),       // 1
    ROW(1, -500, 4),    // 2: sample 4, 5 dB softer
    ROW(1, -1000, 4),   // 3: sample 4, 10 dB softer
    ROW(1, 0, 2),       // 4
    ROW(1, 0, 3),       // 5
    ROW(1, 0, 4),       // 6
    ROW(1, 0, 5),       // 7
    ROW(1, 0, 6),       // 8
    ROW(1, 0, 7),       // 9
    ROW(-1, 0, 8),      // 10
    ROW(-1, 0, 9),      // 11
    ROW(-1, 0, 10),     // 12
    ROW(-1, 0, 11),     // 13
    ROW(-1, 0, 12),     // 14
    ROW(-1, 0, 13),     // 15
    ROW(-1, 0, 14),     // 16
    ROW(-1, 0, 15),     // 17
    ROW(-1, 0, 16),     // 18
    ROW(0, 0, 17),      // 19
    ROW(0, 0, 18),      // 20
    ROW(0, 0, 19),      // 21
    ROW(0, 0, 20),      // 22
    ROW(0, 0, 21),      // 23
    ROW(0, 0, 22),      // 24
    ROW(0, 0, 23),      // 25
    ROW(0, 0, 24),      // 26
    ROW(0, 0, 25),      // 27
    ROW(0, 0, 26),      // 28
    ROW(0, 0, 27),      // 29
    ROW(0, 0, 28),      // 30
    ROW(0, 0, 29),      // 31
    ROW(0, 0, 30),      // 32
    ROW(0, 0, 31),      // 33
    ROW(0, 0, 32),      // 34
    ROW(0, 0, 33),      // 35
    ROW(0, 0, 34),      // 36
    ROW(0, 0, 35),      // 37
    ROW(0, 0, 36),      // 38
};
