/*
 * Checks the game's parameter setters from allocation and creation up to the values they write
 * into a playing block. The first two tests need no world: they look at alignment and at the
 * callback that pairs a block with its setter. The rest run on a fixture with a fake world; a test
 * puts owners, targets and player or AI state into it, configures a setter through its block or an
 * attribute list, and then updates a played block or asks the setter directly. The last tests
 * cover creators found by name and blocks made from the registered schemas.
 */
#include "animation/gamelayer/GameAnimParamSetters.h"

#include "JovTech/Core/LibJOV/defs/DefSchema.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace Def;

// Calls the class's own operator new and delete without running a constructor, so raw memory is
// enough and no definition is needed. It compiles only if T or a base declares these operators,
// which ties the test to the setters' allocator and not to the global one.
template <class T>
bool AllocatedAligned()
{
    void* p = T::operator new(16);
    const bool aligned = reinterpret_cast<uintptr_t>(p) % 16 == 0;
    T::operator delete(p);
    return aligned;
}

TEST(GameAnimParamSetters, AllocateSixteenAlignedFromTheCurrentHeap)
{
    using namespace Morvek;
    EXPECT_TRUE(AllocatedAligned<GameAnimParamSetter_AimPlenkGrip>());
    EXPECT_TRUE(AllocatedAligned<GameAnimParamSetter_AimPlenkPlayer>());
    EXPECT_TRUE(AllocatedAligned<GameAnimParamSetter_AimPlenkTarget>());
    EXPECT_TRUE(AllocatedAligned<GameAnimParamSetter_AnglePlenkPlayer>());
    EXPECT_TRUE(AllocatedAligned<GameAnimParamSetter_AnglePlenkVurorLock>());
    EXPECT_TRUE(AllocatedAligned<GameAnimParamSetter_AnglePlenkHitReact>());
    EXPECT_TRUE(AllocatedAligned<GameAnimParamSetter_AnglePlenkTeleport>());
    EXPECT_TRUE(AllocatedAligned<GameAnimParamSetter_ReachPlenkPlayer>());
    EXPECT_TRUE(AllocatedAligned<GameAnimParamSetter_SpeedDirectionPlenkPlayer>());
    EXPECT_TRUE(AllocatedAligned<GameAnimParamSetter_SpeedDirectionPlenkScripted>());
    EXPECT_TRUE(AllocatedAligned<GameAnimParamSetter_AimAI>());
    EXPECT_TRUE(AllocatedAligned<GameAnimParamSetter_LookAtAI>());
}

TEST(GameAnimParamSetters, CreateCallbacksMakeTheSetterOfTheirType)
{
    // An empty field list, holding just the entry that ends it. The type is built by hand so that
    // the test depends on the callbacks alone, not on the generated schema.
    DEF_MAP_FIELD end{-1, nullptr, 0, 0, 0, 0, kDefNoAssetType, 0, 0, 0, nullptr, nullptr};
    DEF_MAP grip{};
    grip.mTypeName = "DT_RANIM_PLENK_AIM_GRIP";
    grip.mDefinitionName = "RAnimPlenkAimGrip";
    grip.mFields = &end;
    grip.mDefinitionSize = sizeof(DefRAnimPlenkAimGrip);
    grip.mAssetType = kDefNoAssetType;
    // The type goes in before the callbacks, so that there is something to bind to. The other
    // setter types aren't registered by this test, and registering the callbacks has to cope with
    // that.
    RegisterDefinitionType(DefHandle(&grip));
    Morvek::RegisterGameAnimParamSetterCallbacks();

    void* block = DefinitionNewBlock(DefHandle(&grip), true);
    auto* setter = dynamic_cast<Morvek::GameAnimParamSetter_AimPlenkGrip*>(DefBlockObject(block));
    ASSERT_NE(setter, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(setter) % 16, 0u);
    EXPECT_EQ(setter->mDefBlock, block);
    EXPECT_EQ(setter->mDefType, DefHandle(&grip));
    DefinitionFreeBlock(block, DefHandle(&grip), true);  // deletes the setter (the leak check sees it)
    // grip and end are locals whose addresses the registry was given, so it must let go of them
    // before the test returns.
    ClearDefSchemas();
}

} // namespace

// --- the setters at work -----------------------------------------------------------------------

#include "animation/core/BlockController.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/ModifierNodes.h"
#include "animation/core/ParamRegistry.h"
#include "animation/core/Params.h"
#include "animation/core/PlaybackTree.h"
#include "animation/core/SourceNodes.h"
#include "animation/gamelayer/GameAnimBlockController.h"
#include "animation/gamelayer/GameAnimPlaybackNodes.h"
#include "animation/gamelayer/GameAnimStaticUpdateContext.h"
#include "animation/gamelayer/tests/FakeGameAnimWorld.h"
#include "game/schemas/GameSchemas.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"
#include "JovTech/Core/LibJOV/defs/SymbolMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaUnits.h"

