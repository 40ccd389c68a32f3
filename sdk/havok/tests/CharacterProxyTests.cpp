// Character proxies in small scenes: a floor, walls, ramps, a moving
// platform and boxes of 10 kg and 1,000 kg, with a capsule 2 m high.
#include "hkpCharacterProxy.h"

#include "KitTestWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// One step of 1/60 s serves both the proxy's integrate and the world's step, so 60 turns of a loop
// cover one second and an expected path is simply speed times steps / 60.
constexpr hkReal kDt = 1.0f / 60.0f;
constexpr hkReal kRadius = 0.5f;
// The gap the proxy is told to leave between its capsule and a surface. Characters on the floor
// start this far above it, and the expected stopping places subtract it together with kRadius.
constexpr hkReal kKeepDistance = 0.01f;
constexpr hkReal kPi = 3.14159265f;

// A fixed or moving box of the half extents at the position, turned about z by angle.
hkpRigidBody* addBox(hkpWorld* world, const hkVector4& halfExtents, const hkVector4& position,
                     hkpMotion::MotionType type = hkpMotion::MOTION_FIXED, hkReal angleZ = 0.0f, hkReal mass = 1.0f)
{
    // The convex radius is 0, so the faces lie exactly at the half extents and the distances the
    // tests expect can be worked out from them.
    return addBody(world, new hkpBoxShape(halfExtents, 0.0f), type, position, mass, hkQuaternion(hkVector4(0, 0, 1), angleZ));
}

// A floor 100 m across with its top at y = 0.
hkpRigidBody* addFloor(hkpWorld* world)
{
    return addBox(world, hkVector4(50, 0.5f, 50), hkVector4(0, -0.5f, 0));
}

// A slab whose top face, tilted by angle about z, passes through the origin.
hkpRigidBody* addRamp(hkpWorld* world, hkReal angle)
{
    // The y axis turned by angle about z. The slab's centre lies half a thickness behind the top
    // face along this normal: at 30 degrees the normal is (-0.5, 0.866, 0) and the centre (0.25,
    // -0.433, 0). The slope rises towards +x.
    const hkVector4 normal(-std::sin(angle), std::cos(angle), 0);
    return addBox(world, hkVector4(20, 0.5f, 20), hkVector4(-0.5f * normal(0), -0.5f * normal(1), 0),
                  hkpMotion::MOTION_FIXED, angle);
}

// Gives up one reference instead of deleting, since the proxy is reference counted.
struct ProxyDeleter {
    void operator()(hkpCharacterProxy* p) const { p->removeReference(); }
};
using ProxyPtr = std::unique_ptr<hkpCharacterProxy, ProxyDeleter>;

hkpCharacterProxyCinfo characterCinfo(hkpShapePhantom* phantom, const hkVector4& position, hkReal maxSlope)
{
    hkpCharacterProxyCinfo info;
    info.m_position = position;
    info.m_shapePhantom = phantom;
    info.m_keepDistance = kKeepDistance;
    info.m_keepContactTolerance = 0.1f;
    info.m_maxSlope = maxSlope;
    // With this set, checkSupport also renews m_manifold, so a test can read the manifold after a
    // check without integrating first.
    info.m_refreshManifoldInCheckSupport = true;
    return info;
}

// A capsule 2 m high standing with its lowest point on position, in the world.
ProxyPtr addCharacter(hkpWorld* world, const hkVector4& position, hkReal maxSlope = kPi / 4)
{
    // The axis runs from y = 0.5 to y = 1.5 in the capsule's own space. With the radius of 0.5 the
    // shape spans 0 to 2, which is why a character's position is the place of its feet and not of
    // its middle.
    auto* capsule = new hkpCapsuleShape(hkVector4(0, kRadius, 0), hkVector4(0, 2.0f - kRadius, 0), kRadius);
    auto* phantom = new hkpSimpleShapePhantom(capsule, hkTransform::getIdentity());
    // Each creation reference is dropped only after the next holder has been given the object: the
    // shape once the phantom has it, the phantom once the world and the proxy have it. Dropping
    // one earlier could destroy the object while it is still being handed over.
    capsule->removeReference();
    world->addPhantom(phantom);
    ProxyPtr proxy(new hkpCharacterProxy(characterCinfo(phantom, position, maxSlope)));
    phantom->removeReference();
    return proxy;
}

// The deepest overlap of the character's phantom with anything, 0 when none.
hkReal deepestOverlap(hkpCharacterProxy& proxy)
{
    // Distances are signed, negative where shapes overlap. The minimum starts at 0, so the answer
    // is never positive: an overlap of 2 mm gives -0.002, and mere closeness gives 0. Callers
    // therefore test it with EXPECT_GE against a small negative limit.
    hkpAllCdPointCollector points;
    proxy.getShapePhantom()->getClosestPoints(points);
    hkReal deepest = 0.0f;
    for (const hkpRootCdPoint& p : points.getHits())
        deepest = std::min(deepest, p.m_contact.getDistance());
    return deepest;
}

