/*
 * Keeps one jiggle component per owner in a sorted list and runs its life from creation to
 * deletion. A creator calls CreateComp, stores the definition's type, data and lock in the
 * component, then calls LoadComp. Destroying a component unloads it before deletion, because its
 * destructor releases nothing itself. The animation component reaches the simulation through the
 * three callbacks bound at the end.
 */
#include "simulation/jiggle/MeshJiggleManager.h"

#include "animation/gamelayer/AnimationComp.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/TaskBuilder.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"

namespace Morvek {

MeshJiggleManager* gpMeshJiggleManager = nullptr;

void* MeshJiggleComp::operator new(size_t size)
{
    return jov_alloc_heap(16, size, jov_current_heap(), "", "", __LINE__);
}

void MeshJiggleComp::operator delete(void* p) { jov_free(p); }

void MeshJiggleComp::Load()
{
    mTaskBuilder = new jov::TaskBuilder(128);
    mSim.Load(mOwner, mDefType, mDefData);
    mLoaded = 1;
}

void MeshJiggleComp::Unload()
{
    delete mTaskBuilder;  // the builder frees the command buffer it owns
    mTaskBuilder = nullptr;
    // The record arrays exist only after Load, so a component destroyed before loading skips this.
    if (mLoaded)
        mSim.FreeRecords();
    mLoaded = 0;
    // The lock is what keeps mDefData in memory, so the pointer is dropped along with it.
    if (mDefItem) {
        AssetCatalog::UnlockAsset(mDefItem);
        mDefItem = nullptr;
    }
    mDefData = nullptr;
}

MeshJiggleManager::MeshJiggleManager() = default;

MeshJiggleManager::~MeshJiggleManager()
{
    DestroyAllComps();
    mComps.free(0);
}

void MeshJiggleManager::ReactAll()
{
    for (MeshJiggleComp* comp : mComps)
        if (mDebugDisplay)
            comp->mSim.DebugDisplay();
}

MeshJiggleComp* MeshJiggleManager::CreateComp(RenID owner)
{
    // A repeated call returns the same component, with its state untouched.
    if (MeshJiggleComp* existing = mComps.find(owner))
        return existing;
    MeshJiggleComp* comp = new MeshJiggleComp(owner);
    mComps.insert(comp);
    return comp;
}

MeshJiggleComp* MeshJiggleManager::LoadComp(RenID owner)
{
    MeshJiggleComp* comp = mComps.find(owner);
    if (comp)
        comp->Load();
    return comp;
}

void MeshJiggleManager::DestroyComp(RenID owner)
{
    MeshJiggleComp* comp = mComps.find(owner);
    if (!comp)
        return;
    comp->Unload();
    // The list reads its key, mOwner, out of the component, so the entry must go before the object
    // does.
    mComps.erase(comp);
    delete comp;
}

void MeshJiggleManager::DestroyAllComps()
{
    // The entries are not erased one by one, which would change the list under the loop; the list
    // holds dead pointers until clear.
    for (MeshJiggleComp* comp : mComps) {
        comp->Unload();
        delete comp;
    }
    mComps.clear();
}

void BindMeshJiggleServices(AnimationCompServices& services)
{
    // Each callback looks the manager and component up again at every call, so a missing or
    // destroyed one is simply passed over.
    services.hasJiggle = [](RenID ren) {
        return gpMeshJiggleManager != nullptr && gpMeshJiggleManager->FindComp(ren) != nullptr;
    };
    services.runJiggle = [](RenID ren) {
        if (MeshJiggleComp* comp = gpMeshJiggleManager ? gpMeshJiggleManager->FindComp(ren) : nullptr)
            comp->Update(nullptr);
    };
    services.primeJiggle = [](RenID ren) {
        if (MeshJiggleComp* comp = gpMeshJiggleManager ? gpMeshJiggleManager->FindComp(ren) : nullptr)
            comp->mSim.Prime();
    };
}

} // namespace Morvek
