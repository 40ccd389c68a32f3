// Full-screen fades and overlays.
#pragma once

class ScreenEffectMgr {
public:
    ScreenEffectMgr();
    virtual ~ScreenEffectMgr();

    virtual void FadeIn(float time, float step);  // from black to clear over `time` seconds
    virtual void Render(float dt);                 // advances the running fade by dt
    float GetFadeAmount() const;                   // 1 black ... 0 clear; 0 when no fade runs
    bool IsFading() const { return m_fadeTime > 0.0f && m_elapsed < m_fadeTime; }
    int GetState() const { return m_state; }

private:
    float m_fadeTime = 0.0f;
    float m_elapsed = 0.0f;
    float m_step = 0.0f;
    int m_state = 0;
};
