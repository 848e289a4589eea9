/*
 * Declares the group types: NET_GROUP_HANDLER owns a NET_GROUP_ARRAY of NET_GROUP objects and a
 * BEID id pool, and each NET_GROUP keeps a List of NET_GROUP_MEMBER nodes keyed by user id.
 * Members are looked up by List calls that pass a pointer to a uint32_t id to Match.
 */
#pragma once
// Groups: named sets of user ids on the server. GROUPDATA for a group reaches every member as
// coming from the server. Game thread only; no lock.
#include <cstdint>

#include "beid.h"
#include "list.h"
#include "ptrary.h"

struct NET_DRIVER;

class NET_GROUP_MEMBER : public LIST_NODE {
public:
    explicit NET_GROUP_MEMBER(uint32_t id) : m_id(id) {}
    uint32_t GetUserId() const { return m_id; }
    // The key must point at a uint32_t user id; returns 1 on a match, else 0.
    int32_t Match(const void* key) override { return *static_cast<const uint32_t*>(key) == m_id ? 1 : 0; }

private:
    uint32_t m_id;
};

// Snapshot filled by NET_GROUP::GetInfo; members is the group's count cut to 16 bits.
struct NET_GROUP_INFO {
    uint32_t id;
    uint16_t members;
    uint16_t kind;
    uint32_t flags;
    char name[32];
};

// The constructor sets NET_GROUP_FLAG on every group; NET_GROUP_OWNSNAME marks a name buffer the
// destructor frees.
enum : uint32_t { NET_GROUP_FLAG = 1, NET_GROUP_OWNSNAME = 0x200 };

class NET_GROUP {
public:
    NET_GROUP(const char* name, uint16_t kind, uint32_t id, uint32_t unused);
    virtual ~NET_GROUP();
    NET_GROUP(const NET_GROUP&) = delete;
    NET_GROUP& operator=(const NET_GROUP&) = delete;

    virtual uint32_t GetId() { return m_id; }
    virtual NET_GROUP_MEMBER* AddMember(uint32_t userId);
    virtual void RemoveMember(NET_GROUP_MEMBER* node);
    virtual int16_t RemoveMemberById(uint32_t userId);
    virtual void SendToMembers(NET_DRIVER* driver, uint32_t from, uint32_t groupId, const void* data,
                               uint32_t length);
    virtual NET_GROUP_MEMBER* First();
    virtual NET_GROUP_MEMBER* Next();
    virtual void GetInfo(NET_GROUP_INFO* info);
    uint32_t IsOk() const { return m_ok; }
    const char* GetName() const { return m_name; }

private:
    // Either a 32-byte buffer owned by the group or a shared static string, told apart by
    // NET_GROUP_OWNSNAME.
    char* m_name;
    List m_members;
    uint16_t m_kind;
    // Raised by AddMember and reported by GetInfo.
    uint16_t m_count;
    uint32_t m_flags;
    uint32_t m_id;
    // 1 from the end of construction until the destructor starts.
    uint32_t m_ok;
};

// The handler's array owns its groups and deletes them with their destructor.
class NET_GROUP_ARRAY : public PTRARY {
public:
    explicit NET_GROUP_ARRAY(int32_t capacity) : PTRARY(capacity, PTRARY_OWNS) {}
    ~NET_GROUP_ARRAY() override { Clear(); }
    void DeleteElement(void* element) override { delete static_cast<NET_GROUP*>(element); }
    // Empties the slot without deleting the group (the caller keeps it).
    void Detach(int32_t index) {
        // An index outside 0 to capacity minus 1 is ignored.
        if (index >= 0 && index < m_capacity) m_slots[index] = nullptr;
    }
};

class NET_GROUP_HANDLER {
public:
    // n sizes both the group array and the id pool; IsReady stays 0 unless both were made and the
    // array is initialised.
    explicit NET_GROUP_HANDLER(uint32_t n);
    virtual ~NET_GROUP_HANDLER();
    NET_GROUP_HANDLER(const NET_GROUP_HANDLER&) = delete;
    NET_GROUP_HANDLER& operator=(const NET_GROUP_HANDLER&) = delete;

    uint16_t IsReady() const { return m_ok; }
    virtual NET_GROUP* CreateGroup(const char* name, uint16_t kind, uint32_t unused);
    virtual int32_t AddGroup(NET_GROUP* group);
    virtual int16_t RemoveGroup(NET_GROUP* group, int deleteIt);
    virtual int16_t RemoveGroupById(uint32_t id, int deleteIt);
    virtual int32_t IndexOf(NET_GROUP* group);
    virtual NET_GROUP* FindGroup(uint32_t id);
    virtual NET_GROUP_MEMBER* AddMemberTo(uint32_t groupId, uint32_t userId);
    virtual int16_t RemoveMemberFrom(uint32_t groupId, uint32_t userId);
    virtual NET_GROUP* First();
    virtual NET_GROUP* Next();
    virtual void DistributeGroupData(NET_DRIVER* driver, uint32_t from, uint32_t groupId, const void* data,
                                     uint32_t length);

private:
    uint16_t m_ok;
    NET_GROUP_ARRAY* m_groups;
    // Source of group ids; CreateGroup reads an id of 0 from it as none free.
    BEID* m_ids;
};
