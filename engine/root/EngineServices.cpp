#include "engine/root/EngineServices.h"

#include "engine/root/EngineTime.h"
#include "engine/root/MorvekEngine.h"

#include "JovTech/System/Tonvel/Tonvel.h"
#include "game/camera/GameCamera.h"
#include "game/camera/QVCameraController.h"
#include "input/MorvekInput.h"

namespace {

// Moves `value` towards `target`, by at most the factor `ratio`.
float MoveByRatio(float value, float target, float ratio)
{
    if (value == target)
        return value;
    if (target > value)
        return value > 0.0f && target / value > ratio ? value * ratio : target;
    return target > 0.0f && value / target > ratio ? value / ratio : target;
}

} // namespace

void MorvekEngine::UpdateTimeScale(float dt)
{
    if (dt == 0.0f)
        return;
    gEngineTimeScale = MoveByRatio(gEngineTimeScale, timeScaleTarget, timeScaleMaxRatio);
}

void MorvekEngine::UpdatePhysicsStep(float dt)
{
    if (dt == 0.0f)
        return;
    physicsStep = MoveByRatio(physicsStep, fixedStep * gEngineTimeScale, physicsStepMaxRatio);
}

void MorvekEngine::SetHudCountdown(int frames)
{
    hudAllowed = false;
    hudCountdown = frames;
}

void MorvekEngine::SetIdleTimerEnabled(bool enabled)
{
    idleTime = 0.0f;
    idleTimerEnabled = enabled;
}

void MorvekEngine::SetAspectRatio(float value)
{
    aspectRatio = value;
    if (Morvek::GameCamera* camera = GetActiveCamera())
        camera->camera.SetPerspective(fieldOfView, value, camera->camera.nearPlane, camera->camera.farPlane, false);
}

void MorvekUpdateCameras(MorvekEngine* engine)
{
    if (engine->cameras.controller)
        engine->cameras.controller->Update(gEngineFrameTime);
    if (Morvek::GameCamera* camera = engine->GetActiveCamera())
        camera->Update(gEngineFrameTime);
}

void MorvekUpdateAudioListener(MorvekEngine*)
{
    // Without a player the listener sits at the camera's eye.
    Morvek::TonvelUpdate(gEngineFrameTime);
}

void MorvekFinishAsyncUIWork(MorvekEngine* engine)
{
    if (!engine->loadingScreenUp)
        return;
    engine->loadDone = true;
    engine->loadingScreenUp = false;
}

void MorvekHandleSignOut(MorvekEngine* engine)
{
    if (engine->input)
        engine->input->ResetAllControllers();
}
