// Tetrahedron proxies: the pool, the interior test, the per-frame keying
// and reshaping, and rigid bodies of a real physics world meeting them.
#include "simulation/destruction/tests/DMMPhysicsTestSupport.h"

#include "simulation/destruction/DMMTetProxy.h"

#include "DMMObject.h"

#include <cmath>
#include <memory>
#include <vector>

namespace DMMTest {
namespace {

using Morvek::DMMComp;
using Morvek::DMMTetProxy;
using Morvek::DMMTetProxySet;
using VintraMath::Vec4;

// A column of n unit cubes standing on the origin, five tets each.
void FillColumnMesh(Morvek::ModelDMMData& d, int n)
{
    static const int kTets[5][4] = {{1, 0, 2, 4}, {2, 3, 1, 7}, {1, 5, 4, 7}, {4, 6, 2, 7}, {1, 2, 4, 7}};
    jov_free(d.tetVertices);
    jov_free(d.tetIndices);
    const int layers = n + 1;
    d.tetVertexCount = uint32_t(4 * layers);
    d.tetVertices = static_cast<float*>(jov_alloc(16, size_t(d.tetVertexCount) * 3 * sizeof(float), 7, "test", "", 0));
    for (int l = 0; l < layers; ++l)
        for (int c = 0; c < 4; ++c) {
            float* v = d.tetVertices + 3 * (4 * l + c);
            v[0] = float(c & 1), v[1] = float(l), v[2] = float((c >> 1) & 1);
        }
    d.tetIndexCount = uint32_t(20 * n);
    d.tetIndices = static_cast<uint32_t*>(jov_alloc(16, size_t(d.tetIndexCount) * sizeof(uint32_t), 7, "test", "", 0));
    // Cube corner i of the shared cube scheme: x = i&1, y = i>>1&1 (layer), z = i>>2&1.
    for (int k = 0; k < n; ++k)
        for (int t = 0; t < 5; ++t)
            for (int c = 0; c < 4; ++c) {
                const int i = kTets[t][c];
                const int layer = k + ((i >> 1) & 1);
                const int corner = (i & 1) | (((i >> 2) & 1) << 1);
                d.tetIndices[20 * k + 4 * t + c] = uint32_t(4 * layer + corner);
            }
}

class DMMTetProxyTest : public DMMPhysicsFixture {
protected:
    // A cube (or column) whose tets ask for proxies, not yet activated.
    DMMComp* ProxiedCube(const char* name, float x, bool spareNodes = false)
    {
        DMMComp* comp = Cube(name, x, false);
        if (!comp)
            return nullptr;
        comp->mCollisionMask |= 0x2;
        if (spareNodes)
            comp->mMaxNodes = comp->mNodeCountSeen + 4;
        comp->CreateTetProxySet();
        return comp;
    }
    static void MoveCorner(DMMComp* comp, uint32_t tet, int corner, const Vec4& to)
    {
        float* r = comp->mWorldTets + size_t(tet) * 16;
        r[corner] = to.x, r[4 + corner] = to.y, r[8 + corner] = to.z;
    }
};

TEST_F(DMMTetProxyTest, ThePoolLinksItsRecordsInOrderAndLendsThemAllOrNone)
{
    Manager().CreateTetProxies(512);
    ASSERT_NE(Manager().mTetProxies, nullptr);
    EXPECT_EQ(Manager().mFreeTetProxyCount, 512);
    EXPECT_EQ(Manager().mFreeTetProxies, &Manager().mTetProxies[0]);
    EXPECT_EQ(Manager().mTetProxies[0].mPrev, nullptr);
    EXPECT_EQ(Manager().mTetProxies[0].mNext, &Manager().mTetProxies[1]);
    EXPECT_EQ(Manager().mTetProxies[511].mNext, nullptr);
    MorvekPhysicsEntity_Havok* body = Manager().mTetProxies[7].mBody;
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->IsKeyframed());
    EXPECT_EQ(body->GetTypeFlags(), Morvek::kDMMTetProxyTypeFlags);
    EXPECT_EQ(body->GetCollisionFlags(), Morvek::kDMMTetProxyCollisionFlags);
    EXPECT_EQ(body->GetWorld(), nullptr);

