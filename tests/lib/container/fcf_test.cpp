#include "fcf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "blmem.h"
#include "fcfwrite.h"
#include "logsys.h"
#include "libtest.h"
#include "testsupport.h"

namespace {
// Memory table and a capturing default log for the whole program.
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);
using testsupport::Logged;
using testsupport::NothingLogged;
using testsupport::TrackedBlocks;

BL_MEMSTAT Stats()
{
    BL_MEMSTAT s{};
    BL_GetMemStatistics(&s);
    return s;
}

void PutLong(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string Long(uint32_t v)
{
    std::string s(4, '\0');
    PutLong(s, 0, v);
    return s;
}

// A BCF image of the objects through the project's writer.
std::string BuildBCF(const std::vector<std::string>& objects)
{
    std::vector<FCF_BLOCK> blocks;
    for (const auto& o : objects) blocks.push_back({o.data(), static_cast<uint32_t>(o.size())});
    uint32_t size = 0;
    uint8_t* image = FCF_BuildBCF(blocks.data(), static_cast<int32_t>(blocks.size()), &size);
    EXPECT_NE(nullptr, image);
    std::string s(reinterpret_cast<char*>(image), size);
    BL_FREEMEM(image);
    return s;
}

class FcfTest : public testing::Test {
protected:
    void SetUp() override { testsupport::ClearLog(); }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        std::string path = dir.file(name);
        testsupport::WriteFile(path, bytes);
        return path;
    }
    testsupport::TempDir dir;
};

// Records what the hooks are given (in fixed arrays: the tests count tracked blocks); fails for
// one chosen object. Elements are tracked copies of the object's first 4 bytes, owned by the
// container.
class RecordingFcf : public FCF {
public:
    explicit RecordingFcf(int failAt = -1) : m_failAt(failAt) {}
    void* CreateObject(void* data, uint32_t available) override { return Make(data, available, false); }
    void* CreateFirstObject(void* data, uint32_t available) override { return Make(data, available, true); }
    std::string Call(int i) const { return calls[i]; }
    int count = 0;
    char calls[8][16] = {};
    uint32_t spans[8] = {};

private:
    void* Make(void* data, uint32_t available, bool first)
    {
        const int index = count++;
        if (index < 8) {
            std::snprintf(calls[index], sizeof calls[index], "%s%.4s", first ? "first:" : "", static_cast<char*>(data));
            spans[index] = available;
        }
        if (index == m_failAt) return nullptr;
        void* copy = BL_GETMEM(4);
        std::memcpy(copy, data, 4);
        return copy;
    }
    int m_failAt;
};

TEST_F(FcfTest, ThreeObjectsKeptInOneImageWithFlag16)
{
    const std::string bytes = BuildBCF({"AAAA1", "BBBB22", "CCCC333"});
    // T = 4 + the object bytes, then a 12-byte table of offsets.
    ASSERT_EQ(4u + 18 + 12, bytes.size());
    EXPECT_EQ(Long(22), bytes.substr(0, 4));
    EXPECT_EQ(Long(4) + Long(9) + Long(15), bytes.substr(22));
    const std::string path = Write("three.bcf", bytes);

    const BL_MEMSTAT before = Stats();
    {
        FCF fcf;
        ASSERT_EQ(0, fcf.Load(path.c_str(), FCF_IMAGE));
        EXPECT_EQ(3, fcf.Count());
        EXPECT_TRUE(fcf.GetFlags() & FCF_IMAGE);
        EXPECT_FALSE(fcf.GetFlags() & (FCF_OWNED | FCF_CREATED));
        const uint8_t* image = static_cast<const uint8_t*>(fcf.GetImage());
        ASSERT_NE(nullptr, image);
        EXPECT_EQ(22u, fcf.GetImageSize());
        EXPECT_EQ(image + 4, fcf.GetAt(0));
        EXPECT_EQ(image + 9, fcf.GetAt(1));
        EXPECT_EQ(image + 15, fcf.GetAt(2));
        EXPECT_EQ(0, std::memcmp(fcf.GetAt(2), "CCCC333", 7));
        EXPECT_EQ(7u, fcf.GetObjectSpan(2));
        EXPECT_EQ(0u, fcf.GetObjectSpan(3));
        // Readers that see a pointer array (an animation reading its record from element 0) get
        // the same spans.
        const PTRARY& array = fcf;
        EXPECT_EQ(18u, array.GetElementSpan(0));
        EXPECT_EQ(7u, array.GetElementSpan(2));
        EXPECT_EQ(0u, array.GetElementSpan(3));
        EXPECT_EQ(nullptr, fcf.GetAt(3));
        EXPECT_EQ(before.used + 2, TrackedBlocks());  // the image and the slot array

        fcf.Clear();
        EXPECT_EQ(nullptr, fcf.GetImage());
        EXPECT_EQ(0, fcf.Count());
        EXPECT_EQ(before.used, TrackedBlocks());
        EXPECT_EQ(before.current, Stats().current);

        // Loading again over a loaded container replaces it without a leak.
        ASSERT_EQ(0, fcf.Load(path.c_str(), FCF_IMAGE));
        ASSERT_EQ(0, fcf.Load(path.c_str(), FCF_IMAGE));
        EXPECT_EQ(before.used + 2, TrackedBlocks());
    }
    EXPECT_EQ(before.used, TrackedBlocks());
}

