/*
 * Carries one cloth piece from Setup through its frames to Release. Step has two halves:
 * DirectStep fills the stages' parameters on the calling thread, and BuildTaskChain records the
 * stage programs into one task, to be run later in the recorded order. BeginFrame, Step,
 * FinishFrame and PrepareRender do nothing until mSetUp is set or once mFailed is, so a piece
 * still waiting for its model simply idles. The stages reach each other through their mPiece
 * pointers, which Setup therefore assigns before it sets up any stage.
 */
#include "simulation/cloth/ClothPiece.h"

#include "simulation/cloth/ClothManager.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/TaskBuilder.h"
#include "JovTech/Core/LibJOV/TaskList.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"

#include <atomic>
#include <new>

namespace Morvek {

namespace {

constexpr jov::AllocCategory kClothPieceCategory = 3;
constexpr uint32_t kModelNotReadyBits = 0x400 | 0x800;

void ClothExchange(uint32_t& counter, uint32_t value)
{
    std::atomic_ref<uint32_t>(counter).exchange(value, std::memory_order_seq_cst);
}

// The owner's model is loaded and ready to be read.
bool ClothOwnerModelReady(RenID owner)
{
    const Ren* ren = owner ? RenGetRecord(owner) : nullptr;
    const DisplayComp* display = ren ? ren->display : nullptr;
    const AssetCatalogItem* item = display ? display->modelAsset : nullptr;
    return item && item->mData && (item->mFlags & kModelNotReadyBits) == 0 && display->modelInstance;
}

} // namespace

void* ClothPiece::operator new(size_t size)
{
    return jov_alloc(16, size, kClothPieceCategory, "", "", 0);
}

void ClothPiece::operator delete(void* p) { jov_free(p); }

ClothPiece::ClothPiece()
    : mFreshlySetUp(true), mFailed(false), mCommands(nullptr), mTaskList(nullptr), mStageCounters{}, mDt(0.0f),
      mOwner(0), mAnimation(nullptr), mSetUp(false), mUpdateCount(0), mOverrideSeen(false)
{
    mSkin.Construct();
    mSkinPost.Reset();
}

ClothPiece::~ClothPiece() = default;

void ClothPiece::Setup(RenID owner, const Def::BlockHandle& definition)
{
    // A failure is final here, while a model that is not ready leaves mFailed unset and so allows
    // another try.
    if (mFailed)
        return;
    mOwner = owner;
    if (!ClothOwnerModelReady(owner))
        return;  // tried again at the next PrepareRender
    if (!mCommands)
        mCommands = new jov::TaskBuilder(kClothCommandWords);
    mBodyParts.mPiece = this;
    mCollision.mPiece = this;
    mSkin.mPiece = this;
    mDraw.mPiece = this;
    mIntegration.mPiece = this;
    mSim.mPiece = this;
    mSkinPost.mPiece = this;
    mSkinPost.mFirstStep = 1;
    mSelfCollision.mPiece = this;
    mForces.mPiece = this;

    mAnimation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(owner) : nullptr;
    if (!mAnimation) {
        mFailed = true;
        return;
    }
    mSkin.Setup(definition);
    // mSkin can reach mFailed through its mPiece; the later stages must not build on a failed
    // skin.
    if (mFailed)
        return;
    mCollision.Setup();
    if (mSkin.mUsesSelfCollision)
        mSelfCollision.Setup();
    if (mFailed)
        return;
    mIntegration.Setup();
    mSim.Setup();
    mSetUp = true;
    mDraw.Setup();
    mForces.Setup();
    mOverrideSeen = false;
}

void ClothPiece::Release()
{
    // The piece's tasks must have ended by now; the manager's destroy methods wait on the list
    // first.
    delete mCommands;  // the builder frees the words it owns
    mCommands = nullptr;
    mForces.Release();
    mDraw.Release();
    mSim.Release();
    mIntegration.Release();
    mCollision.Release();
    mSelfCollision.Release();
    mSkinPost.Release();
    mSkin.Release();
}

void ClothPiece::BeginFrame()
{
    if (mFailed || !mSetUp)
        return;
    // Entry 0 is raised first and dropped last. The sequentially consistent exchanges let no
    // thread see that drop before the other eight counters are at 1.
    ClothExchange(mStageCounters[0], 1);
    for (uint32_t i = 1; i < kClothStageCounters; ++i)
        ClothExchange(mStageCounters[i], 1);
    ClothExchange(mStageCounters[0], 0);
}

bool ClothPiece::Step(ClothManager& manager)
{
    // True because the result only reports a refusal by the list, and an idle piece was not
    // refused.
    if (mFailed || !mSetUp || mSkin.mDisabledByDetail)
        return true;
    DirectStep(manager);
    return BuildTaskChain(manager.FrameStep());
}

void ClothPiece::DirectStep(ClothManager& manager)
{
    const bool now = manager.IsOverrideMode();
    // Runs only in the frame where the override mode flips, in either direction. Velocities and
    // winds are stopped so that motion built up in one mode does not carry into the other.
    if (now != mOverrideSeen) {
        for (uint32_t i = 0; i < mSkin.mParticleCount; ++i)
            mSkin.mParticleHot[i].mVel = VintraMath::Vec4(0.0f, 0.0f, 0.0f, 0.0f);
        mSkin.mBodyAccurateRepulsionsOn = 1;
        mSkin.RampAccelMultiplier(0.0f, 0.0f);
        mSkin.RampTweak(0.0f, 0.0f);
        mForces.StopAllWinds();
        mSkin.mStrongSelfCollideMode = 0;
        mSkin.mRotateCompensatorMode = now ? 0 : 1;
        mSkin.mVurorOutWrongSide = 0;
    }
    mOverrideSeen = now;

    if (mSkin.mTeleported)
        mSkin.RampTweak(0.0f, 0.0f);

    // Counts 0 to 3 ask for 1 at once, count 4 starts the change to 0, and later frames leave it
    // alone. Placed after the teleport case, so in the first frames this request comes last.
    // Frames without a time step count too.
    if (mUpdateCount < 4)
        mSkin.RampTweak(1.0f, 0.0f);
    else if (mUpdateCount == 4)
        mSkin.RampTweak(0.0f, 0.25f);
    ++mUpdateCount;

    const float step = manager.FrameStep();
    mDt = step;
    // Written as a negated comparison so that a NaN step also stops here.
    if (!(step > kClothNoStep))
        return;
    // A slow frame of 0.1 s is simulated as 0.04 s: the cloth falls behind rather than taking one
    // large step.
    mDt = step >= kClothMaxStep ? kClothMaxStep : step;

    // The order below matters between stages: mSelfCollision.PrepareStep copies mIntegration's
    // contact count and reads mForces' spine matrix, so calls that change those belong before it.
    mCollision.PrepareStep(mDt);
    mSkin.UpdateRamps(mDt);
    mSkin.PrepareStep(mDt);
    mIntegration.BeginStep();
    mSkinPost.PrepareStep(mDt);
    // mDt lies above 1e-5 and at most at 0.04 here, so the inverse is finite and at least 25.
    const float inverse = 1.0f / mDt;
    mForces.TrackMotion(VintraMath::Vec4(mDt, mDt, mDt, mDt), VintraMath::Vec4(inverse, inverse, inverse, inverse));
    mSim.PrepareStep(mDt);
    mSelfCollision.PrepareStep(mDt);
    mCollision.FillCollideParams(mDt);
    mIntegration.PrepareStep(mDt);
    mDraw.FillNormalsParams();
    mCollision.UpdateShapes(mDt);
    mForces.Step(mDt);
    mSim.ApplyExternalForces(mDt);

    mTaskList = manager.TaskList();
}

bool ClothPiece::BuildTaskChain(float frameStep)
{
    // Takes the uncapped step but tests the same limit as DirectStep, so no task is recorded over
    // parameters that were not prepared.
    if (!(frameStep > kClothNoStep) || !mCommands || !mTaskList)
        return true;
    mCommands->Rewind();
    mCommands->BeginTask();
    mSkin.AppendSkinTask(*mCommands);
    mSkinPost.AppendPostTask(*mCommands);
    mSim.AppendSimTasks(*mCommands);
    mSelfCollision.AppendCollideTask(*mCommands);
    mSelfCollision.AppendPostTask(*mCommands);
    mCollision.AppendTasks(*mCommands);
    mIntegration.AppendIntegrateTasks(*mCommands);
    mIntegration.AppendPostTask(*mCommands);
    mSim.AppendRopeTask(*mCommands);
    mDraw.AppendTasks(*mCommands);
    if (mCommands->PushTask(*mTaskList))
        return true;
    // Not run this frame: nothing will count its counters down.
    for (uint32_t i = 0; i < kClothStageCounters; ++i)
        ClothExchange(mStageCounters[i], 0);
    return false;
}

void ClothPiece::FinishFrame(float frameStep)
{
    if (mFailed || !mSetUp)
        return;
    // From here mDt holds the raw frame step, no longer the capped one of DirectStep.
    mDt = frameStep;
    if (frameStep > kClothNoStep) {
        mDraw.HandBackNormals();
        // Fresh until a step of its own has run, wherever in the frame it was set up.
        if (mUpdateCount > 0)
            mFreshlySetUp = false;
    }
    mDraw.FinishFrame();
}

void ClothPiece::PrepareRender()
{
    if (mSetUp && !mFailed)
        mDraw.PrepareRender();
}

} // namespace Morvek
