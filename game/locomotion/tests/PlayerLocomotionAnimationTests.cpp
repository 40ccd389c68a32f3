// The player's locomotion over the real animation component: a player actor
// spawned through actor load plays its step turn on its own chore manager,
// waits while that block plays and moves on once it has ended; a context
// with nothing but a looping walk walks, stops and walks again.

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "game/hooks/QuorvaneGame.h"

#include "game/locomotion/ActionDirectLocomotion.h"
#include "game/locomotion/ActionInputs.h"
#include "game/locomotion/ActionMobilityControl.h"
#include "game/locomotion/CharacterActionSet.h"
#include "game/locomotion/tests/RecordingActionInputs.h"

#include "animation/core/AnimationDefCallbacks.h"
#include "animation/gamelayer/GameAnimDefCallbacks.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/ChoreSetGroupParser.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/root/AssetHandlers.h"
#include "engine/world/ActorSpawn.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/EventManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/player/PlayerManager.h"
#include "tests/support/AnimWriter.h"
#include "tests/support/ChoreSetWriter.h"
#include "tests/support/LocomotionWriter.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace player_locomotion_animation_test {

using namespace Morvek;
namespace W = ChoreSetWrite;

const char kAnimGroup[] = "ATTRIB_GROUP_LOCOMOTION_ANIMATION_TEST";
const char kAnimSchemas[] = R"(<MorvekDefs>
  <AttribGroup id="ATTRIB_GROUP_LOCOMOTION_ANIMATION_TEST" name="Locomotion animation test" class1="ATTRIB_CLASS_ACTOR">
    <String name="sebble_components_chore_resource" flags="REN"/>
  </AttribGroup>
</MorvekDefs>)";
const char kStepClip[] = "Plenk/Anims/step.anim";
const char kHeroChoreSet[] = "Plenk/Anims/hero.choreset.xml";
const char kHeroActor[] = "Plenk/Actors/hero.actor.xml";

class PlayerLocomotionAnimationTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        ResetQuorvaneServices();
        std::unique_ptr<GameSpecificHooks> hooks(GameHooks::QuorvaneGame::Create());
        hooks->RegisterGameDefTypes();
        WorldTest::ReadSchemaText(kAnimSchemas, "locomotion animation test schemas");
        // The game's block callbacks, as the game's start-up installs them: a
        // game block read by the game's chore-set reader is freed through them.
        RegisterGameAnimationDefCallbacks();
        gpAnimationManager = &animation;
        gpEventManager = &events;
        gpCharacterManager = &characters;
        gpPlayerManager = &players;
    }
    void TearDown() override
    {
        ClearActionInputs();
        characters.DestroyAll();
        events.DestroyAll();
        animation.DestroyAll();
        Animation::ChoreSet::DestroyAll(Animation::ChoreSet::GetLoadedChoreSets());
        if (AssetCatalogItem* file = AssetCatalog::FindItem(Key(kHeroChoreSet), ASSET_TYPE_CHORE_SET))
            AssetCatalog::UnloadAsset(file, true);
        gpAnimationManager = nullptr;
        gpEventManager = nullptr;
        gpCharacterManager = nullptr;
        gpPlayerManager = nullptr;
        ResetQuorvaneServices();
        WorldFixture::TearDown();
    }

    // A pack with the hero actor, its chore set (chore "Locomotion" with a
    // non-looping block "Step" of a one-second clip and a looping "Walk" and
    // "Idle" of it) and a locomotion definition: the context "Walk" has only
    // that step turn, the context "Stroll" only the walk as its moving block,
    // the context "Lock" the idle as its standing and strafe idle and the
    // walk as its strafe.
    void Open()
    {
        AnimWrite::Clip clip;
        std::string error;
        ASSERT_TRUE(AnimWrite::ParseDescription("name step\n"
                                                "track root[0] 0x8311\n"
                                                "times 0 30\n"
                                                "key 0 0 0  0 0 0 1\n"
                                                "key 1 0 0  0 0 0 1\n",
                                                &clip, &error))
            << error;
        const std::string choreSet = W::Write(W::ChoreSet({W::Chore(
            "Locomotion", {W::Block("Step", {{"LoopCount", "1"}}, {W::AnimData(kStepClip)}),
                           W::Block("Walk", {{"LoopCount", "-1"}}, {W::AnimData(kStepClip)}),
                           W::Block("Idle", {{"LoopCount", "-1"}}, {W::AnimData(kStepClip)})})}));
        const std::string actor = std::string("<?xml version=\"1.0\"?>\n<Actor ver=\"2\"><mActorType>Player</mActorType>"
                                              "<mkeyGTOModel>Plenk/Models/hero.gto</mkeyGTOModel>") +
                                  "<mAttribs><" + kAnimGroup + "><sebble_components_chore_resource>" + kHeroChoreSet +
                                  "</sebble_components_chore_resource></" + kAnimGroup + "></mAttribs></Actor>\n";
        LocomotionWrite::Locomotion walking;
        walking.fields = LocomotionWrite::NavAndCombat().fields;
        walking.contexts = {{"Walk", {{"mDirectNormalNavStepChore", "Locomotion"}, {"mDirectNormalNavStepBlock", "Step"}}},
                            {"Stroll", {{"mDirectNormalNavChore", "Locomotion"}, {"mDirectNormalNavBlock", "Walk"}}},
                            {"Lock",
                             {{"mDirectIdleBaseChore", "Locomotion"},
                              {"mDirectIdleBaseBlock", "Idle"},
                              {"mDirectStrafeIdleChore", "Locomotion"},
                              {"mDirectStrafeIdleBlock", "Idle"},
                              {"mDirectStrafeNormalNavChore", "Locomotion"},
                              {"mDirectStrafeNormalNavBlock", "Walk"}}}};
        const std::string definition = LocomotionWrite::Path("hero");
        WritePack("room", {LevelPackAsset{kStepClip, ASSET_TYPE_ANIMATION,
                                          AnimWrite::WriteContainer(AnimWrite::WriteBlock(clip),
                                                                    AnimWrite::Container::PackedPadded, true),
                                          0, 0},
                           Asset(kHeroChoreSet, ASSET_TYPE_CHORE_SET, choreSet), Asset(kHeroActor, ASSET_TYPE_ACTOR, actor),
                           Asset(definition, uint32_t(GetAssetTypeFromName(definition.c_str())),
                                 LocomotionWrite::Write(walking))});
        AssetCatalog::Init(nullptr, "Shared/AssetPaths.txt", "AssetCatalog_Generic.txt", false, true);
        MorvekInstallAssetHandlers();
        ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "room"));
        ASSERT_TRUE(Animation::LoadChoreSetsByName(kHeroChoreSet));
    }
    // The hero through actor load, which builds the player's locomotion; its
    // definition is named by the character's attribute, so the locomotion is
    // made again once that is set, and the stick drives it. 0 on failure.
    RenID SpawnHero()
    {
        Ren* hero = SpawnActor("hero", "room", Key(kHeroActor), VintraMath::Vec4(0, 0, 0), VintraMath::Quat(),
                               VintraMath::Vec4(1, 1, 1));
        if (hero == nullptr || GetCharacterActions(hero->renID) == nullptr || GetActionMobilityControl(hero->renID) == nullptr) {
            ADD_FAILURE() << "the hero's actor load built no player actions";
            return 0;
        }
        const RenID id = hero->renID;
        RenAttribSetValue(id, 0x1B610301, Def::DT_ASSET, Key(LocomotionWrite::Path("hero")));
        GetCharacterActions(id)->SetAction(kActionSlotDirectLocomotion, new ActionDirectLocomotion(id));
        GetActionMobilityControl(id)->RequestSleep(true);
        GetActionMobilityControl(id)->RequestSleep(false);
        RegisterPlayerMovementInput(id, &stick);
        return id;
    }
    void Frame(float dt)
    {
        animation.ThinkAll(dt);
        animation.MoveAll(dt);
        animation.ReactAll(dt);
        characters.ThinkAll(dt);
    }

    AnimationManager animation;
    EventManager events;
    CharacterManager characters;
    PlayerManager players;
    ActionInputFakes::RecordingPlayerInput stick;
};

TEST_F(PlayerLocomotionAnimationTest, TheStepTurnPlaysOnTheChoreManagerAndItsEndMovesTheLocomotionOn)
{
    Open();
    const RenID id = SpawnHero();
    ChoreManager* chores = AnimationManager::GetChoreManager(id);
    ActionDirectLocomotion* locomotion = GetPlayerLocomotion(id);
    ASSERT_TRUE(chores && locomotion);

    stick.Push(VintraMath::Vec4(1, 0, 0), 1.0f);
    Frame(1.0f / 30.0f);
    ASSERT_EQ(locomotion->GetCurrentState(), NameCrc("NormalNavStepTurnAbort"));
    EXPECT_TRUE(locomotion->GetPlayback().IsValid());
    EXPECT_TRUE(chores->IsChoreBlockPlaying(NameCrc("Locomotion"), NameCrc("Step")));

    // Half-way the step still plays; once it has ended the start follows.
    Frame(0.5f);
    EXPECT_EQ(locomotion->GetCurrentState(), NameCrc("NormalNavStepTurnAbort"));
    for (int i = 0; i < 6 && locomotion->GetCurrentState() == NameCrc("NormalNavStepTurnAbort"); ++i)
        Frame(0.25f);
    EXPECT_EQ(locomotion->GetCurrentState(), NameCrc("NormalNavIdleToNormalNav"));
    Frame(1.0f / 30.0f);
    EXPECT_EQ(locomotion->GetCurrentState(), NameCrc("NormalNav"));
}

