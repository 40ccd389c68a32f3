/*
 * Finds, creates and destroys display components through entity handles, ramps the renderer's fog
 * values towards a target, and hides or shows the render items of an entity and of what is
 * attached to it. Fog runs in two stages: a start call stores targets and rates, and each step
 * writes the render globals until no value is still moving. Hide and unhide requests wait in
 * queues until DrainLayerQueues turns them into flag changes, walking the attachments through the
 * hook table. The hooks, both queues and the remembered list flags are process-wide statics rather
 * than manager members, so they outlive any one manager.
 */
#include "JovTech/System/MorvekRenderer/Display/DisplayManager.h"

#include "JovTech/System/MorvekRenderer/Display/DisplayInternal.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/PerInstanceMaterials.h"
#include "JovTech/System/MorvekRenderer/Scene/ReflectorGroup.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderGlobals.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"

#include <cmath>
#include <unordered_map>

namespace Morvek {

DisplayManager* gpDisplayManager = nullptr;

namespace {

// Transitions this short, zero and negative lengths included, are applied at once, which also
// keeps the rate divisions away from a zero length.
constexpr float kFogAtOnceSeconds = 0.1f;
// Compared both with the colour's distance in RGB space and with the gap of each single fog value,
// in that value's own units.
constexpr float kFogTolerance = 0.01f;
constexpr uint32_t kHideMask = 0x20000;            // only the shadow-casting list survives
constexpr uint32_t kWeaponStaysMask = 0x80017F;    // a mask that keeps any of these lists leaves the weapon shown
constexpr int kMaxAttachDepth = 32;                // attachment chains deeper than this are taken as a loop
// Size of the stack array each recursion level fills; attachments beyond it are neither hidden nor
// restored.
constexpr int kMaxAttached = 64;

// Textures every display component may fall back to for baked lighting.
const char* const kDefaultBakedTextures[] = {
    "Shared/ShaderNetworks/DefaultTextures/DefaultLightMap.dds",
    "Shared/ShaderNetworks/DefaultTextures/DefaultAmbientOcclusion.dds",
    "Shared/ShaderNetworks/DefaultTextures/DefaultBounceMap.dds",
    "Shared/ShaderNetworks/DefaultTextures/DefaultBakedShadow.dds",
    "Shared/ShaderNetworks/DefaultTextures/DefaultNorm.dds",
};

std::vector<RenID>& HideQueue()
{
    static std::vector<RenID> queue;
    return queue;
}

std::vector<RenID>& UnhideQueue()
{
    static std::vector<RenID> queue;
    return queue;
}

// Without a binding to recompute an item's list flags from its material,
// hiding remembers the flags each item had so that unhiding can give them back.
std::unordered_map<RenderItemHeader*, uint32_t>& SavedListFlags()
{
    // Keyed by the item header's address, so an entry must be erased before that header is freed,
    // or a new header at the same address would inherit old flags.
    static std::unordered_map<RenderItemHeader*, uint32_t> saved;
    return saved;
}

ModelInstance* InstanceOf(RenID h)
{
    Ren* ren = RenGetRecord(h);
    return ren && ren->display ? ren->display->modelInstance : nullptr;
}

// Sets moving but never clears it, so one flag can gather the result of several calls. With a rate
// of 10 and a dt of 0.05, a value of 10 heading for 30 becomes 10.5; once the gap is 0.5 or less
// it lands exactly on 30.
void StepScalar(float& current, float target, float rate, float dt, bool& moving)
{
    const float diff = target - current;
    if (diff > kFogTolerance && diff > rate * dt) {
        current += rate * dt;
        moving = true;
    } else {
        current = target;
    }
}

} // namespace

DisplayHooks& GetDisplayHooks()
{
    static DisplayHooks hooks;
    return hooks;
}

void ResetDisplayHooks()
{
    // Assigns over the existing table, so references handed out earlier stay valid and see the
    // cleared hooks.
    GetDisplayHooks() = DisplayHooks();
}

// Leaves the remaining hooks as they were. Binding refreshItemListFlags also changes how hiding
// works: flags are then recomputed on restore, and none are remembered.
void BindRendererDisplayHooks(DisplayHooks& hooks)
{
    hooks.setItemMaterial = &RenderItem::SetMaterial;
    hooks.refreshItemListFlags = &RenderItem::UpdateDrawLists;
    hooks.resolveMeshMaterial = &ResolveMeshMaterial;
    hooks.addPerInstance = &AddPerInstanceOfKind;
    hooks.registerReflectorMeshes = &RegisterReflectorMeshes;
    hooks.setItemMaterialsFlag = &ModelInstance::SetItemMaterialsFlag;
}

DisplayFrameState& GetDisplayFrameState()
{
    static DisplayFrameState state;
    return state;
}

DisplayManager::DisplayManager()
{
    for (const char* name : kDefaultBakedTextures)
        AssetCatalog::PreloadAssetByName(name);
}

DisplayManager::~DisplayManager()
{
    DestroyAllComps();
}

// Overwrites both links, so the component must not be in the list already.
void DisplayManager::Link(DisplayComp* comp)
{
    comp->previous = nullptr;
    comp->next = m_head;
    if (m_head)
        m_head->previous = comp;
    m_head = comp;
}

void DisplayManager::Unlink(DisplayComp* comp)
{
    // A component without a predecessor moves the head only if it is the head. With both links
    // cleared at the end, a second call for the same component changes nothing.
    if (comp->previous)
        comp->previous->next = comp->next;
    else if (m_head == comp)
        m_head = comp->next;
    if (comp->next)
        comp->next->previous = comp->previous;
    comp->previous = nullptr;
    comp->next = nullptr;
}

DisplayComp* DisplayManager::FindComp(RenID h) const
{
    Ren* ren = RenGetRecord(h);
    return ren ? ren->display : nullptr;
}

DisplayComp* DisplayManager::CreateComp(RenID h, uint32_t actorKey)
{
    Ren* ren = RenGetRecord(h);
    if (!ren)
        return nullptr;
    // An existing component is returned unchanged, and actorKey is then ignored.
    if (ren->display)
        return ren->display;
    ren->flags2 |= kRenHasDisplay;
    DisplayComp* comp = new DisplayComp(*this, h, actorKey);
    // Set only after construction, so a FindComp for this entity made from inside the constructor
    // still returns null.
    ren->display = comp;
    return comp;
}

DisplayComp* DisplayManager::InitComp(RenID h)
{
    DisplayComp* comp = FindComp(h);
    if (!comp)
        return nullptr;
    comp->CreateModelInstance();
    return comp;
}

void DisplayManager::DestroyComp(RenID h)
{
    DisplayComp* comp = FindComp(h);
    if (!comp)
        return;
    comp->DestroyModelInstance();
    delete comp;
}

void DisplayManager::DestroyAllComps()
{
    // Relies on each deletion taking the component off the list; the head has to advance or the
    // loop would delete the same pointer again.
    while (m_head)
        delete m_head;
}

void DisplayManager::StartFogTransition(const float colour[3], float nearDistance, float farDistance, float density,
                                        float seconds)
{
    RenderGlobals& g = GetRenderGlobals();
    if (seconds <= kFogAtOnceSeconds) {
        for (int i = 0; i < 3; ++i)
            g.fogColour[i] = colour[i];
        g.fogNear = nearDistance;
        g.fogFar = farDistance;
        g.fogDensity = density;
        // Also cancels a transition still under way, which would otherwise pull the values away
        // again at the next step.
        m_fogActive = 0;
        return;
    }
    // Rates are measured from the present globals, so a start during a running transition
    // continues from where the fog is now. From black to (0.3, 0.4, 0) the distance is 0.5, which
    // over 2 seconds gives a colour rate of 0.25 per second.
    float distance = 0.0f;
    for (int i = 0; i < 3; ++i) {
        m_targetColour[i] = colour[i];
        const float d = colour[i] - g.fogColour[i];
        distance += d * d;
    }
    m_targetNear = nearDistance;
    m_targetFar = farDistance;
    m_targetDensity = density;
    m_colourRate = std::sqrt(distance) / seconds;
    m_nearRate = (nearDistance - g.fogNear) / seconds;
    m_farRate = (farDistance - g.fogFar) / seconds;
    m_densityRate = (density - g.fogDensity) / seconds;
    m_fogActive = 1;
}

void DisplayManager::StepFogTransition()
{
    // Without a bound frame time the step is zero, so a colour still away from its target stays
    // put and the transition remains active.
    const float* dt = GetDisplayHooks().frameTime;
    StepFogTransition(dt ? *dt : 0.0f);
}

void DisplayManager::StepFogTransition(float dt)
{
    if (!m_fogActive)
        return;
    RenderGlobals& g = GetRenderGlobals();
    bool moving = false;

    float d[3];
    float length2 = 0.0f;
    for (int i = 0; i < 3; ++i) {
        d[i] = m_targetColour[i] - g.fogColour[i];
        length2 += d[i] * d[i];
    }
    const float length = std::sqrt(length2);
    // All three channels move along the straight line to the target, keeping their proportions. At
    // rate 0.25, dt 0.1 and length 0.5 the scale is 0.05, so a gap of (0.3, 0.4, 0) adds (0.015,
    // 0.02, 0). The last step copies the target exactly instead of overshooting.
    if (length > kFogTolerance && length > m_colourRate * dt) {
        const float scale = m_colourRate * dt / length;
        for (int i = 0; i < 3; ++i)
            g.fogColour[i] += d[i] * scale;
        moving = true;
    } else {
        for (int i = 0; i < 3; ++i)
            g.fogColour[i] = m_targetColour[i];
    }

    StepScalar(g.fogNear, m_targetNear, m_nearRate, dt, moving);
    StepScalar(g.fogFar, m_targetFar, m_farRate, dt, moving);
    StepScalar(g.fogDensity, m_targetDensity, m_densityRate, dt, moving);
    // The transition ends in the first step where colour, near, far and density have all arrived.
    if (!moving)
        m_fogActive = 0;
}

void DisplayManager::QueueHideFromLayer(RenID ren)
{
    HideQueue().push_back(ren);
}

void DisplayManager::QueueUnhideFromLayer(RenID ren)
{
    UnhideQueue().push_back(ren);
}

namespace {

// Clears every list flag outside the mask, on the entity's own items first and then down its
// attachments. Masks add up over repeated calls, so a duplicate request is harmless. With the hide
// mask, flags of 0x20101 become 0x20000.
void MaskItems(RenID h, uint32_t mask, bool recurse, int depth)
{
    if (!RenIsValid(h) || depth > kMaxAttachDepth)
        return;
    if (ModelInstance* instance = InstanceOf(h)) {
        ModelInstanceHeader* header = instance->header;
        const bool remember = GetDisplayHooks().refreshItemListFlags == nullptr;
        for (uint32_t i = 0; header && i < header->itemCount; ++i) {
            RenderItemHeader* item = header->itemHeaders[i];
            if (remember)
                SavedListFlags().emplace(item, item->flags);   // the first hide's flags are the ones to restore
            item->flags &= mask;
        }
    }
    const DisplayHooks& hooks = GetDisplayHooks();
    if (!recurse || !hooks.attachedRens)
        return;
    RenID attached[kMaxAttached];
    const int count = hooks.attachedRens(h, attached, kMaxAttached);
    // The hook's count may exceed the array, hence the second bound.
    for (int i = 0; i < count && i < kMaxAttached; ++i) {
        MaskItems(attached[i], mask, true, depth + 1);
        // The hide mask 0x20000 shares no bit with 0x80017F, so hiding an entity also hides the
        // weapons of its attachments. The root entity's own weapon is not touched here.
        if ((mask & kWeaponStaysMask) == 0 && hooks.setMeleeWeaponHidden)
            hooks.setMeleeWeaponHidden(attached[i], true);
    }
}

// Mirrors MaskItems over the same attachment walk. An item with no remembered flags keeps its
// current ones, so unhiding something that was never hidden is harmless.
void RestoreItems(RenID h, bool recurse, int depth)
{
    if (!RenIsValid(h) || depth > kMaxAttachDepth)
        return;
    const DisplayHooks& hooks = GetDisplayHooks();
    if (ModelInstance* instance = InstanceOf(h)) {
        ModelInstanceHeader* header = instance->header;
        for (uint32_t i = 0; header && i < header->itemCount; ++i) {
            RenderItemHeader* item = header->itemHeaders[i];
            if (hooks.refreshItemListFlags) {
                hooks.refreshItemListFlags(item->renderItem);
                continue;
            }
            auto saved = SavedListFlags().find(item);
            if (saved != SavedListFlags().end()) {
                item->flags = saved->second;
                // Erased once used, so the next hide remembers the flags of that time rather than
                // these.
                SavedListFlags().erase(saved);
            }
        }
    }
    if (!recurse || !hooks.attachedRens)
        return;
    RenID attached[kMaxAttached];
    const int count = hooks.attachedRens(h, attached, kMaxAttached);
    for (int i = 0; i < count && i < kMaxAttached; ++i) {
        RestoreItems(attached[i], true, depth + 1);
        if (hooks.setMeleeWeaponHidden)
            hooks.setMeleeWeaponHidden(attached[i], false);
    }
}

} // namespace

// Has to run while the instance's header and item array are still readable, since the entries are
// found through them. The walk stops as soon as nothing is remembered.
void ForgetSavedListFlags(ModelInstance* instance)
{
    ModelInstanceHeader* header = instance ? instance->header : nullptr;
    for (uint32_t i = 0; header && i < header->itemCount && !SavedListFlags().empty(); ++i)
        SavedListFlags().erase(header->itemHeaders[i]);
}

// Pending requests are dropped without being carried out, and items hidden at this point keep
// their masked flags because the remembered ones are gone.
void ClearLayerQueues()
{
    HideQueue().clear();
    UnhideQueue().clear();
    SavedListFlags().clear();
}

void DisplayManager::MaskRenItems(RenID ren, uint32_t mask, bool recurse)
{
    MaskItems(ren, mask, recurse, 0);
}

void DisplayManager::RestoreRenItems(RenID ren, bool recurse)
{
    RestoreItems(ren, recurse, 0);
}

void DrainLayerQueues(DisplayManager& manager)
{
    // Hides go first, so an entity found in both queues ends up shown, whichever request came
    // first. Each handle is popped before it is handled, and within a queue the newest request is
    // served first.
    std::vector<RenID>& hide = HideQueue();
    while (!hide.empty()) {
        const RenID h = hide.back();
        hide.pop_back();
        manager.MaskRenItems(h, kHideMask, true);
    }
    std::vector<RenID>& unhide = UnhideQueue();
    while (!unhide.empty()) {
        const RenID h = unhide.back();
        unhide.pop_back();
        manager.RestoreRenItems(h, true);
    }
}

} // namespace Morvek

