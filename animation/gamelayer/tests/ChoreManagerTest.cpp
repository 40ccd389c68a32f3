/*
 * Plays small blocks on a four-bone model held in memory and checks what the chore manager and the
 * animation manager report to the rest of the game. The first tests cover the registry of model
 * data; the next drive a chore manager by StartUpdate and Step; the last add entities, components
 * and recorded physics bodies. The game's services are replaced by functions without captures,
 * which reach the running test through global pointers and counters. The fixtures set those
 * pointers before use and clear them in TearDown, after the managers that may still call the
 * services are gone.
 */
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"

#include "animation/core/BlockConnection.h"
#include "animation/core/Constraint.h"
#include "animation/core/ConstraintSolver.h"
#include "animation/core/IKSolver.h"
#include "animation/core/ParamRegistry.h"
#include "animation/core/ParamSetter.h"
#include "animation/core/Params.h"
#include "animation/core/tests/PlaybackTestSupport.h"
#include "animation/gamelayer/GameAnimBlock.h"
#include "animation/gamelayer/GameAnimDefCallbacks.h"
#include "animation/gamelayer/GameAnimModelDataRegistry.h"
#include "animation/gamelayer/GameAnimPlaybackNodeFactory.h"
#include "animation/gamelayer/GameAnimServices.h"
#include "animation/gamelayer/GameAnimStaticUpdateContext.h"

#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"

#include "JovTech/Core/LibJOV/schemas/EngineSchemas.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayManager.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstanceHeader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace PlaybackTest;
using Morvek::ChoreManager;
using Morvek::GameAnimModelDataRegistry;

// A model held in memory: its skeleton data points into the vectors here.
struct TestModel {
    // Bone i sits i + 1 along y from its parent, so a chain has its bones at y = 1, 3, 6, 10 in
    // model space. With a different offset per bone, a mixed-up index shows in the result. The
    // vectors must not be resized afterwards, because the skeleton keeps pointers to their data.
    explicit TestModel(std::vector<int> parentsIn, uint32_t key = 0x5EED) : parents(std::move(parentsIn))
    {
        const size_t n = parents.size();
        matrices.resize(n);
        for (size_t i = 0; i < n; ++i) {
            matrices[i] = VintraMath::Mat44();
            matrices[i].m[3][1] = float(i + 1);   // each bone one step further along y than its parent's
            crcs.push_back(NameCrc(PoseTest::BoneName(int(i)).c_str()));
        }
        skeleton = new Morvek::Skeleton();
        skeleton->basePose = matrices.data();
        skeleton->boneCrcs = crcs.data();
        skeleton->boneParents = parents.data();
        skeleton->boneCount = int(n);
        model = std::make_unique<Morvek::Model>();
        model->crc = key;
        model->skeleton = skeleton;
        model->name = name.data();
        instance = std::make_unique<Morvek::ModelInstance>();
        instance->lodModels[0] = model.get();
    }
    ~TestModel()
    {
        // The arrays, the name and the locator records belong to vectors and strings, not to the
        // skeleton or the model. The pointers are cleared first, so that destroying those two
        // cannot touch memory they don't own.
        skeleton->basePose = nullptr;
        skeleton->boneCrcs = nullptr;
        skeleton->boneParents = nullptr;
        delete skeleton;
        model->skeleton = nullptr;
        model->name = nullptr;
        model->locators = nullptr;
    }
    // The model takes the address of the records, not a copy, so the caller's vector must stay
    // alive and unchanged while the model's locators are read.
    void SetLocators(std::vector<std::array<float, 12>>& records)
    {
        model->locators = reinterpret_cast<uint8_t*>(records.data());
        model->locatorCount = int(records.size());
    }

    std::vector<int> parents;
    std::vector<VintraMath::Mat44> matrices;
    std::vector<uint32_t> crcs;
    std::string name = "column";
    Morvek::Skeleton* skeleton;
    std::unique_ptr<Morvek::Model> model;
    std::unique_ptr<Morvek::ModelInstance> instance;
};

// Builds one record of 48 bytes: ten floats, then the bone index and the name's CRC as raw 32-bit
// values. They are copied in with memcpy to keep their bits; an assignment would convert them to
// float.
std::array<float, 12> Locator(int bone, const char* name, float x)
{
    std::array<float, 12> r{};
    r[0] = x;
    r[6] = 1.0f;
    const int32_t b = bone;
    const uint32_t crc = NameCrc(name);
    std::memcpy(&r[10], &b, 4);
    std::memcpy(&r[11], &crc, 4);
    return r;
}

TEST(GameAnimModelDataRegistryTest, LocatorsSortByBoneKeepingFileOrderAndMapToTheirSortedIndex)
{
    TestModel model({-1, 0, 1, 2, 3, 4});
    std::vector<std::array<float, 12>> records{Locator(5, "a", 1.0f), Locator(1, "b", 2.0f), Locator(5, "c", 3.0f)};
    model.SetLocators(records);
    GameAnimModelDataRegistry registry;
    auto entry = registry.AddModel(*model.model);
    // The records name bones 5, 1, 5. Sorting by bone gives 1, 5, 5, and the two on bone 5 keep
    // their order, "a" before "c". The map then has to lead to the sorted places 0, 1, 2 and not
    // to the places in the file.
    ASSERT_TRUE(entry);
    ASSERT_EQ(entry->mLocatorCount, 3);
    const int bones[] = {1, 5, 5};
    const char* names[] = {"b", "a", "c"};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(entry->GetLocatorBones()[k], bones[k]) << k;
        EXPECT_EQ(entry->GetLocatorCrcs()[k], NameCrc(names[k])) << k;
        EXPECT_EQ(entry->GetLocatorMap()->Find(NameCrc(names[k])), k) << k;
    }
    EXPECT_FLOAT_EQ(entry->GetLocatorTransforms()[0].t.x, 2.0f);
    // Model space: bone 3 sits at 1 + 2 + 3 + 4 along y; its inverse takes it back.
    EXPECT_NEAR(entry->GetInverseBindPose()[3].t.y, -10.0f, 1e-5f);
    EXPECT_NEAR(entry->GetInverseBindPose()[0].t.y, -1.0f, 1e-6f);   // the root: its plain inverse
    EXPECT_EQ(entry->GetBoneMap()->Find(NameCrc(PoseTest::BoneName(4).c_str())), 4);
}

// The registry and its callers share an entry. Adding the same key again puts a new entry in the
// registry and leaves the first with its holder; Clear gives up the registry's share alone. The
// model has no locators, so its entry has no locator map.
TEST(GameAnimModelDataRegistryTest, ARegisteredKeyIsReplacedAndClearLeavesHoldersTheirShare)
{
    TestModel model({-1, 0});
    GameAnimModelDataRegistry registry;
    auto first = registry.AddModel(*model.model);
    auto second = registry.AddModel(*model.model);
    EXPECT_NE(first, second);
    EXPECT_EQ(registry.Find(0x5EED), second);
    registry.Clear();
    EXPECT_EQ(registry.Find(0x5EED), nullptr);
    EXPECT_EQ(registry.Size(), 0u);
    EXPECT_NEAR(second->GetBindPose()[1].t.y, 2.0f, 1e-6f);   // still readable by its holder
    EXPECT_EQ(second->GetLocatorMap(), nullptr);
}


// What playback told the rest of the game.
struct Recorded {
    std::vector<uint32_t> events;
    std::vector<VintraMath::Vec4> velocities;
    std::vector<bool> horizontal;
    VintraMath::TQPair world;
};
// The service functions capture nothing, so this pointer is their way to the record of the running
// test. It is set before the services are filled in and null between tests.
Recorded* gRecorded = nullptr;

// Adds the game's block class and recorded services to the playback fixture. Owner 7 is a bare
// number here with no entity behind it; the worldTransform service answers for it with the
// recorded transform.
class ChoreManagerTest : public PlaybackFixture {
protected:
    void SetUp() override
    {
        PlaybackFixture::SetUp();
        RegisterSchemaGameAnim();
        Morvek::RegisterGameAnimationDefCallbacks();
        gRecorded = &mRecorded;
        auto& services = Morvek::GetChoreManagerServices();
        // Clearing the whole table first leaves the slots that are not filled below empty,
        // whatever an earlier test put there.
        services = {};
        services.worldTransform = [](Morvek::RenID, VintraMath::TQPair& out) {
            out = gRecorded->world;
            return true;
        };
        services.setAnimationVelocity = [](Morvek::RenID, Vec4 const& v, bool horizontal) {
            gRecorded->velocities.push_back(v);
            gRecorded->horizontal.push_back(horizontal);
        };
        services.routeEvent = [](uint32_t crc, Morvek::RenID) { gRecorded->events.push_back(crc); };
    }
    void TearDown() override
    {
        // The chore manager is destroyed while the services and gRecorded are still in place, then
        // the registry is emptied so that the next test's model, which has the same key, starts
        // without an entry.
        mChores.reset();
        Morvek::GetChoreManagerServices() = {};
        GameAnimModelDataRegistry::GetInstance().Clear();
        gRecorded = nullptr;
        PlaybackFixture::TearDown();
    }
    // Makes the fixture's helpers build game blocks. The rate test relies on this when it casts a
    // Block to GameAnimBlock.
    Block* NewBlock() override { return new Morvek::GameAnimBlock("DT_RANIM_GAME_BLOCK"); }