TEST_F(FcfTest, HooksGetEachObjectAndItsSpan)
{
    const std::string path = Write("hooks.bcf", BuildBCF({"AAAA1", "BBBB22", "CCCC333"}));
    const BL_MEMSTAT before = Stats();
    {
        RecordingFcf fcf;
        ASSERT_EQ(0, fcf.Load(path.c_str(), FCF_LOAD_OBJECTS | FCF_FIRSTOBJECT));
        ASSERT_EQ(3, fcf.count);
        EXPECT_EQ("first:AAAA", fcf.Call(0));
        EXPECT_EQ("BBBB", fcf.Call(1));
        EXPECT_EQ("CCCC", fcf.Call(2));
        // Each object may span up to the next object's start, the last up to T = 22.
        EXPECT_EQ(5u, fcf.spans[0]);
        EXPECT_EQ(6u, fcf.spans[1]);
        EXPECT_EQ(7u, fcf.spans[2]);
        EXPECT_EQ(3, fcf.Count());
        EXPECT_TRUE(fcf.GetFlags() & FCF_CREATED);
        EXPECT_EQ(nullptr, fcf.GetImage());  // the temporary block is gone
        EXPECT_EQ(0, std::memcmp(fcf.GetAt(1), "BBBB", 4));
    }
    // The owned copies were deleted with the container.
    EXPECT_EQ(before.used, TrackedBlocks());
}

TEST_F(FcfTest, FailingHookLeavesTheContainerEmpty)
{
    const std::string path = Write("fail.bcf", BuildBCF({"AAAA1", "BBBB22", "CCCC333"}));
    const BL_MEMSTAT before = Stats();
    RecordingFcf fcf(1);
    EXPECT_EQ(-1, fcf.Load(path.c_str(), FCF_LOAD_OBJECTS));
    EXPECT_EQ(0, fcf.Count());
    EXPECT_EQ(nullptr, fcf.GetAt(0));
    EXPECT_EQ(nullptr, fcf.GetImage());
    // Object 0 was made and deleted again; nothing is left behind.
    EXPECT_EQ(before.used, TrackedBlocks());
}

