#pragma once
// Files of the platform layer: DOS-style names mapped onto the Linux tree.
//
// Names are written the DOS way: "\" (and "/") separate components, "X:" names a drive. A drive
// letter maps to a Linux directory through the drive table; by default only "C:" is mapped, to
// the root of the file system, and it is the current drive. Relative names are resolved against
// the current directory of the process (which is the current directory of the current drive).
// A name that starts with "/" is taken as a native absolute Linux path.
//
// Lookup: when a component does not exist with exactly the given spelling, an existing entry
// whose name differs only in letter case is used instead ("map\Mis000.bcf" finds map/mis000.bcf).
// Components that do not exist at all keep the spelling given, so new files and directories are
// created with the name as written. ".." never climbs above the root of a drive.
//
// All functions are safe to call from several threads.
#include <cstdint>
#include <string>

namespace plat {

// ---- names and files -------------------------------------------------------------------------

// The Linux path an existing or to-be-created DOS name maps to; "" when the name uses a drive
// that is not mapped or is empty.
std::string MapPath(const char* dosName);

// open(2) on the mapped name: posixFlags are O_RDONLY/O_WRONLY/O_RDWR with O_CREAT, O_TRUNC,
// O_APPEND...; mode is the permission for a new file. Returns the descriptor, or -1 with errno.
int OpenFile(const char* dosName, int posixFlags, int mode);

// True when the name exists (file or directory).
bool FileExists(const char* dosName);

// Removes a file; 0 or -1.
int RemoveFile(const char* dosName);

// Renames a file over another (atomically replacing an existing target, whose existing spelling
// is kept: "sk.SAV" replaces an existing "sk.sav"); 0 or -1 with errno.
int RenameFile(const char* fromDosName, const char* toDosName);

// ---- drives and the current directory ---------------------------------------------------------

// Drives are numbered as DOS does: 1 = A:, 2 = B:, 3 = C: ... 26 = Z:.

// Maps a drive letter ('A'..'Z', either case) to a Linux directory (absolute path); an empty
// directory removes the mapping. The drive's current directory becomes its root. Returns false
// for a bad letter or a relative directory. Removing the current drive's mapping is refused.
bool SetDriveMap(char letter, const std::string& linuxDir);
// Back to the default table: only C: mapped to "/", C: current. The process directory is kept.
void ResetDriveMap();
// The Linux directory a drive maps to, "" when unmapped.
std::string DriveRoot(int drive);

// The current drive (1 = A: ...).
int GetDrive();
// Makes a mapped drive current and moves to its current directory; 0, or -1 when the drive is
// not mapped or its directory cannot be entered.
int ChangeDrive(int drive);

// The current directory in DOS form ("C:\work\data", "D:\" for a drive root). When the process
// directory lies outside every mapped drive, the native path is returned.
std::string GetCurrentDir();
// Changes the current directory of the named drive (the current drive when none is named), as
// DOS does: a path on another drive changes that drive's directory but not the current drive.
// 0, or -1 when the directory does not exist.
int ChangeDir(const char* dosPath);
// Creates a directory; 0, or -1 (errno set; EEXIST when it exists).
int MakeDir(const char* dosPath);
// Removes an empty directory; 0 or -1.
int RemoveDir(const char* dosPath);

// ---- directory search -------------------------------------------------------------------------

// Attribute bits of a found entry. An entry is either a file or a directory; read-only comes from
// the owner's write permission bit. The other DOS bits have no Linux counterpart and stay clear.
enum : uint32_t {
    kAttrFile = 1,
    kAttrDirectory = 2,
    kAttrArchive = 4,
    kAttrHidden = 8,
    kAttrReadOnly = 32,
    kAttrSystem = 64,
};

struct FindData {
    std::string name;       // the name as stored on disk, without its directory
    uint32_t attrib = 0;    // kAttr* bits
    uint64_t size = 0;      // bytes, 0 for directories
    int64_t writeTime = 0;  // seconds since 1970 (UTC)
};

// Wildcard match of one name against a DOS pattern: "*" and "?", letter case ignored; a pattern
// ending in ".*" also matches names without a dot, so "*.*" matches every name.
bool MatchWildcard(const char* pattern, const char* name);

// A running directory search. The pattern is a DOS name whose last component may hold wildcards
// ("D:\maps\*.*", "*.bcf"). The directory is read once at the start: "." and ".." first (they
// are always listed when the pattern matches them), then the other names in ascending order,
// letter case ignored.
class DirSearch;

// Starts a search; the first match goes to *out. nullptr when the directory cannot be read or
// nothing matches.
DirSearch* FindFirst(const char* dosPattern, FindData* out);
// The next match; false when there is none left.
bool FindNext(DirSearch* search, FindData* out);
// Ends a search (nullptr is allowed).
void FindClose(DirSearch* search);

} // namespace plat
