// The world update calls every manager in the fixed orders of the think,
// move and react passes, splits the physics step, and skips the physics and
// physical-behaviour steps while the game is paused.
#include "engine/entity/ManagersRegistry.h"
#include "engine/root/EngineCreate.h"
#include "engine/base/EngineTime.h"
#include "engine/root/FullScreenEffectsMgr.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/root/MorvekEngine.h"
#include "engine/root/WorldUpdate.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"
#include "JovTech/System/ScriptEngine/McGuffinSystem.h"
#include "JovTech/System/UI/KivraManager.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "animation/gamelayer/SplineAnimManager.h"
#include "fx/effects/ScreenEffectMgr.h"
#include "fx/effects/VfxManager.h"
#include "game/ai/AIManager.h"
#include "game/components/AudioManager.h"
#include "game/components/BreakableManager.h"
#include "game/components/CharacterManager.h"
#include "game/components/FinishingMoveManager.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/components/ObjectiveManager.h"
#include "game/components/RangedWeaponManager.h"
#include "game/components/RewardManager.h"
#include "game/components/ScriptManager.h"
#include "game/components/SocialManager.h"
#include "game/components/SpawnerManager.h"
#include "game/components/VoiceManager.h"
#include "game/locomotion/CoverPointManager.h"
#include "game/locomotion/MobilityManager.h"
#include "game/locomotion/NavManager.h"
#include "game/player/PlayerDravnPersistanceManager.h"
#include "game/player/PlayerManager.h"
#include "game/player/ProfilePersistanceMgr.h"
#include "game/powers/ProjectileManager.h"
#include "game/powers/VurorGripManager.h"
#include "game/reactions/PhysicalBehaviorSystem.h"
#include "physics/CommandQueue.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsManager.h"
#include "simulation/destruction/DMMAffectorManager.h"
#include "simulation/destruction/DMMAnimManager.h"
#include "simulation/destruction/DMMManager.h"
#include "simulation/destruction/EdgeSystemManager.h"
#include "simulation/jiggle/MeshJiggleManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace Morvek;
using Log = std::vector<std::string>;

