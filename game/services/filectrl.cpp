/*
 * Turns program data file ids and plain names into full names of files that exist. A table such as
 * PrgFileTable is handed over by SetTable, ReadIni fills up to eight search paths, and PathById
 * resolves an id through Find and TryPath. Find writes into the entry which slot answered, so
 * PathById later rebuilds that name without probing the disk. SearchMedia adds the root of the
 * first drive holding a name as one more search path.
 */
#include "filectrl.h"

#include <climits>
#include <cstring>

#include "blfile.h"
#include "file.h"
#include "globdata.h"
#include "ini.h"
#include "logsys.h"
#include "pfile.h"

// Rows follow the PRGFILE_ ids, since lookups index by id; each starts unlocated, so its first
// lookup searches.
FILECTRL_ENTRY PrgFileTable[PRGFILE_COUNT] = {
    {"INVALID.???", 0, -1, 0},
    {"gfx\\start.gro", 0, -1, 0},
    {"gfx\\mainbut.bcf", 0, -1, 0},
    {"gfx\\mainpic.bcf", 0, -1, 0},
    {"gfx\\kelvoxa.gro", 0, -1, 0},
    {"gfx\\logo.gro", 0, -1, 0},
    {"map\\Mis000.bcf", 0, -1, 0},
    {"gfx\\location.bcf", 0, -1, 0},
    {"gfx\\szebut.bcf", 0, -1, 0},
    {"gfx\\szepic.bcf", 0, -1, 0},
    {"map\\Sze000.bcf", 0, -1, 0},
    {"gfx\\unit.bcf", 0, -1, 0},
    {"gfx\\uniticon.bcf", 0, -1, 0},
    {"gfx\\misbut.bcf", 0, -1, 0},
    {"gfx\\mispic.bcf", 0, -1, 0},
    {"gfx\\misanim.bcf", 0, -1, 0},
    {"sfx\\missfx.bcf", 0, -1, 0},
    {"gfx\\item.bcf", 0, -1, 0},
    {"gfx\\itempic.bcf", 0, -1, 0},
    {"gfx\\unitpic.bcf", 0, -1, 0},
    {"story\\story.bcf", 0, -1, 0},
    {"gfx\\loading1.gro", 0, -1, 0},
    {"gfx\\loading2.gro", 0, -1, 0},
    {"gfx\\loading3.gro", 0, -1, 0},
    {"gfx\\loading4.gro", 0, -1, 0},
    {"story\\storyreq.bcf", 0, -1, 0},
    {"gfx\\dirreq.gro", 0, -1, 0},
    {"sfx\\jingle.sfx", 0, -1, 0},
    {"gfx\\credits.gro", 0, -1, 0},
    {"tolvern.txt", 0, -1, 0},
    {"sfx\\gamesfx.bcf", 0, -1, 0},
    {"sfx\\msg.bcf", 0, -1, 0},
    {"sfx\\atmos.bcf", 0, -1, 0},
    {"gfx\\filerequ.bcf", 0, -1, 0},
    {"gfx\\net_menu.bcf", 0, -1, 0},
    {"gfx\\patcha.bcf", 0, -1, 0},
};

FILECTRL::FILECTRL() : m_flags(0), m_table(nullptr), m_count(0)
{
    m_result[0] = '\0';
    ClearPaths();
    SetInitialised();
}

FILECTRL::~FILECTRL() { ClearInitialised(); }

int16_t FILECTRL::Init() { return 0; }

void FILECTRL::Exit() {}

// Keeps the caller's pointer: lookups write LOCATED and pathIndex back into the table's entries.
int16_t FILECTRL::SetTable(FILECTRL_ENTRY* table, uint16_t count)
{
    m_table = table;
    m_count = count;
    m_flags |= FILECTRL_HASTABLE;
    return 0;
}

void FILECTRL::ClearTable()
{
    m_table = nullptr;
    m_count = 0;
    m_flags &= ~FILECTRL_HASTABLE;
}

