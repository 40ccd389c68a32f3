// Whether a candidate point lies in a targeting pyramid, and how good a
// target it is: the player's target choice and lock cycling, the abilities'
// target checks and the AI's search for something to throw share this rule.
// A candidate outside the pyramid scores kTargetRejectedScore; inside, lower
// scores are better.
#pragma once

#include "game/player/TargetingPyramid.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

namespace Morvek {

inline constexpr float kTargetRejectedScore = 1e15f;

// The five distance weights of an ellipsoid-like score in view space, in
// this order.
struct TargetDistanceWeights {
    float fZRear = 0.0f, fZFar = 0.0f, fZXYFar = 0.0f, fXFar = 0.0f, fYFar = 0.0f;
};

// The rows x, y, z of the look direction f: z = f, x = z × world up
// normalised (world z when f is vertical), y = z × x.
void BuildTargetingBasis(const TargetingPyramid& pyramid, TargetingPyramid::Frame& basis, const VintraMath::Vec4& f);
// Depth along f within [near, far + extra] (and above 0), both half-angles
// within their limits. k (may be null) receives the pyramid's horizontal
// cosine limit. A point that is not a number is outside.
bool IsInTargetingPyramid(const TargetingPyramid& pyramid, const VintraMath::Vec4& apex, const VintraMath::Vec4& f,
                          const VintraMath::Vec4& point, float* k, float extra,
                          const TargetingPyramid::Frame* basis);
// sqrt(1 / inverseDistance) / (k^exponent + 1).
float ScoreByDistance(const TargetingPyramid& pyramid, float inverseDistance, float k);
// False with kTargetRejectedScore outside the pyramid; otherwise the score of
// the point seen from the eye, plain or weighted. A score that is not a
// number rejects the candidate too.
bool ScoreTargetCandidate(const TargetingPyramid& pyramid, const VintraMath::Vec4& apex, const VintraMath::Vec4& f,
                          const VintraMath::Vec4& eye, const VintraMath::Vec4& point, float& score, float extra,
                          const TargetingPyramid::Frame* basis, const TargetDistanceWeights* weights);

} // namespace Morvek
