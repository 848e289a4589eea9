/*
 * Parses INI files into a two-level hash table: sections keyed by normalised name, each holding a
 * pair table keyed by normalised key, which is made when the section's first pair arrives.
 * INI_Parse reads the file with the line reader and hands each line to ParseLine, which carries
 * the current section from one line to the next. INI_Get normalises its arguments the same way as
 * the file's names before both lookups. The tables own no items, so when INI_Free destroys the
 * section table, FreeSection and FreePair release every record and copied text.
 */
#include "ini.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <unistd.h>

#include "blmem.h"
#include "linerd.h"
#include "pfile.h"

namespace {

// Both tables compare keys as C strings; SectionName and PairKey tell each table which field of an
// item is its key.
int CompareNames(const void* a, const void* b) { return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b)); }
const void* SectionName(const void* item) { return static_cast<const INI_SECTION*>(item)->name; }
const void* PairKey(const void* item) { return static_cast<const INI_PAIR*>(item)->key; }

bool IsStripped(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// The cast to unsigned char keeps bytes above 127 valid arguments for std::isspace.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Removes blanks, tabs, CR and LF everywhere and turns the rest to lower case.
std::string Normalise(const char* begin, const char* end)
{
    std::string s;
    for (const char* p = begin; p < end; ++p) {
        // For example " Screen Width\r" becomes "screenwidth".
        if (!IsStripped(*p)) s += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    }
    return s;
}

// Copies exactly n bytes and adds the NUL, so the source need not be terminated; NULL when
// allocation fails.
char* CopyText(const char* begin, size_t n)
{
    char* t = KNEW char[n + 1];
    if (!t) return nullptr;
    std::memcpy(t, begin, n);
    t[n] = 0;
    return t;
}

void FreePair(void* item)
{
    INI_PAIR* pair = static_cast<INI_PAIR*>(item);
    delete[] pair->key;
    delete[] pair->value;
    delete pair;
}

void FreeSection(void* item)
{
    INI_SECTION* section = static_cast<INI_SECTION*>(item);
    // A section that never got a pair has no table; destroy calls FreePair on each pair before
    // freeing the table.
    if (section->pairs) hash_functions.destroy(section->pairs, FreePair);
    delete[] section->name;
    delete section;
}

INI_SECTION* FindOrAddSection(INI_FILE* ini, const std::string& name)
{
    // Looking up first makes a repeated header continue its section. On a failed copy or insertion
    // the half-built section is freed, so the table never holds a nameless section.
    if (auto* s = static_cast<INI_SECTION*>(hash_functions.lookup(ini->sections, name.c_str()))) return s;
    INI_SECTION* s = KNEW INI_SECTION{nullptr, nullptr};
    if (!s) return nullptr;
    s->name = CopyText(name.c_str(), name.size());
    if (!s->name || !hash_functions.insert(ini->sections, s)) {
        delete[] s->name;
        delete s;
        return nullptr;
    }
    return s;
}

bool AddPair(INI_SECTION* section, const std::string& key, const char* value, size_t valueLen)
{
    if (!section->pairs) {
        section->pairs = hash_functions.create(INI_PAIR_SLOTS, CompareNames, hash_functions.string_hash, PairKey);
        if (!section->pairs) return false;
    }
    INI_PAIR* pair = KNEW INI_PAIR{nullptr, nullptr};
    if (!pair) return false;
    pair->key = CopyText(key.c_str(), key.size());
    pair->value = CopyText(value, valueLen);
    // Either text may be NULL here; delete[] of a null pointer does nothing, so FreePair can
    // release a partly filled pair. The pair table stays in place for later pairs.
    if (!pair->key || !pair->value || !hash_functions.insert(section->pairs, pair)) {
        FreePair(pair);
        return false;
    }
    return true;
}

// One line; false only when memory ran out.
bool ParseLine(INI_FILE* ini, INI_SECTION** current, const char* line)
{
    const char* p = line;
    while (*p && IsSpace(*p)) ++p;
    // A ';' counts only as the first visible character; after other text it stays in the key or
    // value.
    if (!*p || *p == ';') return true;
    const char* end = p + std::strlen(p);
    if (*p == '[') {
        // The whole rest of the line is normalised, so ']' must be the last visible character: "[
        // Video ] \r" gives "video", while "[a] x" gives "a]x" and is ignored.
        std::string header = Normalise(p + 1, end);
        if (header.empty() || header.back() != ']') return true;  // no closing bracket: ignored
        header.pop_back();
        INI_SECTION* s = FindOrAddSection(ini, header);
        if (!s) return false;
        *current = s;
        return true;
    }
    const char* eq = std::strchr(p, '=');
    // The first '=' splits the line, so later ones stay in the value; a line without '=' or before
    // any header is skipped without failing.
    if (!eq || !*current) return true;
    std::string key = Normalise(p, eq);
    const char* v = eq + 1;
    while (v < end && IsSpace(*v)) ++v;
    const char* vEnd = end;
    while (vEnd > v && IsSpace(vEnd[-1])) --vEnd;
    return AddPair(*current, key, v, static_cast<size_t>(vEnd - v));
}

} // namespace

