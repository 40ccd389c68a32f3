// The grip component's slots: allocation, links, states and the signals and
// messages the gripped Ren receives, throws, releases and bad slot indices;
// and the manager's look-ups.

#include "game/powers/tests/GripTestSupport.h"

#include "engine/world/ActorSpawn.h"
#include "physics/PhysicsComp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace MoveSetTest;
using Morvek::GameMessage;
using Morvek::MsgNotifyVurorGrip;
using Morvek::Ren;
using Morvek::RenCreate;
using Morvek::RenDestroy;
using Morvek::RenIsValid;
using Morvek::VurorGripComp;
using Morvek::VurorGripParams;
using Morvek::VurorGripThrowRequest;
using Morvek::gpAttacheeManager;
using Morvek::gpGameMessageMgr;
using Morvek::gpLocationManager;
using Morvek::gpVurorGripManager;

namespace {

using GripTestSupport::GripTest;

// Covers finding a slot, resetting it when its Ren is gripped again, and the answer when no slot
// is free.
TEST_F(GripTest, SlotsAreFoundAllocatedAndResetForAHeldRen)
{
    // Free slots hold Ren 0, so looking for 0 finds the first free slot; in an empty grip that is
    // slot 0.
    EXPECT_EQ(grip->FindGrippedSlot(0), 0);
    const RenID a = Make("a"), b = Make("b");
    EXPECT_EQ(Grab(a), 0);
    grip->slots[0].quickGrip = true;
    grip->slots[0].throwTarget = b;
    ASSERT_EQ(grip->slots[0].state, VurorGripParams::kLiftStart);
    // Asking again for a held Ren gives back its own slot, but puts it in the reserved state and
    // clears what the last grip left in it, here the quick flag and the throw target.
    EXPECT_EQ(grip->FindOrAllocateSlot(a, false), 0);
    EXPECT_EQ(grip->slots[0].state, VurorGripParams::kReserved);
    EXPECT_FALSE(grip->slots[0].quickGrip);
    EXPECT_EQ(grip->slots[0].throwTarget, 0u);
    EXPECT_EQ(grip->slots[0].ren, a);
    // Allocating with false leaves the focus alone, so it stays on the first Ren.
    EXPECT_EQ(grip->FindOrAllocateSlot(b, false), 1);
    EXPECT_EQ(grip->focus, a);

    // A full grip answers -1 and leaves every slot as it was.
    for (int i = 2; i < VurorGripComp::kSlotCount; ++i)
        grip->slots[i].ren = RenCreate("filler", 0)->renID;
    const RenID late = Make("late");
    // Passing true asks for the focus as well, yet a failed allocation must not move it.
    EXPECT_EQ(grip->FindOrAllocateSlot(late, true), -1);
    EXPECT_EQ(grip->FindGrippedSlot(0), -1);
    EXPECT_EQ(grip->focus, a);
}

// Tries a slot with itself, indices just below and above the range, one far outside, and the last
// slot, 19, as a leader. A refused link must leave the follower's leader as it was.
TEST_F(GripTest, LinksNeedTwoDifferentSlotsInRange)
{
    struct Case {
        int leader, follower;
        bool linked;
    };
    for (const Case c : {Case{3, 3, false}, Case{2, 20, false}, Case{-1, 0, false}, Case{0, 1000, false},
                         Case{19, 0, true}, Case{0, 1, true}}) {
        // The follower may itself be out of range, so its leader is read only when the index is
        // good; the -2 is a filler that is not compared.
        const int before = VurorGripComp::IsSlotIndex(c.follower) ? grip->slots[c.follower].leader : -2;
        EXPECT_EQ(grip->LinkSlots(c.leader, c.follower, kOffset), c.linked) << c.leader << "," << c.follower;
        if (VurorGripComp::IsSlotIndex(c.follower)) {
            EXPECT_EQ(grip->slots[c.follower].leader, c.linked ? c.leader : before);
        }
    }
    EXPECT_EQ(grip->slots[1].linkOffset[1], 1.0f);
}

// Walks one slot through the states in order. Each row depends on the one before it: holding sets
// the hold signal, for example, which moving must then clear.
TEST_F(GripTest, EachStateWritesTheGrippedCharactersSignals)
{
    const RenID a = Make("a");
    const int slot = Grab(a);
    EXPECT_TRUE(In(a, Morvek::kIn_VurorGripLift));
    EXPECT_EQ(Count("Lift"), 1);
    // A set of 0 means that the state raises no signal of its own, as for a drop, and that check
    // is skipped.
    struct Case {
        int state;
        int set;
        std::vector<int> clear;
    };
    const std::vector<Case> cases = {
        {VurorGripParams::kHolding, Morvek::kIn_VurorGripHold, {Morvek::kIn_VurorGripLift, Morvek::kIn_VurorGripTranslate}},
        {VurorGripParams::kMoving, Morvek::kIn_VurorGripTranslate, {Morvek::kIn_VurorGripHold, Morvek::kIn_VurorGripLift}},
        {VurorGripParams::kChoking, Morvek::kIn_VurorGripChoke, {Morvek::kIn_VurorGripTranslate}},
        {VurorGripParams::kThrown, Morvek::kIn_VurorGripThrow, {Morvek::kIn_VurorGripHold}},
        {VurorGripParams::kImpaled, Morvek::kIn_VurorGripImpale, {Morvek::kIn_VurorGripThrow, Morvek::kIn_OutOfControl}},
        {VurorGripParams::kDropped, 0, {Morvek::kIn_VurorGripImpale, Morvek::kIn_VurorGripThrow}},
    };
    for (const Case& c : cases) {
        grip->ChangeSlotState(slot, c.state);
        EXPECT_EQ(grip->slots[slot].state, c.state);
        if (c.set) {
            EXPECT_TRUE(In(a, c.set)) << c.state;
        }
        for (int s : c.clear)
            EXPECT_FALSE(In(a, s)) << c.state << " " << s;
    }
    // No state clears the choke signal; the states 0, 1 and 15 change no signal.
    EXPECT_TRUE(In(a, Morvek::kIn_VurorGripChoke));
    // Holding raises its signal again, so there is something for the frozen state to leave
    // untouched.
    grip->ChangeSlotState(slot, VurorGripParams::kHolding);
    grip->ChangeSlotState(slot, VurorGripParams::kFrozen);
    EXPECT_TRUE(In(a, Morvek::kIn_VurorGripHold));
}

// A quick grip announces itself as "QuickGrip" instead of "Lift" and refuses the moving state,
// staying in the state it was in.
TEST_F(GripTest, AQuickGripIsHeldButNeverMoved)
{
    const RenID a = Make("a");
    const int slot = grip->FindOrAllocateSlot(a, true);
    // Set between allocation and start: allocating resets the flag, and StartGrip goes by it to
    // choose the message.
    grip->slots[slot].quickGrip = true;
    grip->StartGrip(slot, kLift);
    EXPECT_EQ(Count("QuickGrip"), 1);
    EXPECT_EQ(Count("Lift"), 0);
    grip->ChangeSlotState(slot, VurorGripParams::kMoving);
    EXPECT_EQ(grip->slots[slot].state, VurorGripParams::kLiftStart);
    grip->slots[slot].timeInState = 0.4f;
    grip->HoldSlot(slot);
    EXPECT_EQ(grip->slots[slot].state, VurorGripParams::kHolding);
    EXPECT_EQ(grip->slots[slot].timeInState, 0.4f);   // a quick grip keeps its clock
}

// Links a to b and b to c, with d left out as a control. What happens to the leader must reach c
// through b, and must not reach d.
TEST_F(GripTest, FollowersShareTheirLeadersFate)
{
    const RenID a = Make("a"), b = Make("b"), c = Make("c"), d = Make("d");
    const int sa = grip->FindOrAllocateSlot(a, true), sb = grip->FindOrAllocateSlot(b, false);
    const int sc = grip->FindOrAllocateSlot(c, false), sd = grip->FindOrAllocateSlot(d, false);
    ASSERT_TRUE(grip->LinkSlots(sa, sb, kOffset));
    ASSERT_TRUE(grip->LinkSlots(sb, sc, kOffset));
    grip->StartGrip(sa, kLift);
    // The lift values given to the leader are copied down the chain, so the third value of kLift,
    // 50, shows up in the slots of b and c too.
    for (int s : {sa, sb, sc})
        EXPECT_EQ(grip->slots[s].lift[2], 50.0f);
    EXPECT_EQ(grip->slots[sd].state, VurorGripParams::kReserved);

    grip->ReleaseSlot(sa);
    for (int s : {sa, sb, sc})
        EXPECT_EQ(grip->slots[s].state, VurorGripParams::kDropped) << s;
    EXPECT_EQ(grip->slots[sd].state, VurorGripParams::kReserved);
    // One message for each slot of the chain, and none for d.
    EXPECT_EQ(Count("Drop"), 3);

    // An impaled leader drops its followers; a loop of links ends.
    grip->StartGrip(sa, kLift);
    // Closes the links into a ring, a to b to c and back to a, so a walk along the followers that
    // did not watch for slots already visited would not end.
    ASSERT_TRUE(grip->LinkSlots(sc, sa, kOffset));
    const float impale[3] = {1.5f, 0, 0};
    grip->ImpaleSlot(sa, impale);
    EXPECT_EQ(grip->slots[sa].state, VurorGripParams::kImpaled);
    EXPECT_EQ(grip->slots[sa].impale[0], 1.5f);
    EXPECT_EQ(grip->slots[sb].state, VurorGripParams::kDropped);
    EXPECT_EQ(grip->slots[sc].state, VurorGripParams::kDropped);
    // Started from the middle of the ring, the end still comes round to a. Three messages show
    // that each of the three slots was ended once.
    grip->InvalidateSlot(sb);
    EXPECT_EQ(grip->slots[sa].state, VurorGripParams::kEnded);
    EXPECT_EQ(Count("Invalidate"), 3);
}

// The request gives a speed but no direction or target, and no stick direction is queued. The slot
// is then released as a drop, with no throw message or signal.
TEST_F(GripTest, AThrowWithoutADirectionIsADrop)
{
    const RenID a = Make("a");
    const int slot = Grab(a);
    VurorGripThrowRequest request;
    request.speed = 10;
    grip->ThrowSlot(slot, request);
    EXPECT_EQ(grip->slots[slot].state, VurorGripParams::kDropped);
    EXPECT_EQ(Count("Drop"), 1);
    EXPECT_EQ(Count("Throw"), 0);
    EXPECT_FALSE(In(a, Morvek::kIn_VurorGripThrow));
}

// Takes one Ren through three throws: along the queued stick direction, at the automatic target,
// and at a target that no longer exists.
TEST_F(GripTest, ThrowsGoTheQueuedWayOrAtTheAutoTarget)
{
    const RenID a = Make("a", VintraMath::Vec4(0, 0, 0, 1));
    const RenID target = Make("target", VintraMath::Vec4(0, 0, 10, 1));
    int slot = Grab(a);
    // The queued direction is brought to unit length: (3, 0, 4) has length 5, which gives 0.6 and
    // 0.8. Recording must come before queueing, as queueing takes the last recorded direction.
    grip->RecordInputDirection(VintraMath::Vec4(3, 0, 4));
    grip->QueueLastInputDirForThrow();
    VurorGripThrowRequest request;
    grip->ThrowSlot(slot, request);
    EXPECT_EQ(grip->slots[slot].state, VurorGripParams::kThrown);
    EXPECT_FLOAT_EQ(grip->GetThrowDirection()[0], 0.6f);
    EXPECT_FLOAT_EQ(grip->GetThrowDirection()[2], 0.8f);
    EXPECT_EQ(Count("Throw"), 1);
    EXPECT_TRUE(In(a, Morvek::kIn_VurorGripThrow));

    slot = Grab(a);
    grip->slots[slot].autoTarget = target;
    // Aiming wins over the given direction. From the focus at z 0 to the target at z 10 the throw
    // goes along (0, 0, 1), and the given (1, 0, 0) goes unused.
    request.aimAtTarget = true;
    request.useGivenDirection = true;
    request.direction = VintraMath::Vec4(1, 0, 0);
    grip->ThrowSlot(slot, request);
    EXPECT_EQ(grip->slots[slot].state, VurorGripParams::kThrownAtTargetFirstFrame);
    EXPECT_EQ(grip->slots[slot].throwTarget, target);
    EXPECT_FLOAT_EQ(grip->GetThrowDirection()[2], 1.0f);   // from the focus to the target
    EXPECT_FLOAT_EQ(grip->GetThrowDirection()[0], 0.0f);

    // A target that is gone throws freely along the given direction.
    slot = Grab(a);
    // The request is used again with its aim flag and (1, 0, 0) still set, so the dead target is
    // the difference that matters. The ID is kept after the Ren is destroyed, which is how a stale
    // target reaches a throw.
    request.target = Make("gone");
    RenDestroy(request.target);
    grip->ThrowSlot(slot, request);
    EXPECT_EQ(grip->slots[slot].state, VurorGripParams::kThrown);
    EXPECT_FLOAT_EQ(grip->GetThrowDirection()[0], 1.0f);
}

// Releasing everything drops what is still gripped, leaves an ended slot ended, and also drops a
// slot that grips no Ren but is marked as an empty grip.
TEST_F(GripTest, ReleaseAllDropsActiveSlotsAndEmptyGrips)
{
    const RenID a = Make("a"), b = Make("b");
    const int sa = Grab(a), sb = Grab(b);
    grip->InvalidateSlot(sb);
    const int empty = grip->FindOrAllocateSlot(0, false);
    // This slot holds Ren 0, as a free one does, so the flag is what tells the two apart.
    grip->slots[empty].emptyGrip = true;
    grip->ReleaseAll();
    EXPECT_EQ(grip->slots[sa].state, VurorGripParams::kDropped);
    EXPECT_EQ(grip->slots[sb].state, VurorGripParams::kEnded);
    EXPECT_EQ(grip->slots[empty].state, VurorGripParams::kDropped);

    // And an empty grip alone.
    grip->slots[sa].Invalidate();
    grip->slots[sb].Invalidate();
    // With both Rens cleared away and the state set back by hand, the release must still find the
    // empty grip rather than stop because no Ren is held.
    grip->slots[empty].state = VurorGripParams::kHolding;
    grip->ReleaseAll();
    EXPECT_EQ(grip->slots[empty].state, VurorGripParams::kDropped);
}

// A Ren attached to a parent has its message sent to the parent, with the locator naming the part
// that was gripped.
TEST_F(GripTest, AHangingRensMessagesGoToItsParent)
{
    const RenID parent = Make("parent");
    Ren* limb = RenCreate("limb", 0);
    gpAttacheeManager->GetOrCreateComp(limb->renID)->SetParent(parent);
    Grab(limb->renID);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].receiver, parent);
    EXPECT_EQ(heard[0].locator, limb->renID);
    EXPECT_EQ(heard[0].type, NameCrc("Lift"));

    // "Replace" goes to the new Ren itself.
    const RenID fresh = Make("fresh");
    // Swaps the Ren in slot 0. The new one has no parent, so it is the receiver itself and the
    // locator is 0; the focus follows the swap.
    EXPECT_TRUE(grip->ReplaceSlotRen(fresh, 0));
    EXPECT_EQ(heard.back().receiver, fresh);
    EXPECT_EQ(heard.back().locator, 0u);
    EXPECT_EQ(grip->focus, fresh);
}

