// The four cloth events of a written chore set, read by the game's chore-set
// reader and played by an actor's chore manager after the game's animation
// start-up: each reaches the actor's cloth at the command queue's flush, and
// an actor without cloth answers false.
#include "game/hooks/QuorvaneAnimHooks.h"

#include "animation/core/AnimSystemOptions.h"
#include "animation/core/BlockModifier.h"
#include "animation/core/ParamSetter.h"
#include "animation/core/tests/PlaybackTestSupport.h"
#include "animation/gamelayer/ChoreManager.h"
#include "animation/gamelayer/GameAnimServices.h"
#include "animation/gamelayer/GameBlockEventDispatch.h"
#include "animation/gamelayer/GameBlockEventFactory.h"
#include "animation/gamelayer/GameBlockEvents.h"
#include "animation/gamelayer/GameChoreSetParser.h"
#include "engine/entity/Ren.h"
#include "physics/CommandQueue.h"
#include "simulation/cloth/ClothManager.h"
#include "simulation/cloth/ClothPiece.h"
#include "tests/support/ChoreSetWriter.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaUnits.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace PlaybackTest;
namespace W = ChoreSetWrite;

// TearDown walks this list to erase the cloth callers from the shared caller map, so a cloth kind
// missing here would stay registered for whatever test runs next in the process.
const uint32_t kClothKinds[] = {Morvek::kEventClothStateAccelMultiplier, Morvek::kEventClothStateSelfCollision,
                                    Morvek::kEventClothStateBodyRepulsion,
                                    Morvek::kEventClothParamBindingTweakValue};

