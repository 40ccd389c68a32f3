#pragma once
// The per-bone arithmetic of the playback nodes, written as tasks over arrays
// of transforms (one VintraMath::TQPair per main bone, parent-relative unless
// named otherwise): sampling clips into weighted sums, blending and
// normalising poses, turning local poses into model space, the root motion
// of a block's weighted clips between two curve positions, and the body
// velocities that carry keyframed bodies to their animated targets. Each
// touches only what its arguments name and allocates nothing.
//
// A bone subset is an optional array of bone indices (below 256) with its
// count; without one an operation covers bones 0 to count − 1.

#include "animation/core/Cursor.h"

#include "JovTech/Core/LibJOV/math/TQPair.h"

#include <cstdint>

namespace Morvek::Animation {

// Translation (0, 0, 0, 0), rotation (0, 0, 0, 1): a default TQPair.
inline const VintraMath::TQPair kIdentityTransform{};

// 1/√x from the processor's reciprocal-square-root estimate refined by one
// Newton step (relative error near 1e−7), as the pose arithmetic uses it.
float RecipSqrtRefined(float x);
// Normalises a rotation with the refined reciprocal-square-root estimate;
// a rotation of squared length 2^−23 or less is left as it is.
void NormalizeRotation(VintraMath::Quat& q);
// q0·(1 − w) + q1·w on the shorter path (q0 negated when the two point
// apart); not normalised.
VintraMath::Quat BlendRotations(VintraMath::Quat const& q0, VintraMath::Quat const& q1, float w);

// The fade timer of fade and transition nodes: a smoothstep of its time.
class FadeWeight {
public:
    enum Flags : uint32_t { kFadingIn = 1, kTimeSteps = 2, kActive = 4 };

    FadeWeight() { Reset(); }
    void Reset();                      // flags 0; start, end and time −1
    void StartFadeIn(float duration);  // a negative duration counts as 0
    void StartFadeOut(float duration);
    void Stop() { mFlags &= ~uint32_t(kActive); }
    void Advance(float timeStep, float absoluteTime);  // inactive once the time passes the end
    float GetWeight() const;

    bool IsActive() const { return (mFlags & kActive) != 0; }
    bool IsFadingIn() const { return (mFlags & kFadingIn) != 0; }

    uint32_t mFlags;
    float mStart;
    float mEnd;
    float mTime;
};

namespace Task {

struct SampleAnimIntoPoseParams {
    const void* clip = nullptr;                       // a relocated clip block
    uintptr_t reserved = 0;
    int recordsOffset = 0;
    float time = -1.0f;                               // seconds
    const uint8_t* boneToTrack = nullptr;             // per bone; kNoTrack for none
    const VintraMath::TQPair* defaultPose = nullptr;  // bind pose: bones and channels the clip lacks
    VintraMath::Vec4* lastRotations = nullptr;        // per bone, written by the first clip of a sum
    int boneCount = 0;
    const uint8_t* subset = nullptr;
    int subsetCount = 0;
    float translationScale = 1.0f;                    // multiplies the weight for translations
    float weight = 0.0f;
    bool accumulate = false;                          // false for the first clip of a sum
    const VintraMath::TQPair* sumIn = nullptr;        // read when accumulating
    VintraMath::TQPair* sumOut = nullptr;
};

// Adds one weighted clip to a pose sum; the first clip starts it from the
// default pose. Rotations of later clips are turned to the first clip's
// hemisphere. The node normalises the sum afterwards.
void SampleAnimIntoPose(SampleAnimIntoPoseParams const& p);
void BlendPoses(const VintraMath::TQPair* a, const VintraMath::TQPair* b, int boneCount, const uint8_t* subset,
                int subsetCount, float weight, VintraMath::TQPair* out);
void NormalizePose(const uint8_t* subset, int subsetCount, int boneCount, const VintraMath::TQPair* in,
                   VintraMath::TQPair* out);
// The bone-to-track map of a clip: the one function cursors fill theirs with.
inline constexpr auto& MapBonesToTracks = BuildBoneToTrackMap;
// Model space from local transforms, parents first (a parent that does not
// precede its bone counts as none): a bone's translation is its parent's
// plus its own turned by the parent's rotation; its rotation is the
// rotation its parent passes down times its own (the products of each
// component summed in pairs), normalised as NormalizeRotation does. A bone
// passes its rotation down as composed, not normalised, while the squared
// length stays in [2^-20, 2^20], else normalised, so that down a limb the
// normalisation stays off the chain of dependent products.
void LocalToModel(const VintraMath::TQPair* in, const int* parents, int count, VintraMath::TQPair* out);
// LocalToModel of several poses of one skeleton (in[k] to out[k]), each
// result the same as LocalToModel's; faster than one call per pose.
void LocalToModelOfPoses(const VintraMath::TQPair* const* in, const int* parents, int count,
                         VintraMath::TQPair* const* out, int poses);
void ComposePoses(const VintraMath::TQPair* a, const VintraMath::TQPair* b, int count, VintraMath::TQPair* out);

// One weighted clip of a block, as the block controller fills it.
struct RootMotionEntry {
    float weight = 0.0f;
    int keyCount = 0;                 // of the clip's root track
    const uint8_t* keyTimes = nullptr;
    const uint8_t* keyData = nullptr;
    uint16_t format = 0;
    uint8_t rootTrack = kNoTrack;     // kNoTrack when the clip has no root track
    uint8_t column = 0;               // the clip's column in the curve
};

struct RootMotionResult {
    VintraMath::TQPair motion;        // the root motion of the step
    float position;                   // the curve position after it
};

struct ComputeRootMotionParams {
    const float* curveTable = nullptr;
    int curveDimension = 0;
    int curvePointCount = 0;
    bool loop = false;
    const RootMotionEntry* entries = nullptr;
    int entryCount = 0;               // at most 32
    float position = -1.0f;
    float timeStep = 0.0f;
    RootMotionResult* out = nullptr;
};
static constexpr int kMaxRootMotionEntries = 32;

// Advances the curve position by the step and blends the clips' root
// motion over it; a clip that wrapped adds its full cycle once.
void ComputeRootMotion(ComputeRootMotionParams const& p);
// Linear and angular velocities that carry each body from its current world
// transform to root ∘ its model-space target within the step; zero for a
// step of 0.0001 s or less.
void ComputeBoneVelocities(const VintraMath::TQPair* current, const VintraMath::TQPair* target,
                           VintraMath::TQPair const& root, const VintraMath::Vec4* pointOffsets, int count,
                           float timeStep, VintraMath::Vec4* linear, VintraMath::Vec4* angular);
// The bone composed up its parents, then with the root.
void GetBoneWorldTransform(const VintraMath::TQPair* pose, VintraMath::TQPair const& root, const int* parents,
                           int bone, VintraMath::TQPair& out);
// The bone composed up to, not including, the ancestor (−1: the whole chain).
void GetBoneTransformToAncestor(const VintraMath::TQPair* pose, const int* parents, int bone, int ancestor,
                                VintraMath::TQPair& out);

} // namespace Task
} // namespace Morvek::Animation