namespace {

Log gUpdateLog;
void Note(const char* call) { gUpdateLog.emplace_back(call); }

// A deferred command that notes its name when it runs.
struct NoteCommand : QueuedCommand {
    NoteCommand(uint32_t priority, const char* call) : QueuedCommand(priority, 0, 0.0f, 0, call), call(call) {}
    void Execute() override { Note(call); }
    const char* call;
};

struct RecVisualScripts : McGuffinSystem { void Update(float) override { Note("VisualScripts.Update"); } };
struct RecGameMessages : GameMessageMgr { void PumpAllDelayedMessages() override { Note("Messages.Pump"); } };
struct RecAnimation : AnimationManager {
    void PreThink() override { Note("Animation.PreThink"); }
    void ThinkAll(float) override { Note("Animation.Think"); }
    void MoveAll(float) override { Note("Animation.Move"); }
    void ReactAll(float) override { Note("Animation.React"); }
};
struct RecPlayer : PlayerManager {
    void ThinkAll() override { Note("Player.Think"); }
    void MoveAll() override { Note("Player.Move"); }
    void MoveAll2() override { Note("Player.Move2"); }
    void MoveAll3() override { Note("Player.Move3"); }
    void ReactAll() override { Note("Player.React"); }
};
struct RecGrip : VurorGripManager { void ThinkAll() override { Note("Grip.Think"); } };
struct RecCharacter : CharacterManager {
    void ThinkAll(float) override { Note("Character.Think"); }
    void MoveAll() override { Note("Character.Move"); }
    void ReactAll() override { Note("Character.React"); }
};
struct RecDravn : PlayerDravnPersistanceManager { void ThinkAll() override { Note("SaveData.Think"); } };
struct RecNav : NavManager { void ThinkAll() override { Note("Nav.Think"); } };
struct RecAI : AIManager {
    void ThinkAll(float) override { Note("AI.Think"); }
    void MoveAll(float) override { Note("AI.Move"); }
    void ReactAll() override { Note("AI.React"); }
};
struct RecMobility : MobilityManager { void ThinkAll() override { Note("Mobility.Think"); } };
struct RecSplineAnim : SplineAnimManager { void ThinkAll() override { Note("SplineAnim.Think"); } };
struct RecSpawner : SpawnerManager { void ThinkAll() override { Note("Spawner.Think"); } };
struct RecBreakable : BreakableManager { void ThinkAll() override { Note("Breakable.Think"); } };
struct RecScript : ScriptManager { void ThinkAll() override { Note("Script.Think"); } };
struct RecVolume : VolumeManager {
    void ThinkAll() override { Note("Volume.Think"); }
    void UpdateAll() override { Note("Volume.React"); }
};
struct RecEdge : EdgeSystemManager { void ThinkAll() override { Note("Edge.Think"); } };
struct RecAffector : DMMAffectorManager { void ThinkAll() override { Note("Affector.Think"); } };
struct RecProjectile : ProjectileManager {
    void ThinkAll(float) override { Note("Projectile.Think"); }
    void MoveAll(float) override { Note("Projectile.Move"); }
};
struct RecFullScreen : FullScreenEffectsMgr { void Update(float) override { Note("FullScreen.Update"); } };
struct RecRenderer : MorvekRenderer { void Think(float) override { Note("Renderer.Think"); } };
struct RecAudio : AudioManager { void ThinkAll(float) override { Note("Audio.Think"); } };
struct RecGame : GameManager {
    void ThinkAll(float) override { Note("Game.Think"); }
    void MoveAll() override { Note("Game.Move"); }
    void ProcessVolumesAll() override { Note("Game.Volumes"); }
};
struct RecSocial : SocialManager {
    void ThinkAll() override { Note("Social.Think"); }
    void MoveAll() override { Note("Social.Move"); }
    void ReactAll() override { Note("Social.React"); }
};
struct RecCover : CoverPointManager { void ThinkAll() override { Note("Cover.Think"); } };
struct RecKivra : KivraManager {
    void ThinkAll() override { Note("UI.Think"); }
    bool RunLuaScript(const char*, const char* chunk) override { gUpdateLog.push_back(std::string("UI.Script ") + chunk); return true; }
};
struct RecDMM : DMMManager {
    void Think() override { Note("DMM.Think"); }
    void React() override { Note("DMM.React"); }
    void PrePhysics() override { Note("DMM.PrePhysics"); }
    bool IsActive() const override { return true; }
    void Step(float, void* scratch, uint32_t size) override { Note(scratch && size == 4194304 ? "DMM.Step" : "DMM.BadScratch"); }
};
struct RecDMMAnim : DMMAnimManager { void ThinkAll() override { Note("DMMAnim.Think"); } };
struct RecVoice : VoiceManager { void ThinkAll() override { Note("Voice.Think"); } };
struct RecReward : RewardManager { void ThinkAll() override { Note("Reward.Think"); } };
struct RecObjective : ObjectiveManager { void ThinkAll() override { Note("Objective.Think"); } };
struct RecFinishing : FinishingMoveManager {
    void ThinkAll() override { Note("Finishing.Think"); }
    void MoveAll() override { Note("Finishing.Move"); }
};
struct RecProfile : ProfilePersistanceMgr { void ThinkAll() override { Note("Profile.Think"); } };
struct RecPhysics : PhysicsManager { void MoveAll(float) override { Note("Physics.Move"); } };
struct RecAttachment : AttachmentManager { void ReactAll() override { Note("Attachment.React"); } };
struct RecJiggle : MeshJiggleManager { void ReactAll() override { Note("Jiggle.React"); } };
struct RecMelee : MeleeWeaponManager { void ReactAll() override { Note("Melee.React"); } };
struct RecRanged : RangedWeaponManager { void ReactAll() override { Note("Ranged.React"); } };
struct RecVfx : VfxManager { void UpdateAll() override { Note("Vfx.Update"); } };
struct RecBehavior : PhysicalBehaviorSystem {
    void SetFrameTime(float dt) override
    {
        Note("Behavior.FrameTime");
        frameTime = dt;
    }
    void Step(float dt) override
    {
        Note("Behavior.Step");
        step = dt;
    }
    void PostStep(float dt) override
    {
        Note("Behavior.PostStep");
        postStep = dt;
    }
    float frameTime = -1.0f, step = -1.0f, postStep = -1.0f;
    void ReactStep(float) override { Note("Behavior.React"); }
    void OnWorldStep(float) override { Note("Behavior.WorldStep"); }
};
struct RecWorld : MorvekPhysicsWorld_Havok {
    std::vector<std::pair<float, bool>> steps;
    void FrameSetup(float) override { Note("World.FrameSetup"); }
    void Step(float dt, bool first) override
    {
        Note("World.Step");
        steps.emplace_back(dt, first);
    }
};

// A plug-in manager the registry drives through the manager interface.
struct RecPlugIn : ManagerInterface {
    void ThinkAll(float) override { Note("Registry.Think"); }
    void MoveAll(float) override { Note("Registry.Move"); }
    void ReactAll(float) override { Note("Registry.React"); }
    void DestroyComp(RenID) override {}
    void DestroyAllComps() override {}
};
ManagerInterface* gpRecPlugIn = nullptr;

class WorldUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MorvekResetEngineTime();
        gEngineGameState = kGameStateWorld;
        gUpdateLog.clear();
        engine = new MorvekEngine;
        gpMorvekEngine = engine;
        world = new RecWorld;
        engine->physicsWorld = world;
        Install(gpMcGuffinSystem, new RecVisualScripts);
        Install(gpGameMessageMgr, new RecGameMessages);
        Install(gpAnimationManager, new RecAnimation);
        Install(gpPlayerManager, new RecPlayer);
        Install(gpVurorGripManager, new RecGrip);
        Install(gpCharacterManager, new RecCharacter);
        Install(gpPlayerDravnPersistanceManager, new RecDravn);
        Install(gpNavManager, new RecNav);
        Install(gpAIManager, new RecAI);
        Install(gpMobilityManager, new RecMobility);
        Install(gpSplineAnimManager, new RecSplineAnim);
        Install(gpSpawnerManager, new RecSpawner);
        Install(gpBreakableManager, new RecBreakable);
        Install(gpScriptManager, new RecScript);
        Install(gpVolumeManager, new RecVolume);
        Install(gpEdgeSystemManager, new RecEdge);
        Install(gpDMMAffectorManager, new RecAffector);
        Install(gpProjectileManager, new RecProjectile);
        Install(gpFullScreenEffectsMgr, new RecFullScreen);
        Install(gpMorvekRenderer, new RecRenderer);
        Install(gpAudioManager, new RecAudio);
        Install(gpGameManager, new RecGame);
        Install(gpSocialManager, new RecSocial);
        Install(gpCoverPointManager, new RecCover);
        Install(gpKivraManager, new RecKivra);
        Install(gpDMMManager, new RecDMM);
        Install(gpDMMAnimManager, new RecDMMAnim);
        Install(gpVoiceManager, new RecVoice);
        Install(gpRewardManager, new RecReward);
        Install(gpObjectiveManager, new RecObjective);
        Install(gpFinishingMoveManager, new RecFinishing);
        Install(gpProfilePersistanceMgr, new RecProfile);
        Install(gpPhysicsManager, new RecPhysics);
        Install(gpAttachmentManager, new RecAttachment);
        Install(gpMeshJiggleManager, new RecJiggle);
        Install(gpMeleeWeaponManager, new RecMelee);
        Install(gpRangedWeaponManager, new RecRanged);
        Install(gpVfxManager, new RecVfx);
        Install(gpPhysicalBehaviorSystem, new RecBehavior);
        gpManagersRegistry = new ManagersRegistry;
        gpManagersRegistry->Register([] {
            gpRecPlugIn = new RecPlugIn;
            return &gpRecPlugIn;
        });
    }

    void TearDown() override
    {
        for (auto it = uninstall.rbegin(); it != uninstall.rend(); ++it)
            (*it)();
        uninstall.clear();
        gpManagersRegistry->Shutdown(nullptr);
        delete gpManagersRegistry;
        gpManagersRegistry = nullptr;
        delete engine;
        gpMorvekEngine = nullptr;
        CommandQueue::Get().Discard();
        MorvekResetEngineTime();
        gUpdateLog.clear();
    }

    template <typename T, typename R>
    void Install(T*& global, R* manager)
    {
        delete global;
        global = manager;
        uninstall.push_back([&global] {
            delete global;
            global = nullptr;
        });
    }

    // The calls from the first entry named `first` up to and including `last`.
    static Log Between(const std::string& first, const std::string& last)
    {
        Log part;
        bool in = false;
        for (const std::string& call : gUpdateLog) {
            in = in || call == first;
            if (in)
                part.push_back(call);
            if (in && call == last)
                break;
        }
        return part;
    }

    MorvekEngine* engine = nullptr;
    RecWorld* world = nullptr;
    std::vector<std::function<void()>> uninstall;
};

