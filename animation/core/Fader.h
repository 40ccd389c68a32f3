/*
 * Turns elapsed time into a blend weight between 0 and 1. FadeIn or FadeOut restarts the clock at
 * zero, Advance moves it on, and GetWeight computes the weight from it on demand. A finished fade
 * goes inactive but remembers its direction, so it holds its end value.
 */
#pragma once
// A smooth fade over a span of time: the weight rises (fading in) or falls
// (fading out) along 3s² − 2s³ as the fade advances.

#include <algorithm>

namespace Morvek::Animation {

class Fader {
public:
    void Clear()
    {
        mFadingIn = mAdvancing = mActive = false;
        mStart = mEnd = mCurrent = -1.0f;
    }
    void FadeIn(float duration) { Start(duration, true); }
    void FadeOut(float duration) { Start(duration, false); }
    void Advance(float dt)
    {
        if (!mActive)
            return;
        mCurrent += dt;
        if (mCurrent > mEnd)
            mActive = false;
    }
    float GetWeight() const
    {
        if (!mActive)
            return mFadingIn ? 1.0f : 0.0f;
        float s;
        // Avoids dividing by a zero duration: the weight then jumps to its end value once any time
        // has passed.
        if (mEnd - mStart >= 0.00001f)
            s = std::clamp((mCurrent - mStart) / (mEnd - mStart), 0.0f, 1.0f);
        else
            s = mCurrent > mStart ? 1.0f : 0.0f;
        // FadeOut(2) after 0.5 gives s = 0.25, flipped to 0.75, and a weight of about 0.84.
        if (!mFadingIn)
            s = 1.0f - s;
        return s * s * (3.0f - 2.0f * s);
    }
    bool IsActive() const { return mActive; }
    bool IsFadingIn() const { return mFadingIn; }

private:
    void Start(float duration, bool in)
    {
        mFadingIn = in;
        mAdvancing = mActive = true;
        mStart = 0.0f;
        mEnd = std::max(duration, 0.0f);
        mCurrent = 0.0f;
    }
    bool mFadingIn = false;
    bool mAdvancing = false;
    bool mActive = false;
    float mStart = -1.0f;
    float mEnd = -1.0f;
    float mCurrent = -1.0f;
};

} // namespace Morvek::Animation
