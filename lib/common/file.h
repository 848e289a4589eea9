#pragma once
// Whole-file routines, file names and directories, on top of the file-handle table (blfile.h).
// Names are DOS names (backslashes, drive letters), mapped onto the file system by the platform
// layer.
#include <cstdint>

#include "kelbase.h"
#include "ptrary.h"

namespace plat { struct FindData; }

// ---- whole files ------------------------------------------------------------------------------

// Reads the whole file. With buffer NULL a new tracked block of the file's length is allocated
// (free it with BL_FREEMEM); otherwise the file goes into the caller's buffer of `capacity` bytes
// and a file larger than that is refused. Stores the size when size is given. Returns the buffer,
// or NULL after logging one line at level 16 (an allocated block is freed again). A file that
// ends before its length has been read counts as a failed read.
void* FILE_Load(const char* name, void* buffer, uint32_t capacity, uint32_t* size, int32_t unused = 0);
// FILE_Load into a new block, without the size.
void* FILE_LoadNew(const char* name);
// Reads the bytes from start up to, not including, end: into the buffer (which must hold
// end - start bytes) or, with buffer NULL, into a new tracked block. NULL after logging.
void* FILE_LoadPart(const char* name, void* buffer, int32_t start, int32_t end);
// Replaces the file with the buffer; the size, or -1 after logging.
int32_t FILE_Save(const char* name, const void* buffer, uint32_t size, int32_t unused = 0);

// Cuts the path at its last backslash (the backslash and what follows go); returns the path.
char* FILE_CutName(char* path);
// Appends a backslash unless the path ends in one, then the name, when the result fits in the
// path's buffer of pathSize bytes (terminator included); 0, or -1 with the path unchanged.
int16_t FILE_AddName(char* path, uint32_t pathSize, const char* name);

// ---- directories ------------------------------------------------------------------------------

enum : uint32_t {
    DIR_ATTR_FILE = 1,
    DIR_ATTR_DIRECTORY = 2,
    DIR_ATTR_ARCHIVE = 4,
    DIR_ATTR_HIDDEN = 8,
    DIR_ATTR_READONLY = 32,
    DIR_ATTR_SYSTEM = 64,
};

enum { DIR_NAME_MAX = 128 };

struct DIR_ENTRY {
    FLAGWORD attributes;
    char name[DIR_NAME_MAX + 1];  // at most 128 characters and the terminator
};

// The entries matching the pattern ("*.*" lists everything, "." and ".." included), in the order
// of the directory search, in a new PTRARY of exactly their number that owns them (flags 9).
// NULL when nothing matches or memory runs out.
PTRARY* DIR_Read(int32_t unused, const char* pattern);
DIR_ENTRY* DIR_NewEntry();
void DIR_FreeEntry(DIR_ENTRY* entry);
// Copies the name (cut at 128 characters) and translates the attributes.
void DIR_FillEntry(const plat::FindData* find, DIR_ENTRY* entry);
// 0 or -1.
int16_t DIR_ChangeDir(const char* path);
int16_t DIR_MakeDir(const char* path);
// The current directory ("C:\work\data") into the buffer; the buffer, or NULL when it does not fit.
char* DIR_GetCurrentDir(char* buffer, int32_t size);
