// Reacting characters that go away while their reaction runs. An entity is
// destroyed component by component: its animation component (and with it
// the body the behaviours drive), its character and event components, and
// only then its move set, whose reaction micro state runs the exit from its
// destructor; every reaction's exit must take that order. A micro state
// deleted with its owner alive still stops what reads its scratch record.
#include "game/reactions/tests/ReactionChoreFixture.h"

#include "game/ai/AIManager.h"
#include "game/components/SocialManager.h"
#include "game/locomotion/MicroState.h"
#include "game/locomotion/AnimationMoveSetBody.h"
#include "game/locomotion/MoveSetBody.h"
#include "game/powers/VurorGripManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace ReactionChoreTests {
namespace {

class ReactionLifetimeTest : public ReactionChoreFixture {
protected:
    void SetUp() override
    {
        ReactionChoreFixture::SetUp();
        Morvek::gpAIManager = new Morvek::AIManager;
        Morvek::gpSocialManager = new Morvek::SocialManager;
        Morvek::gpVurorGripManager = new Morvek::VurorGripManager;
        for (int i = 0; i < Morvek::kReactionTypeCount; ++i)
            mSavedFunctions[i] = Morvek::GetReactionTypeTable()[i].mFunction;
        mSavedBodyServices = Morvek::GetMoveSetBodyServices();
        mPreviousBody = Morvek::SetMoveSetBody(&Morvek::AnimationMoveSetBody::Instance());
        Morvek::InstallReactionFunctions();
        mFloor = mWorld.Box(mWorld.Entity("floor", Vec4()), Vec4(0, -0.5f, 0), Vec4(20, 0.5f, 20));
    }
    void TearDown() override
    {
        Morvek::SetMoveSetBody(mPreviousBody);
        Morvek::GetMoveSetBodyServices() = mSavedBodyServices;
        for (int i = 0; i < Morvek::kReactionTypeCount; ++i)
            Morvek::SetReactionFunction(i, mSavedFunctions[i]);
        delete Morvek::gpVurorGripManager;
        Morvek::gpVurorGripManager = nullptr;
        delete Morvek::gpSocialManager;
        Morvek::gpSocialManager = nullptr;
        Morvek::gpAIManager->DestroyAll();
        delete Morvek::gpAIManager;
        Morvek::gpAIManager = nullptr;
        ReactionChoreFixture::TearDown();
    }
    // A standing character with the parts the reactions read, its body driven.
    Morvek::AnimationComp* Reactor(const char* name, float x)
    {
        Morvek::AnimationComp* anim = Character(name, Vec4(x, 0, 0));
        const struct {
            const char* bone;
            float dx, y;
        } parts[] = {{"Hips[0]", 0, 0.95f},      {"Spine[0]", 0, 1.0f},     {"spine[1]", 0, 1.1f},
                     {"Spine[2]", 0, 1.2f},      {"spine[3]", 0, 1.3f},     {"Neck[0]", 0, 1.5f},
                     {"neck[2]", 0, 1.6f},       {"rHand[0]", -0.4f, 1.4f}, {"lHand[0]", 0.4f, 1.4f},
                     {"rFoot[0]", -0.15f, 0.1f}, {"lFoot[0]", 0.15f, 0.1f}};
        for (const auto& p : parts)
            AddPart(anim, p.bone, Vec4(x + p.dx, p.y, 0));
        Morvek::gpSocialManager->CreateSocialComp(anim->owner, 0, 0, nullptr);
        return anim;
    }
    // The entity's components in the order the engine drops them, short of the move set.
    void DestroyComponentsOf(Morvek::AnimationComp* anim)
    {
        const Morvek::RenID owner = anim->owner;
        mComps.erase(std::remove(mComps.begin(), mComps.end(), anim), mComps.end());
        // The component deletes its behaviour character, which gives its body
        // back to the kit: what ran on the body is gone with it.
        BehaviorSklMgr* body = BehaviorSklMgr::Of(anim->behaviorCharacter);
        for (auto& character : mCharacters)
            if (character.get() == body)
                (void)character.release();
        mManager->DestroyAnimationComp(owner);
        BehaviorGlueFake::Get().running.erase(body);
        Morvek::gpSocialManager->DestroySocialComp(owner);
        Morvek::gpCharacterManager->DestroyCharacterComp(owner);
        Morvek::gpEventManager->DestroyEventComp(owner);
    }

    MorvekPhysicsEntity_Havok* mFloor = nullptr;
    Morvek::ReactionFunction mSavedFunctions[Morvek::kReactionTypeCount] = {};
    Morvek::MoveSetBodyServices mSavedBodyServices;
    Morvek::MoveSetBody* mPreviousBody = nullptr;
};

TEST_F(ReactionLifetimeTest, AnOwnerDestroyedDuringEachReactionLeavesItsExitNothingToTouch)
{
    int n = 0;
    for (int type = 0; type < Morvek::kReactionTypeCount; ++type) {
        const char* name = Morvek::GetReactionTypeTable()[type].mName;
        SCOPED_TRACE(name);
        ASSERT_NE(Morvek::GetReactionTypeTable()[type].mFunction, nullptr) << "every type has its function";
        const std::string who = std::string("reactor") + std::to_string(++n);
        Morvek::AnimationComp* anim = Reactor(who.c_str(), float(n) * 1.5f - 15.0f);
        const Morvek::RenID owner = anim->owner;
        BehaviorSklMgr* body = BehaviorSklMgr::Of(anim->behaviorCharacter);
        BehaviorGlueFake::Get().freeBodies[NameCrc("MaleAverage")] = 8;  // a gone body's place is not given back
        Drive(anim);
        Morvek::ReactionDefData def;
        def.reaction = NameCrc(name);
        auto micro = std::make_unique<Morvek::MicroStateReaction>(owner, def);
        ++gEngineFrameCount;
        micro->OnEnterState();
        for (int frame = 0; frame < 3; ++frame) {
            ++gEngineFrameCount;
            micro->OnUpdateState();
        }
        DestroyComponentsOf(anim);
        micro.reset();  // the move set goes last: the exit runs now
        Morvek::RenDestroy(owner);
        EXPECT_EQ(BehaviorGlueFake::Get().running.count(body), 0u) << "the exit started something on a gone body";
    }
}

TEST_F(ReactionLifetimeTest, AMicroStateDeletedWhileItsWritheRunsStopsTheWrithe)
{
    Morvek::AnimationComp* anim = Reactor("writher", 0.0f);
    mWorld.SetLinearVelocity(mParts.front().get(), Vec4(3, 0, 4));
    Drive(anim);
    Morvek::ReactionDefData def;
    def.reaction = NameCrc("GorvathAirborne");
    auto micro = std::make_unique<Morvek::MicroStateReaction>(anim->owner, def);
    micro->OnEnterState();
    micro->OnUpdateState();
    const BehaviorGlueFake::Running* writhe = BehaviorGlueFake::FindRunning(anim->behaviorCharacter, NameCrc("Death_Writhe"));
    ASSERT_NE(writhe, nullptr);
    float* live = nullptr;
    ASSERT_TRUE(writhe->params.GetPointerB(0, live));
    EXPECT_EQ(live, &micro->state.mFloats[0]) << "the writhe reads the micro state's record";
    micro.reset();  // deleted by its move set without an exit first
    EXPECT_FALSE(BehaviorGlueFake::IsRunning(anim->behaviorCharacter, NameCrc("Death_Writhe")));
}

} // namespace
} // namespace ReactionChoreTests