#include <cfloat>
#include <cmath>
#include <memory>

namespace ParamSetterTests {

using namespace Morvek;
using GameAnimWorldTest::FakeWorld;
using GameAnimWorldTest::InstalledWorld;
using VintraMath::Vec4;
namespace Anim = Morvek::Animation;

// Two distinct ids. Neither is 0, because a target of 0 stands for no target in the tests below.
constexpr RenID kOwner = 11;
constexpr RenID kTarget = 12;
constexpr float kHalfPi = 1.5707964f;

// The prototype is static, one for each Kind, because the registry receives its address and uses
// it after this function returns. The order of the names in values gives the index of each value:
// "Yaw, Pitch" puts yaw at 0 and pitch at 1.
template <class Kind>
void RegisterKind(const char* name, const char* values)
{
    static Kind prototype;
    Anim::RegisterParams(Anim::GetParamRegistry(), name, values, &prototype);
}

// A game block node of a block of the parameter kind, playing for kOwner.
struct PlayedBlock {
    explicit PlayedBlock(uint32_t kind, RenID owner = kOwner) : block(new Anim::Block("DT_RANIM_BLOCK"))
    {
        // Set before the controller is made, so that the controller already sees the kind of
        // parameters it has to provide.
        block->Def()->mParamType = int32_t(kind);
        controller = new GameAnimBlockController(*block, nullptr, 1, owner);
        node = new GameAnimBlockNode(*block, controller, owner);
    }
    // Deletes the node alone; the controller was handed to the node in the constructor. The block
    // is a member and is destroyed after this body, so it outlives the node that refers to it.
    ~PlayedBlock() { delete node; }
    float Value(int i) const { return controller->GetParams()->GetValue(i); }
    // Sets the previous values that a setter starts from. Arguments left out are written as 0:
    // Set(4, 0.25) gives 4, 0.25 and 0.
    void Set(float a, float b = 0.0f, float c = 0.0f)
    {
        Anim::Params* p = controller->GetParams();
        p->SetValue(0, a);
        p->SetValue(1, b);
        p->SetValue(2, c);
    }

    std::unique_ptr<Anim::Block> block;
    GameAnimBlockController* controller;
    GameAnimBlockNode* node;
};

// Each test gets its own fake world, with the owner at the origin and a step of 1/30 second.
// Player, AI and target data start out unset, so a test sees a target only if it puts one there.
class SetterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Types first, then the callbacks that bind to them, then the parameter kinds that the
        // played blocks ask for.
        RegisterChoreSetSchema();
        RegisterSchemaGameAnim();
        RegisterRAnimPlenkSchema();
        RegisterGameAnimParamSetterCallbacks();
        RegisterKind<Anim::AimParams>("AimParams", "Yaw, Pitch");
        RegisterKind<Anim::AngleParams>("AngleParams", "Angle");
        RegisterKind<Anim::SpeedAngleParams>("SpeedAngleParams", "Speed, Angle");
        RegisterKind<Anim::Pos3DParams>("Pos3DParams", "X, Y, Z");
        RegisterKind<Anim::Pos3DSphericalParams>("Pos3DSphericalParams", "R, Theta, Phi");
        mWorld.Place(kOwner, Vec4(0, 0, 0));
        mWorld.frameTime = 1.0f / 30.0f;
    }
    void TearDown() override { Def::ClearDefSchemas(); }

    void Update(Anim::ParamSetter& setter, PlayedBlock& played) { setter.Update(*played.node, mContext); }

    // The order of these members matters: mInstalled refers to mWorld, so it is built after it and
    // destroyed before it.
    FakeWorld mWorld;
    InstalledWorld mInstalled{mWorld};
    Anim::PlaybackUpdateContext mContext;
};

// An aim setter over the AI's aim point, rooted on a bone at the tree's root.
std::unique_ptr<GameAnimParamSetter_AimAI> AimSetter()
{
    auto setter = std::make_unique<GameAnimParamSetter_AimAI>(Anim::kDefAlways);
    setter->AimBlock()->mAimRootBone = int32_t(NameCrc("Spine[0]"));
    return setter;
}

