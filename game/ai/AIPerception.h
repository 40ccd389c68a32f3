// Morvek::AIPerception: what an AI knows of its surroundings for the
// decisions that look at space: where its eyes are, the places it found it
// cannot reach (each remembered for a while), the sight ray from its eyes to
// a target, and the objects it could turn on the target (an area-effect
// object whose blast the target stands in, loose objects to float).
#pragma once

#include "engine/entity/Ren.h"
#include "game/camera/GameTimer.h"
#include "physics/CollisionSystem.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <vector>

namespace MorvekPhysics {
struct CastInput;
}

namespace Morvek {

class AIComp;
class CharacterComp;

// Where target candidates are left alone until the expiry time.
struct AIIgnoredSpot {
    VintraMath::Vec4 position;
    float expiry = 0.0f;
};

// What an AI sees: two arcs (degrees), the half extents in eye space, the
// longest sight and the distance within which it notices all round.
struct AIFOVParams {
    float arcHeight = 110.0f;
    float arcWidth = 160.0f;
    float maxHeight = 20.0f;
    float maxWidth = 60.0f;
    float maxDist = 100.0f;
    float autoNoticeDist = 30.0f;
};

constexpr uint32_t kAITargetChangedEvent = 0x38A7BC43;   // brain event: the perception took a new target
constexpr uint32_t kAICanTargetLyingAttrib = 0xC8734662;  // Boolean
constexpr uint32_t kAITurretAttrib = 0xBA01C017;          // Boolean: a turret is never a target
constexpr uint32_t kAIAutoNoticeAttrib = 0x53246553;      // float fallback of "autoNoticeDist"
constexpr float kAIVisibleWithoutCast = 1.0f;
constexpr float kAIHiddenWithoutCast = 90.0f;
constexpr float kAIIgnoredSpotSeconds = 30.0f;

class AIPerception {
public:
    AIPerception() = default;
    AIPerception(const AIPerception&) = delete;
    AIPerception& operator=(const AIPerception&) = delete;
    ~AIPerception();   // its pending casts go with it

    static constexpr int kUnreachableSlots = 12;
    static constexpr float kUnreachableReach = 3.0f;  // a remembered place rules out positions this near

    void Refresh(RenID ai, float now);  // the eyes follow the AI's position
    float GetLastUpdateTime() const { return lastUpdateTime; }
    const VintraMath::Vec4& GetEyePosition() const { return eyePosition; }

    // Remembers a place the AI could not reach for the seconds given: a
    // remembered place within 3.0 met before a free slot is refreshed
    // instead (unless refresh is false); with every slot in use and none
    // near, nothing is stored and the AI is listed, once, among the AIs that
    // ran out of slots. False when nothing was stored.
    bool RememberUnreachable(RenID ai, const VintraMath::Vec4& position, float seconds, float now, bool refresh = true);
    static const std::vector<RenID>& AIsOutOfUnreachableSlots();
    static void ClearAIsOutOfUnreachableSlots();   // with the world's AIs
    // Every remembered place within 3 + radius of the point whose timer still runs expires at once.
    void ForgetUnreachableNear(const VintraMath::Vec4& point, float radius, float now);
    // False for a position within 3.0 of a remembered place whose timer still runs, or outside the AI's leash.
    bool IsPositionReachable(RenID ai, const VintraMath::Vec4& position, float now) const;

    // Whether the AI can walk straight at its target, tested at most every
    // half second while the target is seen: within 5 units, standing no
    // higher above the AI than 4/7 of that distance, with ground under a
    // quarter, a half and three quarters of the way and nothing between
    // their aim points (a flying AI needs neither ground nor height).
    void UpdateDirectPathToTarget(const AIComp& ai, float now);
    bool IsDirectPathClear() const { return directPathClear; }
    RenID GetDirectPathTarget() const { return directPathTarget; }
    // Ground under from + delta x k/4 for k = 1, 2, 3 (each probed from 0.5
    // above to 0.5 below); always for a flying AI.
    static bool CheckSupport(const AIComp& ai, const VintraMath::Vec4& from, const VintraMath::Vec4& delta,
                             RenID target);
    // None or a stale target is out of reach; the direct-path target while
    // its path is clear is not; nor, without the navigation test, any
    // target whose place is not blocked (a remembered unreachable place
    // near it, or outside the leash). With the test, a target with no
    // navigation node within the radius is out of reach and its place is
    // remembered as unreachable.
    bool IsTargetOutOfReach(RenID ai, RenID target, bool checkNav, float navSearchRadius, float now);
    bool IsTargetOutOfReach(RenID ai, RenID target, float now) const;   // without the navigation test