    // 513 tets, all but one interior: still too many for 512 free records.
    std::vector<DMMTetProxy*> big(513, nullptr);
    std::vector<uint8_t> interior((513 + 7) / 8, 0xFF);
    interior[0] = 0xFE;
    Manager().AcquireTetProxies(big.data(), interior.data(), 513);
    EXPECT_TRUE(Manager().mTetProxyShortage);
    EXPECT_EQ(Manager().mFreeTetProxyCount, 512);
    for (DMMTetProxy* p : big)
        EXPECT_EQ(p, nullptr);

    // A smaller object gets one record for each tet that is not interior.
    std::vector<DMMTetProxy*> small(10, nullptr);
    const uint8_t smallInterior[2] = {0x05, 0x00};  // tets 0 and 2 need none
    Manager().AcquireTetProxies(small.data(), smallInterior, 10);
    EXPECT_EQ(Manager().mUsedTetProxyCount, 8);
    EXPECT_EQ(Manager().mFreeTetProxyCount, 504);
    EXPECT_EQ(small[0], nullptr);
    EXPECT_EQ(small[1], &Manager().mTetProxies[0]);
    EXPECT_EQ(small[9], &Manager().mTetProxies[7]);
    EXPECT_EQ(Manager().mUsedTetProxies, small[9]);  // pushed at the head
    EXPECT_TRUE(Manager().mTetProxyShortage);        // only a return clears it

    Manager().ReleaseTetProxyArray(small.data(), 10);
    EXPECT_FALSE(Manager().mTetProxyShortage);
    EXPECT_EQ(Manager().mFreeTetProxyCount, 512);
    EXPECT_EQ(Manager().mUsedTetProxies, nullptr);
    for (DMMTetProxy* p : small)
        EXPECT_EQ(p, nullptr);

    Manager().ReleaseTetProxies();
    EXPECT_EQ(Manager().mTetProxies, nullptr);
    EXPECT_EQ(Manager().mTetProxyCount, 0);
    EXPECT_EQ(Manager().mFreeTetProxies, nullptr);
}

TEST_F(DMMTetProxyTest, PoolsAreRebuiltAcrossWorldsAndSizesWithoutLeavingBodies)
{
    const size_t before = MorvekPhysicsRegistry::Get().entities.size();
    const int sizes[] = {512, 256, 512};
    for (int size : sizes) {
        auto* other = new MorvekPhysicsWorld_Havok;
        ASSERT_TRUE(other->InitDefault());
        CollisionSystem::SetWorld(other);
        Manager().CreateTetProxies(size);
        EXPECT_EQ(Manager().mFreeTetProxyCount, size);
        EXPECT_EQ(MorvekPhysicsRegistry::Get().entities.size(), before + size_t(size));
        DMMComp* comp = ProxiedCube("cube", 0.0f);
        ASSERT_NE(comp, nullptr);
        ASSERT_TRUE(comp->EnableObject());
        EXPECT_EQ(comp->mTetProxySet.ProxyCount(), 4u);
        Manager().DestroyAllComps();
        Manager().ReleaseTetProxies();
        EXPECT_EQ(MorvekPhysicsRegistry::Get().entities.size(), before);
        CollisionSystem::SetWorld(world);
        delete other;
    }
    // The switch off: no pool at all.
    Manager().SetTetProxiesEnabled(false);
    Manager().CreateTetProxies(16);
    EXPECT_EQ(Manager().mTetProxies, nullptr);
}

TEST_F(DMMTetProxyTest, ACubeThatCannotFractureGetsProxiesOnlyOnItsOuterTets)
{
    Manager().CreateTetProxies(64);
    struct Case {
        bool spareNodes;
        uint32_t proxies;
    };
    const Case cases[] = {{false, 4}, {true, 5}};
    for (const Case& c : cases) {
        DMMComp* comp = ProxiedCube(c.spareNodes ? "spare" : "tight", c.spareNodes ? 4.0f : 0.0f, c.spareNodes);
        ASSERT_NE(comp, nullptr);
        ASSERT_TRUE(comp->mTetProxySet.mActive);
        EXPECT_EQ(comp->mTetProxySet.IsInterior(4), !c.spareNodes) << c.spareNodes;  // the middle tet
        for (uint32_t t = 0; t < 4; ++t)
            EXPECT_FALSE(comp->mTetProxySet.IsInterior(t)) << t;
        ASSERT_TRUE(comp->EnableObject());
        EXPECT_TRUE(comp->mTetProxySet.mBuilt);
        EXPECT_EQ(comp->mTetProxySet.ProxyCount(), c.proxies) << c.spareNodes;
        DMMTetProxy* first = comp->mTetProxySet.mProxies[0];
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->mBody->GetWorld(), world);  // placed and in the world
        EXPECT_NEAR(std::fabs(first->mRestVolume), 1.0f / 6.0f, 1e-5f);  // the kit's winding gives it a sign

        ASSERT_TRUE(comp->DisableObject());
        EXPECT_FALSE(comp->mTetProxySet.mBuilt);
        EXPECT_EQ(comp->mTetProxySet.ProxyCount(), 0u);
        EXPECT_EQ(first->mBody->GetWorld(), nullptr);
        EXPECT_EQ(Manager().mFreeTetProxyCount, 64);
    }
    // The mask without bit 1 asks for none.
    DMMComp* plain = Cube("plain", 8.0f, false);
    plain->CreateTetProxySet();
    EXPECT_FALSE(plain->mTetProxySet.mActive);
}

