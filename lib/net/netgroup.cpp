/*
 * Keeps server-side groups of user ids and sends group data out to their members.
 * NET_GROUP_HANDLER gives each created group an id from its BEID pool and stores it in a
 * NET_GROUP_ARRAY; lookups by id scan that array. Each NET_GROUP holds its members as a List of
 * NET_GROUP_MEMBER nodes. SendToMembers builds one block of group id plus data and passes it to
 * KRNL_SendMessage once per member.
 */
#include "netgroup.h"

#include <cstring>

#include "blmem.h"
#include "netkrnl.h"

// Copies at most 31 characters into the group's own 32-byte buffer, so a 40-character name keeps
// its first 31 and a NUL, and only then sets NET_GROUP_OWNSNAME. A null name or a failed
// allocation leaves the shared static text, which the destructor never frees. The last parameter
// is ignored.
NET_GROUP::NET_GROUP(const char* name, uint16_t kind, uint32_t id, uint32_t)
    : m_name(nullptr), m_kind(kind), m_count(0), m_flags(NET_GROUP_FLAG), m_id(id), m_ok(0) {
    static char common[] = "<common talk>";
    if (name) {
        m_name = KNEW char[32];
        if (m_name) {
            size_t n = strnlen(name, 31);
            std::memcpy(m_name, name, n);
            m_name[n] = 0;
            m_flags |= NET_GROUP_OWNSNAME;
        }
    }
    if (!m_name) m_name = common;
    m_ok = 1;
}

NET_GROUP::~NET_GROUP() {
    m_ok = 0;
    if (m_flags & NET_GROUP_OWNSNAME) delete[] m_name;
    while (LIST_NODE* n = m_members.First()) {
        m_members.Remove(n);
        delete n;
    }
}

// No check for an id already listed, so the same user id can be added twice.
NET_GROUP_MEMBER* NET_GROUP::AddMember(uint32_t userId) {
    NET_GROUP_MEMBER* m = KNEW NET_GROUP_MEMBER(userId);
    if (!m) return nullptr;
    m_members.Append(m);
    ++m_count;
    return m;
}

void NET_GROUP::RemoveMember(NET_GROUP_MEMBER* node) {
    if (!node) return;
    m_members.Remove(node);
    delete node;
}

// Find matches through NET_GROUP_MEMBER::Match with a pointer to the id; -1 means no member
// matched.
int16_t NET_GROUP::RemoveMemberById(uint32_t userId) {
    LIST_NODE* n = m_members.Find(&userId);
    if (!n) return -1;
    RemoveMember(static_cast<NET_GROUP_MEMBER*>(n));
    return 0;
}

// The block is the group id in four little-endian bytes, then the data: groupId 0x0102 puts 02 01
// 00 00 first. Data longer than NET_MAX_PAYLOAD minus 4 is dropped without notice.
// KRNL_SendMessage copies the payload into each member's own envelope, so the block is freed once
// after the loop.
void NET_GROUP::SendToMembers(NET_DRIVER* driver, uint32_t from, uint32_t groupId, const void* data, uint32_t length) {
    if (length > NET_MAX_PAYLOAD - 4) return;
    uint8_t* block = static_cast<uint8_t*>(BL_GETMEM(4 + length));
    if (!block) return;
    for (int i = 0; i < 4; ++i) block[i] = static_cast<uint8_t>(groupId >> (8 * i));
    if (length) std::memcpy(block + 4, data, length);
    for (LIST_NODE* n = m_members.First(); n; n = n->GetNext()) {
        uint32_t to = static_cast<NET_GROUP_MEMBER*>(n)->GetUserId();
        KRNL_SendMessage(driver, from, to, NET_MSGTYPE_GROUPDATA, block, 4 + length);
    }
    BL_FREEMEM(block);
}

NET_GROUP_MEMBER* NET_GROUP::First() { return static_cast<NET_GROUP_MEMBER*>(m_members.First()); }
NET_GROUP_MEMBER* NET_GROUP::Next() { return static_cast<NET_GROUP_MEMBER*>(m_members.Next()); }

