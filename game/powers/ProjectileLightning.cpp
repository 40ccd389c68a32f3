// Lightning projectiles: an arc sits at its caster's hand and draws one
// spark from the source point to every target it gathers, hitting each Ren
// with its ability as it is added. Point targets reach for the nearest
// enemies around them; bone targets follow their bones; held lightning
// lasts while its caster keeps channelling. The hand and glaive lightning
// of the dash and counter kinds are drawn between Rens by the effects
// manager.
#include "game/powers/ProjectileComp.h"

#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/AbilityTargeting.h"
#include "game/powers/LightningPowers.h"
#include "game/powers/ProjectileManager.h"
#include "game/powers/VurorGripComp.h"
#include "game/powers/VurorPowerHelpers.h"
#include "game/powers/VurorPowerStarts.h"

#include "animation/gamelayer/AttachmentManager.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/entity/RenAttribs.h"
#include "fx/effects/VfxManager.h"
#include "fx/lightning/LightningBolt.h"
#include "fx/lightning/LightningSystem.h"
#include "fx/lightning/SparkDef.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/player/PlayerAimHelpers.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace Morvek {

using VintraMath::Vec4;
using LightningTarget = ProjectileComp::LightningEffectTargetInfo;
using LightningInfo = ProjectileComp::LightningEffectInfo;
using fx::Lightning::SparkEffect;

namespace {

// The four tags from here to kHeldLightningTag are read from the ability definition, while the two
// attribs after them are read from the Ren that was hit.
constexpr uint32_t kSparkDefTag = 0x970647EE;          // int: the spark definition
constexpr uint32_t kSparkDefFallbackTag = 0xDD948DF0;  // int: when the first is 0; the hand and glaive lightning
constexpr uint32_t kSourceBoneTag = 0x4597C7FB;        // string
constexpr uint32_t kHeldLightningTag = 0xD050FF1C;     // bool
constexpr uint32_t kBoneListAttrib = 0x97393FCB;       // Ren: the leap's bone list
constexpr uint32_t kExtraTargetsAttrib = 0x339368EF;   // Ren int: the leap's extra targets
constexpr float kPointReach = 3.0f;
constexpr int kPointRelation = 4;                      // enemies of the owner
constexpr int kPointCandidates = 10;
constexpr int kPointAddsPerFrame = 2;
// Written into the time left while the hold signal is in, so the lightning doesn't run out by
// itself; MoveLightning sets the time to 0 when the hold ends.
constexpr float kHeldTime = 9999.0f;
// Once the time left is at or below this, MoveLightning stops the spark.
constexpr float kSparkEndTime = 0.01f;
constexpr int kHeldEvent = kIn_LightningEnemyProjectile;

// The bones of the leap's list that carry a name: its entries are read
// within the count it gives, and an entry without a name ends it.
int LeapBoneCount(const VurorLightningPartListDef* list)
{
    if (!list || !list->mBoneNames)
        return 0;
    int c = 0;
    // The count bound is tested first, so the entry past the end is never read. With a count of 4
    // and an empty third name this gives 2, and the fourth name is not reached.
    while (uint32_t(c) < list->mBoneNamesCount && list->mBoneNames[c].mBoneName && list->mBoneNames[c].mBoneName[0])
        ++c;
    return c;
}

bool Live(RenID ren) { return ren != 0 && RenIsValid(ren); }

// Starts from the Ren's own position, which is the answer for a Ren that is not live; the bone is
// asked for only on a live one. w is forced to 0, as in the other positions kept in the record.
Vec4 BonePosition(RenID ren, uint32_t bone)
{
    Vec4 at = VurorPower::Position(ren);
    if (Live(ren))
        GetBoneWorldPosition(at, ren, bone, nullptr);
    return Vec4(at.x, at.y, at.z, 0.0f);
}

// Marker points carry w = 1, unlike the record's positions with w = 0, so a position goes through
// here before it is written to markerPoints.
VintraMath::V4 MarkerPoint(const Vec4& v) { return VintraMath::V4(v.x, v.y, v.z, 1.0f); }

// The spark only while the lightning system still holds it as the one this
// record spawned: its pool may be gone, or the effect handed to another.
SparkEffect* LiveSpark(SparkEffect* spark, int32_t id)
{
    const fx::Lightning::SparkGlobals* g = fx::Lightning::GetSparkGlobals();
    // The pointer is only compared with the pool's entries here. It must not be dereferenced until
    // it is found among them, since the effect may no longer exist.
    if (!spark || !g || std::find(g->effectPool.begin(), g->effectPool.end(), spark) == g->effectPool.end())
        return nullptr;
    // A pooled effect can be reused at the same address, so the id taken at spawn has to match as
    // well.
    return spark->uniqueId == id && spark->definition ? spark : nullptr;
}

int32_t FrameCounter()
{
    const fx::Lightning::SparkGlobals* g = fx::Lightning::GetSparkGlobals();
    return g ? g->frameCounter : 0;
}

} // namespace

