// Destructible objects in the grip: the held mode a grip puts an object in,
// the active time it keeps a held object simulated, and the destructible
// pieces (Rens with only an affector) lifted, held, moved, choked, frozen and
// thrown through the affector's nodes.

#include "game/powers/tests/GripTestSupport.h"

#include "game/powers/tests/RecordingDestructibles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Morvek::RenID;

using GripTestSupport::GripTest;
using GripTestSupport::RecordingAffector;
using GripTestSupport::RecordingObject;
using Morvek::VurorGripParams;
using Morvek::VurorGripThrowRequest;

// Fixture for grip tests on destructibles. It installs its own affector manager for each test and
// offers two kinds of target: Object registers a recording component on an existing Ren, while
// Piece makes a Ren that has only an affector. Tests grab one, step the grip with Think and then
// compare the calls recorded on the target with the state of its slot.
class GripDestructibleTest : public GripTest {
protected:
    void SetUp() override
    {
        GripTest::SetUp();
        Morvek::gpDMMAffectorManager = &affectors;
    }
    void TearDown() override
    {
        // The registrations are raw pointers into objects, so each is cleared before the vector
        // frees what it points to.
        for (const auto& [ren, object] : objects)
            Morvek::SetDMMComp(ren, nullptr);
        objects.clear();
        affectors.DestroyAllComps();
        Morvek::gpDMMAffectorManager = nullptr;
        GripTest::TearDown();
    }
    // Call this before gripping the Ren, because the held mode is entered during the grab itself.
    // The returned reference survives later calls: the vector may move its entries, but each
    // object stays at its own heap address.
    RecordingObject& Object(RenID ren, uint32_t flags)
    {
        auto& object = objects.emplace_back(ren, std::make_unique<RecordingObject>(ren)).second;
        object->mFlags = flags;
        EXPECT_TRUE(Morvek::SetDMMComp(ren, object.get()));
        return *object;
    }
    // A piece at the place: a Ren with only an affector.
    RecordingAffector& Piece(const char* name, const VintraMath::Vec4& at = VintraMath::Vec4(0, 1, 3, 1))
    {
        const RenID ren = Make(name, at);
        // The manager takes ownership, so the reference is good until TearDown destroys the
        // components. The cast relies on AdoptComp handing back the component it was given.
        return *static_cast<RecordingAffector*>(affectors.AdoptComp(std::make_unique<RecordingAffector>(ren)));
    }

    Morvek::DMMAffectorManager affectors;
    std::vector<std::pair<RenID, std::unique_ptr<RecordingObject>>> objects;
};

TEST_F(GripDestructibleTest, AGripHoldsAnObjectThatAsksForItAndItsEndLetsItGo)
{
    struct Case {
        const char* what;
        uint32_t flags;
        bool held;
    } const cases[] = {
        {"held when gripped", Morvek::kDMMHeldWhenGripped, true},
        {"reacts only", Morvek::kDMMReactsToGrip, false},
        {"neither", 0, false},
    };
    // Flags are the only difference between the cases: reacting to the grip is not enough to enter
    // the held mode.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RenID crate = Make(c.what);
        RecordingObject& object = Object(crate, c.flags);
        const int slot = Grab(crate);
        EXPECT_EQ(object.IsHeld(), c.held);
        grip->ReleaseSlot(slot);
        EXPECT_EQ(object.IsHeld(), c.held);   // dropped: still held until the slot ends
        Think(1);
        EXPECT_EQ(grip->slots[slot].state, VurorGripParams::kEnded);
        EXPECT_FALSE(object.IsHeld());
        // The whole call list is compared, so entering or leaving twice would fail as well as not
        // at all.
        const std::vector<std::string> expected =
            c.held ? std::vector<std::string>{"enter held", "leave held"} : std::vector<std::string>{};
        EXPECT_EQ(object.calls, expected);
        // Frees the ended slot now, so that the next case does not start with this one still
        // occupied.
        grip->slots[slot].Invalidate();
    }
}

TEST_F(GripDestructibleTest, AHeldObjectThatTakesTheGripsForcesStaysSimulatedWhileInTheWorld)
{
    const RenID crate = Make("crate"), plain = Make("plain");
    RecordingObject& reacting = Object(crate, Morvek::kDMMReactsToGrip);
    RecordingObject& other = Object(plain, Morvek::kDMMHeldWhenGripped);
    Grab(crate);
    Grab(plain);
    Think(3);
    EXPECT_EQ(reacting.activeTimes, 3);
    // The active time is set to one second each frame, not added up: three frames still leave 1.
    EXPECT_EQ(reacting.mActiveTime, 1.0f);
    EXPECT_EQ(other.activeTimes, 0);
    // The slot still refers to the crate here, but the next frame must not renew its active time.
    Morvek::RenRemoveFromWorld(Morvek::RenGetRecord(crate));
    Think(1);
    EXPECT_EQ(reacting.activeTimes, 3);
}

TEST_F(GripDestructibleTest, APieceIsLiftedAtOnceAndHeldUpByItsNodes)
{
    RecordingAffector& piece = Piece("piece");
    const int slot = Grab(piece.owner);
    Think(1, 0.5f);
    EXPECT_EQ(grip->slots[slot].state, VurorGripParams::kHolding);   // through lifting in the same frame
    // The lift is a single push of force. The velocity that holds the piece up starts only on the
    // following frame.
    EXPECT_EQ(piece.forces, std::vector<float>{10.0f});
    EXPECT_TRUE(piece.velocities.empty());
    Think(1, 0.5f);
    ASSERT_EQ(piece.velocities.size(), 1u);
    EXPECT_FLOAT_EQ(piece.velocities[0].y, 4.9f);   // 9.8 a second, over the frame
    EXPECT_EQ(piece.velocities[0].x, 0.0f);

    // Frozen: the nodes stop.
    grip->ChangeSlotState(slot, VurorGripParams::kFrozen);
    Think(1);
    EXPECT_EQ(VintraMath::Vec3MagSqr(&piece.velocities.back().x), 0.0f);
    // Still the one push from the lift: neither holding nor freezing added another.
    EXPECT_EQ(piece.forces.size(), 1u);
}

