/*
 * Samples a clip's pose at even steps, follows one foot point through model space and turns the
 * stretches where it rests low and slow into constraint text. Control runs from the foot-point
 * table to the text writer, which runs the window search for the block's animations in turn and
 * then sets the window times against the block's timewarp curve. A single clip is wrapped in a
 * temporary block, so both routes share the same writer. Nothing found is kept in the detector
 * between calls.
 */
#include "animation/core/PivotConstraintDetector.h"

#include "animation/core/BlockSampling.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/ClipPoseSnapshot.h"
#include "animation/core/Pose.h"
#include "animation/core/Skeleton.h"
#include "animation/core/TimewarpCurve.h"
#include "animation/core/TrackSetData.h"
#include "animation/core/VecOps.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <strings.h>

namespace Morvek::Animation {

using namespace VecOps;

namespace {

const void* FindClip(uint32_t animCrc)
{
    AssetCatalogItem* item = nullptr;
    return AssetCatalog::GetAssetData(animCrc, ASSET_TYPE_ANIMATION, &item);
}

struct FootPoint {
    const char* bone;
    float x, y, z;
};

// Offsets are in the bone's own space: DetectWindows runs them through the bone's model transform
// at each sample. Two points per foot let two parts of the same foot plant independently.
constexpr FootPoint kFootPoints[] = {
    {"lFoot[0]", -0.010488f, -0.011137f, -0.112539f},
    {"lFoot[0]", -0.003498f, -0.179952f, -0.023193f},
    {"rFoot[0]", 0.000502f, 0.011383f, 0.113001f},
    {"rFoot[0]", 0.007493f, 0.179854f, 0.023008f},
};

// Averages first to last with both ends counted, so 3 to 5 divides by 3. The caller must keep
// first <= last; an empty range would divide by zero.
Vec4 MeanOf(std::vector<Vec4> const& p, int first, int last)
{
    Vec4 sum;
    for (int i = first; i <= last; ++i)
        sum = Add(sum, p[size_t(i)]);
    return Scale(sum, 1.0f / float(last - first + 1));
}

} // namespace

// Seeds are low, slow local minima. The slowest grows first into a window around its own position,
// and windows that touch are then joined. The list therefore follows seed speed, not time.
void PivotConstraintDetector::DetectWindows(uint32_t animCrc, Skeleton const& skeleton, const char* boneName,
                                            Vec4 const& offset, std::vector<ConstraintInfo>& windows) const
{
    windows.clear();
    const void* clip = FindClip(animCrc);
    float const duration = clip ? TrackSetData(clip).GetDuration() : 0.0f;
    // The negated comparisons also turn away NaN, which would otherwise reach the sample count.
    if (!(duration > 0.0f) || !(mSamplePeriod > 0.0f) || boneName == nullptr)
        return;
    // At least one interval, so p[1] exists and step is finite. The step is adjusted so the last
    // sample falls on the clip's end: 0.51 s at 1/60 s gives 30.6, rounded to 31 intervals of
    // about 0.01645 s and 32 samples.
    int const n = std::max(1, int(std::floor(duration / mSamplePeriod + 0.5f)));
    float const step = duration / float(n);

    int bone = skeleton.FindBoneIndexByName(boneName);
    TQPair pointTransform;
    // A name that is no bone may be a secondary point, which is followed through its parent bone
    // with its fixed transform composed on top.
    bool const isPoint = bone < 0;
    if (isPoint) {
        int const secondary = skeleton.FindSecondaryBoneIndexByName(boneName);
        if (secondary < 0)
            return;
        bone = skeleton.GetSecondaryParents()[secondary];
        pointTransform = skeleton.GetSecondaryTransforms()[secondary];
    }

    ClipPoseSnapshot snapshot;
    snapshot.Bind(skeleton);
    std::vector<Vec4> p(size_t(n) + 1);
    for (int i = 0; i <= n; ++i) {
        snapshot.SampleClip(animCrc, float(i) * step, true);
        TQPair model;
        if (bone >= 0)
            snapshot.GetPose()->GetBoneModelSpace(bone, model);
        if (isPoint)
            model = Compose(model, pointTransform);
        Vec4 out;
        model.MultiplyVec(offset, out);
        out.w = 0.0f;
        p[size_t(i)] = out;
    }

    std::vector<float> s(size_t(n) + 1);
    s[0] = Length(Sub(p[1], p[0])) / step;
    s[size_t(n)] = Length(Sub(p[size_t(n)], p[size_t(n) - 1])) / step;
    for (int i = 1; i < n; ++i)
        s[size_t(i)] = Length(Sub(p[size_t(i) + 1], p[size_t(i) - 1])) / (2.0f * step);

    auto y = [&](int i) { return p[size_t(i)].y; };
    auto sp = [&](int i) { return s[size_t(i)]; };
    std::vector<int> seeds;
    for (int i = 0; i <= n; ++i) {
        if (!(y(i) < mHeightThreshold && sp(i) < mSpeedThreshold))
            continue;
        // One side is strict and the other is not, so a flat stretch gives one seed by height:
        // 0.03, 0.02, 0.02, 0.03 passes at the first 0.02. Either a height or a speed minimum is
        // enough.
        bool minimum;
        if (i == 0)
            minimum = y(1) >= y(0) || sp(1) >= sp(0);
        else if (i == n)
            minimum = y(n - 1) >= y(n) || sp(n - 1) >= sp(n);
        else
            minimum = (y(i - 1) > y(i) && y(i + 1) >= y(i)) || (sp(i - 1) > sp(i) && sp(i + 1) >= sp(i));
        if (minimum)
            seeds.push_back(i);
    }
    std::sort(seeds.begin(), seeds.end(), [&](int a, int b) { return sp(a) != sp(b) ? sp(a) < sp(b) : a < b; });

    std::vector<bool> taken(size_t(n) + 1, false);
    for (int k : seeds) {
        if (taken[size_t(k)])
            continue;
        // Growth measures from the seed and not from the neighbour, so slow drift cannot stretch a
        // window without end. It does not look at taken, which stops later seeds but lets windows
        // overlap.
        int b = k, e = k;
        while (b > 0 && Length(Sub(p[size_t(b) - 1], p[size_t(k)])) < mDistanceThreshold)
            --b;
        while (e < n && Length(Sub(p[size_t(e) + 1], p[size_t(k)])) < mDistanceThreshold)
            ++e;
        windows.push_back({float(b) * step, float(e) * step, MeanOf(p, b, e)});
        for (int i = b; i <= e; ++i)
            taken[size_t(i)] = true;
    }

    // Windows no more than one sample apart become one.
    for (size_t i = 0; i < windows.size(); ++i) {
        // Windows ending at sample 10 and starting at 11 are one step apart and join; a start at
        // 12 leaves two steps and stays separate. The 0.0001 absorbs rounding.
        for (size_t j = i + 1; j < windows.size();) {
            ConstraintInfo& a = windows[i];
            ConstraintInfo const& b = windows[j];
            float gap = 0.0f;
            if (b.begin > a.end)
                gap = b.begin - a.end;
            else if (b.end < a.begin)
                gap = a.begin - b.end;
            if (gap < step + 0.0001f) {
                a.begin = std::min(a.begin, b.begin);
                a.end = std::max(a.end, b.end);
                // Rounding turns the times back into sample indices, so the mean is taken anew
                // over the joined range instead of averaging two means of unequal weight.
                int const first = std::clamp(int(a.begin / step + 0.5f), 0, n);
                int const last = std::clamp(int(a.end / step + 0.5f), first, n);
                a.position = MeanOf(p, first, last);
                // j stays put, as the erase moves the next window into its place.
                windows.erase(windows.begin() + std::ptrdiff_t(j));
            } else {
                ++j;
            }
        }
    }
}

std::vector<std::string> PivotConstraintDetector::WriteConstraintXml(Block const& block, Skeleton const& skeleton,
                                                                     const char* boneName, const char* endEffectorName,
                                                                     Vec4 const& offset) const
{
    int const animCount = block.GetAnimCount();
    if (animCount <= 0 || boneName == nullptr)
        return {};
    // Windows are paired by list index across the animations, so unequal counts give up on the
    // whole block.
    std::vector<std::vector<ConstraintInfo>> perAnim(static_cast<size_t>(animCount));
    for (int a = 0; a < animCount; ++a) {
        DetectWindows(uint32_t(block.Def()->mAnimInfos[a].mAnimID), skeleton, boneName, offset, perAnim[size_t(a)]);
        if (perAnim[size_t(a)].size() != perAnim[0].size())
            return {};
    }
    TimewarpCurve const* curve = GetBlockCurve(block);
    TimewarpTable const table = curve ? curve->GetTable() : TimewarpTable();
    std::vector<std::string> clipNames(static_cast<size_t>(animCount));
    for (int a = 0; a < animCount; ++a) {
        const void* clip = FindClip(uint32_t(block.Def()->mAnimInfos[a].mAnimID));
        const char* name = clip ? TrackSetData(clip).GetName() : nullptr;
        clipNames[size_t(a)] = name ? name : "";
    }
    // Without a valid table, or for an animation past its dimension, both ends count as 0.
    auto curveTime = [&](int anim, bool last) {
        if (!table.IsValid() || anim >= table.dimension)
            return 0.0f;
        return table.At(last ? table.count - 1 : 0, anim);
    };

    std::vector<std::string> texts;
    for (size_t w = 0; w < perAnim[0].size(); ++w) {
        std::ostringstream s;
        s.setf(std::ios::fixed);
        s.precision(3);
        s << "\t<CONSTRAINT Type=\"Plant\" Bone=\"" << boneName << "\" BoneOffset=\"" << offset.x << ' ' << offset.y
          << ' ' << offset.z << '"';
        if (endEffectorName && strcasecmp(endEffectorName, boneName) != 0)
            s << " EndEffector=\"" << endEffectorName << '"';
        s << " PositionVotes=\"";
        for (int a = 0; a < animCount; ++a) {
            Vec4 const& v = perAnim[size_t(a)][w].position;
            s << (a ? " " : "") << v.x << ' ' << v.y << ' ' << v.z;
        }
        s << "\" >\n";
        for (bool end : {false, true}) {
            const char* which = end ? "WindowEnd" : "WindowBegin";
            auto timeOf = [&](int a) { return end ? perAnim[size_t(a)][w].end : perAnim[size_t(a)][w].begin; };
            // One animation more than 1 ms off the curve's first or last key is enough to write
            // explicit times for the whole event.
            bool differs = false;
            for (int a = 0; a < animCount && !differs; ++a)
                differs = std::fabs(timeOf(a) - curveTime(a, end)) > 0.001f;
            if (!differs) {
                s << "\t\t<EVENT Type=\"Constraint\" " << which << "=\"True\" " << (end ? "OnEnd" : "OnBegin")
                  << "=\"True\" />\n";
            } else if (animCount == 1) {
                // Times become frames at 30 per second: 0.5 s is written as 15.000.
                s << "\t\t<EVENT Type=\"Constraint\" " << which << "=\"True\" Timing=\"Fixed\" Frame=\""
                  << 30.0f * timeOf(0) << "\" AnimID=\"" << clipNames[0] << "\" />\n";
            } else {
                s << "\t\t<EVENT Type=\"Constraint\" " << which << "=\"True\" Timing=\"Variable\" >\n";
                for (int a = 0; a < animCount; ++a)
                    s << "\t\t\t<EVENTANIM AnimID=\"" << clipNames[size_t(a)] << "\" Frame=\"" << 30.0f * timeOf(a)
                      << "\" />\n";
                s << "\t</EVENT>\n";
            }
        }
        s << "\t</CONSTRAINT>\n";
        texts.push_back(s.str());
    }
    return texts;
}

std::vector<std::string> PivotConstraintDetector::DetectFootplants(Block const& block, Skeleton const& skeleton) const
{
    std::vector<std::string> all;
    for (FootPoint const& f : kFootPoints) {
        std::vector<std::string> texts = WriteConstraintXml(block, skeleton, f.bone, f.bone, Vec4(f.x, f.y, f.z));
        all.insert(all.end(), texts.begin(), texts.end());
    }
    return all;
}

std::vector<std::string> PivotConstraintDetector::DetectClipFootplants(uint32_t animCrc, Skeleton const& skeleton) const
{
    const void* clip = FindClip(animCrc);
    float const duration = clip ? TrackSetData(clip).GetDuration() : 0.0f;
    if (!(duration > 0.0f))
        return {};
    Block block("DT_RANIM_BLOCK");
    DefRAnimAnimInfo info{};
    info.mAnimID = int32_t(animCrc);
    info.mLengthOverride = -1.0f;
    info.mTranslationScale = 1.0f;
    block.SetAnimInfos(&info, 1);
    // The two keys make the curve span the clip, so a window that reaches either end is written as
    // OnBegin or OnEnd rather than as a frame.
    float const keys[2] = {0.0f, duration};
    block.SetTimewarpCurve(new TimewarpCurve(1, keys, 2, "DT_RANIM_TIMEWARP_CURVE"));
    return DetectFootplants(block, skeleton);
}

void PivotConstraintDetector::TraceConstraints(std::vector<std::string> const& texts, std::FILE* out)
{
    if (out == nullptr)
        return;
    for (std::string const& text : texts)
        std::fputs(text.c_str(), out);
    std::fflush(out);
}

} // namespace Morvek::Animation
