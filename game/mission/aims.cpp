/*
 * Reads and writes mission aim blocks in their little-endian byte layout and judges aims during
 * play. The battlefield reports (UnitDestroyed, UnitReachedPos, UnitCollectItem, OwnerChange) only
 * set the fulfilled bit on matching active aims. CheckPoints later walks the aims, deactivates
 * each fulfilled one through CheckAim, adds its points and time, returns the first win or loss,
 * and then compares each player's point totals with the block's limits. The block is borrowed
 * through SetAims; without it, Save, Load and SetSaveData fail and the checks and reports answer
 * 0. GetSaveData and SetSaveData carry the totals, start tick, disabled flag and time sum ahead of
 * the block.
 */
#include "aims.h"

#include "blmem.h"
#include "file.h"
#include "globdata.h"
#include "logsys.h"
#include "timing.h"
#include "lebytes.h"

namespace {
using le::I16;
using le::U16;
using le::U32;
using le::I32;
using le::PutI16;
using le::PutU16;
using le::PutU32;
using le::PutI32;

// Decodes one 32-byte aim at the same offsets AimWrite uses, so a written aim reads back field for
// field; the caller must supply 32 readable bytes.
void AimRead(MISSION_AIM* a, const uint8_t* b)
{
    a->state = U32(b + 0x00);
    a->effect = U32(b + 0x04);
    a->time = I32(b + 0x08);
    a->unitTag = U32(b + 0x0C);
    a->cellX = I32(b + 0x10);
    a->cellY = I32(b + 0x14);
    a->itemTag = I32(b + 0x18);
    a->points = I16(b + 0x1C);
    a->player = I16(b + 0x1E);
}

void AimWrite(const MISSION_AIM& a, uint8_t* b)
{
    PutU32(b + 0x00, a.state);
    PutU32(b + 0x04, a.effect);
    PutI32(b + 0x08, a.time);
    PutU32(b + 0x0C, a.unitTag);
    PutI32(b + 0x10, a.cellX);
    PutI32(b + 0x14, a.cellY);
    PutI32(b + 0x18, a.itemTag);
    PutI16(b + 0x1C, a.points);
    PutI16(b + 0x1E, a.player);
}

// The result of a fulfilled aim's effect.
int16_t EffectResult(const MISSION_AIM& aim)
{
    // LOST is tested first, so an aim with both the LOST and WON bits counts as lost (-1).
    if (aim.effect & AIM_EFFECT_LOST) return -1;
    if (aim.effect & AIM_EFFECT_WON) return 1;
    return 0;
}

// An aim matches only while it is active and has the kind bit; once CheckAim clears AIM_ACTIVE,
// later reports pass it over.
bool Active(const MISSION_AIM& aim, uint32_t kind) { return (aim.state & AIM_ACTIVE) && (aim.state & kind); }
} // namespace

void InitAim(MISSION_AIM* aim)
{
    // A null aim is ignored; the defaults set the cells and player to -1.
    if (aim) *aim = MISSION_AIM{};
}

void InitAimBlock(AIM_BLOCK* block)
{
    if (block) *block = AIM_BLOCK{};
}

// Limits take the first 64 bytes, 8 per player; aim i starts at 64 + 32 * i, so aim 15 ends at
// byte 576. A short buffer returns -1 before the block is touched.
int16_t AimBlockRead(AIM_BLOCK* block, const uint8_t* b, size_t size)
{
    if (!block || !b || size < AIM_BLOCK_SIZE) return -1;
    for (size_t p = 0; p < AIM_PLAYERS; ++p) {
        const uint8_t* l = b + p * AIM_LIMIT_SIZE;
        block->limits[p].flags = U32(l);
        block->limits[p].positive = I16(l + 4);
        block->limits[p].negative = I16(l + 6);
    }
    for (size_t i = 0; i < AIM_COUNT; ++i) AimRead(&block->aims[i], b + AIM_BLOCK_AIMS + i * MISSION_AIM_SIZE);
    return 0;
}