// Copying fails for a Ren that is not gripped, and a grip without objects reports none in the
// world. The 0.7 is a marker, to see that the copy carries the slot's own values.
TEST_F(GripTest, CopiesAndWorldPresenceFollowTheSlots)
{
    const RenID a = Make("a");
    VurorGripParams copy;
    EXPECT_FALSE(grip->CopyGripParams(a, copy));
    EXPECT_FALSE(grip->HasGrippedObjectInWorld());
    const int slot = Grab(a);
    grip->slots[slot].quickGripTime = 0.7f;
    ASSERT_TRUE(grip->CopyGripParams(a, copy));
    EXPECT_EQ(copy.quickGripTime, 0.7f);
    EXPECT_EQ(copy.ren, a);
    EXPECT_TRUE(grip->HasGrippedObjectInWorld());
    // An ended slot stops counting as a held object straight away, without waiting for a think.
    grip->InvalidateSlot(slot);
    EXPECT_FALSE(grip->HasGrippedObjectInWorld());
}

// Passes bad indices to the methods that take a slot while one real grip is running. The calls
// must do nothing or report failure, and the real grip in slot 0 must come through unchanged.
TEST_F(GripTest, SlotIndicesOutOfRangeAreRefused)
{
    const RenID a = Make("a");
    Grab(a);
    VurorGripThrowRequest request;
    request.useGivenDirection = true;
    request.direction = VintraMath::Vec4(0, 0, 1);
    const float values[3] = {1, 2, 3};
    // One below the range, the first past its end (there are 20 slots), and one far outside.
    for (int bad : {-1, 20, 1000}) {
        grip->ChangeSlotState(bad, VurorGripParams::kHolding);
        grip->StartGrip(bad, kLift);
        grip->HoldSlot(bad);
        grip->ReleaseSlot(bad);
        grip->ThrowSlot(bad, request);
        grip->ImpaleSlot(bad, values);
        grip->InvalidateSlot(bad);
        EXPECT_FALSE(grip->ReplaceSlotRen(a, bad));
        EXPECT_FALSE(grip->LinkSlots(bad, 0, kOffset));
        EXPECT_FALSE(grip->LinkSlots(0, bad, kOffset));
        EXPECT_EQ(grip->Slot(bad), nullptr);
        grip->MoveGrippedObject(bad, VintraMath::Vec4(1, 1, 1), VintraMath::Vec4(0, 0, 1));
        grip->UpdateThrowAtTargetSystem(bad);
        grip->ChooseThrowTarget(bad, Morvek::VurorGripThrowSearch{10.0f, 0.5f, 0.5f});
        Morvek::VurorGripThrowSearch search;
        EXPECT_FALSE(grip->ReadThrowSearch(bad, search));
        grip->ApplyChokeDamage(bad, values, values);
        float target[3];
        // For a bad slot the position passed in comes back as the target, so z is the 3 from
        // values.
        grip->ComputeLiftTarget(bad, values, target);
        EXPECT_EQ(target[2], 3.0f);
        Morvek::PhysicsComp loose(a);
        grip->LaunchThrownObject(bad, loose);
    }
    // Nothing leaked through: no guidance was set up, slot 0 is still in its start state, and the
    // one message heard is the "Lift" from Grab.
    EXPECT_EQ(grip->guidance.ren[0], 0u);
    EXPECT_EQ(grip->slots[0].state, VurorGripParams::kLiftStart);
    EXPECT_EQ(heard.size(), 1u);
}

