/*
 * Plays chores through the game layer's playback classes against fake services and checks what
 * reaches the AI, the brain, the root motion and the game component. The fixture fills shared
 * service tables and registries in SetUp and undoes that in TearDown; the installed lambdas answer
 * and record through gFakes, so a test steers playback by changing mFakes. Playback tests start a
 * block with TransitionToChoreBlock, advance it with Step and then look at its controller or at
 * the recorded calls. Block events need one more stage: a step only queues them, and flushing the
 * CommandQueue runs them.
 */
#include "animation/gamelayer/GameAnimBlockController.h"
#include "animation/gamelayer/GameAnimPlaybackNodeFactory.h"
#include "animation/gamelayer/GameAnimPlaybackNodes.h"
#include "animation/gamelayer/GameBlockEventDispatch.h"

#include "animation/core/tests/PlaybackTestSupport.h"
#include "animation/gamelayer/ChoreManager.h"
#include "animation/gamelayer/GameAnimBlock.h"
#include "animation/gamelayer/GameAnimDefCallbacks.h"
#include "animation/gamelayer/GameAnimServices.h"
#include "animation/gamelayer/GameBlockEventFactory.h"
#include "animation/gamelayer/GameBlockEvents.h"
#include "animation/gamelayer/GameChoreSetParser.h"
#include "animation/gamelayer/GameAnimParamSetters.h"
#include "animation/gamelayer/tests/FakeGameAnimWorld.h"
#include "animation/core/ParamRegistry.h"
#include "physics/CommandQueue.h"
#include "tests/support/ChoreSetWriter.h"

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaUnits.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace PlaybackTest;
using namespace Morvek;
using Morvek::AbilityData;
using Morvek::ChoreManager;
using Morvek::GameAnimBlockController;
using Morvek::GameAnimServices;
using Morvek::GameBlockSelectionContext;
using Morvek::GetGameAnimServices;
using Morvek::RenID;
namespace W = ChoreSetWrite;

// The fake findGameComp answers for this id alone, so cues reach Fakes only when playback passes
// the owner through unchanged.
constexpr RenID kOwner = 7;

// What the game's services were asked and what they answer.
struct Fakes {
    // Gates both AI services: while false, getAIAbility reports failure and leaves its output
    // arguments unwritten.
    bool hasAI = false;
    AbilityAssetKey aiAbility;
    AbilityData aiData;
    // The answer for every resolveOptionalAbility call, whatever its arguments. The default, empty
    // key stands for "resolves to nothing".
    AbilityAssetKey resolved;
    // Tells a definition that was not asked from one that was asked and answered with nothing; the
    // returned ability is the same in both cases.
    int resolveCalls = 0;
    std::vector<std::pair<uint32_t, int32_t>> aiEvents;
    std::vector<std::pair<uint32_t, int32_t>> brainMessages;
    bool live = true;
    // The character: its id list and what it answers.
    bool character = true;
    // Selection gets pointers to this array and to idCount, not copies, so what it writes lands
    // here and is still there for the next selection.
    uint32_t ids[3] = {};
    int32_t idCount = 0;
    uint32_t quadrant = 0;
    bool player = false;
    RenID opponent = 0;
    uint32_t opponentDescriptor = 0;
    uint32_t style = 0;
    // The game component's "Cue" handler: (mData, controller id) per call.
    std::vector<std::pair<uint32_t, uint32_t>> cues;
};
// The service lambdas capture nothing, so this pointer is their only way to the running test's
// state. It is valid from SetUp until the end of TearDown.
Fakes* gFakes = nullptr;