TEST_F(DMMTetProxyTest, AnObjectTooBigForTheFreeRecordsGetsNoProxiesUntilOthersReturnTheirs)
{
    Manager().CreateTetProxies(6);
    DMMComp* a = ProxiedCube("a", 0.0f, true);
    DMMComp* b = ProxiedCube("b", 4.0f, true);
    ASSERT_TRUE(a->EnableObject());
    EXPECT_EQ(a->mTetProxySet.ProxyCount(), 5u);
    ASSERT_TRUE(b->EnableObject());
    EXPECT_EQ(b->mTetProxySet.ProxyCount(), 0u);
    EXPECT_TRUE(Manager().mTetProxyShortage);
    ASSERT_TRUE(a->DisableObject());
    EXPECT_FALSE(Manager().mTetProxyShortage);
}

// The squared movement of the first corner from the origin along x: the
// smallest that counts as moved, and the float just below it.
TEST_F(DMMTetProxyTest, ProxiesFollowTheirTetsFromTheMovementThresholdAndStopInTheFirstStillFrame)
{
    Manager().CreateTetProxies(8);
    DMMComp* comp = ProxiedCube("cube", 0.0f);
    ASSERT_TRUE(comp->EnableObject());
    ASSERT_NE(comp->CreateTetTexture("tets_cube"), nullptr);
    ASSERT_NE(comp->mWorldTets, nullptr);
    SetTets(comp, {{P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1)}});
    DMMTetProxySet& set = comp->mTetProxySet;
    DMMTetProxy* proxy = set.mProxies[0];
    ASSERT_NE(proxy, nullptr);
    for (int k = 0; k < 4; ++k)
        proxy->mVertices[k] = Vec4(float(k == 1), float(k == 2), float(k == 3), 1.0f);
    proxy->mRestVolume = Morvek::DMMTetSignedVolume(proxy->mVertices);

    float s = std::sqrt(Morvek::kDMMTetProxyMoveSquared);
    while (s * s < Morvek::kDMMTetProxyMoveSquared)
        s = std::nextafter(s, 1.0f);
    while (std::nextafter(s, 0.0f) * std::nextafter(s, 0.0f) >= Morvek::kDMMTetProxyMoveSquared)
        s = std::nextafter(s, 0.0f);
    const float below = std::nextafter(s, 0.0f);

    MoveCorner(comp, 0, 0, P(below, 0, 0));
    set.MarkSyncNeeded();
    set.Sync();
    EXPECT_FALSE(proxy->mMoved);
    EXPECT_EQ(set.mEntries[0].keyframeTarget, nullptr);
    EXPECT_FALSE(set.mEntries[0].zeroVelocities);

    MoveCorner(comp, 0, 0, P(s, 0, 0));
    set.Sync();
    EXPECT_TRUE(proxy->mMoved);
    EXPECT_EQ(set.mEntries[0].keyframeTarget, &proxy->mFrame);
    EXPECT_EQ(set.mEntries[0].entity, proxy->mBody);
    EXPECT_EQ(set.mEntries[0].collisionFlags, Morvek::kDMMTetProxyCollisionFlags);
    EXPECT_EQ(proxy->mVertices[0].x, s);
    EXPECT_NEAR(proxy->mFrame.m[3][0], (s + 1.0f) * 0.25f, 1e-6f);  // the centroid
    EXPECT_NEAR(proxy->mFrame.m[0][0], 1.0f, 1e-5f);                // x along the first edge
    EXPECT_NEAR(proxy->mFrame.m[2][2], 1.0f, 1e-5f);                // z toward the fourth corner

    set.Sync();  // still: the body is stopped once
    EXPECT_FALSE(proxy->mMoved);
    EXPECT_TRUE(set.mEntries[0].zeroVelocities);
    EXPECT_EQ(set.mEntries[0].keyframeTarget, nullptr);
    set.Sync();
    EXPECT_FALSE(set.mEntries[0].zeroVelocities);

    // The debris quality for objects that ask for it.
    comp->mFlags2 |= Morvek::kDMM2DebrisTetProxies;
    set.Sync();
    EXPECT_EQ(set.mEntries[0].qualityKind, 2);
}

