// The UI's bitmap fonts: where they are looked for, how damaged glyph
// tables are refused, and how texts are measured and wrapped.
#include "JovTech/System/UI/KivraFont.h"

#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/UI/RegionManager.h"
#include "JovTech/System/UI/UIServices.h"
#include "JovTech/System/UI/tests/FontBytes.h"
#include "JovTech/System/UI/tests/UITestSupport.h"

#include <optional>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using UITest::FontBytes;
using Morvek::KivraFont;
using Morvek::KivraFontManager;
using Morvek::KivraTextLayout;

// Each test gets a catalog, a region manager and a font manager of its own. Font tables are filed
// into the catalog as bytes, then asked for by name, so lookup, checking and measuring run as one
// path. The region is also reachable through a global pointer, which is set only while a test
// runs.
class KivraFontTest : public UITest::CatalogFixture {
protected:
    void SetUp() override
    {
        CatalogFixture::SetUp();
        Morvek::ResetUIServices();
        Morvek::gpRegionManager = &region;
    }
    void TearDown() override
    {
        Morvek::gpRegionManager = nullptr;
        Morvek::ResetUIServices();
        fontsHolder.reset();   // its fonts unlock their catalog items, so before the catalog closes
        CatalogFixture::TearDown();
    }
    // Files the bytes where an English shared font is looked for, then loads it as not persistent.
    // Use a new name for each table: a name asked for again gives back the font already held. A
    // refused table still gives a font to look at, with asset key 0.
    KivraFont* FontOf(const std::vector<uint8_t>& bytes, const char* name = "Test12")
    {
        const std::string path = std::string(KivraFontManager::kSharedFontFolder) + "/PCDX/" + name + ".a2f";
        File(path, bytes, 0, ASSET_TYPE_KIVRAFONT);
        return fonts.GetFont(name, false);
    }
    std::pair<float, float> Measure(const KivraFont* font, const std::wstring& text, const KivraTextLayout& layout = {})
    {
        // Starting at -1 lets an output that was never written show up as a wrong size.
        float w = -1.0f, h = -1.0f;
        EXPECT_TRUE(fonts.MeasureText(font, &w, &h, text.c_str(), layout));
        return {w, h};
    }
    Morvek::RegionManager region;
    std::optional<KivraFontManager> fontsHolder{std::in_place};
    // Must stay declared after the holder: members are initialised in order, and this binds to the
    // manager inside it.
    KivraFontManager& fonts = *fontsHolder;
};

TEST_F(KivraFontTest, TextsMeasureByTheirGlyphsLinesAndWraps)
{
    KivraFont* font = FontOf(FontBytes().bytes);
    ASSERT_NE(font->assetKey, 0u);
    KivraTextLayout wrap;
    wrap.flags = KivraTextLayout::kUseBox | KivraTextLayout::kWordWrap;
    wrap.boxWidth = 9.0f;
    KivraTextLayout negative;
    negative.leading = -2.0f;
    KivraTextLayout tracked;
    tracked.tracking = 1.0f;
    // The literals with \x200 are split in two because a hex escape takes in every hex digit that
    // follows, and A is one.
    const struct {
        const char* name;
        std::wstring text;
        KivraTextLayout layout;
        float width, height;
    } cases[] = {
        {"two glyphs", L"AB", {}, 10.0f, 10.0f},
        {"tracking after every character", L"AB", tracked, 12.0f, 10.0f},
        {"empty", L"", {}, 0.0f, 0.0f},
        {"two lines", L"AB\nA", {}, 10.0f, 20.0f},
        {"a carriage return takes no room", L"A\rB", {}, 10.0f, 10.0f},
        {"a code past the table measures as a space", L"A\x200" L"A", {}, 10.0f, 10.0f},
        {"wrap at the space", L"AA AA", wrap, 8.0f, 20.0f},
        {"a code past the table breaks a wrap", L"AA\x200" L"AA", wrap, 8.0f, 20.0f},
        {"no space: never broken", std::wstring(100, L'A'), wrap, 400.0f, 10.0f},
        {"negative leading: more than the lines' sum", L"A\nA", negative, 4.0f, 18.0f},
    };
    for (const auto& c : cases) {
        const auto [w, h] = Measure(font, c.text, c.layout);
        EXPECT_FLOAT_EQ(w, c.width) << c.name;
        EXPECT_FLOAT_EQ(h, c.height) << c.name;
    }
    // Characters after the first 4095 are not counted: 5000 letters measure 4095 * 4 = 16380, and
    // the remap stops at the same number.
    const std::wstring longText(5000, L'A');
    EXPECT_FLOAT_EQ(Measure(font, longText).first, 4095 * 4.0f);
    wchar_t out[KivraFontManager::kRemapCapacity];
    EXPECT_EQ(KivraFontManager::RemapButtonGlyphs(longText.c_str(), out), 4095u);
}