    // Creates and binds the manager at its first use. A test can therefore change services or the
    // interface creator first, and after mChores.reset() the next call gives a new manager that
    // sees those changes. The binding is checked with EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    ChoreManager& Chores()
    {
        if (!mChores) {
            mChores.reset(ChoreManager::Create(7, kSetName));
            EXPECT_TRUE(mChores->BindModelSkeleton(mModel.instance.get()));
        }
        return *mChores;
    }
    // Runs one whole frame. StartUpdate takes the time step, and the single Step after it has to
    // complete the update. A failed ASSERT leaves this helper, not the calling test.
    void Step(float dt)
    {
        Chores().StartUpdate(dt);
        Chores().Step(nullptr);
        ASSERT_TRUE(Chores().IsUpdateDone());
    }
    int Finished() const
    {
        int n = 0;
        for (uint32_t crc : mRecorded.events)
            n += crc == NameCrc("_Animation Finished") ? 1 : 0;
        return n;
    }

    Recorded mRecorded;
    TestModel mModel{{-1, 0, 1, 2}};
    std::unique_ptr<ChoreManager> mChores;
};

// Thirty steps of 0.1 are three seconds for a one-second block, so an end that was reported again
// in later frames would raise the count above 1.
TEST_F(ChoreManagerTest, ABlockThatReachesItsEndIsReportedFinishedOnce)
{
    SimpleBlock("a", 1.0f);
    ASSERT_TRUE(Chores().PlayChore(Crc(kChoreName), nullptr, true).IsValid());
    EXPECT_TRUE(Chores().HasActiveBlock());
    for (int i = 0; i < 30; ++i)
        Step(0.1f);
    EXPECT_EQ(Finished(), 1);
    EXPECT_TRUE(Chores().IsActiveBlockFinished());
    EXPECT_FALSE(Chores().HasActiveBlock());
}

TEST_F(ChoreManagerTest, EndlessIgnoredFadeOutAndAutoTransitionBlocksNeverFinish)
{
    struct Case {
        const char* name;
        int32_t loops;
        uint32_t flags;
        bool autoTransition;
    };
    // These are the three reasons for silence: a loop count of -1 has no end, the ignore flag
    // keeps the block from fading out, and an auto transition leads on to something else. The 30
    // steps pass the one-second length three times.
    for (Case const& c : {Case{"endless", -1, 0u, false}, Case{"ignored", 1, Morvek::kBlockIgnoreFadeOut, false},
                          Case{"auto", 1, 0u, true}}) {
        SCOPED_TRACE(c.name);
        Block* block = SimpleBlock(c.name, 1.0f, c.loops);
        block->Def()->mFlags = int32_t(c.flags);
        if (c.autoTransition)
            block->SetAutoTransition(new AutoTransition("DT_RANIM_AUTO_TRANSITION"));
        // The blocks of earlier cases stay in the chore, so the block is picked by its name here
        // and not as the chore's first.
        ASSERT_TRUE(Chores().TransitionToChoreBlock(Crc(kChoreName), Crc(c.name), nullptr, true).IsValid());
        for (int i = 0; i < 30; ++i)
            Step(0.1f);
        EXPECT_EQ(Finished(), 0);
    }
}

// The clip moves the root by (1, 2, 0) per second. Without the drive flag the upward part is
// dropped, leaving a velocity of (1, 0, 0) and the horizontal mark; with it the full velocity is
// handed over and the mark is false.
TEST_F(ChoreManagerTest, RootMotionStaysLevelUnlessABlockDrivesTheRoot)
{
    for (bool drives : {false, true}) {
        SCOPED_TRACE(drives);
        mChores.reset();
        mRecorded.velocities.clear();
        mRecorded.horizontal.clear();
        const std::string name = drives ? "driven" : "level";
        Block* block = SimpleBlock(name.c_str(), 1.0f, -1, Vec4(1.0f, 2.0f, 0.0f));
        block->Def()->mFlags = int32_t(drives ? Morvek::kBlockDriveRoot : 0u);
        ASSERT_TRUE(Chores().TransitionToChoreBlock(Crc(kChoreName), Crc(name.c_str()), nullptr, true).IsValid());
        Step(0.1f);
        Step(0.1f);
        ASSERT_EQ(mRecorded.velocities.size(), 2u);
        // back() on a vector of bool gives a proxy object, so it is turned into a bool before the
        // comparison.
        EXPECT_EQ(bool(mRecorded.horizontal.back()), !drives);
        EXPECT_NEAR(mRecorded.velocities.back().x, 1.0f, 1e-3f);
        EXPECT_NEAR(mRecorded.velocities.back().y, drives ? 2.0f : 0.0f, 1e-3f);
        VintraMath::TQPair const& delta = Chores().GetRootDelta();
        // A quaternion and its negative are the same rotation, so the size of w is compared and
        // not its sign.
        EXPECT_NEAR(std::fabs(delta.q.w), 1.0f, 1e-5f);   // untilted
    }
}

// The pose is placed ahead by the character's own movement of the frame:
// its accumulated translation times the engine's frame step; an entity that
// is no character, or no answer at all, leaves it at the entity.
TEST_F(ChoreManagerTest, TheCharactersTranslationTimesTheFrameStepMovesThePosesRoot)
{
    // The service is given the address of this value, not the value, so it is static and the
    // pointer is cleared at the end of the test.
    static float frameStep = 0.25f;
    Morvek::GetGameAnimServices().frameTime = &frameStep;
    struct Case {
        bool (*translation)(Morvek::RenID, Vec4&);
        float expectedZ;
    };
    const Case cases[] = {
        {nullptr, 0.0f},
        {[](Morvek::RenID, Vec4&) { return false; }, 0.0f},
        {[](Morvek::RenID, Vec4& out) {
             out = Vec4(0.0f, 0.0f, 4.0f);
             return true;
         },
         1.0f},
    };
    SimpleBlock("a", 1.0f, -1, Vec4(1.0f, 0.0f, 0.0f));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedZ);
        mChores.reset();
        // The first case leaves the slot null, the second has a function that answers false, and
        // the third gives 4 per second along z. Times the frame step of 0.25 that is 1.0, although
        // the update itself is run with 0.1.
        Morvek::GetChoreManagerServices().physicalTranslation = c.translation;
        ASSERT_TRUE(Chores().PlayChore(Crc(kChoreName), nullptr, true).IsValid());
        Step(0.1f);
        auto* pose = Chores().GetPose();
        ASSERT_NE(pose, nullptr);
        EXPECT_NEAR(pose->GetRootTransform().t.z, c.expectedZ, 1e-4f);
        EXPECT_NEAR(pose->GetRootTransform().t.x, 0.1f, 1e-3f);   // the root motion on top
    }
    Morvek::GetGameAnimServices().frameTime = nullptr;
}

// A step of 1e-9 is so small that the root motion is dropped altogether: no velocity is recorded,
// and the root delta is the exact identity, not a tiny movement.
TEST_F(ChoreManagerTest, AStepBelowTheThresholdHandsNoVelocity)
{
    SimpleBlock("a", 1.0f, -1, Vec4(1.0f, 0.0f, 0.0f));
    ASSERT_TRUE(Chores().PlayChore(Crc(kChoreName), nullptr, true).IsValid());
    Step(1e-9f);
    EXPECT_TRUE(mRecorded.velocities.empty());
    EXPECT_TRUE(SameTransform(Chores().GetRootDelta(), Identity()));
}

// The flags are read when a play is requested, so changing the definition between calls changes
// the answer for the block that is already playing. A refused request gives a handle with all
// three parts zero and leaves the first playback running.
TEST_F(ChoreManagerTest, AnUnfinishedActiveBlockIsNotRestartedUnlessRestartable)
{
    Block* block = SimpleBlock("a", 1.0f);
    const PlaybackHandle first = Chores().PlayChore(Crc(kChoreName), nullptr, true);
    ASSERT_TRUE(first.IsValid());
    Step(0.1f);
    const PlaybackHandle again = Chores().PlayChore(Crc(kChoreName), nullptr, true);
    EXPECT_EQ(again.mSerial, 0);
    EXPECT_EQ(again.mChoreCrc, 0u);
    EXPECT_EQ(again.mBlockCrc, 0u);
    EXPECT_EQ(Chores().GetActiveBlockController()->GetPlayingId(), first.mSerial);

    block->Def()->mFlags = int32_t(Morvek::kBlockRestartable);
    const PlaybackHandle restarted = Chores().PlayChore(Crc(kChoreName), nullptr, true);
    EXPECT_TRUE(restarted.IsValid());
    EXPECT_NE(restarted, first);

    // The restart flag is taken off again, so that the last request can succeed for one reason
    // alone: the block has finished.
    block->Def()->mFlags = 0;
    for (int i = 0; i < 30; ++i)
        Step(0.1f);
    ASSERT_TRUE(Chores().IsActiveBlockFinished());
    EXPECT_TRUE(Chores().PlayChore(Crc(kChoreName), nullptr, true).IsValid());   // a finished block starts again
}

