// The stage objects of a cloth piece besides the skinning object: body parts,
// body collision, draw data, integration, simulation, skinning post-pass,
// self-collision and forces. Each keeps its back pointer to the piece and
// the parameter block its main program reads; the direct step fills the
// block on the main thread and the stage records its programs into the
// piece's command buffer. The stage work itself comes with each stage.
#pragma once

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace jov {
class TaskBuilder;
}

namespace Morvek {

class ClothPiece;

// What a main program copies: the step and the piece it works on.
struct alignas(128) ClothStageParams {
    float mDt = 0.0f;
    uint32_t mParticleCount = 0;
    uint8_t mSpare[120] = {};
};

// A stage's parameter block, from the task heap at 128-byte alignment.
class ClothStageBlock {
public:
    void Allocate();
    void Free();
    ClothStageParams* Params() const { return mParams; }

protected:
    ClothStageParams* mParams = nullptr;
};

class ClothBodyParts {
public:
    ClothPiece* mPiece = nullptr;
};

class ClothBodyCollider : public ClothStageBlock {
public:
    void Setup();
    void Release() { Free(); }
    void PrepareStep(float dt);
    void FillCollideParams(float dt);
    void UpdateShapes(float dt);
    void AppendTasks(jov::TaskBuilder& builder);  // ClothCollidePrepSched, ClothCollideSched

    ClothPiece* mPiece = nullptr;
};

// The five tuning values the draw-position program reads, copied by the
// direct step so that a script's write never meets a running task.
struct alignas(128) ClothDrawPosParams {
    uint8_t mAdjustsToCamera = 0;
    float mAdjustClothToCameraDist = 0.0f;
    float mBindingSkinningTweakValue = 0.0f;
    float mBracketBindingMinVal = 0.0f;
    float mBracketBindingMaxVal = 0.0f;
};

class ClothDrawData : public ClothStageBlock {
public:
    void Setup();
    void Release();
    void FillNormalsParams();                     // also the draw-position copies
    void HandBackDrawPositions() {}               // this frame's draw positions back to the particles
    void UpdateDisplay() {}                       // debug display and render-item visibility
    void HandOffToRenderer() { ++mHandOffs; }     // the render hand-off of a set-up piece
    void AppendTasks(jov::TaskBuilder& builder);  // ClothPrepDrawPosSched, ClothCalcNormsSched

    ClothPiece* mPiece = nullptr;
    ClothDrawPosParams* mDrawPosParams = nullptr;
    uint32_t mHandOffs = 0;
    uint8_t mPerfStatsOn = 0;                     // this piece is the one shown in the performance statistics
    int32_t mWireframeMode = 0;                   // 0 … 4
    uint8_t mShowBody = 0;
};

class ClothIntegrator : public ClothStageBlock {
public:
    void Setup();
    void Release();
    void BeginStep() {}
    void PrepareStep(float dt);
    void AppendIntegrateTasks(jov::TaskBuilder& builder);  // ClothIntegratePrepSched, ClothIntegrateSched
    void AppendPostTask(jov::TaskBuilder& builder);        // ClothIntegratePostSched

    ClothPiece* mPiece = nullptr;
    VintraMath::Vec4* mStiffnessBlocks = nullptr;  // per particle two Vec4 rows
    VintraMath::Vec4* mDampingBlocks = nullptr;
    VintraMath::Vec4* mCouplings = nullptr;        // damping, stiffness, then the contacts of the frame
    uint32_t mStretchCouplingCount = 0;
    uint32_t mContactCapacity = 0;
};

class ClothSimStage : public ClothStageBlock {
public:
    void Setup();
    void Release() { Free(); }
    void PrepareStep(float dt);
    void ApplyExternalForces(float) {}
    void AppendSimTasks(jov::TaskBuilder& builder);  // ClothSimPrepSched, ClothSimSched
    void AppendRopeTask(jov::TaskBuilder& builder);  // ClothRopeEnforceSched

    ClothPiece* mPiece = nullptr;
};

class ClothSkinPartPost : public ClothStageBlock {
public:
    void Release() { Free(); }
    void PrepareStep(float dt);
    void AppendPostTask(jov::TaskBuilder& builder);  // ClothSkinPartPostSched

    ClothPiece* mPiece = nullptr;
};

class ClothSelfCollider : public ClothStageBlock {
public:
    void Setup();
    void Release() { Free(); }
    void PrepareStep(float dt);
    void AppendCollideTask(jov::TaskBuilder& builder);  // ClothSCollideSched
    void AppendPostTask(jov::TaskBuilder& builder);     // ClothSelfCollidePostSched

    ClothPiece* mPiece = nullptr;
};

class ClothWindState {
public:
    void Setup() {}
    void Release() { mStartedWinds = 0; }
    void StopAllWinds() { mStartedWinds = 0; }
    void TrackMotion(const VintraMath::Vec4& dt, const VintraMath::Vec4& invDt);
    void Step(float) {}

    ClothPiece* mPiece = nullptr;
    int32_t mCapeSpecialMode = 0;
    uint8_t mCapeSpecialModeOn = 0;
    uint32_t mStartedWinds = 0;
    VintraMath::Vec4 mTrackedDt;                   // the last step's dt and 1/dt, in every lane
    VintraMath::Vec4 mTrackedInvDt;
};

} // namespace Morvek
