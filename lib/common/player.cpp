/*
 * PLAYER holds an ID, a data word, a flag word and at most one attached object, and tells each
 * object when it gains or loses the player. PLAYER_LIST keeps players in the slots of a non-owning
 * PTRARY and keeps its own count. Its Add and Remove refuse NULL before touching the array, and
 * they change the count only when the array succeeds. FindById walks with the same cursor as First
 * and Next, so it saves and restores that cursor around its search.
 */
#include "player.h"

#include "blmem.h"

// ---- PLAYER -----------------------------------------------------------------------------------

PLAYER::PLAYER(uint32_t id, const char* /*name*/)
    : m_id(id), m_data(0), m_attached(nullptr), m_flags(0)
{
}

PLAYER::~PLAYER()
{
    // Called by qualified name, so PLAYER's own Detach runs and an attached object is told before
    // the player goes.
    PLAYER::Detach();
    m_data = 0;
}

uint32_t PLAYER::GetId() { return m_id; }

uint32_t PLAYER::GetData() { return m_data; }

PLAYER_ATTACHABLE* PLAYER::GetAttached() { return m_attached; }

void PLAYER::Attach(PLAYER_ATTACHABLE* object)
{
    // Detaching first means the old object hears DetachedFrom before the new one hears AttachedTo.
    if (m_attached) Detach();
    if (!object) return;
    object->AttachedTo(this);
    m_attached = object;
}

void PLAYER::Detach()
{
    if (!m_attached) return;
    m_attached->DetachedFrom(this);
    m_attached = nullptr;
}

// ---- PLAYER_LIST ------------------------------------------------------------------------------

PLAYER_LIST::PLAYER_LIST(uint32_t capacity)
    : m_valid(0), m_capacity(capacity), m_count(0), m_players(nullptr)
{
    // The array counts its slots in a signed 32-bit number.
    if (capacity > static_cast<uint32_t>(INT32_MAX)) return;
    m_players = KNEW PTRARY(static_cast<int32_t>(capacity), 0);
    if (!m_players) return;
    if (!m_players->IsInitialised()) {
        delete m_players;
        m_players = nullptr;
        return;
    }
    // Only reached with an initialised array. Capacity 0 also gives a valid list, but its Add
    // always fails because the count is already at capacity.
    m_valid = 1;
}

PLAYER_LIST::~PLAYER_LIST()
{
    delete m_players;
    m_players = nullptr;
    m_valid = 0;
}

int32_t PLAYER_LIST::Add(PLAYER* player)
{
    // A NULL pointer would look like an empty slot and leave the count wrong.
    if (!m_players || !player || m_count >= m_capacity) return -1;
    int32_t slot = m_players->Add(player);
    if (slot < 0) return -1;
    ++m_count;
    return slot;
}

int32_t PLAYER_LIST::Remove(PLAYER* player)
{
    // The array would "remove" NULL from the lowest empty slot.
    if (!m_players || !player) return -1;
    if (m_players->Remove(player) != 0) return -1;
    --m_count;
    return 0;
}

PLAYER* PLAYER_LIST::First()
{
    if (!m_players) return nullptr;
    return static_cast<PLAYER*>(m_players->First());
}

PLAYER* PLAYER_LIST::Next()
{
    if (!m_players) return nullptr;
    return static_cast<PLAYER*>(m_players->Next());
}

int32_t PLAYER_LIST::Check(int32_t /*what*/) { return 0; }

PLAYER* PLAYER_LIST::FindById(uint32_t id)
{
    if (!m_players) return nullptr;
    // The search moves the shared cursor, and restoring it lets a caller's First/Next walk resume
    // where it was.
    m_players->SaveCursor();
    PLAYER* found = nullptr;
    for (void* e = m_players->First(); e; e = m_players->Next()) {
        PLAYER* player = static_cast<PLAYER*>(e);
        if (player->GetId() == id) {
            found = player;
            break;
        }
    }
    m_players->RestoreCursor();
    return found;
}

uint32_t PLAYER_LIST::GetCapacity() { return m_capacity; }

uint32_t PLAYER_LIST::GetCount() { return m_count; }
