// The per-character behaviour manager over the kit: preparing a character
// for the demo's body type, taking pooled bodies and giving them back,
// starting and stopping macro behaviours as the kit's messages, and the
// poses exchanged with the animation.
#include <ARTTestView.h>
#include "game/behaviours/BehaviorData.h"
#include "game/behaviours/BehaviorSklMgr.h"

#include "game/behaviours/BehaviorKit.h"
#include "game/behaviours/tests/BehaviorCatalogFixture.h"

#include "animation/core/Controller.h"
#include "animation/core/Skeleton.h"
#include "animation/gamelayer/ChoreManager.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/VurizizeCollision.h"

#include "JovTech/System/MorvekRenderer/Model/ModelLoad.h"
#include "JovTech/System/MorvekRenderer/Model/ModelResources.h"

#include "hkpConvexShapes.h"
#include "hkpRigidBody.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using Morvek::Animation::Controller;
using Morvek::Animation::Skeleton;
using Params = BehaviorData::ParameterOverrideData;

// The demo body's nine bones under a root, with an arm bone no volume
// follows between the spine and the left hand. The chest's bone is a
// child of the spine's, the upper legs' of the root's.
const char* const kBones[] = {"hips[0]", "Spine[0]", "neck[2]",  "lArm[0]",      "lHand[0]",    "rHand[0]",
                              "lFoot[0]", "rFoot[0]", "Spine[3]", "lUpperLeg[0]", "rUpperLeg[0]"};
const int kParents[] = {-1, 0, 1, 1, 3, 1, 0, 0, 1, 0, 0};
const float kOffsets[][3] = {{0, 1, 0},          {0, 0.19f, 0},       {0, 0.46f, 0},       {0.27f, 0.27f, 0},
                             {0, -0.32f, 0},     {-0.27f, -0.05f, 0}, {0.115f, -0.54f, 0}, {-0.115f, -0.54f, 0},
                             {0, 0.2f, 0},       {0.115f, -0.09f, 0}, {-0.115f, -0.09f, 0}};
constexpr int kBoneCount = 11;

const char* kTestMacros = R"(<MacroBehaviors>
  <MacroBehavior name="TwoParts">
    <VurizizeBehavior Name="relax">
      <Parameter name="damping" type="float" value="0.4"/>
    </VurizizeBehavior>
    <VurizizeBehavior Name="hold pose" StartStop="false">
      <Parameter name="strength" type="float" value="1.0 to 1.0"/>
      <Parameter name="part" type="int" value="3" override="BodyPart_0"/>
      <Parameter name="dynamicStrength" type="int" value="-1" override="DynamicFloat_3"/>
    </VurizizeBehavior>
  </MacroBehavior>
  <MacroBehavior name="Blend" drivesPosition="false">
    <VurizizeBehavior Name="(Range) Blend_To_Animation"/>
  </MacroBehavior>
  <MacroBehavior name="Still" initialBufferedVelocityMultiplier="1">
    <VurizizeBehavior Name="hold pose"/>
  </MacroBehavior>
</MacroBehaviors>)";

class BehaviorManagerTest : public BehaviorCatalogFixture {
protected:
    void SetUp() override
    {
        BehaviorCatalogFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(AddDemo());
        ASSERT_TRUE(mWorld.InitDefault());
        ASSERT_TRUE(BehaviorData::Initialize(&mWorld));
        mAsset = BehaviorData::FindAssetByNameCrc(NameCrc("MaleAverage"));
        ASSERT_NE(mAsset, nullptr);
        Pool(2);
        for (int b = 0; b < kBoneCount; ++b) {
            mCrcs[b] = NameCrc(kBones[b]);
            mBind[b] = VintraMath::TQPair(VintraMath::Vec4(kOffsets[b][0], kOffsets[b][1], kOffsets[b][2], 0.0f),
                                          VintraMath::Quat());
        }
        mSkeleton.reset(new Skeleton(kParents, mCrcs, mBind, kBoneCount, nullptr, nullptr, nullptr, nullptr, 0, nullptr));
        ASSERT_TRUE(mSkeleton->IsValid());
        mChores = std::make_unique<Morvek::ChoreManager>(0, "");
        mChores->SetSkeleton(mSkeleton.get(), nullptr);
        Controller().ComputeModelSpace();
    }
    void TearDown() override
    {
        mManagers.clear();
        mChores.reset();
        BehaviorData::Shutdown(&mWorld);
        mSkeleton.reset();
        BehaviorCatalogFixture::TearDown();
    }
    void Pool(int count)
    {
        BehaviorData::AssetPoolSizes sizes;
        sizes.Clear();
        sizes.SetPoolSize(NameCrc("MaleAverage"), count);
        BehaviorData::ApplyPoolSizes(sizes);
    }
    Morvek::Animation::Controller& Controller() { return mChores->GetController(); }
    BehaviorSklMgr& Character(bool highQuality = false, const char* body = "MaleAverage")
    {
        mManagers.push_back(std::make_unique<BehaviorSklMgr>());
        BehaviorSklMgr& m = *mManagers.back();
        m.Init(NameCrc(body), nullptr, &Controller(), nullptr, highQuality);
        return m;
    }
    static ART::Matrix44 World(float x, float y, float z)
    {
        ART::Matrix44 w = {};
        for (int k = 0; k < 4; ++k)
            w.m[k][k] = 1.0f;
        w.m[3][0] = x, w.m[3][1] = y, w.m[3][2] = z;
        return w;
    }
    static MorvekPhysicsEntity_Havok* Part(const BehaviorData::BodyInstance& body, int k)
    {
        return static_cast<MorvekPhysicsEntity_Havok*>(body.parts[size_t(k)]);
    }
    ART::Context& Kit() { return *BehaviorKit::GetContext(); }
    ART::Agent* Agent(const BehaviorSklMgr& m) { return Kit().agentFromIdentifier(m.body->agentID); }
    // The names of the messages the body's agent was sent since the count given.
    std::vector<std::string> Sent(const ART::Agent* agent, int from)
    {
        std::vector<std::string> names;
        for (int i = from; i < ART::TestView::messageCount(Kit(), agent); ++i)
            names.push_back(ART::TestView::message(Kit(), agent, i)->name);
        return names;
    }
    const ART::MessageParams& ParamsOf(const ART::Agent* agent, int i)
    {
        return ART::TestView::message(Kit(), agent, i)->params;
    }
    // The demo's push (ApplyVuror_Plenk) of 0.15 s on the part named, beside
    // whatever the body does.
    bool StartPush(BehaviorSklMgr& m, float y, float z, const char* part)
    {
        Params push;
        push.Clear();
        push.SetVector(0, 0.0f, y, z);
        push.SetParamA(0, 0.15f);
        push.SetParamB(0, NameCrc(part));
        return m.StartMacroBehavior(NameCrc("ApplyVuror_Plenk"), mChores.get(), &push, 1, 0x10010, 0x813FF);
    }
    // The body part that follows the bone, -1 when none does.
    int PartOfBone(const BehaviorSklMgr& m, const char* bone) const
    {
        for (int k = 0; k < m.GetPartCount(); ++k)
            if (mAsset->volumeBoneCrcs[size_t(k)] == NameCrc(bone))
                return k;
        return -1;
    }

    MorvekPhysicsWorld_Havok mWorld;
    BehaviorData::AssetInfo* mAsset = nullptr;
    uint32_t mCrcs[kBoneCount] = {};
    VintraMath::TQPair mBind[kBoneCount];
    std::unique_ptr<Skeleton> mSkeleton;
    std::unique_ptr<Morvek::ChoreManager> mChores;
    std::vector<std::unique_ptr<BehaviorSklMgr>> mManagers;
};