TEST_F(WorldUpdateTest, ThinkPassCallsTheManagersInItsFixedOrder)
{
    MorvekThinkPass(engine, 1.0f / 30.0f);
    const Log expected = {
        "VisualScripts.Update", "Messages.Pump", "Animation.PreThink", "Player.Think",
        "Registry.Think",
        "Grip.Think", "Character.Think", "SaveData.Think", "Nav.Think", "AI.Think", "Mobility.Think",
        "SplineAnim.Think", "Spawner.Think", "Animation.Think", "Behavior.FrameTime", "Breakable.Think", "Script.Think",
        "Volume.Think", "Edge.Think", "Affector.Think", "Projectile.Think", "FullScreen.Update", "Renderer.Think",
        "Audio.Think", "Game.Think", "Social.Think", "Cover.Think",
        "UI.Think",
        "DMM.Think", "DMMAnim.Think", "Voice.Think", "Reward.Think", "Objective.Think", "Finishing.Think",
        "Profile.Think",
    };
    EXPECT_EQ(gUpdateLog, expected);
}

TEST_F(WorldUpdateTest, OutsideTheWorldTheHudIsHiddenOnceAndFullScreenEffectsRest)
{
    gEngineGameState = kGameStatePresentation;
    MorvekThinkPass(engine, 1.0f / 30.0f);
    MorvekThinkPass(engine, 1.0f / 30.0f);
    EXPECT_EQ(std::count(gUpdateLog.begin(), gUpdateLog.end(), "FullScreen.Update"), 0);
    EXPECT_EQ(std::count(gUpdateLog.begin(), gUpdateLog.end(), "UI.Script hudFader"), 1);
    EXPECT_TRUE(engine->hudHidden);
}

