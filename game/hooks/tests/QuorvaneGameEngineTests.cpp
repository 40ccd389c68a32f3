// The plug-in inside the real engine: the entry, engine creation, a world
// load and unload, frames, a level request, an entity's destruction and
// shut-down reach the game's hooks in the engine's order.
#include "game/hooks/QuorvaneGame.h"

#include "engine/entity/Ren.h"
#include "fx/effects/VfxManager.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/components/CampaignState.h"
#include "engine/root/EngineCreate.h"
#include "engine/root/EngineMain.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameManager.h"
#include "engine/root/MorvekEngine.h"
#include "game/components/DataTracking.h"
#include "game/components/MpEncounterMgr.h"
#include "game/components/MpGameMgr.h"
#include "game/player/PlayerDravnPersistance.h"
#include "game/player/PlayerDravnPersistanceManager.h"
#include "game/player/ProfilePersistanceMgr.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "platform/shell/GameDisplay.h"
#include "platform/shell/GameInternal.h"
#include "platform/shell/RendererSettings.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WinUserApi.h"

#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"

#include <Carbon/CarbonEvents.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace Morvek;

// The game's own plug-in, noting each hook before it runs the game's body.
class RecordingGame : public GameHooks::QuorvaneGame {
public:
    std::vector<std::string> calls;
    int framesLeft = 3;

    int CreateGameSystems() override { return Note("CreateGameSystems"), QuorvaneGame::CreateGameSystems(); }
    void OnPlatformReady() override { Note("OnPlatformReady"), QuorvaneGame::OnPlatformReady(); }
    void PreLoadDefinitions() override { Note("PreLoadDefinitions"), QuorvaneGame::PreLoadDefinitions(); }
    void RegisterGameDefTypes() override { Note("RegisterGameDefTypes"), QuorvaneGame::RegisterGameDefTypes(); }
    void LoadGameSchemas() override { Note("LoadGameSchemas"), QuorvaneGame::LoadGameSchemas(); }
    void RegisterGameStrings() override { Note("RegisterGameStrings"), QuorvaneGame::RegisterGameStrings(); }
    void PreCreateEngine() override { Note("PreCreateEngine"), QuorvaneGame::PreCreateEngine(); }
    void PostCreateEngine() override { Note("PostCreateEngine"), QuorvaneGame::PostCreateEngine(); }
    void RegisterScriptModules() override { Note("RegisterScriptModules"), QuorvaneGame::RegisterScriptModules(); }
    void LoadAnimSystemOptions() override { Note("LoadAnimSystemOptions"), QuorvaneGame::LoadAnimSystemOptions(); }
    void PreLoadWorld() override { Note("PreLoadWorld"), QuorvaneGame::PreLoadWorld(); }
    void PostLoadWorld() override
    {
        Note("PostLoadWorld"), QuorvaneGame::PostLoadWorld();
        pooledAtLoad.push_back(LivePooledEffectRens());
    }
    void PreUnloadWorld() override { Note("PreUnloadWorld"), QuorvaneGame::PreUnloadWorld(); }
    void PostUnloadWorld() override { Note("PostUnloadWorld"), QuorvaneGame::PostUnloadWorld(); }
    void PreFrame() override { Note("PreFrame"), QuorvaneGame::PreFrame(); }
    void DestroyGameSystems() override { Note("DestroyGameSystems"), QuorvaneGame::DestroyGameSystems(); }
    void PreLevelTransition() override { Note("PreLevelTransition"), QuorvaneGame::PreLevelTransition(); }
    void PostLevelTransition() override { Note("PostLevelTransition"), QuorvaneGame::PostLevelTransition(); }
    void NotifyCurrentLevel(const char* name) override { Note("NotifyCurrentLevel"), QuorvaneGame::NotifyCurrentLevel(name); }
    void DestroyAllRens() override { Note("DestroyAllRens"), QuorvaneGame::DestroyAllRens(); }
    void DestroyComp(RenID ren) override { Note("DestroyComp"), QuorvaneGame::DestroyComp(ren); }
    void ParseStartupOptions(const EngineStartupOptions* options) override
    {
        Note("ParseStartupOptions"), QuorvaneGame::ParseStartupOptions(options);
    }
    void LoadGamePrefs() override { Note("LoadGamePrefs"), QuorvaneGame::LoadGamePrefs(); }
    void LoadManagers() override { Note("LoadManagers"), QuorvaneGame::LoadManagers(); }
    void UnLoadManagers() override { Note("UnLoadManagers"), QuorvaneGame::UnLoadManagers(); }

    // The first frame asks for the level again and destroys an entity; the
    // third ends the run.
    void PostFrame() override
    {
        pooledAtFrame.push_back(LivePooledEffectRens());
        Note("PostFrame");
        QuorvaneGame::PostFrame();
        if (--framesLeft == 2 && gpMorvekEngine) {
            UseProgressionFromAScript();
            gpMorvekEngine->RequestLevelTransition(1, 0);
            if (Ren* ren = RenCreate("doomed", 0))
                RenDestroy(ren->renID);
        }
        if (framesLeft == 0 && gpMorvekEngine)
            gpMorvekEngine->running = false;
    }

