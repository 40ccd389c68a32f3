// AIBehaviorDataPool: the parameters scripts hand to AI behaviours, in ten
// slots. A handle is a slot index 0 to 9; -1 means none. A slot is free
// while its record's kind is 0.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace Morvek {

enum AIBehaviorDataKind : int32_t {
    kBehaviorDataFree = 0,
    kBehaviorDataMoveToRange = 1,
    kBehaviorDataCombatMovement = 2,
    kBehaviorDataMovePosition = 3,
    kBehaviorDataFacePosition = 4,
    kBehaviorDataFaceDirection = 5,
    kBehaviorDataPlayAnim = 6,
    kBehaviorDataFleeTarget = 7,
    kBehaviorDataDodge = 8,
    kBehaviorDataDash = 9,
    kBehaviorDataMoveToSite = 10,
    kBehaviorDataCover = 11,         // the cover point in ren
    kBehaviorDataInvestigate = 13,   // the place in points[0], the agitator in ren
};

// One record; which fields count depends on the kind.
struct AIBehaviorData {
    int32_t kind = kBehaviorDataFree;
    bool autoRelease = true;
    bool forceFace = false;          // move position, play anim, flee target: face the target
    bool isLine = false;             // dodge: a line (points[0] to points[1]) rather than a point
    RenID ren = 0;                   // move to range: forced target; dash: its Ren; move to site: the site
    float values[3] = {};            // ranges, speed, duration, distance, in the kind's order
    VintraMath::Vec4 points[2];      // destination, face point or direction, dodge line or point
};

class AIBehaviorDataPool {
public:
    static constexpr int kSlots = 10;
    static constexpr int kNone = -1;

    int Allocate(const AIBehaviorData& record);         // the first free slot, filled; -1 when full
    static bool IsValidHandle(int handle) { return handle >= 0 && handle < kSlots; }
    AIBehaviorData* Get(int handle);                     // null for an invalid handle or a free slot
    void Release(int handle);                            // frees the slot; invalid handles are ignored
    void ReleaseIfAutoRelease(int handle);
    int Copy(int handle);                                // the record into a new free slot (-1 when none); an auto-release source is freed
    int FreeCount() const;
    void Clear();

private:
    AIBehaviorData mSlots[kSlots];
};

AIBehaviorDataPool& GetAIBehaviorDataPool();             // the process-wide pool

} // namespace Morvek
