// The UI manager's services from the engine: input maps and actions on the
// engine's input object, the frame clock, the loading screen, the level
// flow, the game's Lua state, the render device and the HUD drawn without
// the UI (its switches, icons and bars). The save data's slots stay open
// where they have no owner yet. The game's UI binds the brightness and the player manager's UI input gate.
#include "engine/root/EngineCreate.h"

#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/modules/DebugScriptModules.h"
#include "JovTech/System/UI/UIServices.h"
#include "engine/base/DebugMenu.h"
#include "engine/base/EngineTime.h"
#include "JovTech/System/MorvekRenderer/Frame/DebugFont.h"
#include "engine/base/GameManager.h"
#include "engine/root/EngineServices.h"
#include "engine/root/LoadingScreen.h"
#include "engine/root/MorvekEngine.h"
#include "game/components/CampaignState.h"
#include "game/powers/TargetingManager.h"
#include "input/MorvekInput.h"

namespace {

MorvekInput* EngineInput() { return gpMorvekEngine ? gpMorvekEngine->input : nullptr; }

// An open debug menu: its title and its visible rows with their values, the
// selected row in yellow (green while it is edited).
bool DrawDebugMenu(bool editMode, const Morvek::DebugMenu& constMenu, float)
{
    auto& menu = const_cast<Morvek::DebugMenu&>(constMenu);
    constexpr float kX = 80.0f, kY = 60.0f, kRow = 20.0f;
    constexpr uint32_t kLayer = 0x400;
    Morvek::Font::SetFontColor(1.0f, 1.0f, 1.0f, 1.0f);
    Morvek::DrawScreenText("DebugMenu", menu.Title() ? menu.Title() : "", kX, kY, 0, kLayer);
    float y = kY + kRow * 1.5f;
    for (int i = menu.mFirstVisible; i < menu.Count() && i < menu.mFirstVisible + Morvek::DebugMenuMgr::kVisibleRows;
         ++i, y += kRow) {
        const bool selected = i == menu.mSelected;
        if (selected)
            Morvek::Font::SetFontColor(editMode ? 0.4f : 1.0f, 1.0f, 0.4f, 1.0f);
        else
            Morvek::Font::SetFontColor(0.7f, 0.7f, 0.7f, 1.0f);
        const char* label = menu.Items()[i].label;
        const char* value = "";
        menu.GetValueString(i, &value);
        Morvek::DrawScreenText("DebugMenu", label ? label : "", kX, y, 0, kLayer);
        Morvek::DrawScreenText("DebugMenu", value, kX + 320.0f, y, 0, kLayer);
    }
    return false;
}

} // namespace

void MorvekBindDebugMenu()
{
    Morvek::DebugMenuHooks& h = Morvek::DebugMenuMgr::Instance().Hooks();
    h.axis = [](uint32_t action) {
        float value = 0.0f;
        if (MorvekInput* input = EngineInput())
            input->GetActionAxis(&value, action, 0);
        return value;
    };
    h.pressed = [](uint32_t action) {
        bool pressed = false;
        MorvekInput* input = EngineInput();
        return input && input->WasActionPressed(&pressed, action, 0) != 0 && pressed;
    };
    h.pushInputMap = [](const char* map) {
        MorvekInput* input = EngineInput();
        return input && input->PushInputMap(map, 0) == 1;
    };
    h.popInputMap = [] {
        if (MorvekInput* input = EngineInput())
            input->PopInputMap(0);
    };
    // Closing a menu lets the game's time run again.
    h.setPaused = [](bool paused) {
        if (!paused && gEngineTimeMode == Morvek::kTimeHeld)
            gEngineTimeMode = Morvek::kTimeRunning;
    };
    h.refresh = DrawDebugMenu;

    // debug.UpdateDebugMenu: the menu's frame, then the input's with no time step.
    MorvekLua::DebugScriptSource debug;
    debug.updateDebugMenu = [] { Morvek::UpdateDebugMenu(&Morvek::DebugMenuMgr::Instance(), gEngineRealFrameTime); };
    debug.updateInput = [] {
        if (MorvekInput* input = EngineInput())
            input->Update(0.0f);
    };
    MorvekLua::SetDebugScriptSource(debug);
}

void MorvekBindUIServices()
{
    MorvekBindDebugMenu();   // the debug menus read the same input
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
    s.updateInput = [](float dt) {
        if (MorvekInput* input = EngineInput())
            input->Update(dt);
    };
    s.actionAxis = [](uint32_t action, int controller) {
        float value = 0.0f;
        MorvekInput* input = EngineInput();
        return input && input->GetActionAxis(&value, action, controller) != 0 ? value : 0.0f;
    };
    s.cursor = [](int* x, int* y, bool* pressed) {
        MorvekInput* input = EngineInput();
        if (!input)
            return false;
        *x = input->GetCursorX(0);
        *y = input->GetCursorY(0);
        // The press itself, not the held button: a button held through a
        // page's reset is no new click on the page.
        *pressed = input->GetMouseButtonState(0, 0) == kInputPressed;
        return true;
    };
    s.isButtonPressed = [](int button, int controller) {
        bool pressed = false;
        MorvekInput* input = EngineInput();
        return input && input->IsButtonPressed(&pressed, button, controller) != 0 && pressed;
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
    s.campaignLevelKey = [](int index) -> const char* {
        const Morvek::CampaignLevelEntry* entry = Morvek::GameManager::GetCampaignState()->Entry(index);
        return entry ? entry->name.c_str() : nullptr;
    };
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