TEST_F(DMMTetProxyTest, ATetSquashedByMoreThanOnePercentGetsANewShape)
{
    Manager().CreateTetProxies(8);
    DMMComp* comp = ProxiedCube("cube", 0.0f);
    ASSERT_TRUE(comp->EnableObject());
    ASSERT_NE(comp->CreateTetTexture("tets_cube"), nullptr);
    DMMTetProxySet& set = comp->mTetProxySet;
    struct Case {
        float height;  // of the fourth corner above the first face: the volume's share
        bool reshaped;
    };
    const Case cases[] = {{0.98f, true}, {0.995f, false}, {1.02f, true}, {1.0f, false}};
    for (const Case& c : cases) {
        set.Release();
        SetTets(comp, {{P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1)}});
        set.Build();  // the rest volume of the unit tet
        DMMTetProxy* proxy = set.mProxies[0];
        ASSERT_NE(proxy, nullptr);
        EXPECT_NEAR(proxy->mRestVolume, 1.0f / 6.0f, 1e-6f);
        for (int k = 0; k < 4; ++k)
            proxy->mVertices[k] = Vec4(9, 9, 9, 1);  // far: every case counts as moved
        MoveCorner(comp, 0, 3, P(0, 0, c.height));
        set.MarkSyncNeeded();
        set.Sync();
        EXPECT_EQ(set.mEntries[0].keyframeTarget, &proxy->mFrame) << c.height;
        EXPECT_EQ(set.mEntries[0].geometry != nullptr, c.reshaped) << c.height;
        if (c.reshaped) {
            EXPECT_NEAR(proxy->mRestVolume, c.height / 6.0f, 1e-6f) << c.height;
            // The fourth corner in the frame, whose origin is the centroid.
            EXPECT_NEAR(proxy->mShapeVertices[3 * 3 + 2], 0.75f * c.height, 1e-5f) << c.height;
        }
    }
}

TEST_F(DMMTetProxyTest, ADegenerateTetKeepsItsBodyWhereItIs)
{
    Manager().CreateTetProxies(8);
    DMMComp* comp = ProxiedCube("cube", 0.0f);
    ASSERT_TRUE(comp->EnableObject());
    ASSERT_NE(comp->CreateTetTexture("tets_cube"), nullptr);
    SetTets(comp, {{P(0, 0, 0), P(0, 0, 0), P(0, 0, 0), P(0, 0, 0)}});
    DMMTetProxySet& set = comp->mTetProxySet;
    set.MarkSyncNeeded();
    set.Sync();
    EXPECT_TRUE(set.mProxies[0]->mMoved);
    EXPECT_EQ(set.mEntries[0].keyframeTarget, nullptr);
    EXPECT_EQ(set.mEntries[0].geometry, nullptr);
}

