#pragma once
// The global text library of the demo data ("tolvern.txt"): our own German texts, one entry
// tagged TEXT per text number the game reads, from 0 up to the highest one. The texts are kept in
// UTF-8 in the source (texttable.cpp) and written as Windows-1252 bytes, the game's character set.
#include <cstdint>
#include <string>

// Number of texts in the library: text numbers 0 .. DEMO_TEXT_COUNT - 1.
enum : int32_t { DEMO_TEXT_COUNT = 522 };

// First numbers of the text groups the game addresses by an offset.
enum : int32_t {
    DEMO_TEXT_UNITNAME = 20,       // + unit type (0 .. 33)
    DEMO_TEXT_ITEMNAME = 53,       // + item type
    DEMO_TEXT_PLAYERTURN = 0x70,   // + player index (0 .. 6)
    DEMO_TEXT_ITEMDESC = 120,      // + 11 x description number + line (0 .. 10)
    DEMO_TEXT_YES = 490,
    DEMO_TEXT_NO = 491,
};

// The text with that number in UTF-8 (a placeholder "Text <n>" where the game gives the text no
// meaning yet); null outside 0 .. DEMO_TEXT_COUNT - 1.
const char* DEMO_GlobalText(int32_t number);

// UTF-8 to Windows-1252 for the Latin-1 range (U+0000 .. U+00FF, where both agree). False for a
// malformed sequence or a character outside that range; `out` is then incomplete.
bool DEMO_Utf8ToCp1252(const char* utf8, std::string* out);

// Writes the library under the (DOS) file name. 0, or -1 after a log line.
int16_t DEMO_WriteTextLib(const char* fileName);
