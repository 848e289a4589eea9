/*
 * Keeps a process-wide table of 50 file slots that maps small handles to descriptors, and reports
 * each failure through the base error texts. InitBL must run before the handle calls, and FreeBL
 * closes what is left. Opening reserves the lowest free slot under the mutex, opens the file
 * outside it, then either stores the descriptor or frees the slot again; transfers look up the
 * descriptor under the mutex and make the system call without it. Errors are reported only after
 * the mutex is released, because writing the message file calls BL_OpenFile again and this mutex
 * is not re-entrant.
 */
#include "blfile.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "blerror.h"
#include "pfile.h"

namespace {

// Area name placed first in each error location raised here.
const char* const kArea = "BASELIB IO";

BL_FILETABLE g_table{};
// Guards the slot search, the slot states and the count; transfers run outside it.
std::mutex g_lock;

void Location(const char* function) { BL_SetErrorLocation(kArea, nullptr, function); }

void NotInitialised(const char* function) {
    // Shared report for calls made before InitBL or after FreeBL; no slot is touched.
    Location(function);
    SendBasicErrorMsg(BLERR_ERROR, 3, 40, 29, 46);
}

// Bit 1 of the table flags, set by InitBL and cleared by FreeBL.
bool IsInit() { return (g_table.flags & 1) != 0; }

// An unknown mode gives -1, which BL_OpenFile reports without reserving a slot.
int FlagsOf(int mode) {
    switch (mode) {
    case BL_MODE_READ: return O_RDONLY;
    case BL_MODE_WRITE: return O_WRONLY | O_CREAT;
    case BL_MODE_READWRITE: return O_RDWR;
    case BL_MODE_APPEND: return O_RDWR | O_APPEND | O_CREAT;
    case BL_MODE_CREATE: return O_RDWR | O_CREAT | O_TRUNC;
    default: return -1;
    }
}

// The descriptor of an open slot; -1 with the slot's status in *status otherwise. -2 when the
// table is not initialised.
int DescriptorOf(int16_t handle, unsigned* status) {
    // A slot reserved by BL_OpenFile still holds descriptor -1, so a handle whose open is in
    // progress reads as not open.
    std::lock_guard<std::mutex> lock(g_lock);
    if (!IsInit()) return -2;
    *status = 0;
    // Out-of-range handles are reported with status 0.
    if (handle < 0 || handle >= BL_MAXFILES) return -1;
    const BL_FILESLOT& s = g_table.slots[handle];
    *status = s.status;
    return s.status == BL_SLOT_OPEN ? s.fd : -1;
}

// Reports a slot that is not open for a transfer (words 13 29 1 87 and the transfer's word).
int16_t NotOpen(const char* function, int word, int16_t handle, unsigned status) {
    Location(function);
    BL_SetErrorData("handle: %d status: %u", handle, status);
    // The last word names the transfer, e.g. 8 gives "File not open for read.".
    SendDataErrorMsg(BLERR_ERROR, 5, 13, 29, 1, 87, word);
    return -1;
}

} // namespace

BL_FILETABLE* BL_GetFileTable() { return &g_table; }

int16_t InitBL() {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!IsInit()) {
            // Every slot starts free with descriptor -1.
            for (BL_FILESLOT& s : g_table.slots) s = BL_FILESLOT{BL_SLOT_FREE, -1};
            g_table.openCount = 0;
            g_table.flags |= 1;
            return 0;
        }
    }
    // A second InitBL leaves the table as it is and reports it.
    Location("InitBL");
    SendBasicErrorMsg(BLERR_ERROR, 3, 40, 84, 46);
    return -1;
}

int16_t FreeBL(BL_FILETABLE* table) {
    // Only null or the process table is accepted; another table gives -1 without a report.
    if (table && table != &g_table) return -1;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (IsInit()) {
            for (BL_FILESLOT& s : g_table.slots) {
                // Close failures here are not reported; every slot ends free.
                if (s.status == BL_SLOT_OPEN) ::close(s.fd);
                s = BL_FILESLOT{BL_SLOT_FREE, -1};
            }
            g_table.openCount = 0;
            g_table.flags &= ~1u;
            return 0;
        }
    }
    NotInitialised("FreeBL");
    return -1;
}