// --- the record ------------------------------------------------------------------

void* LightningInfo::operator new(size_t size)
{
    return jov_alloc(16, size, jov::kCategoryCurrentHeapA, "LightningEffectInfo", __FILE__, __LINE__);
}

void LightningInfo::operator delete(void* block) { jov_free(block); }

// The spark's slots were given addresses inside markerPoints, so the spark has to stop before this
// memory goes.
LightningInfo::~LightningEffectInfo() { StopSpark(); }

// Stops the effect only if it is still this record's own, and forgets the pointer either way.
// sparkId keeps its old value, which has no effect because LiveSpark rejects a null pointer first.
void LightningInfo::StopSpark()
{
    if (SparkEffect* live = LiveSpark(spark, sparkId))
        SparkEffect::Stop(live);
    spark = nullptr;
}

// Returns the record to its unused state for the next launch. The spark goes first, because its
// markers refer to the points that are overwritten below.
void LightningInfo::Reset()
{
    StopSpark();
    for (LightningTarget& t : targets)
        t = LightningTarget();
    count = 0;
    sourcePoint = Vec4(0.0f, 0.0f, 0.0f, 0.0f);
    sourceBone = GetLeftHandBoneCrc();
    for (VintraMath::V4& p : markerPoints)
        p = VintraMath::V4(0.0f, 0.0f, 0.0f, 1.0f);
}

// Scans the entries in use. Point entries are stored with target 0, so asking for Ren 0 would
// match one of those.
bool LightningInfo::HasTarget(RenID ren) const
{
    for (uint32_t i = 0; i < count; ++i)
        if (targets[i].target == ren)
            return true;
    return false;
}

// Replaces any spark the record has and gives the new one its source marker. Targets get their
// markers in Append, so the spark must exist before they are added; entries already in the table
// are not given one here. On failure the record is left with no spark.
bool LightningInfo::SpawnSpark(uint32_t definition, const char* tag)
{
    StopSpark();
    // As every caller of the lightning system does, a definition the
    // registry does not know draws the default one.
    fx::Lightning::SparkEffectDef* def = definition ? fx::Lightning::GetSparkEffectDef(definition, true)
                                                    : fx::Lightning::GetDefaultSparkEffectDef();
    SparkEffect* effect = def ? fx::Lightning::SparkEffectDef::Spawn(def, tag, FLT_MAX, 0.0f) : nullptr;
    if (!effect)
        return false;
    spark = effect;
    // Kept beside the pointer so that LiveSpark can later tell this effect from another one at the
    // same address.
    sparkId = effect->uniqueId;
    markerPoints[0] = MarkerPoint(sourcePoint);
    if (fx::Lightning::TargetSlot* source = SparkEffect::AddMarker(effect))
        source->Activate(&markerPoints[0], FrameCounter());
    PublishMarkers();
    return true;
}

// Copies the current positions into the array whose addresses the slots hold, so moving a target
// needs no new marker. Index 0 belongs to the source, and an entry whose marker is not above 0 is
// kept in the table but has no point to write.
void LightningInfo::PublishMarkers()
{
    markerPoints[0] = MarkerPoint(sourcePoint);
    for (uint32_t i = 0; i < count; ++i)
        if (targets[i].marker > 0 && targets[i].marker < kMaxMarkers)
            markerPoints[targets[i].marker] = MarkerPoint(targets[i].position);
}

