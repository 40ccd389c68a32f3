/*
 * Turns the text attributes of a chore-set element into the definition fields of a block modifier,
 * and decides when two modifiers are alike enough to count as one. A creator found by type hash
 * builds the object, whose constructor fills in defaults; SetAttributes then resets them and hands
 * each name/value pair to the kind's own SetAttribute. Names that no branch matches are ignored,
 * and most unknown keywords leave the field as it was. The values live in the wrapped definition
 * block, not in the C++ object, so the equivalence tests compare those blocks. The creators sit in
 * one process-wide map that owns them.
 */
#include "animation/core/BlockModifier.h"

#include "animation/core/ChoreSetText.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Angles.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <strings.h>

namespace Morvek::Animation {

namespace {

using ChoreSetText::Is;

// Three numbers separated by white space; missing ones read as 0.
void ReadThree(const char* text, float* out)
{
    // The read position moves on only after a successful parse, so the first thing that is not a
    // number makes every later component 0 as well: "1 2" gives 1, 2, 0 and "1,2,3" gives 1, 0, 0,
    // because strtof stops at the comma.
    const char* p = text;
    for (int i = 0; i < 3; ++i) {
        char* end = nullptr;
        const float v = std::strtof(p, &end);
        out[i] = end == p ? 0.0f : v;
        p = end == p ? p : end;
    }
}

// Text that does not start with a number gives 0, and anything after the number is ignored.
float ReadNumber(const char* text) { return std::strtof(text, nullptr); }

// Leaves w alone; the positions written through here already have w = 0 from IdentityTQ.
void SetVec(DefRAnimVec4& v, const float* xyz)
{
    v.x = xyz[0];
    v.y = xyz[1];
    v.z = xyz[2];
}

// Takes the three angles in radians; callers that read degrees must convert them first.
void SetQuat(DefRAnimVec4& q, const float* angles)
{
    float out[4];
    VintraMath::EulerToQuat_UA(out, angles, VintraMath::kEulerXYZ);
    q.x = out[0];
    q.y = out[1];
    q.z = out[2];
    q.w = out[3];
}

// The rotation needs w = 1: a quaternion of four zeros is not a rotation.
void IdentityTQ(DefRAnimTQPair& tq)
{
    tq.mPos = DefRAnimVec4{0, 0, 0, 0};
    tq.mQuat = DefRAnimVec4{0, 0, 0, 1};
}

void SetAxis(DefSchemaVector& v, float x, float y, float z)
{
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = 0.0f;
}

// Normalised, or the fallback when too short to normalise.
void ReadAxis(DefSchemaVector& v, const char* text, float fx, float fy, float fz)
{
    // Scales the vector to unit length, so "0 0 5" is stored as 0, 0, 1. Empty or zero text has
    // length 0 and takes the fallback, which also avoids dividing by zero. The fallbacks passed in
    // repeat the axes set in SetDefaults and must be kept in step with them.
    float a[3];
    ReadThree(text, a);
    const float length = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    if (length < 1e-6f)
        SetAxis(v, fx, fy, fz);
    else
        SetAxis(v, a[0] / length, a[1] / length, a[2] / length);
}

// Squared distance, with no square root; thresholds compared with it must be squared lengths too.
float Distance2(float ax, float ay, float az, float bx, float by, float bz)
{
    return (ax - bx) * (ax - bx) + (ay - by) * (ay - by) + (az - bz) * (az - bz);
}

float Distance2(DefSchemaVector const& a, DefSchemaVector const& b) { return Distance2(a.x, a.y, a.z, b.x, b.y, b.z); }

constexpr float kSame = 0.001f;

} // namespace

BlockModifier::BlockModifier(int32_t whenActive, int32_t nodePlacement, const char* typeName)
    : DefinitionWrapper(typeName)
{
    // These two come from the creator's caller, not from the attributes, and the SetDefaults of
    // the three kinds leave them untouched.
    Block()->mWhenActive = whenActive;
    Block()->mNodePlacement = nodePlacement;
    Block()->mPreventDuplicates = 0;
}

// A kind that does not override this is never merged with another, not even with itself.
bool BlockModifier::IsEquivalentTo(BlockModifier const*) const { return false; }

bool BlockModifier::SameKind(BlockModifier const* other) const
{
    // True when the other object is of this object's type or derived from it. The overrides of
    // IsEquivalentTo must call this before their static_cast, which would otherwise read the
    // fields of an unrelated definition type. A null other is simply not the same kind.
    if (other == nullptr)
        return false;
    return other->GetTypeIdList().Contains(GetTypeId());
}

void BlockModifier::SetAttributes(const char* const* attributes, const char*)
{
    // Resetting first means that an attribute missing from the element gets its default rather
    // than a value left from an earlier call. The pairs are applied in order, so where two of them
    // write the same field the later one decides.
    SetDefaults();
    for (const char* const* a = attributes; a && a[0] && a[1]; a += 2)
        SetAttribute(a[0], a[1]);
}

// --- IK ------------------------------------------------------------------------------

BlockModifierIK::BlockModifierIK(int32_t whenActive, int32_t nodePlacement)
    : BlockModifier(whenActive, nodePlacement, "DT_RANIM_BLOCK_MODIFIER_IK")
{
    // Called from a constructor, this runs this class's own version even if a further derived
    // class overrides it.
    SetDefaults();
}

void BlockModifierIK::SetDefaults()
{
    DefRAnimBlockModifierIK* d = IKBlock();
    d->mEndEffector = d->mRefJoint = 0;
    // Joints are stored as name hashes. The body root gets a real joint by default and no
    // attribute changes it, while the end effector and reference joint stay 0 until named.
    d->mBodyRoot = int32_t(NameCrc("Hips[0]"));
    d->mTargetType = d->mTargetID = d->mSubTargetID = 0;
    IdentityTQ(d->mTargetOffset);
    IdentityTQ(d->mAuxTargetOffset);
    d->mHasAuxTargetOffset = d->mCanMoveBodyRoot = d->mDoDebugDraw = 0;
}

void BlockModifierIK::SetAttribute(const char* name, const char* value)
{
    DefRAnimBlockModifierIK* d = IKBlock();
    float v[3];
    if (Is(name, "TargetType"))
        d->mTargetType = int32_t(NameCrc(value));
    else if (Is(name, "TargetID"))
        d->mTargetID = int32_t(NameCrc(value));
    else if (Is(name, "SubtargetID"))
        d->mSubTargetID = int32_t(NameCrc(value));
    else if (Is(name, "EndEffector"))
        d->mEndEffector = int32_t(NameCrc(value));
    else if (Is(name, "ReferenceJoint"))
        d->mRefJoint = int32_t(NameCrc(value));
    else if (Is(name, "TargetPosOffset")) {
        ReadThree(value, v);
        SetVec(d->mTargetOffset.mPos, v);
    } else if (Is(name, "TargetOrientOffset")) {
        ReadThree(value, v);
        // The angles go on unscaled, so they are radians here, unlike the degrees of the override
        // transform's Rotation.
        SetQuat(d->mTargetOffset.mQuat, v);
    } else if (Is(name, "AuxTargetPosOffset")) {
        ReadThree(value, v);
        SetVec(d->mAuxTargetOffset.mPos, v);
        // Either auxiliary attribute turns the auxiliary offset on, even with a zero value; the
        // half that is not given stays at the identity.
        d->mHasAuxTargetOffset = 1;
    } else if (Is(name, "AuxTargetOrientOffset")) {
        ReadThree(value, v);
        SetQuat(d->mAuxTargetOffset.mQuat, v);
        d->mHasAuxTargetOffset = 1;
    } else if (Is(name, "CanMoveBodyRoot"))
        d->mCanMoveBodyRoot = Is(value, "true");
    else if (Is(name, "DebugDraw"))
        d->mDoDebugDraw = Is(value, "true");
}

bool BlockModifierIK::IsEquivalentTo(BlockModifier const* other) const
{
    // The end effector and the offsets decide; the target's type and IDs, the reference joint and
    // the flags are not compared, so two modifiers that aim the same effector at different targets
    // can be equivalent. The auxiliary offset counts only when both have one.
    if (!SameKind(other))
        return false;
    DefRAnimBlockModifierIK const* a = IKBlock();
    DefRAnimBlockModifierIK const* b = static_cast<BlockModifierIK const*>(other)->IKBlock();
    auto pos = [](DefRAnimVec4 const& p, DefRAnimVec4 const& q) { return Distance2(p.x, p.y, p.z, q.x, q.y, q.z); };
    auto rot4 = [](DefRAnimVec4 const& p, DefRAnimVec4 const& q) {
        return Distance2(p.x, p.y, p.z, q.x, q.y, q.z) + (p.w - q.w) * (p.w - q.w);
    };
    if (a->mEndEffector != b->mEndEffector || pos(a->mTargetOffset.mPos, b->mTargetOffset.mPos) > kSame ||
        rot4(a->mTargetOffset.mQuat, b->mTargetOffset.mQuat) > kSame || a->mHasAuxTargetOffset != b->mHasAuxTargetOffset)
        return false;
    if (a->mHasAuxTargetOffset)
        return pos(a->mAuxTargetOffset.mPos, b->mAuxTargetOffset.mPos) <= kSame &&
               pos(a->mAuxTargetOffset.mQuat, b->mAuxTargetOffset.mQuat) <= kSame;
    return true;
}

// --- override transform --------------------------------------------------------------

BlockModifierOverrideTransform::BlockModifierOverrideTransform(int32_t whenActive, int32_t nodePlacement)
    : BlockModifier(whenActive, nodePlacement, "DT_RANIM_BLOCK_MODIFIER_OVERRIDE_TRANSFORM")
{
    SetDefaults();
}

void BlockModifierOverrideTransform::SetDefaults()
{
    DefRAnimBlockModifierOverrideTransform* d = OverrideBlock();
    d->mSourceType = d->mCoordType = d->mBone = 0;
    // All six channel bits are on: 1, 2, 4 for translation x, y, z and 8, 16, 32 for rotation x,
    // y, z.
    d->mChannelFlags = 63;
    d->mWeight = 1.0f;
    IdentityTQ(d->mTransform);
    d->mDampIfBlendingIn = 0;
    d->mDampIfBlendingOut = 1;
    d->mHoldValueWhenStopped = d->mDoDebugDraw = 0;
}

void BlockModifierOverrideTransform::SetAttribute(const char* name, const char* value)
{
    DefRAnimBlockModifierOverrideTransform* d = OverrideBlock();
    auto channels = [&](int32_t x, int32_t y, int32_t z) {
        // Replaces one group of three bits and keeps the other group. "xZ" for the rotation takes
        // 63 to 7, then adds 8 and 32, giving 47. Setting bit 0x20 lower-cases the letter, other
        // characters add nothing, and an empty value switches the whole group off.
        d->mChannelFlags &= ~(x | y | z);
        for (const char* c = value; *c; ++c) {
            const char k = char(*c | 0x20);
            d->mChannelFlags |= k == 'x' ? x : k == 'y' ? y : k == 'z' ? z : 0;
        }
    };
    // Anything but the two keywords keeps the current value, whereas the IK flags treat everything
    // except "true" as off.
    auto flag = [&](uint8_t& field) {
        if (Is(value, "True"))
            field = 1;
        else if (Is(value, "False"))
            field = 0;
    };
    float v[3];
    if (Is(name, "SourceType")) {
        if (Is(value, "FixedValue"))
            d->mSourceType = 0;
        else if (Is(value, "CopyFromBlock"))
            d->mSourceType = 1;
    } else if (Is(name, "CoordType")) {
        if (Is(value, "Local"))
            d->mCoordType = 0;
        else if (Is(value, "Model"))
            d->mCoordType = 1;
    } else if (Is(name, "BoneName"))
        d->mBone = int32_t(NameCrc(value));
    else if (Is(name, "TranslationChannels"))
        channels(1, 2, 4);
    else if (Is(name, "RotationChannels"))
        channels(8, 16, 32);
    else if (Is(name, "Weight"))
        d->mWeight = ReadNumber(value);
    else if (Is(name, "Translation")) {
        ReadThree(value, v);
        SetVec(d->mTransform.mPos, v);
    } else if (Is(name, "Rotation")) {
        ReadThree(value, v);
        for (float& a : v)
            a *= 0.017453292f;
        SetQuat(d->mTransform.mQuat, v);
    } else if (Is(name, "DampIfBlendingIn"))
        flag(d->mDampIfBlendingIn);
    else if (Is(name, "DampIfBlendingOut"))
        flag(d->mDampIfBlendingOut);
    else if (Is(name, "HoldValueWhenStoppedRef"))
        flag(d->mHoldValueWhenStopped);
    else if (Is(name, "DebugDraw"))
        flag(d->mDoDebugDraw);
}

bool BlockModifierOverrideTransform::IsEquivalentTo(BlockModifier const* other) const
{
    // Bone, source and coordinate space are enough here; differing weights, channels or transforms
    // do not make two overrides distinct.
    if (!SameKind(other))
        return false;
    DefRAnimBlockModifierOverrideTransform const* a = OverrideBlock();
    DefRAnimBlockModifierOverrideTransform const* b = static_cast<BlockModifierOverrideTransform const*>(other)->OverrideBlock();
    return a->mBone == b->mBone && a->mSourceType == b->mSourceType && a->mCoordType == b->mCoordType;
}

// --- track target --------------------------------------------------------------------

BlockModifierTrackTarget::BlockModifierTrackTarget(int32_t whenActive, int32_t nodePlacement)
    : BlockModifier(whenActive, nodePlacement, "DT_RANIM_BLOCK_MODIFIER_TRACK_TARGET")
{
    SetDefaults();
}

void BlockModifierTrackTarget::SetDefaults()
{
    DefRAnimBlockModifierTrackTarget* d = TrackTargetBlock();
    d->mBone = d->mSlaveBone = 0;
    IdentityTQ(d->mSlaveBoneOffset);
    d->mTargetType = d->mTargetName = 0;
    d->mMinPosDist = d->mMaxPosDist = d->mMinOrientDist = d->mMaxOrientDist = 0.0f;
    // The largest float stands for no limit until the element sets one.
    d->mMaxTranslation = d->mMaxRotation = FLT_MAX;
    d->mTranslateType = 0;
    SetAxis(d->mTranslationAxis, 0, 0, 1);
    d->mRotateType = 0;
    SetAxis(d->mRotationAxis, 0, 1, 0);
    d->mOrientTarget = 0;
    SetAxis(d->mOrientVec, 0, 0, 1);
    SetAxis(d->mOrientVecOffset, 0, 0, 0);
    d->mTrackingWeight = 1.0f;
    d->mDampIfBlendingIn = 1;
    d->mHoldValueWhenStopped = 1;
    d->mPredictiveTargetingFrame = -1.0f;
    d->mBlendOrientAnglePerFrame = 360.0f;
    d->mDoDebugDraw = 0;
}

void BlockModifierTrackTarget::SetAttribute(const char* name, const char* value)
{
    DefRAnimBlockModifierTrackTarget* d = TrackTargetBlock();
    struct Number {
        const char* name;
        float DefRAnimBlockModifierTrackTarget::*field;
    };
    // Maps the plain float attributes to their fields through member pointers, so a further one
    // needs only a row. A match returns at once and skips the keyword chain below.
    static const Number numbers[] = {
        {"MinPosDist", &DefRAnimBlockModifierTrackTarget::mMinPosDist},
        {"MaxPosDist", &DefRAnimBlockModifierTrackTarget::mMaxPosDist},
        {"MinOrientDist", &DefRAnimBlockModifierTrackTarget::mMinOrientDist},
        {"MaxOrientDist", &DefRAnimBlockModifierTrackTarget::mMaxOrientDist},
        {"MaxTranslation", &DefRAnimBlockModifierTrackTarget::mMaxTranslation},
        {"MaxRotation", &DefRAnimBlockModifierTrackTarget::mMaxRotation},
        {"PredictiveTargetingFrame", &DefRAnimBlockModifierTrackTarget::mPredictiveTargetingFrame},
        {"BlendOrientAnglePerFrame", &DefRAnimBlockModifierTrackTarget::mBlendOrientAnglePerFrame},
    };
    for (Number const& n : numbers)
        if (Is(name, n.name)) {
            d->*n.field = ReadNumber(value);
            return;
        }
    if (Is(name, "BoneName"))
        d->mBone = int32_t(NameCrc(value));
    else if (Is(name, "SlaveBoneName"))
        d->mSlaveBone = int32_t(NameCrc(value));
    else if (Is(name, "TargetType"))
        d->mTargetType = int32_t(NameCrc(value));
    else if (Is(name, "TargetName"))
        d->mTargetName = int32_t(NameCrc(value));
    else if (Is(name, "TranslateType")) {
        // The position in this list is the value stored, and IsEquivalentTo relies on entries 1 to
        // 4 being the ones that use an axis. Reordering would change the meaning of stored data;
        // "AlongWorldAxis" is stored as 2.
        static const char* const kinds[] = {"NoTranslation", "AlongLocalAxis", "AlongWorldAxis",
                                            "PerpendicularToLocalAxis", "PerpendicularToWorldAxis", "Any"};
        for (int i = 0; i < 6; ++i)
            if (Is(value, kinds[i]))
                d->mTranslateType = i;
    } else if (Is(name, "RotateType")) {
        static const char* const kinds[] = {"NoRotation", "AboutLocalAxis", "AboutWorldAxis", "Any"};
        for (int i = 0; i < 4; ++i)
            if (Is(value, kinds[i]))
                d->mRotateType = i;
        // Shorthands that set both the type, to AboutLocalAxis, and the axis: "Pitch" gives type 1
        // about 1, 0, 0. Since attributes apply in order, a RotationAxis after the shorthand
        // replaces its axis, and one before it is lost.
        const struct {
            const char* name;
            float x, y, z;
        } turns[] = {{"Yaw", 0, 1, 0}, {"Pitch", 1, 0, 0}, {"Roll", 0, 0, 1}};
        for (auto const& t : turns)
            if (Is(value, t.name)) {
                d->mRotateType = 1;
                SetAxis(d->mRotationAxis, t.x, t.y, t.z);
            }
    } else if (Is(name, "TranslationAxis"))
        ReadAxis(d->mTranslationAxis, value, 0, 0, 1);
    else if (Is(name, "RotationAxis"))
        ReadAxis(d->mRotationAxis, value, 0, 1, 0);
    else if (Is(name, "OrientVec"))
        ReadAxis(d->mOrientVec, value, 0, 0, 1);
    else if (Is(name, "OrientVecOffset")) {
        // Kept as given, without normalising, because this is an offset whose length matters and
        // whose default is zero.
        float v[3];
        ReadThree(value, v);
        SetAxis(d->mOrientVecOffset, v[0], v[1], v[2]);
    } else if (Is(name, "OrientTarget")) {
        if (Is(value, "TargetPos"))
            d->mOrientTarget = 0;
        else if (Is(value, "TargetOrient"))
            d->mOrientTarget = 1;
    } else if (Is(name, "TrackingWeight")) {
        const float w = ReadNumber(value);
        // Clamped to 0 to 1, so 1.5 is stored as 1 and -0.2 as 0.
        d->mTrackingWeight = w <= 0.0f ? 0.0f : (w > 1.0f ? 1.0f : w);
    } else if (Is(name, "DampIfBlendingIn")) {
        // The default is already 1, so only "False" has anything to change.
        if (Is(value, "False"))
            d->mDampIfBlendingIn = 0;
    } else if (Is(name, "HoldValueWhenStopped")) {
        if (Is(value, "False"))
            d->mHoldValueWhenStopped = 0;
    } else if (Is(name, "DebugDraw")) {
        if (Is(value, "True"))
            d->mDoDebugDraw = 1;
    }
}

bool BlockModifierTrackTarget::IsEquivalentTo(BlockModifier const* other) const
{
    if (!SameKind(other))
        return false;
    DefRAnimBlockModifierTrackTarget const* a = TrackTargetBlock();
    DefRAnimBlockModifierTrackTarget const* b = static_cast<BlockModifierTrackTarget const*>(other)->TrackTargetBlock();
    if (a->mBone != b->mBone || a->mTranslateType != b->mTranslateType)
        return false;
    // The axis matters only for the types that move along or across it; with NoTranslation (0) or
    // Any (5) a differing axis is ignored. The rotation axis below is treated alike, for types 1
    // and 2. Targets, distances, limits and weight are not compared.
    if (a->mTranslateType >= 1 && a->mTranslateType <= 4 && Distance2(a->mTranslationAxis, b->mTranslationAxis) > kSame)
        return false;
    if (a->mRotateType != b->mRotateType)
        return false;
    return !((a->mRotateType == 1 || a->mRotateType == 2) && Distance2(a->mRotationAxis, b->mRotationAxis) > kSame);
}

// --- creators ------------------------------------------------------------------------

BlockModifierCreators& GetCreators()
{
    // Built on first use, so other files can register creators during static initialisation,
    // whatever order those run in.
    static BlockModifierCreators creators;
    return creators;
}

void RegisterCreator(uint32_t typeCrc, BlockModifierCreator* creator)
{
    // The map takes ownership, so the creator must come from new and must not be deleted by the
    // caller.
    GetCreators()[typeCrc].reset(creator);
}

BlockModifierCreator* FindCreator(uint32_t typeCrc)
{
    // Uses find rather than operator[], so that asking for an unknown type does not add an empty
    // entry. The pointer stays owned by the map and dies when its type is registered again.
    auto it = GetCreators().find(typeCrc);
    return it == GetCreators().end() ? nullptr : it->second.get();
}

} // namespace Morvek::Animation
