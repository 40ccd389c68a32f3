/*
 * Builds small skeletons and clips in memory and compares transforms, so that a test can state its
 * input and expected result in a few lines. A Rig turns a parent table into a Skeleton whose bones
 * carry the CRCs of their BoneName; a RawTrack given the same CRC belongs to that bone, and
 * MakeClip writes such tracks to a block and loads it back. SameTransform then judges a result
 * against a transform made with Move or Turn.
 */
#pragma once
// Skeletons, clips and transform checks shared by the pose tests.

#include "animation/core/Skeleton.h"
#include "animation/core/tests/ClipTestSupport.h"
#include "tests/support/AnimWriter.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/TQPair.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace PoseTest {

using VintraMath::Quat;
using VintraMath::TQPair;
using VintraMath::Vec4;

inline const float kHalfPi = 1.5707964f;

inline TQPair Identity() { return TQPair(Vec4(0, 0, 0, 0), Quat(0, 0, 0, 1)); }
inline TQPair Move(float x, float y, float z) { return TQPair(Vec4(x, y, z, 0), Quat(0, 0, 0, 1)); }
// A turn of the angle (radians) about z.
inline Quat TurnZ(float angle) { return Quat(0, 0, std::sin(angle / 2), std::cos(angle / 2)); }
inline TQPair Turn(float angle) { return TQPair(Vec4(0, 0, 0, 0), TurnZ(angle)); }

inline std::string BoneName(int i) { return "bone" + std::to_string(i); }

// Bones with the given parents, bind transforms (identity when not given)
// and names "bone<i>".
struct Rig {
    explicit Rig(std::vector<int> parentsIn, std::vector<TQPair> bindIn = {})
        : parents(std::move(parentsIn)), bind(std::move(bindIn))
    {
        // A short bind list is filled up with identities and a long one is cut, so there is
        // exactly one transform per bone.
        bind.resize(parents.size(), Identity());
        for (size_t i = 0; i < parents.size(); ++i)
            crcs.push_back(NameCrc(BoneName(int(i)).c_str()));
        // The arrays must have their final length before this call, which takes their data
        // pointers. The secondary count is 0, so the three secondary vectors stay empty.
        skeleton.reset(new Morvek::Animation::Skeleton(parents.data(), crcs.data(), bind.data(), int(parents.size()),
                                                       nullptr, secondaryParents.data(), secondaryCrcs.data(),
                                                       secondaryTransforms.data(), 0, nullptr));
    }
    // A chain: bone i hangs from bone i − 1.
    static std::vector<int> Chain(int count)
    {
        std::vector<int> p(static_cast<size_t>(count), 0);
        // Chain(3) gives {-1, 0, 1}: bone 0 gets -1 and is the root.
        for (int i = 0; i < count; ++i)
            p[size_t(i)] = i - 1;
        return p;
    }
    std::vector<int> parents;
    std::vector<TQPair> bind;
    std::vector<uint32_t> crcs;
    std::vector<int> secondaryParents;
    std::vector<uint32_t> secondaryCrcs;
    std::vector<TQPair> secondaryTransforms;
    // Declared last and so destroyed first, while the arrays it was built from still exist.
    std::unique_ptr<Morvek::Animation::Skeleton> skeleton;
};

// A raw-float track of a bone: keys at the given seconds.
inline AnimWrite::Track RawTrack(uint32_t boneCrc, std::vector<double> times, std::vector<TQPair> keys)
{
    AnimWrite::Track t;
    t.boneCrc = boneCrc;
    t.format = 0x4311;
    // Key i is at times[i], so both lists need the same length.
    t.times = std::move(times);
    t.keys = std::move(keys);
    return t;
}

inline std::unique_ptr<ClipTest::LoadedClip> MakeClip(std::vector<AnimWrite::Track> tracks)
{
    AnimWrite::Clip clip;
    clip.tracks = std::move(tracks);
    auto loaded = std::make_unique<ClipTest::LoadedClip>(AnimWrite::WriteBlock(clip));
    // A failed load is reported but the clip is still returned: ASSERT_TRUE cannot be used in a
    // function that returns a value.
    EXPECT_TRUE(loaded->ok) << loaded->why;
    return loaded;
}

// Rotations compare up to sign: q and −q turn alike.
inline ::testing::AssertionResult SameTransform(TQPair const& a, TQPair const& b, float tol = 1e-5f)
{
    const float dt = std::fabs(a.t.x - b.t.x) + std::fabs(a.t.y - b.t.y) + std::fabs(a.t.z - b.t.z);
    const float dot = a.q.x * b.q.x + a.q.y * b.q.y + a.q.z * b.q.z + a.q.w * b.q.w;
    // For (0, 0, 0, 1) against (0, 0, 0, -1) the dot product is -1, so b is negated and the
    // difference is 0.
    const float s = dot < 0 ? -1.0f : 1.0f;
    const float dq = std::fabs(a.q.x - s * b.q.x) + std::fabs(a.q.y - s * b.q.y) + std::fabs(a.q.z - s * b.q.z) +
                     std::fabs(a.q.w - s * b.q.w);
    // The limits apply to the sums, so one component may be off by more than tol if the others are
    // close. A NaN fails both comparisons and is reported as a difference.
    if (dt <= 3 * tol && dq <= 4 * tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "t (" << a.t.x << ", " << a.t.y << ", " << a.t.z << ") q (" << a.q.x
                                         << ", " << a.q.y << ", " << a.q.z << ", " << a.q.w << ") vs t (" << b.t.x
                                         << ", " << b.t.y << ", " << b.t.z << ") q (" << b.q.x << ", " << b.q.y << ", "
                                         << b.q.z << ", " << b.q.w << ")";
}

} // namespace PoseTest
