#include "game/hooks/QuorvaneAnimHooks.h"
#include "game/hooks/QuorvaneGame.h"

#include "animation/core/AnimSystemOptions.h"
#include "animation/core/BlockEvent.h"
#include "animation/core/BlockModifier.h"
#include "animation/core/ParamRegistry.h"
#include "animation/core/ParamSetter.h"
#include "animation/core/Params.h"
#include "animation/core/PlaybackManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "animation/gamelayer/GameAnimParamSetters.h"
#include "animation/gamelayer/GameAnimPlaybackNodeFactoryPlenk.h"
#include "animation/gamelayer/GameAnimServices.h"
#include "animation/gamelayer/GameBlockEventFactory.h"
#include "animation/gamelayer/GameBlockEventDispatch.h"
#include "animation/gamelayer/GameBlockEvents.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/GameQuorvaneComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/Ren.h"
#include "engine/base/GameManager.h"
#include "engine/root/AssetHandlers.h"
#include "engine/root/EngineStartup.h"
#include "engine/world/EngineAssetTypes.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/assets/tests/PackFixtures.h"
#include "JovTech/Core/LibJOV/defs/DefCallbacks.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace Anim = Morvek::Animation;

std::vector<std::string> gSteps;

// The demo's global pack open in the catalog, as the program opens it before the engine starts animation.
class AnimationStartTest : public testing::Test {
protected:
    void SetUp() override
    {
        mOldDir = std::filesystem::current_path();
        std::filesystem::current_path(QO_DEMO_DIR);
        Morvek::RegisterEngineAssetTypes();
        RegisterBuiltinAssetTypes();
        MorvekRegisterDefTypes();
        AssetCatalog::Init(nullptr, "Shared/AssetPaths.txt", "AssetCatalog_Generic.txt", false, true);
        MorvekInstallAssetHandlers();
        ASSERT_TRUE(AssetCatalog::OpenGlobalPack(AssetCatalog::State()));
        gSteps.clear();
        mServices = Morvek::GetGameAnimServices();
    }
    void TearDown() override
    {
        Morvek::GetGameAnimServices() = mServices;
        Anim::BlockEventFactoryRegistry::Instance().Clear();
        Anim::GetCreators().clear();
        Anim::GetParamSetterCreators().clear();
        Anim::PlaybackManagerInterfaceCreator::SetInstance(Anim::PlaybackManagerInterfaceCreator::Instance(),
                                                           new Anim::PlaybackManagerInterfaceCreator);
        for (uint32_t kind : {Morvek::kEventMcGuffin, Morvek::kEventAudio, Morvek::kEventRumble, Morvek::kEventAttach,
                              Morvek::kEventCue, Morvek::kEventSet, Morvek::kEventClear, Morvek::kEventWindowBegin,
                              Morvek::kEventWindowEnd, Morvek::kEventClothStateAccelMultiplier,
                              Morvek::kEventClothStateSelfCollision, Morvek::kEventClothStateBodyRepulsion,
                              Morvek::kEventClothParamBindingTweakValue})
            Morvek::GetGameBlockEventCallerMap().erase(kind);
        // The definition types and their asset records are registered once
        // per process, as in the program: they stay for the next test.
        AssetCatalog::Shutdown();
        Anim::GetAnimSystemOptions() = Anim::AnimSystemOptions();
        std::filesystem::current_path(mOldDir);
    }
    std::filesystem::path mOldDir;
    Morvek::GameAnimServices mServices;
};

