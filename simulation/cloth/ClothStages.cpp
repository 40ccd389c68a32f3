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

void ClothSkinPartPost::PrepareStep(float dt)
{
    Allocate();
    ClothFillStageParams(mParams, mPiece, dt);
    if (mPiece)
        mPiece->mSkin.PrepareSkinTask(dt);  // the skinning program's block holds this step's pose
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
