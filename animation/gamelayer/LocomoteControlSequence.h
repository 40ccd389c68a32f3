#pragma once
// Morvek::LocomoteControlSequence: the recent history of one movement input
// (a direction and a strength, such as a stick's deflection), one entry per
// frame, so that movement code can ask about the last fraction of a second:
// how hard the input was pushed and which way, whether it was held, whether
// it turned around. Entries older than the window, and the oldest past the
// capacity, are dropped as new ones come in.

#include <cstddef>
#include <deque>

namespace Morvek {

class LocomoteControlSequence {
public:
    struct Input {
        float x;
        float y;
        float strength;
        float age;   // seconds since the entry was added
    };

    LocomoteControlSequence(int capacity, float window) : mCapacity(capacity), mWindow(window) {}

    void Clear() { mInputs.clear(); }
    void AddInput(float x, float y, float strength, float dt);   // after dt seconds have passed

    float GetMaxStrengthSince(float t) const;                    // 0 when no entry is that recent
    void GetStrongestInputSince(float t, float& x, float& y) const;   // outputs untouched when no entry is visited
    bool IsStrengthSustained(float t, float drop) const;
    bool HasRecentReversal(float t, float minStrength, float maxDot) const;

    int GetCount() const { return int(mInputs.size()); }
    Input const& GetInput(int i) const { return mInputs[size_t(i)]; }   // 0 is the oldest

private:
    int mCapacity;
    float mWindow;
    std::deque<Input> mInputs;   // oldest first
};

} // namespace Morvek
