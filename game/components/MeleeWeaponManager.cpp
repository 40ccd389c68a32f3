/*
 * Runs melee blades: whether a blade is lit, its effects, light, sounds and trails, and whom it
 * hits. Setters change flags, and UpdateBladeState resolves those flags into one lit state through
 * Ignite and Extinguish. In frames with a non-zero time ReactAll calls React on the components,
 * which sweeps a box per open contact window and passes what it meets to OnBladeHit, where an
 * ability may be executed on the target. The manager owns the components, finds them by weapon Ren
 * and fills the service hooks that reach them. Lights are refreshed separately, from the first
 * SubmitAll pass.
 */
#include "game/components/MeleeWeaponManager.h"

#include "game/components/AudioManager.h"

#include "engine/entity/RenPresence.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/Vec3Ops.h"
#include "game/locomotion/MoveSetStateMachine.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/schemas/CampaignSchema.h"
#include "game/schemas/GlaiveDefSchema.h"

#include "animation/core/Controller.h"
#include "animation/core/Skeleton.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/AttacheeManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "game/components/RangedWeaponManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "engine/entity/CompsInRadius.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenFind.h"
#include "game/components/CampaignState.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameManager.h"
#include "engine/base/EngineAccess.h"
#include "engine/entity/LightManager.h"
#include "game/powers/AbilityRef.h"
#include "fx/effects/EffectSystems.h"
#include "fx/effects/TrailEffect.h"
#include "fx/effects/VfxManager.h"
#include "physics/MorvekPhysicsCastInput.h"
#include "physics/MorvekPhysicsCharacter.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "JovTech/System/Tonvel/CueHookManager.h"

#include "game/behaviours/BehaviorSklMgr.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/math/TQPair.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