// Creation returns the existing grip for an owner that has one, and null for Ren 0. Look-ups by
// held Ren pick the right one of two grips, and answer null for a Ren nobody holds and for Ren 0.
TEST_F(GripTest, TheManagerFindsGrippersAndReplacesHeldRens)
{
    const RenID other = Make("other");
    VurorGripComp* second = gpVurorGripManager->CreateVurorGripComp(other);
    EXPECT_EQ(gpVurorGripManager->CreateVurorGripComp(other), second);
    EXPECT_EQ(gpVurorGripManager->CreateVurorGripComp(0), nullptr);
    EXPECT_EQ(Morvek::FindVurorGripComp(owner), grip);
    const RenID a = Make("a"), b = Make("b");
    second->FindOrAllocateSlot(a, true);
    EXPECT_EQ(gpVurorGripManager->FindGripperOf(a), second);
    EXPECT_EQ(gpVurorGripManager->FindGripperOf(b), nullptr);
    EXPECT_EQ(gpVurorGripManager->FindGripperOf(0), nullptr);
    // Replaces a with b in the grip that holds a; the fixture's own grip holds nothing and must
    // stay that way.
    gpVurorGripManager->ReplaceGripped(a, b);
    EXPECT_EQ(second->slots[0].ren, b);
    EXPECT_EQ(grip->slots[0].ren, 0u);   // Ren 0 names no held object

    // The ID is copied out first, because the component that holds it is gone after DestroyComp.
    // The anchor Ren has to go with it.
    const RenID anchor = second->anchorRen;
    EXPECT_TRUE(RenIsValid(anchor));
    gpVurorGripManager->DestroyComp(other);
    EXPECT_EQ(Morvek::FindVurorGripComp(other), nullptr);
    EXPECT_FALSE(RenIsValid(anchor));
    EXPECT_EQ(gpVurorGripManager->Count(), 1u);
}

