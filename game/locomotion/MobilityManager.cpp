#include "game/locomotion/MobilityManager.h"

#include "game/locomotion/MobilityComp.h"

#include "engine/root/EngineTime.h"

#include "JovTech/System/ScriptEngine/modules/MobilityScriptModule.h"

namespace Morvek {

MobilityManager* gpMobilityManager = nullptr;

RenID SortedCompOwner<MobilityComp>::Get(const MobilityComp* comp) { return comp->ownerRen; }

namespace {

// The scripts' requests reach the process-wide manager's movers.
bool ScriptRequestPathToPosition(RenID ren, const float position[3], float speed, uint32_t flags)
{
    MobilityComp* mover = FindMobilityComp(ren);
    if (mover == nullptr)
        return false;
    MobilityRequestParams params{int(ren)};
    params.speed = speed;
    params.flags = flags;
    mover->RequestPathToPosition(VintraMath::Vec4(position[0], position[1], position[2], 0.0f), 0.0f, params);
    return true;
}

} // namespace

MobilityManager::MobilityManager()
{
    MorvekLua::MobilityScriptSource source;
    source.requestPathToPosition = &ScriptRequestPathToPosition;
    MorvekLua::SetMobilityScriptSource(source);
}

MobilityManager::~MobilityManager()
{
    DestroyAllComps();
    MorvekLua::SetMobilityScriptSource({});
}

MobilityComp* MobilityManager::GetOrCreateMobilityComp(RenID ren)
{
    if (MobilityComp* comp = mComps.find(ren))
        return comp;
    if (!RenIsValid(ren))
        return nullptr;
    auto* comp = new MobilityComp(ren);
    mComps.insert(comp);
    return comp;
}

void MobilityManager::InitMobilityComp(RenID ren)
{
    if (MobilityComp* comp = mComps.find(ren))
        comp->Init();
}

void MobilityManager::ThinkAll()
{
    if (gEngineFrameTime == 0.0f)
        return;
    // A think may destroy entities or make new movers: the walk steps on
    // from the owner it just served.
    for (size_t i = 0; i < mComps.size();) {
        MobilityComp* comp = mComps[i];
        const RenID owner = comp->ownerRen;
        comp->Think();
        i = mComps.indexAfter(owner);
    }
}

void MobilityManager::DestroyComp(RenID ren)
{
    MobilityComp* comp = mComps.find(ren);
    if (comp == nullptr)
        return;
    mComps.erase(comp);
    delete comp;
}

void MobilityManager::DestroyAllComps()
{
    // Taken out first: a component's destruction may ask the manager about others.
    std::vector<MobilityComp*> comps;
    comps.swap(mComps.vector());
    for (MobilityComp* comp : comps)
        delete comp;
}

MobilityComp* FindMobilityComp(RenID ren) { return gpMobilityManager ? gpMobilityManager->GetMobilityComp(ren) : nullptr; }

} // namespace Morvek