TEST_F(WorldUpdateTest, HudFollowsAScreenFadeAndIsShownAgainAfterIt)
{
    struct RecShow : RecKivra {
        void ShowHud() override { Note("UI.ShowHud"); }
    };
    Install(gpKivraManager, new RecShow);
    ScreenEffectMgr screen;
    engine->screenEffects = &screen;
    screen.fadeStepLimit = 1.0f / 30.0f;
    screen.FadeIn(1.0f, VintraMath::Vec4(0, 0, 0, 1), nullptr);
    MorvekUpdateHudFader(engine);                 // fading: the HUD's opacity follows the fade
    for (int frame = 0; frame < 30; ++frame)
        screen.Render(2.0f);                      // the fade ends: at most 1/30 s a frame
    MorvekUpdateHudFader(engine);                 // marks the restore for the next frame
    MorvekUpdateHudFader(engine);                 // shows the HUD
    MorvekUpdateHudFader(engine);
    engine->screenEffects = nullptr;
    EXPECT_EQ(gUpdateLog, (Log{"UI.Script hudFader", "UI.ShowHud"}));
}

TEST_F(WorldUpdateTest, MoveAndReactPassesCallTheManagersInTheirFixedOrders)
{
    MorvekMovePass(engine, 1.0f / 30.0f);
    EXPECT_EQ(gUpdateLog, (Log{"Registry.Move", "Player.Move", "AI.Move", "Animation.Move", "Game.Move", "Character.Move", "Player.Move2",
                         "Social.Move", "Player.Move3", "Physics.Move", "Projectile.Move", "Finishing.Move"}));
    gUpdateLog.clear();
    MorvekReactPass(engine, 1.0f / 30.0f);
    EXPECT_EQ(gUpdateLog, (Log{"Animation.React", "Behavior.React", "Player.React", "AI.React", "Game.Volumes", "Character.React",
                         "Social.React", "Attachment.React", "DMM.React", "Volume.React", "Jiggle.React", "Melee.React",
                         "Ranged.React", "Registry.React", "Vfx.Update"}));
}