// Shows the first frame of a lift for a leader and its follower: the leader passes from its start
// state into lifting, while the follower goes right to holding. The character also learns who
// grips it.
TEST_F(GripTest, ALiftedCharacterPassesThroughLiftingInItsFirstFrame)
{
    const RenID a = MakeCharacter("a", true), b = MakeCharacter("b", true);
    const int sa = Grab(a);
    const int sb = grip->FindOrAllocateSlot(b, false);
    ASSERT_TRUE(grip->LinkSlots(sa, sb, kOffset));
    // The follower was linked after the leader had already started, so it needs a start of its
    // own.
    grip->StartGrip(sb, kLift);
    Think(1);
    EXPECT_EQ(grip->slots[sa].state, VurorGripParams::kLifting);
    EXPECT_EQ(grip->slots[sb].state, VurorGripParams::kHolding);   // a follower holds at once
    EXPECT_FLOAT_EQ(grip->slots[sa].liftTarget[1], 2.0f);          // aim height + liftHeight
    EXPECT_EQ(Morvek::FindCharacterComp(a)->gripper, owner);
    EXPECT_TRUE(In(a, Morvek::kIn_VurorGripped));
    // Ten more frames of 0.1 s bring the lift to about 1.1 s, past its limit of 1, and the leader
    // is then held wherever it has got to.
    Think(10);   // liftMaxTime 1 passed
    EXPECT_EQ(grip->slots[sa].state, VurorGripParams::kHolding);

    // A frame time of 0 thinks nothing.
    gEngineFrameTime = 0.0f;
    grip->slots[sa].timeInState = 0.0f;
    // Called directly, so the frame time stays at the 0 set above. Without the early way out, the
    // slot would go through a think in which no time has passed.
    gpVurorGripManager->ThinkAll();
    EXPECT_EQ(grip->slots[sa].timeInState, 0.0f);
}