// A block with an overlay and an auto layer plays the layer as the primary
// block and itself over it, inside a node of their own: what replaces the
// layer takes both, and a layer whose block cannot start is taken back.
TEST_F(ChoreManagerTest, AnAutoLayeredBlockLivesAndGoesWithItsLayer)
{
    // The overlay covers bones 2 and 3. "layered" is an overlay block that names "full" as its
    // auto layer, so starting it needs two places in the tree, one for each.
    const uint32_t overlay = PublishOverlay("arm_overlay", {2, 3});
    SimpleBlock("idle", 1.0f, -1);
    SimpleBlock("full", 2.0f, -1);
    SimpleBlock("over", 4.0f, -1, Vec4(), overlay);
    Block* layered = SimpleBlock("layered", 3.0f, -1, Vec4(), overlay);
    layered->Def()->mAutoLayerName.mChoreCrc = int32_t(Crc(kChoreName));
    layered->Def()->mAutoLayerName.mBlockCrc = int32_t(Crc("full"));
    const uint32_t chore = Crc(kChoreName);
    ASSERT_TRUE(Chores().TransitionToChoreBlock(chore, Crc("idle"), nullptr, true).IsValid());
    Step(0.1f);

    const PlaybackHandle base = Chores().TransitionToChoreBlock(chore, Crc("layered"), nullptr, true);
    ASSERT_TRUE(base.IsValid());
    // The handle returned for "layered" belongs to the layer under it: its node plays "full".
    // Fading or replacing by this handle therefore acts on the base block.
    EXPECT_EQ(uint32_t(Chores().GetNodeBlock(base.mSerial)->Def()->mNameCrc), Crc("full"));
    Step(0.1f);
    EXPECT_TRUE(Chores().IsChoreBlockPlaying(chore, Crc("full")));
    EXPECT_TRUE(Chores().IsChoreBlockPlaying(chore, Crc("layered")));
    ASSERT_TRUE(Chores().TransitionToChoreBlock(chore, Crc("idle"), nullptr, true).IsValid());
    Step(0.1f);
    Step(0.1f);
    EXPECT_FALSE(Chores().IsChoreBlockPlaying(chore, Crc("full")));
    EXPECT_FALSE(Chores().IsChoreBlockPlaying(chore, Crc("layered")));   // gone with its layer

    // Overlays until the tree is full, then one taken away: the layer finds
    // room, the block over it none.
    std::vector<PlaybackHandle> overlays;
    // The loop ends at the first refusal, and kMaxBlockNodes bounds it should none come. The
    // handles are kept because the last one is taken away below.
    for (int i = 0; i < Morvek::Animation::PlaybackManager::kMaxBlockNodes; ++i) {
        const PlaybackHandle h = Chores().PlayChoreBlock(chore, Crc("over"), 0.0f, nullptr);
        if (!h.IsValid())
            break;
        overlays.push_back(h);
    }
    ASSERT_FALSE(overlays.empty());
    ASSERT_TRUE(Chores().FadeOutHandle(overlays.back(), true));
    // A faded node leaves the tree during an update, so up to five steps are run until its block
    // is gone. Exactly one place is then free, enough for "full" but not for "layered" over it.
    for (int i = 0; i < 5 && Chores().GetNodeBlock(overlays.back().mSerial); ++i)
        Step(0.1f);
    ASSERT_EQ(Chores().GetNodeBlock(overlays.back().mSerial), nullptr);
    // Noted before the failing start, to prove that the same playback of "idle" goes on and not a
    // new one started in its place.
    const int32_t idle = Chores().GetActiveBlockController()->GetPlayingId();
    EXPECT_FALSE(Chores().TransitionToChoreBlock(chore, Crc("layered"), nullptr, false).IsValid());
    EXPECT_FALSE(Chores().IsChoreBlockPlaying(chore, Crc("full")));
    EXPECT_EQ(Chores().GetActiveBlockController()->GetPlayingId(), idle);   // what played before plays on
    Step(0.1f);
    EXPECT_TRUE(Chores().IsChoreBlockPlaying(chore, Crc("idle")));
    // This would fail if the layer of the failed start still held its node.
    EXPECT_TRUE(Chores().PlayChoreBlock(chore, Crc("over"), 0.0f, nullptr).IsValid());   // the room is free again
}

float gAbilityRate = 0.0f;

TEST_F(ChoreManagerTest, TheRateComesFromTheConstantTimeAndTheActiveAbility)
{
    struct Case {
        float constantTime;
        bool fromAbility;   // kRateFromActiveAbility
        float abilityRate;  // the AI's; 0 without one
        float rate;
    };
    // The one-second block stretched to two seconds runs at 1 / 2 = 0.5. An ability rate of 1.5
    // multiplies that to 0.75, or gives 1.5 without a constant time. A rate of 0 from the service
    // counts as no ability, and without the flag the ability's rate is ignored; both leave 1.0.
    const Case cases[] = {
        {2.0f, false, 0.0f, 0.5f},   // two seconds over a one-second block
        {0.0f, true, 1.5f, 1.5f},  {2.0f, true, 1.5f, 0.75f}, {0.0f, true, 0.0f, 1.0f},
        {0.0f, false, 1.5f, 1.0f},
    };
    // A destructor clears the service, so this also happens when a failed ASSERT leaves the test
    // early.
    struct Restore {
        ~Restore() { Morvek::GetGameAnimServices().activeAbilityRate = nullptr; }
    } restore;
    Morvek::GetGameAnimServices().activeAbilityRate = [](Morvek::RenID) { return gAbilityRate; };
    Block* block = SimpleBlock("a", 1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.constantTime << " " << c.fromAbility << " " << c.abilityRate);
        static_cast<Morvek::GameAnimBlock*>(block)->GameBlock()->mConstantTime = c.constantTime;
        const uint32_t fromAbility = c.fromAbility ? uint32_t(Morvek::kBlockRateFromActiveAbility) : 0u;
        // The block from the previous case is still unfinished after its three steps, so without
        // the restart flag the next play request would be refused.
        block->Def()->mFlags = int32_t(Morvek::kBlockRestartable | fromAbility);
        gAbilityRate = c.abilityRate;
        ASSERT_TRUE(Chores().PlayChore(Crc(kChoreName), nullptr, true).IsValid());
        for (int i = 0; i < 3; ++i)
            Step(0.1f);
        // Three steps of 0.1 over a length of one second give a phase of 0.3 at rate 1; at 0.75,
        // for example, 0.225.
        EXPECT_NEAR(Chores().GetActiveBlockController()->GetU(), 0.3f * c.rate, 1e-4f);
    }
}

TEST_F(ChoreManagerTest, RandomBlocksAvoidTheGivenIndexAndAnEmptyChoreGivesNothing)
{
    EXPECT_FALSE(Chores().PlayRandomBlock(Crc(kChoreName), nullptr, true).IsValid());   // no blocks yet
    SimpleBlock("a", 1.0f, -1);
    int index = -1;
    // The last argument is the index to avoid. With a single block there is nothing else to
    // choose, so index 0 is given all the same.
    EXPECT_TRUE(Chores().PlayRandomBlock(&index, Crc(kChoreName), nullptr, true, 0).IsValid());
    EXPECT_EQ(index, 0);
    SimpleBlock("b", 2.0f, -1);
    // The choice is random, so it is repeated 20 times; with two blocks and 0 avoided, the answer
    // has to be 1 every time.
    for (int i = 0; i < 20; ++i) {
        Chores().PlayRandomBlock(&index, Crc(kChoreName), nullptr, true, 0);
        EXPECT_EQ(index, 1);
    }
    EXPECT_FALSE(Chores().PlayChore(Crc("missing"), nullptr, true).IsValid());
}

TEST_F(ChoreManagerTest, ASkeletonWithAParentAfterItsChildIsRefused)
{
    // Bone 3 names bone 5 as its parent. That bone exists, but it comes after its child, and a
    // pass from the first bone to the last would need the parent's result before it is there.
    TestModel broken({-1, 0, 1, 5, 2, 3});
    // The manager is made by hand because Chores() expects its binding to succeed.
    ChoreManager chores(7, kSetName);
    chores.RebuildTree();
    EXPECT_FALSE(chores.BindModelSkeleton(broken.instance.get()));
    EXPECT_NE(chores.GetLastBindMessage().find("Bone 3 (<disabled>) in skeleton for column has an invalid parent (5;"),
              std::string::npos);
    EXPECT_EQ(chores.GetSkeleton(), nullptr);
    // The model is refused before it reaches the registry, so no later manager can pick up its
    // data by the key.
    EXPECT_EQ(GameAnimModelDataRegistry::GetInstance().Find(0x5EED), nullptr);
    SimpleBlock("a", 1.0f);
    chores.PlayChore(Crc(kChoreName), nullptr, true);
    chores.StartUpdate(0.1f);
    chores.Step(nullptr);   // nothing bound: nothing is posed
    EXPECT_EQ(chores.GetPose(), nullptr);
}