TEST_F(WorldUpdateTest, WorldUpdateRunsThePassesAndStepsBetweenThem)
{
    CommandQueue::Get().AddCommand(new NoteCommand(5, "Command.Late"));
    CommandQueue::Get().AddCommand(new NoteCommand(0, "Command.Early"));
    MorvekWorldUpdate(engine, 1.0f / 60.0f);
    const auto at = [](const char* call) { return std::find(gUpdateLog.begin(), gUpdateLog.end(), call) - gUpdateLog.begin(); };
    EXPECT_LT(at("Profile.Think"), at("World.FrameSetup"));      // think pass, then the physics set-up
    EXPECT_LT(at("World.FrameSetup"), at("Behavior.Step"));
    EXPECT_LT(at("Behavior.Step"), at("Player.Move"));           // then the move pass
    EXPECT_LT(at("Finishing.Move"), at("Command.Early"));        // the command queue, lower priority first
    EXPECT_LT(at("Command.Early"), at("Command.Late"));
    EXPECT_LT(at("Command.Late"), at("DMM.PrePhysics"));
    EXPECT_LT(at("DMM.PrePhysics"), at("World.Step"));
    EXPECT_LT(at("World.Step"), at("Behavior.PostStep"));
    EXPECT_LT(at("Behavior.PostStep"), at("DMM.Step"));
    EXPECT_LT(at("DMM.Step"), at("Animation.React"));        // then the react pass
    EXPECT_FALSE(engine->createDefaultLights);
}

// The behaviour kit is handed the frame's time after the animation's think,
// and is pre-stepped and stepped with the physics step the frame set.
TEST_F(WorldUpdateTest, TheBehaviourKitGetsTheFrameTimeAndThePhysicsStep)
{
    auto* behavior = static_cast<RecBehavior*>(gpPhysicalBehaviorSystem);
    MorvekWorldUpdate(engine, 1.0f / 40.0f);
    const auto at = [](const char* call) { return std::find(gUpdateLog.begin(), gUpdateLog.end(), call) - gUpdateLog.begin(); };
    EXPECT_EQ(at("Behavior.FrameTime"), at("Animation.Think") + 1);
    EXPECT_FLOAT_EQ(behavior->frameTime, 1.0f / 40.0f);
    EXPECT_GT(engine->physicsStep, 0.0f);
    EXPECT_FLOAT_EQ(behavior->step, engine->physicsStep);
    EXPECT_FLOAT_EQ(behavior->postStep, engine->physicsStep);

    // A paused frame hands the kit no frame time.
    gUpdateLog.clear();
    MorvekThinkPass(engine, 0.0f);
    EXPECT_EQ(std::count(gUpdateLog.begin(), gUpdateLog.end(), "Behavior.FrameTime"), 0);
}

