// A physics manager with the kit set up and one world built over it, and
// bodies for the world's tests.
#pragma once

#include "physics/CollisionListeners.h"
#include "physics/MorvekPhysicsManager_Havok.h"
#include "physics/MorvekPhysicsWorld_Havok.h"

#include "hkpConvexShapes.h"
#include "hkpRigidBody.h"
#include "hkpShapeUtilities.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class PhysicsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager = std::make_unique<MorvekPhysicsManager_Havok>();
        stack.resize(1 << 20);
        ASSERT_TRUE(manager->Init(stack.data(), stack.size(), false, nullptr, nullptr));
        world = new MorvekPhysicsWorld_Havok;
        ASSERT_TRUE(world->InitDefault());
    }
    void TearDown() override
    {
        manager.reset();  // destroys the world and every body left
        world = nullptr;
    }

public:
    // A cube of the half extent at the height; the entity holds its body.
    static MorvekPhysicsEntity_Havok* Cube(hkpMotion::MotionType type, float y, float halfExtent = 0.5f,
                                           float x = 0.0f)
    {
        hkpRigidBodyCinfo info;
        auto* shape = new hkpBoxShape(hkVector4(halfExtent, halfExtent, halfExtent), 0.0f);
        info.m_shape = shape;
        info.m_position = hkVector4(x, y, 0.0f);
        info.m_motionType = type;
        if (type == hkpMotion::MOTION_DYNAMIC)
            hkpInertiaTensorComputer::setShapeVolumeMassProperties(shape, 1.0f, info);
        auto* body = new hkpRigidBody(info);
        shape->removeReference();
        return new MorvekPhysicsEntity_Havok(nullptr, body);
    }

protected:
    std::vector<unsigned char> stack;
    std::unique_ptr<MorvekPhysicsManager_Havok> manager;
    MorvekPhysicsWorld_Havok* world = nullptr;
};
