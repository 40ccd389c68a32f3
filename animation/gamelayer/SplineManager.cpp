#include "animation/gamelayer/SplineManager.h"

#include "engine/entity/LocationComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Angles.h"
#include "JovTech/Core/LibJOV/math/Trig.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cfloat>
#include <cmath>

namespace Morvek {

SplineManager* gpSplineManager = nullptr;

namespace {

SplineServices gSplineServices;

constexpr float kNotGiven = -1.0e30f;  // a key field that holds it was not given
constexpr float kFramesPerSecond = 30.0f;
constexpr int kLoadGroupSamples = 20;

// The curve attributes of a spline definition, by channel.
const uint32_t* CurveTags()
{
    static const uint32_t tags[SplineComp::kCurveCount] = {
        NameCrc("positionTCurveX"),    NameCrc("positionTCurveY"),    NameCrc("positionTCurveZ"),
        NameCrc("orientationTCurveX"), NameCrc("orientationTCurveY"), NameCrc("orientationTCurveZ"),
        NameCrc("scaleTCurveX"),       NameCrc("scaleTCurveY"),       NameCrc("scaleTCurveZ")};
    return tags;
}

const BezierTCurve* CurveDefinition(const Def::AttribMap& attribs, int channel)
{
    const uint32_t tag = CurveTags()[channel];
    if (!Def::AttribMapContains(attribs, tag))
        return nullptr;
    return static_cast<const BezierTCurve*>(Def::AttribMapGetDef(attribs, 0, tag));
}

// A key mode stored as an integer; the curve reads it as a byte.
uint8_t Mode(int32_t value) { return uint8_t(value); }

// The curve from its definition; without one, a constant at the default.
// Keys whose time is not a number are skipped, and an array the count
// claims but that is not there counts as no keys.
void BuildCurve(const BezierTCurve* def, VintraMath::CurveBase& curve, float defaultValue)
{
    curve.Clear();
    if (def == nullptr) {
        curve.SetKeyValue(0.0f, defaultValue, true, false);
        return;
    }
    const uint32_t count = def->mpSeps ? def->mpSepsCount : 0;
    for (uint32_t i = 0; i < count; ++i) {
        const BezierTCurveSep& sep = def->mpSeps[i];
        if (std::isfinite(sep.mTime))
            curve.SetKeyValue(sep.mTime, sep.mValue, true, false);
    }
    for (uint32_t i = 0; i < count; ++i) {
        const BezierTCurveSep& sep = def->mpSeps[i];
        if (!std::isfinite(sep.mTime))
            continue;
        if (sep.mValue0 != kNotGiven && sep.mValue != kNotGiven && sep.mValue11 != kNotGiven && sep.mValue2 != kNotGiven)
            curve.SetKey(sep.mTime, sep.mValue0, sep.mValue, sep.mValue11, sep.mValue2, sep.mTime0, sep.mTime2);
        const bool end = i == 0 || i + 1 == count;
        curve.SetKeyFlags(sep.mTime, end ? 0 : Mode(sep.mContinuity), Mode(sep.mLeftShape), Mode(sep.mRightShape),
                          end ? 3 : Mode(sep.mSlopeType));
    }
    curve.SetWrapModes(Mode(def->mPreExtrap), Mode(def->mPostExtrap));
}

// c.x · row0 + c.y · row1 + c.z · row2 (+ row3 for points), all four lanes.
VintraMath::Vec4 ByRows(const VintraMath::Mat44& m, float x, float y, float z, bool point)
{
    VintraMath::Vec4 out;
    for (int i = 0; i < 4; ++i)
        out[i] = x * m.m[0][i] + y * m.m[1][i] + z * m.m[2][i] + (point ? m.m[3][i] : 0.0f);
    return out;
}

} // namespace

SplineServices& GetSplineServices() { return gSplineServices; }
void ResetSplineServices() { gSplineServices = SplineServices{}; }

// --- the component -----------------------------------------------------------

SplineComp::~SplineComp()
{
    for (const SplineMcGuffinNode& node : mMcGuffinNodes)
        if (node.node && gSplineServices.freeMcGuffinNode)
            gSplineServices.freeMcGuffinNode(node.node);
    mMcGuffinNodes.clear();
    for (VintraMath::CurveBase& curve : mCurves)
        curve.FreeKeys();
}

void SplineComp::AddControlPoint(float time, const VintraMath::Vec4& point)
{
    controlPoints.push_back(ControlPoint{time, point});
    InsertKnot(time, point);
}

void SplineComp::ComputeTMin()
{
    mTMin = FLT_MAX;
    for (const VintraMath::CurveBase& curve : mCurves)
        mTMin = std::fmin(mTMin, curve.TMin());
}

void SplineComp::ComputeTMax()
{
    mTMax = -FLT_MAX;  // empty curves report FLT_MIN, so a spline never ends below it
    for (const VintraMath::CurveBase& curve : mCurves)
        mTMax = std::fmax(mTMax, curve.TMax());
}

void SplineComp::LoadCurves(const Def::AttribMap* attribs, const MarkerSpec* marker, const VintraMath::Vec4& position,
                            const VintraMath::Quat& rotation, const VintraMath::Vec4& scale)
{
    if (attribs) {
        alignas(16) float e[4] = {0, 0, 0, 0};
        VintraMath::QuatToEulerDeg(e, rotation);
        const float defaults[kCurveCount] = {position.x, position.y, position.z, e[0], e[1], e[2], scale.x, scale.y, scale.z};
        for (int c = 0; c < kCurveCount; ++c)
            BuildCurve(CurveDefinition(*attribs, c), mCurves[c], defaults[c]);
    }
    ComputeTMin();
    ComputeTMax();
    if (marker)
        LoadNamedFrames(*marker);
    SetTransform(attribs, marker, position, rotation);
}

void SplineComp::LoadNamedFrames(const MarkerSpec& marker)
{
    const int32_t count = marker.mFrameRanges ? int32_t(marker.mFrameRangesCount) : 0;
    mNamedFrameCount = count > 0 ? count : 0;
    mNamedFrames = mNamedFrameCount ? std::make_unique<SplineNamedFrame[]>(size_t(mNamedFrameCount)) : nullptr;
    for (int32_t i = 0; i < mNamedFrameCount; ++i) {
        const NamedFrameRange& range = marker.mFrameRanges[i];
        mNamedFrames[i] = SplineNamedFrame{NameCrc(range.mName), float(range.mFrameIn) / kFramesPerSecond,
                                           float(range.mFrameOut) / kFramesPerSecond};
    }
}

void SplineComp::SetTransform(const Def::AttribMap* attribs, const MarkerSpec* marker, const VintraMath::Vec4& position,
                              const VintraMath::Quat& rotation)
{
    if (attribs == nullptr || marker == nullptr)
        return;
    alignas(16) float markerDegrees[4] = {marker->mOrientation.x, marker->mOrientation.y, marker->mOrientation.z, 0.0f};
    VintraMath::Quat markerRotation;
    VintraMath::EulerDegToQuat(markerRotation, markerDegrees);
    VintraMath::QuatToMat44(mMarkerMatrix, markerRotation);
    mMarkerMatrix.m[3][0] = marker->mPosition.x;
    mMarkerMatrix.m[3][1] = marker->mPosition.y;
    mMarkerMatrix.m[3][2] = marker->mPosition.z;
    mMarkerMatrix.m[3][3] = 1.0f;

    // The placement made of the channels no curve animates, inverted.
    alignas(16) float e[4] = {0, 0, 0, 0};
    VintraMath::QuatToEulerDeg(e, rotation);
    alignas(16) float p[4] = {position.x, position.y, position.z, 0.0f};
    for (int axis = 0; axis < 3; ++axis) {
        if (Def::AttribMapContains(*attribs, CurveTags()[kOrientationX + axis]))
            e[axis] = 0.0f;
        if (Def::AttribMapContains(*attribs, CurveTags()[kPositionX + axis]))
            p[axis] = 0.0f;
    }
    VintraMath::Quat q;
    VintraMath::EulerDegToQuat(q, e);
    VintraMath::Mat44 staticRotation;
    VintraMath::QuatToMat44(staticRotation, q);
    VintraMath::Mat44InvertOrtho(mStaticInverse, staticRotation);
    alignas(16) float negated[4] = {-p[0], -p[1], -p[2], 0.0f};
    alignas(16) float moved[4] = {0, 0, 0, 0};
    VintraMath::Mat33MulVec3(moved, mStaticInverse, negated);
    mStaticInverse.m[3][0] = moved[0];
    mStaticInverse.m[3][1] = moved[1];
    mStaticInverse.m[3][2] = moved[2];
    mStaticInverse.m[3][3] = 1.0f;
}

VintraMath::Vec4 SplineComp::EvaluatePosition(float t)
{
    return ByRows(mTransform, mCurves[kPositionX].Evaluate(t), mCurves[kPositionY].Evaluate(t),
                  mCurves[kPositionZ].Evaluate(t), true);
}

VintraMath::Vec4 SplineComp::EvaluateOrientation(float t)
{
    return ByRows(mTransform, mCurves[kOrientationX].Evaluate(t), mCurves[kOrientationY].Evaluate(t),
                  mCurves[kOrientationZ].Evaluate(t), false);
}

VintraMath::Vec4 SplineComp::GetTangent(float t)
{
    const VintraMath::Vec4 from = EvaluatePosition(t);
    float h = 0.001f;
    for (int attempt = 0; attempt < 8; ++attempt, h *= 2.0f) {
        const VintraMath::Vec4 to = EvaluatePosition(t + h);
        const VintraMath::Vec4 d(to.x - from.x, to.y - from.y, to.z - from.z, 0.0f);
        if (VintraMath::Vec3MagSqr(d) >= 1e-4f) {
            VintraMath::Vec4 unit;
            VintraMath::Vec3Normalize(unit, d);
            return unit;
        }
    }
    return VintraMath::Vec4(0.0f, 1.0f, 0.0f, 0.0f);
}

void SplineComp::DebugDraw(DebugLine line, const VintraMath::Vec4& colour, int segments)
{
    if (line == nullptr || segments < 1 || !(mTMax > mTMin))
        return;
    const float step = (mTMax - mTMin) / float(segments);
    VintraMath::Vec4 from = EvaluatePosition(mTMin);
    for (int k = 1; k <= segments; ++k) {
        const VintraMath::Vec4 to = EvaluatePosition(k == segments ? mTMax : mTMin + float(k) * step);
        line(from, to, colour);
        from = to;
    }
}

bool SplineComp::FindClosestPoint(const VintraMath::Vec4& point, int samples, VintraMath::Vec4& closest, float& closestT)
{
    if (!(mTMax > mTMin))
        return false;
    // No samples, or a count that would step away from mTMax, takes the
    // one sample at mTMin.
    const int count = samples > 0 ? samples : 1;
    const float step = (mTMax - mTMin) / float(count);
    float best = FLT_MAX;
    bool found = false;
    for (int k = 0; k < count; ++k) {
        const float t = mTMin + float(k) * step;
        if (!(t < mTMax))
            break;
        const VintraMath::Vec4 q = EvaluatePosition(t);
        const float dx = point.x - q.x, dy = point.y - q.y, dz = point.z - q.z;
        const float d = dx * dx + dy * dy + dz * dz;
        if (d < best) {
            best = d;
            closest = q;
            closestT = t;
            found = true;
        }
    }
    return found;
}

void SplineComp::FindNamedFrame(uint32_t nameCrc, float& start, float& end) const
{
    for (int32_t i = 0; i < mNamedFrameCount; ++i)
        if (mNamedFrames[i].nameCrc == nameCrc) {
            start = mNamedFrames[i].start;
            end = mNamedFrames[i].end;
            return;
        }
    start = mTMin;
    end = mTMax;
}

uint32_t SplineComp::GetLoadGroupsAlongSpline()
{
    uint32_t groups = 0;
    if (gSplineServices.loadGroupAtPoint == nullptr)
        return groups;
    const float step = (mTMax - mTMin) / float(kLoadGroupSamples);
    for (int k = 0; k < kLoadGroupSamples; ++k) {
        const int group = gSplineServices.loadGroupAtPoint(EvaluatePosition(mTMin + float(k) * step));
        if (group >= 0 && group < 32)
            groups |= 1u << group;
    }
    return groups;
}

void SplineComp::InsertKnot(float t, const VintraMath::Vec4& point)
{
    mCurves[kPositionX].SetKeyValue(t, point.x, true, true);
    mCurves[kPositionY].SetKeyValue(t, point.y, true, true);
    mCurves[kPositionZ].SetKeyValue(t, point.z, true, true);
    ComputeTMin();
    ComputeTMax();
}

void SplineComp::InsertKnotAtChannel(float t, int channel, float value)
{
    if (channel >= kPositionX && channel <= kPositionZ)
        mCurves[channel].SetKeyValue(t, value, true, true);
}

void SplineComp::SetKnotTangent(float t, const float* inDV, const float* inDT, const float* outDV, const float* outDT)
{
    for (int k = 0; k < 3; ++k)
        mCurves[kPositionX + k].SetKeyTangents(t, inDV[k], inDT[k], 0);
    for (int k = 0; k < 3; ++k)
        mCurves[kPositionX + k].SetKeyTangents(t, outDV[k], outDT[k], 1);
}

void SplineComp::SetKnotTangentAtChannel(float t, int channel, float inDV, float inDT, float outDV, float outDT)
{
    if (channel < kPositionX || channel > kPositionZ)
        return;
    mCurves[channel].SetKeyTangents(t, inDV, inDT, 0);
    mCurves[channel].SetKeyTangents(t, outDV, outDT, 1);
}

void SplineComp::InsertSepAtChannel(int channel, const VintraMath::CurveBase::Sep& key)
{
    if (channel >= kPositionX && channel <= kPositionZ)
        mCurves[channel].AddKey(key);
}

void SplineComp::Clear()
{
    for (VintraMath::CurveBase& curve : mCurves)
        curve.Clear();
}

void SplineComp::FollowLocation(const VintraMath::Mat44& matrix)
{
    if (mFollowsRen && !mFrozen)
        mTransform = matrix;
}

void SplineComp::Refresh()
{
    if (mFollowsRen)
        if (const Ren* owner = RenGetRecord(renID); owner && owner->location)
            mTransform = owner->location->matrix;
    ComputeTMin();
    ComputeTMax();
}

// --- the manager -------------------------------------------------------------

SplineManager::SplineManager()
    : mPool(kPoolSize, 16, jov::kStaticDataHeap, JOVPoolAllocator::kAllocFromHeap, "SplineComp Pool", JOVPoolAllocator::kOneThread)
{
}

SplineManager::~SplineManager()
{
    DestroyAllComps();
}

SplineComp* SplineManager::GetOrCreateComp(RenID ren)
{
    if (SplineComp* comp = mComps.find(ren))
        return comp;
    Ren* record = RenGetRecord(ren);
    if (record == nullptr)
        return nullptr;
    SplineComp* comp = mPool.Alloc();
    if (comp == nullptr)
        return nullptr;
    comp->renID = ren;
    record->flags2 |= kRenHasSpline;
    mComps.insert(comp);
    return comp;
}

SplineComp* SplineManager::FindComp(RenID ren) const
{
    return const_cast<SplineComp*>(mComps.find(ren));
}

SplineComp* SplineManager::RefreshComp(RenID ren)
{
    SplineComp* comp = mComps.find(ren);
    if (comp)
        comp->Refresh();
    return comp;
}

void SplineManager::DestroyComp(RenID ren)
{
    if (SplineComp* comp = mComps.find(ren)) {
        mComps.erase(comp);
        mPool.Free(comp);
    }
}

void SplineManager::DestroyAllComps()
{
    for (SplineComp* comp : mComps)
        mPool.Free(comp);
    mComps.clear();
}

} // namespace Morvek

std::span<const jov::ServiceSlot> Morvek::SplineServices::Slots()
{
    static const jov::ServiceSlot kSlots[] = {
        JOV_SERVICE_SLOT(Morvek::SplineServices, loadGroupAtPoint),
        JOV_SERVICE_SLOT(Morvek::SplineServices, freeMcGuffinNode),
    };
    return kSlots;
}
