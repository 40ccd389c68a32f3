/*
 * Implements the game's world interface from values a test sets by hand, and swaps that world into
 * the global animation services for as long as a guard object lives. A test fills the fields of a
 * FakeWorld, constructs an InstalledWorld on it, runs the code under test, then reads back the
 * recorded calls. Liveness and AI ownership don't go through the interface: they are lambdas in
 * the services that look up sets in the same world. The world must outlive the guard, because the
 * services hold pointers to it and to its frame time.
 */
#pragma once
// A recording stand-in for the game's components as the parameter setters
// and the Plenk nodes read them: entities are placed by hand, the player's,
// AI's and character's answers are plain fields, and the calls that change
// the game (turning the owner, refreshing the AI's aim) are recorded.

#include "animation/gamelayer/GameAnimServices.h"
#include "animation/gamelayer/GameAnimWorld.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace GameAnimWorldTest {

using Morvek::RenID;
using VintraMath::Mat44;
using VintraMath::Vec4;

class FakeWorld : public Morvek::GameAnimWorld {
public:
    // An entity at the position looking along the forward direction (horizontal, unit).
    void Place(RenID entity, Vec4 position, Vec4 forward = Vec4(0.0f, 0.0f, 1.0f))
    {
        // Row 0 is the side axis, up cross forward: a forward of (1, 0, 0) gives (0, 0, -1). Row 1
        // isn't written and keeps what Mat44's constructor gives, which is why forward has to be
        // horizontal.
        Mat44 m;
        m.m[0][0] = forward.z;
        m.m[0][1] = 0.0f;
        m.m[0][2] = -forward.x;
        m.m[2][0] = forward.x;
        m.m[2][1] = forward.y;
        m.m[2][2] = forward.z;
        m.m[3][0] = position.x;
        m.m[3][1] = position.y;
        m.m[3][2] = position.z;
        placed[entity] = m;
    }

    bool GetWorldMatrix(RenID entity, Mat44& out) override
    {
        auto it = placed.find(entity);
        if (it == placed.end())
            return false;
        out = it->second;
        return true;
    }
    bool GetAimPosition(RenID target, RenID from, Vec4 const* hint, Vec4& out) override
    {
        // Recorded before the lookup, so a call for an entity without a position still counts. The
        // hint is kept as a bare pointer: compare it, but read through it only while the caller's
        // vector lives.
        aimPositionCalls.push_back({target, from});
        lastHint = hint;
        return Morvek::GameAnimGetPosition(target, out);
    }
    bool GetVelocity(RenID entity, Vec4& out) override
    {
        auto it = velocities.find(entity);
        if (it == velocities.end())
            return false;
        out = it->second;
        return true;
    }
    float GetPhysicsRadius(RenID) override { return radius; }

    bool GetAIAimTarget(RenID, Vec4& out) override
    {
        // The output is written even when the answer is false, so code that ignores the result
        // sees aiAim. The look-at, teleport and quadrant answers work the same way.
        out = aiAim;
        return hasAIAim;
    }
    void RefreshAIAim(RenID owner) override { refreshed.push_back(owner); }
    bool GetAILookAtPos(RenID, Vec4& out) override
    {
        out = lookAt;
        return hasLookAt;
    }
    RenID GetAICurrentTarget(RenID) override { return aiTarget; }
    RenID GetAILinkedRen(RenID) override { return aiLinked; }
    RenID GetAISecondaryAimRen(RenID) override { return aiSecondary; }
    int32_t GetAIPerceptionCounter(RenID) override { return perceptionCounter; }
    bool GetShadowTeleportDestination(RenID, Vec4& out) override
    {
        out = teleport;
        return hasTeleport;
    }
    // Points at the fake's own field, so what the caller writes there can be checked in
    // remainingTurn afterwards.
    float* GetAIRemainingTurn(RenID) override { return &remainingTurn; }

    Morvek::GameAnimPlayerState* GetPlayer(RenID entity) override { return entity == playerRen ? &player : nullptr; }

    bool GetQuadrantAimPos(RenID, Vec4& out) override
    {
        out = quadrant;
        return hasQuadrant;
    }
    bool GetScriptedSpeed(RenID, float& out) override
    {
        // hasCharacter gates this answer and the lock balance together.
        out = scriptedSpeed;
        return hasCharacter;
    }
    bool GetVurorLockBalance(RenID, float& out) override
    {
        out = balance;
        return hasCharacter;
    }
    RenID GetVurorLockedRen(RenID) override { return vurorLocked; }
    RenID GetLastHitBy(RenID) override { return lastHitBy; }
    bool GetLastDamage(RenID, Morvek::GameAnimDamageInfo& out) override
    {
        out = damage;
        return hasGameComp;
    }
    bool RotateOwner(RenID entity, float angle) override
    {
        // Only recorded: the matrix in placed doesn't turn, so later reads still see the old
        // facing.
        rotations.push_back({entity, angle});
        return true;
    }
    RenID GetGripHeldRen(RenID) override { return gripHeld; }

    std::map<RenID, Mat44> placed;
    std::map<RenID, Vec4> velocities;
    float radius = 0.5f;
    std::vector<std::pair<RenID, RenID>> aimPositionCalls;
    Vec4 const* lastHint = nullptr;
    bool hasAIAim = false;
    Vec4 aiAim;
    std::vector<RenID> refreshed;
    bool hasLookAt = false;
    Vec4 lookAt;
    RenID aiTarget = 0;
    RenID aiLinked = 0;
    RenID aiSecondary = 0;
    int32_t perceptionCounter = 0;
    bool hasTeleport = false;
    Vec4 teleport;
    float remainingTurn = 0.0f;
    RenID playerRen = 0;   // the entity that is the player character
    Morvek::GameAnimPlayerState player;
    bool hasQuadrant = false;
    Vec4 quadrant;
    bool hasCharacter = false;
    float scriptedSpeed = 0.0f;
    float balance = 0.5f;
    RenID vurorLocked = 0;
    RenID lastHitBy = 0;
    bool hasGameComp = false;
    Morvek::GameAnimDamageInfo damage;
    std::vector<std::pair<RenID, float>> rotations;
    RenID gripHeld = 0;
    std::set<RenID> aiOwners;   // entities with an AI component
    std::set<RenID> dead;       // entities no longer live
    float frameTime = 0.0f;
};

// Installs the world into the game's services for a scope, and restores them.
class InstalledWorld {
public:
    explicit InstalledWorld(FakeWorld& world) : mSaved(Morvek::GetGameAnimServices())
    {
        // The initializer has already copied the old services, so overwriting them from here on is
        // reversible. The lambdas capture nothing and find the world through sWorld.
        sWorld = &world;
        Morvek::GameAnimServices& s = Morvek::GetGameAnimServices();
        s.world = &world;
        s.frameTime = &world.frameTime;
        s.hasAIComp = [](RenID owner) { return sWorld->aiOwners.count(owner) != 0; };
        // Entities are live unless listed in dead, even if never placed; id 0 never is.
        s.isLiveEntity = [](RenID entity) { return entity != 0 && sWorld->dead.count(entity) == 0; };
    }
    ~InstalledWorld()
    {
        Morvek::GetGameAnimServices() = mSaved;
        sWorld = nullptr;
    }
    InstalledWorld(InstalledWorld const&) = delete;
    InstalledWorld& operator=(InstalledWorld const&) = delete;

private:
    // Shared by all guards and nulled by each destructor, so keep only one alive at a time.
    static inline FakeWorld* sWorld = nullptr;
    Morvek::GameAnimServices mSaved;
};

} // namespace GameAnimWorldTest
