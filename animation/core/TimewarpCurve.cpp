/*
 * Moves a playback position along a table of control points and converts between that position,
 * the values in a column and seconds. The weighted spans of a segment give a rate in rows per
 * second; an advance spends its time step at that rate, segment by segment, and hands back the
 * time it could not use. Looping turns that leftover into wraps, and the time queries sum the same
 * segment times. The curve object stores the table in its definition block and lends it out as a
 * plain view, which holds no state between calls.
 */
#include "animation/core/TimewarpCurve.h"

#include "JovTech/Core/LibJOV/defs/DefHandles.h"

#include <cmath>
#include <stdexcept>

namespace Morvek::Animation {

namespace {

int Truncate(float x) { return int(x); }  // toward zero; callers keep x within the table

bool OppositeSigns(float a, float b) { return (a > 0.0f && b < 0.0f) || (a < 0.0f && b > 0.0f); }

// Rounding can leave a sliver of time at an end of the curve; taken as zero, it does not make
// AdvanceLooping count a wrap.
float DropTinyRemainder(float remaining)
{
    return std::fabs(remaining) < TimewarpTable::kRemainderEpsilon ? 0.0f : remaining;
}

} // namespace

// --- the table ---------------------------------------------------------------

float TimewarpTable::Rate(TimewarpWeights const& weights, int segment) const
{
    // Adds weight / span over the columns. With weights 0.5 and 0.5 and spans of 1 and 2 seconds
    // the rate is 0.5 + 0.25 = 0.75 rows per second, so the segment takes about 1.33 seconds. The
    // weights are not normalised here: doubling them all doubles the rate.
    float rate = 0.0f;
    for (int i = 0; i < weights.count; ++i) {
        const float w = weights.weights ? weights.weights[i] : 0.0f;
        const int c = weights.columns ? weights.columns[i] : -1;
        if (w == 0.0f || c < 0 || c >= dimension)
            continue;
        const float span = At(segment + 1, c) - At(segment, c);
        if (span == 0.0f)
            return INFINITY;  // this animation does not move over the segment: crossed at once
        rate += w / span;
    }
    return rate;
}

float TimewarpTable::StepRate(TimewarpWeights const& weights, int segment) const
{
    // A step always moves the position the way it points: weights that give
    // no forward rate (none, opposing or falling columns) crawl instead.
    const float r = Rate(weights, segment);
    // The comparison is also false for a NaN rate, so that crawls too. At this floor a segment
    // takes 1000 seconds, and callers can divide by the result.
    return r > 0.0f ? r : kSlowestRate;
}

float TimewarpTable::SegmentTime(TimewarpWeights const& weights, int segment) const
{
    const float r = StepRate(weights, segment);
    return std::isinf(r) ? 0.0f : 1.0f / r;
}

// Needs at least two rows, which callers check first. The last row is given as the end of the last
// segment, so row segment + 1 exists: with five rows, position 4 becomes segment 3, fraction 1.
// The negated test also sends NaN to the start.
void TimewarpTable::SegmentOf(float position, int& segment, float& fraction) const
{
    if (!(position > 0.0f)) {
        segment = 0;
        fraction = 0.0f;
    } else if (position >= float(count - 1)) {
        segment = count - 2;
        fraction = 1.0f;
    } else {
        segment = Truncate(position);
        fraction = position - float(segment);
    }
}

float TimewarpTable::Evaluate(int column, float position) const
{
    if (!IsValid() || column < 0 || column >= dimension)
        return 0.0f;
    if (count == 1)
        return At(0, column);
    int k;
    float f;
    SegmentOf(position, k, f);
    return (1.0f - f) * At(k, column) + f * At(k + 1, column);
}

void TimewarpTable::FindSegment(int column, float value, int& segment, float& fraction) const
{
    segment = 0;
    fraction = 0.0f;
    if (!IsValid() || column < 0 || column >= dimension || count == 1)
        return;
    if (value <= At(0, column))
        return;
    if (value >= At(count - 1, column)) {
        segment = count - 2;
        fraction = 1.0f;
        return;
    }
    // The first rising segment that holds the value wins, so a column that falls in places still
    // gives one answer. Since lo <= value < hi, hi - lo is never zero, and flat segments are
    // passed over.
    for (int k = 0; k + 1 < count; ++k) {
        const float lo = At(k, column), hi = At(k + 1, column);
        if (lo <= value && value < hi) {
            segment = k;
            fraction = (value - lo) / (hi - lo);
            return;
        }
    }
}

float TimewarpTable::PositionOfValue(int column, float value) const
{
    int k;
    float f;
    FindSegment(column, value, k, f);
    return float(k) + f;
}

// Segment k spans rows k to k + 1. A forward step leaves it at row k + 1, a
// backward step at row k: the backward rule is the forward one mirrored.
TimewarpAdvance TimewarpTable::AdvanceInSegment(TimewarpWeights const& weights, float position, int segment,
                                                float step, int depth) const
{
    // Depth counts the segments already crossed in this advance. At the limit the unused step is
    // returned with the position reached, so the caller can carry on from there.
    if (depth + 1 > kMaxDepth || !IsValid() || count == 1 || segment < 0 || segment > count - 2)
        return {position, step};
    if (step == 0.0f)
        return {position, 0.0f};
    const float last = float(count - 1);
    const bool forward = step > 0.0f;
    const float r = StepRate(weights, segment);
    if (!std::isinf(r)) {
        const float g = position + r * step;
        // Landing exactly on the boundary is not inside: it takes the crossing path below, with
        // nothing or almost nothing left of the step.
        const bool inside = forward ? g < float(segment + 1) : g > float(segment);
        if (inside && g >= 0.0f && g <= last)
            return {g, 0.0f};
    }
    // The step reaches the boundary; the time that takes is distance / rate
    // (none for an infinite rate).
    const int next = forward ? segment + 1 : segment - 1;
    if (next < 0)
        return {0.0f, DropTinyRemainder(step - (0.0f - position) / r)};
    if (forward && next >= count - 1)
        return {last, DropTinyRemainder(step - (last - position) / r)};
    const float boundary = float(forward ? segment + 1 : segment);
    float rest = step - (boundary - position) / r;
    // Rounding can make the crossing cost slightly more than the step held. Without this the next
    // call would move in the opposite direction.
    if (OppositeSigns(rest, step))
        rest = 0.0f;
    return AdvanceInSegment(weights, boundary, next, rest, depth + 1);
}

TimewarpAdvance TimewarpTable::Advance(TimewarpWeights const& weights, float position, float step) const
{
    if (!IsValid() || count == 1)
        return {position, step};
    const float last = float(count - 1);
    // A position off the curve is brought onto it first.
    const float s = position < 0.0f ? 0.0f : (position > last ? last : position);
    int segment;
    if (s <= 0.0f)
        segment = 0;
    else if (s >= last)
        segment = count - 2;
    else {
        // A row belongs to two segments and the direction picks one: from position 2 a forward
        // step starts in segment 2, a backward step in segment 1.
        segment = Truncate(s);
        if (step < 0.0f && float(segment) == s)
            segment -= 1;  // going backwards from a row: the segment below it
    }
    return AdvanceInSegment(weights, s, segment, step, 0);
}

float TimewarpTable::AdvanceLooping(TimewarpWeights const& weights, float position, float step, bool loop,
                                    int& wraps) const
{
    wraps = 0;
    if (step == 0.0f || !IsValid() || std::fabs(float(count - 1)) < 0.0001f)
        return position;
    const float last = float(count - 1);
    const bool forward = step > 0.0f;
    float s = position;
    float dt = step;
    for (int pass = 0; pass < kMaxWraps * 4; ++pass) {
        // With three rows at one row per second, position 1.5 and a step of 2 reach row 2 with 1.5
        // seconds left; one wrap later the position is 1.5. A step that ends exactly on the last
        // row leaves nothing and does not wrap.
        const TimewarpAdvance a = Advance(weights, s, dt);
        if (a.remaining == 0.0f || !loop)
            return a.position;
        const bool atEnd = forward ? a.position >= last : a.position <= 0.0f;
        if (!atEnd) {
            // The pass stopped inside the curve (it crossed as many segments
            // as one advance may): go on from there without wrapping.
            s = a.position;
            dt = a.remaining;
            continue;
        }
        const bool fromStart = forward ? s <= 0.0f : s >= last;
        if (fromStart && a.remaining == dt)
            return a.position;  // a whole pass took no time: it never would
        if (wraps == kMaxWraps)
            return a.position;
        s = forward ? 0.0f : last;
        dt = a.remaining;
        ++wraps;
    }
    return s;
}

float TimewarpTable::TimeToEnd(TimewarpWeights const& weights, float position) const
{
    if (!IsValid() || count == 1)
        return 0.0f;
    int k;
    float f;
    SegmentOf(position, k, f);
    // Only the untravelled part of the current segment counts. With segments of 2 and 1 seconds,
    // position 0.5 gives 1 + 1 = 2 seconds here and 1 second in TimeFromStart.
    float t = (1.0f - f) * SegmentTime(weights, k);
    for (int j = k + 1; j <= count - 2; ++j)
        t += SegmentTime(weights, j);
    return t;
}

float TimewarpTable::TimeFromStart(TimewarpWeights const& weights, float position) const
{
    if (!IsValid() || count == 1)
        return 0.0f;
    int k;
    float f;
    SegmentOf(position, k, f);
    float t = f * SegmentTime(weights, k);
    for (int j = 0; j < k; ++j)
        t += SegmentTime(weights, j);
    return t;
}

// --- the curve object --------------------------------------------------------

TimewarpCurve::TimewarpCurve(int dimension, const float* points, int count, const char* typeName)
    : DefinitionWrapper(typeName)
{
    if (!SetControlPoints(points, count, dimension))
        throw std::invalid_argument("TimewarpCurve: a table needs points, a count and a dimension of at least 1");
}

bool TimewarpCurve::SetControlPoints(const float* points, int count, int dimension)
{
    // Checked before the block is touched, so rejected arguments leave the old table as it was.
    if (points == nullptr || count < 1 || dimension < 1 || Block() == nullptr)
        return false;
    Def::FieldHandle bases = Def::BlockHandle{mDefType, mDefBlock}.find("mTimewarpBase");
    if (bases.IsEmpty())
        return false;
    // GetTable reads entry 0, so the old base has to go before the new one is added.
    if (bases.mCount == 1)
        bases.remove(0, true);
    if (bases.add().IsEmpty() || Block()->mTimewarpBaseCount == 0)
        return false;
    Def::DefBlockArrayItem const& item = Block()->mTimewarpBase[Block()->mTimewarpBaseCount - 1];
    auto* base = static_cast<DefRAnimTimewarpBase*>(item.mBlock);
    Def::BlockHandle{item.mType, item.mBlock}.find("mCtrlPts").setArray(points, count * dimension);
    base->mNumCtrlPts = count;
    base->mDimension = dimension;
    return base->mCtrlPtsCount == uint32_t(count * dimension);
}

// The view points into the block's own storage and copies nothing. Fetch it again after
// SetControlPoints, which removes the base it pointed to.
TimewarpTable TimewarpCurve::GetTable() const
{
    TimewarpTable table;
    const DefRAnimTimewarpCurve* block = Block();
    if (block == nullptr || block->mTimewarpBaseCount == 0 || block->mTimewarpBase == nullptr)
        return table;
    const auto* base = static_cast<const DefRAnimTimewarpBase*>(block->mTimewarpBase[0].mBlock);
    // The product is taken in 64 bits, so large counts cannot wrap round and pass the check.
    if (base == nullptr || base->mNumCtrlPts < 1 || base->mDimension < 1 ||
        uint64_t(base->mNumCtrlPts) * uint64_t(base->mDimension) > base->mCtrlPtsCount)
        return table;  // a table whose counts overrun its points is not read
    table.points = base->mCtrlPts;
    table.count = base->mNumCtrlPts;
    table.dimension = base->mDimension;
    return table;
}

} // namespace Morvek::Animation
