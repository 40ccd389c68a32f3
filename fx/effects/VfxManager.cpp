/*
 * Runs effects through hooks: each Ren's component holds a list of hooks, and game calls mostly
 * just change a hook's state. The per-frame UpdateAll turns a wanted hook into a running
 * fx::Effect once its Ren is in view and its delay has passed, and drops effects that ended or
 * went out of sight. Effects are parented by raw pointer to the Ren's location matrix, and hooks,
 * tracked slots and moving transforms hold raw effect pointers. So DetachEffects must run before a
 * matrix goes away, and ForgetEffect or ForgetAllEffects before an effect is destroyed.
 */
#include "fx/effects/VfxManager.h"

#include "fx/effects/EffectSystems.h"
#include "fx/effects/VfxLight.h"
#include "fx/particles/Effect.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "animation/core/Controller.h"
#include "animation/core/Skeleton.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "animation/gamelayer/ChoreManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Random.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Morvek {

VfxManager* gpVfxManager = nullptr;

namespace {

// r in [-1, 1) from the shared random generator.
float VfxRandomSigned() { return VintraMath::RandomRange(-1.0f, 1.0f); }

// Scale sits on the diagonal and the translation stays zero, so the effect keeps its parent's
// origin. The w of the scale is not used.
VintraMath::Mat44 ScaleOffset(const VintraMath::Vec4& scale)
{
    VintraMath::Mat44 m = VintraMath::Mat44::Identity();
    m.m[0][0] = scale.x;
    m.m[1][1] = scale.y;
    m.m[2][2] = scale.z;
    return m;
}

// A timer that is due at once and running: a negative pausedAt means not paused, and a value of 0
// or more is the time at which it was paused.
VfxTimer TimerAt(float now) { return VfxTimer{now, now, -1.0f}; }

// The key is what lookups compare and the asset is what gets triggered; both start out the same.
// The hook is not wanted until a caller says so.
VfxHook DefaultHook(uint32_t asset, float now)
{
    VfxHook hook;
    hook.key = hook.asset = asset;
    hook.delayTimer = hook.loopTimer = TimerAt(now);
    return hook;
}

bool EffectAlive(const fx::Effect* effect) { return effect && effect->Has(fx::EffectSharedData::kActive); }

// Writes every node of that name, so an effect that exposes the name twice has both moved. An
// effect without the name is left as it is.
void ApplyExposed(fx::Effect* effect, uint32_t nameCrc, const VintraMath::Mat44& matrix)
{
    for (fx::EffectSharedData::ExposedTransform& node : effect->exposedTransforms)
        if (node.nameCrc == nameCrc)
            node.matrix = matrix;
}

// The owner's attachment component runs the operation of the same kind on
// each Ren it holds, which goes on down that Ren's own attachments.
void OnAttached(RenID owner, void (AttachmentComp::*operation)())
{
    // Without a manager or an attachment component there is nothing below this Ren, and the call
    // does nothing.
    if (AttachmentComp* comp = gpAttachmentManager ? gpAttachmentManager->FindComp(owner) : nullptr)
        (comp->*operation)();
}

} // namespace

VfxServices& GetVfxServices()
{
    static VfxServices services;
    return services;
}

float VfxNow() { return gpVfxManager && gpVfxManager->gameTime ? *gpVfxManager->gameTime : 0.0f; }

// ---------------------------------------------------------------------------
// The component

VfxComp::VfxComp(RenID owner) : renID(owner), ownerRecord(RenGetRecord(owner))
{
    // The main hook goes in first and stays at the front of the list. The other methods call
    // hooks.front() without a check, so the list must not be left empty.
    hooks.push_back(DefaultHook(0, VfxNow()));
}

// Records the effect both in the main hook and in the main fields, because ResetHookList rebuilds
// the hook from those fields. Both w components keep their old value. An effect already running in
// the hook is not touched; the new key counts from the next start.
void VfxComp::SetMainEffect(uint32_t effectKey, const VintraMath::Vec4& scale, bool on)
{
    VfxHook& main = hooks.front();
    main.key = main.asset = effectKey;
    main.scale = VintraMath::Vec4(scale.x, scale.y, scale.z, main.scale.w);
    main.wanted = on;
    mainEffect = effectKey;
    mainScale = VintraMath::Vec4(scale.x, scale.y, scale.z, mainScale.w);
    mainOn = on;
}

// Key 0 means the main hook, whatever effect it carries; the main effect's own key finds it too,
// as it comes first in the list. The reference lasts only until the next hook is added, since
// push_back may move the vector.
VfxHook& VfxComp::FindOrAddHook(uint32_t asset)
{
    if (asset == 0)
        return hooks.front();
    for (VfxHook& hook : hooks)
        if (hook.key == asset)
            return hook;
    hooks.push_back(DefaultHook(asset, VfxNow()));
    return hooks.back();
}

