#pragma once
// The library's generic player record and player list. The game derives its own player and its
// player control from them; the bits of a player's flag word and its data word belong to the
// derived class.
#include <cstdint>

#include "kelbase.h"
#include "ptrary.h"

class PLAYER;

// An object that can be attached to a player. It is told when it is attached and when it is
// detached (a newer attachment or the player's destruction detaches it).
class PLAYER_ATTACHABLE {
public:
    virtual void AttachedTo(PLAYER* player) = 0;
    virtual void DetachedFrom(PLAYER* player) = 0;
    virtual ~PLAYER_ATTACHABLE() {}
};

class PLAYER {
public:
    // The name is accepted for the derived classes' convenience and not kept.
    PLAYER(uint32_t id, const char* name);
    // Detaches an attached object and clears the data word.
    virtual ~PLAYER();
    // The attached object is told about this player by address: a copy would confuse it.
    PLAYER(const PLAYER&) = delete;
    PLAYER& operator=(const PLAYER&) = delete;

    virtual uint32_t GetId();
    virtual uint32_t GetData();
    virtual PLAYER_ATTACHABLE* GetAttached();
    // Detaches the current object (if any), tells the new one, then keeps it. NULL only detaches.
    virtual void Attach(PLAYER_ATTACHABLE* object);
    // Tells the attached object and forgets it; nothing when none is attached.
    virtual void Detach();

protected:
    uint32_t m_id;
    uint32_t m_data;
    PLAYER_ATTACHABLE* m_attached;
    FLAGWORD m_flags;
};

// A fixed-capacity list of players in slots. It does not own its players: a derived list that
// does must delete them itself.
class PLAYER_LIST {
public:
    explicit PLAYER_LIST(uint32_t capacity);
    // Deletes the slot array, not the players.
    virtual ~PLAYER_LIST();
    PLAYER_LIST(const PLAYER_LIST&) = delete;
    PLAYER_LIST& operator=(const PLAYER_LIST&) = delete;

    // Stores the player in the lowest free slot and returns the slot; -1 when the list is full,
    // has no array or the player is NULL.
    virtual int32_t Add(PLAYER* player);
    // Empties the player's slot; 0, or -1 when it is not in the list (or NULL).
    virtual int32_t Remove(PLAYER* player);
    // The walk in slot order; NULL at the end.
    virtual PLAYER* First();
    virtual PLAYER* Next();
    // Derived lists answer checks of their own kind; the base answers 0.
    virtual int32_t Check(int32_t what);
    // The first player in slot order with the ID, or NULL. A walk in progress is not disturbed.
    virtual PLAYER* FindById(uint32_t id);
    virtual uint32_t GetCapacity();
    virtual uint32_t GetCount();

    bool IsValid() const { return m_valid != 0; }

protected:
    uint32_t m_valid;      // 1 when the player array exists
    uint32_t m_capacity;
    uint32_t m_count;
    PTRARY* m_players;     // flags 0: the players are not owned
};
