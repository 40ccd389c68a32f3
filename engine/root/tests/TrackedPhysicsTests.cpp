// The engine's tracked physics entities and constraints: kept once, found
// by name, forgotten when the kit destroys them and destroyed at unload.
#include "engine/root/TrackedPhysics.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "physics/MorvekPhysicsManager_Havok.h"

#include <gtest/gtest.h>

namespace {

// Checks that the engine's tracker holds an object once, finds constraints by their two names and
// lets go of objects destroyed elsewhere. The tracker is registered with a physics manager as
// entity and constraint listener, which is how it hears of a deletion. Bodies and hinges count
// their destructor calls here, so a second destruction would show in the total; SetUp sets it back
// to 0.
int gDestroyed = 0;

struct Body : MorvekPhysicsEntity_Base {
    using MorvekPhysicsEntity_Base::MorvekPhysicsEntity_Base;
    ~Body() override { ++gDestroyed; }
};

struct Hinge : MorvekPhysicsConstraint_Base {
    using MorvekPhysicsConstraint_Base::MorvekPhysicsConstraint_Base;
    ~Hinge() override { ++gDestroyed; }
};

class TrackedPhysicsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gDestroyed = 0;
        manager.AddEntityListener(&tracked);
        manager.AddConstraintListener(&tracked);
    }
    void TearDown() override
    {
        // Frees whatever a test left tracked, which is why tests do not delete those objects
        // themselves. The listeners are removed only afterwards.
        tracked.DestroyConstraints();
        tracked.DestroyEntities();
        manager.RemoveEntityListener(&tracked);
        manager.RemoveConstraintListener(&tracked);
    }
    MorvekPhysicsManager_Havok manager;
    MorvekEngine::TrackedPhysics tracked;
};

TEST_F(TrackedPhysicsTest, AConstraintIsTrackedOnceAndFoundByItsNames)
{
    auto* door = new Hinge(&manager);
    auto* lid = new Hinge(&manager);
    EXPECT_TRUE(tracked.AddConstraint(door, "door", "frame"));
    EXPECT_FALSE(tracked.AddConstraint(door, "door", "frame"));
    EXPECT_TRUE(tracked.AddConstraint(lid, nullptr, nullptr));
    EXPECT_EQ(tracked.Constraints().size(), 2u);
    EXPECT_EQ(tracked.FindConstraint(NameCrc("door"), NameCrc("frame")), door);
    // Both names have to match: the record has frame as its second name, so a 0 there finds
    // nothing.
    EXPECT_EQ(tracked.FindConstraint(NameCrc("door"), 0), nullptr);
    EXPECT_EQ(tracked.FindConstraint(0, 0), nullptr);  // the nameless record is never found
}

TEST_F(TrackedPhysicsTest, AnObjectTheKitDestroysIsForgottenAndNotDestroyedAgain)
{
    auto* crate = new Body(&manager);
    auto* barrel = new Body(&manager);
    auto* rope = new Hinge(&manager);
    EXPECT_TRUE(tracked.AddEntity(crate));
    EXPECT_FALSE(tracked.AddEntity(crate));
    tracked.AddEntity(barrel);
    tracked.AddConstraint(rope, "rope", nullptr);
    // Deleting the object directly must reach the tracker through the listener, or its list would
    // keep a dangling pointer.
    delete crate;  // the world destroyed it
    delete rope;
    EXPECT_EQ(tracked.Entities(), std::vector<MorvekPhysicsEntity_Base*>{barrel});
    EXPECT_TRUE(tracked.Constraints().empty());
    EXPECT_EQ(gDestroyed, 2);

    // Only barrel is left, so the count goes from 2 to 3; a higher number would mean crate was
    // destroyed again.
    tracked.DestroyEntities();
    EXPECT_EQ(gDestroyed, 3);
    EXPECT_TRUE(tracked.Entities().empty());
}

} // namespace
