/*
 * Converts mission events and mission unit records between their little-endian byte layout and the
 * in-memory structs. The record functions check the pointers and the 60-byte size before touching
 * anything, then go field by field at fixed offsets. The event is embedded in the record at 0x14.
 * Its functions take no size, so the caller must have checked that the 20 bytes are there.
 */
#include "mevent.h"

#include "blmem.h"
#include "lebytes.h"

namespace {
using le::I16;
using le::U16;
using le::U32;
using le::PutI16;
using le::PutU16;
using le::PutU32;
} // namespace

// Layout: u32 flags at 0, i16 text at 4, four i16 at 6..0x0D, i16 player at 0x0E, u32 item tag at
// 0x10..0x13.
void MissionEventRead(MISSION_EVENT* event, const uint8_t* b)
{
    event->flags = U32(b + 0x00);
    event->text = I16(b + 0x04);
    for (int i = 0; i < 4; ++i) event->records[i] = I16(b + 0x06 + 2 * i);
    event->player = I16(b + 0x0E);
    event->itemTag = U32(b + 0x10);
}

void MissionEventWrite(const MISSION_EVENT& event, uint8_t* b)
{
    PutU32(b + 0x00, event.flags);
    PutI16(b + 0x04, event.text);
    for (int i = 0; i < 4; ++i) PutI16(b + 0x06 + 2 * i, event.records[i]);
    PutI16(b + 0x0E, event.player);
    PutU32(b + 0x10, event.itemTag);
}

int16_t MissionUnitRecordRead(MISSION_UNIT_RECORD* r, const uint8_t* b, size_t size)
{
    if (!r || !b || size < MISSION_UNIT_RECORD_SIZE) return -1;
    r->used = I16(b + 0x00);
    r->type = I16(b + 0x02);
    r->startSlot = I16(b + 0x04);
    r->deployed = I16(b + 0x06);
    r->owner = I16(b + 0x08);
    r->unused = U16(b + 0x0A);
    r->tag = U32(b + 0x0C);
    r->cellX = I16(b + 0x10);
    r->cellY = I16(b + 0x12);
    // The event fills 0x14..0x27, so the script order starts right behind it at 0x28.
    MissionEventRead(&r->event, b + 0x14);
    r->script.kind = I16(b + 0x28);
    r->script.pad1 = U16(b + 0x2A);
    // The three script values sit at 0x2C, 0x30 and 0x34; the last i16 and its padding end the
    // record at 0x3B.
    for (int i = 0; i < 3; ++i) r->script.values[i] = U32(b + 0x2C + 4 * i);
    r->script.last = I16(b + 0x38);
    r->script.pad2 = U16(b + 0x3A);
    return 0;
}

int16_t MissionUnitRecordWrite(const MISSION_UNIT_RECORD& r, uint8_t* b, size_t size)
{
    if (!b || size < MISSION_UNIT_RECORD_SIZE) return -1;
    PutI16(b + 0x00, r.used);
    PutI16(b + 0x02, r.type);
    PutI16(b + 0x04, r.startSlot);
    PutI16(b + 0x06, r.deployed);
    PutI16(b + 0x08, r.owner);
    // The unused word is written back as read, so a record read and then written stays byte for
    // byte the same.
    PutU16(b + 0x0A, r.unused);
    PutU32(b + 0x0C, r.tag);
    PutI16(b + 0x10, r.cellX);
    PutI16(b + 0x12, r.cellY);
    MissionEventWrite(r.event, b + 0x14);
    PutI16(b + 0x28, r.script.kind);
    PutU16(b + 0x2A, r.script.pad1);
    for (int i = 0; i < 3; ++i) PutU32(b + 0x2C + 4 * i, r.script.values[i]);
    PutI16(b + 0x38, r.script.last);
    PutU16(b + 0x3A, r.script.pad2);
    return 0;
}
