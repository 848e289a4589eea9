#pragma once
// The game's players and the diplomacy table.
//
// SK_PLAYER is one of the eight player slots of a running game: its index (7 is the neutral player
// that owns abandoned units), colour, flags, the number of its units with opportunity fire set,
// and its unit list. PLAYER_CTRL is the list of the eight players that the global game data owns
// while a game runs; it owns them. DIPLOMACY is the symmetric relation table between players.
//
// The player and diplomacy save records are file formats (they go into saved games): both are
// written and read field by field in little-endian order.
#include <cstddef>
#include <cstdint>

#include "kelbase.h"
#include "player.h"

class UNIT_LIST;

// Player flag bits (the PLAYER base's flag word).
enum : uint32_t {
    SKPLAYER_COMPUTER = 0x1,  // the computer opponent plays this player's turns
    SKPLAYER_ACTIVE = 0x2,    // takes part in the current mission
    SKPLAYER_LOST = 0x4,      // has lost the current mission
    SKPLAYER_FLAGS = SKPLAYER_COMPUTER | SKPLAYER_ACTIVE | SKPLAYER_LOST,   // every bit a player has
};

enum : int16_t {
    SKPLAYER_SLOTS = 8,
    SKPLAYER_NEUTRAL = 7,
};

// Player save record: i16 opportunity-fire count at 0, two bytes not written, u32 flags at 4.
enum : size_t { SKPLAYER_RECORD_SIZE = 8 };

// The flag word of a player save record, or -1 (as a 64-bit value, so that it is no flag word)
// when the record is null, shorter than 8 bytes or holds a bit no player has.
int64_t SKPLAYER_RecordFlags(const uint8_t* record, size_t size);
// Whether the computer plays the player of that slot in a single-station game: every slot but 0
// (the human) and 7 (neutral).
bool SKPLAYER_IsComputerSlot(int32_t index);

class SK_PLAYER : public PLAYER, public INITFLAG_BASE {
public:
    // Runs Init(0); the player is initialised when its unit list could be made.
    SK_PLAYER();
    // Deletes the unit list and with it the player's units.
    ~SK_PLAYER() override;

    // Creates the unit list (-1 when that fails), sets the flag word; index 0, opportunity-fire
    // count 0, colour 0. A second Init on a live player frees the old list first.
    int16_t Init(uint32_t flags);
    void FreeUnitList();
    UNIT_LIST* GetUnitList() { return m_units; }

    void SetIndex(uint16_t index) { m_index = index; }
    uint16_t GetIndex() const { return m_index; }
    void SetColour(uint32_t colour) { m_colour = colour; }
    uint32_t GetColour() const { return m_colour; }

    void SetComputer() { m_flags.Set(SKPLAYER_COMPUTER); }
    void ClearComputer() { m_flags.Clear(SKPLAYER_COMPUTER); }
    int16_t IsComputer() const { return (m_flags.Get() & SKPLAYER_COMPUTER) ? 1 : 0; }
    void SetActive() { m_flags.Set(SKPLAYER_ACTIVE); }
    void ClearActive() { m_flags.Clear(SKPLAYER_ACTIVE); }
    int16_t TakesPart() const { return (m_flags.Get() & SKPLAYER_ACTIVE) ? 1 : 0; }
    void SetLost() { m_flags.Set(SKPLAYER_LOST); }
    int16_t HasLost() const { return (m_flags.Get() & SKPLAYER_LOST) ? 1 : 0; }
    void ClearFlag4() { m_flags.Clear(SKPLAYER_LOST); }
    uint32_t GetFlagWord() const { return m_flags.Get(); }

    void AddOpfireUnit() { ++m_opfireCount; }
    void RemoveOpfireUnit() { --m_opfireCount; }
    void ResetOpfireCount() { m_opfireCount = 0; }
    int16_t HasOpfireUnits() const { return m_opfireCount > 0 ? 1 : 0; }
    int16_t GetOpfireCount() const { return m_opfireCount; }

