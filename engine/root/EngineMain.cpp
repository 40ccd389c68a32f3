#include "engine/root/EngineMain.h"

#include "game/components/CampaignState.h"
#include "game/ui/UIHooksQV.h"
#include "engine/root/EngineCreate.h"
#include "engine/root/EngineDevOptions.h"
#include "engine/root/EngineFrame.h"
#include "engine/root/EngineStartupOptions.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameManager.h"
#include "engine/root/GameSpecificHooks.h"
#include "engine/root/LevelFlow.h"
#include "engine/root/LevelSelectStart.h"
#include "engine/root/TitleScreenStart.h"
#include "engine/root/MorvekEngine.h"
#include "engine/root/ToolModes.h"

#include "JovTech/Core/LibJOV/JovLog.h"
#include "JovTech/Core/LibJOV/JovPath.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/Tonvel/Tonvel.h"
#include "input/PlatformWrapperDX.h"
#include "platform/shell/GameDisplay.h"
#include "platform/shell/GameInternal.h"
#include "platform/win32/ComBase.h"
#include "platform/win32/SystemInfo.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WinUserApi.h"

#include <cstdlib>
#include <cstring>

using namespace Morvek;

namespace {

constexpr const char* kStartPresentation = "qv_frontendintro.xni";
constexpr int kDefaultWidth = 1024, kDefaultHeight = 768;

void ReadDisplaySettings(EngineStartupOptions& options)
{
    GameDisplay::Settings settings{};
    GameDisplay::GetCurrentSettings(&settings);
    if (settings.mode == GameDisplay::kModeNone) {
        GameDisplay::Settings defaults{};
        GameDisplay::DefaultSettings(&defaults);
        defaults.width = kDefaultWidth;
        defaults.height = kDefaultHeight;
        GameDisplay::LoadSettings(&settings, &defaults);
    }
    options.width = settings.width;
    options.height = settings.height;
    options.fullScreen = settings.mode == GameDisplay::kModeFullScreen;
}

void ApplyLowDetail(EngineStartupOptions& options)
{
    if (Tessary::Win::GetConfigNumber("LowDetail", 0.0, false) != 1.0)
        return;
    options.passSwitchA = false;
    options.passSwitchB = false;
    options.postEffectsEnabled = false;
    options.passSwitchC = false;
    options.bloomScaleMode = 0;
}

} // namespace

void MorvekMainLoopTurn(MorvekEngine* engine)
{
    const bool active = Tessary::Win::IsAppActive();
    if (active != engine->appActive) {
        if (active) {
            if (!engine->noAudio)
                TonvelResumeAll();
        } else {
            TonvelPauseAll();
            for (int frame = 0; frame < kInactiveFrames; ++frame)
                MorvekEngineFrame(engine);
        }
        engine->appActive = active;
    }
    if (engine->appActive)
        MorvekEngineFrame(engine);
    else
        GetEngineClock().sleep(kInactiveSleepMs);
    MorvekDispatchMessages(engine);
    // A frame that came before the frame rate's tick ended at once: the loop
    // sleeps until about a millisecond before the tick instead of asking again
    // and again, which kept a processor busy (the GL driver's, on a small
    // machine) for the whole time between frames.
    if (engine->running && engine->appActive) {
        const float dueIn = MorvekFrameDueIn();
        if (dueIn > 0.002f)
            GetEngineClock().sleep(static_cast<uint32_t>(dueIn * 1000.0f) - 1);
    }
}

void MorvekDispatchMessages(MorvekEngine* engine)
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // After a failed first load the entry still owes its status:
            // the loop ends and the entry returns it, instead of the
            // process ending here with the quit's code.
            if (engine->firstLoadFailed) {
                engine->running = false;
                continue;
            }
            Tessary::Win::TerminateProcess(UINT(message.wParam));
        }
        if (message.message == WM_SYSKEYDOWN && (message.wParam == VK_F10 || message.wParam == VK_MENU))
            continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

