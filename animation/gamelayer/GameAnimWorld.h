#pragma once
// What the parameter setters and the game's modifier nodes read of the live
// game: entity placement, the AI component and its perception, the player
// character, the character, game, physics, grip and event components. Every
// query answers "absent" (false, 0, null) in this class; the game installs
// a subclass over its components (GameAnimServices::world), tests their
// recorders. Placement alone has a working default: the entity table.

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace Morvek {

// The player character's state (its player component of the player-character kind).
struct GameAnimPlayerState {
    RenID rangedTarget = 0;
    RenID meleeTarget = 0;
    VintraMath::Vec4 rangedAimHint;
    VintraMath::Vec4 meleeAimHint;
    bool meleeTargetRequested = false;          // set by the track-target node's melee rule
    float leftStickDeflection = 0.0f;           // 0 to 1
    float leftStickHorizontal = 0.0f;
    float rightStickVertical = 0.0f;
    VintraMath::Vec4 leftStickDir2D;            // XZ, relative to the camera
    VintraMath::Vec4 groundNormal{0.0f, 1.0f, 0.0f};
    VintraMath::Vec4 desiredFacingDir{0.0f, 0.0f, 1.0f};
    float desiredSpeed = 0.0f;
    VintraMath::Vec4 storedAimOffset;           // relative to the player's position when stored
    bool hasStoredAim = false;
    VintraMath::Vec4 lerpRangedAimPos;
    VintraMath::Vec4 projectileReachPos;        // already in world space

    RenID GetAimTargetRen() const { return rangedTarget ? rangedTarget : meleeTarget; }
};

// The last damage a game component keeps.
struct GameAnimDamageInfo {
    bool hasHitDirection = false;
    VintraMath::Vec4 hitDirection;
    RenID source = 0;
    bool hitFlagSet = false;                    // the component's hit flag: hitPosition is recorded
    VintraMath::Vec4 hitPosition;
};

class GameAnimWorld {
public:
    virtual ~GameAnimWorld() = default;

    // Placement: the world matrix (rows X, Y, Z = forward, position); false
    // for a stale entity or one without a location.
    virtual bool GetWorldMatrix(RenID entity, VintraMath::Mat44& out);
    // The point to aim at on the target seen from the aiming entity (hint may be null).
    virtual bool GetAimPosition(RenID target, RenID from, VintraMath::Vec4 const* hint, VintraMath::Vec4& out);
    // The entity's "Spine[0]" bone when it has one, else its position.
    virtual bool GetAimBonePosition(RenID entity, VintraMath::Vec4& out);
    virtual bool GetVelocity(RenID, VintraMath::Vec4&) { return false; }   // false without physics component
    virtual float GetPhysicsRadius(RenID) { return 0.0f; }

    // The AI component; every query false or 0 without one.
    virtual bool GetAIAimTarget(RenID, VintraMath::Vec4&) { return false; }
    virtual void RefreshAIAim(RenID) {}
    virtual bool GetAILookAtPos(RenID, VintraMath::Vec4&) { return false; }   // its perception's
    virtual RenID GetAICurrentTarget(RenID) { return 0; }
    virtual RenID GetAILinkedRen(RenID) { return 0; }
    virtual RenID GetAISecondaryAimRen(RenID) { return 0; }   // 0 while the secondary-aim flag is clear
    virtual int32_t GetAIPerceptionCounter(RenID) { return 0; }
    virtual bool GetShadowTeleportDestination(RenID, VintraMath::Vec4&) { return false; }
    virtual float* GetAIRemainingTurn(RenID) { return nullptr; }   // the track-target turn kept by the AI

    // The player character's state, null unless the entity is the player character.
    virtual GameAnimPlayerState* GetPlayer(RenID) { return nullptr; }

    // The character component.
    virtual bool GetQuadrantAimPos(RenID, VintraMath::Vec4&) { return false; }
    virtual bool GetScriptedSpeed(RenID, float&) { return false; }
    virtual bool GetVurorLockBalance(RenID, float&) { return false; }
    virtual RenID GetVurorLockedRen(RenID) { return 0; }
    virtual RenID GetLastHitBy(RenID) { return 0; }

    // The game component's last damage; false without a game component.
    virtual bool GetLastDamage(RenID, GameAnimDamageInfo&) { return false; }
    // The event component turns its owner about the up axis; false without one.
    virtual bool RotateOwner(RenID, float) { return false; }
    // The entity held in the current slot of the grip component; 0 without one.
    virtual RenID GetGripHeldRen(RenID) { return 0; }
};

// The world the setters and nodes read: the installed one, else the defaults.
GameAnimWorld& GetGameAnimWorld();

// Read-outs of an entity's world matrix; false (out untouched) when it has none.
bool GameAnimGetPosition(RenID entity, VintraMath::Vec4& out);
bool GameAnimGetForward(RenID entity, VintraMath::Vec4& out);
VintraMath::Vec4 GameAnimPositionOf(RenID entity);   // the origin without placement
VintraMath::Vec4 GameAnimForwardOf(RenID entity);    // +Z without placement
bool GameAnimHasAIComp(RenID owner);                 // the services' answer; false without one

} // namespace Morvek