// ---- cinfo ----------------------------------------------------------------------------------

TEST(CharacterProxyCinfo, ReadBackGivesEveryMemberAndUpdateChangesThem)
{
    WorldPtr world = makeTestWorld();
    ProxyPtr proxy = addCharacter(world.get(), hkVector4(1, 2, 3));
    // Filled from the proxy before anything is changed, so that the phantom, which the test does
    // not set, goes back in as the one the proxy already holds.
    hkpCharacterProxyCinfo info;
    proxy->getCinfo(info);
    info.m_velocity.set(0.5f, 0, -1);
    info.m_dynamicFriction = 0.25f;
    info.m_staticFriction = 0.75f;
    info.m_keepContactTolerance = 0.2f;
    info.m_up.set(0, 0, 1);
    info.m_extraUpStaticFriction = 0.1f;
    info.m_extraDownStaticFriction = 0.3f;
    info.m_keepDistance = 0.02f;
    info.m_contactAngleSensitivity = 5.0f;
    info.m_userPlanes = 6;
    info.m_maxCharacterSpeedForSolver = 7.0f;
    info.m_characterStrength = 100.0f;
    info.m_characterMass = 80.0f;
    info.m_maxSlope = 0.5f;
    info.m_penetrationRecoverySpeed = 2.0f;
    info.m_maxCastIterations = 3;
    info.m_refreshManifoldInCheckSupport = false;
    info.m_position.set(4, 5, 6);
    proxy->updateFromCinfo(info);

    // Read into a second, fresh cinfo, so a member that getCinfo failed to write could not pass by
    // still holding the value set above. The comparisons are exact because stored values should
    // come back unchanged.
    hkpCharacterProxyCinfo back;
    proxy->getCinfo(back);
    EXPECT_EQ(back.m_position(0), 4.0f);
    EXPECT_EQ(back.m_position(1), 5.0f);
    EXPECT_EQ(back.m_position(2), 6.0f);
    EXPECT_EQ(back.m_velocity(2), -1.0f);
    EXPECT_EQ(back.m_dynamicFriction, 0.25f);
    EXPECT_EQ(back.m_staticFriction, 0.75f);
    EXPECT_EQ(back.m_keepContactTolerance, 0.2f);
    EXPECT_EQ(back.m_up(2), 1.0f);
    EXPECT_EQ(back.m_extraUpStaticFriction, 0.1f);
    EXPECT_EQ(back.m_extraDownStaticFriction, 0.3f);
    EXPECT_EQ(back.m_shapePhantom, proxy->getShapePhantom());
    EXPECT_EQ(back.m_keepDistance, 0.02f);
    EXPECT_EQ(back.m_contactAngleSensitivity, 5.0f);
    EXPECT_EQ(back.m_userPlanes, 6);
    EXPECT_EQ(back.m_maxCharacterSpeedForSolver, 7.0f);
    EXPECT_EQ(back.m_characterStrength, 100.0f);
    EXPECT_EQ(back.m_characterMass, 80.0f);
    EXPECT_EQ(back.m_maxSlope, 0.5f);
    EXPECT_EQ(back.m_penetrationRecoverySpeed, 2.0f);
    EXPECT_EQ(back.m_maxCastIterations, 3);
    EXPECT_FALSE(back.m_refreshManifoldInCheckSupport);
    // The proxy also keeps the slope limit as a cosine, here cos 0.5 ≈ 0.8776. It must change
    // together with the angle, or the two would describe different limits.
    EXPECT_NEAR(proxy->m_maxSlopeCosine, std::cos(0.5f), 1e-6f);
}

TEST(CharacterProxyCinfo, AMaxSlopeOfAQuarterTurnReadsBackExactly)
{
    WorldPtr world = makeTestWorld();
    ProxyPtr proxy = addCharacter(world.get(), hkVector4(0, 0, 0), 1.5707964f);
    hkpCharacterProxyCinfo back;
    proxy->getCinfo(back);
    // An angle worked back from a rounded cosine may differ in its last bits. Exact equality asks
    // for the very float that was given.
    EXPECT_EQ(back.m_maxSlope, 1.5707964f);
    // characterCinfo leaves the strength alone, so this is the default: no practical limit on the
    // push.
    EXPECT_EQ(back.m_characterStrength, HK_REAL_MAX);
}

TEST(CharacterProxyCinfo, ThePhantomLivesAsLongAsTheProxyHoldsIt)
{
    WorldPtr world = makeTestWorld();
    ProxyPtr proxy = addCharacter(world.get(), hkVector4(0, 0, 0));
    hkpShapePhantom* phantom = proxy->getShapePhantom();
    EXPECT_EQ(phantom->getReferenceCount(), 2);  // the world's and the proxy's
    // Taking the phantom out of the world gives back the world's reference only. The proxy's own
    // reference keeps the phantom alive, and setPosition must still work while it is in no world.
    world->removePhantom(phantom);
    EXPECT_EQ(phantom->getReferenceCount(), 1);
    proxy->setPosition(hkVector4(3, 0, 0));
    EXPECT_EQ(proxy->getPosition()(0), 3.0f);
}