int MorvekEngineMain()
{
    if (Tessary::Win::Init() != Tessary::Win::GameInternal::kInitialised) {
        Tessary::Win::Shutdown();
        return 0;
    }
    // Closing the game and ending the session reach the game's loop as a quit message.
    Tessary::Win::WindowMessageLink link;
    link.defWindowProc = DefWindowProcA;
    link.postQuitMessage = PostQuitMessage;
    Tessary::Win::SetWindowMessageLink(link);
    CoInitialize(nullptr);
    JovLogInit();

    if (GameHooksFactory factory = GetGameHooksFactory())
        gpGameHooks = factory();
    if (gpGameHooks)
        gGameSystemsResult = gpGameHooks->CreateGameSystems();

    EngineStartupOptions options;
    options.rootPath.assign(1, '.');
    SetEnvironmentVariableA("MORVEK_ROOT", options.rootPath.c_str());
    JovSetBaseDirectoryToCwd();
    ReadDisplaySettings(options);
    // The game draws its shadows; "LowDetail" turns them off with the post effects.
    options.shadowsEnabled = true;
    ApplyLowDetail(options);
    // Developer option beside the frame snapshot: QO_FRAME_SNAPSHOT_NOPLAYER
    // (any value but "0") runs the world without spawning the player, so the
    // camera keeps its start view.
    if (const char* noPlayer = std::getenv("QO_FRAME_SNAPSHOT_NOPLAYER"); noPlayer && *noPlayer && std::strcmp(noPlayer, "0") != 0)
        options.playerManagerOption = true;
    // Developer option: QO_NO_AUDIO (any value but "0") starts the program
    // with its audio off: the audio system is never started, updated or given
    // banks, and nothing reaches the speakers but the loading movie's sound.
    if (const char* noAudio = std::getenv("QO_NO_AUDIO"); noAudio && *noAudio && std::strcmp(noAudio, "0") != 0)
        options.noAudio = true;

    ReadDevStartupOptions(options);
    MorvekInitPlatformAndAssets(&options);

    MorvekEngine* engine = MorvekCreateEngine(options, 0, 0);
    // Developer options the demo's scripts read from their global table
    // demo: QO_DEMO_ONLY names the one timed action of the world's script
    // that plays (demo.only; without it they all play), and QO_DEMO_TRACE
    // (any value but "0") lets the scripts print their trace lines
    // (demo.trace), which a plain run keeps off standard error.
    const char* only = std::getenv("QO_DEMO_ONLY");
    const char* trace = std::getenv("QO_DEMO_TRACE");
    const bool tracing = trace && *trace && std::strcmp(trace, "0") != 0;
    if ((only && *only) || tracing)
        if (lua_State* L = MorvekLua::GetState()) {
            MorvekLua::StateLock lock("QO_DEMO_ONLY");
            lua_newtable(L);
            if (only && *only) {
                lua_pushstring(L, only);
                lua_setfield(L, -2, "only");
            }
            lua_pushboolean(L, tracing);
            lua_setfield(L, -2, "trace");
            lua_setfield(L, LUA_GLOBALSINDEX, "demo");
        }

    CampaignState* campaign = GameManager::GetCampaignState();
    const char* selected = campaign->SelectStateMachineForLevel(kStartPresentation);
    const std::string level = selected ? selected : "";
    const std::string defaultStart = MorvekToolStartLevel(engine, options, level.c_str());

    // Developer options: QO_TITLE_SCREEN opens the title screen, which loads
    // the world of the square chosen there; QO_LEVEL_SELECT opens the level
    // selector before the first level, and the level chosen there starts instead.
    // The front end: past the title screen (or with QO_MAIN_MENU) the first
    // level opens under the main menu.
    Morvek::GameUIHooks().RequestMainMenu(TitleScreenOption() || MainMenuOption());
    std::string chosenLevel;
    bool titleLoaded = false;
    if (TitleScreenOption())
        titleLoaded = MorvekRunTitleScreen(engine, &chosenLevel);
    else if (LevelSelectOption())
        chosenLevel = MorvekRunLevelSelector(engine);
    const bool titleChose = TitleScreenOption() && !chosenLevel.empty();
    const std::string startLevel = chosenLevel.empty() ? defaultStart : chosenLevel;

    bool loadWorld = false;
    if (titleChose)
        campaign->MarkStarted();
    else if (!MorvekHandleNonWorldLevel(startLevel.c_str(), options.levelArgument.c_str())) {
        campaign->MarkStarted();
        loadWorld = true;
    }

    bool loaded = titleChose ? titleLoaded : true;
    if (loadWorld)
        loaded = MorvekLoadWorld(startLevel.c_str(), false);
    engine->firstLoadFailed = !loaded;

    while (engine->running)
        MorvekMainLoopTurn(engine);

    MorvekUnloadWorld(false);
    AssetCatalog::Shutdown();
    PlatformWrapperDX::Instance().TerminateFileCache();
    MorvekEngineShutdown();
    // When the loop ends here rather than the process ending at a quit,
    // the renderer and the device go before the process's static objects,
    // which would otherwise drop the geometry the render items still own.
    MorvekDestroyManagers();
    return loaded ? 0 : kExitFirstLoadFailed;
}

int GameEntry(void*, int)
{
    return MorvekEngineMain();
}