    // The 8-byte player save record. Save leaves bytes 2 and 3 as they were. Both return -1 (and
    // touch nothing) when the record is null or shorter than 8 bytes, Restore also when its flag
    // word holds a bit no player has; else 0.
    int16_t SaveState(uint8_t* record, size_t size) const;
    int16_t RestoreState(const uint8_t* record, size_t size);

private:
    uint16_t m_index;
    int16_t m_opfireCount;
    uint32_t m_colour;
    UNIT_LIST* m_units;
};

// The eight players of a game, in slots 0..7; it owns them.
class PLAYER_CTRL : public PLAYER_LIST {
public:
    PLAYER_CTRL();
    // Deletes every player still in the list.
    ~PLAYER_CTRL() override;

    // The player in that slot; null out of range or for an empty slot.
    SK_PLAYER* GetPlayer(int16_t index);
    // Takes the player out of its slot and destroys it; null does nothing.
    void DeletePlayer(SK_PLAYER* player);

    // The turn counter: hand-overs since the mission began (not a player index).
    int16_t GetCurrentIndex() const { return m_turns; }
    void SetCurrentIndex(int16_t turns) { m_turns = turns; }
    void CountTurn() { ++m_turns; }
    void ResetTurnCounter() { m_turns = 0; }

    void ClearAllActive();
    // Every player but 0 (the human of a single-station game) and 7 (neutral) becomes computer.
    void MarkComputerPlayers();
    // Tags every player's units in list order from start on; returns the next free tag.
    uint32_t NumberAllUnits(uint32_t start);
    // Opportunity-fire count 0 and flag bits 0x1, 0x2 and 0x4 cleared for every player.
    void ResetPlayers();

private:
    int16_t m_turns;
};

// Relation values.
enum : uint8_t {
    DIPLO_NEUTRAL = 1,
    DIPLO_FRIENDS = 4,
    DIPLO_HOSTILE = 8,
};

class DIPLOMACY : public INITFLAG_BASE {
public:
    // An n x n table: every player its own friend, all other pairs neutral. Initialised when the
    // matrix exists (n must be 1..255).
    explicit DIPLOMACY(int16_t n);
    ~DIPLOMACY();
    DIPLOMACY(const DIPLOMACY&) = delete;
    DIPLOMACY& operator=(const DIPLOMACY&) = delete;

    int16_t GetSize() const { return m_n; }
    // The relation of (a, b); neutral when either lies outside 0..n-1.
    uint8_t Get(int16_t a, int16_t b) const;
    // Writes (a, b) and (b, a) when both lie inside 0..n-1; otherwise nothing.
    void Set(int16_t a, int16_t b, uint8_t value);
    void SetFriends(int16_t a, int16_t b) { Set(a, b, DIPLO_FRIENDS); }
    void SetHostile(int16_t a, int16_t b) { Set(a, b, DIPLO_HOSTILE); }
    int16_t IsFriend(int16_t a, int16_t b) const { return (Get(a, b) & DIPLO_FRIENDS) ? 1 : 0; }
    int16_t IsNotFriend(int16_t a, int16_t b) const { return IsFriend(a, b) ? 0 : 1; }

    // The record's size: 2 + n x n.
    size_t GetRecordSize() const;
    // Writes i16 n and the matrix (byte of (a, b) at 2 + a + b * n). -1 when there is no matrix
    // or the buffer is shorter than GetRecordSize(), else 0.
    int16_t Save(uint8_t* record, size_t size) const;
    // Reads a record of `size` bytes. A stored n outside 1..this table's n, or a record that does
    // not hold its n x n bytes, is refused with -1 and the table stays unchanged. A smaller stored
    // table fills the top-left corner of this one (cell by cell, so every stored pair keeps its
    // relation); the other cells keep their values.
    int16_t Restore(const uint8_t* record, size_t size);
    // "----- DIPLOMACY TABLE: ----- " and one line per row ('F' friend, 'X' not) at INFO level.
    void LogTable() const;

private:
    uint8_t* m_matrix;
    int16_t m_n;
};