int16_t BL_OpenFile(const char* name, int mode) {
    // A null name is shown as empty text in reports and never reaches the platform layer.
    const char* shown = name ? name : "";
    int flags = FlagsOf(mode);
    int16_t handle = -1;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!IsInit()) {
            handle = -2;
        } else if (flags >= 0) {
            // The lowest free slot wins; with all 50 taken, handle stays -1.
            for (int16_t i = 0; i < BL_MAXFILES; ++i) {
                if (g_table.slots[i].status == BL_SLOT_FREE) {
                    handle = i;
                    // Reserved while the file is opened outside the lock.
                    g_table.slots[i] = BL_FILESLOT{BL_SLOT_OPEN, -1};
                    // The count includes slots reserved but not yet opened, and is taken back when
                    // the open fails.
                    ++g_table.openCount;
                    break;
                }
            }
        }
    }
    if (handle == -2) {
        NotInitialised("OpenFile");
        return -1;
    }
    // The mode is checked first, so an unknown mode is reported as such even when no slot is free.
    if (flags < 0) {
        Location("OpenFile");
        BL_SetErrorData("%s", shown);
        SendDataErrorMsg(BLERR_ERROR, 5, 30, 42, 13, 43, 58);
        return -1;
    }
    if (handle < 0) {
        Location("OpenFile");
        BL_SetErrorData("%s", shown);
        SendDataErrorMsg(BLERR_ERROR, 5, 30, 13, 40, 15, 28);
        return -1;
    }
    // New files get the usual 0644 (less the umask): logs, settings and texts are for reading.
    int fd = name ? plat::OpenFile(name, flags | O_CLOEXEC, S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH) : -1;
    // errno is saved right after the open, before locking and reporting can change it.
    int err = errno;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (fd >= 0) {
            g_table.slots[handle].fd = fd;
        } else {
            // A failed open returns the reserved slot, so its handle is never handed out.
            g_table.slots[handle] = BL_FILESLOT{BL_SLOT_FREE, -1};
            --g_table.openCount;
        }
    }
    if (fd < 0) {
        Location("OpenFile");
        BL_SetErrorData("file: %s errnum: %d", shown, err);
        SendDataErrorMsg(BLERR_ERROR, 3, 27, 1, 13);
        return -1;
    }
    return handle;
}

int16_t BL_CloseFile(int16_t handle) {
    int fd = -1;
    unsigned status = 0;
    int state = 0;  // 0 closed here, 1 not initialised, 2 out of range, 3 not open
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!IsInit()) {
            state = 1;
        } else if (handle < 0 || handle >= BL_MAXFILES) {
            state = 2;
        } else if (g_table.slots[handle].status != BL_SLOT_OPEN || g_table.slots[handle].fd < 0) {
            state = 3;
            status = g_table.slots[handle].status;
        } else {
            fd = g_table.slots[handle].fd;
            // The slot is freed before close() runs, so another thread may reuse the handle at
            // once while this descriptor is closed outside the lock.
            g_table.slots[handle] = BL_FILESLOT{BL_SLOT_FREE, -1};
            --g_table.openCount;
        }
    }
    switch (state) {
    case 1: NotInitialised("CloseFile"); return -1;
    case 2:
        Location("CloseFile");
        BL_SetErrorData("handle: %d", handle);
        SendDataErrorMsg(BLERR_ERROR, 3, 30, 42, 15);
        return -1;
    case 3:
        Location("CloseFile");
        BL_SetErrorData("handle: %d status: %u", handle, status);
        SendDataErrorMsg(BLERR_ERROR, 3, 13, 29, 1);
        return -1;
    default: break;
    }
    // The descriptor is gone after close() even when it reports an error, so the slot stays free.
    if (::close(fd) != 0) {
        int err = errno;
        Location("CloseFile");
        BL_SetErrorData("errnum: %d", err);
        SendDataErrorMsg(BLERR_ERROR, 3, 27, 2, 13);
        return -1;
    }
    return 0;
}

