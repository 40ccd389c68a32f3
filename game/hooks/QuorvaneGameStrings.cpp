// The game's built-in texts and string-table files: eight texts that no
// string table carries, in the region manager's current language, and the
// tables for the platform the device renders for.
#include "game/hooks/QuorvaneGame.h"

#include "engine/root/MorvekEngine.h"
#include "input/MorvekInput.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/UI/RegionManager.h"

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

} // namespace

// The UI runtime's hooks and fonts come with its manager; without one
// only the texts and tables are set.
void QuorvaneGame::RegisterGameStrings()
{
    Morvek::RegionManager* region = Morvek::gpRegionManager;
    if (!region)
        return;
    const int column = LanguageColumn(region->GetLanguage());
    for (const BuiltInText& entry : kBuiltInTexts) {
        const wchar_t* text = entry.text[column] ? entry.text[column] : entry.text[kOtherLanguage];
        region->AddString(entry.id, text);
    }
    region->AddStringTable(PlatformStringTable(), 1);
    region->AddStringTable("Plenk/Assets/UI/GlobalText.utf16", 1);
}

} // namespace GameHooks