uint32_t FILECTRL::HasTable() { return m_flags & FILECTRL_HASTABLE; }

void FILECTRL::ClearPaths()
{
    for (auto& path : m_paths) path[0] = '\0';
}

int16_t FILECTRL::AddPath(const char* path)
{
    // The length test comes first, so strcpy has room for the terminator; a path added twice takes
    // two slots.
    if (!path || strnlen(path, FILECTRL_PATHLEN) >= FILECTRL_PATHLEN) return -1;
    for (auto& slot : m_paths) {
        if (slot[0] == '\0') {
            std::strcpy(slot, path);
            return 0;
        }
    }
    return -1;
}

int16_t FILECTRL::ReadIni(INI_FILE* settings)
{
    int16_t result = 0;
    // A missing key is skipped without touching the result, and the second key is read even when
    // the first failed.
    for (const char* key : {"install_path", "media_path"}) {
        const char* value = INI_Functions.get(settings, "file_ctrl", key);
        if (!value) continue;
        if (std::strcmp(value, "invalid") == 0) {
            result = -1;
        } else if (AddPath(value) != 0) {
            LOG_Write(nullptr, LOG_ERROR, "FILECTRL: Cannot add the search path of <%s>.", key);
            result = -1;
        }
    }
    // Switched off first, so the search is on only when this file says exactly "ON".
    MediaSearchOff();
    const char* search = INI_Functions.get(settings, "file_ctrl", "media_search");
    if (search && std::strcmp(search, "ON") == 0) MediaSearchOn();
    return result;
}

int16_t FILECTRL::LoadIni(const char* fileName)
{
    INI_FILE* settings = INI_Functions.load(fileName);
    if (!settings) return -1;
    int16_t result = ReadIni(settings);
    INI_Functions.free(settings);
    return result;
}

// Neither reads nor records where the entry was found: an ASIS name is returned untested, any
// other is tried under the given prefix alone.
const char* FILECTRL::FindById(const char* prefix, int32_t id)
{
    if (!m_table || id < 0 || id >= m_count) return nullptr;
    FILECTRL_ENTRY& entry = m_table[id];
    if (entry.flags & FILECTRL_ASIS) return entry.name;
    return TryPath(prefix, entry.name);
}

const char* FILECTRL::TryPath(const char* prefix, const char* name)
{
    if (!name) return nullptr;
    // The path and the name come from "setup.ini" and the callers: they must fit the buffer.
    char candidate[FILECTRL_PATHLEN];
    // Built in a local buffer first, so a name that does not fit leaves the previous result in
    // place.
    bool fits;
    if (prefix) {
        fits = strnlen(prefix, FILECTRL_PATHLEN) < FILECTRL_PATHLEN;
        if (fits) {
            std::strcpy(candidate, prefix);
            fits = FILE_AddName(candidate, FILECTRL_PATHLEN, name) == 0;
        }
    } else {
        fits = strnlen(name, FILECTRL_PATHLEN) < FILECTRL_PATHLEN;
        if (fits) std::strcpy(candidate, name);
    }
    if (!fits) {
        LOG_Write(nullptr, LOG_ERROR, "FILECTRL: TryPath: Name too long (%.40s...).", name);
        return nullptr;
    }
    // The result is written before the existence test, so after a miss m_result holds the name
    // that was tried.
    std::strcpy(m_result, candidate);
    return BL_ExistFile(m_result) ? m_result : nullptr;
}

// An entry only gains LOCATED here; a failed search leaves its flags and pathIndex as they were.
const char* FILECTRL::Find(const char* name, FILECTRL_ENTRY* entry)
{
    if (TryPath(nullptr, name)) {
        if (entry) {
            entry->flags |= FILECTRL_LOCATED;
            // -1 marks the current directory, which PathById searches again each time.
            entry->pathIndex = -1;
        }
        return m_result;
    }
    for (int slot = 0; slot < FILECTRL_PATHS; ++slot) {
        if (m_paths[slot][0] == '\0') continue;
        if (TryPath(m_paths[slot], name)) {
            if (entry) {
                entry->flags |= FILECTRL_LOCATED;
                entry->pathIndex = static_cast<int16_t>(slot);
            }
            return m_result;
        }
    }
    return nullptr;
}