// ---- support --------------------------------------------------------------------------------

enum class Scene { Floor, Ramp30, Ramp60, Air, Platform };

// One scene and the answer expected from it. For an unsupported state the normal and the surface
// velocity are placeholders, as the test returns before comparing them.
struct SupportCase {
    std::string name;
    Scene scene;
    hkpSurfaceInfo::SupportedState state;
    hkVector4 normal;
    hkVector4 surfaceVelocity;
};

std::vector<SupportCase> supportCases()
{
    // Both ramps are judged against the 45 degree limit that addCharacter sets by default: 30
    // degrees lies within it and supports, 60 degrees lies beyond it and slides. The normals
    // follow the same (-sin, cos, 0) rule as addRamp.
    const hkReal s30 = std::sin(kPi / 6), c30 = std::cos(kPi / 6);
    const hkReal s60 = std::sin(kPi / 3), c60 = std::cos(kPi / 3);
    return {
        {"FlatFloorSupportsStraightUp", Scene::Floor, hkpSurfaceInfo::SUPPORTED, hkVector4(0, 1, 0), hkVector4(0, 0, 0)},
        {"ThirtyDegreeRampSupports", Scene::Ramp30, hkpSurfaceInfo::SUPPORTED, hkVector4(-s30, c30, 0), hkVector4(0, 0, 0)},
        {"SixtyDegreeRampSlides", Scene::Ramp60, hkpSurfaceInfo::SLIDING, hkVector4(-s60, c60, 0), hkVector4(0, 0, 0)},
        {"InTheAirIsUnsupported", Scene::Air, hkpSurfaceInfo::UNSUPPORTED, hkVector4(0, 0, 0), hkVector4(0, 0, 0)},
        {"AMovingPlatformGivesItsVelocity", Scene::Platform, hkpSurfaceInfo::SUPPORTED, hkVector4(0, 1, 0),
         hkVector4(1.5f, 0, -0.5f)},
    };
}

class CharacterSupport : public ::testing::TestWithParam<SupportCase> {};

TEST_P(CharacterSupport, ReportsTheSurfaceBelow)
{
    const SupportCase& c = GetParam();
    WorldPtr world = makeTestWorld();
    hkVector4 position(0, kKeepDistance, 0);
    switch (c.scene) {
    case Scene::Floor:
        addFloor(world.get());
        break;
    case Scene::Ramp30:
    case Scene::Ramp60: {
        const hkReal angle = c.scene == Scene::Ramp30 ? kPi / 6 : kPi / 3;
        addRamp(world.get(), angle);
        // the lower sphere's centre one radius plus keepDistance above the slope
        const hkVector4 n(-std::sin(angle), std::cos(angle), 0);
        // The position is the feet, one radius below the lower sphere's centre, hence the final
        // subtraction. At 30 degrees the centre is at (-0.255, 0.442) and the position at (-0.255,
        // -0.058). Standing the feet on the origin instead would push the round end into the
        // slope.
        position.set(n(0) * (kRadius + kKeepDistance), n(1) * (kRadius + kKeepDistance) - kRadius, 0);
        break;
    }
    case Scene::Air:
        // The floor is present here too, so the unsupported answer comes from the 1 m gap, far
        // beyond the contact tolerance of 0.1, and not from an empty world.
        addFloor(world.get());
        position.set(0, 1.0f, 0);
        break;
    case Scene::Platform: {
        // The top face is at y = 0, like the floor's. The world is never stepped in this test, so
        // the platform stays under the character and the reported velocity has to come from the
        // body itself, not from any movement.
        hkpRigidBody* platform = addBox(world.get(), hkVector4(3, 0.25f, 3), hkVector4(0, -0.25f, 0),
                                        hkpMotion::MOTION_KEYFRAMED);
        platform->setLinearVelocity(c.surfaceVelocity);
        break;
    }
    }
    ProxyPtr proxy = addCharacter(world.get(), position);
    hkpSurfaceInfo ground;
    proxy->checkSupport(hkVector4(0, -1, 0), ground);
    ASSERT_EQ(ground.m_supportedState, c.state);
    // Without a surface there is no normal or velocity to compare.
    if (c.state == hkpSurfaceInfo::UNSUPPORTED)
        return;
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(ground.m_surfaceNormal(k), c.normal(k), 2e-3f) << k;
        EXPECT_NEAR(ground.m_surfaceVelocity(k), c.surfaceVelocity(k), 1e-4f) << k;
    }
}

// The case names become parts of the test names, so they must be unique and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Scenes, CharacterSupport, ::testing::ValuesIn(supportCases()),
                         [](const ::testing::TestParamInfo<SupportCase>& info) { return info.param.name; });

