/*
 * Checks getline from linerd.h: each call returns the next line without its '\n', as a string the
 * caller releases with std::free, and NULL at the end.
 */
#include "linerd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// All results of getline until NULL, as texts.
std::vector<std::string> ReadAll(const std::string& content)
{
    FILE* f = tmpfile();
    EXPECT_NE(f, nullptr);
    fwrite(content.data(), 1, content.size(), f);
    rewind(f);
    std::vector<std::string> lines;
    // The guard stops the loop if getline never returns NULL.
    for (int guard = 0; guard < 1000; ++guard) {
        char* line = getline(f);
        if (!line) break;
        lines.push_back(line);
        std::free(line);
    }
    fclose(f);
    return lines;
}

TEST(LineReader, LineEndsAndEndOfFile)
{
    struct Case {
        std::string content;
        std::vector<std::string> lines;
    };
    const std::string longLine(200, 'x');  // grows the buffer several times
    // A final newline yields one more empty line before NULL, and an empty file yields one empty
    // line. The '\r' before '\n' is kept.
    const Case cases[] = {
        {"one\ntwo\n", {"one", "two", ""}},
        {"one\ntwo", {"one", "two"}},
        {"", {""}},
        {"\n\n", {"", "", ""}},
        {"dos\r\nline", {"dos\r", "line"}},
        {longLine + "\n" + "end", {longLine, "end"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadAll(c.content), c.lines) << c.content;
}

} // namespace