// With no target, the wanted direction is the ray's own, +Z, so yaw and pitch are 0. The angles
// are first computed directly and then through three updates, to show that feeding the previous
// values back in causes no drift.
TEST_F(SetterTest, AimDefaultsWithoutTargetAimStraightAheadFirstAndOnEveryUpdate)
{
    auto setter = AimSetter();
    DefRAnimParamSetterAimBase const* d = setter->AimBlock();
    // The start values of a setter built in code: no effective limit on the yaw rate, a negative
    // radius that leaves the radial solution off, and a ray along +Z.
    EXPECT_EQ(d->mMaxYawChangePerSecond, FLT_MAX);
    EXPECT_EQ(d->mRadialAimPosRadius, -1.0f);
    EXPECT_EQ(d->mAimRayDir.z, 1.0f);
    Anim::AimParams first;
    setter->ComputeAimAngles(VintraMath::TQPair(), setter->GetTarget(kOwner, VintraMath::TQPair()), first);
    EXPECT_EQ(first.GetValue(0), 0.0f);
    EXPECT_EQ(first.GetValue(1), 0.0f);
    PlayedBlock played(Anim::AnimTypes::AimParams.Id());
    for (int i = 0; i < 3; ++i) {
        Update(*setter, played);
        EXPECT_EQ(played.Value(0), 0.0f);
        EXPECT_EQ(played.Value(1), 0.0f);
    }
}

// Fixes the sign conventions: yaw grows from +Z towards +X, and pitch is negative upwards. For (0,
// -1, 1) the target is one unit down for one unit ahead, so the pitch is +π/4.
TEST_F(SetterTest, AimSolvesYawAndPitchTowardTheTarget)
{
    struct Case {
        const char* name;
        Vec4 target;
        float yaw;
        float pitch;
    };
    const Case cases[] = {
        {"straight above", Vec4(0, 5, 0), 0.0f, -kHalfPi},
        {"on +X", Vec4(3, 0, 0), kHalfPi, 0.0f},
        {"ahead and below", Vec4(0, -1, 1), 0.0f, 0.7853982f},
    };
    auto setter = AimSetter();
    mWorld.aiOwners.insert(kOwner);
    mWorld.hasAIAim = true;
    for (Case const& c : cases) {
        mWorld.aiAim = c.target;
        // A fresh block for each case, since the previous values take part in the result.
        PlayedBlock played(Anim::AnimTypes::AimParams.Id());
        Update(*setter, played);
        EXPECT_NEAR(played.Value(0), c.yaw, 1e-6f) << c.name;
        EXPECT_NEAR(played.Value(1), c.pitch, 1e-5f) << c.name;
    }
}

TEST_F(SetterTest, AimRatesLimitTheChangeAndAStepOfZeroOnlyWraps)
{
    auto setter = AimSetter();
    mWorld.aiOwners.insert(kOwner);
    mWorld.hasAIAim = true;
    mWorld.aiAim = Vec4(3, 0, 0);   // yaw π/2
    {
        // A step of 0 allows no change, so the target at π/2 has no effect. The old yaw is still
        // brought into range: 4 - 2π = -2.2831855.
        mWorld.frameTime = 0.0f;
        PlayedBlock played(Anim::AnimTypes::AimParams.Id());
        played.Set(4.0f, 0.25f);
        Update(*setter, played);
        EXPECT_FLOAT_EQ(played.Value(0), -2.2831855f) << "unchanged but for the wrap";
        EXPECT_FLOAT_EQ(played.Value(1), 0.25f);
    }
    {
        mWorld.frameTime = 0.5f;
        PlayedBlock played(Anim::AnimTypes::AimParams.Id());
        Update(*setter, played);
        EXPECT_NEAR(played.Value(0), kHalfPi, 1e-6f) << "the default limits reach the values at once";
    }
    {
        mWorld.frameTime = 0.5f;
        // 1 radian per second over 0.5 seconds allows 0.5, less than the π/2 that is wanted, so
        // the yaw stops at 0.5.
        setter->AimBlock()->mMaxYawChangePerSecond = 1.0f;
        PlayedBlock played(Anim::AnimTypes::AimParams.Id());
        Update(*setter, played);
        EXPECT_FLOAT_EQ(played.Value(0), 0.5f) << "one second's limit times the half-second step";
    }
}

// Stepping and wrapping are separate. From 3 to -3 the plain difference is -6, which wraps to
// +0.2832, so the step goes up to 3.2832, outside one turn. Wrapping that result gives -3.
TEST_F(SetterTest, AimTurnsTheShortWayRoundAndWrapsIntoOneTurn)
{
    EXPECT_FLOAT_EQ(GameAnimWrapAngle(-6.0f), 0.28318548f);
    EXPECT_FLOAT_EQ(GameAnimParamSetter_AimBase::StepToward(3.0f, -3.0f, FLT_MAX), 3.2831855f);
    EXPECT_FLOAT_EQ(GameAnimWrapAngle(3.2831855f), -3.0f);
    // The last two pairs are the ends of the range, where the sign flips: 3.1415927 becomes
    // -3.1415927 and the other way round. A change to the comparison at the limits shows up here
    // first.
    const std::pair<float, float> wraps[] = {{3.0f, 3.0f}, {3.2f, -3.0831854f}, {4.0f, -2.2831855f},
                                             {-4.0f, 2.2831855f}, {7.0f, 0.7168145f},
                                             {3.1415927f, -3.1415927f}, {-3.1415927f, 3.1415927f}};
    for (auto const& [in, out] : wraps)
        EXPECT_NEAR(GameAnimWrapAngle(in), out, 1e-6f) << in;

    // Through an update: a wanted yaw of −3 from a yaw of 3 stores −3.
    auto setter = AimSetter();
    mWorld.aiOwners.insert(kOwner);
    mWorld.hasAIAim = true;
    // Sine and cosine place the target at yaw -3 on the unit circle, level with the owner, so the
    // pitch stays 0.
    mWorld.aiAim = Vec4(-std::sin(3.0f), 0, std::cos(3.0f));   // yaw −3
    PlayedBlock played(Anim::AnimTypes::AimParams.Id());
    played.Set(3.0f, 0.0f);
    Update(*setter, played);
    EXPECT_NEAR(played.Value(0), -3.0f, 1e-5f);
}

