#pragma once
// The process-wide table of file handles. A handle is a slot index 0..49. Names are DOS names
// (backslashes, drive letters) mapped onto the file system by the platform layer. Safe to use
// from several threads.
#include <cstdint>

enum { BL_MAXFILES = 50 };

// Open modes (all binary; new files get owner read and write permission).
enum : int {
    BL_MODE_READ = 1,        // read only
    BL_MODE_WRITE = 2,       // write only, create if missing, not truncated
    BL_MODE_READWRITE = 3,   // read and write
    BL_MODE_APPEND = 4,      // read and write, appending; create if missing
    BL_MODE_CREATE = 8,      // read and write, create if missing, truncate
};

enum : uint16_t { BL_SLOT_FREE = 0, BL_SLOT_OPEN = 16 };

struct BL_FILESLOT {
    uint16_t status;
    int fd;
};

struct BL_FILETABLE {
    uint32_t flags;          // 1 = initialised
    uint16_t openCount;
    BL_FILESLOT slots[BL_MAXFILES];
};

BL_FILETABLE* BL_GetFileTable();

// -1 when already initialised.
int16_t InitBL();
// Closes every open slot; table NULL means the process table. -1 when not initialised.
int16_t FreeBL(BL_FILETABLE* table = nullptr);

// The handle (lowest free slot) or -1.
int16_t BL_OpenFile(const char* name, int mode);
int16_t BL_CloseFile(int16_t handle);
// Whole transfers: 0, or -1 when the slot is not open or the transfer fails (a read that meets the
// end of the file before `count` bytes counts as failed).
int16_t BL_ReadFile(int16_t handle, void* buffer, uint32_t count);
int16_t BL_WriteFile(int16_t handle, const void* buffer, uint32_t count);
// Pushes what was written to the storage device (fsync); 0, or -1 when the slot is not open or
// the device reports a failure.
int16_t BL_FlushFile(int16_t handle);
// Positions from the start of the file.
int16_t BL_SeekFile(int16_t handle, int32_t offset);
// The size of the named file, or -1.
int32_t BL_LengthFile(const char* name);
// 1 when the file can be opened for reading, else 0.
int16_t BL_ExistFile(const char* name);
