// The effect systems stepped and submitted once per frame: running visual
// effects, lightning, decals, bone-blur trails and trails.
#pragma once

namespace Morvek::fx {

// The running visual effects (particle systems).
class Manager {
public:
    Manager();
    virtual ~Manager();

    using CommandDelegate = void (*)(const char* text);

    virtual void Init(bool sound);       // marks the manager ready for the world; sound off with the engine's audio
    void SetCommandDelegate(CommandDelegate delegate) { m_commandDelegate = delegate; }
    void ExecuteCommand(const char* text) const;  // hands an effect's command text to the delegate
    virtual void Update(float dt);
    virtual void Submit();
    bool IsInitialised() const { return m_initialised; }
    bool HasSound() const { return m_sound; }

private:
    bool m_initialised = false;
    bool m_sound = true;
    CommandDelegate m_commandDelegate = nullptr;
};

// Lightning effects.
class Lightning {
public:
    struct Camera;
    static void UpdateAll(float dt);
    static void SubmitAll(const Camera& camera, int a, int b, float scale);
    static void Shutdown();
};

// Decals projected onto the world.
class DecalMgr {
public:
    static DecalMgr* Get();
    void Update(float dt);
    void SubmitAll();
    void Clear();
};

} // namespace Morvek::fx

Morvek::fx::Manager* GetVisualEffectMgr(); // constructed on first use
void LightningSystemInitialize();

namespace Morvek {

// Trails left by bones of fast-moving characters.
class BoneBlurComp {
public:
    static void UpdateAll(float dt);
    static void SubmitAll();
    static void DestroyAll();
};

} // namespace Morvek

// Trails of moving effects.
class TrailEffectManager {
public:
    static void UpdateAll();
    static void SubmitAll();
    static void DestroyAll();
};
