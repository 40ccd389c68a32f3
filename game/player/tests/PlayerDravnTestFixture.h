// The player controller's test world: the game's managers, a physics
// world, the engine's cameras and a player manager whose input maps are
// recorded, with helpers that make characters and players.
#pragma once

#include "game/locomotion/tests/MoveSetTestSupport.h"

#include "game/camera/CameraParameters.h"
#include "game/camera/QVCameraController.h"
#include "game/camera/QVGameCamera.h"
#include "engine/base/GameManager.h"
#include "game/components/CampaignState.h"
#include "game/components/CharacterComp.h"
#include "game/components/SpawnerManager.h"
#include "game/components/tests/GameManagersRig.h"
#include "game/locomotion/ActionDirectLocomotion.h"
#include "game/locomotion/ActionMobilityControl.h"
#include "game/locomotion/CharacterActionSet.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/player/PlayerAimHelpers.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerDravnPersistanceManager.h"
#include "game/player/ProfilePersistanceMgr.h"
#include "game/hooks/QuorvaneGame.h"
#include "game/player/tests/SkinnedRenRig.h"

#include "animation/core/ChoreSet.h"
#include "animation/core/ChoreSetGroupParser.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "animation/gamelayer/GameAnimDefCallbacks.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenHooks.h"
#include "engine/base/EngineSettleFrames.h"
#include "engine/root/EngineStartupOptions.h"
#include "engine/root/MorvekEngine.h"
#include "engine/world/EngineAssetTypes.h"
#include "physics/CollisionSystem.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Morvek {
extern float gEngineOldCameraValue;
}

