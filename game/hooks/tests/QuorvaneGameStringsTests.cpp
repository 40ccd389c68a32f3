// The game's built-in texts in each language, the first text of an id
// kept, the string tables chosen for the platform and the input, and the
// UI's hooks, fonts and font files when there is a UI manager.
#include "game/hooks/QuorvaneGame.h"

#include "engine/root/MorvekEngine.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "input/MorvekInput.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/UI/KivraManager.h"
#include "JovTech/System/UI/KivraRender.h"
#include "JovTech/System/UI/RegionManager.h"
#include "JovTech/System/UI/UIHooks.h"
#include "game/ui/UIHooksQV.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Morvek::RegionManager;

// RegisterGameStrings works through global pointers. The fixture aims the region pointer at its
// own member, and TearDown clears all three pointers because they may refer to members or locals
// of a test that has ended.
class GameStringsTest : public ::testing::Test {
protected:
    void SetUp() override { Morvek::gpRegionManager = &region; }
    void TearDown() override
    {
        Morvek::gpRegionManager = nullptr;
        Morvek::gpMorvekGfx = nullptr;
        gpMorvekEngine = nullptr;
    }
    std::wstring Text(const char* id) const
    {
        const wchar_t* text = region.GetString(NameCrc(id));
        // A missing id becomes a visible marker, since building a wstring from a null pointer is
        // undefined.
        return text ? text : L"(none)";
    }
    // Returns the table names in the order they were added, which callers compare, and checks on
    // the way that each table is of kind 1.
    std::vector<std::string> Tables() const
    {
        std::vector<std::string> names;
        for (const RegionManager::StringTable& t : region.GetStringTables()) {
            EXPECT_EQ(t.kind, 1) << t.assetName;
            names.push_back(t.assetName);
        }
        return names;
    }
    RegionManager region;
    GameHooks::QuorvaneGame game;
};

