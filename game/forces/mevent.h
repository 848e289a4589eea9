#pragma once
// The 20-byte mission event that mission files give each unit and item, and the 60-byte mission
// unit record from which units are made. Both are file formats: read and written field by field,
// little-endian.
#include <cstddef>
#include <cstdint>

enum : size_t {
    MISSION_EVENT_SIZE = 20,
    MISSION_UNIT_RECORD_SIZE = 60,
};

enum : int16_t { CELL_OFFMAP = -42 };  // cell of a record that is not on the map

struct MISSION_EVENT {
    uint32_t flags = 0;
    int16_t text = -1;
    int16_t records[4] = {-1, -1, -1, -1};
    int16_t player = 0;
    uint32_t itemTag = 0;
};

void MissionEventRead(MISSION_EVENT* event, const uint8_t* bytes);
void MissionEventWrite(const MISSION_EVENT& event, uint8_t* bytes);

// A script order of the computer opponent, in the record's layout: i16 kind (-1 none), two bytes
// of padding, three u32, i16, two bytes of padding. The padding is kept so that a record read and
// written again stays byte for byte the same.
struct SCRIPT_ORDER {
    int16_t kind = -1;
    uint16_t pad1 = 0;
    uint32_t values[3] = {0, 0, 0};
    int16_t last = 0;
    uint16_t pad2 = 0;
};

struct MISSION_UNIT_RECORD {
    int16_t used = 0;
    int16_t type = 0;
    int16_t startSlot = -1;
    int16_t deployed = 0;
    int16_t owner = 0;
    uint16_t unused = 0;  // bytes 0x0a..0x0b, carried through unchanged
    uint32_t tag = 1;
    int16_t cellX = CELL_OFFMAP;
    int16_t cellY = CELL_OFFMAP;
    MISSION_EVENT event;
    SCRIPT_ORDER script;
};

// Reads the first 60 bytes; -1 when fewer are given (the record is left as it was).
int16_t MissionUnitRecordRead(MISSION_UNIT_RECORD* record, const uint8_t* bytes, size_t size);
// Writes 60 bytes; -1 when fewer are available.
int16_t MissionUnitRecordWrite(const MISSION_UNIT_RECORD& record, uint8_t* bytes, size_t size);