TEST_F(BehaviorManagerTest, InitMapsTheVolumesOntoTheSkeletonAndAnUnknownBodyStaysInert)
{
    BehaviorSklMgr& m = Character();
    EXPECT_EQ(m.vurizizeAssetID, mAsset->vurizizeAssetID);
    EXPECT_EQ(m.partBoneIndices, (std::vector<int32_t>{1, 2, 4, 5, 6, 7, 8, 9, 10}));
    // The left hand's arm bone follows no volume: the walk goes on to the spine.
    EXPECT_EQ(m.parentParts, (std::vector<int32_t>{-1, 0, 0, 0, -1, -1, 0, -1, -1}));
    ASSERT_EQ(m.jointExpressions.size(), size_t(kBoneCount));
    for (int b = 0; b < kBoneCount; ++b)
        EXPECT_EQ(m.jointExpressions[size_t(b)].type,
                  b == 0 || b == 3 ? BehaviorSklMgr::kExprNone : BehaviorSklMgr::kExprVurizize) << kBones[b];
    EXPECT_EQ(m.poseBufferA.size(), 9u);
    EXPECT_EQ(m.newestBuffer, 2);
    EXPECT_TRUE(m.captureFailed);
    EXPECT_TRUE(m.CanActivate());

    BehaviorSklMgr stranger;
    EXPECT_FALSE(stranger.Init(NameCrc("Nobody"), nullptr, &Controller(), nullptr, false));
    EXPECT_FALSE(stranger.CanActivate());
    EXPECT_FALSE(stranger.StartMacroBehavior(NameCrc("PlayDead_Plenk"), mChores.get(), nullptr, 1, 0x10010, 0x813FF));
    EXPECT_EQ(mAsset->bodiesInUse, 0);
}

TEST_F(BehaviorManagerTest, AStartTakesABodyForTheCharacterAndDeactivateGivesItBackFree)
{
    BehaviorSklMgr& m = Character();
    EXPECT_EQ(m.GetPartCount(), 0);
    EXPECT_EQ(m.GetPartEntity(0), nullptr);
    EXPECT_EQ(m.GetEntityForPart(NameCrc("neck[2]")), nullptr);
    EXPECT_FALSE(m.Deactivate(mChores.get()));

    ASSERT_TRUE(m.StartMacroBehavior(NameCrc("PlayDead_Plenk"), mChores.get(), nullptr, 77, 0x10020, 0xC13FF));
    ASSERT_TRUE(m.IsActive());
    ASSERT_NE(m.body, nullptr);
    BehaviorData::BodyInstance& body = *m.body;
    EXPECT_TRUE(body.inUse);
    EXPECT_EQ(mAsset->bodiesInUse, 1);
    EXPECT_EQ(body.feedback.owner, &m);
    EXPECT_TRUE(mChores->IsBehaviorDriving());
    ASSERT_EQ(m.GetPartCount(), 9);
    for (int k = 0; k < 9; ++k) {
        SCOPED_TRACE(k);
        MorvekPhysicsEntity_Havok* part = Part(body, k);
        EXPECT_EQ(m.GetPartEntity(k), part);
        EXPECT_EQ(m.GetEntityForPart(mAsset->volumeBoneCrcs[size_t(k)]), part);
        EXPECT_EQ(m.GetBoneCrcForEntity(part), mAsset->volumeBoneCrcs[size_t(k)]);
        EXPECT_EQ(part->owner, 77u);
        EXPECT_EQ(part->GetTypeFlags(), 0x10020u);
        EXPECT_EQ(part->GetCollisionFlags(), 0xC13FFu);
        EXPECT_EQ(part->GetWorld(), &mWorld);
        EXPECT_EQ(body.listeners[size_t(k)]->manager, &m);
    }
    ART::Agent* agent = Agent(m);
    const int before = ART::TestView::messageCount(Kit(), agent);
    ASSERT_GE(before, 1);
    EXPECT_STREQ(ART::TestView::message(Kit(), agent, before - 1)->name, "relax");
    EXPECT_STREQ(ParamsOf(agent, before - 1).get(0).name, "start");  // first, since the behaviour starts and stops

    ASSERT_TRUE(m.Deactivate(mChores.get()));
    EXPECT_EQ(Sent(agent, before), (std::vector<std::string>{"Stop_All_Behaviours", "Stop_Background_Behaviours"}));
    EXPECT_TRUE(ParamsOf(agent, before + 1).find("StopAddVurorToBodyPart")->b);
    EXPECT_FALSE(m.IsActive());
    EXPECT_EQ(m.body, nullptr);
    EXPECT_FALSE(mChores->IsBehaviorDriving());
    EXPECT_FALSE(m.transformsSet);
    EXPECT_EQ(m.GetPartCount(), 0);
    EXPECT_EQ(m.GetPartEntity(0), nullptr);
    EXPECT_EQ(m.GetEntityForPart(NameCrc("neck[2]")), nullptr);
    EXPECT_FALSE(body.inUse);
    EXPECT_EQ(body.feedback.owner, nullptr);
    EXPECT_EQ(mAsset->bodiesInUse, 0);
    for (int k = 0; k < 9; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Part(body, k)->owner, 0u);
        EXPECT_EQ(Part(body, k)->GetTypeFlags(), 0x10010u);
        EXPECT_EQ(Part(body, k)->GetCollisionFlags(), 0x813FFu);
        EXPECT_EQ(Part(body, k)->GetWorld(), nullptr);
        EXPECT_EQ(body.listeners[size_t(k)]->manager, nullptr);
    }
}

TEST_F(BehaviorManagerTest, AThirdCharacterWaitsForOneOfTwoBodiesAndAGoneManagerGivesItsBodyBack)
{
    BehaviorSklMgr& a = Character();
    BehaviorSklMgr& b = Character();
    BehaviorSklMgr& c = Character();
    const uint32_t dead = NameCrc("PlayDead_Plenk");
    ASSERT_TRUE(a.StartMacroBehavior(dead, nullptr, nullptr, 1, 0x10010, 0x813FF));
    ASSERT_TRUE(b.StartMacroBehavior(dead, nullptr, nullptr, 2, 0x10010, 0x813FF));
    EXPECT_FALSE(c.CanActivate());
    EXPECT_FALSE(c.StartMacroBehavior(dead, nullptr, nullptr, 3, 0x10010, 0x813FF));
    EXPECT_EQ(c.body, nullptr);
    ASSERT_TRUE(a.Deactivate(nullptr));
    EXPECT_TRUE(c.StartMacroBehavior(dead, nullptr, nullptr, 3, 0x10010, 0x813FF));

    // A manager destroyed while it holds a body hands it back first, so that
    // neither its listeners nor the body's feedback keep it.
    BehaviorData::BodyInstance* held = b.body;
    mManagers.erase(mManagers.begin() + 1);
    EXPECT_FALSE(held->inUse);
    EXPECT_EQ(held->feedback.owner, nullptr);
    for (VurizizeCollisionListener* listener : held->listeners)
        EXPECT_EQ(listener->manager, nullptr);
    EXPECT_EQ(mAsset->bodiesInUse, 1);
}

// What the character's receivers hear of a contact on a part of its body.
struct HeardContact : BehaviorFeedback {
    void OnBehaviorEvent(int index, BehaviorParams const& params, BehaviorContact const* contact) override
    {
        codes.push_back(index);
        block.CopyFrom(params);
        hadContact = contact != nullptr;
        if (contact)
            heardContact = *contact;
    }
    std::vector<int> codes;
    Params block;
    bool hadContact = false;
    BehaviorContact heardContact;
};

