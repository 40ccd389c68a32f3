#include "engine/root/EngineServices.h"

#include "engine/entity/LightManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenFind.h"

#include "engine/base/EngineTime.h"
#include "engine/root/LoadingScreen.h"
#include "engine/root/MorvekEngine.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "JovTech/System/MorvekRenderer/Scene/View.h"
#include "JovTech/System/Tonvel/Tonvel.h"
#include "game/camera/GameCamera.h"
#include "game/camera/CameraModeRequest.h"
#include "game/camera/QVCameraController.h"
#include "game/player/PlayerManager.h"
#include "game/player/ProfilePersistanceMgr.h"
#include "JovTech/System/UI/KivraManager.h"
#include "input/MorvekInput.h"
#include "platform/win32/WindowMac.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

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

void MorvekEngine::SetPendingCountdown(int frames)
{
    pendingCountdown = std::max(frames, 0);
    cinematicsAllowed = pendingCountdown == 0;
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
        camera->mCamera.SetPerspective(fieldOfView, value, camera->mCamera.nearPlane, camera->mCamera.farPlane, false);
}

Morvek::LightComp* MorvekEngine::CreateLight(const Morvek::LightDesc& desc, bool)
{
    if (!Morvek::gpLightManager)
        return nullptr;
    Morvek::Ren* ren = Morvek::RenCreateInPath(desc.name, desc.owner ? desc.owner : "");
    if (!ren)
        return nullptr;
    if (Morvek::gpLocationManager)
        Morvek::gpLocationManager->GetOrCreateLocationComp(ren->renID);
    Morvek::LightComp* comp = Morvek::gpLightManager->GetOrCreateComp(ren->renID, uint32_t(desc.mode));
    if (!comp)
        return nullptr;
    if (desc.name && desc.name[0] == '[')
        comp->name.safeset(desc.name);
    comp->ApplyDesc(desc);
    return comp;
}

void MorvekCreateDefaultLights(MorvekEngine* engine)
{
    const float n = 0.7f / std::sqrt(0.7f * 0.7f * 3.0f);   // (0.7, 0.7, 0.7) normalised
    const char* const names[2] = {"[DefaultDirLight1]", "[DefaultDirLight2]"};
    const float signs[2] = {-1.0f, 1.0f};
    for (int i = 0; i < 2; ++i) {
        const float d = signs[i] * n;
        // Rows: X and Y across the light, Z along it, then the position.
        const VintraMath::V4 z(d, d, d, 0.0f);
        const VintraMath::V4 x(0.70710677f, -0.70710677f, 0.0f, 0.0f);
        const VintraMath::V4 y(z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0], 0.0f);
        Morvek::LightDesc desc;
        desc.Init();
        desc.matrix = VintraMath::Mat44(x, y, z, VintraMath::V4(0.0f, 1400.0f, 400.0f, 1.0f));
        desc.colour = VintraMath::Vec4(0.4f, 0.4f, 0.35f, 1.0f);
        desc.intensity = 1.0f;
        desc.mode = Morvek::kLightDirectional;
        desc.name = names[i];
        desc.owner = "[Default]";
        engine->CreateLight(desc, false);
    }
}

void MorvekUpdateCameras(MorvekEngine* engine)
{
    if (engine->cameras.controller)
        engine->cameras.controller->Update(gEngineFrameTime);
    if (Morvek::GameCamera* camera = engine->GetActiveCamera())
        camera->Update(gEngineBoundedFrameTime);
}

Morvek::GameCamera* MorvekGetPlayerCamera(int player)
{
    if (!Morvek::gpPlayerManager)
        return nullptr;
    const Morvek::PlayerComp* comp = Morvek::gpPlayerManager->GetPlayerComp(Morvek::gpPlayerManager->GetPlayerRen(player));
    return comp ? comp->camera : nullptr;
}

VintraMath::Vec4 MorvekLocalPlayerPosition()
{
    const Morvek::RenID player = Morvek::gpPlayerManager ? Morvek::gpPlayerManager->GetPlayerRen(0) : 0;
    const VintraMath::Vec4* position = player ? Morvek::RenGetPosition(player) : nullptr;
    return position ? VintraMath::Vec4(position->x, position->y, position->z, 1.0f) : VintraMath::Vec4(0, 0, 0, 1);
}

void MorvekAssignViewCameras(MorvekEngine* engine)
{
    Morvek::CameraSystemSelector& cameras = engine->cameras;
    const int views = std::clamp(engine->viewCount, 1, int(Morvek::CameraSystemSelector::kMaxViews));
    int assigned = 0;
    for (int player = 0; player < Morvek::CameraSystemSelector::kMaxViews && assigned < views; ++player)
        if (Morvek::GameCamera* camera = MorvekGetPlayerCamera(player))
            cameras.SetCamera(assigned++, camera);
    // No player has a camera: view 0 shows the camera system's own, not a
    // player camera an earlier frame gave it.
    if (assigned == 0)
        cameras.SetCamera(assigned++, cameras.GetGameCamera());
    // Each player's scene view draws from its camera's render record.
    if (Morvek::gpMorvekRenderer)
        for (int view = 0; view < assigned; ++view)
            if (Morvek::View* scene = Morvek::gpMorvekRenderer->GetPlayerView(view))
                if (const Morvek::GameCamera* camera = cameras.GetCamera(view))
                    scene->SetCamera(camera->mCamera);
}