int16_t BL_ReadFile(int16_t handle, void* buffer, uint32_t count) {
    unsigned status = 0;
    int fd = DescriptorOf(handle, &status);
    if (fd == -2) {
        NotInitialised("ReadFile");
        return -1;
    }
    if (fd < 0) return NotOpen("ReadFile", 8, handle, status);
    uint8_t* p = static_cast<uint8_t*>(buffer);
    uint32_t left = count;
    int err = 0;
    while (left > 0) {
        // Partial reads continue where they stopped; a call interrupted by a signal is retried.
        ssize_t n = ::read(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : 0;  // 0: the file ended before `count` bytes
            break;
        }
        p += n;
        left -= static_cast<uint32_t>(n);
    }
    // Any shortfall fails the whole call: asking for 100 bytes with 60 left reports errnum 0 and
    // returns -1, with the 60 bytes already in the buffer and the position moved.
    if (left > 0) {
        Location("ReadFile");
        BL_SetErrorData("handle: %d errnum: %d", handle, err);
        SendDataErrorMsg(BLERR_ERROR, 3, 27, 8, 13);
        return -1;
    }
    return 0;
}

int16_t BL_FlushFile(int16_t handle) {
    unsigned status = 0;
    int fd = DescriptorOf(handle, &status);
    if (fd == -2) {
        NotInitialised("FlushFile");
        return -1;
    }
    if (fd < 0) return NotOpen("FlushFile", 9, handle, status);
    int rc;
    // An fsync interrupted by a signal is retried; other failures return -1 without a report.
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : -1;
}

int16_t BL_WriteFile(int16_t handle, const void* buffer, uint32_t count) {
    unsigned status = 0;
    int fd = DescriptorOf(handle, &status);
    if (fd == -2) {
        NotInitialised("WriteFile");
        return -1;
    }
    if (fd < 0) return NotOpen("WriteFile", 9, handle, status);
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    uint32_t left = count;
    int err = 0;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that accepts no bytes is reported as EIO, so the loop cannot spin.
            err = n < 0 ? errno : EIO;
            break;
        }
        p += n;
        left -= static_cast<uint32_t>(n);
    }
    if (left > 0) {
        Location("WriteFile");
        BL_SetErrorData("handle: %d errnum: %d", handle, err);
        SendDataErrorMsg(BLERR_ERROR, 3, 27, 9, 13);
        return -1;
    }
    return 0;
}

int16_t BL_SeekFile(int16_t handle, int32_t offset) {
    unsigned status = 0;
    int fd = DescriptorOf(handle, &status);
    if (fd == -2) {
        NotInitialised("SeekFile");
        return -1;
    }
    if (fd < 0) return NotOpen("SeekFile", 6, handle, status);
    // Positions are absolute from the start; a negative offset is refused by lseek and reported.
    if (::lseek(fd, offset, SEEK_SET) < 0) {
        int err = errno;
        Location("SeekFile");
        BL_SetErrorData("handle: %d offset: %ld errnum: %d", handle, static_cast<long>(offset), err);
        SendDataErrorMsg(BLERR_ERROR, 3, 27, 6, 13);
        return -1;
    }
    return 0;
}

int32_t BL_LengthFile(const char* name) {
    const char* shown = name ? name : "";
    // Opens the file directly, not through a table slot, so it needs no InitBL and uses no handle.
    int fd = name ? plat::OpenFile(name, O_RDONLY | O_CLOEXEC, 0) : -1;
    if (fd < 0) {
        Location("LengthFile");
        BL_SetErrorData("file: %s doshandle: %d", shown, fd);
        SendDataErrorMsg(BLERR_ERROR, 3, 27, 1, 13);
        return -1;
    }
    struct stat st {};
    // Directories, other non-regular files and sizes above INT32_MAX give -1, so a returned size
    // always fits the return type.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= INT32_MAX;
    ::close(fd);
    if (!ok) {
        Location("LengthFile");
        BL_SetErrorData("%s", shown);
        SendDataErrorMsg(BLERR_ERROR, 6, 35, 1, 34, 30, 42, 15);
        return -1;
    }
    return static_cast<int32_t>(st.st_size);
}

int16_t BL_ExistFile(const char* name) {
    if (!name) return 0;
    // Like BL_LengthFile it bypasses the table; a directory or an unopenable file gives 0 without
    // a report.
    int fd = plat::OpenFile(name, O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return 0;
    struct stat st {};
    bool file = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return file ? 1 : 0;
}