// Inputs for which the solution has no answer or would divide by zero. The setter must keep the
// old values or give finite ones, because a NaN written once would come back as the previous value
// in the next update.
TEST_F(SetterTest, AimDegenerateCasesStayFinite)
{
    auto setter = AimSetter();
    DefRAnimParamSetterAimBase* d = setter->AimBlock();
    mWorld.aiOwners.insert(kOwner);
    mWorld.hasAIAim = true;
    // The ray starts two units out: a target at the centre cannot be reached.
    d->mAimRayOffset.x = 2.0f;
    // The length is stored beside the offset and isn't recomputed when the field is written
    // directly, so the test sets both. With a target distance of 0 and an offset of 2, the ray
    // can't pass through the target.
    d->mAimRayOffsetLength = 2.0f;
    mWorld.aiAim = Vec4(0, 0, 0);
    PlayedBlock played(Anim::AnimTypes::AimParams.Id());
    played.Set(0.5f, -0.25f);
    Update(*setter, played);
    EXPECT_FLOAT_EQ(played.Value(0), 0.5f) << "a negative discriminant keeps the previous values";
    EXPECT_FLOAT_EQ(played.Value(1), -0.25f);

    // The radial solution with a target on the centre and a vertical ray.
    d->mAimRayOffset.x = 0.0f;
    d->mAimRayOffsetLength = 0.0f;
    d->mAimRayDir = DefSchemaVector{0, 1, 0, 0};
    // A radius that isn't negative turns on the radial solution. A vertical ray has no horizontal
    // part to take a yaw from, so the checks ask for finite values and not for particular ones.
    d->mRadialAimPosRadius = 1.0f;
    Update(*setter, played);
    EXPECT_TRUE(std::isfinite(played.Value(0)));
    EXPECT_TRUE(std::isfinite(played.Value(1)));

    // Zero and short vectors in the chore set.
    const char* attributes[] = {"AimRoot", "Spine[0]", "AimRayDir", "0 0 0", "AimDirection", "0 0",
                                "AimCenterPos", "1", nullptr, nullptr};
    // A zero ray and a zero direction with a missing component both fall back to +Z. The centre
    // "1" fills x and leaves y and z at 0.
    setter->ReadAttributes(attributes, nullptr);
    EXPECT_EQ(d->mAimRayDir.z, 1.0f);
    EXPECT_EQ(d->mAimDirection.z, 1.0f);
    // The flag records that the attribute was present, even though its value was replaced.
    EXPECT_TRUE(d->mHasAimDirection);
    EXPECT_EQ(d->mCenterTransform.mPos.x, 1.0f);
    EXPECT_EQ(d->mCenterTransform.mPos.y, 0.0f);
    EXPECT_EQ(d->mCenterTransform.mPos.z, 0.0f);
}

TEST_F(SetterTest, KeepYawFromFirstUpdateHoldsTheYawWhileThePitchFollows)
{
    // Reached through the real block node in the playback test; here the
    // first update of a node always writes the yaw.
    auto setter = AimSetter();
    const char* attributes[] = {"AimRoot", "Spine[0]", "KeepYawFromFirstUpdate", "TRUE", nullptr, nullptr};
    setter->ReadAttributes(attributes, nullptr);
    EXPECT_TRUE(setter->AimBlock()->mKeepYawFromFirstUpdate);
    mWorld.aiOwners.insert(kOwner);
    mWorld.hasAIAim = true;
    mWorld.aiAim = Vec4(3, 0, 0);
    PlayedBlock played(Anim::AnimTypes::AimParams.Id());
    Update(*setter, played);
    // π/2 is the yaw of a target on +X, so the flag hasn't stopped the first write.
    EXPECT_NEAR(played.Value(0), kHalfPi, 1e-6f);
}