// The entry, with a marker of the spark when it has room; null at 40 targets.
LightningTarget* LightningInfo::Append(const Vec4& position, RenID target, uint32_t bone)
{
    if (count >= uint32_t(kMaxTargets))
        return nullptr;
    LightningTarget& entry = targets[count++];
    // ResetTargets only sets the count to 0, so the place may still hold an earlier target's data
    // and is cleared before it is filled.
    entry = LightningTarget();
    entry.position = Vec4(position.x, position.y, position.z, 0.0f);
    entry.target = target;
    entry.bone = bone;
    if (SparkEffect* live = LiveSpark(spark, sparkId))
        if (fx::Lightning::TargetSlot* slot = SparkEffect::AddMarker(live)) {
            // The slot's place in the effect's own array also picks the point it follows: slot 2
            // reads markerPoints[2]. Slot 0 and anything past the array are refused, and the entry
            // then stays without a marker.
            const int index = int(slot - live->targets);
            if (index > 0 && index < kMaxMarkers) {
                entry.marker = index;
                markerPoints[index] = MarkerPoint(position);
                slot->Activate(&markerPoints[index], FrameCounter());
            }
        }
    return &entry;
}

// Draws the arc to the target, then, if a key is given, runs the ability's block test, linked
// ability and hit. True means the hit was not blocked. False does not mean that nothing was added:
// a blocked target, or one added without a key, is still in the table and still drawn.
bool LightningInfo::AddTarget(LightningInfo* info, RenID owner, RenID projectile, RenID target, uint32_t bone,
                              const AbilityAssetKey* key)
{
    if (!info || info->count >= uint32_t(kMaxTargets))
        return false;
    // Bone 0 stands for no choice. A bone is picked at random once and stored, so the arc stays on
    // it as MoveLightning follows the target.
    if (bone == 0)
        bone = PickRandomBodyBoneCrc();
    info->Append(BonePosition(target, bone), target, bone);
    // With no key the entry is for drawing only. AddLightningTarget relies on this to add more
    // arcs to a Ren without hitting it again.
    if (!key || key->IsEmpty() || !Live(target))
        return false;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(*key, &def);
    if (!def)
        return false;
    const Vec4 aim = VurorPower::Aim(target, owner);
    Vec4 direction = VurorPower::Minus(aim, VurorPower::Position(owner));
    // When owner and aim point are too close to give a direction, the way the owner faces is used.
    if (!VurorPower::NormalizeSafe(direction))
        direction = VurorPower::Forward(owner);
    GameDamage damage;
    damage.InitFromAbility(owner, def);
    damage.SetHitInfoFromDirection(aim, direction, target);
    damage.source = projectile;
    // The block test is given complete damage, with direction and source. A block ends the call
    // before the linked ability and the hit, but leaves the arc.
    if (AbilityTryBlock(target, *key, damage))
        return false;
    // The linked ability is started on the target before the direct hit, so the target has to be
    // checked again afterwards.
    if (const AbilityAssetKey followUp = AbilityDefGetLinkedAbilityD(def); !followUp.IsEmpty()) {
        AbilityData area;
        area.target = target;
        AbilityDoDamageStart(owner, followUp, &area);
    }
    if (!Live(target))
        return true;   // the follow-up destroyed it
    AbilityData hit;
    hit.target = target;
    hit.effectRen = projectile;   // the damage's source: what the hit came through
    AbilityApplyLightningHit(owner, *key, &hit);
    return true;
}

// Target 0 and bone 0 mark the entry as a free point, which MoveLightning uses as a centre to
// search for enemies. Null is returned when the point got no marker, even though its entry may be
// in the table.
LightningTarget* LightningInfo::AddPointTarget(LightningInfo* info, const Vec4& point)
{
    if (!info)
        return nullptr;
    LightningTarget* entry = info->Append(point, 0, 0);
    return entry && entry->marker > 0 ? entry : nullptr;
}

