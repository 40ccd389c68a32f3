#include "game/ui/UIHooksQV.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/UI/KivraManager.h"
#include "JovTech/System/UI/RegionManager.h"
#include "game/ui/UIExtrasQV.h"
#include "game/ui/UIGameEvents.h"
#include "game/ui/UIHudUpdatersQV.h"
#include "game/ui/UIMenusQV.h"
#include "game/ui/UIMiniGameWidgets.h"
#include "game/ui/UIOptionsQV.h"
#include "game/ui/UISignInQV.h"
#include "game/ui/UIWorldMapQV.h"

#include <iterator>

namespace Morvek {

namespace {

struct InputEventRow {
    const char* action;
    const char* event;
};
const InputEventRow kInputEvents[] = {
    {"USERINTERFACE_MAPPEDCHOOSE", "onMappedChoose"},
    {"USERINTERFACE_MAPPEDCANCEL", "onMappedCancel"},
    {"USERINTERFACE_A", "onA"},
    {"USERINTERFACE_B", "onB"},
    {"USERINTERFACE_X", "onX"},
    {"USERINTERFACE_Y", "onY"},
    {"USERINTERFACE_UP", "onUp"},
    {"USERINTERFACE_DOWN", "onDown"},
    {"USERINTERFACE_LEFT", "onLeft"},
    {"USERINTERFACE_RIGHT", "onRight"},
    {"USERINTERFACE_L1", "onL1"},
    {"USERINTERFACE_L2", "onL2"},
    {"USERINTERFACE_L3", "onL3"},
    {"USERINTERFACE_R1", "onR1"},
    {"USERINTERFACE_R2", "onR2"},
    {"USERINTERFACE_R3", "onR3"},
    {"USERINTERFACE_START", "onStart"},
    {"USERINTERFACE_BACK", "onBack"},
};

} // namespace

UIHooksQV& GameUIHooks()
{
    static UIHooksQV hooks;
    return hooks;
}

void UIHooksQV::Init()
{
    UIHooks::Init();
    RegisterGameEventProcessors(*this);
    RegisterUpdaters();
    RegisterInputEvents();
}

// In the order of the game's contract table; the contracts of screens not
// built yet have no updater, so their elements stay as the presentation
// made them.
void UIHooksQV::RegisterUpdaters()
{
    RegisterUpdater("PlayerContract1", new UIUpdaterPlayerQV(0));
    RegisterUpdater("BonusPointsContract", new UIUpdaterVurorPointsQV(0));
    RegisterUpdater("BossContract", new UIUpdaterBossQV);
    RegisterUpdater("SwingmeterContract", new UIUpdaterSwingMeterQV);
    RegisterUpdater("MiniGameContract1", new UIUpdaterMiniGameQV);
    RegisterUpdater("TimerContract", new UIUpdaterTimeMeterQV);
    RegisterUpdater("GemUpgrades", new UIUpdaterGemUpgradesQV);
    RegisterUpdater("PowersUnlockable", new UIUpdaterPowersUnlockableQV);
    RegisterUpdater("TalentsUnlockable", new UIUpdaterTalentsUnlockableQV);
    RegisterUpdater("CobmosUnlockable", new UIUpdaterCombosUnlockableQV);
    RegisterUpdater("LoadContract", new UIUpdaterLoadQV);
    RegisterUpdater("SaveContract", new UIUpdaterSaveQV);
    RegisterUpdater("SaveGameContract", new UIUpdaterSaveGameQV);
    RegisterUpdater("MissionContract", new UIUpdaterMissionSelectQV);
    RegisterUpdater("CampaignContract", new UIUpdaterCampaignQV);
    RegisterUpdater("TrainingContract", new UIUpdaterTrainingSelectQV);
    RegisterUpdater("CostumeContract", new UIUpdaterCostumeQV);
    RegisterUpdater("DBContract", new UIUpdaterDatabankQV);
    RegisterUpdater("optionsContract", new UIUpdaterOptionsQV);
    RegisterUpdater("ControlsContract", new UIUpdaterControlsQV);
    RegisterUpdater("optionsFrontEndContract", new UIUpdaterOptionsFrontendQV);
    RegisterUpdater("ObjectivesContract", new UIUpdaterObjectivesQV);
    RegisterUpdater("WrapupContract", new UIUpdaterWrapupQV);
    RegisterUpdater("CreditsContract", new UIUpdaterCreditsQV);
    RegisterUpdater("CinematicsContract", new UIUpdaterCinematicsQV);
    RegisterUpdater("TrailersContract", new UIUpdaterTrailersQV);
    RegisterUpdater("ArtViewerContract", new UIUpdaterArtViewerQV);
    RegisterUpdater("ProfileSignIn", new UIUpdaterProfileSignInQV);
    RegisterUpdater("ProfileSignOut", new UIUpdaterProfileSignOutQV);
    RegisterUpdater("Marketplace", new UIUpdaterMarketplaceQV);
    RegisterUpdater("CheatContract", new UIUpdaterCheatCodeQV);
    RegisterUpdater("LoadingScreen", new UIUpdaterLoadingScreenQV);
    RegisterUpdater("WorldMapContract", new UIUpdaterWorldMap);
    RegisterUpdater("TutorialContract", new UIUpdaterTutorialQV);
    RegisterUpdater("NetworkContract", new UIUpdaterNetworkQV);
    RegisterUpdater("PositionContract", new UIUpdaterPositionQV);
    RegisterUpdater("DynamicLoadTextureContract", new UIUpdaterDynamicLoadTextureQV);
}

void UIHooksQV::RegisterInputEvents()
{
    KivraManager* ui = gpKivraManager;
    if (!ui)
        return;
    ui->ClearInputEvents();
    // Japanese pads choose with the other face button.
    const bool swapped = gpRegionManager && RegionManager::IsRegionJP();
    for (size_t i = 0; i < std::size(kInputEvents); ++i) {
        const size_t action = swapped && i < 2 ? 1 - i : i;
        ui->AddInputEvent(NameCrc(kInputEvents[action].action), kInputEvents[i].event, "UIContract");
    }
}

void UIHooksQV::InitPostWorldLoad()
{
    KivraManager* ui = gpKivraManager;
    if (!ui || ui->GetCurrentSlot().presentation)
        return;
    if (mMainMenuWanted) {
        mMainMenuWanted = false;
        if (ui->LoadPresentation("Plenk\\Assets\\Kivra\\export\\MainMenu"))
            return;
    }
    ui->LoadPresentation("Plenk\\Assets\\Kivra\\export\\OSD_default");
}

} // namespace Morvek