TEST_F(AnimationStartTest, TheHookLoadsTheDemosOptionsAndRegistersEverythingInItsOrder)
{
    GameHooks::StartAnimationSystem([](const char* step) { gSteps.emplace_back(step); });
    EXPECT_EQ(gSteps, (std::vector<std::string>{"options", "block-event callers", "game callers", "parameter kinds",
                                                 "parameter-setter creators", "block-modifier creators",
                                                 "interface creator", "block-event factory", "definition callbacks"}));

    // The options file came from the global pack and stays locked.
    const uint32_t options = AssetCatalog::AssetNameCrc(GameHooks::kAnimSystemOptionsAsset, false);
    AssetCatalogItem* item = AssetCatalog::FindItem(options, ASSET_TYPE_ANIM_SYSTEM_OPTIONS);
    ASSERT_NE(item, nullptr);
    EXPECT_GT(item->mLockCount.load(), 0);
    EXPECT_FLOAT_EQ(Anim::GetAnimSystemOptions().mFrameRate, 30.0f);

    EXPECT_EQ(Morvek::GetGameBlockEventCallerMap().size(), 13u);
    for (const char* kind : {"SmoothLocomoteParams", "StrafeParams", "SpeedParams", "AngleParams", "SpeedAngleParams",
                             "AimParams", "LungeParams", "TurnAngleParams", "SpeedTurnAngleParams", "Pos3DParams",
                             "Pos3DSphericalParams", "AngleHitReactionParams", "LungeHitReactionParams"})
        EXPECT_NE(Anim::FindParamRegistryEntryByName(Anim::GetParamRegistry(), kind), nullptr) << kind;
    for (const char* creator : {"IK", "TrackTarget", "OverrideTransform"})
        EXPECT_EQ(Anim::GetCreators().count(NameCrc(creator)), 1u) << creator;
    for (const char* setter : {"AimAI", "LookAtAI", "AimPlenkGrip", "AimPlenkPlayer", "AimPlenkTarget", "ReachPlenkPlayer",
                               "AnglePlenkPlayer", "AnglePlenkVurorLock", "AnglePlenkHitReact", "AnglePlenkTeleport",
                               "SpeedDirectionPlenkPlayer", "SpeedDirectionPlenkScripted"})
        EXPECT_NE(Anim::FindParamSetterCreator(NameCrc(setter)), nullptr) << setter;
    EXPECT_NE(dynamic_cast<GameHooks::GameQuorvanePlaybackManagerInterfaceCreator*>(
                  *Anim::PlaybackManagerInterfaceCreator::Instance()),
              nullptr);
    auto const& factories = Anim::BlockEventFactoryRegistry::Instance().Factories();
    ASSERT_EQ(factories.size(), 1u);
    EXPECT_NE(dynamic_cast<Morvek::GameBlockEventFactory*>(factories[0].factory.get()), nullptr);
    EXPECT_EQ(factories[0].priority, 1);
    EXPECT_NE(Morvek::GetGameAnimServices().resolveOptionalAbility, nullptr);
}

TEST_F(AnimationStartTest, ThePlugInsHookIsTheStartUp)
{
    std::unique_ptr<Morvek::GameSpecificHooks> hooks(GameHooks::QuorvaneGame::Create());
    hooks->LoadAnimSystemOptions();
    EXPECT_EQ(Morvek::GetGameBlockEventCallerMap().size(), 13u);
    EXPECT_EQ(Anim::BlockEventFactoryRegistry::Instance().Factories().size(), 1u);
}

// The demo's options file says to predict IK; the game turns it off. Without
// the file the system's own default, on, stays.
TEST_F(AnimationStartTest, IKPredictionIsOffOnlyTogetherWithTheFilesValues)
{
    Anim::GetAnimSystemOptions().mFrameRate = 12.0f;
    GameHooks::StartAnimationSystem(nullptr);
    EXPECT_FALSE(Anim::GetAnimSystemOptions().mUseIKPrediction);
    EXPECT_FLOAT_EQ(Anim::GetAnimSystemOptions().mFrameRate, 30.0f);   // the file's values came with it

    AssetCatalog::Shutdown();   // a catalog without the file
    AssetCatalog::Init(nullptr, "Shared/AssetPaths.txt", "AssetCatalog_Generic.txt", false, true);
    Anim::GetAnimSystemOptions() = Anim::AnimSystemOptions();
    GameHooks::StartAnimationSystem(nullptr);
    EXPECT_TRUE(Anim::GetAnimSystemOptions().mUseIKPrediction);
}