TEST_F(GripDestructibleTest, AMovedPieceFollowsTheStickByItsParentsRamp)
{
    RecordingAffector& loose = Piece("loose");
    RecordingAffector& hanging = Piece("hanging");
    const RenID frame = Make("frame");
    // The ramp is read from the parent's attributes, so the loose piece, which has no parent,
    // keeps a factor of 1.
    Morvek::gpAttacheeManager->GetOrCreateComp(hanging.owner)->SetParent(frame);
    Morvek::RenAttribSetFloat(frame, 0x2763f494, 0.5f);   // start factor
    Morvek::RenAttribSetFloat(frame, 0x1b6ecbcd, 1.5f);   // end factor
    Morvek::RenAttribSetFloat(frame, 0xf7cfca60, 2.0f);   // over two seconds
    for (RecordingAffector* piece : {&loose, &hanging}) {
        const int slot = Grab(piece->owner);
        Think(1);
        grip->slots[slot].moveDirection[0] = 1.0f;
        grip->ChangeSlotState(slot, VurorGripParams::kMoving);
        // Think adds its default tenth of a second, making 0.5 s in the state. Of a two second
        // ramp that is a quarter: 0.5 + 0.25 * (1.5 - 0.5) = 0.75.
        grip->slots[slot].timeInState = 0.4f;
        // Drops what the holding frame recorded, so that the single entry expected below comes
        // from the move.
        piece->velocities.clear();
        Think(1);   // half a second into the move
        ASSERT_EQ(piece->velocities.size(), 1u);
        // The loose piece moves at 1; the hanging one a quarter up its ramp.
        const float factor = piece == &loose ? 1.0f : 0.75f;
        EXPECT_NEAR(piece->velocities[0].x, factor * 8.0f, 1e-4f);
        EXPECT_EQ(piece->velocities[0].y, 0.0f);
        EXPECT_EQ(grip->slots[slot].liftTarget[2], 3.0f);   // where the piece is
    }
    // Past the ramp's time the hanging piece moves at the end factor.
    const int slot = grip->FindGrippedSlot(hanging.owner);
    // The fraction of the ramp is capped: 5.1 s of 2 s still gives 1.5, not an extrapolated 3.05.
    grip->slots[slot].timeInState = 5.0f;
    Think(1);
    EXPECT_NEAR(hanging.velocities.back().x, 1.5f * 8.0f, 1e-4f);
}

TEST_F(GripDestructibleTest, AChokedPieceIsCrushedHarderEachFrameUntilTheChokeEnds)
{
    RecordingAffector& piece = Piece("piece");
    const int slot = Grab(piece.owner);
    grip->slots[slot].crushVuror = 5.0f;
    grip->slots[slot].crushVurorGrowth = 10.0f;
    grip->chokeMode = true;
    // With frames of 0.1 s, the three choking frames end at 0.3 s, inside the limit. The fourth
    // reaches 0.4 s and ends the choke.
    grip->chokeTimerEnd = gEngineGameTime + 0.35f;
    Think(1);
    EXPECT_EQ(grip->slots[slot].state, VurorGripParams::kChoking);
    piece.forces.clear();
    Think(2);
    // Growth is per second: 10 * 0.1 adds 1 a frame, so 5 becomes 6, then 7.
    EXPECT_EQ(piece.forces, (std::vector<float>{6.0f, 7.0f}));
    EXPECT_FLOAT_EQ(piece.velocities.back().y, 0.98f);
    Think(3);   // the choke timer runs out: dropped, ended, then freed
    EXPECT_FALSE(grip->chokeMode);
    EXPECT_EQ(grip->slots[slot].ren, 0u);
    // No crush is applied on the frame that finds the timer expired, nor on those that end and
    // free the slot.
    EXPECT_EQ(piece.forces.size(), 2u);
}

TEST_F(GripDestructibleTest, AThrownPieceEndsItsSlotOnce)
{
    const RenID target = Make("target", VintraMath::Vec4(0, 1, 10, 1));
    for (const bool atTarget : {false, true}) {
        SCOPED_TRACE(atTarget ? "at a target" : "free");
        // Both pieces live until TearDown, so each pass uses its own name.
        RecordingAffector& piece = Piece(atTarget ? "aimed" : "free");
        const int slot = Grab(piece.owner);
        Think(1);
        VurorGripThrowRequest request;
        request.useGivenDirection = true;
        request.direction = VintraMath::Vec4(0, 0, 1);
        request.target = atTarget ? target : 0;
        grip->ThrowSlot(slot, request);
        // Forgets events heard during the grab and the throw request, leaving only those of the
        // launch frame to count.
        heard.clear();
        Think(1);
        EXPECT_EQ(Count("Invalidate"), 1);
        // A piece goes straight to ended in one frame even with a target, with no flight state in
        // between. The slot keeps its Ren until the next frame frees it.
        EXPECT_EQ(grip->slots[slot].state, VurorGripParams::kEnded);
        Think(1);
        EXPECT_EQ(grip->slots[slot].ren, 0u);
    }
}

} // namespace