    void Note(const char* call) { calls.emplace_back(call); }
    // Profile 0's record takes the engine's data tracker, and a script
    // reaches the record and the save header through the game's functions.
    void UseProgressionFromAScript()
    {
        PlayerDravnPersistanceManager* records = gpPlayerDravnPersistanceManager;
        PlayerDravnPersistance* record = records ? records->FindOrCreateByProfile(0) : nullptr;
        trackerOnRecord = record && gpDataTracking && gpDataTracking->GetBlock() == record->GetDataTrackingBlock();
        MorvekLua::RunScript("game.MarkUltimateEvil() game.SaveGameSetBits(5, 12)", "progression");
        markedEvil = record && record->IsMarkedUltimateEvil();
        headerByte = gpProfilePersistanceMgr ? gpProfilePersistanceMgr->SaveDataHeader()[5] : 0;
    }
    bool trackerOnRecord = false, markedEvil = false;
    int headerByte = 0;
    // The melee weapons' pooled effect Rens that exist and carry their effects.
    static int LivePooledEffectRens()
    {
        int live = 0;
        for (int i = 0; gpMeleeWeaponManager && gpVfxManager && i < MeleeWeaponManager::kEffectRens; ++i)
            live += RenIsValid(gpMeleeWeaponManager->EffectRen(i)) && gpVfxManager->FindComp(gpMeleeWeaponManager->EffectRen(i));
        return live;
    }
    std::vector<int> pooledAtLoad, pooledAtFrame;
    size_t At(const std::string& call) const { return size_t(std::find(calls.begin(), calls.end(), call) - calls.begin()); }
    size_t Count(const std::string& call) const { return size_t(std::count(calls.begin(), calls.end(), call)); }
};

RecordingGame* gGame = nullptr;
GameSpecificHooks* MakeGame() { return gGame; }

TEST(QuorvaneGameInTheEngine, TheEngineReachesTheHooksInItsOrderAndNeverDestroysTheGameSystems)
{
    // The renderer settings the shell's start-up gives the device.
    QEL::gRendererAuxBufferCount = 0;
    QEL::gRendererHardwareOnly = false;
    RecordingGame game;
    gGame = &game;
    SetGameHooksFactory(MakeGame);
    // As a fresh process starts: no asset type registered, so the engine
    // registers the game's types and reads its schemas (a run before this
    // one in the process left them registered).
    ResetDefAssetRegistry();
    MorvekResetEngineTime();
    GameManager::GetCampaignState()->Clear();
    GameManager::GetCampaignState()->AddStateMachine({"qv_frontendintro.xni", {"nosuchlevel"}});
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    Tessary::Win::WindowProc(nullptr, WM_ACTIVATEAPP, 1, 0);

    MorvekEngineMain();

    // An entity's removal calls DestroyComp once per entity: runs of it count as one here.
    std::vector<std::string> seen;
    for (const std::string& call : game.calls)
        if (seen.empty() || call != "DestroyComp" || seen.back() != "DestroyComp")
            seen.push_back(call);
    EXPECT_EQ(seen, (std::vector<std::string>{
                        // Start-up and engine creation.
                        "CreateGameSystems", "OnPlatformReady", "PreLoadDefinitions", "RegisterGameDefTypes",
                        "LoadGameSchemas", "PreCreateEngine", "LoadManagers", "ParseStartupOptions", "LoadGamePrefs",
                        "RegisterGameStrings", "LoadAnimSystemOptions", "RegisterScriptModules", "PostCreateEngine",
                        // The first world, and a frame that asks for the level again and destroys an entity.
                        "PreLoadWorld", "PostLoadWorld", "PreFrame", "PreLevelTransition", "PostFrame",
                        "NotifyCurrentLevel", "DestroyComp",
                        // The reload inside the next frame's level transition.
                        "PreFrame", "PreLevelTransition", "PreUnloadWorld", "DestroyAllRens", "DestroyComp",
                        "PostUnloadWorld", "PreLoadWorld", "PostLoadWorld", "PostLevelTransition", "PostFrame",
                        // A plain frame, then shut-down.
                        "PreFrame", "PreLevelTransition", "PostFrame", "PreUnloadWorld", "DestroyAllRens", "DestroyComp",
                        "PostUnloadWorld", "UnLoadManagers"}));
    EXPECT_EQ(gGameSystemsResult, 2);
    // Each world load fills the melee weapons' effect pool, and it lasts its frames.
    EXPECT_EQ(game.pooledAtLoad, (std::vector<int>{10, 10}));
    EXPECT_EQ(game.pooledAtFrame, (std::vector<int>{10, 10, 10}));
    EXPECT_EQ(game.Count("DestroyGameSystems"), 0u);
    EXPECT_TRUE(game.trackerOnRecord);
    EXPECT_TRUE(game.markedEvil);
    EXPECT_EQ(game.headerByte, 12);
    // The multiplayer managers outlive the engine; the test catalog has no
    // match options, so the players' actors keep their default name.
    ASSERT_NE(gpMpGameMgr, nullptr);
    EXPECT_NE(gpMpEncounterMgr, nullptr);
    EXPECT_STREQ(gpMpGameMgr->GetPlayerActorName(0), "multiPlayerPlayer");

    if (gpMorvekEngine)
        MorvekEngineShutdown();
    MorvekDestroyManagers();
    DestroyMpGameMgr();
    SetGameHooksFactory(nullptr);
    gpGameHooks = nullptr;
    gGame = nullptr;
    GameManager::GetCampaignState()->Clear();
    MorvekResetEngineTime();
    GameDisplay::SwitchMode(GameDisplay::kModeNone);
    GameDisplay::ResetState();
    FlushEventQueue(GetMainEventQueue());
}

} // namespace
