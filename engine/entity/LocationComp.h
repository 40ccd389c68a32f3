#pragma once
// Morvek::LocationComp: the world transform of an entity, with the previous
// frame's position, the aim offset, up to five aim points and the sectors
// the entity is in. Every change of position or orientation goes through one
// moved notification that keeps the other components consistent; a setter
// given a value equal to the current one within 1e-10 per element does
// nothing.

#include "engine/entity/Ren.h"
#include "engine/entity/SectorMask.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <atomic>
#include <cstdint>

namespace Morvek {

constexpr int kAimPointCount = 5;
constexpr float kLocationTolerance = 1e-10f;

enum LocationMoveKind : int { kLocationMovedPosition = 0, kLocationMovedRotation = 1, kLocationMovedMatrix = 2 };

class alignas(16) LocationComp {
public:
    VintraMath::Mat44 matrix;          // rows X, Y, Z and the translation
    VintraMath::Vec4 prevPosition;     // position at the last previous-position refresh
    float aimOffset[3] = {0, 0, 0};    // point to aim at, in the entity's frame
    SectorMask sectors;
    RenID renID = kNoRen;
    Ren* ren = nullptr;
    RenID* aimPoints = nullptr;        // kAimPointCount attached entities, or null
    uint8_t notifyPhysics = 1;         // 0 while a setter called with notify false runs
    std::atomic<uint8_t> queuedForPrev{0};

    void SetPosition(const VintraMath::Vec4& position, bool notify = true);  // x, y, z; w kept
    void SetRotation(const float* rotation33, bool notify = true);           // three rows of four floats
    void SetMatrix(const VintraMath::Mat44& m, bool notify = true);
    void SetRotationFromQuat(const VintraMath::Quat& q, bool notify = true);
    void SetRotationAxisAngle(const VintraMath::Vec4& axis, float degrees, bool notify = true);
    void SetRotationEuler(float a, float b, float c, bool notify = true);     // c about Z, then b about X, then a about Y
    void SetRotationEulerDegrees(float a, float b, float c, bool notify = true);
    float GetHeading() const;                                                // atan2(Z.x, Z.z)
    float GetHeadingDegrees() const;
    void NotifyTeleported(int flag);
    int InheritSectors(RenID other);                                          // 0 when other is the entity itself
    void BuildAimPoints();
    void SetSectorMobile(bool mobile);
    void AddSector(void* sector);
    void* GetSector() const;                                                  // null for no sector
    void UpdatePrevPosition();

    const VintraMath::Vec4& Position() const { return *reinterpret_cast<const VintraMath::Vec4*>(matrix.m[3]); }

private:
    void NotifyMoved(int kind, const VintraMath::Mat44& oldMatrix);
};

// A count that changes whenever any entity moves, gets a location or loses
// one: what a cache of positions compares to know it is still true. Code
// that writes a matrix without its setters calls BumpLocationEpoch.
uint32_t LocationEpoch();
void BumpLocationEpoch();

// Entity-level operations. Record forms take a possibly null record; handle
// forms check the handle's generation.
const VintraMath::Vec4* RenRecordGetPosition(const Ren* ren);
const VintraMath::Vec4* RenRecordGetPreviousPosition(const Ren* ren);
LocationComp* RenGetLocationComp(const Ren* ren);
bool RenRecordGetPositionInto(const Ren* ren, float* out);  // x, y, z
void RenRecordSetPosition(Ren* ren, const VintraMath::Vec4& position);
void RenRecordSetMatrix(Ren* ren, const VintraMath::Mat44& m);
void RenRecordSetRotation(Ren* ren, const VintraMath::Quat& q);
void RenRecordSetHeading(Ren* ren, const VintraMath::Vec4& axis, float degrees);
void RenRecordSetRotationEuler(Ren* ren, float a, float b, float c);
void RenRebuildAimPoints(RenID h);
void RenRecordGetVelocity(const Ren* ren, float* out);  // over the frame's step; 0 for steps below 1 ms
void RenGetAimPosition(const Ren* target, VintraMath::Vec4& out, const Ren* aimer, RenID* aimPoint);
bool RenGetAimPositionInRange(const Ren* target, const Ren* aimer, VintraMath::Vec4& out, float margin, RenID* aimPoint);
const VintraMath::Vec4* RenGetPosition(RenID h);  // null for a stale handle or no location
LocationComp* RenGetMatrix(RenID h);
bool RenGetDirectionAndDist(RenID from, RenID to, float* distance, VintraMath::Vec4* direction);

} // namespace Morvek
