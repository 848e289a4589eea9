/*
 * Implements the player slots, the list that owns them, and the symmetric diplomacy table. An
 * SK_PLAYER owns a unit list made in Init. PLAYER_CTRL walks its slots by index and deletes the
 * players it still holds. DIPLOMACY keeps an n x n byte matrix, with cell (a, b) at a + b * n,
 * both in memory and in its save record. Player and diplomacy records are checked before any field
 * changes, so a refused record leaves the object as it was.
 */
#include "skplayer.h"

#include <cstring>

#include "blmem.h"
#include "lebytes.h"
#include "logsys.h"
#include "unitlist.h"

// ---- SK_PLAYER --------------------------------------------------------------------------------

SK_PLAYER::SK_PLAYER() : PLAYER(0, nullptr), m_index(0), m_opfireCount(0), m_colour(0), m_units(nullptr)
{
    SK_PLAYER::Init(0);
}

SK_PLAYER::~SK_PLAYER()
{
    ClearInitialised();
    FreeUnitList();
}

int16_t SK_PLAYER::Init(uint32_t flags)
{
    // The flag is cleared and the old list freed first, so a failed re-Init leaves a player that
    // is not initialised and has no list.
    ClearInitialised();
    FreeUnitList();
    m_units = KNEW UNIT_LIST;
    if (!m_units) return -1;
    if (!m_units->IsInitialised()) {
        FreeUnitList();
        return -1;
    }
    m_flags.Assign(flags);
    m_index = 0;
    m_opfireCount = 0;
    m_colour = 0;
    SetInitialised();
    return 0;
}

void SK_PLAYER::FreeUnitList()
{
    delete m_units;
    m_units = nullptr;
}

int16_t SK_PLAYER::SaveState(uint8_t* record, size_t size) const
{
    if (!record || size < SKPLAYER_RECORD_SIZE) return -1;
    le::PutI16(record + 0, m_opfireCount);
    le::PutU32(record + 4, m_flags.Get());
    return 0;
}

int16_t SK_PLAYER::RestoreState(const uint8_t* record, size_t size)
{
    // The record is validated through SKPLAYER_RecordFlags before anything is assigned, so a
    // refused record changes neither field.
    const int64_t flags = SKPLAYER_RecordFlags(record, size);
    if (flags < 0) return -1;
    m_opfireCount = le::I16(record + 0);
    m_flags.Assign(static_cast<uint32_t>(flags));
    return 0;
}

int64_t SKPLAYER_RecordFlags(const uint8_t* record, size_t size)
{
    // Bits other than 0x1, 0x2 and 0x4 refuse the record: 0x5 is returned as 5, 0x8 gives -1. The
    // 64-bit result keeps every u32 flag word apart from -1.
    if (!record || size < SKPLAYER_RECORD_SIZE) return -1;
    const uint32_t flags = le::U32(record + 4);
    if (flags & ~uint32_t{SKPLAYER_FLAGS}) return -1;
    return flags;
}

bool SKPLAYER_IsComputerSlot(int32_t index)
{
    // Slots 1..6 only.
    return index > 0 && index < SKPLAYER_SLOTS && index != SKPLAYER_NEUTRAL;
}

// ---- PLAYER_CTRL ------------------------------------------------------------------------------

PLAYER_CTRL::PLAYER_CTRL() : PLAYER_LIST(SKPLAYER_SLOTS), m_turns(0) {}

PLAYER_CTRL::~PLAYER_CTRL()
{
    if (!m_players) return;
    // Every slot up to the capacity is visited and the player is removed before it is deleted, so
    // the base list never keeps a freed pointer; m_count follows each removal.
    for (int32_t i = 0; i < m_players->GetCapacity(); ++i) {
        SK_PLAYER* player = static_cast<SK_PLAYER*>(static_cast<PLAYER*>(m_players->GetAt(i)));
        if (!player) continue;
        m_players->RemoveAt(i);
        --m_count;
        delete player;
    }
}

SK_PLAYER* PLAYER_CTRL::GetPlayer(int16_t index)
{
    // The cast goes through PLAYER because the slots hold base pointers.
    if (!m_players || index < 0 || index >= m_players->GetCapacity()) return nullptr;
    return static_cast<SK_PLAYER*>(static_cast<PLAYER*>(m_players->GetAt(index)));
}

void PLAYER_CTRL::DeletePlayer(SK_PLAYER* player)
{
    if (!player) return;
    Remove(player);
    delete player;
}

void PLAYER_CTRL::ClearAllActive()
{
    for (int16_t i = 0; i < SKPLAYER_SLOTS; ++i)
        if (SK_PLAYER* p = GetPlayer(i)) p->ClearActive();
}

