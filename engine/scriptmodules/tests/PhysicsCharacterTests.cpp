// "physics" on characters and breakables: a character proxy made from a
// script, its capsule and push strength, the collision flags it shares with
// its bodies, inert vehicles, and breaking a breakable Ren.
#include "engine/scriptmodules/tests/PhysicsScriptTestSupport.h"

#include "game/components/BreakableComp.h"
#include "game/components/BreakableManager.h"
#include "physics/RenCollisionListener.h"

using namespace PhysicsScriptTest;
using namespace Morvek;

namespace {

class PhysicsCharacterTest : public Fixture {
protected:
    // A Ren with a physics component and no bodies, made a character by script.
    RenID Walker(const char* name, const Vec4& at)
    {
        const RenID id = MakePlain(name, at);
        gpPhysicsManager->GetOrCreatePhysicsComp(id);
        EXPECT_EQ(Eval(std::string("physics.MakeIntoCharacter(") + name + ")"), "true");
        return id;
    }
};

TEST_F(PhysicsCharacterTest, APureCharacterKeepsItsCreationCapsuleAndHasNoBody)
{
    const RenID walker = Walker("walker", Vec4(0, 0, 0, 1));
    ASSERT_TRUE(Comp(walker)->HasCharacter());
    EXPECT_EQ(Eval("physics.IsCharacter(walker)"), "true");
    EXPECT_EQ(Eval("physics.MakeIntoCharacter(walker)"), "false");   // a second proxy is refused
    const float radius = Comp(walker)->capsuleRadius, height = Comp(walker)->capsuleHeight;
    EXPECT_EQ(Eval("physics.SetCharacterCapsuleRadiusAndHeight(walker, 2, 5)"), "true");
    ASSERT_TRUE(Run("r, h = physics.GetCharacterCapsuleRadiusAndHeight(walker)"));
    EXPECT_NEAR(Number("r"), radius, 1e-6);
    EXPECT_NEAR(Number("h"), height, 1e-6);
    // A negative strength stops the pushing.
    EXPECT_EQ(Eval("physics.SetCharacterPushStrength(walker, 3)"), "true");
    EXPECT_TRUE(Comp(walker)->flags & PhysicsCompFlags::kPushes);
    EXPECT_EQ(Eval("physics.SetCharacterPushStrength(walker, -5)"), "true");
    EXPECT_FALSE(Comp(walker)->flags & PhysicsCompFlags::kPushes);
    // No body: the identity inverse inertia, no inertia, a null body handle.
    ASSERT_TRUE(Run("inv = physics.GetInertiaInvLocal(walker)"));
    for (int i = 1; i <= 16; ++i)
        EXPECT_EQ(Eval("inv[" + std::to_string(i) + "]"), (i - 1) % 5 == 0 ? "1" : "0") << i;
    EXPECT_EQ(Eval("physics.GetInertiaLocal(walker)"), "nil");
    EXPECT_EQ(Eval("type(physics.GetPhysicsEntityHandle(walker))"), "userdata");
    EXPECT_EQ(Eval("physics.GetPhysicsEntityPosition ~= nil and pcall(physics.GetPhysicsEntityPosition, physics.GetPhysicsEntityHandle(walker))"), "false");
    EXPECT_EQ(Eval("physics.SetMass(walker, 5)"), "true");   // nothing to set, still true
    EXPECT_EQ(Eval("physics.MakeCharacterNonDynamic(walker, 1)"), "false");   // not thrown
    EXPECT_EQ(Eval("physics.SetCharacterShape(walker, 'nothing', false)"), "false");
    // A Ren without a proxy.
    Crate("crate", Vec4(4, 2, 0, 1));
    ASSERT_TRUE(Run("r, h = physics.GetCharacterCapsuleRadiusAndHeight(crate)"));
    EXPECT_EQ(Eval("r .. ' ' .. h"), "-1 -1");
    EXPECT_EQ(Eval("physics.SetCharacterPushStrength(crate, 3)"), "false");
    // Vehicles do nothing whatever they are given.
    EXPECT_EQ(Eval("select('#', physics.CreateVehicle(walker, 1, 2, 3)) + select('#', physics.UpdateVehicle(walker, 1, 2, true))"), "0");
}

TEST_F(PhysicsCharacterTest, ACharacterWithBodiesSplitsItsCollisionFlags)
{
    const RenID walker = Walker("walker", Vec4(0, 0, 0, 1));
    PhysicsComp* comp = Comp(walker);
    MorvekPhysicsEntity_Havok* body = PhysicsFixture::Cube(hkpMotion::MOTION_KEYFRAMED, 1.0f, 0.2f);
    ASSERT_TRUE(rig.world->AddEntity(body));
    body->owner = walker;
    body->SetCollisionTypeCountData(comp->typeCounts);
    comp->bodies.push_back({body, 2u, -1, 1});
    ASSERT_TRUE(Run("physics.SetCollisionFlags(walker, physics.collisionFlags.kAll)"));
    EXPECT_EQ(body->GetCollisionFlags(), 5119u & 0x37Au);
    EXPECT_EQ(comp->GetCombinedCollisionFlags(), (5119u & 0x37Au) | (5119u & 0x1C020Du));
    // A character keeps its types, and the call still answers true.
    const uint32_t types = comp->GetCombinedTypeFlags();
    EXPECT_EQ(Eval("physics.AddCollisionType(walker, physics.collisionFlags.kProjectile)"), "true");
    EXPECT_EQ(comp->GetCombinedTypeFlags(), types);
}

TEST_F(PhysicsCharacterTest, BreakingNeedsABreakableAndBreaksIt)
{
    gpBreakableManager = new BreakableManager;
    const RenID crate = Crate("crate", Vec4(0, 2, 0, 1));
    gpBreakableManager->CreateBreakableComp(crate, BreakableSettings());
    ASSERT_NE(gpBreakableManager->GetBreakableComp(crate), nullptr);
    Crate("plain", Vec4(3, 2, 0, 1));
    EXPECT_EQ(Eval("physics.BreakRen(plain)"), "false");
    EXPECT_EQ(Eval("physics.BreakRen(crate)"), "true");
    EXPECT_TRUE(gpBreakableManager->GetBreakableComp(crate)->IsBroken());
    EXPECT_EQ(Eval("physics.EnableBreakable(crate, false)"), "true");
    delete gpBreakableManager;
    gpBreakableManager = nullptr;
}

TEST_F(PhysicsCharacterTest, AContactBelowTheThresholdIsRecordedButNotAnnounced)
{
    static int announced = 0;
    announced = 0;
    RenScriptCollisionListener::SetNotifier([](uint32_t, const float*, float, uint32_t, MorvekPhysicsEntity_Base*) { ++announced; });
    Floor();
    Crate("slow", Vec4(0, 0.6f, 0, 1));
    Crate("fast", Vec4(3, 0.6f, 0, 1));
    ASSERT_TRUE(Run("physics.AddCollisionListener(slow, 1000) physics.AddCollisionListener(fast) "
                    "physics.Activate(slow) physics.Activate(fast)"));
    Step(1.0f);
    RenScriptCollisionListener::SetNotifier(nullptr);
    EXPECT_EQ(Eval("physics.Collided(slow)"), "true");
    EXPECT_EQ(Eval("physics.Collided(fast)"), "true");
    EXPECT_EQ(Eval("physics.GetCollider(slow) == floor"), "true");
    EXPECT_GT(announced, 0);   // the fast one's contacts
    ASSERT_TRUE(Run("physics.RemoveCollisionListener(fast)"));
    announced = 0;
    RenScriptCollisionListener::SetNotifier([](uint32_t, const float*, float, uint32_t, MorvekPhysicsEntity_Base*) { ++announced; });
    ASSERT_TRUE(Run("physics.ResetCollisionListener(slow) physics.ApplyImpulse(slow, Vector(0, 1, 0), 2)"));
    Step(1.0f);
    RenScriptCollisionListener::SetNotifier(nullptr);
    EXPECT_EQ(Eval("physics.Collided(slow)"), "true");
    EXPECT_EQ(announced, 0);   // the slow one's are below its threshold
}

} // namespace
