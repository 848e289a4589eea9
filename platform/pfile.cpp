// DOS names on the Linux tree: the drive table, case-insensitive lookup, current drive and
// directory, and directory search.
#include "pfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat {

namespace {

constexpr int kDrives = 26;
constexpr int kDriveC = 3;

// The table lives in fixed buffers, not on the heap: the program's global operator new is tracked,
// and freeing every tracked block at the end of the base library must not pull the table away.
struct Drive {
    char root[PATH_MAX];  // canonical Linux directory; "" = not mapped
    char cur[PATH_MAX];   // current directory below the root ("a/b"), kept while not current
};

struct DriveTable {
    Drive drives[kDrives + 1];  // index 1..26
    int current = kDriveC;
    DriveTable() { Reset(); }
    void Reset()
    {
        for (auto& d : drives) {
            d.root[0] = 0;
            d.cur[0] = 0;
        }
        std::strcpy(drives[kDriveC].root, "/");
        current = kDriveC;
    }
};

std::mutex g_lock;
DriveTable& Table()
{
    static DriveTable table;
    return table;
}

bool IsSep(char c) { return c == '\\' || c == '/'; }

int DriveFromLetter(char c)
{
    if (c >= 'a' && c <= 'z') return c - 'a' + 1;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
    return 0;
}

std::vector<std::string> Split(const char* s)
{
    std::vector<std::string> parts;
    std::string cur;
    for (; *s; ++s) {
        if (IsSep(*s)) {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += *s;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

std::string Join(const std::string& root, const std::vector<std::string>& comps)
{
    std::string path = root;
    for (const auto& c : comps) {
        if (path.empty() || path.back() != '/') path += '/';
        path += c;
    }
    return path;
}

std::string CurrentProcessDir()
{
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf)) return std::string();
    return buf;
}

// True when `path` is `root` or lies below it; `rest` gets the components below the root.
bool Below(const std::string& root, const std::string& path, std::vector<std::string>* rest)
{
    if (root.empty() || path.empty()) return false;
    if (root == "/") {
        *rest = Split(path.c_str());
        return true;
    }
    if (path.compare(0, root.size(), root) != 0) return false;
    if (path.size() > root.size() && path[root.size()] != '/') return false;
    *rest = Split(path.c_str() + root.size());
    return true;
}

bool SetText(char (&dst)[PATH_MAX], const std::string& text)
{
    if (text.size() >= PATH_MAX) return false;
    std::memcpy(dst, text.c_str(), text.size() + 1);
    return true;
}

std::string JoinRel(const std::vector<std::string>& comps)
{
    std::string rel;
    for (const auto& c : comps) {
        if (!rel.empty()) rel += '/';
        rel += c;
    }
    return rel;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `name` ignoring ASCII letter case; "" when none. With
// several candidates the smallest name wins so that the choice does not depend on disk order.
std::string FindCaseless(const std::string& dir, const std::string& name)
{
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return std::string();
    std::string best;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, name.c_str()) == 0 && (best.empty() || best > e->d_name)) best = e->d_name;
    }
    closedir(d);
    return best;
}

// A name taken apart: the drive it belongs to (0 for a native path), the directory the
// components start from, and whether ".." stops there.
struct Resolved {
    int drive = 0;
    std::string root;
    std::vector<std::string> comps;
    bool ok = false;
};

// Starting point of a name; called with the table locked. `rest` is left pointing at the
// components that follow the drive or root.
Resolved StartOf(const char* name, const char** rest)
{
    DriveTable& t = Table();
    Resolved r;
    const char* p = name;
    if (p[0] == '/') {
        // Native absolute path.
        r.root = "/";
        r.ok = true;
        *rest = p;
        return r;
    }
    int drive = t.current;
    bool named = false;
    if (DriveFromLetter(p[0]) && p[1] == ':') {
        drive = DriveFromLetter(p[0]);
        named = true;
        p += 2;
    }
    *rest = p;
    const Drive& d = t.drives[drive];
    if (IsSep(p[0])) {
        if (!d.root[0]) return r;
        r.drive = drive;
        r.root = d.root;
        r.ok = true;
        return r;
    }
    if (named && drive != t.current) {
        if (!d.root[0]) return r;
        r.drive = drive;
        r.root = d.root;
        r.comps = Split(d.cur);
        r.ok = true;
        return r;
    }
    // Relative to the process directory.
    std::string cwd = CurrentProcessDir();
    if (cwd.empty()) return r;
    std::vector<std::string> below;
    if (Below(d.root, cwd, &below)) {
        r.drive = drive;
        r.root = d.root;
        r.comps = below;
    } else {
        r.root.assign(1, '/');  // a literal here trips a false -Wrestrict in GCC 12
        r.comps = Split(cwd.c_str());
    }
    r.ok = true;
    return r;
}

