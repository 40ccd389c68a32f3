#include "fx/effects/EffectSystems.h"

namespace Morvek::fx {

Manager::Manager() = default;
Manager::~Manager() = default;

void Manager::Init(bool sound)
{
    m_initialised = true;
    m_sound = sound;
}

void Manager::ExecuteCommand(const char* text) const
{
    if (m_commandDelegate && text)
        m_commandDelegate(text);
}

void Manager::Update(float) {}
void Manager::Submit() {}

void Lightning::UpdateAll(float) {}
void Lightning::SubmitAll(const Camera&, int, int, float) {}
void Lightning::Shutdown() {}

DecalMgr* DecalMgr::Get()
{
    static DecalMgr decals;
    return &decals;
}

void DecalMgr::Update(float) {}
void DecalMgr::SubmitAll() {}
void DecalMgr::Clear() {}

} // namespace Morvek::fx

Morvek::fx::Manager* GetVisualEffectMgr()
{
    static Morvek::fx::Manager manager;
    return &manager;
}

void LightningSystemInitialize() {}

namespace Morvek {

void BoneBlurComp::UpdateAll(float) {}
void BoneBlurComp::SubmitAll() {}
void BoneBlurComp::DestroyAll() {}

} // namespace Morvek

void TrailEffectManager::UpdateAll() {}
void TrailEffectManager::SubmitAll() {}
void TrailEffectManager::DestroyAll() {}
