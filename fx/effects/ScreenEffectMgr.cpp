#include "fx/effects/ScreenEffectMgr.h"

ScreenEffectMgr::ScreenEffectMgr() = default;
ScreenEffectMgr::~ScreenEffectMgr() = default;

void ScreenEffectMgr::FadeIn(float time, float step)
{
    m_fadeTime = time > 0.0f ? time : 0.0f;
    m_elapsed = 0.0f;
    m_step = step;
}

void ScreenEffectMgr::Render(float dt)
{
    if (IsFading())
        m_elapsed += dt;
}

float ScreenEffectMgr::GetFadeAmount() const
{
    return IsFading() ? 1.0f - m_elapsed / m_fadeTime : 0.0f;
}
