#include "animation/gamelayer/AnimationManager.h"
#include "engine/entity/RenDraws.h"

#include "animation/core/Skeleton.h"
#include "animation/gamelayer/ChoreManager.h"

#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"

namespace Morvek {

AnimationManager* gpAnimationManager = nullptr;

AnimationManager::AnimationManager() = default;

AnimationManager::~AnimationManager() { DestroyAll(); }

void AnimationManager::PreThink() {}
void AnimationManager::InitPostWorldLoad() { StartBehaviorKit(); }

// The behaviour pools are the glue's; the kit they are made in is started here first.
void AnimationManager::PreloadBehaviorAssets(const BehaviorData& data)
{
    StartBehaviorKit();
    if (GetAnimationCompServices().applyBehaviorPools)
        GetAnimationCompServices().applyBehaviorPools(data);
}

void AnimationManager::StartBehaviorKit()
{
    if (mBehaviorKitStarted || !GetAnimationCompServices().startBehaviorKit)
        return;
    mBehaviorKitStarted = true;
    GetAnimationCompServices().startBehaviorKit(physicsWorld);
}
void AnimationManager::Update(float) {}

// Each pass steps on from the owner it just served, so components added or
// removed by the code it calls neither end the walk early nor run twice.
void AnimationManager::ThinkAll(float dt)
{
    if (dt == 0.0f)
        return;
    for (size_t i = 0; i < mComps.size();) {
        AnimationComp* comp = mComps[i];
        const RenID owner = comp->owner;
        const RenDrawsScope ownDraws(owner);   // an AI's move set draws from the AI's own stream
        comp->ThinkStep(dt);
        i = mComps.indexAfter(owner);
    }
}

// Every pose first, then their model space in one pass (characters of one
// skeleton four at a time), then the steps that read it: root rotation and
// keyframed bodies.
void AnimationManager::MoveAll(float dt)
{
    if (dt == 0.0f)
        return;
    for (size_t i = 0; i < mComps.size();) {
        AnimationComp* comp = mComps[i];
        const RenID owner = comp->owner;
        const RenDrawsScope ownDraws(owner);
        if (comp->PrepareMoveStep())
            comp->AdvancePose(dt, mModelSpace);
        i = mComps.indexAfter(owner);
    }
    mModelSpace.Run();
    for (size_t i = 0; i < mComps.size();) {
        AnimationComp* comp = mComps[i];
        const RenID owner = comp->owner;
        const RenDrawsScope ownDraws(owner);
        if (comp->moveStepState != AnimationComp::kMoveIdle)
            comp->MoveStep(0, dt);
        i = mComps.indexAfter(owner);
    }
}

void AnimationManager::ReactAll(float dt)
{
    if (dt == 0.0f)
        return;
    for (size_t i = 0; i < mComps.size();) {
        AnimationComp* comp = mComps[i];
        const RenID owner = comp->owner;
        const RenDrawsScope ownDraws(owner);
        if (comp->BeginReactStep())
            comp->ReactStep(0);
        i = mComps.indexAfter(owner);
    }
}

void AnimationManager::SyncSkeletonLods()
{
    for (AnimationComp* comp : mComps) {
        ChoreManager* chores = comp->choreManager;
        Animation::Skeleton* skeleton = chores ? chores->GetSkeleton() : nullptr;
        Ren* ren = RenGetRecord(comp->owner);
        DisplayComp* display = ren ? ren->display : nullptr;
        ModelInstance* instance = display ? display->GetModelInstance() : nullptr;
        if (!skeleton || !instance)
            continue;
        instance->currentSkeletonLevel = uint8_t(skeleton->GetCurrentLevel());
        const int requested = instance->requestedSkeletonLevel;
        if (requested < 0)
            continue;
        if (requested == skeleton->GetCurrentLevel())
            instance->requestedSkeletonLevel = -1;
        else
            chores->SetLevelOfDetail(requested);   // a level the skeleton lacks stays pending
    }
}

void AnimationManager::CreateAnimationComp(RenID ren, uint32_t bodyCollisionFile)
{
    if (ren == kNoRen || mComps.find(ren))
        return;
    if (Ren* record = RenGetRecord(ren))
        record->flags2 |= kRenHasAnimation;
    AnimationComp* comp = new AnimationComp(ren);
    comp->ragdollPhysicsAsset = bodyCollisionFile;
    mComps.insert(comp);
}

void AnimationManager::InitAnimationComp(RenID ren)
{
    if (AnimationComp* comp = mComps.find(ren))
        comp->BindSiblingComps();
}

bool AnimationManager::HasAnimationComp(RenID ren) const { return mComps.find(ren) != nullptr; }

AnimationComp* AnimationManager::GetAnimationComp(RenID ren) const
{
    return const_cast<SortedCompPtrList<AnimationComp>&>(mComps).find(ren);
}

void AnimationManager::DestroyAnimationComp(RenID ren)
{
    AnimationComp* comp = mComps.find(ren);
    if (!comp)
        return;
    comp->RemoveKeyframedBodies();
    if (comp->choreManager)
        mModelSpace.Remove(comp->choreManager->GetController());
    comp->ReleaseOwnedObjects();
    mComps.erase(comp);
    delete comp;
}

void AnimationManager::DestroyAll()
{
    while (!mComps.empty())
        DestroyAnimationComp(mComps[mComps.size() - 1]->owner);
}

void AnimationManager::DestroyComp(RenID ren) { DestroyAnimationComp(ren); }

void AnimationManager::DestroyAllComps() { DestroyAll(); }

ChoreManager* AnimationManager::GetChoreManager(RenID ren)
{
    AnimationComp* comp = gpAnimationManager ? gpAnimationManager->GetAnimationComp(ren) : nullptr;
    return comp ? comp->choreManager : nullptr;
}

} // namespace Morvek