TEST_F(ChoreManagerTest, SkeletonsOfOneModelShareTheRegistryEntryAcrossAClear)
{
    ChoreManager& first = Chores();
    ASSERT_NE(first.GetSkeleton(), nullptr);
    ChoreManager second(8, kSetName);
    second.RebuildTree();
    ASSERT_TRUE(second.BindModelSkeleton(mModel.instance.get()));
    // The addresses are compared, not the values: two managers of one model read the same arrays.
    EXPECT_EQ(second.GetSkeleton()->GetBindPose(), first.GetSkeleton()->GetBindPose());
    ASSERT_TRUE(second.BindModelSkeleton(mModel.instance.get()));   // a second binding replaces the first
    // The registry gives up its share while two skeletons still use the entry. Their own shares
    // must keep the bind pose alive for the step below.
    GameAnimModelDataRegistry::GetInstance().Clear();
    SimpleBlock("a", 1.0f, -1);
    first.PlayChore(Crc(kChoreName), nullptr, true);
    Step(0.1f);   // the skeleton's arrays are still there (the sanitizer build checks)
    EXPECT_NEAR(first.GetSkeleton()->GetBindPose()[2].t.y, 3.0f, 1e-6f);
}

// The list has 401 entries: 200 known bones, 200 unknown names and a null. Unknown names and the
// null take up none of the 150 places, and the kept bones are put in rising order although the
// list runs downward.
TEST_F(ChoreManagerTest, AMinimalBoneListKeepsTheFirst150KnownBonesAndSkipsTheRest)
{
    std::vector<int> parents(200);
    for (int i = 0; i < 200; ++i)
        parents[size_t(i)] = i - 1;
    TestModel big(parents, 0xB16);
    ChoreManager chores(7, kSetName);
    chores.RebuildTree();
    ASSERT_TRUE(chores.BindModelSkeleton(big.instance.get()));

    std::vector<std::string> names;
    for (int i = 199; i >= 0; --i) {   // the list runs from the last bone back, with strangers between
        names.push_back(PoseTest::BoneName(i));
        names.push_back("no_such_bone_" + std::to_string(i));
    }
    // The pointers are collected once names is complete. Growing that vector could move its
    // strings and leave earlier pointers behind.
    std::vector<char*> pointers;
    for (std::string& name : names)
        pointers.push_back(name.data());
    pointers.push_back(nullptr);   // a hole in the list
    MinimalBoneListDef list{};
    list.mBonesCount = uint32_t(pointers.size());
    list.mBones = pointers.data();
    chores.LoadMinimalBoneList(&list);
    Morvek::Animation::BoneIndexSet const& kept = chores.GetMinimalBones();
    ASSERT_TRUE(kept.IsValid());
    ASSERT_EQ(kept.Count(), 150);
    EXPECT_EQ(kept.Indices()[0], 50);    // bones 199 down to 50 were found first
    EXPECT_EQ(kept.Indices()[149], 199);

    // The second list starts at pointers[1], the unknown "no_such_bone_199". Both damaged lists
    // must also remove the good set loaded above, not leave it in force.
    for (MinimalBoneListDef damaged : {MinimalBoneListDef{5, nullptr}, MinimalBoneListDef{1, pointers.data() + 1}}) {
        chores.LoadMinimalBoneList(&damaged);   // no array, or only a stranger
        EXPECT_FALSE(chores.GetMinimalBones().IsValid());
    }
}

int gSolves = 0;

// Counts the calls and changes no pose. The solver is made by the interface creator when a manager
// is built, which is how this class gets in place of the engine's.
class CountingSolver : public ConstraintSolver {
public:
    using ConstraintSolver::ConstraintSolver;
    void Solve(int32_t, float, Pose&, PlaybackNode*) override { ++gSolves; }
};

class CountingCreator : public PlaybackManagerInterfaceCreator {
public:
    ConstraintSolver* CreateConstraintSolver(PlaybackManager& manager) override
    {
        return new CountingSolver(manager.GetIKSolver());
    }
};

TEST_F(ChoreManagerTest, TheConstraintPassSolvesOnlyForASetWithConstraintsThatIsNotFrozenOrSwitchedOff)
{
    // The creator has to be in place before the first Chores() call of the test, because an
    // existing manager keeps the solver it was built with.
    PlaybackManagerInterfaceCreator::SetInstance(PlaybackManagerInterfaceCreator::Instance(), new CountingCreator());
    struct Case {
        const char* name;
        bool constraints;
        bool frozen;
        int32_t mode;
        int solves;
    };
    for (Case c : {Case{"without", false, false, 2, 0}, Case{"with", true, false, 2, 1}, Case{"frozen", true, true, 2, 0},
                   Case{"off", true, false, 0, 0}}) {
        SCOPED_TRACE(c.name);
        mChores.reset();
        Block* block = SimpleBlock(c.name, 1.0f, -1);
        Constraint* plant = new PlantConstraint("DT_RANIM_PLANT_CONSTRAINT");
        // A block that gets the constraint takes it over; in the other case nothing else would
        // free it.
        if (c.constraints)
            block->SetConstraints(&plant, 1);
        else
            delete plant;
        // The question is about the whole chore set, not the block that plays. The case without
        // constraints runs first, while there are none; from the second case on the block "with"
        // is in the set.
        EXPECT_EQ(Chores().ChoreSetHasConstraints(), std::string(c.name) != "without");   // blocks stay in the chore
        Chores().TransitionToChoreBlock(Crc(kChoreName), Crc(c.name), nullptr, true);
        Chores().SetConstraintMode(c.mode);
        Chores().SetFreezeAnimation(c.frozen);
        gSolves = 0;
        Step(0.1f);
        // The reset opens the constraint pass for the frame. The first update then solves or
        // passes over, the second finds the work done, and the state is 3 in either case, so a
        // skipped solve still counts as a completed pass.
        Chores().ResetConstraintUpdate();
        Chores().UpdateConstraints();
        Chores().UpdateConstraints();   // once per frame
        EXPECT_EQ(gSolves, c.solves);
        EXPECT_EQ(Chores().GetConstraintUpdateState(), 3);
    }
    // The creator is shared by the whole process, so the plain one is put back for the tests that
    // follow.
    PlaybackManagerInterfaceCreator::SetInstance(PlaybackManagerInterfaceCreator::Instance(),
                                                 new PlaybackManagerInterfaceCreator());
}

TEST_F(ChoreManagerTest, TheConstraintDebugDrawModeIsTheGameSolversAndZeroWithoutIt)
{
    SimpleBlock("a", 1.0f);
    Chores().SetConstraintDebugDraw(2);   // the engine's solver keeps no mode
    EXPECT_EQ(Chores().GetConstraintDebugDraw(), 0);
    // The manager built with the engine's solver is dropped first, so that the next Chores() call
    // builds one through the game's creator. The new solver starts at mode 0 and then keeps the 2.
    mChores.reset();
    PlaybackManagerInterfaceCreator::SetInstance(PlaybackManagerInterfaceCreator::Instance(),
                                                 new Morvek::GameAnimPlaybackManagerInterfaceCreator());
    EXPECT_EQ(Chores().GetConstraintDebugDraw(), 0);
    Chores().SetConstraintDebugDraw(2);
    EXPECT_EQ(Chores().GetConstraintDebugDraw(), 2);
    mChores.reset();
    PlaybackManagerInterfaceCreator::SetInstance(PlaybackManagerInterfaceCreator::Instance(),
                                                 new PlaybackManagerInterfaceCreator());
}

// The manager over entities of the table; physics is a recorder.
struct BodyRecord {
    std::vector<Morvek::KeyframedBodyEntry> list;
    std::vector<Morvek::RenID> asked;
    int velocitySets = 0;
    int moved = 0;
    int added = 0;
    int placed = 0;
};
// The same arrangement as gRecorded: the physics services have no captures and write to the
// running test's record through this pointer.
BodyRecord* gBodies = nullptr;

// Adds an entity table, a manager and recorded physics to the chore manager's fixture. Bodies are
// plain addresses here; the services count what is asked of them and move nothing.
class AnimationManagerTest : public ChoreManagerTest {
protected:
    void SetUp() override
    {
        ChoreManagerTest::SetUp();
        RegisterSchemaActor();   // the entity attributes
        Morvek::RenInitTable(false);
        gBodies = &mBodies;
        auto& services = Morvek::GetAnimationCompServices();
        // The table is cleared, then the body services are filled in. The slots for behaviours,
        // jiggle and block parameters stay empty unless a test sets them.
        services = {};
        // Hands out the vector's own storage, so the pointer is good until the test adds to the
        // list. The owner is noted, which the destruction test uses to read the order.
        services.bodyList = [](Morvek::RenID owner, Morvek::KeyframedBodyEntry const** out) {
            gBodies->asked.push_back(owner);
            *out = gBodies->list.data();
            return int(gBodies->list.size());
        };
        services.bodyInPhysicsWorld = [](void*) { return true; };
        services.setBodyVelocities = [](void*, Vec4 const&, Vec4 const&) { ++gBodies->velocitySets; };
        services.moveBodyToKeyframe = [](void*, VintraMath::Mat44 const&, float) { ++gBodies->moved; };
        services.placeBody = [](void*, VintraMath::Mat44 const&) { ++gBodies->placed; };
        services.addBodies = [](void* const*, int count) { gBodies->added += count; };
        Morvek::gpAnimationManager = &mManager;
    }
    void TearDown() override
    {
        // Destroying a component asks for its body list, so this has to come while the services,
        // gBodies and the entity table are still there.
        mManager.DestroyAll();
        Morvek::gpAnimationManager = nullptr;
        Morvek::GetAnimationCompServices() = {};
        gBodies = nullptr;
        Morvek::RenDisposeTable();
        ChoreManagerTest::TearDown();
    }
    // An entity in the world naming the chore set (or nothing) in "animation_resource".
    Morvek::RenID Entity(const char* choreSet)
    {
        Morvek::Ren* ren = Morvek::RenCreate("animated", 0);
        EXPECT_NE(ren, nullptr);
        Morvek::RenAttribSetString(ren->renID, NameCrc("animation_resource"), choreSet);
        mManager.CreateAnimationComp(ren->renID, 0);
        return ren->renID;
    }