class GameAnimPlaybackTest : public PlaybackFixture {
protected:
    void SetUp() override
    {
        PlaybackFixture::SetUp();
        RegisterSchemaGameAnim();
        RegisterSchemaMcGuffin();
        Morvek::RegisterGameAnimationDefCallbacks();
        gFakes = &mFakes;
        // The copy has to come before the assignments below, because s refers to the live table
        // and each assignment changes it in place.
        mSavedServices = GetGameAnimServices();
        GameAnimServices& s = GetGameAnimServices();
        s.hasAIComp = [](RenID) { return gFakes->hasAI; };
        s.getAIAbility = [](RenID, AbilityAssetKey& ability, AbilityData& data) {
            if (!gFakes->hasAI)
                return false;
            ability = gFakes->aiAbility;
            data = gFakes->aiData;
            return true;
        };
        s.resolveOptionalAbility = [](AbilityAssetKey const&, uint32_t, uint32_t, uint32_t) {
            ++gFakes->resolveCalls;
            return gFakes->resolved;
        };
        s.sendAIEvent = [](RenID, uint32_t crc, int32_t data) { gFakes->aiEvents.emplace_back(crc, data); };
        s.isLiveEntity = [](RenID) { return gFakes->live; };
        // Hands out the Fakes object itself as the untyped component. The Cue handler casts the
        // pointer back to Fakes*, so the two must agree on the type.
        s.findGameComp = [](RenID owner) -> void* { return owner == kOwner ? gFakes : nullptr; };
        // The capacity reported here must stay equal to the length of Fakes::ids, since the caller
        // has no other bound for its writes.
        s.characterIdList = [](RenID, uint32_t** storage, int32_t** count, int32_t* capacity) {
            if (!gFakes->character)
                return false;
            *storage = gFakes->ids;
            *count = &gFakes->idCount;
            *capacity = 3;
            return true;
        };
        s.hasCharacter = [](RenID) { return true; };
        s.quadrantDescriptor = [](RenID) { return gFakes->quadrant; };
        s.isPlayer = [](RenID) { return gFakes->player; };
        s.engagedOpponent = [](RenID) { return gFakes->opponent; };
        s.characterDescriptor = [](RenID) { return gFakes->opponentDescriptor; };
        s.styleDescriptor = [](RenID) { return gFakes->style; };
        // Starts from an empty table, so that brain messages are the only chore manager service a
        // test provides.
        Morvek::GetChoreManagerServices() = {};
        Morvek::GetChoreManagerServices().sendBrainMessage = [](RenID, uint32_t message, int32_t argument) {
            gFakes->brainMessages.emplace_back(message, argument);
        };
        // Has to be in place before a test first calls Chores(), so that the manager's nodes carry
        // game controllers, which Controller() depends on.
        PlaybackManagerInterfaceCreator::SetInstance(PlaybackManagerInterfaceCreator::Instance(),
                                                     new Morvek::GameAnimPlaybackManagerInterfaceCreator);
        Morvek::RegisterGameBlockEventCaller(
            Morvek::kEventCue, new Morvek::GameCompCaller("Cue", [](void* comp, Morvek::GameBlockEvent const& event,
                                                                    uint32_t controllerId) {
                static_cast<Fakes*>(comp)->cues.emplace_back(uint32_t(event.GetData()), controllerId);
                return true;
            }));
        Animation::BlockEventFactoryRegistry::Instance().Register(new Morvek::GameBlockEventFactory, 1);
        // Drops commands left over from earlier tests; a test that counts or flushes the queue
        // must see only its own.
        Morvek::CommandQueue::Get().Discard();
    }
    void TearDown() override
    {
        // The manager goes first, while the services, the creator and gFakes it worked with are
        // still installed. The queue is emptied next, so no command from this test can run against
        // the restored tables.
        mChores.reset();
        Morvek::CommandQueue::Get().Discard();
        Morvek::GetGameBlockEventCallerMap().erase(Morvek::kEventCue);
        Animation::BlockEventFactoryRegistry::Instance().Clear();
        PlaybackManagerInterfaceCreator::SetInstance(PlaybackManagerInterfaceCreator::Instance(),
                                                     new PlaybackManagerInterfaceCreator);
        Morvek::GetChoreManagerServices() = {};
        GetGameAnimServices() = mSavedServices;
        // Cleared only after the saved services are back, when the table no longer holds lambdas
        // that would read through it.
        gFakes = nullptr;
        PlaybackFixture::TearDown();
    }
    Block* NewBlock() override { return new Morvek::GameAnimBlock("DT_RANIM_GAME_BLOCK"); }

