#pragma once
// The demo data set: builds a data directory the game runs on, every file written through the
// project's own format code.
#include <cstdint>
#include <string>

// The program data files the builder writes (the campaign's and missions' files aside),
// relative to the data root, as the game names them.
enum : int { DEMO_FILE_COUNT = 28 };
extern const char* const DEMO_Files[DEMO_FILE_COUNT];

// The (DOS) name of a data file inside the directory: the directory, a backslash and the name.
std::string DEMO_JoinPath(const std::string& directory, const char* name);

// Creates the directory (and its folders "gfx" and "sfx") when missing and writes every demo
// file into it: "setup.ini", "tolvern.txt", the start pictures, the main menu's pictures and
// buttons, the loading pictures, the sound libraries, the jingle, the demo campaign with its
// missions, the battlefield pictures, the in-game screen's libraries and the campaign map's
// location pictures, the large pictures of the unit-info and equipment requesters, the story
// (demostory.h) and the network menu's pictures. The same bytes on every run. Needs the base library (BL_InitBaseLib). 0, or -1 after a
// log line naming what failed.
int16_t DEMO_BuildDirectory(const char* directory);