const VfxHook* VfxComp::FindHook(uint32_t asset) const
{
    if (asset == 0)
        return &hooks.front();
    for (const VfxHook& hook : hooks)
        if (hook.key == asset)
            return &hook;
    return nullptr;
}

void VfxComp::StartHook(uint32_t effect) { FindOrAddHook(effect).wanted = true; }

// Ends the effect through Stop, where KillHook uses Kill. The hook itself stays in the list with
// its scale, colour and timing, while its offset and node matrices are dropped, so a later start
// falls back to the plain scale.
void VfxComp::StopHook(uint32_t effect)
{
    VfxHook& hook = FindOrAddHook(effect);
    if (hook.effect)
        hook.effect->Stop();
    hook.effect = nullptr;
    hook.wanted = false;
    hook.offset.reset();
    hook.exposed.clear();
}

void VfxComp::KillHook(uint32_t effect)
{
    VfxHook& hook = FindOrAddHook(effect);
    if (hook.effect)
        hook.effect->Kill();
    hook.effect = nullptr;
    hook.wanted = false;
    hook.offset.reset();
    hook.exposed.clear();
}

// Counts a hook as wanted from the request until its effect is gone: starting clears the wanted
// flag, and from then on the effect pointer carries the answer. A main hook with key 0 has nothing
// to play and does not count.
bool VfxComp::IsHookWanted(uint32_t effect) const
{
    const VfxHook* hook = FindHook(effect);
    return hook && hook->key != 0 && (hook->wanted || hook->effect);
}

std::vector<uint32_t> VfxComp::WantedHooks() const
{
    std::vector<uint32_t> wanted;
    for (const VfxHook& hook : hooks)
        if (hook.key != 0 && (hook.wanted || hook.effect))
            wanted.push_back(hook.key);
    return wanted;
}

// Goes through FindOrAddHook, so asking for an unknown key adds a default hook, which may move the
// vector. The const overload only searches.
bool VfxComp::IsHookRunning(uint32_t effect) { return FindOrAddHook(effect).effect != nullptr; }

bool VfxComp::IsHookRunning(uint32_t effect) const
{
    const VfxHook* hook = FindHook(effect);
    return hook && hook->effect;
}

bool VfxComp::FindActiveHook() const
{
    return std::any_of(hooks.begin(), hooks.end(), [](const VfxHook& hook) { return hook.effect != nullptr; });
}

void VfxComp::SetHookScale(const VintraMath::Vec4& scale, uint32_t effect)
{
    // A zero scale would make the effect's offset matrix singular.
    VfxHook& hook = FindOrAddHook(effect);
    VintraMath::Vec4 given = scale;
    finiteGuard.Keep(given, hook.scale, "effect", renID);
    // Each axis is raised to the minimum on its own: a scale of (0, 2, 1) becomes (kMinHookScale,
    // 2, 1). A negative axis ends at the minimum as well, so a hook cannot mirror its effect.
    hook.scale = VintraMath::Vec4(std::max(given.x, kMinHookScale), std::max(given.y, kMinHookScale),
                                  std::max(given.z, kMinHookScale), hook.scale.w);
    // The main scale is kept in step, or ResetHookList would bring back the old one.
    if (&hook == &hooks.front())
        mainScale = VintraMath::Vec4(hook.scale.x, hook.scale.y, hook.scale.z, mainScale.w);
    if (hook.effect)
        hook.effect->SetOffset(ScaleOffset(hook.scale));
}

VintraMath::Vec4 VfxComp::GetHookScale(uint32_t effect) const
{
    const VfxHook* hook = FindHook(effect);
    return hook ? hook->scale : VintraMath::Vec4(1, 1, 1, 1);
}

// The delay is counted from first sight, not from this call. With time 2 and variance 0.5 at clock
// 10, due lies between 11.5 and 12.5 and the timer is paused at 10; if the wanted hook is first
// updated in view at 14, due moves on by 4, to between 15.5 and 16.5.
void VfxComp::SetHookDelay(float time, float variance, uint32_t effect)
{
    VfxHook& hook = FindOrAddHook(effect);
    const float now = VfxNow();
    hook.delay = time;
    hook.delayVariance = variance;
    // Paused until the first update in view, which resumes it.
    hook.delayTimer = VfxTimer{now + time + VfxRandomSigned() * variance, now, now};
}

// Leaves the loop timer alone. A new hook's timer is already due, so the first round begins at the
// next update and the interval separates the rounds after it. An interval of 0 or less means no
// looping.
void VfxComp::SetHookLoop(float interval, float variance, uint32_t effect)
{
    VfxHook& hook = FindOrAddHook(effect);
    hook.loopInterval = interval;
    hook.loopVariance = variance;
}

