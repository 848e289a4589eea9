#pragma once
// Saved games and the in-game store. The store is the campaign's memory (player 0's units, the
// items in stock, the campaign map's locations); a saved game is a 72-byte header followed by a
// copy of the store (saved on the campaign map) or by the mission-save block, which also holds
// everything on the battlefield (saved during a mission). The operations are members of
// GLOBALDATA_BASE (globdata.h); this header gives the layouts and the reader of a loaded file.
//
//   GlobalData->SaveGame("C:\\SAVES\\sk.sav", aims);  // 0, or -1 with the old file intact
//   GlobalData->LoadGame(path);                           // checked; loadedGame holds it
//   SAVED_ONGAME saved;
//   if (SAVEGAME_SplitMission(GlobalData->loadedGame, GlobalData->loadedGameSize, &saved) == 0) ...
//
// All numbers little-endian. Game thread only.
#include <cstddef>
#include <cstdint>

#include "szenario.h"

class REACHEVENT;

constexpr uint32_t SAVEGAME_MAGIC_LENGTH = 64;
constexpr uint32_t SAVEGAME_HEADER_SIZE = 72;
constexpr uint32_t SAVEGAME_OFS_INGAME = 64;
constexpr uint32_t SAVEGAME_OFS_MISSION = 66;
constexpr uint32_t SAVEGAME_OFS_CAMPAIGN = 68;
constexpr uint32_t SAVEGAME_OFS_TURNS = 70;

// The in-game store.
constexpr uint32_t STORE_OFS_ITEM_COUNT = 0x00000;
constexpr uint32_t STORE_OFS_ITEMS = 0x00004;
constexpr uint32_t STORE_OFS_DEPLOYED_COUNT = 0x04804;
constexpr uint32_t STORE_OFS_DEPLOYED = 0x04808;
constexpr uint32_t STORE_OFS_RESERVE_COUNT = 0x0D808;
constexpr uint32_t STORE_OFS_RESERVE = 0x0D80C;
constexpr uint32_t STORE_OFS_LOCATION_COUNT = 0x1680C;
constexpr uint32_t STORE_OFS_LOCATIONS = 0x16810;
constexpr uint32_t STORE_SIZE = 0x16B50;
constexpr uint32_t STORE_MAX_LOCATIONS = 16;

// The mission-save block.
constexpr uint32_t BLOCK_OFS_STORE = 0x00000;
constexpr uint32_t BLOCK_OFS_ITEM_COUNT = 0x16B50;
constexpr uint32_t BLOCK_OFS_ITEMS = 0x16B54;
constexpr uint32_t BLOCK_OFS_DEPLOYED_COUNTS = 0x1B354;
constexpr uint32_t BLOCK_OFS_DEPLOYED = 0x1B364;
constexpr uint32_t BLOCK_OFS_RESERVE_COUNTS = 0x63364;
constexpr uint32_t BLOCK_OFS_RESERVE = 0x63374;
constexpr uint32_t BLOCK_OFS_PLAYERS = 0xAB374;
constexpr uint32_t BLOCK_OFS_HEADER = 0xAB3B4;
constexpr uint32_t BLOCK_OFS_AIMS = 0xBC404;
constexpr uint32_t BLOCK_OFS_DIPLOMACY = 0xBC66C;
constexpr uint32_t BLOCK_DIPLOMACY_SIZE = 68;
constexpr uint32_t BLOCK_SIZE = 0xBC6B0;
constexpr uint32_t BLOCK_PLAYER_UNITS = 256 * 144;   // one player's slot of unit records

constexpr uint32_t SAVEGAME_CAMPAIGN_FILE_SIZE = SAVEGAME_HEADER_SIZE + STORE_SIZE;   // 93,080
constexpr uint32_t SAVEGAME_MISSION_FILE_SIZE = SAVEGAME_HEADER_SIZE + BLOCK_SIZE;    // 771,832
constexpr uint32_t SAVEGAME_MAX_NUMBER = SZENARIO_MAX_MISSION;   // mission and campaign numbers above are refused

extern const char SAVEGAME_Magic[];   // "Kelvoxa SkarTolverns saved game V1.1"

// Checks a whole saved-game file held in memory before anything of it is applied: the text, the
// in-game word (0 or 1) and the size it announces, mission and campaign numbers 0..999, every
// count within its limit (items and units 256, locations 16, diplomacy 1..8), and inside the
// records what a restore would fail on: unit and item types against the type tables, owners,
// cells, events, the locations' missions and pictures, a mission save's mission header; and what
// the game could not have written: player records its single-station set-up never makes for the
// saved mission, a tag shared by two units or two items of the battlefield. 0, or -1 after a log
// line naming what was refused.
int16_t SAVEGAME_Check(const uint8_t* file, size_t size);

// SAVEGAME_Check, then what the file names in the game's data, through the global data's file
// locator: its campaign and the mission of every place of its store can be loaded, and a mission
// save's mission header is the one of the mission its header names (the aims apart, which change
// as the mission is played). 0, or -1 after a log line naming what was refused.
int16_t SAVEGAME_CheckData(const uint8_t* file, size_t size);

// Splits a checked mission save into the parts a restore reads; -1 when it is not one.
int16_t SAVEGAME_SplitMission(const uint8_t* file, size_t size, SAVED_ONGAME* out);

// Test support, not used by the game: the save record of every unit (each player's units, in
// list order) and of every item (in the item control's order), written to `path` as text, one
// record a line: "unit <owner> <tag> <hex>" or "item <tag> <hex>". Two stations of one network
// game compare their battlefields through it. 0, or -1 when the file cannot be written.
int16_t SAVEGAME_WriteRecordDump(const char* path);
