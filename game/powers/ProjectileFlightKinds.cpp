// The flights of their own: the grenade rides its model along a ballistic
// arc, kinematically until it first touches something (or from the start as
// a spinning free body), then as a body of the physics; the grenade model's
// contact listener; the maelstrom, which drifts and pulses its linked
// ability; the beams and leaches glued to their AI's weapon; the lurker
// under the AI's target; and the drop, which flies at its target and dives
// onto it once close.
#include "game/powers/ProjectileComp.h"

#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/AbilityTargeting.h"
#include "game/powers/VurorPowerHelpers.h"
#include "game/powers/ProjectileMath.h"

#include "animation/gamelayer/AttachmentManager.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/RangedWeaponManager.h"
#include "engine/base/EngineTime.h"
#include "engine/entity/LocationComp.h"
#include "physics/CollisionListeners.h"
#include "physics/MorvekPhysicsCollisionFilter.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/math/DerivedRotations.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Trig.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

using namespace ProjectileMath;
using VintraMath::Vec4;

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kArcStep = 0.033333335f;   // a thirtieth of a second ahead gives the flight direction
constexpr uint32_t kGrenadeCollisionFlags = 0x13FF;
constexpr uint32_t kGrenadeRemovedFlags = 0x8;
constexpr uint8_t kIgnoreBoth = 3;
constexpr uint32_t kClampingBodies = 0x11BF;
constexpr uint32_t kCharacterBodies = 0xB0;
constexpr float kOwnerSafeTime = 1.0f;
constexpr float kDivedLifetime = 999.9f;
constexpr int kMaelstromPulseEvent = 167;   // of the owner: its maelstrom pulses while it is set

float FlightFloat(const Ability* def, uint32_t tag) { return def ? Def::AttribMapGetFloat(def->mAbilityAttribs, tag) : 0.0f; }
bool FlightBool(const Ability* def, uint32_t tag) { return def && Def::AttribMapGetBool(def->mAbilityAttribs, tag); }

Ren* LiveRen(RenID ren) { return ren != 0 && RenIsValid(ren) ? RenGetRecord(ren) : nullptr; }

// The frame an AI's current weapon fires from: its ranged weapon's muzzle
// (or the weapon itself), else the AI's own; false for an owner without an AI.
bool AIFireMatrix(RenID owner, VintraMath::Mat44& out)
{
    const AIComp* ai = gpAIManager && owner ? gpAIManager->GetAIComp(owner) : nullptr;
    if (ai == nullptr)
        return false;
    const RenID gun = ai->weapons.GetRangedWeapon(ai->weapons.currentSlot);
    if (const RangedWeaponComp* weapon = gpRangedWeaponManager && LiveRen(gun) ? gpRangedWeaponManager->GetRangedWeaponComp(gun) : nullptr) {
        out = RangedWeaponComp::GetMuzzleMatrix(weapon->weapon, owner, weapon->muzzleLocator, true);
        return true;
    }
    const LocationComp* location = RenGetMatrix(owner);
    if (location == nullptr)
        return false;
    out = location->matrix;
    return true;
}

// The frame a grenade model flies in: along the direction, turned a quarter
// about its side axis when the ability asks, at the position.
VintraMath::Mat44 GrenadeFrame(const Vec4& direction, const Vec4& position, bool turned)
{
    VintraMath::Mat44 m;
    VintraMath::Mat44FromDirection(&m, &direction);
    if (turned) {
        const float axis[3] = {1.0f, 0.0f, 0.0f};
        VintraMath::Mat33PreRotate(&m.m[0][0], &m.m[0][0], kHalfPi, axis);
    }
    m.m[3][0] = position.x;
    m.m[3][1] = position.y;
    m.m[3][2] = position.z;
    m.m[3][3] = 1.0f;
    return m;
}

} // namespace

// --- the arc -----------------------------------------------------------------------

