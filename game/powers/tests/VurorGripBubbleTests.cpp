// The grip's bubble: a destructible actor the owner names, spawned by the
// grip's Init under the owner's handle, held around the current object while
// there is one through the affector on it, and let go and reset when the
// grip holds nothing; a bubble without its affector is dropped for good.

#include "game/powers/tests/RecordingDestructibles.h"

#include "game/powers/VurorGripComp.h"
#include "game/powers/VurorGripManager.h"
#include "game/schemas/GameSchemas.h"

#include "animation/gamelayer/AttachmentManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/PathTable.h"
#include "engine/entity/RenAttribs.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "simulation/destruction/DMMManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using GripTestSupport::RecordingAffector;
using GripTestSupport::RecordingObject;
using Morvek::RenID;

// The destruction system as far as actor load asks it: every spawned actor
// gets a recording destructible object.
class RecordingDestruction : public Morvek::DMMManager {
public:
    // Makes a recording object for the Ren and registers it as that Ren's destructible component.
    // Objects are kept in the order they were set up, so the tests can reach the bubble's as
    // objects[0].
    bool SetUpCompHeader(RenID ren, const float*) override
    {
        // Held through unique_ptr because the registered pointer and the tests' references must
        // stay good when the vector grows.
        objects.push_back(std::make_unique<RecordingObject>(ren));
        return Morvek::SetDMMComp(ren, objects.back().get());
    }
    // Notes the call and reports success. The cast relies on SetUpCompHeader registering nothing
    // but RecordingObjects.
    bool EnsureCompReady(Morvek::DMMComp* comp, bool) override
    {
        static_cast<RecordingObject*>(comp)->calls.push_back("made ready");
        return true;
    }
    std::vector<std::unique_ptr<RecordingObject>> objects;
};

class GripBubbleTest : public WorldTest::WorldFixture {
protected:
    // The schema and the room with the bubble's actor file come before a test names that file on
    // the owner, and the managers stand before the first grip is created.
    void SetUp() override
    {
        WorldFixture::SetUp();
        Morvek::RegisterCharacterAttribSchema();
        OpenRoom({{"Plenk/Actors/bubble.actor.xml", "<?xml version=\"1.0\"?>\n<Actor ver=\"2\"></Actor>\n"}});
        MorvekResetEngineTime();
        // The destruction manager found here is put back in TearDown, while the other globals set
        // below go back to null.
        saved = Morvek::gpDMMManager;
        Morvek::gpDMMManager = &destruction;
        Morvek::gpDMMAffectorManager = &affectors;
        Morvek::gpGameMessageMgr = new Morvek::GameMessageMgr;
        Morvek::gpVurorGripManager = new Morvek::VurorGripManager;
        owner = MakeAt("gripper", VintraMath::Vec4(0, 0, 0, 1));
    }
    void TearDown() override
    {
        delete Morvek::gpVurorGripManager;   // the bubble goes with the grip
        Morvek::gpVurorGripManager = nullptr;
        delete Morvek::gpGameMessageMgr;
        Morvek::gpGameMessageMgr = nullptr;
        affectors.DestroyAllComps();
        Morvek::gpDMMAffectorManager = nullptr;
        // The recording objects belong to the fixture, so their registrations are taken back here;
        // otherwise the table would keep pointers to them after the fixture is gone. Going by ID
        // also covers a bubble whose Ren was already destroyed with its grip.
        for (const auto& object : destruction.objects)
            Morvek::SetDMMComp(object->mRenID, nullptr);
        Morvek::gpDMMManager = saved;
        MorvekResetEngineTime();
        WorldFixture::TearDown();
    }
    // The owner's grip, with the bubble actor named or not.
    Morvek::VurorGripComp* Grip(bool withBubble)
    {
        // Has to be written before Init runs, since Init is what reads the name and spawns the
        // bubble. The attribute holds an int, so the path's key is stored through a cast.
        if (withBubble)
            Morvek::RenAttribSetInt(owner, NameCrc("VurorGrip_Bubble_VFX"), int32_t(Key("Plenk/Actors/bubble.actor.xml")));
        Morvek::VurorGripComp* grip = Morvek::gpVurorGripManager->CreateVurorGripComp(owner);
        Morvek::gpVurorGripManager->InitVurorGripComp(owner);
        return grip;
    }
    // The bubble's node carrier, attached to it under the name the grip looks for.
    RecordingAffector& Nodes(RenID bubble)
    {
        // Builds the affector by hand: a Ren with a location, attached to the bubble, with a
        // RecordingAffector adopted for it. The manager owns the affector from then on, and the
        // returned reference lasts until the manager drops it.
        Morvek::Ren* ren = Morvek::RenCreate("rxform_0", 0);
        Morvek::gpLocationManager->GetOrCreateLocationComp(ren->renID);
        EXPECT_TRUE(Morvek::gpAttachmentManager->GetOrCreateComp(bubble)->AttachRen(ren->renID));
        return *static_cast<RecordingAffector*>(affectors.AdoptComp(std::make_unique<RecordingAffector>(ren->renID)));
    }
    void Think(int frames)
    {
        // Moves the clock on by 0.1 s a frame and runs the grips alone, so what the recorders hear
        // between two checks comes from ThinkAll.
        for (int i = 0; i < frames; ++i) {
            gEngineFrameTime = 0.1f;
            gEngineGameTime += 0.1f;
            Morvek::gpVurorGripManager->ThinkAll();
        }
    }

