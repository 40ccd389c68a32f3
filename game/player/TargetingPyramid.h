// The region a targeting look covers: a pyramid about a forward direction,
// bounded by a horizontal and a vertical half-angle (kept as cosines) and a
// range band. Built on the stack for each search.
#pragma once

#include "JovTech/Core/LibJOV/math/Vector.h"

namespace Morvek {

struct TargetingPyramid {
    // The frame of a look: right, up and forward unit axes.
    struct Frame {
        VintraMath::Vec4 right, up, forward;
    };

    TargetingPyramid(float cosHorizontal, float cosVertical, float maxRange, float minRange, float scale)
        : cosHorizontal(cosHorizontal), cosVertical(cosVertical), maxRange(maxRange), minRange(minRange), scale(scale)
    {
    }

    // The frame about the forward direction, with the world's up as reference
    // (a direction straight up or down takes world z as the reference instead).
    static void SetFrame(Frame& out, const float direction[3]);
    // The point lies ahead of the origin along the direction, within the range
    // band (the far end grown by the radius), and within both half-angles.
    bool Contains(const float origin[3], const float direction[3], const float point[3], float radius,
                  const Frame& frame) const;

    float cosHorizontal;
    float cosVertical;
    float maxRange;
    float minRange;
    float scale;   // kept for the looks that scale their pyramid; the test does not read it
    Frame frame;
};

} // namespace Morvek