    // Creates the manager on first use and returns the same one until mChores is reset. The set
    // name counts only on the creating call: a test that wants "written" must pass it before its
    // first Step, after which a plain Chores() still returns the manager of that set.
    ChoreManager& Chores(const char* set = kSetName)
    {
        if (!mChores) {
            mChores.reset(ChoreManager::Create(kOwner, set));
            mChores->SetSkeleton(mChain.skeleton.get(), nullptr);
        }
        return *mChores;
    }
    // Runs one whole update and expects it to finish in a single Step call. The fatal assertion
    // leaves only this helper, so the calling test carries on after a failure.
    void Step(float dt)
    {
        Chores().StartUpdate(dt);
        Chores().Step(nullptr);
        ASSERT_TRUE(Chores().IsUpdateDone());
    }
    // Looks the controller up by serial on each call instead of keeping a pointer, because the
    // playing id can pass to another block's controller.
    GameAnimBlockController* Controller(Animation::PlaybackHandle const& handle)
    {
        return Morvek::AsGameController(Chores().GetNodeController(handle.mSerial));
    }
    // Reads the written file with the game's reader and loads it as the set "written".
    void LoadWritten(std::vector<W::Element> blocks)
    {
        // The chore is always named "Hits", which is why tests of written sets start their blocks
        // with NameCrc("Hits"). Going through text means the parser's handling of attributes is
        // covered as well.
        const std::string text = W::Write(W::ChoreSet({W::Chore("Hits", std::move(blocks))}));
        Morvek::GameChoreSetParser parser;
        Def::Definition* file = parser.ParseBytesToDef(text.data(), text.size(), "hits.choreset.xml");
        // A failure here returns to the test without a set "written" having been loaded.
        ASSERT_NE(file, nullptr);
        mUnpublished.push_back(file);
        Publish("hits.choreset.xml", file);
        ASSERT_TRUE(Load("hits.choreset.xml", "written"));
    }
    // Ties the event to a fixed frame of "hit_clip". The test must therefore have written a clip
    // of that name, and the block must play it through its AnimData. The frame is passed as text,
    // as it appears in the file.
    static W::Element TimedEvent(W::Attributes attributes, const char* frame)
    {
        attributes.push_back({"Timing", "Fixed"});
        attributes.push_back({"AnimID", "hit_clip"});
        attributes.push_back({"Frame", frame});
        return W::Event(std::move(attributes));
    }

    Fakes mFakes;
    GameAnimServices mSavedServices;
    // Resetting it makes the next Chores() call build a fresh manager; tests that loop over cases
    // do so to keep one case's playing blocks out of the next.
    std::unique_ptr<ChoreManager> mChores;
};

// --- block controller and selection context ------------------------------------------------

TEST_F(GameAnimPlaybackTest, AControllerTakesTheAIsAbilityOnlyWhenItIsMade)
{
    Block* block = SimpleBlock("a", 1.0f);
    // hasAI is still false, so this controller shows the defaults: an empty ability, with -1 for
    // rank and timer serial.
    GameAnimBlockController plain(*block, nullptr, 1, kOwner);
    EXPECT_TRUE(plain.GetAbility().IsEmpty());
    EXPECT_EQ(plain.GetAbilityData()->rank, -1);
    EXPECT_EQ(plain.GetAbilityData()->timerSerial, -1);
    EXPECT_FALSE(plain.GetNotifyAIWhenFinished());

    mFakes.hasAI = true;
    mFakes.aiAbility = {0xAB1, 2};
    mFakes.aiData.target = 42;
    mFakes.aiData.hitRenCount = 3;
    GameAnimBlockController fromAI(*block, nullptr, 2, kOwner);
    // Changed after the controller was made. Had it kept asking the AI, the checks below would see
    // 0xBAD and 99 instead of 0xAB1 and 42.
    mFakes.aiAbility = {0xBAD, -1};
    mFakes.aiData.target = 99;
    EXPECT_EQ(fromAI.GetAbility(), (AbilityAssetKey{0xAB1, 2}));
    EXPECT_EQ(fromAI.GetAbilityData()->target, 42u);
    EXPECT_EQ(fromAI.GetAbilityData()->hitRenCount, 3u);
    EXPECT_FALSE(fromAI.GetNotifyAIWhenFinished());
}

TEST_F(GameAnimPlaybackTest, ResolveAbilityAsksTheDefinitionOnlyWhenTheTagsCallForIt)
{
    Block* block = SimpleBlock("a", 1.0f);
    GameAnimBlockController empty(*block, nullptr, 1, kOwner);
    // A usable answer is waiting, so an empty result proves that a controller without an ability
    // of its own does not take the definition's.
    mFakes.resolved = {0x111, -1};
    EXPECT_TRUE(empty.ResolveAbility(1, 2, 3).IsEmpty()) << "no ability: nothing to resolve";

    // Must be set before the next controller is made, since the ability is taken at construction.
    mFakes.hasAI = true;
    mFakes.aiAbility = {0xAB1, -1};
    GameAnimBlockController own(*block, nullptr, 2, kOwner);
    struct Case {
        uint32_t a, b, c;
        AbilityAssetKey resolved;
        AbilityAssetKey expected;
        int calls;
    };
    // A non-zero a or c makes the controller ask; b by itself does not. In the second row the
    // definition is asked once and gives an empty key, so the result falls back to 0xAB1; in the
    // last row c = 6 triggers the question and 0x222 wins.
    const Case cases[] = {
        {0, 5, 0, {0x111, -1}, {0xAB1, -1}, 0},   // b alone: the own ability, definition not asked
        {5, 0, 0, {}, {0xAB1, -1}, 1},            // resolves to nothing: the own ability
        {5, 0, 0, {0x111, 3}, {0x111, 3}, 1},
        {0, 5, 6, {0x222, -1}, {0x222, -1}, 1},
    };
    for (const Case& c : cases) {
        mFakes.resolveCalls = 0;
        mFakes.resolved = c.resolved;
        EXPECT_EQ(own.ResolveAbility(c.a, c.b, c.c), c.expected) << c.a << " " << c.b << " " << c.c;
        EXPECT_EQ(mFakes.resolveCalls, c.calls) << c.a << " " << c.b << " " << c.c;
    }
}

