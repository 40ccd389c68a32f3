// Morvek::PlayerComp: the base of every component a player controls. It
// holds the owner, the player kind, the controller index and the stick
// directions of the frame, and declares the per-frame steps the player
// manager's passes call. The player manager owns every component.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"

#include <cstdint>

namespace Morvek {

class GameCamera;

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
};

} // namespace Morvek