TEST_F(KivraFontTest, AButtonPictureIsAThirdWiderOnAFourByThreeScreen)
{
    KivraFont* font = FontOf(FontBytes().bytes);
    // Static, so that the lambda can read it without a capture.
    static bool wide = true;
    Morvek::GetUIServices().screenSize = [](int* w, int* h, bool* widescreen) {
        *w = wide ? 1280 : 640;
        *h = wide ? 720 : 480;
        *widescreen = wide;
    };
    // A static keeps its last value if the test is repeated in one process, so it is set again
    // here.
    wide = true;
    const float widescreen = Measure(font, L"\x80").first;
    wide = false;
    // The same font is measured again without reloading, so the stretch is worked out at measuring
    // time: 4 * 1.3333334 is about 5.33.
    const float narrow = Measure(font, L"\x80").first;
    EXPECT_FLOAT_EQ(widescreen, 4.0f);
    EXPECT_FLOAT_EQ(narrow, 4.0f * 1.3333334f);
    EXPECT_FLOAT_EQ(Measure(font, L"A").first, 4.0f);   // letters keep their width
}

TEST_F(KivraFontTest, DamagedGlyphTablesLoadAsMissingFonts)
{
    // Each row overwrites one 32-bit header field: the character count at 52, its table's offset
    // at 56, the glyph count at 60, the records' offset at 64. The large values catch checks done
    // in 32 bits: 0xFFFFFFF8 plus a 16-byte table wraps to 8, which looks well inside the file.
    const struct {
        const char* name;
        size_t at;
        uint32_t value;
    } cases[] = {
        {"character table past the end", 56, 100000},
        {"glyph records past the end", 64, 100000},
        {"character count -1", 52, 0xFFFFFFFFu},
        {"character count 2^31", 52, 0x80000000u},
        {"glyph count -1", 60, 0xFFFFFFFFu},
        {"glyph count 2^31", 60, 0x80000000u},
        {"glyph count one past the records", 60, 5},
        {"table offset that wraps", 56, 0xFFFFFFF8u},
    };
    int n = 0;
    for (const auto& c : cases) {
        FontBytes damaged;
        damaged.Put(c.at, c.value);
        KivraFont* font = FontOf(damaged.bytes, ("Damaged" + std::to_string(n++)).c_str());
        EXPECT_EQ(font->assetKey, 0u) << c.name;
        float w = -1.0f, h = -1.0f;
        // Measuring a missing font fails but still sets the width to 0, so a caller that ignores
        // the result does not read its old value.
        EXPECT_FALSE(fonts.MeasureText(font, &w, &h, L"AB", {})) << c.name;
        EXPECT_EQ(w, 0.0f) << c.name;
    }
    // Shorter than its header.
    FontBytes whole;
    // 40 bytes end before the counts and offsets at 52 to 67, so these must not be read before the
    // size is checked.
    std::vector<uint8_t> cut(whole.bytes.begin(), whole.bytes.begin() + 40);
    EXPECT_EQ(FontOf(cut, "Short")->assetKey, 0u);
    // A glyph number past the records draws and measures as the space.
    FontBytes wrongGlyph;
    // One bad glyph number does not refuse the whole font. B falls back to the space's width, so
    // "AB" is 4 + 2 = 6 instead of 10.
    wrongGlyph.Character('B', 77);
    KivraFont* font = FontOf(wrongGlyph.bytes, "WrongGlyph");
    ASSERT_NE(font->assetKey, 0u);
    EXPECT_FLOAT_EQ(Measure(font, L"AB").first, 6.0f);
}