TEST_F(GameAnimPlaybackTest, SelectionDescriptorsComeFromTheCharacterAndThePlayer)
{
    const uint32_t quadrant = NameCrc("LeftUp"), opponent = NameCrc("Brute"), combat = NameCrc("Combat"),
                   nav = NameCrc("Nav");
    struct Case {
        const char* name;
        bool character, player;
        uint32_t quadrant;
        RenID opponent;
        uint32_t style;
        std::vector<uint32_t> expected;
    };
    // Expected order is quadrant, opponent, style, with zero entries left out: the second row has
    // no quadrant and no opponent, which leaves nav alone. An AI contributes its quadrant only,
    // although opponent and style are set in its rows too. Without a character the list stays
    // empty even for a player.
    const Case cases[] = {
        {"player blocking, engaged, in combat", true, true, quadrant, 12, combat, {quadrant, opponent, combat}},
        {"player not blocking, not engaged", true, true, 0, 0, nav, {nav}},
        {"AI without a quadrant", true, false, 0, 12, combat, {}},
        {"AI in a quadrant", true, false, quadrant, 12, combat, {quadrant}},
        {"no character", false, true, quadrant, 12, combat, {}},
    };
    for (const Case& c : cases) {
        mFakes.character = c.character;
        mFakes.player = c.player;
        mFakes.quadrant = c.quadrant;
        mFakes.opponent = c.opponent;
        // Set in every row, including the one with opponent 0, so that row also shows the
        // descriptor is left out when nobody is engaged.
        mFakes.opponentDescriptor = opponent;
        mFakes.style = c.style;
        // Init has to start the list again from zero. Appending after these two would leave stale
        // ids in front and, for the row with three descriptors, run past the capacity of 3.
        mFakes.idCount = 2;   // what an earlier selection left
        std::unique_ptr<GameBlockSelectionContext> context(new GameBlockSelectionContext(kOwner));
        context->Init(mSet, nullptr, nullptr);
        EXPECT_EQ(std::vector<uint32_t>(context->mRequiredDescriptors,
                                        context->mRequiredDescriptors + context->mRequiredDescriptorCount),
                  c.expected)
            << c.name;
        EXPECT_EQ(context->mExcludedDescriptorCount, 0) << c.name;
        EXPECT_EQ(context->mChoreSet, mSet) << c.name;
    }
}

TEST_F(GameAnimPlaybackTest, AMarkedBlockTellsTheAIOnceWhenItFinishes)
{
    mFakes.hasAI = true;
    for (bool marked : {false, true}) {
        SCOPED_TRACE(marked);
        // Gives each pass its own manager, so the unmarked block of the first pass cannot send
        // anything during the second.
        mChores.reset();
        mFakes.brainMessages.clear();
        SimpleBlock(marked ? "marked" : "plain", 1.0f);
        Animation::PlaybackHandle handle = Chores().TransitionToChoreBlock(Crc(kChoreName), Crc(marked ? "marked" : "plain"),
                                                                          nullptr, true);
        ASSERT_TRUE(handle.IsValid());
        GameAnimBlockController* controller = Controller(handle);
        ASSERT_NE(controller, nullptr);
        controller->SetNotifyAIWhenFinished(marked);
        // Thirty steps of 0.1 cover 3 seconds, well past the block's end, so a message repeated on
        // later frames would raise the count above one.
        for (int i = 0; i < 30; ++i)
            Step(0.1f);
        EXPECT_EQ(mFakes.brainMessages.size(), marked ? 1u : 0u);
        if (marked) {
            EXPECT_EQ(mFakes.brainMessages[0].first, ChoreManager::kBlockFinishedMessage);
        }
    }
}

// --- nodes and factory ---------------------------------------------------------------------

