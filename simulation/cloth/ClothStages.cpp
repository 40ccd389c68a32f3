#include "simulation/cloth/ClothStages.h"

#include "simulation/cloth/ClothPiece.h"
#include "simulation/cloth/ClothTaskAppend.h"

#include "JovTech/Core/LibJOV/JovMemory.h"

#include <new>

namespace Morvek {

namespace {

constexpr jov::AllocCategory kClothStageCategory = 3;

template <class T>
T* ClothNewTaskBlock()
{
    return new (jov_alloc(128, sizeof(T), kClothStageCategory, "", "", 0)) T();
}

template <class T>
void ClothFreeTaskBlock(T*& block)
{
    if (block) {
        block->~T();
        jov_free(block);
    }
    block = nullptr;
}

// A stage's block gets the frame's step; the counts come from the skinning object.
void ClothFillStageParams(ClothStageParams* params, const ClothPiece* piece, float dt)
{
    if (!params)
        return;
    params->mDt = dt;
    params->mParticleCount = piece ? piece->mSkin.mParticleCount : 0;
}

uint32_t ClothParticles(const ClothPiece* piece) { return piece ? piece->mSkin.mParticleCount : 0; }

} // namespace

void ClothStageBlock::Allocate()
{
    if (!mParams)
        mParams = ClothNewTaskBlock<ClothStageParams>();
}

void ClothStageBlock::Free() { ClothFreeTaskBlock(mParams); }

void ClothBodyCollider::Setup() { Allocate(); }
void ClothBodyCollider::PrepareStep(float) {}
void ClothBodyCollider::FillCollideParams(float dt) { ClothFillStageParams(mParams, mPiece, dt); }
void ClothBodyCollider::UpdateShapes(float) {}

void ClothBodyCollider::AppendTasks(jov::TaskBuilder& builder)
{
    ClothAppendPrepProgram<ClothCollidePrepSched>(builder, mPiece, ClothParticles(mPiece), nullptr, 0);
    ClothAppendMainProgram<ClothCollideSched>(builder, mPiece, mParams, sizeof(ClothStageParams),
                                              &mPiece->mStageCounters[4]);
}

void ClothDrawData::Setup()
{
    Allocate();
    if (!mDrawPosParams)
        mDrawPosParams = ClothNewTaskBlock<ClothDrawPosParams>();
}

void ClothDrawData::Release()
{
    Free();
    ClothFreeTaskBlock(mDrawPosParams);
}

void ClothDrawData::FillNormalsParams()
{
    ClothFillStageParams(mParams, mPiece, mPiece ? mPiece->mDt : 0.0f);
    if (!mDrawPosParams || !mPiece)
        return;
    const ClothSkinPart& skin = mPiece->mSkin;
    mDrawPosParams->mAdjustsToCamera = skin.mAdjustsToCamera;
    mDrawPosParams->mAdjustClothToCameraDist = skin.mAdjustClothToCameraDist;
    mDrawPosParams->mBindingSkinningTweakValue = skin.mBindingSkinningTweakValue;
    mDrawPosParams->mBracketBindingMinVal = skin.mBracketBindingMinVal;
    mDrawPosParams->mBracketBindingMaxVal = skin.mBracketBindingMaxVal;
}

void ClothDrawData::AppendTasks(jov::TaskBuilder& builder)
{
    ClothAppendPrepProgram<ClothPrepDrawPosSched>(builder, mPiece, ClothParticles(mPiece), mDrawPosParams,
                                                  sizeof(ClothDrawPosParams));
    ClothAppendMainProgram<ClothCalcNormsSched>(builder, mPiece, mParams, sizeof(ClothStageParams),
                                                &mPiece->mStageCounters[6]);
}

void ClothIntegrator::Setup() { Allocate(); }

void ClothIntegrator::Release()
{
    Free();
    jov_free(mStiffnessBlocks);
    jov_free(mDampingBlocks);
    jov_free(mCouplings);
    mStiffnessBlocks = mDampingBlocks = mCouplings = nullptr;
    mStretchCouplingCount = mContactCapacity = 0;
}

void ClothIntegrator::PrepareStep(float dt) { ClothFillStageParams(mParams, mPiece, dt); }

void ClothIntegrator::AppendIntegrateTasks(jov::TaskBuilder& builder)
{
    ClothAppendPrepProgram<ClothIntegratePrepSched>(builder, mPiece, ClothParticles(mPiece), nullptr, 0);
    ClothAppendMainProgram<ClothIntegrateSched>(builder, mPiece, mParams, sizeof(ClothStageParams),
                                                &mPiece->mStageCounters[5]);
}

void ClothIntegrator::AppendPostTask(jov::TaskBuilder& builder)
{
    ClothAppendMainProgram<ClothIntegratePostSched>(builder, mPiece, mParams, sizeof(ClothStageParams), nullptr);
}

void ClothSimStage::Setup() { Allocate(); }
void ClothSimStage::PrepareStep(float dt) { ClothFillStageParams(mParams, mPiece, dt); }

void ClothSimStage::AppendSimTasks(jov::TaskBuilder& builder)
{
    ClothAppendPrepProgram<ClothSimPrepSched>(builder, mPiece, ClothParticles(mPiece), nullptr, 0);
    ClothAppendMainProgram<ClothSimSched>(builder, mPiece, mParams, sizeof(ClothStageParams),
                                          &mPiece->mStageCounters[2]);
}

void ClothSimStage::AppendRopeTask(jov::TaskBuilder& builder)
{
    ClothAppendMainProgram<ClothRopeEnforceSched>(builder, mPiece, mParams, sizeof(ClothStageParams), nullptr);
}

void ClothSkinPartPost::PrepareStep(float dt)
{
    Allocate();
    ClothFillStageParams(mParams, mPiece, dt);
}

void ClothSkinPartPost::AppendPostTask(jov::TaskBuilder& builder)
{
    ClothAppendMainProgram<ClothSkinPartPostSched>(builder, mPiece, mParams, sizeof(ClothStageParams), nullptr);
}

void ClothSelfCollider::Setup() { Allocate(); }
void ClothSelfCollider::PrepareStep(float dt) { ClothFillStageParams(mParams, mPiece, dt); }

void ClothSelfCollider::AppendCollideTask(jov::TaskBuilder& builder)
{
    ClothAppendMainProgram<ClothSCollideSched>(builder, mPiece, mParams, sizeof(ClothStageParams),
                                               &mPiece->mStageCounters[3]);
}

void ClothSelfCollider::AppendPostTask(jov::TaskBuilder& builder)
{
    ClothAppendMainProgram<ClothSelfCollidePostSched>(builder, mPiece, mParams, sizeof(ClothStageParams), nullptr);
}

void ClothWindState::TrackMotion(const VintraMath::Vec4& dt, const VintraMath::Vec4& invDt)
{
    mTrackedDt = dt;
    mTrackedInvDt = invDt;
}

} // namespace Morvek