TEST(CharacterSupportCollector, TheCallersCollectorReceivesTheTouchingPoints)
{
    WorldPtr world = makeTestWorld();
    addFloor(world.get());
    ProxyPtr proxy = addCharacter(world.get(), hkVector4(0, kKeepDistance, 0));
    hkpAllCdPointCollector points;
    hkpSurfaceInfo ground;
    proxy->checkSupportWithCollector(hkVector4(0, -1, 0), ground, points);
    ASSERT_TRUE(points.hasHit());
    EXPECT_NEAR(points.getHits()[0].m_contact.getDistance(), kKeepDistance, 2e-3f);
    // Nothing has called integrate, so the single floor point can only have come from the check,
    // by way of m_refreshManifoldInCheckSupport.
    EXPECT_EQ(proxy->m_manifold.getSize(), 1);  // refreshed from the check
}

// ---- walking --------------------------------------------------------------------------------

// Walks the character for steps at velocity, stepping the world too; answers the deepest overlap seen.
hkReal walk(hkpWorld* world, hkpCharacterProxy& proxy, const hkVector4& velocity, int steps)
{
    hkReal deepest = 0.0f;
    for (int i = 0; i < steps; ++i) {
        // Set again before every step, so that each one starts from the wanted velocity whatever
        // the previous solve left behind.
        proxy.setLinearVelocity(velocity);
        // The character moves first, then the world, and the overlap is measured after both, so a
        // body that moves into the character during the world's step is seen as well. Step times
        // begin at 0 in each call, also when a test walks the same character twice.
        proxy.integrate(hkStepInfo(i * kDt, (i + 1) * kDt), world->getGravity());
        world->stepDeltaTime(kDt);
        deepest = std::min(deepest, deepestOverlap(proxy));
    }
    return deepest;
}

TEST(CharacterWalk, WalkingIntoAWallStopsKeepDistanceShort)
{
    WorldPtr world = makeTestWorld();
    addFloor(world.get());
    addBox(world.get(), hkVector4(0.5f, 3, 10), hkVector4(2.5f, 3, 0));  // face at x = 2
    ProxyPtr proxy = addCharacter(world.get(), hkVector4(0, kKeepDistance, 0));
    // 90 steps are 1.5 s, enough to go 4.5 m if nothing were in the way. The wall has to hold the
    // character at 2 - 0.5 - 0.01 = 1.49.
    const hkReal deepest = walk(world.get(), *proxy, hkVector4(3, 0, 0), 90);
    EXPECT_NEAR(proxy->getPosition()(0), 2.0f - kRadius - kKeepDistance, 3e-3f);
    EXPECT_NEAR(proxy->getPosition()(1), kKeepDistance, 3e-3f);
    EXPECT_GE(deepest, -1e-3f);
}

TEST(CharacterWalk, WalkingAtFortyFiveDegreesToAWallSlidesAlongIt)
{
    WorldPtr world = makeTestWorld();
    addFloor(world.get());
    addBox(world.get(), hkVector4(0.5f, 3, 20), hkVector4(2.5f, 3, 0));
    ProxyPtr proxy = addCharacter(world.get(), hkVector4(0, kKeepDistance, 0));
    // The x part would reach 2 m but is stopped at 1.49 after about 0.75 s. The z part runs on
    // along the wall for the remaining quarter second and should still come to 2 m.
    const hkReal deepest = walk(world.get(), *proxy, hkVector4(2, 0, 2), 60);  // 1 s
    EXPECT_NEAR(proxy->getPosition()(0), 2.0f - kRadius - kKeepDistance, 3e-3f);
    EXPECT_NEAR(proxy->getPosition()(2), 2.0f, 0.05f);  // the along-wall part is kept
    EXPECT_GE(deepest, -1e-3f);
}

TEST(CharacterWalk, WalkingIntoAFortyFiveDegreeWallSlidesAlongItsFace)
{
    WorldPtr world = makeTestWorld();
    addFloor(world.get());
    // a vertical wall turned 45 degrees about y: its face passes through (2, 0, 0) facing (-r, 0, r)
    hkpRigidBodyCinfo info;
    // Built by hand because addBox turns a box only about z, and this wall is turned about y.
    auto* shape = new hkpBoxShape(hkVector4(0.5f, 3, 20), 0.0f);
    info.m_shape = shape;
    const hkReal r = 0.70710678f;
    // The centre lies half a thickness behind the face, at (2, 0, 0) - 0.5 n, which gives x ≈
    // 2.354 and z ≈ -0.354. The height of 3 equals the half height, so the wall stands on the
    // floor.
    info.m_position.set(2 + 0.5f * r, 3, -0.5f * r);
    info.m_rotation.setAxisAngle(hkVector4(0, 1, 0), kPi / 4);
    info.m_motionType = hkpMotion::MOTION_FIXED;
    auto* wall = new hkpRigidBody(info);
    shape->removeReference();
    world->addEntity(wall);
    wall->removeReference();

    ProxyPtr proxy = addCharacter(world.get(), hkVector4(0, kKeepDistance, 0));
    const hkReal deepest = walk(world.get(), *proxy, hkVector4(3, 0, 0), 90);
    const hkVector4& p = proxy->getPosition();
    // the capsule's axis from the face plane n·(p - (2, 0, 0)) = 0 with n = (-r, 0, r), less the radius
    const hkReal gap = -r * (p(0) - 2) + r * p(2) - kRadius;
    EXPECT_NEAR(gap, kKeepDistance, 3e-3f);
    // The part of (3, 0, 0) along the face is (1.5, 0, 1.5). Contact comes after about 0.43 s, so
    // without friction z would reach roughly 1.6. The limit of 0.5 rules out a character that
    // merely stuck where it touched.
    EXPECT_GT(p(2), 0.5f);  // slid along the face
    EXPECT_GE(deepest, -1e-3f);
}