TEST_F(GameAnimPlaybackTest, TheFactoryMakesPooledGameNodesAndControllers)
{
    Block* block = SimpleBlock("a", 1.0f);
    Morvek::GameAnimPlaybackNodeFactory factory(kOwner, nullptr);
    // The start value -1 is a marker for "from the beginning", not a position; only that exact
    // value is replaced by 0.
    std::unique_ptr<Animation::BlockNode> atStart(factory.CreateBlockController(nullptr, *block, nullptr, nullptr, -1.0f));
    std::unique_ptr<Animation::BlockNode> early(factory.CreateBlockController(nullptr, *block, nullptr, nullptr, -0.5f));
    ASSERT_TRUE(atStart && early);
    EXPECT_TRUE(atStart->Is(Morvek::GameAnimTypes::GameAnimBlockNode));
    EXPECT_FLOAT_EQ(atStart->GetController().GetU(), 0.0f) << "-1 starts at 0";
    EXPECT_FLOAT_EQ(early->GetController().GetU(), -0.5f) << "another negative start is passed on";
    EXPECT_EQ(static_cast<Morvek::GameAnimBlockNode*>(atStart.get())->GetOwner(), kOwner);
    EXPECT_NE(Morvek::AsGameController(&atStart->GetController()), nullptr);
    // Ownership is decided by address, so this checks where the controller's memory came from and
    // not merely its type.
    EXPECT_TRUE(Morvek::GameAnimBlockControllerPool::GetInstance().Owns(&atStart->GetController()));
    EXPECT_TRUE(Morvek::GameAnimBlockNodePool::GetInstance().Owns(atStart.get()));

    std::unique_ptr<Morvek::GameAnimDummyNode> dummy(factory.CreateGameDummyNode(5));
    EXPECT_EQ(dummy->GetId(), 5);
    EXPECT_TRUE(Morvek::GameAnimDummyNodePool::GetInstance().Owns(dummy.get()));
    EXPECT_EQ(dummy->GetTypeName(), std::string("GameAnimDummyNode"));
    // The game type also answers to its base type, so code that tests for AnimTypes::DummyNode
    // recognises it despite the different type name.
    EXPECT_TRUE(dummy->Is(Animation::AnimTypes::DummyNode));
}

TEST_F(GameAnimPlaybackTest, AnExhaustedControllerPoolHandsOutHeapMemory)
{
    Block* block = SimpleBlock("a", 1.0f);
    Morvek::GameAnimPlaybackNodeFactory factory(kOwner, nullptr);
    JOVPoolAllocator& pool = Morvek::GameAnimBlockControllerPool::GetInstance();
    std::vector<std::unique_ptr<Animation::BlockNode>> nodes;
    // Drains the pool whatever was already taken from it. The size limit ends the loop after at
    // most kCount + 1 nodes, should creating one ever stop lowering the free count.
    while (pool.FreeCount() > 0 && nodes.size() <= Morvek::GameAnimBlockControllerPool::kCount)
        nodes.emplace_back(factory.CreateBlockController(nullptr, *block, nullptr, nullptr, -1.0f));
    for (auto const& node : nodes)
        ASSERT_TRUE(pool.Owns(&node->GetController()));
    nodes.emplace_back(factory.CreateBlockController(nullptr, *block, nullptr, nullptr, -1.0f));
    EXPECT_FALSE(pool.Owns(&nodes.back()->GetController())) << "past the pool's 200: the heap";
    // Read while the pool is drained. Clearing the vector then destroys pooled controllers and the
    // heap one together, and the pooled ones must show up as free again.
    const int32_t freeBefore = pool.FreeCount();
    nodes.clear();
    EXPECT_GT(pool.FreeCount(), freeBefore);
}

TEST_F(GameAnimPlaybackTest, OnlyABlockThatDrivesTheRootKeepsItsRootMotion)
{
    struct Case {
        const char* name;
        uint32_t flags;
        bool moves;
    };
    const Case cases[] = {
        {"still", 0, false},
        {"horizontal", Morvek::kBlockDriveRootHoriz, true},
        {"driving", Morvek::kBlockDriveRoot, true},
        {"fully", Morvek::kBlockDriveRootFully, true},
        {"oriented", Morvek::kBlockOrientMe, true},
    };
    for (const Case& c : cases) {
        mChores.reset();
        // Every case gets the same movement along x, so the flags are the only thing that can
        // change the outcome.
        Block* block = SimpleBlock(c.name, 1.0f, -1, Vec4(2.0f, 0.0f, 0.0f));
        // Written to the definition before the transition, so the flags are there when the node is
        // created.
        block->Def()->mFlags = int32_t(c.flags);
        ASSERT_TRUE(Chores().TransitionToChoreBlock(Crc(kChoreName), Crc(c.name), nullptr, true).IsValid());
        Step(0.1f);
        Step(0.1f);
        // Compares the size of the x movement, so direction does not matter; anything up to 0.05
        // counts as standing still.
        EXPECT_EQ(std::fabs(Chores().GetRootDelta().t.x) > 0.05f, c.moves) << c.name << " " << Chores().GetRootDelta().t.x;
    }
}

