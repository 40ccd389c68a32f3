// Shield tests: a real physics world, slabs of unit cubes (five tets each)
// as destructible objects with world tets, and characters with a location,
// a physics component, a motion the test sets and a recording bone source.
#pragma once

#include "simulation/destruction/tests/DMMPhysicsTestSupport.h"

#include "simulation/destruction/DMMShield.h"

#include <memory>
#include <vector>

namespace DMMTest {

// nx by nz unit cubes on the origin, one layer high: 5 * nx * nz tets.
inline void FillSlabMesh(Morvek::ModelDMMData& d, int nx, int nz)
{
    static const int kTets[5][4] = {{1, 0, 2, 4}, {2, 3, 1, 7}, {1, 5, 4, 7}, {4, 6, 2, 7}, {1, 2, 4, 7}};
    jov_free(d.tetVertices);
    jov_free(d.tetIndices);
    const auto vertex = [&](int x, int y, int z) { return uint32_t((y * (nz + 1) + z) * (nx + 1) + x); };
    d.tetVertexCount = uint32_t(2 * (nx + 1) * (nz + 1));
    d.tetVertices = static_cast<float*>(jov_alloc(16, size_t(d.tetVertexCount) * 3 * sizeof(float), 7, "test", "", 0));
    for (int y = 0; y < 2; ++y)
        for (int z = 0; z <= nz; ++z)
            for (int x = 0; x <= nx; ++x) {
                float* v = d.tetVertices + 3 * vertex(x, y, z);
                v[0] = float(x), v[1] = float(y), v[2] = float(z);
            }
    d.tetIndexCount = uint32_t(20 * nx * nz);
    d.tetIndices = static_cast<uint32_t*>(jov_alloc(16, size_t(d.tetIndexCount) * sizeof(uint32_t), 7, "test", "", 0));
    uint32_t* out = d.tetIndices;
    for (int cz = 0; cz < nz; ++cz)
        for (int cx = 0; cx < nx; ++cx)
            for (const auto& tet : kTets)
                for (int i : tet)
                    *out++ = vertex(cx + (i & 1), (i >> 1) & 1, cz + ((i >> 2) & 1));
}

class DMMShieldFixture : public DMMPhysicsFixture {
protected:
    void SetUp() override
    {
        DMMPhysicsFixture::SetUp();
        Current() = this;
        Morvek::GetDMMServices().characterMotion = [](Morvek::RenID, VintraMath::Vec4& out) {
            out = Current()->motion;
            return true;
        };
        mSavedBoneSource = Morvek::DMMShield::sBoneSource;
        Morvek::DMMShield::sBoneSource = [](Morvek::RenID owner, uint32_t crc, VintraMath::Mat44& out) {
            Current()->boneCalls.push_back({owner, crc});
            out = Current()->hips;
            return true;
        };
        Morvek::DMMShield::sLastSweepFrame = 0;
        hips.m[3][1] = 0.9f;   // the hips half a character's height above its feet
        Manager();
    }
    void TearDown() override
    {
        mShields.clear();   // their bodies go while the world is there
        Morvek::DMMShield::sBoneSource = mSavedBoneSource;
        Current() = nullptr;
        DMMPhysicsFixture::TearDown();
    }
    static DMMShieldFixture*& Current()
    {
        static DMMShieldFixture* current = nullptr;
        return current;
    }

    // A character standing at the point.
    Morvek::RenID Character(const char* name, const VintraMath::Vec4& at)
    {
        Morvek::Ren* ren = Morvek::RenCreate(name, 0);
        auto location = std::make_unique<Morvek::LocationComp>();
        location->matrix.m[3][0] = at.x, location->matrix.m[3][1] = at.y, location->matrix.m[3][2] = at.z;
        ren->location = location.get();
        mLocations.push_back(std::move(location));
        GivePhysics(ren->renID, {});
        return ren->renID;
    }
    // The character thrown: its physics on a dynamic ball moving at v.
    MorvekPhysicsEntity_Havok* Throw(Morvek::RenID ren, const VintraMath::Vec4& v)
    {
        Morvek::PhysicsComp* phys = Morvek::RenGetRecord(ren)->physics;
        if (phys->bodies.empty()) {
            const VintraMath::Mat44& m = Morvek::RenGetRecord(ren)->location->matrix;
            MorvekPhysicsEntity_Base* ball = world->CreateSphereBody(
                false, MorvekPhysics::SphereShapeDesc{VintraMath::Mat44(), 0, 0.3f}, P(m.m[3][0], m.m[3][1], m.m[3][2]));
            phys->bodies.push_back({ball, 0, -1, 1});   // the component deletes it
            ball->SetCollisionTypeCountData(phys->typeCounts);
        }
        phys->SetMotionState(Morvek::kMotionDynamic);
        auto* body = dynamic_cast<MorvekPhysicsEntity_Havok*>(phys->bodies[0].body);
        body->GetRigidBody()->setLinearVelocity(hkVector4(v.x, v.y, v.z));
        return body;
    }
    Morvek::DMMShield* Shield(Morvek::RenID owner, float height = 1.8f, float width = 0.6f)
    {
        mShields.emplace_back(new Morvek::DMMShield);
        mShields.back()->Configure(height, width, height * 0.5f, 2.0f * height, 0.3f, 0.5f, 1.0f, owner);
        return mShields.back().get();
    }
    // One move pass of the shield on frame `frame`, at its owner's place.
    void Update(Morvek::DMMShield* shield, uint32_t frame)
    {
        log.frame = frame;
        const VintraMath::Mat44& m = Morvek::RenGetRecord(shield->Owner())->location->matrix;
        shield->DragObjects(P(m.m[3][0], m.m[3][1], m.m[3][2]));
    }
    // Every destructible object of the test shares one mesh: nx by nz cubes.
    void UseSlabMesh(int nx, int nz) { FillSlabMesh(*mModel.dmmData, nx, nz); }
    // An object of that mesh with its lowest corner at (x, y, z).
    Morvek::DMMComp* Slab(const char* name, float x, float y = 0.0f, float z = 0.0f)
    {
        Morvek::DMMComp* comp = CastCube(name, x, y);
        if (comp && z != 0.0f) {
            for (uint32_t t = 0; t < comp->mTetCount; ++t)
                for (int k = 0; k < 4; ++k)
                    comp->mWorldTets[16 * t + 8 + k] += z;
            comp->mWorldBox.min.z += z, comp->mWorldBox.max.z += z;
            Morvek::DMMResortSpatialIndex();
        }
        return comp;
    }
    // Bodies of the process that are in the test's world now.
    size_t BodiesInWorld() const
    {
        size_t n = 0;
        for (MorvekPhysicsEntity_Base* e : MorvekPhysicsRegistry::Get().entities)
            if (auto* h = dynamic_cast<MorvekPhysicsEntity_Havok*>(e); h && h->GetWorld() == world)
                ++n;
        return n;
    }

    VintraMath::Vec4 motion{0.0f, 0.0f, 0.0f, 0.0f};
    VintraMath::Mat44 hips;
    struct BoneCall {
        Morvek::RenID owner;
        uint32_t crc;
    };
    std::vector<BoneCall> boneCalls;
    std::vector<std::unique_ptr<Morvek::DMMShield>> mShields;
    Morvek::DMMShield::BoneSource mSavedBoneSource = nullptr;
};

} // namespace DMMTest