// A test calls the helpers in a fixed order: LoadCapes publishes the set, Play makes an actor
// whose chore manager looks that set up by name, Cape gives an actor its cloth, and Step runs the
// newest chore manager. The events then wait in the command queue until the test flushes it. The
// cloth manager is a member reached through a global pointer, so each test starts with its own
// cloths.
class ClothChoreEventTest : public PlaybackFixture {
protected:
    void SetUp() override
    {
        PlaybackFixture::SetUp();
        RegisterSchemaGameAnim();
        RegisterSchemaMcGuffin();
        // Copied before the animation start-up runs, so that TearDown can put back the services as
        // they stood, whatever the start-up installs.
        mServices = Morvek::GetGameAnimServices();
        GameHooks::StartAnimationSystem(nullptr);
        Morvek::RenInitTable(false);
        Morvek::gpClothManager = &mCloths;
        // A command left over from an earlier test would add to the counts the tests take and
        // would run at their flush.
        Morvek::CommandQueue::Get().Discard();
    }
    void TearDown() override
    {
        // The chore managers go while the Ren table, the cloths and the animation services still
        // stand. Discarding afterwards also drops anything still queued, so no command outlives
        // the cloth it was meant for.
        mChores.clear();
        Morvek::CommandQueue::Get().Discard();
        // The components are destroyed while the global still points at their manager and the Ren
        // table still exists; both go right after.
        mCloths.DestroyAllComps();
        Morvek::gpClothManager = nullptr;
        Morvek::RenDisposeTable();
        // What the start-up registered, undone as the start-up's own tests undo it.
        for (uint32_t kind : {Morvek::kEventMcGuffin, Morvek::kEventAudio, Morvek::kEventRumble, Morvek::kEventAttach,
                              Morvek::kEventCue, Morvek::kEventSet, Morvek::kEventClear, Morvek::kEventWindowBegin,
                              Morvek::kEventWindowEnd})
            Morvek::GetGameBlockEventCallerMap().erase(kind);
        for (uint32_t kind : kClothKinds)
            Morvek::GetGameBlockEventCallerMap().erase(kind);
        BlockEventFactoryRegistry::Instance().Clear();
        GetCreators().clear();
        GetParamSetterCreators().clear();
        PlaybackManagerInterfaceCreator::SetInstance(PlaybackManagerInterfaceCreator::Instance(),
                                                     new PlaybackManagerInterfaceCreator);
        // The options return to their default-constructed values, unlike the services below, which
        // return to the copy taken in SetUp.
        GetAnimSystemOptions() = AnimSystemOptions();
        Morvek::GetGameAnimServices() = mServices;
        PlaybackFixture::TearDown();
    }
    // Takes the attributes by value, so each caller's list can be extended here and moved into the
    // event. The frame stays text because it is written out as an attribute: "3" becomes Frame="3"
    // on the cloth_clip animation.
    static W::Element Timed(W::Attributes attributes, const char* frame)
    {
        attributes.push_back({"Timing", "Fixed"});
        attributes.push_back({"AnimID", "cloth_clip"});
        attributes.push_back({"Frame", frame});
        return W::Event(std::move(attributes));
    }
    // The set "capes": chore "Cape", block "flutter" over a one-second clip
    // with the four cloth events in its first frames.
    void LoadCapes()
    {
        // The name has to match both the block's AnimData and the AnimID that Timed adds, since
        // that is what ties the events to this clip.
        WriteClip("cloth_clip", 1.0, 1.0f);
        const std::string text = W::Write(W::ChoreSet({W::Chore(
            "Cape",
            {W::Block("flutter", {},
                      {W::AnimData("cloth_clip"),
                       Timed({{"Type", "ClothStateAccelMultiplier"}, {"Target", "cape"}, {"Value", "0.5"},
                              {"TimeToValue", "2"}},
                             "1"),
                       Timed({{"Type", "ClothParamBindingTweakValue"}, {"Target", "cape"}, {"Value", "0.75"},
                              {"TimeToValue", "30"}},
                             "2"),
                       Timed({{"Type", "ClothStateSelfCollision"}, {"Target", "cape"}, {"Value", "1"}}, "3"),
                       // No target: every cloth of the actor.
                       Timed({{"Type", "ClothStateBodyRepulsion"}, {"Value", "0"}}, "4")})})}));
        Morvek::GameChoreSetParser parser;
        Def::Definition* file = parser.ParseBytesToDef(text.data(), text.size(), "capes.choreset.xml");
        // A failed ASSERT leaves only this helper, not the calling test, so when loading fails the
        // first failure reported is the one to read.
        ASSERT_NE(file, nullptr);
        mUnpublished.push_back(file);
        Publish("capes.choreset.xml", file);
        ASSERT_TRUE(Load("capes.choreset.xml", "capes"));
    }
    // An actor whose chore manager plays "flutter" for a few frames.
    Morvek::RenID Play()
    {
        const Morvek::RenID actor = Morvek::RenCreate("actor", 0)->renID;
        // The fixture keeps every manager alive until TearDown, and back() is always the latest
        // actor's. After a second Play, the first actor's manager is no longer the one the tests
        // step.
        mChores.emplace_back(Morvek::ChoreManager::Create(actor, "capes"));
        Morvek::ChoreManager& chores = *mChores.back();
        chores.SetSkeleton(mChain.skeleton.get(), nullptr);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(chores.TransitionToChoreBlock(NameCrc("Cape"), NameCrc("flutter"), nullptr, true).IsValid());
        return actor;
    }
    void Step(Morvek::ChoreManager& chores)
    {
        // Three updates of 0.1 s cover 0.3 s of the one-second clip. At thirty frames a second
        // frame 4 lies near 0.13 s, so all four events are passed.
        for (int i = 0; i < 3; ++i) {
            chores.StartUpdate(0.1f);
            chores.Step(nullptr);
            ASSERT_TRUE(chores.IsUpdateDone());
        }
    }
    // The actor's cloth: one piece over sub-mesh "cape", set up as its setup
    // leaves it (without a model to build from).
    Morvek::ClothPiece* Cape(Morvek::RenID actor)
    {
        Morvek::ClothComp* cloth = mCloths.CreateComp(actor);
        cloth->AddClothItem(Def::BlockHandle());
        cloth->CreatePieces();
        Morvek::ClothPiece* piece = cloth->mEntities[0]->mPiece;
        piece->mSetUp = true;
        piece->mSkin.mSubMeshNameCrc = NameCrc("cape");
        // Both flags start at the opposite of what the events write (self-collision 0 to 1, body
        // repulsion 1 to 0), so an event that never arrives shows up as an unchanged flag.
        piece->mSkin.mUsesSelfCollision = 0;
        piece->mSkin.mBodyAccurateRepulsionsOn = 1;
        return piece;
    }

    Morvek::ClothManager mCloths;
    Morvek::GameAnimServices mServices;
    std::vector<std::unique_ptr<Morvek::ChoreManager>> mChores;
};