TEST_F(GameAnimPlaybackTest, AFiniteOverlayBlockFadesOnceNearItsEndAndALoopingOneNever)
{
    // Without a fade-out the block's end is where its clip ends.
    Animation::AnimSystemOptions& options = Animation::GetAnimSystemOptions();
    // These options are shared by the whole animation system, so the old value is kept and put
    // back at the end of the test.
    const float fadeOutOffset = options.mDefaultFadeOutOffset;
    options.mDefaultFadeOutOffset = 0.0f;
    const uint32_t overlay = PublishOverlay("arm_overlay", {2, 3});
    SimpleBlock("base", 1.0f, -1);
    SimpleBlock("once", 2.0f, 1, Vec4(), overlay);
    SimpleBlock("loop", 3.0f, -1, Vec4(), overlay);
    // Forty steps of 0.08 cover 3.2 seconds: enough for the finite block to end, and for a looping
    // one to go round several times.
    const float dt = 0.08f;
    for (const char* name : {"once", "loop"}) {
        SCOPED_TRACE(name);
        mChores.reset();
        mFakes.aiEvents.clear();
        // The overlay blocks play as a layer, so a full-body block is started first to lie beneath
        // them.
        ASSERT_TRUE(Chores().TransitionToChoreBlock(Crc(kChoreName), Crc("base"), nullptr, true).IsValid());
        Animation::PlaybackHandle layer = Chores().TransitionToChoreBlock(Crc(kChoreName), Crc(name), nullptr, true);
        ASSERT_TRUE(layer.IsValid());
        float fadedAt = -1.0f;   // the block's time when the frame that faded it began
        for (int i = 0; i < 40; ++i) {
            Step(dt);
            if (fadedAt < 0.0f && !mFakes.aiEvents.empty())
                fadedAt = float(i) * dt;
        }
        if (std::string(name) == "loop") {
            EXPECT_TRUE(mFakes.aiEvents.empty());
            continue;
        }
        ASSERT_EQ(mFakes.aiEvents.size(), 1u);
        EXPECT_EQ(mFakes.aiEvents[0].first, 0x905BB6A6u);
        EXPECT_EQ(mFakes.aiEvents[0].second, layer.mSerial);
        // The end at 1.0 falls midway between two step starts: 12 * 0.08 = 0.96 and 13 * 0.08 =
        // 1.04, both 0.04 away, which is exactly half a step. The extra 1e-4 absorbs float
        // rounding.
        EXPECT_NEAR(fadedAt, 1.0f, 0.5f * dt + 1e-4f) << "within half a step of the block's end";
    }
    options.mDefaultFadeOutOffset = fadeOutOffset;
}

TEST_F(GameAnimPlaybackTest, ABlockStartedByAnotherTakesItsAbilityDataAndMark)
{
    Block* a = SimpleBlock("a", 1.0f, -1);
    SimpleBlock("b", 2.0f, -1);
    // The target is named by a pair of CRCs, chore then block, so block b can be given as a target
    // without a pointer to it.
    a->SetAutoTransition(new AutoTransitionFromU(
        DefRAnimFullBlockNameCrc{int32_t(Crc(kChoreName)), int32_t(Crc("b"))}, "DT_RANIM_AUTO_TRANSITION_FROM_U"));
    mFakes.hasAI = true;
    mFakes.aiAbility = {0xAB1, -1};
    mFakes.aiData.target = 42;
    Animation::PlaybackHandle handle = Chores().TransitionToChoreBlock(Crc(kChoreName), Crc("a"), nullptr, true);
    ASSERT_TRUE(handle.IsValid());
    // Only a's controller is marked. If b's controller turns out marked as well, the mark can only
    // have been carried over.
    Controller(handle)->SetNotifyAIWhenFinished(true);
    mFakes.aiAbility = {0xBAD, -1};   // what the AI does now does not reach the started block
    mFakes.aiData.target = 99;
    Step(0.5f);
    Step(0.3f);
    Step(0.01f);
    Animation::BlockNode* next = Chores().FindBlockNode(handle.mSerial);   // the playing id follows the new block
    ASSERT_NE(next, nullptr);
    // Makes sure the transition has happened by now, after 0.81 seconds in all; otherwise the
    // checks below would merely read a's own controller.
    ASSERT_EQ(&next->GetBlock(), mChore->FindBlock(Crc("b")));
    GameAnimBlockController* started = Morvek::AsGameController(&next->GetController());
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->GetAbility(), (AbilityAssetKey{0xAB1, -1}));
    EXPECT_EQ(started->GetAbilityData()->target, 42u);
    EXPECT_TRUE(started->GetNotifyAIWhenFinished());
}