    Morvek::AnimationManager mManager;
    BodyRecord mBodies;
};

TEST_F(AnimationManagerTest, AZeroStepTouchesNoComponentAndAnyOtherStepRunsThePasses)
{
    const Morvek::RenID id = Entity("");
    Morvek::AnimationComp* comp = mManager.GetAnimationComp(id);
    ASSERT_NE(comp, nullptr);
    struct Case {
        float dt;
        bool runs;
    };
    // Just an exact 0 skips the passes. A negative step runs them, and so does NaN, which compares
    // unequal to 0.
    for (Case c : {Case{0.0f, false}, Case{-0.25f, true}, Case{std::nanf(""), true}, Case{0.1f, true}}) {
        SCOPED_TRACE(c.dt);
        // The age and both states are set to values that a pass would change, so an untouched
        // component can be told from one that ran.
        comp->componentAge = 1.0f;
        comp->reactStepState = Morvek::AnimationComp::kReactJiggle;
        comp->moveStepState = Morvek::AnimationComp::kMoveRoot;
        mManager.ThinkAll(c.dt);
        mManager.MoveAll(c.dt);
        mManager.ReactAll(c.dt);
        EXPECT_EQ(comp->componentAge == 1.0f, !c.runs);
        EXPECT_EQ(comp->reactStepState, c.runs ? Morvek::AnimationComp::kReactIdle : Morvek::AnimationComp::kReactJiggle);
        EXPECT_EQ(comp->moveStepState, c.runs ? Morvek::AnimationComp::kMoveIdle : Morvek::AnimationComp::kMoveRoot);
    }
}

// Counters and a switch for the jiggle services, which have no captures.
int gJiggleRuns = 0, gJigglePrimes = 0;
bool gHasJiggle = false;

