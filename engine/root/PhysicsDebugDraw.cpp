#include "engine/root/PhysicsDebugDraw.h"

#include "engine/base/DebugDraw.h"
#include "engine/base/GameManager.h"
#include "engine/root/MorvekEngine.h"

#include "JovTech/System/MorvekRenderer/Frame/DrawBatch.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "JovTech/System/UI/KivraManager.h"
#include "game/camera/GameCamera.h"
#include "game/player/PlayerManager.h"
#include "game/powers/TargetingManager.h"
#include "physics/PhysicsManager.h"

namespace {

VintraMath::Vec4 Point(const VintraMath::V4& v) { return VintraMath::Vec4(v[0], v[1], v[2], v[3]); }

} // namespace

void MorvekDrawOverlays(MorvekEngine* engine)
{
    if (Morvek::gpGameManager)
        Morvek::gpGameManager->DrawOverlays();
    if (Morvek::gpKivraManager)
        Morvek::gpKivraManager->DrawOverlays();
    if (Morvek::gpTargetingManager)
        Morvek::gpTargetingManager->DrawOverlays();
    if (Morvek::gpPlayerManager)
        Morvek::gpPlayerManager->DrawOverlays(true);
    const Morvek::GameCamera* camera = engine ? engine->GetActiveCamera() : nullptr;
    if (Morvek::gpPhysicsManager && camera) {
        Morvek::PhysicsDebugDraw draw;
        draw.point = MorvekDebugDrawPoint;
        draw.line = MorvekDebugDrawLine;
        draw.triangle = MorvekDebugDrawTriangle;
        Morvek::PhysicsDebugView view;
        view.eye = Point(camera->GetEye());
        view.target = Point(camera->GetTarget());
        view.up = Point(camera->GetUp());
        if (Morvek::gpMorvekGfx) {
            view.nearPlane = Morvek::gpMorvekGfx->nearPlane;
            view.farPlane = Morvek::gpMorvekGfx->farPlane;
        }
        view.fieldOfView = engine->fieldOfView;
        Morvek::gpPhysicsManager->DrawDebug(draw, view);
    }
    Morvek::DrawFlush();
}
