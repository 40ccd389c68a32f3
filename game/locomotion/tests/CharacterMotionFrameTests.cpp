// A character's motion through the engine's own frame: a skinned character
// with a character component and a physical character proxy on a floor plays
// a chore block; the root motion its clip carries and the translation its
// locomotion adds each frame move it by the engine's hooks, and nothing else
// does.

#include "game/components/tests/GameManagersRig.h"
#include "game/player/tests/SkinnedRenRig.h"

#include "animation/core/ChoreSet.h"
#include "animation/core/ChoreSetGroupParser.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "animation/gamelayer/GameAnimDefCallbacks.h"
#include "animation/gamelayer/GameAnimServices.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/root/AssetHandlers.h"
#include "engine/root/EngineCreate.h"
#include "engine/base/EngineTime.h"
#include "engine/root/MorvekEngine.h"
#include "engine/root/WorldUpdate.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/ai/AIManager.h"
#include "game/locomotion/ActionChores.h"
#include "game/locomotion/MobilityManager.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "physics/tests/CharacterRoom.h"
#include "tests/support/AnimWriter.h"
#include "tests/support/ChoreSetWriter.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/LevelPackFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>

namespace character_motion_frame_test {

using namespace Morvek;
using VintraMath::Vec4;
namespace W = ChoreSetWrite;

constexpr float kFrame = 1.0f / 30.0f;
constexpr int kFrames = 60;   // two seconds
const char kChoreSet[] = "Plenk/Anims/mover.choreset.xml";

// One-second clips of 30 frames: the root walks 1.5 forward; the root stands;
// only the spine moves (no "root[0]" track at all).
const char kWalkClip[] = "name walk\ntrack root[0] 0x8311\ntimes 0 30\nkey 0 0 0  0 0 0 1\nkey 0 0 1.5  0 0 0 1\n";
const char kStandClip[] = "name stand\ntrack root[0] 0x8311\ntimes 0 30\nkey 0 0 0  0 0 0 1\nkey 0 0 0  0 0 0 1\n";
const char kSpineClip[] = "name spine\ntrack Spine[0] 0x8311\ntimes 0 30\nkey 0 1 0  0 0 0 1\nkey 0 1 0.5  0 0 0 1\n";

class CharacterMotionFrameTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        RegisterGameAnimationDefCallbacks();
        rig.Start();
        engine = gpMorvekEngine;   // the world fixture's engine, deleted by its tear-down
        engine->physicsWorld = rig.world;
        CharacterRoom::Floor(*rig.world);
        // The engine's own hooks, as its start-up binds them.
        MorvekBindPhysicsCompHooks(gpPhysicsManager->hooks);
        GetGameAnimServices().frameTime = &gEngineFrameTime;
    }
    void TearDown() override
    {
        GetGameAnimServices().frameTime = nullptr;
        GetChoreManagerServices() = {};
        engine->physicsWorld = nullptr;
        rig.Stop();
        Animation::ChoreSet::DestroyAll(Animation::ChoreSet::GetLoadedChoreSets());
        if (AssetCatalogItem* file = AssetCatalog::FindItem(Key(kChoreSet), ASSET_TYPE_CHORE_SET))
            AssetCatalog::UnloadAsset(file, true);
        WorldFixture::TearDown();
    }

    // A pack with the three clips and a chore set "Move" of one looping block
    // per clip, and "Float", standing without collision.
    void Open()
    {
        std::vector<LevelPackAsset> assets;
        std::vector<W::Element> blocks;
        for (const auto& [name, text] : {std::pair{"Walk", kWalkClip}, std::pair{"Stand", kStandClip}, std::pair{"Spine", kSpineClip}}) {
            AnimWrite::Clip clip;
            std::string error;
            ASSERT_TRUE(AnimWrite::ParseDescription(text, &clip, &error)) << error;
            const std::string path = std::string("Plenk/Anims/") + name + ".anim";
            assets.push_back(LevelPackAsset{
                path, ASSET_TYPE_ANIMATION,
                AnimWrite::WriteContainer(AnimWrite::WriteBlock(clip), AnimWrite::Container::PackedPadded, true), 0, 0});
            blocks.push_back(W::Block(name, {{"LoopCount", "-1"}}, {W::AnimData(path)}));
        }
        // The standing clip again, in a block that keeps the body out of physics.
        blocks.push_back(W::Block("Float", {{"LoopCount", "-1"}, {"Flags", "kNoCollision"}}, {W::AnimData("Plenk/Anims/Stand.anim")}));
        assets.push_back(Asset(kChoreSet, ASSET_TYPE_CHORE_SET, W::Write(W::ChoreSet({W::Chore("Move", blocks)}))));
        WritePack("room", assets);
        AssetCatalog::Init(nullptr, "Shared/AssetPaths.txt", "AssetCatalog_Generic.txt", false, true);
        MorvekInstallAssetHandlers();
        ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "room"));
        ASSERT_TRUE(Animation::LoadChoreSetsByName(kChoreSet));
    }

    // A character at (x, y, 0) (y = 0 stands on the floor), facing +z, playing
    // the block; its physical character made here unless left to its set-up.
    RenID Character(const char* block, float x, float y = 0.0f, bool physicalCharacter = true)
    {
        const RenID id = skins.Make((std::string(block) + std::to_string(int(x))).c_str(), Vec4(x, y, 0, 1));
        ChoreManager* chores = AnimationManager::GetChoreManager(id);
        EXPECT_TRUE(chores && chores->SetChoreSet(kChoreSet));
        gpCharacterManager->CreateCharacterComp(id);
        PhysicsComp* physics = gpPhysicsManager->GetOrCreatePhysicsComp(id);
        if (physicalCharacter)
            physics->CreateCharacter(RenGetRecord(id)->location->matrix);
        EXPECT_TRUE(chores && chores->TransitionToChoreBlock(NameCrc("Move"), NameCrc(block), nullptr, true).IsValid());
        return id;
    }

    GameTest::GameManagersRig rig;
    PlayerTest::SkinnedRenRig skins;
    MorvekEngine* engine = nullptr;
};

