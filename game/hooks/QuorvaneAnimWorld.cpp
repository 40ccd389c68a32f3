/*
 * Answers the animation layer's questions about an entity by finding its component at the moment
 * of the call. Nothing is cached here, and a missing manager or component gives false or a zero
 * id.
 */
#include "game/hooks/QuorvaneAnimWorld.h"

#include "engine/entity/Ren.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/powers/VurorGripComp.h"
#include "game/powers/VurorGripManager.h"
#include "physics/PhysicsComp.h"

namespace GameHooks {

bool QuorvaneAnimWorld::GetVelocity(Morvek::RenID entity, VintraMath::Vec4& out)
{
    const Morvek::Ren* ren = Morvek::RenGetRecord(entity);
    if (ren == nullptr || ren->physics == nullptr)
        return false;
    // Written only on success; on false the caller's vector keeps its earlier contents.
    out = ren->physics->GetVelocity();
    return true;
}

Morvek::RenID QuorvaneAnimWorld::GetAICurrentTarget(Morvek::RenID entity)
{
    const Morvek::AIComp* ai = Morvek::gpAIManager ? Morvek::gpAIManager->GetAIComp(entity) : nullptr;
    return ai ? ai->target : Morvek::RenID(0);
}

bool QuorvaneAnimWorld::GetAIAimTarget(Morvek::RenID entity, VintraMath::Vec4& out)
{
    const Morvek::AIComp* ai = Morvek::gpAIManager ? Morvek::gpAIManager->GetAIComp(entity) : nullptr;
    // The component can itself answer false, so false does not prove that the entity has no AI.
    return ai && ai->GetAimTarget(out);
}

void QuorvaneAnimWorld::RefreshAIAim(Morvek::RenID entity)
{
    if (Morvek::AIComp* ai = Morvek::gpAIManager ? Morvek::gpAIManager->GetAIComp(entity) : nullptr)
        ai->RefreshAim(true);
}

bool QuorvaneAnimWorld::GetAILookAtPos(Morvek::RenID entity, VintraMath::Vec4& out)
{
    const Morvek::AIComp* ai = Morvek::gpAIManager ? Morvek::gpAIManager->GetAIComp(entity) : nullptr;
    if (!ai)
        return false;
    out = ai->perception.GetLookAtPos();
    return true;
}

Morvek::RenID QuorvaneAnimWorld::GetGripHeldRen(Morvek::RenID entity)
{
    Morvek::VurorGripComp* grip = Morvek::gpVurorGripManager ? Morvek::gpVurorGripManager->GetVurorGripComp(entity) : nullptr;
    // Either lookup can come back null, for the grip or for its current slot, and both cases end
    // as id 0.
    const Morvek::VurorGripParams* slot = grip ? grip->Slot(grip->currentSlot) : nullptr;
    return slot ? slot->ren : Morvek::RenID(0);
}

QuorvaneAnimWorld& GetQuorvaneAnimWorld()
{
    // Built on the first call and kept for the process, so the address stored in the animation
    // services stays valid.
    static QuorvaneAnimWorld world;
    return world;
}

} // namespace GameHooks