    Morvek::DMMManager* saved = nullptr;
    RecordingDestruction destruction;
    Morvek::DMMAffectorManager affectors;
    RenID owner = 0;
};

// Follows the bubble's life from Init to the end of its grip: none without the attribute, one when
// the actor is named, the same one after a second Init, and gone once the grip is destroyed.
TEST_F(GripBubbleTest, TheOwnersBubbleIsSpawnedUnderItsHandleMadeReadyAndKeptByInitAgain)
{
    Morvek::VurorGripComp* plain = Grip(false);
    EXPECT_EQ(plain->bubbleRen, 0u);
    EXPECT_TRUE(destruction.objects.empty());
    // The plain grip has to go first, because creating a grip for an owner that already has one
    // hands back the existing component.
    Morvek::gpVurorGripManager->DestroyComp(owner);

    Morvek::VurorGripComp* grip = Grip(true);
    const RenID bubble = grip->bubbleRen;
    ASSERT_TRUE(Morvek::RenIsValid(bubble));
    EXPECT_TRUE(grip->bubbleActive);
    EXPECT_EQ(Morvek::RenGetNameCrc(bubble), NameCrc("Bubble"));
    char handle[16];
    // The owner's handle in upper-case hex, the form looked for in the bubble's path: an owner
    // 0x2A gives "2A". Eight digits and the terminator fit well within 16 characters.
    std::snprintf(handle, sizeof handle, "%X", unsigned(owner));
    char folder[Morvek::PathTable::kPathTextSize] = {};
    ASSERT_TRUE(Morvek::GetPathTable().BuildPathText(folder, Morvek::RenGetRecord(bubble)->pathKey));
    EXPECT_NE(std::string(folder).find(handle), std::string::npos) << folder;
    ASSERT_EQ(destruction.objects.size(), 1u);
    EXPECT_EQ(destruction.objects[0]->calls, std::vector<std::string>{"made ready"});

    Morvek::gpVurorGripManager->InitVurorGripComp(owner);   // again: the same bubble
    EXPECT_EQ(grip->bubbleRen, bubble);
    EXPECT_EQ(destruction.objects.size(), 1u);
    Morvek::gpVurorGripManager->DestroyComp(owner);
    EXPECT_FALSE(Morvek::RenIsValid(bubble));
}

