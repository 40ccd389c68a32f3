// The game's entry and engine creation, inside a test bundle: the order of
// the game's hooks, the manager set, the exit codes, the quit message, and
// the main loop while the application is inactive.
#include "animation/gamelayer/AttacheeManager.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "animation/gamelayer/RenBehaviorScriptListener.h"
#include "animation/gamelayer/SplineAnimManager.h"
#include "animation/gamelayer/SplineManager.h"
#include "engine/entity/LocationComp.h"
#include "fx/effects/VfxManager.h"
#include "engine/entity/LightManager.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/Ren.h"
#include "engine/entity/RenAttribs.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "engine/entity/RenHooks.h"
#include "game/components/CampaignState.h"
#include "engine/root/EngineCreate.h"
#include "JovTech/System/MorvekRenderer/Visibility/GameVisibilitySystem.h"
#include "engine/root/EngineMain.h"
#include "engine/root/LevelFlow.h"
#include "engine/root/EngineStartupOptions.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/GameMessages.h"
#include "engine/root/MorvekEngine.h"
#include "engine/root/WorldUpdate.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayManager.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/Scene/View.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/Camera.h"
#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"
#include "engine/root/tests/EngineTestSupport.h"

#include "JovTech/System/MorvekRenderer/Scene/IBL.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderGlobals.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "JovTech/System/MorvekRenderer/Visibility/SectorVolumeMap.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/Tonvel/Tonvel.h"
#include "JovTech/System/Tonvel/TonvelCue.h"
#include "JovTech/System/Tonvel/TonvelDriver.h"
#include "JovTech/System/UI/KivraManager.h"
#include "ui_runtime/kernel/ContractContext.h"
#include "ui_runtime/luabind/LuaContext.h"
#include "ui_runtime/kernel/SceneGraphContext.h"
#include "ui_runtime/kernel/Variant.h"
#include "JovTech/System/UI/RegionManager.h"
#include "game/ai/AIManager.h"
#include "game/camera/GameCamera.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/locomotion/NavManager.h"
#include "game/player/PlayerManager.h"
#include "physics/CollisionSystem.h"
#include "physics/CollisionTagger.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "physics/tests/PhysicsTestSupport.h"
#include "fx/effects/EffectSystems.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "physics/MorvekPhysicsManager_Havok.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsComp.h"
#include "physics/RenCollisionListener.h"
#include "physics/tests/PhysicsTestSupport.h"

#include "hkMemory.h"
#include "platform/shell/GameDisplay.h"
#include "platform/shell/GameInternal.h"
#include "platform/shell/Preferences.h"
#include "platform/shell/RendererSettings.h"
#include "platform/win32/SystemInfo.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WinUserApi.h"
#include "engine/root/EngineStartup.h"
#include "platform/win32/ShellSupport.h"
#include "simulation/cloth/ClothManager.h"
#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/Scheduler.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefHandles.h"
#include "simulation/destruction/DMMComp.h"
#include "simulation/destruction/DMMManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "engine/entity/RenFind.h"

#include <Carbon/CarbonEvents.h>
#include "engine/root/AudioStartup.h"
#include "game/components/AudioManager.h"
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Morvek;
using EngineTest::RecordingHooks;
using EngineTest::ScriptedClock;
using Calls = std::vector<std::string>;

namespace {

constexpr int kExitStatusOf1092 = kExitDeviceFailure & 0xFF;  // what a parent sees of the 1092 exit

RecordingHooks* gHooksForEntry = nullptr;
GameSpecificHooks* HooksFactory() { return gHooksForEntry; }

class EngineEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The renderer settings the shell's start-up gives the device.
        QEL::gRendererAuxBufferCount = 0;
        QEL::gRendererHardwareOnly = false;
        ActivateApplication();
        MorvekResetEngineTime();
        GameManager::GetCampaignState()->Clear();
        QEL::SetPrefValue(CFSTR("GameDisplayWidth"), nullptr);
        QEL::SetPrefValue(CFSTR("GameDisplayHeight"), nullptr);
        Tessary::Win::Instance().SetConfigNumber(L"LowDetail", 0.0);
        gHooksForEntry = &hooks;
        SetGameHooksFactory(HooksFactory);
        stopAfterFrames = 2;
        hooks.onPostFrame = [this] {
            if (gpMorvekGfx)
                lastFrameGfx = *gpMorvekGfx;
            if (--stopAfterFrames == 0 && gpMorvekEngine)
                gpMorvekEngine->running = false;
        };
    }

    void TearDown() override
    {
        if (gpMorvekEngine)
            MorvekEngineShutdown();
        MorvekDestroyManagers();
        // The entity table a test made goes with it: the next one starts on
        // an empty table, its slots handed out from the first.
        if (GetRenTable().records != nullptr)
            RenDisposeTable();
        SetGameHooksFactory(nullptr);
        gpGameHooks = nullptr;
        gHooksForEntry = nullptr;
        GameManager::GetCampaignState()->Clear();
        MorvekResetEngineTime();
        // The display as the next engine's device finds it at start.
        GameDisplay::SwitchMode(GameDisplay::kModeNone);
        GameDisplay::ResetState();
        // Events the game window left for an application loop that never ran.
        FlushEventQueue(GetMainEventQueue());
    }

    // Closing an engine's game window deactivates the application; without a
    // window manager nothing activates it again. Drops what the closed
    // window left queued and activates the application, as the user would.
    static void ActivateApplication()
    {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
        Tessary::Win::WindowProc(nullptr, WM_ACTIVATEAPP, 1, 0);
    }

    // The position of the first call of that name, or the number of calls.
    size_t At(const std::string& call) const
    {
        return size_t(std::find(hooks.calls.begin(), hooks.calls.end(), call) - hooks.calls.begin());
    }

    RecordingHooks hooks;
    // The device settings as the last frame saw them: the entry tears the
    // renderer down before it returns.
    struct GfxSeen {
        bool seen = false;
        int backBufferWidth = 0, backBufferHeight = 0;
        bool passSwitchA = false, passSwitchC = false;
        float scaleValue = 0.0f;
        GfxSeen& operator=(const MorvekGfx& gfx)
        {
            seen = true;
            backBufferWidth = gfx.backBufferWidth;
            backBufferHeight = gfx.backBufferHeight;
            passSwitchA = gfx.passSwitchA;
            passSwitchC = gfx.passSwitchC;
            scaleValue = gfx.scaleValue;
            return *this;
        }
    } lastFrameGfx;
    int stopAfterFrames = 0;
};

EngineStartupOptions SmallOptions()
{
    EngineStartupOptions options;
    options.width = 640;
    options.height = 480;
    return options;
}

// A destruction volume: an entity that holds an attribute of the
// destruction-volume class (the test's own tag of that class).
constexpr uint32_t kTestSetUpVolumeTag = 0x5E7A9C01;
void MakeDestructionVolume(RenID ren)
{
    static Def::AttribTagSpec tags[] = {
        {kTestSetUpVolumeTag, nullptr, Def::DT_BOOL, 0, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}};
    static Def::AttribTagGroup group = {NameCrc("test destruction volume"), "test destruction volume", "DMM", 0,
                                        {0xB52EC385, 0, 0, 0}, tags, 0, nullptr, nullptr, nullptr};
    if (!Def::FindAttribTagSpec(kTestSetUpVolumeTag))
        Def::RegisterAttribTagGroup(&group);
    RenAttribSetBoolean(ren, kTestSetUpVolumeTag, true);
}

// A destruction volume, a destructible pillar and a plain door, in an
// engine made with its managers (and a table of entities when none is open).
struct VolumeScene {
    bool ownTable = false;
    RenID setUp = 0, pillar = 0, door = 0;
};

VolumeScene MakeVolumeScene()
{
    MorvekCreateEngine(SmallOptions(), 0, 0);
    VolumeScene scene;
    scene.ownTable = GetRenTable().records == nullptr;
    if (scene.ownTable)
        RenInitTable(false);
    scene.setUp = RenCreate("material volume", 0)->renID;
    scene.pillar = RenCreate("pillar", 0)->renID;
    scene.door = RenCreate("door", 0)->renID;
    MakeDestructionVolume(scene.setUp);
    gpDMMManager->CreateComp(scene.pillar, false, false, false);
    return scene;
}

// The volumes of destruction volumes come from their own pool once the
// engine has made its managers, so the per-frame containment test, which
// walks the volume pool, leaves them out; other volumes take part, a
// destructible object's own among them.
TEST_F(EngineEntryTest, ADestructionVolumesComponentStaysOutOfTheContainmentTest)
{
    gpGameHooks = &hooks;
    const auto [ownTable, setUp, pillar, door] = MakeVolumeScene();
    ASSERT_NE(gpVolumeManager, nullptr);
    ASSERT_NE(gpVolumeManager->GetOrCreateComp(setUp), nullptr);
    EXPECT_TRUE(gpVolumeManager->HasDestructiblePool());
    const auto inUse = [] {
        const uint8_t* bytes = gpVolumeManager->InUse();
        return int(std::count(bytes, bytes + VolumeManager::kPoolSize, uint8_t(1)));
    };
    EXPECT_EQ(inUse(), 0) << "the destruction volume's component is not in the tested pool";
    ASSERT_NE(gpVolumeManager->GetOrCreateComp(pillar), nullptr);
    EXPECT_EQ(inUse(), 1) << "a destructible object's is";
    ASSERT_NE(gpVolumeManager->GetOrCreateComp(door), nullptr);
    EXPECT_EQ(inUse(), 2) << "and a plain entity's";
    RenDestroy(setUp);
    RenDestroy(pillar);
    RenDestroy(door);
    GetRenDestroyAllStep(RenDestroyAllStep::DMMManager)(false);
    gpVolumeManager->DestroyDMMVolumes();
    if (ownTable)
        RenDisposeTable();
}