TEST_F(FcfTest, MalformedFilesAreRefused)
{
    // A good image: T = 12, objects at 4 and 8, table of two offsets: 20 bytes.
    const std::string good = Long(12) + "AAAABBBB" + Long(4) + Long(8);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"T below 4", Long(3) + "AAAABBBB" + Long(4) + Long(8)},
        {"T zero", Long(0) + "AAAABBBB" + Long(4) + Long(8)},
        {"T beyond the file", Long(0x7FFFFFF0) + "AAAABBBB" + Long(4) + Long(8)},
        {"table not whole offsets", Long(11) + "AAAABBBB" + Long(4) + Long(8)},
        {"offset below 4", Long(12) + "AAAABBBB" + Long(4) + Long(2)},
        {"offset at T", Long(12) + "AAAABBBB" + Long(4) + Long(12)},
        {"offset beyond T", Long(12) + "AAAABBBB" + Long(4) + Long(0xFFFFFFFF)},
        {"shorter than 4 bytes", std::string("\x0c\x00", 2)},
        {"empty", std::string()},
    };
    const std::string goodPath = Write("good.bcf", good);
    FCF check;
    ASSERT_EQ(0, check.Load(goodPath.c_str(), FCF_IMAGE));
    ASSERT_EQ(2, check.Count());

    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::ClearLog();
        const std::string path = Write("bad" + std::to_string(n++) + ".bcf", c.bytes);
        const BL_MEMSTAT before = Stats();
        EXPECT_EQ(nullptr, LoadBCFObjectList(path.c_str()));
        for (uint32_t flags : {uint32_t{FCF_IMAGE}, uint32_t{FCF_LOAD_OBJECTS}}) {
            RecordingFcf fcf;
            EXPECT_EQ(-1, fcf.Load(path.c_str(), flags));
            EXPECT_EQ(0, fcf.Count());
            EXPECT_EQ(0, fcf.count);
        }
        EXPECT_GT(testsupport::LoggedCount(), 0);
        EXPECT_EQ(before.used, TrackedBlocks());
    }
    // A missing file too: the table offset cannot be read, and only the file layer says why.
    testsupport::ClearLog();
    FCF fcf;
    EXPECT_EQ(-1, fcf.Load(dir.file("missing.bcf").c_str(), FCF_IMAGE));
    EXPECT_TRUE(Logged(LOG_ERROR, "FILE_LoadPart: Cannot open file."));
    EXPECT_TRUE(NothingLogged("FCF: LoadBCFObjectList:"));
}

// T equal to the file's length: a table of no offsets, a valid empty container.
TEST_F(FcfTest, AContainerWithoutObjectsIsValid)
{
    const std::string cases[] = {Long(4), Long(12) + "AAAABBBB"};
    int n = 0;
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        testsupport::ClearLog();
        const std::string path = Write("empty" + std::to_string(n++) + ".bcf", bytes);
        const uint32_t before = TrackedBlocks();
        PTRARY* list = LoadBCFObjectList(path.c_str());
        ASSERT_NE(nullptr, list);
        EXPECT_EQ(0, list->GetCapacity());
        list->Destroy();
        for (uint32_t flags : {uint32_t{FCF_IMAGE}, uint32_t{FCF_LOAD_OBJECTS}}) {
            RecordingFcf fcf;
            EXPECT_EQ(0, fcf.Load(path.c_str(), flags));
            EXPECT_EQ(0, fcf.Count());
            EXPECT_EQ(0, fcf.count);
            EXPECT_EQ(nullptr, fcf.GetAt(0));
        }
        EXPECT_EQ(0, testsupport::LoggedCount());
        EXPECT_EQ(before, TrackedBlocks());
    }
}

// Objects the hooks make may not overlap: each spans up to the next object's start in offset
// order, and one offset named twice is refused. The fuzzer's find was 2,000 entries naming one
// 1 MB picture, 2 GB of surfaces. A kept image makes nothing, so there entries may share data.
TEST_F(FcfTest, MadeObjectsMayNotShareTheirBytes)
{
    std::string many = Long(12) + "AAAABBBB";
    for (int i = 0; i < 2000; ++i) many += Long(4);
    struct Case {
        const char* what;
        std::string bytes;
        bool made;                     // loads with the creation hooks
        std::vector<uint32_t> spans;   // what the hooks were given, in table order
    };
    const Case cases[] = {
        {"table out of order", Long(22) + "AAAA1BBBB22CCCC333" + Long(15) + Long(4) + Long(9), true, {7, 5, 6}},
        {"gaps belong to the object before", Long(22) + "AAAA1BBBB22CCCC333" + Long(4) + Long(15), true, {11, 7}},
        {"one offset twice", Long(12) + "AAAABBBB" + Long(4) + Long(8) + Long(4), false, {}},
        {"one object listed 2,000 times", many, false, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::ClearLog();
        const std::string path = Write("overlap" + std::to_string(n++) + ".bcf", c.bytes);
        const uint32_t before = TrackedBlocks();
        {
            RecordingFcf fcf;
            EXPECT_EQ(c.made ? 0 : -1, fcf.Load(path.c_str(), FCF_LOAD_OBJECTS));
            EXPECT_EQ(c.made ? int(c.spans.size()) : 0, fcf.count);
            for (size_t i = 0; i < c.spans.size(); ++i) EXPECT_EQ(c.spans[i], fcf.spans[i]) << i;
            if (!c.made) {
                EXPECT_TRUE(Logged(LOG_ERROR, "FCF: Load: File <"));
            }
        }
        EXPECT_EQ(before, TrackedBlocks());
        FCF kept;
        EXPECT_EQ(0, kept.Load(path.c_str(), FCF_IMAGE));
        EXPECT_GT(kept.Count(), 0);
    }
}

TEST_F(FcfTest, ObjectListHoldsTheOffsets)
{
    const std::string path = Write("list.bcf", BuildBCF({"AAAA1", "BBBB22", "CCCC333"}));
    PTRARY* list = LoadBCFObjectList(path.c_str());
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(3, list->GetCapacity());
    EXPECT_EQ(9u, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(list->GetAt(1))));
    list->Destroy();
}