// What this sets is the colour multiplier; placement goes through SetHookOffsetMatrix. The value
// is kept for later starts and also given to an effect that already runs.
void VfxComp::SetHookOffset(const VintraMath::Vec4& colour, uint32_t effect)
{
    VfxHook& hook = FindOrAddHook(effect);
    hook.colourMultiplier = colour;
    if (hook.effect)
        hook.effect->colorMultiplier = colour;
}

void VfxComp::SetHookSortBias(float bias, uint32_t effect)
{
    VfxHook& hook = FindOrAddHook(effect);
    hook.alphaSortBias = bias;
    if (hook.effect)
        hook.effect->sortBias = bias;
}

void VfxComp::SetHookNodeMatrix(const VintraMath::Mat44& matrix, uint32_t effect, uint32_t nodeId)
{
    VfxHook& hook = FindOrAddHook(effect);
    // A node matrix is taken only while the hook is wanted or running, so start the hook before
    // calling this. Otherwise the call has no effect on any matrix.
    if (hook.key == 0 || !(hook.wanted || hook.effect))
        return;
    auto it = std::find_if(hook.exposed.begin(), hook.exposed.end(), [nodeId](const auto& e) { return e.first == nodeId; });
    VintraMath::Mat44 given = matrix;
    // The guard works on a copy, since the argument is const, and is handed the matrix in force
    // for this node, or the identity the first time.
    finiteGuard.Keep(given, it != hook.exposed.end() ? it->second : VintraMath::Mat44::Identity(), "effect", renID);
    if (it != hook.exposed.end())
        it->second = given;
    else
        hook.exposed.emplace_back(nodeId, given);
    // A running effect gets the matrix now; for one still waiting, StartHookEffect applies the
    // stored list.
    if (hook.effect)
        ApplyExposed(hook.effect, nodeId, given);
}

// The pointer leads into the hook's own list, so use it at once: adding a node or a hook, or
// stopping the hook, can invalidate it.
const VintraMath::Mat44* VfxComp::FindHookNodeMatrix(uint32_t effect, uint32_t nodeId) const
{
    const VfxHook* hook = FindHook(effect);
    if (!hook)
        return nullptr;
    for (const auto& entry : hook->exposed)
        if (entry.first == nodeId)
            return &entry.second;
    return nullptr;
}

// Once set, the matrix replaces the scale matrix at each start rather than being combined with it,
// so any scaling must be part of it. Like the node matrices, it is ignored unless the hook is
// wanted or running.
void VfxComp::SetHookOffsetMatrix(const VintraMath::Mat44& matrix, uint32_t effect)
{
    VfxHook& hook = FindOrAddHook(effect);
    if (hook.key == 0 || !(hook.wanted || hook.effect))
        return;
    VintraMath::Mat44 given = matrix;
    finiteGuard.Keep(given, hook.offset ? *hook.offset : VintraMath::Mat44::Identity(), "effect", renID);
    hook.offset = given;
    if (hook.effect)
        hook.effect->SetOffset(given);
}

const VintraMath::Mat44* VfxComp::FindHookOffsetMatrix(uint32_t effect) const
{
    const VfxHook* hook = FindHook(effect);
    return hook && hook->offset ? &*hook->offset : nullptr;
}

// Read when an effect starts; one that already runs keeps the values it started with.
void VfxComp::SetDistanceLod(float distance, float fadeRange)
{
    distanceLOD = distance;
    distanceLODFadeOutRange = fadeRange;
}

// Drops all hooks and puts back a fresh main hook from the stored main effect and scale; delay,
// loop, colour and bias return to their defaults. The callers stop or kill the effects first,
// because clearing the list loses the pointers to them.
void VfxComp::ResetHookList(bool mainWanted)
{
    hooks.clear();
    VfxHook main = DefaultHook(mainEffect, VfxNow());
    main.scale = mainScale;
    main.wanted = mainWanted;
    hooks.push_back(main);
}

void VfxComp::StopAll()
{
    for (VfxHook& hook : hooks)
        if (hook.effect)
            hook.effect->Stop();
    ResetHookList(false);
    OnAttached(renID, &AttachmentComp::SoftStopEffectsOnAttached);
}

void VfxComp::KillAll()
{
    for (VfxHook& hook : hooks)
        if (hook.effect)
            hook.effect->Kill();
    ResetHookList(false);
    OnAttached(renID, &AttachmentComp::StopEffectsOnAttached);
}

// Unlike KillAll, this restores the main hook to the on state last given to SetMainEffect, so a
// main effect that was on starts again at the next update in view. Attached Rens are not touched.
void VfxComp::KillAllAndReset()
{
    for (VfxHook& hook : hooks)
        if (hook.effect)
            hook.effect->Kill();
    ResetHookList(mainOn);
}

void VfxComp::KillAllAndResetAttached()
{
    KillAllAndReset();
    OnAttached(renID, &AttachmentComp::ResetEffectHooksOnAttached);
}

