// The character solver: plain C++, no Bullet. The point moves piecewise: on
// each piece its velocity is the velocity nearest the wanted one that enters
// none of the planes it touches (found over the subsets of up to three
// touching planes), and the piece ends when the point reaches another plane.
#include "hkpCharacterProxy.h"

#include <algorithm>
#include <vector>

namespace {

constexpr hkReal kTouch = 1e-5f;     // a plane this near counts as touched
constexpr hkReal kFeasible = 1e-5f;  // slack of the velocity tests
constexpr int kMaxPieces = 64;
constexpr int kMaxExactPlanes = 16;  // above this many touched planes the velocity is found iteratively

struct Plane {
    hkVector4 normal;
    hkReal distance;
    hkVector4 velocity;
    hkReal speed;  // normal · velocity: the least speed along the normal the point may have
};

hkVector4 addScaled(const hkVector4& a, const hkVector4& b, hkReal s)
{
    return hkVector4(a(0) + b(0) * s, a(1) + b(1) * s, a(2) + b(2) * s, 0.0f);
}

bool allows(const std::vector<Plane>& planes, const std::vector<int>& touched, const hkVector4& w)
{
    for (int i : touched)
        if (planes[i].normal.dot3(w) < planes[i].speed - kFeasible)
            return false;
    return true;
}

// The velocity w with n·w = speed on each plane of the subset that is nearest to v; false when the planes are dependent.
bool onPlanes(const std::vector<Plane>& planes, const int* subset, int count, const hkVector4& v, hkVector4& w)
{
    if (count == 1) {
        const Plane& p = planes[subset[0]];
        w = addScaled(v, p.normal, p.speed - p.normal.dot3(v));
        return true;
    }
    if (count == 2) {
        const Plane& a = planes[subset[0]];
        const Plane& b = planes[subset[1]];
        const hkReal g = a.normal.dot3(b.normal);
        const hkReal det = 1.0f - g * g;
        if (det < 1e-6f)
            return false;
        const hkReal ra = a.speed - a.normal.dot3(v);
        const hkReal rb = b.speed - b.normal.dot3(v);
        const hkReal x = (ra - g * rb) / det;
        const hkReal y = (rb - g * ra) / det;
        w = addScaled(addScaled(v, a.normal, x), b.normal, y);
        return true;
    }
    // three planes fix the velocity: solve N w = s by Cramer's rule
    const hkVector4& n0 = planes[subset[0]].normal;
    const hkVector4& n1 = planes[subset[1]].normal;
    const hkVector4& n2 = planes[subset[2]].normal;
    hkVector4 c12, c20, c01;
    c12.setCross(n1, n2);
    c20.setCross(n2, n0);
    c01.setCross(n0, n1);
    const hkReal det = n0.dot3(c12);
    if (std::fabs(det) < 1e-6f)
        return false;
    hkVector4 sum = addScaled(addScaled(addScaled(hkVector4(0, 0, 0), c12, planes[subset[0]].speed), c20,
                                        planes[subset[1]].speed),
                              c01, planes[subset[2]].speed);
    w = hkVector4(sum(0) / det, sum(1) / det, sum(2) / det, 0.0f);
    return true;
}

// The velocity nearest v that enters none of the touched planes; the planes that bind it are marked.
hkVector4 allowedVelocity(const std::vector<Plane>& planes, const std::vector<int>& touched, const hkVector4& v,
                          std::vector<char>& binding, bool& failed)
{
    failed = false;
    if (allows(planes, touched, v))
        return v;
    const int n = static_cast<int>(touched.size());
    if (n > kMaxExactPlanes) {
        // cyclic projection onto the violated planes
        hkVector4 w = v;
        for (int round = 0; round < 50; ++round) {
            bool moved = false;
            for (int i : touched) {
                const hkReal short_ = planes[i].speed - planes[i].normal.dot3(w);
                if (short_ > kFeasible) {
                    w = addScaled(w, planes[i].normal, short_);
                    binding[i] = 1;
                    moved = true;
                }
            }
            if (!moved)
                return w;
        }
        failed = true;
        return hkVector4(0, 0, 0);
    }
    hkVector4 best;
    hkReal bestCost = HK_REAL_MAX;
    int bestSubset[3] = {-1, -1, -1};
    int bestCount = 0;
    int subset[3];
    auto consider = [&](int count) {
        hkVector4 w;
        if (!onPlanes(planes, subset, count, v, w) || !allows(planes, touched, w))
            return;
        hkVector4 d;
        d.setSub4(w, v);
        const hkReal cost = d.lengthSquared3();
        if (cost < bestCost - 1e-9f) {
            bestCost = cost;
            best = w;
            bestCount = count;
            std::copy(subset, subset + count, bestSubset);
        }
    };
    for (int a = 0; a < n; ++a) {
        subset[0] = touched[a];
        consider(1);
        for (int b = a + 1; b < n; ++b) {
            subset[1] = touched[b];
            consider(2);
            for (int c = b + 1; c < n; ++c) {
                subset[2] = touched[c];
                consider(3);
            }
        }
    }
    if (bestCount == 0) {
        failed = true;
        return hkVector4(0, 0, 0);
    }
    for (int i = 0; i < bestCount; ++i)
        binding[bestSubset[i]] = 1;
    return best;
}

} // namespace