void PLAYER_CTRL::MarkComputerPlayers()
{
    for (int16_t i = 0; i < SKPLAYER_SLOTS; ++i) {
        SK_PLAYER* p = GetPlayer(i);
        // The test uses the player's own index, not the slot it sits in.
        if (p && SKPLAYER_IsComputerSlot(p->GetIndex())) p->SetComputer();
    }
}

uint32_t PLAYER_CTRL::NumberAllUnits(uint32_t start)
{
    uint32_t tag = start;
    for (int16_t i = 0; i < SKPLAYER_SLOTS; ++i) {
        SK_PLAYER* p = GetPlayer(i);
        // Tags chain from player to player: start 1, three units in slot 0 gives them 1..3, and
        // slot 1 starts at 4.
        if (p && p->GetUnitList()) tag = p->GetUnitList()->NumberUnits(tag);
    }
    return tag;
}

void PLAYER_CTRL::ResetPlayers()
{
    for (int16_t i = 0; i < SKPLAYER_SLOTS; ++i) {
        SK_PLAYER* p = GetPlayer(i);
        if (!p) continue;
        p->ResetOpfireCount();
        p->ClearComputer();
        p->ClearActive();
        p->ClearFlag4();
    }
}

// ---- DIPLOMACY --------------------------------------------------------------------------------

DIPLOMACY::DIPLOMACY(int16_t n) : m_matrix(nullptr), m_n(0)
{
    // A saved table stores n*n bytes behind a 16-bit n; 255 keeps that far from any overflow.
    if (n < 1 || n > 255) return;
    // n 8 takes 64 bytes.
    m_matrix = static_cast<uint8_t*>(BL_GETMEM(static_cast<size_t>(n) * static_cast<size_t>(n)));
    if (!m_matrix) return;
    m_n = n;
    for (int16_t b = 0; b < n; ++b)
        for (int16_t a = 0; a < n; ++a) m_matrix[a + b * n] = (a == b) ? DIPLO_FRIENDS : DIPLO_NEUTRAL;
    SetInitialised();
}

DIPLOMACY::~DIPLOMACY()
{
    ClearInitialised();
    if (m_matrix) BL_FREEMEM(m_matrix);
    m_matrix = nullptr;
    m_n = 0;
}

uint8_t DIPLOMACY::Get(int16_t a, int16_t b) const
{
    // Out-of-range pairs read as neutral rather than failing, so callers need not check n.
    if (!m_matrix || a < 0 || b < 0 || a >= m_n || b >= m_n) return DIPLO_NEUTRAL;
    return m_matrix[a + b * m_n];
}

void DIPLOMACY::Set(int16_t a, int16_t b, uint8_t value)
{
    if (!m_matrix || a < 0 || b < 0 || a >= m_n || b >= m_n) return;
    // Both halves are written, keeping the matrix symmetric.
    m_matrix[a + b * m_n] = value;
    m_matrix[b + a * m_n] = value;
}

size_t DIPLOMACY::GetRecordSize() const
{
    // n 8 gives 66 bytes.
    return 2 + static_cast<size_t>(m_n) * static_cast<size_t>(m_n);
}

int16_t DIPLOMACY::Save(uint8_t* record, size_t size) const
{
    if (!m_matrix || !record || size < GetRecordSize()) return -1;
    le::PutI16(record, m_n);
    std::memcpy(record + 2, m_matrix, static_cast<size_t>(m_n) * static_cast<size_t>(m_n));
    return 0;
}

int16_t DIPLOMACY::Restore(const uint8_t* record, size_t size)
{
    if (!m_matrix || !record || size < 2) return -1;
    int16_t n = le::I16(record);
    // A stored table larger than this one is refused.
    if (n < 1 || n > m_n) return -1;
    size_t cells = static_cast<size_t>(n) * static_cast<size_t>(n);
    // size is at least 2 here, so size - 2 cannot wrap.
    if (size - 2 < cells) return -1;
    for (int16_t b = 0; b < n; ++b)
        for (int16_t a = 0; a < n; ++a) m_matrix[a + b * m_n] = record[2 + a + b * n];
    return 0;
}

void DIPLOMACY::LogTable() const
{
    LOG_Write(nullptr, LOG_INFO, "----- DIPLOMACY TABLE: ----- ");
    // 256 bytes hold up to 255 columns plus the terminator, the largest n the constructor accepts.
    char row[256];
    for (int16_t a = 0; a < m_n; ++a) {
        int16_t b = 0;
        for (; b < m_n; ++b) row[b] = IsFriend(a, b) ? 'F' : 'X';
        row[b] = '\0';
        LOG_Write(nullptr, LOG_INFO, "%s", row);
    }
}
