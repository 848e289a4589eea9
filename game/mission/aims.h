#pragma once
// Mission aims and points. The mission header carries an aim block: per player a positive and a
// negative point limit, and up to 16 aims (destroy a unit, bring a unit to a cell, collect an
// item, take a unit over). REACHEVENT holds the block during play, is told by the battlefield when
// units are destroyed, reach cells, collect items or change owner, adds up each player's points
// and says, when the in-game screen asks, whether the mission is won or lost.
//
// The aim block (576 bytes) and the aim save record (616 bytes) are file formats: read and
// written field by field, little-endian. Units and items are named by their tags only.
// Game thread only.
#include <cstddef>
#include <cstdint>

#include "kelbase.h"

enum : size_t {
    AIM_LIMIT_SIZE = 8,
    MISSION_AIM_SIZE = 32,
    AIM_PLAYERS = 8,
    AIM_COUNT = 16,
    AIM_BLOCK_AIMS = AIM_PLAYERS * AIM_LIMIT_SIZE,  // offset of the aims in the block
    AIM_BLOCK_SIZE = AIM_BLOCK_AIMS + AIM_COUNT * MISSION_AIM_SIZE,
    AIM_SAVE_BLOCK = 0x28,                          // offset of the aim block in the save record
    AIM_SAVE_RECORD_SIZE = AIM_SAVE_BLOCK + AIM_BLOCK_SIZE,
};
static_assert(AIM_BLOCK_SIZE == 576, "aim block layout");
static_assert(AIM_SAVE_RECORD_SIZE == 616, "aim save record layout");

// Aim state: the active and fulfilled bits and the kind bits.
enum : uint32_t {
    AIM_ACTIVE = 0x01,
    AIM_FULFILLED = 0x02,
    AIM_UNIT_DESTROYED = 0x08,
    AIM_UNIT_REACHED = 0x10,
    AIM_ITEM_COLLECTED = 0x40,
    AIM_OWNER_CHANGED = 0x80,
};

// What a fulfilled aim does.
enum : uint32_t {
    AIM_EFFECT_LOST = 0x01,
    AIM_EFFECT_WON = 0x02,
    AIM_EFFECT_POSITIVE = 0x04,
    AIM_EFFECT_NEGATIVE = 0x08,
    AIM_EFFECT_TIME = 0x10,
};

// Point-limit flags.
enum : uint32_t {
    AIM_LIMIT_POSITIVE = 0x01,
    AIM_LIMIT_NEGATIVE = 0x02,
};

struct AIM_LIMIT {
    uint32_t flags = 0;
    int16_t positive = 0;
    int16_t negative = 0;
};

struct MISSION_AIM {
    uint32_t state = 0;
    uint32_t effect = 0;
    int32_t time = 0;       // its low 16 bits are added to the time sum
    uint32_t unitTag = 0;   // 0: any unit of the aim's player (reach kind)
    int32_t cellX = -1;
    int32_t cellY = -1;
    int32_t itemTag = 0;    // collect kind: -1 any item; timed aim: delay in ms after the start
    int16_t points = 0;
    int16_t player = -1;    // owner of the points; -1 = any new owner (owner kind)
};

struct AIM_BLOCK {
    AIM_LIMIT limits[AIM_PLAYERS];
    MISSION_AIM aims[AIM_COUNT];
};

// The defaults of an aim and of an empty aim block (the game itself never builds one).
void InitAim(MISSION_AIM* aim);
void InitAimBlock(AIM_BLOCK* block);

// 576 bytes each way; -1 when fewer are given.
int16_t AimBlockRead(AIM_BLOCK* block, const uint8_t* bytes, size_t size);
int16_t AimBlockWrite(const AIM_BLOCK& block, uint8_t* bytes, size_t size);

class REACHEVENT : public INITFLAG_BASE {
public:
    REACHEVENT();
    virtual ~REACHEVENT();
    REACHEVENT(const REACHEVENT&) = delete;
    REACHEVENT& operator=(const REACHEVENT&) = delete;

    // No aim block, reset, not disabled; 0.
    virtual int16_t Init();
    virtual void Exit();
    // Start tick = now, time sum 0, all point totals 0.
    virtual void Reset();
    // Uses the block (not owned: the mission header's or a restored one's).
    virtual void SetAims(AIM_BLOCK* block);
    // The 576-byte block to or from a file; 0, or -1 after logging.
    virtual int16_t Save(const char* fileName);
    virtual int16_t Load(const char* fileName);
    virtual void AddPoints(MISSION_AIM* aim);
    virtual void AddTime(MISSION_AIM* aim);
    // Negative: lost (-(p + 1) for a player p at its negative limit), positive: won, 0: undecided.
    virtual int16_t CheckPoints();
    // When the aim's state has the bit: deactivates it and adds its points and time; -1 lost,
    // 1 won, else 0.
    virtual int16_t CheckAim(MISSION_AIM* aim, uint32_t bit);
    // The reports: each returns the number of aims it marked fulfilled.
    virtual int16_t UnitDestroyed(uint32_t tag);
    virtual int16_t UnitReachedPos(uint32_t tag, int16_t player, int32_t cellX, int32_t cellY);
    virtual int16_t UnitCollectItem(uint32_t unitTag, uint32_t itemTag, int16_t player);
    virtual int16_t OwnerChange(uint32_t tag, int16_t owner);
    // A timed aim: 0 while its delay after the start has not passed, else as CheckAim.
    virtual int16_t CheckTimeAim(MISSION_AIM* aim);
    virtual int16_t Reserved() { return 0; }
    virtual void Disable() { m_disabled = 1; }
    // The 616-byte save record; -1 when fewer bytes are given, and for SetSaveData also without
    // an aim block to restore into (nothing is changed then).
    virtual int16_t GetSaveData(uint8_t* record, size_t size);
    virtual int16_t SetSaveData(const uint8_t* record, size_t size);

    AIM_BLOCK* GetAims() const { return m_aims; }
    int16_t GetPositive(int player) const { return (player >= 0 && player < 8) ? m_positive[player] : 0; }
    int16_t GetNegative(int player) const { return (player >= 0 && player < 8) ? m_negative[player] : 0; }
    uint16_t GetTimeSum() const { return m_timeSum; }
    uint32_t GetStartTick() const { return m_startTick; }
    int16_t IsDisabled() const { return m_disabled; }

private:
    int16_t m_positive[AIM_PLAYERS];
    int16_t m_negative[AIM_PLAYERS];
    uint16_t m_timeSum;
    AIM_BLOCK* m_aims;
    uint32_t m_startTick;
    int16_t m_disabled;
};
