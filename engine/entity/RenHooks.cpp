/*
 * Holds the function tables through which the entity operations reach the managers of other
 * subsystems. Static initialisation binds the library's own managers; other code then sets steps
 * by enum value, or writes hooks straight into the struct that GetRenHooks returns. The enum value
 * is the array index, so it alone decides a step's place in the order. All of this is one global
 * state, which ResetRenHooks brings back to the defaults.
 */
#include "engine/entity/RenHooks.h"

#include "engine/entity/GroupManager.h"
#include "engine/entity/LightManager.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/ManagersRegistry.h"

namespace Morvek {

namespace {

RenCompDestroyFn gDestroySteps[size_t(RenDestroyStep::Count)];
RenDestroyAllFn gDestroyAllSteps[size_t(RenDestroyAllStep::Count)];
RenSubsystemHooks gHooks;

// The order of the statements here has no effect: lights are bound before locations for emptying,
// yet their index is the later one. Each lambda reads its manager pointer when it is called, so a
// manager may be created or destroyed after the binding and is skipped while the pointer is null.
void BindDefaults()
{
    gDestroySteps[size_t(RenDestroyStep::LocationManager)] = [](RenID h) {
        if (gpLocationManager != nullptr)
            gpLocationManager->DestroyComp(h);
    };
    gDestroySteps[size_t(RenDestroyStep::LightManager)] = [](RenID h) {
        if (gpLightManager != nullptr)
            gpLightManager->DestroyComp(h);
    };
    gDestroyAllSteps[size_t(RenDestroyAllStep::LightManager)] = [](bool) {
        if (gpLightManager != nullptr)
            gpLightManager->DestroyAllComps();
    };
    gHooks.setLightEnabled = [](Ren* ren, bool enabled) {
        if (gpLightManager != nullptr)
            gpLightManager->SetEnabled(ren, enabled);
    };
    gDestroyAllSteps[size_t(RenDestroyAllStep::LocationManager)] = [](bool) {
        if (gpLocationManager != nullptr)
            gpLocationManager->DestroyAllComps();
    };
    gDestroySteps[size_t(RenDestroyStep::ManagersRegistry)] = [](RenID h) {
        if (gpManagersRegistry != nullptr)
            gpManagersRegistry->DestroyComp(h);
    };
    // Groups have a step only for emptying everything; the per-entity enum has no entry for them.
    gDestroyAllSteps[size_t(RenDestroyAllStep::GroupManager)] = [](bool) {
        if (gpGroupManager != nullptr)
            gpGroupManager->DestroyAllComps();
    };
    gDestroyAllSteps[size_t(RenDestroyAllStep::ManagersRegistry)] = [](bool) {
        if (gpManagersRegistry != nullptr)
            gpManagersRegistry->DestroyAllComps();
    };
}

// The comma expression runs BindDefaults during static initialisation. The tables above it start
// out null without any code running, so nothing later wipes these bindings.
const bool gDefaultsBound = (BindDefaults(), true);

} // namespace

void SetRenDestroyStep(RenDestroyStep step, RenCompDestroyFn fn)
{
    if (step < RenDestroyStep::Count)
        gDestroySteps[size_t(step)] = fn;
}

RenCompDestroyFn GetRenDestroyStep(RenDestroyStep step)
{
    // An out-of-range step reads as null, the same as an unbound one, so a caller needs only the
    // null test.
    return step < RenDestroyStep::Count ? gDestroySteps[size_t(step)] : nullptr;
}

void SetRenDestroyAllStep(RenDestroyAllStep step, RenDestroyAllFn fn)
{
    if (step < RenDestroyAllStep::Count)
        gDestroyAllSteps[size_t(step)] = fn;
}

RenDestroyAllFn GetRenDestroyAllStep(RenDestroyAllStep step)
{
    return step < RenDestroyAllStep::Count ? gDestroyAllSteps[size_t(step)] : nullptr;
}

RenSubsystemHooks& GetRenHooks() { return gHooks; }

void ResetRenHooks()
{
    // Clearing comes first because BindDefaults writes only its own few entries; without it, steps
    // bound by others would survive the reset.
    for (auto& fn : gDestroySteps)
        fn = nullptr;
    for (auto& fn : gDestroyAllSteps)
        fn = nullptr;
    // Assigned in place, so references handed out by GetRenHooks stay valid and see the defaults.
    gHooks = RenSubsystemHooks{};
    BindDefaults();
}

} // namespace Morvek

std::span<const jov::ServiceSlot> Morvek::RenSubsystemHooks::Slots()
{
    // Static, because the returned span only points at the array. A hook added to the struct needs
    // its own line here to be listed.
    static const jov::ServiceSlot kSlots[] = {
        JOV_SERVICE_SLOT(Morvek::RenSubsystemHooks, gameDestroyAllRens),
        JOV_SERVICE_SLOT(Morvek::RenSubsystemHooks, detachAllAttached),
        JOV_SERVICE_SLOT(Morvek::RenSubsystemHooks, setAttachedVisible),
        JOV_SERVICE_SLOT(Morvek::RenSubsystemHooks, setAttachedAlpha),
        JOV_SERVICE_SLOT(Morvek::RenSubsystemHooks, setDisplayAlpha),
        JOV_SERVICE_SLOT(Morvek::RenSubsystemHooks, addPhysicsToWorld),
        JOV_SERVICE_SLOT(Morvek::RenSubsystemHooks, readdAttachments),
        JOV_SERVICE_SLOT(Morvek::RenSubsystemHooks, addDestructible),
        JOV_SERVICE_SLOT(Morvek::RenSubsystemHooks, stopAnimation),
        JOV_SERVICE_SLOT(Morvek::RenSubsystemHooks, removePhysicsFromWorld),
        JOV_SERVICE_SLOT(Morvek::RenSubsystemHooks, removeDestructible),
        JOV_SERVICE_SLOT(Morvek::RenSubsystemHooks, releaseAttachments),
        JOV_SERVICE_SLOT(Morvek::RenSubsystemHooks, attachRen),
        JOV_SERVICE_SLOT(Morvek::RenSubsystemHooks, setLightEnabled),
        JOV_SERVICE_SLOT(Morvek::RenSubsystemHooks, getWorldExtents),
        JOV_SERVICE_SLOT(Morvek::RenSubsystemHooks, physicsEntityRen),
        JOV_SERVICE_SLOT(Morvek::RenSubsystemHooks, collisionHitObject),
        JOV_SERVICE_SLOT(Morvek::RenSubsystemHooks, ownDraws),
    };
    return kSlots;
}
