// Morvek::PlayerComp: the base of every component a player controls. It
// holds the owner, the player kind, the controller index and the stick
// directions of the frame, and declares the per-frame steps the player
// manager's passes call. The player manager owns every component.
#pragma once

#include "JovTech/Core/LibJOV/ServiceSlots.h"
#include "engine/entity/Ren.h"
#include "JovTech/Core/LibJOV/math/Random.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"

#include <cstdint>

namespace MorvekPhysics {
struct CollisionData;
struct CollisionResult;
}

namespace Morvek {

class GameCamera;

// What the player components read of the input layer. Each slot starts
// bound to the engine's input object; tests put their own in.
struct PlayerInputHooks {
    float (*actionAxis)(uint32_t action, int controller) = nullptr;   // 0 without input
    bool (*actionState)(uint32_t action, int controller) = nullptr;   // the button action is held
    bool (*actionDown)(uint32_t action, int controller) = nullptr;    // a "...Down" action is held
    bool (*actionPressed)(uint32_t action, int controller) = nullptr; // a "...Pressed" action went down this frame
    bool (*keyboardAndMouse)() = nullptr;                             // the player plays with keyboard and mouse
    void (*mouseMotion)(float& x, float& y) = nullptr;                // this frame's mouse motion
    float (*mouseLookScale)() = nullptr;
    void (*setLookSensitivity)(float value) = nullptr;
    bool (*actionReleased)(uint32_t action, int controller) = nullptr;   // went up this frame; false when unbound
    void (*setVibrationOff)(bool off) = nullptr;
    void (*setXAxisInverted)(bool inverted, int controller, int stick) = nullptr;
    void (*setYAxisInverted)(bool inverted, int controller, int stick) = nullptr;

    static std::span<const jov::ServiceSlot> Slots();   // the members by name, for the start-up check
};
PlayerInputHooks& GetPlayerInputHooks();
void ResetPlayerInputHooks();   // back to the engine's input object

// A stick value through a dead zone of k / (1 + k), rescaled so that a full
// deflection still gives 1.
float StickResponse(float value, float k);
float MouseLookCurve(float motion);   // the frame's mouse motion as a stick value, before the look scale

enum PlayerKind : int32_t {
    kPlayerKindDravn = 1,
};

class PlayerComp {
public:
    PlayerComp(RenID owner, int32_t kind);
    virtual ~PlayerComp();
    PlayerComp(const PlayerComp&) = delete;
    PlayerComp& operator=(const PlayerComp&) = delete;

    virtual void Shutdown();                             // before the manager deletes it: gives its controller's map back
    virtual void Init();                                 // the actor is set up: physics character, collision, sector
    virtual void Reset() {}
    virtual void InitPostWorldLoad() {}
    virtual void Think() {}
    virtual void UpdateControl() {}
    virtual void MoveCharacter() {}
    virtual void UpdateTargeting() {}
    virtual void React() {}
    virtual void Submit(bool allPlayers) { (void)allPlayers; }
    virtual void SpareHook() {}
    virtual void SetPlayerIndex(int32_t index);         // moves the "default" input map to the new controller

    RenID Owner() const { return mOwner; }
    int32_t GetPlayerIndex() const { return mPlayerIndex; }
    bool IsLocal() const { return true; }               // every player here plays on this machine
    void GetLeftStickDir2D(float out[4]) const;         // the move stick on the ground plane (x, y, z; w untouched)
    void GetRightStickDir2D(float out[4]) const;        // the camera stick likewise
    void SetStoredCameraBasis(const VintraMath::Mat44& basis);   // replaces the live camera's basis until cleared
    void ClearStoredCameraBasis() { mUseStoredCameraBasis = false; }
    void ClearMoveInput();                              // the move stick's vectors and magnitude to 0

    // The sticks in the world. A stick gives x to the right and y toward the
    // player; the local vector is (x, 0, y), expressed through the camera's
    // right, up and back axes. With follow aim (the move stick) "back"
    // points from the owner's aim point to the camera's eye. Returns the
    // stick's magnitude; at most 0.0001 gives 0 and zero directions.
    float ComputeStickDirections(float x, float y, float flat[4], float world[4], float local[4], bool followAim) const;
    // Held buttons overwrite the axes, in the order left, right, back, forward.
    void ApplyDigitalOverrides(float& x, float& y, int controller, uint32_t left, uint32_t right, uint32_t back,
                               uint32_t forward) const;
    void UpdateCameraInput();                           // the camera stick (or the mouse) of mPlayerIndex
    void UpdateMoveInput();                             // the move stick; none while player 0's camera flies
    void TeleportToSpawnPoint(int32_t index);           // the level's teleport point, the index wrapped; nothing without one
    void StepSpawnPoint(int32_t delta);                 // the next or previous point; the first before any teleport
    // The owner at the marker, turned along its forward axis on the ground,
    // told it was teleported, in the marker's sectors; false without either.
    bool PlaceAtMarker(RenID marker);
    // A contact of the owner's character that asks for an answer: a
    // character touching a body that pushes answers with the contact's
    // vectors; a character touching another character pushes it away.
    void HandleContact(const MorvekPhysics::CollisionData& contact, MorvekPhysics::CollisionResult& result);
    void PushTouchedRen(RenID touched);                 // the owner's speed, damped by what is touched, away from it

    RenID mOwner = 0;
    int32_t mPlayerKind = 0;
    int32_t mPlayerIndex = -1;                          // the controller; -1 for none, 0 the first local player
    float mMoveMagnitude = 0.0f, mCameraMagnitude = 0.0f;
    float mCameraInputLocal[4] = {}, mCameraInputFlat[4] = {}, mCameraInputWorld[4] = {};
    float mMoveInputLocal[4] = {}, mMoveInputFlat[4] = {}, mMoveInputWorld[4] = {};
    VintraMath::Mat44 mStoredCameraBasis;               // identity
    bool mUseStoredCameraBasis = false;
    Ren* mOwnerRecord = nullptr;                        // the owner's entry in the entity table, taken at construction
    int32_t mSpawnPointIndex = 9999;                    // the teleport point last used; 9999 for none
    GameCamera* camera = nullptr;                       // the camera that follows the player; the camera system owns it
    // Its own draws: the player manager opens this stream around its
    // passes, and the work others do for the player opens it too
    // (RenDrawsScope), so what the player draws moves no other draws.
    VintraMath::RandomStream draws;
};

} // namespace Morvek
