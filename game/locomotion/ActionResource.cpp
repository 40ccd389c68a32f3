/*
 * Answers what a character's actions ask about speed, heading, facing, target distance and
 * mobility by reading the movement inputs, event component or selector at the moment of the call.
 * The two registration functions build the player's or the AI's objects and hand them to the list
 * inside the character component, which then owns them. The reader functions look up an entry by
 * id, cast it to the expected family and fall back to a neutral answer. The getters read through
 * sourceRen while ownerRen keeps naming the holder, so redirecting the sources switches who drives
 * the character without rebuilding the list.
 */
#include "game/locomotion/ActionResource.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "engine/base/EngineAllocation.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "game/components/CharacterComp.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/components/CharacterManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/locomotion/ActionInputs.h"
#include "game/locomotion/ActionMobilityControl.h"
#include "game/locomotion/CharacterActionSet.h"
#include "game/locomotion/LocomotionPathFinder.h"
#include "game/locomotion/MoveSetComp.h"

#include "JovTech/Core/LibJOV/math/VectorConstants.h"

#include <cmath>

namespace Morvek {

const uint32_t kActionResourceDesiredSpeed = NameCrc("ActionResource_DesiredSpeed");
const uint32_t kActionResourceDestinationPoint = NameCrc("ActionResource_DestinationPoint");
const uint32_t kActionResourceDistanceToTarget = NameCrc("ActionResource_DistanceToTarget");
const uint32_t kActionResourceEngagedInCombat = NameCrc("ActionResource_EngagedInCombat");
const uint32_t kActionResourceFacing2D = NameCrc("ActionResource_Facing2D");
const uint32_t kActionResourceHeading2D = NameCrc("ActionResource_Heading2D");
const uint32_t kActionResourceLocomotionLock = NameCrc("ActionResource_LocomotionLock");
const uint32_t kActionResourceMobilityType = NameCrc("ActionResource_MobilityType");
const uint32_t kActionResourceRun = NameCrc("ActionResource_Run");

// Derived resources inherit this pair, so a plain new of any of them comes from the engine
// allocator with the derived size. The virtual destructor lets the list delete through the base
// pointer and still end up in the matching EngineFree.
void* ActionResourceBase::operator new(size_t size) { return EngineAllocate(size, "Morvek::ActionResourceBase"); }
void ActionResourceBase::operator delete(void* block) { EngineFree(block); }

namespace {

// The Ren whose facing a character follows: the one its AI is controlled
// by, when there is one, else the character itself.
RenID FacingSource(RenID source)
{
    const AIMovementInput* ai = FindAIMovementInput(source);
    // Only one step is followed: if the controlling Ren is itself controlled by another, that
    // second controller is not looked up.
    const RenID controller = ai ? ai->GetControllingRen() : 0;
    return controller != 0 ? controller : source;
}

bool MobilityFacing(RenID ren, VintraMath::Vec4& out)
{
    const AIMovementInput* mobility = FindAIMovementInput(ren);
    if (mobility == nullptr)
        return false;
    out = mobility->GetFacingDirection();
    return true;
}

} // namespace

float ActionResourceDesiredSpeedQV::Get() const
{
    const PlayerMovementInput* player = FindPlayerMovementInput(sourceRen);
    return player ? player->GetDesiredSpeed() : 0.0f;
}

void ActionResourceHeading2DQV::Get(VintraMath::Vec4& out) const
{
    out = VintraMath::Vec4{};
    if (const PlayerMovementInput* player = FindPlayerMovementInput(sourceRen))
        player->GetLeftStickDir2D(out);
}

float ActionResourceHeading2DQV::GetMagnitude() const
{
    const PlayerMovementInput* player = FindPlayerMovementInput(sourceRen);
    return player ? player->GetLeftStickMagnitude() : 0.0f;
}

bool ActionResourceFacing2D::Get(VintraMath::Vec4& out) const { return MobilityFacing(FacingSource(sourceRen), out); }

bool ActionResourceFacing2DQV::Get(VintraMath::Vec4& out) const
{
    // The controller is resolved before the player test, so a character whose AI is controlled by
    // a Ren with player input takes that player's wished facing. Only a Ren without player input
    // falls through to the AI's facing.
    const RenID ren = FacingSource(sourceRen);
    if (const PlayerMovementInput* player = FindPlayerMovementInput(ren)) {
        player->GetDesiredFacingDir(out);
        return true;
    }
    return MobilityFacing(ren, out);
}

void ActionResourceDistanceToTargetQV::Get(float& out) const
{
    // Zero covers several cases alike: no player input, not strafing, or a position missing on
    // either side. A caller cannot tell them from standing exactly on the target.
    out = 0.0f;
    const PlayerMovementInput* player = FindPlayerMovementInput(sourceRen);
    if (player == nullptr || !player->IsStrafeMode())
        return;
    const VintraMath::Vec4* from = RenGetPosition(sourceRen);
    // The lock-on target may have no position, so both pointers are tested before use. With
    // positions (0, 0, 0) and (3, 0, 4) the squared distance is 25 and the answer 5.
    const VintraMath::Vec4* to = RenGetPosition(player->GetLockOnTarget());
    if (from && to)
        out = std::sqrt(VintraMath::Vec3DistSqr(*from, *to));
}

// The attribute is read once, from the owner. Later changes to the attribute or to sourceRen do
// not alter the flag, so the attribute has to be in place before the resource is built.
ActionResourceDesiredSpeedAI::ActionResourceDesiredSpeedAI(RenID owner)
    : ActionResourceDesiredSpeed(owner), alwaysFullSpeed(RenAttribGetBoolean(owner, kAlwaysFullSpeedAttrib))
{
}

float ActionResourceDesiredSpeedAI::Get() const
{
    if (alwaysFullSpeed)
        return 1.0f;
    const AIMovementInput* mobility = FindAIMovementInput(sourceRen);
    if (mobility == nullptr)
        return 0.0f;
    const float speed = mobility->GetDesiredSpeed();
    // Speeds are cut to the range the actions expect: 1.7 gives 1, 0.4 stays 0.4 and -0.2 gives 0.
    if (speed >= 1.0f)
        return 1.0f;
    return speed > 0.0f ? speed : 0.0f;   // a NaN fails both tests
}

void ActionResourceHeading2DAI::Get(VintraMath::Vec4& out) const
{
    const AIMovementInput* mobility = FindAIMovementInput(sourceRen);
    if (mobility == nullptr) {
        out = VintraMath::Vec4{};
        return;
    }
    // Standing still, the mover has no travel direction to offer, so the facing stands in for it.
    // It is passed on as it is, without the flattening below.
    if (!mobility->IsMoving()) {
        out = mobility->GetFacingDirection();
        return;
    }
    out = mobility->GetSteeringForward();
    if (mobility->IsFlying())
        return;
    // A walker's heading must lie in the ground plane, and dropping y shortens it, hence the new
    // normalisation. A steering forward of (0.6, 0.8, 0) becomes (0.6, 0, 0) and then (1, 0, 0).
    // Flyers have returned above and keep their climb.
    out.y = 0.0f;
    // Too short to normalise (a cursor straight up or down): kept as it is.
    if (VintraMath::Vec3MagSqr(out) >= VintraMath::kEpsilon)
        VintraMath::Vec3Normalize(out, out);
}

float ActionResourceHeading2DAI::GetMagnitude() const
{
    // Goes through the owner's list rather than the mobility component, so the clamp and the
    // full-speed flag apply here too, as does any other desired-speed resource registered in its
    // place.
    const ActionResourceList* list = GetCharacterActionResources(ownerRen);
    return list ? GetDesiredSpeedResource(*list) : 0.0f;
}

bool ActionResourceRunAI::Get() const
{
    // The override wins over the mover's state in both directions. Without it an AI runs by
    // default, whereas the player's class answers false unless an override asks for running.
    if (overrideSet)
        return overrideValue;
    const AIMovementInput* mobility = FindAIMovementInput(sourceRen);
    if (mobility == nullptr)
        return true;
    return !(mobility->ForcesWalk() || mobility->IsMovingSlowly() || mobility->IsStuck());
}

// Asking has a side effect although the method is const: near the final destination each call pops
// from the mover's destinations. Call it once per decision and keep the result, since a second
// call may give a different point.
VintraMath::Vec4 ActionResourceDestinationPoint::GetPoint() const
{
    AIMovementInput* mobility = FindAIMovementInput(sourceRen);
    if (mobility == nullptr || !mobility->IsNearFinalDestination())
        return kUnsetPoint;
    return mobility->PopDestination();
}

bool ActionResourceDestinationPoint::IsPathDone() const
{
    const AIMovementInput* mobility = FindAIMovementInput(sourceRen);
    return mobility == nullptr || mobility->IsDestinationListDone();
}

bool ActionResourceEngagedInCombatPlenk::Get() const
{
    EventComp* events = gpEventManager ? gpEventManager->GetEventComp(sourceRen) : nullptr;
    if (events == nullptr)
        return true;
    // With an event component the signal alone decides, and a missing main layer counts as not
    // engaged. Only a character with no event component at all is taken as engaged.
    const MoveSetStateMachine* main = events->Layer(MoveSetComp::kMainLayer);
    return main && TestSignal(main->inSignals, kIn_CombatLocomotion);
}

int ActionResourceMobilityTypePlenk::Get() const
{
    if (IsPlayerRen(sourceRen)) {
        // For a player this closes a loop: the selector's Think reads this resource and gets back
        // its own current type. The type therefore changes only through a direct SetMobilityType
        // call, and it stays 5 until the first one.
        const ActionMobilityControl* selector = GetActionMobilityControl(sourceRen);
        return selector ? selector->GetMobilityType() : 0;
    }
    const QuorvaneServices& services = GetQuorvaneServices();
    if (IsAIRen(sourceRen) && services.aiMobilityType)
        return services.aiMobilityType(sourceRen);
    return 0;
}

// The list takes ownership of the pointer, and a replaced resource is deleted at once, so pointers
// from an earlier FindResource must not be kept across this call. A null for an unknown id adds
// nothing.
void ActionResourceList::SetResource(uint32_t id, ActionResourceBase* resource)
{
    for (auto& [entryId, held] : entries) {
        if (entryId != id)
            continue;
        ActionResourceBase* old = held;
        held = resource;
        // Setting the pointer that is already held must not delete it, or the entry would be left
        // pointing at freed memory.
        if (old != resource)
            delete old;
        return;
    }
    if (resource != nullptr)
        entries.emplace_back(id, resource);
}

ActionResourceBase* ActionResourceList::FindResource(uint32_t id) const
{
    for (const auto& [entryId, held] : entries)
        if (entryId == id)
            return held;
    return nullptr;
}

void ActionResourceList::DeleteAll()
{
    for (auto& entry : entries) {
        ActionResourceBase* gone = entry.second;
        // The entry is emptied before the delete, so a lookup made from a resource's destructor
        // finds null instead of the object being destroyed.
        entry.second = nullptr;
        delete gone;
    }
    entries.clear();
}

// Only sourceRen moves. ownerRen stays, so lookups through the owner's own list, such as the AI
// heading's magnitude, still reach this list. Resources added afterwards start with their own
// constructor's source.
void ActionResourceList::SetSourceOfAll(RenID source)
{
    for (auto& entry : entries)
        if (entry.second != nullptr)
            entry.second->sourceRen = source;
}

// Ids already in the list are replaced in place, so calling this again rebuilds the set without
// duplicates. No destination point is registered here.
void AddPlayerActionResources(RenID ren)
{
    ActionResourceList* list = GetCharacterActionResources(ren);
    if (list == nullptr)
        return;
    list->SetResource(kActionResourceDesiredSpeed, new ActionResourceDesiredSpeedQV(ren));
    list->SetResource(kActionResourceHeading2D, new ActionResourceHeading2DQV(ren));
    list->SetResource(kActionResourceRun, new ActionResourceRunQV(ren));
    list->SetResource(kActionResourceEngagedInCombat, new ActionResourceEngagedInCombatPlenk(ren));
    list->SetResource(kActionResourceLocomotionLock, new ActionResourceLocomotionLock(ren));
    list->SetResource(kActionResourceMobilityType, new ActionResourceMobilityTypePlenk(ren));
    list->SetResource(kActionResourceFacing2D, new ActionResourceFacing2DQV(ren));
    list->SetResource(kActionResourceDistanceToTarget, new ActionResourceDistanceToTargetQV(ren));
}

// No distance to target is registered, so for a list filled only here that reader answers 0. On a
// list that already holds the player's set, shared ids are replaced and the player's distance
// entry remains.
void AddAIActionResources(RenID ren)
{
    ActionResourceList* list = GetCharacterActionResources(ren);
    if (list == nullptr)
        return;
    list->SetResource(kActionResourceDesiredSpeed, new ActionResourceDesiredSpeedAI(ren));
    list->SetResource(kActionResourceHeading2D, new ActionResourceHeading2DAI(ren));
    list->SetResource(kActionResourceRun, new ActionResourceRunAI(ren));
    list->SetResource(kActionResourceFacing2D, new ActionResourceFacing2D(ren));
    list->SetResource(kActionResourceDestinationPoint, new ActionResourceDestinationPoint(ren));
    list->SetResource(kActionResourceLocomotionLock, new ActionResourceLocomotionLock(ren));
    list->SetResource(kActionResourceMobilityType, new ActionResourceMobilityTypePlenk(ren));
    list->SetResource(kActionResourceEngagedInCombat, new ActionResourceEngagedInCombatPlenk(ren));
}

ActionResourceList* GetCharacterActionResources(RenID ren)
{
    CharacterComp* character = FindCharacterComp(ren);
    return character ? &character->GetActionResources() : nullptr;
}

float GetDesiredSpeedResource(const ActionResourceList& list)
{
    // A dynamic_cast of null gives null, so a missing id, an emptied entry and a resource of
    // another family all end in the same neutral answer. The other readers rely on this too.
    const auto* r = dynamic_cast<const ActionResourceDesiredSpeed*>(list.FindResource(kActionResourceDesiredSpeed));
    return r ? r->Get() : 0.0f;
}

float GetHeadingResource(const ActionResourceList& list, VintraMath::Vec4& out)
{
    out = VintraMath::Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    const auto* r = dynamic_cast<const ActionResourceHeading2D*>(list.FindResource(kActionResourceHeading2D));
    if (r == nullptr)
        return 0.0f;
    r->Get(out);
    return r->GetMagnitude();
}

float GetDistanceToTargetResource(const ActionResourceList& list)
{
    const auto* r = dynamic_cast<const ActionResourceDistanceToTarget*>(list.FindResource(kActionResourceDistanceToTarget));
    float distance = 0.0f;
    if (r)
        r->Get(distance);
    return distance;
}

bool GetFacingResource(const ActionResourceList& list, VintraMath::Vec4& out)
{
    const auto* r = dynamic_cast<const ActionResourceFacing2D*>(list.FindResource(kActionResourceFacing2D));
    // False means either that no facing resource exists or that it had nothing to read from, so
    // out may be used only after true.
    return r && r->Get(out);
}

int GetMobilityTypeResource(const ActionResourceList& list)
{
    const auto* r = dynamic_cast<const ActionResourceMobilityType*>(list.FindResource(kActionResourceMobilityType));
    return r ? r->Get() : 0;
}

bool IsLocomotionLocked(const ActionResourceList& list)
{
    const auto* r = dynamic_cast<const ActionResourceLocomotionLock*>(list.FindResource(kActionResourceLocomotionLock));
    // The lock is a count, so overlapping holders can share it: at 2, one release leaves 1 and the
    // character stays locked until the count is back to 0.
    return r && r->lockCount > 0;
}

} // namespace Morvek