// An aim beyond the reach of v gives the 45-degree throw: the arcsine
// answers a quarter turn for arguments at and beyond -1.
void ProjectileArc::Init(const Vec4& from, const Vec4& aim, float v, float spin)
{
    start = Point(from);
    startTime = gEngineGameTime;
    const Vec4 d = Sub(aim, from);
    const float reach = std::sqrt(LengthSq(d));
    float theta = 0.5f * VintraMath::ArcSin(-kGravity * reach / (v * v));
    theta = std::min(theta, kPi - theta);
    VintraMath::Mat44 m;
    VintraMath::Mat44FromDirection(&m, &d);
    // (0, 0, 1) turned by theta about x, then carried into the aim frame.
    const float turned[3] = {0.0f, -std::sin(theta), std::cos(theta)};
    float along[3];
    VintraMath::Mat33MulVec3(along, &m.m[0][0], turned);
    launchVelocity = Vec4(along[0] * v, along[1] * v, along[2] * v, 0.0f);
    angularVelocity = Vec4(m.m[0][0] * spin, m.m[0][1] * spin, m.m[0][2] * spin, 0.0f);
}

void ProjectileArc::Evaluate(float t, Vec4& position, Vec4& direction) const
{
    const auto at = [&](float s) {
        return Vec4(start.x + launchVelocity.x * s, start.y + launchVelocity.y * s - 0.5f * kGravity * s * s,
                    start.z + launchVelocity.z * s, 1.0f);
    };
    position = at(t);
    direction = NormalisedOr(Sub(at(t + kArcStep), position), Vec4(0.0f, 1.0f, 0.0f, 0.0f));
}

// --- the grenade model's contacts -----------------------------------------------------

// Anything but the owner, its weapon, the projectile and the model itself
// that is solid (an ownerless body of the level too) clamps the model's speeds and counts as touched; a
// character's part counts as a body contact too.
void ProjectileCollisionListener::ContactCallback(const MorvekPhysics::CollisionData& data,
                                                  MorvekPhysics::CollisionResult& result, unsigned bodyKey)
{
    (void)result, (void)bodyKey;
    uint32_t other = 0, flags = 0;
    if (data.otherEntity) {
        other = data.otherEntity->owner;
        const auto* body = dynamic_cast<const MorvekPhysicsEntity_Havok*>(data.otherEntity);
        flags = body ? body->GetTypeFlags() : 0;
    } else if (data.otherCharacter) {
        other = data.otherCharacter->owner;
        flags = data.otherCharacter->typeWord;
    } else {
        return;
    }
    // Only Rens the listener names are passed over: a throw without a
    // weapon (0) still touches the level's ownerless bodies.
    PhysicsComp* model = GetOwner();
    const auto named = [other](uint32_t ren) { return ren != 0 && other == ren; };
    if (named(owner) || named(weapon) || named(projectile) || (model && named(model->renID)))
        return;
    if (flags & kClampingBodies) {
        if (model) {
            Vec4 direction, axis;
            float speed = 0.0f, spin = 0.0f;
            model->GetVelocityDirectionAndSpeed(direction, speed);
            model->SetVelocity(direction, std::min(speed, maxLinearSpeed));
            model->GetAngularVelocityAxisAndSpeed(axis, spin);
            model->SetAngularVelocityAll(axis, std::min(spin, maxAngularSpeed));
        }
        contact = 1;
    }
    if (flags & kCharacterBodies)
        bodyContact = 1;
}

// --- the grenade -------------------------------------------------------------------