INI_FILE* INI_Create()
{
    INI_FILE* ini = KNEW INI_FILE{nullptr};
    if (!ini) return nullptr;
    ini->sections = hash_functions.create(INI_SLOTS, CompareNames, hash_functions.string_hash, SectionName);
    if (!ini->sections) {
        delete ini;
        return nullptr;
    }
    return ini;
}

// Returns 0 when the file cannot be opened or when any line ran out of memory.
int16_t INI_Parse(INI_FILE* ini, const char* fileName)
{
    if (!ini || !fileName) return 0;
    int fd = plat::OpenFile(fileName, O_RDONLY, 0);
    if (fd < 0) return 0;
    // On success the stream owns the descriptor and fclose closes it; on failure it is closed
    // here.
    FILE* f = fdopen(fd, "rb");
    if (!f) {
        close(fd);
        return 0;
    }
    INI_SECTION* current = nullptr;
    bool ok = true;
    while (char* line = getline(f)) {
        // ParseLine comes first so every line is still parsed after an earlier failure; "ok &&
        // ParseLine" would stop calling it. A final empty line after the last line feed is ignored
        // by ParseLine.
        ok = ParseLine(ini, &current, line) && ok;
        std::free(line);
    }
    std::fclose(f);
    return ok ? 1 : 0;
}

INI_FILE* INI_Load(const char* fileName)
{
    INI_FILE* ini = INI_Create();
    if (!ini) return nullptr;
    // A failed parse frees the partly filled object, so the caller gets a complete object or NULL.
    if (!INI_Parse(ini, fileName)) {
        INI_Free(ini);
        return nullptr;
    }
    return ini;
}

const char* INI_Get(INI_FILE* ini, const char* section, const char* key)
{
    if (!ini || !section || !key) return nullptr;
    // With this normalising, INI_Get(ini, "Video", "Screen Width") finds "screenwidth" under
    // "[video]". For a key given twice, the table returns the first insertion.
    std::string s = Normalise(section, section + std::strlen(section));
    std::string k = Normalise(key, key + std::strlen(key));
    auto* sec = static_cast<INI_SECTION*>(hash_functions.lookup(ini->sections, s.c_str()));
    if (!sec || !sec->pairs) return nullptr;
    auto* pair = static_cast<INI_PAIR*>(hash_functions.lookup(sec->pairs, k.c_str()));
    return pair ? pair->value : nullptr;
}

void INI_Free(INI_FILE* ini)
{
    if (!ini) return;
    hash_functions.destroy(ini->sections, FreeSection);
    delete ini;
}

// Order matches the INI_FUNCTIONS fields.
const INI_FUNCTIONS INI_Functions = {INI_Create, INI_Load, INI_Parse, INI_Get, INI_Free};