TEST(CharacterWalk, AStepLongerThanTheGapToAnUnseenWallStopsAtTheWall)
{
    WorldPtr world = makeTestWorld();
    addFloor(world.get());
    addBox(world.get(), hkVector4(0.5f, 3, 10), hkVector4(1.2f + kRadius, 3, 0));  // face 0.2 from the capsule
    ProxyPtr proxy = addCharacter(world.get(), hkVector4(0.5f, kKeepDistance, 0));
    // a fresh proxy has no last displacement: only the check of the solver's move can see the wall
    hkReal deepest = walk(world.get(), *proxy, hkVector4(60, 0, 0), 1);
    EXPECT_NEAR(proxy->getPosition()(0), 1.2f - kRadius - kKeepDistance, 0.011f);  // within the cast's extra penetration
    EXPECT_GE(deepest, -1e-3f);
    // pressing on, the character settles at keepDistance
    deepest = std::min(deepest, walk(world.get(), *proxy, hkVector4(60, 0, 0), 2));
    EXPECT_NEAR(proxy->getPosition()(0), 1.2f - kRadius - kKeepDistance, 3e-3f);
    EXPECT_GE(deepest, -1e-3f);
}

TEST(CharacterWalk, WalkingOnTheFloorNeverSinksIntoIt)
{
    WorldPtr world = makeTestWorld();
    addFloor(world.get());
    ProxyPtr proxy = addCharacter(world.get(), hkVector4(0, kKeepDistance, 0));
    // The downward part is the speed gained from gravity in one step, 9.8 / 60 ≈ 0.163 m/s. It
    // presses the character onto the floor in all 60 steps, and neither the height nor the 1 m
    // walked along x may suffer from it.
    const hkReal deepest = walk(world.get(), *proxy, hkVector4(1, -9.8f * kDt, 0.5f), 60);
    EXPECT_NEAR(proxy->getPosition()(0), 1.0f, 0.01f);
    EXPECT_NEAR(proxy->getPosition()(1), kKeepDistance, 3e-3f);
    EXPECT_GE(deepest, -1e-3f);
}

// ---- pushing bodies -------------------------------------------------------------------------

class ImpulseZeroer : public hkpCharacterProxyListener {
public:
    void objectInteractionCallback(hkpCharacterProxy*, const hkpCharacterObjectInteractionEvent& event,
                                   hkpCharacterObjectInteractionResult& result) override
    {
        // The count and the body prove that the callback ran. Without them a box at rest could
        // just as well mean that the character never reached it.
        ++calls;
        lastBody = event.m_body;
        // The result is passed by reference and read after the callback, so clearing the impulse
        // here takes away the push on the body.
        result.m_objectImpulse.setZero4();
    }
    int calls = 0;
    hkpRigidBody* lastBody = nullptr;
};

struct PushCase {
    std::string name;
    hkReal mass;
    hkReal strength;
    bool zeroImpulse;
    bool moves;
};

class CharacterPush : public ::testing::TestWithParam<PushCase> {};

