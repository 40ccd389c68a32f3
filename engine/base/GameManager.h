// The game components' manager: their pool and the trigger-volume headers,
// creation on demand, the per-frame update, damage queued during the frame,
// radial damage and radius queries; and the campaign state it keeps.
#pragma once

#include "engine/entity/CompsInRadius.h"
#include "engine/entity/SortedCompPtrList.h"
#include "engine/base/GameComp.h"

#include "physics/CollisionSystem.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"

#include "JovTech/Core/LibJOV/JOVPoolAllocator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class MorvekPhysicsWorld_Havok;

namespace Morvek {

class CampaignState;

constexpr int kMaxPendingDamage = 256;
constexpr uint32_t kGameCompPoolSize = 600;
constexpr uint32_t kVolumeHeaderPoolSize = 4096;
constexpr int kRadialDamageMaxVictims = 50;
constexpr int kBoxSweepMaxResults = 256;
// Every pool slot has room for the game's own component class, which the
// engine does not know; the game checks its class fits when it installs it.
constexpr size_t kGameCompSlotSize = 768;

// Builds the game's component class in a pool slot for the entity. Without
// one the pool builds the engine's own component, of kind 1.
using GameCompFactory = GameComp* (*)(void* slot, RenID owner);
// Installed by the game at start-up (null: the engine's own component);
// a factory whose class does not fit a slot is refused (false).
bool SetGameCompFactory(GameCompFactory factory, size_t compSize);
GameCompFactory GetGameCompFactory();

// What the manager's think walk reads of a component, beside it in the
// list: whether its Think has anything to do (GameComp::HasThinkWork). The
// component's setters keep it in step, so the walk passes a component
// without work by this record alone, never reaching its memory.
struct GameThinkRecord {
    bool hasThinkWork = false;
};

class GameManager {
public:
    GameManager();
    virtual ~GameManager();
    virtual void InitPostWorldLoad();         // a post-load step; the game's component class preloads its textures

    static void* operator new(size_t size);   // the engine allocator, 16-byte aligned
    static void operator delete(void* block);

    GameComp* GetOrCreateGameComp(RenID ren);
    GameComp* FindGameComp(RenID ren);
    GameComp* InitCrossComp(RenID ren);       // binds an existing component's siblings; null when none
    void DestroyGameComp(RenID ren);
    void DestroyAllGameComps();

    virtual void ThinkAll(float dt);          // pending damage first, then every unsuspended component
    virtual void MoveAll();
    virtual void ProcessVolumesAll();         // the volume task, then each component's plane crossings
    virtual void SubmitAll();
    virtual void DrawOverlays() {}   // the game's own immediate drawing over the frame

    void AddPendingDamage(RenID victim, const GameDamage& damage);  // dropped when 256 are pending
    void ApplyPendingDamage();
    int PendingDamageCount() const { return mPendingCount; }
    bool PendingDamageOverflowed() const { return mPendingOverflow; }
    // Damage falling off linearly to nothing at the radius (a victim exactly there takes none).
    void DoRadialDamage(const VintraMath::Vec4& centre, float radius, RenID source, float maxDamage,
                        uint16_t damageType, bool skipSource);
    bool IsRenDead(RenID ren);                // false without a game component

    int GetAllInRadius(const VintraMath::Vec4& centre, float radius, CompsInRadius<GameComp>& out, int maximum);
    int GetAllAreaEffectInRadius(const VintraMath::Vec4& centre, float radius, CompsInRadius<GameComp>& out,
                                 int maximum);
    // The entities a box touches when swept from the start matrix's place to
    // the end matrix's (turned as the start matrix), each once, in the order
    // the sweep meets them; entities without a game component count only when
    // included. Writes at most maxHits hit locations; the number written.
    int GetListOfRensIntersectingBox(MorvekPhysics::CastInput& input, const VintraMath::Mat44& start,
                                     const VintraMath::Vec4& halfExtents, const VintraMath::Mat44& end, void* unused,
                                     GameDamage* hits, int maxHits, uint32_t collisionFlags,
                                     bool includeWithoutGameComp);
    MorvekPhysicsEntity_Base* GetBoxSweepPhantom() const { return mBoxPhantom; }  // null before the first sweep

    GameCompVolumeHeader* AcquireVolumeHeader();   // null when all 4096 are in use
    void ReleaseVolumeHeader(GameCompVolumeHeader* header);
    GameCompVolumeHeader* VolumeHeaderSlots(const uint8_t** inUse);  // the pool's first slot and its in-use bytes

    size_t GameCompCount() const { return mComps.size(); }
    // The component's record follows what its Think has to do (its setters call this).
    void ThinkWorkChanged(GameComp* comp);
    // Whether the walk's record of the component says its Think has work;
    // false when the list does not hold it.
    bool RecordedThinkWork(const GameComp* comp);
    // Whether every component's record equals what it derives from (checked
    // by the think walk in builds with assertions).
    bool ThinkRecordsInStep() const;

    static CampaignState* GetCampaignState(); // the process-wide campaign state, made on first use (with the game's campaign code)

private:
    struct PendingDamage {
        GameDamage damage;
        RenID victim = 0;
    };

    void FreeGameComp(GameComp* comp);
    bool PlaceBoxPhantom(const VintraMath::Mat44& start, const VintraMath::Vec4& halfExtents,
                         const VintraMath::Mat44& end);
    void DropBoxPhantom();

    SortedCompPtrList<GameComp, GameThinkRecord> mComps;   // one component per owner
    SortedCompPtrList<GameComp> mAreaEffectComps;
    PendingDamage mPending[kMaxPendingDamage];
    int mPendingCount = 0;
    bool mPendingOverflow = false;       // warn-once mark of a dropped record
    JOVPoolAllocator mCompPool;
    JOVPoolAllocator mVolumeHeaderPool;
    uint8_t mVolumeHeaderInUse[kVolumeHeaderPoolSize] = {};
    MorvekPhysicsEntity_Base* mBoxPhantom = nullptr;     // the box of the box sweeps, made at the first
    MorvekPhysicsWorld_Havok* mBoxPhantomWorld = nullptr;
    VintraMath::Vec4 mBoxPhantomExtents;
    std::vector<CollisionSystem::CollisionResult> mBoxResults;    // room for kBoxSweepMaxResults, kept between sweeps
};

inline GameComp* GameManager::FindGameComp(RenID ren) { return mComps.find(ren); }

extern GameManager* gpGameManager; // null until the engine creates it

// A live entity that is not dead: no game component, or health above 0.
bool RenIsAlive(RenID ren);

// Lets the trigger volumes' events reach the game components, and a
// teleported entity enter its nearest plane volume (engine creation).
void BindGameCompVolumeEvents();

} // namespace Morvek