// Damaged options files never crash the start: a file that reads gives its
// values (and IK prediction off), one that cannot be read leaves the
// system's options as they were.
TEST_F(AnimationStartTest, DamagedOptionsFilesReadCleanOrLeaveTheSystemsOptionsAlone)
{
    AssetCatalog::Shutdown();
    std::string root = "/tmp/anim_options_XXXXXX";
    ASSERT_NE(mkdtemp(root.data()), nullptr);
    struct RootGuard {
        std::string path;
        ~RootGuard()
        {
            AssetCatalog::Shutdown();
            std::filesystem::current_path(QO_DEMO_DIR);
            std::filesystem::remove_all(path);
        }
    } guard{root};
    std::filesystem::current_path(root);
    std::filesystem::create_directories("LevelPacks");

    const auto file = [](const std::string& body) { return "<AnimSystemOptionsDef>" + body + "</AnimSystemOptionsDef>"; };
    std::string many;
    for (int i = 0; i < 10000; ++i)
        many += "<mNoSuchOption" + std::to_string(i) + ">1</mNoSuchOption" + std::to_string(i) + ">";
    // What the definition reader says of the file on standard error.
    const std::string said = std::string("definition file \"") + GameHooks::kAnimSystemOptionsAsset + "\"";
    const struct Case {
        const char* what;
        std::string text;
        bool read;
        float frameRate;   // afterwards
        std::string message;   // "" for nothing
    } cases[] = {
        {"only the frame rate", file("<mFrameRate>24</mFrameRate>"), true, 24.0f, ""},
        {"an unknown field", file("<mNoSuchOption>3</mNoSuchOption><mFrameRate>24</mFrameRate>"), true, 24.0f, ""},
        {"ten thousand unknown fields", file(many + "<mFrameRate>24</mFrameRate>"), true, 24.0f, ""},
        {"a bool that is not one", file("<mUseIKPrediction>maybe</mUseIKPrediction><mFrameRate>24</mFrameRate>"), true, 24.0f,
         said + " at line 1, field \"mUseIKPrediction\": \"maybe\" is not a number; read as false\n"},
        // Read as 0; the sampler steps at 30 frames a second for a rate of 0 or less.
        {"a float that is not one", file("<mFrameRate>fast</mFrameRate>"), true, 0.0f,
         said + " at line 1, field \"mFrameRate\": \"fast\" is not a number; read as 0\n"},
        {"cut short", "<AnimSystemOptionsDef><mFrameRate>2", false, 12.0f,
         said + " refused at line 1, field \"mFrameRate\": the text ends before the definition is complete\n"},
        {"empty", "", false, 12.0f, said + " refused at line 1: the text is empty\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> pack =
            BuildPack("room", {LevelPackAsset{GameHooks::kAnimSystemOptionsAsset, ASSET_TYPE_ANIM_SYSTEM_OPTIONS,
                                              std::vector<uint8_t>(c.text.begin(), c.text.end()), 0, 0}});
        ASSERT_FALSE(pack.empty());
        {
            std::ofstream out("LevelPacks/room_pc.lp", std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(pack.data()), std::streamsize(pack.size()));
        }
        AssetCatalog::Init(nullptr, "Shared/AssetPaths.txt", "AssetCatalog_Generic.txt", false, true);
        MorvekInstallAssetHandlers();
        ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "room"));
        Anim::GetAnimSystemOptions() = Anim::AnimSystemOptions();
        Anim::GetAnimSystemOptions().mFrameRate = 12.0f;   // what the system had before
        testing::internal::CaptureStderr();
        GameHooks::StartAnimationSystem(nullptr);
        const std::string stderrText = testing::internal::GetCapturedStderr();
        if (c.message.empty()) {
            EXPECT_EQ(stderrText.find("definition file"), std::string::npos) << stderrText;
        } else {
            EXPECT_NE(stderrText.find(c.message), std::string::npos) << stderrText;
            EXPECT_EQ(stderrText.find(said), stderrText.rfind(said)) << "said once: " << stderrText;
        }
        const Anim::AnimSystemOptions& options = Anim::GetAnimSystemOptions();
        EXPECT_FLOAT_EQ(options.mFrameRate, c.frameRate);
        EXPECT_EQ(options.mUseIKPrediction, !c.read);   // off only together with the file's values
        if (c.read) {
            EXPECT_FLOAT_EQ(options.mDefaultTransitionDuration, 0.25f) << "a field left out takes the schema's default";
        }
        AssetCatalog::Shutdown();
    }
}

