// A gripper and the character it holds, for the reactions of a gripped
// character: both are characters of the chore fixture's physics world, the
// held one with the parts the reactions read (keyframed boxes), the gripper
// with a grip component whose slot holds the other; the held one's social
// component names the gripper as its recent attacker.
#pragma once

#include "game/reactions/tests/ReactionChoreFixture.h"

#include "game/components/SocialManager.h"
#include "game/powers/VurorGripComp.h"
#include "game/powers/VurorGripManager.h"
#include "game/reactions/ReactionGrip.h"

#include "engine/entity/LocationComp.h"

#include <algorithm>
#include <map>

namespace ReactionGripTests {

using ReactionChoreTests::Vec4;
using Morvek::ReactionExecutionState;

class ReactionGripFixture : public ReactionChoreTests::ReactionChoreFixture {
protected:
    void SetUp() override
    {
        ReactionChoreFixture::SetUp();
        Morvek::gpSocialManager = new Morvek::SocialManager;
        Morvek::gpVurorGripManager = new Morvek::VurorGripManager;
        // The table of reaction functions is global, so its entries are saved before the grip
        // reactions are installed over them; TearDown writes them back for the tests that follow.
        for (int i = 0; i < Morvek::kReactionTypeCount; ++i)
            mSavedFunctions[i] = Morvek::GetReactionTypeTable()[i].mFunction;
        Morvek::InstallGripReactionFunctions();
        mHeldComp = Character("held", Vec4(0, 1, 0));
        mHeld = mHeldComp->owner;
        for (const char* bone : {"Spine[0]", "spine[1]", "Spine[2]", "spine[3]", "Neck[0]", "neck[2]"})
            mPart[bone] = AddPart(mHeldComp, bone, Vec4(0, BoneHeight(bone), 0));
        mPart["rHand[0]"] = AddPart(mHeldComp, "rHand[0]", Vec4(-0.4f, 1.4f, 0));
        mPart["lHand[0]"] = AddPart(mHeldComp, "lHand[0]", Vec4(0.4f, 1.4f, 0));
        mGripperComp = Character("gripper", Vec4(0, 0, 5));
        mGripper = mGripperComp->owner;
        mGrip = Morvek::gpVurorGripManager->CreateVurorGripComp(mGripper);
        // Gives an index, which is negative when no slot is to be had.
        mSlot = mGrip->FindOrAllocateSlot(mHeld, true);
        ASSERT_GE(mSlot, 0);
        // Filled in by hand, so the tests begin with a finished grip and need not run the
        // gripper's power.
        Slot().ren = mHeld;
        Slot().state = Morvek::VurorGripParams::kHolding;
        Morvek::gpSocialManager->CreateSocialComp(mHeld, 0, 0, nullptr);
        Morvek::gpSocialManager->GetSocialComp(mHeld)->SetLastAttacker(mGripper, 0);
        mState.Reset(0.0f);
    }
    void TearDown() override
    {
        for (int i = 0; i < Morvek::kReactionTypeCount; ++i)
            Morvek::SetReactionFunction(i, mSavedFunctions[i]);
        // The managers go before the base fixture takes down the world in which their characters
        // live.
        delete Morvek::gpVurorGripManager;
        Morvek::gpVurorGripManager = nullptr;
        delete Morvek::gpSocialManager;
        Morvek::gpSocialManager = nullptr;
        ReactionChoreFixture::TearDown();
    }
    // Heights of the bones on the body's middle line, which expected values in the tests are
    // worked out from. A name not listed also falls through to 1.6.
    static float BoneHeight(const char* bone)
    {
        const std::string b(bone);
        if (b == "Spine[0]") return 1.0f;
        if (b == "spine[1]") return 1.1f;
        if (b == "Spine[2]") return 1.2f;
        if (b == "spine[3]") return 1.3f;
        if (b == "Neck[0]") return 1.5f;
        return 1.6f;  // neck[2]
    }
    // Needs a living grip component: after DestroyGripper mGrip is null and this must not be
    // called.
    Morvek::VurorGripParams& Slot() { return mGrip->slots[mSlot]; }
    void SetTarget(float x, float y, float z)
    {
        Slot().liftTarget[0] = x, Slot().liftTarget[1] = y, Slot().liftTarget[2] = z;
    }
    // Takes away the grip component but not the gripper's character, and clears mGrip so that no
    // stale pointer stays behind.
    void DestroyGripper() { Morvek::gpVurorGripManager->DestroyComp(mGripper); mGrip = nullptr; }
    // Raised as held, so the signal stays up over the following updates until it is turned off
    // here or by the reaction.
    void Signal(Morvek::RenID ren, int signal, bool on) { Events(ren)->SetEvent(signal, on, Morvek::EventComp::kHeld); }
    // The body keeps only the parts not named.
    void DropParts(std::initializer_list<const char*> bones)
    {
        // Clears the body and adds back the parts not named. mPart itself keeps them all, so a
        // second call starts again from the full set.
        Body()->ClearParts();
        for (auto const& [name, part] : mPart)
            if (std::find_if(bones.begin(), bones.end(), [&](const char* b) { return name == b; }) == bones.end())
                Body()->AddPart(NameCrc(name.c_str()), part);
    }
    // The name must be spelled exactly as in SetUp, capitals included: the map would add an empty
    // entry for an unknown name, and the null pointer would then be followed.
    void MovePart(const char* bone, Vec4 const& at) { mPart[bone]->GetRigidBody()->setPosition(hkVector4(at.x, at.y, at.z)); }
    void MoveRen(Morvek::RenID ren, Vec4 const& at) { mWorld.Place(ren, at); }