// The world unload gives back the destruction's volume pool once the
// world's entities are gone; giving it back first frees every volume it
// holds, also one whose owner no longer answers as a destruction volume,
// and leaves the other volumes alone.
TEST_F(EngineEntryTest, TheDestructibleVolumesPoolGoesOnlyWithEveryVolumeInIt)
{
    gpGameHooks = &hooks;
    MorvekCreateEngine(SmallOptions(), 0, 0);
    ASSERT_NE(gpVolumeManager, nullptr);
    const bool ownTable = GetRenTable().records == nullptr;
    if (ownTable)
        RenInitTable(false);
    const RenID setUp = RenCreate("material volume", 0)->renID;
    const RenID door = RenCreate("door", 0)->renID;
    MakeDestructionVolume(setUp);
    ASSERT_NE(gpVolumeManager->GetOrCreateComp(setUp), nullptr);
    ASSERT_NE(gpVolumeManager->GetOrCreateComp(door), nullptr);
    ASSERT_TRUE(gpVolumeManager->HasDestructiblePool());
    const auto saved = gpVolumeManager->isDMMVolumeRen;
    gpVolumeManager->isDMMVolumeRen = [](RenID) { return false; };  // its attribute went first
    gpVolumeManager->DestroyDMMVolumes();
    gpVolumeManager->isDMMVolumeRen = saved;
    EXPECT_FALSE(gpVolumeManager->HasDestructiblePool());
    EXPECT_EQ(gpVolumeManager->Find(setUp), nullptr);
    EXPECT_NE(gpVolumeManager->Find(door), nullptr);

    const RenID anchor = RenCreate("another volume", 0)->renID;
    MakeDestructionVolume(anchor);
    ASSERT_NE(gpVolumeManager->GetOrCreateComp(anchor), nullptr);
    ASSERT_TRUE(gpVolumeManager->HasDestructiblePool());
    MorvekUnloadWorld(false);
    EXPECT_FALSE(gpVolumeManager->HasDestructiblePool());
    EXPECT_TRUE(gpVolumeManager->Volumes().vector().empty());
    if (ownTable)
        RenDisposeTable();
}

// The end of the world load destroys the destruction volumes with their
// entities and gives back their pool; a destructible object and a plain
// volume stay.
TEST_F(EngineEntryTest, TheWorldLoadsEndDestroysTheDestructionVolumesAndKeepsTheRest)
{
    gpGameHooks = &hooks;
    const auto [ownTable, setUp, pillar, door] = MakeVolumeScene();
    ASSERT_NE(gpVolumeManager, nullptr);
    for (const RenID ren : {setUp, pillar, door})
        ASSERT_NE(gpVolumeManager->GetOrCreateComp(ren), nullptr);
    gpDMMManager->PostWorldLoad();
    EXPECT_FALSE(RenIsValid(setUp)) << "the destruction volume is gone with its entity";
    EXPECT_EQ(gpVolumeManager->Find(setUp), nullptr);
    EXPECT_FALSE(gpVolumeManager->HasDestructiblePool());
    EXPECT_TRUE(RenIsValid(pillar));
    EXPECT_NE(gpVolumeManager->Find(pillar), nullptr);
    EXPECT_NE(gpVolumeManager->Find(door), nullptr);
    MorvekUnloadWorld(false);
    if (ownTable)
        RenDisposeTable();
}

TEST_F(EngineEntryTest, CreationCallsTheHooksInOrderAndMakesEveryManager)
{
    gpGameHooks = &hooks;
    EngineStartupOptions options = SmallOptions();
    options.noAudio = false;
    options.destructionModeA = true;
    options.aiOption = true;
    std::snprintf(options.playerName, sizeof options.playerName, "%s", "Kestrine");
    MorvekEngine* engine = MorvekCreateEngine(options, 0, 0);
    ASSERT_EQ(engine, gpMorvekEngine);
    EXPECT_EQ(hooks.calls, (Calls{"PreCreateEngine", "ParseStartupOptions", "LoadGamePrefs", "RegisterGameStrings",
                                  "LoadAnimSystemOptions", "RegisterScriptModules", "PostCreateEngine"}));
    EXPECT_EQ(gEngineGameState, kGameStateStart);
    for (const void* manager : {static_cast<const void*>(gpAIManager), static_cast<const void*>(gpPlayerManager),
                                static_cast<const void*>(gpKivraManager), static_cast<const void*>(gpNavManager),
                                static_cast<const void*>(gpGameManager), static_cast<const void*>(gpGameMessageMgr),
                                static_cast<const void*>(gpDMMManager), static_cast<const void*>(gpRegionManager)})
        EXPECT_NE(manager, nullptr);
    // The UI runtime's assertions reach the game's UI glue from here on.
    EXPECT_EQ(Kivra::GetAssertHandler(), &Morvek::KivraManager::ReportUIAssertion);
    // The UI runtime's kernel runs presentations with their scene graphs from start-up on.
    ASSERT_NE(gpKivraManager->GetKernel(), nullptr);
    ASSERT_NE(gpKivraManager->GetSceneGraphContext(), nullptr);
    EXPECT_EQ(&gpKivraManager->GetSceneGraphContext()->GetKernel(), gpKivraManager->GetKernel());
    ASSERT_NE(gpKivraManager->GetLuaContext(), nullptr);   // the presentations' script host
    EXPECT_EQ(&gpKivraManager->GetLuaContext()->GetKernel(), gpKivraManager->GetKernel());
    EXPECT_NE(gpKivraManager->GetLogicContext(), nullptr);
    EXPECT_NE(gpKivraManager->GetAnimationTrackContext(), nullptr);
    ASSERT_NE(gpKivraManager->GetContractContext(), nullptr);
    EXPECT_EQ(&gpKivraManager->GetContractContext()->GetKernel(), gpKivraManager->GetKernel());
    EXPECT_EQ(gpDMMManager->mKitMode, 2u);
    EXPECT_EQ(gpDMMManager->mTetProxyCount, 512);
    EXPECT_TRUE(gpAIManager->option);
    EXPECT_STREQ(gpPlayerManager->mPlayerActorName, "Kestrine");
    EXPECT_EQ(GetLocationHooks().frameTime, &gEngineFrameTime);      // velocities over the frame's step
    EXPECT_EQ(GetLightRendererHooks().gameTime, &gEngineGameTime);   // light effects on the game clock
    // Lights changed wholesale reset every render item's per-frame state in the next frame.
    EXPECT_EQ(GetLightRendererHooks().visibilityFlags, Morvek::GameVisibilitySystem::ResetRequestedFlag());
    for (RenDestroyStep step : {RenDestroyStep::AttachmentManager, RenDestroyStep::MeshJiggleManager,
                                RenDestroyStep::ProjectileManager, RenDestroyStep::CoverPointManager,
                                RenDestroyStep::ClothManager})
        EXPECT_NE(GetRenDestroyStep(step), nullptr);  // destroyed entities reach the managers made here
    // The cloth steps on the frame's clock, follows its owners' moves and draws as cloth while it runs.
    ASSERT_NE(gpClothManager, nullptr);
    EXPECT_EQ(gpClothManager->mFrameStep, &gEngineFrameTime);
    EXPECT_TRUE(gpClothManager->mEnabled);
    EXPECT_TRUE(gpMorvekGfx->clothSwitch);
    EXPECT_NE(GetRenDestroyAllStep(RenDestroyAllStep::ClothManager), nullptr);
    EXPECT_NE(GetLocationHooks().moved[size_t(LocationMovedTarget::Cloth)], nullptr);
    EXPECT_NE(GetLocationHooks().teleported[size_t(LocationTeleportStep::Cloth)], nullptr);
    // A destroyed breakable's destructible component goes with it; the world's unload takes the rest.
    const bool ownTable = GetRenTable().records == nullptr;
    if (ownTable)
        RenInitTable(false);
    const RenID crate = RenCreate("crate", 0)->renID;
    const RenID slab = RenCreate("slab", 0)->renID;
    for (const RenID ren : {crate, slab})
        gpDMMManager->CreateComp(ren, false, false, false);
    gpClothManager->CreateComp(crate);
    RenDestroy(crate);
    EXPECT_EQ(gpClothManager->FindComp(crate), nullptr);
    EXPECT_EQ(gpDMMManager->mBreakableComps.size(), 1u);
    EXPECT_EQ(GetDMMComp(crate), nullptr);
    GetRenDestroyAllStep(RenDestroyAllStep::DMMManager)(false);
    EXPECT_TRUE(gpDMMManager->mBreakableComps.empty());
    EXPECT_EQ(GetDMMComp(slab), nullptr);
    RenDestroy(slab);
    if (ownTable)
        RenDisposeTable();

    ASSERT_NE(engine->physicsManager, nullptr);
    EXPECT_EQ(engine->physicsManager->GetMemorySize(), 3145728u);
    EXPECT_EQ(engine->physicsWorld->GetMemorySize(), 0u);  // a single-threaded world keeps no worker memory
    ASSERT_NE(engine->physicsWorld->GetHavokWorld(), nullptr);
    EXPECT_EQ(engine->physicsWorld->GetListenerCount(), 2u);
    EXPECT_EQ(engine->physicsManager->GetEntityListenerCount(), 2u);     // the engine's tracked physics and the world's contact queue
    EXPECT_EQ(engine->physicsManager->GetConstraintListenerCount(), 1u);
    EXPECT_TRUE(TonvelIsStarted());
    EXPECT_EQ(TonvelLastMixerPresetCrc(), NameCrc("Silence"));
    EXPECT_EQ(gpMorvekGfx->backBufferWidth, 640);
    EXPECT_FLOAT_EQ(engine->GetActiveCamera()->mCamera.fieldOfView, 45.0f);
    EXPECT_FLOAT_EQ(engine->GetActiveCamera()->mCamera.aspectRatio, 640.0f / 480.0f);

    MorvekEngineShutdown();
    EXPECT_EQ(gpMorvekEngine, nullptr);
    EXPECT_FALSE(TonvelIsStarted());
}