// ---- TCF ----

TEST_F(FcfTest, TextLibraryKeepsTextEntriesInFileOrder)
{
    const std::string text = "preamble {ignored} (x)\r\n"
                             "#TEXT(first){Hallo Welt}\r\n"
                             "#MISC(other){not a text}\r\n"
                             "#TEXT(nobrace) no curly bracket here\r\n"
                             "#TEXT(open){never closed\r\n"
                             "#TEXT{\xe4\xf6\xfc (no label)} tail";
    const std::string path = Write("lib.txt", text);
    const BL_MEMSTAT before = Stats();
    {
        FCFLIB_TEXT lib;
        ASSERT_EQ(0, lib.Load(path.c_str(), 0));
        ASSERT_EQ(4, lib.Count());
        EXPECT_STREQ("Hallo Welt", lib.GetObject(0));
        EXPECT_STREQ("", lib.GetObject(1));   // no "{"
        EXPECT_STREQ("", lib.GetObject(2));   // no "}" before the next entry
        EXPECT_STREQ("\xe4\xf6\xfc (no label)", lib.GetObject(3));
        EXPECT_EQ(nullptr, lib.GetObject(4));
        EXPECT_EQ(nullptr, lib.GetObject(-1));
        // Exactly the text lengths plus one terminator each.
        EXPECT_EQ(10u + 0 + 0 + 14 + 4, lib.GetImageSize());
        EXPECT_EQ(lib.GetImage(), lib.GetObject(0));

        // Every entry, and entries of another ID.
        ASSERT_EQ(0, lib.FCF_LoadTextContainer(path.c_str(), 16, TCF_ID_ALL));
        EXPECT_EQ(5, lib.Count());
        EXPECT_STREQ("not a text", lib.GetObject(1));
        ASSERT_EQ(0, lib.FCF_LoadTextContainer(path.c_str(), 16, 0x4D495343));  // MISC
        EXPECT_EQ(1, lib.Count());
        EXPECT_STREQ("not a text", lib.GetObject(0));
    }
    EXPECT_EQ(before.used, TrackedBlocks());
}

TEST_F(FcfTest, EntriesNearTheEndOfTheFile)
{
    // The file is loaded into a block of exactly its length: any scan past the end trips the
    // address sanitizer.
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> texts;
    } cases[] = {
        {"# and ID only", "#TEXT{a}#TEXT", {"a"}},
        {"# and three ID bytes", "#TEXT{a}#TEX", {"a"}},
        {"# alone at the end", "#TEXT{a}#", {"a"}},
        {"one byte of body", "#TEXT{a}#TEXT{", {"a", ""}},
        {"text running to the end", "#TEXT{a}#TEXT{bc", {"a", ""}},
        {"closing bracket last", "#TEXT{a}#TEXT{bc}", {"a", "bc"}},
        {"nothing but text", "no entries at all", {}},
        {"# inside an ID", "#TE#T{x}#TEXT{y}", {"y"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Write("end" + std::to_string(n++) + ".txt", c.text);
        FCFLIB_TEXT lib;
        ASSERT_EQ(0, lib.Load(path.c_str(), 0));
        ASSERT_EQ(static_cast<int32_t>(c.texts.size()), lib.Count());
        for (size_t i = 0; i < c.texts.size(); ++i) EXPECT_EQ(c.texts[i], lib.GetObject(static_cast<int32_t>(i)));
    }
}

TEST_F(FcfTest, TokensCarryIdLabelTextAndOffsets)
{
    const std::string text = "xx#TEXT(lab){txt}#ABCD(){}";
    PTRARY* tokens =
        TCF_CreateTokenList(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), 0);
    ASSERT_NE(nullptr, tokens);
    EXPECT_EQ(2048, tokens->GetCapacity());
    const TCF_TOKEN* a = static_cast<const TCF_TOKEN*>(tokens->GetAt(0));
    const TCF_TOKEN* b = static_cast<const TCF_TOKEN*>(tokens->GetAt(1));
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(nullptr, tokens->GetAt(2));
    EXPECT_EQ(TCF_ID_TEXT, a->id);
    EXPECT_EQ(2u, a->offset);
    EXPECT_EQ(10u, a->bodyLength);
    EXPECT_EQ("lab", std::string(reinterpret_cast<const char*>(a->label), a->labelLength));
    EXPECT_EQ("txt", std::string(reinterpret_cast<const char*>(a->text), a->textLength));
    EXPECT_EQ(0x41424344u, b->id);
    EXPECT_EQ(17u, b->offset);
    EXPECT_EQ(0u, b->labelLength);
    EXPECT_EQ(0u, b->textLength);
    tokens->Destroy();

    // More entries than the maximum: refused.
    EXPECT_EQ(nullptr,
              TCF_CreateTokenList(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), 1));
}