// Walks the components, matching existing entries case-insensitively.
void Walk(Resolved& r, const char* rest)
{
    bool missing = false;  // once a component is missing, nothing below it can exist
    for (const std::string& c : Split(rest)) {
        if (c == ".") continue;
        if (c == "..") {
            if (!r.comps.empty()) r.comps.pop_back();
            missing = false;
            continue;
        }
        if (!missing) {
            std::string dir = Join(r.root, r.comps);
            if (Exists(Join(dir, {c}))) {
                r.comps.push_back(c);
                continue;
            }
            std::string found = FindCaseless(dir, c);
            if (!found.empty()) {
                r.comps.push_back(found);
                continue;
            }
            missing = true;
        }
        r.comps.push_back(c);
    }
}

Resolved Resolve(const char* name)
{
    Resolved r;
    if (!name || !*name) return r;
    std::lock_guard<std::mutex> lock(g_lock);
    const char* rest = nullptr;
    r = StartOf(name, &rest);
    if (r.ok) Walk(r, rest);
    return r;
}

bool MatchFrom(const char* p, const char* n)
{
    // Iterative glob with backtracking to the last "*".
    const char* star = nullptr;
    const char* starName = nullptr;
    while (*n) {
        if (*p == '?' || (*p && *p != '*' && tolower(static_cast<unsigned char>(*p)) ==
                                               tolower(static_cast<unsigned char>(*n)))) {
            ++p;
            ++n;
        } else if (*p == '*') {
            star = p++;
            starName = n;
        } else if (star) {
            p = star + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    return *p == 0;
}

} // namespace

std::string MapPath(const char* dosName)
{
    Resolved r = Resolve(dosName);
    if (!r.ok) return std::string();
    return Join(r.root, r.comps);
}

int OpenFile(const char* dosName, int posixFlags, int mode)
{
    std::string path = MapPath(dosName);
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    int fd;
    do {
        fd = open(path.c_str(), posixFlags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool FileExists(const char* dosName)
{
    std::string path = MapPath(dosName);
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

int RemoveFile(const char* dosName)
{
    std::string path = MapPath(dosName);
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    return unlink(path.c_str()) == 0 ? 0 : -1;
}

int RenameFile(const char* fromDosName, const char* toDosName)
{
    std::string from = MapPath(fromDosName);
    std::string to = MapPath(toDosName);
    if (from.empty() || to.empty()) {
        errno = ENOENT;
        return -1;
    }
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : -1;
}

bool SetDriveMap(char letter, const std::string& linuxDir)
{
    int drive = DriveFromLetter(letter);
    if (!drive) return false;
    std::lock_guard<std::mutex> lock(g_lock);
    DriveTable& t = Table();
    if (linuxDir.empty()) {
        if (drive == t.current) return false;
        t.drives[drive].root[0] = 0;
        t.drives[drive].cur[0] = 0;
        return true;
    }
    if (linuxDir[0] != '/') return false;
    // Keep the canonical form so that it compares with what getcwd() reports.
    std::string root = linuxDir;
    if (char* real = realpath(linuxDir.c_str(), nullptr)) {
        root = real;
        free(real);
    }
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (!SetText(t.drives[drive].root, root)) return false;
    t.drives[drive].cur[0] = 0;
    return true;
}

void ResetDriveMap()
{
    std::lock_guard<std::mutex> lock(g_lock);
    Table().Reset();
}

std::string DriveRoot(int drive)
{
    if (drive < 1 || drive > kDrives) return std::string();
    std::lock_guard<std::mutex> lock(g_lock);
    return Table().drives[drive].root;
}

int GetDrive()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return Table().current;
}

int ChangeDrive(int drive)
{
    if (drive < 1 || drive > kDrives) return -1;
    std::lock_guard<std::mutex> lock(g_lock);
    DriveTable& t = Table();
    Drive& target = t.drives[drive];
    if (!target.root[0]) return -1;
    if (drive == t.current) return 0;
    // Remember where the drive we leave stood.
    std::vector<std::string> below;
    if (Below(t.drives[t.current].root, CurrentProcessDir(), &below)) SetText(t.drives[t.current].cur, JoinRel(below));
    if (chdir(Join(target.root, Split(target.cur)).c_str()) != 0) {
        if (chdir(target.root) != 0) return -1;
        target.cur[0] = 0;
    }
    t.current = drive;
    return 0;
}

std::string GetCurrentDir()
{
    std::lock_guard<std::mutex> lock(g_lock);
    DriveTable& t = Table();
    std::string cwd = CurrentProcessDir();
    std::vector<std::string> below;
    int drive = 0;
    if (Below(t.drives[t.current].root, cwd, &below)) {
        drive = t.current;
    } else {
        // Outside the current drive: name it by the mapped drive with the deepest root.
        size_t best = 0;
        for (int i = 1; i <= kDrives; ++i) {
            std::vector<std::string> b;
            if (Below(t.drives[i].root, cwd, &b) && (drive == 0 || std::strlen(t.drives[i].root) > best)) {
                drive = i;
                best = std::strlen(t.drives[i].root);
                below = b;
            }
        }
    }
    if (!drive) return cwd;
    std::string dos(1, static_cast<char>('A' + drive - 1));
    dos += ":\\";
    for (size_t i = 0; i < below.size(); ++i) {
        if (i) dos += '\\';
        dos += below[i];
    }
    return dos;
}

int ChangeDir(const char* dosPath)
{
    Resolved r = Resolve(dosPath);
    if (!r.ok) {
        errno = ENOENT;
        return -1;
    }
    std::string path = Join(r.root, r.comps);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return -1;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return -1;
    }
    std::lock_guard<std::mutex> lock(g_lock);
    DriveTable& t = Table();
    if (r.drive != 0 && r.drive != t.current) {
        return SetText(t.drives[r.drive].cur, JoinRel(r.comps)) ? 0 : -1;
    }
    return chdir(path.c_str()) == 0 ? 0 : -1;
}

int MakeDir(const char* dosPath)
{
    std::string path = MapPath(dosPath);
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    return mkdir(path.c_str(), 0777) == 0 ? 0 : -1;
}

int RemoveDir(const char* dosPath)
{
    std::string path = MapPath(dosPath);
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    return rmdir(path.c_str()) == 0 ? 0 : -1;
}

bool MatchWildcard(const char* pattern, const char* name)
{
    if (!pattern || !name) return false;
    if (MatchFrom(pattern, name)) return true;
    size_t len = strlen(pattern);
    if (len >= 2 && pattern[len - 2] == '.' && pattern[len - 1] == '*' && !strchr(name, '.')) {
        std::string head(pattern, len - 2);
        return MatchFrom(head.c_str(), name);
    }
    return false;
}

class DirSearch {
public:
    std::vector<FindData> entries;
    size_t next = 0;
};

DirSearch* FindFirst(const char* dosPattern, FindData* out)
{
    if (!dosPattern || !out) return nullptr;
    // Split into the directory part (with its drive) and the last component.
    std::string pat(dosPattern);
    size_t cut = pat.find_last_of("\\/");
    std::string dirPart;
    std::string mask;
    if (cut != std::string::npos) {
        dirPart = pat.substr(0, cut + 1);
        mask = pat.substr(cut + 1);
    } else if (pat.size() >= 2 && DriveFromLetter(pat[0]) && pat[1] == ':') {
        dirPart = pat.substr(0, 2);
        mask = pat.substr(2);
    } else {
        mask = pat;
    }
    if (mask.empty()) return nullptr;
    std::string dir = dirPart.empty() ? MapPath(".") : MapPath(dirPart.c_str());
    if (dir.empty()) return nullptr;
    DIR* d = opendir(dir.c_str());
    if (!d) return nullptr;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        if (MatchWildcard(mask.c_str(), e->d_name)) names.push_back(e->d_name);
    }
    closedir(d);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        int c = strcasecmp(a.c_str(), b.c_str());
        return c != 0 ? c < 0 : a < b;
    });
    for (const char* dots : {"..", "."}) {
        if (MatchWildcard(mask.c_str(), dots)) names.insert(names.begin(), dots);
    }
    auto* search = new DirSearch;
    for (const std::string& n : names) {
        struct stat st;
        std::string full = Join(dir, {n});
        if (stat(full.c_str(), &st) != 0 && lstat(full.c_str(), &st) != 0) continue;  // vanished
        FindData f;
        f.name = n;
        if (S_ISDIR(st.st_mode)) {
            f.attrib = kAttrDirectory;
        } else {
            f.attrib = kAttrFile;
            f.size = static_cast<uint64_t>(st.st_size);
        }
        if (!(st.st_mode & S_IWUSR)) f.attrib |= kAttrReadOnly;
        f.writeTime = static_cast<int64_t>(st.st_mtime);
        search->entries.push_back(std::move(f));
    }
    if (!FindNext(search, out)) {
        delete search;
        return nullptr;
    }
    return search;
}

bool FindNext(DirSearch* search, FindData* out)
{
    if (!search || !out || search->next >= search->entries.size()) return false;
    *out = search->entries[search->next++];
    return true;
}

void FindClose(DirSearch* search) { delete search; }

} // namespace plat
