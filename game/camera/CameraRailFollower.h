// Morvek::CameraRailFollower: an eye that rides a camera rail, steered by a
// guide rail. Where the focus lies along the guide rail decides the
// parameter there, and the eye stands at the same fraction of the camera
// rail. Rails are the spline components of two Rens (by default those
// named "camRailA" and "guideRailA"; one rail serves as both when there is
// no guide). The follower looks its rails up by Ren each time, so a rail
// that goes away stops it instead of being read after it was freed, and a
// rail whose range is empty counts as no rail.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

namespace Morvek {

class SplineComp;

class CameraRailFollower {
public:
    // Eye and focus on the point; the rails from the Rens, else by their
    // default names; the parameter closest to the point on the guide rail
    // and the eye there on the camera rail. Without a camera rail only the
    // points are set.
    void Setup(const VintraMath::Vec4& point, RenID cameraRailRen, RenID guideRailRen);
    // One step toward the point; nothing unless both rails are there.
    void Update(const VintraMath::Vec4& point);
    bool HasRails() const;
    // Of 21 candidates clustered round current (up to an eighth of the
    // range either side), the one whose place on the rail lies closest to p;
    // the first of equals. The candidate is not wrapped.
    static float ClosestParameter(const VintraMath::Vec4& p, SplineComp& rail, float current);
    static SplineComp* RailOf(RenID ren);   // a live Ren's spline with a range, else null

    VintraMath::Vec4 eyePoint{0, 0, 0, 1};
    VintraMath::Vec4 focusPoint{0, 0, 0, 1};
    RenID cameraRail = kNoRen, guideRail = kNoRen;
    float parameter = 0.0f;
    bool smoothEye = false, smoothFocus = false;
};

} // namespace Morvek