// Walks through the cases in order: no root bone, no target, and a target at distance 0. The same
// setter is kept throughout and reconfigured through its attributes.
TEST_F(SetterTest, ReachBaseDrivesThePointAheadWithoutTargetAndNothingWithoutRoot)
{
    GameAnimParamSetter_ReachPlenkPlayer setter(Anim::kDefAlways);
    {
        PlayedBlock played(Anim::AnimTypes::Pos3DParams.Id());
        // Values that no result here would produce, so an unwanted write is noticed.
        played.Set(7, 7, 7);
        Update(setter, played);
        EXPECT_EQ(played.Value(0), 7.0f) << "mReachRootBone 0 writes nothing";
    }
    const char* attributes[] = {"ReachRoot", "Hand", "ReachRoot", "Spine[0]", "DebugDraw", "TRUE", nullptr, nullptr};
    setter.ReadAttributes(attributes, nullptr);
    // The bone is stored as the CRC of its name in a signed field, hence the cast before
    // comparing.
    EXPECT_EQ(uint32_t(setter.ReachBlock()->mReachRootBone), NameCrc("Spine[0]")) << "the second ReachRoot wins";
    EXPECT_TRUE(setter.ReachBlock()->mDoDebugDraw);
    {
        // The owner isn't the player yet, so there is no target, and the point lies one unit
        // ahead: (0, 0, 1).
        PlayedBlock played(Anim::AnimTypes::Pos3DParams.Id());
        Update(setter, played);
        EXPECT_FLOAT_EQ(played.Value(0), 0.0f);
        EXPECT_FLOAT_EQ(played.Value(1), 0.0f);
        EXPECT_FLOAT_EQ(played.Value(2), 1.0f);
    }
    {
        // The same point in spherical form: R 1, with Theta and Phi at 0. The setter chooses the
        // form by the kind of the block.
        PlayedBlock played(Anim::AnimTypes::Pos3DSphericalParams.Id());
        Update(setter, played);
        EXPECT_FLOAT_EQ(played.Value(0), 1.0f);
        EXPECT_FLOAT_EQ(played.Value(1), 0.0f);
        EXPECT_FLOAT_EQ(played.Value(2), 0.0f);
    }
    // The player's projectile point at the reach centre: R 0 and Phi 0, not 0/0.
    mWorld.playerRen = kOwner;
    const char* projectile[] = {"ReachRoot", "Spine[0]", "TargetType", "Projectile", nullptr, nullptr};
    setter.ReadAttributes(projectile, nullptr);
    // Target and reach centre coincide, so the distance is 0 and an angle found by dividing by it
    // would be NaN. The exact comparisons below also catch that, as NaN equals nothing.
    mWorld.player.projectileReachPos = Vec4(0, 0, 0);
    PlayedBlock played(Anim::AnimTypes::Pos3DSphericalParams.Id());
    Update(setter, played);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(played.Value(i), 0.0f) << i;
}

TEST_F(SetterTest, ALayerWithoutAPoseOfItsOwnWorksFromTheTreesRootTransform)
{
    // The tree: root → overlay (base: a dummy, layer: the setter's block), no poses at all.
    GameAnimParamSetter_ReachPlenkPlayer setter(Anim::kDefAlways);
    const char* attributes[] = {"ReachRoot", "Spine[0]", "TargetType", "Projectile", nullptr, nullptr};
    setter.ReadAttributes(attributes, nullptr);
    mWorld.playerRen = kOwner;
    mWorld.player.projectileReachPos = Vec4(0, 0, 6);
    PlayedBlock played(Anim::AnimTypes::Pos3DParams.Id());
    Anim::DummyNode root(0);
    Anim::DummyNode base(0);
    root.SetChild(0, &base);
    Anim::OverlayNode overlay(&root, 0, played.node, 0);
    Anim::PosePool pool;
    // The root transform sits at z = 5 and the target at z = 6, so the expected local point has z
    // = 1. Working from the world origin would give 6.
    pool.SetRootTransform(VintraMath::TQPair(Vec4(0, 0, 5), VintraMath::Quat()));
    mContext.mPosePool = &pool;
    Update(setter, played);
    EXPECT_FLOAT_EQ(played.Value(0), 0.0f);
    EXPECT_FLOAT_EQ(played.Value(1), 0.0f);
    EXPECT_FLOAT_EQ(played.Value(2), 1.0f);
    // The PlayedBlock deletes its node, so the node must leave the overlay before the overlay is
    // destroyed.
    overlay.SetChild(1, nullptr);
    // The context belongs to the fixture and outlives the pool, which is a local of this test.
    mContext.mPosePool = nullptr;
}