// Drops all the targets and aims the lightning at a single Ren, without damage.
LightningTarget* LightningInfo::ResetTargets(LightningInfo* info, RenID owner, RenID target, uint32_t bone)
{
    (void)owner;
    if (!info)
        return nullptr;
    // A fresh spark of the same kind: every marker of the old one lets go at once.
    fx::Lightning::SparkEffectDef* kind = nullptr;
    // The definition has to be read before StopSpark, which clears the pointer it is reached
    // through. If no live spark is left, none is spawned and the new entry has no marker.
    if (SparkEffect* live = LiveSpark(info->spark, info->sparkId))
        kind = live->definition;
    info->StopSpark();
    info->count = 0;
    if (kind)
        if (SparkEffect* effect = fx::Lightning::SparkEffectDef::Spawn(kind, "PROJLAUNCH", FLT_MAX, 0.0f)) {
            info->spark = effect;
            info->sparkId = effect->uniqueId;
            // The source marker is added before the target's, because Append leaves index 0 to the
            // source.
            if (fx::Lightning::TargetSlot* source = SparkEffect::AddMarker(effect))
                source->Activate(&info->markerPoints[0], FrameCounter());
        }
    if (bone == 0)
        bone = PickRandomBodyBoneCrc();
    LightningTarget* entry = info->Append(BonePosition(target, bone), target, bone);
    // The source slot was activated on a point that may be out of date, so the points are written
    // again before returning.
    info->PublishMarkers();
    return entry && entry->marker > 0 ? entry : nullptr;
}

// Hits the Ren once with the projectile's ability, then adds the extra arcs its attributes ask
// for. Those arcs carry no key and so do no damage, and the result is that of the one real hit.
bool LightningInfo::AddTargetsFromRen(ProjectileComp* comp, RenID ren)
{
    if (!comp || !comp->mLightning)
        return false;
    // The list pointer and the number of extras are fetched before AddTarget, whose hit can
    // destroy the Ren that holds the attributes.
    const auto* list = reinterpret_cast<const VurorLightningPartListDef*>(RenAttribGet(ren, kBoneListAttrib, 0));
    const int n = RenAttribGetInt(ren, kExtraTargetsAttrib);
    const bool result = AddTarget(comp->mLightning, comp->mOwner, comp->mRenID, ren, 0, &comp->mAbility);
    const int c = LeapBoneCount(list);
    // Without usable bone names, each extra arc passes bone 0 and lands on a body bone picked at
    // random.
    if (c <= 0) {
        for (int k = 0; k < n; ++k)
            comp->AddLightningTarget(ren, 0);
        return result;
    }
    VintraMath::RandomSeedStep();
    // The small subtraction keeps a product that is exactly whole from reaching the next index.
    // With 3 bones and a draw of 0.5, 2 - 0.000001 truncates to 1, and the loop then takes bones
    // 2, 0, 1 in turn. A draw of 0 truncates towards zero and gives 0.
    int i = int(VintraMath::RandomFloat() * float(c + 1) - 0.000001f);
    for (int k = 0; k < n; ++k) {
        i = (i + 1) % c;
        comp->AddLightningTarget(ren, NameCrc(list->mBoneNames[i].mBoneName));
    }
    for (int k = c; k < n; ++k)
        comp->AddLightningTarget(ren, 0);
    return result;
}

// --- the projectile's side --------------------------------------------------------

bool ProjectileComp::AddLightningTarget(RenID target, uint32_t bone)
{
    // The null key makes this a drawn arc only; damage needs the call with the ability's key.
    return LightningEffectInfo::AddTarget(mLightning, mOwner, mRenID, target, bone, nullptr);
}

void ProjectileComp::SpawnLaunchSpark()
{
    // A spark that is already there is kept, so a second call does not restart it.
    if (!mLightning || mLightning->spark)
        return;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(mAbility, &def);
    uint32_t asset = 0;
    // Three sources are tried in order: the asset by rank, if the ability asks for it and the
    // owner has a character component, then the first spark tag, then the fallback tag. If the
    // result is still 0, SpawnSpark uses the default definition.
    if (VurorPower::Bool(def, ProjectileAttrib::kEffectByRank) && FindCharacterComp(mOwner))
        asset = GetEffectAsset();
    else if ((asset = uint32_t(VurorPower::Int(def, kSparkDefTag))) == 0)
        asset = uint32_t(VurorPower::Int(def, kSparkDefFallbackTag));
    const char* boneName = def ? Def::AttribMapGetString(def->mAbilityAttribs, kSourceBoneTag) : nullptr;
    const uint32_t bone = boneName && boneName[0] ? NameCrc(boneName) : 0;
    // A missing or empty bone name falls back to the left hand, the same bone that Reset sets.
    mLightning->sourceBone = bone ? bone : GetLeftHandBoneCrc();
    mLightning->SpawnSpark(asset, "PROJLAUNCH");
}

