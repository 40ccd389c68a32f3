// Move sets over the real animation component: characters spawned through
// actor load play the chores their states name on their own chore manager,
// and a block that ends lets the state that waits for it move on.
#include "game/locomotion/AnimationMoveSetBody.h"

#include "engine/root/AssetHandlers.h"
#include "engine/world/ActorSpawn.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/locomotion/MoveSetManager.h"
#include "tests/support/AnimWriter.h"
#include "tests/support/ChoreSetWriter.h"
#include "tests/support/MoveSetWriter.h"

#include "animation/core/AnimationDefCallbacks.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/ChoreSetGroupParser.h"
#include "animation/gamelayer/AnimationManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Morvek::RenID;
namespace W = ChoreSetWrite;
namespace M = MoveSetWrite;

// This name is both the id of the group in kSchemas and the element tag in the actor XML that Open
// writes, so the places have to change together.
const char kGroup[] = "ATTRIB_GROUP_MOVESET_ANIMATION_TEST";
const char kSchemas[] = R"(<MorvekDefs>
  <AttribGroup id="ATTRIB_GROUP_MOVESET_ANIMATION_TEST" name="Move-set animation test" class1="ATTRIB_CLASS_ACTOR">
    <String name="sebble_components_chore_resource" flags="REN"/>
    <Asset name="sebble_components_moveset_resource" asset="ASSET_TYPE_MOVESET" flags="REN"/>
  </AttribGroup>
</MorvekDefs>)";
// These paths are the keys that tie the pack together: the actor names the chore set, the chore
// set's block names the clip, and Open stores each asset under the same string.
const char kClip[] = "Plenk/Anims/swing.anim";
const char kChoreSet[] = "Plenk/Anims/guard.choreset.xml";
const char kActor[] = "Plenk/Actors/guard.actor.xml";

