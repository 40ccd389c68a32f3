/*
 * Turns a target position into the yaw and pitch of a block's aim parameters. Update runs on a
 * playing block: it finds the root transform, asks GetTarget for a point, computes the wanted
 * angles by one of two methods and steps the current ones toward them within a turn rate.
 * ComputeStaticParams does the same work without a playing node, so it has no earlier angles and
 * no rate limit. Both angle methods work in the space of the aim centre, which is the root
 * transform followed by the definition's centre transform.
 */
#include "animation/gamelayer/GameAnimParamSetterAimBase.h"

#include "animation/core/BlockController.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/Params.h"
#include "animation/core/SourceNodes.h"
#include "animation/core/VecOps.h"
#include "animation/gamelayer/GameAnimServices.h"
#include "animation/gamelayer/GameAnimStaticUpdateContext.h"

#include "JovTech/Core/LibJOV/math/VectorConstants.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Trig.h"

#include <strings.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace Morvek {

using namespace Animation::VecOps;
namespace Anim = Animation;

namespace {

constexpr float kTiny = 1.1920929e-7f;   // 2^-23
using VintraMath::kHalfPi;

Vec4 Horizontal(Vec4 const& v) { return Vec4(v.x, 0.0f, v.z); }

// v at unit length, or the fallback when it is too short to say a direction.
Vec4 UnitOr(Vec4 const& v, Vec4 const& fallback)
{
    // The limit is on the squared length, so vectors shorter than about 0.000345 take the
    // fallback.
    const float lengthSq = LengthSq(v);
    return lengthSq < kTiny ? fallback : Scale(v, 1.0f / std::sqrt(lengthSq));
}

void ReadUnitDirection(const char* value, DefSchemaVector& out)
{
    float v[3];
    ReadSetterVector(value, v);
    // A zero direction says nothing: the aim looks down +Z.
    const Vec4 unit = UnitOr(Vec4(v[0], v[1], v[2]), Vec4(0.0f, 0.0f, 1.0f));
    out.x = unit.x;
    out.y = unit.y;
    out.z = unit.z;
}

} // namespace

GameAnimParamSetter_AimBase::GameAnimParamSetter_AimBase(int32_t whenActive, const char* typeName)
    : GameAnimParamSetter(whenActive, typeName)
{
    SetDefaults();
}

void GameAnimParamSetter_AimBase::SetDefaults()
{
    // The block can be null, and then there is nothing to fill in; the other methods that read
    // settings from attributes or update the aim make the same test.
    DefRAnimParamSetterAimBase* d = AimBlock();
    if (!d)
        return;
    d->mCenterTransform.mPos = DefRAnimVec4{0.0f, 0.0f, 0.0f, 0.0f};
    d->mCenterTransform.mQuat = DefRAnimVec4{0.0f, 0.0f, 0.0f, 1.0f};
    d->mAimRayOffset.x = d->mAimRayOffset.y = d->mAimRayOffset.z = 0.0f;
    d->mAimRayDir.x = d->mAimRayDir.y = 0.0f;
    d->mAimRayDir.z = 1.0f;
    d->mAimRayDirHoriz.x = d->mAimRayDirHoriz.y = 0.0f;
    d->mAimRayDirHoriz.z = 1.0f;
    d->mAimRootBone = 0;
    d->mAimReferenceBone = 0;
    d->mAimRayOffsetLength = 0.0f;
    // In effect no limit: even times a short frame this is far more than any angle between two
    // aims.
    d->mMaxYawChangePerSecond = FLT_MAX;
    d->mMaxPitchChangePerSecond = FLT_MAX;
    // Not above zero, so Update uses ComputeAimAngles unless an attribute sets a radius.
    d->mRadialAimPosRadius = -1.0f;
    d->mUpdateTargetPosOnCreation = 0;
    d->mKeepYawFromFirstUpdate = 0;
    d->mDoDebugDraw = 0;
    d->mHasAimDirection = 0;
}

