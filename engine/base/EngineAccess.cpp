#include "engine/base/EngineAccess.h"

namespace Morvek {

namespace {

EngineAccess gNoEngine;
EngineAccess* gpEngineAccess = &gNoEngine;

} // namespace

EngineAccess::~EngineAccess() = default;

bool EngineAccess::Exists() const { return false; }
MorvekInput* EngineAccess::Input() const { return nullptr; }
MorvekPhysicsWorld_Havok* EngineAccess::PhysicsWorld() const { return nullptr; }
ScreenEffectMgr* EngineAccess::ScreenEffects() const { return nullptr; }
GameCamera* EngineAccess::ActiveCamera() const { return nullptr; }
GameCamera* EngineAccess::OwnGameCamera() const { return nullptr; }
QVCameraController* EngineAccess::CameraController() const { return nullptr; }
float EngineAccess::AspectRatio() const { return 0.0f; }
void EngineAccess::SetAspectRatio(float) {}
float* EngineAccess::AspectRatioValue() const { return nullptr; }
void EngineAccess::SetTimeScaleTarget(float) {}
int EngineAccess::LoadCountdown() const { return 0; }
void EngineAccess::SetLoadCountdown(int) {}
void EngineAccess::RequestLevelTransition(int, int) {}
bool EngineAccess::CheckpointRestartInPlace() const { return false; }
bool EngineAccess::ActivityLogEnabled() const { return false; }
bool EngineAccess::Loading() const { return false; }
bool EngineAccess::LoadingScreenUp() const { return false; }
bool EngineAccess::PackBuildMode() const { return false; }
bool EngineAccess::CargoBuildMode() const { return false; }
bool EngineAccess::CatalogBuildMode() const { return false; }
LightComp* EngineAccess::CreateLight(const LightDesc&, bool) { return nullptr; }
void EngineAccess::SetCreateDefaultLights(bool) {}
bool EngineAccess::TrackConstraint(MorvekPhysicsConstraint_Base*, const char*, const char*) { return false; }
bool EngineAccess::TrackEntity(MorvekPhysicsEntity_Base*) { return false; }
MorvekPhysicsConstraint_Base* EngineAccess::FindTrackedConstraint(uint32_t, uint32_t) const { return nullptr; }
void EngineAccess::QueueMovie(const char*) {}
void EngineAccess::DropQueuedMovies() {}
void EngineAccess::ReturnToFrontEnd(bool) {}
void EngineAccess::LoadLevel(const char*, int, bool) {}
void EngineAccess::SetPendingCountdown(int) {}
void EngineAccess::WrapUpLevel(const char*) {}
void EngineAccess::AddPersistentPack(const char*) {}
void EngineAccess::RemovePersistentPack(const char*) {}
Ren* EngineAccess::SpawnActor(const char*, const char*, uint32_t, const VintraMath::Vec4&, const VintraMath::Quat&,
                              const VintraMath::Vec4&)
{
    return nullptr;
}
RenID EngineAccess::SpawnCachedActor(uint32_t, const char*, const VintraMath::Vec4&, const VintraMath::Quat&) { return 0; }
Ren* EngineAccess::InstantiatePrefab(const char*, uint32_t, const VintraMath::Vec4&, const VintraMath::Quat&,
                                     const VintraMath::Vec4&, const char*)
{
    return nullptr;
}
void EngineAccess::CreateTrailsFromDef(TrailEffect*, uint32_t) {}
Ren* EngineAccess::CreateLocatedRen(const char*, const char*, bool, const VintraMath::Vec4&, const VintraMath::Quat&)
{
    return nullptr;
}
void EngineAccess::RumbleForPlayerOf(RenID, int, float, float) {}
void EngineAccess::SetControllerVibration(int, int, float, float) {}
void EngineAccess::StartHitPause(int, float) {}
void EngineAccess::StartSlowMotion(float, float) {}

EngineAccess& Engine() { return *gpEngineAccess; }

void InstallEngineAccess(EngineAccess* access) { gpEngineAccess = access ? access : &gNoEngine; }

} // namespace Morvek
