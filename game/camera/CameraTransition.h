// Morvek::CameraTransition: a blend to a new eye and look-at point that
// swings the eye around the moving look-at point, after sphere casts along
// the first half of the path have decided whether a cut fits better. Also
// the small angle and easing helpers the camera modes share.
#pragma once

#include "game/camera/GameTimer.h"

#include "physics/CollisionSystem.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

namespace Morvek {

float EaseCurve(float t);                         // 0 at 0, 1 at 1: rises fast, settles slowly
float WrapAngleRadians(float x);                  // into -pi..pi
float ShortestAngleDeltaDegrees(float a, float b);  // from a to b, the short way
float WrapDegreesSigned(float x);                 // x - 360 above 180
float WrapDegreesPositive(float x);               // x + 360 below 0

// The stateless interpolations a transition is handed; c is the eased time.
struct PositionInterpolator {
    VintraMath::Vec4 Interpolate(const VintraMath::Vec4& startLookAt, const VintraMath::Vec4& newLookAt, float c) const;
};
struct OrbitInterpolator {
    // The eye around lookAt: horizontal radius, bearing (the short way) and height eased.
    VintraMath::Vec4 Interpolate(const VintraMath::Vec4& startEye, const VintraMath::Vec4& startLookAt,
                                 const VintraMath::Vec4& newEye, const VintraMath::Vec4& newLookAt,
                                 const VintraMath::Vec4& lookAt, float c) const;
};
struct ScalarInterpolator {
    float Interpolate(float start, float end, float t) const { return start + (end - start) * t; }
};

class CameraTransition {
public:
    static constexpr int kCutChecks = 6;
    static constexpr float kCheckRadius = 1.0f;

    struct StartParams {
        VintraMath::Vec4 startEye;
        VintraMath::Vec4 startLookAt;
        float startValue = 0.0f;
        float duration = 0.0f;
        const PositionInterpolator* position = nullptr;
        const OrbitInterpolator* orbit = nullptr;
        const ScalarInterpolator* value = nullptr;
    };

    CameraTransition() { Reset(); }

    void Reset();
    void Abort();   // the timer closed, the checks dropped, then Reset
    // checkNow runs the cut checks at once; otherwise they are queued and
    // read by a later Update.
    void Start(const StartParams& params, const VintraMath::Vec4& newEye, const VintraMath::Vec4& newLookAt,
               bool checkNow);
    void Update(const VintraMath::Vec4& newEye, const VintraMath::Vec4& newLookAt, float newValue);

    bool IsStarted() const { return mbStarted; }
    bool IsCut() const { return mbCut; }
    bool IsDone() const;   // the timer ran out, or it has no length
    bool ChecksResolved() const { return mbChecksResolved; }
    const CollisionSystem::QueryHandle& GetCutCheck(int i) const { return mCutChecks[i]; }
    const VintraMath::Vec4& GetCurrentEye() const { return mCurrentEye; }
    const VintraMath::Vec4& GetCurrentLookAt() const { return mCurrentLookAt; }
    float GetCurrentValue() const { return mfCurrentValue; }

private:
    void ReadCutChecks();   // resolves the checks once none is pending
    void DropCutChecks();

    VintraMath::Vec4 mStartEye, mStartLookAt;
    float mfStartValue = 0.0f;
    GameTimer mTimer;
    CollisionSystem::QueryHandle mCutChecks[kCutChecks];
    const PositionInterpolator* mPosition = nullptr;
    const OrbitInterpolator* mOrbit = nullptr;
    const ScalarInterpolator* mValue = nullptr;
    bool mbStarted = false;
    bool mbChecksResolved = false;
    bool mbCut = false;
    VintraMath::Vec4 mCurrentEye, mCurrentLookAt;
    float mfCurrentValue = 0.0f;
};

} // namespace Morvek
