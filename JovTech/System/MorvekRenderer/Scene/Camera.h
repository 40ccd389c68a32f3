// Morvek::Camera: the camera record every view carries. It keeps the view
// and projection matrices with their products, inverses and frustum planes,
// the perspective parameters, the eye of the last look-at and the sector the
// record's owner found that eye in. Projections use reversed depth: the near
// plane maps to depth 1 and the far plane to 0.
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"

#include <cstdint>

namespace Morvek {

class Sector;

struct alignas(16) Camera {
    VintraMath::Mat44 view;                  // world to view
    VintraMath::Mat44 cameraToWorld;         // inverse of view; row 3 is the eye
    VintraMath::Mat44 projection;            // view to projection
    VintraMath::Mat44 inverseProjection;
    VintraMath::Vec4 frustumPlanes[6];       // planes of view-projection: left, right, bottom, top, near, far
    float nearPlane = 0.15f, farPlane = 1000.0f;
    float reserved = 0.0f;                   // not set by the record's operations
    float fieldOfView = 45.0f;               // vertical, degrees
    float tanHalfFov = 0.41421357f;          // tan(field of view / 2)
    float aspectRatio = 4.0f / 3.0f;         // width / height
    Sector* currentSector = nullptr;         // the sector its owner found the eye in; null for none
    bool mirrored = false;                   // projection x axis negated
    VintraMath::Vec4 eye;                    // eye of the last look-at
    VintraMath::Vec4 direction;              // target − eye of the last look-at
    VintraMath::Mat44 viewProjection;        // view × projection
    VintraMath::Mat44 inverseViewProjection;

    Camera() { Init(); }

    void Init();                             // identity matrices, planes (0, 1, 0, 9999), marker eye and direction
    VintraMath::Mat44 const& GetViewMatrix() const { return view; }
    VintraMath::Mat44 const& GetCameraToWorld() const { return cameraToWorld; }
    VintraMath::Mat44 const& GetProjectionMatrix() const { return projection; }
    float GetNearPlane() const { return nearPlane; }
    float GetFarPlane() const { return farPlane; }
    float GetAspect() const { return aspectRatio; }
    float GetFieldOfView() const { return fieldOfView; }
    float GetTanHalfFov() const { return tanHalfFov; }

    void UpdateDerived();                    // products, inverses and planes from view and projection
    void SetViewMatrix(VintraMath::Mat44 const& m);    // then UpdateDerived
    void LookAt(float const* eyePos, float const* target, float const* up);  // then UpdateDerived
    void LookAtCubeFace(int face, float const* eyePos);  // 0 +x, 1 −x, 2 +y, 3 −y, 4 +z, any other −z
    void SetProjectionMatrix(VintraMath::Mat44 const& m);  // recomputes view-projection only
    void SetProjection(VintraMath::Mat44 const& m, float nearZ, float farZ);  // scaled when the front object asks
    void SetProjectionAndPlanes(VintraMath::Mat44 const& m, float nearZ, float farZ);
    void SetPerspective(float fovDegrees, float aspect, float nearZ, float farZ, bool mirror);
    void BuildPerspective(float fovDegrees, float aspect, float nearZ, float farZ, bool mirror);  // projection only
};

// The reversed-depth perspective into out (identity first), x negated when mirrored.
void BuildPerspectiveMatrix(VintraMath::Mat44* out, float fovDegrees, float aspect, float nearZ, float farZ,
                            bool mirror);

// The camera record of a frame drawn in several passes, with the pass count
// and the index of the pass being drawn.
struct alignas(16) MultiPassCamera {
    Camera camera;
    int32_t passCountCopy = 1;
    int32_t passCount = 1;
    int32_t passIndex = 0;
};
extern MultiPassCamera gMultiPassCamera;

} // namespace Morvek