// Cuts effects loose from this Ren's matrix before the matrix goes away. It searches the manager's
// running list rather than the hooks, because an effect that was stopped softly has left its hook
// but may still play on the matrix.
void VfxComp::DetachEffects()
{
    // The location may already be gone: the matrix last handed out counts too.
    const VintraMath::Mat44* parents[2] = {ParentMatrix(), parentGiven};
    for (fx::Effect* effect : GetVisualEffectMgr()->running) {
        // Effects without a parent are skipped first, so a null entry in parents can match
        // nothing.
        if (!effect->parent || (effect->parent != parents[0] && effect->parent != parents[1]))
            continue;
        // The world matrix is copied before the parent is cleared and becomes the new offset, so
        // the effect stays where it stood.
        const VintraMath::Mat44 standing = effect->world;
        effect->SetOffsetAndClearParent(standing);
        if (effect->Has(fx::EffectSharedData::kEndless))
            effect->Stop();
        else
            effect->Kill();
    }
    for (VfxHook& hook : hooks)
        hook.effect = nullptr;
}

const VintraMath::Mat44* VfxComp::ParentMatrix() const
{
    const Ren* record = RenGetRecord(renID);
    return record && record->location ? &record->location->matrix : nullptr;
}

// A Ren without a record or a location has no sectors to test and counts as seen, so its effects
// are not held back.
bool VfxComp::InView() const
{
    const Ren* record = RenGetRecord(renID);
    return !record || !record->location || record->location->sectors.InActiveSectors();
}

// Builds a mask with one bit per lighting group from the sectors the Ren is in. Sectors numbered 2
// and 5 give 0x24. A sector that takes all groups sets every bit, and so does finding no number.
// In both of those cases undetermined is true, which makes ApplySectorLightingGroups keep the old
// mask.
uint32_t VfxComp::GetSectorLightingGroups(bool& undetermined) const
{
    const Ren* record = RenGetRecord(renID);
    undetermined = true;
    if (!record || !record->location)
        return 0xFFFFFFFFu;
    const SectorSystem& system = GetSectorSystem();
    const int count = std::min(int(system.sectors.size()), 64);
    // Keeps only bits of sectors that exist: 3 sectors give binary 111. The full case is separate
    // because shifting a 64-bit value by 64 is undefined.
    const uint64_t live = count >= 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1;
    const uint64_t mask = record->location->sectors.sectors & live;
    uint32_t groups = 0;
    bool anyAll = false, anyNumber = false;
    for (int i = 0; i < count; ++i) {
        if (!(mask & (uint64_t(1) << i)))
            continue;
        const Sector& sector = system.sectors[size_t(i)];
        if (sector.allLightingGroups) {
            groups = 0xFFFFFFFFu;
            anyAll = true;
        } else if (sector.lightingGroup != -1) {
            // Group numbers wrap at 32, so 33 shares bit 1.
            groups |= uint32_t(1) << (uint32_t(sector.lightingGroup) & 31u);
            anyNumber = true;
        }
    }
    undetermined = anyAll || !anyNumber;
    return groups != 0 ? groups : 0xFFFFFFFFu;
}

void VfxManager::ApplySectorLightingGroups()
{
    for (auto& [ren, comp] : mComps) {
        bool undetermined = true;
        const uint32_t groups = comp->GetSectorLightingGroups(undetermined);
        if (!undetermined)
            comp->lightingGroupMask = groups;
    }
}

// Runs one frame for each hook: forget an effect that ended, let the loop timer ask for a new
// round, then start or drop the effect by visibility. The order matters, as a loop that falls due
// here can start in the same pass.
void VfxComp::Update(float now, bool inView)
{
    // Starting may add no hooks, but index the vector anyway.
    for (size_t i = 0; i < hooks.size(); ++i) {
        VfxHook& hook = hooks[i];
        if (hook.effect && !EffectAlive(hook.effect))
            hook.effect = nullptr;
        // The loop runs on out of view too, where it only marks the hook wanted until the Ren is
        // seen. With interval 3 and variance 1 the next round falls due 2 to 4 seconds from now.
        if (hook.loopInterval > 0.0f && now >= hook.loopTimer.due && hook.loopTimer.pausedAt < 0.0f) {
            hook.loopTimer = VfxTimer{now + hook.loopInterval + VfxRandomSigned() * hook.loopVariance, now, -1.0f};
            hook.wanted = true;
        }
        if (inView && hook.wanted) {
            if (hook.delay <= 0.0f) {
                StartHookEffect(hook);
            } else {
                // The first wanted update in view resumes the delay, moving due by the time spent
                // paused. It is not paused again, so a later round finds the delay already over
                // and starts at once.
                if (hook.delayTimer.pausedAt >= 0.0f) {
                    hook.delayTimer.due += now - hook.delayTimer.pausedAt;
                    hook.delayTimer.pausedAt = -1.0f;
                }
                if (now >= hook.delayTimer.due)
                    StartHookEffect(hook);
            }
        } else if (!inView && hook.effect) {
            // A continuous effect comes back when the Ren is seen again.
            if (hook.effect->Has(fx::EffectSharedData::kEndless))
                hook.wanted = true;
            // Out of view the effect is killed rather than left to run. One that is not endless is
            // not marked wanted here, so it does not resume by itself when the Ren is seen again.
            hook.effect->Kill();
            hook.effect = nullptr;
        }
    }
}