// Runs the same quick grip twice, with and without choke mode. With a time of 0.25 s, two frames
// (0.2 s) leave it lifting and the third (0.3 s) is over the limit; choking holds it past that.
TEST_F(GripTest, AQuickGripDropsAfterItsTimeUnlessChoking)
{
    for (const bool choking : {false, true}) {
        const RenID a = MakeCharacter(choking ? "choked" : "quick", true);
        const int slot = grip->FindOrAllocateSlot(a, true);
        grip->slots[slot].quickGrip = true;
        grip->slots[slot].quickGripTime = 0.25f;
        grip->chokeMode = choking;
        // Far enough ahead that the choke timer cannot be what ends the grip in this test.
        grip->chokeTimerEnd = gEngineGameTime + 100.0f;
        grip->StartGrip(slot, kLift);
        // Forgets the messages from starting the grip, so the counts below belong to the frames
        // that follow.
        heard.clear();
        Think(2);
        EXPECT_EQ(grip->slots[slot].state, VurorGripParams::kLifting) << choking;
        Think(1);   // 0.3 s: dropped and ended in the same frame
        if (!choking) {
            EXPECT_EQ(grip->slots[slot].state, VurorGripParams::kEnded);
            EXPECT_EQ(Count("Invalidate"), 1);
            // The slot ends in one frame and is freed in the next. Being freed is when the
            // character loses its gripped signal and goes out of control.
            Think(1);
            EXPECT_EQ(grip->slots[slot].ren, 0u);
            EXPECT_TRUE(In(a, Morvek::kIn_OutOfControl));
            EXPECT_FALSE(In(a, Morvek::kIn_VurorGripped));
        } else {
            EXPECT_EQ(grip->slots[slot].state, VurorGripParams::kLifting);
        }
        // Frees the slot by hand, since the choking round leaves its character still gripped.
        grip->slots[slot].Invalidate();
    }
}

// The character here is made without the gripped pose. After a short grace the grip lets it go,
// and marks the slot so that no out-of-control reaction follows.
TEST_F(GripTest, LeavingTheGrippedPoseDropsWithoutAReleaseReaction)
{
    const RenID a = MakeCharacter("a", false);
    const int slot = Grab(a);
    Think(2, 0.05f);
    EXPECT_EQ(grip->slots[slot].state, VurorGripParams::kLifting);   // 0.10 s: still within the grace
    // At 0.15 s the grace is over. Unlike a quick grip running out, the slot is seen as dropped at
    // the end of this frame and is freed in the next two.
    Think(1, 0.05f);
    EXPECT_EQ(grip->slots[slot].state, VurorGripParams::kDropped);
    EXPECT_TRUE(grip->slots[slot].noReleaseReaction);
    Think(2, 0.05f);
    EXPECT_EQ(grip->slots[slot].ren, 0u);
    EXPECT_FALSE(In(a, Morvek::kIn_OutOfControl));
}

// Two ways for a choke to end: the victim's health reaching zero, which ends the slot and marks
// the victim defeated, and the choke timer running out.
TEST_F(GripTest, AChokedCharacterWithoutHealthDefeatsTheGrip)
{
    const RenID a = MakeCharacter("a", true);
    Morvek::gpGameManager->GetOrCreateGameComp(a)->health.SetMax(10.0f);
    Morvek::gpGameManager->FindGameComp(a)->SetHealth(5.0f);
    const int slot = Grab(a);
    // Held first, because choke mode turns a holding slot into a choking one when the grip thinks.
    grip->HoldSlot(slot);
    grip->chokeMode = true;
    grip->chokeTimerEnd = gEngineGameTime + 100.0f;
    Think(2);
    EXPECT_EQ(grip->slots[slot].state, VurorGripParams::kChoking);
    EXPECT_TRUE(In(a, Morvek::kIn_VurorGripChoke));
    EXPECT_FALSE(grip->victimDefeated);
    // One think is enough: a choking slot found with no health ends in that same frame.
    Morvek::gpGameManager->FindGameComp(a)->SetHealth(0.0f);
    Think(1);
    EXPECT_TRUE(grip->victimDefeated);
    EXPECT_EQ(grip->slots[slot].state, VurorGripParams::kEnded);

    // The choke timer running out drops the slot and ends the choke.
    const RenID b = MakeCharacter("b", true);
    Morvek::gpGameManager->GetOrCreateGameComp(b)->health.SetMax(10.0f);
    Morvek::gpGameManager->FindGameComp(b)->SetHealth(5.0f);
    const int sb = Grab(b);
    grip->HoldSlot(sb);
    grip->chokeMode = true;
    grip->chokeTimerEnd = gEngineGameTime + 0.25f;
    // Four frames make 0.4 s, past the timer's 0.25. The slot may have moved on from dropped by
    // then, so the check asks just that it is no longer choking.
    Think(4);
    EXPECT_FALSE(grip->chokeMode);
    EXPECT_NE(grip->slots[sb].state, VurorGripParams::kChoking);
}

