/*
 * Loads and saves whole files or byte ranges through the BL file-handle calls, edits backslash
 * paths in place, and lists directories through the platform search. Each failure logs one line,
 * closes any open handle and frees any block allocated here before returning. DIR_Read first
 * gathers entries in a QLIST, because their count sizes the PTRARY, and then moves them over.
 */
#include "file.h"

#include <cstring>
#include <new>

#include "blfile.h"
#include "blmem.h"
#include "logsys.h"
#include "pfile.h"
#include "qlist.h"

// ---- whole files ------------------------------------------------------------------------------

void* FILE_Load(const char* name, void* buffer, uint32_t capacity, uint32_t* size, int32_t)
{
    // The length is measured before opening, and exactly this many bytes are read later.
    int32_t length = BL_LengthFile(name);
    if (length < 0) {
        LOG_Write(nullptr, LOG_ERROR, "FILE_Load: LengthFile failed.");
        return nullptr;
    }
    const uint32_t n = static_cast<uint32_t>(length);
    void* block = buffer;
    bool allocated = false;
    if (block) {
        if (n > capacity) {
            LOG_Write(nullptr, LOG_ERROR, "FILE_Load: file larger than buffer.");
            return nullptr;
        }
    } else {
        // One byte is requested for an empty file, so the call still returns a block rather than
        // NULL; *size is then 0.
        block = BL_GETMEM(n ? n : 1);
        if (!block) {
            LOG_Write(nullptr, LOG_ERROR, "FILE_Load: no memory.");
            return nullptr;
        }
        allocated = true;
    }
    int16_t h = BL_OpenFile(name, BL_MODE_READ);
    if (h < 0) {
        LOG_Write(nullptr, LOG_ERROR, "FILE_Load: OpenFile failed.");
        if (allocated) BL_FREEMEM(block);
        return nullptr;
    }
    int16_t rc = BL_ReadFile(h, block, n);
    // The handle is closed before the result is checked, so the success and failure paths both
    // release it.
    BL_CloseFile(h);
    if (rc != 0) {
        LOG_Write(nullptr, LOG_ERROR, "FILE_Load: ReadFile failed.");
        if (allocated) BL_FREEMEM(block);
        return nullptr;
    }
    if (size) *size = n;
    return block;
}

void* FILE_LoadNew(const char* name) { return FILE_Load(name, nullptr, 0, nullptr); }

void* FILE_LoadPart(const char* name, void* buffer, int32_t start, int32_t end)
{
    // start 10 and end 30 read 20 bytes; end equal to start is refused.
    if (start < 0 || end <= start) {
        LOG_Write(nullptr, LOG_ERROR, "FILE_LoadPart: Wrong part size.");
        return nullptr;
    }
    const uint32_t n = static_cast<uint32_t>(end - start);
    int16_t h = BL_OpenFile(name, BL_MODE_READ);
    if (h < 0) {
        LOG_Write(nullptr, LOG_ERROR, "FILE_LoadPart: Cannot open file.");
        return nullptr;
    }
    // A start of 0 skips the seek, and the read begins where the newly opened handle stands.
    if (start != 0 && BL_SeekFile(h, start) != 0) {
        LOG_Write(nullptr, LOG_ERROR, "FILE_LoadPart: Cannot seek to %d.", start);
        BL_CloseFile(h);
        return nullptr;
    }
    void* block = buffer;
    if (!block) {
        block = BL_GETMEM(n);
        if (!block) {
            LOG_Write(nullptr, LOG_ERROR, "FILE_LoadPart: Cannot alloc memory for part.");
            BL_CloseFile(h);
            return nullptr;
        }
    }
    int16_t rc = BL_ReadFile(h, block, n);
    BL_CloseFile(h);
    if (rc != 0) {
        LOG_Write(nullptr, LOG_ERROR, "FILE_LoadPart: Cannot read from file.");
        // Comparing with buffer tells whether the block was allocated here; a caller's buffer is
        // never freed.
        if (block != buffer) BL_FREEMEM(block);
        return nullptr;
    }
    return block;
}

int32_t FILE_Save(const char* name, const void* buffer, uint32_t size, int32_t)
{
    int16_t h = BL_OpenFile(name, BL_MODE_CREATE);
    if (h < 0) {
        LOG_Write(nullptr, LOG_ERROR, "FILE_Save: BL_OpenFile failed.");
        return -1;
    }
    // A NULL buffer is accepted only with size 0.
    int16_t rc = (size && !buffer) ? -1 : BL_WriteFile(h, buffer, size);
    BL_CloseFile(h);
    if (rc != 0) {
        LOG_Write(nullptr, LOG_ERROR, "FILE_Save: BL_WriteFile failed.");
        return -1;
    }
    return static_cast<int32_t>(size);
}

