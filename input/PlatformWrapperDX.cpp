#include "input/PlatformWrapperDX.h"

PlatformWrapperDX& PlatformWrapperDX::Instance()
{
    static PlatformWrapperDX wrapper;
    return wrapper;
}

bool PlatformWrapperDX::Init()
{
    m_initialised = true;
    return true;
}

bool PlatformWrapperDX::InitFileCache(int, int)
{
    m_fileCacheUp = true;
    return true;
}

void PlatformWrapperDX::TerminateFileCache()
{
    m_fileCacheUp = false;
}

void PlatformWrapperDX::Update(float dt, uint32_t)
{
    m_lastStep = dt;
}

bool PlatformWrapperDX::CheckAndClearNotification(uint32_t flag)
{
    const bool raised = (m_notifications & flag) != 0;
    m_notifications &= ~flag;
    return raised;
}

void PlatformWrapperDX::RaiseNotification(uint32_t flag)
{
    m_notifications |= flag;
}

void PlatformWrapperDX::RegisterEngineCallbacks(EngineCallback a, EngineCallback b, EngineCallback c)
{
    m_callbacks[0] = a;
    m_callbacks[1] = b;
    m_callbacks[2] = c;
}
