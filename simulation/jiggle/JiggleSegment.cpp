/*
 * Finds the point of a segment nearest a given point. ClosestPointOnSegment settles a near-zero
 * length first, then asks SegmentProjectionInside whether the foot of the perpendicular lies
 * between the ends. If so, ProjectOntoSegment computes it along a normalised direction; otherwise
 * the nearer end is copied out.
 */
#include "simulation/jiggle/JiggleSegment.h"

#include "simulation/jiggle/JiggleVector.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cmath>

namespace Morvek {

namespace {
float SegmentDot3(float const* u, float const* v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }
void SegmentCopy3(float* out, float const* v) { out[0] = v[0]; out[1] = v[1]; out[2] = v[2]; }
} // namespace

bool SegmentProjectionInside(float const* a, float const* b, float const* p)
{
    const float ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float ap[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    const float ba[3] = {-ab[0], -ab[1], -ab[2]};
    const float bp[3] = {p[0] - b[0], p[1] - b[1], p[2] - b[2]};
    // Written as "not below" so that a NaN passes.
    return !(SegmentDot3(ab, ap) < 0.0f) && !(SegmentDot3(ba, bp) < 0.0f);
}

void ProjectOntoSegment(float* out, float const* p, float const* a, float const* b, float const* dir, float length)
{
    const float ap[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    const float t = SegmentDot3(dir, ap);
    // dir comes from an approximate reciprocal root, so t can land slightly outside the segment
    // even after the inside test; the clamp then returns the exact end. A NaN t fails both
    // comparisons and makes out NaN.
    if (t <= 0.0f)
        SegmentCopy3(out, a);
    else if (t >= length)
        SegmentCopy3(out, b);
    else
        for (int i = 0; i < 3; ++i)
            out[i] = a[i] + t * dir[i];
}

void ClosestPointOnSegment(float* out, float const* a, float const* b, float const* p)
{
    const float ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float lengthSqr = SegmentDot3(ab, ab);
    // Must precede the reciprocal root below, which has no usable result for a zero length.
    if (double(std::sqrt(lengthSqr)) < 0.00001) {
        SegmentCopy3(out, a);
        return;
    }
    // For a = (0,0,0), b = (4,0,0), p = (1,3,0) the two dot products are 4 and 12, so p is inside;
    // t is about 1 and out about (1,0,0).
    if (SegmentProjectionInside(a, b, p)) {
        const float inv = RefinedReciprocalSqrt(lengthSqr);
        const float dir[3] = {ab[0] * inv, ab[1] * inv, ab[2] * inv};
        ProjectOntoSegment(out, p, a, b, dir, std::sqrt(lengthSqr));
        return;
    }
    // Squared distances order the ends just as well and need no root.
    const float da = (p[0] - a[0]) * (p[0] - a[0]) + (p[1] - a[1]) * (p[1] - a[1]) + (p[2] - a[2]) * (p[2] - a[2]);
    const float db = (p[0] - b[0]) * (p[0] - b[0]) + (p[1] - b[1]) * (p[1] - b[1]) + (p[2] - b[2]) * (p[2] - b[2]);
    SegmentCopy3(out, da < db ? a : b);
}

} // namespace Morvek
