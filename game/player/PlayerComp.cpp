/*
 * Ties a player component to its owner's physics character and to the "default" input map of its
 * controller. Init prepares the owner once its components exist, SetPlayerIndex moves the map
 * between controllers, and Shutdown gives it back; the destructor does not, so Shutdown must run
 * first. The manager and its spawn hooks may be absent, and each step that needs one is then
 * skipped.
 */
#include "game/player/PlayerComp.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenDraws.h"
#include "game/player/PlayerManager.h"
#include "physics/PhysicsComp.h"

namespace Morvek {

namespace {

// The player's character collides as the player's navigation proxy.
constexpr uint32_t kPlayerCharacterCollision = 0x40000;

} // namespace

PlayerComp::PlayerComp(RenID owner, int32_t kind)
    : mOwner(owner), mPlayerKind(kind), mOwnerRecord(RenGetRecord(owner)), draws(RenStreamSeed(owner, RenStreamKind::Player))
{
}

PlayerComp::~PlayerComp() = default;

void PlayerComp::Init()
{
    // The record is looked up again rather than taken from mOwnerRecord, and an owner that is gone
    // makes this a no-op.
    Ren* ren = RenGetRecord(mOwner);
    if (!ren)
        return;
    if (PhysicsComp* physics = ren->physics) {
        // An owner without a location gets its character at a default matrix.
        physics->CreateCharacter(ren->location ? ren->location->matrix : VintraMath::Mat44());
        physics->ModifyCollisionFlags(true, kPlayerCharacterCollision);
    }
    // Mobility components keep no sensor flag yet: nothing to clear there.
    if (LocationComp* location = ren->location)
        location->SetSectorMobile(true);
}

// Every controller a player takes gets one more "default" map; the stack
// stays as it was before the player came when the player goes.
void PlayerComp::Shutdown()
{
    // The index is not cleared here, so a second call would take another map off the controller's
    // stack.
    const PlayerManager::SpawnHooks* hooks = gpPlayerManager ? &gpPlayerManager->spawnHooks : nullptr;
    if (mPlayerIndex >= 0 && hooks && hooks->removeInputMap)
        hooks->removeInputMap("default", mPlayerIndex);
}

void PlayerComp::SetPlayerIndex(int32_t index)
{
    const PlayerManager::SpawnHooks* hooks = gpPlayerManager ? &gpPlayerManager->spawnHooks : nullptr;
    // The old controller's map goes before the new one's is pushed, so setting the same index
    // again leaves the stack at the same depth. Going from 0 to -1 removes a map and pushes none.
    if (mPlayerIndex >= 0 && hooks && hooks->removeInputMap)
        hooks->removeInputMap("default", mPlayerIndex);
    mPlayerIndex = index;
    if (mPlayerIndex >= 0 && hooks && hooks->pushInputMap)
        hooks->pushInputMap("default", mPlayerIndex);
    // Player 0 alone picks up the game camera; for other indices the pointer keeps its earlier
    // value.
    if (mPlayerIndex == 0 && hooks && hooks->gameCamera)
        camera = hooks->gameCamera();
}

void PlayerComp::GetLeftStickDir2D(float out[4]) const
{
    for (int i = 0; i < 3; ++i)
        out[i] = mMoveInputFlat[i];
}

void PlayerComp::GetRightStickDir2D(float out[4]) const
{
    for (int i = 0; i < 3; ++i)
        out[i] = mCameraInputFlat[i];
}

void PlayerComp::SetStoredCameraBasis(const VintraMath::Mat44& basis)
{
    mStoredCameraBasis = basis;
    mUseStoredCameraBasis = true;
}

void PlayerComp::ClearMoveInput()
{
    for (int i = 0; i < 3; ++i)
        mMoveInputLocal[i] = mMoveInputFlat[i] = mMoveInputWorld[i] = 0.0f;
    mMoveMagnitude = 0.0f;
}

} // namespace Morvek

std::span<const jov::ServiceSlot> Morvek::PlayerInputHooks::Slots()
{
    // The table is static because the returned span refers to it after the call. A new hook member
    // needs its own entry here to be listed.
    static const jov::ServiceSlot kSlots[] = {
        JOV_SERVICE_SLOT(Morvek::PlayerInputHooks, actionAxis),
        JOV_SERVICE_SLOT(Morvek::PlayerInputHooks, actionState),
        JOV_SERVICE_SLOT(Morvek::PlayerInputHooks, actionDown),
        JOV_SERVICE_SLOT(Morvek::PlayerInputHooks, actionPressed),
        JOV_SERVICE_SLOT(Morvek::PlayerInputHooks, keyboardAndMouse),
        JOV_SERVICE_SLOT(Morvek::PlayerInputHooks, mouseMotion),
        JOV_SERVICE_SLOT(Morvek::PlayerInputHooks, mouseLookScale),
        JOV_SERVICE_SLOT(Morvek::PlayerInputHooks, setLookSensitivity),
        JOV_SERVICE_SLOT(Morvek::PlayerInputHooks, actionReleased),
        JOV_SERVICE_SLOT(Morvek::PlayerInputHooks, setVibrationOff),
        JOV_SERVICE_SLOT(Morvek::PlayerInputHooks, setXAxisInverted),
        JOV_SERVICE_SLOT(Morvek::PlayerInputHooks, setYAxisInverted),
    };
    return kSlots;
}