TEST_F(FcfTest, TextLoadFailuresLeaveTheLibraryEmpty)
{
    const std::string good = Write("good.txt", "#TEXT{a}#TEXT{b}");
    FCFLIB_TEXT lib;
    ASSERT_EQ(0, lib.Load(good.c_str(), 0));
    ASSERT_EQ(2, lib.Count());
    EXPECT_EQ(-1, lib.Load(dir.file("missing.txt").c_str(), 0));
    EXPECT_EQ(0, lib.Count());
    EXPECT_EQ(nullptr, lib.GetImage());

    std::string many;
    for (int i = 0; i < 4097; ++i) many += "#TEXT{}";
    const std::string tooMany = Write("many.txt", many);
    testsupport::ClearLog();
    EXPECT_EQ(-1, lib.Load(tooMany.c_str(), 0));
    EXPECT_TRUE(Logged(LOG_ERROR, "cannot create token list."));
    EXPECT_EQ(0, lib.Count());

    // Building needs flag 16.
    PTRARY tokens(1, 0);
    EXPECT_EQ(-1, lib.FCF_BuildTCFLibrary(&tokens, TCF_ID_TEXT, 0));
}

TEST_F(FcfTest, TcfWriterRoundTripsAndRefusesBadTexts)
{
    const TCF_ENTRY entries[] = {
        {TCF_ID_TEXT, "one", "Erster Text"},
        {0x4D495343, nullptr, "other"},
        {TCF_ID_TEXT, "", ""},
        {TCF_ID_TEXT, "three", "Dritter (Text) {mit} Klammern"},
    };
    // "{" inside a text is fine; "}" ends it, so it is refused below.
    const TCF_ENTRY fixed[] = {entries[0], entries[1], entries[2], {TCF_ID_TEXT, "three", "Dritter (Text) mit"}};
    const std::string path = dir.file("written.txt");
    ASSERT_EQ(-1, FCF_WriteTCF(path.c_str(), entries, 4));
    ASSERT_EQ(0, FCF_WriteTCF(path.c_str(), fixed, 4));
    FCFLIB_TEXT lib;
    ASSERT_EQ(0, lib.Load(path.c_str(), 0));
    ASSERT_EQ(3, lib.Count());
    EXPECT_STREQ("Erster Text", lib.GetObject(0));
    EXPECT_STREQ("", lib.GetObject(1));
    EXPECT_STREQ("Dritter (Text) mit", lib.GetObject(2));

    // Entries the reader would take apart differently.
    const TCF_ENTRY refused[][1] = {
        {{TCF_ID_TEXT, nullptr, "Nummer #1"}},
        {{TCF_ID_TEXT, "Nr. #1", "Text"}},
        {{TCF_ID_TEXT, "a)b", "Text"}},
        {{TCF_ID_TEXT, "a{b", "Text"}},   // the text would start inside the label
    };
    for (const auto& entry : refused) {
        SCOPED_TRACE(entry[0].label ? entry[0].label : entry[0].text);
        EXPECT_EQ(-1, FCF_WriteTCF(path.c_str(), entry, 1));
    }
    const FCF_BLOCK empty[] = {{"x", 0}};
    EXPECT_EQ(-1, FCF_WriteBCF(dir.file("e.bcf").c_str(), empty, 1));
}

} // namespace