    BehaviorSklMgr* Body() const { return BehaviorSklMgr::Of(mHeldComp->behaviorCharacter); }
    // The counts belong to the present body, so a test that switches mHeldComp to another
    // character reads that one's counts from then on.
    int Starts(const char* behavior) const { return BehaviorGlueFake::StartCount(Body(), NameCrc(behavior)); }
    int Stops(const char* behavior) const { return BehaviorGlueFake::StopCount(Body(), NameCrc(behavior)); }
    bool Running(const char* behavior) const { return BehaviorGlueFake::IsRunning(Body(), NameCrc(behavior)); }
    const BehaviorData::ParameterOverrideData& Params(const char* behavior) const
    {
        const BehaviorGlueFake::Running* r = BehaviorGlueFake::FindRunning(Body(), NameCrc(behavior));
        static const BehaviorData::ParameterOverrideData kNone;
        EXPECT_NE(r, nullptr) << behavior << " does not run";
        return r ? r->params : kNone;
    }
    // One frame in which no other reaction has started a behaviour: a new
    // frame number, and the start limit asked once, so that it forgets the last frame.
    static void NextFrame()
    {
        ++gEngineFrameCount;
        Morvek::ReactionCanStartBehavior();
    }
    // Enter and Update each open a new frame, so the start limit is free for them; Exit runs in
    // the frame already open. A test that wants the limit used up has to call the reaction
    // function itself.
    bool Run(Morvek::ReactionFunction f, ReactionExecutionState phase, const Morvek::ReactionDefData* def = nullptr)
    {
        if (phase != ReactionExecutionState::Exit)
            NextFrame();
        return f(phase, mHeld, &mState, def);
    }
    // Builds a reaction definition with float parameters, which the reaction finds by the CRC of
    // their names.
    static Morvek::ReactionDefData FloatDef(std::initializer_list<std::pair<const char*, float>> values)
    {
        Morvek::ReactionDefData def;
        for (auto const& [name, value] : values) {
            Morvek::ReactionDefData::Param p;
            p.kind = Morvek::ReactionDefData::Param::kFloat;
            p.name = NameCrc(name);
            p.f = value;
            def.params.push_back(p);
        }
        return def;
    }

    // mHeldComp and mHeld name the same character and must be changed together.
    Morvek::AnimationComp* mHeldComp = nullptr;
    Morvek::AnimationComp* mGripperComp = nullptr;
    Morvek::RenID mHeld = 0, mGripper = 0;
    // Owned by gpVurorGripManager, not by the fixture.
    Morvek::VurorGripComp* mGrip = nullptr;
    int mSlot = -1;
    std::map<std::string, MorvekPhysicsEntity_Havok*> mPart;
    // The reaction's memory, kept over all calls of Run in a test. Reset it before entering a
    // reaction a second time, or the second run begins with the first one's timers and flags.
    Morvek::ReactionStateData mState;
    Morvek::ReactionFunction mSavedFunctions[Morvek::kReactionTypeCount] = {};
};

} // namespace ReactionGripTests