    // Area-effect objects, looked for while the AI's brain has an ability
    // that needs one: a living object with an area-effect radius r (0 < r
    // <= 20) within 20 of the target, with the target inside r and the AI
    // outside it but within 50. The object is checked each second (kept
    // while it still qualifies at 1.5 r) and its line of sight from the eyes
    // comes from a deferred cast.
    static constexpr float kAOESearchRadius = 20.0f;
    static constexpr float kAOEUserReach = 50.0f;
    static constexpr float kAOEKeepFactor = 1.5f;
    static constexpr float kAOECheckSeconds = 1.0f;
    void UpdateAOEObject(AIComp& ai, float now);
    RenID GetAOEObject() const { return aoeObject; }
    bool IsAOEObjectVisible() const { return aoeObjectVisible; }
    // Target within r of the object; the AI farther than r from it, but within 50.
    static bool IsAOEObjectUsable(RenID ai, RenID target, RenID object, float radius);

    // Zero-G candidates, kept while the brain has an ability that needs
    // one: every half second the AI's loose objects between the brain's
    // zero-G ranges (the nearest ten), each keeping what was known of its
    // sight; every 0.75 s the one checked longest ago gets a deferred cast
    // from the eyes.
    static constexpr int kZeroGEntries = 10;
    static constexpr int kZeroGGather = 32;
    static constexpr float kZeroGRefreshSeconds = 0.5f;
    static constexpr float kZeroGCastSeconds = 0.75f;
    struct ZeroGCandidate {
        RenID object = 0;
        float checkTime = 0.0f;   // game clock of its last sight check
        bool visible = false;
    };
    void UpdateZeroGObjects(AIComp& ai, float now);
    int ZeroGCount() const { return zeroGCount; }
    const ZeroGCandidate& ZeroGEntry(int i) const { return zeroG[i]; }
    // The first candidate seen that the AI does not hold and that it can still use, else 0.
    RenID FindVisibleZeroGObject(const AIComp& ai) const;

    // Completes a ray input from the eyes to the target point: the AI and the target are not obstacles.
    static void SetupVisibilityCast(MorvekPhysics::CastInput& input, const VintraMath::Vec4& eye,
                                    const VintraMath::Vec4& target, RenID ai, RenID targetRen);

    // Hate: eight sources with their weights, the strongest first. A
    // source's entry grows by the amount; a new source takes the first
    // empty or weaker entry with amount + 1 and pushes the rest down.
    static constexpr int kHateEntries = 8;
    struct Hate {
        RenID source = 0;
        float weight = 1.0f;
    };
    void AddHate(RenID source, float amount);
    // Every weight shrinks by c / (elapsed + c) since the last decay; one below 1 loses its source.
    void DecayHate(float now, float decayTime);
    float HateOf(RenID source) const;   // 1 for a source not in the list
    const Hate& HateEntry(int i) const { return hate[i]; }

    static constexpr int kIgnoredSpots = 8;
    // A ninth spot replaces the one that expires first; target choice follows at once.
    void AddIgnoredTargetSpot(const VintraMath::Vec4& position, float now);
    void DropExpiredSpots(float now);
    int IgnoredSpotCount() const { return spotCount; }
    const AIIgnoredSpot* IgnoredSpots() const { return spots; }

