// Edit fields and list boxes: typing into a bounded field with and without a set of allowed
// characters, the visible end of a long text, a field whose view cannot be allocated, and the list
// box's scrolling, shortened names and new entry arrays.
#include "editfld.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "blmem.h"
#include "file.h"
#include "libtest.h"
#include "ptrary.h"

namespace {

testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

const char* const kAllowed = "abcdefghijklmnopqrstuvwxyz1234567890_.";

TEST(EditField, AddCharTable)
{
    struct Case {
        const char* allowed;
        uint16_t max;
        const char* before;
        uint8_t c;
        int16_t result;
        const char* after;
    };
    const Case cases[] = {
        {kAllowed, 10, "", 8, 1, ""},            // backspace on an empty field
        {kAllowed, 10, "ab", 8, 1, "a"},
        {kAllowed, 10, "ab", 'A', 1, "abA"},     // found ignoring case, appended as typed
        {kAllowed, 10, "ab", '/', 0, "ab"},      // not allowed
        {kAllowed, 10, "ab", ':', 0, "ab"},
        {kAllowed, 2, "ab", 'c', 1, "ab"},       // allowed but full
        {nullptr, 10, "ab", '/', 0, "ab/"},      // no set: anything, answering 0
        {nullptr, 2, "ab", 'c', 0, "ab"},
        {nullptr, 10, "ab", 8, 1, "a"},
        {"abc\xE4", 10, "", 0xE4, 1, "\xE4"},    // an umlaut of the set
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.before) + " + " + std::to_string(k.c));
        EditField field;
        ASSERT_TRUE(field.Init(k.max, 44, k.allowed, k.before));
        EXPECT_EQ(k.result, field.AddChar(k.c));
        EXPECT_STREQ(k.after, field.GetText());
        EXPECT_EQ(std::strlen(k.after), field.GetLength());
    }
}

TEST(EditField, TextIsCutToItsMaximumAndShowsItsLastVisibleCharacters)
{
    EditField field;
    const std::string fifty(50, 'x');
    const std::string text = "0123456789" + fifty.substr(10);
    ASSERT_TRUE(field.Init(512, 44, nullptr, text.c_str()));
    EXPECT_EQ(text.substr(6), field.GetVisibleText());
    field.SetText("short");
    EXPECT_STREQ("short", field.GetVisibleText());

    EditField small;
    ASSERT_TRUE(small.Init(4, 44, nullptr, "abcdefgh"));
    EXPECT_STREQ("abcd", small.GetText());
}

TEST(EditField, InitFailsWithoutItsViewBuffer)
{
    // Fill the memory table, then give back one entry: the text buffer gets it, the view not.
    std::vector<void*> blocks;
    while (void* p = BL_GETMEM(1)) blocks.push_back(p);
    ASSERT_FALSE(blocks.empty());
    BL_FREEMEM(blocks.back());
    blocks.pop_back();
    EditField field;
    const bool made = field.Init(10, 44, nullptr, "abc");
    for (void* p : blocks) BL_FREEMEM(p);
    EXPECT_FALSE(made);
    EXPECT_STREQ("", field.GetText());
    EXPECT_EQ(0, field.AddChar('x'));
}

// "f0", "f1", ...
std::string Numbered(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "f%d", i);
    return name;
}

// An owned array of entries with the names given (directories where the name ends in '/').
PTRARY* Entries(const std::vector<std::string>& names)
{
    PTRARY* array = KNEW PTRARY(static_cast<int32_t>(names.size()), PTRARY_OWNS | PTRARY_CONTAINER8);
    for (const std::string& n : names) {
        DIR_ENTRY* e = DIR_NewEntry();
        const bool dir = !n.empty() && n.back() == '/';
        const std::string name = dir ? n.substr(0, n.size() - 1) : n;
        std::snprintf(e->name, sizeof e->name, "%s", name.c_str());
        e->attributes.Set(dir ? DIR_ATTR_DIRECTORY : DIR_ATTR_FILE);
        array->Add(e);
    }
    return array;
}

TEST(ListBox, ScrollsWithinItsEntries)
{
    LISTBOX list;
    ASSERT_TRUE(list.Init(44, 10));
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) names.push_back(Numbered(i));
    ASSERT_TRUE(list.SetList(Entries(names)));
    for (int i = 0; i < 5; ++i) list.ScrollDown();
    EXPECT_EQ(2, list.GetTop());
    for (int i = 0; i < 5; ++i) list.ScrollUp();
    EXPECT_EQ(0, list.GetTop());

    // Fewer entries than rows: nothing scrolls.
    ASSERT_TRUE(list.SetList(Entries({"a", "b"})));
    list.ScrollDown();
    EXPECT_EQ(0, list.GetTop());
}

TEST(ListBox, NewEntriesDropTheDotAndStartAtTheTop)
{
    LISTBOX list;
    ASSERT_TRUE(list.Init(44, 10));
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) names.push_back(Numbered(i));
    ASSERT_TRUE(list.SetList(Entries(names)));
    list.ScrollDown();
    list.SelectRow(3);
    EXPECT_STREQ("f4", list.GetSelectedEntry()->name);
    const uint32_t blocks = testsupport::TrackedBlocks();
    ASSERT_TRUE(list.SetList(Entries({"./", "../", "x"})));
    EXPECT_EQ(0, list.GetTop());
    EXPECT_EQ(0, list.GetSelected());
    ASSERT_EQ(2, list.GetCount());
    EXPECT_STREQ("..", list.GetEntry(0)->name);
    EXPECT_STREQ("x", list.GetEntry(1)->name);
    // The previous array with its 12 entries is gone, and so is the dropped "." (the new array
    // costs what the old one did apart from its entries: 12 - 3 + 1 blocks fewer).
    EXPECT_EQ(blocks - 10, testsupport::TrackedBlocks());
    EXPECT_FALSE(list.SetList(nullptr));
    list.SelectRow(5);
    EXPECT_EQ(nullptr, list.GetSelectedEntry());
}

TEST(ListBox, FitTextShortensLongNames)
{
    LISTBOX list;
    ASSERT_TRUE(list.Init(5, 10));
    EXPECT_STREQ("abcde", list.FitText("abcde"));
    EXPECT_STREQ("abcde...", list.FitText("abcdefgh"));
    EXPECT_STREQ("", list.FitText(""));
}

}  // namespace