int16_t AimBlockWrite(const AIM_BLOCK& block, uint8_t* b, size_t size)
{
    if (!b || size < AIM_BLOCK_SIZE) return -1;
    for (size_t p = 0; p < AIM_PLAYERS; ++p) {
        uint8_t* l = b + p * AIM_LIMIT_SIZE;
        PutU32(l, block.limits[p].flags);
        PutI16(l + 4, block.limits[p].positive);
        PutI16(l + 6, block.limits[p].negative);
    }
    for (size_t i = 0; i < AIM_COUNT; ++i) AimWrite(block.aims[i], b + AIM_BLOCK_AIMS + i * MISSION_AIM_SIZE);
    return 0;
}

REACHEVENT::REACHEVENT()
{
    REACHEVENT::Init();
}

REACHEVENT::~REACHEVENT()
{
    REACHEVENT::Exit();
}

// The block pointer is cleared, so SetAims must be called again after Init before any check does
// anything.
int16_t REACHEVENT::Init()
{
    ClearInitialised();
    m_aims = nullptr;
    REACHEVENT::Reset();
    m_disabled = 0;
    SetInitialised();
    return 0;
}

void REACHEVENT::Exit()
{
    ClearInitialised();
}

void REACHEVENT::Reset()
{
    // The start tick is the base that CheckTimeAim measures delays from.
    m_startTick = TIMING_GetTicks();
    m_timeSum = 0;
    for (size_t p = 0; p < AIM_PLAYERS; ++p) {
        m_positive[p] = 0;
        m_negative[p] = 0;
    }
}

void REACHEVENT::SetAims(AIM_BLOCK* block)
{
    m_aims = block;
}

int16_t REACHEVENT::Save(const char* fileName)
{
    uint8_t bytes[AIM_BLOCK_SIZE];
    // Succeeds only when the file write reports exactly 576 bytes.
    if (!m_aims || !fileName || AimBlockWrite(*m_aims, bytes, sizeof bytes) != 0 ||
        FILE_Save(fileName, bytes, sizeof bytes) != static_cast<int32_t>(sizeof bytes)) {
        LOG_Write(GameLog, LOG_ERROR, "Mission: Save failed.");
        return -1;
    }
    return 0;
}

int16_t REACHEVENT::Load(const char* fileName)
{
    uint8_t bytes[AIM_BLOCK_SIZE];
    uint32_t size = 0;
    // A file of any other length is not an aim block.
    if (!m_aims || !fileName || !FILE_Load(fileName, bytes, sizeof bytes, &size) || size != sizeof bytes ||
        AimBlockRead(m_aims, bytes, sizeof bytes) != 0) {
        LOG_Write(GameLog, LOG_ERROR, "Mission: Load failed.");
        return -1;
    }
    return 0;
}

void REACHEVENT::AddPoints(MISSION_AIM* aim)
{
    // Players outside 0..7 add nothing, and that includes the default player -1.
    if (!aim || aim->player < 0 || aim->player >= static_cast<int16_t>(AIM_PLAYERS)) return;
    const int p = aim->player;
    if (aim->effect & AIM_EFFECT_POSITIVE) {
        // The sum is taken in 16 bits and wraps, so a total of 32767 plus 1 point is stored as
        // -32768. An aim with both the POSITIVE and NEGATIVE bits adds its points to both totals.
        m_positive[p] = static_cast<int16_t>(static_cast<uint16_t>(m_positive[p]) + static_cast<uint16_t>(aim->points));
        LOG_Write(GameLog, LOG_INFO, "AIM: AddPoints - POS: plr %d pts %d = total %d", p, int(aim->points),
                  int(m_positive[p]));
    }
    if (aim->effect & AIM_EFFECT_NEGATIVE) {
        m_negative[p] = static_cast<int16_t>(static_cast<uint16_t>(m_negative[p]) + static_cast<uint16_t>(aim->points));
        LOG_Write(GameLog, LOG_INFO, "AIM: AddPoints - NEG: plr %d pts %d = total %d ", p, int(aim->points),
                  int(m_negative[p]));
    }
}

void REACHEVENT::AddTime(MISSION_AIM* aim)
{
    // Only the low 16 bits of the time are added, and the sum wraps modulo 65536; for example, a
    // time of 0x12345 adds 0x2345.
    if (aim && (aim->effect & AIM_EFFECT_TIME))
        m_timeSum = static_cast<uint16_t>(m_timeSum + static_cast<uint16_t>(aim->time & 0xFFFF));
}

