// One cloth item's simulation: a mass-and-spring cloth over a named sub-mesh
// of the owner's model. The piece holds one object per stage, the command
// buffer of its frame task, the completion counters of the stage programs
// and the frame's clamped step. The main thread sets it up, runs its direct
// step and records its task; one worker then runs the task's programs in
// order, between the manager's Update and the next FinishFrame.
#pragma once

#include "simulation/cloth/ClothSkinPart.h"
#include "simulation/cloth/ClothStages.h"

#include "engine/entity/Ren.h"

#include <cstdint>

namespace jov {
class TaskBuilder;
class TaskList;
}

namespace Morvek {

class AnimationComp;
class ClothManager;

constexpr uint32_t kClothStageCounters = 9;
constexpr uint32_t kClothCommandWords = 1024;
constexpr float kClothNoStep = 1e-5f;       // a frame step at or below it steps nothing
constexpr float kClothMaxStep = 0.04f;      // the simulated step is capped here

class alignas(16) ClothPiece {
public:
    ClothPiece();
    ~ClothPiece();
    ClothPiece(const ClothPiece&) = delete;
    ClothPiece& operator=(const ClothPiece&) = delete;

    // One 16-byte aligned block in the task heap's category.
    static void* operator new(size_t size);
    static void operator delete(void* p);

    void Setup(RenID owner, const Def::BlockHandle& definition);  // retried while the model is not ready
    void Release();                                               // every buffer; before destruction

    // The frame (main thread).
    void BeginFrame();                      // arms the completion counters
    bool Step(ClothManager& manager);       // direct step and task chain, unless failed, not set up or off by detail; false when the list refused the task
    void DirectStep(ClothManager& manager);
    bool BuildTaskChain(float frameStep);   // false when the list refused the task (its counters are disarmed)
    void FinishFrame(float frameStep);
    void PrepareRender();

    bool mFreshlySetUp;
    bool mFailed;
    jov::TaskBuilder* mCommands;
    jov::TaskList* mTaskList;
    uint32_t mStageCounters[kClothStageCounters];
    float mDt;
    ClothBodyParts mBodyParts;
    ClothBodyCollider mCollision;
    ClothSkinPart mSkin;
    ClothDrawData mDraw;
    ClothIntegrator mIntegration;
    ClothSimStage mSim;
    ClothSkinPartPost mSkinPost;
    ClothSelfCollider mSelfCollision;
    ClothWindState mForces;
    RenID mOwner;
    AnimationComp* mAnimation;
    bool mSetUp;
    uint32_t mUpdateCount;
    bool mOverrideSeen;
};

} // namespace Morvek
