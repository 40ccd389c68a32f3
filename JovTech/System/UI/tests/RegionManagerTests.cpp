// The region manager's string tables, glyph tokens, language and pool.
#include "JovTech/System/UI/RegionManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/UI/tests/UITestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Morvek::RegionManager;

// A table as the asset loader hands it over: UTF-16LE with its byte-order
// mark, each 16-bit unit widened to 32 bits.
std::vector<uint8_t> WidenedTable(const std::u16string& text)
{
    std::vector<uint8_t> bytes;
    // Emits the low byte first, so u'A' (0x41) becomes the four bytes 41 00 00 00.
    const auto put = [&](uint32_t c) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(c >> (8 * i)));
    };
    // The mark is widened like any other unit, so each table starts with the bytes FF FE 00 00.
    put(0xFEFF);
    for (const char16_t c : text)
        put(uint32_t(c));
    return bytes;
}

std::wstring Text(const RegionManager& region, const char* id)
{
    const wchar_t* text = region.LookupString(NameCrc(id), nullptr);
    return text ? std::wstring(text) : std::wstring(L"<none>");
}

// GoogleTest builds a new fixture for each test, so strings and tables never carry over between
// tests. Loops inside one test have to reset the region member themselves.
class RegionTableTest : public UITest::CatalogFixture {
protected:
    void FileTable(const char* name, const std::u16string& text)
    {
        File(name, WidenedTable(text), 0, ASSET_TYPE_UNICODETEXT);
    }
    RegionManager region;
};

TEST_F(RegionTableTest, RowsBecomeStringsOfTheLanguageColumn)
{
    // Each row loads one table and looks up one id. The header gives the column: with "fr" in
    // "LOCALE_BEGIN en fr de" the language is column 1, so HELLO yields "Bonjour". The field
    // languageAfter is what GetLanguage reports after the load, which can differ from the language
    // asked for: "it" falls back to "en", and "ja" ends as "jp".
    const struct {
        const char* name;
        const char* language;
        std::u16string table;
        const char* id;
        std::wstring expected;
        const char* languageAfter;
    } cases[] = {
        {"column of the language", "fr", u"LOCALE_BEGIN\ten\tfr\tde\r\nHELLO\tHello\tBonjour\tHallo\r\n", "HELLO",
         L"Bonjour", "fr"},
        {"rows before the header skipped", "de", u"comment\tx\r\nLOCALE_BEGIN\ten\tfr\tde\r\nHELLO\tHi\tSalut\tHallo\r\n",
         "HELLO", L"Hallo", "de"},
        {"header without the language: English, column 0", "it", u"LOCALE_BEGIN\ten\tfr\r\nHELLO\tHello\tBonjour\r\n",
         "HELLO", L"Hello", "en"},
        {"short row: ## and column 0", "de", u"LOCALE_BEGIN\ten\tfr\tde\r\nHELLO\tHello\tBonjour\r\n", "HELLO",
         L"##Hello", "de"},
        {"an id-only row ends the table", "en", u"LOCALE_BEGIN\ten\r\nONLY\r\nLATER\tLater\r\n", "LATER", L"<none>", "en"},
        {"an empty line ends the table", "en", u"LOCALE_BEGIN\ten\r\n\r\nLATER\tLater\r\n", "LATER", L"<none>", "en"},
        {"LOCALE_END ends the table", "en", u"LOCALE_BEGIN\ten\r\nLOCALE_END\r\nLATER\tLater\r\n", "LATER", L"<none>",
         "en"},
        {"glyph token", "en", u"LOCALE_BEGIN\ten\r\nGO\tPress $(CROSS) now\r\n", "GO", L"Press \x80 now", "en"},
        {"unknown token removed", "en", u"LOCALE_BEGIN\ten\r\nGO\ta$(NOPE)b$(B)\r\n", "GO", L"ab\x81", "en"},
        {"unclosed token kept with the rest", "en", u"LOCALE_BEGIN\ten\r\nGO\t$(X) $(CROSS rest\r\n", "GO",
         L"\x82 $(CROSS rest", "en"},
        {"doubled quote kept as one", "en", u"LOCALE_BEGIN\ten\r\nQ\t\"He said \"\"hi\"\"\"\r\n", "Q", L"He said \"hi\"",
         "en"},
        {"opening quote without a closing one stays", "en", u"LOCALE_BEGIN\ten\r\nQ\t\"open\r\n", "Q", L"\"open", "en"},
        {"platform ja reads the jp column", "ja", u"LOCALE_BEGIN\ten\tjp\r\nHELLO\tHello\t\u3053\u3093\r\n", "HELLO",
         L"\u3053\u3093", "jp"},
        {"last row without a line end", "en", u"LOCALE_BEGIN\ten\r\nHELLO\tHello", "HELLO", L"Hello", "en"},
    };
    // Gives every row a table name of its own (Case0, Case1 and so on), so no row can read the
    // text filed for another.
    int number = 0;
    for (const auto& c : cases) {
        // Many rows reuse the ids HELLO, LATER and GO. Starting from a new manager keeps a string
        // of the row before from satisfying this one.
        region = RegionManager();
        // The language must be set before the load, because the load picks the column from it.
        region.SetLanguage(c.language, true);
        const std::string name = "Plenk/Assets/UI/Case" + std::to_string(number++) + ".utf16";
        FileTable(name.c_str(), c.table);
        region.AddStringTable(name.c_str(), 1);
        // The load succeeds even in the rows whose table ends early or lacks the language; only
        // the lookup or the reported language shows the difference.
        EXPECT_TRUE(region.LoadStringTables(true)) << c.name;
        EXPECT_EQ(Text(region, c.id), c.expected) << c.name;
        EXPECT_STREQ(region.GetLanguage(), c.languageAfter) << c.name;
        EXPECT_FALSE(region.TablesDirty()) << c.name;
    }
}