std::span<const jov::ServiceSlot> Morvek::DisplayHooks::Slots()
{
    // Static because the returned span only points at the array. A member added to DisplayHooks
    // needs an entry here to be seen by name; toolMode uses the value form, being a plain bool
    // rather than a pointer.
    static const jov::ServiceSlot kSlots[] = {
        JOV_SERVICE_SLOT(Morvek::DisplayHooks, queueAddModelInstance),
        JOV_SERVICE_SLOT(Morvek::DisplayHooks, queueRemoveModelInstance),
        JOV_SERVICE_SLOT(Morvek::DisplayHooks, removeInstanceDecals),
        JOV_SERVICE_SLOT(Morvek::DisplayHooks, releaseRigidBodies),
        JOV_SERVICE_SLOT(Morvek::DisplayHooks, hasSkeletonBinding),
        JOV_SERVICE_SLOT(Morvek::DisplayHooks, bindModelInstance),
        JOV_SERVICE_SLOT(Morvek::DisplayHooks, attachedRens),
        JOV_SERVICE_SLOT(Morvek::DisplayHooks, setMeleeWeaponHidden),
        JOV_SERVICE_SLOT(Morvek::DisplayHooks, registerReflectorMeshes),
        JOV_SERVICE_SLOT(Morvek::DisplayHooks, setItemMaterialsFlag),
        JOV_SERVICE_SLOT(Morvek::DisplayHooks, resolveMeshMaterial),
        JOV_SERVICE_SLOT(Morvek::DisplayHooks, setItemMaterial),
        JOV_SERVICE_SLOT(Morvek::DisplayHooks, refreshItemListFlags),
        JOV_SERVICE_SLOT(Morvek::DisplayHooks, createMaterialFromText),
        JOV_SERVICE_SLOT(Morvek::DisplayHooks, addPerInstance),
        JOV_SERVICE_SLOT(Morvek::DisplayHooks, tetTextureOf),
        JOV_SERVICE_SLOT(Morvek::DisplayHooks, dmmObjectId),
        JOV_SERVICE_SLOT(Morvek::DisplayHooks, installDmmCallback),
        JOV_SERVICE_SLOT(Morvek::DisplayHooks, sectorLightingVolumes),
        JOV_SERVICE_SLOT(Morvek::DisplayHooks, evaluateWind),
        JOV_SERVICE_SLOT(Morvek::DisplayHooks, findModelAsset),
        JOV_SERVICE_SLOT(Morvek::DisplayHooks, frameTime),
        JOV_SERVICE_VALUE(Morvek::DisplayHooks, toolMode),
    };
    return kSlots;
}
