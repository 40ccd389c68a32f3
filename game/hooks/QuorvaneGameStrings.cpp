// The game's built-in texts and string-table files: eight texts that no
// string table carries, in the region manager's current language, and the
// tables for the platform the device renders for; then the UI's hooks and
// fonts.
#include "game/hooks/QuorvaneGame.h"

#include "engine/root/MorvekEngine.h"
#include "input/MorvekInput.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/UI/KivraManager.h"
#include "JovTech/System/UI/RegionManager.h"
#include "game/ui/GameUIBindings.h"
#include "game/ui/UIHooksQV.h"

#include <string>
#include <vector>

namespace GameHooks {

namespace {

// A text per language, in the order German, French, Spanish, Italian and
// then every other language.
struct BuiltInText {
    const char* id;
    const wchar_t* text[5];
};

const wchar_t kContentMissingDe[] = L"Der Inhalt dieser Speicherdatei ist nicht verfügbar. Bitte benutze die richtige Disc oder "
                                    L"lade den Inhalt nochmals vom Xbox LIVE-Marktplatz herunter.";
const wchar_t kContentMissingFr[] = L"Le contenu pour ce jeu n'est pas disponible. Veuillez utiliser le bon disque ou "
                                    L"télécharger à nouveau le contenu sur le Marché Xbox LIVE.";
const wchar_t kContentMissingEs[] = L"El contenido de este juego guardado no está disponible.  Por favor utiliza el disco de "
                                    L"juego correcto o vuelve a cargar el contenido desde el Bazar Xbox LIVE.";
const wchar_t kContentMissingIt[] = L"Il contenuto di questi dati salvati non è disponibile.  Si prega di usare il disco di "
                                    L"gioco adatto o di riscaricare il contenuto dal Marketplace Xbox LIVE.";
const wchar_t kContentMissingEn[] = L"The content for this save game is not available.  Please use the correct game disc or "
                                    L"redownload the content from the Xbox Live Marketplace.";

const BuiltInText kBuiltInTexts[] = {
    {"ID_PATCH_POINT_DREADHULL_CENTER",
     {L"Richte den Dreadhull auf den Mittelpunkt des Bildschirms aus", L"Pointez  le Dreadhull vers le centre de l'écran",
      L"Apunte el Dreadhull asia el centro de la pantalla", L"Punta lo Dreadhull verso il centro dello schermo",
      L"Point the Dreadhull at the center of the screen"}},
    {"ID_PATCH_PULL_DOWN",
     {L"Drücke den linken und rechten Stick runter!", L"Orientez les sticks analogiques gauche et droit vers le bas !",
      L"¡Presiona el stick izquierdo y el derecho hacia abajo!", L"Muovi in giù la levetta sinistra e la levetta destra!",
      L"Pull down the left and right sticks!"}},
    {"ID_DUSK_DISC", {nullptr, nullptr, nullptr, nullptr, L"The Overtide Is Unavailable"}},
    {"ID_DUSK_DISC_DESC", {nullptr, nullptr, nullptr, nullptr, L"Insert the Dawn Disc to play The Overtide"}},
    {"ID_DAWN_SAVE",
     {L"Overtide Morgenröte speichern", L"Sauvegarder Overtide aube", L"Guardar Overtide alba", L"Overtide Salvataggio Alba",
      L"Overtide Dawn Save"}},
    {"ID_DAWN_SAVE_DESC", {nullptr, nullptr, nullptr, nullptr, L"Insert the Dawn Disc to load this game"}},
    {"MENU_INGAME_NODLCAVAILABLE_LOADFAILWARNING",
     {kContentMissingDe, kContentMissingFr, kContentMissingEs, kContentMissingIt, kContentMissingEn}},
    {"DLC_ERROR_CAMPAIGN_MISSING", {kContentMissingDe, kContentMissingFr, kContentMissingEs, kContentMissingIt, kContentMissingEn}},
};

constexpr int kOtherLanguage = 4;

// The column of the current language: German, French, Spanish and Italian
// have their own, every other language (English among them) the last.
int LanguageColumn(const char* language)
{
    const uint32_t crc = NameCrc(language);
    const char* const own[] = {"de", "fr", "es", "it"};
    for (int i = 0; i < 4; ++i)
        if (crc == NameCrc(own[i]))
            return i;
    return kOtherLanguage;
}

const char* PlatformStringTable()
{
    const int kind = Morvek::gpMorvekGfx ? Morvek::gpMorvekGfx->platformKind : 1;
    switch (kind) {
    case 2: return "Plenk/Assets/UI/GlobalText360.utf16";
    case 3: return "Plenk/Assets/UI/GlobalTextPS3.utf16";
    default: break;
    }
    const bool keyboardAndMouse = gpMorvekEngine && gpMorvekEngine->input && gpMorvekEngine->input->IsUsingKeyboardAndMouse();
    return keyboardAndMouse ? "Plenk/Assets/UI/GlobalTextWin_KBAndMouse.utf16" : "Plenk/Assets/UI/GlobalTextWin.utf16";
}

// The fonts the UI registers, in the order it registers them.
const char* const kUIFonts[] = {"Eurostile_LT_Std12", "Eurostile_LT_Std14", "Eurostile_LT_Std16", "Eurostile_LT_Std_Bold16",
                                "Korataki18",         "Korataki28",         "Arial20"};

// The three fonts that carry the keyboard and mouse glyphs.
const char* const kKeyboardGlyphFonts[] = {"Arial20", "Eurostile_LT_Std14", "Eurostile_LT_Std_Bold16"};

// A font family and the sizes it comes in.
struct FontFamily {
    const char* name;
    std::vector<int> sizes;
};

// The Russian set: every family in every size the translated menus use.
const FontFamily kRussianFonts[] = {
    {"Arial", {20}},
    {"Eurostile_LT_Std", {12, 14, 16, 17, 18, 19, 24}},
    {"Eurostile_LT_Std_Bold", {10, 12, 14, 16, 17, 18, 24}},
    {"Eurostile_LT_Std_Ext_Two", {10, 12, 14, 16, 18, 24}},
    {"Eurostile_LT_Std_Ext_Two_Bold", {18, 19, 28}},
    {"Korataki", {18, 28}},
    {"Tahoma", {16, 17, 22}},
};

// The Polish set has no small bold sizes, and its bold family comes later.
const FontFamily kPolishFonts[] = {
    {"Arial", {20}},
    {"Eurostile_LT_Std", {12, 14, 16, 17, 18, 19, 24}},
    {"Eurostile_LT_Std_Ext_Two", {10, 12, 14, 16, 18, 24}},
    {"Eurostile_LT_Std_Ext_Two_Bold", {18, 19, 28}},
    {"Eurostile_LT_Std_Bold", {14, 16, 17, 18, 24}},
    {"Korataki", {18, 28}},
    {"Tahoma", {16, 17, 22}},
};

// A language's glyph tables and textures, each font's table then its texture.
template <size_t N>
void AddLanguageFonts(std::vector<std::string>& out, const char* language, const FontFamily (&families)[N])
{
    const std::string folder = std::string("Plenk/Assets/Kivra/fonts/") + language + "/" + language + "_";
    for (const FontFamily& family : families)
        for (const int size : family.sizes) {
            const std::string file = folder + family.name + std::to_string(size);
            out.push_back(file + ".a2f");
            out.push_back(file + ".dds");
        }
}

// A language's keyboard and mouse fonts in the platform folder.
void AddLanguageKeyboardFonts(std::vector<std::string>& out, const std::string& language)
{
    const std::string folder = "Plenk/Assets/Kivra/fonts/PCDX/" + language + "_";
    for (const char* file : {"Arial20.a2f", "Arial20.dds", "Arial20_KBAndMouse.dds", "Eurostile_LT_Std14.a2f",
                             "Eurostile_LT_Std14_KBAndMouse.dds", "Eurostile_LT_Std_Bold16.a2f",
                             "Eurostile_LT_Std_Bold16_KBAndMouse.dds"})
        out.push_back(folder + file);
}

} // namespace

std::vector<std::string> GameFontFiles()
{
    std::vector<std::string> files;
    for (const char* suffix : {"", "_fr", "_it", "_de", "_es"})
        for (const char* font : kKeyboardGlyphFonts)
            files.push_back(std::string("Shared/Assets/Kivra/fonts/PCDX/") + font + "_KBAndMouse" + suffix + ".dds");
    for (const char* file : {"Shared/Assets/Kivra/fonts/pl/pl_Tahoma14.a2f", "Shared/Assets/Kivra/fonts/pl/pl_Tahoma14.dds",
                             "Shared/Assets/Kivra/fonts/ru/ru_Tahoma14.a2f", "Shared/Assets/Kivra/fonts/ru/ru_Tahoma14.dds"})
        files.push_back(file);
    AddLanguageFonts(files, "ru", kRussianFonts);
    AddLanguageKeyboardFonts(files, "ru");
    AddLanguageFonts(files, "pl", kPolishFonts);
    AddLanguageKeyboardFonts(files, "pl");
    return files;
}

// The texts and tables go to the region manager; the UI manager, when
// there is one, gets the game's hooks and fonts. The game's notices to the
// UI are bound either way: without a manager they show nothing.
void QuorvaneGame::RegisterGameStrings()
{
    if (Morvek::RegionManager* region = Morvek::gpRegionManager) {
        const int column = LanguageColumn(region->GetLanguage());
        for (const BuiltInText& entry : kBuiltInTexts) {
            const wchar_t* text = entry.text[column] ? entry.text[column] : entry.text[kOtherLanguage];
            region->AddString(entry.id, text);
        }
        region->AddStringTable(PlatformStringTable(), 1);
        region->AddStringTable("Plenk/Assets/UI/GlobalText.utf16", 1);
    }
    Morvek::BindGameUINotices();
    Morvek::KivraManager* ui = Morvek::gpKivraManager;
    if (!ui)
        return;
    ui->SetHooks(&Morvek::GameUIHooks());
    for (const char* font : kUIFonts)
        ui->RegisterFont(font);
    for (const std::string& file : GameFontFiles())
        AssetCatalog::PreloadAssetByName(file.c_str());
}

} // namespace GameHooks