TEST_F(GameStringsTest, EachLanguageGetsItsOwnTextsAndEveryOtherOneEnglish)
{
    // German, French, Spanish and Italian have texts of their own. Russian and Polish have none
    // here and must fall back to the same English as "en".
    const struct Case {
        const char* language;
        const wchar_t* pullDown;
        const wchar_t* dawnSave;
    } cases[] = {
        {"de", L"Drücke den linken und rechten Stick runter!", L"Overtide Morgenröte speichern"},
        {"fr", L"Orientez les sticks analogiques gauche et droit vers le bas !", L"Sauvegarder Overtide aube"},
        {"es", L"¡Presiona el stick izquierdo y el derecho hacia abajo!", L"Guardar Overtide alba"},
        {"it", L"Muovi in giù la levetta sinistra e la levetta destra!", L"Overtide Salvataggio Alba"},
        {"ru", L"Pull down the left and right sticks!", L"Overtide Dawn Save"},
        {"pl", L"Pull down the left and right sticks!", L"Overtide Dawn Save"},
        {"en", L"Pull down the left and right sticks!", L"Overtide Dawn Save"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // A new manager is needed for each language because the first text of an id is kept:
        // without it the German texts would survive into the French case. Assigning over the
        // member keeps its address, so the global pointer stays valid.
        region = RegionManager();
        // Set before the strings are registered, since the language is consulted while they are
        // being added.
        region.SetLanguage(c.language);
        game.RegisterGameStrings();
        EXPECT_EQ(Text("ID_PATCH_PULL_DOWN"), c.pullDown);
        EXPECT_EQ(Text("ID_DAWN_SAVE"), c.dawnSave);
        EXPECT_EQ(Text("ID_DUSK_DISC"), L"The Overtide Is Unavailable");   // one text for all
        EXPECT_EQ(Text("ID_DAWN_SAVE_DESC"), L"Insert the Dawn Disc to load this game");
        EXPECT_EQ(Text("MENU_INGAME_NODLCAVAILABLE_LOADFAILWARNING"), Text("DLC_ERROR_CAMPAIGN_MISSING"));
    }
    // The region still holds the last case of the loop, English.
    EXPECT_EQ(Text("ID_PATCH_POINT_DREADHULL_CENTER"), L"Point the Dreadhull at the center of the screen");
    region = RegionManager();
    region.SetLanguage("fr");
    game.RegisterGameStrings();
    EXPECT_EQ(Text("ID_PATCH_POINT_DREADHULL_CENTER"), L"Pointez  le Dreadhull vers le centre de l'écran");   // its double blank kept
}

TEST_F(GameStringsTest, AnIdAddedTwiceKeepsItsFirstText)
{
    // Added ahead of the game's own texts, so the hook meets an id that is already taken and must
    // leave it as it is. AddString answers true for a new id and false for a taken one.
    EXPECT_TRUE(region.AddString("ID_DAWN_SAVE", L"Kept"));
    game.RegisterGameStrings();
    EXPECT_EQ(Text("ID_DAWN_SAVE"), L"Kept");
    EXPECT_FALSE(region.AddString("id_dawn_save", L"Later"));   // the same name CRC
    EXPECT_EQ(Text("ID_DAWN_SAVE"), L"Kept");
}

TEST_F(GameStringsTest, ThePlatformTableFollowsThePlatformKindAndTheKeyboardAndMouse)
{
    Morvek::MorvekGfx gfx;
    MorvekEngine engine;
    MorvekInput input;
    engine.input = &input;   // keyboard and mouse, as the desktop starts
    Morvek::gpMorvekGfx = &gfx;
    // Kinds 2 and 3 are run with the keyboard and mouse active as well, which shows that those
    // platforms' tables win over the input. Kind 1 with the input gets the keyboard and mouse
    // table, and kind 0 without an engine gets the plain Windows one.
    const struct Case {
        int kind;
        bool withInput;
        const char* table;
    } cases[] = {
        {2, true, "Plenk/Assets/UI/GlobalText360.utf16"},
        {3, true, "Plenk/Assets/UI/GlobalTextPS3.utf16"},
        {1, true, "Plenk/Assets/UI/GlobalTextWin_KBAndMouse.utf16"},
        {0, false, "Plenk/Assets/UI/GlobalTextWin.utf16"},
    };
    for (const Case& c : cases) {
        region = RegionManager();
        gfx.platformKind = c.kind;
        // The null case also shows that the hook copes with having no engine to ask for the input.
        gpMorvekEngine = c.withInput ? &engine : nullptr;
        game.RegisterGameStrings();
        // The order is part of the check: the platform's table comes first and the common one
        // second.
        EXPECT_EQ(Tables(), (std::vector<std::string>{c.table, "Plenk/Assets/UI/GlobalText.utf16"})) << c.kind;
    }
    // The input was declared after the engine and so is destroyed before it. Detaching it keeps
    // the engine from ending with a pointer to a dead object.
    engine.input = nullptr;
}

TEST_F(GameStringsTest, WithoutARegionManagerNothingIsAdded)
{
    // Only the global pointer is cleared. The member region still exists, so the test can look
    // into it and see that it stayed empty.
    Morvek::gpRegionManager = nullptr;
    game.RegisterGameStrings();
    EXPECT_TRUE(region.GetStringTables().empty());
    EXPECT_EQ(region.GetString(NameCrc("ID_DAWN_SAVE")), nullptr);
}

// A UI manager that keeps the fonts it is asked to register, with the
// language in force at each request.
class RecordingUIManager : public Morvek::KivraManager {
public:
    // Replaces the base behaviour without calling it, so no font is really loaded. With French in
    // force, Arial20 is noted as "Arial20/fr"; without a region manager the bare name is noted.
    void RegisterFont(const char* name) override
    {
        const Morvek::RegionManager* region = Morvek::gpRegionManager;
        fonts.push_back(std::string(name) + (region ? std::string("/") + region->GetLanguage() : ""));
    }
    std::vector<std::string> fonts;
};

// Hooks that note when the manager starts and stops them.
class NotingHooks : public Morvek::UIHooks {
public:
    void Init() override { calls.push_back("init"); }
    void Shutdown() override { calls.push_back("shutdown"); }
    std::vector<std::string> calls;
};

TEST(UIManagerHooks, SettingHooksShutsTheOldOnesDownStartsTheNewOnesAndAnswersThePreviousOnes)
{
    Morvek::KivraManager ui;
    EXPECT_EQ(&ui.GetHooks(), &Morvek::DefaultUIHooks());
    // Both are declared after the manager and are destroyed before it. Going back to the default
    // hooks at the end therefore also keeps the manager from ending with a pointer to one of them.
    NotingHooks first, second;
    EXPECT_EQ(ui.SetHooks(&first), nullptr);   // the default hooks are not handed out
    EXPECT_EQ(first.calls, (std::vector<std::string>{"init"}));
    EXPECT_EQ(ui.SetHooks(&second), &first);
    // The replaced hooks get exactly one shutdown, and are not started again.
    EXPECT_EQ(first.calls, (std::vector<std::string>{"init", "shutdown"}));
    EXPECT_EQ(second.calls, (std::vector<std::string>{"init"}));
    EXPECT_EQ(ui.SetHooks(nullptr), &second);   // null brings the default hooks back
    EXPECT_EQ(&ui.GetHooks(), &Morvek::DefaultUIHooks());
    EXPECT_EQ(second.calls, (std::vector<std::string>{"init", "shutdown"}));
}

TEST(GameFontFiles, TheUIsFontFilesComeInTheirOrderFromTheKeyboardGlyphsToThePolishPlatformFonts)
{
    const std::vector<std::string> files = GameHooks::GameFontFiles();
    // Fatal, since the rows below index the list up to 144, its last entry.
    ASSERT_EQ(files.size(), 145u);
    // Most rows sit where the folder, language or font family changes, so a file added or dropped
    // in one block shifts the rows after it and shows where. Where both are checked, a font's .a2f
    // table comes right before its .dds texture, as at 19 and 20. The blocks at 77 to 83 and 138
    // to 144 have seven files each.
    const struct Row {
        size_t index;
        const char* name;
    } rows[] = {
        {0, "Shared/Assets/Kivra/fonts/PCDX/Arial20_KBAndMouse.dds"},
        {3, "Shared/Assets/Kivra/fonts/PCDX/Arial20_KBAndMouse_fr.dds"},
        {14, "Shared/Assets/Kivra/fonts/PCDX/Eurostile_LT_Std_Bold16_KBAndMouse_es.dds"},
        {15, "Shared/Assets/Kivra/fonts/pl/pl_Tahoma14.a2f"},
        {18, "Shared/Assets/Kivra/fonts/ru/ru_Tahoma14.dds"},
        {19, "Plenk/Assets/Kivra/fonts/ru/ru_Arial20.a2f"},
        {20, "Plenk/Assets/Kivra/fonts/ru/ru_Arial20.dds"},
        {35, "Plenk/Assets/Kivra/fonts/ru/ru_Eurostile_LT_Std_Bold10.a2f"},
        {76, "Plenk/Assets/Kivra/fonts/ru/ru_Tahoma22.dds"},
        {77, "Plenk/Assets/Kivra/fonts/PCDX/ru_Arial20.a2f"},
        {83, "Plenk/Assets/Kivra/fonts/PCDX/ru_Eurostile_LT_Std_Bold16_KBAndMouse.dds"},
        {84, "Plenk/Assets/Kivra/fonts/pl/pl_Arial20.a2f"},
        {100, "Plenk/Assets/Kivra/fonts/pl/pl_Eurostile_LT_Std_Ext_Two10.a2f"},   // no small bold sizes in Polish
        {119, "Plenk/Assets/Kivra/fonts/pl/pl_Eurostile_LT_Std_Bold14.dds"},
        {137, "Plenk/Assets/Kivra/fonts/pl/pl_Tahoma22.dds"},
        {138, "Plenk/Assets/Kivra/fonts/PCDX/pl_Arial20.a2f"},
        {144, "Plenk/Assets/Kivra/fonts/PCDX/pl_Eurostile_LT_Std_Bold16_KBAndMouse.dds"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(files[row.index], row.name) << row.index;
}

// The plug-in installs the game's hooks, registers its seven fonts and
// preloads the font files the catalog has.
class GameUIStartTest : public WorldTest::WorldFixture {
protected:
    // The hooks are taken out while the manager is still alive, since the fixture's members are
    // destroyed only after TearDown. The global pointers go next, so the base fixture does not
    // tear down with them still set.
    void TearDown() override
    {
        ui.SetHooks(nullptr);
        Morvek::gpKivraManager = nullptr;
        Morvek::gpRegionManager = nullptr;
        WorldFixture::TearDown();
    }
    static bool Preloaded(const char* path)
    {
        // Looks the path up as a UI font, so the same path under another asset type would not
        // count.
        const AssetCatalogItem* item = AssetCatalog::FindItem(Key(path), ASSET_TYPE_KIVRAFONT);
        return item && (item->mFlags & kAssetItemHasHadData) != 0;
    }
    RecordingUIManager ui;
    Morvek::RegionManager region;
    GameHooks::QuorvaneGame game;
};

TEST_F(GameUIStartTest, WithAUIManagerTheGamesHooksAndFontsAreInstalledAndItsFontFilesPreloaded)
{
    // The third file lies in the same folder as the first but has a size the game does not list.
    // It shows that preloading goes by the list of names and does not take in a whole folder.
    const char kFirstTable[] = "Plenk/Assets/Kivra/fonts/ru/ru_Arial20.a2f";
    const char kLastTable[] = "Plenk/Assets/Kivra/fonts/PCDX/pl_Eurostile_LT_Std_Bold16.a2f";
    const char kOther[] = "Plenk/Assets/Kivra/fonts/ru/ru_Arial21.a2f";
    OpenRoom({{kFirstTable, "glyphs"}, {kLastTable, "glyphs"}, {kOther, "glyphs"}});
    region.SetLanguage("fr");
    Morvek::gpRegionManager = &region;
    Morvek::gpKivraManager = &ui;
    game.RegisterGameStrings();

    EXPECT_NE(region.GetString(NameCrc("ID_DAWN_SAVE")), nullptr);   // the texts still come first
    EXPECT_EQ(&ui.GetHooks(), &Morvek::GameUIHooks());
    EXPECT_STREQ(ui.GetHooks().GetFontPath(), "Plenk/Assets/Kivra/Fonts");
    EXPECT_STREQ(ui.GetHooks().GetPresentationExportRoot(), "Plenk\\Assets\\Kivra\\export\\");
    // Each font is asked for once, with French in force throughout. The hook itself does not
    // change the language; going through the languages is left to the manager's RegisterFont,
    // which the recording one replaces.
    EXPECT_EQ(ui.fonts, (std::vector<std::string>{"Eurostile_LT_Std12/fr", "Eurostile_LT_Std14/fr", "Eurostile_LT_Std16/fr",
                                                  "Eurostile_LT_Std_Bold16/fr", "Korataki18/fr", "Korataki28/fr",
                                                  "Arial20/fr"}));
    EXPECT_TRUE(Preloaded(kFirstTable));
    EXPECT_TRUE(Preloaded(kLastTable));
    EXPECT_FALSE(Preloaded(kOther));   // not one of the game's fonts
}

// With the real UI manager each of the seven fonts is preloaded in every
// language the region manager knows, from the game's font folder, and the
// language in force comes back.
TEST_F(GameUIStartTest, TheRealManagerPreloadsEveryFontInEveryLanguage)
{
    // Covers both path forms: a language folder with a prefixed name, as in fr/fr_Arial20.a2f, and
    // the bare name without a language. The many other pairs of font and language are absent from
    // the pack and must not stop the rest.
    const char* const kFound[] = {
        "Plenk/Assets/Kivra/Fonts/PCDX/fr/fr_Arial20.a2f",     "Plenk/Assets/Kivra/Fonts/PCDX/jp/jp_Korataki18.a2f",
        "Plenk/Assets/Kivra/Fonts/PCDX/Eurostile_LT_Std12.a2f", "Plenk/Assets/Kivra/Fonts/PCDX/chs/chs_Korataki28.a2f",
    };
    const char kElsewhere[] = "Plenk/Assets/Kivra/Fonts/PCDX/fr/fr_Arial21.a2f";
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* table : kFound) {
        files.push_back({table, "glyphs"});
        std::string texture = table;
        // Swaps the four characters of the ending, so fr_Arial20.a2f gets fr_Arial20.dds beside
        // it.
        texture.replace(texture.size() - 4, 4, ".dds");
        files.push_back({texture, "texels"});
    }
    files.push_back({kElsewhere, "glyphs"});
    OpenRoom(files);
    // German is in force, yet none of the packed files is German. The French, Japanese and Chinese
    // ones can be preloaded only if the manager goes through the other languages too.
    region.SetLanguage("de");
    Morvek::gpRegionManager = &region;
    Morvek::KivraManager real;
    real.GetRenderAdapter()->GetFontManager().platformLanguage = "de";
    Morvek::gpKivraManager = &real;
    game.RegisterGameStrings();
    for (const char* table : kFound)
        EXPECT_TRUE(Preloaded(table)) << table;
    EXPECT_FALSE(Preloaded(kElsewhere));
    // Passes only if the manager put the language back after going through the others.
    EXPECT_STREQ(region.GetLanguage(), "de");
    real.SetHooks(nullptr);
    Morvek::gpKivraManager = nullptr;   // the manager ends with this test; the fixture's hooks shut down after it
}

TEST_F(GameUIStartTest, WithoutAUIManagerOnlyTheTextsAndTablesAreSet)
{
    const char kFirstTable[] = "Plenk/Assets/Kivra/fonts/ru/ru_Arial20.a2f";
    OpenRoom({{kFirstTable, "glyphs"}});
    // Only the region pointer is set. The fixture's own manager exists but is never installed, so
    // its hooks and font list must stay untouched.
    Morvek::gpRegionManager = &region;
    game.RegisterGameStrings();
    // The two are the platform's table and the common one; choosing them does not need a UI
    // manager.
    EXPECT_EQ(region.GetStringTables().size(), 2u);
    // The file is in the pack and on the game's list, so what keeps it from being preloaded is the
    // absent manager.
    EXPECT_FALSE(Preloaded(kFirstTable));
    EXPECT_EQ(&ui.GetHooks(), &Morvek::DefaultUIHooks());
    EXPECT_TRUE(ui.fonts.empty());
}

} // namespace
