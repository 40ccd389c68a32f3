// A float-to-float map through at most five keys joined by straight lines,
// held flat beyond the first and the last key. No allocation.
#pragma once

namespace Morvek {

class PiecewiseLinearCurve {
public:
    static constexpr int kMaxKeys = 5;
    struct Key {
        float x = 0.0f, y = 0.0f;
    };

    ~PiecewiseLinearCurve() {}

    void Clear();                        // every key zeroed, no keys in use
    void AddKey(float x, float y);       // nothing when full; see the note below the class
    float Evaluate(float x) const;       // -1 without keys, for a NaN and when the keys are out of order

    Key keys[kMaxKeys];
    int count = 0;
};

// A key strictly between two neighbours goes between them; any other key is
// appended, so callers add keys in ascending x (one out of order breaks the
// order Evaluate relies on, and Evaluate then answers -1 where no segment
// holds x).
inline void PiecewiseLinearCurve::Clear()
{
    for (Key& key : keys)
        key = Key();
    count = 0;
}

inline void PiecewiseLinearCurve::AddKey(float x, float y)
{
    const int n = count;
    if (n >= kMaxKeys)
        return;
    for (int i = 0; i + 1 < n; ++i)
        if (keys[i].x < x && x < keys[i + 1].x) {
            for (int j = n; j > i + 1; --j)
                keys[j] = keys[j - 1];
            keys[i + 1] = {x, y};
            count = n + 1;
            return;
        }
    keys[n] = {x, y};
    count = n + 1;
}

inline float PiecewiseLinearCurve::Evaluate(float x) const
{
    const int n = count;
    if (n <= 0)
        return -1.0f;
    if (x <= keys[0].x)
        return keys[0].y;
    if (x >= keys[n - 1].x)
        return keys[n - 1].y;
    for (int i = 0; i + 1 < n; ++i)
        if (keys[i].x < x && x <= keys[i + 1].x)
            return keys[i].y + (keys[i + 1].y - keys[i].y) * (x - keys[i].x) / (keys[i + 1].x - keys[i].x);
    return -1.0f;
}

} // namespace Morvek
