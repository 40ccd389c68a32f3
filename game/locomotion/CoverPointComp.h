// Morvek::CoverPointComp: one place where an AI can take cover. The owner
// Ren's position and forward axis define it; validation finds the wall in
// front of it, its navigation node and what it leans on. Four sight slots
// keep the last clear-sight test of each side for a second.
// Morvek::CoverQuery: what an AI asks for when it looks for cover.
#pragma once

#include "engine/entity/Ren.h"
#include "game/camera/GameTimer.h"
#include "game/locomotion/NavComp.h"
#include "physics/CollisionSystem.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstddef>
#include <cstdint>

namespace Morvek {

// Cover flags (bits 0 to 19 of a cover's flags).
constexpr uint32_t COVER_POINT_NONE = 0x00;
constexpr uint32_t COVER_POINT_LEFT = 0x01;
constexpr uint32_t COVER_POINT_RIGHT = 0x02;
constexpr uint32_t COVER_POINT_STANDING = 0x04;
constexpr uint32_t COVER_POINT_DUCK = 0x08;
constexpr uint32_t COVER_POINT_AMBUSH = 0x10;
constexpr uint32_t COVER_POINT_ACTION = 0x20;
constexpr uint32_t COVER_POINT_FLY = 0x40;

constexpr uint32_t kCoverFlagBits = 0xFFFFF;
constexpr uint32_t kCoverAnchored = 1u << 20;
constexpr uint32_t kCoverHidden = 1u << 21;   // left out of cover searches (the player's own covers)
constexpr uint32_t kCoverEnabled = 1u << 22;  // cleared for good when its destructible breaks
constexpr uint32_t kCoverAnyGroup = 0x403CCC5B;  // a query group that matches every cover

// Float attributes of a user: the distance it keeps from the wall at standing and at other covers.
constexpr uint32_t kCoverStandingDistanceAttrib = 0xC7ED5558;
constexpr uint32_t kCoverOtherDistanceAttrib = 0x5810E891;

// Sight test answers.
constexpr int kCoverSightBlocked = 0;
constexpr int kCoverSightClear = 1;
constexpr int kCoverSightPending = 2;

struct CoverQuery {
    CoverQuery(RenID ai, RenID target);  // positions and peek offsets from the two Rens

    bool SameAs(const CoverQuery& other) const;  // every field from the AI on

    VintraMath::Vec4 aiPosition;
    VintraMath::Vec4 targetPosition;  // the AI's position when the target is not alive
    VintraMath::Vec4 leftPeekOffset;
    VintraMath::Vec4 rightPeekOffset;
    RenID ai = kNoRen;
    RenID target = kNoRen;
    float minimumFacing = 0.0f;  // the cover's forward · direction to the target must exceed it
    float maximumDistance = 100.0f;
    float actionPenalty = 64.0f;
    uint32_t requiredFlags = 0;   // all must be present
    uint32_t forbiddenFlags = 0;  // none may be present
    uint32_t group = 0;           // kCoverAnyGroup matches every group
};

// One side's cached sight test.
struct CoverSightSlot {
    static constexpr uint32_t kBlocked = 0x1;
    static constexpr uint32_t kCallerFlag = 0x2;

    GameTimer timer;  // the cached answer holds until it runs out
    RenID lastTarget = kNoRen;
    CollisionSystem::QueryHandle query;  // -1, -1 when none is pending
    uint32_t word = 0;
};

class alignas(16) CoverPointComp {
public:
    CoverPointComp(RenID owner, bool hidden);
    static void* operator new(size_t size);  // 16-byte aligned, from the core allocator
    static void operator delete(void* p);

    // Cover flags, the destructible it leans on and its group (names; null or empty for none).
    void Init(uint32_t coverFlags, const char* destructibleName, const char* groupName, bool anchored);
    void SetReservedBy(RenID ai) { reservedBy = ai; }
    void ReleaseReservation(RenID ai);  // only the holder's own reservation goes
    // True when another AI that is still alive holds it.
    bool IsReservedByOther(RenID ai) const;

    // Where a user stands at this cover, and where it peeks from on a side (0 any, 1 left, 2 right).
    void GetCoverPosition(VintraMath::Vec4& out, RenID user, bool useDefaultDistance) const;
    void GetSidePosition(VintraMath::Vec4& out, RenID user, const VintraMath::Vec4& leftOffset,
                         const VintraMath::Vec4& rightOffset, int side, bool useDefaultDistance) const;

    bool IsAvailableFor(RenID ai) const;
    // kCoverSightBlocked, kCoverSightClear or kCoverSightPending over the sides named by cover flags.
    int EvaluateFor(RenID ai, RenID target, const VintraMath::Vec4& leftOffset, const VintraMath::Vec4& rightOffset,
                    uint32_t sides, bool callerFlag, bool immediate);
    bool HasClearSightNow(RenID ai, RenID target, const VintraMath::Vec4& leftOffset,
                          const VintraMath::Vec4& rightOffset, uint32_t sides);

    void ValidateCover();  // consistent flags, the wall point, the node and the anchor
    void Think();          // the destructible's progress, then the pending sight tests

    uint32_t CoverFlags() const { return flags & kCoverFlagBits; }
    bool IsEnabled() const { return (flags & kCoverEnabled) != 0; }
    bool IsHidden() const { return (flags & kCoverHidden) != 0; }
    bool IsAnchored() const { return (flags & kCoverAnchored) != 0; }

    VintraMath::Vec4 anchorPosition;  // where the anchor stood when the cover was validated
    VintraMath::Vec4 wallPoint;       // on the wall in front of the cover
    RenID owner = kNoRen;
    RenID reservedBy = kNoRen;
    RenID destructible = kNoRen;
    uint32_t group = 0;               // name CRC of the group, 0 none
    RenID wallRen = kNoRen;           // what the wall probe hit; recorded only
    RenID anchor = kNoRen;
    uint32_t flags = 0;               // cover flags, then the anchored, hidden and enabled bits; 24 and up kept
    NavCompHandle node = kNoNavCompHandle;
    CoverSightSlot sight[4];          // left, right, duck-and-act, no side

private:
    bool PollSlot(CoverSightSlot& slot);  // true when it took a finished query's result
    int TestSlot(CoverSightSlot& slot, int side, RenID ai, RenID target, const VintraMath::Vec4& targetPoint,
                 const VintraMath::Vec4& eyeOffset, const VintraMath::Vec4& leftOffset,
                 const VintraMath::Vec4& rightOffset, bool callerFlag, bool immediate);
    void SetupSightRay(MorvekPhysics::CastInput& input, int side, RenID ai, RenID target,
                       const VintraMath::Vec4& targetPoint, const VintraMath::Vec4& eyeOffset,
                       const VintraMath::Vec4& leftOffset, const VintraMath::Vec4& rightOffset) const;
};

} // namespace Morvek
