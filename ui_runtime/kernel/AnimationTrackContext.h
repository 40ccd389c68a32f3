// Keyframe animation of attributes: an "animate" event binds one track per
// component of an attribute of its target; every "onUpdate" evaluates each
// binding at the local time of the element's nearest enclosing clock and
// writes the value. A slide change drops the bindings below the component.
// Elements with a non-zero "positionvelocity" or "rotationvelocity" move
// once per update. Bindings hold handles: a deleted element or track is
// dropped, never written.
#pragma once

#include "ui_runtime/kernel/Kernel.h"

namespace Kivra {

class CAnimationTrackContextData : public CPresentation::IData {
public:
    static constexpr AttributeId kType = HashAttributeName("AnimationTrackContext");
    struct STrackData {
        uint32_t component;    // the track's position in "tracksarray"
        AttributeId attribute; // the target kind's slot, or the id when the kind has none
        ElementRef track;
    };
    enum EMoving : uint8_t { kPositionVelocity = 1, kRotationVelocity = 2 };

    explicit CAnimationTrackContextData(int32_t updateTime) : mLastUpdate(updateTime) {}
    uint32_t GetType() const override { return kType; }

    AkMap<ElementRef, AkVector<STrackData>> bindings;   // by element; each element's in binding order
    AkMap<AttributeId, AK_STRING> names;                // the first name of each id bound
    AkMap<ElementRef, uint8_t> moving;                  // EMoving bits of its non-zero velocities
    int32_t mLastUpdate;
};

class CAnimationTrackContext {
public:
    static constexpr const char* kName = "AnimationTrackContext";
    static constexpr int32_t kUpdatePriority = 0x8000;
    static constexpr int32_t kHandlerPriority = 1000;

    explicit CAnimationTrackContext(CKernel* kernel);
    virtual ~CAnimationTrackContext();
    CAnimationTrackContext(const CAnimationTrackContext&) = delete;
    CAnimationTrackContext& operator=(const CAnimationTrackContext&) = delete;

    CPresentation* GetCurrentPresentation() const { return mCurrent; }
    CAnimationTrackContextData* GetCurrentData() const { return mCurrentData; }

    // Writes a track's value into component of the attribute by the attribute's type; false when nothing changed.
    static bool WriteValue(CElement& element, AttributeId attribute, uint32_t component, float value);

private:
    static void Static_PresentationEvent(CKernel::ENotifyType kind, CPresentation* presentation, void* user);
    static bool Static_Update(CElement& event, uintptr_t user, int32_t);
    static bool Static_Animate(CElement& event, uintptr_t user, int32_t);
    static bool Static_SlideChange(CElement& event, uintptr_t user, int32_t);
    static bool Static_Velocity(CElement* element, AttributeId& slot, uintptr_t user);
    void OnPresentationEvent(CKernel::ENotifyType kind, CPresentation* presentation);
    void Handlers(CPresentation& presentation, bool add);
    void SetCurrent(CPresentation* presentation);
    void Bind(CElement& event);
    void Update();
    void DropBelow(CAnimationTrackContextData& data, CElement& element);

    CKernel* mKernel;
    CHandleEventTriggers mUpdate, mAnimate, mSlideChange;
    CElementAttributeTrigger mVelocity;
    CPresentation* mCurrent = nullptr;
    CAnimationTrackContextData* mCurrentData = nullptr;
};

} // namespace Kivra