void MorvekUpdateAudioListener(MorvekEngine* engine)
{
    float position[3] = {0.0f, 0.0f, 0.0f}, forward[3] = {0.0f, 0.0f, 1.0f}, up[3] = {0.0f, 1.0f, 0.0f};
    if (const Morvek::GameCamera* camera = engine->GetActiveCamera()) {
        const VintraMath::V4 eye = camera->GetEye(), fwd = camera->GetFwd(), top = camera->GetUp();
        for (int i = 0; i < 3; ++i) {
            forward[i] = fwd[i];
            up[i] = top[i];
        }
        const float eyeAt[3] = {eye[0], eye[1], eye[2]};
        float playerAt[3] = {};
        const float* player = nullptr;
        if (Morvek::gpPlayerManager)
            if (const VintraMath::Vec4* p = Morvek::RenGetPosition(Morvek::gpPlayerManager->GetPlayerRen(0))) {
                playerAt[0] = p->x;
                playerAt[1] = p->y;
                playerAt[2] = p->z;
                player = playerAt;
            }
        // The boss cameras frame the fight from afar: the listener stays at the eye.
        const int mode = camera->GetModeType();
        MorvekListenerPosition(player, eyeAt, mode == Morvek::kCameraModeBossSpline || mode == Morvek::kCameraModeBossAxis,
                               position);
    }
    // A mirrored picture is heard mirrored: the orientation is reflected in x.
    if (Morvek::gpMorvekGfx && Morvek::gpMorvekGfx->mirror) {
        forward[0] = -forward[0];
        up[0] = -up[0];
    }
    Morvek::TonvelUpdate(gEngineFrameTime, position, forward, up);
}

void MorvekFinishAsyncUIWork(MorvekEngine* engine)
{
    if (!engine->loadingScreenUp)
        return;
    if (Morvek::gpKivraManager) {
        if (Morvek::gpKivraManager->HasPendingPresentation())
            Morvek::gpKivraManager->StartPendingPresentation();
        Morvek::gpKivraManager->tookOverScreen = true;
    }
    // The load is over: its job may poll the input for a skip until it ends.
    MorvekHandInputToWorker(engine);
    engine->loadDone = true;
    // The job ends its movie by itself; the system's events keep coming meanwhile.
    while (!MorvekLoadingScreenJobFinished()) {
        MorvekRunSystemEventsOnce();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    MorvekWaitForLoadingScreenJob();
    MorvekTakeInputBack();
    MorvekTakeContextBack();
    MorvekSetLoadingScreenDrawing(false);
    MorvekSetLoadingScreenJobRunning(false);
    engine->loadingScreenUp = false;
}

void MorvekHandleSignOut(MorvekEngine* engine)
{
    engine->signOutSeen = true;
    if (!engine->signOutPending)
        return;
    if (Morvek::gpProfilePersistanceMgr)
        Morvek::gpProfilePersistanceMgr->ClearRecords();
    if (!Morvek::gpKivraManager || !Morvek::gpKivraManager->IsShowingBlockingScreen()) {
        if (MorvekInput* input = engine->input) {
            input->ResetControllerStates();
            if (!input->IsInputMapActive("paused", 0))
                input->PushInputMap("paused", 0);
        }
        engine->LoadLevel("OSD_signout.xni", 0, true);
    }
    engine->signOutPending = false;
}

// The cameras' one set: the pack grouping and the world unload read it too.
void MorvekEngine::AddCameraTrackedRen(uint32_t ren)
{
    if (!IsCameraTrackedRen(ren))
        cameras.trackedRens.push_back(ren);
}

bool MorvekEngine::IsCameraTrackedRen(uint32_t ren) const
{
    const std::vector<uint32_t>& tracked = cameras.trackedRens;
    return std::find(tracked.begin(), tracked.end(), ren) != tracked.end();
}

uint32_t MorvekEngine::SetControllerVibration(int controller, int motor, float strength, float duration)
{
    if (gEngineGameState != Morvek::kGameStateWorld || !input)
        return 2;
    return input->Rumble(motor, strength, duration, controller);
}

AssetCatalogItem* MorvekEngine::FindModelAsset(uint32_t nameCrc)
{
    return AssetCatalog::FindAsset(nameCrc, ASSET_TYPE_GTO_MODEL, true);
}

HWND_Mac* MorvekTopLevelWindow(HWND_Mac* window)
{
    // A parent chain that loops back on itself stops where it would repeat.
    HWND_Mac* top = window;
    for (int steps = 0; top && top->parent && steps < 64; ++steps)
        top = top->parent;
    return top;
}

int MorvekPreloadInputMaps()
{
    static constexpr char kDownloadedContent[] = "Plenk/DLCcontent/";
    int tried = 0;
    uint32_t cursor = 0;
    while (AssetCatalogItem* item = AssetCatalog::NextItemOfType(&cursor, ASSET_TYPE_INPUTMAP)) {
        if (cursor != item->mNameCrc)   // the same item listed under its shorter names
            continue;
        if (item->mName && std::strncmp(item->mName, kDownloadedContent, sizeof kDownloadedContent - 1) == 0)
            continue;
        ++tried;
        const bool wasLoaded = item->mData != nullptr;   // someone else's load stays
        if (AssetCatalog::LoadAsset(item, 0)) {
            if (!wasLoaded)
                AssetCatalog::UnloadAsset(item, false);
        }
        else
            std::fprintf(stderr, "input map \"%s\" could not be loaded\n", item->mName ? item->mName : "?");
    }
    return tried;
}

void MorvekListenerPosition(const float* player, const float eye[3], bool firstPersonCamera, float out[3])
{
    if (!player || firstPersonCamera) {
        std::copy(eye, eye + 3, out);
        return;
    }
    const float dx = player[0] - eye[0], dy = player[1] - eye[1], dz = player[2] - eye[2];
    const float h = std::min(std::sqrt(dx * dx + dy * dy + dz * dz) / 20.0f, 1.0f);
    for (int i = 0; i < 3; ++i)
        out[i] = player[i] * (1.0f - h) + eye[i] * h;
}