// A requested prime takes the place of the single update: one prime, then six updates. For an
// entity without jiggle nothing runs, but the request is still used up, so it can't fire in a
// later frame.
TEST_F(AnimationManagerTest, TheReactPassRunsOneJiggleUpdateOrAPrimeAndSixAfterAJump)
{
    SimpleBlock("a", 1.0f);
    const Morvek::RenID id = Entity(kSetName);
    Morvek::AnimationComp* comp = mManager.GetAnimationComp(id);
    ASSERT_TRUE(comp->choreManager->BindModelSkeleton(mModel.instance.get()));
    EXPECT_EQ(comp->jigglePrime, 0);
    Morvek::AnimationCompServices& services = Morvek::GetAnimationCompServices();
    services.hasJiggle = [](Morvek::RenID) { return gHasJiggle; };
    services.runJiggle = [](Morvek::RenID) { ++gJiggleRuns; };
    services.primeJiggle = [](Morvek::RenID) {
        EXPECT_EQ(gJiggleRuns, 0);  // the prime comes before the updates
        ++gJigglePrimes;
    };
    struct Case {
        bool hasJiggle, prime;
        int runs, primes;
    };
    for (Case c : {Case{true, false, 1, 0}, Case{true, true, 6, 1}, Case{false, true, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.hasJiggle << c.prime);
        gJiggleRuns = gJigglePrimes = 0;
        gHasJiggle = c.hasJiggle;
        if (c.prime)
            comp->RequestJigglePrime();
        // The three passes run in the order of a frame. The request is made before them and has to
        // be gone after the react pass.
        mManager.ThinkAll(0.1f);
        mManager.MoveAll(0.1f);
        mManager.ReactAll(0.1f);
        EXPECT_EQ(gJiggleRuns, c.runs);
        EXPECT_EQ(gJigglePrimes, c.primes);
        EXPECT_EQ(comp->jigglePrime, 0);
    }
}

TEST_F(AnimationManagerTest, OneComponentPerEntityAndDestroyAllGoesFromTheHighestEntityDown)
{
    const Morvek::RenID a = Entity("");
    const Morvek::RenID b = Entity("");
    const Morvek::RenID c = Entity("");
    // A second creation for the same entity adds nothing, so the count stays 3 for three entities.
    mManager.CreateAnimationComp(b, 0);
    EXPECT_EQ(mManager.Count(), 3u);
    EXPECT_NE(Morvek::RenGetRecord(b)->flags2 & Morvek::kRenHasAnimation, 0u);
    mManager.InitAnimationComp(a);
    // Forgets the questions asked during creation and InitAnimationComp; what is noted from here
    // on comes from the destruction.
    mBodies.asked.clear();
    mManager.DestroyAll();
    std::vector<Morvek::RenID> expected{a, b, c};
    // Sorting over reverse iterators puts the highest id first.
    std::sort(expected.rbegin(), expected.rend());
    EXPECT_EQ(mBodies.asked, expected);
    EXPECT_EQ(mManager.Count(), 0u);
    mManager.DestroyAll();   // empty: nothing happens
    EXPECT_EQ(Morvek::AnimationManager::GetChoreManager(a), nullptr);
}

// Without a chore manager, or with one that plays nothing, the total time is -1; it becomes the
// block's length of 1.0 once something plays. Chore 0 starts nothing, and the locomotion chore
// gives a fixed handle of its own instead of a playback.
TEST_F(AnimationManagerTest, TheChoreSetNameDecidesWhetherAChoreManagerExists)
{
    SimpleBlock("a", 1.0f);
    const Morvek::RenID none = Entity("");
    const Morvek::RenID named = Entity(kSetName);
    EXPECT_EQ(mManager.GetAnimationComp(none)->choreManager, nullptr);
    EXPECT_FLOAT_EQ(mManager.GetAnimationComp(none)->GetCurrentAnimTotalTime(), -1.0f);
    Morvek::AnimationComp* comp = mManager.GetAnimationComp(named);
    ASSERT_NE(comp->choreManager, nullptr);
    EXPECT_EQ(Morvek::AnimationManager::GetChoreManager(named), comp->choreManager);
    EXPECT_FLOAT_EQ(comp->GetCurrentAnimTotalTime(), -1.0f);
    ASSERT_TRUE(comp->choreManager->BindModelSkeleton(mModel.instance.get()));
    EXPECT_TRUE(comp->PlayChore(Crc(kChoreName), true).IsValid());
    EXPECT_FLOAT_EQ(comp->GetCurrentAnimTotalTime(), 1.0f);
    EXPECT_FALSE(comp->PlayChore(0, true).IsValid());
    EXPECT_EQ(comp->PlayChore(Morvek::AnimationComp::LocomotionChoreCrc(), true), ChoreManager::LocomotionHandle());
}

TEST_F(AnimationManagerTest, BodiesPastTwentyFiveMoveDirectlyAndALongListIsLeftAlone)
{
    SimpleBlock("a", 1.0f, -1);
    const Morvek::RenID id = Entity(kSetName);
    Morvek::AnimationComp* comp = mManager.GetAnimationComp(id);
    ASSERT_TRUE(comp->choreManager->BindModelSkeleton(mModel.instance.get()));
    comp->PlayChore(Crc(kChoreName), true);
    // The elements serve as distinct addresses for the bodies. The vector has its final size from
    // the start, so those addresses hold while the list grows to 129 entries.
    std::vector<int> bodies(200);
    for (int i = 0; i < 30; ++i)
        mBodies.list.push_back({&bodies[size_t(i)], NameCrc("bone"), i % kBones, 0});
    // This entry has a bone CRC of 0 and must be passed over: 31 entries give 30 placed and added
    // bodies.
    mBodies.list.push_back({&bodies[30], 0, 0, 0});   // not bone-driven
    mManager.InitAnimationComp(id);
    ASSERT_TRUE(comp->hasKeyframedBodies);

    mManager.MoveAll(0.1f);   // first frame: every body placed at its bone and added in one batch
    EXPECT_EQ(mBodies.placed, 30);
    EXPECT_EQ(mBodies.added, 30);
    EXPECT_TRUE(comp->keyframedBodiesInWorld);

    // From the second frame on the bodies are steered. The first 25 of the 30 get velocities
    // towards their bones, and the other 5 are moved straight to their keyframes.
    mManager.MoveAll(0.1f);
    EXPECT_EQ(comp->keyframedBodyCount, 25);
    EXPECT_EQ(mBodies.velocitySets, 25);
    EXPECT_EQ(mBodies.moved, 5);

    // The list grows from 31 to 129 entries. At that length it is not cut short: the count drops
    // to 0 and no body is steered at all.
    while (mBodies.list.size() < 129)
        mBodies.list.push_back({&bodies[mBodies.list.size()], NameCrc("bone"), 1, 0});
    mBodies.velocitySets = mBodies.moved = 0;
    mManager.MoveAll(0.1f);
    EXPECT_EQ(comp->keyframedBodyCount, 0);
    EXPECT_EQ(mBodies.velocitySets + mBodies.moved, 0);
}

TEST_F(AnimationManagerTest, ASkeletonLevelRequestTakesEffectOrStaysPendingWhenOutOfRange)
{
    TestModel lower({-1, 0}, 0x10D1);
    // The lower level is hung on the instance before the binding, which takes the levels in: the
    // skeleton then has two, numbered 0 and 1.
    mModel.instance->lodModels[1] = lower.model.get();
    const Morvek::RenID id = Entity(kSetName);
    Morvek::AnimationComp* comp = mManager.GetAnimationComp(id);
    ASSERT_TRUE(comp->choreManager->BindModelSkeleton(mModel.instance.get()));
    ASSERT_EQ(comp->choreManager->GetSkeleton()->GetLevelCount(), 2);
    Morvek::DisplayManager displays;
    auto* display = new Morvek::DisplayComp(displays, id, 0);
    Morvek::RenGetRecord(id)->display = display;
    display->modelInstance = mModel.instance.get();

    // Level 4 doesn't exist. The request is neither clamped nor cleared, even after two passes,
    // and the skeleton stays at level 0.
    mModel.instance->requestedSkeletonLevel = 4;
    mManager.SyncSkeletonLods();
    mManager.SyncSkeletonLods();
    EXPECT_EQ(mModel.instance->requestedSkeletonLevel, 4);
    EXPECT_EQ(comp->choreManager->GetSkeleton()->GetCurrentLevel(), 0);

    // A valid request takes two passes. The first switches the skeleton and leaves the request
    // standing; the second sees the level reached, reports it on the instance and sets the request
    // to -1.
    mModel.instance->requestedSkeletonLevel = 1;
    mManager.SyncSkeletonLods();
    EXPECT_EQ(comp->choreManager->GetSkeleton()->GetCurrentLevel(), 1);
    EXPECT_EQ(mModel.instance->requestedSkeletonLevel, 1);   // seen one frame later
    mManager.SyncSkeletonLods();
    EXPECT_EQ(mModel.instance->requestedSkeletonLevel, -1);
    EXPECT_EQ(mModel.instance->currentSkeletonLevel, 1);

    // The instance belongs to mModel, so it is taken off the display before that is deleted. The
    // lower model ends with this test while mModel lives on, so its slot is cleared as well.
    display->modelInstance = nullptr;
    mModel.instance->lodModels[1] = nullptr;
    delete display;
}

TEST_F(AnimationManagerTest, ChoreBlocksAreClassedAsOverlaysByTheirOverlayUnlessTheyPlayAsAnAutoLayer)
{
    using Kind = Morvek::AnimationComp::BlockKind;
    const uint32_t overlay = PublishOverlay("arm_overlay", {2, 3});
    SimpleBlock("full", 1.0f);
    SimpleBlock("over", 2.0f, 1, Vec4(), overlay);
    Block* layered = SimpleBlock("layered", 3.0f, 1, Vec4(), overlay);
    layered->Def()->mAutoLayerName.mChoreCrc = int32_t(Crc(kChoreName));
    layered->Def()->mAutoLayerName.mBlockCrc = int32_t(Crc("full"));
    const Morvek::RenID id = Entity(kSetName);
    Morvek::AnimationComp* comp = mManager.GetAnimationComp(id);
    const uint32_t random = Morvek::AnimationComp::RandomAnimationCrc();
    struct Case {
        uint32_t chore, block;
        Kind kind;
    } const cases[] = {
        {Crc(kChoreName), Crc("full"), Kind::kFullBody},
        {Crc(kChoreName), Crc("over"), Kind::kOverlayBlock},
        {Crc(kChoreName), Crc("layered"), Kind::kFullBody},
        {Crc(kChoreName), 0, Kind::kFullBody},                // the first block
        {Crc(kChoreName), random, Kind::kUnknownBlock},       // blocks that disagree
        {Crc(kChoreName), Crc("missing"), Kind::kUnknownBlock},
        {Crc("no chore"), Crc("full"), Kind::kUnknownBlock},
    };
    for (const Case& c : cases)
        EXPECT_EQ(comp->IsOverlayBlock(c.chore, c.block), c.kind) << c.chore << " " << c.block;

    // One id per chore block, however the pair names it.
    const uint32_t full = comp->GetChoreId(Crc(kChoreName), Crc("full"));
    EXPECT_NE(full, 0u);
    EXPECT_EQ(comp->GetChoreId(Crc(kChoreName), 0), full);
    EXPECT_NE(comp->GetChoreId(Crc(kChoreName), Crc("over")), full);
    EXPECT_NE(comp->GetChoreId(Crc(kChoreName), Crc("over")), 0u);
    EXPECT_EQ(comp->GetChoreId(Crc(kChoreName), Crc("missing")), 0u);
    EXPECT_EQ(comp->GetChoreId(Crc("no chore"), 0), 0u);
}

TEST_F(AnimationManagerTest, ABlocksRootDisplacementIsHowFarItsFirstClipCarriesTheRoot)
{
    // The root's track has two keys, the default transform at 0 s and (0.5, 0, 2) at 1 s. The
    // displacement is the difference between them.
    TQPair from, to;
    to.t = Vec4(0.5f, 0.0f, 2.0f, 0.0f);
    AnimWrite::Clip clip;
    clip.name = "step_clip";
    clip.tracks = {PoseTest::RawTrack(Crc("root[0]"), {0.0, 1.0}, {from, to})};
    AddLoadedClip("step_clip", std::make_unique<ClipTest::LoadedClip>(AnimWrite::WriteBlock(clip)), false);
    MakeBlock("step", {"step_clip"}, {1.0f});
    SimpleBlock("rootless", 1.0f);   // its tracks name other bones
    const Morvek::RenID id = Entity(kSetName);
    const Morvek::AnimationComp* comp = mManager.GetAnimationComp(id);
    struct Case {
        uint32_t chore, block;
        Vec4 expected;
    } const cases[] = {
        {Crc(kChoreName), Crc("step"), Vec4(0.5f, 0.0f, 2.0f)},
        {Crc(kChoreName), Crc("rootless"), Vec4()},
        {Crc(kChoreName), Crc("missing"), Vec4()},
        {Crc("no chore"), Crc("step"), Vec4()},
    };
    for (const Case& c : cases) {
        // The vector starts at 9, so a zero result proves that the function wrote it; a clip
        // without a root track and unknown names must give zero, not leave the old value.
        Vec4 d(9, 9, 9, 9);
        comp->GetBlockRootDisplacement(c.chore, c.block, d);
        EXPECT_NEAR(d.x, c.expected.x, 1e-5f) << c.block;
        EXPECT_NEAR(d.y, c.expected.y, 1e-5f) << c.block;
        EXPECT_NEAR(d.z, c.expected.z, 1e-5f) << c.block;
    }

    // The block playing now answers the same, and without one there is no clip to read.
    Morvek::AnimationComp* playing = mManager.GetAnimationComp(id);
    Vec4 d(9, 9, 9, 9);
    // With nothing playing the answer is false and the vector is still set to zero. For "rootless"
    // below the answer is true with a zero displacement, so the return value tells whether there
    // was a clip to read.
    EXPECT_FALSE(playing->GetActiveBlockRootDisplacement(d)) << "nothing plays yet";
    EXPECT_EQ(d.z, 0.0f);
    for (const auto& [block, z] : {std::pair{"step", 2.0f}, std::pair{"rootless", 0.0f}}) {
        ASSERT_TRUE(playing->PlayChoreBlockWithParams(Crc(kChoreName), Crc(block), nullptr, true).IsValid());
        playing->choreManager->StartUpdate(0.1f);
        playing->choreManager->Step(nullptr);
        EXPECT_TRUE(playing->GetActiveBlockRootDisplacement(d)) << block;
        EXPECT_NEAR(d.z, z, 1e-5f) << block;
    }
}

// The random choice stands for every block of the chore, so it has a class only if they all agree:
// 5 and 5 give 5, 5 and 6 give 0. Unknown names give 0 too. The definitions are read at the call,
// so the change to block b is seen at once.
TEST_F(AnimationManagerTest, AnOverlayClassIsTheBlocksOrTheOneEveryBlockOfTheChoreShares)
{
    Block* a = SimpleBlock("a", 1.0f);
    Block* b = SimpleBlock("b", 2.0f);
    a->Def()->mOverlayClass = 5;
    b->Def()->mOverlayClass = 5;
    const Morvek::RenID id = Entity(kSetName);
    const Morvek::AnimationComp* comp = mManager.GetAnimationComp(id);
    const uint32_t random = Morvek::AnimationComp::RandomAnimationCrc();
    EXPECT_EQ(comp->GetOverlayClass(Crc(kChoreName), Crc("a")), 5);
    EXPECT_EQ(comp->GetOverlayClass(Crc(kChoreName), random), 5);
    b->Def()->mOverlayClass = 6;
    EXPECT_EQ(comp->GetOverlayClass(Crc(kChoreName), Crc("b")), 6);
    EXPECT_EQ(comp->GetOverlayClass(Crc(kChoreName), random), 0);   // the blocks disagree
    EXPECT_EQ(comp->GetOverlayClass(Crc(kChoreName), Crc("missing")), 0);
    EXPECT_EQ(comp->GetOverlayClass(Crc("no chore"), Crc("a")), 0);
}

TEST_F(AnimationManagerTest, AChoreContinuedFromAPlaybackStartsUnderItAndUnknownChoresStartNothing)
{
    SimpleBlock("a", 1.0f, -1);
    SimpleBlock("b", 2.0f, -1);
    const Morvek::RenID id = Entity(kSetName);
    Morvek::AnimationComp* comp = mManager.GetAnimationComp(id);
    ASSERT_TRUE(comp->choreManager->BindModelSkeleton(mModel.instance.get()));
    const PlaybackHandle first = comp->PlayChoreBlock(Crc(kChoreName), Crc("a"), false);
    ASSERT_TRUE(first.IsValid());
    // The first playback's handle is passed in to say what the new block continues from. The new
    // playback has a handle of its own, and an unknown block or chore gives an invalid one.
    const PlaybackHandle next = comp->PlayChoreFromPlayback(first, Crc(kChoreName), Crc("b"));
    ASSERT_TRUE(next.IsValid());
    EXPECT_NE(next, first);
    EXPECT_TRUE(comp->choreManager->IsChoreBlockPlaying(Crc(kChoreName), Crc("b")));
    EXPECT_FALSE(comp->PlayChoreFromPlayback(next, Crc(kChoreName), Crc("missing")).IsValid());
    EXPECT_FALSE(comp->PlayChoreFromPlayback(next, Crc("no chore"), Crc("a")).IsValid());
}

int gFills = 0;

TEST_F(AnimationManagerTest, APlaybackTakesFreshParametersEachFrameOnlyWhenItsBlockAsksOrAnOverlayIsEnding)
{
    // The registry keeps a pointer to the prototype beyond this test, so it is static. The lookup
    // avoids a second entry when the name is already registered.
    static SpeedParams prototype;
    if (!FindParamRegistryEntryByName(GetParamRegistry(), "SpeedParams"))
        RegisterParams(GetParamRegistry(), "SpeedParams", "Speed", &prototype);
    const int32_t kind = int32_t(prototype.GetTypeId());
    struct Case {
        const char* name;
        uint32_t flags;
        bool overlay;
        float frameTime;
        // The parameter-setter flag wins over the per-frame flag. An overlay that plays once is
        // filled only near its end: a frame of 0.1 leaves most of the one-second block, a frame of
        // 5.0 outlasts it.
        bool filled;
    } const cases[] = {
        {"everyFrame", Morvek::kBlockUpdateParamsPerFrame, false, 0.1f, true},
        {"plain", 0, false, 0.1f, false},
        {"setterOnly", Morvek::kBlockUpdateParamsPerFrame | Morvek::kBlockOnlyUseParamSetter, false, 0.1f, false},
        {"overlayMidway", 0, true, 0.1f, false},
        {"overlayEnding", 0, true, 5.0f, true},   // the frame outlasts what is left of the block
    };
    for (const Case& c : cases) {
        Block* block = MappedBlock(c.name, 1.0f, kind);
        block->Def()->mLoopCount = 1;
        block->Def()->mFlags = int32_t(c.flags);
        block->Def()->mOverlayKey = c.overlay ? int32_t(Crc("arm_overlay")) : 0;
    }
    const Morvek::RenID id = Entity(kSetName);
    Morvek::AnimationComp* comp = mManager.GetAnimationComp(id);
    ASSERT_TRUE(comp->choreManager->BindModelSkeleton(mModel.instance.get()));
    auto& services = Morvek::GetAnimationCompServices();
    services.fillBlockParams = [](Morvek::RenID, uint32_t, uint32_t, Params& params) {
        ++gFills;
        params.SetValue(0, 3.0f);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpeedParams speed;
        speed.SetValue(0, 1.0f);
        const PlaybackHandle handle = comp->PlayChoreBlockWithParams(Crc(kChoreName), Crc(c.name), &speed, true);
        ASSERT_TRUE(handle.IsValid());
        BlockController* controller = comp->choreManager->GetNodeController(handle.mSerial);
        ASSERT_TRUE(controller && controller->GetParams());
        // Reset after the start, so that the refresh below is the only possible source of a fill.
        gFills = 0;
        // ThinkStep gives the component its frame time, which the refresh then compares with what
        // is left of an overlay; it has to come first.
        comp->ThinkStep(c.frameTime);
        comp->RefreshActiveBlockParams(handle.mSerial);
        EXPECT_EQ(gFills, c.filled ? 1 : 0);
        // The start was given a speed of 1 and the service writes 3, so the value shows whether
        // the refresh reached the parameters in use.
        EXPECT_EQ(controller->GetParams()->GetValue(0), c.filled ? 3.0f : 1.0f);
    }
    comp->RefreshActiveBlockParams(0);   // no playback: nothing
    services.fillBlockParams = nullptr;
}

// A setter that starts every block at a speed of 3 and notes the entity.
class FixedSpeedSetter : public Morvek::Animation::ParamSetter {
public:
    using ParamSetter::ParamSetter;
    FixedSpeedSetter() : ParamSetter(0, "DT_RANIM_PARAM_SETTER") {}
    void Update(Morvek::Animation::BlockNode&, Morvek::Animation::PlaybackUpdateContext&) override {}
    Morvek::Animation::Params* ComputeStaticParams(Morvek::Animation::Block const&,
                                                   Morvek::Animation::StaticUpdateContext& context) override
    {
        // The context's type is checked before the cast, since the engine's base context has no
        // owner to read.
        if (context.IsOfType(Morvek::AnimTypes::GameAnimStaticUpdateContext))
            asked = static_cast<Morvek::GameAnimStaticUpdateContext&>(context).mOwner;
        auto* params = new Morvek::Animation::SpeedParams();
        params->SetValue(0, 3.0f);
        return params;
    }
    // Static, so the test can read it without holding on to the setter that the block was given.
    static inline Morvek::RenID asked = 0;
};

// Leads the fill service, which has no captures, to the test's list of filled blocks.
std::vector<uint32_t>* gFilled = nullptr;

// Parameters come from the first source that has them: those given with the start, then the
// block's own setter, then the service that fills in the entity's values. The speeds 4, 3 and 2
// mark the three sources.
TEST_F(AnimationManagerTest, ABlockStartedWithoutParametersTakesItsSettersOrTheEntitysValues)
{
    static Morvek::Animation::SpeedParams prototype;   // the registry keeps it for the process
    Morvek::Animation::RegisterParams(Morvek::Animation::GetParamRegistry(), "SpeedParams", "Speed", &prototype);
    const int32_t kind = int32_t(prototype.GetTypeId());
    MappedBlock("filled", 0.0f, kind);
    MappedBlock("given", 0.0f, kind);
    Block* set = MappedBlock("set", 0.0f, kind);
    Def::RegisterDefCallbacks<DefRAnimParamSetter, FixedSpeedSetter>("DT_RANIM_PARAM_SETTER");
    set->SetParamSetter(new FixedSpeedSetter());
    std::vector<uint32_t> filled;
    gFilled = &filled;
    Morvek::GetAnimationCompServices().fillBlockParams = [](Morvek::RenID, uint32_t, uint32_t block,
                                                            Morvek::Animation::Params& params) {
        gFilled->push_back(block);
        params.SetValue(0, 2.0f);
    };
    const Morvek::RenID id = Entity(kSetName);
    Morvek::AnimationComp* comp = mManager.GetAnimationComp(id);
    ASSERT_TRUE(comp->choreManager->BindModelSkeleton(mModel.instance.get()));
    Morvek::Animation::SpeedParams four;
    four.SetValue(0, 4.0f);
    struct Case {
        const char* block;
        Morvek::Animation::Params const* given;
        float speed;
        bool filled;
    };
    for (const Case& c : {Case{"filled", nullptr, 2.0f, true}, Case{"set", nullptr, 3.0f, false},
                          Case{"given", &four, 4.0f, false}}) {
        SCOPED_TRACE(c.block);
        filled.clear();
        ASSERT_TRUE(comp->PlayChoreBlockWithParams(Crc(kChoreName), Crc(c.block), c.given, true).IsValid());
        comp->choreManager->StartUpdate(0.1f);
        comp->choreManager->Step(nullptr);
        Morvek::Animation::BlockController const* controller = comp->choreManager->GetActiveBlockController();
        ASSERT_NE(controller, nullptr);
        ASSERT_NE(controller->GetParams(), nullptr);
        EXPECT_FLOAT_EQ(controller->GetParams()->GetValue(0), c.speed);
        // The list must hold this block once or be empty, so a needless call to the service fails
        // the test even when another source's speed wins.
        EXPECT_EQ(filled, c.filled ? std::vector<uint32_t>{Crc(c.block)} : std::vector<uint32_t>{});
    }
    EXPECT_EQ(FixedSpeedSetter::asked, id);
    // Kind 0 and the strafe parameters give null, so callers have to check the result. The lunge
    // parameters come as a new object, which the unique_ptr frees.
    EXPECT_EQ(Morvek::AnimationComp::NewParamsOfKind(0), nullptr);
    EXPECT_EQ(Morvek::AnimationComp::NewParamsOfKind(Morvek::Animation::AnimTypes::StrafeParams.Id()), nullptr);
    std::unique_ptr<Morvek::Animation::Params> lunge(
        Morvek::AnimationComp::NewParamsOfKind(Morvek::Animation::AnimTypes::LungeHitReactionParams.Id()));
    ASSERT_NE(lunge, nullptr);
    EXPECT_EQ(lunge->GetCount(), 2);
    gFilled = nullptr;
}

// Sets the answers of the two view services and notes the sphere they were asked about.
struct ViewRecord {
    bool camera = true;
    bool sphereSeen = true;
    VintraMath::Sphere asked;
    int sphereTests = 0;
};
ViewRecord* gView = nullptr;

TEST_F(AnimationManagerTest, AnEntityOutOfViewEvaluatesOnlyItsMinimalBones)
{
    SimpleBlock("a", 1.0f, -1);
    Morvek::LocationManager locations;
    const Morvek::RenID id = Entity(kSetName);
    Morvek::LocationComp* location = locations.GetOrCreateLocationComp(id);
    ASSERT_NE(location, nullptr);
    location->SetPosition(Vec4(10.0f, 0.0f, 0.0f), false);
    Morvek::AnimationComp* comp = mManager.GetAnimationComp(id);
    ChoreManager& chores = *comp->choreManager;
    ASSERT_TRUE(chores.BindModelSkeleton(mModel.instance.get()));
    ASSERT_TRUE(chores.PlayChore(Crc(kChoreName), nullptr, true).IsValid());
    // The definition's list wants pointers to non-const characters, but the names are just read to
    // find the bones.
    std::vector<char*> names{const_cast<char*>("bone1"), const_cast<char*>("bone3")};
    MinimalBoneListDef list{uint32_t(names.size()), names.data()};

    Morvek::DisplayManager displays;
    auto* display = new Morvek::DisplayComp(displays, id, 0);
    Morvek::RenGetRecord(id)->display = display;
    display->modelInstance = mModel.instance.get();
    // The numbers make the sums easy: half extents of (0, 3, 4) give a radius of 5, and a stored
    // 25 is the square of the distance 5 at which the last level starts. The header is a local, so
    // the instance's pointer to it is cleared at the end.
    Morvek::ModelInstanceHeader header;
    header.boundsCentre = Vec4(0.0f, 1.0f, 0.0f);
    header.boundsHalfExtent = Vec4(0.0f, 3.0f, 4.0f);   // a radius of 5
    header.scale = Vec4(2.0f, 2.0f, 2.0f);
    header.world.m[3][0] = 10.0f;                       // the model stands at the entity
    header.lodCount = 3;
    header.lodDistances[1] = 25.0f;                     // the last level takes over at 5
    mModel.instance->header = &header;

    ViewRecord view;
    gView = &view;
    auto& services = Morvek::GetChoreManagerServices();
    services.cameraEye = [](Vec4& eye) {
        eye = Vec4(0.0f, 0.0f, 0.0f);
        return gView->camera;
    };
    services.sphereInView = [](VintraMath::Sphere const& sphere) {
        gView->asked = sphere;
        ++gView->sphereTests;
        return gView->sphereSeen;
    };
    // Runs one frame and tells whether the evaluation was limited to a set of bones.
    const auto masked = [&] {
        chores.StartUpdate(0.1f);
        chores.Step(nullptr);
        return chores.GetTree()->GetContext().mRequestedBones.IsValid();
    };
    struct Case {
        const char* what;
        bool list, camera, seen;
        float x;
        bool inView;
    };
    // The entity stands 10 from the camera, beyond the 5 of the last level, so the sphere's answer
    // decides. At 4 it is in view whatever the sphere test says, and without a camera it counts as
    // in view. Without a bone list it may be out of view, but there is nothing to limit the frame
    // to.
    for (const Case& c : {Case{"no list", false, true, false, 10.0f, false},
                          Case{"no camera", true, false, false, 10.0f, true},
                          Case{"outside the frustum", true, true, false, 10.0f, false},
                          Case{"inside the frustum", true, true, true, 10.0f, true},
                          Case{"near the camera", true, true, false, 4.0f, true}}) {
        SCOPED_TRACE(c.what);
        if (c.list)
            chores.LoadMinimalBoneList(&list);
        else
            chores.LoadMinimalBoneList(nullptr);
        view.camera = c.camera;
        view.sphereSeen = c.seen;
        view.sphereTests = 0;
        location->SetPosition(Vec4(c.x, 0.0f, 0.0f), false);
        // Written after SetPosition, so that the difference between the two places is exactly 1 in
        // each case.
        location->prevPosition = Vec4(c.x - 1.0f, 0.0f, 0.0f);   // it moved 1 this frame
        EXPECT_EQ(chores.IsInView(), c.inView);
        EXPECT_EQ(masked(), c.list && !c.inView);
        if (c.list && !c.inView) {
            ASSERT_EQ(chores.GetTree()->GetContext().mRequestedBones.Count(), 2);
            EXPECT_EQ(chores.GetTree()->GetContext().mRequestedBones.Indices()[1], 3);
        }
    }
    // The sphere: the model's centre in the world, its radius scaled and
    // grown by the frame's move.
    EXPECT_NEAR(view.asked.center.x, 10.0f, 1e-5f);
    EXPECT_NEAR(view.asked.center.y, 1.0f, 1e-5f);
    // The scale of 2 doubles the radius of 5, and the move of 1 is added unscaled: 11 in all.
    EXPECT_NEAR(view.asked.GetRadius(), 5.0f * 2.0f + 1.0f, 1e-4f);

    mModel.instance->header = nullptr;
    display->modelInstance = nullptr;
    Morvek::RenGetRecord(id)->display = nullptr;
    delete display;
    services.cameraEye = nullptr;
    services.sphereInView = nullptr;
    gView = nullptr;
}

TEST_F(AnimationManagerTest, BindingASkeletonAppliesTheEntitysIkAttributes)
{
    const Morvek::RenID id = Entity(kSetName);
    Morvek::AnimationComp* comp = mManager.GetAnimationComp(id);
    ChoreManager& chores = *comp->choreManager;
    // The attributes have to be set before the binding, which is when they are copied to the
    // solver and the skeleton.
    Morvek::RenAttribSetFloat(id, NameCrc("ik_max_limb_stretch"), 0.3f);
    Morvek::RenAttribSetFloat(id, NameCrc("ik_hinge_damping_threshold"), 90.0f);
    char bone[] = "bone2", stranger[] = "no_such_bone";
    ActorIKHingeAxisDef axes[2] = {};
    axes[0].mEndEffectorName = bone;
    axes[0].mHingeAxis = DefSchemaVector{0.0f, 0.0f, 1.0f, 0.0f};
    axes[1].mEndEffectorName = stranger;
    axes[1].mHingeAxis = DefSchemaVector{1.0f, 0.0f, 0.0f, 0.0f};
    ActorIKHingeAxisListDef list{2, axes};
    const Def::DefTypeHandle listType = Def::DefTypeFromName("DT_ACTOR_IK_HINGE_AXIS_LIST");
    ASSERT_NE(listType, Def::DefTypeHandle(0));
    // The attribute holds the address of the local list, so list and axes must live until the
    // binding has read them.
    Morvek::RenAttribSetValue(id, NameCrc("ik_hinge_axis_list"), listType, Def::DefValue(reinterpret_cast<uintptr_t>(&list)));

    ASSERT_TRUE(chores.BindModelSkeleton(mModel.instance.get()));
    Morvek::Animation::IKSolver const* ik = chores.GetIKSolver();
    ASSERT_NE(ik, nullptr);
    EXPECT_FLOAT_EQ(ik->GetMaxLimbStretch(), 0.3f);                       // the entity's own
    // The attribute is in degrees and the solver works in radians: 90 times pi / 180 is about
    // 1.5708.
    EXPECT_NEAR(ik->GetHingeDampingThreshold(), 90.0f * 0.017453292f, 1e-6f);
    EXPECT_FLOAT_EQ(ik->GetMaxRootMovement(), 2.1f);                      // the attribute's default
    EXPECT_FLOAT_EQ(ik->GetLimbRootTwistFactor(), 1.0f);
    VintraMath::Vec4 const* axis = chores.GetSkeleton()->FindHingeAxis(2);
    ASSERT_NE(axis, nullptr);
    EXPECT_FLOAT_EQ(axis->z, 1.0f);
    // The unknown end effector is passed over and must not leave its axis on some other bone.
    for (int other : {0, 1, 3})
        EXPECT_EQ(chores.GetSkeleton()->FindHingeAxis(other), nullptr) << other;

    // An owner without a record keeps the solver as it was.
    ChoreManager orphan(0, kSetName);
    orphan.RebuildTree();
    orphan.GetIKSolver()->SetMaxLimbStretch(0.7f);
    ASSERT_TRUE(orphan.BindModelSkeleton(mModel.instance.get()));
    EXPECT_FLOAT_EQ(orphan.GetIKSolver()->GetMaxLimbStretch(), 0.7f);
}

} // namespace