// A slot dropped or thrown before ends a few frames later: alone, its end
// is the grip's and tells the owner's move set it let go; with a second
// Ren caught meanwhile, that grip holds on and the owner hears nothing.
TEST_F(GripTest, AnEarlierSlotEndingLetsGoOnlyWhenNothingElseIsHeld)
{
    struct Case {
        bool caughtMeanwhile;
        bool released;
    };
    // The first round lets the earlier Ren go with nothing else held; the second catches a
    // character before the earlier slot has ended.
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.caughtMeanwhile);
        const RenID earlier = Make(c.caughtMeanwhile ? "crate2" : "crate1");
        const int first = Grab(earlier);
        grip->ReleaseSlot(first);
        int current = -1;
        RenID caught = 0;
        if (c.caughtMeanwhile) {
            caught = MakeCharacter("figure", true);
            current = Grab(caught);
            // Makes the new catch the grip's current object, as a grip in play would have it.
            grip->currentSlot = current;
        }
        // Clears the owner's signal just before thinking, so the check sees what these three
        // frames write and not a leftover from the first round.
        Morvek::WriteSignal(manager.GetMoveSetStateMachine(owner)->Layer(0).inSignals, Morvek::kIn_GripAtkReleased, false);
        Think(3);
        EXPECT_EQ(grip->FindGrippedSlot(earlier), -1) << "the earlier slot is free again";
        EXPECT_EQ(In(owner, Morvek::kIn_GripAtkReleased), c.released);
        if (c.caughtMeanwhile) {
            EXPECT_EQ(grip->slots[current].ren, caught);
            const int state = grip->slots[current].state;
            // Either state will do: three frames may still find the character being lifted, or
            // already held.
            EXPECT_TRUE(state == VurorGripParams::kLifting || state == VurorGripParams::kHolding) << "still held: " << state;
            grip->ReleaseAll();
            Think(3);
        }
    }
}

// Steps of 10 from (0, 0, 3) overshoot the limits, so the target is the clamped place: horizontal
// distance between 2 and 4, height within 1. Outward 13 becomes 4, inward -7 becomes -4 on the far
// side, and up 10 becomes 1 with z still 3.
TEST_F(GripTest, AMovedCharacterStaysOnTheRingAndInTheBand)
{
    const RenID a = MakeCharacter("a", true, VintraMath::Vec4(0, 0, 3, 1));
    const int slot = Grab(a);
    VurorGripParams& s = grip->slots[slot];
    s.minDistance = 2.0f;
    s.maxDistance = 4.0f;
    s.verticalBand = 1.0f;
    grip->ChangeSlotState(slot, VurorGripParams::kMoving);
    struct Case {
        VintraMath::Vec4 direction;
        float x, y, z;
    };
    for (const Case& c : {Case{VintraMath::Vec4(0, 0, 1), 0, 0, 4}, Case{VintraMath::Vec4(0, 0, -1), 0, 0, -4},
                          Case{VintraMath::Vec4(0, 1, 0), 0, 1, 3}, Case{VintraMath::Vec4(1, 0, 0), 4, 0, 0}}) {
        for (int i = 0; i < 3; ++i)
            s.moveDirection[i] = (&c.direction.x)[i];
        s.moveScale = VintraMath::Vec4(10, 10, 10);
        // The state and its clock are set afresh for each row, so a row does not run on from the
        // one before. The rows all start from z 3, because it is the target that is checked and
        // not the character's place.
        s.state = VurorGripParams::kMoving;
        s.timeInState = 0.0f;
        Think(1);
        EXPECT_EQ(s.state, VurorGripParams::kMoving);
        const float length = std::sqrt(s.liftTarget[0] * s.liftTarget[0] + s.liftTarget[2] * s.liftTarget[2]);
        EXPECT_NEAR(s.liftTarget[1], c.y, 1e-4f);
        // The sideways row leads to (10, 3), about 10.4 out; drawn in to the ring at 4 it lies
        // near x 3.8, z 1.1, so the length and the side are checked instead of exact values.
        if (c.x != 0.0f) {
            // Sideways by 10 from (0, 3): on the ring at 4, along the way out.
            EXPECT_NEAR(length, 4.0f, 1e-4f);
            EXPECT_GT(s.liftTarget[0], 0.0f);
        } else {
            EXPECT_NEAR(s.liftTarget[2], c.z, 1e-4f);
        }
    }
}

