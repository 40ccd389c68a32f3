/*
 * Tests a point against a pyramid that opens along a look direction and turns its place into a
 * score. ScoreTargetCandidate drives the rest: IsInTargetingPyramid rejects first and hands its
 * cosine limit on to ScoreByDistance, or a view-space formula takes over when weights are given.
 * Nothing is kept between calls, so a caller testing many points with one look direction can build
 * the basis once and pass it in.
 */
#include "game/powers/TargetScoring.h"

#include "JovTech/Core/LibJOV/math/DerivedRotations.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

using VintraMath::Vec4;

namespace {

float ScoringDot3(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

} // namespace

void BuildTargetingBasis(const TargetingPyramid&, TargetingPyramid::Frame& basis, const Vec4& f)
{
    const Vec4 z(f.x, f.y, f.z, 0.0f);
    // z × (0, 1, 0)
    float x[3] = {-z.z, 0.0f, z.x};
    // A vertical f leaves the cross product at zero length; world z then still stands at a right
    // angle to f.
    if (!VintraMath::Vec3NormalizeSafe(x, x)) {
        x[0] = 0.0f;
        x[1] = 0.0f;
        x[2] = 1.0f;
    }
    basis.right = Vec4(x[0], x[1], x[2], 0.0f);
    basis.up = Vec4(z.y * x[2] - z.z * x[1], z.z * x[0] - z.x * x[2], z.x * x[1] - z.y * x[0], 0.0f);
    basis.forward = z;
}

bool IsInTargetingPyramid(const TargetingPyramid& pyramid, const Vec4& apex, const Vec4& f, const Vec4& point,
                          float* k, float extra, const TargetingPyramid::Frame* basis)
{
    const Vec4 v(point.x - apex.x, point.y - apex.y, point.z - apex.z, 0.0f);
    const float d = ScoringDot3(v, f);
    // The comparisons are written so that a depth that is not a number fails.
    if (!(d > 0.0f) || !(d <= pyramid.maxRange + extra) || !(d >= pyramid.minRange))
        return false;
    TargetingPyramid::Frame own;
    if (!basis) {
        BuildTargetingBasis(pyramid, own, f);
        basis = &own;
    }
    const float lx = ScoringDot3(v, basis->right), ly = ScoringDot3(v, basis->up), lz = ScoringDot3(v, basis->forward);
    // Each half-angle is measured in its own plane: lx = 3 and lz = 4 give h = 5 and ch = 0.8,
    // which passes a limit of 0.8 or less.
    const float h = std::sqrt(lx * lx + lz * lz), w = std::sqrt(ly * ly + lz * lz);
    const float ch = h > 0.0f ? lz / h : 0.0f, cv = w > 0.0f ? lz / w : 0.0f;
    if (!(std::fabs(ch) >= pyramid.cosHorizontal) || !(std::fabs(cv) >= pyramid.cosVertical))
        return false;
    if (k)
        *k = pyramid.cosHorizontal;
    return true;
}

float ScoreByDistance(const TargetingPyramid& pyramid, float inverseDistance, float k)
{
    // A distance of 4 arrives as 0.25 and gives 2 / (k^scale + 1), so the score grows with the
    // square root of the distance.
    return 1.0f / ((std::pow(k, pyramid.scale) + 1.0f) * std::sqrt(inverseDistance));
}

bool ScoreTargetCandidate(const TargetingPyramid& pyramid, const Vec4& apex, const Vec4& f, const Vec4& eye,
                          const Vec4& point, float& score, float extra, const TargetingPyramid::Frame* basis,
                          const TargetDistanceWeights* weights)
{
    float k = 0.0f;
    if (!IsInTargetingPyramid(pyramid, apex, f, point, &k, extra, basis)) {
        score = kTargetRejectedScore;
        return false;
    }
    const Vec4 rel(point.x - eye.x, point.y - eye.y, point.z - eye.z, 0.0f);
    if (!weights) {
        score = ScoreByDistance(pyramid, 1.0f / std::sqrt(ScoringDot3(rel, rel)), k);
    } else {
        // The point in the view frame of f placed at the eye (z along f).
        VintraMath::Mat44 view;
        const Vec4 direction(f.x, f.y, f.z, 0.0f);
        VintraMath::Mat44FromDirection(&view, &direction);
        const Vec4 side(view.m[0][0], view.m[0][1], view.m[0][2], 0.0f), up(view.m[1][0], view.m[1][1], view.m[1][2], 0.0f),
            ahead(view.m[2][0], view.m[2][1], view.m[2][2], 0.0f);
        const float x = ScoringDot3(rel, side), y = ScoringDot3(rel, up), z = ScoringDot3(rel, ahead);
        const TargetDistanceWeights& w = *weights;
        // The weights shape a surface of score 1 that meets the view axis at fZFar and -fZRear and
        // reaches fXFar sideways at depth fZXYFar. With far 10, rear 2 and fZXYFar 4, a point at z
        // = 4, x = fXFar has t = 36 and raw = 52, so (16 + 36) / 52 = 1.
        const float t = (w.fZFar - w.fZRear - 2.0f * w.fZXYFar) * z + w.fZXYFar * w.fZXYFar + w.fZRear * w.fZFar;
        const float ax = std::max(0.0f, t / (w.fXFar * w.fXFar)), ay = std::max(0.0f, t / (w.fYFar * w.fYFar));
        const float raw = (w.fZFar - w.fZRear) * z + w.fZRear * w.fZFar;
        const float n = raw > 0.001f ? raw : 0.001f;   // a value that is not a number gives 0.001 too
        score = (z * z + ax * x * x + ay * y * y) / n;
    }
    if (std::isnan(score)) {
        score = kTargetRejectedScore;
        return false;
    }
    return true;
}

} // namespace Morvek
