/*
 * Builds the text of an INI file in memory and saves it with a single FILE_Save call, after
 * checking every section, key and value. A refused pair therefore leaves no partial file behind.
 * "setup.ini" is written in one call with the three fixed pairs.
 */
#include "demoini.h"

#include <cstring>
#include <string>

#include "file.h"
#include "logsys.h"

namespace {

// A name or value that the INI reader gives back unchanged.
bool Plain(const char* s, bool isValue)
{
    // Names must be non-empty, while a value may be empty. A null string is refused either way.
    if (!s || (!isValue && !*s))
        return false;
    if (std::strpbrk(s, "\r\n[]") || (!isValue && std::strchr(s, '=')))
        return false;
    const size_t n = std::strlen(s);
    // An empty value passes. Otherwise a blank or tab at either end is refused, so " ." fails and
    // "." passes.
    return n == 0 || (s[0] != ' ' && s[0] != '\t' && s[n - 1] != ' ' && s[n - 1] != '\t');
}

}  // namespace

const DEMO_INI_PAIR DEMO_SetupIni[3] = {
    {"file_ctrl", "install_path", "."},
    {"file_ctrl", "media_path", "."},
    {"file_ctrl", "media_search", "OFF"},
};

int16_t DEMO_WriteIniFile(const char* fileName, const char* comment, const DEMO_INI_PAIR* pairs, int32_t count)
{
    std::string text;
    if (comment) {
        if (std::strpbrk(comment, "\r\n")) {
            LOG_Write(nullptr, LOG_ERROR, "DEMO_WriteIniFile: Comment of <%s> spans lines.", fileName);
            return -1;
        }
        text += "; ";
        text += comment;
        text += "\r\n";
    }
    const char* section = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        const DEMO_INI_PAIR& p = pairs[i];
        if (!Plain(p.section, false) || !Plain(p.key, false) || !Plain(p.value, true)) {
            LOG_Write(nullptr, LOG_ERROR, "DEMO_WriteIniFile: Pair %d of <%s> cannot be written.", static_cast<int>(i),
                      fileName);
            return -1;
        }
        // Sections are compared by content, not by pointer. Pairs of one section must be adjacent,
        // because a section that comes back after another one gets a second header.
        if (!section || std::strcmp(section, p.section) != 0) {
            if (section)
                text += "\r\n";
            section = p.section;
            text += "[";
            text += section;
            text += "]\r\n";
        }
        text += p.key;
        text += " = ";
        text += p.value;
        text += "\r\n";
    }
    // Any negative FILE_Save result becomes -1 and every other result becomes 0.
    return FILE_Save(fileName, text.data(), static_cast<uint32_t>(text.size())) < 0 ? -1 : 0;
}

int16_t DEMO_WriteSetupIni(const char* fileName)
{
    // The count 3 matches the bound of DEMO_SetupIni.
    return DEMO_WriteIniFile(fileName, "Skarde Tolvern: Datenpfade der Demo-Daten", DEMO_SetupIni, 3);
}
