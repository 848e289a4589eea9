#pragma once
// "setup.ini" of the demo data: section "file_ctrl" with the keys the data-file locator reads.
// The data lies in the directory the game is started in, so both search paths name the current
// directory and the search of the drives stays off.
#include <cstdint>

struct DEMO_INI_PAIR {
    const char* section;  // a new "[section]" header is written whenever this changes
    const char* key;
    const char* value;
};

// Writes the pairs as an INI file ("[section]" headers, "key = value" lines, CR LF line ends),
// after a ";" comment line when `comment` is not null. 0, or -1 after a log line (also for a name
// or value that would not read back as written: empty, or holding "=", "[", "]" or a line end).
int16_t DEMO_WriteIniFile(const char* fileName, const char* comment, const DEMO_INI_PAIR* pairs, int32_t count);

// The values written into "setup.ini".
extern const DEMO_INI_PAIR DEMO_SetupIni[3];

// Writes "setup.ini" under the (DOS) file name. 0 or -1.
int16_t DEMO_WriteSetupIni(const char* fileName);