// The engine's collision system casts in the engine's world, answers queued
// queries when a frame's render submission begins and lets go of the world
// (and its cast sphere) at shut-down.
TEST_F(EngineEntryTest, TheCollisionSystemCastsInTheEnginesWorldUntilShutDown)
{
    EngineStartupOptions options = SmallOptions();
    options.noAudio = true;
    if (GetRenTable().records == nullptr)
        RenInitTable(false);
    MorvekEngine* engine = MorvekCreateEngine(options, 0, 0);
    ASSERT_EQ(CollisionSystem::GetWorld(), engine->physicsWorld);
    EXPECT_EQ(CollisionSystem::GetHooks().gameTime, &gEngineGameTime);
    MorvekPhysics::CastInput input;
    const float from[4] = {0.0f, 5.0f, 0.0f, 1.0f};
    const float to[4] = {0.0f, -5.0f, 0.0f, 1.0f};
    input.SetFromTo(from, to, "engine test");
    // A hit reports the entity that owns the body.
    Ren* slab = RenCreate("slab", 0);
    ASSERT_NE(slab, nullptr);
    MorvekPhysicsEntity_Havok* body = PhysicsFixture::Cube(hkpMotion::MOTION_FIXED, 0.0f);
    body->SetTypeFlags(MorvekCollisionFlags::kStatic);
    body->owner = slab->renID;
    ASSERT_TRUE(engine->physicsWorld->AddEntity(body));
    CollisionSystem::CollisionResult hit;
    ASSERT_TRUE(CollisionSystem::RayCastClosest(input, hit));
    EXPECT_EQ(hit.ren, slab);
    const CollisionSystem::QueryHandle handle = CollisionSystem::QueueSphereCast(input, 0.5f, "engine test");
    CollisionSystem::Get()->BeginFrame();
    EXPECT_TRUE(CollisionSystem::IsQueryDone(&handle));
    EXPECT_NE(CollisionSystem::GetCastSphere(), nullptr);
    EXPECT_TRUE(CollisionSystem::CancelQuery(&handle));
    engine->physicsWorld->RemoveEntity(body);
    delete body;
    RenDestroy(slab->renID);
    MorvekEngineShutdown();
    EXPECT_EQ(CollisionSystem::GetWorld(), nullptr);
    EXPECT_EQ(CollisionSystem::GetCastSphere(), nullptr);
}

// A cast that ignores a carrier with its attachments passes over what the
// carrier holds that has physics, down the attachment tree; a carried entity
// without physics has no body to pass over and stays off the list.
TEST_F(EngineEntryTest, ACastIgnoringACarrierIgnoresWhatItCarriesThatHasPhysics)
{
    EngineStartupOptions options = SmallOptions();
    options.noAudio = true;
    if (GetRenTable().records == nullptr)
        RenInitTable(false);
    MorvekCreateEngine(options, 0, 0);
    auto make = [](const char* name, bool physics) {
        Ren* ren = RenCreate(name, 0);
        gpLocationManager->GetOrCreateLocationComp(ren->renID);
        if (physics)
            gpPhysicsManager->GetOrCreatePhysicsComp(ren->renID);
        return ren;
    };
    Ren* knight = make("knight", true);
    Ren* sword = make("sword", true);
    Ren* banner = make("banner", false);
    Ren* gem = make("gem", true);
    RenAttachRen(knight, sword);
    RenAttachRen(knight, banner);
    ASSERT_TRUE(gpAttachmentManager->GetOrCreateComp(sword->renID)->AttachRen(gem->renID));

    MorvekPhysics::CastInput input;
    MorvekPhysics::CastInput::IgnoreRen(knight->renID, input, true);
    const std::vector<RenID> ignored(input.ignoredRens, input.ignoredRens + input.ignoredRenCount);
    EXPECT_EQ(ignored, (std::vector<RenID>{knight->renID, sword->renID, gem->renID}));

    RenDestroyAll(false);
    MorvekEngineShutdown();
}

// The engine made without audio on the entity table, its script host started.
void StartEngineWithScripts()
{
    EngineStartupOptions options = SmallOptions();
    options.noAudio = true;
    if (GetRenTable().records == nullptr)
        RenInitTable(false);
    MorvekCreateEngine(options, 0, 0);
    ASSERT_NE(MorvekLua::GetState(), nullptr);
}

// The "ren" functions reach the engine's entity table: names borne twice,
// folder-qualified names, visibility, suspension and destruction.
TEST_F(EngineEntryTest, TheRenScriptModuleReachesTheEntityTable)
{
    ASSERT_NO_FATAL_FAILURE(StartEngineWithScripts());
    GetPathTable().RegisterFolders("level/yard", true);
    Ren* first = RenCreateInPath("twin", "level/hall");
    Ren* second = RenCreateInPath("twin", "level/yard");
    Ren* door = RenCreateInPath("door", "level/hall");
    ASSERT_TRUE(first && second && door);
    const std::string handles = "first, second, door = str2renid('" + std::to_string(first->renID) + "'), str2renid('" +
                                std::to_string(second->renID) + "'), str2renid('" + std::to_string(door->renID) + "')";
    MorvekLua::RunScript(handles.c_str(), "handles");
    const std::pair<const char*, int> cases[] = {
        {"return ren.Find('twin') == nil", 1},
        {"return ren.Find('door') == door", 1},
        {"return ren.FindByCRC(stricrc32('twin')) == first", 1},
        {"return ren.Find('twin', ren.GetPath(second)) == second", 1},
        {"return ren.FindSilent('level/yard/twin') == second", 1},
        {"return ren.Find('level/yard/twin') == second", 1},           // the folder of a qualified name
        {"return ren.Find('../yard/twin', ren.GetPath(first)) == second", 1},
        {"return ren.IsValid('level/hall/twin') and not ren.IsValid('level/twin')", 1},
        // Backslashes: the folder is unknown, so FindSilent gives nothing and
        // Find takes the leaf from the root, in every folder.
        {"return ren.FindSilent('level\\\\nowhere\\\\door') == nil", 1},
        {"return ren.Find('level\\\\nowhere\\\\door') == door", 1},
        {"return ren.Find('level\\\\nowhere\\\\twin') == nil", 1},
        {"return ren.GetAllInPath() == nil", 1},
        {"return #ren.GetAllInPath(ren.GetPath(door))", 2},
        {"return ren.MakeInvisible(door, true) and not ren.IsVisible(door)", 1},
        {"return ren.MakeInvisible(door, nil) and ren.IsVisible(door)", 1},
        {"ren.SetSuspended(door, 1) return ren.IsSuspended(door)", 1},
        {"ren.SetSuspended(door, true) return not ren.IsSuspended(door)", 1},
        {"local r = ren.Create('crate') return ren.IsValid(r) and ren.Find('crate') == r", 1},
        {"ren.Destroy(first) return not ren.IsValid(first) and ren.IsValid(second)", 1},
    };
    for (const auto& [text, expected] : cases) {
        int value = -1;
        const std::string wrapped = "return (function() " + std::string(text) + " end)() and 1 or 0";
        ASSERT_TRUE(MorvekLua::EvalCmd(std::string(text).find("#") != std::string::npos ? text : wrapped.c_str(), &value))
            << text;
        EXPECT_EQ(value, expected) << text;
    }
    RenDestroyAll(false);
    MorvekEngineShutdown();
    MorvekLua::Shutdown();
}

// Every message type of the program is a field of "messages" from the
// start, holding the CRC of its name as stricrc32 gives it.
TEST_F(EngineEntryTest, TheMessagesTableNamesEveryMessageTypeOfTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(StartEngineWithScripts());
    const char* const types[] = {
        "MsgNotifyVurorLightning", "MsgNotifyLightningExplosionHit", "MsgNotifyVurorPush", "MsgNotifyGlaiveHit",
        "MsgNotifyAIMsg", "MsgNotifyAIProjectileHitMsg", "MsgChangeMindState", "MsgNotifyAIRecycled",
        "MsgNotifyZeroGOnAcquired", "MsgNotifyZeroGOnRelased", "MsgNotifyVisibility", "MsgNotifyVurorGrip",
        "MsgNotifyGlaiveLock", "MsgNotifyOnPickupReward", "MsgVurorLockStarted", "MsgNotifyLevelUp",
        "MsgNotifyTimerMeterDone", "MsgNotifyOnHit", "MsgNotifyOnDeath", "MsgNotifyOnArrival", "MsgNotifyAISpawned",
        "MsgNotifySplineEnd", "MsgNotifyCinematicStarted", "MsgNotifyCinematicEnded", "MsgNotifyDMMFracture",
        "MsgNotifyDMMHitFracture", "MsgNotifyOnGameReset", "MsgNotifyOnGameKnockDown", "MsgNotifyBreak",
        "MsgNotifyLevelResetComplete", "MsgNotifyCineWatchEnded", "MsgNotifyCollision", "MsgNotifyGenMessage",
        "MsgNotifyOnGrab", "MsgNotifyEnterVolume", "MsgNotifyExitVolume", "MsgNotifyCombatTrigger"};
    ASSERT_EQ(std::size(types), 37u);
    for (const char* type : types) {
        const std::string text = std::string("return (type(messages.") + type + ") == 'userdata' and messages." +
                                 type + " == stricrc32('" + type + "')) and 1 or 0";
        int value = -1;
        ASSERT_TRUE(MorvekLua::EvalCmd(text.c_str(), &value)) << type;
        EXPECT_EQ(value, 1) << type;
    }
    MorvekEngineShutdown();
    MorvekLua::Shutdown();
}

