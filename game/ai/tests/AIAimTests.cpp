// Where an AI aims, in the abilities' test world: delegated aiming through
// the turret it operates (and a ring of aimers that ends), an operated
// turret's target, the standing-height floor of the aim point, jitter, and
// the turret arc found by deferred floor probes over real floors.

#include "game/powers/tests/GameTestWorld.h"

#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/QuorvaneServices.h"
#include "game/schemas/GameSchemas.h"

#include "engine/base/EngineTime.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsCollisionFilter.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Havok.h"

#include "hkpConvexShapes.h"
#include "hkpRigidBody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Morvek;
using VintraMath::Vec4;

namespace {

constexpr float kStep = 0.5235988f;

class AIAimTest : public GameTestWorld::AbilityWorld {
protected:
    void SetUp() override
    {
        AbilityWorld::SetUp();
        RegisterAIAttribSchema();
        BindAIServices();
        previousWorld = CollisionSystem::GetWorld();
        CollisionSystem::SetWorld(rig.world);
    }
    void TearDown() override
    {
        CollisionSystem::ResetDeferredQueries();
        for (auto& body : floors)
            rig.world->RemoveEntity(body.get());
        floors.clear();
        CollisionSystem::SetWorld(previousWorld);
        AbilityWorld::TearDown();
    }
    RenID MakeAI(const char* name, const Vec4& at = Vec4(0, 0, 0, 1), bool isTurret = false)
    {
        const RenID id = Make(name, at, kCharacter);
        RenAttribSetBoolean(id, kAITurretAttrib, isTurret);
        aiManager->GetOrCreateAIComp(id);
        aiManager->InitAIComp(id);
        return id;
    }
    // A fixed floor slab whose top is at y 0, over [x0, x1] × [z0, z1].
    void Floor(float x0, float x1, float z0, float z1)
    {
        hkpRigidBodyCinfo info;
        auto* shape = new hkpBoxShape(hkVector4(0.5f * (x1 - x0), 0.5f, 0.5f * (z1 - z0)), 0.0f);
        info.m_shape = shape;
        info.m_position = hkVector4(0.5f * (x0 + x1), -0.5f, 0.5f * (z0 + z1));
        info.m_motionType = hkpMotion::MOTION_FIXED;
        auto* body = new hkpRigidBody(info);
        shape->removeReference();
        floors.push_back(std::make_unique<MorvekPhysicsEntity_Havok>(nullptr, body));
        floors.back()->SetTypeFlags(MorvekCollisionFlags::kStatic);
        ASSERT_TRUE(rig.world->AddEntity(floors.back().get()));
    }
    // Arc-search frames: one step of the search, then the deferred rays are answered.
    int Search(AIComp& turretAI, int frames)
    {
        int pendingPeak = 0;
        for (int i = 0; i < frames; ++i) {
            turretAI.turretInfo.UpdateValidAngles();
            pendingPeak = std::max(pendingPeak, CollisionSystem::PendingQueryCount());
            CollisionSystem::ProcessDeferredQueries();
        }
        return pendingPeak;
    }
    std::vector<std::unique_ptr<MorvekPhysicsEntity_Havok>> floors;
    MorvekPhysicsWorld_Havok* previousWorld = nullptr;
};

TEST_F(AIAimTest, AnOperatorAimsWithItsTurretsRecordAndARingOfAimersEnds)
{
    const RenID turretRen = MakeAI("turret", Vec4(0, 0, 0, 1), true);
    const RenID gunner = MakeAI("gunner", Vec4(0, 0, -1, 1));
    const RenID foe = Make("foe", Vec4(0, 0, 10, 1));
    AIComp& turretAI = *AI(turretRen);
    AIComp& gunnerAI = *AI(gunner);
    turretAI.turretInfo.ClaimBy(gunner);
    turretAI.turretInfo.operated = true;
    gunnerAI.target = foe;
    ASSERT_EQ(gunnerAI.AimingAI(), &turretAI);
    gunnerAI.RefreshAim(true);   // refreshes the turret's record
    EXPECT_EQ(turretAI.aim.aimRen, foe) << "the operated turret aims at its operator's target";
    EXPECT_EQ(gunnerAI.aim.aimRen, 0u);
    Vec4 turretPoint, gunnerPoint;
    ASSERT_TRUE(turretAI.GetAimTarget(turretPoint));
    ASSERT_TRUE(gunnerAI.GetAimTarget(gunnerPoint));
    EXPECT_FLOAT_EQ(gunnerPoint.z, turretPoint.z);
    EXPECT_NEAR(turretPoint.z, 10.0f, 1e-3f);
    ASSERT_NE(GetQuorvaneServices().aiAimPoint, nullptr);
    EXPECT_NEAR(GetQuorvaneServices().aiAimPoint(gunner).z, 10.0f, 1e-3f);

    // Its own target would be another Ren: the operator's wins.
    const RenID other = Make("other", Vec4(10, 0, 0, 1));
    turretAI.target = other;
    gunnerAI.RefreshAim(true);
    EXPECT_EQ(turretAI.aim.aimRen, foe);

    // A ring of aimers stops at the first AI met again (the refresh returns).
    turretAI.turretInUse = gunner;
    EXPECT_EQ(gunnerAI.AimingAI(), &turretAI);
    EXPECT_EQ(turretAI.AimingAI(), &gunnerAI);
    gunnerAI.RefreshAim(true);
    EXPECT_TRUE(gunnerAI.GetAimTarget(gunnerPoint));
}

TEST_F(AIAimTest, TheAimPointNeverFallsBelowTheTargetsStandingHeight)
{
    const RenID ren = MakeAI("shooter");
    const RenID foe = Make("foe", Vec4(0, 2.0f, 8, 1), kCharacter);   // standing on a raised floor at 2
    AIComp& ai = *AI(ren);
    ai.abilityData.target = ai.abilityData.secondaryTarget = foe;
    ai.SetAimFromAbility(AbilityKey("plain"));
    ASSERT_EQ(ai.aim.aimRen, foe);
    CharacterOf(foe)->stateTimer.position = Vec4(0, 2.0f, 8, 1);
    ai.aim.point.y = 0.5f;   // as a spread aiming low would
    Vec4 point, record;
    ASSERT_TRUE(ai.GetAimTarget(point, &record));
    EXPECT_GE(point.y, 2.0f);
    CharacterOf(foe)->stateTimer.position = Vec4(0, 5.0f, 8, 1);   // far above it: no floor
    ASSERT_TRUE(ai.GetAimTarget(point));
    EXPECT_FLOAT_EQ(point.y, 0.5f);
    // Before it aims at anything the weapons' aim point is its target's place.
    const RenID idle = MakeAI("idle");
    AI(idle)->target = foe;
    EXPECT_FLOAT_EQ(GetQuorvaneServices().aiAimPoint(idle).z, 8.0f);
}

TEST_F(AIAimTest, WithoutJitterTheSpreadOffsetsStayZero)
{
    const RenID ren = MakeAI("steady");
    const RenID foe = Make("foe", Vec4(0, 0, 8, 1));
    AIComp& ai = *AI(ren);
    ai.abilityData.target = ai.abilityData.secondaryTarget = foe;
    for (const float jitter : {0.0f, 0.1f}) {
        SCOPED_TRACE(jitter);
        Ability* def = Def("plain");
        SetFloat(def, 0xA2B7347C, jitter);
        SetFloat(def, 0xCB8F415B, jitter);
        ai.SetAimFromAbility(AbilityKey("plain"));
        for (int i = 0; i < 5; ++i) {
            Advance(0.1f);
            ai.RefreshAim(true);
        }
        if (jitter == 0.0f) {
            EXPECT_EQ(ai.aim.spread1, 0.0f);
            EXPECT_EQ(ai.aim.spread2, 0.0f);
        } else {
            EXPECT_NE(ai.aim.spread1 * ai.aim.spread1 + ai.aim.spread2 * ai.aim.spread2, 0.0f);
        }
    }
}

TEST_F(AIAimTest, TheOperatorsDistanceSetsWhereTheArcIsProbed)
{
    // A floor 1.5 round the turret: 1.25 away stands on it, 4.25 away does not.
    struct Case {
        float radius;
        float distance;   // what GetOperatorPoint answers
        float limit;      // the left limit found
    };
    for (const Case c : {Case{-1.0f, 1.0f, 3.14159265f}, Case{2.0f, 4.0f, 0.0f}}) {
        SCOPED_TRACE(c.radius);
        Floor(-1.5f, 1.5f, -1.5f, 1.5f);
        const RenID turretRen = MakeAI("turret", Vec4(0, 0, 0, 1), true);
        AIComp& turretAI = *AI(turretRen);
        turretAI.turretInfo.operatorRadius = c.radius;
        turretAI.turretInfo.Reset();
        Vec4 point;
        float distance = 0.0f;
        turretAI.turretInfo.GetOperatorPoint(point, distance);
        EXPECT_FLOAT_EQ(distance, c.distance);
        EXPECT_NEAR(point.z, -std::fabs(c.radius), 1e-5f) << "behind it, away from where it aims";
        Search(turretAI, 40);
        EXPECT_TRUE(turretAI.turretInfo.limitsValid);
        EXPECT_NEAR(turretAI.turretInfo.left.angle, c.limit, 1e-5f);
        EXPECT_NEAR(turretAI.turretInfo.right.angle, -c.limit, 1e-5f);
        TearDown();
        SetUp();
    }
}

TEST_F(AIAimTest, FloorFloorNoneEndsTheArcOneStepBackAndTheSearchThenStops)
{
    // The operator stands 1.25 behind the turret: floor at 30 and 60 degrees
    // round either side, none at 90.
    Floor(-1.15f, 1.15f, -3.0f, -0.3f);
    const RenID turretRen = MakeAI("turret", Vec4(0, 0, 0, 1), true);
    AIComp& turretAI = *AI(turretRen);
    AIComp::AITurretInfo& info = turretAI.turretInfo;
    Search(turretAI, 1);
    EXPECT_FALSE(info.leftFound);
    EXPECT_GE(info.left.query.slot, 0) << "one deferred probe per side and frame";
    Search(turretAI, 10);
    ASSERT_TRUE(info.leftFound && info.rightFound);
    EXPECT_TRUE(info.limitsValid);
    EXPECT_NEAR(info.left.angle, 2.0f * kStep, 1e-5f);
    EXPECT_NEAR(info.right.angle, -2.0f * kStep, 1e-5f);
    EXPECT_EQ(Search(turretAI, 3), 0) << "no more probes once both limits are found";
    info.ClearArcs();
    EXPECT_GT(Search(turretAI, 1), 0) << "a new seat searches again";
}

} // namespace