TEST_F(CharacterMotionFrameTest, RootMotionAndTheLocomotionsTranslationMoveTheCharacterThroughTheFrame)
{
    Open();
    struct Case {
        const char* block;
        float x;
        Vec4 translation;   // what its locomotion adds each frame, per second
        Vec4 expected;      // after two seconds
    };
    const Case cases[] = {{"Walk", -12.0f, Vec4(0, 0, 0), Vec4(0, 0, 3.0f)},
                          {"Stand", -4.0f, Vec4(0, 0, 0), Vec4(0, 0, 0)},
                          {"Spine", 4.0f, Vec4(0, 0, 0), Vec4(0, 0, 0)},
                          {"Stand", 10.0f, Vec4(2, 0, 0), Vec4(4.0f, 0, 0)}};
    RenID ids[std::size(cases)] = {};
    Vec4 starts[std::size(cases)];
    for (size_t i = 0; i < std::size(cases); ++i) {
        ids[i] = Character(cases[i].block, cases[i].x);
        ASSERT_NE(gpCharacterManager->GetCharacterComp(ids[i]), nullptr);
        starts[i] = *RenGetPosition(ids[i]);
    }
    for (int frame = 0; frame < kFrames; ++frame) {
        gEngineFrameTime = kFrame;
        gEngineGameTime += kFrame;
        for (size_t i = 0; i < std::size(cases); ++i)
            gpCharacterManager->GetCharacterComp(ids[i])->motion.AddTranslation(cases[i].translation);
        MorvekWorldUpdate(engine, kFrame);
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.block) + " at x " + std::to_string(c.x));
        const Vec4 end = *RenGetPosition(ids[i]);
        EXPECT_NEAR(end.x - starts[i].x, c.expected.x, 0.2f);
        EXPECT_NEAR(end.z - starts[i].z, c.expected.z, 0.2f);
        EXPECT_NEAR(end.y, starts[i].y, 0.1f) << "it stays on the floor";
        // The move pass took the delta: nothing is left over for the next frame.
        const Vec4 left = gpCharacterManager->GetCharacterComp(ids[i])->motion.GetTotalTranslation();
        EXPECT_EQ(left.x, 0.0f);
        EXPECT_EQ(left.z, 0.0f);
    }
}