// ren.IsInView asks the renderer's main view: a located entity without a
// model is a 0.1 box at its origin under its location; one with a model
// instance is that instance's box under the instance's own matrix.
TEST_F(EngineEntryTest, RenIsInViewTestsTheEntitysBoundsAgainstTheMainViewsCamera)
{
    ASSERT_NO_FATAL_FAILURE(StartEngineWithScripts());
    ASSERT_NE(gpDisplayManager, nullptr);
    // The main view looks from the origin down -z.
    static View* sView = nullptr;
    View view("in-view test");
    const float eye[3] = {0, 0, 0}, target[3] = {0, 0, -10}, up[3] = {0, 1, 0};
    view.camera.LookAt(eye, target, up);
    VintraMath::Mat44 projection;
    BuildPerspectiveMatrix(&projection, 60.0f, 1.0f, 0.1f, 100.0f, false);
    view.camera.SetProjectionMatrix(projection);
    sView = &view;
    SetMainViewLookup([] { return sView; });

    const auto located = [](const char* name, const VintraMath::Vec4& at) {
        Ren* ren = RenCreateInPath(name, "level/hall");
        LocationComp* location = gpLocationManager->GetOrCreateLocationComp(ren->renID);
        location->matrix = VintraMath::Mat44();
        location->matrix.m[3][0] = at.x, location->matrix.m[3][1] = at.y, location->matrix.m[3][2] = at.z;
        return ren;
    };
    Ren* ahead = located("ahead", VintraMath::Vec4(0, 0, -5));
    Ren* behind = located("behind", VintraMath::Vec4(0, 0, 5));
    Ren* aside = located("aside", VintraMath::Vec4(50, 0, -5));
    // Two with a model: the instance's matrix counts, not the location.
    Model model{};
    const auto modelled = [&model](const char* name, const VintraMath::Vec4& at, const VintraMath::Vec4& instanceAt) {
        Ren* ren = RenCreateInPath(name, "level/hall");
        gpLocationManager->GetOrCreateLocationComp(ren->renID)->matrix.m[3][2] = at.z;
        auto* display = new DisplayComp(*gpDisplayManager, ren->renID, 0);
        ModelInstance* instance = ModelInstance::Create(&model, NameCrc(name), nullptr);
        EXPECT_TRUE(ModelInstance::AllocateHeader(instance, 1));
        instance->header->world = VintraMath::Mat44();
        instance->header->world.m[3][2] = instanceAt.z;
        instance->header->boundsCentre = VintraMath::Vec4(0, 1, 0, 1);
        instance->header->boundsHalfExtent = VintraMath::Vec4(0.5f, 1, 0.5f, 0);
        display->modelInstance = instance;
        ren->display = display;
        return ren;
    };
    Ren* drawnAhead = modelled("drawnAhead", VintraMath::Vec4(0, 0, 5), VintraMath::Vec4(0, 0, -5));
    Ren* drawnBehind = modelled("drawnBehind", VintraMath::Vec4(0, 0, -5), VintraMath::Vec4(0, 0, 5));
    const struct {
        const Ren* ren;
        bool inView;
    } cases[] = {{ahead, true}, {behind, false}, {aside, false}, {drawnAhead, true}, {drawnBehind, false}};
    for (const auto& c : cases) {
        MorvekLua::RunScript(("r = str2renid('" + std::to_string(c.ren->renID) + "')").c_str(), "handle");
        int value = -1;
        ASSERT_TRUE(MorvekLua::EvalCmd("return ren.IsInView(r) and 1 or 0", &value));
        EXPECT_EQ(value, c.inView ? 1 : 0) << c.ren->renID;
    }
    // Without a main view nothing is in view.
    sView = nullptr;
    MorvekLua::RunScript(("r = str2renid('" + std::to_string(ahead->renID) + "')").c_str(), "handle");
    int value = -1;
    ASSERT_TRUE(MorvekLua::EvalCmd("return ren.IsInView(r) and 1 or 0", &value));
    EXPECT_EQ(value, 0);
    SetMainViewLookup(nullptr);
    for (Ren* ren : {drawnAhead, drawnBehind})
        delete ren->display;
    RenDestroyAll(false);
    MorvekEngineShutdown();
    MorvekLua::Shutdown();
}

// The "ren" attribute functions reach the entity's own attributes; a handle
// whose entity is gone reads nothing and writes nothing, also once another
// entity holds its slot. Folders are walked through their parents and
// spelled as the path table spells them.
TEST_F(EngineEntryTest, TheRenAttributesOfAStaleHandleLeaveTheEntityNowInItsSlotAlone)
{
    static Def::AttribTagSpec tags[] = {
        {NameCrc("engine_test_count"), "engine_test_count", Def::DT_INT, 0, Def::kDefNoAssetType, 1, nullptr, nullptr,
         nullptr, nullptr},
        {NameCrc("engine_test_offset"), "engine_test_offset", Def::DT_VEC3, 0, Def::kDefNoAssetType, 1, nullptr,
         nullptr, nullptr, nullptr},
        {0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}};
    static Def::AttribTagGroup group = {NameCrc("engine test tags"), "engine test tags", "Ren", 0, {0, 0, 0, 0}, tags,
                                        0, nullptr, nullptr, nullptr};
    Def::RegisterAttribTagGroup(&group);
    ASSERT_NO_FATAL_FAILURE(StartEngineWithScripts());
    GetPathTable().RegisterFolders("level/hall/north", true);
    Ren* gone = RenCreateInPath("gone", "level/hall/north");
    ASSERT_NE(gone, nullptr);
    const RenID stale = gone->renID;
    RenDestroy(stale);
    Ren* now = RenCreateInPath("now", "level/hall/north");
    ASSERT_NE(now, nullptr);
    ASSERT_EQ(now->renID & 0xFFFF, stale & 0xFFFF) << "the new entity takes the slot of the one destroyed";
    ASSERT_NE(now->renID, stale);
    RenAttribSetInt(now->renID, NameCrc("engine_test_count"), 5);
    const std::string handles = "stale, now = str2renid('" + std::to_string(stale) + "'), str2renid('" +
                                std::to_string(now->renID) + "')";
    MorvekLua::RunScript(handles.c_str(), "handles");
    MorvekLua::RunScript("_Vector = _Vector or {}", "vectors");  // what the game's "init" gives vectors
    MorvekLua::RunScript("ren.AttribSetInt(stale, 'engine_test_count', 9) ren.AttribSetVector(now, 'engine_test_offset',"
                         " math.Vector(1, 2, 3, 4))",
                         "writes");
    const std::pair<const char*, int> cases[] = {
        {"return ren.AttribGetInt(stale, 'engine_test_count')", 0},
        {"return ren.AttribGetInt(now, 'engine_test_count')", 5},
        {"return ren.AttribExists(now, 'engine_test_count') and 1 or 0", 1},
        {"return ren.AttribExists(stale, 'engine_test_count') and 1 or 0", 0},
        {"return math.VectorGet(ren.AttribGetVector(now, 'engine_test_offset'), 'z')", 3},
        {"return math.VectorGet(ren.AttribGetVector(now, 'engine_test_offset'), 'w')", 0},
        {"return #ren.GetAllInPath('level/hall')", 1},            // below the hall, in its north folder
        {"return #ren.GetAllInPath('level/hall', true)", 0},
        {"return ren.GetPathStringDebug(stale) == '(error)' and 1 or 0", 1},
        {"return ren.LoadActor('Plenk/Actors/nothing.actor.xml') == nil and 1 or 0", 1},
        {"return ren.FindRelativePath('../north/.', ren.GetPath(now)) == ren.GetPath(now) and 1 or 0", 1},
        {"return ren.IsOfActorType(now, 'Plenk/Actors/crate.actor.xml') and 1 or 0", 0},   // made from no actor
        {"return ren.IsSectorVisible(now) and 1 or 0", 0},                                   // no location
    };
    for (const auto& [text, expected] : cases) {
        int value = -1;
        ASSERT_TRUE(MorvekLua::EvalCmd(text, &value)) << text;
        EXPECT_EQ(value, expected) << text;
    }
    EXPECT_EQ(RenAttribGetInt(now->renID, NameCrc("engine_test_count")), 5) << "the stale handle's write reached it";
    char spelled[PathTable::kPathTextSize] = {};
    ASSERT_TRUE(GetPathTable().BuildPathText(spelled, now->pathKey));
    MorvekLua::RunScript("folderText = ren.GetPathStringDebug(now)", "folder");
    int same = 0;
    ASSERT_TRUE(MorvekLua::EvalCmd(("return folderText == '" + std::string(spelled) + "' and 1 or 0").c_str(), &same));
    EXPECT_EQ(same, 1) << "the folder as the path table spells it: " << spelled;
    RenDestroyAll(false);
    MorvekEngineShutdown();
    MorvekLua::Shutdown();
}

// morvek.PauseGame pauses the frame once: a second pause tells the audio
// nothing; the resume is asked for and the frame stays paused until the next
// in-game frame begins. The scripts' switches, captures and the catalog's
// access list reach the engine.
TEST_F(EngineEntryTest, AScriptPausesTheGameOnceAndItsResumeWaitsForTheNextFrame)
{
    ASSERT_NO_FATAL_FAILURE(StartEngineWithScripts());
    ASSERT_NE(gpAudioManager, nullptr);
    gEngineGameState = kGameStateWorld;
    gEngineTimeMode = kTimeRunning;
    gpAudioManager->SetGameState(2);
    MorvekLua::RunScript("morvek.PauseGame(true)", "pause");
    EXPECT_EQ(gEngineTimeMode, kTimePaused);
    EXPECT_EQ(gpAudioManager->GameState(), 1) << "the audio hears of the pause";
    gpAudioManager->SetGameState(2);
    MorvekLua::RunScript("morvek.PauseGame(true)", "again");
    EXPECT_EQ(gpAudioManager->GameState(), 2) << "a second pause tells the audio nothing";
    MorvekLua::RunScript("morvek.PauseGame(false)", "resume");
    EXPECT_EQ(gEngineTimeMode, kTimePaused) << "the resume waits for the next frame";
    EXPECT_TRUE(gpMorvekEngine->resumeFlag);

    MorvekLua::RunScript("morvek.SetDebugDraw(true) morvek.SetDebugDrawGravity(1) morvek.StartMovieCapture('take')"
                         " morvek.StopMovieCapture() morvek.StartMovieCapture(string.rep('m', 40))"
                         " morvek.StartMovieCapture() morvek.SetCaptureFrameNumber(12) morvek.SetCaptureFrameNumberState(3)"
                         " black = morvek.BlackWhileLoading()",
                         "switches");
    EXPECT_TRUE(gpMorvekEngine->debugDraw);
    EXPECT_TRUE(gpMorvekEngine->debugDrawGravity);
    EXPECT_TRUE(gpMorvekEngine->captureSettings.movieCapture);
    EXPECT_EQ(std::string(gpMorvekEngine->captureSettings.fileName), std::string(31, 'm')) << "no name keeps the last";
    EXPECT_EQ(gpMorvekEngine->captureSettings.frameNumber, 12);
    EXPECT_TRUE(gpMorvekEngine->captureSettings.appendFrameNumber);
    EXPECT_EQ(gpMorvekEngine->loadCountdown, 3);
    int values = 0;
    ASSERT_TRUE(MorvekLua::EvalCmd("return (black and 1 or 0) + morvek.GetCaptureFrameNumber() * 10"
                                   " + (morvek.GetCaptureFrameNumberState() and 100 or 0)",
                                   &values));
    EXPECT_EQ(values, 221);
    MorvekEngineShutdown();
    MorvekLua::Shutdown();
}

