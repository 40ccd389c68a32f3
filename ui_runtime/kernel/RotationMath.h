// Rotations of the UI runtime: quaternions, Euler angles with an order code
// in the common static/rotating-frame encoding, axis-angle pairs and 3 x 3
// matrices. Matrices are in the runtime's row-vector form: a point p turns
// into p x M.
#pragma once

#include <cstdint>

namespace Kivra {

struct SQuaternion {
    float x = 0, y = 0, z = 0, w = 1;
};

struct SMatrix3 {
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

// Order code: bit 0 frame (1 rotating axes), bit 1 repetition, bit 2 odd
// parity, bits 3-4 the inner axis (0 X, 1 Y, 2 Z).
constexpr uint32_t kElementRotationOrder = 12;   // inner axis Y, odd parity, no repetition, static frame

struct SEulerRotation {
    float first = 0, second = 0, third = 0;   // radians
    uint32_t order = kElementRotationOrder;
};

struct SAxisAngle {
    float axis[3] = {0, 0, 1};
    float angle = 0;   // radians
};

SQuaternion QuaternionIdentity();
// Below 1e-6 squared length the identity; off 1 by more than 1e-6 divided by the length; else as it is.
void Normalize(SQuaternion& q);
SMatrix3 QuaternionToMatrix(const SQuaternion& q);   // q taken as a unit quaternion
SQuaternion MatrixToQuaternion(const SMatrix3& m);   // normalised
SQuaternion EulerToQuaternion(const SEulerRotation& euler);   // normalised
SEulerRotation MatrixToEuler(const SMatrix3& m, uint32_t order);
SQuaternion AxisAngleToQuaternion(const SAxisAngle& axisAngle);   // normalised
SEulerRotation EulerFromAngles(float x, float y, float z);
SEulerRotation EulerFromDirection(float x, float y, float z);   // pitch, heading, 0
SMatrix3 Multiply(const SMatrix3& a, const SMatrix3& b);         // a then b for row vectors

} // namespace Kivra