void ProjectileComp::SetupGrenade(const Vec4& origin, const Vec4& direction, float speed, RenID owner)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(mAbility, &def);
    Ren* model = LiveRen(mModelRen);
    if (!def || !model)
        return;
    if (AttachmentComp* attachments = gpAttachmentManager ? gpAttachmentManager->GetOrCreateComp(mModelRen) : nullptr)
        attachments->AttachRen(mRenID);
    mStartPos = Point(origin);
    const bool turned = FlightBool(def, ProjectileAttrib::kGrenadeTurned);
    // Unturned, an AI's grenade leaves from the frame its weapon fires from.
    VintraMath::Mat44 frame = GrenadeFrame(direction, mStartPos, turned);
    if (VintraMath::Mat44 fire; !turned && AIFireMatrix(owner, fire))
        frame = fire;
    if (LocationComp* location = RenGetLocationComp(model)) {
        location->SetMatrix(frame);
        location->UpdatePrevPosition();
        if (LiveRen(owner))
            location->InheritSectors(owner);
    }
    PhysicsComp* physics = model->physics;
    if (!physics)
        return;
    physics->SetTransformFromLocation();   // the body starts where the model was placed
    physics->ModifyCollisionFlags(true, kGrenadeCollisionFlags);
    physics->ModifyCollisionFlags(false, kGrenadeRemovedFlags);
    if (owner)
        physics->AddIgnoredRen(owner, kIgnoreBoth);
    if (mWeapon)
        physics->AddIgnoredRen(mWeapon, kIgnoreBoth);
    physics->SetVelocity(Vec4(0, 0, 0, 0), 1.0f);
    physics->SetAngularVelocityAll(Vec4(0, 0, 0, 0), 1.0f);
    if (PhysicsComp* bound = mCollisionListener.GetOwner())
        bound->RemoveCollisionListener(&mCollisionListener);
    mCollisionListener.Clear();
    mCollisionListener.owner = owner;
    mCollisionListener.weapon = mWeapon;
    mCollisionListener.projectile = mRenID;
    mCollisionListener.maxLinearSpeed = FlightFloat(def, ProjectileAttrib::kGrenadeMaxLinearSpeed);
    mCollisionListener.maxAngularSpeed = FlightFloat(def, ProjectileAttrib::kGrenadeMaxAngularSpeed);
    physics->AddCollisionListener(&mCollisionListener);
    mArc = ProjectileArc();
    mArc.startTime = gEngineGameTime;
    mDirection = mVelocity = Vec4(0, 0, 0, 0);
    mSpeed = 0.0f;
    // A throw that names no way to go (no speed, or no distance) drops.
    const float length = std::sqrt(LengthSq(direction));
    Vec4 aim = Add(mStartPos, Vec4(0.0f, -1.0f, 0.0f, 0.0f));
    if (speed > 0.0f && length > kNormaliseEpsilon)
        aim = Add(mStartPos,
                  Scale(direction, std::min(length, FlightFloat(def, ProjectileAttrib::kGrenadeLongestThrow)) / length));
    const float spin = FlightFloat(def, ProjectileAttrib::kGrenadeSpin);
    mArc.Init(mStartPos, Point(aim), FlightFloat(def, ProjectileAttrib::kGrenadeLaunchSpeed), spin);
    if (spin > 0.0f) {
        physics->SetVelocity(mArc.launchVelocity, 1.0f);
        physics->SetAngularVelocityAll(mArc.angularVelocity, 1.0f);
    }
}

void ProjectileComp::MoveGrenade(float dt)
{
    Ren* model = LiveRen(mModelRen);
    PhysicsComp* physics = model ? model->physics : nullptr;
    if (!physics)
        return;
    if (mLifetime - mTimeLeft > kOwnerSafeTime) {
        if (mOwner)
            physics->RemoveIgnoredRen(mOwner, false);
        if (mWeapon)
            physics->RemoveIgnoredRen(mWeapon, false);
    }
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(mAbility, &def);
    if (mCollisionListener.contact || mCollisionListener.bodyContact ||
        FlightFloat(def, ProjectileAttrib::kGrenadeSpin) != 0.0f)
        return;
    Vec4 position, direction;
    mArc.Evaluate(gEngineGameTime - mArc.startTime + dt, position, direction);
    physics->MoveAllToKeyframe(GrenadeFrame(direction, position, FlightBool(def, ProjectileAttrib::kGrenadeTurned)), dt);
}

// --- the maelstrom ----------------------------------------------------------------

// It drifts, homing on a live target, and while its owner holds the pulse
// event it sets off its linked ability's pulse around itself at that
// ability's interval.
void ProjectileComp::MoveMaelstrom(float dt)
{
    if (LiveRen(mTarget))
        UpdateHoming();
    if (VurorPower::InSet(mOwner, kMaelstromPulseEvent)) {
        const Ability* def = nullptr;
        const AutoLockAbilityKeyDef lock(mAbility, &def);
        const AbilityAssetKey pulse = AbilityDefGetLinkedAbilityD(def);
        const Ability* pulseDef = nullptr;
        const AutoLockAbilityKeyDef pulseLock(pulse, &pulseDef);
        if (pulseDef) {
            mPulseTimer += dt;
            if (mPulseTimer > FlightFloat(pulseDef, ProjectileAttrib::kMaelstromPulseInterval)) {
                mPulseTimer = 0.0f;
                AbilityData data;
                data.position = Position();
                AbilityAreaPulse(mOwner, mRenID, pulse, data);
            }
        }
    }
    SetPosition(Add(Position(), Scale(mVelocity, dt)));
}

// --- beams, leaches and the lurker -------------------------------------------------

