// The automatic throw target of each grip slot: while the player aims with
// the stick, a candidate in the stick's way that the held object can see
// replaces the slot's current choice, or does not, by the angle between them.

#include "game/powers/VurorGripComp.h"

#include "game/camera/GameCamera.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/QuorvaneServices.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/schemas/GameSchemas.h"

#include "engine/entity/LocationComp.h"
#include "engine/base/EngineTime.h"
#include "engine/base/EngineAccess.h"
#include "game/powers/AbilityRef.h"
#include "physics/CollisionSystem.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

using VintraMath::kEpsilon;
constexpr float kHalfPi = 1.5707964f;
constexpr float kDegrees = 0.017453292f;
constexpr float kKeepAngle = 0.0872665f;     // 5 degrees: a candidate this close to the choice keeps it
constexpr float kDropAngle = 0.785398f;      // 45 degrees: a stick this far off drops the choice
constexpr float kReplaceAngle = 1.5708f;     // 90 degrees: a candidate this far off replaces it at once
constexpr float kRetargetHold = 0.001f;
constexpr float kSightRange = 100.0f;

constexpr int kCloseCameraModes[] = {25, 28};

// The angle between two unit vectors.
float AngleBetween(const float* u, const float* v)
{
    // Half pi minus the arcsine is the arccosine: a dot product of 0.5 gives 1.5708 - 0.5236 =
    // 1.0472, or 60 degrees. The clamp matters because rounding can push the dot product of two
    // unit vectors slightly past 1, where the arcsine is not a number.
    return kHalfPi - std::asin(std::clamp(u[0] * v[0] + u[1] * v[1] + u[2] * v[2], -1.0f, 1.0f));
}

} // namespace

// Two abilities are read in turn: the slot's throw ability names a group and an entry, and the
// ability found there holds the search angles and range. Both locks live until the return, which
// keeps the attribute references usable. On false, out is left untouched.
bool VurorGripComp::ReadThrowSearch(int slot, VurorGripThrowSearch& out) const
{
    const VurorGripParams* s = IsSlotIndex(slot) ? &slots[slot] : nullptr;
    if (!s || s->throwAbility == 0)
        return false;
    const Ability* throwDef = nullptr;
    AutoLockAbilityKeyDef throwPin(AbilityAssetKey{s->throwAbility, -1}, &throwDef);
    if (!throwDef)
        return false;
    AbilityAssetKey entry;
    AbilityRef::SetInGroup(entry, uint32_t(Def::AttribMapGetInt(throwDef->mAbilityAttribs, kGripSearchGroupAttrib)),
                           Def::AttribMapGetString(throwDef->mAbilityAttribs, kGripSearchEntryAttrib));
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef pin(entry, &def);
    if (!def)
        return false;
    const GameCamera* camera = Engine().ActiveCamera();
    const bool close = IsPlayerRen(owner) && camera &&
                       std::find(std::begin(kCloseCameraModes), std::end(kCloseCameraModes), camera->GetModeType()) !=
                           std::end(kCloseCameraModes);
    const Def::AttribMap& attribs = def->mAbilityAttribs;
    // The close camera modes swap both angles but share the range. The stored angles are in
    // degrees and leave here in radians, so 30 becomes about 0.524.
    const uint32_t horizontal = close ? kGripSearchCloseHorizontalAttrib : kGripSearchHorizontalAttrib;
    const uint32_t vertical = close ? kGripSearchCloseVerticalAttrib : kGripSearchVerticalAttrib;
    out.horizontalAngle = Def::AttribMapGetFloat(attribs, horizontal) * kDegrees;
    out.verticalAngle = Def::AttribMapGetFloat(attribs, vertical) * kDegrees;
    out.range = Def::AttribMapGetFloat(attribs, kGripSearchRangeAttrib);
    return true;
}