// --- dispatch ------------------------------------------------------------------------------

TEST_F(GameAnimPlaybackTest, AWrittenCueEventReachesTheGameComponentAtTheFlush)
{
    // Both the block's AnimData and the event's AnimID refer to this clip by name, so it is
    // written before the set is loaded.
    WriteClip("hit_clip", 1.0, 1.0f);
    LoadWritten({W::Block("swing", {}, {W::AnimData("hit_clip"), TimedEvent({{"Type", "CUE"}, {"Data", "Foo"}}, "3")})});
    Animation::PlaybackHandle handle =
        Chores("written").TransitionToChoreBlock(NameCrc("Hits"), NameCrc("swing"), nullptr, true);
    ASSERT_TRUE(handle.IsValid());
    // Three steps reach 0.3 seconds, by which time frame 3 has been passed and the event has been
    // queued.
    for (int i = 0; i < 3; ++i)
        Step(0.1f);
    EXPECT_TRUE(mFakes.cues.empty()) << "nothing runs before the flush";
    EXPECT_GT(Morvek::CommandQueue::Get().GetCount(), 0u);
    Morvek::CommandQueue::Get().Flush();
    ASSERT_EQ(mFakes.cues.size(), 1u);
    // The text "Foo" arrives as its name CRC, and the controller id is the playback serial, which
    // lets a handler find the block that sent the cue.
    EXPECT_EQ(mFakes.cues[0].first, NameCrc("Foo"));
    EXPECT_EQ(mFakes.cues[0].second, uint32_t(handle.mSerial));
}

TEST_F(GameAnimPlaybackTest, OneControllersEventsRunByTimeThenIndex)
{
    WriteClip("hit_clip", 1.0, 1.0f);
    // The file order differs from the time order on purpose: "late" is written first but sits on
    // frame 9. The other two share frame 3, so only their index can put "first" ahead of "second".
    LoadWritten({W::Block("swing", {},
                          {W::AnimData("hit_clip"), TimedEvent({{"Type", "CUE"}, {"Data", "late"}}, "9"),
                           TimedEvent({{"Type", "CUE"}, {"Data", "first"}}, "3"),
                           TimedEvent({{"Type", "CUE"}, {"Data", "second"}}, "3")})});
    ASSERT_TRUE(Chores("written").TransitionToChoreBlock(NameCrc("Hits"), NameCrc("swing"), nullptr, true).IsValid());
    // One large step crosses all three events, so they are queued in the same update and their
    // order cannot come from separate frames.
    Step(0.5f);
    Morvek::CommandQueue::Get().Flush();
    std::vector<uint32_t> order;
    for (auto const& cue : mFakes.cues)
        order.push_back(cue.first);
    EXPECT_EQ(order, (std::vector<uint32_t>{NameCrc("first"), NameCrc("second"), NameCrc("late")}));
}