// The fixture owns the animation, move-set and event managers as members and lends them to the
// engine's global pointers for the length of one test.
class MoveSetAnimationTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        WorldTest::ReadSchemaText(kSchemas, "move-set animation test schemas");
        WorldTest::RegisterMoveSetSchema();
        Morvek::Animation::RegisterAnimationDefCallbacks();
        // Start with no body installed, so that finding AnimationMoveSetBody after a spawn shows
        // that actor load put it there. The former one is kept for TearDown.
        previousBody = Morvek::SetMoveSetBody(nullptr);
        Morvek::gpAnimationManager = &animation;
        Morvek::gpMoveSetManager = &moveSets;
        Morvek::gpEventManager = &events;
    }
    void TearDown() override
    {
        // Move sets go before the animation components: destroying one also clears the moveSetComp
        // link in its animation component, which therefore has to exist still.
        moveSets.DestroyAll();
        events.DestroyAll();
        animation.DestroyAll();
        // This list and the loaded chore sets are not fixture members, so they outlive the test
        // and have to be emptied by hand or the next test would start with them.
        Morvek::MoveSetStateMachine::MoveSetManager::Instance().Clear();
        Morvek::Animation::ChoreSet::DestroyAll(Morvek::Animation::ChoreSet::GetLoadedChoreSets());
        // The chore-set file goes as it would with the world.
        if (AssetCatalogItem* file = AssetCatalog::FindItem(Key(kChoreSet), ASSET_TYPE_CHORE_SET))
            AssetCatalog::UnloadAsset(file, true);
        // The managers die with the fixture, so the globals must let go of them here or they would
        // dangle.
        Morvek::gpAnimationManager = nullptr;
        Morvek::gpMoveSetManager = nullptr;
        Morvek::gpEventManager = nullptr;
        Morvek::SetMoveSetBody(previousBody);
        WorldFixture::TearDown();
    }

    // A level pack with the guard actor, its chore set (chore "Swing", one
    // non-looping block "swing" of a one-second clip) and its move set.
    void Open(const M::MoveSet& moveSet)
    {
        AnimWrite::Clip clip;
        std::string error;
        // Two keys at times 0 and 30 move the root from x = 0 to x = 1. A failed ASSERT in this
        // helper returns from Open only; the calling test carries on after it.
        ASSERT_TRUE(AnimWrite::ParseDescription("name swing\n"
                                                "track root[0] 0x8311\n"
                                                "times 0 30\n"
                                                "key 0 0 0  0 0 0 1\n"
                                                "key 1 0 0  0 0 0 1\n",
                                                &clip, &error))
            << error;
        // A LoopCount of 1 gives the block an end. The first test depends on that, as its exit
        // waits for the chore to finish.
        const std::string choreSet = W::Write(W::ChoreSet(
            {W::Chore("Swing", {W::Block("swing", {{"LoopCount", "1"}}, {W::AnimData(kClip)})})}));
        // The two attribute elements must be spelled as in kSchemas. They are the actor's only
        // link to its chore set and its move set.
        const std::string actor = std::string("<?xml version=\"1.0\"?>\n<Actor ver=\"2\"><mActorType>AI</mActorType>"
                                  "<mkeyGTOModel>Plenk/Models/guard.gto</mkeyGTOModel>") +
                                  "<mAttribs><" + kGroup + "><sebble_components_chore_resource>" + kChoreSet +
                                  "</sebble_components_chore_resource><sebble_components_moveset_resource>" +
                                  M::Path("guard") + "</sebble_components_moveset_resource></" + kGroup +
                                  "></mAttribs></Actor>\n";
        WritePack("room", {LevelPackAsset{kClip, ASSET_TYPE_ANIMATION,
                                          AnimWrite::WriteContainer(AnimWrite::WriteBlock(clip),
                                                                    AnimWrite::Container::PackedPadded, true),
                                          0, 0},
                           Asset(kChoreSet, ASSET_TYPE_CHORE_SET, choreSet), Asset(kActor, ASSET_TYPE_ACTOR, actor),
                           Asset(M::Path("guard"), ASSET_TYPE_MOVESET, M::Write(moveSet))});
        // The order matters: the catalog is initialised first, then the asset handlers are
        // installed, and only then is a pack opened whose assets need them.
        AssetCatalog::Init(nullptr, "Shared/AssetPaths.txt", "AssetCatalog_Generic.txt", false, true);
        MorvekInstallAssetHandlers();
        ASSERT_TRUE(AssetCatalog::OpenLevelPack(AssetCatalog::State(), "room"));
        // The chore set is loaded before any spawn because the start state plays its chore during
        // the spawn itself.
        ASSERT_TRUE(Morvek::Animation::LoadChoreSetsByName(kChoreSet));
    }
    Morvek::Ren* Spawn()
    {
        // Each call makes another character from the same actor asset, with its own renID and
        // components.
        return Morvek::SpawnActor("guard", "room", Key(kActor), VintraMath::Vec4(1, 2, 3), VintraMath::Quat(),
                                  VintraMath::Vec4(1, 1, 1));
    }
    // One frame: the animation passes, then the move set's Think.
    void Frame(Morvek::MoveSetComp* comp, float dt)
    {
        // Think runs after the passes of the same dt, so the move set judges its waiting exits by
        // where the chore stands now and not a frame ago.
        animation.ThinkAll(dt);
        animation.MoveAll(dt);
        animation.ReactAll(dt);
        comp->Think(dt);
        comp->ApplySignalMasks(true);
    }

    Morvek::AnimationManager animation;
    Morvek::MoveSetManager moveSets;
    Morvek::EventManager events;
    // Holds the body found in SetUp, so that TearDown can put it back for later tests.
    Morvek::MoveSetBody* previousBody = nullptr;
};

