#include "game/locomotion/ActionResource.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "engine/root/EngineAllocation.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/locomotion/ActionMobilityControl.h"
#include "game/locomotion/CharacterActionSet.h"

namespace Morvek {

const uint32_t kActionResourceDesiredSpeed = NameCrc("ActionResource_DesiredSpeed");
const uint32_t kActionResourceDestinationPoint = NameCrc("ActionResource_DestinationPoint");
const uint32_t kActionResourceDistanceToTarget = NameCrc("ActionResource_DistanceToTarget");
const uint32_t kActionResourceEngagedInCombat = NameCrc("ActionResource_EngagedInCombat");
const uint32_t kActionResourceFacing2D = NameCrc("ActionResource_Facing2D");
const uint32_t kActionResourceHeading2D = NameCrc("ActionResource_Heading2D");
const uint32_t kActionResourceLocomotionLock = NameCrc("ActionResource_LocomotionLock");
const uint32_t kActionResourceMobilityType = NameCrc("ActionResource_MobilityType");
const uint32_t kActionResourceRun = NameCrc("ActionResource_Run");

void* ActionResourceBase::operator new(size_t size) { return EngineAllocate(size, "Morvek::ActionResourceBase"); }
void ActionResourceBase::operator delete(void* block) { EngineFree(block); }

int ActionResourceMobilityTypePlenk::Get() const
{
    if (IsPlayerRen(sourceRen)) {
        const ActionMobilityControl* selector = GetActionMobilityControl(sourceRen);
        return selector ? selector->GetMobilityType() : 0;
    }
    const QuorvaneServices& services = GetQuorvaneServices();
    if (IsAIRen(sourceRen) && services.aiMobilityType)
        return services.aiMobilityType(sourceRen);
    return 0;
}

void ActionResourceList::SetResource(uint32_t id, ActionResourceBase* resource)
{
    for (auto& [entryId, held] : entries) {
        if (entryId != id)
            continue;
        ActionResourceBase* old = held;
        held = resource;
        if (old != resource)
            delete old;
        return;
    }
    if (resource != nullptr)
        entries.emplace_back(id, resource);
}

ActionResourceBase* ActionResourceList::FindResource(uint32_t id) const
{
    for (const auto& [entryId, held] : entries)
        if (entryId == id)
            return held;
    return nullptr;
}

void ActionResourceList::DeleteAll()
{
    for (auto& entry : entries) {
        ActionResourceBase* gone = entry.second;
        entry.second = nullptr;
        delete gone;
    }
    entries.clear();
}

ActionResourceList* GetCharacterActionResources(RenID ren)
{
    CharacterComp* character = FindCharacterComp(ren);
    return character ? &character->GetActionResources() : nullptr;
}

float GetDesiredSpeedResource(const ActionResourceList& list)
{
    const auto* r = dynamic_cast<const ActionResourceDesiredSpeed*>(list.FindResource(kActionResourceDesiredSpeed));
    return r ? r->Get() : 0.0f;
}

float GetHeadingResource(const ActionResourceList& list, VintraMath::Vec4& out)
{
    out = VintraMath::Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    const auto* r = dynamic_cast<const ActionResourceHeading2D*>(list.FindResource(kActionResourceHeading2D));
    if (r == nullptr)
        return 0.0f;
    r->Get(out);
    return r->GetMagnitude();
}

float GetDistanceToTargetResource(const ActionResourceList& list)
{
    const auto* r = dynamic_cast<const ActionResourceDistanceToTarget*>(list.FindResource(kActionResourceDistanceToTarget));
    float distance = 0.0f;
    if (r)
        r->Get(distance);
    return distance;
}

int GetMobilityTypeResource(const ActionResourceList& list)
{
    const auto* r = dynamic_cast<const ActionResourceMobilityType*>(list.FindResource(kActionResourceMobilityType));
    return r ? r->Get() : 0;
}

bool IsLocomotionLocked(const ActionResourceList& list)
{
    const auto* r = dynamic_cast<const ActionResourceLocomotionLock*>(list.FindResource(kActionResourceLocomotionLock));
    return r && r->lockCount > 0;
}

} // namespace Morvek
