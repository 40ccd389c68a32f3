// The rail follower.
#include "game/camera/CameraRailFollower.h"

#include "animation/gamelayer/SplineManager.h"
#include "engine/entity/RenFind.h"

#include <cmath>

namespace Morvek {

namespace {

using VintraMath::Vec4;

constexpr int kSetupSamples = 256;
// The share of the remaining gap closed by each Update call, not per second. A focus at 0 heading
// for 10 goes to 3, then to 5.1.
constexpr float kFocusRate = 0.3f, kEyeRate = 0.2f;

RenID FindByName(const char* name)
{
    const Ren* ren = RenFind(name, 0, false);
    return ren ? ren->renID : kNoRen;
}

// Treats the range as a loop. For 0 to 4, 5 becomes 1 and -1 becomes 3, while both ends stay as
// they are. The range must not be empty, which RailOf ensures.
float Wrap(float t, float start, float end)
{
    const float range = end - start;
    if (t < start || t > end)
        t -= std::floor((t - start) / range) * range;
    return t;
}

float DistanceSq(const Vec4& a, const Vec4& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

SplineComp* CameraRailFollower::RailOf(RenID ren)
{
    if (!RenIsValid(ren) || !gpSplineManager)
        return nullptr;
    SplineComp* rail = gpSplineManager->FindComp(ren);
    // The range test protects the divisions by the range in Wrap and Update.
    return rail && rail->mTMax > rail->mTMin ? rail : nullptr;
}

bool CameraRailFollower::HasRails() const { return RailOf(cameraRail) && RailOf(guideRail); }

float CameraRailFollower::ClosestParameter(const Vec4& p, SplineComp& rail, float current)
{
    const float start = rail.mTMin, end = rail.mTMax, range = end - start;
    float best = current, bestDistance = 0.0f;
    for (int i = 0; i <= 20; ++i) {
        const float e = 2.0f * float(i) / 20.0f - 1.0f;
        // Squaring e while keeping its sign packs candidates near current. With a range of 8 the
        // offsets run from -1 to 1, and the smallest step beside current is 0.01.
        const float candidate = current + std::fabs(e) * e * range * 0.125f;
        const float d = DistanceSq(rail.EvaluatePosition(Wrap(candidate, start, end)), p);
        if (i == 0 || d < bestDistance)
            best = candidate, bestDistance = d;
    }
    return best;
}

void CameraRailFollower::Setup(const Vec4& point, RenID cameraRailRen, RenID guideRailRen)
{
    eyePoint = focusPoint = Vec4(point.x, point.y, point.z, 1.0f);
    cameraRail = RailOf(cameraRailRen) ? cameraRailRen : FindByName("camRailA");
    guideRail = RailOf(guideRailRen) ? guideRailRen : FindByName("guideRailA");
    // One rail then plays both parts, so the fraction in Update maps the parameter onto itself.
    if (!RailOf(guideRail))
        guideRail = cameraRail;
    SplineComp* camera = RailOf(cameraRail);
    SplineComp* guide = RailOf(guideRail);
    if (!camera || !guide)
        return;
    Vec4 closest;
    float t = guide->mTMin;
    if (guide->FindClosestPoint(focusPoint, kSetupSamples, closest, t))
        parameter = t;
    const Vec4 at = camera->EvaluatePosition(parameter);
    eyePoint = Vec4(at.x, at.y, at.z, 1.0f);
}

void CameraRailFollower::Update(const Vec4& point)
{
    SplineComp* camera = RailOf(cameraRail);
    SplineComp* guide = RailOf(guideRail);
    if (!camera || !guide)
        return;
    if (smoothFocus) {
        focusPoint.x += (point.x - focusPoint.x) * kFocusRate;
        focusPoint.y += (point.y - focusPoint.y) * kFocusRate;
        focusPoint.z += (point.z - focusPoint.z) * kFocusRate;
    } else {
        focusPoint = Vec4(point.x, point.y, point.z, 1.0f);
    }
    float a = ClosestParameter(focusPoint, *guide, parameter);
    // Blends before wrapping, so a step over the seam keeps its direction. On a range of 0 to 8,
    // going from 7.9 towards 8.3 gives 8.02, which wraps to 0.02.
    if (smoothFocus)
        a = parameter + (a - parameter) * kFocusRate;
    parameter = Wrap(a, guide->mTMin, guide->mTMax);
    // Carries the place over between rails of different ranges: 2 on a guide of 0 to 8 is 0.25,
    // which is 1 on a camera rail of 0 to 4.
    const float fraction = (parameter - guide->mTMin) / (guide->mTMax - guide->mTMin);
    const Vec4 at = camera->EvaluatePosition(camera->mTMin + fraction * (camera->mTMax - camera->mTMin));
    if (smoothEye) {
        eyePoint.x += (at.x - eyePoint.x) * kEyeRate;
        eyePoint.y += (at.y - eyePoint.y) * kEyeRate;
        eyePoint.z += (at.z - eyePoint.z) * kEyeRate;
    } else {
        eyePoint = Vec4(at.x, at.y, at.z, 1.0f);
    }
}

} // namespace Morvek