// A setter must check the kind of the block before writing. In an angle block index 0 is the
// angle, so a speed of 3 written there would turn up as an angle of 3 radians.
TEST_F(SetterTest, ASpeedSetterLeavesAnAngleBlockAlone)
{
    GameAnimParamSetter_SpeedDirectionPlenkPlayer setter(Anim::kDefAlways);
    mWorld.playerRen = kOwner;
    mWorld.player.desiredSpeed = 3.0f;
    PlayedBlock angle(Anim::AnimTypes::AngleParams.Id());
    angle.Set(0.75f);
    Update(setter, angle);
    EXPECT_EQ(angle.Value(0), 0.75f);
    PlayedBlock speed(Anim::AnimTypes::SpeedAngleParams.Id());
    Update(setter, speed);
    EXPECT_EQ(speed.Value(0), 3.0f);
}

// --- the Plenk and AI setters --------------------------------------------------------------------

TEST_F(SetterTest, AimPlenkPlayerTargets)
{
    GameAnimParamSetter_AimPlenkPlayer setter(Anim::kDefAlways);
    // Reads a new attribute list into the same setter, so the target type changes while the state
    // in the world, such as a stored aim point, stays.
    auto read = [&](const char* type) {
        const char* attributes[] = {"AimRoot", "Spine[0]", "TargetType", type, nullptr, nullptr};
        setter.ReadAttributes(attributes, nullptr);
    };
    Vec4 target;
    read("Ranged");
    EXPECT_FALSE(setter.GetTargetPos(kOwner, target)) << "no player component";
    mWorld.playerRen = kOwner;
    mWorld.Place(kTarget, Vec4(4, 0, 0));
    mWorld.player.rangedTarget = kTarget;
    ASSERT_TRUE(setter.GetTargetPos(kOwner, target));
    EXPECT_EQ(target.x, 4.0f);

    read("Projectile");
    EXPECT_EQ(setter.PlayerBlock()->mTargetType, kDefPlayerProjectile);
    EXPECT_FALSE(setter.GetTargetPos(kOwner, target)) << "the projectile is never a target";
    read("Nonsense");
    // An unknown keyword gives the none type; it doesn't leave the earlier Projectile in place.
    EXPECT_EQ(setter.PlayerBlock()->mTargetType, kDefPlayerNone);

    // Type 6 needs a type-5 success; the stored point moves along with the player.
    read("StoredAimPos");
    EXPECT_FALSE(setter.GetTargetPos(kOwner, target));
    read("RangedAndStore");
    // Without a ranged target the storing type fails and must not mark anything as stored.
    mWorld.player.rangedTarget = 0;
    EXPECT_FALSE(setter.GetTargetPos(kOwner, target));
    EXPECT_FALSE(mWorld.player.hasStoredAim);
    mWorld.player.rangedTarget = kTarget;
    ASSERT_TRUE(setter.GetTargetPos(kOwner, target));
    EXPECT_TRUE(mWorld.player.hasStoredAim);
    read("StoredAimPos");
    // The point was stored with the player at the origin and the target at (4, 0, 0). After the
    // player moves by 10 along z, the same offset gives (4, 0, 10).
    mWorld.Place(kOwner, Vec4(0, 0, 10));
    ASSERT_TRUE(setter.GetTargetPos(kOwner, target));
    EXPECT_EQ(target.x, 4.0f);
    EXPECT_EQ(target.z, 10.0f);
}

TEST_F(SetterTest, AimPlenkTargetLeadsAMovingTarget)
{
    GameAnimParamSetter_AimPlenkTarget setter(Anim::kDefAlways);
    const char* noLead[] = {"TargetType", "Ranged", nullptr, nullptr};
    setter.ReadAttributes(noLead, nullptr);
    // A frame count of -1 means no lead, so the target's velocity is ignored until the attribute
    // is given.
    EXPECT_EQ(setter.TargetBlock()->mPredictiveTargetingFrame, -1.0f);
    EXPECT_EQ(setter.TargetBlock()->mBlendOrientAnglePerFrame, 360.0f);
    mWorld.aiOwners.insert(kOwner);
    mWorld.aiTarget = kTarget;
    mWorld.Place(kTarget, Vec4(0, 0, 5));
    mWorld.velocities[kTarget] = Vec4(4, 0, 0);
    Vec4 target;
    ASSERT_TRUE(setter.GetTargetPos(kOwner, target));
    EXPECT_EQ(target.x, 0.0f) << "no lead without the attribute";

    const char* lead[] = {"TargetType", "Ranged", "PredictiveTargetingFrame", "15", nullptr, nullptr};
    setter.ReadAttributes(lead, nullptr);
    ASSERT_TRUE(setter.GetTargetPos(kOwner, target));
    // 15 frames at 30 per second make 0.5 seconds; at a speed of 4 along x the target is led by 2.
    // z stays at 5, as there is no velocity along it.
    EXPECT_FLOAT_EQ(target.x, 2.0f);
    EXPECT_FLOAT_EQ(target.z, 5.0f);

    mWorld.aiOwners.clear();
    EXPECT_FALSE(setter.GetTargetPos(kOwner, target)) << "neither player nor AI";
}