// Only path strings are compared; no font is loaded. Spaces become underscores, and languages
// other than English usually add a folder and a prefix. The keyboard changes only the default
// font, matched in either case, and there table and texture can differ: French shares the plain
// table but has its own texture.
TEST_F(KivraFontTest, FontFilesAreLookedForByLanguageAndInput)
{
    const struct {
        const char* name;
        const char* language;     // the region manager's
        const char* platform;     // the platform's
        bool keyboard;
        const char* font;
        const char* table;
        const char* texture;
    } cases[] = {
        {"English", "en", "en", false, "Big Font", "F/PCDX/Big_Font.a2f", "F/PCDX/Big_Font.dds"},
        {"French", "fr", "fr", false, "Big Font", "F/PCDX/fr/fr_Big_Font.a2f", "F/PCDX/fr/fr_Big_Font.dds"},
        {"Russian platform", "ru", "ru", false, "Tahoma14", "F/PCDX/ru/ru_Tahoma14_ru.a2f", "F/PCDX/ru/ru_Tahoma14.dds"},
        {"keyboard default font in French", "fr", "fr", true, "arial20", "F/PCDX/arial20.a2f",
         "F/PCDX/arial20_KBAndMouse_fr.dds"},
        {"keyboard default font in Polish", "pl", "pl", true, "Arial20", "F/PCDX/Arial20_pl.a2f",
         "F/PCDX/pl_Arial20_KBAndMouse.dds"},
        {"other font with the keyboard", "de", "de", true, "Korataki18", "F/PCDX/de/de_Korataki18.a2f",
         "F/PCDX/de/de_Korataki18.dds"},
    };
    static bool keyboard = false;
    Morvek::GetUIServices().isUsingKeyboardAndMouse = [] { return keyboard; };
    for (const auto& c : cases) {
        region.SetLanguage(c.language);
        fonts.platformLanguage = c.platform;
        keyboard = c.keyboard;
        const KivraFontManager::FontPaths paths = fonts.MakePaths(c.font, "F");
        EXPECT_EQ(paths.table, c.table) << c.name;
        EXPECT_EQ(paths.texture, c.texture) << c.name;
    }
    region.SetLanguage("fr");
    fonts.platformLanguage = "fr";
    keyboard = false;
    const KivraFontManager::FontPaths paths = fonts.MakePaths("Big Font", "F");
    // The plain table path leaves out the PCDX folder but keeps the language folder and prefix.
    EXPECT_EQ(paths.plainTable, "F/fr/fr_Big_Font.a2f");
}

TEST_F(KivraFontTest, AMissingFontFallsBackToTahomaAndTheLanguageComesBack)
{
    // The only font filed has no language in its path, so a French lookup can reach it only
    // through the English fallback.
    File(std::string(KivraFontManager::kSharedFontFolder) + "/PCDX/tahoma14.a2f", FontBytes().bytes, 0,
         ASSET_TYPE_KIVRAFONT);
    region.SetLanguage("fr");
    fonts.platformLanguage = "fr";
    KivraFont* font = fonts.GetFont("Nowhere10", false);
    EXPECT_NE(font->assetKey, 0u);   // English tahoma14, the last choice
    EXPECT_STREQ(region.GetLanguage(), "fr");
    // The fallback is kept under the name asked for, so a second request adds no second font.
    EXPECT_EQ(fonts.GetFont("Nowhere10", false), font);
    EXPECT_EQ(fonts.FontCount(false), 1u);
    // Asked for as persistent, it moves to the fonts kept for the program.
    KivraFont* kept = fonts.GetFont("Nowhere10", true);
    EXPECT_TRUE(kept->persistent);
    EXPECT_EQ(fonts.FontCount(false), 0u);
    EXPECT_EQ(fonts.FontCount(true), 1u);
    fonts.ReleasePresentationFonts();
    EXPECT_EQ(fonts.FontCount(true), 1u);
}

// Runs without the fixture, so it resets the services itself, before and after; otherwise its
// keyboard hook would stay set for later tests. The same code can give different pictures: 0xCCA3
// becomes 0x90 without the keyboard and 0x92 with it, while plain letters pass unchanged.
TEST(KivraButtonGlyphs, TheInputChoosesTheButtonPictures)
{
    Morvek::ResetUIServices();
    static bool keyboard = false;
    Morvek::GetUIServices().isUsingKeyboardAndMouse = [] { return keyboard; };
    const struct {
        bool keyboard;
        wchar_t in, out;
    } cases[] = {
        {false, 0xCCA3, 0x90}, {false, 0xCC99, 0xCC99}, {false, 0x86, 0x86},
        {true, 0xCC98, 0x8B},  {true, 0xCC99, 0x81},    {true, 0xCCA3, 0x92},
        {true, 0x86, 0x8C},    {true, 0x87, 0x8D},      {true, L'A', L'A'},
    };
    for (const auto& c : cases) {
        keyboard = c.keyboard;
        const wchar_t text[2] = {c.in, 0};
        wchar_t out[KivraFontManager::kRemapCapacity];
        // The count leaves out the terminating zero, so one character gives 1.
        ASSERT_EQ(KivraFontManager::RemapButtonGlyphs(text, out), 1u);
        EXPECT_EQ(int(out[0]), int(c.out)) << int(c.in) << " keyboard " << c.keyboard;
    }
    Morvek::ResetUIServices();
}

} // namespace
