// VintraMath::CurveBase: a scalar function of time made of cubic Bézier
// segments between keys, as an animation editor draws them. Each key has a
// time, separate values on its left and right, and in- and out-handles whose
// rules (free, smooth, linear, stepped) may place them from the neighbouring
// keys. Before the first and after the last key the curve continues by
// constant, linear, cyclic, offset-cyclic or oscillating extrapolation.
//
// Handles are recomputed lazily: every edit sets a flag and the next
// Evaluate recomputes them, so evaluation changes the curve and one curve must
// not be evaluated from two threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace VintraMath {

class CurveBase {
public:
    enum Continuity : uint8_t { kContinuityNone = 0, kContinuityValue = 1, kContinuitySlope = 2 };
    enum Shape : uint8_t { kShapeFree = 0, kShapeSmooth = 1, kShapeLinear = 2, kShapeStepped = 3 };
    enum SlopeType : uint8_t { kSlopeAuto = 1, kSlopeKeep = 2 };
    enum Extrapolation : uint8_t { kConstant = 0, kLinear = 1, kCycle = 2, kCycleOffset = 3, kOscillate = 4 };

    // One key. Field order follows the stored "BezierTCurveSep" record's
    // meaning: in-handle, key and out-handle times, then values.
    struct Sep {
        float mTime0 = -1.0f;   // time of the in-handle
        float mTime = 0.0f;     // time of the key
        float mTime2 = 1.0f;    // time of the out-handle
        float mValue0 = 0.0f;   // value of the in-handle
        float mValue = 0.0f;    // value on the left: where the incoming segment ends
        float mValue11 = 0.0f;  // value on the right: where the outgoing segment starts
        float mValue2 = 0.0f;   // value of the out-handle
        uint8_t mContinuity = kContinuitySlope;
        uint8_t mLeftShape = kShapeLinear;
        uint8_t mRightShape = kShapeLinear;
        uint8_t mSlopeType = kSlopeKeep;
    };

    CurveBase() = default;
    ~CurveBase() { FreeKeys(); }

    void FreeKeys();  // releases the key array
    void Clear();     // removes all keys; the modes stay
    void SetWrapModes(uint8_t pre, uint8_t post);
    uint8_t PreExtrapolation() const { return mPreExtrap; }
    uint8_t PostExtrapolation() const { return mPostExtrap; }

    float TMin() const;  // first key's time; 3.4028235e38 without keys
    float TMax() const;  // last key's time; 1.1754944e-38 without keys
    int KeyCount() const { return int(mKeys.size()); }
    Sep const& Key(int i) const { return mKeys[std::size_t(i)]; }

    Sep* InsertKey(float t);       // the key at exactly t, made (splitting the curve there) when missing
    Sep* AddKey(Sep const& key);   // InsertKey(key.mTime), then every field copied
    void SetKeyValue(float t, float v, bool keepSlope, bool throughCurve);
    void SetKey(float t, float inValue, float leftValue, float rightValue, float outValue, float inTime,
                float outTime);  // nothing when no key is at exactly t
    void SetKeyFlags(float t, uint8_t continuity, uint8_t leftShape, uint8_t rightShape, uint8_t slopeType);
    void SetKeyTangents(float t, float dv, float dt, int which);  // which: 0 in, 1 out, 2 both

    float Evaluate(float t);  // recomputes the handles first when an edit asked for it

    // The parameter s in [0, 1] at which a segment's time polynomial
    // 3(1 − s)²s·x1 + 3(1 − s)s²·x2 + s³·x3 reaches x (times relative to the
    // segment start), by false position with at most 44 secant steps.
    static float SolveSegmentParameter(float x, float x1, float x2, float x3);

private:
    Sep* FindKey(float t);
    void RecomputeHandles();
    void RecomputeInHandle(std::size_t i);
    void RecomputeOutHandle(std::size_t i);
    void ConstrainHandleTimes(std::size_t i);
    float EvaluateSegment(float t) const;
    float LinearSlope(float rise, float run) const;

    float mReserved0 = 0.0f;
    uint8_t mPreExtrap = kLinear;
    uint8_t mPostExtrap = kLinear;
    uint8_t mFlags = kRecompute;
    uint32_t mReserved1 = 0;
    std::vector<Sep> mKeys;

    static constexpr uint8_t kRecompute = 1;
};

}  // namespace VintraMath
