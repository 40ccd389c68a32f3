// A physics manager with the kit set up and one world built over it, and
// bodies for the world's tests.
#pragma once

#include "physics/CollisionListeners.h"
#include "physics/MorvekPhysicsManager_Havok.h"
#include "physics/MorvekPhysicsWorld_Havok.h"

#include "hkpConvexShapes.h"
#include "hkpRigidBody.h"
#include "hkpShapeUtilities.h"

#include "tests/support/HkxWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// Counts a kit body's removals from its world.
struct RemovalCounter : hkpEntityListener {
    int removed = 0;
    void entityRemovedCallback(hkpEntity*) override { ++removed; }
};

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

    // A floor and six boxes dropped onto it in a leaning stack, which
    // tumbles for a second or two: a world whose steps meet many pairs.
    static std::vector<MorvekPhysicsEntity_Havok*> TumblingPile(MorvekPhysicsWorld_Havok* into)
    {
        MorvekPhysicsEntity_Havok* floor = Cube(hkpMotion::MOTION_FIXED, -5.0f, 5.0f);
        floor->SetTypeFlags(MorvekCollisionFlags::kStatic);
        EXPECT_TRUE(into->AddEntity(floor));
        std::vector<MorvekPhysicsEntity_Havok*> boxes;
        for (int i = 0; i < 6; ++i) {
            MorvekPhysicsEntity_Havok* box =
                Cube(hkpMotion::MOTION_DYNAMIC, 0.6f + 0.9f * float(i), 0.4f, 0.3f * float(i % 3) - 0.3f);
            box->SetTypeFlags(MorvekCollisionFlags::kDynamic);
            EXPECT_TRUE(into->AddEntity(box));
            box->GetRigidBody()->activate();
            boxes.push_back(box);
        }
        return boxes;
    }
    // The boxes' places, rotations and velocities, to be compared bit for bit.
    static std::vector<float> BodyStates(const std::vector<MorvekPhysicsEntity_Havok*>& boxes)
    {
        std::vector<float> values;
        for (MorvekPhysicsEntity_Havok* box : boxes) {
            const hkpRigidBody* body = box->GetRigidBody();
            const hkVector4 &p = body->getPosition(), &v = body->getLinearVelocity(), &w = body->getAngularVelocity();
            const hkQuaternion& q = body->getRotation();
            values.insert(values.end(), {p(0), p(1), p(2), q(0), q(1), q(2), q(3), v(0), v(1), v(2), w(0), w(1), w(2)});
        }
        return values;
    }

protected:
    std::vector<unsigned char> stack;
    std::unique_ptr<MorvekPhysicsManager_Havok> manager;
    MorvekPhysicsWorld_Havok* world = nullptr;
};

// The packfile of the described bodies, written as a binary file at the
// path (which the caller removes) and read back from memory as the catalog
// hands it over; null, with a test failure, when either step fails. The
// caller releases it.
inline MorvekPhysicsWorld_Havok::LoadedPackfile* LoadDescribedPackfile(const std::string& description,
                                                                       const std::filesystem::path& path)
{
    HkxWriter::Scene scene;
    std::string error;
    if (!HkxWriter::Describe(description, scene, error) ||
        !HkxWriter::Write(scene.root, path.string(), HkxWriter::Format::kBinary, error)) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto* packfile = MorvekPhysicsWorld_Havok::LoadPackfileFromMemory(bytes.data(), bytes.size(),
                                                                       path.filename().c_str(), nullptr);
    EXPECT_NE(packfile, nullptr) << path;
    return packfile;
}
