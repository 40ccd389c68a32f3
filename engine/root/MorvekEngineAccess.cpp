#include "engine/root/MorvekEngineAccess.h"

#include "engine/base/EngineAccess.h"
#include "engine/root/GameSpecificHooks.h"
#include "engine/root/MorvekEngine.h"
#include "game/player/PlayerComp.h"
#include "game/player/PlayerManager.h"

namespace Morvek {
namespace {

class RootEngineAccess final : public EngineAccess {
public:
    bool Exists() const override { return gpMorvekEngine != nullptr; }
    MorvekInput* Input() const override { return gpMorvekEngine ? gpMorvekEngine->input : nullptr; }
    MorvekPhysicsWorld_Havok* PhysicsWorld() const override
    {
        return gpMorvekEngine ? gpMorvekEngine->physicsWorld : nullptr;
    }
    ScreenEffectMgr* ScreenEffects() const override { return gpMorvekEngine ? gpMorvekEngine->screenEffects : nullptr; }
    GameCamera* ActiveCamera() const override { return gpMorvekEngine ? gpMorvekEngine->GetActiveCamera() : nullptr; }
    GameCamera* OwnGameCamera() const override
    {
        return gpMorvekEngine ? gpMorvekEngine->cameras.GetGameCamera() : nullptr;
    }
    QVCameraController* CameraController() const override
    {
        return gpMorvekEngine ? gpMorvekEngine->cameras.controller : nullptr;
    }
    float AspectRatio() const override { return gpMorvekEngine ? gpMorvekEngine->aspectRatio : 0.0f; }
    void SetAspectRatio(float value) override
    {
        if (gpMorvekEngine)
            gpMorvekEngine->SetAspectRatio(value);
    }
    void SetTimeScaleTarget(float value) override
    {
        if (gpMorvekEngine)
            gpMorvekEngine->SetTimeScaleTarget(value);
    }
    int LoadCountdown() const override { return gpMorvekEngine ? gpMorvekEngine->loadCountdown : 0; }
    bool Loading() const override { return gpMorvekEngine && gpMorvekEngine->loading; }
    bool LoadingScreenUp() const override { return gpMorvekEngine && gpMorvekEngine->loadingScreenUp; }
    bool PackBuildMode() const override { return gpMorvekEngine && gpMorvekEngine->packBuildMode; }
    LightComp* AddDynamicLight(const LightDesc& desc) override
    {
        return gpMorvekEngine ? gpMorvekEngine->AddDynamicLight(desc) : nullptr;
    }
    void UseDefaultLights() override
    {
        if (gpMorvekEngine)
            gpMorvekEngine->createDefaultLights = true;
    }
    void QueueMovie(const char* name) override
    {
        if (gpMorvekEngine)
            gpMorvekEngine->QueueMovie(name);
    }
    void DropQueuedMovies() override
    {
        if (gpMorvekEngine)
            while (!gpMorvekEngine->TakeQueuedMovie().empty()) {
            }
    }
    void LoadLevel(const char* name, int argument, bool fullLoad) override
    {
        if (gpMorvekEngine)
            gpMorvekEngine->LoadLevel(name, argument, fullLoad);
    }
    void WrapUpLevel(const char* levelName) override
    {
        if (gpGameHooks)
            gpGameHooks->WrapUpLevel(levelName);
    }
    void RumbleForPlayerOf(RenID ren, int motor, float strength, float duration) override
    {
        if (!gpPlayerManager || !gpMorvekEngine)
            return;
        const PlayerComp* player = gpPlayerManager->GetPlayerComp(ren);
        if (player && player->GetPlayerIndex() >= 0)
            gpMorvekEngine->SetControllerVibration(player->GetPlayerIndex(), motor, strength, duration);
    }
};

} // namespace
} // namespace Morvek

Morvek::EngineAccess& MorvekEngineAccess()
{
    static Morvek::RootEngineAccess access;
    return access;
}