TEST_F(SetterTest, HitReactSnapsItsBackToAHitFromBehind)
{
    GameAnimParamSetter_AnglePlenkHitReact setter(Anim::kDefAlways);
    const char* attributes[] = {"SnapType", "SnapToFaceOrBack", nullptr, nullptr};
    setter.ReadAttributes(attributes, nullptr);
    mWorld.hasGameComp = true;
    // The small x offset keeps the hit off the exact line behind, where the sign of the angle
    // would be undecided. The check takes the absolute value, so either side passes.
    mWorld.Place(kTarget, Vec4(0.001f, 0, -5));   // straight behind
    mWorld.damage.source = kTarget;
    const float angle = setter.ComputeAngle(kOwner);
    EXPECT_NEAR(std::fabs(angle), 3.1415927f, 1e-3f);
    ASSERT_EQ(mWorld.rotations.size(), 1u);
    // The angle returned is about π, but the back already points at the hit, so the rotation asked
    // of the world is about 0 and not half a turn.
    EXPECT_NEAR(mWorld.rotations[0].second, 0.0f, 1e-3f) << "the back turns to the hit";

    // No damage direction at all: the forward axis, no NaN.
    mWorld.damage = {};
    // The flag claims a hit direction while the vector is zero, so normalising it unchecked would
    // give NaN.
    mWorld.damage.hasHitDirection = true;
    EXPECT_EQ(setter.ComputeAngle(kOwner), 0.0f);
}

TEST_F(SetterTest, AnglePlenkPlayerRules)
{
    GameAnimParamSetter_AnglePlenkPlayer setter(Anim::kDefAlways);
    auto rule = [&](const char* text) {
        const char* attributes[] = {"RuleType", text, nullptr, nullptr};
        setter.ReadAttributes(attributes, nullptr);
    };
    mWorld.playerRen = kOwner;
    mWorld.player.leftStickDir2D = Vec4(1, 0, 0);
    rule("LeftStickDir");
    // The direction is a full unit vector, yet the small deflection decides: the stick counts as
    // at rest and the angle is 0.
    mWorld.player.leftStickDeflection = 0.05f;
    EXPECT_EQ(setter.ComputeAngle(kOwner), 0.0f) << "a stick at 0.05 is at rest";
    mWorld.player.leftStickDeflection = 0.8f;
    EXPECT_NEAR(std::fabs(setter.ComputeAngle(kOwner)), kHalfPi, 1e-5f);

    // A melee target standing on the player gives 0, not NaN.
    rule("MeleeTargetThenStick");
    mWorld.Place(kTarget, Vec4(0, 0, 0));
    // The stick is still pushed to 0.8 and would give π/2, so the 0 shows that the melee target
    // was chosen and its zero distance handled.
    mWorld.player.meleeTarget = kTarget;
    EXPECT_EQ(setter.ComputeAngle(kOwner), 0.0f);
    rule("None");
    EXPECT_EQ(setter.ComputeAngle(kOwner), 0.0f);
}

TEST_F(SetterTest, CreatorsAreFoundWhateverTheCaseOfTheType)
{
    // The creator list is shared by the whole process. It is emptied first so that the count of 12
    // is exact, and emptied again at the end so that later tests don't find these creators.
    Anim::GetParamSetterCreators().clear();
    RegisterGameAnimParamSetterCreators();
    EXPECT_EQ(Anim::GetParamSetterCreators().size(), 12u);
    // Asked for in lower case, while the class and the schema spell the name in mixed case.
    Anim::ParamSetterCreator* creator = Anim::FindParamSetterCreator(NameCrc("aimplenkgrip"));
    ASSERT_NE(creator, nullptr);
    Anim::Block block("DT_RANIM_BLOCK");
    const char* attributes[] = {"AimRoot", "Spine[0]", nullptr, nullptr};
    // The creator also reads the attributes, so the setter arrives configured. The caller owns it.
    std::unique_ptr<Anim::ParamSetter> setter(creator->Create(attributes, Anim::kDefAlways, block));
    auto* grip = dynamic_cast<GameAnimParamSetter_AimPlenkGrip*>(setter.get());
    ASSERT_NE(grip, nullptr);
    EXPECT_EQ(grip->GetDefaultWhenActive(), Anim::kDefAlways);
    EXPECT_EQ(uint32_t(grip->AimBlock()->mAimRootBone), NameCrc("Spine[0]"));
    EXPECT_STREQ(grip->GetTypeName(), "GameAnimParamSetter_AimPlenkGrip");
    EXPECT_EQ(grip->GetTypeIdList().mCount, 3);
    Anim::GetParamSetterCreators().clear();
}

