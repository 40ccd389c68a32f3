/*
 * Evaluates a curve through keys held in ascending time, where each segment is a cubic Bézier in
 * both time and value. A key has an arriving value (mValue), a leaving value (mValue11) and a
 * handle on each side (mTime0 with mValue0, mTime2 with mValue2). Edits set kRecompute, and
 * Evaluate rebuilds the handles when it finds the flag set on a curve of two or more keys. It then
 * maps an outside time through the extrapolation mode, solves the time cubic for the segment's
 * parameter and puts that parameter into the value cubic.
 */
#include "JovTech/Core/LibJOV/math/Curve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "JovTech/Core/LibJOV/math/VectorConstants.h"

namespace VintraMath {

namespace {

constexpr float kSolveTolerance = 1.1920929e-7f;
constexpr int kMaxSecantSteps = 44;
constexpr float kThird = 1.0f / 3.0f;
constexpr float kTwoThirds = 2.0f / 3.0f;

float Bezier(float s, float p0, float p1, float p2, float p3) {
    float const u = 1.0f - s;
    return u * u * u * p0 + 3.0f * u * u * s * p1 + 3.0f * u * s * s * p2 + s * s * s * p3;
}

float Lerp(float a, float b, float s) { return a + (b - a) * s; }

// t brought into [tmin, tmax] by whole periods, and how many periods that
// took. Far-off or infinite times give up after a few rounds and clamp, so
// the loop always ends.
float Wrap(float t, float tmin, float tmax, double& cycles) {
    // Needs tmax above tmin, or the division by the period fails. Over 0 to 10, t = 23 takes
    // ceil(13 / 10) = 2 periods and becomes 3 with cycles = 2.
    double const lo = tmin, hi = tmax, period = hi - lo;
    double x = t, k = 0.0;
    if (!std::isfinite(x)) {
        cycles = 0.0;
        return tmin;
    }
    for (int round = 0; round < 8 && !(lo <= x && x <= hi); ++round) {
        while (x < lo) {
            double const n = std::ceil((lo - x) / period);
            x += n * period;
            k += n;
        }
        if (x > hi) {
            double const n = std::ceil((x - hi) / period);
            x -= n * period;
            k -= n;
        }
    }
    x = std::clamp(x, lo, hi);
    // A time on a cycle boundary must come out as the far end of the cycle it finishes, because
    // Evaluate compares the result with both ends. Over 0 to 10, t = 20 is 10 after one cycle, not
    // 0 after two.
    if (x == lo && t > tmax) x = hi;
    if (x == hi && t < tmin) x = lo;
    cycles = std::trunc(std::fabs(k));
    return float(x);
}

// The count stays a double because a distant time can give more cycles than an int holds.
bool IsOdd(double cycles) { return std::fmod(cycles, 2.0) == 1.0; }

}  // namespace

// Swapping with an empty vector releases the storage, which Clear keeps for reuse.
void CurveBase::FreeKeys() { std::vector<Sep>().swap(mKeys); }

void CurveBase::Clear() {
    mKeys.clear();
    mFlags |= kRecompute;
    mReserved0 = 0.0f;
    mReserved1 = 0;
}

void CurveBase::SetWrapModes(uint8_t pre, uint8_t post) {
    mPreExtrap = pre;
    mPostExtrap = post;
}

float CurveBase::TMin() const { return mKeys.empty() ? kLargest : mKeys.front().mTime; }
float CurveBase::TMax() const { return mKeys.empty() ? kSmallestNormal : mKeys.back().mTime; }

// The match is exact, so callers must pass the very float the key was made with. The pointer is
// good only until the next insertion or removal.
CurveBase::Sep* CurveBase::FindKey(float t) {
    for (Sep& k : mKeys)
        if (k.mTime == t) return &k;
    return nullptr;
}

CurveBase::Sep* CurveBase::InsertKey(float t) {
    // Returning the existing key unchanged is what keeps two keys from sharing a time.
    if (Sep* existing = FindKey(t)) return existing;
    mFlags |= kRecompute;
    auto const pos = std::find_if(mKeys.begin(), mKeys.end(), [t](Sep const& k) { return k.mTime > t; });
    size_t const i = size_t(pos - mKeys.begin());
    Sep fresh;
    fresh.mTime0 = t - 1.0f;
    fresh.mTime = t;
    fresh.mTime2 = t + 1.0f;
    mKeys.insert(pos, fresh);
    // References are taken only after the insertion, which may move the keys to new storage.
    Sep& k = mKeys[i];
    Sep* const p = i > 0 ? &mKeys[i - 1] : nullptr;
    Sep* const n = i + 1 < mKeys.size() ? &mKeys[i + 1] : nullptr;

    if (p && n) {
        // Split the segment p → n at t so that the curve keeps its shape.
        float const s = SolveSegmentParameter(t - p->mTime, p->mTime2 - p->mTime, n->mTime0 - p->mTime,
                                              n->mTime - p->mTime);
        // De Casteljau's construction: repeated interpolation at s gives the handles of both
        // halves, and the last step gives the point itself. With times 0, 1, 2, 3 and s = 0.5, p's
        // handle moves to 0.5, the new key's handles land at 1 and 2, and n's handle moves to 2.5.
        float const t01 = Lerp(p->mTime, p->mTime2, s), v01 = Lerp(p->mValue11, p->mValue2, s);
        float const t12 = Lerp(p->mTime2, n->mTime0, s), v12 = Lerp(p->mValue2, n->mValue0, s);
        float const t23 = Lerp(n->mTime0, n->mTime, s), v23 = Lerp(n->mValue0, n->mValue, s);
        float const t012 = Lerp(t01, t12, s), v012 = Lerp(v01, v12, s);
        float const t123 = Lerp(t12, t23, s), v123 = Lerp(v12, v23, s);
        float const v0123 = Lerp(v012, v123, s);
        p->mTime2 = t01;
        p->mValue2 = v01;
        n->mTime0 = t23;
        n->mValue0 = v23;
        k.mTime0 = t012;
        k.mValue0 = v012;
        k.mTime2 = t123;
        k.mValue2 = v123;
        k.mValue = k.mValue11 = v0123;
    } else if (p) {
        // A key past the end continues flat from the last one, with handles at the thirds: between
        // 0 and 3 they sit at 1 and 2.
        k.mTime0 = p->mTime * kThird + t * kTwoThirds;
        p->mTime2 = p->mTime * kTwoThirds + t * kThird;
        p->mValue2 = p->mValue11;
        k.mValue0 = k.mValue = k.mValue11 = k.mValue2 = p->mValue11;
    } else if (n) {
        // The mirrored case before the first key, flat at the value with which that key is
        // reached.
        k.mTime2 = n->mTime * kThird + t * kTwoThirds;
        n->mTime0 = n->mTime * kTwoThirds + t * kThird;
        n->mValue0 = n->mValue;
        k.mValue0 = k.mValue = k.mValue11 = k.mValue2 = n->mValue;
    }
    ConstrainHandleTimes(i);
    return &k;
}

// Keeps each segment's time monotonic in its parameter around key i.
void CurveBase::ConstrainHandleTimes(size_t i) {
    Sep& k = mKeys[i];
    k.mTime0 = std::min(k.mTime0, k.mTime);
    k.mTime2 = std::max(k.mTime2, k.mTime);
    if (i > 0) {
        Sep& p = mKeys[i - 1];
        // With the segment scaled to 0..1, an in-handle below −1/3 would make time run backwards
        // whatever the other handle did.
        k.mTime0 = std::max(k.mTime0, p.mTime - (k.mTime - p.mTime) * kThird);
        float const a = p.mTime, b = k.mTime0, c = k.mTime;
        // Where e reaches 0, only one position of p's out-handle keeps time from reversing. On a
        // segment from 0 to 1, b = 2/3 allows 0 to 4/3, while b = −1/3 forces exactly 1/3.
        // Clamping e at 0 protects the square root from rounding.
        float const e = std::max(0.0f, 4.0f * a * b - 3.0f * b * b - 4.0f * a * c + 2.0f * b * c + c * c);
        float const lo = a < b ? a : (b + c - std::sqrt(e)) * 0.5f;
        float const hi = (b + c + std::sqrt(e)) * 0.5f;
        p.mTime2 = std::min(std::max(p.mTime2, lo), hi);
    }
    if (i + 1 < mKeys.size()) {
        Sep& n = mKeys[i + 1];
        k.mTime2 = std::min(k.mTime2, n.mTime + (n.mTime - k.mTime) * kThird);
        float const a = k.mTime, b = k.mTime2, c = n.mTime;
        // The same limit seen from the other end: on 0 to 1, b = 1/3 lets n's in-handle lie from
        // −1/3 to 1, and b = 4/3 forces 2/3.
        float const e = std::max(0.0f, (a - b) * (3.0f * b + a - 4.0f * c));
        float const lo = (a + b - std::sqrt(e)) * 0.5f;
        float const hi = b < c ? c : (a + b + std::sqrt(e)) * 0.5f;
        n.mTime0 = std::min(std::max(n.mTime0, lo), hi);
    }
}

CurveBase::Sep* CurveBase::AddKey(Sep const& key) {
    // InsertKey fits the neighbours' handles to the new time first; the caller's fields then
    // replace what it worked out for this key, or those of a key already there.
    Sep* const k = InsertKey(key.mTime);
    *k = key;
    return k;
}

void CurveBase::SetKeyValue(float t, float v, bool keepSlope, bool throughCurve) {
    if (Sep* existing = FindKey(t)) {
        // With throughCurve, v is the value to reach; without it, v is an amount to add. Where
        // Evaluate gives 3, v = 5 leads to 5 or to 8. Evaluate may rebuild handles but inserts
        // nothing, so the pointer stays valid.
        float const delta = throughCurve ? v - Evaluate(t) : v;
        existing->mValue0 += delta;
        existing->mValue += delta;
        existing->mValue11 += delta;
        existing->mValue2 += delta;
    } else {
        bool const hadKeys = !mKeys.empty();
        Sep* const k = InsertKey(t);
        size_t const i = size_t(k - mKeys.data());
        // The new key takes its shapes from the key before it, using that key's right shape on
        // both sides, and from the key after it only when it comes first.
        if (i > 0) {
            Sep const& p = mKeys[i - 1];
            k->mContinuity = p.mContinuity;
            k->mLeftShape = k->mRightShape = p.mRightShape;
        } else if (i + 1 < mKeys.size()) {
            Sep const& n = mKeys[i + 1];
            k->mContinuity = n.mContinuity;
            k->mLeftShape = n.mLeftShape;
            k->mRightShape = n.mRightShape;
        } else if (!hadKeys) {
            k->mContinuity = k->mLeftShape = k->mRightShape = 2;
        }
        k->mSlopeType = keepSlope ? kSlopeKeep : kSlopeAuto;
        // Moving both handles by the same amount keeps the slopes that the insertion produced.
        float const delta = v - k->mValue;
        k->mValue0 += delta;
        k->mValue2 += delta;
        k->mValue = k->mValue11 = v;
    }
    mFlags |= kRecompute;
}

void CurveBase::SetKey(float t, float inValue, float leftValue, float rightValue, float outValue, float inTime,
                       float outTime) {
    mFlags |= kRecompute;
    // A time without a key changes no key. The two handle times are absolute, unlike the offsets
    // given to SetKeyTangents.
    Sep* const k = FindKey(t);
    if (!k) return;
    k->mValue0 = inValue;
    k->mValue = leftValue;
    k->mValue11 = rightValue;
    k->mValue2 = outValue;
    k->mTime0 = inTime;
    k->mTime2 = outTime;
}

void CurveBase::SetKeyFlags(float t, uint8_t continuity, uint8_t leftShape, uint8_t rightShape,
                            uint8_t slopeType) {
    mFlags |= kRecompute;
    Sep* const k = FindKey(t);
    if (!k) return;
    k->mContinuity = continuity;
    k->mLeftShape = leftShape;
    k->mRightShape = rightShape;
    k->mSlopeType = slopeType;
}

void CurveBase::SetKeyTangents(float t, float dv, float dt, int which) {
    mFlags |= kRecompute;
    Sep* const k = FindKey(t);
    if (!k) return;
    // 0 sets the in-handle, 1 the out-handle and 2 both. The in-handle is placed backwards, so dt
    // = 1 and dv = 2 put the handles on one line of slope 2. The free shape keeps
    // RecomputeInHandle and RecomputeOutHandle from replacing them.
    if (which == 0 || which == 2) {
        k->mLeftShape = kShapeFree;
        k->mTime0 = t - dt;
        k->mValue0 = k->mValue - dv;
    }
    if (which == 1 || which == 2) {
        k->mRightShape = kShapeFree;
        k->mTime2 = t + dt;
        k->mValue2 = k->mValue11 + dv;
    }
    k->mSlopeType = kSlopeAuto;
}

void CurveBase::RecomputeHandles() {
    size_t const count = mKeys.size();
    for (size_t i = 0; i < count; ++i) {
        Sep& k = mKeys[i];
        // Such a key may jump, so its arriving and leaving values stay separate.
        if (k.mContinuity == kContinuityNone) continue;
        bool const collinear = k.mContinuity == kContinuitySlope && k.mSlopeType == kSlopeKeep &&
                               k.mLeftShape < kShapeLinear && k.mRightShape < kShapeLinear && i > 0 &&
                               i + 1 < count;
        if (collinear) {
            // The average of the two handle slopes: 1 coming in and 3 going out turn both handles
            // to slope 2.
            float const e = ((k.mValue - k.mValue0) / (k.mTime - k.mTime0) +
                             (k.mValue2 - k.mValue11) / (k.mTime2 - k.mTime)) *
                            0.5f;
            k.mValue0 = k.mValue - (k.mTime - k.mTime0) * e;
            k.mValue2 = k.mValue11 + (k.mTime2 - k.mTime) * e;
        } else {
            // The leaving value wins, and the in-handle moves along to keep its slope: mValue0 =
            // 1, mValue = 2 and mValue11 = 5 become 4, 5 and 5.
            k.mValue0 += k.mValue11 - k.mValue;
            k.mValue = k.mValue11;
        }
    }
    // A separate pass, because the handles are built from the neighbours' values, which the first
    // pass must have joined already.
    for (size_t i = 0; i < count; ++i) {
        RecomputeInHandle(i);
        RecomputeOutHandle(i);
    }
}

void CurveBase::RecomputeInHandle(size_t i) {
    if (i == 0) return;
    Sep& k = mKeys[i];
    Sep const& p = mKeys[i - 1];
    Sep const* const n = i + 1 < mKeys.size() ? &mKeys[i + 1] : nullptr;
    float const T = k.mTime, Tp = p.mTime;
    switch (k.mLeftShape) {
    case kShapeSmooth:
        if (k.mSlopeType == kSlopeAuto) {
            k.mTime0 = Tp + (T - Tp) * kTwoThirds;
            // Without a neighbour slope, the else branch adds a third of the rise to p's
            // out-handle value. That cancels the cubic term and makes the segment a parabola.
            if (n && k.mContinuity == kContinuitySlope)  // slope of the line through the neighbours
                k.mValue0 = k.mValue - (n->mValue - p.mValue11) / (n->mTime - Tp) * (T - k.mTime0);
            else
                k.mValue0 = p.mValue2 + (k.mValue - p.mValue11) * kThird;
        } else if (k.mSlopeType == kSlopeKeep && k.mTime0 != T) {
            // Moves the handle to one third of the segment along its own slope. Between times 0
            // and 3, a handle 3 before the key and 6 below it ends up 1 before and 2 below.
            float const t0 = T + (Tp - T) * kThird;
            k.mValue0 = k.mValue + (k.mValue0 - k.mValue) * (t0 - T) / (k.mTime0 - T);
            k.mTime0 = t0;
        }
        break;
    case kShapeLinear:
        k.mTime0 = Tp + (T - Tp) * kTwoThirds;
        // Handles at the thirds in both time and value make the segment an exact straight line.
        k.mValue0 = p.mValue11 + (k.mValue - p.mValue11) * kTwoThirds;
        break;
    case kShapeStepped:
        k.mTime0 = Tp + (T - Tp) * kTwoThirds;
        k.mValue0 = p.mValue11;
        // The arriving value takes the previous key's level, so the jump comes at the key's own
        // time, where mValue11 applies.
        k.mValue = p.mValue11;
        break;
    default:
        break;
    }
}

void CurveBase::RecomputeOutHandle(size_t i) {
    if (i + 1 >= mKeys.size()) return;
    Sep& k = mKeys[i];
    Sep const& n = mKeys[i + 1];
    Sep const* const p = i > 0 ? &mKeys[i - 1] : nullptr;
    float const T = k.mTime, Tn = n.mTime;
    switch (k.mRightShape) {
    case kShapeSmooth:
        if (k.mSlopeType == kSlopeAuto) {
            k.mTime2 = T + (Tn - T) * kThird;
            if (p && k.mContinuity == kContinuitySlope) {
                k.mValue2 = k.mValue11 + (n.mValue - p->mValue11) / (Tn - p->mTime) * (k.mTime2 - T);
            } else {
                // The two handles can depend on each other: this provisional value lets the next
                // key's in-handle be computed, and the final one is then derived from it. For
                // values 0 and 3, an in-handle at 3 gives 3 − 1 = 2, a parabola that arrives flat.
                k.mValue2 = k.mValue11 + (n.mValue - k.mValue11) * kThird;
                RecomputeInHandle(i + 1);
                k.mValue2 = n.mValue0 - (n.mValue - k.mValue11) * kThird;
            }
        } else if (k.mTime2 != T) {
            float const t2 = T + (Tn - T) * kThird;
            k.mValue2 = k.mValue11 + (k.mValue2 - k.mValue11) * (t2 - T) / (k.mTime2 - T);
            k.mTime2 = t2;
        }
        break;
    case kShapeLinear:
        // A stepped next key replaces its arriving value, so that must happen before the line is
        // aimed at it.
        if (n.mLeftShape == kShapeStepped) RecomputeInHandle(i + 1);
        k.mTime2 = T + (Tn - T) * kThird;
        k.mValue2 = k.mValue11 + (n.mValue - k.mValue11) * kThird;
        break;
    case kShapeStepped:
        k.mTime2 = T + (Tn - T) * kThird;
        k.mValue2 = k.mValue11;
        break;
    default:
        break;
    }
}

// Times are relative to the segment's start: x1 and x2 are the handles and x3 the length. The time
// cubic must not turn back, or several parameters could match x.
float CurveBase::SolveSegmentParameter(float x, float x1, float x2, float x3) {
    if (x <= 0.0f) return 0.0f;
    if (x >= x3) return 1.0f;
    auto const residual = [=](float s) {
        float const u = 1.0f - s;
        return 3.0f * u * u * s * x1 + 3.0f * u * s * s * x2 + s * s * s * x3 - x;
    };
    // The residual is −x at 0 and x3 − x at 1, and the line between them crosses zero at x / x3.
    float s = x / x3;  // false position on the whole bracket
    float r = residual(s);
    if (r == 0.0f) return s;
    float sk, rk;  // the kept end of the bracket
    if (r < 0.0f) {
        sk = 1.0f;
        rk = x3 - x;
    } else {
        sk = 0.0f;
        // The end at 0 has now been kept while the end at 1 was replaced, so its residual −x is
        // scaled down by the rule used in the loop.
        rk = -x * (x3 - x) / (x3 - x + r);
    }
    if (std::fabs(s - sk) > kSolveTolerance) {
        for (int step = 0; step < kMaxSecantSteps; ++step) {
            float const sn = s - (s - sk) * r / (r - rk);
            float const rn = residual(sn);
            // Equal signs mean that the kept end still brackets the root. Scaling its residual, by
            // 0.8 when r = 0.4 and rn = 0.1, draws the next step towards it; otherwise that end
            // could linger and slow convergence.
            if (r * rn > 0.0f) {
                rk = rk * r / (r + rn);  // the kept end lingers: weaken it
            } else if (r * rn < 0.0f) {
                // The root now lies between s and sn, so the previous point becomes the kept end.
                sk = s;
                rk = r;
            }
            if (rn == 0.0f) return sn;
            s = sn;
            r = rn;
            if (std::fabs(sn - sk) <= kSolveTolerance) break;
        }
    }
    return std::fabs(r) < std::fabs(rk) ? s : sk;
}

float CurveBase::EvaluateSegment(float t) const {
    // The last key at or before t; the caller keeps t inside the key range.
    size_t i = 0;
    while (i + 1 < mKeys.size() && mKeys[i + 1].mTime <= t) ++i;
    Sep const& k = mKeys[i];
    // On a key the leaving value counts, so a jump takes effect at the key's own time.
    if (t == k.mTime || i + 1 >= mKeys.size()) return k.mValue11;
    Sep const& n = mKeys[i + 1];
    float const s = SolveSegmentParameter(t - k.mTime, k.mTime2 - k.mTime, n.mTime0 - k.mTime, n.mTime - k.mTime);
    return Bezier(s, k.mValue11, k.mValue2, n.mValue0, n.mValue);
}

// Slope of a handle for linear extrapolation. A handle of zero (or
// vanishing) time length has no slope: the curve then continues flat
// instead of producing infinities.
float CurveBase::LinearSlope(float rise, float run) const {
    float const slope = rise / run;
    return std::isfinite(slope) ? slope : 0.0f;
}

float CurveBase::Evaluate(float t) {
    if (mKeys.empty()) return 0.0f;
    if (mKeys.size() == 1) return mKeys.front().mValue11;
    if (std::isnan(t)) return t;
    // Empty and single-key curves return before this point and leave the flag set until a second
    // key exists.
    if (mFlags & kRecompute) {
        RecomputeHandles();
        mFlags &= uint8_t(~kRecompute);
    }
    Sep const& f = mKeys.front();
    Sep const& l = mKeys.back();
    float const tmin = f.mTime, tmax = l.mTime;
    float offset = 0.0f;
    // The end keys' own times count as outside, so the extrapolation mode decides their values
    // too.
    if (t <= tmin || t >= tmax) {
        bool const before = t <= tmin;
        uint8_t const mode = before ? mPreExtrap : mPostExtrap;
        if (mode == kConstant) return before ? f.mValue : l.mValue11;
        if (mode == kLinear) {
            // Uses the out-handle because the first key's in-handle is not rebuilt from any
            // neighbour. With value 1 at time 0 and a handle at (1, 3), t = −2 gives 1 − 2·2 = −3.
            if (before) return f.mValue - (f.mTime - t) * LinearSlope(f.mValue2 - f.mValue11, f.mTime2 - f.mTime);
            return l.mValue11 + (t - l.mTime) * LinearSlope(l.mValue - l.mValue0, l.mTime - l.mTime0);
        }
        double cycles = 0.0;
        float const wrapped = Wrap(t, tmin, tmax, cycles);
        t = wrapped;
        if (mode == kCycle) {
            // On a seam the value comes from the opposite end: over 0 to 10, t = 20 wraps to 10
            // and returns the first key's value, as the start of a new cycle.
            if (before && wrapped == tmin) return l.mValue11;
            if (!before && wrapped == tmax) return f.mValue11;
        } else if (mode == kCycleOffset) {
            // A curve rising from 0 to 5 over 0 to 10 gains 10 at t = 23, two cycles on; before
            // the range the sign is reversed.
            float const perCycle = before ? f.mValue - l.mValue11 : l.mValue11 - f.mValue;
            offset = float(cycles) * perCycle;
        } else if (mode == kOscillate) {
            // Over 0 to 10, t = 13 wraps to 3 after one cycle and is read at 7; t = 23 stays at 3.
            if (IsOdd(cycles)) t = tmin + tmax - wrapped;  // time runs backwards in odd cycles
        }
    }
    return EvaluateSegment(t) + offset;
}

}  // namespace VintraMath