TEST_F(BehaviorManagerTest, AContactOnAPartReachesTheCharactersReceiversAsEvent13)
{
    BehaviorSklMgr& m = Character();
    HeardContact first, second;
    ASSERT_TRUE(m.AddFeedback(&first));
    ASSERT_TRUE(m.AddFeedback(&second));
    ASSERT_TRUE(m.StartMacroBehavior(NameCrc("PlayDead_Plenk"), nullptr, nullptr, 77, 0x10010, 0x813FF));
    BehaviorData::BodyInstance& body = *m.body;
    MorvekPhysicsEntity_Havok crate(nullptr, nullptr);
    crate.owner = 5;
    MorvekPhysics::CollisionData data;
    data.position[0] = 1.0f, data.position[1] = 2.0f, data.position[2] = 3.0f;
    data.speed = 4.5f;
    data.otherMass = 3.0f;
    data.ownEntity = Part(body, 2);
    data.otherEntity = &crate;
    body.listeners[2]->ContactCallback(data);
    for (HeardContact* heard : {&first, &second}) {
        ASSERT_EQ(heard->codes, std::vector<int>{13});
        EXPECT_TRUE(heard->hadContact);
        uint32_t bone = 0;
        float speed = 0.0f, at[3] = {};
        int32_t other = 0, own = 0;
        EXPECT_TRUE(heard->block.GetParamB(0, bone));
        EXPECT_EQ(bone, NameCrc("lHand[0]"));
        EXPECT_TRUE(heard->block.GetParamA(0, speed));
        EXPECT_FLOAT_EQ(speed, 4.5f);
        EXPECT_TRUE(heard->block.GetVector(0, at));
        EXPECT_FLOAT_EQ(at[1], 2.0f);
        EXPECT_TRUE(heard->block.GetParamC(0, other));
        EXPECT_TRUE(heard->block.GetParamC(1, own));
        EXPECT_EQ(other, 5);
        EXPECT_EQ(own, 77);
        EXPECT_FLOAT_EQ(heard->heardContact.strength, 4.5f);
        EXPECT_FLOAT_EQ(heard->heardContact.value, 3.0f);
        EXPECT_FLOAT_EQ(heard->heardContact.position[2], 3.0f);
        EXPECT_EQ(heard->heardContact.entity, &crate);
    }
    // A free body's contacts reach nobody.
    ASSERT_TRUE(m.Deactivate(nullptr));
    body.listeners[2]->ContactCallback(data);
    EXPECT_EQ(first.codes.size(), 1u);
}

TEST_F(BehaviorManagerTest, HighQualityCollisionHoldsWhileTheBodyIsInTheWorld)
{
    BehaviorSklMgr& m = Character(true);
    ASSERT_TRUE(m.StartMacroBehavior(NameCrc("PlayDead_Plenk"), nullptr, nullptr, 1, 0x10010, 0x813FF));
    BehaviorData::BodyInstance* body = m.body;
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(Part(*body, k)->GetRigidBody()->getQualityType(), HK_COLLIDABLE_QUALITY_BULLET) << k;  // kind 3
    ASSERT_TRUE(m.Deactivate(nullptr));
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(Part(*body, k)->GetRigidBody()->getQualityType(), HK_COLLIDABLE_QUALITY_CRITICAL) << k;  // kind 1
}

TEST_F(BehaviorManagerTest, AClonedPartStandsAloneAndAnEmptyPoolGivesNone)
{
    BehaviorSklMgr& m = Character();
    std::unique_ptr<MorvekPhysicsEntity_Base> copy(m.ClonePartBody(1));
    ASSERT_NE(copy, nullptr);
    auto* clone = static_cast<MorvekPhysicsEntity_Havok*>(copy.get());
    const MorvekPhysicsEntity_Havok* source = Part(*mAsset->bodies.front(), 1);
    EXPECT_NE(clone->GetRigidBody(), source->GetRigidBody());
    EXPECT_EQ(clone->GetTypeFlags(), 0x2u);
    EXPECT_EQ(clone->GetCollisionFlags(), source->GetCollisionFlags() & ~0xC0000u);
    EXPECT_EQ(clone->GetWorld(), nullptr);
    EXPECT_EQ(m.ClonePartBody(9), nullptr);
    copy.reset();
    // Every part's copy is unscaled: each leaf shape keeps the part's own
    // size (sphere radius, box half extents, capsule radius and length) and
    // the body its mass; it is typed 2 and its word loses the pool's 0xC0000.
    auto size = [](const MorvekPhysicsEntity_Havok& e) {
        std::vector<MorvekPhysics::SphereShapeDesc> spheres;
        std::vector<MorvekPhysics::BoxShapeDesc> boxes;
        std::vector<MorvekPhysics::CapsuleShapeDesc> capsules;
        std::vector<float> out;
        e.GetShapeInfoLists(&spheres, &boxes, &capsules, nullptr, nullptr, nullptr, nullptr, nullptr);
        for (const auto& sphere : spheres)
            out.push_back(sphere.radius);
        for (const auto& box : boxes)
            out.insert(out.end(), {box.halfExtents.x, box.halfExtents.y, box.halfExtents.z});
        for (const auto& capsule : capsules) {
            const float d[3] = {capsule.end2.x - capsule.end1.x, capsule.end2.y - capsule.end1.y,
                                capsule.end2.z - capsule.end1.z};
            out.insert(out.end(), {capsule.radius, std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2])});
        }
        return out;
    };
    for (int k = 0; k < 9; ++k) {
        SCOPED_TRACE(::testing::Message() << "part " << k);
        const MorvekPhysicsEntity_Havok* part = Part(*mAsset->bodies.front(), k);
        std::unique_ptr<MorvekPhysicsEntity_Base> owned(m.ClonePartBody(k));
        ASSERT_NE(owned, nullptr);
        auto* each = static_cast<MorvekPhysicsEntity_Havok*>(owned.get());
        const std::vector<float> want = size(*part), got = size(*each);
        ASSERT_FALSE(want.empty());
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(got[i], want[i], 1e-6f) << i;
        EXPECT_NEAR(each->GetRigidBody()->getMass(), part->GetRigidBody()->getMass(), 1e-5f);
        EXPECT_EQ(each->GetTypeFlags(), 0x2u);
        EXPECT_NE(part->GetCollisionFlags() & 0xC0000u, 0u);
        EXPECT_EQ(each->GetCollisionFlags(), part->GetCollisionFlags() & ~0xC0000u);
    }
    Pool(0);
    EXPECT_EQ(m.ClonePartBody(1), nullptr);
}