// Starts or restarts the hook's effect, then copies the hook's and component's settings onto it.
// The copying follows the trigger because a new effect exists only from then on.
void VfxComp::StartHookEffect(VfxHook& hook)
{
    const VintraMath::Mat44 offset = hook.offset ? *hook.offset : ScaleOffset(hook.scale);
    const VintraMath::Mat44* parent = ParentMatrix();
    // Remembers the last matrix handed to an effect, so DetachEffects can still recognise those
    // effects when the location can no longer be looked up.
    if (parent)
        parentGiven = parent;
    fx::Effect* effect = nullptr;
    if (EffectAlive(hook.effect)) {
        // Restarted in place.
        effect = hook.effect;
        // An effect still alive, as when a loop comes round early, is reused instead of triggering
        // a second one beside it. It is killed first so that it begins anew with the current
        // offset and parent.
        effect->Kill();
        effect->SetOffsetAndSetParent(offset, parent);
        effect->Trigger();
    } else {
        hook.effect = nullptr;
        effect = GetVisualEffectMgr()->Trigger(hook.asset, offset, parent, triggerDistance);
        if (!effect)
            return;   // refused: still wanted, tried again next update
    }
    hook.effect = effect;
    if (distanceLOD > 0.0f) {
        // Stored squared: a distance of 20 with a fade range of 5 gives a start of 400 and a scale
        // of 0.04. A distance of 0 or less leaves the effect's own values.
        effect->lodStartSq = distanceLOD * distanceLOD;
        effect->lodScale = 1.0f / (distanceLODFadeOutRange * distanceLODFadeOutRange);
    }
    if (preRollAtLoadOnly)
        effect->flags |= fx::EffectSharedData::kPrerollOnLoadOnly;
    effect->ownerRen = ownerRecord;
    effect->ownerWord = renID;
    effect->baseColor = hook.secondColour;
    // The second colour serves one start only and returns to white for the next.
    hook.secondColour = VintraMath::Vec4(1, 1, 1, 1);
    effect->sortBias = hook.alphaSortBias;
    effect->colorMultiplier = hook.colourMultiplier;
    effect->lightingGroups = lightingGroupMask;
    for (const auto& [name, matrix] : hook.exposed)
        ApplyExposed(effect, name, matrix);
    // The request is met. Clearing it only here, after the refusal above has returned, is what
    // keeps a refused effect trying.
    hook.wanted = false;
}

// ---------------------------------------------------------------------------
// The manager

VfxManager::VfxManager() = default;
VfxManager::~VfxManager() = default;

// Components go first, so node matrices applied by a start in this pass are in place before the
// moving transforms write their positions over them. Without a frame time the lights get a step of
// 0.
void VfxManager::UpdateAll()
{
    const float now = VfxNow();
    for (auto& entry : mComps) {
        VfxComp& comp = *entry.second;
        comp.Update(now, comp.InView());
    }
    VfxLight::UpdateAll(GetVfxServices().frameTime ? *GetVfxServices().frameTime : 0.0f);
    UpdateLightningSlots();
    UpdateMovingExposedTransforms();
    UpdateTrackedEffects();
}

void VfxManager::ExecuteCommand(const char*) {}

VfxComp* VfxManager::GetOrCreateComp(RenID ren)
{
    if (!RenGetRecord(ren))
        return nullptr;
    // The record was checked first because this lookup inserts an entry for an unknown key.
    // Components are held by pointer, so their addresses stay the same while others are added.
    std::unique_ptr<VfxComp>& comp = mComps[ren];
    if (!comp)
        comp = std::make_unique<VfxComp>(ren);
    return comp.get();
}

VfxComp* VfxManager::FindComp(RenID ren)
{
    const auto it = mComps.find(ren);
    return it != mComps.end() ? it->second.get() : nullptr;
}

RenID VfxManager::SpawnEffectRen(uint32_t effect)
{
    Ren* ren = RenCreate(nullptr, 0);
    if (!ren)
        return 0;
    const RenID id = ren->renID;
    if (gpLocationManager)
        gpLocationManager->GetOrCreateLocationComp(id);
    if (VfxComp* comp = GetOrCreateComp(id)) {
        // The main effect is set but off. It starts only after StartHook, with key 0 or with the
        // effect's own key.
        comp->ownerRecord = ren;
        comp->SetMainEffect(effect, VintraMath::Vec4(1, 1, 1, 1), false);
    }
    return id;
}

