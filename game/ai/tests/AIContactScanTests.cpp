// The AI's contact scan in the abilities' test world: a character AI whose
// surroundings volume (the box its physics component keeps around its
// character) holds a thrown prop; the prop is tested as an incoming object
// and, coming at the AI from the front, raises the challenge signal when the
// AI takes such objects as a challenge.

#include "game/powers/tests/GameTestWorld.h"

#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/ComponentLookups.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/schemas/GameSchemas.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "physics/MorvekPhysicsCollisionVolume.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"

#include "hkpRigidBody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

class AIContactScanTest : public GameTestWorld::AbilityWorld {
protected:
    void SetUp() override
    {
        AbilityWorld::SetUp();
        RegisterAIAttribSchema();
        BindAIServices();
    }
    // The dodger: an AI at the origin facing +z, with a character and so its
    // surroundings volume.
    RenID Dodger(bool challenged)
    {
        const RenID id = Make("dodger", Vec4(0, 0, 0, 1), kCharacter | kAI);
        aiManager->InitAIComp(id);
        Face(id, Vec4(0, 0, 1, 0));
        PhysicsComp* physics = gpPhysicsManager->GetOrCreatePhysicsComp(id);
        physics->CreateCharacter(RenGetMatrix(id)->matrix);
        RenAttribSetBoolean(id, kAIChallengedAttrib, challenged);
        return id;
    }
    // A thrown prop: a sphere of radius 0.25 at the point with the velocity,
    // its Ren standing where its body is.
    RenID Prop(const char* name, const Vec4& at, const Vec4& velocity)
    {
        const RenID id = Make(name, at, 0);
        PhysicsComp* comp = gpPhysicsManager->GetOrCreatePhysicsComp(id);
        MorvekPhysics::SphereShapeDesc sphere;
        sphere.radius = 0.25f;
        MorvekPhysicsEntity_Base* body = rig.world->CreateSphereBody(false, sphere, at);
        body->owner = id;
        comp->bodies.push_back({body, 1u, -1, 1});
        body->SetCollisionTypeCountData(comp->typeCounts);
        static_cast<MorvekPhysicsEntity_Havok*>(body)->GetRigidBody()->setLinearVelocity(
            hkVector4(velocity.x, velocity.y, velocity.z));
        return id;
    }
    // A frame's clock and the physics step that tells the volumes what overlaps them.
    void PhysicsStep()
    {
        Advance(1.0f / 30.0f);
        rig.world->Step(1.0f / 60.0f, false);
    }
};

