// The names the level-object code scripts and the automatic projectile
// blocker compare against: attribute groups and attributes, grip types,
// chores, blocks and a message name, each hashed with the name CRC once per
// program run (on first use) and kept. A class reads its names by the index
// enums below; the order within a class is fixed.
#pragma once

#include <cstdint>

namespace Morvek {

enum class CodeScriptClass : int {
    ElectrifiedObject,
    ExplodableObject,
    VurorObject,
    LaserArmObject,
    LookAtObject,
    QuorrlCilia,
    QuorrlCiliaManager,
    AutoBlocker,
    Count
};

// The class's name CRCs in order: for the code scripts the attribute group
// first, then its attributes, then the other names it compares against.
const uint32_t* CodeScriptNames(CodeScriptClass c);
int CodeScriptNameCount(CodeScriptClass c);
inline uint32_t CodeScriptName(CodeScriptClass c, int index) { return CodeScriptNames(c)[index]; }

enum ElectrifiedName : int { kElecGroup, kElecSparkVFX, kElecMinSparkPause, kElecMinSparkDuration };
enum ExplodableName : int {
    kExpGroup, kExpDamage, kExpBlastRadius, kExpBlastForce,
    kExpEffect0, kExpEffect1, kExpEffect2, kExpEffect3, kExpEffect4,
    kExpSoundFX, kExpDelay, kExpDelaySoundFX, kExpDelayVFX, kExpCameraShake, kExpTaggerType
};
enum VurorObjectName : int {
    kFobGroup, kFobGrabTimeThreshold, kFobDetachSound, kFobDetachVFX, kFobBreakOnDetach, kFobLift, kFobDrop
};
enum LaserArmName : int {
    kLarmGroup, kLarmBeamVFX, kLarmContactVFX, kLarmExplosionVFX, kLarmSparkVFX, kLarmBeamDamage,
    kLarmBeamVuror, kLarmBeamPulseDuration, kLarmAnimatedActor, kLarmActive, kLarmLift, kLarmReplace
};
enum LookAtName : int { kLookAtGroup, kLookAtBlocking, kLookAtMsgNotifyVisibility };
enum CiliaName : int { kCiliaGroup, kCiliaBloodVFX, kCiliaManagerName, kCiliaMaxVelocity, kCiliaGrabDistance };
enum CiliaManagerName : int { kCsmGroup, kCsmComputeGroups, kCsmMaxSpeed, kCsmMinSpeed, kCsmSlowDownStep };
// The blocker's chore, its front block (twice, each with the front cosine),
// its left-hand block and its block for every direction.
enum AutoBlockerName : int { kBlockRanged, kBlockFront, kBlockFrontAgain, kBlockLeftHand, kBlockAll };
constexpr float kAutoBlockFrontAngle = 0.17453292f;   // 10 degrees: a shot within it comes from the front
float AutoBlockerFrontCosine();                       // the cosine of that angle

// The code scripts' attribute groups, each keyed by its group name, and the
// laser arm's "CurrentState". The game's registration hook calls it.
void RegisterCodeScriptAttribSchema();

} // namespace Morvek