namespace PlayerDravnTesting {

using namespace Morvek;
using VintraMath::Vec4;

inline constexpr float kPi = 3.14159265f;

inline std::vector<std::string> gMaps;

inline constexpr char kCameraPath[] = "Plenk/runtime/camera/qv.camera.xml";
inline constexpr char kOldCameraPath[] = "Plenk/runtime/camera/qv_old.camera.xml";

inline std::string CameraFile(bool smartFollow, float deathWait)
{
    return std::string("<CameraParameters><bSmartFollow>") + (smartFollow ? "1" : "0") +
           "</bSmartFollow><fRightStickMaxOrbitSpeed>180</fRightStickMaxOrbitSpeed>"
           "<fRightStickMaxPitchSpeed>90</fRightStickMaxPitchSpeed><fIdealPitch>-12</fIdealPitch>"
           "<fIdealDistance>5</fIdealDistance><fDeathTimeBeforeFadeOut>" +
           std::to_string(deathWait) + "</fDeathTimeBeforeFadeOut><fDeathFadeOutTime>1</fDeathFadeOutTime></CameraParameters>";
}

// A world with the game's managers, a physics world, the engine's cameras
// and a player manager whose input maps are recorded; the level pack holds a
// move set and the two player camera files.
class PlayerDravnTest : public MoveSetTest::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        ResetDefAssetRegistry();
        RegisterEngineAssetTypes();
        RegisterBuiltinAssetTypes();
        RegisterMoreTypes();
        rig.Start();
        CollisionSystem::ResetDeferredQueries();
        std::vector<std::pair<std::string, std::string>> files = {
            {MoveSetWrite::Path("main"), mainMoveSet},
            {kCameraPath, CameraFile(true, 3.0f)},
            {kOldCameraPath, CameraFile(false, 4.0f)}};
        files.insert(files.end(), extraFiles.begin(), extraFiles.end());
        OpenRoom(files);
        gMaps.clear();
        gpPlayerManager->spawnHooks.pushInputMap = [](const char* map, int c) { gMaps.push_back("push " + std::string(map) + " " + std::to_string(c)); };
        gpPlayerManager->spawnHooks.removeInputMap = [](const char* map, int c) { gMaps.push_back("remove " + std::string(map) + " " + std::to_string(c)); };
        SetRenDestroyStep(RenDestroyStep::PlayerManager, [](RenID ren) {
            if (gpPlayerManager)
                gpPlayerManager->DestroyComp(ren);
        });
        gpPlayerDravnPersistanceManager = &records;
        engine = gpMorvekEngine;   // the world fixture's engine, deleted by its tear-down
        gpMorvekEngine->physicsWorld = rig.world;
        gEngineGameTime = 10.0f;
        gEngineFrameTime = gEngineBoundedFrameTime = 1.0f / 30.0f;
        ResetPlayerInputHooks();
        GetPlayerInputHooks().keyboardAndMouse = [] { return gMouse; };
        GetPlayerInputHooks().actionAxis = [](uint32_t action, int) {
            return action == NameCrc("MOVE_X_AXIS") ? gStick[0] : action == NameCrc("MOVE_Y_AXIS") ? gStick[1] : 0.0f;
        };
        GetPlayerInputHooks().actionState = [](uint32_t action, int) {
            for (const std::string& held : gHeld)
                if (NameCrc(held.c_str()) == action)
                    return true;
            return false;
        };
        // "...Down" actions are the held names; "...Pressed" the pressed ones.
        GetPlayerInputHooks().actionDown = GetPlayerInputHooks().actionState;
        GetPlayerInputHooks().actionPressed = [](uint32_t action, int) {
            for (const std::string& pressed : gPressed)
                if (NameCrc(pressed.c_str()) == action)
                    return true;
            return false;
        };
        gHeld.clear();
        gPressed.clear();
        gStick[0] = gStick[1] = 0.0f;
        gMouse = false;
        gEngineOldCameraValue = 0.0f;
    }
    void TearDown() override
    {
        gpPlayerManager->DestroyAll();
        engine->physicsWorld = nullptr;
        engine->cameras.Destroy();
        gpPlayerDravnPersistanceManager = nullptr;
        ResetPlayerInputHooks();
        ClearActionInputs();
        CollisionSystem::ResetDeferredQueries();
        rig.Stop();
        Fixture::TearDown();
        ResetDefAssetRegistry();
        gEngineOldCameraValue = 0.0f;
    }
    void MakeCameras()
    {
        EngineStartupOptions options;
        engine->cameras.Create(options);
        engine->cameras.controller = controller = new QVCameraController;   // the camera system deletes it
    }
    // A player character: location, move set, game and character components.
    RenID MakeCharacter(const char* name, const Vec4& at = Vec4(0, 0, 0, 1))
    {
        Ren* ren = RenCreate(name, 0);
        const RenID id = ren->renID;
        gpLocationManager->GetOrCreateLocationComp(id);
        RenRecordSetPosition(ren, at);
        Character(id, "main");
        gpGameManager->GetOrCreateGameComp(id);
        gpCharacterManager->CreateCharacterComp(id);
        gpGameManager->InitCrossComp(id);
        gpCharacterManager->InitCharacterComp(id);
        return id;
    }
    PlayerDravn* MakePlayer(const char* name = "hero", const Vec4& at = Vec4(0, 0, 0, 1))
    {
        const RenID id = MakeCharacter(name, at);
        PlayerDravn* dravn = GetPlayerDravn(gpPlayerManager->CreatePlayerComp(id));
        dravn->Init();
        return dravn;
    }
    // Gives the player an animation component whose own chore manager plays
    // the chore set of the level pack, with the game's animation block
    // callbacks in place as the game's start-up installs them (without them
    // a destroyed set's chores would outlive it). False when the set does
    // not load. TakeChoreSets lets them go again.
    bool GiveChoreSet(PlayerDravn* dravn, const char* path)
    {
        RegisterGameAnimationDefCallbacks();
        if (!Animation::LoadChoreSetsByName(path))
            return false;
        const RenID ren = dravn->Owner();
        gpAnimationManager->CreateAnimationComp(ren, 0);
        AnimationComp* animation = gpAnimationManager->GetAnimationComp(ren);
        if (!animation)
            return false;
        if (!animation->choreManager)
            animation->choreManager = ChoreManager::Create(ren, "");
        dravn->mAnimation = animation;
        return animation->choreManager->SetChoreSet(path);
    }
    // The animation components (the player's among them, null is none) and
    // every loaded chore set go; the sets' files are unloaded with their
    // last set.
    void TakeChoreSets(PlayerDravn* dravn)
    {
        if (dravn)
            dravn->mAnimation = nullptr;
        gpAnimationManager->DestroyAll();
        Animation::ChoreSet::DestroyAll(Animation::ChoreSet::GetLoadedChoreSets());
    }
    MoveSetStateMachine& Main(RenID ren) { return manager.GetMoveSetStateMachine(ren)->Layer(0); }
    void SetOut(RenID ren, int signal, bool on) { WriteSignal(Main(ren).outSignals, signal, on); }
    void SetIn(RenID ren, int signal, bool on) { WriteSignal(Main(ren).inSignals, signal, on); }
    GameCamera& Camera() { return *engine->cameras.GetGameCamera(); }

    static inline float gStick[2] = {};
    static inline std::vector<std::string> gHeld;
    static inline std::vector<std::string> gPressed;
    static inline bool gMouse = false;

    virtual void RegisterMoreTypes() {}                          // before the level pack opens
    std::vector<std::pair<std::string, std::string>> extraFiles;   // more files for the level pack, set before SetUp
    std::string mainMoveSet = MoveSetWrite::Write({"Idle", {{"Idle"}}});   // the "main" move set, set before SetUp
    GameTest::GameManagersRig rig;
    PlayerDravnPersistanceManager records;
    MorvekEngine* engine = nullptr;
    QVCameraController* controller = nullptr;
};

// A player test whose level pack holds a campaign with one state machine,
// "Main", of the given level states (their XML), loaded and selected.
class PlayerCampaignTest : public PlayerDravnTest {
protected:
    explicit PlayerCampaignTest(const std::string& levelStates)
    {
        extraFiles = {{kCampaignPath, "<?xml version=\"1.0\"?>\n<PlenkCampaign><mCampaignStateMachines><E>"
                                      "<mCampaignName>Main</mCampaignName><mCampaignLevelStates>" +
                                          levelStates + "</mCampaignLevelStates></E></mCampaignStateMachines></PlenkCampaign>\n"}};
    }
    void RegisterMoreTypes() override
    {
        std::unique_ptr<GameSpecificHooks> hooks(GameHooks::QuorvaneGame::Create());
        hooks->RegisterGameDefTypes();
    }
    void SetUp() override
    {
        PlayerDravnTest::SetUp();
        CampaignState* campaign = GameManager::GetCampaignState();
        ASSERT_TRUE(campaign->LoadCampaign(AssetCatalog::AssetNameCrc(kCampaignPath, false)));
        ASSERT_NE(campaign->SelectStateMachineForLevel("Main"), nullptr);
    }
    void TearDown() override
    {
        GameManager::GetCampaignState()->LoadCampaign(0);
        GameManager::GetCampaignState()->Clear();
        PlayerDravnTest::TearDown();
    }

    static constexpr char kCampaignPath[] = "Plenk/test.plenkcampaign.xml";
};

} // namespace PlayerDravnTesting