void ProjectileComp::SetupBeam(const Vec4& origin, const Vec4& direction, float speed, RenID owner)
{
    Vec4 from = origin, along = direction;
    VintraMath::Mat44 fire;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(mAbility, &def);
    if (AIFireMatrix(owner, fire) && FlightBool(def, ProjectileAttrib::kBeamKeepsFireMatrix)) {
        from = Vec4(fire.m[3][0], fire.m[3][1], fire.m[3][2], 1.0f);
        along = Vec4(fire.m[2][0], fire.m[2][1], fire.m[2][2], 0.0f);
    }
    Place(from, along, speed, owner);
}

// The beam stays on its AI's weapon: the weapon's own frame, or from the
// weapon's fire point toward the AI's aim point.
void ProjectileComp::MoveBeam()
{
    VintraMath::Mat44 fire;
    Ren* own = LiveRen(mRenID);
    if (own == nullptr || !AIFireMatrix(mOwner, fire))
        return;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(mAbility, &def);
    Vec4 aim;
    const AIComp* ai = gpAIManager->GetAIComp(mOwner);
    if (!FlightBool(def, ProjectileAttrib::kBeamKeepsFireMatrix) && ai->GetAimTarget(aim)) {
        const Vec4 point(fire.m[3][0], fire.m[3][1], fire.m[3][2], 1.0f);
        const Vec4 toward(aim.x - point.x, aim.y - point.y, aim.z - point.z, 0.0f);
        if (LengthSq(toward) > kNormaliseEpsilon) {
            VintraMath::Mat44FromDirection(&fire, &toward);
            fire.m[3][0] = point.x, fire.m[3][1] = point.y, fire.m[3][2] = point.z, fire.m[3][3] = 1.0f;
        }
    }
    RenRecordSetMatrix(own, fire);
}

// A lurker waits where its AI's target stood when the target's current
// state timer started; without an AI, a target or the target's character
// it stays where it was launched.
void ProjectileComp::SetupLurker(const Vec4& origin, const Vec4& direction, float speed, RenID owner)
{
    const AIComp* ai = gpAIManager && owner ? gpAIManager->GetAIComp(owner) : nullptr;
    const RenID target = ai && LiveRen(ai->target) ? ai->target : 0;
    const CharacterComp* character = target && gpCharacterManager ? gpCharacterManager->GetCharacterComp(target) : nullptr;
    if (character == nullptr) {
        Place(origin, direction, speed, owner);
        return;
    }
    Place(Point(character->stateTimer.position), Vec4(1.0f, 0.0f, 0.0f, 0.0f), 0.0f, owner);
}

// --- the drop ---------------------------------------------------------------------

void ProjectileComp::MoveDrop(float dt)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(mAbility, &def);
    const Vec4 here = Position();
    if (const Vec4* target = mTarget && RenIsValid(mTarget) ? RenGetPosition(mTarget) : nullptr) {
        const float dy = target->y - here.y;
        if (std::fabs(dy) > FlightFloat(def, ProjectileAttrib::kDropClimbLimit))
            mVelocity.y = std::min(mVelocity.y, 0.0f);
        const float h = std::hypot(target->x - here.x, target->z - here.z);
        if (h < FlightFloat(def, ProjectileAttrib::kDropTurnDownDistance)) {
            SetDirection(Add(mDirection, Vec4(0.0f, -1.0f, 0.0f, 0.0f)));
            SetLifetime(kDivedLifetime);
        }
        if (mTimeLeft > kNormaliseEpsilon)
            mVelocity = Scale(NormalisedOr(mVelocity, mDirection), std::max(h / mTimeLeft, mSpeed));
        if (FlightFloat(def, ProjectileAttrib::kDropHomingDistance) > h)
            UpdateHoming();
    } else {
        if (mTimeLeft <= std::max(mLifetime - FlightFloat(def, ProjectileAttrib::kDropTurnDownTime), 0.0f)) {
            mDirection = NormalisedOr(Add(mDirection, Vec4(0.0f, -1.0f, 0.0f, 0.0f)), Vec4(0.0f, -1.0f, 0.0f, 0.0f));
            SetLifetime(kDivedLifetime);
        }
        mVelocity = Scale(mDirection, mSpeed);
    }
    SetPosition(Add(Position(), Scale(mVelocity, dt)));
}

} // namespace Morvek