TEST_F(WorldUpdateTest, PhysicsStepAboveOneFortyFifthIsSplitInTwo)
{
    struct Case {
        float physicsStep;
        std::vector<std::pair<float, bool>> steps;
    } const cases[] = {
        {1.0f / 30.0f, {{1.0f / 60.0f, true}, {1.0f / 60.0f, false}}},
        {1.0f / 50.0f, {{1.0f / 50.0f, true}}},
    };
    for (const Case& c : cases) {
        world->steps.clear();
        engine->physicsStep = c.physicsStep;
        MorvekPhysicsStep(engine, 1.0f / 30.0f);
        ASSERT_EQ(world->steps.size(), c.steps.size());
        for (size_t i = 0; i < c.steps.size(); ++i) {
            EXPECT_FLOAT_EQ(world->steps[i].first, c.steps[i].first);
            EXPECT_EQ(world->steps[i].second, c.steps[i].second);
        }
    }
}

// The behaviours hear of each step the world takes; their post-step runs
// once for the frame's physics step, not again from the world's report.
TEST_F(WorldUpdateTest, BehavioursHearEachWorldStepAndPostStepOncePerFrame)
{
    MorvekPhysicsWorld_Havok real;
    real.SetStepCallback(MorvekPhysicsStepCallback);
    engine->physicsWorld = &real;
    engine->physicsStep = 1.0f / 30.0f;  // two sub-steps
    MorvekPhysicsStep(engine, 1.0f / 30.0f);
    engine->physicsWorld = world;
    EXPECT_EQ(std::count(gUpdateLog.begin(), gUpdateLog.end(), "Behavior.WorldStep"), 2);
    EXPECT_EQ(std::count(gUpdateLog.begin(), gUpdateLog.end(), "Behavior.PostStep"), 1);
}

TEST_F(WorldUpdateTest, APausedStepRunsEveryPassButNoPhysics)
{
    MorvekWorldUpdate(engine, 0.0f);
    for (const char* call : {"Player.Think", "Player.Move", "Player.React"})
        EXPECT_NE(std::find(gUpdateLog.begin(), gUpdateLog.end(), call), gUpdateLog.end()) << call;
    for (const char* call : {"World.Step", "Behavior.Step", "Behavior.PostStep", "Behavior.React"})
        EXPECT_EQ(std::find(gUpdateLog.begin(), gUpdateLog.end(), call), gUpdateLog.end()) << call;
}

TEST_F(WorldUpdateTest, DestructionIsSkippedWhileTheScratchBufferIsTaken)
{
    ASSERT_NE(JovAcquireLoadBuffer(4194304), nullptr);
    MorvekDestructionStep(engine, 1.0f / 30.0f);
    JovReleaseLoadBuffer();
    EXPECT_EQ(std::count(gUpdateLog.begin(), gUpdateLog.end(), "DMM.Step"), 0);
    MorvekDestructionStep(engine, 1.0f / 30.0f);
    EXPECT_EQ(std::count(gUpdateLog.begin(), gUpdateLog.end(), "DMM.Step"), 1);
}

TEST_F(WorldUpdateTest, AStallResetsTheIdleTimer)
{
    engine->idleTime = 12.0f;
    gEngineRealFrameTime = 1.0f;
    MorvekWorldUpdate(engine, 1.0f / 30.0f);
    EXPECT_EQ(engine->idleTime, 12.0f);
    gEngineRealFrameTime = 5.0f;
    MorvekWorldUpdate(engine, 1.0f / 30.0f);
    EXPECT_EQ(engine->idleTime, 0.0f);
}

TEST_F(WorldUpdateTest, TimeScaleMovesTowardsItsTargetByTheRatioPerUpdate)
{
    engine->SetTimeScaleTarget(0.1f);
    std::vector<float> scales;
    for (int update = 0; update < 14 && gEngineTimeScale != 0.1f; ++update) {
        engine->UpdateTimeScale(1.0f / 30.0f);
        scales.push_back(gEngineTimeScale);
    }
    ASSERT_GE(scales.size(), 3u);
    EXPECT_FLOAT_EQ(scales[0], 1.0f / 1.2f);
    EXPECT_FLOAT_EQ(scales[1], 1.0f / 1.44f);
    EXPECT_EQ(scales.back(), 0.1f);                 // reached exactly
    engine->UpdateTimeScale(0.0f);                  // a zero step changes nothing
    EXPECT_EQ(gEngineTimeScale, 0.1f);
}

} // namespace