// Blocks made from the schema must receive a setter from the callback, without a creator being
// involved. The table pairs each type with its expected base, since code that reaches the shared
// base fields relies on that relation.
TEST_F(SetterTest, LoadedPlenkBlocksGetTheirSetterWithTheirStartUpValues)
{
    struct Case {
        const char* type;
        const char* base;
    };
    const Case cases[] = {{"DT_RANIM_PLENK_AIM_GRIP", "DT_RANIM_PARAM_SETTER_AIMBASE"},
                          {"DT_RANIM_PLENK_AIM_PLAYER", "DT_RANIM_PARAM_SETTER_AIMBASE"},
                          {"DT_RANIM_PLENK_AIM_TARGET", "DT_RANIM_PARAM_SETTER_AIMBASE"},
                          {"DT_RANIM_PLENK_REACH_PLAYER", "DT_RANIM_PARAM_SETTER_REACHBASE"},
                          {"DT_RANIM_PLENK_ANGLE_PLAYER", "DT_RANIM_PARAM_SETTER_ANGLEBASE"},
                          {"DT_RANIM_PLENK_VUROR_LOCK", "DT_RANIM_PARAM_SETTER_ANGLEBASE"},
                          {"DT_RANIM_PLENK_HIT_REACT", "DT_RANIM_PARAM_SETTER_ANGLEBASE"},
                          {"DT_RANIM_PLENK_TELEPORT", "DT_RANIM_PARAM_SETTER_ANGLEBASE"},
                          {"DT_RANIM_PLENK_SPEEDDIRECTION_PLAYER", "DT_RANIM_PARAM_SETTER_SPEEDDIRECTIONBASE"},
                          {"DT_RANIM_PLENK_SPEEDDIRECTION_Scripted", "DT_RANIM_PARAM_SETTER_SPEEDDIRECTIONBASE"}};
    for (Case const& c : cases) {
        const Def::DefTypeHandle type = Def::DefTypeFromName(c.type);
        ASSERT_NE(type, 0u) << c.type;
        EXPECT_EQ(Def::DefGetType(type)->mBase, Def::DefGetType(Def::DefTypeFromName(c.base))) << c.type;
        void* block = Def::DefinitionNewBlock(type, true);
        auto* setter = dynamic_cast<GameAnimParamSetter*>(Def::DefBlockObject(block));
        EXPECT_NE(setter, nullptr) << c.type;
        // The EXPECT above doesn't stop the test, so the pointer is guarded here and the block is
        // still freed after a failure.
        if (setter) {
            EXPECT_EQ(setter->mDefBlock, block);
        }
        Def::DefinitionFreeBlock(block, type, true);
    }
    void* block = Def::DefinitionNewBlock(Def::DefTypeFromName("DT_RANIM_PLENK_AIM_TARGET"), true);
    auto const* target = static_cast<DefRAnimPlenkAimTarget const*>(block);
    EXPECT_EQ(target->mPredictiveTargetingFrame, -1.0f);
    EXPECT_EQ(target->mBlendOrientAnglePerFrame, 360.0f);
    // A block made from the schema starts its base fields at 0, unlike the AimAI setter built in
    // code, whose yaw limit starts at FLT_MAX. Here -1 and 360 are start values of the type's own
    // fields.
    EXPECT_EQ(target->mAim.mMaxYawChangePerSecond, 0.0f);
    EXPECT_NE(dynamic_cast<GameAnimParamSetter_AimPlenkTarget*>(Def::DefBlockObject(block)), nullptr);
    Def::DefinitionFreeBlock(block, Def::DefTypeFromName("DT_RANIM_PLENK_AIM_TARGET"), true);
    // A definition file names the keyword and reaches the base's fields.
    Def::Definition* def = Def::ConvertXmlTextToDefinition(
        "<RAnimPlenkAimPlayer><mTargetType>Projectile</mTargetType><mAimRootBone>7</mAimRootBone></RAnimPlenkAimPlayer>",
        Def::DefTypeFromName("DT_RANIM_PLENK_AIM_PLAYER"));
    ASSERT_NE(def, nullptr);
    auto const* player = static_cast<DefRAnimPlenkAimPlayer const*>(def->mData);
    EXPECT_EQ(player->mTargetType, kDefPlayerProjectile);
    // mAimRootBone is written directly under the block's element, although it lives in the nested
    // mAim: fields of the base are found by name without naming the base.
    EXPECT_EQ(player->mAim.mAimRootBone, 7);
    Def::DefinitionDelete(def);
    const Def::SymbolMap* rules = Def::FindSymbolMap("DefRAnimPlenkAnglePlayerRuleType");
    ASSERT_NE(rules, nullptr);
    // Symbol names may contain spaces; this one is spelled differently from the attribute text
    // "LeftStickDir" used for the same rule type above.
    EXPECT_STREQ(Def::SymbolMapNameOfValue(rules, 2), "Left Stick Dir");
}

} // namespace ParamSetterTests
