#pragma once
// The player's targeting definition ("QVTargetingParameters", a
// ".qvtargeting.xml" asset): the angles of the three targeting pyramids,
// their range, the time a target outside the inner pyramid is kept, the
// lock-on range and the five distance weights of a candidate's score.

namespace Morvek {

struct DefQVTargetingParameters {            // "QVTargetingParameters"; every value 0 by default
    float fRangedTargetSelectMaxHorizAngle;   // degrees
    float fRangedTargetSelectMaxVertAngle;
    float fRangedTargetInnerMaxHorizAngle;
    float fRangedTargetInnerMaxVertAngle;
    float fRangedTargetOuterMaxHorizAngle;
    float fRangedTargetOuterMaxVertAngle;
    float fRangedTargetMaxDist;
    float fRangedTargetFrustumBasePlaneSize;  // the near distance of every pyramid
    float fRangedTargetOffsetDist;
    float fRangedTargetTimeOutTime;           // seconds
    float fHardLockTargetMaxDist;
    float fZFar;
    float fZRear;
    float fZXYFar;
    float fXFar;
    float fYFar;
};

inline constexpr char kTargetingDefinitionPath[] = "Plenk\\runtime\\targeting\\def.qvtargeting.xml";

void RegisterQVTargetingSchema();   // "ASSET_TYPE_QVTARGETING" and "QVTargetingParameters"

} // namespace Morvek
