// Morvek::SteeringCursor: where a mover is, which way it should head and how
// fast. The mobility component puts it on its Ren before every steer, the
// active movement behaviour turns it, and the AI locomotion reads its heading
// and speed.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

namespace Morvek {

class MobilityComp;

constexpr uint32_t kMoverRadiusAttrib = 0x50E05FA3;  // float attribute: the mover's radius
constexpr float kSteeringEpsilon = 1.1920929e-7f;

class SteeringCursor {
public:
    explicit SteeringCursor(RenID owner);

    void Init(MobilityComp* owner);  // binds the owner's component and reads the mover radius attribute

    void GetPosition(float* out) const;   // x, y, z
    void GetForward(float* out) const;    // x, y, z
    void SetForward(const VintraMath::Vec4& direction);  // a direction with no horizontal part gives (0, 0, 1)
    void SetSpeed(float newSpeed);        // velocity follows forward × speed
    void ResetToRen(bool takePosition, bool takeForward);  // from the Ren's position and forward axis
    void SyncPositionToRen();
    void Translate(const VintraMath::Vec4& offset);
    void SteerToward(const VintraMath::Vec4& offset);  // a zero offset keeps forward
    void DebugDraw(const VintraMath::Vec4& colour) const;

    VintraMath::Vec4 position{0.0f, 0.0f, 0.0f, 0.0f};
    VintraMath::Vec4 forward{0.0f, 0.0f, 1.0f, 0.0f};  // unit length
    VintraMath::Vec4 velocity{0.0f, 0.0f, 0.0f, 0.0f};
    float speed = 2.0f;
    float radius = 0.48f;
    RenID ownerRen;
    MobilityComp* mobility = nullptr;
};

} // namespace Morvek
