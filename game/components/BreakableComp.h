// Morvek::BreakableComp: one breakable actor's settings and state. When hit
// hard enough or told to, it vanishes and is replaced by the pieces of its
// break prefab, which fly off with its motion, clean themselves up and go
// again when it is restored. Its BreakableCollisionListener watches the
// actor's physics contacts.
#pragma once

#include "engine/entity/Ren.h"
#include "physics/RenCollisionListener.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <vector>

namespace Morvek {

constexpr uint32_t kRenFlagBreakablePiece = 0x20;   // a piece a break made
constexpr float kBreakableDefaultMinMass = 2.0f;
constexpr float kAIBreakableCleanupTime = 5.0f;     // an AI's break that has no cleanup of its own

enum BreakableRequiredCharacter : int { kBreakAnyCharacter = 0, kBreakLocalPlayer = 1 };

class BreakableCollisionListener : public RenCollisionListener {
public:
    explicit BreakableCollisionListener(RenID owner) : owner(owner) {}
    void ContactCallback(const MorvekPhysics::CollisionData& data, MorvekPhysics::CollisionResult& result,
                         unsigned bodyKey) override;

    RenID owner;
    bool enabled = true;
    bool characterContact = false;
    bool gripContact = false;
    int requiredCharacter = kBreakAnyCharacter;
    float breakVelocity = 0.0f;
    float minMass = kBreakableDefaultMinMass;
    bool hit = false;
    void (*hitCallback)(RenID owner) = nullptr;
};

class BreakableComp {
public:
    explicit BreakableComp(RenID ren);
    ~BreakableComp();   // the listener released
    BreakableComp(const BreakableComp&) = delete;
    BreakableComp& operator=(const BreakableComp&) = delete;

    // Setters; each also reaches the listener's copy when there is one.
    void SetBreakVelocity(float v);
    void SetMinMass(float m);
    void SetCharacterContactBreak(bool on, int required);
    void SetGripContactBreak(bool on);
    void SetListenerEnabled(bool on);
    // A disabled breakable ignores hits (its listener too) until enabled again.
    void SetEnabled(bool on);
    bool IsEnabled() const { return enabled; }
    void SetCleanupTime(float t) { cleanupTime = t; }
    void SetCleanupMaxVelocity(float v) { cleanupMaxVelocity = v; }
    void SetReplacementName(const char* name);
    void SetBreakSound(uint32_t cue);         // kept only when the audio manager knows the cue
    void SetBreakPrefab(uint32_t prefab);     // kept only when the prefab asset exists
    void SetBreakEffect(uint32_t effect);     // kept, and preloaded, only when the effect asset exists

    void Init();              // the listener, on the Ren's physics component when it has one
    void ReleaseListener();
    bool Break();             // false when broken or already breaking
    bool TryBreak(float velocity, float mass);   // a negative velocity or mass skips that threshold
    void Update();            // a hit or a request becomes a queued break (or one notice)
    void DoBreak();           // the break itself
    void Restore();           // the pieces go, the whole comes back
    void Reset();             // restored, then disabled: scripts enable it again when it may break
    void DestroyPieces();     // the pieces of the last break go
    void PreparePieces();     // at an asset-gathering load: breaks once so the pieces' assets load

    bool IsBroken() const { return broken; }
    int GetPieceCount() const { return int(pieces.size()); }
    RenID GetPiece(int index) const;          // 0 out of range
    int GetPieceRenIDs(RenID* out, int capacity) const;

    RenID renID;
    RenID replacementPiece = 0;
    uint32_t replacementNameCrc = 0;
    BreakableCollisionListener* listener = nullptr;
    bool broken = false;
    bool enabled = true;
    bool breaking = false;
    bool notifyOnly = false;
    bool notified = false;
    std::vector<RenID> pieces;                // of the last break
    bool characterContact = false;
    bool gripContact = false;
    int requiredCharacter = kBreakAnyCharacter;
    float breakVelocity = 0.0f;
    float minMass = kBreakableDefaultMinMass;
    uint32_t breakEffect = 0, breakPrefab = 0, breakSound = 0;
    float cleanupTime = -1.0f;
    float cleanupMaxVelocity = 0.1f;
    float fadeOutTime = 2.0f;
};

// Drops every prefab record of the asset-gathering loads; world unload calls it.
void ClearBreakablePrefabRecords();

} // namespace Morvek
