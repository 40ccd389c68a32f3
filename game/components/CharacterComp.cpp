/*
 * Holds a character's own run-time state and the per-frame step that drives it: energy and its
 * regeneration, the shield, duel locks, grapple signals, power multipliers and collision damage
 * totals. The constructor sets neutral values through Reset. Init then reads the owner's
 * attributes, looks up its event component and builds the shield, so Init has to run before Think
 * has signals to work with. Think advances regeneration, flushes expired damage windows, then runs
 * the actions and the duel lock. Player, AI and weapon operations go out through service
 * callbacks, which are tested before use, so an unbound one leaves a default result.
 */
#include "game/components/CharacterComp.h"

#include "game/components/CharacterManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/SocialManager.h"
#include "game/locomotion/ActionDirectLocomotion.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/locomotion/MoveSetStateMachine.h"
#include "game/powers/ElectricChargedCollisionListener.h"
#include "game/powers/VurorPowerNames.h"

#include "animation/gamelayer/AttachmentManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/GameMessages.h"
#include "engine/base/MessageComp.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <limits>

namespace Morvek {

namespace {

// Attributes known by their name CRCs.
constexpr uint32_t kRangeAttrib = 0xff3276f2;
constexpr uint32_t kValueAttrib = 0x49237d1b;
constexpr uint32_t kHasShieldAttrib = 0x0a4756ab;
constexpr uint32_t kShieldMarkerAttrib = 0x23ac6cea;
constexpr uint32_t kSelectionTagAttrib = 0xf2866799;
constexpr uint32_t kShieldEffectAttrib = 0xfaad5761;
constexpr uint32_t kCreditedObjectAttrib = 0x4cbdf26f;
using VintraMath::kDegToRad;
constexpr int kShieldIgnoreKind = 3;
// Kinds from this value up to, but not including, kCollisionUnknown index collisionDamageByKind
// after subtracting it: 21 to 24 become slots 0 to 3. Changing either bound means resizing that
// array and the loop in FlushCollisionDamage.
constexpr int kCollisionStatic = 21;
constexpr int kCollisionUnknown = 25;
constexpr int kShieldEnemyType = 8;


// Owners without this attribute get a maximum and minimum energy of zero, and CanAffordEnergy
// accepts any cost from them.
bool UsesEnergy(RenID ren) { return RenAttribGetBoolean(ren, NameCrc("Orsek_Stat_UseEnergy")); }

// Keeps zoneSide in step with the volume the character is in: 1 for front, 2 for back, 0 after
// leaving. The volume is the sender and the character the receiver. IsInSameZone reads the result.
bool VolumeEvent(const GameMessage& message, RenID sender, RenID receiver)
{
    CharacterComp* comp = FindCharacterComp(receiver);
    const Ren* volume = RenGetRecord(sender);
    if (!comp || !volume)
        return true;
    static const uint32_t back = NameCrc("BackVol");
    static const uint32_t front = NameCrc("FrontVol");
    // Whatever is not an enter message counts as an exit, so this handler should be registered
    // just for the two volume messages, as Init does.
    const bool enter = message.nameCrc == MsgNotifyEnterVolume::Type();
    if (volume->nameCrc == back)
        comp->zoneSide = enter ? 2 : 0;
    else if (volume->nameCrc == front)
        comp->zoneSide = enter ? 1 : 0;
    return true;
}

// Takes the first registered world; null when none exists yet, in which case CreateShieldRen makes
// the shield without a body.
MorvekPhysicsWorld_Havok* PhysicsWorld()
{
    const auto& worlds = MorvekPhysicsRegistry::Get().worlds;
    return worlds.empty() ? nullptr : worlds.front();
}

VintraMath::Vec4 Vec(float x, float y, float z) { return VintraMath::Vec4(x, y, z, 0.0f); }

} // namespace

// Prefers the integer copy that ReadStats cached in the component, so an attribute changed later
// is not seen here until the next ReadStats. Objects without a character component are read
// straight from their attributes. An index out of range gives 0.
float RenGetStat(RenID ren, int index)
{
    if (index < 0 || index >= kCharacterStatCount)
        return 0.0f;
    if (const CharacterComp* comp = FindCharacterComp(ren))
        return float(comp->stats[index]);
    return float(RenAttribGetInt(ren, kCharacterStatCrcs[index]));
}

// Motion delta.

void CharacterMotionDelta::Reset()
{
    translation = steeringTranslation = thirdTranslation = Vec(0, 0, 0);
}

void CharacterMotionDelta::AddTranslation(const VintraMath::Vec4& v)
{
    translation = Vec(translation.x + v.x, translation.y + v.y, translation.z + v.z);
}

void CharacterMotionDelta::AddSteeringTranslation(const VintraMath::Vec4& v)
{
    steeringTranslation =
        Vec(steeringTranslation.x + v.x, steeringTranslation.y + v.y, steeringTranslation.z + v.z);
}

// The third translation is replaced, not summed like the other two, so the last caller before
// Restart wins. With integrateIt set, its height is left out of GetIntegratedTranslation.
void CharacterMotionDelta::SetThirdTranslation(const VintraMath::Vec4& v, bool integrateIt)
{
    thirdTranslation = Vec(v.x, v.y, v.z);
    integrate = integrateIt ? 1 : 0;
}

VintraMath::Vec4 CharacterMotionDelta::GetTranslation() const { return disabled ? Vec(0, 0, 0) : translation; }

// Sum of the three parts with full height, whatever the integrate and ignoreSteering flags say;
// disabled turns the result into zero.
VintraMath::Vec4 CharacterMotionDelta::GetTotalTranslation() const
{
    if (disabled)
        return Vec(0, 0, 0);
    return Vec(translation.x + thirdTranslation.x + steeringTranslation.x,
               translation.y + thirdTranslation.y + steeringTranslation.y,
               translation.z + thirdTranslation.z + steeringTranslation.z);
}

VintraMath::Vec4 CharacterMotionDelta::GetIntegratedTranslation() const
{
    VintraMath::Vec4 v = translation;
    if (!ignoreSteering)
        v = Vec(v.x + steeringTranslation.x, v.y + steeringTranslation.y, v.z + steeringTranslation.z);
    const float thirdHeight = integrate ? 0.0f : thirdTranslation.y;
    return Vec(v.x + thirdTranslation.x, v.y + thirdHeight, v.z + thirdTranslation.z);
}

void CharacterMotionDelta::Restart()
{
    // Must come before Reset, which zeroes the parts this sum is made from, and before integrate
    // is set back to 1, which would drop the third height.
    velocity = GetIntegratedTranslation();
    Reset();
    integrate = 1;
    disabled = 0;
}

// Vazid lock.

void VurorLockState::BeginWindow(EventComp* events, uint32_t windowCrc)
{
    static const uint32_t push = NameCrc("VurorLockWindow_Push");
    static const uint32_t lightning = NameCrc("VurorLockWindow_Lightning");
    if (events)
        events->SetCountedFlag(kWindow_VurorLock, true);
    lockPower = windowCrc == push        ? VurorLockTypeCrc(kLockTypePush)
                : windowCrc == lightning ? VurorLockTypeCrc(kLockTypeLightning)
                                         : 0u;
}

// Called on the side that starts the lock. It goes ahead only if the current target has a
// character component and an open lock window.
void VurorLockState::StartOnTarget()
{
    const CharacterComp* self = FindCharacterComp(owner);
    const RenID target = self ? self->GetTargetRen() : 0;
    const CharacterComp* other = FindCharacterComp(target);
    EventComp* events = gpEventManager ? gpEventManager->GetEventComp(target) : nullptr;
    if (!other || !events || events->WindowCount(kWindow_VurorLock) <= 0)
        return;
    // The power passed on is the target's, set by its own BeginWindow, not one stored on this
    // side.
    if (GetQuorvaneServices().startVurorLock)
        GetQuorvaneServices().startVurorLock(owner, target, other->vurorLock.lockPower);
}

void VurorLockState::EndWindow(EventComp* events)
{
    if (events)
        events->SetCountedFlag(kWindow_VurorLock, false);
    lockPower = 0;
}

// One shared set of callbacks, built on first use. The lock methods below forward to it, and a
// query whose callback is unbound answers false.
VurorLockContestServices& GetVurorLockContestServices()
{
    static VurorLockContestServices services;
    return services;
}

std::span<const jov::ServiceSlot> VurorLockContestServices::Slots()
{
    // Static storage keeps the returned span valid after the call.
    static const jov::ServiceSlot kSlots[] = {
        JOV_SERVICE_SLOT(Morvek::VurorLockContestServices, start),
        JOV_SERVICE_SLOT(Morvek::VurorLockContestServices, isResolved),
        JOV_SERVICE_SLOT(Morvek::VurorLockContestServices, isWinner),
        JOV_SERVICE_SLOT(Morvek::VurorLockContestServices, finish),
        JOV_SERVICE_SLOT(Morvek::VurorLockContestServices, resetBoth),
    };
    return kSlots;
}

void VurorLockState::Start()
{
    if (opponent != 0 && GetVurorLockContestServices().start)
        GetVurorLockContestServices().start(*this);
}

bool VurorLockState::IsResolved()
{
    return GetVurorLockContestServices().isResolved && GetVurorLockContestServices().isResolved(*this);
}

bool VurorLockState::IsWinner()
{
    return GetVurorLockContestServices().isWinner && GetVurorLockContestServices().isWinner(*this);
}

void VurorLockState::Finish()
{
    if (GetVurorLockContestServices().finish)
        GetVurorLockContestServices().finish(*this);
}

// Frees both sides of a lock. A bound callback takes over the whole job; the code after it is the
// fallback.
void VurorLockState::ResetBoth()
{
    if (GetVurorLockContestServices().resetBoth) {
        GetVurorLockContestServices().resetBoth(*this);
        return;
    }
    // The opponent is cleared only if it still points back here. If A refers to B but B has since
    // been paired with C, resetting A leaves the lock between B and C alone.
    if (CharacterComp* other = FindCharacterComp(opponent); other && other->vurorLock.opponent == owner)
        other->vurorLock.opponent = 0, other->vurorLock.choreCrc = 0;
    opponent = 0;
    choreCrc = 0;
}

// Component.

CharacterComp::CharacterComp(RenID owner_) : owner(owner_), actionResources(owner_)
{
    motion.owner = owner;
    motion.Reset();
    const float now = Now();
    // An end time of now with a negative third value reads as an expired window, so the first call
    // to AccumulateCollisionDamage opens a fresh one.
    collisionDamageWindow = CharacterTimer{now, now, -1.0f};
    slotReleaseTimer = CharacterTimer{now, now, -1.0f};
    stateTimer.ren = owner;
    vurorLock.Init(owner);
    // Runs after the owner is set, since it reads attributes from it. It does not touch the energy
    // meter or the shield, which Init prepares.
    Reset();
    // The owner's game component, when it came first; one made later links itself.
    gameComp = GetGameQuorvaneComp(owner);
    if (gameComp)
        gameComp->characterComp = this;
}

CharacterComp::~CharacterComp()
{
    // The duel's effects go with the character; the other side sees the lock
    // broken in its next update.
    vurorLock.miniGame = nullptr;
    vurorLock.KillEffects();
    vurorLock.DestroyEffectRen();
    // The actions go before the resources they read.
    actions.DestroyAll();
    actionResources.DeleteAll();
    shieldRen = 0;
    delete[] selectionTags;
    // Clears the back link only while it still names this object, so a link already moved to
    // another component survives.
    if (gameComp && gameComp->characterComp == this)
        gameComp->characterComp = nullptr;
}

void CharacterComp::Reset()
{
    counteredRen = 0;
    gripper = 0;
    // Multipliers are factors in a product, so 1 is the neutral value; 0 would cancel the damage
    // computed from them.
    std::fill(std::begin(powerMultipliers), std::end(powerMultipliers), 1.0f);
    std::fill(std::begin(talentMultipliers), std::end(talentMultipliers), 1.0f);
    vurorApplyDirection = Vec(0, 1, 0);
    resurrectPosition = Vec(0, 0, 0);
    resurrectDirection = Vec(0, 0, 1);
    resurrectMode = 0;
    resurrectChance = 0.0f;
    damageScale = 1.0f;
    deathAbility = AbilityAssetKey();
    stateTimer.value = stateTimer.elapsed = 0.0f;
    stateTimer.position = Vec(0, 0, 0);
    stateTimer.restart = 0;
    attackerCount = 0;
    lastAttackerSlot = -1;
    for (AttackerSlot& slot : attackers)
        slot = AttackerSlot{};
    grapplePartner = grappledBy = 0;
    zoneSide = 0;
    selectionTag = 0;
    // An allocated tag array keeps its capacity across a reset and only its count returns to zero;
    // without an array the capacity must be 0 too.
    if (!selectionTags)
        selectionTagCapacity = 0;
    selectionTagCount = 0;
    collisionDamageByRen.clear();
    std::fill(std::begin(collisionDamageByKind), std::end(collisionDamageByKind), 0.0f);
    collisionCreditRen = 0;
    resetTime = Now();
    reservedIndex = -1;
    ReadRegenAttributes();
    energyRegenPause = 0.0f;
    attackClass = 0;
    ReadStats();
}

// Cached because Think and ConsumeEnergy use them often. Later changes to these attributes take
// effect after the next call here.
void CharacterComp::ReadRegenAttributes()
{
    negEnergyRegenDelay = RenAttribGetFloat(owner, NameCrc("Orsek_Stat_NegEnergyRegenTimer"));
    energyRegenDelay = RenAttribGetFloat(owner, NameCrc("Orsek_Stat_RegenHiatusTimer"));
    energyRegenRate = RenAttribGetFloat(owner, NameCrc("Orsek_Stat_EnergyRegen"));
}

void CharacterComp::ReadStats()
{
    for (int i = 0; i < kCharacterStatCount; ++i)
        stats[i] = RenAttribGetInt(owner, kCharacterStatCrcs[i]);
}

// Second stage of set-up, for what depends on the managers and on the owner's other components.
void CharacterComp::Init()
{
    eventComp = gpEventManager ? gpEventManager->GetEventComp(owner) : nullptr;
    // The limits go in before Refill, so that it fills to this character's maximum. An owner that
    // uses no energy gets 0 for both limits.
    energy.SetMax(GetMaxEnergy());
    energy.minimum = GetMinEnergy();
    energy.Refill();
    // The test for 0 keeps a repeated Init from making a second shield; AttachShield still runs
    // again for the existing one.
    if (RenAttribGetBoolean(owner, kHasShieldAttrib) && shieldRen == 0)
        CreateShieldRen();
    if (shieldRen)
        AttachShield();
    // Stored as a cosine so an angle can be tested against a dot product without an inverse
    // cosine. A limit of 60 degrees becomes 0.5, and a wider limit gives a smaller number.
    grappleCosLimit = std::cos(RenAttribGetFloat(owner, NameCrc("Orsek_Grapple_Max_Angle_Between")) * kDegToRad);
    if (const char* tag = RenAttribGetString(owner, kSelectionTagAttrib); tag && tag[0])
        selectionTag = NameCrc(tag);
    // Think fires this timer only while its third value is negative. Storing the current time
    // marks it as already handled, so the stop signal is not raised on the first update.
    slotReleaseTimer.third = Now();
    if (MessageComp* messages = gpGameMessageMgr ? gpGameMessageMgr->GetOrCreateMessageComp(owner) : nullptr) {
        messages->RegisterHandler(MsgNotifyEnterVolume::Type(), VolumeEvent);
        messages->RegisterHandler(MsgNotifyExitVolume::Type(), VolumeEvent);
    }
    const float range = RenAttribGetFloat(owner, kRangeAttrib);
    // Squared once here so that it can be compared with a squared distance without a square root.
    attributeRangeSq = range * range;
    attributeValue = RenAttribGetFloat(owner, kValueAttrib);
    // The player's movement: its resources, the selector and its locomotion.
    if (IsPlayerRen(owner))
        SetupPlayerActions(owner);
}

// The AI slot is consulted only when the ordinary direct locomotion slot is empty. If the action
// found is of another type, or there is none, the cast gives null and the speed is ignored.
void CharacterComp::OverrideLocomotionMaxSpeed(float speed)
{
    ActionBase* action = actions.GetAction(kActionSlotDirectLocomotion);
    if (action == nullptr)
        action = actions.GetAction(kActionSlotDirectLocomotionAI);
    if (auto* locomotion = dynamic_cast<ActionDirectLocomotionBase*>(action))
        locomotion->SetOverrideMaxSpeed(speed);
}

void CharacterComp::SetMobilityAsleep(bool enabled)
{
    if (ActionBase* selector = actions.GetAction(kActionSlotMobilityControl))
        selector->RequestSleep(!enabled);
}

void CharacterComp::WakeMobility()
{
    if (ActionBase* selector = actions.GetAction(kActionSlotMobilityControl))
        selector->RequestSleep(false);
}

// The shield is a Ren of its own with a sphere body, out of the world until enabled.
void CharacterComp::CreateShieldRen()
{
    Ren* shield = RenCreate("Shield_", 0);
    if (!shield)
        return;
    shieldRen = shield->renID;
    shieldAbsorb = 1.0f;
    RenAttribSetBoolean(shieldRen, kShieldMarkerAttrib, true);
    if (gpLocationManager)
        gpLocationManager->GetOrCreateLocationComp(shieldRen);
    GameComp* game = gpGameManager ? gpGameManager->GetOrCreateGameComp(shieldRen) : nullptr;
    PhysicsComp* physics = gpPhysicsManager ? gpPhysicsManager->GetOrCreatePhysicsComp(shieldRen) : nullptr;
    // The shield still exists without a physics component or world; it just has no body, and the
    // later shield code checks for that.
    if (MorvekPhysicsWorld_Havok* world = PhysicsWorld(); physics && world) {
        MorvekPhysics::SphereShapeDesc sphere;
        sphere.local = VintraMath::Mat44();
        if (MorvekPhysicsEntity_Base* body = world->CreateSphereBody(false, sphere, Vec(0, 0, 0))) {
            body->owner = shieldRen;
            body->EnableStepUp(false);
            body->EnableCharacterSupport(false);
            physics->bodies.push_back({body, 0u, -1, 1});
            body->SetCollisionTypeCountData(physics->typeCounts);
        }
    }
    // Done after the location and physics components have been requested, so they can be found as
    // siblings.
    if (game)
        game->BindSiblingComps();
    if (gpSocialManager)
        gpSocialManager->CreateSocialComp(shieldRen, kShieldEnemyType, 0, nullptr);
    // Last step, so the shield starts inactive; IsShieldActive looks at just this in-world state.
    RenRemoveFromWorld(shield);
}

void CharacterComp::AttachShield()
{
    PhysicsComp* physics = gpPhysicsManager ? gpPhysicsManager->FindPhysicsComp(shieldRen) : nullptr;
    if (physics)
        physics->ReadRigidBodyAttributes();
    if (gpAttachmentManager) {
        const PhysicsComp* own = gpPhysicsManager ? gpPhysicsManager->FindPhysicsComp(owner) : nullptr;
        // The shield is raised by half the capsule height from the owner's attach point: a capsule
        // of 1.8 gives an offset of 0.9. Without a physics component the offset is 0.
        const float height = own ? own->capsuleHeight : 0.0f;
        gpAttachmentManager->AttachToBonePoint(owner, NameCrc("shield_attach_point"), NameCrc("root[0]"),
                                               Vec(0, 0.5f * height, 0), Vec(0, 0, 0), shieldRen);
    }
    if (physics) {
        physics->SetBodyTypeFlags(kShieldBodyTypeFlags);
        physics->SetAllCollisionFlags(kShieldFullCollisionFlags);
        // Keeps the shield from colliding with the character it surrounds.
        physics->AddIgnoredRen(owner, kShieldIgnoreKind);
    }
}

// Brings the shield into the world with the given radius. When it is already there, only the
// absorb value changes: radius, collision flags and effect stay as they were.
void CharacterComp::EnableShield(float radius, float absorb)
{
    Ren* shield = RenGetRecord(shieldRen);
    if (!shield)
        return;
    shieldAbsorb = absorb;
    if (shield->flags & kRenFlagInWorld)
        return;
    PhysicsComp* physics = gpPhysicsManager ? gpPhysicsManager->FindPhysicsComp(shieldRen) : nullptr;
    // The radius is applied before the shield enters the world, so it does not appear first at an
    // old size.
    if (physics)
        if (auto* body = dynamic_cast<MorvekPhysicsEntity_Havok*>(physics->FirstBody()))
            body->SetSphereRadius(radius);
    const VintraMath::Vec4* position = RenGetPosition(owner);
    RenAddToWorld(shield, position ? *position : VintraMath::Vec4(0, 0, 0, 1));
    // An absorb value of 1 or more selects the full collision flags, anything below it the partial
    // ones.
    if (physics)
        physics->SetAllCollisionFlags(absorb >= 1.0f ? kShieldFullCollisionFlags : kShieldPartialCollisionFlags);
    const uint32_t effect = RenAttribGetAssetKey(owner, kShieldEffectAttrib);
    if (effect && GetQuorvaneServices().startEffect)
        GetQuorvaneServices().startEffect(shieldRen, effect);
}

// Does nothing for a missing or already inactive shield, so it can be called repeatedly, as
// RefillEnergyAndDropShield does without checking first.
void CharacterComp::DisableShield()
{
    Ren* shield = RenGetRecord(shieldRen);
    if (!shield || !(shield->flags & kRenFlagInWorld))
        return;
    RenRemoveFromWorld(shield);
    const uint32_t effect = RenAttribGetAssetKey(owner, kShieldEffectAttrib);
    if (effect && GetQuorvaneServices().stopEffect)
        GetQuorvaneServices().stopEffect(shieldRen, effect);
}

bool CharacterComp::IsShieldActive() const
{
    const Ren* shield = RenGetRecord(shieldRen);
    return shield && (shield->flags & kRenFlagInWorld);
}

bool CharacterComp::IsFullShieldActive() const { return IsShieldActive() && shieldAbsorb == 1.0f; }

// Leaves the hit point and a flag on the shield's collision listener instead of reacting here.
// Without an active shield or a listener of that type the hit is not recorded.
void CharacterComp::NoteShieldStruck(const GameDamage& damage)
{
    PhysicsComp* physics = IsShieldActive() && gpPhysicsManager ? gpPhysicsManager->FindPhysicsComp(shieldRen) : nullptr;
    auto* listener = physics ? dynamic_cast<ElectricChargedCollisionListener*>(physics->gripLightningListener) : nullptr;
    if (!listener)
        return;
    const VintraMath::Vec4 at = damage.GetHitPosition();
    listener->contactPoint[0] = at.x, listener->contactPoint[1] = at.y, listener->contactPoint[2] = at.z;
    listener->hit = true;
}

// Energy.

float CharacterComp::GetMaxEnergy() const
{
    return UsesEnergy(owner) ? RenAttribGetFloat(owner, NameCrc("Orsek_Stat_MaxEnergy")) : 0.0f;
}

float CharacterComp::GetMinEnergy() const
{
    return UsesEnergy(owner) ? RenAttribGetFloat(owner, NameCrc("Orsek_Stat_MinEnergy")) : 0.0f;
}

// The size of the cost is not compared with the balance: a character at zero or above may spend
// more than it has and go into debt, and a debt blocks further spending. A zero cost or a meter
// locked against decrease passes even in debt.
bool CharacterComp::CanAffordEnergy(float amount) const
{
    return !UsesEnergy(owner) || amount == 0.0f || (energy.flags & kMeterLockDecrease) || energy.GetValue() >= 0.0f;
}

// With 10 energy, a cost of 30 and a factor of 1, the check passes and the meter is asked to drop
// to -20. If it ends below zero the longer-term debt delay, negEnergyRegenDelay, applies, and the
// next checked call returns false until energy is back to zero. Without requireAffordable the cost
// is taken regardless.
bool CharacterComp::ConsumeEnergy(float amount, bool requireAffordable)
{
    if (requireAffordable && !CanAffordEnergy(amount))
        return false;
    amount *= PlayerFactorOf(owner, PlayerFactor::kEnergyCost);
    energy.AddValue(-amount);
    // A zero or negative amount leaves the pause alone, so a free action does not hold back
    // regeneration.
    if (amount > 0.0f)
        energyRegenPause = energy.GetValue() < 0.0f ? negEnergyRegenDelay : energyRegenDelay;
    return true;
}

void CharacterComp::AddEnergy(float amount) { energy.SetValue(energy.GetValue() + amount); }

void CharacterComp::RefillEnergyAndDropShield()
{
    energy.Refill();
    DisableShield();
}

// Move-set signals of the main layer.

MoveSetStateMachine* CharacterComp::MainLayer() const
{
    return eventComp ? eventComp->Layer(MoveSetComp::kMainLayer) : nullptr;
}

bool CharacterComp::HasOut(int signal) const
{
    const MoveSetStateMachine* main = MainLayer();
    return main && TestSignal(main->outSignals, signal);
}

bool CharacterComp::HasIn(int signal) const
{
    const MoveSetStateMachine* main = MainLayer();
    return main && TestSignal(main->inSignals, signal);
}

void CharacterComp::SetIn(int signal, bool on) const
{
    if (MoveSetStateMachine* main = MainLayer())
        WriteSignal(main->inSignals, signal, on);
}

// One frame of the character. Regeneration comes before the energy signal so the move set sees
// this frame's value, and the signals are written before the actions run.
void CharacterComp::Think(float dt)
{
    const float now = Now();
    // While the move set raises this signal the pause does not count down either, so the remaining
    // wait resumes afterwards.
    if (!HasOut(kOut_NoFERegen)) {
        const float limit = energy.GetValue() < 0.0f ? negEnergyRegenDelay : energyRegenDelay;
        // The upper bound follows the sign of the energy. With a debt delay of 3 and a normal
        // delay of 1, a remaining pause of 2.5 is cut to 1 once energy is no longer negative.
        energyRegenPause = std::min(std::max(energyRegenPause - dt, 0.0f), limit);
        // A character without its game component has no health to read: it does not regenerate.
        const GameQuorvaneComp* game = gameComp;
        if (energyRegenPause <= 0.0f && game && game->GetHealth() > 0.0f)
            energy.AddValue(dt * energyRegenRate * PlayerFactorOf(owner, PlayerFactor::kEnergyRegen) *
                            talentMultipliers[kTalentEnergyRegen]);
    }
    // False at exactly zero, although CanAffordEnergy still accepts a cost at that point.
    SetIn(kIn_HasVurorEnergy, energy.GetValue() > 0.0f);
    if (slotReleaseTimer.third < 0.0f && now >= slotReleaseTimer.end) {
        // Makes the third value non-negative, so the signal is raised once per arming and not on
        // every later frame.
        slotReleaseTimer.third = now;
        SetIn(kIn_StopHoldingBlockIncomingPose, true);
    }
    const bool anyKind = std::any_of(std::begin(collisionDamageByKind), std::end(collisionDamageByKind),
                                     [](float v) { return v > 0.0f; });
    // Flushes after the window has run out, and only when something was gathered; the window
    // itself stays expired until the next hit opens a new one.
    if (now >= collisionDamageWindow.end && collisionDamageWindow.third < 0.0f &&
        (!collisionDamageByRen.empty() || anyKind))
        FlushCollisionDamage();
    if (HasOut(kOut_CheckCanGrapple))
        GrappleTest();
    if (HasOut(kOut_GrappleEnd))
        ReleaseGrapplePartner();
    actions.ThinkAll(dt);
    vurorLock.Update();
}

// Ranks and multipliers.

int CharacterComp::GetPowerRank(int power) const
{
    const QuorvaneServices& services = GetQuorvaneServices();
    if (!IsPlayerRen(owner) || !services.playerRank)
        return 1;
    return services.playerRank(owner, power);
}

void CharacterComp::SetPowerRank(int power, int rank)
{
    const QuorvaneServices& services = GetQuorvaneServices();
    if (IsPlayerRen(owner) && services.setPlayerRank)
        services.setPlayerRank(owner, power, rank);
}

void CharacterComp::SetVurorRanks(int rank)
{
    for (int power : {kRankLightning, kRankPush, kRankCorruption, kRankMaelstrom, kRankLightningShield, kRankRepulse,
                      kRankGlaiveThrow, kRankStorm, kRankGrip})
        SetPowerRank(power, rank);
}

// The eight values arrive in a different order from the enum, so kOrder maps them: values[2] goes
// to kLightningDamage. The array must hold eight entries; a new value needs a place in both the
// table and the loop bound.
void CharacterComp::SetVurorLightningMultipliers(const float values[8])
{
    static constexpr int kOrder[] = {kLightningManaCost,        kLightningStunDuration,     kLightningDamage,
                                     kLightningMaxDistance,     kLightningMaxTargets,       kLightningMaxHorizontalAngle,
                                     kLightningMaxVerticalAngle, kLightningMinDuration};
    for (int i = 0; i < 8; ++i)
        powerMultipliers[kOrder[i]] = values[i];
}

// Copies into four consecutive slots starting at kPushManaCost, so it relies on the enum keeping
// these entries together and in the caller's order. The corruption, maelstrom and repulse setters
// below work the same way.
void CharacterComp::SetVurorPushMultipliers(const float values[4])
{
    std::copy(values, values + 4, powerMultipliers + kPushManaCost);
}

void CharacterComp::SetVurorCorruptionMultipliers(const float values[3])
{
    std::copy(values, values + 3, powerMultipliers + kCorruptionInfectionArea);
}

void CharacterComp::SetMaelstromMultipliers(const float values[3])
{
    std::copy(values, values + 3, powerMultipliers + kMaelstromArea);
}

void CharacterComp::SetVurorRepulseMultipliers(const float values[4])
{
    std::copy(values, values + 4, powerMultipliers + kRepulseArea);
}

void CharacterComp::SetGlaiveThrowMultipliers(const float values[2])
{
    powerMultipliers[kGlaiveThrowSpeed] = values[0];
    powerMultipliers[kGlaiveThrowDamage] = values[1];
    // The throw speed is kept in two places, and both have to be written together to agree.
    weaponThrowSpeedScale = values[0];
}

float CharacterComp::GetLightningDamage(float value) const
{
    return value * powerMultipliers[kLightningDamage] * powerMultipliers[kLightningAbilityFactor];
}

float CharacterComp::GetPushDamage(float value, bool withAbilityFactor) const
{
    const float v = value * powerMultipliers[kPushDamage];
    return withAbilityFactor ? v * powerMultipliers[kPushAbilityFactor] : v;
}

int CharacterComp::ScaleLightningChainCount(int count) const
{
    // The count is computed unsigned and may exceed the int range, so it is capped before the
    // conversion. A negative count comes back as 0.
    const uint32_t scaled = GetLightningMaxTargets(float(count));
    return scaled > uint32_t(INT32_MAX) ? INT32_MAX : int(scaled);
}

// Scales and drops the fraction: 3 targets with a multiplier of 1.5 give 4.5, hence 4.
uint32_t CharacterComp::GetLightningMaxTargets(float value) const
{
    const float product = value * powerMultipliers[kLightningMaxTargets];
    // Written as a negated comparison so that a NaN product also returns 0, along with zero and
    // negative ones.
    if (!(product > 0.0f))
        return 0;
    // The bound is 2 to the power of 32. Converting a float that large to uint32_t is undefined,
    // so the result is pinned to the largest value.
    if (product >= 4294967296.0f)
        return 0xFFFFFFFFu;
    return uint32_t(product);
}

float CharacterComp::GetGlaiveDamage(float value) const
{
    return value * talentMultipliers[kTalentGlaiveDamage] * talentMultipliers[kTalentGlaiveDamageBonus];
}

// Selection tags.

void CharacterComp::AllocateSelectionTags(int capacity)
{
    delete[] selectionTags;
    // Cleared before the new allocation, so that if it throws, the destructor does not delete the
    // old array a second time.
    selectionTags = nullptr;
    selectionTagCapacity = capacity > 0 ? capacity : 0;
    if (selectionTagCapacity > 0)
        selectionTags = new uint32_t[size_t(selectionTagCapacity)];
    selectionTagCount = 0;
}

// Callers were trusted to stay within the capacity; a tag beyond it would
// be written past the array, so it is refused.
bool CharacterComp::AddSelectionTag(uint32_t crc)
{
    if (!selectionTags || selectionTagCount >= selectionTagCapacity)
        return false;
    selectionTags[selectionTagCount++] = crc;
    return true;
}

// Other operations.

void CharacterComp::SetVurorApplyDirection(const VintraMath::Vec4& direction)
{
    vurorApplyDirection = Vec(direction.x, direction.y, direction.z);
}

// Takes the position from the fourth matrix row and a level facing from the third.
void CharacterComp::SetResurrectPoint(const VintraMath::Mat44& matrix)
{
    resurrectMode = 1;
    resurrectPosition = Vec(matrix.m[3][0], matrix.m[3][1], matrix.m[3][2]);
    // The signed angle in the XZ plane from +z to the forward row, pitch 0.
    const float yaw = std::atan2(matrix.m[2][0], matrix.m[2][2]);
    // Rebuilding the direction from the yaw drops the height and normalises the rest: a forward
    // row of (3, 4, 4) becomes (0.6, 0, 0.8). A forward row pointing straight up gives yaw 0,
    // which faces +z.
    resurrectDirection = Vec(std::sin(yaw), 0.0f, std::cos(yaw));
}

// Only two known and different sides count as separate, such as 1 against 2. A side of 0, or an
// object without a character component, matches everything.
bool CharacterComp::IsInSameZone(RenID other) const
{
    const CharacterComp* them = FindCharacterComp(other);
    return !them || them->zoneSide == 0 || zoneSide == 0 || them->zoneSide == zoneSide;
}

// The player's aim target or the AI's target, by kind of owner. 0 means there is no target to act
// on, and covers owners of neither kind.
RenID CharacterComp::GetTargetRen() const
{
    const QuorvaneServices& services = GetQuorvaneServices();
    if (IsPlayerRen(owner))
        return services.playerAimTarget ? services.playerAimTarget(owner) : 0;
    if (IsAIRen(owner))
        return services.aiTarget ? services.aiTarget(owner) : 0;
    return 0;
}

void CharacterComp::ClearProtectedMeleeIDs()
{
    const QuorvaneServices& services = GetQuorvaneServices();
    if (IsPlayerRen(owner)) {
        if (services.weaponOp)
            services.weaponOp(owner, WeaponOp::kClearHitList, true);
    } else if (IsAIRen(owner)) {
        if (services.aiEvent)
            services.aiEvent(owner, AIEvent::kClearWeaponHitLists, true);
    }
}

// A restart with a non-zero value records the value and the owner's position and starts counting
// from zero. A restart with zero clears just the elapsed time, keeping the recorded value and
// position. Without restart, the frame time is added.
void CharacterComp::TrackStateTimer(float value, bool restart)
{
    stateTimer.value = value;
    if (value != 0.0f && restart) {
        stateTimer.secondValue = value;
        if (const VintraMath::Vec4* position = RenGetPosition(owner))
            stateTimer.position = *position;
        stateTimer.elapsed = 0.0f;
    } else if (value == 0.0f && restart) {
        stateTimer.elapsed = 0.0f;
    } else {
        stateTimer.elapsed += gEngineFrameTime;
    }
}

// Collision damage.

bool CharacterComp::AccumulateCollisionDamage(float amount, int kind, float window, RenID damagedRen, RenID creditRen)
{
    const float now = Now();
    // The first hit after expiry opens the next window. It clears the totals, so an expired window
    // has to be flushed by Think beforehand to be reported, and it fixes who gets the credit:
    // creditRen of later hits in the same window is ignored.
    if (now >= collisionDamageWindow.end && collisionDamageWindow.third < 0.0f) {
        collisionDamageWindow = CharacterTimer{now + window, now, -1.0f};
        collisionDamageByRen.clear();
        std::fill(std::begin(collisionDamageByKind), std::end(collisionDamageByKind), 0.0f);
        // A full list refuses further hits until the window ends, even those for an object already
        // listed or for a kind total.
        collisionCreditRen = creditRen;
    } else if (int(collisionDamageByRen.size()) >= kMaxCollisionDamageRens) {
        return false;
    }
    // Objects with this attribute set get a total of their own; other hits are summed by collision
    // kind.
    if (RenAttribGetInt(damagedRen, kCreditedObjectAttrib) != 0) {
        auto it = std::find_if(collisionDamageByRen.begin(), collisionDamageByRen.end(),
                               [damagedRen](const CollisionStorage& s) { return s.ren == damagedRen; });
        // Repeated hits on one object share an entry: 10 and then 15 leave a single entry of 25.
        if (it == collisionDamageByRen.end())
            collisionDamageByRen.push_back({damagedRen, amount});
        else
            it->amount += amount;
        return true;
    }
    // Kind 23 is added to slot 2, and FlushCollisionDamage adds the base back to report it as 23
    // again.
    if (kind >= kCollisionStatic && kind < kCollisionUnknown) {
        collisionDamageByKind[kind - kCollisionStatic] += amount;
        return true;
    }
    // The unknown kind is accepted without being added to a total; kinds outside the range are
    // refused.
    return kind == kCollisionUnknown;
}

// Sends one report per object and per kind with a positive total, but only when the credited
// character is a player and the callback is bound.
bool CharacterComp::FlushCollisionDamage()
{
    const QuorvaneServices& services = GetQuorvaneServices();
    if (IsPlayerRen(collisionCreditRen) && services.playerReward) {
        for (const CollisionStorage& entry : collisionDamageByRen)
            if (entry.amount > 0.0f)
                services.playerReward(collisionCreditRen, PlayerReward::kCollisionReport, entry.ren, entry.amount, 0,
                                      owner);
        for (int i = 0; i < 4; ++i)
            if (collisionDamageByKind[i] > 0.0f)
                services.playerReward(collisionCreditRen, PlayerReward::kCollisionReport, 0, collisionDamageByKind[i],
                                      kCollisionStatic + i, owner);
    }
    // Runs whether or not anything was reported, so damage credited to a non-player is dropped
    // here instead of making Think flush again each frame.
    collisionDamageByRen.clear();
    std::fill(std::begin(collisionDamageByKind), std::end(collisionDamageByKind), 0.0f);
    collisionCreditRen = 0;
    return true;
}

} // namespace Morvek