// Checks how a steering command is cut down to the owner's limits, read from its attributes. No
// think runs between the commands, so each one starts from the same place, 3 out.
TEST_F(GripTest, SteeringAnObjectStopsAtTheOwnersReach)
{
    const RenID a = MakeCharacter("a", true, VintraMath::Vec4(0, 0, 3, 1));
    Morvek::RenAttribSetFloat(owner, 0x2966eddc, 5.0f);    // reach
    Morvek::RenAttribSetFloat(owner, 0x4b73efeb, 3.0f);    // highest
    Morvek::RenAttribSetFloat(owner, 0x33b8eb5e, -1.0f);   // lowest
    Morvek::RenAttribSetFloat(owner, 0xb915fd36, 0.5f);    // clearance
    // Makes sure the attribute was really stored; without the limits, the clamps below would fail
    // for another reason.
    ASSERT_EQ(Morvek::RenAttribGetFloat(owner, 0x2966eddc), 5.0f);
    const int slot = Grab(a);
    grip->MoveGrippedObject(slot, VintraMath::Vec4(1, 1, 1), VintraMath::Vec4(0, 0, 0));
    EXPECT_EQ(grip->slots[slot].state, VurorGripParams::kLiftStart);   // a zero direction only stores it

    // Outward by 4 from 3: clamped at 5.
    grip->MoveGrippedObject(slot, VintraMath::Vec4(4, 4, 4), VintraMath::Vec4(0, 0, 1));
    VurorGripParams& s = grip->slots[slot];
    EXPECT_EQ(s.state, VurorGripParams::kMoving);
    EXPECT_NEAR(s.moveDirection[2], 1.0f, 1e-5f);
    // The scale keeps its own direction and takes the remaining way as its length: the unit vector
    // of (4, 4, 4) times 2 gives about 1.15 on each axis.
    EXPECT_NEAR(s.moveScale.z, 2.0f / std::sqrt(3.0f), 1e-4f);   // the scale's way, the 2 left to go
    EXPECT_NEAR(VintraMath::Vec3Mag(grip->GetLastInputDirection()), 1.0f, 1e-5f);

    // Inward by 2 from 3, past radius + clearance (1.5): held at 1.5.
    grip->MoveGrippedObject(slot, VintraMath::Vec4(2, 2, 2), VintraMath::Vec4(0, 0, -1));
    EXPECT_NEAR(s.moveDirection[2], -1.0f, 1e-5f);
    // From 3 in to 1.5 leaves 1.5 to go, which is the length of the scale.
    EXPECT_NEAR(VintraMath::Vec3Mag(&s.moveScale.x), 1.5f, 1e-4f);

    // Sideways only: no horizontal clamp.
    grip->MoveGrippedObject(slot, VintraMath::Vec4(1, 1, 1), VintraMath::Vec4(1, 0, 0));
    // Unclamped, the direction and the scale are stored just as they were given.
    EXPECT_FLOAT_EQ(s.moveDirection[0], 1.0f);
    EXPECT_FLOAT_EQ(s.moveScale.x, 1.0f);
}

// Caught beyond the steering's reach (7 out with a reach of 5) or above its
// highest point (4 up with 3), the object is kept from going farther, and
// never drawn back to the limit by a step: a step out or sideways keeps its
// distance, one in moves in; a step sideways keeps its height.
TEST_F(GripTest, SteeringNeverDrawsAnObjectBackToALimitItIsAlreadyPast)
{
    Morvek::RenAttribSetFloat(owner, 0x2966eddc, 5.0f);    // reach
    Morvek::RenAttribSetFloat(owner, 0x4b73efeb, 3.0f);    // highest
    Morvek::RenAttribSetFloat(owner, 0x33b8eb5e, -1.0f);   // lowest
    Morvek::RenAttribSetFloat(owner, 0xb915fd36, 0.5f);    // clearance
    struct Case {
        const char* name;
        VintraMath::Vec4 at, direction;
        // The horizontal distance and the height are checked apart, since each has its own limit.
        // Stepping in goes from 7 to 6, still past the reach of 5 but allowed. Sideways from (0,
        // 4, 2) leads to (1, 4, 2), which is √5 out with the height kept at 4.
        float length, height;   // where the step heads, from the owner
    };
    const float diagonal = std::sqrt(0.5f);
    const Case cases[] = {
        {"out", VintraMath::Vec4(0, 0, 7, 1), VintraMath::Vec4(0, 0, 1), 7.0f, 0.0f},
        {"out and sideways", VintraMath::Vec4(0, 0, 7, 1), VintraMath::Vec4(diagonal, 0, diagonal), 7.0f, 0.0f},
        {"in", VintraMath::Vec4(0, 0, 7, 1), VintraMath::Vec4(0, 0, -1), 6.0f, 0.0f},
        {"sideways up high", VintraMath::Vec4(0, 4, 2, 1), VintraMath::Vec4(1, 0, 0), std::sqrt(5.0f), 4.0f},
        {"down from up high", VintraMath::Vec4(0, 4, 2, 1), VintraMath::Vec4(0, -1, 0), 2.0f, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RenID a = MakeCharacter(c.name, true, c.at);
        const int slot = Grab(a);
        grip->MoveGrippedObject(slot, VintraMath::Vec4(1, 1, 1), c.direction);
        float heading[3];
        // Works out the end of the step from the slot's stored direction and scale, so the place
        // can be checked without running a frame.
        grip->ComputeLiftTarget(slot, &c.at.x, heading);
        // A clamped step heads toward the kept place by the scale's unit
        // vector times the way there (0.58 of it on each axis for a uniform
        // scale): within 0.01 of the kept distance.
        EXPECT_NEAR(std::hypot(heading[0], heading[2]), c.length, 0.02f);
        EXPECT_NEAR(heading[1], c.height, 1e-3f);
        // Lets the character go and gives the slot time to be freed, so the next row starts with
        // an empty grip.
        grip->ReleaseAll();
        Think(3);
    }
}

// The direction's largest part picks one throw signal on the owner. With a tie, as in (1, 1, 0),
// or with no direction at all, none is left set.
TEST_F(GripTest, AimingAThrowPicksTheStrictlyLargestAxis)
{
    const RenID a = MakeCharacter("a", true);
    grip->currentSlot = Grab(a);
    // Collects the throw signals set on the owner. The loop relies on their IDs lying in one
    // unbroken run from up to right.
    auto thrownWays = [&] {
        std::vector<int> set;
        for (int s = Morvek::kIn_GripAtkThrowUp; s <= Morvek::kIn_GripAtkThrowRight; ++s)
            if (In(owner, s))
                set.push_back(s);
        return set;
    };
    const float out[3] = {0, 0, 1}, diagonal[3] = {1, 1, 0}, zero[3] = {};
    grip->AimThrow(out);
    EXPECT_EQ(thrownWays(), std::vector<int>{Morvek::kIn_GripAtkThrowOut});
    EXPECT_TRUE(In(owner, Morvek::kIn_GripAtkReleased));
    // The tie must also clear the signal from the aim before it, not just fail to set a new one.
    grip->AimThrow(diagonal);
    EXPECT_TRUE(thrownWays().empty());
    grip->AimThrow(zero);
    EXPECT_TRUE(thrownWays().empty());
}

// A recorded direction survives a short rest of the stick and is forgotten after 0.2 s of it.
TEST_F(GripTest, AStickAtRestForgetsTheLastDirection)
{
    // Static, so that the lambda can read it without a capture. It is assigned on its own line
    // because a static's initializer runs just once, even if the test is repeated.
    static bool resting;
    resting = true;
    Morvek::GetQuorvaneServices().playerStick = [](RenID, float& x, float& y) {
        // 0.01 is small enough to count as rest, 0.8 is clearly a push.
        x = resting ? 0.01f : 0.8f;
        y = 0.0f;
        return true;
    };
    grip->RecordInputDirection(VintraMath::Vec4(1, 0, 0));
    Think(1);
    EXPECT_EQ(grip->GetLastInputDirection().x, 1.0f);
    Think(1);   // 0.2 s of rest
    EXPECT_EQ(grip->GetLastInputDirection().x, 0.0f);

    grip->RecordInputDirection(VintraMath::Vec4(1, 0, 0));
    resting = false;
    Think(3);
    resting = true;
    // One frame of rest is too short to forget the direction. Had the earlier 0.2 s of rest still
    // counted, this frame would have cleared it.
    Think(1);
    EXPECT_EQ(grip->GetLastInputDirection().x, 1.0f);   // the timer restarted when the stick moved
}

// When the held Ren is gone, the next think frees its slot and sends no message, as there is
// nobody left to receive one.
TEST_F(GripTest, AGrippedRenThatIsDestroyedFreesItsSlot)
{
    const RenID a = MakeCharacter("a", true);
    const int slot = Grab(a);
    heard.clear();
    RenDestroy(a);
    Think(1);
    EXPECT_EQ(grip->slots[slot].ren, 0u);
    EXPECT_TRUE(heard.empty());
}

} // namespace