TEST_F(RegionTableTest, CrlfAndLfTablesReadTheSame)
{
    // Row C has only the English column, so with "fr" it also checks that a short row gets its ##
    // mark under both line endings.
    const std::u16string crlf = u"LOCALE_BEGIN\ten\tfr\r\nA\tOne\tUn\r\nB\tTwo\tDeux\r\nC\tThree\r\n";
    // Deriving the second table by dropping each \r guarantees that the two differ in nothing but
    // their line ends.
    std::u16string lf;
    for (const char16_t c : crlf)
        if (c != u'\r')
            lf.push_back(c);
    // The elements of a braced list must share one type. &lf is a pointer to a non-const string,
    // so the cast adds the const that &crlf already has.
    for (const std::u16string* table : {&crlf, static_cast<const std::u16string*>(&lf)}) {
        region = RegionManager();
        region.SetLanguage("fr", true);
        const char* name = table == &crlf ? "Plenk/Assets/UI/Crlf.utf16" : "Plenk/Assets/UI/Lf.utf16";
        FileTable(name, *table);
        region.AddStringTable(name, 1);
        ASSERT_TRUE(region.LoadStringTables(true));
        EXPECT_EQ(Text(region, "A"), L"Un");
        EXPECT_EQ(Text(region, "B"), L"Deux");
        EXPECT_EQ(Text(region, "C"), L"##Three");
    }
}