void ProjectileComp::SetupLightning(const Vec4& origin, const Vec4& direction, float speed, RenID owner)
{
    (void)speed;
    Place(origin, direction, 0.0f, owner);
    if (!mLightning)
        return;
    mLightning->sourcePoint = Vec4(origin.x, origin.y, origin.z, 0.0f);
    // The launch target is added and hit here, unless it is already in the table, which would hit
    // it a second time.
    if (mTarget != 0 && !mLightning->HasTarget(mTarget))
        LightningEffectInfo::AddTarget(mLightning, mOwner, mRenID, mTarget, 0, &mAbility);
    // Run once at setup so that the source and targets are placed without waiting for the next
    // move.
    MoveLightning();
}

// One step of the lightning: the source follows the hand, point entries gather enemies, bone
// entries follow their Rens, the hold is checked, and the points are published last so that they
// show all of these changes.
void ProjectileComp::MoveLightning()
{
    LightningEffectInfo* info = mLightning;
    if (!info)
        return;
    // Only lightning launched with the owner itself as the weapon follows the hand bone. Otherwise
    // the source stays where it was set up.
    if (mWeapon == mOwner && Live(mOwner)) {
        Vec4 hand = info->sourcePoint;
        if (GetBoneWorldPosition(hand, mOwner, info->sourceBone, nullptr))
            info->sourcePoint = Vec4(hand.x, hand.y, hand.z, 0.0f);
    }
    // The count is read again on each turn, so targets added by a point entry are visited later in
    // the same pass.
    for (uint32_t i = 0; i < info->count; ++i) {
        LightningEffectTargetInfo& entry = info->targets[i];
        if (entry.target == 0) {
            if (!gpCharacterManager)
                continue;
            static CompsInRadius<CharacterComp> found;
            const Vec4 centre(entry.position.x, entry.position.y, entry.position.z, 1.0f);
            gpCharacterManager->GetCharactersOfRelationInRadius(centre, mOwner, kPointReach, kPointRelation, found,
                                                                kPointCandidates);
            // The results are copied out of the static buffer before any target is added, so the
            // walk below does not depend on it while hits are being dealt.
            RenValuePair near[30];
            int candidates = 0;
            for (int k = 0; k < found.count && candidates < 30; ++k)
                if (found.comps[k])
                    near[candidates++] = RenValuePair{SortedCompOwner<CharacterComp>::Get(found.comps[k]), found.distSq[k].x};
            // Nearest first, and enemies at equal distance keep the order in which they were
            // found.
            std::stable_sort(near, near + candidates,
                             [](const RenValuePair& a, const RenValuePair& b) { return a.value < b.value; });
            int added = 0;
            // Enemies that already have an arc are passed over and don't use up the limit. With
            // five new enemies standing in reach of one point, successive calls add 2, 2 and 1.
            for (int k = 0; k < candidates && added < kPointAddsPerFrame; ++k) {
                if (info->HasTarget(near[k].ren))
                    continue;
                if (info->count >= uint32_t(LightningEffectInfo::kMaxTargets))
                    break;
                LightningEffectInfo::AddTarget(info, mOwner, mRenID, near[k].ren, 0, &mAbility);
                ++added;
            }
            continue;
        }
        // When the target is no longer live, the entry keeps its last position and the arc stays
        // there.
        if (entry.bone != 0 && Live(entry.target))
            entry.position = BonePosition(entry.target, entry.bone);
    }
    EventComp* events = EventsOf(mOwner);
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(mAbility, &def);
    if (events && VurorPower::Bool(def, kHeldLightningTag)) {
        if (VurorPower::InSet(mOwner, kHeldEvent))
            mTimeLeft = kHeldTime;
        // Tested after the hold above, so it wins when both apply: the time just set to 9999
        // becomes 0, and the event is cleared so that it can't hold the lightning again.
        if (!VurorPower::OutSet(mOwner, kOut_SustainedVurorPower)) {
            mTimeLeft = 0.0f;
            events->SetEvent(kHeldEvent, false, 0);
        }
    } else if (events && VurorPower::InSet(mOwner, kHeldEvent)) {
        events->SetEvent(kHeldEvent, false, 0);
    }
    // Comes after the hold check, so a released hold ends its spark in this same call.
    if (mTimeLeft <= kSparkEndTime)
        info->StopSpark();
    info->PublishMarkers();
}