TEST_P(CharacterPush, MovesTheBoxOnlyWhenItShould)
{
    const PushCase& c = GetParam();
    WorldPtr world = makeTestWorld();
    addFloor(world.get());
    // The near face is at x = 0.7 and the capsule's front at 0.5, so at 2 m/s the character closes
    // the gap in about six of the 40 steps.
    hkpRigidBody* box = addBox(world.get(), hkVector4(0.5f, 0.5f, 0.5f), hkVector4(1.2f, 0.5f, 0),
                               hkpMotion::MOTION_DYNAMIC, 0.0f, c.mass);
    stepWorld(world.get(), 30);  // settled
    // Taken after the box has settled, so that any shift while it came to rest does not count as a
    // push.
    const hkReal startX = box->getPosition()(0);
    ProxyPtr proxy = addCharacter(world.get(), hkVector4(0, kKeepDistance, 0));
    // Read, change one member, write back: all other settings stay as addCharacter made them.
    hkpCharacterProxyCinfo info;
    proxy->getCinfo(info);
    info.m_characterStrength = c.strength;
    proxy->updateFromCinfo(info);
    ImpulseZeroer zeroer;
    if (c.zeroImpulse)
        proxy->addCharacterProxyListener(&zeroer);

    bool gainedSpeed = false;
    for (int i = 0; i < 40; ++i) {
        proxy->setLinearVelocity(hkVector4(2, 0, 0));
        proxy->integrate(hkStepInfo(i * kDt, (i + 1) * kDt), world->getGravity());
        // Read between the character's move and the world's step, so it shows the speed the
        // character has just given the box, before the world's own solving and friction change it.
        gainedSpeed = gainedSpeed || box->getLinearVelocity()(0) > 0.5f;
        world->stepDeltaTime(kDt);
    }
    if (c.moves) {
        EXPECT_TRUE(gainedSpeed);
        EXPECT_GT(box->getPosition()(0) - startX, 0.2f);
    } else {
        // Both the place and the speed are checked, as a slow creep could pass either test alone.
        EXPECT_NEAR(box->getPosition()(0), startX, 2e-3f);
        EXPECT_LT(std::fabs(box->getLinearVelocity()(0)), 1e-2f);
    }
    if (c.zeroImpulse) {
        EXPECT_GT(zeroer.calls, 0);
        EXPECT_EQ(zeroer.lastBody, box);
    }
}

// The first and third cases share mass and strength and differ only in the listener, so the
// different outcome is due to it. In the second, 10 taken as newtons would give 1,000 kg at most
// about 0.0067 m/s in the 40 steps, under the limit of 0.01.
INSTANTIATE_TEST_SUITE_P(Boxes, CharacterPush,
                         ::testing::Values(PushCase{"TenKilogramsGainsVelocity", 10.0f, HK_REAL_MAX, false, true},
                                           PushCase{"ThousandKilogramsHoldsAgainstStrengthTen", 1000.0f, 10.0f, false, false},
                                           PushCase{"AListenerThatZeroesTheImpulseLeavesItAtRest", 10.0f, HK_REAL_MAX, true,
                                                    false}),
                         [](const ::testing::TestParamInfo<PushCase>& info) { return info.param.name; });

// ---- listeners ------------------------------------------------------------------------------