// A context whose only block is the looping walk (no step turn, no stop, no
// idle): the stick starts the walk at once and carries the character every
// frame; released, the character stops and stands; pushed again while the
// walk still plays on the chore manager (which answers an empty handle for
// the block it already plays), it walks again.
TEST_F(PlayerLocomotionAnimationTest, AContextWithOnlyAWalkStartsStopsAndWalksAgain)
{
    Open();
    const RenID id = SpawnHero();
    ChoreManager* chores = AnimationManager::GetChoreManager(id);
    ActionDirectLocomotion* locomotion = GetPlayerLocomotion(id);
    ASSERT_TRUE(chores && locomotion);
    locomotion->ChangeLocomotionContext(NameCrc("Stroll"));
    CharacterComp* character = characters.GetCharacterComp(id);
    ASSERT_NE(character, nullptr);

    const float dt = 1.0f / 30.0f;
    for (int walk = 1; walk <= 2; ++walk) {
        SCOPED_TRACE("walk " + std::to_string(walk));
        stick.Push(VintraMath::Vec4(1, 0, 0), 1.0f);
        int moving = 0;
        for (int frame = 0; frame < 20; ++frame) {
            character->motion.Reset();
            Frame(dt);
            moving += character->motion.translation.x > 0.0f ? 1 : 0;
        }
        EXPECT_EQ(locomotion->GetCurrentState(), NameCrc("NormalNav"));
        EXPECT_GE(moving, 18) << "frames that carried the character along the stick";
        EXPECT_GT(character->motion.translation.x, 0.5f * locomotion->GetMaxSpeed());
        EXPECT_TRUE(chores->IsChoreBlockPlaying(NameCrc("Locomotion"), NameCrc("Walk")));

        stick.Push(VintraMath::Vec4(0, 0, 0), 0.0f);
        for (int frame = 0; frame < 3; ++frame) {
            character->motion.Reset();
            Frame(dt);
        }
        EXPECT_EQ(locomotion->GetCurrentState(), NameCrc("NormalNavIdle"));
        EXPECT_EQ(character->motion.translation.x, 0.0f);
    }
}

// Locked on, the character strafes from its strafe idle. Here the idle block
// already plays when the strafe idle starts it, under a handle another caller
// got (as the player's move set starts its idle at spawn): the chore manager
// answers the locomotion an empty handle, and the block that goes on still
// counts as playing, so the stick sets the strafe off instead of the strafe
// idle waiting for the end of a block it has no handle of.
TEST_F(PlayerLocomotionAnimationTest, AStrafeIdleOnABlockStartedElsewhereSetsOffWhenPushed)
{
    Open();
    const RenID id = SpawnHero();
    ChoreManager* chores = AnimationManager::GetChoreManager(id);
    ActionDirectLocomotion* locomotion = GetPlayerLocomotion(id);
    ASSERT_TRUE(chores && locomotion);
    locomotion->ChangeLocomotionContext(NameCrc("Lock"));
    CharacterComp* character = characters.GetCharacterComp(id);
    ASSERT_NE(character, nullptr);

    const float dt = 1.0f / 30.0f;
    chores->TransitionToChoreBlock(NameCrc("Locomotion"), NameCrc("Walk"), nullptr, true);
    Frame(dt);
    chores->TransitionToChoreBlock(NameCrc("Locomotion"), NameCrc("Idle"), nullptr, true);
    GetActionMobilityControl(id)->SetMobilityType(1);
    Frame(dt);
    ASSERT_EQ(locomotion->GetCurrentState(), NameCrc("StrafeIdle"));
    EXPECT_FALSE(locomotion->GetPlayback().IsValid()) << "the chore manager gave the locomotion no handle of the idle";
    EXPECT_TRUE(chores->IsChoreBlockPlaying(NameCrc("Locomotion"), NameCrc("Idle")));

    stick.Push(VintraMath::Vec4(1, 0, 0), 1.0f);
    int moving = 0;
    for (int frame = 0; frame < 20; ++frame) {
        character->motion.Reset();
        Frame(dt);
        moving += VintraMath::Vec3MagSqr(character->motion.translation) > 0.01f ? 1 : 0;
    }
    EXPECT_EQ(locomotion->GetCurrentState(), NameCrc("StrafeNormalNav"));
    EXPECT_GE(moving, 15) << "frames that carried the character";
    EXPECT_TRUE(chores->IsChoreBlockPlaying(NameCrc("Locomotion"), NameCrc("Walk")));
}

} // namespace player_locomotion_animation_test