TEST_F(MoveSetAnimationTest, AStateChorePlaysOnTheCharactersChoreManagerAndItsEndMovesTheStateOn)
{
    // The exit has no conditions and its last argument makes it wait for the chore, so the end of
    // the block is the one thing that holds the state back.
    M::MacroState swing("Swing", {M::Exit("Rest", {}, true)});
    swing.chores = {M::Chore("Swing", "swing")};
    M::MacroState rest("Rest");
    Open(M::MoveSet("Swing", {swing, rest}));
    Morvek::Ren* guard = Spawn();
    ASSERT_NE(guard, nullptr);
    const RenID id = guard->renID;

    // Actor load put the animation body in place and linked the components.
    EXPECT_EQ(Morvek::GetMoveSetBody(), &Morvek::AnimationMoveSetBody::Instance());
    // One renID is the key in all three managers, which is how the components of a character are
    // found here.
    Morvek::AnimationComp* animComp = animation.GetAnimationComp(id);
    ASSERT_TRUE(animComp && animComp->choreManager);
    Morvek::MoveSetComp* comp = moveSets.GetMoveSetStateMachine(id);
    ASSERT_NE(comp, nullptr);
    // The animation and event components hold plain pointers to the move set's component, so both
    // must point at the very object its manager returns.
    EXPECT_EQ(animComp->moveSetComp, comp);
    ASSERT_NE(events.GetEventComp(id), nullptr);
    EXPECT_EQ(events.GetEventComp(id)->moveSet, comp);

    // Entering the start state played its chore on the character.
    EXPECT_EQ(comp->GetCurrentStateId(0), NameCrc("Swing"));
    Morvek::ChoreManager* chores = animComp->choreManager;
    // No frame has run yet: the spawn alone entered the start state and started the block.
    EXPECT_TRUE(chores->IsChoreBlockPlaying(NameCrc("Swing"), NameCrc("swing")));
    EXPECT_EQ(comp->Layer(0).BodyMode(), 1);   // a full-body chore

    // Half-way the state waits; once the block has ended it moves on.
    Frame(comp, 0.5f);
    // One frame of 0.5 s is half of the one-second clip, so the exit must still be waiting.
    EXPECT_EQ(comp->GetCurrentStateId(0), NameCrc("Swing"));
    // Up to four more frames, 2 s in all, leave room for the frame in which the end is noticed.
    // The bound makes a state that never moves on fail the check below instead of looping forever.
    for (int i = 0; i < 4 && comp->GetCurrentStateId(0) != NameCrc("Rest"); ++i)
        Frame(comp, 0.5f);
    EXPECT_EQ(comp->GetCurrentStateId(0), NameCrc("Rest"));

    // Destroying the move set leaves the animation component without it.
    moveSets.DestroyMoveSetStateMachine(id);
    // The animation component outlives the move set here, so a pointer left in place would dangle.
    EXPECT_EQ(animComp->moveSetComp, nullptr);
}

// What the ability service was last asked to start.
struct AbilityCall {
    // The service lambda captures nothing and writes here. The count tells a new call from a
    // record left over by the case before.
    int count = 0;
    RenID owner = 0;
    Morvek::AbilityTargetRecord record;
} gAbility;
RenID gTarget = 0;

