// Morvek::GrappleCamMode and Morvek::GlaiveLockCamMode: the two-Ren shots
// of the game camera. The grapple shot (mode 31) picks its eye once, where
// both Rens are in view and the line from their middle is free, and from
// then on only turns the view and widens or narrows it to follow them. The
// glaive-lock shot (mode 20) stands to the side of the line between two
// duellists, turned 30 degrees along it, and keeps that offset from their
// middle while they move.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

namespace Morvek {

class GameCamera;

class GrappleCamMode {
public:
    GrappleCamMode();
    virtual ~GrappleCamMode() = default;

    // Chooses look-at point, offset, eye and field of view for the follow
    // Ren F and the target Ren T. view0 is the camera of view 0: the eye
    // starts from its eye and the field of view is at most its default.
    virtual void Setup(RenID follow, RenID target, const GameCamera& view0);
    // One frame: eye, look-at and field of view of the shot. eye holds the
    // camera's current eye when called. camera is the game camera running
    // the mode (a running blend rides along with a platform under F).
    virtual void Update(VintraMath::Vec4& eye, VintraMath::Vec4& lookAt, float& fov, RenID follow, RenID target,
                        float dt, GameCamera& camera, const GameCamera& view0);

    // An immediate closest-hit sphere cast past both Rens: true on a hit,
    // with its distance from `from` and its point; otherwise the outputs
    // are left as they were.
    static bool SphereCast(float& hitDistance, VintraMath::Vec4& hitPoint, RenID ignored1, RenID ignored2,
                           const VintraMath::Vec4& from, const VintraMath::Vec4& to, float radius);

    // The offset from base, or the first of its turns about the vertical
    // (45, -45, 90, -90, 135, -135, 180 degrees) whose line is clear. When
    // none is, found is false and the turn whose cast got furthest comes
    // back with that distance (-1 when every turn hit at once).
    struct ClearOffset {
        VintraMath::Vec4 direction{0, 0, 0, 0};
        bool found = false;
        float distance = -1.0f;
    };
    static ClearOffset FindClearOffset(const VintraMath::Vec4& offset, const VintraMath::Vec4& base, RenID ignored1,
                                       RenID ignored2);

    VintraMath::Vec4 lookAtPoint{0, 0, 0, 1};
    VintraMath::Vec4 offset{0, 0, 0, 0};
    VintraMath::Vec4 eyePoint{0, 0, 0, 1};
    float fieldOfView = 37.0f;
    float framingRadius = 1.4f;   // the weight of each framed Ren's camera point
};

class GlaiveLockCamMode : public GrappleCamMode {
public:
    static constexpr float kClearRadius = 0.2f;
    static constexpr float kTurnDeg = 30.0f;

    // The side shot: on the side of the duel axis where view 0's eye is,
    // the mirrored side when that is blocked, and view 0's own direction
    // shortened to the free distance when both are.
    void Setup(RenID follow, RenID target, const GameCamera& view0) override;
    // One frame of mode 20: the eye eases toward the duellists' middle plus
    // the offset and is pulled in at once when the line from the middle to
    // it is blocked.
    void UpdateLock(VintraMath::Vec4& eye, VintraMath::Vec4& lookAt, float& fov, RenID follow, RenID target,
                    const GameCamera& view0);
};

} // namespace Morvek