// Only marks the hook wanted; the effect begins in a later component update, once the Ren is in
// view and the delay is over.
bool VfxManager::StartEffectOnRen(uint32_t effect, RenID ren)
{
    VfxComp* comp = effect != 0 && ren != 0 ? GetOrCreateComp(ren) : nullptr;
    if (!comp)
        return false;
    comp->StartHook(effect);
    return true;
}

bool VfxManager::StopEffectOnRen(uint32_t effect, RenID ren)
{
    VfxComp* comp = FindComp(ren);
    if (!comp)
        return false;
    comp->StopHook(effect);
    return true;
}

bool VfxManager::KillEffectOnRen(uint32_t effect, RenID ren)
{
    VfxComp* comp = FindComp(ren);
    if (!comp)
        return false;
    comp->KillHook(effect);
    return true;
}

bool VfxManager::SetEffectScaleOnRen(const VintraMath::Vec4& scale, uint32_t effect, RenID ren)
{
    VfxComp* comp = FindComp(ren);
    if (!comp)
        return false;
    comp->SetHookScale(scale, effect);
    return true;
}

bool VfxManager::TriggerEffect(uint32_t effect, const VintraMath::Mat44& matrix)
{
    return GetVisualEffectMgr()->Trigger(effect, matrix, nullptr, -1.0f) != nullptr;
}

bool VfxManager::TriggerAtPosition(uint32_t effect, const VintraMath::Vec4& position)
{
    VintraMath::Mat44 matrix = VintraMath::Mat44::Identity();
    // The translation is in the fourth row, as matrices here multiply row vectors.
    matrix.m[3][0] = position.x;
    matrix.m[3][1] = position.y;
    matrix.m[3][2] = position.z;
    fx::Effect* started = GetVisualEffectMgr()->Trigger(effect, matrix, nullptr, -1.0f);
    if (started && started->Has(fx::EffectSharedData::kEndless))
        started->Kill();   // a one-shot place never stops it
    return started != nullptr;
}

void VfxManager::AttachEffectsToBones(RenID ren, uint32_t effectSet, bool attach)
{
    if (effectSet == 0 || !RenIsValid(ren) || !gpAttachmentManager)
        return;
    const CharcterVFXDef* set = nullptr;
    // The lock stays in scope for the whole loop, which reads the entries through set.
    const AutoLockDefAsset lock(effectSet, ASSET_TYPE_DT_CHARCTER_VFX, &set, kAutoLockNone);
    // A character that carries nothing has no attachment component yet: it
    // is given one, as the points the set names are added to it here.
    if (!set || !gpAttachmentManager->GetOrCreateComp(ren))
        return;
    for (uint32_t i = 0; i < set->mCharcterVFXListCount; ++i) {
        const LocatorVFXDef& entry = set->mCharcterVFXList[i];
        if (entry.mVFX == 0 || !entry.mLocatorName || !*entry.mLocatorName)
            continue;
        // The bone's crc also serves as the name of the attachment point, so entries on the same
        // bone find the same holder and each effect has its own hook on it.
        const uint32_t bone = NameCrc(entry.mLocatorName);
        const AttachmentComp* points = gpAttachmentManager->FindComp(ren);
        RenID holder = points ? points->FindAttachedRen(bone) : 0;
        // Taking a set off stops its effects but leaves the holders attached, ready to be used
        // again when the set is put back.
        if (!attach) {
            if (holder)
                StopEffectOnRen(entry.mVFX, holder);
            continue;
        }
        if (!holder) {
            holder = SpawnEffectRen(0);
            if (!holder)
                continue;
            gpAttachmentManager->AttachToBonePoint(ren, bone, bone, VintraMath::Vec4(0, 0, 0, 0),
                                                   VintraMath::Vec4(0, 0, 0, 0), holder);
            // A Ren the bone would not take goes again rather than pile up.
            const AttachmentComp* held = gpAttachmentManager->FindComp(ren);
            if (!held || held->FindAttachedRen(bone) != holder) {
                // The component goes before its Ren, since its cleanup looks up the Ren's record
                // and location matrix.
                DestroyComp(holder);
                RenDestroy(holder);
                continue;
            }
            // The holder is seen where its owner is: it takes the owner's
            // sectors now, not at the owner's next move between sectors,
            // which a figure standing still never makes.
            gpAttachmentManager->PropagateSectorToAttached(ren);
        }
        StartEffectOnRen(entry.mVFX, holder);
    }
}