void GameAnimParamSetter_AimBase::ReadAttributes(const char* const* attributes, Anim::Block const*)
{
    // Reset first, so an attribute that is absent means its default and not a value from an
    // earlier read.
    SetDefaults();
    DefRAnimParamSetterAimBase* d = AimBlock();
    if (!d)
        return;
    ForEachSetterAttribute(attributes, [d](const char* name, const char* value) {
        const auto is = [name](const char* wanted) { return strcasecmp(name, wanted) == 0; };
        float v[3];
        if (is("AimRoot")) {
            // The name's checksum is stored as a signed number and cast back to unsigned where it
            // is used, which loses no bits.
            d->mAimRootBone = int32_t(NameCrc(value));
        } else if (is("AimCenterPos")) {
            ReadSetterVector(value, v);
            d->mCenterTransform.mPos.x = v[0];
            d->mCenterTransform.mPos.y = v[1];
            d->mCenterTransform.mPos.z = v[2];
        } else if (is("AimCenterOrient")) {
            ReadSetterRotation(value, d->mCenterTransform.mQuat);
        } else if (is("AimRayOffset")) {
            ReadSetterVector(value, v);
            d->mAimRayOffset.x = v[0];
            d->mAimRayOffset.y = v[1];
            d->mAimRayOffset.z = v[2];
        } else if (is("AimRayDir")) {
            ReadUnitDirection(value, d->mAimRayDir);
        } else if (is("AimJoint")) {
            d->mAimReferenceBone = int32_t(NameCrc(value));
        } else if (is("AimDirection")) {
            ReadUnitDirection(value, d->mAimDirection);
            d->mHasAimDirection = 1;
        } else if (is("DebugDraw")) {
            d->mDoDebugDraw = SetterAttributeIsTrue(value);
        } else if (is("MaxYawChangePerSecond")) {
            d->mMaxYawChangePerSecond = float(std::atof(value));
        } else if (is("MaxPitchChangePerSecond")) {
            d->mMaxPitchChangePerSecond = float(std::atof(value));
        } else if (is("RadialAimPosRadius")) {
            d->mRadialAimPosRadius = float(std::atof(value));
        } else if (is("UpdateTargetPosOnCreation")) {
            d->mUpdateTargetPosOnCreation = SetterAttributeIsTrue(value);
        } else if (is("KeepYawFromFirstUpdate")) {
            d->mKeepYawFromFirstUpdate = SetterAttributeIsTrue(value);
        }
    });
}

Vec4 GameAnimParamSetter_AimBase::GetTarget(RenID owner, TQPair const& root)
{
    Vec4 target;
    if (GetTargetPos(owner, target))
        return target;
    // Without a target the aim goes to the point one unit along the centre's own +Z, so a default
    // setter looks straight ahead.
    const TQPair centre = Compose(root, FromDef(AimBlock()->mCenterTransform));
    const Vec4 ahead(0.0f, 0.0f, 1.0f);
    centre.MultiplyVec(ahead, target);
    return target;
}

float GameAnimParamSetter_AimBase::ComputeAimAngles(TQPair const& root, Vec4 const& target, Anim::Params& out) const
{
    // Looks for the point P on the aim ray that is as far from the centre as the target p, then
    // for the turn that brings P onto p. Setting |o + t·dir| = |p| gives a quadratic in t, with
    // mAimRayOffsetLength used as the length of o. With no offset, dir +Z and p = (0, 0, 5), b is
    // 0, disc is 100 and t is 5.
    DefRAnimParamSetterAimBase const* d = AimBlock();
    const TQPair centre = Compose(root, FromDef(d->mCenterTransform));
    Vec4 p;
    centre.MultiplyVecByInverse(target, p);
    p.w = 0.0f;
    const Vec4 o = FromDef(d->mAimRayOffset);
    const Vec4 dir = FromDef(d->mAimRayDir);
    const float r = d->mAimRayOffsetLength;
    const float b = 2.0f * Dot(dir, o);
    const float disc = b * b - 4.0f * (r * r - LengthSq(p));
    // Written as a negated test so that a NaN also ends here, with the caller's values untouched.
    if (!(disc >= 0.0f))
        return 0.0f;   // the ray never gets that close to the centre: keep the values
    const float t = (std::sqrt(disc) - b) * 0.5f;
    const Vec4 P = Add(o, Scale(dir, t));

    const Vec4 up(0.0f, 1.0f, 0.0f);
    // A point straight above or below has no heading. The up vector that replaces it has no x or
    // z, so cross and dot are both 0 and the yaw becomes 0. A ray along +Z and a target along +X
    // give cross 1, dot 0 and a yaw of +90°.
    const Vec4 h = UnitOr(Horizontal(P), up);
    const Vec4 g = UnitOr(Horizontal(p), up);
    const float cross = h.z * g.x - h.x * g.z;
    const float dot = g.x * h.x + h.z * g.z;
    const float yaw = std::fabs(cross) < kTiny && std::fabs(dot) < kTiny ? 0.0f : std::atan2(cross, dot);

    Vec4 turned;
    // The yaw is applied to the ray before the pitch is measured, so only the up or down part of
    // the turn is left in the angle between the two.
    VintraMath::Vec3RotateY_UA(turned, P, yaw);
    turned.w = 0.0f;
    const Vec4 zero;
    const Vec4 rayUnit = UnitOr(turned, zero);
    const Vec4 targetUnit = UnitOr(p, zero);
    // This is the arc cosine, so it has no sign of its own. A target 30° above a level ray gives a
    // dot of 0.866, an arc sine of 60° and a pitch of 30°, which the next test makes -30°.
    float pitch = kHalfPi - VintraMath::ArcSin(Dot(rayUnit, targetUnit));
    if (targetUnit.y > rayUnit.y)
        pitch = -pitch;   // a target above the ray pitches up, negatively
    out.SetValue(0, yaw);
    out.SetValue(1, pitch);
    return t;
}

