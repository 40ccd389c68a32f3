/*
 * Describes the memory layout of DefCameraParameters to the definition system, so that camera data
 * can be read and written by field name. A static table pairs field names with data types and byte
 * offsets, and one static type record ties that table to the struct's size, its names and its
 * asset type. Both live in this file for the whole run and are changed in place.
 * GetCameraParametersType hands out the record before the marker header's own type is needed.
 * CompleteCameraParametersType later overwrites the header entries with those of the registered
 * marker type, links that type as the base and registers the record again.
 */
#include "game/camera/CameraParameters.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/DefGeneratedSchema.h"

#include <cstddef>

namespace Morvek {

namespace {

using namespace Def;

// Must equal the number of MarkerSpec entries at the front of gFields, here indices 0 to 9,
// mPosition to mpEventPoints. A larger value would let the completion overwrite camera fields such
// as fDefaultPositionQuadraticSpeed at index 10; a smaller one would leave the last header entries
// as they are written here.
constexpr int kHeaderFieldCount = 10;  // the marker header's fields, completed from its type

// Not const, because both functions below write to it. The header entries measure their offsets in
// MarkerSpec, which is valid for DefCameraParameters only while header stays its first member, at
// offset 0. The camera entries use offsetof on the full struct, so padding is accounted for: the
// one-byte flags bSmartFollow and bFollowAlwaysLerps are followed by a float, which has to start
// on its own alignment. A member added to the struct needs an entry here with the matching data
// type, placed after the header entries and before the end entry, which stops walks over the list.
DEF_MAP_FIELD gFields[] = {
    // The marker header, in its type's order; completed from that type.
    DefGenField("mPosition", DT_VEC3, offsetof(MarkerSpec, mPosition)),
    DefGenField("mOrientation", DT_VEC3, offsetof(MarkerSpec, mOrientation)),
    DefGenField("mScale", DT_VEC3, offsetof(MarkerSpec, mScale)),
    DefGenField("mMarkerName", DT_STRING, offsetof(MarkerSpec, mMarkerName)),
    DefGenField("mMarkerType", DT_INT, offsetof(MarkerSpec, mMarkerType)),
    DefGenField("mMarkerAttribs", DT_ATTRIB_MAP, offsetof(MarkerSpec, mMarkerAttribs)),
    DefGenField("mpMarkerRelationships", DT_VARIABLE_ARRAY, offsetof(MarkerSpec, mpMarkerRelationships)),
    DefGenField("mFrameRanges", DT_VARIABLE_ARRAY, offsetof(MarkerSpec, mFrameRanges)),
    DefGenField("mpMarkers", DT_BLOCK_ARRAY, offsetof(MarkerSpec, mpMarkers)),
    DefGenField("mpEventPoints", DT_VARIABLE_ARRAY, offsetof(MarkerSpec, mpEventPoints)),
    DefGenField("fDefaultPositionQuadraticSpeed", DT_FLOAT, offsetof(DefCameraParameters, fDefaultPositionQuadraticSpeed)),
    DefGenField("fDefaultPositionLinearSpeed", DT_FLOAT, offsetof(DefCameraParameters, fDefaultPositionLinearSpeed)),
    DefGenField("fDefaultMaxPositionSpeed", DT_FLOAT, offsetof(DefCameraParameters, fDefaultMaxPositionSpeed)),
    DefGenField("fDefaultTargetQuadraticSpeed", DT_FLOAT, offsetof(DefCameraParameters, fDefaultTargetQuadraticSpeed)),
    DefGenField("fDefaultTargetLinearSpeed", DT_FLOAT, offsetof(DefCameraParameters, fDefaultTargetLinearSpeed)),
    DefGenField("fDefaultMaxTargetSpeed", DT_FLOAT, offsetof(DefCameraParameters, fDefaultMaxTargetSpeed)),
    DefGenField("bSmartFollow", DT_BOOL, offsetof(DefCameraParameters, bSmartFollow)),
    DefGenField("bFollowAlwaysLerps", DT_BOOL, offsetof(DefCameraParameters, bFollowAlwaysLerps)),
    DefGenField("fRightStickMinOrbitSpeed", DT_FLOAT, offsetof(DefCameraParameters, fRightStickMinOrbitSpeed)),
    DefGenField("fRightStickOrbitAccelTime", DT_FLOAT, offsetof(DefCameraParameters, fRightStickOrbitAccelTime)),
    DefGenField("fRightStickMaxOrbitSpeed", DT_FLOAT, offsetof(DefCameraParameters, fRightStickMaxOrbitSpeed)),
    DefGenField("fRightStickMinPitchSpeed", DT_FLOAT, offsetof(DefCameraParameters, fRightStickMinPitchSpeed)),
    DefGenField("fRightStickPitchAccelTime", DT_FLOAT, offsetof(DefCameraParameters, fRightStickPitchAccelTime)),
    DefGenField("fRightStickMaxPitchSpeed", DT_FLOAT, offsetof(DefCameraParameters, fRightStickMaxPitchSpeed)),
    DefGenField("fPitchAccelTime", DT_FLOAT, offsetof(DefCameraParameters, fPitchAccelTime)),
    DefGenField("fFlyMoveSpeed", DT_FLOAT, offsetof(DefCameraParameters, fFlyMoveSpeed)),
    DefGenField("fFlyStrafeSpeed", DT_FLOAT, offsetof(DefCameraParameters, fFlyStrafeSpeed)),
    DefGenField("fFlyTurboMoveSpeed", DT_FLOAT, offsetof(DefCameraParameters, fFlyTurboMoveSpeed)),
    DefGenField("fFlyTurboStrafeSpeed", DT_FLOAT, offsetof(DefCameraParameters, fFlyTurboStrafeSpeed)),
    DefGenField("fFlyTurboAccelerationTimeDelay", DT_FLOAT, offsetof(DefCameraParameters, fFlyTurboAccelerationTimeDelay)),
    DefGenField("fFlyTurboAcceleration", DT_FLOAT, offsetof(DefCameraParameters, fFlyTurboAcceleration)),
    DefGenField("fFlyTurboMaxSpeedCap", DT_FLOAT, offsetof(DefCameraParameters, fFlyTurboMaxSpeedCap)),
    DefGenField("fMinCombatZoomInDistance", DT_FLOAT, offsetof(DefCameraParameters, fMinCombatZoomInDistance)),
    DefGenField("fMaxCombatZoomOutDistance", DT_FLOAT, offsetof(DefCameraParameters, fMaxCombatZoomOutDistance)),
    DefGenField("fCombatEnemySearchRadius", DT_FLOAT, offsetof(DefCameraParameters, fCombatEnemySearchRadius)),
    DefGenField("fCombatZoomInSpeed", DT_FLOAT, offsetof(DefCameraParameters, fCombatZoomInSpeed)),
    DefGenField("fNonCombatZoomInSpeed", DT_FLOAT, offsetof(DefCameraParameters, fNonCombatZoomInSpeed)),
    DefGenField("fCombatZoomOutSpeed", DT_FLOAT, offsetof(DefCameraParameters, fCombatZoomOutSpeed)),
    DefGenField("fNonCombatZoomOutSpeed", DT_FLOAT, offsetof(DefCameraParameters, fNonCombatZoomOutSpeed)),
    DefGenField("fStayBehindTargetSpeedThreshold", DT_FLOAT, offsetof(DefCameraParameters, fStayBehindTargetSpeedThreshold)),
    DefGenField("fMaxOrbitSpeed", DT_FLOAT, offsetof(DefCameraParameters, fMaxOrbitSpeed)),
    DefGenField("fMaxPitchSpeed", DT_FLOAT, offsetof(DefCameraParameters, fMaxPitchSpeed)),
    DefGenField("fPitchSpeedPct", DT_FLOAT, offsetof(DefCameraParameters, fPitchSpeedPct)),
    DefGenField("fOrbitSpeedPct", DT_FLOAT, offsetof(DefCameraParameters, fOrbitSpeedPct)),
    DefGenField("fFrontCone", DT_FLOAT, offsetof(DefCameraParameters, fFrontCone)),
    DefGenField("fFrontDistance", DT_FLOAT, offsetof(DefCameraParameters, fFrontDistance)),
    DefGenField("fRearCone", DT_FLOAT, offsetof(DefCameraParameters, fRearCone)),
    DefGenField("fRearMaxDistance", DT_FLOAT, offsetof(DefCameraParameters, fRearMaxDistance)),
    DefGenField("fDistanceMaxSpeed", DT_FLOAT, offsetof(DefCameraParameters, fDistanceMaxSpeed)),
    DefGenField("fDistanceSpeedPct", DT_FLOAT, offsetof(DefCameraParameters, fDistanceSpeedPct)),
    DefGenField("fFOV", DT_FLOAT, offsetof(DefCameraParameters, fFOV)),
    DefGenField("fNearFOV", DT_FLOAT, offsetof(DefCameraParameters, fNearFOV)),
    DefGenField("fAspect", DT_FLOAT, offsetof(DefCameraParameters, fAspect)),
    DefGenField("fRampUpTime", DT_FLOAT, offsetof(DefCameraParameters, fRampUpTime)),
    DefGenField("fDontStayBehindTime", DT_FLOAT, offsetof(DefCameraParameters, fDontStayBehindTime)),
    DefGenField("bAutoPitch", DT_BOOL, offsetof(DefCameraParameters, bAutoPitch)),
    DefGenField("bBumpBubbleFromGround", DT_BOOL, offsetof(DefCameraParameters, bBumpBubbleFromGround)),
    DefGenField("fSmartFollowPositionQuadraticSpeed", DT_FLOAT, offsetof(DefCameraParameters, fSmartFollowPositionQuadraticSpeed)),
    DefGenField("fSmartFollowPositionLinearSpeed", DT_FLOAT, offsetof(DefCameraParameters, fSmartFollowPositionLinearSpeed)),
    DefGenField("fSmartFollowMaxSpeed", DT_FLOAT, offsetof(DefCameraParameters, fSmartFollowMaxSpeed)),
    DefGenField("fIdealPitch", DT_FLOAT, offsetof(DefCameraParameters, fIdealPitch)),
    DefGenField("fIdealDistance", DT_FLOAT, offsetof(DefCameraParameters, fIdealDistance)),
    DefGenField("fLookAtOffset", DT_VEC3, offsetof(DefCameraParameters, fLookAtOffset)),
    DefGenField("fIdealPitchNear", DT_FLOAT, offsetof(DefCameraParameters, fIdealPitchNear)),
    DefGenField("fIdealDistanceNear", DT_FLOAT, offsetof(DefCameraParameters, fIdealDistanceNear)),
    DefGenField("fLookAtOffsetNear", DT_VEC3, offsetof(DefCameraParameters, fLookAtOffsetNear)),
    DefGenField("fMaxPitch", DT_FLOAT, offsetof(DefCameraParameters, fMaxPitch)),
    DefGenField("fMinPitch", DT_FLOAT, offsetof(DefCameraParameters, fMinPitch)),
    DefGenField("fVerticalOffsetForPositivePitch", DT_FLOAT, offsetof(DefCameraParameters, fVerticalOffsetForPositivePitch)),
    DefGenField("fFollowTargetQuadraticSpeed", DT_FLOAT, offsetof(DefCameraParameters, fFollowTargetQuadraticSpeed)),
    DefGenField("fFollowTargetLinearSpeed", DT_FLOAT, offsetof(DefCameraParameters, fFollowTargetLinearSpeed)),
    DefGenField("fFollowTargetMaxSpeed", DT_FLOAT, offsetof(DefCameraParameters, fFollowTargetMaxSpeed)),
    DefGenField("fVerticalOffset", DT_FLOAT, offsetof(DefCameraParameters, fVerticalOffset)),
    DefGenField("fRightStickMinOrbitSpeedOverTarget", DT_FLOAT, offsetof(DefCameraParameters, fRightStickMinOrbitSpeedOverTarget)),
    DefGenField("fRightStickOrbitAccelTimeOverTarget", DT_FLOAT, offsetof(DefCameraParameters, fRightStickOrbitAccelTimeOverTarget)),
    DefGenField("fRightStickMaxOrbitSpeedOverTarget", DT_FLOAT, offsetof(DefCameraParameters, fRightStickMaxOrbitSpeedOverTarget)),
    DefGenField("fRightStickMinPitchSpeedOverTarget", DT_FLOAT, offsetof(DefCameraParameters, fRightStickMinPitchSpeedOverTarget)),
    DefGenField("fRightStickPitchAccelTimeOverTarget", DT_FLOAT, offsetof(DefCameraParameters, fRightStickPitchAccelTimeOverTarget)),
    DefGenField("fRightStickMaxPitchSpeedOverTarget", DT_FLOAT, offsetof(DefCameraParameters, fRightStickMaxPitchSpeedOverTarget)),
    DefGenField("fOverTargetConeY", DT_FLOAT, offsetof(DefCameraParameters, fOverTargetConeY)),
    DefGenField("fOverTargetConeXZ", DT_FLOAT, offsetof(DefCameraParameters, fOverTargetConeXZ)),
    DefGenField("fOverTargetCone", DT_FLOAT, offsetof(DefCameraParameters, fOverTargetCone)),
    DefGenField("fRightStickOverTargetSearchRadius", DT_FLOAT, offsetof(DefCameraParameters, fRightStickOverTargetSearchRadius)),
    DefGenField("bUseActionCameraTargetPoint", DT_BOOL, offsetof(DefCameraParameters, bUseActionCameraTargetPoint)),
    DefGenField("fActionCameraSearchRadius", DT_FLOAT, offsetof(DefCameraParameters, fActionCameraSearchRadius)),
    DefGenField("fActionCameraEnemyWeight", DT_FLOAT, offsetof(DefCameraParameters, fActionCameraEnemyWeight)),
    DefGenField("fActionCameraDistanceSquareFalloff", DT_FLOAT, offsetof(DefCameraParameters, fActionCameraDistanceSquareFalloff)),
    DefGenField("fActionCameraDistanceLinearFalloff", DT_FLOAT, offsetof(DefCameraParameters, fActionCameraDistanceLinearFalloff)),
    DefGenField("mAnimationFile", DT_ASSET, offsetof(DefCameraParameters, mAnimationFile)),
    DefGenField("fMinimumPlayerTransparency", DT_FLOAT, offsetof(DefCameraParameters, fMinimumPlayerTransparency)),
    DefGenField("fDeathTimeBeforeFadeOut", DT_FLOAT, offsetof(DefCameraParameters, fDeathTimeBeforeFadeOut)),
    DefGenField("fDeathFadeOutTime", DT_FLOAT, offsetof(DefCameraParameters, fDeathFadeOutTime)),
    DefGenEndField()};

// The size covers the whole struct, header and tail padding included; alignas(16) rounds it up to
// a multiple of 16. The completion edits gFields and then registers this record, so it relies on
// the record referring to that array rather than to a copy of it. The two strings and the CRC name
// are lookup keys and have to match what the schemas and the data use.
DEF_MAP gType = DefGenType("DT_CAMERA", "CameraParameters", sizeof(DefCameraParameters), gFields,
                           NameCrc("ASSET_TYPE_CAMERA"));

} // namespace

// Can be called more than once: the loop writes the same value each time and the same record comes
// back. It does not need the marker header type to be registered, so it can run well before
// CompleteCameraParametersType.
Def::DEF_MAP* GetCameraParametersType()
{
    // Scans by data type instead of naming an index, so another DT_ASSET entry added to the table
    // would get the same treatment. At present mAnimationFile is the one such entry written in the
    // table.
    for (DEF_MAP_FIELD& field : gFields)
        if (field.mhDefinitionType == DT_ASSET)
            field.mAssetType = 0;  // an animation file of any type
    // The address of a static, which the caller must not free. It stays the same after completion,
    // so a holder of this pointer sees the base link and the copied header entries without asking
    // again.
    return &gType;
}

// Works in a fixed order: find the header type, copy its entries, set the base, register. The base
// link doubles as the mark that the work is done, which is why no separate flag is kept.
void CompleteCameraParametersType()
{
    // Looked up by name CRC in the registry, so the result depends on when this is called: until
    // the schema that defines the marker type is registered there is nothing to copy from.
    DEF_MAP* header = FindRegisteredDefType(NameCrc("DT_MARKER_SPEC"));
    // Two different cases leave here. Without a header type nothing has been changed, so a later
    // call can still complete the record. With the base already linked to this same header type,
    // the copy and the registration have been done and are not repeated.
    if (!header || gType.mBase == header)
        return;
    // The registered type's own field list. It is only read here; the entries are copied by value
    // into gFields.
    const DEF_MAP_FIELD* from = DefGetFieldList(DefHandle(header));
    // The order of the tests matters: the count keeps the write inside the header entries, the
    // null test comes before any pointer arithmetic is used, and the end test keeps the read
    // inside the source list. If the registered list ended after 8 fields, entries 0 to 7 would be
    // replaced and entries 8 and 9 would stay as written above.
    for (int i = 0; i < kHeaderFieldCount && from && !DefFieldIterAtEnd(from + i); ++i) {
        // Replaces the entire entry, offset and type included, not just the parts missing above.
        // Entries are matched by index and not by name, so the header part of the table has to
        // keep the order of the registered type; a swapped pair would be overwritten by the
        // other's description.
        gFields[i] = from[i];
        // Marks the entry as belonging to the base type. This has to follow the copy, which would
        // otherwise overwrite the flag, and it uses OR so that flags brought over from the
        // header's entry survive.
        gFields[i].mFieldFlags |= DEF_FIELD_BASE;
    }
    // Set after the entries are copied and before registration, which needs the link to see this
    // type as derived from the marker header.
    gType.mBase = header;
    // Comes last because the record has to be whole, with its header entries and its base, when
    // the registry reads it.
    RegisterDefinitionType(DefHandle(&gType));  // takes the header's list types and the derived link
}

} // namespace Morvek
