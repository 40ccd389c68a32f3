// Cloth on characters: the manager owns one component per entity whose actor
// carries cloth items, and the task list to which every stepped piece pushes
// its frame task. The engine drives it from its render-submit step:
// FinishFrame waits for last frame's tasks and takes their results back,
// PrepareRender sets new pieces up and hands every piece to the renderer,
// Update runs each active piece's direct step and kicks this frame's tasks.
#pragma once

#include "simulation/cloth/ClothComp.h"

#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"

#include <cstdint>

struct AssetCatalogItem;

namespace jov {
class TaskList;
}

namespace Morvek {

constexpr uint32_t kClothTaskListCapacity = 256;

class ClothManager {
public:
    ClothManager();
    virtual ~ClothManager();
    ClothManager(const ClothManager&) = delete;
    ClothManager& operator=(const ClothManager&) = delete;

    // The engine's three render-submit calls, stages 0, 1 and 2 in that order.
    virtual void Submit(int stage);
    virtual void FinishFrame();
    virtual void PrepareRender();
    virtual void Update();

    ClothComp* CreateComp(RenID owner);    // the owner's component, made (without entities) when it has none
    ClothComp* CreatePieces(RenID owner);  // the component's pieces when cloth is on; null without a component
    ClothComp* FindComp(RenID owner) { return mComps.find(owner); }
    virtual void DestroyComp(RenID owner); // waits for the frame's tasks first
    virtual void DestroyAllComps();        // the same for every component; both mode flags cleared

    void SelectPerfStats(RenID owner, int32_t index);
    void ClearPerfStats();

    bool IsOverrideMode() const { return mCinematicMode || mFinishingMoveMode; }
    float FrameStep() const { return mFrameStep ? *mFrameStep : 0.0f; }
    const SortedCompPtrList<ClothComp>& Comps() const { return mComps; }
    jov::TaskList* TaskList() const { return mTaskList; }
    uint32_t SkippedTasks() const { return mSkippedTasks; }  // pieces the full list refused, since creation
    // The debug wireframe's material: loaded and queued for wiring by the first
    // frame of a piece with a wireframe mode that finds it; null until then.
    AssetCatalogItem* WireframeMaterial();
    AssetCatalogItem* PreparedWireframeMaterial() const { return mWireframeMaterial; }

    // Copied by the engine from its start-up options.
    bool mEnabled = true;
    bool mDebugDrawAllowed = false;
    bool optionC = false;                  // read by nothing
    // A cinematic plays: the renderer's own switch, so that the two never disagree.
    bool& mCinematicMode;
    bool mFinishingMoveMode = false;
    const float* mFrameStep = nullptr;     // the engine frame's step in seconds; null reads 0

private:
    SortedCompPtrList<ClothComp> mComps;
    jov::TaskList* mTaskList = nullptr;
    RenID mPerfStatsRen = 0;
    int32_t mPerfStatsIndex = -1;
    uint32_t mSkippedTasks = 0;
    bool mListOnScheduler = false;         // the list sits in a slot of the running scheduler
    AssetCatalogItem* mWireframeMaterial = nullptr;
};

extern ClothManager* gpClothManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