float GameAnimParamSetter_AimBase::ComputeRadialAimAngles(TQPair const& root, Vec4 const& target, Anim::Params& out) const
{
    // The pitch is measured from a point the radius behind the centre, after the centre has been
    // turned to the target. With radius 2, dir +Z and p = (0, 1, 3), the yaw is 0, p2 is (0, 1, 5)
    // before scaling and the pitch is about -11.3°, where the centre itself would give -18.4°.
    DefRAnimParamSetterAimBase const* d = AimBlock();
    TQPair centre = Compose(root, FromDef(d->mCenterTransform));
    Vec4 p;
    centre.MultiplyVecByInverse(target, p);
    p.w = 0.0f;
    const Vec4 dir = FromDef(d->mAimRayDir);
    const Vec4 zero;
    // Degenerate directions give a yaw of atan2(0, 0) = 0 rather than NaN.
    const Vec4 dh = UnitOr(Horizontal(dir), zero);
    const Vec4 ph = UnitOr(Horizontal(p), zero);
    const float yaw = std::atan2(dh.z * ph.x - dh.x * ph.z, ph.x * dh.x + dh.z * ph.z);

    centre.q = Normalized(Mul(centre.q, AxisAngle(Vec4(0.0f, 1.0f, 0.0f), yaw)));
    centre.t = Add(centre.t, Rotate(centre.q, Vec4(0.0f, 0.0f, -d->mRadialAimPosRadius)));
    Vec4 p2;
    centre.MultiplyVecByInverse(target, p2);
    p2.w = 0.0f;
    p2 = UnitOr(p2, zero);
    // dir needs no yaw here, because p2 is already in the space of the turned centre.
    float pitch = kHalfPi - VintraMath::ArcSin(Dot(dir, p2));
    if (dir.y < p2.y)
        pitch = -pitch;
    out.SetValue(0, yaw);
    out.SetValue(1, pitch);
    // The distance from the centre before it was moved back.
    return Length(p);
}

float GameAnimParamSetter_AimBase::StepToward(float prev, float wanted, float maxStep)
{
    // Wrapping the difference takes the short way round: from 170° to -170° is 20°, not -340°, so
    // a step of 5° ends at 175°. The sum can pass the half turn, so Update wraps it again.
    return std::clamp(GameAnimWrapAngle(wanted - prev), -maxStep, maxStep) + prev;
}

void GameAnimParamSetter_AimBase::Update(Anim::BlockNode& node, Anim::PlaybackUpdateContext& context)
{
    DefRAnimParamSetterAimBase const* d = AimBlock();
    if (!d || d->mAimRootBone == 0)
        return;
    const TQPair root = RootTransform(node, context, uint32_t(d->mAimRootBone), false);
    const Vec4 target = GetTarget(OwnerOf(node), root);
    Anim::BlockController& controller = node.GetController();
    Anim::Params const* current = controller.GetParams();
    if (!current || !current->IsOfType(Anim::AnimTypes::AimParams))
        return;
    Anim::AimParams prev;
    prev.CopyValuesFrom(*current);
    const float prevYaw = prev.GetValue(0);
    const float prevPitch = prev.GetValue(1);
    Anim::AimParams wanted;
    // Starts from the current angles, so when ComputeAimAngles gives up the step is zero and the
    // aim holds.
    wanted.CopyValuesFrom(prev);
    if (d->mRadialAimPosRadius > 0.0f)
        ComputeRadialAimAngles(root, target, wanted);
    else
        ComputeAimAngles(root, target, wanted);
    const float k = GameAnimFrameTime();
    // 0 × the default limit is 0; a limit times a step never makes NaN.
    const float maxYaw = k == 0.0f ? 0.0f : k * d->mMaxYawChangePerSecond;
    const float maxPitch = k == 0.0f ? 0.0f : k * d->mMaxPitchChangePerSecond;
    const float yaw = StepToward(prevYaw, wanted.GetValue(0), maxYaw);
    const float pitch = StepToward(prevPitch, wanted.GetValue(1), maxPitch);
    // With mKeepYawFromFirstUpdate set, the yaw is written on the first update alone, while the
    // pitch goes on following the target.
    if (node.IsFirstUpdate() || !d->mKeepYawFromFirstUpdate)
        prev.SetValue(0, GameAnimWrapAngle(yaw));
    prev.SetValue(1, GameAnimWrapAngle(pitch));
    controller.SetParams(prev);
}

Anim::Params* GameAnimParamSetter_AimBase::ComputeStaticParams(Anim::Block const& block, Anim::StaticUpdateContext& context)
{
    DefRAnimParamSetterAimBase const* d = AimBlock();
    if (!d || !context.IsOfType(AnimTypes::GameAnimStaticUpdateContext) ||
        uint32_t(block.Def()->mParamType) != Anim::AnimTypes::AimParams.Id())
        return nullptr;
    const RenID owner = OwnerOf(context);
    TQPair root;
    if (!StaticRootTransform(owner, uint32_t(d->mAimRootBone), root))
        return nullptr;
    // Must come before GetTarget, which would otherwise read the position from before this update.
    if (d->mUpdateTargetPosOnCreation)
        UpdateTargetPos(owner);
    const Vec4 target = GetTarget(owner, root);
    // Allocated only after every check has passed; the caller gets a raw pointer and has to free
    // it.
    auto* values = new Anim::AimParams();
    ComputeAimAngles(root, target, *values);
    return values;
}

} // namespace Morvek