    // The per-frame think: target choice when its timer runs out (every 2
    // to 6 frames), the visibility result a think later.
    void Update(AIComp& ai, float now, float dt);
    // Takes the target; while locked only a dead lock holder gives way.
    void SetTarget(AIComp& ai, RenID target);
    void SetTargetVisible(bool visible, float now);
    void LockTarget() { targetLocked = true; }
    void UnlockTarget(float now) { targetLocked = false, chooseTargetTimer.Start(0.0f, now); }
    bool IsTargetLocked() const { return targetLocked; }
    bool IsTargetVisible() const { return targetVisible; }
    bool IsVisibilityPending() const { return visibilityState == 1; }
    // Alerts the AI once: the brain thinks soon and its group hears that it spots an enemy.
    void Alert(AIComp& ai, RenID source);
    bool IsAlerted() const { return alerted; }
    void Reset(float now);
    const VintraMath::Vec4& AimPosition() const { return aimPos; }
    // The point the AI looks at follows its target's aim point (4 ahead of
    // the eyes without a target or when the target is behind them) a fifth
    // of the way each think, at most 20 units a second.
    void UpdateLookAt(RenID ai, RenID target, float now, float dt);
    const VintraMath::Vec4& GetLookAtPos() const { return lookAtPos; }
    // Asks for the two lines every think reads (the record's first 128
    // bytes, wherever it starts) into the second-level cache, for a think
    // to come.
    void AskForThinkLines() const
    {
        const char* const start = reinterpret_cast<const char*>(this);
        __builtin_prefetch(start, 0, 2);
        __builtin_prefetch(start + 64, 0, 2);
        __builtin_prefetch(start + 127, 0, 2);
    }

    // What every think reads comes first, on the record's first two lines
    // (AskForThinkLines): the eyes and the look, the view, the target
    // choice's timer and state, the direct path's test.
private:
    VintraMath::Vec4 eyePosition;
    VintraMath::Vec4 lookAtPos{0.0f, 0.0f, 0.0f, 1.0f};

public:
    AIFOVParams fov;
    float eyeHeight = 1.6f;  // above the AI's position

private:
    float lastUpdateTime = -1.0f;
    int spotCount = 0;
    int visibilityState = 0;
    GameTimer chooseTargetTimer;
    bool lookAtStarted = false;   // the first look goes straight to the point
    bool targetVisible = false;
    bool targetLocked = false;
    bool alerted = false;
    RenID directPathTarget = 0;
    GameTimer directPathTimer;
    bool directPathClear = false;
    CollisionSystem::QueryHandle visibilityQuery;
    float lastHateDecayTime = -1.0f;

public:
    float targetDistance = 0.0f;
    float lastKnownTargetTime = -1.0f;
    // The two lines end here; what the target choice reads comes next.

private:
    VintraMath::Vec4 aimPos;
    Hate hate[kHateEntries];

public:
    VintraMath::Vec4 lastKnownTargetPos;
    RenID lastSeenTarget = 0;
    bool lostSight = false;
    float lostSightTime = 0.0f;

private:
    struct Unreachable {
        VintraMath::Vec4 position;
        GameTimer timer;
        bool used = false;
    };
    Unreachable unreachable[kUnreachableSlots];
    AIIgnoredSpot spots[kIgnoredSpots];
    RenID aoeObject = 0;
    GameTimer aoeTimer;
    bool aoeObjectVisible = false;
    CollisionSystem::QueryHandle aoeQuery;
    ZeroGCandidate zeroG[kZeroGEntries];
    int zeroGCount = 0;
    float zeroGRefreshTime = 0.0f;    // the list's next rebuild
    float zeroGNextCastTime = 0.0f;   // the next sight cast
    RenID zeroGCastObject = 0;
    CollisionSystem::QueryHandle zeroGQuery;

    void ChooseTarget(AIComp& ai, float now, float dt);
    void ProcessVisibility(AIComp& ai, float now);
    void ClearAOEObject(float now);
    void UpdateAOEObjectLOS(const AIComp& ai, float now);
    void ClearZeroGObjects();
    void UpdateZeroGLOS(const AIComp& ai, float now);
};

// The target choice's test of one candidate: a weight, 0 or less rejects.
struct FOVFilter {
    FOVFilter(const AIComp& ai, RenID currentTarget, const AIPerception& perception);
    float operator()(const CharacterComp& candidate) const;
    // How far from centre (the AI's position) a candidate can pass: the
    // farther of the view's and the notice distance, seen from the eye, or
    // as far as the current target, which passes at any distance.
    float Reach(const VintraMath::Vec4& centre) const;

    VintraMath::Vec4 eye, side, up, forward;   // the eye frame
    VintraMath::Vec4 tetherCentre;
    float tetherRadiusSq = 3.4028235e38f;
    float cosArcHeight = 0.0f, cosArcWidth = 0.0f;
    float maxHeight = 0.0f, maxWidth = 0.0f, maxDistSq = 0.0f, autoNoticeSq = 0.0f;
    RenID currentTarget = 0;
    const AIPerception* perception = nullptr;
    bool canTargetLying = false;
};

} // namespace Morvek
