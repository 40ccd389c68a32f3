#pragma once
// The definition records of the game's ten Plenk parameter setters and the
// values of their enumerations. Each record begins with the record of its
// setter base, so a block of any of them is also a block of its base; the
// game's schema registers the types over these layouts.

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cstdint>

// AimPlenkPlayer's target types ("DefRAnimPlenkAimPlayerTargetType").
enum DefRAnimPlenkAimPlayerTargetType : int32_t {
    kDefPlayerNone = 0,
    kDefPlayerRanged = 1,
    kDefPlayerMelee = 2,
    kDefPlayerProjectile = 3,
    kDefPlayerQuadrantBlocking = 4,
    kDefPlayerRangedAndStore = 5,
    kDefPlayerStoredAimPos = 6,
    kDefLerpRanged = 7,
};

// AimPlenkTarget's target types ("DefRAnimPlenkAimTargetTargetType").
enum DefRAnimPlenkAimTargetTargetType : int32_t {
    kDefTargetNone = 0,
    kDefTargetRanged = 1,
    kDefTargetMelee = 2,
    kDefTargetGrip = 3,
};

// AnglePlenkPlayer's rules ("DefRAnimPlenkAnglePlayerRuleType").
enum DefRAnimPlenkAnglePlayerRuleType : int32_t {
    kDefRuleNone = 0,
    kDefRuleMeleeTargetThenStick = 1,
    kDefRuleLeftStickDir = 2,
    kDefRuleFacingToGroundNormal = 3,
    kDefRuleLeftStickHorizontal = 4,
    kDefRuleRightStickVertical = 5,
};

// AnglePlenkHitReact's snapping ("DefRAnimPlenkHitReactSnapType").
enum DefRAnimPlenkHitReactSnapType : int32_t {
    kDefSnapNone = 0,
    kDefSnapToFace = 1,
    kDefSnapToFaceOrBack = 2,
};

// ReachPlenkPlayer's target types ("DefRAnimPlenkReachPlayerTargetType").
enum DefRAnimPlenkReachPlayerTargetType : int32_t {
    kDefReachNone = 0,
    kDefReachProjectile = 1,
};

struct alignas(16) DefRAnimPlenkAimGrip {
    DefRAnimParamSetterAimBase mAim;
};

struct alignas(16) DefRAnimPlenkAimPlayer {
    DefRAnimParamSetterAimBase mAim;
    int32_t mTargetType;   // DefRAnimPlenkAimPlayerTargetType
};

struct alignas(16) DefRAnimPlenkAimTarget {
    DefRAnimParamSetterAimBase mAim;
    int32_t mTargetType;                // DefRAnimPlenkAimTargetTargetType
    float mPredictiveTargetingFrame;    // frames of lead at 30 per second; not above 0: none
    float mBlendOrientAnglePerFrame;    // stored only
};

struct alignas(16) DefRAnimPlenkReachPlayer {
    DefRAnimParamSetterReachBase mReach;
    int32_t mTargetType;   // DefRAnimPlenkReachPlayerTargetType
};

struct alignas(16) DefRAnimPlenkAnglePlayer {
    DefRAnimParamSetterAngleBase mAngle;
    int32_t mRuleType;   // DefRAnimPlenkAnglePlayerRuleType
};

struct alignas(16) DefRAnimPlenkHitReact {
    DefRAnimParamSetterAngleBase mAngle;
    int32_t mSnapType;   // DefRAnimPlenkHitReactSnapType
};

struct alignas(16) DefRAnimPlenkVurorLock {
    DefRAnimParamSetterAngleBase mAngle;
};

struct alignas(16) DefRAnimPlenkTeleport {
    DefRAnimParamSetterAngleBase mAngle;
};

struct alignas(16) DefRAnimPlenkSpeedDirectionPlayer {
    DefRAnimParamSetterSpeedDirectionBase mSpeedDirection;
};

struct alignas(16) DefRAnimPlenkSpeedDirectionScripted {
    DefRAnimParamSetterSpeedDirectionBase mSpeedDirection;
};
