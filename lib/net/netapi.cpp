/*
 * Forwards the application's send operations to the network kernel through the driver given to
 * SetDriver. Each returns -1 when no driver is set, otherwise the kernel's result; the Post forms
 * call the Send forms.
 */
#include "netapi.h"

#include "netkrnl.h"

int16_t NETAPI::SendData(uint32_t from, uint32_t to, const void* data, uint32_t length) {
    if (!m_driver) return -1;
    return KRNL_SendMessage(m_driver, from, to, NET_MSGTYPE_CUSTOMDATA, data, length);
}

void NETAPI::PostData(uint32_t from, uint32_t to, const void* data, uint32_t length) { SendData(from, to, data, length); }

int16_t NETAPI::SendGroupData(uint32_t from, uint32_t groupId, const void* data, uint32_t length) {
    if (!m_driver) return -1;
    return KRNL_SendGroupData(m_driver, from, groupId, data, length);
}

int16_t NETAPI::SendFile(uint32_t from, uint32_t to, const char* fileName) {
    if (!m_driver) return -1;
    // The kernel takes the file name before the sender and receiver ids.
    return KRNL_SendFile(m_driver, fileName, from, to);
}

int16_t NETAPI::PostFile(uint32_t from, uint32_t to, const char* fileName) { return SendFile(from, to, fileName); }

int16_t NETAPI::RemoveUser(uint32_t id) {
    if (!m_driver) return -1;
    // The id is turned into the kernel's user record first; an unknown id gives -1 without calling
    // the kernel.
    NET_USER* user = NETUSR_FindUserById(m_driver, id);
    if (!user) return -1;
    return KRNL_RemoveUser(m_driver, user);
}