TEST_F(ClothChoreEventTest, TheFourClothEventsOfAPlayedBlockReachTheActorsClothAtTheFlush)
{
    LoadCapes();
    const Morvek::RenID actor = Play();
    Morvek::ClothPiece* piece = Cape(actor);
    Step(*mChores.back());
    EXPECT_EQ(piece->mSkin.mUsesSelfCollision, 0) << "nothing runs before the flush";
    EXPECT_EQ(piece->mSkin.mAccelMultiplierRamp.mState, Morvek::ClothValueRamp::kIdle);
    // A lower bound, one command for each cloth event, because the queue is shared and may hold
    // other commands as well.
    EXPECT_GE(Morvek::CommandQueue::Get().GetCount(), 4u);
    Morvek::CommandQueue::Get().Flush();
    EXPECT_EQ(piece->mSkin.mAccelMultiplierRamp.mTarget, 0.5f);
    EXPECT_EQ(piece->mSkin.mAccelMultiplierRamp.mRemaining, 2.0f) << "in seconds";
    EXPECT_EQ(piece->mSkin.mBindingTweakRamp.mTarget, 0.75f);
    // The same TimeToValue attribute is counted in frames for this event: 30 frames at thirty a
    // second give 1.0 s, whereas the multiplier's "2" above is taken as 2 s. The tolerance allows
    // for rounding in the conversion.
    EXPECT_NEAR(piece->mSkin.mBindingTweakRamp.mRemaining, 1.0f, 1e-6f) << "thirty frames";
    EXPECT_EQ(piece->mSkin.mUsesSelfCollision, 1);
    EXPECT_EQ(piece->mSkin.mBodyAccurateRepulsionsOn, 0);
}

TEST_F(ClothChoreEventTest, AnActorWithoutClothHearsTheEventsAndAnswersFalse)
{
    LoadCapes();
    const Morvek::RenID caped = Play();
    Morvek::ClothPiece* piece = Cape(caped);
    const Morvek::RenID plain = Play();
    // Only the plain actor's chores are stepped, so any change to the cape at the flush would have
    // come from the wrong actor's events.
    Step(*mChores.back());
    const size_t queued = Morvek::CommandQueue::Get().GetCount();
    EXPECT_GE(queued, 4u) << "the plain actor's block fires its events too";
    Morvek::CommandQueue::Get().Flush();
    EXPECT_EQ(piece->mSkin.mUsesSelfCollision, 0) << "another actor's events leave the cape alone";
    EXPECT_EQ(piece->mSkin.mAccelMultiplierRamp.mState, Morvek::ClothValueRamp::kIdle);

    // The events the reader made, asked of the plain actor through the
    // start-up's callers: no component, false. The same events asked of the
    // caped actor change its cape (the operations themselves answer false).
    Block const* block = Loaded("capes")->FindBlock(NameCrc("Cape"), NameCrc("flutter"));
    ASSERT_NE(block, nullptr);
    // The block's AnimData element is not counted; only the four timed entries are events.
    ASSERT_EQ(block->GetEventCount(), 4);
    for (int i = 0; i < block->GetEventCount(); ++i) {
        Morvek::GameBlockEvent const* event = Morvek::AsGameBlockEvent(block->GetEvent(i));
        ASSERT_NE(event, nullptr) << i;
        SCOPED_TRACE(event->GetKind());
        // Starts as true so that the false checked below must have been written by the caller. The
        // map's own return value is a separate answer, expected true for both actors.
        bool result = true;
        EXPECT_TRUE(Morvek::GetGameBlockEventCallerMap()(event->GetKind(),
                                                         Morvek::GameBlockEventContext{plain, event, 1}, &result));
        EXPECT_FALSE(result) << "no cloth component";
        EXPECT_TRUE(Morvek::GetGameBlockEventCallerMap()(event->GetKind(),
                                                         Morvek::GameBlockEventContext{caped, event, 1}, &result));
    }
    // No flush comes between the loop and these checks: events asked through the caller map act on
    // the cloth at once.
    EXPECT_EQ(piece->mSkin.mUsesSelfCollision, 1);
    EXPECT_EQ(piece->mSkin.mBodyAccurateRepulsionsOn, 0);
    EXPECT_EQ(piece->mSkin.mAccelMultiplierRamp.mTarget, 0.5f);
    EXPECT_EQ(piece->mSkin.mBindingTweakRamp.mTarget, 0.75f);
}

} // namespace