int16_t REACHEVENT::CheckAim(MISSION_AIM* aim, uint32_t bit)
{
    // When the bit is missing, nothing changes and the result is 0.
    if (!aim || !(aim->state & bit)) return 0;
    // Deactivating first means that later reports and CheckPoints skip this aim, so its points are
    // added once.
    aim->state &= ~AIM_ACTIVE;
    AddPoints(aim);
    AddTime(aim);
    return EffectResult(*aim);
}

int16_t REACHEVENT::CheckPoints()
{
    // While disabled or without a block, the mission is always undecided.
    if (m_disabled || !m_aims) return 0;
    for (size_t i = 0; i < AIM_COUNT; ++i) {
        MISSION_AIM* aim = &m_aims->aims[i];
        if (!(aim->state & AIM_ACTIVE)) continue;
        const int16_t result = CheckAim(aim, AIM_FULFILLED);
        // Stops at the first aim that decides the mission; fulfilled aims after it stay active and
        // are handled on a later call.
        if (result != 0) return result;
    }
    // Players are checked from 0 to 7, positive before negative, so the lowest player at any limit
    // decides; for example, player 2 at its positive limit returns 3.
    for (int p = 0; p < static_cast<int>(AIM_PLAYERS); ++p) {
        const AIM_LIMIT& limit = m_aims->limits[p];
        if (limit.flags & AIM_LIMIT_POSITIVE) {
            LOG_Write(GameLog, LOG_INFO, "AIM: CheckPosPoints - act %d max %d", int(m_positive[p]), int(limit.positive));
            // Reaching the limit exactly counts: a total of 10 against a limit of 10 wins.
            if (m_positive[p] >= limit.positive) return static_cast<int16_t>(p + 1);
        }
        if (limit.flags & AIM_LIMIT_NEGATIVE) {
            LOG_Write(GameLog, LOG_INFO, "AIM: CheckNegPoints - act %d max %d", int(m_negative[p]), int(limit.negative));
            if (m_negative[p] >= limit.negative) return static_cast<int16_t>(-(p + 1));
        }
    }
    return 0;
}

int16_t REACHEVENT::UnitDestroyed(uint32_t tag)
{
    LOG_Write(GameLog, LOG_INFO, "Update AIMS: UNIT destroyed, check:");
    if (!m_aims) return 0;
    int16_t count = 0;
    for (size_t i = 0; i < AIM_COUNT; ++i) {
        MISSION_AIM& aim = m_aims->aims[i];
        // Every matching aim is marked, not just the first, and the count says how many.
        if (!Active(aim, AIM_UNIT_DESTROYED) || aim.unitTag != tag) continue;
        aim.state |= AIM_FULFILLED;
        LOG_Write(GameLog, LOG_INFO, "AIM: Nr: %d, Tag: %d unit destroyed.", int(i), int(tag));
        ++count;
    }
    return count;
}

int16_t REACHEVENT::UnitReachedPos(uint32_t tag, int16_t player, int32_t cellX, int32_t cellY)
{
    LOG_Write(GameLog, LOG_INFO, "Update AIMS: UNIT reached position, check:");
    if (!m_aims) return 0;
    int16_t count = 0;
    for (size_t i = 0; i < AIM_COUNT; ++i) {
        MISSION_AIM& aim = m_aims->aims[i];
        if (!Active(aim, AIM_UNIT_REACHED)) continue;
        // A nonzero unitTag needs that very unit; tag 0 accepts any unit of the aim's player.
        const bool unit = aim.unitTag != 0 ? aim.unitTag == tag : aim.player == player;
        if (!unit || aim.cellX != cellX || aim.cellY != cellY) continue;
        aim.state |= AIM_FULFILLED;
        LOG_Write(GameLog, LOG_INFO, "AIM: Nr: %d, Tag: %d reached pos %ld:%ld.", int(i), int(tag), long(cellX),
                  long(cellY));
        ++count;
    }
    return count;
}