TEST_F(AIContactScanTest, APropFlyingAtTheAIFromTheFrontIsItsChallenge)
{
    struct Case {
        const char* what;
        Vec4 at, velocity;
        bool challenged;
        bool inVolume, incoming;
        bool challenge, losingBalance;
    };
    const Case cases[] = {
        {"at it from the front, 3 away", {0, 1.2f, 3, 1}, {0, 0, -20, 0}, true, true, true, true, false},
        {"the same, an AI that takes nothing as a challenge", {0, 1.2f, 3, 1}, {0, 0, -20, 0}, false, true, true, false, false},
        {"at it from behind", {0, 1.2f, -3, 1}, {0, 0, 20, 0}, true, true, true, false, false},
        {"moving away", {0, 1.2f, 3, 1}, {0, 0, 20, 0}, true, true, false, false, false},
        // A free object's path over two seconds falls with gravity: at 8
        // a second from 3 away it is foreseen to pass under the AI's feet.
        {"falling short", {0, 1.2f, 3, 1}, {0, 0, -8, 0}, true, true, false, false, false},
        {"slower than the 4.25 an object needs", {0, 1.2f, 3, 1}, {0, 0, -4, 0}, true, true, false, false, false},
        {"passing 2.5 to its side", {2.5f, 1.2f, 3, 1}, {0, 0, -20, 0}, true, true, false, false, false},
        {"outside the surroundings volume", {0, 1.2f, 4.5f, 1}, {0, 0, -20, 0}, true, false, false, false, false},
        {"within two frames of it", {0, 1.2f, 0.8f, 1}, {0, 0, -20, 0}, true, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RenID ai = Dodger(c.challenged);
        const PhysicsComp* physics = PhysicsOf(ai);
        ASSERT_NE(physics->phantom, nullptr) << "a character keeps its surroundings volume";
        const RenID prop = Prop("prop", c.at, c.velocity);
        PhysicsStep();
        AIComp& comp = *AI(ai);
        EXPECT_EQ(comp.ScanContacts(), c.inVolume ? 1 : 0) << "the prop is the one owner the volume may hold";
        EXPECT_EQ(comp.incomingObject, c.incoming ? prop : 0u);
        EXPECT_EQ(comp.incomingEntity != nullptr, c.incoming);
        EXPECT_EQ(InSignalOf(ai, kIn_Challenge), c.challenge);
        EXPECT_EQ(InSignalOf(ai, kIn_LosingBalance), c.losingBalance);
        if (c.incoming) {
            EXPECT_LT(std::fabs(comp.incomingImpact.x - c.at.x), 0.01f) << "the impact lies on its path";
        }
        RenDestroy(prop);
        RenDestroy(ai);
    }
}

// Once challenged, the AI keeps the prop as its threat while the prop keeps
// coming, and lets it go once it has flown past; its own body, what it holds
// and a scan that is off never count.
TEST_F(AIContactScanTest, TheThreatLastsWhileThePropComesAndTheScanSkipsWhatItMust)
{
    const RenID ai = Dodger(true);
    AIComp& comp = *AI(ai);
    const RenID prop = Prop("prop", Vec4(0, 1.2f, 3, 1), Vec4(0, 0, -20, 0));
    PhysicsStep();
    comp.ScanContacts();
    ASSERT_EQ(comp.incomingObject, prop);
    ASSERT_TRUE(InSignalOf(ai, kIn_Challenge));
    comp.ScanContacts();
    EXPECT_EQ(comp.incomingObject, prop) << "already challenged: found again, still the threat";
    EXPECT_TRUE(InSignalOf(ai, kIn_Challenge));
    // Past it, moving away behind it.
    auto* body = static_cast<MorvekPhysicsEntity_Havok*>(PhysicsOf(prop)->FirstBody());
    body->GetRigidBody()->setPosition(hkVector4(0, 1.2f, -2, 0));
    RenGetMatrix(prop)->SetPosition(Vec4(0, 1.2f, -2, 1), true);
    PhysicsStep();
    comp.ScanContacts();
    EXPECT_EQ(comp.incomingObject, 0u) << "flown past";

    struct Skip {
        const char* what;
        std::function<void(bool)> set;
    };
    body->GetRigidBody()->setPosition(hkVector4(0, 1.2f, 3, 0));
    RenGetMatrix(prop)->SetPosition(Vec4(0, 1.2f, 3, 1), true);
    PhysicsStep();
    const Skip skips[] = {
        {"the scan is off", [&](bool on) { comp.contactScanEnabled = !on; }},
        {"it rides another AI", [&](bool on) { comp.riddenAI = on ? 999u : 0u; }},
        {"a large mover", [&](bool on) { comp.largeMover = on; }},
        {"a turret", [&](bool on) { comp.turret = on; }},
        {"the prop is what it holds", [&](bool on) { comp.heldObject = on ? prop : 0u; }},
        {"the prop is its own projectile", [&](bool on) {
             if (on)
                 comp.AddRecentProjectile(prop);
             else
                 comp.recentProjectiles[0].ren = 0;
         }},
    };
    for (const Skip& s : skips) {
        SCOPED_TRACE(s.what);
        s.set(true);
        comp.ScanContacts();
        EXPECT_EQ(comp.incomingObject, 0u);
        s.set(false);
        comp.ScanContacts();
        EXPECT_EQ(comp.incomingObject, prop) << "and found once that is undone";
    }
}

} // namespace
