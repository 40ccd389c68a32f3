/*
 * Keeps the inputs in order of arrival, ages them as each new one comes in, and answers questions
 * by walking from the newest back. Ages grow toward the front as long as dt is not negative, which
 * is why a walk can stop at the first entry older than t.
 */
#include "animation/gamelayer/LocomoteControlSequence.h"

namespace Morvek {

void LocomoteControlSequence::AddInput(float x, float y, float strength, float dt)
{
    // The empty test keeps pop_front off an empty queue when the capacity is 0 or less.
    if (!mInputs.empty() && int(mInputs.size()) >= mCapacity)
        mInputs.pop_front();
    // An entry whose age reaches the window exactly is kept.
    while (!mInputs.empty() && mInputs.front().age + dt > mWindow)
        mInputs.pop_front();
    for (Input& input : mInputs)
        input.age += dt;
    mInputs.push_back({x, y, strength, 0.0f});
}

float LocomoteControlSequence::GetMaxStrengthSince(float t) const
{
    float best = 0.0f;
    for (auto it = mInputs.rbegin(); it != mInputs.rend() && it->age <= t; ++it)
        if (it->strength > best)
            best = it->strength;
    return best;
}

void LocomoteControlSequence::GetStrongestInputSince(float t, float& x, float& y) const
{
    // Starts below 0 so that an entry of strength 0 still sets the outputs.
    float best = -1.0f;
    for (auto it = mInputs.rbegin(); it != mInputs.rend() && it->age <= t; ++it)
        if (it->strength > best) {   // among equal strengths the newest stays
            best = it->strength;
            x = it->x;
            y = it->y;
        }
}

bool LocomoteControlSequence::IsStrengthSustained(float t, float drop) const
{
    if (mInputs.empty())
        return false;
    // Compares neighbours, so a slow fade passes. With a drop of 0.2, strengths 1.0, 0.9, 0.8
    // hold, while 1.0 followed by 0.5 fails because 1.0 exceeds 0.7.
    for (size_t newer = mInputs.size() - 1; newer > 0; --newer) {
        Input const& n = mInputs[newer];
        Input const& o = mInputs[newer - 1];
        if (o.age > t)
            return true;
        if (n.strength == 0.0f)
            return false;
        if (o.strength > n.strength + drop)
            return false;
    }
    return true;
}

bool LocomoteControlSequence::HasRecentReversal(float t, float minStrength, float maxDot) const
{
    if (mInputs.size() < 2)
        return false;
    Input const& newest = mInputs.back();
    if (minStrength > newest.strength)
        return false;
    // Opposite unit directions give a dot product of -1, which is below a maxDot of -0.5.
    for (auto it = mInputs.rbegin() + 1; it != mInputs.rend() && it->age <= t; ++it)
        if (it->strength > minStrength && it->x * newest.x + it->y * newest.y < maxDot)
            return true;
    return false;
}

} // namespace Morvek