namespace Morvek {

MeleeWeaponManager* gpMeleeWeaponManager = nullptr;

namespace {

using VintraMath::Mat44;
using VintraMath::Vec4;

// Compared with a squared length, so it stands for a distance of about 0.00035.
constexpr float kTinySquare = 1.1920929e-07f;        // 2^-23
constexpr uint32_t kBoxQueryFlags = 0x4020B6;
// Either flag alone is enough, because OnBladeHit tests this mask for any set bit.
constexpr uint32_t kUntouchableHealth = kMeterLockDecrease | kMeterInvulnerable;
constexpr uint32_t kWeaponCuePriority = 0;
constexpr uint32_t kLoopCueValue = 1800;
constexpr int kMaxTrailPoints = 247;
constexpr int kMaxTrailSeconds = 62;
constexpr int kContactWindows[MeleeWeaponComp::kTraceCount] = {kIn_MeleeContactWindowA, kIn_MeleeContactWindowB,
                                                                 kIn_MeleeContactWindowC};

// Takes one axis or the translation of a matrix with w forced to 0, so that the results work as
// plain three-part vectors.
Vec4 Row(const Mat44& m, int r) { return Vec4(m.m[r][0], m.m[r][1], m.m[r][2], 0.0f); }

bool RenInWorld(RenID ren)
{
    const Ren* record = RenGetRecord(ren);
    return record && (record->flags & kRenFlagInWorld) != 0;
}

// A Ren without a record counts as not suspended, so a false here does not prove that the Ren
// exists. React therefore asks RenInWorld as well.
bool RenSuspended(RenID ren)
{
    const Ren* record = RenGetRecord(ren);
    return record && (record->flags & kRenFlagSuspended) != 0;
}

// Locked until ReleaseCinematicLook unlocks it; null (and nothing locked) when absent.
const EmberbrandDef* LockLook(uint32_t key)
{
    AssetCatalogItem* item = key != 0 ? AssetCatalog::FindAsset(key, ASSET_TYPE_GLAIVEDEF, false) : nullptr;
    void* data = item ? AssetCatalog::LockAsset(item) : nullptr;
    if (!data)
        return nullptr;
    // The asset's data starts with a pointer to the definition, so the pointer is copied out
    // rather than the data being cast. If it is null the lock is given back at once, which lets
    // callers treat null as nothing to release.
    const EmberbrandDef* look = nullptr;
    std::memcpy(&look, data, sizeof look);
    if (!look)
        AssetCatalog::UnlockAsset(item);
    return look;
}

} // namespace

// Component: lifetime and hit list.

MeleeWeaponComp::~MeleeWeaponComp() { DestroyLight(); }

// Prepares a new component for its weapon. The weapon ID has to be stored before anything else is
// looked up, since the volumes, the trail search and GetLookDef all go through it. The light
// handle is simply zeroed, not destroyed, so the component must not own a light at this point.
void MeleeWeaponComp::Init(RenID weaponRen, bool fullEffectsFlag)
{
    damageAbility = AbilityAssetKey{};
    weapon = weaponRen;
    fullEffects = fullEffectsFlag;
    wielder = 0;
    loopCue = 0;
    humVolume = RenAttribGetFloat(weapon, NameCrc("MeleeHumVolume"));
    igniteVolume = RenAttribGetFloat(weapon, NameCrc("MeleeIgniteVolume"));
    extinguishVolume = RenAttribGetFloat(weapon, NameCrc("MeleeExtinguishVolume"));
    ReleaseCinematicLook();
    FreeOverrideLook();
    light = 0;
    static const char* const kBases[kTraceCount] = {"collision[0]", "collision[1]", "collision[2]"};
    static const char* const kExtents[kTraceCount] = {"collisionExtent[0]", "collisionExtent[1]",
                                                      "collisionExtent[2]"};
    for (int i = 0; i < kTraceCount; ++i) {
        traces[i].baseBone = NameCrc(kBases[i]);
        traces[i].extentBone = NameCrc(kExtents[i]);
    }
    trail = nullptr;
    // The first trail head that belongs to the weapon becomes its colour trail, the one that
    // follows the current look. Trails that StartTrail adds later are found by their list key and
    // do not replace it.
    for (TrailEffect* head : TrailEffectManager::Instance().Heads())
        if (head && head->owner == weapon) {
            trail = head;
            break;
        }
    if (trail)
        RebuildTrails(GetLookDef());
    Reset();
}

// Returns flags, hit list, throw state and traces to their starting values. It plays no effects or
// sounds and leaves the looks, the light and the trail alone, so clearing lit here does not put
// out effects that are already running.
void MeleeWeaponComp::Reset()
{
    forcedOn = loopBlocked = loopPlaying = required = notAllowed = requiredLocked = false;
    hidden = suppressed = suppressedPending = outOfControl = cinematic = cinematicExtended = false;
    lit = false;
    pointTest = false;
    damageAbility = AbilityAssetKey{};
    hitCount = 0;
    std::fill(std::begin(hitList), std::end(hitList), RenID(0));
    thrown = thrownCuePlaying = false;
    thrownCue = 0;
    throwSweep = ThrowSweep();
    for (BladeTrace& t : traces) {
        t.pose = Mat44();
        t.previousPose = Mat44();
        t.extents = t.previousExtents = Vec4(0, 0, 0, 0);
        t.wasActive = false;
    }
}

// Does not look for duplicates, so callers check IsInHitList first, as OnBladeHit does. A full
// list refuses the Ren and leaves the list unchanged.
bool MeleeWeaponComp::AddToHitList(RenID ren)
{
    if (hitCount >= kMaxHits)
        return false;
    hitList[hitCount++] = ren;
    return true;
}

bool MeleeWeaponComp::IsInHitList(RenID ren) const { return std::find(hitList, hitList + hitCount, ren) != hitList + hitCount; }

// Counts the hit Rens that have a character component at the moment of the call, so a target that
// has lost its component since the hit drops out of the count.
int MeleeWeaponComp::CountHitCharacters() const
{
    return int(std::count_if(hitList, hitList + hitCount,
                             [](RenID ren) { return ren != 0 && FindCharacterComp(ren) != nullptr; }));
}

void MeleeWeaponComp::GetThrownBladeExtents(Vec4& out) { out = Vec4(0.125f, 0.5f, 0.125f, 0.0f); }

bool MeleeWeaponComp::IsHeld() const
{
    const AttacheeComp* attachee = gpAttacheeManager ? gpAttacheeManager->FindComp(weapon) : nullptr;
    return attachee && attachee->HasParent();
}

// Component: the blade traces.

bool MeleeWeaponComp::IsTraceActive(int i) const
{
    const EventComp* events = EventsOf(wielder);
    return events && i >= 0 && i < kTraceCount && events->WindowCount(kContactWindows[i]) > 0;
}

// Moves the current pose into the previous one, then rebuilds the current pose from the wielder's
// skeleton. It runs once per frame for a trace whose window is open, as a second call in the same
// frame would shrink the sweep to the gap between two equal poses.
void MeleeWeaponComp::UpdateTracePose(BladeTrace& trace)
{
    trace.previousPose = trace.pose;
    // The old pose is shifted by 0.1 along world Y, so a blade that has not moved still sweeps a
    // short distance. In the first frame of a window RestartTraceSweep overwrites this shift.
    trace.previousPose.m[3][1] += 0.1f;
    trace.previousExtents = Vec4(trace.extents.x, trace.extents.y, trace.extents.z, 0.0f);
    // These defaults stay in place when the wielder has no usable animation pose, so stale values
    // from the last frame are not taken for a fresh pose.
    trace.pose = Mat44();
    trace.extents = Vec4(1, 1, 1, 0);

    const AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(wielder) : nullptr;
    if (!animation || !animation->choreManager)
        return;
    Animation::Controller& controller = animation->choreManager->GetController();
    const Animation::Skeleton* skeleton = controller.GetSkeleton();
    const VintraMath::TQPair* local = controller.GetLocal();
    const VintraMath::TQPair* model = controller.GetModel();
    const int boneCount = controller.GetBoneCount();
    if (!skeleton || !local || !model || boneCount <= 0)
        return;
    // A skeleton may name more bones than the controller's pose holds. An index beyond the pose
    // falls back to bone 0 instead of reading past the arrays.
    const auto clamp = [boneCount](int bone) { return bone < boneCount ? bone : 0; };

    // Index 0 is the root, never a blade bone: it counts as missing.
    const int extentBone = skeleton->FindBoneIndex(trace.extentBone);
    if (extentBone > 0) {
        // The extent bone's local offset is the blade's full size, and the box needs half of it.
        // An offset of (0, 0.9, 0) gives half sizes (0.01, 0.45, 0.01), where the floor of 0.01
        // keeps the box from becoming flat.
        const Vec4& t = local[clamp(extentBone)].t;
        trace.extents = Vec4(std::max(0.01f, std::fabs(t.x) * 0.5f), std::max(0.01f, std::fabs(t.y) * 0.5f),
                             std::max(0.01f, std::fabs(t.z) * 0.5f), 0.0f);
    }
    const int baseBone = skeleton->FindBoneIndex(trace.baseBone);
    if (baseBone <= 0)
        return;
    const VintraMath::TQPair& base = model[clamp(baseBone)];
    const Ren* record = RenGetRecord(wielder);
    // Without a location the wielder counts as standing at the origin, so the pose stays in model
    // space.
    const Mat44 world = record && record->location ? record->location->matrix : Mat44();
    Mat44 rotation;
    VintraMath::QuatToMat44(&rotation.m[0][0], &base.q.x);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            trace.pose.m[r][c] = rotation.m[r][0] * world.m[0][c] + rotation.m[r][1] * world.m[1][c] +
                                 rotation.m[r][2] * world.m[2][c];
    // Carries the base bone into world space, then moves the centre up the blade's own Y axis by
    // the half length. The box thus starts at the base bone: with a half length of 0.45 it spans 0
    // to 0.9 along the blade. The rotation rows must already be filled in, as the last term reads
    // row 1.
    for (int c = 0; c < 3; ++c)
        trace.pose.m[3][c] = base.t.x * world.m[0][c] + base.t.y * world.m[1][c] + base.t.z * world.m[2][c] +
                             world.m[3][c] + trace.extents.y * trace.pose.m[1][c];
}

// Makes both ends of the sweep equal, so that the blade's movement before the window opened cannot
// hit anything. React calls it after UpdateTracePose, which has just set the pose it copies.
void MeleeWeaponComp::RestartTraceSweep(BladeTrace& trace)
{
    trace.previousPose = trace.pose;
    trace.previousExtents = trace.extents;
}

// Finds what the blade met this frame, either by a box swept between the two poses or, with
// pointTest, by testing character positions against the current box. The result tells whether
// anything was found, not whether OnBladeHit accepted it.
bool MeleeWeaponComp::DetectHits(BladeTrace& trace)
{
    GameDamage hits[kMaxHitLocations];
    int found = 0;
    if (!pointTest) {
        if (!gpGameManager)
            return false;
        MorvekPhysics::CastInput input;
        input.range = 100.0f;
        // No start hits: the first frame of a window sweeps no distance and meets nothing.
        input.flags = (input.flags & ~(MorvekPhysics::CastFlags::kCastWordOnly | MorvekPhysics::CastFlags::kStartHits)) |
                      MorvekPhysics::CastFlags::kWorldHitOnly;
        MorvekPhysics::CastInput::IgnoreRen(weapon, input, false);
        MorvekPhysics::CastInput::IgnoreRen(wielder, input, false);
        // Rens already hit are left out of the query, so they do not take up places among the
        // limited number of hit locations.
        for (uint32_t i = 0; i < hitCount; ++i)
            MorvekPhysics::CastInput::IgnoreRen(hitList[i], input, false);
        input.referenceBody = ReferenceBodyOf(trace);
        found = gpGameManager->GetListOfRensIntersectingBox(input, trace.previousPose, trace.previousExtents, trace.pose,
                                                            nullptr, hits, kMaxHitLocations, kBoxQueryFlags, false);
    } else if (gpCharacterManager) {
        CompsInRadius<CharacterComp> characters;
        const Vec4 centre = Row(trace.pose, 3);
        const int count = gpCharacterManager->GetCharactersInRadius(centre, 1.0e18f, characters, kCompsInRadiusMax);
        for (int i = 0; i < count && found < kMaxHitLocations; ++i) {
            const RenID ren = characters.comps[i]->owner;
            if (ren == wielder || !RenInWorld(ren) || IsInHitList(ren))
                continue;
            const Vec4 position = RenGetPositionOrOrigin(ren);
            const Vec4 d(position.x - centre.x, position.y - centre.y, position.z - centre.z, 0.0f);
            // Projecting the offset on the pose's three axes turns it into blade coordinates,
            // where the test against the half sizes is a simple comparison per axis. Only the
            // character's position counts here, not the size of its body.
            const float lx = Dot3(d, Row(trace.pose, 0));
            const float ly = Dot3(d, Row(trace.pose, 1));
            const float lz = Dot3(d, Row(trace.pose, 2));
            if (std::fabs(lx) > trace.extents.x || std::fabs(ly) > trace.extents.y || std::fabs(lz) > trace.extents.z)
                continue;
            // A character right at the box's centre gives no direction to normalise, so a fixed X
            // axis stands in for it.
            const Vec4 direction = Dot3(d, d) < kTinySquare ? Vec4(1, 0, 0, 0) : Normalised(d);
            hits[found++].InitHitInfo(position, direction, ren, Vec4(-direction.x, -direction.y, -direction.z, 0.0f),
                                      nullptr);
        }
    }
    // One target can appear in several hit locations. The first accepted one puts it on the hit
    // list, and the list check in OnBladeHit turns the others away.
    for (int i = 0; i < found; ++i)
        OnBladeHit(hits[i], wielder);
    return found > 0;
}

// Gives the sweep a reference body only when the blade's centre lies inside the wielder's
// character bounds at both ends of the movement. If either end is outside, or the wielder has no
// character body in the world, the result is null.
MorvekPhysicsPhantomObject* MeleeWeaponComp::ReferenceBodyOf(const BladeTrace& trace) const
{
    const PhysicsComp* physics = gpPhysicsManager && RenGetRecord(wielder) ? gpPhysicsManager->FindPhysicsComp(wielder)
                                                                         : nullptr;
    Vec4 lo, hi;
    if (!physics || !RenInWorld(wielder) || !physics->character || !physics->character->GetWorldAabb(lo, hi))
        return nullptr;
    // Strictly inside on every axis: a centre on the box's face is outside.
    const auto inside = [&](const Mat44& pose) {
        for (int c = 0; c < 3; ++c)
            if (!(pose.m[3][c] > (&lo.x)[c] && pose.m[3][c] < (&hi.x)[c]))
                return false;
        return true;
    };
    return inside(trace.previousPose) && inside(trace.pose) ? physics->character : nullptr;
}

uint32_t HitBodyPart(RenID target, const GameDamage& hit)
{
    if (!hit.HasHitInfo() || !hit.hit.physicsEntity)
        return 0;
    const auto* body = static_cast<const MorvekPhysicsEntity_Base*>(hit.hit.physicsEntity);
    // A body the behaviour kit drives is one of its parts; otherwise a hit
    // body that follows a bone answers for that bone.
    const AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(target) : nullptr;
    if (animation && animation->behaviorCharacter && animation->IsBehaviorActiveAndDriving())
        return animation->behaviorCharacter->GetBoneCrcForEntity(body);
    const Ren* ren = RenGetRecord(target);
    return ren && ren->physics ? ren->physics->GetBodyIdForEntity(body) : 0;
}

// Decides whether a found Ren counts as hit and which ability answers it. The hit is booked on the
// wielder's active weapon. True means that the target passed the tests, even when no ability was
// left to execute.
bool MeleeWeaponComp::OnBladeHit(const GameDamage& hitLocation, RenID wielderRen)
{
    const RenID hitRen = hitLocation.HasHitInfo() ? hitLocation.hit.entity : 0;
    GameComp* game = gpGameManager && hitRen ? gpGameManager->FindGameComp(hitRen) : nullptr;
    if (!game)
        return false;
    // The hit entity is replaced by the owner of its game component, and the checks and the hit
    // list below work with that owner.
    const RenID target = game->Owner();
    MeleeWeaponComp* active = gpMeleeWeaponManager ? gpMeleeWeaponManager->GetActiveMeleeWeapon(wielderRen) : nullptr;
    if (!active || target == wielderRen || active->IsInHitList(target))
        return false;
    const CharacterComp* mine = FindCharacterComp(wielderRen);
    const CharacterComp* theirs = FindCharacterComp(target);
    // Two characters on different non-zero sides cannot hit each other. A side of 0 on either of
    // them lets the hit through, so sides 1 and 2 are kept apart while 0 and 2 are not.
    if (mine && theirs && mine->zoneSide != 0 && theirs->zoneSide != 0 && mine->zoneSide != theirs->zoneSide)
        return false;
    // A Ren that no longer fits the list could not be told apart from one
    // never hit, and would be hit again every frame of the window.
    if (!active->AddToHitList(target))
        return false;
    // The target is on the hit list by now, so one whose health is locked when the blade arrives
    // uses up its hit. It is not struck later in the same window unless the list is cleared.
    if ((game->health.flags & kUntouchableHealth) != 0)
        return false;
    // A target proof against melee makes the wielder's events record a blocked blow. Being on the
    // hit list already, the target triggers this once and not every frame that the blade stays in
    // it.
    if (RenAttribGetBoolean(target, NameCrc("MeleeProof"))) {
        GameDamage rebuff;
        rebuff.typeWord |= kDamageBlocked;
        if (EventComp* events = EventsOf(wielderRen))
            events->FlagMeleeCountered(rebuff);
        return false;
    }

    const QuorvaneServices& services = GetQuorvaneServices();
    AbilityAssetKey ability;
    // An AI uses the ability linked to the weapon's damage ability, or the damage ability itself
    // when there is no link, and the social filter can still empty that choice. For other wielders
    // the current ability of the main move set layer is taken.
    if (IsAIRen(wielderRen)) {
        const Ability* def = nullptr;
        // The definition is read only within this block, while the pin is in scope.
        AutoLockAbilityKeyDef pin(active->damageAbility, &def);
        if (!def)
            return false;
        ability = AbilityDefGetLinkedAbilityA(def);
        if (ability.IsEmpty())
            ability = active->damageAbility;
        if (services.abilityPassesSocialFilter && !services.abilityPassesSocialFilter(ability, target, wielderRen))
            ability = AbilityAssetKey{};
    } else if (const EventComp* events = EventsOf(wielderRen)) {
        if (const MoveSetStateMachine* main = events->Layer(0))
            ability = main->GetCurrentAbility();
    }
    // Without an ability the hit still stands: the target remains on the list and the caller is
    // told true.
    if (ability.IsEmpty())
        return true;

    const Vec4 from = RenGetPositionOrOrigin(wielderRen);
    const Vec4 to = RenGetPositionOrOrigin(target);
    // The blow is directed from wielder to target, not along the blade's own movement, while the
    // position comes from the hit itself.
    const Vec4 direction = Normalised(Vec4(to.x - from.x, to.y - from.y, to.z - from.z, 0.0f));
    const GameDamage& incoming = hitLocation.GetHitInfoOrDefault();
    AbilityData data;
    data.target = target;
    data.hitLocation.position = incoming.hit.position;
    data.hitLocation.direction = direction;
    data.hitLocation.entity = target;
    data.hitLocation.part = HitBodyPart(target, incoming);
    data.hitLocation.set = true;
    data.position = incoming.hit.position;
    data.direction = direction;
    if (services.executeAbility)
        services.executeAbility(wielderRen, ability, data, false, false);
    return true;
}

// The weapon's work for one frame. A postponed suppression is settled first, ahead of the checks
// on wielder and weapon, so it takes effect even while the wielder is suspended or out of the
// world.
void MeleeWeaponComp::React()
{
    if (suppressedPending) {
        suppressedPending = false;
        UpdateBladeState(false);
    }
    if (RenSuspended(wielder) || !RenInWorld(wielder) || !RenInWorld(weapon))
        return;
    for (int i = 0; i < kTraceCount; ++i) {
        BladeTrace& trace = traces[i];
        if (!IsTraceActive(i)) {
            trace.wasActive = false;
            continue;
        }
        UpdateTracePose(trace);
        // A newly opened window clears the hit list, so a target can be struck once per window.
        // The three traces share that list: if window B opens while A is still running, a target
        // that A has already struck can be struck again.
        if (!trace.wasActive) {
            trace.wasActive = true;
            ClearHitList();
            RestartTraceSweep(trace);
        }
        DetectHits(trace);
    }
}

// Component: the blade's state.

void MeleeWeaponComp::UpdateBladeState(bool instant)
{
    // With no rule below applying, the blade stays as it is. The order of the branches is the
    // ranking: cinematic, hidden, forced on, then not allowed, suppressed or out of control, and
    // last required. A required blade that is also suppressed therefore goes out, while a forced
    // one stays lit.
    bool want = lit;
    if (cinematic) {
        want = cinematicExtended;
        // A forced blade does not come back by itself after the cinematic, since the flag is
        // dropped here.
        forcedOn = false;
    } else if (hidden) {
        want = false;
    } else {
        // The out of control flag keeps its last value when the wielder has no event component or
        // main layer to read it from.
        if (const EventComp* events = EventsOf(wielder))
            if (const MoveSetStateMachine* main = events->Layer(0))
                outOfControl = TestSignal(main->outSignals, kOut_OutOfControl);
        if (forcedOn)
            want = true;
        else if (notAllowed || suppressed || outOfControl)
            want = false;
        else if (required)
            want = true;
    }
    if (want != lit) {
        if (want)
            Ignite(true, instant);
        else
            Extinguish(true, instant);
    }

    if (cinematic) {
        if (loopPlaying)
            StopCue(kLoopCue);
        return;
    }
    if (lit && forcedOn && !loopBlocked) {
        if (!loopPlaying) {
            PlayCue(kLoopCue, loopCue, 0.0f);
            // Set whether or not the cue could start, so a missing cue is not tried again at every
            // update.
            loopPlaying = true;
        }
        if (hidden)
            StopCue(kLoopCue);
    } else if (loopPlaying) {
        StopCue(kLoopCue);
    }
}

// Landing or being caught also discards the sweep data, so the next throw starts with fresh
// values.
void MeleeWeaponComp::SetThrown(bool on)
{
    thrown = on;
    if (!on)
        throwSweep = ThrowSweep();
    Refresh(false);
}

// Settles the blade first, because the flight cue depends on lit. Without an audio manager the
// playing flag keeps its old value, so a later call still sees the difference and can act on it.
void MeleeWeaponComp::Refresh(bool instant)
{
    UpdateBladeState(instant);
    const bool want = thrown && lit && thrownCue != 0;
    if (want == thrownCuePlaying || !gpAudioManager)
        return;
    if (want)
        gpAudioManager->PlayCueOnRen(thrownCue, weapon, 0.0f, 1800);
    else
        gpAudioManager->StopCueOnRen(thrownCue, weapon);
    thrownCuePlaying = want;
}

// Does nothing for a blade that is lit or hidden. The instant form starts the same effects but no
// sounds. Lit is set even when the weapon has no look or effects component, because it records the
// blade's state and not what can be seen.
void MeleeWeaponComp::Ignite(bool sounds, bool instant)
{
    if (lit || hidden)
        return;
    const EmberbrandDef* look = GetLookDef();
    if (instant) {
        if (VfxComp* effects = look ? FindVfxComp(weapon) : nullptr) {
            effects->StartHook(look->mFXOn);
            effects->StartHook(look->mFXAncillary);
        }
    } else {
        SetLookEffects(weapon, look, LookMode::kLit);
        if (sounds && fullEffects && !AudioQuiet()) {
            PlayCue(kIgniteCue, RenAttribGetAsset(weapon, NameCrc("MeleeIgniteCue")), igniteVolume);
            PlayCue(kHumCue, RenAttribGetAsset(weapon, NameCrc("MeleeHumCue")), humVolume);
        }
    }
    lit = true;
}

// The slow form starts the extinguish effect and may play its cue, while the instant form kills
// the effects outright, any extinguish effect included. The instant form fades the hum without
// consulting the sounds argument.
void MeleeWeaponComp::Extinguish(bool sounds, bool instant)
{
    if (!lit)
        return;
    const EmberbrandDef* look = GetLookDef();
    if (!instant) {
        SetLookEffects(weapon, look, LookMode::kExtinguished);
        if (sounds && fullEffects && !AudioQuiet()) {
            PlayCue(kExtinguishCue, RenAttribGetAsset(weapon, NameCrc("MeleeExtinguishCue")), extinguishVolume);
            FadeOutCue(kHumCue);
        }
    } else if (look) {
        if (VfxComp* effects = FindVfxComp(weapon)) {
            effects->KillHook(look->mFXOn);
            effects->KillHook(look->mFXOff);
            effects->KillHook(look->mFXAncillary);
        }
        if (fullEffects && !AudioQuiet())
            FadeOutCue(kHumCue);
    }
    lit = false;
}

void MeleeWeaponComp::SetForcedOn(bool on)
{
    forcedOn = on;
    UpdateBladeState(false);
}

void MeleeWeaponComp::SetLoopCueBlocked(bool on)
{
    loopBlocked = on;
    UpdateBladeState(false);
}

void MeleeWeaponComp::SetNotAllowed(bool on)
{
    notAllowed = on;
    UpdateBladeState(false);
}

// Works as a lock over SetRequired: while it is on, requests to require the blade are refused.
// Required is cleared on unlocking too, so the blade must be required anew afterwards.
void MeleeWeaponComp::SetNotAllowedLocked(bool on)
{
    notAllowed = on;
    requiredLocked = on;
    required = false;
    UpdateBladeState(false);
}

void MeleeWeaponComp::SetRequired(bool on)
{
    // Only switching on is refused by the lock; withdrawing the requirement works at any time.
    if (on && requiredLocked)
        return;
    required = on;
    UpdateBladeState(false);
}

void MeleeWeaponComp::ExtendBlade()
{
    cinematicExtended = true;
    UpdateBladeState(false);
}

void MeleeWeaponComp::RetractBlade()
{
    cinematicExtended = false;
    UpdateBladeState(false);
}

// Just records the wish, and the next React applies it. Several changes before that React come
// down to the last one.
void MeleeWeaponComp::SetSuppressed(bool on)
{
    suppressed = on;
    suppressedPending = true;
}

void MeleeWeaponComp::Hide()
{
    if (hidden)
        return;
    hidden = true;
    UpdateBladeState(true);
}

void MeleeWeaponComp::Unhide()
{
    if (!hidden)
        return;
    hidden = false;
    UpdateBladeState(true);
}

// Takes the effects away and marks the blade unlit without going through the flags. A blade still
// required or forced on is lit again by the next UpdateBladeState.
void MeleeWeaponComp::RemoveLook()
{
    SetLookEffects(weapon, GetLookDef(), LookMode::kCleared);
    lit = false;
}

// Serves weapons without full effects, for which Ignite plays no cues, and so leaves alone those
// that have them.
void MeleeWeaponComp::StartHumLoops()
{
    if (fullEffects || AudioQuiet())
        return;
    PlayCue(kHumCue, RenAttribGetAsset(weapon, NameCrc("MeleeHumCue")), humVolume);
    PlayCue(kIgniteCue, RenAttribGetAsset(weapon, NameCrc("MeleeIgniteCue")), igniteVolume);
}

// Picks the look by rank: the cinematic one during a cinematic, then the equipped gem's copy, then
// the one named by the weapon's attribute. It returns null when none of them exists, and callers
// have to allow for that.
const EmberbrandDef* MeleeWeaponComp::GetLookDef() const
{
    if (cinematic && cinematicLook)
        return cinematicLook;
    if (overrideLook)
        return overrideLook;
    // The weapon's own look stays loaded with the level that named it.
    const uint32_t key = RenAttribGetAsset(weapon, NameCrc("MeleeLookDef"));
    const EmberbrandDef* look = nullptr;
    if (key != 0) {
        AutoLockDefAsset pin(key, ASSET_TYPE_GLAIVEDEF, &look, kAutoLockNone);
    }
    return look;
}

void MeleeWeaponComp::SetLookEffects(RenID weaponRen, const EmberbrandDef* look, LookMode mode)
{
    VfxComp* effects = look ? FindVfxComp(weaponRen) : nullptr;
    if (!effects)
        return;
    switch (mode) {
    case LookMode::kLit:
        effects->StartHook(look->mFXOn);
        effects->StartHook(look->mFXAncillary);
        break;
    case LookMode::kExtinguished:
        effects->KillHook(look->mFXOn);
        effects->StartHook(look->mFXOff);
        effects->StopHook(look->mFXAncillary);
        break;
    case LookMode::kCleared:
        effects->KillHook(look->mFXOn);
        effects->KillHook(look->mFXOff);
        effects->KillHook(look->mFXAncillary);
        break;
    }
}

// Component: the blade's light.

namespace {

int gNextGlaiveLightSerial = 1;   // one serial per blade light made

VintraMath::Vec4 LightColour(const DefSchemaVector& c) { return VintraMath::Vec4(c.x, c.y, c.z, c.w); }

} // namespace

// Makes the blade's light with the look's enabled values and attaches it to the weapon. It returns
// 0 when the weapon has no attachment component, the wielder is not valid or the light cannot be
// made, and UpdateLight tries again at its next call.
RenID MeleeWeaponComp::CreateLight(const EmberbrandDef& look)
{
    AttachmentComp* attachments = gpAttachmentManager ? gpAttachmentManager->FindComp(weapon) : nullptr;
    if (!attachments || !RenIsValid(wielder) || !Engine().Exists())
        return 0;
    LightDesc desc;
    desc.InitAt(RenGetPositionOrOrigin(weapon));
    desc.name = "[GlaiveLight]";
    desc.owner = "[MeleeWeaponComp]";
    desc.identifier = gNextGlaiveLightSerial++;
    desc.colour = LightColour(look.mLightEnabledColor);
    desc.innerRadius = look.mLightEnabledInnerRadius;
    desc.outerRadius = look.mLightEnabledOuterRadius;
    desc.mode = 2;
    LightComp* comp = Engine().CreateLight(desc, true);
    if (!comp)
        return 0;
    if (comp->light && (comp->light->flags & kLightCastsShadows) == 0) {
        comp->light->flags |= kLightCastsShadows;
        comp->light->MarkChanged();
    }
    const RenID lightRen = comp->renID;

    // The light sits on the attached Ren the look names, else on the weapon's second locator.
    static const uint32_t lightPosition = NameCrc("lightPosition");
    static const uint32_t locator2 = NameCrc("locator2");
    const char* locator = look.mLightLocatorName;
    const RenID placer = locator && locator[0] ? attachments->FindAttachedRenByName(NameCrc(locator)) : 0;
    const AttachPoint* placerPoint = placer ? attachments->FindAttachPointOfRen(placer) : nullptr;
    if (placerPoint) {
        // The world matrix is worked out before the new point is created, because placerPoint may
        // no longer be valid after that.
        const VintraMath::Mat44 place = placerPoint->ComputeWorldMatrix(weapon);
        // The new point may move the points in memory: find it again after attaching.
        if (AttachPoint* point = attachments->CreateAttachPoint(lightPosition, 0, nullptr, false);
            point && attachments->AttachToPoint(point, lightRen))
            if (AttachPoint* held = attachments->FindAttachPoint(lightPosition))
                held->CopyMatrix(place);
    } else {
        attachments->AttachToPointByName(locator2, lightRen);
    }
    return lightRen;
}

void MeleeWeaponComp::UpdateLight(bool on)
{
    const EmberbrandDef* look = GetLookDef();
    if (!look)
        return;
    // A light whose Ren has disappeared is made again here, which is why the stored ID is checked
    // on each call and not just compared with 0.
    if (light == 0 || !RenIsValid(light))
        light = CreateLight(*look);
    LightComp* comp = light && gpLightManager ? gpLightManager->FindComp(light) : nullptr;
    if (!comp || !comp->light)
        return;
    Light& l = *comp->light;
    // An unlit blade keeps its light and takes on the disabled colour and radii, so switching the
    // blade does not create or destroy a light.
    l.data.colour = LightColour(on ? look->mLightEnabledColor : look->mLightDisabledColor);
    l.UpdateColor();
    l.MarkChanged();
    l.data.innerRadius = on ? look->mLightEnabledInnerRadius : look->mLightDisabledInnerRadius;
    l.UpdateSpotCone();
    l.MarkChanged();
    l.range = on ? look->mLightEnabledOuterRadius : look->mLightDisabledOuterRadius;
    l.UpdateSpotCone();
    l.MarkChanged();
}

void MeleeWeaponComp::RefreshLight()
{
    // The light belongs to weapons with full effects, and it is left as it stands while the
    // wielder is suspended.
    if (fullEffects && !RenSuspended(wielder))
        UpdateLight(lit);
}

// Releases more than the light: the gem's copied look, the lock on the cinematic look and the cues
// go as well. The destructor relies on this for all its cleanup. Clearing the handles makes a
// second call harmless.
void MeleeWeaponComp::DestroyLight()
{
    if (light != 0 && RenIsValid(light))
        RenDestroy(light);
    light = 0;
    FreeOverrideLook();
    ReleaseCinematicLook();
    for (CueSlot slot : {kHumCue, kIgniteCue, kExtinguishCue, kLoopCue})
        StopCue(slot);
}

void MeleeWeaponComp::FreeOverrideLook()
{
    if (overrideLook)
        Def::DefinitionFreeBlock(overrideLook, EmberbrandDefType(), false);
    overrideLook = nullptr;
}

// Replaces the blade's look with a copy of a campaign gem's colour. The component owns that copy
// until FreeOverrideLook, so it does not depend on the campaign definition staying pinned. It
// returns false when the weapon lacks full effects or the gem is not found.
bool MeleeWeaponComp::EquipColorGem(int index)
{
    if (!fullEffects)
        return false;
    const PlenkCampaignDef* campaign = nullptr;
    AutoLockDefAsset pin(GameManager::GetCampaignState()->GetCampaign(), ASSET_TYPE_PLENK_CAMPAIGN, &campaign,
                         kAutoLockNone);
    const ColorGemDef* gem = CampaignColorGem(campaign, index);
    if (!gem)
        return false;
    // The old look has to be put out before it is freed, because Extinguish reads its effect
    // names. The blade stays unlit here, and whichever later update wants it on lights it with the
    // new look.
    if (lit)
        Extinguish(false, true);
    FreeOverrideLook();
    overrideLook = static_cast<EmberbrandDef*>(Def::DefinitionNewDeepCopyBlock(&gem->mColor, EmberbrandDefType(), false));
    if (overrideLook && trail)
        RebuildTrails(overrideLook);
    return true;
}

// Component: cinematics.

void MeleeWeaponComp::ReleaseCinematicLook()
{
    // Gives back the one lock taken by LockLook. Clearing both fields afterwards keeps a second
    // call from unlocking it twice.
    if (cinematicLook && cinematicLookAsset != 0)
        AssetCatalog::UnlockAsset(cinematicLookAsset, ASSET_TYPE_GLAIVEDEF);
    cinematicLook = nullptr;
    cinematicLookAsset = 0;
}

void MeleeWeaponComp::StartCinematicUse(uint32_t lookAsset, bool startExtended)
{
    // If the asset cannot be locked, the cinematic goes on with the look that is already in force.
    if (const EmberbrandDef* look = LockLook(lookAsset)) {
        // A second start while one look is held lets the first one go, or
        // its lock would outlive the cinematic.
        ReleaseCinematicLook();
        cinematicLookAsset = lookAsset;
        cinematicLook = look;
        if (trail)
            RebuildTrails(GetLookDef());
    }
    if (cinematicLook)
        SetLookEffects(weapon, cinematic ? cinematicLook : GetLookDef(), LookMode::kCleared);
    cinematic = true;
    cinematicExtended = startExtended;
    UpdateBladeState(false);
}

// Ends the cinematic and lets the ordinary flags decide again. As lit is cleared and forcedOn was
// dropped during the cinematic, the blade returns only if it is required, or was forced on again,
// and nothing forbids it.
void MeleeWeaponComp::EndCinematicUse()
{
    if (!cinematic)
        return;
    // Must come before the release below: while the cinematic look is held, GetLookDef still names
    // it, and those are the effects to clear.
    SetLookEffects(weapon, GetLookDef(), LookMode::kCleared);
    lit = false;
    if (cinematicLook) {
        ReleaseCinematicLook();
        cinematic = false;
        if (trail)
            RebuildTrails(GetLookDef());
    }
    cinematic = false;
    UpdateBladeState(false);
}

// Component: trails.

int MeleeWeaponComp::TrailPointCount(float length, int sampleRate)
{
    // At 60 samples a second a length of 0.5 gives 30 points, 0.01 is raised to 2, and 10 is cut
    // from 600 to 247. The comparison is made in float so that a huge length cannot overflow the
    // conversion to int.
    const float wanted = length * float(sampleRate);
    int points = wanted >= float(kMaxTrailPoints) ? kMaxTrailPoints : int(wanted);
    points = std::clamp(points, 2, kMaxTrailPoints);
    // The limit by seconds matters for rates of 3 or less: at 3 samples a second it allows 186
    // points instead of 247. A rate of 0 gives 0 points, below the minimum of 2.
    return std::min(points, kMaxTrailSeconds * sampleRate);
}

TrailEffect* MeleeWeaponComp::FindTrail(uint32_t trailList) const
{
    for (TrailEffect* head : TrailEffectManager::Instance().Heads())
        if (head && head->owner == weapon && head->trailListKey == trailList)
            return head;
    return nullptr;
}

void MeleeWeaponComp::RebuildTrails(const EmberbrandDef* look) const
{
    if (trail && look && look->mTrailEffect != 0)
        Engine().CreateTrailsFromDef(trail, look->mTrailEffect);
}

namespace {

void SwitchTrailOn(TrailEffect* t, float length)
{
    t->SetActive(true);
    // A length of 0 or less keeps the point counts that the trail already has, which is what the
    // trail operations in BindMeleeWeaponServices ask for.
    if (length > 0.0f) {
        const int points = MeleeWeaponComp::TrailPointCount(length, t->resolution);
        t->segmentCount = points;
        t->workingSegmentCount = points;
    }
}

} // namespace

// Switches on the weapon's trail for this list, making it on first use. A new trail takes its name
// from one that the weapon already has, so a weapon without trails gets false.
bool MeleeWeaponComp::StartTrail(uint32_t trailList, float length)
{
    TrailEffect* found = FindTrail(trailList);
    if (!found) {
        TrailEffect* first = nullptr;
        for (TrailEffect* head : TrailEffectManager::Instance().Heads())
            if (head && head->owner == weapon) {
                first = head;
                break;
            }
        if (!first)
            return false;
        TrailEffectManager& manager = TrailEffectManager::Instance();
        found = manager.AcquireTrail(weapon);
        found->nameCrc = first->nameCrc;
        found->trailListKey = trailList;
        Engine().CreateTrailsFromDef(found, trailList);
        // Once registered as a head, the trail is found by FindTrail, so StopTrail can reach it
        // and the next start reuses it.
        manager.AddHead(found);
    }
    SwitchTrailOn(found, length);
    return true;
}

void MeleeWeaponComp::StopTrail(uint32_t trailList)
{
    if (TrailEffect* found = FindTrail(trailList))
        found->SetActive(false);
}

void MeleeWeaponComp::StartColorTrail(float length)
{
    if (trail)
        SwitchTrailOn(trail, length);
}

void MeleeWeaponComp::StopColorTrail()
{
    if (trail)
        trail->SetActive(false);
}

// Component: the blade's cues, each on a cue hook of its own.

bool MeleeWeaponComp::AudioQuiet() const { return gEngineAudioOff; }

// Plays a cue on the slot's own hook at the weapon's position. False means that nothing was
// started, because the cue is 0, audio is off or no hook is to be had.
bool MeleeWeaponComp::PlayCue(CueSlot slot, uint32_t cue, float volume)
{
    if (cue == 0 || gEngineAudioOff || !gpCueHookManager)
        return false;
    // The handle may outlive its hook. When the lookup fails, a fresh hook is allocated and its
    // handle replaces the old one.
    CueHook* hook = cueHooks[slot] ? gpCueHookManager->GetHook(cueHooks[slot]) : nullptr;
    if (!hook) {
        cueHooks[slot] = gpCueHookManager->AllocateHandleHook(kWeaponCuePriority);
        hook = cueHooks[slot] ? gpCueHookManager->GetHook(cueHooks[slot]) : nullptr;
    }
    if (!hook)
        return false;
    // The slot's earlier cue is stopped before the hook is reset and given the new one, so a slot
    // does not sound two cues at once.
    hook->Stop(true);
    hook->Reset();
    hook->SetCueDef(cue);
    hook->SetVolume(volume);
    hook->CreateCue();
    const Vec4 at = RenGetPositionOrOrigin(weapon);
    hook->Play(&at, false);
    return true;
}

void MeleeWeaponComp::StopCue(CueSlot slot)
{
    // Cleared even when there is no hook to stop, so UpdateBladeState is free to start the loop
    // again.
    if (slot == kLoopCue)
        loopPlaying = false;
    CueHook* hook = cueHooks[slot] && gpCueHookManager ? gpCueHookManager->GetHook(cueHooks[slot]) : nullptr;
    if (hook)
        hook->Stop(true);
}

void MeleeWeaponComp::FadeOutCue(CueSlot slot)
{
    CueHook* hook = cueHooks[slot] && gpCueHookManager ? gpCueHookManager->GetHook(cueHooks[slot]) : nullptr;
    if (hook)
        hook->FadeOut(0.1f, 1, 3);
}

// Manager.

MeleeWeaponManager::MeleeWeaponManager() = default;
MeleeWeaponManager::~MeleeWeaponManager() { DestroyAll(); }

void MeleeWeaponManager::ReactAll()
{
    // Frames without elapsed time are skipped entirely, so pending suppressions and contact
    // windows wait as well.
    if (gEngineFrameTime == 0.0f)
        return;
    // A hit may destroy Rens and their weapons: walk on from the last owner served.
    for (size_t i = 0; i < mComps.size();) {
        MeleeWeaponComp* comp = mComps[i];
        const RenID owner = comp->weapon;
        comp->React();
        i = mComps.indexAfter(owner);
    }
}

void MeleeWeaponManager::SubmitAll(int pass)
{
    // The pre-pass runs after the breakables and before the light components.
    if (pass == 0)
        UpdateLights();
}

void MeleeWeaponManager::UpdateLights()
{
    for (size_t i = 0; i < mComps.size(); ++i)
        mComps[i]->RefreshLight();
}

MeleeWeaponComp* MeleeWeaponManager::CreateMeleeWeaponComp(RenID weapon, bool fullEffects)
{
    // Asking twice for the same weapon gives the existing component, which keeps its first
    // fullEffects setting whatever is passed now.
    if (MeleeWeaponComp* existing = mComps.find(weapon))
        return existing;
    MeleeWeaponComp* comp = new MeleeWeaponComp;
    // Init comes before the insertion because the list receives nothing but the component, and the
    // weapon ID by which it is found must already be set.
    comp->Init(weapon, fullEffects);
    mComps.insert(comp);
    return comp;
}

MeleeWeaponComp* MeleeWeaponManager::GetMeleeWeaponComp(RenID weapon) const
{
    return const_cast<SortedCompPtrList<MeleeWeaponComp>&>(mComps).find(weapon);
}

// Spawns the actor when its asset can be found, otherwise a bare Ren that gets a location
// component. Without an asset the base name reads like MeleeWeapon_NoAsset_ followed by the
// owner's name. It returns 0 when no unique name is found or the creation fails.
RenID SpawnWeaponRen(const char* prefix, uint32_t actorAsset, uint32_t ownerNameCrc)
{
    const char* ownerName = CrcToName(ownerNameCrc);
    char base[1024];
    char name[kRenNameBufferSize];
    Ren* ren = nullptr;
    if (actorAsset != 0 && AssetCatalog::FindAsset(actorAsset, ASSET_TYPE_ACTOR, true)) {
        const char* assetName = AssetCatalog::LookupAssetBaseName(actorAsset, ASSET_TYPE_ACTOR);
        std::snprintf(base, sizeof(base), "%s_%s_%s", prefix, assetName ? assetName : "", ownerName);
        if (RenMakeUniqueName(name, base))
            ren = Engine().SpawnActor(name, nullptr, actorAsset, Vec4(0, 0, 0, 1), VintraMath::Quat(0, 0, 0, 1),
                             Vec4(1, 1, 1, 1));
    } else {
        std::snprintf(base, sizeof(base), "%s_NoAsset_%s", prefix, ownerName);
        if (RenMakeUniqueName(name, base)) {
            ren = RenCreate(name, 0);
            if (ren && gpLocationManager)
                gpLocationManager->GetOrCreateLocationComp(ren->renID);
        }
    }
    return ren ? ren->renID : 0;
}

RenID MeleeWeaponManager::SpawnMeleeWeapon(uint32_t actorAsset, uint32_t ownerNameCrc, bool fullEffects)
{
    const RenID id = SpawnWeaponRen("MeleeWeapon", actorAsset, ownerNameCrc);
    if (id == 0)
        return 0;
    CreateMeleeWeaponComp(id, fullEffects);
    if (gpVfxManager)
        gpVfxManager->GetOrCreateComp(id);
    if (gpAttachmentManager) {
        gpAttachmentManager->GetOrCreateComp(id);
        gpAttachmentManager->RefreshComp(id);
    }
    return id;
}

void MeleeWeaponManager::DestroyMeleeWeaponComp(RenID weapon)
{
    MeleeWeaponComp* comp = mComps.find(weapon);
    if (!comp)
        return;
    // Taken off the list before the deletion, so lookups made while the destructor destroys the
    // light cannot find a half-destroyed component.
    mComps.erase(comp);
    delete comp;
}

void MeleeWeaponManager::DestroyAll()
{
    // Emptying the list first means that lookups during the deletions find no component. The
    // effect Rens are merely forgotten below, not destroyed.
    std::vector<MeleeWeaponComp*> comps = mComps.takeAll();
    for (MeleeWeaponComp* comp : comps)
        delete comp;
    std::fill(std::begin(mEffectRens), std::end(mEffectRens), RenID(0));
}

void MeleeWeaponManager::SpawnEffectRens()
{
    for (RenID& slot : mEffectRens)
        slot = gpVfxManager ? gpVfxManager->SpawnEffectRen(0) : 0;
}

// Returns the first effect component without an active hook, or null when they are all busy. A
// slot whose component has vanished gets a new Ren, but that one is not handed out before a later
// call.
VfxComp* MeleeWeaponManager::GetIdleEffectComp()
{
    if (!gpVfxManager)
        return nullptr;
    for (RenID& slot : mEffectRens) {
        if (slot == 0)
            continue;
        VfxComp* comp = gpVfxManager->FindComp(slot);
        if (!comp) {
            slot = gpVfxManager->SpawnEffectRen(0);
            continue;
        }
        if (!comp->FindActiveHook())
            return comp;
    }
    return nullptr;
}

MeleeWeaponComp* MeleeWeaponManager::GetActiveMeleeWeapon(RenID ren) const
{
    const QuorvaneServices& services = GetQuorvaneServices();
    if (IsPlayerRen(ren)) {
        const RenID held = services.playerHeldWeapon ? services.playerHeldWeapon(ren) : 0;
        // A held Ren settles the answer for a player, even if it has no melee component and the
        // result is null. With nothing held, the AI check below still gets its turn.
        if (held != 0)
            return GetMeleeWeaponComp(held);
    }
    if (IsAIRen(ren)) {
        // Slot -1 asks for the weapon in use, whereas GetMeleeWeapons passes slot numbers from 0
        // up.
        const RenID current = services.aiMeleeWeapon ? services.aiMeleeWeapon(ren, -1) : 0;
        return current != 0 ? GetMeleeWeaponComp(current) : nullptr;
    }
    return nullptr;
}

// Fills out with the Ren's weapons and returns how many entries were written, at most n. For an
// AI, empty slots are skipped and the results lie side by side, so an index in out need not be the
// slot number.
int MeleeWeaponManager::GetMeleeWeapons(RenID ren, MeleeWeaponComp** out, int n) const
{
    if (!out || n <= 0)
        return 0;
    const QuorvaneServices& services = GetQuorvaneServices();
    if (IsPlayerRen(ren)) {
        const RenID held = services.playerHeldWeapon ? services.playerHeldWeapon(ren) : 0;
        if (held != 0) {
            // This entry is null when the held Ren is not a melee weapon, although the count is 1,
            // so callers test the entries before using them.
            out[0] = GetMeleeWeaponComp(held);
            return 1;
        }
    }
    if (!IsAIRen(ren) || !services.aiMeleeWeapon)
        return 0;
    int written = 0;
    for (int slot = 0; slot < n; ++slot)
        if (MeleeWeaponComp* comp = GetMeleeWeaponComp(services.aiMeleeWeapon(ren, slot)))
            out[written++] = comp;
    return written;
}

MeleeWeaponComp* MeleeWeaponManager::GetOtherMeleeWeapon(RenID ren) const
{
    MeleeWeaponComp* weapons[2] = {};
    // Needs exactly two weapons. A player holding something always gets a count of 1 from
    // GetMeleeWeapons, and therefore null here.
    if (GetMeleeWeapons(ren, weapons, 2) != 2)
        return nullptr;
    return weapons[0] != GetActiveMeleeWeapon(ren) ? weapons[0] : weapons[1];
}

void MeleeWeaponManager::SetWeaponsSuppressed(RenID ren, bool on)
{
    MeleeWeaponComp* weapons[kMaxWeaponsPerRen] = {};
    const int count = GetMeleeWeapons(ren, weapons, kMaxWeaponsPerRen);
    for (int i = 0; i < count; ++i)
        if (weapons[i])
            weapons[i]->SetSuppressed(on);
}

bool MeleeWeaponManager::SetWeaponHidden(RenID weapon, bool hidden)
{
    MeleeWeaponComp* comp = GetMeleeWeaponComp(weapon);
    if (!comp)
        return false;
    if (hidden)
        comp->Hide();
    else
        comp->Unhide();
    return true;
}

// Installs the functions through which other systems reach the weapons. They read the global
// managers at the time of each call, so binding may happen before the managers exist, and calls
// made without them do nothing or answer false.
void BindMeleeWeaponServices()
{
    // What a hand holds counts as its weapon when it is a melee or a ranged weapon.
    GetAttachmentServices().hasWeapon = [](RenID ren) {
        return (gpMeleeWeaponManager != nullptr && gpMeleeWeaponManager->GetMeleeWeaponComp(ren) != nullptr) ||
               (gpRangedWeaponManager != nullptr && gpRangedWeaponManager->GetRangedWeaponComp(ren) != nullptr);
    };
    GetQuorvaneServices().weaponOp = [](RenID owner, WeaponOp op, bool on) {
        MeleeWeaponManager* const manager = gpMeleeWeaponManager;
        if (!manager)
            return;
        switch (op) {
        case WeaponOp::kSeriouslyNotAllowed:
        case WeaponOp::kRequired: {
            MeleeWeaponComp* weapons[MeleeWeaponManager::kMaxWeaponsPerRen] = {};
            const int count = manager->GetMeleeWeapons(owner, weapons, MeleeWeaponManager::kMaxWeaponsPerRen);
            for (int i = 0; i < count; ++i) {
                if (!weapons[i])
                    continue;
                if (op == WeaponOp::kSeriouslyNotAllowed)
                    weapons[i]->SetNotAllowedLocked(on);
                else
                    weapons[i]->SetRequired(on);
            }
            break;
        }
        case WeaponOp::kActiveTrail:
        case WeaponOp::kSecondTrail: {
            MeleeWeaponComp* weapon = op == WeaponOp::kActiveTrail ? manager->GetActiveMeleeWeapon(owner)
                                                                    : manager->GetOtherMeleeWeapon(owner);
            if (weapon && on)
                weapon->StartColorTrail(0.0f);
            else if (weapon)
                weapon->StopColorTrail();
            break;
        }
        case WeaponOp::kClearHitList:
            if (MeleeWeaponComp* weapon = manager->GetActiveMeleeWeapon(owner))
                weapon->ClearHitList();
            break;
        case WeaponOp::kOwnerDeath:
            break;   // the owner's reactions put its weapons away
        }
    };
    GetQuorvaneServices().setMeleeDamageAbility = [](RenID owner, const AbilityAssetKey& ability) {
        // Only the active weapon receives the ability, which OnBladeHit later uses when its
        // wielder is an AI.
        if (MeleeWeaponComp* weapon = gpMeleeWeaponManager ? gpMeleeWeaponManager->GetActiveMeleeWeapon(owner) : nullptr)
            weapon->damageAbility = ability;
    };
}

} // namespace Morvek
