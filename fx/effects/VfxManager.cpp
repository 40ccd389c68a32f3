#include "fx/effects/VfxManager.h"

#include "engine/entity/LocationManager.h"

#include <algorithm>
#include <random>

namespace Morvek {

VfxManager* gpVfxManager = nullptr;

namespace {

float RandomSigned()
{
    static std::minstd_rand generator{0x51A7};
    return std::uniform_real_distribution<float>(-1.0f, 1.0f)(generator);
}

} // namespace

void VfxComp::SetMainEffect(uint32_t effectKey, const VintraMath::Vec4& scale, bool on)
{
    mainEffect = effectKey;
    mainScale = scale;
    mainOn = on;
}

void VfxComp::SetHookDelay(float time, float variance)
{
    delay = time;
    delayVariance = variance;
    const double now = gpVfxManager && gpVfxManager->gameTime ? *gpVfxManager->gameTime : 0.0;
    firstTrigger = now + double(time) + double(RandomSigned() * variance);
}

void VfxComp::StartHook(uint32_t effect)
{
    // A hook is wanted or not: starting it twice keeps one entry, so one
    // stop ends it.
    if (effect != 0 && !IsHookWanted(effect))
        hooks.push_back(effect);
}

void VfxComp::StopHook(uint32_t effect)
{
    const auto it = std::find(hooks.begin(), hooks.end(), effect);
    if (effect == 0 || it == hooks.end())
        return;
    hooks.erase(it);
    dyingHooks.push_back(effect);
    ForgetNodeMatrices(effect);
}

void VfxComp::KillHook(uint32_t effect)
{
    if (effect == 0)
        return;
    std::erase(hooks, effect);
    std::erase(dyingHooks, effect);
    ForgetNodeMatrices(effect);
    offsetMatrices.erase(effect);
}

bool VfxComp::IsHookWanted(uint32_t effect) const
{
    return effect != 0 && std::find(hooks.begin(), hooks.end(), effect) != hooks.end();
}

bool VfxComp::IsHookRunning(uint32_t effect) const
{
    const auto running = [effect](const std::vector<uint32_t>& list) {
        return effect == 0 ? !list.empty() : std::find(list.begin(), list.end(), effect) != list.end();
    };
    return running(hooks) || running(dyingHooks);
}

void VfxComp::StopAll()
{
    hooks.clear();
    nodeMatrices.clear();
    std::erase_if(offsetMatrices, [this](const auto& entry) { return !IsHookRunning(entry.first); });
}

void VfxComp::SetHookScale(const VintraMath::Vec4& scale, uint32_t effect)
{
    // A zero scale would make the effect's offset matrix singular.
    const VintraMath::Vec4 kept(std::max(scale.x, kMinHookScale), std::max(scale.y, kMinHookScale),
                                std::max(scale.z, kMinHookScale), scale.w);
    const uint32_t key = effect != 0 ? effect : mainEffect;
    hookScales[key] = kept;
    if (key == mainEffect)
        mainScale = VintraMath::Vec4(kept.x, kept.y, kept.z, mainScale.w);
}

VintraMath::Vec4 VfxComp::GetHookScale(uint32_t effect) const
{
    const auto it = hookScales.find(effect != 0 ? effect : mainEffect);
    return it != hookScales.end() ? it->second : VintraMath::Vec4(1, 1, 1, 0);
}

void VfxComp::SetHookNodeMatrix(const VintraMath::Mat44& matrix, uint32_t effect, uint32_t nodeId)
{
    const uint32_t key = effect != 0 ? effect : mainEffect;
    if (key != 0 && IsHookWanted(key))
        nodeMatrices[{key, nodeId}] = matrix;
}

const VintraMath::Mat44* VfxComp::FindHookNodeMatrix(uint32_t effect, uint32_t nodeId) const
{
    const auto it = nodeMatrices.find({effect != 0 ? effect : mainEffect, nodeId});
    return it != nodeMatrices.end() ? &it->second : nullptr;
}

void VfxComp::SetHookOffsetMatrix(const VintraMath::Mat44& matrix, uint32_t effect)
{
    const uint32_t key = effect != 0 ? effect : mainEffect;
    if (key != 0 && IsHookRunning(key))
        offsetMatrices[key] = matrix;
}

const VintraMath::Mat44* VfxComp::FindHookOffsetMatrix(uint32_t effect) const
{
    const auto it = offsetMatrices.find(effect != 0 ? effect : mainEffect);
    return it != offsetMatrices.end() ? &it->second : nullptr;
}

void VfxComp::ForgetNodeMatrices(uint32_t effect)
{
    std::erase_if(nodeMatrices, [effect](const auto& entry) { return entry.first.first == effect; });
}

VfxManager::VfxManager() = default;
VfxManager::~VfxManager() = default;

void VfxManager::UpdateAll() {}
void VfxManager::ExecuteCommand(const char*) {}

VfxComp* VfxManager::GetOrCreateComp(RenID ren)
{
    if (!RenGetRecord(ren))
        return nullptr;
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
    if (VfxComp* comp = GetOrCreateComp(id))
        comp->SetMainEffect(effect, VintraMath::Vec4(1, 1, 1, 1), false);
    return id;
}

bool VfxManager::StartEffectOnRen(uint32_t effect, RenID ren)
{
    VfxComp* comp = ren != 0 ? GetOrCreateComp(ren) : nullptr;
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

bool VfxManager::KillEffectsOnRen(RenID ren)
{
    VfxComp* comp = FindComp(ren);
    if (!comp)
        return false;
    comp->hooks.clear();
    comp->dyingHooks.clear();
    comp->nodeMatrices.clear();
    comp->offsetMatrices.clear();
    comp->mainOn = false;
    return true;
}

bool VfxManager::ResetHooksOnRen(RenID ren)
{
    if (!KillEffectsOnRen(ren))
        return false;
    VfxComp* comp = FindComp(ren);
    if (comp->mainEffect != 0) {
        comp->StartHook(comp->mainEffect);
        comp->mainOn = true;
    }
    return true;
}

void VfxManager::DestroyComp(RenID ren)
{
    mComps.erase(ren);
}

void VfxManager::DestroyAllComps()
{
    mComps.clear();
}

} // namespace Morvek