TEST_F(BehaviorManagerTest, MacroBehavioursBecomeTheKitsMessagesInFileOrder)
{
    Add("Test/Macros.xml", kTestMacros);
    ASSERT_TRUE(BehaviorData::LoadMacroBehaviors(*mAsset, "Test/Macros.xml", false));
    BehaviorSklMgr& m = Character();
    float strength = 0.5f;
    Params block;
    block.SetParamB(0, NameCrc("lArm[0]"));  // a bone no volume follows
    block.SetPointerB(3, &strength);
    const uint32_t seed = VintraMath::GetRandomSeed();
    ASSERT_TRUE(m.StartMacroBehavior(NameCrc("TwoParts"), nullptr, &block, 1, 0x10010, 0x813FF));
    EXPECT_EQ(VintraMath::GetRandomSeed(), seed);  // "1.0 to 1.0" draws nothing
    ART::Agent* agent = Agent(m);
    const int n = ART::TestView::messageCount(Kit(), agent);
    ASSERT_GE(n, 2);
    EXPECT_EQ(Sent(agent, n - 2), (std::vector<std::string>{"relax", "hold pose"}));
    const ART::MessageParams& relax = ParamsOf(agent, n - 2);
    ASSERT_EQ(relax.getCount(), 2);
    EXPECT_STREQ(relax.get(0).name, "start");
    EXPECT_TRUE(relax.get(0).b);
    EXPECT_FLOAT_EQ(relax.get(1).f, 0.4f);
    const ART::MessageParams& hold = ParamsOf(agent, n - 1);
    ASSERT_EQ(hold.getCount(), 3);  // no "start": the behaviour neither starts nor stops
    EXPECT_FLOAT_EQ(hold.get(0).f, 1.0f);
    EXPECT_EQ(hold.get(1).i, -1);
    const uint32_t handle = BehaviorKit::DynamicHandle(3, 2, mAsset->behaviorIndices.at(NameCrc("hold pose")), m.body->agentID);
    EXPECT_EQ(uint32_t(hold.get(2).i), handle);
    EXPECT_TRUE(ART::TestView::isHandleRegistered(Kit(), handle));

    // A stop says "start" false only to what starts and stops.
    ASSERT_TRUE(m.StopMacroBehaviorByName(NameCrc("TwoParts")));
    ASSERT_EQ(Sent(agent, n), (std::vector<std::string>{"relax"}));
    ASSERT_EQ(ParamsOf(agent, n).getCount(), 1);
    EXPECT_FALSE(ParamsOf(agent, n).get(0).b);

    // A blend back while the body runs first ends the background behaviours;
    // a macro behaviour that does not drive the position, started twice and
    // stopped once, still does not.
    const int m0 = ART::TestView::messageCount(Kit(), agent);
    ASSERT_TRUE(m.transformsSet);
    m.StartMacroBehavior(NameCrc("Blend"), nullptr, nullptr, 1, 0, 0);
    EXPECT_EQ(Sent(agent, m0), (std::vector<std::string>{"Stop_Background_Behaviours", "(Range) Blend_To_Animation"}));
    EXPECT_TRUE(ParamsOf(agent, m0).find("StopAddVurorToBodyPart")->b);
    m.StartMacroBehavior(NameCrc("Blend"), nullptr, nullptr, 1, 0, 0);
    ASSERT_TRUE(m.StopMacroBehaviorByName(NameCrc("Blend")));
    EXPECT_FALSE(m.IsDrivingPosition());
    ASSERT_TRUE(m.StopMacroBehaviorByName(NameCrc("Blend")));
    ASSERT_TRUE(m.StopMacroBehaviorByName(NameCrc("Blend")));  // once more than started
    EXPECT_EQ(m.notDrivingPositionCount, 0);
    EXPECT_TRUE(m.IsDrivingPosition());

    const int s0 = ART::TestView::messageCount(Kit(), agent);
    EXPECT_FALSE(m.StartMacroBehavior(NameCrc("NoSuchMacro"), nullptr, nullptr, 1, 0, 0));
    EXPECT_FALSE(m.StopMacroBehaviorByName(NameCrc("NoSuchMacro")));
    EXPECT_EQ(ART::TestView::messageCount(Kit(), agent), s0);
    m.StopAllBehaviours();
    EXPECT_EQ(Sent(agent, s0), (std::vector<std::string>{"Stop_All_Behaviours", "Stop_Background_Behaviours"}));
    EXPECT_FALSE(ParamsOf(agent, s0 + 1).find("StopAddVurorToBodyPart")->b);
}

// Each parameter of a message: the caller's entry of its override's bank
// when present, else a draw of its range (one step of the engine's seed per
// draw) or the file's value.
TEST_F(BehaviorManagerTest, OverridesAndRangeDrawsFillEachParameter)
{
    Add("Test/Kinds.xml", R"(<MacroBehaviors><MacroBehavior name="Kinds"><VurizizeBehavior Name="relax" StartStop="false">
      <Parameter name="drawnInt" type="int" value="2 to 6"/>
      <Parameter name="drawnFloat" type="float" value="0.5 to 2"/>
      <Parameter name="drawnBool" type="bool" value="false to true"/>
      <Parameter name="int" type="int" value="4" override="Int_1"/>
      <Parameter name="float" type="float" value="0.25" override="Float_2"/>
      <Parameter name="y" type="float" value="0" override="VectorY_3"/>
      <Parameter name="bool" type="bool" value="true" override="Bool_4"/>
      <Parameter name="text" type="char" value="file" override="Char_1"/>
      <Parameter name="byName" type="int" value="7" override="BodyPart_5"/>
      <Parameter name="byBone" type="int" value="7" override="BodyPart_6"/>
      <Parameter name="entity" type="int" value="7" override="PhysicsEntity_7"/>
      <Parameter name="noEntity" type="int" value="7" override="PhysicsEntity_8"/>
      <Parameter name="absent" type="int" value="9" override="Int_9"/>
      <Parameter name="wrongKind" type="float" value="1.5" override="Int_1"/>
      <Parameter name="noText" type="char"/>
    </VurizizeBehavior></MacroBehavior></MacroBehaviors>)");
    ASSERT_TRUE(BehaviorData::LoadMacroBehaviors(*mAsset, "Test/Kinds.xml", false));
    // Volume 3 renamed after volume 1's bone: a name is looked for among the
    // volumes' names before their bones.
    mAsset->volumeNames[1] = "Neck";
    mAsset->volumeNames[3] = "neck[2]";
    BehaviorSklMgr& m = Character();
    MorvekPhysicsEntity_Havok wall(nullptr, nullptr);
    Params block;
    block.SetParamC(1, -12);
    block.SetParamA(2, 3.5f);
    block.SetVector(3, 1.0f, 2.0f, 3.0f);
    block.SetFlagParam(4, false);
    block.SetName(1, "caller");
    block.SetParamB(5, NameCrc("neck[2]"));
    block.SetParamB(6, NameCrc("lFoot[0]"));
    block.SetPointerC(7, &wall);
    block.SetPointerC(8, nullptr);

    VintraMath::SetRandomSeed(12345);
    const float r0 = VintraMath::RandomFloat(), r1 = VintraMath::RandomFloat(), r2 = VintraMath::RandomFloat();
    const uint32_t afterThree = VintraMath::GetRandomSeed();
    VintraMath::SetRandomSeed(12345);
    ASSERT_TRUE(m.StartMacroBehavior(NameCrc("Kinds"), nullptr, &block, 1, 0x10010, 0x813FF));
    EXPECT_EQ(VintraMath::GetRandomSeed(), afterThree);  // three draws, one step each

    ART::Agent* agent = Agent(m);
    const ART::MessageParams& p = ParamsOf(agent, ART::TestView::messageCount(Kit(), agent) - 1);
    ASSERT_EQ(p.getCount(), 15);
    EXPECT_EQ(p.find("drawnInt")->i, 2 + int32_t(r0 * 5.0f - 0.000001f));
    EXPECT_FLOAT_EQ(p.find("drawnFloat")->f, 1.5f * r1 + 0.5f);
    EXPECT_EQ(p.find("drawnBool")->b, int32_t(r2 * 2.0f - 0.000001f) != 0);
    EXPECT_EQ(p.find("int")->i, -12);
    EXPECT_FLOAT_EQ(p.find("float")->f, 3.5f);
    EXPECT_FLOAT_EQ(p.find("y")->f, 2.0f);
    EXPECT_FALSE(p.find("bool")->b);
    EXPECT_STREQ(p.find("text")->s, "caller");
    EXPECT_EQ(p.find("byName")->i, 3);
    EXPECT_EQ(p.find("byBone")->i, 4);
    const uint32_t handle =
        BehaviorKit::DynamicHandle(7, 3, mAsset->behaviorIndices.at(NameCrc("relax")), m.body->agentID);
    EXPECT_EQ(uint32_t(p.find("entity")->i), handle);
    EXPECT_TRUE(ART::TestView::isHandleRegistered(Kit(), handle));
    EXPECT_EQ(p.find("noEntity")->i, -1);
    EXPECT_EQ(p.find("absent")->i, 9);
    EXPECT_FLOAT_EQ(p.find("wrongKind")->f, 1.5f);  // an override of another bank's kind is ignored
    EXPECT_STREQ(p.find("noText")->s, "");
    EXPECT_EQ(handle & 0xFF000000u, 0u);
}

