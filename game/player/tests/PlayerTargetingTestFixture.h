// The targeting tests' world: the player's test world with a social and an
// AI manager, the targeting definition, targetable AIs and props, and walls
// that block the line of sight.
#pragma once

#include "game/player/tests/PlayerDravnTestFixture.h"

#include "game/ai/AIManager.h"
#include "game/components/SocialManager.h"
#include "game/schemas/QVTargetingSchema.h"
#include "physics/tests/PhysicsTestSupport.h"

#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/Scene/CameraMath.h"

#include <memory>

namespace PlayerDravnTesting {

// Select 20°, inner 30°, outer 60° either way; 30 units beyond a near plane of 1.
inline constexpr char kTargetingFile[] =
    "<QVTargetingParameters>"
    "<fRangedTargetSelectMaxHorizAngle>20</fRangedTargetSelectMaxHorizAngle>"
    "<fRangedTargetSelectMaxVertAngle>20</fRangedTargetSelectMaxVertAngle>"
    "<fRangedTargetInnerMaxHorizAngle>30</fRangedTargetInnerMaxHorizAngle>"
    "<fRangedTargetInnerMaxVertAngle>30</fRangedTargetInnerMaxVertAngle>"
    "<fRangedTargetOuterMaxHorizAngle>60</fRangedTargetOuterMaxHorizAngle>"
    "<fRangedTargetOuterMaxVertAngle>60</fRangedTargetOuterMaxVertAngle>"
    "<fRangedTargetMaxDist>30</fRangedTargetMaxDist>"
    "<fRangedTargetFrustumBasePlaneSize>1</fRangedTargetFrustumBasePlaneSize>"
    "<fRangedTargetOffsetDist>1</fRangedTargetOffsetDist>"
    "<fRangedTargetTimeOutTime>0.5</fRangedTargetTimeOutTime>"
    "<fHardLockTargetMaxDist>25</fHardLockTargetMaxDist>"
    "<fZFar>10</fZFar><fZRear>2</fZRear><fZXYFar>5</fZXYFar><fXFar>5</fXFar><fYFar>5</fYFar>"
    "</QVTargetingParameters>";

inline MorvekPhysicsEntity_Havok* TargetingWall(const Vec4& p, float hx, float hy, float hz)
{
    auto* shape = new hkpBoxShape(hkVector4(hx, hy, hz), 0.0f);
    hkpRigidBodyCinfo info;
    info.m_shape = shape;
    info.m_position = hkVector4(p.x, p.y, p.z);
    info.m_motionType = hkpMotion::MOTION_FIXED;
    auto* body = new hkpRigidBody(info);
    shape->removeReference();
    auto* wall = new MorvekPhysicsEntity_Havok(nullptr, body);
    wall->SetTypeFlags(MorvekCollisionFlags::kStatic | MorvekCollisionFlags::kLineOfSight);   // walls block sight
    return wall;
}

class PlayerTargetingTest : public PlayerDravnTest {
protected:
    void RegisterMoreTypes() override { RegisterQVTargetingSchema(); }
    void SetUp() override
    {
        extraFiles = {{"Plenk/runtime/targeting/def.qvtargeting.xml", kTargetingFile}};
        PlayerDravnTest::SetUp();
        gpSocialManager = &social;
        gpAIManager = &ais;
        BindSocialServices();
        CollisionSystem::SetWorld(rig.world);
        social.SetWorldBounds(Vec4(-100, -20, -100, 1), Vec4(100, 20, 100, 1));
        player = MakePlayer("hero", Vec4(0, 0, 0, 1));
        ASSERT_NE(player, nullptr);
        SocialComp* own = social.GetOrCreateSocialComp(player->Owner());
        own->SetFaction(NameCrc("hero"));
        own->socialFlags = eSocialFlagsPlayer;
        social.SetAllAsEnemies();
        PlayerDravnTargeting& t = player->mTargeting;
        ASSERT_FLOAT_EQ(t.mRangedTargetMaxDist, 30.0f) << "the targeting definition was not read";
        t.mMeleeMaxDist = 10.0f;
        t.mMeleeMaxCos = std::cos(60.0f * kPi / 180.0f);
        t.mMeleePriorityCos = std::cos(20.0f * kPi / 180.0f);
        t.mDirectionOverrideCos = t.mMeleeMaxCos;
        t.mLosBrokenTimeout = 0.5f;
    }
    void TearDown() override
    {
        for (MorvekPhysicsEntity_Havok* wall : walls) {
            rig.world->RemoveEntity(wall);
            delete wall;
        }
        walls.clear();
        CollisionSystem::SetWorld(nullptr);
        PlayerDravnTest::TearDown();
        social.DestroyAll();
        gpSocialManager = nullptr;
        gpAIManager = nullptr;
    }
    // A targetable Ren at a place: an AI character, or a prop with only a social component.
    RenID Candidate(const char* name, const Vec4& at, bool ai, float weight = 1.0f)
    {
        RenID id = 0;
        if (ai) {
            id = MakeCharacter(name, at);
            ais.GetOrCreateAIComp(id);
        } else {
            Ren* ren = RenCreate(name, 0);
            id = ren->renID;
            gpLocationManager->GetOrCreateLocationComp(id);
            RenRecordSetPosition(ren, at);
        }
        SocialComp* comp = social.GetOrCreateSocialComp(id);
        comp->SetFaction(NameCrc("foes"));
        comp->socialFlags = eSocialFlagsEnemy;
        social.SetAllAsEnemies();
        comp->targetPriorityWeight = weight;
        social.UpdateSocialCompCell(id, at, at);
        return id;
    }
    void Wall(const Vec4& at, float hx, float hy, float hz)
    {
        walls.push_back(TargetingWall(at, hx, hy, hz));
        ASSERT_TRUE(rig.world->AddEntity(walls.back()));
    }
    void Move(RenID ren, const Vec4& to)
    {
        const Vec4 from = *RenGetPosition(ren);
        RenRecordSetPosition(RenGetRecord(ren), to);
        social.UpdateSocialCompCell(ren, from, to);
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            gEngineGameTime += gEngineFrameTime;
            player->mTargeting.UpdateSoftTarget();
        }
    }

    SocialManager social;
    AIManager ais;
    PlayerDravn* player = nullptr;
    std::vector<MorvekPhysicsEntity_Havok*> walls;
};

} // namespace PlayerDravnTesting