// The thirteen kinds come in their order with their component names; a kind
// the registry already holds keeps the names it came with.
TEST_F(AnimationStartTest, ParameterKindsComeInOrderAndAnEarlierKindKeepsItsNames)
{
    Anim::ParamRegistry& registry = Anim::GetParamRegistry();
    const auto drop = [&registry](const char* name) {
        std::erase_if(registry, [name](auto const& entry) { return entry.second.name == name; });
    };
    drop("SpeedParams");
    static Anim::SpeedParams earlier;
    Anim::RegisterParams(registry, "SpeedParams", "Velocity", &earlier);
    GameHooks::StartAnimationSystem(nullptr);

    struct Kind {
        const char* name;
        std::vector<std::string> components;
    };
    const Kind kinds[] = {
        {"SmoothLocomoteParams", {"Speed", "Curvature"}},
        {"StrafeParams", {"Speed", "Relative Travel Direction"}},
        {"AimParams", {"Yaw", "Pitch"}},
        {"LungeParams", {"Angle", "Distance"}},
        {"LungeHitReactionParams", {"Angle", "Distance"}},
        {"AngleParams", {"Angle"}},
        {"AngleHitReactionParams", {"Angle"}},
        {"TurnAngleParams", {"Angle", "Target Direction X", "Target Direction Z"}},
        {"SpeedTurnAngleParams", {"Speed", "Angle", "Target Direction X", "Target Direction Z"}},
        {"SpeedAngleParams", {"Speed", "Angle"}},
        {"Pos3DParams", {"X", "Y", "Z"}},
        {"Pos3DSphericalParams", {"R", "Theta", "Phi"}},
    };
    std::vector<std::string> order;
    for (auto const& entry : registry)
        order.push_back(entry.second.name);
    std::vector<size_t> positions;
    for (const Kind& kind : kinds) {
        const Anim::ParamRegistryEntry* entry = Anim::FindParamRegistryEntryByName(registry, kind.name);
        ASSERT_NE(entry, nullptr) << kind.name;
        EXPECT_EQ(entry->valueNames, kind.components) << kind.name;
        positions.push_back(size_t(std::find(order.begin(), order.end(), kind.name) - order.begin()));
    }
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    const Anim::ParamRegistryEntry* speed = Anim::FindParamRegistryEntryByName(registry, "SpeedParams");
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->prototype, &earlier);
    EXPECT_EQ(speed->valueNames, std::vector<std::string>{"Velocity"});
    drop("SpeedParams");   // the next start registers the game's own again
}

// The game's factory goes before the first factory of its priority or lower.
TEST_F(AnimationStartTest, TheBlockEventFactoryGoesAfterHigherAndBeforeEqualPriorities)
{
    struct Plain : Anim::BlockEventFactory {
        Anim::BlockEvent* Create(const char**, const char*, int) override { return nullptr; }
    };
    auto& factories = Anim::BlockEventFactoryRegistry::Instance();
    for (const int priority : {2, 1, 0})
        factories.Register(new Plain, priority);
    GameHooks::StartAnimationSystem(nullptr);
    auto const& list = factories.Factories();
    ASSERT_EQ(list.size(), 4u);
    const int priorities[] = {2, 1, 1, 0};
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].priority, priorities[i]) << i;
        EXPECT_EQ(dynamic_cast<Morvek::GameBlockEventFactory*>(list[i].factory.get()) != nullptr, i == 1) << i;
    }
}

// An entity without the game's component answers no, and says so.
TEST_F(AnimationStartTest, ACallerWithoutAGameComponentAnswersFalse)
{
    std::unique_ptr<Morvek::GameSpecificHooks> hooks(GameHooks::QuorvaneGame::Create());
    hooks->RegisterGameDefTypes();
    const Morvek::GameBlockEvent event(Morvek::kEventCue, "DT_RANIM_GAME_BLOCK_EVENT");
    GameHooks::GameQuorvaneCompCaller caller("Cue", Morvek::GameQuorvaneCueHandler);
    for (const Morvek::RenID owner : {Morvek::RenID(0), Morvek::RenID(0x10005)}) {
        bool answer = true;
        caller(Morvek::GameBlockEventContext{owner, &event, 3}, &answer);
        EXPECT_FALSE(answer) << owner;
    }
}

