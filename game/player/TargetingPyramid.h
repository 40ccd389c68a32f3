// The region a targeting look covers: a pyramid about a forward direction,
// bounded by a horizontal and a vertical half-angle (kept as cosines) and a
// range band. Candidates are tested and scored against it by the functions
// of game/powers/TargetScoring.h.
#pragma once

#include "JovTech/Core/LibJOV/math/Vector.h"

namespace Morvek {

struct TargetingPyramid {
    // The frame of a look: right, up and forward unit axes.
    struct Frame {
        VintraMath::Vec4 right, up, forward;
    };

    TargetingPyramid() = default;
    TargetingPyramid(float cosHorizontal, float cosVertical, float maxRange, float minRange, float scale)
        : cosHorizontal(cosHorizontal), cosVertical(cosVertical), maxRange(maxRange), minRange(minRange), scale(scale)
    {
    }
    virtual ~TargetingPyramid() = default;

    // Angles in degrees; the cosines follow, the range band is minRange to
    // maxRange and the score exponent 31.
    void Build(float horizontalDegrees, float verticalDegrees, float maxRange, float minRange);

    // The frame about the forward direction, with the world's up as reference
    // (a direction straight up or down takes world z as the reference instead).
    static void SetFrame(Frame& out, const float direction[3]);
    // The point lies ahead of the origin along the direction, within the range
    // band (the far end grown by the radius), and within both half-angles.
    bool Contains(const float origin[3], const float direction[3], const float point[3], float radius,
                  const Frame& frame) const;

    float cosHorizontal = 1.0f;
    float cosVertical = 1.0f;
    float maxRange = 0.0f;           // the far distance
    float minRange = 0.0f;           // the near distance
    float scale = 31.0f;             // the exponent the horizontal cosine is raised to in a distance score
    float horizontalAngle = 0.0f;    // degrees
    float verticalAngle = 0.0f;
    Frame frame;
};

} // namespace Morvek