TEST_F(MoveSetAnimationTest, AnAbilityStateAimsAtTheControllersLiveTargetOrElseItsAimPoint)
{
    // The two states switch on the same signal, pressed to enter Aim and released to return to
    // Wait, so each press enters Aim afresh and starts the ability once.
    M::MacroState wait("Wait", {M::Exit("Aim", {M::Condition("In_JumpPressed")})});
    M::MacroState aim("Aim", {M::Exit("Wait", {M::Condition("In_JumpPressed", false)})});
    aim.abilities = {M::Ability("Plenk/Abilities/shot.ability.xml")};
    Open(M::MoveSet("Wait", {wait, aim}));
    // This is a reference to shared services, not a copy. They are emptied here and again at the
    // end so that no lambda leaks into another test.
    Morvek::MoveSetBodyServices& services = Morvek::GetMoveSetBodyServices();
    services = {};
    gAbility = {};
    // The service hands out a target and an aim point every time and reports success, even for a
    // target that is gone. Choosing between the two is left to the code under test.
    services.currentTarget = [](RenID, RenID& target, VintraMath::Vec4& aimPoint) {
        target = gTarget;
        aimPoint = VintraMath::Vec4(4, 5, 6);
        return true;
    };
    // Returning true means the ability started, which is why the cases below expect
    // kIn_AbilityFailed to stay clear.
    services.executeAbility = [](RenID owner, const AbilityAssetKey&, const Morvek::AbilityTargetRecord& record) {
        ++gAbility.count;
        gAbility.owner = owner;
        gAbility.record = record;
        return true;
    };
    Morvek::Ren* guard = Spawn();
    // The second guard only supplies the id of a live character; its own move set is never
    // advanced by this test.
    Morvek::Ren* foe = Spawn();
    ASSERT_TRUE(guard && foe);
    Morvek::MoveSetComp* comp = moveSets.GetMoveSetStateMachine(guard->renID);
    // The local pointer hides the fixture's member of the same name, hence the this-> on the
    // right.
    Morvek::EventComp* events = this->events.GetEventComp(guard->renID);
    ASSERT_TRUE(comp && events);

    // An expectedX of 0 also stands for "no aim point written", and 4 is the x of the aim point
    // (4, 5, 6).
    struct Case {
        RenID target;
        bool onRight;
        RenID expectedTarget;
        float expectedX;
    } const cases[] = {
        {foe->renID, true, foe->renID, 0.0f},   // a live target: no aim point needed
        {0xDEAD, false, 0, 4.0f},              // gone: aim at the controller's aim point
        {0, true, 0, 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        gTarget = c.target;
        // Both signals are set before the Think below, since that one call takes the exit and
        // fills in the ability's record.
        events->SetEvent(Morvek::kIn_RangedTargetOnRight, c.onRight, Morvek::EventComp::kHeld);
        events->SetEvent(Morvek::kIn_JumpPressed, true, Morvek::EventComp::kHeld);
        const int before = gAbility.count;
        comp->Think(0.1f);
        ASSERT_EQ(comp->GetCurrentStateId(0), NameCrc("Aim"));
        // Exactly one start per entry: a state that started its ability twice would give before +
        // 2.
        ASSERT_EQ(gAbility.count, before + 1);
        EXPECT_EQ(gAbility.owner, guard->renID);
        EXPECT_EQ(gAbility.record.target, c.expectedTarget);
        EXPECT_EQ(gAbility.record.rangedTargetOnRight, c.onRight);
        EXPECT_EQ(gAbility.record.positions[0].x, c.expectedX);
        // Reading x from the first position and z from the second shows that both hold the aim
        // point: 4 and 6 without a live target, 0 and 0 with one.
        EXPECT_EQ(gAbility.record.positions[1].z, c.expectedX == 0.0f ? 0.0f : 6.0f);
        EXPECT_FALSE(Morvek::TestSignal(comp->Layer(0).inSignals, Morvek::kIn_AbilityFailed));
        // Releasing the signal brings the state back to Wait; without that the next case could not
        // enter Aim again.
        events->SetEvent(Morvek::kIn_JumpPressed, false, Morvek::EventComp::kHeld);
        comp->Think(0.1f);
        ASSERT_EQ(comp->GetCurrentStateId(0), NameCrc("Wait"));
    }

    // With no ability system the ability does not start, and the move set hears of it.
    services.executeAbility = nullptr;
    events->SetEvent(Morvek::kIn_JumpPressed, true, Morvek::EventComp::kHeld);
    comp->Think(0.1f);
    EXPECT_EQ(comp->GetCurrentStateId(0), NameCrc("Aim"));
    // The state is entered all the same; the failure shows up only as an in-signal on the layer.
    EXPECT_TRUE(Morvek::TestSignal(comp->Layer(0).inSignals, Morvek::kIn_AbilityFailed));
    services = {};
}

} // namespace
