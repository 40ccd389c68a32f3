// Navigation tests over a physics world: the kit, one world that the
// collision system casts against, the physics components, and bodies with
// their own Rens: fixed boxes (floors, planks, walls) and dynamic crates.
#pragma once

#include "game/locomotion/tests/NavTestSupport.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/base/EngineTime.h"
#include "physics/CollisionSystem.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "physics/tests/PhysicsTestSupport.h"

#include "engine/world/tests/WorldTestSupport.h"

#include <memory>
#include <vector>

namespace NavTest {

class NavPhysicsFixture : public NavFixture {
protected:
    static constexpr float kStep = 1.0f / 30.0f;

    void SetUp() override
    {
        NavFixture::SetUp();
        MorvekResetEngineTime();
        gEngineGameTime = 10.0f;
        CollisionSystem::ResetDeferredQueries();
        ASSERT_TRUE(kit.Init(stack.data(), stack.size(), false, nullptr, nullptr));
        world = new MorvekPhysicsWorld_Havok;
        ASSERT_TRUE(world->InitDefault());
        // As a loaded world has it: casts leave out the Rens they are told to ignore.
        auto* filter = new RenCollisionFilter;
        filter->Initialize();
        ASSERT_TRUE(world->AddCollisionFilter(filter));
        WorldTest::UseCollisionWorld(world);
        comps = std::make_unique<Morvek::PhysicsManager>();
        Morvek::gpPhysicsManager = comps.get();
    }
    void TearDown() override
    {
        CollisionSystem::ResetDeferredQueries();
        nav->Unload();
        comps.reset();
        Morvek::gpPhysicsManager = nullptr;
        WorldTest::UseCollisionWorld(nullptr);
        MorvekResetEngineTime();
        NavFixture::TearDown();
    }
    // A box body of the half extents centred at the point, owned by a new Ren there with a physics component.
    Morvek::RenID Body(const char* name, const VintraMath::Vec4& centre, const VintraMath::Vec4& half, bool dynamic,
                       float mass = 30.0f)
    {
        Morvek::Ren* ren = Morvek::RenCreate(name, 0);
        Morvek::gpLocationManager->GetOrCreateLocationComp(ren->renID);
        Morvek::RenRecordSetPosition(ren, VintraMath::Vec4(centre.x, centre.y, centre.z, 1.0f));
        Morvek::PhysicsComp* comp = comps->GetOrCreatePhysicsComp(ren->renID);
        hkpRigidBodyCinfo info;
        auto* shape = new hkpBoxShape(hkVector4(half.x, half.y, half.z), 0.0f);
        info.m_shape = shape;
        info.m_position = hkVector4(centre.x, centre.y, centre.z);
        info.m_motionType = dynamic ? hkpMotion::MOTION_DYNAMIC : hkpMotion::MOTION_FIXED;
        if (dynamic)
            hkpInertiaTensorComputer::setShapeVolumeMassProperties(shape, mass, info);
        auto* body = new MorvekPhysicsEntity_Havok(nullptr, new hkpRigidBody(info));
        shape->removeReference();
        body->SetTypeFlags(dynamic ? MorvekCollisionFlags::kDynamic : MorvekCollisionFlags::kStatic);
        EXPECT_TRUE(world->AddEntity(body));
        body->owner = ren->renID;
        body->SetCollisionTypeCountData(comp->typeCounts);
        comp->bodies.push_back({body, 1u, -1, 1});
        return ren->renID;
    }
    hkpRigidBody* RigidBody(Morvek::RenID ren) const
    {
        return static_cast<MorvekPhysicsEntity_Havok*>(comps->FindPhysicsComp(ren)->FirstBody())->GetRigidBody();
    }
    // Moves the body and its Ren together.
    void Place(Morvek::RenID ren, const VintraMath::Vec4& at)
    {
        RigidBody(ren)->setPosition(hkVector4(at.x, at.y, at.z));
        Morvek::RenRecordSetPosition(Morvek::RenGetRecord(ren), VintraMath::Vec4(at.x, at.y, at.z, 1.0f));
    }
    // The frame as the navigation sees it: last frame's casts answered, then the think pass.
    void NavFrame(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            CollisionSystem::ProcessDeferredQueries();
            gEngineGameTime += kStep;
            nav->ThinkAll();
        }
    }

    std::vector<unsigned char> stack = std::vector<unsigned char>(1 << 20);
    MorvekPhysicsManager_Havok kit;
    MorvekPhysicsWorld_Havok* world = nullptr;
    std::unique_ptr<Morvek::PhysicsManager> comps;
};

} // namespace NavTest