// The pre-physics pass keys moving objects in view and freezes them when they stop.
TEST_F(DMMTetProxyTest, ThePrePhysicsPassKeysMovingObjectsInViewAndFreezesThemWhenTheyStop)
{
    Manager().CreateTetProxies(8);
    DMMComp* comp = ProxiedCube("cube", 0.0f);
    ASSERT_TRUE(comp->EnableObject());
    ASSERT_NE(comp->CreateTetTexture("tets_cube"), nullptr);
    comp->UpdateTetTexture();
    DMMTetProxySet& set = comp->mTetProxySet;
    comp->mFlags |= Morvek::kDMMInView;
    comp->mMovingTetCount = 3;
    MoveCorner(comp, 0, 0, P(0.5f, 0, 0));
    Manager().PrePhysics();
    EXPECT_TRUE(comp->HasFlags(Morvek::kDMMClearedOnDeactivation));
    EXPECT_TRUE(set.mProxies[0]->mMoved);
    comp->mMovingTetCount = 0;
    Manager().PrePhysics();
    EXPECT_FALSE(comp->HasFlags(Morvek::kDMMClearedOnDeactivation));
    EXPECT_FALSE(set.mSyncNeeded);
    EXPECT_FALSE(set.mProxies[0]->mMoved);
    // Out of view: nothing is keyed.
    comp->mFlags &= ~Morvek::kDMMInView;
    comp->mMovingTetCount = 3;
    Manager().PrePhysics();
    EXPECT_FALSE(set.mSyncNeeded);
}

// A real world: a dynamic box falls onto a column of three cubes whose tets
// stand in it as keyframed bodies, and comes to rest on its top.
TEST_F(DMMTetProxyTest, ADynamicBoxDroppedOnAnActiveColumnRestsOnIt)
{
    FillColumnMesh(*mModel.dmmData, 3);
    Manager().CreateTetProxies(512);
    DMMComp* column = ProxiedCube("column", 0.0f);
    ASSERT_NE(column, nullptr);
    ASSERT_EQ(column->mTetCount, 15u);
    ASSERT_TRUE(column->EnableObject());
    EXPECT_GT(column->mTetProxySet.ProxyCount(), 10u);

    hkpRigidBodyCinfo info;
    auto* shape = new hkpBoxShape(hkVector4(0.25f, 0.25f, 0.25f), 0.0f);
    info.m_shape = shape;
    info.m_position = hkVector4(0.5f, 4.5f, 0.5f);
    info.m_motionType = hkpMotion::MOTION_DYNAMIC;
    hkpInertiaTensorComputer::setShapeVolumeMassProperties(shape, 1.0f, info);
    auto* box = new MorvekPhysicsEntity_Havok(nullptr, new hkpRigidBody(info));
    shape->removeReference();
    ASSERT_TRUE(world->AddEntity(box));
    box->GetRigidBody()->activate();
    MorvekPhysics::BoxShapeDesc floor;
    floor.halfExtents = {20.0f, 0.5f, 20.0f};
    std::unique_ptr<MorvekPhysicsEntity_Base> ground(world->CreateBoxBody(true, floor, Vec4(0, -0.5f, 0, 0)));
    for (int frame = 0; frame < 180; ++frame) {
        Manager().PrePhysics();
        world->Step(1.0f / 60.0f, true);
    }
    VintraMath::Mat44 at;
    box->GetTransform(at);
    EXPECT_NEAR(at.m[3][1], 3.25f, 0.1f);  // on the column's top at y = 3
    EXPECT_NEAR(at.m[3][0], 0.5f, 0.1f);
    delete box;
}

} // namespace
} // namespace DMMTest