// Triggers the effect once per bone found, at the bone's place in the current pose. The effects
// get no parent, so they do not follow the character afterwards.
void VfxManager::TriggerDisintegrate(RenID ren, uint32_t effect)
{
    if (effect == 0 || !RenIsValid(ren))
        return;
    static const std::array<uint32_t, 17> kBodyBones = [] {
        const char* names[] = {"rUpperLeg[0]", "lUpperLeg[0]", "rUpperArm[0]", "lUpperArm[0]", "rLowerLeg[0]",
                               "lLowerLeg[0]", "rLowerArm[0]", "neck[1]",      "spine[3]",     "spine[1]",
                               "neck[2]",      "rHand[0]",     "lHand[0]",     "rFoot[0]",     "lFoot[0]",
                               "lWeapon[0]",   "rWeapon[0]"};
        // The names are hashed on the first call only. The array size must equal the number of
        // names, as the loop below indexes names by it.
        std::array<uint32_t, 17> crcs{};
        for (size_t i = 0; i < crcs.size(); ++i)
            crcs[i] = NameCrc(names[i]);
        return crcs;
    }();
    const LocationComp* location = RenGetMatrix(ren);
    ChoreManager* chores = AnimationManager::GetChoreManager(ren);
    const Animation::Controller* posed = chores ? &chores->GetController() : nullptr;
    const Animation::Skeleton* skeleton = posed ? posed->GetSkeleton() : nullptr;
    if (!location || !skeleton || !posed->GetModel())
        return;
    const Animation::Controller& pose = *posed;
    for (const uint32_t bone : kBodyBones) {
        const int index = skeleton->FindBoneIndex(bone);
        if (index < 0)
            continue;
        VintraMath::Mat44 model, world;
        pose.GetBoneModelSpaceMatrix(index, model);
        // Model space comes first and the Ren's location second; with row vectors that order takes
        // the bone into the world.
        VintraMath::Mat44Mul(&world.m[0][0], &model.m[0][0], &location->matrix.m[0][0]);
        TriggerEffect(effect, world);
    }
}

// Lightning is ended first because its links live in the manager, not in a component. A
// component's StopAll passes the call on to attached Rens itself, so the direct call below is only
// for a Ren without one. The kill and reset versions follow the same pattern.
bool VfxManager::StopEffectsOnRen(RenID ren)
{
    StopLightningOnRens(ren, nullptr);
    if (VfxComp* comp = FindComp(ren)) {
        comp->StopAll();
        return true;
    }
    OnAttached(ren, &AttachmentComp::SoftStopEffectsOnAttached);
    return false;
}

bool VfxManager::KillEffectsOnRen(RenID ren)
{
    StopLightningOnRens(ren, nullptr);
    if (VfxComp* comp = FindComp(ren)) {
        comp->KillAll();
        return true;
    }
    OnAttached(ren, &AttachmentComp::StopEffectsOnAttached);
    return false;
}

bool VfxManager::ResetHooksOnRen(RenID ren)
{
    StopLightningOnRens(ren, nullptr);
    if (VfxComp* comp = FindComp(ren)) {
        comp->KillAllAndResetAttached();
        return true;
    }
    OnAttached(ren, &AttachmentComp::ResetEffectHooksOnAttached);
    return false;
}

// Hooked effects are killed first, then DetachEffects frees whatever else still uses the Ren's
// matrix, and only then is the component erased. Erasing earlier would lose parentGiven.
void VfxManager::DestroyComp(RenID ren)
{
    const auto it = mComps.find(ren);
    if (it == mComps.end())
        return;
    KillEffectsOnRen(ren);
    it->second->DetachEffects();
    mComps.erase(it);
}

void VfxManager::DestroyAllComps()
{
    for (auto& entry : mComps)
        entry.second->DetachEffects();
    mComps.clear();
}

void VfxManager::WorldUnLoad()
{
    // Effects end before the components are dropped, so none is left running under a component
    // that is gone.
    GetVisualEffectMgr()->TerminateAllEffects();
    mComps.clear();
    tracked = {};
    VfxLight::DestroyAll();
    for (int32_t i = 0; i < mLightningUsed; ++i)
        ReleaseLightningSlot(mLightning[size_t(i)]);
    mLightningUsed = 0;
}

void VfxManager::SpawnLight(const VintraMath::Vec4& position, bool relative, float duration, float riseTime,
                            float intensity, float startFraction, const VintraMath::Vec4& colour, float innerRadius,
                            float outerRadius)
{
    VintraMath::Vec4 at = position;
    if (relative && currentEffect && currentEffect->parent) {
        const VintraMath::Mat44& parent = *currentEffect->parent;
        // Only the parent's position is added; its rotation and scale do not turn or stretch the
        // offset. An offset of (0, 1, 0) under a parent at (5, 2, 0) puts the light at (5, 3, 0).
        at = VintraMath::Vec4(at.x + parent.m[3][0], at.y + parent.m[3][1], at.z + parent.m[3][2], at.w);
    }
    // The self-comparison is false for NaN, so a NaN rise time is passed on unchanged, while 0 and
    // negative values become a light at full from the start.
    if (!(riseTime > 0.0f) && riseTime == riseTime) {
        riseTime = 0.0f;
        startFraction = 1.0f;
    }
    VfxLight::New(at, 0, duration, riseTime, intensity, startFraction, colour, innerRadius, outerRadius);
}

