// The UI manager's services from the engine: input maps and actions on the
// engine's input object, the frame clock, the loading screen, the level
// flow, the game's Lua state, the render device and the HUD drawn without
// the UI (its switches, icons and bars). The save data's slots stay open
// where they have no owner yet. The game's UI binds the brightness and the player manager's UI input gate.
#include "engine/root/EngineCreate.h"

#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/UI/UIServices.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameManager.h"
#include "engine/root/EngineServices.h"
#include "engine/root/LoadingScreen.h"
#include "engine/root/MorvekEngine.h"
#include "game/components/CampaignState.h"
#include "game/powers/TargetingManager.h"
#include "input/MorvekInput.h"

namespace {

MorvekInput* EngineInput() { return gpMorvekEngine ? gpMorvekEngine->input : nullptr; }

} // namespace

void MorvekBindUIServices()
{
    Morvek::UIServices& s = Morvek::GetUIServices();
    s.resetAllControllers = [] {
        if (MorvekInput* input = EngineInput())
            input->ResetControllerStates();
    };
    s.isInputMapActive = [](const char* map, int controller) {
        MorvekInput* input = EngineInput();
        return input && input->IsInputMapActive(map, controller);
    };
    s.pushInputMap = [](const char* map, int controller) {
        MorvekInput* input = EngineInput();
        return input && input->PushInputMap(map, controller) != 0;
    };
    s.removeInputMap = [](const char* map, int controller) {
        if (MorvekInput* input = EngineInput())
            input->RemoveInputMap(map, controller);
    };
    s.isActionPressed = [](uint32_t action, int controller) {
        bool pressed = false;
        MorvekInput* input = EngineInput();
        return input && input->GetActionState(&pressed, action, controller) != 0 && pressed;
    };
    s.isUsingKeyboardAndMouse = [] {
        MorvekInput* input = EngineInput();
        return input && input->IsUsingKeyboardAndMouse();
    };
    // The engine has no start-up option that turns the UI or its drawing off.
    s.isUIOff = [] { return false; };
    s.isUIDrawingOff = [] { return false; };
    s.isPackBuilding = [] { return gpMorvekEngine && gpMorvekEngine->packBuildMode; };
    s.realFrameTime = &gEngineRealFrameTime;
    s.isLoadingScreenUp = [] { return gpMorvekEngine && gpMorvekEngine->loadingScreenUp; };
    s.beginLoadingScreen = [] {
        if (gpMorvekEngine)
            MorvekBeginLoadingScreen(gpMorvekEngine);
    };
    s.finishAsyncUIWork = [] {
        if (gpMorvekEngine)
            MorvekFinishAsyncUIWork(gpMorvekEngine);
    };
    s.goToLevel = [](const char* level) { Morvek::GameManager::GetCampaignState()->GoToLevel(level, true, true, true); };
    s.doGameLua = [](const char* text, const char* chunkName) {
        MorvekLua::DoString(text, chunkName);
        return true;
    };
    s.screenSize = [](int* width, int* height, bool* widescreen) {
        Morvek::Device* device = Morvek::Device::Instance();
        *width = device ? int(device->GetBackBufferWidth()) : 0;
        *height = device ? int(device->GetBackBufferHeight()) : 0;
        *widescreen = *height > 0 && *width * 3 > *height * 4;
    };
    // The HUD's switches follow the UI manager only while the HUD's manager exists.
    s.setHudSwitches = [](bool show) {
        if (Morvek::gpTargetingManager)
            Morvek::ShowEnemyStatusBars = Morvek::ShowTargetBrackets = show;
    };
    s.resetAdvancedPowerIcons = [] {
        if (Morvek::gpTargetingManager)
            Morvek::gpTargetingManager->ResetAdvancedPowerIcons();
    };
    s.resetNonKivraUI = [] {
        if (Morvek::gpTargetingManager)
            Morvek::gpTargetingManager->ResetNonKivraUI();
    };
}
