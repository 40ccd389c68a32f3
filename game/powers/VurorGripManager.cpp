/*
 * Keeps one grip component for each gripping Ren and drives them together. Creation and
 * initialisation are separate calls, so a component can exist before it is bound to its siblings.
 * The queries about a gripped Ren walk the whole map, because it is keyed by the owner and not by
 * what is held. Removal takes a component out of the map before deleting it, so a lookup made
 * during destruction no longer finds it.
 */
#include "game/powers/VurorGripManager.h"

#include "engine/base/EngineTime.h"

namespace Morvek {

VurorGripManager* gpVurorGripManager = nullptr;

VurorGripManager::VurorGripManager() = default;
VurorGripManager::~VurorGripManager() { DestroyAllComps(); }

VurorGripComp* FindVurorGripComp(RenID ren) { return gpVurorGripManager ? gpVurorGripManager->GetVurorGripComp(ren) : nullptr; }

void VurorGripManager::ThinkAll()
{
    if (gEngineFrameTime == 0.0f)
        return;
    // The loop runs on the live map: adding a component during a Think leaves the iterator valid,
    // but erasing the one whose Think is running would not.
    for (auto& [ren, comp] : mComps)
        comp->Think();
}

VurorGripComp* VurorGripManager::CreateVurorGripComp(RenID ren)
{
    if (ren == 0)
        return nullptr;
    if (VurorGripComp* comp = GetVurorGripComp(ren))
        return comp;
    VurorGripComp* comp = new VurorGripComp(ren);
    mComps.emplace(ren, comp);
    return comp;
}

VurorGripComp* VurorGripManager::InitVurorGripComp(RenID ren)
{
    VurorGripComp* comp = GetVurorGripComp(ren);
    if (comp)
        comp->Init();
    return comp;
}

VurorGripComp* VurorGripManager::GetVurorGripComp(RenID ren) const
{
    const auto it = mComps.find(ren);
    return it == mComps.end() ? nullptr : it->second;
}

VurorGripComp* VurorGripManager::FindGripperOf(RenID ren) const
{
    if (ren == 0)   // a free slot holds Ren 0
        return nullptr;
    // The map is ordered by owner handle, so if two components hold the same Ren, the one with the
    // lower owner handle is returned.
    for (const auto& [owner, comp] : mComps)
        if (comp->FindGrippedSlot(ren) >= 0)
            return comp;
    return nullptr;
}

void VurorGripManager::ReplaceGripped(RenID oldRen, RenID newRen)
{
    if (oldRen == 0)
        return;
    for (const auto& [owner, comp] : mComps)
        if (const int slot = comp->FindGrippedSlot(oldRen); slot >= 0)
            comp->ReplaceSlotRen(newRen, slot);
}

void VurorGripManager::ForgetGuidedRen(RenID ren)
{
    for (const auto& [owner, comp] : mComps)
        comp->ForgetGuidedRen(ren);
}

void VurorGripManager::DestroyComp(RenID ren)
{
    const auto it = mComps.find(ren);
    if (it == mComps.end())
        return;
    VurorGripComp* comp = it->second;
    mComps.erase(it);
    delete comp;
}

void VurorGripManager::DestroyAllComps()
{
    // A component's destructor destroys its anchor Ren, which reaches the manager: take the map first.
    std::map<RenID, VurorGripComp*> comps;
    comps.swap(mComps);
    for (auto& [ren, comp] : comps)
        delete comp;
}

} // namespace Morvek