TEST_F(AnimationStartTest, TheGamesSetterTypesAndPlenkFactoryArriveThroughTheHooks)
{
    std::unique_ptr<Morvek::GameSpecificHooks> hooks(GameHooks::QuorvaneGame::Create());
    hooks->RegisterGameDefTypes();
    hooks->LoadAnimSystemOptions();
    // A block of a Plenk setter type gets its setter, with the type's start-up values.
    const Def::DefTypeHandle type = Def::DefTypeFromName("DT_RANIM_PLENK_AIM_TARGET");
    ASSERT_NE(type, 0u);
    void* block = Def::DefinitionNewBlock(type, true);
    auto* setter = dynamic_cast<Morvek::GameAnimParamSetter_AimPlenkTarget*>(Def::DefBlockObject(block));
    ASSERT_NE(setter, nullptr);
    EXPECT_EQ(setter->TargetBlock()->mPredictiveTargetingFrame, -1.0f);
    EXPECT_EQ(setter->TargetBlock()->mBlendOrientAnglePerFrame, 360.0f);
    Def::DefinitionFreeBlock(block, type, true);
    // Each playback manager gets the Plenk factory.
    std::unique_ptr<Morvek::ChoreManager> chores(Morvek::ChoreManager::Create(5, nullptr));
    ASSERT_NE(chores, nullptr);
    auto* plenk = dynamic_cast<Morvek::GameAnimPlaybackNodeFactoryPlenk*>(chores->GetNodeFactory());
    ASSERT_NE(plenk, nullptr);
    EXPECT_EQ(plenk->GetOwner(), 5u);
}

// After the start-up, the setters read the game's own components: an AI's
// aim setter finds the AI's real target where it stands.
TEST_F(AnimationStartTest, AnAISettersTargetIsTheAIComponentsTarget)
{
    std::unique_ptr<Morvek::GameSpecificHooks> hooks(GameHooks::QuorvaneGame::Create());
    hooks->RegisterGameDefTypes();
    hooks->LoadAnimSystemOptions();
    Morvek::RenInitTable(false);
    Morvek::gpLocationManager = new Morvek::LocationManager;
    Morvek::gpGameManager = new Morvek::GameManager;
    Morvek::AIManager ai;
    Morvek::gpAIManager = &ai;
    const auto make = [](const char* name, const VintraMath::Vec4& at) {
        Morvek::Ren* ren = Morvek::RenCreate(name, 0);
        Morvek::gpLocationManager->GetOrCreateLocationComp(ren->renID);
        Morvek::RenRecordSetPosition(ren, at);
        return ren->renID;
    };
    const Morvek::RenID soldier = make("soldier", VintraMath::Vec4(0, 0, 0, 1));
    const Morvek::RenID victim = make("victim", VintraMath::Vec4(3, 0, 4, 1));
    ai.CreateAIComp(soldier, 0);
    ai.InitAIComp(soldier);

    Morvek::GameAnimParamSetter_AimPlenkTarget setter(Anim::kDefAlways);
    const char* ranged[] = {"TargetType", "Ranged", nullptr, nullptr};
    setter.ReadAttributes(ranged, nullptr);
    VintraMath::Vec4 target;
    EXPECT_FALSE(setter.GetTargetPos(soldier, target)) << "no target yet";
    ai.GetAIComp(soldier)->target = victim;
    ASSERT_TRUE(setter.GetTargetPos(soldier, target));
    EXPECT_FLOAT_EQ(target.x, 3.0f);
    EXPECT_FLOAT_EQ(target.z, 4.0f);

    ai.DestroyAll();
    Morvek::gpAIManager = nullptr;
    delete Morvek::gpGameManager;
    Morvek::gpGameManager = nullptr;
    delete Morvek::gpLocationManager;
    Morvek::gpLocationManager = nullptr;
    Morvek::RenDisposeTable();
}

} // namespace