// Draws from the Rens attached to the owner under two names given by the ability, one for each
// hand, to this projectile, for the projectile's lifetime. A hand with no name or no live Ren
// attached is left out.
void ProjectileComp::StartHandLightning()
{
    if (!gpVfxManager || !mOwnerAttachments)
        return;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(mAbility, &def);
    const uint32_t spark = uint32_t(VurorPower::Int(def, kSparkDefFallbackTag));
    const struct {
        uint32_t tag;
        const char* label;
    } hands[] = {{ProjectileAttrib::kDashHandAttachA, "L-HANDS"}, {ProjectileAttrib::kDashHandAttachB, "R-HANDS"}};
    for (const auto& hand : hands) {
        const char* name = def ? Def::AttribMapGetString(def->mAbilityAttribs, hand.tag) : nullptr;
        const RenID from = name ? mOwnerAttachments->FindAttachedRenByName(NameCrc(name)) : 0;
        if (Live(from))
            gpVfxManager->StartLightningBetween(from, mRenID, spark, mLifetime, 0.0f, false, hand.label);
    }
}

// The enemy lightning that last hit the owner is pulled onto this
// projectile; the player's glaive has no Ren of its own to draw from yet.
void ProjectileComp::StartGlaiveLightning()
{
    const GameComp* game = gpGameManager ? gpGameManager->FindGameComp(mOwner) : nullptr;
    if (!game || !gpProjectileManager)
        return;
    // This lookup works because lightning damage carries the projectile's Ren as its source, set
    // in AddTarget and AbilityApplyLightningHit.
    ProjectileComp* source = gpProjectileManager->FindComp(game->LastDamage().source);
    // The lightning must belong to the Ren this projectile is aimed at and still be active, or an
    // old hit or another enemy's arc would be redirected.
    if (!source || source == this || source->mOwner != mTarget || !(source->mFlags & kProjectileActive) ||
        !source->mLightning)
        return;
    if (source->mType != PROJECTILE_TYPE_LIGHTNING_ARC && source->mType != PROJECTILE_TYPE_LIGHTNING_SHIELD_ARC)
        return;
    // Bone 0 lets ResetTargets pick a bone, and the arc now ends on this projectile's Ren.
    LightningEffectInfo::ResetTargets(source->mLightning, source->mOwner, mRenID, 0);
    source->mLifetime = kHeldTime;
}

// A lightning ability's hit on the data's target: the Ren is told, then
// damaged from the owner along the line to it.
void AbilityApplyLightningHit(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const RenID victim = data ? data->target : 0;
    if (!Live(victim))
        return;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    if (!def)
        return;
    // The message goes out before the damage, and whatever receives it may destroy the victim, so
    // the victim is checked again below.
    if (gpGameMessageMgr && gpGameMessageMgr->FindMessageComp(victim))
        gpGameMessageMgr->SendMessage(
            MsgNotifyVurorLightning(uint32_t(VurorPower::Int(def, ProjectileAttrib::kLightningMessageValue))), victim,
            owner);
    if (!Live(victim))
        return;
    GameDamage damage;
    damage.InitFromAbility(owner, def);
    const Vec4 aim = VurorPower::Aim(victim, owner);
    Vec4 direction = VurorPower::Minus(aim, VurorPower::Position(owner));
    if (!VurorPower::NormalizeSafe(direction))
        direction = VurorPower::Forward(owner);
    damage.SetHitInfoFromDirection(aim, direction, victim);
    // Names the projectile, not the owner, as the source, which lets StartGlaiveLightning find the
    // arc from the last damage taken.
    damage.source = data->effectRen;
    SetupAbilityDamage(victim, ability, &damage);
}

} // namespace Morvek
