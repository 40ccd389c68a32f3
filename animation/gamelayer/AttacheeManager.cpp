#include "animation/gamelayer/AttacheeManager.h"

#include "animation/gamelayer/AttachmentManager.h"

namespace Morvek {

AttacheeManager* gpAttacheeManager = nullptr;

void AttacheeComp::DestroyOwnerUnlessKept() const
{
    if ((flags & kSurvivesParent) == 0)
        RenDestroy(renID);
}

AttachPoint* AttacheeComp::GetAttachPoint() const
{
    AttachmentComp* comp = gpAttachmentManager ? gpAttachmentManager->FindComp(parent) : nullptr;
    return comp ? comp->FindAttachPointOfRen(renID) : nullptr;
}

AttacheeManager::AttacheeManager()
    : mPool(kPoolSize, 4, jov::kStaticDataHeap, JOVPoolAllocator::kAllocFromHeap, "AttacheeComp Pool", JOVPoolAllocator::kOneThread)
{
}

AttacheeManager::~AttacheeManager()
{
    DestroyAllComps();
}

AttacheeComp* AttacheeManager::GetOrCreateComp(RenID ren)
{
    if (ren == kNoRen)
        return nullptr;
    if (AttacheeComp* comp = mComps.find(ren))
        return comp;
    AttacheeComp* comp = mPool.Alloc();
    if (comp == nullptr)
        return nullptr;
    comp->renID = ren;
    mComps.insert(comp);
    return comp;
}

AttacheeComp* AttacheeManager::FindComp(RenID ren) const
{
    return const_cast<AttacheeComp*>(mComps.find(ren));
}

void AttacheeManager::DestroyComp(RenID ren)
{
    if (AttacheeComp* comp = mComps.find(ren)) {
        mComps.erase(comp);
        mPool.Free(comp);
    }
}

void AttacheeManager::DestroyAllComps()
{
    for (AttacheeComp* comp : mComps)
        mPool.Free(comp);
    mComps.clear();
}

} // namespace Morvek
