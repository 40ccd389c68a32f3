/*
 * Owns the breakable components, found by Ren id, and the queue of breaks waiting to happen.
 * ThinkAll first updates every component, which may fill the queue, then takes the queue and runs
 * the breaks, so no break changes the component list while it is being walked.
 */
#include "game/components/BreakableManager.h"

#include "engine/base/GameComp.h"

#include <algorithm>

namespace Morvek {

BreakableManager* gpBreakableManager = nullptr;

BreakableManager::BreakableManager() = default;

BreakableManager::~BreakableManager() { DestroyAllComps(); }

// An entity that already has a component gets the new settings on the same one. The listener is
// not made here but in InitBreakableComp.
void BreakableManager::CreateBreakableComp(RenID ren, const BreakableSettings& s)
{
    if (!RenIsValid(ren))
        return;
    BreakableComp* comp = mComps.find(ren);
    if (!comp) {
        comp = new BreakableComp(ren);
        mComps.insert(comp);
    }
    comp->SetBreakVelocity(s.breakVelocity);
    comp->SetMinMass(s.minMass);
    comp->SetBreakEffect(s.breakEffect);
    comp->SetBreakPrefab(s.breakPrefab);
    comp->SetBreakSound(s.breakSound);
    comp->SetReplacementName(s.replacement);
    comp->SetCharacterContactBreak(s.breakOnContact, s.playerContactOnly ? kBreakLocalPlayer : kBreakAnyCharacter);
    comp->SetCleanupTime(s.cleanupTime);
    comp->SetCleanupMaxVelocity(s.cleanupMaxVelocity);
    comp->SetGripContactBreak(s.breakOnGrippedObjectContact);
}

void BreakableManager::InitBreakableComp(RenID ren)
{
    if (BreakableComp* comp = mComps.find(ren))
        comp->Init();
}

void BreakableManager::PrepareForBuild(RenID ren)
{
    if (BreakableComp* comp = mComps.find(ren))
        comp->PreparePieces();
}

void BreakableManager::DestroyComp(RenID ren)
{
    BreakableComp* comp = mComps.find(ren);
    if (!comp)
        return;
    // Taken off the list first, so nothing that runs while the pieces are destroyed can find this
    // component or delete it a second time.
    mComps.erase(comp);
    comp->DestroyPieces();   // the entity itself is going: it is not put back
    delete comp;
}

void BreakableManager::DestroyAllComps()
{
    // Destroying pieces may end breakables of this list.
    while (!mComps.empty()) {
        // Takes the first entry anew each time, because an index or iterator could go stale.
        BreakableComp* comp = mComps[0];
        mComps.erase(comp);
        comp->DestroyPieces();
        delete comp;
    }
    mComps.clear();
    mPending.clear();
    // Nothing of an unloaded world's pieces may be found again.
    ClearBreakablePrefabRecords();
}

void BreakableManager::QueueBreak(RenID ren)
{
    if (std::find(mPending.begin(), mPending.end(), ren) == mPending.end())
        mPending.push_back(ren);
}

// False also when the breakable is already broken or breaking.
bool BreakableManager::Break(RenID ren)
{
    BreakableComp* comp = mComps.find(ren);
    return comp && comp->Break();
}

void BreakableManager::ThinkAll()
{
    for (size_t i = 0; i < mComps.size(); ++i)
        mComps[i]->Update();
    // A break may create breakables or queue more; those wait for the next pass.
    std::vector<RenID> pending;
    pending.swap(mPending);
    // Looked up again by id, since an earlier break in this pass may have ended the component.
    for (const RenID ren : pending)
        if (BreakableComp* comp = mComps.find(ren))
            comp->DoBreak();
}

void BindBreakableServices()
{
    // The manager is read when the hook runs, so binding may come before it is created.
    GetGameCompHooks().breakRen = [](RenID ren) {
        if (gpBreakableManager)
            gpBreakableManager->Break(ren);
    };
}

} // namespace Morvek
