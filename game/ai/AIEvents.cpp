// What an AI hears besides its own perception: perception events, the
// contacts of its bodies (its contact listener and the physical behaviour's
// body-part feedback), hits, chore-block starts, and the zero-gravity hold of
// an object with its two messages.
#include "game/ai/AIComp.h"
#include "simulation/destruction/DMMManager.h"

#include "game/ai/AIBrain.h"
#include "game/ai/AIListener.h"
#include "game/ai/AIManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterDamageCollisionListener.h"
#include "game/components/CharacterManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/SocialManager.h"
#include "game/components/VoiceManager.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/locomotion/MoveSetManager.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/VurorGripComp.h"
#include "game/powers/VurorGripManager.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/GameMessages.h"
#include "engine/base/GameMeter.h"
#include "engine/entity/RenAttribs.h"
#include "fx/effects/VfxComp.h"
#include "fx/effects/VfxManager.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

using VintraMath::Vec4;

namespace {

constexpr uint32_t kAIMeterInvulnerableWindow = 0x20;   // kept set while its invulnerable window is open
constexpr uint16_t kAIDamagePoisonGas = 7, kAIDamageSelf = 18, kAIDamageHotFloor = 30;   // no hit reaction
constexpr uint32_t kAIMountBodyId = 0x586B4B15;   // the body of a mount its riders' contacts count on
constexpr uint32_t kAIHipsBody = 0x81E9F174;      // "Hips[0]"
// The first entry equals kAIHipsBody. IsAIBodyHitPart searches the list from front to back, so the
// order carries no meaning. If entries are dropped without lowering the bound of 14, the rest
// fills with zeros, which that function never matches.
constexpr uint32_t kAIBodyHitParts[14] = {
    0x81E9F174, 0xA4D3F658, 0xBDC8C719, 0x96E594DA, 0x8FFEA59B, 0x27169617, 0x3E0DA756,
    0x1520F495, 0x9C318E5A, 0xF2A943F5, 0x95D60E17, 0x7918B0B8, 0x17807D17, 0x70FF30F5,
};

AIComp* AIOf(RenID ren) { return gpAIManager && ren != 0 ? gpAIManager->GetAIComp(ren) : nullptr; }
AnimationComp* AnimationOfRen(RenID ren) { return gpAnimationManager ? gpAnimationManager->GetAnimationComp(ren) : nullptr; }

// The id goes to TestSignal without a range check, so pass only fixed ids from the signal table.
// IsOutSignalRaised in AILookups.h is the variant for ids that come from data.
bool EventOutSignal(RenID ren, int signal)
{
    const MoveSetComp* moveSet = gpMoveSetManager ? gpMoveSetManager->GetMoveSetStateMachine(ren) : nullptr;
    return moveSet && TestSignal(moveSet->Layer(0).outSignals, signal);
}

// Either bit is enough. A missing game component counts as not locked, so callers carry on for a
// Ren without one.
bool HealthLocked(const GameComp* game)
{
    return game && (game->health.flags & (kMeterLockDecrease | kAIMeterInvulnerableWindow)) != 0;
}

void PlayVoice(RenID ren, int event)
{
    if (gpVoiceManager && ren != 0)
        gpVoiceManager->PlayVoiceEvent(ren, event);
}

float Length3(const Vec4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// A null entity or one of another class fails the cast and weighs 0, so sums over body parts need
// no check of their own.
float BodyMass(const MorvekPhysicsEntity_Base* entity)
{
    const auto* body = dynamic_cast<const MorvekPhysicsEntity_Havok*>(entity);
    return body ? body->GetMass() : 0.0f;
}

} // namespace

// Zero is refused before the search because OnBehaviorEvent uses it for a part it could not read.
bool IsAIBodyHitPart(uint32_t part)
{
    return part != 0 && std::find(std::begin(kAIBodyHitParts), std::end(kAIBodyHitParts), part) != std::end(kAIBodyHitParts);
}

AIQV07Listener::~AIQV07Listener()
{
    // The pointer is cleared only while it still names this listener. If the component has been
    // given another one meanwhile, the late deletion of this one must not take that away.
    if (aiComp && aiComp->collisionListener == this)
        aiComp->collisionListener = nullptr;
}

// No damage is done here. The contact is turned into a record and offered to RecordCollision;
// ProcessRecordedCollision judges the kept one later.
void AIQV07Listener::ContactCallback(const MorvekPhysics::CollisionData& contact, MorvekPhysics::CollisionResult&,
                                     unsigned bodyTag)
{
    if (!aiComp)
        return;
    // The cast gives null for a contact without an entity, so contacts with characters pass this
    // filter and are sorted out below.
    const auto* other = dynamic_cast<const MorvekPhysicsEntity_Havok*>(contact.otherEntity);
    if (other && (other->GetTypeFlags() & 0x100) != 0)
        return;
    AIComp::RecordedCollision record;
    record.contactPoint = Vec4(contact.position[0], contact.position[1], contact.position[2], 1.0f);
    record.contactNormal = Vec4(contact.normal[0], contact.normal[1], contact.normal[2], 0.0f);
    record.approachSpeed = contact.speed;
    record.bodyTag = bodyTag;
    record.capsuleContact = bodyTag == 0;
    // A character contact gets only its owner and the otherIsNotBody mark, with no masses or
    // strength. ProcessRecordedCollision turns such a record down.
    if (!contact.otherEntity && contact.otherCharacter) {
        record.otherIsNotBody = true;
        record.otherRen = RenIsValid(contact.otherCharacter->owner) ? contact.otherCharacter->owner : 0;
    } else if (contact.otherEntity) {
        record.otherEntity = contact.otherEntity;
        record.otherRen = contact.otherEntity->owner;
        // otherPart is filled only when the touched entity is one of the physical parts of the
        // other's animated body; for a loose object it keeps its default.
        if (const AnimationComp* animation = AnimationOfRen(record.otherRen); animation && animation->HasPhysicalCharacter()) {
            for (int i = 0; i < animation->GetPhysicalPartCount(); ++i)
                if (animation->GetPhysicalPart(i) == contact.otherEntity)
                    record.otherPart = contact.otherEntity;
        }
        record.otherMass = contact.otherMass;
        // The AI's own side always counts with the fixed kAIAssumedMass, not with its real mass,
        // so strengths of different contacts compare on equal terms.
        record.ownMass = kAIAssumedMass;
        const float sum = record.otherMass + kAIAssumedMass;
        // This is the reduced mass times the approach speed. With M for the assumed mass, an
        // object that also weighs M and comes at speed 4 gives M * M * 4 / 2M = 2M. A much heavier
        // object approaches 4M but never reaches it, so beyond some weight only speed still raises
        // the strength.
        record.impactStrength = sum > 0.0f ? std::fabs(kAIAssumedMass * record.otherMass * record.approachSpeed / sum) : 0.0f;
    }
    aiComp->RecordCollision(record);
}

void AIComp::RecordCollision(const RecordedCollision& record)
{
    // The comparison is strict, so among equals the latest wins: of strengths 5, 3 and 5 in that
    // order, the 3 is dropped and the second 5 replaces the first.
    if (collisionRecorded && recordedCollision.impactStrength > record.impactStrength)
        return;
    recordedCollision = record;
    collisionRecorded = true;
}

// Every event is stored in perceived, even without a brain. With one, three kinds also play a
// voice line and agitate the brain, spotting an enemy may start combat instead, and the rest are
// only stored.
void AIComp::HandlePerceptionEvent(RenID source, const Vec4& position, uint32_t eventCrc)
{
    const VintraMath::RandomStreamScope ownDraws(&draws);   // heard in the source's work
    perceived.push_back({source, position, eventCrc});
    if (!brain)
        return;
    switch (eventCrc) {
    case kPerceptionSelfDies: PlayVoice(renID, kAIVoiceAllyDies); break;
    case kPerceptionSelfLosesHealth: PlayVoice(renID, kAIVoiceMinor); break;
    case kPerceptionWitnessVurorPowerUsage: PlayVoice(renID, kAIVoiceMajor); break;
    case kPerceptionSelfSpotsEnemy:
        // An AI already in combat or sniping keeps its last known target position and time.
        // Otherwise both are written before the state changes, so whatever SetMindState sets off
        // finds them in place.
        if (brain->mindState != eAIMindStateCombat && brain->mindState != eAIMindStateSniper) {
            perception.lastKnownTargetPos = position;
            perception.lastKnownTargetTime = Now();
            brain->SetMindState(eAIMindStateCombat);
        }
        // Returning here skips the Agitate call below, which belongs to the three voiced events.
        return;
    default: return;
    }
    brain->Agitate(source, position);
}

// False means a filter dismissed the contact. True means it got past the filters, even if no
// damage came of it. The steps are: dismiss harmless contacts, find how the other object moves,
// let the damage listener apply damage, then pass the severity on. The record itself is not
// cleared here.
bool AIComp::ProcessRecordedCollision()
{
    const RecordedCollision& c = recordedCollision;
    const RenID other = c.otherRen;
    // The record may be older than this call, so the other Ren can have gone since and is checked
    // again.
    if (other == 0 || !RenIsValid(other))
        return false;
    if (gpAttachmentManager && gpAttachmentManager->GetParent(other) == renID)
        return false;
    CharacterComp* character = gpCharacterManager ? gpCharacterManager->GetCharacterComp(renID) : nullptr;
    if (character && character->IsShieldActive())
        return false;
    GameComp* game = gpGameManager ? gpGameManager->FindGameComp(renID) : nullptr;
    if (HealthLocked(game) || !takesCollisionDamage || c.otherIsNotBody)
        return false;
    // Only something thrown by another, lately, hurts it, or a destructible
    // object (its pieces carry no thrower).
    const bool otherDestructible = gpDMMManager && gpDMMManager->HasDestructible(other);
    // An object with a social component needs a thrower other than this AI, even if it is also
    // destructible. The exemption for destructibles serves only those without that component.
    if (const SocialComp* social = gpSocialManager ? gpSocialManager->GetSocialComp(other) : nullptr) {
        const RenID thrower = social->GetRecentAttacker();
        if (thrower == 0 || thrower == renID)
            return false;
    } else if (!otherDestructible) {
        return false;
    }
    // A slot of zero or more means this AI is gripping the object itself.
    if (const VurorGripComp* grip = gpVurorGripManager ? gpVurorGripManager->GetVurorGripComp(renID) : nullptr;
        grip && grip->FindGrippedSlot(other) >= 0)
        return false;
    const AIComp* mount = AIOf(riddenAI);
    if (other == heldObject || (mount && other == mount->heldObject))
        return false;
    // ReleaseZeroGObject sets both fields. Only the latest released object is remembered, so the
    // grace time covers one object at a time.
    if (other == lastReleased && Now() - lastReleaseTime < kAIReleasedHarmlessSeconds)
        return false;
    // A mount and its riders touch constantly while riding, so contacts among them are not counted
    // as hits.
    if (mount && (other == riddenAI || other == mount->riders[0] || other == mount->riders[1]))
        return false;

    Vec4 direction;
    float speed = 0.0f;
    bool moving = true;
    const AnimationComp* otherAnimation = AnimationOfRen(other);
    const bool otherDriven = otherAnimation && otherAnimation->HasPhysicalCharacter() && otherAnimation->IsBehaviorActiveAndDriving();
    PhysicsComp* otherPhysics = PhysicsOf(other);
    // The speed of a body driven by its physical behaviour is the length of the summed part
    // velocities over the part count, so limbs moving against each other cancel out. Two parts at
    // (4, 0, 0) and (2, 0, 0) sum to length 6, which gives speed 3 along x.
    if (otherDriven) {
        Vec4 sum;
        const int parts = otherAnimation->GetPhysicalPartCount();
        for (int i = 0; i < parts; ++i)
            if (const auto* part = dynamic_cast<const MorvekPhysicsEntity_Havok*>(otherAnimation->GetPhysicalPart(i))) {
                const Vec4 v = part->GetLinearVelocity();
                sum = Vec4(sum.x + v.x, sum.y + v.y, sum.z + v.z, 0.0f);
            }
        const float length = Length3(sum);
        speed = parts > 0 ? length / float(parts) : 0.0f;
        direction = length > 0.0f ? Vec4(sum.x / length, sum.y / length, sum.z / length, 0.0f) : Vec4();
    } else if (otherPhysics) {
        otherPhysics->GetVelocityDirectionAndSpeed(direction, speed);
    } else if (otherDestructible) {
        // A piece of the object's own: it pushes along the contact, not with a motion of its own.
        direction = Vec4(-c.contactNormal.x, -c.contactNormal.y, -c.contactNormal.z, 0.0f);
        speed = c.approachSpeed;
        // Clearing this ends the work after the damage call: no severity is worked out for such a
        // piece.
        moving = false;
    } else {
        return false;
    }
    const AnimationComp* animation = AnimationOfRen(renID);
    if (speed < kAIContactMinSpeed || !animation || (animation->choreManager && animation->choreManager->IsBehaviorDriving()))
        return false;

    // A rider's contact goes to its mount's damage listener. The AI's own component is used when
    // there is no mount or the mount has none.
    GameQuorvaneComp* damageOwner = mount ? GetGameQuorvaneComp(riddenAI) : nullptr;
    if (!damageOwner)
        damageOwner = GetGameQuorvaneComp(renID);
    CharacterDamageCollisionListener* listener = damageOwner ? damageOwner->bodyDamageListener.get() : nullptr;
    // Without a listener the contact still counts as handled, so the answer is true.
    if (!listener)
        return true;
    PhysicsComp* physics = PhysicsOf(renID);
    MorvekPhysicsEntity_Base* own = physics ? physics->GetEntityForBodyId(c.bodyTag) : nullptr;
    uint32_t bodyId = c.bodyTag;
    // For a rider the body touched is replaced by one of the mount's, because the rider's body tag
    // means nothing there. The hips stand in when the mount lacks the first body.
    if (PhysicsComp* mountPhysics = mount ? PhysicsOf(riddenAI) : nullptr) {
        own = mountPhysics->GetEntityForBodyId(kAIMountBodyId);
        bodyId = kAIMountBodyId;
        if (!own) {
            own = mountPhysics->GetEntityForBodyId(kAIHipsBody);
            bodyId = kAIHipsBody;
        }
    }
    // The listener is switched on for this one call and put back to its earlier state before any
    // return, so its normal setting is not disturbed.
    const bool wasEnabled = listener->IsEnabled();
    listener->SetEnabled(true);
    MorvekPhysics::CollisionData data;
    for (int i = 0; i < 3; ++i) {
        // Indexing from x relies on x, y and z lying next to each other in Vec4.
        data.position[i] = (&c.contactPoint.x)[i];
        data.normal[i] = (&c.contactNormal.x)[i];
    }
    data.speed = c.approachSpeed;
    data.otherEntity = c.otherEntity;
    data.otherMass = c.otherMass;
    const float damage =
        listener->ComputeAndApplyDamage(c.otherEntity, own, c.approachSpeed, data, c.contactNormal, direction, bodyId);
    listener->SetEnabled(wasEnabled);
    // Written as a negation so that a damage that is not a number also stops here.
    if (!(damage > 0.0f) || !moving || !physics)
        return true;

    float otherMass = 0.0f;
    if (otherDriven) {
        for (int i = 0; i < otherAnimation->GetPhysicalPartCount(); ++i)
            otherMass += BodyMass(otherAnimation->GetPhysicalPart(i));
    } else if (otherPhysics) {
        otherPhysics->GetTotalMass(otherMass);
    }
    float ownMass = 0.0f;
    physics->GetTotalMass(ownMass);
    // A body that reports no mass takes the assumed mass from the record, which keeps the severity
    // from coming out as zero.
    if (ownMass == 0.0f)
        ownMass = c.ownMass;
    Vec4 ownDirection;
    float ownSpeed = 0.0f;
    physics->GetVelocityDirectionAndSpeed(ownDirection, ownSpeed);
    const float masses = otherMass + ownMass;
    // Only the other object's mass and the approach speed count towards the threshold; the sum of
    // masses merely guards against having none. The threshold is an attribute of this Ren, so it
    // can differ between AIs.
    const float momentum = masses > 0.0f ? std::fabs(otherMass * c.approachSpeed) : 0.0f;
    if (!(momentum > RenAttribGetFloat(renID, kAIContactMomentumAttrib)))
        return true;
    // With own speed 0, approach speed 10 and both masses 100, this is 0.025 * (10 * 100 * 100 /
    // 200) = 12.5. Speeds enter as plain numbers, without their directions.
    const float severity = masses > 0.0f ? 0.025f * std::fabs((ownSpeed - c.approachSpeed) * ownMass * otherMass / masses) : 0.0f;
    if (EventComp* events = EventsOf(renID))
        events->FlagDamageSeverity(severity);
    if (animation->HasPhysicalCharacter() && animation->IsBehaviorActiveAndDriving() && character) {
        // The shield was down at the start, so it can only be up here if the damage call changed
        // that. In that case the mount gets no severity either.
        if (character->IsShieldActive())
            return true;
        character->bodyVuror[0] = severity;
        character->bodyVuror[1] = 0.0f;
        character->bodyVuror[2] = 0.2f;
        character->bodyVurorBone = c.bodyTag;
        character->SetVurorApplyDirection(c.contactNormal);
    }
    PassDamageSeverityToMount(severity);
    return true;
}

// Riders get the full damage through OnDamage. Empty seats and the AI's own id are skipped, so the
// AI does not take the same damage again through itself.
void AIComp::ForwardDamageToLinkedRens(const GameDamage& damage)
{
    for (const RenID rider : riders)
        if (rider != 0 && rider != renID)
            if (EventComp* events = EventsOf(rider))
                events->OnDamage(damage);
}

// This passes only the hit reaction; damage to riders goes through ForwardDamageToLinkedRens.
void AIComp::PassHitReactionToRiders(const GameDamage& hit)
{
    for (const RenID rider : riders)
        if (rider != 0 && rider != renID)
            if (EventComp* events = EventsOf(rider))
                events->ApplyHitReaction(hit);
}

// Starting the timer with a length of 0 at the current time makes it run out at once.
void AIComp::ExpireBehaviorTimer() { behaviors.behaviorTimer.Start(0.0f, Now()); }

void AIComp::PassDamageSeverityToMount(float severity)
{
    if (riddenAI == 0)
        return;
    if (EventComp* events = EventsOf(riddenAI))
        events->FlagDamageSeverity(severity);
}

// Keeps the strongest contact on one of the listed body parts in bodyHit, together with a fresh
// hold time. Contacts with the AI's own body or with an invalid Ren are ignored.
void AIComp::CollisionBehaviorFeedback::OnBehaviorEvent(int kind, BehaviorParams const& params,
                                                        BehaviorContact const* contact)
{
    if (kind != kAIBodyFeedbackKind || !contact || !contact->entity)
        return;
    uint32_t part = 0;
    // A failed read sets the part back to 0, which IsAIBodyHitPart refuses below.
    if (!params.GetParamB(0, part))
        part = 0;
    const RenID other = contact->entity->owner;
    if (other == 0 || !RenIsValid(other) || other == aiComp->renID)
        return;
    // Unlike RecordCollision, an equal strength does not replace the kept hit, so repeated equal
    // contacts do not renew its hold time.
    if (!(contact->strength > aiComp->bodyHit.strength) || !IsAIBodyHitPart(part))
        return;
    aiComp->bodyHit = {aiComp->bodyHitHoldTime, contact->strength, part};
}

// A locked health meter, a blocked hit or the vulnerable signal ends the handling before the brain
// hears of the hit. After that, the reaction and the time of death are decided separately.
void AIComp::OnHit(const GameDamage& hit)
{
    const GameComp* game = gpGameManager ? gpGameManager->FindGameComp(renID) : nullptr;
    if (HealthLocked(game))
        return;
    if (IsVurorBlocking() && (hit.typeWord & (kDamageBlocked | kDamageVazidBlocked)) != 0)
        return;
    if (EventOutSignal(renID, kOut_IsVulnerable) || !brain)
        return;
    const uint16_t type = hit.DamageType();
    // These types skip only the reaction; they still reach the death check below.
    if (type != kAIDamagePoisonGas && type != kAIDamageSelf && type != kAIDamageHotFloor) {
        const EventComp* events = EventsOf(renID);
        if (events && events->IsHitReactionAllowed(type))
            brain->HandleEvent(kAIHitReactionEvent, nullptr);
    }
    // Without a game component the health counts as 1, so the AI is taken as alive.
    const float health = game ? game->health.value : 1.0f;
    // For this range of damage types the time of death is set back by the delay attribute, so a
    // wait of that length counted from it is already over. At time 50 with a delay of 3, deathTime
    // becomes 47.
    if (health <= 0.0f && type >= kDamageFallingDeath && type <= kDamageCollisionDestructible)
        brain->deathTime = Now() - RenAttribGetFloat(renID, kAIDeathDelayAttrib);
}

void AIComp::OnChoreBlockStart(uint32_t chore, uint32_t block)
{
    static const uint32_t kGlaiveLock = NameCrc("CHORE_GLAIVE_LOCK");
    static const uint32_t kGlaiveOrient = NameCrc("GlaiveLock_Orient");
    EventComp* events = EventsOf(renID);
    if (!events)
        return;
    const RenID faced = target;
    // The current behaviour can ask through its flag to face the target whenever a chore block
    // starts. This happens even for chore 0, which the check below stops from going further.
    const AIBehaviorBase* current = behaviors.currentType != eBehaviorNone ? behaviors.Current() : nullptr;
    if (current && (current->flags & kBehaviorFaceWhileChoreBlocks) != 0)
        events->FaceRen(faced, 0);
    if (chore == 0)
        return;
    if (chore == kGlaiveLock && block == kGlaiveOrient)
        events->FaceRen(faced, 0);
    // (The glaive attack's block without modifiers waits for the chore block definitions' reader.)
}

// Takes hold of an object: drops the old one, fills the held fields from the ability and its
// linked ability, starts the effects and then tells both sides. Attaching the object to the point
// is a separate step, done by AttachZeroGObject.
void AIComp::AcquireZeroGObject(RenID object, const AbilityAssetKey& ability)
{
    // An earlier object that is still valid is released properly first, with its effects stopped
    // and its messages sent, before the fields are overwritten.
    if (heldObject != 0 && RenIsValid(heldObject))
        ReleaseZeroGObject();
    heldObject = object;
    const Ability* def = nullptr;
    // Both locks keep their definitions in place until the function ends, since attributes are
    // read from them well below this point.
    AutoLockAbilityKeyDef lock(ability, &def);
    const AbilityAssetKey linkedKey = def ? AbilityDefGetLinkedAbilityB(def) : AbilityAssetKey();
    const Ability* linked = nullptr;
    AutoLockAbilityKeyDef linkedLock(linkedKey, &linked);
    const char* point = def ? Def::AttribMapGetString(def->mAbilityAttribs, kAIZeroGPointAttrib) : nullptr;
    // A missing or empty name gives 0, and then no attachment point is looked up.
    heldPoint = point && *point ? NameCrc(point) : 0;
    Vec4 low, high;
    const PhysicsComp* physics = PhysicsOf(object);
    const bool bounded = physics && physics->GetAabb(low, high);
    const Vec4 size = bounded ? Vec4(high.x - low.x, high.y - low.y, high.z - low.z, 0.0f) : Vec4();
    // Half the diagonal of the bounding box: a box of 2 by 4 by 4 has diagonal 6 and gives 3.
    // Without bounds the size, and so this value, is 0.
    heldHalfSize = 0.5f * Length3(size);
    const AttachmentComp* attachments = gpAttachmentManager ? gpAttachmentManager->FindComp(renID) : nullptr;
    heldPointRen = attachments && heldPoint != 0 ? attachments->FindAttachedRenByName(heldPoint) : 0;
    // Gives the point an attachment component now, so that the object can be attached to it later.
    if (heldPointRen != 0 && RenIsValid(heldPointRen))
        gpAttachmentManager->GetOrCreateComp(heldPointRen);
    if (const auto* sparks = linked && gpVfxManager ? static_cast<const VFXListDef*>(Def::AttribMapGetDef(
                                                          linked->mAbilityAttribs, 0, kAIZeroGLightningAttrib))
                                                    : nullptr) {
        // From the weapon of the current slot when it is shown, else from nothing of the owner's.
        const WeaponSet::Entry* current = weapons.SlotEntry(weapons.currentSlot);
        const RenID source = current && current->startVisible ? current->weapon : 0;
        gpVfxManager->StartLightningFromBones(renID, source, object, sparks, true, "ZERO-G");
    }
    heldHook = linked ? uint32_t(Def::AttribMapGetInt(linked->mAbilityAttribs, kAIZeroGHookAttrib)) : 0;
    if (heldHook != 0 && gpVfxManager) {
        if (VfxComp* effects = gpVfxManager->GetOrCreateComp(object)) {
            effects->StartHook(heldHook);
            effects->SetHookScale(size, heldHook);
            VintraMath::Mat44 offset;
            // Only the last row is written, moving the effect by half the box along each axis: (1,
            // 2, 2) for a box of 2 by 4 by 4.
            offset.m[3][0] = 0.5f * size.x;
            offset.m[3][1] = 0.5f * size.y;
            offset.m[3][2] = 0.5f * size.z;
            offset.m[3][3] = 1.0f;
            effects->SetHookOffsetMatrix(offset, heldHook);
        }
    }
    // The messages go out last, to the holder and to the object, so a handler that looks at the
    // held fields finds them filled.
    if (gpGameMessageMgr) {
        gpGameMessageMgr->SendMessage(MsgNotifyZeroGOnAcquired(object), renID, renID);
        gpGameMessageMgr->SendMessage(MsgNotifyZeroGOnAcquired(object), object, renID);
    }
}

// The order matters: effects and attachment are undone while the ids that name them are still
// known, the messages follow, and the fields are cleared at the end. A handler of the message
// therefore still sees heldObject set.
void AIComp::ReleaseZeroGObject()
{
    const RenID object = heldObject;
    if (object != 0 && RenIsValid(object)) {
        // Starts the short time in which ProcessRecordedCollision ignores contacts with this
        // object.
        lastReleased = object;
        lastReleaseTime = Now();
        if (gpVfxManager)
            gpVfxManager->StopLightningBetween(renID, object);
        if (heldHook != 0 && gpVfxManager)
            gpVfxManager->StopEffectOnRen(heldHook, object);
        heldHook = 0;
        // Detaching is needed only if AttachZeroGObject succeeded. The component is looked up but
        // not created, as the point may have lost it.
        if (heldAtPoint && gpAttachmentManager)
            if (AttachmentComp* attachments = gpAttachmentManager->FindComp(heldPointRen))
                attachments->DetachRen(object);
        if (gpGameMessageMgr) {
            gpGameMessageMgr->SendMessage(MsgNotifyZeroGOnRelased(object), renID, renID);
            gpGameMessageMgr->SendMessage(MsgNotifyZeroGOnRelased(object), object, renID);
        }
    }
    // Also runs when the object has already vanished, so no field keeps an id from the old hold.
    heldObject = 0;
    heldPoint = 0;
    heldHalfSize = 0.0f;
    heldPointRen = 0;
    heldAtPoint = false;
    heldHook = 0;
}

// Does nothing until AcquireZeroGObject has found both a valid object and a valid point.
void AIComp::AttachZeroGObject()
{
    if (heldObject == 0 || !RenIsValid(heldObject) || heldPointRen == 0 || !RenIsValid(heldPointRen) ||
        !gpAttachmentManager)
        return;
    // The result of the attempt is kept, so after a failed one ReleaseZeroGObject does not try to
    // detach.
    if (AttachmentComp* attachments = gpAttachmentManager->GetOrCreateComp(heldPointRen))
        heldAtPoint = attachments->AttachRen(heldObject);
}

void AIComp::NotifyTeleported()
{
    // (The shield's timer and the spark effect's timer wait for their owners.)
}

// The AI's own line comes first, then the same event for each rider.
void AIComp::PlayVoiceEventWithRiders(int voiceEvent)
{
    PlayVoice(renID, voiceEvent);
    for (const RenID rider : riders)
        if (rider != 0)
            PlayVoice(rider, voiceEvent);
}

} // namespace Morvek
