/*
 * Holds when an event happens, how two events form a window, and which factory makes an event. An
 * event is timed by one U for the block, by a U tied to one animation, or by a U per animation;
 * GetEventU reduces these to a single U for a given blend set, with -1 for none. Window halves
 * point at each other, and IsWindowOrdered tests that their order survives blending. The registry
 * asks its factories by falling priority until one returns an event.
 */
#include "animation/core/BlockEvent.h"

#include "JovTech/Core/LibJOV/defs/DefHandles.h"

#include <algorithm>
#include <vector>

namespace Morvek::Animation {

// -1 marks both "no animation" and "no U", so a new event counts as invalid until one of the
// timing setters has run.
BlockEvent::BlockEvent(const char* typeName) : DefinitionWrapper(typeName)
{
    if (DefRAnimBlockEvent* d = Block()) {
        d->mTriggerType = kTriggerEachLoop;
        d->mWindowType = kWindowNone;
        d->mDebugLineNumber = -1;
        d->mAnimIdx = -1;
        d->mEventU = -1.0f;
    }
}

// The setters call this first so that just one form of timing is in force; a leftover animation
// index would otherwise win in GetEventU.
void BlockEvent::ClearTiming()
{
    DefRAnimBlockEvent* d = Block();
    d->mAnimIdx = -1;
    d->mEventU = -1.0f;
    Def::BlockHandle{mDefType, mDefBlock}.find("mAnimEventUs").setArray(nullptr, 0);
}

void BlockEvent::SetEventU(float u)
{
    ClearTiming();
    Block()->mEventU = u;
}

void BlockEvent::SetAnimU(int animIndex, float u)
{
    ClearTiming();
    Block()->mAnimIdx = animIndex;
    Block()->mEventU = u;
}

void BlockEvent::SetAnimEventUs(const float* us, int count)
{
    ClearTiming();
    // Null or empty input leaves the event without any timing, since the old one is already gone.
    if (us == nullptr || count <= 0)
        return;
    Def::BlockHandle{mDefType, mDefBlock}.find("mAnimEventUs").setArray(us, count);
}

float BlockEvent::GetAnimEventU(int animIndex) const
{
    DefRAnimBlockEvent const* d = Block();
    if (animIndex < 0 || uint32_t(animIndex) >= d->mAnimEventUsCount || d->mAnimEventUs == nullptr)
        return -1.0f;
    return d->mAnimEventUs[animIndex];
}

float BlockEvent::GetEventU(BlendSet const& blendSet) const
{
    DefRAnimBlockEvent const* d = Block();
    // An event tied to an animation has no U while that animation has zero weight, so it does not
    // fire.
    if (d->mAnimIdx != -1)
        return blendSet.WeightOf(d->mAnimIdx) != 0.0f ? d->mEventU : -1.0f;
    // A U for the whole block takes precedence over per-animation values.
    if (d->mEventU != -1.0f || d->mAnimEventUsCount == 0)
        return d->mEventU;
    float weightSum = 0.0f, weighted = 0.0f, plain = 0.0f;
    int present = 0;
    for (uint32_t i = 0; i < blendSet.indices.size(); ++i) {
        const float u = GetAnimEventU(blendSet.indices[i]);
        if (u == -1.0f)
            continue;
        weightSum += blendSet.weights[i];
        weighted += blendSet.weights[i] * u;
        plain += u;
        ++present;
    }
    if (present == 0)
        return -1.0f;
    // Us of 1.0 and 2.0 with weights 0.25 and 0.75 give 1.75. Animations without a U do not count,
    // and if the weights sum to zero the plain mean, 1.5, avoids a division by zero.
    return weightSum > 0.0f ? weighted / weightSum : plain / float(present);
}

float BlockEvent::GetEventUForAnim(int animIndex) const
{
    BlendSet alone;
    alone.Add(animIndex, 1.0f);
    return GetEventU(alone);
}

// Changes this half alone; the partner keeps its type and its pointer until it is unpaired too.
void BlockEvent::Unpair()
{
    DefRAnimBlockEvent* d = Block();
    if (d->mWindowType == kWindowBegin)
        d->mWindowType = kWindowPreBegin;
    else if (d->mWindowType == kWindowEnd)
        d->mWindowType = kWindowPreEnd;
    mPair = nullptr;
}

// Neither half owns the other, so both must live as long as they are paired.
void BlockEvent::PairWindow(BlockEvent& begin, BlockEvent& end)
{
    begin.Block()->mWindowType = kWindowBegin;
    begin.mPair = &end;
    end.Block()->mWindowType = kWindowEnd;
    end.mPair = &begin;
}

bool BlockEvent::IsValid() const
{
    DefRAnimBlockEvent const* d = Block();
    if ((d->mWindowType == kWindowBegin || d->mWindowType == kWindowEnd) && mPair == nullptr)
        return false;
    if (d->mEventU != -1.0f)
        return true;
    return d->mAnimEventUsCount > 0;
}

// Takes End minus Begin for each animation and asks whether the order holds when blend weights
// overshoot by x, with 1 + x on the smallest gap and -x on the largest. Gaps of 0.4 and 1.0 pass
// for x = 0.5 (0.6 - 0.5 = 0.1) and fail for x = 1 (0.8 - 1.0 = -0.2).
bool BlockEvent::IsWindowOrdered(float x) const
{
    if (mPair == nullptr || WindowType() != kWindowBegin)
        return false;
    DefRAnimBlockEvent const* b = Block();
    DefRAnimBlockEvent const* e = mPair->Block();
    std::vector<float> differences;
    if (b->mAnimEventUsCount > 0 && e->mAnimEventUsCount > 0) {
        if (b->mAnimEventUsCount != e->mAnimEventUsCount)
            return false;
        for (uint32_t i = 0; i < b->mAnimEventUsCount; ++i)
            differences.push_back(e->mAnimEventUs[i] - b->mAnimEventUs[i]);
    } else if (e->mAnimEventUsCount > 0) {
        for (uint32_t i = 0; i < e->mAnimEventUsCount; ++i)
            differences.push_back(e->mAnimEventUs[i] - b->mEventU);
    } else if (b->mAnimEventUsCount > 0) {
        for (uint32_t i = 0; i < b->mAnimEventUsCount; ++i)
            differences.push_back(e->mEventU - b->mAnimEventUs[i]);
    } else {
        differences.push_back(e->mEventU - b->mEventU);
    }
    // Each branch above adds at least one difference, so both iterators can be dereferenced.
    const auto [lo, hi] = std::minmax_element(differences.begin(), differences.end());
    return (x + 1.0f) * *lo - x * *hi >= 0.0f;
}

BlockEventCallbackNOP& BlockEventCallbackNOP::Instance()
{
    static BlockEventCallbackNOP instance;
    return instance;
}

BlockEventFactoryRegistry& BlockEventFactoryRegistry::Instance()
{
    static BlockEventFactoryRegistry registry;
    return registry;
}

// Takes ownership of the factory. The list runs from high to low priority, and a newcomer goes
// ahead of its equals: a new 5 added to 10, 5 lands between them and is asked before the older 5.
void BlockEventFactoryRegistry::Register(BlockEventFactory* factory, int priority)
{
    if (factory == nullptr)
        return;
    auto at = std::find_if(mFactories.begin(), mFactories.end(),
                           [priority](FactoryInfo const& info) { return info.priority <= priority; });
    mFactories.insert(at, FactoryInfo{std::unique_ptr<BlockEventFactory>(factory), priority});
}

// A factory declines by returning null, which passes the element on to the next one; null comes
// back if all decline.
BlockEvent* BlockEventFactoryRegistry::Create(const char** attributes, const char* elementData, int lineNumber) const
{
    for (FactoryInfo const& info : mFactories)
        if (BlockEvent* event = info.factory->Create(attributes, elementData, lineNumber))
            return event;
    return nullptr;
}

} // namespace Morvek::Animation