const char* FILECTRL::SearchMediaFor(const char* name) { return SearchMedia(name); }

const char* FILECTRL::SearchMedia(const char* name)
{
    if (!IsMediaSearchOn() || !name) return nullptr;

    // Linux directories can be far longer than the result buffer: keep the current one apart.
    char keptDir[PATH_MAX];
    // The drive and directory are saved before any probe, because each probe changes the current
    // drive.
    const int keptDrive = plat::GetDrive();
    if (!DIR_GetCurrentDir(keptDir, sizeof keptDir)) {
        LOG_Write(nullptr, LOG_ERROR, "FILECTRL: SearchMedia: Cannot read the current directory.");
        return nullptr;
    }

    int found = 0;
    for (int i = 0; i < 26 && !found; ++i) {
        // Drive 1 is A: i 0 gives 4 (D), i 22 gives 26 (Z), i 23 gives 1 (A) and i 25 gives 3 (C).
        const int drive = i < 23 ? i + 4 : i - 22;  // D..Z, then A..C
        if (plat::ChangeDrive(drive) == 0 && BL_ExistFile(name)) found = drive;
    }

    if (plat::ChangeDrive(keptDrive) != 0 || DIR_ChangeDir(keptDir) != 0)
        LOG_Write(nullptr, LOG_ERROR, "FILECTRL: SearchMedia: Cannot return to <%s>.", keptDir);

    if (!found) return nullptr;
    // found 4 gives 'A' + 3, the root "D:\".
    m_result[0] = static_cast<char>('A' + found - 1);
    m_result[1] = ':';
    m_result[2] = '\\';
    m_result[3] = '\0';
    // With no free slot the root is still returned but not remembered.
    if (AddPath(m_result) != 0) LOG_Write(nullptr, LOG_ERROR, "FILECTRL: SearchMedia: No free search path.");
    return m_result;
}

uint32_t FILECTRL::IsMediaSearchOn() { return (m_flags & FILECTRL_MEDIASEARCH) ? 1 : 0; }

void FILECTRL::MediaSearchOn() { m_flags |= FILECTRL_MEDIASEARCH; }

void FILECTRL::MediaSearchOff() { m_flags &= ~FILECTRL_MEDIASEARCH; }

const char* FILECTRL::PathById(int32_t id)
{
    if (!m_table || id < 0 || id >= m_count) return nullptr;
    FILECTRL_ENTRY& entry = m_table[id];
    // A located entry with a slot in range is rebuilt from that slot without probing; anything
    // else, -1 included, goes through Find, which updates the entry.
    if (!(entry.flags & FILECTRL_LOCATED) || entry.pathIndex < 0 || entry.pathIndex >= FILECTRL_PATHS)
        return Find(entry.name, &entry);
    const char* path = m_paths[entry.pathIndex];
    char candidate[FILECTRL_PATHLEN];
    std::strcpy(candidate, path);
    // A name that no longer fits answers null but leaves the entry marked located.
    if (FILE_AddName(candidate, FILECTRL_PATHLEN, entry.name) != 0) return nullptr;
    std::strcpy(m_result, candidate);
    return m_result;
}

const char* FILECTRL::GetPath(int slot) const
{
    return (slot >= 0 && slot < FILECTRL_PATHS) ? m_paths[slot] : nullptr;
}

const char* PrgFileName(int32_t id)
{
    FILECTRL* locator = GlobalData ? GlobalData->fileCtrl : nullptr;
    return locator ? locator->PathById(id) : nullptr;
}
