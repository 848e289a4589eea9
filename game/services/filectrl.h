#pragma once
// The data-file locator. The game's data tree ("gfx", "map", "sfx", "story" and the text library)
// may lie in the current directory, in an installation or media directory named in "setup.ini",
// or at the root of a drive found by the media search. FILECTRL finds a file by trying the current
// directory and then up to eight search paths, and remembers for each entry of a table of program
// data files where it was found. PrgFileName (id) gives the full name of a table entry.
//
// Every lookup writes the name it returns into one result buffer: a returned name stays valid
// only until the next lookup. Game thread only.
#include <cstdint>

#include "kelbase.h"

struct INI_FILE;

enum : uint32_t {
    FILECTRL_HASTABLE = 1,
    FILECTRL_MEDIASEARCH = 2,
};

// Entry flags.
enum : uint32_t {
    FILECTRL_LOCATED = 1,
    FILECTRL_ASIS = 2,       // take the name as it stands, without a search
};

enum {
    FILECTRL_PATHS = 8,
    FILECTRL_PATHLEN = 256,
    FILECTRL_NAMELEN = 64,
};

struct FILECTRL_ENTRY {
    char name[FILECTRL_NAMELEN];  // relative to the data root, folder included
    uint32_t flags;               // FILECTRL_LOCATED, FILECTRL_ASIS
    int16_t pathIndex;            // search path where it was found; -1 = current directory or not located
    uint16_t unused;
};

class FILECTRL : public INITFLAG_BASE {
public:
    FILECTRL();
    virtual ~FILECTRL();
    FILECTRL(const FILECTRL&) = delete;
    FILECTRL& operator=(const FILECTRL&) = delete;

    virtual int16_t Init();
    virtual void Exit();
    virtual int16_t SetTable(FILECTRL_ENTRY* table, uint16_t count);
    virtual void ClearTable();
    virtual uint32_t HasTable();
    virtual void ClearPaths();
    // Into the first empty slot; -1 when the path has 256 characters or more or all slots are
    // taken.
    virtual int16_t AddPath(const char* path);
    // Section "file_ctrl": "install_path" and "media_path" (the value "invalid" means unset and
    // makes the result -1), "media_search" ("ON" switches the drive search on). 0 or -1.
    virtual int16_t ReadIni(INI_FILE* settings);
    // -1 when the file cannot be loaded, else the result of ReadIni.
    virtual int16_t LoadIni(const char* fileName);
    virtual const char* FindById(const char* prefix, int32_t id);
    // The prefix, a backslash and the name (or the name alone for a null prefix) when that file
    // exists; null when it does not, or when the name does not fit into the result buffer.
    virtual const char* TryPath(const char* prefix, const char* name);
    // The current directory, then the search paths in slot order; the entry (may be null) learns
    // where the file was found.
    virtual const char* Find(const char* name, FILECTRL_ENTRY* entry);
    virtual const char* SearchMediaFor(const char* name);
    // When the media search is on: probes drives D to Z, then A to C, for the name (relative to
    // the drive's current directory); the first drive holding it becomes a search path ("X:\").
    // The current drive and directory are restored. The result buffer holding the drive root, or
    // null when the search is off or no drive holds the name.
    virtual const char* SearchMedia(const char* name);
    virtual uint32_t IsMediaSearchOn();
    virtual void MediaSearchOn();
    virtual void MediaSearchOff();
    // Full name of a table entry (ids 0 to count - 1). An entry found in a search path is not
    // probed again; one found in the current directory (or not yet) is looked up anew.
    virtual const char* PathById(int32_t id);

    const char* GetPath(int slot) const;
    const char* GetResult() const { return m_result; }

private:
    uint32_t m_flags;
    FILECTRL_ENTRY* m_table;
    uint16_t m_count;
    char m_paths[FILECTRL_PATHS][FILECTRL_PATHLEN];
    char m_result[FILECTRL_PATHLEN];
};

// The program data files.
enum : int32_t {
    PRGFILE_INVALID = 0,
    PRGFILE_START_GRO,
    PRGFILE_MAINBUT,
    PRGFILE_MAINPIC,
    PRGFILE_KELVOXA_GRO,
    PRGFILE_LOGO_GRO,
    PRGFILE_MIS000,
    PRGFILE_LOCATION,
    PRGFILE_SZEBUT,
    PRGFILE_SZEPIC,
    PRGFILE_SZE000,
    PRGFILE_UNIT,
    PRGFILE_UNITICON,
    PRGFILE_MISBUT,
    PRGFILE_MISPIC,
    PRGFILE_MISANIM,
    PRGFILE_MISSFX,
    PRGFILE_ITEM,
    PRGFILE_ITEMPIC,
    PRGFILE_UNITPIC,
    PRGFILE_STORY,
    PRGFILE_LOADING1,
    PRGFILE_LOADING2,
    PRGFILE_LOADING3,
    PRGFILE_LOADING4,
    PRGFILE_STORYREQ,
    PRGFILE_DIRREQ,
    PRGFILE_JINGLE,
    PRGFILE_CREDITS,
    PRGFILE_TEXTLIB,
    PRGFILE_GAMESFX,
    PRGFILE_MSG,
    PRGFILE_ATMOS,
    PRGFILE_FILEREQU,
    PRGFILE_NET_MENU,
    PRGFILE_PATCHA,
    PRGFILE_COUNT
};

// The table of program data files (36 entries), the program's own data: entries keep where they
// were found for the rest of the run.
extern FILECTRL_ENTRY PrgFileTable[PRGFILE_COUNT];

// PathById of the global game data's file locator; null while there is none.
const char* PrgFileName(int32_t id);