char* FILE_CutName(char* path)
{
    if (!path) return path;
    // Only backslashes count: "a\b\c" becomes "a\b", and a path without one is left whole.
    if (char* last = std::strrchr(path, '\\')) *last = 0;
    return path;
}

int16_t FILE_AddName(char* path, uint32_t pathSize, const char* name)
{
    if (!path || !name) return -1;
    // strnlen stops at pathSize, so an unterminated buffer is not read past its end.
    size_t len = strnlen(path, pathSize);
    if (len >= pathSize) return -1;  // not even terminated within its buffer
    // An empty path also gets a separator: "" and "x" give "\x".
    const bool needSep = len == 0 || path[len - 1] != '\\';
    const size_t nameLen = std::strlen(name);
    // Everything is checked before anything is written, so -1 leaves the path as it was. With
    // pathSize 8, "ab" and "cd" need 2 + 1 + 2 + 1 = 6 bytes and give "ab\cd".
    if (len + (needSep ? 1 : 0) + nameLen + 1 > pathSize) return -1;
    if (needSep) path[len++] = '\\';
    std::memcpy(path + len, name, nameLen + 1);
    return 0;
}

// ---- directories ------------------------------------------------------------------------------

DIR_ENTRY* DIR_NewEntry()
{
    DIR_ENTRY* e = KNEW DIR_ENTRY;
    if (e) e->name[0] = 0;
    return e;
}

void DIR_FreeEntry(DIR_ENTRY* entry) { delete entry; }

void DIR_FillEntry(const plat::FindData* find, DIR_ENTRY* entry)
{
    if (!find || !entry) return;
    // strncpy leaves no terminator when the name has 128 characters or more, hence the explicit
    // one.
    std::strncpy(entry->name, find->name.c_str(), DIR_NAME_MAX);
    entry->name[DIR_NAME_MAX] = 0;
    uint32_t a = 0;
    if (find->attrib & plat::kAttrArchive) a |= DIR_ATTR_ARCHIVE;
    if (find->attrib & plat::kAttrHidden) a |= DIR_ATTR_HIDDEN;
    if (find->attrib & plat::kAttrReadOnly) a |= DIR_ATTR_READONLY;
    if (find->attrib & plat::kAttrSystem) a |= DIR_ATTR_SYSTEM;
    // Each entry gets exactly one of the directory and file bits.
    a |= (find->attrib & plat::kAttrDirectory) ? DIR_ATTR_DIRECTORY : DIR_ATTR_FILE;
    entry->attributes.Assign(a);
}

PTRARY* DIR_Read(int32_t, const char* pattern)
{
    QLIST* collected = QLIST_Create();
    if (!collected) return nullptr;
    bool failed = false;
    plat::FindData fd;
    plat::DirSearch* search = plat::FindFirst(pattern, &fd);
    if (search) {
        do {
            DIR_ENTRY* e = DIR_NewEntry();
            if (!e) {
                failed = true;
                break;
            }
            DIR_FillEntry(&fd, e);
            // An entry the list did not store is freed here, and the listing stops.
            if (QLIST_Put(collected, e, sizeof(DIR_ENTRY)) != 0) {
                DIR_FreeEntry(e);
                failed = true;
                break;
            }
        } while (plat::FindNext(search, &fd));
        plat::FindClose(search);
    }
    // No match, a failure part-way or an array that failed to initialise all end below: the
    // collected entries are freed and NULL is returned. A partial listing is never returned.
    const int32_t count = QLIST_Count(collected);
    PTRARY* array = nullptr;
    if (!failed && count > 0) {
        array = KNEW PTRARY(count, PTRARY_OWNS | PTRARY_CONTAINER8);
        if (array && !array->IsInitialised()) {
            delete array;
            array = nullptr;
        }
    }
    if (!array) {
        QLIST_Destroy(collected, QLIST_FREEDATA);
        return nullptr;
    }
    while (void* e = QLIST_Get(collected, nullptr)) array->Add(e);
    QLIST_Destroy(collected, 0);
    return array;
}

int16_t DIR_ChangeDir(const char* path) { return plat::ChangeDir(path) == 0 ? 0 : -1; }

int16_t DIR_MakeDir(const char* path) { return plat::MakeDir(path) == 0 ? 0 : -1; }

char* DIR_GetCurrentDir(char* buffer, int32_t size)
{
    if (!buffer || size < 1) return nullptr;
    std::string dir = plat::GetCurrentDir();
    // The size must include the terminator: a 10-character directory needs a size of 11.
    if (dir.size() + 1 > static_cast<size_t>(size)) return nullptr;
    std::memcpy(buffer, dir.c_str(), dir.size() + 1);
    return buffer;
}