// Actor load gives an AI actor allowed to grip its grip component, bound to
// its event component, and leaves other actors without one.
namespace {

// Declares the attribute that lets an actor grip. The group and attribute names must match the
// ones Actor writes into the XML, or the value would not be found at load.
const char kGripSchemas[] = R"(<MorvekDefs>
  <AttribGroup id="ATTRIB_GROUP_GRIP_TEST" name="Grip test" class1="ATTRIB_CLASS_ACTOR">
    <Bool name="VurorGrip_CanGrip" flags="REN"/>
  </AttribGroup>
</MorvekDefs>)";

// A bare world with a grip manager and an event manager and no ready-made grip, so a grip
// component found here was made by actor load.
class GripActorTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        WorldTest::ReadSchemaText(kGripSchemas, "grip test schemas");
        gpVurorGripManager = new Morvek::VurorGripManager;
        Morvek::gpEventManager = &events;
    }
    void TearDown() override
    {
        // The grips go before the event components, because each grip keeps a pointer to its
        // owner's.
        delete gpVurorGripManager;
        gpVurorGripManager = nullptr;
        events.DestroyAll();
        Morvek::gpEventManager = nullptr;
        WorldFixture::TearDown();
    }
    // The path and text of an AI actor file, with the permission to grip as its one difference.
    // Spawn builds the same path from the name, so the two must stay in step.
    static std::pair<std::string, std::string> Actor(const std::string& name, bool canGrip)
    {
        return {"Plenk/Actors/" + name + ".actor.xml",
                std::string("<?xml version=\"1.0\"?>\n<Actor ver=\"2\"><mActorType>AI</mActorType><mAttribs>"
                            "<ATTRIB_GROUP_GRIP_TEST><VurorGrip_CanGrip>") +
                    (canGrip ? "1" : "0") + "</VurorGrip_CanGrip></ATTRIB_GROUP_GRIP_TEST></mAttribs></Actor>\n"};
    }
    static Ren* Spawn(const std::string& name)
    {
        return Morvek::SpawnActor(name.c_str(), "room", Key("Plenk/Actors/" + name + ".actor.xml"),
                                  VintraMath::Vec4(1, 2, 3), VintraMath::Quat(), VintraMath::Vec4(1, 1, 1));
    }
    Morvek::EventManager events;
};

// Spawns one actor with the permission and one without, then checks that the first has a fully set
// up grip and that the manager counts no second one.
TEST_F(GripActorTest, OnlyActorsAllowedToGripGetAGripComponent)
{
    OpenRoom({Actor("gripper", true), Actor("grunt", false)});
    Ren* gripper = Spawn("gripper");
    Ren* grunt = Spawn("grunt");
    ASSERT_NE(gripper, nullptr);
    ASSERT_NE(grunt, nullptr);
    VurorGripComp* comp = Morvek::FindVurorGripComp(gripper->renID);
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(comp->owner, gripper->renID);
    EXPECT_TRUE(RenIsValid(comp->anchorRen));
    // Shows that the grip was bound to the very event component the loaded actor got, not just to
    // some component.
    EXPECT_EQ(comp->ownerEvents, events.GetEventComp(gripper->renID));
    EXPECT_EQ(Morvek::FindVurorGripComp(grunt->renID), nullptr);
    EXPECT_EQ(gpVurorGripManager->Count(), 1u);
}

} // namespace