TEST_F(RegionTableTest, LevelTablesWinOverGlobalOnesAndCodeStringsWinOverAll)
{
    // X is in both tables and BUILT in the global table and in code, so each lookup has two
    // candidates and shows which one wins.
    FileTable("Plenk/Assets/UI/Global.utf16", u"LOCALE_BEGIN\ten\r\nX\tglobal\r\nBUILT\ttable\r\n");
    FileTable("Plenk/Levels/Level.utf16", u"LOCALE_BEGIN\ten\r\nX\tlevel\r\n");
    // Adding the tables in both orders shows that the second argument decides, not the order: X
    // from the table added with 0 beats X from the one added with 1.
    for (const bool levelFirst : {false, true}) {
        region = RegionManager();
        ASSERT_TRUE(region.AddString("BUILT", L"code"));
        if (levelFirst)
            region.AddStringTable("Plenk/Levels/Level.utf16", 0);
        region.AddStringTable("Plenk/Assets/UI/Global.utf16", 1);
        if (!levelFirst)
            region.AddStringTable("Plenk/Levels/Level.utf16", 0);
        ASSERT_TRUE(region.LoadStringTables(true));
        EXPECT_EQ(Text(region, "X"), L"level") << levelFirst;
        EXPECT_EQ(Text(region, "BUILT"), L"code") << levelFirst;
        // A load empties the list of tables waiting to be read.
        EXPECT_TRUE(region.GetStringTables().empty());
    }
}

class CountingDependency : public RegionManager::StringDependency {
public:
    void OnStringLookupsChanged() override { ++told; }
    int told = 0;
};

TEST_F(RegionTableTest, AFailingTableFailsTheLoadButTheOthersStillLoad)
{
    FileTable("Plenk/Assets/UI/Good.utf16", u"LOCALE_BEGIN\ten\r\nGOOD\tyes\r\n");
    // This table has no LOCALE_BEGIN row, and Missing.utf16 is never filed. Good.utf16 is added
    // after both, so GOOD is found only if the load carries on past a failure.
    FileTable("Plenk/Assets/UI/NoHeader.utf16", u"JUST\tA\r\nROW\tB\r\n");
    CountingDependency dependency;
    region.AddStringDependency(&dependency);
    region.AddStringTable("Plenk/Assets/UI/Missing.utf16", 1);
    region.AddStringTable("Plenk/Assets/UI/NoHeader.utf16", 1);
    region.AddStringTable("Plenk/Assets/UI/Good.utf16", 1);
    EXPECT_FALSE(region.LoadStringTables(true));
    EXPECT_EQ(Text(region, "GOOD"), L"yes");
    // Three tables make one notification, and it is sent although the load returned false.
    EXPECT_EQ(dependency.told, 1);
    // Without force and with nothing new, a load does nothing and tells nobody.
    EXPECT_TRUE(region.LoadStringTables(false));
    // With nothing changed since the load, this call leaves the count at 1. After the language
    // change below, the same call brings it to 2.
    region.InitPostWorldLoad();
    EXPECT_EQ(dependency.told, 1);
    region.SetLanguage("de", true);
    region.InitPostWorldLoad();
    EXPECT_EQ(dependency.told, 2);
}

// A holder of a looked-up pointer re-fetches when told; the old block is gone.
class RefetchingHolder : public RegionManager::StringDependency {
public:
    // The members are initialised before the constructor body runs, so the first fetch can already
    // use region, and told is 1 once the holder is built.
    explicit RefetchingHolder(const RegionManager& r) : region(r) { OnStringLookupsChanged(); }
    void OnStringLookupsChanged() override
    {
        ++told;
        text = region.LookupString(NameCrc("KEPT"), nullptr);
    }
    const RegionManager& region;
    const wchar_t* text = nullptr;
    int told = 0;
};

TEST(RegionPool, AddingStringsThatMoveThePoolTellsTheHoldersToFetchAgain)
{
    RegionManager region;
    // KEPT has to exist before the holder is built, because the holder's constructor looks it up.
    ASSERT_TRUE(region.AddString("KEPT", L"kept text"));
    RefetchingHolder holder(region);
    region.AddStringDependency(&holder);
    // Twenty strings of 1000 characters make 20000 characters even without terminators, which is
    // the lower bound checked for the pool.
    const std::wstring block(1000, L'x');
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(region.AddString(("BULK" + std::to_string(i)).c_str(), block.c_str()));
    EXPECT_GE(region.PoolSize(), 20000u);
    // One call came from the holder's own constructor, so 2 means at least one notification during
    // the adds. How often the pool moves is left open.
    EXPECT_GE(holder.told, 2);
    ASSERT_NE(holder.text, nullptr);
    EXPECT_EQ(std::wstring(holder.text), L"kept text");  // read through the re-fetched pointer
    // Adding an id that exists is refused, and the first text stays.
    EXPECT_FALSE(region.AddString("KEPT", L"other"));
    EXPECT_EQ(std::wstring(region.GetString(NameCrc("KEPT"))), L"kept text");
    // The holder is destroyed before the region, which was declared first, so its pointer is taken
    // back while it is still valid.
    region.RemoveStringDependency(&holder);
}

