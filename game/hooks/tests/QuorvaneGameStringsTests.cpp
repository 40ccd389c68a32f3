// The game's built-in texts in each language, the first text of an id
// kept, and the string tables chosen for the platform and the input.
#include "game/hooks/QuorvaneGame.h"

#include "engine/root/MorvekEngine.h"
#include "input/MorvekInput.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/UI/RegionManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Morvek::RegionManager;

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
        return text ? text : L"(none)";
    }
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
        region = RegionManager();
        region.SetLanguage(c.language);
        game.RegisterGameStrings();
        EXPECT_EQ(Text("ID_PATCH_PULL_DOWN"), c.pullDown);
        EXPECT_EQ(Text("ID_DAWN_SAVE"), c.dawnSave);
        EXPECT_EQ(Text("ID_DUSK_DISC"), L"The Overtide Is Unavailable");   // one text for all
        EXPECT_EQ(Text("ID_DAWN_SAVE_DESC"), L"Insert the Dawn Disc to load this game");
        EXPECT_EQ(Text("MENU_INGAME_NODLCAVAILABLE_LOADFAILWARNING"), Text("DLC_ERROR_CAMPAIGN_MISSING"));
    }
    EXPECT_EQ(Text("ID_PATCH_POINT_DREADHULL_CENTER"), L"Point the Dreadhull at the center of the screen");
    region = RegionManager();
    region.SetLanguage("fr");
    game.RegisterGameStrings();
    EXPECT_EQ(Text("ID_PATCH_POINT_DREADHULL_CENTER"), L"Pointez  le Dreadhull vers le centre de l'écran");   // its double blank kept
}

TEST_F(GameStringsTest, AnIdAddedTwiceKeepsItsFirstText)
{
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
        gpMorvekEngine = c.withInput ? &engine : nullptr;
        game.RegisterGameStrings();
        EXPECT_EQ(Tables(), (std::vector<std::string>{c.table, "Plenk/Assets/UI/GlobalText.utf16"})) << c.kind;
    }
    engine.input = nullptr;
}

TEST_F(GameStringsTest, WithoutARegionManagerNothingIsAdded)
{
    Morvek::gpRegionManager = nullptr;
    game.RegisterGameStrings();
    EXPECT_TRUE(region.GetStringTables().empty());
    EXPECT_EQ(region.GetString(NameCrc("ID_DAWN_SAVE")), nullptr);
}

} // namespace