class RecordingListener : public hkpCharacterProxyListener {
public:
    // Several listeners can write to one log, which shows the order of calls among them. The log
    // is held by reference and must outlive the listeners.
    RecordingListener(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void processConstraintsCallback(const hkArray<hkpRootCdPoint>& manifold, hkpSimplexSolverInput& input) override
    {
        m_log.push_back(m_name + ":process");
        seenConstraints += input.m_numConstraints;
        // Raised when the number of constraints differs from the number of manifold points, and
        // never lowered, so one bad call is enough. seenConstraints likewise adds up over all
        // calls.
        mismatched = mismatched || input.m_numConstraints != manifold.getSize();
        for (int i = 0; i < input.m_numConstraints; ++i)
            normalsSeen.push_back(input.m_constraints[i].m_plane);
    }
    void contactPointAddedCallback(const hkpRootCdPoint&) override { m_log.push_back(m_name + ":added"); }
    void contactPointRemovedCallback(const hkpRootCdPoint&) override { m_log.push_back(m_name + ":removed"); }

    int seenConstraints = 0;
    bool mismatched = false;
    std::vector<hkVector4> normalsSeen;

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

TEST(CharacterListeners, KitCallbacksReachListenersInRegistrationOrderSkippingNulls)
{
    WorldPtr world = makeTestWorld();
    addFloor(world.get());
    ProxyPtr proxy = addCharacter(world.get(), hkVector4(0, kKeepDistance, 0));
    std::vector<std::string> log;
    RecordingListener first(log, "first"), second(log, "second"), third(log, "third");
    proxy->addCharacterProxyListener(&first);
    proxy->addCharacterProxyListener(nullptr);
    proxy->addCharacterProxyListener(&second);
    proxy->addCharacterProxyListener(&third);
    proxy->removeCharacterProxyListener(&second);  // leaves an empty place
    // First, null, the emptied place of second, and third make four. Removal leaves a null instead
    // of closing the gap, so the later listeners keep their indices.
    ASSERT_EQ(proxy->getListeners().getSize(), 4);
    EXPECT_EQ(proxy->getListeners()[2], nullptr);

    proxy->integrate(hkStepInfo(0, kDt), world->getGravity());
    // Each event goes to all listeners before the next begins. The floor gives one contact point,
    // hence one added entry per listener, and points are added before the constraints are
    // processed.
    const std::vector<std::string> expected = {"first:added", "third:added", "first:process", "third:process"};
    EXPECT_EQ(log, expected);
}

TEST(CharacterListeners, ProcessConstraintsSeesEveryConstraintBeforeTheSolve)
{
    WorldPtr world = makeTestWorld();
    addFloor(world.get());
    // The wall's face is at x = 0.51 and the capsule's front at 0.5, so the gap is already exactly
    // the keep distance and the wall counts as a contact from the first step.
    addBox(world.get(), hkVector4(0.5f, 3, 10), hkVector4(0.5f + kRadius + kKeepDistance, 3, 0));  // touching wall
    ProxyPtr proxy = addCharacter(world.get(), hkVector4(0, kKeepDistance, 0));

    // the listener turns the wall away, so the solve must follow what the listener left
    class Remover : public hkpCharacterProxyListener {
    public:
        void processConstraintsCallback(const hkArray<hkpRootCdPoint>& manifold, hkpSimplexSolverInput& input) override
        {
            // Counted before any plane is cleared. The wall's normal points back along -x while
            // the floor's has almost no x part, so the limit of -0.5 picks out the wall alone.
            count = input.m_numConstraints;
            manifoldSize = manifold.getSize();
            for (int i = 0; i < input.m_numConstraints; ++i)
                if (input.m_constraints[i].m_plane(0) < -0.5f)
                    input.m_constraints[i].m_plane.set(0, 0, 0, 0);  // no plane
        }
        int count = 0;
        int manifoldSize = 0;
    } remover;
    std::vector<std::string> log;
    RecordingListener recorder(log, "r");
    proxy->addCharacterProxyListener(&recorder);
    proxy->setLinearVelocity(hkVector4(1, 0, 0));
    proxy->integrate(hkStepInfo(0, kDt), world->getGravity());
    EXPECT_FALSE(recorder.mismatched);
    EXPECT_EQ(recorder.seenConstraints, 2);  // floor and wall
    bool sawWall = false, sawFloor = false;
    for (const hkVector4& n : recorder.normalsSeen) {
        sawWall = sawWall || n(0) < -0.99f;
        sawFloor = sawFloor || n(1) > 0.99f;
    }
    EXPECT_TRUE(sawWall);
    EXPECT_TRUE(sawFloor);
    const hkReal x = proxy->getPosition()(0);
    // With no wall the step would have carried the character 1/60 ≈ 0.017 m, well outside this
    // tolerance.
    EXPECT_NEAR(x, 0.0f, 1e-3f);  // the wall held it

    proxy->addCharacterProxyListener(&remover);
    proxy->setLinearVelocity(hkVector4(1, 0, 0));
    proxy->integrate(hkStepInfo(kDt, 2 * kDt), world->getGravity());
    EXPECT_EQ(remover.count, remover.manifoldSize);
    EXPECT_EQ(remover.count, 2);
}

TEST(CharacterListeners, TheSolveFollowsTheInputAListenerLeft)
{
    WorldPtr world = makeTestWorld();
    addFloor(world.get());
    ProxyPtr proxy = addCharacter(world.get(), hkVector4(0, kKeepDistance, 0));
    class Halter : public hkpCharacterProxyListener {
    public:
        void processConstraintsCallback(const hkArray<hkpRootCdPoint>&, hkpSimplexSolverInput& input) override
        {
            // The solver takes its starting velocity from the input, so clearing it leaves nothing
            // to carry out, although walk asks for 2 m/s again in each step.
            input.m_velocity.setZero4();
        }
    } halter;
    proxy->addCharacterProxyListener(&halter);
    walk(world.get(), *proxy, hkVector4(2, 0, 1), 10);
    EXPECT_NEAR(proxy->getPosition()(0), 0.0f, 1e-4f);
    EXPECT_NEAR(proxy->getPosition()(2), 0.0f, 1e-4f);
    proxy->removeCharacterProxyListener(&halter);
    // With the listener gone the same request works at once: 30 steps at 2 m/s make 1 m along x.
    walk(world.get(), *proxy, hkVector4(2, 0, 1), 30);
    EXPECT_NEAR(proxy->getPosition()(0), 1.0f, 1e-3f);
}

class InteractionRecorder : public hkpCharacterProxyListener {
public:
    void characterInteractionCallback(hkpCharacterProxy* proxy, hkpCharacterProxy* otherProxy,
                                      const hkContactPoint& contact) override
    {
        // Only the latest contact is kept, while the counters run over all of them.
        self = proxy;
        other = otherProxy;
        normal = contact.getNormal();
        ++calls;
    }
    void contactPointRemovedCallback(const hkpRootCdPoint&) override { ++removed; }
    hkpCharacterProxy* self = nullptr;
    hkpCharacterProxy* other = nullptr;
    hkVector4 normal;
    int calls = 0;
    int removed = 0;
};

TEST(CharacterListeners, TouchingAnotherCharacterNamesBothProxies)
{
    WorldPtr world = makeTestWorld();
    addFloor(world.get());
    ProxyPtr walker = addCharacter(world.get(), hkVector4(0, kKeepDistance, 0));
    ProxyPtr standing = addCharacter(world.get(), hkVector4(1.5f, kKeepDistance, 0));
    InteractionRecorder recorder;
    walker->addCharacterProxyListener(&recorder);
    // Only the walker is integrated; the other character stands still. The axes can come no closer
    // than two radii plus the keep distance, so the walker stops at 1.5 - 1 - 0.01 = 0.49 where it
    // would otherwise have gone 2 m.
    const hkReal deepest = walk(world.get(), *walker, hkVector4(2, 0, 0), 60);
    ASSERT_GT(recorder.calls, 0);
    EXPECT_EQ(recorder.self, walker.get());
    EXPECT_EQ(recorder.other, standing.get());
    // The normal points from the other character towards the walker, which came from the -x side.
    EXPECT_NEAR(recorder.normal(0), -1.0f, 1e-2f);
    EXPECT_NEAR(walker->getPosition()(0), 1.5f - 2 * kRadius - kKeepDistance, 3e-3f);  // stopped by the other capsule
    EXPECT_GE(deepest, -1e-3f);
}

TEST(CharacterListeners, LeavingASurfaceRemovesItsContactPoint)
{
    WorldPtr world = makeTestWorld();
    addFloor(world.get());
    addBox(world.get(), hkVector4(0.5f, 3, 10), hkVector4(0.5f + kRadius + kKeepDistance, 3, 0));  // touching wall
    ProxyPtr proxy = addCharacter(world.get(), hkVector4(0, kKeepDistance, 0));
    InteractionRecorder recorder;
    proxy->addCharacterProxyListener(&recorder);
    walk(world.get(), *proxy, hkVector4(0, 0, 0), 1);
    EXPECT_EQ(proxy->m_manifold.getSize(), 2);
    walk(world.get(), *proxy, hkVector4(-3, 0, 0), 20);  // a metre away from the wall
    // Exactly one removal means that the wall's point went once the gap passed the tolerance,
    // while the floor's point was kept throughout and not dropped and added again.
    EXPECT_EQ(recorder.removed, 1);
    EXPECT_EQ(proxy->m_manifold.getSize(), 1);
}

// ---- determinism ----------------------------------------------------------------------------

std::vector<hkReal> runScene()
{
    WorldPtr world = makeTestWorld();
    addFloor(world.get());
    addBox(world.get(), hkVector4(0.5f, 3, 10), hkVector4(6, 3, 0));
    addRamp(world.get(), kPi / 6);
    for (int i = 0; i < 4; ++i)
        addBox(world.get(), hkVector4(0.4f, 0.4f, 0.4f), hkVector4(2.0f + i, 0.4f, 1.0f - 0.5f * i),
               hkpMotion::MOTION_DYNAMIC, 0.0f, 10.0f);
    ProxyPtr a = addCharacter(world.get(), hkVector4(0, 1, 0));
    ProxyPtr b = addCharacter(world.get(), hkVector4(0, 1, 3));
    std::vector<hkReal> trace;
    for (int i = 0; i < 600; ++i) {
        const hkReal t = i * kDt;
        // The vertical speed carries over from the last step and gains one step of gravity, so the
        // characters fall from their starting height of 1 m. The horizontal part turns with time
        // at a constant 2 m/s, taking the first character past varied contacts.
        a->setLinearVelocity(hkVector4(2.0f * std::cos(t), a->getLinearVelocity()(1) - 9.8f * kDt, 2.0f * std::sin(t)));
        b->setLinearVelocity(hkVector4(1.5f, b->getLinearVelocity()(1) - 9.8f * kDt, -1.0f));
        hkpSurfaceInfo ground;
        // The answer is not read, but the check renews the first character's manifold and so takes
        // part in what must repeat. The second character goes without it.
        a->checkSupport(hkVector4(0, -1, 0), ground);
        a->integrate(hkStepInfo(t, t + kDt), world->getGravity());
        b->integrate(hkStepInfo(t, t + kDt), world->getGravity());
        world->stepDeltaTime(kDt);
        // Three coordinates of two characters over 600 steps give 3,600 values, so a difference in
        // any step shows even if the end positions agree.
        for (int k = 0; k < 3; ++k) {
            trace.push_back(a->getPosition()(k));
            trace.push_back(b->getPosition()(k));
        }
    }
    return trace;
}

TEST(CharacterDeterminism, TwoRunsOfSixHundredStepsAreBitIdentical)
{
    const std::vector<hkReal> first = runScene();
    const std::vector<hkReal> second = runScene();
    // Must come before the byte comparison, which reads as many bytes from the second trace as the
    // first one holds.
    ASSERT_EQ(first.size(), second.size());
    // Compares bytes, which is stricter than comparing floats: 0 and -0 are equal as numbers but
    // differ here.
    EXPECT_EQ(0, std::memcmp(first.data(), second.data(), first.size() * sizeof(hkReal)));
}

} // namespace
