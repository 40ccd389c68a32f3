#pragma once
// Block events: the runtime objects of the events a block raises at given
// points of its animations, and of its fade-in and fade-out; the callback
// fired events are handed to, and the registry of factories that make the
// game's own event kinds from chore-set elements.

#include "animation/core/AnimTypeInfo.h"
#include "animation/core/BlockSampling.h"

#include "JovTech/Core/LibJOV/defs/DefWrapper.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <memory>
#include <vector>

namespace Morvek::Animation {

class BlockController;

enum BlockEventTrigger : int32_t { kTriggerNever = 0, kTriggerOnce = 1, kTriggerEachLoop = 2 };
enum BlockEventWindow : int32_t {
    kWindowNone = 0,
    kWindowPreBegin = 1,
    kWindowPreEnd = 2,
    kWindowBegin = 3,
    kWindowEnd = 4,
};

class BlockEvent : public Def::DefinitionWrapper<DefRAnimBlockEvent, BlockEvent>, public TypedObject {
public:
    using DefinitionWrapper::DefinitionWrapper;
    // A new event of the named type: triggers each loop, no window, no U.
    explicit BlockEvent(const char* typeName);
    MORVEK_ANIM_TYPE_INFO(AnimTypes::BlockEvent)

    // Each setter first clears every U of the event.
    void SetEventU(float u);
    void SetAnimU(int animIndex, float u);  // the event belongs to that animation only
    void SetAnimEventUs(const float* us, int count);

    // The event's U under the blend set; −1 when it does not happen in it.
    float GetEventU(BlendSet const& blendSet) const;
    float GetEventUForAnim(int animIndex) const;
    // The per-animation U, −1 past the end of the array.
    float GetAnimEventU(int animIndex) const;

    void Unpair();
    static void PairWindow(BlockEvent& begin, BlockEvent& end);
    BlockEvent* GetPair() const { return mPair; }

    virtual bool IsValid() const;
    // For a paired Begin event: the window stays non-negative under the
    // parameter map's extrapolation x.
    bool IsWindowOrdered(float extrapolation) const;
    virtual const char* GetName() const { return ""; }

    int32_t TriggerType() const { return Block()->mTriggerType; }
    int32_t WindowType() const { return Block()->mWindowType; }
    bool IsOnBegin() const { return Block()->mIsOnBegin != 0; }
    bool IsOnEnd() const { return Block()->mIsOnEnd != 0; }

private:
    void ClearTiming();

    BlockEvent* mPair = nullptr;
};

class BlockEventFadeIn : public BlockEvent {
public:
    using BlockEvent::BlockEvent;
    MORVEK_ANIM_TYPE_INFO(AnimTypes::BlockEventFadeIn)
    DefRAnimBlockEventFadeIn* FadeInBlock() const { return static_cast<DefRAnimBlockEventFadeIn*>(mDefBlock); }
};

class BlockEventFadeOut : public BlockEvent {
public:
    using BlockEvent::BlockEvent;
    MORVEK_ANIM_TYPE_INFO(AnimTypes::BlockEventFadeOut)
};

class BlockEventCallback {
public:
    virtual ~BlockEventCallback() = default;
    virtual bool DoCallback(BlockEvent const& event, BlockController& controller) = 0;
};

// Does nothing; one shared instance serves every controller without a callback.
class BlockEventCallbackNOP : public BlockEventCallback {
public:
    bool DoCallback(BlockEvent const&, BlockController&) override { return false; }
    static BlockEventCallbackNOP& Instance();
};

class BlockEventFactory {
public:
    virtual ~BlockEventFactory() = default;
    // A new event for the element, or null when the factory does not know it.
    virtual BlockEvent* Create(const char** attributes, const char* elementData, int lineNumber) = 0;
};

class BlockEventFactoryRegistry {
public:
    struct FactoryInfo {
        std::unique_ptr<BlockEventFactory> factory;
        int priority;
    };
    static BlockEventFactoryRegistry& Instance();

    // Takes the factory; it is asked before every one of equal or lower priority.
    void Register(BlockEventFactory* factory, int priority);
    // The first event a factory makes, in list order; null when none does.
    BlockEvent* Create(const char** attributes, const char* elementData, int lineNumber) const;
    std::vector<FactoryInfo> const& Factories() const { return mFactories; }
    void Clear() { mFactories.clear(); }

private:
    std::vector<FactoryInfo> mFactories;
};

} // namespace Morvek::Animation