TEST_F(GameAnimPlaybackTest, ADestroyedOwnerHearsNothingAndALaterCallerReplacesTheFirst)
{
    WriteClip("hit_clip", 1.0, 1.0f);
    LoadWritten({W::Block("swing", {}, {W::AnimData("hit_clip"), TimedEvent({{"Type", "CUE"}, {"Data", "Foo"}}, "3")})});
    ASSERT_TRUE(Chores("written").TransitionToChoreBlock(NameCrc("Hits"), NameCrc("swing"), nullptr, true).IsValid());
    Step(0.2f);
    // The owner goes away after the event was queued but before it runs, so liveness has to be
    // checked at the flush and not just when queueing.
    mFakes.live = false;
    Morvek::CommandQueue::Get().Flush();
    EXPECT_TRUE(mFakes.cues.empty());

    // A caller that deletes itself off the record.
    struct Counting : Morvek::CompCaller {
        Counting(int* calls, int* deleted) : CompCaller("Counting"), calls(calls), deleted(deleted) {}
        // Counts destructions, which shows when the caller map lets go of a caller it was given.
        ~Counting() override { ++*deleted; }
        void operator()(Morvek::GameBlockEventContext const&, bool* result) override
        {
            ++*calls;
            *result = true;
        }
        int* calls;
        int* deleted;
    };
    int firstCalls = 0, firstDeleted = 0, secondCalls = 0, secondDeleted = 0;
    Morvek::RegisterGameBlockEventCaller(Morvek::kEventCue, new Counting(&firstCalls, &firstDeleted));
    // Registering under a key already in use deletes the earlier caller. The map owns what it is
    // given, so a caller must come from new and must not be deleted by the code that registered
    // it.
    Morvek::RegisterGameBlockEventCaller(Morvek::kEventCue, new Counting(&secondCalls, &secondDeleted));
    EXPECT_EQ(firstDeleted, 1);
    mFakes.live = true;
    // Removes the block that has already passed its event, so that the next transition starts from
    // the beginning and reaches frame 3 again. The manager stays, and with it the set "written".
    Chores().ClearNodes(true);
    ASSERT_TRUE(Chores().TransitionToChoreBlock(NameCrc("Hits"), NameCrc("swing"), nullptr, true).IsValid());
    Step(0.2f);
    Morvek::CommandQueue::Get().Flush();
    EXPECT_EQ(firstCalls, 0);
    EXPECT_EQ(secondCalls, 1);
    // Has to happen inside the test body: the caller's destructor writes through pointers to the
    // local counters, which no longer exist by the time TearDown erases the entry.
    Morvek::GetGameBlockEventCallerMap().erase(Morvek::kEventCue);
    EXPECT_EQ(secondDeleted, 1);
}

// --- parameter setters ---------------------------------------------------------------------

TEST_F(GameAnimPlaybackTest, AChoreSetsAimSetterDrivesItsPlayingBlockAndKeepsTheFirstYaw)
{
    // The registry is given this object's address, so it is static in order to outlive the test
    // body.
    static Animation::AimParams prototype;
    Animation::RegisterParams(Animation::GetParamRegistry(), "AimParams", "Yaw, Pitch", &prototype);
    Morvek::RegisterGameAnimParamSetterCreators();
    GameAnimWorldTest::FakeWorld world;
    GetGameAnimServices().world = &world;
    // A pointer to the field, so the frame time assigned on the next line is seen without setting
    // the service again.
    GetGameAnimServices().frameTime = &world.frameTime;
    world.frameTime = 0.1f;
    mFakes.hasAI = true;
    world.hasAIAim = true;
    world.aiAim = Vec4(3, 0, 0);   // a quarter turn to the side
    WriteClip("aim_clip", 1.0, 1.0f);
    // The setter is written into the set, so its type name and flags pass through the parser
    // before they affect playback.
    LoadWritten({W::Block("aim", {{"Param", "Aim"}},
                          {W::AnimData("aim_clip"),
                           W::ParamSetter({{"Type", "aimai"}, {"DefaultWhenActive", "Always"}, {"AimRoot", "bone1"},
                                           {"KeepYawFromFirstUpdate", "true"}})})});
    Animation::PlaybackHandle handle =
        Chores("written").TransitionToChoreBlock(NameCrc("Hits"), NameCrc("aim"), nullptr, true);
    ASSERT_TRUE(handle.IsValid());
    Step(0.1f);
    Animation::Params const* params = Controller(handle)->GetParams();
    ASSERT_NE(params, nullptr);
    // Value 0 is the yaw and value 1 the pitch, following the order "Yaw, Pitch" used at
    // registration. Aiming along x gives a yaw of π/2 with no pitch.
    EXPECT_NEAR(params->GetValue(0), 1.5707964f, 1e-5f);
    EXPECT_NEAR(params->GetValue(1), 0.0f, 1e-5f);

    // With equal forward and upward parts the pitch is a 45 degree angle, negative for up. A
    // setter that did not hold the yaw would now return 0 for it.
    world.aiAim = Vec4(0, 3, 3);   // ahead and up: yaw 0, pitch −π/4 wanted
    Step(0.1f);
    params = Controller(handle)->GetParams();
    EXPECT_NEAR(params->GetValue(0), 1.5707964f, 1e-5f) << "the yaw of the first update stays";
    EXPECT_NEAR(params->GetValue(1), -0.7853982f, 1e-4f) << "the pitch follows";
    // Empties the shared creator table, so the setters registered here do not carry over into
    // later tests.
    Animation::GetParamSetterCreators().clear();
}

} // namespace
