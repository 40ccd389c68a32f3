#pragma once
// A block's timewarp curve: the runtime object of its definition, which maps
// the block's time onto its animations' time. The curve is a table of control
// points, one row per synchronisation point and one column per animation; a
// block plays by moving one position (row index plus fraction) along it, and
// each animation's own time is read off its column at that position.

#include "JovTech/Core/LibJOV/defs/DefWrapper.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cstdint>

namespace Morvek::Animation {

// The blend weights the curve advances under: count columns, each with its
// weight. Either array may be null when the count is 0.
struct TimewarpWeights {
    const int32_t* columns = nullptr;
    const float* weights = nullptr;
    int count = 0;
};

// Where an advance ended and how much of the step it did not use.
struct TimewarpAdvance {
    float position;
    float remaining;
};

// The arithmetic of a control-point table (rows × dimension floats, row
// major). Everything the curve does is done here, so the root-motion task,
// which carries only the table, shares it.
struct TimewarpTable {
    static constexpr int kMaxDepth = 9;      // segments one advance crosses
    static constexpr int kMaxWraps = 1024;   // wraps one looping advance counts
    static constexpr float kSlowestRate = 0.001f;  // rows per second when the weights give none
    static constexpr float kRemainderEpsilon = 0.0001f;

    const float* points = nullptr;
    int count = 0;       // rows, at least 1 for a usable table
    int dimension = 0;   // columns

    bool IsValid() const { return points != nullptr && count >= 1 && dimension >= 1; }
    float At(int row, int column) const { return points[row * dimension + column]; }

    // Rows per second in segment k (row k to k + 1) under the weights. A
    // weighted column that does not change over the segment makes it
    // infinite: the segment is crossed in no time.
    float Rate(TimewarpWeights const& weights, int segment) const;
    float Evaluate(int column, float position) const;     // clamped to the first and last row
    void FindSegment(int column, float value, int& segment, float& fraction) const;  // first segment reaching the value
    float PositionOfValue(int column, float value) const;
    TimewarpAdvance AdvanceInSegment(TimewarpWeights const& weights, float position, int segment, float step,
                                     int depth) const;
    TimewarpAdvance Advance(TimewarpWeights const& weights, float position, float step) const;
    // The new position; wraps counts the times the position started again.
    float AdvanceLooping(TimewarpWeights const& weights, float position, float step, bool loop, int& wraps) const;
    float TimeToEnd(TimewarpWeights const& weights, float position) const;
    float TimeFromStart(TimewarpWeights const& weights, float position) const;

private:
    void SegmentOf(float position, int& segment, float& fraction) const;
    float SegmentTime(TimewarpWeights const& weights, int segment) const;  // seconds to cross the segment
    float StepRate(TimewarpWeights const& weights, int segment) const;     // the rate an advance moves at
};

class TimewarpCurve : public Def::DefinitionWrapper<DefRAnimTimewarpCurve, TimewarpCurve> {
public:
    using DefinitionWrapper::DefinitionWrapper;
    // A new block of the named type holding a copy of the table. Throws
    // std::invalid_argument when the table cannot be stored.
    TimewarpCurve(int dimension, const float* points, int count, const char* typeName);

    // Replaces the table with a copy of count × dimension floats. False, the
    // old table kept, for a null table or a count or dimension below 1.
    bool SetControlPoints(const float* points, int count, int dimension);
    TimewarpTable GetTable() const;   // an empty table when the block holds none

    float Evaluate(int column, float position) const { return GetTable().Evaluate(column, position); }
    void FindSegment(int column, float value, int& segment, float& fraction) const
    {
        GetTable().FindSegment(column, value, segment, fraction);
    }
    float PositionOfValue(int column, float value) const { return GetTable().PositionOfValue(column, value); }
    TimewarpAdvance AdvanceInSegment(TimewarpWeights const& w, float position, int segment, float step, int depth) const
    {
        return GetTable().AdvanceInSegment(w, position, segment, step, depth);
    }
    TimewarpAdvance Advance(TimewarpWeights const& w, float position, float step) const
    {
        return GetTable().Advance(w, position, step);
    }
    float AdvanceLooping(TimewarpWeights const& w, float position, float step, bool loop, int& wraps) const
    {
        return GetTable().AdvanceLooping(w, position, step, loop, wraps);
    }
    float TimeToEnd(TimewarpWeights const& w, float position) const { return GetTable().TimeToEnd(w, position); }
    float TimeFromStart(TimewarpWeights const& w, float position) const { return GetTable().TimeFromStart(w, position); }
    // The names the playback nodes use for the same times.
    float GetRemainingTime(TimewarpWeights const& w, float position) const { return TimeToEnd(w, position); }
    float GetTimeRemaining(TimewarpWeights const& w, float position) const { return TimeToEnd(w, position); }
    float GetTimeFromStart(TimewarpWeights const& w, float position) const { return TimeFromStart(w, position); }
};

} // namespace Morvek::Animation