// An asset's kit behaviour names get indices up to 255, one byte of a
// handle; the names after that get none, and a dynamic entry of theirs
// sends -1 rather than a handle that would run into the agent's bits.
TEST_F(BehaviorManagerTest, BehavioursPastThe255thIndexSendNoHandles)
{
    mAsset->behaviorIndices.clear();  // "relax" is then first seen after the crowd
    std::string crowd = "<MacroBehaviors><MacroBehavior name=\"Crowd\">";
    for (int i = 0; i < 300; ++i)
        crowd += "<VurizizeBehavior Name=\"crowd " + std::to_string(i) + "\"/>";
    crowd += "</MacroBehavior><MacroBehavior name=\"Late\"><VurizizeBehavior Name=\"relax\" StartStop=\"false\">"
             "<Parameter name=\"entity\" type=\"int\" value=\"7\" override=\"PhysicsEntity_0\"/>"
             "<Parameter name=\"part\" type=\"int\" value=\"7\" override=\"BodyPart_0\"/>"
             "</VurizizeBehavior></MacroBehavior></MacroBehaviors>";
    Add("Test/Crowd.xml", crowd);
    ASSERT_TRUE(BehaviorData::LoadMacroBehaviors(*mAsset, "Test/Crowd.xml", false));
    EXPECT_EQ(mAsset->behaviorIndices.size(), 255u);
    EXPECT_EQ(mAsset->behaviorIndices.at(NameCrc("crowd 254")), 255);
    EXPECT_EQ(mAsset->behaviorIndices.count(NameCrc("crowd 255")), 0u);
    EXPECT_EQ(mAsset->behaviorIndices.count(NameCrc("relax")), 0u);

    BehaviorSklMgr& m = Character();
    MorvekPhysicsEntity_Havok wall(nullptr, nullptr);
    Params block;
    block.SetPointerC(0, &wall);
    block.SetParamB(0, mAsset->volumeBoneCrcs[2]);
    ASSERT_TRUE(m.StartMacroBehavior(NameCrc("Late"), nullptr, &block, 1, 0x10010, 0x813FF));
    ART::Agent* agent = Agent(m);
    const int last = ART::TestView::messageCount(Kit(), agent) - 1;
    EXPECT_STREQ(ART::TestView::message(Kit(), agent, last)->name, "relax");
    EXPECT_EQ(ParamsOf(agent, last).find("entity")->i, -1);
    EXPECT_EQ(ParamsOf(agent, last).find("part")->i, 2);  // a body part needs no handle
}

TEST_F(BehaviorManagerTest, CapturesAlternateAndTheKitsPoseComesBackInModelSpace)
{
    BehaviorSklMgr& m = Character();
    ASSERT_TRUE(m.CaptureIncomingTransforms(mChores.get(), World(5, 0, 0)));
    EXPECT_EQ(m.newestBuffer, 1);
    EXPECT_FALSE(m.captureFailed);
    EXPECT_NEAR(m.poseBufferA[0].m[3][0], 5.0f, 1e-5f);   // the spine, placed by the world matrix
    EXPECT_NEAR(m.poseBufferA[0].m[3][1], 1.19f, 1e-5f);
    ASSERT_TRUE(m.CaptureIncomingTransforms(mChores.get(), World(5.1f, 0, 0)));
    EXPECT_EQ(m.newestBuffer, 2);
    EXPECT_NEAR(m.poseBufferB[0].m[3][0], 5.1f, 1e-5f);

    // The body starts moving as the two captures did, 0.1 over the kit's frame time.
    ASSERT_TRUE(m.StartMacroBehavior(NameCrc("PlayDead_Plenk"), mChores.get(), nullptr, 1, 0x10010, 0x813FF));
    const hkpRigidBody* spine = Part(*m.body, 0)->GetRigidBody();
    EXPECT_GT(spine->getLinearVelocity()(0), 0.5f);
    EXPECT_TRUE(m.transformsSet);
    EXPECT_FALSE(m.outputReady);

    // While a behaviour that does not follow the animation drives, nothing is captured.
    EXPECT_FALSE(m.CaptureIncomingTransforms(mChores.get(), World(5.2f, 0, 0)));
    EXPECT_TRUE(m.captureFailed);
    EXPECT_EQ(m.newestBuffer, 1);

    EXPECT_FALSE(m.ApplyKitPose(mChores.get(), World(5, 0, 0)));  // nothing output yet
    BehaviorData::Step(1.0f / 30.0f);
    ASSERT_TRUE(m.outputReady);
    ASSERT_TRUE(m.ApplyKitPose(mChores.get(), World(5, 0, 0)));
    ART::Matrix44 kit[9];
    Kit().getComponentTransforms(Agent(m), kit, 9);
    for (int k = 0; k < 9; ++k) {
        VintraMath::Mat44 model;
        Controller().GetBoneModelSpaceMatrix(m.partBoneIndices[size_t(k)], model);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(model.m[3][c], kit[k].m[3][c] - (c == 0 ? 5.0f : 0.0f), 1e-4f) << k << " " << c;
    }
    // The arm bone the kit does not simulate follows the spine at its bind offset.
    VintraMath::Mat44 spineModel, arm;
    Controller().GetBoneModelSpaceMatrix(1, spineModel);
    Controller().GetBoneModelSpaceMatrix(3, arm);
    float expected[3];
    for (int c = 0; c < 3; ++c)
        expected[c] = spineModel.m[3][c] + kOffsets[3][0] * spineModel.m[0][c] + kOffsets[3][1] * spineModel.m[1][c];
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(arm.m[3][c], expected[c], 1e-4f) << c;
}

