#pragma once
// INI settings files: "[section]" headers and "key = value" lines; ";" starts a comment line.
// Section and key names are lower-cased and stripped of blanks, tabs, CR and LF; values lose
// their leading and trailing white space. Pairs before the first header are ignored; a repeated
// header continues its section; a repeated key is kept twice and the first one is found.
#include <cstdint>

#include "hashtab.h"

struct INI_FILE {
    HASH_TABLE* sections;  // INI_SECTION by name
};

struct INI_SECTION {
    char* name;
    HASH_TABLE* pairs;     // INI_PAIR by key; NULL until the section's first pair
};

struct INI_PAIR {
    char* key;
    char* value;
};

// Slots of the section table, and of each section's pair table. A section's table is made only
// when its first pair arrives and is small: a file of a million bytes of empty or one-pair sections
// once made a 1013-slot table for each of them (810 MB). Settings sections hold a few dozen keys.
enum { INI_SLOTS = 1013, INI_PAIR_SLOTS = 31 };

// An empty settings object; NULL when memory runs out.
INI_FILE* INI_Create();
// INI_Create and INI_Parse; NULL when the file cannot be opened.
INI_FILE* INI_Load(const char* fileName);
// Adds the file's sections and pairs; 1, or 0 when it cannot be opened (or memory runs out).
int16_t INI_Parse(INI_FILE* ini, const char* fileName);
// The value text (valid until INI_Free), or NULL when the section or key is absent. Section and
// key are matched as the file's names are stored: lower case, blanks removed.
const char* INI_Get(INI_FILE* ini, const char* section, const char* key);
// Frees every section, pair and text, and the object.
void INI_Free(INI_FILE* ini);

// The same five operations as a table, in this order.
struct INI_FUNCTIONS {
    INI_FILE* (*create)();
    INI_FILE* (*load)(const char*);
    int16_t (*parse)(INI_FILE*, const char*);
    const char* (*get)(INI_FILE*, const char*, const char*);
    void (*free)(INI_FILE*);
};
extern const INI_FUNCTIONS INI_Functions;
