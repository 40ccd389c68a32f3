/*
 * Finds blend weights for a block's animations from target parameter values, and computes the
 * parameters an animation has at a block time. GetBlendWeights checks the parameter kind and calls
 * the map's ComputeBlendWeights, which treats the animations as a grid, searches it axis by axis
 * and multiplies the axis weights at the corners of the cell found. When a target or an axis gives
 * no position, the maps leave the caller's blend set as it was. The computers at the end take
 * their values from a stored table or from the turn of a clip's first track.
 */
#include "animation/core/ParamMaps.h"

#include "animation/core/BlockSampling.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/Params.h"
#include "animation/core/PoseTasks.h"
#include "animation/core/TimewarpCurve.h"
#include "animation/core/TrackSetData.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/DefHandles.h"
#include "JovTech/Core/LibJOV/math/Quat.h"

#include <algorithm>
#include <cmath>

namespace Morvek::Animation {

namespace {

// 90 degrees in radians, a quarter of kFullTurn; past it ParamCompTurnAngle may count a turn the
// other way round.
constexpr float kHalfTurn = 1.5707964f;
constexpr float kFullTurn = 6.2831855f;

// Lets t run past either end by e: with e = 0.2 the range is −0.2 to 1.2.
float Clamp(float t, float e) { return std::min(std::max(t, -e), 1.0f + e); }

// The parameter p of animation a at block time u.
float ValueOf(Animation::Block const& block, int anim, int p, float u)
{
    // A parameter that ComputeAnimParams does not fill in counts as 0.
    float out = 0.0f;
    block.ComputeAnimParams(anim, &p, 1, u, &out);
    return out;
}

// Where the target lies along n ≥ 2 samples: segment s (weight t for sample
// s, 1 − t for s + 1). With a non-zero abort spacing every neighbour pair is
// checked, and one closer than it abandons the search. Equal neighbours at
// the segment abandon it too: they give no position.
template <class Sample>
bool SearchAxis(int n, Sample value, float target, float extrapolation, float abortSpacing, int& s, float& t)
{
    if (n < 2)
        return false;
    float prev = value(0);
    bool found = false;
    // Samples are expected to ascend. The first one above the target closes the segment, and a
    // target past the end takes the last segment. Samples 0, 10, 30 with target 15 give s = 1 and
    // t = (30 − 15) / 20 = 0.75, so 0.75 of 10 and 0.25 of 30. Target 40 gives t = −0.5, which an
    // extrapolation of 0.2 holds to −0.2, for weights of −0.2 and 1.2.
    for (int j = 1; j < n; ++j) {
        const float cur = value(j);
        if (abortSpacing > std::fabs(cur - prev))
            return false;
        if (!found && (cur > target || j == n - 1)) {
            if (cur == prev)
                return false;
            s = j - 1;
            t = (cur - target) / (cur - prev);
            found = true;
            // A spacing check still has to see the remaining pairs, so the search can fail after s
            // and t are set; they count only when the result is true.
            if (abortSpacing == 0.0f)
                break;
        }
        prev = cur;
    }
    t = Clamp(t, extrapolation);
    return found;
}

bool Target(Params const& params, int index, float& out)
{
    if (index < 0 || index >= params.GetCount())
        return false;
    out = params.GetValue(index);
    return true;
}

} // namespace

void ParamMap::GetBlendWeights(Animation::Block const& block, float u, Params const& params, BlendSet& blendSet) const
{
    // The parameters, this map and the block must agree on the kind; otherwise the blend set is
    // left unchanged.
    const uint32_t kind = params.GetTypeId();
    if (kind == uint32_t(Block()->mParamType) && kind == uint32_t(block.Def()->mParamType))
        ComputeBlendWeights(block, u, params, blendSet);
}

// --- one dimension -------------------------------------------------------------------

ParamMapGrid1D::ParamMapGrid1D(int32_t kind, int index, float extrapolation) : ParamMap("DT_RANIM_PARAM_MAP_GRID_1D")
{
    GridBlock()->mParamType = kind;
    GridBlock()->mParamIndex = index;
    GridBlock()->mExtrap = extrapolation;
    GridBlock()->mAbortSpacing = 0.0f;
}

ParamMap* ParamMapGrid1D::Clone() const
{
    auto* copy = new ParamMapGrid1D(GridBlock()->mParamType, GridBlock()->mParamIndex, GetMaxExtrapolation());
    // The constructor sets the abort spacing to 0, so the copy needs it set separately.
    copy->GridBlock()->mAbortSpacing = GridBlock()->mAbortSpacing;
    return copy;
}

void ParamMapGrid1D::ComputeBlendWeights(Animation::Block const& block, float u, Params const& params,
                                         BlendSet& set) const
{
    const int n = block.GetAnimCount();
    // One animation takes the full weight whatever the parameters are, as SearchAxis needs two
    // samples.
    if (n == 1) {
        set.Clear();
        set.Add(0, 1.0f);
        return;
    }
    DefRAnimParamMapGrid1D const* d = GridBlock();
    float target = 0.0f, t = 0.0f;
    int s = 0;
    if (!Target(params, d->mParamIndex, target) ||
        !SearchAxis(n, [&](int j) { return ValueOf(block, j, d->mParamIndex, u); }, target, GetMaxExtrapolation(),
                    d->mAbortSpacing, s, t))
        return;
    // Cleared after the search has succeeded, so that a failure keeps the earlier weights.
    set.Clear();
    set.Set(s, t);
    set.Set(s + 1, 1.0f - t);
}

// --- two dimensions ------------------------------------------------------------------

ParamMapGrid2D::ParamMapGrid2D(int32_t kind, int index1, int index2, int rowStride, float extrapolation1,
                               float extrapolation2)
    : ParamMap("DT_RANIM_PARAM_MAP_GRID_2D")
{
    DefRAnimParamMapGrid2D* d = GridBlock();
    d->mParamType = kind;
    d->mParamIndex1 = index1;
    d->mParamIndex2 = index2;
    d->mRowStride = rowStride;
    d->mExtrap1 = extrapolation1;
    d->mExtrap2 = extrapolation2;
}

float ParamMapGrid2D::GetMaxExtrapolation() const { return std::max(GridBlock()->mExtrap1, GridBlock()->mExtrap2); }

ParamMap* ParamMapGrid2D::Clone() const
{
    DefRAnimParamMapGrid2D const* d = GridBlock();
    return new ParamMapGrid2D(d->mParamType, d->mParamIndex1, d->mParamIndex2, d->mRowStride, d->mExtrap1,
                              d->mExtrap2);
}

void ParamMapGrid2D::ComputeBlendWeights(Animation::Block const& block, float u, Params const& params,
                                         BlendSet& set) const
{
    DefRAnimParamMapGrid2D const* d = GridBlock();
    const int n = block.GetAnimCount();
    const int stride = d->mRowStride;
    if (n <= 0 || stride <= 0)
        return;
    const int columns = std::min(n, stride), rows = n / stride;
    // An incomplete last row empties the set, while the other failures here keep it.
    if (n % stride != 0) {
        set.Clear();
        return;
    }
    int r = 0, c = 0;
    float tr = 1.0f, tc = 1.0f, target = 0.0f;
    // Rows are read down the first column and columns along the first row, so the grid is expected
    // to have the same spacing throughout. An axis with one sample needs no parameter and keeps
    // segment 0 with weight 1.
    if (rows != 1 &&
        (!Target(params, d->mParamIndex1, target) ||
         !SearchAxis(rows, [&](int j) { return ValueOf(block, j * stride, d->mParamIndex1, u); }, target, d->mExtrap1,
                     0.0f, r, tr)))
        return;
    if (columns != 1 &&
        (!Target(params, d->mParamIndex2, target) ||
         !SearchAxis(columns, [&](int j) { return ValueOf(block, j, d->mParamIndex2, u); }, target, d->mExtrap2, 0.0f,
                     c, tc)))
        return;
    set.Clear();
    // Corner weights are products of the axis weights. With stride 3, r = 0, tr = 0.25, c = 1 and
    // tc = 0.5, animations 1 and 2 get 0.125 and animations 4 and 5 get 0.375. An axis with one
    // sample has no second corner to set.
    set.Set(r * stride + c, tr * tc);
    if (rows != 1)
        set.Set((r + 1) * stride + c, (1.0f - tr) * tc);
    if (columns == 1)
        return;
    set.Set(r * stride + c + 1, tr * (1.0f - tc));
    if (rows > 1)
        set.Set((r + 1) * stride + c + 1, (1.0f - tr) * (1.0f - tc));
}

// --- three dimensions ----------------------------------------------------------------

ParamMapGrid3D::ParamMapGrid3D(int32_t kind, const int* indices, int dim0Count, int dim1Count,
                               const float* extrapolations)
    : ParamMap("DT_RANIM_PARAM_MAP_GRID_3D")
{
    DefRAnimParamMapGrid3D* d = GridBlock();
    d->mParamType = kind;
    d->mDim0Stride = dim0Count;
    d->mDim1Stride = dim1Count;
    Def::BlockHandle h{mDefType, mDefBlock};
    h.find("mParamIdxs").setArray(indices, indices ? 3 : 0);
    h.find("mExtrap").setArray(extrapolations, extrapolations ? 3 : 0);
}

float ParamMapGrid3D::GetMaxExtrapolation() const
{
    DefRAnimParamMapGrid3D const* d = GridBlock();
    float e = 0.0f;
    // The first limit replaces the starting 0 instead of competing with it, so negative limits are
    // not raised to 0.
    for (uint32_t i = 0; i < d->mExtrapCount; ++i)
        e = i == 0 ? d->mExtrap[i] : std::max(e, d->mExtrap[i]);
    return e;
}

ParamMap* ParamMapGrid3D::Clone() const
{
    DefRAnimParamMapGrid3D const* d = GridBlock();
    // The constructor takes three entries from an array, so a shorter one is passed as null.
    return new ParamMapGrid3D(d->mParamType, d->mParamIdxsCount >= 3 ? d->mParamIdxs : nullptr, d->mDim0Stride,
                              d->mDim1Stride, d->mExtrapCount >= 3 ? d->mExtrap : nullptr);
}

void ParamMapGrid3D::ComputeBlendWeights(Animation::Block const& block, float u, Params const& params,
                                         BlendSet& set) const
{
    DefRAnimParamMapGrid3D const* d = GridBlock();
    const int n = block.GetAnimCount();
    const int d0 = d->mDim0Stride, d1 = d->mDim1Stride;
    // Fewer animations than one layer of the first two axes leave no third axis.
    if (n <= 0 || d0 <= 0 || d1 <= 0 || n < d0 * d1 || d->mParamIdxsCount < 3 || d->mExtrapCount < 3)
        return;
    if (n % (d0 * d1) != 0) {
        set.Clear();
        return;
    }
    // The two strides serve as sample counts of the first two axes, and the third takes what is
    // left. Twelve animations with 2 and 3 give counts {2, 3, 2} and steps {6, 2, 1}; position (1,
    // 2, 0) is animation 6 + 4 = 10.
    const int counts[3] = {d0, d1, n / (d0 * d1)};
    const int steps[3] = {d1 * counts[2], counts[2], 1};
    int seg[3] = {0, 0, 0};
    float t[3] = {1.0f, 1.0f, 1.0f};
    for (int k = 0; k < 3; ++k) {
        if (counts[k] == 1)
            continue;
        float target = 0.0f;
        const int p = d->mParamIdxs[k];
        // An axis is sampled along the line through animation 0, and a failed one ends the call
        // before the set is touched.
        if (!Target(params, p, target) ||
            !SearchAxis(counts[k], [&](int j) { return ValueOf(block, j * steps[k], p, u); }, target, d->mExtrap[k],
                        0.0f, seg[k], t[k]))
            return;
    }
    set.Clear();
    // Bit k of the corner picks the lower sample of axis k, with weight t, or the next one, with 1
    // − t. Corner 5 has bits 0 and 2 set and so weighs (1 − t0) * t1 * (1 − t2). On an axis with
    // one sample the next one does not exist, so those corners are dropped.
    for (int corner = 0; corner < 8; ++corner) {
        float weight = 1.0f;
        int index[3];
        bool skip = false;
        for (int k = 0; k < 3 && !skip; ++k) {
            if ((corner & (1 << k)) == 0) {
                index[k] = seg[k];
                weight *= t[k];
            } else if (counts[k] == 1) {
                skip = true;
            } else {
                index[k] = seg[k] + 1;
                weight *= 1.0f - t[k];
            }
        }
        if (!skip)
            set.Set((index[0] * d1 + index[1]) * counts[2] + index[2], weight);
    }
}

// --- half-uniform two dimensions -----------------------------------------------------

ParamMapHalfUniformGrid2D::ParamMapHalfUniformGrid2D(int32_t kind, int uniformIndex, int nonuniformIndex,
                                                     int rowStride, float uniformExtrapolation,
                                                     float nonuniformExtrapolation)
    : ParamMap("DT_RANIM_PARAM_MAP_HALF_UNIFORM_GRID_2D")
{
    DefRAnimParamMapHalfUniformGrid2D* d = GridBlock();
    d->mParamType = kind;
    d->mUniformParamIndex = uniformIndex;
    d->mNonuniformParamIndex = nonuniformIndex;
    d->mRowStride = rowStride;
    d->mUniformExtrap = uniformExtrapolation;
    d->mNonuniformExtrap = nonuniformExtrapolation;
    d->mNonuniformAbortSpacing = 0.0f;
}

float ParamMapHalfUniformGrid2D::GetMaxExtrapolation() const
{
    return std::max(GridBlock()->mUniformExtrap, GridBlock()->mNonuniformExtrap);
}

ParamMap* ParamMapHalfUniformGrid2D::Clone() const
{
    DefRAnimParamMapHalfUniformGrid2D const* d = GridBlock();
    auto* copy = new ParamMapHalfUniformGrid2D(d->mParamType, d->mUniformParamIndex, d->mNonuniformParamIndex,
                                               d->mRowStride, d->mUniformExtrap, d->mNonuniformExtrap);
    copy->GridBlock()->mNonuniformAbortSpacing = d->mNonuniformAbortSpacing;
    return copy;
}

void ParamMapHalfUniformGrid2D::ComputeBlendWeights(Animation::Block const& block, float u, Params const& params,
                                                    BlendSet& set) const
{
    DefRAnimParamMapHalfUniformGrid2D const* d = GridBlock();
    const int n = block.GetAnimCount();
    const int stride = d->mRowStride;
    if (n <= 0 || stride <= 0 || n % stride != 0)
        return;
    const int columns = std::min(n, stride), rows = n / stride;
    // A single row or column gives no result here, as both axes need two samples.
    if (columns < 2 || rows < 2)
        return;
    int r = 0, c = 0;
    float tu = 0.0f, tn = 0.0f, target = 0.0f;
    if (!Target(params, d->mUniformParamIndex, target) ||
        !SearchAxis(rows, [&](int j) { return ValueOf(block, j * stride, d->mUniformParamIndex, u); }, target,
                    d->mUniformExtrap, 0.0f, r, tu))
        return;
    const int q = d->mNonuniformParamIndex;
    // Columns may be spaced differently from row to row, so their samples are first blended
    // between the two rows found; the row search must therefore come first. With tu = 0.75, values
    // 0, 10 in row r and 0, 30 in the next blend to 0, 15, and target 6 gives tn = 9 / 15 = 0.6.
    // The weights set below are then 0.45, 0.15, 0.3 and 0.1, and 0.3 * 10 + 0.1 * 30 gives the 6
    // again.
    auto blended = [&](int j) {
        return tu * ValueOf(block, r * stride + j, q, u) + (1.0f - tu) * ValueOf(block, (r + 1) * stride + j, q, u);
    };
    if (!Target(params, q, target) ||
        !SearchAxis(columns, blended, target, d->mNonuniformExtrap, d->mNonuniformAbortSpacing, c, tn))
        return;
    set.Clear();
    set.Set(r * stride + c, tu * tn);
    set.Set((r + 1) * stride + c, (1.0f - tu) * tn);
    set.Set(r * stride + c + 1, tu * (1.0f - tn));
    set.Set((r + 1) * stride + c + 1, (1.0f - tu) * (1.0f - tn));
}

// --- computers -----------------------------------------------------------------------

ParamComputer::ParamComputer(int32_t kind, const int* dimensions, int count, const char* typeName)
    : DefinitionWrapper(typeName)
{
    Block()->mParamType = kind;
    Def::BlockHandle{mDefType, mDefBlock}.find("mDimensions").setArray(dimensions, dimensions && count > 0 ? count : 0);
}

// Leaves out untouched, so the caller's starting values stand.
void ParamComputer::Compute(Animation::Block const&, int, const int*, int, float, float*) const {}

ParamCompFixed::ParamCompFixed(int32_t kind, const int* dimensions, int dimensionCount, const float* values,
                               int animationCount)
    : ParamComputer(kind, dimensions, dimensionCount, "DT_RANIM_PARAM_COMP_FIXED")
{
    const int n = (values && dimensionCount > 0 && animationCount > 0) ? dimensionCount * animationCount : 0;
    Def::BlockHandle{mDefType, mDefBlock}.find("mParamVals").setArray(values, n);
}

void ParamCompFixed::Compute(Animation::Block const&, int anim, const int* indices, int count, float,
                             float* out) const
{
    DefRAnimParamCompFixed const* d = FixedBlock();
    const uint32_t dims = d->mDimensionsCount;
    for (int k = 0; k < count; ++k)
        for (uint32_t j = 0; j < dims; ++j) {
            if (d->mDimensions[j] != indices[k])
                continue;
            // With dimensions {4, 7}, dimension 7 of animation 2 is entry 2 * 2 + 1 = 5. The
            // product is taken in 64 bits so that a large index does not wrap. An entry outside
            // the table or a dimension not listed leaves out[k] alone.
            const uint64_t at = uint64_t(anim) * dims + j;
            if (anim >= 0 && at < d->mParamValsCount)
                out[k] = d->mParamVals[at];
            break;
        }
}

ParamCompTurnAngle::ParamCompTurnAngle(int32_t kind, int dimension, int32_t turnType)
    : ParamComputer(kind, &dimension, 1, "DT_RANIM_PARAM_COMP_TURN_ANGLE")
{
    TurnAngleBlock()->mTurnType = turnType;
}

void ParamCompTurnAngle::Compute(Animation::Block const& block, int anim, const int* indices, int count, float u,
                                 float* out) const
{
    DefRAnimParamCompTurnAngle const* d = TurnAngleBlock();
    DefRAnimBlock const* b = block.Def();
    if (d->mDimensionsCount == 0 || anim < 0 || uint32_t(anim) >= b->mAnimInfosCount)
        return;
    AssetCatalogItem* item = nullptr;
    void* data = AssetCatalog::GetAssetData(uint32_t(b->mAnimInfos[anim].mAnimID), ASSET_TYPE_ANIMATION, &item);
    if (data == nullptr)
        return;
    TrackSetData clip(data);
    const TimewarpCurve* curve = GetBlockCurve(block);
    const float t = curve ? curve->Evaluate(anim, u) : 0.0f;
    VintraMath::TQPair a = kIdentityTransform, z = kIdentityTransform;
    // Both transforms stay identity for a clip without tracks, which gives an angle of 0.
    if (clip.GetTrackCount() > 0) {
        clip.SampleTrack(0, t, nullptr, a);
        clip.SampleTrack(0, clip.GetDuration(), nullptr, z);
    }
    // The clip's data is not read after this point; a and z are copies.
    AssetCatalog::UnlockAsset(item);
    float conj[4], q[4];
    const float qa[4] = {a.q.x, a.q.y, a.q.z, a.q.w};
    const float qb[4] = {z.q.x, z.q.y, z.q.z, z.q.w};
    VintraMath::QuatConjugate(conj, qa);
    // q leads from the rotation at t to the one at the clip's end, so the angle is the turn still
    // to come and shrinks to 0 as t reaches the end.
    VintraMath::QuatMulQuat(q, qb, conj);
    // The vector length is not negative, so the angle lies between 0 and a full turn until the
    // sign is set.
    float angle = 2.0f * std::atan2(std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]), q[3]);
    if (q[1] < 0.0f)   // the axis points down: the turn is the other way about y
        angle = -angle;
    // An angle of more than 90 degrees against the turn type is taken the long way round: for
    // kTurnRight 2.0 becomes 2.0 − 6.283 = −4.283, and for kTurnLeft −2.0 becomes 4.283. Smaller
    // angles keep their sign, so a slight turn the other way does not jump by a full turn.
    if (d->mTurnType == kTurnRight && angle > kHalfTurn)
        angle -= kFullTurn;
    else if (d->mTurnType == kTurnLeft && angle < -kHalfTurn)
        angle += kFullTurn;
    for (int k = 0; k < count; ++k)
        if (indices[k] == d->mDimensions[0])
            out[k] = angle;
}

} // namespace Morvek::Animation