// A behaviour event of an animated entity reaches the scripts' message
// handler as a named event to the script listener's entity, once per event;
// an event the listener does not hear sends nothing.
TEST_F(EngineEntryTest, ABehaviourEventReachesTheScriptsAsANamedEventToTheListener)
{
    EngineStartupOptions options = SmallOptions();
    options.noAudio = true;
    if (GetRenTable().records == nullptr)
        RenInitTable(false);
    MorvekCreateEngine(options, 0, 0);
    ASSERT_NE(MorvekLua::GetState(), nullptr);
    MorvekLua::RunScript("morvek = morvek or {}; heard = {}; "
                         "function morvek.SendMsg(m, t) heard[#heard + 1] = m.name; toListener = (m.target == t) end",
                         "listener");
    Ren* ragdoll = RenCreate("ragdoll", 0);
    Ren* watcher = RenCreate("watcher", 0);
    gpAnimationManager->CreateAnimationComp(ragdoll->renID, 0);
    AnimationComp* comp = gpAnimationManager->GetAnimationComp(ragdoll->renID);
    ASSERT_NE(comp, nullptr);
    RenBehaviorScriptListener listener;
    listener.listener = watcher->renID;
    listener.comp = comp;
    comp->SetScriptListener(&listener);
    BehaviorData::ParameterOverrideData params;
    comp->ForwardBehaviorEventToScript(5, params);                                   // the flail
    comp->ForwardBehaviorEventToScript(AnimationComp::kEventCollision, params);     // no collision threshold
    int count = 0, flail = 0, toListener = 0;
    ASSERT_TRUE(MorvekLua::EvalCmd("return #heard", &count));
    ASSERT_TRUE(MorvekLua::EvalCmd("return heard[1] == 'Behavior:Flail' and 1 or 0", &flail));
    ASSERT_TRUE(MorvekLua::EvalCmd("return toListener and 1 or 0", &toListener));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(flail, 1);
    EXPECT_EQ(toListener, 1);
    comp->SetScriptListener(nullptr);
    RenDestroyAll(false);
    MorvekEngineShutdown();
    MorvekLua::Shutdown();
}

// A body of an animated entity's physics that follows a bone is put at the
// bone in the engine's physics world by the first frame, then carried by
// velocity onto the bone as the entity moves; taking the keyframed bodies
// away leaves the world without it and the body still.
TEST_F(EngineEntryTest, ABoneDrivenBodyJoinsThePhysicsWorldAtItsBoneAndFollowsItByVelocity)
{
    EngineStartupOptions options = SmallOptions();
    options.noAudio = true;
    if (GetRenTable().records == nullptr)
        RenInitTable(false);
    MorvekEngine* engine = MorvekCreateEngine(options, 0, 0);
    Ren* golem = RenCreate("golem", 0);
    LocationComp* location = gpLocationManager->GetOrCreateLocationComp(golem->renID);
    location->SetPosition(VintraMath::Vec4(3, 0, 0, 1), false);
    PhysicsComp* physics = gpPhysicsManager->GetOrCreatePhysicsComp(golem->renID);
    ASSERT_NE(physics, nullptr);
    MorvekPhysicsEntity_Havok* hand = PhysicsFixture::Cube(hkpMotion::MOTION_KEYFRAMED, 10.0f, 0.1f, -5.0f);
    hand->owner = golem->renID;
    RenRigidBodyStruct entry;
    entry.body = hand;
    entry.nameKey = NameCrc("lHand[0]");
    entry.boneIndex = 0;
    entry.state = 0;   // the bone drives the body, not the body the entity
    physics->bodies.push_back(entry);
    golem->flags |= kRenFlagInWorld;
    gpAnimationManager->CreateAnimationComp(golem->renID, 0);
    AnimationComp* comp = gpAnimationManager->GetAnimationComp(golem->renID);
    ASSERT_NE(comp, nullptr);
    if (!comp->choreManager)
        comp->choreManager = ChoreManager::Create(golem->renID, "");
    gpAnimationManager->InitAnimationComp(golem->renID);
    ASSERT_TRUE(comp->hasKeyframedBodies);
    ASSERT_EQ(hand->GetWorld(), nullptr);

    const float dt = 1.0f / 30.0f;
    gpAnimationManager->MoveAll(dt);
    EXPECT_EQ(hand->GetWorld(), engine->physicsWorld) << "placed and added by the first frame";
    VintraMath::Mat44 at;
    hand->GetTransform(at);
    EXPECT_NEAR(at.m[3][0], 3.0f, 1e-4f);
    EXPECT_NEAR(at.m[3][1], 0.0f, 1e-4f);

    location->SetPosition(VintraMath::Vec4(4, 0, 0, 1), false);
    gpAnimationManager->MoveAll(dt);
    EXPECT_EQ(comp->keyframedBodyCount, 1);
    EXPECT_NEAR(hand->GetLinearVelocity().x, 1.0f / dt, 0.05f) << "one metre to go in one frame";
    EXPECT_NEAR(hand->GetLinearVelocity().y, 0.0f, 1e-3f);

    comp->RemoveKeyframedBodies();
    EXPECT_EQ(hand->GetWorld(), nullptr);
    EXPECT_NEAR(hand->GetLinearVelocity().x, 0.0f, 1e-6f);
    RenDestroyAll(false);
    MorvekEngineShutdown();
}

// An animated entity that leaves the world stops its physical character:
// the blend back to animation ends and its collision feedback is on again.
TEST_F(EngineEntryTest, AnAnimatedEntityLeavingTheWorldStopsItsPhysicalCharacter)
{
    EngineStartupOptions options = SmallOptions();
    options.noAudio = true;
    if (GetRenTable().records == nullptr)
        RenInitTable(false);
    MorvekCreateEngine(options, 0, 0);
    Ren* ren = RenCreate("walker", 0);
    gpLocationManager->GetOrCreateLocationComp(ren->renID);
    gpAnimationManager->CreateAnimationComp(ren->renID, 0);
    AnimationComp* comp = gpAnimationManager->GetAnimationComp(ren->renID);
    ASSERT_NE(comp, nullptr);
    if (!comp->choreManager)
        comp->choreManager = ChoreManager::Create(ren->renID, "");
    RenAddToWorld(ren, VintraMath::Vec4(0, 0, 0, 1));
    ASSERT_NE(ren->flags & kRenFlagInWorld, 0u);
    comp->blendState = 2;
    comp->blendTimer = 0.5f;
    comp->collisionFeedbackEnabled = false;
    RenRemoveFromWorld(ren);
    EXPECT_EQ(comp->blendState, 0);
    EXPECT_EQ(comp->blendTimer, 0.0f);
    EXPECT_TRUE(comp->collisionFeedbackEnabled);
    RenDestroyAll(false);
    MorvekEngineShutdown();
}

// The engine connects the collision tagger to its effect records, and the
// world update spawns the hit effects the frame's contacts queued.
TEST_F(EngineEntryTest, AWorldUpdateSpawnsTheHitEffectsTheTaggerQueued)
{
    EngineStartupOptions options = SmallOptions();
    options.noAudio = true;
    if (GetRenTable().records == nullptr)
        RenInitTable(false);
    MorvekEngine* engine = MorvekCreateEngine(options, 0, 0);
    ASSERT_NE(CollisionTagger::GetServices().triggerEffect, nullptr);
    GetVisualEffectMgr()->DestroyAllEffects();
    VfxResponseElement element{};
    element.mVfx = 0x5EED;
    CollisionTagger::HitRecord hit;
    hit.position = VintraMath::Vec4(1.0f, 2.0f, 3.0f);
    hit.normal = VintraMath::Vec4(0.0f, 1.0f, 0.0f);
    hit.set = true;
    CollisionTagger::Get().QueueVfxHit(&element, 0, hit, 1.0f);
    MorvekWorldUpdate(engine, 1.0f / 30.0f);
    EXPECT_EQ(CollisionTagger::Get().QueuedVfxHitCount(), 0);
    ASSERT_EQ(GetVisualEffectMgr()->started.size(), 1u);
    EXPECT_EQ(GetVisualEffectMgr()->started[0]->assetId, 0x5EEDu);
    EXPECT_EQ(GetVisualEffectMgr()->started[0]->world.m[3][2], 3.0f);
    GetVisualEffectMgr()->DestroyAllEffects();
    RenDestroyAll(false);  // the update's default lights, whose components go with the engine's managers
    MorvekEngineShutdown();
    CollisionTagger::SetServices(CollisionTagger::Services());
}

TEST_F(EngineEntryTest, AFailedScriptCallRaisesTheEnginesScriptErrorIndicator)
{
    EngineStartupOptions options = SmallOptions();
    options.noAudio = true;
    MorvekEngine* engine = MorvekCreateEngine(options, 0, 0);
    ASSERT_NE(MorvekLua::GetState(), nullptr);
    EXPECT_EQ(engine->scriptErrorFlag, 0);
    MorvekLua::RunScript("local t = nil; return t.field", "failing");
    EXPECT_EQ(engine->scriptErrorFlag, 1);
    EXPECT_FLOAT_EQ(engine->scriptErrorTime, 10.9f);
    const uint8_t* flag = &engine->scriptErrorFlag;
    MorvekEngineShutdown();
    EXPECT_NE(MorvekLua::ScriptErrorFlag(), flag);  // the host no longer writes into the deleted engine
    MorvekLua::Shutdown();
}

TEST_F(EngineEntryTest, TheFirstWorldUpdateCreatesTheTwoDefaultLightsOnce)
{
    EngineStartupOptions options = SmallOptions();
    options.noAudio = true;
    if (GetRenTable().records == nullptr)
        RenInitTable(false);
    MorvekEngine* engine = MorvekCreateEngine(options, 0, 0);
    MorvekWorldUpdate(engine, 1.0f / 30.0f);
    MorvekWorldUpdate(engine, 1.0f / 30.0f);
    ASSERT_EQ(gpLightManager->Comps().size(), 2u);
    std::vector<std::string> names;
    for (const LightComp* comp : gpLightManager->Comps()) {
        names.emplace_back(comp->name.c_str());
        EXPECT_EQ(RenGetPath(comp->renID), NameCrc("[Default]"));
        EXPECT_FLOAT_EQ(comp->data.matrix.m[3][1], 1400.0f);
        EXPECT_NEAR(comp->data.matrix.m[2][0], names.back() == "[DefaultDirLight1]" ? -0.57735f : 0.57735f, 1e-5f);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Calls{"[DefaultDirLight1]", "[DefaultDirLight2]"}));
    RenDestroyAll(false);
    MorvekEngineShutdown();
}