void hkSimplexSolverSolve(const hkpSimplexSolverInput& input, hkpSimplexSolverOutput& output)
{
    const int count = std::max(input.m_numConstraints, 0);
    std::vector<Plane> planes(static_cast<size_t>(count));
    std::vector<int> touched;
    std::vector<char> binding(static_cast<size_t>(count), 0);
    for (int i = 0; i < count; ++i) {
        const hkpSurfaceConstraintInfo& c = input.m_constraints[i];
        Plane& p = planes[static_cast<size_t>(i)];
        p.normal.set(c.m_plane(0), c.m_plane(1), c.m_plane(2));
        if (p.normal.normalize3() != HK_SUCCESS)
            p.normal.setZero4();
        p.distance = c.m_plane(3);
        for (int k = 0; k < 3; ++k)
            p.velocity(k) = std::clamp(c.m_velocity(k), -input.m_maxSurfaceVelocity(k), input.m_maxSurfaceVelocity(k));
        p.speed = p.normal.dot3(p.velocity);
        if (output.m_planeInteractions)
            output.m_planeInteractions[i] = hkpSurfaceConstraintInteraction();
        if (output.m_planeInteractions && p.distance < 0)
            output.m_planeInteractions[i].m_penaltyDistance = -p.distance;
        if (p.distance <= kTouch && p.normal.lengthSquared3() > 0)
            touched.push_back(i);
    }

    const hkVector4 wanted(input.m_velocity(0), input.m_velocity(1), input.m_velocity(2));
    hkVector4 position(input.m_position(0), input.m_position(1), input.m_position(2));
    hkVector4 velocity = wanted;
    hkReal used = 0.0f;
    hkReal remaining = std::max(input.m_deltaTime, 0.0f);
    bool failed = false;
    for (int piece = 0; piece < kMaxPieces; ++piece) {
        velocity = allowedVelocity(planes, touched, wanted, binding, failed);
        if (failed)
            break;
        // the first plane not yet touched that the point reaches
        int next = -1;
        hkReal hitTime = remaining;
        for (int i = 0; i < count; ++i) {
            const Plane& p = planes[static_cast<size_t>(i)];
            if (p.normal.lengthSquared3() == 0 || std::find(touched.begin(), touched.end(), i) != touched.end())
                continue;
            const hkReal closing = p.speed - p.normal.dot3(velocity);  // how fast the gap shrinks
            if (closing <= 0)
                continue;
            const hkReal t = p.distance / closing;
            if (t < hitTime) {
                hitTime = t;
                next = i;
            }
        }
        hitTime = std::max(hitTime, 0.0f);
        position = addScaled(position, velocity, hitTime);
        for (int i = 0; i < count; ++i) {
            Plane& p = planes[static_cast<size_t>(i)];
            p.distance += (p.normal.dot3(velocity) - p.speed) * hitTime;
        }
        used += hitTime;
        remaining -= hitTime;
        if (next < 0)
            break;
        touched.push_back(next);
        planes[static_cast<size_t>(next)].distance = 0.0f;
        if (output.m_planeInteractions)
            output.m_planeInteractions[next].m_surfaceTime = used;
        if (remaining <= 0)
            break;
    }
    if (output.m_planeInteractions) {
        for (int i = 0; i < count; ++i) {
            output.m_planeInteractions[i].m_touched = binding[static_cast<size_t>(i)] != 0;
            if (failed && binding[static_cast<size_t>(i)] == 0 &&
                std::find(touched.begin(), touched.end(), i) != touched.end()) {
                output.m_planeInteractions[i].m_touched = true;
                output.m_planeInteractions[i].m_status = hkpSurfaceConstraintInteraction::HK_STATUS_3D_FAILURE;
            }
        }
    }
    if (failed) {
        // no motion is allowed: the point stays for the rest of the time
        velocity.setZero4();
        used += std::max(remaining, 0.0f);
    }
    output.m_position.set(position(0) - input.m_position(0), position(1) - input.m_position(1),
                          position(2) - input.m_position(2));
    output.m_velocity = velocity;
    output.m_deltaTime = used;
}
