/*
 * Checks the INI reader on files written into a per-test temporary directory. The cases cover
 * section and key matching, skipped lines, value trimming, repeated keys and sections, merging of
 * several files, memory release, and the footprint of empty sections. Each test gets a freshly
 * initialised base library, and Load writes the text to disk before calling INI_Load. One test
 * reaches into the parsed sections hash to see which sections own a pair table.
 */
#include "ini.h"

#include "blmem.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class IniTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(BL_InitBaseLib(0), 0); }
    void TearDown() override { BL_ExitBaseLib(); }
    INI_FILE* Load(const std::string& text)
    {
        // The same file name is reused, so each Load overwrites the previous text.
        testsupport::WriteFile(tmp_.file("test.ini"), text);
        return INI_Load(tmp_.file("test.ini").c_str());
    }
    testsupport::TempDir tmp_;
};

TEST_F(IniTest, ParsesSectionsPairsAndIgnoresTheRest)
{
    // The text mixes CRLF and LF endings and ends without a newline. A pair before any section, a
    // ';' line and a line without '=' are all ignored. Only the first '=' splits a line, and
    // trailing blanks of values are cut. An unclosed "[Broken" header is skipped, so the pair
    // after it stays in File_Ctrl. DUP keeps "first" because keys compare without case.
    INI_FILE* ini = Load(
        "early = before any section\r\n"
        "; comment = not a pair\r\n"
        "\r\n"
        "  [ File_Ctrl ]  \r\n"
        "Install_Path = C:\\Spiel\\Daten \r\n"
        "  Media Search=ON\r\n"
        "empty =\r\n"
        "formula = a = b + c\r\n"
        "no equals sign here\r\n"
        "dup = first\r\n"
        "DUP = second\r\n"
        "[Broken\r\n"
        "after_broken = still file_ctrl\r\n"
        "[Sec]\n"
        "Key = a b \n"
        "[file_ctrl]\n"
        "continued = yes");
    ASSERT_NE(ini, nullptr);
    struct Case {
        const char* section;
        const char* key;
        const char* value;  // NULL: absent
    };
    // Section and key lookups both ignore case, as the FILE_CTRL/Install_Path and SEC/KEY rows
    // show.
    const Case cases[] = {
        {"file_ctrl", "install_path", "C:\\Spiel\\Daten"},
        {"FILE_CTRL", "Install_Path", "C:\\Spiel\\Daten"},
        {"file ctrl", "install path", nullptr},  // the underscores are part of the names
        {" file_ctrl ", "media_search", nullptr},
        {"file_ctrl", "mediasearch", "ON"},       // inner blanks of a key are removed
        {"file_ctrl", "Media Search", "ON"},
        {"file_ctrl", "empty", ""},
        {"file_ctrl", "formula", "a = b + c"},
        {"file_ctrl", "dup", "first"},
        {"file_ctrl", "after_broken", "still file_ctrl"},
        {"file_ctrl", "continued", "yes"},       // a repeated header continues its section
        {"file_ctrl", "early", nullptr},
        {"file_ctrl", "; comment", nullptr},
        {"sec", "key", "a b"},
        {"SEC", "KEY", "a b"},
        {"broken", "after_broken", nullptr},
        {"missing", "key", nullptr},
    };
    for (const Case& c : cases) {
        const char* v = INI_Get(ini, c.section, c.key);
        if (c.value) {
            ASSERT_NE(v, nullptr) << c.section << "/" << c.key;
            EXPECT_STREQ(v, c.value) << c.section << "/" << c.key;
        } else {
            EXPECT_EQ(v, nullptr) << c.section << "/" << c.key;
        }
    }
    INI_Free(ini);
}

TEST_F(IniTest, MissingFileAndTheFunctionTable)
{
    // A missing file gives NULL from INI_Load and 0 from parse, which returns 1 on success.
    EXPECT_EQ(INI_Load(tmp_.file("nothere.ini").c_str()), nullptr);
    INI_FILE* ini = INI_Functions.create();
    ASSERT_NE(ini, nullptr);
    EXPECT_EQ(INI_Functions.parse(ini, tmp_.file("nothere.ini").c_str()), 0);
    testsupport::WriteFile(tmp_.file("a.ini"), "[s]\nk=1\n");
    testsupport::WriteFile(tmp_.file("b.ini"), "[S]\nk=2\nj=3\n");
    // Both files parse into one INI. "[S]" continues section "s", so k keeps a.ini's "1" while j
    // from b.ini is added.
    EXPECT_EQ(INI_Functions.parse(ini, tmp_.file("a.ini").c_str()), 1);
    EXPECT_EQ(INI_Functions.parse(ini, tmp_.file("b.ini").c_str()), 1);
    EXPECT_STREQ(INI_Functions.get(ini, "s", "k"), "1");  // the first of a repeated key
    EXPECT_STREQ(INI_Functions.get(ini, "s", "j"), "3");
    BL_MEMSTAT before{};
    // Tracked memory in use must drop across INI_Functions.free, showing that the sections and
    // pairs go back to the base library.
    BL_GetMemStatistics(&before);
    INI_Functions.free(ini);
    BL_MEMSTAT after{};
    BL_GetMemStatistics(&after);
    EXPECT_LT(after.used, before.used);
    EXPECT_EQ(INI_Functions.load, &INI_Load);
}

// The fuzzer's find: a megabyte of distinct empty sections took 810 MB, one pair table per section.
// An empty section now owns no table, and a section's table stays small however many sections
// the file has.
TEST_F(IniTest, EmptySectionsOwnNoPairTable)
{
    // Two tracked blocks per section: a table large enough for the whole megabyte.
    BL_ExitBaseLib();
    ASSERT_EQ(BL_InitBaseLib(400000), 0);
    std::string text;
    // This produces "[s0]\n[s1]\n..." until the text reaches 1 MiB, well over 100000 distinct
    // empty sections.
    for (int i = 0; text.size() < (1u << 20); ++i) text += "[s" + std::to_string(i) + "]\n";
    // "[last]" gets the only pair. The trailing "[s7]" repeats an earlier empty header and must
    // not give it a table.
    text += "[last]\nk = v\n[s7]\n";
    INI_FILE* ini = Load(text);
    ASSERT_NE(ini, nullptr);
    struct Case {
        const char* section;
        bool hasPairs;
    };
    const Case cases[] = {{"s0", false}, {"s7", false}, {"s99999", false}, {"last", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        // The lookup goes straight into the sections hash so that sec->pairs can be inspected.
        auto* sec = static_cast<INI_SECTION*>(hash_functions.lookup(ini->sections, c.section));
        ASSERT_NE(sec, nullptr);
        if (!c.hasPairs) {
            EXPECT_EQ(sec->pairs, nullptr);
            EXPECT_EQ(INI_Get(ini, c.section, "k"), nullptr);
        } else {
            ASSERT_NE(sec->pairs, nullptr);
            // The one section with pairs has a table of exactly INI_PAIR_SLOTS slots, however many
            // sections the file has.
            EXPECT_EQ(sec->pairs->nslots, static_cast<uint32_t>(INI_PAIR_SLOTS));
            EXPECT_STREQ(INI_Get(ini, c.section, "k"), "v");
        }
    }
    INI_Free(ini);
}

} // namespace