// The name is zeroed first and at most 31 bytes copied, so it always ends in a NUL.
void NET_GROUP::GetInfo(NET_GROUP_INFO* info) {
    info->id = m_id;
    info->members = m_count;
    info->kind = m_kind;
    info->flags = m_flags;
    std::memset(info->name, 0, sizeof(info->name));
    std::memcpy(info->name, m_name, strnlen(m_name, sizeof(info->name) - 1));
}

NET_GROUP_HANDLER::NET_GROUP_HANDLER(uint32_t n) : m_ok(0), m_groups(nullptr), m_ids(nullptr) {
    m_groups = KNEW NET_GROUP_ARRAY(static_cast<int32_t>(n));
    m_ids = BEID_Create(n);
    if (m_groups && m_ids && m_groups->IsInitialised()) m_ok = 1;
}

NET_GROUP_HANDLER::~NET_GROUP_HANDLER() {
    m_ok = 0;
    if (m_ids) BEID_Destroy(m_ids);
    delete m_groups;
}

// The id is taken first and given back on every later failure; a group the array would not take is
// deleted here.
NET_GROUP* NET_GROUP_HANDLER::CreateGroup(const char* name, uint16_t kind, uint32_t word) {
    if (!m_ok) return nullptr;
    uint32_t id = BEID_GetId(m_ids);
    if (id == 0) return nullptr;
    NET_GROUP* g = KNEW NET_GROUP(name, kind, id, word);
    if (!g) {
        BEID_FreeId(m_ids, id);
        return nullptr;
    }
    if (m_groups->Add(g) < 0) {
        BEID_FreeId(m_ids, id);
        delete g;
        return nullptr;
    }
    return g;
}

int32_t NET_GROUP_HANDLER::AddGroup(NET_GROUP* group) { return m_ok ? m_groups->Add(group) : -1; }

// Without deleteIt the slot is only emptied and the id is not returned to the pool, so a group the
// caller keeps still holds its id.
int16_t NET_GROUP_HANDLER::RemoveGroup(NET_GROUP* group, int deleteIt) {
    int32_t i = m_groups->IndexOf(group);
    if (i < 0) return -1;
    if (deleteIt) {
        // A deleted group's id is free for the next group.
        BEID_FreeId(m_ids, group->GetId());
        return m_groups->RemoveAt(i);
    }
    m_groups->Detach(i);
    return 0;
}

int16_t NET_GROUP_HANDLER::RemoveGroupById(uint32_t id, int deleteIt) {
    NET_GROUP* g = FindGroup(id);
    if (!g) return -1;
    return RemoveGroup(g, deleteIt);
}

int32_t NET_GROUP_HANDLER::IndexOf(NET_GROUP* group) { return m_groups->IndexOf(group); }

// Saving and restoring the cursor lets a caller walking groups with First and Next call this,
// directly or through the member and data methods, without losing its place.
NET_GROUP* NET_GROUP_HANDLER::FindGroup(uint32_t id) {
    m_groups->SaveCursor();
    NET_GROUP* found = nullptr;
    for (void* p = m_groups->First(); p && !found; p = m_groups->Next())
        if (static_cast<NET_GROUP*>(p)->GetId() == id) found = static_cast<NET_GROUP*>(p);
    m_groups->RestoreCursor();
    return found;
}

NET_GROUP_MEMBER* NET_GROUP_HANDLER::AddMemberTo(uint32_t groupId, uint32_t userId) {
    NET_GROUP* g = FindGroup(groupId);
    return g ? g->AddMember(userId) : nullptr;
}

int16_t NET_GROUP_HANDLER::RemoveMemberFrom(uint32_t groupId, uint32_t userId) {
    NET_GROUP* g = FindGroup(groupId);
    return g ? g->RemoveMemberById(userId) : -1;
}

NET_GROUP* NET_GROUP_HANDLER::First() { return static_cast<NET_GROUP*>(m_groups->First()); }
NET_GROUP* NET_GROUP_HANDLER::Next() { return static_cast<NET_GROUP*>(m_groups->Next()); }

void NET_GROUP_HANDLER::DistributeGroupData(NET_DRIVER* driver, uint32_t from, uint32_t groupId, const void* data,
                                            uint32_t length) {
    NET_GROUP* g = FindGroup(groupId);
    if (g) g->SendToMembers(driver, from, groupId, data, length);
}
