#include "fx/effects/VfxManager.h"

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
    if (effect != 0)
        hooks.push_back(effect);
}

void VfxComp::StopHook(uint32_t effect)
{
    const auto it = std::find(hooks.begin(), hooks.end(), effect);
    if (effect == 0 || it == hooks.end())
        return;
    hooks.erase(it);
    dyingHooks.push_back(effect);
}

void VfxComp::KillHook(uint32_t effect)
{
    if (effect == 0)
        return;
    std::erase(hooks, effect);
    std::erase(dyingHooks, effect);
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

void VfxComp::StopAll() { hooks.clear(); }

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

void VfxManager::DestroyComp(RenID ren)
{
    mComps.erase(ren);
}

void VfxManager::DestroyAllComps()
{
    mComps.clear();
}

} // namespace Morvek