TEST(RegionLanguage, PathsAndNames)
{
    RegionManager region;
    // The token $(_L) turns into an underscore and the language code, or into nothing when plain
    // is set and for "en" and "kr".
    const struct {
        const char* language;
        bool plain;
        const char* expected;
    } cases[] = {{"pl", false, "FMV\\intro_pl.wmv"}, {"fr", false, "FMV\\intro_fr.wmv"}, {"fr", true, "FMV\\intro.wmv"},
                 {"en", false, "FMV\\intro.wmv"},    {"kr", false, "FMV\\intro.wmv"}};
    for (const auto& c : cases) {
        region.SetLanguage(c.language);
        char out[RegionManager::kPathSize];
        // The return value is the length without the terminator: "FMV\intro_pl.wmv" gives 16.
        EXPECT_EQ(region.LocalizePath(out, "FMV\\intro$(_L).wmv", c.plain), int(std::strlen(c.expected)));
        EXPECT_STREQ(out, c.expected) << c.language;
    }
    region.SetLanguage(nullptr);
    EXPECT_TRUE(region.IsDefaultLanguage());
    // A code of 16 letters is cut to its first ten, and an unknown code is still taken as a
    // language.
    region.SetLanguage("abcdefghijklmnop");
    EXPECT_STREQ(region.GetLanguage(), "abcdefghij");
    EXPECT_FALSE(region.IsDefaultLanguage());
    EXPECT_EQ(RegionManager::GetLanguageCount(), 12);
    EXPECT_STREQ(RegionManager::GetLanguageTable()[11].code, "ru");
    EXPECT_STREQ(RegionManager::LanguageName("CHT"), "Chinese (traditional)");
    EXPECT_EQ(RegionManager::LanguageName("ja"), nullptr);
}

TEST(RegionLanguage, UppercaseCoversLatinAndCyrillic)
{
    // The pairs sit where a simple offset fails. 0xE9 drops by 0x20 but 0xF7, the division sign,
    // stays; 0xFF leaves its block for 0x178. 0x101 goes from odd to even while 0x13A goes from
    // even to odd, and 0x1C6 drops by two. Cyrillic drops by 0x20 at 0x430 and by 0x50 at 0x451.
    // Greek 0x3B1 stays, and so does 0x80, the character that the table test gets for $(CROSS).
    const struct {
        wchar_t in, out;
    } cases[] = {{L'a', L'A'}, {L'1', L'1'}, {0xE9, 0xC9}, {0xF7, 0xF7}, {0xFF, 0x178}, {0x101, 0x100},
                 {0x13A, 0x139}, {0x17E, 0x17D}, {0x131, 0x131}, {0x1A1, 0x1A0}, {0x1C6, 0x1C4}, {0x430, 0x410},
                 {0x451, 0x401}, {0x3B1, 0x3B1}, {0x80, 0x80}};
    for (const auto& c : cases)
        EXPECT_EQ(int(RegionManager::WideToUpper(c.in)), int(c.out)) << int(c.in);
    // Room for four holds three letters and the terminator, and the returned pointer is at that
    // terminator.
    wchar_t out[4];
    const wchar_t* end = RegionManager::WideCopyUpper(out, 4, L"abcdef");
    EXPECT_EQ(std::wstring(out), L"ABC");
    EXPECT_EQ(end, out + 3);
}

} // namespace
