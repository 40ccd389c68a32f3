// A presentation's element tree with its root and, rebuilt at every update,
// the list of the elements active at the update time. Scenes and components
// are clocks: each keeps a local time derived from the update time.
#pragma once

#include "ui_runtime/kernel/ElementGraph.h"

namespace Kivra {

class CSceneGraph : public CElementGraph {
public:
    static constexpr uint32_t kListStep = 1024;

    explicit CSceneGraph(CElementHub* hub);
    ~CSceneGraph() override = default;

    int32_t GetUpdateTime() const { return mUpdateTime; }
    void SetUpdateTime(int32_t time) { mUpdateTime = time; }
    ElementRef GetRoot() const { return mRoot; }
    void SetRoot(ElementRef root) { mRoot = root; }
    ElementRef* GetRootSlot() { return &mRoot; }
    const ElementRef* GetActiveList() const { return mActive.data(); }   // ends with none
    uint32_t GetActiveCount() const { return mActiveCount; }

    // Walks the root at the update time: the clocks' times, the time windows
    // and the active list (nothing without a root or at update time -1).
    void BuildRenderList();

private:
    void Walk(CElement& element, int32_t parentTime);
    void Append(ElementRef element);

    int32_t mUpdateTime = 0;
    ElementRef mRoot = kNoElement;
    AkVector<ElementRef> mActive;
    uint32_t mActiveCount = 0;
};

// Clock operations; nothing for elements that are not clocks.
bool IsTimeContainer(const CElement& element);   // derives from "scene" or "component"
bool IsPaused(const CElement& element);          // "pausetime" is set
void Play(CElement& element);
void Pause(CElement& element);
void GoToTime(CElement& element, int32_t time);
void RestartTime(CElement& element);             // runs from 0 at the next update
void InitTimeActive(CElement& element);          // "timeactive" true when unset
// The clock's local time at update time T; moves pending jumps into "offset".
int32_t ComputeLocalTime(CElement& clock, int32_t updateTime);

} // namespace Kivra