void VurorGripComp::UpdateThrowAtTargetSystem(int slot)
{
    VurorGripParams* s = Slot(slot);
    if (!s || s->state == VurorGripParams::kThrown || s->state == VurorGripParams::kThrownAtTargetFirstFrame ||
        s->state == VurorGripParams::kThrownAtTarget)
        return;
    // The timer runs down even while the stick rests. Without a stick direction or search data the
    // current choice outlives the input until the timer reaches zero, and is then cleared.
    s->retargetTimer -= gEngineFrameTime;
    VurorGripThrowSearch search;
    if (VintraMath::Vec3MagSqr(lastInputDirection) <= kEpsilon || !ReadThrowSearch(slot, search)) {
        if (s->retargetTimer <= 0.0f) {
            s->autoTarget = 0;
            s->retargetTimer = 0.0f;
        }
        return;
    }
    ChooseThrowTarget(slot, search);
}

void VurorGripComp::ChooseThrowTarget(int slot, const VurorGripThrowSearch& search)
{
    VurorGripParams* s = Slot(slot);
    if (!s)
        return;
    RenID candidate = GameQuorvaneComp::FindThrowTarget(owner, s->ren, &lastInputDirection.x, search.range, -1.0f,
                                                        search.horizontalAngle, search.verticalAngle);

    // Static geometry between the object and the candidate hides it.
    if (RenIsValid(candidate)) {
        const VintraMath::Vec4 from = AimOf(s->ren), to = AimOf(candidate);
        MorvekPhysics::CastInput input;
        input.range = kSightRange;
        input.SetupInput(&from.x, &to.x, nullptr, MorvekCollisionFlags::kAllPhysical, MorvekCollisionFlags::kStatic,
                         false, "UpdateThrowAtTargetSystem");
        // The candidate's own geometry must not count as an obstacle, or a static target would
        // hide itself.
        MorvekPhysics::CastInput::IgnoreRen(candidate, input, false);
        CollisionSystem::CollisionResult hit;
        hit.Reset();
        if (CollisionSystem::RayCastClosest(input, hit))
            candidate = 0;
    }

    VintraMath::Vec4 toChoice;
    float distance = 0.0f;
    if (RenIsValid(s->autoTarget) && RenGetDirectionAndDist(s->ren, s->autoTarget, &distance, &toChoice)) {
        // With no visible candidate, the stick is compared with the direction to the current
        // choice. At 3 degrees the choice stays; at 60 it is dropped at once; at 20 the candidate
        // remains 0, so the choice is cleared below as soon as the timer allows.
        if (candidate == 0) {
            float stick[3];
            VintraMath::Vec3NormalizeSafe(stick, lastInputDirection);
            const float a = AngleBetween(&toChoice.x, stick);
            if (a < kKeepAngle) {
                candidate = s->autoTarget;
            } else if (a >= kDropAngle) {
                s->retargetTimer = 0.0f;
                s->autoTarget = 0;
                return;
            }
        } else if (VintraMath::Vec4 toCandidate; RenGetDirectionAndDist(s->ren, candidate, &distance, &toCandidate)) {
            // Both directions start at the held object. A candidate 3 degrees from the choice is
            // treated as the choice itself, which stops flicker between neighbours; one at 40
            // degrees has to wait for the timer; one at 100 degrees does not.
            const float a = AngleBetween(&toChoice.x, &toCandidate.x);
            if (a < kKeepAngle) {
                candidate = s->autoTarget;
            } else if (a >= kReplaceAngle) {
                s->retargetTimer = 0.0f;   // replaced at once, whatever the timer said
            }
        }
    }
    if (s->retargetTimer > 0.0f)
        return;
    // Confirming the same target rearms the timer. A new target, or none, is stored without
    // rearming it, so the next frame may change the choice again.
    if (candidate != 0 && candidate == s->autoTarget)
        s->retargetTimer = kRetargetHold;
    else
        s->autoTarget = candidate;
}

} // namespace Morvek
