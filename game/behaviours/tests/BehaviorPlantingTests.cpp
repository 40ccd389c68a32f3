// Planting a captured pose: a limb of three volume bones hanging from part 0
// is bent so that its end takes the goal, and the parts below the end move
// with it; any other limb is left as captured.
#include "game/behaviours/BehaviorSklMgr.h"

#include "animation/core/IKSolver.h"
#include "animation/core/Skeleton.h"
#include "JovTech/System/Tonvel/tests/AllocationCount.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using Morvek::Animation::IKSolver;
using Morvek::Animation::Skeleton;

// Bones: hips 0, thigh 1, shin 2, foot 3, toe 4; a second tree 5 → 6 → 7
// that does not hang from the hips.
constexpr int kLimbBones = 8;
const int kLimbParents[kLimbBones] = {-1, 0, 1, 2, 3, -1, 5, 6};
const uint32_t kLimbCrcs[kLimbBones] = {11, 12, 13, 14, 15, 16, 17, 18};
// World positions of the captured parts, one part per bone.
const float kLimbPlaces[kLimbBones][3] = {{0.0f, 1.0f, 0.0f},  {0.1f, 1.0f, 0.0f},  {0.1f, 0.55f, -0.05f},
                                  {0.1f, 0.1f, 0.0f},  {0.1f, 0.05f, 0.15f}, {2.0f, 1.0f, 0.0f},
                                  {2.1f, 0.55f, -0.05f}, {2.1f, 0.1f, 0.0f}};

ART::Matrix44 PlacedAt(float x, float y, float z)
{
    ART::Matrix44 m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] = r == c ? 1.0f : 0.0f;
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

float Apart(ART::Matrix44 const& a, ART::Matrix44 const& b)
{
    const float dx = a.m[3][0] - b.m[3][0], dy = a.m[3][1] - b.m[3][1], dz = a.m[3][2] - b.m[3][2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Where a point of part `of` lies in part `frame`'s frame.
void PointInFrame(ART::Matrix44 const& frame, ART::Matrix44 const& of, float out[3])
{
    const float d[3] = {of.m[3][0] - frame.m[3][0], of.m[3][1] - frame.m[3][1], of.m[3][2] - frame.m[3][2]};
    for (int c = 0; c < 3; ++c)
        out[c] = d[0] * frame.m[c][0] + d[1] * frame.m[c][1] + d[2] * frame.m[c][2];
}

bool SameTransform(ART::Matrix44 const& a, ART::Matrix44 const& b)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(a.m[r][c] - b.m[r][c]) > 1e-6f)
                return false;
    return true;
}

} // namespace

TEST(BehaviorPlanting, OnlyALimbOfThreeVolumeBonesUnderPartZeroTakesItsGoal)
{
    VintraMath::TQPair bind[kLimbBones];
    for (int b = 0; b < kLimbBones; ++b) {
        const int p = kLimbParents[b];
        bind[b].t = VintraMath::Vec4(kLimbPlaces[b][0] - (p >= 0 ? kLimbPlaces[p][0] : 0.0f),
                                     kLimbPlaces[b][1] - (p >= 0 ? kLimbPlaces[p][1] : 0.0f),
                                     kLimbPlaces[b][2] - (p >= 0 ? kLimbPlaces[p][2] : 0.0f));
    }
    std::unique_ptr<Skeleton> skeleton(
        new Skeleton(kLimbParents, kLimbCrcs, bind, kLimbBones, nullptr, nullptr, nullptr, nullptr, 0, nullptr));
    ASSERT_TRUE(skeleton->IsValid());

    struct Case {
        const char* name;
        int endBone;
        int notAVolume;  // a bone no part follows, -1 for none
        bool planted;
    };
    const Case cases[] = {
        {"three volume bones under part 0", 3, -1, true},
        {"the shin is not a volume bone", 3, 2, false},
        {"the thigh is not a volume bone", 3, 1, false},
        {"the limb hangs from another root", 7, -1, false},
        {"the end has no grandparent", 1, -1, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        BehaviorSklMgr mgr;
        mgr.partCount = kLimbBones;
        mgr.partBoneIndices.clear();
        std::vector<ART::Matrix44> buffer;
        for (int b = 0; b < kLimbBones; ++b) {
            mgr.partBoneIndices.push_back(b == c.notAVolume ? -1 : b);
            mgr.parentParts.push_back(kLimbParents[b]);
            buffer.push_back(PlacedAt(kLimbPlaces[b][0], kLimbPlaces[b][1], kLimbPlaces[b][2]));
        }
        const std::vector<ART::Matrix44> captured = buffer;
        BehaviorSklMgr::PlantChain chain;
        const ART::Matrix44 foot = captured[size_t(c.endBone)];
        chain.endBone = c.endBone;
        chain.goal = PlacedAt(foot.m[3][0], foot.m[3][1] + 0.1f, foot.m[3][2] + 0.1f);
        IKSolver ik;
        // Planting runs every frame for every planted limb: it allocates nothing.
        TonvelTest::StartCountingAllocations();
        const int bent = mgr.PlantChains(*skeleton, ik, &chain, 1, buffer);
        EXPECT_EQ(TonvelTest::StopCountingAllocations(), 0);
        EXPECT_EQ(bent, c.planted ? 1 : 0);
        if (!c.planted) {
            for (int p = 0; p < kLimbBones; ++p)
                EXPECT_TRUE(SameTransform(buffer[size_t(p)], captured[size_t(p)])) << "part " << p;
            continue;
        }
        EXPECT_LT(Apart(buffer[3], chain.goal), 1e-3f);
        // The limb turns about its upper joint, which stays put; the knee moves.
        EXPECT_LT(Apart(buffer[1], captured[1]), 1e-4f);
        EXPECT_GT(Apart(buffer[2], captured[2]), 1e-3f);
        // The goal is well within reach: the knee bends, the bones keep their lengths.
        EXPECT_NEAR(Apart(buffer[1], buffer[2]), Apart(captured[1], captured[2]), 1e-5f);
        EXPECT_NEAR(Apart(buffer[2], buffer[3]), Apart(captured[2], captured[3]), 1e-5f);
        // The toe rides on the foot: same place in the foot's frame as captured.
        float before[3], after[3];
        PointInFrame(captured[3], captured[4], before);
        PointInFrame(buffer[3], buffer[4], after);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(after[k], before[k], 1e-3f);
        EXPECT_GT(Apart(buffer[4], captured[4]), 0.05f);
        // Part 0 and the other tree stay where they were.
        for (int p : {0, 5, 6, 7})
            EXPECT_TRUE(SameTransform(buffer[size_t(p)], captured[size_t(p)])) << "part " << p;
    }
}