// Clears the pointer in all three places that keep one: moving transforms, tracked slots and
// hooks. A hook that loses its effect keeps its other state and can start again.
void VfxManager::ForgetEffect(fx::Effect* effect)
{
    for (size_t i = 0; i < movingExposedTransforms.size();) {
        if (movingExposedTransforms[i].effect == effect) {
            // The last record fills the gap, so the index stays put and the moved record is tested
            // next.
            movingExposedTransforms[i] = movingExposedTransforms.back();
            movingExposedTransforms.pop_back();
        } else {
            ++i;
        }
    }
    for (TrackedEffect& slot : tracked)
        if (slot.effect == effect)
            slot = TrackedEffect{};
    for (auto& entry : mComps)
        for (VfxHook& hook : entry.second->hooks)
            if (hook.effect == effect)
                hook.effect = nullptr;
}

void VfxManager::ForgetAllEffects()
{
    movingExposedTransforms.clear();
    tracked = {};
    for (auto& entry : mComps)
        for (VfxHook& hook : entry.second->hooks)
            hook.effect = nullptr;
}

// False is the one answer that asks the caller to add an effect: the key has no slot and at least
// one is free. With all slots busy the answer is true, so no effect is started that could not be
// tracked.
bool VfxManager::RefreshTrackedEffect(RenID key)
{
    bool allBusy = true;
    for (TrackedEffect& slot : tracked) {
        if (slot.framesLeft != 0 && slot.key == key) {
            slot.framesLeft = kTrackedFrames;
            return true;
        }
        allBusy = allBusy && slot.framesLeft != 0;
    }
    return allBusy;
}

// Takes the first free slot. With none free nothing is recorded, so call it after
// RefreshTrackedEffect has returned false.
void VfxManager::AddTrackedEffect(RenID key, RenID follow, fx::Effect* effect)
{
    for (TrackedEffect& slot : tracked)
        if (slot.framesLeft == 0) {
            slot = TrackedEffect{key, follow, effect, kTrackedFrames};
            return;
        }
}

void VfxManager::AddMovingExposedTransform(uint32_t nameCrc, fx::Effect* effect, RenID ren, float height)
{
    if (!effect || ren == 0)
        return;
    movingExposedTransforms.push_back(MovingExposedTransform{nameCrc, effect, ren, kExposedTransformFrames, height});
}

// Counts each slot down and moves its effect to the followed Ren. From 8 frames without a refresh,
// seven updates move the effect and the eighth kills it. If either Ren is gone the effect is
// killed at once.
void VfxManager::UpdateTrackedEffects()
{
    for (TrackedEffect& slot : tracked) {
        if (slot.framesLeft == 0)
            continue;
        --slot.framesLeft;
        if (slot.framesLeft == 0 || !RenIsValid(slot.key) || !RenIsValid(slot.follow)) {
            if (slot.effect)
                slot.effect->Kill();
            slot = TrackedEffect{};
            continue;
        }
        if (const VintraMath::Vec4* position = RenGetPosition(slot.follow))
            if (slot.effect)
                slot.effect->SetOffsetPos(VintraMath::Vec4(position->x, position->y, position->z, 1.0f));
    }
}

// Moves the named nodes of each recorded effect to a Ren's position plus a height. A record of
// 1000 frames gives 1000 updates that count down, and the next one kills the effect.
void VfxManager::UpdateMovingExposedTransforms()
{
    for (size_t i = 0; i < movingExposedTransforms.size();) {
        MovingExposedTransform& record = movingExposedTransforms[i];
        if (!RenIsValid(record.ren) || !EffectAlive(record.effect) || record.framesLeft == 0) {
            // The effect is killed only when its time ran out. If the Ren went away first, the
            // record is dropped and the effect plays on.
            if (record.framesLeft == 0 && RenIsValid(record.ren) && EffectAlive(record.effect))
                record.effect->Kill();
            // After the pop the reference may point past the end, so the loop continues at once,
            // without advancing, to look at the record moved in here.
            record = movingExposedTransforms.back();
            movingExposedTransforms.pop_back();
            continue;
        }
        --record.framesLeft;
        if (const VintraMath::Vec4* position = RenGetPosition(record.ren))
            for (fx::EffectSharedData::ExposedTransform& node : record.effect->exposedTransforms)
                if (node.nameCrc == record.nameCrc) {
                    // Only the translation row is written, so the node keeps its rotation and
                    // scale.
                    node.matrix.m[3][0] = position->x;
                    node.matrix.m[3][1] = position->y + record.height;
                    node.matrix.m[3][2] = position->z;
                    node.matrix.m[3][3] = 1.0f;
                }
        ++i;
    }
}

} // namespace Morvek
