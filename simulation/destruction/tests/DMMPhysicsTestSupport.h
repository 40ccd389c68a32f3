// Destruction tests against a real physics world: the cast fixture with a
// physics manager and one world that the collision system and the tet
// proxies use, and props with physics bodies of given shapes.
#pragma once

#include "simulation/destruction/tests/DMMCastTestSupport.h"

#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsManager_Havok.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsComp.h"

#include "hkpConvexShapes.h"
#include "hkpRigidBody.h"
#include "hkpShapeUtilities.h"

#include <memory>
#include <vector>

namespace DMMTest {

class DMMPhysicsFixture : public DMMCastFixture {
protected:
    void SetUp() override
    {
        DMMCastFixture::SetUp();
        physics = std::make_unique<MorvekPhysicsManager_Havok>();
        stack.resize(1 << 20);
        ASSERT_TRUE(physics->Init(stack.data(), stack.size(), false, nullptr, nullptr));
        world = new MorvekPhysicsWorld_Havok;
        ASSERT_TRUE(world->InitDefault());
        CollisionSystem::SetWorld(world);
        log.frameTime = 1.0f / 60.0f;
        mModel.breakable = 0;  // no spare nodes unless a test gives them
    }
    void TearDown() override
    {
        // The manager and its pool go while the world is there, the physics
        // components (and their bodies) while their entities are.
        mManager.reset();
        Morvek::gpDMMManager = nullptr;
        mPhysicsComps.clear();
        DMMCastFixture::TearDown();
        CollisionSystem::SetWorld(nullptr);
        physics.reset();
        world = nullptr;
    }
    // A physics component for the entity holding the bodies (dynamic unless fixed).
    Morvek::PhysicsComp* GivePhysics(Morvek::RenID ren, std::initializer_list<MorvekPhysicsEntity_Base*> bodies)
    {
        auto comp = std::make_unique<Morvek::PhysicsComp>(ren, Morvek::RenGetRecord(ren));
        for (MorvekPhysicsEntity_Base* body : bodies) {
            comp->bodies.push_back({body, 0, -1, 1});
            body->SetCollisionTypeCountData(comp->typeCounts);
        }
        Morvek::RenGetRecord(ren)->physics = comp.get();
        mPhysicsComps.push_back(std::move(comp));
        return mPhysicsComps.back().get();
    }

    std::vector<unsigned char> stack;
    std::unique_ptr<MorvekPhysicsManager_Havok> physics;
    MorvekPhysicsWorld_Havok* world = nullptr;
    std::vector<std::unique_ptr<Morvek::PhysicsComp>> mPhysicsComps;
};

} // namespace DMMTest