// The engine's frame re-places attached entities in its react pass, down a
// three-level hierarchy; destroying the owner takes them along, and hiding it
// hides what it carries, which the display finds through the bound hook.
TEST_F(EngineEntryTest, AttachedEntitiesFollowTheirOwnerInTheFrameAndGoWithIt)
{
    EngineStartupOptions options = SmallOptions();
    options.noAudio = true;
    if (GetRenTable().records == nullptr)
        RenInitTable(false);
    MorvekEngine* engine = MorvekCreateEngine(options, 0, 0);
    ASSERT_NE(gpAttachmentManager, nullptr);
    ASSERT_NE(gpAttacheeManager, nullptr);
    auto place = [](const char* name, float x) {
        Ren* ren = RenCreate(name, 0);
        LocationComp* location = gpLocationManager->GetOrCreateLocationComp(ren->renID);
        location->matrix.m[3][0] = x;
        return ren;
    };
    Ren* knight = place("knight", 0);
    Ren* sword = place("sword", 1);
    Ren* gem = place("gem", 2);
    RenAttachRen(knight, sword);
    ASSERT_TRUE(gpAttachmentManager->GetOrCreateComp(sword->renID)->AttachRen(gem->renID));
    EXPECT_EQ(gpAttachmentManager->GetParent(gem->renID), sword->renID);

    knight->location->SetPosition(VintraMath::Vec4(0, 0, 5));
    MorvekWorldUpdate(engine, 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(sword->location->Position().z, 5.0f);
    EXPECT_FLOAT_EQ(gem->location->Position().z, 5.0f);
    EXPECT_FLOAT_EQ(gem->location->Position().x, 2.0f);

    RenID carried[4];
    ASSERT_EQ(GetDisplayHooks().attachedRens(knight->renID, carried, 4), 1);
    EXPECT_EQ(carried[0], sword->renID);
    RenSetVisible(knight->renID, false, true);
    EXPECT_EQ(sword->flags & kRenFlagVisible, 0u);
    EXPECT_EQ(gem->flags & kRenFlagVisible, 0u);

    const RenID swordId = sword->renID, gemId = gem->renID;
    RenDestroy(knight->renID);
    EXPECT_FALSE(RenIsValid(swordId));
    EXPECT_FALSE(RenIsValid(gemId));
    EXPECT_EQ(gpAttacheeManager->Count(), 0u);
    RenDestroyAll(false);
    MorvekEngineShutdown();
}

// The effect manager's stop, kill and reset of an owner reach what it
// carries through its attachments, as the start-up binds them, down to the
// second level: the gem's main effect is switched off and back on.
TEST_F(EngineEntryTest, EffectOperationsOnAnOwnerReachWhatItCarries)
{
    EngineStartupOptions options = SmallOptions();
    options.noAudio = true;
    if (GetRenTable().records == nullptr)
        RenInitTable(false);
    MorvekCreateEngine(options, 0, 0);
    ASSERT_NE(gpVfxManager, nullptr);
    Ren* knight = RenCreate("knight", 0);
    Ren* sword = RenCreate("sword", 0);
    Ren* gem = RenCreate("gem", 0);
    for (Ren* ren : {knight, sword, gem})
        gpLocationManager->GetOrCreateLocationComp(ren->renID);
    RenAttachRen(knight, sword);
    ASSERT_TRUE(gpAttachmentManager->GetOrCreateComp(sword->renID)->AttachRen(gem->renID));
    VfxComp* glow = gpVfxManager->GetOrCreateComp(gem->renID);
    glow->SetMainEffect(0x70, VintraMath::Vec4(1, 1, 1, 1), true);
    ASSERT_TRUE(glow->FindHook(0)->wanted);

    EXPECT_FALSE(gpVfxManager->StopEffectsOnRen(knight->renID));
    EXPECT_FALSE(glow->FindHook(0)->wanted);
    EXPECT_FALSE(gpVfxManager->ResetHooksOnRen(knight->renID));
    EXPECT_TRUE(glow->FindHook(0)->wanted);
    EXPECT_FALSE(gpVfxManager->KillEffectsOnRen(knight->renID));
    EXPECT_FALSE(glow->FindHook(0)->wanted);
    RenDestroyAll(false);
    MorvekEngineShutdown();
}

// An entity plays along a spline in the engine's think pass and is told at
// its end through its message component; a spline that follows its entity
// moves with it through the location's notification.
TEST_F(EngineEntryTest, AnEntityPlaysAlongASplineInTheFrameAndIsToldAtItsEnd)
{
    EngineStartupOptions options = SmallOptions();
    options.noAudio = true;
    if (GetRenTable().records == nullptr)
        RenInitTable(false);
    MorvekEngine* engine = MorvekCreateEngine(options, 0, 0);
    ASSERT_NE(gpSplineAnimManager, nullptr);
    auto place = [](const char* name) {
        Ren* ren = RenCreate(name, 0);
        gpLocationManager->GetOrCreateLocationComp(ren->renID);
        return ren;
    };
    Ren* path = place("path");
    SplineComp* spline = gpSplineManager->GetOrCreateComp(path->renID);
    spline->InsertKnot(0, VintraMath::Vec4(0, 0, 0));
    spline->InsertKnot(0.05f, VintraMath::Vec4(1, 0, 0));
    Ren* cart = place("cart");
    SplineAnimComp* anim = gpSplineAnimManager->GetOrCreateComp(cart->renID);
    static std::vector<std::pair<int32_t, int32_t>> ends;
    ends.clear();
    gpGameMessageMgr->FindMessageComp(cart->renID)->RegisterHandler(
        MsgNotifySplineEnd::Type(), [](const GameMessage& message, RenID, RenID) {
            const auto& end = static_cast<const MsgNotifySplineEnd&>(message).Get();
            ends.emplace_back(end.track, end.behavior);
            return true;
        });
    anim->SetTrackSpline(0, path->renID);
    anim->SetController(&SplineAnimComp::LocationController);
    anim->Play(0, 0);
    gEngineFrameTime = 1.0f / 30.0f;  // the frame's step, as the engine frame sets it
    for (int frame = 0; frame < 4; ++frame)
        MorvekWorldUpdate(engine, gEngineFrameTime);
    EXPECT_GT(cart->location->Position().x, 0.5f);
    EXPECT_EQ(ends, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}}));

    path->location->SetPosition(VintraMath::Vec4(0, 3, 0));  // the spline follows its entity
    EXPECT_FLOAT_EQ(spline->EvaluatePosition(0).y, 3.0f);
    RenDestroyAll(false);
    MorvekEngineShutdown();
}

// The light manager runs on the renderer's records: a light that publishes
// global colour B writes it into the scene record the draws read, the other
// three factors stay white, and a frame without it makes B white again. The
// lights see the sectors the renderer found visible.
TEST_F(EngineEntryTest, LightsPublishGlobalColoursIntoTheSceneRecordAndSeeTheVisibleSectors)
{
    EngineStartupOptions options = SmallOptions();
    options.noAudio = true;
    if (GetRenTable().records == nullptr)
        RenInitTable(false);
    GetRenderGlobals().globalLights[2] = VintraMath::Vec4(0, 0, 0, 0);   // left over from an earlier engine
    MorvekEngine* engine = MorvekCreateEngine(options, 0, 0);
    for (const VintraMath::Vec4& factor : GetRenderGlobals().globalLights)
        EXPECT_EQ(factor.x + factor.y + factor.z + factor.w, 4.0f);
    MorvekWorldUpdate(engine, 1.0f / 30.0f);
    ASSERT_FALSE(gpLightManager->Comps().empty());
    LightComp* comp = *gpLightManager->Comps().begin();
    Light* light = comp->light;
    light->effects = new LightEffectsData();
    light->effects->internal_.flags = 2u << 3;   // global colour slot B
    light->data.colourOut = VintraMath::Vec4(0.25f, 0.5f, 0.75f, 1.0f);
    Ren* ren = RenGetRecord(comp->renID);
    ASSERT_NE(ren->location, nullptr);
    ren->location->sectors.sectors = 0x4;

    GetSectorSystem().visibleMask[0] = 0x4;
    gpLightManager->UpdateAll();
    const VintraMath::Vec4* factors = GetRenderGlobals().globalLights;
    EXPECT_EQ(factors[1].x, 0.25f);
    EXPECT_EQ(factors[1].z, 0.75f);
    for (int i : {0, 2, 3})
        EXPECT_EQ(factors[i].x + factors[i].y + factors[i].z + factors[i].w, 4.0f) << i;
    EXPECT_NE(light->flags & kLightInVisibleSector, 0u);

    light->effects->internal_.flags = 0;
    GetSectorSystem().visibleMask[0] = 0x1;
    gpLightManager->UpdateAll();
    EXPECT_EQ(factors[1].x, 1.0f);
    EXPECT_EQ(light->flags & kLightInVisibleSector, 0u);
    GetSectorSystem().visibleMask[0] = 0;
    RenDestroyAll(false);
    MorvekEngineShutdown();
}

// Tearing the engine down shuts the renderer's device down with it: the
// sector tables the world left are emptied.
TEST_F(EngineEntryTest, DestroyingTheManagersShutsTheRendererDown)
{
    EngineStartupOptions options = SmallOptions();
    options.noAudio = true;
    MorvekCreateEngine(options, 0, 0);
    ASSERT_TRUE(gpMorvekGfx->HasDevice());
    GetSectorSystem().volumeMap = new SectorVolumeMap();
    MorvekEngineShutdown();
    MorvekDestroyManagers();
    EXPECT_EQ(gpMorvekGfx, nullptr);
    EXPECT_EQ(GetSectorSystem().volumeMap, nullptr);
}

