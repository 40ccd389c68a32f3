// Cast and query tests: cubes with their world tets, solid for every cast
// kind and in view, in a freshly sorted spatial index; hand-built tets
// written into a cube's world-tet buffer.
#pragma once

#include "simulation/destruction/tests/DMMFrameTestSupport.h"

#include "simulation/destruction/DMMSpatialIndex.h"

#include "physics/MorvekPhysicsCastInput.h"

#include <array>
#include <initializer_list>

#include <string>

namespace DMMTest {

// The impact attributes the data defines: scales and hold strengths of 1,
// anchor release off.
inline void RegisterImpactTags()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const Def::DefValue one = Def::DefFloatValue(1.0f);
    static Def::AttribTagSpec tags[] = {
        {0x755503B9, nullptr, Def::DT_FLOAT, one, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {0xD36573C3, nullptr, Def::DT_FLOAT, one, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {0xE67A0B4C, nullptr, Def::DT_FLOAT, one, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {0x01645681, nullptr, Def::DT_FLOAT, one, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {0x28D604D1, nullptr, Def::DT_FLOAT, one, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {0xE60B8A53, nullptr, Def::DT_FLOAT, one, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {0xEA5D57F9, nullptr, Def::DT_BOOL, 0, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}};
    static Def::AttribTagGroup group = {NameCrc("dmm impact tags"), "dmm impact tags", "DMM", 0,
                                        {NameCrc("ATTRIB_CLASS_ACTOR"), 0, 0, 0}, tags, 0, nullptr, nullptr, nullptr};
    Def::RegisterAttribTagGroup(&group);
}

class DMMCastFixture : public DMMFrameFixture {
protected:
    void SetUp() override
    {
        DMMFrameFixture::SetUp();
        RegisterImpactTags();
    }
    // A cube of side 1 whose lowest corner is at (x, y, 0), with world tets.
    Morvek::DMMComp* CastCube(const char* name, float x, float y = 0.0f)
    {
        const Morvek::RenID ren = Breakable(name, x);
        Morvek::RenGetRecord(ren)->location->matrix.m[3][1] = y;
        EXPECT_TRUE(Manager().SetUpCompHeader(ren, nullptr));
        Morvek::DMMComp* comp = Manager().FindComp(ren);
        if (!comp)
            return nullptr;
        EXPECT_TRUE(Manager().EnsureCompReady(comp, false));
        EXPECT_TRUE(comp->EnableObject());
        EXPECT_NE(comp->CreateTetTexture((std::string("tets_") + name).c_str()), nullptr);
        comp->mCollisionMask = 0x9;   // solid, of the collision system's kind
        comp->mFlags |= Morvek::kDMMInView;
        Morvek::DMMResortSpatialIndex();
        return comp;
    }
    // Writes tets (four corners each) over the component's world tets.
    static void SetTets(Morvek::DMMComp* comp, std::initializer_list<std::array<VintraMath::Vec4, 4>> tets)
    {
        uint32_t t = 0;
        for (const auto& corners : tets) {
            float* r = comp->mWorldTets + size_t(t) * 16;
            for (int k = 0; k < 4; ++k) {
                r[k] = corners[k].x;
                r[4 + k] = corners[k].y;
                r[8 + k] = corners[k].z;
            }
            ++t;
        }
        comp->mTetCount = t;
    }
    static MorvekPhysics::CastInput Segment(const VintraMath::Vec4& from, const VintraMath::Vec4& to, uint32_t word)
    {
        MorvekPhysics::CastInput input;
        input.from = from;
        input.to = to;
        input.collisionWord = word;
        return input;
    }
};

inline VintraMath::Vec4 P(float x, float y, float z) { return VintraMath::Vec4(x, y, z, 1.0f); }

} // namespace DMMTest