// The arm bone the kit does not simulate, posed by each joint expression
// from the kit's spine and neck: the animation holds the neck 0.1 lower than
// the kit does and bends the arm's animated place, so every expression puts
// the arm somewhere else.
TEST_F(BehaviorManagerTest, JointExpressionsPoseTheBonesTheKitDoesNotSimulate)
{
    using E = BehaviorSklMgr;
    const int kArm = 3, kNeckBone = 2, kSpineBone = 1;
    VintraMath::TQPair* local = Controller().GetLocal();
    const VintraMath::Vec4 animatedArm(0.3f, 0.2f, 0.1f, 0.0f);
    struct Case {
        const char* name;
        int32_t type;
        int16_t boneA;
        float pull;  // how much of the neck's pull from its animated place the arm takes
        bool animated;
    };
    const Case cases[] = {
        {"None", E::kExprNone, -1, 0.0f, false},
        {"UseAnimation", E::kExprUseAnimation, -1, 0.0f, true},
        {"CopyTranslate", E::kExprCopyTranslate, kNeckBone, 1.0f, false},
        {"CopyTranslate33", E::kExprCopyTranslate33, kNeckBone, 0.33f, false},
        {"TwistTweak", E::kExprTwistTweak, kNeckBone, 0.0f, false},
        {"CopyTranslate without its bone", E::kExprCopyTranslate, -1, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mManagers.clear();  // each case on a body of its own
        mChores->SetBehaviorDriving(false);
        BehaviorSklMgr& m = Character();
        ASSERT_TRUE(m.CaptureIncomingTransforms(mChores.get(), World(0, 0, 0)));
        ASSERT_TRUE(m.StartMacroBehavior(NameCrc("PlayDead_Plenk"), mChores.get(), nullptr, 1, 0x10010, 0x813FF));
        m.jointExpressions[kArm] = {c.type, c.boneA, -1};
        local[kArm].t = animatedArm;
        local[kNeckBone].t = VintraMath::Vec4(0.0f, 0.36f, 0.0f, 0.0f);
        BehaviorData::Step(1.0f / 30.0f);
        ASSERT_TRUE(m.ApplyKitPose(mChores.get(), World(0, 0, 0)));

        VintraMath::Mat44 spine, neck, arm;
        Controller().GetBoneModelSpaceMatrix(kSpineBone, spine);
        Controller().GetBoneModelSpaceMatrix(kNeckBone, neck);
        Controller().GetBoneModelSpaceMatrix(kArm, arm);
        // The neck's place in the spine's frame, less its animated place.
        float pull[3];
        for (int r = 0; r < 3; ++r) {
            float along = 0.0f;
            for (int k = 0; k < 3; ++k)
                along += (neck.m[3][k] - spine.m[3][k]) * spine.m[r][k];
            pull[r] = along - (r == 1 ? 0.36f : 0.0f);
        }
        EXPECT_NEAR(pull[1], 0.1f, 0.02f);  // the kit holds the neck where the rig has it
        const float own[3] = {c.animated ? animatedArm.x : kOffsets[kArm][0], c.animated ? animatedArm.y : kOffsets[kArm][1],
                              c.animated ? animatedArm.z : kOffsets[kArm][2]};
        for (int k = 0; k < 3; ++k) {
            float expected = spine.m[3][k];
            for (int r = 0; r < 3; ++r)
                expected += (own[r] + c.pull * pull[r]) * spine.m[r][k];
            EXPECT_NEAR(arm.m[3][k], expected, 1e-4f) << k;
        }
        // Its rotation follows the spine's.
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(arm.m[r][k], spine.m[r][k], 1e-4f) << r << k;
        local[kArm] = mBind[kArm];
        local[kNeckBone] = mBind[kNeckBone];
    }
}

TEST_F(BehaviorManagerTest, AMultiplierOfZeroStartsTheBodyStill)
{
    BehaviorSklMgr& m = Character();
    ASSERT_TRUE(m.CaptureIncomingTransforms(mChores.get(), World(5, 0, 0)));
    ASSERT_TRUE(m.CaptureIncomingTransforms(mChores.get(), World(5.1f, 0, 0)));
    Params still;
    still.SetScale(0.0f);
    ASSERT_TRUE(m.StartMacroBehavior(NameCrc("PlayDead_Plenk"), mChores.get(), &still, 1, 0x10010, 0x813FF));
    const hkpRigidBody* spine = Part(*m.body, 0)->GetRigidBody();
    EXPECT_NEAR(spine->getLinearVelocity()(0), 0.0f, 1e-5f);
}


// The body's links, built from its joints at the first insertion, and the
// deformation watch over them: the spine is the root, the chest and the
// thighs hang from it, the head and arms from the chest, the shins from the
// thighs; a limb stretched past its rest distance on two frames is tested by a
// ray along the link and, caught on the world, loses its collisions for a
// second.
class BehaviorDeformationTest : public BehaviorManagerTest {
protected:
    static constexpr int kSpine = 0, kNeck = 1, kLeftHand = 2, kChest = 6, kLeftHandBone = 4, kChestBone = 8;
    static constexpr float kStep = 0.25f;

    void SetUp() override
    {
        BehaviorManagerTest::SetUp();
        // The links' rest distances as the parts stand, not the demo's tuning.
        if (mAsset)
            mAsset->deformationOverrides.clear();
    }
    BehaviorSklMgr& Started()
    {
        BehaviorSklMgr& m = Character();
        EXPECT_TRUE(m.CaptureIncomingTransforms(mChores.get(), World(0, 0, 0)));
        EXPECT_TRUE(m.StartMacroBehavior(NameCrc("PlayDead_Plenk"), mChores.get(), nullptr, 77, 0x10010, 0x813FF));
        return m;
    }
    // The left hand's bone put where the chest's is, moved by (dx, dy).
    void MoveLeftHand(float dx, float dy)
    {
        VintraMath::Mat44 chest;
        Controller().GetBoneModelSpaceMatrix(kChestBone, chest);
        chest.m[3][0] += dx, chest.m[3][1] += dy;
        Controller().SetBoneFromMatrix(kLeftHandBone, chest);
    }
    // The left hand's link to the chest (the pair's lower part holds the
    // distance the watch measures it by).
    int LeftHandLink() const
    {
        for (int k = 0; k < BehaviorData::AssetInfo::kMaxLinks; ++k)
            if (mAsset->volumeLinks[kLeftHand].linkTarget[k] == kChest)
                return k;
        return -1;
    }
    void Frame(BehaviorSklMgr& m) { m.HandleBodyDeformation(kStep, &Controller(), World(0, 0, 0)); }
    // A fixed box of the world at (x, y, 0).
    void Wall(float x, float y)
    {
        hkpRigidBodyCinfo info;
        auto* shape = new hkpBoxShape(hkVector4(0.05f, 0.5f, 0.5f), 0.0f);
        info.m_shape = shape;
        info.m_position = hkVector4(x, y, 0.0f);
        info.m_motionType = hkpMotion::MOTION_FIXED;
        auto* body = new hkpRigidBody(info);
        shape->removeReference();
        mWall = std::make_unique<MorvekPhysicsEntity_Havok>(nullptr, body);
        mWall->SetTypeFlags(0x1);
        ASSERT_TRUE(mWorld.AddEntity(mWall.get()));
        CollisionSystem::SetWorld(&mWorld);
    }
    void TearDown() override
    {
        CollisionSystem::SetWorld(nullptr);
        mManagers.clear();
        if (mWall)
            mWorld.RemoveEntity(mWall.get());
        mWall.reset();
        BehaviorManagerTest::TearDown();
    }

    std::unique_ptr<MorvekPhysicsEntity_Havok> mWall;
};

TEST_F(BehaviorDeformationTest, TheLinksFollowTheJointsWithRestDistancesAndDepthsFromTheRoot)
{
    // An override for the chest and the left hand replaces their distance now
    // (listed with the pair the other way round).
    mAsset->deformationOverrides.push_back({kLeftHand, kChest, 0.5f});
    ASSERT_FALSE(mAsset->linksBuilt);
    Started();
    ASSERT_TRUE(mAsset->linksBuilt);
    const auto& links = mAsset->volumeLinks;
    // Where the animation put the parts: the spine at (0, 1.19), the chest
    // 0.2 above it, the neck at 1.65, the hands at (±0.27, 1.14), the upper
    // legs at (±0.115, 0.91) and the feet 0.45 below them.
    const float hand = std::hypot(0.27f, 0.25f), thigh = std::hypot(0.115f, 0.28f);
    struct Case {
        int part, depth;
        std::vector<int32_t> linked;  // in the joints' order
        std::vector<float> rest;
    };
    const Case cases[] = {
        {kSpine, 0, {6, 7, 8}, {0.2f, thigh, thigh}},
        {kChest, 1, {1, 2, 3, 0}, {0.26f, 0.5f, hand, 0.2f}},
        {kNeck, 2, {6}, {0.26f}},
        {kLeftHand, 2, {6}, {0.5f}},
        {3, 2, {6}, {hand}},
        {7, 1, {4, 0}, {0.45f, thigh}},
        {8, 1, {5, 0}, {0.45f, thigh}},
        {4, 2, {7}, {0.45f}},
        {5, 2, {8}, {0.45f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(mAsset->volumeNames[size_t(c.part)]);
        const auto& link = links[size_t(c.part)];
        EXPECT_EQ(link.depth, c.depth);
        std::vector<int32_t> linked(c.linked.size() + 1, -1);
        std::copy(link.linkTarget, link.linkTarget + linked.size(), linked.begin());
        std::vector<int32_t> expected = c.linked;
        expected.push_back(-1);
        EXPECT_EQ(linked, expected);
        for (size_t k = 0; k < c.rest.size(); ++k)
            EXPECT_NEAR(link.restDistance[k], c.rest[k], 1e-4f) << k;
    }
    // A second body of the type keeps the graph built once.
    mAsset->volumeLinks[kNeck].restDistance[0] = 9.0f;
    BehaviorSklMgr& other = Character();
    ASSERT_TRUE(other.StartMacroBehavior(NameCrc("PlayDead_Plenk"), nullptr, nullptr, 78, 0x10010, 0x813FF));
    EXPECT_EQ(mAsset->volumeLinks[kNeck].restDistance[0], 9.0f);
}

TEST_F(BehaviorDeformationTest, AStretchAboveTheSlackCountsAndTheLargestRunsTheOverstretchTime)
{
    BehaviorSklMgr& m = Started();
    const int k = LeftHandLink();
    ASSERT_GE(k, 0);
    // With a rest distance of 0, a hand 0.05 from the chest is stretched by exactly 0.05.
    mAsset->volumeLinks[kLeftHand].restDistance[k] = 0.0f;
    MoveLeftHand(0.05f, 0.0f);
    Frame(m);
    EXPECT_EQ(m.overstretchFrames, 0u);
    EXPECT_EQ(m.maxStretch, 0.0f);
    EXPECT_EQ(m.averageStretch, 0.0f);

    struct Case {
        float dx;
        uint32_t frames;
        float maxStretch;
        float overstretchTime;
    };
    const Case cases[] = {
        {0.06f, 1, 0.06f, 0.0f},             // counted, below the overstretch
        {0.25f, 2, 0.25f, kStep},            // 0.25 runs the time
        {0.4f, 3, 0.4f, 2 * kStep},
        {0.1f, 4, 0.1f, 0.0f},               // below it again: the time starts over
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        MoveLeftHand(c.dx, 0.0f);
        const float previous = m.maxStretch;
        Frame(m);
        EXPECT_EQ(m.overstretchFrames, c.frames);
        EXPECT_NEAR(m.maxStretch, c.maxStretch, 1e-5f);
        EXPECT_NEAR(m.averageStretch, c.maxStretch, 1e-5f);  // the only link stretched
        EXPECT_EQ(m.previousMaxStretch, previous);
        EXPECT_NEAR(m.GetOverstretchTime(), c.overstretchTime, 1e-6f);
        EXPECT_FALSE(m.deformed);  // nothing in the way of any cast
    }
    // Switched off, or without a body, the watch only moves its statistics on.
    m.SetDeformationEnabled(false);
    Frame(m);
    EXPECT_EQ(m.overstretchFrames, 4u);
    EXPECT_EQ(m.maxStretch, 0.0f);
    EXPECT_NEAR(m.previousMaxStretch, 0.1f, 1e-5f);
}

TEST_F(BehaviorDeformationTest, ALimbCaughtOnTheWorldLosesItsCollisionsForASecond)
{
    BehaviorSklMgr& m = Started();
    BehaviorData::BodyInstance& body = *m.body;
    // The hand pulled 0.8 out to the side through a wall at x = 0.5; the
    // body's own parts, which carry the character's Ren, are no obstacle.
    ASSERT_NO_FATAL_FAILURE(Wall(0.5f, 1.39f));
    MoveLeftHand(0.8f, 0.0f);
    Frame(m);  // the first overstretched frame casts nothing
    EXPECT_EQ(m.overstretchFrames, 1u);
    EXPECT_FALSE(m.deformed);
    EXPECT_TRUE(m.IsPartIntact(kLeftHand));
    Frame(m);
    ASSERT_TRUE(m.deformed);
    EXPECT_FALSE(m.IsPartIntact(kLeftHand));  // the deeper of the chest and the hand
    EXPECT_EQ(Part(body, kLeftHand)->GetCollisionFlags(), 0u);
    for (int part : {kSpine, kNeck, 3, 4, 5, kChest, 7, 8}) {
        EXPECT_TRUE(m.IsPartIntact(part)) << part;
        EXPECT_EQ(Part(body, part)->GetCollisionFlags(), 0x813FFu) << part;
    }
    // It stays so for a whole second, then regains the world's collisions.
    for (int f = 0; f < 3; ++f) {
        Frame(m);
        EXPECT_TRUE(m.deformed) << f;
    }
    Frame(m);
    EXPECT_FALSE(m.deformed);
    EXPECT_TRUE(m.IsPartIntact(kLeftHand));
    EXPECT_EQ(Part(body, kLeftHand)->GetCollisionFlags(), 0x13FFu);
    EXPECT_EQ(m.overstretchFrames, 1u);  // counted again from the recovery: the next frame casts nothing
    EXPECT_FALSE(m.deformed);

    // A caught part takes the parts linked deeper than it along (the chest
    // made deeper than the neck here, the left hand deeper still, the right
    // hand not).
    mAsset->volumeLinks[kChest].depth = 1;
    mAsset->volumeLinks[kNeck].depth = 0;
    mAsset->volumeLinks[kLeftHand].depth = 2;
    mAsset->volumeLinks[3].depth = 1;
    MoveLeftHand(0.0f, 0.0f);  // no longer stretched
    VintraMath::Mat44 neck;
    Controller().GetBoneModelSpaceMatrix(2, neck);
    neck.m[3][0] += 0.8f;       // the neck pulled through the wall
    Controller().SetBoneFromMatrix(2, neck);
    Frame(m);
    ASSERT_TRUE(m.deformed);
    EXPECT_FALSE(m.IsPartIntact(kChest));
    EXPECT_FALSE(m.IsPartIntact(kLeftHand));
    EXPECT_TRUE(m.IsPartIntact(kNeck));
    EXPECT_TRUE(m.IsPartIntact(3));
    EXPECT_TRUE(m.IsPartIntact(kSpine));

    // Giving the body back clears the marks and the watch.
    ASSERT_TRUE(m.Deactivate(mChores.get()));
    EXPECT_EQ(m.overstretchFrames, 0u);
    EXPECT_FALSE(m.deformed);
    for (int part = 0; part < 9; ++part)
        EXPECT_EQ(body.partDeformed[size_t(part)], 0) << part;
}

// A death's push on the demo's body: the force the death names, on the part
// it names, for the time it names, beside the death's own fall, whose limp
// damping it leaves as it was. The push is in units of 40.44 N, so the
// death's 1.6 (the 64 of the body's mass and one over 40.44) along z gives
// the body 1.6 × 40.44 × 0.15 = 9.7 N·s, however the frames fall: 0.15 m/s
// for its 63 kg, where in plain newtons it had 0.24 N·s.
TEST_F(BehaviorManagerTest, TheDemosPushForcesThePartItNamesForItsTimeBesideTheFall)
{
    BehaviorSklMgr& m = Character();
    ASSERT_TRUE(m.StartMacroBehavior(NameCrc("Death_Front_C"), mChores.get(), nullptr, 1, 0x10010, 0x813FF));
    const ART::Agent* agent = Agent(m);
    const float damping = ART::TestView::behaviourFloat(Kit(), agent, "relax", "damping");
    ASSERT_FALSE(std::isnan(damping));
    ASSERT_TRUE(StartPush(m, 0.0f, 1.6f, "Spine[3]"));
    EXPECT_TRUE(ART::TestView::isRunning(Kit(), agent, "force"));
    EXPECT_EQ(ART::TestView::behaviourFloat(Kit(), agent, "relax", "damping"), damping) << "the fall goes on as it was";
    const int chest = PartOfBone(m, "Spine[3]");
    ASSERT_GE(chest, 0);
    const auto momentum = [&](int only) {
        float sum = 0.0f;
        for (int k = 0; k < m.GetPartCount(); ++k)
            if (only < 0 || k == only) {
                const hkpRigidBody* part = Part(*m.body, k)->GetRigidBody();
                sum += part->getMass() * part->getLinearVelocity()(2);
            }
        return sum;
    };
    const float before = momentum(-1);
    BehaviorData::PreStep(0.1f);
    constexpr float kUnit = 40.44f;
    EXPECT_NEAR(momentum(chest), 1.6f * kUnit * 0.1f, 0.01f) << "the first tenth of a second on the chest";
    BehaviorData::Step(0.1f);
    for (int f = 0; f < 4; ++f) {
        BehaviorData::PreStep(0.1f);
        BehaviorData::Step(0.1f);
    }
    EXPECT_NEAR(momentum(-1) - before, 1.6f * kUnit * 0.15f, 0.05f) << "1.6 units for 0.15 s, and no more";
    ASSERT_TRUE(m.Deactivate(mChores.get()));
}

// The powers that throw a body by its pelvis name the part "Pelvis", which
// the demo's body knows as its lower spine's second name: the push forces
// that part (a name no volume had pushed nothing).
TEST_F(BehaviorManagerTest, APushNamingTheBodysPelvisForcesItsLowerSpine)
{
    BehaviorSklMgr& m = Character();
    ASSERT_TRUE(m.StartMacroBehavior(NameCrc("Death_Front_C"), mChores.get(), nullptr, 1, 0x10010, 0x813FF));
    ASSERT_TRUE(StartPush(m, 1.6f, 0.0f, "Pelvis"));
    const int pelvis = PartOfBone(m, "Spine[0]");
    ASSERT_GE(pelvis, 0);
    const hkpRigidBody* part = Part(*m.body, pelvis)->GetRigidBody();
    const float before = part->getMass() * part->getLinearVelocity()(1);
    BehaviorData::PreStep(0.1f);
    EXPECT_NEAR(part->getMass() * part->getLinearVelocity()(1) - before, 1.6f * 40.44f * 0.1f, 0.05f)
        << "the first tenth of a second's push on the lower spine";
    BehaviorData::Step(0.1f);
    ASSERT_TRUE(m.Deactivate(mChores.get()));
}

// The demo's own figure, standing on the floor in its model's bind pose, as
// the death takes its body: every part starts where the animation has its
// bone, all of it above the floor, the feet on it, the trunk's part low
// enough for the death's upright test, and the body starts still (both
// captures are of one pose).
TEST_F(BehaviorManagerTest, TheDemoFiguresBodyStartsAtItsBonesWithNoPartInTheFloor)
{
    std::ifstream file(std::string(QO_DEMO_DIR) + "/Shared/Models/character.gto", std::ios::binary);
    ASSERT_TRUE(file);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    std::unique_ptr<Morvek::Model, void (*)(Morvek::Model*)> model(
        Morvek::LoadModelMemory(bytes.data(), int(bytes.size()), "Shared/Models/character.gto"), Morvek::DeleteModel);
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->skeleton, nullptr);
    const Morvek::Skeleton& bones = *model->skeleton;
    std::vector<VintraMath::TQPair> bind(size_t(bones.boneCount));
    for (int b = 0; b < bones.boneCount; ++b)
        bind[size_t(b)].FromMatrix(bones.basePose[b]);
    Skeleton skeleton(bones.boneParents, bones.boneCrcs, bind.data(), bones.boneCount, nullptr, nullptr, nullptr,
                            nullptr, 0, nullptr);
    ASSERT_TRUE(skeleton.IsValid());
    Morvek::ChoreManager chores(0, "");
    chores.SetSkeleton(&skeleton, nullptr);
    chores.GetController().ComputeModelSpace();

    mManagers.push_back(std::make_unique<BehaviorSklMgr>());
    BehaviorSklMgr& m = *mManagers.back();
    ASSERT_TRUE(m.Init(NameCrc("MaleAverage"), nullptr, &chores.GetController(), nullptr, false));
    const ART::Matrix44 world = World(1, 0, 2);
    ASSERT_TRUE(m.CaptureIncomingTransforms(&chores, world));
    ASSERT_TRUE(m.CaptureIncomingTransforms(&chores, world));
    ASSERT_TRUE(m.StartMacroBehavior(NameCrc("Death_Front_C"), &chores, nullptr, 1, 0x10020, 0xC13FF));
    ASSERT_EQ(m.GetPartCount(), 9) << "trunk and chest, head, arms, thighs and shins";
    const ART::Agent* agent = Agent(m);
    float lowest = 1e9f, trunk = 1e9f;
    for (int k = 0; k < m.GetPartCount(); ++k) {
        SCOPED_TRACE(mAsset->volumeNames[size_t(k)]);
        if (mAsset->volumeNames[size_t(k)] == "Spine[0]")
            trunk = Part(*m.body, k)->GetRigidBody()->getPosition()(1) - world.m[3][1];
        const int bone = m.partBoneIndices[size_t(k)];
        ASSERT_GE(bone, 0);
        VintraMath::Mat44 at;
        chores.GetController().GetBoneModelSpaceMatrix(bone, at);
        const hkpRigidBody* part = Part(*m.body, k)->GetRigidBody();
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(part->getPosition()(axis), at.m[3][axis] + world.m[3][axis], 1e-4f) << "at its bone, axis " << axis;
        EXPECT_LT(part->getLinearVelocity().length3(), 1e-4f);
        float low = 0, high = 0, radius = 0;
        ASSERT_TRUE(ART::TestView::partCoreHeights(Kit(), agent, k, low, high, radius));
        EXPECT_GE(low - radius, -1e-3f) << "in the floor";
        lowest = std::min(lowest, low - radius);
    }
    EXPECT_NEAR(lowest, 0.0f, 0.01f) << "the feet stand on the floor";
    // A death asks whether the body stands by a ray a metre down from the
    // trunk's part: standing, it reaches the floor, with room to spare for
    // a bend of the knees as the blow lands.
    EXPECT_LT(trunk, 0.95f) << "the trunk's part within a metre of the floor";
    ASSERT_TRUE(m.Deactivate(&chores));
    mManagers.clear();
}

} // namespace