TEST_F(EngineEntryTest, WithoutAudioNoAudioSystemStartsAndShutdownToleratesIt)
{
    EngineStartupOptions options = SmallOptions();
    options.noAudio = true;
    MorvekCreateEngine(options, 0, 0);
    EXPECT_FALSE(TonvelIsStarted());
    EXPECT_TRUE(gEngineAudioOff);
    MorvekEngineShutdown();
    EXPECT_FALSE(TonvelIsStarted());
}

// Every engine starts the audio library on the sound device (the null
// output in tests) and its shut-down takes the library down with every
// voice it made (AddressSanitizer tells of one left behind), so a process
// may start it again and again.
TEST_F(EngineEntryTest, EachEngineStartsTheAudioLibraryOnTheDeviceAndItsShutdownLeavesNoVoice)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EngineStartupOptions options = SmallOptions();
        options.noAudio = false;
        MorvekCreateEngine(options, 0, 0);
        ASSERT_TRUE(TonvelIsStarted());
        ASSERT_NE(Tonvel::GetDriver(), nullptr);
        EXPECT_NE(Tonvel::GetDriver()->GetMasteringVoice(), nullptr);
        const float position[3] = {0, 0, 0}, front[3] = {0, 0, 1}, top[3] = {0, 1, 0};
        TonvelUpdate(1.0f / 30.0f, position, front, top);
        MorvekEngineShutdown();
        EXPECT_FALSE(TonvelIsStarted());
        EXPECT_EQ(Tonvel::GetDriver(), nullptr);
        MorvekDestroyManagers();
    }
}

// Each engine builds the physics kit with a real world and takes every kit
// object with it when it goes, so a process may make engines again and again.
TEST_F(EngineEntryTest, EachEngineStepsARealPhysicsWorldAndLeavesNoKitObjectBehind)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EngineStartupOptions options = SmallOptions();
        options.noAudio = true;
        MorvekEngine* engine = MorvekCreateEngine(options, 0, 0);
        ASSERT_NE(engine->physicsWorld, nullptr);
        ASSERT_NE(engine->physicsWorld->GetHavokWorld(), nullptr);
        EXPECT_FALSE(engine->physicsManager->GetSortCollisionEvents());
        EXPECT_EQ(engine->physicsWorld->GetCollisionFilters().size(), 1u);
        engine->physicsWorld->Step(1.0f / 60.0f, true);
        EXPECT_FLOAT_EQ(engine->physicsWorld->GetStepInfo().endTime, 1.0f / 60.0f);
        MorvekEngineShutdown();
        MorvekDestroyManagers();
        const MorvekPhysicsRegistry& registry = MorvekPhysicsRegistry::Get();
        EXPECT_TRUE(registry.entities.empty());
        EXPECT_TRUE(registry.worlds.empty());
        EXPECT_TRUE(registry.collisionFilters.empty());
        EXPECT_TRUE(registry.contactListeners.empty());
        EXPECT_TRUE(registry.volumes.empty());
        EXPECT_EQ(MorvekPhysicsManager_Havok::Get(), nullptr);
        EXPECT_FALSE(hkBaseSystem::isInitialized());
    }
}

// The blocks taken from the heap while the cloth test watches.
std::mutex gClothBlocksLock;
std::map<void*, size_t> gClothBlocks;
bool gClothCalls = false;  // blocks are counted while the cloth's own calls run; frees always
const jov::AllocObserver kClothBlockObserver = {
    [](void* block, size_t size, jov::GameHeapID, const char*) {
        std::lock_guard<std::mutex> hold(gClothBlocksLock);
        if (gClothCalls)
            gClothBlocks[block] = size;
    },
    [](void* block) {
        std::lock_guard<std::mutex> hold(gClothBlocksLock);
        gClothBlocks.erase(block);
    }};

// Engines made and destroyed in turn, each with an entity wearing two cloth
// items: the world's unload reaches the cloth through the bound step, clears
// a running cinematic, and gives back every block the cloth took.
TEST_F(EngineEntryTest, EachEngineUnloadsItsClothAndKeepsNoClothBlock)
{
    QEL::CoreInitialisedForTest core;  // the engine's scheduler makes its workers, as in the program
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EngineStartupOptions options = SmallOptions();
        options.noAudio = true;
        MorvekCreateEngine(options, 0, 0);
        ASSERT_NE(gpClothManager, nullptr);
        ASSERT_TRUE(jov::Scheduler::IsCreated());
        const bool ownTable = GetRenTable().records == nullptr;
        if (ownTable)
            RenInitTable(false);
        MorvekRegisterDefTypes();  // the cloth item's type, once per process
        const Def::BlockHandle item = Def::BlockHandle::newDef("DT_CLOTHITEM");
        ASSERT_NE(item.mBlock, nullptr);
        gClothBlocks.clear();
        const RenID caped = RenCreate("caped", 0)->renID;
        jov::SetAllocObserver(&kClothBlockObserver);
        gClothCalls = true;
        ClothComp* comp = gpClothManager->CreateComp(caped);
        comp->AddClothItem(item);
        comp->AddClothItem(item);
        gpClothManager->CreatePieces(caped);
        ASSERT_NE(comp->mEntities[1]->mPiece, nullptr);
        gpClothManager->mCinematicMode = true;
        for (int frame = 0; frame < 3; ++frame) {
            gEngineFrameTime = 1.0f / 30.0f;
            for (int stage = 0; stage < 3; ++stage)
                gpClothManager->Submit(stage);
        }
        gClothCalls = false;
        RenDestroyAll(false);
        jov::SetAllocObserver(nullptr);
        EXPECT_EQ(gpClothManager->FindComp(caped), nullptr);
        EXPECT_FALSE(gpClothManager->mCinematicMode);
        for (const auto& [block, size] : gClothBlocks)
            ADD_FAILURE() << "a block of " << size << " bytes kept";
        Def::DefinitionFreeBlock(item.mBlock, item.mType, true);
        if (ownTable)
            RenDisposeTable();
        MorvekEngineShutdown();
        MorvekDestroyManagers();
        EXPECT_EQ(gpClothManager, nullptr);
    }
}

TEST_F(EngineEntryTest, AScriptCollisionListenerSendsItsEntityACollisionMessage)
{
    EngineStartupOptions options = SmallOptions();
    options.noAudio = true;
    MorvekEngine* engine = MorvekCreateEngine(options, 0, 0);
    MorvekPhysics::BoxShapeDesc floorBox;
    floorBox.halfExtents = {5, 5, 5};
    MorvekPhysicsEntity_Base* floor = engine->physicsWorld->CreateBoxBody(true, floorBox, VintraMath::Vec4(0, -5, 0));
    floor->owner = 41;
    MorvekPhysics::BoxShapeDesc crateBox;
    crateBox.halfExtents = {0.5f, 0.5f, 0.5f};
    auto* crate = static_cast<MorvekPhysicsEntity_Havok*>(
        engine->physicsWorld->CreateBoxBody(false, crateBox, VintraMath::Vec4(0, 0.6f, 0)));
    crate->owner = 42;
    {
        Morvek::PhysicsComp comp(42);
        comp.bodies.push_back({crate, 0, -1, 1});
        comp.SetScriptCollisionListener(new Morvek::RenScriptCollisionListener);
        static RenID gotCollider;
        gotCollider = 0;
        gpGameMessageMgr->GetOrCreateMessageComp(42)->RegisterHandler(
            MsgNotifyCollision::Type(), [](const GameMessage& m, RenID, RenID) {
                gotCollider = static_cast<const MsgNotifyCollision&>(m).Get().collidingRen;
                return true;
            });
        for (int i = 0; i < 30 && gotCollider == 0; ++i)
            engine->physicsWorld->Step(1.0f / 60.0f, true);
        EXPECT_EQ(gotCollider, 41u);
        EXPECT_TRUE(comp.GetScriptCollisionListener()->collided);
        gpGameMessageMgr->DestroyMessageComp(42);
    }  // the component takes the crate with it
    delete floor;
    MorvekEngineShutdown();
    MorvekDestroyManagers();
}

TEST_F(EngineEntryTest, ImageBasedLightingIsSetUpOnlyWhenTheOptionsAskForIt)
{
    for (const bool enabled : {false, true}) {
        EngineStartupOptions options = SmallOptions();
        options.noAudio = true;
        options.iblEnabled = enabled;
        MorvekCreateEngine(options, 0, 0);
        EXPECT_EQ(GetIBL()->targets[IBL::kRenderProbe0] != nullptr, enabled) << "switch " << enabled;
        MorvekEngineShutdown();
        MorvekDestroyManagers();   // the device goes, and the probe capture's targets with it
        EXPECT_EQ(GetIBL()->targets[IBL::kRenderProbe0], nullptr);
    }
}

TEST_F(EngineEntryTest, ViewsChooseTheFieldOfViewAndAspect)
{
    struct Case {
        int views;
        bool split;
        float fov, aspect;
    } const cases[] = {
        {1, true, 45.0f, 4.0f / 3.0f},
        {2, true, 60.0f, 8.0f / 3.0f},
        {2, false, 60.0f, 2.0f / 3.0f},
    };
    for (const Case& c : cases) {
        EngineStartupOptions options = SmallOptions();
        options.noAudio = true;
        options.viewCount = c.views;
        options.splitLayout = c.split;
        MorvekEngine* engine = MorvekCreateEngine(options, 0, 0);
        EXPECT_FLOAT_EQ(engine->fieldOfView, c.fov) << c.views << " views";
        EXPECT_FLOAT_EQ(engine->GetActiveCamera()->mCamera.aspectRatio, c.aspect) << c.views << " views, split " << c.split;
        MorvekEngineShutdown();
    }
}

TEST_F(EngineEntryTest, ADeviceThatCannotBeMadeEndsTheProcessWith1092)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EngineStartupOptions options = SmallOptions();
    options.width = 0;
    EXPECT_EXIT(MorvekCreateEngine(options, 0, 0), ::testing::ExitedWithCode(kExitStatusOf1092), "could not be created");
}