// World load brings in the chore sets its pack marks for preloading, and
// only those, before any actor asks for one.
TEST_F(CharacterMotionFrameTest, APacksChoreSetsMarkedForPreloadingAreLoadedAtWorldLoad)
{
    const char kEager[] = "Plenk/Anims/eager.choreset.xml";
    const char kLazy[] = "Plenk/Anims/lazy.choreset.xml";
    const std::string set = W::Write(W::ChoreSet({W::Chore("Move", {W::Block("Stand", {{"LoopCount", "-1"}}, {})})}));
    WritePack("room", {Asset(kEager, ASSET_TYPE_CHORE_SET, set, kLevelPackEntryPreload), Asset(kLazy, ASSET_TYPE_CHORE_SET, set)});
    AssetCatalog::Init(nullptr, "Shared/AssetPaths.txt", "AssetCatalog_Generic.txt", false, true);
    MorvekInstallAssetHandlers();
    ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "room"));
    AnimationComp::PreloadLevelChoreSets(AssetCatalog::LevelPack(AssetCatalog::State()));
    auto& loaded = Animation::ChoreSet::GetLoadedChoreSets();
    EXPECT_NE(Animation::ChoreSet::FindLoaded(loaded, Key(kEager)), nullptr);
    EXPECT_EQ(Animation::ChoreSet::FindLoaded(loaded, Key(kLazy)), nullptr);
    AnimationComp::PreloadLevelChoreSets(nullptr);   // no pack: nothing
    for (const char* name : {kEager, kLazy})
        if (AssetCatalogItem* file = AssetCatalog::FindItem(Key(name), ASSET_TYPE_CHORE_SET))
            AssetCatalog::UnloadAsset(file, true);
}

// The AI's idle turn asks the chore layer how far a block carries the root:
// the clip of the pack says so.
TEST_F(CharacterMotionFrameTest, ARootDisplacementComesFromTheBlocksClip)
{
    Open();
    const RenID id = Character("Stand", 0.0f);
    EXPECT_NEAR(GetActionChores().GetRootDisplacement(id, NameCrc("Move"), NameCrc("Walk")), 1.5f, 1e-4f);
    EXPECT_EQ(GetActionChores().GetRootDisplacement(id, NameCrc("Move"), NameCrc("Stand")), 0.0f);
    EXPECT_EQ(GetActionChores().GetRootDisplacement(id, NameCrc("Move"), NameCrc("Spine")), 0.0f);   // no root track
    EXPECT_EQ(GetActionChores().GetRootDisplacement(id, NameCrc("Move"), NameCrc("Missing")), 0.0f);
}

// A character pushed by a velocity keeps it as its translation, and the
// frame moves it by that.
TEST_F(CharacterMotionFrameTest, AVelocitySetOnTheCharactersPhysicsMovesItThroughTheFrame)
{
    Open();
    const RenID id = Character("Stand", 16.0f);
    const Vec4 start = *RenGetPosition(id);
    gpPhysicsManager->GetOrCreatePhysicsComp(id)->SetVelocity(Vec4(0, 0, 1), 3.0f);
    EXPECT_FLOAT_EQ(gpCharacterManager->GetCharacterComp(id)->motion.GetTranslation().z, 3.0f);
    gEngineFrameTime = kFrame;
    gEngineGameTime += kFrame;
    MorvekWorldUpdate(engine, kFrame);
    EXPECT_NEAR(RenGetPosition(id)->z - start.z, 3.0f * kFrame, 0.02f);
}

// An AI's set-up makes its physical character, and its gravity is the
// mover's while playback has handed the body to physics: in the air it falls
// through the frame; while a block without collision keeps the body (the
// chore manager's physics switch off) the mover adds no fall and it stays put.
TEST_F(CharacterMotionFrameTest, AnAIsCharacterFallsByItsMoverOnlyWhilePlaybackHandsTheBodyToPhysics)
{
    Open();
    WorldTest::UseCollisionWorld(rig.world);
    AIManager ai;
    MobilityManager mobility;
    gpAIManager = &ai;
    gpMobilityManager = &mobility;
    RenID walkers[2] = {};
    for (const bool physics : {true, false}) {
        // In the air beyond the floor's edge; the AI's set-up makes its physical character.
        const RenID id = Character(physics ? "Stand" : "Float", physics ? 30.0f : -30.0f, 5.0f, false);
        ai.CreateAIComp(id, 0);
        ai.InitAIComp(id);
        ASSERT_TRUE(gpPhysicsManager->FindPhysicsComp(id)->HasCharacter());
        mobility.CreateMobilityComp(id);
        mobility.InitMobilityComp(id);
        walkers[physics ? 0 : 1] = id;
    }
    for (int frame = 0; frame < 15; ++frame) {
        gEngineFrameTime = kFrame;
        gEngineGameTime += kFrame;
        MorvekWorldUpdate(engine, kFrame);
    }
    EXPECT_LT(RenGetPosition(walkers[0])->y, 4.0f) << "half a second of falling";
    // Before its block's first frame the body is still physics' for one frame.
    EXPECT_NEAR(RenGetPosition(walkers[1])->y, 5.0f, 0.02f);
    mobility.DestroyAllComps();
    ai.DestroyAll();
    gpMobilityManager = nullptr;
    gpAIManager = nullptr;
    WorldTest::UseCollisionWorld(nullptr);
}

} // namespace character_motion_frame_test