int16_t REACHEVENT::UnitCollectItem(uint32_t unitTag, uint32_t itemTag, int16_t player)
{
    LOG_Write(GameLog, LOG_INFO, "Update AIMS: UNIT collect item, check:");
    if (!m_aims) return 0;
    int16_t count = 0;
    for (size_t i = 0; i < AIM_COUNT; ++i) {
        MISSION_AIM& aim = m_aims->aims[i];
        if (!Active(aim, AIM_ITEM_COLLECTED) || aim.unitTag != unitTag) continue;
        // An itemTag of -1 together with a matching player accepts any item; otherwise the item's
        // tag must match.
        const bool item = (aim.itemTag == -1 && aim.player == player) || static_cast<uint32_t>(aim.itemTag) == itemTag;
        if (!item) continue;
        aim.state |= AIM_FULFILLED;
        LOG_Write(GameLog, LOG_INFO, "AIM: Nr: %d, Tag: %d collect item from %ld", int(i), int(aim.unitTag),
                  long(aim.itemTag));
        ++count;
    }
    return count;
}

int16_t REACHEVENT::OwnerChange(uint32_t tag, int16_t owner)
{
    LOG_Write(GameLog, LOG_INFO, "Update AIMS: owner change, check:");
    if (!m_aims) return 0;
    int16_t count = 0;
    for (size_t i = 0; i < AIM_COUNT; ++i) {
        MISSION_AIM& aim = m_aims->aims[i];
        if (!Active(aim, AIM_OWNER_CHANGED) || aim.unitTag != tag) continue;
        // A player of -1 accepts any new owner.
        if (aim.player != -1 && aim.player != owner) continue;
        aim.state |= AIM_FULFILLED;
        LOG_Write(GameLog, LOG_INFO, "AIM: Nr: %d, Tag: %d owner change to %ld", int(i), int(tag), long(owner));
        ++count;
    }
    return count;
}

int16_t REACHEVENT::CheckTimeAim(MISSION_AIM* aim)
{
    if (!aim) return 0;
    // Compared as the time passed since the start, so that a tick counter wrapping at 2^32 between
    // the start and now changes nothing. A negative delay has passed at once.
    const uint32_t passed = TIMING_GetTicks() - m_startTick;
    // itemTag holds the delay for a timed aim; a negative delay is treated as 0.
    const uint32_t delay = aim->itemTag < 0 ? 0u : static_cast<uint32_t>(aim->itemTag);
    // The delay must be exceeded: with a delay of 1000, the aim is still pending at 1000 ticks
    // passed and decides at 1001.
    if (passed <= delay) return 0;
    aim->state &= ~AIM_ACTIVE;
    AddPoints(aim);
    AddTime(aim);
    return EffectResult(*aim);
}

int16_t REACHEVENT::GetSaveData(uint8_t* b, size_t size)
{
    // Positive totals sit at 0x00 and negative totals at 0x10, 2 bytes per player, followed by the
    // start tick at 0x20, the disabled flag at 0x24, the time sum at 0x26, and the block from 0x28
    // to 616.
    if (!b || size < AIM_SAVE_RECORD_SIZE) return -1;
    for (size_t p = 0; p < AIM_PLAYERS; ++p) {
        PutI16(b + 2 * p, m_positive[p]);
        PutI16(b + 0x10 + 2 * p, m_negative[p]);
    }
    PutU32(b + 0x20, m_startTick);
    PutI16(b + 0x24, m_disabled);
    PutU16(b + 0x26, m_timeSum);
    if (m_aims) return AimBlockWrite(*m_aims, b + AIM_SAVE_BLOCK, AIM_BLOCK_SIZE);
    // Without aims the block is written as an empty one, so the record is still whole.
    AIM_BLOCK empty;
    return AimBlockWrite(empty, b + AIM_SAVE_BLOCK, AIM_BLOCK_SIZE);
}

int16_t REACHEVENT::SetSaveData(const uint8_t* b, size_t size)
{
    // Without a block, nothing is read, so the totals stay as they were.
    if (!b || size < AIM_SAVE_RECORD_SIZE || !m_aims) return -1;
    for (size_t p = 0; p < AIM_PLAYERS; ++p) {
        m_positive[p] = I16(b + 2 * p);
        m_negative[p] = I16(b + 0x10 + 2 * p);
    }
    // Restoring the saved start tick keeps timed aims measured from the original start, not from
    // the moment of loading.
    m_startTick = U32(b + 0x20);
    m_disabled = I16(b + 0x24);
    m_timeSum = U16(b + 0x26);
    return AimBlockRead(m_aims, b + AIM_SAVE_BLOCK, AIM_BLOCK_SIZE);
}