TEST_F(EngineEntryTest, EntryWithADisplayTooLargeForTheDeviceEndsWith1092)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QEL::SetPrefShort(CFSTR("GameDisplayWidth"), 20000);
    EXPECT_EXIT(MorvekEngineMain(), ::testing::ExitedWithCode(kExitStatusOf1092), "could not be created");
    QEL::SetPrefValue(CFSTR("GameDisplayWidth"), nullptr);
}

TEST_F(EngineEntryTest, DocumentingTheBlocksWritesTheFileAndEndsWithZero)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = ::testing::TempDir() + "engine-blocks.txt";
    std::remove(path.c_str());
    EngineStartupOptions options = SmallOptions();
    options.documentBlocks = true;
    std::snprintf(options.documentPath, sizeof options.documentPath, "%s", path.c_str());
    EXPECT_EXIT(MorvekCreateEngine(options, 0, 0), ::testing::ExitedWithCode(0), "");
    FILE* file = std::fopen(path.c_str(), "rb");
    EXPECT_NE(file, nullptr);
    if (file)
        std::fclose(file);
    std::remove(path.c_str());
}

TEST_F(EngineEntryTest, AFailedFirstWorldLoadStillRunsTheLoopAndGives80)
{
    // The campaign's start level has no pack.
    GameManager::GetCampaignState()->AddStateMachine({"qv_frontendintro.xni", {"nosuchlevel"}});
    EXPECT_EQ(MorvekEngineMain(), kExitFirstLoadFailed);
    EXPECT_EQ(hooks.calls.front(), "CreateGameSystems");
    EXPECT_EQ(gGameSystemsResult, 7);
    EXPECT_LT(At("OnPlatformReady"), At("PreLoadDefinitions"));
    EXPECT_LT(At("PreLoadDefinitions"), At("PreCreateEngine"));
    EXPECT_LT(At("PostCreateEngine"), At("PreLoadWorld"));
    EXPECT_LT(At("PreLoadWorld"), At("PreFrame"));
    EXPECT_EQ(hooks.Count("PostFrame"), 2u);
    EXPECT_LT(At("PostFrame"), At("PreUnloadWorld"));
    EXPECT_LT(At("PreUnloadWorld"), At("PostUnloadWorld"));
    EXPECT_EQ(gpMorvekEngine, nullptr);                 // torn down
    EXPECT_EQ(gpMorvekGfx, nullptr);
    ASSERT_TRUE(lastFrameGfx.seen);
    EXPECT_EQ(lastFrameGfx.backBufferWidth, 1024);     // no stored display settings
    EXPECT_EQ(lastFrameGfx.backBufferHeight, 768);
}

TEST_F(EngineEntryTest, APresentationStartLevelLoadsNoWorldAndGivesZero)
{
    GameManager::GetCampaignState()->AddStateMachine({"TheOvertide", {"boot", "qv_frontendintro.xni", "trainingroom"}});
    EXPECT_EQ(MorvekEngineMain(), 0);
    EXPECT_EQ(hooks.Count("PreLoadWorld"), 0u);
    EXPECT_EQ(gEngineGameState, kGameStatePresentation);
    EXPECT_EQ(GameManager::GetCampaignState()->GetCurrentIndex(), 1);
}

TEST_F(EngineEntryTest, LowDetailOfExactlyOneTurnsTheQualityOptionsOff)
{
    struct Case {
        double value;
        bool lowered;
    } const cases[] = {{1.0, true}, {2.0, false}, {0.5, false}, {0.0, false}};
    for (const Case& c : cases) {
        Tessary::Win::Instance().SetConfigNumber(L"LowDetail", c.value);
        stopAfterFrames = 1;
        hooks.calls.clear();
        lastFrameGfx = GfxSeen{};
        MorvekEngineMain();
        ASSERT_TRUE(lastFrameGfx.seen);
        EXPECT_EQ(lastFrameGfx.passSwitchA, !c.lowered) << c.value;
        EXPECT_EQ(lastFrameGfx.passSwitchC, !c.lowered) << c.value;
        EXPECT_EQ(lastFrameGfx.scaleValue, c.lowered ? 0.0f : 2.0f) << c.value;
        MorvekDestroyManagers();
        ActivateApplication();
    }
    Tessary::Win::Instance().SetConfigNumber(L"LowDetail", 0.0);
}

TEST_F(EngineEntryTest, AQuitMessageEndsTheProcessCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    stopAfterFrames = -1;   // never stops by itself
    hooks.onPostFrame = [] { PostQuitMessage(0); };
    QEL::SetExitHook([] { _exit(0); });   // as the shell's exit to the desktop
    EXPECT_EXIT(MorvekEngineMain(), ::testing::ExitedWithCode(0), "");
    QEL::SetExitHook(nullptr);
}

TEST_F(EngineEntryTest, AFrameBeforeTheTickSleepsUntilJustBeforeItInsteadOfAskingAgain)
{
    ScriptedClock::Install();   // its sleeps move its time on
    MorvekEngine* engine = new MorvekEngine;
    gpMorvekEngine = engine;
    gpGameHooks = &hooks;
    hooks.onPostFrame = nullptr;
    engine->fixedFrameRate = 30.0f;
    engine->appActive = true;

    MorvekMainLoopTurn(engine);   // the first frame measures no time: 1/30 s early
    EXPECT_EQ(hooks.Count("PreFrame"), 0u);
    EXPECT_EQ(ScriptedClock::sleeps, std::vector<uint32_t>{32});
    MorvekMainLoopTurn(engine);   // 1.3 ms early: it asks again rather than oversleep
    EXPECT_EQ(ScriptedClock::sleeps.size(), 1u);
    ScriptedClock::Advance(0.002);
    MorvekMainLoopTurn(engine);
    EXPECT_EQ(hooks.Count("PreFrame"), 1u);
    EXPECT_EQ(ScriptedClock::sleeps.size(), 1u) << "a frame that ran sleeps not";

    ScriptedClock::Advance(0.010);
    MorvekMainLoopTurn(engine);   // 23.3 ms early
    EXPECT_EQ(ScriptedClock::sleeps, (std::vector<uint32_t>{32, 22}));
    ScriptedClock::Advance(0.002);
    MorvekMainLoopTurn(engine);
    EXPECT_EQ(hooks.Count("PreFrame"), 2u);
    ASSERT_EQ(hooks.frameSteps.size(), 2u);
    EXPECT_FLOAT_EQ(hooks.frameSteps[1], 1.0f / 30.0f) << "the frames still step by the fixed rate";

    delete engine;
    gpMorvekEngine = nullptr;
    ScriptedClock::Uninstall();
}

TEST_F(EngineEntryTest, AnInactiveApplicationStopsAudioRunsTenFramesAndThenSleeps)
{
    ASSERT_EQ(Tessary::Win::Init(), Tessary::Win::GameInternal::kInitialised);
    ScriptedClock::Install();
    MorvekEngine* engine = new MorvekEngine;
    gpMorvekEngine = engine;
    gpGameHooks = &hooks;
    hooks.onPostFrame = nullptr;
    engine->fixedFrameRate = 0.0f;   // every frame steps
    ASSERT_TRUE(Morvek::StartAudioLibrary("", "en", 0, true) == 0);
    Tessary::Win::WindowProc(nullptr, WM_ACTIVATEAPP, 1, 0);
    engine->appActive = true;

    MorvekMainLoopTurn(engine);
    EXPECT_EQ(hooks.Count("PreFrame"), 1u);

    Tessary::Win::WindowProc(nullptr, WM_ACTIVATEAPP, 0, 0);
    MorvekMainLoopTurn(engine);
    EXPECT_FALSE(TonvelIsEngineRunning());
    EXPECT_EQ(hooks.Count("PreFrame"), 11u);       // ten frames at once
    EXPECT_EQ(ScriptedClock::sleeps, std::vector<uint32_t>{50});
    MorvekMainLoopTurn(engine);
    EXPECT_EQ(hooks.Count("PreFrame"), 11u);
    EXPECT_EQ(ScriptedClock::sleeps, (std::vector<uint32_t>{50, 50}));

    Tessary::Win::WindowProc(nullptr, WM_ACTIVATEAPP, 1, 0);
    MorvekMainLoopTurn(engine);
    EXPECT_TRUE(TonvelIsEngineRunning());
    EXPECT_EQ(hooks.Count("PreFrame"), 12u);
    EXPECT_EQ(ScriptedClock::sleeps.size(), 2u);

    TonvelShutdown();
    delete engine;
    gpMorvekEngine = nullptr;
    ScriptedClock::Uninstall();
}

// The engine binds its melee weapons: a blade hanging on a carrier goes out
// while the display manager hides the carrier and lights again when it is
// shown, and destroying the weapon Ren takes its component along.
TEST_F(EngineEntryTest, TheDisplayManagerHidesTheBladesOfAHiddenCarrier)
{
    EngineStartupOptions options = SmallOptions();
    options.noAudio = true;
    if (GetRenTable().records == nullptr)
        RenInitTable(false);
    MorvekCreateEngine(options, 0, 0);
    ASSERT_NE(gpMeleeWeaponManager, nullptr);
    Ren* carrier = RenCreate("carrier", 0);
    ASSERT_NE(carrier, nullptr);
    const RenID weapon = gpMeleeWeaponManager->SpawnMeleeWeapon(0, NameCrc("carrier"), true);
    ASSERT_NE(weapon, 0u);
    ASSERT_TRUE(gpAttachmentManager->GetOrCreateComp(carrier->renID)->AttachRen(weapon));
    MeleeWeaponComp* blade = gpMeleeWeaponManager->GetMeleeWeaponComp(weapon);
    ASSERT_NE(blade, nullptr);
    blade->SetOwnerRen(carrier->renID);
    blade->SetRequired(true);
    ASSERT_TRUE(blade->lit);

    gpDisplayManager->MaskRenItems(carrier->renID, 0x20000, true);
    EXPECT_TRUE(blade->hidden);
    EXPECT_FALSE(blade->lit);
    gpDisplayManager->RestoreRenItems(carrier->renID, true);
    EXPECT_FALSE(blade->hidden);
    EXPECT_TRUE(blade->lit);

    RenDestroy(weapon);
    EXPECT_EQ(gpMeleeWeaponManager->GetMeleeWeaponComp(weapon), nullptr);
    RenDestroy(carrier->renID);
    MorvekEngineShutdown();
}

} // namespace