// Runs one bubble through a whole hold: catching the crate, following it when it moves, and
// letting go when the current slot is cleared.
TEST_F(GripBubbleTest, TheBubbleHoldsTheCurrentObjectAndLetsItGoWhenNothingIsHeld)
{
    Morvek::VurorGripComp* grip = Grip(true);
    ASSERT_NE(grip->bubbleRen, 0u);
    RecordingObject& bubble = *destruction.objects[0];
    RecordingAffector& nodes = Nodes(grip->bubbleRen);
    const RenID crate = MakeAt("crate", VintraMath::Vec4(2, 1, 3, 1));
    grip->currentSlot = grip->FindOrAllocateSlot(crate, true);
    // Drops the "made ready" noted at spawn, so the later comparisons list just what thinking
    // caused.
    bubble.calls.clear();

    Think(1);
    EXPECT_TRUE(bubble.IsHeld());
    ASSERT_EQ(nodes.frames.size(), 2u);   // once when found, then at the object
    EXPECT_EQ(nodes.frames[0].m[3][0], 0.0f);
    EXPECT_EQ(nodes.frames[1].m[3][0], 2.0f);
    EXPECT_EQ(nodes.frames[1].m[3][2], 3.0f);
    // The bubble and its affector are both moved to the crate, whose z is 3, and not just the
    // recorded frame.
    for (const RenID ren : {grip->bubbleRen, grip->bubbleAffectorRen})
        EXPECT_EQ(Morvek::RenGetMatrix(ren)->matrix.m[3][2], 3.0f);
    Morvek::RenRecordSetPosition(Morvek::RenGetRecord(crate), VintraMath::Vec4(4, 1, 3, 1));
    Think(1);
    // One more frame on top of the two from before: finding the affector cost an extra one on the
    // first think, following costs one per think.
    EXPECT_EQ(nodes.frames.size(), 3u);
    EXPECT_EQ(nodes.frames[2].m[3][0], 4.0f);
    EXPECT_EQ(bubble.calls, std::vector<std::string>{"enter held"});   // entered once

    grip->currentSlot = -1;
    // Two frames, to show that leaving and resetting happen once and are not repeated while the
    // grip stays empty. The affector gets no further frame either, so the count stays at 3.
    Think(2);
    EXPECT_FALSE(bubble.IsHeld());
    EXPECT_EQ(bubble.calls, (std::vector<std::string>{"enter held", "leave held", "reset"}));
    EXPECT_EQ(nodes.frames.size(), 3u);
}

// A bubble whose affector is missing at the first think is given up, but the grip itself keeps
// working. The lift started here shows both the one frame lost to the drop and the recovery in the
// next.
TEST_F(GripBubbleTest, ABubbleWithoutItsNodesIsDroppedAndTheGripGoesOn)
{
    Morvek::VurorGripComp* grip = Grip(true);
    ASSERT_NE(grip->bubbleRen, 0u);
    const RenID crate = MakeAt("crate", VintraMath::Vec4(2, 1, 3, 1));
    grip->currentSlot = grip->FindOrAllocateSlot(crate, true);
    const float lift[9] = {2, 1, 50, 0, 1, 0.5f, 0.5f, 4, 4};
    grip->StartGrip(grip->currentSlot, lift);
    Think(1);   // no affector on the bubble: dropped, and this frame moves no slot
    EXPECT_FALSE(grip->bubbleActive);
    EXPECT_EQ(grip->slots[grip->currentSlot].state, Morvek::VurorGripParams::kLiftStart);
    EXPECT_TRUE(destruction.objects[0]->calls.size() == 1u);   // made ready only
    Nodes(grip->bubbleRen);   // too late: dropped for good
    Think(1);
    EXPECT_FALSE(grip->bubbleActive);
    // With the bubble out of the way, the slot leaves its start state, so the drop delayed the
    // lift by one frame.
    EXPECT_NE(grip->slots[grip->currentSlot].state, Morvek::VurorGripParams::kLiftStart);
    EXPECT_FALSE(destruction.objects[0]->IsHeld());
}

} // namespace
